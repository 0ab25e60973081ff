// Area analysis: kinds of text records, bands, and the whole operation on a
// drawn page.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "drawn_page.h"
#include "textord/area_analysis.h"
#include "vkstatus.h"

namespace {

struct Records {
  std::vector<LAYOUT_RESULT*> v;
  LAYOUT_RESULT* Text(int top, int bottom, double stroke, int blobs, int group_blocks = 2, int left = 0) {
    LAYOUT_RESULT* r = new_layout_result();
    r->left = left;
    r->top = top;
    r->bottom = bottom;
    r->kind = 1;
    r->stroke_width = stroke;
    r->group_block_count = group_blocks;
    r->blocks_in_progress = new TO_TEXT_BLOCK_LIST;
    auto* bip = new TO_TEXT_BLOCK;
    for (int i = 0; i < blobs; ++i) bip->blob_list.append_element(new BLOBNBOX);
    r->blocks_in_progress->append_element(bip);
    v.push_back(r);
    return r;
  }
  LAYOUT_RESULT* Plain(int kind, int top, int bottom, int left) {
    LAYOUT_RESULT* r = new_layout_result();
    r->kind = kind;
    r->top = top;
    r->bottom = bottom;
    r->left = left;
    v.push_back(r);
    return r;
  }
  ~Records() {
    for (LAYOUT_RESULT* r : v) free_layout_result(r);
  }
};

TEST(AreaAnalysis, KindsOfTextRecords) {
  Records r;
  LAYOUT_RESULT* a = r.Text(500, 600, 3.0, 100);
  LAYOUT_RESULT* b = r.Text(700, 800, 3.0, 100);
  LAYOUT_RESULT* only = r.Text(900, 1000, 3.0, 100, 1);  // the only block of its region
  LAYOUT_RESULT* foot = r.Text(1990, 1995, 1.5, 10);      // small print at the bottom
  LAYOUT_RESULT* head = r.Text(100, 110, 1.5, 10);        // small print at the top
  LAYOUT_RESULT* title = r.Text(200, 300, 6.5, 10);       // prominent
  LAYOUT_RESULT* area = r.Plain(6, 0, 10, 0);
  assign_text_kinds(r.v.data(), static_cast<int32_t>(r.v.size()));
  EXPECT_EQ(a->kind, 1);
  EXPECT_EQ(b->kind, 1);
  EXPECT_EQ(only->kind, 15);
  EXPECT_EQ(foot->kind, 14);
  EXPECT_EQ(head->kind, 13);
  EXPECT_EQ(title->kind, 15);
  EXPECT_EQ(area->kind, 6);
  // Mean stroke over blobs: (300 x 3 + 20 x 1.5 + 10 x 6.5) / 330.
  const double m = (900.0 + 30.0 + 65.0) / 330.0;
  EXPECT_FLOAT_EQ(a->relative_stroke_width, static_cast<float>(3.0 / m));
  // Small print near both ends counts as the bottom's.
  Records both;
  LAYOUT_RESULT* lone = both.Text(100, 110, 1.0, 10);
  both.Text(100, 115, 3.0, 100);
  assign_text_kinds(both.v.data(), 2);
  EXPECT_EQ(lone->kind, 14);
  // A running header and footer set apart from the body, each the only
  // block of its region, stay small print; small print alone in its region
  // amid the body stands out.
  Records apart;
  LAYOUT_RESULT* header = apart.Text(100, 110, 1.5, 10, 1);
  LAYOUT_RESULT* footer = apart.Text(1990, 1995, 1.5, 10, 1);
  LAYOUT_RESULT* note = apart.Text(1000, 1010, 1.5, 10, 1);
  LAYOUT_RESULT* body = apart.Text(500, 1500, 3.0, 300, 3);
  LAYOUT_RESULT* heading = apart.Text(200, 260, 3.0, 20, 1);
  assign_text_kinds(apart.v.data(), static_cast<int32_t>(apart.v.size()));
  EXPECT_EQ(header->kind, 13);
  EXPECT_EQ(footer->kind, 14);
  EXPECT_EQ(note->kind, 15);
  EXPECT_EQ(body->kind, 1);
  EXPECT_EQ(heading->kind, 15);
}

TEST(AreaAnalysis, BandsFromLeftToRight) {
  Records r;
  LAYOUT_RESULT* right = r.Plain(1, 100, 200, 500);
  LAYOUT_RESULT* left = r.Plain(1, 150, 250, 100);
  LAYOUT_RESULT* flat = r.Plain(1, 300, 300, 50);  // one row: a band of its own
  LAYOUT_RESULT* after = r.Plain(1, 300, 400, 10);
  LAYOUT_RESULT* far_left = r.Plain(16, 0, 50, 600);  // higher on the page: joins the band it follows
  sort_area_bands(r.v.data(), static_cast<int32_t>(r.v.size()));
  EXPECT_EQ(r.v[0], left);
  EXPECT_EQ(r.v[1], right);
  EXPECT_EQ(r.v[2], flat);
  EXPECT_EQ(r.v[3], after);
  EXPECT_EQ(r.v[4], far_left);
}

TEST(AreaAnalysis, DrawnPageBecomesRecords) {
  TextordFixture f;
  f.instance.size_statistics = false;
  f.instance.language_code = 0;
  f.instance.recognition_module_type = 2;
  const cv::Mat ink = DrawPage(false);
  std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
  auto image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
  f.instance.page_image = image.get();
  SEGMENTATION_CONTEXT context;
  TEXT_BLOCK_LIST blocks;
  AREA_RESULT result{7, nullptr};
  ASSERT_EQ(AnalysePageLayout(&context, &f.instance, image.get(), &blocks, &result), 1);
  EXPECT_TRUE(blocks.is_empty());
  ASSERT_GE(result.count, 1);
  int blobs = 0;
  for (int32_t i = 0; i < result.count; ++i) {
    LAYOUT_RESULT* r = result.results[i];
    EXPECT_LE(r->top, r->bottom);
    EXPECT_GE(r->top, 0);
    EXPECT_LE(r->bottom, 700);
    if (r->kind == 6 || r->kind == 16) continue;
    ASSERT_NE(r->blocks, nullptr);
    EXPECT_EQ(r->blocks->length(), 1);
    ASSERT_NE(r->blocks_in_progress, nullptr);
    blobs += r->blocks_in_progress->first_block()->blob_list.length();
    EXPECT_TRUE(r->kind == 1 || r->kind == 13 || r->kind == 14 || r->kind == 15) << r->kind;
  }
  EXPECT_GT(blobs, 150);  // six lines of text
  EXPECT_EQ(f.instance.extra_blob_pass_enabled, 0);
  for (int32_t i = 0; i < result.count; ++i) free_layout_result(result.results[i]);
  free(result.results);

  // A blank page: nothing at all.
  std::vector<uint8_t> blank(size_t(ink.cols) * ink.rows, 0);
  auto empty = MakeBilevelImage(&f.instance, ink.cols, ink.rows, blank);
  f.instance.page_image = empty.get();
  ASSERT_EQ(AnalysePageLayout(&context, &f.instance, empty.get(), &blocks, &result), 1);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.results, nullptr);
  EXPECT_EQ(AnalysePageLayoutEntry(&context, nullptr, empty.get(), &blocks, &result), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
