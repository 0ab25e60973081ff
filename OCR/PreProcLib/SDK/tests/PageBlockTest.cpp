/*
 * Checks the scan-line geometry of two kinds of page region: one bounded by a left and a right
 * list of points, the other by a closed ring of vertices. Both kinds are queried at a given y, and
 * the answers come back as a left x with a width, not as a pair of end points. The polygon tests
 * build their shapes and read their segments through the small helpers at the top, which also
 * settle who frees what. Later tests move, rotate, save and copy regions and compare the resulting
 * boxes with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/page_block.h"

// Declared at global scope because Segments calls it before its definition; a declaration inside
// the unnamed namespace would name a different function.
void for_each_point_in(ICOORDELT_LIST* list, std::vector<std::pair<int, int>>& out);

namespace {

// The caller owns the returned block and must delete it. Coordinates are narrowed to 16 bits, so
// points have to fit that range.
POLYGON_BLOCK* Polygon(std::vector<std::pair<int, int>> points) {
  ICOORDELT_LIST list;
  for (auto& p : points) list.append_point(ICOORD(static_cast<int16_t>(p.first), static_cast<int16_t>(p.second)));
  return new POLYGON_BLOCK(&list, 1);
}

// Each returned pair is the start x and the width of one inside stretch at height y. The list is
// handed over by line_segments, so it is deleted here once its points are copied out.
std::vector<std::pair<int, int>> Segments(const POLYGON_BLOCK& poly, int16_t y) {
  ICOORDELT_LIST* list = nullptr;
  EXPECT_EQ(poly.line_segments(y, &list), 1);
  std::vector<std::pair<int, int>> out;
  for_each_point_in(list, out);
  delete list;
  return out;
}

}  // namespace

void for_each_point_in(ICOORDELT_LIST* list, std::vector<std::pair<int, int>>& out) {
  SLINK* first = list->first();
  // The list is circular, so the walk stops when the next link is the first one again; a null
  // first link skips the loop.
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next)
    out.push_back({static_cast<ICOORDELT*>(p)->pos.x, static_cast<ICOORDELT*>(p)->pos.y});
}

namespace {

TEST(PageBlock, RectangleAnswersScanLines) {
  PAGE_BLOCK block;
  ASSERT_EQ(block.init(10, 20, 110, 220), 1);
  EXPECT_TRUE(block.box == BOX16(10, 20, 110, 220));
  EXPECT_EQ(block.index, 0);
  PAGE_BLOCK_LINE_ITER it(&block);
  struct {
    // The bottom row 20 counts as inside and the top row 220 does not, so 219 is the last hit. A
    // miss gives 0 with width -1.
    int16_t y, left, width;
  } cases[] = {{20, 10, 100}, {219, 10, 100}, {100, 10, 100}, {220, 0, -1}, {19, 0, -1}};
  for (auto& c : cases) {
    int16_t width = -1;
    EXPECT_EQ(it.get_line(c.y, &width), c.left) << c.y;
    EXPECT_EQ(width, c.width) << c.y;
  }
  // Unlike get_line, contains accepts a point on the top edge, y 220.
  EXPECT_TRUE(block.contains(ICOORD(10, 220)));
  EXPECT_FALSE(block.contains(ICOORD(9, 100)));
  // Row 10 lies below the sides, which start at 20, so the answer 5 with width 15 - 5 = 10 can
  // only come from quick_rect, read at the time of the call.
  block.quick_rect = BOX16(5, 0, 15, 50);
  int16_t width = 0;
  EXPECT_EQ(it.get_line(10, &width), 5);
  EXPECT_EQ(width, 10);
}

TEST(PageBlock, SteppedSidesAndUnevenSidesEnd) {
  PAGE_BLOCK block;
  ICOORDELT_LIST left, right;
  // A side is a staircase: each point's x holds until the next point's y. At y 12 the left is
  // already 5 while the right is still 50, giving 45; at y 17 the right has stepped to 40, giving
  // 35.
  for (auto p : {ICOORD(0, 0), ICOORD(5, 10), ICOORD(5, 20)}) left.append_point(p);
  for (auto p : {ICOORD(50, 0), ICOORD(40, 15), ICOORD(40, 20)}) right.append_point(p);
  block.set_sides(&left, &right);
  EXPECT_TRUE(left.is_empty());
  PAGE_BLOCK_LINE_ITER it(&block);
  int16_t width = 0;
  EXPECT_EQ(it.get_line(5, &width), 0);
  EXPECT_EQ(width, 50);
  EXPECT_EQ(it.get_line(12, &width), 5);
  EXPECT_EQ(width, 45);
  EXPECT_EQ(it.get_line(17, &width), 5);
  EXPECT_EQ(width, 35);
  // Sides that do not end level (as a damaged file may give) end the walk.
  PAGE_BLOCK odd;
  ICOORDELT_LIST l2, r2;
  for (auto p : {ICOORD(0, 0), ICOORD(0, 100)}) l2.append_point(p);
  for (auto p : {ICOORD(9, 0), ICOORD(9, 30), ICOORD(9, 60)}) r2.append_point(p);
  odd.set_sides(&l2, &r2);
  PAGE_BLOCK_LINE_ITER odd_it(&odd);
  EXPECT_EQ(odd_it.get_line(80, &width), 0);
  EXPECT_FALSE(odd.contains(ICOORD(3, 80)));
}

TEST(PolygonBlock, LineSegmentsOfRectangleAndU) {
  POLYGON_BLOCK* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(square->box == BOX16(0, 0, 10, 10));
  EXPECT_EQ(Segments(*square, 5), (std::vector<std::pair<int, int>>{{0, 10}}));
  EXPECT_TRUE(Segments(*square, 10).empty());
  EXPECT_EQ(Segments(*square, 0), (std::vector<std::pair<int, int>>{{0, 10}}));
  // The notch spans x 10 to 20 above y 10, so row 20 is cut into two stretches of width 10 while
  // row 5 passes beneath it as one of width 30.
  POLYGON_BLOCK* u = Polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
  EXPECT_EQ(Segments(*u, 20), (std::vector<std::pair<int, int>>{{0, 10}, {20, 10}}));
  EXPECT_EQ(Segments(*u, 5), (std::vector<std::pair<int, int>>{{0, 30}}));
  POLYGON_BLOCK empty;
  EXPECT_TRUE(Segments(empty, 0).empty());
  EXPECT_TRUE(empty.box == BOX16());
  delete square;
  delete u;
}

TEST(PolygonBlock, WindingNumbers) {
  POLYGON_BLOCK* ccw = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  POLYGON_BLOCK* cw = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  // Scan lines are half open: a point on the top edge is outside, one on a
  // rising or falling edge or on a vertex is "on the edge".
  struct {
    ICOORD p;
    // The sign follows the vertex order, while 32767 marks a point on the edge whichever way the
    // ring runs.
    int16_t ccw, cw;
  } cases[] = {{ICOORD(5, 5), 1, -1},       {ICOORD(20, 5), 0, 0},         {ICOORD(10, 5), 32767, 32767},
               {ICOORD(0, 0), 32767, 32767}, {ICOORD(5, 10), 0, 0}, {ICOORD(-1, 10), 0, 0}};
  for (auto& c : cases) {
    EXPECT_EQ(ccw->winding_number(c.p), c.ccw) << c.p.x << "," << c.p.y;
    EXPECT_EQ(cw->winding_number(c.p), c.cw) << c.p.x << "," << c.p.y;
  }
  POLYGON_BLOCK* inner = Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  POLYGON_BLOCK* across = Polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
  POLYGON_BLOCK* away = Polygon({{50, 50}, {60, 50}, {60, 60}});
  EXPECT_TRUE(ccw->contains(*inner));
  EXPECT_FALSE(inner->contains(*ccw));
  EXPECT_FALSE(ccw->contains(*across));
  EXPECT_TRUE(ccw->overlap(*across));
  EXPECT_FALSE(ccw->overlap(*away));
  // The move gives x 3..13 and y -2..8. The rotation vector (0, 1) is a quarter turn taking (x, y)
  // to (-y, x), hence x -8..2 and y 3..13.
  ccw->move(ICOORD(3, -2));
  EXPECT_TRUE(ccw->box == BOX16(3, -2, 13, 8));
  ccw->rotate(FLOAT_POINT{0.0f, 1.0f});
  EXPECT_TRUE(ccw->box == BOX16(-8, 3, 2, 13));
  for (auto* p : {ccw, cw, inner, across, away}) delete p;
}

TEST(PolygonBlock, TextFormRoundTrip) {
  POLYGON_BLOCK* tri = Polygon({{1, 2}, {30, 4}, {5, 60}});
  FILE* f = tmpfile();
  ASSERT_EQ(tri->serialise_text(f), 1);
  rewind(f);
  POLYGON_BLOCK back;
  ASSERT_EQ(back.de_serialise_text(f), 1);
  fclose(f);
  EXPECT_EQ(back.vertices.length(), 3);
  EXPECT_TRUE(back.box == tri->box);
  EXPECT_EQ(back.type, 1);
  delete tri;
}

TEST(PageBlock, CopiesSidesAndBoxOnly) {
  PAGE_BLOCK block;
  ASSERT_EQ(block.init(1, 2, 3, 4), 1);
  block.index = 9;
  PAGE_BLOCK* copy = nullptr;
  ASSERT_EQ(block.deep_copy(&copy), 1);
  EXPECT_EQ(copy->index, 0);
  EXPECT_EQ(copy->left_side.length(), 2);
  EXPECT_TRUE(copy->box == block.box);
  copy->move(ICOORD(10, 10));
  EXPECT_TRUE(copy->box == BOX16(11, 12, 13, 14));
  // The right side starts at (3, 2), so the move by 10 must shift the side points along with the
  // box.
  EXPECT_EQ(static_cast<ICOORDELT*>(copy->right_side.first())->pos, ICOORD(13, 12));
  PAGE_BLOCK::destroy(copy);
}

}  // namespace
