// The digit '7' and the '2' / 'z' / '7' tests of bands and top profiles.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/seven_tests.h"
#include "wordrec/two_z_tests.h"

namespace unit_SevenTwoZTestsTest {

using namespace shape_test;

namespace {

// 101 x 201: a bar from 234 up, a stem slanting from (30..55, 64) to (70..100, 234).
const Points kSeven = {{30, 64}, {55, 64}, {100, 234}, {100, 264}, {0, 264}, {0, 234}, {70, 234}};
// The same 146 high (h/w = 1.45): its stem is too steep for the slanted
// steps, so the bar and the crossings of three vertical lines decide.
const Points kSquatSeven = {{30, 64}, {55, 64}, {100, 187}, {100, 209}, {0, 209}, {0, 187}, {70, 187}};
// A '2': top bar, right stroke, a diagonal split at (40, 140), bottom bar.
const Points kTwo = {{0, 64},   {100, 64}, {100, 84}, {30, 84},  {100, 190}, {100, 264},
                     {0, 264},  {0, 244},  {80, 244}, {80, 196}, {40, 140},  {0, 84}};
const Points kCapitalZ = {{0, 64}, {100, 64}, {100, 84}, {30, 84}, {100, 244}, {100, 264}, {0, 264}, {0, 244},
                          {70, 244}, {0, 84}};
// A lower-case z, 121 x 129.
const Points kZ = {{0, 64}, {120, 64}, {120, 84}, {30, 84}, {120, 172}, {120, 192}, {0, 192}, {0, 172}, {90, 172},
                   {0, 84}};
// Nothing of the ring lies wholly above the middle.
const Points kKite = {{50, 64}, {100, 100}, {50, 264}, {0, 164}};

TEST(SevenTests, BarAndSlantedStem) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t97, t98;
  } cases[] = {
      {"seven", {kSeven}, '7', '7'},
      {"squat seven", {kSquatSeven}, 0, '7'},
      // Several outlines at least 140 high: the first one is examined.
      {"seven with a speck", {kSeven, Rect(40, 150, 44, 154)}, '7', 0},
      {"bar", {Rect(0, 64, 100, 84)}, 0, 0},
      {"two", {kTwo}, 0, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_97(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t97) << c.name;
    EXPECT_EQ(char_shape_test_98(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t98) << c.name;
  }
  // A blob of two outlines under 140 high is refused before any walk.
  Shape speck({kSeven, Rect(40, 150, 44, 154)});
  EXPECT_EQ(char_shape_test_97(nullptr, speck.first(), speck.l(), speck.b(), speck.w(), 139), 0);
}

TEST(TwoZTests, BandsAndTopProfile) {
  struct Case {
    const char* name;
    Points ring;
    int t104, t109, t108;
  } cases[] = {
      // Flat tops over more than 80% of the span: 'z' for the run test.
      {"two", kTwo, '2', 0, 'z'},
      {"capital Z", kCapitalZ, 0, 0, 'z'},
      {"z", kZ, 0, 'z', 'z'},
      // The lowest crossing of the two-thirds line lies high: '7', and the
      // delegating twin hands over to the '7' test.
      {"seven", kSeven, 0, '7', '7'},
      // No step above the middle: the sentinels give S = -(w + 200), A = 0.
      {"kite", kKite, 0, '2', 'z'},
  };
  for (const Case& c : cases) {
    Shape s({c.ring});
    CHOP_OUTLINE* one[1] = {s.first()};
    EXPECT_EQ(char_shape_test_104(s.l(), s.b(), s.w(), s.h(), one), c.t104) << c.name;
    EXPECT_EQ(char_shape_test_109(s.first(), s.l(), s.b(), s.w(), s.h()), c.t109) << c.name;
    EXPECT_EQ(char_shape_test_108(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t108) << c.name;
  }
}

TEST(TwoZTests, RefusedWithoutWalking) {
  Shape wide({Rect(0, 64, 712, 192)});
  EXPECT_EQ(wide.w(), 713);
  EXPECT_EQ(char_shape_test_109(wide.first(), wide.l(), wide.b(), wide.w(), wide.h()), 0);
  EXPECT_EQ(char_shape_test_108(nullptr, wide.first(), wide.l(), wide.b(), wide.w(), wide.h()), 0);
  Shape two_outlines({kZ, Rect(200, 64, 210, 74)});
  EXPECT_EQ(char_shape_test_109(two_outlines.first(), 0, 64, 121, 129), 0);
  EXPECT_EQ(char_shape_test_108(nullptr, two_outlines.first(), 0, 64, 121, 129), 0);
  CHOP_OUTLINE* none[1] = {nullptr};
  EXPECT_EQ(char_shape_test_104(0, 64, 121, 129, none), 0);
}

}  // namespace

}  // namespace unit_SevenTwoZTestsTest
