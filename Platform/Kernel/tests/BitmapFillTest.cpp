/*
 * Fills bitmaps with one colour and checks each stored byte that matters, including those a fill
 * must not touch. A fill covers the region if there is one and the whole bitmap otherwise, so
 * freeing the region widens the next fill. A colour value can carry red, green and blue, alpha as
 * well in the second call, or a palette index.
 */
#include "BitmapTestUtil.h"

namespace {

TEST(BitmapFill, WholeBitmapEveryDepth) {
  for (int bpp : {1, 2, 4, 8, 16, 24, 32, 48, 64}) {
    TestBitmap b;
    ASSERT_EQ(b.Create(11, 3, bpp), VK_SUCCESS);
    ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) ASSERT_EQ(b.At(x, y), 0xFFFFFFu) << bpp;
    if (bpp == 32) {
      EXPECT_EQ(b->Data[3], 255);  // opaque
    }
  }
}

TEST(BitmapFill, Fill2CarriesAlphaAndIndexNamesEntry) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 1, 32), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap2(b.get(), 0x80102030u), VK_SUCCESS);
  // The low byte of the colour value is red and pixels are stored blue first, so 0x80102030 is
  // written as 0x10, 0x20, 0x30 and alpha 0x80.
  EXPECT_EQ(b->Data[0], 0x10);
  EXPECT_EQ(b->Data[2], 0x30);
  EXPECT_EQ(b->Data[3], 0x80);
  TestBitmap p;
  ASSERT_EQ(p.Create(9, 1, 4), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(p.get(), VK_PALETTEINDEX(5)), VK_SUCCESS);
  EXPECT_EQ(p->Data[0], 0x55);
  // Nine 4-bit pixels take four and a half bytes; the unused half of the fifth stays 0.
  EXPECT_EQ(p->Data[4], 0x50);
}

TEST(BitmapFill, HonoursTheRegion) {
  TestBitmap b;
  ASSERT_EQ(b.Create(8, 4, 1), VK_SUCCESS);
  const VK_RECT r{2, 1, 6, 3};
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r, VK_RGNM_SET), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 0x00);
  // Columns 2 to 5 are the bits 00111100, which is 0x3C. The right and bottom edges of the
  // rectangle are exclusive.
  EXPECT_EQ(b->Data[b->BytesPerLine], 0x3C);
  EXPECT_EQ(b->Data[2 * b->BytesPerLine], 0x3C);
  EXPECT_EQ(b->Data[3 * b->BytesPerLine], 0x00);
  ASSERT_EQ(V_FreeBitmapRgn(b.get()), VK_SUCCESS);
  EXPECT_EQ(V_BitmapHasRgn(b.get()), 0);
  ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 0xFF);
}

TEST(BitmapFill, RefusesBitmapWithoutPixels) {
  TestBitmap b;
  // Describes a 4 x 4 bitmap but gives it no pixel memory.
  ASSERT_EQ(V_InitBitmap(b.get(), VK_BITMAPHANDLE_SIZE, 4, 4, 8), VK_SUCCESS);
  EXPECT_EQ(V_FillBitmap(b.get(), 0), VK_ERR_NO_BITMAP_DATA);
  EXPECT_EQ(V_FillBitmap(nullptr, 0), VK_ERR_INVALID_PARAMETER);
}

// Colours whose stored bytes are all alike take a store-only road, the
// others the pattern doubling: both must write exactly the span's pixels,
// leave the bytes beside it (padding, outside the region) alone, and read
// back as the colour, at every byte-multiple depth.
TEST(BitmapFill, RepeatedAndMixedBytesWriteOnlyTheSpan) {
  struct Case {
    uint32_t colour;
    bool region;
  };
  const Case cases[] = {{0xFFFFFF, false}, {0x000000, false}, {0x808080, false}, {0x102030, false},
                        {0xFFFFFF, true},  {0x000000, true},  {0x00FF00, true}};
  for (int bpp : {16, 24, 32, 48, 64}) {
    for (const Case& c : cases) {
      TestBitmap b;
      ASSERT_EQ(b.Create(13, 5, bpp), VK_SUCCESS);
      // A marker value goes into the whole buffer, padding too, so a stray write shows up as a
      // changed byte.
      std::memset(b->Data, 0x5A, static_cast<size_t>(b->BytesPerLine) * 5);
      const VK_RECT r{3, 1, 10, 4};
      if (c.region) ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r, VK_RGNM_SET), VK_SUCCESS);
      ASSERT_EQ(V_FillBitmap(b.get(), c.colour), VK_SUCCESS);
      if (c.region) ASSERT_EQ(V_FreeBitmapRgn(b.get()), VK_SUCCESS);
      // The stored pixel as the fill wrote it, read from a one-pixel fill.
      TestBitmap one;
      // Serves as the reference for how this depth stores the colour, so the loops below need no
      // knowledge of channel layouts.
      ASSERT_EQ(one.Create(1, 1, bpp), VK_SUCCESS);
      ASSERT_EQ(V_FillBitmap(one.get(), c.colour), VK_SUCCESS);
      const int n = bpp / 8;
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
          const bool inside = !c.region || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
          for (int k = 0; k < n; ++k)
            ASSERT_EQ(b.Row(y)[x * n + k], inside ? one->Data[k] : 0x5A)
                << bpp << " colour " << std::hex << c.colour << " at " << std::dec << x << "," << y;
        }
        // Starts after the last pixel byte of the row; at 24 bits that is byte 39. The loop does
        // nothing where pixels fill the row exactly.
        for (int i = 13 * n; i < b->BytesPerLine; ++i) ASSERT_EQ(b.Row(y)[i], 0x5A) << "padding " << bpp;
      }
      // Ties the reference pixel back to the requested colour, as the comparison above only shows
      // that two fills agree.
      if (bpp == 24 || bpp == 32) EXPECT_EQ(one.At(0, 0), c.colour) << bpp;
    }
  }
}

}  // namespace
