// Layout result records: release, and the blob queries over a rectangle.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "layout/layout_result.h"
#include "layout_builders.h"

namespace {

TEST(LayoutResult, StoredBlobsInARectangle) {
  LAYOUT_RESULT* r = new_layout_result();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(layout_has_blobs_in_rect(BOX16(0, 0, 1000, 1000), r));
  // The list and its blob are handed to the record; the test releases them through
  // free_layout_result alone.
  r->stored_blobs = new BLOBNBOX_LIST;
  auto* b = new BLOBNBOX;
  b->box = BOX16(100, 100, 120, 130);
  r->stored_blobs->append_element(b);
  // Edges are inclusive: the two boxes share just the point (120, 100). Moving the left edge to
  // 121 ends the contact.
  EXPECT_TRUE(layout_has_blobs_in_rect(BOX16(120, 0, 200, 100), r));  // corners touch
  EXPECT_FALSE(layout_has_blobs_in_rect(BOX16(121, 0, 200, 100), r));
  EXPECT_FALSE(layout_has_blobs_in_rect(BOX16(0, 0, 10, 10), nullptr));
  free_layout_result(r);
}

TEST(LayoutResult, CollectingBoxes) {
  int32_t count = 0, capacity = 0;
  const BOX16 rect(0, 0, 100, 100);
  // Without a record: the rectangle itself.
  BOX16* boxes = layout_collect_blobs_in_rect(&rect, nullptr, nullptr, &capacity, &count, 50);
  ASSERT_NE(boxes, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(capacity, 50);
  EXPECT_TRUE(boxes[0] == rect);
  // Fifty appends follow the first box. The 51st entry does not fit, so capacity grows by one step
  // to 100. The result must be stored back, because growing may move the array.
  for (int i = 1; i < 51; ++i) boxes = box_array_append(boxes, &rect, &count, &capacity, 50);
  EXPECT_EQ(count, 51);
  EXPECT_EQ(capacity, 100);
  free(boxes);

  LAYOUT_RESULT* r = new_layout_result();
  // Both values described the array just freed; left at 51 and 100 they would claim room that a
  // null array lacks.
  count = capacity = 0;
  EXPECT_EQ(layout_collect_blobs_in_rect(&rect, r, nullptr, &capacity, &count, 50), nullptr);  // no blocks
  r->blocks_in_progress = new TO_TEXT_BLOCK_LIST;
  auto* block = new TO_TEXT_BLOCK;
  r->blocks_in_progress->append_element(block);
  block->blob_list.append_element(RectBox(10, 10, 20, 20));
  block->blob_list.append_element(RectBox(200, 200, 220, 220));  // outside
  block->large_list.append_element(RectBox(90, 90, 150, 150));   // overlaps
  auto* bare = new BLOBNBOX;  // no outline blob: never collected
  bare->box = BOX16(10, 10, 20, 20);
  block->blob_list.append_element(bare);
  boxes = layout_collect_blobs_in_rect(&rect, r, nullptr, &capacity, &count, 50);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(boxes[0] == BOX16(10, 10, 20, 20));
  // An overlapping box is returned whole, not clipped to the rectangle's edge at 100.
  EXPECT_TRUE(boxes[1] == BOX16(90, 90, 150, 150));
  // A null rectangle adds nothing and returns the caller's array as it was.
  EXPECT_EQ(layout_collect_blobs_in_rect(nullptr, r, boxes, &capacity, &count, 50), boxes);
  EXPECT_EQ(count, 2);
  free(boxes);
  free_layout_result(r);  // blocks in progress go with their blobs
}

}  // namespace
