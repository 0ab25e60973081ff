// The bitmap operation: how a bitmap is encoded, stored once and placed,
// read back by poppler, MuPDF and qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "DocWrtPdf/PdfWriterData.h"
#include "DocWrtPdf/PdfWriterOps.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"
#include "PdfImageTestSupport.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace unit_PdfWrtBitmapTest {

namespace {

// Red is the lowest byte, the order in which WorstDifference takes the colour apart again.
uint32_t Colour(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

// Zeroed first, because the destructor hands over the handle even if it was never created. Copies
// would share one storage and free it twice.
struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() { V_FreeBitmap(&h); }
};

// Takes std::function rather than a plain pointer, so entries of a case table can be passed. The
// callback gets x before y, the reverse of V_PutPixelColor.
void Make(Bitmap* b, int w, int h, int bpp, const std::function<uint32_t(int, int)>& colour) {
  ASSERT_EQ(V_CreateBitmap(&b->h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(V_PutPixelColor(&b->h, y, x, colour(x, y)), VK_SUCCESS);
}

// A writer record over a document of pages of 100 x 50 points at 72 dpi.
struct Writer {
  PdfWriterData data{};
  explicit Writer(int pages = 1, int32_t colorCompression = 0) {
    // A constructor cannot contain gtest's ASSERT macros, so failures here are reported with
    // EXPECT and the test runs on.
    data.doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pdfwrt_open(data.doc, nullptr), 1);
    pdfwrt_setCompression(data.doc, 0);
    for (int i = 1; i <= pages; ++i) EXPECT_EQ(pdfwrt_initPage(data.doc, i, 0, "0 0 100 50", "0 0 100 50"), 0);
    pdfwrt_selectPage(data.doc, 1);
    // Matches the 100 x 50 box given to pdfwrt_initPage. At 72 dpi one pixel is one point.
    data.pageBox[2] = 100;
    data.pageBox[3] = 50;
    data.xResolution = data.yResolution = 72;
    data.writeImages = 1;
    data.hasQuality = 1;
    data.quality = 80;
    data.colorCompression = colorCompression;
  }
  // The stored images belong to the record, not to the document, so they are released here in
  // either case. The document is closed only if Finish has not done so.
  ~Writer() {
    PdfWriter_FreeStoredImages(&data);
    if (data.doc) pdfwrt_close(data.doc);
  }
  // Returns what has been written to the current page so far, or an empty string while the page
  // has no content buffer. It copies by length because inline image samples may contain zero
  // bytes.
  std::string Content() const {
    const pdfwrtMemBuf* c = pdfwrt_page(data.doc, data.doc->currentPage)->content;
    return c ? std::string(c->data, static_cast<size_t>(c->length)) : std::string();
  }
  // Draws at one page pixel per bitmap pixel: a 45 x 20 bitmap at (10, 10) gets the rectangle 10,
  // 10, 55, 30.
  int Draw(BITMAPHANDLE* b, int left, int top, float angle = 0) {
    const VK_RECT r{left, top, left + b->Width, top + b->Height};
    return PdfWriter_Bitmap(&data, &r, b, angle);
  }
  // Closes the document and clears the pointer, so the destructor does not close it twice. Content
  // and Draw cannot be used afterwards; read the content first.
  std::string Finish(const std::string& name) {
    EXPECT_EQ(pdfwrt_writeFile(data.doc, nullptr, nullptr, 0, 0), 1);
    const std::string path = TempPath(name);
    EXPECT_EQ(pdfwrt_saveOutputAs(data.doc, path.c_str()), 1);
    pdfwrt_close(data.doc);
    data.doc = nullptr;
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << name << ": " << out;
    return path;
  }
};

std::string ImageList(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", &out), 0);
  return out;
}

// Moves on by one character after a match, so overlapping matches count too: "\nS\nS\n" holds
// "\nS\n" twice, sharing the middle line break.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

// Colour distance of the rendered page (MuPDF, 72 dpi) from want at the
// centre pixels of the image drawn at the page's top left.
int WorstDifference(const std::string& pdf, int w, int h, const std::function<uint32_t(int, int)>& want,
                    int x0 = 1) {
  const Raster r = RenderMupdf(pdf, 72);
  // 999 is more than a channel can differ by, so a page that came out too small fails at each
  // tolerance instead of being read out of bounds.
  if (r.width < w || r.height < h) return 999;
  int worst = 0;
  // The outermost rows and columns are skipped, as the picture's edge may be blended with the
  // page. A larger x0 starts the comparison further right.
  for (int y = 1; y + 1 < h; ++y)
    for (int x = x0; x + 1 < w; ++x) {
      const Rgb p = r.At(x, y);
      const uint32_t c = want(x, y);
      worst = std::max({worst, std::abs(p.r - int(c & 255)), std::abs(p.g - int(c >> 8 & 255)),
                        std::abs(p.b - int(c >> 16 & 255))});
    }
  return worst;
}

// Stays in range for the 45 x 20 bitmaps used here: the last pixel is (220, 171, 79).
auto Photo = [](int x, int y) { return Colour(x * 5, y * 9, 255 - x * 4); };
// Ten colours need a palette of 4 bits per pixel. The first three are red, green and blue, which
// the tiny bitmap test uses as its columns.
const uint32_t kTen[10] = {Colour(255, 0, 0),   Colour(0, 128, 0),   Colour(0, 0, 255), Colour(255, 255, 0),
                           Colour(0, 255, 255), Colour(255, 0, 255), Colour(0, 0, 0),   Colour(255, 255, 255),
                           Colour(128, 64, 0),  Colour(64, 64, 64)};
// Over 45 x 20 pixels the sum runs from 0 to 7 + 4 = 11, so all ten colours occur.
auto Drawing = [](int x, int y) { return kTen[(x / 6 + y / 4) % 10]; };
auto TwoColours = [](int x, int y) { return (x / 4 + y / 3) % 2 ? Colour(255, 255, 255) : Colour(0, 0, 0); };

}  // namespace

TEST(PdfWrtBitmap, ChecksumOfLittleEndianWords) {
  // The first eight bytes read as one little-endian word are 0x8000000000000001. The tail 2, 3, 4
  // is filled up with zeros to 0x040302 and added.
  const uint8_t bytes[11] = {1, 0, 0, 0, 0, 0, 0, 0x80, 2, 3, 4};
  EXPECT_EQ(pdfwrt_imageChecksum(bytes, 8), 0x8000000000000001ull);
  EXPECT_EQ(pdfwrt_imageChecksum(bytes, 11), 0x8000000000000001ull + 0x040302ull);
  // The bytes not listed are zero, so the second word is 2, and 2^64 - 1 + 2 wraps to 1.
  const uint8_t wrap[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2};
  EXPECT_EQ(pdfwrt_imageChecksum(wrap, 16), 1u) << "the sum wraps";
  EXPECT_EQ(pdfwrt_imageChecksum(bytes, 0), 0u);
}

TEST(PdfWrtBitmap, EncodingFollowsTheOptionsAndTheColours) {
  // With setting 0 the colours decide: the gradient becomes JPEG, while ten colours and two
  // colours become palettes of 4 bits and 1 bit.
  struct Case {
    const char* name;
    int bpp;
    int32_t colorCompression;
    std::function<uint32_t(int, int)> colour;
    const char* listed;  // pdfimages -list: colour, components, bits, encoding
    int tolerance;
  };
  auto gray = [](int x, int y) { return Colour(x * 5 + y, x * 5 + y, x * 5 + y); };
  // Two lossless cases still have a tolerance, because the loss is in the bitmap's own depth: 16
  // bits per pixel keep about five bits per channel, hence 8, and 16 bits per channel are reduced
  // to 8, hence 1.
  const Case cases[] = {
      {"photo-jpeg", 24, 0, Photo, "rgb     3   8  jpeg", 40},
      {"photo-lossless", 24, 2, Photo, "rgb     3   8  image", 0},
      {"drawing-4bit", 24, 0, Drawing, "index   1   4  image", 0},
      {"two-colours-1bit", 24, 0, TwoColours, "index   1   1  image", 0},
      {"gray-jpeg", 8, 4, gray, "gray    1   8  jpeg", 12},
      {"photo-lzw", 24, 3, Photo, "rgb     3   8  image", 0},
      {"rgb16-lossless", 16, 2, Photo, "rgb     3   8  image", 8},
      {"rgb16-jpeg", 16, 0, Photo, "rgb     3   8  jpeg", 40},
      {"rgb48-lossless", 48, 2, Photo, "rgb     3   8  image", 1},
      {"rgba64-lossless", 64, 2, Photo, "rgb     3   8  image", 1},
      {"photo-jpx", 24, 5, Photo, "rgb     3   8  jpx", 40},
      {"gray-jpx", 8, 7, gray, "gray    1   8  jpx", 12},
  };
  for (const Case& c : cases) {
    Bitmap b;
    Make(&b, 45, 20, c.bpp, c.colour);
    Writer w(1, c.colorCompression);
    ASSERT_EQ(w.Draw(&b.h, 0, 0), 1) << c.name;
    const std::string content = w.Content();
    // Position 0 means the page content starts with the saving of the graphics state; the closing
    // Q in the next check restores it after the image.
    EXPECT_EQ(content.find("\nq\n"), 0u) << c.name << content;
    EXPECT_NE(content.find(" cm\n/IMpdfwrt0 Do\nQ\n"), std::string::npos) << c.name << content;
    EXPECT_EQ(w.data.storedImageCount, 1);
    const std::string pdf = w.Finish(std::string("bitmap-") + c.name + ".pdf");
    const std::string list = ImageList(pdf);
    EXPECT_NE(list.find(c.listed), std::string::npos) << c.name << "\n" << list;
    EXPECT_LE(WorstDifference(pdf, 45, 20, c.colour), c.tolerance) << c.name;
    // Settings from 5 upwards are the JPEG 2000 ones in this table. JPXDecode came with PDF 1.5,
    // so the header has to say at least that.
    if (c.colorCompression >= 5) {
      const std::string bytes = ReadFileBytes(pdf);
      EXPECT_EQ(bytes.compare(0, 8, "%PDF-1.5"), 0) << c.name;
      EXPECT_NE(bytes.find("/Filter /JPXDecode\n"), std::string::npos) << c.name;
      EXPECT_EQ(bytes.find("/ColorSpace"), std::string::npos) << c.name << ": JPEG 2000 data carry their own";
    }
  }
}

TEST(PdfWrtBitmap, OneBitBitmapsNeverGoLossy) {
  Bitmap b;
  Make(&b, 45, 20, 1, TwoColours);
  // Setting 4 gives JPEG for the grey bitmap in the table above. A 1-bit bitmap has to follow
  // oneBitCompression instead.
  Writer w(1, 4);
  w.data.oneBitCompression = kOneBitG4;
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  const std::string pdf = w.Finish("bitmap-1bit-g4.pdf");
  EXPECT_NE(ImageList(pdf).find("gray    1   1  ccitt"), std::string::npos) << ImageList(pdf);
  EXPECT_EQ(WorstDifference(pdf, 45, 20, TwoColours), 0);
}

TEST(PdfWrtBitmap, TwoGreyLevelsAreNotFaxCoded) {
  // A lossless grey page of two levels is coded at one bit per pixel; fax
  // coding would turn its levels into black and white.
  auto greys = [](int x, int) { return x % 7 < 3 ? Colour(120, 120, 120) : Colour(200, 200, 200); };
  Bitmap b;
  Make(&b, 45, 20, 8, greys);
  Writer w(1, 2);
  w.data.oneBitCompression = kOneBitG4;
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  const std::string pdf = w.Finish("bitmap-two-greys.pdf");
  // Listed as an indexed image: the palette keeps the levels 120 and 200, which the exact
  // comparison below confirms.
  EXPECT_NE(ImageList(pdf).find("index   1   1  image"), std::string::npos) << ImageList(pdf);
  EXPECT_EQ(WorstDifference(pdf, 45, 20, greys), 0);
}

TEST(PdfWrtBitmap, TinyBitmapsAreInlineOrARectangle) {
  // 3 x 300 = 900 pixels: inline RGB samples; 3 x 400 = 1200: an image object.
  Bitmap narrow, wider, dot;
  Make(&narrow, 3, 300, 24, [](int x, int) { return kTen[x]; });
  Make(&wider, 3, 400, 24, [](int x, int) { return kTen[x]; });
  Make(&dot, 1, 1, 24, [](int, int) { return Colour(0, 0, 255); });
  {
    Writer w;
    // Only the vertical resolution changes, so the tall bitmaps fit the 50 point page: 400 rows
    // take 40 points.
    w.data.yResolution = 720;  // 300 rows in 30 points
    // The raw path spans right - left: three columns over three points.
    const VK_RECT span{10, 0, 13, 300};
    ASSERT_EQ(PdfWriter_Bitmap(&w.data, &span, &narrow.h, 0), 1);
    const std::string content = w.Content();
    EXPECT_NE(content.find("BI\n/W 3\n/H 300\n/BPC 8\n/ColorSpace /DeviceRGB\nID "), std::string::npos);
    // Inline samples live in the page content and leave no stored image behind; the 1200 pixel
    // bitmap below is the first to be counted.
    EXPECT_EQ(w.data.storedImageCount, 0);
    ASSERT_EQ(w.Draw(&wider.h, 40, 0), 1);
    EXPECT_EQ(w.data.storedImageCount, 1);
    Bitmap grey;
    Make(&grey, 2, 2, 8, [](int x, int) { return x ? Colour(255, 255, 255) : 0u; });
    ASSERT_EQ(w.Draw(&grey.h, 60, 40), 1);
    EXPECT_EQ(grey.h.BitsPerPixel, 8) << "the caller's bitmap is not converted";
    ASSERT_EQ(w.Draw(&dot.h, 80, 0), 1);
    // The single pixel becomes a rectangle that is filled and stroked, with no image at all.
    EXPECT_NE(w.Content().find(" re\nB\nQ\n"), std::string::npos) << w.Content();
    // Only the dot's rectangle is painted: no operator paints a path that is not there.
    EXPECT_EQ(Count(w.Content(), "\nS\n"), 0u) << w.Content();
    EXPECT_EQ(Count(w.Content(), "\nB\n"), 1u) << w.Content();
    const std::string pdf = w.Finish("bitmap-tiny.pdf");
    // 720 dpi gives ten pixels per point, so the 100 point page is 1000 wide.
    Raster r = RenderPage(pdf, 1, 720);
    ASSERT_EQ(r.width, 1000);
    // Inline image: columns 10..13 points, rows 0..30 from the top.
    const Rgb first = r.At(105, 150), second = r.At(115, 150), third = r.At(125, 150);
    // The limits are loose to allow for blending. Green is tested against 90 because its value in
    // the table is 128.
    EXPECT_TRUE(first.r > 200 && first.g < 60 && first.b < 60) << first.r << "," << first.g << "," << first.b;
    EXPECT_TRUE(second.g > 90 && second.r < 60) << second.r << "," << second.g << "," << second.b;
    EXPECT_TRUE(third.b > 200 && third.r < 60) << third.r << "," << third.g << "," << third.b;
    const Rgb blue = r.At(805, 5);
    EXPECT_TRUE(blue.b > 200 && blue.r < 60) << blue.r << "," << blue.g << "," << blue.b;
  }
}

TEST(PdfWrtBitmap, TheSameBitmapOnTwoPagesIsStoredOnce) {
  Bitmap b;
  Make(&b, 45, 20, 24, Drawing);
  Writer w(2);
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  EXPECT_NE(w.Content().find("/IMpdfwrt0 Do"), std::string::npos);
  // The second page has to refer to the same image name, although the bitmap is drawn at another
  // position.
  pdfwrt_selectPage(w.data.doc, 2);
  ASSERT_EQ(w.Draw(&b.h, 10, 10), 1);
  EXPECT_NE(w.Content().find("/IMpdfwrt0 Do"), std::string::npos);
  EXPECT_EQ(w.data.storedImageCount, 1);
  EXPECT_EQ(w.data.doc->imageInfos.Count(), 1u);
  // A different bitmap is a second stored file and a second image.
  Bitmap other;
  Make(&other, 45, 20, 24, TwoColours);
  ASSERT_EQ(w.Draw(&other.h, 0, 0), 1);
  EXPECT_EQ(w.data.storedImageCount, 2);
  const std::string pdf = w.Finish("bitmap-shared.pdf");
  // Three drawings but two image objects in the file.
  EXPECT_EQ(Count(ReadFileBytes(pdf), "/Subtype /Image\n"), 2u);
}

TEST(PdfWrtBitmap, ABitmapDrawnAgainIsNotEncodedAgain) {
  Bitmap b;
  Make(&b, 45, 20, 24, Photo);
  Writer w(1);
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  ASSERT_EQ(w.data.storedImageCount, 1);
  // The stored file is the only copy of the encoding: were the bitmap
  // encoded again, the store would compare against it and find it changed.
  const std::string stored = w.data.storedImages->path;
  const std::string original = ReadFileBytes(stored);
  RunCommand("printf 'x' >> '" + stored + "'");
  ASSERT_EQ(w.Draw(&b.h, 10, 10), 1);
  EXPECT_EQ(w.data.storedImageCount, 1) << "placed from the earlier encoding";
  EXPECT_EQ(w.data.doc->imageInfos.Count(), 1u);
  // Cuts off the added byte, so the stored encoding is whole again before the file is written.
  RunCommand("truncate -s " + std::to_string(original.size()) + " '" + stored + "'");
  // One changed pixel, or other settings, are a new encoding.
  V_PutPixelColor(&b.h, 5, 5, Colour(0, 255, 0));
  // The colours and the settings both take part in recognising a bitmap, so each of these two
  // changes adds a stored image.
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  EXPECT_EQ(w.data.storedImageCount, 2);
  w.data.colorCompression = 2;
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  EXPECT_EQ(w.data.storedImageCount, 3);
  EXPECT_EQ(w.data.doc->imageInfos.Count(), 3u);
  const std::string pdf = w.Finish("bitmap-again.pdf");
  EXPECT_EQ(Count(ReadFileBytes(pdf), "/Subtype /Image\n"), 3u);
}

TEST(PdfWrtBitmap, AlphaBecomesASoftMask) {
  Bitmap b;
  ASSERT_EQ(V_CreateBitmap(&b.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 45, 20, 32, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 45; ++x) {
      // Alpha cannot be set through Colour, so the bytes are written directly. Rows are
      // BytesPerLine apart, which may exceed 4 * Width.
      uint8_t* p = b.h.Data + static_cast<size_t>(y) * b.h.BytesPerLine + 4 * x;
      const uint32_t c = Photo(x, y);
      // The bytes are in the order blue, green, red, alpha. Columns 0 to 19 are opaque and the
      // rest fully transparent.
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = x < 20 ? 255 : 0;
    }
  Writer w;
  ASSERT_EQ(w.Draw(&b.h, 0, 0), 1);
  const std::string pdf = w.Finish("bitmap-alpha.pdf");
  EXPECT_NE(ImageList(pdf).find("smask"), std::string::npos);
  // Compares columns 1 to 17, and the next check columns 21 to 43, so neither touches the border
  // between opaque and transparent at 20.
  EXPECT_LE(WorstDifference(pdf, 19, 20, Photo), 40);
  EXPECT_EQ(WorstDifference(pdf, 45, 20, [](int, int) { return Colour(255, 255, 255); }, 21), 0)
      << "the transparent part shows the white page";
}

TEST(PdfWrtBitmap, AnglesBelowAThousandthAreNotRotations) {
  Bitmap b;
  Make(&b, 45, 20, 24, Drawing);
  Writer w;
  ASSERT_EQ(w.Draw(&b.h, 0, 0, 0.0005f), 1);
  EXPECT_EQ(Count(w.Content(), " cm\n"), 2u) << w.Content();  // translation and scale only
  // The counts add up on the same page: the rotated drawing brings three matrices, one more than
  // the plain one, for 5 in total.
  ASSERT_EQ(w.Draw(&b.h, 0, 0, 30.0f), 1);
  EXPECT_EQ(Count(w.Content(), " cm\n"), 5u) << w.Content();
}

TEST(PdfWrtBitmap, BadInputWritesNothing) {
  Writer w;
  Bitmap b;
  Make(&b, 45, 20, 24, Drawing);
  // A valid rectangle and a valid bitmap, so each call below has just one thing wrong with it.
  const VK_RECT r{0, 0, 45, 20};
  EXPECT_EQ(PdfWriter_Bitmap(nullptr, &r, &b.h, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(PdfWriter_Bitmap(&w.data, &r, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(PdfWriter_Bitmap(&w.data, nullptr, &b.h, 0), VK_ERR_INVALID_PARAMETER);
  Bitmap empty;
  // A handle with its size set but no pixels gets its own error code, distinct from a null
  // argument.
  empty.h.uStructSize = VK_BITMAPHANDLE_SIZE;
  EXPECT_EQ(PdfWriter_Bitmap(&w.data, &r, &empty.h, 0), VK_ERR_EMPTY_BITMAP);
  // A handle claiming far more rows than its storage holds.
  BITMAPHANDLE huge = b.h;
  huge.Width = 1000000;
  huge.Height = 1000000;
  EXPECT_EQ(PdfWriter_Bitmap(&w.data, &r, &huge, 0), VK_ERR_INVALID_PARAMETER);
  // An empty string here also covers a page whose content buffer was never created, so refused
  // calls have not even opened the graphics state.
  EXPECT_EQ(w.Content(), "");
  EXPECT_EQ(w.data.doc->imageInfos.Count(), 0u);
  EXPECT_EQ(w.data.storedImageCount, 0);
  // Dropped images: success, nothing written.
  w.data.writeImages = 0;
  EXPECT_EQ(PdfWriter_Bitmap(&w.data, &r, &b.h, 0), 1);
  EXPECT_EQ(w.Content(), "");
}

}  // namespace unit_PdfWrtBitmapTest
