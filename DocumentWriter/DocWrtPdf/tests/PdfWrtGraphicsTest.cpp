/*
 * Drives the PDF writer's drawing calls and checks them in two ways: by the exact operator text
 * they add to the page content, and by saving a page, rendering it and sampling pixels. The
 * fixture opens a new document with one 200 by 100 page before a test and closes it afterwards, so
 * the expected strings begin with an empty content buffer and graphics state numbers begin at 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtGraphics.h"
#include "PdfTestSupport.h"

namespace {

struct PageFixture : ::testing::Test {
  PDFWRTDoc* doc = nullptr;
  void SetUp() override {
    doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
    ASSERT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  }
  void TearDown() override { pdfwrt_close(doc); }
  std::string Content() const { return std::string(doc->currentContent->data, doc->currentContent->length); }
};

}  // namespace

TEST_F(PageFixture, OperatorsAndNumberFormats) {
  pdfwrt_setRGBColorFill(doc, 0, 0, 0);
  // Not exactly zero, so the short "0 0 0 rg" form is not used, although the value still prints as
  // 0.0000.
  pdfwrt_setRGBColorFill(doc, 0, 0, 0.00001f);
  pdfwrt_lineto(doc, 10, 10);
  // Relative to the point the line ended on: 10 + 1 and 10 + 2 give "11.000 12.000 m".
  pdfwrt_rmoveto(doc, 1, 2);
  pdfwrt_rotate(doc, 90);
  pdfwrt_setLineWidth(doc, 1.5f);
  pdfwrt_setSolidLine(doc);
  pdfwrt_setCMYKColorStroke(doc, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(Content(),
            "0 0 0 rg\n0.0000 0.0000 0.0000 rg\n10.000 10.000 l\n11.000 12.000 m\n"
            "-0.0000 1.0000 -1.0000 -0.0000 0.0000 0.0000 cm\n1.5000 w\n[] 0 d\n"
            "0.1000 0.2000 0.3000 0.4000 K\n");
}

TEST_F(PageFixture, MarkersAndGraphicsStates) {
  // Kind 11 lies past the kinds 0 to 10 drawn below; it yields a balanced q/Q pair with nothing
  // painted.
  pdfwrt_drawMarker(doc, 11, 5, 5, 2);
  EXPECT_EQ(Content(), "\nq\nQ\n");
  EXPECT_EQ(pdfwrt_addExtGState(doc, "Normal", 0.5f, 0.5f), 0);
  EXPECT_EQ(pdfwrt_addExtGState(doc, "Normal", 0.5f, 0.5f), 0);
  EXPECT_EQ(pdfwrt_addExtGState(doc, "Normal", 0.5f, 0.25f), 1);
  // A 20-character name is refused and uses up no number, so the 19-character name after it gets
  // 2.
  EXPECT_EQ(pdfwrt_addExtGState(doc, "ABlendModeNameOf20ch", 1, 1), -1);
  EXPECT_EQ(pdfwrt_addExtGState(doc, "ABlendModeNameOf19c", 1, 1), 2);
}

TEST_F(PageFixture, ShapesRenderWhereDrawn) {
  // Half-transparent red over a blue square; markers of every kind.
  pdfwrt_setRGBColorFill(doc, 0, 0, 1);
  pdfwrt_rect(doc, 10, 10, 80, 80);
  pdfwrt_fill(doc);
  pdfwrt_save(doc);
  pdfwrt_setExtGState(doc, pdfwrt_addExtGState(doc, "Normal", 0.5f, 0.5f));
  pdfwrt_setRGBColorFill(doc, 1, 0, 0);
  pdfwrt_markerCircle(doc, 50, 50, 20);
  pdfwrt_fill(doc);
  pdfwrt_restore(doc);
  pdfwrt_setRGBColor(doc, 0, 0.5f, 0);
  for (int kind = 0; kind <= 10; ++kind) pdfwrt_drawMarker(doc, kind, 110 + 8 * kind, 80, 6);
  pdfwrt_drawArrowHead(doc, 0, 190, 20, 10);
  pdfwrt_drawErrorBar(doc, 120, 10, 40, 6);
  pdfwrt_drawRangeBar(doc, 140, 10, 40, 25, 5);
  pdfwrt_rotatedRect(doc, 160, 40, 20, 10, 30);
  pdfwrt_stroke(doc);
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("graphics.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_NE(ReadFileBytes(path).find("/GS0<</Type/ExtGState/BM/Normal /ca 0.50 /CA 0.50>>"), std::string::npos);
  Raster r = RenderPage(path, 1, 72);
  ASSERT_EQ(r.width, 200);
  // At 72 dpi a point is one pixel and rows count from the top, so row = 100 - y: (110, 20) is the
  // centre of marker 0, drawn at y 80.
  const Rgb blue = r.At(15, 85), mixed = r.At(50, 50), marker = r.At(110, 20);
  EXPECT_TRUE(blue.b > 200 && blue.r < 40) << blue.r << "," << blue.g << "," << blue.b;
  // Half of 255 red over half of 255 blue leaves about 128 of both.
  EXPECT_TRUE(mixed.r > 100 && mixed.r < 160 && mixed.b > 100 && mixed.b < 160)
      << mixed.r << "," << mixed.g << "," << mixed.b;
  EXPECT_TRUE(marker.g > 90 && marker.g < 170 && marker.r < 40) << marker.r << "," << marker.g << "," << marker.b;
}
