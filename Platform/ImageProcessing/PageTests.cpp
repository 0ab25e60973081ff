#include "PageTests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PageInk.h"

namespace vkimgcor {

int InvertedPage(const BITMAPHANDLE& bitmap) {
  std::vector<VK_RECT> rects;
  const int status = RegionRects(bitmap, rects);
  if (status != VK_SUCCESS) return status;
  const int threshold = FixedInkThreshold(bitmap);
  LuminanceReader reader(bitmap);
  std::vector<uint8_t> row(size_t(bitmap.Width));
  int64_t dark = 0, total = 0;
  // Region rectangles come in bands: read each row once per band.
  for (const VK_RECT& r : rects) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      reader.Row(y, row.data());
      for (int32_t x = r.left; x < r.right; ++x) dark += row[size_t(x)] < threshold;
    }
    total += int64_t(r.right - r.left) * (r.bottom - r.top);
  }
  return total > 0 && dark * 2 > total ? 1 : 0;
}

namespace {

struct Box {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> ink;  // 1 = dark
  uint8_t At(int32_t x, int32_t y) const { return ink[size_t(y) * size_t(w) + size_t(x)]; }
};

// How many outer rows (or columns) from one edge are a frame line: the first
// dark-enough line must lie near the edge, and the frame goes on while
// lines stay dark, at most a quarter of the box deep.
int FrameDepth(const Box& box, bool horizontal, bool fromStart) {
  const int lines = horizontal ? box.h : box.w;
  const int length = horizontal ? box.w : box.h;
  const int maxDepth = std::max(1, lines / 4);
  const int nearEdge = std::max(2, lines / 8);
  auto dark = [&](int k) {
    const int line = fromStart ? k : lines - 1 - k;
    int n = 0;
    for (int i = 0; i < length; ++i) n += horizontal ? box.At(i, line) : box.At(line, i);
    return n * 2 >= length;
  };
  int k = 0;
  while (k < nearEdge && k < maxDepth && !dark(k)) ++k;
  if (k >= nearEdge || k >= maxDepth) return 0;
  while (k < maxDepth && dark(k)) ++k;
  return k + 1;  // one more line for the frame's soft edge
}

void MeasureField(const BITMAPHANDLE& b, LuminanceReader& reader, int threshold, VKOMRFIELD& f, uint32_t flags) {
  VK_RECT r = f.Rect;
  ClipToBitmap(b, r);
  Box box;
  box.w = r.right - r.left;
  box.h = r.bottom - r.top;
  box.ink.resize(size_t(box.w) * size_t(box.h));
  std::vector<uint8_t> row(size_t(b.Width));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    reader.Row(y, row.data());
    for (int32_t x = r.left; x < r.right; ++x)
      box.ink[size_t(y - r.top) * size_t(box.w) + size_t(x - r.left)] = row[size_t(x)] < threshold;
  }
  int x0 = FrameDepth(box, false, true), x1 = box.w - FrameDepth(box, false, false);
  int y0 = FrameDepth(box, true, true), y1 = box.h - FrameDepth(box, true, false);
  if (x0 >= x1 || y0 >= y1) { x0 = 0; x1 = box.w; y0 = 0; y1 = box.h; }
  const bool oval = (flags & VK_OMR_FRAME_OVAL) != 0;
  const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
  const double rx = (x1 - x0) / 2.0 * 0.85, ry = (y1 - y0) / 2.0 * 0.85;
  int64_t dark = 0, total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (oval) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy > 1.0) continue;
      }
      ++total;
      dark += box.At(x, y);
    }
  const double fill = total ? double(dark) / double(total) : 0.0;
  double level = 0.20;
  if (flags & VK_OMR_SENS_LOW) level = 0.45;
  else if (flags & VK_OMR_SENS_HIGH) level = 0.06;
  f.Filled = fill >= level ? 1 : 0;
  // Confidence grows with the distance from the decision level.
  const double span = f.Filled ? 1.0 - level : level;
  f.Confidence = int32_t(std::lround(50.0 + 50.0 * std::min(1.0, std::fabs(fill - level) / span)));
}

}  // namespace

int ReadOmrFields(const BITMAPHANDLE& bitmap, VKOMRFIELD* fields, int32_t count, uint32_t flags) {
  // Every field is checked before any is written.
  for (int32_t i = 0; i < count; ++i) {
    const VKOMRFIELD& f = fields[i];
    if (f.uStructSize != sizeof(VKOMRFIELD)) return VK_ERR_INVALID_PARAMETER;
    VK_RECT r = f.Rect;
    if (r.left >= r.right || r.top >= r.bottom || !ClipToBitmap(bitmap, r)) return VK_ERR_INVALID_PARAMETER;
  }
  LuminanceReader reader(bitmap);
  const int threshold = FixedInkThreshold(bitmap);
  for (int32_t i = 0; i < count; ++i) MeasureField(bitmap, reader, threshold, fields[i], flags);
  return VK_SUCCESS;
}

}  // namespace vkimgcor
