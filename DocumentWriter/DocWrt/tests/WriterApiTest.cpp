/*
 * Runs the public writer API from start to finish through googletest, and reaches into the context
 * only to check the settings it derived. Init takes a path, a format number, an optional options
 * record and a progress callback; pages are then added to the context it returns, and Finish ends
 * the work. The first test goes on to read the finished intermediate document back with
 * DocumentWriterLD, so what was written is judged by its reader. The other tests cover formats
 * that have no writer, oversized pages, bad arguments, cancelling from the callback, and how
 * option records turn into settings. Files go to TempPath locations, which most tests clear again
 * with std::remove.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterContext.h"
#include "vkkrn.h"

namespace {

// Travels through the API as the callback's user pointer, so it must outlive the Init call it is
// passed to.
struct Calls {
  std::vector<int> percents;
  // The default of -1 matches neither 0 nor 100, the percents seen in these tests, so the callback
  // then lets the work go on.
  int answerAt = -1;  // percent at which the callback answers 0
};

// The percent is stored before the answer is chosen, so a call that stops the work is recorded
// too.
int RecordPercent(int percent, void* user) {
  auto* calls = static_cast<Calls*>(user);
  calls->percents.push_back(percent);
  return percent == calls->answerAt ? 0 : 1;
}

TEST(WriterApiTest, IntermediateDocumentEndToEnd) {
  std::string path = TempPath("api.ld");
  std::remove(path.c_str());
  Calls calls;
  DocWriterContext* writer = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_VKD, nullptr, RecordPercent, &calls));
  ASSERT_NE(nullptr, +(writer));
  // Both reports arrive inside Init itself: no page has been added yet and the list already holds
  // 0 and 100.
  EXPECT_EQ((std::vector<int>{0, 100}), calls.percents);
  // The expected format is 0, so the start value of -5 shows that the call really wrote its
  // result.
  int format = -5;
  EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDocumnetType(writer, &format));
  EXPECT_EQ(0, format);
  EXPECT_EQ(1, V_DocWriterGetEngineType(writer));

  // Width, height and both resolutions are 0, which asks for the defaults. The page is read back
  // below as 816 by 1056 at 96 dpi, which is 8.5 x 96 and 11 x 96.
  DOCWRTEMPTYPAGE empty = {{32, 0}, 0, 0, 0, 0};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPageA(writer, DOCWRTPAGETYPE_EMPTY, &empty));
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 12, 6, 24);
  // The bitmap stays 12 by 6 in memory and only its orientation mark changes, so the exchange of
  // axes seen on reading back is the writer's or reader's work.
  bitmap.ViewPerspective = 6;
  DOCWRTRASTERPAGE raster = {{16, 0}, &bitmap};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPageA(writer, DOCWRTPAGETYPE_RASTER, &raster));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddPageA(writer, 4, &empty));  // other types do nothing
  VK_POINT a = {0, 0}, b = {5, 5};
  LOGPEN pen = {0, {1, 1}, 0};
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddLine(writer, &a, &b, &pen));  // no table for format 0
  // Finish has to come before the file is opened for reading below. The bitmap is freed only after
  // it, so it stays valid for as long as the writer exists.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  V_FreeBitmap(&bitmap);

  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(path.c_str(), 1, 0));
  // Three adds succeeded but the one with type 4 left no page, so the count is 2.
  EXPECT_EQ(2u, doc->GetPageCount());
  LdEntryInfo info;
  // Entries are numbered from 1: the empty page is 1 and the raster page is 2.
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry2(1, &info));
  EXPECT_EQ(816, info.nWidth);
  EXPECT_EQ(1056, info.nHeight);
  EXPECT_EQ(96, info.nXResolution);
  LdRasterEntry entry;
  ASSERT_EQ(VK_SUCCESS, doc->ReadEntry3(2, &entry));
  EXPECT_EQ(6, entry.Info.nWidth);  // view perspective 6 exchanges the axes
  EXPECT_EQ(12, entry.Info.nHeight);
  EXPECT_EQ(200, entry.Info.nXResolution);
  // The entry is released through the document that filled it, so this must come before the
  // document is destroyed.
  doc->FreeEntry3(&entry);
  V_DocWriter_DestroyLDObject(doc);
  std::remove(path.c_str());
}

// Separates two kinds of refusal. Formats 2, 6, 7 and -1 given an options record answer "not
// available", while -1 and 14 without one answer "invalid parameter". Several formats without a
// writer still open, and the lack shows only when a page is added.
TEST(WriterApiTest, FormatsWithoutWritersAnswerAsMissingSlots) {
  std::string path = TempPath("none.out");
  struct Case {
    int format;
    bool withOptions;
    int expected;
  } cases[] = {
      {2, true, VK_ERR_NOT_AVAILABLE},  {6, true, VK_ERR_NOT_AVAILABLE},   {7, true, VK_ERR_NOT_AVAILABLE},
      {-1, true, VK_ERR_NOT_AVAILABLE}, {-1, false, VK_ERR_INVALID_PARAMETER}, {14, false, VK_ERR_INVALID_PARAMETER},
      {4096, false, VK_SUCCESS},        {12, false, VK_SUCCESS},           {5, false, VK_SUCCESS},
      {1, false, VK_SUCCESS},           {13, false, VK_SUCCESS},           {4, false, VK_SUCCESS},
  };
  for (const Case& c : cases) {
    DOCWRTVKDOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = 44;
    // A pointer value that is not null, so the null check after a failed Init proves that Init
    // cleared the variable.
    DocWriterContext* writer = reinterpret_cast<DocWriterContext*>(1);
    int status = V_DocWriterInitA(&writer, path.c_str(), c.format, c.withOptions ? &options.Options : nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(c.expected, status) << c.format;
    if (status != VK_SUCCESS) {
      EXPECT_EQ(nullptr, +(writer));
      continue;
    }
    int format = 0;
    EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDocumnetType(writer, &format));
    EXPECT_EQ(c.format, format);
    DOCWRTEMPTYPAGE empty = {{32, 0}, 1, 1, 72, 72};
    int page = V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr);
    // Formats with a writer make the page.
    bool hasWriter = c.format == DOCUMENTFORMAT_PDF || c.format == DOCUMENTFORMAT_HTML ||
                     c.format == DOCUMENTFORMAT_TEXT || c.format == DOCUMENTFORMAT_ALTOXML;
    // A context without a writer still reports its format correctly; adding a page is the first
    // call that fails on it.
    EXPECT_EQ(hasWriter ? VK_SUCCESS : VK_ERR_NOT_AVAILABLE, page) << c.format;
    // Called whether or not the page was made, since Init handed out a context in both cases.
    V_DocWriterFinishA(writer);
  }
  std::remove(path.c_str());
}

// Page sizes are inches times dots per inch, so huge sizes or resolutions could leave the range of
// the pixel counts. Each row varies this: 200 inches at 2400 dpi gives 480,000 pixels and passes,
// while 7.5e6 inches at 2147483647 dpi is refused on either axis. The row at the default
// resolution gives 2.2e7 x 96 = 2,112,000,000, which still fits a signed 32-bit integer, so the
// limit lies below plain overflow.
TEST(WriterApiTest, EmptyPageSizesBeyondAnyRealPageAreRefused) {
  std::string path = TempPath("hostile-size.pdf");
  DocWriterContext* writer = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, nullptr, nullptr, nullptr));
  // Infinity stays infinite whatever the resolution, so it needs a refusal before any conversion
  // to an integer.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    DOCWRTEMPTYPAGE page;
    int expected;
  } cases[] = {
      {{{32, 0}, 8.5, 11, 300, 300}, VK_SUCCESS},
      {{{32, 0}, 200, 200, 2400, 2400}, VK_SUCCESS},  // the largest PDF page at a high resolution
      {{{32, 0}, 7.5e6, 11, 2147483647, 300}, VK_ERR_INVALID_PARAMETER},
      {{{32, 0}, 8.5, 7.5e6, 300, 2147483647}, VK_ERR_INVALID_PARAMETER},
      {{{32, 0}, 2.2e7, 11, 0, 0}, VK_ERR_INVALID_PARAMETER},  // the default 96 dpi
      {{{32, 0}, inf, 11, 72, 72}, VK_ERR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, V_DocWriterAddEmptyPage(writer, 0, &c.page, nullptr));
  // The refused pages do not spoil the writer: it still finishes with success.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::remove(path.c_str());
}

// Each call gets one wrong argument or a null context and must answer with a code. The codes are
// not uniform: most calls report an invalid parameter, AddAnnotations reports a null pointer, and
// GetEngineType answers 0 because it returns a type instead of a status.
TEST(WriterApiTest, BadArguments) {
  DocWriterContext* writer = reinterpret_cast<DocWriterContext*>(1);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterInitA(&writer, nullptr, 0, nullptr, nullptr, nullptr));
  // The variable held 1 before the call, so a failed Init clears it even when the path is missing.
  EXPECT_EQ(nullptr, +(writer));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterInitA(nullptr, "x", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterFinishA(nullptr));
  EXPECT_EQ(0, V_DocWriterGetEngineType(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterSetFonts(nullptr, nullptr, 0));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterSetCallBack(nullptr, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_DocWriterAddAnnotations(nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAddPageA(nullptr, 3, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAddText(nullptr, L"x", nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                                         0, 0, 1, 0, 0));
  int format;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterGetDocumnetType(nullptr, &format));

  // An options record of the wrong size for the format is refused before anything is read.
  DOCWRTVKDOPTIONS small;
  std::memset(&small, 0, sizeof small);
  // 44 bytes is a size other formats accept; the PDF records that the options functions accept
  // have 244 or 260.
  small.Options.uStructSize = 44;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_DocWriterInitA(&writer, "/tmp/x.pdf", DOCUMENTFORMAT_PDF, &small.Options, nullptr, nullptr));
  EXPECT_EQ(nullptr, +(writer));
  // A name longer than the context keeps is refused.
  std::string longName(300, 'n');
  // Format 5 opens with null options in the slot test above, so the 300-character name is what
  // causes the refusal here.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterInitA(&writer, longName.c_str(), 5, nullptr, nullptr, nullptr));
  // Format 0 on a path that cannot be created.
  EXPECT_EQ(VK_ERR_FILE_CREATE,
            V_DocWriterInitA(&writer, "/nonexistent/dir/x.ld", DOCUMENTFORMAT_VKD, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, +(writer));
}

// The callback answers 0 at its first report, percent 0. Init then returns 0 and leaves no context
// to finish.
TEST(WriterApiTest, CallbackThatStopsAtStartCreatesNothing) {
  std::string path = TempPath("cancel.ld");
  // Clears what an earlier run may have left, so that finding no bytes at the end says something
  // about this run.
  std::remove(path.c_str());
  Calls calls;
  calls.answerAt = 0;
  DocWriterContext* writer = nullptr;
  EXPECT_EQ(0, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_VKD, nullptr, RecordPercent, &calls));
  EXPECT_EQ(nullptr, +(writer));
  EXPECT_TRUE(ReadBytes(path).empty());
}

// Opens PDF, RTF and HTML writers in turn and reads writer->Settings, to pin down which option
// values are taken over, replaced or dropped.
TEST(WriterApiTest, SettingsFollowTheOptions) {
  DocWriterContext* writer = nullptr;
  std::string path = TempPath("s.pdf");
  VKDOCWRTPDFOPTIONS pdf;
  std::memset(&pdf, 0, sizeof pdf);
  // The size has to be set before the defaults are requested, because the call uses it to decide
  // whether and how much to fill.
  pdf.PdfOptions.Options.uStructSize = 260;
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(1, &pdf.PdfOptions.Options));
  // Profile 1 selects PDF/A here. The protection and password set next are expected to be dropped,
  // the minor version to be 4 and the keywords to read "PDFA".
  pdf.PdfOptions.PdfProfile = 1;
  pdf.PdfOptions.bProtected = 1;
  char password[] = "pw";
  pdf.PdfOptions.pszUserPassword = password;
  // Comes out as 80, the same value as the public default, and is not cut to some upper bound.
  pdf.PdfOptions.nQualityFactor = 300;
  // Comes out as 99: the fraction is cut off, where rounding would give 100.
  pdf.PdfOptions.dZoomPercent = 99.5;
  // Only text is dropped, so bDrawText becomes 0 while bDrawImages stays 1.
  pdf.PdfOptions.uFlags = DOCWRTDROPOBJECTSMODE_DROPTEXT;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), 1, &pdf.PdfOptions.Options, nullptr, nullptr));
  // A reference into the context, not a copy, so every check through it stands before Finish.
  const DocWriterSettings& s = writer->Settings;
  EXPECT_EQ(kWriterPdf, s.nWriterKind);
  EXPECT_EQ(0, s.Pdf.bProtected);
  EXPECT_EQ(nullptr, +(s.Pdf.pszUserPassword));
  EXPECT_EQ(80, s.Pdf.nQualityFactor);
  EXPECT_EQ(6, s.Pdf.PageFitType);
  EXPECT_EQ(99, s.Pdf.nZoomPercent);
  EXPECT_EQ(4, s.Pdf.nPdfMinorVersion);
  EXPECT_EQ(1, s.Pdf.bPdfA);
  EXPECT_STREQ("VORK", s.pszAuthor);
  EXPECT_STREQ("PDFA", s.pszKeywords);
  EXPECT_STREQ("VORKSUITE PDFWriter", s.pszCreator);
  EXPECT_EQ(0, s.bDrawText);
  EXPECT_EQ(1, s.bDrawImages);
  EXPECT_EQ(1, writer->bPdfA);
  EXPECT_EQ(0u, writer->uWriterMode & DOCWRT_TXTOPT_UNFORMATTED);  // uFlags at byte 48 is set
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));

  DOCWRTRTFOPTIONS rtf;
  std::memset(&rtf, 0, sizeof rtf);
  rtf.Options.uStructSize = 44;
  rtf.TextMode = 2;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), 3, &rtf.Options, nullptr, nullptr));
  // The record was zeroed and names no title, yet RTF settings hold a fixed one. The HTML settings
  // further down leave theirs null.
  EXPECT_STREQ("Title", writer->Settings.pszTitle);
  EXPECT_STREQ("VORK Technologies, Inc.", writer->Settings.pszCreator);
  EXPECT_EQ(2, writer->Settings.Rtf.TextMode);
  // Compared as a whole, so no other mode bit may be set.
  EXPECT_EQ(DOCWRT_TXTOPT_UNFORMATTED, writer->uWriterMode);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));

  DOCWRTHTMOPTIONS html;
  std::memset(&html, 0, sizeof html);
  // The short form of the HTML record; the options functions accept 56 and 76 bytes for this
  // format.
  html.Options.uStructSize = 56;
  html.Type = 5;
  // Shapes on with neither form of output: the HTML writer refuses.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterInitA(&writer, path.c_str(), 4, &html.Options, nullptr, nullptr));
  // The same record is accepted once shapes are dropped, so the refusal above depended on the
  // shapes and not on the type alone.
  html.uFlags = DOCWRTDROPOBJECTSMODE_DROPSHAPES;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), 4, &html.Options, nullptr, nullptr));
  EXPECT_EQ(0, writer->Settings.Html.bHtmlFlagA + writer->Settings.Html.bHtmlFlagB + writer->Settings.Html.bHtmlFlagC);
  // White and the 75 below do not come from the zeroed record. They equal the values the public
  // defaults give for a 76-byte HTML record.
  EXPECT_EQ(0xFFFFFFu, writer->Settings.Html.rgbBackground);
  EXPECT_EQ(75, writer->Settings.Html.nImageFormat);
  EXPECT_EQ(nullptr, +(writer->Settings.pszTitle));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
}

}  // namespace
