// Side profiles of outlines and the tests that read them: 'n' / 'r',
// 'P' / 'F', 'f', 'E' / 'C', and the classifier's side builder.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/side_profile.h"

using namespace shape_test;

namespace {

// 81 x 191 from (0, 64): a stem with a middle arm to x = 60 and a top arm.
const Points kF = {{0, 64},  {20, 64},  {20, 150}, {60, 150}, {60, 170},
                   {20, 170}, {20, 234}, {80, 234}, {80, 254}, {0, 254}};
const Points kC = {{0, 64}, {80, 64}, {80, 84}, {20, 84}, {20, 234}, {80, 234}, {80, 254}, {0, 254}};
const Points kP = {{0, 64}, {20, 64}, {20, 150}, {80, 150}, {80, 254}, {0, 254}};
const Points kN = {{0, 64}, {20, 64}, {20, 172}, {80, 172}, {80, 64}, {100, 64}, {100, 192}, {0, 192}};
const Points kR = {{0, 64}, {20, 64}, {20, 172}, {80, 172}, {80, 192}, {0, 192}};

struct Segment {
  int lo, hi, depth_lo, inset_lo;
};

std::vector<Segment> Segments(const SIDE_PROFILE& p) {
  std::vector<Segment> out;
  for (int i = 0; i < p.count; ++i)
    out.push_back({p.segments[i].lo, p.segments[i].hi, p.segments[i].depth_lo, p.segments[i].inset_lo});
  return out;
}

bool operator==(const Segment& a, const Segment& b) {
  return a.lo == b.lo && a.hi == b.hi && a.depth_lo == b.depth_lo && a.inset_lo == b.inset_lo;
}

TEST(SideProfile, VisiblePiecesOfEachSide) {
  Shape f({kF});
  SIDE_PROFILE right;
  build_side_profile(f.first(), SIDE_RIGHT, &right);
  // The middle arm hides the stem where they touch; the top arm likewise.
  std::vector<Segment> expected = {{64, 149, 20, 60}, {150, 170, 60, 20}, {171, 233, 20, 60}, {234, 254, 80, 0}};
  EXPECT_EQ(Segments(right), expected);

  // Horizontal steps never form a left or right piece, vertical steps never
  // a top or bottom piece.
  Shape box({Rect(0, 64, 100, 192)});
  SIDE_PROFILE left, top;
  build_side_profile(box.first(), SIDE_LEFT, &left);
  build_side_profile(box.first(), SIDE_TOP, &top);
  EXPECT_EQ(Segments(left), (std::vector<Segment>{{64, 192, 0, 0}}));
  EXPECT_EQ(Segments(top), (std::vector<Segment>{{0, 100, 192, 0}}));
  int inset = -1;
  EXPECT_TRUE(profile_inset_at(&left, 100, &inset));
  EXPECT_EQ(inset, 0);
  EXPECT_FALSE(profile_inset_at(&left, 193, &inset));
}

// A comb of twelve teeth on the left: the first ten pieces met (from the
// top down) are kept, the two lowest are dropped.
TEST(SideProfile, AtMostTenPieces) {
  Points comb = {{100, 64}, {100, 304}};
  for (int k = 0; k < 12; ++k) {
    int top = 304 - 20 * k;
    comb.push_back({0, top});
    comb.push_back({0, top - 10});
    comb.push_back({10, top - 10});
    comb.push_back({10, top - 20});
  }
  comb.back() = {10, 64};
  Shape s({comb});
  SIDE_PROFILE left;
  build_side_profile(s.first(), SIDE_LEFT, &left);
  EXPECT_EQ(left.count, kProfileSegments);
  int inset;
  EXPECT_TRUE(profile_inset_at(&left, 300, &inset));
  EXPECT_FALSE(profile_inset_at(&left, 70, &inset));
}

TEST(SideProfile, ProfileTests) {
  Shape n({kN}), r({kR}), f({kF}), p({kP}), c({kC});
  EXPECT_EQ(char_shape_test_76(n.first(), n.w()), 'n');
  EXPECT_EQ(char_shape_test_76(r.first(), r.w()), 'r');
  // The inset jumps from 60 to 0 at the top arm: 'F'; a smooth bowl: 'P'.
  EXPECT_EQ(char_shape_test_77(f.first()), 'F');
  EXPECT_EQ(char_shape_test_77(p.first()), 'P');
  EXPECT_EQ(char_shape_test_77(n.first()), 'P');  // top - 6 <= 180
  EXPECT_EQ(char_shape_test_78(n.first(), n.w()), 0);  // top below 195
  EXPECT_EQ(char_shape_test_79(f.first(), f.l(), f.w()), 'E');
  EXPECT_EQ(char_shape_test_79(c.first(), c.l(), c.w()), 'C');
}

TEST(SideProfile, GuardedCapitalTest) {
  Shape f({kF}), c({kC}), two({kF, Rect(100, 64, 110, 74)});
  struct Case {
    const char* name;
    const Shape* s;
    int bottom, height, expected;
  } cases[] = {
      {"E", &f, 64, 191, 'E'},
      {"C", &c, 64, 191, 'C'},
      {"two outlines", &two, 64, 191, 0},
      {"too short", &f, 64, 177, 0},
      {"off the baseline", &f, 79, 191, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(char_shape_test_168(nullptr, k.s->first(), k.s->l(), static_cast<int16_t>(k.bottom), k.s->w(),
                                  static_cast<int16_t>(k.height)),
              k.expected)
        << k.name;
}

// The classifier's builder fills only the requested sides, between the
// points it is given, with values as insets from the side's outermost depth.
TEST(SideProfile, ClassifierSideBuilder) {
  Shape f({kF});
  const EDGE_POINT* low_right = nullptr;
  const EDGE_POINT* high_right = nullptr;
  for (const EDGE_POINT* q : ring(f.first())) {
    if (q->x == 20 && q->y == 64) low_right = q;
    if (q->x == 80 && q->y == 254) high_right = q;
  }
  ASSERT_TRUE(low_right && high_right);
  SIDE_PROFILE_SET set{};
  set.sides[0] = {high_right, low_right, {}, 0, SIDE_LEFT, 1};
  set.sides[1] = {low_right, high_right, {}, 0, SIDE_RIGHT, 1};
  set.sides[2] = {nullptr, nullptr, {}, 0, SIDE_TOP, 0};
  set.sides[3] = {nullptr, nullptr, {}, 0, SIDE_BOTTOM, 0};
  set.request = SIDE_RIGHT;
  char_shape_test_264(&set);
  EXPECT_EQ(set.sides[0].count, 0);
  ASSERT_EQ(set.sides[1].count, 4);
  struct Probe {
    int y, value;
  } probes[] = {{64, 60}, {149, 60}, {160, 20}, {200, 60}, {240, 0}, {63, kNoProfileValue}, {255, kNoProfileValue}};
  for (const Probe& pr : probes) EXPECT_EQ(side_value_at(&set.sides[1], pr.y), pr.value) << pr.y;
  char_shape_test_264(nullptr);
}

}  // namespace
