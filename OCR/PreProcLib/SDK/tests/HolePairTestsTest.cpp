// '8' from its holes, '0' split into two holes, and the stacked-pieces test.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/hole_pair_tests.h"

namespace unit_HolePairTestsTest {

using namespace shape_test;

namespace {

// The ring spans x 0 to 100 and y 64 to 264. It narrows to x 20 to 80 at y 164, exactly halfway
// up, so a hole between 90 and 140 lies wholly below the waist and one between 180 and 230 wholly
// above it.
const Points kEightOuter = {{30, 64},  {70, 64},  {100, 94},  {100, 134}, {80, 164}, {100, 194}, {100, 234},
                            {70, 264}, {30, 264}, {0, 234},   {0, 194},   {20, 164}, {0, 134},   {0, 94}};

TEST(HolePairTests, EightByHolePlacementAndWidths) {
  Shape eight({kEightOuter, Hole(35, 90, 65, 140), Hole(35, 180, 65, 230)});
  // The same three rings in reverse order. Both tests must still answer '8', so the outer outline
  // cannot be assumed to stand at index 0.
  Shape outer_last({Hole(35, 180, 65, 230), Hole(35, 90, 65, 140), kEightOuter});
  // Both holes cover the same rows, 90 to 230, so neither is above the other.
  Shape side_by_side({kEightOuter, Hole(10, 90, 45, 230), Hole(55, 90, 90, 230)});
  // A slot up the middle: the quarter level is crossed four times.
  Shape slotted({{{0, 64}, {45, 64}, {45, 130}, {55, 130}, {55, 64}, {100, 64}, {100, 264}, {0, 264}},
                 Hole(20, 140, 80, 160), Hole(20, 180, 80, 230)});
  // Both tests get the same array, and the slotted row is where they part. A quarter of the height
  // is 64 + 50 = 114. The slot reaches up to 130, so that level meets the outer ring at x 0, 45,
  // 55 and 100. The holes start at 140 and add no crossings. Only char_shape_test_106 refuses the
  // shape for it.
  struct Case {
    const char* name;
    const Shape* s;
    int t105, t106;
  } cases[] = {
      {"eight", &eight, '8', '8'},
      {"outer listed last", &outer_last, '8', '8'},
      {"holes side by side", &side_by_side, 0, 0},
      {"slotted outer", &slotted, '8', 0},
  };
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    CHOP_OUTLINE* a[3] = {s.nth(0), s.nth(1), s.nth(2)};
    EXPECT_EQ(char_shape_test_105(nullptr, nullptr, s.l(), s.b(), s.w(), s.h(), a), c.t105) << c.name;
    EXPECT_EQ(char_shape_test_106(s.l(), s.b(), s.h(), a), c.t106) << c.name;
  }
  // No outline matches the blob box exactly.
  CHOP_OUTLINE* a[3] = {eight.nth(0), eight.nth(1), eight.nth(2)};
  // The box handed in is one unit wider than the rings really are, which is enough for a refusal
  // although the holes are those of a good '8'.
  EXPECT_EQ(char_shape_test_105(nullptr, nullptr, eight.l(), eight.b(), eight.w() + 1, eight.h(), a), 0);
  // A null entry in the array gives 0 and must not be followed.
  CHOP_OUTLINE* missing[3] = {eight.nth(0), nullptr, eight.nth(2)};
  EXPECT_EQ(char_shape_test_105(nullptr, nullptr, eight.l(), eight.b(), eight.w(), eight.h(), missing), 0);
}

TEST(HolePairTests, EightByHoleSizes) {
  // The overlapping holes share rows 180 to 190. In the equal-tops case the holes share rows 150
  // to 230 but both end at 230, and that still passes. The narrow hole is 10 wide where the
  // accepted ones are 30 or 40.
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      {"stacked holes", {kEightOuter, Hole(35, 90, 65, 140), Hole(35, 180, 65, 230)}, '8'},
      {"overlapping in height", {kEightOuter, Hole(35, 90, 65, 190), Hole(35, 180, 65, 230)}, 0},
      {"equal tops pass the stacking", {kEightOuter, Hole(30, 100, 70, 230), Hole(35, 150, 65, 230)}, '8'},
      {"a narrow hole", {kEightOuter, Hole(45, 90, 55, 140), Hole(35, 180, 65, 230)}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    CHOP_OUTLINE* a[3] = {s.nth(0), s.nth(1), s.nth(2)};
    EXPECT_EQ(char_shape_test_133(nullptr, nullptr, s.l(), s.b(), s.w(), s.h(), a), c.expected) << c.name;
    // This variant receives only the first outline instead of an array, yet must agree with
    // char_shape_test_133 on every row of the table.
    EXPECT_EQ(char_shape_test_132(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
  // Too wide for its height, or not three outlines.
  Shape wide({Rect(0, 64, 170, 264), Hole(40, 90, 130, 140), Hole(40, 180, 130, 230)});
  EXPECT_EQ(char_shape_test_132(nullptr, wide.first(), wide.l(), wide.b(), wide.w(), wide.h()), 0);
  Shape two({kEightOuter, Hole(35, 90, 65, 140)});
  EXPECT_EQ(char_shape_test_132(nullptr, two.first(), two.l(), two.b(), two.w(), two.h()), 0);
}

TEST(HolePairTests, EightWithItsLowerHoleOnly) {
  // The one hole ends at 140, below the middle at 164. In the next shape it runs from 150 to 200,
  // across the middle, and the answer drops to 0.
  Shape filled({kEightOuter, Hole(35, 90, 65, 140)});
  EXPECT_EQ(char_shape_test_115(nullptr, filled.first(), filled.l(), filled.b(), filled.w(), filled.h()), '8');
  Shape high_hole({kEightOuter, Hole(35, 150, 65, 200)});
  EXPECT_EQ(char_shape_test_115(nullptr, high_hole.first(), high_hole.l(), high_hole.b(), high_hole.w(),
                                high_hole.h()),
            0);
  // With its upper hole present, an ordinary '8' is refused here: this test is for two outlines
  // only.
  Shape three({kEightOuter, Hole(35, 90, 65, 140), Hole(35, 180, 65, 230)});
  EXPECT_EQ(char_shape_test_115(nullptr, three.first(), three.l(), three.b(), three.w(), three.h()), 0);
}

// Tables by row offset from the bottom: blobs far up or below zero are
// measured like any other, and rows outside the table are skipped.
TEST(HolePairTests, ZeroWithTwoHoles) {
  // Builds a ring with two stacked holes, leaving a band between them from row 150 to 178. The
  // pinched outer ring comes in to x 20 and 80 at row 164, inside that band, so it is 60 wide
  // there instead of 100. The even one stays 100 wide throughout.
  auto zero = [](int dy, bool pinched) {
    Points outer = pinched ? Points{{0, 64},   {100, 64}, {100, 150}, {80, 164}, {100, 180},
                                    {100, 264}, {0, 264},  {0, 180},   {20, 164}, {0, 150}}
                           : Rect(0, 64, 100, 264);
    std::vector<Points> rings = {outer, Hole(20, 80, 80, 150), Hole(20, 178, 80, 248)};
    // Outer ring and holes move by the same amount, so the shape is unchanged and the answer must
    // not depend on dy. With dy = -300 the outer ring runs from -236 to -36.
    for (Points& r : rings)
      for (auto& p : r) p.second += dy;
    return rings;
  };
  struct Case {
    const char* name;
    int dy;
    bool pinched;
    int expected;
  } cases[] = {
      {"even walls", 0, false, '0'},
      {"pinched walls", 0, true, 0},
      {"high on the page", 600, false, '0'},
      {"high and pinched", 600, true, 0},
      {"below zero", -300, false, '0'},
  };
  for (const Case& c : cases) {
    Shape s(zero(c.dy, c.pinched));
    EXPECT_EQ(char_shape_test_131(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
  // Holes whose band is a row or less: '0' at once.
  Shape flat({Rect(0, 64, 100, 264), Hole(20, 80, 80, 200), Hole(20, 150, 80, 160)});
  // The first hole reaches up to 200 while the second starts at 150, so no rows are left between
  // them to measure.
  EXPECT_EQ(char_shape_test_131(nullptr, flat.first(), flat.l(), flat.b(), flat.w(), flat.h()), '0');
  Shape two({Rect(0, 64, 100, 264), Hole(20, 80, 80, 150)});
  EXPECT_EQ(char_shape_test_131(nullptr, two.first(), two.l(), two.b(), two.w(), two.h()), 0);
}

TEST(HolePairTests, StackedPiecesAnswerYesOrNo) {
  // The box is 64 to 264 with its middle at 164. One piece stands on the bottom, one reaches the
  // top and starts at 130, below the middle, and the third (130 to 160) touches neither end. The
  // answer is 1, not a character code.
  Shape yes({Rect(0, 64, 30, 120), Rect(70, 130, 100, 264), Hole(40, 130, 60, 160)});
  EXPECT_EQ(char_shape_test_124(nullptr, yes.first(), yes.l(), yes.b(), yes.w(), yes.h()), 1);
  // The top piece starting above the middle.
  Shape high({Rect(0, 64, 30, 120), Rect(70, 200, 100, 264), Hole(40, 130, 60, 160)});
  EXPECT_EQ(char_shape_test_124(nullptr, high.first(), high.l(), high.b(), high.w(), high.h()), 0);
  // No middle piece: every outline touches the bottom or the top.
  Shape no_middle({Rect(0, 64, 30, 120), Rect(70, 130, 100, 264), Rect(40, 64, 60, 100)});
  EXPECT_EQ(char_shape_test_124(nullptr, no_middle.first(), no_middle.l(), no_middle.b(), no_middle.w(),
                                no_middle.h()),
            0);
}

}  // namespace

}  // namespace unit_HolePairTestsTest
