// Reading a kernel bitmap as ink: luminance per pixel for any depth this
// library takes, and the page as a mask of dark pixels.
#ifndef VKIMGCOR_PAGEINK_H
#define VKIMGCOR_PAGEINK_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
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
int InkThreshold(const BITMAPHANDLE& bitmap, size_t bands = 0);

namespace pageink_detail {

// Blocks for page-sized buffers; large ones are laid on huge pages where the
// system offers them, so a page's mask faults in a few pages, not thousands.
// Throws std::bad_alloc.
void* AllocatePageBlock(size_t bytes);
void FreePageBlock(void* p) noexcept;

}  // namespace pageink_detail

// An allocator whose resize leaves new elements unset: page-sized buffers
// that are written whole right after are not cleared first (which would
// touch every page of them once more, on one thread).
template <typename T>
struct UnsetOnResize : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetOnResize<U>;
  };
  UnsetOnResize() = default;
  template <typename U>
  UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  T* allocate(size_t n) { return static_cast<T*>(pageink_detail::AllocatePageBlock(n * sizeof(T))); }
  void deallocate(T* p, size_t) noexcept { pageink_detail::FreePageBlock(p); }
};

// Bands of rows a whole-page pass is cut into, each a piece on the band
// threads: `asked` when nonzero (1 where no worker threads may start), else
// by the page's size and the cores; never more than the rows.
size_t PassBands(int64_t pixels, int32_t rows, size_t asked = 0);

// First row of band b of `bands` over `rows` rows (b == bands: the end).
inline int32_t BandRow(int32_t rows, size_t bands, size_t b) {
  return int32_t(int64_t(rows) * int64_t(b) / int64_t(bands));
}

// One byte per pixel, 1 = ink, rows in storage order.
struct InkMask {
  int32_t width = 0;
  int32_t height = 0;
  // Sized unset (resize); assign(n, 0) to clear.
  std::vector<uint8_t, UnsetOnResize<uint8_t>> px;
  uint8_t* Row(int32_t y) { return px.data() + size_t(y) * size_t(width); }
  const uint8_t* Row(int32_t y) const { return px.data() + size_t(y) * size_t(width); }
  uint8_t At(int32_t x, int32_t y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

namespace pageink_detail {

// Bit i set where p[i] is not 0, for the 64 bytes at p.
inline uint64_t InkBits64(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t paper = 0;
  for (int k = 0; k < 4; ++k)
    paper |= uint64_t(uint32_t(_mm_movemask_epi8(
                 _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), zero))))
             << (16 * k);
  return ~paper;
#else
  uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) bits |= uint64_t(p[i] != 0) << i;
  return bits;
#endif
}

inline int LowestBit(uint64_t v) { return __builtin_ctzll(v); }

// Counts the bytes p[from, to) into four tables of 256 laid one after
// another at lanes (their sum is the histogram): sixteen bytes of one value
// (paper, mostly) are counted at once, and with four tables a counter does
// not wait on its own last store.
inline void CountBytes(const uint8_t* p, int32_t from, int32_t to, uint32_t* lanes) {
  uint32_t* c0 = lanes;
  uint32_t* c1 = lanes + 256;
  uint32_t* c2 = lanes + 512;
  uint32_t* c3 = lanes + 768;
  int32_t x = from;
#if defined(__SSE2__)
  for (; x + 16 <= to; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(p[x])))) == 0xFFFF) {
      c0[p[x]] += 16;
      continue;
    }
    for (int32_t k = x; k < x + 16; k += 4) {
      ++c0[p[k]];
      ++c1[p[k + 1]];
      ++c2[p[k + 2]];
      ++c3[p[k + 3]];
    }
  }
#endif
  for (; x + 4 <= to; x += 4) {
    ++c0[p[x]];
    ++c1[p[x + 1]];
    ++c2[p[x + 2]];
    ++c3[p[x + 3]];
  }
  for (; x < to; ++x) ++c0[p[x]];
}

// Walks a row 64 pixels a word: word(x, ink, before) for each word with ink
// or ink just before it, `before` holding bit i when pixel x + i - 1 is
// ink. The last word is padded with paper, so a run reaching the row's end
// ends in it, unless the width is a whole number of words: then the result
// says whether the last pixel is ink.
template <typename W>
bool ForEachInkWord(const uint8_t* row, int32_t width, W word) {
  uint64_t carry = 0;  // pixel x - 1 is ink
  int32_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const uint64_t ink = InkBits64(row + x);
    if (!(ink | carry)) continue;
    word(x, ink, ink << 1 | carry);
    carry = ink >> 63;
  }
  if (x < width) {
    alignas(16) uint8_t tail[64] = {};
    std::memcpy(tail, row + x, size_t(width - x));
    const uint64_t ink = InkBits64(tail);
    if (ink | carry) word(x, ink, ink << 1 | carry);
    return false;
  }
  return carry != 0;
}

}  // namespace pageink_detail

// Calls f(x0, x1) for each run of ink [x0, x1) along a mask row (ink: any
// byte but 0), left to right. A word's run starts and ends alternate, so
// they pair up from the lowest bit.
template <typename F>
void ForEachInkRun(const uint8_t* row, int32_t width, F f) {
  int32_t start = 0;
  bool open = false;
  const bool last = pageink_detail::ForEachInkWord(row, width, [&](int32_t x, uint64_t ink, uint64_t before) {
    uint64_t starts = ink & ~before, ends = ~ink & before;
    if (open) {
      if (!ends) return;
      f(start, x + pageink_detail::LowestBit(ends));
      ends &= ends - 1;
      open = false;
    }
    while (starts) {
      start = x + pageink_detail::LowestBit(starts);
      starts &= starts - 1;
      if (!ends) { open = true; return; }
      f(start, x + pageink_detail::LowestBit(ends));
      ends &= ends - 1;
    }
  });
  if (last) f(start, width);
}

// The number of runs ForEachInkRun finds along the row.
inline int64_t CountRowInkRuns(const uint8_t* row, int32_t width) {
  int64_t n = 0;
  pageink_detail::ForEachInkWord(row, width, [&n](int32_t, uint64_t ink, uint64_t before) {
    n += __builtin_popcountll(ink & ~before);
  });
  return n;
}

// Ink below mid grey (1 bit: the darker palette entry): the measure of the
// page tests, which must not depend on the rest of the page.
int FixedInkThreshold(const BITMAPHANDLE& bitmap);

// `bands` as PassBands takes it.
void BuildInkMask(const BITMAPHANDLE& bitmap, int threshold, InkMask& mask, size_t bands = 0);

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
