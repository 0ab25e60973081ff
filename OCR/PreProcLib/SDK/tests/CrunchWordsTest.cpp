/*
 * Hand-built words are put through the crunching steps one at a time, and then a five-word page
 * goes through the whole marking pass. The word steps grade garbage, judge a word terrible, decide
 * on deletion, merge blanks and convert bad characters. Words come from the base fixture, which
 * supplies the engine instance and the character set. The steps return a decision or a status and
 * write their results into the word or through a pointer. The marking pass needs the recognised
 * text, its certainty and a reject map of matching length to be in place first.
 */
#include <gtest/gtest.h>

#include "ccmain/crunch_words.h"
#include "page_builders.h"
#include "reject_word_support.h"

namespace {

struct CrunchWordsTest : reject_test::RejectWordTest {
  void SetUp() override {
    RejectWordTest::SetUp();
    // BadCharactersConverted builds its word from these two characters, so they must be in the set
    // before a text containing them is made.
    add("~", 0);
    add("^", 0);
  }
  // Walks the map's own length, so the map must already be sized to the word; on an empty map it
  // does nothing.
  void reject_all(WERD_RES* word) {
    for (int i = 0; i < word->reject_map.length(); ++i) word->reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  }
  // The grade comes back through the pointer, while the return value is a status that must be 1. A
  // wrong status is reported but does not stop the test, so level starts at a fixed -1.
  int32_t level_of(const std::string& text, uint8_t permuter = 0, int32_t dict_type = 0) {
    WERD_RES word;
    make(&word, text, permuter);
    int32_t level = -1;
    EXPECT_EQ(garbage_level(&instance, &word, dict_type, &level), 1);
    return level;
  }
};

TEST_F(CrunchWordsTest, GarbageLevels) {
  EXPECT_EQ(level_of(" "), GARBAGE_TERRIBLE);  // a failure and no good character
  EXPECT_EQ(level_of(""), GARBAGE_OK);         // two characters or fewer
  EXPECT_EQ(level_of("cat", 6), GARBAGE_OK);   // a dictionary permuter
  EXPECT_EQ(level_of("cqt", 0, 8), GARBAGE_OK);  // a dictionary type
  EXPECT_EQ(level_of("Hello"), GARBAGE_NEVER);   // a capitalised word
  EXPECT_EQ(level_of(".,."), GARBAGE_DODGY);
  EXPECT_EQ(level_of("a b"), GARBAGE_TERRIBLE);  // failures outnumber good characters
  EXPECT_EQ(level_of("x9z.q7"), GARBAGE_DODGY);  // isolated letters and digits
}

TEST_F(CrunchWordsTest, TerribleWords) {
  // rating is for the whole word: 300 over the three letters of "cat" is 100 each, 150 is 50 each.
  // The last row is the control for the two before it: the fourth differs from it only in
  // certainty, the fifth only in garbage level.
  struct Case {
    const char* text;
    float rating, certainty;
    int32_t level;
    bool terrible;
  } cases[] = {
      {"   ", 0, 0, GARBAGE_OK, true},          // only spaces
      {"cat", 300, -1, GARBAGE_OK, true},       // 100 a character
      {"cat", 150, -8, GARBAGE_OK, false},      // a rejected dictionary word stays
      {"cqt", 30, -10, GARBAGE_DODGY, true},    // poor certainty of a doubtful word
      {"cqt", 30, -1, GARBAGE_TERRIBLE, true},  // terrible garbage
      {"cqt", 30, -1, GARBAGE_DODGY, false},
  };
  for (const auto& c : cases) {
    WERD_RES word;
    make(&word, c.text);
    word.best_choice->rating = c.rating;
    word.best_choice->certainty = c.certainty;
    EXPECT_EQ(terrible_word_crunch(&instance, &word, c.level), c.terrible) << c.text << " " << c.rating;
  }
}

TEST_F(CrunchWordsTest, DeletableWords) {
  WERD_RES low;
  make_boxed(&low, "ab", 0, {{0, 64, 200, 143}, {210, 64, 400, 143}});
  int32_t reason = -1;
  EXPECT_EQ(word_deletable(&instance, &low, &reason), CRUNCH_NONE);  // not crunched
  EXPECT_EQ(reason, 0);
  // The same word, now crunched, becomes deletable; the size test counts only once garbage_mode is
  // set.
  low.garbage_mode = CRUNCH_KEEP_SPACE;
  EXPECT_EQ(word_deletable(&instance, &low, &reason), CRUNCH_DELETE);  // 80 high: below 89.6
  EXPECT_EQ(reason, 4);

  WERD_RES spaced;
  // These boxes reach from 64 to 192, too tall for the low-word reason above, so the three blanks
  // among four characters decide.
  make_boxed(&spaced, " a  ", 0, {{0, 64, 100, 192}, {110, 64, 210, 192}, {220, 64, 320, 192}, {330, 64, 430, 192}});
  spaced.garbage_mode = CRUNCH_KEEP_SPACE;
  EXPECT_EQ(word_deletable(&instance, &spaced, &reason), CRUNCH_LOOSE_SPACE);  // 3 x 1.5 > 4
  EXPECT_EQ(reason, 2);

  // The second outline is only 36 high, but one tall outline is enough for the word not to be
  // noise.
  WERD_RES mixed_sizes;
  make_boxed(&mixed_sizes, "ab", 0, {{0, 64, 50, 192}, {60, 64, 110, 100}});
  EXPECT_TRUE(noise_outlines_only(&instance, mixed_sizes.outword) == false);  // one outline 128 high
  WERD_RES dots;
  make_boxed(&dots, "..", 0, {{0, 64, 20, 84}, {30, 64, 50, 84}});
  EXPECT_TRUE(noise_outlines_only(&instance, dots.outword));
}

TEST_F(CrunchWordsTest, BlankPairsMerge) {
  WERD_RES word;
  make(&word, "a   b");
  // Five characters become three, and text, reject map and blobs must shrink together to stay in
  // step by position.
  ASSERT_EQ(merge_blank_pairs(&instance, &word), 1);
  EXPECT_EQ(text(word), "a b");
  EXPECT_EQ(word.reject_map.length(), 3);
  EXPECT_EQ(word.outword->blobs.length(), 3);
  POLY_BLOB* space = static_cast<POLY_BLOB*>(word.outword->blobs.first()->next);
  EXPECT_EQ(space->outlines.length(), 3);  // the three spaces' outlines in one blob
}

TEST_F(CrunchWordsTest, BadCharactersConverted) {
  WERD_RES word;
  make(&word, "a~^");
  ASSERT_EQ(convert_bad_unlv_chs(&instance, &word), 1);
  EXPECT_EQ(text(word), "a- ");
  // The untouched 'a' keeps this bit clear; the two replaced characters have it set.
  EXPECT_EQ(word.reject_map[0].words[1] & 0x20, 0);
  EXPECT_EQ(word.reject_map[1].words[1] & 0x20, 0x20);
  EXPECT_EQ(word.reject_map[2].words[1] & 0x20, 0x20);
}

// Three doubtful wholly rejected words, then a terrible one: the open run is
// taken back and all four are crunched; an accepted word before them is not.
TEST_F(CrunchWordsTest, RunBeforeATerribleWordIsCrunched) {
  TEXT_BLOCK_LIST page;
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("b", 1, 0, 0, 0, 0, 600, 100);
  TEXT_ROW* row = new TEXT_ROW;
  for (int w = 0; w < 5; ++w) row->words.append_element(RectWord(10 + 100 * w, 3, 6, "abc", 20));
  row->recalc_bounding_box();
  block->rows.append_element(row);
  page.append_element(block);
  PAGE_RESULT result;
  ASSERT_EQ(result.init(&page), 1);
  // These readings, not the "abc" the words were built with, are what the pass grades.
  const char* texts[] = {"cat", ".,.", ".,.", ".,.", "   "};
  PAGE_RESULT_ITERATOR it(&result);
  std::vector<WERD_RES*> words;
  for (int w = 0; it.word; it.forward(), ++w) {
    WERD_RES* word = it.word;
    word->best_choice = new WORD_CHOICE;
    ASSERT_EQ(word->best_choice->from_text(texts[w], &set), 1);
    ASSERT_EQ(word->best_choice->string_and_lengths(&set, &word->best_choice->text, &word->best_choice->unichar_lengths),
              1);
    word->best_choice->rating = 0;
    word->best_choice->certainty = 0;
    // Must come before reject_all, which covers only as many positions as the map has.
    ASSERT_EQ(word->reject_map.initialise(static_cast<int16_t>(word->best_choice->length())), 1);
    if (w > 0) reject_all(word);
    words.push_back(word);
  }
  ASSERT_EQ(words.size(), 5u);
  // The loop above left the iterator without a current word, so the marks expected below need the
  // pass to start again from the first word.
  ASSERT_EQ(mark_crunch_words(&instance, &it), 1);
  EXPECT_EQ(words[0]->garbage_mode, CRUNCH_NONE);
  for (int w = 1; w < 5; ++w) EXPECT_EQ(words[w]->garbage_mode, CRUNCH_KEEP_SPACE) << w;

  // Without a dictionary to ask, the pass cannot grade the words.
  instance.dict_word_hook = nullptr;
  EXPECT_EQ(mark_crunch_words(&instance, &it), -16);
}

}  // namespace
