// Outline steps drawn as digital lines into zone counters.
#include <gtest/gtest.h>

#include <numeric>

#include "shape_builders.h"
#include "wordrec/zone_raster.h"

using namespace shape_test;

namespace {

struct Grid {
  int32_t cells[kZoneCounterGrid * kZoneCounterGrid] = {};
  int32_t at(int column, int row) const { return cells[row * kZoneCounterGrid + column]; }
  long total() const { return std::accumulate(cells, cells + kZoneCounterGrid * kZoneCounterGrid, 0L); }
};

TEST(ZoneRaster, LinesCountTheirMajorSteps) {
  struct Case {
    int x0, y0, x1, y1;
    long pixels;
  } cases[] = {
      {0, 0, 5, 0, 5},     // horizontal: 5 pixels, the end not counted
      {0, 0, 1, 1, 1},     // one diagonal pixel
      {3, 9, 3, 2, 7},     // vertical, downward
      {0, 0, -6, 4, 6},    // x major, leftward
      {2, 2, 2, 2, 0},     // equal points: nothing
  };
  for (const Case& c : cases) {
    Grid g;
    outline_line_to_zones(g.cells, c.x0, c.y0, c.x1, c.y1, 100, 100, 2, 6);
    EXPECT_EQ(g.total(), c.pixels) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
  Grid g;
  outline_line_to_zones(g.cells, 0, 0, 5, 0, 10, 10, 2, 6);
  EXPECT_EQ(g.at(0, 0), 5);  // columns (x*2)/10 = 0 for x 0..4
}

TEST(ZoneRaster, RingIntoTwoBySixZones) {
  Shape s({Rect(10, 64, 109, 191)});  // 100 x 128
  Grid g;
  char_shape_test_93(nullptr, s.first(), g.cells, s.l(), s.b(), s.w(), s.h(), 2, 6);
  EXPECT_EQ(g.total(), 2 * 99 + 2 * 127);  // every step's major length once
  for (int row = 0; row < kZoneCounterGrid; ++row)
    for (int column = 2; column < kZoneCounterGrid; ++column) EXPECT_EQ(g.at(column, row), 0);
  EXPECT_EQ(g.at(0, 0), 50 + 21);  // bottom edge x 0..49, left edge going down y 21..1
  EXPECT_EQ(g.at(1, 0), 49 + 22);  // x 50..98, then the right edge's rows 0..21
  // Drawing again doubles every counter: the grid is never cleared.
  Grid twice;
  char_shape_test_93(nullptr, s.first(), twice.cells, s.l(), s.b(), s.w(), s.h(), 2, 6);
  char_shape_test_93(nullptr, s.first(), twice.cells, s.l(), s.b(), s.w(), s.h(), 2, 6);
  for (int i = 0; i < kZoneCounterGrid * kZoneCounterGrid; ++i) EXPECT_EQ(twice.cells[i], 2 * g.cells[i]);
}

// Zones outside the 64 x 64 grid and non-positive divisors count nothing
// (the caller's divisors are not trusted to keep every pixel inside).
TEST(ZoneRaster, OutOfGridAndZeroDivisors) {
  Grid g;
  outline_line_to_zones(g.cells, 0, 0, 100, 0, 1, 1, 1, 1);  // columns 0..99
  EXPECT_EQ(g.total(), 64);
  outline_line_to_zones(g.cells, -5, -5, 5, 5, 1, 1, 1, 1);  // negative zones skipped
  EXPECT_EQ(g.total(), 64 + 5);
  outline_line_to_zones(g.cells, 0, 0, 10, 10, 0, 10, 2, 6);
  outline_line_to_zones(g.cells, 0, 0, 10, 10, 10, -1, 2, 6);
  EXPECT_EQ(g.total(), 64 + 5);
  outline_line_to_zones(nullptr, 0, 0, 10, 10, 10, 10, 2, 6);
}

}  // namespace
