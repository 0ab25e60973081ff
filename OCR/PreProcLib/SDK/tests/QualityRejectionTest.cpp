/*
 * Checks the rejection of poor pages, blocks, rows and words, and the lifting of rejects again on
 * good pages. Whole pages are built from word plans: blocks first, then the page result, then
 * recognised parts and rejects, and last the counts, since the rejection calls weigh counts
 * gathered beforehand. Single words are measured against a fresh copy of their own segmentation,
 * so that any difference in a blob is one the test put there. Each test then reads back the reject
 * map, whose flag words tell which rule marked a position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/quality_rejection.h"
#include "word_output_support.h"

namespace unit_QualityRejectionTest {

namespace {

using word_output_test::NormBox;
using word_output_test::WordOutputRig;

// A word of a hand-built page: its text and how many of its first
// characters are rejected.
struct WordPlan {
  std::string text;
  // Must not exceed the text's length, as finish() uses 0 to rejects - 1 as indexes into the
  // word's reject map.
  int rejects;
};
typedef std::vector<WordPlan> RowWords;

// Call add_block() for each block, then finish() once. The blocks member stands first so that it
// is destroyed after page, which is initialised from its address.
struct QualityPage {
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;

  void add_block(const std::vector<RowWords>& rows) {
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("b", 1, 0, 20, 0, 0, 2000, 200);
    for (const RowWords& words : rows) {
      TEXT_ROW* row = new TEXT_ROW;
      // A single spline piece with zero coefficients spans the whole coordinate range, so every
      // word stands on a level baseline at y 0.
      const int32_t starts[2] = {-32000, 32000};
      const double flat[3] = {0.0, 0.0, 0.0};
      row->init_from_spline(1, starts, flat, 0, 20, 20.0f, 8.0f, -6.0f);
      float left = 0;
      for (size_t i = 0; i < words.size(); ++i) {
        int n = static_cast<int>(words[i].text.size());
        // Each character takes 10 units and each gap 20: "ab", "c", "wxyzw" start at 0, 40 and 70.
        // The third argument is 0 for a row's first word and 1 for the others, which have a space
        // before them.
        row->words.append_element(WordOutputRig::page_word(left, 10.0f * n, i == 0 ? 0 : 1, 0, n));
        left += 10.0f * n + 20;
      }
      block->rows.append_element(row);
    }
    blocks.append_element(block);
  }
  // Recognised parts, the rejects, and the page's counts.
  void finish(WordOutputRig& rig, const std::vector<WordPlan>& all) {
    ASSERT_EQ(page.init(&blocks), 1);
    std::vector<std::string> texts;
    for (const WordPlan& w : all) texts.push_back(w.text);
    rig.fill_page(&page, texts);
    PAGE_RESULT_ITERATOR it(&page);
    size_t i = 0;
    for (WERD_RES* w = it.restart_page(); w; w = it.forward(), ++i)
      for (int k = 0; k < all[i].rejects; ++k) w->reject_map[static_cast<int16_t>(k)].setrej_poor_certainty();
    // A second walk, because the counts must see the finished reject maps; rej_stat_word() works
    // on the word the iterator stands at.
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) it.rej_stat_word();
  }
  // Uses an iterator of its own, so the one handed to the tested call is not moved. The pointers
  // refer to words held by the page and must not outlive it.
  std::vector<WERD_RES*> words() {
    std::vector<WERD_RES*> out;
    PAGE_RESULT_ITERATOR it(&page);
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) out.push_back(w);
    return out;
  }
};

// Looks only at the second flag word, where the page, block and row marks lie. Reasons such as
// R_CRUNCH or R_POOR_CERTAINTY sit in words[0] and cannot be asked for here. With several bits
// given, one of them is enough.
bool any_flag(WERD_RES* w, uint16_t word1_bits) {
  for (int16_t i = 0; i < w->reject_map.length(); ++i)
    if (w->reject_map[i].words[1] & word1_bits) return true;
  return false;
}

TEST(QualityRejection, OutlineErrors) {
  WordOutputRig rig;
  struct Case {
    char c;
    int32_t outlines, errors;
  } cases[] = {{'i', 1, 1}, {'%', 3, 0}, {'a', 2, 1}, {'a', 1, 0}, {':', 2, 0}, {' ', 4, 0}, {'|', 0, 0}, {'x', 0, 1}};
  for (const Case& c : cases) {
    // Starts at -1, a value no case expects, so a call that writes nothing fails even where 0
    // errors are wanted.
    int32_t e = -1;
    outline_error_count(&rig.instance, c.c, c.outlines, &e);
    EXPECT_EQ(e, c.errors) << c.c << " " << c.outlines;
  }
}

// 66 rejects in 100 characters: every word is rejected as part of the page.
TEST(QualityRejection, PageRejected) {
  WordOutputRig rig;
  QualityPage p;
  std::vector<WordPlan> all;
  // Six words wholly rejected give 60, the seventh adds 6, and the last three stay clean, so all
  // three kinds of word meet the page rule.
  for (int i = 0; i < 10; ++i) all.push_back({"mnopmnopmn", i < 6 ? 10 : (i == 6 ? 6 : 0)});
  p.add_block({RowWords(all.begin(), all.end())});
  p.finish(rig, all);
  ASSERT_EQ(p.page.char_count, 100);
  ASSERT_EQ(p.page.rej_count, 66);
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(doc_and_block_rejection(&rig.instance, &it, false), 1);
  EXPECT_EQ(p.page.rejected, 1);
  for (WERD_RES* w : p.words()) {
    // Once the page as a whole is rejected, no block or row marks are added.
    EXPECT_FALSE(any_flag(w, REJECT_FLAGS::R_BLOCK | REJECT_FLAGS::R_ROW));
    // Positions not yet rejected get the page mark (by default only those).
    EXPECT_EQ(w->reject_map.accept_count(), 0);
  }
  // The last word was clean and so carries the page mark; the first was fully rejected beforehand
  // and keeps only its earlier reason.
  EXPECT_TRUE(p.words()[9]->reject_map[0].words[1] & REJECT_FLAGS::R_DOC);
  EXPECT_FALSE(p.words()[0]->reject_map[0].words[1] & REJECT_FLAGS::R_DOC);
}

// A block with 5 rejects in 8 characters: a clean word of two is spared, a
// clean word of one is rejected, the rejected word beside it gets the
// doubtful space.
TEST(QualityRejection, BlockRejected) {
  WordOutputRig rig;
  QualityPage p;
  std::vector<WordPlan> all = {{"ab", 0}, {"c", 0}, {"wxyzw", 5}};
  p.add_block({RowWords(all.begin(), all.end())});
  p.finish(rig, all);
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(doc_and_block_rejection(&rig.instance, &it, false), 1);
  std::vector<WERD_RES*> w = p.words();
  EXPECT_FALSE(any_flag(w[0], REJECT_FLAGS::R_BLOCK));
  EXPECT_EQ(w[0]->reject_map.accept_count(), 2);
  EXPECT_TRUE(any_flag(w[1], REJECT_FLAGS::R_BLOCK));
  EXPECT_EQ(w[1]->reject_map.accept_count(), 0);
  EXPECT_EQ(w[1]->reject_spaces, 0);  // the word before it was spared
  EXPECT_EQ(w[2]->reject_spaces, 1);  // two rejected words, one space between
  // The page has the same 5 of 8 rejects as its only block, 62.5 %, and still passes, while the 66
  // % of PageRejected did not.
  EXPECT_EQ(p.page.rejected, 0);

  // Without keeping perfect words every word of the block goes.
  WordOutputRig rig2;
  // A second rig and page are needed, since the first call has already changed the reject maps of
  // p.
  rig2.engine.block_keep_perfect_words = false;
  QualityPage q;
  q.add_block({RowWords(all.begin(), all.end())});
  q.finish(rig2, all);
  PAGE_RESULT_ITERATOR it2(&q.page);
  ASSERT_EQ(doc_and_block_rejection(&rig2.instance, &it2, false), 1);
  EXPECT_EQ(q.words()[0]->reject_map.accept_count(), 0);
}

TEST(QualityRejection, RowsByTheirWholeWordShare) {
  struct Case {
    std::vector<WordPlan> bad_row;
    bool rejected;
  } cases[] = {
      // 5 of 10 rejected, 4 of them in a wholly rejected word (80 %): left alone.
      {{{"mnop", 4}, {"uvwxyz", 1}}, false},
      // 5 of 10, 3 in a wholly rejected word (60 %): the row is rejected.
      {{{"mno", 3}, {"suvwxyz", 2}}, true},
  };
  for (const Case& c : cases) {
    WordOutputRig rig;
    QualityPage p;
    std::vector<WordPlan> clean = {{"mnopsuvwxy", 0}};
    // The clean row of ten brings the block and the page down to 5 rejects in 20, 25 %, so that
    // only the row rule can act.
    p.add_block({c.bad_row, clean});
    std::vector<WordPlan> all = c.bad_row;
    all.push_back(clean[0]);
    p.finish(rig, all);
    PAGE_RESULT_ITERATOR it(&p.page);
    ASSERT_EQ(doc_and_block_rejection(&rig.instance, &it, false), 1);
    std::vector<WERD_RES*> w = p.words();
    // Only positions not yet rejected get the row mark.
    EXPECT_EQ(any_flag(w[1], REJECT_FLAGS::R_ROW), c.rejected);
    // Both second words start with 5 accepted characters, 6 - 1 and 7 - 2, so 5 means untouched
    // and 0 means the row took them.
    EXPECT_EQ(w[1]->reject_map.accept_count(), c.rejected ? 0 : 5);
    EXPECT_FALSE(any_flag(w[2], REJECT_FLAGS::R_ROW | REJECT_FLAGS::R_BLOCK));
    EXPECT_EQ(w[2]->reject_map.accept_count(), 10);
  }
}

TEST(QualityRejection, RowFractionRuleOnGoodPages) {
  WordOutputRig rig;
  rig.engine.row_fraction_rule_off = 0;
  rig.engine.row_fraction_limit = 0.5;
  QualityPage p;
  // Neither word is wholly rejected, so the row's 5 rejects in 10 are not excused by a whole-word
  // share.
  std::vector<WordPlan> bad = {{"mno", 2}, {"suvwxyz", 3}};
  std::vector<WordPlan> clean = {{"mnopsuvwxy", 0}};
  p.add_block({bad, clean});
  p.finish(rig, {bad[0], bad[1], clean[0]});
  PAGE_RESULT_ITERATOR it(&p.page);
  ASSERT_EQ(doc_and_block_rejection(&rig.instance, &it, true), 1);
  std::vector<WERD_RES*> w = p.words();
  // The mark can show only because one of the three characters was still accepted; positions
  // already rejected do not receive it.
  EXPECT_TRUE(any_flag(w[0], REJECT_FLAGS::R_ROW));   // 2/3 > 0.5
  EXPECT_FALSE(any_flag(w[1], REJECT_FLAGS::R_ROW));  // 3/7 is not
  EXPECT_EQ(w[1]->reject_map.accept_count(), 4);
}

// (Texts keep clear of the fixture set's long "abcdefghijklmn" entry.)
// A word whose blobs came through recognition unchanged, against one blob
// that recognition changed.
struct MeasuredWord {
  WordOutputRig rig;
  WERD_RES word;
  explicit MeasuredWord(const std::string& text) {
    std::vector<NormBox> boxes;
    for (size_t i = 0; i < text.size(); ++i) boxes.push_back(NormBox{20.0f * i, 74, 20.0f * i + 12, 160});
    rig.make(&word, text, boxes);
    delete_werd(word.outword);
    // Cleared at once, so the word holds no dangling pointer if the copy fails. On success the
    // word takes over the copy.
    word.outword = nullptr;
    WERD* copy = nullptr;
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(fresh_segmentation_copy(&rig.instance, &word, &rig.row_res, &copy), 1);
    word.outword = copy;
  }
  // The index must be below the blob count. The added outline is 2 by 2 and lies inside the blob's
  // box, so the box stays the same and only the outlines differ.
  void change_blob(int index) {
    POLY_BLOB* blob = static_cast<POLY_BLOB*>(word.outword->blobs.first());
    for (int i = 0; i < index; ++i) blob = static_cast<POLY_BLOB*>(blob->next);
    BOX16 box = blob->bounding_box();
    blob->outlines.append_element(reject_test::Box(box.left + 1, box.bottom + 1, box.left + 3, box.bottom + 3));
  }
};

TEST(QualityRejection, UnchangedBlobsAndCharQuality) {
  MeasuredWord m("mno");
  int16_t count = -1;
  ASSERT_EQ(count_unchanged_blobs(&m.rig.instance, &m.word, &m.rig.row_res, &count), 1);
  EXPECT_EQ(count, 3);
  m.change_blob(1);
  ASSERT_EQ(count_unchanged_blobs(&m.rig.instance, &m.word, &m.rig.row_res, &count), 1);
  EXPECT_EQ(count, 2);
  int32_t errors = -1;
  ASSERT_EQ(word_outline_errors(&m.rig.instance, &m.word, &errors), 1);
  EXPECT_EQ(errors, 1);  // an n with two outlines
  m.word.reject_map[2].setrej_poor_certainty();
  int16_t match = -1, accepted = -1;
  ASSERT_EQ(word_char_quality(&m.rig.instance, &m.word, &m.rig.row_res, &match, &accepted), 1);
  // The changed n drops out, leaving positions 0 and 2; position 2 is rejected, so just one match
  // is also accepted.
  EXPECT_EQ(match, 2);
  EXPECT_EQ(accepted, 1);
  // Both measures from one copy, as the page loop's final pass takes them.
  int16_t unchanged = -1;
  // Reset so that results left from the previous call cannot satisfy the checks below.
  match = accepted = -1;
  ASSERT_EQ(word_blob_and_char_quality(&m.rig.instance, &m.word, &m.rig.row_res, &unchanged, &match, &accepted), 1);
  EXPECT_EQ(unchanged, 2);
  EXPECT_EQ(match, 2);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(word_blob_and_char_quality(&m.rig.instance, &m.word, &m.rig.row_res, nullptr, &match, &accepted),
            VK_ERR_INVALID_PARAMETER);
}

TEST(QualityRejection, GoodQualityAcceptance) {
  MeasuredWord m("mno");
  m.change_blob(2);
  m.word.reject_map[0].setrej_permuter();        // recoverable
  m.word.reject_map[1].setrej_poor_certainty();  // not recoverable
  m.word.reject_map[2].setrej_permuter();        // recoverable, but its blob changed
  ASSERT_EQ(accept_good_quality_chars(&m.rig.instance, &m.word, &m.rig.row_res), 1);
  EXPECT_FALSE(m.word.reject_map[0].rejected());
  EXPECT_TRUE(m.word.reject_map[1].rejected());
  EXPECT_TRUE(m.word.reject_map[2].rejected());
}

TEST(QualityRejection, RejectedBlobsPutBack) {
  WordOutputRig rig;
  WERD_RES word;
  rig.make(&word, "ab", {{0, 64, 10, 192}, {40, 64, 50, 192}});
  POLY_BLOB* dot = new POLY_BLOB;
  // The dot spans 20 to 25, between a (0 to 10) and b (40 to 50), so it belongs in the middle of
  // the word.
  dot->outlines.append_element(reject_test::Box(20, 64, 25, 70));
  word.outword->rejected_blobs.append_element(dot);
  word.reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(insert_rejected_blobs(&rig.instance, &word), 1);
  EXPECT_STREQ(word.best_choice->text.string(), "a b");
  ASSERT_EQ(word.reject_map.length(), 3);
  EXPECT_FALSE(word.reject_map[0].rejected());
  EXPECT_TRUE(word.reject_map[1].words[0] & REJECT_FLAGS::R_CRUNCH);
  // The reject set on b at index 1 has moved to index 2 with its character; the map must shift
  // together with text and blobs.
  EXPECT_TRUE(word.reject_map[2].words[0] & REJECT_FLAGS::R_POOR_CERTAINTY);
  EXPECT_EQ(word.outword->blobs.length(), 3);
  EXPECT_TRUE(word.outword->rejected_blobs.is_empty());
  EXPECT_EQ(static_cast<POLY_BLOB*>(word.outword->blobs.first()->next)->bounding_box().left, 20);
  ASSERT_NE(word.best_choice->blob_choices, nullptr);
  EXPECT_EQ(word.best_choice->blob_choices->length(), 3);  // one list a character still
  EXPECT_EQ(word.best_choice->length(), 3);
}

TEST(QualityRejection, TooLongToRebuild) {
  WordOutputRig rig;
  WERD_RES word;
  std::vector<NormBox> boxes;
  std::string text(300, 'a');
  for (int i = 0; i < 300; ++i) boxes.push_back(NormBox{10.0f * i, 64, 10.0f * i + 5, 192});
  rig.make(&word, text, boxes);
  for (int i = 0; i < 300; ++i) {
    POLY_BLOB* dot = new POLY_BLOB;
    dot->outlines.append_element(reject_test::Box(10.0f * i + 6, 64, 10.0f * i + 8, 66));
    word.outword->rejected_blobs.append_element(dot);
  }
  // Putting back 300 dots would make 600 characters. The call still reports success but leaves
  // text, map and both blob lists as they were.
  ASSERT_EQ(insert_rejected_blobs(&rig.instance, &word), 1);
  EXPECT_EQ(word.best_choice->length(), 300);
  EXPECT_EQ(word.reject_map.length(), 300);
  EXPECT_EQ(word.outword->rejected_blobs.length(), 300);
}

TEST(QualityRejection, GoodPageAcceptsAgainAndRecounts) {
  WordOutputRig rig;
  rig.engine.tilde_crunching = false;
  QualityPage p;
  std::vector<WordPlan> all = {{"mno", 0}, {"mno", 0}};
  p.add_block({RowWords(all.begin(), all.end())});
  // finish() is not used here, because the outwords must be replaced and the rejects set before
  // the counts are taken.
  ASSERT_EQ(p.page.init(&p.blocks), 1);
  rig.fill_page(&p.page, {"mno", "mno"});
  PAGE_RESULT_ITERATOR it(&p.page);
  // The recognised words are the source as first segmented.
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    delete_werd(w->outword);
    w->outword = nullptr;
    ASSERT_EQ(fresh_segmentation_copy(&rig.instance, w, it.row, &w->outword), 1);
    w->reject_map[1].setrej_permuter();
  }
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) it.rej_stat_word();
  ASSERT_EQ(p.page.rej_count, 2);
  ASSERT_EQ(quality_based_rejection(&rig.instance, &it, true, 0.0f), 1);
  for (WERD_RES* w : p.words()) EXPECT_EQ(w->reject_map.accept_count(), 3);
  // The counts are taken afresh after acceptance: adding to the old ones would give 12 characters
  // and leave the 2 rejects standing.
  EXPECT_EQ(p.page.char_count, 6);
  EXPECT_EQ(p.page.rej_count, 0);

  // Not a good page: nothing accepted again.
  WordOutputRig rig2;
  rig2.engine.tilde_crunching = false;
  QualityPage q;
  q.add_block({RowWords(all.begin(), all.end())});
  q.finish(rig2, {{"mno", 0}, {"mno", 0}});
  for (WERD_RES* w : q.words()) w->reject_map[1].setrej_permuter();
  PAGE_RESULT_ITERATOR it2(&q.page);
  ASSERT_EQ(quality_based_rejection(&rig2.instance, &it2, false, 0.0f), 1);
  for (WERD_RES* w : q.words()) EXPECT_EQ(w->reject_map.accept_count(), 2);
}

TEST(QualityRejection, BadArguments) {
  WordOutputRig rig;
  EXPECT_EQ(quality_based_rejection(nullptr, nullptr, true, 0.0f), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(doc_and_block_rejection(&rig.instance, nullptr, true), VK_ERR_INVALID_PARAMETER);
  WERD_RES empty;
  // Starts at 5 so that the 0 expected below must have been written by the call.
  int16_t count = 5;
  EXPECT_EQ(count_unchanged_blobs(&rig.instance, &empty, &rig.row_res, &count), 1);
  EXPECT_EQ(count, 0);  // a word without blobs
  EXPECT_EQ(insert_rejected_blobs(&rig.instance, &empty), 1);
}

}  // namespace

}  // namespace unit_QualityRejectionTest
