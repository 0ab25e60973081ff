// Raster combination of two bitmaps: modified source and destination
// channels joined by an operator, inside the destination's region.
#include <algorithm>
#include <vector>
#include "BitmapPixels.h"
#include "BitmapRegion.h"

using namespace vkimg;

namespace {

// The code packs three fields of four bits: source modifier in bits 0-3, destination modifier in
// bits 4-7, operator in bits 8-11. For example 0x310 gives srcMod 0, dstMod 1 and op 3, which adds
// the inverted destination to the source.
struct Operation {
  unsigned srcMod, dstMod, op;
  static bool Parse(uint32_t code, Operation& out) {
    // out is filled before the range check, so its contents mean something only when Parse returns
    // true.
    out = {code & 0xFu, (code >> 4) & 0xFu, (code >> 8) & 0xFu};
    return (code & ~0xFFFu) == 0 && out.srcMod <= 3 && out.dstMod <= 3 && out.op <= 0xB;
  }
};

// v must not exceed max, or the inversion would wrap around; max is 255 for byte channels and
// 65535 for wide ones.
uint32_t Modify(unsigned mod, uint32_t v, uint32_t max) {
  switch (mod) {
    case 1: return max - v;
    case 2: return 0;
    case 3: return max;
    default: return v;
  }
}

// Works on one channel at a time. Both modifiers run before the operator, so the operator sees
// modified values: with srcMod 2, op 0x0 writes 0 whatever the source holds.
uint32_t Apply(const Operation& o, uint32_t s, uint32_t d, uint32_t max) {
  s = Modify(o.srcMod, s, max);
  d = Modify(o.dstMod, d, max);
  switch (o.op) {
    case 0x0: return s;
    case 0x1: return s | d;
    case 0x2: return s ^ d;
    case 0x3: return std::min(max, s + d);
    case 0x4: return d > s ? d - s : 0;
    case 0x5: return s > d ? s - d : 0;
    // Treats max as 1.0 and rounds to nearest: 128 times 128 at max 255 is (16384 + 127) / 255 =
    // 64.
    case 0x6: return (s * static_cast<uint64_t>(d) + max / 2) / max;
    case 0x7: return s & d;
    // Halves round up, so 0 and 255 average to 128.
    case 0x8: return (s + d + 1) / 2;
    case 0x9: return s > d ? s - d : d - s;
    case 0xA: return std::min(s, d);
    default: return std::max(s, d);
  }
}

// Layouts where the operation can run on stored bytes or bits directly.
enum class RawPath { None, Bytes, BytesKeepAlpha, Bits };

// 8-bit and 1-bit data qualify only if both palettes are grey ramps, because only then can the
// stored index stand for the channel value. Colour depths need the same channel order, so that
// equal byte positions hold equal channels. Depths 2, 4 and 16 go through the BGRA conversion.
RawPath RawPathFor(const BITMAPHANDLE& a, const BITMAPHANDLE& b) {
  if (a.BitsPerPixel != b.BitsPerPixel) return RawPath::None;
  const int bpp = a.BitsPerPixel;
  if (bpp == 24 || bpp == 32) {
    if (a.Order != b.Order) return RawPath::None;
    return bpp == 24 ? RawPath::Bytes : RawPath::BytesKeepAlpha;
  }
  if (bpp == 8 && IsGrayRamp(a.Palette, 256) && IsGrayRamp(b.Palette, 256)) return RawPath::Bytes;
  if (bpp == 1 && IsGrayRamp(a.Palette, 2) && IsGrayRamp(b.Palette, 2)) return RawPath::Bits;
  return RawPath::None;
}

// One byte of a 1-bit combine from its truth table masks.
inline uint8_t CombineBits(uint8_t s, uint8_t d, const uint8_t m[4]) {
  // m is indexed by s * 2 + d, so m[2] covers the bits where the source is 1 and the destination
  // 0. All eight pixels of the byte are combined at once.
  return static_cast<uint8_t>((s & d & m[3]) | (s & ~d & m[2]) | (~s & d & m[1]) | (~s & ~d & m[0]));
}

bool IsWide(const BITMAPHANDLE& b) {
  return b.BitsPerPixel == 48 || b.BitsPerPixel == 64 || (b.BitsPerPixel == 16 && (b.Flags & VK_BMF_GRAY16));
}

int Combine(BITMAPHANDLE* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, const BITMAPHANDLE* src, int32_t sx,
            int32_t sy, uint32_t code) {
  int status = CheckPixels(dst);
  if (status == VK_SUCCESS) status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  Operation op;
  // A bad operation code is refused even if the area turns out empty, whereas a zero width or
  // height passes and ends as a successful no-op.
  if (!Operation::Parse(code, op) || w < 0 || h < 0) return VK_ERR_INVALID_PARAMETER;
  // Clip the area to both bitmaps, moving both corners together.
  int64_t x0 = dx, y0 = dy, ox = static_cast<int64_t>(sx) - dx, oy = static_cast<int64_t>(sy) - dy;
  int64_t x1 = static_cast<int64_t>(dx) + w, y1 = static_cast<int64_t>(dy) + h;
  // Source column = destination column + ox, so -ox is where source column 0 lands. With dx 10 and
  // sx -3, ox is -13 and x0 becomes 13.
  x0 = std::max({x0, int64_t{0}, -ox});
  y0 = std::max({y0, int64_t{0}, -oy});
  x1 = std::min({x1, static_cast<int64_t>(dst->Width), src->Width - ox});
  y1 = std::min({y1, static_cast<int64_t>(dst->Height), src->Height - oy});
  if (x1 <= x0 || y1 <= y0) return VK_SUCCESS;
  return Guard([&] {
    // Reading the destination's own pixels while writing them needs a copy.
    ScopedBitmap scoped;
    BITMAPHANDLE& copy = scoped.h;
    const BITMAPHANDLE* from = src;
    // With no offset each pixel is read before its own place is written, so the bitmap can serve
    // as both operands without a copy.
    if (src == dst && (ox != 0 || oy != 0)) {
      const int s = V_CopyBitmap(&copy, src, VK_BITMAPHANDLE_SIZE, 0);
      if (s != VK_SUCCESS) return s;
      from = &copy;
    }
    // Sixteen bits per channel are used only if both sides carry them; a mixed pair is combined at
    // eight bits.
    const bool wide = IsWide(*from) && IsWide(*dst);
    const uint32_t max = wide ? 65535 : 255;
    std::vector<uint8_t> lut;
    if (!wide) {
      // Each source and destination byte pair is worked out once, so the pixel loops below do a
      // lookup at s << 8 | d instead of two modifiers and a switch.
      lut.resize(65536);
      for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) lut[s << 8 | d] = static_cast<uint8_t>(Apply(op, s, d, 255));
    }
    const RawPath raw = wide ? RawPath::None : RawPathFor(*from, *dst);
    // 1-bit truth table: mask[s * 2 + d] is all ones when the result is white.
    uint8_t mask[4] = {};
    // For k = 2 the source is 255 and the destination 0: op 0x1 gives 255, hence 0xFF. Results
    // from 128 up count as white. Wide pairs have no table and leave the masks at zero.
    for (int k = 0; k < 4; ++k) mask[k] = lut.empty() || lut[(k & 2 ? 255u : 0u) << 8 | (k & 1 ? 255u : 0u)] < 128 ? 0 : 0xFF;
    std::vector<uint8_t> aligned(raw == RawPath::Bits ? static_cast<size_t>(dst->BytesPerLine) + 1 : 0);
    const PixelFormat sf = FormatOf(*from), df = FormatOf(*dst);
    std::unique_ptr<PaletteMatcher> matcher;
    if (IsIndexedDepth(df.bpp)) matcher = std::make_unique<PaletteMatcher>(df.palette, 1 << df.bpp);
    const size_t n = static_cast<size_t>(x1 - x0) * 4;
    std::vector<uint8_t> s8(n), d8(n);
    std::vector<uint16_t> s16(wide ? n : 0), d16(wide ? n : 0);
    VK_RECT area{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
    // Takes destination coordinates, with b exclusive. The clamp to area matters for spans from a
    // region, which may reach outside the clipped rectangle; the row buffers hold no more than the
    // width of area.
    const auto span = [&](int32_t y, int32_t a, int32_t b) {
      a = std::max(a, area.left);
      b = std::min(b, area.right);
      if (y < area.top || y >= area.bottom || b <= a) return;
      const int64_t count = b - a;
      const uint8_t* srow = RowPtr(*from, y + oy);
      uint8_t* drow = RowPtr(*dst, y);
      if (raw == RawPath::Bytes || raw == RawPath::BytesKeepAlpha) {
        // Bytes per pixel here, hiding the buffer size n of the enclosing scope.
        const int n = dst->BitsPerPixel / 8;
        const uint8_t* sp = srow + (a + ox) * n;
        uint8_t* dp = drow + static_cast<int64_t>(a) * n;
        for (int64_t i = 0; i < count * n; ++i)
          if (raw == RawPath::Bytes || i % 4 != 3) dp[i] = lut[static_cast<size_t>(sp[i]) << 8 | dp[i]];
        return;
      }
      if (raw == RawPath::Bits) {
        // Source bits moved to the destination's bit positions, then whole
        // bytes at once with the span's ends masked.
        CopyPixels(srow, a + ox, aligned.data(), a, count, 1);
        // For a = 3 and b = 13, bytes 0 and 1 are touched: keep is 0xE0 in the first, saving
        // pixels 0-2, and 0x07 in the second, saving pixels 13-15. A span inside one byte gets
        // both masks.
        const int64_t first = a / 8, last = (static_cast<int64_t>(b) - 1) / 8;
        for (int64_t k = first; k <= last; ++k) {
          uint8_t keep = 0;
          if (k == first) keep = static_cast<uint8_t>(keep | (0xFF00u >> (a % 8)));
          if (k == last) keep = static_cast<uint8_t>(keep | (0xFFu >> ((b - 1) % 8 + 1)));
          const uint8_t v = CombineBits(aligned[static_cast<size_t>(k)], drow[k], mask);
          drow[k] = static_cast<uint8_t>((drow[k] & keep) | (v & ~keep));
        }
        return;
      }
      // Both branches skip every fourth channel, so the alpha read from the destination is written
      // back as it was.
      if (wide) {
        ReadBGRA16(sf, srow, a + ox, count, s16.data());
        ReadBGRA16(df, drow, a, count, d16.data());
        for (int64_t i = 0; i < count * 4; ++i)
          if (i % 4 != 3) d16[static_cast<size_t>(i)] = static_cast<uint16_t>(Apply(op, s16[static_cast<size_t>(i)], d16[static_cast<size_t>(i)], max));
        WriteBGRA16(df, matcher.get(), d16.data(), count, drow, a);
      } else {
        ReadBGRA8(sf, srow, a + ox, count, s8.data());
        ReadBGRA8(df, drow, a, count, d8.data());
        for (int64_t i = 0; i < count * 4; ++i)
          if (i % 4 != 3) d8[static_cast<size_t>(i)] = lut[static_cast<size_t>(s8[static_cast<size_t>(i)]) << 8 | d8[static_cast<size_t>(i)]];
        WriteBGRA8(df, matcher.get(), d8.data(), count, drow, a);
      }
    };
    if (BitmapRegionOf(*dst)) {
      ForEachSpan(*dst, span);
    } else {
      for (int64_t y = y0; y < y1; ++y) span(static_cast<int32_t>(y), area.left, area.right);
    }
    return static_cast<int>(VK_SUCCESS);
  });
}

}  // namespace

VK_API(int) V_CombineBitmap(pBITMAPHANDLE dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                            const BITMAPHANDLE* src, int32_t srcX, int32_t srcY, uint32_t operation, uint32_t flags) {
  (void)flags;
  return Combine(dst, dstX, dstY, width, height, src, srcX, srcY, operation);
}

VK_API(int) V_CombineBitmapKrn(pBITMAPHANDLE dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                               const BITMAPHANDLE* src, int32_t srcX, int32_t srcY, uint32_t operation) {
  return Combine(dst, dstX, dstY, width, height, src, srcX, srcY, operation);
}
