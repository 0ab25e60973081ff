// Tone changes in place: contrast/brightness/intensity, inversion, red/blue
// exchange.
#include <algorithm>
#include <cmath>
#include <vector>
#include "BitmapPixels.h"
#include "BitmapRegion.h"

using namespace vkimg;

namespace {

// Applies a per-channel curve (levels 0..max) to colour channels, alpha
// untouched, inside the region (everywhere without one). Indexed bitmaps
// without a region change their palette instead.
void ApplyCurve(BITMAPHANDLE* b, const std::vector<uint8_t>& lut8, const std::vector<uint16_t>& lut16) {
  const int bpp = b->BitsPerPixel;
  // The palette serves every pixel, so changing it would also alter those outside a region. With a
  // region set, indexed bitmaps fall through to the RowConverter at the end, which rewrites just
  // the spans.
  if (IsIndexedDepth(bpp) && !BitmapRegionOf(*b)) {
    for (int i = 0; i < ColorCount(*b); ++i) {
      VK_RGBQUAD& q = b->Palette[i];
      q.rgbBlue = lut8[q.rgbBlue];
      q.rgbGreen = lut8[q.rgbGreen];
      q.rgbRed = lut8[q.rgbRed];
    }
    return;
  }
  if (bpp == 24 || bpp == 32) {
    const int n = bpp / 8;
    ForEachSpan(*b, [&](int32_t y, int32_t x0, int32_t x1) {
      uint8_t* p = RowPtr(*b, y) + static_cast<int64_t>(x0) * n;
      for (int32_t x = x0; x < x1; ++x, p += n) { p[0] = lut8[p[0]]; p[1] = lut8[p[1]]; p[2] = lut8[p[2]]; }
    });
    return;
  }
  const bool gray16 = bpp == 16 && (b->Flags & VK_BMF_GRAY16);
  if (bpp == 48 || bpp == 64 || gray16) {
    // n counts the 16-bit samples per pixel: 1 for grey, 3 at 48 bits, 4 at 64 bits. The step uses
    // n while the lookup uses colours, so the fourth sample of a 64-bit pixel is stepped over.
    const int n = bpp / 16, colours = gray16 ? 1 : 3;
    ForEachSpan(*b, [&](int32_t y, int32_t x0, int32_t x1) {
      uint8_t* p = RowPtr(*b, y) + static_cast<int64_t>(x0) * n * 2;
      for (int32_t x = x0; x < x1; ++x, p += n * 2)
        for (int c = 0; c < colours; ++c) {
          // Samples are stored low byte first and index the table directly, so lut16 must hold
          // 65536 entries whenever this branch runs.
          const uint16_t v = lut16[static_cast<size_t>(p[2 * c] | p[2 * c + 1] << 8)];
          p[2 * c] = static_cast<uint8_t>(v);
          p[2 * c + 1] = static_cast<uint8_t>(v >> 8);
        }
    });
    return;
  }
  RowConverter rows(*b);  // indexed inside a region, 5-5-5
  ForEachSpan(*b, [&](int32_t y, int32_t x0, int32_t x1) {
    uint8_t* px = rows.Read(y, x0, x1 - x0);
    for (int32_t i = 0; i < (x1 - x0) * 4; ++i)
      if (i % 4 != 3) px[i] = lut8[px[i]];
    rows.Write(y, px, x0, x1 - x0);
  });
}

// The settings are in thousandths: brightness scales the level, intensity shifts it by a share of
// max, then contrast stretches it around the middle. For v = 100, max = 255 and contrast 500
// alone, f is 2 and (100 - 127.5) * 2 + 127.5 = 72.5, which rounds to 73.
double Tone(double v, double max, int contrast, int brightness, int intensity) {
  v = v * (1000 + brightness) / 1000.0;
  v += max * intensity / 1000.0;
  const double mid = max / 2.0;
  // Full contrast would divide by zero in the factor below, so it becomes a hard split at the
  // middle.
  if (contrast >= 1000) return v >= mid ? max : 0;
  const double f = contrast > 0 ? 1000.0 / (1000 - contrast) : (1000 + contrast) / 1000.0;
  v = (v - mid) * f + mid;
  // The steps above may leave 0..max, and the callers cast the result to 8 or 16 bits, so the
  // clamp has to come last.
  return std::clamp(std::round(v), 0.0, max);
}

// Flipping the bits of an index gives n - 1 - index. That inverts the colour only if the palette
// is a grey ramp, rising or falling, so both directions are tested.
bool IsOrderedRamp(const BITMAPHANDLE& b) {
  const int n = ColorCount(b);
  if (IsGrayRamp(b.Palette, n)) return true;
  std::vector<VK_RGBQUAD> reversed(b.Palette, b.Palette + n);
  std::reverse(reversed.begin(), reversed.end());
  return IsGrayRamp(reversed.data(), n);
}

// Colour-channel mask of a raw pixel.
uint64_t InvertMask(const BITMAPHANDLE& b) {
  // Bits outside the mask survive the XOR: the top bit of a 5-5-5 pixel and the alpha of 32 and
  // 64-bit pixels. Indexed depths flip the whole index, for example 15 at 4 bits.
  switch (b.BitsPerPixel) {
    case 16: return (b.Flags & VK_BMF_GRAY16) ? 0xFFFFu : 0x7FFFu;
    case 24:
    case 32: return 0xFFFFFFu;
    case 48:
    case 64: return 0xFFFFFFFFFFFFull;
    default: return (1u << b.BitsPerPixel) - 1;
  }
}

}  // namespace

VK_API(int) V_ContBrightIntBitmap(pBITMAPHANDLE bitmap, int32_t contrast, int32_t brightness, int32_t intensity,
                                  uint32_t flags) {
  (void)flags;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  const auto inRange = [](int32_t v) { return v >= -1000 && v <= 1000; };
  if (!inRange(contrast) || !inRange(brightness) || !inRange(intensity)) return VK_ERR_INVALID_PARAMETER;
  // With all three at zero the curve maps each level to itself, so the pixels need no pass.
  if (contrast == 0 && brightness == 0 && intensity == 0) return VK_SUCCESS;
  return Guard([&] {
    std::vector<uint8_t> lut8(256);
    for (int v = 0; v < 256; ++v) lut8[static_cast<size_t>(v)] = static_cast<uint8_t>(Tone(v, 255, contrast, brightness, intensity));
    std::vector<uint16_t> lut16;
    const int bpp = bitmap->BitsPerPixel;
    // This condition must match the 16-bit branch of ApplyCurve, which indexes lut16 without a
    // size check. Other depths leave the table empty and save 65536 evaluations.
    if (bpp == 48 || bpp == 64 || (bpp == 16 && (bitmap->Flags & VK_BMF_GRAY16))) {
      lut16.resize(65536);
      for (int v = 0; v < 65536; ++v)
        lut16[static_cast<size_t>(v)] = static_cast<uint16_t>(Tone(v, 65535, contrast, brightness, intensity));
    }
    ApplyCurve(bitmap, lut8, lut16);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_InvertBitmap(pBITMAPHANDLE bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    const int bpp = bitmap->BitsPerPixel;
    if (IsIndexedDepth(bpp) && !IsOrderedRamp(*bitmap)) {
      // Indices of other palettes do not invert by bits: go by colour.
      RowConverter rows(*bitmap);
      ForEachSpan(*bitmap, [&](int32_t y, int32_t x0, int32_t x1) {
        uint8_t* px = rows.Read(y, x0, x1 - x0);
        for (int32_t i = 0; i < (x1 - x0) * 4; ++i)
          if (i % 4 != 3) px[i] = static_cast<uint8_t>(255 - px[i]);
        rows.Write(y, px, x0, x1 - x0);
      });
      return static_cast<int>(VK_SUCCESS);
    }
    const uint64_t mask = InvertMask(*bitmap);
    // At 16, 32 and 64 bits a pixel can hold bits that must not flip, so flipping whole bytes is
    // ruled out and the masked loop at the end does all the work.
    const bool byBytes = bpp != 16 && bpp != 32 && bpp != 64;
    ForEachSpan(*bitmap, [&](int32_t y, int32_t x0, int32_t x1) {
      uint8_t* row = RowPtr(*bitmap, y);
      int64_t x = x0;
      if (byBytes) {
        // Whole bytes inside the span flip at once; the ends pixel by pixel.
        const int64_t perByte = bpp < 8 ? 8 / bpp : 1;
        const int64_t bytesPerPixel = bpp >= 8 ? bpp / 8 : 1;
        // Single steps run until x reaches a byte boundary. For 1-bit pixels 3 to 19, pixels 3..7
        // go here, byte 1 (pixels 8..15) flips whole, and 16..19 are left for the last loop. From
        // 8 bits up perByte is 1 and this loop does nothing.
        for (; x < x1 && x % perByte; ++x) PutRaw(row, bpp, x, GetRaw(row, bpp, x) ^ mask);
        const int64_t whole = (x1 - x) / perByte;
        uint8_t* p = row + (bpp < 8 ? x / perByte : x * bytesPerPixel);
        for (int64_t i = 0; i < whole * bytesPerPixel; ++i) p[i] = static_cast<uint8_t>(~p[i]);
        x += whole * perByte;
      }
      for (; x < x1; ++x) PutRaw(row, bpp, x, GetRaw(row, bpp, x) ^ mask);
    });
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_SwapColors(pBITMAPHANDLE bitmap, uint32_t flags) {
  (void)flags;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  const int bpp = bitmap->BitsPerPixel;
  if (IsIndexedDepth(bpp)) {
    // Exchanging the palette entries recolours the whole bitmap, and the stored indices stay as
    // they are.
    for (int i = 0; i < ColorCount(*bitmap); ++i) std::swap(bitmap->Palette[i].rgbRed, bitmap->Palette[i].rgbBlue);
    return VK_SUCCESS;
  }
  // A 16-bit grey sample is one number, and exchanging bit groups in it as if it were 5-5-5 would
  // corrupt it.
  if (bpp == 16 && (bitmap->Flags & VK_BMF_GRAY16)) return VK_SUCCESS;
  for (int32_t y = 0; y < bitmap->Height; ++y) {
    uint8_t* row = RowPtr(*bitmap, y);
    for (int32_t x = 0; x < bitmap->Width; ++x) {
      switch (bpp) {
        case 16: {
          uint8_t* p = row + 2 * x;
          const unsigned v = p[0] | p[1] << 8;
          // The middle five bits stay while the low and high five trade places: 0x7C00 becomes
          // 0x001F. Bit 15 comes out as zero.
          const unsigned s = (v & 0x3E0) | (v & 31) << 10 | (v >> 10 & 31);
          p[0] = static_cast<uint8_t>(s);
          p[1] = static_cast<uint8_t>(s >> 8);
          break;
        }
        case 24: case 32: std::swap(row[x * (bpp / 8)], row[x * (bpp / 8) + 2]); break;
        default: {
          // At 48 and 64 bits each channel is two bytes, so bytes 0 and 1 trade with 4 and 5,
          // keeping the byte order within each sample.
          uint8_t* p = row + static_cast<int64_t>(x) * (bpp / 8);
          std::swap(p[0], p[4]);
          std::swap(p[1], p[5]);
          break;
        }
      }
    }
  }
  return VK_SUCCESS;
}
