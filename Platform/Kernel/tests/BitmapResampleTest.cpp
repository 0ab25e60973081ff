/*
 * Checks resizing with the nearest, averaging, bicubic and black-favouring modes. Small bitmaps
 * have results worked out by hand; larger ones are compared with a plain reference calculation
 * inside the test. Resizing mostly happens in place, so anything needed from the source, such as
 * its bytes or stride, is saved before the call. The parameterised test at the end builds the
 * cubic filter as weight matrices in doubles, applies them horizontally and then vertically, and
 * bounds the largest, total and far-edge errors.
 */
#include "BitmapTestUtil.h"
#include <algorithm>
#include <cmath>

namespace {

TEST(BitmapResample, HalvingAveragesAreas) {
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 2, 24), VK_SUCCESS);
  // Each result pixel averages a 2 x 2 block: (0 + 100 + 200 + 100) / 4 = 100 and (10 + 20 + 30 +
  // 40) / 4 = 25. Green runs opposite to red, giving 155 and 230, so swapped channels would show.
  const int vals[2][4] = {{0, 100, 10, 20}, {200, 100, 30, 40}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.Put(x, y, Rgb(vals[y][x], 255 - vals[y][x], 7));
  ASSERT_EQ(V_SizeBitmap(b.get(), 2, 1, VK_SIZE_RESAMPLE), VK_SUCCESS);
  ASSERT_EQ(b->Width, 2);
  EXPECT_EQ(b.At(0, 0), Rgb(100, 155, 7));
  EXPECT_EQ(b.At(1, 0), Rgb(25, 230, 7));
  // Thirds: 3 -> 1 averages all three.
  TestBitmap g;
  ASSERT_EQ(g.Create(3, 1, 8), VK_SUCCESS);
  g.Put(0, 0, VK_PALETTEINDEX(30));
  g.Put(1, 0, VK_PALETTEINDEX(60));
  g.Put(2, 0, VK_PALETTEINDEX(90));
  ASSERT_EQ(V_SizeBitmap(g.get(), 1, 1, VK_SIZE_RESAMPLE), VK_SUCCESS);
  EXPECT_EQ(g->Data[0], 60);
}

TEST(BitmapResample, DeepChannelsKeepTheirPrecision) {
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 1, 48), VK_SUCCESS);
  // Means are taken on the full 16-bit values: (1000 + 3000) / 2 = 2000. The last channel gives
  // 4000.5, which must round up to 4001; a detour through 8 bits could not produce these numbers.
  const uint16_t px[6] = {1000, 2000, 3000, 3000, 4000, 5001};
  std::memcpy(b->Data, px, sizeof(px));
  ASSERT_EQ(V_SizeBitmap(b.get(), 1, 1, VK_SIZE_RESAMPLE), VK_SUCCESS);
  uint16_t out[3];
  std::memcpy(out, b->Data, sizeof(out));
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 3000);
  EXPECT_EQ(out[2], 4001);
}

TEST(BitmapResample, BilinearEnlargement) {
  TestBitmap g;
  ASSERT_EQ(g.Create(2, 1, 8), VK_SUCCESS);
  g->Data[0] = 0;
  g->Data[1] = 255;
  // Result centres map to source positions -0.25, 0.25, 0.75 and 1.25. The outer two are held at
  // the end pixels; the inner two give 63.75 and 191.25, rounded to 64 and 191.
  ASSERT_EQ(V_SizeBitmap(g.get(), 4, 1, VK_SIZE_RESAMPLE), VK_SUCCESS);
  EXPECT_EQ(g->Data[0], 0);
  EXPECT_EQ(g->Data[1], 64);
  EXPECT_EQ(g->Data[2], 191);
  EXPECT_EQ(g->Data[3], 255);
}

TEST(BitmapResample, NearestInEveryDepth) {
  for (int bpp : {1, 2, 4, 8, 16, 24, 32, 48, 64}) {
    TestBitmap b;
    ASSERT_EQ(b.Create(2, 2, bpp), VK_SUCCESS);
    const uint32_t c = bpp <= 8 ? VK_PALETTEINDEX(1) : Rgb(200, 100, 50);
    b.Put(1, 0, c);
    // The colour is read back before resizing because a depth may not hold it exactly: 16 bits
    // keep five bits a channel, and 1 bit stores index 1.
    const uint32_t colour = b.At(1, 0);
    ASSERT_EQ(V_SizeBitmap(b.get(), 4, 6, VK_SIZE_NORMAL), VK_SUCCESS) << bpp;
    // Doubling the width and tripling the height spreads source pixel (1, 0) over columns 2 and 3
    // of rows 0 to 2. The rest must stay at zero.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(b.At(x, y), y < 3 && x >= 2 ? colour : 0u) << bpp << " " << x << "," << y;
  }
}

TEST(BitmapResample, CubicKeepsFlatAreasAndPalettesMapBack) {
  TestBitmap b;
  ASSERT_EQ(b.Create(17, 9, 32), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(b.get(), Rgb(90, 180, 45)), VK_SUCCESS);
  // Cubic weights include negative ones, so a flat colour survives unchanged only if they add up
  // to exactly one after rounding, here in a reduction across and an enlargement down.
  ASSERT_EQ(V_SizeBitmap(b.get(), 5, 30, VK_SIZE_BICUBIC), VK_SUCCESS);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(b.At(x, y), Rgb(90, 180, 45));
  // Entries are stored blue first, so entry 1 is red. The filtered colour has to be matched to a
  // palette entry again, as the bitmap keeps its 2 bits per pixel.
  const VK_RGBQUAD pal[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  TestBitmap p;
  ASSERT_EQ(p.Create(4, 4, 2, VK_ORDER_BGR, 1, pal), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(p.get(), VK_PALETTEINDEX(1)), VK_SUCCESS);
  ASSERT_EQ(V_SizeBitmap(p.get(), 2, 2, VK_SIZE_BICUBIC), VK_SUCCESS);
  EXPECT_EQ(p->BitsPerPixel, 2);
  EXPECT_EQ(p.At(1, 1), Rgb(255, 0, 0));
}

// A steep reduction of wide rows caches fewer source rows than one span
// holds; the result matches that of narrow rows, which cache every one.
TEST(BitmapResample, SteepReductionOfWideRowsMatchesNarrowRows) {
  auto make = [](TestBitmap& b, int w) {
    ASSERT_EQ(b.Create(w, 1600, 32), VK_SUCCESS);
    // Rows are uniform from side to side, so the width cannot change the right answer. The step
    // from 40 to 200 and above at row 700 falls inside the first 800 rows, those centred on result
    // row 0.
    for (int y = 0; y < 1600; ++y) std::memset(b.Row(y), y < 700 ? 40 : 200 + y % 50, static_cast<size_t>(w) * 4);
  };
  TestBitmap wide, narrow;
  make(wide, 2400);
  make(narrow, 4);
  ASSERT_EQ(V_SizeBitmap(wide.get(), 2400, 2, VK_SIZE_BICUBIC), VK_SUCCESS);
  ASSERT_EQ(V_SizeBitmap(narrow.get(), 4, 2, VK_SIZE_BICUBIC), VK_SUCCESS);
  // Columns 0, 797, 1594 and 2391 sample the wide result from its first pixel to near its last.
  for (int y = 0; y < 2; ++y)
    for (int x : {0, 1, 2, 3}) ASSERT_EQ(wide.At(x * 797, y), narrow.At(x, y)) << x << "," << y;
  // Without a difference between the two result rows, the comparison above could pass on flat
  // output.
  EXPECT_NE(narrow.At(0, 0), narrow.At(0, 1));
}

TEST(BitmapResample, FavourBlackKeepsThinLines) {
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  TestBitmap b;
  ASSERT_EQ(b.Create(8, 8, 1, VK_ORDER_BGR, 1, bw), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(b.get(), 0xFFFFFF), VK_SUCCESS);
  for (int x = 0; x < 8; ++x) b.Put(x, 4, 0);  // a one-pixel line
  TestBitmap n;
  // Resizing replaces the bitmap's pixels, so the second mode needs its own copy taken beforehand.
  ASSERT_EQ(V_CopyBitmap(n.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
  // Each result row stands for 4 source rows. The line at row 4 belongs to rows 4 to 7, so result
  // row 1 turns black and row 0 stays white.
  ASSERT_EQ(V_SizeBitmap(b.get(), 2, 2, VK_SIZE_FAVORBLACK), VK_SUCCESS);
  ASSERT_EQ(V_SizeBitmap(n.get(), 2, 2, VK_SIZE_NORMAL), VK_SUCCESS);
  EXPECT_EQ(b.At(0, 1), 0u);
  EXPECT_EQ(b.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(n.At(0, 1), 0xFFFFFFu);  // nearest samples row 6 and misses it
}

TEST(BitmapResample, ResizeIntoAnotherFormat) {
  TestBitmap src;
  ASSERT_EQ(src.Create(4, 4, 24), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(src.get(), Rgb(120, 120, 120)), VK_SUCCESS);
  TestBitmap dst;
  // The destination is described but has no pixels yet. The resize takes size and depth from it
  // and supplies the pixels; grey 120 then becomes index 120 of the 8-bit grey palette.
  ASSERT_EQ(V_InitBitmap(dst.get(), VK_BITMAPHANDLE_SIZE, 2, 2, 8), VK_SUCCESS);
  ASSERT_EQ(V_ResizeBitmap(src.get(), dst.get(), VK_SIZE_BICUBIC), VK_SUCCESS);
  ASSERT_NE(dst->Data, nullptr);
  EXPECT_EQ(dst->Data[0], 120);
  EXPECT_EQ(dst.At(1, 1), Rgb(120, 120, 120));
  // An unknown mode, a zero width and a width whose row size is too large are refused, and the
  // source keeps its dimensions.
  EXPECT_EQ(V_ResizeBitmap(src.get(), dst.get(), 3), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SizeBitmap(src.get(), 0, 5, VK_SIZE_NORMAL), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SizeBitmap(src.get(), 0x7FFFFFFF, 5, VK_SIZE_NORMAL), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(src->Width, 4);
}

}  // namespace

namespace {

TEST(BitmapResample, HalvingWideRowsRoundsEverySample) {
  VK_RGBQUAD grey[256];
  // With a grey ramp an index equals its grey level, so averaging the stored bytes is also right
  // for the 8-bit case.
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  for (int bpp : {8, 24, 32})
    for (int w : {2, 6, 16, 18, 20, 22, 30, 32, 34, 36, 38, 50, 62, 64, 66, 98, 126, 130, 402}) {
      TestBitmap b;
      ASSERT_EQ(b.Create(w, 4, bpp, VK_ORDER_BGR, VK_VIEW_TOPLEFT, bpp == 8 ? grey : nullptr), VK_SUCCESS);
      const std::vector<uint8_t> rows = PatternRows(w, 4, bpp, b->BytesPerLine, unsigned(w + bpp));
      std::memcpy(b->Data, rows.data(), rows.size());
      // The call below changes BytesPerLine, while rows still has the old spacing.
      const int64_t stride = b->BytesPerLine;
      ASSERT_EQ(V_SizeBitmap(b.get(), w / 2, 2, VK_SIZE_RESAMPLE), VK_SUCCESS);
      const int n = bpp / 8;
      for (int y = 0; y < 2; ++y) {
        const uint8_t* r0 = &rows[size_t(2 * y * stride)];
        const uint8_t* r1 = r0 + stride;
        for (int i = 0; i < w / 2 * n; ++i) {
          const int x = i / n, c = i % n;
          // Adding 2 before the shift rounds halves up: a sum of 6 gives 2, a sum of 5 gives 1.
          // Averaging in two rounded steps could differ by one, which the exact comparison would
          // catch.
          const int want = (r0[2 * x * n + c] + r0[(2 * x + 1) * n + c] + r1[2 * x * n + c] + r1[(2 * x + 1) * n + c] + 2) >> 2;
          ASSERT_EQ(want, b.Row(y)[i]) << bpp << " " << w << " " << i;
        }
        // Bytes past the pixels stay clear.
        for (int64_t i = w / 2 * n; i < b->BytesPerLine; ++i) ASSERT_EQ(0, b.Row(y)[i]) << bpp << " " << w;
      }
    }
}

}  // namespace

namespace {

// Catmull-Rom weights in doubles, widened by the reduction and clamped at
// the edges: destination index by source index.
std::vector<std::vector<double>> CubicMatrix(int srcN, int dstN) {
  const auto cubic = [](double x) {
    x = std::fabs(x);
    // The pieces meet at zero for distance 1 and end at zero for distance 2. Halfway between
    // pixels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, adding up to 1.
    return x < 1 ? 1.5 * x * x * x - 2.5 * x * x + 1 : x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2 : 0.0;
  };
  // A reduction stretches the filter over more source pixels: 300 to 200 has scale 0.667 and
  // reaches 3 pixels each way. An enlargement keeps the reach of 2.
  const double scale = double(dstN) / srcN, support = scale < 1 ? 2 / scale : 2, stretch = std::min(scale, 1.0);
  std::vector<std::vector<double>> m(size_t(dstN), std::vector<double>(size_t(srcN), 0.0));
  for (int i = 0; i < dstN; ++i) {
    // Pixel centres are aligned, not corners. In the 300 to 200 case, result pixel 0 sits at
    // source position 0.25 and takes pixels -2 to 3.
    const double centre = (i + 0.5) / scale - 0.5;
    double sum = 0;
    for (int64_t j = int64_t(std::floor(centre - support)) + 1; j <= int64_t(std::floor(centre + support)); ++j) {
      const double w = cubic((j - centre) * stretch);
      // Positions beyond an end are clamped, so their weights pile up on the edge pixel; hence +=
      // and not a plain assignment.
      m[size_t(i)][size_t(std::clamp<int64_t>(j, 0, srcN - 1))] += w;
      sum += w;
    }
    // Sampled weights of a stretched filter add up to roughly 1 / scale, so dividing by the sum
    // brings the row back to a total of 1.
    for (double& w : m[size_t(i)]) w /= sum;
  }
  return m;
}

// Source width and height, then those of the result. The test takes bpp / 8 as the channel count,
// so bpp must be a multiple of 8 with one byte per channel.
struct Reduction {
  int sw, sh, dw, dh, bpp;
};

// Mild and steep reductions along either axis and both, grey and colour,
// against the filter worked out in doubles: steep ones average boxes of
// source pixels first, and must stay as close.
class CubicReduction : public testing::TestWithParam<Reduction> {};

TEST_P(CubicReduction, StaysWithinAGreyLevelOfTheExactFilter) {
  const Reduction r = GetParam();
  VK_RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  const int n = r.bpp / 8;
  TestBitmap b;
  ASSERT_EQ(b.Create(r.sw, r.sh, r.bpp, VK_ORDER_BGR, VK_VIEW_TOPLEFT, n == 1 ? grey : nullptr), VK_SUCCESS);
  // Slow waves, a checker of blocks and some noise.
  std::vector<std::vector<double>> src(size_t(n), std::vector<double>(size_t(r.sw) * r.sh));
  // A fixed seed makes the noise, and with it the error limits below, repeatable from run to run.
  unsigned seed = 7;
  for (int y = 0; y < r.sh; ++y)
    for (int x = 0; x < r.sw; ++x)
      for (int c = 0; c < n; ++c) {
        seed = seed * 1103515245u + 12345u;
        // The sum stays between 60 and 244, so clamping doesn't flatten the pattern. The max with
        // 1 guards the block size: a source 3 wide gives 3 / 9 = 0, which would divide by zero.
        const double v = 120 + 60 * std::sin(7.3 * x / r.sw + c) * std::cos(5.1 * y / r.sh) +
                         40 * ((x / std::max(1, r.sw / 9) + y / std::max(1, r.sh / 7)) % 2) + int(seed >> 16) % 25;
        const uint8_t byte = uint8_t(std::clamp(v, 0.0, 255.0));
        b.Row(y)[x * n + c] = byte;
        // The reference gets the truncated byte, not v, so both filters start from identical
        // input.
        src[size_t(c)][size_t(y) * r.sw + x] = byte;
      }
  ASSERT_EQ(V_SizeBitmap(b.get(), r.dw, r.dh, VK_SIZE_BICUBIC), VK_SUCCESS);
  const auto mh = CubicMatrix(r.sw, r.dw), mv = CubicMatrix(r.sh, r.dh);
  int worst = 0;
  double total = 0, edge = 0;
  for (int c = 0; c < n; ++c) {
    // This pass keeps doubles for the full source height; rounding happens once, after the
    // vertical pass.
    std::vector<double> rows(size_t(r.dw) * r.sh, 0.0);  // horizontal pass
    for (int y = 0; y < r.sh; ++y)
      for (int x = 0; x < r.dw; ++x)
        for (int j = 0; j < r.sw; ++j) rows[size_t(y) * r.dw + x] += mh[size_t(x)][size_t(j)] * src[size_t(c)][size_t(y) * r.sw + j];
    for (int y = 0; y < r.dh; ++y)
      for (int x = 0; x < r.dw; ++x) {
        double v = 0;
        for (int j = 0; j < r.sh; ++j) v += mv[size_t(y)][size_t(j)] * rows[size_t(j) * r.dw + x];
        // Negative weights can push a value past 0 or 255 next to a sharp step, so it is clamped
        // as a stored byte must be.
        const int want = int(std::lround(std::clamp(v, 0.0, 255.0)));
        const int d = std::abs(want - b.Row(y)[x * n + c]);
        if (x == r.dw - 1 || y == r.dh - 1) edge = std::max(edge, std::fabs(std::clamp(v, 0.0, 255.0) - b.Row(y)[x * n + c]));
        worst = std::max(worst, d);
        total += d;
      }
  }
  // A level off now and then; one sample of a tiny result may be.
  EXPECT_LE(worst, 2) << r.sw << "x" << r.sh << " -> " << r.dw << "x" << r.dh;
  // The limit is an average error of 0.2 a sample plus 1 in total. A result of 1 x 3 grey pixels
  // may thus be off by 1.6 at most, which allows a single one-level miss.
  EXPECT_LE(total, 0.2 * r.dw * r.dh * n + 1) << r.sw << "x" << r.sh << " -> " << r.dw << "x" << r.dh;
  // The far edge, where a source not a whole number of boxes long ends in a
  // short box, holds as close as the rest, unrounded.
  EXPECT_LE(edge, 0.75) << r.sw << "x" << r.sh << " -> " << r.dw << "x" << r.dh;
}

// Some cases treat the axes very differently: 7 x 9000 to 20 x 1 widens the rows while it folds
// all the lines into one.
INSTANTIATE_TEST_SUITE_P(BitmapResample, CubicReduction,
                         testing::Values(Reduction{300, 200, 200, 150, 8}, Reduction{300, 200, 160, 110, 24},
                                         Reduction{640, 90, 90, 80, 8}, Reduction{90, 640, 80, 90, 24},
                                         Reduction{1200, 300, 100, 290, 24}, Reduction{300, 1200, 290, 100, 8},
                                         Reduction{5000, 40, 37, 30, 24}, Reduction{40, 5000, 30, 37, 8},
                                         Reduction{60000, 2, 36, 3, 24}, Reduction{3, 60000, 2, 36, 8},
                                         Reduction{900, 900, 23, 31, 32}, Reduction{7, 9000, 20, 1, 24},
                                         Reduction{9000, 3, 1, 3, 8}, Reduction{1611, 1611, 10, 10, 8},
                                         Reduction{3310, 700, 20, 40, 24}));

}  // namespace
