// Arch-and-leg, diagonal-stroke and bar-and-arm letters on hand-built rings
// (baseline y = 64, x-height line y = 192), and the outline integrals.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/arch_leg_tests.h"
#include "wordrec/bar_arm_tests.h"
#include "wordrec/diagonal_stroke_tests.h"
#include "wordrec/outline_measures.h"

using namespace shape_test;

namespace {

Points Flip(const Points& p) {  // upside down about y = 128
  Points q;
  for (auto& v : p) q.push_back({v.first, 256 - v.second});
  return q;
}
Points Shift(const Points& p, int dx, int dy) {
  Points q;
  for (auto& v : p) q.push_back({v.first + dx, v.second + dy});
  return q;
}

// 'n' 101 x 129: legs 0..30 and 70..100, an arch whose centre steps are short.
const Points kN = {{0, 64},   {30, 64},  {30, 150}, {45, 158},  {55, 158},  {70, 150},
                   {70, 64},  {100, 64}, {100, 180}, {60, 192}, {40, 192}, {0, 180}};
// The same with a top step 40 wide (0.4 w) across the centre.
const Points kWideN = {{0, 64},   {30, 64},  {30, 150}, {45, 158},  {55, 158},  {70, 150},
                       {70, 64},  {100, 64}, {100, 180}, {70, 192}, {30, 192}, {0, 180}};
// 'h' 101 x 257 whose right leg narrows at y = 74 (row 10 above the bottom).
const Points kH = {{0, 64},    {30, 64},  {30, 150}, {45, 158}, {55, 158}, {70, 150}, {70, 64},
                   {100, 64},  {95, 74},  {100, 84}, {100, 180}, {60, 192}, {30, 185}, {30, 320},
                   {0, 320}};
// 'm' 121 x 129 with legs 0..20, 50..70, 100..120.
const Points kM = {{0, 64},    {20, 64},   {20, 160},  {30, 170},  {40, 170},  {50, 160},
                   {50, 64},   {70, 64},   {70, 160},  {80, 170},  {90, 170},  {100, 160},
                   {100, 64},  {120, 64},  {120, 180}, {110, 192}, {90, 192},  {60, 180},
                   {30, 192},  {10, 192},  {0, 180}};
// 'M' 240 x 200: stems, a V reaching the bottom, a notch down to y = 130.
const Points kCapitalM = {{0, 64},    {30, 64},    {30, 200},  {105, 64}, {135, 64}, {210, 200}, {210, 64},
                          {239, 64},  {239, 263},  {200, 263}, {120, 130}, {40, 263}, {0, 263}};

TEST(ArchLegTests, CentreColumnAndBands) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t134, t137, t136, width;
  } cases[] = {
      {"n", {kN}, 'n', 'n', 'n', 30},
      {"u", {Flip(kN)}, 'u', 'u', 'u', 30},
      // 0.4 w across the centre: within 3w/5, not within w/3.
      {"wide n", {kWideN}, 0, 'n', 'n', 30},
      // Two centre crossings above Lo and two below Hi.
      {"a", {Rect(0, 64, 100, 192), Hole(20, 110, 80, 140)}, 0, 0, 'a', 20},
      {"bar", {Rect(0, 64, 100, 84)}, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    int32_t width = 7;
    EXPECT_EQ(char_shape_test_134(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), &width), c.t134) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(char_shape_test_137(s.first(), s.l(), s.b(), s.w(), s.h()), c.t137) << c.name;
    EXPECT_EQ(char_shape_test_136(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t136) << c.name;
  }
  int32_t width = 7;
  EXPECT_EQ(char_shape_test_134(nullptr, nullptr, 0, 64, 10, 10, &width), 0);
  EXPECT_EQ(width, -1);
}

TEST(ArchLegTests, BrokenN) {
  // An arm from the left leg and a separate right leg.
  Points arm = {{0, 64}, {30, 64}, {30, 160}, {60, 160}, {60, 192}, {0, 192}};
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      {"two outlines", {arm, Rect(70, 64, 100, 190)}, 'n'},
      // Far from x = 0 the extremes still start outside the box's rows.
      {"two outlines at x 400", {Shift(arm, 400, 0), Shift(Rect(70, 64, 100, 190), 400, 0)}, 'n'},
      {"right leg much lower", {arm, Rect(70, 64, 100, 160)}, 0},
      // The counts hold for one outline: no second outline to compare.
      {"one outline", {kN}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_148(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(ArchLegTests, H) {
  Shape h({kH});
  EXPECT_EQ(char_shape_test_169(nullptr, h.first(), h.l(), h.b(), h.w(), h.h()), 'h');
  // The row through the vertex at y = 74 is visited by both its steps: five
  // crossings there, so the narrowest counted row is 75, still inside 8..19.
  Shape low({Shift(kH, 0, -80)});
  EXPECT_EQ(char_shape_test_169(nullptr, low.first(), low.l(), low.b(), low.w(), low.h()), 0);  // bottom < -10
  Shape two({kH, Rect(200, 64, 210, 74)});
  EXPECT_EQ(char_shape_test_169(nullptr, two.first(), h.l(), h.b(), h.w(), h.h()), 0);
  Shape n({kN});
  EXPECT_EQ(char_shape_test_169(nullptr, n.first(), n.l(), n.b(), n.w(), n.h()), 0);  // under 180 high
}

TEST(ArchLegTests, MVeto) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int expected;
  } cases[] = {
      {"m", {kM}, 'm'},
      {"n", {kN}, 0},
      // Two midpoints in one place at m3 / m4: no ratio, no 'm' (it divided by zero).
      {"touching legs", {Rect(0, 64, 20, 192), Rect(50, 64, 70, 192), Rect(70, 64, 100, 192)}, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_159(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
  Shape n({kN});
  EXPECT_EQ(char_shape_test_159(nullptr, n.first(), 0, 64, 720, 129), 'm');  // wider than 719: not looked at
}

TEST(ArchLegTests, CapitalM) {
  Shape m({kCapitalM});
  EXPECT_EQ(char_shape_test_129(nullptr, m.first(), m.l(), m.b(), m.w(), m.h()), 'M');
  Shape n({kN});
  EXPECT_EQ(char_shape_test_129(nullptr, n.first(), n.l(), n.b(), n.w(), n.h()), 0);
  EXPECT_EQ(char_shape_test_129(nullptr, nullptr, 0, 64, 100, 80), 0);
}

// 'w' 161 x 129: four slanted strokes, V interiors open down to y = 110,
// the middle notch up to y = 150.
const Points kW = {{0, 192}, {30, 64},  {50, 64},  {80, 150},  {110, 64}, {130, 64},
                   {160, 192}, {140, 192}, {120, 110}, {80, 192}, {40, 110}, {20, 192}};
// 'y' 121 x 233 from y = -40: arms, a notch down to 100, a tail with a foot.
const Points kY = {{0, 192},  {15, 192}, {60, 100}, {105, 192}, {120, 192}, {70, 70},
                   {35, -20}, {90, -20}, {90, -40}, {10, -40},  {48, 80}};
// 'x' 61 x 129.
const Points kX = {{0, 192}, {10, 192}, {30, 140}, {50, 192}, {60, 192}, {35, 128},
                   {60, 64}, {50, 64},  {30, 116}, {10, 64},  {0, 64},   {25, 128}};
// 'E' 101 x 129: stem and three arms.
const Points kE = {{0, 64},   {100, 64},  {100, 84},  {20, 84},  {20, 118}, {80, 118},
                   {80, 138}, {20, 138},  {20, 172},  {100, 172}, {100, 192}, {0, 192}};

TEST(DiagonalStrokeTests, WAndCapitalW) {
  Shape w({kW});
  EXPECT_EQ(char_shape_test_128(nullptr, w.first(), w.l(), w.b(), w.w(), w.h()), 'w');
  // The 'W' test takes a small 'w' too.
  EXPECT_EQ(char_shape_test_130(nullptr, w.first(), w.l(), w.b(), w.w(), w.h()), 'W');
  // Box ratio 1.1: refused before the walk.
  EXPECT_EQ(char_shape_test_128(nullptr, w.first(), w.l(), w.b(), 142, w.h()), 0);
  // Notch down to y = 130, below 3h/5: six crossings there.
  Points shallow = kW;
  shallow[3] = {80, 130};
  Shape s({shallow});
  EXPECT_EQ(char_shape_test_128(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), 0);
  // A tall upright bar has two vertical steps.
  Shape bar({Rect(0, 64, 30, 300)});
  EXPECT_EQ(char_shape_test_130(nullptr, bar.first(), bar.l(), bar.b(), bar.w(), bar.h()), -1);
  Shape short_bar({Rect(0, 64, 30, 150)});
  EXPECT_EQ(char_shape_test_130(nullptr, short_bar.first(), short_bar.l(), short_bar.b(), short_bar.w(),
                                short_bar.h()),
            0);
  Shape two({kW, Rect(200, 64, 210, 74)});
  EXPECT_EQ(char_shape_test_128(nullptr, two.first(), w.l(), w.b(), w.w(), w.h()), 0);
}

TEST(DiagonalStrokeTests, YAndG) {
  Shape y({kY});
  EXPECT_EQ(char_shape_test_117(nullptr, y.first(), y.l(), y.b(), y.w(), y.h()), 'y');
  // Six centre crossings answer 'g' whatever else holds.
  Shape e({kE});
  EXPECT_EQ(char_shape_test_117(nullptr, e.first(), e.l(), e.b(), e.w(), e.h()), 'g');
  Shape n({kN});
  EXPECT_EQ(char_shape_test_117(nullptr, n.first(), n.l(), n.b(), n.w(), n.h()), 0);
}

TEST(DiagonalStrokeTests, XAndL) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int left, bottom, width, height;
    int t181, t182;
  } cases[] = {
      {"x", {kX}, 0, 64, 61, 129, 'x', 'x'},
      {"l", {Rect(0, 64, 30, 320)}, 0, 64, 31, 257, 'l', 'l'},
      // Crossed only between the thirds, no quarter-level crossings.
      {"middle bar", {Rect(0, 120, 60, 136)}, 0, 64, 61, 129, 0, 'x'},
      // Wider than half its height: the guarded twin refuses.
      {"square x", {kX}, 0, 64, 70, 129, 0, 'x'},
      {"top only", {Rect(0, 170, 60, 192)}, 0, 64, 61, 129, 0, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    int16_t l = c.left, b = c.bottom, w = c.width, h = c.height;
    EXPECT_EQ(char_shape_test_181(nullptr, s.first(), l, b, w, h), c.t181) << c.name;
    EXPECT_EQ(char_shape_test_182(nullptr, s.first(), l, b, w, h), c.t182) << c.name;
  }
  EXPECT_EQ(char_shape_test_182(nullptr, nullptr, 0, 64, 61, 129), 0);
}

TEST(BarArmTests, EAndF) {
  Points f = {{0, 64},   {20, 64},  {20, 118}, {80, 118}, {80, 138}, {20, 138},
              {20, 172}, {80, 172}, {80, 192}, {40, 192}, {0, 192}};
  Points r = {{0, 64}, {20, 64}, {20, 170}, {100, 170}, {100, 192}, {0, 192}};
  Points three = {{0, 64}, {100, 64}, {100, 74}, {20, 74}, {20, 84}, {100, 84}, {100, 192}, {0, 192}};
  struct Case {
    const char* name;
    Points ring;
    int t113, t114;
  } cases[] = {
      {"E", kE, 'E', 'F'},  // four long-flat crossings of the right-hand line
      // No long-flat step at all, four crossings: still 'F'.
      {"F", f, 'F', 'F'},
      {"r", r, 'F', 'r'},
      {"three bars low", three, 0, 'F'},
  };
  for (const Case& c : cases) {
    Shape s({c.ring});
    EXPECT_EQ(char_shape_test_113(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t113) << c.name;
    EXPECT_EQ(char_shape_test_114(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t114) << c.name;
  }
}

TEST(BarArmTests, EmptyGapsAndDetachedPiece) {
  EXPECT_EQ(char_shape_test_140(nullptr, nullptr, 0, 64, 100, 128, nullptr), 'E');
  Shape e({kE});
  int32_t flag = 0;
  EXPECT_EQ(char_shape_test_140(nullptr, e.first(), e.l(), e.b(), e.w(), e.h(), &flag), 'E');
  EXPECT_EQ(flag, 0);
  Shape block({Rect(0, 64, 100, 192)});  // its right side crosses both thirds
  EXPECT_EQ(char_shape_test_140(nullptr, block.first(), block.l(), block.b(), block.w(), block.h(), &flag), 0);
  Points foot = {{0, 64}, {60, 64}, {60, 84}, {20, 84}, {20, 192}, {0, 192}};
  Shape piece({foot, Rect(150, 64, 170, 84)});
  EXPECT_EQ(char_shape_test_140(nullptr, piece.first(), piece.l(), piece.b(), piece.w(), piece.h(), &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST(BarArmTests, LFAndS) {
  Points upturned = {{0, 64}, {100, 64}, {100, 130}, {80, 130}, {80, 84}, {20, 84}, {20, 192}, {0, 192}};
  Points plain = {{0, 64}, {100, 64}, {100, 84}, {20, 84}, {20, 192}, {0, 192}};
  Shape u({upturned}), p({plain});
  EXPECT_EQ(char_shape_test_138(u.first(), u.l(), u.b(), u.w(), u.h()), 'L');
  EXPECT_EQ(char_shape_test_138(p.first(), p.l(), p.b(), p.w(), p.h()), 0);
  EXPECT_EQ(char_shape_test_139(p.first(), p.l(), p.b(), p.w(), p.h()), 'L');
  Shape e({kE});
  EXPECT_EQ(char_shape_test_139(e.first(), e.l(), e.b(), e.w(), e.h()), 0);

  Points f = {{20, 64},  {40, 64},  {40, 170},  {70, 170},  {70, 185}, {40, 185}, {40, 235}, {110, 240},
              {110, 260}, {30, 255}, {20, 240}, {20, 185}, {0, 185},  {0, 170},  {20, 170}};
  Shape ff({f});
  EXPECT_EQ(char_shape_test_141(nullptr, ff.first(), ff.l(), ff.b(), ff.w(), ff.h()), 'f');
  Points t = f;
  t[7] = {60, 240};
  t[8] = {60, 260};
  Shape tt({t});
  EXPECT_EQ(char_shape_test_141(nullptr, tt.first(), tt.l(), tt.b(), tt.w(), tt.h()), 0);

  Shape block({Rect(0, 64, 100, 192)});
  EXPECT_EQ(char_shape_test_184(nullptr, block.first(), block.l(), block.b(), block.w(), block.h()), 'S');
  // Flat bottom, pointed top.
  Shape roof({{{0, 64}, {100, 64}, {50, 192}}});
  EXPECT_EQ(char_shape_test_184(nullptr, roof.first(), roof.l(), roof.b(), roof.w(), roof.h()), 0);
}

TEST(BarArmTests, Ampersand) {
  Points outer = {{0, 64},  {100, 64}, {120, 90},  {100, 110}, {80, 160}, {70, 200},
                  {70, 250}, {40, 260}, {10, 250}, {10, 200},  {20, 160}, {0, 120}};
  Shape amp({outer, Hole(20, 80, 70, 140), Hole(25, 205, 55, 240)});
  EXPECT_EQ(char_shape_test_173(nullptr, amp.first(), amp.l(), amp.b(), amp.w(), amp.h()), '&');
  EXPECT_EQ(char_shape_test_173(nullptr, amp.first(), amp.l(), amp.b(), 751, 800), 0);
  Shape four({outer, Hole(20, 80, 70, 140), Hole(25, 205, 55, 240), Hole(30, 150, 35, 155)});
  EXPECT_EQ(char_shape_test_173(nullptr, four.first(), four.l(), four.b(), four.w(), four.h()), 0);
  // The upper hole taller than the lower one.
  Shape tall({outer, Hole(20, 80, 70, 100), Hole(25, 205, 55, 240)});
  EXPECT_EQ(char_shape_test_173(nullptr, tall.first(), tall.l(), tall.b(), tall.w(), tall.h()), 0);
}

TEST(OutlineMeasures, AreaAndPerimeter) {
  struct Case {
    const char* name;
    Points ring;
    float area, perimeter;
  } cases[] = {
      {"rectangle", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 50.0f, 30.0f},
      {"rectangle clockwise", {{0, 0}, {0, 5}, {10, 5}, {10, 0}}, -50.0f, 30.0f},
      {"one point", {{3, 4}}, 0.0f, 0.0f},
      {"two points", {{0, 0}, {3, 4}}, 0.0f, 10.0f},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0f, 12.0f},
      // Diagonal steps of 32768 each way: their squares pass 32 bits.
      {"widest steps", {{-1, -1}, {32767, 32767}}, 0.0f, 2 * 32768 * 1.41421356f},
  };
  for (const Case& c : cases) {
    Shape s({c.ring});
    EXPECT_FLOAT_EQ(char_shape_test_238(s.first()), c.area) << c.name;
    EXPECT_FLOAT_EQ(char_shape_test_240(s.first()), c.area) << c.name;
    EXPECT_FLOAT_EQ(char_shape_test_239(s.first()), c.perimeter) << c.name;
    EXPECT_FLOAT_EQ(char_shape_test_242(s.first()), c.perimeter / 2) << c.name;
  }
  EXPECT_EQ(char_shape_test_238(nullptr), 0.0f);
}

}  // namespace
