// The border between the codec's MCU rows and the caller's rows: the copy of
// a band rectangle (also from the middle of a byte of the packed 4-bit and
// 12-bit layouts) and the padding of a partial MCU for the encoder.
#include <string.h>

#include "Ici/DctCodec.h"

namespace {

// Pixel i of a packed row: code 10 (4 bits, even pixel in the low nibble)
// or code 11 (12 bits, two pixels in three bytes).
uint32_t PackedPixel(const uint8_t* row, int32_t code, int64_t i) {
  if (code == 10)
    return (row[i / 2] >> ((i & 1) * 4)) & 0x0F;
  const uint8_t* p = row + (i / 2) * 3;
  return (i & 1) ? (p[1] >> 4) | (p[2] << 4) : p[0] | ((p[1] & 0x0F) << 8);
}

void SetPackedPixel(uint8_t* row, int32_t code, int64_t i, uint32_t v) {
  if (code == 10) {
    uint8_t& b = row[i / 2];
    b = (i & 1) ? static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4)) : static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
    return;
  }
  uint8_t* p = row + (i / 2) * 3;
  if (i & 1) {
    p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((v & 0x0F) << 4));
    p[2] = static_cast<uint8_t>(v >> 4);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((v >> 8) & 0x0F));
  }
}

}  // namespace

void DctCodec::CopyBandRect(uint8_t** destination, uint8_t* const* source, const int32_t* rect) const {
  const int32_t x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  if (x0 >= x1 || y0 >= y1)
    return;
  const int64_t count = x1 - x0;
  for (int32_t y = y0; y < y1; y++) {
    const uint8_t* from = source[y];
    uint8_t* to = destination[y - y0];
    if (PixelCode == 11) {
      if ((x0 & 1) == 0) {
        memcpy(to, from + static_cast<int64_t>(x0) * 3 / 2, static_cast<size_t>((count * 3 + 1) / 2));
        continue;
      }
      // From an odd pixel: each pixel moves half a pixel's bytes; the
      // destination's neighbouring nibbles keep what they held.
      for (int64_t i = 0; i < count; i++)
        SetPackedPixel(to, 11, i, PackedPixel(from, 11, x0 + i));
    } else if (PixelCode == 10) {
      if ((x0 & 1) == 0) {
        memcpy(to, from + x0 / 2, static_cast<size_t>((count + 1) / 2));
        continue;
      }
      for (int64_t i = 0; i < count; i++) {
        const uint32_t v = PackedPixel(from, 10, x0 + i);
        if (i & 1)
          to[i / 2] = static_cast<uint8_t>(to[i / 2] | (v << 4));
        else
          to[i / 2] = static_cast<uint8_t>(v);
      }
    } else {
      memcpy(to, from + static_cast<int64_t>(x0) * PixelCode, static_cast<size_t>(count * PixelCode));
    }
  }
}

void DctCodec::PadMcuRows(uint8_t* const* source, int32_t pixels, int32_t rows) {
  const int32_t w = McuWidthPx, h = McuHeightPx;
  if (w < 1 || h < 1 || h > 32)
    return;
  const bool packed = PixelCode == 10 || PixelCode == 11;
  const int32_t b = packed ? 0 : PixelCode;
  if (pixels > w)
    pixels = w;
  if (rows > h)
    rows = h;
  if (pixels > 0 && rows > 0) {
    for (int32_t i = 0; i < rows; i++) {
      if (packed) {
        for (int32_t x = 0; x < pixels; x++)
          SetPackedPixel(McuRowBuffers[i], PixelCode, x, PackedPixel(source[i], PixelCode, x));
      } else {
        memcpy(McuRowBuffers[i], source[i], static_cast<size_t>(pixels) * b);
      }
    }
  } else {
    // One mid-grey pixel stands for the missing ones.
    if (packed)
      SetPackedPixel(McuRowBuffers[0], PixelCode, 0, PixelCode == 10 ? 8 : 2048);
    else
      memset(McuRowBuffers[0], 128, static_cast<size_t>(b));
    pixels = rows = 1;
  }
  // The last pixel of each row repeated to the MCU's width, then the last
  // row repeated to its height.
  const size_t rowBytes = packed ? (PixelCode == 10 ? (w + 1) / 2 : (static_cast<size_t>(w) * 3 + 1) / 2)
                                 : static_cast<size_t>(w) * b;
  for (int32_t i = 0; i < rows; i++) {
    uint8_t* row = McuRowBuffers[i];
    if (packed) {
      const uint32_t last = PackedPixel(row, PixelCode, pixels - 1);
      for (int32_t x = pixels; x < w; x++)
        SetPackedPixel(row, PixelCode, x, last);
    } else {
      for (size_t k = static_cast<size_t>(pixels) * b; k < static_cast<size_t>(w) * b; k++)
        row[k] = row[k - b];
    }
  }
  for (int32_t i = rows; i < h; i++)
    memcpy(McuRowBuffers[i], McuRowBuffers[rows - 1], rowBytes);
}
