// Cutting polygonal outlines at a character-cell edge.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "ccstruct/poly_blob.h"
#include "page_rows_support.h"
#include "poly_shapes.h"
#include "row_builders.h"
#include "textord/cell_edge_chop.h"
#include "textord/poly_chop.h"
#include "textord/row_lists.h"
#include "textord/underline_restoration.h"
#include "underline_page.h"
#include "vkstatus.h"

namespace {

using Pts = std::vector<FLOAT_POINT>;

}  // namespace

TEST(PolyChop, OutlinesArePlacedOrCut) {
  struct Case {
    const char* name;
    Pts shape;
    int16_t chop_x;
    std::vector<BOX16> left, right;
    Pts left_corners, right_corners;  // of the first piece each side; empty: not checked
  } cases[] = {
      // The crossing starts at the leftmost corner itself: half a pixel down
      // first, so the left piece does not begin and end at one point.
      {"a box across the line", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, 10, {BOX16(0, 0, 11, 11)},
       {BOX16(10, 0, 21, 11)}, {{10, 10}, {0, 10}, {0, 0}, {0, -0.5f}, {10, -0.25f}},
       {{10, -0.25f}, {20, 0}, {20, 10}, {10, 10}}},
      {"wholly left", {{0, 0}, {5, 0}, {5, 10}, {0, 10}}, 10, {BOX16(0, 0, 6, 11)}, {}, {}, {}},
      {"wholly right", {{12, 0}, {20, 0}, {20, 10}, {12, 10}}, 10, {}, {BOX16(12, 0, 21, 11)}, {}, {}},
      {"within the tolerance of the line", {{0, 0}, {11, 0}, {11, 10}, {0, 10}}, 10, {BOX16(0, 0, 12, 11)}, {}, {},
       {}},
      // A corner within the snap distance is the cut: no point is made.
      {"a corner near the line is the cut", {{0, 0}, {9.75f, 0}, {20, 0}, {20, 10}, {0, 10}}, 10,
       {BOX16(0, 0, 11, 11)}, {BOX16(9, 0, 21, 11)}, {{10, 10}, {0, 10}, {0, 0}, {9.75f, 0}},
       {{9.75f, 0}, {20, 0}, {20, 10}, {10, 10}}},
      {"a slanted edge is cut where it meets the line", {{0, 0}, {20, 0}, {30, 10}, {0, 10}}, 20,
       {BOX16(0, 0, 21, 11)}, {BOX16(20, 0, 31, 11)}, {{20, 10}, {0, 10}, {0, 0}, {20, 0}},
       {{20, 0}, {30, 10}, {20, 10}}},
      // An edge lying on the line, going down, is the rightward crossing.
      {"a vertical edge on the line", {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {20, 5}, {20, 0}}, 10,
       {BOX16(0, 0, 11, 11)}, {BOX16(10, 0, 21, 11)}, {{10, 0}, {0, 0}, {0, 10}, {10, 10}},
       {{10, 10}, {10, 5}, {20, 5}, {20, 0}, {10, 0}}},
      // A spur into the next cell that comes back higher up stays whole on
      // the left; only the bar under it is cut off.
      {"a spur that recrosses above",
       {{0, 0}, {20, 0}, {20, 3}, {8, 3}, {8, 12}, {11, 12}, {11, 14}, {8, 14}, {8, 20}, {0, 20}},
       10,
       {BOX16(0, 0, 12, 21)},
       {BOX16(10, 0, 21, 4)},
       {{10, 3}, {8, 3}, {8, 12}, {11, 12}, {11, 14}, {8, 14}, {8, 20}, {0, 20}, {0, 0}, {0, -0.5f}, {10, -0.25f}},
       {{10, -0.25f}, {20, 0}, {20, 3}, {10, 3}}},
  };
  for (const Case& c : cases) {
    OUTLINE* outline = Polygon(c.shape);
    OUTLINE_LIST left, right;
    ASSERT_EQ(1, split_poly_outline(&outline, c.chop_x, &left, &right, 2.5f)) << c.name;
    EXPECT_EQ(nullptr, outline) << c.name;
    EXPECT_EQ(c.left, PolygonBoxes(left)) << c.name;
    EXPECT_EQ(c.right, PolygonBoxes(right)) << c.name;
    if (!c.left_corners.empty() && !left.is_empty()) {
      EXPECT_EQ(c.left_corners, Corners(left.first_outline())) << c.name;
    }
    if (!c.right_corners.empty() && !right.is_empty()) {
      EXPECT_EQ(c.right_corners, Corners(right.first_outline())) << c.name;
    }
    for (const OUTLINE_LIST* side : {&left, &right})
      for (SLINK* e = side->first(); e; e = e == side->last ? nullptr : e->next)
        EXPECT_TRUE(StepsClose(static_cast<OUTLINE*>(e))) << c.name;
  }
}

TEST(PolyChop, HolesGoWithTheirSide) {
  // A ring 0..40 with a hole left of the line and one right of it.
  OUTLINE* ring = Polygon({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  ring->children.append_element(Polygon({{4, 4}, {4, 16}, {10, 16}, {10, 4}}));
  ring->children.append_element(Polygon({{26, 4}, {26, 16}, {34, 16}, {34, 4}}));
  OUTLINE_LIST left, right;
  ASSERT_EQ(1, split_poly_outline(&ring, 20, &left, &right, 2.5f));
  ASSERT_EQ(1, left.length());
  ASSERT_EQ(1, right.length());
  EXPECT_EQ(PolygonBoxes(left.first_outline()->children), (std::vector<BOX16>{BOX16(4, 4, 11, 17)}));
  EXPECT_EQ(PolygonBoxes(right.first_outline()->children), (std::vector<BOX16>{BOX16(26, 4, 35, 17)}));
}

TEST(PolyChop, AHoleAcrossTheLineMakesTwoCShapes) {
  // A 40 x 20 ring with a 20 x 10 hole in its middle, cut through both.
  OUTLINE* ring = Polygon({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  ring->children.append_element(Polygon({{10, 5}, {10, 15}, {30, 15}, {30, 5}}));
  OUTLINE_LIST left, right;
  ASSERT_EQ(1, split_poly_outline(&ring, 20, &left, &right, 2.5f));
  ASSERT_EQ(1, left.length());
  ASSERT_EQ(1, right.length());
  for (const OUTLINE_LIST* side : {&left, &right}) {
    const OUTLINE* c = side->first_outline();
    EXPECT_TRUE(c->children.is_empty());
    EXPECT_TRUE(StepsClose(c));
    EXPECT_NEAR(300.0f, fabsf(c->area()), 12.0f);  // 20 x 20 less the 10 x 10 half hole
  }
  EXPECT_EQ(BOX16(0, 0, 21, 21), left.first_outline()->box);
  EXPECT_EQ(BOX16(20, 0, 41, 21), right.first_outline()->box);
}

TEST(PolyChop, EveryCrossingPairMakesAPiece) {
  // A comb of three teeth standing on a bar, cut above the bar: the teeth
  // cross the line at x 25; each of the two right-hand teeth is its own piece.
  OUTLINE* comb = Polygon({{0, 0},
                           {50, 0},
                           {50, 20},
                           {45, 20},
                           {45, 5},
                           {35, 5},
                           {35, 20},
                           {30, 20},
                           {30, 5},
                           {20, 5},
                           {20, 20},
                           {0, 20}});
  OUTLINE_LIST left, right;
  ASSERT_EQ(1, split_poly_outline(&comb, 25, &left, &right, 2.5f));
  EXPECT_EQ(PolygonBoxes(left), (std::vector<BOX16>{BOX16(0, 0, 26, 21)}));
  EXPECT_EQ(PolygonBoxes(right), (std::vector<BOX16>{BOX16(25, 0, 51, 21)}));
  for (const OUTLINE_LIST* side : {&left, &right})
    for (SLINK* e = side->first(); e; e = e == side->last ? nullptr : e->next)
      EXPECT_TRUE(StepsClose(static_cast<OUTLINE*>(e)));
}

TEST(PolyChop, OutlinesThatNeverReturnEndTheCutInsteadOfLooping) {
  // Corners whose steps do not lead back to the start: the crossings cannot
  // pair up. The cut must end (the outline goes whole by its centre).
  OUTLINE* broken = new OUTLINE;
  for (FLOAT_POINT pos : Pts{{0, 0}, {20, 0}, {20, 10}, {0, 10}}) {
    POLY_POINT* p = new POLY_POINT;
    p->pos = pos;
    p->vec = FLOAT_POINT{30, 0};  // every step runs right
    broken->points.append_element(p);
  }
  broken->compute_bb();
  OUTLINE_LIST left, right;
  ASSERT_EQ(1, split_poly_outline(&broken, 10, &left, &right, 2.5f));
  EXPECT_EQ(nullptr, broken);
  EXPECT_GE(left.length() + right.length(), 1);
}

TEST(PolyChop, ABlobIsConsumedAndNullArgumentsRefused) {
  OUTLINE_LIST one, left, right;
  one.append_element(Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
  POLY_BLOB* blob = new POLY_BLOB(&one, 0, 0, 0, 1.0f, 1.0f);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, chop_poly_blob(&blob, 10, nullptr, &right, 2.5f));
  ASSERT_NE(nullptr, blob);
  OUTLINE* none = nullptr;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, split_poly_outline(&none, 10, &left, &right, 2.5f));
  ASSERT_EQ(1, chop_poly_blob(&blob, 10, &left, &right, 2.5f));
  EXPECT_EQ(nullptr, blob);
  EXPECT_EQ(1, left.length());
  EXPECT_EQ(1, right.length());
  EXPECT_EQ(1, chop_poly_blob(nullptr, 30, &left, &right, 2.5f));  // the pending piece goes left
  EXPECT_EQ(2, left.length());
  EXPECT_TRUE(right.is_empty());
}

// The underline page of the chain-coded restoration test, with the bar's
// box carrying its polygonal blob too: the bar is measured on its outlines
// and cut as polygons, so the pieces and the letters are polygonal blobs.
TEST(PolyChop, UnderlinedPolygonalLettersGoBackToTheirRow) {
  TextordFixture f;
  PageBlock page;
  const UnderlinePage u = MakeUnderlinePage(&f, &page);
  TO_TEXT_BLOCK* block = u.block;
  TO_ROW* row = u.row;
  BLOBNBOX* bar = u.bar;
  bar->polygon_blob = new POLY_BLOB;
  ASSERT_EQ(1, bar->polygon_blob->from_c_blob(bar->outline_blob, 12));
  ASSERT_EQ(1, restore_underlined_blobs(&f.instance, block));
  auto in_row = Boxes(row->blob_list);
  ASSERT_EQ(4u, in_row.size());
  auto bars = Boxes(block->underline_list);
  ASSERT_EQ(3u, bars.size());
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_NE(nullptr, in_row[i]->polygon_blob);
    EXPECT_EQ(nullptr, in_row[i]->outline_blob);
  }
  for (BLOBNBOX* b : bars) EXPECT_NE(nullptr, b->polygon_blob);
  // Each letter comes back with the bar piece under it. The polygons'
  // letter edges slope by a pixel ((40,46) to (39,29)), so a sliver of a
  // letter stays on the bar beside it; the offset corner of a cut that starts
  // at a piece's own first corner reaches half a pixel below the bar.
  EXPECT_EQ(BOX16(40, 25, 47, 47), in_row[1]->box);
  EXPECT_EQ(BOX16(100, 25, 109, 47), in_row[2]->box);
  EXPECT_EQ(BOX16(10, 26, 41, 47), bars[0]->box);
  EXPECT_EQ(BOX16(46, 25, 101, 47), bars[1]->box);
  EXPECT_EQ(BOX16(108, 25, 191, 47), bars[2]->box);  // the narrow letter stays on it
  for (BLOBNBOX* b : in_row) {
    POLY_BLOB::destroyer(b->polygon_blob);  // rows do not own their blobs
    b->polygon_blob = nullptr;
    C_BLOB::destroyer(b->outline_blob);
    b->outline_blob = nullptr;
  }
}

TEST(PolyChop, StarShapesKeepTheirAreaAcrossTheCut) {
  // Star-shaped polygons (many crossings of the line) at many positions:
  // every cut ends, every piece closes, and the pieces' areas add up to the
  // outline's (the half-pixel offset corners add at most a sliver each).
  uint32_t seed = 47;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / float(1 << 24);
  };
  int cut_count = 0;
  for (int shape = 0; shape < 200; ++shape) {
    const int corners = 6 + int(next() * 20);
    Pts star;
    for (int i = 0; i < corners; ++i) {
      const float a = 6.2831853f * i / corners;
      const float r = 8 + next() * 30;
      star.push_back(FLOAT_POINT{roundf(100 + r * cosf(a)), roundf(100 + r * sinf(a))});
    }
    OUTLINE* outline = Polygon(star);
    const float area = outline->area();
    const int16_t chop_x = int16_t(80 + next() * 40);
    OUTLINE_LIST left, right;
    ASSERT_EQ(1, split_poly_outline(&outline, chop_x, &left, &right, 2.5f)) << shape;
    ASSERT_EQ(nullptr, outline);
    float sum = 0;
    int pieces = 0;
    for (const OUTLINE_LIST* side : {&left, &right})
      for (SLINK* e = side->first(); e; e = e == side->last ? nullptr : e->next) {
        const OUTLINE* piece = static_cast<OUTLINE*>(e);
        EXPECT_TRUE(StepsClose(piece)) << shape;
        sum += piece->area();
        ++pieces;
      }
    for (SLINK* e = left.first(); e; e = e == left.last ? nullptr : e->next)
      EXPECT_LE(static_cast<OUTLINE*>(e)->box.left, chop_x) << shape;
    for (SLINK* e = right.first(); e; e = e == right.last ? nullptr : e->next)
      EXPECT_GE(static_cast<OUTLINE*>(e)->box.right, chop_x) << shape;
    cut_count += !left.is_empty() && !right.is_empty();
    EXPECT_NEAR(area, sum, 1.0f + 6.0f * pieces) << shape;  // 8.75 the most seen
  }
  EXPECT_GT(cut_count, 100);
}
