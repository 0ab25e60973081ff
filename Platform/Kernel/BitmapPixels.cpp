/*
 * Converts pixels between their stored layouts and rows of B,G,R,A channels, so that callers can
 * work on one layout whatever the depth. A PixelFormat taken from the bitmap selects the branch in
 * each read and write function, and writes to indexed depths turn colours into indexes through a
 * PaletteMatcher. The 16-bit functions handle deep formats directly and pass the others through
 * the 8-bit ones, while the single-colour functions run one pixel through the same code.
 * RowConverter ties a bitmap, its format, a matcher and one reusable row buffer together; format
 * and matcher are set at construction, so a changed palette needs a new converter.
 */
#include "BitmapPixels.h"

#include <algorithm>
#include <optional>

namespace vkimg {

// The palette pointer is borrowed from the bitmap, so the format must not outlive that palette.
// Any order other than RGB is treated as BGR, and the grey flag counts only at 16 bits.
PixelFormat FormatOf(const BITMAPHANDLE& b) {
  PixelFormat f;
  f.bpp = b.BitsPerPixel;
  f.order = b.Order == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR;
  f.gray16 = b.BitsPerPixel == 16 && (b.Flags & VK_BMF_GRAY16) != 0;
  f.palette = b.Palette;
  return f;
}

// Level i must equal i * 255 / (count - 1), rounded: four entries must be 0, 85, 170, 255. Fewer
// than two entries are refused first, since count - 1 is the divisor.
bool IsGrayRamp(const VK_RGBQUAD* palette, int count) {
  if (!palette || count < 2) return false;
  for (int i = 0; i < count; ++i) {
    const int v = (i * 255 + (count - 1) / 2) / (count - 1);
    if (palette[i].rgbRed != v || palette[i].rgbGreen != v || palette[i].rgbBlue != v) return false;
  }
  return true;
}

namespace {
constexpr size_t kCacheSize = 4096;
}

// The ramp test is made once here, and answers are remembered later, so the palette must stay
// alive and unchanged while the matcher is in use.
PaletteMatcher::PaletteMatcher(const VK_RGBQUAD* palette, int count, bool remember)
    : palette_(palette), count_(std::max(1, count)), cache_(remember ? kCacheSize : 0, 0) {
  if (IsGrayRamp(palette, count)) rampLevels_ = count;
}

// The starting distance exceeds the largest possible one, 3 * 255 * 255 = 195075, so the first
// entry is always taken. The strict comparison keeps the lowest index on a tie, and an exact hit
// ends the scan. Without a palette the answer is 0.
int PaletteMatcher::Search(uint8_t r, uint8_t g, uint8_t b) const {
  if (!palette_) return 0;
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < count_; ++i) {
    const int dr = palette_[i].rgbRed - r, dg = palette_[i].rgbGreen - g, db = palette_[i].rgbBlue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

int PaletteMatcher::Nearest(uint8_t r, uint8_t g, uint8_t b) {
  // Pages are mostly runs of one colour: the last answer comes first.
  const uint32_t key = (static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b) + 1;
  if (key == lastKey_) return lastIndex_;
  int index;
  if (rampLevels_ > 0) {
    // The closest grey to (r, g, b) is their mean; then the closest level.
    const int mean = (r + g + b + 1) / 3;
    // Scales the mean to a level with rounding: 16 levels and a mean of 128 give (1920 + 127) /
    // 255 = 8, whose grey 136 is nearer than the 119 of level 7.
    index = (mean * (rampLevels_ - 1) + 127) / 255;
  } else if (cache_.empty()) {
    index = Search(r, g, b);
  } else {
    // The top 12 bits of the 32-bit product pick one of 4096 slots. Colours that share a slot
    // overwrite each other, which costs only a new search because the stored key is compared. Keys
    // start at 1, so a zeroed slot never matches.
    const size_t slot = (key * 2654435761u) >> 20 & (kCacheSize - 1);
    if ((cache_[slot] >> 8) == key) {
      index = static_cast<int>(cache_[slot] & 0xFF);
    } else {
      index = Search(r, g, b);
      cache_[slot] = key << 8 | static_cast<uint32_t>(index);
    }
  }
  lastKey_ = key;
  lastIndex_ = index;
  return index;
}

// Depths without stored alpha give 255. The caller must supply room for count * 4 bytes; an
// unlisted depth leaves out untouched.
void ReadBGRA8(const PixelFormat& f, const uint8_t* row, int64_t x0, int64_t count, uint8_t* out) {
  switch (f.bpp) {
    case 1: case 2: case 4: case 8: {
      const VK_RGBQUAD* pal = f.palette;
      for (int64_t i = 0; i < count; ++i, out += 4) {
        const uint64_t idx = f.bpp == 8 ? row[x0 + i] : GetRaw(row, f.bpp, x0 + i);
        if (pal) {
          out[0] = pal[idx].rgbBlue; out[1] = pal[idx].rgbGreen; out[2] = pal[idx].rgbRed;
        } else {
          // Without a palette the index is itself a grey level, stretched to 0..255: at 4 bits,
          // index 7 becomes 7 * 255 / 15 = 119.
          const uint8_t v = static_cast<uint8_t>(idx * 255 / ((1u << f.bpp) - 1));
          out[0] = out[1] = out[2] = v;
        }
        out[3] = 255;
      }
      return;
    }
    case 16: {
      const uint8_t* p = row + x0 * 2;
      for (int64_t i = 0; i < count; ++i, p += 2, out += 4) {
        const unsigned v = p[0] | p[1] << 8;
        if (f.gray16) {
          out[0] = out[1] = out[2] = static_cast<uint8_t>(v >> 8);
        } else {
          // Five-bit channels are widened by repeating their top bits at the bottom, so 31 becomes
          // 255 and 16 becomes 132. A plain shift would leave full intensity at 248. Bit 15 is
          // ignored.
          const unsigned lo = v & 31, mid = (v >> 5) & 31, hi = (v >> 10) & 31;
          const uint8_t l8 = static_cast<uint8_t>(lo << 3 | lo >> 2), m8 = static_cast<uint8_t>(mid << 3 | mid >> 2),
                        h8 = static_cast<uint8_t>(hi << 3 | hi >> 2);
          out[0] = f.order == VK_ORDER_BGR ? l8 : h8;
          out[1] = m8;
          out[2] = f.order == VK_ORDER_BGR ? h8 : l8;
        }
        out[3] = 255;
      }
      return;
    }
    case 24: {
      const uint8_t* p = row + x0 * 3;
      if (f.order == VK_ORDER_BGR) {
        for (int64_t i = 0; i < count; ++i, p += 3, out += 4) { out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; }
      } else {
        for (int64_t i = 0; i < count; ++i, p += 3, out += 4) { out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = 255; }
      }
      return;
    }
    case 32: {
      const uint8_t* p = row + x0 * 4;
      if (f.order == VK_ORDER_BGR) {
        std::memcpy(out, p, static_cast<size_t>(count) * 4);
      } else {
        for (int64_t i = 0; i < count; ++i, p += 4, out += 4) { out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = p[3]; }
      }
      return;
    }
    case 48: case 64: {
      const int n = f.bpp / 16;
      const uint8_t* p = row + x0 * n * 2;
      // ib and ir are the channel positions of blue and red; green is at position 1 in both
      // orders. Samples are stored low byte first, so the byte at position * 2 + 1 is the high
      // one, and the low byte is dropped.
      const int ib = f.order == VK_ORDER_BGR ? 0 : 2, ir = 2 - ib;
      for (int64_t i = 0; i < count; ++i, p += n * 2, out += 4) {
        out[0] = p[ib * 2 + 1]; out[1] = p[3]; out[2] = p[ir * 2 + 1];
        out[3] = n == 4 ? p[7] : 255;
      }
      return;
    }
    default: return;
  }
}

void WriteBGRA8(const PixelFormat& f, PaletteMatcher* matcher, const uint8_t* in, int64_t count, uint8_t* row,
                int64_t x0) {
  switch (f.bpp) {
    case 1: case 2: case 4: case 8: {
      // The shortcut needs a start on a byte boundary because it builds each output byte from its
      // highest bit down. Other starts take the per-pixel loop below.
      if (f.bpp == 1 && matcher && (x0 & 7) == 0) {
        // Whole bytes at a time instead of a read and write per bit.
        uint8_t* out = row + (x0 >> 3);
        for (int64_t i = 0; i < count; i += 8) {
          const int64_t n = std::min<int64_t>(8, count - i);
          // A last group of fewer than eight pixels must keep the neighbours to its right: with n
          // = 3 the mask 0x1F preserves the low five bits. A full group starts from 0.
          uint8_t byte = n == 8 ? 0 : static_cast<uint8_t>(*out & (0xFFu >> n));
          for (int64_t k = 0; k < n; ++k, in += 4)
            if (matcher->Nearest(in[2], in[1], in[0]) & 1) byte = static_cast<uint8_t>(byte | (0x80u >> k));
          *out++ = byte;
        }
        return;
      }
      for (int64_t i = 0; i < count; ++i, in += 4) {
        // With no matcher the luminance is scaled down to a level, rounding down: at 4 bits, 128 *
        // 15 / 255 gives 7.
        const int idx = matcher ? matcher->Nearest(in[2], in[1], in[0])
                                : Luma8(in[0], in[1], in[2]) * ((1 << f.bpp) - 1) / 255;
        if (f.bpp == 8) row[x0 + i] = static_cast<uint8_t>(idx);
        else PutRaw(row, f.bpp, x0 + i, static_cast<uint64_t>(idx));
      }
      return;
    }
    case 16: {
      uint8_t* p = row + x0 * 2;
      for (int64_t i = 0; i < count; ++i, p += 2, in += 4) {
        unsigned v;
        if (f.gray16) {
          v = Luma8(in[0], in[1], in[2]) * 257u;
        } else {
          // Each channel keeps its top five bits, and bit 15 is written as 0. Reading back 132
          // gives 132 again, since 132 >> 3 is 16.
          const unsigned lo = (f.order == VK_ORDER_BGR ? in[0] : in[2]) >> 3, mid = in[1] >> 3,
                         hi = (f.order == VK_ORDER_BGR ? in[2] : in[0]) >> 3;
          v = lo | mid << 5 | hi << 10;
        }
        p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8);
      }
      return;
    }
    case 24: {
      uint8_t* p = row + x0 * 3;
      if (f.order == VK_ORDER_BGR) {
        for (int64_t i = 0; i < count; ++i, p += 3, in += 4) { p[0] = in[0]; p[1] = in[1]; p[2] = in[2]; }
      } else {
        for (int64_t i = 0; i < count; ++i, p += 3, in += 4) { p[0] = in[2]; p[1] = in[1]; p[2] = in[0]; }
      }
      return;
    }
    case 32: {
      uint8_t* p = row + x0 * 4;
      if (f.order == VK_ORDER_BGR) {
        std::memcpy(p, in, static_cast<size_t>(count) * 4);
      } else {
        for (int64_t i = 0; i < count; ++i, p += 4, in += 4) { p[0] = in[2]; p[1] = in[1]; p[2] = in[0]; p[3] = in[3]; }
      }
      return;
    }
    case 48: case 64: {
      const int n = f.bpp / 16;
      uint8_t* p = row + x0 * n * 2;
      const int ib = f.order == VK_ORDER_BGR ? 0 : 2, ir = 2 - ib;
      for (int64_t i = 0; i < count; ++i, p += n * 2, in += 4) {
        // Putting the same byte in both halves multiplies it by 257, so 255 becomes 65535 and
        // reading the high byte returns the original value.
        p[ib * 2] = p[ib * 2 + 1] = in[0];
        p[2] = p[3] = in[1];
        p[ir * 2] = p[ir * 2 + 1] = in[2];
        if (n == 4) p[6] = p[7] = in[3];
      }
      return;
    }
    default: return;
  }
}

// Deep and 16-bit grey samples are copied with all their bits. Other depths go through ReadBGRA8
// and are multiplied by 257, so 255 maps to 65535.
void ReadBGRA16(const PixelFormat& f, const uint8_t* row, int64_t x0, int64_t count, uint16_t* out) {
  if (f.bpp == 48 || f.bpp == 64) {
    const int n = f.bpp / 16;
    const uint8_t* p = row + x0 * n * 2;
    const int ib = f.order == VK_ORDER_BGR ? 0 : 2, ir = 2 - ib;
    for (int64_t i = 0; i < count; ++i, p += n * 2, out += 4) {
      out[0] = static_cast<uint16_t>(p[ib * 2] | p[ib * 2 + 1] << 8);
      out[1] = static_cast<uint16_t>(p[2] | p[3] << 8);
      out[2] = static_cast<uint16_t>(p[ir * 2] | p[ir * 2 + 1] << 8);
      out[3] = n == 4 ? static_cast<uint16_t>(p[6] | p[7] << 8) : 65535;
    }
    return;
  }
  if (f.gray16) {
    const uint8_t* p = row + x0 * 2;
    for (int64_t i = 0; i < count; ++i, p += 2, out += 4) {
      out[0] = out[1] = out[2] = static_cast<uint16_t>(p[0] | p[1] << 8);
      out[3] = 65535;
    }
    return;
  }
  std::vector<uint8_t> tmp(static_cast<size_t>(count) * 4);
  ReadBGRA8(f, row, x0, count, tmp.data());
  for (size_t i = 0; i < tmp.size(); ++i) out[i] = static_cast<uint16_t>(tmp[i] * 257);
}

void WriteBGRA16(const PixelFormat& f, PaletteMatcher* matcher, const uint16_t* in, int64_t count, uint8_t* row,
                 int64_t x0) {
  if (f.bpp == 48 || f.bpp == 64) {
    const int n = f.bpp / 16;
    uint8_t* p = row + x0 * n * 2;
    const int ib = f.order == VK_ORDER_BGR ? 0 : 2, ir = 2 - ib;
    for (int64_t i = 0; i < count; ++i, p += n * 2, in += 4) {
      p[ib * 2] = static_cast<uint8_t>(in[0]); p[ib * 2 + 1] = static_cast<uint8_t>(in[0] >> 8);
      p[2] = static_cast<uint8_t>(in[1]); p[3] = static_cast<uint8_t>(in[1] >> 8);
      p[ir * 2] = static_cast<uint8_t>(in[2]); p[ir * 2 + 1] = static_cast<uint8_t>(in[2] >> 8);
      if (n == 4) { p[6] = static_cast<uint8_t>(in[3]); p[7] = static_cast<uint8_t>(in[3] >> 8); }
    }
    return;
  }
  if (f.gray16) {
    uint8_t* p = row + x0 * 2;
    for (int64_t i = 0; i < count; ++i, p += 2, in += 4) {
      const uint16_t v = Luma16(in[0], in[1], in[2]);
      p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8);
    }
    return;
  }
  std::vector<uint8_t> tmp(static_cast<size_t>(count) * 4);
  // Rounds to the nearest 8-bit value and exactly undoes the multiplication by 257 in ReadBGRA16:
  // 65535 gives 65663 / 257 = 255. The addition is done in 32 bits, so it cannot wrap.
  for (size_t i = 0; i < tmp.size(); ++i) tmp[i] = static_cast<uint8_t>((in[i] + 128u) / 257u);
  WriteBGRA8(f, matcher, tmp.data(), count, row, x0);
}

// A high byte of 1 marks the low 16 bits as a palette index, which is clamped to the depth: 20 at
// 4 bits becomes 15. Otherwise red is in the lowest byte and is moved into B,G,R,A order before
// conversion.
uint64_t RawFromColor(const PixelFormat& f, PaletteMatcher* matcher, uint32_t colour, uint8_t alpha) {
  if (IsIndexedDepth(f.bpp) && (colour & 0xFF000000u) == 0x01000000u) {
    return std::min<uint64_t>(colour & 0xFFFFu, (1u << f.bpp) - 1);
  }
  const uint8_t px[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour), alpha};
  uint8_t tmp[8] = {};
  // Callers put pixel by pixel: a matcher of their own costs no allocation.
  std::optional<PaletteMatcher> own;
  // The temporary matcher is declared outside this block because the pointer to it is still used
  // by the write below. Without a palette the matcher stays null and WriteBGRA8 uses grey levels.
  if (IsIndexedDepth(f.bpp) && !matcher && f.palette) {
    own.emplace(f.palette, 1 << f.bpp, false);
    matcher = &*own;
  }
  WriteBGRA8(f, matcher, px, 1, tmp, 0);
  return GetRaw(tmp, f.bpp, 0);
}

// Stores the value as pixel 0 of a tiny row and reads it back, so it follows the same palette,
// order and widening rules as whole rows. Alpha is dropped, leaving the high byte 0.
uint32_t ColorFromRaw(const PixelFormat& f, uint64_t raw) {
  uint8_t tmp[8] = {};
  PutRaw(tmp, f.bpp, 0, raw);
  uint8_t px[4] = {};
  ReadBGRA8(f, tmp, 0, 1, px);
  return static_cast<uint32_t>(px[2]) | static_cast<uint32_t>(px[1]) << 8 | static_cast<uint32_t>(px[0]) << 16;
}

// The bitmap is held by reference and must outlive the converter. The buffer has room for Width
// pixels, which also bounds count in Read. A matcher is built only when an indexed bitmap has a
// palette.
RowConverter::RowConverter(const BITMAPHANDLE& b)
    : b_(b), format_(FormatOf(b)), work_(static_cast<size_t>(b.Width) * 4) {
  if (IsIndexedDepth(format_.bpp) && format_.palette)
    matcher_ = std::make_unique<PaletteMatcher>(format_.palette, 1 << format_.bpp);
}

uint8_t* RowConverter::Read(int64_t y) { return Read(y, 0, b_.Width); }

// The pixel at column x0 lands at the start of the buffer, not at offset x0 * 4. Each call
// overwrites the previous row.
uint8_t* RowConverter::Read(int64_t y, int64_t x0, int64_t count) {
  ReadBGRA8(format_, RowPtr(b_, y), x0, count, work_.data());
  return work_.data();
}

void RowConverter::Write(int64_t y, const uint8_t* bgra, int64_t x0, int64_t count) {
  WriteBGRA8(format_, matcher_.get(), bgra, count, RowPtr(b_, y), x0);
}

}  // namespace vkimg
