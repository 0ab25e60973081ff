/*
 * Checks how small blobs are taken out of a text row while dots and accents stay with their
 * letters. One test asks is_split_glyph_part about pairs of boxes directly, the others fill a
 * Block and run remove_small_row_blobs over it. A removed speck leaves its box list and its
 * outline blob turns up in the instance's small_blobs, so the tests look at both lists. Boxes are
 * given as left, bottom, right, top with y growing upwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "outline_builders.h"
#include "row_builders.h"
#include "textord/small_row_blobs.h"

namespace unit_SmallRowBlobsTest {

namespace {

struct Rect {
  int l, b, r, t;
};

// A blob box whose outline blob has one rectangle outline per rect.
BLOBNBOX* BlobBox(const std::vector<Rect>& rects) {
  CHAIN_OUTLINE_LIST list;
  for (const Rect& r : rects) list.append_element(MakeRect(r.l, r.b, r.r, r.t));
  auto* b = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
  return b;
}

// One row on the line y = 100; blobs left in the row are freed here.
struct Block {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  TO_ROW* row = new TO_ROW;
  Block() {
    instance.init(&engine);
    row->line_intercept = 100;
    block.row_list.append_element(row);
  }
  // Runs before the members are destroyed, so the row's list can still be walked. Blobs already
  // moved to small_blobs are not reached here, as their boxes have left the row.
  ~Block() {
    for_each_blob(row->blob_list, [](BLOBNBOX* b) {
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    });
  }
  BLOBNBOX* Add(BLOBNBOX* b) {
    row->blob_list.append_element(b);
    return b;
  }
  BLOBNBOX* Add(Rect r) { return Add(MakeBox(r.l, r.b, r.r, r.t)); }
  std::vector<BLOBNBOX*> Row() const { return Boxes(row->blob_list); }
};

}  // namespace

TEST(SmallRowBlobs, SplitGlyphPartTable) {
  TO_ROW row;
  row.line_intercept = 100;
  // The small box is tested against its neighbour, in that order. In the second case the heights
  // are 6 and 12, so a neighbour of exactly double height still gives false. In the last one the
  // bar is 6 high against a dot of 2, but it is 40 wide and has no upright stroke for the dot to
  // belong to.
  struct Case {
    const char* name;
    Rect small;
    std::vector<Rect> neighbour;
    bool part;
  } cases[] = {
      {"dot above a narrow stem", {10, 123, 13, 126}, {{10, 100, 13, 120}}, true},
      {"neighbour not twice as high", {10, 110, 13, 116}, {{10, 100, 13, 112}}, false},
      {"beside the neighbour", {50, 100, 52, 102}, {{30, 100, 40, 120}}, false},
      // u of two stems, 12 high: the rise needed is 0.6 x 12 = 7.2.
      {"accent over a stroke each side", {21, 116, 23, 118}, {{20, 100, 23, 112}, {29, 100, 32, 112}}, true},
      {"dot over a flat bar", {60, 116, 62, 118}, {{40, 100, 80, 106}}, false},
  };
  for (const Case& c : cases) {
    BLOBNBOX* a = MakeBox(c.small.l, c.small.b, c.small.r, c.small.t);
    BLOBNBOX* b = BlobBox(c.neighbour);
    EXPECT_EQ(c.part, is_split_glyph_part(a, b, &row)) << c.name;
    C_BLOB::destroyer(b->outline_blob);
    delete a;
    delete b;
  }
}

TEST(SmallRowBlobs, RowOfLowBoxesKeepsThemAll) {
  Block k;
  // Heights run from 2 to 6 and no taller box stands in the row, so low boxes alone are no reason
  // for removal.
  for (int i = 0; i < 5; ++i) k.Add(Rect{10 * i, 100, 10 * i + 5, 100 + 2 + i});
  ASSERT_EQ(1, remove_small_row_blobs(&k.instance, &k.block));
  EXPECT_EQ(5u, k.Row().size());
  EXPECT_TRUE(k.instance.small_blobs.is_empty());
}

TEST(SmallRowBlobs, SpecksLeaveAndDotsStay) {
  Block k;
  // Two blobs already set aside: the removed ones go right behind the first.
  C_BLOB* first = new C_BLOB;
  C_BLOB* second = new C_BLOB;
  k.instance.small_blobs.append_element(first);
  k.instance.small_blobs.append_element(second);

  // The row mixes letters 12 to 20 high with two specks of 2 x 2, one on the line and one 5 above
  // it. The dot is only 3 high, but it sits 3 above a stem of the same width and must stay.
  BLOBNBOX* h = k.Add(Rect{0, 100, 10, 120});
  BLOBNBOX* stem = k.Add(Rect{14, 100, 17, 114});
  BLOBNBOX* dot = k.Add(Rect{14, 117, 17, 120});
  BLOBNBOX* speck1 = k.Add(BlobBox({{30, 100, 32, 102}}));
  // The outline blob is noted before the call because afterwards it is looked up in small_blobs,
  // where the box itself does not appear.
  C_BLOB* speck1_blob = speck1->outline_blob;
  BLOBNBOX* n = k.Add(Rect{40, 100, 50, 112});
  BLOBNBOX* speck2 = k.Add(BlobBox({{60, 105, 62, 107}}));
  C_BLOB* speck2_blob = speck2->outline_blob;
  BLOBNBOX* o = k.Add(Rect{70, 100, 80, 112});

  ASSERT_EQ(1, remove_small_row_blobs(&k.instance, &k.block));
  EXPECT_EQ((std::vector<BLOBNBOX*>{h, stem, dot, n, o}), k.Row());
  std::vector<C_BLOB*> small;
  for_each_element<C_BLOB>(k.instance.small_blobs, [&](C_BLOB* b) { small.push_back(b); });
  // The specks keep their left to right order between the two older blobs.
  EXPECT_EQ((std::vector<C_BLOB*>{first, speck1_blob, speck2_blob, second}), small);
}

TEST(SmallRowBlobs, Arguments) {
  Block k;
  EXPECT_LT(remove_small_row_blobs(nullptr, &k.block), 0);
  EXPECT_LT(remove_small_row_blobs(&k.instance, nullptr), 0);
  // A row without blobs is a success, unlike a null argument, which gives a negative status.
  EXPECT_EQ(1, remove_small_row_blobs(&k.instance, &k.block));
  EXPECT_FALSE(is_split_glyph_part(nullptr, nullptr, nullptr));
}

}  // namespace unit_SmallRowBlobsTest
