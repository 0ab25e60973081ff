/*
 * Draws into a caller's bitmap in place, either through 32-bit tiles or straight into its memory.
 * On the tile path Load converts a rectangle and Store writes it back; for palettised depths Store
 * compares against what Load remembered, so that order matters. On the direct path BlendMask and
 * BlendMasks mix one colour through coverage, and SolidSpansFor hands out row addresses. Both find
 * rows through Row, which deals with bottom-up storage. The lookup table and the nearest-colour
 * cache are set up once, by the constructor, which expects a handle that Check has accepted.
 */
#include "BitmapTarget.h"

#include <cstring>

#include "CoverageRows.h"

#include "vkstatus.h"

namespace vkdrw {

namespace {

// x * a / 255 rounded, as pixman computes it.
inline uint32_t Mul255(uint32_t x, uint32_t a) {
  // Holds for x and a in 0..255 and avoids a division: 200 * 128 + 128 = 25728, plus 25728 >> 8 =
  // 100 gives 25828, and >> 8 gives 100.
  const uint32_t t = x * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

// The two products are rounded apart, yet the sum cannot pass 255: at the largest inputs they are
// exactly a and 255 - a.
inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
  return Mul255(src, a) + Mul255(dst, 255 - a);
}

}  // namespace

// Wider than what Check accepts: 4 bits can be read as a source but not drawn into.
bool ReadableDepth(int32_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

void SourcePalette(const BITMAPHANDLE& b, uint32_t lut[256]) {
  // Sets the grey ramp's length. At 4 bits there are 16 entries, so index 5 becomes 5 * 255 / 15 =
  // 85, and indexes past 15 repeat white.
  const int32_t entries = b.BitsPerPixel >= 8 ? 256 : 1 << b.BitsPerPixel;
  for (int32_t i = 0; i < 256; ++i) {
    if (b.Palette && i < 256) {
      const VK_RGBQUAD& q = b.Palette[i];
      lut[i] = 0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    } else {
      // No palette: a grey ramp over the depth's range.
      const uint32_t g = entries > 1 ? uint32_t((i < entries ? i : entries - 1) * 255 / (entries - 1)) : 0;
      lut[i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  }
}

// The first failing test decides the status, so the order of the tests is part of the result. The
// depth is settled before the row size is worked out from it.
int32_t BitmapTarget::Check(const BITMAPHANDLE* b) {
  if (!b) return VK_ERR_INVALID_PARAMETER;
  if (b->uStructSize != 0 && b->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  if (b->BitsPerPixel != 1 && b->BitsPerPixel != 8 && b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (!b->Data) return VK_ERR_NO_BITMAP_DATA;
  if (b->Width <= 0 || b->Height <= 0) return VK_ERR_EMPTY_BITMAP;
  // Bytes a row needs, rounded up and computed in 64 bits so a huge width cannot overflow: 10
  // pixels at 1 bit need (10 + 7) / 8 = 2.
  const int64_t need = (int64_t(b->Width) * b->BitsPerPixel + 7) / 8;
  if (b->BytesPerLine < need) return VK_ERR_INVALID_PARAMETER;
  // A DataSize of zero or less skips this test, leaving the caller to vouch for the buffer's
  // length.
  if (b->DataSize > 0 && b->DataSize < int64_t(b->BytesPerLine) * b->Height) return VK_ERR_INVALID_PARAMETER;
  // Zero is accepted and is drawn as top-left, since Row flips only for the bottom-left value.
  if (b->ViewPerspective != 0 && b->ViewPerspective != VK_VIEW_TOPLEFT &&
      b->ViewPerspective != VK_VIEW_BOTTOMLEFT)
    return VK_ERR_INVALID_PARAMETER;
  return 1;
}

// Keeps the pointer, not a copy, so the handle must outlive this object. The palette is read only
// here; later changes to it are not seen.
BitmapTarget::BitmapTarget(BITMAPHANDLE* b) : bitmap_(b) {
  if (b->BitsPerPixel <= 8) {
    SourcePalette(*b, lut_);
    // Limits which indexes NearestIndex may choose. With a ColorCount of 16 it never writes an
    // index above 15, though Load still looks up whatever index a pixel holds.
    lutSize_ = b->BitsPerPixel == 1 ? 2 : 256;
    if (b->BitsPerPixel == 8 && b->Palette && b->ColorCount > 0 && b->ColorCount < 256)
      lutSize_ = b->ColorCount;
    nearest_.assign(4096, CacheEntry{0, 0, false});
  }
}

// In a bottom-left bitmap of height 10, y = 0 is stored row 9. There is no range check: y must lie
// in 0..Height - 1.
uint8_t* BitmapTarget::Row(int32_t y) const {
  const int32_t row = bitmap_->ViewPerspective == VK_VIEW_BOTTOMLEFT ? bitmap_->Height - 1 - y : y;
  return bitmap_->Data + int64_t(row) * bitmap_->BytesPerLine;
}

void BitmapTarget::Load(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* dst, int32_t stride) {
  const int32_t bpp = bitmap_->BitsPerPixel;
  const bool rgb = bitmap_->Order == VK_ORDER_RGB;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* s = Row(y + r);
    uint32_t* d = dst + int64_t(r) * stride;
    if (bpp == 32) {
      // Straight alpha in the bitmap, premultiplied in the tile.
      s += int64_t(x) * 4;
      for (int32_t i = 0; i < w; ++i, s += 4) {
        // Full alpha needs no multiplication. Otherwise a red of 200 at alpha 128 enters the tile
        // as 100.
        const uint32_t a = s[3];
        const uint32_t red = rgb ? s[0] : s[2], blue = rgb ? s[2] : s[0];
        d[i] = a == 255 ? 0xFF000000u | red << 16 | uint32_t(s[1]) << 8 | blue
                        : a << 24 | Mul255(red, a) << 16 | Mul255(s[1], a) << 8 | Mul255(blue, a);
      }
    } else if (bpp == 24) {
      const int32_t step = 3;
      s += int64_t(x) * step;
      if (rgb) {
        for (int32_t i = 0; i < w; ++i, s += step)
          d[i] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
      } else {
        for (int32_t i = 0; i < w; ++i, s += step)
          d[i] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
      }
    } else if (bpp == 8) {
      s += x;
      for (int32_t i = 0; i < w; ++i) d[i] = lut_[s[i]];
    } else {
      for (int32_t i = 0; i < w; ++i) {
        const int32_t px = x + i;
        // The leftmost pixel is the top bit of its byte: pixel 10 is in byte 1, shifted down by 7
        // - 2 = 5.
        d[i] = lut_[(s[px >> 3] >> (7 - (px & 7))) & 1];
      }
    }
  }
  if (bpp <= 8) {
    // Remember the loaded pixels; the buffer only grows.
    if (loaded_.size() < size_t(w) * size_t(h)) loaded_.resize(size_t(w) * size_t(h));
    // Rows are packed w apart here, whatever stride the tile has; Store needs this width and
    // origin to find a pixel again.
    loadedStride_ = w;
    loadedX_ = x;
    loadedY_ = y;
    for (int32_t r = 0; r < h; ++r)
      std::memcpy(&loaded_[size_t(r) * size_t(w)], dst + int64_t(r) * stride, size_t(w) * 4);
  }
}

void BitmapTarget::WriteIndex(uint8_t* row, int32_t px, uint8_t index) const {
  if (bitmap_->BitsPerPixel == 8) {
    row[px] = index;
  } else {
    // The same bit order as Load reads: pixel 10 gives 0x80 >> 2 = 0x20. The byte's other seven
    // pixels are kept.
    const uint8_t bit = uint8_t(0x80 >> (px & 7));
    row[px >> 3] = index ? uint8_t(row[px >> 3] | bit) : uint8_t(row[px >> 3] & ~bit);
  }
}

// Searches the palette linearly behind a direct-mapped cache. Colours that share a slot overwrite
// each other, which costs a new search but never a wrong index, because the full colour is
// compared.
uint8_t BitmapTarget::NearestIndex(uint32_t rgb) {
  rgb &= 0xFFFFFFu;
  // The product wraps at 32 bits and its top 12 bits pick one of the 4096 slots.
  const uint32_t slot = (rgb * 2654435761u) >> 20;
  CacheEntry& e = nearest_[slot & 4095];
  if (e.valid && e.rgb == rgb) return e.index;
  const int32_t r = int32_t(rgb >> 16), g = int32_t(rgb >> 8 & 255), b = int32_t(rgb & 255);
  int32_t best = 0;
  int64_t bestDist = INT64_MAX;
  for (int32_t i = 0; i < lutSize_; ++i) {
    const int32_t dr = r - int32_t(lut_[i] >> 16 & 255), dg = g - int32_t(lut_[i] >> 8 & 255),
                  db = b - int32_t(lut_[i] & 255);
    // Weighted like perceived brightness so greys map to greys.
    const int64_t dist = int64_t(dr) * dr * 3 + int64_t(dg) * dg * 6 + int64_t(db) * db;
    // The strict comparison gives a tie to the lowest index. An exact match ends the search, as
    // nothing can be nearer.
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
      if (dist == 0) break;
    }
  }
  e = {rgb, uint8_t(best), true};
  return uint8_t(best);
}

void BitmapTarget::Store(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* src, int32_t stride) {
  const int32_t bpp = bitmap_->BitsPerPixel;
  const bool rgb = bitmap_->Order == VK_ORDER_RGB;
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* d = Row(y + r);
    const uint32_t* s = src + int64_t(r) * stride;
    if (bpp == 32) {
      d += int64_t(x) * 4;
      for (int32_t i = 0; i < w; ++i, d += 4) {
        const uint32_t p = s[i], a = p >> 24;
        uint32_t red = p >> 16 & 255, green = p >> 8 & 255, blue = p & 255;
        // Undoes the premultiplication, rounded to nearest before the integer division truncates:
        // 100 at alpha 128 gives (25500 + 64) / 128 = 199. Alpha 0 has no colour to recover and
        // stores zeros. Colour parts must not exceed alpha, or the cast to a byte would wrap.
        if (a != 255) {
          red = a ? (red * 255 + a / 2) / a : 0;
          green = a ? (green * 255 + a / 2) / a : 0;
          blue = a ? (blue * 255 + a / 2) / a : 0;
        }
        d[0] = uint8_t(rgb ? red : blue); d[1] = uint8_t(green); d[2] = uint8_t(rgb ? blue : red); d[3] = uint8_t(a);
      }
      continue;
    }
    if (bpp == 24) {
      const int32_t step = 3;
      d += int64_t(x) * step;
      if (rgb) {
        for (int32_t i = 0; i < w; ++i, d += step) {
          const uint32_t p = s[i];
          d[0] = uint8_t(p >> 16); d[1] = uint8_t(p >> 8); d[2] = uint8_t(p);
        }
      } else {
        for (int32_t i = 0; i < w; ++i, d += step) {
          const uint32_t p = s[i];
          d[0] = uint8_t(p); d[1] = uint8_t(p >> 8); d[2] = uint8_t(p >> 16);
        }
      }
      continue;
    }
    // Finds the same pixel in the remembered rectangle. After a load at (16, 32) of width 64, a
    // store at (20, 33) starts at 1 * 64 + 4 = 68.
    const uint32_t* before =
        &loaded_[size_t(y + r - loadedY_) * size_t(loadedStride_) + size_t(x - loadedX_)];
    for (int32_t i = 0; i < w; ++i) {
      // Where a palette repeats a colour, a new search could swap the index for its twin. The top
      // byte is ignored.
      if (((s[i] ^ before[i]) & 0xFFFFFFu) == 0) continue;  // untouched: keep the index
      WriteIndex(d, x + i, NearestIndex(s[i]));
    }
  }
}

}  // namespace vkdrw

namespace vkdrw {

void BitmapTarget::Prefetch(int32_t x, int32_t y, int32_t w, int32_t h) const {
  // Rows lie pages apart, beyond the hardware prefetcher: ask for them while
  // the coverage is being rasterised, so blending finds them in cache.
  if (w <= 0 || h <= 0) return;
  const int64_t step = bitmap_->BitsPerPixel >= 8 ? bitmap_->BitsPerPixel / 8 : 1;
  // Negative for bottom-up storage, so stepping by it from Row(y) reaches the same addresses as
  // Row(y + r).
  const int64_t down = bitmap_->ViewPerspective == VK_VIEW_BOTTOMLEFT ? -int64_t(bitmap_->BytesPerLine)
                                                                      : int64_t(bitmap_->BytesPerLine);
  const int64_t bytes = int64_t(w) * step;
  const uint8_t* first = Row(y) + int64_t(x) * step;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* p = first + r * down;
    // The second argument asks for the memory with a write in mind. A prefetch is a hint and
    // changes no pixel.
    for (int64_t k = 0; k < bytes; k += 64) __builtin_prefetch(p + k, 1);
  }
}

// When it returns false, `out` is left untouched and the caller has to blend instead.
bool BitmapTarget::SolidSpansFor(const Color& c, SolidSpans& out) const {
  const int32_t bpp = bitmap_->BitsPerPixel;
  if (c.a != 255 || (bpp != 24 && bpp != 32)) return false;
  const bool rgb = bitmap_->Order == VK_ORDER_RGB;
  // In a bottom-left bitmap this is the last row in memory and rowStep is negative, so
  // SolidSpans::Fill needs no case for orientation.
  out.row0 = Row(0);
  out.rowStep = bitmap_->ViewPerspective == VK_VIEW_BOTTOMLEFT ? -int64_t(bitmap_->BytesPerLine)
                                                               : int64_t(bitmap_->BytesPerLine);
  out.bytes = bpp / 8;
  out.pixel[0] = rgb ? c.r : c.b, out.pixel[1] = c.g, out.pixel[2] = rgb ? c.b : c.r, out.pixel[3] = 255;
  return true;
}

void BitmapTarget::BlendMasks(const MaskBlock* blocks, size_t count, const Color& c, bool paddedCoverage) {
  if (count == 0) return;
  // The batch exists for 24 bits only. Other depths, or more blocks than the stack array holds, go
  // one by one in the same order.
  if (bitmap_->BitsPerPixel != 24 || count > kMaxMaskBlocks) {
    for (size_t i = 0; i < count; ++i) {
      const MaskBlock& m = blocks[i];
      BlendMask(m.x, m.y, m.w, m.h, m.mask, m.stride, c, m.spans, m.spanShift, paddedCoverage);
    }
    return;
  }
  const bool rgb = bitmap_->Order == VK_ORDER_RGB;
  const uint8_t c0 = rgb ? c.r : c.b, c1 = c.g, c2 = rgb ? c.b : c.r;
  const int64_t step = bitmap_->ViewPerspective == VK_VIEW_BOTTOMLEFT ? -int64_t(bitmap_->BytesPerLine)
                                                                      : int64_t(bitmap_->BytesPerLine);
  CoverageBlock24 rows[kMaxMaskBlocks];
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const MaskBlock& m = blocks[i];
    // Empty blocks are dropped here, so n may end below count, even at zero, which
    // BlendCoverage24Many accepts.
    if (m.w <= 0 || m.h <= 0) continue;
    rows[n++] = {Row(m.y) + int64_t(m.x) * 3, step, m.mask, m.stride, m.w, m.h, m.spans, m.spanShift, paddedCoverage};
  }
  BlendCoverage24Many(rows, n, c0, c1, c2, c.a);
}

void BitmapTarget::BlendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, int32_t stride,
                             const Color& c, const int32_t* spans, int32_t spanShift, bool paddedCoverage) {
  if (w <= 0 || h <= 0) return;
  const int32_t bpp = bitmap_->BitsPerPixel;
  const bool rgb = bitmap_->Order == VK_ORDER_RGB;
  // Byte order of the colour in memory.
  const uint8_t c0 = rgb ? c.r : c.b, c1 = c.g, c2 = rgb ? c.b : c.r;
  // Only this depth uses `spans`, `spanShift` and `paddedCoverage`; the loops below test each mask
  // byte instead.
  if (bpp == 24) {
    const int64_t step = bitmap_->ViewPerspective == VK_VIEW_BOTTOMLEFT ? -int64_t(bitmap_->BytesPerLine)
                                                                        : int64_t(bitmap_->BytesPerLine);
    const CoverageBlock24 block{Row(y) + int64_t(x) * 3, step, mask, stride, w, h, spans, spanShift, paddedCoverage};
    BlendCoverage24(block, c0, c1, c2, c.a);
    return;
  }
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* m = mask + int64_t(r) * stride;
    uint8_t* row = Row(y + r);
    if (bpp == 32) {  // straight alpha: source over destination
      uint8_t* d = row + int64_t(x) * 4;
      for (int32_t i = 0; i < w; ++i, d += 4) {
        if (!m[i]) continue;
        const uint32_t sa = Mul255(m[i], c.a);
        if (!sa) continue;
        // sa is nonzero here, so the division by oa is defined. With sa = 128 over an opaque
        // pixel, da = 127 and oa = 255; mixing 200 over 100 gives (25600 + 12700 + 127) / 255 =
        // 150.
        const uint32_t da = Mul255(d[3], 255 - sa), oa = sa + da;
        auto mix = [&](uint32_t src, uint32_t dst) { return uint8_t((src * sa + dst * da + oa / 2) / oa); };
        d[0] = mix(c0, d[0]); d[1] = mix(c1, d[1]); d[2] = mix(c2, d[2]); d[3] = uint8_t(oa);
      }
      continue;
    }
    for (int32_t i = 0; i < w; ++i) {
      if (!m[i]) continue;
      const uint32_t a = Mul255(m[i], c.a);
      if (!a) continue;
      const int32_t px = x + i;
      const uint32_t index = bpp == 8 ? row[px] : (row[px >> 3] >> (7 - (px & 7))) & 1;
      // Mixes with the palette colour the pixel shows now, read from the bitmap itself, so no Load
      // is needed first.
      const uint32_t old = lut_[index];
      const uint32_t mixed = Blend(old >> 16 & 255, c.r, a) << 16 | Blend(old >> 8 & 255, c.g, a) << 8 |
                             Blend(old & 255, c.b, a);
      // Coverage too faint to alter the colour leaves the index alone and saves a search.
      if (mixed == (old & 0xFFFFFFu)) continue;
      WriteIndex(row, px, NearestIndex(mixed));
    }
  }
}

}  // namespace vkdrw
