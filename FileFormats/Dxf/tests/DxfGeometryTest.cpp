// Matrices, the arbitrary axis algorithm, arc angles and rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "dxf.h"

using namespace vfdxf;

namespace {

// The rows of the matrix are the images of the x and y axes. A normal close to the z axis takes Y
// x N as its x axis, so (0, 0, -1) gives (-1, 0, 0); others take Z x N, so (1, 0, 0) gives (0, 1,
// 0). The y axis is then N x Ax.
TEST(DxfGeometry, ArbitraryAxes) {
  struct Case {
    VecPoint n, ax, ay;
  } cases[] = {
      {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
      {{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}},
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    VecMatrix m;
    ASSERT_EQ(ArbitraryAxisMatrix(&m, &c.n, nullptr), 1);
    EXPECT_NEAR(m.m[0][0], c.ax.x, 1e-12);
    EXPECT_NEAR(m.m[0][1], c.ax.y, 1e-12);
    EXPECT_NEAR(m.m[0][2], c.ax.z, 1e-12);
    EXPECT_NEAR(m.m[1][0], c.ay.x, 1e-12);
    EXPECT_NEAR(m.m[1][1], c.ay.y, 1e-12);
    EXPECT_NEAR(m.m[1][2], c.ay.z, 1e-12);
  }
  // A null origin is accepted, as in the calls above, but a null result matrix is refused.
  EXPECT_EQ(ArbitraryAxisMatrix(nullptr, &cases[0].n, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(DxfGeometry, ExtrusionsOfAnyLengthGiveAUnitZAxis) {
  const VecPoint n = {1, 1, 1, 0};
  VecMatrix m;
  ASSERT_EQ(ArbitraryAxisMatrix(&m, &n, nullptr), 1);
  // The normal has length sqrt(3). Scaled to unit length it sends (0, 0, 3) to (sqrt(3), sqrt(3),
  // sqrt(3)), still 3 long; used as it stands it would stretch the point to about 5.2.
  VecPoint up = {0, 0, 3, 0};
  TransformPoint(&up, &m);
  EXPECT_NEAR(VectorLength(&up), 3, 1e-12);
  EXPECT_NEAR(up.x, std::sqrt(3.0), 1e-12);
}

TEST(DxfGeometry, ArbitraryAxisAboutAnOrigin) {
  const VecPoint n = {0, 0, -1, 0}, origin = {2, 0, 0, 0};
  VecMatrix m;
  ASSERT_EQ(ArbitraryAxisMatrix(&m, &n, &origin), 1);
  // Relative to the origin the point is (1, 1); flipping x gives (-1, 1), and adding the origin
  // back gives (1, 1).
  VecPoint p = {3, 1, 0, 0};
  TransformPoint(&p, &m);
  EXPECT_NEAR(p.x, 1, 1e-12);  // turned about x = 2
  EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST(DxfGeometry, Inverse) {
  VecMatrix mirror, scale, inv;
  MatrixScale(&mirror, -1, 1, 1);
  // A mirror, with determinant -1, gets null and not an inverse, so callers must check the result
  // even for matrices that are not singular.
  EXPECT_EQ(MatrixInvert(&inv, &mirror), nullptr);
  MatrixScale(&scale, 2, 2, 2);
  // Row 3 holds the translation. The product below checks that it is undone too, which the two
  // diagonal values alone would not show.
  scale.m[3][0] = 4;
  ASSERT_NE(MatrixInvert(&inv, &scale), nullptr);
  EXPECT_DOUBLE_EQ(inv.m[0][0], 0.5);
  EXPECT_DOUBLE_EQ(inv.m[2][2], 0.5);
  VecMatrix product;
  MatrixMultiply(&product, &scale, &inv);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, 1e-12);
}

TEST(DxfGeometry, ArcAngles) {
  struct Case {
    double start, end, wantStart, wantSweep;
  } cases[] = {{-90, 90, 270, 180}, {350, 10, 350, 20}, {0, 360, 0, 360}, {90, 90, 90, 0}, {720, -720, 0, 360},
               {1e99, 5, 0, 0}};
  for (const Case& c : cases) {
    double s = c.start, e = c.end;
    // The second argument goes in as the end angle and comes out as the sweep: 350 to 10 becomes
    // start 350, sweep 20. Equal angles give 0, while ends that differ by whole turns, such as 0
    // and 360 or 720 and -720, give the full 360.
    NormalizeArcAngles(&s, &e);
    // At this size subtracting 360 leaves a double unchanged, so reducing it step by step would
    // never end. The wanted values in the table are not used for this case.
    if (c.start == 1e99) {  // a hostile angle ends in range, quickly
      EXPECT_GE(s, 0);
      EXPECT_LT(s, 360);
      continue;
    }
    EXPECT_DOUBLE_EQ(s, c.wantStart) << c.start << " " << c.end;
    EXPECT_DOUBLE_EQ(e, c.wantSweep) << c.start << " " << c.end;
  }
}

TEST(DxfGeometry, Rounding) {
  struct Case {
    double in, out;
  } cases[] = {{1.23456, 1.2346}, {-1.23456, -1.2345}, {0.00005, 0}, {2.5, 2.5}};
  for (const Case& c : cases) {
    VecPoint p = {c.in, c.in, c.in, 7};
    RoundPoints(&p, 1);
    EXPECT_DOUBLE_EQ(p.x, c.out) << c.in;
    EXPECT_DOUBLE_EQ(p.z, c.out);
    EXPECT_EQ(p.word, 7);
  }
}

TEST(DxfGeometry, LineIntersection) {
  const VecPoint a = {0, 0, 3, 0}, b = {1, 1, 0, 0}, c = {0, 1, 0, 0}, d = {1, 0, 0, 0};
  VecPoint out = {};
  ASSERT_EQ(IntersectLines(&out, &a, &b, &c, &d), 1);
  EXPECT_DOUBLE_EQ(out.x, 0.5);
  EXPECT_DOUBLE_EQ(out.y, 0.5);
  // The height is that of the first point, not interpolated: halfway from a to b it would be 1.5.
  EXPECT_DOUBLE_EQ(out.z, 3);
  const VecPoint e = {0, 1, 0, 0}, f = {1, 2.00005, 0, 0};
  // The slopes are 1 and 1.00005, which differ by less than the tolerance.
  EXPECT_EQ(IntersectLines(&out, &a, &b, &e, &f), 0);  // parallel within 1e-4
  const VecPoint g = {0, 0, 0, 0}, h = {0, 5, 0, 0};
  EXPECT_EQ(IntersectLines(&out, &g, &h, &c, &d), 0);  // vertical
}

TEST(DxfGeometry, Vectors) {
  VecPoint tiny = {1e-7, 0, 0, 0};
  // A vector too short to have a direction is refused and left as it was, so the caller can still
  // use it.
  EXPECT_EQ(Normalize(&tiny), nullptr);
  EXPECT_EQ(tiny.x, 1e-7);
  VecPoint v = {3, 4, 0, 0};
  EXPECT_DOUBLE_EQ(VectorLength(&v), 5);
  ASSERT_NE(Normalize(&v), nullptr);
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_EQ(VectorLength(nullptr), -1);
  EXPECT_EQ(VectorIsZero(&tiny), 1);
  VecPoint x = {1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {};
  double a1, a2, a3;
  // The z axis is an output, filled with x cross y, here (0, 0, 1).
  ASSERT_EQ(CoordinateSystemAngles(&x, &y, &z, &a1, &a2, &a3), 1);
  EXPECT_DOUBLE_EQ(z.z, 1);
  EXPECT_DOUBLE_EQ(a1, 0);
}

// Brace groups nested past the depth the parser keeps still close in step:
// the text after the deep groups has its own group's format again.
TEST(DxfMTextCodes, GroupsPastTheKeptDepthCloseInStep) {
  const std::string in = "{\\H2x;a" + std::string(70, '{') + "b" + std::string(70, '}') + "c}d";
  int underline = 0, charSet = 0;
  std::string face;
  std::vector<MTextRun> runs;
  EXPECT_EQ(ParseMTextCodes(in, &underline, &face, &charSet, &runs), "abcd");
  // Finds the height through the one run holding the letter. A letter missing from the runs gives
  // -1, which matches no expected height.
  auto heightOf = [&](char c) {
    for (const MTextRun& r : runs)
      if (r.text.find(c) != std::string::npos) return r.height;
    return -1.0;
  };
  EXPECT_DOUBLE_EQ(heightOf('a'), 2);
  EXPECT_DOUBLE_EQ(heightOf('c'), 2);
  EXPECT_DOUBLE_EQ(heightOf('d'), 1);
}

}  // namespace
