// Reading a kernel bitmap as ink: luminance per pixel for any depth this
// library takes, and the page as a mask of dark pixels.
#ifndef VKIMGCOR_PAGEINK_H
#define VKIMGCOR_PAGEINK_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkmatrix.h"

namespace vkimgcor {

// VK_SUCCESS when the handle describes pixels we can read: size 284,
// positive dimensions, storage present and large enough for every row, a
// depth of 1, 2, 4, 8, 24 or 32 bits.
int CheckReadable(const BITMAPHANDLE* bitmap);

// Luminance 0 (black) .. 255 (white) of each pixel of a row.
class LuminanceReader {
 public:
  explicit LuminanceReader(const BITMAPHANDLE& bitmap);
  // Writes Width values for stored row `row` (0 <= row < Height).
  void Row(int32_t row, uint8_t* out) const;
  // Luminance of palette index i (indexed depths).
  uint8_t IndexLuminance(int i) const { return lut_[i]; }

 private:
  const BITMAPHANDLE& bitmap_;
  uint8_t lut_[256];
  bool identity_ = false;  // 8 bits whose luminance is the index
  // 1 bit: the eight luminances of each byte value, so rows go a byte at a time.
  uint8_t bytes_[256][8];
};

// Luminance below which a pixel is ink: for 1 bit the darker palette entry,
// for deeper pages Otsu's level of the luminance histogram (kept between
// 64 and 192 so an empty or all-dark page does not flip).
int InkThreshold(const BITMAPHANDLE& bitmap);

// One byte per pixel, 1 = ink, rows in storage order.
struct InkMask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> px;
  uint8_t* Row(int32_t y) { return px.data() + size_t(y) * size_t(width); }
  const uint8_t* Row(int32_t y) const { return px.data() + size_t(y) * size_t(width); }
  uint8_t At(int32_t x, int32_t y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// Calls f(x0, x1) for each run of ink [x0, x1) along a mask row.
template <typename F>
void ForEachInkRun(const uint8_t* row, int32_t width, F f) {
  int32_t x = 0;
  while (x < width) {
    // Paper is most of a page: eight clear pixels are passed at a time.
    uint64_t eight;
    if (x + 8 <= width && (std::memcpy(&eight, row + x, 8), eight == 0)) { x += 8; continue; }
    if (!row[x]) { ++x; continue; }
    const int32_t x0 = x;
    while (x < width && row[x]) ++x;
    f(x0, x);
  }
}

// Ink below mid grey (1 bit: the darker palette entry): the measure of the
// page tests, which must not depend on the rest of the page.
int FixedInkThreshold(const BITMAPHANDLE& bitmap);

void BuildInkMask(const BITMAPHANDLE& bitmap, int threshold, InkMask& mask);

// The mask's rows one at a time, for passes that need only a few of them
// and not a page-sized mask.
class InkRowMaker {
 public:
  InkRowMaker(const BITMAPHANDLE& bitmap, int threshold);
  // Writes Width mask bytes of stored row y, as BuildInkMask stores them.
  void Row(int32_t y, uint8_t* m);

 private:
  const BITMAPHANDLE& bitmap_;
  LuminanceReader reader_;
  int threshold_;
  bool graded_ = false;  // 8 bits whose ink is the indices below the threshold
  uint8_t inked_[256] = {};
  uint8_t bytes_[256][8] = {};
  std::vector<uint8_t> luminance_;
};

// The rectangles of the bitmap's region, clipped to it (the whole bitmap
// when it has none).
int RegionRects(const BITMAPHANDLE& bitmap, std::vector<VK_RECT>& rects);

// Clips the rectangle to the bitmap; false when nothing of it is left.
bool ClipToBitmap(const BITMAPHANDLE& bitmap, VK_RECT& rect);

// Clears the mask outside the rectangles.
void KeepRegion(const std::vector<VK_RECT>& rects, InkMask& mask);

}  // namespace vkimgcor

#endif
