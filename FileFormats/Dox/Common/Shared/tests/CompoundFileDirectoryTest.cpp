// The directory on its own: decoding entries, validity, writing storages,
// unlinking with and without a right subtree; and tracked resources.
#include <gtest/gtest.h>

#include "CfbTestSupport.h"
#include "vkkrn_memory.h"

namespace {

// Lays out one 128-byte directory entry by hand, with each name character as the low byte of a
// UTF-16 unit. The name length is given separately, in bytes with the terminator, so "Stream"
// takes 2 * 6 + 2 = 14 and a test can also pass a length that does not fit the name. A name may
// have at most 32 characters, since the length field follows at 0x40.
Bytes RawEntry(const std::string& name, uint8_t type, uint16_t name_length, uint32_t size = 0) {
  Bytes e(128, 0);
  for (size_t i = 0; i < name.size(); ++i) e[2 * i] = static_cast<uint8_t>(name[i]);
  e[0x40] = static_cast<uint8_t>(name_length);
  e[0x41] = static_cast<uint8_t>(name_length >> 8);
  e[0x42] = type;
  // The three links, left sibling, right sibling and child, start as 0xFFFFFFFF, meaning none.
  // Left at zero they would point at entry 0, the root.
  PutLe32(e, 0x44, 0xFFFFFFFF);
  PutLe32(e, 0x48, 0xFFFFFFFF);
  PutLe32(e, 0x4C, 0xFFFFFFFF);
  // A fixed start sector, so that the tests can recognise it after loading, or see that it was
  // dropped on writing.
  PutLe32(e, 0x74, 7);
  PutLe32(e, 0x78, size);
  return e;
}

TEST(CfbDirectoryTest, LoadDecodesNamesAndValidity) {
  // The root must be entry 0, so the entries appended below take the indexes 1 to 8 in the order
  // of the list.
  Bytes raw = RawEntry("Root Entry", 5, 22);
  for (const Bytes& e : {RawEntry("Storage", 1, 16, 999), RawEntry("Stream", 2, 14, 42), RawEntry("Lock", 3, 10),
                         RawEntry("Prop", 4, 10), RawEntry("Nameless", 2, 0), RawEntry("Odd", 9, 8),
                         RawEntry(std::string(32, 'x'), 2, 66), RawEntry("\x05Summary", 2, 18)})
    raw.insert(raw.end(), e.begin(), e.end());
  // The nine entries fill 1152 bytes. The 100 more are short of another 128, so the count must
  // stay 9.
  raw.resize(raw.size() + 100, 0xEE);  // a partial entry is ignored
  CfbDirectory d(512);
  d.Load(raw.data(), raw.size());
  // Stops here on a wrong count, because the checks below index the entries directly.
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
  EXPECT_EQ(d.entries[7].name, CfbName(32, u'x')) << "a name of 32 characters without terminator";
  EXPECT_EQ(d.entries[8].name, u"\x05Summary") << "the control character is part of the name";
  // Entries 3 to 6, the invalid ones, count as free slots, and the lowest of them is handed out
  // first.
  EXPECT_EQ(d.CountUnused(), 4u);
  EXPECT_EQ(d.TakeUnusedEntry(), 3u);
}

// Like RawEntry, but for full 16-bit units and with links of its own. RawEntry gets an empty name
// and only the computed length, then both bytes of each unit are filled in, low byte first.
Bytes RawUnitsEntry(const CfbName& name, uint8_t type, uint32_t prev = 0xFFFFFFFF, uint32_t next = 0xFFFFFFFF,
                    uint32_t child = 0xFFFFFFFF) {
  Bytes e = RawEntry("", type, static_cast<uint16_t>(2 * name.size() + 2));
  for (size_t i = 0; i < name.size(); ++i) {
    e[2 * i] = static_cast<uint8_t>(name[i]);
    e[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  PutLe32(e, 0x44, prev);
  PutLe32(e, 0x48, next);
  PutLe32(e, 0x4C, child);
  return e;
}

// Names are their UTF-16 units as stored, zero low bytes and surrogates
// included, and are written back unchanged.
TEST(CfbDirectoryTest, NamesKeepTheirUnitsThroughLoadAndSave) {
  // U+0400 and U+4E00 are stored with a zero byte first, so a loader that took a zero byte for the
  // end would lose these names. The lone 0xDC01 cannot be turned into valid UTF-8 and back by a
  // strict converter.
  const std::vector<CfbName> names = {
      u"\u0414\u0430\u043d\u043d\u044b\u0435", u"\u4e00\u89a7", u"\u0400x", u"\xD840\xDC00z",
      CfbName(1, char16_t(0xDC01)) + u"a", u"\x05\u0421\u0432\u043e\u0434\u043a\u0430", u"\u00fcber"};
  Bytes raw = RawEntry("Root Entry", 5, 22);
  for (const CfbName& n : names) {
    const Bytes e = RawUnitsEntry(n, 2);
    raw.insert(raw.end(), e.begin(), e.end());
  }
  CfbDirectory d(512);
  d.Load(raw.data(), raw.size());
  ASSERT_EQ(d.EntryCount(), names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(d.entries[i + 1].name, names[i]) << i;
  // The target starts zeroed, so bytes that match below must have been written by Save.
  Bytes saved(raw.size());
  d.Save(saved.data(), saved.size(), 0, 0);
  // Compares the 64 name bytes and the two length bytes, 0x42 in all, of every entry but the root.
  // Type, links, start and size are left out of the comparison.
  for (size_t i = 1; i <= names.size(); ++i)
    EXPECT_TRUE(std::equal(raw.begin() + 128 * i, raw.begin() + 128 * i + 0x42, saved.begin() + 128 * i)) << i;
}

// Callers' 8-bit names: Latin-1 as always; UTF-8 only for a name with a
// character beyond U+00FF; listed back in the same form.
TEST(CfbDirectoryTest, CallerNamesReadAsLatin1OrUtf8) {
  // One name as a caller passes it, whether it must be taken as UTF-8, and the units that come
  // out. For example D0 94 gives (0x10 << 6) | 0x14 = 0x0414, which is beyond U+00FF, so the UTF-8
  // reading holds.
  struct Case {
    const char* text;
    bool utf8;
    CfbName units;  // what the name stands for
  } cases[] = {
      {"Data", false, u"Data"},
      {"\xFC" "ber", false, u"\u00fcber"},
      {"\xC3\xA4", false, u"\u00c3\u00a4"},  // UTF-8 for U+00E4: kept as two Latin-1 letters
      {"\xD0\x94", true, u"\u0414"},
      {"a\xE4\xB8\x80", true, u"a\u4e00"},
      {"\xC3\xBC\xD0\x94", true, u"\u00fc\u0414"},
      {"\xF0\xA0\x80\x80x", true, u"\xD840\xDC00x"},
      {"\xED\xB0\x81", true, CfbName(1, char16_t(0xDC01))},  // a lone surrogate, as listed
      {"\xC0\x80\xD0\x94", false, u"\u00c0\u0080\u00d0\u0094"},  // overlong: not UTF-8
      {"\xD0\x94\xD0", false, u"\u00d0\u0094\u00d0"},            // cut short
      {"\xF5\x80\x80\x80", false, u"\u00f5\u0080\u0080\u0080"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    CfbName wide;
    EXPECT_EQ(CfbDirectory::Utf8Name(c.text, wide), c.utf8) << c.text;
    // The decoded units count only when Utf8Name accepts the text; otherwise each byte becomes one
    // unit. NameText must then give back the very bytes that came in, for both readings.
    const CfbName units = c.utf8 ? wide : CfbDirectory::Latin1Name(c.text);
    EXPECT_EQ(units, c.units) << c.text;
    EXPECT_EQ(CfbDirectory::NameText(units), c.text) << c.text;
  }
}

// Upper-casing: the Latin-1 range exactly as before, then the simple
// mapping of every other unit; surrogates compare as they are.
TEST(CfbDirectoryTest, UpperCaseCoversLatin1AndBeyond) {
  // Builds the expected value by rule: letters move down by 0x20, except 0xF7, the division sign.
  // 0xB5 and 0xFF are set apart because their capitals, U+039C and U+0178, lie outside Latin-1.
  // 0xDF has no single capital here and stays as it is.
  for (uint32_t c = 0; c < 0x100; ++c) {
    uint32_t expected = c;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) expected = c - 0x20;
    if (c == 0xB5) expected = 0x039C;
    if (c == 0xFF) expected = 0x0178;
    EXPECT_EQ(CfbDirectory::UpperUnit(static_cast<uint16_t>(c)), expected) << c;
  }
  // Several units may share one capital: both small sigmas give U+03A3, and the title-case U+01C5
  // gives U+01C4 like its small form. U+FB00, a ligature without a one-unit capital, and the
  // surrogates map to themselves.
  const std::pair<uint16_t, uint16_t> beyond[] = {
      {0x0434, 0x0414}, {0x0451, 0x0401}, {0x0450, 0x0400}, {0x03C3, 0x03A3}, {0x03C2, 0x03A3},
      {0x03AF, 0x038A}, {0x0101, 0x0100}, {0x0100, 0x0100}, {0x01C6, 0x01C4}, {0x01C5, 0x01C4},
      {0x0561, 0x0531}, {0x24D0, 0x24B6}, {0xFF41, 0xFF21}, {0x4E00, 0x4E00}, {0xC790, 0xC790},
      {0xD801, 0xD801}, {0xDC28, 0xDC28}, {0xFB00, 0xFB00}, {0xFFFF, 0xFFFF}};
  for (const auto& [unit, upper] : beyond) EXPECT_EQ(CfbDirectory::UpperUnit(unit), upper) << unit;
  EXPECT_EQ(CfbDirectory::CompareNames(u"\u0434\u0430", u"\u0414\u0410"), 0);
  // U+044F upper-cases to U+042F, which is above U+0410, yet the name of one unit sorts before the
  // name of two: length decides before content.
  EXPECT_LT(CfbDirectory::CompareNames(u"\u044f", u"\u0430\u0430"), 0) << "shorter first";
  // Shows that the order uses the upper-cased units: U+0430 becomes U+0410 and is below U+042F,
  // while the raw value 0x0430 would be above it.
  EXPECT_LT(CfbDirectory::CompareNames(u"\u0430", u"\u042f"), 0);
  EXPECT_LT(CfbDirectory::CompareNames(u"Z", u"\u0430"), 0);
  // The pairs stand for U+10428 and U+10400, a small letter and its capital. Units are mapped one
  // by one, so the two names stay different.
  EXPECT_NE(CfbDirectory::CompareNames(u"\xD801\xDC28", u"\xD801\xDC00"), 0) << "no mapping across a pair";
}

// Where a name reads both ways, the Latin-1 entry it always opened wins;
// the UTF-8 reading opens a wide name only when no such entry exists.
TEST(CfbDirectoryTest, Latin1ReadingOfANameComesFirst) {
  // The open file only serves as the argument that FindOrCreateEntry asks for. The entries
  // searched are those of the separate directory loaded from raw bytes below.
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  const std::string text = "\xC4\xA3";  // Latin-1 "Ä£", UTF-8 U+0123
  for (bool with_latin1 : {true, false}) {
    Bytes raw = RawEntry("Root Entry", 5, 22);
    PutLe32(raw, 0x4C, 1);
    // The wide name has one unit and the Latin-1 name two, so by the shorter-first order the
    // second hangs to the right of the first. Without that link entry 2 is still in the array but
    // not in the tree, and must not be found.
    const Bytes wide = RawUnitsEntry(u"\u0123", 2, 0xFFFFFFFF, with_latin1 ? 2 : 0xFFFFFFFF);
    const Bytes latin = RawUnitsEntry(u"\u00c4\u00a3", 2);
    raw.insert(raw.end(), wide.begin(), wide.end());
    raw.insert(raw.end(), latin.begin(), latin.end());
    CfbDirectory d(512);
    d.Load(raw.data(), raw.size());
    const CfbDirEntry* found = d.FindOrCreateEntry(text, false, 512, *file, 0);
    ASSERT_NE(found, nullptr) << with_latin1;
    // With both entries linked the result is 2, although the search meets the wide entry 1 first
    // on its way down.
    EXPECT_EQ(d.IndexOf(found), with_latin1 ? 2 : 1);
  }
  CfbFile_Delete(&file);
}

// Created names take the same reading, and are found again in every case.
TEST(CfbDirectoryTest, CreatedNamesTakeTheCallersReading) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  // The last path has two parts: a storage U+041F is created on the way to its stream U+6587. The
  // entry found for a path carries the name of the last part only.
  const std::pair<std::string, CfbName> created[] = {
      {"\xC4", u"\u00c4"}, {"\xC3\xA4", u"\u00c3\u00a4"}, {"\xD0\x94\xD0\xB0", u"\u0414\u0430"},
      {"\xD0\x9F/\xE6\x96\x87", u"\u6587"}};
  for (const auto& [path, units] : created) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, path, true, 0);
    ASSERT_NE(s, nullptr) << path;
    CfbStream_Free(s);
    // Looks the path up again without leave to create, so a null result would mean that creating
    // stored it under another reading.
    const CfbDirEntry* entry = file->directory->FindOrCreateEntry(path, false, 512, *file, 0);
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(entry->name, units) << path;
  }
  EXPECT_TRUE(CfbFile::Exists(&file, "\xD0\xB4\xD0\x90")) << "other case";
  EXPECT_TRUE(CfbFile::IsStorage(&file, "\xD0\xBF"));
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &file, "/");
  // Only direct children are listed, in tree order: first the names of one unit, U+00C4 and
  // U+041F, then those of two, starting with U+00C3 and U+0414.
  EXPECT_EQ(names, (std::vector<std::string>{"\xC4", "\xD0\x9F", "\xC3\xA4", "\xD0\x94\xD0\xB0"}));
  // The root, three plain streams, the storage and the stream inside it make 6.
  EXPECT_EQ(file->directory->EntryCount(), 6u) << "nothing created twice";
  CfbFile_Delete(&file);
}

// A storage loaded with size 999 and start 7 must be written with size 0 and no start. The root
// instead takes its start and size from the arguments of Flush.
TEST(CfbDirectoryTest, StoragesAreWrittenWithoutSizeOrStart) {
  Bytes raw = RawEntry("Root Entry", 5, 22);
  const Bytes storage = RawEntry("Storage", 1, 16, 999);
  raw.insert(raw.end(), storage.begin(), storage.end());
  PutLe32(raw, 0x4C, 1);
  // Fills the directory up to one 512-byte sector; the two entries added this way are all zero.
  raw.resize(512, 0);
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  CfbDirectory d(512, CfbDocKind::Presentation);
  d.Load(raw.data(), raw.size());
  d.MarkDirty(1, 512);
  // The directory chain is the single sector 5, while 3 and 1024 are the start and size to store
  // in the root. Marking entry 1 dirty gets the root written too, as both lie in the same sector.
  d.Flush({5}, *file, 512, 3, 1024);
  CfbFile_Delete(&file);
  const Bytes b = memory.Finish();
  // Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes, so sector 5 is
  // at 3072.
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
  // First and last byte of the root's class id, which fills 0x50 to 0x5F. The loaded bytes were
  // zero there, so the value comes from the document kind given to the constructor.
  EXPECT_EQ(b[at + 0x50], 0x10);
  EXPECT_EQ(b[at + 0x5F], 0xE8);
}

TEST(CfbDirectoryTest, UnlinkingWithoutRightSubtreeLiftsTheLeftChild) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  // The order of creation shapes the tree. "mm" is longer than the others and so sorts after them,
  // which leaves it without a right subtree; "d" comes before "b" and "e" and becomes their
  // parent.
  for (const char* name : {"mm", "d", "b", "e"}) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, name, true, 0);
    CfbStream_Free(s);
  }
  CfbDirectory& d = *file->directory;
  // "mm" is the root's child; "d" hangs left of it with "b" and "e" below.
  ASSERT_EQ(d.entries[d.entries[0].child].name, u"mm");
  CfbDirEntry* mm = d.FindOrCreateEntry("mm", false, 512, *file, 0);
  ASSERT_TRUE(d.DeleteEntry(mm, "/mm", 512));
  EXPECT_EQ(d.entries[d.entries[0].child].name, u"d");
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &file, "/");
  // Both children of "d" must still be reachable after it has moved up into the place of "mm".
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "e"}));
  // A path whose parent does not resolve is refused.
  CfbDirEntry* e = d.FindOrCreateEntry("e", false, 512, *file, 0);
  EXPECT_FALSE(d.DeleteEntry(e, "/missing/e", 512));
  EXPECT_TRUE(CfbFile::Exists(&file, "e"));
  CfbFile_Delete(&file);
}

// Compares the count of tracked resources before and after a full round of work. The inner block
// matters: the memory files must be destroyed before the count is read again.
TEST(CfbResourceTest, EverythingTrackedIsReleased) {
  const int64_t before = V_ResourceCount(0);
  {
    SyntheticCfb synth(9);
    // The 100 bytes of "A" lie in the mini stream and the 9000 of "B" in sectors of their own, so
    // both kinds of storage are used.
    std::vector<SynthNode> nodes{{"A", false, PatternBytes(100, 1), {}}, {"B", false, PatternBytes(9000, 2), {}}};
    Bytes bytes = synth.Build(nodes);
    MemoryFile memory(bytes, true);
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, memory.handle());
    ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
    EXPECT_GT(V_ResourceCount(0), before);
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, "A", false, 0);
    // Writing 5000 bytes takes "A" past the cutoff of 4096, so it has to move from the mini stream
    // to ordinary sectors.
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
    // The same pointer is used again for the damaged copy. A failed open leaves the object to the
    // caller, so it is deleted as well.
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
  // Starts from a value that is not null, so the check below proves that the call itself stored
  // null.
  CfbFile* file = reinterpret_cast<CfbFile*>(1);
  CfbFile_NewFromHandle(&file, memory.handle());
  // Restored before the check, so that the rest of the process does not run under the tight limit
  // of 64 bytes above current use.
  V_SetMemoryLimit(limit);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
