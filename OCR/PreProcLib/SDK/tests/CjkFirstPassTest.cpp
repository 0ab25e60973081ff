// The CJK first pass: the merge decision on scripted certainties, merged
// candidates built from page words, and words read by the classifier double.
// The Japanese, Chinese and Korean data are not built here, so the readings
// use the English set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/cjk_first_pass.h"
#include "ccmain/first_pass.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "word_recogniser_rig.h"

namespace {

namespace rig = recogniser_rig;

#define REQUIRE_DATA() ASSERT_TRUE(rig::Data().ok) << "English language data did not load"

using rig::Flat;

CJK_MERGE_SCORES Scores(std::vector<float> a, std::vector<float> p, std::vector<float> r, float q = kCjkUnread) {
  CJK_MERGE_SCORES s;
  s.n = static_cast<int32_t>(a.size());
  s.run_length = s.n - 1;
  for (int32_t i = 0; i < s.n; ++i) {
    s.a[i] = a[i];
    s.p[i] = p[i];
    s.r[i] = i < static_cast<int32_t>(r.size()) ? r[i] : kCjkUnread;
  }
  for (int32_t i = 0; i <= s.n; ++i) s.exists[i] = i < s.n;
  s.q = q;
  return s;
}

TEST(CjkMergeDecision, Table) {
  struct Row {
    const char* what;
    CJK_MERGE_SCORES s;
    int32_t count;
    bool turned;
  };
  std::vector<Row> rows;
  // A single word: nothing to merge, the turned reading not better.
  rows.push_back({"single", Scores({-2}, {-2}, {-2.5f}), 0, false});
  // The first two merged read best: they join.
  rows.push_back({"two join", Scores({-3, -3.2f}, {-3.5f, -1.0f}, {-6, -6}), 1, false});
  // ... unless words 1 and 2 merged (q) and the first alone both read
  // clearly better than the first two merged.
  {
    CJK_MERGE_SCORES s = Scores({-1.2f, -1.1f}, {-3.5f, -3.0f}, {-6, -6}, -1.0f);
    s.word1_exists = true;
    s.word1_run_length = 1;
    rows.push_back({"q beats the pair", s, 0, false});
    s.q = -2.0f;  // 1.0 better only: the pair stays
    rows.push_back({"q not clearly better", s, 1, false});
  }
  // A two-word run whose pieces read about as well as the pair: they join.
  rows.push_back({"pieces as good as the pair", Scores({-1.0f, -1.2f}, {-1.2f, -1.4f}, {-6, -6}), 1, false});
  {
    CJK_MERGE_SCORES s = Scores({-1.0f, -1.2f}, {-1.2f, -1.4f}, {-6, -6});
    s.q = -1.0f;  // the pair is not above q
    rows.push_back({"pair below q", s, 0, false});
    s.word1_exists = true;  // word 1 ends its own run: 0.8 suffices
    s.word1_run_length = 0;
    rows.push_back({"word 1 alone", s, 1, false});
  }
  // The chosen count's word is not on the page.
  {
    CJK_MERGE_SCORES s = Scores({-3, -3.2f}, {-3.5f, -1.0f}, {-6, -6});
    s.exists[1] = false;
    rows.push_back({"missing word", s, 0, false});
  }
  // The turned first word reads at least 1 better than the merge and above -4.
  rows.push_back({"turned", Scores({-3.5f}, {-3.5f}, {-2.5f}), 0, true});
  rows.push_back({"turned below -4", Scores({-5.5f}, {-5.5f}, {-4.5f}), 0, false});
  rows.push_back({"turned far better", Scores({-9.0f}, {-9.0f}, {-5.5f}), 0, true});
  // A merge whose pieces turned all read better than it.
  rows.push_back({"turned pieces", Scores({-3, -3.2f}, {-3.5f, -3.0f}, {-2.4f, -2.3f}), 1, true});
  for (const Row& r : rows) {
    bool turned = !r.turned;
    EXPECT_EQ(r.count, choose_cjk_merge(r.s, &turned)) << r.what;
    EXPECT_EQ(r.turned, turned) << r.what;
  }
  EXPECT_EQ(1, cjk_best_prefix(Scores({-1, -1, -1}, {-2, -1, -1}, {})));  // the first on ties
}

// A row of page words standing on y = 100 with x-height 30.
struct CjkPage {
  rig::Scripted s;
  TEXT_ROW row;
  std::vector<WERD*> words;
  std::vector<WERD_RES*> results;
  PAGE_RESULT page;
  ROW_RES* row_result = nullptr;
  explicit CjkPage(const std::vector<int>& blob_counts) {
    Flat(&row.baseline, 100);
    row.x_height = 30;
    row.ascender_rise = 12;
    row.descender_drop = -9;
    auto* block = new BLOCK_RESULT;
    page.block_results.append_element(block);
    row_result = new ROW_RES;
    block->row_results.append_element(row_result);
    int x = 100;
    for (int n : blob_counts) {
      WERD* w = RectWord(x, n, 20, "", 100, 30);
      x += n * 22 + 30;
      row.words.append_element(w);
      words.push_back(w);
      auto* result = new WERD_RES(w, 30);
      row_result->word_results.append_element(result);
      results.push_back(result);
    }
    s.e.instance.dict_word_hook = [](void*, sdk_instance*, const WORD_CHOICE*, int32_t* type) {
      *type = 0;
      return 1;
    };
    s.e.instance.ambiguity_hook = [](void*, sdk_instance*, WORD_CHOICE*, uint8_t* none) {
      *none = 1;
      return 1;
    };
    s.e.engine.first_pass_steps.check_word_for_adaption = [](Recognizer*, sdk_instance*, WERD_RES*, uint16_t,
                                                              uint8_t* adaptable) {
      *adaptable = 0;
      return 1;
    };
  }
  ~CjkPage() {
    s.e.instance.dict_word_hook = nullptr;
    s.e.instance.ambiguity_hook = nullptr;
    s.e.engine.first_pass_steps = FIRST_PASS_STEPS();
  }
  std::string Text(const WERD_RES* r) const {
    return r->best_choice ? rig::TextOf(s.e.recogniser, *r->best_choice) : "-";
  }
};

TEST(CjkFirstPass, AWordIsReadOnceUnderItsRowAndFinished) {
  REQUIRE_DATA();
  CjkPage p({3});
  p.s.reader.other = rig::Reading{"a", 0.5f, -0.5f};
  const int32_t tallied = p.s.e.instance.second_pass.certainty_count[0];
  ASSERT_EQ(1, run_word_first_pass_cjk(&p.s.e.recogniser, &p.s.e.instance, p.results[0], &p.row, nullptr, 0, nullptr,
                                       nullptr, nullptr));
  EXPECT_EQ("aaa", p.Text(p.results[0]));
  EXPECT_EQ(0, p.results[0]->failed);
  EXPECT_EQ(3, p.results[0]->reject_map.length());
  ASSERT_TRUE(p.results[0]->best_choice->blob_choices);
  EXPECT_EQ(3, p.results[0]->best_choice->blob_choices->length());
  EXPECT_EQ(tallied + 1, p.s.e.instance.second_pass.certainty_count[0]);
  // Each blob read as one piece: join markers -100.
  for (SLINK* b = p.words[0]->blobs.first(); b; b = b->next == p.words[0]->blobs.first() ? nullptr : b->next)
    EXPECT_EQ(-100, static_cast<C_BLOB*>(b)->cell_join_count);
}

TEST(CjkFirstPass, ABlankReadingGetsFailureRejectsAndNoFontVotes) {
  REQUIRE_DATA();
  CjkPage p({3});
  p.s.reader.other = rig::Reading{" ", 0.5f, -0.5f};
  p.results[0]->italic_votes = 4;
  ASSERT_EQ(1, run_word_first_pass_cjk(&p.s.e.recogniser, &p.s.e.instance, p.results[0], &p.row, nullptr, 0, nullptr,
                                       nullptr, nullptr));
  EXPECT_EQ(1, p.results[0]->failed);
  EXPECT_EQ(0, p.results[0]->finished);
  ASSERT_GT(p.results[0]->reject_map.length(), 0);
  for (int16_t i = 0; i < p.results[0]->reject_map.length(); ++i)
    EXPECT_TRUE(p.results[0]->reject_map[i].words[0] & REJECT_FLAGS::R_RECOG_FAILURE);
  EXPECT_EQ(4, p.results[0]->italic_votes);
}

TEST(CjkFirstPass, AWordWithoutBlobsIsLeftAsItIs) {
  REQUIRE_DATA();
  CjkPage p({0});
  EXPECT_EQ(1, run_word_first_pass_cjk(&p.s.e.recogniser, &p.s.e.instance, p.results[0], &p.row, nullptr, 0, nullptr,
                                       nullptr, nullptr));
  EXPECT_EQ(nullptr, p.results[0]->best_choice);
  EXPECT_EQ(0, p.s.reader.calls);
}

TEST(CjkFirstPass, MergedCandidatesHoldOneBlob) {
  REQUIRE_DATA();
  CjkPage p({2, 1});
  WERD_RES* both[2] = {p.results[0], p.results[1]};
  MERGED_CANDIDATE c;
  ASSERT_EQ(1, build_merged_word_candidate(&p.s.e.instance, both, 2, &p.row, nullptr, &p.s.e.recogniser, false, &c));
  ASSERT_TRUE(c.word && c.copy && c.chop && c.transform);
  ASSERT_EQ(1, c.word->blobs.length());
  auto* blob = static_cast<C_BLOB*>(c.word->blobs.first());
  EXPECT_EQ(3, blob->outlines.length());
  BOX16 box = blob->bounding_box();
  EXPECT_EQ(100, box.left);
  EXPECT_EQ(100, box.bottom);
  EXPECT_EQ(130, box.top);
  EXPECT_EQ(&c.word->line_fits[3], c.word->current_line_fit);
  EXPECT_EQ(0, c.word->rerow_flag);
  // The sources keep their blobs.
  EXPECT_EQ(2, p.words[0]->blobs.length());
  // Turned a quarter turn about its box's centre: 20 wide, 30 high -> 30 wide, 20 high.
  MERGED_CANDIDATE t;
  ASSERT_EQ(1, build_merged_word_candidate(&p.s.e.instance, &both[1], 1, &p.row, nullptr, &p.s.e.recogniser, true, &t));
  BOX16 turned = static_cast<C_BLOB*>(t.word->blobs.first())->bounding_box();
  EXPECT_EQ(30, turned.right - turned.left);
  EXPECT_EQ(20, turned.top - turned.bottom);
  EXPECT_EQ(1, t.word->rerow_flag);
  // No blobs at all: nothing made.
  CjkPage empty({0});
  MERGED_CANDIDATE none;
  ASSERT_EQ(1, build_merged_word_candidate(&empty.s.e.instance, &empty.results[0], 1, &empty.row, nullptr,
                                           &empty.s.e.recogniser, false, &none));
  EXPECT_EQ(nullptr, none.word);
  EXPECT_EQ(nullptr, none.chop);
}

TEST(CjkFirstPass, TheFirstWordOfARunIsRebuiltAndRead) {
  REQUIRE_DATA();
  CjkPage p({1, 1, 1});
  p.words[0]->rerow_mark = 1;
  p.words[0]->rerow_value = 2;
  // Every candidate reads alike: the first word alone stays, untouched.
  p.s.reader.other = rig::Reading{"a", 0.5f, -0.5f};
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(p.results[0], it.word);
  ASSERT_EQ(1, run_word_first_pass_cjk(&p.s.e.recogniser, &p.s.e.instance, p.results[0], &p.row, nullptr, 0, nullptr,
                                       nullptr, &it));
  EXPECT_EQ(p.results[0], it.word);  // the iterator is put back
  EXPECT_EQ(1, p.words[0]->rerow_mark);
  EXPECT_EQ(0, p.words[0]->rerow_value);
  EXPECT_EQ(0, p.words[0]->rerow_flag);
  EXPECT_EQ(1, p.words[0]->blobs.length());
  EXPECT_EQ(1, p.words[1]->blobs.length());  // the following pieces keep their blobs
  EXPECT_EQ(&p.words[0]->line_fits[3], p.words[0]->current_line_fit);
  EXPECT_EQ("a", p.Text(p.results[0]));
}

TEST(CjkFirstPass, BadArguments) {
  REQUIRE_DATA();
  CjkPage p({1});
  EXPECT_EQ(-13, run_word_first_pass_cjk(nullptr, &p.s.e.instance, p.results[0], &p.row, nullptr, 0, nullptr, nullptr,
                                         nullptr));
  EXPECT_EQ(-13, run_word_first_pass_cjk(&p.s.e.recogniser, &p.s.e.instance, p.results[0], nullptr, nullptr, 0,
                                         nullptr, nullptr, nullptr));
  EXPECT_EQ(-13, decide_cjk_word_merge(nullptr, p.results[0], &p.row, nullptr, nullptr, &p.s.e.recogniser));
  MERGED_CANDIDATE c;
  EXPECT_EQ(-13, build_merged_word_candidate(&p.s.e.instance, nullptr, 1, &p.row, nullptr, nullptr, false, &c));
}

}  // namespace
