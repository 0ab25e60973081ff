// The "AFP0" cache block: its layout, resuming from the last known page
// start, and the slot's list block cases.
#include <gtest/gtest.h>

#include "AfpTestSupport.h"
#include "vkkrn.h"

namespace {

// Holds a decoded copy of a cache block. Names and offsets are copied out, so a Block stays usable
// after the block it was read from has been freed.
struct Block {
  AfpCacheHeader header;
  std::vector<int64_t> starts;
  std::vector<std::pair<std::string, int64_t>> resources, maps;
};

// The layout is a 20-byte header, one 8-byte start for each page, then 16-byte entries of an
// 8-byte offset and an 8-byte name. The counts in the header are taken as they stand, so the data
// must really hold that many entries. Values are copied with memcpy because the starts begin at
// byte 20, which is not a multiple of 8.
Block ReadBlock(const void* data) {
  Block b;
  const auto* p = static_cast<const uint8_t*>(data);
  std::memcpy(&b.header, p, 20);
  p += 20;
  for (uint32_t i = 0; i < b.header.pages; ++i, p += 8) {
    int64_t v;
    std::memcpy(&v, p, 8);
    b.starts.push_back(v);
  }
  // Resources and medium maps form one run of equal entries. Only the index tells them apart: the
  // first header.resources entries are resources, the rest are maps.
  for (uint32_t i = 0; i < b.header.resources + b.header.mediumMaps; ++i, p += 16) {
    int64_t v;
    std::memcpy(&v, p, 8);
    // The ninth byte stays zero, so a name that fills all eight bytes still ends.
    char name[9] = {0};
    std::memcpy(name, p + 8, 8);
    (i < b.header.resources ? b.resources : b.maps).emplace_back(name, v);
  }
  return b;
}

TEST(AfpPageCache, InfoLeavesTheIndexOfThePagesItWalked) {
  const AfpModel& model = AfpTest_Model("twelve_pages");
  AfpInfoCall call(AfpTest_Fixture("twelve_pages"), 3);
  ASSERT_EQ(call.Run(), 1);
  ASSERT_NE(call.slot.Block, nullptr);
  // 20 + 24 + 48 = 92 bytes: three page starts, then two resources and one medium map.
  EXPECT_EQ(call.slot.Size, 20u + 8 * 3 + 16 * (2 + 1));
  const Block b = ReadBlock(call.slot.Block);
  EXPECT_EQ(b.header.tag, kAfpCacheTag);
  // The walk stopped at page 3 of twelve, so the index must not claim to be complete.
  EXPECT_EQ(b.header.flags & kAfpIndexComplete, 0u);
  EXPECT_EQ(b.header.flags & kAfpIndexValidStream, kAfpIndexValidStream);
  EXPECT_EQ(b.starts, std::vector<int64_t>(model.starts.begin(), model.starts.begin() + 3));
  EXPECT_EQ(b.resources, model.resources);
  EXPECT_EQ(b.maps, model.mediumMaps);
  EXPECT_EQ(call.info.TotalPages, 3);
  fltFreeData(call.slot.Block, 0);
}

TEST(AfpPageCache, ALaterPageResumesFromTheLastKnownStart) {
  const AfpModel& model = AfpTest_Model("twelve_pages");
  const std::string copy = AfpTest_ScratchDir() + "/resume_copy.afp";
  std::string bytes = AfpTest_Bytes(AfpTest_Fixture("twelve_pages"));
  AfpTest_Write(copy, bytes);
  AfpInfoCall first(copy, 3);
  ASSERT_EQ(first.Run(), 1);
  const void* block = first.slot.Block;
  // Everything before page 3 becomes garbage: the index must not read it.
  for (int64_t i = 0; i < model.starts[2]; ++i) bytes[i] = '\xFF';
  // The length is unchanged and the bytes from page 3 on are intact, so the starts in the block
  // still fit the file.
  AfpTest_Write(copy, bytes);
  AfpInfoCall later(copy, 9);
  // Copying the slot copies the pointer, so both slots name one block. It is freed once, through
  // first, at the end of the test.
  later.slot = first.slot;
  ASSERT_EQ(later.Run(), 1);
  EXPECT_EQ(later.info.PageNumber, 9);
  EXPECT_EQ(later.slot.Block, block) << "the cached block is neither replaced nor freed";
  // Loading takes the same slot, which shows that fltLoad can also resume from the index and not
  // only fltInfo.
  AfpLoadCall load(copy, 9, 816, 1056);
  load.slot = &later.slot;
  EXPECT_EQ(load.Run(), 1);
  // Without the index the damaged stream is not read.
  AfpInfoCall fresh(copy, 9);
  EXPECT_NE(fresh.Run(), 1);
  fltFreeData(first.slot.Block, 0);
}

TEST(AfpPageCache, ScanAllLeavesACompleteIndex) {
  AfpInfoCall call(AfpTest_Fixture("twelve_pages"), 2);
  // Flags of 1 makes the walk go on to the end of the stream although page 2 is asked for, so
  // TotalPages is 12 and not 2.
  call.slot.Flags = 1;
  ASSERT_EQ(call.Run(), 1);
  const Block b = ReadBlock(call.slot.Block);
  EXPECT_EQ(b.header.flags & kAfpIndexComplete, kAfpIndexComplete);
  EXPECT_EQ(b.starts, AfpTest_Model("twelve_pages").starts);
  EXPECT_EQ(call.info.TotalPages, 12);
  // A complete index answers for the last page without walking.
  AfpInfoCall last(AfpTest_Fixture("twelve_pages"), 40);
  // Page 40 lies beyond the twelve pages, so the last page, 12, must be selected.
  last.slot = call.slot;
  ASSERT_EQ(last.Run(), 1);
  EXPECT_EQ(last.info.PageNumber, 12);
  fltFreeData(call.slot.Block, 0);
}

TEST(AfpPageCache, APageWithoutAKnownStartIsNotFound) {
  AfpInfoCall call(AfpTest_Fixture("twelve_pages"));
  call.slot.Flags = 1;
  ASSERT_EQ(call.Run(), 1);
  auto* starts = reinterpret_cast<uint8_t*>(call.slot.Block) + 20;
  const int64_t unknown = -1;
  // Starts count from 0, so entry 4 belongs to page 5 and lies at byte 20 + 32 = 52 of the block.
  // A start of -1 means that it is not known.
  std::memcpy(starts + 8 * 4, &unknown, 8);
  AfpInfoCall page5(AfpTest_Fixture("twelve_pages"), 5);
  page5.slot = call.slot;
  // The stream does contain page 5, so this status shows that a complete index is believed and no
  // new walk is made to find the page.
  EXPECT_EQ(page5.Run(), kAfpPageNotFound);
  fltFreeData(call.slot.Block, 0);
}

// The slot's "VMLT" list: a free first entry takes the block; a taken entry
// or an inconsistent list is left as it was.
TEST(AfpPageCache, ListBlocksTakeTheIndexOnlyInAFreeFirstEntry) {
  const struct {
    const char* what;
    bool firstTaken;
    int32_t count;
    bool stored;
  } cases[] = {{"free first entry", false, 2, true}, {"taken first entry", true, 2, false},
               {"inconsistent list", false, 1, false}};
  // TotalSize is 64 in all the cases, so a Count of 1 instead of 2 is what makes the third list
  // contradict itself.
  for (const auto& c : cases) {
    alignas(8) uint8_t list[64] = {0};
    auto* l = reinterpret_cast<FilterDataList*>(list);
    l->Tag = VK_TAG_LIST;
    l->Count = c.count;
    l->TotalSize = 64;
    uint32_t other = VK_TAG('X', 'X', 'X', 'X');
    // The second entry belongs to someone else in each case, so the index may only go into the
    // first.
    l->Entries[1].Block = &other;
    l->Entries[1].Size = 4;
    if (c.firstTaken) l->Entries[0].Block = &other;
    AfpInfoCall call(AfpTest_Fixture("twelve_pages"), 2);
    call.slot.Block = list;
    call.slot.Kind = -2;
    // A stored entry must carry this value as its Kind, which is checked below.
    call.slot.KindValue = 7;
    ASSERT_EQ(call.Run(), 1) << c.what;
    EXPECT_EQ(call.slot.Block, list) << c.what;
    if (c.stored) {
      ASSERT_NE(l->Entries[0].Block, nullptr);
      // 20 + 16 + 48 = 84 bytes: two page starts and three named entries.
      EXPECT_EQ(l->Entries[0].Size, 20u + 16 + 48);
      EXPECT_EQ(l->Entries[0].Kind, 7);
      EXPECT_EQ(ReadBlock(l->Entries[0].Block).header.tag, kAfpCacheTag);
      // The list's block serves the next call.
      AfpInfoCall again(AfpTest_Fixture("twelve_pages"), 1);
      again.slot = call.slot;
      ASSERT_EQ(again.Run(), 1);
      EXPECT_EQ(again.info.PageNumber, 1);
      // Only the block inside the entry was allocated by the call. The list itself is on the stack
      // and must not be passed to fltFreeData.
      fltFreeData(l->Entries[0].Block, 0);
    } else {
      EXPECT_EQ(l->Entries[0].Block, c.firstTaken ? &other : nullptr) << c.what;
    }
  }
}

// A block whose size does not match its header, also when its counts
// overflow 32-bit arithmetic, is neither used nor replaced.
TEST(AfpPageCache, ABlockOfTheWrongSizeIsNeitherUsedNorReplaced) {
  const struct {
    uint32_t pages, resources, maps;
    uint64_t size;
  } cases[] = {{2, 0, 0, 44}, {0x20000000u, 0, 0, 20}, {1, 0x10000000u, 0x10000000u, 28},
               {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 28}};
  // Two pages need 20 + 16 = 36 bytes, not 44. In 32 bits, 0x20000000 * 8 wraps to 0 and leaves
  // exactly 20, and (0x10000000 + 0x10000000) * 16 also wraps to 0 and leaves 20 + 8 = 28, so a
  // size check in 32 bits would accept the second and third cases.
  for (const auto& c : cases) {
    alignas(8) uint8_t bytes[64] = {0};
    // Tag and flags are those of a complete index, so the size alone can keep the block from being
    // used.
    AfpCacheHeader h{kAfpCacheTag, kAfpIndexComplete | kAfpIndexValidStream | kAfpIndexPageSeen, c.pages,
                     c.resources, c.maps};
    std::memcpy(bytes, &h, sizeof h);
    AfpInfoCall call(AfpTest_Fixture("twelve_pages"), 2);
    call.slot.Block = bytes;
    call.slot.Size = c.size;
    ASSERT_EQ(call.Run(), 1);
    // Page 2 is still found, so the call falls back to walking the stream.
    EXPECT_EQ(call.info.PageNumber, 2);
    EXPECT_EQ(call.slot.Block, bytes);
    EXPECT_EQ(call.slot.Size, c.size);
  }
}

TEST(AfpPageCache, AHundredThousandEmptyPagesCostEightBytesAPage) {
  std::string s;
  AfpTest_Field(s, 0xA8A8, AfpTest_Name("DOC1"));
  for (int i = 0; i < 100000; ++i) {
    AfpTest_Field(s, 0xA8AF);
    AfpTest_Field(s, 0xA9AF);
  }
  const std::string path = AfpTest_ScratchDir() + "/empty_pages.afp";
  AfpTest_Write(path, s);
  // Taken after the stream is written and compared once the call object is gone, so any block that
  // the walk keeps would show as a difference.
  const int64_t memory = V_GetMemoryInUse();
  {
    AfpInfoCall call(path, 1);
    call.slot.Flags = 1;
    ASSERT_EQ(call.Run(), 1);
    EXPECT_EQ(call.info.TotalPages, 100000);
    // 800,020 bytes: the stream defines no resources or medium maps, so only header and starts
    // remain.
    EXPECT_EQ(call.slot.Size, 20u + 8u * 100000);
    fltFreeData(call.slot.Block, 0);
  }
  EXPECT_EQ(V_GetMemoryInUse(), memory);
}

}  // namespace
