#include "MinFilter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "PageInk.h"
#include "vkstatus.h"

namespace vkimgcor {

namespace {

// Up to this size rows stream through a ring; larger windows double their
// span pass by pass.
constexpr int kSmallWindow = 8;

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

// Rows of `len` elements (the caller pads empty rows on top); row i of the
// result combines rows i .. i + n - 1 of the padded stack (beyond the end:
// empty).
template <class T, class Op>
void WindowAcrossRows(std::vector<T>& rows, size_t len, int64_t count, int n, Op op) {
  // Rows beyond the end are empty: a window reaching past them keeps the
  // rows it has.
  std::vector<T> q(rows), tmp(rows.size());
  auto combine = [&](const std::vector<T>& from, std::vector<T>& to, int64_t offset) {
    for (int64_t r = 0; r < count; ++r) {
      const T* a = from.data() + size_t(r) * len;
      T* out = to.data() + size_t(r) * len;
      if (r + offset >= count) {
        std::copy(a, a + len, out);
        continue;
      }
      const T* b = from.data() + size_t(r + offset) * len;
      for (size_t x = 0; x < len; ++x) out[x] = op(a[x], b[x]);
    }
  };
  int span = 1;
  while (span * 2 <= n) {
    combine(q, tmp, span);
    q.swap(tmp);
    span *= 2;
  }
  combine(q, rows, n - span);
}

// Small windows stream: each output row combines the n filtered rows around
// it, kept in a ring, so the page is filtered in place without copies of it.
// horizontal(y, out) filters source row y along x; write(y, m) stores the
// result of row y once no later filtered row needs source row y.
template <class T, class Horizontal, class Combine, class Write>
void StreamRows(int64_t h, size_t len, int n, int a, Horizontal horizontal, Combine op, Write write) {
  std::vector<T> ring(size_t(n) * len), acc(len);
  int64_t next = 0;
  for (int64_t y = 0; y < h; ++y) {
    const int64_t last = std::min(h - 1, y + n / 2);
    for (; next <= last; ++next) horizontal(next, ring.data() + size_t(next % n) * len);
    const int64_t first = std::max<int64_t>(0, y - a);
    std::copy_n(ring.data() + size_t(first % n) * len, len, acc.data());
    for (int64_t r = first + 1; r <= last; ++r) {
      const T* row = ring.data() + size_t(r % n) * len;
      for (size_t x = 0; x < len; ++x) acc[x] = op(acc[x], row[x]);
    }
    write(y, acc.data());
  }
}

// dst[x] = src[x + k] over a bit row, |k| < 8, zero beyond.
void ShiftBitsNear(const uint8_t* src, uint8_t* dst, size_t bytes, int k) {
  if (k == 0) {
    std::copy_n(src, bytes, dst);
  } else if (k > 0) {
    for (size_t i = 0; i + 1 < bytes; ++i) dst[i] = uint8_t(src[i] << k | src[i + 1] >> (8 - k));
    dst[bytes - 1] = uint8_t(src[bytes - 1] << k);
  } else {
    const int m = -k;
    dst[0] = uint8_t(src[0] >> m);
    for (size_t i = 1; i < bytes; ++i) dst[i] = uint8_t(src[i] >> m | src[i - 1] << (8 - m));
  }
}

void SmallMinFilter1(BITMAPHANDLE& b, int n, int a) {
  LuminanceReader reader(b);
  const bool inkIsZero = reader.IndexLuminance(0) <= reader.IndexLuminance(1);
  const size_t bytes = (size_t(b.Width) + 7) / 8;
  if (bytes == 0) return;  // callers reject empty bitmaps; keeps the row edits in range
  const int spare = int(bytes * 8 - size_t(b.Width));
  const uint8_t lastMask = uint8_t(0xFF << spare);
  std::vector<uint8_t> ink(bytes), shifted(bytes);
  auto horizontal = [&](int64_t y, uint8_t* out) {
    const uint8_t* src = b.Data + y * b.BytesPerLine;
    for (size_t i = 0; i < bytes; ++i) ink[i] = inkIsZero ? uint8_t(~src[i]) : src[i];
    ink[bytes - 1] &= lastMask;
    std::fill_n(out, bytes, uint8_t(0));
    for (int k = -a; k <= n / 2; ++k) {
      ShiftBitsNear(ink.data(), shifted.data(), bytes, k);
      for (size_t i = 0; i < bytes; ++i) out[i] |= shifted[i];
    }
  };
  auto write = [&](int64_t y, const uint8_t* m) {
    uint8_t* dst = b.Data + y * b.BytesPerLine;
    for (size_t i = 0; i + 1 < bytes; ++i) dst[i] = inkIsZero ? uint8_t(~m[i]) : m[i];
    const uint8_t v = inkIsZero ? uint8_t(~m[bytes - 1]) : m[bytes - 1];
    dst[bytes - 1] = uint8_t((v & lastMask) | (dst[bytes - 1] & ~lastMask));
  };
  StreamRows<uint8_t>(b.Height, bytes, n, a, horizontal, [](uint8_t x, uint8_t y) { return uint8_t(x | y); }, write);
}

// key: index -> key, or null when indexes are compared as they are.
template <class T>
void SmallMinFilterKeys(BITMAPHANDLE& b, int n, int a, const T* key) {
  const size_t w = size_t(b.Width);
  const T empty = std::numeric_limits<T>::max();
  std::vector<T> p(w + size_t(n), empty);
  auto horizontal = [&](int64_t y, T* out) {
    const uint8_t* src = b.Data + y * b.BytesPerLine;
    T* row = p.data() + a;
    if (key) {
      for (size_t x = 0; x < w; ++x) row[x] = key[src[x]];
    } else {
      std::copy_n(src, w, row);  // the indexes are their own keys
    }
    std::copy_n(p.data(), w, out);
    for (int k = 1; k < n; ++k) {
      const T* q = p.data() + k;
      for (size_t x = 0; x < w; ++x) out[x] = std::min(out[x], q[x]);
    }
  };
  auto write = [&](int64_t y, const T* m) {
    uint8_t* dst = b.Data + y * b.BytesPerLine;
    for (size_t x = 0; x < w; ++x) dst[x] = uint8_t(m[x] & 0xFF);
  };
  StreamRows<T>(b.Height, w, n, a, horizontal, [](T x, T y) { return std::min(x, y); }, write);
}

int MinFilter1(BITMAPHANDLE& b, int n, int a) {
  if (n <= kSmallWindow) {
    SmallMinFilter1(b, n, a);
    return VK_SUCCESS;
  }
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
  WindowAcrossRows<uint8_t>(rows, size_t(bytes), h + a, n, [](uint8_t x, uint8_t y) { return uint8_t(x | y); });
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

// Filters keys (ordered like darkness) and writes their low byte back as
// the index.
template <class T>
void MinFilterKeys(BITMAPHANDLE& b, int n, int a, const T* key) {
  const int64_t w = b.Width, h = b.Height;
  const T empty = std::numeric_limits<T>::max();
  std::vector<T> rows(size_t((h + a) * w), empty);
  std::vector<T> p(size_t(w + a + n), empty), t(p.size());
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* src = b.Data + y * b.BytesPerLine;
    std::fill(p.begin(), p.end(), empty);
    for (int64_t x = 0; x < w; ++x) p[size_t(x + a)] = key[src[x]];
    const size_t len = p.size();
    int span = 1;
    while (span * 2 <= n) {
      const size_t inside = len - size_t(span);
      for (size_t x = 0; x < inside; ++x) t[x] = std::min(p[x], p[x + size_t(span)]);
      std::copy(p.begin() + std::ptrdiff_t(inside), p.end(), t.begin() + std::ptrdiff_t(inside));
      p.swap(t);
      span *= 2;
    }
    // p[x] covers work pixels x .. x + span - 1; pixel x's window starts at
    // work pixel x and ends n - 1 further (within p: w + a + n > x + n - 1).
    T* out = rows.data() + size_t((y + a) * w);
    const T* lo = p.data();
    const T* hi = p.data() + (n - span);
    for (int64_t x = 0; x < w; ++x) out[x] = std::min(lo[x], hi[x]);
  }
  WindowAcrossRows<T>(rows, size_t(w), h + a, n, [](T x, T y) { return std::min(x, y); });
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* dst = b.Data + y * b.BytesPerLine;
    const T* k = rows.data() + size_t(y * w);
    for (int64_t x = 0; x < w; ++x) dst[x] = uint8_t(k[x] & 0xFF);
  }
}

int MinFilter8(BITMAPHANDLE& b, int n, int a) {
  LuminanceReader reader(b);
  // A palette whose luminance never falls with the index (grey ramps) lets
  // the indexes themselves be compared, a byte per pixel.
  bool ordered = true;
  for (int i = 1; i < 256 && ordered; ++i) ordered = reader.IndexLuminance(i) >= reader.IndexLuminance(i - 1);
  if (ordered) {
    uint8_t key[256];
    for (int i = 0; i < 256; ++i) key[i] = uint8_t(i);
    if (n <= kSmallWindow) SmallMinFilterKeys<uint8_t>(b, n, a, nullptr);
    else MinFilterKeys<uint8_t>(b, n, a, key);
    return VK_SUCCESS;
  }
  // Otherwise key = luminance, then index: the smallest key is the darkest
  // entry, and its low byte gives the index back.
  uint16_t key[256];
  for (int i = 0; i < 256; ++i) key[i] = uint16_t(reader.IndexLuminance(i) << 8 | i);
  if (n <= kSmallWindow) SmallMinFilterKeys<uint16_t>(b, n, a, key);
  else MinFilterKeys<uint16_t>(b, n, a, key);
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
