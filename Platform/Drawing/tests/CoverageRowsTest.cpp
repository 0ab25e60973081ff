// The vector coverage blend against the pixel-at-a-time one: the same bytes
// for every value, width and tail, and nothing touched outside the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CoverageRows.h"

namespace {

using vkdrw::BlendCoverage24;
using vkdrw::BlendCoverage24Scalar;
using vkdrw::CoverageBlock24;

TEST(CoverageRows, EveryDestinationColourAndCoverageMixLikeThePixelLoop) {
  // One row of 256 pixels whose three bytes are the pixel's index, blended
  // for every colour byte and coverage: all 2^24 (dst, src, a) triples.
  std::vector<uint8_t> dst(256 * 3), vec, ref;
  for (int i = 0; i < 256; ++i) dst[size_t(i) * 3] = dst[size_t(i) * 3 + 1] = dst[size_t(i) * 3 + 2] = uint8_t(i);
  std::vector<uint8_t> cover(256);
  int mismatches = 0;
  for (int src = 0; src < 256; ++src) {
    for (int a = 0; a < 256; ++a) {
      std::fill(cover.begin(), cover.end(), uint8_t(a));
      vec = dst;
      ref = dst;
      // Black as well: it takes a path of its own.
      const bool black = src == 0;
      const uint8_t c0 = uint8_t(src), c1 = black ? 0 : uint8_t(255 - src), c2 = black ? 0 : uint8_t(src ^ 0x5A);
      BlendCoverage24({vec.data(), 0, cover.data(), 0, 256, 1}, c0, c1, c2, 255);
      BlendCoverage24Scalar({ref.data(), 0, cover.data(), 0, 256, 1}, c0, c1, c2, 255);
      if (vec != ref && ++mismatches <= 3) ADD_FAILURE() << "src " << src << " coverage " << a;
      if (src == 1) {  // and every grey level at once
        vec = dst;
        ref = dst;
        BlendCoverage24({vec.data(), 0, cover.data(), 0, 256, 1}, 1, 128, 255, 255);
        BlendCoverage24Scalar({ref.data(), 0, cover.data(), 0, 256, 1}, 1, 128, 255, 255);
        if (vec != ref && ++mismatches <= 3) ADD_FAILURE() << "mixed colour, coverage " << a;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CoverageRows, WidthsTailsAlphasAndBottomUpRows) {
  std::mt19937 rng(7);
  auto byte = [&] { return uint8_t(rng() & 255); };
  constexpr int kGuard = 64;
  struct Case { int height; int64_t direction; int coverageStride; };
  const Case shapes[] = {{1, 1, -1}, {3, 1, -1}, {4, -1, -1}, {5, 1, 0}};
  const uint32_t alphas[] = {255, 254, 128, 1, 0};
  for (const Case& shape : shapes) {
    for (int width = 0; width <= 50; ++width) {
      for (uint32_t alpha : alphas) {
        const int64_t rowBytes = int64_t(width) * 3 + 2 * kGuard;
        std::vector<uint8_t> pixels(size_t(rowBytes * shape.height));
        for (uint8_t& p : pixels) p = byte();
        // Coverage mostly empty or full, as glyph masks are, with edges.
        const int stride = shape.coverageStride < 0 ? width + 3 : 0;
        std::vector<uint8_t> cover(size_t(std::max(1, (stride ? stride : width) * shape.height)));
        for (uint8_t& c : cover) {
          const uint32_t pick = rng() % 4;
          c = pick == 0 ? 0 : pick == 1 ? 255 : byte();
        }
        std::vector<uint8_t> vec = pixels, ref = pixels;
        const int64_t step = shape.direction * rowBytes;
        const size_t firstRow = shape.direction > 0 ? 0 : size_t(shape.height - 1);
        auto block = [&](std::vector<uint8_t>& target) {
          return CoverageBlock24{target.data() + firstRow * size_t(rowBytes) + kGuard, step, cover.data(), stride,
                                 width, shape.height};
        };
        const bool black = width % 3 == 0;
        const uint8_t c0 = black ? 0 : byte(), c1 = black ? 0 : byte(), c2 = black ? 0 : byte();
        BlendCoverage24(block(vec), c0, c1, c2, alpha);
        BlendCoverage24Scalar(block(ref), c0, c1, c2, alpha);
        ASSERT_EQ(vec, ref) << "width " << width << " height " << shape.height << " alpha " << alpha;
        for (int r = 0; r < shape.height; ++r) {
          for (int g = 0; g < kGuard; ++g) {
            ASSERT_EQ(vec[size_t(r * rowBytes + g)], pixels[size_t(r * rowBytes + g)]);
            ASSERT_EQ(vec[size_t((r + 1) * rowBytes - 1 - g)], pixels[size_t((r + 1) * rowBytes - 1 - g)]);
          }
        }
      }
    }
  }
}

// A glyph-like image with empty margins and empty rows, blended through a
// clipped window with its rows' spans (tight or loose), against the pixel
// loop over the whole window without spans.
TEST(CoverageRows, RowSpansOfAClippedImageBlendLikeTheWholeRows) {
  std::mt19937 rng(11);
  auto byte = [&] { return uint8_t(rng() & 255); };
  constexpr int kGuard = 48;
  struct Window { int x0, y0, x1, y1; };
  for (int w = 1; w <= 40; ++w) {
    const int h = 1 + w % 7;
    std::vector<uint8_t> image(size_t(w * h), 0);
    std::vector<int32_t> tight(size_t(2 * h), 0), loose(size_t(2 * h), 0);
    for (int r = 0; r < h; ++r) {
      if (rng() % 5 == 0) continue;  // an empty row: span (0, 0)
      const int first = int(rng() % uint32_t(w));
      const int end = first + 1 + int(rng() % uint32_t(w - first));
      for (int c = first; c < end; ++c) image[size_t(r * w + c)] = rng() % 3 ? byte() : 255;
      image[size_t(r * w + first)] = uint8_t(1 + byte() % 255);
      image[size_t(r * w + end - 1)] = uint8_t(1 + byte() % 255);
      tight[size_t(2 * r)] = first, tight[size_t(2 * r + 1)] = end;
      loose[size_t(2 * r)] = first / 2, loose[size_t(2 * r + 1)] = std::min(w, end + 3);
    }
    const Window windows[] = {{0, 0, w, h}, {w / 3, h / 2, w, h}, {0, 0, (w + 1) / 2, h}, {w / 4, 0, w - w / 4, 1}};
    for (const Window& win : windows) {
      const int bw = win.x1 - win.x0, bh = win.y1 - win.y0;
      if (bw <= 0 || bh <= 0) continue;
      const int64_t rowBytes = int64_t(bw) * 3 + 2 * kGuard;
      std::vector<uint8_t> pixels(size_t(rowBytes * bh));
      for (uint8_t& p : pixels) p = byte();
      for (const std::vector<int32_t>* spans : {&tight, &loose}) {
        for (int colour = 0; colour < 2; ++colour) {
          const uint8_t c0 = colour ? byte() : 0, c1 = colour ? byte() : 0, c2 = colour ? byte() : 0;
          std::vector<uint8_t> vec = pixels, ref = pixels;
          const uint8_t* cover = image.data() + win.y0 * w + win.x0;
          CoverageBlock24 withSpans{vec.data() + kGuard, rowBytes, cover, w, bw, bh};
          withSpans.spans = spans->data() + 2 * win.y0;
          withSpans.spanShift = win.x0;
          BlendCoverage24(withSpans, c0, c1, c2, 255);
          BlendCoverage24Scalar({ref.data() + kGuard, rowBytes, cover, w, bw, bh}, c0, c1, c2, 255);
          ASSERT_EQ(vec, ref) << "width " << w << " window " << win.x0 << "," << win.y0 << " "
                              << (spans == &tight ? "tight" : "loose");
        }
      }
    }
  }
}

// Padded coverage (a glyph image's) is read sixteen bytes at a time: the
// bytes past a row, the next row's or the padding's, must change nothing,
// and narrow rows' overlapping vectors must blend each byte once.
TEST(CoverageRows, PaddedCoverageBlendsLikeThePixelLoopWhateverLiesPastTheRows) {
  std::mt19937 rng(23);
  auto byte = [&] { return uint8_t(rng() & 255); };
  constexpr int kGuard = 48;
  struct Case { int height; int64_t direction; bool spans; };
  const Case shapes[] = {{1, 1, false}, {4, 1, true}, {3, -1, true}, {5, -1, false}};
  const uint32_t alphas[] = {255, 200, 1};
  for (const Case& shape : shapes) {
    for (int width = 1; width <= 52; ++width) {
      for (uint32_t alpha : alphas) {
        for (int colour = 0; colour < 2; ++colour) {
          const int64_t rowBytes = int64_t(width) * 3 + 2 * kGuard;
          std::vector<uint8_t> pixels(size_t(rowBytes * shape.height));
          for (uint8_t& p : pixels) p = byte();
          // Rows back to back, then sixteen bytes of padding that are not
          // zero here: the blend must ignore them as it ignores the next row.
          std::vector<uint8_t> cover(size_t(width * shape.height + 16));
          for (uint8_t& c : cover) {
            const uint32_t pick = rng() % 4;
            c = pick == 0 ? 0 : pick == 1 ? 255 : byte();
          }
          std::vector<int32_t> spans(size_t(2 * shape.height));
          for (int r = 0; r < shape.height; ++r) {
            const int first = int(rng() % uint32_t(width)), end = first + 1 + int(rng() % uint32_t(width - first));
            spans[size_t(2 * r)] = first, spans[size_t(2 * r + 1)] = end;
            if (shape.spans)
              for (int c = 0; c < width; ++c)
                if (c < first || c >= end) cover[size_t(r * width + c)] = 0;
          }
          const uint8_t c0 = colour ? byte() : 0, c1 = colour ? byte() : 0, c2 = colour ? byte() : 0;
          std::vector<uint8_t> vec = pixels, ref = pixels;
          const size_t firstRow = shape.direction > 0 ? 0 : size_t(shape.height - 1);
          const int64_t step = shape.direction * rowBytes;
          CoverageBlock24 padded{vec.data() + firstRow * size_t(rowBytes) + kGuard, step, cover.data(), width,
                                 width, shape.height};
          padded.paddedCoverage = true;
          if (shape.spans) padded.spans = spans.data();
          BlendCoverage24(padded, c0, c1, c2, alpha);
          BlendCoverage24Scalar({ref.data() + firstRow * size_t(rowBytes) + kGuard, step, cover.data(), width, width,
                                 shape.height},
                                c0, c1, c2, alpha);
          ASSERT_EQ(vec, ref) << "width " << width << " height " << shape.height << " alpha " << alpha
                              << (colour ? " colour" : " black") << (shape.spans ? " spans" : "");
        }
      }
    }
  }
}

// Black text over a white page takes a shortcut where a row's pixels are
// all white; a pixel of earlier ink under the row must send it the long way.
TEST(CoverageRows, BlackOverWhiteWithOrWithoutEarlierInkBlendsLikeThePixelLoop) {
  std::mt19937 rng(31);
  for (int width = 1; width <= 40; ++width) {
    for (int ink = -1; ink < 3 * width; ink += ink < 0 ? 1 : 1 + width / 4) {
      for (bool padded : {false, true}) {
        constexpr int kHeight = 3;
        std::vector<uint8_t> pixels(size_t(width * 3 * kHeight), 255);
        if (ink >= 0) pixels[size_t(width * 3 + ink)] = uint8_t(rng() % 255);  // middle row
        std::vector<uint8_t> cover(size_t(width * kHeight + 16));
        for (uint8_t& c : cover) c = uint8_t(rng() % 3 == 0 ? 0 : rng() & 255);
        std::vector<uint8_t> vec = pixels, ref = pixels;
        CoverageBlock24 block{vec.data(), width * 3, cover.data(), width, width, kHeight};
        block.paddedCoverage = padded;
        BlendCoverage24(block, 0, 0, 0, 255);
        BlendCoverage24Scalar({ref.data(), width * 3, cover.data(), width, width, kHeight}, 0, 0, 0, 255);
        ASSERT_EQ(vec, ref) << "width " << width << " ink at " << ink << (padded ? " padded" : "");
      }
    }
  }
}

TEST(CoverageRows, FullCoverageGivesTheColourAndNoneLeavesThePixels) {
  const uint8_t full[20] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const uint8_t none[20] = {};
  std::vector<uint8_t> row(60, 77);
  BlendCoverage24({row.data(), 0, none, 0, 20, 1}, 1, 2, 3, 255);
  EXPECT_EQ(row, std::vector<uint8_t>(60, 77));
  BlendCoverage24({row.data(), 0, full, 0, 20, 1}, 1, 2, 3, 255);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(row[size_t(i) * 3], 1);
    EXPECT_EQ(row[size_t(i) * 3 + 1], 2);
    EXPECT_EQ(row[size_t(i) * 3 + 2], 3);
  }
  // Half-covered white under black rounds to 127 (dst + (src - dst) * a / 255
  // rounded down at the half), under an opaque-at-half colour to 191.
  std::vector<uint8_t> white(60, 255);
  const uint8_t half[20] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                            128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
  BlendCoverage24({white.data(), 0, half, 0, 20, 1}, 0, 0, 0, 255);
  EXPECT_EQ(white, std::vector<uint8_t>(60, 127));
  std::vector<uint8_t> white2(60, 255);
  BlendCoverage24({white2.data(), 0, full, 0, 20, 1}, 0, 0, 0, 128);
  EXPECT_EQ(white2, std::vector<uint8_t>(60, 127));
  std::vector<uint8_t> white3(60, 255);
  BlendCoverage24({white3.data(), 0, half, 0, 20, 1}, 0, 0, 0, 128);
  EXPECT_EQ(white3, std::vector<uint8_t>(60, 191));
}

}  // namespace

// A line's glyph blocks blended in one call: overlapping blocks (order
// counts), empty ones and mixed padding, as the pixel loop of each in turn.
TEST(CoverageRows, ManyBlocksBlendLikeThePixelLoopOfEachInTurn) {
  std::mt19937 rng(41);
  auto byte = [&] { return uint8_t(rng() & 255); };
  constexpr int kWidth = 90, kHeight = 12;
  for (int round = 0; round < 40; ++round) {
    const int64_t step = (round & 1 ? -1 : 1) * int64_t(kWidth) * 3;
    std::vector<uint8_t> pixels(size_t(kWidth * 3 * kHeight));
    for (uint8_t& p : pixels) p = byte();
    std::vector<uint8_t> vec = pixels, ref = pixels;
    uint8_t* firstVec = vec.data() + (round & 1 ? size_t(kHeight - 1) * kWidth * 3 : 0);
    uint8_t* firstRef = ref.data() + (round & 1 ? size_t(kHeight - 1) * kWidth * 3 : 0);
    const int count = 1 + int(rng() % 64);
    std::vector<std::vector<uint8_t>> covers(static_cast<size_t>(count));
    std::vector<CoverageBlock24> vecBlocks, refBlocks;
    for (int i = 0; i < count; ++i) {
      const int w = int(rng() % 20), h = int(rng() % 8);  // zero sizes too
      const int x = int(rng() % uint32_t(kWidth - 20)), y = int(rng() % uint32_t(kHeight - 8));
      covers[size_t(i)].resize(size_t(w * h + 16));
      for (uint8_t& c : covers[size_t(i)]) c = rng() % 3 == 0 ? 0 : byte();
      CoverageBlock24 b{firstVec + y * step + x * 3, step, covers[size_t(i)].data(), w, w, h};
      b.paddedCoverage = round % 4 < 2 || (round % 4 == 2 && i % 2);
      vecBlocks.push_back(b);
      b.first = firstRef + y * step + x * 3;
      refBlocks.push_back(b);
    }
    const bool black = round % 3 == 0;
    const uint8_t c0 = black ? 0 : byte(), c1 = black ? 0 : byte(), c2 = black ? 0 : byte();
    const uint32_t alpha = round % 5 == 0 ? 128 : 255;
    vkdrw::BlendCoverage24Many(vecBlocks.data(), vecBlocks.size(), c0, c1, c2, alpha);
    for (const CoverageBlock24& b : refBlocks) BlendCoverage24Scalar(b, c0, c1, c2, alpha);
    ASSERT_EQ(vec, ref) << "round " << round << " blocks " << count;
  }
}
