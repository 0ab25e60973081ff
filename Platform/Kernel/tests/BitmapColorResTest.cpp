/*
 * Converts bitmaps between depths, palettes and byte orders, and checks grey scaling, automatic
 * thresholding and halftones. Most tests draw a small 24-bit picture, convert it into a second
 * bitmap through one shared helper and compare colours, palette entries or raw bytes. Exact
 * results are demanded where the target can hold the colours; a measured error or a mean level is
 * used where it can't. The grey and halftone calls work in place, so a source needed twice is
 * copied first.
 */
#include <vector>

#include "BitmapTestUtil.h"

namespace {

// Without a target the source handle is passed on both sides, which makes the conversion work in
// place and replace the source pixels.
int ColorRes(TestBitmap& src, TestBitmap* dst, int bpp, uint32_t flags, const VK_RGBQUAD* pal = nullptr,
             uint32_t colours = 0) {
  return V_ColorResBitmap(src.get(), dst ? dst->get() : src.get(), VK_BITMAPHANDLE_SIZE, bpp, flags, pal, nullptr,
                          colours);
}

TEST(BitmapColorRes, GreyStaysGreyInAnyDepth) {
  TestBitmap b;
  ASSERT_EQ(b.Create(256, 1, 24), VK_SUCCESS);
  for (int x = 0; x < 256; ++x) b.Put(x, 0, Rgb(x, x, x));
  TestBitmap g;
  ASSERT_EQ(ColorRes(b, &g, 8, 0), VK_SUCCESS);
  EXPECT_EQ(g->BitsPerPixel, 8);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(g->Data[x], x);
  TestBitmap q;
  ASSERT_EQ(ColorRes(b, &q, 2, 0), VK_SUCCESS);
  EXPECT_EQ(q.At(0, 0), 0u);
  // Two bits give the grey levels 0, 85, 170 and 255; 90 is 5 away from 85 and 80 away from 170.
  EXPECT_EQ(q.At(90, 0), Rgb(85, 85, 85));
  EXPECT_EQ(q.At(255, 0), 0xFFFFFFu);
}

TEST(BitmapColorRes, FixedAndUserPalettes) {
  TestBitmap b;
  ASSERT_EQ(b.Create(3, 1, 24), VK_SUCCESS);
  b.Put(0, 0, Rgb(255, 0, 0));
  b.Put(1, 0, Rgb(10, 10, 250));
  b.Put(2, 0, Rgb(200, 200, 200));
  TestBitmap f;
  ASSERT_EQ(ColorRes(b, &f, 8, VK_CRF_FIXEDPALETTE), VK_SUCCESS);
  EXPECT_EQ(f.At(0, 0), Rgb(255, 0, 0));
  // (10, 10, 250) is not in the fixed palette, so it moves to its pure blue.
  EXPECT_EQ(f.At(1, 0), Rgb(0, 0, 255));
  TestBitmap v;
  ASSERT_EQ(ColorRes(b, &v, 4, 0), VK_SUCCESS);
  EXPECT_EQ(v.At(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(v.At(2, 0), Rgb(192, 192, 192));
  // 1 bit with the caller's black and white, in place (flags 0x602, 2 colours).
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  ASSERT_EQ(ColorRes(b, nullptr, 1, 0x602, bw, 2), VK_SUCCESS);
  EXPECT_EQ(b->BitsPerPixel, 1);
  // The three pixels are the top three bits, 001, hence 0x20. The mask leaves out the unused bits
  // of the byte.
  EXPECT_EQ(b->Data[0] & 0xE0, 0x20);  // red and blue dark, light grey white
}

TEST(BitmapColorRes, OneBitRowsMatchPixelByPixel) {
  // Runs of colours and lone pixels, on rows that end inside a byte; each
  // pixel must get the index its own palette search gives. The 8-bit
  // conversion with the same palette writes pixel by pixel, so it is the
  // reference for the packed 1-bit rows. The second palette is no grey ramp
  // and has white first.
  const VK_RGBQUAD palettes[2][2] = {{{0, 0, 0, 0}, {255, 255, 255, 0}}, {{255, 255, 255, 0}, {30, 0, 90, 0}}};
  const uint32_t colours[] = {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(20, 20, 20), Rgb(230, 230, 230),
                              Rgb(200, 30, 30), Rgb(40, 220, 250)};
  for (const VK_RGBQUAD* pal : palettes)
    for (int width : {1, 7, 8, 13, 64, 77}) {
      SCOPED_TRACE(width);
      TestBitmap b;
      ASSERT_EQ(b.Create(width, 3, 24), VK_SUCCESS);
      uint32_t seed = 7u + static_cast<uint32_t>(width);
      std::vector<uint32_t> drawn;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
          // A fixed seed per width gives the same picture in each run. About one pixel in four
          // picks from the colour list and the rest repeat the pixel before, which makes runs of
          // uneven length. The first pixel is black if no colour is picked. Unsigned arithmetic
          // wraps, so the overflow is well defined.
          seed = seed * 1103515245u + 12345u;
          const uint32_t c = (seed >> 16) % 4 == 0 ? colours[(seed >> 8) % 6] : (drawn.empty() ? 0 : drawn.back());
          drawn.push_back(c);
          b.Put(x, y, c);
        }
      TestBitmap whole, eight;
      ASSERT_EQ(ColorRes(b, &whole, 1, VK_CRF_USERPALETTE, pal, 2), VK_SUCCESS);
      ASSERT_EQ(ColorRes(b, &eight, 8, VK_CRF_USERPALETTE, pal, 2), VK_SUCCESS);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
          // A one-pixel bitmap has no neighbours and no run, so its result depends on nothing but
          // the palette search for that colour.
          TestBitmap one, single;
          ASSERT_EQ(one.Create(1, 1, 24), VK_SUCCESS);
          one.Put(0, 0, drawn[size_t(y * width + x)]);
          ASSERT_EQ(ColorRes(one, &single, 1, VK_CRF_USERPALETTE, pal, 2), VK_SUCCESS);
          ASSERT_EQ(whole.At(x, y), single.At(0, 0)) << x << "," << y;
          ASSERT_EQ(whole.At(x, y), eight.At(x, y)) << x << "," << y;
        }
    }
}

TEST(BitmapColorRes, OptimisedPaletteIsExactForFewColours) {
  TestBitmap b;
  ASSERT_EQ(b.Create(5, 2, 24), VK_SUCCESS);
  const uint32_t cs[3] = {Rgb(1, 2, 3), Rgb(200, 100, 50), Rgb(255, 255, 255)};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) b.Put(x, y, cs[(x + y) % 3]);
  TestBitmap p;
  ASSERT_EQ(ColorRes(b, &p, 8, 0x606, nullptr, 256), VK_SUCCESS);
  EXPECT_EQ(p->Palette[0].rgbRed, 1);
  EXPECT_EQ(p->Palette[2].rgbRed, 255);
  TestBitmap back;
  // The source is stored blue first, so the way back has to ask for that order too or the byte
  // comparison fails.
  ASSERT_EQ(ColorRes(p, &back, 24, VK_CRF_BYTEORDERBGR), VK_SUCCESS);
  EXPECT_EQ(0, std::memcmp(back->Data, b->Data, static_cast<size_t>(b->DataSize)));
}

TEST(BitmapColorRes, MedianCutForManyColours) {
  TestBitmap b;
  ASSERT_EQ(b.Create(64, 64, 24), VK_SUCCESS);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) b.Put(x, y, Rgb(x * 4, y * 4, (x + y) * 2));
  TestBitmap p;
  ASSERT_EQ(ColorRes(b, &p, 4, VK_CRF_OPTIMIZEDPALETTE), VK_SUCCESS);
  double err = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t a = b.At(x, y), c = p.At(x, y);
      // Adds up the differences of the three channels, 8 bits at a time; dividing by 64 x 64 x 3
      // then gives the mean error per channel.
      for (int s = 0; s < 24; s += 8) err += std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((c >> s) & 255));
    }
  EXPECT_LT(err / (64 * 64 * 3), 24.0);  // a 16-colour fit of a smooth field
  TestBitmap d;
  ASSERT_EQ(ColorRes(b, &d, 4, VK_CRF_OPTIMIZEDPALETTE | VK_CRF_FLOYDSTEIN), VK_SUCCESS);
  EXPECT_EQ(d->BitsPerPixel, 4);
}

TEST(BitmapColorRes, OrdersAlphaAndDeepChannels) {
  TestBitmap g;
  ASSERT_EQ(g.Create(1, 1, 8), VK_SUCCESS);
  g->Data[0] = 0;
  // The palette entry is stored blue, green, red. Its red is 1 and its blue 3, so the first data
  // byte tells which order was written.
  g->Palette[0] = VK_RGBQUAD{3, 2, 1, 0};
  TestBitmap rgb, bgr;
  ASSERT_EQ(ColorRes(g, &rgb, 24, 0), VK_SUCCESS);
  ASSERT_EQ(ColorRes(g, &bgr, 24, VK_CRF_BYTEORDERBGR), VK_SUCCESS);
  EXPECT_EQ(rgb->Order, VK_ORDER_RGB);
  EXPECT_EQ(rgb->Data[0], 1);
  EXPECT_EQ(bgr->Data[0], 3);
  TestBitmap a32;
  ASSERT_EQ(ColorRes(g, &a32, 32, 0x206), VK_SUCCESS);
  EXPECT_EQ(a32->Data[3], 255);
  a32->Data[3] = 77;
  TestBitmap a64;
  ASSERT_EQ(ColorRes(a32, &a64, 64, VK_CRF_BYTEORDERBGR), VK_SUCCESS);
  // The fourth 16-bit channel lies in bytes 6 and 7, low byte first, so byte 7 holds the high part
  // of the widened alpha.
  EXPECT_EQ(a64->Data[7], 77);
  TestBitmap d48;
  ASSERT_EQ(d48.Create(1, 1, 48), VK_SUCCESS);
  // Each channel has two different bytes; a detour through 8 bits would lose the low one, and
  // 0x1234 could not come back.
  const uint16_t px[3] = {0x1234, 0x5678, 0x9ABC};
  std::memcpy(d48->Data, px, 6);
  TestBitmap d64;
  ASSERT_EQ(ColorRes(d48, &d64, 64, VK_CRF_BYTEORDERBGR), VK_SUCCESS);
  uint16_t out[4];
  std::memcpy(out, d64->Data, 8);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[2], 0x9ABC);
  EXPECT_EQ(out[3], 0xFFFF);
}

TEST(BitmapColorRes, EveryDepthToEveryDepth) {
  const int depths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};
  for (int from : depths)
    for (int to : depths) {
      TestBitmap b;
      ASSERT_EQ(b.Create(9, 2, from), VK_SUCCESS);
      ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
      // Black and white exist in each depth, so both must survive all 81 pairs exactly. At 1 bit
      // the ninth column spills into a second byte.
      b.Put(3, 1, 0);
      TestBitmap c;
      ASSERT_EQ(ColorRes(b, &c, to, VK_CRF_BYTEORDERBGR), VK_SUCCESS) << from << "->" << to;
      EXPECT_EQ(c.At(0, 0), 0xFFFFFFu) << from << "->" << to;
      EXPECT_EQ(c.At(3, 1), 0u) << from << "->" << to;
    }
}

TEST(BitmapColorRes, BadInput) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 2, 24), VK_SUCCESS);
  EXPECT_EQ(ColorRes(b, nullptr, 3, 0), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(V_ColorResBitmap(b.get(), b.get(), 283, 8, 0, nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ColorResBitmap(nullptr, nullptr, VK_BITMAPHANDLE_SIZE, 8, 0, nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  TestBitmap huge;
  // This only describes a bitmap and gives it no pixels. At 64 bits a row would need 268435455 x 8
  // = 2147483640 bytes, just below the 31-bit limit, and its length in bits no longer fits in 32
  // bits.
  ASSERT_EQ(V_InitBitmap(huge.get(), VK_BITMAPHANDLE_SIZE, 0x7FFFFFFF / 8, 1, 8), VK_SUCCESS);
  huge->Flags |= VK_BMF_ALLOCATED;
  EXPECT_NE(V_ColorResBitmap(huge.get(), nullptr, VK_BITMAPHANDLE_SIZE, 64, 0, nullptr, nullptr, 0), VK_SUCCESS);
  // The flag was set by hand with no pixel memory behind it, so it is taken off again before the
  // bitmap goes out of scope.
  huge->Flags = 0;
  EXPECT_EQ(b->BitsPerPixel, 24);
}

TEST(BitmapColorRes, TransparentColourFollows) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 1, 24), VK_SUCCESS);
  b->Flags |= VK_BMF_TRANSPARENT;
  b->TransparentColor = static_cast<int32_t>(Rgb(255, 255, 255));
  TestBitmap p;
  ASSERT_EQ(ColorRes(b, &p, 1, 0), VK_SUCCESS);
  EXPECT_TRUE(p->Flags & VK_BMF_TRANSPARENT);
  // In a palette bitmap the transparent colour is kept as an index: white is entry 1 here.
  EXPECT_EQ(p->TransparentColor, 1);
}

TEST(BitmapGrey, GreyScaleAndGreyTests) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 1, 24), VK_SUCCESS);
  b.Put(0, 0, Rgb(255, 0, 0));
  b.Put(1, 0, Rgb(0, 0, 255));
  EXPECT_EQ(V_IsGrayScaleBitmap(b.get()), VK_GRAY_NO);
  TestBitmap c;
  // Grey scaling replaces its input, so the 16-bit case needs a copy of the colours taken
  // beforehand.
  ASSERT_EQ(V_CopyBitmap(c.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
  ASSERT_EQ(V_GrayScaleBitmap(b.get(), 8), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 76);  // 0.299 x 255
  EXPECT_EQ(b->Data[1], 29);
  EXPECT_EQ(V_IsGrayScaleBitmap(b.get()), VK_GRAY_ORDERED);
  ASSERT_EQ(V_GrayScaleBitmap(c.get(), 16), VK_SUCCESS);
  EXPECT_TRUE(c->Flags & VK_BMF_GRAY16);
  EXPECT_EQ(c.At(0, 0), Rgb(76, 76, 76));
  EXPECT_EQ(V_IsGrayScaleBitmap(c.get()), VK_GRAY_ORDERED);
  EXPECT_EQ(V_GrayScaleBitmap(c.get(), 12), VK_ERR_UNSUPPORTED_DEPTH);
  TestBitmap g;
  ASSERT_EQ(g.Create(1, 1, 24), VK_SUCCESS);
  // A black 24-bit pixel is grey in colour, but the bitmap is not stored as an ordered grey scale.
  EXPECT_EQ(V_IsGrayScaleBitmap(g.get()), VK_GRAY_NOTORDERED);
}

TEST(BitmapGrey, AutoBinaryFindsTheValley) {
  TestBitmap b;
  ASSERT_EQ(b.Create(100, 1, 8), VK_SUCCESS);
  // Two groups of levels, 40 to 44 and 170 to 176, with nothing between. Any cut in the gap
  // passes: pixel 29 is 44, the brightest dark one, and pixel 30 is 172.
  for (int x = 0; x < 100; ++x) b->Data[x] = static_cast<uint8_t>(x < 30 ? 40 + x % 5 : 170 + x % 7);
  ASSERT_EQ(V_AutoBinaryBitmap(b.get(), 0), VK_SUCCESS);
  ASSERT_EQ(b->BitsPerPixel, 1);
  EXPECT_EQ(b.At(29, 0), 0u);
  EXPECT_EQ(b.At(30, 0), 0xFFFFFFu);
  EXPECT_EQ(b.At(0, 0), 0u);
  TestBitmap w;
  ASSERT_EQ(w.Create(8, 8, 24), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(w.get(), 0xFFFFFF), VK_SUCCESS);
  ASSERT_EQ(V_AutoBinaryBitmap(w.get(), 0), VK_SUCCESS);
  EXPECT_EQ(w.At(7, 7), 0xFFFFFFu);  // a blank page stays white
}

TEST(BitmapGrey, HalftonesKeepTheMeanLevel) {
  for (uint32_t type : {VK_HT_ORDERED, VK_HT_DIFFUSION}) {
    TestBitmap b;
    ASSERT_EQ(b.Create(64, 64, 8), VK_SUCCESS);
    std::memset(b->Data, 64, static_cast<size_t>(b->DataSize));  // a quarter of white
    ASSERT_EQ(V_HalfToneBitmap(b.get(), type), VK_SUCCESS);
    ASSERT_EQ(b->BitsPerPixel, 1);
    int white = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) white += b.At(x, y) == 0xFFFFFFu;
    // Level 64 should turn about 64 / 255 of the 4096 pixels white, some 1028; the tolerance of
    // 0.02 allows roughly 82 either way.
    EXPECT_NEAR(white / 4096.0, 64 / 255.0, 0.02) << type;
  }
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 4, 8), VK_SUCCESS);
  EXPECT_EQ(V_HalfToneBitmap(b.get(), 5), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
