// Text angle of one block in progress on a banded raster.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/block_orientation.h"
#include "layout_builders.h"
#include "vkstatus.h"

namespace {

// An L shape: a stem 2 wide over the full height and a foot 2 high that starts where the stem
// ends, so the two rectangles touch without overlapping.
BLOBNBOX* Glyph(int l, int b, int w, int h) {
  return RectsBox({BOX16(int16_t(l), int16_t(b), int16_t(l + 2), int16_t(b + h)),
                   BOX16(int16_t(l + 2), int16_t(b), int16_t(l + w), int16_t(b + 2))});
}

// The test framework builds a new fixture for each test, so the block's lists start empty. SetUp
// must tie the instance to its engine before any Detect call.
struct OrientationFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BOX16 page{0, 0, 1500, 2000};
  void SetUp() override { instance.init(&engine); }
  int Detect(int band_factor, int32_t* angle) {
    return detect_block_orientation(&instance, &block, &page, nullptr, nullptr, band_factor, angle);
  }
};

TEST_F(OrientationFixture, LinesOfTextAreUpright) {
  std::vector<BLOBNBOX*> order;
  for (int r = 0; r < 6; ++r)
    for (int i = 0; i < 30; ++i) {
      BLOBNBOX* g = Glyph(100 + i * 12, 1500 - r * 30, 8, 20);
      // Some glyphs arrive in the other size lists.
      BLOBNBOX_LIST* list = i == 3 ? &block.large_list : i == 5 ? &block.small_list : i == 7 ? &block.noise_list
                                                                                        : &block.blob_list;
      list->append_element(g);
    }
  // Records the expected order before the call, since detection empties the three side lists into
  // the main one.
  for (BLOBNBOX_LIST* l : {&block.blob_list, &block.large_list, &block.small_list, &block.noise_list})
    for_each_element<BLOBNBOX>(*l, [&](BLOBNBOX* b) { order.push_back(b); });
  int32_t angle = -1;
  ASSERT_EQ(Detect(30, &angle), 1);
  EXPECT_EQ(angle, 0);
  // Every blob back in the main list: main first, then large, small, noise.
  EXPECT_TRUE(block.large_list.is_empty());
  EXPECT_TRUE(block.small_list.is_empty());
  EXPECT_TRUE(block.noise_list.is_empty());
  std::vector<BLOBNBOX*> after;
  for_each_element<BLOBNBOX>(block.blob_list, [&](BLOBNBOX* b) {
    after.push_back(b);
    // No box may keep a pointer into the layout data once the call has returned.
    EXPECT_EQ(b->layout_node, nullptr);
  });
  EXPECT_EQ(after, order);
  // Narrow bands (band factor 3) see the same page.
  angle = -1;
  // Works on the main list as the first call left it, so it also shows that the blobs are still
  // usable afterwards.
  ASSERT_EQ(Detect(3, &angle), 1);
  EXPECT_EQ(angle, 0);
}

// The upright page with its axes swapped: glyphs 8 high stand 12 apart up the column, and columns
// 20 wide stand 30 apart. Either quarter turn is accepted.
TEST_F(OrientationFixture, ColumnOfTurnedGlyphs) {
  instance.detect_vertical_zones = 1;  // looked for on every page
  for (int col = 0; col < 4; ++col)
    for (int i = 0; i < 30; ++i) block.blob_list.append_element(Glyph(500 + col * 30, 200 + i * 12, 20, 8));
  int32_t angle = -1;
  ASSERT_EQ(Detect(30, &angle), 1);
  EXPECT_TRUE(angle == 90 || angle == 270) << angle;
}

TEST_F(OrientationFixture, NothingToDo) {
  // A value that is no valid result, so an angle the call did not write can be told from 0.
  int32_t angle = -1;
  EXPECT_EQ(Detect(30, &angle), 1);  // no blobs
  EXPECT_EQ(angle, -1);
  block.large_list.append_element(Glyph(10, 10, 8, 20));
  EXPECT_EQ(Detect(2, &angle), 1);  // band factor 2: untouched
  EXPECT_EQ(angle, -1);
  EXPECT_EQ(block.large_list.length(), 1);
  EXPECT_EQ(detect_block_orientation(&instance, &block, &page, nullptr, nullptr, 30, nullptr),
            VK_ERR_INVALID_PARAMETER);
  // The glyph is still in the large list from the refused calls. A single blob is enough to get an
  // angle written and to be moved to the main list.
  ASSERT_EQ(Detect(30, &angle), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(block.blob_list.length(), 1);
}

}  // namespace
