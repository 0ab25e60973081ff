/*
 * Checks the plane geometry, curve and rounding helpers against values worked out by hand. The
 * tests need no drawing and share only P, which builds a point whose last member is zero.
 * Comparisons are exact where a helper must hit a value precisely, and use a small tolerance where
 * rounding error is expected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VecInternal.h"

static VecPoint P(double x, double y, double z = 0) { return VecPoint{x, y, z, 0}; }

// Results are not folded into one range: straight down gives 270 while the lower-left diagonal
// gives -135. Two coincident points give 180, not 0.
TEST(VecGeometry, FindAngle) {
  VecPoint o = P(0, 0);
  struct Case {
    VecPoint to;
    double angle;
  } cases[] = {{P(1, 0), 0}, {P(-1, 0), 180}, {P(0, 1), 90}, {P(0, -1), 270}, {P(1, 1), 45}, {P(-1, -1), -135},
               {P(0, 0), 180}};
  for (auto& c : cases) EXPECT_NEAR(V_VecPointFindAngle(&o, &c.to), c.angle, 1e-12);
}

TEST(VecGeometry, QuadrantsAndNormalize) {
  VecPoint ref = P(1, 1), a = P(2, 2), b = P(0, 2), c = P(1, 5);
  EXPECT_EQ(V_VecGetLineQuadNum(&a, &ref), 1);
  EXPECT_EQ(V_VecGetLineQuadNum(&b, &ref), 2);
  // Sharing the reference's x puts the point on an axis, which counts as quadrant 0.
  EXPECT_EQ(V_VecGetLineQuadNum(&c, &ref), 0);
  VecPoint z = P(0, 0, 0), v = P(3, 0, 4);
  V_VecPointNormalize(&z);
  EXPECT_EQ(z.x, 0);
  V_VecPointNormalize(&v);
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(v.z, 0.8);
  VecPoint r;
  VecPoint x = P(1, 0, 0), y = P(0, 1, 0);
  V_VecPointCross(&r, &x, &y);
  EXPECT_EQ(r.z, 1);
}

TEST(VecGeometry, ArcThroughThreePoints) {
  double centre[2], radius, sweep, start;
  // The middle point decides the direction. Passing over (1, 1) goes clockwise round the centre
  // (1, 0), hence -180 from a start of 180; the next arc runs the other way and gives +180.
  V_VecGetVorkArc(centre, &radius, &sweep, &start, P(0, 0), P(1, 1), P(2, 0));
  EXPECT_NEAR(centre[0], 1, 1e-9);
  EXPECT_NEAR(centre[1], 0, 1e-9);
  EXPECT_NEAR(radius, 1, 1e-9);
  EXPECT_NEAR(start, 180, 1e-9);
  EXPECT_NEAR(sweep, -180, 1e-9);
  V_VecGetVorkArc(centre, &radius, &sweep, &start, P(1, 0), P(0, 1), P(-1, 0));
  EXPECT_NEAR(centre[0], 0, 1e-9);
  EXPECT_NEAR(radius, 1, 1e-9);
  EXPECT_NEAR(start, 0, 1e-9);
  EXPECT_NEAR(sweep, 180, 1e-9);
  // Collinear points have no circle through them, which a radius of -1 reports.
  V_VecGetVorkArc(centre, &radius, &sweep, &start, P(0, 0), P(1, 1), P(2, 2));
  EXPECT_EQ(radius, -1);
}

TEST(VecGeometry, BezierToLineWritesElevenSegments) {
  VecPoint p0 = P(0, 0), p1 = P(1, 0), p2 = P(2, 0), p3 = P(3, 0);
  // Room for eleven from/to pairs. With evenly spaced control points the curve is x = 3t, so pair
  // k ends at 0.3k, and the first pair has zero length.
  VecPoint buf[22];
  VecPoint* ptr = buf;
  EXPECT_EQ(V_VecBezierToLine(&p0, &p1, &p2, &p3, &ptr), 1);
  EXPECT_EQ(buf[0].x, buf[1].x);
  for (int k = 0; k <= 10; k++) {
    EXPECT_NEAR(buf[2 * k + 1].x, 0.3 * k, 1e-9);
    EXPECT_EQ(buf[2 * k + 1].y, 0);
  }
}

TEST(VecGeometry, Rounding) {
  EXPECT_EQ(VecRoundHalfTowardZero(2.5), 2);
  EXPECT_EQ(VecRoundHalfTowardZero(-2.5), -2);
  EXPECT_EQ(VecRoundHalfTowardZero(2.6), 3);
  EXPECT_EQ(VecRoundHalfTowardZero(0.5), 0);
  EXPECT_EQ(VecRoundHalfTowardZero(-0.5), 0);
  double s, c;
  // Computed in radians, the cosine of -90 degrees would leave a tiny remainder, so the exact 0 is
  // the point of this check.
  VecExactSinCos(&s, &c, -90);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(c, 0);
  VecPoint in[2] = {P(-1.7, 1.5), P(2.6, 0)};
  VecDevicePoint out[2];
  VecRoundPoints(in, out, 2);
  EXPECT_EQ(out[0].x, -1);
  EXPECT_EQ(out[0].y, 1);
  EXPECT_EQ(out[1].x, 3);
}

TEST(VecGeometry, EllipseAngleKeepsQuadrant) {
  EXPECT_EQ(Docx_EllipseAngle(2, 1, 90), 90);
  EXPECT_NEAR(Docx_EllipseAngle(1, 1, 135), 135, 1e-6);
  EXPECT_NEAR(Docx_EllipseAngle(1, 1, 315), 315, 1e-6);
  // Whole turns are kept as well: 400 must not come back as 40.
  EXPECT_NEAR(Docx_EllipseAngle(1, 1, 400), 400, 1e-6);
  double x, y;
  // Centre (1, 2) with half-axes 3 and 4: at 90 degrees y is 2 + 4 = 6 and x stays 1.
  Docx_PointAtAngle(1, 2, &x, &y, 90, 3, 4);
  EXPECT_NEAR(x, 1, 1e-6);
  EXPECT_NEAR(y, 6, 1e-6);
}
