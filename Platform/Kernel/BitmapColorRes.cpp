// Colour-depth conversion, grey scale, automatic black and white, halftone.
#include <algorithm>
#include <cmath>
#include <vector>
#include "BitmapPixels.h"
#include "BitmapRegion.h"
#include "PaletteObject.h"
#include "PaletteQuantize.h"

using namespace vkimg;

namespace {

// Tells whether samples carry 16 bits per channel. Convert uses its 16-bit path only if both sides
// pass this test.
bool IsWide(const BITMAPHANDLE& b) {
  return b.BitsPerPixel == 48 || b.BitsPerPixel == 64 || (b.BitsPerPixel == 16 && (b.Flags & VK_BMF_GRAY16));
}

// Every colour the bitmap can show is grey (palette, or every pixel).
int GrayKind(const BITMAPHANDLE& b) {
  // Indexed bitmaps are judged by palette alone, so one coloured entry gives VK_GRAY_NO even if no
  // pixel uses it.
  if (IsIndexedDepth(b.BitsPerPixel)) {
    const int n = ColorCount(b);
    if (IsGrayRamp(b.Palette, n)) return VK_GRAY_ORDERED;
    for (int i = 0; i < n; ++i)
      if (b.Palette[i].rgbRed != b.Palette[i].rgbGreen || b.Palette[i].rgbGreen != b.Palette[i].rgbBlue) return VK_GRAY_NO;
    return VK_GRAY_NOTORDERED;
  }
  if (b.BitsPerPixel == 16 && (b.Flags & VK_BMF_GRAY16)) return VK_GRAY_ORDERED;
  // Without a palette each pixel has to be read. The scan stops at the first one whose channels
  // differ, so a fully grey image costs the most.
  RowConverter rows(b);
  for (int32_t y = 0; y < b.Height; ++y) {
    const uint8_t* px = rows.Read(y);
    for (int32_t x = 0; x < b.Width; ++x, px += 4)
      if (px[0] != px[1] || px[1] != px[2]) return VK_GRAY_NO;
  }
  return VK_GRAY_NOTORDERED;
}

// Floyd-Steinberg over whole rows towards a palette.
class Ditherer {
 public:
  // Each row has one spare slot at either end, and pixel x uses slot x + 1. The first and last
  // pixels can then pass error sideways without a bounds test; what lands in the spare slots is
  // never read.
  explicit Ditherer(int64_t width)
      : width_(width), cur_(static_cast<size_t>(width + 2) * 3, 0), next_(static_cast<size_t>(width + 2) * 3, 0) {}

  void Row(const uint8_t* bgra, const VK_RGBQUAD* pal, PaletteMatcher& matcher, int bpp, uint8_t* out) {
    // What the previous row pushed down becomes the current error, and the other buffer is cleared
    // for the row below. Rows must therefore come in order, from one Ditherer per image.
    std::swap(cur_, next_);
    std::fill(next_.begin(), next_.end(), 0);
    for (int64_t x = 0; x < width_; ++x) {
      // The errors are held in sixteenths, so 8 is added before dividing by 16. The sum is clamped
      // to a byte before the match, which also limits the error passed on.
      int v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(bgra[x * 4 + c] + (cur_[static_cast<size_t>(x + 1) * 3 + c] + 8) / 16, 0, 255);
      const int idx = matcher.Nearest(static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[0]));
      PutRaw(out, bpp, x, static_cast<uint64_t>(idx));
      const int got[3] = {pal[idx].rgbBlue, pal[idx].rgbGreen, pal[idx].rgbRed};
      for (int c = 0; c < 3; ++c) {
        // The weights 7, 3, 5 and 1 add up to 16, so the whole error is handed on. If 100 is
        // matched to 0, the right neighbour receives 700 sixteenths, which it reads as (700 + 8) /
        // 16 = 44.
        const int e = v[c] - got[c];
        cur_[static_cast<size_t>(x + 2) * 3 + c] += e * 7;
        next_[static_cast<size_t>(x) * 3 + c] += e * 3;
        next_[static_cast<size_t>(x + 1) * 3 + c] += e * 5;
        next_[static_cast<size_t>(x + 2) * 3 + c] += e;
      }
    }
  }

 private:
  int64_t width_;
  std::vector<int32_t> cur_, next_;
};

// Carries the transparent colour across a depth change.
void CarryTransparency(const BITMAPHANDLE& src, BITMAPHANDLE& dst, PaletteMatcher* matcher) {
  if (!(src.Flags & VK_BMF_TRANSPARENT)) return;
  uint32_t colour = static_cast<uint32_t>(src.TransparentColor);
  // TransparentColor holds an index for indexed bitmaps and a colour for the others. The index is
  // masked to the depth to stay inside the palette, then replaced by its colour.
  if (IsIndexedDepth(src.BitsPerPixel)) {
    const unsigned idx = colour & 0xFFu & ((1u << src.BitsPerPixel) - 1);
    const VK_RGBQUAD q = src.Palette[idx];
    colour = VK_RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  colour &= 0xFFFFFFu;
  // An indexed target needs an index again, so the nearest entry is taken. It comes from the
  // matcher that placed the pixels, though other colours may have landed on the same entry.
  if (IsIndexedDepth(dst.BitsPerPixel) && matcher) {
    colour = static_cast<uint32_t>(matcher->Nearest(VK_GetRValue(colour), VK_GetGValue(colour), VK_GetBValue(colour)));
  }
  dst.Flags |= VK_BMF_TRANSPARENT;
  dst.TransparentColor = static_cast<int32_t>(colour);
}

// Builds the result in a temporary bitmap and hands it over at the end, so a failure leaves the
// source unchanged. A null dst, or one equal to src, means the source itself is replaced.
int Convert(BITMAPHANDLE* src, BITMAPHANDLE* dst, int bpp, uint32_t flags, const VK_RGBQUAD* userPalette,
            HVKPALETTE hpalette, uint32_t colours) {
  ScopedBitmap scoped;
  BITMAPHANDLE& tmp = scoped.h;
  int status = CreateLike(&tmp, *src, src->Width, src->Height, bpp);
  if (status != VK_SUCCESS) return status;
  tmp.Order = bpp >= 16 ? ((flags & VK_CRF_BYTEORDERBGR) ? VK_ORDER_BGR : VK_ORDER_RGB) : VK_ORDER_BGR;
  int entries = 0;
  if (IsIndexedDepth(bpp)) {
    const int n = 1 << bpp;
    // A count of 0 means the full palette, and larger counts are cut to it: 300 colours at 8 bits
    // become 256.
    const int wanted = colours == 0 ? n : static_cast<int>(std::min<uint32_t>(colours, static_cast<uint32_t>(n)));
    const VkPalette* object = PaletteOf(hpalette);
    std::memset(tmp.Palette, 0, sizeof(VK_RGBQUAD) * kMaxPaletteEntries);
    // The palette source is chosen in this order: the caller's array, the palette object, an
    // optimized palette, a grey ramp if the source is grey, the fixed palette. The array must hold
    // as many entries as are wanted, since its length cannot be checked.
    if ((flags & VK_CRF_USERPALETTE) && userPalette) {
      entries = wanted;
      std::memcpy(tmp.Palette, userPalette, sizeof(VK_RGBQUAD) * static_cast<size_t>(entries));
    } else if (object) {
      entries = std::min(wanted, static_cast<int>(object->entries.size()));
      std::memcpy(tmp.Palette, object->entries.data(), sizeof(VK_RGBQUAD) * static_cast<size_t>(entries));
    } else if (flags & VK_CRF_OPTIMIZEDPALETTE) {
      // Here the colour count takes effect only with VK_CRF_COLORCOUNT; without that flag all n
      // entries may be used.
      entries = OptimizedPalette(*src, (flags & VK_CRF_COLORCOUNT) ? wanted : n, tmp.Palette);
    } else if (!(flags & VK_CRF_FIXEDPALETTE) && GrayKind(*src) != VK_GRAY_NO) {
      FillGrayRamp(tmp.Palette, bpp);
      entries = n;
    } else {
      FixedPalette(tmp.Palette, bpp);
      entries = n;
    }
    for (int i = 0; i < entries; ++i) tmp.Palette[i].rgbReserved = 0;
  }
  tmp.ColorCount = IsIndexedDepth(bpp) ? 1 << bpp : 0;
  const PixelFormat in = FormatOf(*src), out = FormatOf(tmp);
  std::unique_ptr<PaletteMatcher> matcher;
  // The matcher gets the filled entries alone, so the zeroed rest of the palette does not compete
  // as black. At least one entry is passed, in case the chosen palette is empty.
  if (IsIndexedDepth(bpp)) matcher = std::make_unique<PaletteMatcher>(tmp.Palette, std::max(entries, 1));
  const int64_t w = src->Width;
  // Going through 8 bits would lose precision between two wide formats. If either side is narrow,
  // 8-bit rows are enough.
  if (IsWide(*src) && IsWide(tmp)) {
    std::vector<uint16_t> row(static_cast<size_t>(w) * 4);
    for (int32_t y = 0; y < src->Height; ++y) {
      ReadBGRA16(in, RowPtr(*src, y), 0, w, row.data());
      WriteBGRA16(out, matcher.get(), row.data(), w, RowPtr(tmp, y), 0);
    }
  } else {
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    std::unique_ptr<Ditherer> dither;
    // Dithering spreads the error of palette matching, so the flag has no effect on targets
    // without a palette.
    if ((flags & VK_CRF_FLOYDSTEIN) && IsIndexedDepth(bpp)) dither = std::make_unique<Ditherer>(w);
    for (int32_t y = 0; y < src->Height; ++y) {
      ReadBGRA8(in, RowPtr(*src, y), 0, w, row.data());
      if (dither) dither->Row(row.data(), tmp.Palette, *matcher, bpp, RowPtr(tmp, y));
      else WriteBGRA8(out, matcher.get(), row.data(), w, RowPtr(tmp, y), 0);
    }
  }
  // This reads the source's flags, key and palette, so it must run before ReplaceBitmap overwrites
  // the source.
  CarryTransparency(*src, tmp, matcher.get());
  if (dst && dst != src) {
    scoped.MoveTo(dst);
  } else {
    ReplaceBitmap(src, &tmp);
  }
  return VK_SUCCESS;
}

// Luminance rows of the bitmap, 8 bits.
template <class F>
void ForEachLumaRow(const BITMAPHANDLE& b, F&& f) {
  RowConverter rows(b);
  // One buffer serves all rows, so the callback has to use the values before it returns.
  std::vector<uint8_t> luma(static_cast<size_t>(b.Width));
  for (int32_t y = 0; y < b.Height; ++y) {
    const uint8_t* px = rows.Read(y);
    for (int32_t x = 0; x < b.Width; ++x, px += 4) luma[static_cast<size_t>(x)] = Luma8(px[0], px[1], px[2]);
    f(y, luma.data());
  }
}

// A new 1-bit bitmap (index 0 black, 1 white) like b.
int NewBinary(const BITMAPHANDLE& b, BITMAPHANDLE* out) {
  const int status = CreateLike(out, b, b.Width, b.Height, 1);
  if (status != VK_SUCCESS) return status;
  // The callers set bits for white pixels and never clear any, so they count on index 1 being
  // white and on rows that start at zero.
  out->Palette[0] = VK_RGBQUAD{0, 0, 0, 0};
  out->Palette[1] = VK_RGBQUAD{255, 255, 255, 0};
  out->ColorCount = 2;
  return VK_SUCCESS;
}

// Tries each split of the histogram and keeps the one with the greatest variance between the two
// sides. Levels up to the result count as dark and those above it as light.
int OtsuThreshold(const std::vector<uint64_t>& hist) {
  uint64_t total = 0;
  double sumAll = 0;
  for (int i = 0; i < 256; ++i) { total += hist[i]; sumAll += static_cast<double>(i) * hist[i]; }
  double sumBack = 0, best = -1;
  uint64_t back = 0;
  int threshold = 127;
  for (int t = 0; t < 255; ++t) {
    back += hist[t];
    sumBack += static_cast<double>(t) * hist[t];
    // A split with one empty side has no mean there and would divide by zero.
    if (back == 0 || back == total) continue;
    const double wb = static_cast<double>(back), wf = static_cast<double>(total - back);
    const double mb = sumBack / wb, mf = (sumAll - sumBack) / wf;
    const double between = wb * wf * (mb - mf) * (mb - mf);
    // The strict comparison keeps the lowest of equal splits. With 10 pixels at 50 and 10 at 200,
    // every t from 50 to 199 scores the same, and the result is 50.
    if (between > best) { best = between; threshold = t; }
  }
  if (best < 0) {  // one grey level only: keep it on its own side of the middle
    // An image of level 200 gets threshold 199 and turns white; one of level 40 gets 40 and turns
    // black, because the caller tests for greater than.
    for (int i = 0; i < 256; ++i)
      if (hist[i]) return i >= 128 ? i - 1 : i;
  }
  return threshold;
}

const uint8_t kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

VK_API(int) V_ColorResBitmap(pBITMAPHANDLE src, pBITMAPHANDLE dst, uint32_t structSize, int32_t bitsPerPixel,
                             uint32_t flags, const VK_RGBQUAD* palette, HVKPALETTE hpalette, uint32_t colours) {
  if (structSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  // A depth of zero or less is a bad argument, while a positive one that is not handled is
  // reported as unsupported.
  if (!IsSupportedDepth(bitsPerPixel)) return bitsPerPixel <= 0 ? VK_ERR_INVALID_PARAMETER : VK_ERR_UNSUPPORTED_DEPTH;
  // A handle that does not resolve is refused here, because Convert would take it as no palette
  // and silently choose another.
  if (hpalette && !PaletteOf(hpalette)) return VK_ERR_INVALID_PARAMETER;
  // The size is checked again at the new depth, since a bitmap that fits at 1 bit may be too large
  // at 64.
  const int geometry = CheckGeometry(src->Width, src->Height, bitsPerPixel);
  if (geometry != VK_SUCCESS) return geometry;
  return Guard([&] { return Convert(src, dst, bitsPerPixel, flags, palette, hpalette, colours); });
}

VK_API(int) V_GrayScaleBitmap(pBITMAPHANDLE bitmap, int32_t bitsPerPixel) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (bitsPerPixel != 8 && bitsPerPixel != 16) return VK_ERR_UNSUPPORTED_DEPTH;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = CreateLike(&tmp, *bitmap, bitmap->Width, bitmap->Height, bitsPerPixel);
    if (s != VK_SUCCESS) return s;
    if (bitsPerPixel == 8) {
      FillGrayRamp(tmp.Palette, 8);
      tmp.ColorCount = 256;
      // On the grey ramp an index equals its level, so luminance bytes can be stored as pixels
      // directly.
      ForEachLumaRow(*bitmap, [&](int32_t y, const uint8_t* luma) { std::memcpy(RowPtr(tmp, y), luma, static_cast<size_t>(tmp.Width)); });
    } else {
      // The flag marks the samples as 16-bit grey; without it, code such as InvertMask would treat
      // them as 5-5-5 colour.
      tmp.Flags |= VK_BMF_GRAY16;
      const PixelFormat in = FormatOf(*bitmap);
      std::vector<uint16_t> row(static_cast<size_t>(bitmap->Width) * 4);
      for (int32_t y = 0; y < bitmap->Height; ++y) {
        // Reading 16-bit channels keeps the full precision of 48 and 64-bit sources, which
        // ForEachLumaRow would cut to 8 bits.
        ReadBGRA16(in, RowPtr(*bitmap, y), 0, bitmap->Width, row.data());
        uint8_t* out = RowPtr(tmp, y);
        for (int32_t x = 0; x < bitmap->Width; ++x) {
          const uint16_t v = Luma16(row[x * 4u], row[x * 4u + 1], row[x * 4u + 2]);
          out[2 * x] = static_cast<uint8_t>(v);
          out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    // The key described a colour or index of the old pixels, so it is dropped along with them.
    tmp.Flags &= ~VK_BMF_TRANSPARENT;
    ReplaceBitmap(bitmap, &tmp);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_IsGrayScaleBitmap(const BITMAPHANDLE* bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] { return GrayKind(*bitmap); });
}

VK_API(int) V_AutoBinaryBitmap(pBITMAPHANDLE bitmap, uint32_t flags) {
  (void)flags;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    std::vector<uint64_t> hist(256, 0);
    // The threshold depends on the whole image, so one pass gathers the histogram and a second
    // writes the bits. The source stays unchanged until ReplaceBitmap.
    ForEachLumaRow(*bitmap, [&](int32_t, const uint8_t* luma) {
      for (int32_t x = 0; x < bitmap->Width; ++x) ++hist[luma[x]];
    });
    const int threshold = OtsuThreshold(hist);
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = NewBinary(*bitmap, &tmp);
    if (s != VK_SUCCESS) return s;
    ForEachLumaRow(*bitmap, [&](int32_t y, const uint8_t* luma) {
      uint8_t* out = RowPtr(tmp, y);
      // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
      for (int32_t x = 0; x < bitmap->Width; ++x)
        if (luma[x] > threshold) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80u >> (x & 7)));
    });
    ReplaceBitmap(bitmap, &tmp);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_HalfToneBitmap(pBITMAPHANDLE bitmap, uint32_t type) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (type != VK_HT_ORDERED && type != VK_HT_DIFFUSION) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = NewBinary(*bitmap, &tmp);
    if (s != VK_SUCCESS) return s;
    const int64_t w = bitmap->Width;
    // Error rows for diffusion, laid out as in Ditherer but with a single channel. They live
    // outside the callback because the error must last from one row to the next.
    std::vector<int32_t> cur(static_cast<size_t>(w + 2), 0), next(static_cast<size_t>(w + 2), 0);
    ForEachLumaRow(*bitmap, [&](int32_t y, const uint8_t* luma) {
      uint8_t* out = RowPtr(tmp, y);
      if (type == VK_HT_ORDERED) {
        // Both sides are scaled by 64 to stay in integers. Cell 0 gives a limit of 127, so level 2
        // is already white there; cell 63 gives 16192, which needs 254. Levels 0 and 1 are thus
        // black in every cell, and 254 and 255 white.
        for (int64_t x = 0; x < w; ++x)
          if (luma[x] * 64 > (kBayer8[y & 7][x & 7] * 2 + 1) * 255 / 2) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80u >> (x & 7)));
        return;
      }
      std::swap(cur, next);
      std::fill(next.begin(), next.end(), 0);
      for (int64_t x = 0; x < w; ++x) {
        const int v = std::clamp(luma[x] + (cur[static_cast<size_t>(x + 1)] + 8) / 16, 0, 255);
        const int got = v >= 128 ? 255 : 0;
        if (got) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80u >> (x & 7)));
        // A level of 200 becomes white with an error of -55. The right neighbour gets -385
        // sixteenths and is darkened by 23, so the average brightness stays close to the original.
        const int e = v - got;
        cur[static_cast<size_t>(x + 2)] += e * 7;
        next[static_cast<size_t>(x)] += e * 3;
        next[static_cast<size_t>(x + 1)] += e * 5;
        next[static_cast<size_t>(x + 2)] += e;
      }
    });
    ReplaceBitmap(bitmap, &tmp);
    return static_cast<int>(VK_SUCCESS);
  });
}
