/*
 * Checks how vertical text is built up: close columns are merged, blobs are handed to columns,
 * stacked pieces are joined into characters, and characters become the words of a text row. The
 * block tests work on a block whose rows are columns, while the word tests use plain boxes or a
 * single column. Blobs move from list to list and finally into the words, so each test frees them
 * where they end up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "page_builders.h"
#include "row_builders.h"
#include "textord/vertical_columns.h"
#include "vkstatus.h"

namespace unit_VerticalColumnsTest {

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

BLOBNBOX* Piece(int l, int b, int r, int t) { return new BLOBNBOX(RectBlob(l, b, r, t)); }

// The pointer is cleared after the blob is freed, so that nothing that later handles the box finds
// a dead blob.
void FreeBlobs(BLOBNBOX_LIST* list) {
  for_each_element<BLOBNBOX>(*list, [](BLOBNBOX* b) {
    if (b->outline_blob) C_BLOB::destroyer(b->outline_blob);
    b->outline_blob = nullptr;
  });
}

struct Block {
  TO_TEXT_BLOCK block;
  // This body runs before the block member is destroyed, so the lists can still be walked. It
  // covers the rows as well as the block's own lists, since a blob may have ended up in any of
  // them.
  ~Block() {
    FreeBlobs(&block.blob_list);
    for_each_element<TO_ROW>(block.row_list, [](TO_ROW* r) { FreeBlobs(&r->blob_list); });
    for (BLOBNBOX_LIST* l : {&block.noise_list, &block.small_list, &block.large_list}) FreeBlobs(l);
  }
  TO_ROW* Column(float left, float right) {
    TO_ROW* row = new TO_ROW;
    row->is_column = 1;
    row->column_left = left;
    row->column_right = right;
    block.row_list.append_element(row);
    return row;
  }
};

TEST(VerticalColumns, EmptyBlockIsLeftAlone) {
  Engine e;
  Block b;
  b.block.noise_list.append_element(Piece(0, 0, 2, 2));
  // With no blobs in the main list and no rows there is nothing to fit: the call succeeds and does
  // not draw on the noise list.
  ASSERT_EQ(fit_vertical_columns(&e.instance, &b.block, nullptr, 0.0f), 1);
  EXPECT_EQ(b.block.noise_list.length(), 1);
}

TEST(VerticalColumns, CloseColumnsMergeAndTouchingBoxesJoin) {
  Engine e;
  Block b;
  // The reach is a quarter of the row size. The gap of 60 between 40 and 100 is far beyond it, so
  // the third column stays apart.
  b.block.row_size = 40;  // reach 10
  b.Column(0, 20);
  b.Column(18, 40);   // overlaps the first: merged
  b.Column(100, 120);
  ASSERT_EQ(merge_close_columns(&e.instance, &b.block), 1);
  // The rows are collected after the merge, because the merge leaves only two of the three.
  std::vector<TO_ROW*> rows = Rows(b.block.row_list);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->column_right, 40);
  b.block.blob_list.append_element(Piece(120, 0, 130, 10));  // touches the second column
  b.block.blob_list.append_element(Piece(60, 0, 70, 10));    // overlaps none
  ASSERT_EQ(assign_blobs_to_columns(&e.instance, &b.block), 1);
  EXPECT_EQ(rows[1]->blob_list.length(), 1);
  // A blob that meets no column stays in the block's list and is not lost.
  EXPECT_EQ(b.block.blob_list.length(), 1);
}

TEST(VerticalColumns, StackedPiecesBecomeOneCharacter) {
  Engine e;
  Block b;
  TO_ROW* column = b.Column(0, 20);
  column->blob_list.append_element(Piece(0, 80, 20, 100));
  column->blob_list.append_element(Piece(0, 70, 20, 82));   // overlaps the piece above
  column->blob_list.append_element(Piece(0, 60, 20, 70));   // touches the one above
  column->blob_list.append_element(Piece(0, 20, 20, 50));   // below a gap: a new character
  BLOBNBOX* bare = new BLOBNBOX;
  bare->box = BOX16(0, 0, 20, 10);
  column->blob_list.append_element(bare);                   // no blob: gone
  // The pieces are listed from the top down. The first three chain together into one box from 60
  // to 100 that keeps all 3 outlines; the gap from 60 down to 50 starts the second character.
  ASSERT_EQ(join_character_pieces(&e.instance, &b.block), 1);
  std::vector<BLOBNBOX*> boxes = Boxes(column->blob_list);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0]->box == BOX16(0, 60, 20, 100));
  EXPECT_EQ(boxes[0]->outline_blob->outlines.length(), 3);
  EXPECT_EQ(boxes[1]->outline_blob->outlines.length(), 1);
}

TEST(ColumnWords, PitchAndCells) {
  const BOX16 three[] = {BOX16(0, 80, 20, 100), BOX16(0, 50, 20, 70), BOX16(0, 20, 20, 40)};
  const uint8_t all_full[] = {1, 1, 1};
  int32_t pitch = 0, kind = -1;
  ASSERT_EQ(measure_column_pitch(three, all_full, 0, 2, 0, &pitch, &kind), 1);
  EXPECT_EQ(kind, 3);
  // The centres lie at 90, 60 and 30, so the pitch is (90 - 30) / 2.
  EXPECT_EQ(pitch, 30);  // half the distance between the first and third centres
  const uint8_t none[] = {0, 0, 0};
  ASSERT_EQ(measure_column_pitch(three, none, 0, 2, -1, &pitch, &kind), 1);
  EXPECT_EQ(kind, 0);
  // With no box marked full, the pitch is estimated from the box size: 200 / 9 = 22.2, cut to 22.
  EXPECT_EQ(pitch, 22);  // 10 x 20 / 9

  // A short box whose next two boxes end within 1.15 pitches of its top.
  const BOX16 small[] = {BOX16(0, 90, 10, 100), BOX16(0, 80, 10, 88), BOX16(0, 70, 10, 78), BOX16(0, 0, 20, 40)};
  COLUMN_SEGMENT segment;
  segment.first = 0;
  segment.last = 3;
  ASSERT_EQ(make_column_cells(none, small, 30, &segment), 1);
  // The limit is 1.15 x 30 = 34.5. The third box ends at 70, only 30 below the top at 100, so both
  // following boxes belong to the cell and the hint is 2.
  EXPECT_EQ(segment.cell_hints[0], 2);
  EXPECT_EQ(segment.cell_hints[3], 0);
}

TEST(ColumnWords, EveryCharacterIsAWord) {
  Engine e;
  TO_ROW column;
  column.is_column = 1;
  // Four square characters with a larger gap before the last.
  int tops[] = {200, 170, 140, 60};
  // The boxes leave gaps of 10, 10 and 60, and even the small gaps must part the words.
  for (int t : tops) column.blob_list.append_element(Piece(0, t - 20, 20, t));
  TEXT_ROW* row = nullptr;
  ASSERT_EQ(make_column_words(&e.instance, &column, &row), 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->vertical, 1);
  ASSERT_EQ(row->words.length(), 4);
  for_each_element<WERD>(row->words, [](WERD* w) {
    EXPECT_EQ(w->blobs.length(), 1);
    EXPECT_EQ(w->rerow_mark, 1);
  });
  // The blobs now belong to the words, so freeing the row frees them and the column's boxes need
  // no FreeBlobs.
  EXPECT_TRUE(column.blob_list.length() == 4);  // the boxes stay, without blobs
  TEXT_ROW::destroyer(row);

  TO_ROW lone;
  lone.blob_list.append_element(Piece(0, 0, 20, 20));
  // A single box has no neighbour to measure a pitch from, yet it must still give a row with one
  // word.
  ASSERT_EQ(make_column_words(&e.instance, &lone, &row), 1);
  ASSERT_NE(row, nullptr);
  WERD* word = static_cast<WERD*>(row->words.first());
  EXPECT_EQ(word->rerow_flag, 0);  // hint 0
  TEXT_ROW::destroyer(row);
}

TEST(ColumnWords, WideBlobsSplitAtTheFirstLineThatSeparatesThem) {
  struct Case {
    const char* name;
    std::vector<BOX16> outlines;
    bool split;
  };
  const Case cases[] = {
      {"one outline", {BOX16(0, 0, 40, 40)}, false},
      {"upper and lower halves", {BOX16(0, 22, 40, 40), BOX16(0, 0, 40, 18)}, true},
      // Both above the middle line: the lower third splits them.
      {"both high", {BOX16(0, 32, 40, 40), BOX16(0, 18, 40, 24)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHAIN_OUTLINE_LIST list;
    for (const BOX16& b : c.outlines) list.append_element(MakeRect(b.left, b.bottom, b.right, b.top));
    C_BLOB* upper = nullptr;
    ASSERT_EQ(split_column_blob_outlines(&list, &upper, BOX16(0, 0, 40, 40), 1.0f, 1.0f), 1);
    EXPECT_EQ(upper != nullptr, c.split);
    // The split must neither lose nor double an outline: what leaves the list has to be in the
    // upper blob. Without a split, upper stays null and the list keeps everything.
    EXPECT_EQ(list.length() + (upper ? upper->outlines.length() : 0), static_cast<int32_t>(c.outlines.size()));
    // The caller owns the split-off blob.
    if (upper) C_BLOB::destroyer(upper);
  }
}

}  // namespace

}  // namespace unit_VerticalColumnsTest
