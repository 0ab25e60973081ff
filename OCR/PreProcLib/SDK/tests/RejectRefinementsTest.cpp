/*
 * Tests the second look at characters already rejected, which may win some back, and the rules
 * that reject further ones because of their neighbours or the whole word. Words are built on a
 * WordOutputRig; unchanged_word gives those that need it an outword freshly copied from the source
 * segmentation. The small rules are tried one at a time, then refine_word_rejects runs them
 * together. Results show up as bits in word.reject_map, while some problems are noted in
 * instance.error.code although the call returns 1.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ccmain/quality_rejection.h"
#include "ccmain/reject_refinements.h"
#include "word_output_support.h"

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

// Lays out n equal boxes, 12 wide at a pitch of 20, so neighbours never touch: box 2 spans 40 to
// 52.
std::vector<NormBox> boxes_for(size_t n) {
  std::vector<NormBox> boxes;
  for (size_t i = 0; i < n; ++i) boxes.push_back(NormBox{20.0f * i, 74, 20.0f * i + 12, 160});
  return boxes;
}

// A word whose recognised blobs are its source as first segmented.
void unchanged_word(WordOutputRig& rig, WERD_RES* word, const std::string& text, uint8_t permuter = 0) {
  // The outword that make produced is freed and replaced by the copy. The ASSERT leaves this
  // helper alone and not the calling test, and it needs the void return type.
  rig.make(word, text, boxes_for(text.size()));
  word->best_choice->permuter = permuter;
  delete_werd(word->outword);
  word->outword = nullptr;
  ASSERT_EQ(fresh_segmentation_copy(&rig.instance, word, &rig.row_res, &word->outword), 1);
}

TEST(RejectRefinements, Decisions) {
  WordOutputRig rig;
  // The flags are set by position. poor differs from all in the last one, good quality; plain
  // lacks the first two, which concern the dictionary.
  RECHECK_CONTEXT all{true, true, true, true};
  RECHECK_CONTEXT poor{true, true, true, false};
  RECHECK_CONTEXT plain{false, false, true, true};
  // Each case gives the first and second answer with their scores, the character now in the word,
  // the context and the expected level. Level 0 means the character is not accepted; the higher
  // levels tell which rule accepted it.
  struct Case {
    char a1;
    double s1;
    char a2;
    double s2;
    char c;
    const RECHECK_CONTEXT* x;
    int32_t level;
  } cases[] = {
      {'a', 0.995, 'b', 0.1, 'a', &all, 3},   // sure
      {'a', 0.8, 'b', 0.1, 'a', &all, 3},     // confident letter
      {'-', 0.8, 'b', 0.1, '-', &all, 0},     // confident, not a letter or digit
      {'a', 0.4, 'b', 0.3, 'a', &all, 2},     // not confident, a good dictionary word
      {'a', 0.4, 'b', 0.3, 'a', &poor, 0},
      {'l', 0.8, 'b', 0.1, 'I', &all, 1},     // same conflict class, gated
      {'l', 0.8, 'b', 0.1, 'I', &poor, 0},    // a conflict character needs good quality
      {'S', 0.8, 'b', 0.1, '$', &plain, 0},   // similar, but no dictionary permuter
      {'S', 0.8, 'b', 0.1, '$', &all, 1},
      {'x', 0.8, 'y', 0.1, 'a', &all, 0},     // no class, second answer not it
      {0, 0.0, 0, 0.0, 'a', &all, 0},         // the empty answer
  };
  for (const Case& c : cases)
    EXPECT_EQ(image_recheck_decision(&rig.instance, c.a1, c.s1, c.a2, c.s2, c.c, *c.x), c.level)
        << c.a1 << " " << c.s1 << " " << c.c;
  // Accepting a second answer that names the character, when allowed.
  rig.engine.decision_accept_second_match = true;
  // The first answer is wrong and weak, but the second names the character. Even with the setting
  // on, this counts only with the dictionary flags that plain lacks.
  EXPECT_EQ(image_recheck_decision(&rig.instance, 'x', 0.4, 'a', 0.3, 'a', all), 1);
  EXPECT_EQ(image_recheck_decision(&rig.instance, 'x', 0.4, 'a', 0.3, 'a', plain), 0);
}

TEST(RejectRefinements, ImageRecheckAcceptsNothingWithoutItsClassifier) {
  WordOutputRig rig;
  WERD_RES word;
  unchanged_word(rig, &word, "mno");
  word.x_height = 20;
  word.reject_map[1].setrej_poor_certainty();
  // Without a classifier the call still succeeds; it just leaves the rejection standing.
  ASSERT_EQ(image_recheck_rejects(&rig.instance, &word, &rig.row_res), 1);
  EXPECT_TRUE(word.reject_map[1].rejected());

  // Characters and blobs that disagree: error 2 and nothing done.
  SLINK_ITERATOR it(&word.outword->blobs);
  // Taking one blob away leaves two blobs for three characters, so the two can no longer be
  // matched by position.
  POLY_BLOB::destroyer(it.extract());
  ASSERT_EQ(image_recheck_rejects(&rig.instance, &word, &rig.row_res), 1);
  EXPECT_EQ(rig.instance.error.code, 2);
}

TEST(RejectRefinements, RecheckAsksTheDictionary) {
  WordOutputRig rig;
  WERD_RES word;
  unchanged_word(rig, &word, "mno", 8);
  RECHECK_CONTEXT x;
  // The context cannot be filled without a dictionary hook, and the caller is told so instead of
  // getting a guess.
  EXPECT_EQ(recheck_context(&rig.instance, &word, &rig.row_res, &x), VK_ERR_NOT_AVAILABLE);
  rig.instance.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
    *type = 7;  // the document's own words do not count
    return 1;
  };
  ASSERT_EQ(recheck_context(&rig.instance, &word, &rig.row_res, &x), 1);
  // Permuter 8 on the best choice is enough for this flag, even though the hook's answer of 7 is
  // not enough for dict_word.
  EXPECT_TRUE(x.dict_permuter);
  EXPECT_FALSE(x.dict_word);
  EXPECT_TRUE(x.acceptable);
  EXPECT_TRUE(x.good_quality);
}

TEST(RejectRefinements, ConflictRecheck) {
  WordOutputRig rig;
  WERD_RES ones;
  // Both characters belong to a set of lookalikes and nothing else in the word settles which they
  // are, so both are marked. In I5 further down, the 5 gives the support that is missing here.
  rig.make(&ones, "I1", boxes_for(2));
  conflict_recheck(&rig.instance, &ones);
  EXPECT_TRUE(ones.reject_map[0].words[0] & REJECT_FLAGS::R_CONFLICT_NO_ALNUM);
  EXPECT_TRUE(ones.reject_map[1].words[0] & REJECT_FLAGS::R_CONFLICT_NO_ALNUM);
  WERD_RES mixed;
  rig.make(&mixed, "I5", boxes_for(2));
  conflict_recheck(&rig.instance, &mixed);
  EXPECT_FALSE(mixed.reject_map[0].rejected());
}

TEST(RejectRefinements, DubiousNeighbours) {
  WordOutputRig rig;
  strcpy(rig.engine.dubious_before, "(");
  strcpy(rig.engine.dubious_after, ".,");
  WERD_RES word;
  rig.make(&word, "m((nn.,o", boxes_for(8));
  word.reject_map[3].setrej_poor_certainty();
  word.reject_map[4].setrej_poor_certainty();
  mark_dubious_neighbours(&rig.instance, &word);
  // Positions 3 and 4 are rejected. The mark spreads left over the opening brackets at 2 and 1,
  // and right over the stop and comma at 5 and 6. Position 1 does not touch a reject itself; it is
  // reached through 2. The m and the o are in neither set and end the spread.
  const bool dubious[8] = {false, true, true, false, false, true, true, false};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ((word.reject_map[static_cast<int16_t>(i)].words[0] & REJECT_FLAGS::R_NEXT_TO_REJECT) != 0, dubious[i]) << i;
}

TEST(RejectRefinements, NoAlphanumericRule) {
  struct Case {
    const char* text;
    bool marked;
  } cases[] = {
      {"-", false},    // one exempt character
      {"%", true},
      {"---", false},  // a clean rule of exempt repeats
      {"%%", true},
      {"-.", true},    // not repeated
      {"mn", false},   // letters
  };
  for (const Case& c : cases) {
    // A new rig and word for each case, so that no mark carries over.
    WordOutputRig rig;
    WERD_RES word;
    unchanged_word(rig, &word, c.text);
    ASSERT_EQ(no_alphanum_rule(&rig.instance, &word, &rig.row_res), 1);
    bool marked = (word.reject_map[0].words[0] & REJECT_FLAGS::R_WORD_CHECK) != 0;
    EXPECT_EQ(marked, c.marked) << c.text;
  }
}

TEST(RejectRefinements, WholeRefinement) {
  WordOutputRig rig;
  WERD_RES word;
  unchanged_word(rig, &word, "mnopsuv");
  for (int i = 0; i < 6; ++i) word.reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  word.x_height = 20;
  ASSERT_EQ(refine_word_rejects(&rig.instance, &word, &rig.row_res), 1);
  // Mode 1: six of seven rejected, the last one goes too.
  EXPECT_TRUE(word.reject_map[6].words[0] & REJECT_FLAGS::R_MOSTLY_REJECTS);
  // None of the six poor certainties was won back on the way, so no accepted position is left.
  EXPECT_EQ(word.reject_map.accept_count(), 0);
  EXPECT_EQ(refine_word_rejects(nullptr, &word, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(RejectRefinements, ConfusionSets) {
  WordOutputRig rig;
  char dir[64];
  // The process id keeps runs side by side apart. The trailing slash is needed because the file
  // name is added straight to the prefix.
  snprintf(dir, sizeof dir, "w60conf%d/", static_cast<int>(getpid()));
  strcpy(rig.engine.data_prefix, dir);
  STRING out;
  ASSERT_EQ(read_confusion_sets(&rig.instance, 'l', &out), 1);
  EXPECT_EQ(rig.instance.error.code, kConfusionFileError);  // no file yet
  EXPECT_STREQ(out.string(), "");
  // A missing file is not remembered as a finished read, so the next call tries again and finds
  // the file written below.
  EXPECT_FALSE(rig.instance.confusion_sets_loaded);

  ASSERT_EQ(mkdir(dir, 0700), 0);
  std::string path = std::string(dir) + "confsets";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Any run of spaces, line ends or tabs separates two sets.
  fputs("Il1|  oO0\n\tsS5$\n", f);
  fclose(f);
  ASSERT_EQ(read_confusion_sets(&rig.instance, 'l', &out), 1);
  // The answer is the whole set that holds the character, the character itself included.
  EXPECT_STREQ(out.string(), "Il1|");
  unlink(path.c_str());
  rmdir(dir);
  // Read once: later questions come from memory.
  ASSERT_EQ(read_confusion_sets(&rig.instance, '$', &out), 1);
  EXPECT_STREQ(out.string(), "sS5$");
  ASSERT_EQ(read_confusion_sets(&rig.instance, 'x', &out), 1);
  // out still held the previous set, so a character found in no set must clear it.
  EXPECT_STREQ(out.string(), "");
}

TEST(RejectRefinements, SmallTests) {
  WordOutputRig rig;
  WERD_RES same, other;
  rig.make(&same, "---", boxes_for(3));
  rig.make(&other, "--.", boxes_for(3));
  EXPECT_TRUE(repeated_char_word(&same));
  EXPECT_FALSE(repeated_char_word(&other));
  EXPECT_TRUE(is_cased_letter(&rig.instance, rig.data.id("m")));
  EXPECT_TRUE(is_cased_letter(&rig.instance, rig.data.id("M")));
  EXPECT_FALSE(is_cased_letter(&rig.instance, rig.data.id("5")));
  EXPECT_FALSE(is_cased_letter(&rig.instance, -1));
}

}  // namespace
