/*
 * Checks the x-height, ascender rise and descender drop that are estimated for one word built from
 * rectangular blobs. Each case makes an engine and a word, sets a flat baseline in a
 * WORD_LINE_FIT, runs the estimator and reads the results back from that same fit. The fit is
 * therefore both input and output, and values left in it from before a call matter. Further cases
 * drive two parts alone, the marking of repeated small blobs and the descender drop, and the last
 * one fits the baseline itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "page_builders.h"
#include "textord/old_baseline_fitter.h"
#include "textord/word_xheight.h"
#include "vkstatus.h"

namespace unit_WordXHeightTest {

namespace {

// Member order matters: engine is constructed before instance, whose init takes its address, and
// is destroyed after it.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

struct Box {
  int l, b, r, t;
};

// Returns a heap word that the caller must release with delete_werd. A failing init is only
// recorded by EXPECT, so the word comes back in that case too.
WERD* MakeWord(const std::vector<Box>& boxes) {
  C_BLOB_LIST blobs;
  for (const Box& x : boxes) blobs.append_element(RectBlob(x.l, x.b, x.r, x.t));
  WERD* word = new WERD;
  EXPECT_EQ(word->init(&blobs, 1, "w", 0), 1);
  return word;
}

// A flat baseline at y = 0 over the word.
void FlatFit(WORD_LINE_FIT* fit) {
  // One spline piece covers x from -100 to 2000, wide enough for the words built here. All its
  // coefficients are zero, so the baseline is y = 0 at any x.
  int32_t starts[2] = {-100, 2000};
  double coefficients[3] = {0, 0, 0};
  ASSERT_EQ(fit->spline.build(1, starts, coefficients), 1);
  fit->line_intercept = 0;
}

// Counts calls across tests, so a test must set it to zero before the run it wants to measure.
int g_compare_calls = 0;
int CountingCompare(void*, sdk_instance*, POLY_BLOB*, TEXT_ROW*, POLY_BLOB*, TEXT_ROW*, float* rating) {
  ++g_compare_calls;
  *rating = 0;
  return 1;
}

// The fit is loaded with non-zero values first, so the zeros checked below must have been written
// by the call. The flag starts at 7, neither 0 nor 1, which shows that it was left alone.
TEST(WordXHeight, WordWithoutBlobsGetsZerosAndKeepsItsFlag) {
  Engine e;
  WERD word;
  WORD_LINE_FIT fit;
  FlatFit(&fit);
  fit.x_height = 5;
  fit.ascender_rise = 5;
  fit.descender_drop = -3;
  fit.x_height_evidence = 9;
  fit.x_height_confident = 7;
  ASSERT_EQ(estimate_word_xheight(&e.instance, &word, &fit, 20, nullptr, 0.0f), 1);
  EXPECT_EQ(fit.x_height, 0.0f);
  EXPECT_EQ(fit.ascender_rise, 0.0f);
  EXPECT_EQ(fit.descender_drop, 0.0f);
  EXPECT_EQ(fit.x_height_evidence, 0);
  EXPECT_EQ(fit.x_height_confident, 7);
}

TEST(WordXHeight, TopsBeyondTheRangePileOnItsEnd) {
  Engine e;
  // S = 20: range [10, 60]; every top rises 100 above the baseline.
  WERD* word = MakeWord({{0, 0, 8, 100}, {10, 0, 18, 100}, {20, 0, 28, 100}});
  WORD_LINE_FIT fit;
  FlatFit(&fit);
  ASSERT_EQ(estimate_word_xheight(&e.instance, word, &fit, 20, nullptr, 0.0f), 1);
  // The tops at 100 are not dropped for being out of range: they count at the upper end, so the
  // estimate is 60 and not 0.
  EXPECT_EQ(fit.x_height, 60.0f);
  delete_werd(word);
}

TEST(WordXHeight, RepeatedRunsOfSmallBlobs) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    std::vector<int32_t> groups;
  };
  // S = 40: size limit 20, so blobs under 10 high are small.
  auto dots = [](std::vector<int> lefts) {
    // Puts 4 x 4 dots between two tall boxes. For lefts 20, 28, 36 the dots end at 24, 32 and 40,
    // which leaves gaps of 4, and the closing box starts at 48. The list must not be empty,
    // because back() is read.
    std::vector<Box> boxes{{0, 0, 12, 30}};
    for (int l : lefts) boxes.push_back({l, 0, l + 4, 4});
    boxes.push_back({lefts.back() + 12, 0, lefts.back() + 24, 30});
    return boxes;
  };
  // The expected groups hold one number per blob: 0 outside a run, otherwise the run's number
  // counted from 1. In the last case the gap of 20 after the third dot splits the row. Three dots
  // are too few for a run, so the four that follow become run 1, not run 2.
  const Case cases[] = {
      {"five alike dots", dots({20, 28, 36, 44, 52}), {0, 1, 1, 1, 1, 1, 0}},
      {"three dots", dots({20, 28, 36}), {0, 0, 0, 0, 0}},
      {"a wide gap after the third", dots({20, 28, 36, 60, 68, 76, 84}), {0, 0, 0, 0, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    WERD* word = MakeWord(c.boxes);
    WORD_LINE_FIT fit;
    FlatFit(&fit);
    std::vector<int32_t> groups(c.boxes.size(), 0);
    int32_t count = -1;
    ASSERT_EQ(mark_word_repeated_runs(&e.instance, word, &fit, nullptr, groups.data(), &count, 20.0f), 1);
    EXPECT_EQ(groups, c.groups);
    int32_t expected_runs = 0;
    // Runs are numbered from 1 without gaps, so the highest group number is also the number of
    // runs, and 0 when there are none.
    for (int32_t g : c.groups) expected_runs = g > expected_runs ? g : expected_runs;
    EXPECT_EQ(count, expected_runs);
    delete_werd(word);
  }
}

TEST(WordXHeight, RunsAreLookedForOnlyWithoutAFitIndex) {
  Engine e;
  e.instance.compare_blobs = CountingCompare;
  WERD* word = MakeWord({{0, 0, 12, 30}, {20, 0, 24, 4}, {28, 0, 32, 4}, {36, 0, 40, 4}, {44, 0, 48, 4}});
  WORD_LINE_FIT fit;
  FlatFit(&fit);
  g_compare_calls = 0;
  ASSERT_EQ(estimate_word_xheight(&e.instance, word, &fit, 40, nullptr, 0.0f), 1);
  EXPECT_GT(g_compare_calls, 0);
  // Word and fit are the same as in the first call and only fit_index changes, so the missing
  // comparisons come from it.
  fit.fit_index = 2;
  g_compare_calls = 0;
  ASSERT_EQ(estimate_word_xheight(&e.instance, word, &fit, 40, nullptr, 0.0f), 1);
  EXPECT_EQ(g_compare_calls, 0);
  delete_werd(word);
}

TEST(WordXHeight, DescenderDropNeedsItsShareOfTheEvidence) {
  // X = 20: ascender tops in [24, 30] and descenders of depth 6 must together
  // reach 0.23 of the evidence.
  struct Case {
    int ascenders, descenders, expected;
  };
  // With evidence 100 the limit is 23. 13 + 10 reaches it exactly and gives -6, 13 + 9 = 22 misses
  // it and gives 0, and 0 + 23 shows that descenders alone are enough.
  for (Case c : {Case{13, 10, -6}, Case{13, 9, 0}, Case{0, 23, -6}}) {
    Engine e;
    std::vector<Box> boxes;
    for (int i = 0; i < c.descenders; ++i) boxes.push_back({i * 10, -6, i * 10 + 6, 20});
    WERD* word = MakeWord(boxes);
    WORD_LINE_FIT fit;
    FlatFit(&fit);
    fit.x_height = 20;
    HISTOGRAM tops;
    ASSERT_EQ(tops.init(10, 61), 1);
    tops.add(20, 50);
    tops.add(30, c.ascenders);
    // Starts at 1, which no case expects, so a drop that was never written would fail.
    int32_t drop = 1;
    ASSERT_EQ(find_word_descender_drop(&e.instance, word, &fit, 100, &tops, &drop, 0.0f), 1);
    EXPECT_EQ(drop, c.expected) << c.ascenders << "+" << c.descenders;
    delete_werd(word);
  }
}

TEST(WordXHeight, LettersWithAscendersAndDescenders) {
  Engine e;
  // x-height 20, ascenders to 30, two descenders to -6.
  std::vector<Box> boxes;
  // x runs on through the three loops, so the blobs stand side by side, 7 wide with gaps of 3.
  int x = 0;
  for (int i = 0; i < 12; ++i, x += 10) boxes.push_back({x, 0, x + 7, 20});
  for (int i = 0; i < 4; ++i, x += 10) boxes.push_back({x, 0, x + 7, 30});
  for (int i = 0; i < 2; ++i, x += 10) boxes.push_back({x, -6, x + 7, 20});
  WERD* word = MakeWord(boxes);
  WORD_LINE_FIT fit;
  FlatFit(&fit);
  ASSERT_EQ(estimate_word_xheight(&e.instance, word, &fit, 32, nullptr, 0.0f), 1);
  EXPECT_EQ(fit.x_height, 20.0f);
  // The rise is measured from the x-height, 30 - 20 = 10, while the drop is measured from the
  // baseline and is negative.
  EXPECT_EQ(fit.ascender_rise, 10.0f);
  EXPECT_EQ(fit.descender_drop, -6.0f);
  EXPECT_GT(fit.x_height_evidence, 0);
  EXPECT_EQ(estimate_word_xheight(&e.instance, nullptr, &fit, 32, nullptr, 0.0f), VK_ERR_INVALID_PARAMETER);
  delete_werd(word);
}

}  // namespace

namespace {

// The same letter shapes as in the previous test, raised by 3. Heights must come out relative to
// the fitted baseline: 23 - 3 = 20 for the x-height, 33 - 23 = 10 for the rise and -3 - 3 = -6 for
// the drop.
TEST(WordBaselineOld, FitsTheWordsBaselineAndHeights) {
  Engine e;
  std::vector<Box> boxes;
  int x = 0;
  for (int i = 0; i < 12; ++i, x += 10) boxes.push_back({x, 3, x + 7, 23});
  for (int i = 0; i < 4; ++i, x += 10) boxes.push_back({x, 3, x + 7, 33});
  for (int i = 0; i < 2; ++i, x += 10) boxes.push_back({x, -3, x + 7, 23});
  WERD* word = MakeWord(boxes);
  WORD_LINE_FIT fit;
  FlatFit(&fit);  // the first spline: 3 too low; the straight line is right
  fit.line_intercept = 3;
  fit.line_size = 32;
  fit.extent[0] = 0;
  ASSERT_EQ(fit_word_baseline_old(&e.instance, word, &fit, nullptr), 1);
  // The call replaces the spline in the fit: at x = 50 it was 0 before and must now lie near the
  // blob bottoms at 3.
  EXPECT_NEAR(fit.spline.y(50.0), 3.0, 0.5);
  EXPECT_EQ(fit.x_height, 20.0f);
  EXPECT_EQ(fit.ascender_rise, 10.0f);
  EXPECT_NEAR(fit.descender_drop, -6.0f, 0.5);
  EXPECT_EQ(fit_word_baseline_old(&e.instance, nullptr, &fit, nullptr), VK_ERR_INVALID_PARAMETER);
  delete_werd(word);
}

}  // namespace

}  // namespace unit_WordXHeightTest
