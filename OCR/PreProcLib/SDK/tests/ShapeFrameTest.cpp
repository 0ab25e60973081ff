// Crossing conventions, interpolation, crossing lists and the blob helpers
// every shape test reads its blob through.
#include <gtest/gtest.h>

#include "shape_builders.h"

namespace unit_ShapeFrameTest {

using namespace shape_test;

namespace {

struct CrossingCase {
  int a, b, l;
  bool upper, lower, strict, closed;
};

TEST(ShapeFrame, CrossingConventions) {
  const CrossingCase cases[] = {
      {10, 20, 15, true, true, true, true},      // clean pass
      {10, 20, 10, false, true, false, true},    // starts on the line
      {10, 20, 20, true, false, false, true},    // ends on the line
      {20, 10, 20, true, false, false, true},    // falling from the line: min/max decide
      {15, 15, 15, false, false, false, false},  // lies on the line
      {10, 20, 25, false, false, false, false},  // misses
  };
  for (const CrossingCase& c : cases) {
    EXPECT_EQ(step_crosses(c.a, c.b, c.l, CROSS_UPPER_CLOSED), c.upper) << c.a << " " << c.b << " " << c.l;
    EXPECT_EQ(step_crosses(c.a, c.b, c.l, CROSS_LOWER_CLOSED), c.lower) << c.a << " " << c.b << " " << c.l;
    EXPECT_EQ(step_crosses(c.a, c.b, c.l, CROSS_STRICT), c.strict) << c.a << " " << c.b << " " << c.l;
    EXPECT_EQ(step_crosses(c.a, c.b, c.l, CROSS_CLOSED), c.closed) << c.a << " " << c.b << " " << c.l;
  }
}

int CountLevel(const CHOP_OUTLINE* o, int l, CROSSING_RULE rule) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o)) n += crosses_level(p, l, rule) ? 1 : 0;
  return n;
}

// A diamond whose bottom vertex touches the level, and one passing through
// a vertex on it.
TEST(ShapeFrame, TouchCountsTwiceOrNever) {
  Shape touch({{{50, 100}, {100, 150}, {50, 200}, {0, 150}}});
  EXPECT_EQ(CountLevel(touch.first(), 100, CROSS_LOWER_CLOSED), 2);
  EXPECT_EQ(CountLevel(touch.first(), 100, CROSS_UPPER_CLOSED), 0);
  Shape pass({{{0, 100}, {50, 150}, {100, 200}, {100, 100}}});
  // The left side passes through (50, 150): one crossing there, one on the right.
  EXPECT_EQ(CountLevel(pass.first(), 150, CROSS_LOWER_CLOSED), 2);
  EXPECT_EQ(CountLevel(pass.first(), 150, CROSS_UPPER_CLOSED), 2);
}

TEST(ShapeFrame, InterpolationTruncatesTowardZero) {
  Shape s({{{0, 0}, {7, 3}, {-7, 3}}});
  const EDGE_POINT* p = s.first()->first_point;  // (0,0) -> (7,3)
  EXPECT_EQ(level_abscissa(p, 1), 2);            // 7/3 = 2.33
  EXPECT_EQ(level_abscissa(p, 3), 7);            // the end point itself
  EXPECT_EQ(level_abscissa(p, 0), 0);            // the start point itself
  const EDGE_POINT* q = p->next_point->next_point;  // (-7,3) -> (0,0)
  EXPECT_EQ(level_abscissa(q, 2), -7 + (-1 * 7) / -3);  // -5 (toward zero), not -4.67 rounded
  EXPECT_EQ(level_abscissa(q, 2), -5);
  EXPECT_EQ(column_ordinate(p, 5), 2);  // 15/7 = 2.14
}

TEST(ShapeFrame, CountingAndSaturatingLists) {
  CROSSING_LIST counting, saturating;
  crossing_list_init(&counting, 4, false);
  crossing_list_init(&saturating, 4, true);
  const int values[] = {9, 3, 7, 1, 5, 2};
  for (int v : values) {
    crossing_list_add(&counting, v);
    crossing_list_add(&saturating, v);
  }
  EXPECT_EQ(counting.count, 6);
  EXPECT_FALSE(crossing_list_sort(&counting));
  EXPECT_EQ(counting.at[0], 9);  // first entries in walk order, unsorted
  EXPECT_EQ(counting.at[3], 1);
  EXPECT_EQ(saturating.count, 4);
  ASSERT_TRUE(crossing_list_sort(&saturating));
  EXPECT_EQ(saturating.at[0], 1);
  EXPECT_EQ(saturating.at[3], 9);
}

TEST(ShapeFrame, OffsetsAndSentinels) {
  EXPECT_EQ(frac(100, 2, 3), 66);
  EXPECT_EQ(100 / 3 + 100 / 3, 66);
  EXPECT_EQ(level_at(64, 0.93, 100), 157);
  EXPECT_EQ(max_x_start(10), -90);
  EXPECT_EQ(min_x_start(10, 50), 160);
  EXPECT_EQ(max_y_start(64), -36);
  EXPECT_EQ(min_y_start(64, 128), 292);
}

TEST(ShapeFrame, BlobBoxAndOutlines) {
  Shape s({Rect(10, 64, 109, 191), Hole(30, 80, 60, 120)});
  EXPECT_EQ(s.box.left, 10);
  EXPECT_EQ(s.box.width, 100);
  EXPECT_EQ(s.box.height, 128);
  EXPECT_EQ(outline_count(s.first()), 2);
  EXPECT_EQ(outline_count(nullptr), 0);
  EXPECT_TRUE(outline_box_is(s.first(), s.l(), s.b(), s.w(), s.h()));
  EXPECT_FALSE(outline_box_is(s.nth(1), s.l(), s.b(), s.w(), s.h()));
  EXPECT_EQ(second_outline(s.first()), s.nth(1));
  EXPECT_EQ(outline_width(s.nth(1)), 30);
  EXPECT_EQ(outline_height(s.nth(1)), 40);
  int steps = 0;
  for (const EDGE_POINT* p : ring(s.first())) steps += p != nullptr;
  EXPECT_EQ(steps, 4);
  sdk_instance* none = nullptr;
  EXPECT_EQ(shape_image_type(none), 0);
}

}  // namespace

}  // namespace unit_ShapeFrameTest
