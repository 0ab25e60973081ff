// Maximum and median filters of the zone clean-up: the lightest or the
// median value of a size x size window, over the same window as the minimum
// filter. The clean-up uses windows of 2 and 3, so every window is gathered
// directly.
#include <algorithm>
#include <cstring>
#include <vector>

#include "PageInk.h"
#include "vkguard.h"
#include "vkimgcor.h"

namespace {

enum class Rank { Maximum, Median };

int RankFilter(BITMAPHANDLE& b, int32_t size, Rank rank) {
  const int status = vkimgcor::CheckReadable(&b);
  if (status != VK_SUCCESS) return status;
  if (b.BitsPerPixel != 1 && b.BitsPerPixel != 8) return VK_ERR_UNSUPPORTED_DEPTH;
  if (size == 1) return VK_SUCCESS;
  vkimgcor::LuminanceReader reader(b);
  const int64_t w = b.Width, h = b.Height;
  // Key = luminance, then index: ordered by lightness, and the low byte
  // gives the index back.
  std::vector<uint16_t> keys(size_t(w * h));
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = b.Data + y * b.BytesPerLine;
    for (int64_t x = 0; x < w; ++x) {
      const int index = b.BitsPerPixel == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
      keys[size_t(y * w + x)] = uint16_t(reader.IndexLuminance(index) << 8 | index);
    }
  }
  const int a = (size - 1) / 2, z = size / 2;
  std::vector<uint16_t> window;
  window.reserve(size_t(size) * size);
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* row = b.Data + y * b.BytesPerLine;
    for (int64_t x = 0; x < w; ++x) {
      window.clear();
      for (int64_t v = std::max<int64_t>(0, y - a); v <= std::min<int64_t>(h - 1, y + z); ++v)
        for (int64_t u = std::max<int64_t>(0, x - a); u <= std::min<int64_t>(w - 1, x + z); ++u)
          window.push_back(keys[size_t(v * w + u)]);
      uint16_t key;
      if (rank == Rank::Maximum) {
        key = *std::max_element(window.begin(), window.end());
      } else {
        // The lower median: on a tie the darker value wins.
        auto middle = window.begin() + std::ptrdiff_t((window.size() - 1) / 2);
        std::nth_element(window.begin(), middle, window.end());
        key = *middle;
      }
      const int index = key & 0xFF;
      if (b.BitsPerPixel == 1) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = index ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
      } else {
        row[x] = uint8_t(index);
      }
    }
  }
  return VK_SUCCESS;
}

}  // namespace

VK_API(int) V_MaxFilterBitmap(pBITMAPHANDLE bitmap, int32_t size) {
  if (!bitmap || size < 1 || size > 255) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] { return RankFilter(*bitmap, size, Rank::Maximum); });
}

VK_API(int) V_MedianFilterBitmap(pBITMAPHANDLE bitmap, int32_t size) {
  if (!bitmap || size < 1 || size > 255) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] { return RankFilter(*bitmap, size, Rank::Median); });
}
