/*
 * Checks which layout regions count as small print, how neighbouring ones join into one area and
 * when such an area takes in a larger region. The tests add regions to a Page by their statistics,
 * run the grouping once and read the outcome from the region's flags, merged_into, box and block.
 * The last test calls the simple variant, which takes the blob height from the region's first node
 * instead of from given statistics.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/small_text_areas.h"
#include "layout_builders.h"

namespace {

struct Page {
  sdk_engine engine;
  sdk_instance instance;
  // Add hands out pointers into this deque and into nodes. Appending to a deque leaves references
  // to its elements valid; a vector could move them and break every earlier pointer.
  std::deque<LAYOUT_REGION> regions;
  std::deque<LAYOUT_NODE> nodes;
  BLOBNBOX_LIST discard;

  Page() {
    instance.init(&engine);
    instance.page_content_box = BOX16(0, 0, 2000, 3000);
  }
  // Frees the blocks still held by regions; blobs of regions dissolved by the grouping are in
  // discard and are freed from there.
  ~Page() {
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
  // A region by its statistics, with one blob of its box in its block.
  LAYOUT_REGION* Add(BOX16 box, int h, double stroke, int side = 10, int count = 10) {
    // The statistics are set by hand and need not match the block: a region can claim 500 blobs
    // while its block holds just one.
    LAYOUT_REGION r{};
    r.box = r.blob_box = box;
    r.list_blob_height = h;
    r.list_blob_stroke = stroke;
    r.stroke_width = stroke;
    r.list_blob_side = side;
    r.list_blob_count = count;
    r.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    r.block->blob_list.append_element(RectBox(box.left, box.bottom, box.right, box.top));
    nodes.push_back(LAYOUT_NODE{});
    r.first_node = &nodes.back();
    regions.push_back(r);
    return &regions.back();
  }
  void Run() {
    std::vector<LAYOUT_REGION*> p;
    for (LAYOUT_REGION& r : regions) p.push_back(&r);
    // A failed ASSERT only returns from Run, so the calling test goes on to its own checks.
    ASSERT_EQ(group_small_text_into_areas(&instance, p.data(), int32_t(p.size()), &discard, 0), 1);
  }
};

TEST(SmallTextAreas, WithoutSpanningRegionsTheFixedLimitsHold) {
  Page page;
  // The first two regions each fail one limit: the first by its height of 12 with a stroke of 5,
  // the second by its stroke of 4 with a height of 20. The third, 20 high with a stroke of 5,
  // passes both.
  LAYOUT_REGION* small = page.Add(BOX16(100, 100, 150, 120), 12, 5);
  LAYOUT_REGION* thin = page.Add(BOX16(1000, 1000, 1100, 1030), 20, 4);
  LAYOUT_REGION* normal = page.Add(BOX16(1410, 2000, 1500, 2030), 20, 5);
  // Crossing one decile edge teaches nothing: the fixed limits stay.
  LAYOUT_REGION* crossing = page.Add(BOX16(380, 900, 420, 930), 20, 5);
  page.Run();
  EXPECT_TRUE(small->excluded);
  EXPECT_TRUE(thin->excluded);
  EXPECT_FALSE(normal->excluded);
  EXPECT_FALSE(crossing->excluded);
  EXPECT_NE(normal->block, nullptr);
}

TEST(SmallTextAreas, NeighbouringSmallPrintFormsOneArea) {
  Page page;
  // The gap from 90 to 140 is 50 px. Grown by 30, the first box reaches 120 and the second starts
  // at 110, so they overlap.
  LAYOUT_REGION* a = page.Add(BOX16(10, 100, 90, 120), 10, 2, 10);
  LAYOUT_REGION* b = page.Add(BOX16(140, 100, 190, 120), 10, 2, 10);  // grown boxes (30 px) meet
  page.Run();
  // The region that becomes the area has removed set as well; it is merged_into that tells which
  // region was absorbed and by which. Both lose their blocks, and their two blobs end up in
  // discard.
  EXPECT_TRUE(a->removed);
  EXPECT_EQ(a->block, nullptr);
  EXPECT_EQ(b->block, nullptr);
  EXPECT_EQ(b->merged_into, a);
  EXPECT_TRUE(b->merged_large);
  EXPECT_EQ(a->box, BOX16(10, 100, 190, 120));
  EXPECT_EQ(page.discard.length(), 2);
}

TEST(SmallTextAreas, HeadlineHalfInsideIsSwallowed) {
  // With 50 the headline runs from 140 to 240 and exactly half of it lies inside, which is enough.
  // With 33 it runs from 157 to 257 and stays a region of its own.
  for (int inside : {50, 33}) {
    Page page;
    LAYOUT_REGION* area = page.Add(BOX16(10, 10, 190, 290), 10, 2, 10);
    // 100 px wide: `inside` of them overlap the area.
    LAYOUT_REGION* headline = page.Add(BOX16(int16_t(190 - inside), 200, int16_t(290 - inside), 240), 30, 6);
    page.Run();
    EXPECT_TRUE(area->removed);
    if (inside == 50) {
      EXPECT_EQ(headline->merged_into, area);
      EXPECT_EQ(headline->block, nullptr);
      EXPECT_EQ(area->box.right, 240);
    } else {
      EXPECT_EQ(headline->merged_into, nullptr);
      EXPECT_NE(headline->block, nullptr);
    }
  }
}

TEST(SmallTextAreas, CentreTestGoesBySize) {
  for (bool learnt : {false, true}) {
    Page page;
    // A column over most of the page sets the limit to half its height: 10.
    if (learnt) page.Add(BOX16(300, 300, 1700, 2700), 20, 4, 20, 500);
    // Its height of 8 is below both limits, 10 and 16, so it is excluded either way. The box is
    // the same in both runs, so only the limit can change outside_centre.
    LAYOUT_REGION* small = page.Add(BOX16(1000, 1500, 1030, 1530), 8, 3);
    page.Run();
    EXPECT_TRUE(small->excluded);
    // 30 px: not above 2 x 16 with the fixed limit, above 2 x 10 when learnt.
    EXPECT_EQ(small->outside_centre != 0, !learnt);
  }
}

TEST(SmallTextAreas, SimpleVariantMarksThinSmallPrint) {
  // The second case fails by its height of 12. The third is 8 high with an even thinner stroke,
  // but its width of 30 keeps it from being marked.
  struct Case {
    int h, w;
    double node_stroke, region_stroke;
    bool marked;
  } cases[] = {{8, 8, 3, 3, true}, {12, 12, 3, 3, false}, {8, 30, 2, 2, false}};
  for (const Case& c : cases) {
    Page page;
    LAYOUT_REGION* r = page.Add(BOX16(100, 100, 200, 120), 0, c.region_stroke);
    LAYOUT_NODE* n = r->first_node;
    n->own_box = LAYOUT_BOX{int16_t(100 + c.h), 100, int16_t(100 + c.w), 100};
    n->stroke_width = c.node_stroke;
    std::vector<LAYOUT_REGION*> p{r};
    // This variant runs with a null instance. The region starts with a blob height of 0 and gets
    // the node's height even when it is not marked.
    ASSERT_EQ(group_small_text_into_areas_simple(nullptr, p.data(), 1, &page.discard), 1);
    EXPECT_EQ(r->excluded != 0, c.marked) << c.h;
    EXPECT_EQ(r->list_blob_height, c.h);
    EXPECT_EQ(r->removed != 0, c.marked);  // a lone seed becomes an area of its own
  }
}

}  // namespace
