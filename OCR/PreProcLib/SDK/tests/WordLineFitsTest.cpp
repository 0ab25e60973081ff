/*
 * Builds words from drawn rectangles and checks the line size, the straight baseline fits and the
 * baseline spline computed for them. Blobs are given by their boxes, a word is made of the blobs,
 * and an engine with its instance is set up afresh for each word measured. The spline tests depend
 * on order: word_lms_line_fit has to fill line_fits first, because the spline and break calls
 * start from line_fits[0]. Expected values are worked out from the boxes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "page_builders.h"
#include "textord/word_line_fits.h"
#include "vkstatus.h"

namespace unit_WordLineFitsTest {

namespace {

// A blob with a hole, so its area stays under the solid fraction of its box.
C_BLOB* RingBlob(int l, int b, int r, int t) {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(l, b, r, t));
  // The inner rectangle is inset by 2 on each side and made with the last argument true, as a
  // hole. A box must be more than 4 wide and high for the hole to exist: the 5-high box used below
  // leaves one 1 high.
  list.append_element(MakeRect(l + 2, b + 2, r - 2, t - 2, true));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// Edges in pixels with y growing upwards; ring picks the blob with a hole over the solid one.
struct Box {
  int l, b, r, t;
  bool ring;
};

// The caller owns the word and frees it with delete_werd. A failed init is only recorded by
// EXPECT_EQ, so the word is still returned.
WERD* MakeWord(const std::vector<Box>& boxes) {
  C_BLOB_LIST blobs;
  for (const Box& x : boxes) blobs.append_element(x.ring ? RingBlob(x.l, x.b, x.r, x.t) : RectBlob(x.l, x.b, x.r, x.t));
  WERD* word = new WERD;
  EXPECT_EQ(word->init(&blobs, 1, "w", 0), 1);
  return word;
}

// n blobs 10 wide on a 14-pixel pitch, bottoms given per blob.
WERD* BottomsWord(const std::vector<int>& bottoms, int height = 20) {
  std::vector<Box> boxes;
  for (size_t i = 0; i < bottoms.size(); ++i) {
    // Blob i covers x from 14i to 14i + 10, which leaves gaps of 4: blob 3 runs from 42 to 52.
    int x = static_cast<int>(i) * 14;
    boxes.push_back({x, bottoms[i], x + 10, bottoms[i] + height, true});
  }
  return MakeWord(boxes);
}

// The engine is declared before the instance that is initialised with its address, so it is
// destroyed after it.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// Quantiles come from the HISTOGRAM class itself, so a test pins which heights are counted and not
// how ile interpolates between them.
float Quantile(const std::vector<int>& heights, float q) {
  HISTOGRAM h;
  EXPECT_EQ(h.init(0, 600), 1);
  for (int v : heights) h.add(v, 1);
  return h.ile(q);
}

TEST(WordLineSize, FromTheHeightsOfItsBlobs) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    std::vector<int> counted;  // heights the answer comes from
  };
  const Case cases[] = {
      {"open letters", {{0, 0, 10, 20, true}, {12, 0, 22, 20, true}, {24, 0, 34, 30, true}, {36, 0, 46, 20, true}},
       {20, 20, 30, 20}},
      // Solid boxes never reach the first histogram; with nothing else the
      // fallback takes every blob.
      {"solid boxes only", {{0, 0, 10, 20, false}, {12, 0, 22, 24, false}}, {20, 24}},
      // A 5-high blob is below the minimum height for the first pass but at
      // least half the first size, so the second pass counts it.
      {"low blob in the second pass", {{0, 0, 10, 8, true}, {12, 0, 22, 8, true}, {24, 0, 34, 5, true}}, {8, 8, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    WERD* word = MakeWord(c.boxes);
    float size = 0;
    ASSERT_EQ(word_line_size(&e.instance, &word->blobs, &size), 1);
    float s0 = Quantile(c.counted, 0.75f);
    // Two thirds of the 0.9 quantile wins only when that quantile exceeds 1.5 times the 0.75
    // quantile; the larger value is then widened by a quarter. With both near 20, 13.3 loses to 20
    // and the size is about 25.
    float tall = Quantile(c.counted, 0.9f) * (0.5f / 0.75f);
    float expected = (tall > s0 ? tall : s0) * 1.25f;
    // The general formula does not fit this case: the 0.75 quantile must come from the first pass,
    // without the 5-high blob, while the 0.9 quantile takes in all three.
    if (std::string(c.name) == "low blob in the second pass") {
      // First pass: only the two 8-high blobs.
      float first = Quantile({8, 8}, 0.75f);
      tall = Quantile({8, 8, 5}, 0.9f) * (0.5f / 0.75f);
      expected = (tall > first ? tall : first) * 1.25f;
    }
    EXPECT_FLOAT_EQ(size, expected);
    delete_werd(word);
  }
}

TEST(WordLineFit, OneBlobFitsThroughItsBottomAndLeavesTheFifthFit) {
  Engine e;
  WERD* word = MakeWord({{10, 30, 20, 50, true}});
  ASSERT_EQ(word_lms_line_fit(&e.instance, word, 0.1f), 1);
  for (int i = 0; i < 4; ++i) {
    const WORD_LINE_FIT& fit = word->line_fits[i];
    // The line of slope 0.1 passes through the middle of the blob's bottom, x = 15 and y = 30, so
    // it meets x = 0 at 30 - 1.5 = 28.5.
    EXPECT_FLOAT_EQ(fit.line_intercept, 30.0f - 0.1f * 15.0f);
    EXPECT_FLOAT_EQ(fit.line_error, 0.0f);
    EXPECT_FLOAT_EQ(fit.extent[0], 0.1f);
    EXPECT_FLOAT_EQ(fit.extent[1], fit.line_intercept);
    EXPECT_FLOAT_EQ(fit.fit_weight, 1.0f);
    EXPECT_GT(fit.line_size, 0.0f);
  }
  EXPECT_EQ(word->line_fits[4].line_size, 0.0f);
  EXPECT_EQ(word->line_fits[4].fit_index, -1);
  EXPECT_EQ(word_lms_line_fit(&e.instance, nullptr, 0.0f), VK_ERR_INVALID_PARAMETER);
  delete_werd(word);
}

TEST(WordSpline, DefaultsGiveOneStraightSegmentOverTheWord) {
  Engine e;
  std::vector<int> bottoms;
  // The bottoms step up by 12 halfway, so the single segment expected here comes from the settings
  // and not from a flat word.
  for (int i = 0; i < 20; ++i) bottoms.push_back(i < 10 ? 0 : 12);
  WERD* word = BottomsWord(bottoms);
  ASSERT_EQ(word_lms_line_fit(&e.instance, word, 0.0f), 1);
  WORD_LINE_FIT& fit = word->line_fits[0];
  ASSERT_EQ(word_lms_spline_fit(&e.instance, word, &fit), 1);
  ASSERT_EQ(fit.spline.segment_count(), 1);
  EXPECT_EQ(fit.spline.x_starts()[0], 0);
  EXPECT_EQ(fit.spline.x_starts()[1], 19 * 14 + 10);
  // The line was fitted with slope 0, so its height at x = 50 is the intercept itself.
  EXPECT_NEAR(fit.spline.y(50.0), fit.line_intercept, 1e-4);
  delete_werd(word);
}

TEST(WordSpline, BreaksNeedEnoughBlobsAndABump) {
  struct Case {
    const char* name;
    std::vector<int> bottoms;
    int segments;
    bool bumpy;
  };
  // short_step rises by 12 just as step does but has only 7 blobs, so the count alone has to
  // prevent the break.
  std::vector<int> step, short_step, flat;
  for (int i = 0; i < 24; ++i) step.push_back(i < 12 ? 0 : 12);
  for (int i = 0; i < 7; ++i) short_step.push_back(i < 3 ? 0 : 12);
  for (int i = 0; i < 24; ++i) flat.push_back(0);
  const Case cases[] = {
      {"a step halfway", step, 2, true},
      {"fewer than eight blobs", short_step, 1, false},
      {"flat", flat, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    WERD* word = BottomsWord(c.bottoms);
    ASSERT_EQ(word_lms_line_fit(&e.instance, word, 0.0f), 1);
    WORD_LINE_FIT& fit = word->line_fits[0];
    fit.extent[1] = 0.0f;  // the line through the lower blobs
    // count segments have count + 1 borders, so this leaves room for one segment per blob.
    std::vector<int32_t> breaks(c.bottoms.size() + 1);
    int32_t count = 0;
    bool bumpy = false;
    ASSERT_EQ(find_word_baseline_breaks(&e.instance, word, &fit, &count, breaks.data(), &bumpy), 1);
    EXPECT_EQ(count, c.segments);
    EXPECT_EQ(bumpy, c.bumpy);
    EXPECT_EQ(breaks[0], 0);
    // The last border is the right edge of the last blob: 23 * 14 + 10 = 332 for 24 blobs and 94
    // for 7.
    EXPECT_EQ(breaks[count], static_cast<int>(c.bottoms.size() - 1) * 14 + 10);
    delete_werd(word);
  }
}

TEST(WordSpline, BumpyWordGetsOneLinePerSegmentWhenAllowed) {
  Engine e;
  e.engine.single_segment_baseline = false;
  std::vector<int> bottoms;
  for (int i = 0; i < 24; ++i) bottoms.push_back(i < 12 ? 0 : 12);
  WERD* word = BottomsWord(bottoms);
  ASSERT_EQ(word_lms_line_fit(&e.instance, word, 0.0f), 1);
  WORD_LINE_FIT& fit = word->line_fits[0];
  fit.extent[1] = 0.0f;
  ASSERT_EQ(word_lms_spline_fit(&e.instance, word, &fit), 1);
  ASSERT_GE(fit.spline.segment_count(), 2);
  // The low half ends at 11 * 14 + 10 = 164, and x = 300 lies over blob 21, which runs from 294 to
  // 304.
  EXPECT_NEAR(fit.spline.y(20.0), 0.0, 1.0);    // over the low blobs
  EXPECT_NEAR(fit.spline.y(300.0), 12.0, 1.0);  // over the high blobs
  delete_werd(word);
}

}  // namespace

}  // namespace unit_WordLineFitsTest
