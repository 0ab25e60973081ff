// Whole-page segmentation on a drawn page: the roads of the segmentation
// modes, zone files beside the input, the zone rectangle, and the failure
// paths. Word making is a one-word-per-row stand-in.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "drawn_page.h"
#include "textord/area_analysis.h"
#include "textord/page_segmentation.h"
#include "vkstatus.h"
#include "one_word_rows.h"

namespace {

struct SegmentFixture : ::testing::Test {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST blocks;
  SEGMENTATION_CONTEXT context;
  std::string dir;

  void SetUp() override {
    f.instance.size_statistics = false;
    f.instance.make_words_hook = OneWordPerRow;
    f.instance.language_code = 0;
    f.instance.recognition_module_type = 2;
    const cv::Mat ink = DrawPage(false);
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    f.instance.page_image = image.get();
    char templ[] = "/tmp/segment-page-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }
  int Segment(const char* name = nullptr, BOX16* zone = nullptr) {
    STRING text;
    if (name) {
      EXPECT_EQ(text.assign_text(name), 1);
    }
    return SegmentPage(&context, &f.instance, name ? &text : nullptr, image.get(), &blocks, zone);
  }
  void WriteZones(const std::string& path, const char* zones) {
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(zones, file);
    fclose(file);
  }
  int Rows() {
    int n = 0;
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) { n += b->rows.length(); });
    return n;
  }
};

TEST_F(SegmentFixture, ModeRoads) {
  struct Case {
    int mode;
    bool laid_out;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    blocks.clear();
    context.segmentation_mode = c.mode;
    ASSERT_EQ(Segment(), 1);
    ASSERT_GE(blocks.length(), 1);
    // Mode 3 takes the block's rows straight from row assignment.
    if (c.mode == 3)
      EXPECT_GE(Rows(), 1);
    else
      EXPECT_EQ(Rows(), 6);
    const BOX16 page(0, 0, 1000, 700);
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
      EXPECT_TRUE(b->zone_box == page);
      for_each_element<TEXT_ROW>(b->rows, [](TEXT_ROW* row) { EXPECT_EQ(row->words.length(), 1); });
      // The layout's blocks are outlined by polygons, the page block is not.
      EXPECT_EQ(b->outline.polygon != nullptr, c.laid_out);
    });
    if (!c.laid_out) {
      EXPECT_EQ(blocks.length(), 1);
    }
    EXPECT_TRUE(f.instance.segmentation_zone_box == page);
  }
}

TEST_F(SegmentFixture, ZoneFileBesideTheInput) {
  // Two zones, rows from the top: the first three lines, then the others.
  WriteZones(dir + "/page.uzn", "0 0 1000 360 Text\n0 360 1000 340 Text\n");
  const std::string name = dir + "/page.png";
  context.segmentation_mode = 2;
  ASSERT_EQ(Segment(name.c_str()), 1);
  // Zones make the page's blocks; they are laid out as in mode 1, and every
  // block stays inside its zone.
  EXPECT_EQ(Rows(), 6);
  EXPECT_GE(blocks.length(), 2);
  for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
    EXPECT_NE(b->outline.polygon, nullptr);
    const BOX16& o = b->outline.box;
    EXPECT_TRUE((o.bottom >= 340 && o.top <= 700) || (o.bottom >= 0 && o.top <= 340)) << o.bottom << ".." << o.top;
  });
  // Mode 0 never reads it.
  blocks.clear();
  context.segmentation_mode = 0;
  ASSERT_EQ(Segment(name.c_str()), 1);
  EXPECT_EQ(Rows(), 6);
  // A missing file is no error; a dot in a folder name is no extension.
  blocks.clear();
  context.segmentation_mode = 1;
  const std::string missing = dir + "/other.png";
  ASSERT_EQ(Segment(missing.c_str()), 1);
  EXPECT_EQ(Rows(), 6);
  ASSERT_EQ(mkdir((dir + "/scans.v2").c_str(), 0700), 0);
  WriteZones(dir + "/scans.v2/page.uzn", "0 0 1000 360 Text\n");
  blocks.clear();
  context.segmentation_mode = 2;
  const std::string dotted = dir + "/scans.v2/page";
  ASSERT_EQ(Segment(dotted.c_str()), 1);
  // Only the zone's lines (the top three) are read.
  EXPECT_GE(Rows(), 2);
  EXPECT_LE(Rows(), 3);
}

TEST_F(SegmentFixture, ZoneRectangleTurnsIntoPageRowsForEnglish) {
  context.segmentation_mode = 2;
  for (int language : {2, 0}) {
    SCOPED_TRACE(language);
    blocks.clear();
    f.instance.language_code = language;
    BOX16 zone(10, 20, 100, 50);
    ASSERT_EQ(Segment(nullptr, &zone), 1);
    const BOX16 want = language == 2 ? BOX16(10, 650, 100, 680) : BOX16(10, 20, 100, 50);
    EXPECT_TRUE(zone == want);
    EXPECT_TRUE(f.instance.segmentation_zone_box == want);
    ASSERT_EQ(blocks.length(), 1);
    EXPECT_TRUE(static_cast<TEXT_BLOCK*>(blocks.first())->zone_box == want);
  }
}

TEST_F(SegmentFixture, FailuresEmptyTheBlockList) {
  f.instance.make_words_hook = nullptr;
  context.segmentation_mode = 0;
  EXPECT_EQ(Segment(), VK_ERR_NOT_AVAILABLE);
  EXPECT_TRUE(blocks.is_empty());
  EXPECT_EQ(SegmentPage(nullptr, &f.instance, nullptr, image.get(), &blocks, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(SegmentPage(&context, &f.instance, nullptr, nullptr, &blocks, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(layout_segment_page_basic(&f.instance, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_TRUE(is_removed_region_type(6));
  EXPECT_TRUE(is_removed_region_type(17));
  EXPECT_FALSE(is_removed_region_type(1));
  EXPECT_FALSE(is_removed_region_type(13));
}

TEST_F(SegmentFixture, ZonedRequestTurnsTheRectangleOnlyWithTheFlipSwitch) {
  f.instance.language_code = 2;
  for (uint8_t flip : {0, 1}) {
    SCOPED_TRACE(flip);
    blocks.clear();
    BOX16 zone(10, 20, 100, 50);
    uint32_t value = 99;
    context.segmentation_mode = 2;
    ASSERT_EQ(SegmentPageZoned(&context, &f.instance, nullptr, image.get(), &blocks, &zone, &value, flip), 1);
    EXPECT_TRUE(zone == (flip ? BOX16(10, 650, 100, 680) : BOX16(10, 20, 100, 50)));
    EXPECT_EQ(value, 0u);  // a plain text page
  }
}

TEST_F(SegmentFixture, LayoutAndOrientationRequestsLayOutOnlyGivenBlocks) {
  context.segmentation_mode = 0;
  ASSERT_EQ(SegmentPageForLayout(&context, &f.instance, nullptr, image.get(), &blocks, nullptr), 1);
  ASSERT_EQ(blocks.length(), 1);  // the page block, never laid out
  EXPECT_EQ(static_cast<TEXT_BLOCK*>(blocks.first())->outline.polygon, nullptr);
  EXPECT_EQ(Rows(), 0);  // rows only: no text rows
  // A zone file is read whatever the mode; its blocks are laid out.
  WriteZones(dir + "/page.uzn", "0 0 1000 360 Text\n0 360 1000 340 Text\n");
  const std::string name = dir + "/page.tif";
  STRING text;
  ASSERT_EQ(text.assign_text(name.c_str()), 1);
  blocks.clear();
  float orientation = -1, skew = -1;
  int32_t confidence = -1;
  ASSERT_EQ(SegmentPageForOrientation(&context, &f.instance, &text, image.get(), &blocks, nullptr, &orientation,
                                      &skew, &confidence),
            1);
  ASSERT_GE(blocks.length(), 2);
  for_each_element<TEXT_BLOCK>(blocks, [](TEXT_BLOCK* b) { EXPECT_NE(b->outline.polygon, nullptr); });
}

TEST_F(SegmentFixture, BlocksRequestKeepsTheStoredBlobs) {
  context.segmentation_mode = 0;
  // No stored blob lies on the page: the layout keeps nothing, and the zone
  // block comes back alone, without rows.
  BLOBNBOX_LIST stored;
  auto* far = new BLOBNBOX;
  far->box = BOX16(5000, 5000, 5010, 5010);
  stored.append_element(far);
  ASSERT_EQ(SegmentPageForBlocks(&context, &f.instance, nullptr, image.get(), &blocks, nullptr, &stored), 1);
  ASSERT_EQ(blocks.length(), 1);
  EXPECT_EQ(Rows(), 0);
  // Stored blobs over the top two lines (rows from the top): their rows only.
  blocks.clear();
  stored.clear();
  auto* top = new BLOBNBOX;
  top->box = BOX16(0, 0, 999, 200);
  stored.append_element(top);
  context.segmentation_mode = 2;
  ASSERT_EQ(SegmentPageForBlocks(&context, &f.instance, nullptr, image.get(), &blocks, nullptr, &stored), 1);
  EXPECT_EQ(Rows(), 2);
  blocks.clear();
  ASSERT_EQ(SegmentPageForBlocks(&context, &f.instance, nullptr, image.get(), &blocks, nullptr, nullptr), 1);
  EXPECT_EQ(Rows(), 6);
}

TEST_F(SegmentFixture, TextAngleRequest) {
  int32_t angle = -7;
  context.segmentation_mode = 2;
  ASSERT_EQ(SegmentPageSimple(&context, &f.instance, image.get(), &blocks, &angle), 1);
  EXPECT_EQ(angle, -7);
  EXPECT_TRUE(blocks.is_empty());
  context.segmentation_mode = 0;
  ASSERT_EQ(SegmentPageSimple(&context, &f.instance, image.get(), &blocks, &angle), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_TRUE(blocks.is_empty());
  EXPECT_EQ(f.instance.extra_blob_pass_enabled, 0);
}

TEST_F(SegmentFixture, ZoneBlocksOfAStoredLayoutResult) {
  TO_TEXT_BLOCK_LIST none;
  uint32_t value = 5;
  EXPECT_EQ(textord_zone_blocks(&context, &f.instance, image.get(), &blocks, &none, nullptr, &value), 1);
  EXPECT_EQ(value, 5u);
  // The area analysis's text records, ordered again as zones.
  AREA_RESULT result{0, nullptr};
  ASSERT_EQ(AnalysePageLayout(&context, &f.instance, image.get(), &blocks, &result), 1);
  int rows = 0;
  for (int32_t i = 0; i < result.count; ++i) {
    LAYOUT_RESULT* r = result.results[i];
    if (!r->blocks) continue;
    ASSERT_EQ(textord_zone_blocks(&context, &f.instance, image.get(), r->blocks, r->blocks_in_progress,
                                  &r->stored_blobs, &value),
              1);
    for_each_element<TEXT_BLOCK>(*r->blocks, [&](TEXT_BLOCK* b) { rows += b->rows.length(); });
    free_layout_blocks_in_progress(r);
  }
  EXPECT_EQ(rows, 6);
  for (int32_t i = 0; i < result.count; ++i) free_layout_result(result.results[i]);
  free(result.results);
}

}  // namespace
