/*
 * Checks how evenly the boxes of a row fit a grid of equal cells, first on whole rows and then on
 * the steps beneath. Rows are built from spans of left, right, bottom and top and measured into a
 * ROW_CELL_REGULARITY. The lower tests hand single boxes to a fixed grid of four cells 24 wide,
 * where outputs start from marker values to show what was written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/cell_regularity.h"
#include "words2_builders.h"

namespace {

struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  TO_ROW_LIST rows;
  Fixture() { instance.init(&engine); }
  // The row list does not free its blobs, so they go here, while rows still exists: members are
  // destroyed after this body has run.
  ~Fixture() { FreeRowBlobs(&rows); }
  TO_ROW* Row(const std::vector<Span>& spans) {
    TO_ROW* row = MakeSpanRow(spans, 20);
    rows.append_element(row);
    return row;
  }
};

// The 3 by 3 mark is too small to count, which leaves one box and nothing to compare it with. That
// is no error: the call returns 1 and the fits are -1.
TEST(CellRegularity, OneSignificantBoxCannotBeMeasured) {
  Fixture f;
  TO_ROW* row = f.Row({{0, 16, 0, 20}, {30, 33, 0, 3}});
  ROW_CELL_REGULARITY r;
  ASSERT_EQ(measure_row_cell_regularity(&f.instance, row, &r), 1);
  EXPECT_EQ(r.nearest_fit, -1);
  EXPECT_EQ(r.first_fit, -1);
  EXPECT_EQ(r.last_fit, -1);
  EXPECT_EQ(r.blended_fit, -1);
}

TEST(CellRegularity, EvenLettersFitTheirGrid) {
  for (float skew : {0.0f, 0.02f}) {
    SCOPED_TRACE(skew);
    Fixture f;
    f.instance.page_skew_gradient = skew;
    std::vector<Span> spans;
    // Letters 16 wide start every 24, at 4, 28, 52 and so on, so the gaps are all 8 and the pitch
    // is 24.
    for (int c = 0; c < 10; ++c) spans.push_back(Span{24 * c + 4, 24 * c + 20, 0, 20});
    TO_ROW* row = f.Row(spans);
    ROW_CELL_REGULARITY r;
    ASSERT_EQ(measure_row_cell_regularity(&f.instance, row, &r), 1);
    EXPECT_DOUBLE_EQ(r.gap_regularity, 1.0);
    EXPECT_NEAR(r.grid_pitch, 24.0, 0.5);
    EXPECT_EQ(r.cell_count, 10);
    EXPECT_DOUBLE_EQ(r.nearest_fit, 1.0);
    EXPECT_DOUBLE_EQ(r.first_fit, 1.0);
    EXPECT_DOUBLE_EQ(r.last_fit, 1.0);
    EXPECT_DOUBLE_EQ(r.blended_fit, 1.0);
    EXPECT_EQ(r.nearest_single_use, 1);
    EXPECT_GE(r.largest_fit_base, 10);
  }
}

// Cells (0, 24], (24, 48], (48, 72], (72, 96].
const int32_t kEdges[4] = {24, 48, 72, 96};
const PITCH_CELL_GRID kGrid{kEdges, 4, BOX16(0, 0, 96, 20), 24.0};

TEST(CellRegularity, SmallMarksCountWhenCentred) {
  bool fit = false, small = false, centred = false;
  int32_t cell = -5, whole = 0, overlap = 0;
  // The mark's centre, 36, is also the centre of cell 1, which runs from 24 to 48.
  fit_box_to_cell(BOX16(34, 8, 38, 12), kGrid, true, &fit, &cell, &whole, &overlap, &small, &centred);
  EXPECT_TRUE(small);
  EXPECT_TRUE(centred);
  EXPECT_TRUE(fit);
  EXPECT_EQ(cell, 1);
  EXPECT_EQ(whole, 1);
  fit = false;
  cell = -5;
  // Here the centre is 27, 9 off. The counter whole is a running total and stays at 1, while fit
  // and cell are not written on a miss, so callers must set them beforehand.
  fit_box_to_cell(BOX16(25, 8, 29, 12), kGrid, true, &fit, &cell, &whole, &overlap, &small, &centred);
  EXPECT_TRUE(small);
  EXPECT_FALSE(centred);
  EXPECT_FALSE(fit);  // left unwritten
  EXPECT_EQ(cell, -5);
  EXPECT_EQ(whole, 1);
}

TEST(CellRegularity, HitsAndSpansOfAGrid) {
  int16_t hits[4] = {-1, -1, -1, -1};
  GRID_SCORE two;
  const BOX16 pair[] = {BOX16(26, 0, 34, 20), BOX16(38, 0, 46, 20)};
  // Two boxes sharing cell 1 still pass as single use; the three pieces below do not.
  score_grid_fit(pair, 2, kGrid, hits, &two);
  EXPECT_TRUE(two.single_use);
  EXPECT_EQ(two.whole, 2);

  int16_t more[4] = {-1, -1, -1, -1};
  GRID_SCORE three;
  const BOX16 pieces[] = {BOX16(26, 0, 31, 20), BOX16(33, 0, 38, 20), BOX16(40, 0, 46, 20)};
  score_grid_fit(pieces, 3, kGrid, more, &three);
  EXPECT_FALSE(three.single_use);

  int16_t span_hits[4] = {-1, -1, -1, -1};
  GRID_SCORE wide;
  // The first box reaches from cell 0 to cell 2, a span of 2, and gives those cells no hit. The
  // other two both lie in cell 3.
  const BOX16 boxes[] = {BOX16(2, 0, 70, 20), BOX16(76, 0, 92, 20), BOX16(74, 0, 94, 20)};
  score_grid_fit(boxes, 3, kGrid, span_hits, &wide);
  EXPECT_EQ(wide.span, 2);
  EXPECT_EQ(span_hits[0], 0);
  EXPECT_EQ(span_hits[1], 0);
  EXPECT_EQ(span_hits[2], 0);
}

TEST(CellRegularity, NullArgumentsAreRefused) {
  Fixture f;
  ROW_CELL_REGULARITY r;
  EXPECT_EQ(measure_row_cell_regularity(&f.instance, nullptr, &r), -13);
  EXPECT_EQ(measure_row_cell_regularity(nullptr, nullptr, &r), -13);
}

}  // namespace
