/*
 * Drives check_word_result over small words built from rectangle blobs and checks what it decides:
 * failed, doubtful, go on, or read again. CheckRig holds one word with its normalised copy, choice
 * and blob choice lists, and wires ReadAgain in as the read hook with a Second as its context. A
 * test builds a rig, calls Run, then looks at the result, the value left in next and what the hook
 * recorded. The tests share one English instance, so those that change auto_second_pass,
 * special_pass or the recognition mode set them back to 0 at the end.
 */
#include <gtest/gtest.h>

#include "Engine/engine_files.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/result_check.h"
#include "ccstruct/text_block.h"
#include "first_pass_rig.h"
#include "page_builders.h"
#include "vkstatus.h"

namespace {

using first_pass_test::English;

// Built on first use and kept for the whole run, so anything set on its instance carries over into
// the next row and the next test.
English& Eng() {
  static English en;
  return en;
}

// The second reading a hook hands back: the copy's blobs with one scripted
// character each.
struct Second {
  // One character per blob; blobs beyond the end of the text read as "x".
  const char* text = "";
  float certainty = -20, rating = 1;
  int calls = 0;
  // Scale of the transform given to the latest call, which reveals the x-height the word was
  // normalised with.
  float scale = 0;
  English* en = nullptr;
};

// Plays the recogniser: counts the call, clones the copy as the output word, and adds one
// character and one single-entry choice list per blob, so that blobs, characters and lists stay
// equal in number.
int ReadAgain(void* context, sdk_instance*, WERD* copy, const NORM_TRANSFORM* transform, WORD_CHOICE* choice,
              WERD** outword, BLOB_CHOICE_LIST_CLIST* lists) {
  Second* s = static_cast<Second*>(context);
  ++s->calls;
  s->scale = transform->scale_factor();
  // A clone that fails ends the reading with its own status before choice or lists are touched.
  int status = copy->clone(outword);
  if (status != 1) return status;
  choice->init_capacity(8);
  std::vector<std::string> chars = s->en->Chars(s->text);
  for (int32_t i = 0; i < copy->number_of_blobs(); ++i) {
    int32_t id = s->en->Id(i < static_cast<int32_t>(chars.size()) ? chars[static_cast<size_t>(i)] : "x");
    choice->append_unichar_id(id, 1, 0, 0, 0, s->rating, s->certainty);
    auto* list = new BLOB_CHOICE_LIST;
    list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, s->rating, s->certainty, 0));
    lists->append(list);
  }
  choice->certainty = s->certainty;
  // The word rating is the sum over the blobs: three blobs rated 1 give 3.
  choice->rating = s->rating * static_cast<float>(copy->number_of_blobs());
  return 1;
}

// A word of rectangle blobs read as text, normalised under its row hint.
struct CheckRig {
  English& en;
  TEXT_ROW row;
  WERD* source = nullptr;
  WERD_RES result;
  BLOB_CHOICE_LIST_CLIST lists;
  Second second;
  RESULT_CHECK_INPUT input;
  // Characters and lists follow the text while blobs follow heights, so both need the same length;
  // the default heights suit three characters. The line fit has to be in place before
  // make_normalised_copy, which is given a pointer to it.
  CheckRig(English& e, const char* text, float certainty, int code, std::vector<int> heights = {30, 30, 30},
           float hint_x_height = 20)
      : en(e) {
    QUAD_SPLINE line;
    int32_t starts[2] = {-32768, 32767};
    // A flat baseline at y = 10, where the blobs below have their bottom edges, valid over the
    // whole 16-bit x range.
    double coeffs[3] = {0, 0, 10};
    line.build(1, starts, coeffs);
    row.init_from_baseline(line, 0, 0, 20, 8, -6);
    C_BLOB_LIST blobs;
    // Blobs are 14 wide on a pitch of 20, leaving gaps of 6: blob 1 spans x 20 to 34.
    for (size_t i = 0; i < heights.size(); ++i)
      blobs.append_element(RectBlob(static_cast<int>(i) * 20, 10, static_cast<int>(i) * 20 + 14, 10 + heights[i]));
    source = new WERD;
    source->init(&blobs, 1, text, 0);
    source->line_fits[0].spline.build(1, starts, coeffs);
    source->line_fits[0].x_height = hint_x_height;
    source->current_line_fit = &source->line_fits[0];
    result.source_word = source;
    WERD* copy = nullptr;
    EXPECT_EQ(1, make_normalised_copy(&en.instance, source, source->current_line_fit, &row, nullptr, &result.denorm,
                                      &copy));
    result.outword = copy;
    result.best_choice = new WORD_CHOICE;
    result.best_choice->init_capacity(64);
    std::vector<std::string> chars = en.Chars(text);
    for (const std::string& c : chars) {
      int32_t id = en.Id(c);
      result.best_choice->append_unichar_id(id, 1, 0, 0, 0, 5, certainty);
      auto* list = new BLOB_CHOICE_LIST;
      list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 5, certainty, 0));
      lists.append(list);
    }
    // Text and lengths are derived from the appended ids, so this has to follow the loop.
    result.best_choice->string_and_lengths(en.set(), &result.best_choice->text, &result.best_choice->unichar_lengths);
    result.best_choice->certainty = certainty;
    result.best_choice->rating = 5.0f * static_cast<float>(chars.size());
    result.best_choice->permuter = static_cast<uint8_t>(code);
    second.en = &en;
    input.row = &row;
    input.lists = &lists;
    input.read = &ReadAgain;
    input.read_context = &second;
  }
  ~CheckRig() {
    lists.internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
    WERD::destroyer(source);
  }
  int Run(int32_t* next) { return check_word_result(en.set(), &en.instance, &result, &input, next); }
};

TEST(ResultCheck, EmptyReadings) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  // Blanks alone fail the word; a single letter among blanks is enough to go on.
  struct Row {
    const char* text;
    int32_t next;
  } rows[] = {{"   ", kResultFailed}, {" a ", kResultGoOn}, {"abc", kResultGoOn}};
  for (const Row& r : rows) {
    CheckRig rig(en, r.text, -1, 7);
    int32_t next = -1;
    ASSERT_EQ(1, rig.Run(&next)) << r.text;
    EXPECT_EQ(r.next, next) << r.text;
    EXPECT_EQ(r.next == kResultFailed ? 1 : 0, rig.result.failed) << r.text;
    // A failed word still gets a reject map, with one rejected entry per character.
    if (r.next == kResultFailed) {
      ASSERT_EQ(3, rig.result.reject_map.length());
      for (int16_t i = 0; i < 3; ++i) EXPECT_TRUE(rig.result.reject_map[i].rejected());
    }
  }
}

TEST(ResultCheck, DoubtfulWords) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  // Doubtful takes three conditions together, and each later row drops one: the automatic second
  // pass is off, the certainty is -6 instead of -8, or the text is letters instead of repeated
  // signs.
  struct Row {
    const char* text;
    float certainty;
    uint8_t auto_second;
    uint8_t doubtful;
  } rows[] = {{"===", -8, 1, 1}, {"===", -8, 0, 0}, {"===", -6, 1, 0}, {"abc", -8, 1, 0}};
  for (const Row& r : rows) {
    CheckRig rig(en, r.text, r.certainty, 2);
    en.instance.auto_second_pass = r.auto_second;
    int32_t next = -1;
    ASSERT_EQ(1, rig.Run(&next)) << r.text;
    EXPECT_EQ(r.doubtful, rig.result.doubtful) << r.text << " " << r.certainty;
  }
  en.instance.auto_second_pass = 0;
}

TEST(ResultCheck, WhenASecondOpinionRuns) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  // At -5 with code 2 a second reading runs. At -3 the code decides for the 17-letter word: 6
  // keeps the first reading, 2 asks again. Mode 2 or a special pass already under way suppresses
  // the reading that -5 would get, while a digit six conflict brings one about even at -1.
  struct Row {
    const char* name;
    const char* text;
    float certainty;
    int code, mode;
    uint8_t special_pass;
    bool six;
    int calls;
  } rows[] = {
      {"weak non-word", "abc", -5, 2, 0, 0, false, 1},
      {"certainty -3, graph word, long", "abcdefghijklmnopq", -3, 6, 0, 0, false, 0},
      {"certainty -3, non-word, long", "abcdefghijklmnopq", -3, 2, 0, 0, false, 1},
      {"MRZ mode", "abc", -5, 2, 2, 0, false, 0},
      {"during a special pass", "abc", -5, 2, 0, 1, false, 0},
      {"digit six conflict", "abc", -1, 7, 0, 0, true, 1},
  };
  for (const Row& r : rows) {
    std::vector<int> heights(strlen(r.text), 30);
    CheckRig rig(en, r.text, r.certainty, r.code, heights);
    ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, r.mode));
    en.instance.special_pass = r.special_pass;
    rig.input.digit_six_conflict = r.six;
    int32_t next = -1;
    ASSERT_EQ(1, rig.Run(&next)) << r.name;
    EXPECT_EQ(r.calls, rig.second.calls) << r.name;
    // The value set by the row must survive the check, whether or not the hook ran; a stray 1
    // would suppress second readings for later words.
    EXPECT_EQ(r.special_pass, en.instance.special_pass) << r.name;
  }
  en.instance.special_pass = 0;
  ASSERT_EQ(1, sdk_set_recognition_mode(&en.instance, 0));
}

TEST(ResultCheck, XHeightReestimate) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  std::vector<int> heights;
  // Ten heights of 30 and ten of 31 put both the mean and the middle at 30.5; two thirds of that
  // is an x-height of about 20.33.
  for (int i = 0; i < 20; ++i) heights.push_back(i % 2 ? 31 : 30);
  // A hint of 12 is far from the estimate of 20.33 and is replaced by it for the second reading;
  // 19 is close enough to be kept.
  struct Row {
    float hint;
    float used;
  } rows[] = {{12, 2.0f / 3.0f * 30.5f}, {19, 19}};
  for (const Row& r : rows) {
    CheckRig rig(en, "aaaaaaaaaaaaaaaaaaaa", -5, 2, heights, r.hint);
    int32_t next = -1;
    ASSERT_EQ(1, rig.Run(&next));
    ASSERT_EQ(1, rig.second.calls);
    // The scale is 128 over the x-height used: about 6.30 for the estimate and 6.74 for the kept
    // hint. An unchanged hint of 12 would show as 10.67.
    EXPECT_NEAR(128.0f / r.used, rig.second.scale, 0.01f) << r.hint;
    EXPECT_EQ(r.hint, rig.source->current_line_fit->x_height);  // put back
  }
}

TEST(ResultCheck, SecondReadingIsMerged) {
  English& en = Eng();
  ASSERT_TRUE(en.ok);
  CheckRig rig(en, "abc", -5, 2);
  // The second reading differs in the last letter and beats the first on both counts, certainty -1
  // against -5 and rating 1 against 5, so its "d" has to end up in the merged word.
  rig.second.text = "abd";
  rig.second.certainty = -1;
  rig.second.rating = 1;
  int32_t next = -1;
  ASSERT_EQ(1, rig.Run(&next));
  EXPECT_EQ(kResultGoOn, next);
  EXPECT_EQ("abd", en.Text(*rig.result.best_choice));
  // After the merge the word and the lists must still match the text one to one.
  EXPECT_EQ(3, rig.result.outword->number_of_blobs());
  EXPECT_EQ(3, rig.lists.length());
  EXPECT_EQ(0, en.instance.special_pass);
  int32_t ignored;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, check_word_result(en.set(), &en.instance, nullptr, &rig.input, &ignored));
}

}  // namespace
