/*
 * Checks the box and row types that line finding works on: what a box takes from its blob, how a
 * row's vertical band starts and widens, how boxes are kept in left order, and how a list walk
 * joins boxes back into characters. Most tests build small lists by hand, make one call and
 * compare exact numbers. Ownership runs through all of them: a row takes over the box it is built
 * from, but the outline blob behind a box stays with the caller, so tests free such blobs
 * separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"

namespace {

BLOBNBOX* Box(int l, int b, int r, int t) {
  BLOBNBOX* box = new BLOBNBOX(RectBlob(l, b, r, t));
  return box;
}

TEST(BlobBox, MadeFromOutlineBlob) {
  BLOBNBOX* box = Box(2, 3, 12, 23);
  EXPECT_TRUE(box->box == BOX16(2, 3, 12, 23));
  // Width 10 times height 20.
  EXPECT_EQ(box->area, 200u);
  EXPECT_TRUE(box->pitch_box.null_box());
  EXPECT_EQ(box->joined, 0u);
  EXPECT_EQ(box->has_pitch_box, 0u);
  EXPECT_EQ(box->seg_kind, 4);
  EXPECT_EQ(box->polygon_blob, nullptr);
  // The blob goes first, because the pointer to it is read from the box that the next line
  // destroys.
  C_BLOB::destroyer(box->outline_blob);
  BLOBNBOX::destroyer(box);
}

struct BandCase {
  float top, bottom, size;
  float want_top, want_bottom;
};

// Height 21 is 1 over the row size 20, so each end moves in by 0.5. Height 8 with row size 30 is 2
// short of the minimum 30 / 3 = 10, so each end moves out by 1, giving 9 and -1.
TEST(ToRow, BandOfNewRow) {
  BandCase cases[] = {
      {20, 0, 20, 20, 0},           // exactly the row size: its own extent
      {21, 0, 20, 20.5f, 0.5f},     // a pixel taller: clipped, half at each end
      {10, 0, 30, 10, 0},           // a third of the row size: its own extent
      {8, 0, 30, 9, -1},            // lower: widened to a third
  };
  for (auto& c : cases) {
    BLOBNBOX* blob = new BLOBNBOX;
    // The constructor takes the address of the pointer and nulls it, so the caller can no longer
    // use the box that the row now holds.
    TO_ROW* row = new TO_ROW(&blob, c.top, c.bottom, c.size);
    EXPECT_EQ(blob, nullptr);
    EXPECT_FLOAT_EQ(row->top_limit, c.want_top) << c.top << " " << c.size;
    EXPECT_FLOAT_EQ(row->bottom_limit, c.want_bottom) << c.top << " " << c.size;
    // The bottom as passed in survives clipping: in the second case it stays 0 while bottom_limit
    // becomes 0.5.
    EXPECT_FLOAT_EQ(row->initial_bottom, c.bottom);
    EXPECT_FLOAT_EQ(row->x_height, -1);
    TO_ROW::destroyer(row);
  }
}

// The room is the row size less the band height, and the overhang is what sticks out at both ends
// together. Each end grows by its own overhang times room / (2 * overhang). With size 14 that is 4
// / 10 = 0.4, so 2 above gives 0.8 and 3 below gives 1.2; with size 20 the factor is 10 / 10,
// which takes in everything.
TEST(ToRow, WideningTheBand) {
  struct {
    float size;  // band starts 0..10
    float top, bottom;
    float want_top, want_bottom;
  } cases[] = {
      {20, 8, 2, 10, 0},         // inside: only the list changes
      {10, 15, -5, 10, 0},       // band already the row size
      {20, 12, -3, 12, -3},      // room 10, overhang 5: takes in the whole box
      {14, 12, -3, 10.8f, -1.2f},  // room 4: grows by 0.8 and 1.2
  };
  for (auto& c : cases) {
    TO_ROW row;
    row.top_limit = 10;
    row.bottom_limit = 0;
    row.add_blob(new BLOBNBOX, c.top, c.bottom, c.size);
    EXPECT_EQ(row.blob_list.length(), 1);
    EXPECT_FLOAT_EQ(row.top_limit, c.want_top) << c.size;
    EXPECT_FLOAT_EQ(row.bottom_limit, c.want_bottom) << c.size;
  }
}

TEST(ToRow, InsertKeepsLeftOrder) {
  TO_ROW row;
  std::vector<BLOBNBOX*> boxes;
  for (int left : {10, 20, 20, 40}) {
    BLOBNBOX* b = new BLOBNBOX;
    b->box = BOX16(static_cast<int16_t>(left), 0, static_cast<int16_t>(left + 5), 5);
    boxes.push_back(b);
    row.blob_list.append_element(b);
  }
  // A box with an equal left edge goes behind those already there, so this one must land after
  // both boxes at 20 and before the one at 40.
  BLOBNBOX* same = new BLOBNBOX;
  same->box = BOX16(20, 0, 22, 5);
  row.insert_blob(same);
  BLOBNBOX* first = new BLOBNBOX;
  first->box = BOX16(1, 0, 2, 5);
  row.insert_blob(first);
  BLOBNBOX* last = new BLOBNBOX;
  last->box = BOX16(90, 0, 92, 5);
  row.insert_blob(last);
  std::vector<BLOBNBOX*> order;
  for_each_element<BLOBNBOX>(row.blob_list, [&](BLOBNBOX* b) { order.push_back(b); });
  EXPECT_EQ(order, (std::vector<BLOBNBOX*>{first, boxes[0], boxes[1], boxes[2], same, boxes[3], last}));
  // Inserting behind the final box has to move the list's tail pointer too, or a later append
  // would start from the wrong element.
  EXPECT_EQ(row.blob_list.last, last);
}

TEST(BlobBox, BoxNextSkipsJoinedAndUnitesPieces) {
  BLOBNBOX_LIST list;
  BLOBNBOX* a = Box(0, 0, 10, 10);
  BLOBNBOX* b = Box(2, 0, 4, 4);
  BLOBNBOX* c = Box(5, 0, 9, 4);
  BLOBNBOX* d = Box(20, 0, 30, 10);
  for (auto* x : {a, b, c, d}) list.append_element(x);
  // Both pieces lie inside a, so its box stays as it was; the merge shows in the joined flag,
  // which makes the walk pass over b and c and stop at d.
  a->merge(b);
  a->merge(c);
  EXPECT_EQ(b->joined, 1u);
  BLOBNBOX_IT it(&list);
  EXPECT_TRUE(box_next(&it) == BOX16(0, 0, 10, 10));
  EXPECT_EQ(it.data(), d);

  BLOBNBOX_LIST chopped;
  BLOBNBOX* whole = Box(100, 0, 110, 10);
  chopped.append_element(whole);
  for (int i = 0; i < 3; ++i) {
    // A piece has a box but no outline blob, which marks it as belonging to the box before it. The
    // pieces span 100 to 110, 112 to 122 and 124 to 134 at height 12, so the union with the whole
    // is 100 to 134 and 12 high.
    BLOBNBOX* piece = new BLOBNBOX;
    piece->box = BOX16(static_cast<int16_t>(100 + 12 * i), 0, static_cast<int16_t>(110 + 12 * i), 12);
    chopped.append_element(piece);
  }
  BLOBNBOX* next = Box(200, 0, 210, 10);
  chopped.append_element(next);
  BLOBNBOX_IT cit(&chopped);
  EXPECT_TRUE(box_next_united(&cit) == BOX16(100, 0, 134, 12));
  EXPECT_EQ(cit.data(), next);
  // A list of pieces only comes back to its start instead of running on.
  BLOBNBOX_LIST pieces;
  for (int i = 0; i < 2; ++i) pieces.append_element(new BLOBNBOX);
  BLOBNBOX_IT pit(&pieces);
  box_next_united(&pit);
  EXPECT_EQ(pit.data(), pieces.first());
  for (auto* l : {&list, &chopped})
    for_each_element<BLOBNBOX>(*l, [](BLOBNBOX* x) { C_BLOB::destroyer(x->outline_blob); });
}

TEST(BlobBox, UnitedBoxEndsAtTheRowsEnd) {
  // Word making takes the blobs of the boxes it has passed: from the last
  // letter (with its joined dot) the walk must end at the row's first box,
  // not unite the emptied boxes round the end.
  BLOBNBOX_LIST row;
  for (int x : {0, 20, 40}) row.append_element(Box(x, 0, x + 12, 10));
  BLOBNBOX* last = Box(60, 0, 63, 10);
  BLOBNBOX* dot = Box(60, 12, 63, 15);
  row.append_element(last);
  row.append_element(dot);
  last->merge(dot);
  BLOBNBOX_IT it(&row);
  // Empties the first three boxes as if their blobs had been taken, and leaves the iterator on the
  // last letter.
  for (int i = 0; i < 3; ++i, it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    C_BLOB::destroyer(b->outline_blob);
    b->outline_blob = nullptr;
  }
  ASSERT_EQ(it.data(), last);
  // The dot raises the top from 10 to 15. Had the walk gone on into the emptied boxes, the left
  // edge would be 0.
  EXPECT_TRUE(box_next_united(&it) == BOX16(60, 0, 63, 15));
  EXPECT_EQ(it.data(), row.first());
  for_each_element<BLOBNBOX>(row, [](BLOBNBOX* x) { C_BLOB::destroyer(x->outline_blob); });
}

TEST(ToTextBlock, DestroysItsBlobsRowsAndLists) {
  TEXT_BLOCK source;
  TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK(&source);
  EXPECT_EQ(block->source_block, &source);
  for (int i = 0; i < 5; ++i) block->size_class_lists(i)->append_element(Box(i * 10, 0, i * 10 + 5, 5));
  BLOBNBOX* in_row = Box(100, 0, 105, 5);
  // Must be read before the row is built, since the constructor nulls in_row, and clearing the
  // list later destroys the box itself.
  C_BLOB* row_blob = in_row->outline_blob;
  TO_ROW* row = new TO_ROW(&in_row, 5, 0, 5);
  row->word_list.append_element(RectWord(0, 2));
  row->point_list.append_point(ICOORD(1, 2));
  row->projection.init(0, 10);
  block->row_list.append_element(row);
  block->outline_blob_lists[1].append_element(RectBlob(0, 0, 3, 3));
  TO_TEXT_BLOCK_LIST list;
  list.append_element(block);
  list.clear();  // the row's blob is not the row's to free
  C_BLOB::destroyer(row_blob);

  TEXT_ROW text_row;
  TO_ROW fitted;
  fitted.x_height = 18;
  fitted.ascender_rise = 6;
  fitted.descender_drop = -5;
  // One segment over x from 0 to 50, coefficients from the square term down: y = 0.1x + 2, so the
  // height at x = 10 is 3.
  int32_t starts[2] = {0, 50};
  double coefficients[3] = {0, 0.1, 2};
  fitted.baseline.build(1, starts, coefficients);
  ASSERT_EQ(text_row.init_from_row(&fitted, 3, 12), 1);
  EXPECT_FLOAT_EQ(text_row.x_height, 18);
  EXPECT_EQ(text_row.spacing, 12);
  EXPECT_DOUBLE_EQ(text_row.baseline.y(10), fitted.baseline.y(10));
}

}  // namespace
