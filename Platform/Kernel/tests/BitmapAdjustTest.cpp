/*
 * Runs one in-place colour change on small bitmaps and reads the pixels back, as colours through
 * the helper or as raw bytes. The same expectation is repeated over several depths, because
 * palette indexes, packed 16-bit pixels and wide channels each store a colour differently. Where a
 * region is set first, it has to stay in force through the calls that follow it.
 */
#include "BitmapTestUtil.h"

namespace {

TEST(BitmapAdjust, ContrastBrightnessIntensityCurves) {
  // Contrast stretches around 127: at 500, 100 gives (100 - 127) x 2 + 127 = 73, and 200 gives
  // 273, held at 255. At 1000 it is a threshold between 127 and 128. Brightness scales (100 x 1.5
  // = 150), while intensity adds a share of 255 (100 + 51 = 151).
  struct Case { int c, b, i; int in, out; } cases[] = {
      {0, 500, 0, 100, 150},   {0, -1000, 0, 200, 0},  {0, 0, 200, 100, 151},  {0, 0, -1000, 200, 0},
      {500, 0, 0, 100, 73},    {500, 0, 0, 200, 255},  {-500, 0, 0, 27, 77},   {1000, 0, 0, 127, 0},
      {1000, 0, 0, 128, 255},  {0, 1000, 0, 200, 255},
  };
  for (const Case& k : cases) {
    for (int bpp : {8, 24, 32, 48}) {
      TestBitmap b;
      ASSERT_EQ(b.Create(1, 1, bpp), VK_SUCCESS);
      b.Put(0, 0, Rgb(k.in, k.in, k.in));
      ASSERT_EQ(V_ContBrightIntBitmap(b.get(), k.c, k.b, k.i, 0), VK_SUCCESS);
      // 16-bit channels round on their own scale: one 8-bit step apart at most.
      const int got = static_cast<int>(b.At(0, 0) & 0xFF);
      EXPECT_NEAR(got, k.out, bpp == 48 ? 1 : 0) << k.c << "/" << k.b << "/" << k.i << " in " << k.in << " bpp " << bpp;
      EXPECT_EQ(b.At(0, 0), Rgb(got, got, got));
    }
  }
  TestBitmap b;
  ASSERT_EQ(b.Create(1, 1, 24), VK_SUCCESS);
  EXPECT_EQ(V_ContBrightIntBitmap(b.get(), 1001, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(BitmapAdjust, RegionLimitsTheChange) {
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 1, 8), VK_SUCCESS);
  std::memset(b->Data, 100, 4);
  const VK_RECT r{1, 0, 3, 1};
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r, VK_RGNM_SET), VK_SUCCESS);
  ASSERT_EQ(V_ContBrightIntBitmap(b.get(), 0, 500, 0, 0), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 100);
  EXPECT_EQ(b->Data[1], 150);
  EXPECT_EQ(b->Data[3], 100);
  EXPECT_EQ(b->Palette[100].rgbRed, 100);  // palette untouched with a region
  ASSERT_EQ(V_InvertBitmap(b.get()), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 100);
  // Pixel 2 was brightened from 100 to 150 by the call above, so its inverse is 255 - 150.
  EXPECT_EQ(b->Data[2], 105);
}

TEST(BitmapAdjust, InvertEveryDepth) {
  // A width of 13 ends inside a byte at 1, 2 and 4 bits, and (12, 0) is the last pixel of such a
  // row.
  for (int bpp : {1, 2, 4, 8, 16, 24, 32, 48, 64}) {
    TestBitmap b;
    ASSERT_EQ(b.Create(13, 2, bpp), VK_SUCCESS);
    b.Put(5, 1, 0xFFFFFF);
    if (bpp == 32) b->Data[3] = 9;
    ASSERT_EQ(V_InvertBitmap(b.get()), VK_SUCCESS);
    EXPECT_EQ(b.At(5, 1), 0u) << bpp;
    EXPECT_EQ(b.At(12, 0), 0xFFFFFFu) << bpp;
    if (bpp == 32) {
      EXPECT_EQ(b->Data[3], 9);  // alpha kept
    }
  }
  // A palette that is not a ramp inverts by colour.
  const VK_RGBQUAD pal[4] = {{0, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
  TestBitmap p;
  ASSERT_EQ(p.Create(2, 1, 2, VK_ORDER_BGR, 1, pal), VK_SUCCESS);
  // Pixel 0 keeps index 0, red, and pixel 1 is black. Flipping index bits would give entries 3 and
  // 1, white and cyan, instead of cyan and white.
  p.Put(1, 0, VK_PALETTEINDEX(2));
  ASSERT_EQ(V_InvertBitmap(p.get()), VK_SUCCESS);
  EXPECT_EQ(p.At(0, 0), Rgb(0, 255, 255));
  EXPECT_EQ(p.At(1, 0), 0xFFFFFFu);
}

TEST(BitmapAdjust, SwapColorsExchangesRedAndBlue) {
  for (int bpp : {16, 24, 32, 48, 64}) {
    TestBitmap b;
    ASSERT_EQ(b.Create(1, 1, bpp), VK_SUCCESS);
    b.Put(0, 0, Rgb(248, 0, 8));
    // Expectations start from the colour read back, so any rounding on storing at 16 bits drops
    // out.
    const uint32_t before = b.At(0, 0);
    ASSERT_EQ(V_SwapColors(b.get(), 2), VK_SUCCESS);
    EXPECT_EQ(b.At(0, 0), (before >> 16) | (before & 0xFF00) | (before & 0xFF) << 16) << bpp;
  }
  TestBitmap p;
  ASSERT_EQ(p.Create(1, 1, 8), VK_SUCCESS);
  p->Palette[0] = VK_RGBQUAD{1, 2, 3, 0};
  ASSERT_EQ(V_SwapColors(p.get(), 2), VK_SUCCESS);
  EXPECT_EQ(p.At(0, 0), Rgb(1, 2, 3));
}

}  // namespace
