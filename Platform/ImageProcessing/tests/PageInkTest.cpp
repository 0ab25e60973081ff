// The ink mask of 8-bit pages: each pixel is ink exactly when its palette
// luminance lies below the threshold, for a grey ramp (read sixteen pixels
// at a time) and a reversed ramp, at widths that do not fill whole blocks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PageInk.h"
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

}  // namespace
