/*
 * Checks the second recognition pass over a word: when a first reading is kept, when the word is
 * read again, when a retry at a new x-height is adopted, and what the pass leaves in the word
 * result and the instance's settings. Tests that read words build a Rig, which holds the
 * recogniser, the instance, a row and a scripted reader whose call count tells a fresh reading
 * from a kept one. A word goes into a WERD_RES, may get a first reading with chosen numbers, and
 * then goes through the pass. The rules that weigh two readings are also called directly on
 * hand-built choices. Certainties are zero or negative, and nearer zero is better.
 */
#include <gtest/gtest.h>

#include "ccmain/second_pass.h"
#include "ccmain/second_pass_step.h"
#include "second_pass_rig.h"
#include "vkstatus.h"

namespace {

using second_pass_test::Glyph;
using second_pass_test::Rig;

// This has to be a macro: ASSERT_TRUE returns from the function it stands in, so a helper function
// would return alone and the test would carry on without its data.
#define REQUIRE_DATA() ASSERT_TRUE(recogniser_rig::Data().ok) << "English language data did not load"

// Tests read this before and after the pass and compare the two values, so the count need not
// start at zero.
int32_t Tally(Rig& rig) { return rig.e.instance.second_pass.certainty_count[1]; }

// Glyphs of the given height (page units) standing on the baseline.
std::vector<Glyph> Tall(const std::string& text, int height, float certainty = -1.0f) {
  std::vector<Glyph> g = Rig::Letters(text, certainty);
  // Only the top moves. A height of 26 on a row whose x-height is 20 is what prompts the x-height
  // step in the tests below.
  for (Glyph& x : g) x.top = x.bottom + height;
  return g;
}

// A word result holding a first reading of the word, with its numbers set.
void FirstReading(Rig& rig, WERD_RES* result, float certainty, uint8_t code, float rating) {
  // The reading is made by pass 2 itself, so it advances the reader's call count; callers that
  // count calls take their baseline afterwards. The text comes from the reader and only the three
  // numbers are overwritten. A failed assertion here leaves this helper, not the calling test.
  ASSERT_EQ(1, recognize_word_pass2(&rig.e.recogniser, &rig.e.instance, result, &rig.row, nullptr));
  result->best_choice->certainty = certainty;
  result->best_choice->permuter = code;
  result->best_choice->rating = rating;
}

TEST(SecondPass, AutomaticPassLeavesGoodReadings) {
  // Close pairs pin the limit for a permuter code: for code 5 a certainty of -2.9 is good enough
  // and -3.0 is not, for code 10 the step lies between -2.4 and -2.5. Code 11 is refused even at
  // 0.
  struct Row {
    uint8_t code;
    float certainty;
    bool left;
  } rows[] = {{7, -5.0f, true}, {7, -5.5f, false}, {6, -5.4f, true},  {9, -5.6f, false},
              {5, -2.9f, true}, {5, -3.0f, false}, {10, -2.4f, true}, {10, -2.5f, false},
              {0, -1.9f, true}, {4, -2.0f, false}, {11, 0.0f, false}};
  for (const Row& r : rows)
    EXPECT_EQ(r.left, good_enough_for_auto_pass(r.code, r.certainty)) << int(r.code) << " " << r.certainty;

  REQUIRE_DATA();
  // All three cases use code 7, so -5.0 is kept and -5.5 is read again, as in the table above. The
  // last case shows that the doubtful mark alone does not force a new reading of a good word.
  struct Case {
    float certainty;
    uint8_t doubtful;
    bool read_again;
  } cases[] = {{-5.0f, 0, false}, {-5.5f, 0, true}, {-1.0f, 1, false}};
  for (const Case& c : cases) {
    Rig rig;
    WERD* w = rig.Word(Rig::Letters("the"));
    WERD_RES result(w, rig.row.x_height);
    FirstReading(rig, &result, c.certainty, 7, 3.0f);
    result.doubtful = c.doubtful;
    rig.e.instance.auto_second_pass = 1;
    const int calls = rig.reader.calls;
    EXPECT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
    rig.e.instance.auto_second_pass = 0;
    EXPECT_EQ(c.read_again, rig.reader.calls > calls) << c.certainty;
    // Once the word has been read again, its certainty may come from the new reading, so only a
    // kept word has a known value to compare.
    if (!c.read_again) {
      EXPECT_EQ(c.certainty, result.best_choice->certainty);
    }
  }
}

TEST(SecondPass, CertaintyRules) {
  // Neighbouring rows change little, to fix a limit. With both readings good, a rating going from
  // 10 to 16 favours the first one, but 10 to 15 does not. A drop from -6.5 to -7.0 is enough to
  // favour an old word of eight characters, but not one of seven.
  struct Row {
    const char* what;
    // Old and new certainty, then old and new rating; the two permuter codes follow in the same
    // order, and ol is the number of characters given to the old choice.
    float oc, nc, orat, nrat;
    uint8_t op, np;
    int ol;
    bool first;
  } rows[] = {
      {"good turned bad", -4.0f, -6.5f, 5, 5, 4, 4, 3, true},
      {"good turned a little worse", -4.0f, -5.5f, 5, 5, 4, 4, 3, false},
      {"both good, rating up by half", -1.0f, -2.0f, 10, 16, 4, 4, 3, true},
      {"both good, rating up less", -1.0f, -2.0f, 10, 15, 4, 4, 3, false},
      {"graph word to code 2", -5.5f, -6.6f, 10, 15, 6, 2, 3, true},
      {"graph word to code 2, ratings apart", -5.5f, -6.6f, 10, 17, 6, 2, 3, false},
      {"code 2 to code 2", -5.5f, -7.6f, 10, 15, 2, 2, 3, true},
      {"long dictionary word lost", -4.0f, -7.5f, 6, 30, 8, 4, 6, true},
      {"long dictionary word, cheaper new", -5.5f, -7.5f, 30, 6, 8, 4, 6, false},
      {"longer dictionary word, small drop", -6.5f, -7.0f, 6, 30, 9, 3, 8, true},
      {"short word, small drop", -6.5f, -7.0f, 6, 30, 9, 3, 7, false},
      {"new is better", -7.0f, -3.0f, 30, 6, 4, 8, 6, false},
  };
  for (const Row& r : rows) {
    WORD_CHOICE o, n;
    ASSERT_EQ(1, o.init_capacity(8));
    // The characters are all alike because just their number matters here. The new choice gets
    // none and is described by its three numbers alone.
    for (int i = 0; i < r.ol; ++i) o.append_unichar_id(1, 1, 0, 0, 0, 1, -1);
    o.certainty = r.oc;
    o.rating = r.orat;
    o.permuter = r.op;
    n.certainty = r.nc;
    n.rating = r.nrat;
    n.permuter = r.np;
    EXPECT_EQ(r.first, certainty_rules_favour_first(&o, &n)) << r.what;
  }
}

// The setup follows the "long dictionary word lost" row of the certainty table: six letters, code
// 8 and a first certainty of -4.0 against glyphs that read at -7.5. The pass does read the word
// again, then has to put back the text and numbers of the first reading.
TEST(SecondPass, AWorseReadingGivesTheFirstBack) {
  REQUIRE_DATA();
  Rig rig;
  rig.e.instance.language_code = 0;
  WERD* w = rig.Word(Rig::Letters("qzxvkj", -7.5f));
  // This changes entries already in the reader's list, so it has to come after the word is made.
  for (auto& g : rig.reader.reads) g.rating = 5.0f;
  WERD_RES result(w, rig.row.x_height);
  FirstReading(rig, &result, -4.0f, 8, 6.0f);
  // Kept as a string, because the pass may put another choice behind best_choice.
  const std::string first = rig.Text(result.best_choice);
  const int32_t tally = Tally(rig);
  ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
  rig.e.instance.language_code = 2;
  EXPECT_EQ(-4.0f, result.best_choice->certainty);
  EXPECT_EQ(8, result.best_choice->permuter);
  EXPECT_EQ(first, rig.Text(result.best_choice));
  EXPECT_EQ(tally, Tally(rig)) << "a restored word is not tallied";
  // This compares addresses: after the restore the result must refer to the spline inside the
  // word's own first line fit, not to an equal copy elsewhere.
  EXPECT_EQ(result.baseline_ref, &w->line_fits[0].spline);
}

// With second_pass_chopping at 0 the word is read with chopping off, yet chop_enabled must be 1
// again whether the new reading is kept, the first one is restored or the reader fails.
TEST(SecondPass, ChoppingIsPutBack) {
  REQUIRE_DATA();
  struct Row {
    const char* what;
    float first_certainty;
    int fail_with;
    int status;
  } rows[] = {
      {"new reading kept", -1.0f, 0, 1},
      {"first reading restored", -0.5f, 0, 1},
      {"classification fails", -1.0f, VK_ERR_NOT_AVAILABLE, VK_ERR_NOT_AVAILABLE},
  };
  for (const Row& r : rows) {
    Rig rig;
    // The value -0.5 doubles as the mark of the restore row. Its glyphs read at -6.0, far worse
    // than the first reading; in the other rows glyphs and first reading are both at -1.0.
    WERD* w = rig.Word(Rig::Letters("the", r.first_certainty == -0.5f ? -6.0f : -1.0f));
    WERD_RES result(w, rig.row.x_height);
    FirstReading(rig, &result, r.first_certainty, 7, 1.0f);
    result.second_pass_chopping = 0;
    rig.e.instance.chop_enabled = 1;
    // The count is cleared and the failure armed only now, since FirstReading above uses the same
    // reader and has to succeed.
    rig.reader.chopping_calls = 0;
    rig.reader.fail_with = r.fail_with;
    rig.e.instance.recognition_mode = 2;  // no second opinion
    EXPECT_EQ(r.status, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row)) << r.what;
    rig.e.instance.recognition_mode = 0;
    EXPECT_EQ(1, rig.e.instance.chop_enabled) << r.what;
    EXPECT_EQ(0, rig.reader.chopping_calls) << r.what << ": read with chopping off";
  }
}

TEST(SecondPass, NoNewXHeightNoRetryButATally) {
  REQUIRE_DATA();
  Rig rig;
  rig.e.engine.second_pass.xheight_reestimate = 0;
  WERD* w = rig.Word(Tall("near", 26));
  WERD_RES result(w, rig.row.x_height);
  const int32_t tally = Tally(rig);
  ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
  // The reader is called once per letter, so four calls for "near" mean exactly one reading.
  EXPECT_EQ(4, rig.reader.calls) << "one reading, no retry";
  EXPECT_EQ(20.0f, w->line_fits[0].x_height);
  EXPECT_EQ(tally + 1, Tally(rig));
}

// Glyphs 26 high on a row with x-height 20 cause a second reading at the new x-height. Adopting it
// depends on xheight_min_alnum: 1 lets "near" through, while 4 refuses it although it has four
// letters. The new x-height stays in the word's line fit either way.
TEST(SecondPass, XHeightRetry) {
  REQUIRE_DATA();
  struct Row {
    const char* what;
    int32_t min_alnum;
    bool adopted;
  } rows[] = {{"retry adopted", 1, true}, {"too few letters", 4, false}};
  for (const Row& r : rows) {
    Rig rig;
    rig.reader.words = {"near"};
    rig.e.engine.second_pass.xheight_min_alnum = r.min_alnum;
    WERD* w = rig.Word(Tall("near", 26));
    WERD_RES result(w, rig.row.x_height);
    const int32_t tally = Tally(rig);
    ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row)) << r.what;
    EXPECT_GT(rig.reader.calls, 4) << r.what << ": read again at the new x-height";
    EXPECT_NEAR(26.0f, w->line_fits[0].x_height, 1.0f) << r.what << ": the new x-height stays in the hint";
    // The scale shows which reading the result holds: 128 / 26 is about 4.9 for the retry and 128
    // / 20 is 6.4 for the first, so a tolerance of 0.3 cannot confuse them.
    const float scale = result.denorm.scale_factor();
    if (r.adopted) {
      EXPECT_NEAR(128.0f / 26.0f, scale, 0.3f) << r.what;
      EXPECT_EQ("near", rig.Text(result.best_choice));
    } else {
      EXPECT_NEAR(128.0f / 20.0f, scale, 0.3f) << r.what;
      int marked = 0;
      for (int16_t i = 0; i < result.reject_map.length(); ++i)
        if (result.reject_map[i].words[1] & REJECT_FLAGS::R_XHT_FIXUP) ++marked;
      EXPECT_GT(marked, 0) << r.what << ": accepted characters marked";
    }
    EXPECT_EQ(tally + 1, Tally(rig)) << r.what;
  }
}

// Blanks give no usable reading. The call still answers 1, because the failure is recorded in the
// result: the failed mark is set and the reject map has one entry for each of the three glyphs.
TEST(SecondPass, AFailedWordIsNotTallied) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("   "));
  WERD_RES result(w, rig.row.x_height);
  const int32_t tally = Tally(rig);
  ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
  EXPECT_EQ(1, result.failed);
  EXPECT_EQ(3, result.reject_map.length());
  EXPECT_EQ(tally, Tally(rig));
}

// A reader failure is not passed on here, whereas run_word_second_pass returns
// VK_ERR_NOT_AVAILABLE in ChoppingIsPutBack. The call count proves that reading was tried. A null
// word is still reported as an error.
TEST(SecondPass, SingleWordAnswersOneWhateverThePass) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("the"));
  rig.reader.fail_with = VK_ERR_NOT_AVAILABLE;
  EXPECT_EQ(1, recognize_single_word(&rig.e.recogniser, &rig.e.instance, nullptr, &rig.row, w));
  EXPECT_GT(rig.reader.calls, 0);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            recognize_single_word(&rig.e.recogniser, &rig.e.instance, nullptr, &rig.row, nullptr));
}

// With cjk_mode set, the same entry point behaves differently in the x-height step: the retry
// leaves the word's line fit at 20, where XHeightRetry finds about 26.
TEST(SecondPass, WideScriptForm) {
  REQUIRE_DATA();
  {
    Rig rig;
    rig.e.instance.cjk_mode = 1;
    WERD* w = rig.Word(Rig::Letters("   "));
    WERD_RES result(w, rig.row.x_height);
    const int32_t tally = Tally(rig);
    ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
    rig.e.instance.cjk_mode = 0;
    EXPECT_EQ(1, result.failed);
    ASSERT_EQ(3, result.reject_map.length());
    for (int16_t i = 0; i < 3; ++i) EXPECT_TRUE(result.reject_map[i].words[0] & REJECT_FLAGS::R_RECOG_FAILURE);
    EXPECT_EQ(tally, Tally(rig));
  }
  {
    // A finished word is not read again, but its x-height step runs.
    Rig rig;
    rig.e.instance.cjk_mode = 1;
    rig.reader.words = {"near"};
    WERD* w = rig.Word(Tall("near", 26));
    WERD_RES result(w, rig.row.x_height);
    // The finished word needs a reading before the pass, since the pass will not make one and its
    // x-height step has to have something to work on.
    ASSERT_EQ(1, recognize_word_pass2_cjk(&rig.e.recogniser, &rig.e.instance, &result, &rig.row, nullptr, 20.0f));
    result.finished = 1;
    const int calls = rig.reader.calls;
    const int32_t tally = Tally(rig);
    ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
    rig.e.instance.cjk_mode = 0;
    EXPECT_EQ(calls + 4, rig.reader.calls) << "only the retry at the new x-height read it";
    EXPECT_EQ(20.0f, w->line_fits[0].x_height) << "the row hint is not changed";
    EXPECT_NEAR(128.0f / 26.0f, result.denorm.scale_factor(), 0.3f);
    EXPECT_EQ(tally + 1, Tally(rig));
  }
  {
    // A retry with too few letters and digits is refused and marks the word.
    Rig rig;
    rig.e.instance.cjk_mode = 1;
    rig.reader.words = {"near"};
    rig.e.engine.second_pass.xheight_min_alnum = 4;
    WERD* w = rig.Word(Tall("near", 26));
    WERD_RES result(w, rig.row.x_height);
    ASSERT_EQ(1, run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, &rig.row));
    rig.e.instance.cjk_mode = 0;
    EXPECT_NEAR(128.0f / 20.0f, result.denorm.scale_factor(), 0.3f);
    int marked = 0;
    for (int16_t i = 0; i < result.reject_map.length(); ++i)
      if (result.reject_map[i].words[1] & REJECT_FLAGS::R_XHT_FIXUP) ++marked;
    EXPECT_GT(marked, 0);
  }
}

// Each call spoils one argument. The fourth parameter is null in the successful calls elsewhere
// too, so null is allowed there. The empty result is one that was given no word.
TEST(SecondPass, BadArguments) {
  REQUIRE_DATA();
  Rig rig;
  WERD* w = rig.Word(Rig::Letters("a"));
  WERD_RES result(w, rig.row.x_height);
  WERD_RES empty;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, run_word_second_pass(nullptr, &rig.e.instance, &result, nullptr, &rig.row));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, run_word_second_pass(&rig.e.recogniser, nullptr, &result, nullptr, &rig.row));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            run_word_second_pass(&rig.e.recogniser, &rig.e.instance, nullptr, nullptr, &rig.row));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &result, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            run_word_second_pass(&rig.e.recogniser, &rig.e.instance, &empty, nullptr, &rig.row));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            run_word_second_pass_cjk(&rig.e.recogniser, &rig.e.instance, &empty, nullptr, &rig.row));
}

}  // namespace

namespace {

TEST(SecondPass, WordInABox) {
  REQUIRE_DATA();
  Rig rig;
  TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK* block = new TEXT_BLOCK;
  TEXT_ROW* row = new TEXT_ROW;
  // The row's assignment yields a status that can be compared with 1, so the copy is checked like
  // a call.
  ASSERT_EQ(1, (*row = rig.row));
  C_BLOB_LIST blobs;
  blobs.append_element(RectBlob(100, 10, 112, 30));
  WERD* w = new WERD;
  ASSERT_EQ(1, w->init(&blobs, 1, "", 0));
  row->words.append_element(w);
  block->rows.append_element(row);
  blocks.append_element(block);
  // This word is not made through the rig, so the reader needs its entry by hand; it spans 100 to
  // 112, the same as the blob.
  rig.reader.reads.push_back({100, 112, "a", 1.0f, -1.0f});

  TEXT_BLOCK* found_block = nullptr;
  TEXT_ROW* found_row = nullptr;
  WERD* copy = nullptr;
  // Finding nothing is a success with a null copy. The blob starts at x = 100, outside a box that
  // ends at 50; the next box starts at 105 and so covers the blob only in part, which is enough.
  ASSERT_EQ(1, find_word_in_box(&blocks, BOX16(0, 0, 50, 50), &found_block, &found_row, &copy));
  EXPECT_EQ(copy, nullptr) << "nothing in the box";
  ASSERT_EQ(1, find_word_in_box(&blocks, BOX16(105, 0, 150, 50), &found_block, &found_row, &copy));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(found_block, block);
  EXPECT_EQ(found_row, row);
  EXPECT_TRUE(copy->polygonal());
  // The copy belongs to the caller and is released here; the word in the row stays for the calls
  // below.
  WERD::destroyer(copy);

  EXPECT_EQ(1, recognize_word_in_box(&rig.e.recogniser, &rig.e.instance, &blocks, BOX16(105, 0, 150, 50)));
  EXPECT_EQ(1, rig.reader.calls) << "the word in the box was read";
  EXPECT_EQ(1, recognize_word_in_box(&rig.e.recogniser, &rig.e.instance, &blocks, BOX16(0, 0, 50, 50)));
  EXPECT_EQ(1, rig.reader.calls);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, recognize_word_in_box(&rig.e.recogniser, &rig.e.instance, nullptr, BOX16()));
}

}  // namespace

namespace {

// One choice with its per-character lists, each list's top choice as given.
struct ListedChoice {
  WORD_CHOICE choice;
  ListedChoice(Rig& rig, const std::string& text, const std::vector<float>& certainties, float certainty, float rating,
               uint8_t code) {
    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor.
    EXPECT_EQ(1, choice.init_capacity(16));
    auto* lists = new BLOB_CHOICE_LIST_CLIST;
    // Characters are taken byte by byte, so the text must be plain ASCII, and certainties needs at
    // least one entry per character.
    for (size_t i = 0; i < text.size(); ++i) {
      int32_t id = rig.e.recogniser.char_set.unichar_to_id(text.substr(i, 1).c_str());
      choice.append_unichar_id(id, 1, 0, 0, 0, 1.0f, certainties[i]);
      auto* list = new BLOB_CHOICE_LIST;
      list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1.0f, certainties[i], 0));
      lists->append(list);
    }
    choice.set_blob_choices(lists);
    choice.certainty = certainty;
    choice.rating = rating;
    choice.permuter = code;
  }
};

// The first row is the pattern that favours the old reading: clean letters against tildes, a drop
// of 3 and a higher new rating. Most later rows break one condition, such as a drop from -1 to -3
// only, or an old permuter code of 6, and the answer turns false.
TEST(SecondPass, CharacterClassCheck) {
  REQUIRE_DATA();
  Rig rig;
  const CHAR_CODE_SET* set = &rig.e.recogniser.char_set;
  struct Row {
    const char* what;
    std::string old_text, new_text;
    std::vector<float> old_certainties;
    float oc, nc, orat, nrat;
    uint8_t op, np;
    bool first;
  } rows[] = {
      {"clean letters against tildes", "word", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 4, 9, 4, 4, true},
      {"new one clean too", "word", "wand", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 4, 9, 4, 4, false},
      {"old one full of punctuation", "w...", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 4, 9, 4, 4, false},
      {"drop of 2 only", "word", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -3, 4, 9, 4, 4, false},
      {"new one cheaper", "word", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 9, 4, 4, 4, false},
      {"old from a dictionary graph", "word", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 4, 9, 6, 4, false},
      {"three weak old characters", "word", "w~~d", {-3, -3, -3, -1}, -3, -6, 4, 9, 4, 4, false},
      {"new one from a compound word", "word", "w~~d", {-0.5f, -0.5f, -0.5f, -1}, -1, -4, 4, 9, 4, 10, true},
  };
  for (const Row& r : rows) {
    ListedChoice o(rig, r.old_text, r.old_certainties, r.oc, r.orat, r.op);
    // The new characters stay at -4 even in rows where the whole new choice has -3 or -6, as the
    // overall certainty is set apart from the per-character ones.
    ListedChoice n(rig, r.new_text, {-4, -4, -4, -4}, r.nc, r.nrat, r.np);
    EXPECT_EQ(r.first, character_classes_favour_first(&rig.e.instance, set, &o.choice, &n.choice)) << r.what;
  }
}

}  // namespace
