// Tools of the square-character word makers: row clean-up, pitch estimate,
// splitting of over-wide blobs, words from blob lists and cell-run joins.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "textord/square_rows.h"
#include "vkstatus.h"
#include "w47b_builders.h"

namespace {

// The tests tell outlines apart by their left edges, which differ within each blob under test, so
// this list shows both which outlines a blob holds and in what order they stand.
std::vector<int32_t> OutlineLefts(const C_BLOB* blob) {
  std::vector<int32_t> lefts;
  for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) { lefts.push_back(o->box.left); });
  return lefts;
}

// The row has five boxes. Boxes 1 and 2 are marked joined and fold into box 0, box 3 loses its
// blob and is dropped, and box 4 stays, which leaves two.
TEST(SquareRows, JoinedBlobsFoldIntoTheLastKeptBlobAndBlobboxesWithoutBlobsGo) {
  TO_ROW* row = MakeRectRow({{{0, 0, 10, 10}, {20, 0, 30, 10}}, {{40, 0, 45, 10}}, {{50, 0, 55, 10}}, {{60, 0, 70, 10}},
                             {{80, 0, 90, 10}}});
  BLOBNBOX* boxes[5];
  int i = 0;
  // The pointers are taken before the clean-up so that the surviving box can be recognised by
  // identity, not just by its coordinates.
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) { boxes[i++] = b; });
  boxes[1]->joined = 1;
  boxes[2]->joined = 1;
  C_BLOB::destroyer(boxes[3]->outline_blob);
  // The null pointer is what marks the box as having no blob; left as it was, it would point at
  // the blob just destroyed.
  boxes[3]->outline_blob = nullptr;
  prepare_row_blobs(row);
  ASSERT_EQ(row->blob_list.length(), 2);
  EXPECT_EQ(row->blob_list.first_box(), boxes[0]);
  // The later joined blob's outlines come first, right after the first outline.
  EXPECT_EQ(OutlineLefts(boxes[0]->outline_blob), (std::vector<int32_t>{0, 50, 40, 20}));
  DeleteRectRow(row);

  // With the blobs of both boxes released there is no box to keep, so the clean-up has to end with
  // an empty list.
  TO_ROW* bare = MakeRectRow({{{0, 0, 10, 10}}, {{20, 0, 30, 10}}});
  for_each_blob(bare->blob_list, [](BLOBNBOX* b) { release_box_blobs(b); });
  prepare_row_blobs(bare);
  EXPECT_TRUE(bare->blob_list.is_empty());
  DeleteRectRow(bare);

  // A leading joined blob has nothing to fold into and stays.
  TO_ROW* lead = MakeRectRow({{{0, 0, 10, 10}}, {{20, 0, 30, 10}}});
  lead->blob_list.first_box()->joined = 1;
  prepare_row_blobs(lead);
  EXPECT_EQ(lead->blob_list.length(), 2);
  DeleteRectRow(lead);
}

// One row for the pitch estimate. A tallest of -1 means that no box is named as the tallest, in
// which case tallest_box is not used. The kind tells which source gave the pitch: 3 a triple of
// squares, 2 pairs, 1 the tallest box, 0 the first box.
struct PitchCase {
  const char* name;
  std::vector<int> centres;
  std::vector<uint8_t> square;
  int tallest;
  BOX16 tallest_box;
  int pitch, kind;
};

TEST(SquareRows, PitchFromTriplesPairsTallestOrFirstBox) {
  // The triple has centre gaps of 20 and 22, mean 21. In the second case the box at 60 is not
  // square, so only 10 to 30 and 90 to 112 count as pairs, again 20 and 22. The last two cases
  // have no square at all and fall back on the size of a single box.
  const PitchCase cases[] = {
      {"one triple", {10, 30, 52}, {1, 1, 1}, -1, {}, 21, 3},
      {"two pairs", {10, 30, 60, 90, 112}, {1, 1, 0, 1, 1}, -1, {}, 21, 2},
      {"first box 45 high", {10, 60}, {0, 0}, -1, {}, 50, 0},
      {"tallest 36 by 40", {10, 60}, {0, 0}, 1, BOX16(0, 0, 36, 40), 42, 1},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BOX16> boxes;
    // Boxes are 10 wide around their centre and 45 high, so centre 30 gives 25 to 35. The square
    // flags are passed separately and need not agree with these shapes.
    for (int x : c.centres) boxes.push_back(BOX16(static_cast<int16_t>(x - 5), 0, static_cast<int16_t>(x + 5), 45));
    if (c.tallest >= 0) boxes[c.tallest] = c.tallest_box;
    int32_t pitch = -1, kind = -1;
    // The range is given by its first and last index, both included, hence the size less one.
    ASSERT_EQ(estimate_square_pitch(boxes.data(), c.square.data(), 0, static_cast<int32_t>(boxes.size()) - 1,
                                    c.tallest, &pitch, &kind),
              1);
    EXPECT_EQ(pitch, c.pitch);
    EXPECT_EQ(kind, c.kind);
  }
  // The outputs start at 5 so that the checks below prove the rejected call sets them to zero and
  // does not merely leave them alone.
  int32_t pitch = 5, kind = 5;
  EXPECT_EQ(estimate_square_pitch(nullptr, nullptr, 0, 0, -1, &pitch, &kind), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(pitch, 0);
  EXPECT_EQ(kind, 0);
}

TEST(SquareRows, SizeFiguresAndTheSquareRule) {
  // Heights 40 (square), 20 (flat), an empty box counting in the divisor only.
  BOX16 boxes[3] = {BOX16(0, 0, 40, 40), BOX16(50, 0, 100, 20), BOX16()};
  // The mean is (40 + 20 + 0) / 3 = 20, and the threshold of 30 lies halfway between it and the
  // largest square, 40.
  SQUARE_SIZES s = measure_square_sizes(boxes, 3, 0);
  EXPECT_EQ(s.mean_height, 20);
  EXPECT_EQ(s.largest_square, 40);
  EXPECT_EQ(s.threshold, 30);
  // Only the flat box and the empty one are passed here; with no square among them the largest
  // square is reported as -1.
  EXPECT_EQ(measure_square_sizes(boxes + 1, 2, -1).largest_square, -1);
  // Ratios of exactly 4/5 pass 0.8, 6/5, 9/10 and 11/10 fail their limits.
  EXPECT_TRUE(box_ratio_between(BOX16(0, 0, 4, 5), 0.8, 1.2));
  EXPECT_FALSE(box_ratio_between(BOX16(0, 0, 6, 5), 0.8, 1.2));
  EXPECT_FALSE(is_standard_square(BOX16(0, 0, 9, 10), 0));
  EXPECT_FALSE(is_standard_square(BOX16(0, 0, 11, 10), 0));
  // The second argument is a minimum size that is itself allowed: a 10 by 10 box passes at 10 and
  // fails at 11.
  EXPECT_TRUE(is_standard_square(BOX16(0, 0, 10, 10), 10));
  EXPECT_FALSE(is_standard_square(BOX16(0, 0, 10, 10), 11));
  // A box of height 0 has no ratio, so even limits as wide as 0 to 100 must refuse it.
  EXPECT_FALSE(box_ratio_between(BOX16(0, 0, 5, 0), 0.0, 100.0));
}

TEST(SquareRows, OutlinesSplitAtTheMiddleOrAThird) {
  // Both centres left of the middle (30): the walk at one third (20) parts them.
  C_BLOB* blob = RectsBlob({{0, 0, 10, 10}, {20, 0, 30, 10}});
  C_BLOB* right = nullptr;
  // The box handed over decides where the cuts lie, not the outlines' own extent. The centres are
  // 5 and 25, so a cut at 30 leaves the right side empty while one at 20 separates them.
  ASSERT_EQ(split_blob_outlines(&blob->outlines, BOX16(0, 0, 60, 10), 1, 1, &right), 1);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(OutlineLefts(blob), (std::vector<int32_t>{0}));
  EXPECT_EQ(OutlineLefts(right), (std::vector<int32_t>{20}));
  C_BLOB::destroyer(right);
  C_BLOB::destroyer(blob);

  // Two outlines with one centre: nothing parts them, both stay.
  C_BLOB* same = RectsBlob({{0, 0, 10, 10}, {2, 2, 8, 8}});
  C_BLOB* none = nullptr;
  // Finding no cut still returns 1; the null right blob is the only sign that nothing moved.
  ASSERT_EQ(split_blob_outlines(&same->outlines, BOX16(0, 0, 60, 10), 1, 1, &none), 1);
  EXPECT_EQ(none, nullptr);
  C_BLOB::destroyer(same);
}

TEST(SquareRows, WideBlobsOfSeveralOutlinesAreSplitAndTheArraysRebuilt) {
  // Pitch 18: blobs 20 wide are split, 19 wide not; one outline never.
  struct Case {
    const char* name;
    std::vector<RectSpec> rects;
    int blobs_after;
  };
  const Case cases[] = {
      {"20 wide, two outlines", {{0, 0, 8, 20}, {12, 0, 20, 20}}, 2},
      {"19 wide, two outlines", {{0, 0, 8, 20}, {12, 0, 19, 20}}, 1},
      {"40 wide, one outline", {{0, 0, 40, 20}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TO_ROW* row = MakeRectRow({c.rects, {{60, 0, 80, 20}}});
    BOX16* boxes = nullptr;
    int32_t n = 0;
    ASSERT_EQ(copy_row_boxes(&row->blob_list, &boxes, &n), 1);
    // The flags come from calloc because split_wide_blobs gets the array's address and may put
    // another in its place; whichever one results is released with free below.
    uint8_t* square = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
    // Kept for comparison only, since a rebuild may leave this address invalid.
    BOX16* before = boxes;
    ASSERT_EQ(split_wide_blobs(&row->blob_list, &boxes, &square, &n, 18), 1);
    // The extra one is the box from 60 to 80, which is wide enough but has a single outline and so
    // stays whole.
    EXPECT_EQ(row->blob_list.length(), c.blobs_after + 1);
    EXPECT_EQ(n, c.blobs_after + 1);
    if (c.blobs_after == 1) {
      EXPECT_EQ(boxes, before);
    } else {
      EXPECT_EQ(boxes[0].right, 8);
      EXPECT_EQ(boxes[1].left, 12);
      EXPECT_EQ(boxes[2].left, 60);
      EXPECT_EQ(square[0], 0);
      EXPECT_EQ(square[2], 1);  // mean 20, largest square 20: threshold 20
    }
    free(boxes);
    free(square);
    DeleteRectRow(row);
  }
}

TEST(SquareRows, WordFromBlobsClearsTheSpaceFlags) {
  C_BLOB_LIST blobs;
  blobs.append_element(RectBlob(0, 0, 10, 10));
  blobs.append_element(RectBlob(20, 0, 30, 10));
  WERD* word = nullptr;
  ASSERT_EQ(make_word_from_blobs(&blobs, 3, &word), 1);
  // The blobs move to the word instead of being copied, so the list ends empty and deleting the
  // word disposes of them.
  EXPECT_TRUE(blobs.is_empty());
  EXPECT_EQ(word->blobs.length(), 2);
  EXPECT_EQ(word->blank_count, 3);
  EXPECT_EQ(word->flags & 0x0C00, 0);
  delete_werd(word);
  EXPECT_EQ(make_word_from_blobs(nullptr, 1, &word), VK_ERR_INVALID_PARAMETER);
}

TEST(SquareRows, CellRunJoinCounts) {
  // Pitch 20: reach 23, narrow 11.
  BOX16 boxes[3] = {BOX16(0, 0, 10, 20), BOX16(12, 0, 20, 20), BOX16(25, 0, 40, 20)};
  CELL_RUN run;
  run.first = 0;
  run.last = 2;
  // Box 0 joins box 1 because 20 - 0 is below 23. Box 1 does not reach box 2, as 40 - 12 = 28, and
  // being 8 wide it is narrow, giving -1. Box 2 is last and 15 wide, which is not narrow, giving
  // 0.
  ASSERT_EQ(fill_cell_run_joins(boxes, 20, &run), 1);
  EXPECT_EQ(run.cell_kind, 2);
  EXPECT_EQ(run.cell_count, 3);
  EXPECT_EQ(cell_run_join(&run, 0), 1);
  EXPECT_EQ(cell_run_join(&run, 1), -1);
  EXPECT_EQ(cell_run_join(&run, 2), 0);
  EXPECT_EQ(run.cell_positions[1], 12);
  EXPECT_EQ(run.cell_of_box[2], 2);
  free_cell_run(&run);
  free_cell_run(&run);  // twice is harmless
  EXPECT_EQ(run.cell_hints, nullptr);

  // Pitch 21: reach 24 (24.15 cut), narrow 11; a blob as wide as the pitch gets 0.
  BOX16 wide[3] = {BOX16(0, 0, 11, 20), BOX16(14, 0, 24, 20), BOX16(30, 0, 51, 20)};
  run.first = 0;
  run.last = 2;
  ASSERT_EQ(fill_cell_run_joins(wide, 21, &run), 1);
  EXPECT_EQ(cell_run_join(&run, 0), -1);  // 24 - 0 is not below 24; 11 <= 11
  EXPECT_EQ(cell_run_join(&run, 2), 0);
  // The whole box array is still passed, but the run now starts at box 2. Its results are indexed
  // from the start of the run, so that box is found at entry 0.
  run.first = 2;
  ASSERT_EQ(fill_cell_run_joins(wide, 21, &run), 1);
  EXPECT_EQ(run.cell_count, 1);
  EXPECT_EQ(run.cell_of_box[0], 0);
  EXPECT_EQ(cell_run_join(&run, 0), 0);
  EXPECT_EQ(fill_cell_run_joins(nullptr, 21, &run), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
