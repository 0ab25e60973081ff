// Every shape test on seeded random rings: degenerate steps, repeated
// points, self-crossing rings, boxes that do not match the rings, and
// coordinates near the ends of the 16-bit range. The tests must answer
// without reading or writing outside their tables (the sanitizers judge).
#include <gtest/gtest.h>

#include <random>

#include "shape_glyph_table.h"
#include "wordrec/zone_raster.h"

namespace unit_ShapeRobustnessTest {

using namespace shape_test;

namespace {

void RunAll(const Shape& s, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  Shape& shape = const_cast<Shape&>(s);
  Box saved = shape.box;
  shape.box = {left, bottom, width, height};
  for (const ShapeTestEntry& e : ShapeTestTable()) (void)e.run(shape);
  (void)char_shape_test_124(nullptr, s.first(), left, bottom, width, height);
  int32_t grid[kZoneCounterGrid * kZoneCounterGrid] = {};
  char_shape_test_93(nullptr, s.first(), grid, left, bottom, width, height, 2, 6);
  shape.box = saved;
}

TEST(ShapeRobustness, RandomRingsAndBoxes) {
  std::mt19937 rng(20261217);
  struct Range {
    int span, centre;
  } ranges[] = {{60, 128}, {400, 200}, {3000, 0}, {16000, 0}};
  std::uniform_int_distribution<int> box(-32768, 32767);
  for (const Range& range : ranges)
    for (int round = 0; round < 300; ++round) {
      Shape s(RandomRings(&rng, range.span, range.centre));
      RunAll(s, s.l(), s.b(), s.w(), s.h());
      RunAll(s, static_cast<int16_t>(box(rng)), static_cast<int16_t>(box(rng)), static_cast<int16_t>(box(rng)),
             static_cast<int16_t>(box(rng)));
      RunAll(s, s.l(), s.b(), 0, 0);
    }
}

}  // namespace

}  // namespace unit_ShapeRobustnessTest
