// The 't' tests and the 't' / 'f' verdict, and the bowl letters 'R', 'P',
// 'p' and '9', on hand-built rings.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/bowl_letter_tests.h"
#include "wordrec/t_verdict.h"

using namespace shape_test;

namespace {

// As in the 'f' tests: an 'f' with a hook and a 't' without.
const Points kF = {{20, 64},   {40, 64},  {40, 170}, {85, 170},  {85, 185},  {40, 185}, {40, 235}, {110, 240},
                   {110, 260}, {30, 255}, {20, 240}, {20, 185},  {0, 185},   {0, 170},  {20, 170}};
const Points kT = {{20, 64}, {40, 64}, {40, 175}, {70, 175}, {70, 195}, {40, 195},
                   {40, 230}, {20, 230}, {20, 195}, {0, 195},  {0, 175},  {20, 175}};

TEST(TVerdict, TAgainstF) {
  Shape t({kT}), f({kF});
  EXPECT_EQ(char_shape_test_224(nullptr, t.first(), t.l(), t.b(), t.w(), t.h()), 't');
  // The hook crosses the line at 70 % of the width four times above the middle.
  EXPECT_EQ(char_shape_test_224(nullptr, f.first(), f.l(), f.b(), f.w(), f.h()), 0);
  for (bool slant : {false, true}) {
    EXPECT_EQ(char_shape_test_226(nullptr, t.first(), t.l(), t.b(), t.w(), t.h(), slant), 't') << slant;
    // Neither 't' test answers: the 'f' verdict decides.
    EXPECT_EQ(char_shape_test_226(nullptr, f.first(), f.l(), f.b(), f.w(), f.h(), slant), 'f') << slant;
  }
  Shape two({kT, Rect(100, 64, 110, 74)});
  EXPECT_EQ(char_shape_test_226(nullptr, two.first(), t.l(), t.b(), t.w(), t.h(), false), 0);
  EXPECT_EQ(char_shape_test_226(nullptr, nullptr, 0, 64, 10, 10, false), 0);
  EXPECT_EQ(char_shape_test_224(nullptr, nullptr, 0, 64, 10, 10), 0);
}

TEST(TVerdict, NarrowTop) {
  Shape t({kT}), f({kF});
  EXPECT_EQ(char_shape_test_197(nullptr, t.first(), t.l(), t.b(), t.w(), t.h()), 't');
  EXPECT_EQ(char_shape_test_197(nullptr, f.first(), f.l(), f.b(), f.w(), f.h()), 0);
  // A stem two units wide: a third of it is 0.
  Shape thin({Rect(0, 64, 2, 192)});
  EXPECT_EQ(char_shape_test_197(nullptr, thin.first(), thin.l(), thin.b(), thin.w(), thin.h()), 0);
}

// 'R' 121 x 197: stem 0..20, bowl with a hole from y = 165, a leg to x = 120.
const Points kR = {{0, 64},   {20, 64},  {20, 130},  {60, 130}, {90, 64}, {120, 64},
                   {85, 135}, {100, 150}, {100, 240}, {80, 260}, {0, 260}};
const Points kRHole = Hole(25, 165, 80, 240);
// 'P' 101 x 197.
const Points kP = {{0, 64}, {30, 64}, {30, 130}, {80, 130}, {100, 150}, {100, 240}, {80, 260}, {0, 260}};
const Points kPHole = Hole(30, 150, 80, 240);
// '9' 101 x 197: bowl on top, a right stem down to a tail turning left.
const Points kNine = {{10, 64},  {80, 64},  {100, 90},  {100, 230}, {80, 260}, {20, 260}, {0, 230},
                      {0, 170},  {20, 150}, {70, 150},  {70, 100},  {60, 84},  {10, 84}};
const Points kNineHole = Hole(20, 170, 80, 240);
// 'p' 101 x 193 from y = 0.
const Points kLowP = {{0, 0}, {30, 0}, {30, 100}, {80, 100}, {100, 120}, {100, 172}, {80, 192}, {0, 192}};
const Points kLowPHole = Hole(30, 120, 80, 172);

TEST(BowlLetters, StepCensus) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t191, t193, t194, t192, t205;
  } cases[] = {
      {"R", {kR, kRHole}, 'R', 0, 'R', 'R', 'R'},
      {"P", {kP, kPHole}, 'P', 0, 'p', 0, 0},
      {"9", {kNine, kNineHole}, '9', 0, '9', 0, 0},
      // No foot right of the centre: the feet test's right foot keeps its
      // starting value beyond the box, and the gap passes.
      {"p", {kLowP, kLowPHole}, 'P', 'p', 'p', 0, 'R'},
      // A third outline: the two-outline members refuse, the census does not.
      {"R with a speck", {kR, kRHole, Rect(40, 200, 44, 204)}, 'R', 0, 0, 'R', 'R'},
      {"one outline", {kR}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_191(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t191) << c.name;
    EXPECT_EQ(char_shape_test_193(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t193) << c.name;
    EXPECT_EQ(char_shape_test_194(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t194) << c.name;
    EXPECT_EQ(char_shape_test_192(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t192) << c.name;
    EXPECT_EQ(char_shape_test_205(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t205) << c.name;
  }
  // A bottom of 40 is refused before any walk.
  Shape p({kLowP, kLowPHole});
  EXPECT_EQ(char_shape_test_193(nullptr, p.first(), p.l(), 40, p.w(), p.h()), 0);
}

}  // namespace
