/*
 * Follows alpha from an 8-bit mask into a bitmap and back out, then checks colour counting, raw
 * buffer conversion and the layout of a DIB. Alpha travels as a separate 8-bit bitmap of the same
 * size, and setting it deepens a 24-bit target to 32 bits. Regions limit which alpha bytes are
 * written and survive both the extraction and the depth change.
 */
#include "BitmapTestUtil.h"
#include "vkkrn_memory.h"

namespace {

TEST(BitmapAlpha, GetSetAndValues) {
  TestBitmap b;
  ASSERT_EQ(b.Create(3, 1, 24), VK_SUCCESS);
  EXPECT_EQ(V_BitmapHasMeaningfulAlpha(b.get()), 0);
  TestBitmap mask;
  ASSERT_EQ(mask.Create(3, 1, 8), VK_SUCCESS);
  mask->Data[1] = 255;
  mask->Data[2] = 128;
  ASSERT_EQ(V_SetBitmapAlpha(b.get(), mask.get()), VK_SUCCESS);
  ASSERT_EQ(b->BitsPerPixel, 32);
  // Alpha is the fourth byte of each 32-bit pixel, so pixels 0, 1 and 2 keep it at offsets 3, 7
  // and 11.
  EXPECT_EQ(b->Data[3], 0);
  EXPECT_EQ(b->Data[7], 255);
  EXPECT_EQ(b->Data[11], 128);
  EXPECT_EQ(V_BitmapHasMeaningfulAlpha(b.get()), 1);
  TestBitmap a;
  ASSERT_EQ(V_GetBitmapAlpha(b.get(), a.get(), VK_BITMAPHANDLE_SIZE), VK_SUCCESS);
  ASSERT_EQ(a->BitsPerPixel, 8);
  EXPECT_EQ(a->Data[2], 128);
  const VK_RECT r{0, 0, 1, 1};
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r, VK_RGNM_SET), VK_SUCCESS);
  // The region covers pixel 0 alone, so pixel 1 keeps the 255 it got from the mask.
  ASSERT_EQ(V_SetBitmapAlphaValues(b.get(), 77), VK_SUCCESS);
  EXPECT_EQ(b->Data[3], 77);
  EXPECT_EQ(b->Data[7], 255);
  EXPECT_EQ(V_SetBitmapAlphaValues(b.get(), 256), VK_ERR_INVALID_PARAMETER);
  TestBitmap small;
  ASSERT_EQ(small.Create(2, 1, 8), VK_SUCCESS);
  EXPECT_EQ(V_SetBitmapAlpha(b.get(), small.get()), VK_ERR_INVALID_PARAMETER);
  TestBitmap opaque;
  // An 8-bit source has no alpha and reads as opaque, even though its first pixel value is 0.
  ASSERT_EQ(V_GetBitmapAlpha(mask.get(), opaque.get(), VK_BITMAPHANDLE_SIZE), VK_SUCCESS);
  EXPECT_EQ(opaque->Data[0], 255);
}

TEST(BitmapAlpha, TransparentColourBecomesAlphaThroughTheRegion) {
  TestBitmap b;
  ASSERT_EQ(b.Create(3, 1, 24), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
  b.Put(1, 0, Rgb(0, 255, 0));
  b->Flags |= VK_BMF_TRANSPARENT;
  b->TransparentColor = static_cast<int32_t>(Rgb(0, 255, 0));
  // SETNOT selects the pixels that are not green, so the region holds pixels 0 and 2 and leaves
  // out the transparent one.
  ASSERT_EQ(V_SetBitmapRgnColor(b.get(), Rgb(0, 255, 0), VK_RGNM_SETNOT), VK_SUCCESS);
  TestBitmap a;
  ASSERT_EQ(V_GetBitmapAlpha(b.get(), a.get(), VK_BITMAPHANDLE_SIZE), VK_SUCCESS);
  EXPECT_EQ(a->Data[1], 0);
  EXPECT_EQ(a->Data[0], 255);
  EXPECT_EQ(V_BitmapHasRgn(a.get()), 1);
  // Fill white over the region and set back: the keyed pixel stays clear.
  ASSERT_EQ(V_FillBitmap(a.get(), 0xFFFFFF), VK_SUCCESS);
  ASSERT_EQ(V_SetBitmapAlpha(b.get(), a.get()), VK_SUCCESS);
  ASSERT_EQ(b->BitsPerPixel, 32);
  EXPECT_EQ(b->Data[3], 255);
  EXPECT_EQ(b->Data[7], 0);
  EXPECT_EQ(V_BitmapHasRgn(b.get()), 1);  // a depth change keeps the region
}

TEST(BitmapAlpha, ColourCounts) {
  // The count is of colours in use, not palette entries: a blank 8-bit bitmap gives 1.
  struct Case { int bpp; int colours; } cases[] = {{1, 2}, {4, 3}, {8, 1}, {24, 3}, {32, 3}, {48, 3}};
  for (const Case& c : cases) {
    TestBitmap b;
    ASSERT_EQ(b.Create(10, 10, c.bpp), VK_SUCCESS);
    if (c.colours > 1) b.Put(3, 3, 0xFFFFFF);
    if (c.colours > 2) b.Put(4, 4, c.bpp <= 8 ? VK_PALETTEINDEX(5) : Rgb(1, 2, 3));
    uint32_t n = 0;
    ASSERT_EQ(V_GetBitmapColorCount(b.get(), &n, 0), VK_SUCCESS);
    EXPECT_EQ(n, static_cast<uint32_t>(c.colours)) << c.bpp;
  }
  EXPECT_EQ(V_GetBitmapColorCount(nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(BitmapAlpha, ConvertBufferBetweenLayouts) {
  uint8_t buf[12] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(V_ConvertBuffer(buf, 2, 24, 24, VK_ORDER_RGB, VK_ORDER_BGR, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[2], 1);
  // After the first call the buffer holds 3, 2, 1, 6, 5, 4. This call swaps the order back and
  // adds opaque alpha, giving 1, 2, 3, 255, 4, 5, 6, 255; the buffer must have room for the longer
  // row.
  ASSERT_EQ(V_ConvertBuffer(buf, 2, 32, 24, VK_ORDER_BGR, VK_ORDER_RGB, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[3], 255);
  EXPECT_EQ(buf[4], 4);
  VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  ASSERT_EQ(V_ConvertBuffer(buf, 2, 1, 32, VK_ORDER_BGR, VK_ORDER_BGR, bw, nullptr), VK_SUCCESS);
  EXPECT_EQ(buf[0], 0x00);
  EXPECT_EQ(V_ConvertBuffer(buf, 2, 1, 32, 0, 0, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(BitmapAlpha, DibIsBottomUpBgr) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 2, 32, VK_ORDER_RGB), VK_SUCCESS);
  b.Put(0, 0, Rgb(10, 20, 30));
  void* dib = V_ConvertToDIB(b.get(), VK_BITMAPHANDLE_SIZE);
  ASSERT_NE(dib, nullptr);
  const uint8_t* p = static_cast<const uint8_t*>(dib);
  // A 40-byte header comes first: its own size at offset 0, bits per pixel at 14.
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[14], 24);
  // Top page row is the DIB's second row (stride 8).
  EXPECT_EQ(p[40 + 8], 30);
  EXPECT_EQ(p[40 + 8 + 2], 10);
  // Rows are stored from the bottom up, so the pixels begin with the black lower page row.
  EXPECT_EQ(p[40], 0);
  V_GlobalFree(dib);
  EXPECT_EQ(V_ConvertToDIB(nullptr, VK_BITMAPHANDLE_SIZE), nullptr);
}

}  // namespace
