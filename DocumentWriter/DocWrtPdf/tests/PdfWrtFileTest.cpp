/*
 * Builds small PDF files through the writer's C functions and checks them from three sides: the
 * raw bytes, the document's own tables of object numbers, and the verdict of external tools such
 * as qpdf, Poppler and mutool. Most layout tests go through WriteDoc, which runs the whole
 * sequence of create, open, set options, fill pages, write and save. The remaining tests call the
 * functions directly to reach refused paths, page gaps, direct file output and progress callbacks.
 * A document has to be open before pages are added, and its tables can be read until pdfwrt_close.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "PdfTestSupport.h"
#include "vkstatus.h"

namespace {

// The defaults describe two compressed pages with no linearization, PDF/A, opening action or
// passwords; a test changes just the fields it is about.
struct DocOptions {
  int pages = 2;
  int compress = 1;
  int linearize = 0;
  int pdfA = 0;
  int initialPage = 0;
  int fitType = 0;
  const char* user = nullptr;
  const char* owner = nullptr;
  int strong = 0;
};

// Page i is 200 x 100 points with a red square at (20,20)-(60,60) and, on
// page 2, a blue one at (120,20)-(160,60).
std::string WriteDoc(const std::string& name, const DocOptions& o, PDFWRTDoc** keep = nullptr) {
  // The last argument follows whether a user password is given, so that choice is made at
  // creation, while the password itself is passed to pdfwrt_writeFile.
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, o.linearize, o.pdfA, 0, 0, 0, 0, 0, o.user != nullptr);
  EXPECT_NE(doc, nullptr);
  // Parentheses delimit literal strings in PDF, so this author name shows whether they are
  // escaped; the compressed test reads it back with pdfinfo.
  EXPECT_EQ(pdfwrt_open(doc, "Ann (Author)"), 1);
  pdfwrt_setInfoString(&doc->info[kInfoTitle], "A title");
  pdfwrt_setInfoString(&doc->info[kInfoCreator], "tests");
  pdfwrt_setCompression(doc, o.compress);
  PDFWRTViewerOptions v{};
  v.initialPage = o.initialPage;
  v.fitType = o.fitType;
  pdfwrt_setViewerOptions(doc, &v);
  for (int i = 1; i <= o.pages; ++i) {
    EXPECT_EQ(pdfwrt_initPage(doc, i, 0, "0 0 200 100", "0 0 200 100"), 0);
    // The operands of re are x, y, width and height, so 20 20 40 40 covers 20 to 60 in both
    // directions.
    pdfwrt_content_puts(doc, "1 0 0 rg 20 20 40 40 re f\n");
    if (i == 2) pdfwrt_content_puts(doc, "0 0 1 rg 120 20 40 40 re f\n");
  }
  const std::string path = TempPath(name);
  EXPECT_EQ(pdfwrt_writeFile(doc, o.user, o.owner, o.strong, -3904 | 4 | 16), 1);
  EXPECT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  // With keep set, the caller receives the open document to read its object numbers and must close
  // it. Otherwise it is closed here and just the saved file remains.
  if (keep)
    *keep = doc;
  else
    pdfwrt_close(doc);
  return path;
}

// The limits leave room for small colour differences between renderers, yet a blend with white
// fails: a half-covered red pixel has green and blue near 128.
bool IsRed(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsBlue(Rgb c) { return c.b > 200 && c.r < 60 && c.g < 60; }
bool IsWhite(Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }

}  // namespace

// The dash is accepted by pdfwrt_setOutputPath and turned down by pdfwrt_open. The document still
// has to be closed after the failed open.
TEST(PdfWrtFile, StandardOutputIsRefusedAtOpen) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(doc, nullptr);
  pdfwrt_setOutputPath(doc, "-");
  EXPECT_EQ(pdfwrt_open(doc, "author"), VK_ERR_NOT_AVAILABLE);
  pdfwrt_close(doc);
}

TEST(PdfWrtFile, PlainLayoutNumbersObjectsInOrder) {
  DocOptions o;
  o.compress = 0;
  PDFWRTDoc* doc = nullptr;
  const std::string path = WriteDoc("plain.pdf", o, &doc);
  // Catalog, page tree and procedure set come first, then a page and content pair per page, so
  // page i is object 2 + 2i: page 2 is 6 and its content 7. The info dictionary follows as 8.
  EXPECT_EQ(doc->wellKnownObjects[kObjCatalog], 1);
  EXPECT_EQ(doc->wellKnownObjects[kObjPageTree], 2);
  EXPECT_EQ(doc->wellKnownObjects[kObjProcSet], 3);
  EXPECT_EQ(doc->pageInfos[1].objectNumber, 4);
  EXPECT_EQ(doc->pageInfos[1].contentNumber, 5);
  EXPECT_EQ(doc->pageInfos[2].objectNumber, 6);
  EXPECT_EQ(doc->pageInfos[2].contentNumber, 7);
  EXPECT_EQ(doc->wellKnownObjects[kObjInfo], 8);
  pdfwrt_close(doc);
  const std::string bytes = ReadFileBytes(path);
  // The header version follows the features used: 1.1 without compression, 1.2 with Flate in the
  // next test.
  EXPECT_EQ(bytes.compare(0, 9, "%PDF-1.1\n"), 0);
  // Size counts object 0 as well, so a highest object number of 8 gives 9.
  EXPECT_NE(bytes.find("/Size 9\n"), std::string::npos);
  EXPECT_NE(bytes.find("[/PDF /Text]"), std::string::npos);
  EXPECT_EQ(bytes.find("/OpenAction"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
}

TEST(PdfWrtFile, CompressedPagesRenderWithPoppler) {
  DocOptions o;
  const std::string path = WriteDoc("compressed.pdf", o);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.compare(0, 9, "%PDF-1.2\n"), 0);
  EXPECT_NE(bytes.find("/Filter [/FlateDecode]"), std::string::npos);
  std::string out;
  ASSERT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  // 72 dpi: one pixel per point; PDF y grows upwards, raster y downwards.
  Raster page1 = RenderPage(path, 1, 72);
  ASSERT_EQ(page1.width, 200);
  ASSERT_EQ(page1.height, 100);
  // Point (40, 60) is 40 points above the bottom of the 100-point page, inside the red square. On
  // page 1 the place of the blue square must stay white, which shows that page 2's extra content
  // did not leak into it.
  EXPECT_TRUE(IsRed(page1.At(40, 60)));
  EXPECT_TRUE(IsWhite(page1.At(140, 60)));
  EXPECT_TRUE(IsWhite(page1.At(10, 10)));
  Raster page2 = RenderPage(path, 2, 72);
  EXPECT_TRUE(IsRed(page2.At(40, 60)));
  EXPECT_TRUE(IsBlue(page2.At(140, 60)));
  // A second, independent renderer has to accept both pages too; its image is written next to the
  // PDF.
  EXPECT_EQ(RunCommand("mutool draw -q -o '" + path + ".png' '" + path + "' 1-2", &out), 0) << out;
  EXPECT_EQ(RunCommand("pdfinfo '" + path + "'", &out), 0);
  EXPECT_NE(out.find("Pages:           2"), std::string::npos) << out;
  EXPECT_NE(out.find("Title:           A title"), std::string::npos) << out;
  EXPECT_NE(out.find("Author:          Ann (Author)"), std::string::npos) << out;
}

TEST(PdfWrtFile, InitialPageAddsOpenAction) {
  DocOptions o;
  o.pages = 3;
  o.initialPage = 2;
  o.fitType = 6;
  PDFWRTDoc* doc = nullptr;
  const std::string path = WriteDoc("openaction.pdf", o, &doc);
  // The opening action takes object 2 and moves everything after it up by one: the page tree
  // becomes 3 and page i becomes 3 + 2i. Page 2 is therefore object 7, the target in the GoTo
  // action below.
  EXPECT_EQ(doc->wellKnownObjects[kObjPageTree], 3);
  EXPECT_EQ(doc->pageInfos[1].objectNumber, 5);
  pdfwrt_close(doc);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_NE(bytes.find("/OpenAction 2 0 R"), std::string::npos);
  // Fit type 6 comes out as an XYZ destination. Its nulls keep the viewer's current position and a
  // zoom of 0 keeps the current magnification.
  EXPECT_NE(bytes.find("/S /GoTo /D [ 7 0 R /XYZ null null 0.00 ]"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
}

TEST(PdfWrtFile, LinearizedFilePassesQpdf) {
  DocOptions o;
  o.pages = 3;
  o.linearize = 1;
  const std::string path = WriteDoc("linear.pdf", o);
  std::string out;
  // The hint tables are placeholders, so qpdf warns about their contents
  // only: the structure itself must be sound.
  const int status = RunCommand("qpdf --check '" + path + "'", &out);
  // qpdf exits with 3 when it has warnings but no errors, which is accepted here; the text checks
  // below then rule out the serious messages.
  EXPECT_TRUE(status == 0 || status == 3) << out;
  EXPECT_NE(out.find("File is linearized"), std::string::npos) << out;
  EXPECT_EQ(out.find("/E) mismatch"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(RunCommand("qpdf --show-npages '" + path + "'", &out), 0) << out;
  EXPECT_EQ(out, "3\n");
  const std::string bytes = ReadFileBytes(path);
  // The search begins after the object number, so the test does not depend on which number the
  // dictionary gets. The limit of 40 bytes leaves room for the file header and that number.
  const size_t firstObject = bytes.find(" 0 obj\n<<\n/Linearized 1\n");
  EXPECT_NE(firstObject, std::string::npos);
  EXPECT_LT(firstObject, 40u) << "the linearization dictionary comes first";
  Raster page2 = RenderPage(path, 2, 72);
  ASSERT_EQ(page2.width, 200);
  EXPECT_TRUE(IsBlue(page2.At(140, 60)));
}

TEST(PdfWrtFile, PdfAHasMetadataAndOutputIntent) {
  DocOptions o;
  o.pdfA = 1;
  PDFWRTDoc* doc = nullptr;
  const std::string path = WriteDoc("pdfa.pdf", o, &doc);
  // Read before pdfwrt_close, because the table belongs to the document and the number is needed
  // later to extract the profile with qpdf.
  const int icc = doc->wellKnownObjects[kObjIccProfile];
  pdfwrt_close(doc);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  const std::string bytes = ReadFileBytes(path);
  EXPECT_NE(bytes.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
  EXPECT_NE(bytes.find("/GTS_PDFA1"), std::string::npos);
  EXPECT_EQ(RunCommand("pdfinfo -meta '" + path + "'", &out), 0) << out;
  EXPECT_NE(out.find("<dc:title>"), std::string::npos) << out;
  // The embedded profile must be a well-formed ICC profile.
  EXPECT_EQ(RunCommand("qpdf --show-object=" + std::to_string(icc) + " --filtered-stream-data '" + path + "' > '" + path +
                       ".icc'", &out), 0) << out;
  const std::string profile = ReadFileBytes(path + ".icc");
  // An ICC header is 128 bytes long. This check has to stop the test on a shorter profile, since
  // fixed offsets are read below.
  ASSERT_GT(profile.size(), 128u);
  EXPECT_EQ(profile.substr(36, 4), "acsp");
  EXPECT_EQ(profile.substr(16, 4), "RGB ");
  // The profile states its own length in its first four bytes, most significant first. The casts
  // to uint8_t keep bytes of 128 and above from being sign-extended into the higher bits.
  const uint32_t size = (uint8_t(profile[0]) << 24) | (uint8_t(profile[1]) << 16) | (uint8_t(profile[2]) << 8) |
                        uint8_t(profile[3]);
  EXPECT_EQ(size, profile.size());
}

TEST(PdfWrtFile, PagesAndBadArguments) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
  // Page numbers start at 1, and a refused call adds no page.
  EXPECT_EQ(pdfwrt_initPage(doc, 0, 0, "0 0 1 1", "0 0 1 1"), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(pdfwrt_initPage(doc, 3, 1, "0 0 10 10", "0 0 10 10"), 0);
  // The page count is the highest page number, not the number of pages made: creating page 3 first
  // gives 3, and pages 1 and 2 stay null.
  EXPECT_EQ(doc->pageCount, 3);
  EXPECT_EQ(pdfwrt_page(doc, 1), nullptr);
  EXPECT_EQ(pdfwrt_page(doc, 3)->rotation, 270);
  EXPECT_EQ(pdfwrt_initPage(doc, 1, 2, "0 0 20 20", "0 0 20 20"), 0);
  EXPECT_EQ(pdfwrt_initPage(doc, 3, 0, "0 0 99 99", "0 0 99 99"), 0) << "existing page: switch only";
  EXPECT_EQ(doc->currentPage, 3);
  EXPECT_STREQ(pdfwrt_page(doc, 3)->mediaBox, "0 0 10 10");
  // Page 2 still does not exist, which gives -1; a page that is already finalized gives -2 further
  // down. In both cases page 3 stays current.
  EXPECT_EQ(pdfwrt_switchPage(doc, 2), -1);
  // A box of 100 characters is cut to 63. The valid boxes are put back afterwards because this
  // page ends up in the file that qpdf checks.
  const std::string longBox(100, '7');
  pdfwrt_setPageBoxes(doc, longBox.c_str(), "0 0 10 10");
  EXPECT_EQ(std::string(pdfwrt_page(doc, 3)->mediaBox).size(), 63u);
  pdfwrt_setPageBoxes(doc, "0 0 10 10", "0 0 10 10");
  // The result is 0 when content stays in memory uncompressed, and the buffer is kept for writing.
  // Page 3 is deliberately left open, so pdfwrt_writeFile also has to cope with a page nobody
  // finalized.
  EXPECT_EQ(pdfwrt_finalizePage(doc, 1), 0);
  EXPECT_EQ(pdfwrt_page(doc, 1)->flags, kPageFinalized) << "compression off: only the finalized bit";
  EXPECT_NE(pdfwrt_page(doc, 1)->content, nullptr);
  EXPECT_EQ(pdfwrt_switchPage(doc, 1), -2);
  EXPECT_EQ(doc->currentPage, 3);
  EXPECT_EQ(pdfwrt_writeFile(nullptr, nullptr, nullptr, 0, 0), VK_ERR_NULL_POINTER);
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("gaps.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("pdfinfo '" + path + "'", &out), 0);
  // The gap at page 2 is skipped in the output: pages 1 and 3 give a page count of 2.
  EXPECT_NE(out.find("Pages:           2"), std::string::npos) << out;
}

TEST(PdfWrtFile, FileOutputWritesDirectly) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  const std::string path = TempPath("direct.pdf");
  // The path must be set before pdfwrt_open, which is where the file is created: the bad directory
  // below already fails there. No pdfwrt_saveOutputAs is needed afterwards.
  pdfwrt_setOutputPath(doc, path.c_str());
  ASSERT_EQ(pdfwrt_open(doc, "me"), 1);
  pdfwrt_setCompression(doc, 1);
  ASSERT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  pdfwrt_content_puts(doc, "1 0 0 rg 20 20 40 40 re f\n");
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  pdfwrt_close(doc);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_TRUE(IsRed(RenderPage(path, 1, 72).At(40, 60)));

  PDFWRTDoc* bad = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  pdfwrt_setOutputPath(bad, "/nonexistent-dir/out.pdf");
  EXPECT_EQ(pdfwrt_open(bad, nullptr), VK_ERR_FILE_CREATE);
  pdfwrt_close(bad);
}

namespace {
// Passed to the callbacks as their user pointer, so it has to stay alive until pdfwrt_writeFile
// returns.
struct ProgressLog {
  int calls = 0;
  int last = 0;
};
// Returning 0 asks for no more progress calls; it does not cancel the write.
int StopAfterFirst(int32_t percent, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls++;
  log->last = percent;
  return 0;
}
int KeepGoing(int32_t percent, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  // Since last starts at 0, this also rejects a negative first value.
  EXPECT_GE(percent, log->last);
  EXPECT_LE(percent, 100);
  log->calls++;
  log->last = percent;
  return 1;
}
}  // namespace

TEST(PdfWrtFile, ProgressStopsReportingButNotWriting) {
  for (bool stop : {true, false}) {
    PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
    // Declared inside the loop so that both runs start from zero calls.
    ProgressLog log;
    pdfwrt_setProgress(doc, stop ? StopAfterFirst : KeepGoing, &log);
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(pdfwrt_initPage(doc, i, 0, "0 0 100 100", "0 0 100 100"), 0);
    ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
    const std::string path = TempPath(stop ? "progress_stop.pdf" : "progress.pdf");
    ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
    pdfwrt_close(doc);
    // Stopping leaves exactly one call, while the five-page document otherwise reports more than
    // five. Both files must be complete, which qpdf confirms.
    if (stop)
      EXPECT_EQ(log.calls, 1);
    else
      EXPECT_GT(log.calls, 5);
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  }
}
