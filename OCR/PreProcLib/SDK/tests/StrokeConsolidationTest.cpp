/*
 * Checks how layout regions are merged, discarded or kept according to stroke width, line height
 * and closeness. Each test builds a small page of regions, blobs and neighbour links by hand, runs
 * consolidate_regions_by_stroke once over the regions and then reads the outcome from them. A
 * merged region loses its block and names its target in merged_into, while a discarded one loses
 * its block without a target and its blobs turn up in the discard list. The page owns what the
 * regions and that list still hold at the end.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/stroke_consolidation.h"
#include "layout_builders.h"

namespace unit_StrokeConsolidationTest {

namespace {

// Regions and nodes are kept in deques because their addresses are handed out while more are
// added; push_back on a deque leaves earlier elements where they are, which a vector would not
// promise.
struct Page {
  sdk_engine engine;
  sdk_instance instance;
  std::deque<LAYOUT_REGION> regions;
  std::deque<LAYOUT_NODE> nodes;
  BLOBNBOX_LIST discard;

  Page() { instance.init(&engine); }
  // Blobs may have changed hands during the run, so the destructor releases what is there now: the
  // block each region ended with, then the blobs moved to the discard list.
  ~Page() {
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
  // The blob heights are simply set to the line height and are not measured from the blobs added
  // later, so a test must choose a line height that suits its shapes.
  LAYOUT_REGION* Region(double stroke, int line_height = 20, double page_stroke = 3) {
    LAYOUT_REGION r{};
    r.stroke_width = stroke;
    r.line_height = line_height;
    r.page_stroke_width = page_stroke;
    r.mean_blob_height = line_height;
    r.max_blob_height = line_height;
    r.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    regions.push_back(r);
    return &regions.back();
  }
  // Keeps the records in step: blob and node point at each other, the blob joins the region's
  // block, and the region's box and count grow with it. A blob added by another route would leave
  // these figures disagreeing.
  LAYOUT_NODE* Blob(LAYOUT_REGION* r, BOX16 box, uint8_t source = 0) {
    BLOBNBOX* b = RectBox(box.left, box.bottom, box.right, box.top);
    nodes.push_back(LAYOUT_NODE{});
    LAYOUT_NODE* n = &nodes.back();
    n->blob = b;
    n->region = r;
    n->source_list = source;
    n->centre_x = (b->box.left + b->box.right) / 2;
    n->centre_y = (b->box.bottom + b->box.top) / 2;
    b->layout_node = n;
    r->block->blob_list.append_element(b);
    r->box += b->box;
    ++r->blob_count;
    return n;
  }
  static void Link(LAYOUT_NODE* a, LAYOUT_NODE* b, int distance) {
    // The count is raised only in the following statement, so neighbour and distance share one
    // index. The link is entered on both sides, so it can be followed from either region.
    a->neighbours[a->neighbour_count] = b;
    a->neighbour_distances[a->neighbour_count++] = distance;
    b->neighbours[b->neighbour_count] = a;
    b->neighbour_distances[b->neighbour_count++] = distance;
  }
  int Run(float scale = 1) {
    std::vector<LAYOUT_REGION*> p;
    for (LAYOUT_REGION& r : regions) p.push_back(&r);
    return consolidate_regions_by_stroke(&instance, p.data(), int32_t(p.size()), &discard, scale);
  }
  // A text region of a few letters, not specks.
  LAYOUT_REGION* Text(int x, int y, double stroke, int line_height = 40) {
    LAYOUT_REGION* r = Region(stroke, line_height);
    // Four letters 40 wide with gaps of 5 make a region 175 wide. They are 40 high whatever line
    // height is passed, so that argument changes only the region's figures.
    for (int i = 0; i < 4; ++i) Blob(r, BOX16(int16_t(x + 45 * i), int16_t(y), int16_t(x + 45 * i + 40), int16_t(y + 40)));
    return r;
  }
};

TEST(StrokeConsolidation, BoxGapAndFloatOrder) {
  struct Case {
    BOX16 a, b;
    int gap;
  } cases[] = {
      {BOX16(0, 0, 10, 10), BOX16(5, 5, 20, 20), 0},
      {BOX16(0, 0, 10, 10), BOX16(20, 0, 30, 10), 10},
      {BOX16(20, 0, 30, 10), BOX16(0, 0, 10, 10), 10},
      {BOX16(0, 0, 10, 10), BOX16(13, 14, 20, 20), 5},
      {BOX16(0, 0, 10, 10), BOX16(0, 30, 10, 40), 20},
      {BOX16(-10, -10, 10, 10), BOX16(-5, -5, 5, 5), 0},  // negative overlap: no gap either way
  };
  // In the diagonal case the boxes are 3 apart in x and 4 in y, which gives a distance of 5.
  // Overlap or containment gives 0, never a negative gap.
  for (const Case& c : cases) EXPECT_EQ(region_box_gap(c.a, c.b), c.gap);
  float a = 1, b = 2;
  EXPECT_EQ(compare_floats_ascending(&a, &b), -1);
  EXPECT_EQ(compare_floats_ascending(&b, &a), 1);
  EXPECT_EQ(compare_floats_ascending(&a, &a), 0);
}

TEST(StrokeConsolidation, ThinStrokesMergeNothing) {
  Page page;
  LAYOUT_REGION* a = page.Text(0, 0, 2);
  LAYOUT_REGION* b = page.Text(0, 50, 3);  // overlapping neighbours
  // The regions share their x range and are only 10 apart in y, so it is the ordinary stroke width
  // and not distance that keeps them separate.
  ASSERT_EQ(page.Run(), 1);
  EXPECT_NE(a->block, nullptr);
  EXPECT_NE(b->block, nullptr);
}

TEST(StrokeConsolidation, HeavyRegionsMergeWhenLineHeightsAgree) {
  for (int other_height : {20, 36}) {
    Page page;
    // Three regions with strokes of 3 lie far above the pair, which has strokes of 12 and 18 and
    // overlapping boxes.
    page.Text(0, 1000, 3);
    page.Text(0, 1100, 3);
    page.Text(0, 1200, 3);
    LAYOUT_REGION* heavy = page.Text(0, 0, 12, 40);
    LAYOUT_REGION* heavier = page.Text(100, 20, 18, other_height);
    ASSERT_EQ(page.Run(), 1);
    if (other_height == 20) {  // 20 / 40 < 0.7
      EXPECT_NE(heavy->block, nullptr);
      EXPECT_NE(heavier->block, nullptr);
    } else {
      // With heights 36 and 40 the ratio is 0.9 and the pair merges. The region with the thicker
      // stroke survives, takes the other's four blobs to make eight, and its box now starts at 0
      // instead of 100.
      EXPECT_EQ(heavy->block, nullptr);
      EXPECT_EQ(heavy->merged_into, heavier);
      EXPECT_EQ(heavier->block->blob_list.length(), 8);
      EXPECT_EQ(heavier->blob_count, 8);
      EXPECT_EQ(heavier->box.left, 0);
    }
  }
}

TEST(StrokeConsolidation, DotsJoinAThickerNeighbourOrAreDiscarded) {
  struct Case {
    double neighbour_stroke;
    bool discard_on;
    const char* outcome;  // merged, discarded, kept
  } cases[] = {{4, true, "merged"}, {1.5, true, "discarded"}, {1.5, false, "kept"}};
  for (const Case& c : cases) {
    Page page;
    page.instance.layout_discard_isolated_specks = c.discard_on;
    LAYOUT_REGION* text = page.Region(c.neighbour_stroke, 40, 4);
    LAYOUT_NODE* letter = page.Blob(text, BOX16(0, 0, 40, 40));
    page.Blob(text, BOX16(45, 0, 85, 40));
    LAYOUT_REGION* dots = page.Region(4, 6, 4);
    LAYOUT_NODE* d1 = page.Blob(dots, BOX16(100, 10, 104, 14));
    page.Blob(dots, BOX16(106, 10, 110, 14));
    // The distance is given as 1 although the boxes lie 60 apart, so a merge here shows that the
    // link makes them neighbours.
    Page::Link(d1, letter, 1);
    ASSERT_EQ(page.Run(), 1);
    const std::string outcome = c.outcome;
    if (outcome == "merged") {
      EXPECT_EQ(dots->merged_into, text);
      // Spliced in after the neighbour's first blob.
      EXPECT_EQ(text->block->blob_list.length(), 4);
      EXPECT_EQ(text->block->blob_list.first()->next, d1->blob);
      // The box takes in the dots.
      EXPECT_TRUE(text->box == BOX16(0, 0, 110, 40));
    } else if (outcome == "discarded") {
      EXPECT_EQ(dots->block, nullptr);
      // With no target the null block means removal and not a merge; the two dots must then be in
      // the discard list.
      EXPECT_EQ(dots->merged_into, nullptr);
      EXPECT_EQ(page.discard.length(), 2);
    } else {
      EXPECT_NE(dots->block, nullptr);
      EXPECT_TRUE(dots->specks_only);
    }
  }
}

// A halftone picture is a wide field of dots; when it merges into a small
// neighbour, that region's box becomes the field's, so the later clean-up
// reports the picture's area rather than the neighbour's few pixels.
TEST(StrokeConsolidation, AFieldOfDotsWidensTheRegionItJoins) {
  Page page;
  LAYOUT_REGION* small = page.Region(3, 20, 3);  // a letter and a dot
  LAYOUT_NODE* letter = page.Blob(small, BOX16(0, 40, 12, 60));
  page.Blob(small, BOX16(0, 30, 3, 34));
  LAYOUT_REGION* dots = page.Region(2, 4, 3);
  LAYOUT_NODE* first = nullptr;
  // There are 30 rows, y from 0 to 174, and 164 columns, x from 6 to 984. With dots 3 wide the
  // field ends at 987 and 177, the corner expected of the merged box below.
  for (int y = 0; y < 180; y += 6)
    for (int x = 6; x < 990; x += 6) {
      LAYOUT_NODE* n = page.Blob(dots, BOX16(int16_t(x), int16_t(y), int16_t(x + 3), int16_t(y + 3)));
      if (!first) first = n;
    }
  // One link from a single dot is enough to carry the whole field of 4920 dots over to the
  // neighbour.
  Page::Link(first, letter, 2);
  ASSERT_EQ(page.Run(), 1);
  ASSERT_EQ(dots->merged_into, small);
  ASSERT_NE(small->block, nullptr);
  EXPECT_EQ(small->block->blob_list.length(), 2 + 30 * 164);
  EXPECT_TRUE(small->box == BOX16(0, 0, 987, 177));
}

TEST(StrokeConsolidation, LongRuleFromAnotherListKeepsSpecksOnly) {
  // The same rule, 200 by 2, is tried from two source lists. From list 2 it does not count against
  // the region being specks only; from list 0 it does.
  for (uint8_t source : {2, 0}) {
    Page page;
    LAYOUT_REGION* r = page.Region(2, 6, 2);
    page.Blob(r, BOX16(0, 0, 3, 3));
    page.Blob(r, BOX16(10, 0, 13, 3));
    page.Blob(r, BOX16(0, 10, 200, 12), source);
    ASSERT_EQ(page.Run(), 1);
    ASSERT_NE(r->block, nullptr);  // the rule counts as large: never discarded
    EXPECT_EQ(r->specks_only, source == 2 ? 1 : 0);
  }
}

}  // namespace

}  // namespace unit_StrokeConsolidationTest
