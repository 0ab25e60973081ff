// Hole and centre-column tests, edge-run straightness and ink sums on
// hand-built rings.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/edge_run_tests.h"
#include "wordrec/hole_centre_tests.h"
#include "wordrec/ink_sum_tests.h"

using namespace shape_test;

namespace {

Points Turn(const Points& p) {  // half a turn about (50, 160)
  Points q;
  for (auto& v : p) q.push_back({100 - v.first, 320 - v.second});
  return q;
}

// '0' 101 x 193: straight sides, flat ends, a tall hole.
const Points kZero = {{20, 64}, {80, 64}, {100, 100}, {100, 220}, {80, 256}, {20, 256}, {0, 220}, {0, 100}};
const Points kZeroHole = {{35, 90}, {25, 110}, {25, 210}, {35, 230}, {65, 230}, {75, 210}, {75, 110}, {65, 90}};
// The hole's right edge at x = 60 on the lower third: a thicker stroke there.
const Points kQHole = {{35, 90}, {25, 110}, {25, 210}, {35, 230}, {65, 230}, {75, 210}, {75, 150}, {60, 130},
                       {60, 100}, {50, 90}};
// 'O': a twelve-sided ring.
const Points kRound = {{40, 64},   {60, 64},   {90, 90},   {100, 130}, {100, 190}, {90, 230},
                       {60, 256},  {40, 256},  {10, 230},  {0, 190},   {0, 130},   {10, 90}};
const Points kRoundHole = Hole(30, 100, 70, 220);
// '6' 101 x 193: a hole low, a stroke rising on the left.
const Points kSix = {{20, 64},  {80, 64},  {100, 90},  {100, 150}, {80, 170}, {45, 170}, {55, 230},
                     {90, 240}, {90, 256}, {40, 256},  {10, 220},  {0, 150},  {0, 90}};
const Points kSixHole = Hole(25, 90, 75, 150);
// 'D' 151 x 193.
const Points kD = {{0, 64}, {90, 64}, {130, 90}, {150, 130}, {150, 190}, {130, 230}, {90, 256}, {0, 256}};
const Points kDHole = {{20, 90}, {20, 230}, {85, 230}, {125, 190}, {125, 130}, {85, 90}};
// 'C' of one outline, crossed four times by the centre column.
const Points kC = {{20, 64},  {100, 64},  {100, 84},  {30, 84},  {20, 100}, {20, 220},
                   {30, 236}, {100, 236}, {100, 256}, {20, 256}, {0, 236},  {0, 84}};

TEST(HoleCentreTests, SixNineZeroDQ) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t203, t231, t234, t235, t210, t216;
  } cases[] = {
      {"0", {kZero, kZeroHole}, 0, 0, '0', '0', '0', '0'},
      {"6", {kSix, kSixHole}, '6', '6', 0, 0, 0, 0},
      {"9", {Turn(kSix), Turn(kSixHole)}, '9', 0, 0, 0, 0, 0},
      {"Q", {kZero, kQHole}, 0, 0, '0', '0', '0', 'Q'},
      {"D", {kD, kDHole}, 0, 0, 0, 'D', 0, '0'},
      // As tall as a '0': the '0' confirmations take it; the edge runs tell.
      {"O", {kRound, kRoundHole}, 0, 0, '0', '0', 0, '0'},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_203(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 0), c.t203) << c.name;
    EXPECT_EQ(char_shape_test_231(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t231) << c.name;
    EXPECT_EQ(char_shape_test_234(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t234) << c.name;
    EXPECT_EQ(char_shape_test_235(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t235) << c.name;
    EXPECT_EQ(char_shape_test_210(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t210) << c.name;
    EXPECT_EQ(char_shape_test_216(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t216) << c.name;
  }
  Shape zero({kZero, kZeroHole});
  // The outer box one unit narrower than the blob box.
  EXPECT_EQ(char_shape_test_235(nullptr, zero.first(), zero.l(), zero.b(), zero.w() + 1, zero.h()), 0);
  EXPECT_EQ(char_shape_test_216(nullptr, zero.first(), zero.l(), zero.b(), zero.w(), 750), 0);
  // A hole no wider than a fifth of the box: refused first.
  Shape narrow({kZero, Hole(45, 90, 60, 140)});
  EXPECT_EQ(char_shape_test_203(nullptr, narrow.first(), narrow.l(), narrow.b(), narrow.w(), narrow.h(), 0), 0);
  Shape one({kZero});
  EXPECT_EQ(char_shape_test_203(nullptr, one.first(), one.l(), one.b(), one.w(), one.h(), 0), 0);
}

TEST(HoleCentreTests, SingleOutlineAndPair) {
  Shape c({kC});
  EXPECT_EQ(char_shape_test_233(nullptr, c.first(), c.l(), c.b(), c.w(), c.h()), '0');
  Shape zero({kZero, kZeroHole});
  EXPECT_EQ(char_shape_test_233(nullptr, zero.first(), zero.l(), zero.b(), zero.w(), zero.h()), 0);
  Shape bar({Rect(0, 64, 100, 84)});
  EXPECT_EQ(char_shape_test_233(nullptr, bar.first(), bar.l(), bar.b(), bar.w(), bar.h()), 0);
  // Steep coverage low on the left and none high on the right: a '6'.
  Shape six({kSix, kSixHole});
  CHOP_OUTLINE* pair[2] = {six.nth(1), six.nth(0)};
  EXPECT_EQ(char_shape_test_206(nullptr, nullptr, six.l(), six.b(), six.w(), six.h(), pair), '6');
  Shape nine({Turn(kSix), Turn(kSixHole)});
  CHOP_OUTLINE* pair9[2] = {nine.nth(0), nine.nth(1)};
  EXPECT_EQ(char_shape_test_206(nullptr, nullptr, nine.l(), nine.b(), nine.w(), nine.h(), pair9), 0);
  EXPECT_EQ(char_shape_test_206(nullptr, nullptr, 0, 64, 100, 100, nullptr), 0);
}

TEST(EdgeRunTests, SidesTopsAndBars) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t211, t212;
  } cases[] = {
      {"0", {kZero, kZeroHole}, '0', '0'},
      {"O", {kRound, kRoundHole}, 'O', 'O'},
      // Flat top and bottom: '0' from the ends before the sides are read.
      {"D", {kD, kDHole}, 'D', '0'},
      {"one outline", {kZero}, 0, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_211(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), nullptr), c.t211) << c.name;
    EXPECT_EQ(char_shape_test_212(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), nullptr), c.t212) << c.name;
  }
  Shape zero({kZero, kZeroHole});
  EXPECT_EQ(char_shape_test_211(nullptr, zero.first(), zero.l(), zero.b(), zero.w(), 750, nullptr), 0);
  EXPECT_EQ(char_shape_test_212(nullptr, zero.first(), zero.l(), zero.b(), 750, zero.h(), nullptr), 0);

  const Points z = {{0, 64}, {100, 64}, {100, 84}, {30, 84}, {100, 244}, {100, 264}, {0, 264}, {0, 244},
                    {70, 244}, {0, 84}};
  const Points two = {{0, 64},   {100, 64},  {100, 84},  {30, 84},  {100, 190}, {100, 230}, {85, 250},
                      {60, 262}, {40, 262},  {15, 250},  {0, 230},  {20, 235},  {35, 245},  {55, 245},
                      {75, 235}, {80, 220},  {80, 196},  {40, 140}, {0, 84}};
  Shape zz({z}), tt({two});
  EXPECT_EQ(char_shape_test_213(nullptr, zz.first(), zz.l(), zz.b(), zz.w(), zz.h()), 'Z');
  EXPECT_EQ(char_shape_test_213(nullptr, tt.first(), tt.l(), tt.b(), tt.w(), tt.h()), '2');
  EXPECT_EQ(char_shape_test_213(nullptr, zero.first(), zero.l(), zero.b(), zero.w(), zero.h()), 0);
}

// 'H' 101 x 129 with its bar at the given rows.
Points HWithBar(int b0, int b1) {
  return {{0, 64},   {30, 64},  {30, b0},  {70, b0}, {70, 64}, {100, 64},
          {100, 192}, {70, 192}, {70, b1}, {30, b1}, {30, 192}, {0, 192}};
}

TEST(InkSumTests, BalanceAndOpenSides) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int t214;
  } cases[] = {
      {"H", {HWithBar(120, 136)}, 'H'},
      {"bar low", {HWithBar(80, 96)}, 'M'},
      {"bar high", {HWithBar(160, 176)}, 'W'},
      // Only the first outline counts.
      {"H and a dot", {HWithBar(120, 136), Rect(40, 170, 60, 190)}, 'H'},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_214(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.t214) << c.name;
  }
  Shape h({HWithBar(120, 136)});
  EXPECT_EQ(char_shape_test_214(nullptr, h.first(), h.l(), h.b(), h.w(), 750), 0);

  const Points n = {{0, 64},   {30, 64},  {30, 150}, {45, 158},  {55, 158},  {70, 150},
                    {70, 64},  {100, 64}, {100, 180}, {60, 192}, {40, 192}, {0, 180}};
  Points u;
  for (auto& v : n) u.push_back({v.first, 256 - v.second});
  Shape nn({n}), uu({u});
  EXPECT_EQ(char_shape_test_196(nullptr, nn.first(), nn.l(), nn.b(), nn.w(), nn.h()), 'n');
  EXPECT_EQ(char_shape_test_196(nullptr, uu.first(), uu.l(), uu.b(), uu.w(), uu.h()), 'u');
  EXPECT_EQ(char_shape_test_196(nullptr, nn.first(), nn.l(), nn.b(), 750, nn.h()), 0);
  // A crossing between the thirds.
  Shape middle({Rect(0, 64, 100, 192), Hole(20, 110, 80, 140)});
  EXPECT_EQ(char_shape_test_196(nullptr, middle.first(), middle.l(), middle.b(), middle.w(), middle.h()), 0);
  // Centre crossings running from below a third to above two thirds count nowhere.
  Shape slash({{{0, 64}, {20, 64}, {100, 192}, {80, 192}}});
  EXPECT_EQ(char_shape_test_196(nullptr, slash.first(), slash.l(), slash.b(), slash.w(), slash.h()), 0);
}

}  // namespace
