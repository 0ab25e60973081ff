// The cell-edge cut and its use as the instance's column chopper: letters
// touching an underline are cut off it and go back to their row.
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/poly_blob.h"
#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/cell_edge_chop.h"
#include "poly_shapes.h"
#include "textord/row_lists.h"
#include "textord/underline_restoration.h"
#include "underline_page.h"
#include "vkstatus.h"

namespace {

std::vector<BOX16> OutlineBoxes(const CHAIN_OUTLINE_LIST& list) {
  std::vector<BOX16> v;
  for_each_element<CHAIN_OUTLINE>(list, [&](CHAIN_OUTLINE* o) { v.push_back(o->box); });
  return v;
}

// A box over a 30 x 10 bar at x 0..30, y 0..10.
BLOBNBOX* BarBox(TextordFixture* f) {
  auto art = BlankArt(30, 10);
  FillArt(&art, 0, 0, 30, 10);
  return new BLOBNBOX(ArtBlob(f, art));
}

}  // namespace

TEST(CellEdgeChop, TheInstanceChopsAtColumnsByDefault) {
  TextordFixture f;
  EXPECT_EQ(&chop_blob_at_cell_edge, f.instance.split_blob_at_column);
}

TEST(CellEdgeChop, ABoxIsCutAndItsRightPartCutAgain) {
  TextordFixture f;
  OUTLINE_LIST left_p, right_p;
  CHAIN_OUTLINE_LIST left, right;
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, BarBox(&f), 10, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(OutlineBoxes(left), (std::vector<BOX16>{BOX16(0, 0, 10, 10)}));
  EXPECT_EQ(OutlineBoxes(right), (std::vector<BOX16>{BOX16(10, 0, 30, 10)}));
  left.clear();
  // No box: only the pending right part is cut.
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, nullptr, 20, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(OutlineBoxes(left), (std::vector<BOX16>{BOX16(10, 0, 20, 10)}));
  EXPECT_EQ(OutlineBoxes(right), (std::vector<BOX16>{BOX16(20, 0, 30, 10)}));
  EXPECT_TRUE(left_p.is_empty());
  EXPECT_TRUE(right_p.is_empty());
  // Nothing pending and no box: nothing to do.
  right.clear();
  left.clear();
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, nullptr, 40, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_TRUE(left.is_empty());
  // A column far outside the 16-bit page range puts everything on one side.
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, BarBox(&f), 1 << 20, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(OutlineBoxes(left), (std::vector<BOX16>{BOX16(0, 0, 30, 10)}));
  EXPECT_TRUE(right.is_empty());
}

TEST(CellEdgeChop, BadArgumentsLeaveTheBoxWithTheCaller) {
  TextordFixture f;
  OUTLINE_LIST left_p, right_p;
  CHAIN_OUTLINE_LIST left, right;
  BLOBNBOX* box = BarBox(&f);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            chop_blob_at_cell_edge(nullptr, box, 10, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            chop_blob_at_cell_edge(&f.instance, box, 10, &left_p, nullptr, &left, &right, 2.5f));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            chop_blob_at_cell_edge(&f.instance, box, 10, &left_p, &right_p, &left, nullptr, 2.5f));
  EXPECT_NE(nullptr, box->outline_blob);
  destroy_blob_box(box);
}

TEST(CellEdgeChop, PolygonalBlobsTakeThePolygonalCutter) {
  TextordFixture f;
  OUTLINE_LIST left_p, right_p;
  CHAIN_OUTLINE_LIST left, right;
  OUTLINE_LIST one;
  one.append_element(Polygon({{0, 0}, {30, 0}, {30, 10}, {0, 10}}));
  BLOBNBOX* box = new BLOBNBOX(nullptr);
  box->polygon_blob = new POLY_BLOB(&one, 0, 0, 0, 1.0f, 1.0f);
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, box, 10, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(PolygonBoxes(left_p), (std::vector<BOX16>{BOX16(0, 0, 11, 11)}));
  EXPECT_EQ(PolygonBoxes(right_p), (std::vector<BOX16>{BOX16(10, 0, 31, 11)}));
  left_p.clear();
  ASSERT_EQ(1, chop_blob_at_cell_edge(&f.instance, nullptr, 20, &left_p, &right_p, &left, &right, 2.5f));
  EXPECT_EQ(PolygonBoxes(left_p), (std::vector<BOX16>{BOX16(10, 0, 21, 11)}));
  EXPECT_EQ(PolygonBoxes(right_p), (std::vector<BOX16>{BOX16(20, 0, 31, 11)}));
  EXPECT_TRUE(left.is_empty());
  EXPECT_TRUE(right.is_empty());
}

// The underline page of the restoration tests, with the real chopper: a bar
// at y 26..28 from x 10 to 190 and letters on it up to y 45.
TEST(CellEdgeChop, UnderlinedLettersGoBackToTheirRow) {
  TextordFixture f;
  PageBlock page;
  const UnderlinePage u = MakeUnderlinePage(&f, &page);
  TO_TEXT_BLOCK* block = u.block;
  TO_ROW* row = u.row;

  ASSERT_EQ(1, restore_underlined_blobs(&f.instance, block));
  // Each letter comes back with the bar piece under it.
  auto in_row = Boxes(row->blob_list);
  ASSERT_EQ(4u, in_row.size());
  EXPECT_EQ(BOX16(40, 26, 46, 46), in_row[1]->box);
  EXPECT_EQ(BOX16(100, 26, 108, 46), in_row[2]->box);
  auto bars = Boxes(block->underline_list);
  ASSERT_EQ(3u, bars.size());
  EXPECT_EQ(BOX16(10, 26, 40, 29), bars[0]->box);
  EXPECT_EQ(BOX16(46, 26, 100, 29), bars[1]->box);
  EXPECT_EQ(BOX16(108, 26, 190, 46), bars[2]->box);  // the narrow letter stays on it
  for (BLOBNBOX* b : in_row) {
    C_BLOB::destroyer(b->outline_blob);  // rows do not own their blobs
    b->outline_blob = nullptr;
  }
}
