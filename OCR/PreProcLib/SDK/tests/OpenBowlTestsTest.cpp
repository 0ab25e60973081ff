// Open bowls: 'c', 'e' and 'G'.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/open_bowl_tests.h"

namespace unit_OpenBowlTestsTest {

using namespace shape_test;

namespace {

const Points kC = {{0, 64}, {100, 64}, {100, 84}, {20, 84}, {20, 172}, {100, 172}, {100, 192}, {0, 192}};

TEST(OpenBowlTests, HighHoleOrRightGaps) {
  // Hole top exactly on two thirds (198): no 'e'; with no step starting
  // above 0.6 h on the right, V stays 100000 and the 'G' rule holds.
  Shape at_edge({Rect(0, 64, 100, 264), Hole(20, 84, 80, 198)});
  CHOP_OUTLINE* pair[2] = {at_edge.first(), at_edge.nth(1)};
  EXPECT_EQ(char_shape_test_110(nullptr, nullptr, at_edge.l(), at_edge.b(), at_edge.w(), at_edge.h(), pair), 'G');
  Shape high({Rect(0, 64, 100, 264), Hole(20, 84, 80, 199)});
  CHOP_OUTLINE* high_pair[2] = {high.nth(1), high.first()};  // hole first
  EXPECT_EQ(char_shape_test_110(nullptr, nullptr, high.l(), high.b(), high.w(), high.h(), high_pair), 'e');
  Shape c({kC});
  CHOP_OUTLINE* alone[2] = {c.first(), nullptr};
  EXPECT_EQ(char_shape_test_110(nullptr, nullptr, c.l(), c.b(), c.w(), c.h(), alone), 0);
  CHOP_OUTLINE* off_left[2] = {c.first(), nullptr};
  EXPECT_EQ(char_shape_test_110(nullptr, nullptr, static_cast<int16_t>(c.l() - 5), c.b(), c.w(), c.h(), off_left), 0);
}

TEST(OpenBowlTests, ThinlyBridgedC) {
  // Right wall 3 thick and bottom arm 3 thick against a left wall of 20.
  Shape c({Rect(0, 64, 100, 192), Hole(20, 67, 97, 172)});
  EXPECT_EQ(char_shape_test_118(nullptr, c.first(), c.l(), c.b(), c.w(), c.h()), 'c');
  Shape o({Rect(0, 64, 100, 192), Hole(20, 84, 80, 172)});
  EXPECT_EQ(char_shape_test_118(nullptr, o.first(), o.l(), o.b(), o.w(), o.h()), 0);
  Shape single({kC});
  EXPECT_EQ(char_shape_test_118(nullptr, single.first(), single.l(), single.b(), single.w(), single.h()), 0);
}

TEST(OpenBowlTests, TwoRunsRightOfCentre) {
  Shape c({kC});
  EXPECT_EQ(char_shape_test_158(nullptr, c.first(), c.l(), c.b(), c.w(), c.h()), 'c');
  Shape closed({Rect(0, 64, 100, 192)});
  EXPECT_EQ(char_shape_test_158(nullptr, closed.first(), closed.l(), closed.b(), closed.w(), closed.h()), 0);
  Shape two({kC, Rect(200, 64, 210, 74)});
  EXPECT_EQ(char_shape_test_158(nullptr, two.first(), 0, 64, 101, 129), 0);
}

// A c whose left side is made of short strokes (no stem), opening right.
const Points kRoundC = {{30, 64},   {100, 64}, {100, 84}, {30, 84},  {20, 110}, {20, 146},
                        {30, 172},  {100, 172}, {100, 192}, {30, 192}, {0, 150},  {0, 108}};

TEST(OpenBowlTests, BarsAndStems) {
  // Thin ends above and below the opening, four crossings of the centre.
  Shape c({kRoundC});
  EXPECT_EQ(char_shape_test_178(nullptr, c.first(), c.l(), c.b(), c.w(), c.h()), 'c');

  // A full-height left stroke: a 'b' or 'd', refused before any column.
  Shape stem({Rect(0, 64, 100, 264), Hole(20, 84, 80, 244)});
  EXPECT_EQ(char_shape_test_178(nullptr, stem.first(), stem.l(), stem.b(), stem.w(), stem.h()), 0);
  Shape wide({Rect(0, 64, 719, 192)});
  EXPECT_EQ(char_shape_test_178(nullptr, wide.first(), wide.l(), wide.b(), wide.w(), wide.h()), 0);
  EXPECT_EQ(char_shape_test_178(nullptr, nullptr, 0, 64, 10, 10), 0);

  // Four crossings on each of three lines, their middle ones on the upper
  // arm above two thirds: 'c'.
  Shape open_c({kC});
  EXPECT_EQ(char_shape_test_179(nullptr, open_c.first(), open_c.l(), open_c.b(), open_c.w(), open_c.h()), 'c');
  // Counts 4, 6 and 4 with a bar on the middle line only.
  Shape one_bar({Rect(0, 64, 100, 192), Hole(40, 120, 60, 140), Hole(20, 150, 80, 180)});
  EXPECT_EQ(char_shape_test_179(nullptr, one_bar.first(), one_bar.l(), one_bar.b(), one_bar.w(), one_bar.h()), 0);
  Shape two_bars({Rect(0, 64, 100, 192), Hole(10, 120, 90, 140), Hole(10, 150, 90, 180)});
  EXPECT_EQ(char_shape_test_179(nullptr, two_bars.first(), two_bars.l(), two_bars.b(), two_bars.w(), two_bars.h()),
            'e');

  // A bar well above a thin lowest stroke.
  Shape e({Rect(0, 64, 100, 192), Hole(20, 80, 80, 140)});
  EXPECT_EQ(char_shape_test_180(nullptr, e.first(), e.l(), e.b(), e.w(), e.h()), 'e');
  Shape thick({Rect(0, 64, 100, 192), Hole(20, 100, 80, 140)});
  EXPECT_EQ(char_shape_test_180(nullptr, thick.first(), thick.l(), thick.b(), thick.w(), thick.h()), 0);
}

}  // namespace

}  // namespace unit_OpenBowlTestsTest
