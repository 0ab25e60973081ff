#include <gtest/gtest.h>
#include <math.h>

#include "ccstruct/line_fitters.h"

TEST(Llsq, SlopeAndIntercept) {
  LLSQ l;
  EXPECT_EQ(0.0, l.slope());
  EXPECT_EQ(0.0, l.intercept(0));
  l.add_point(2, 5);
  EXPECT_EQ(0.0, l.slope());
  EXPECT_DOUBLE_EQ(5.0, l.intercept(0));
  l.add_point(4, 9);
  EXPECT_DOUBLE_EQ(2.0, l.slope());
  EXPECT_DOUBLE_EQ(1.0, l.intercept(l.slope()));
  l.reset();
  EXPECT_EQ(0, l.count);
}

TEST(MedianFit, LineWithOneOutlier) {
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(16));
  for (int i = 0; i < 10; ++i) f.add(float(i), 0.5f * i + 3);
  f.add(4.5f, 80);
  float g, c;
  f.fit(&g, &c);
  EXPECT_TRUE(f.fitted);
  EXPECT_NEAR(0.5f, g, 1e-6);
  EXPECT_NEAR(3.0f, c, 1e-5);
  EXPECT_NEAR(0.0f, f.error, 1e-9);
}

TEST(MedianFit, SmallCounts) {
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(4));
  float g = 9, c = 9;
  f.fit(&g, &c);
  EXPECT_EQ(0, g);
  EXPECT_EQ(0, c);
  f.add(3, 7);
  f.fit(&g, &c);
  EXPECT_EQ(0, g);
  EXPECT_EQ(7, c);
  f.add(5, 11);
  f.fit(&g, &c);
  EXPECT_FLOAT_EQ(2, g);
  EXPECT_FLOAT_EQ(1, c);
  f.constrained_fit(&c, 1.0f);
  EXPECT_FLOAT_EQ(5, c);  // (7 + 11 - 8) / 2
  EXPECT_FLOAT_EQ(1, f.error);
}

TEST(MedianFit, AddBeyondCapacityOnlyClearsFitted) {
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(2));
  f.add(0, 0);
  f.add(1, 1);
  float g, c;
  f.fit(&g, &c);
  ASSERT_TRUE(f.fitted);
  f.add(2, 50);
  EXPECT_FALSE(f.fitted);
  EXPECT_EQ(2, f.count());
  f.fit(&g, &c);
  EXPECT_FLOAT_EQ(1, g);
}

TEST(MedianFit, ConstrainedFitIgnoresOutliers) {
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(32));
  for (int i = 0; i < 20; ++i) f.add(float(i), 0.1f * i + (i % 7 == 3 ? 40.0f : 2.0f));
  float c;
  f.constrained_fit(&c, 0.1f);
  EXPECT_NEAR(2.0f, c, 1e-4);
  EXPECT_NEAR(0.0f, f.error, 1e-6);
}

// Below the minimum count only shallow candidates compete and a shallow
// result becomes the flat line through the first point; at or above it the
// limited fit is the plain fit, steep lines included.
TEST(MedianFit, FitLimited) {
  struct Case {
    int points;
    float slope;
    int min_points;
    float want_gradient;
  } cases[] = {
      {6, 0.1f, 1000, 0.0f},  // short and shallow: flat through the first point
      {6, 2.0f, 1000, 2.0f},  // the steep first candidate stays
      {12, 2.0f, 10, 2.0f},
      {12, 0.1f, 10, 0.1f},  // enough points: the real slope, not flattened
  };
  for (const Case& t : cases) {
    MEDIAN_FIT f;
    ASSERT_EQ(1, f.init(t.points));
    for (int i = 0; i < t.points; ++i) f.add(float(i + 1), t.slope * (i + 1) + 4);
    float g, c;
    f.fit_limited(&g, &c, t.min_points, 0.2f);
    EXPECT_NEAR(t.want_gradient, g, 1e-5) << t.points << " " << t.slope;
    if (t.want_gradient == 0) {
      EXPECT_FLOAT_EQ(4 + t.slope, c);
    }
  }
  // Enough points and a first candidate spoilt by outliers: a later pair line
  // must still win (it never could before).
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(20));
  for (int i = 0; i < 20; ++i) f.add(float(i), i < 9 ? 30.0f + 5 * i : 1.0f * i);
  float g, c;
  f.fit(&g, &c);
  float plain_error = f.error, plain_g = g;
  EXPECT_EQ(0.0f, plain_error);
  EXPECT_FLOAT_EQ(1.0f, plain_g);
  f.fit_limited(&g, &c, 5, 0.2f);
  EXPECT_EQ(plain_g, g);
  EXPECT_EQ(plain_error, f.error);
}

TEST(MedianFit, QuadraticThroughParabolaWithOutliers) {
  MEDIAN_FIT f;
  ASSERT_EQ(1, f.init(40));
  for (int i = 0; i < 30; ++i) {
    float x = float(i);
    float y = 0.01f * x * x - 0.2f * x + 5;
    if (i == 7 || i == 19) y += 30;
    f.add(x, y);
  }
  double a;
  float b, c;
  f.fit_quadratic(&a, &b, &c, 1.0f);
  EXPECT_NEAR(0.01, a, 1e-4);
  EXPECT_NEAR(-0.2f, b, 1e-3);
  EXPECT_NEAR(5.0f, c, 1e-2);
  EXPECT_NEAR(0.0f, f.error, 1e-4);
  // Under three points: the line fit with a = 0.
  MEDIAN_FIT g2;
  ASSERT_EQ(1, g2.init(4));
  g2.add(0, 1);
  g2.add(2, 5);
  f.clear();
  g2.fit_quadratic(&a, &b, &c, 1.0f);
  EXPECT_EQ(0, a);
  EXPECT_FLOAT_EQ(2, b);
  EXPECT_FLOAT_EQ(1, c);
}
