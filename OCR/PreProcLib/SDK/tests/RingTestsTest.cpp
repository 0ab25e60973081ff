// Ring-shaped blobs: 'o', 'O', '0', '@', 'U', 'D' and the straight-sided 'a'.
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "shape_builders.h"
#include "wordrec/ring_tests.h"

namespace unit_RingTestsTest {

using namespace shape_test;

namespace {

// Outer outlines run anticlockwise with y upwards, holes clockwise. This one is 100 by 200 with
// all four corners cut, which leaves straight sides only from y 114 to 214.
const Points kOval = {{30, 64}, {70, 64}, {100, 114}, {100, 214}, {70, 264}, {30, 264}, {0, 214}, {0, 114}};
// Reaches both left corners of its box; only the right corners are cut.
const Points kD = {{0, 64}, {60, 64}, {100, 114}, {100, 214}, {60, 264}, {0, 264}};
// Straight right side, left side bowed out to a point at mid-height.
const Points kBowedLeft = {{50, 64}, {100, 64}, {100, 264}, {50, 264}, {0, 164}};

TEST(RingTests, CornerContact) {
  // For U the hole, y 120 to 262, ends 2 below the top and starts 56 above the bottom. D and 0
  // share a hole height of y 94 to 234, with 30 left at either end, so the corners of the outer
  // ring have to separate them. Listing the hole first must not change the answer.
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      // The hole reaches almost to the top, far from the bottom: 'U'.
      {"U", {Rect(0, 64, 100, 264), Hole(20, 120, 80, 262)}, 'U'},
      {"D", {kD, Hole(20, 94, 70, 234)}, 'D'},
      {"0", {kOval, Hole(20, 94, 80, 234)}, '0'},
      {"hole listed first", {Hole(20, 94, 80, 234), kOval}, '0'},
      // A single outline has no inner ring to measure.
      {"one outline", {kOval}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_122(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
  // Six times as high as it is wide, against twice for the cases above; no letter comes out.
  Shape tall({Rect(0, 0, 100, 600), Hole(20, 20, 80, 580)});
  EXPECT_EQ(char_shape_test_122(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h()), 0);
}

TEST(RingTests, ZeroByWallsOrCrossings) {
  // The box has its vertical centre line at x 50. A hole from x 20 to 80 is crossed there along
  // with the outer ring; one from 60 to 80 is missed, so the crossings no longer fit a zero.
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      {"straight walls", {Rect(0, 64, 100, 264), Hole(20, 84, 80, 244)}, '0'},
      // Curved walls: the crossings of both rings decide.
      {"curved walls", {kOval, Hole(20, 94, 80, 234)}, '0'},
      {"curved, hole off the centre line", {kOval, Hole(60, 94, 80, 234)}, 0},
      {"one outline", {kOval}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_123(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(RingTests, LargeInnerOutline) {
  // Image type 1 loosens the size rule: the smaller hole gives 'O' with this instance and nothing
  // with a null one.
  sdk_instance typed;
  typed.recognition_image_type = 1;
  Shape big({Rect(0, 64, 100, 264), Hole(10, 74, 90, 254)});
  // Leaves 30 at the sides and 36 above and below, against 10 all round for the big hole. It still
  // spans the box's middle third, x 33 to 67 and y 131 to 197.
  Shape smaller({Rect(0, 64, 100, 264), Hole(30, 100, 70, 228)});
  // The corners match the big hole, but the extra point (50, 164) is the centre of the box. One
  // point in the central ninth rules the shape out for either instance.
  Shape central({Rect(0, 64, 100, 264), {{10, 74}, {10, 254}, {90, 254}, {90, 74}, {50, 164}}});
  Shape single({Rect(0, 64, 100, 264)});
  struct Case {
    const char* name;
    const Shape* s;
    int plain, typed;
  } cases[] = {
      {"big hole", &big, 'O', 'O'},
      {"smaller hole, thirds only", &smaller, 0, 'O'},
      {"a point in the central ninth", &central, 0, 0},
      {"one outline", &single, 0, 0},
  };
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    EXPECT_EQ(char_shape_test_125(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.plain) << c.name;
    EXPECT_EQ(char_shape_test_125(&typed, s.first(), s.l(), s.b(), s.w(), s.h()), c.typed) << c.name;
  }
  // char_shape_test_126 gets its rings from this array, outer ring first, so its outline argument
  // can be null.
  CHOP_OUTLINE* pair[2] = {big.first(), big.nth(1)};
  EXPECT_EQ(char_shape_test_126(nullptr, nullptr, big.l(), big.b(), big.w(), big.h(), pair), 'O');
  CHOP_OUTLINE* thick[2] = {smaller.first(), smaller.nth(1)};
  EXPECT_EQ(char_shape_test_126(nullptr, nullptr, smaller.l(), smaller.b(), smaller.w(), smaller.h(), thick), 0);
}

TEST(RingTests, CrossingCountsAndLowPoints) {
  // A line through the middle cuts this ring four times and the four nested outlines of the next
  // shape eight times, which separates 'o' from '@'.
  Shape o({Rect(0, 64, 100, 164), Hole(20, 84, 80, 144)});
  Shape at({Rect(0, 64, 100, 164), Hole(10, 74, 90, 154), Rect(20, 84, 80, 144), Hole(30, 94, 70, 134)});
  // Sizes include both end points: 176 - 64 + 1 = 113 high and 101 wide, just over the limit of
  // 111.1.
  Shape tall({Rect(0, 64, 100, 176), Hole(20, 84, 80, 156)});  // 113 > 1.1 * 101
  EXPECT_EQ(char_shape_test_157(nullptr, o.first(), o.l(), o.b(), o.w(), o.h()), 'o');
  EXPECT_EQ(char_shape_test_157(nullptr, at.first(), at.l(), at.b(), at.w(), at.h()), '@');
  EXPECT_EQ(char_shape_test_157(nullptr, nullptr, 0, 64, 10, 10), 0);
  EXPECT_EQ(char_shape_test_160(nullptr, o.first(), o.l(), o.b(), o.w(), o.h()), 'o');
  EXPECT_EQ(char_shape_test_160(nullptr, nullptr, 0, 64, 10, 10), 0);
  EXPECT_EQ(char_shape_test_161(nullptr, o.first(), o.l(), o.b(), o.w(), o.h()), 'o');
  EXPECT_EQ(char_shape_test_161(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h()), 0);
  EXPECT_EQ(char_shape_test_161(nullptr, at.first(), at.l(), at.b(), at.w(), at.h()), 0);
}

TEST(RingTests, SymmetricSidesOrStraightRight) {
  Shape o({kOval, Hole(20, 94, 80, 234)});
  // The sides differ, since the left one comes to a point at (0, 164), but the right one is
  // straight over the full height, and that gives 'a'.
  Shape a({kBowedLeft, Hole(30, 84, 80, 244)});
  // The left wall is 20 thick and the right one 3, so the sides do not match, and the oval's cut
  // corners leave no fully straight right side either.
  Shape thin_right({kOval, Hole(20, 94, 97, 234)});
  EXPECT_EQ(char_shape_test_121(nullptr, o.first(), o.l(), o.b(), o.w(), o.h()), 'o');
  EXPECT_EQ(char_shape_test_121(nullptr, a.first(), a.l(), a.b(), a.w(), a.h()), 'a');
  EXPECT_EQ(char_shape_test_121(nullptr, thin_right.first(), thin_right.l(), thin_right.b(), thin_right.w(),
                                thin_right.h()),
            0);
  Shape single({kOval});
  EXPECT_EQ(char_shape_test_121(nullptr, single.first(), single.l(), single.b(), single.w(), single.h()), 0);
}

}  // namespace

}  // namespace unit_RingTestsTest
