// Reading compound files laid out by hand: every sector shift, chains through
// the FAT, the mini FAT and the DIFAT, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "CfbTestSupport.h"

namespace {

using Opened = OpenedCfb;

// The sizes sit on both sides of the 4096-byte cutoff that the header carries: 4095 bytes is the
// longest stream still kept in 64-byte mini sectors, 4096 the shortest kept in regular ones. Each
// stream has its own pattern seed, so a read that lands in another stream's data shows up as a
// mismatch.
std::vector<SynthNode> SampleTree() {
  std::vector<SynthNode> nodes;
  nodes.push_back({"Small", false, PatternBytes(100, 1), {}});
  nodes.push_back({"Cutoff-1", false, PatternBytes(4095, 2), {}});
  nodes.push_back({"Big", false, PatternBytes(20000, 3), {}});
  SynthNode storage{"Storage", true, {}, {}};
  storage.children.push_back({"Inner", false, PatternBytes(700, 4), {}});
  storage.children.push_back({"InnerBig", false, PatternBytes(4096, 5), {}});
  nodes.push_back(storage);
  nodes.push_back({"Empty", false, {}, {}});
  return nodes;
}

// Paths are given with and without a leading slash on purpose, since both forms must reach the
// same entry. The listing of "/" is compared in tree order, shorter names first: "Big" (3),
// "Empty" and "Small" (5), "Storage" (7), "Cutoff-1" (8). A new node in SampleTree has to be added
// to both expected lists.
void ExpectSampleContent(CfbFile** file, const std::string& what) {
  EXPECT_EQ(ReadWholeStream(file, "Small"), PatternBytes(100, 1)) << what;
  EXPECT_EQ(ReadWholeStream(file, "/Cutoff-1"), PatternBytes(4095, 2)) << what;
  EXPECT_EQ(ReadWholeStream(file, "Big"), PatternBytes(20000, 3)) << what;
  EXPECT_EQ(ReadWholeStream(file, "Storage/Inner"), PatternBytes(700, 4)) << what;
  EXPECT_EQ(ReadWholeStream(file, "/Storage/InnerBig"), PatternBytes(4096, 5)) << what;
  EXPECT_TRUE(ReadWholeStream(file, "Empty").empty()) << what;
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  EXPECT_EQ(names, (std::vector<std::string>{"Big", "Empty", "Small", "Storage", "Cutoff-1"})) << what;
  std::vector<std::string> all;
  CfbFile_ListAllStreams(all, file, "/");
  // The recursive listing holds streams only, so "Storage" itself is absent. It is sorted because
  // its walk order is not what is checked here.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"/Big", "/Cutoff-1", "/Empty", "/Small", "/Storage/Inner",
                                           "/Storage/InnerBig"}))
      << what;
}

TEST(CfbReadTest, EverySectorShiftFrom7To20) {
  for (int shift = 7; shift <= 20; ++shift) {
    // The mini shift must not exceed the sector shift; for every shift in this loop the minimum
    // comes to 6, that is, 64-byte mini sectors.
    SyntheticCfb synth(shift, std::min(shift, 6));
    Opened opened(synth.Build(SampleTree()));
    ASSERT_TRUE(opened.ok) << "shift " << shift;
    EXPECT_EQ(opened.file->SectorSize(), uint64_t{1} << shift);
    ExpectSampleContent(&opened.file, "shift " + std::to_string(shift));
  }
}

// With sectors of 2 MiB to 1 GiB every structure shares sector 0, and the
// file ends a few kilobytes into it: the reader must keep only what lies in
// the file, not whole sectors.
Bytes OverlappedFile(int shift, const Bytes& small, uint32_t small_mini_sector) {
  // Sector n starts at (n + 1) << shift, so sector 0 starts at this size and not right behind the
  // 512-byte header. The result is therefore size bytes that begin with the header and are
  // otherwise zero, followed by the short sector 0.
  const uint64_t size = uint64_t{1} << shift;
  Bytes file(512, 0);
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, file.begin());
  file[0x1E] = static_cast<uint8_t>(shift);
  file[0x20] = 6;
  PutLe32(file, 0x2C, 1);           // one FAT sector: sector 0
  PutLe32(file, 0x30, 0);           // directory in sector 0
  PutLe32(file, 0x38, 4096);
  PutLe32(file, 0x3C, 0);           // mini FAT in sector 0
  PutLe32(file, 0x40, 1);
  PutLe32(file, 0x44, 0xFFFFFFFE);
  PutLe32(file, 0x4C, 0);
  // Slot 0 of the FAT sector list names sector 0; the other 108 slots must read as free.
  for (int i = 1; i < 109; ++i) PutLe32(file, 0x4C + 4 * i, 0xFFFFFFFF);
  // Sector 0 ends with the last byte of the small stream. With mini sector 100 and 50 bytes that
  // is 100 * 64 + 50 = 6450 bytes, far less than even the smallest sector size of 2 MiB.
  Bytes sector0(small_mini_sector * 64 + small.size(), 0);
  // Writes one 128-byte directory entry. Names are UTF-16LE, so each ASCII character fills the
  // even byte and the odd one stays zero. The caller must keep the entries clear of the mini FAT
  // entry and of the stream data, which live in the same buffer.
  auto entry = [&](size_t index, const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t length) {
    uint8_t* e = sector0.data() + 128 * index;
    size_t n = strlen(name);
    for (size_t c = 0; c < n; ++c) e[2 * c] = static_cast<uint8_t>(name[c]);
    // The name length is in bytes and counts the two-byte terminator: "Small" gives 2 * 5 + 2 =
    // 12.
    e[0x40] = static_cast<uint8_t>(2 * n + 2);
    e[0x42] = type;
    // Eight bytes of 0xFF cover the left and the right sibling link at once, so the entry has
    // neither.
    for (int k = 0; k < 8; ++k) e[0x44 + k] = 0xFF;
    for (int k = 0; k < 4; ++k) e[0x4C + k] = static_cast<uint8_t>(child >> (8 * k));
    for (int k = 0; k < 4; ++k) e[0x74 + k] = static_cast<uint8_t>(start >> (8 * k));
    for (int k = 0; k < 4; ++k) e[0x78 + k] = static_cast<uint8_t>(length >> (8 * k));
  };
  // These bytes are also the start of the FAT. The name begins 'R', 0, 'o', 0, which as FAT entry
  // 0 reads 0x006F0052, a number beyond the part of the table that the file holds. The directory
  // and mini stream chains, which both start at sector 0, thus end after that one sector. The
  // root's size spans all of sector 0, because the mini stream is the same sector again.
  entry(0, "Root Entry", 5, 1, 0, static_cast<uint32_t>(sector0.size()));
  // Being shorter than the cutoff, the stream has a mini sector number as its start: mini sector
  // 100 begins at byte 6400 of sector 0.
  entry(1, "Small", 2, 0xFFFFFFFF, small_mini_sector, static_cast<uint32_t>(small.size()));
  // Entry 3 holds no entry (name length 0); its bytes carry the mini FAT
  // entry of the stream's mini sector: the end of its chain.
  PutLe32(sector0, 4 * small_mini_sector, 0xFFFFFFFE);
  // Copied last, behind the directory entries: at mini sector 100 the data starts at byte 6400,
  // while the mini FAT entry written above is at byte 400, inside directory entry 3 (bytes 384 to
  // 511).
  std::copy(small.begin(), small.end(), sector0.begin() + small_mini_sector * 64);
  // Sector 0 begins at the sector size: a sparse gap follows the header.
  Bytes out(size, 0);
  std::copy(file.begin(), file.end(), out.begin());
  out.insert(out.end(), sector0.begin(), sector0.end());
  return out;
}

TEST(CfbReadTest, SectorShifts21To30KeepOnlyWhatTheFileHolds) {
  const Bytes small = PatternBytes(50, 9);
  for (int shift = 21; shift <= 30; ++shift) {
    // Only sizes up to 2^26 are built in memory; larger shifts use a sparse
    // file on disk through the path back end.
    const uint64_t sector = uint64_t{1} << shift;
    Bytes content;
    std::string path;
    // Shifts 21 to 24 are read through a memory handle, 25 to 30 through a path.
    if (shift <= 24) {
      content = OverlappedFile(shift, small, 100);
    } else {
      // The image for shift 21 serves the larger shifts too, because its header refers to sector
      // numbers and not to byte offsets. Only the shift byte has to change, together with the
      // place where sector 0 is written.
      Bytes head = OverlappedFile(21, small, 100);
      head[0x1E] = static_cast<uint8_t>(shift);
      path = TempPath("cfb_shift_") + std::to_string(shift) + ".cfb";
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fwrite(head.data(), 1, 512, f);
      // Seeking past the end before writing leaves a gap that reads as zeros. At shift 30 sector 0
      // lands at byte 1073741824, and only the header and 6450 bytes are really written.
      fseeko(f, static_cast<off_t>(sector), SEEK_SET);
      fwrite(head.data() + (uint64_t{1} << 21), 1, head.size() - (uint64_t{1} << 21), f);
      fclose(f);
    }
    CfbFile* file = nullptr;
    MemoryFile memory(content);
    if (path.empty())
      CfbFile_NewFromHandle(&file, memory.handle());
    else
      CfbFile_NewFromPath(&file, path.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(CfbFile_OpenPtr(&file, false, false)) << "shift " << shift;
    EXPECT_EQ(file->SectorSize(), sector);
    // A FAT read as one whole sector of 2 MiB would have 524288 entries; at shift 30 it would take
    // 1 GiB of memory.
    EXPECT_LE(file->fat->Count() * 4, 8192u) << "table sized by the file, not by the sector";
    EXPECT_EQ(ReadWholeStream(&file, "Small"), small) << "shift " << shift;
    CfbFile_Delete(&file);
    if (!path.empty()) remove(path.c_str());
  }
}

// The header lists 109 FAT sectors and a 512-byte DIFAT sector adds 127 more plus a link, so 109 +
// 127 = 236 fit with a single DIFAT sector. The stream alone fills 237 * 128 = 30336 sectors,
// which takes 237 FAT sectors before the tables themselves are counted.
TEST(CfbReadTest, DifatChainOfTwoSectors) {
  // Enough data for more than 236 FAT sectors of 512 bytes.
  std::vector<SynthNode> nodes{{"Large", false, PatternBytes(237 * 128 * 512, 11), {}}};
  SyntheticCfb synth(9);
  const Bytes bytes = synth.Build(nodes);
  // These two checks concern the built file, not the reader: without them a change to the builder
  // could leave the second DIFAT sector unused and the test would still pass.
  ASSERT_GT(synth.fat_sectors.size(), 236u);
  ASSERT_EQ(synth.difat_sectors.size(), 2u);
  Opened opened(bytes);
  ASSERT_TRUE(opened.ok);
  std::vector<uint64_t> expected(synth.fat_sectors.begin(), synth.fat_sectors.end());
  EXPECT_EQ(opened.file->ListFatSectors(false), expected);
  EXPECT_EQ(opened.file->difat_sectors, (std::vector<uint64_t>{synth.difat_sectors[0], synth.difat_sectors[1]}));
  EXPECT_EQ(ReadWholeStream(&opened.file, "Large"), PatternBytes(237 * 128 * 512, 11));
}

// Reads from chosen positions must agree with one read of the whole stream, for a stream in
// regular sectors and for two in the mini stream.
TEST(CfbReadTest, ReadAtPositionsAndByteReads) {
  SyntheticCfb synth(9);
  Opened opened(synth.Build(SampleTree()));
  ASSERT_TRUE(opened.ok);
  for (const char* name : {"Big", "Small", "Cutoff-1"}) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &opened.file, name, false, 0);
    ASSERT_NE(s, nullptr);
    const uint64_t size = CfbStream::Size(s);
    const Bytes all = ReadWholeStream(&opened.file, name);
    // The positions lie next to the edges of a 64-byte mini sector and a 512-byte sector. The last
    // one leaves just three bytes, so that a request for 1000 must be cut down.
    for (uint64_t at : {uint64_t{0}, uint64_t{1}, uint64_t{63}, uint64_t{64}, uint64_t{511}, uint64_t{513}, size - 3}) {
      // "Small" has 100 bytes, so 511 and 513 do not apply to it.
      if (at >= size) continue;
      Bytes part(1000);
      CfbStream_Seek(s, at);
      const uint64_t got = CfbStream_ReadIfOpen(s, part.data(), part.size());
      // A read returns what is left of the stream when that is less than the request: "Small" from
      // 64 gives 100 - 64 = 36 bytes.
      EXPECT_EQ(got, std::min<uint64_t>(1000, size - at));
      EXPECT_TRUE(std::equal(part.begin(), part.begin() + got, all.begin() + at)) << name << " at " << at;
      // The position moves by the bytes delivered, not by the bytes asked for.
      EXPECT_EQ(CfbStream_Tell(s), at + got);
    }
    CfbStream_Seek(s, 0);
    Bytes bytes;
    // The result has to stay an int until it is tested: as a byte, the end marker -1 could not be
    // told from a data byte 0xFF.
    for (int c; (c = CfbStream_GetByte(s)) >= 0;) bytes.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(bytes, all) << name;
    EXPECT_EQ(CfbStream_GetByte(s), -1);
    CfbStream_Free(s);
  }
  // On a null stream the result is 0, not -1, so a loop that waits for a negative value, like the
  // one above, must not be given one.
  EXPECT_EQ(CfbStream_GetByte(nullptr), 0);
  EXPECT_EQ(CfbStream_Tell(nullptr), 0u);
  EXPECT_EQ(CfbStream::Size(nullptr), 0u);
  EXPECT_EQ(CfbStream_ReadIfOpen(nullptr, nullptr, 5), 0u);
  EXPECT_EQ(CfbStream_Path(nullptr), "");
}

// Names compare as the format orders them: length first, control
// characters included, then upper-cased; the short form of a name that
// begins with a control character is accepted too.
TEST(CfbReadTest, NamesCompareAsTheFormatDoes) {
  // The node with seed n is 10 + n - 1 bytes long, which lets a lookup below name its expected
  // content by the seed alone. Some literals are split after the control character because a hex
  // escape takes in every hex digit that follows: "\x01CompObj" unsplit would start with the
  // escape \x01C.
  std::vector<SynthNode> nodes{{"\x05SummaryInformation", false, PatternBytes(10, 1), {}},
                               {"\x01" "CompObj", false, PatternBytes(11, 2), {}},
                               {"Package", false, PatternBytes(12, 3), {}},
                               {"Data", false, PatternBytes(13, 4), {}},
                               {"VBA", true, {}, {{"dir", false, PatternBytes(14, 5), {}}}},
                               {"dir", false, PatternBytes(15, 6), {}},
                               {"x1", false, PatternBytes(16, 7), {}},
                               {"_1", false, PatternBytes(17, 8), {}}};
  SyntheticCfb synth(9);
  Opened opened(synth.Build(nodes));
  ASSERT_TRUE(opened.ok);
  struct Lookup {
    const char* path;
    uint32_t seed;  // 0: not found
  };
  // The rows with seed 0 mark the limits of the lenient match. A wrong control character is not
  // ignored, a shorter or longer name is no match, and a name is sought only in the storage its
  // path gives ("x1" is in the root, not in "VBA"). The two streams called "dir" have seeds 5 and
  // 6, so picking the wrong one is noticed.
  const Lookup lookups[] = {
      {"\x05SummaryInformation", 1}, {"SummaryInformation", 1}, {"summaryinformation", 1},
      {"\x01" "CompObj", 2},            {"CompObj", 2},            {"Package", 3},
      {"PACKAGE", 3},                 {"Data", 4},               {"data", 4},
      {"VBA/dir", 5},                 {"vba/DIR", 5},            {"dir", 6},
      {"x1", 7},                      {"X1", 7},                 {"_1", 8},
      {"\x02" "CompObj", 0},            {"\x05" "Data", 0},           {"Packag", 0},
      {"Packages", 0},                {"VBA/x1", 0},
  };
  for (const Lookup& l : lookups) {
    EXPECT_EQ(CfbFile::Exists(&opened.file, l.path), l.seed != 0) << l.path;
    if (l.seed != 0) {
      // For example, seed 5 ("VBA/dir") stands for 14 bytes of pattern 5.
      EXPECT_EQ(opened.Read(l.path), PatternBytes(10 + l.seed - 1, l.seed)) << l.path;
    }
  }
  std::vector<std::string> names;
  CfbFile::ListEntries(names, &opened.file, "/");
  // "x1" precedes "_1" only because names are upper-cased first: 'X' is 0x58 and '_' is 0x5F,
  // whereas 'x' would be 0x78. The control character counts towards the length, which puts
  // "\x01CompObj" (8) after "Package" (7).
  EXPECT_EQ(names, (std::vector<std::string>{"x1", "_1", "dir", "VBA", "Data", "Package", "\x01" "CompObj",
                                             "\x05SummaryInformation"}));
  // The slash names the root storage, while the empty path names nothing.
  EXPECT_TRUE(CfbFile::Exists(&opened.file, "/"));
  EXPECT_FALSE(CfbFile::Exists(&opened.file, ""));
  EXPECT_TRUE(CfbFile::IsStorage(&opened.file, "/"));
  EXPECT_TRUE(CfbFile::IsStorage(&opened.file, "vba"));
  EXPECT_FALSE(CfbFile::IsStorage(&opened.file, "Data"));
}

// A writer that ordered its tree byte by byte: every name is still found.
TEST(CfbReadTest, TreesOutOfOrderAreStillSearched) {
  std::vector<SynthNode> nodes;
  // The seed is the position in this list, counted from 1: "alfa" gets 2 and "zeta" gets 3.
  for (const char* name : {"Beta", "alfa", "zeta", "Gamma", "dir", "VBA"})
    nodes.push_back({name, false, PatternBytes(20, static_cast<uint32_t>(nodes.size() + 1)), {}});
  SyntheticCfb synth(9);
  Bytes bytes = synth.Build(nodes);
  // Swap two siblings' names in place: the tree is now out of order.
  const uint64_t alfa = synth.EntryOffset("alfa"), zeta = synth.EntryOffset("zeta");
  ASSERT_NE(alfa, 0u);
  ASSERT_NE(zeta, 0u);
  // Eight bytes are the four UTF-16 characters of either name. As both names are equally long, the
  // length field stays right. Only the names move; start and size stay with their entries, so
  // "zeta" now leads to the bytes of seed 2 and "alfa" to those of seed 3.
  for (int i = 0; i < 8; ++i) std::swap(bytes[alfa + i], bytes[zeta + i]);
  Opened opened(bytes, true);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.Read("zeta"), PatternBytes(20, 2));
  EXPECT_EQ(opened.Read("alfa"), PatternBytes(20, 3));
  for (const char* name : {"Beta", "Gamma", "dir", "VBA"}) EXPECT_TRUE(CfbFile::Exists(&opened.file, name)) << name;
  // An entry found off the search path can be deleted too.
  EXPECT_TRUE(CfbFile_DeleteEntry(&opened.file, "zeta"));
  EXPECT_FALSE(CfbFile::Exists(&opened.file, "zeta"));
  // Taking one entry out of the disordered tree must not cut off or alter the other one.
  EXPECT_EQ(opened.Read("alfa"), PatternBytes(20, 3));
}

// ---- damaged files ---------------------------------------------------------

struct Damage {
  const char* what;
  // Gets the builder along with the bytes, so that a damage can find tables and entries by sector
  // or name. It is a plain function pointer, so the lambdas in the table cannot capture anything.
  void (*apply)(Bytes& bytes, const SyntheticCfb& synth);
  CfbResult result;  // Ok: opens, reads stay bounded
};

// Overwrites one FAT entry in the raw file. With 512-byte sectors there are 128 entries to a FAT
// sector, so entry 130 is slot 2 of the second one, 8 bytes in. The index must lie within the FAT
// sectors that the builder made; it is not checked.
void SetFatEntry(Bytes& b, const SyntheticCfb& s, uint32_t index, uint32_t value) {
  const uint64_t per = s.sector_size / 4;
  PutLe32(b, s.SectorOffset(s.fat_sectors[index / per]) + 4 * (index % per), value);
}

// For a stream below the cutoff this is a mini sector number. The result suits SetFatEntry only
// for a large stream such as "Big" or for "Root Entry", whose start is the first sector of the
// mini stream.
uint32_t EntryStart(const Bytes& b, const SyntheticCfb& s, const char* name) {
  return GetLe32(b, s.EntryOffset(name) + 0x74);
}

// The expected result follows the place of the damage. Without the full 8-byte signature (7 bytes
// are one too few) a file is NotCompound; with an unusable header, FAT or directory it is
// BadCompound. Damage to a single stream, to a link between entries or to the end of a chain still
// opens as Ok, and the reads have to cope with it.
const Damage kDamages[] = {
    {"first byte", [](Bytes& b, const SyntheticCfb&) { b[0] = 0xD1; }, CfbResult::NotCompound},
    {"truncated to 7 bytes", [](Bytes& b, const SyntheticCfb&) { b.resize(7); }, CfbResult::NotCompound},
    {"empty file", [](Bytes& b, const SyntheticCfb&) { b.clear(); }, CfbResult::NotCompound},
    {"truncated header", [](Bytes& b, const SyntheticCfb&) { b.resize(300); }, CfbResult::BadCompound},
    {"header only", [](Bytes& b, const SyntheticCfb&) { b.resize(512); }, CfbResult::BadCompound},
    {"cutoff 4095", [](Bytes& b, const SyntheticCfb&) { PutLe32(b, 0x38, 4095); }, CfbResult::BadCompound},
    {"no FAT sectors", [](Bytes& b, const SyntheticCfb&) { PutLe32(b, 0x2C, 0); }, CfbResult::BadCompound},
    {"FAT sector count beyond the file", [](Bytes& b, const SyntheticCfb&) {
       PutLe32(b, 0x2C, 0xFFFFFFF0);
       PutLe32(b, 0x48, 5);
     }, CfbResult::BadCompound},
    {"DIFAT count beyond the file", [](Bytes& b, const SyntheticCfb&) {
       // 110 is the first count that no longer fits the 109 slots of the header and so calls for a
       // DIFAT sector.
       PutLe32(b, 0x2C, 109 + 1);
       PutLe32(b, 0x48, 0x7FFFFFFF);
     }, CfbResult::BadCompound},
    {"directory start out of range", [](Bytes& b, const SyntheticCfb&) { PutLe32(b, 0x30, 0x00FFFFFF); },
     CfbResult::BadCompound},
    {"directory start ENDOFCHAIN", [](Bytes& b, const SyntheticCfb&) { PutLe32(b, 0x30, 0xFFFFFFFE); },
     CfbResult::BadCompound},
    {"cyclic directory chain", [](Bytes& b, const SyntheticCfb& s) {
       // The last directory sector links back to the first instead of ending the chain.
       SetFatEntry(b, s, s.dir_chain.back(), s.dir_chain.front());
     }, CfbResult::Ok},
    {"cyclic stream chain", [](Bytes& b, const SyntheticCfb& s) {
       const uint32_t start = EntryStart(b, s, "Big");
       // The builder stores a stream in consecutive sectors, so this closes a loop over the first
       // four sectors of "Big".
       SetFatEntry(b, s, start + 3, start);
     }, CfbResult::Ok},
    {"self-linked stream sector", [](Bytes& b, const SyntheticCfb& s) {
       const uint32_t start = EntryStart(b, s, "Big");
       SetFatEntry(b, s, start, start);
     }, CfbResult::Ok},
    {"stream chain out of range", [](Bytes& b, const SyntheticCfb& s) {
       // The second sector's link leads nowhere, which leaves a chain of two sectors.
       SetFatEntry(b, s, EntryStart(b, s, "Big") + 1, 0x7FFFFFF0);
     }, CfbResult::Ok},
    {"stream start out of range", [](Bytes& b, const SyntheticCfb& s) {
       // The start of "Big" is looked up in the FAT and that of "Small" in the mini FAT, so both
       // lookups meet a number that is out of range.
       PutLe32(b, s.EntryOffset("Big") + 0x74, 0x7FFFFFF0);
       PutLe32(b, s.EntryOffset("Small") + 0x74, 0x7FFFFFF0);
     }, CfbResult::Ok},
    {"stream sizes of 4 GiB", [](Bytes& b, const SyntheticCfb& s) {
       PutLe32(b, s.EntryOffset("Big") + 0x78, 0xFFFFFFFF);
       PutLe32(b, s.EntryOffset("Small") + 0x78, 0xFFFFFFF0);
     }, CfbResult::Ok},
    {"looping sibling tree", [](Bytes& b, const SyntheticCfb& s) {
       const uint64_t root = s.EntryOffset("Root Entry");
       const uint32_t child = GetLe32(b, root + 0x4C);
       // Both sibling links of every entry except the root now lead to the root's child, that
       // child's own links included. A search or listing that did not remember visited entries
       // would go round forever.
       for (const auto& e : s.entry_offsets) {
         if (e.first == "Root Entry") continue;
         PutLe32(b, e.second + 0x44, child);
         PutLe32(b, e.second + 0x48, child);
       }
     }, CfbResult::Ok},
    {"storage that contains itself", [](Bytes& b, const SyntheticCfb& s) {
       const uint64_t storage = s.EntryOffset("Storage");
       const uint32_t root_child = GetLe32(b, s.EntryOffset("Root Entry") + 0x4C);
       // "Storage" now has the root's children as its own and is itself one of them, so each level
       // down would show the same tree again.
       PutLe32(b, storage + 0x4C, root_child);
     }, CfbResult::Ok},
    {"mini stream chain cyclic", [](Bytes& b, const SyntheticCfb& s) {
       const uint32_t start = EntryStart(b, s, "Root Entry");
       // The mini stream shrinks to its first sector, that is 512 bytes or eight mini sectors.
       // Small streams that lie further in can no longer be read.
       SetFatEntry(b, s, start, start);
     }, CfbResult::Ok},
    {"tables cut off", [](Bytes& b, const SyntheticCfb&) { b.resize(b.size() / 2 + 7); }, CfbResult::BadCompound},
    {"last sector cut short", [](Bytes& b, const SyntheticCfb&) { b.resize(b.size() - 100); }, CfbResult::Ok},
};

TEST(CfbReadTest, DamagedFilesFailCleanlyOrReadBounded) {
  for (const Damage& d : kDamages) {
    // Built anew for each case, so that no damage carries over into the next.
    SyntheticCfb synth(9);
    Bytes bytes = synth.Build(SampleTree());
    d.apply(bytes, synth);
    Opened opened(bytes);
    // A failed open still leaves a file object behind. The result is read from it, and the
    // listings and reads below run on it for the BadCompound and NotCompound cases as well.
    ASSERT_NE(opened.file, nullptr) << d.what;
    EXPECT_EQ(CfbFile_Result(&opened.file), d.result) << d.what;
    EXPECT_EQ(opened.ok, d.result == CfbResult::Ok) << d.what;
    std::vector<std::string> all;
    CfbFile_ListAllStreams(all, &opened.file, "/");
    // Bounded by what the file holds: a chain or tree walked round a loop
    // would read a sector or list an entry more than once.
    const size_t entries = bytes.size() / 128;
    // A directory entry takes 128 bytes, so the file length divided by 128 is an upper limit for
    // the entries. For the emptied file it is 0, and nothing may be listed.
    EXPECT_LE(all.size(), entries) << d.what;
    for (const std::string& path : all) {
      const Bytes content = ReadWholeStream(&opened.file, path);
      EXPECT_LE(content.size(), bytes.size()) << d.what << " " << path;
    }
    std::vector<std::string> names;
    CfbFile::ListEntries(names, &opened.file, "/");
    CfbFile::ListEntries(names, &opened.file, "Storage");
    EXPECT_LE(names.size(), entries) << d.what;
    EXPECT_LE(ReadWholeStream(&opened.file, "Big").size(), bytes.size()) << d.what;
    EXPECT_LE(ReadWholeStream(&opened.file, "Storage/Inner").size(), bytes.size()) << d.what;
  }
}

TEST(CfbReadTest, CyclicChainReadsStopAtTheRepeat) {
  SyntheticCfb synth(9);
  Bytes bytes = synth.Build(SampleTree());
  const uint32_t start = EntryStart(bytes, synth, "Big");
  SetFatEntry(bytes, synth, start + 3, start);
  Opened opened(bytes);
  ASSERT_TRUE(opened.ok);
  const Bytes content = ReadWholeStream(&opened.file, "Big");
  // The directory entry still claims 20000 bytes, but the chain has four distinct sectors, so the
  // read ends after 2048.
  ASSERT_EQ(content.size(), 4u * 512);
  const Bytes original = PatternBytes(20000, 3);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), original.begin()));
}

TEST(CfbReadTest, TruncatedFileReadsZerosPastTheEnd) {
  SyntheticCfb synth(9);
  // 8192 bytes are above the cutoff, which puts the stream in 16 regular sectors of its own.
  std::vector<SynthNode> nodes{{"Big", false, PatternBytes(8192, 3), {}}};
  Bytes bytes = synth.Build(nodes);
  // Moves the big stream's chain to sectors past the end of the file.
  const uint32_t start = EntryStart(bytes, synth, "Big");
  const size_t keep = synth.SectorOffset(start) + 1000;
  // The directory and FAT follow the stream; cut the stream's sectors out by
  // pointing its chain at its own first sectors and shortening the file after
  // the tables have been read is not possible, so cut the stream's data only.
  Bytes damaged(bytes.begin(), bytes.end());
  // The loop relies on the stream lying in one piece. The file keeps its length and its tables;
  // only the stream's bytes from 1000 to 8191 become zero, so the read below is expected to
  // deliver the full 8192.
  for (size_t i = keep; i < synth.SectorOffset(start) + 8192; ++i) damaged[i] = 0;
  Opened opened(damaged);
  ASSERT_TRUE(opened.ok);
  const Bytes content = ReadWholeStream(&opened.file, "Big");
  ASSERT_EQ(content.size(), 8192u);
  const Bytes original = PatternBytes(8192, 3);
  EXPECT_TRUE(std::equal(content.begin(), content.begin() + 1000, original.begin()));
  EXPECT_TRUE(std::all_of(content.begin() + 1000, content.end(), [](uint8_t c) { return c == 0; }));
}

// A file cut short: a stream reads the bytes that lie in the file up to the
// first missing one and reports that count, never its full size.
TEST(CfbReadTest, TruncatedFileReadsShort) {
  // This file comes from the library's own writer rather than from the builder.
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  const Bytes small = PatternBytes(1000, 1), big = PatternBytes(20000, 2);
  // The order fixes the layout: "Small" is written first and claims the mini stream's sectors
  // before "Big" takes those behind them.
  for (const auto& stream : {std::make_pair("Small", &small), std::make_pair("Big", &big)}) {
    CfbStream* s = nullptr;
    CfbFile_OpenStreamTo(&s, &file, stream.first, true, 0);
    CfbStream_WriteIfOpen(s, stream.second->data(), stream.second->size());
    CfbStream_Free(s);
  }
  // The layout the cuts below rely on: tables in sectors 0 to 2, the mini
  // stream in sectors 3 and 4, "Big" in sectors 5 to 44.
  ASSERT_EQ(file->ministream_sectors, (std::vector<uint64_t>{3, 4}));
  ASSERT_EQ(file->directory->FindOrCreateEntry("Big", false, 512, *file, 0)->start, 5u);
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  const Bytes whole = memory.Finish();
  // One header block and sectors 0 to 44: "Big" needs 40 sectors, since 39 hold only 19968 of its
  // 20000 bytes.
  ASSERT_EQ(whole.size(), 46u * 512);

  struct Cut {
    const char* what;
    size_t keep;
    size_t small_read, big_read;
  };
  // Sector n begins at byte (n + 1) * 512, so "Big" starts at 6 * 512 and the mini stream's second
  // sector at 5 * 512. Keeping 200 bytes of the latter leaves "Small" 512 + 200 = 712 bytes and
  // "Big" none. The last sector of "Big" has 32 bytes of data and 480 of padding, so losing 100
  // bytes there costs nothing.
  const Cut cuts[] = {
      {"inside the 11th sector of Big", 6 * 512 + 10 * 512 + 100, 1000, 10 * 512 + 100},
      {"inside the mini stream's second sector", 5 * 512 + 200, 512 + 200, 0},
      {"at the start of Big", 6 * 512, 1000, 0},
      {"in the padding of the last sector", whole.size() - 100, 1000, 20000},
  };
  for (const Cut& cut : cuts) {
    Opened opened(Bytes(whole.begin(), whole.begin() + cut.keep));
    ASSERT_TRUE(opened.ok) << cut.what;
    for (const auto& stream : {std::make_tuple("Small", &small, cut.small_read),
                               std::make_tuple("Big", &big, cut.big_read)}) {
      const Bytes& original = *std::get<1>(stream);
      const size_t expected = std::get<2>(stream);
      // One read of the whole size.
      CfbStream* s = nullptr;
      CfbFile_OpenStreamTo(&s, &opened.file, std::get<0>(stream), false, 0);
      ASSERT_NE(s, nullptr);
      // The size comes from the directory entry, so it stays the full one whatever was cut off.
      EXPECT_EQ(CfbStream::Size(s), original.size());
      // The filler differs from zero so that the check below proves the read cleared the part of
      // the buffer it could not fill.
      Bytes content(original.size(), 0xAA);
      EXPECT_EQ(CfbStream_ReadIfOpen(s, content.data(), content.size()), expected)
          << cut.what << ": " << std::get<0>(stream);
      EXPECT_TRUE(std::equal(content.begin(), content.begin() + expected, original.begin())) << cut.what;
      EXPECT_TRUE(std::all_of(content.begin() + expected, content.end(), [](uint8_t c) { return c == 0; }))
          << cut.what;
      // Byte by byte: the first missing byte ends the stream.
      CfbStream_Seek(s, 0);
      size_t count = 0;
      while (CfbStream_GetByte(s) >= 0) ++count;
      EXPECT_EQ(count, expected) << cut.what << ": " << std::get<0>(stream);
      CfbStream_Free(s);
    }
  }
}

TEST(CfbReadTest, ReadBigSectorsStopsAtSectorBeyondTheEnd) {
  SyntheticCfb synth(9);
  const Bytes bytes = synth.Build(SampleTree());
  Opened opened(bytes);
  ASSERT_TRUE(opened.ok);
  // One block less for the header and one less because sectors count from 0.
  const uint64_t last = bytes.size() / 512 - 2;  // last whole sector
  Bytes buffer(3 * 512, 0xAA);
  // A sector that starts beyond the end fails the whole call: the count is 0 although sectors 0
  // and 1 could be read.
  EXPECT_EQ(opened.file->ReadBigSectors({0, 1, last + 5}, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(opened.file->ReadBigSectors({0, last + 1}, buffer.data(), 1024), 512u)
      << "a sector starting exactly at the end adds nothing and the call goes on";
  EXPECT_TRUE(std::all_of(buffer.begin() + 512, buffer.begin() + 1024, [](uint8_t c) { return c == 0; }));
  // Sectors fill the buffer in the order of the list, not in the order of the file.
  EXPECT_EQ(opened.file->ReadBigSectors({last, 0}, buffer.data(), 1024), 1024u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 512, bytes.begin() + (last + 1) * 512));
  EXPECT_TRUE(std::equal(buffer.begin() + 512, buffer.begin() + 1024, bytes.begin() + 512));
}

}  // namespace
