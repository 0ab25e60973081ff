// Arch letters ('n', 'h') and stem letters ('1', 'I', 'J', '4', 'H', '?')
// on hand-built polygons whose crossings are worked out by hand.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/arch_stem_tests.h"

namespace unit_ArchStemTestsTest {

using namespace shape_test;

namespace {

// 'n' 91 x 129 with square corners: legs 10..30 and 80..100, arch 170..192.
const Points kN = {{10, 64}, {30, 64}, {30, 170}, {80, 170}, {80, 64}, {100, 64}, {100, 192}, {10, 192}};
// A tall 'n' (197 high): arch 220..260.
const Points kTallN = {{10, 64}, {30, 64}, {30, 220}, {80, 220}, {80, 64}, {100, 64}, {100, 260}, {10, 260}};
// 'h' 91 x 197: stem 10..30 to 260, arch 170..190, leg 80..100.
const Points kH = {{10, 64},  {30, 64},  {30, 170}, {80, 170}, {80, 64},  {100, 64},
                   {100, 190}, {30, 190}, {30, 260}, {10, 260}};
// An arch over one leg at mid-height, the arch rounded on its right.
// With `spike` a short upright stroke left of the crest reaches two rows
// higher, so the crest is no longer on the top row.
Points OneLeg(bool spike) {
  if (!spike) return {{60, 64}, {80, 64}, {80, 170}, {60, 192}, {20, 192}, {10, 182}, {10, 170}, {55, 160}, {60, 150}};
  return {{60, 64},  {80, 64},  {80, 170}, {60, 192}, {20, 192}, {20, 194},
          {10, 182}, {10, 170}, {55, 160}, {60, 150}};
}
// Left stem to 180, right stem to 250, a bar 100..120 (and another 140..150).
Points RightHigher(bool second_bar) {
  if (!second_bar)
    return {{10, 64}, {30, 64},  {30, 100}, {70, 100}, {70, 64},  {90, 64},
            {90, 250}, {70, 250}, {70, 120}, {30, 120}, {30, 180}, {10, 180}};
  return {{10, 64},  {30, 64},  {30, 100}, {70, 100}, {70, 64},  {90, 64},  {90, 250}, {70, 250},
          {70, 150}, {30, 150}, {30, 140}, {70, 140}, {70, 120}, {30, 120}, {30, 180}, {10, 180}};
}

int T60(const Shape& s) { return char_shape_test_60(s.first(), s.l(), s.b(), s.w(), s.h()); }
int T63(const Shape& s) { return char_shape_test_63(s.first(), s.l(), s.b(), s.w(), s.h()); }
int T64(const Shape& s) { return char_shape_test_64(s.first(), s.l(), s.b(), s.w(), s.h()); }
int T65(const Shape& s) { return char_shape_test_65(s.first(), s.l(), s.b(), s.w(), s.h()); }
int T66(const Shape& s) { return char_shape_test_66(s.first(), s.l(), s.b(), s.w(), s.h()); }

TEST(ArchTests, NAndH) {
  Shape n({kN}), tall_n({kTallN}), h({kH}), stem({Rect(10, 64, 30, 264)}), wide({Rect(10, 64, 200, 150)});
  struct Case {
    const char* name;
    const Shape* s;
    int t64, t65, t66;
  } cases[] = {
      {"n", &n, 'n', 0, 0},
      // Too high for the 'n' test; its arch is high enough for the centre-line one.
      {"tall n", &tall_n, 0, 0, 'n'},
      // The arch of the 'h' lies below four fifths: the centre-line test stays silent.
      {"h", &h, 0, 'h', 0},
      {"stem", &stem, 0, 0, 0},
      {"wide box", &wide, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T64(*c.s), c.t64) << c.name;
    EXPECT_EQ(T65(*c.s), c.t65) << c.name;
    EXPECT_EQ(T66(*c.s), c.t66) << c.name;
  }
}

TEST(ArchTests, NGuards) {
  Shape n({kN});
  // Wider than high, or higher than 135: refused whatever the shape.
  EXPECT_EQ(char_shape_test_64(n.first(), n.l(), n.b(), n.h() + 1, n.h()), 0);
  EXPECT_EQ(char_shape_test_64(n.first(), n.l(), n.b(), n.w(), 136), 0);
  // The chopper's entry: the low byte of the answer, single outlines only.
  EXPECT_EQ(char_shape_test_164(nullptr, n.first(), n.l(), n.b(), n.w(), n.h()), 'n');
  Shape two({kN, Rect(120, 64, 130, 80)});
  EXPECT_EQ(char_shape_test_164(nullptr, two.first(), n.l(), n.b(), n.w(), n.h()), 0);
  EXPECT_EQ(char_shape_test_164(nullptr, nullptr, 0, 64, 10, 100), 0);
  EXPECT_EQ(char_shape_test_64(nullptr, 0, 64, 10, 100), 0);
}

TEST(ArchTests, OneLegArch) {
  Shape rounded({OneLeg(false)}), lower_crest({OneLeg(true)}), square({{{60, 64}, {80, 64}, {80, 192}, {10, 192},
                                                                       {10, 170}, {60, 170}}});
  EXPECT_EQ(T60(rounded), 'n');
  // A point two rows higher elsewhere: the crest is below the top row.
  EXPECT_EQ(T60(lower_crest), 0);
  // No slanted steps above mid-height: no crest to measure.
  EXPECT_EQ(T60(square), 0);
  // Two legs at mid-height.
  Shape n({kN});
  EXPECT_EQ(T60(n), 0);
}

TEST(ArchTests, RightPartHigher) {
  Shape one_bar({RightHigher(false)}), two_bars({RightHigher(true)}), h({kH});
  EXPECT_EQ(T63(one_bar), 1);
  // Four crossings of the centre line.
  EXPECT_EQ(T63(two_bars), 0);
  // Left part higher.
  EXPECT_EQ(T63(h), 0);
  // Shorter than 140.
  EXPECT_EQ(char_shape_test_63(one_bar.first(), one_bar.l(), one_bar.b(), one_bar.w(), 139), 0);
}

TEST(ArchTests, ThreeHighCentreCrossingsAnswerNothing) {
  // A slanted stalactite hangs from the arch of the tall 'n' below two
  // fifths of the height: the centre line is crossed three times from above
  // that level and once from below.
  Shape hanging({{{10, 64}, {30, 64}, {30, 220}, {50, 220}, {60, 130}, {62, 130}, {52, 220}, {80, 220}, {80, 64},
                  {100, 64}, {100, 260}, {10, 260}}});
  EXPECT_EQ(T66(hanging), 0);
}

// '1': stem 50..60 over a foot 46..60 (or 40..60), flag from the top left.
Points One(int foot_left) {
  return {{foot_left, 64}, {60, 64}, {60, 264}, {5, 264}, {5, 256}, {50, 256}, {50, 130}, {foot_left, 130}};
}
// 'I' with serifs.
const Points kI = {{10, 64},  {90, 64},  {90, 84}, {60, 84}, {60, 244}, {90, 244},
                   {90, 264}, {10, 264}, {10, 244}, {40, 244}, {40, 84}, {10, 84}};
// 'J': stem 60..80, hook to the left at the bottom; `top_left` adds a bar on one side.
Points J(bool top_left) {
  if (!top_left) return {{10, 64}, {80, 64}, {80, 264}, {60, 264}, {60, 90}, {25, 90}, {25, 110}, {10, 110}};
  return {{10, 64}, {80, 64}, {80, 264}, {30, 264}, {30, 244}, {60, 244}, {60, 90}, {25, 90}, {25, 110}, {10, 110}};
}
// 'E': three bars on a stem; the centre line crosses it six times.
const Points kE = {{10, 64},  {90, 64},  {90, 84},  {30, 84},  {30, 154}, {80, 154},
                   {80, 174}, {30, 174}, {30, 244}, {90, 244}, {90, 264}, {10, 264}};
// 'H': legs 10..30 and 70..90, a bar between y0 and y1.
Points H(int y0, int y1) {
  return {{10, 64},  {30, 64},  {30, y0},  {70, y0}, {70, 64}, {90, 64},
          {90, 264}, {70, 264}, {70, y1}, {30, y1}, {30, 264}, {10, 264}};
}
// An arch whose inner top lies above two thirds of its own height.
const Points kQuestion = {{10, 100}, {30, 100}, {30, 230}, {70, 230}, {70, 100}, {90, 100}, {90, 264}, {10, 264}};

TEST(StemLetterTests, One) {
  Shape one({One(46)}), uneven({One(40)}), stem({Rect(40, 64, 60, 264)});
  // Widths 10, 10, 10 and 14: mean 11, tolerance 5.
  EXPECT_EQ(char_shape_test_56(one.first(), one.l(), one.b(), one.h()), '1');
  // Widths 10, 10, 10 and 20: mean 12, tolerance 6.
  EXPECT_EQ(char_shape_test_56(uneven.first(), uneven.l(), uneven.b(), uneven.h()), 0);
  // No room at the top left.
  EXPECT_EQ(char_shape_test_56(stem.first(), stem.l(), stem.b(), stem.h()), 0);
  EXPECT_EQ(char_shape_test_56(nullptr, 0, 64, 100), 0);
}

TEST(StemLetterTests, SerifedI) {
  Shape i({kI}), stem({Rect(40, 64, 60, 264)}), e({kE});
  struct Case {
    const char* name;
    const Shape* s;
    int t71, t72;
  } cases[] = {{"I", &i, 'I', 'I'}, {"stem", &stem, 0, 0}, {"E", &e, 0, 0}};
  for (const Case& c : cases) {
    const Shape& s = *c.s;
    EXPECT_EQ(char_shape_test_71(s.first(), s.l(), s.b(), s.w(), s.h()), c.t71) << c.name;
    EXPECT_EQ(char_shape_test_72(s.first(), s.l(), s.b(), s.w(), s.h()), c.t72) << c.name;
  }
  // The serifs may belong to other outlines of the blob.
  Shape parts({Rect(40, 84, 60, 244), Rect(10, 64, 90, 83), Rect(10, 245, 90, 264)});
  EXPECT_EQ(char_shape_test_71(parts.first(), parts.l(), parts.b(), parts.w(), parts.h()), 'I');
}

TEST(StemLetterTests, JAndFour) {
  Shape j({J(false)}), one_sided({J(true)}), e({kE}), stem({Rect(40, 64, 60, 264)});
  EXPECT_EQ(char_shape_test_74(j.first(), j.l(), j.b(), j.w(), j.h()), 'J');
  // More than two crossings of the centre line, whatever the ratio.
  EXPECT_EQ(char_shape_test_74(e.first(), e.l(), e.b(), e.w(), e.h()), '4');
  EXPECT_EQ(char_shape_test_74(e.first(), e.l(), e.b(), e.w(), 50), '4');
  // Two crossings far apart.
  EXPECT_EQ(char_shape_test_74(stem.first(), stem.l(), stem.b(), stem.w(), stem.h()), '4');
  // Two close crossings but too wide for its height (100 / 71 < 1.45).
  EXPECT_EQ(char_shape_test_74(j.first(), j.l(), j.b(), j.w(), 100), 0);

  EXPECT_EQ(char_shape_test_69(j.first(), j.l(), j.b(), j.w(), j.h()), 'J');
  // A bar on the left of the top only: neither the bar nor the no-bar form.
  EXPECT_EQ(char_shape_test_69(one_sided.first(), one_sided.l(), one_sided.b(), one_sided.w(), one_sided.h()), 0);
  EXPECT_EQ(char_shape_test_69(stem.first(), stem.l(), stem.b(), stem.w(), stem.h()), 0);
  EXPECT_EQ(char_shape_test_69(j.first(), j.l(), j.b(), j.w(), 149), 0);
}

TEST(StemLetterTests, QuestionMarkUsesTheOutlinesOwnBox) {
  Shape q({kQuestion}), stem({Rect(40, 64, 60, 264)});
  EXPECT_EQ(char_shape_test_62(q.first()), '?');
  EXPECT_EQ(char_shape_test_62(stem.first()), 0);
  // A second outline below changes the blob box, not the answer.
  Shape with_dot({kQuestion, Rect(40, 20, 60, 40)});
  EXPECT_EQ(char_shape_test_62(with_dot.first()), '?');
  EXPECT_EQ(char_shape_test_62(nullptr), 0);
}

TEST(StemLetterTests, H) {
  Shape h({H(150, 170)}), high_bar({H(160, 200)}), e({kE});
  auto t68 = [](const Shape& s, int loose) { return char_shape_test_68(s.first(), s.l(), s.b(), s.w(), s.h(), loose); };
  EXPECT_EQ(t68(h, 0), 'H');
  EXPECT_EQ(t68(h, 1), 'H');
  // Bar 40 thick reaching 200: only the loose limits (7/10 height, 0.2 h) take it.
  EXPECT_EQ(t68(high_bar, 0), 0);
  EXPECT_EQ(t68(high_bar, 1), 'H');
  EXPECT_EQ(t68(e, 1), 0);
  // Wider than 1.15 h.
  EXPECT_EQ(char_shape_test_68(h.first(), h.l(), h.b(), 232, h.h(), 1), 0);
  // The chopper's entry: loose limits, one outline, at least 140 high.
  EXPECT_EQ(char_shape_test_174(nullptr, high_bar.first(), high_bar.l(), high_bar.b(), high_bar.w(), high_bar.h()),
            'H');
  EXPECT_EQ(char_shape_test_174(nullptr, h.first(), h.l(), h.b(), h.w(), 139), 0);
  Shape two({H(150, 170), Rect(120, 64, 130, 80)});
  EXPECT_EQ(char_shape_test_174(nullptr, two.first(), h.l(), h.b(), h.w(), h.h()), 0);
}

}  // namespace

}  // namespace unit_ArchStemTestsTest
