/*
 * Checks how noise regions are dropped from a page layout, first by the band test alone and then
 * by whole pages run through the removal. Each page test builds a Page, adds regions described by
 * their statistics, calls Run once and reads the flags back through the pointers that Add
 * returned. The expected results sit just on either side of a limit, so a small shift in a
 * threshold shows up. Regions marked as pictures bring other size limits into play than a page of
 * text alone.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/margin_noise.h"
#include "layout_builders.h"

namespace {

struct Page {
  sdk_engine engine;
  sdk_instance instance;
  // A deque keeps the addresses of its elements when push_back adds more, so the pointers handed
  // out by Add stay valid. A vector could move the regions and leave those pointers dangling.
  std::deque<LAYOUT_REGION> regions;
  LAYOUT_NODE node{};
  BLOBNBOX_LIST discard;

  Page() {
    instance.init(&engine);
    instance.page_content_box = BOX16(0, 0, 2400, 3000);
  }
  ~Page() {
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
  // A region by its statistics: mean blob height and width, count, stroke.
  LAYOUT_REGION* Add(BOX16 box, int h, int w, int n, double s, bool picture = false) {
    LAYOUT_REGION r{};
    r.box = box;
    r.list_blob_height = h;
    r.list_blob_width = w;
    r.list_blob_count = n;
    r.stroke_width = s;
    r.picture = picture;
    r.first_node = &node;
    regions.push_back(r);
    return &regions.back();
  }
  // The pointer array is built afresh from the deque, in the order of the Add calls. A failed
  // ASSERT_EQ leaves only Run, so the checks after it in the test still execute.
  void Run(uint8_t recompute = 0) {
    std::vector<LAYOUT_REGION*> p;
    for (LAYOUT_REGION& r : regions) p.push_back(&r);
    ASSERT_EQ(remove_margin_noise_regions(&instance, p.data(), int32_t(p.size()), &discard, recompute, 0), 1);
  }
};

TEST(MarginNoise, BandEdges) {
  const BOX16 page(0, 0, 2400, 3000);  // wide band: 120 px on both axes
  // The right edge must lie strictly inside the band: 119 < 120 counts, 120 does not. At the far
  // side the band starts at 3000 - 120 = 2880, so a box from 2881 up is in it.
  EXPECT_TRUE(box_in_margin_band(page, 0.05, 150, BOX16(20, 1000, 119, 1100)));
  EXPECT_FALSE(box_in_margin_band(page, 0.05, 150, BOX16(20, 1000, 120, 1100)));
  EXPECT_TRUE(box_in_margin_band(page, 0.05, 150, BOX16(1000, 2881, 1100, 2990)));
  EXPECT_FALSE(box_in_margin_band(page, 0.025, 50, BOX16(20, 1000, 60, 1100)));  // narrow band: 50
  // A content box empty on one axis has no margins: the inner rectangle is the box.
  const BOX16 flat(10, 10, 1000, 5);
  // The inner rectangle here starts at x = 10. A box that begins at 10 is not in a margin, while
  // one that ends at 9 lies wholly to its left.
  EXPECT_FALSE(box_in_margin_band(flat, 0.05, 150, BOX16(10, 5, 20, 10)));
  EXPECT_TRUE(box_in_margin_band(flat, 0.05, 150, BOX16(0, 5, 9, 10)));
}

TEST(MarginNoise, TextPageDropsSpecksAndMarginMarks) {
  Page page;
  LAYOUT_REGION* text = page.Add(BOX16(200, 200, 2200, 2800), 30, 20, 3000, 3);
  // Far from the margins, so its tiny size and count alone must remove it.
  LAYOUT_REGION* speck_middle = page.Add(BOX16(1200, 1500, 1210, 1505), 5, 5, 3, 2);
  LAYOUT_REGION* specks_edge = page.Add(BOX16(20, 100, 25, 2900), 5, 4, 40, 2);
  // Heavy sparse marks: kept in the page, dissolved in the 120 px band.
  LAYOUT_REGION* marks_middle = page.Add(BOX16(1000, 1000, 1200, 1200), 24, 20, 2, 8);
  LAYOUT_REGION* marks_edge = page.Add(BOX16(10, 1000, 110, 1200), 24, 20, 2, 8);
  // Stroke 8, h 40, w 20 stays by the size rule, even in the band.
  LAYOUT_REGION* bold_edge = page.Add(BOX16(10, 2000, 110, 2100), 40, 20, 5, 8);
  page.Run();
  EXPECT_FALSE(text->removed);
  EXPECT_TRUE(speck_middle->removed);
  EXPECT_TRUE(specks_edge->removed && specks_edge->excluded && specks_edge->outside_centre);
  EXPECT_FALSE(marks_middle->removed);
  EXPECT_TRUE(marks_edge->removed);
  EXPECT_FALSE(bold_edge->removed);
}

TEST(MarginNoise, PicturePageSizeRules) {
  Page page;
  LAYOUT_REGION* picture = page.Add(BOX16(300, 300, 1500, 1500), 10, 12, 40, 2, true);
  // One pixel lower than the region above: the limit is 5 x 2 = 10, so 10 stays and 9 goes. The
  // picture flag is cleared along with the removal.
  LAYOUT_REGION* picture9 = page.Add(BOX16(300, 1600, 1500, 2000), 9, 12, 40, 2, true);
  LAYOUT_REGION* bold = page.Add(BOX16(1600, 300, 2000, 400), 40, 20, 10, 8);
  page.Run();
  EXPECT_FALSE(picture->removed);  // h 10 >= max(7 - 2, 4) x 2
  EXPECT_TRUE(picture9->removed);
  EXPECT_FALSE(picture9->picture);
  EXPECT_FALSE(bold->removed);  // s > 5, 40 >= 32, 40 < 160
}

TEST(MarginNoise, PicturePageDropsTinyRegions) {
  Page page;
  page.Add(BOX16(300, 300, 1500, 1500), 40, 12, 40, 2, true);
  LAYOUT_REGION* text = page.Add(BOX16(200, 2100, 2200, 2800), 30, 20, 500, 3);
  // Two-blob regions kept by the size rule; the least kept height is 30.
  LAYOUT_REGION* tiny_middle = page.Add(BOX16(1700, 1000, 1720, 1015), 15, 10, 2, 2);
  LAYOUT_REGION* small_middle = page.Add(BOX16(1700, 1100, 1720, 1122), 22, 10, 2, 2);
  LAYOUT_REGION* small_edge = page.Add(BOX16(10, 1100, 40, 1122), 22, 10, 2, 2);
  // Blocks are attached so that the test can see a removed region lose its block. Regions that are
  // kept still own theirs, and the Page destructor destroys them.
  for (LAYOUT_REGION* r : {tiny_middle, small_middle, small_edge}) r->block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
  page.Run();
  EXPECT_FALSE(text->removed);
  EXPECT_TRUE(tiny_middle->removed);  // 15 < 2 x 30 / 3
  EXPECT_EQ(tiny_middle->block, nullptr);
  // The limit is 2 x 30 / 3 = 20, so height 22 passes in the middle of the page. The same size at
  // the edge goes, because its right edge 40 is below 50.
  EXPECT_FALSE(small_middle->removed);
  EXPECT_TRUE(small_edge->removed);  // in the 50 px band
}

TEST(MarginNoise, RecomputedStatisticsAndReleasedBlobs) {
  Page page;
  page.Add(BOX16(300, 300, 1500, 1500), 20, 20, 40, 2, true);
  // The zero statistics are placeholders that Run(1) must replace with values measured from the
  // blobs.
  LAYOUT_REGION* dirt = page.Add(BOX16(5, 5, 60, 20), 0, 0, 0, 0);
  dirt->block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
  BOX16 all;
  for (int i = 0; i < 4; ++i) {
    // Four boxes, each 5 wide, with heights 2, 4, 6 and 8. Their union runs from (5, 5) to (55,
    // 13).
    BLOBNBOX* b = RectBox(5 + 15 * i, 5, 10 + 15 * i, 7 + 2 * i);
    b->stroke_width = 1.5f;
    all += b->box;
    dirt->block->blob_list.append_element(b);
  }
  const int w = all.right - all.left;
  page.Run(1);
  EXPECT_EQ(dirt->list_blob_count, 4);
  EXPECT_GT(dirt->list_blob_width, 0);
  // The union is 50 wide but a single blob only 5, so a width taken from the whole region instead
  // of from its blobs would fail here.
  EXPECT_LT(dirt->list_blob_width, w);
  EXPECT_LE(dirt->list_blob_height, 7);
  EXPECT_GT(dirt->list_blob_height, 0);
  EXPECT_EQ(dirt->blob_box, all);
  EXPECT_DOUBLE_EQ(dirt->stroke_width, 1.5);
  EXPECT_TRUE(dirt->removed);
  EXPECT_EQ(dirt->block, nullptr);
  // The blobs outlive the destroyed block: they move to the discard list, which the Page
  // destructor frees.
  EXPECT_EQ(page.discard.length(), 4);
}

}  // namespace
