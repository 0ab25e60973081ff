// Encodings the PDF writer asks of the host: drawings of few colours kept
// exact at 1 and 4 bits, alpha channels as bare samples, JPEG 2000 files.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

using namespace vkfiltest;

namespace {

// Saves small generated bitmaps through the host's save calls and judges the files by loading them
// back or reading their bytes. The few-colour and JPEG 2000 tests draw their source with Make from
// the ten colours below, while the alpha test fills its own 32-bit bitmap.
const uint32_t kTen[10] = {Rgb(255, 0, 0),   Rgb(0, 128, 0),   Rgb(0, 0, 255), Rgb(255, 255, 0),
                           Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(0, 0, 0),   Rgb(255, 255, 255),
                           Rgb(128, 64, 0),  Rgb(64, 64, 64)};

void Make(BITMAPHANDLE* b, int bpp, int colours) {
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 30, 12, bpp, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // The colour moves on by one every three columns and every row, so with 10 colours a 30-pixel
  // row shows the ten once. At x=7, y=9 the index is (2 + 9) % 10 = 1.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) V_PutPixelColor(b, y, x, kTen[(x / 3 + y) % colours]);
}

}  // namespace

TEST(PdfEncoders, FewColoursKeepTheirColoursAtLowDepths) {
  struct Case {
    // Two colours fit 1 bit; three and ten need the 16 values of 4 bits.
    int colours, bpp;
  } cases[] = {{10, 4}, {2, 1}, {3, 4}};
  ScratchDir dir;
  for (const Case& c : cases) {
    Bitmap b;
    Make(&b.h, 24, c.colours);
    const std::string path = dir / "few.png";
    ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &b.h, VK_FMT_LOSSLESS, c.bpp, 0, 2));
    Bitmap back;
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr));
    EXPECT_EQ(back.h.BitsPerPixel, c.bpp);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(uint32_t(V_GetPixelColor(&back.h, y, x)) & 0xFFFFFF, uint32_t(V_GetPixelColor(&b.h, y, x)) & 0xFFFFFF)
            << c.colours << " colours at " << x << "," << y;
  }
  // More colours than the depth holds: grey levels, as before.
  Bitmap many;
  // Ten colours cannot fit the two values of 1 bit, so the depth alone is checked, not the pixels.
  Make(&many.h, 24, 10);
  const std::string path = dir / "many.png";
  ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &many.h, VK_FMT_LOSSLESS, 1, 0, 2));
  Bitmap back;
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(path.c_str(), &back.h, VK_BITMAPHANDLE_SIZE, 0, 0, nullptr, nullptr));
  EXPECT_EQ(back.h.BitsPerPixel, 1);
}

TEST(PdfEncoders, AlphaOfAGreyBitmapIsItsGreyLevels) {
  Bitmap b;
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&b.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 5, 2, 32, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // Byte 3 of a 32-bit pixel is its alpha. The largest value, 4 * 60 + 1 = 241, still fits a byte.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) b.h.Data[y * b.h.BytesPerLine + 4 * x + 3] = uint8_t(x * 60 + y);
  Bitmap alpha;
  ASSERT_EQ(VK_SUCCESS, V_GetBitmapAlpha(&b.h, &alpha.h, VK_BITMAPHANDLE_SIZE));
  ScratchDir dir;
  const std::string path = dir / "alpha.raw";
  ASSERT_EQ(VK_SUCCESS, V_SaveFileA(path.c_str(), &alpha.h, VK_FMT_RAW_SAMPLES, 8, 0, 8));
  const std::string bytes = ReadFile(path);
  // 5 x 2 samples of one byte: a header or padded rows would change the size. Byte 7 is x=2, y=1,
  // hence 121.
  ASSERT_EQ(bytes.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(uint8_t(bytes[i]), uint8_t((i % 5) * 60 + i / 5)) << i;
}

TEST(PdfEncoders, Jpeg2000FilesForColourAndGrey) {
  ScratchDir dir;
  for (int bpp : {24, 8}) {
    Bitmap b;
    Make(&b.h, 24, 10);
    if (bpp == 8) {
      ASSERT_EQ(VK_SUCCESS, V_GrayScaleBitmap(&b.h, 8));
    }
    const std::string path = dir / "image.jp2";
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &b.h, VK_FMT_JPEG2000, 0, 80, nullptr)) << bpp;
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 40u);
    // The explicit 12 is needed because the signature starts with zero bytes, which would end a
    // plain C string.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\0\x0CjP  \r\n\x87\n", 12)) << "JP2 signature box";
    EXPECT_NE(bytes.find("jp2c"), std::string::npos) << "codestream box";
  }
}
