/*
 * Builds small PDFs with the writer and checks its arcs and its outline tree, first in the raw
 * page operators or item counts, then in the finished file. NewDoc opens a document with the
 * requested pages, Content copies the current page stream and Count tallies an operator in it. A
 * test that needs a file calls pdfwrt_writeFile, then pdfwrt_saveOutputAs, then pdfwrt_close, and
 * only then reads the file back through the renderer or qpdf.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfWrtArcs.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtGraphics.h"
#include "DocWrtPdf/PdfWrtOutlines.h"
#include "PdfTestSupport.h"

namespace {

// The caller owns the document and ends it with pdfwrt_close. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value. Pages are numbered from
// 1 and measure 200 x 100 points.
PDFWRTDoc* NewDoc(int pages) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
  for (int i = 1; i <= pages; ++i) EXPECT_EQ(pdfwrt_initPage(doc, i, 0, "0 0 200 100", "0 0 200 100"), 0);
  return doc;
}

std::string Content(PDFWRTDoc* doc) { return std::string(doc->currentContent->data, doc->currentContent->length); }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". It relies on a non-empty pattern.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(PdfWrtArcs, SegmentsPerSweep) {
  struct Case {
    float start, end;
    size_t curves;
  };
  // One curve covers at most 90 degrees, so 360 needs 4 and 90.5 already needs 2. A negative sweep
  // counts by its size: -90 takes one.
  for (const Case& c : {Case{0, 360, 4}, Case{0, 90, 1}, Case{0, 90.5f, 2}, Case{0, -90, 1}}) {
    PDFWRTDoc* doc = NewDoc(1);
    pdfwrt_arc(doc, 1, 100, 50, 10, c.start, c.end);
    const std::string text = Content(doc);
    EXPECT_EQ(Count(text, " c\n"), c.curves) << c.end;
    // The path starts at centre plus radius, 100 + 10 = 110 at angle 0. The 17 characters compared
    // include the newline, so nothing may come before this moveto.
    EXPECT_EQ(text.compare(0, 17, "110.000 50.000 m\n"), 0) << text;
    pdfwrt_close(doc);
  }
  PDFWRTDoc* doc = NewDoc(1);
  pdfwrt_moveto(doc, 0, 0);
  // With 0 as second argument the arc joins the open path by a line (l), where 1 starts a new
  // subpath (m). The control points lie 0.5523 of the radius along the tangents: 50 - 5.523 =
  // 44.477 and 100 + 5.523 = 105.523.
  pdfwrt_arc(doc, 0, 100, 50, 10, 0, -90);
  EXPECT_EQ(Content(doc), "0.000 0.000 m\n110.000 50.000 l\n110.000 44.477 105.523 40.000 100.000 40.000 c\n");
  pdfwrt_arc(doc, 1, 100, 50, 10, 30, 30);  // zero sweep: no curve
  EXPECT_EQ(Count(Content(doc), " c\n"), 1u);
  pdfwrt_close(doc);
}

TEST(PdfWrtArcs, CircleRendersRound) {
  PDFWRTDoc* doc = NewDoc(1);
  pdfwrt_setRGBColorFill(doc, 0, 0, 1);
  pdfwrt_circle(doc, 50, 50, 40);
  pdfwrt_fill(doc);
  pdfwrt_setRGBColorStroke(doc, 1, 0, 0);
  pdfwrt_setLineWidth(doc, 4);
  pdfwrt_arc(doc, 1, 150, 50, 40, 0, 180);
  pdfwrt_stroke(doc);
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("arcs.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  // At 72 dpi one pixel is one point, and rows count from the top while PDF y counts from the
  // bottom. Row 10 is therefore y = 90, the top of the arc at 50 + 40.
  Raster r = RenderPage(path, 1, 72);
  ASSERT_EQ(r.width, 200);
  EXPECT_GT(r.At(50, 50).b, 200);
  EXPECT_GT(r.At(50, 15).b, 200);
  EXPECT_GT(r.At(15, 50).b, 200);
  // (18, 18) is about 45 from the centre (50, 50), outside the radius of 40 but inside the square
  // around the circle.
  EXPECT_GT(r.At(18, 18).r, 240) << "corners of the bounding box stay outside";
  EXPECT_GT(r.At(150, 10).r, 200) << "top of the upper half arc";
  EXPECT_LT(r.At(150, 10).g, 60);
  EXPECT_GT(r.At(150, 90).g, 240) << "no lower half";
}

TEST(PdfWrtOutlines, TreeCountsAndQpdfReadsIt) {
  PDFWRTDoc* doc = NewDoc(3);
  EXPECT_EQ(pdfwrt_addOutline(doc, nullptr, 0, 1, 4, "x", 0, 0, 0, 0, 2, 0), nullptr) << "page 4 does not exist";
  PDFWRTOutline* top = pdfwrt_addOutline(doc, nullptr, 0, 1, 1, "Document", 0, 0, 0, 0, 2, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(doc->outlineCount, 1);
  // The third argument places the new item: 1 makes it a child of the given item, 0 a sibling
  // after it. The fourth says whether the item is open. The lone parenthesis in the title must be
  // escaped in the file.
  PDFWRTOutline* closed = pdfwrt_addOutline(doc, top, 1, 0, 2, "a(b", 700, 0, 0, 0, 9, 0);
  // The title is "été" in UTF-8. The plain t can follow the escape directly because it is no hex
  // digit.
  PDFWRTOutline* c1 = pdfwrt_addOutline(doc, closed, 1, 1, 3, "\xC3\xA9t\xC3\xA9", 10, 20, 1.5f, 0, 1, 1);
  PDFWRTOutline* c2 = pdfwrt_addOutline(doc, c1, 0, 1, 3, "second", 0, 0, 0, 0, 3, 0);
  ASSERT_NE(c2, nullptr);
  PDFWRTOutline* link = pdfwrt_addOutlineAction(doc, top, 0, 0, "/S /URI /URI (http://example.com/)", "Web");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(closed->count, 2);
  EXPECT_EQ(top->count, 1) << "children of a closed item are not visible";
  // Document, "a(b" and Web are visible. The two items below the closed one are left out here,
  // though closed->count holds them.
  EXPECT_EQ(doc->outlineCount, 3);
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("outlines.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_NE(bytes.find("/Title (a\\(b)"), std::string::npos);
  EXPECT_NE(bytes.find("/XYZ null 700 null]"), std::string::npos);
  // A closed item writes its count as a negative number, so its two children appear as -2.
  EXPECT_NE(bytes.find("/Count -2\n"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  ASSERT_EQ(RunCommand("qpdf --json --json-key=outlines '" + path + "'", &out), 0) << out;
  for (const char* title : {"\"Document\"", "\"a(b\"", "\"été\"", "\"second\"", "\"Web\""})
    EXPECT_NE(out.find(std::string("\"title\": ") + title), std::string::npos) << title << "\n" << out;
  EXPECT_NE(out.find("\"destpageposfrom1\": 3"), std::string::npos) << out;
}

TEST(PdfWrtOutlines, EncryptedTitlesDecrypt) {
  PDFWRTDoc* doc = NewDoc(1);
  pdfwrt_addOutline(doc, nullptr, 0, 1, 1, "Hidden title", 0, 0, 0, 0, 2, 0);
  ASSERT_EQ(pdfwrt_writeFile(doc, "u", "o", 1, -3904), 1);
  const std::string path = TempPath("outlines_enc.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  // Outline titles are strings and get encrypted with the rest, so the clear text must not occur
  // in the file. qpdf then recovers it with the user password.
  EXPECT_EQ(ReadFileBytes(path).find("Hidden title"), std::string::npos);
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --password=u --json --json-key=outlines '" + path + "'", &out), 0) << out;
  EXPECT_NE(out.find("\"title\": \"Hidden title\""), std::string::npos) << out;
}
