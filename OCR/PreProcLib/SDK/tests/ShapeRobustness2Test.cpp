// The second set of shape tests on seeded random rings: degenerate steps,
// repeated points, self-crossing rings, boxes that do not match the rings
// and coordinates near the ends of the 16-bit range. They must answer
// without reading or writing outside their tables (the sanitizers judge),
// and the pair test must leave the outline list as it was.
#include <gtest/gtest.h>

#include <random>

#include "shape_glyph_table2.h"
#include "wordrec/outline_measures.h"
#include "wordrec/profile_features.h"

using namespace shape_test;

namespace {

void RunAll(const Shape& s, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  Shape& shape = const_cast<Shape&>(s);
  Box saved = shape.box;
  shape.box = {left, bottom, width, height};
  for (const ShapeTestEntry& e : ShapeTestTable2()) (void)e.run(shape);
  std::vector<const CHOP_OUTLINE*> before;
  for (const CHOP_OUTLINE* o = s.first(); o; o = o->next_outline) before.push_back(o);
  (void)char_shape_test_244(nullptr, s.first(), left, bottom, width, height);
  std::vector<const CHOP_OUTLINE*> after;
  for (const CHOP_OUTLINE* o = s.first(); o; o = o->next_outline) after.push_back(o);
  EXPECT_EQ(before, after);
  char out = 0, sflag = 0, five = 0;
  int32_t flag = 0;
  int16_t count = 0;
  (void)char_shape_test_188(nullptr, s.first(), left, bottom, width, height, &out, false);
  (void)char_shape_test_230(nullptr, s.first(), left, bottom, width, height, &sflag, &five);
  (void)char_shape_test_140(nullptr, s.first(), left, bottom, width, height, &flag);
  (void)char_shape_test_228(nullptr, s.first(), left, bottom, width, height, true, &count);
  (void)char_shape_test_134(nullptr, s.first(), left, bottom, width, height, &flag);
  (void)char_shape_test_212(nullptr, s.first(), left, bottom, width, height, nullptr);
  BLOB_PROFILE_FEATURES f;
  char_shape_test_223(nullptr, s.first(), left, bottom, width, height, 0, &f);
  for (const CHOP_OUTLINE* o = s.first(); o; o = o->next_outline) {
    (void)char_shape_test_238(o);
    (void)char_shape_test_239(o);
    (void)char_shape_test_240(o);
    (void)char_shape_test_242(o);
  }
  shape.box = saved;
}

TEST(ShapeRobustness2, RandomRingsAndBoxes) {
  std::mt19937 rng(20261218);
  struct Range {
    int span, centre;
  } ranges[] = {{60, 128}, {400, 200}, {3000, 0}, {16000, 0}};
  std::uniform_int_distribution<int> box(-32768, 32767);
  for (const Range& range : ranges)
    for (int round = 0; round < 250; ++round) {
      Shape s(RandomRings(&rng, range.span, range.centre));
      RunAll(s, s.l(), s.b(), s.w(), s.h());
      RunAll(s, static_cast<int16_t>(box(rng)), static_cast<int16_t>(box(rng)), static_cast<int16_t>(box(rng)),
             static_cast<int16_t>(box(rng)));
      RunAll(s, s.l(), s.b(), 0, 0);
    }
}

}  // namespace
