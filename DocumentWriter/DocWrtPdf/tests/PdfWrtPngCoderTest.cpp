// The image store's own PNG coding: read back by the file host's decoder
// and by Python's zlib (an independent inflater), pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtPdf/PdfWrtPngCoder.h"
#include "PdfTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace unit_PdfWrtPngCoderTest {

namespace {

// Owns one bitmap handle. It is zeroed first because the destructor frees it even when a failed
// ASSERT leaves the test before the bitmap was created.
struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() { V_FreeBitmap(&h); }
};

// Each colour byte follows its own formula, so swapped channels, shifted columns or flipped rows
// show up as wrong pixels. For x = 10, y = 3 the bytes are 73, 9 and 9, giving 0x090949.
uint32_t Pattern(int x, int y) {
  return static_cast<uint32_t>((x * 7 + y) & 255) | static_cast<uint32_t>((x ^ y) & 255) << 8 |
         static_cast<uint32_t>((y * 3) & 255) << 16;
}

// The path is returned even if the file could not be opened; the EXPECT has then already failed
// the test.
std::string Save(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = TempPath(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace

TEST(PdfWrtPngCoder, ColourAndGreyPagesComeBackExactly) {
  struct Case {
    const char* name;
    int bpp;
    int32_t order, view;
  } cases[] = {
      {"bgr-top", 24, VK_ORDER_BGR, VK_VIEW_TOPLEFT},
      {"rgb-top", 24, VK_ORDER_RGB, VK_VIEW_TOPLEFT},
      {"bgr-bottom", 24, VK_ORDER_BGR, VK_VIEW_BOTTOMLEFT},
      {"grey", 8, VK_ORDER_BGR, VK_VIEW_TOPLEFT},
  };
  for (const Case& c : cases) {
    Bitmap b;
    // With a width of 301 a row holds 903 or 301 sample bytes. Neither is a multiple of four, so
    // row padding that slipped into the PNG would change the inflated length checked below.
    ASSERT_EQ(V_CreateBitmap(&b.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 301, 77, c.bpp, c.order, nullptr,
                             c.view, nullptr, 0),
              VK_SUCCESS);
    for (int y = 0; y < 77; ++y)
      for (int x = 0; x < 301; ++x) {
        const uint32_t v = Pattern(x, y);
        // The grey page has one sample per pixel, so the low byte is repeated in all three
        // channels: 0x49 becomes 0x494949.
        V_PutPixelColor(&b.h, y, x, c.bpp == 8 ? (v & 255) * 0x010101u : v);
      }
    std::vector<uint8_t> png;
    ASSERT_TRUE(pdfwrt_codePng(&b.h, &png)) << c.name;
    const std::string path = Save(png, std::string("coder-") + c.name + ".png");
    Bitmap back;
    // Grey files are loaded as 24-bit too, so one comparison of colour values serves all the
    // cases.
    ASSERT_EQ(V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr),
              VK_SUCCESS)
        << c.name;
    ASSERT_EQ(back.h.Width, 301);
    ASSERT_EQ(back.h.Height, 77);
    // Pixel access goes by stored rows; a bottom-up bitmap stores its top row last.
    const bool bottomUp = c.view == VK_VIEW_BOTTOMLEFT;
    // Mismatches are summed and checked once, as a check per pixel could print 301 * 77 = 23177
    // failures.
    int wrong = 0;
    for (int y = 0; y < 77; ++y)
      for (int x = 0; x < 301; ++x)
        wrong += V_GetPixelColor(&back.h, y, x) != V_GetPixelColor(&b.h, bottomUp ? 76 - y : y, x);
    EXPECT_EQ(wrong, 0) << c.name;
    // An independent reader: Python's zlib inflates the IDAT data to one
    // filter byte and 301 samples per row.
    std::string out;
    const int channels = c.bpp == 24 ? 3 : 1;
    // The script skips the 8-byte signature and walks the chunks: 4 bytes of length, 4 of type, n
    // of data and 4 of CRC, hence the step of 12 + n. The CRC covers type and data. IDAT pieces
    // are joined before inflating because they form one zlib stream.
    EXPECT_EQ(RunCommand("python3 -c \"import sys,zlib,struct\nd=open(sys.argv[1],'rb').read()\ni=8\nz=b''\n"
                         "while i<len(d):\n n=struct.unpack('>I',d[i:i+4])[0];t=d[i+4:i+8]\n"
                         " assert zlib.crc32(d[i+4:i+8+n])==struct.unpack('>I',d[i+8+n:i+12+n])[0]\n"
                         " z+=d[i+8:i+8+n] if t==b'IDAT' else b''\n i+=12+n\n"
                         "print(len(zlib.decompress(z)))\" '" + path + "'",
                         &out),
              0)
        << out;
    // Colour gives 77 * 904 = 69608 bytes and grey 77 * 302 = 23254. The newline comes from
    // Python's print.
    EXPECT_EQ(out, std::to_string(77 * (1 + 301 * channels)) + "\n") << c.name;
  }
}

TEST(PdfWrtPngCoder, OtherBitmapsAreLeftToTheFileHost) {
  Bitmap palette, deep;
  VK_RGBQUAD colours[256];
  // No entry has three equal components, so this palette cannot pass for a grey ramp.
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<uint8_t>(255 - i), 0, static_cast<uint8_t>(i), 0};
  ASSERT_EQ(V_CreateBitmap(&palette.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 10, 10, 8, VK_ORDER_BGR, colours,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  ASSERT_EQ(V_CreateBitmap(&deep.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 10, 10, 32, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  std::vector<uint8_t> png;
  EXPECT_FALSE(pdfwrt_codePng(&palette.h, &png));
  EXPECT_FALSE(pdfwrt_codePng(&deep.h, &png));
  EXPECT_FALSE(pdfwrt_codePng(nullptr, &png));
  // This copy shares the pixel storage of deep and is not freed itself; only deep's destructor
  // does that. The depth is set to 24, which the coder accepts, so that the row count is what gets
  // it refused.
  BITMAPHANDLE lying = deep.h;
  lying.BitsPerPixel = 24;
  lying.Height = 1000000;  // more rows than the storage holds
  EXPECT_FALSE(pdfwrt_codePng(&lying, &png));
}

}  // namespace unit_PdfWrtPngCoderTest
