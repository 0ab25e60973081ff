/*
 * Tests how a layout region is judged horizontal or vertical and how its rotation is estimated.
 * RegionCase turns a list of boxes into a chained and linked region, which goes through the full
 * classification or straight to one of its measuring steps: alignment peak, hole votes, flat edges
 * and edge histogram. Output variables are often preset to odd values, so that a result left
 * untouched can be told from one that was written. The fixture switches vertical detection on, and
 * single tests change the instance settings before the call.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/edge_histogram.h"
#include "layout/node_links.h"
#include "layout/region_direction.h"
#include "layout/rotation_estimate.h"
#include "layout_builders.h"

namespace {

// A region of hand-made nodes chained in order; each node linked to the
// next at the given distance.
struct RegionCase {
  // Keeps the blobs made by the constructor for the destructor to free, even when a test puts
  // other blobs into the nodes.
  std::vector<BLOBNBOX*> blobs;
  LAYOUT_NODE* nodes = nullptr;
  LAYOUT_REGION region{};
  explicit RegionCase(const std::vector<BOX16>& boxes, int distance = 2, double stroke = 2) {
    nodes = new_layout_nodes(int(boxes.size()));
    for (size_t i = 0; i < boxes.size(); ++i) {
      const BOX16& b = boxes[i];
      blobs.push_back(RectBox(b.left, b.bottom, b.right, b.top));
      LAYOUT_NODE* n = &nodes[i];
      n->index = int(i);
      n->blob = blobs.back();
      n->stroke_width = stroke;
      SetNodeBox(n, b.left, b.bottom, b.right, b.top);
      // The nodes point back at this object's own region member, so a RegionCase must stay where
      // it was built; a copy's nodes would still name the old region.
      n->region = &region;
      if (i > 0) nodes[i - 1].region_next = n;
    }
    // Writing the bound as i + 1 < size keeps an empty list from wrapping the unsigned size. The
    // link distance is a parameter of its own and is not worked out from the boxes.
    for (size_t i = 0; i + 1 < boxes.size(); ++i) link_nodes(nullptr, &nodes[i], &nodes[i + 1], distance, false);
    region.first_node = boxes.empty() ? nullptr : &nodes[0];
    // A marker value: a test can see whether classification replaced the confidence (100) or left
    // it alone (7).
    region.rotation_confidence = 7;
  }
  ~RegionCase() {
    for (BLOBNBOX* b : blobs) {
      // The outline is destroyed separately and first, while the blob that names it still exists.
      C_BLOB::destroyer(b->outline_blob);
      BLOBNBOX::destroyer(b);
    }
    free_layout_nodes(nodes);
  }
};

// Glyphs of a turned line: wider than high, stacked upwards.
std::vector<BOX16> TurnedLine(int count, int w = 20, int h = 12, int gap = 3) {
  std::vector<BOX16> boxes;
  // With the defaults the step is 12 + 3 = 15, so the boxes span 0 to 12, 15 to 27 and so on, and
  // the eighth runs from 105 to 117.
  for (int i = 0; i < count; ++i) boxes.push_back(BOX16(0, int16_t(i * (h + gap)), int16_t(w), int16_t(i * (h + gap) + h)));
  return boxes;
}

struct DirectionFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  void SetUp() override {
    instance.init(&engine);
    instance.detect_vertical_zones = 1;
  }
};

TEST_F(DirectionFixture, EmptyChainAndSwitchedOffDetectionAreHorizontal) {
  RegionCase empty({});
  // A stale count, which the call has to reset to 0 although there is no node to visit.
  empty.region.blob_count = 9;
  ASSERT_EQ(classify_region_direction(&instance, &empty.region), 1);
  EXPECT_EQ(empty.region.vertical, 0);
  EXPECT_EQ(empty.region.blob_count, 0);
  EXPECT_EQ(empty.region.rotation_confidence, 100);
  RegionCase turned(TurnedLine(8));
  // The same stack of glyphs is vertical in the next test, so the setting alone makes it
  // horizontal here; the blobs are still counted.
  for (int zones : {2, 0}) {  // off, or auto without East Asian data
    instance.detect_vertical_zones = zones;
    ASSERT_EQ(classify_region_direction(&instance, &turned.region), 1);
    EXPECT_EQ(turned.region.vertical, 0) << zones;
    EXPECT_EQ(turned.region.blob_count, 8);
  }
  instance.detect_vertical_zones = 1;
  // Detection is on again, yet this language code keeps the region horizontal.
  instance.language_code = 3;
  ASSERT_EQ(classify_region_direction(&instance, &turned.region), 1);
  EXPECT_EQ(turned.region.vertical, 0);
}

TEST_F(DirectionFixture, TurnedLatinLineIsVerticalAtNinety) {
  RegionCase turned(TurnedLine(8));
  ASSERT_EQ(classify_region_direction(&instance, &turned.region), 1);
  EXPECT_EQ(turned.region.vertical, 1);
  EXPECT_EQ(turned.region.rotation_angle, 90);
  EXPECT_EQ(turned.region.rotation_confidence, 100);
  EXPECT_EQ(turned.region.blob_count, 8);
}

TEST_F(DirectionFixture, TallGlyphsStackedKeepAngleZero) {
  // Glyphs 10 wide and 24 high stand upright in the stack, so the region is vertical but needs no
  // turn, unlike the 20 by 12 glyphs that give 90.
  RegionCase tall(TurnedLine(8, 10, 24));
  ASSERT_EQ(classify_region_direction(&instance, &tall.region), 1);
  EXPECT_EQ(tall.region.vertical, 1);
  EXPECT_EQ(tall.region.rotation_angle, 0);
}

TEST_F(DirectionFixture, OverlapLinksGiveNoPairs) {
  // The boxes are those of the vertical line above; only the link distance of 0 differs, and
  // without usable pairs the region falls back to horizontal.
  RegionCase touching(TurnedLine(8), 0);
  ASSERT_EQ(classify_region_direction(&instance, &touching.region), 1);
  EXPECT_EQ(touching.region.vertical, 0);
}

TEST_F(DirectionFixture, EastAsianVerticalKeepsAngleAndConfidence) {
  instance.cjk_mode = 1;
  RegionCase column(TurnedLine(8, 30, 30, 4), 2, 2);
  ASSERT_EQ(classify_region_direction(&instance, &column.region), 1);
  EXPECT_EQ(column.region.vertical, 1);
  EXPECT_EQ(column.region.rotation_angle, 0);
  // Still the marker set by RegionCase, so this route does not write the confidence.
  EXPECT_EQ(column.region.rotation_confidence, 7);
}

TEST_F(DirectionFixture, RotationEstimateRefinesTheAngle) {
  instance.detect_zone_rotation_angle = 1;
  RegionCase turned(TurnedLine(8));
  ASSERT_EQ(classify_region_direction(&instance, &turned.region), 1);
  EXPECT_EQ(turned.region.vertical, 1);
  EXPECT_TRUE(turned.region.rotation_angle == 90 || turned.region.rotation_angle == 270);
  EXPECT_GE(turned.region.rotation_confidence, -1);
  // The estimate must not leave any node of the chain attached to a line.
  for (LAYOUT_NODE* n = turned.region.first_node; n; n = n->region_next) EXPECT_EQ(n->line, nullptr);
}

TEST_F(DirectionFixture, OneQualifyingNodeTakesRouteE) {
  // The 20 by 30 box qualifies and the 5 by 5 box does not, which the region holding just a 5 by 5
  // box confirms below with angle 0 and confidence -1.
  RegionCase one({BOX16(0, 0, 20, 30), BOX16(0, 40, 5, 45)});
  one.region.vertical = 1;
  float angle = 5, spare = 5;
  int32_t confidence = 5;
  ASSERT_EQ(estimate_rotation_direction(&instance, &one.region, &angle, &spare, &confidence), 1);
  EXPECT_EQ(spare, 0.0f);
  EXPECT_TRUE(angle == 90 || angle == -90);
  RegionCase none({BOX16(0, 0, 5, 5)});
  none.region.vertical = 1;
  ASSERT_EQ(estimate_rotation_direction(&instance, &none.region, &angle, &spare, &confidence), 1);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(confidence, -1);
  none.region.vertical = 0;
  // A region that is not vertical returns success without touching the confidence.
  confidence = 33;
  ASSERT_EQ(estimate_rotation_direction(&instance, &none.region, &angle, &spare, &confidence), 1);
  EXPECT_EQ(confidence, 33);
}

TEST(RotationEstimate, AlignmentPeakOfALineUp) {
  std::vector<LAYOUT_FPOINT> line, ragged;
  for (int i = 0; i < 20; ++i) {
    line.push_back({float(15 * i), 100.0f});
    // The heights alternate between 100 and 107, so each of the 19 neighbouring pairs is out of
    // line, which gives the count of 19 expected below.
    ragged.push_back({float(15 * i), float(100 + (i % 2) * 7)});
  }
  float peak = 0, ragged_peak = 0;
  int32_t off = -1, ragged_off = -1;
  ASSERT_EQ(direction_alignment_peak(nullptr, line.data(), 20, &peak, &off), 1);
  ASSERT_EQ(direction_alignment_peak(nullptr, ragged.data(), 20, &ragged_peak, &ragged_off), 1);
  EXPECT_EQ(off, 0);
  EXPECT_EQ(ragged_off, 19);
  EXPECT_NEAR(peak, 19 * 0.13298076, 1e-3);
  EXPECT_LT(ragged_peak, peak);
  // One point forms no pair. The peak still holds the value of the first call, so reading 0 proves
  // that it was written.
  ASSERT_EQ(direction_alignment_peak(nullptr, line.data(), 1, &peak, &off), 1);
  EXPECT_EQ(peak, 0.0f);
}

// A glyph with one hole in its right or left third, or centred.
BLOBNBOX* HoleGlyph(int hole_left, int hole_right) {
  CHAIN_OUTLINE_LIST list;
  CHAIN_OUTLINE* outer = MakeRect(0, 0, 30, 20);
  // The hole hangs as a child under the 30 by 20 outer outline. The caller owns the result and has
  // to destroy the outline blob as well as the box around it.
  outer->children.append_element(MakeRect(hole_left, 5, hole_right, 15, true));
  list.append_element(outer);
  return new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
}

TEST(RotationEstimate, HoleSideVotes) {
  RegionCase r({BOX16(0, 0, 30, 20), BOX16(0, 30, 30, 50), BOX16(0, 60, 30, 80)});
  r.region.vertical = 1;
  BLOBNBOX* glyphs[3] = {HoleGlyph(20, 27), HoleGlyph(21, 28), HoleGlyph(5, 25)};  // right, right, centred
  // Replaces the nodes' blobs but not those RegionCase remembers, so the test frees the glyphs
  // itself at the end and nothing is freed twice.
  for (int i = 0; i < 3; ++i) r.nodes[i].blob = glyphs[i];
  int32_t hr = -1, hl = -1;
  EXPECT_EQ(vote_hole_side(nullptr, &r.region, &hr, &hl), 0);
  EXPECT_EQ(hr, 2);
  EXPECT_EQ(hl, 0);
  r.region.vertical = 0;
  hr = hl = -7;
  // For a region that is not vertical the vote returns -1 and leaves the counters at their preset
  // -7.
  EXPECT_EQ(vote_hole_side(nullptr, &r.region, &hr, &hl), -1);
  EXPECT_EQ(hr, -7);
  for (BLOBNBOX* b : glyphs) {
    C_BLOB::destroyer(b->outline_blob);
    BLOBNBOX::destroyer(b);
  }
}

TEST(RotationEstimate, FlatEdgesBySide) {
  OUTLINE_LIST list;  // a foot: a long flat edge below the middle only
  list.append_element(Polygon({{0, 0}, {20, 0}, {20, 2}, {12, 2}, {12, 30}, {8, 30}, {8, 2}, {0, 2}}));
  int32_t below = 0, above = 0;
  count_flat_edges_by_side(nullptr, &list, 15, 10, &below, &above);
  EXPECT_EQ(below, 1);  // the bottom edge (20 long); the short ledges are under the half width
  // The top edge at height 30 does lie above the middle, but it is just 4 long against the 10
  // required.
  EXPECT_EQ(above, 0);
}

TEST(EdgeHistogram, SquareAndDiagonalBins) {
  std::vector<int32_t> bins(180, 0);
  int32_t total = 0;
  OUTLINE* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  add_edge_directions(square, bins.data(), 180, &total);
  EXPECT_EQ(bins[90], 30);  // two flat edges and the downward side
  EXPECT_EQ(bins[179], 10);
  EXPECT_EQ(total, 40);
  OUTLINE* diagonal = Polygon({{0, 0}, {10, 10}, {0, 10}});
  std::vector<int32_t> d(180, 0);
  total = 0;
  add_edge_directions(diagonal, d.data(), 180, &total);
  // Single-precision angles put flat edges in the middle bin and 45 degrees
  // on the bin boundary, counted above it.
  EXPECT_EQ(d[135], 14);
  OUTLINE::destroyer(square);
  OUTLINE::destroyer(diagonal);
}

TEST_F(DirectionFixture, RegionHistogramSkipsSmallBlobs) {
  RegionCase small({BOX16(0, 0, 5, 5)});
  small.region.stroke_width = 1;
  small.region.mean_blob_height = 5;
  TO_TEXT_BLOCK block;
  block.blob_list.append_element(RectBox(0, 0, 5, 5));
  small.region.block = &block;
  std::vector<int32_t> bins(180, 0);
  int32_t total = 0;
  ASSERT_EQ(region_edge_histogram(&instance, &small.region, bins.data(), 180, &total), 1);
  EXPECT_EQ(total, 0);
  block.blob_list.append_element(RectBox(0, 0, 40, 40));
  small.region.list_blob_height = 20;
  small.region.list_blob_stroke = 2;
  ASSERT_EQ(region_edge_histogram(&instance, &small.region, bins.data(), 180, &total), 1);
  // The perimeter of the 40 by 40 blob alone, 4 times 40. The 5 by 5 blob is still in the list and
  // would have added 20.
  EXPECT_EQ(total, 160);
  EXPECT_EQ(bins[90] + bins[179], 160);
}

}  // namespace
