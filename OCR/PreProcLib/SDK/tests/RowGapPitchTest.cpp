#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "textord/row_gap_pitch.h"
#include "textord/word_break.h"
#include "words2_builders.h"

namespace unit_RowGapPitchTest {

namespace {

struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  Fixture() {
    instance.init(&engine);
    block.block_x_height = 20;
  }
  ~Fixture() { FreeRowBlobs(&block.row_list); }
  TO_ROW* Row(const std::vector<int>& widths, const std::vector<int>& gaps) {
    TO_ROW* row = MakeSpanRow(LetterSpans(0, widths, gaps), 20);
    block.row_list.append_element(row);
    return row;
  }
};

TEST(RowGapPitch, OneBoxHasNoGaps) {
  Fixture f;
  TO_ROW* row = f.Row({10}, {});
  bool ok = true;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  EXPECT_FALSE(ok);
}

TEST(RowGapPitch, SmallGapsOnlyGiveHalfAnXHeightSpace) {
  Fixture f;
  // Gaps of 4, and one of 200 that is past the histogram.
  TO_ROW* row = f.Row({10, 10, 10, 10, 10, 10}, {4, 4, 200, 4, 4});
  bool ok = false;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(row_pr_nonspace(row), 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(row_pr_space(row), 10.0f);
  EXPECT_NEAR(row_fp_nonspace(row), 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(row_fp_space(row), 20.0f);
}

TEST(RowGapPitch, KernsAndSpacesMakeTwoClusters) {
  Fixture f;
  TO_ROW* row = f.Row({10, 10, 10, 10, 10, 10, 10, 10}, {2, 2, 12, 2, 2, 12, 2});
  bool ok = false;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(row_pr_nonspace(row), 2.0f, 1.0f);
  EXPECT_NEAR(row_pr_space(row), 12.0f, 1.0f);
}

struct CollectCase {
  const char* name;
  std::vector<int> widths, gaps;
  int32_t merge_gap;
  bool enough;
  int32_t gap_samples;
};

TEST(RowGapPitch, SamplesAreTakenBetweenCharacterSizedBoxes) {
  const CollectCase cases[] = {
      {"even cells", {10, 10, 10, 10, 10, 10}, {5, 5, 5, 5, 5}, 4, true, 5},
      {"close blobs merge", {10, 10, 10, 10, 10, 10}, {3, 3, 3, 3, 3}, 4, false, 0},
      {"close blobs apart without merging", {10, 10, 10, 10, 10, 10}, {3, 3, 3, 3, 3}, 0, true, 5},
      {"overlaps merge always", {10, 10, 10, 10, 10, 10}, {-2, 5, -2, 5, -2}, 0, false, 2},
      {"no sample across a wide box", {10, 10, 30, 10, 10, 10}, {5, 5, 5, 5, 5}, 4, true, 3},
  };
  for (const CollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    TO_ROW* row = f.Row(c.widths, c.gaps);
    HISTOGRAM gaps, pitches;
    ASSERT_EQ(gaps.init(0, 80), 1);
    ASSERT_EQ(pitches.init(0, 80), 1);
    EXPECT_EQ(collect_gap_and_pitch_samples(row, &gaps, &pitches, 15.0f, 10.0f, c.merge_gap), c.enough);
    EXPECT_EQ(gaps.total(), c.gap_samples);
    EXPECT_EQ(pitches.total(), c.gap_samples);
  }
}

TEST(RowGapPitch, EvenCellsAreWeaklyFixed) {
  Fixture f;
  TO_ROW* row = f.Row(std::vector<int>(12, 10), std::vector<int>(11, 5));
  bool ok = false;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  ASSERT_TRUE(ok);
  ASSERT_EQ(estimate_row_pitch(&f.instance, row, 80, 4, &f.block, false, &ok), 1);
  ASSERT_TRUE(ok);
  EXPECT_EQ(row_pitch_decision(row), PITCH_WEAK_FIXED);
  EXPECT_NEAR(row_fixed_pitch(row), 15.0f, 1.0f);
  EXPECT_FLOAT_EQ(row->spacing, row_fixed_pitch(row));
  EXPECT_EQ(row_min_space(row), row_space_threshold(row));
  EXPECT_EQ(row_max_nonspace(row), row_space_threshold(row));
  EXPECT_LE(row_space_threshold(row), row_fixed_pitch(row));
}

TEST(RowGapPitch, UnevenLettersAreWeaklyProportional) {
  Fixture f;
  TO_ROW* row = f.Row({9, 18, 10, 25, 12, 30, 9, 20, 11, 24}, std::vector<int>(9, 3));
  bool ok = false;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  ASSERT_EQ(estimate_row_pitch(&f.instance, row, 80, 4, &f.block, false, &ok), 1);
  ASSERT_TRUE(ok);
  EXPECT_EQ(row_pitch_decision(row), PITCH_WEAK_PROPORTIONAL);
}

TEST(RowGapPitch, TooFewSamplesLeaveTheRowUndecided) {
  Fixture f;
  TO_ROW* row = f.Row({10, 10}, {5});
  bool ok = true;
  ASSERT_EQ(compute_row_gap_clusters(&f.instance, row, 80, false, &ok), 1);
  ASSERT_EQ(estimate_row_pitch(&f.instance, row, 80, 4, &f.block, false, &ok), 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(row_pitch_decision(row), PITCH_UNDECIDED);
  EXPECT_EQ(row_fixed_pitch(row), 0.0f);
  EXPECT_EQ(compute_row_gap_clusters(nullptr, row, 80, false, &ok), -13);
  EXPECT_EQ(estimate_row_pitch(&f.instance, row, 80, 4, nullptr, false, &ok), -13);
}

TEST(RowGapPitch, FloatComparisonSortsNaNAsEqual) {
  float a = 1, b = 2, nan = NAN;
  EXPECT_EQ(compare_floats_ascending(&a, &b), -1);
  EXPECT_EQ(compare_floats_ascending(&b, &a), 1);
  EXPECT_EQ(compare_floats_ascending(&a, &a), 0);
  EXPECT_EQ(compare_floats_ascending(&a, &nan), 0);
}

}  // namespace

}  // namespace unit_RowGapPitchTest
