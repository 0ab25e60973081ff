// Row making for a page drawn here with OpenCV's line fonts: rows, gradient,
// page classes, rule erasure and the exported component boxes.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ccstruct/poly_blob.h"
#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/component_finding.h"
#include "textord/page_rows.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

// Six lines of text (optionally underlined through the descenders) on a
// 1000 x 700 page.
cv::Mat DrawPage(bool ruled) {
  cv::Mat ink(700, 1000, CV_8U, cv::Scalar(0));
  const char* lines[] = {"quickly jumping foxes typify gray dogs", "pretty syntax yields happy parsing",
                         "the lazy quartz boxes glow by night", "many people enjoy playing outdoors",
                         "keep every page simple and legible", "row making groups glyphs by lines"};
  for (int i = 0; i < 6; ++i) {
    int y = 80 + 100 * i;
    cv::putText(ink, lines[i], cv::Point(40, y), cv::FONT_HERSHEY_DUPLEX, 1.2, cv::Scalar(1), 2, cv::LINE_8);
    if (ruled && i % 2 == 0) cv::line(ink, cv::Point(40, y + 8), cv::Point(900, y + 8), cv::Scalar(1), 3, cv::LINE_8);
  }
  return ink;
}

struct DrawnPage {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST text_blocks;
  TO_TEXT_BLOCK_LIST side, working;
  explicit DrawnPage(const cv::Mat& ink) {
    f.instance.size_statistics = false;
    std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
    image = MakeBilevelImage(&f.instance, ink.cols, ink.rows, pixels);
    f.instance.page_image = image.get();
    TEXT_BLOCK* source = new TEXT_BLOCK;
    source->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    text_blocks.append_element(source);
    BOX16 page_box;
    EXPECT_EQ(1, find_components(&f.instance, &text_blocks, &side, &working, &page_box));
  }
  ~DrawnPage() {
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
      for_each_row(block->row_list, [&](TO_ROW* row) {
        for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
          POLY_BLOB::destroyer(b->polygon_blob);
          C_BLOB::destroyer(b->outline_blob);
          b->polygon_blob = nullptr;
          b->outline_blob = nullptr;
        });
      });
    });
  }
  int Rows() const {
    int n = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) { n += b->row_list.length(); });
    return n;
  }
  bool InkAt(int x, int top_row) {
    uint8_t v = 1;
    image->get_pixel(x, image->ysize - 1 - top_row, &v);
    return v == 0;
  }
};

}  // namespace

TEST(PageRows, RowsOnlyRequestMakesRowsWithoutClassifying) {
  DrawnPage p(DrawPage(true));
  int32_t page_class = kPageClassNotRequested;
  BLOBNBOX_LIST* rectangles = reinterpret_cast<BLOBNBOX_LIST*>(&p);  // must be cleared
  float gradient = 5;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, &rectangles, &gradient));
  EXPECT_EQ(0, page_class);
  EXPECT_EQ(nullptr, rectangles);
  EXPECT_NEAR(0, gradient, 0.002);
  EXPECT_EQ(0, p.f.instance.erased_rule_boxes.count);
  EXPECT_GE(p.Rows(), 6);
}

TEST(PageRows, PlainTextIsClassNone) {
  DrawnPage p(DrawPage(false));
  int32_t page_class = 0;
  BLOBNBOX_LIST* rectangles = nullptr;
  float gradient = 5;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, &rectangles, &gradient));
  EXPECT_EQ(0, page_class);
  EXPECT_EQ(nullptr, rectangles);
  EXPECT_EQ(6, p.Rows());
}

TEST(PageRows, UnderlinesThroughDescendersAreErasedAndTheBoxesExported) {
  DrawnPage p(DrawPage(true));
  int32_t page_class = 0;
  BLOBNBOX_LIST* rectangles = nullptr;
  float gradient = 5;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, &rectangles, &gradient));
  EXPECT_EQ(kPageClassRuled, page_class);
  EXPECT_EQ(3, p.f.instance.erased_rule_boxes.count);
  for (int i = 0; i < 3; ++i) {
    int y = 80 + 200 * i + 8;
    EXPECT_FALSE(p.InkAt(890, y)) << i;  // past the text: the rule is gone
  }
  ASSERT_NE(nullptr, rectangles);
  EXPECT_GT(rectangles->length(), 100);
  delete rectangles;
  // Without a slot the class is still given and no list is made.
  DrawnPage q(DrawPage(true));
  page_class = 0;
  ASSERT_EQ(1, make_rows(&q.f.instance, &q.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(kPageClassRuled, page_class);
}

TEST(PageRows, AnalysisAndSpeckClasses) {
  {
    DrawnPage p(DrawPage(false));
    p.f.instance.analysis_mode = true;
    p.f.instance.many_joins_per_row = p.f.instance.many_loops_per_row = 1;
    int32_t page_class = 0;
    float gradient = 0;
    ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
    EXPECT_EQ(kPageClassAnalysed, page_class);
  }
  struct Case {
    const char* name;
    int white, black;
    int32_t page_class;
  } cases[] = {{"no specks", 0, 0, kPageClassAnalysed},
               {"one white in five", 1, 5, kPageClassAnalysed},
               {"black specks", 1, 6, kPageClassBlackSpecks}};
  for (const Case& c : cases) {
    DrawnPage p(DrawPage(false));
    p.f.instance.small_blobs.clear();
    p.f.instance.loop_count = 1000000;
    p.f.instance.page_rejected = 2;
    for (int i = 0; i < c.white + c.black; ++i) {
      C_BLOB* speck = nullptr;
      ASSERT_EQ(1, C_BLOB::from_box(BOX16(1, 1, 2, 2), &speck, 1, 1));
      if (i < c.white) speck->outlines.first_outline()->flags |= 1;
      p.f.instance.small_blobs.append_element(speck);
    }
    int32_t page_class = 0;
    float gradient = 0;
    ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient)) << c.name;
    EXPECT_EQ(c.page_class, page_class) << c.name;
    EXPECT_EQ(0, p.f.instance.page_rejected) << c.name;
  }
}

TEST(PageRows, VerticalBlocksAndBadArguments) {
  DrawnPage p(DrawPage(false));
  int32_t page_class = 0;
  float gradient = 0;
  p.f.instance.cjk_mode = 1;
  p.working.first_block()->columnar = 1;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(0, p.Rows());
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(nullptr, &p.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, nullptr, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, &p.working, nullptr, nullptr, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, nullptr));
}

TEST(PageRows, PageClassTable) {
  struct Case {
    const char* name;
    int32_t R, J, L;
    float S;
    int32_t H;
    bool ruled;
    int32_t stroke_check, page_class;
  } cases[] = {
      {"ruled before everything", 100, 90, 900, 20, 10, true, 1, kPageClassRuled},
      {"joined over 40 groups", 100, 18, 100, 3, 30, false, 0, kPageClassJoined},
      {"17.5% joined is not", 200, 35, 100, 3, 30, false, 0, kPageClassNone},
      {"few groups need three joins each", 10, 30, 10, 3, 30, false, 0, kPageClassJoined},
      {"plain text without stroke check", 100, 5, 150, 3, 30, false, 0, kPageClassNone},
      {"many loops", 100, 5, 300, 3, 30, false, 1, kPageClassManyLoops},
      {"a fifth joined", 100, 20, 100, 3, 30, false, 1, kPageClassJoined},
      {"thin strokes, a tenth joined", 100, 10, 100, 4, 30, false, 1, kPageClassJoined},
      {"very thick strokes", 100, 5, 100, 8, 30, false, 1, kPageClassVeryThickStrokes},
      {"thick strokes", 100, 5, 100, 6, 30, false, 1, kPageClassThickStrokes},
      {"thick by the loop rule", 100, 5, 200, 6.2f, 40, false, 1, kPageClassThickStrokes},
      {"ordinary strokes", 100, 5, 150, 3, 30, false, 1, kPageClassNone},
      {"R 4 skips the loop quotient", 4, 0, 400, 3, 30, false, 1, kPageClassNone},
      {"R 4 still takes the stroke tests", 4, 0, 400, 8, 30, false, 1, kPageClassVeryThickStrokes},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.page_class, rows_page_class(c.R, c.J, c.L, c.S, c.H, c.ruled, c.stroke_check)) << c.name;
}

// Switches that stop the classification before rule erasure.
TEST(PageRows, ClassificationSwitches) {
  struct Case {
    const char* name;
    uint8_t check_page_kind;
    int32_t cjk, reject_mode, rejected;
    int32_t page_class, rejected_after, rule_boxes;
  } cases[] = {
      {"page kinds not checked", 0, 0, 0, 0, 0, 0, 0},
      {"East Asian data", 1, 1, 0, 0, 0, 0, 0},
      {"a rejection waiting for the rows", 1, 0, 2, 2, 0, 1, 0},
      {"a rejection without the waiting mode", 1, 0, 0, 2, kPageClassRuled, 2, 3},
  };
  for (const Case& c : cases) {
    DrawnPage p(DrawPage(true));
    p.f.instance.check_page_kind = c.check_page_kind;
    p.f.instance.cjk_mode = c.cjk;
    p.f.instance.page_reject_mode = c.reject_mode;
    p.f.instance.page_rejected = c.rejected;
    int32_t page_class = 0;
    float gradient = 0;
    ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient)) << c.name;
    EXPECT_EQ(c.page_class, page_class) << c.name;
    EXPECT_EQ(c.rejected_after, p.f.instance.page_rejected) << c.name;
    EXPECT_EQ(c.rule_boxes, p.f.instance.erased_rule_boxes.count) << c.name;
    EXPECT_GE(p.Rows(), 6) << c.name;
  }
}

// Underline restoration needs word segmentation's blob chopper: without
// one, row making says so instead of dropping the underlined letters.
TEST(PageRows, RestoringUnderlinesWithoutAChopperIsNotAvailable) {
  DrawnPage p(DrawPage(true));
  p.f.engine.restore_underlines = true;
  int32_t page_class = kPageClassNotRequested;
  float gradient = 0;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
  int underlines = 0;
  for_each_element<TO_TEXT_BLOCK>(p.working, [&](TO_TEXT_BLOCK* b) { underlines += b->underline_list.length(); });
  EXPECT_EQ(3, underlines);
}
