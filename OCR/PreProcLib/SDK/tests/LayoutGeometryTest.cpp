/*
 * Checks the polygon outline operations and the layout geometry helpers on shapes small enough to
 * work out by hand. Outlines and blobs come from the builders in layout_builders.h. Outline points
 * form a ring of edge vectors, so a test walks them from last->next until it is back there.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "layout/layout_geometry.h"
#include "layout_builders.h"
#include "textord/polygon_outline_ops.h"

namespace {

TEST(PolygonOutlineOps, BoxTakesFloorAndCeilingOfCorners) {
  OUTLINE* o = Polygon({{2.5f, 1.0f}, {7.2f, 1.0f}, {7.2f, 4.5f}, {2.5f, 4.5f}});
  // Low corners round down and high ones up: 2.5 to 2, 7.2 to 8, 4.5 to 5.
  BOX16 box = polygon_outline_box(o);
  EXPECT_EQ(box, BOX16(2, 1, 8, 5));
  o->box = BOX16(0, 0, 3, 3);  // the stored box widens it
  EXPECT_EQ(polygon_outline_box(o), BOX16(0, 0, 8, 5));
  OUTLINE::destroyer(o);
}

TEST(PolygonOutlineOps, CollinearRunsCollapseIntoOneEdge) {
  // Three edges along the bottom, then up, back and down.
  OUTLINE* o = Polygon({{0, 0}, {3, 0}, {6, 0}, {9, 0}, {9, 5}, {0, 5}});
  // The points at x = 3 and x = 6 go, and the three edges of length 3 add up to the single vector
  // (9, 0) looked for below.
  merge_collinear_edges(o);
  EXPECT_EQ(o->points.length(), 4);
  POLY_POINT* first = o->points.first_point();
  bool found = false;
  // Taken from the list after the merge, since merging may remove points.
  DLINK* p = o->points.last->next;
  do {
    auto* pp = static_cast<POLY_POINT*>(p);
    if (pp->vec.y == 0 && pp->vec.x == 9) found = true;
    p = p->next;
  } while (p != o->points.last->next);
  EXPECT_TRUE(found);
  (void)first;
  OUTLINE::destroyer(o);
}

struct AngleCase {
  float degrees;
  bool joined;
};

// The turn at b is the angle tested; joining removes one point. At 180 degrees the second edge
// runs straight back over the first, so it is parallel to it yet must not be joined.
TEST(PolygonOutlineOps, JoinsWithinAboutEightDegrees) {
  for (AngleCase c : {AngleCase{5, true}, AngleCase{10, false}, AngleCase{180, false}}) {
    float r = c.degrees * 3.14159265f / 180;
    FLOAT_POINT a{0, 0}, b{10, 0}, d{10 + 10 * cosf(r), 10 * sinf(r)};
    OUTLINE* o = Polygon({a, b, d, {0, -20}});
    int before = o->points.length();
    merge_collinear_edges(o);
    EXPECT_EQ(o->points.length(), c.joined ? before - 1 : before) << c.degrees;
    OUTLINE::destroyer(o);
  }
}

TEST(PolygonOutlineOps, UprightEdgesCountedBySide) {
  OUTLINE_LIST list;
  list.append_element(Polygon({{0, 0}, {4, 0}, {4, 20}, {0, 20}}));
  int32_t left = 0, right = 0;
  count_vertical_edges(&list, 4, 10, &left, &right);  // edges at x = 4 touch x0
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  // Moving the start from 4 to -1 puts both upright edges, x = 0 and x = 4, in the right count.
  count_vertical_edges(&list, -1, 10, &left, &right);
  EXPECT_EQ(right, 2);
  // A null list only has to be tolerated; the counts are not checked.
  count_vertical_edges(nullptr, 0, 1, &left, &right);
}

TEST(LayoutGeometry, PointListDirectionAndPolygonTest) {
  LAYOUT_POINT two[2] = {{0, 0}, {3, 4}};
  LAYOUT_POINT first{};
  float dir[2] = {};
  ASSERT_EQ(point_list_direction(two, 2, &first, dir), 1);
  // The direction has unit length: (3, 4) divided by 5.
  EXPECT_FLOAT_EQ(dir[0], 0.6f);
  EXPECT_FLOAT_EQ(dir[1], 0.8f);
  EXPECT_EQ(point_list_direction(two, 1, &first, dir), -1);
  LAYOUT_POINT line[6] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  ASSERT_EQ(point_list_direction(line, 6, &first, dir), 1);
  EXPECT_FLOAT_EQ(dir[0], 1.0f);
  LAYOUT_POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  LAYOUT_POINT in{5, 5}, out{15, 5};
  EXPECT_EQ(point_in_polygon(square, 4, &in), 1);
  EXPECT_EQ(point_in_polygon(square, 4, &out), 0);
  EXPECT_EQ(point_in_polygon(square, 0, &in), 0);
  LAYOUT_POINT pts[3] = {{5, 2}, {1, 9}, {3, 0}};
  engine_qsort(pts, 3, sizeof(LAYOUT_POINT), compare_points_by_x);
  EXPECT_EQ(pts[0].x, 1);
  engine_qsort(pts, 3, sizeof(LAYOUT_POINT), compare_points_by_y);
  EXPECT_EQ(pts[0].y, 0);
}

TEST(LayoutGeometry, RenderShrinksTallBlobsAndAdvances) {
  BLOBNBOX* blob = RectBox(0, 0, 32, 64);
  std::vector<float> raster(100 * 32, 0.0f);
  int32_t offset = 3;
  render_blob_outlines(blob, raster.data(), 100, 32, &offset);
  // The 64-high blob is halved to fit 32 rows, so its width becomes 16, and 2 columns of space
  // follow. The raster is stored column by column, 32 values each: 3 * 32 + 31 is the top of
  // column 3.
  EXPECT_EQ(offset, 3 + 16 + 2);
  EXPECT_EQ(raster[3 * 32 + 0], 1.0f);   // bottom-left corner at the offset
  EXPECT_EQ(raster[3 * 32 + 31], 1.0f);  // the left side reaches the top row
  // A point inside the shape stays 0, as only outlines are drawn.
  EXPECT_EQ(raster[10 * 32 + 10], 0.0f);
  C_BLOB::destroyer(blob->outline_blob);
  BLOBNBOX::destroyer(blob);
}

TEST(LayoutGeometry, CompatibilityOfNodesAndGroups) {
  BLOBNBOX* a = RectBox(0, 0, 10, 20);
  BLOBNBOX* b = RectBox(12, 0, 22, 20);
  LAYOUT_NODE* n = new_layout_nodes(2);
  n[0].blob = a;
  n[1].blob = b;
  n[0].stroke_width = 2;
  n[1].stroke_width = 7;
  int32_t relation = -5;
  EXPECT_FALSE(nodes_compatible(&n[0], &n[1], &relation));
  // A refusal must leave the caller's relation untouched. Strokes of 2 and 7 are refused, 2 and 5
  // accepted.
  EXPECT_EQ(relation, -5);
  n[1].stroke_width = 5;
  EXPECT_TRUE(nodes_compatible(&n[0], &n[1], &relation));
  EXPECT_EQ(relation, 1);
  n[0].group_next = &n[1];
  NODE_GROUP groups[2] = {{&n[0], 0, 0}, {nullptr, 0, 0}};
  // The second group has no nodes and must be passed over. The first averages strokes 2 and 5 to
  // 3.5, and its side of 20 is the height of both boxes.
  average_node_groups(2, groups);
  EXPECT_EQ(groups[0].group_side, 20);
  EXPECT_FLOAT_EQ(groups[0].group_stroke, 3.5f);
  // Each pair differs in one respect: thin and thick only in stroke, thin and big only in side.
  NODE_GROUP thin{nullptr, 1.0f, 20}, thick{nullptr, 4.0f, 20}, big{nullptr, 1.0f, 101};
  EXPECT_FALSE(node_groups_compatible(&thin, &thick));
  EXPECT_FALSE(node_groups_compatible(&thin, &big));
  EXPECT_EQ(layout_status_ok(), 1);
  EXPECT_EQ(layout_status_none(), 0);
  free_layout_nodes(n);
  for (BLOBNBOX* x : {a, b}) {
    // The outline blob is released first, while the box that points to it still exists.
    C_BLOB::destroyer(x->outline_blob);
    BLOBNBOX::destroyer(x);
  }
}

}  // namespace
