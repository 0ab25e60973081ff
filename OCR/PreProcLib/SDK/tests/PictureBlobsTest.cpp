/*
 * Tests the removal of picture dots from a block, from the single helpers up to the whole call.
 * Blobs are first summed into coarse and fine cell grids, where a profile of ink per band tells
 * text from halftone. Marked cells are then carried into a finer ink mask and spread along
 * connected ink, and blobs lying over marked or filled cells are taken out. In the mask a positive
 * value counts ink points, zero is empty and a negative value means filled. Grids and masks are
 * freed by hand after each use.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "layout/picture_blobs.h"
#include "layout_builders.h"

namespace {

struct GridCase {
  int width;
  int columns;
  double x_scale;
};

TEST(PictureCells, GridGeometry) {
  // A width of 99 still gets one column at the nominal scale of 1/100. A width of 250 gives two
  // columns, not three, and they are stretched to 125 each, hence 2/250.
  for (GridCase c : {GridCase{99, 1, 1.0 / 100}, GridCase{200, 2, 1.0 / 100}, GridCase{250, 2, 2.0 / 250}}) {
    CELL_GRID g;
    ASSERT_EQ(init_cell_grid(&g, BOX16(10, 0, int16_t(10 + c.width), 50), 100), 1);
    EXPECT_EQ(g.columns, c.columns) << c.width;
    EXPECT_DOUBLE_EQ(g.x_scale, c.x_scale) << c.width;
    EXPECT_EQ(g.rows, 1);
    free_cell_grid(&g);
  }
  CELL_GRID empty;
  // An empty box must still give a usable grid: one column at the nominal scale of 1/25, which is
  // 0.04.
  ASSERT_EQ(init_cell_grid(&empty, BOX16(), 25), 1);
  EXPECT_EQ(empty.columns, 1);
  EXPECT_DOUBLE_EQ(empty.x_scale, 0.04);
  free_cell_grid(&empty);
}

TEST(PictureCells, ProfileChangesDecideTextLikeness) {
  // Even ink in every band has no rise or fall between lines, so it is not taken for text.
  PICTURE_CELL flat{};
  for (auto& b : flat.profile) b = 40;
  EXPECT_FALSE(profile_is_text_like(&flat));
  PICTURE_CELL bumps{};  // three text lines: low, high, low three times
  const int16_t p[20] = {0, 0, 90, 90, 90, 0, 0, 0, 90, 90, 90, 0, 0, 0, 90, 90, 90, 0, 0, 0};
  for (int i = 0; i < 20; ++i) bumps.profile[i] = p[i];
  EXPECT_TRUE(profile_is_text_like(&bumps));
}

TEST(PictureCells, TextLikeBlobBelowItsCellAddsFromBandZero) {
  CELL_GRID g;
  ASSERT_EQ(init_cell_grid(&g, BOX16(0, 0, 400, 400), 100), 1);
  // The centre at y = 110 picks row 1, which starts at 100. Its 20 bands are 5 high, so the top at
  // 125 falls in band 5 and band 6 stays empty. The bottom at 95 lies under the cell and has to be
  // held at band 0, or the index would be negative. Each checked band gains the blob's width of 4.
  BLOBNBOX* b = RectBox(10, 95, 14, 125);  // centred in row 1, bottom in row 0
  b->stroke_width = 1.5f;
  ASSERT_TRUE(blob_is_text_like(b, &g));
  add_blob_to_cell(b, &g, true);
  const PICTURE_CELL& cell = g.at(1, 0);
  EXPECT_EQ(cell.text_blob_count, 1);
  EXPECT_EQ(cell.profile[0], 4);
  EXPECT_EQ(cell.profile[5], 4);
  EXPECT_EQ(cell.profile[6], 0);
  free_cell_grid(&g);
  C_BLOB::destroyer(b->outline_blob);
  BLOBNBOX::destroyer(b);
}

// Ink counts of one cell past the byte range stay "inked": they neither read
// as filled nor wrap back to empty.
TEST(PictureRemoval, DenseInkNeverWrapsIntoFilledOrEmpty) {
  // One copy adds 33 points to the cell. Held in a byte, 132 would turn negative when signed and
  // read as filled, and 264 would wrap to 8. Both totals must be kept exactly.
  for (int copies : {4, 8}) {  // 132 and 264 points in one cell
    INK_MASK mask;
    ASSERT_EQ(init_ink_mask(&mask, BOX16(0, 0, 100, 100)), 1);
    std::vector<BOX16> rects(copies, BOX16(1, 1, 9, 9));
    BLOBNBOX* b = RectsBox(rects);
    paint_outline_points(&b->outline_blob->outlines, &mask);
    EXPECT_EQ(mask.at(0, 0), 33 * copies);
    EXPECT_FALSE(blob_over_filled_mask(b, &mask));
    C_BLOB::destroyer(b->outline_blob);
    BLOBNBOX::destroyer(b);
    free_ink_mask(&mask);
  }
}

TEST(PictureRemoval, CoverageOnGridNeedsAFullColumn) {
  CELL_GRID g;
  ASSERT_EQ(init_cell_grid(&g, BOX16(0, 0, 400, 400), 100), 1);
  // With all 16 cells marked, the answer depends on the shape of the blob alone.
  for (int i = 0; i < 16; ++i) g.cells[i].picture_mark = 1;
  BLOBNBOX* narrow = RectBox(110, 110, 150, 190);  // inside one cell, crosses no boundary
  EXPECT_FALSE(blob_over_marked_cells(narrow, &g));
  // From 90 to 210 the blob crosses the boundaries at 100 and 200 and so spans the whole of column
  // 1. The narrow one stays between 110 and 150.
  BLOBNBOX* wide = RectBox(90, 110, 210, 190);
  EXPECT_TRUE(blob_over_marked_cells(wide, &g));
  INK_MASK m;
  ASSERT_EQ(init_ink_mask(&m, BOX16(0, 0, 400, 400)), 1);
  BLOBNBOX* small = RectBox(112, 112, 124, 118);  // partial cells only, on the mask
  EXPECT_FALSE(blob_over_filled_mask(small, &m));
  // Mask cells are 10 wide, so the blob from 112 to 124 touches columns 11 and 12 without covering
  // either in full. Filling the touched cells and their neighbours is enough for it to count as
  // covered.
  for (int r = 11; r <= 12; ++r)
    for (int c = 11; c <= 13; ++c) m.at(r, c) = -1;
  EXPECT_TRUE(blob_over_filled_mask(small, &m));
  for (BLOBNBOX* b : {narrow, wide, small}) {
    C_BLOB::destroyer(b->outline_blob);
    BLOBNBOX::destroyer(b);
  }
  free_ink_mask(&m);
  free_cell_grid(&g);
}

TEST(PictureRemoval, FloodFollowsInkFromTheBorderOnly) {
  CELL_GRID coarse, fine;
  INK_MASK mask;
  BOX16 box(0, 0, 200, 100);
  ASSERT_EQ(init_cell_grid(&coarse, box, 100), 1);
  ASSERT_EQ(init_cell_grid(&fine, box, 25), 1);
  ASSERT_EQ(init_ink_mask(&mask, box), 1);
  // The picture is the left coarse cell, which is mask columns 0 to 9. The fine cells are marked
  // everywhere, so the difference between left and right comes from the coarse mark.
  coarse.at(0, 0).picture_mark = 1;
  for (int r = 0; r < fine.rows; ++r)
    for (int c = 0; c < fine.columns; ++c) fine.at(r, c).picture_mark = 1;
  // A run of ink leaving the picture to the right, and one cut off by a gap.
  for (int c = 10; c < 15; ++c) mask.at(5, c) = 3;
  mask.at(8, 16) = 2;
  mask.at(2, 3) = 4;  // inside the picture
  ASSERT_EQ(fill_picture_cells_in_mask(&coarse, &fine, &mask), 1);
  // The run starts in column 10, right at the picture's edge, and is followed to its end in column
  // 14. The ink at column 16 of another row has no inked path to the picture and keeps its value
  // of 2.
  for (int c = 10; c < 15; ++c) EXPECT_LT(mask.at(5, c), 0) << c;
  EXPECT_EQ(mask.at(8, 16), 2);
  // Filling flips the sign and keeps the count, so 4 becomes -4. An empty cell has no count to
  // flip and gets -1.
  EXPECT_EQ(mask.at(2, 3), -4);
  EXPECT_EQ(mask.at(1, 1), -1);  // empty under a marked fine cell
  // This cell also lies under a marked fine cell, but outside the coarse picture, so it stays
  // empty.
  EXPECT_EQ(mask.at(1, 15), 0);
  free_cell_grid(&coarse);
  free_cell_grid(&fine);
  free_ink_mask(&mask);
}

struct PictureFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  void SetUp() override { instance.init(&engine); }
};

TEST_F(PictureFixture, HalftoneGoesAndTextStays) {
  int dots = 0, text = 0;
  // The dots are 2 by 2 at a pitch of 4, which gives 75 by 75 = 5625 of them. The text side has 8
  // rows of 50 upright bars, 400 in all.
  for (int y = 0; y < 300; y += 4)
    for (int x = 0; x < 300; x += 4, ++dots) block.blob_list.append_element(RectBox(x, y, x + 2, y + 2));
  for (int y = 0; y < 300; y += 40)
    for (int x = 400; x < 1000; x += 12, ++text) block.blob_list.append_element(RectBox(x, y, x + 3, y + 24));
  for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) {
    // Removal reads the stroke width from the box, so it is set before the call. Twice the area
    // over the perimeter comes close to the width of a long thin bar.
    b->stroke_width = float(2.0 * b->outline_blob->area() / b->outline_blob->perimeter());
  });
  ASSERT_EQ(remove_picture_blobs(&instance, &block), 1);
  int dots_left = 0, text_left = 0;
  // The dots end before x = 300 and the bars start at 400, so 350 separates the two groups.
  for_each_element<BLOBNBOX>(block.blob_list, [&](BLOBNBOX* b) { (b->box.left < 350 ? dots_left : text_left)++; });
  // A few dots may survive, up to 281 of the 5625, but not one text bar may be lost.
  EXPECT_LE(dots_left, dots / 20);
  EXPECT_EQ(text_left, text);
}

TEST_F(PictureFixture, NothingMarkedRemovesNothing) {
  ASSERT_EQ(remove_picture_blobs(&instance, &block), 1);  // no blob at all: one-cell grids
  for (int x = 0; x < 600; x += 12) block.blob_list.append_element(RectBox(x, 0, x + 3, 24));
  for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) { b->stroke_width = 1.3f; });
  ASSERT_EQ(remove_picture_blobs(&instance, &block), 1);
  EXPECT_EQ(block.blob_list.length(), 50);
}

}  // namespace
