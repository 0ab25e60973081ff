// '3', '5' and 's'; 'v' and 'y' and the 'v' beside a stroke, on hand-built rings.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/three_five_s_tests.h"
#include "wordrec/v_y_tests.h"

using namespace shape_test;

namespace {

// Blocky '3' and '5', 101 x 129.
const Points kThree = {{0, 64},   {100, 64},  {100, 192}, {0, 192},  {0, 172},  {80, 172},
                       {80, 138}, {20, 138},  {20, 118},  {80, 118}, {80, 84},  {0, 84}};
const Points kFive = {{0, 64},   {100, 64},  {100, 138}, {20, 138}, {20, 172}, {100, 172},
                      {100, 192}, {0, 192},  {0, 118},   {80, 118}, {80, 84},  {0, 84}};
// 'E': the right third is marked in separate runs of rows.
const Points kE = {{0, 64},   {100, 64},  {100, 84},  {20, 84},  {20, 118}, {80, 118},
                   {80, 138}, {20, 138},  {20, 172},  {100, 172}, {100, 192}, {0, 192}};
// A comb of four arms: eight centre crossings.
const Points kComb = {{0, 64},   {100, 64}, {100, 74},  {20, 74},  {20, 104}, {100, 104}, {100, 114},
                      {20, 114}, {20, 144}, {100, 144}, {100, 154}, {20, 154}, {20, 184}, {100, 184},
                      {100, 194}, {0, 194}};
// 'v' 101 x 129.
const Points kV = {{0, 192}, {20, 192}, {50, 90}, {80, 192}, {100, 192}, {60, 64}, {40, 64}};

TEST(ThreeFiveS, CrossingsAndProbe) {
  Shape three({kThree}), five({kFive}), two({kThree, Rect(200, 64, 210, 74)});
  char s = 'x', f = 'x';
  EXPECT_EQ(char_shape_test_230(nullptr, three.first(), three.l(), three.b(), three.w(), three.h(), &s, &f), '3');
  EXPECT_EQ(s, 0);
  EXPECT_EQ(f, 0);
  // A flat middle bar between the quarter lines: the five rule says '5'.
  EXPECT_EQ(char_shape_test_230(nullptr, five.first(), five.l(), five.b(), five.w(), five.h(), nullptr, nullptr), '5');
  EXPECT_EQ(char_shape_test_230(nullptr, five.first(), five.l(), five.b(), five.w(), five.h(), &s, &f), '5');
  s = f = 'x';
  EXPECT_EQ(char_shape_test_230(nullptr, two.first(), three.l(), three.b(), three.w(), three.h(), &s, &f), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(f, 0);
}

TEST(ThreeFiveS, LeftThirdGapsAndMiddleTip) {
  Shape three({kThree}), e({kE}), comb({kComb});
  EXPECT_EQ(char_shape_test_236(nullptr, three.first(), three.l(), three.b(), three.w(), three.h()), '3');
  EXPECT_EQ(char_shape_test_236(nullptr, three.first(), three.l(), three.b(), three.w(), 513), 0);
  EXPECT_EQ(char_shape_test_236(nullptr, e.first(), e.l(), e.b(), e.w(), e.h()), 0);
  EXPECT_EQ(char_shape_test_237(nullptr, three.first(), three.l(), three.b(), three.w(), three.h()), '3');
  EXPECT_EQ(char_shape_test_237(nullptr, comb.first(), comb.l(), comb.b(), comb.w(), comb.h()), 0);
  EXPECT_EQ(char_shape_test_237(nullptr, e.first(), e.l(), e.b(), e.w(), e.h()), 0);
}

TEST(VYTests, VAndTheVPair) {
  Shape v({kV});
  EXPECT_EQ(char_shape_test_243(nullptr, v.first(), v.l(), v.b(), v.w(), v.h()), 'v');
  // Exactly twice as high as wide.
  EXPECT_EQ(char_shape_test_243(nullptr, v.first(), v.l(), v.b(), 64, 128), 0);
  Shape two({kV, Rect(150, 64, 170, 192)});
  EXPECT_EQ(char_shape_test_243(nullptr, two.first(), two.l(), two.b(), two.w(), two.h()), 0);

  // A 'v' with a stroke standing clear beside it at the same height.
  const CHOP_OUTLINE* before_first = two.first();
  const CHOP_OUTLINE* before_second = two.first()->next_outline;
  EXPECT_TRUE(char_shape_test_244(nullptr, two.first(), two.l(), two.b(), two.w(), two.h()));
  // The blob is read only: the list is as it was.
  EXPECT_EQ(two.first(), before_first);
  EXPECT_EQ(two.first()->next_outline, before_second);
  EXPECT_EQ(before_second->next_outline, nullptr);
  Shape touching({kV, Rect(100, 64, 120, 192)});
  EXPECT_FALSE(char_shape_test_244(nullptr, touching.first(), touching.l(), touching.b(), touching.w(),
                                   touching.h()));
  Shape lower({kV, Rect(150, 64, 170, 150)});
  Shape near({kV, Rect(110, 64, 130, 192)});  // too narrow a pair: 131 < 1.2 x 129
  EXPECT_FALSE(char_shape_test_244(nullptr, near.first(), near.l(), near.b(), near.w(), near.h()));
  EXPECT_FALSE(char_shape_test_244(nullptr, lower.first(), lower.l(), lower.b(), lower.w(), lower.h()));
  EXPECT_FALSE(char_shape_test_244(nullptr, v.first(), v.l(), v.b(), v.w(), v.h()));
}

}  // namespace
