#include "PaletteQuantize.h"

#include <algorithm>
#include <unordered_set>
#include <vector>
#include "BitmapPixels.h"

namespace vkimg {

void FixedPalette(VK_RGBQUAD* pal, int bpp) {
  switch (bpp) {
    case 1:
    case 2: FillGrayRamp(pal, bpp); return;
    case 4: {
      static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                         {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
      for (int i = 0; i < 16; ++i) pal[i] = VK_RGBQUAD{vga[i][2], vga[i][1], vga[i][0], 0};
      return;
    }
    default: {
      int i = 0;
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b, ++i)
            pal[i] = VK_RGBQUAD{static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(r * 51), 0};
      for (int k = 1; i < 256; ++i, ++k) {
        const uint8_t v = static_cast<uint8_t>(k * 255 / 41);
        pal[i] = VK_RGBQUAD{v, v, v, 0};
      }
      return;
    }
  }
}

namespace {

// A box of the 32 x 32 x 32 histogram.
struct Box {
  int lo[3], hi[3];  // inclusive bounds per channel (r, g, b)
  uint64_t count;
};

inline size_t Cell(int r, int g, int b) { return static_cast<size_t>(r << 10 | g << 5 | b); }

void Shrink(Box& box, const std::vector<uint32_t>& hist) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  box.count = 0;
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        const uint32_t n = hist[Cell(r, g, b)];
        if (!n) continue;
        box.count += n;
        const int v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) { lo[c] = std::min(lo[c], v[c]); hi[c] = std::max(hi[c], v[c]); }
      }
  if (box.count) for (int c = 0; c < 3; ++c) { box.lo[c] = lo[c]; box.hi[c] = hi[c]; }
}

int MedianCut(const BITMAPHANDLE& b, int limit, VK_RGBQUAD* pal) {
  std::vector<uint32_t> hist(32768, 0);
  std::vector<uint64_t> sum(32768 * 3, 0);
  RowConverter rows(b);
  for (int32_t y = 0; y < b.Height; ++y) {
    const uint8_t* px = rows.Read(y);
    for (int32_t x = 0; x < b.Width; ++x, px += 4) {
      const size_t cell = Cell(px[2] >> 3, px[1] >> 3, px[0] >> 3);
      if (hist[cell] < UINT32_MAX) ++hist[cell];
      sum[cell * 3] += px[2]; sum[cell * 3 + 1] += px[1]; sum[cell * 3 + 2] += px[0];
    }
  }
  std::vector<Box> boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
  Shrink(boxes[0], hist);
  while (static_cast<int>(boxes.size()) < limit) {
    // Split the box with the longest side among those that can split.
    int pick = -1, axis = 0, longest = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (int c = 0; c < 3; ++c)
        if (boxes[i].hi[c] - boxes[i].lo[c] > longest) { longest = boxes[i].hi[c] - boxes[i].lo[c]; pick = static_cast<int>(i); axis = c; }
    if (pick < 0) break;
    Box& box = boxes[static_cast<size_t>(pick)];
    std::vector<uint64_t> slice(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int bl = box.lo[2]; bl <= box.hi[2]; ++bl) {
          const int v[3] = {r, g, bl};
          slice[static_cast<size_t>(v[axis])] += hist[Cell(r, g, bl)];
        }
    uint64_t acc = 0;
    int cut = box.lo[axis];
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
      acc += slice[static_cast<size_t>(v)];
      cut = v;
      if (acc * 2 >= box.count) break;
    }
    Box other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    Shrink(box, hist);
    Shrink(other, hist);
    if (other.count) boxes.push_back(other);
  }
  int n = 0;
  for (const Box& box : boxes) {
    uint64_t s[3] = {}, count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int bl = box.lo[2]; bl <= box.hi[2]; ++bl) {
          const size_t cell = Cell(r, g, bl);
          count += hist[cell];
          for (int c = 0; c < 3; ++c) s[c] += sum[cell * 3 + static_cast<size_t>(c)];
        }
    if (!count) continue;
    pal[n++] = VK_RGBQUAD{static_cast<uint8_t>((s[2] + count / 2) / count), static_cast<uint8_t>((s[1] + count / 2) / count),
                          static_cast<uint8_t>((s[0] + count / 2) / count), 0};
  }
  return std::max(n, 1);
}

}  // namespace

int OptimizedPalette(const BITMAPHANDLE& b, int limit, VK_RGBQUAD* pal) {
  limit = std::clamp(limit, 1, kMaxPaletteEntries);
  std::unordered_set<uint32_t> seen;
  RowConverter rows(b);
  bool few = true;
  for (int32_t y = 0; y < b.Height && few; ++y) {
    const uint8_t* px = rows.Read(y);
    for (int32_t x = 0; x < b.Width; ++x, px += 4) {
      seen.insert(static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0]);
      if (static_cast<int>(seen.size()) > limit) { few = false; break; }
    }
  }
  if (few) {
    std::vector<uint32_t> colours(seen.begin(), seen.end());
    std::sort(colours.begin(), colours.end());
    int n = 0;
    for (uint32_t c : colours)
      pal[n++] = VK_RGBQUAD{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
    return n;
  }
  return MedianCut(b, limit, pal);
}

}  // namespace vkimg
