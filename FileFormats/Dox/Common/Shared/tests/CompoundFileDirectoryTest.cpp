// The directory on its own: decoding entries, validity, writing storages,
// unlinking with and without a right subtree; and tracked resources.
#include <gtest/gtest.h>

#include "CfbTestSupport.h"
#include "vkkrn_memory.h"

namespace {

Bytes RawEntry(const std::string& name, uint8_t type, uint16_t name_length, uint32_t size = 0) {
  Bytes e(128, 0);
  for (size_t i = 0; i < name.size(); ++i) e[2 * i] = static_cast<uint8_t>(name[i]);
  e[0x40] = static_cast<uint8_t>(name_length);
  e[0x41] = static_cast<uint8_t>(name_length >> 8);
  e[0x42] = type;
  PutLe32(e, 0x44, 0xFFFFFFFF);
  PutLe32(e, 0x48, 0xFFFFFFFF);
  PutLe32(e, 0x4C, 0xFFFFFFFF);
  PutLe32(e, 0x74, 7);
  PutLe32(e, 0x78, size);
  return e;
}

TEST(CfbDirectoryTest, LoadDecodesNamesAndValidity) {
  Bytes raw = RawEntry("Root Entry", 5, 22);
  for (const Bytes& e : {RawEntry("Storage", 1, 16, 999), RawEntry("Stream", 2, 14, 42), RawEntry("Lock", 3, 10),
                         RawEntry("Prop", 4, 10), RawEntry("Nameless", 2, 0), RawEntry("Odd", 9, 8),
                         RawEntry(std::string(32, 'x'), 2, 66), RawEntry("\x05Summary", 2, 18)})
    raw.insert(raw.end(), e.begin(), e.end());
  raw.resize(raw.size() + 100, 0xEE);  // a partial entry is ignored
  CfbDirectory d(512);
  d.Load(raw.data(), raw.size());
  ASSERT_EQ(d.EntryCount(), 9u);
  EXPECT_TRUE(d.entries[1].valid);
  EXPECT_TRUE(d.entries[1].dir);
  EXPECT_TRUE(d.entries[2].valid);
  EXPECT_FALSE(d.entries[2].dir);
  EXPECT_EQ(d.entries[2].size, 42u);
  EXPECT_EQ(d.entries[2].start, 7u);
  EXPECT_FALSE(d.entries[3].valid) << "type 3";
  EXPECT_FALSE(d.entries[4].valid) << "type 4";
  EXPECT_FALSE(d.entries[5].valid) << "name length 0";
  EXPECT_FALSE(d.entries[6].valid) << "unknown type";
  EXPECT_EQ(d.entries[7].name, std::string(32, 'x')) << "a name of 32 characters without terminator";
  EXPECT_EQ(d.entries[8].name, "\x05Summary") << "the control character is part of the name";
  EXPECT_EQ(d.CountUnused(), 4u);
  EXPECT_EQ(d.TakeUnusedEntry(), 3u);
}

TEST(CfbDirectoryTest, StoragesAreWrittenWithoutSizeOrStart) {
  Bytes raw = RawEntry("Root Entry", 5, 22);
  const Bytes storage = RawEntry("Storage", 1, 16, 999);
  raw.insert(raw.end(), storage.begin(), storage.end());
  PutLe32(raw, 0x4C, 1);
  raw.resize(512, 0);
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  CfbDirectory d(512, CfbDocKind::Presentation);
  d.Load(raw.data(), raw.size());
  d.MarkDirty(1, 512);
  d.Flush({5}, *file, 512, 3, 1024);
  CfbFile_Delete(&file);
  const Bytes b = memory.Finish();
  const size_t at = 6 * 512;
  ASSERT_GE(b.size(), at + 512);
  EXPECT_EQ(GetLe32(b, at + 128 + 0x78), 0u);
  EXPECT_EQ(GetLe32(b, at + 128 + 0x74), 0xFFFFFFFFu);
  EXPECT_EQ(b[at + 128 + 0x42], 1);
  EXPECT_EQ(b[at + 128 + 0x43], 1);
  EXPECT_EQ(GetLe32(b, at + 0x74), 3u);
  EXPECT_EQ(GetLe32(b, at + 0x78), 1024u);
  EXPECT_EQ(GetLe32(b, at + 0x4C), 1u);
  EXPECT_EQ(b[at + 0x42], 5);
  EXPECT_EQ(b[at + 0x43], 0);
  EXPECT_EQ(b[at + 0x50], 0x10);
  EXPECT_EQ(b[at + 0x5F], 0xE8);
}

TEST(CfbDirectoryTest, UnlinkingWithoutRightSubtreeLiftsTheLeftChild) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  for (const char* name : {"mm", "d", "b", "e"}) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, name, true, 0);
    CfbStream_Free(s);
  }
  CfbDirectory& d = *file->directory;
  // "mm" is the root's child; "d" hangs left of it with "b" and "e" below.
  ASSERT_EQ(d.entries[d.entries[0].child].name, "mm");
  CfbDirEntry* mm = d.FindOrCreateEntry("mm", false, 512, *file, 0);
  ASSERT_TRUE(d.DeleteEntry(mm, "/mm", 512));
  EXPECT_EQ(d.entries[d.entries[0].child].name, "d");
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "e"}));
  // A path whose parent does not resolve is refused.
  CfbDirEntry* e = d.FindOrCreateEntry("e", false, 512, *file, 0);
  EXPECT_FALSE(d.DeleteEntry(e, "/missing/e", 512));
  EXPECT_TRUE(CfbFile::Exists(&file, "e"));
  CfbFile_Delete(&file);
}

TEST(CfbResourceTest, EverythingTrackedIsReleased) {
  const int64_t before = V_ResourceCount(0);
  {
    SyntheticCfb synth(9);
    std::vector<SynthNode> nodes{{"A", false, PatternBytes(100, 1), {}}, {"B", false, PatternBytes(9000, 2), {}}};
    Bytes bytes = synth.Build(nodes);
    MemoryFile memory(bytes, true);
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, memory.handle());
    ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
    EXPECT_GT(V_ResourceCount(0), before);
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, "A", false, 0);
    const Bytes more = PatternBytes(5000, 3);
    CfbStream_WriteIfOpen(s, more.data(), more.size());
    CfbStream_GetByte(s);
    CfbStream_Free(s);
    CfbFile_DeleteEntry(&file, "B");
    CfbFile_Flush(&file);
    CfbFile_Delete(&file);
    // A rejected file releases everything too.
    bytes[0x39] = 0;  // cutoff no longer 4096
    MemoryFile bad(bytes);
    CfbFile_NewFromHandle(&file, bad.handle());
    EXPECT_FALSE(CfbFile_OpenPtr(&file, false, false));
    CfbFile_Delete(&file);
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(CfbResourceTest, AllocationFailureGivesNullOrFailedOpen) {
  MemoryFile memory;
  const int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + 64);
  CfbFile* file = reinterpret_cast<CfbFile*>(1);
  CfbFile_NewFromHandle(&file, memory.handle());
  V_SetMemoryLimit(limit);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
