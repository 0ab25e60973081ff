// Confirmation and installation of the chosen row hypothesis: the English
// re-checks on hand-made tries, the take-over and the final reading on
// words read by the classifier double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/hypothesis_install.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace {

namespace rig = recogniser_rig;

// A macro and not a function, because a failed ASSERT_TRUE returns only from the function it
// stands in. Expanded in the test body, it ends the test before anything uses the data that did
// not load.
#define REQUIRE_DATA() ASSERT_TRUE(rig::Data().ok) << "English language data did not load"

const CHAR_CODE_SET* Set() { return &rig::Data().recogniser.char_set; }

// A try reading `text`, every position measured on the line unless changed.
void Make(HYPOTHESIS_TRY* t, const char* text, float rating, float certainty) {
  // The reset comes first because a test may call Make twice on the same try. The ASSERT_EQ below
  // leaves only Make, not the calling test, and then made is not set to true.
  t->reset();
  t->best = new WORD_CHOICE;
  ASSERT_EQ(1, t->best->from_text(text, Set()));
  // The live and the saved values start out equal, which stands for a try that nothing has
  // adjusted. A test that changes only one of the two makes it an adjusted one. The sum is
  // certainty times length: "ab" at -3 gives -6.
  t->best->rating = t->saved_rating = rating;
  t->best->certainty = t->saved_certainty = certainty;
  t->best->certainty_sum = t->saved_certainty_sum = certainty * t->best->length();
  for (int i = 0; i < t->best->length(); ++i) {
    t->best->value_b[i] = 64;
    t->best->value_c[i] = 192;
    t->positions[i].measured = 1;
  }
  t->position_matches = t->best->length();
  t->made = true;
}

// A null choice gives an empty string, so a comparison fails with a readable message instead of
// crashing.
std::string Text(const WORD_CHOICE* c) {
  std::string s;
  for (int i = 0; c && i < c->length(); ++i) s += Set()->id_to_unichar(c->unichar_ids[i]);
  return s;
}

// Holds hand-made tries and the word they are checked against, which it owns and deletes. Check
// returns the index of the try that wins after the English re-checks, so the same index as passed
// in means that the winner was kept.
struct Tries {
  HYPOTHESIS_TRIES tries;
  WERD* word = RectWord(100, 2, 20, "", 100, 30);
  ~Tries() { delete word; }
  int32_t Check(int32_t winner, PRECEDING_WORDS preceding = {}) {
    return english_winner_check(&rig::Data().instance, Set(), word, preceding, &tries, winner);
  }
};

TEST(HypothesisInstall, ABadlyPlacedGGivesWayToAWellPlacedNine) {
  REQUIRE_DATA();
  Tries t;
  // The steps of this test build on each other: each Check sees the tries as the earlier lines
  // left them, so the order of the changes matters.
  t.tries.count = 2;
  Make(&t.tries.tries[0], "g", 1, -1);
  t.tries.tries[0].positions[0].baseline_percent = 40;
  t.tries.tries[0].positions[0].x_height_percent = 40;
  Make(&t.tries.tries[1], "9", 1, -1);
  t.tries.tries[1].digits_and_marks = 1;
  // Its certainty sum must lie above half of the winner's (-0.5).
  t.tries.tries[1].best->certainty_sum = t.tries.tries[1].saved_certainty_sum = -0.6f;
  EXPECT_EQ(0, t.Check(0));
  t.tries.tries[1].best->certainty_sum = t.tries.tries[1].saved_certainty_sum = -0.4f;
  EXPECT_EQ(1, t.Check(0));
  // 35 percent in one measure is not enough.
  t.tries.tries[0].positions[0].x_height_percent = 35;
  EXPECT_EQ(0, t.Check(0));
  // A nine placed 5 percent off does not take it either.
  t.tries.tries[0].positions[0].x_height_percent = 40;
  t.tries.tries[1].positions[0].baseline_percent = 5;
  EXPECT_EQ(0, t.Check(0));
}

TEST(HypothesisInstall, TheLowestRatingWinsOnlyWhenNothingWasAdjusted) {
  REQUIRE_DATA();
  Tries t;
  t.tries.count = 2;
  Make(&t.tries.tries[0], "ab", 20, -3);
  Make(&t.tries.tries[1], "ab", 4, -3);
  // The position ratings add up to the word ratings: 10 + 10 = 20 and 2 + 2 = 4. Both words have
  // the certainty -3, so the rating is what separates them at word level.
  t.tries.tries[0].positions[0].rating = t.tries.tries[0].positions[1].rating = 10;
  t.tries.tries[0].positions[0].certainty = t.tries.tries[0].positions[1].certainty = -3;
  t.tries.tries[1].positions[0].rating = t.tries.tries[1].positions[1].rating = 2;
  t.tries.tries[1].positions[0].certainty = t.tries.tries[1].positions[1].certainty = -1;
  EXPECT_EQ(1, t.Check(0));
  // The choice adjusted a rating: only the g checks and the fi join run.
  t.tries.tries[0].best->rating = 19;
  EXPECT_EQ(0, t.Check(0));
}

TEST(HypothesisInstall, CaseLettersReadInUpperCase) {
  REQUIRE_DATA();
  Tries t;
  t.tries.count = 2;
  Make(&t.tries.tries[0], "ox", 5, -2);
  Make(&t.tries.tries[1], "OX", 8, -2.5f);
  t.tries.tries[0].best->value_c[0] = 200;
  // No "i" low enough: nothing changes.
  EXPECT_EQ(0, t.Check(0));
  // Try 1 has the worse rating here, 8 against 5, so it cannot win by the lowest rating. What lets
  // it in is the "i" whose value_c is 202, 10 above the 192 that Make gives.
  Make(&t.tries.tries[0], "io", 5, -2);
  Make(&t.tries.tries[1], "1O", 8, -2.5f);
  t.tries.tries[0].best->value_c[0] = 202;
  EXPECT_EQ(1, t.Check(0));
}

TEST(HypothesisInstall, JoinedFi) {
  REQUIRE_DATA();
  struct Case {
    // The pairs sit on both sides of a difference of 4 from the 192 and 64 that the "f" keeps: 196
    // and 68 are joined, 197 and 69 are not.
    int top, bottom;
    const char* result;
  } cases[] = {{196, 60, "fi"}, {197, 60, "fI"}, {192, 68, "fi"}, {192, 69, "fI"}};
  for (const Case& c : cases) {
    Tries t;
    t.tries.count = 1;
    Make(&t.tries.tries[0], "fI", 1, -1);
    t.tries.tries[0].best->value_c[1] = static_cast<int16_t>(c.top);
    t.tries.tries[0].best->value_b[1] = static_cast<int16_t>(c.bottom);
    // The index is 0 either way. The join rewrites the text of the winning try in place, so it
    // shows only in its best choice.
    EXPECT_EQ(0, t.Check(0));
    EXPECT_EQ(c.result, Text(t.tries.tries[0].best)) << c.top << " " << c.bottom;
  }
}

// A word read by the double under its four hypotheses, then installed.
struct Installed {
  rig::Scripted s;
  TEXT_ROW row;
  WERD* word;
  HYPOTHESIS_TRIES tries;
  WERD_RES result;
  FIRST_PASS_PARTS parts;
  HYPOTHESIS_INPUTS in;
  int reads_before_install = 0;
  Installed() {
    word = RectWord(200, 3, 20, "", 100, 30);
    // One spline segment across the whole range with only the constant term set, that is a level
    // line at y = 100.
    const int32_t xs[2] = {-32767, 32767};
    const double c[3] = {0, 0, 100};
    // All five fits are alike, so the tests tell which one was installed by its address and not by
    // its values.
    for (int k = 0; k < 5; ++k) {
      word->line_fits[k].spline.build(1, xs, c);
      word->line_fits[k].x_height = 30;
    }
    row.baseline.build(1, xs, c);
    row.x_height = 30;
    // The word joins the row's list, and this struct, unlike Tries, does not delete it itself.
    row.words.append_element(word);
    result.source_word = nullptr;
    s.e.instance.word_pass.early_stop = 0;
    // The double reads each shape as "n", so the three shapes of the word come out as "nnn".
    s.reader.other = rig::Reading{"n", 2.0f, -2.0f};
    in.row = &row;
  }
  // Puts back the early_stop value that the constructor switched off. Other instance settings
  // changed by a test are for that test to restore.
  ~Installed() { s.e.instance.word_pass.early_stop = 1; }
  // Makes the tries, then installs the chosen one. Any status other than 1 from the tries is
  // returned at once, without an installation.
  int Run(HYPOTHESIS_CHOICE choice, uint8_t chop_at_install = 0) {
    int status = run_hypothesis_tries(&s.e.recogniser, &s.e.instance, word, in, &result.denorm, &tries);
    if (status != 1) return status;
    // Set only after the tries, so that it affects the installation alone. The reader's calls are
    // counted at the same point, so any increase later comes from the installation.
    s.e.instance.chop_enabled = chop_at_install;
    reads_before_install = s.reader.calls;
    return confirm_and_install_hypothesis(&s.e.recogniser, &s.e.instance, word, in, PRECEDING_WORDS(), &tries,
                                          choice, &result, &parts);
  }
};

TEST(HypothesisInstall, TakingOverTheWinner) {
  REQUIRE_DATA();
  Installed i;
  ASSERT_EQ(1, i.Run({2, true}));
  // The word must point at its own fit number 2, the one belonging to the chosen try.
  EXPECT_EQ(&i.word->line_fits[2], i.word->current_line_fit);
  ASSERT_NE(nullptr, i.result.best_choice);
  EXPECT_EQ("nnn", Text(i.result.best_choice));
  ASSERT_NE(nullptr, i.result.second_choice);
  ASSERT_NE(nullptr, i.result.outword);
  ASSERT_NE(nullptr, i.parts.lists);
  EXPECT_EQ(3, i.parts.lists->length());
  EXPECT_EQ(i.reads_before_install, i.s.reader.calls);  // no further reading
  EXPECT_TRUE(i.parts.second_pass_chopping);
  // Installing uses up the whole set: the losing tries are cleared along with the winner.
  for (const HYPOTHESIS_TRY& t : i.tries.tries) EXPECT_FALSE(t.made);
}

TEST(HypothesisInstall, ReadingAgainUnderTheWinner) {
  REQUIRE_DATA();
  Installed i;
  // With false in the choice the winner is not taken over but read once more, here with chopping
  // on. The reader's call count must therefore rise, where in the test above it stays the same.
  ASSERT_EQ(1, i.Run({1, false}, 1));
  EXPECT_EQ(&i.word->line_fits[1], i.word->current_line_fit);
  EXPECT_GT(i.s.reader.calls, i.reads_before_install);
  ASSERT_NE(nullptr, i.result.best_choice);
  EXPECT_EQ(3, i.result.best_choice->length());
  EXPECT_EQ(3, i.parts.lists->length());
  EXPECT_FALSE(i.parts.second_pass_chopping);
  // The installation leaves the switch as it found it. The test then turns it off itself, since
  // the destructor restores only early_stop.
  EXPECT_EQ(1, i.s.e.instance.chop_enabled);
  i.s.e.instance.chop_enabled = 0;
}

TEST(HypothesisInstall, IdentityDocumentsConfirmOnlyAWinnerOtherThanTryTwo) {
  REQUIRE_DATA();
  for (int winner : {0, 2}) {
    // A fresh fixture for each winner, so the tries and the call count start anew.
    Installed i;
    i.s.reader.other = rig::Reading{"4", 2.0f, -2.0f};
    i.s.e.instance.recognition_image_type = 1;
    ASSERT_EQ(1, i.Run({winner, true}));
    i.s.e.instance.recognition_image_type = 0;
    // Try 2 reads as many digits as the winner: a confirmation reading is
    // made for winner 0, none for winner 2.
    EXPECT_EQ(winner == 0, i.s.reader.calls > i.reads_before_install) << winner;
    // Whatever the confirmation reading does, special_pass must be 0 again afterwards.
    EXPECT_EQ(0, i.s.e.instance.special_pass);
    ASSERT_NE(nullptr, i.result.best_choice);
  }
}

TEST(HypothesisInstall, BadArguments) {
  REQUIRE_DATA();
  HYPOTHESIS_TRIES tries;
  WERD_RES result;
  FIRST_PASS_PARTS parts;
  HYPOTHESIS_INPUTS in;
  WERD* word = RectWord(0, 1);
  // No tries were run and no row was set in the inputs, so there is nothing to install and the
  // call reports -13. The word was never put in a row, so the test deletes it.
  EXPECT_EQ(-13, confirm_and_install_hypothesis(&rig::Data().recogniser, &rig::Data().instance, word, in,
                                                PRECEDING_WORDS(), &tries, {0, true}, &result, &parts));
  delete word;
}

}  // namespace
