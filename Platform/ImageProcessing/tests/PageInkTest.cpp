// The ink mask of 8-bit pages: each pixel is ink exactly when its palette
// luminance lies below the threshold, for a grey ramp (read sixteen pixels
// at a time) and a reversed ramp, at widths that do not fill whole blocks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PageInk.h"
#include "ZoneResult.h"
#include "vkbitmap.h"

namespace {

struct PageInkCase {
  int32_t width;
  int threshold;
  bool reversed;  // palette index i is grey 255 - i
};

TEST(PageInk, MaskMarksPixelsBelowTheThreshold) {
  const PageInkCase cases[] = {{1, 128, false},   {15, 128, false}, {16, 64, false},  {17, 192, false},
                               {2551, 128, false}, {33, 1, false},   {33, 255, false}, {33, 0, false},
                               {33, 256, false},  {40, 100, true},  {2551, 128, true}};
  std::mt19937 random(80);
  for (const PageInkCase& c : cases) {
    std::vector<VK_RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) {
      const uint8_t grey = static_cast<uint8_t>(c.reversed ? 255 - i : i);
      palette[i] = VK_RGBQUAD{grey, grey, grey, 0};
    }
    BITMAPHANDLE b{};
    ASSERT_EQ(V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, c.width, 3, 8, VK_ORDER_BGR,
                             palette.data(), 1, nullptr, 0),
              1);
    for (int32_t y = 0; y < b.Height; ++y)
      for (int32_t x = 0; x < c.width; ++x) b.Data[int64_t(y) * b.BytesPerLine + x] = static_cast<uint8_t>(random());
    vkimgcor::InkMask mask;
    vkimgcor::BuildInkMask(b, c.threshold, mask);
    ASSERT_EQ(mask.width, c.width);
    ASSERT_EQ(mask.height, 3);
    for (int32_t y = 0; y < b.Height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const int index = b.Data[int64_t(y) * b.BytesPerLine + x];
        const int luminance = c.reversed ? 255 - index : index;
        ASSERT_EQ(mask.At(x, y), luminance < c.threshold ? 1 : 0)
            << "width " << c.width << " threshold " << c.threshold << " at " << x << "," << y;
      }
    V_FreeBitmap(&b);
  }
}

// The page threshold of an 8-bit page, counted on its palette indices, is
// the one its 24-bit twin (each pixel its palette colour) gets pixel by
// pixel; a page of two greys splits just above the darker.
struct ThresholdCase {
  int32_t width, height;
  int palette;  // 0 grey ramp, 1 reversed ramp, 2 colours
  int paper, ink;  // two greys, or -1 for random indices
};

TEST(PageInk, ThresholdOfEightBitPagesMatchesTheirColourTwin) {
  const ThresholdCase cases[] = {{1, 1, 0, -1, -1},      {3, 2, 0, -1, -1},     {4, 65, 0, -1, -1},
                                 {5, 64, 1, -1, -1},     {2551, 70, 0, -1, -1}, {257, 130, 2, -1, -1},
                                 {1001, 300, 0, 180, 100}, {1001, 300, 1, 180, 100}};
  std::mt19937 random(81);
  for (const ThresholdCase& c : cases) {
    std::vector<VK_RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) {
      const uint8_t grey = static_cast<uint8_t>(c.palette == 1 ? 255 - i : i);
      palette[i] = c.palette == 2 ? VK_RGBQUAD{uint8_t(i * 7), uint8_t(i * 13 + 5), uint8_t(255 - i), 0}
                                  : VK_RGBQUAD{grey, grey, grey, 0};
    }
    BITMAPHANDLE b{}, twin{};
    ASSERT_EQ(V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, c.width, c.height, 8, VK_ORDER_BGR,
                             palette.data(), 1, nullptr, 0),
              1);
    ASSERT_EQ(V_CreateBitmap(&twin, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, c.width, c.height, 24,
                             VK_ORDER_BGR, nullptr, 1, nullptr, 0),
              1);
    const auto index = [&](int grey) { return c.palette == 1 ? 255 - grey : grey; };
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const bool inked = (x / 3 + y) % 9 == 0;
        const uint8_t i = static_cast<uint8_t>(c.paper < 0 ? random() : index(inked ? c.ink : c.paper));
        b.Data[int64_t(y) * b.BytesPerLine + x] = i;
        uint8_t* t = twin.Data + int64_t(y) * twin.BytesPerLine + 3 * x;
        t[0] = palette[i].rgbBlue, t[1] = palette[i].rgbGreen, t[2] = palette[i].rgbRed;
      }
    const int level = vkimgcor::InkThreshold(b);
    EXPECT_EQ(level, vkimgcor::InkThreshold(twin)) << c.width << "x" << c.height << " palette " << c.palette;
    if (c.paper >= 0) {
      EXPECT_EQ(level, c.ink + 1) << c.width << "x" << c.height << " palette " << c.palette;
    }
    V_FreeBitmap(&b);
    V_FreeBitmap(&twin);
  }
}

// The cleaned mask exported as a 1-bit bitmap: every pixel is black exactly
// where the mask holds any nonzero byte, at widths around whole bytes, with
// the row padding left white.
TEST(PageInk, CleanedMaskExportsAsItsPixels) {
  const int32_t widths[] = {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 2551};
  const uint8_t values[] = {0, 0, 0, 1, 0x7F, 0x80, 0xFF, 3};  // mostly paper, every bit pattern of ink
  std::mt19937 random(13);
  for (const int32_t width : widths) {
    SCOPED_TRACE(width);
    vkimgcor::InkMask mask;
    mask.width = width;
    mask.height = 5;
    mask.px.resize(size_t(width) * mask.height);
    for (uint8_t& v : mask.px) v = values[random() % 8];
    for (int32_t x = 0; x < width; ++x) mask.px[x] = 0;               // a clear row
    for (int32_t x = 0; x < width; ++x) mask.px[width + x] = 0xFF;    // a full row
    BITMAPHANDLE source{};
    source.XResolution = source.YResolution = 300;
    source.ViewPerspective = VK_VIEW_TOPLEFT;
    for (const size_t bands : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
      SCOPED_TRACE(bands);
      BITMAPHANDLE out;
      ASSERT_EQ(vkimgcor::ExportCleanedBitmap(source, mask, out, bands), VK_SUCCESS);
      ASSERT_EQ(out.BitsPerPixel, 1);
      for (int32_t y = 0; y < mask.height; ++y) {
        const uint8_t* row = out.Data + int64_t(y) * out.BytesPerLine;
        for (int32_t x = 0; x < out.BytesPerLine * 8; ++x) {
          const bool white = (row[x >> 3] >> (7 - (x & 7))) & 1;
          const bool ink = x < width && mask.At(x, y) != 0;
          ASSERT_EQ(white, !ink) << "x " << x << " y " << y;
        }
      }
      V_FreeBitmap(&out);
    }
  }
}

}  // namespace

// The four counting tables of a row sum to its plain histogram at widths
// round the sixteen-byte steps (runs of one value, mixed bytes, an odd start).
TEST(PageInk, CountedBytesAreTheRowsHistogram) {
  std::mt19937 random(11);
  for (const int32_t width : {15, 16, 17, 33})
    for (const int32_t from : {0, 3})
      for (const bool runs : {true, false}) {
        std::vector<uint8_t> row(size_t(from + width) + 16);
        for (size_t i = 0; i < row.size(); ++i) row[i] = runs ? uint8_t(i / 16 % 2 ? 7 : 250) : uint8_t(random());
        std::vector<uint32_t> lanes(4 * 256, 0), want(256, 0);
        vkimgcor::pageink_detail::CountBytes(row.data(), from, from + width, lanes.data());
        for (int32_t x = from; x < from + width; ++x) ++want[row[size_t(x)]];
        for (int v = 0; v < 256; ++v)
          ASSERT_EQ(lanes[v] + lanes[256 + v] + lanes[512 + v] + lanes[768 + v], want[v])
              << width << " from " << from << (runs ? " runs" : " mixed") << " value " << v;
      }
}
