/*
 * Checks which blobs split_graphic_blobs moves from a block's list to a second list, given the
 * page's height histogram. A Split holds the histogram and both lists; a test fills the block with
 * boxes, calls Run once and then counts what lies on either side. Since blobs are moved and not
 * copied, the two lengths add up to the number of boxes put in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layout/graphic_split.h"
#include "layout_builders.h"

namespace {

// The page's heights: the median is 20.
struct Split {
  HISTOGRAM heights;
  BLOBNBOX_LIST block;
  BLOBNBOX_LIST split_off;

  Split() {
    heights.init(0, 200);
    heights.add(20, 1000);
  }
  ~Split() {
    // After a run a blob may be on either list, so both are freed.
    FreeBlobs(&block);
    FreeBlobs(&split_off);
  }
  void Add(int l, int b, int r, int t) { block.append_element(RectBox(l, b, r, t)); }
  void Letters(int count, int x, int y) {
    // Letters are 15 wide and 20 high with gaps of 5, exactly the page's median height.
    for (int i = 0; i < count; ++i) Add(x + 20 * i, y, x + 20 * i + 15, y + 20);
  }
  int Run() { return split_graphic_blobs(&heights, &block, &split_off); }
};

TEST(GraphicSplit, SingleBlobByHeight) {
  struct Case {
    int height;
    bool moved;
  } cases[] = {{60, true}, {30, false}, {4, true}};
  for (const Case& c : cases) {
    Split s;
    // The blobs of 60 and 30 are 20 wide, three times and one and a half times the median high;
    // the last is a 4 x 4 speck.
    s.Add(100, 100, 100 + (c.height > 10 ? 20 : 4), 100 + c.height);
    ASSERT_EQ(s.Run(), 1);
    EXPECT_EQ(s.split_off.length(), c.moved ? 1 : 0) << c.height;
    EXPECT_EQ(s.block.length(), c.moved ? 0 : 1) << c.height;
  }
}

TEST(GraphicSplit, FrameGoesWithTheWordsInside) {
  Split s;
  s.Add(0, 0, 300, 100);
  s.Letters(3, 20, 40);
  s.Letters(3, 120, 40);
  ASSERT_EQ(s.Run(), 1);
  // The frame and its six letters, although letters of that size stay when they form a plain line.
  EXPECT_EQ(s.split_off.length(), 7);
  EXPECT_TRUE(s.block.is_empty());
}

TEST(GraphicSplit, LineOfCharactersStays) {
  Split s;
  s.Letters(8, 0, 0);
  ASSERT_EQ(s.Run(), 1);
  EXPECT_EQ(s.block.length(), 8);
  EXPECT_TRUE(s.split_off.is_empty());
}

TEST(GraphicSplit, OverlappingShapesMoveWhole) {
  Split s;
  // Neighbouring 30 x 30 shapes overlap by 20 across and 20 up; the eight 3 x 3 specks lie far
  // away and move as well.
  for (int i = 0; i < 12; ++i) s.Add(i * 10, (i % 2) * 10, i * 10 + 30, (i % 2) * 10 + 30);
  for (int i = 0; i < 8; ++i) s.Add(500 + i * 10, 500, 503 + i * 10, 503);
  ASSERT_EQ(s.Run(), 1);
  EXPECT_EQ(s.split_off.length(), 20);
}

TEST(GraphicSplit, SolidBarGoesUnlessItIsTheOnlyMarkAmongMany) {
  {
    Split s;
    s.Add(0, 0, 50, 8);
    s.Letters(2, 200, 0);
    ASSERT_EQ(s.Run(), 1);
    ASSERT_EQ(s.split_off.length(), 1);
    EXPECT_EQ(s.split_off.first_box()->box.right - s.split_off.first_box()->box.left, 50);
    EXPECT_EQ(s.block.length(), 2);
  }
  {
    Split s;
    s.Add(0, 0, 50, 8);
    // The same 50 x 8 bar as above, now with eight letters in place of two, stays in the block.
    s.Letters(8, 200, 0);
    ASSERT_EQ(s.Run(), 1);
    EXPECT_TRUE(s.split_off.is_empty());
    EXPECT_EQ(s.block.length(), 9);
  }
  Split none;
  EXPECT_EQ(none.Run(), 1);
  // A null histogram is accepted here, with both lists empty.
  EXPECT_EQ(split_graphic_blobs(nullptr, &none.block, &none.split_off), 1);
}

}  // namespace
