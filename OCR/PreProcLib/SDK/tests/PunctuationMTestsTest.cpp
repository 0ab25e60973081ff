// Dash, brackets, side strokes, '<', '/' and the 'm' tests on hand-built rings.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/m_tests.h"
#include "wordrec/punctuation_tests.h"

namespace unit_PunctuationMTestsTest {

using namespace shape_test;

namespace {

// A thin '(' 41 x 129.
const Points kParen = {{40, 64}, {50, 64}, {20, 128}, {50, 192}, {40, 192}, {10, 128}};
// One slanted stroke, 21 units wide at the foot and the top, moved 80 to the right over its
// height. Its box is 101 x 129, as both end coordinates count.
const Points kSlash = {{0, 64}, {20, 64}, {100, 192}, {80, 192}};
// The same kind of stroke in a narrower, taller box, 81 x 201.
const Points kTallSlash = {{0, 64}, {20, 64}, {80, 264}, {60, 264}};
// The outer tip lies at x 0 and the inner one at x 30, both at y 128, halfway up.
const Points kLess = {{100, 64}, {100, 84}, {30, 128}, {100, 172}, {100, 192}, {0, 128}};
// Three legs stand at x 0 to 20, 50 to 70 and 100 to 120, so a level line below y 160 crosses six
// sides.
const Points kM = {{0, 64},   {20, 64},   {20, 160},  {30, 170},  {40, 170},  {50, 160}, {50, 64},
                   {70, 64},  {70, 160},  {80, 170},  {90, 170},  {100, 160}, {100, 64}, {120, 64},
                   {120, 180}, {110, 192}, {90, 192}, {60, 180},  {30, 192},  {10, 192}, {0, 180}};

TEST(PunctuationTests, Dash) {
  struct Case {
    const char* name;
    Points ring;
    int expected;
  } cases[] = {
      {"dash", Rect(0, 100, 100, 120), '-'},
      {"bottom 69", Rect(0, 69, 100, 89), 0},
      {"bottom 70, 100 high", Rect(0, 70, 250, 169), '-'},
      {"bottom 71, 100 high", Rect(0, 71, 250, 170), 0},
      {"square", Rect(0, 100, 40, 140), 0},
  };
  for (const Case& c : cases) {
    Shape s({c.ring});
    EXPECT_EQ(char_shape_test_195(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(PunctuationTests, BracketsAndSides) {
  Shape paren({kParen});
  EXPECT_EQ(char_shape_test_198(nullptr, paren.first(), paren.l(), paren.b(), paren.w(), paren.h(), 0), '(');
  // A thin arc is short beside its height: the mirror test takes it too.
  EXPECT_EQ(char_shape_test_199(nullptr, paren.first(), paren.l(), paren.b(), paren.w(), paren.h(), 0), ')');
  Shape block({Rect(0, 64, 60, 192)});
  EXPECT_EQ(char_shape_test_198(nullptr, block.first(), block.l(), block.b(), block.w(), block.h(), 0), 0);
  EXPECT_EQ(char_shape_test_199(nullptr, block.first(), block.l(), block.b(), block.w(), block.h(), 0), 0);
  // The middle touches the left side exactly: 2; one unit inside: 1.
  EXPECT_EQ(char_shape_test_200(nullptr, paren.first(), paren.l(), paren.b(), paren.w(), paren.h()), 2);
  // Only the box moves: its left becomes 9 while the ring's leftmost point stays at x 10, so no
  // second shape is needed for the near miss.
  EXPECT_EQ(char_shape_test_200(nullptr, paren.first(), paren.l() - 1, paren.b(), paren.w(), paren.h()), 1);
  EXPECT_EQ(char_shape_test_200(nullptr, block.first(), block.l(), block.b(), block.w(), block.h()), 0);
}

// Touching does not count as entering. A segment along an edge is refused, and so is the last
// case, whose line y = x + 10 meets the box 0 .. 10 only at its corner (0, 10). One end inside is
// enough.
TEST(PunctuationTests, SegmentEntersBox) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    bool expected;
  } cases[] = {
      {"along the bottom edge", 0, 0, 10, 0, false},
      {"along the left edge", 0, -5, 0, 15, false},
      {"cuts a corner", -2, 5, 5, -2, true},
      {"vertical through", 5, -5, 5, 15, true},
      {"horizontal through", -5, 5, 15, 5, true},
      {"end inside", 5, 5, 20, 20, true},
      {"outside", 11, 0, 20, 20, false},
      {"a point outside", -3, -3, -3, -3, false},
      {"passes by the corner", -5, 5, 5, 15, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(segment_enters_box(c.x1, c.y1, c.x2, c.y2, 0, 0, 10, 10), c.expected) << c.name;
}

TEST(PunctuationTests, AngleAndSlashes) {
  Shape less({kLess}), block({Rect(0, 64, 100, 192)});
  EXPECT_EQ(char_shape_test_208(nullptr, less.first(), less.l(), less.b(), less.w(), less.h()), '<');
  EXPECT_EQ(char_shape_test_208(nullptr, block.first(), block.l(), block.b(), block.w(), block.h()), 0);
  // No outline at all still gives '<', so the answer by itself does not prove that there was any
  // ink.
  EXPECT_EQ(char_shape_test_208(nullptr, nullptr, 0, 64, 100, 128), '<');

  Shape slash({kSlash}), two({kSlash, Rect(200, 64, 210, 74)});
  EXPECT_EQ(char_shape_test_217(nullptr, slash.first(), slash.l(), slash.b(), slash.w(), slash.h()), '/');
  // The box passed is that of the slash alone, so it is the second outline that causes the refusal
  // and not a wider box.
  EXPECT_EQ(char_shape_test_217(nullptr, two.first(), slash.l(), slash.b(), slash.w(), slash.h()), 0);
  Shape m({kM});
  EXPECT_EQ(char_shape_test_217(nullptr, m.first(), m.l(), m.b(), m.w(), m.h()), 0);

  Shape tall({kTallSlash});
  EXPECT_EQ(char_shape_test_219(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h()), '/');
  // The outline stays the same in these two calls and only the box changes: a height of 99, or a
  // width of 90 instead of 81, is enough to refuse it. The test relies on the size it is given.
  EXPECT_EQ(char_shape_test_219(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), 99), 0);
  EXPECT_EQ(char_shape_test_219(nullptr, tall.first(), tall.l(), tall.b(), 90, tall.h()), 0);
  // As high as the tall slash, but upright, so there is no slant to find.
  Shape bar({Rect(0, 64, 20, 264)});
  EXPECT_EQ(char_shape_test_219(nullptr, bar.first(), bar.l(), bar.b(), bar.w(), bar.h()), 0);
}

TEST(MTests, EvenCrossingsAndHumps) {
  Shape m({kM});
  // Starts at -1, a value no crossing count can have, so the 6 must have been written by the call.
  int16_t count = -1;
  EXPECT_EQ(char_shape_test_228(nullptr, m.first(), m.l(), m.b(), m.w(), m.h(), false, &count), 'm');
  EXPECT_EQ(count, 6);
  // Long legs required: every leg of this 'm' is a long step either way
  // (the signed length refused every blob).
  EXPECT_EQ(char_shape_test_228(nullptr, m.first(), m.l(), m.b(), m.w(), m.h(), true, &count), 'm');
  Points broken = kM;
  // The ring closes from its last point to its first, so the left edge of 116 units becomes steps
  // of 60 and 56. The box and the crossings stay as they were, and only the call that requires
  // long legs refuses the shape. The null count shows that this output is optional.
  broken.push_back({0, 120});  // the left edge in two steps, one short across the middle
  Shape b({broken});
  EXPECT_EQ(char_shape_test_228(nullptr, b.first(), b.l(), b.b(), b.w(), b.h(), false, nullptr), 'm');
  EXPECT_EQ(char_shape_test_228(nullptr, b.first(), b.l(), b.b(), b.w(), b.h(), true, nullptr), 0);
  std::vector<Points> bars;
  // Nine bars have 18 sides, yet the count comes back as 16. Do not read it as the full number of
  // crossings when the shape is refused.
  for (int i = 0; i < 9; ++i) bars.push_back(Rect(i * 30, 64, i * 30 + 10, 192));
  Shape many(bars);
  EXPECT_EQ(char_shape_test_228(nullptr, many.first(), many.l(), many.b(), many.w(), many.h(), false, &count), 0);
  EXPECT_EQ(count, 16);

  EXPECT_EQ(char_shape_test_229(nullptr, m.first(), m.l(), m.b(), m.w(), m.h()), 'm');
  // Nothing in the middle third: that top stays below the box.
  Shape legs({Rect(0, 64, 20, 192), Rect(100, 64, 120, 192)});
  // Both bars reach the top of the box, but they cover only x 0 to 20 and 100 to 120, which leaves
  // the middle third, about 40 to 80, without ink.
  EXPECT_EQ(char_shape_test_229(nullptr, legs.first(), legs.l(), legs.b(), legs.w(), legs.h()), 0);
}

}  // namespace

}  // namespace unit_PunctuationMTestsTest
