/*
 * Lays out rows of letter boxes with chosen gaps and checks the kern, space and threshold widths
 * measured from them. The tests cover a whole block list, one block's space and non-space widths,
 * a row that takes those two widths as input, and estimates from ready-made gap histograms. Row
 * measurements are written into the TO_ROW itself, so the tests read them there after the call.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "textord/gap_map.h"
#include "textord/word_break.h"
#include "textord/word_spacing.h"
#include "words2_builders.h"

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

struct Block {
  TO_TEXT_BLOCK block;
  explicit Block(float x_height = 20) { block.block_x_height = x_height; }
  TO_ROW* Add(TO_ROW* row) {
    block.row_list.append_element(row);
    return row;
  }
  // The destructor body runs before the block member is destroyed, so the rows can still be
  // reached when their blobs are freed.
  ~Block() { FreeRowBlobs(&block.row_list); }
};

// The limits must keep the order max non-space <= threshold < min space, and a space is at least
// three kerns wide: a kerning of 3.5 gives 10.5, rounded up to 11.
void ExpectSaneLimits(TO_ROW* row) {
  EXPECT_GT(row_min_space(row), row_space_threshold(row));
  EXPECT_LE(row_max_nonspace(row), row_space_threshold(row));
  EXPECT_GE(row_min_space(row), static_cast<int32_t>(ceil(row->kerning * 3.0)));
}

TEST(WordSpacing, PlainTextGetsItsKernsAndSpaces) {
  Engine e;
  Block b;
  TO_ROW* rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = b.Add(ProportionalRow(WordSpans(0, {4, 3, 5, 2, 4}, 12, 3, 12), 20));
  TO_ROW* fixed = b.Add(MakeSpanRow(WordSpans(0, {4, 3}, 12, 3, 12), 20));
  row_pitch_decision(fixed) = PITCH_FIXED;
  GAP_MAP map;
  ASSERT_EQ(map.build(&e.instance, &b.block), 1);
  int16_t space = 0, nonspace = 0;
  ASSERT_EQ(measure_block_spacing(&e.instance, &b.block, &map, &space, &nonspace), 1);
  EXPECT_EQ(nonspace, 3);
  EXPECT_EQ(space, 12);

  TO_TEXT_BLOCK_LIST blocks;
  // The list only borrows a block that lives inside b. It is destroyed before b, so its link has
  // to be cut once the call is done.
  blocks.append_element(&b.block);
  ASSERT_EQ(compute_word_spacing(&e.instance, &blocks), 1);
  blocks.last = nullptr;  // the block belongs to the fixture
  for (TO_ROW* row : rows) {
    EXPECT_GE(row->kerning, 3.0f);
    EXPECT_LT(row->kerning, 4.0f);
    EXPECT_GE(row->spacing, 12.0f);
    EXPECT_LT(row->spacing, 13.0f);
    EXPECT_GT(row_space_threshold(row), 3);
    EXPECT_LT(row_space_threshold(row), 12);
    EXPECT_LE(row_min_space(row), 12);
    ExpectSaneLimits(row);
  }
  // Rows of other pitch keep what they had.
  EXPECT_EQ(fixed->kerning, 0.0f);
  EXPECT_EQ(row_space_threshold(fixed), 0);
}

TEST(WordSpacing, BlockWithOneGapHasNoSpaceWidth) {
  Engine e;
  Block b;
  b.Add(ProportionalRow(LetterSpans(0, {12, 7}, {3}), 20));
  b.Add(ProportionalRow(LetterSpans(0, {9}, {}), 20));
  int16_t space = 0, nonspace = 0;
  ASSERT_EQ(measure_block_spacing(&e.instance, &b.block, nullptr, &space, &nonspace), 1);
  // Minus one stands for "no space width" and is handed on as it is to measure_row_spacing below,
  // which has to cope with it.
  EXPECT_EQ(space, -1);
  EXPECT_EQ(nonspace, 7);
  // Each row then starts from half its x-height and stays consistent.
  TO_ROW* row = b.block.row_list.first_row();
  ASSERT_EQ(measure_row_spacing(&e.instance, row, nullptr, space, nonspace), 1);
  EXPECT_GE(row->spacing, 10.0f);
  ExpectSaneLimits(row);
}

TEST(WordSpacing, FewEqualGapsWithoutSureSpacesMakeTheSpaceWidth) {
  Engine e;
  Block b;
  // Narrow letters (4 x 20): gaps of 8 are never sure spaces.
  b.Add(ProportionalRow(LetterSpans(0, {4, 4, 4, 4, 4, 4}, {2, 2, 8, 2, 8}), 20));
  int16_t space = 0, nonspace = 0;
  ASSERT_EQ(measure_block_spacing(&e.instance, &b.block, nullptr, &space, &nonspace), 1);
  EXPECT_EQ(space, 8);
  // This is wider than the space width and than each gap drawn, so users of the pair can't rely on
  // non-space being the smaller.
  EXPECT_EQ(nonspace, 14);
}

TEST(WordSpacing, LeadingBulletIsLeftOutOfTheRow) {
  Engine e;
  Block b;
  std::vector<Span> words = WordSpans(100, {4, 3, 5, 2}, 12, 3, 12);
  std::vector<Span> bulleted = words;
  bulleted.insert(bulleted.begin(), Span{40, 44, 6, 10});  // a 4 x 4 dot, 56 before the text
  TO_ROW* plain = b.Add(ProportionalRow(words, 20));
  TO_ROW* with_dot = b.Add(ProportionalRow(bulleted, 20));
  // Both rows get the same block widths, so the exact matches below hold only if the dot's gap of
  // 56 leaves no trace in the result.
  ASSERT_EQ(measure_row_spacing(&e.instance, plain, nullptr, 12, 3), 1);
  ASSERT_EQ(measure_row_spacing(&e.instance, with_dot, nullptr, 12, 3), 1);
  EXPECT_EQ(with_dot->spacing, plain->spacing);
  EXPECT_EQ(with_dot->kerning, plain->kerning);
  EXPECT_EQ(row_space_threshold(with_dot), row_space_threshold(plain));
  EXPECT_EQ(row_min_space(with_dot), row_min_space(plain));
}

TEST(WordSpacing, TableRowUsesOneSureSpaceAndAWideSpaceSize) {
  Engine e;
  Block b;
  // Two gutters over 3.5 x-heights and one word space.
  std::vector<int> widths = {12, 12, 12, 12, 12, 12, 12};
  // 3.5 x-heights are 70, so the gaps of 80 are gutters and 16 is the one word space. With a
  // kerning of 3 the lower bounds below are 6.75 and 6.6.
  TO_ROW* row = b.Add(ProportionalRow(LetterSpans(0, widths, {3, 80, 3, 16, 3, 80}), 20));
  ASSERT_EQ(measure_row_spacing(&e.instance, row, nullptr, 12, 3), 1);
  EXPECT_GE(row->spacing, 2.25f * row->kerning);
  EXPECT_GE(row->spacing, 0.33f * 20);
  ExpectSaneLimits(row);
}

TEST(WordSpacing, IsolatedRowNeedsEnoughSmallGaps) {
  Engine e;
  Block b;
  TO_ROW* row = b.Add(ProportionalRow(WordSpans(0, {4, 3, 5, 2, 4}, 12, 3, 12), 20));
  HISTOGRAM all;
  ASSERT_EQ(all.init(0, 128), 1);
  // Too few gaps: the row is left as it was.
  all.add(3, 5);
  // The 7 is a marker that shows whether the row was written to. The call returns 1 even when it
  // can't measure; only ok tells the two apart, and it starts as true so that the call itself has
  // to clear it.
  row->kerning = 7;
  bool ok = true;
  ASSERT_EQ(measure_isolated_row_spacing(&e.instance, row, nullptr, &all, false, &ok), 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(row->kerning, 7.0f);
  // Enough small gaps and some wide ones: measured on the row's own gaps.
  all.clear();
  // These counts match the row: words of 4, 3, 5, 2 and 4 letters have 3 + 2 + 4 + 1 + 3 = 13
  // inner gaps and 4 spaces between them.
  all.add(3, 13);
  all.add(12, 4);
  ASSERT_EQ(measure_isolated_row_spacing(&e.instance, row, nullptr, &all, false, &ok), 1);
  EXPECT_TRUE(ok);
  EXPECT_GE(row->spacing, 12.0f);
  EXPECT_GT(row_space_threshold(row), row->kerning);
  EXPECT_LT(row_space_threshold(row), row->spacing);
  // Only small gaps: nothing to measure.
  all.clear();
  all.add(3, 20);
  ASSERT_EQ(measure_isolated_row_spacing(&e.instance, row, nullptr, &all, false, &ok), 1);
  EXPECT_FALSE(ok);
}

struct EstimateCase {
  const char* name;
  int space_samples, space_value;
  int all_samples;
  float spacing, kerning;
  int threshold;
};

// The block widths passed in are 12 and 3. A median lands part-way into its bucket (three samples
// of 14 give 14.33, twelve of 3 give 3.5), while a mean is exact. The threshold is the midpoint of
// spacing and kerning, cut to a whole number: (14.33 + 3.5) / 2 = 8.9 gives 8, and (12 + 3) / 2 =
// 7.5 gives 7. A lone space of 40 gives way to the block's 12, and one of 6 is raised to 10.
TEST(WordSpacing, EstimatesFromHistograms) {
  const EstimateCase cases[] = {
      {"median of three spaces", 3, 14, 12, 43.0f / 3, 3.5f, 8},
      {"mean of one space", 1, 14, 5, 14.0f, 3.0f, 8},
      {"no space: the block's", 0, 0, 5, 12.0f, 3.0f, 7},
      {"a space far over the block's", 1, 40, 5, 12.0f, 3.0f, 7},
      {"a space under the least", 1, 6, 5, 10.0f, 3.0f, 6},
  };
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    TO_ROW row;
    HISTOGRAM all, spaces, small;
    ASSERT_EQ(all.init(0, 128), 1);
    ASSERT_EQ(spaces.init(0, 128), 1);
    ASSERT_EQ(small.init(0, 128), 1);
    all.add(3, c.all_samples);
    if (c.space_samples) spaces.add(c.space_value, c.space_samples);
    ASSERT_EQ(estimate_row_space_and_kern(&e.instance, &row, &all, &spaces, &small, 12, 3), 1);
    EXPECT_FLOAT_EQ(row.spacing, c.spacing);
    EXPECT_FLOAT_EQ(row.kerning, c.kerning);
    EXPECT_EQ(row_space_threshold(&row), c.threshold);
  }
}

TEST(WordSpacing, NullArgumentsAreRefused) {
  Engine e;
  // Both are passed by address only and never read here, so they need no start value.
  int16_t a, b;
  EXPECT_EQ(compute_word_spacing(nullptr, nullptr), -13);
  EXPECT_EQ(measure_block_spacing(&e.instance, nullptr, nullptr, &a, &b), -13);
  EXPECT_EQ(measure_row_spacing(&e.instance, nullptr, nullptr, 1, 1), -13);
  TO_TEXT_BLOCK_LIST empty;
  EXPECT_EQ(compute_word_spacing(&e.instance, &empty), 1);
}

}  // namespace
