#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/fuzzy_spaces.h"
#include "word_output_support.h"

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

// The second recognition pass as a double: a word reads as one "m" per blob
// of its source word and is done (and accepted) when it has done_blobs
// blobs, or, with done_blobs 0, always.
struct Pass2Double {
  WordOutputRig* rig;
  int done_blobs = 0;
  int calls = 0;

  static int recognise(void* context, sdk_instance*, WERD_RES* word, ROW_RES*, BLOCK_RESULT*) {
    auto* self = static_cast<Pass2Double*>(context);
    ++self->calls;
    int n = word->source_word->blobs.length();
    std::vector<NormBox> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(NormBox{20.0f * i, 64, 20.0f * i + 12, 192});
    self->rig->fill(word, std::string(static_cast<size_t>(n), 'm'), boxes);
    word->done = word->accepted = self->done_blobs == 0 || n == self->done_blobs;
    return 1;
  }
  void install() {
    rig->instance.word_pass2_hook = &Pass2Double::recognise;
    rig->instance.word_pass2_context = this;
  }
};

struct FuzzyPage {
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  TEXT_ROW* row = nullptr;

  // Words of the given blob counts at the given lefts, 10 wide a blob.
  FuzzyPage(const std::vector<int>& blob_counts, const std::vector<float>& lefts, const std::vector<uint16_t>& flags) {
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("b", 1, 0, 20, 0, 0, 2000, 200);
    row = new TEXT_ROW;
    const int32_t starts[2] = {-32000, 32000};
    const double flat[3] = {0.0, 0.0, 0.0};
    row->init_from_spline(1, starts, flat, 0, 20, 20.0f, 8.0f, -6.0f);
    for (size_t i = 0; i < blob_counts.size(); ++i)
      row->words.append_element(
          WordOutputRig::page_word(lefts[i], 10.0f * blob_counts[i], i == 0 ? 0 : 1, flags[i], blob_counts[i]));
    block->rows.append_element(row);
    blocks.append_element(block);
    EXPECT_EQ(page.init(&blocks), 1);
  }
  std::vector<WERD_RES*> shown() {
    std::vector<WERD_RES*> out;
    PAGE_RESULT_ITERATOR it(&page);
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) out.push_back(w);
    return out;
  }
};

WERD_RES* word_of(WordOutputRig& rig, const std::string& text, bool done) {
  WERD_RES* w = new WERD_RES;
  w->best_choice = new WORD_CHOICE;
  w->best_choice->from_text(text.c_str(), &rig.data.set);
  w->best_choice->string_and_lengths(&rig.data.set, &w->best_choice->text, &w->best_choice->unichar_lengths);
  w->reject_map.initialise(static_cast<int16_t>(w->best_choice->length()));
  w->done = done;
  return w;
}

TEST(FuzzySpaces, JoinedOnesScore) {
  WordOutputRig rig;
  WORD_RUN run = {word_of(rig, "111", true), word_of(rig, "x", false)};
  int16_t score = 0;
  ASSERT_EQ(eval_word_spacing(&rig.instance, run, nullptr, &score), 1);
  EXPECT_EQ(score, 5);  // three, and two for the joined ones
  rig.engine.score_joined_ones = false;
  ASSERT_EQ(eval_word_spacing(&rig.instance, run, nullptr, &score), 1);
  EXPECT_EQ(score, 3);
  free_run(&run);

  WORD_RUN split = {word_of(rig, "1", true), word_of(rig, "11", true), word_of(rig, "x", false)};
  rig.engine.score_joined_ones = true;
  ASSERT_EQ(eval_word_spacing(&rig.instance, split, nullptr, &score), 1);
  EXPECT_EQ(score, 0);  // a digit word after a word ending in 1 reads as joined: neither scores
  free_run(&split);

  WORD_RUN all_done = {word_of(rig, "mn", true), word_of(rig, "op", true)};
  ASSERT_EQ(eval_word_spacing(&rig.instance, all_done, nullptr, &score), 1);
  EXPECT_EQ(score, kPerfectSpacing);
  free_run(&all_done);
}

TEST(FuzzySpaces, WordsDoneForSpacing) {
  WordOutputRig rig;
  struct Case {
    const char* text;
    uint8_t permuter;
    bool accepted;
    int32_t mode;
    bool done;
  } cases[] = {
      {"mn", 6, true, 1, true},   {"mn", 6, false, 1, false}, {"mn", 0, true, 1, false},
      {"m n", 6, true, 1, false}, {"mn", 5, false, 3, true},  {"mn", 6, true, 0, false},
  };
  for (const Case& c : cases) {
    rig.engine.spacing_done_mode = c.mode;
    WERD_RES* w = word_of(rig, c.text, false);
    w->best_choice->permuter = c.permuter;
    w->accepted = c.accepted;
    EXPECT_EQ(spacing_word_done(&rig.instance, w), c.done) << c.text << " " << int(c.permuter) << " " << c.mode;
    delete w;
  }
}

TEST(FuzzySpaces, AllDoneRunIsLeftAlone) {
  WordOutputRig rig;
  Pass2Double pass2{&rig};
  pass2.install();
  FuzzyPage p({2, 2}, {0, 23}, {0, 0x400});
  rig.fill_page(&p.page, {"mn", "op"});
  for (WERD_RES* w : p.shown()) w->done = 1;
  ASSERT_EQ(fix_fuzzy_spaces(&rig.instance, 2, &p.page), 1);
  EXPECT_EQ(pass2.calls, 0);
  EXPECT_EQ(p.shown().size(), 2u);
}

// Two doubtful words 3 pixels apart that read as one word when joined.
TEST(FuzzySpaces, ClosestWordsJoined) {
  WordOutputRig rig;
  Pass2Double pass2{&rig, 4};
  pass2.install();
  FuzzyPage p({2, 2}, {0, 23}, {W_FIRST_IN_ROW, 0x400 | W_LAST_IN_ROW});
  rig.fill_page(&p.page, {"mn", "op"});
  ASSERT_EQ(fix_fuzzy_spaces(&rig.instance, 2, &p.page), 1);
  std::vector<WERD_RES*> shown = p.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->is_combination, 1);
  EXPECT_STREQ(shown[0]->best_choice->text.string(), "mmmm");
  EXPECT_EQ(shown[0]->source_word->blobs.length(), 4);
  EXPECT_TRUE(shown[0]->source_word->flag(W_LAST_IN_ROW));  // the joined word's line end
  EXPECT_EQ(pass2.calls, 1);
  EXPECT_EQ(p.page.block_results.length(), 1);
  // The pieces stay in the row behind the combination.
  BLOCK_RESULT* block = static_cast<BLOCK_RESULT*>(p.page.block_results.first());
  ROW_RES* row = static_cast<ROW_RES*>(block->row_results.first());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->word_results.length(), 3);
}

TEST(FuzzySpaces, JoinNeedsRecognition) {
  WordOutputRig rig;
  FuzzyPage p({2, 2}, {0, 23}, {0, 0x400});
  rig.fill_page(&p.page, {"mn", "op"});
  EXPECT_EQ(fix_fuzzy_spaces(&rig.instance, 2, &p.page), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(p.shown().size(), 2u);  // the row keeps its words
}

TEST(FuzzySpaces, JoinClosestEmptiesASingleWord) {
  WordOutputRig rig;
  WORD_RUN run = {word_of(rig, "mn", false)};
  ASSERT_EQ(join_closest_words(&rig.instance, &run), 1);
  EXPECT_TRUE(run.empty());
}

TEST(FuzzySpaces, NoiseScores) {
  WordOutputRig rig;
  POLY_BLOB blob;
  blob.outlines.append_element(reject_test::Box(0, 64, 9, 83));  // 10 x 20
  EXPECT_EQ(blob_noise_score(&rig.instance, &blob), 20.0f);
  POLY_BLOB high;
  high.outlines.append_element(reject_test::Box(0, 300, 9, 319));  // above the band: halved
  EXPECT_EQ(blob_noise_score(&rig.instance, &high), 10.0f);
  POLY_BLOB many;
  for (int i = 0; i < 6; ++i) many.outlines.append_element(reject_test::Box(10.0f * i, 64, 10.0f * i + 4, 68));
  EXPECT_EQ(blob_noise_score(&rig.instance, &many), 10.0f);  // six outlines: doubled
  rig.engine.noise_score_adjust = false;
  EXPECT_EQ(blob_noise_score(&rig.instance, &high), 20.0f);
}

TEST(FuzzySpaces, NoisiestBlob) {
  WordOutputRig rig;
  WERD_RES four;
  rig.make(&four, "mnop", {{0, 64, 9, 191}, {20, 64, 22, 66}, {40, 64, 49, 191}, {60, 64, 69, 191}});
  four.reject_map[1].setrej_poor_certainty();
  float score = 0;
  EXPECT_EQ(noisiest_blob(&rig.instance, &four, &score), -1);  // fewer than five blobs

  WERD_RES six;
  rig.make(&six, "mnxops",
           {{0, 64, 9, 191}, {20, 64, 29, 191}, {40, 64, 42, 66}, {60, 64, 69, 191}, {80, 64, 89, 191}, {100, 64, 109, 191}});
  six.reject_map[2].setrej_poor_certainty();
  EXPECT_EQ(noisiest_blob(&rig.instance, &six, &score), 2);
  EXPECT_EQ(score, 3.0f);
  rig.engine.noise_edge_blobs = 3;  // three sure blobs on each side leave nothing between
  EXPECT_EQ(noisiest_blob(&rig.instance, &six, &score), -1);
}

TEST(FuzzySpaces, OneWordRowOnlyTriesTheNoiseSplit) {
  WordOutputRig rig;
  Pass2Double pass2{&rig};
  pass2.install();
  rig.instance.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
    *type = 0;
    return 1;
  };
  // Without the no-chopping flag nothing is tried.
  FuzzyPage plain({6}, {0}, {0});
  rig.fill_page(&plain.page, {"mnxops"});
  ASSERT_EQ(fix_fuzzy_spaces(&rig.instance, 1, &plain.page), 1);
  EXPECT_EQ(plain.shown().size(), 1u);
  EXPECT_EQ(pass2.calls, 0);

  // A fixed-pitch word with a rejected noise dot in the middle is split there.
  FuzzyPage p({6}, {0}, {0x100});
  WERD_RES* word = p.shown()[0];
  rig.fill(word, "mnxops",
           {{0, 64, 9, 191}, {20, 64, 29, 191}, {40, 64, 42, 66}, {60, 64, 69, 191}, {80, 64, 89, 191}, {100, 64, 109, 191}});
  word->reject_map[2].setrej_poor_certainty();
  ASSERT_EQ(fix_fuzzy_spaces(&rig.instance, 1, &p.page), 1);
  std::vector<WERD_RES*> shown = p.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->source_word->blobs.length(), 2);
  EXPECT_EQ(shown[1]->source_word->blobs.length(), 3);
  EXPECT_FALSE(shown[0]->source_word->flag(W_LAST_IN_ROW));
  EXPECT_EQ(shown[1]->source_word->blank_count, 1);
  EXPECT_EQ(pass2.calls, 2);
  // The page's own word keeps its blobs; the split words own copies.
  WERD* original = static_cast<WERD*>(p.row->words.first());
  EXPECT_EQ(original->blobs.length(), 6);
}

TEST(FuzzySpaces, UniformSpacing) {
  WordOutputRig rig;
  WERD_RES even;
  rig.make(&even, "mnop", {{0, 64, 9, 191}, {20, 64, 29, 191}, {40, 64, 49, 191}, {60, 64, 69, 191}});
  EXPECT_TRUE(uniformly_spaced(&rig.instance, &even, nullptr));
  WERD_RES gap;
  rig.make(&gap, "mnop", {{0, 64, 9, 191}, {12, 64, 21, 191}, {24, 64, 33, 191}, {90, 64, 99, 191}});
  EXPECT_FALSE(uniformly_spaced(&rig.instance, &gap, nullptr));  // 56 against gaps of 2
}

}  // namespace
