/*
 * Builds small scripted sets of word readings and checks which one finish_row_hypothesis_choice
 * picks as the row's final reading. Tries turns scripts into the ROW_TRY array, Preceding makes
 * the words before the row, and each test fills a ROW_CHOICE with the standing that earlier steps
 * would have left, then reads the winner and the outcome from ROW_FINAL_CHOICE. The tests share
 * one English instance and its recognition mode, so each sets the mode it needs before the call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Engine/engine_files.h"
#include "ccmain/row_hypothesis_final.h"
#include "ccmain/word_shape_checks.h"
#include "first_pass_rig.h"
#include "vkstatus.h"

namespace unit_RowHypothesisFinalTest {

namespace {

using first_pass_test::English;

// Built at first use and kept for the whole run, so a mode set by one test is still in force in
// the next.
English& Eng() {
  static English en;
  return en;
}

// One reading. Its place in the script list becomes its try index, which is what winner, second,
// most_certain and number refer to.
struct Script {
  const char* text;
  float certainty, rating;
  int code;
  float xheight = 20;
};

// Scripted readings; what the segmentation pass reported equals the
// readings' own values.
struct Tries {
  // These three vectors own what the raw pointers in tries point to, so tries is valid only while
  // this object lives.
  std::vector<std::unique_ptr<WORD_CHOICE>> choices;
  std::vector<std::unique_ptr<BLOB_CHOICE_LIST_CLIST>> lists;
  std::vector<std::unique_ptr<WORD_LINE_FIT>> fits;
  // Room for kRowTries readings; the constructor does not check the bound, so a script list must
  // not be longer than that.
  ROW_TRY tries[kRowTries];
  int32_t count = 0;
  Tries(English& en, const std::vector<Script>& scripts) {
    for (const Script& s : scripts) {
      auto* choice = new WORD_CHOICE;
      choice->init_capacity(8);
      auto* here = new BLOB_CHOICE_LIST_CLIST;
      // One character stands for one blob: each adds an id to the word and a list with a single
      // candidate beside it. That is why the tests set blob_count to the length of the text.
      for (const std::string& c : en.Chars(s.text)) {
        int32_t id = en.Id(c);
        choice->append_unichar_id(id, 1, 0, 0, 0, 1, -1);
        auto* list = new BLOB_CHOICE_LIST;
        list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1, s.certainty, 0));
        here->append(list);
      }
      choice->certainty = s.certainty;
      choice->rating = s.rating;
      choice->certainty_sum = 3 * s.certainty;
      choice->permuter = static_cast<uint8_t>(s.code);
      auto* fit = new WORD_LINE_FIT;
      fit->x_height = s.xheight;
      ROW_TRY& t = tries[count++];
      t.choice = choice;
      t.lists = here;
      t.hypothesis = fit;
      t.reported_certainty = s.certainty;
      t.reported_rating = s.rating;
      t.reported_code = s.code;
      choices.emplace_back(choice);
      lists.emplace_back(here);
      fits.emplace_back(fit);
    }
  }
  // Runs before the members are destroyed: the choice lists inside each holder must be freed while
  // the holder still exists.
  ~Tries() {
    for (auto& l : lists) l->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
  }
};

// Preceding word results whose row hints have the x-height.
struct Preceding {
  // Declared before results and so destroyed after them, since each result points at its word
  // through source_word.
  std::vector<std::unique_ptr<WERD>> words;
  std::vector<std::unique_ptr<WERD_RES>> results;
  // The results in text order, as the plain pointer array that the context takes.
  std::vector<const WERD_RES*> order;
  Preceding(English& en, const std::vector<const char*>& texts, float xheight) {
    for (const char* text : texts) {
      auto* w = new WERD;
      w->line_fits[0].x_height = xheight;
      w->current_line_fit = &w->line_fits[0];
      auto* r = new WERD_RES;
      r->source_word = w;
      r->best_choice = new WORD_CHOICE;
      r->best_choice->from_text(text, en.set());
      words.emplace_back(w);
      results.emplace_back(r);
      order.push_back(r);
    }
  }
};

// Three lower-case letters read most certainly, three digits a little less
// certainly: equal shares, so the line check decides.
TEST(RowHypothesisFinal, NumberCheckOnAThreeBlobWord) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
  struct Row {
    const char* name;
    std::vector<const char*> before;  // preceding words, x-height 20
    int32_t winner;
    int32_t outcome;
  } rows[] = {
      {"no preceding word: the digits win", {}, 1, kNumberChallengerWins},
      {"16 characters before, agreeing with the letters' line: vetoed", {"abcdefgh", "abcdefgh"}, 0,
       kNumberNoChange},
      {"15 characters before never veto", {"abcdefgh", "abcdefg"}, 1, kNumberChallengerWins},
  };
  for (const Row& r : rows) {
    // Certainty differs by only 0.3 and rating by 1. The letters' x-height of 20 equals that of
    // the preceding words and the digits' 30 does not; 8 + 8 characters before reach the 16 at
    // which this agreement vetoes the digits, 8 + 7 do not.
    Tries t(en, {{"abc", -2, 6, 2, 20}, {"123", -2.3f, 7, 2, 30}});
    Preceding before(en, r.before, 20);
    ROW_CHOICE st;
    st.winner = 0;
    st.most_certain = 0;
    st.second = 1;
    WORD_SHAPE_CHECKS shapes;
    ROW_FINAL_CONTEXT ctx;
    ctx.blob_count = 3;
    ctx.shapes = &shapes;
    ctx.preceding = before.order.data();
    ctx.preceding_count = static_cast<int32_t>(before.order.size());
    ROW_FINAL_CHOICE out;
    ASSERT_EQ(1, finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, t.count, &st, &ctx, &out)) << r.name;
    EXPECT_EQ(r.outcome, out.number_outcome) << r.name;
    EXPECT_EQ(r.winner, out.winner) << r.name;
  }
}

// The same texts, certainties and ratings let the digits win in mode 0; in modes 1 to 4 the
// letters at index 0 must stay.
TEST(RowHypothesisFinal, OtherModesSkipTheNumberCheck) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  for (int mode : {1, 2, 3, 4}) {
    ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, mode));
    Tries t(en, {{"abc", -2, 6, 2}, {"123", -2.3f, 7, 2}});
    ROW_CHOICE st;
    st.second = 1;
    ROW_FINAL_CONTEXT ctx;
    ctx.blob_count = 3;
    ROW_FINAL_CHOICE out;
    ASSERT_EQ(1, finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, t.count, &st, &ctx, &out));
    EXPECT_EQ(kNumberNoChange, out.number_outcome) << mode;
    EXPECT_EQ(0, out.winner) << mode;
  }
  // Puts the shared instance back to mode 0 for whatever runs next.
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
}

TEST(RowHypothesisFinal, AlternativeChallengerWithinSeventy) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
  // Eight blobs; H reads letters, N a number. N is the alternative
  // challenger only while its rating is less than 70 above H's.
  struct Row {
    float n_rating;
    int32_t winner;
  } rows[] = {{60, 1}, {75, 0}};
  for (const Row& r : rows) {
    // H is rated 5, so N's ratings come to 65 and 80: a gap of 60 lets N win, a gap of 75 leaves H
    // in place.
    Tries t(en, {{"abcdefgh", -3, 5, 2}, {"12345678", -3.3f, 5 + r.n_rating, 5}});
    ROW_CHOICE st;
    st.winner = st.most_certain = 0;
    // With no second reading, N can come in only through number; all eight of its counted
    // characters are digits.
    st.second = -1;
    st.number = 1;
    st.counted[1] = 8;
    st.digits[1] = 8;
    ROW_FINAL_CONTEXT ctx;
    ctx.blob_count = 8;
    ROW_FINAL_CHOICE out;
    ASSERT_EQ(1, finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, t.count, &st, &ctx, &out));
    EXPECT_EQ(r.winner, out.winner) << r.n_rating;
  }
}

// Try 0 is both more certain (-2 against -2.5) and cheaper (20 against 30) than try 1, yet
// graph_taken keeps try 1 as the winner and has its reading taken.
TEST(RowHypothesisFinal, TakenGraphReadingIsFinal) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
  Tries t(en, {{"hcuse", -2, 20, 2}, {"house", -2.5f, 30, 8}, {"hovse", -2.2f, 25, 2}});
  ROW_CHOICE st;
  st.winner = 1;
  st.graph_taken = 1;
  st.most_certain = 0;
  ROW_FINAL_CONTEXT ctx;
  ctx.blob_count = 5;
  ROW_FINAL_CHOICE out;
  ASSERT_EQ(1, finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, t.count, &st, &ctx, &out));
  EXPECT_EQ(1, out.winner);
  EXPECT_TRUE(out.take_reading);
}

TEST(RowHypothesisFinal, ReportedWinnerMoreCertainTakesOver) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
  // The working winner (a graph word) is far less certain than what the
  // segmentation pass reported for try 1, which is also cheaper.
  Tries t(en, {{"house", -6, 30, 7}, {"horse", -2, 20, 2}});
  t.tries[0].reported_certainty = -6;
  ROW_CHOICE st;
  st.winner = 0;
  st.most_certain = 1;
  st.second = 0;
  ROW_FINAL_CONTEXT ctx;
  ctx.blob_count = 5;
  ROW_FINAL_CHOICE out;
  ASSERT_EQ(1, finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, t.count, &st, &ctx, &out));
  EXPECT_EQ(1, out.reported_winner);
  EXPECT_EQ(1, out.winner);
  EXPECT_FALSE(out.take_reading);
  ROW_FINAL_CHOICE bad;
  // A count of 0 leaves nothing to choose from and is refused with an error status.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            finish_row_hypothesis_choice(en.set(), &en.instance, t.tries, 0, &st, &ctx, &bad));
}

}  // namespace

}  // namespace unit_RowHypothesisFinalTest
