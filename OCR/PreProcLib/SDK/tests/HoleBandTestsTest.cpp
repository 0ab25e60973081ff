// Holes and steep-outline bands: '8' against 'B', 'a', '6' against '5',
// the band tests of '6' and '2', and the wide hole of '0'.
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "shape_builders.h"
#include "wordrec/hole_band_tests.h"

namespace unit_HoleBandTestsTest {

using namespace shape_test;

namespace {

// An '8' with a waist and no straight back; 101 x 201.
const Points kEightOuter = {{30, 64},  {70, 64},  {100, 94},  {100, 134}, {80, 164}, {100, 194}, {100, 234},
                            {70, 264}, {30, 264}, {0, 234},   {0, 194},   {20, 164}, {0, 134},   {0, 94}};

TEST(HoleBandTests, EightOrB) {
  uint8_t narrow = 7;
  {
    Shape eight({kEightOuter, Hole(35, 90, 65, 140), Hole(35, 180, 65, 230)});
    EXPECT_EQ(char_shape_test_61(eight.first(), eight.l(), eight.b(), eight.w(), eight.h(), &narrow), '8');
    EXPECT_EQ(narrow, 1);  // 30 <= 0.35 * 100
    EXPECT_EQ(char_shape_test_61(eight.first(), eight.l(), eight.b(), eight.w(), eight.h(), nullptr), '8');
  }
  {
    // The outer outline listed last: the first two are the holes.
    Shape eight({Hole(35, 180, 65, 230), Hole(35, 90, 65, 140), kEightOuter});
    EXPECT_EQ(char_shape_test_61(eight.first(), eight.l(), eight.b(), eight.w(), eight.h(), nullptr), '8');
  }
  {
    // Holes overlapping in height: no upper hole.
    narrow = 7;
    Shape overlap({kEightOuter, Hole(35, 90, 65, 190), Hole(35, 180, 65, 230)});
    EXPECT_EQ(char_shape_test_61(overlap.first(), overlap.l(), overlap.b(), overlap.w(), overlap.h(), &narrow), 0);
    EXPECT_EQ(narrow, 7);
  }
  {
    // A straight back: 'B' when the box is wide enough, else nothing.
    Shape wide({Rect(0, 64, 170, 264), Hole(40, 90, 130, 140), Hole(40, 180, 130, 230)});
    EXPECT_EQ(char_shape_test_61(wide.first(), wide.l(), wide.b(), wide.w(), wide.h(), nullptr), 'B');
    Shape narrow_b({Rect(0, 64, 100, 264), Hole(30, 90, 70, 140), Hole(30, 180, 70, 230)});
    EXPECT_EQ(char_shape_test_61(narrow_b.first(), narrow_b.l(), narrow_b.b(), narrow_b.w(), narrow_b.h(), nullptr), 0);
  }
  Shape two({kEightOuter, Hole(35, 90, 65, 140)});
  EXPECT_EQ(char_shape_test_61(two.first(), two.l(), two.b(), two.w(), two.h(), nullptr), 0);
}

TEST(HoleBandTests, SingleStoreyA) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      {"bowl with a right stem", {Rect(0, 64, 100, 192), Hole(20, 84, 70, 172)}, 'a'},
      {"hole listed first", {Hole(20, 84, 70, 172), Rect(0, 64, 100, 192)}, 'a'},
      {"hole in the lower half only", {Rect(0, 64, 100, 192), Hole(20, 84, 70, 120)}, 0},
      {"one outline", {Rect(0, 64, 100, 192)}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_70(s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(HoleBandTests, SixOrFive) {
  sdk_instance typed;
  typed.recognition_image_type = 1;
  // A top rising to the left (the crossings at a third and two thirds of the
  // width differ by 22 > 0.05 h) over a small low hole.
  Shape six({{{0, 64}, {100, 64}, {100, 200}, {0, 264}}, Hole(30, 70, 60, 140)});
  // A flat top: the same hole needs the relaxed image type.
  Shape flat_six({Rect(0, 64, 100, 264), Hole(30, 70, 60, 140)});
  Shape five({Rect(0, 64, 100, 264), Hole(10, 80, 90, 230)});
  // Inner top exactly on bottom + 2h/3 = 198.
  Shape edge({Rect(0, 64, 100, 264), Hole(30, 70, 60, 198)});
  struct Case {
    const char* name;
    const Shape* shape;
    int plain, typed;
  } cases[] = {
      {"six", &six, '6', '6'},
      {"flat-topped six", &flat_six, 0, '6'},
      {"five", &five, '5', '5'},
      {"inner top on two thirds", &edge, 0, 0},
  };
  for (const Case& c : cases) {
    const Shape& s = *c.shape;
    EXPECT_EQ(char_shape_test_102(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.plain) << c.name;
    EXPECT_EQ(char_shape_test_102(&typed, s.first(), s.l(), s.b(), s.w(), s.h()), c.typed) << c.name;
  }
}

TEST(HoleBandTests, SteepBandsOfSixAndTwo) {
  // Left stroke through the low band, nothing steep on the right above.
  Shape six({{{0, 64}, {100, 64}, {100, 160}, {20, 160}, {20, 244}, {100, 244}, {100, 264}, {0, 264}},
             Hole(30, 80, 70, 140)});
  CHOP_OUTLINE* pair[2] = {six.first(), six.nth(1)};
  EXPECT_EQ(char_shape_test_99(nullptr, nullptr, six.l(), six.b(), six.w(), six.h(), pair), '6');
  // The hole reaching above the middle + 9 refuses it.
  Shape high({{{0, 64}, {100, 64}, {100, 160}, {20, 160}, {20, 244}, {100, 244}, {100, 264}, {0, 264}},
              Hole(30, 80, 70, 175)});
  CHOP_OUTLINE* high_pair[2] = {high.first(), high.nth(1)};
  EXPECT_EQ(char_shape_test_99(nullptr, nullptr, high.l(), high.b(), high.w(), high.h(), high_pair), 0);
  // A rectangle is steep on both sides.
  Shape box({Rect(0, 64, 100, 264), Hole(30, 80, 70, 140)});
  CHOP_OUTLINE* box_pair[2] = {box.first(), box.nth(1)};
  EXPECT_EQ(char_shape_test_99(nullptr, nullptr, box.l(), box.b(), box.w(), box.h(), box_pair), 0);

  // A Z whose diagonal is split at its middle has no steep outline on the
  // left of the high band nor on the right of the low band.
  Shape z({{{0, 64}, {100, 64}, {100, 84}, {30, 84}, {65, 164}, {100, 244}, {100, 264}, {0, 264}, {0, 244}, {70, 244},
            {35, 164}, {0, 84}}});
  CHOP_OUTLINE* one[1] = {z.first()};
  EXPECT_EQ(char_shape_test_100(z.l(), z.b(), z.w(), z.h(), one), '2');
  CHOP_OUTLINE* rect[1] = {box.first()};
  EXPECT_EQ(char_shape_test_100(box.l(), box.b(), box.w(), box.h(), rect), 0);
}

TEST(HoleBandTests, WideHoleOfZero) {
  struct Case {
    const char* name;
    Points hole;
    int expected;
  } cases[] = {
      // No inner point lies inside the middle band: the start values decide.
      {"rectangular hole", Hole(20, 70, 80, 258), '0'},
      {"narrow diamond", {{50, 70}, {45, 164}, {50, 258}, {55, 164}}, 0},
      {"hole starting above a third", Hole(20, 140, 80, 258), 0},
  };
  for (const Case& c : cases) {
    Shape s({Rect(0, 64, 100, 264), c.hole});
    CHOP_OUTLINE* pair[2] = {s.first(), s.nth(1)};
    EXPECT_EQ(char_shape_test_101(nullptr, nullptr, s.l(), s.b(), s.w(), s.h(), pair), c.expected) << c.name;
  }
}

}  // namespace

}  // namespace unit_HoleBandTestsTest
