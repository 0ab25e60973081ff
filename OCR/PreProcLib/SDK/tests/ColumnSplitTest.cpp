/*
 * Checks how boxes are gathered into vertical columns, from growing one column up to cutting a
 * whole block. The lower-level tests hand single boxes to a small column table; the others fill a
 * block in progress and let the code turn it into separate blocks or into column rows. Boxes move
 * from the input block to the result, so both sides are counted afterwards. A block without width
 * succeeds and stays as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "row_builders.h"
#include "textord/column_split.h"
#include "vkstatus.h"

namespace unit_ColumnSplitTest {

namespace {

// The instance is initialised with a pointer to the engine, so the engine is declared first and
// destroyed last.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// A block in progress over a text block with the given box.
struct Block {
  // Held by a raw pointer that the block in progress also refers to; the destructor of this struct
  // releases it.
  TEXT_BLOCK* text = new TEXT_BLOCK;
  TO_TEXT_BLOCK block;
  Block(BOX16 box, float row_size, float size_limit) {
    EXPECT_EQ(text->init("", 1, 0, 0, box.left, box.bottom, box.right, box.top), 1);
    block.source_block = text;
    block.row_size = row_size;
    block.blob_size_limit = size_limit;
  }
  ~Block() { TEXT_BLOCK::destroyer(text); }
};

// The code under test works on the pointer array, so after a join read the result through table[],
// not spans[], as an entry may then point to another span.
struct Table {
  COLUMN_SPAN spans[4];
  COLUMN_SPAN* table[4] = {&spans[0], &spans[1], &spans[2], &spans[3]};
};

TEST(ColumnSplit, ColumnsGrowTowardsTheBox) {
  struct Case {
    int box_left, box_right, left, right;
  };
  // Column 0..10, row size 20: room 10.
  for (Case c : {Case{-3, 12, -3, 12}, Case{-8, 12, -4, 11}, Case{2, 8, 0, 10}}) {
    Table t;
    t.spans[0].left = 0;
    t.spans[0].right = 10;
    BLOBNBOX* box = MakeBox(c.box_left, 0, c.box_right, 10);
    // The right edge is passed before the left one, here and in choose_column.
    add_blob_to_column(t.table, 0, box, c.box_right, c.box_left, 20);
    EXPECT_EQ(t.spans[0].left, c.left) << c.box_left;
    EXPECT_EQ(t.spans[0].right, c.right) << c.box_right;
    EXPECT_EQ(t.spans[0].blobs.length(), 1);
  }
}

TEST(ColumnSplit, ChooseColumnLeavesBridgesAndMergesNarrowPairs) {
  Engine e;
  {
    Table t;  // rightmost first
    t.spans[0].left = 40, t.spans[0].right = 70;
    t.spans[1].left = 0, t.spans[1].right = 30;
    int32_t chosen = -1, live = -1, verdict = -1;
    // The box from 0 to 70 touches both columns. Joined they would be 70 wide against a row size
    // of 30, so the box is left out and both columns stay.
    ASSERT_EQ(choose_column(&e.instance, t.table, 0, 2, 70, 0, 30, &chosen, &live, &verdict), 1);
    EXPECT_EQ(verdict, COLUMN_LEAVE);
    EXPECT_EQ(live, 2);
  }
  {
    Table t;
    t.spans[0].left = 12, t.spans[0].right = 20;
    t.spans[0].blobs.append_element(MakeBox(12, 0, 20, 10));
    t.spans[1].left = 0, t.spans[1].right = 8;
    t.spans[1].blobs.append_element(MakeBox(0, 5, 8, 15));
    int32_t chosen = -1, live = -1, verdict = -1;
    // The box from 5 to 15 touches both columns again, but joined they span only 0 to 20, within
    // the row size of 30. They become one column at index 0 and the live count drops to 1.
    ASSERT_EQ(choose_column(&e.instance, t.table, 0, 2, 15, 5, 30, &chosen, &live, &verdict), 1);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(verdict, COLUMN_JOIN);
    EXPECT_EQ(t.table[0]->left, 0);
    EXPECT_EQ(t.table[0]->right, 20);
    EXPECT_EQ(t.table[0]->blobs.length(), 2);
    EXPECT_EQ(static_cast<BLOBNBOX*>(t.table[0]->blobs.first())->box.bottom, 0);  // sorted by bottom
  }
}

// Stacks boxes 20 wide at a pitch of 30, which leaves gaps of 10 at the default height. All share
// the same left and right edges, so the column keeps its exact width.
void AddColumn(TO_TEXT_BLOCK* block, int left, int count, int height = 20) {
  for (int i = 0; i < count; ++i) block->blob_list.append_element(MakeBox(left, i * 30, left + 20, i * 30 + height));
}

TEST(ColumnSplit, TwoColumnsBecomeTwoBlocksLeftFirst) {
  Engine e;
  Block b(BOX16(0, 0, 340, 300), 30, 40);
  AddColumn(&b.block, 0, 8);
  AddColumn(&b.block, 300, 8);
  b.block.blob_list.append_element(MakeBox(120, 250, 160, 260));  // as wide as the size limit: no column
  // The columns end at 20 and start at 300: this speck is 130 from the left one and 146 from the
  // right one.
  b.block.noise_list.append_element(MakeBox(150, 100, 154, 104));  // nearer the left block
  b.block.noise_list.append_element(MakeBox(250, 100, 254, 104));  // nearer the right block
  b.block.partition_value = 7;
  TO_TEXT_BLOCK_LIST out;
  ASSERT_EQ(split_columnar_block(&e.instance, &b.block, &out), 1);
  ASSERT_EQ(out.length(), 2);
  TO_TEXT_BLOCK* left = out.first_block();
  TO_TEXT_BLOCK* right = static_cast<TO_TEXT_BLOCK*>(left->next);
  EXPECT_EQ(left->blob_list.length(), 8);
  EXPECT_EQ(right->blob_list.length(), 8);
  EXPECT_LT(left->source_block->outline.box.right, right->source_block->outline.box.left);
  EXPECT_EQ(left->partition_value, 7);
  EXPECT_EQ(left->source_block->column_block, 1);
  EXPECT_EQ(left->columnar, 1);
  EXPECT_EQ(left->noise_list.length(), 1);
  EXPECT_EQ(right->noise_list.length(), 1);
  EXPECT_EQ(b.block.blob_list.length(), 1);  // the wide box stays
  EXPECT_TRUE(b.block.noise_list.is_empty());
  // The source blocks of the results are new and belong to the caller. The original text block is
  // separate and is released by Block, so nothing is destroyed twice.
  for_each_element<TO_TEXT_BLOCK>(out, [](TO_TEXT_BLOCK* x) { TEXT_BLOCK::destroyer(x->source_block); });
}

// With a single column there is no nearer block to choose, so the side lists go over complete,
// even the underline that reaches below the block's box.
TEST(ColumnSplit, OneColumnTakesTheSideListsWhole) {
  Engine e;
  Block b(BOX16(0, 0, 40, 300), 30, 40);
  AddColumn(&b.block, 0, 6);
  b.block.small_list.append_element(MakeBox(5, 5, 7, 7));
  b.block.underline_list.append_element(MakeBox(0, -2, 40, 0));
  TO_TEXT_BLOCK_LIST out;
  ASSERT_EQ(split_columnar_block(&e.instance, &b.block, &out), 1);
  ASSERT_EQ(out.length(), 1);
  EXPECT_EQ(out.first_block()->small_list.length(), 1);
  EXPECT_EQ(out.first_block()->underline_list.length(), 1);
  EXPECT_TRUE(b.block.small_list.is_empty());
  for_each_element<TO_TEXT_BLOCK>(out, [](TO_TEXT_BLOCK* x) { TEXT_BLOCK::destroyer(x->source_block); });
  // No width: nothing happens.
  Block flat(BOX16(10, 0, 10, 300), 30, 40);
  AddColumn(&flat.block, 10, 1);
  TO_TEXT_BLOCK_LIST none;
  EXPECT_EQ(split_columnar_block(&e.instance, &flat.block, &none), 1);
  EXPECT_TRUE(none.is_empty());
  EXPECT_EQ(flat.block.blob_list.length(), 1);
}

TEST(VerticalColumns, ThreeColumnsBecomeRowsLeftToRight) {
  Engine e;
  // The columns are added in the order 80, 0, 40, so a correct result has to come from their
  // position and not from the order of the list.
  Block b(BOX16(0, 0, 120, 150), 20, 30);
  AddColumn(&b.block, 80, 5);
  AddColumn(&b.block, 0, 5);
  AddColumn(&b.block, 40, 5);
  ASSERT_EQ(make_vertical_columns(&e.instance, &b.block), 1);
  std::vector<TO_ROW*> rows = Rows(b.block.row_list);
  ASSERT_EQ(rows.size(), 3u);
  // Exact float comparison works here because every box of a column has the same edges, so no
  // column grows by a fraction.
  float lefts[3] = {0, 40, 80};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i]->is_column, 1);
    EXPECT_EQ(rows[i]->column_left, lefts[i]);
    EXPECT_EQ(rows[i]->column_right, lefts[i] + 20);
    EXPECT_EQ(rows[i]->blob_list.length(), 5);
  }
  // All 15 boxes have moved into the rows; none is left behind or held twice.
  EXPECT_TRUE(b.block.blob_list.is_empty());

  Block flat(BOX16(10, 0, 10, 100), 20, 30);
  AddColumn(&flat.block, 10, 1);
  EXPECT_EQ(make_vertical_columns(&e.instance, &flat.block), 1);
  EXPECT_TRUE(flat.block.row_list.is_empty());
  EXPECT_EQ(flat.block.blob_list.length(), 1);
}

}  // namespace

}  // namespace unit_ColumnSplitTest
