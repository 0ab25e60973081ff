#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/box_run_words.h"
#include "textord/prop_words.h"
#include "textord/word_break.h"
#include "textord/word_spacing.h"
#include "words2_builders.h"

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// A row of kerns 3 and spaces 12 with its spacing measured; the text row
// is freed with the fixture.
struct Row {
  Engine e;
  TO_ROW_LIST rows;
  TO_ROW* row;
  TEXT_ROW* text = nullptr;
  explicit Row(const std::vector<Span>& spans) {
    row = ProportionalRow(spans, 20);
    rows.append_element(row);
    EXPECT_EQ(measure_row_spacing(&e.instance, row, nullptr, 12, 3), 1);
  }
  ~Row() {
    FreeRowBlobs(&rows);
    if (text) TEXT_ROW::destroyer(text);
  }
  // A word of three 3 x 3 dots, 3 apart, from x.
  void AddDots(int x) {
    C_BLOB_LIST blobs;
    for (int i = 0; i < 3; ++i) blobs.append_element(RectBlob(x + 6 * i, 0, x + 6 * i + 3, 3));
    WERD* w = new WERD;
    ASSERT_EQ(w->init(&blobs, 1, nullptr, 1), 1);
    w->set_flag(W_FUZZY_SPACE, true);
    row_repeated_words(row).append_element(w);
  }
  struct Word {
    int blobs, left, blanks;
    uint16_t flags;
  };
  std::vector<Word> Words() const {
    std::vector<Word> v;
    if (!text) return v;
    for_each_element<WERD>(text->words, [&](WERD* w) {
      v.push_back(Word{w->blobs.length(), w->bounding_box().left, w->blank_count,
                       static_cast<uint16_t>(w->flags & (W_FIRST_IN_ROW | W_LAST_IN_ROW | W_FUZZY_SPACE |
                                                         W_FUZZY_NON_SPACE))});
    });
    return v;
  }
};

TEST(PropWords, SpacesBreakTheRowIntoWords) {
  Row r(WordSpans(0, {4, 3, 5}, 12, 3, 12));
  ASSERT_EQ(make_prop_words(&r.e.instance, r.row, &r.text), 1);
  auto w = r.Words();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].blobs, 4);
  EXPECT_EQ(w[1].blobs, 3);
  EXPECT_EQ(w[2].blobs, 5);
  EXPECT_EQ(w[0].blanks, 0);
  EXPECT_EQ(w[1].blanks, 1);
  EXPECT_EQ(w[2].blanks, 1);
  EXPECT_EQ(w[0].flags, W_FIRST_IN_ROW);
  EXPECT_EQ(w[1].flags, 0);
  EXPECT_EQ(w[2].flags, W_LAST_IN_ROW);
  EXPECT_EQ(r.text->kerning, static_cast<int32_t>(r.row->kerning));
  EXPECT_EQ(r.text->spacing, static_cast<int32_t>(r.row->spacing));
  EXPECT_EQ(r.text->box.left, 0);
  // Proportional words carry tag 0, which the result records read as proportional text.
  for_each_element<WERD>(r.text->words, [](WERD* w) { EXPECT_EQ(w->creator_tag, 0); });
  // The blobs were taken, the boxes stay.
  EXPECT_EQ(r.row->blob_list.length(), 12);
  EXPECT_EQ(r.row->blob_list.first_box()->outline_blob, nullptr);
}

TEST(PropWords, JoinedBoxesNeverStartAWord) {
  Row r(WordSpans(0, {4, 3}, 12, 3, 12));
  BLOBNBOX_IT it(&r.row->blob_list);
  BLOBNBOX* first = static_cast<BLOBNBOX*>(it.data());
  first->merge(static_cast<BLOBNBOX*>(it.forward()));  // the second letter belongs to the first
  for_each_element<BLOBNBOX>(r.row->blob_list, [](BLOBNBOX* b) { b->has_pitch_box = 0; });
  ASSERT_EQ(measure_row_spacing(&r.e.instance, r.row, nullptr, 12, 3), 1);
  ASSERT_EQ(make_prop_words(&r.e.instance, r.row, &r.text), 1);
  auto w = r.Words();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].blobs, 3);
  EXPECT_EQ(w[1].blobs, 3);
}

TEST(PropWords, TheRowsLastLetterLooksAheadToTheRowsEndOnly) {
  // Letters 12 wide, 3 apart, then a narrow mark (an exclamation mark with
  // its dot) 7 right of the last letter: a dubious kern that stays in the
  // word when the look-ahead sees the row end. Looking round the end it saw
  // the whole row as the next box (wide) and a negative next gap, and split
  // the mark off as a fuzzy space.
  std::vector<Span> spans = LetterSpans(0, {12, 12, 12, 12, 3}, {3, 3, 3, 7}, 10);
  Row r(spans);
  BLOBNBOX* mark = static_cast<BLOBNBOX*>(r.row->blob_list.last);
  BLOBNBOX* dot = new BLOBNBOX(RectBlob(64, 12, 67, 15));
  r.row->blob_list.append_element(dot);
  mark->merge(dot);
  r.row->kerning = 3.27f;
  r.row->spacing = 14.67f;
  row_space_threshold(r.row) = 8;
  row_min_space(r.row) = 13;
  row_max_nonspace(r.row) = 6;
  ASSERT_EQ(make_prop_words(&r.e.instance, r.row, &r.text), 1);
  auto w = r.Words();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].blobs, 5);
  EXPECT_EQ(w[0].flags, W_FIRST_IN_ROW | W_LAST_IN_ROW);
}

TEST(PropWords, RepeatedWordsGoBackInTheirPlaces) {
  // Words at 0.. and 200..; dots before the row, between the words, after it.
  std::vector<Span> spans = WordSpans(40, {3}, 12, 3, 0);
  std::vector<Span> second = WordSpans(200, {2}, 12, 3, 0);
  spans.insert(spans.end(), second.begin(), second.end());
  Row r(spans);
  r.AddDots(0);     // right edge 15; 25 before the first word
  r.AddDots(100);   // 18 after the first word (right edge 82), 85 before the second
  r.AddDots(240);   // 13 after the second word: more than 1.6 of its own spacing of 3
  ASSERT_EQ(make_prop_words(&r.e.instance, r.row, &r.text), 1);
  auto w = r.Words();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0].left, 0);
  EXPECT_EQ(w[0].flags, W_FIRST_IN_ROW);
  EXPECT_EQ(w[0].blanks, 0);
  EXPECT_EQ(w[1].left, 40);
  EXPECT_EQ(w[1].blanks, static_cast<int>(25 / r.row->spacing));
  EXPECT_EQ(w[2].left, 100);
  EXPECT_EQ(w[2].flags, 0);  // its fuzzy flag cleared
  EXPECT_EQ(w[2].blanks, static_cast<int>(18 / r.row->spacing));
  EXPECT_EQ(w[3].left, 200);
  EXPECT_EQ(w[3].blanks, static_cast<int>(85 / r.row->spacing));
  EXPECT_EQ(w[4].left, 240);
  EXPECT_EQ(w[4].flags, W_LAST_IN_ROW);
  EXPECT_EQ(w[4].blanks, static_cast<int>(13 / r.row->spacing));
  EXPECT_TRUE(row_repeated_words(r.row).is_empty());
}

TEST(PropWords, CloseRepeatedWordHasNoBlanks) {
  Row r(WordSpans(0, {3}, 12, 3, 0));
  r.AddDots(46);  // 4 after the word's right edge 42: under 1.6 x its spacing of 3
  ASSERT_EQ(make_prop_words(&r.e.instance, r.row, &r.text), 1);
  auto w = r.Words();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].blanks, 0);
  EXPECT_EQ(w[1].flags, W_LAST_IN_ROW);
  EXPECT_EQ(w[0].flags, W_FIRST_IN_ROW);
}

TEST(PropWords, GapLimitMakesBlobWords) {
  {
    Row r(WordSpans(0, {4, 3, 5}, 12, 3, 12));
    ASSERT_EQ(make_blob_words(&r.e.instance, r.row, 10000, &r.text), 1);
    auto w = r.Words();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].blobs, 12);
    EXPECT_EQ(w[0].flags, W_FIRST_IN_ROW | W_LAST_IN_ROW);
  }
  {
    Row r(WordSpans(0, {4, 3, 5}, 12, 3, 12));
    r.AddDots(300);
    ASSERT_EQ(make_blob_words(&r.e.instance, r.row, 2, &r.text), 1);
    auto w = r.Words();
    ASSERT_EQ(w.size(), 13u);  // one word per blob, then the dots
    for (size_t i = 1; i + 1 < w.size(); ++i) {
      EXPECT_EQ(w[i].blanks, 0);
      EXPECT_EQ(w[i].flags, 0);
    }
    EXPECT_EQ(w[12].left, 300);
    EXPECT_EQ(w[12].flags, W_LAST_IN_ROW);
  }
}

TEST(PropWords, SpaceSizeZeroStillGivesOneBlank) {
  Engine e;
  WERD w;
  C_BLOB_LIST blobs;
  blobs.append_element(RectBlob(0, 0, 3, 3));
  blobs.append_element(RectBlob(6, 0, 9, 3));
  ASSERT_EQ(w.init(&blobs, 1, nullptr, 1), 1);
  EXPECT_EQ(repeated_word_blanks(&e.instance, &w, 40, 0.0f, true), 1);
  EXPECT_EQ(repeated_word_blanks(&e.instance, &w, 30000, 10.0f, false), 255);
  EXPECT_EQ(repeated_word_blanks(&e.instance, &w, 4, 10.0f, true), 0);
  EXPECT_EQ(repeated_word_blanks(&e.instance, &w, 25, 10.0f, true), 2);
}

TEST(PropWords, EmptyRowMakesNoTextRowAndNullsAreRefused) {
  Engine e;
  TO_ROW row;
  TEXT_ROW* out = reinterpret_cast<TEXT_ROW*>(&row);
  ASSERT_EQ(make_prop_words(&e.instance, &row, &out), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(make_prop_words(&e.instance, nullptr, &out), -13);
  EXPECT_EQ(make_blob_words(nullptr, &row, 5, &out), -13);
}

}  // namespace
