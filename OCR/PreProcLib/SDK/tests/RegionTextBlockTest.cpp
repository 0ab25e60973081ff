/*
 * Checks how a list of blobs becomes a text block for a layout region, and how that block is
 * remade once its blobs change. make_region_text_block moves the caller's blobs into a new block
 * and stores it in region.block; rebuild_text_block then takes the address of that slot and either
 * replaces the block or sets the slot to null. Both return 1 on success, an empty result included,
 * and -13 for a null list or slot address.
 */
#include <gtest/gtest.h>

#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/region_text_block.h"
#include "layout_builders.h"

namespace {

TEST(RegionTextBlock, EmptyListGivesNoBlock) {
  BLOBNBOX_LIST blobs;
  LAYOUT_REGION region{};
  region.block = reinterpret_cast<TO_TEXT_BLOCK*>(&region);  // overwritten
  EXPECT_EQ(make_region_text_block(&blobs, 100, &region), 1);
  EXPECT_EQ(region.block, nullptr);
  EXPECT_EQ(make_region_text_block(nullptr, 100, &region), -13);
}

TEST(RegionTextBlock, RectangleBlockWithSizes) {
  struct Case {
    std::vector<BOX16> boxes;
    int range;
    // Expected row_size, blob_size_limit and row_spacing. In the first case the limit is 15 / 2
    // cut to 7, and the spacing is the height of the joined box plus one, 80 + 1 = 81.
    float line_size, max_blob, spacing;
  } cases[] = {
      // Heights 10, 20, 30: the histogram median falls between the piles
      // at 15; half is 7; box height 80.
      {{BOX16(0, 0, 5, 10), BOX16(10, 50, 15, 70), BOX16(20, 50, 25, 80)}, 200, 15, 7, 81},
      // Median 30 of tall thin blobs, but the box is only 30 high: half is 15.
      {{BOX16(0, 0, 5, 30), BOX16(10, 0, 15, 30)}, 200, 30, 15, 31},
      // Heights past the range pile into the top bucket (9).
      {{BOX16(0, 0, 5, 40), BOX16(10, 0, 15, 50), BOX16(20, 0, 25, 60)}, 10, 9.5f, 4, 61},
  };
  for (const Case& c : cases) {
    BLOBNBOX_LIST blobs;
    BOX16 all;
    for (const BOX16& b : c.boxes) {
      blobs.append_element(RectBox(b.left, b.bottom, b.right, b.top));
      // The union is built from the boxes the blobs themselves carry, and before the call below
      // takes the blobs out of this list.
      all += blobs.last ? static_cast<BLOBNBOX*>(blobs.last)->box : b;
    }
    LAYOUT_REGION region{};
    ASSERT_EQ(make_region_text_block(&blobs, c.range, &region), 1);
    ASSERT_NE(region.block, nullptr);
    EXPECT_TRUE(blobs.is_empty());
    TO_TEXT_BLOCK* block = region.block;
    EXPECT_EQ(block->blob_list.length(), int(c.boxes.size()));
    EXPECT_NEAR(block->row_size, c.line_size, 0.51f);
    EXPECT_EQ(block->blob_size_limit, c.max_blob);
    EXPECT_EQ(block->row_spacing, c.spacing);
    ASSERT_NE(block->source_block, nullptr);
    const POLYGON_BLOCK* polygon = block->source_block->outline.polygon;
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->type, 1);
    EXPECT_EQ(polygon->box, all);
    ASSERT_EQ(polygon->vertices.length(), 4);
    // Corners run anticlockwise from bottom left, linked through next. Three are compared; the
    // fourth is covered by the count of 4.
    auto* v = static_cast<ICOORDELT*>(polygon->vertices.first());
    EXPECT_EQ(v->pos, ICOORD(all.left, all.bottom));
    v = static_cast<ICOORDELT*>(v->next);
    EXPECT_EQ(v->pos, ICOORD(all.right, all.bottom));
    v = static_cast<ICOORDELT*>(v->next);
    EXPECT_EQ(v->pos, ICOORD(all.right, all.top));
    destroy_region_block(block);
  }
}

TEST(RegionTextBlock, RebuildFollowsTheBlobsThatRemain) {
  BLOBNBOX_LIST blobs;
  blobs.append_element(RectBox(0, 0, 10, 10));
  blobs.append_element(RectBox(100, 0, 110, 40));
  LAYOUT_REGION region{};
  ASSERT_EQ(make_region_text_block(&blobs, 100, &region), 1);
  // The wide blob leaves: the new block is the small blob's alone.
  TO_TEXT_BLOCK* block = region.block;
  SLINK_ITERATOR it(&block->blob_list);
  it.forward();
  // An extracted element has left the list, so the test must free it here, its outline first
  // because the pointer to it is read from the element.
  auto* gone = static_cast<BLOBNBOX*>(it.extract());
  C_BLOB::destroyer(gone->outline_blob);
  BLOBNBOX::destroyer(gone);
  ASSERT_EQ(rebuild_text_block(&region.block, 100), 1);
  ASSERT_NE(region.block, nullptr);
  EXPECT_EQ(region.block->blob_list.length(), 1);
  EXPECT_EQ(region.block->source_block->outline.polygon->box, BOX16(0, 0, 10, 10));
  // A block left without blobs goes, and the slot with it.
  FreeBlobs(&region.block->blob_list);
  ASSERT_EQ(rebuild_text_block(&region.block, 100), 1);
  EXPECT_EQ(region.block, nullptr);
  TO_TEXT_BLOCK* none = nullptr;
  EXPECT_EQ(rebuild_text_block(&none, 100), 1);
  EXPECT_EQ(rebuild_text_block(nullptr, 100), -13);
}

}  // namespace
