// Row making for a page drawn here with OpenCV's line fonts: rows, gradient,
// page classes, rule erasure and the exported component boxes.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "ccstruct/poly_blob.h"
#include "drawn_page.h"
#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/component_finding.h"
#include "textord/page_rows.h"
#include "textord/row_lists.h"
#include "vkstatus.h"


// The page is drawn with underlines, so an untouched rule count and a class of 0 show that the
// request value itself turns classification off. Row making still runs in full and the gradient is
// still measured.
TEST(PageRows, RowsOnlyRequestMakesRowsWithoutClassifying) {
  DrawnPage p(DrawPage(true));
  // The class argument is read as well as written: this value on entry asks for rows without a
  // class, while 0, used by the next tests, asks for the page to be classified.
  int32_t page_class = kPageClassNotRequested;
  BLOBNBOX_LIST* rectangles = reinterpret_cast<BLOBNBOX_LIST*>(&p);  // must be cleared
  // Starting at 5 makes the near-zero check below meaningful, because a call that left the
  // gradient alone would fail it.
  float gradient = 5;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, &rectangles, &gradient));
  EXPECT_EQ(0, page_class);
  EXPECT_EQ(nullptr, rectangles);
  EXPECT_NEAR(0, gradient, 0.002);
  EXPECT_EQ(0, p.f.instance.erased_rule_boxes.count);
  // A lower bound is used because the underlines are still on this page. The plain page without
  // them gives exactly 6 rows.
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

// Classifying the ruled page also changes it: three rules are erased from the image, their boxes
// are counted in the instance, and the component boxes are handed out as a list.
TEST(PageRows, UnderlinesThroughDescendersAreErasedAndTheBoxesExported) {
  DrawnPage p(DrawPage(true));
  int32_t page_class = 0;
  BLOBNBOX_LIST* rectangles = nullptr;
  float gradient = 5;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, &rectangles, &gradient));
  EXPECT_EQ(kPageClassRuled, page_class);
  EXPECT_EQ(3, p.f.instance.erased_rule_boxes.count);
  for (int i = 0; i < 3; ++i) {
    // The sample heights are 88, 288 and 488 for i = 0, 1 and 2, one for each underline.
    int y = 80 + 200 * i + 8;
    EXPECT_FALSE(p.InkAt(890, y)) << i;  // past the text: the rule is gone
  }
  ASSERT_NE(nullptr, rectangles);
  EXPECT_GT(rectangles->length(), 100);
  // A list returned through the slot belongs to the caller, so it is deleted here.
  delete rectangles;
  // Without a slot the class is still given and no list is made.
  DrawnPage q(DrawPage(true));
  // The class left by the first call must be set back to 0, since the value on entry is the
  // request. A newly drawn page is needed too, as the first call has already erased the rules of
  // the other one.
  page_class = 0;
  ASSERT_EQ(1, make_rows(&q.f.instance, &q.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(kPageClassRuled, page_class);
}

TEST(PageRows, AnalysisAndSpeckClasses) {
  {
    DrawnPage p(DrawPage(false));
    p.f.instance.analysis_mode = true;
    // Both per-row limits are set to 1 so that the same plain page that gets class 0 in
    // PlainTextIsClassNone comes out as analysed.
    p.f.instance.many_joins_per_row = p.f.instance.many_loops_per_row = 1;
    int32_t page_class = 0;
    float gradient = 0;
    ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
    EXPECT_EQ(kPageClassAnalysed, page_class);
  }
  // The last two cases stand on either side of the speck limit: with one white speck, five black
  // ones leave the page analysed and a sixth turns it into the black speck class. With no specks
  // at all the class stays analysed.
  struct Case {
    const char* name;
    int white, black;
    int32_t page_class;
  } cases[] = {{"no specks", 0, 0, kPageClassAnalysed},
               {"one white in five", 1, 5, kPageClassAnalysed},
               {"black specks", 1, 6, kPageClassBlackSpecks}};
  for (const Case& c : cases) {
    DrawnPage p(DrawPage(false));
    // Specks found while the page was drawn would shift the ratio, so the list is emptied and
    // holds just the blobs added below.
    p.f.instance.small_blobs.clear();
    p.f.instance.loop_count = 1000000;
    // A non-zero start lets the check at the end of the loop prove that the call reset the
    // rejection.
    p.f.instance.page_rejected = 2;
    for (int i = 0; i < c.white + c.black; ++i) {
      C_BLOB* speck = nullptr;
      ASSERT_EQ(1, C_BLOB::from_box(BOX16(1, 1, 2, 2), &speck, 1, 1));
      // Bit 1 on the first outline is what makes a speck count as white. The first c.white blobs
      // get it and the rest stay black.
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

TEST(PageRows, VerticalBlocksMakeColumnsAndBadArguments) {
  DrawnPage p(DrawPage(false));
  int32_t page_class = 0;
  float gradient = 1;
  // Both settings are made before the call: the East Asian mode on the instance and the columnar
  // mark on the first block. The rows then come out marked as columns.
  p.f.instance.cjk_mode = 1;
  p.working.first_block()->columnar = 1;
  EXPECT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(0.0f, gradient);  // a vertical first block: no skew is measured
  EXPECT_GT(p.Rows(), 0);
  for_each_element<TO_ROW>(p.working.first_block()->row_list, [](TO_ROW* row) { EXPECT_EQ(row->is_column, 1); });
  // The instance, the blocks, the class and the gradient are left out in turn, and each is
  // required. The rectangle slot is null in the successful call above as well, so that one is
  // optional.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(nullptr, &p.working, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, nullptr, nullptr, &page_class, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, &p.working, nullptr, nullptr, nullptr, &gradient));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, nullptr));
}

// The table feeds rows_page_class directly, without a page, so that neighbouring cases can sit
// close to a limit. J/R is 0.18 in the second case and 0.175 in the third, and of these two just
// the 0.18 counts as joined. L/R is 3 for many loops and 1.5 for ordinary strokes. With R at 4 a
// quotient of 100 is ignored, yet a large S still decides the class.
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
  // Each case uses the ruled page, so zero rule boxes means that classification stopped before
  // erasure. In the third case mode 2 turns a rejection of 2 into 1 and the class stays 0. In the
  // fourth the mode is 0, the rejection stays 2, and the page is classified with its three rules
  // erased.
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
    // Stopping the classification must not stop row making, so the rows are checked in each case.
    EXPECT_GE(p.Rows(), 6) << c.name;
  }
}

// Underline restoration needs word segmentation's blob chopper: without
// one, row making says so instead of dropping the underlined letters.
TEST(PageRows, RestoringUnderlinesWithoutAChopperIsNotAvailable) {
  DrawnPage p(DrawPage(true));
  p.f.engine.restore_underlines = true;
  // The chopper is a hook on the instance, and clearing it is what makes restoration impossible
  // here.
  p.f.instance.split_blob_at_column = nullptr;
  int32_t page_class = kPageClassNotRequested;
  float gradient = 0;
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
  // The failed call must not lose anything: the three bars are still whole on the underline lists,
  // and the sum runs over all blocks.
  int underlines = 0;
  for_each_element<TO_TEXT_BLOCK>(p.working, [&](TO_TEXT_BLOCK* b) { underlines += b->underline_list.length(); });
  EXPECT_EQ(3, underlines);
}

// With the instance's own chopper the letters through the underlines come
// back to their rows and only bar pieces stay on the underline lists.
TEST(PageRows, UnderlinedLettersAreRestoredWithTheCellEdgeChopper) {
  DrawnPage p(DrawPage(true));
  p.f.engine.restore_underlines = true;
  int32_t page_class = kPageClassNotRequested;
  float gradient = 0;
  ASSERT_EQ(1, make_rows(&p.f.instance, &p.working, nullptr, &page_class, nullptr, &gradient));
  int pieces = 0, wide = 0;
  for_each_element<TO_TEXT_BLOCK>(p.working, [&](TO_TEXT_BLOCK* b) {
    for_each_blob(b->underline_list, [&](BLOBNBOX* u) {
      ++pieces;
      // The comparison adds 1 for a piece more than 400 wide, which would mean that a bar had
      // stayed nearly whole instead of being cut at the letters.
      wide += u->box.right - u->box.left > 400;
    });
  });
  EXPECT_GT(pieces, 3);  // each bar is cut where letters cross it
  EXPECT_EQ(0, wide);
  EXPECT_GE(p.Rows(), 6);
}
