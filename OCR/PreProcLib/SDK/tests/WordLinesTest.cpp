/*
 * Fits the line sets of words that sit on a flat row, and checks which set is chosen, what the
 * sets hold and that the word keeps its blobs. A fixture supplies the engine, a row with the
 * baseline y = 5 and matching row measures. Words are built from spans and linked into that row,
 * then fitted one at a time or through the call for the whole row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "textord/word_lines.h"
#include "words14_builders.h"

namespace unit_WordLinesTest {

namespace {

struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  TEXT_ROW row;
  TO_ROW to_row;
  Fixture() {
    instance.init(&engine);
    // One segment from -1000 to 30000 with only the constant term set gives y = 5 along the whole
    // row.
    int32_t starts[2] = {-1000, 30000};
    double coefficients[3] = {0, 0, 5};
    QUAD_SPLINE flat;
    EXPECT_EQ(flat.build(1, starts, coefficients), 1);
    EXPECT_EQ(row.init_from_baseline(flat, 2, 8, 20, 8, -6), 1);
    // The same 20, 8 and -6 go to the row, to to_row and to the call in Fit, so a result does not
    // depend on which of them is read.
    to_row.x_height = 20;
    to_row.ascender_rise = 8;
    to_row.descender_drop = -6;
    to_row.x_height_trust = 2;
  }
  // A word of rectangles (left, bottom, right, top) on the baseline y = 5.
  WERD* Word(const std::vector<Span>& spans) {
    C_BLOB_LIST list;
    for (const Span& s : spans) list.append_element(RectBlob(s.left, s.bottom, s.right, s.top));
    WERD* w = new WERD;
    EXPECT_EQ(w->init(&list, 1, nullptr, 1), 1);
    row.words.append_element(w);
    return w;
  }
  int Fit(WERD* w, int32_t mode) {
    return fit_word_lines(&instance, &row, &to_row, &row.baseline, mode, w, 8, -6, 20, 0, nullptr);
  }
};

std::vector<Span> Letters(int x, int n) {
  std::vector<Span> v;
  // Span is filled as left, right, bottom, top. Letters are 12 wide on a pitch of 15 and stand
  // from the baseline 5 up to 25: with x = 0, letter 2 covers 30 to 42.
  for (int i = 0; i < n; ++i) v.push_back(Span{x + i * 15, x + i * 15 + 12, 5, 25});
  return v;
}

TEST(WordLines, WordWithoutBlobsTakesTheRowsLines) {
  Fixture f;
  WERD* w = f.Word({});
  ASSERT_EQ(f.Fit(w, 2), 1);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(w->line_fits[i].x_height, 20);
    EXPECT_FLOAT_EQ(w->line_fits[i].ascender_rise, 8);
    EXPECT_FLOAT_EQ(w->line_fits[i].descender_drop, -6);
    EXPECT_FLOAT_EQ(static_cast<float>(w->line_fits[i].spline.y(100)), 5);
  }
  // The fitted set is still the chosen one, although it holds the row's values.
  EXPECT_EQ(w->current_line_fit, &w->line_fits[FITTED_LINES]);
}

// The letters are exactly as high as the x-height of 20, so nothing rises above it or drops below
// the baseline, and mode 1 leaves the choice null.
TEST(WordLines, RowWithoutAscendersOrDescendersChoosesNoSet) {
  Fixture f;
  WERD* w = f.Word(Letters(0, 6));
  ASSERT_EQ(f.Fit(w, 1), 1);
  EXPECT_EQ(w->current_line_fit, nullptr);
  EXPECT_EQ(word_lines_fit_mode(&w->line_fits[ROW_LINES]), 1);
  EXPECT_EQ(w->blobs.length(), 6);
}

TEST(WordLines, TwoWordRowsFitWithModeOne) {
  Fixture f;
  WERD* a = f.Word(Letters(0, 4));
  WERD* b = f.Word(Letters(100, 4));
  ASSERT_EQ(fit_row_word_lines(&f.instance, &f.row, &f.to_row, nullptr), 1);
  // The row call picks the mode itself; the mode read back from the ROW_LINES entry shows what it
  // picked for each word.
  for (WERD* w : {a, b}) {
    EXPECT_EQ(word_lines_fit_mode(&w->line_fits[ROW_LINES]), 1);
    EXPECT_EQ(w->current_line_fit, nullptr);
  }
}

TEST(WordLines, SmallBlobsAreSetAsideAndPutBack) {
  Fixture f;
  std::vector<Span> spans = Letters(0, 3);
  // The dot is 2 wide and 3 high and starts at 13, after the first letter's end at 12 and before
  // the second letter's start at 15.
  spans.insert(spans.begin() + 1, Span{13, 15, 5, 8});  // a dot between the first two letters
  WERD* w = f.Word(spans);
  ASSERT_EQ(f.Fit(w, 0), 1);
  // Four blobs after the fit mean that the dot came back; the left edges then show that it
  // returned to its place and was not added at the end.
  ASSERT_EQ(w->blobs.length(), 4);
  std::vector<int> lefts;
  for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) { lefts.push_back(b->bounding_box().left); });
  EXPECT_EQ(lefts, (std::vector<int>{0, 13, 15, 30}));
  // The fits saw the letters only: a standard x-height near theirs.
  EXPECT_GT(w->line_fits[STANDARD_LINES].line_size, 10.0f);
  EXPECT_FLOAT_EQ(w->line_fits[RAISED_LINES].ascender_rise, w->line_fits[RAISED_LINES].x_height / 2);
  EXPECT_FLOAT_EQ(w->line_fits[REDUCED_LINES].descender_drop, -w->line_fits[REDUCED_LINES].x_height / 2);
}

TEST(WordLines, NullArgumentsAreRefused) {
  Fixture f;
  WERD* w = f.Word(Letters(0, 2));
  EXPECT_EQ(fit_word_lines(nullptr, &f.row, nullptr, &f.row.baseline, 0, w, 8, -6, 20, 0, nullptr), -13);
  EXPECT_EQ(fit_word_lines(&f.instance, &f.row, nullptr, nullptr, 0, w, 8, -6, 20, 0, nullptr), -13);
  EXPECT_EQ(fit_row_word_lines(&f.instance, nullptr, &f.to_row, nullptr), -13);
}

}  // namespace

}  // namespace unit_WordLinesTest
