/*
 * Checks the steps that turn blob boxes into text rows: fitting lines and baselines, splitting
 * rows at wide gaps, merging boxes of one character, and assigning a block's boxes to rows. The
 * tests build rows from literal boxes, run a step on the row or its block, and read the fields and
 * lists it leaves behind. Steps answer 1 for success and 2 when memory runs out. Rows tested on
 * their own sit in a unique_ptr, while those put in a block's row_list are left to the block.
 */
#include <gtest/gtest.h>

#include <map>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "row_builders.h"
#include "textord/blob_merging.h"
#include "textord/row_assignment.h"
#include "textord/row_fits.h"
#include "vkkrn_memory.h"

namespace {

// The engine is declared first, so it exists before init receives its address and is destroyed
// after the instance that refers to it.
struct Instance {
  sdk_engine engine;
  sdk_instance instance;
  Instance() { instance.init(&engine); }
};

// Boxes 10 wide and 20 high on a pitch of 14, with extra space ahead of index gap_before.
// Boxes(12, 4, 200) ends box 3 at x 52 and starts box 4 at 4 * 14 + 200 = 256, a gap of 204.
std::vector<BOX16> Boxes(int count, int gap_before, int gap) {
  std::vector<BOX16> v;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    if (i == gap_before) x += gap;
    v.push_back(BOX16(int16_t(x), 0, int16_t(x + 10), 20));
    x += 14;
  }
  return v;
}

}  // namespace

TEST(RowFits, OneBoxRow) {
  Instance i;
  std::unique_ptr<TO_ROW> row(MakeRow({BOX16(10, 5, 20, 25)}));
  ASSERT_EQ(1, fit_parallel_row_line(&i.instance, row.get(), 0.1f));
  // The line of the given gradient goes through the middle of the box's bottom edge, (15, 5): 5 -
  // 0.1 * 15 = 3.5.
  EXPECT_FLOAT_EQ(5 - 0.1f * 15, row->parallel_intercept);
  EXPECT_FLOAT_EQ(0, row->parallel_error);
  EXPECT_FLOAT_EQ(1, row->fit_weight);
  // This fit is given no gradient, and a single point does not define one, so the line comes out
  // flat at the box's bottom.
  ASSERT_EQ(1, fit_row_line(row.get()));
  EXPECT_FLOAT_EQ(0, row->line_gradient);
  EXPECT_FLOAT_EQ(5, row->line_intercept);
}

TEST(RowFits, RowOfJoinedBoxesHasNoFit) {
  Instance i;
  std::unique_ptr<TO_ROW> row(MakeRow({BOX16(10, 5, 20, 25), BOX16(12, 5, 18, 25)}));
  // Joined boxes belong to the box ahead of them and are no points for the fit. With every box
  // joined no point is left; the errors of -1 mark that, while the status is still 1.
  for (BLOBNBOX* b : ::Boxes(row->blob_list)) b->joined = 1;
  ASSERT_EQ(1, fit_parallel_row_line(&i.instance, row.get(), 0));
  EXPECT_FLOAT_EQ(-1, row->parallel_error);
  EXPECT_FLOAT_EQ(-1, row->line_error);
  EXPECT_FLOAT_EQ(2 + 3, row->fit_weight);
}

TEST(RowFits, ParallelRowsDropEmptyRowsAndSortTopDown) {
  Instance i;
  TO_TEXT_BLOCK block;
  block.row_list.append_element(MakeRow({BOX16(0, 100, 10, 120)}));
  block.row_list.append_element(new TO_ROW);
  block.row_list.append_element(MakeRow({BOX16(0, 200, 10, 220)}));
  // Bottoms go in as 100, none, 200 and come out as 200, 100: the row without boxes is removed and
  // the highest row comes first.
  ASSERT_EQ(1, fit_parallel_rows(&i.instance, &block, 0, false, 0));
  auto rows = Rows(block.row_list);
  ASSERT_EQ(2u, rows.size());
  EXPECT_FLOAT_EQ(200, rows[0]->parallel_intercept);
  EXPECT_FLOAT_EQ(100, rows[1]->parallel_intercept);
}

TEST(RowFits, SplitAtWideGaps) {
  struct Case {
    const char* name;
    std::vector<int> first_row;  // box count, gap before index, gap width
    // Index 4 is the fifth box, so a split leaves four boxes in the first row and 12 - 4 = 8 in
    // the second. With the gap at index 3 only three would go in front, and the row stays whole.
    std::vector<size_t> sizes;
  } cases[] = {
      {"fifth box after a wide gap", {12, 4, 200}, {4, 8}},
      {"fourth box is too early", {12, 3, 200}, {12}},
      {"nine boxes are never split", {9, 4, 200}, {9}},
  };
  for (const Case& c : cases) {
    Instance i;
    TO_TEXT_BLOCK block;
    TO_ROW* row = MakeRow(Boxes(c.first_row[0], c.first_row[1], c.first_row[2]));
    block.row_list.append_element(row);
    TO_ROW_IT it(&block.row_list);
    float g = 0;
    ASSERT_EQ(1, split_rows_at_gaps(&i.instance, &g, 20, &it)) << c.name;
    std::vector<size_t> sizes;
    for (TO_ROW* r : Rows(block.row_list)) sizes.push_back(size_t(r->blob_list.length()));
    EXPECT_EQ(c.sizes, sizes) << c.name;
  }
}

// A work array that cannot be had answers "no memory" (not -1), and the row
// keeps every blob box.
TEST(RowFits, SplitWithoutMemoryIsTwoAndLosesNothing) {
  Instance i;
  TO_TEXT_BLOCK block;
  block.row_list.append_element(MakeRow(Boxes(12, 4, 200)));
  TO_ROW_IT it(&block.row_list);
  int64_t old = V_GetMemoryLimit();
  // One byte above what is in use and reserved, so the boxes already built are untouched but the
  // work array cannot be allocated.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1);
  int status = split_rows_at_gaps(&i.instance, nullptr, 20, &it);
  // Put back before the checks, since the limit would otherwise hold for the rest of the run.
  V_SetMemoryLimit(old);
  EXPECT_EQ(2, status);
  ASSERT_EQ(1, block.row_list.length());
  EXPECT_EQ(12, block.row_list.first_row()->blob_list.length());
}

TEST(RowFits, DefaultBaselineIsTheRowLine) {
  Instance i;
  i.engine.use_old_baseline_fitter = false;
  TO_TEXT_BLOCK block;
  block.row_size = 20;
  TO_ROW* row = MakeRow(Boxes(12, 0, 0));
  block.row_list.append_element(row);
  ASSERT_EQ(1, fit_parallel_rows(&i.instance, &block, 0, false, 0.01f));
  ASSERT_EQ(1, fit_row_baselines(&i.instance, &block, 0, false, nullptr, 0.01f));
  ASSERT_EQ(1, row->baseline.segment_count());
  // The single segment runs from the left edge of the first box to the right edge of the last, 11
  // * 14 + 10 = 164.
  EXPECT_EQ(0, row->baseline.x_starts()[0]);
  EXPECT_EQ(11 * 14 + 10, row->baseline.x_starts()[1]);
  // At the gradient of 0.01 the baseline has risen by 0.5 at x 50, measured from the row line's
  // intercept.
  EXPECT_NEAR(row->line_intercept + 0.01 * 50, row->baseline.y(50), 1e-4);
}

TEST(BlobMerging, OverlapTable) {
  // The first pair shares only the edge at x 10. In the second, 5 of the later box's 10 columns
  // lie over the first box, enough to join. The dot's columns all lie over the stem, so the
  // vertical gap of 4 between them does not keep them apart.
  struct Case {
    const char* name;
    BOX16 a, b;
    bool merged;
  } cases[] = {
      {"touching boxes stay apart", BOX16(0, 0, 10, 20), BOX16(10, 0, 20, 20), false},
      {"half its own width", BOX16(0, 0, 30, 20), BOX16(25, 0, 35, 20), true},
      {"i-dot over the stem", BOX16(10, 0, 14, 20), BOX16(10, 24, 14, 28), true},
  };
  for (const Case& c : cases) {
    Instance i;
    TO_TEXT_BLOCK block;
    block.row_size = 30;
    block.row_list.append_element(MakeRow({c.a, c.b}));
    ASSERT_EQ(1, merge_overlapping_blobs(&i.instance, nullptr, &block, 0, FLOAT_POINT{1, 0})) << c.name;
    auto boxes = ::Boxes(block.row_list.first_row()->blob_list);
    // The mark goes on the later box of a pair; the first one stays unmarked and stands for the
    // group.
    EXPECT_EQ(c.merged, bool(boxes[1]->joined)) << c.name;
  }
}

TEST(BlobMerging, FarDotIsDiscardedToSmallBlobs) {
  // Row size 30: a letter 20 high and a 4x4 dot 12 above it over its columns.
  Instance i;
  TO_TEXT_BLOCK block;
  block.row_size = 30;
  TO_ROW* row = MakeRow({BOX16(10, 0, 20, 20), BOX16(12, 32, 16, 36)});
  // Each box gets an outline blob of its own, so that the test can follow where the letter's and
  // the dot's end up.
  for (BLOBNBOX* b : ::Boxes(row->blob_list)) b->outline_blob = new C_BLOB;
  block.row_list.append_element(row);
  C_BLOB* letter = row->blob_list.first_box()->outline_blob;
  int32_t merged = 0, groups = 0;
  ASSERT_EQ(1, merge_overlapping_blobs_ext(&i.instance, nullptr, &block, &merged, &groups, FLOAT_POINT{1, 0}));
  ASSERT_EQ(1, row->blob_list.length());
  EXPECT_EQ(letter, row->blob_list.first_box()->outline_blob);
  EXPECT_EQ(1, i.instance.small_blobs.length());
  // The dot is taken out of the row, not joined to the letter, so it does not count as a merge.
  EXPECT_EQ(0, merged);
  // The test made this blob and destroys it; the dot's has gone to the instance's small_blobs.
  C_BLOB::destroyer(letter);
}

// Stem, dot and next letter as a tightly set italic "in" gives them (the
// dot leans over the n's box more than over its stem's), in left-edge order.
TEST(BlobMerging, LeaningDotJoinsItsStem) {
  struct Case {
    const char* name;
    std::vector<BOX16> boxes;
    // {2, 1} means stem with dot, then n; {1, 2} means the stem alone, then n with the mark. In
    // the first case the dot, x 30 to 35, covers 3 columns of the stem and 4 of the n and still
    // goes to the stem. In the third it covers 1 column of the stem, which is too little.
    std::vector<int> group_sizes;
  } cases[] = {
      {"dot sorted before the n", {BOX16(24, 10, 33, 36), BOX16(30, 42, 35, 46), BOX16(31, 10, 55, 37)}, {2, 1}},
      {"dot sorted after the n", {BOX16(0, 0, 9, 26), BOX16(6, 0, 30, 27), BOX16(7, 32, 12, 36)}, {2, 1}},
      // Too little over its stem for the merge to take it: it stays behind
      // the n, where the overlap rule puts it.
      {"dot a column over its stem", {BOX16(0, 0, 9, 26), BOX16(6, 0, 30, 27), BOX16(8, 32, 13, 36)}, {1, 2}},
      {"a tall mark (an apostrophe) keeps the overlap rule's answer",
       {BOX16(24, 10, 33, 36), BOX16(30, 42, 35, 52), BOX16(31, 10, 55, 37)}, {1, 2}},
      {"a mark centred over the n stays there", {BOX16(0, 0, 9, 26), BOX16(6, 0, 30, 27), BOX16(8, 32, 24, 36)},
       {1, 2}},
  };
  for (const Case& c : cases) {
    Instance i;
    TO_TEXT_BLOCK block;
    block.row_size = 40;
    TO_ROW* row = MakeRow(c.boxes);
    block.row_list.append_element(row);
    std::map<const BLOBNBOX*, int> left;  // merging grows a group's first box
    for (BLOBNBOX* b : ::Boxes(row->blob_list)) left[b] = b->box.left;
    int32_t merged = 0, groups = 0;
    ASSERT_EQ(1, merge_overlapping_blobs_ext(&i.instance, nullptr, &block, &merged, &groups, FLOAT_POINT{1, 0}))
        << c.name;
    std::vector<int> sizes;
    auto boxes = ::Boxes(row->blob_list);
    for (size_t k = 0; k < boxes.size(); ++k) {
      // An unjoined box opens a group and a joined one adds to the group before it. The first box
      // has to be unjoined, as back() needs a non-empty vector.
      if (!boxes[k]->joined) sizes.push_back(0);
      ++sizes.back();
      // Only a dot that joined its stem may stand ahead of the next letter.
      if (k > 0 && left[boxes[k]] < left[boxes[k - 1]]) EXPECT_TRUE(boxes[k - 1]->joined) << c.name;
    }
    EXPECT_EQ(c.group_sizes, sizes) << c.name;
  }
}

TEST(RowAssignment, OneRowPerBlockAndTheGradient) {
  Instance i;
  i.engine.use_old_baseline_fitter = false;
  TEXT_BLOCK source;
  source.init("", 1, 0, 0, 0, 0, 1000, 1000);
  TO_TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK(&source);
  block->row_size = 20;
  // Bottoms rise by 1 for every 14 across, about 0.0714. Boxes 0, 3, 6 and 9 go to small_list and
  // the other eight to blob_list, so a row of 12 shows that both lists were used.
  for (int k = 0; k < 12; ++k) {
    int bottom = 100 + k;  // gradient 1/14
    (k % 3 ? block->blob_list : block->small_list).append_element(MakeBox(14 * k, bottom, 14 * k + 10, bottom + 20));
  }
  blocks.append_element(block);
  TO_TEXT_BLOCK* empty = new TO_TEXT_BLOCK(&source);
  blocks.append_element(empty);
  float g = 0;
  ASSERT_EQ(1, assign_blobs_to_rows(&i.instance, nullptr, block, &blocks, nullptr, &g));
  EXPECT_NEAR(1.0 / 14, g, 1e-4);
  ASSERT_EQ(1, block->row_list.length());
  // The boxes are moved into the row, not copied, so both source lists end up empty.
  EXPECT_TRUE(block->blob_list.is_empty());
  EXPECT_TRUE(block->small_list.is_empty());
  EXPECT_EQ(12, block->row_list.first_row()->blob_list.length());
  // A block without boxes makes no row but still gets the page's gradient.
  ASSERT_EQ(1, assign_blobs_to_rows(&i.instance, nullptr, empty, &blocks, nullptr, &g));
  EXPECT_TRUE(empty->row_list.is_empty());
  EXPECT_NEAR(1.0 / 14, g, 1e-4);
}
