// Plot domains and axes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocWrtPdf/PdfWrtDiagnostics.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtPlot.h"
#include "DocWrtPdf/PdfWrtPlotTime.h"

namespace {

// Owns one writer document for the length of a test. The destructor closes it, so a Doc must not
// be copied, and anything the document still points to has to outlive it or be detached first.
// Content() is used only after pdfwrt_initPage has set up a page.
struct Doc {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ~Doc() { pdfwrt_close(doc); }
  std::string Content() const { return std::string(doc->currentContent->data, doc->currentContent->length); }
};

TEST(PdfWrtPlotTest, MappingWithoutDomainIsZero) {
  Doc d;
  ASSERT_NE(nullptr, d.doc);
  EXPECT_EQ(0.0f, pdfwrt_domainX(d.doc, 5));
  EXPECT_EQ(0.0f, pdfwrt_domainY(d.doc, 5));
}

TEST(PdfWrtPlotTest, DefaultPageDomainCountsInches) {
  Doc d;
  ASSERT_EQ(0, pdfwrt_initPage(d.doc, 1, 0, "0 0 612 792", "0 0 612 792"));
  // A page starts with a domain of 72 points per unit: 8.5 * 72 = 612 and 11 * 72 = 792.
  EXPECT_FLOAT_EQ(612.0f, pdfwrt_domainX(d.doc, 8.5f));
  EXPECT_FLOAT_EQ(792.0f, pdfwrt_domainY(d.doc, 11.0f));
  float x = 306, y = 396;
  // Each call converts in place the coordinate it is named for and leaves the other alone, so both
  // are needed: 306 / 72 = 4.25 and 396 / 72 = 5.5.
  pdfwrt_pageToDomainX(d.doc, &x, &y);
  pdfwrt_pageToDomainY(d.doc, &x, &y);
  EXPECT_FLOAT_EQ(4.25f, x);
  EXPECT_FLOAT_EQ(5.5f, y);
  const PDFWRTPageInfo* page = pdfwrt_page(d.doc, 1);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(page->domain, d.doc->plot.domain);
  EXPECT_FLOAT_EQ(1.0f, page->domain->xMajorStep);
  EXPECT_FLOAT_EQ(0.5f, page->domain->yMinorStep);
}

TEST(PdfWrtPlotTest, LogarithmicMappingAndAttachment) {
  Doc d;
  // The frame starts at (100, 100) and is 300 wide and 200 high. X runs over three decades, 1 to
  // 1000, so each takes 100 points and 10 lands on 200. Y is linear from 0 to 10, so 5 lands on
  // 100 + 100.
  PDFWRTPlotDomain* first = pdfwrt_newPlotDomain(kPlotLog, kPlotLinear, 0, 100, 100, 300, 200, 1, 1000, 0, 10);
  PDFWRTPlotDomain* second = pdfwrt_newPlotDomain(0, 0, 0, 0, 0, 10, 10, 0, 1, 0, 1);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(nullptr, pdfwrt_setPlotDomain(d.doc, first));
  EXPECT_FLOAT_EQ(200.0f, pdfwrt_domainX(d.doc, 10));
  EXPECT_FLOAT_EQ(100.0f, pdfwrt_domainX(d.doc, 0));   // not above 0: the left edge
  EXPECT_FLOAT_EQ(100.0f, pdfwrt_domainX(d.doc, -3));
  EXPECT_FLOAT_EQ(200.0f, pdfwrt_domainY(d.doc, 5));
  float x = 250, y = 0;
  pdfwrt_pageToDomainX(d.doc, &x, &y);
  // 250 is halfway across the frame, 1.5 of the 3 decades, and 10 to the power 1.5 is 31.6228.
  EXPECT_NEAR(31.6228, x, 1e-3);
  // The call hands back the domain that was set before, which is how a caller can restore it.
  // Passing null returns null and not the second domain.
  EXPECT_EQ(first, pdfwrt_setPlotDomain(d.doc, second));
  EXPECT_EQ(nullptr, pdfwrt_setPlotDomain(d.doc, nullptr));
  // Both domains belong to the test, and d is closed only after they are freed, so the document
  // must let go of them first.
  d.doc->plot.domain = nullptr;
  pdfwrt_freePlotDomain(first);
  pdfwrt_freePlotDomain(second);
}

TEST(PdfWrtPlotTest, GridAndAxisReachThePage) {
  Doc d;
  ASSERT_EQ(0, pdfwrt_initPage(d.doc, 1, 0, "0 0 612 792", "0 0 612 792"));
  // X has 288 / 4 = 72 points per unit. Y is logarithmic over two decades in 144 points, also 72
  // each, which puts y = 10 at 72 + 72 = 144.
  PDFWRTPlotDomain* domain = pdfwrt_newPlotDomain(0, kPlotLog, 0, 72, 72, 288, 144, 0, 4, 1, 100);
  ASSERT_NE(nullptr, domain);
  pdfwrt_setPlotDomainTicks(domain, 0, 0, 1, 0, 0.5f);
  // pdfwrt_initPage has already installed the page's own domain, so the previous domain returned
  // here is not null.
  ASSERT_EQ(0, pdfwrt_setPlotDomain(d.doc, domain) == nullptr ? 1 : 0);
  pdfwrt_setPlotDomainGridColors(domain, 1, 0, 0, 0, 0, 1);
  EXPECT_GE(pdfwrt_drawPlotGrid(domain), 0);
  const std::string grid = d.Content();
  // Vertical lines at x 0..4 in steps of 0.5 (72 + 72 per unit / 2), two decades of horizontal ones.
  EXPECT_NE(std::string::npos, grid.find("108.000 72.000 m\n108.000 216.000 l\nS\n"));
  EXPECT_NE(std::string::npos, grid.find("1.0000 0.0000 0.0000 RG"));
  EXPECT_NE(std::string::npos, grid.find("72.000 144.000 m\n360.000 144.000 l\nS\n"));  // y = 10
  PDFWRTAxis* axis = pdfwrt_newAxis(kPlotLinear, 90, 144, 0, 10);
  ASSERT_NE(nullptr, axis);
  EXPECT_EQ(0, axis->tickSide);
  PDFWRTAxis* flat = pdfwrt_newAxis(kPlotLinear, 0, 144, 0, 10);
  EXPECT_EQ(2, flat->tickSide);
  // A negative result means failure: an axis has no place on a page until it is attached to a
  // domain.
  EXPECT_GT(0, pdfwrt_drawAxis(axis));  // not attached
  pdfwrt_attachAxis(axis, domain, 0, 0);
  EXPECT_GE(pdfwrt_drawAxis(axis), 0);
  const std::string all = d.Content();
  EXPECT_NE(std::string::npos, all.find("% Axis starts here"));
  // The axis is drawn along x in its own system, turned by 90 degrees and moved to the domain's
  // origin at (72, 72). The comparison is textual, so the sign of the negative zero counts.
  EXPECT_NE(std::string::npos, all.find("0.0000 1.0000 -1.0000 -0.0000 72.0000 72.0000 cm")) << all;
  pdfwrt_freeAxis(axis);
  pdfwrt_freeAxis(flat);
  // The page's own domain goes back in before the test's domain is freed. Otherwise the document
  // would keep a pointer to freed memory until it is closed.
  pdfwrt_setPlotDomain(d.doc, pdfwrt_page(d.doc, 1)->domain);
  pdfwrt_freePlotDomain(domain);
}

TEST(PdfWrtPlotTest, TimeDomainSpansDays) {
  struct tm start = {}, end = {};
  // tm_year counts from 1900 and tm_mon from 0, so the span is 1 January to 1 March 2024: 31 + 29
  // = 60 days.
  start.tm_year = 124, start.tm_mon = 0, start.tm_mday = 1;
  end.tm_year = 124, end.tm_mon = 2, end.tm_mday = 1;
  PDFWRTPlotDomain* d = pdfwrt_newTimePlotDomain(&start, &end, kPlotTime, 0, 0, 0, 0, 100, 100, 0, 1);
  ASSERT_NE(nullptr, d);
  EXPECT_FLOAT_EQ(60.0f, d->xMax);  // 2024 is a leap year
  // Comparing addresses shows that both spans select the same step entry, not merely equal ones.
  EXPECT_EQ(&pdfwrt_timeStepFor(60.0), &pdfwrt_timeStepFor(100.0));
  EXPECT_EQ(4, pdfwrt_timeStepFor(60.0).majorUnit);
  struct tm t = start;
  pdfwrt_advanceTime(&t, kUnitDay, 31);
  EXPECT_EQ(1, t.tm_mday);  // past January's end: the first of February
  EXPECT_EQ(1, t.tm_mon);
  pdfwrt_freePlotDomain(d);
}

TEST(PdfWrtPlotTest, MatrixProductAndMonthNames) {
  float m[6] = {1, 0, 0, 1, 10, 20};
  const float g[6] = {2, 0, 0, 3, 1, 1};
  // The product is stored in m, with g applied first and the old m after it, as the PDF cm
  // operator does. The shift is therefore 10 + 1 = 11; the other order would give 10 * 2 + 1 = 21.
  pdfwrt_multiplyMatrix(m, g);
  EXPECT_FLOAT_EQ(2, m[0]);
  EXPECT_FLOAT_EQ(3, m[3]);
  EXPECT_FLOAT_EQ(11, m[4]);
  EXPECT_FLOAT_EQ(21, m[5]);
  Doc d;
  EXPECT_STREQ("Jan", d.doc->plot.months[0]);
  EXPECT_STREQ("Dec", d.doc->plot.months[11]);
}

}  // namespace
