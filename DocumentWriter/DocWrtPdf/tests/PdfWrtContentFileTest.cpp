// Page content kept in temporary files.
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtContentFile.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtGraphics.h"
#include "PdfTestSupport.h"

namespace {

struct Case {
  int compress, linearize;
};

class PdfWrtContentFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(PdfWrtContentFileTest, PagesWrittenThroughFilesRender) {
  const Case c = GetParam();
  const std::string path = TempPath("content-file-" + std::to_string(c.compress) + std::to_string(c.linearize) + ".pdf");
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, c.linearize, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(nullptr, doc);
  pdfwrt_setContentInMemory(doc, 0);
  // The plain cases name their output before pdfwrt_open and need no later save. The linearized
  // case sets no path and saves the finished output with pdfwrt_saveOutputAs below.
  if (!c.linearize) pdfwrt_setOutputPath(doc, path.c_str());
  ASSERT_EQ(1, pdfwrt_open(doc, "tests"));
  pdfwrt_setCompression(doc, c.compress);
  std::string names[2];
  for (int page = 1; page <= 2; ++page) {
    ASSERT_EQ(0, pdfwrt_initPage(doc, page, 0, "0 0 200 100", "0 0 200 100"));
    const PDFWRTPageInfo* info = pdfwrt_page(doc, page);
    // A page kept in a file has a file name and no memory buffer, so one of these two pointers is
    // set and the other is null.
    ASSERT_NE(nullptr, info->contentFileName);
    EXPECT_EQ(nullptr, info->content);
    // Copied into a string because the page info belongs to the document, while the names are
    // still needed after pdfwrt_close.
    names[page - 1] = info->contentFileName;
    EXPECT_EQ(1, pdfwrt_setRGBColorFill(doc, 1, 0, 0));
    // The square spans x 20 to 60 on page 1 and 120 to 160 on page 2, so swapped page files would
    // show in the rendering.
    pdfwrt_rect(doc, 20 + 100 * (page - 1), 20, 40, 40);
    pdfwrt_fill(doc);
    EXPECT_EQ(1, pdfwrt_finalizePage(doc, page));
  }
  EXPECT_TRUE(FileExists(names[0]));
  ASSERT_EQ(1, pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0));
  if (c.linearize) {
    ASSERT_EQ(1, pdfwrt_saveOutputAs(doc, path.c_str()));
  }
  pdfwrt_close(doc);
  EXPECT_FALSE(FileExists(names[0]));
  EXPECT_FALSE(FileExists(names[1]));
  std::string out;
  EXPECT_EQ(0, RunCommand("qpdf --check '" + path + "'", &out)) << out;
  if (c.linearize) {
    EXPECT_EQ(0, RunCommand("qpdf --check-linearization '" + path + "'", &out)) << out;
  }
  Raster r = RenderPage(path, 2, 72);
  ASSERT_EQ(200, r.width);
  // Raster row 60 of 100 lies 40 points above the bottom, inside the square's 20 to 60. Column 140
  // is red on page 2; column 40 would be red if page 1's content had been used.
  const Rgb inside = r.At(140, 60), outside = r.At(40, 60);
  EXPECT_GT(inside.r, 200);
  EXPECT_LT(inside.g, 60);
  EXPECT_GT(outside.g, 200);
}

INSTANTIATE_TEST_SUITE_P(Modes, PdfWrtContentFileTest,
                         ::testing::Values(Case{1, 0}, Case{0, 0}, Case{1, 1}));

TEST(PdfWrtContentFile, AbandonedDocumentLeavesNoFiles) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(nullptr, doc);
  pdfwrt_setContentInMemory(doc, 0);
  ASSERT_EQ(1, pdfwrt_open(doc, "tests"));
  ASSERT_EQ(0, pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"));
  const std::string name = pdfwrt_page(doc, 1)->contentFileName;
  EXPECT_EQ(1, pdfwrt_content_puts(doc, "0 0 m\n"));
  EXPECT_TRUE(FileExists(name));
  pdfwrt_close(doc);
  EXPECT_FALSE(FileExists(name));
}

}  // namespace
