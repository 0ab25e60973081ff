// The layout pass end to end on drawn blocks: output order, the retry when
// memory runs out, the clean state after a failure, and the switches that
// turn the picture and area outputs off.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/block_fields.h"
#include "layout/layout_pass.h"
#include "layout_builders.h"

namespace {

BLOBNBOX* Glyph(int l, int b, int w, int h) {
  return RectsBox({BOX16(int16_t(l), int16_t(b), int16_t(l + 2), int16_t(b + h)),
                   BOX16(int16_t(l + 2), int16_t(b), int16_t(l + w), int16_t(b + 2))});
}

struct PassFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BOX16 page{0, 0, 2000, 2000};
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST working;
  BOX16* areas = nullptr;
  BOX16* pictures = nullptr;
  int32_t area_count = -1, picture_count = -1;
  int glyphs = 0;

  void SetUp() override {
    instance.init(&engine);
    instance.language_code = 0;
    // Drawn glyphs are plain strokes, not type: keep picture detection out.
    instance.recognition_module_type = 0;
    instance.page_content_box = page;
  }
  void TearDown() override {
    layout_pass_fail_after_lines = 0;
    free(areas);
    free(pictures);
  }
  void Paragraph(int x, int top, int rows, int per_row) {
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < per_row; ++i) {
        block.blob_list.append_element(Glyph(x + i * 12, top - r * 30, 8, 20));
        ++glyphs;
      }
  }
  int Run() {
    return layout_segment_block(&instance, &block, &page, &blocks, &working, 0, &areas, &area_count, &pictures,
                                &picture_count);
  }
  int OutputBlobs() {
    int n = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) { n += b->blob_list.length(); });
    return n;
  }
};

TEST_F(PassFixture, BlocksComeOutTopOfThePageFirst) {
  Paragraph(100, 600, 4, 20);
  Paragraph(100, 1500, 3, 20);
  Paragraph(100, 1100, 5, 20);
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(working.length(), 3);
  ASSERT_EQ(blocks.length(), 3);
  std::vector<int> bottoms;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
    bottoms.push_back(b->source_block->outline.box.bottom);
    EXPECT_EQ(block_region_count(b), 3);
  });
  EXPECT_GT(bottoms[0], bottoms[1]);
  EXPECT_GT(bottoms[1], bottoms[2]);
  EXPECT_EQ(OutputBlobs(), glyphs);
  EXPECT_EQ(block.blob_list.length(), 0);
  // The text blocks of the output are the blocks in progress' own.
  EXPECT_EQ(working.first_block()->source_block, blocks.first());
}

TEST_F(PassFixture, RetryAfterRunningOutOfMemoryKeepsEveryBlob) {
  Paragraph(100, 600, 4, 20);
  // A long thin rule: the stroke filter sets it aside.
  block.blob_list.append_element(RectsBox({BOX16(1500, 100, 1503, 900)}));
  const int all = glyphs + 1;
  struct Case {
    int failures, status, left_in_block;
  } cases[] = {{2, 2, all}, {1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    layout_pass_fail_after_lines = c.failures;
    EXPECT_EQ(Run(), c.status);
    EXPECT_EQ(block.blob_list.length(), c.left_in_block);
    if (c.status == 1) {
      EXPECT_EQ(OutputBlobs(), glyphs);  // the rule went through both attempts
    } else {
      EXPECT_EQ(working.length(), 0);
      EXPECT_EQ(blocks.length(), 0);
      EXPECT_EQ(area_count, -1);  // not written
      for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) { EXPECT_EQ(b->layout_node, nullptr); });
    }
  }
}

TEST_F(PassFixture, SwitchesTurnThePictureAndAreaOutputsOff) {
  struct Case {
    int module, language;
  } cases[] = {{0, 0}, {1, 3}};
  for (const Case& c : cases) {
    TO_TEXT_BLOCK local;
    for (int i = 0; i < 20; ++i) local.blob_list.append_element(Glyph(100 + 12 * i, 500, 8, 20));
    instance.recognition_module_type = c.module;
    instance.language_code = c.language;
    BOX16 *a = reinterpret_cast<BOX16*>(1), *p = reinterpret_cast<BOX16*>(1);
    int32_t na = -1, np = -1;
    TEXT_BLOCK_LIST out;
    TO_TEXT_BLOCK_LIST work;
    ASSERT_EQ(layout_segment_block(&instance, &local, &page, &out, &work, 0, &a, &na, &p, &np), 1);
    if (c.module == 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(np, 0);
    }
    if (c.language == 3) {
      EXPECT_EQ(a, nullptr);
      EXPECT_EQ(na, 0);
    }
    free(a == reinterpret_cast<BOX16*>(1) ? nullptr : a);
    free(p == reinterpret_cast<BOX16*>(1) ? nullptr : p);
  }
}

TEST_F(PassFixture, BadArgumentsAndBandFactor) {
  Paragraph(100, 600, 2, 10);
  EXPECT_EQ(layout_segment_block(nullptr, &block, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, nullptr, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, &block, nullptr, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block(&instance, &block, &page, nullptr, &working, 0, nullptr, nullptr, nullptr, nullptr),
            -13);
  EXPECT_EQ(layout_segment_block_pass(&instance, &block, &page, &blocks, &working, 0, 2, nullptr, nullptr, nullptr,
                                      nullptr),
            1);
  EXPECT_EQ(block.blob_list.length(), glyphs);
  EXPECT_EQ(working.length(), 0);
  // Null area and picture outputs skip their steps.
  EXPECT_EQ(layout_segment_block(&instance, &block, &page, &blocks, &working, 0, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(OutputBlobs(), glyphs);
}

}  // namespace
