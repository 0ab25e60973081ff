#include <math.h>

#include <gtest/gtest.h>

#include "wordrec/split_geometry.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

EDGE_POINT Pt(int x, int y) {
  EDGE_POINT p = {};
  p.x = static_cast<int16_t>(x);
  p.y = static_cast<int16_t>(y);
  return p;
}

}  // namespace

TEST(SplitGeometry, TurnAngles) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, x3, y3, angle;
  } cases[] = {
      {"straight", 0, 0, 10, 0, 20, 0, 0},          {"left turn", 0, 0, 10, 0, 10, 10, 90},
      {"right turn", 0, 0, 10, 0, 10, -10, -90},    {"reversal", 0, 0, 10, 0, 0, 0, 180},
      {"zero length", 0, 0, 0, 0, 10, 0, 0},        {"sharp right", 0, 0, 10, 0, 0, -1, -174},
      {"half left", 0, 0, 10, 0, 20, 10, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EDGE_POINT p1 = Pt(c.x1, c.y1), p2 = Pt(c.x2, c.y2), p3 = Pt(c.x3, c.y3);
    EXPECT_EQ(turn_angle(&p1, &p2, &p3), c.angle);
  }
}

TEST(SplitGeometry, XDirection) {
  struct Case {
    int px, x, nx, direction;
  } cases[] = {{0, 5, 10, 1}, {5, 5, 10, 1}, {10, 5, 0, -1}, {10, 10, 0, -1}, {5, 5, 5, 0}, {0, 5, 0, 0}, {10, 5, 10, 0}};
  for (const Case& c : cases) {
    EDGE_POINT prev = Pt(c.px, 0), point = Pt(c.x, 1), next = Pt(c.nx, 2);
    point.prev_point = &prev;
    point.next_point = &next;
    EXPECT_EQ(x_direction(&point), c.direction) << c.px << " " << c.x << " " << c.nx;
  }
}

TEST(SplitGeometry, CandidatePoints) {
  Engine e;
  HEAP* heap = nullptr;
  ASSERT_EQ(MakeHeap(50, &heap), 1);
  // A flat ring offers nothing.
  CHOP_BLOB* flat = MakeBlob({{{0, 0}, {10, 0}, {20, 0}}});
  collect_outline_split_points(&e.instance, flat->first_outline, heap);
  EXPECT_EQ(HeapSize(heap), 0);
  // An 'n'-like ring: the inside corners of the arch are the sharpest points.
  CHOP_BLOB* arch = MakeBlob({{{0, 0}, {10, 0}, {10, 80}, {30, 80}, {30, 0}, {40, 0}, {40, 100}, {0, 100}}});
  collect_outline_split_points(&e.instance, arch->first_outline, heap);
  ASSERT_GT(HeapSize(heap), 0);
  float key;
  void* data;
  ASSERT_EQ(HeapPop(heap, &key, &data), 0);
  EDGE_POINT* best = static_cast<EDGE_POINT*>(data);
  EXPECT_EQ(key, -90.0f);
  EXPECT_EQ(best->y, 80);
  while (HeapPop(heap, &key, &data) == 0) EXPECT_GE(key, -90.0f);
  // Fill guard: never more than 48 points.
  for (int i = 0; i < 60; ++i) offer_low_point(&e.instance, heap, arch->first_outline->first_point->next_point->next_point->next_point->next_point);
  EXPECT_LE(HeapSize(heap), 48);
  FreeHeap(heap);
  FreeBlob(flat);
  FreeBlob(arch);
}

TEST(SplitGeometry, PointsAtAVerticalLine) {
  // A diamond touching x = 20 at one vertex gets a copy of it for each edge.
  CHOP_BLOB* diamond = MakeBlob({{{0, 10}, {10, 0}, {20, 10}, {10, 20}}});
  ASSERT_EQ(insert_points_at_x(diamond->first_outline, 20), 1);
  EXPECT_EQ(RingLength(diamond->first_outline->first_point), 6);
  // A line through the middle of a rectangle cuts both long sides.
  CHOP_BLOB* rect = MakeBlob({Rect(0, 0, 30, 20)});
  ASSERT_EQ(insert_points_at_x(rect->first_outline, 12), 1);
  auto states = Snapshot(rect->first_outline->first_point);
  ASSERT_EQ(states.size(), 6u);
  EXPECT_EQ(states[1].x, 12);
  EXPECT_EQ(states[1].y, 0);
  EXPECT_EQ(states[4].x, 12);
  EXPECT_EQ(states[4].y, 20);
  Engine e;
  HEAP* heap = nullptr;
  ASSERT_EQ(MakeHeap(50, &heap), 1);
  add_split_points_at_x(&e.instance, rect->first_outline, heap, 12);
  EXPECT_EQ(HeapSize(heap), 1);  // the rightward one on the bottom side
  FreeHeap(heap);
  FreeBlob(diamond);
  FreeBlob(rect);
}

TEST(SplitGeometry, CrossingTests) {
  struct Case {
    const char* name;
    int ax, ay, bx, by, cx, cy, dx, dy;
    bool cross;
  } cases[] = {
      {"proper", 0, 0, 10, 0, 5, -5, 5, 5, true},   {"apart", 0, 0, 10, 0, 15, -5, 15, 5, false},
      {"touching", 0, 0, 10, 0, 10, -5, 10, 5, false}, {"collinear", 0, 0, 10, 0, 5, 0, 15, 0, false},
      {"end on the line", 0, 0, 10, 0, 5, 0, 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EDGE_POINT a = Pt(c.ax, c.ay), b = Pt(c.bx, c.by), cc = Pt(c.cx, c.cy), d = Pt(c.dx, c.dy);
    EXPECT_EQ(segments_cross(&a, &b, &cc, &d), c.cross);
  }
  CHOP_BLOB* rect = MakeBlob({Rect(20, 0, 30, 20)});
  EDGE_POINT a = Pt(0, 10), b = Pt(25, 10), far = Pt(10, 10);
  EXPECT_TRUE(segment_crosses_ring(&a, &b, rect->first_outline->first_point));
  EXPECT_FALSE(segment_crosses_ring(&a, &far, rect->first_outline->first_point));
  FreeBlob(rect);
}

TEST(SplitGeometry, SmallPieces) {
  Engine e;
  // A small notch: cutting across its mouth cuts off little area; cutting
  // across the whole bar does not.
  EDGE_POINT* ring = MakeRing({{0, 0}, {100, 0}, {100, 100}, {52, 100}, {52, 90}, {48, 90}, {48, 100}, {0, 100}});
  EDGE_POINT* p3 = PointAt(ring, 3);
  EDGE_POINT* p6 = PointAt(ring, 6);
  EXPECT_TRUE(piece_is_small(&e.instance, p3, p6));
  EDGE_POINT* p1 = PointAt(ring, 1);
  EDGE_POINT* p7 = PointAt(ring, 7);
  EXPECT_FALSE(piece_is_small(&e.instance, p1, p7));
  EXPECT_FALSE(ring_part_area_is_small(&e.instance, PointAt(ring, 0), PointAt(ring, 3)));
  FreeRing(ring);
}

TEST(SplitGeometry, VerticalPartners) {
  Engine e;
  // The top side has no point above (10, 0): one is inserted there.
  CHOP_BLOB* blob = MakeBlob({{{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}}});
  EDGE_POINT* s = PointAt(blob->first_outline->first_point, 1);
  EDGE_POINT* partner = nullptr;
  ASSERT_EQ(project_point_vertically(&e.instance, s, blob->first_outline->first_point, &partner, true), 1);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->x, 10);
  EXPECT_EQ(partner->y, 20);
  EXPECT_EQ(RingLength(s), 6);
  // An existing point right above is taken as it is.
  CHOP_BLOB* bar = MakeBlob({{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 20}, {20, 20}, {10, 20}, {0, 20}}});
  EDGE_POINT* s2 = PointAt(bar->first_outline->first_point, 1);
  partner = nullptr;
  ASSERT_EQ(project_point_vertically_plain(&e.instance, s2, bar->first_outline->first_point, &partner), 1);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner, PointAt(bar->first_outline->first_point, 6));
  EXPECT_EQ(RingLength(s2), 8);
  // Without creep one point at most is accepted.
  int64_t best = 100000;
  EXPECT_EQ(closest_point_along(&e.instance, s2, PointAt(bar->first_outline->first_point, 5), &best, false),
            PointAt(bar->first_outline->first_point, 5));
  FreeBlob(blob);
  FreeBlob(bar);
}

TEST(SplitGeometry, Grades) {
  Engine e;
  EDGE_POINT a = Pt(0, 0), b = Pt(3, 4);
  a.prev_point = a.next_point = &b;
  b.prev_point = b.next_point = &a;
  CHOP_SPLIT split = {&a, &b};
  EXPECT_FLOAT_EQ(split_length_grade(&e.instance, &split), sqrtf(43.0f) * 0.5f);
  int16_t nested[4] = {0, 100, 20, 40};
  EXPECT_FLOAT_EQ(overlap_grade(&e.instance, nested), 100.0f);
  int16_t apart[4] = {0, 40, 50, 100};
  EXPECT_FLOAT_EQ(overlap_grade(&e.instance, apart), 0.0f);
  int16_t lopsided[4] = {0, 1000, 1000, 1001};
  EXPECT_FLOAT_EQ(centre_grade(&e.instance, lopsided), 25.0f);
  int16_t wide[4] = {0, 40, 40, 80};
  EXPECT_FLOAT_EQ(width_change_grade(&e.instance, wide), 0.0f);
  int16_t narrow[4] = {0, 10, 5, 10};
  EXPECT_FLOAT_EQ(width_change_grade(&e.instance, narrow), 100.0f);
  // Both pieces strictly inside the span.
  CHOP_BLOB* blob = MakeBlob({Rect(10, 0, 20, 20)});
  EDGE_POINT* r = blob->first_outline->first_point;
  CHOP_SPLIT inside = {PointAt(r, 0), PointAt(r, 2)};
  EXPECT_FLOAT_EQ(split_box_grade(&e.instance, &inside, 0, 30), 999.0f);
  EXPECT_LT(split_box_grade(&e.instance, &inside, 10, 20), 999.0f);
  // Two ends turning sharply right: their angles sum below -360 only past a
  // full reversal, which cannot happen; -179 each gives (360 - 358) x 0.06.
  EDGE_POINT p = Pt(0, 0), q = Pt(10, 0), s = Pt(0, -1);
  q.prev_point = &p;
  q.next_point = &s;
  CHOP_SPLIT sharp = {&q, &q};
  EXPECT_NEAR(split_sharpness_grade(&e.instance, &sharp), (360.0f - 348.0f) * 0.06f, 1e-4);
  FreeBlob(blob);
}

// A point 50000 and 60000 rows from a segment's ends: their squared
// distances go past 32 bits (undefined behaviour the sanitizer reports)
// and the nearer end is still taken.
TEST(SplitGeometry, FarEndsAreMeasuredWithoutOverflow) {
  Engine e;
  CHOP_BLOB* bar = MakeBlob({{{0, 20000}, {0, 30000}, {10, 30000}, {10, 20000}}});
  EDGE_POINT* a = PointAt(bar->first_outline->first_point, 0);
  EDGE_POINT* b = PointAt(bar->first_outline->first_point, 1);
  EDGE_POINT point = {};
  point.x = 0;
  point.y = -30000;
  EDGE_POINT* out = nullptr;
  ASSERT_EQ(nearest_point_on_segment(&e.instance, &point, a, b, &out), 1);
  EXPECT_EQ(out, a);
  out = nullptr;
  ASSERT_EQ(nearest_point_on_segment(&e.instance, &point, b, a, &out), 1);
  EXPECT_EQ(out, a);
  FreeBlob(bar);
}
