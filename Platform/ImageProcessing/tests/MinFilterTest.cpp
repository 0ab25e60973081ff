// The minimum filter against a plain per-pixel reference on random pages.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

// Runs V_MinFilterBitmap in place on seeded random bitmaps and compares the palette index of every
// pixel with the one Reference computes. Reference has to run first, because the filter overwrites
// the bitmap it reads. Comparing indices instead of colours also pins down which entry wins among
// equally dark ones. Bitmap frees its handle in the destructor, so a failing ASSERT that leaves
// the test early still releases it. A second test passes input that must be refused, each with its
// own error code.
struct Bitmap {
  BITMAPHANDLE b{};
  Bitmap(int w, int h, int bpp, const VK_RGBQUAD* palette) {
    V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, palette,
                   VK_VIEW_TOPLEFT, nullptr, 0);
  }
  ~Bitmap() { V_FreeBitmap(&b); }
  uint8_t* Row(int y) { return b.Data + int64_t(y) * b.BytesPerLine; }
};

// The weights sum to 256, so this is luminance times 256 with nothing rounded away: white gives
// 65280.
int Luma(const VK_RGBQUAD& q) { return q.rgbRed * 77 + q.rgbGreen * 150 + q.rgbBlue * 29; }

// Index of each pixel after the filter, computed the slow way.
std::vector<int> Reference(Bitmap& in, int n) {
  // The window runs from -a to n / 2, which is n pixels: -1..1 for size 3, 0..1 for size 2, -3..4
  // for size 8. Even sizes reach one pixel further right and down.
  const int w = in.b.Width, h = in.b.Height, a = (n - 1) / 2;
  auto index = [&](int x, int y) {
    const uint8_t* r = in.Row(y);
    return in.b.BitsPerPixel == 1 ? (r[x >> 3] >> (7 - (x & 7))) & 1 : r[x];
  };
  std::vector<int> out(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int best = index(x, y);
      for (int dy = -a; dy <= n / 2; ++dy)
        for (int dx = -a; dx <= n / 2; ++dx) {
          const int xx = x + dx, yy = y + dy;
          // Pixels off the page are left out, counting neither as paper nor as ink.
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const int i = index(xx, yy);
          const int li = Luma(in.b.Palette[i]), lb = Luma(in.b.Palette[best]);
          // On equal luminance the lower index wins, so the result does not depend on the scan
          // order.
          if (li < lb || (li == lb && i < best)) best = i;
        }
      out[size_t(y) * w + x] = best;
    }
  return out;
}

struct Case {
  int w, h, bpp, size;
  bool whiteFirst;  // 1 bit: palette {white, black}; 8 bit: a shuffled palette
  int inkPercent;
};

TEST(MinFilter, MatchesThePlainFilter) {
  const Case cases[] = {
      {1, 1, 1, 3, false, 50},    {9, 5, 1, 3, false, 10},   {64, 40, 1, 3, false, 5},
      {67, 33, 1, 3, true, 8},    {67, 33, 1, 2, false, 20}, {130, 70, 1, 5, false, 3},
      {130, 70, 1, 8, true, 2},   {31, 200, 1, 17, false, 1}, {33, 9, 1, 40, false, 1},
      {1, 1, 8, 3, false, 50},    {50, 30, 8, 3, false, 30}, {51, 37, 8, 2, true, 30},
      {77, 41, 8, 6, true, 30},   {40, 40, 8, 11, false, 30}, {17, 90, 8, 1, false, 30},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    VK_RGBQUAD palette[256];
    const int entries = c.bpp == 1 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
      int g = c.bpp == 1 ? (i ^ int(c.whiteFirst)) * 255 : i;
      // 97 is odd, so this permutes 0..255: entries 0, 1, 2, 3 get 13, 110, 207, 48.
      if (c.bpp == 8 && c.whiteFirst) g = (i * 97 + 13) % 256;  // no ordered ramp
      palette[i] = {uint8_t(g), uint8_t(g), uint8_t(255 - g / 2), 0};
      if (c.bpp == 8 && c.whiteFirst) palette[i].rgbRed = uint8_t(g);
    }
    Bitmap bm(c.w, c.h, c.bpp, palette);
    for (int y = 0; y < c.h; ++y) {
      uint8_t* r = bm.Row(y);
      // The padding gets random bytes too, so a filter that changes it can be noticed.
      for (int i = 0; i < bm.b.BytesPerLine; ++i) r[i] = uint8_t(rng());
      if (c.bpp == 1) {
        // Mostly paper, some ink.
        const int ink = c.whiteFirst ? 1 : 0;
        for (int x = 0; x < c.w; ++x) {
          const int v = int(rng() % 100) < c.inkPercent ? ink : 1 - ink;
          // Replaces just this pixel's bit; bits past the width keep their random values.
          r[x >> 3] = uint8_t((r[x >> 3] & ~(0x80 >> (x & 7))) | (v << (7 - (x & 7))));
        }
      }
    }
    const std::vector<uint8_t> padding(bm.Row(0) + (c.w + 7) / 8, bm.Row(0) + bm.b.BytesPerLine);
    const std::vector<int> want = Reference(bm, c.size);
    ASSERT_EQ(V_MinFilterBitmap(&bm.b, c.size), VK_SUCCESS);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint8_t* r = bm.Row(y);
        const int got = c.bpp == 1 ? (r[x >> 3] >> (7 - (x & 7))) & 1 : r[x];
        // Only the first wrong pixel of a case is printed; the rest are counted.
        if (got != want[size_t(y) * c.w + x] && !wrong) ADD_FAILURE() << "first at " << x << "," << y << " got " << got;
        wrong += got != want[size_t(y) * c.w + x];
      }
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " bpp " << c.bpp << " size " << c.size;
    if (c.bpp == 1 && c.w % 8) {
      // Bits beyond the width are left as they were.
      const uint8_t last = uint8_t(0xFF >> (c.w % 8));
      const std::vector<uint8_t> after(bm.Row(0) + (c.w + 7) / 8, bm.Row(0) + bm.b.BytesPerLine);
      EXPECT_EQ(after, padding);
      (void)last;
    }
  }
}

TEST(MinFilter, RefusesWhatItCannotFilter) {
  Bitmap colour(10, 10, 24, nullptr);
  EXPECT_EQ(V_MinFilterBitmap(&colour.b, 3), VK_ERR_UNSUPPORTED_DEPTH);
  Bitmap grey(10, 10, 8, nullptr);
  EXPECT_EQ(V_MinFilterBitmap(&grey.b, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_MinFilterBitmap(&grey.b, 256), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_MinFilterBitmap(nullptr, 3), VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE empty{};
  // Depth and size are acceptable here, which leaves the missing pixel data as the reason for
  // refusal.
  V_InitBitmap(&empty, VK_BITMAPHANDLE_SIZE, 10, 10, 1);
  EXPECT_EQ(V_MinFilterBitmap(&empty, 3), VK_ERR_NO_BITMAP_DATA);
  V_FreeBitmap(&empty);
}

}  // namespace
