// Bitmaps through the public writer API into a PDF file: the options pick
// the codings, MuPDF renders the page, qpdf and pdfimages read the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "DocWrt/WriterContext.h"
#include "PdfImageTestSupport.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace unit_PdfWrtBitmapApiTest {

namespace {

// Packs red into the lowest byte, then green, then blue: Colour(1, 2, 3) is 0x030201. Components
// have to stay within 0 to 255, since a larger one would spill into its neighbour.
uint32_t Colour(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

// Owns the handle and frees it at the end of the scope, even when creating it failed, which is why
// the handle starts zeroed. Pass it by pointer as Make does, because a copy would hold the same
// storage and free it again.
struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() { V_FreeBitmap(&h); }
};

// The colour function takes x first, while V_PutPixelColor takes the row first. A failed ASSERT
// leaves this function but not the test that called it.
void Make(Bitmap* b, int w, int h, int bpp, uint32_t (*colour)(int, int)) {
  ASSERT_EQ(V_CreateBitmap(&b->h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(V_PutPixelColor(&b->h, y, x, colour(x, y)), VK_SUCCESS);
}

// A smooth gradient with many colours, in range for 100 x 100 pixels: the last pixel is (198, 198,
// 156).
uint32_t Photo(int x, int y) { return Colour(x * 2, y * 2, 255 - x); }
// Squares of 10 pixels, black at the origin: x = 10, y = 0 gives 1 % 2 and so white.
uint32_t Checks(int x, int y) { return (x / 10 + y / 10) % 2 ? Colour(255, 255, 255) : Colour(0, 0, 0); }

// Writes one page with the photo on its left half and the checks on its right, and returns the
// path. The offsets 0 and 100 that the tests give to Worst rely on this layout.
std::string Write(const std::string& name, int32_t oneBit, int32_t colour, bool drop = false) {
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 260;
  EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options));
  // Set again after the defaults call, so the size V_DocWriterInitA sees does not depend on what
  // that call left in the field.
  options.PdfOptions.Options.uStructSize = 260;
  options.PdfOptions.OneBitCompression = oneBit;
  options.PdfOptions.ColorImgCompression = colour;
  // Or-ed in, so the default flags stay set.
  if (drop) options.PdfOptions.uFlags |= 0x80;
  const std::string path = TempPath(name);
  // A file left by an earlier run must not pass for the output of this one.
  std::remove(path.c_str());
  DocWriterContext* writer = nullptr;
  EXPECT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options,
                                         nullptr, nullptr));
  DOCWRTEMPTYPAGE page = {{32, 0}, 2.0, 1.0, 100, 100};  // 200 x 100 pixels
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &page, nullptr));
  Bitmap photo, checks;
  Make(&photo, 100, 100, 24, Photo);
  Make(&checks, 100, 100, 1, Checks);
  // Right and bottom are exclusive, so both rectangles are 100 x 100 and each bitmap pixel covers
  // one page pixel.
  const VK_RECT left{0, 0, 100, 100}, right{100, 0, 200, 100};
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &left, &photo.h, 0));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &right, &checks.h, 0));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  return path;
}

// Returns the largest difference of a single colour channel, not a sum, over the 100 x 100 area
// that starts at x0. Two pixels along each side are left out, so blending at the picture's edge
// does not count.
int Worst(const Raster& r, int x0, uint32_t (*want)(int, int)) {
  int worst = 0;
  for (int y = 2; y < 98; ++y)
    for (int x = 2; x < 98; ++x) {
      // Pixels beside an edge between squares can be blended when drawn. In columns 10 to 19, for
      // instance, 11 to 18 are compared.
      if (want == Checks && (x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9)) continue;
      const Rgb p = r.At(x0 + x, y);
      const uint32_t c = want(x, y);
      // The casts to int keep the subtraction signed; in uint32_t a small negative difference
      // would wrap to a huge one.
      worst = std::max({worst, std::abs(p.r - int(c & 255)), std::abs(p.g - int(c >> 8 & 255)),
                        std::abs(p.b - int(c >> 16 & 255))});
    }
  return worst;
}

}  // namespace

TEST(PdfWrtBitmapApi, OptionsChooseTheCodings) {
  // The tolerance belongs to the photo alone: 0 for a lossless coding, 40 for a lossy one. The
  // checks are compared exactly in each case, as their codings lose nothing.
  struct Case {
    const char* name;
    int32_t oneBit, colour;
    const char* photo;   // pdfimages -list encodings
    const char* checks;
    int tolerance;
  } cases[] = {
      {"api-default.pdf", 0, 0, "jpeg", "image", 40},
      {"api-g4-lossless.pdf", 3, 2, "image", "ccitt", 0},
      {"api-jbig2-jpx.pdf", 5, 5, "jpx", "jbig2", 40},
  };
  for (const Case& c : cases) {
    const std::string pdf = Write(c.name, c.oneBit, c.colour);
    std::string list;
    EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", &list), 0);
    // The type column of the list also reads image, after a single space. The two leading spaces
    // aim at the encoding column, so a JPEG picture is not taken for a lossless one.
    EXPECT_NE(list.find(std::string("  ") + c.photo + " "), std::string::npos) << c.name << "\n" << list;
    EXPECT_NE(list.find(std::string("  ") + c.checks + " "), std::string::npos) << c.name << "\n" << list;
    // 100 dpi is the page's own resolution, so 2 inches give 200 pixels and the raster lines up
    // with the bitmaps.
    const Raster r = RenderMupdf(pdf, 100);
    ASSERT_EQ(r.width, 200) << c.name;
    EXPECT_LE(Worst(r, 0, Photo), c.tolerance) << c.name;
    EXPECT_LE(Worst(r, 100, Checks), 0) << c.name;
  }
}

// With the drop flag the bitmap calls made by Write still have to succeed; just the images are
// absent from the file.
TEST(PdfWrtBitmapApi, DroppedImagesLeaveAnEmptyPage) {
  const std::string pdf = Write("api-dropped.pdf", 0, 0, true);
  std::string list;
  EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", &list), 0);
  EXPECT_EQ(list.find(" image "), std::string::npos) << list;
  const Raster r = RenderMupdf(pdf, 100);
  ASSERT_EQ(r.width, 200);
  // A lambda without captures converts to the function pointer Worst takes. It is not Checks, so
  // no pixels at square edges are skipped.
  EXPECT_EQ(Worst(r, 0, [](int, int) { return Colour(255, 255, 255); }), 0);
}

// A picture page is its picture: the page has the picture's size to the
// fraction of a point and MuPDF, drawing it at the picture's resolution,
// gives back every pixel of a lossless picture.
TEST(PdfWrtBitmapApi, PicturePagesAreTheirPicturePixelForPixel) {
  // The box is pixels * 72 / dpi: 1059 * 72 / 96 = 794.25 and 596 * 72 / 96 = 447. Rounding to
  // whole points would already fail the first and third cases.
  struct Case {
    int width, height, dpi;
    const char* mediaBox;
  } cases[] = {
      {1059, 596, 96, "/MediaBox [0 0 794.25 447]"},
      {333, 222, 72, "/MediaBox [0 0 333 222]"},
      {601, 401, 150, "/MediaBox [0 0 288.48 192.48]"},
  };
  for (const Case& c : cases) {
    const std::string name = "picture-page-" + std::to_string(c.width) + ".pdf";
    VKDOCWRTPDFOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.PdfOptions.Options.uStructSize = 260;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options));
    options.PdfOptions.Options.uStructSize = 260;
    // The lossless choice, needed because the pixels are compared for equality below.
    options.PdfOptions.ColorImgCompression = 2;
    const std::string path = TempPath(name);
    DocWriterContext* writer = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options,
                                           nullptr, nullptr));
    Bitmap picture;
    // Red changes with each column and green with each row, so a shift by a single pixel is
    // noticed. The multiplication binds before the mask: x = 40, y = 0 gives 280 & 255 = 24.
    Make(&picture, c.width, c.height, 24, [](int x, int y) { return Colour(x & 255, y & 255, (x ^ y) * 7 & 255); });
    // The page record carries no size of its own, so the resolution on the handle decides the size
    // of the page.
    picture.h.XResolution = picture.h.YResolution = c.dpi;
    DOCWRTRASTERPAGE page = {{sizeof page, 0}, &picture.h};
    ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer, 0, &page, nullptr));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
    EXPECT_NE(ReadFileBytes(path).find(c.mediaBox), std::string::npos) << name;
    // The qdf form has its streams uncompressed, so content operators can be searched as text. S
    // strokes a path and B fills and strokes one.
    EXPECT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + path + "' '" + path + ".qdf'"), 0);
    const std::string text = ReadFileBytes(path + ".qdf");
    // The content draws the image and nothing else.
    EXPECT_EQ(text.find("\nS\n"), std::string::npos) << name;
    EXPECT_EQ(text.find("\nB\n"), std::string::npos) << name;
    const Raster r = RenderMupdf(path, c.dpi);
    // The sizes are asserted first, so the loop below cannot read outside the raster.
    ASSERT_EQ(r.width, c.width) << name;
    ASSERT_EQ(r.height, c.height) << name;
    // Counting gives one failure with a total instead of up to 631164 separate ones for the first
    // case.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const Rgb p = r.At(x, y);
        const uint32_t want = Colour(x & 255, y & 255, (x ^ y) * 7 & 255);
        wrong += p.r != int(want & 255) || p.g != int(want >> 8 & 255) || p.b != int(want >> 16 & 255);
      }
    EXPECT_EQ(wrong, 0) << name;
  }
}

namespace {

// Returns an empty string when the file cannot be opened, so a caller that needs the bytes has to
// check for that itself.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
  }
  return bytes;
}

// The bitmap saved as a JPEG file by the file host, and its bytes.
std::string JpegOf(BITMAPHANDLE* b, const std::string& name) {
  const std::string path = TempPath(name);
  EXPECT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), b, VK_FMT_JPEG, 0, 90, nullptr));
  return FileBytes(path);
}

}  // namespace

// JPEG data handed for a bitmap become its image unchanged when the bitmap
// is their picture shown at its own size, and are coded again otherwise.
TEST(PdfWrtBitmapApi, HandedJpegDataAreStoredUnchangedAtTheirOwnSize) {
  // The second picture differs in width as well as in colours, so its JPEG data cannot fit the
  // first bitmap.
  Bitmap photo, other;
  Make(&photo, 100, 100, 24, Photo);
  Make(&other, 80, 100, 24, [](int x, int y) { return Colour(x * 3, 200 - y, 40); });
  const std::string jpeg = JpegOf(&photo.h, "api-handed.jpg");
  const std::string otherJpeg = JpegOf(&other.h, "api-other.jpg");
  ASSERT_GT(jpeg.size(), 100u);

  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 260;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options));
  options.PdfOptions.Options.uStructSize = 260;
  const std::string path = TempPath("api-handed.pdf");
  DocWriterContext* writer = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options,
                                         nullptr, nullptr));
  // Refused data leave nothing pending.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterSetPageJpeg(nullptr, jpeg.data(), jpeg.size()));
  // Null data with a size are refused, whereas null with size 0 is accepted a few lines below.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterSetPageJpeg(writer, nullptr, 10));
  EXPECT_EQ(VK_ERR_FORMAT, V_DocWriterSetPageJpeg(writer, "not a JPEG", 10));
  EXPECT_EQ(VK_ERR_FORMAT, V_DocWriterSetPageJpeg(writer, jpeg.data(), 20));  // ends before its frame
  EXPECT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, nullptr, 0));
  DOCWRTEMPTYPAGE page = {{32, 0}, 3.0, 1.0, 100, 100};  // 300 x 100 pixels
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEmptyPage(writer, 0, &page, nullptr));
  // The first rectangle shows the photo at its own size and the second at half of it. The third is
  // 80 x 100, the exact size of the other picture, so there only the mismatch of the data is under
  // test.
  const VK_RECT own{0, 0, 100, 100}, half{100, 0, 150, 50}, third{200, 0, 280, 100};
  // Handed data go with the bitmap added next, which is why the call is repeated before each
  // V_DocWriterAddBitmap.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, jpeg.data(), jpeg.size()));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &own, &photo.h, 0));
  // Shown smaller: its pixels are coded.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, jpeg.data(), jpeg.size()));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &half, &photo.h, 0));
  // Data of another picture do not stand for this one.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, jpeg.data(), jpeg.size()));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &third, &other.h, 0));
  // Data handed and never used are freed with the document.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, otherJpeg.data(), otherJpeg.size()));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  const std::string root = TempPath("api-handed-x");
  // With -all, pdfimages writes JPEG streams out as they are stored, numbered in page order: 000
  // is the full-size photo, 001 the half-size one and 002 the other picture.
  ASSERT_EQ(RunCommand("pdfimages -all '" + path + "' '" + root + "'", &out), 0) << out;
  EXPECT_EQ(jpeg, FileBytes(root + "-000.jpg"));
  EXPECT_NE(jpeg, FileBytes(root + "-001.jpg"));
  EXPECT_NE(otherJpeg, FileBytes(root + "-002.jpg"));
  // A missing file reads as empty and would satisfy the inequality above, so its presence is
  // checked separately.
  EXPECT_FALSE(FileBytes(root + "-002.jpg").empty());
  const Raster r = RenderMupdf(path, 100);
  ASSERT_EQ(r.width, 300);
  EXPECT_LE(Worst(r, 0, Photo), 40);

  // Other formats have no use for them.
  const std::string text = TempPath("api-handed.txt");
  DocWriterContext* textWriter = nullptr;
  DOCWRTTXTOPTIONS textOptions;
  std::memset(&textOptions, 0, sizeof textOptions);
  textOptions.Options.uStructSize = sizeof textOptions;
  ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_TEXT, &textOptions.Options));
  ASSERT_EQ(VK_SUCCESS,
            V_DocWriterInitA(&textWriter, text.c_str(), DOCUMENTFORMAT_TEXT, &textOptions.Options, nullptr, nullptr));
  // The refusal does not disturb the writer, which still finishes normally.
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, V_DocWriterSetPageJpeg(textWriter, jpeg.data(), jpeg.size()));
  EXPECT_EQ(VK_SUCCESS, V_DocWriterFinishA(textWriter));
}

// CMYK JPEG data pass through with /Decode for Adobe's inverted samples,
// except into an archival file, whose output intent is RGB.
TEST(PdfWrtBitmapApi, CmykJpegDataPassExceptIntoArchivalFiles) {
  const std::string jpeg = FileBytes(PDFWRT_CMYK_JPEG);
  ASSERT_FALSE(jpeg.empty());
  Bitmap picture;
  // The page is added from a 24-bit conversion, so CMYK in the output can come only from the
  // handed JPEG bytes.
  ASSERT_EQ(VK_SUCCESS,
            V_LoadBitmapA(PDFWRT_CMYK_JPEG, &picture.h, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
  for (const int32_t profile : {0, 1}) {
    SCOPED_TRACE(profile);
    VKDOCWRTPDFOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.PdfOptions.Options.uStructSize = 260;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options));
    options.PdfOptions.Options.uStructSize = 260;
    options.PdfOptions.PdfProfile = profile;
    const std::string path = TempPath("api-cmyk-" + std::to_string(profile) + ".pdf");
    DocWriterContext* writer = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer, path.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options,
                                           nullptr, nullptr));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterSetPageJpeg(writer, jpeg.data(), jpeg.size()));
    DOCWRTRASTERPAGE page = {{sizeof page, 0}, &picture.h};
    ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRasterPage(writer, 0, &page, nullptr));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    std::string list;
    ASSERT_EQ(RunCommand("pdfimages -list '" + path + "'", &list), 0);
    // Compares two truth values, so it also fails if a CMYK image turns up under profile 1.
    EXPECT_EQ(profile == 0, list.find(" cmyk ") != std::string::npos) << list;
    std::string objects;
    RunCommand("qpdf --qdf --object-streams=disable '" + path + "' -", &objects);
    // Spaces and line breaks inside the array are dropped to make its layout irrelevant: [1 0 1 0
    // 1 0 1 0] becomes [10101010]. The cast matters because isspace is undefined for negative char
    // values, which binary data contain.
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](char ch) { return std::isspace(uint8_t(ch)); }),
                  objects.end());
    // Each pair 1 0 reverses one of the four channels.
    EXPECT_EQ(profile == 0, objects.find("/Decode[10101010]") != std::string::npos);
  }
}

}  // namespace unit_PdfWrtBitmapApiTest
