// Page text through the public writer API: a searchable page whose text lies
// under the page image, read back by poppler and MuPDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "PdfTestSupport.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"
#include "vkstatus.h"

namespace {

// The struct starts zeroed, and snprintf cuts a long face name to the field and always ends it
// with a zero.
LOGFONT Font(const char* face, int height) {
  LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = 400;
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", face);
  return f;
}

// Drives the writer in its required order: Open, AddPage, Text, Finish. options_ has to be set up
// before Open. writer_ is non-null only while a document is open, so TearDown finishes a writer
// that a failed ASSERT left behind and does nothing after a normal Finish.
class PdfTextApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&options_, 0, sizeof options_);
    options_.Options.uStructSize = 260;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options_.Options));
    // The call above fills the same struct, so the size is set again whatever it left there.
    options_.Options.uStructSize = 260;
    // The file is named after the running test, so tests do not overwrite each other's output. An
    // old copy is removed so that it cannot be mistaken for a new result.
    path_ = TempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf");
    std::remove(path_.c_str());
  }
  void TearDown() override {
    if (writer_) V_DocWriterFinishA(writer_);
  }
  int Open() { return V_DocWriterInitA(&writer_, path_.c_str(), DOCUMENTFORMAT_PDF, &options_.Options, nullptr, nullptr); }
  // A page of 4 x 2 inches at 150 dpi.
  int AddPage() {
    // At 150 dpi the page is 600 x 300 pixels, the units in which the tests place text and images.
    DOCWRTEMPTYPAGE page = {{32, 0}, 4.0, 2.0, 150, 150};
    return V_DocWriterAddEmptyPage(writer_, 0, &page, nullptr);
  }
  int Text(const wchar_t* text, const char* face, double x, double y) {
    // A height of 30 pixels at 150 dpi is 30 * 72 / 150 = 14.4 points.
    LOGFONT font = Font(face, 30);
    LOGPEN pen = {0, {1, 0}, 0};
    LOGBRUSH brush = {0, 0xFFFFFF, 0};
    return V_DocWriterAddText(writer_, text, &font, &pen, &brush, nullptr, x, y, 300, 0, 300, 1.0, 24, 0);
  }
  int Finish() {
    const int rc = V_DocWriterFinishA(writer_);
    // Cleared even when finishing failed, so that TearDown does not finish the same writer twice.
    writer_ = nullptr;
    return rc;
  }

  DOCWRTPDFOPTIONS options_;
  DocWriterContext* writer_ = nullptr;
  std::string path_;
};

}  // namespace

TEST_F(PdfTextApiTest, TextUnderThePageImageIsSearchableAndHidden) {
  options_.FontEmbed = 3;
  ASSERT_EQ(Open(), VK_SUCCESS);
  ASSERT_EQ(AddPage(), VK_SUCCESS);
  ASSERT_EQ(Text(L"Invoice 42 (paid)", "Liberation Sans", 30, 60), VK_SUCCESS);
  // Greek and Cyrillic share one string, so characters of both scripts must map back to Unicode
  // from a single font. The next call does the same for Chinese.
  ASSERT_EQ(Text(L"\u03A3\u03CD\u03BD\u03BF\u03BB\u03BF \u0418\u0442\u043E\u0433\u043E", "DejaVu Sans", 30, 130),
            VK_SUCCESS);
  ASSERT_EQ(Text(L"\u5408\u8BA1", "WenQuanYi Micro Hei", 30, 200), VK_SUCCESS);
  // The page image drawn over the text, as a scanned page would be.
  BITMAPHANDLE image;
  std::memset(&image, 0, sizeof image);
  ASSERT_EQ(V_CreateBitmap(&image, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 60, 30, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(V_PutPixelColor(&image, y, x, 0xC8C8C8), VK_SUCCESS);
  // The 60 x 30 image is stretched tenfold to cover the whole page, and with it all three texts.
  VK_RECT whole = {0, 0, 600, 300};
  // The result is kept and checked after the bitmap is freed, because a failing ASSERT would leave
  // the test at once.
  const int drawn = V_DocWriterAddBitmap(writer_, &whole, &image, 0);
  V_FreeBitmap(&image);
  ASSERT_EQ(drawn, VK_SUCCESS);
  ASSERT_EQ(Finish(), VK_SUCCESS);

  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path_ + "'", &out), 0) << out;
  ASSERT_EQ(RunCommand("pdftotext -q '" + path_ + "' -", &out), 0);
  EXPECT_NE(out.find("Invoice 42 (paid)"), std::string::npos) << out;
  // The same Greek and Cyrillic text as UTF-8 bytes, the form in which pdftotext prints it here.
  EXPECT_NE(out.find("\xCE\xA3\xCF\x8D\xCE\xBD\xCE\xBF\xCE\xBB\xCE\xBF \xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\xE5\x90\x88\xE8\xAE\xA1"), std::string::npos) << out;
  const std::string txt = path_ + ".txt";
  ASSERT_EQ(RunCommand("mutool draw -q -F txt -o '" + txt + "' '" + path_ + "'"), 0);
  EXPECT_NE(ReadFileBytes(txt).find("Invoice 42 (paid)"), std::string::npos);
  const std::string pnm = path_ + ".pnm";
  ASSERT_EQ(RunCommand("mutool draw -q -c rgb -r 72 -o '" + pnm + "' '" + path_ + "' 1"), 0);
  const Raster r = ReadPpm(pnm);
  // 4 x 2 inches at 72 dpi are 288 x 144 pixels.
  ASSERT_EQ(r.width, 288);
  ASSERT_EQ(r.height, 144);
  // The image is an even grey of 200. Black text showing through anywhere would pull a pixel below
  // 150, so this proves the text is hidden on the whole page.
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) ASSERT_GT(r.At(x, y).r, 150) << x << "," << y;
}

TEST_F(PdfTextApiTest, VisibleTextIsDrawnAndDroppedTextIsNot) {
  ASSERT_EQ(Open(), VK_SUCCESS);
  ASSERT_EQ(AddPage(), VK_SUCCESS);
  ASSERT_EQ(Text(L"HHHH", "Liberation Sans", 150, 150), VK_SUCCESS);
  ASSERT_EQ(Finish(), VK_SUCCESS);
  const std::string pnm = path_ + ".pnm";
  ASSERT_EQ(RunCommand("mutool draw -q -c rgb -r 72 -o '" + pnm + "' '" + path_ + "' 1"), 0);
  const Raster r = ReadPpm(pnm);
  ASSERT_GT(r.width, 0);
  // Baseline at (72, 72) points; cap height of 14.4-pt text about 10 points.
  int dark = 0, outside = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const bool ink = r.At(x, y).r < 128;
      // The text starts at 150 * 72 / 150 = 72. Four capitals of roughly 10.4 points each end near
      // 114, and the rows from 60 to 73 hold the cap height above the baseline with a little room
      // for smoothing.
      const bool inBox = x >= 71 && x < 115 && y >= 60 && y <= 73;
      dark += ink && inBox;
      outside += ink && !inBox;
    }
  EXPECT_GT(dark, 40);
  // No ink outside the box means that position and size are both right, not just that something
  // was drawn.
  EXPECT_EQ(outside, 0);

  // The second half reuses the fixture: Finish has cleared writer_, and a new path keeps the first
  // file from being read by mistake.
  options_.Options.uStructSize = 260;
  options_.uFlags |= 0x40;  // drop text
  path_ = TempPath("dropped.pdf");
  ASSERT_EQ(Open(), VK_SUCCESS);
  ASSERT_EQ(AddPage(), VK_SUCCESS);
  // Adding text still reports success when text is dropped; only the finished file shows the
  // difference.
  ASSERT_EQ(Text(L"nothing", "Liberation Sans", 150, 150), VK_SUCCESS);
  ASSERT_EQ(Finish(), VK_SUCCESS);
  std::string out;
  ASSERT_EQ(RunCommand("pdftotext -q '" + path_ + "' -", &out), 0);
  EXPECT_EQ(out.find("nothing"), std::string::npos);
}
