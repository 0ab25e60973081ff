/*
 * Reads kernel bitmaps as luminance rows and turns those into a mask of one byte per pixel, 1 for
 * ink. A caller gets a threshold from InkThreshold or FixedInkThreshold and hands it to
 * BuildInkMask, or to an InkRowMaker for single rows; KeepRegion can then clear what lies outside
 * the rectangles from RegionRects. CheckReadable has to come first, because the other functions
 * index by the handle's dimensions and stride unchecked. The reader classes keep a reference to
 * the handle, which must outlive them. Whole-page passes split into row bands that write separate
 * output, so they take no locks.
 */
#include "PageInk.h"

#include <emmintrin.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vkbitmap.h"
#include "vkkrn_threads.h"
#include "vkregion.h"
#include "vkstatus.h"
#include "vkworkthreads.h"

namespace vkimgcor {

namespace pageink_detail {

void* AllocatePageBlock(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t(2) << 20;
  // A mask of 2480 x 3508 bytes (8,699,840) goes this way: the advice covers its first 8 MiB, and
  // the remainder keeps ordinary pages.
  if (bytes >= 2 * kHuge) {
    void* p = nullptr;
    if (posix_memalign(&p, kHuge, bytes) != 0) throw std::bad_alloc();
    // Only advice: where huge pages are off or scarce, small ones serve.
    madvise(p, bytes & ~(kHuge - 1), MADV_HUGEPAGE);
    return p;
  }
#endif
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

// Serves both paths above, as posix_memalign blocks are also released with free.
void FreePageBlock(void* p) noexcept { std::free(p); }

}  // namespace pageink_detail

// With asked 0, 8 cores and 2480 x 3508 pixels the limits are 16, 16 and 33, so 16 bands; 1000 x
// 1000 pixels give 3.
size_t PassBands(int64_t pixels, int32_t rows, size_t asked) {
  // Below this a page is not worth more than one thread.
  constexpr int64_t kPixelsPerBand = int64_t(1) << 18;
  constexpr size_t kMostBands = 16;
  size_t bands = asked;
  if (bands == 0) {
    const size_t cores = size_t(VKThreadToolsManaged::GetCoreCount());
    // Twice the cores, so a band thread busy elsewhere delays less.
    bands = cores > 1 ? std::min<size_t>({2 * cores, kMostBands, size_t(std::max<int64_t>(1, pixels / kPixelsPerBand))}) : 1;
  }
  // Applies to an asked count too, which kMostBands does not limit. The result is at least 1 even
  // for no rows, since BandRow divides by it.
  return std::max<size_t>(1, std::min(bands, size_t(std::max(rows, 1))));
}

int CheckReadable(const BITMAPHANDLE* b) {
  if (!b || b->uStructSize != VK_BITMAPHANDLE_SIZE || b->Width <= 0 || b->Height <= 0)
    return VK_ERR_INVALID_PARAMETER;
  switch (b->BitsPerPixel) {
    case 1: case 2: case 4: case 8: case 24: case 32: break;
    default: return VK_ERR_UNSUPPORTED_DEPTH;
  }
  if (!b->Data) return VK_ERR_NO_BITMAP_DATA;
  // A handle whose stride or size does not hold its rows is refused before
  // anything is read or allocated from its dimensions.
  const int64_t rowBytes = (int64_t(b->Width) * b->BitsPerPixel + 7) / 8;
  if (b->BytesPerLine < rowBytes) return VK_ERR_INVALID_PARAMETER;
  // Multiplied in 64 bits, so a large stride times height cannot wrap and pass.
  if (b->DataSize < int64_t(b->BytesPerLine) * b->Height) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

// A region handle that comes back null or holds no rectangles gives an empty list with VK_SUCCESS,
// and KeepRegion then clears the whole mask.
int RegionRects(const BITMAPHANDLE& b, std::vector<VK_RECT>& rects) {
  rects.clear();
  if (!V_BitmapHasRgn(&b)) {
    rects.push_back(VK_RECT{0, 0, b.Width, b.Height});
    return VK_SUCCESS;
  }
  HVKRGN rgn = nullptr;
  int status = V_GetBitmapRgnHandle(&b, &rgn);
  if (status != VK_SUCCESS) return status;
  const int n = rgn ? V_WinGetRgnRects(rgn, nullptr, 0) : 0;
  if (n > 0) {
    rects.resize(size_t(n));
    if (V_WinGetRgnRects(rgn, rects.data(), n) != n) status = VK_ERR_NO_MEMORY;
  } else if (n < 0) {
    status = VK_ERR_INVALID_PARAMETER;
  }
  if (rgn) V_WinDeleteObject(rgn);
  // Rectangles wholly outside become empty instead of being removed; loops over their rows simply
  // do nothing.
  for (VK_RECT& r : rects)
    if (!ClipToBitmap(b, r)) r = VK_RECT{0, 0, 0, 0};
  return status;
}

// Right and bottom are exclusive. On false the rectangle may be left inverted, so callers must not
// use it as it stands.
bool ClipToBitmap(const BITMAPHANDLE& b, VK_RECT& r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, b.Width);
  r.bottom = std::min(r.bottom, b.Height);
  return r.left < r.right && r.top < r.bottom;
}

// The rectangles must already be clipped, as rows and columns are not checked here. Overlaps do no
// harm: the same pixels are copied twice.
void KeepRegion(const std::vector<VK_RECT>& rects, InkMask& mask) {
  InkMask kept;
  kept.width = mask.width;
  kept.height = mask.height;
  kept.px.assign(mask.px.size(), 0);
  for (const VK_RECT& r : rects)
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::copy(mask.Row(y) + r.left, mask.Row(y) + r.right, kept.Row(y) + r.left);
  mask.px.swap(kept.px);
}

namespace {

// The weights add up to 256 and 128 rounds, so a grey v gives exactly v: (256v + 128) >> 8. The
// identity test on 8-bit palettes relies on this.
uint8_t Luma(int r, int g, int bl) { return uint8_t((r * 77 + g * 150 + bl * 29 + 128) >> 8); }

}  // namespace

LuminanceReader::LuminanceReader(const BITMAPHANDLE& bitmap) : bitmap_(bitmap) {
  const int bpp = bitmap.BitsPerPixel;
  if (bpp <= 8) {
    const int n = 1 << bpp;
    // Without a palette, 2 bits give 0, 85, 170, 255. Entries from n up are 0 and Row's masked
    // indices do not reach them.
    for (int i = 0; i < 256; ++i) {
      if (bitmap.Palette && i < n) {
        const VK_RGBQUAD& q = bitmap.Palette[i];
        lut_[i] = Luma(q.rgbRed, q.rgbGreen, q.rgbBlue);
      } else {
        // The kernel's default palette: a grey ramp, index 0 black.
        lut_[i] = uint8_t(i < n ? i * 255 / (n - 1) : 0);
      }
    }
  } else {
    for (int i = 0; i < 256; ++i) lut_[i] = uint8_t(i);
  }
  if (bpp == 8) {
    identity_ = true;
    for (int i = 0; i < 256 && identity_; ++i) identity_ = lut_[i] == i;
  }
  if (bpp == 1)
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 8; ++k) bytes_[v][k] = lut_[(v >> (7 - k)) & 1];
}

void LuminanceReader::Row(int32_t row, uint8_t* out) const {
  const uint8_t* p = bitmap_.Data + int64_t(row) * bitmap_.BytesPerLine;
  const int32_t w = bitmap_.Width;
  switch (bitmap_.BitsPerPixel) {
    case 1: {
      // Full bytes go through the table, the rest bit by bit so nothing is written past Width: for
      // 10 pixels, one copy, then bits 7 and 6 of the second byte.
      const int32_t whole = w >> 3;
      for (int32_t i = 0; i < whole; ++i) std::memcpy(out + 8 * i, bytes_[p[i]], 8);
      for (int32_t x = whole * 8; x < w; ++x) out[x] = lut_[(p[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    }
    case 2:
      for (int32_t x = 0; x < w; ++x) out[x] = lut_[(p[x >> 2] >> (6 - 2 * (x & 3))) & 3];
      break;
    case 4:
      for (int32_t x = 0; x < w; ++x) out[x] = lut_[(p[x >> 1] >> (4 - 4 * (x & 1))) & 15];
      break;
    case 8:
      if (identity_)
        std::memcpy(out, p, size_t(w));
      else
        for (int32_t x = 0; x < w; ++x) out[x] = lut_[p[x]];
      break;
    default: {
      const int step = bitmap_.BitsPerPixel / 8;
      // Any order but VK_ORDER_RGB is read as blue first; at 32 bits the fourth byte is skipped.
      const bool rgb = bitmap_.Order == VK_ORDER_RGB;
      for (int32_t x = 0; x < w; ++x, p += step)
        out[x] = rgb ? Luma(p[0], p[1], p[2]) : Luma(p[2], p[1], p[0]);
      break;
    }
  }
}

int FixedInkThreshold(const BITMAPHANDLE& bitmap) {
  if (bitmap.BitsPerPixel == 1) {
    LuminanceReader reader(bitmap);
    const int a = reader.IndexLuminance(0), b = reader.IndexLuminance(1);
    // Equal entries cannot be told apart, so 128 decides for the page as a whole: all ink when
    // dark, all paper when light.
    if (a == b) return 128;
    return std::max(a, b);  // the darker entry lies below it
  }
  return 128;
}

int InkThreshold(const BITMAPHANDLE& bitmap, size_t asked) {
  if (bitmap.BitsPerPixel == 1) return FixedInkThreshold(bitmap);
  LuminanceReader reader(bitmap);
  uint64_t hist[256] = {};
  // Every fourth row is plenty for the histogram of a page.
  const int32_t step = bitmap.Height > 64 ? 4 : 1;
  const int32_t sampled = (bitmap.Height + step - 1) / step;
  const size_t bands = PassBands(int64_t(bitmap.Width) * sampled, sampled, asked);
  // Each band counts its own sampled rows; the sums are the same in any split.
  std::vector<uint64_t> counts(bands * 256, 0);
  vk::OnWorkThreads(bands, [&](size_t band) {
    uint64_t* out = counts.data() + band * 256;
    // Bands split the sampled rows, not the page's, so every start is a multiple of step. With 101
    // rows and step 4 there are 26 samples, and the last end, 104, is cut to 101.
    const int32_t from = BandRow(sampled, bands, band) * step, to = std::min(bitmap.Height, BandRow(sampled, bands, band + 1) * step);
    if (bitmap.BitsPerPixel == 8) {
      // The bytes are counted where they lie and mapped through the palette
      // once; four tables, because paper repeats one value and a single
      // table's counter would wait on its own last store.
      std::vector<uint32_t> lanes(4 * 256, 0);
      uint32_t* c0 = lanes.data();
      uint32_t* c1 = c0 + 256;
      uint32_t* c2 = c1 + 256;
      uint32_t* c3 = c2 + 256;
      const int32_t w = bitmap.Width;
      for (int32_t y = from; y < to; y += step) {
        const uint8_t* p = bitmap.Data + int64_t(y) * bitmap.BytesPerLine;
        pageink_detail::CountBytes(p, 0, w, c0);
      }
      // Widened before adding, so the sum of four 32-bit counters cannot overflow.
      for (int i = 0; i < 256; ++i) out[i] = uint64_t(c0[i]) + c1[i] + c2[i] + c3[i];
    } else {
      std::vector<uint8_t> row(size_t(bitmap.Width));
      for (int32_t y = from; y < to; y += step) {
        reader.Row(y, row.data());
        for (uint8_t v : row) ++out[v];
      }
    }
  });
  // Palette entries of equal luminance fall into one bin here.
  for (size_t band = 0; band < bands; ++band)
    for (int i = 0; i < 256; ++i) {
      const uint64_t n = counts[band * 256 + size_t(i)];
      if (bitmap.BitsPerPixel == 8)
        hist[reader.IndexLuminance(i)] += n;
      else
        hist[i] += n;
    }
  uint64_t total = 0;
  double sum = 0;
  for (int i = 0; i < 256; ++i) { total += hist[i]; sum += double(i) * double(hist[i]); }
  double sumB = 0, best = -1;
  uint64_t wB = 0;
  int level = 128;
  for (int t = 0; t < 256; ++t) {
    wB += hist[t];
    if (wB == 0) continue;
    const uint64_t wF = total - wB;
    // No pixels remain above t, and mF would divide by zero. A page of one value stops here with
    // level still 128.
    if (wF == 0) break;
    sumB += double(t) * double(hist[t]);
    const double mB = sumB / double(wB), mF = (sum - sumB) / double(wF);
    const double between = double(wB) * double(wF) * (mB - mF) * (mB - mF);
    // The level is t + 1 because ink is strictly below it. With 10 pixels at 50 and 90 at 200, t =
    // 50 scores 10 * 90 * 150², later splits only tie, and the level 51 is then raised to 64.
    if (between > best) { best = between; level = t + 1; }
  }
  return std::clamp(level, 64, 192);
}

namespace pageink_detail {

// m[x] = p[x] < threshold (1 <= threshold <= 255), sixteen pixels at a time:
// a grey page whose palette is its luminance.
void MaskBelow(const uint8_t* p, int32_t w, int threshold, uint8_t* m) {
  const __m128i level = _mm_set1_epi8(static_cast<char>(threshold));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    // SSE2 has no unsigned byte less-than, so a saturating subtraction stands in: level 128 minus
    // 127 leaves 1, ink, while minus 200 stops at 0, paper.
    const __m128i below = _mm_subs_epu8(level, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), _mm_andnot_si128(_mm_cmpeq_epi8(below, zero), one));
  }
  for (; x < w; ++x) m[x] = p[x] < threshold;
}

}  // namespace pageink_detail

InkRowMaker::InkRowMaker(const BITMAPHANDLE& bitmap, int threshold)
    : bitmap_(bitmap), reader_(bitmap), threshold_(threshold) {
  // Indexed 8-bit and 1-bit pages go straight from their bytes to the mask.
  if (bitmap.BitsPerPixel == 8 || bitmap.BitsPerPixel == 1) {
    for (int i = 0; i < 256; ++i) inked_[i] = reader_.IndexLuminance(i) < threshold;
    // MaskBelow holds the threshold in one byte, where 256 would wrap to 0; values outside the
    // range use the inked_ table.
    graded_ = bitmap.BitsPerPixel == 8 && threshold >= 1 && threshold <= 255;
    // The palette need not be a grey ramp, as long as exactly the indices below the threshold are
    // ink.
    for (int i = 0; i < 256 && graded_; ++i) graded_ = inked_[i] == (i < threshold);
    if (bitmap.BitsPerPixel == 1)
      for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k) bytes_[v][k] = inked_[(v >> (7 - k)) & 1];
    return;
  }
  luminance_.resize(size_t(bitmap.Width));
}

void InkRowMaker::Row(int32_t y, uint8_t* m) {
  const int32_t w = bitmap_.Width;
  const uint8_t* p = bitmap_.Data + int64_t(y) * bitmap_.BytesPerLine;
  if (graded_) {
    pageink_detail::MaskBelow(p, w, threshold_, m);
  } else if (bitmap_.BitsPerPixel == 8) {
    for (int32_t x = 0; x < w; ++x) m[x] = inked_[p[x]];
  } else if (bitmap_.BitsPerPixel == 1) {
    const int32_t whole = w >> 3;
    for (int32_t i = 0; i < whole; ++i) std::memcpy(m + 8 * i, bytes_[p[i]], 8);
    for (int32_t x = whole * 8; x < w; ++x) m[x] = inked_[(p[x >> 3] >> (7 - (x & 7))) & 1];
  } else {
    reader_.Row(y, luminance_.data());
    for (int32_t x = 0; x < w; ++x) m[x] = luminance_[size_t(x)] < threshold_;
  }
}

void BuildInkMask(const BITMAPHANDLE& bitmap, int threshold, InkMask& mask, size_t asked) {
  // Width must be set before the bands run, as mask.Row computes its offsets from it.
  mask.width = bitmap.Width;
  mask.height = bitmap.Height;
  // Every byte is written below: sized without clearing, so each band's
  // thread is the first to touch its pages.
  mask.px.resize(size_t(bitmap.Width) * size_t(bitmap.Height));
  const size_t bands = PassBands(int64_t(bitmap.Width) * bitmap.Height, bitmap.Height, asked);
  vk::OnWorkThreads(bands, [&](size_t band) {
    // One maker per band, because Row writes to the maker's own luminance_ buffer at depths other
    // than 1 and 8.
    InkRowMaker rows(bitmap, threshold);
    // A band ends where the next begins, so each row is written once: 10 rows in 3 bands start at
    // 0, 3 and 6.
    for (int32_t y = BandRow(bitmap.Height, bands, band); y < BandRow(bitmap.Height, bands, band + 1); ++y)
      rows.Row(y, mask.Row(y));
  });
}

}  // namespace vkimgcor
