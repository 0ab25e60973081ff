// Row making within a block: the rows' sideways territories and the
// rows-only path.
#include <gtest/gtest.h>
#include <float.h>

#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/row_making.h"
#include "vkstatus.h"

namespace {

struct TerritoryCase {
  const char* name;
  std::vector<std::vector<BOX16>> rows;
  float gradient;
  // One pair per row, in the order the rows are appended; 0 on the left and FLT_MAX on the right
  // mean no limit.
  std::vector<std::pair<float, float>> limits;  // left, right per row
};

}  // namespace

// Only rows at the same height limit each other. In the first case the left row ends at 100 and
// the right one starts at 200, so both stop at 150. A gradient of 0.001 turns the limits off,
// while -0.00099 still gives (40 + 200) / 2 = 120.
TEST(RowMaking, Territories) {
  const float M = FLT_MAX;
  const TerritoryCase cases[] = {
      {"two columns at one height meet halfway",
       {{BOX16(10, 100, 40, 120), BOX16(50, 100, 100, 120)}, {BOX16(200, 102, 260, 122)}},
       0,
       {{0, 150}, {150, M}}},
      {"three cells: each limit halfway to the nearest",
       {{BOX16(0, 10, 50, 30)}, {BOX16(150, 10, 200, 30)}, {BOX16(400, 12, 450, 28)}},
       0,
       {{0, 100}, {100, 300}, {300, M}}},
      {"lines one above the other are unlimited",
       {{BOX16(10, 100, 300, 120)}, {BOX16(10, 60, 300, 80)}},
       0,
       {{0, M}, {0, M}}},
      {"a noticeable gradient makes every row unlimited",
       {{BOX16(10, 100, 40, 120)}, {BOX16(200, 102, 260, 122)}},
       0.001f,
       {{0, M}, {0, M}}},
      {"just under the gradient limit",
       {{BOX16(10, 100, 40, 120)}, {BOX16(200, 102, 260, 122)}},
       -0.00099f,
       {{0, 120}, {120, M}}},
  };
  for (const TerritoryCase& c : cases) {
    TO_TEXT_BLOCK block;
    for (const auto& boxes : c.rows) block.row_list.append_element(MakeRow(boxes));
    set_row_territories(&block, c.gradient);
    auto rows = Rows(block.row_list);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_FLOAT_EQ(c.limits[i].first, rows[i]->left_limit) << c.name << " row " << i;
      EXPECT_FLOAT_EQ(c.limits[i].second, rows[i]->right_limit) << c.name << " row " << i;
    }
  }
}

// Above 126 rows the call leaves the limits alone. These rows lie one above the other and would
// otherwise come out as 0 and FLT_MAX, so the odd values 7 and 9 show that nothing was written.
TEST(RowMaking, MoreThan126RowsKeepTheirTerritories) {
  TO_TEXT_BLOCK block;
  for (int i = 0; i < 127; ++i) {
    TO_ROW* row = MakeRow({BOX16(10, int16_t(i * 20), 50, int16_t(i * 20 + 10))});
    row->left_limit = 7;
    row->right_limit = 9;
    block.row_list.append_element(row);
  }
  set_row_territories(&block, 0);
  for (TO_ROW* row : Rows(block.row_list)) {
    EXPECT_EQ(7, row->left_limit);
    EXPECT_EQ(9, row->right_limit);
  }
}

// Rows only: boxes small both ways never make a row; the rows' blobs are
// freed; the skew comes out of the rows.
TEST(RowMaking, RowsOnlyDropsSmallBoxesAndMeasuresTheSkew) {
  TextordFixture f;
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 1000, 400, 20);
  block->row_spacing = 40;
  block->blob_size_limit = 60;
  const double slope = 0.02;
  for (int line = 0; line < 4; ++line)
    for (int i = 0; i < 30; ++i) {
      int x = 20 + 30 * i;
      int bottom = 300 - 60 * line + int(slope * x + 0.5);
      BLOBNBOX* b = MakeBox(x, bottom, x + 14, bottom + 20);
      // Gives the box a real outline; without one, the check that the rows' blobs are freed would
      // prove nothing.
      C_BLOB::from_box(b->box, &b->outline_blob, 1, 1);
      block->blob_list.append_element(b);
    }
  block->blob_list.append_element(MakeBox(503, 10, 514, 21));  // 11 x 11
  block->blob_list.append_element(MakeBox(600, 10, 612, 11));  // 12 x 1 stays
  block->blob_list.append_element(MakeBox(703, 30, 693, 40));  // invalid
  // Starts far from the true slope, so a call that never writes it fails the comparison below.
  float gradient = 1;
  ASSERT_EQ(1, make_page_rows_only(&f.instance, &page.blocks, &gradient));
  EXPECT_NEAR(slope, gradient, 0.002);
  int boxes = 0, with_blobs = 0;
  bool thin_kept = false, small_kept = false;
  for (TO_ROW* row : Rows(block->row_list))
    for (BLOBNBOX* b : Boxes(row->blob_list)) {
      ++boxes;
      with_blobs += b->has_blob();
      thin_kept |= b->box.left == 600;
      small_kept |= b->box.left == 503 || b->box.left == 703;
    }
  // Boxes left over in the block are searched too: the thin one may be in a row or here, the small
  // and the invalid one must be in neither.
  for (BLOBNBOX* b : Boxes(block->blob_list)) {
    thin_kept |= b->box.left == 600;
    small_kept |= b->box.left == 503 || b->box.left == 703;
  }
  // 4 lines of 30 boxes make 120; the thin box may come on top.
  EXPECT_GE(boxes, 120);
  EXPECT_EQ(0, with_blobs);
  EXPECT_TRUE(thin_kept);
  EXPECT_FALSE(small_kept);
  EXPECT_GE(Rows(block->row_list).size(), 4u);
}

// The instance, the block, the block list and the gradient output are null in turn, and each must
// give an error status.
TEST(RowMaking, BadArgumentsAreRefused) {
  TextordFixture f;
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 10, 10, 5);
  float g = 0;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_initial_rows(nullptr, block, nullptr, true));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_initial_rows(&f.instance, nullptr, nullptr, true));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            make_block_rows(nullptr, block, 0, true, nullptr, 0, FLOAT_POINT{1, 0}, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_page_rows_only(&f.instance, &page.blocks, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_page_rows_only(&f.instance, nullptr, &g));
}
