// Dots and stems: 'i', 'j', '?', and the 'i' whose dot has merged.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/dot_stem_tests.h"

namespace unit_DotStemTestsTest {

using namespace shape_test;

namespace {

TEST(DotStemTests, MergedDot) {
  // A stem 20 wide, a neck 4 wide, a dot 24 wide: one outline.
  Shape merged({{{40, 64}, {60, 64}, {60, 190}, {52, 190}, {52, 215}, {62, 215}, {62, 250}, {38, 250}, {38, 215},
                 {48, 215}, {48, 190}, {40, 190}}});
  int32_t width = -1;
  EXPECT_EQ(char_shape_test_116(nullptr, merged.first(), merged.l(), merged.b(), merged.w(), merged.h(), &width), 'i');
  EXPECT_EQ(width, 20);  // the middle row's width replaces the blob width
  Shape stem({Rect(40, 64, 60, 250)});
  EXPECT_EQ(char_shape_test_116(nullptr, stem.first(), stem.l(), stem.b(), stem.w(), stem.h(), nullptr), 0);
  // Two outlines: the int is not written; taller than 512: it keeps w.
  Shape two({Rect(40, 64, 60, 190), Rect(40, 215, 60, 250)});
  width = -1;
  EXPECT_EQ(char_shape_test_116(nullptr, two.first(), two.l(), two.b(), two.w(), two.h(), &width), 0);
  EXPECT_EQ(width, -1);
  Shape tall({Rect(40, 0, 60, 600)});
  EXPECT_EQ(char_shape_test_116(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h(), &width), 0);
  EXPECT_EQ(width, 21);
}

TEST(DotStemTests, QuestionMark) {
  // A hook over a dot standing on the baseline.
  Shape q({Rect(40, 64, 60, 84), {{40, 120}, {60, 120}, {60, 160}, {100, 200}, {100, 264}, {0, 264}, {0, 200},
                                  {20, 200}, {20, 244}, {80, 244}, {80, 208}, {40, 168}}});
  EXPECT_EQ(char_shape_test_153(nullptr, q.first(), q.l(), q.b(), q.w(), q.h()), '?');
  // A dot too big for its hook.
  Shape big({Rect(30, 64, 70, 140), {{40, 150}, {60, 150}, {60, 160}, {100, 200}, {100, 264}, {0, 264}, {0, 200},
                                     {20, 200}, {20, 244}, {80, 244}, {80, 208}, {40, 168}}});
  EXPECT_EQ(char_shape_test_153(nullptr, big.first(), big.l(), big.b(), big.w(), big.h()), 0);
}

TEST(DotStemTests, IOrJ) {
  Shape i({Rect(40, 59, 60, 180), Rect(40, 200, 60, 220)});
  Shape j({{{0, 59}, {60, 59}, {60, 180}, {40, 180}, {40, 79}, {0, 79}}, Rect(40, 200, 60, 220)});
  EXPECT_EQ(char_shape_test_176(nullptr, i.first(), i.l(), i.b(), i.w(), i.h()), 'i');
  EXPECT_EQ(char_shape_test_176(nullptr, j.first(), j.l(), j.b(), j.w(), j.h()), 'j');
  // Standing at 60: refused.
  EXPECT_EQ(char_shape_test_176(nullptr, i.first(), i.l(), 60, i.w(), i.h()), 0);
}

TEST(DotStemTests, EvenStemAndDot) {
  Shape i({Rect(40, 64, 60, 200), Rect(40, 220, 60, 240)});
  // A dot one row high has height 0: the stem is still three times taller.
  Shape flat_dot({Rect(40, 64, 60, 200), Rect(40, 220, 60, 220)});
  // The dot reaching below the stem top: only the even-widths test looks at
  // the gap.
  Shape low_dot({Rect(40, 64, 60, 200), Rect(40, 190, 60, 210)});
  Shape single({Rect(40, 64, 60, 240)});
  struct Case {
    const char* name;
    const Shape* s;
    int t185, t186, t153;
  } cases[] = {
      {"i", &i, 'i', 'i', 0},
      {"dot of height 0", &flat_dot, 'i', 'i', 0},
      {"dot below the stem top", &low_dot, 'i', 0, 0},
      {"one outline", &single, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    EXPECT_EQ(char_shape_test_185(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t185) << c.name;
    EXPECT_EQ(char_shape_test_186(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t186) << c.name;
    EXPECT_EQ(char_shape_test_153(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t153) << c.name;
  }
}

}  // namespace

}  // namespace unit_DotStemTestsTest
