// Creating compound files: new-file layout, stream writes and size changes
// across the mini-stream cutoff, directory creation, unlinking and listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CfbTestSupport.h"
#include "vkkrn_io.h"

namespace {

// A new file over a memory-redirected handle.
struct Created {
  explicit Created(CfbDocKind kind = CfbDocKind::None) {
    CfbFile_NewFromHandleMode(&file, memory.handle(), kind);
    ok = file && CfbFile_OpenPtr(&file, false, true);
  }
  ~Created() { CfbFile_Delete(&file); }
  CfbStream* Stream(const std::string& path, bool create = true) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, path, create, 0);
    return s;
  }
  Bytes Finish() {
    CfbFile_Delete(&file);
    file = nullptr;
    return memory.Finish();
  }
  void Put(const std::string& path, const Bytes& data) {
    CfbStream* s = Stream(path);
    CfbStream_WriteIfOpen(s, data.data(), data.size());
    CfbStream_Free(s);
  }
  Bytes FlushedBytes() {
    CfbFile_Flush(&file);
    return Finish();
  }
  MemoryFile memory;
  CfbFile* file = nullptr;
  bool ok = false;
};

CfbFile* Reopen(MemoryFile& memory, bool writable) {
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  if (file && !CfbFile_OpenPtr(&file, writable, false)) CfbFile_Delete(&file), file = nullptr;
  return file;
}

TEST(CfbWriteTest, NewFileWritesNothingUntilFlushAndThenThreeSectors) {
  Created c(CfbDocKind::Spreadsheet);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(CfbFile_Result(&c.file), CfbResult::Ok);
  EXPECT_TRUE(CfbFile_IsWritable(&c.file));
  EXPECT_EQ(V_RedirectedSeek(c.memory.handle(), 0, 2), 0) << "nothing written before the flush";
  CfbFile_Flush(&c.file);
  const Bytes b = c.Finish();
  ASSERT_EQ(b.size(), 1536u);
  EXPECT_EQ(GetLe32(b, 0x2C), 1u);
  EXPECT_EQ(GetLe32(b, 0x30), 1u);
  EXPECT_EQ(GetLe32(b, 0x3C), 2u);
  EXPECT_EQ(GetLe32(b, 0x40), 1u);
  EXPECT_EQ(GetLe32(b, 512 + 0), 0xFFFFFFFDu);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(GetLe32(b, 512 + 4 * i), 0xFFFFFFFEu);
  EXPECT_EQ(GetLe32(b, 512 + 4 * 4), 0xFFFFFFFFu);
  // Root entry: name, type 5, no child, mini stream at sector 3 of 512 bytes.
  const size_t root = 1024;
  EXPECT_EQ(b[root], 'R');
  EXPECT_EQ(b[root + 0x40], 22);
  EXPECT_EQ(b[root + 0x42], 5);
  EXPECT_EQ(GetLe32(b, root + 0x4C), 0xFFFFFFFFu);
  EXPECT_EQ(GetLe32(b, root + 0x74), 3u);
  EXPECT_EQ(GetLe32(b, root + 0x78), 512u);
  const uint8_t clsid[16] = {0x06, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_TRUE(std::equal(clsid, clsid + 16, b.begin() + root + 0x50));
}

TEST(CfbWriteTest, SmallWriteTakesMiniSectorsInTheExistingMiniStream) {
  Created c;
  CfbStream* s = c.Stream("Data");
  ASSERT_NE(s, nullptr);
  const Bytes data = PatternBytes(100, 7);
  EXPECT_EQ(CfbStream_WriteIfOpen(s, data.data(), data.size()), 100u);
  EXPECT_EQ(CfbStream::Size(s), 100u);
  EXPECT_EQ(s->blocks, (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(c.file->ministream_sectors, (std::vector<uint64_t>{3}));
  EXPECT_EQ(CfbStream_Tell(s), 100u);
  CfbStream_Free(s);
  CfbFile_Flush(&c.file);
  const Bytes b = c.Finish();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), b.begin() + 4 * 512));
  MemoryFile again(b);
  CfbFile* f = Reopen(again, false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadWholeStream(&f, "Data"), data);
  CfbFile_Delete(&f);
}

TEST(CfbWriteTest, LargeWriteTakesSectors) {
  Created c;
  CfbStream* s = c.Stream("Data");
  const Bytes data = PatternBytes(5000, 8);
  EXPECT_EQ(CfbStream_WriteIfOpen(s, data.data(), data.size()), 5000u);
  EXPECT_EQ(s->blocks.size(), 10u);
  EXPECT_EQ(c.file->directory->Entry(s->entry_number)->start, s->blocks[0]);
  EXPECT_EQ(s->blocks[0], 4u);
  CfbStream_Free(s);
}

TEST(CfbWriteTest, CutoffDecidesMiniOrBig) {
  for (uint64_t size : {uint64_t{4095}, uint64_t{4096}}) {
    Created c;
    CfbStream* s = c.Stream("S");
    const Bytes data = PatternBytes(size, 1);
    CfbStream_WriteIfOpen(s, data.data(), data.size());
    EXPECT_EQ(s->blocks.size(), size == 4095 ? 64u : 8u) << size;
    CfbStream_Free(s);
    OpenedCfb reread(c.FlushedBytes());
    ASSERT_TRUE(reread.ok);
    EXPECT_EQ(reread.Read("S"), data);
  }
}

TEST(CfbWriteTest, GrowingAcrossTheCutoffMovesTheData) {
  Created c;
  CfbStream* s = c.Stream("S");
  const Bytes first = PatternBytes(4090, 2);
  CfbStream_WriteIfOpen(s, first.data(), first.size());
  const std::vector<uint64_t> mini_blocks = s->blocks;
  const Bytes tail = PatternBytes(10, 3);
  EXPECT_EQ(CfbStream_WriteIfOpen(s, tail.data(), tail.size()), 10u);
  EXPECT_EQ(CfbStream::Size(s), 4100u);
  EXPECT_EQ(s->blocks.size(), 9u);
  for (uint64_t m : mini_blocks) EXPECT_EQ(c.file->mini_fat->At(m), kCfbFreeSect);
  CfbStream_Free(s);
  OpenedCfb reread(c.FlushedBytes());
  ASSERT_TRUE(reread.ok);
  Bytes expected = first;
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(reread.Read("S"), expected);
}

TEST(CfbWriteTest, ShrinkingKeepsSectorsUntilTheCutoffIsCrossed) {
  Created c;
  CfbStream* s = c.Stream("S");
  const Bytes data = PatternBytes(10000, 4);
  CfbStream_WriteIfOpen(s, data.data(), data.size());
  ASSERT_EQ(s->blocks.size(), 20u);
  const std::vector<uint64_t> big_blocks = s->blocks;
  CfbStream_SetSize(s, 5000);
  EXPECT_EQ(CfbStream::Size(s), 5000u);
  EXPECT_EQ(s->blocks, big_blocks);
  CfbStream_SetSize(s, static_cast<uint64_t>(-5));
  EXPECT_EQ(CfbStream::Size(s), 5000u) << "negative sizes are ignored";
  CfbStream_SetSize(s, 100);
  EXPECT_EQ(CfbStream::Size(s), 100u);
  EXPECT_EQ(s->blocks.size(), 2u);
  for (uint64_t b : big_blocks) EXPECT_EQ(c.file->fat->At(b), kCfbFreeSect);
  CfbStream_Free(s);
  // Freed sectors are taken again first.
  CfbStream* other = c.Stream("T");
  const Bytes more = PatternBytes(4096, 5);
  CfbStream_WriteIfOpen(other, more.data(), more.size());
  EXPECT_EQ(other->blocks[0], big_blocks[0]);
  CfbStream_Free(other);
  OpenedCfb reread(c.FlushedBytes());
  ASSERT_TRUE(reread.ok);
  EXPECT_EQ(reread.Read("S"), Bytes(data.begin(), data.begin() + 100));
  EXPECT_EQ(reread.Read("T"), more);
}

TEST(CfbWriteTest, GrowAndShrinkRoundTripsManyTimes) {
  Created c;
  CfbStream* s = c.Stream("dir/S");
  Bytes model;
  const uint64_t sizes[] = {10, 4095, 4096, 70000, 3000, 64, 9000, 0, 5000, 4097, 4000, 1};
  uint32_t seed = 1;
  for (uint64_t size : sizes) {
    CfbStream_SetSize(s, size);
    model.resize(size, 0);
    if (size > 0) {
      const uint64_t at = size / 3, n = std::min<uint64_t>(size - at, 777);
      const Bytes patch = PatternBytes(n, seed++);
      CfbStream_Seek(s, at);
      CfbStream_WriteIfOpen(s, patch.data(), n);
      std::copy(patch.begin(), patch.end(), model.begin() + at);
      // A grown stream gets sectors only where it is written, so a read
      // may end early; what was just written must read back.
      Bytes now(size);
      CfbStream_Seek(s, 0);
      const uint64_t got = CfbStream_ReadIfOpen(s, now.data(), size);
      ASSERT_GE(got, at + n) << size;
      EXPECT_TRUE(std::equal(patch.begin(), patch.end(), now.begin() + at)) << size;
      now.resize(got);
      model = now;
    } else {
      model.clear();
    }
  }
  CfbStream_Free(s);
  OpenedCfb reread(c.FlushedBytes());
  ASSERT_TRUE(reread.ok);
  EXPECT_EQ(reread.Read("dir/S"), model);
}

TEST(CfbWriteTest, SiblingTreeOrderAndListing) {
  Created c;
  for (const char* name : {"b", "aa", "c"}) CfbStream_Free(c.Stream(name));
  const CfbDirectory& d = *c.file->directory;
  const uint64_t b = d.entries[0].child;
  ASSERT_EQ(d.entries[b].name, u"b");
  const uint64_t aa = d.entries[b].next;
  ASSERT_EQ(d.entries[aa].name, u"aa");
  EXPECT_EQ(d.entries[d.entries[aa].prev].name, u"c");
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &c.file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "aa"}));
}

TEST(CfbWriteTest, TwoComponentPathCreatesStorageAndStream) {
  Created c;
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &c.file, "Folder/Stream", true, 123);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CfbStream_Path(s), "Folder/Stream");
  EXPECT_EQ(CfbStream::Size(s), 123u);
  EXPECT_EQ(c.file->directory->Entry(s->entry_number)->start, kCfbEndOfChain);
  CfbStream_Free(s);
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &c.file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"Folder"}));
  EXPECT_TRUE(CfbFile::IsStorage(&c.file, "Folder"));
  EXPECT_TRUE(CfbFile::IsStorage(&c.file, "/Folder/"));
  EXPECT_FALSE(CfbFile::IsStorage(&c.file, "Folder/Stream"));
  CfbFile::ListEntries(names, &c.file, "Folder/Stream");
  EXPECT_TRUE(names.empty());
  CfbFile_OpenStreamTo(&s, &c.file, "Folder", true, 0);
  EXPECT_EQ(s, nullptr) << "a storage is not a stream";
  CfbFile_OpenStreamTo(&s, &c.file, "Missing", false, 0);
  EXPECT_EQ(s, nullptr);
  CfbFile_OpenStreamTo(&s, &c.file, "", true, 0);
  EXPECT_EQ(s, nullptr);
}

TEST(CfbWriteTest, LongNamesAreCutTo31Characters) {
  Created c;
  const std::string name(40, 'n');
  CfbStream_Free(c.Stream(name));
  CfbFile_Flush(&c.file);
  const Bytes b = c.Finish();
  const size_t entry = 1024 + 128;
  EXPECT_EQ(b[entry + 0x40], 64);
  EXPECT_EQ(b[entry + 2 * 30], 'n');
  EXPECT_EQ(b[entry + 2 * 31], 0);
  MemoryFile again(b);
  CfbFile* f = Reopen(again, false);
  EXPECT_TRUE(CfbFile::Exists(&f, std::string(31, 'n')));
  CfbFile_Delete(&f);
}

TEST(CfbWriteTest, FifthEntryExtendsTheDirectoryChain) {
  Created c;
  for (const char* name : {"a", "b", "c"}) CfbStream_Free(c.Stream(name));
  EXPECT_EQ(c.file->fat->FollowChain(1).size(), 1u);
  CfbStream_Free(c.Stream("d"));
  const std::vector<uint64_t> chain = c.file->fat->FollowChain(1);
  ASSERT_EQ(chain.size(), 2u);
  CfbFile_Flush(&c.file);
  const Bytes b = c.Finish();
  const size_t second = (chain[1] + 1) * 512;
  ASSERT_GE(b.size(), second + 512);
  EXPECT_EQ(b[second], 'd');
  EXPECT_TRUE(std::all_of(b.begin() + second + 128, b.begin() + second + 512, [](uint8_t x) { return x == 0; }));
}

TEST(CfbWriteTest, DeletingEntriesRelinksTheTree) {
  Created c;
  // Root tree after inserting in this order: m, then d and t under it, ...
  for (const char* name : {"m", "d", "t", "p", "x", "n", "q"}) CfbStream_Free(c.Stream(name));
  CfbDirectory& d = *c.file->directory;
  auto index = [&](const char* name) {
    for (uint64_t i = 0; i < d.entries.size(); ++i)
      if (d.entries[i].valid && d.entries[i].name == CfbDirectory::Latin1Name(name)) return i;
    return uint64_t{0};
  };
  // "t" has a right child "x" without left subtree: "x" replaces it.
  // "m" (the root's child) has right child "t" ... whose left is "p" with left "n":
  // the leftmost "n" takes the place of "m".
  ASSERT_TRUE(CfbFile_DeleteEntry(&c.file, "m"));
  EXPECT_EQ(d.entries[0].child, index("n"));
  EXPECT_EQ(d.entries[index("n")].prev, index("d"));
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &c.file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"d", "n", "p", "q", "t", "x"}));
  ASSERT_TRUE(CfbFile_DeleteEntry(&c.file, "/t"));
  CfbFile::ListEntries(names, &c.file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"d", "n", "p", "q", "x"}));
  ASSERT_TRUE(CfbFile_DeleteEntry(&c.file, "d"));
  ASSERT_TRUE(CfbFile_DeleteEntry(&c.file, "q"));
  CfbFile::ListEntries(names, &c.file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"n", "p", "x"}));
  EXPECT_FALSE(CfbFile_DeleteEntry(&c.file, "q")) << "already gone";
  EXPECT_FALSE(CfbFile_DeleteEntry(&c.file, ""));
  EXPECT_FALSE(CfbFile_DeleteEntry(&c.file, "/")) << "the root stays";
  // A new entry reuses an unlinked one.
  const uint64_t before = d.EntryCount();
  CfbStream_Free(c.Stream("z"));
  EXPECT_EQ(d.EntryCount(), before);
}

TEST(CfbWriteTest, DeletingAStorageRemovesItsSubtreeAndFreesSectors) {
  Created c;
  const Bytes big = PatternBytes(9000, 1), small = PatternBytes(300, 2);
  for (const char* path : {"S/a", "S/b", "S/T/c", "S/T/U/d", "keep"}) {
    CfbStream* s = c.Stream(path);
    const Bytes& data = std::string(path) == "S/T/c" ? big : small;
    CfbStream_WriteIfOpen(s, data.data(), data.size());
    CfbStream_Free(s);
  }
  CfbFile_Flush(&c.file);
  uint64_t entries = 0, unused = 0, fat_entries = 0, free_before = 0, mini = 0, free_mini_before = 0;
  CfbFile_GetStats(&c.file, &entries, &unused, &fat_entries, &free_before, &mini, &free_mini_before);
  EXPECT_EQ(entries, 9u);
  EXPECT_EQ(unused, 0u);
  ASSERT_TRUE(CfbFile_DeleteEntry(&c.file, "S"));
  uint64_t free_after = 0, free_mini_after = 0;
  CfbFile_GetStats(&c.file, &entries, &unused, &fat_entries, &free_after, &mini, &free_mini_after);
  EXPECT_EQ(unused, 7u);
  EXPECT_EQ(free_after, free_before + 18);
  EXPECT_EQ(free_mini_after, free_mini_before + 3 * 5);
  EXPECT_FALSE(CfbFile::Exists(&c.file, "S/T/U/d"));
  std::vector<std::string> all;
  CfbFile_ListAllStreams(all, &c.file, "/");
  EXPECT_EQ(all, (std::vector<std::string>{"/keep"}));
  // Deletion flushed: the file on its own reads the same way.
  OpenedCfb reread(c.Finish());
  ASSERT_TRUE(reread.ok);
  CfbFile_ListAllStreams(all, &reread.file, "/");
  EXPECT_EQ(all, (std::vector<std::string>{"/keep"}));
  EXPECT_EQ(reread.Read("keep"), small);
}

TEST(CfbWriteTest, ReadOnlyFileRefusesChanges) {
  Created c;
  const Bytes data = PatternBytes(50, 1);
  c.Put("S", data);
  OpenedCfb reread(c.FlushedBytes());
  ASSERT_TRUE(reread.ok);
  CfbFile*& f = reread.file;
  EXPECT_FALSE(CfbFile_IsWritable(&f));
  CfbStream* r = nullptr;
  CfbFile_OpenStreamTo(&r, &f, "New", true, 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(CfbFile::Exists(&f, "New"));
  CfbFile_OpenStreamTo(&r, &f, "S", false, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(CfbStream_WriteIfOpen(r, data.data(), data.size()), 0u);
  EXPECT_EQ(CfbStream_Tell(r), 0u);
  CfbStream_SetSize(r, 9000);
  EXPECT_EQ(CfbStream::Size(r), 50u);
  CfbStream_Free(r);
  EXPECT_FALSE(CfbFile_DeleteEntry(&f, "S"));
}

TEST(CfbWriteTest, FlushOfAFileOpenedForReadingWritesNothing) {
  Created c;
  c.Put("S", PatternBytes(3000, 1));
  const Bytes original = c.FlushedBytes();
  MemoryFile writable_handle(original, true);
  CfbFile* f = nullptr;
  CfbFile_NewFromHandle(&f, writable_handle.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&f, false, false));
  f->header->dirty = true;
  CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  EXPECT_EQ(writable_handle.Finish(), original);

  // Nor is a file that was rejected when opened for writing.
  const Bytes text(1000, 'x');
  MemoryFile other(text, true);
  CfbFile_NewFromHandle(&f, other.handle());
  EXPECT_FALSE(CfbFile_OpenPtr(&f, true, false));
  CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  EXPECT_EQ(other.Finish(), text);
}

TEST(CfbWriteTest, ReloadAndFlushWithoutChangesRewritesOnlyTheFirstDirectorySector) {
  Created c;
  const Bytes data = PatternBytes(20000, 3);
  c.Put("S", data);
  CfbFile_Flush(&c.file);
  const Bytes original = c.Finish();
  MemoryFile again(original, true);
  CfbFile* f = Reopen(again, true);
  ASSERT_NE(f, nullptr);
  CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  const Bytes after = again.Finish();
  ASSERT_EQ(after.size(), original.size());
  // Only the first directory sector (sector 1) is written again; its used
  // entries come back byte for byte.
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= 1024 && i < 1536 && (i - 1024) / 128 >= 2) continue;
    ASSERT_EQ(after[i], original[i]) << "offset " << i;
  }
}

TEST(CfbWriteTest, ModifyingAnExistingFileKeepsEverythingElse) {
  SyntheticCfb synth(9);
  std::vector<SynthNode> nodes{{"One", false, PatternBytes(3000, 1), {}}, {"Two", false, PatternBytes(30000, 2), {}}};
  MemoryFile memory(synth.Build(nodes), true);
  CfbFile* f = Reopen(memory, true);
  ASSERT_NE(f, nullptr);
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &f, "One", false, 0);
  const Bytes extra = PatternBytes(5000, 3);
  CfbStream_Seek(s, 3000);
  CfbStream_WriteIfOpen(s, extra.data(), extra.size());
  CfbStream_Free(s);
  CfbFile_OpenStreamTo(&s, &f, "Three/Four", true, 0);
  CfbStream_WriteIfOpen(s, extra.data(), 99);
  CfbStream_Free(s);
  CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  MemoryFile again(memory.Finish());
  CfbFile* g = Reopen(again, false);
  ASSERT_NE(g, nullptr);
  Bytes one = PatternBytes(3000, 1);
  one.insert(one.end(), extra.begin(), extra.end());
  EXPECT_EQ(ReadWholeStream(&g, "One"), one);
  EXPECT_EQ(ReadWholeStream(&g, "Two"), PatternBytes(30000, 2));
  EXPECT_EQ(ReadWholeStream(&g, "Three/Four"), Bytes(extra.begin(), extra.begin() + 99));
  CfbFile_Delete(&g);
}

TEST(CfbWriteTest, PathBackEnd) {
  const std::string path = TempPath("cfb_path_back_end.cfb");
  CfbFile* f = nullptr;
  CfbFile_NewFromPathMode(&f, path.c_str(), CfbDocKind::WordProcessing);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(CfbFile_OpenPtr(&f, false, true));
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &f, "WordDocument", true, 0);
  const Bytes data = PatternBytes(6000, 4);
  CfbStream_WriteIfOpen(s, data.data(), data.size());
  CfbStream_Free(s);
  CfbFile_Flush(&f);
  CfbFile_Close(&f);
  ASSERT_TRUE(CfbFile_OpenPtr(&f, false, false));
  EXPECT_EQ(ReadWholeStream(&f, "WordDocument"), data);
  // Opened again for writing: the existing file is changed in place.
  ASSERT_TRUE(CfbFile_OpenPtr(&f, true, false));
  CfbFile_OpenStreamTo(&s, &f, "1Table", true, 0);
  CfbStream_WriteIfOpen(s, data.data(), 1000);
  CfbStream_Free(s);
  CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  CfbFile_NewFromPath(&f, path.c_str());
  ASSERT_TRUE(CfbFile_OpenPtr(&f, false, false));
  EXPECT_EQ(ReadWholeStream(&f, "WordDocument"), data);
  EXPECT_EQ(ReadWholeStream(&f, "1Table"), Bytes(data.begin(), data.begin() + 1000));
  CfbFile_Delete(&f);
  remove(path.c_str());

  CfbFile_NewFromPath(&f, (TempPath("missing-folder/x/y.cfb")).c_str());
  EXPECT_FALSE(CfbFile_OpenPtr(&f, false, false));
  EXPECT_EQ(CfbFile_Result(&f), CfbResult::OpenFailed);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(CfbFile_OpenPtr(&f, false, true));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Can't create "), std::string::npos);
  EXPECT_EQ(CfbFile_Result(&f), CfbResult::OpenFailed);
  CfbFile_Delete(&f);
}

TEST(CfbWriteTest, NotCompoundFileCanBeReopenedAndDeleted) {
  MemoryFile memory(Bytes(4096, 'x'));
  CfbFile* f = nullptr;
  CfbFile_NewFromHandle(&f, memory.handle());
  EXPECT_FALSE(CfbFile_OpenPtr(&f, false, false));
  EXPECT_EQ(CfbFile_Result(&f), CfbResult::NotCompound);
  EXPECT_FALSE(CfbFile_OpenPtr(&f, false, false));
  CfbFile_FlushIfAny(nullptr);
  CfbFile_Delete(&f);
  EXPECT_NE(f, nullptr) << "the caller's variable is left as it was";
}

}  // namespace

namespace {

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Header, FAT sector 0 and directory sector 1 of 512-byte sectors. The header
// claims a second FAT sector far past the file, and FAT sector 0 has no free
// entry, so the first new sector lands in that second FAT sector.
Bytes FatSectorOutsideTheFile(uint32_t second_fat_sector) {
  Bytes b(3 * 512, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(signature, signature + 8, b.begin());
  b[0x18] = 0x3E, b[0x1A] = 3, b[0x1C] = 0xFE, b[0x1D] = 0xFF, b[0x1E] = 9, b[0x20] = 6;
  PutLe32(b, 0x2C, 2);
  PutLe32(b, 0x30, 1);
  PutLe32(b, 0x38, 4096);
  PutLe32(b, 0x3C, 0xFFFFFFFE);
  PutLe32(b, 0x44, 0xFFFFFFFE);
  for (size_t i = 0; i < 109; ++i) PutLe32(b, 0x4C + 4 * i, 0xFFFFFFFF);
  PutLe32(b, 0x4C, 0);
  PutLe32(b, 0x50, second_fat_sector);
  PutLe32(b, 512, 0xFFFFFFFD);
  for (size_t i = 1; i < 128; ++i) PutLe32(b, 512 + 4 * i, 0xFFFFFFFE);
  const size_t root = 1024;
  const char name[] = "Root Entry";
  for (size_t i = 0; name[i]; ++i) b[root + 2 * i] = static_cast<uint8_t>(name[i]);
  b[root + 0x40] = sizeof name * 2;
  b[root + 0x42] = 5;
  b[root + 0x43] = 1;
  for (size_t e = 0; e < 4; ++e)
    for (size_t o : {0x44, 0x48, 0x4C}) PutLe32(b, root + e * 128 + o, 0xFFFFFFFF);
  PutLe32(b, root + 0x74, 0xFFFFFFFE);
  return b;
}

TEST(CfbWriteTest, FlushRefusesTableSectorsOutsideTheFileAndLeavesItAsItWas) {
  const std::string path = TempPath("fat_outside.cfb");
  WriteBytes(path, FatSectorOutsideTheFile(0x10000));
  CfbFile* f = nullptr;
  CfbFile_NewFromPath(&f, path.c_str());
  ASSERT_TRUE(CfbFile_OpenPtr(&f, true, false));
  const Bytes data = PatternBytes(5000, 3);
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &f, "Added", true, 0);
  ASSERT_NE(s, nullptr);
  // Stream data goes to sectors the FAT holds in memory (128 onward).
  EXPECT_EQ(CfbStream_WriteIfOpen(s, data.data(), data.size()), data.size());
  CfbStream_Free(s);
  const Bytes before = FileBytes(path);
  EXPECT_FALSE(CfbFile_Flush(&f)) << "the changed FAT sector has no place in the file";
  EXPECT_FALSE(CfbFile_DeleteEntry(&f, "Added")) << "a deletion that cannot be flushed fails";
  CfbFile_Delete(&f);
  ASSERT_EQ(std::filesystem::file_size(path), before.size());
  EXPECT_EQ(FileBytes(path), before);
  remove(path.c_str());
}

TEST(CfbWriteTest, FlushOfAFileWithEveryTableSectorInsideItSucceeds) {
  // The same layout with the second FAT sector named inside the file: the
  // new sectors are recorded there and the stream reads back.
  Bytes b = FatSectorOutsideTheFile(2);
  b.resize(4 * 512, 0xFF);
  PutLe32(b, 512 + 4 * 2, 0xFFFFFFFD);
  MemoryFile memory(b, true);
  CfbFile* f = nullptr;
  CfbFile_NewFromHandle(&f, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&f, true, false));
  const Bytes data = PatternBytes(5000, 4);
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &f, "Added", true, 0);
  ASSERT_EQ(CfbStream_WriteIfOpen(s, data.data(), data.size()), data.size());
  CfbStream_Free(s);
  EXPECT_TRUE(CfbFile_Flush(&f));
  CfbFile_Delete(&f);
  OpenedCfb reread(memory.Finish());
  ASSERT_TRUE(reread.ok);
  EXPECT_EQ(reread.Read("Added"), data);
}

TEST(CfbWriteTest, OnlySectorSizesOfTheFormatOpenForWriting) {
  const struct {
    int b_shift;
    bool writable;
  } cases[] = {{7, false}, {8, false}, {9, true}, {10, false}, {12, true}, {16, false}};
  for (const auto& c : cases) {
    SyntheticCfb synth(c.b_shift, std::min(c.b_shift, 6));
    const Bytes bytes = synth.Build({SynthNode{"S", false, PatternBytes(100, 1), {}}});
    OpenedCfb reading(bytes, false);
    EXPECT_TRUE(reading.ok) << c.b_shift;
    OpenedCfb writing(bytes, true);
    EXPECT_EQ(writing.ok, c.writable) << c.b_shift;
    if (!c.writable) {
      EXPECT_EQ(CfbFile_Result(&writing.file), CfbResult::BadCompound);
      EXPECT_FALSE(CfbFile_Flush(&writing.file));
      EXPECT_EQ(writing.memory.Finish(), bytes) << c.b_shift;
    }
  }
}

}  // namespace
