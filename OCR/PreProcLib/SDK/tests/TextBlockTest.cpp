/*
 * Checks text blocks and rows: their geometry when built from a box, the ordering of words in a
 * row, the stored form, and what the copies carry over. `SmallPage` builds the block with two rows
 * that the storage and copy tests share. Storing is tested as a round trip: write, read back,
 * compare fields, then write again and expect the same bytes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ccstruct/text_block.h"
#include "page_builders.h"

namespace {

// Keeps the list order, so a comparison also checks the sequence of the points.
std::vector<ICOORD> Points(const ICOORDELT_LIST& list) {
  std::vector<ICOORD> out;
  for_each_element<ICOORDELT>(list, [&](ICOORDELT* p) { out.push_back(p->pos); });
  return out;
}

TEST(TextBlock, BuiltFromBox) {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  ASSERT_EQ(block->init("text", 1, 2, 30, 10, 20, 110, 220), 1);
  EXPECT_TRUE(block->outline.box == BOX16(10, 20, 110, 220));
  EXPECT_EQ(block->font_class, -1);
  EXPECT_FLOAT_EQ(block->rotation_a.x, 1.0f);
  EXPECT_FLOAT_EQ(block->skew.y, 0.0f);
  EXPECT_EQ(block->outline.polygon, nullptr);
  // Each side is stored as its bottom and top point, twice over.
  EXPECT_EQ(Points(block->outline.left_side),
            (std::vector<ICOORD>{ICOORD(10, 20), ICOORD(10, 220), ICOORD(10, 20), ICOORD(10, 220)}));
  EXPECT_EQ(Points(block->outline.right_side),
            (std::vector<ICOORD>{ICOORD(110, 20), ICOORD(110, 220), ICOORD(110, 20), ICOORD(110, 220)}));
  block->pitch = 17;
  block->clear_pitch();
  EXPECT_EQ(block->pitch, -1);
  PAGE_BLOCK_LINE_ITER it(&block->outline);
  int16_t width = 0;
  // At a height of 100 the line starts at the left edge, 10, and is 110 - 10 = 100 wide.
  EXPECT_EQ(it.get_line(100, &width), 10);
  EXPECT_EQ(width, 100);
  TEXT_BLOCK::destroyer(block);
  // Both destroyers must accept null.
  TEXT_BLOCK::destroyer(nullptr);
  TEXT_ROW::destroyer(nullptr);
}

TEST(TextRow, RecalcOrdersWordsAndMarksEnds) {
  TEXT_ROW row;
  // Appended out of order on purpose: the recalculation has to sort the words by left edge before
  // it can mark the first and the last.
  for (int x : {50, 10, 30}) row.words.append_element(RectWord(x, 1));
  ASSERT_EQ(row.recalc_bounding_box(), 1);
  std::vector<int> lefts, flags;
  for_each_element<WERD>(row.words, [&](WERD* w) {
    lefts.push_back(w->bounding_box().left);
    flags.push_back(w->flags & (W_FIRST_IN_ROW | W_LAST_IN_ROW));
  });
  EXPECT_EQ(lefts, (std::vector<int>{10, 30, 50}));
  EXPECT_EQ(flags, (std::vector<int>{W_FIRST_IN_ROW, 0, W_LAST_IN_ROW}));
  // The last word starts at 50 and is 6 wide, hence 56.
  EXPECT_TRUE(row.box == BOX16(10, 0, 56, 10));
  // A row box that already covers its words is not shrunk to them by a second recalculation.
  row.box = BOX16(0, -5, 100, 50);
  ASSERT_EQ(row.recalc_bounding_box(), 1);
  EXPECT_TRUE(row.box == BOX16(0, -5, 100, 50));
}

TEST(TextRow, VerticalRowOrdersByTop) {
  TEXT_ROW row;
  row.vertical = 1;
  for (int bottom : {0, 40, 20}) row.words.append_element(RectWord(0, 1, 6, "x", bottom));
  ASSERT_EQ(row.recalc_bounding_box(), 1);
  std::vector<int> tops;
  for_each_element<WERD>(row.words, [&](WERD* w) { tops.push_back(w->bounding_box().top); });
  // A vertical row reads from the top down. The words are 10 high, so bottoms 0, 40, 20 give tops
  // 10, 50, 30, sorted to 50, 30, 10.
  EXPECT_EQ(tops, (std::vector<int>{50, 30, 10}));
}

// The caller owns the block. Its fields get distinctive values, so that one lost in storing or
// copying is noticed.
TEXT_BLOCK* SmallPage() {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("block one", 0, 1, 12, 0, 0, 300, 100);
  block->values_a[1] = 77;
  // A value that a copy must not take over: the copy test expects a null box here.
  block->outline.quick_rect = BOX16(1, 2, 3, 4);
  for (int r = 0; r < 2; ++r) {
    TEXT_ROW* row = new TEXT_ROW;
    int32_t starts[3] = {0, 150, 300};
    double coefficients[6] = {0.001, 0.5, 3.0 + r, 0, 0.25, 7.5};
    // Two segments need three bounds (0, 150, 300) and three coefficients each.
    row->init_from_spline(2, starts, coefficients, 2, 9, 20.0f, 8.0f, -6.0f);
    row->value64 = 0x1122334455667788LL;
    for (int w = 0; w < 3; ++w) row->words.append_element(RectWord(10 + 60 * w, 3, 6, w ? "word" : "a"));
    // Has to follow the appending of the words, which it orders and measures.
    row->recalc_bounding_box();
    block->rows.append_element(row);
  }
  block->blobs.append_element(RectBlob(200, 50, 220, 60, true));
  return block;
}

TEST(TextBlock, StoredFormReadsBackAndWritesIdentically) {
  TEXT_BLOCK* block = SmallPage();
  std::string bytes = CaptureBytes([&](FILE* f) { EXPECT_EQ(TEXT_BLOCK::serialise(f, block), 1); });
  int64_t rows;
  // Pins the layout of the stored form: the row count is a 64-bit number at byte 120, so a change
  // in size of anything before it fails here. `memcpy` avoids an unaligned read.
  memcpy(&rows, bytes.data() + 120, 8);
  EXPECT_EQ(rows, 2);
  FILE* in = StreamOf(bytes);
  SLINK* link = nullptr;
  ASSERT_EQ(TEXT_BLOCK::de_serialise(in, &link), 1);
  fclose(in);
  TEXT_BLOCK* back = static_cast<TEXT_BLOCK*>(link);
  EXPECT_STREQ(back->name.string(), "block one");
  EXPECT_EQ(back->rows.length(), 2);
  EXPECT_EQ(back->blobs.length(), 1);
  EXPECT_EQ(back->outline.polygon, nullptr);
  EXPECT_EQ(back->outline.left_side.length(), 4);
  EXPECT_EQ(back->values_a[1], 77);
  EXPECT_TRUE(back->second_blobs.is_empty());
  TEXT_ROW* row = back->rows.first_row();
  EXPECT_EQ(row->baseline.segment_count(), 2);
  // 200 lies in the second segment, 150..300, so this shows that more than the first one was read
  // back.
  EXPECT_DOUBLE_EQ(row->baseline.y(200), block->rows.first_row()->baseline.y(200));
  EXPECT_EQ(row->words.length(), 3);
  EXPECT_STREQ(row->words.first_word()->text.string(), "a");
  // Equal bytes also cover the stored fields that are not compared one by one above.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { TEXT_BLOCK::serialise(f, back); }), bytes);
  ExpectTruncationsRefused(bytes, 13, &TEXT_BLOCK::de_serialise);
  TEXT_BLOCK::destroyer(back);
  TEXT_BLOCK::destroyer(block);
}

TEST(TextBlock, CopiesLeaveRowsBehind) {
  TEXT_BLOCK* block = SmallPage();
  TEXT_BLOCK* copy = nullptr;
  ASSERT_EQ(block->deep_copy(&copy), 1);
  EXPECT_TRUE(copy->rows.is_empty());
  EXPECT_STREQ(copy->name.string(), "block one");
  EXPECT_TRUE(copy->outline.box == block->outline.box);
  EXPECT_TRUE(copy->outline.quick_rect.null_box());
  TEXT_BLOCK_LIST list, list_copy;
  list.append_element(block);
  list.append_element(copy);
  ASSERT_EQ(list_copy.deep_copy(list), 1);
  EXPECT_EQ(list_copy.length(), 2);
  std::string text = CaptureBytes([&](FILE* f) { list.serialise_text(f); });
  // The text form of this list is only its count.
  EXPECT_EQ(text, "2\n");
  TEXT_ROW* row = nullptr;
  ASSERT_EQ(block->rows.first_row()->deep_copy(&row), 1);
  EXPECT_TRUE(row->words.is_empty());
  EXPECT_EQ(row->baseline.segment_count(), 2);
  // The copied row has its baseline but no words, so it gets one of its own before the move is
  // tested.
  row->words.append_element(RectWord(0, 2));
  row->recalc_bounding_box();
  // The move must shift the words along with the row: the word's left edge goes from 0 to 5 and
  // the row's bottom from 0 to 7.
  row->move(ICOORD(5, 7));
  EXPECT_EQ(row->words.first_word()->bounding_box().left, 5);
  EXPECT_EQ(row->box.bottom, 7);
  TEXT_ROW::destroyer(row);
  ASSERT_EQ(block->sort_rows(), 1);
}

}  // namespace
