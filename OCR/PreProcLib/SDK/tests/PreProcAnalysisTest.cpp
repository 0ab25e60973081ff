// The wrapper's page analysis over the layout's own entries on a drawn page
// (word making is a one-word-per-row stand-in), the zone-list form of the
// layout analysis, and the zone list's release and filter.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Engine/preproc_instance.h"
#include "Engine/preproc_layout_list.h"
#include "api/baseapi.h"
#include "ccmain/language_setup.h"
#include "ccstruct/image_descriptor.h"
#include "drawn_page.h"
#include "layout/layout_result.h"
#include "vkstatus.h"
#include "wrapper_test_support.h"
#include "one_word_rows.h"
#include "page_rows.h"

namespace {

using wrapper_test::StartEnglish;

struct Drawn {
  PreProcEngine engine;
  PreProcInstance wrapper;
  PageRows page;
  ENGINE_IMAGE_DESCRIPTOR d{};
  Drawn() {
    EXPECT_EQ(StartEnglish(engine), 1);
    EXPECT_EQ(wrapper.SetupDefault(&engine, 0, MODE_TEXT), 1);
    sdk_instance* instance = wrapper.instance;
    instance->size_statistics = false;
    instance->make_words_hook = OneWordPerRow;
    const cv::Mat ink = DrawPage(false);
    page.width = ink.cols;
    page.height = ink.rows;
    page.stride = (ink.cols + 7) / 8;
    page.bits.assign(size_t(page.stride) * size_t(page.height), 0xff);
    for (int r = 0; r < ink.rows; ++r)
      for (int c = 0; c < ink.cols; ++c)
        if (ink.at<uint8_t>(r, c)) page.bits[size_t(r) * page.stride + c / 8] &= uint8_t(~(0x80 >> (c % 8)));
    d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
    EXPECT_EQ(wrapper.SetImage(&d), 1);
  }
};

PREPROC_LAYOUT_LIST* MakeList(const std::vector<std::vector<int32_t>>& boxes, int lines_per_block) {
  auto* list = new PREPROC_LAYOUT_LIST{nullptr};
  for (const auto& b : boxes) {
    auto* block = new PREPROC_LAYOUT_BLOCK{nullptr, b[0], b[1], b[2], b[3], 1, malloc(32), nullptr};
    for (int i = 0; i < lines_per_block; ++i) {
      auto* line = new PREPROC_LAYOUT_LINE{nullptr, b[0], b[1] + i, b[2], b[1] + i + 1};
      if (!block->lines) {
        line->next = line;
      } else {
        line->next = block->lines->next;
        block->lines->next = line;
      }
      block->lines = line;
    }
    if (!list->last) {
      block->next = block;
    } else {
      block->next = list->last->next;
      list->last->next = block;
    }
    list->last = block;
  }
  return list;
}

// A layout entry that leaves a zone list, as the layout passes will.
int g_entry_result = 1;
int ListingLayout(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void*, int32_t, uint8_t) {
  instance->layout_output = MakeList({{10, 10, 200, 60}, {10, 80, 400, 120}}, 3);
  return g_entry_result;
}

}  // namespace

TEST(PreProcAnalysis, AnalyzePageOverTheLayout) {
  Drawn f;
  f.wrapper.instance->page_skew_gradient = 0.5f;  // left by an earlier page
  f.wrapper.instance->orientation_bytes[0] = 3;
  f.wrapper.instance->orientation_bytes[1] = 4;
  struct Case {
    int32_t mode;
    int32_t result;
  } cases[] = {
      {0, 1},    // zone segmentation of the page
      {1, 1},    // layout analysis only
      {2, 1},    // with the blob images (none kept: nothing to do)
      {4, -16},  // the edge extraction keeps no outlines to collect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PREPROC_ANALYSIS_RECORD record{c.mode, 99, {0, 0}, 0, &f};
    EXPECT_EQ(f.wrapper.AnalyzePage(&record, 0), c.result);
    EXPECT_EQ(record.collect_result, nullptr);
    if (c.result != 1) continue;
    EXPECT_EQ(f.wrapper.instance->analysis_flag, 0);
    // A straight page: the layout's skew is small.
    EXPECT_LT(abs(record.angle), 100);
    if (c.mode != 1) {
      EXPECT_EQ(record.orientation[0], f.wrapper.instance->orientation_bytes[0]);
      EXPECT_EQ(record.orientation[1], f.wrapper.instance->orientation_bytes[1]);
    }
  }
  EXPECT_EQ(f.wrapper.AnalyzePage(nullptr, 0), -13);
  f.wrapper.abort_flag = 1;
  PREPROC_ANALYSIS_RECORD record{0, 0, {0, 0}, 0, nullptr};
  EXPECT_EQ(f.wrapper.AnalyzePage(&record, 0), -100);
}

TEST(PreProcAnalysis, ZoneListFormOfTheLayoutAnalysis) {
  Drawn f;
  int32_t skew = 7;
  void* list = &f;
  // The layout passes leave no zone list yet: not available.
  EXPECT_EQ(f.wrapper.AnalyzeLayout(&skew, 0, 0, &list), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(f.wrapper.instance->layout_pass, 0);

  // An entry that leaves one: the caller gets it; a failing one: it is freed.
  f.engine.engine->layout_entries.segment_page_for_layout = ListingLayout;
  g_entry_result = 1;
  ASSERT_EQ(f.wrapper.AnalyzeLayout(&skew, 0, 0, &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(f.wrapper.instance->zone_request_mode, 0);
  EXPECT_EQ(f.wrapper.instance->layout_output, nullptr);
  auto* zones = static_cast<PREPROC_LAYOUT_LIST*>(list);
  EXPECT_EQ(zones->last->right, 400);
  EXPECT_EQ(PreProc_FilterResults(zones, f.page.width, f.page.height), 1);
  PreProc_FreeCircularList(&zones);
  EXPECT_EQ(zones, nullptr);

  g_entry_result = -5;
  list = &f;
  EXPECT_EQ(f.wrapper.AnalyzeLayout(&skew, 0, 0, &list), 12);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(f.wrapper.instance->layout_output, nullptr);
  EXPECT_EQ(f.wrapper.instance->layout_pass, 0);
}

TEST(PreProcAnalysis, ZoneListReleaseAndFilter) {
  // Page 1000 x 700: limits 14 and 5 pixels.
  struct Case {
    std::vector<std::vector<int32_t>> boxes;
    int32_t expected;
  } cases[] = {
      {{}, 0},                                     // empty list
      {{{0, 0, 10, 10}}, 0},                       // small both ways
      {{{0, 0, 15, 6}}, 1},                        // wide enough, and thick enough
      {{{0, 0, 200, 5}}, 0},                       // a rule: too thin
      {{{0, 0, 6, 15}}, 1},                        // tall enough
      {{{0, 0, 14, 14}}, 0},                       // exactly at the limit
      {{{0, 0, 10, 10}, {5, 5, 300, 40}}, 1},      // the second one counts
  };
  for (const Case& c : cases) {
    PREPROC_LAYOUT_LIST* list = MakeList(c.boxes, 2);
    EXPECT_EQ(PreProc_FilterResults(list, 1000, 700), c.expected) << c.boxes.size();
    PreProc_FreeCircularList(&list);
    EXPECT_EQ(list, nullptr);
  }
  EXPECT_EQ(PreProc_FilterResults(nullptr, 1000, 700), 1);
  // A tiny page: both limits are at least 1.
  PREPROC_LAYOUT_LIST* list = MakeList({{0, 0, 2, 2}}, 0);
  EXPECT_EQ(PreProc_FilterResults(list, 10, 10), 1);
  PreProc_FreeCircularList(&list);
  PreProc_FreeCircularList(&list);  // already cleared
  PreProc_FreeCircularList(nullptr);
}
