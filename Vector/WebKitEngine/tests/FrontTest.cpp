// The engine front's block handling: finding, rescaling, storing or freeing.
#include <gtest/gtest.h>

#include <cstring>

#include "Front.h"
#include "vkkrn.h"

namespace {

// Rescaling takes the block from its stored resolution to the requested one, each axis by itself:
// 1275 * 96 / 150 = 816 and 1650 * 300 / 150 = 3300.
TEST(EngineFront, RescaleFollowsTheRequestedResolution) {
  VwktBlock* block = VwktBlock_New();
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->lock, nullptr);
  EXPECT_EQ(block->tag, VK_TAG_VWKT);
  EXPECT_EQ(block->pdfKind, 2);
  EXPECT_EQ(block->info.uStructSize, static_cast<uint32_t>(VK_FILEINFO_SIZE));
  block->info.Width = 1275;
  block->info.Height = 1650;
  block->info.XResolution = 150;
  block->info.YResolution = 150;
  RenderSettings settings{};
  settings.XResolution = 96;
  settings.YResolution = 300;
  VwktBlock_Rescale(block, &settings);
  EXPECT_EQ(block->info.Width, 816);
  EXPECT_EQ(block->info.Height, 3300);
  EXPECT_EQ(block->info.XResolution, 96);
  EXPECT_EQ(block->info.YResolution, 300);
  // A stored resolution of 0 cannot be divided by; the width becomes 0 instead.
  block->info.XResolution = 0;
  settings.XResolution = 72;
  VwktBlock_Rescale(block, &settings);
  EXPECT_EQ(block->info.Width, 0) << "no stored resolution, no size";
  VwktBlock_Free(block);
}

// Hands over blocks in turn and follows who owns them: a block is stored when the slot or list
// entry is free, and freed when another block has the place, the status is a failure or there is
// no slot. The test must not touch a freed block again.
TEST(EngineFront, StoreOrFreeKeepsTheFirstBlock) {
  FilterDataSlot slot{};
  slot.KindValue = 31;
  VwktBlock* first = VwktBlock_New();
  VwktBlock_StoreOrFree(1, &slot, first);
  ASSERT_EQ(slot.Block, first);
  EXPECT_EQ(slot.Kind, 31);
  EXPECT_EQ(VwktBlock_Find(&slot), first);
  VwktBlock_StoreOrFree(1, &slot, first);  // already there: kept
  EXPECT_EQ(slot.Block, first);
  VwktBlock* second = VwktBlock_New();
  VwktBlock_StoreOrFree(1, &slot, second);  // freed (the sanitizer judges)
  EXPECT_EQ(slot.Block, first);

  // A list whose entry 0 is free takes the block there.
  auto* list = static_cast<FilterDataList*>(V_LocalAllocInit(1, 64, VK_SRC));
  list->Tag = VK_TAG_LIST;
  list->Count = 2;
  list->TotalSize = 64;
  uint32_t other[4] = {VK_TAG('O', 'T', 'H', 'R'), 0, 0, 0};
  // Entry 1 is taken by a block with another tag, so entry 0 is the list's only free place.
  list->Entries[1].Block = other;
  FilterDataSlot listed{};
  listed.Block = list;
  listed.Kind = VK_KIND_LIST;
  listed.KindValue = 31;
  VwktBlock* third = VwktBlock_New();
  VwktBlock_StoreOrFree(1, &listed, third);
  EXPECT_EQ(list->Entries[0].Block, third);
  EXPECT_EQ(VwktBlock_Find(&listed), third);
  VwktBlock* fourth = VwktBlock_New();
  VwktBlock_StoreOrFree(1, &listed, fourth);  // entry 0 taken: freed
  EXPECT_EQ(list->Entries[0].Block, third);
  VwktBlock* failed = VwktBlock_New();
  VwktBlock_StoreOrFree(VK_ERR_FORMAT, &listed, failed);  // a failure frees
  VwktBlock_StoreOrFree(1, nullptr, VwktBlock_New());     // no slot frees

  // The stored blocks are still the test's to free; second, fourth and failed are gone already.
  VwktBlock_Free(third);
  VwktBlock_Free(first);
  V_LocalFree(list, VK_SRC);
}

}  // namespace

extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

// Null, a block with another tag and a nonzero flag are each refused with a status. The last
// refusal must leave the block intact, as it is used and freed afterwards.
TEST(EngineFront, FreeDataTakesOnlyItsOwnBlocks) {
  uint32_t foreign[4] = {VK_TAG('O', 'T', 'H', 'R'), 0, 0, 0};
  EXPECT_EQ(fltFreeData(nullptr, 0), VK_ERR_NULL_POINTER);
  EXPECT_EQ(fltFreeData(foreign, 0), VK_ERR_INVALID_PARAMETER);
  VwktBlock* block = VwktBlock_New();
  EXPECT_EQ(fltFreeData(block, 1), VK_ERR_INVALID_PARAMETER);
  // The PDF goes with the block.
  ASSERT_EQ(V_GetTempFileName3UTF8(block->pdfPath, sizeof block->pdfPath, "wkhtm", "pdf"), 1);
  FILE* f = std::fopen(block->pdfPath, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Copied out first, because the block holding the path is gone after the call.
  const std::string path = block->pdfPath;
  EXPECT_EQ(fltFreeData(block, 0), 1);
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

}  // namespace
