/*
 * Flattens circles, arcs, pies, chords, Bezier chains and splines into point lists and checks the
 * number of points, their type bytes and a few positions. Each test builds an object in memory,
 * passes its header to V_VecCreatePolyPoint, and reads the result from a List, which frees the
 * arrays when it leaves scope. No drawing is needed. The last two tests cover refused input, where
 * the output must stay as it was, and repeated freeing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VecInternal.h"
#include "VecTestUtil.h"

namespace {
// Starts empty so that the destructor can run even when creation failed or an ASSERT left the test
// early.
struct List {
  VecPolyPoint p{0, nullptr, nullptr};
  ~List() { V_VecFreePolyPoint(&p); }
  std::vector<int> Types() const { return std::vector<int>(p.types, p.types + p.count); }
};

// T must have a member named header. Kind and size are written after V_VecInitObject so that
// nothing it puts in the header can replace them.
template <typename T>
T Obj(uint32_t kind) {
  T o{};
  V_VecInitObject(&o.header);
  o.header.kind = kind;
  o.header.uStructSize = sizeof(T);
  return o;
}
}  // namespace

TEST(VecPolyPoint, CircleOfRadiusZero) {
  auto c = Obj<VecCircleObject>(VEC_KIND_CIRCLE);
  c.centre = {3, 4, 5, 0};
  List l;
  ASSERT_EQ(V_VecCreatePolyPoint(&c.header, &l.p), 1);
  ASSERT_EQ(l.p.count, 13);
  // 13 points are one start plus four cubics of three points each. Only the first and last types
  // differ from the rest. A zero radius still gives the full list, with the points on the centre.
  std::vector<int> t(13, 4);
  t[0] = 6;
  t[12] = 5;
  EXPECT_EQ(l.Types(), t);
  for (int i = 0; i < 13; i++) {
    EXPECT_EQ(l.p.points[i].x, 3);
    EXPECT_EQ(l.p.points[i].z, 5);
  }
}

// The count is 1 plus 3 for each started quarter turn: 100 degrees needs two cubics, so 1 + 2 * 3
// = 7. A sweep of 450 is held to the full circle's 13, and the sign of the sweep does not change
// the count.
TEST(VecPolyPoint, ArcPointCounts) {
  struct Case {
    double sweep;
    int count;
  } cases[] = {{0, 1}, {90, 4}, {100, 7}, {360, 13}, {450, 13}, {-100, 7}};
  for (auto& c : cases) {
    auto a = Obj<VecArcObject>(VEC_KIND_ARC);
    a.radius = 10;
    a.start = 0;
    a.sweep = c.sweep;
    List l;
    ASSERT_EQ(V_VecCreatePolyPoint(&a.header, &l.p), 1);
    EXPECT_EQ(l.p.count, c.count) << c.sweep;
    EXPECT_EQ(l.p.types[0], 6);
  }
  auto a = Obj<VecArcObject>(VEC_KIND_ARC);
  a.radius = 10;
  a.sweep = 90;
  List l;
  V_VecCreatePolyPoint(&a.header, &l.p);
  EXPECT_NEAR(l.p.points[0].x, 10, 1e-6);
  EXPECT_NEAR(l.p.points[3].y, 10, 1e-6);
  // The cubic passes through the arc at a quarter of its angle.
  const VecPoint* p = l.p.points;
  double t = 0.25, u = 0.75;
  double x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
  // The arc spans 90 degrees, so a quarter of it is 22.5 degrees and x must be near 9.239.
  EXPECT_NEAR(x, 10 * std::cos(22.5 * M_PI / 180), 1e-4);
}

TEST(VecPolyPoint, PieAndChord) {
  auto pie = Obj<VecPieObject>(VEC_KIND_PIE);
  pie.radius = 5;
  pie.sweep = 90;
  List lp;
  ASSERT_EQ(V_VecCreatePolyPoint(&pie.header, &lp.p), 1);
  // Four points for the quarter arc, then two more for the straight sides; the last one returns to
  // the arc's start.
  EXPECT_EQ(lp.Types(), (std::vector<int>{6, 4, 4, 4, 2, 3}));
  EXPECT_EQ(lp.p.points[5].x, lp.p.points[0].x);
  auto chord = pie;
  // Flattening receives just a header pointer, so changing the kind is enough to have the same
  // data read as a chord. It closes with one side: 4 + 1 = 5 points.
  chord.header.kind = VEC_KIND_CHORD;
  List lc;
  ASSERT_EQ(V_VecCreatePolyPoint(&chord.header, &lc.p), 1);
  EXPECT_EQ(lc.p.count, 5);
}

TEST(VecPolyPoint, BezierChainsSample65PerSegment) {
  std::vector<VecPoint> pts = {{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 2, 0, 0}, {3, 0, 0, 0},
                               {4, -2, 0, 0}, {5, -2, 0, 0}, {6, 0, 0, 0}};
  auto b = Obj<VecPolylineObject>(VEC_KIND_BEZIER);
  b.points = pts.data();
  b.count = 4;
  List l4;
  ASSERT_EQ(V_VecCreatePolyPoint(&b.header, &l4.p), 1);
  EXPECT_EQ(l4.p.count, 65);
  EXPECT_EQ(l4.p.points[0].x, 0);
  EXPECT_EQ(l4.p.types[0], 6);
  EXPECT_EQ(l4.p.types[64], 2);
  // Sampling stops short of the segment's end point at x = 3, so the last sample must stay below
  // it.
  EXPECT_LT(l4.p.points[64].x, 3);
  b.count = 7;
  List l7;
  ASSERT_EQ(V_VecCreatePolyPoint(&b.header, &l7.p), 1);
  EXPECT_EQ(l7.p.count, 130);

  // Zero segments is a valid, empty curve: the call succeeds and allocates no points.
  auto t = Obj<VecTypedBezierObject>(VEC_KIND_TYPED_BEZIER);
  List empty;
  ASSERT_EQ(V_VecCreatePolyPoint(&t.header, &empty.p), 1);
  EXPECT_EQ(empty.p.count, 0);
  EXPECT_EQ(empty.p.points, nullptr);
}

TEST(VecPolyPoint, SplinesPassThroughTheirPoints) {
  std::vector<VecPoint> pts = {{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 0, 0, 0}};
  auto s = Obj<VecSplineObject>(VEC_KIND_SPLINE);
  s.points = pts.data();
  s.count = 3;
  List l;
  ASSERT_EQ(V_VecCreatePolyPoint(&s.header, &l.p), 1);
  // Two spans of 60 steps plus the final point make 121, so index 60 falls exactly on the middle
  // point.
  ASSERT_EQ(l.p.count, 121);
  EXPECT_NEAR(l.p.points[60].x, 10, 1e-9);
  EXPECT_NEAR(l.p.points[60].y, 10, 1e-9);
  EXPECT_NEAR(l.p.points[120].x, 20, 1e-9);
  // With this flag the curve keeps its two ends but is merely pulled towards the middle point, so
  // y at the halfway sample lies between 0 and 10.
  s.flags = 0x20;
  List b;
  ASSERT_EQ(V_VecCreatePolyPoint(&s.header, &b.p), 1);
  ASSERT_EQ(b.p.count, 121);
  EXPECT_EQ(b.p.points[0].x, 0);
  EXPECT_EQ(b.p.points[120].x, 20);
  EXPECT_GT(b.p.points[60].y, 0);
  EXPECT_LT(b.p.points[60].y, 10);
}

TEST(VecPolyPoint, UnflattenableKindsAndFreeing) {
  VecLineObject line = Line(0, 0, 1, 1);
  // The count of 7 is a marker: a refused call must not write to the output. Nothing is allocated
  // here, so no List is needed.
  VecPolyPoint keep{7, nullptr, nullptr};
  EXPECT_EQ(V_VecCreatePolyPoint(&line.header, &keep), VK_ERR_VEC_BAD_KIND);
  EXPECT_EQ(keep.count, 7);
  EXPECT_EQ(V_VecCreatePolyPoint(nullptr, &keep), VK_ERR_INVALID_PARAMETER);
  auto s = Obj<VecSplineObject>(VEC_KIND_SPLINE);
  EXPECT_EQ(V_VecCreatePolyPoint(&s.header, &keep), VK_ERR_INVALID_PARAMETER);
  V_VecFreePolyPoint(nullptr);
  List l;
  auto c = Obj<VecCircleObject>(VEC_KIND_CIRCLE);
  V_VecCreatePolyPoint(&c.header, &l.p);
  V_VecFreePolyPoint(&l.p);
  // Freeing must reset the list, because it is freed twice here and a third time by the destructor
  // of List.
  V_VecFreePolyPoint(&l.p);
  EXPECT_EQ(l.p.count, 0);
}

TEST(VecPolyPoint, BadSegmentDegreesAreRefused) {
  std::vector<VecPoint> pts(4, VecPoint{1, 1, 0, 0});
  // The second degree is 0, which makes the whole curve invalid even though the first segment is
  // good. With segmentCount lowered to 1 the bad entry is no longer read, and the four points
  // serve one cubic.
  uint32_t degrees[2] = {3, 0};
  auto t = Obj<VecTypedBezierObject>(VEC_KIND_TYPED_BEZIER);
  t.points = pts.data();
  t.segmentCount = 2;
  t.degrees = degrees;
  VecPolyPoint keep{0, nullptr, nullptr};
  EXPECT_EQ(V_VecCreatePolyPoint(&t.header, &keep), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(keep.points, nullptr);
  t.segmentCount = 1;
  List l;
  ASSERT_EQ(V_VecCreatePolyPoint(&t.header, &l.p), 1);
  EXPECT_EQ(l.p.count, 65);
}
