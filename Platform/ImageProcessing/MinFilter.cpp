#include "MinFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PageInk.h"
#include "vkstatus.h"

namespace vkimgcor {

namespace {

// A window [s, s + n - 1] is the union of two windows of a power-of-two
// span m <= n, [s, s + m - 1] and [s + n - m, s + n - 1]; spans double in
// log2(n) passes, so large sizes cost little more than small ones.

// dst[x] = src[x + k] over a bit row of `bytes` bytes, zero beyond.
void ShiftBits(const uint8_t* src, uint8_t* dst, int64_t bytes, int64_t k) {
  const int64_t q = k >= 0 ? k / 8 : -((-k + 7) / 8);
  const int r = int(k - q * 8);  // 0..7
  for (int64_t i = 0; i < bytes; ++i) {
    const int64_t j = i + q;
    const unsigned hi = (j >= 0 && j < bytes) ? src[j] : 0u;
    const unsigned lo = (j + 1 >= 0 && j + 1 < bytes) ? src[j + 1] : 0u;
    dst[i] = uint8_t(r ? (hi << r | lo >> (8 - r)) : hi);
  }
}

// Rows of `len` elements, padded with `pad` empty rows on top; row i of the
// result combines rows i .. i + n - 1 of the padded stack (beyond the end:
// empty).
template <class T, class Op>
void WindowAcrossRows(std::vector<T>& rows, size_t len, int64_t count, int n, T empty, Op op) {
  std::vector<T> q(rows), tmp(rows.size());
  auto at = [&](const std::vector<T>& v, int64_t r, size_t x) { return r < count ? v[size_t(r) * len + x] : empty; };
  int span = 1;
  while (span * 2 <= n) {
    for (int64_t r = 0; r < count; ++r)
      for (size_t x = 0; x < len; ++x) tmp[size_t(r) * len + x] = op(q[size_t(r) * len + x], at(q, r + span, x));
    q.swap(tmp);
    span *= 2;
  }
  for (int64_t r = 0; r < count; ++r)
    for (size_t x = 0; x < len; ++x) rows[size_t(r) * len + x] = op(q[size_t(r) * len + x], at(q, r + n - span, x));
}

int MinFilter1(BITMAPHANDLE& b, int n, int a) {
  LuminanceReader reader(b);
  // Work on "ink = 1" bits: the darker palette entry is the ink.
  const bool inkIsZero = reader.IndexLuminance(0) <= reader.IndexLuminance(1);
  const int64_t bytes = (int64_t(b.Width) + 7) / 8;
  const int spare = int(bytes * 8 - b.Width);
  const uint8_t lastMask = uint8_t(0xFF << spare);
  const int64_t h = b.Height;
  // Padded stack: a empty rows, then the rows, dilated across.
  std::vector<uint8_t> rows(size_t((h + a) * bytes), 0);
  // Row work space wide enough that shifting by the window keeps every
  // pixel: work pixel x holds row pixel x - a.
  const int64_t wide = bytes + (n + 7) / 8 + 1;
  std::vector<uint8_t> row(static_cast<size_t>(wide), 0), p(row.size()), t(row.size());
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* src = b.Data + y * b.BytesPerLine;
    for (int64_t i = 0; i < bytes; ++i) row[size_t(i)] = inkIsZero ? uint8_t(~src[i]) : src[i];
    row[size_t(bytes - 1)] &= lastMask;
    ShiftBits(row.data(), p.data(), wide, -a);
    int span = 1;
    while (span * 2 <= n) {
      ShiftBits(p.data(), t.data(), wide, span);
      for (int64_t i = 0; i < wide; ++i) p[size_t(i)] |= t[size_t(i)];
      span *= 2;
    }
    ShiftBits(p.data(), t.data(), wide, n - span);
    // t[x] now covers row pixels x - a .. x - a + n - 1.
    uint8_t* out = rows.data() + size_t((y + a) * bytes);
    for (int64_t i = 0; i < bytes; ++i) out[i] = uint8_t(t[size_t(i)] | p[size_t(i)]);
  }
  WindowAcrossRows<uint8_t>(rows, size_t(bytes), h + a, n, uint8_t(0),
                            [](uint8_t x, uint8_t y) { return uint8_t(x | y); });
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* dst = b.Data + y * b.BytesPerLine;
    const uint8_t* ink = rows.data() + size_t(y * bytes);
    for (int64_t i = 0; i < bytes; ++i) {
      const uint8_t v = inkIsZero ? uint8_t(~ink[i]) : ink[i];
      dst[i] = i == bytes - 1 ? uint8_t((v & lastMask) | (dst[i] & ~lastMask)) : v;
    }
  }
  return VK_SUCCESS;
}

int MinFilter8(BITMAPHANDLE& b, int n, int a) {
  LuminanceReader reader(b);
  // Key = luminance, then index: the minimum key is the darkest entry, and
  // its low byte gives the index back. Grey ramps keep their order.
  uint16_t key[256];
  for (int i = 0; i < 256; ++i) key[i] = uint16_t(reader.IndexLuminance(i) << 8 | i);
  const int64_t w = b.Width, h = b.Height;
  const uint16_t empty = 0xFFFF;
  auto minOp = [](uint16_t x, uint16_t y) { return std::min(x, y); };
  std::vector<uint16_t> rows(size_t((h + a) * w), empty);
  std::vector<uint16_t> p(size_t(w + a + n), empty), t(p.size());
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* src = b.Data + y * b.BytesPerLine;
    std::fill(p.begin(), p.end(), empty);
    for (int64_t x = 0; x < w; ++x) p[size_t(x + a)] = key[src[x]];
    const size_t len = p.size();
    int span = 1;
    while (span * 2 <= n) {
      for (size_t x = 0; x < len; ++x) t[x] = std::min(p[x], x + span < len ? p[x + span] : empty);
      p.swap(t);
      span *= 2;
    }
    uint16_t* out = rows.data() + size_t((y + a) * w);
    for (int64_t x = 0; x < w; ++x) {
      const size_t s = size_t(x), e = size_t(x) + size_t(n - span);
      out[x] = std::min(p[s], e < len ? p[e] : empty);
    }
  }
  WindowAcrossRows<uint16_t>(rows, size_t(w), h + a, n, empty, minOp);
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* dst = b.Data + y * b.BytesPerLine;
    const uint16_t* k = rows.data() + size_t(y * w);
    for (int64_t x = 0; x < w; ++x) dst[x] = uint8_t(k[x] & 0xFF);
  }
  return VK_SUCCESS;
}

}  // namespace

int MinFilter(BITMAPHANDLE& bitmap, int32_t size) {
  const int status = CheckReadable(&bitmap);
  if (status != VK_SUCCESS) return status;
  if (bitmap.BitsPerPixel != 1 && bitmap.BitsPerPixel != 8) return VK_ERR_UNSUPPORTED_DEPTH;
  if (size == 1) return VK_SUCCESS;
  const int a = (size - 1) / 2;
  return bitmap.BitsPerPixel == 1 ? MinFilter1(bitmap, size, a) : MinFilter8(bitmap, size, a);
}

}  // namespace vkimgcor
