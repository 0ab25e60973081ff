/*
 * Checks when a block's words are to be cut by a fixed gap between blobs, and how large that gap
 * limit is. Rows are built from spans of given widths and gaps, then one estimate writes a flag
 * and a limit. Small blocks of even, square characters switch the flag on; otherwise it is off,
 * and where the limit is checked it is 10000.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/blob_gap_estimate.h"
#include "words2_builders.h"

namespace {

struct Block {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  Block() {
    instance.init(&engine);
    block.block_x_height = 20;
    block.blob_size_limit = 30;
  }
  // The rows do not free the outline blobs of their boxes, so this has to happen while the row
  // list still exists.
  ~Block() { FreeRowBlobs(&block.row_list); }
  void Row(const std::vector<Span>& spans) { block.row_list.append_element(MakeSpanRow(spans, 20)); }
  // n squares of side 20, gap apart.
  void Squares(int n, int gap) {
    // Parentheses matter here: braces would make a vector of the two values n and 20 instead of n
    // copies.
    std::vector<int> widths(size_t(n), 20), gaps(size_t(n), gap);
    Row(LetterSpans(0, widths, gaps, 20));
  }
  // A failed ASSERT leaves only this helper, so the calling test still runs its own checks.
  void Estimate(bool* on, int32_t* limit) { ASSERT_EQ(estimate_block_blob_gap(&instance, &block, on, limit), 1); }
};

struct SquareCase {
  const char* name;
  int count, gap;
  bool filter;
  int32_t limit;
};

// With gaps of 6, nine blobs under the character filter get 9. Ten blobs get 8 with or without the
// filter, which fits 9 * 0.9 = 8.1 cut to a whole number.
TEST(BlobGapEstimate, RowsOfSquareCharactersAreCutPerBlob) {
  const SquareCase cases[] = {
      {"gaps of 3", 10, 3, false, 6},
      {"gaps of 6", 10, 6, false, 8},
      {"nine with a character filter", 9, 6, true, 9},
      {"character filter but ten blobs", 10, 6, true, 8},
  };
  for (const SquareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Block b;
    b.instance.character_filter_flag = c.filter;
    b.Squares(c.count, c.gap);
    bool on = false;
    int32_t limit = 0;
    b.Estimate(&on, &limit);
    EXPECT_TRUE(on);
    EXPECT_EQ(limit, c.limit);
  }
}

TEST(BlobGapEstimate, RowsWithoutGapsUseAnEmptyGapHistogram) {
  Block b;
  for (int i = 0; i < 3; ++i) b.Squares(1, 0);
  bool on = false;
  int32_t limit = 0;
  b.Estimate(&on, &limit);
  EXPECT_TRUE(on);
  // 4 * 0.9 = 3.6, cut to 3.
  EXPECT_EQ(limit, 3);  // gm 0: (int)(0 + 8) / 2 = 4, then 0.9 of it
}

TEST(BlobGapEstimate, OtherBlocksKeepProportionalWords) {
  {
    SCOPED_TRACE("a hundred blob boxes");
    Block b;
    // The same rows of ten with gaps of 3 that switch the flag on when there is just one; only the
    // total of 100 boxes differs.
    for (int i = 0; i < 10; ++i) b.Squares(10, 3);
    // Starts as true so that the check proves the call wrote false.
    bool on = true;
    int32_t limit = 0;
    b.Estimate(&on, &limit);
    EXPECT_FALSE(on);
    EXPECT_EQ(limit, 10000);
  }
  {
    SCOPED_TRACE("uneven heights");
    Block b;
    b.Row(LetterSpans(0, {20, 20, 20, 20}, {3, 3, 3}, 20));
    b.Row(LetterSpans(0, {20, 20, 20, 20}, {3, 3, 3}, 26));
    bool on = true;
    int32_t limit = 0;
    b.Estimate(&on, &limit);
    EXPECT_FALSE(on);
    EXPECT_EQ(limit, 10000);
  }
  {
    SCOPED_TRACE("flat boxes with thin strokes");
    Block b;
    // Built by hand because these boxes, 30 wide and 12 high, carry no outline blob.
    TO_ROW* row = new TO_ROW;
    row->x_height = 20;
    for (int i = 0; i < 6; ++i) {
      BLOBNBOX* box = new BLOBNBOX;
      box->box = BOX16(int16_t(i * 40), 0, int16_t(i * 40 + 30), 12);
      row->blob_list.append_element(box);
    }
    b.block.row_list.append_element(row);
    bool on = true;
    int32_t limit = 0;
    b.Estimate(&on, &limit);
    EXPECT_FALSE(on);
  }
}

TEST(BlobGapEstimate, NullArgumentsAreRefused) {
  Block b;
  // Left unset, as only the returned status is looked at.
  bool on;
  int32_t limit;
  EXPECT_EQ(estimate_block_blob_gap(nullptr, &b.block, &on, &limit), -13);
  EXPECT_EQ(estimate_block_blob_gap(&b.instance, nullptr, &on, &limit), -13);
  EXPECT_EQ(estimate_block_blob_gap(&b.instance, &b.block, nullptr, &limit), -13);
}

}  // namespace
