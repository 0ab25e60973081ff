// Re-laying pixels: flips, quarter turns, view perspectives, trimming.
#include "BitmapGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "BitmapRegion.h"

using namespace vkimg;

namespace vkimg {

namespace {

// Tile side in pixels. In a quarter turn neighbouring output pixels come from different source
// rows; working in small squares keeps reusing the same few rows while they are still in the
// cache.
constexpr int64_t kTile = 64;

// Copies with a fixed pixel size so the compiler moves whole pixels.
template <int N>
void RelayoutBytes(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  // The loops cover the destination, so each of its pixels is written exactly once, and m must map
  // all of them inside the source.
  const int64_t W = dst.Width, H = dst.Height;
  const int64_t srcStride = src.BytesPerLine;
  // Source byte offset of dst pixel (c', r') = base + c' * stepC + r' * stepR.
  const int64_t stepC = m.cc * N + m.rc * srcStride;
  // Steps may be negative. For a 100-pixel-wide mirror of 3-byte pixels, c0 is 99 and cc is -1, so
  // base is 297 and stepC is -3.
  const int64_t stepR = m.cr * N + m.rr * srcStride;
  const int64_t base = m.c0 * N + m.r0 * srcStride;
  for (int64_t ty = 0; ty < H; ty += kTile) {
    const int64_t yEnd = std::min(H, ty + kTile);
    for (int64_t tx = 0; tx < W; tx += kTile) {
      const int64_t xEnd = std::min(W, tx + kTile);
      for (int64_t y = ty; y < yEnd; ++y) {
        uint8_t* out = dst.Data + y * dst.BytesPerLine + tx * N;
        const uint8_t* in = src.Data + base + y * stepR + tx * stepC;
        for (int64_t x = tx; x < xEnd; ++x, out += N, in += stepC) std::memcpy(out, in, N);
      }
    }
  }
}

// Handles depths below 8, where several pixels share a byte and cannot be moved with memcpy.
// Source column and row are stepped along with x rather than multiplied out for each pixel.
void RelayoutBits(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  const int bpp = src.BitsPerPixel;
  for (int64_t y = 0; y < dst.Height; ++y) {
    uint8_t* out = RowPtr(dst, y);
    int64_t c = m.c0 + y * m.cr, r = m.r0 + y * m.rr;
    for (int64_t x = 0; x < dst.Width; ++x, c += m.cc, r += m.rc) PutRaw(out, bpp, x, GetRaw(RowPtr(src, r), bpp, c));
  }
}

}  // namespace

// src and dst must have the same depth, as values are moved without conversion. The extent comes
// from dst alone, which lets the same routine serve trimming.
void Relayout(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  // Covers top-to-bottom mirrors and trims: only the row order or the start column differs, so
  // CopyPixels can take a row at once at any depth.
  if (m.cc == 1 && m.rc == 0) {  // rows keep their direction: whole runs
    for (int64_t y = 0; y < dst.Height; ++y)
      CopyPixels(RowPtr(src, m.r0 + y * m.rr), m.c0 + y * m.cr, RowPtr(dst, y), 0, dst.Width, src.BitsPerPixel);
    return;
  }
  switch (src.BitsPerPixel) {
    case 8: RelayoutBytes<1>(src, dst, m); break;
    case 16: RelayoutBytes<2>(src, dst, m); break;
    case 24: RelayoutBytes<3>(src, dst, m); break;
    case 32: RelayoutBytes<4>(src, dst, m); break;
    case 48: RelayoutBytes<6>(src, dst, m); break;
    case 64: RelayoutBytes<8>(src, dst, m); break;
    default: RelayoutBits(src, dst, m); break;
  }
}

// Samples f at three points and takes differences, which is right only if f is linear in both
// coordinates. For a mirror of width 100, f(0, 0) gives column 99 and f(1, 0) gives 98, so c0 = 99
// and cc = -1. f must be plain arithmetic, because (1, 0) lies outside a one-pixel-wide bitmap.
PixelMap PixelMap::From(const std::function<void(int64_t, int64_t, int64_t&, int64_t&)>& f) {
  PixelMap m;
  int64_t c1, r1, c2, r2;
  f(0, 0, m.c0, m.r0);
  f(1, 0, c1, r1);
  f(0, 1, c2, r2);
  m.cc = c1 - m.c0;
  m.rc = r1 - m.r0;
  m.cr = c2 - m.c0;
  m.rr = r2 - m.r0;
  return m;
}

void DisplaySize(const BITMAPHANDLE& b, int64_t& dw, int64_t& dh) {
  // Views 5 to 8 exchange the axes, so stored rows appear as displayed columns and the two sizes
  // change places.
  const bool side = b.ViewPerspective >= 5 && b.ViewPerspective <= 8;
  dw = side ? b.Height : b.Width;
  dh = side ? b.Width : b.Height;
}

// dw and dh are display sizes; in views 5 to 8 the stored width is therefore dh. In view 6 with dw
// = 4 and dh = 3, display pixel (0, 0) is stored at column 0, row 3. A view outside 2 to 8 is
// treated as view 1.
void DisplayToStored(int view, int64_t dw, int64_t dh, int64_t X, int64_t Y, int64_t& c, int64_t& r) {
  switch (view) {
    case 2: c = dw - 1 - X; r = Y; break;
    case 3: c = dw - 1 - X; r = dh - 1 - Y; break;
    case 4: c = X; r = dh - 1 - Y; break;
    case 5: c = Y; r = X; break;
    case 6: c = Y; r = dw - 1 - X; break;
    case 7: c = dh - 1 - Y; r = dw - 1 - X; break;
    case 8: c = dh - 1 - Y; r = X; break;
    default: c = X; r = Y; break;
  }
}

// Exact inverse of DisplayToStored, case by case: in the view 6 example, stored (0, 3) comes back
// as display (0, 0). A change to one switch needs the matching change in the other.
void StoredToDisplay(int view, int64_t dw, int64_t dh, int64_t c, int64_t r, int64_t& X, int64_t& Y) {
  switch (view) {
    case 2: X = dw - 1 - c; Y = r; break;
    case 3: X = dw - 1 - c; Y = dh - 1 - r; break;
    case 4: X = c; Y = dh - 1 - r; break;
    case 5: X = r; Y = c; break;
    case 6: X = dw - 1 - r; Y = c; break;
    case 7: X = dw - 1 - r; Y = dh - 1 - c; break;
    case 8: X = r; Y = dh - 1 - c; break;
    default: X = c; Y = r; break;
  }
}

// Builds the result in a temporary and swaps it in at the end, so a failed allocation leaves the
// bitmap as it was. m has to map the new stored coordinates to the old ones, not the reverse.
int RelayoutInto(BITMAPHANDLE* bitmap, int32_t width, int32_t height, int32_t view, const PixelMap& m,
                 bool swapResolution) {
  ScopedBitmap scoped;
  BITMAPHANDLE& tmp = scoped.h;
  // Full zeroing can be skipped because Relayout writes every pixel; only the padding still has to
  // be cleared.
  int status = CreateLike(&tmp, *bitmap, width, height, bitmap->BitsPerPixel, false);
  if (status != VK_SUCCESS) return status;
  // Must be set before ReplaceBitmap, which compares views and sizes to decide whether the old
  // region is kept.
  tmp.ViewPerspective = view;
  tmp.ColorCount = bitmap->ColorCount;
  Relayout(*bitmap, tmp, m);
  const int32_t xres = bitmap->XResolution, yres = bitmap->YResolution;
  ReplaceBitmap(bitmap, &tmp);
  // After a quarter turn the horizontal axis runs along the former vertical one, so the two
  // resolutions trade places.
  bitmap->XResolution = swapResolution ? yres : xres;
  bitmap->YResolution = swapResolution ? xres : yres;
  return VK_SUCCESS;
}

// quarters must be 1, 2 or 3, counted clockwise; other values would fall into the three-quarter
// case. The result is stored in view 1, so the old view is absorbed into the pixel order.
int QuarterTurn(BITMAPHANDLE* bitmap, int quarters) {
  int64_t dw, dh;
  DisplaySize(*bitmap, dw, dh);
  const int view = bitmap->ViewPerspective;
  const bool swap = quarters % 2 != 0;
  const int64_t nw = swap ? dh : dw, nh = swap ? dw : dh;
  const PixelMap m = PixelMap::From([&](int64_t c, int64_t r, int64_t& sc, int64_t& sr) {
    // New stored = new display (view 1); back to the old display, then storage.
    int64_t X, Y;
    switch (quarters) {
      // The new top-left pixel comes from the old bottom-left one: with dh = 3, new (0, 0) reads
      // display (0, 2).
      case 1: X = r; Y = dh - 1 - c; break;
      case 2: X = dw - 1 - c; Y = dh - 1 - r; break;
      default: X = dw - 1 - r; Y = c; break;
    }
    DisplayToStored(view, dw, dh, X, Y, sc, sr);
  });
  return RelayoutInto(bitmap, static_cast<int32_t>(nw), static_cast<int32_t>(nh), VK_VIEW_TOPLEFT, m, swap);
}

}  // namespace vkimg

namespace {

// Pixels of a fixed size swapped end for end, so the compiler moves whole
// pixels instead of calling memcpy for each.
template <int N>
void ReversePixels(uint8_t* row, int64_t width) {
  uint8_t* l = row;
  uint8_t* r = row + (width - 1) * N;
  // The pointers stop when they meet, so the middle pixel of an odd width stays put and a width of
  // 0 or 1 does nothing.
  for (; l < r; l += N, r -= N) {
    uint8_t a[N], b[N];
    std::memcpy(a, l, N);
    std::memcpy(b, r, N);
    std::memcpy(l, b, N);
    std::memcpy(r, a, N);
  }
}

// Bytes end for end, eight at a time from each end.
void ReverseBytes(uint8_t* row, int64_t width) {
  uint8_t* l = row;
  uint8_t* r = row + width;
  // Sixteen bytes are needed for the two 8-byte windows not to overlap. What remains, at most 15
  // bytes, goes to std::reverse.
  while (r - l >= 16) {
    uint64_t a, b;
    std::memcpy(&a, l, 8);
    std::memcpy(&b, r - 8, 8);
    a = __builtin_bswap64(a);
    b = __builtin_bswap64(b);
    std::memcpy(l, &b, 8);
    std::memcpy(r - 8, &a, 8);
    l += 8;
    r -= 8;
  }
  std::reverse(l, r);
}

#if defined(__x86_64__)
// 3-byte pixels end for end, four from each end at a time. Each side loads
// sixteen bytes of which twelve are pixels; the other four go back as they
// were, so the two sides never touch what is not theirs.
__attribute__((target("ssse3"))) void ReverseTriplesSsse3(uint8_t* row, int64_t width) {
  uint8_t* l = row;
  uint8_t* r = row + width * 3;
  // The right-hand block has its four pixels in bytes 4 to 15. Taking 13, 14, 15 first puts the
  // last pixel in front while its three bytes keep their order. An index of -1 yields zero,
  // leaving room to OR in the kept bytes.
  const __m128i toLeft = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, -1, -1, -1, -1);
  const __m128i toRight = _mm_setr_epi8(-1, -1, -1, -1, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2);
  const __m128i keepHigh = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1);
  const __m128i keepLow = _mm_setr_epi8(-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Two blocks from each end per round; the second pair overlaps nothing
  // the first wrote, as long as 56 bytes are left between the ends.
  while (r - l >= 56) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r - 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + 12));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r - 28));
    const __m128i keepC = _mm_and_si128(c, keepHigh), keepD = _mm_and_si128(d, keepLow);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_or_si128(_mm_shuffle_epi8(b, toLeft), _mm_and_si128(a, keepHigh)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r - 16), _mm_or_si128(_mm_shuffle_epi8(a, toRight), _mm_and_si128(b, keepLow)));
    // The inner pair must be stored after the outer one: the store at l puts the old bytes 12 to
    // 15 back, and this one then replaces them with reversed pixels. In the other order those old
    // bytes would win.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l + 12), _mm_or_si128(_mm_shuffle_epi8(d, toLeft), keepC));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r - 28), _mm_or_si128(_mm_shuffle_epi8(c, toRight), keepD));
    l += 24;
    r -= 24;
  }
  // One block from each end needs 32 bytes, so that the two 16-byte windows stay apart.
  while (r - l >= 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_or_si128(_mm_shuffle_epi8(b, toLeft), _mm_and_si128(a, keepHigh)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r - 16), _mm_or_si128(_mm_shuffle_epi8(a, toRight), _mm_and_si128(b, keepLow)));
    l += 12;
    r -= 12;
  }
  // Fewer than 32 bytes are left, still a whole number of pixels because each round removes a
  // multiple of 3: at most 10 pixels.
  ReversePixels<3>(l, (r - l) / 3);
}
#endif

void ReverseRow(uint8_t* row, int bpp, int64_t width, std::vector<uint8_t>& scratch) {
  switch (bpp) {
    case 8: ReverseBytes(row, width); return;
    case 16: ReversePixels<2>(row, width); return;
    case 24:
#if defined(__x86_64__)
      // Asked at run time, since the SSSE3 routine is compiled for its own target and would be an
      // illegal instruction on a processor without it.
      if (__builtin_cpu_supports("ssse3")) {
        ReverseTriplesSsse3(row, width);
        return;
      }
#endif
      ReversePixels<3>(row, width);
      return;
    case 32: ReversePixels<4>(row, width); return;
    case 48: ReversePixels<6>(row, width); return;
    case 64: ReversePixels<8>(row, width); return;
    default: break;
  }
  const size_t bytes = static_cast<size_t>((width * bpp + 7) / 8);
  // Reversing packed pixels in place would read ones already overwritten, so the row is copied
  // first. The caller's vector is reused from row to row to avoid repeated allocation. Bits after
  // the last pixel keep their values, as PutRaw changes only the pixel addressed.
  scratch.assign(row, row + bytes);
  for (int64_t x = 0; x < width; ++x) PutRaw(row, bpp, x, GetRaw(scratch.data(), bpp, width - 1 - x));
}

// Two rows exchanged in place, sixteen bytes at a time.
void SwapRows(uint8_t* a, uint8_t* b, size_t n) {
  // The two rows must not overlap; both blocks are read before either is written.
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint8_t t[16], u[16];
    std::memcpy(t, a + i, 16);
    std::memcpy(u, b + i, 16);
    std::memcpy(a + i, u, 16);
    std::memcpy(b + i, t, 16);
  }
  for (; i < n; ++i) std::swap(a[i], b[i]);
}

#if defined(__x86_64__)
// The same a cache line at a time, where the processor has 32-byte registers.
__attribute__((target("avx2"))) void SwapRowsAvx2(uint8_t* a, uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), b0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i + 32), b1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i + 32), a1);
  }
  // The remainder, up to 63 bytes, is left to the plain version.
  SwapRows(a + i, b + i, n - i);
}
#endif

// Exchanges complete strides, padding included, so it works at any depth without looking at
// pixels. With an odd height the middle row is not touched.
int MirrorRows(BITMAPHANDLE* b) {
  const size_t n = static_cast<size_t>(b->BytesPerLine);
  void (*swap)(uint8_t*, uint8_t*, size_t) = SwapRows;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) swap = SwapRowsAvx2;
#endif
  for (int64_t top = 0, bottom = b->Height - 1; top < bottom; ++top, --bottom) swap(RowPtr(*b, top), RowPtr(*b, bottom), n);
  return VK_SUCCESS;
}

int MirrorColumns(BITMAPHANDLE* b) {
  std::vector<uint8_t> scratch;
  for (int64_t y = 0; y < b->Height; ++y) ReverseRow(RowPtr(*b, y), b->BitsPerPixel, b->Width, scratch);
  return VK_SUCCESS;
}

bool Sideways(const BITMAPHANDLE& b) { return b.ViewPerspective >= 5 && b.ViewPerspective <= 8; }

}  // namespace

// Turns the displayed picture upside down. In a sideways view the display's vertical axis runs
// along the stored columns, so the columns are mirrored instead of the rows. The view itself does
// not change.
VK_API(int) V_FlipBitmap(pBITMAPHANDLE bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] { return Sideways(*bitmap) ? MirrorColumns(bitmap) : MirrorRows(bitmap); });
}

// Left-to-right counterpart of V_FlipBitmap, with the choice of mirror exchanged.
VK_API(int) V_ReverseBitmap(pBITMAPHANDLE bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] { return Sideways(*bitmap) ? MirrorRows(bitmap) : MirrorColumns(bitmap); });
}

// Changes how the picture is stored while what is displayed stays the same. A null dst, or dst
// equal to src, rewrites src itself; otherwise src is left alone and dst receives a new bitmap.
VK_API(int) V_ChangeBitmapViewPerspective(pBITMAPHANDLE dst, pBITMAPHANDLE src, uint32_t structSize, int32_t view) {
  if (structSize != VK_BITMAPHANDLE_SIZE || view < 1 || view > 8) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  const bool inPlace = !dst || dst == src;
  return Guard([&] {
    int64_t dw, dh;
    DisplaySize(*src, dw, dh);
    const bool side = view >= 5;
    const int64_t nw = side ? dh : dw, nh = side ? dw : dh;
    const int oldView = src->ViewPerspective;
    const PixelMap m = PixelMap::From([&](int64_t c, int64_t r, int64_t& sc, int64_t& sr) {
      int64_t X, Y;
      // Goes from new storage to the display and from there to old storage. From view 1 to view 2
      // at width 100, new column 0 is display column 99, which is old column 99.
      StoredToDisplay(view, dw, dh, c, r, X, Y);
      DisplayToStored(oldView, dw, dh, X, Y, sc, sr);
    });
    if (inPlace) {
      if (view == oldView) return static_cast<int>(VK_SUCCESS);
      // The stored positions are about to move and the region is not moved with them. It is
      // dropped only after the equal-view exit, so a call that changes nothing keeps it.
      DeleteBitmapRegion(src);
      // Zero cross terms mean that rows stay rows. From view 1 to view 3 both rr and cc are -1, so
      // both mirrors run, and their order does not matter.
      if (m.cr == 0 && m.rc == 0) {  // only mirrors: no new storage needed
        if (m.rr < 0) MirrorRows(src);
        if (m.cc < 0) MirrorColumns(src);
        src->ViewPerspective = view;
        return static_cast<int>(VK_SUCCESS);
      }
      return RelayoutInto(src, static_cast<int32_t>(nw), static_cast<int32_t>(nh), view, m, false);
    }
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = CreateLike(&tmp, *src, static_cast<int32_t>(nw), static_cast<int32_t>(nh), src->BitsPerPixel, false);
    if (s != VK_SUCCESS) return s;
    tmp.ViewPerspective = view;
    tmp.ColorCount = src->ColorCount;
    Relayout(*src, tmp, m);
    // Hands the storage to dst without releasing what dst held; the emptied scoped record then
    // frees nothing.
    scoped.MoveTo(dst);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_TrimBitmap(pBITMAPHANDLE bitmap, int32_t left, int32_t top, int32_t width, int32_t height) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  // The rectangle is in stored coordinates, whatever the view, and is cut to the bitmap in place,
  // so later lines use the clipped values. One that misses the bitmap altogether is an error here,
  // not an empty success.
  if (!ClipRect(left, top, width, height, bitmap->Width, bitmap->Height)) return VK_ERR_BAD_POSITION;
  return Guard([&] {
    // New pixel (x, y) comes from (left + x, top + y) with no change of direction, so Relayout
    // copies whole runs.
    const PixelMap m{left, 1, 0, top, 0, 1};
    // A trim to the full size would otherwise keep the region, since ReplaceBitmap carries it over
    // when size and view are unchanged.
    DeleteBitmapRegion(bitmap);
    return RelayoutInto(bitmap, width, height, bitmap->ViewPerspective, m, false);
  });
}
