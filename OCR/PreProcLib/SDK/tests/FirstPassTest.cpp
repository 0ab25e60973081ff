// The first pass over one word: page words read by the classifier double
// under their row hypotheses or their row hint, with the page adaption's
// steps and the CJK pass scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/first_pass.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace {

namespace rig = recogniser_rig;

#define REQUIRE_DATA() ASSERT_TRUE(rig::Data().ok) << "English language data did not load"

using rig::Flat;

// What the scripted steps saw.
struct StepLog {
  int adaption_calls = 0, recheck_calls = 0, cjk_calls = 0;
  uint8_t adaptable = 0;
  int cjk_status = 1;
  SAMPLE_CLUSTER_LIST* clusters = nullptr;
  CHAR_SAMPLE_LIST* samples = nullptr;
};
StepLog* g_log = nullptr;

int AdaptionStep(Recognizer*, sdk_instance*, WERD_RES*, uint16_t, uint8_t* adaptable) {
  ++g_log->adaption_calls;
  *adaptable = g_log->adaptable;
  return 1;
}
int RecheckStep(Recognizer*, sdk_instance*, WERD_RES*, SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples) {
  ++g_log->recheck_calls;
  g_log->clusters = clusters;
  g_log->samples = samples;
  return 1;
}
int CjkStep(Recognizer*, sdk_instance*, WERD_RES*, TEXT_ROW*, TEXT_BLOCK*, uint8_t, SAMPLE_CLUSTER_LIST*,
            CHAR_SAMPLE_LIST*, PAGE_RESULT_ITERATOR*) {
  ++g_log->cjk_calls;
  return g_log->cjk_status;
}

// A page word of `count` blobs 20 wide and 30 high on y = 100, alone in its
// row, every hypothesis on the true line; read by the double as `text`
// per blob; the dictionary questions answered "not a word", "no dangerous
// ambiguity".
struct Pass {
  rig::Scripted s;
  TEXT_ROW row;
  WERD* word = nullptr;
  WERD_RES result;
  StepLog log;
  sdk_instance& in = s.e.instance;
  sdk_engine& engine = s.e.engine;

  Pass(int count, const char* text, float rating, float certainty) {
    word = RectWord(200, count, 20, "", 100, 30);
    for (int k = 0; k < 5; ++k) {
      Flat(&word->line_fits[k].spline, 100);
      word->line_fits[k].x_height = 30;
    }
    Flat(&row.baseline, 100);
    row.x_height = 30;
    row.ascender_rise = 12;
    row.descender_drop = -9;
    row.words.append_element(word);
    result.source_word = word;
    result.x_height = 30;
    s.reader.other = rig::Reading{text, rating, certainty};
    g_log = &log;
    in.language_code = 2;
    in.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
      *type = 0;
      return 1;
    };
    in.ambiguity_hook = [](void*, sdk_instance*, WORD_CHOICE*, uint8_t* no_dangerous) {
      *no_dangerous = 1;
      return 1;
    };
    engine.first_pass_steps.check_word_for_adaption = AdaptionStep;
    engine.first_pass_steps.recheck_rejects_by_clusters = RecheckStep;
    engine.first_pass_steps.cjk_first_pass = CjkStep;
  }
  ~Pass() {
    in.dict_word_hook = nullptr;
    in.ambiguity_hook = nullptr;
    in.cjk_mode = 0;
    in.accept_string_output = 0;
    in.special_pass = 0;
    engine.first_pass_steps = FIRST_PASS_STEPS();
    engine.word_pass = WORD_PASS_ENGINE_SETTINGS();
    g_log = nullptr;
  }
  int Run(uint8_t mode = 0, SAMPLE_CLUSTER_LIST* clusters = nullptr, CHAR_SAMPLE_LIST* samples = nullptr) {
    return recognize_word_first_pass(&s.e.recogniser, &in, &result, &row, nullptr, mode, clusters, samples, nullptr);
  }
  std::string Text() const { return result.best_choice ? rig::TextOf(s.e.recogniser, *result.best_choice) : "-"; }
};

// Stand-ins for the page adaption's lists: never read here, only handed on.
SAMPLE_CLUSTER_LIST* FakeClusters() { return reinterpret_cast<SAMPLE_CLUSTER_LIST*>(0x10); }
CHAR_SAMPLE_LIST* FakeSamples() { return reinterpret_cast<CHAR_SAMPLE_LIST*>(0x20); }

TEST(FirstPass, AWordReadUnderItsHypothesesGoesThroughEveryStep) {
  REQUIRE_DATA();
  Pass p(3, "a", 0.5f, -0.5f);
  ASSERT_EQ(1, p.Run());
  EXPECT_EQ("aaa", p.Text());
  // The installed reading keeps choice, output blobs, lists and map in step.
  ASSERT_TRUE(p.result.outword);
  EXPECT_EQ(3, p.result.outword->number_of_blobs());
  ASSERT_TRUE(p.result.best_choice->blob_choices);
  EXPECT_EQ(3, p.result.best_choice->blob_choices->length());
  EXPECT_EQ(3, p.result.reject_map.length());
  EXPECT_EQ(0, p.result.failed);
  // The row hint names one of the four hypotheses afterwards.
  ASSERT_TRUE(p.word->current_line_fit);
  EXPECT_GE(p.word->current_line_fit - p.word->line_fits, 0);
  EXPECT_LT(p.word->current_line_fit - p.word->line_fits, 4);
  EXPECT_EQ(1, p.log.adaption_calls);
  EXPECT_EQ(0, p.log.recheck_calls);
  EXPECT_EQ(0, p.log.cjk_calls);
}

TEST(FirstPass, AWordWithARowHintIsReadUnderIt) {
  REQUIRE_DATA();
  Pass p(4, "o", 0.5f, -0.5f);
  p.word->current_line_fit = &p.word->line_fits[1];
  ASSERT_EQ(1, p.Run());
  EXPECT_EQ("oooo", p.Text());
  // A good first reading stops there: the hint stays.
  EXPECT_EQ(&p.word->line_fits[1], p.word->current_line_fit);
  EXPECT_EQ(1, p.log.adaption_calls);
}

// The row's earlier word results come from the caller's iterator standing
// on the word; the iterator is left where it was.
TEST(FirstPass, TheRowsEarlierWordsComeFromThePageIterator) {
  REQUIRE_DATA();
  Pass p(3, "a", 0.5f, -0.5f);
  WERD* earlier = RectWord(20, 3, 20, "", 100, 30);
  Flat(&earlier->line_fits[0].spline, 100);
  earlier->line_fits[0].x_height = 30;
  earlier->current_line_fit = &earlier->line_fits[0];
  p.row.words.append_element(earlier);
  PAGE_RESULT page;
  auto* block = new BLOCK_RESULT;
  page.block_results.append_element(block);
  auto* row = new ROW_RES;
  block->row_results.append_element(row);
  for (int k = 0; k < 2; ++k) {
    auto* before = new WERD_RES(earlier, 30);
    before->best_choice = new WORD_CHOICE;
    ASSERT_EQ(1, before->best_choice->from_text(k ? "the" : "an", &p.s.e.recogniser.char_set));
    row->word_results.append_element(before);
  }
  auto* mine = new WERD_RES(p.word, 30);
  row->word_results.append_element(mine);
  PAGE_RESULT_ITERATOR it(&page);
  while (it.word && it.word != mine) it.forward();
  ASSERT_EQ(mine, it.word);
  ASSERT_EQ(1, recognize_word_first_pass(&p.s.e.recogniser, &p.in, mine, &p.row, nullptr, 0, nullptr, nullptr, &it));
  EXPECT_EQ("aaa", rig::TextOf(p.s.e.recogniser, *mine->best_choice));
  EXPECT_EQ(mine, it.word);
  EXPECT_EQ(row, it.row);
}

TEST(FirstPass, CjkLanguagesTakeTheirOwnPassAndNothingElse) {
  REQUIRE_DATA();
  Pass p(3, "a", 0.5f, -0.5f);
  p.in.cjk_mode = 1;
  for (int status : {1, 2, -7}) {
    p.log.cjk_status = status;
    EXPECT_EQ(status, p.Run(1, FakeClusters(), FakeSamples()));
  }
  EXPECT_EQ(3, p.log.cjk_calls);
  EXPECT_EQ(0, p.log.adaption_calls);
  EXPECT_EQ(0, p.s.reader.calls);
  EXPECT_EQ(nullptr, p.result.best_choice);
  EXPECT_EQ(nullptr, p.word->current_line_fit);
  // Without a scripted one the engine's own CJK pass reads the word.
  p.engine.first_pass_steps.cjk_first_pass = nullptr;
  EXPECT_EQ(1, p.Run());
  EXPECT_EQ("aaa", p.Text());
  EXPECT_EQ(nullptr, p.word->current_line_fit);  // no row hypotheses tried
}

TEST(FirstPass, ABlankReadingFailsTheWordAndSkipsTheFinishingSteps) {
  REQUIRE_DATA();
  Pass p(3, " ", 0.5f, -0.5f);
  p.result.finished = 1;
  p.result.italic_votes = 5;
  const int32_t tallied = p.in.second_pass.certainty_count[0];
  ASSERT_EQ(1, p.Run(1, FakeClusters(), FakeSamples()));
  EXPECT_EQ(1, p.result.failed);
  EXPECT_EQ(0, p.result.finished);
  ASSERT_TRUE(p.result.best_choice);
  ASSERT_EQ(p.result.best_choice->length(), p.result.reject_map.length());
  for (int16_t i = 0; i < p.result.reject_map.length(); ++i)
    EXPECT_TRUE(p.result.reject_map[i].words[0] & REJECT_FLAGS::R_RECOG_FAILURE) << i;
  EXPECT_EQ(0, p.log.adaption_calls);
  EXPECT_EQ(0, p.log.recheck_calls);
  EXPECT_EQ(5, p.result.italic_votes);  // no font vote
  EXPECT_EQ(tallied, p.in.second_pass.certainty_count[0]);
}

TEST(FirstPass, ARepeatedCharacterWordSkipsTheFinishingSteps) {
  REQUIRE_DATA();
  Pass p(4, "a", 0.5f, -0.5f);
  p.word->set_flag(W_REPEATED_CHARS, true);
  const int32_t tallied = p.in.second_pass.certainty_count[0];
  ASSERT_EQ(1, p.Run(1, FakeClusters(), FakeSamples()));
  EXPECT_EQ(1, p.result.finished);
  EXPECT_EQ(0, p.log.adaption_calls);
  EXPECT_EQ(0, p.log.recheck_calls);
  EXPECT_EQ(tallied, p.in.second_pass.certainty_count[0]);
}

TEST(FirstPass, TheClusterListsAreReadOnlyInClusterMode) {
  REQUIRE_DATA();
  {
    Pass p(3, "a", 0.5f, -0.5f);
    ASSERT_EQ(1, p.Run(0, FakeClusters(), FakeSamples()));
    EXPECT_EQ(0, p.log.recheck_calls);
  }
  {
    Pass p(3, "a", 0.5f, -0.5f);
    ASSERT_EQ(1, p.Run(1, FakeClusters(), FakeSamples()));
    EXPECT_EQ(1, p.log.recheck_calls);
    EXPECT_EQ(FakeClusters(), p.log.clusters);
    EXPECT_EQ(FakeSamples(), p.log.samples);
  }
  Pass p(3, "a", 0.5f, -0.5f);
  EXPECT_EQ(-13, p.Run(2));
}

TEST(FirstPass, TheBlobChoiceListsGoToTheBestChoiceOnlyWhenKept) {
  REQUIRE_DATA();
  for (uint8_t keep : {1, 0}) {
    Pass p(3, "a", 0.5f, -0.5f);
    p.engine.word_pass.keep_blob_choices = keep;
    ASSERT_EQ(1, p.Run());
    ASSERT_TRUE(p.result.best_choice);
    if (keep) {
      ASSERT_TRUE(p.result.best_choice->blob_choices);
      EXPECT_EQ(p.result.best_choice->length(), p.result.best_choice->blob_choices->length());
    } else {
      EXPECT_EQ(nullptr, p.result.best_choice->blob_choices);  // freed: the leak check sees the rest
    }
  }
}

TEST(FirstPass, MissingAdaptionStepsAnswerNotAvailable) {
  REQUIRE_DATA();
  {
    Pass p(3, "a", 0.5f, -0.5f);
    p.engine.first_pass_steps.check_word_for_adaption = nullptr;
    EXPECT_EQ(-16, p.Run());
    // The reading stays installed, its lists with the best choice.
    EXPECT_EQ("aaa", p.Text());
    ASSERT_TRUE(p.result.best_choice->blob_choices);
    EXPECT_EQ(3, p.result.reject_map.length());
  }
  Pass p(3, "a", 0.5f, -0.5f);
  p.engine.first_pass_steps.recheck_rejects_by_clusters = nullptr;
  EXPECT_EQ(1, p.Run(0));
  EXPECT_EQ(-16, p.Run(1, FakeClusters(), FakeSamples()));
}

TEST(FirstPass, AnAdaptableWordWithTheAcceptStringGetsAllOnes) {
  REQUIRE_DATA();
  for (uint8_t adaptable : {1, 0}) {
    Pass p(3, "a", 0.5f, -0.5f);
    p.in.accept_string_output = 1;
    p.log.adaptable = adaptable;
    ASSERT_EQ(1, p.Run());
    EXPECT_EQ(1, p.log.adaption_calls);
  }
  // The mask itself: table of reject maps.
  struct Row {
    std::vector<bool> rejected;
    bool adaptable;
    const char* mask;
  } rows[] = {
      {{false, true, false}, true, "111"},
      {{false, true, false}, false, "101"},
      {{true, true}, false, "00"},
      {{}, true, ""},
  };
  for (const Row& r : rows) {
    WERD_RES w;
    ASSERT_EQ(1, w.reject_map.initialise(static_cast<int16_t>(r.rejected.size())));
    for (size_t i = 0; i < r.rejected.size(); ++i)
      if (r.rejected[i]) w.reject_map[static_cast<int16_t>(i)].setrej_recog_failure();
    STRING mask;
    ASSERT_EQ(1, first_pass_accept_mask(&w, r.adaptable, &mask));
    EXPECT_STREQ(r.mask, mask.string());
  }
}

TEST(FirstPass, TheSecondReadingHookReadsANormalisedCopy) {
  REQUIRE_DATA();
  Pass p(3, "e", 0.5f, -0.5f);
  WERD* copy = nullptr;
  ASSERT_EQ(1, make_normalised_copy(&p.in, p.word, &p.word->line_fits[0], &p.row, nullptr, &p.result.denorm, &copy));
  FIRST_PASS_READER reader;
  reader.recogniser = &p.s.e.recogniser;
  reader.row = &p.row;
  WORD_CHOICE choice;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST lists;
  ASSERT_EQ(1, first_pass_second_reading(&reader, &p.in, copy, &p.result.denorm, &choice, &outword, &lists));
  EXPECT_EQ("eee", rig::TextOf(p.s.e.recogniser, choice));
  ASSERT_TRUE(outword);
  EXPECT_EQ(3, outword->number_of_blobs());
  EXPECT_EQ(3, lists.length());
  rig::FreeLists(&lists);
  WERD::destroyer(outword);
  WERD::destroyer(copy);
  EXPECT_EQ(-13, first_pass_second_reading(nullptr, &p.in, copy, nullptr, &choice, &outword, &lists));
}

TEST(FirstPass, CertaintyTallies) {
  sdk_engine engine;
  sdk_instance in;
  in.init(&engine);
  struct Row {
    int32_t pass;
    float certainty;
    int32_t bucket;
  } rows[] = {{1, -0.4f, 0}, {1, -3.0f, 6}, {1, 2.0f, 0}, {2, -100.0f, kCertaintyTallySize - 1}, {2, -3.2f, 6}};
  for (const Row& r : rows) {
    const int32_t before = in.second_pass.certainty_tally[r.pass - 1][r.bucket];
    const int32_t count = in.second_pass.certainty_count[r.pass - 1];
    EXPECT_EQ(count + 1, record_certainty(&in, r.pass, r.certainty));
    EXPECT_EQ(before + 1, in.second_pass.certainty_tally[r.pass - 1][r.bucket]) << r.certainty;
  }
  EXPECT_EQ(0, record_certainty(&in, 3, -1.0f));
  EXPECT_EQ(0, record_certainty(&in, 0, -1.0f));
  EXPECT_EQ(0, record_certainty(nullptr, 1, -1.0f));
}

TEST(FirstPass, BadArguments) {
  REQUIRE_DATA();
  Pass p(2, "a", 0.5f, -0.5f);
  EXPECT_EQ(-13, recognize_word_first_pass(nullptr, &p.in, &p.result, &p.row, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(-13, recognize_word_first_pass(&p.s.e.recogniser, nullptr, &p.result, &p.row, nullptr, 0, nullptr,
                                           nullptr, nullptr));
  EXPECT_EQ(-13, recognize_word_first_pass(&p.s.e.recogniser, &p.in, nullptr, &p.row, nullptr, 0, nullptr, nullptr,
                                           nullptr));
  EXPECT_EQ(-13, recognize_word_first_pass(&p.s.e.recogniser, &p.in, &p.result, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr));
  WERD_RES empty;
  EXPECT_EQ(-13, recognize_word_first_pass(&p.s.e.recogniser, &p.in, &empty, &p.row, nullptr, 0, nullptr, nullptr,
                                           nullptr));
  EXPECT_EQ(0, p.s.reader.calls);
}

}  // namespace
