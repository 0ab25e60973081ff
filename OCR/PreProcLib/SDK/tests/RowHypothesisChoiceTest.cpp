#include <gtest/gtest.h>

#include <memory>

#include "ccmain/row_hypothesis_choice.h"
#include "first_pass_rig.h"
#include "vkstatus.h"

namespace unit_RowHypothesisChoiceTest {

namespace {

using first_pass_test::English;

English& Eng() {
  static English en;
  return en;
}

// A scripted reading: the dictionary's answer is its origin code.
struct Script {
  const char* text;
  float certainty, rating, sum;
  int code;
  int matches = 0;
  float char_certainty = 1;  // of each character's top choice; 1: the reading's certainty
};

struct Tries {
  std::vector<std::unique_ptr<WORD_CHOICE>> choices;
  std::vector<std::unique_ptr<BLOB_CHOICE_LIST_CLIST>> lists;
  ROW_TRY tries[kRowTries];
  int32_t count = 0;
  Tries(English& en, const std::vector<Script>& scripts) {
    for (const Script& s : scripts) {
      auto* choice = new WORD_CHOICE;
      choice->init_capacity(8);
      auto* lists_here = new BLOB_CHOICE_LIST_CLIST;
      for (const std::string& c : en.Chars(s.text)) {
        int32_t id = en.Id(c);
        choice->append_unichar_id(id, 1, 0, 0, 0, 1, -1);
        auto* list = new BLOB_CHOICE_LIST;
        list->append_element(
            new BLOB_CHOICE(id, 0, 0, 0, 0, 1, s.char_certainty > 0 ? s.certainty : s.char_certainty, 0));
        lists_here->append(list);
      }
      choice->certainty = s.certainty;
      choice->rating = s.rating;
      choice->certainty_sum = s.sum;
      choice->permuter = static_cast<uint8_t>(s.code);
      ROW_TRY& t = tries[count++];
      t.choice = choice;
      t.lists = lists_here;
      t.position_matches = s.matches;
      choices.emplace_back(choice);
      lists.emplace_back(lists_here);
    }
  }
  ~Tries() {
    for (auto& l : lists) l->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
  }
  int Choose(English& en, ROW_CHOICE* out, int32_t blobs = 3) {
    return choose_row_hypothesis(en.set(), &en.instance, nullptr, nullptr, tries, count, blobs, out);
  }
};

TEST(RowHypothesisChoice, ScriptedTournaments) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  en.instance.script_class = 0;  // no position bias
  struct Row {
    const char* name;
    std::vector<Script> tries;
    int32_t winner;
  } rows[] = {
      {"equal readings: the earlier stays", {{"cat", -3, 9, -9, 7}, {"cat", -3, 9, -9, 7}}, 0},
      {"single try", {{"dog", -8, 30, -20, 2}}, 0},
      {"dictionary word near a non-word (R2)", {{"cot", -3.0f, 10, -10, 2}, {"cat", -3.2f, 12, -18, 7}}, 1},
      {"R2 refused: the winner's sum is not half the candidate's",
       {{"cot", -3.0f, 10, -5, 2}, {"cat", -3.2f, 12, -15, 7}}, 0},
      {"R2 with a sum of -10 against -15 is taken", {{"cot", -3.0f, 10, -10, 2}, {"cat", -3.2f, 12, -15, 7}}, 1},
      {"more certain and cheaper wins", {{"cot", -6, 20, -20, 2}, {"cat", -2, 8, -20, 2}}, 1},
      {"more certain but a far lower certainty sum: refused", {{"cot", -6, 20, -20, 2}, {"cat", -2, 8, -50, 2}}, 0},
      {"less certain, no rule: the winner stays", {{"cot", -2, 8, -8, 2}, {"cat", -6, 6, -30, 2}}, 0},
      {"R5: a number far cheaper than a long non-word",
       {{"abcd", -5, 60, -20, 2}, {"1234", -6, 10, -40, 5}}, 1},
  };
  for (const Row& r : rows) {
    Tries t(en, r.tries);
    ROW_CHOICE out;
    ASSERT_EQ(1, t.Choose(en, &out)) << r.name;
    EXPECT_EQ(r.winner, out.winner) << r.name;
  }
}

TEST(RowHypothesisChoice, GarbageAndCodeFive) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  en.instance.script_class = 0;
  {
    // Try 0 reads as noise and is the cheapest: the first clean candidate
    // takes its place without being counted as a number.
    Tries t(en, {{"=~=~=", -9, 5, -40, 2}, {"12345", -8, 20, -30, 5}, {"abcde", -8.5f, 30, -35, 2}});
    ROW_CHOICE out;
    ASSERT_EQ(1, t.Choose(en, &out));
    EXPECT_TRUE(out.garbage[0]);
    EXPECT_FALSE(out.garbage[1]);
    EXPECT_EQ(1, out.winner);
    EXPECT_EQ(0, out.code5_count);
  }
  {
    // Every reading is noise: no flags, the tournament runs normally (the
    // rating test gives the win to the second).
    Tries t(en, {{"===", -9, 5, -40, 2}, {"~~~", -9, 6, -40, 2}});
    ROW_CHOICE out;
    ASSERT_EQ(1, t.Choose(en, &out));
    EXPECT_FALSE(out.garbage[0]);
    EXPECT_FALSE(out.garbage[1]);
    EXPECT_EQ(1, out.winner);
  }
  {
    // Certainty order and the near reading of another dictionary code.
    Tries t(en, {{"abc", -4, 9, -9, 2}, {"abd", -3, 9, -9, 2}, {"abe", -3.01f, 9, -9, 7}, {"123", -3.5f, 9, -9, 5}});
    ROW_CHOICE out;
    ASSERT_EQ(1, t.Choose(en, &out));
    EXPECT_EQ(1, out.most_certain);
    EXPECT_EQ(3, out.second);
    EXPECT_EQ(2, out.near_code);
    EXPECT_EQ(3, out.number);
    EXPECT_EQ(1, out.code5_count);
  }
}

TEST(RowHypothesisChoice, SingleGraphReading) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  en.instance.script_class = 0;
  // Try 1 is the only dictionary reading, within 40 of the winner's rating
  // and its characters all certain enough: it is taken.
  Tries t(en, {{"hcusc", -2, 20, -10, 2}, {"house", -2.5f, 30, -12, 8, 0, -0.5f}});
  ROW_CHOICE out;
  ASSERT_EQ(1, t.Choose(en, &out));
  EXPECT_EQ(1, out.winner);
  EXPECT_EQ(1, out.graph_taken);
  // Its characters less certain than half the winner's certainty: not taken.
  Tries weak(en, {{"hcusc", -2, 20, -10, 2}, {"house", -2.5f, 30, -12, 8, 0, -1.5f}});
  ASSERT_EQ(1, weak.Choose(en, &out));
  EXPECT_EQ(0, out.winner);
  EXPECT_EQ(-1, out.graph_taken);
}

TEST(RowHypothesisChoice, PositionBiasForAClearWinner) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  en.instance.script_class = 2;
  // Try 1 sits right on all five positions, the others on none.
  Tries t(en, {{"hello", -3, 10, -10, 2, 0}, {"hello", -3.5f, 12, -12, 2, 5}, {"hcllo", -3, 10, -10, 2, 0}});
  ROW_CHOICE out;
  ASSERT_EQ(1, t.Choose(en, &out));
  EXPECT_FLOAT_EQ(-1.75f, t.tries[1].choice->certainty);  // halved
  EXPECT_FLOAT_EQ(3.0f, t.tries[1].choice->rating);       // a quarter
  EXPECT_FLOAT_EQ(-4.5f, t.tries[0].choice->certainty);   // lowered by |dc| + 1
  EXPECT_EQ(1, out.winner);
  restore_row_try_values(&out, t.tries, t.count);
  EXPECT_FLOAT_EQ(-3.5f, t.tries[1].choice->certainty);
  EXPECT_FLOAT_EQ(12.0f, t.tries[1].choice->rating);
  EXPECT_FLOAT_EQ(-3.0f, t.tries[0].choice->certainty);
  en.instance.script_class = 0;
}

TEST(RowHypothesisChoice, BadArguments) {
  English& en = Eng();
  ROW_TRY none[1];
  ROW_CHOICE out;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, choose_row_hypothesis(en.set(), &en.instance, nullptr, nullptr, none, 1, 1, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, choose_row_hypothesis(en.set(), &en.instance, nullptr, nullptr, none, 0, 1, &out));
}

}  // namespace

}  // namespace unit_RowHypothesisChoiceTest
