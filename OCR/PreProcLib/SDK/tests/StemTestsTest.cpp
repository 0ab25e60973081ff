// 't' from its stem and crossbar, '1' against 'l' from the flag left of
// the stem.
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "shape_builders.h"
#include "wordrec/one_l_tests.h"
#include "wordrec/t_tests.h"

using namespace shape_test;

namespace {

// 81 x 167: stem 40..60, crossbar 10..90 at 180..200, foot to 90.
Points T(int stem_right) {
  return {{40, 64},  {90, 64},  {90, 80},           {stem_right, 80}, {stem_right, 180}, {90, 180},  {90, 200},
          {stem_right, 200}, {stem_right, 230}, {40, 230}, {40, 200}, {10, 200}, {10, 180}, {40, 180}};
}
// 56 x 201: stem 40..60 with a flag from its top down to the left.
const Points kOne = {{40, 64}, {60, 64}, {60, 264}, {45, 264}, {5, 225}, {5, 210}, {40, 240}};

TEST(StemTests, T) {
  Shape t({T(60)}), one({kOne}), stem({Rect(40, 64, 60, 264)});
  struct Case {
    const char* name;
    const Shape* s;
    int expected;
  } cases[] = {{"t", &t, 't'}, {"one", &one, 0}, {"plain stem", &stem, 0}};
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    EXPECT_EQ(char_shape_test_142(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
    EXPECT_EQ(char_shape_test_143(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
    EXPECT_EQ(char_shape_test_144(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 0), c.expected) << c.name;
    EXPECT_EQ(char_shape_test_144(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 1), c.expected) << c.name;
    EXPECT_EQ(char_shape_test_145(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 0), c.expected) << c.name;
    EXPECT_EQ(char_shape_test_146(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(StemTests, TGuards) {
  Shape t({T(60)});
  // The dispatcher refuses tops at 187 or below.
  EXPECT_EQ(char_shape_test_144(nullptr, t.first(), t.l(), 20, t.w(), t.h(), 1), 0);
  EXPECT_EQ(char_shape_test_146(nullptr, t.first(), t.l(), t.b(), t.w(), 23), 0);
  // A stem 2 wide (u = 0): refused only under image type 1.
  Shape thin({T(42)});
  sdk_instance typed;
  typed.recognition_image_type = 1;
  EXPECT_EQ(char_shape_test_145(nullptr, thin.first(), thin.l(), thin.b(), thin.w(), thin.h(), 0), 't');
  EXPECT_EQ(char_shape_test_145(&typed, thin.first(), thin.l(), thin.b(), thin.w(), thin.h(), 0), 0);
  EXPECT_EQ(char_shape_test_145(&typed, nullptr, 0, 64, 10, 100, 0), 0);
}

TEST(StemTests, OneOrL) {
  Shape one({kOne}), stem({Rect(40, 64, 60, 264)}), t({T(60)});
  struct Case {
    const char* name;
    const Shape* s;
    int t150, t151;
  } cases[] = {
      {"one", &one, '1', '1'},
      // Nothing meets the vertical line left of the stem twice.
      {"plain stem", &stem, 0, 0},
      {"t", &t, 0, 0},
  };
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    EXPECT_EQ(char_shape_test_150(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 1), c.t150) << c.name;
    EXPECT_EQ(char_shape_test_151(s.first(), s.l(), s.b(), s.w(), s.h(), 1), c.t151) << c.name;
  }
  EXPECT_EQ(char_shape_test_151(nullptr, 0, 64, 10, 100, 1), 0);
}

}  // namespace
