// The wide (eight pixels a step) bicubic road writes the plain road's bytes:
// random grey and colour pictures, the OCR's 1.5x and 2x enlargements at
// every small width and height, odd scales and reductions (where the wide
// row stops early), and a page large enough to be cut into bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BicubicResample.h"
#include "vkbitmap.h"
#include "vkcpu.h"
#include "vkimgcor.h"

namespace {

using vkimgcor::BicubicResample;
using vkimgcor::BicubicRoad;

struct Bitmap {
  BITMAPHANDLE b{};
  Bitmap(int32_t w, int32_t h, int bpp) {
    EXPECT_EQ(V_CreateBitmap(&b, sizeof(b), VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, nullptr,
                             VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    if (bpp == 8) {
      EXPECT_EQ(V_CreateBitmapGrayPalette(&b), 1);
    }
  }
  ~Bitmap() { V_FreeBitmap(&b); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  const uint8_t* Row(int32_t y) const { return b.Data + int64_t(y) * b.BytesPerLine; }
};

// Noise with a few flat runs and full-range steps, which the clamp meets.
void Fill(Bitmap& page, uint32_t seed) {
  std::mt19937 rng(seed);
  const int32_t bytes = page.b.Width * (page.b.BitsPerPixel / 8);
  for (int32_t y = 0; y < page.b.Height; ++y) {
    uint8_t* row = page.b.Data + int64_t(y) * page.b.BytesPerLine;
    for (int32_t x = 0; x < bytes; ++x) {
      const uint32_t r = rng();
      row[x] = (r & 7) == 0 ? 0 : (r & 7) == 1 ? 255 : uint8_t(r >> 8);
    }
  }
}

// Rows of the destination that differ between the two roads (-1: a road failed).
int64_t DifferingRows(const Bitmap& source, int32_t w, int32_t h) {
  Bitmap plain(w, h, 8), wide(w, h, 8);
  if (BicubicResample(&source.b, &plain.b, BicubicRoad::Plain) != 1) return -1;
  if (BicubicResample(&source.b, &wide.b, BicubicRoad::Wide) != 1) return -1;
  int64_t differing = 0;
  for (int32_t y = 0; y < h; ++y) differing += std::memcmp(plain.Row(y), wide.Row(y), size_t(w)) != 0;
  return differing;
}

TEST(BicubicResample, WideRoadWritesThePlainRoadsBytesAtTheEnlargementsOfEverySmallSize) {
  if (!vk::HasAvx2()) GTEST_SKIP() << "no AVX2";
  uint32_t seed = 1;
  for (const double factor : {1.5, 2.0})
    for (int32_t sw = 1; sw <= 48; ++sw)
      for (const int32_t sh : {1, 2, 3, 5, 8, 13}) {
        Bitmap source(sw, sh, 8);
        Fill(source, seed++);
        const int32_t dw = int32_t(std::lround(sw * factor)), dh = int32_t(std::lround(sh * factor));
        EXPECT_EQ(DifferingRows(source, dw, dh), 0) << sw << "x" << sh << " x" << factor;
      }
}

TEST(BicubicResample, WideRoadWritesThePlainRoadsBytesAtOtherScalesAndDepths) {
  if (!vk::HasAvx2()) GTEST_SKIP() << "no AVX2";
  const struct {
    int32_t sw, sh, dw, dh, bpp;
  } cases[] = {
      {301, 97, 452, 146, 8},   // 1.5x of odd sizes
      {300, 200, 450, 300, 24},  // colour
      {150, 100, 225, 150, 32},
      {37, 23, 55, 34, 8},       // near 1.5x, not exact
      {101, 7, 160, 9, 8},       // 1.58x
      {100, 50, 170, 85, 8},     // 1.7x: blocks near the 16-byte bound
      {100, 50, 400, 200, 8},    // 4x
      {640, 40, 512, 32, 8},     // reductions: the wide row stops early or never starts
      {640, 40, 320, 20, 8},
      {9, 9, 13, 14, 8},
      {2, 2, 9, 5, 8},
  };
  uint32_t seed = 100;
  for (const auto& c : cases) {
    Bitmap source(c.sw, c.sh, c.bpp);
    Fill(source, seed++);
    EXPECT_EQ(DifferingRows(source, c.dw, c.dh), 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

// A 200 dpi A4 page enlarged for recognition: cut into bands on several
// threads, each band on the wide road.
TEST(BicubicResample, WideRoadWritesThePlainRoadsBytesOnAWholePage) {
  if (!vk::HasAvx2()) GTEST_SKIP() << "no AVX2";
  Bitmap source(1653, 2339, 8);
  Fill(source, 7);
  EXPECT_EQ(DifferingRows(source, 2480, 3509), 0);
}

// The public call takes the best road: its bytes are the plain road's.
TEST(BicubicResample, PublicCallWritesThePlainRoadsBytes) {
  Bitmap source(333, 211, 8);
  Fill(source, 9);
  Bitmap plain(500, 317, 8), best(500, 317, 8);
  ASSERT_EQ(BicubicResample(&source.b, &plain.b, BicubicRoad::Plain), 1);
  ASSERT_EQ(V_IntBicubicResampleBitmap(&source.b, &best.b), 1);
  for (int32_t y = 0; y < 317; ++y) ASSERT_EQ(std::memcmp(plain.Row(y), best.Row(y), 500), 0) << "row " << y;
}

}  // namespace
