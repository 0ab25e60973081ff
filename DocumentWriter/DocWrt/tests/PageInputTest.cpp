// Page calls and drawing calls against a recording writer row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "DocWrtTestSupport.h"
#include "WriterContext.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Drives the page and drawing calls of the writer API against function tables whose slots only
// record what reaches them. The fixture registers such a table for the text format, creates a
// writer, then points the writer's data at its FakeWriter, so slot calls end up in that object's
// log and flags. Tests make API calls and compare the returned status with what was recorded. The
// last test builds its own PDF table and checks the temporary page image instead. Tables are
// registered per format, not per writer, so they have to be taken out again at the end.
struct FakeWriter {
  std::vector<std::string> calls;
  DOCWRTPAGEPROP lastPage{};
  // Handed back unchanged by the begin-page slot; putting an error code here makes the page call
  // fail with that code.
  int pageResult = 1;
  bool throwOnText = false;
  bool freed = false;
  bool ended = false;
};

// Valid only once pWriterData points to a FakeWriter; the cast checks nothing.
FakeWriter* Self(void* data) { return static_cast<FakeWriter*>(data); }

DocWriterFunctionTable TextOnlyRow() {
  DocWriterFunctionTable row;
  // Slots not filled in below stay null, and the drawing tests rely on that to get
  // VK_ERR_NOT_AVAILABLE.
  std::memset(&row, 0, sizeof row);
  row.pWriterEndDocument = [](void* d, int) {
    Self(d)->ended = true;
    return 1;
  };
  row.pWriterFreeDocument = [](void* d) {
    Self(d)->freed = true;
    return 1;
  };
  row.pWriterBeginPage = [](void* d, DOCWRTPAGEPROP* p, int, int) {
    // Copied because the tests look at the properties after the API call has returned. This
    // happens even when pageResult is an error.
    Self(d)->lastPage = *p;
    Self(d)->calls.push_back("page");
    return Self(d)->pageResult;
  };
  row.pWriterText = [](void* d, const wchar_t* text, LOGFONT*, const char* reserved, LOGPEN*, LOGBRUSH*, double*,
                       double x, double, double, double, double, double, int, int pdfA, int flags) {
    // Throws before logging, so a failed text call leaves no entry.
    if (Self(d)->throwOnText) throw std::runtime_error("writer failure");
    EXPECT_EQ(nullptr, +(reserved));
    // The entry holds x cut to an integer, pdfA, flags and the code of the first character: "Hi"
    // at x 12 with flags 4 gives "text 12 0 4 72", 72 being 'H'.
    Self(d)->calls.push_back("text " + std::to_string(static_cast<int>(x)) + " " + std::to_string(pdfA) + " " +
                             std::to_string(flags) + " " + std::to_string(text[0]));
    return 1;
  };
  row.pWriterLine = [](void* d, const VK_POINT* a, const VK_POINT* b, const LOGPEN*) {
    Self(d)->calls.push_back("line " + std::to_string(a->x) + "," + std::to_string(b->y));
    return 1;
  };
  return row;
}

class PageInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("fake.txt");
    // The recording row stands in for the text writer from the start, so the
    // real one never begins a document.
    row_ = TextOnlyRow();
    DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, &row_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer_, path_.c_str(), DOCUMENTFORMAT_TEXT, nullptr, nullptr, nullptr));
    writer_->FunctionTable = TextOnlyRow();
    // Must be set before the first page, drawing or finish call, since the slots cast this pointer
    // and write through it.
    writer_->pWriterData = &fake_;
  }
  void TearDown() override {
    // Tests that finish the writer themselves set writer_ to null, which keeps it from being
    // finished twice.
    if (writer_) V_DocWriterFinishA(writer_);
    // row_ is a member of the fixture, so its registration must not outlast the test.
    DocWriter_SetWriterRow(DOCUMENTFORMAT_TEXT, nullptr);
    std::remove(path_.c_str());
  }
  DocWriterFunctionTable row_;
  std::string path_;
  DocWriterContext* writer_ = nullptr;
  FakeWriter fake_;
};

TEST_F(PageInputTest, EmptyPageSizesAndMargins) {
  // Zero sizes and resolutions ask for the defaults, and the null properties ask for a white
  // background.
  DOCWRTEMPTYPAGE page = {{32, 0}, 0, 0, 0, 0};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr));
  EXPECT_EQ(0, fake_.lastPage.PageDimensions.left);
  EXPECT_EQ(612, fake_.lastPage.PageDimensions.right);  // 816 px at 96 dpi
  // 1056 px at 96 dpi: 1056 * 72 / 96 = 792 points.
  EXPECT_EQ(792, fake_.lastPage.PageDimensions.bottom);
  EXPECT_EQ(0xFFFFFFu, fake_.lastPage.BackgroundColor);
  EXPECT_EQ(96, writer_->nPageXResolution);

  DOCWRTPAGEPROP props = {40, {0, 0, 0, 0}, 10, 20, 100, 50, 0x123456};
  page = {{32, 0}, 2.0, 1.0, 300, 150};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer_, 0, &page, &props));
  EXPECT_EQ(10u, fake_.lastPage.uLeftMargin);
  EXPECT_EQ(20u, fake_.lastPage.uTopMargin);
  // Left and top margins arrive unchanged, but right and bottom are scaled by three quarters with
  // the fraction dropped: 100 gives 75, and 50 gives 37 from 37.5.
  EXPECT_EQ(75u, fake_.lastPage.uRightMargin);
  EXPECT_EQ(37u, fake_.lastPage.uBottomMargin);
  // The page size is the given size times 72: 2.0 gives 144 and 1.0 gives 72, whatever the 300 and
  // 150 resolutions.
  EXPECT_EQ(144, fake_.lastPage.PageDimensions.right);
  EXPECT_EQ(72, fake_.lastPage.PageDimensions.bottom);

  // The page type form passes all-zero properties.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddPageA(writer_, DOCWRTPAGETYPE_EMPTY, &page));
  // Zeroed properties count as given, so the background is 0 and not the white that null
  // properties produce.
  EXPECT_EQ(0u, fake_.lastPage.BackgroundColor);
}

TEST_F(PageInputTest, RasterPageOnTextWriterDrawsNoBitmap) {
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 20, 10, 24);
  DOCWRTRASTERPAGE page = {{16, 0}, &bitmap};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer_, 0, &page, nullptr));
  // The table has no bitmap slot, yet the raster page succeeds; only the page start is logged.
  EXPECT_EQ((std::vector<std::string>{"page"}), fake_.calls);
  // 20 * 72 / 200 = 7.2, cut to 7.
  EXPECT_EQ(7, fake_.lastPage.PageDimensions.right);  // 20 px at 200 dpi
  DOCWRTRASTERPAGE none = {{16, 0}, nullptr};
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterAddRasterPage(writer_, 0, &none, nullptr));
  V_FreeBitmap(&bitmap);
}

TEST_F(PageInputTest, DrawingCallsReachTheirSlotsOrAnswerMissing) {
  VK_POINT a = {3, 4}, b = {7, 9};
  LOGPEN pen = {0, {1, 1}, 0xFF};
  LOGBRUSH brush = {0, 0, 0};
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer_, &a, &b, &pen));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer_, L"Hi", &font, &pen, &brush, nullptr, 12, 30, 40, 0, 40, 1.0, 24,
                                           4));
  EXPECT_EQ((std::vector<std::string>{"line 3,9", "text 12 0 4 72"}), fake_.calls);
  // From here the calls hit slots left null: each must answer with a status and not jump through
  // the null pointer.
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddPolyline(writer_, &a, 1, &pen, nullptr));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddPolygon(writer_, &a, 1, &pen, &brush, nullptr));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddVertex(writer_, &a, 0));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddArc(writer_, &a, 3, &pen, 0, 90));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddEllipse(writer_, &a, 3, 4, &pen, &brush));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddRectangle(writer_, &a, &b, &pen, &brush, nullptr));
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddPie(writer_, &a, 3, &pen, &brush, 0, 90));
  uint8_t types[1] = {6};
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddPolydraw(writer_, &a, types, 1, &pen, &brush));
  VK_RECT rect = {0, 0, 1, 1};
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterAddBitmap(writer_, &rect, nullptr, 0));
  // Unlike the calls above, this one reports success although nothing is drawn; the count of two
  // entries below confirms that no slot logged anything.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddEmfPage(writer_, 0, nullptr));
  DOCWRTSVGPAGE svg;
  std::memset(&svg, 0, sizeof svg);  // no document: refused without a page restriction
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, V_DocWriterAddSvgPage(writer_, 0, &svg));
  EXPECT_EQ(2u, fake_.calls.size());

  fake_.throwOnText = true;
  // An exception thrown in a slot must come out of the API as a status, not travel on to the
  // caller.
  EXPECT_EQ(VK_ERR_EXCEPTION, V_DocWriterAddText(writer_, L"x", &font, &pen, &brush, nullptr, 0, 0, 0, 0, 0, 1, 0, 0));
  fake_.throwOnText = false;
  // The same writer still accepts text after the exception.
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddText(writer_, L"y", &font, &pen, &brush, nullptr, 0, 0, 0, 0, 0, 1, 0, 0));
}

TEST_F(PageInputTest, FinishReportsAPageFailureAndReleasesTheWriter) {
  fake_.pageResult = VK_ERR_FILE_NOT_OPENED;
  DOCWRTEMPTYPAGE page = {{32, 0}, 1, 1, 72, 72};
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr));
  // Finishing repeats the earlier page error, and takes the free slot in place of the end slot.
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, V_DocWriterFinishA(writer_));
  // The writer is gone even though finishing returned an error, so TearDown must not see it.
  writer_ = nullptr;
  EXPECT_TRUE(fake_.freed);
  EXPECT_FALSE(fake_.ended);
}

TEST_F(PageInputTest, FinishEndsTheDocumentAndReportsDone) {
  // Its address is the callback's user pointer, so it has to stay alive until the writer is
  // finished.
  std::vector<int> seen;
  V_DocWriterSetCallBack(
      writer_,
      [](int percent, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(percent);
        return 1;
      },
      &seen);
  DOCWRTEMPTYPAGE page = {{32, 0}, 1, 1, 72, 72};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer_));
  writer_ = nullptr;
  // The counterpart of the failure case: after good pages the end slot runs and the free slot does
  // not.
  EXPECT_TRUE(fake_.ended);
  EXPECT_FALSE(fake_.freed);
  // Order and repeats both count: 100 is expected twice. The list is checked only after finishing,
  // so it does not tell which call reported which value.
  EXPECT_EQ((std::vector<int>{5, 100, 100}), seen);
}

}  // namespace

namespace {

// Image over text: the page image goes to a temporary file, halved as asked,
// and the file is deleted when the writer is finished.
TEST(ImageOverTextTest, PageImageIsSavedHalved) {
  DocWriterFunctionTable row;
  std::memset(&row, 0, sizeof row);
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP*, int, int) { return 1; };
  DocWriter_SetWriterRow(DOCUMENTFORMAT_PDF, &row);
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 244;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options));
  options.PdfOptions.Options.uStructSize = 292;
  // Set after the defaults are fetched, so that fetching them cannot overwrite these choices.
  options.PdfOptions.bImageOverText = 1;
  options.PdfOptions.uFlags = DOCWRT_IMAGEOVERTEXT_SIZE_HALF;
  DocWriterContext* writer = nullptr;
  std::string path = TempPath("iot.pdf");
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options,
                                         nullptr, nullptr));
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 40, 20, 24);
  DOCWRTRASTERPAGE page = {{16, 0}, &bitmap};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer, 0, &page, nullptr));
  DOCWRTEMPTYPAGE empty = {{32, 0}, 1, 1, 72, 72};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr));
  char** list = writer->Options.pdf.pImgTmpFileList;
  // The list has an entry for each page, with or without an image, so a page's index is also its
  // index here.
  ASSERT_EQ(2, writer->Options.pdf.nImgCount);
  ASSERT_NE(nullptr, list[0]);
  EXPECT_EQ(nullptr, list[1]);  // the empty page has no image
  // The name is copied, and the image loaded below, before finishing, because that releases the
  // writer holding the list and deletes the file.
  std::string saved = list[0];
  BITMAPHANDLE back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(saved.c_str(), &back, sizeof back, 0, 1, nullptr, nullptr));
  // Both sides are halved: 40 x 20 becomes 20 x 10.
  EXPECT_EQ(20, back.Width);
  EXPECT_EQ(10, back.Height);
  V_FreeBitmap(&back);
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  EXPECT_TRUE(ReadBytes(saved).empty());  // deleted with the writer
  // row is a local variable, so it must be unregistered before the test returns.
  DocWriter_SetWriterRow(DOCUMENTFORMAT_PDF, nullptr);
  V_FreeBitmap(&bitmap);
}

}  // namespace
