/*
 * Checks how a word's x-height and capital height are estimated again from its blobs, and how
 * letter case is then corrected by height. WordOutputRig builds each word from a text and matching
 * blob heights. The estimator writes both heights and their guessed flags into the word and
 * returns a trial x-height, where 0 means that no new recognition is wanted. Characters whose
 * height fits neither case are marked in the reject map. The later tests call the helpers
 * directly: the check of one character, the case fix, the histogram centre and the split into two
 * heights.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ccmain/xheight_fix.h"
#include "ccstruct/statistics.h"
#include "word_output_support.h"

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

// Blobs from the baseline up to the given heights above it (outline boxes
// reach one past their last point).
std::vector<NormBox> heights(const std::vector<float>& hs) {
  std::vector<NormBox> boxes;
  // The top is lowered by one to make up for the box's extra unit. For height 90 the last point is
  // at 153, the box ends at 154, and 154 - 64 gives 90 again.
  for (size_t i = 0; i < hs.size(); ++i) boxes.push_back(NormBox{20.0f * i, 64, 20.0f * i + 12, 64 + hs[i] - 1});
  return boxes;
}

// Capitals alone give a measured capital height but no x-height, so only the x-height is flagged
// as guessed. The non-zero trial asks for recognition at the new height.
TEST(XHeightFix, SmallCapitals) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "DIN", heights({90, 90, 90}));
  float trial = -1;
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &word, &trial), 1);
  EXPECT_NEAR(word.x_height, 63.0f, 1e-3);  // 90 x 0.7; 63 + 19.2 < 90, no reconciling
  EXPECT_NEAR(word.caps_height, 90.0f, 1e-3);
  EXPECT_EQ(word.guessed_x_height, 1);
  EXPECT_EQ(word.guessed_caps_height, 0);
  EXPECT_NEAR(trial, 63.0f, 1e-3);
}

// H gives the capital height, e and n the x-height. Both are measured, so neither is flagged as
// guessed, and 128 agrees with the row.
TEST(XHeightFix, RowHeightConfirmed) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "Hen", heights({185, 128, 128}));
  float trial = -1;
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &word, &trial), 1);
  EXPECT_NEAR(word.x_height, 128.0f, 1e-3);
  EXPECT_NEAR(word.caps_height, 185.0f, 1e-3);
  EXPECT_EQ(word.guessed_x_height, 0);
  EXPECT_EQ(word.guessed_caps_height, 0);
  EXPECT_EQ(trial, 0.0f);  // no new recognition
}

// Dashes say nothing about letter height, so the row's x-height of 128 is kept and the capital
// height follows as 128 / 0.7, about 182.9. Both count as guessed.
TEST(XHeightFix, NothingToMeasureGivesUp) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "--", heights({40, 40}));
  float trial = -1;
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &word, &trial), 1);
  EXPECT_NEAR(word.x_height, 128.0f, 1e-3);
  EXPECT_NEAR(word.caps_height, 128.0f / 0.7f, 1e-3);
  EXPECT_EQ(word.guessed_x_height, 1);
  EXPECT_EQ(word.guessed_caps_height, 1);
  EXPECT_EQ(trial, 0.0f);
}

TEST(XHeightFix, GivingUpRejectsDoubtfulCase) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "-o", heights({128, 128}), 1, 0, -10.0f);
  // The rejection is set on the dash, yet the fix-up flag is expected on the o, whose small and
  // capital forms differ in height alone.
  word.reject_map[0].setrej_poor_certainty();
  float trial = -1;
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &word, &trial), 1);
  EXPECT_EQ(trial, 0.0f);
  EXPECT_TRUE(word.reject_map[1].words[1] & REJECT_FLAGS::R_XHT_FIXUP);
  // A sure word keeps its case-ambiguous characters.
  WERD_RES sure;
  // Only the certainty differs from the first word, -1 instead of -10, and that is enough to keep
  // the o.
  rig.make(&sure, "-o", heights({128, 128}), 1, 0, -1.0f);
  sure.reject_map[0].setrej_poor_certainty();
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &sure, &trial), 1);
  EXPECT_FALSE(sure.reject_map[1].words[1] & REJECT_FLAGS::R_XHT_FIXUP);
}

TEST(XHeightFix, InsaneEstimateMarksTheWord) {
  WordOutputRig rig;
  WERD_RES word;
  // An x-height of 50 against capitals of 200: caps over 2.5 x-heights.
  rig.make(&word, "aD", heights({50, 200}));
  float trial = -1;
  ASSERT_EQ(re_estimate_x_ht(&rig.instance, &word, &trial), 1);
  // 200 is four times 50, so the estimate is dropped: no trial is asked for and the characters are
  // flagged instead.
  EXPECT_EQ(trial, 0.0f);
  EXPECT_TRUE(word.reject_map[0].words[1] & REJECT_FLAGS::R_XHT_FIXUP);
  EXPECT_EQ(word.guessed_x_height, 1);
}

TEST(XHeightFix, CharacterHeights) {
  // An empty confirmed text means that the height fits neither case. The three rows for O at 40
  // show the order of choices: change the case if allowed, otherwise keep the character if the
  // word is certain, otherwise confirm nothing.
  struct Case {
    const char* text;
    float h;
    bool change_case;
    float certainty;
    const char* confirmed;
  } cases[] = {
      {"o", 40, false, -1, "o"},    // short o stays
      {"O", 40, true, -1, "o"},     // a short capital O becomes small
      {"O", 40, false, -1, "O"},    // sure enough to stay
      {"O", 40, false, -10, ""},    // unsure: fits neither
      {"c", 200, true, -1, "C"},    // tall small c becomes a capital
      {"C", 200, true, -1, "C"},
      {"a", 170, false, -10, ""},   // pure x-height letter too tall
      {"a", 130, false, -10, "a"},
      {"D", 100, false, -10, ""},   // tall letter too short
      {"0", 190, false, -10, "0"},  // a tall zero stays
      {"0", 100, false, -10, ""},
      {"o", 190, false, -10, ""},
      {"o", 150, false, -10, ""},   // between the two heights
      {"-", 100, false, -10, "-"},
  };
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "o", heights({128}));
  // The rig and the word are shared by all cases, so both switches are set anew on each turn.
  for (const Case& c : cases) {
    rig.engine.xht_change_case = c.change_case;
    word.best_choice->certainty = c.certainty;
    char text[25] = {}, confirmed[25] = {};
    strcpy(text, c.text);
    // The heights are judged against 128 for small letters and 183 for capitals. For example, 130
    // is only 2 off the x-height, 190 is 7 off the capitals, and 150 is 22 from one and 33 from
    // the other.
    ASSERT_EQ(check_char_height(&rig.instance, text, c.h, confirmed, &word, 128.0f, 183.0f), 1);
    EXPECT_STREQ(confirmed, c.confirmed) << c.text << " " << c.h;
  }
}

TEST(XHeightFix, CaseFixedByHeight) {
  WordOutputRig rig;
  WERD_RES fits;
  rig.make(&fits, "Hen", heights({185, 128, 128}));
  fits.x_height = 128;
  fits.caps_height = 185;
  // Keeping the pointer allows a check by identity: equal text alone would not show whether a new
  // choice had been made.
  WORD_CHOICE* before = fits.best_choice;
  ASSERT_EQ(fix_case_by_height(&rig.instance, &fits), 1);
  EXPECT_EQ(fits.best_choice, before);  // every character fits: no new choice

  rig.engine.xht_change_case = true;
  WERD_RES tall_o;
  rig.make(&tall_o, "Hce", heights({185, 185, 128}));
  tall_o.x_height = 128;
  tall_o.caps_height = 185;
  ASSERT_EQ(fix_case_by_height(&rig.instance, &tall_o), 1);
  EXPECT_STREQ(tall_o.best_choice->text.string(), "HCe");  // a tall small c is a capital
  EXPECT_EQ(tall_o.best_choice->length(), 3);
  ASSERT_NE(tall_o.best_choice->blob_choices, nullptr);  // the choices moved over
  EXPECT_EQ(tall_o.best_choice->blob_choices->length(), 3);

  // With case changes off and a low certainty, the e at 185 can be neither changed nor trusted.
  // The text stays as it was and the e is flagged, while H, which fits, is not rejected.
  rig.engine.xht_change_case = false;
  WERD_RES bad;
  rig.make(&bad, "Hen", heights({185, 185, 128}), 1, 0, -10.0f);
  bad.x_height = 128;
  bad.caps_height = 185;
  ASSERT_EQ(fix_case_by_height(&rig.instance, &bad), 1);
  EXPECT_STREQ(bad.best_choice->text.string(), "Hen");
  EXPECT_TRUE(bad.reject_map[1].words[1] & REJECT_FLAGS::R_XHT_FIXUP);
  EXPECT_FALSE(bad.reject_map[0].rejected());
}

TEST(XHeightFix, HistogramCentres) {
  HISTOGRAM h;
  ASSERT_EQ(h.init(0, 300), 1);
  // An empty histogram gives 0 rather than an error.
  EXPECT_EQ(histogram_centre(h), 0.0f);
  h.add(10, 1);
  EXPECT_EQ(histogram_centre(h), 10.0f);
  // With an even count the centre lies halfway between the two middle values: 10 and 20 give 15.
  h.add(20, 1);
  EXPECT_EQ(histogram_centre(h), 15.0f);
  // The mean would now be 40, so a single far value hardly moves the result.
  h.add(90, 1);
  EXPECT_EQ(histogram_centre(h), 20.0f);  // the median, not the mean
}

TEST(XHeightFix, AmbiguousHeights) {
  WordOutputRig rig;
  HISTOGRAM a;
  ASSERT_EQ(a.init(0, 300), 1);
  // Both start at -1, so the zeros expected for an empty histogram must have been written.
  float x = -1, k = -1;
  estimate_ambiguous_heights(&rig.instance, a, &x, &k);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(k, 0.0f);
  // 128 and 185 are 57 apart, well over the margin of 19.2, so they are taken as two heights.
  a.add(128, 2);
  a.add(185, 1);
  estimate_ambiguous_heights(&rig.instance, a, &x, &k);
  EXPECT_NEAR(x, 128.0f, 1e-3);
  EXPECT_NEAR(k, 185.0f, 1e-3);
  HISTOGRAM close;
  ASSERT_EQ(close.init(0, 300), 1);
  close.add(128, 1);
  close.add(140, 1);  // closer than the margin: one height
  // The gap here is 12, below 19.2, so both outputs get the common centre, (128 + 140) / 2 = 134.
  estimate_ambiguous_heights(&rig.instance, close, &x, &k);
  EXPECT_NEAR(x, 134.0f, 1e-3);
  EXPECT_NEAR(k, 134.0f, 1e-3);
  EXPECT_NEAR(xht_margin(&rig.instance), 19.2f, 1e-3);
}

// Null pointers are refused with an error, but a word that was never filled in is valid input and
// returns 1.
TEST(XHeightFix, BadArguments) {
  WordOutputRig rig;
  float trial = 0;
  EXPECT_EQ(re_estimate_x_ht(nullptr, nullptr, &trial), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fix_case_by_height(&rig.instance, nullptr), VK_ERR_INVALID_PARAMETER);
  WERD_RES empty;
  EXPECT_EQ(re_estimate_x_ht(&rig.instance, &empty, &trial), 1);
  EXPECT_EQ(fix_case_by_height(&rig.instance, &empty), 1);
}

}  // namespace
