/*
 * Tests how a text page table is written to one flat block and read back, when a stored table may
 * be reused, and how its block is put into a filter data slot. Table() builds the input through
 * TxtPageTable_SetOffset and gives it fixed sizes, settings and options. Blocks and slots are heap
 * memory, so a test ends by releasing tables with TxtPageTable_Free, a loose block with
 * V_LocalFree and slots with ClearSlot.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FilterData.h"
#include "TxtPageTable.h"
#include "TxtTestSupport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Indexes are set in order from 0, and a call that does not return 1 fails the test. The caller
// owns the returned table and frees it.
TxtPageTable Table(std::vector<int64_t> offsets) {
  TxtPageTable t;
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(TxtPageTable_SetOffset(&t, (int32_t)i, offsets[i]), 1);
  t.contentWidth = 120;
  t.contentHeight = 340;
  t.settings = txt_test::Letter(150);
  t.options = txt_test::DefaultOptions();
  return t;
}

TEST(TxtPageTable, BlocksKeepTheirLayoutByteForByte) {
  TxtPageTable t = Table({0, 100, 2500, 7000});
  EXPECT_EQ(t.pageCount, 4);
  uint64_t size = 0;
  void* block = TxtPageTable_ToBlock(&t, &size);
  ASSERT_NE(block, nullptr);
  // Four 8-byte offsets plus 220 fixed bytes make 252, four more than the 248 the head reports as
  // used below.
  EXPECT_EQ(size, 4u * 8 + 220);
  TxtLayoutBlockHead head;
  std::memcpy(&head, block, sizeof head);
  EXPECT_EQ(head.Tag, kTxtLayoutTag);
  EXPECT_EQ(head.UsedLength, 40u + 32 + 68 + 108);
  EXPECT_EQ(head.PageCount, 4);
  EXPECT_EQ(head.ContentWidth, 120);
  EXPECT_EQ(head.ContentHeight, 340);
  EXPECT_EQ(head.OffsetCount, 4);
  EXPECT_EQ(head.OffsetCapacity, 4);
  // Positions count from the end of the 40-byte head: the offsets take 0 to 31, the 68-byte
  // settings start at 32, and the options start at 32 + 68 = 100.
  EXPECT_EQ(head.OffsetsAt, 0);
  EXPECT_EQ(head.SettingsAt, 32);
  EXPECT_EQ(head.OptionsAt, 100);

  TxtPageTable back;
  ASSERT_TRUE(TxtPageTable_FromBlock(&back, block, size));
  ASSERT_EQ(back.offsetCount, 4);
  EXPECT_EQ(std::vector<int64_t>(back.offsets, back.offsets + 4), (std::vector<int64_t>{0, 100, 2500, 7000}));
  EXPECT_EQ(std::memcmp(&back.settings, &t.settings, sizeof t.settings), 0);
  EXPECT_EQ(std::memcmp(&back.options, &t.options, sizeof t.options), 0);

  // Counts that reach outside the block are refused.
  TxtLayoutBlockHead bad = head;
  // A thousand offsets would need 8000 bytes, far more than the 252 of the block.
  bad.OffsetCount = 1000;
  std::memcpy(block, &bad, sizeof bad);
  TxtPageTable ignored;
  EXPECT_FALSE(TxtPageTable_FromBlock(&ignored, block, size));
  // Starting again from the good head leaves UsedLength as the one wrong field, so the refusal can
  // be traced to it.
  bad = head;
  bad.UsedLength = 1u << 30;
  std::memcpy(block, &bad, sizeof bad);
  EXPECT_FALSE(TxtPageTable_FromBlock(&ignored, block, size));
  V_LocalFree(block, VK_SRC);
  TxtPageTable_Free(&t);
  TxtPageTable_Free(&back);
  // A table that took part in two refused loads must still be fit to free.
  TxtPageTable_Free(&ignored);
  EXPECT_EQ(TxtPageTable_SetOffset(nullptr, 0, 0), VK_ERR_NULL_POINTER);
}

TEST(TxtPageTable, ReuseDependsOnTheOptionsThatMoveLineBreaks) {
  TxtPageTable t = Table({0, 10});
  // Working on copies keeps the table's own settings and options as the fixed side of the
  // comparison.
  RenderSettings settings = t.settings;
  TxtLoadOptions options = t.options;
  EXPECT_TRUE(TxtPageTable_Matches(&t, &settings, &options));
  options.TextColor = 0xFF;  // colours move nothing
  EXPECT_TRUE(TxtPageTable_Matches(&t, &settings, &options));
  options.TabSize = 4;
  EXPECT_FALSE(TxtPageTable_Matches(&t, &settings, &options));
  // A table made for other page settings is kept as it is.
  settings.PageWidth = 5;
  // TabSize still differs here, yet the answer turns true: options decide the match while the page
  // settings are equal.
  EXPECT_TRUE(TxtPageTable_Matches(&t, &settings, &options));
  TxtPageTable_Free(&t);
}

TEST(TxtPageTable, StoringFindsRoomInAnySlot) {
  TxtPageTable t = Table({0, 10});
  // Empty slot: the block itself.
  FilterDataSlot empty = {};
  // The slot's KindValue is what a stored layout must take over as its kind, hence the 7 expected
  // below.
  empty.KindValue = 7;
  ASSERT_EQ(TxtPageTable_Store(&t, &empty), 1);
  EXPECT_EQ(FilterData_Tag(empty.Block), kTxtLayoutTag);
  EXPECT_EQ(empty.Kind, 7);
  EXPECT_EQ(empty.Size, 2u * 8 + 220);
  void* first = empty.Block;
  ASSERT_EQ(TxtPageTable_Store(&t, &empty), 1);
  EXPECT_EQ(empty.Block, first) << "a stored layout is not doubled";
  txt_test::ClearSlot(&empty);

  // A slot with another filter's block: a list of both.
  FilterDataSlot single = {};
  single.KindValue = 3;
  // Allocated with the library's allocator because ClearSlot later frees it through V_LocalFree.
  auto* other = static_cast<uint32_t*>(V_LocalAllocInit(1, 16, VK_SRC));
  other[0] = VK_TAG('X', 'L', 'X', '1');
  single.Block = other;
  single.Size = 16;
  single.Kind = 9;
  ASSERT_EQ(TxtPageTable_Store(&t, &single), 1);
  // Checked with ASSERT because the block is cast to a list on the next line.
  ASSERT_EQ(single.Kind, VK_KIND_LIST);
  auto* list = static_cast<FilterDataList*>(single.Block);
  ASSERT_EQ(list->Count, 2);
  EXPECT_EQ(list->Entries[0].Block, other);
  EXPECT_EQ(list->Entries[0].Kind, 9);
  EXPECT_EQ(FilterData_Tag(list->Entries[1].Block), kTxtLayoutTag);
  // The older entry keeps its kind 9, while the new one gets the slot's KindValue 3.
  EXPECT_EQ(list->Entries[1].Kind, 3);
  EXPECT_NE(FilterData_FindBlock(&single, kTxtLayoutTag), nullptr);
  int32_t count = 0;
  EXPECT_EQ(FilterData_GetListCount(single.Block, single.Size, single.Kind, &count), 1);
  EXPECT_EQ(count, 2);
  txt_test::ClearSlot(&single);

  // A package block already there: nothing is stored.
  FilterDataSlot package = {};
  auto* pkg = static_cast<uint32_t*>(V_LocalAllocInit(1, 8, VK_SRC));
  pkg[0] = kTxtPackageTag;
  package.Block = pkg;
  package.Size = 8;
  // The call reports success although it stores nothing, so the unchanged block pointer is the
  // real evidence.
  ASSERT_EQ(TxtPageTable_Store(&t, &package), 1);
  EXPECT_EQ(package.Block, pkg);
  txt_test::ClearSlot(&package);
  TxtPageTable_Free(&t);
}

}  // namespace
