// Header acceptance, allocation tables and the DIFAT.
#include <gtest/gtest.h>

#include "CfbTestSupport.h"

namespace {

// Just enough to be accepted: one FAT sector, with its number in slot 0. The remaining fields keep
// the defaults of CfbHeader.
CfbHeader AcceptableHeader() {
  CfbHeader h;
  h.num_bat = 1;
  h.bat_blocks[0] = 0;
  return h;
}

// num_bat counts the FAT sectors and num_mbat the DIFAT sectors; b_shift and s_shift are the
// sector and mini sector sizes as powers of two.
struct HeaderCase {
  const char* what;
  uint64_t num_bat, num_mbat, b_shift, s_shift;
  int free_slot;  // bat_blocks index set to FREESECT, -1 for none
  bool valid;
};

// The cases stand on either side of each limit. At least one FAT sector is needed, DIFAT sectors
// are allowed only from 109 FAT sectors on, the sector shift runs from 7 to 30, and the mini shift
// may equal but not exceed it.
TEST(CfbHeaderTest, AcceptanceRules) {
  const HeaderCase cases[] = {
      {"no FAT sector", 0, 0, 9, 6, -1, false},
      {"108 FAT sectors with a DIFAT sector", 108, 1, 9, 6, -1, false},
      {"109 FAT sectors with a DIFAT sector", 109, 1, 9, 6, -1, true},
      {"sector shift 6", 1, 0, 6, 6, -1, false},
      {"sector shift 31", 1, 0, 31, 6, -1, false},
      {"shifts 7 and 7", 1, 0, 7, 7, -1, true},
      {"mini shift above sector shift", 1, 0, 9, 10, -1, false},
      {"free listed FAT sector", 3, 0, 9, 6, 2, false},
      {"free slot past the FAT sectors", 3, 0, 9, 6, 3, true},
      {"shift 30", 1, 0, 30, 6, -1, true},
  };
  for (const HeaderCase& c : cases) {
    CfbHeader h;
    h.num_bat = c.num_bat;
    h.num_mbat = c.num_mbat;
    h.b_shift = c.b_shift;
    h.s_shift = c.s_shift;
    for (uint64_t i = 0; i < 109; ++i) h.bat_blocks[i] = i;
    // With three FAT sectors the slots 0 to 2 are in use, so a free slot 2 is refused while slot 3
    // does not matter.
    if (c.free_slot >= 0) h.bat_blocks[c.free_slot] = kCfbFreeSect;
    EXPECT_EQ(h.Valid(), c.valid) << c.what;
  }
}

TEST(CfbHeaderTest, SaveWritesFixedFieldsAndRoundTrips) {
  CfbHeader h = AcceptableHeader();
  h.b_shift = 12;
  h.dirent_start = 7;
  h.sbat_start = 8;
  h.num_sbat = 2;
  h.num_mbat = 0;
  uint8_t bytes[512];
  // The filler makes a field that Save leaves unwritten show up in the comparisons.
  memset(bytes, 0xAA, sizeof bytes);
  h.Save(bytes);
  EXPECT_FALSE(h.dirty);
  const Bytes b(bytes, bytes + 512);
  EXPECT_EQ(b[0], 0xD0);
  EXPECT_EQ(b[7], 0xE1);
  EXPECT_EQ(b[0x18], 0x3E);
  EXPECT_EQ(b[0x1A], 3) << "major version 3 whatever the sector shift";
  EXPECT_EQ(b[0x1C], 0xFE);
  EXPECT_EQ(b[0x1D], 0xFF);
  EXPECT_EQ(b[0x1E], 12);
  EXPECT_EQ(GetLe32(b, 0x28), 0u);
  EXPECT_EQ(GetLe32(b, 0x30), 7u);
  EXPECT_EQ(GetLe32(b, 0x38), 4096u);
  // Without DIFAT sectors their chain has to start with the end marker, not with 0, which would be
  // a real sector number.
  EXPECT_EQ(GetLe32(b, 0x44), 0xFFFFFFFEu);
  EXPECT_EQ(GetLe32(b, 0x4C), 0u);
  EXPECT_EQ(GetLe32(b, 0x50), 0xFFFFFFFFu);
  CfbHeader back;
  back.Load(bytes);
  EXPECT_FALSE(back.dirty);
  EXPECT_TRUE(back.SignatureMatches());
  EXPECT_EQ(back.b_shift, 12u);
  EXPECT_EQ(back.dirent_start, 7u);
  EXPECT_EQ(back.num_sbat, 2u);
  EXPECT_EQ(back.bat_blocks[0], 0u);
  EXPECT_EQ(back.bat_blocks[108], kCfbFreeSect);
}

// Set extends the table when the index lies just past its end, which is how an entry found by
// FindFree is taken into use.
TEST(CfbFatTest, FreeSearchAppendsOnceFullAndReusesFreedEntries) {
  CfbFat fat;
  EXPECT_EQ(fat.FindFree(), 0u);
  for (uint64_t i = 0; i < 128; ++i) fat.Set(i, kCfbEndOfChain);
  // With entries 0 to 127 taken, the search returns the next number past them. It also clears
  // may_have_gaps, which stays clear until an entry is freed.
  EXPECT_EQ(fat.FindFree(), 128u);
  EXPECT_FALSE(fat.may_have_gaps);
  fat.Set(128, kCfbEndOfChain);
  EXPECT_EQ(fat.Count(), 129u);
  fat.Set(5, kCfbFreeSect);
  EXPECT_TRUE(fat.may_have_gaps);
  EXPECT_EQ(fat.FindFree(), 5u);
  // Taking entry 5 again and then freeing entry 3 puts the gap below the previous hit; a search
  // that only moved forward from 5 would miss it.
  fat.Set(5, 0);
  fat.Set(3, kCfbFreeSect);
  EXPECT_EQ(fat.FindFree(), 3u) << "an entry freed below the last hit is found";
}

TEST(CfbFatTest, FollowChainStopsAtRepeatsFreeAndSpecialEntries) {
  CfbFat fat;
  fat.Set(5, 5);
  EXPECT_EQ(fat.FollowChain(5), (std::vector<uint64_t>{5}));
  fat.Set(5, 7);
  fat.Set(7, 5);
  EXPECT_EQ(fat.FollowChain(5), (std::vector<uint64_t>{5, 7}));
  // Entry 9 was never set and counts as free, so the chain takes in sector 9 and stops there.
  fat.Set(5, 9);
  EXPECT_EQ(fat.FollowChain(5), (std::vector<uint64_t>{5, 9}));
  // A start that is a special value or lies outside the table gives an empty chain, not a chain of
  // one.
  EXPECT_TRUE(fat.FollowChain(kCfbEndOfChain).empty());
  EXPECT_TRUE(fat.FollowChain(kCfbFatSect).empty());
  EXPECT_TRUE(fat.FollowChain(500).empty());
  fat.Set(9, 200);
  EXPECT_EQ(fat.FollowChain(5), (std::vector<uint64_t>{5, 9})) << "out-of-range link ends the chain";
  fat.SetChain({10, 11, 12});
  EXPECT_EQ(fat.FollowChain(10), (std::vector<uint64_t>{10, 11, 12}));
  EXPECT_EQ(fat.At(12), kCfbEndOfChain);
}

TEST(CfbFatTest, LongCyclicChainEndsAtFirstRepeat) {
  CfbFat fat;
  const uint64_t n = 200000;
  // The last entry links back to 1000, so the loop does not include the start. Comparing each link
  // with the first sector alone would never end the walk; the chain must hold 0 to 199999 once
  // each.
  for (uint64_t i = 0; i < n; ++i) fat.Set(i, i + 1 < n ? i + 1 : 1000);
  const std::vector<uint64_t> chain = fat.FollowChain(0);
  ASSERT_EQ(chain.size(), n);
  EXPECT_EQ(chain.back(), n - 1);
}

// A 512-byte table sector holds 128 entries, so entries 0 and 127 share table sector 0 and entry
// 128 opens table sector 1.
TEST(CfbFatTest, MarkDirtyRecordsEachTableSectorOnce) {
  CfbFat fat;
  fat.MarkDirty(0, 512);
  fat.MarkDirty(127, 512);
  EXPECT_EQ(fat.changed_sectors, (std::vector<uint64_t>{0}));
  fat.MarkDirty(128, 512);
  EXPECT_EQ(fat.changed_sectors, (std::vector<uint64_t>{0, 1}));
}

TEST(CfbFatTest, FlushWritesEntriesPastTheTableAsFree) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, true));
  CfbFat table;
  // 130 entries need two table sectors: the first is full, the second holds just entries 128 and
  // 129.
  table.Resize(130);
  for (uint64_t i = 0; i < 130; ++i) table.Set(i, i);
  table.MarkDirty(0, 512);
  table.MarkDirty(129, 512);
  // The list gives the file sector for each table sector in turn: entries 0 to 127 go to sector 4,
  // the rest to sector 6.
  table.Flush({4, 6}, *file, 512);
  EXPECT_FALSE(table.IsDirty());
  CfbFile_Delete(&file);
  const Bytes b = memory.Finish();
  ASSERT_GE(b.size(), 7u * 512 + 512);
  EXPECT_EQ(GetLe32(b, 5 * 512 + 4 * 7), 7u);
  // Sector 6 starts at 7 * 512. Its slot 1 is entry 129; from slot 2 on the table has no entries,
  // and zeros there would read as links to sector 0.
  EXPECT_EQ(GetLe32(b, 7 * 512 + 4 * 1), 129u);
  EXPECT_EQ(GetLe32(b, 7 * 512 + 4 * 2), 0xFFFFFFFFu);
  EXPECT_EQ(GetLe32(b, 7 * 512 + 4 * 127), 0xFFFFFFFFu);
}

// One FAT sector could describe 128 sectors, yet the second is added as soon as sector number 64
// is handed out. The FAT sector itself takes the next number, 65, and is marked as such in the
// table, while the data chain goes on from 63 to 64.
TEST(CfbFileTablesTest, NewSectorAddsFatSectorWhenNumberReaches64) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, true));
  std::vector<uint64_t> chain;
  while (chain.empty() || chain.back() < 63) file->NewSector(chain);
  EXPECT_EQ(file->header->num_bat, 1u);
  file->NewSector(chain);
  EXPECT_EQ(chain.back(), 64u);
  EXPECT_EQ(file->header->num_bat, 2u);
  EXPECT_EQ(file->header->bat_blocks[1], 65u);
  EXPECT_EQ(file->fat->At(65), kCfbFatSect);
  EXPECT_EQ(file->fat->At(63), 64u);
  CfbFile_Delete(&file);
}

TEST(CfbFileTablesTest, DifatSectorsAreCreatedWrittenAndReadBack) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, true));
  std::vector<uint64_t> difat_after_110;
  // The header's 109 slots are full when FAT sector 110 arrives, which brings the first DIFAT
  // sector. Its 127 numbers last up to 236, so sector 237 brings the second.
  while (file->header->num_bat < 237) {
    file->AddFatSector();
    if (file->header->num_bat == 110) {
      EXPECT_EQ(file->difat_sectors.size(), 1u);
      EXPECT_EQ(file->header->mbat_start, file->difat_sectors[0]);
    }
    if (file->header->num_bat == 236) {
      EXPECT_EQ(file->difat_sectors.size(), 1u);
    }
  }
  EXPECT_EQ(file->difat_sectors.size(), 2u);
  EXPECT_EQ(file->header->num_mbat, 2u);
  // Copied before the file object is deleted, to be compared with the raw bytes and with a second
  // reading.
  const std::vector<uint64_t> fat_sectors = file->ListFatSectors(false);
  const std::vector<uint64_t> difat = file->difat_sectors;
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  const Bytes b = memory.Finish();

  // DIFAT sector 0: 127 FAT sector numbers and the link; sector 1: one number.
  const size_t d0 = (difat[0] + 1) * 512, d1 = (difat[1] + 1) * 512;
  ASSERT_GE(b.size(), std::max(d0, d1) + 512);
  for (int t = 0; t < 127; ++t) EXPECT_EQ(GetLe32(b, d0 + 4 * t), fat_sectors[109 + t]);
  // The last of the 128 slots is the link to the next DIFAT sector and not a FAT sector number; in
  // the final sector it holds the end marker.
  EXPECT_EQ(GetLe32(b, d0 + 4 * 127), difat[1]);
  EXPECT_EQ(GetLe32(b, d1), fat_sectors[236]);
  for (int t = 1; t < 127; ++t) EXPECT_EQ(GetLe32(b, d1 + 4 * t), 0xFFFFFFFFu);
  EXPECT_EQ(GetLe32(b, d1 + 4 * 127), 0xFFFFFFFEu);

  MemoryFile again(b);
  CfbFile* reread = nullptr;
  CfbFile_NewFromHandle(&reread, again.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&reread, false, false));
  EXPECT_EQ(reread->ListFatSectors(true), fat_sectors);
  EXPECT_EQ(reread->difat_sectors, difat);
  CfbFile_Delete(&reread);
}

}  // namespace

namespace {

// The return value is the number of bytes written or read, and 0 stands for a request that lies
// outside the sector or the mini stream.
TEST(CfbSectorIoTest, WritesRaiseTheFileSizeAndMiniSectorsMapIntoTheMiniStream) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  const uint8_t one = 0x5A;
  // Offset 511 of sector 0 is byte 512 + 511 = 1023 of the file, so this one byte raises the size
  // to 1024.
  EXPECT_EQ(file->WriteBigSector(0, 511, &one, 1), 1u);
  EXPECT_EQ(file->file_size, 1024u);
  EXPECT_EQ(file->WriteBigSector(0, 512, &one, 1), 0u) << "an offset past the sector";
  EXPECT_EQ(file->WriteBigSectors({}, 0, &one, 1), 0u);
  // Special sector numbers (from a damaged table) are never written to.
  file->WriteBigSector(kCfbEndOfChain, 0, &one, 1);
  file->WriteBigSector(kCfbFreeSect, 0, &one, 1);
  EXPECT_EQ(file->file_size, 1024u);
  // Mini sector 9 (byte 576 of the mini stream) lies in its second sector, 7, at offset 64.
  const Bytes mini = PatternBytes(64, 3);
  // Set by hand, with a gap between the numbers, so that treating the mini stream as contiguous
  // would hit the wrong sector. Two sectors hold mini sectors 0 to 15, which makes 16 the first
  // one outside.
  file->ministream_sectors = {3, 7};
  EXPECT_EQ(file->WriteMiniSector(9, 0, mini.data(), mini.size()), 64u);
  Bytes back(64);
  EXPECT_EQ(file->ReadMiniSector(9, back.data(), back.size()), 64u);
  EXPECT_EQ(back, mini);
  EXPECT_EQ(file->ReadMiniSector(16, back.data(), back.size()), 0u) << "past the mini stream";
  CfbFile_Delete(&file);
  const Bytes b = memory.Finish();
  EXPECT_EQ(b[511 + 512], 0x5A);
  // Sector 7 starts at 8 * 512, and mini sector 9 starts 64 bytes into it.
  EXPECT_TRUE(std::equal(mini.begin(), mini.end(), b.begin() + 8 * 512 + 64));
}

}  // namespace
