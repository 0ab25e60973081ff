// The engine API over the page layout's own entries: a drawn page given as
// a 1-bit image goes through AttachPageImage and the binarisation, and each
// layout operation reaches its segmentation entry. Word making is a
// one-word-per-row stand-in (whole-page orderings need it).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "api/baseapi.h"
#include "api/layout_entries.h"
#include "api/recognizer.h"
#include "ccstruct/image_descriptor.h"
#include "drawn_page.h"
#include "layout/layout_result.h"
#include "textord/area_analysis.h"
#include "vkstatus.h"
#include "one_word_rows.h"
#include "page_rows.h"

namespace {

int RowsOf(const TEXT_BLOCK_LIST* blocks) {
  int n = 0;
  if (blocks) for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* b) { n += b->rows.length(); });
  return n;
}

struct Api {
  sdk_engine engine;
  sdk_instance instance;
  RecBaseAPI api;
  PageRows page;
  ENGINE_IMAGE_DESCRIPTOR d{};
  explicit Api(int32_t mode, bool words = true, bool turned = false) {
    EXPECT_EQ(1, instance.init(&engine));
    install_layout_entries(&engine);
    instance.size_statistics = false;
    instance.language_code = 0;
    instance.recognition_module_type = 2;
    if (words) instance.make_words_hook = OneWordPerRow;
    cv::Mat ink = DrawPage(false);
    if (turned) cv::rotate(ink, ink, cv::ROTATE_90_CLOCKWISE);
    page.width = ink.cols;
    page.height = ink.rows;
    page.stride = (ink.cols + 7) / 8;
    page.bits.assign(size_t(page.stride) * size_t(page.height), 0xff);
    for (int r = 0; r < ink.rows; ++r)
      for (int c = 0; c < ink.cols; ++c)
        if (ink.at<uint8_t>(r, c)) page.bits[size_t(r) * page.stride + c / 8] &= uint8_t(~(0x80 >> (c % 8)));
    EXPECT_EQ(1, api.InitForMode(&instance, 0, 0));
    EXPECT_EQ(1, api.InitRecognizer(&instance, mode));
    d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
    EXPECT_EQ(1, api.AttachPageImage(&d));
  }
  ~Api() { api.End(&instance); }
};

void FreeArea(RecBaseAPI& api, AREA_RESULT* area) {
  for (int32_t i = 0; i < area->count; ++i) api.FreeLayoutResult(area->results[i]);
  free(area->results);
  *area = AREA_RESULT{0, nullptr};
}

TEST(LayoutEntries, PageBlocksComeWithTheirRowsOnEveryRoad) {
  // Mode 0 lays the page out, 2 keeps one page block; both find six rows.
  for (int32_t mode : {0, 2}) {
    Api a(mode);
    TEXT_BLOCK_LIST* blocks = nullptr;
    BOX16 zone(0, 0, int16_t(a.page.width), int16_t(a.page.height));
    ASSERT_EQ(1, a.api.GetPageBlocks(&a.instance, &zone, 0, &blocks, 0)) << mode;
    ASSERT_NE(nullptr, blocks);
    EXPECT_GE(blocks->length(), 1) << mode;
    EXPECT_EQ(6, RowsOf(blocks)) << mode;
    if (mode == 2) {
      EXPECT_EQ(1, blocks->length());
    }
    delete blocks;
    // The whole-page entry gives the same rows.
    blocks = nullptr;
    ASSERT_EQ(1, a.api.GetBlocks(&a.instance, nullptr, &blocks, 0)) << mode;
    EXPECT_EQ(6, RowsOf(blocks)) << mode;
    delete blocks;
  }
}

TEST(LayoutEntries, EveryOperationReachesItsEntry) {
  {
    // Zone segmentation keeps its blocks; a plain page is of class 0.
    Api a(0);
    int32_t zone_status = -1;
    TEXT_BLOCK_LIST* blocks = nullptr;
    ASSERT_EQ(1, a.api.GetZoneBlocks(&a.instance, nullptr, &zone_status, nullptr, &blocks, 0, 0));
    EXPECT_EQ(0, zone_status);
    EXPECT_EQ(6, RowsOf(blocks));
    delete blocks;
  }
  {
    // Rows only: no word making needed; the blocks are dropped afterwards.
    Api a(0, false);
    EXPECT_EQ(1, a.api.AnalyzeRegions(&a.instance, 0, 0));
    EXPECT_EQ(nullptr, a.api.page_blocks());
    float angle = -1.0f, confidence = 1.0f;
    EXPECT_EQ(1, a.api.DetectOrientation(&a.instance, 0, &angle, &confidence, 0, 0));
    EXPECT_FLOAT_EQ(0.0f, angle);  // upright text
    EXPECT_LE(confidence, 0.0f);
    EXPECT_GE(confidence, -1.0f);
    int32_t text_angle = 77;
    EXPECT_EQ(1, a.api.SegmentSingleBlock(&a.instance, &text_angle));
    EXPECT_EQ(0, text_angle);
    EXPECT_EQ(nullptr, a.api.page_blocks());
    // Whole-page orderings run the instance's own word making.
    TEXT_BLOCK_LIST* blocks = nullptr;
    EXPECT_EQ(1, a.api.GetPageBlocks(&a.instance, nullptr, 0, &blocks, 0));
    EXPECT_EQ(6, RowsOf(blocks));
    delete blocks;
    // Without word making they are not available, not a failed layout.
    a.instance.make_words_hook = nullptr;
    blocks = nullptr;
    EXPECT_EQ(VK_ERR_NOT_AVAILABLE, a.api.GetPageBlocks(&a.instance, nullptr, 0, &blocks, 0));
    EXPECT_EQ(nullptr, blocks);
    // The page-angle request without a place for the angle is refused.
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, a.api.SegmentSingleBlock(&a.instance, nullptr));
  }
}

TEST(LayoutEntries, OrientationOfATurnedPage) {
  Api a(0, false, true);
  float angle = -1.0f, confidence = 1.0f;
  ASSERT_EQ(1, a.api.DetectOrientation(&a.instance, 0, &angle, &confidence, 0, 0));
  printf("turned page: angle %.1f confidence %.2f\n", angle, confidence);
  EXPECT_TRUE(angle == 90.0f || angle == 270.0f) << angle;
  EXPECT_LT(confidence, 0.0f);
}

TEST(LayoutEntries, AreaRecordsAndTheirZonesOrderedAgain) {
  Api a(0);
  AREA_RESULT area{0, nullptr};
  ASSERT_EQ(1, a.api.AnalyseArea(&a.instance, &area, 0));
  ASSERT_GT(area.count, 0);
  int rows = 0;
  int text_records = 0;
  for (int32_t i = 0; i < area.count; ++i) {
    LAYOUT_RESULT* r = area.results[i];
    EXPECT_LE(r->left, r->right);
    EXPECT_LE(r->top, r->bottom);
    if (!r->blocks) continue;
    ++text_records;
    // The first zoned request orders the record's blocks, then releases its
    // blocks in progress; the next one restores the cached values.
    ZONE_REQUEST request;
    request.source_list = r->blocks;
    request.layout_cache = r->blocks_in_progress;
    request.cache_blocks = r;
    int32_t zone_status = -1;
    TEXT_BLOCK_LIST* handed = reinterpret_cast<TEXT_BLOCK_LIST*>(1);
    ASSERT_EQ(1, a.api.GetZoneBlocks(&a.instance, nullptr, &zone_status, &request, &handed, 0, 0));
    EXPECT_EQ(nullptr, handed);
    EXPECT_EQ(nullptr, r->blocks_in_progress);
    EXPECT_EQ(0, zone_status);
    rows += RowsOf(r->blocks);
    request.layout_cache = r->blocks_in_progress;
    ASSERT_EQ(1, a.api.GetZoneBlocks(&a.instance, nullptr, &zone_status, &request, &handed, 0, 0));
  }
  EXPECT_GT(text_records, 0);
  EXPECT_EQ(6, rows);
  FreeArea(a.api, &area);

  // A stored layout result without a record cannot be ordered.
  ZONE_REQUEST bare;
  TEXT_BLOCK_LIST empty;
  bare.source_list = &empty;
  bare.layout_cache = &empty;
  int32_t zone_status = 0;
  TEXT_BLOCK_LIST* handed = nullptr;
  EXPECT_EQ(12, a.api.GetZoneBlocks(&a.instance, nullptr, &zone_status, &bare, &handed, 0, 0));
}

TEST(LayoutEntries, BlobQueriesOverAnAreaRecord) {
  Api a(0);
  AREA_RESULT area{0, nullptr};
  ASSERT_EQ(1, a.api.AnalyseArea(&a.instance, &area, 0));
  LAYOUT_RESULT* text = nullptr;
  for (int32_t i = 0; i < area.count && !text; ++i)
    if (area.results[i]->blocks_in_progress) text = area.results[i];
  ASSERT_NE(nullptr, text);
  // Whole page in engine coordinates (rows from the bottom).
  BOX16 page(0, 0, int16_t(a.page.width), int16_t(a.page.height));
  LAYOUT_BOX_ARRAY boxes{nullptr, 0, 0};
  ASSERT_EQ(1, a.api.CollectBlobsInRect(text, &page, &boxes, 50));
  EXPECT_GT(boxes.count, 10);
  EXPECT_GE(boxes.capacity, boxes.count);
  for (int32_t i = 0; i < boxes.count; ++i) EXPECT_LE(boxes.boxes[i].left, boxes.boxes[i].right);
  free(boxes.boxes);
  // A rectangle away from the ink: nothing collected, no array left.
  BOX16 corner(0, 0, 5, 5);
  boxes = LAYOUT_BOX_ARRAY{nullptr, 0, 0};
  ASSERT_EQ(1, a.api.CollectBlobsInRect(text, &corner, &boxes, 50));
  EXPECT_EQ(0, boxes.count);
  EXPECT_EQ(nullptr, boxes.boxes);
  // Without a record the rectangle itself is the answer.
  ASSERT_EQ(1, a.api.CollectBlobsInRect(nullptr, &corner, &boxes, 50));
  ASSERT_EQ(1, boxes.count);
  EXPECT_EQ(5, boxes.boxes[0].right);
  free(boxes.boxes);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, a.api.CollectBlobsInRect(text, &page, nullptr, 50));
  // No stored blobs before a zoned ordering kept some.
  EXPECT_EQ(0, a.api.HasBlocksInRect(&page, text));
  EXPECT_EQ(0, a.api.HasBlocksInRect(nullptr, text));
  FreeArea(a.api, &area);
}

}  // namespace
