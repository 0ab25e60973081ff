/*
 * Builds rows of rectangular blobs with exact gaps and checks how the revision of proportional
 * words splits, joins or re-flags them. A fixture sets the kerning and space size of the block and
 * a flat baseline for the row, then appends words from left to right. The tests run the revision
 * on that row and compare the blob counts of the words and the fuzzy flags that remain. The gaps
 * are chosen against the kerning and space of the block, so changing a coordinate can change the
 * expected outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "textord/box_run_words.h"
#include "textord/pitch_fields.h"
#include "textord/word_revision.h"
#include "words14_builders.h"

namespace {

// The order is left, right, bottom, top, while RectBlob takes left, bottom, right, top.
struct Blob {
  int left, right, bottom, top;
};

// The instance is set up with a pointer to the engine, so the engine is declared first and
// destroyed last.
struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  TEXT_ROW row;
  Fixture(float kern = 2, float space = 8) {
    instance.init(&engine);
    block_kern_size(&block) = kern;
    block_space_size(&block) = space;
    QUAD_SPLINE flat;
    int32_t starts[2] = {-1000, 30000};
    double coefficients[3] = {0, 0, 0};
    EXPECT_EQ(flat.build(1, starts, coefficients), 1);
    // The row has an x-height of 20, ascenders of 10 and descenders of -6 over a baseline at 0, so
    // squares of side 20 sit exactly in the x-height band.
    EXPECT_EQ(row.init_from_baseline(flat, int16_t(kern), int16_t(space), 20, 10, -6), 1);
  }
  void Word(const std::vector<Blob>& blobs, uint16_t flags = 0) {
    C_BLOB_LIST list;
    for (const Blob& b : blobs) list.append_element(RectBlob(b.left, b.bottom, b.right, b.top));
    WERD* w = new WERD;
    ASSERT_EQ(w->init(&list, 1, nullptr, 1), 1);
    w->flags |= flags;
    row.words.append_element(w);
    // Recomputed after each word, so that the row's box covers it before the revision runs. A
    // failed ASSERT in here leaves only this method, and the test goes on.
    ASSERT_EQ(row.recalc_bounding_box(), 1);
  }
  // Squares of side 20 from x with the given inner gaps.
  void Squares(int x, const std::vector<int>& gaps, uint16_t flags = 0) {
    // There is one more square than there are gaps: {1, 1, 1} from x = 0 gives four squares that
    // end at 83.
    std::vector<Blob> blobs{{x, x + 20, 0, 20}};
    for (int g : gaps) {
      x += 20 + g;
      blobs.push_back({x, x + 20, 0, 20});
    }
    Word(blobs, flags);
  }
  std::vector<int> BlobCounts() const {
    std::vector<int> v;
    for_each_element<WERD>(row.words, [&](WERD* w) { v.push_back(w->blobs.length()); });
    return v;
  }
  int Flagged(uint16_t flag) const {
    int n = 0;
    for_each_element<WERD>(row.words, [&](WERD* w) { n += w->flag(flag); });
    return n;
  }
};

// Words of one blob have no inner gaps to compare the word gaps with. The last two arguments are
// the row's word gaps and words, here 3 and 4.
TEST(WordRevision, RowsOfOneBlobWordsStayAsTheyAre) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.Squares(i * 30, {}, W_FUZZY_NON_SPACE);
  ASSERT_EQ(revise_prop_row_words(&f.instance, &f.block, &f.row, 3, 4), 1);
  EXPECT_EQ(f.BlobCounts(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(f.Flagged(W_FUZZY_NON_SPACE), 4);
}

TEST(WordRevision, TightLettersKeepTheirFlags) {
  Fixture f;
  f.Squares(0, {1, 1, 1}, W_FUZZY_NON_SPACE);
  f.Squares(113, {1, 1}, W_FUZZY_NON_SPACE);  // a gap of 30
  ASSERT_EQ(revise_prop_row_words(&f.instance, &f.block, &f.row, 1, 2), 1);
  EXPECT_EQ(f.BlobCounts(), (std::vector<int>{4, 3}));
  EXPECT_EQ(f.Flagged(W_FUZZY_NON_SPACE), 2);
}

TEST(WordRevision, WideLetterGapSplitsTheWord) {
  Fixture f;  // kerning 2, space 8
  // The first five squares end at 108, and the gap of 14, well over the space of 8, puts the sixth
  // at 122. It becomes a word of its own without the first-in-row flag.
  f.Squares(0, {2, 2, 2, 2, 14}, W_FIRST_IN_ROW | W_FUZZY_NON_SPACE);
  f.Squares(200, {}, W_LAST_IN_ROW);
  ASSERT_EQ(revise_prop_row_words(&f.instance, &f.block, &f.row, 1, 2), 1);
  EXPECT_EQ(f.BlobCounts(), (std::vector<int>{5, 1, 1}));
  WERD* first = f.row.words.first_word();
  WERD* second = static_cast<WERD*>(first->next);
  EXPECT_EQ(second->bounding_box().left, 122);
  EXPECT_TRUE(first->flag(W_FIRST_IN_ROW));
  EXPECT_FALSE(second->flag(W_FIRST_IN_ROW));
  EXPECT_FALSE(first->flag(W_LAST_IN_ROW));
  // Every word gap is now far over the letter gaps: no doubtful non-spaces.
  EXPECT_EQ(f.Flagged(W_FUZZY_NON_SPACE), 0);
}

TEST(WordRevision, NarrowWordGapJoinsTheWords) {
  Fixture f(4, 12);
  int x = 0;
  std::vector<int> gaps_after = {30, 5, 30, 30};
  for (size_t i = 0; i < 5; ++i) {
    f.Squares(x, {4, 4}, i == 4 ? W_LAST_IN_ROW : 0);
    // A word of three squares with two gaps of 4 is 68 wide. The second and third words are only 5
    // apart, close to the letter gap of 4, so they join into one of six blobs.
    x += 68 + (i < gaps_after.size() ? gaps_after[i] : 0);
  }
  ASSERT_EQ(revise_prop_row_words(&f.instance, &f.block, &f.row, 4, 5), 1);
  EXPECT_EQ(f.BlobCounts(), (std::vector<int>{3, 6, 3, 3}));
  EXPECT_TRUE(static_cast<WERD*>(f.row.words.last)->flag(W_LAST_IN_ROW));
  // Long words with the block's space far under the gap are not joined.
  Fixture g(4, 12);
  block_pr_space(&g.block) = 2;
  block_pr_nonspace(&g.block) = 1;
  // Eight squares with gaps of 4 end at 188 and the next word starts at 193. This is the same gap
  // of 5 that was joined above, but here the words stay apart.
  g.Squares(0, {4, 4, 4, 4, 4, 4, 4});
  g.Squares(193, {4, 4, 4, 4, 4, 4, 4});
  g.Squares(411, {4, 4});
  g.Squares(509, {4, 4});
  ASSERT_EQ(revise_prop_row_words(&g.instance, &g.block, &g.row, 3, 4), 1);
  EXPECT_EQ(g.BlobCounts(), (std::vector<int>{8, 8, 3, 3}));
}

TEST(WordRevision, MisplacedTallBlobsLoseTheFuzzyNonSpace) {
  // x-height 20, ascenders 10, descenders 6: tolerance 3.
  Fixture f;
  for (int i = 0; i < 4; ++i) f.Squares(i * 100, {3, 3}, W_FUZZY_NON_SPACE);
  // These blobs start 8 above the baseline, beyond the tolerance of 3, and reach up to 30. Their
  // gap of 3 is the same as in the other words, so the flag is lost because of position and not
  // spacing.
  std::vector<Blob> odd{{400, 412, 8, 30}, {415, 427, 8, 30}};
  f.Word(odd, W_FUZZY_NON_SPACE);
  review_fuzzy_non_spaces(&f.instance, &f.row);
  EXPECT_EQ(f.Flagged(W_FUZZY_NON_SPACE), 4);
  EXPECT_FALSE(static_cast<WERD*>(f.row.words.last)->flag(W_FUZZY_NON_SPACE));

  // Without a badly placed blob nothing changes.
  Fixture g;
  for (int i = 0; i < 5; ++i) g.Squares(i * 100, {3, 3}, W_FUZZY_NON_SPACE);
  review_fuzzy_non_spaces(&g.instance, &g.row);
  EXPECT_EQ(g.Flagged(W_FUZZY_NON_SPACE), 5);
}

TEST(WordRevision, NullArgumentsAndEmptyRows) {
  Fixture f;
  EXPECT_EQ(revise_prop_row_words(&f.instance, nullptr, &f.row, 0, 0), -13);
  EXPECT_EQ(revise_prop_row_words(&f.instance, &f.block, &f.row, 0, 0), 1);
  // This function returns no status, so for a null or empty row the test only shows that the call
  // comes back.
  review_fuzzy_non_spaces(&f.instance, nullptr);
  review_fuzzy_non_spaces(&f.instance, &f.row);
}

}  // namespace
