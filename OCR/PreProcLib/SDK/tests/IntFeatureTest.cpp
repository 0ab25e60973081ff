// Integer feature extraction: step directions and lengths, the walk that
// merges short steps, the feature limit, moments and large blobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "classify/feature_extract.h"
#include "classify_test_support.h"

using namespace classify_test;

namespace {

struct Extracted {
  int status;
  FEATURE_SUMMARY summary;
  std::vector<INTEGER_FEATURE> baseline, normalised;
};

class IntFeatureTest : public ::testing::Test {
 protected:
  void SetUp() override { init_atan_table(&state_); }
  Extracted Extract(const std::vector<Ring>& rings) {
    CHOP_BLOB* blob = MakeBlob(rings);
    Extracted e;
    INTEGER_FEATURE b[kMaxIntFeatures], n[kMaxIntFeatures];
    e.status = ExtractIntFeat(&state_, blob, b, n, &e.summary);
    e.baseline.assign(b, b + e.summary.baseline_count);
    e.normalised.assign(n, n + e.summary.normalised_count);
    FreeBlob(blob);
    return e;
  }
  INTFX_STATE state_;
};

TEST_F(IntFeatureTest, DirectionTableAndStepDirections) {
  EXPECT_EQ(state_.atan_table[0], 0);
  EXPECT_EQ(state_.atan_table[63], 32);
  struct {
    int dx, dy, direction;
  } cases[] = {{1, 0, 128}, {0, 1, 192}, {1, 1, 160}, {-1, 0, 0}, {0, -1, 64}, {-1, -1, 32}, {5, -5, 96}};
  for (const auto& c : cases) EXPECT_EQ(direction_of_step(&state_, c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

TEST_F(IntFeatureTest, StepLengthsAndFeatureCounts) {
  EXPECT_EQ(int_step_length(&state_, 3, 4), 5);
  EXPECT_EQ(int_step_length(&state_, 0, 13), 13);
  EXPECT_EQ(int_step_length(&state_, 3000, 3000), 2047);  // saturates
  // Squares of side 13 make one feature per side, of side 20 two.
  EXPECT_EQ(Extract({{{{0, 0}, {13, 0}, {13, 13}, {0, 13}}}}).baseline.size(), 4u);
  EXPECT_EQ(Extract({{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}}).baseline.size(), 8u);
}

// The step length as first written: the root's bits set one by one from
// the top, 11 bits at most.
int32_t BitByBitStepLength(const INTFX_STATE& state, int32_t dx, int32_t dy) {
  int64_t a = dx < 0 ? -static_cast<int64_t>(dx) : dx;
  int64_t b = dy < 0 ? -static_cast<int64_t>(dy) : dy;
  if (a > state.multiplier_mask) a = state.multiplier_mask;
  if (b > state.multiplier_mask) b = state.multiplier_mask;
  if (a == 0) return static_cast<int32_t>(b);
  if (b == 0) return static_cast<int32_t>(a);
  int64_t square = a * a + b * b;
  int64_t bit = 1024;
  if (a + b < 1024) {
    bit = 512;
    while (bit > a + b) bit >>= 1;
  }
  int64_t result = 0;
  for (; bit > 0; bit >>= 1)
    if ((result | bit) * (result | bit) <= square) result |= bit;
  return static_cast<int32_t>(result);
}

TEST_F(IntFeatureTest, StepLengthsEqualTheBitByBitRoot) {
  int compared = 0, differ = 0;
  auto check = [&](const INTFX_STATE& state, int32_t dx, int32_t dy) {
    const int32_t got = int_step_length(&state, dx, dy), want = BitByBitStepLength(state, dx, dy);
    if (got != want && ++differ <= 5)
      ADD_FAILURE() << dx << "," << dy << " mask " << state.multiplier_mask << ": " << got << " not " << want;
    ++compared;
  };
  // Every step of a page's outlines, both signs.
  for (int32_t dx = -300; dx <= 300; ++dx)
    for (int32_t dy = -300; dy <= 300; ++dy) check(state_, dx, dy);
  // Around the 11-bit ceiling: roots of 2046..2048 on the axes and the diagonal.
  for (int32_t a = 1400; a <= 1500; ++a)
    for (int32_t b = 1400; b <= 1500; ++b) check(state_, a, -b);
  for (int32_t a = 2040; a <= 2056; ++a)
    for (int32_t b = 0; b <= 70; ++b) check(state_, -a, b);
  // Sums that cross a power of two, and perfect squares and their neighbours.
  for (int32_t k = 1; k <= 2050; ++k) {
    const int32_t a = k * 3 / 5, b = k * 4 / 5;
    check(state_, a, b);
    check(state_, a + 1, b);
    check(state_, a, b - 1);
  }
  // Clipped by the mask, a small mask included.
  INTFX_STATE narrow = state_;
  narrow.multiplier_mask = 255;
  uint32_t seed = 2026;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t dx = static_cast<int32_t>(seed >> 8) % 40001 - 20000;
    seed = seed * 1664525u + 1013904223u;
    const int32_t dy = static_cast<int32_t>(seed >> 8) % 40001 - 20000;
    check(state_, dx, dy);
    check(narrow, dx, dy);
    check(narrow, dx % 400, dy % 400);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(compared, 400000);
}

TEST_F(IntFeatureTest, ShortStepsMergeIntoTheNext) {
  // (5, 0) makes nothing and keeps the last point; with (3, 0) it measures (8, 0).
  Extracted e = Extract({{{{0, 0}, {5, 0}, {8, 0}, {8, 8}, {0, 8}}}});
  ASSERT_EQ(e.status, 1);
  ASSERT_EQ(e.baseline.size(), 4u);
  EXPECT_EQ(e.baseline[0].direction, 128);
  EXPECT_EQ(e.baseline[0].x, 128);  // the middle of the merged step is the centre in x
}

TEST_F(IntFeatureTest, HiddenEdgesMakeNoFeatures) {
  Ring ring{{{0, 0}, {13, 0}, {13, 13}, {0, 13}}, {false, true, false, false}};
  EXPECT_EQ(Extract({ring}).baseline.size(), 3u);
}

TEST_F(IntFeatureTest, FailuresReturnZero) {
  EXPECT_EQ(Extract({}).status, 0);
  // 528 features would be made.
  EXPECT_EQ(Extract({{{{0, 0}, {1690, 0}, {1690, 1690}, {0, 1690}}}}).status, 0);
  // A large zigzag far out: the centre sums pass 32 bits and must not wrap
  // (it then fails on its feature count).
  Ring zigzag;
  for (int i = 0; i <= 40; ++i) zigzag.points.emplace_back(30000 + 50 * i, i % 2 ? 32000 : 30000);
  for (int i = 40; i >= 0; --i) zigzag.points.emplace_back(30000 + 50 * i, i % 2 ? 31990 : 29990);
  EXPECT_EQ(Extract({zigzag}).status, 0);
}

TEST_F(IntFeatureTest, FlatBlobHasZeroFirstMoment) {
  // 30 features on one line: the y square sum is 0 and counts as 1.
  Extracted e = Extract({{{{0, 0}, {195, 0}}}});
  ASSERT_EQ(e.status, 1);
  EXPECT_EQ(e.baseline.size(), 30u);
  EXPECT_EQ(e.summary.first_moment, 0);
  MOMENT_PAIR first{255, 0}, second{100, 9};
  clip_moments(&state_, &first, &second);
  EXPECT_EQ(first.mantissa, 255u);
  EXPECT_EQ(second.mantissa, 158u);  // raised to the balance limit
  EXPECT_EQ(second.exponent, 8);

  // The micro-feature scales divide by the moments: a zero one stays finite.
  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  init_classify_context(&context, &settings, &random);
  CHOP_BLOB* blob = MakeBlob({{{{0, 0}, {195, 0}}}});
  FLOAT_FEATURE_SET* set = nullptr;
  ASSERT_EQ(ExtractMicroFeatures(&context, blob, &set), 1);
  for (int i = 0; i < set->count; ++i)
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(std::isfinite(set->features[i]->params[p]));
  FreeFeatureSet(set);
  FreeBlob(blob);
}

TEST_F(IntFeatureTest, FeaturesBeyondTheRangeAreLimited) {
  Extracted e = Extract({{{{0, 0}, {400, 0}, {400, 13}, {0, 13}}}});
  ASSERT_EQ(e.status, 1);
  uint8_t most = 0;
  for (const auto& f : e.baseline) most = std::max(most, f.x);
  EXPECT_EQ(most, 255);
}

TEST_F(IntFeatureTest, NormalisedFeaturesDoNotDependOnTheStartPoint) {
  // The first point lies 300 units from the centre: scaled, it passes 16 bits
  // before the shift.
  std::vector<std::pair<int, int>> corners = {{0, 0}, {600, 0}, {600, 600}, {0, 600}};
  std::vector<std::tuple<int, int, int>> reference;
  for (int start = 0; start < 4; ++start) {
    Ring ring;
    for (int i = 0; i < 4; ++i) ring.points.push_back(corners[(start + i) % 4]);
    Extracted e = Extract({ring});
    ASSERT_EQ(e.status, 1);
    std::vector<std::tuple<int, int, int>> features;
    for (const auto& f : e.normalised) features.emplace_back(f.x, f.y, f.direction);
    std::sort(features.begin(), features.end());
    if (start == 0) {
      reference = features;
      // The square is centred and spread about the centre.
      EXPECT_NEAR(e.summary.mean_x, 300, 1);
      EXPECT_NEAR(e.summary.mean_y, 300, 1);
    } else {
      EXPECT_EQ(features, reference) << "start " << start;
    }
  }
}

TEST_F(IntFeatureTest, TheFeatureLimitCountsStepsOverAllOutlines) {
  // Square rings of 13-unit steps, one feature a step: a ring n steps a
  // side makes 4n. Shifted in x, the baseline features stay the same.
  auto ring_of = [](int side, int x, int y) {
    Ring ring;
    for (int i = 0; i < side; ++i) ring.points.emplace_back(x + 13 * i, y);
    for (int i = 0; i < side; ++i) ring.points.emplace_back(x + 13 * side, y + 13 * i);
    for (int i = side; i > 0; --i) ring.points.emplace_back(x + 13 * i, y + 13 * side);
    for (int i = side; i > 0; --i) ring.points.emplace_back(x, y + 13 * i);
    return ring;
  };
  struct {
    std::vector<int> sides;
    int status;
    size_t count;
  } cases[] = {{{50}, 1, 200}, {{128}, 1, 512}, {{129}, 0, 512}, {{200}, 0, 512},
               {{100, 28}, 1, 512}, {{100, 30}, 0, 512}, {{2, 2, 2}, 1, 24}};
  for (const auto& c : cases) {
    std::vector<std::tuple<int, int, int>> reference;
    for (int shift : {0, 5000}) {
      std::vector<Ring> rings;
      for (size_t r = 0; r < c.sides.size(); ++r) rings.push_back(ring_of(c.sides[r], shift, 40 * static_cast<int>(r)));
      Extracted e = Extract(rings);
      EXPECT_EQ(e.status, c.status) << c.sides[0] << " shift " << shift;
      ASSERT_EQ(e.baseline.size(), c.count) << c.sides[0] << " shift " << shift;
      std::vector<std::tuple<int, int, int>> features;
      for (const auto& f : e.baseline) features.emplace_back(f.x, f.y, f.direction);
      if (shift == 0)
        reference = features;
      else
        EXPECT_EQ(features, reference) << c.sides[0];
    }
  }
}

}  // namespace
