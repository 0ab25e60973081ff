#include <gtest/gtest.h>

#include <math.h>

#include "layout/box_rotation.h"

namespace {

TEST(BoxRotation, TurnsAndHoldsInsideThePage) {
  struct Case {
    BOX16 in;
    float angle;  // degrees
    int width, height;
    BOX16 out;
  } cases[] = {
      {BOX16(10, 20, 30, 40), 0, 100, 100, BOX16(10, 20, 30, 40)},
      // A quarter turn: (x, y) -> (-y, x); x below 0 is cut to 0.
      {BOX16(10, 20, 30, 40), 90, 100, 100, BOX16(0, 10, 1, 30)},
      // Corners beyond the page are cut to its last column and row.
      {BOX16(50, 50, 150, 150), 0, 100, 120, BOX16(50, 50, 99, 119)},
      // Flat after the cut: the second corner moves one past the first.
      {BOX16(200, 10, 300, 20), 0, 100, 100, BOX16(99, 10, 100, 20)},
  };
  for (const Case& c : cases) {
    const float v[2] = {static_cast<float>(cos(c.angle * M_PI / 180)), static_cast<float>(sin(c.angle * M_PI / 180))};
    BOX16 b = c.in;
    rotate_box_in_page(&b, v, c.width, c.height);
    EXPECT_EQ(b, c.out) << c.angle;
  }
  // A small skew moves the corners by the turn, rounded.
  const float k = 0.02f, n = 1 / sqrtf(1 + k * k);
  const float v[2] = {n, -k * n};
  BOX16 b(1000, 500, 1100, 540);
  rotate_box_in_page(&b, v, 3000, 3000);
  EXPECT_EQ(b.left, int(floor(1000 * n + 500 * k * n + 0.5)));
  EXPECT_EQ(b.top, int(floor(540 * n - 1100 * k * n + 0.5)));
}

}  // namespace
