/*
 * Checks the cell edges that the pitch search lays over a row of evenly spaced boxes, together
 * with the pitch, occupied count and spread it reports. A fixture builds one row and fills its ink
 * projection separately from the boxes, so a row can have ink and yet no boxes. The tests then run
 * the full search or a single evaluation on that row and read the edges back from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/list_elements.h"
#include "textord/pitch_cells.h"
#include "textord/pitch_fields.h"
#include "words2_builders.h"

namespace {

// Twelve glyphs of 5 columns centred in cells of 10: ink 3..7 of each cell.
struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  TO_ROW_LIST rows;
  TO_ROW* row;
  explicit Fixture(bool with_boxes = true) {
    instance.init(&engine);
    std::vector<Span> spans;
    if (with_boxes)
      for (int c = 0; c < 12; ++c) spans.push_back(Span{10 * c + 3, 10 * c + 7, 0, 20});
    row = MakeSpanRow(spans, 20);
    rows.append_element(row);
    EXPECT_EQ(row->projection.init(0, 120), 1);
    // Cell 0 gets ink in columns 3 to 7 and cell 1 in 13 to 17, so columns 8 to 12 stay empty
    // around the edge at 10.
    for (int c = 0; c < 12; ++c)
      for (int x = 10 * c + 3; x <= 10 * c + 7; ++x) row->projection.add(x, 8);
  }
  // Runs before the members are destroyed, so the row is still in the list when its blobs are
  // released.
  ~Fixture() { FreeRowBlobs(&rows); }
  std::vector<int> Cells() const {
    std::vector<int> v;
    for_each_element<ICOORDELT>(row_char_cells(row), [&](ICOORDELT* p) { v.push_back(p->pos.x); });
    return v;
  }
};

std::vector<int> Grid() {
  std::vector<int> v;
  // The upper end is included: twelve cells have 13 edges.
  for (int x = 0; x <= 120; x += 10) v.push_back(x);
  return v;
}

TEST(PitchCells, TheGivenPitchIsKeptWhenItsNeighboursAreWorse) {
  Fixture f;
  float pitch = 10, occupied = 0, spread = -1;
  ASSERT_EQ(search_row_pitch(&f.instance, f.row, &f.row->projection, 0, 119, &pitch, &occupied,
                             &row_char_cells(f.row), false, &spread),
            1);
  EXPECT_EQ(pitch, 10.0f);
  EXPECT_NEAR(spread, 0.0f, 1e-3);
  // Twelve glyphs give 11, since the count starts at -1 for the first cell of the chain.
  EXPECT_EQ(occupied, 11.0f);
  EXPECT_EQ(f.Cells(), Grid());
}

TEST(PitchCells, ANearbyPitchWithRegularCutsWins) {
  Fixture f;
  // The pitch is input and result at once: 11 goes in and 10 comes back.
  float pitch = 11, occupied = 0, spread = -1;
  ASSERT_EQ(search_row_pitch(&f.instance, f.row, &f.row->projection, 0, 119, &pitch, &occupied,
                             &row_char_cells(f.row), false, &spread),
            1);
  EXPECT_EQ(pitch, 10.0f);
  EXPECT_NEAR(spread, 0.0f, 1e-3);
  EXPECT_EQ(f.Cells(), Grid());
}

TEST(PitchCells, RowWithoutBoxesGetsNoCells) {
  Fixture f(false);
  // Both start at values the call has to overwrite: 5 becomes 0 and 0 becomes 100, although the
  // projection holds ink.
  float occupied = 5, spread = 0;
  ASSERT_EQ(evaluate_pitch_cells(&f.instance, f.row, &f.row->projection, 0, 119, &occupied, 10.0f,
                                 &row_char_cells(f.row), false, &spread),
            1);
  EXPECT_TRUE(f.Cells().empty());
  EXPECT_EQ(occupied, 0.0f);
  EXPECT_EQ(spread, 100.0f);
  float pitch = 10;
  EXPECT_EQ(search_row_pitch(&f.instance, nullptr, &f.row->projection, 0, 119, &pitch, &occupied,
                             &row_char_cells(f.row), false, &spread),
            -13);
}

}  // namespace
