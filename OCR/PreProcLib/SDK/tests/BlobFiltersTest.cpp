/*
 * Runs the last filtering step over a block's blobs and checks which list each blob ends in and
 * what scale or verdict is left on the instance. Each test sets the modes it needs, fills the
 * block with a grid of equal rectangles that fixes the typical size, adds a few odd blobs and
 * calls Run once. Modes and blobs must be in place before that call, since it both moves blobs
 * between lists and may rescale them.
 */
#include <gtest/gtest.h>

#include "textord/blob_filters.h"
#include "page_builders.h"
#include "textord_fixture.h"

namespace {

struct Filters {
  TextordFixture f;
  BOX16 box{0, 0, 1000, 1000};
  int Run() {
    NESTING_TARGET target{box, box, &f.block_blobs};
    return finish_block_blobs(&f.instance, target);
  }
  // Lays blobs out 60 to a line, 15 apart across and 40 apart upwards, so widths below 15 and
  // heights below 40 keep neighbours from touching.
  void Text(int count, int height, int width = 8) {
    for (int i = 0; i < count; ++i)
      f.block_blobs.append_element(RectBlob(10 + (i % 60) * 15, 10 + (i / 60) * 40, 10 + (i % 60) * 15 + width,
                                            10 + (i / 60) * 40 + height));
  }
};

}  // namespace

// Mean heights 6 and 10 double the image, while 5 and 13 leave it alone. The blobs themselves are
// scaled as well: height 10 becomes 20.
TEST(BlobFilters, SizeScaleFromMeanHeight) {
  struct Case {
    int height;
    float scale;
  } cases[] = {{10, 2.0f}, {13, 1.0f}, {5, 1.0f}, {6, 2.0f}};
  for (const Case& c : cases) {
    Filters t;
    t.Text(20, c.height);
    ASSERT_EQ(1, t.Run());
    EXPECT_EQ(c.scale, t.f.instance.size_scale) << c.height;
    EXPECT_EQ(c.scale, t.f.instance.image_scale_x) << c.height;
    EXPECT_EQ(c.scale, t.f.instance.image_scale_y) << c.height;
    EXPECT_EQ(0.5, t.f.instance.text_size_hint);
    BOX16 first = t.f.block_blobs.first_blob()->bounding_box();
    EXPECT_EQ(int(c.height * c.scale), first.top - first.bottom) << c.height;
  }
}

TEST(BlobFilters, BlocksOutOfRangeKeepTheirScale) {
  Filters t;
  // Only the width differs from the height 10 case above, which would otherwise be scaled by 2.
  t.box = BOX16(0, 0, 16000, 1000);
  t.Text(20, 10);
  ASSERT_EQ(1, t.Run());
  EXPECT_EQ(1.0, t.f.instance.text_size_hint);
  EXPECT_EQ(1.0f, t.f.instance.size_scale);
}

TEST(BlobFilters, RulesAndSparseBlobsLeaveTheBlock) {
  Filters t;
  t.Text(20, 30, 20);
  t.f.block_blobs.append_element(RectBlob(10, 500, 310, 503));  // 300 x 3 rule
  ASSERT_EQ(1, t.Run());
  EXPECT_EQ(20, t.f.block_blobs.length());
  ASSERT_EQ(1, t.f.instance.line_blobs.length());
  // The left edge is 10, so this is the width of the rule, still unscaled.
  EXPECT_EQ(300, t.f.instance.line_blobs.first_blob()->bounding_box().right - 10);
  EXPECT_EQ(1.0, t.f.instance.text_size_hint);
}

TEST(BlobFilters, MrzDotsAreRejected) {
  Filters t;
  t.f.instance.recognition_mode = 2;
  t.Text(30, 30, 20);
  t.f.block_blobs.append_element(RectBlob(900, 900, 906, 906));  // under a third of 30
  t.f.block_blobs.append_element(RectBlob(900, 800, 910, 812));
  ASSERT_EQ(1, t.Run());
  EXPECT_EQ(1, t.f.instance.rejected_blobs.length());
  // The 30 letters and the mark 12 high, which is above the limit of 10.
  EXPECT_EQ(31, t.f.block_blobs.length());
}

TEST(BlobFilters, MicrSmallMarksSetAsideWithoutStatistics) {
  Filters t;
  t.f.instance.recognition_mode = 1;
  t.Text(30, 30, 20);
  t.f.block_blobs.append_element(RectBlob(900, 900, 906, 906));  // a fifth of 30
  // One pixel more than a fifth of 30 is enough to stay in the block.
  t.f.block_blobs.append_element(RectBlob(900, 800, 907, 807));
  ASSERT_EQ(1, t.Run());
  EXPECT_EQ(1, t.f.instance.small_blobs.length());
  EXPECT_EQ(31, t.f.block_blobs.length());
  EXPECT_EQ(1.0, t.f.instance.text_size_hint);  // untouched
}

// With 220 specks the verdict repeats the mode; with 150, or with the check off, it is 0.
TEST(BlobFilters, SpeckPageVerdict) {
  struct Case {
    int mode;
    int specks;
    int verdict;
  } cases[] = {{1, 220, 1}, {2, 220, 2}, {0, 220, 0}, {1, 150, 0}};
  for (const Case& c : cases) {
    Filters t;
    t.f.instance.speck_check_mode = c.mode;
    for (int i = 0; i < c.specks; ++i)
      t.f.block_blobs.append_element(RectBlob(10 + (i % 90) * 10, 10 + (i / 90) * 10, 13 + (i % 90) * 10,
                                              13 + (i / 90) * 10));
    // Run covers only the finishing step, so the loop count has to be set by hand to match the
    // blobs.
    t.f.instance.loop_count = c.specks;
    ASSERT_EQ(1, t.Run());
    EXPECT_EQ(c.verdict, t.f.instance.speck_page_verdict) << c.mode << " " << c.specks;
  }
}
