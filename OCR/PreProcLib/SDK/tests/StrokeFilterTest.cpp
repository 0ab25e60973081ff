#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "layout/stroke_filter.h"
#include "layout_builders.h"

namespace {

struct StrokeFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BLOBNBOX_LIST moved;
  void SetUp() override { instance.init(&engine); }
  void TearDown() override { FreeBlobs(&moved); }
  // A line of upright bars, 4 x 30: stroke 3.53, size ratio 8.5.
  void AddText(BLOBNBOX_LIST* list, int count, int w = 4, int h = 30) {
    for (int i = 0; i < count; ++i) list->append_element(RectBox(10 * i, 0, 10 * i + w, h));
  }
  // A hollow rectangle with a border of `border` pixels.
  BLOBNBOX* Frame(int l, int b, int r, int t, int border) {
    CHAIN_OUTLINE_LIST list;
    CHAIN_OUTLINE* outer = MakeRect(l, b, r, t);
    outer->children.append_element(MakeRect(l + border, b + border, r - border, t - border, true));
    list.append_element(outer);
    return new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
  }
};

TEST_F(StrokeFixture, EmptyBlockAndArguments) {
  float scale = 0;
  EXPECT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, nullptr), -13);
}

TEST_F(StrokeFixture, NoAcceptedBlobLeavesEverything) {
  block.blob_list.append_element(RectBox(0, 0, 30, 30));  // ratio 2: not text-like
  block.blob_list.append_element(RectBox(100, 100, 120, 130));
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(block.blob_list.length(), 2);
  EXPECT_TRUE(moved.is_empty());
  EXPECT_NEAR(block.blob_list.first_box()->stroke_width, 15.0f, 1e-4);
}

TEST_F(StrokeFixture, FrameIsSetAsideAndWideLineExcused) {
  AddText(&block.blob_list, 40);
  BLOBNBOX* frame = Frame(1000, 1000, 1400, 1400, 3);
  BLOBNBOX* rule = Frame(0, 200, 200, 220, 2);  // stroke 2, 20 high
  block.blob_list.append_element(frame);
  block.blob_list.append_element(rule);
  BLOBNBOX* big = Frame(2000, 0, 2600, 600, 3);
  block.large_list.append_element(big);
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  ASSERT_EQ(moved.length(), 2);
  EXPECT_EQ(moved.first_box(), frame);  // visit order: main before large
  EXPECT_EQ(static_cast<BLOBNBOX*>(moved.first()->next), big);
  EXPECT_EQ(block.blob_list.length(), 41);
  EXPECT_TRUE(block.large_list.is_empty());
}

TEST_F(StrokeFixture, ScaleFollowsTheMeanRatio) {
  AddText(&block.blob_list, 20, 2, 20);  // ratio (2 + 20) / 2 = 11
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_NEAR(scale, 11.0f / 8, 1e-4);
}

TEST_F(StrokeFixture, ThinSpecksGoOnlyWhenIsolatedSpecksAreNotKept) {
  for (uint8_t keep : {1, 0}) {
    TO_TEXT_BLOCK b;
    AddText(&b.blob_list, 20);
    b.blob_list.append_element(RectBox(500, 0, 501, 10));   // 1 x 10: thin
    b.noise_list.append_element(RectBox(600, 0, 601, 10));
    b.small_list.append_element(Frame(700, 0, 1300, 600, 1));  // oversized small blob
    instance.layout_discard_isolated_specks = keep;
    float scale = 0;
    ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &b, true, &scale, &moved), 1);
    EXPECT_EQ(b.blob_list.length(), keep ? 21 : 20);
    EXPECT_EQ(b.noise_list.length(), keep ? 1 : 0);
    EXPECT_TRUE(b.small_list.is_empty());  // destroyed, never moved
    EXPECT_TRUE(moved.is_empty());
  }
}

TEST_F(StrokeFixture, ModuleStatisticsUseTheContentBox) {
  instance.recognition_module_type = 2;
  AddText(&block.blob_list, 10, 10, 60);
  std::vector<float> widths(10);
  for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) { b->stroke_width = blob_stroke_estimate(b); });
  float r = -1, s = -1;
  // The empty content box: with a module, no blob is a candidate.
  ASSERT_EQ(measure_blob_strokes(&instance, &block, true, widths.data(), 10, false, &r, &s), 1);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(s, 0.0f);
  instance.page_content_box = BOX16(0, 0, 200, 100);
  ASSERT_EQ(measure_blob_strokes_twice(&instance, &block, true, widths.data(), 10, &r, nullptr), 1);
  EXPECT_NEAR(r, 7.0f, 1e-3);
  EXPECT_NEAR(widths[0], 600.0f / 70, 1e-4);
}

}  // namespace
