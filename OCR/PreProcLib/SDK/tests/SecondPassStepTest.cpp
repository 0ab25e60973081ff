/*
 * Tests the second recognition pass over a single word, from the test that asks for a second
 * opinion to the finished result with its choice, blobs and reject map. Rig supplies the engine,
 * the row and a scripted reader whose call counters show which steps ran. Words go through
 * recognize_word_pass2, except that the blank reading is handed straight to finish_pass2_reading.
 * Engine settings changed for a second reading have to be back in place when the call returns.
 */
#include <gtest/gtest.h>

#include "ccmain/second_pass_step.h"
#include "ccmain/segmentation_passes.h"
#include "second_pass_rig.h"
#include "vkstatus.h"

namespace {

using second_pass_test::Glyph;
using second_pass_test::Rig;

// A macro and not a function, because a failing ASSERT only leaves the function it stands in; here
// it has to end the test itself.
#define REQUIRE_DATA() ASSERT_TRUE(recogniser_rig::Data().ok) << "English language data did not load"

// A plain choice of the given length, certainty and origin code.
void MakeChoice(Rig& rig, WORD_CHOICE* c, const std::string& text, float certainty, uint8_t code) {
  // Room for 32 characters, twice the longest text used below. A failing ASSERT leaves only this
  // helper, and the calling test continues.
  ASSERT_EQ(1, c->init_capacity(32));
  for (char ch : text) {
    int32_t id = rig.e.recogniser.char_set.unichar_to_id(std::string(1, ch).c_str());
    ASSERT_EQ(1, c->append_unichar_id(id, 1, 0, 0, 0, 1.0f, certainty));
  }
  // The text is derived from the ids, so it can be made only after the last one is appended.
  ASSERT_EQ(1, c->string_and_lengths(&rig.e.recogniser.char_set, &c->text, &c->unichar_lengths));
  // Set last, so the totals are exactly those asked for, whatever appending the characters did to
  // them.
  c->certainty = certainty;
  c->permuter = code;
}

TEST(SecondPassStep, SecondOpinionGate) {
  REQUIRE_DATA();
  Rig rig;
  struct Row {
    const char* what;
    std::string text;
    float certainty;
    uint8_t code;
    uint8_t special;
    int32_t mode;
    bool wanted;
  } rows[] = {
      {"-4.0 and 15 long", std::string(15, 'a'), -4.0f, 4, 0, 0, false},
      {"-4.01", std::string(15, 'a'), -4.01f, 4, 0, 0, true},
      {"16 long", std::string(16, 'a'), -1.0f, 4, 0, 0, true},
      {"compound word", "abc", -5.0f, 10, 0, 0, true},
      {"number", "123", -5.0f, 5, 0, 0, true},
      {"dictionary graph", "abc", -5.0f, 6, 0, 0, false},
      {"document word", "abc", -5.0f, 9, 0, 0, false},
      {"special pass", "abc", -5.0f, 4, 1, 0, false},
      {"machine-readable zone", "abc", -9.0f, 4, 0, 2, false},
      {"MICR", "abc", -9.0f, 4, 0, 1, true},
      {"spaces only", "   ", -9.0f, 4, 0, 0, false},
      {"empty", "", -9.0f, 4, 0, 0, false},
  };
  for (const Row& r : rows) {
    WORD_CHOICE c;
    MakeChoice(rig, &c, r.text, r.certainty, r.code);
    rig.e.instance.special_pass = r.special;
    rig.e.instance.recognition_mode = r.mode;
    EXPECT_EQ(r.wanted, pass2_wants_second_opinion(&rig.e.instance, &c)) << r.what;
  }
  rig.e.instance.special_pass = 0;
  rig.e.instance.recognition_mode = 0;
}

TEST(SecondPassStep, ReadsTheWordAgainAndKeepsOrFreesItsLists) {
  REQUIRE_DATA();
  // The same word is read with both settings. With 1 the choice lists stay attached to the best
  // choice, one for each of the three characters; with 0 the pointer is null afterwards.
  for (uint8_t keep : {1, 0}) {
    Rig rig;
    rig.e.engine.word_pass.keep_blob_choices = keep;
    WERD* w = rig.Word(Rig::Letters("the"));
    WERD_RES result(w, rig.row.x_height);
    ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
    ASSERT_NE(result.best_choice, nullptr);
    EXPECT_EQ("the", rig.Text(result.best_choice));
    EXPECT_EQ(3, result.outword->number_of_blobs());
    EXPECT_NE(result.second_choice, nullptr);
    EXPECT_EQ(0, result.failed);
    // The reject map has one entry per character of the reading.
    EXPECT_EQ(3, result.reject_map.length());
    EXPECT_EQ(0, rig.reader.chopping_calls) << "a good reading gets no second opinion";
    if (keep) {
      ASSERT_NE(result.best_choice->blob_choices, nullptr);
      EXPECT_EQ(3, result.best_choice->blob_choices->length());
    } else {
      EXPECT_EQ(result.best_choice->blob_choices, nullptr);
    }
    EXPECT_GT(result.denorm.scale_factor(), 6.0f) << "normalised under the row hint (x-height 20)";
  }
}

TEST(SecondPassStep, AWeakReadingGetsASecondOpinionWithChoppingOn) {
  REQUIRE_DATA();
  Rig rig;
  // A certainty of -8 is well under the -4 limit, so this three-letter word asks for a second
  // reading despite its length.
  WERD* w = rig.Word(Rig::Letters("qzx", -8.0f, 6.0f));
  WERD_RES result(w, rig.row.x_height);
  // Switched off beforehand, so that calls counted with chopping on can come only from the second
  // reading, and the value found afterwards shows that the setting was put back.
  rig.e.instance.chop_enabled = 0;
  ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
  EXPECT_GT(rig.reader.chopping_calls, 0) << "the second reading ran with chopping forced on";
  EXPECT_EQ(0, rig.e.instance.chop_enabled) << "chopping back as found";
  EXPECT_EQ(0, rig.e.instance.special_pass);
  EXPECT_EQ(w->current_line_fit, &w->line_fits[0]) << "row hint back";
  // The second reading does not change the text, and choice lists and blobs must still match its
  // three characters.
  EXPECT_EQ("qzx", rig.Text(result.best_choice));
  EXPECT_EQ(3, result.best_choice->blob_choices->length());
  EXPECT_EQ(3, result.outword->number_of_blobs());

  // In machine-readable-zone mode the same word gets none.
  Rig mrz;
  WERD* w2 = mrz.Word(Rig::Letters("qzx", -8.0f, 6.0f));
  WERD_RES second(w2, mrz.row.x_height);
  mrz.e.instance.recognition_mode = 2;
  ASSERT_EQ(1, recognize_word_pass2(&mrz.e.recogniser, &mrz.e.instance, &second, &mrz.row, nullptr));
  mrz.e.instance.recognition_mode = 0;
  EXPECT_EQ(0, mrz.reader.chopping_calls);
}

TEST(SecondPassStep, ABlankReadingFailsTheWord) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("abc"));
  WERD_RES result(w, rig.row.x_height);
  // Handed over to result, which is why the test does not delete it.
  result.best_choice = new WORD_CHOICE;
  MakeChoice(rig, result.best_choice, "   ", -9.0f, 4);
  // Left empty although the choice has three characters: a blank reading is settled without them.
  BLOB_CHOICE_LIST_CLIST lists;
  ASSERT_EQ(1, finish_pass2_reading(&rig.e.recogniser, &rig.e.instance, &result, &lists));
  EXPECT_EQ(1, result.failed);
  ASSERT_EQ(3, result.reject_map.length());
  // The failure is marked on each character as well as on the word, so the map needs its full
  // length even for spaces.
  for (int16_t i = 0; i < 3; ++i) EXPECT_TRUE(result.reject_map[i].words[0] & REJECT_FLAGS::R_RECOG_FAILURE) << i;
  EXPECT_EQ(0, rig.reader.dictionary_calls);
}

TEST(SecondPassStep, ARepeatedCharacterWordSkipsTheJoinsAndTheMap) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("----"));
  // Has to be set before the word is read, since recognize_word_pass2 chooses its path by this
  // flag.
  w->set_flag(W_REPEATED_CHARS, true);
  WERD_RES result(w, rig.row.x_height);
  ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr));
  EXPECT_EQ("----", rig.Text(result.best_choice)) << "no dash join";
  EXPECT_EQ(4, result.reject_map.length());
  EXPECT_EQ(1, result.finished) << "the repeated-character map marks the word finished";
  EXPECT_EQ(0, rig.reader.dictionary_calls) << "no acceptability test, no pass-2 map";

  // The same word without the flag goes through the dash join.
  Rig plain;
  WERD* w2 = plain.Word(Rig::Letters("--"));
  WERD_RES other(w2, plain.row.x_height);
  ASSERT_EQ(1, recognize_word_pass2(&plain.e.recogniser, &plain.e.instance, &other, &plain.row, nullptr));
  EXPECT_EQ(0, other.finished);
  // Joining dashes may shorten the text, so only the agreement of choice and map is checked, not a
  // fixed length.
  EXPECT_EQ(other.best_choice->length(), other.reject_map.length());
}

TEST(SecondPassStep, BadArguments) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("a"));
  WERD_RES result(w, rig.row.x_height);
  WERD_RES no_word;
  // The calls below replace one argument at a time. The last argument is null in the successful
  // tests too, so null is allowed there.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, recognize_word_pass2(nullptr, &rig.e.instance, &result, &rig.row, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, recognize_word_pass2(&rig.e.recogniser, nullptr, &result, &rig.row, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, nullptr, &rig.row, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &result, nullptr, nullptr));
  // A result without a word is refused just like a null pointer.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, &no_word, &rig.row, nullptr));
  // Refused calls must leave the result as it was, with no choice attached.
  EXPECT_EQ(result.best_choice, nullptr);
}

}  // namespace
