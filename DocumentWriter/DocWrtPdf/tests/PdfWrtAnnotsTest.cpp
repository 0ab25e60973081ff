/*
 * Adds annotations and page transitions through the pdfwrt calls, saves the result as a PDF and
 * reads it back both as raw bytes and with qpdf and mutool. NewDoc opens a document and creates
 * its pages, a test selects a page and adds annotations to it, and Finish writes, saves and closes
 * the document and returns the path to read. The order matters: pages have to exist before one is
 * selected, and the document pointer is dead once Finish returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfWrtAnnots.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "PdfTestSupport.h"
#include "vkstatus.h"

namespace unit_PdfWrtAnnotsTest {

namespace {

// Pages are numbered from 1. The checks are EXPECT because gtest's ASSERT macros need a function
// returning void. Success is 1 for pdfwrt_open but 0 for pdfwrt_initPage.
PDFWRTDoc* NewDoc(int pages, int linearize = 0) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, linearize, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
  for (int i = 1; i <= pages; ++i) EXPECT_EQ(pdfwrt_initPage(doc, i, 0, "0 0 200 100", "0 0 200 100"), 0);
  return doc;
}

// Takes over the document and closes it, so anything read from doc has to be checked before. A
// non-null user is passed as both passwords.
std::string Finish(PDFWRTDoc* doc, const std::string& name, const char* user = nullptr) {
  EXPECT_EQ(pdfwrt_writeFile(doc, user, user, 1, -3904), 1);
  const std::string path = TempPath(name);
  EXPECT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  return path;
}

}  // namespace

TEST(PdfWrtAnnots, EveryKindIsWrittenAndReadBack) {
  PDFWRTDoc* doc = NewDoc(2);
  pdfwrt_selectPage(doc, 1);
  // The fractional corners are rounded to the nearest integer: 10.4 and 20.2 become 10 and 20,
  // 100.6 and 200.7 become 101 and 201.
  ASSERT_EQ(pdfwrt_addTextNote(doc, "Ti)tle", "a\r\nb", nullptr, 10.4f, 20.2f, 100.6f, 200.7f), 1);
  ASSERT_EQ(pdfwrt_addUriLink(doc, "http://example.com/a(b)", nullptr, 0, 0, 50, 20), 1);
  ASSERT_EQ(pdfwrt_addPageLink(doc, 2, "/Fit", nullptr, 0, 30, 50, 50), 1);
  PDFWRTAnnotStyle style{4, "[1 1 1]", "/W 2 /S /D", 0.5f, 0.5f, 0.5f};
  ASSERT_EQ(pdfwrt_addActionLink(doc, "/S /Named /N /NextPage", &style, 60, 0, 90, 20), 1);
  // Here 0 means success, unlike the add calls, which return 1. A duration of 1 and an angle of 0
  // are PDF's defaults and leave no /D or /Di in the string; 2.5 and 90 in the second call do, and
  // that call replaces the first transition.
  EXPECT_EQ(pdfwrt_setPageTransition(doc, 7, 0, 0, 1, 0), 0);
  EXPECT_STREQ(pdfwrt_page(doc, 1)->transition, "/S /R");
  EXPECT_EQ(pdfwrt_setPageTransition(doc, 4, 0, 0, 2.5f, 90), 0);
  EXPECT_STREQ(pdfwrt_page(doc, 1)->transition, "/S /Wipe /D 2.500 /Di 90.00");
  EXPECT_EQ(pdfwrt_page(doc, 1)->annotCount, 4);
  const std::string path = Finish(doc, "annots.pdf");
  const std::string bytes = ReadFileBytes(path);
  EXPECT_NE(bytes.find("/Rect [10 20 101 201]"), std::string::npos);
  // The CR LF of the input is expected as backslash, r and a line feed, twice over.
  EXPECT_NE(bytes.find("/Contents (a\\r\n\\r\nb)"), std::string::npos);
  EXPECT_NE(bytes.find("/T (Ti\\)tle)"), std::string::npos);
  EXPECT_NE(bytes.find("/Border [0 0 0]\n/C [0.0000 0.0000 1.0000]"), std::string::npos);
  EXPECT_NE(bytes.find("/Fit]\n/Border [0 0 1]"), std::string::npos);
  EXPECT_NE(bytes.find("/BS <<\n/W 2 /S /D\n>>"), std::string::npos);
  EXPECT_EQ(bytes.find("/Border [1 1 1]"), std::string::npos) << "a border style wins over the border";
  EXPECT_NE(bytes.find("/Trans << /S /Wipe /D 2.500 /Di 90.00 >>"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  // mutool counts array elements from 1.
  EXPECT_EQ(RunCommand("mutool show '" + path + "' 'pages/1/Annots/1/Subtype'", &out), 0) << out;
  EXPECT_NE(out.find("/Text"), std::string::npos) << out;
  EXPECT_EQ(RunCommand("mutool show '" + path + "' 'pages/1/Annots/2/A/URI'", &out), 0) << out;
  EXPECT_NE(out.find("(http://example.com/a\\(b\\))"), std::string::npos) << out;
  EXPECT_EQ(RunCommand("mutool show '" + path + "' 'pages/1/Annots/3/Dest'", &out), 0) << out;
  // 6 is the object number page 2 gets in this document, so allocating objects in another order
  // changes this string.
  EXPECT_NE(out.find("[ 6 0 R /Fit ]"), std::string::npos) << out;
}

TEST(PdfWrtAnnots, EncryptedAndLinearizedStillRead) {
  PDFWRTDoc* doc = NewDoc(2);
  pdfwrt_selectPage(doc, 1);
  pdfwrt_addUriLink(doc, "http://secret.example/", nullptr, 0, 0, 50, 20);
  const std::string path = Finish(doc, "annots_enc.pdf", "pw");
  // Encryption covers strings, so the address must not appear in the raw bytes, yet mutool has to
  // recover it with the password.
  EXPECT_EQ(ReadFileBytes(path).find("secret.example"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check --password=pw '" + path + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("mutool show -p pw '" + path + "' 'pages/1/Annots/1/A/URI'", &out), 0) << out;
  EXPECT_NE(out.find("http://secret.example/"), std::string::npos) << out;

  // One link points forward and one back, so each target page lies on the other side of its link
  // in the linearized file.
  PDFWRTDoc* lin = NewDoc(3, 1);
  pdfwrt_selectPage(lin, 1);
  pdfwrt_addPageLink(lin, 3, "/Fit", nullptr, 0, 0, 50, 20);
  pdfwrt_selectPage(lin, 3);
  pdfwrt_addPageLink(lin, 1, "/Fit", nullptr, 0, 0, 50, 20);
  const std::string linPath = Finish(lin, "annots_lin.pdf");
  const int status = RunCommand("qpdf --check '" + linPath + "'", &out);
  // qpdf exits with 3 for warnings without errors. Since that passes, a wrong /E, the end of the
  // first page, is looked for in the text.
  EXPECT_TRUE(status == 0 || status == 3) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("/E) mismatch"), std::string::npos) << out;
}

TEST(PdfWrtAnnots, BadInput) {
  EXPECT_EQ(pdfwrt_addUriLink(nullptr, "x", nullptr, 0, 0, 1, 1), VK_ERR_NULL_POINTER);
  PDFWRTDoc* doc = NewDoc(1);
  EXPECT_EQ(pdfwrt_addTextNoteFromFile(doc, "t", "/nonexistent/file.txt", nullptr, 0, 0, 1, 1), -1);
  EXPECT_EQ(doc->annotInfos.Count(), 0u);
  const std::string empty = TempPath("empty_note.txt");
  RunCommand("printf '' > '" + empty + "'");
  // An empty file returns 0 but still adds a note, raising the count to 1; the unreadable file
  // above returns -1 and adds none.
  EXPECT_EQ(pdfwrt_addTextNoteFromFile(doc, "t", empty.c_str(), nullptr, 0, 0, 1, 1), 0);
  EXPECT_EQ(doc->annotInfos.Count(), 1u);
  // A link to a page that never exists gets no destination but the file stays valid.
  pdfwrt_addPageLink(doc, 9, "/Fit", nullptr, 0, 0, 1, 1);
  const std::string path = Finish(doc, "annots_bad.pdf");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
}

}  // namespace unit_PdfWrtAnnotsTest
