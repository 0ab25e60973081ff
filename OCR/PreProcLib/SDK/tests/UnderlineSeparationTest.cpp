#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "outline_builders.h"
#include "row_builders.h"
#include "textord/underline_separation.h"

namespace unit_UnderlineSeparationTest {

namespace {

struct Rect {
  int l, b, r, t;
};

// A block of one row (baseline 100, row size 20). The block frees the blobs
// of its class lists; those left in the row are freed here.
struct Block {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  TO_ROW* row = new TO_ROW;
  Block() {
    instance.init(&engine);
    block.row_size = 20;
    row->parallel_offset = 100;
    block.row_list.append_element(row);
  }
  ~Block() {
    for_each_blob(row->blob_list, [](BLOBNBOX* b) {
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    });
  }
  // A blob box of one outline, with a hole when asked.
  BLOBNBOX* Add(Rect r, const Rect* hole = nullptr) {
    CHAIN_OUTLINE_LIST list;
    list.append_element(MakeRect(r.l, r.b, r.r, r.t));
    if (hole) list.append_element(MakeRect(hole->l, hole->b, hole->r, hole->t, true));
    auto* b = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
    row->blob_list.append_element(b);
    return b;
  }
  BLOBNBOX* AddPlain(Rect r) {
    BLOBNBOX* b = MakeBox(r.l, r.b, r.r, r.t);
    row->blob_list.append_element(b);
    return b;
  }
  static bool Holds(const BLOBNBOX_LIST& list, const BLOBNBOX* b) {
    bool found = false;
    for_each_blob(list, [&](BLOBNBOX* c) { found |= c == b; });
    return found;
  }
};

}  // namespace

TEST(UnderlineSeparation, OnlyBoxesWiderThanTheRuleWidthAreTested) {
  // Row size 20: 1.75 x 20 = 35.
  for (bool outlines : {true, false}) {
    Block k;
    k.engine.underline_test_on_outlines = outlines;
    BLOBNBOX* narrow = k.Add({0, 90, 35, 92});
    BLOBNBOX* wide = k.Add({50, 90, 86, 92});
    BLOBNBOX* letter = k.Add({100, 100, 110, 112});
    ASSERT_EQ(1, separate_underlines(&k.instance, &k.block, 0, 0.0f, FLOAT_POINT{1, 0}));
    EXPECT_TRUE(Block::Holds(k.row->blob_list, narrow)) << outlines;
    EXPECT_TRUE(Block::Holds(k.block.underline_list, wide)) << outlines;
    EXPECT_TRUE(Block::Holds(k.row->blob_list, letter)) << outlines;
    EXPECT_EQ(2, k.row->blob_list.length()) << outlines;
  }
}

TEST(UnderlineSeparation, FrameRoundFourTallLettersIsCrowded) {
  // A frame resting on the baseline is no underline (its bottom rows are in
  // the band); the letters inside count as tall (at least 15) neighbours.
  for (int letters : {3, 4}) {
    Block k;
    const Rect hole{2, 102, 98, 128};
    BLOBNBOX* frame = k.Add({0, 100, 100, 130}, &hole);
    for (int i = 0; i < letters; ++i) k.AddPlain({10 + 20 * i, 103, 20 + 20 * i, 125});
    ASSERT_EQ(1, separate_underlines(&k.instance, &k.block, 0, 0.0f, FLOAT_POINT{1, 0}));
    EXPECT_TRUE(k.block.underline_list.is_empty());
    // The frame counts itself: 5 > 4 moves it, 4 does not.
    EXPECT_EQ(letters == 4, Block::Holds(k.block.large_list, frame)) << letters;
    EXPECT_EQ(letters + (letters == 4 ? 0 : 1), k.row->blob_list.length());
  }
}

TEST(UnderlineSeparation, TurnedCopyLeavesTheBlobAsItWas) {
  // A bar rising with the row (gradient 0.05) and lying under its line.
  Block k;
  CHAIN_OUTLINE_LIST list;
  std::vector<uint8_t> d;
  // A staircase bar 80 long, 3 high, one step up every 20 columns.
  for (int step = 0; step < 4; ++step) {
    for (int i = 0; i < 20; ++i) d.push_back(64);  // right
    if (step < 3) d.push_back(96);                 // up
  }
  for (int i = 0; i < 3; ++i) d.push_back(96);
  for (int step = 0; step < 4; ++step) {
    for (int i = 0; i < 20; ++i) d.push_back(0);  // left
    if (step < 3) d.push_back(32);                // down
  }
  for (int i = 0; i < 3; ++i) d.push_back(32);
  auto* o = new CHAIN_OUTLINE;
  ASSERT_EQ(1, o->from_directions(ICOORD(0, 90), d.data(), int16_t(d.size())));
  list.append_element(o);
  auto* bar = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
  k.row->blob_list.append_element(bar);
  const BOX16 before = bar->outline_blob->bounding_box();
  const ICOORD start = bar->outline_blob->outlines.first_outline()->start;
  ASSERT_EQ(1, separate_underlines(&k.instance, &k.block, 0, 0.05f, FLOAT_POINT{1, 0}));
  EXPECT_TRUE(Block::Holds(k.block.underline_list, bar));
  EXPECT_TRUE(before == bar->outline_blob->bounding_box());
  EXPECT_TRUE(before == bar->box);
  EXPECT_EQ(start.x, bar->outline_blob->outlines.first_outline()->start.x);
  EXPECT_EQ(start.y, bar->outline_blob->outlines.first_outline()->start.y);
}

TEST(UnderlineSeparation, Arguments) {
  Block k;
  EXPECT_LT(separate_underlines(nullptr, &k.block, 0, 0, FLOAT_POINT{1, 0}), 0);
  EXPECT_LT(separate_underlines(&k.instance, nullptr, 0, 0, FLOAT_POINT{1, 0}), 0);
  EXPECT_EQ(1, separate_underlines(&k.instance, &k.block, 0, 0, FLOAT_POINT{1, 0}));
}

}  // namespace unit_UnderlineSeparationTest
