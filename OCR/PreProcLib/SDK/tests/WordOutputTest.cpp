/*
 * Runs output_word and its helpers on single hand-built words and checks what each call leaves
 * behind. A test sets up a rig, puts one word on a page of its own, adjusts the reject map, the
 * engine settings or the previous-word state, then calls the function under test. Results show up
 * as records collected by the rig, as counters and prev_ fields of the instance, and as changes in
 * the word itself. Since the prev_ fields carry over between calls, tests that depend on them set
 * them first or call output_word twice in a row.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "ccmain/word_output.h"
#include "word_output_support.h"

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

// One word on a page of its own, so that the output reads it through an iterator.
struct OneWordPage {
  // Members are destroyed in reverse order, so the iterator goes before the page it walks, and the
  // page before the blocks it was built from. Keep this order when adding fields.
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  std::unique_ptr<PAGE_RESULT_ITERATOR> it;

  // The size of tops sets the number of blobs and the width of the word, 20 units for each: three
  // tops give a word 60 wide. Text and tops must agree in length, because output_word refuses a
  // word whose reject map and text differ.
  OneWordPage(WordOutputRig& rig, const std::string& text, const std::vector<float>& tops, uint8_t blanks,
              uint16_t flags) {
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("b", 1, 0, 0, 0, 0, 1000, 200);
    block->image_height = 300;
    TEXT_ROW* row = new TEXT_ROW;
    // One spline segment covers the whole range of x used here, and only its last coefficient is
    // non-zero, so the baseline is level.
    const int32_t starts[2] = {-32000, 32000};
    const double flat[3] = {0.0, 0.0, 10.0};
    row->init_from_spline(1, starts, flat, 0, 0, 20.0f, 8.0f, -6.0f);
    row->words.append_element(WordOutputRig::page_word(0, 20.0f * tops.size(), blanks, flags,
                                                       static_cast<int>(tops.size())));
    block->rows.append_element(row);
    blocks.append_element(block);
    // The gtest ASSERT macros return from the enclosing function and can't be used in a
    // constructor, hence the EXPECT form.
    EXPECT_EQ(page.init(&blocks), 1);
    it.reset(new PAGE_RESULT_ITERATOR(&page));
    // The recognition result can only be filled in now, because it->word exists once the iterator
    // stands on the page's word.
    rig.fill(it->word, text, WordOutputRig::row_of_boxes(tops));
  }
  WERD_RES* word() { return it->word; }
};

// A word whose whole text is the reject marker adds one to both counters but produces no record.
TEST(WordOutput, MarkerWordIsOnlyCounted) {
  WordOutputRig rig;
  OneWordPage p(rig, "~", {192}, 1, 0);
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_EQ(rig.instance.output_word_count, 1);
  EXPECT_EQ(rig.instance.output_char_count, 1);
}

// The last argument tells whether there is room for the word. Without room the call still succeeds
// and counts the two characters. The second call, with room, writes two records and counts the
// same characters again, so the total goes from 2 to 4.
TEST(WordOutput, NoRoomAtPageStartCountsOnly) {
  WordOutputRig rig;
  OneWordPage p(rig, "ab", {192, 192}, 1, 0);
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, false), 1);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_EQ(rig.instance.output_word_count, 1);
  EXPECT_EQ(rig.instance.output_char_count, 2);
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  EXPECT_EQ(rig.count(), 2);
  EXPECT_EQ(rig.instance.output_char_count, 4);
}

// " 9" after a word that ended in a space, with no blanks before it, loses
// its space: text, map, blob and choice list stay one per character.
TEST(WordOutput, InitialSpaceDroppedAfterASpace) {
  WordOutputRig rig;
  OneWordPage p(rig, " 9", {192, 192}, 0, 0);
  // The drop needs both conditions together: the previous output ended in a space, and this word
  // has a blank count of 0.
  rig.instance.prev_space_end = 1;
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  WERD_RES* w = p.word();
  EXPECT_STREQ(w->best_choice->text.string(), "9");
  EXPECT_EQ(w->reject_map.length(), 1);
  EXPECT_EQ(w->outword->blobs.length(), 1);
  EXPECT_EQ(w->best_choice->blob_choices->length(), 1);
  ASSERT_EQ(rig.count(), 1);
  EXPECT_STREQ(rig.record(0)->text, "9");
  // The flag now describes the word just written, which ends in "9" and not in a space.
  EXPECT_EQ(rig.instance.prev_space_end, 0);

  // With blanks before it, or after a word not ending in a space, the space stays.
  WordOutputRig rig2;
  // Only the blank count differs from the first half, so keeping both characters is due to that
  // alone.
  OneWordPage q(rig2, " 9", {192, 192}, 1, 0);
  rig2.instance.prev_space_end = 1;
  ASSERT_EQ(output_word(&rig2.instance, q.it.get(), 0, false, true), 1);
  EXPECT_STREQ(q.word()->best_choice->text.string(), " 9");
  EXPECT_EQ(rig2.count(), 2);
}

TEST(WordOutput, StateBytesFromWordToWord) {
  WordOutputRig rig;
  OneWordPage p(rig, "a ", {192, 192}, 1, 0);
  // The fourth argument is true here and ends up in prev_unit_closed. The third is the line break
  // character, 0 for none.
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, true, true), 1);
  EXPECT_EQ(rig.instance.prev_space_end, 1);  // ends in a space
  EXPECT_EQ(rig.instance.prev_unit_closed, 1);
  EXPECT_EQ(rig.instance.prev_line_ended, 0);
  // The same word goes out again, now with a line break (10). Its text still ends in a space, but
  // the break comes after it, so prev_space_end is cleared.
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 10, false, true), 1);
  EXPECT_EQ(rig.instance.prev_space_end, 0);  // a line break follows
  EXPECT_EQ(rig.instance.prev_line_ended, 1);
}

// No dictionary hook is set, yet the call returns 1: with the grade untouched, neither the map nor
// the dictionary comes into play.
TEST(WordOutput, DefaultGradeLeavesMapsAlone) {
  WordOutputRig rig;
  OneWordPage p(rig, "ab", {192, 192}, 1, 0);
  p.word()->reject_map[0].setrej_poor_certainty();
  p.word()->reject_map[1].setrej_doc_rej();
  ASSERT_EQ(mark_word_suspects(&rig.instance, p.word()), 1);
  EXPECT_TRUE(p.word()->reject_map[0].rejected());
  EXPECT_TRUE(p.word()->reject_map[1].rejected());
}

// Each of the three characters gets a different kind of reject: a conflict, a poor certainty and a
// row reject. The accepted column then shows which kinds a grade lifts. For example, grade 2 lifts
// only the row reject of the third character, unless the whole word was accepted.
TEST(WordOutput, SuspectGrades) {
  struct Case {
    int32_t grade;
    const char* text;
    float rating;
    bool whole_word;
    bool accepted[3];
  } cases[] = {
      {0, "mno", 3, false, {true, true, true}},   // everything accepted
      {2, "mno", 3, false, {false, false, true}},  // area rejects only
      {2, "mno", 3, true, {true, true, true}},     // whole word accepted
      {2, "mno", 3000 * 3, true, {false, false, false}},  // rating over the limit stops early
      {1, "mno", 3, false, {true, true, true}},    // conflicts, then a sensible word of three: the rest
      {1, "mCn", 3, false, {true, false, true}},   // an unacceptable text stops before the long-word step
  };
  for (const Case& c : cases) {
    WordOutputRig rig;
    // Stands in for the dictionary and reports success with type 0 for whatever word it is asked
    // about, so the cases differ only by grade, text, rating and the whole-word flag.
    rig.instance.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
      *type = 0;
      return 1;
    };
    rig.engine.suspect_grade = c.grade;
    OneWordPage p(rig, c.text, {192, 192, 192}, 1, 0);
    WERD_RES* w = p.word();
    // The limit case uses 3000 * 3 = 9000 for three characters, against 3 in the other cases.
    w->best_choice->rating = c.rating;
    w->whole_word_accepted = c.whole_word;
    w->reject_map[0].setrej_conflict_char(rig.instance.settings);
    // Setting the bit directly makes sure the conflict reject is present, whatever the call above
    // made of the instance's settings.
    w->reject_map[0].words[0] |= REJECT_FLAGS::R_CONFLICT_CHAR;
    w->reject_map[1].setrej_poor_certainty();
    w->reject_map[2].setrej_row_rej();
    ASSERT_EQ(mark_word_suspects(&rig.instance, w), 1) << c.grade;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(!w->reject_map[static_cast<int16_t>(i)].rejected(), c.accepted[i]) << c.grade << " " << c.text << " " << i;
  }
}

// With the short length lowered to 1, a word of three counts as long, so its poor-certainty reject
// is lifted. The edge reject on the last character is permanent and survives even in an accepted
// word.
TEST(WordOutput, GradeOneAcceptsLongerSensibleWords) {
  WordOutputRig rig;
  rig.instance.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
    *type = 0;
    return 1;
  };
  rig.engine.suspect_grade = 1;
  rig.engine.suspect_short_length = 1;
  OneWordPage p(rig, "mno", {192, 192, 192}, 1, 0);
  WERD_RES* w = p.word();
  w->reject_map[1].setrej_poor_certainty();
  w->reject_map[2].words[0] |= REJECT_FLAGS::R_EDGE;  // permanently rejected
  ASSERT_EQ(mark_word_suspects(&rig.instance, w), 1);
  EXPECT_FALSE(w->reject_map[1].rejected());
  EXPECT_TRUE(w->reject_map[2].rejected());
}

// Unlike the grade tests above, no dict_word_hook is installed, and grade 2 reports this as an
// error instead of skipping the step.
TEST(WordOutput, SuspectsNeedTheDictionary) {
  WordOutputRig rig;
  rig.engine.suspect_grade = 2;
  OneWordPage p(rig, "ab", {192, 192}, 1, 0);
  EXPECT_EQ(mark_word_suspects(&rig.instance, p.word()), VK_ERR_NOT_AVAILABLE);
}

TEST(WordOutput, NumericTexts) {
  WordOutputRig rig;
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {{"(12.5%)", true}, {"-3,000", true}, {"12..5", false}, {"%12", false}, {"$", true},
               {"12%", true},     {"12)", true},    {"1,", false},    {"a1", false}, {"(1", true}};
  for (const Case& c : cases) {
    // One length byte of value 1 for each character, which fits because the texts are plain ASCII.
    std::string lengths(strlen(c.text), '\x01');
    EXPECT_EQ(numeric_like(&rig.instance, c.text, lengths.c_str()), c.numeric) << c.text;
  }
}

TEST(WordOutput, RepeatedCharacterCode) {
  WordOutputRig rig;
  rig.engine.write_repeat_codes = true;
  // Five equal hyphens and the repeat flag turn into a code of four characters followed by the
  // repeated one. That also makes five records, so the texts have to be compared and not just the
  // count.
  OneWordPage p(rig, "-----", {150, 150, 150, 150, 150}, 1, kWordRepeatedChar);
  p.word()->reject_map[0].setrej_poor_certainty();
  // The first hyphen is rejected, so the id comes from a later one. Once all five are rejected,
  // further down, the marker's id is returned instead.
  EXPECT_EQ(word_first_accepted_id(&rig.instance, p.word()), rig.data.id("-"));
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  ASSERT_EQ(rig.count(), 5);
  const char* want[] = {"|", "^", "~", "R", "-"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(rig.record(i)->text, want[i]);
  EXPECT_EQ(rig.instance.prev_space_end, 0);
  for (int i = 0; i < 5; ++i) p.word()->reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  EXPECT_EQ(word_first_accepted_id(&rig.instance, p.word()), rig.data.id("~"));
}

TEST(WordOutput, AcceptSettingsBeforeOutput) {
  WordOutputRig rig;
  rig.instance.accept_non_space = true;
  OneWordPage p(rig, "a b", {192, 192, 192}, 1, 0);
  // All three positions start out rejected, so an accepted letter afterwards can only come from
  // the setting applied inside output_word.
  for (int i = 0; i < 3; ++i) p.word()->reject_map[static_cast<int16_t>(i)].setrej_poor_certainty();
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  EXPECT_FALSE(p.word()->reject_map[0].rejected());
  EXPECT_TRUE(p.word()->reject_map[1].rejected());  // the space stays rejected
  EXPECT_FALSE(p.word()->reject_map[2].rejected());
}

TEST(WordOutput, LengthMismatchStopsTheWord) {
  WordOutputRig rig;
  OneWordPage p(rig, "ab", {192, 192}, 1, 0);
  // The map now has three entries for a text of two characters. The mismatch is found before
  // anything is counted or written.
  ASSERT_EQ(p.word()->reject_map.initialise(3), 1);
  EXPECT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(rig.count(), 0);
  EXPECT_EQ(rig.instance.output_word_count, 0);
}

TEST(WordOutput, GarbageWordAsMarker) {
  WordOutputRig rig;
  rig.engine.output_garbage_words = false;
  rig.engine.mark_unrecognised = false;
  rig.engine.write_map_file = true;
  FILE* map = tmpfile();
  ASSERT_NE(map, nullptr);
  rig.instance.map_file = map;
  OneWordPage p(rig, "ab", {192, 192}, 1, W_LAST_IN_ROW);
  // Garbage mode makes the output replace the word by a marker, which goes into third_choice,
  // while best_choice is not used for records.
  p.word()->garbage_mode = 1;
  ASSERT_EQ(output_word(&rig.instance, p.it.get(), 10, false, true), 1);
  EXPECT_EQ(rig.count(), 0);  // nothing written as records
  ASSERT_NE(p.word()->third_choice, nullptr);
  // A due space, then the marker, then the line break of a line-ending word.
  rewind(map);
  // In the map file the due space appears as 1 and the marker as 0, and fgets keeps the newline
  // that ends the line.
  char text[16] = {};
  ASSERT_NE(fgets(text, sizeof text, map), nullptr);
  EXPECT_STREQ(text, "10\n");
  fclose(map);
  EXPECT_EQ(rig.instance.prev_rejected, 0);  // the line break came last
  EXPECT_EQ(rig.instance.prev_line_ended, 1);
  EXPECT_EQ(rig.instance.prev_space_end, 0);

  // In the middle of a line after a marker, a word with no blanks: only a marker.
  WordOutputRig rig2;
  rig2.engine.output_garbage_words = false;
  rig2.engine.mark_unrecognised = false;
  rig2.engine.suspect_grade = 0;
  OneWordPage q(rig2, "ab", {192, 192}, 0, 0);
  q.word()->garbage_mode = 2;
  // With no pending space and a blank count of 0, no space is due before the marker, so
  // third_choice holds a single character.
  rig2.instance.prev_space_end = 0;
  ASSERT_EQ(output_word(&rig2.instance, q.it.get(), 0, false, true), 1);
  EXPECT_EQ(rig2.instance.prev_rejected, 1);
  EXPECT_EQ(rig2.instance.prev_space_end, 1);
  ASSERT_NE(q.word()->third_choice, nullptr);
  ASSERT_EQ(q.word()->third_choice->length(), 1);  // grade 0 writes the marker itself
  EXPECT_EQ(q.word()->third_choice->unichar_ids[0], rig2.data.id("~"));
}

TEST(WordOutput, EmptyWordsProduceNothing) {
  WordOutputRig rig;
  OneWordPage p(rig, "ab", {192, 192}, 1, 0);
  delete p.word()->best_choice;
  // output_word looks at this pointer, so it must be cleared after the delete. A word without a
  // best choice is a success that counts nothing.
  p.word()->best_choice = nullptr;
  EXPECT_EQ(output_word(&rig.instance, p.it.get(), 0, false, true), 1);
  EXPECT_EQ(rig.instance.output_word_count, 0);
  EXPECT_EQ(output_word(nullptr, p.it.get(), 0, false, true), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
