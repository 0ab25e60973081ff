// Bowls with stems: 'a', 'd', 'b', 'q', '6' and 'e'.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/bowl_stem_tests.h"

namespace unit_BowlStemTestsTest {

using namespace shape_test;

namespace {

// A two-storey 'a', 101 x 129: stem 80..100 full height, a notch of 20
// between bowl and stem at the bottom, one of 22 under the arch at the top,
// the arch's inside and the bowl's left side making a long left path.
const Points kA = {{20, 64}, {70, 64}, {75, 84}, {80, 64}, {100, 64}, {100, 192}, {95, 170}, {90, 192},
                   {10, 192}, {10, 172}, {45, 172}, {45, 140}, {0, 130}, {0, 80}};

TEST(BowlStemTests, RightStemAndNotches) {
  Shape a({kA, Hole(20, 84, 60, 134)});
  EXPECT_EQ(char_shape_test_119(nullptr, a.first(), a.l(), a.b(), a.w(), a.h(), 0), 'a');
  // Flag set: narrower than tall, refused.
  EXPECT_EQ(char_shape_test_119(nullptr, a.first(), a.l(), a.b(), a.w(), a.h(), 1), 0);
  // The lower notch 40 deep: E - D passes 0.2 h.
  Points deep = kA;
  deep[2] = {75, 104};
  Shape d({deep, Hole(20, 84, 60, 134)});
  EXPECT_EQ(char_shape_test_119(nullptr, d.first(), d.l(), d.b(), d.w(), d.h(), 0), 0);
  // The hole stops under the middle: only the outer ring crosses it.
  Shape low_hole({kA, Hole(20, 84, 60, 120)});
  EXPECT_EQ(char_shape_test_119(nullptr, low_hole.first(), low_hole.l(), low_hole.b(), low_hole.w(), low_hole.h(), 0),
            0);
}

TEST(BowlStemTests, RightStemGuards) {
  Shape box({Rect(0, 64, 100, 192), Hole(20, 84, 80, 172)});
  // Flag set: a box wider than tall only; the left path of a box is its
  // straight side, so the answer stays 0 either way.
  EXPECT_EQ(char_shape_test_119(nullptr, box.first(), box.l(), box.b(), box.w(), box.h(), 1), 0);
  EXPECT_EQ(char_shape_test_119(nullptr, box.first(), box.l(), box.b(), box.w(), box.h(), 0), 0);
  Shape single({Rect(0, 64, 100, 192)});
  EXPECT_EQ(char_shape_test_119(nullptr, single.first(), single.l(), single.b(), single.w(), single.h(), 0), 0);
}

TEST(BowlStemTests, SideProfilesOfA) {
  // 111 x 129: the right side sits outermost in the bottom quarter and 20
  // units in from there in the middle.
  Shape a({{{0, 64}, {110, 64}, {110, 100}, {90, 110}, {90, 192}, {0, 192}}, Hole(20, 84, 70, 172)});
  EXPECT_EQ(char_shape_test_120(nullptr, a.first(), a.l(), a.b(), a.w(), a.h()), 'a');
  Shape box({Rect(0, 64, 110, 192), Hole(20, 84, 70, 172)});
  EXPECT_EQ(char_shape_test_120(nullptr, box.first(), box.l(), box.b(), box.w(), box.h()), 0);
  // Guards: 133 high, or standing at 69.
  Shape tall({{{0, 64}, {110, 64}, {110, 100}, {90, 110}, {90, 196}, {0, 196}}, Hole(20, 84, 70, 172)});
  EXPECT_EQ(char_shape_test_120(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h()), 0);
  EXPECT_EQ(char_shape_test_120(nullptr, a.first(), a.l(), 69, a.w(), a.h()), 0);
}

TEST(BowlStemTests, PathBetweenMiddleCrossings) {
  uint8_t flag = 7;
  // A hole high in the blob: 'e' before any walk, the flag untouched.
  Shape e({Rect(0, 64, 100, 192), Hole(20, 150, 80, 180)});
  EXPECT_EQ(char_shape_test_155(nullptr, e.first(), e.l(), e.b(), e.w(), e.h(), &flag), 'e');
  EXPECT_EQ(flag, 7);
  // A six: arm on top, closed bowl below.
  Shape six({{{0, 64}, {100, 64}, {100, 150}, {20, 150}, {20, 172}, {100, 172}, {100, 192}, {0, 192}},
             Hole(20, 84, 80, 130)});
  EXPECT_EQ(char_shape_test_155(nullptr, six.first(), six.l(), six.b(), six.w(), six.h(), &flag), '6');
  EXPECT_EQ(flag, 0);
  // Two crossings of the centre line only.
  Shape o({Rect(0, 64, 100, 192), Hole(20, 84, 80, 130)});
  EXPECT_EQ(char_shape_test_155(nullptr, o.first(), o.l(), o.b(), o.w(), o.h(), nullptr), 0);
}

TEST(BowlStemTests, RightPartHeightAndSpreads) {
  Shape d({{{0, 64}, {100, 64}, {100, 264}, {80, 264}, {80, 150}, {0, 150}}, Hole(20, 84, 70, 130)});
  Shape a({Rect(0, 64, 100, 150), Hole(20, 84, 70, 130)});
  EXPECT_EQ(char_shape_test_162(nullptr, d.first(), d.l(), d.b(), d.w(), d.h()), 'd');
  EXPECT_EQ(char_shape_test_162(nullptr, a.first(), a.l(), a.b(), a.w(), a.h()), 'a');

  Shape q({{{0, 100}, {80, 100}, {80, 0}, {100, 0}, {100, 200}, {0, 200}}});
  Shape dd({{{0, 0}, {100, 0}, {100, 200}, {80, 200}, {80, 100}, {0, 100}}});
  EXPECT_EQ(char_shape_test_183(nullptr, q.first(), q.l(), q.b(), q.w(), q.h()), 'q');
  EXPECT_EQ(char_shape_test_183(nullptr, dd.first(), dd.l(), dd.b(), dd.w(), dd.h()), 'd');
  Shape square({Rect(0, 0, 200, 200)});
  EXPECT_EQ(char_shape_test_183(nullptr, square.first(), square.l(), square.b(), square.w(), square.h()), 0);
}

TEST(BowlStemTests, LowCentredHoleOfB) {
  Shape b({Rect(0, 64, 100, 264), Hole(25, 74, 75, 174)});
  EXPECT_EQ(char_shape_test_171(nullptr, b.first(), b.l(), b.b(), b.w(), b.h()), 'b');
  // The hole listed first: the second outline (the outer one) is judged.
  Shape swapped({Hole(25, 74, 75, 174), Rect(0, 64, 100, 264)});
  EXPECT_EQ(char_shape_test_171(nullptr, swapped.first(), swapped.l(), swapped.b(), swapped.w(), swapped.h()), 0);
  Shape short_b({Rect(0, 64, 100, 182), Hole(25, 74, 75, 124)});
  EXPECT_EQ(char_shape_test_171(nullptr, short_b.first(), short_b.l(), short_b.b(), short_b.w(), short_b.h()), 0);
  Shape single({Rect(0, 64, 100, 264)});
  EXPECT_EQ(char_shape_test_171(nullptr, single.first(), single.l(), single.b(), single.w(), single.h()), 0);
}

}  // namespace

}  // namespace unit_BowlStemTestsTest
