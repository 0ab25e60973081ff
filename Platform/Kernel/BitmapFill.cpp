// Filling a bitmap (or its region) with one colour.
#include "BitmapPixels.h"
#include "BitmapRegion.h"

using namespace vkimg;

namespace {

// True when the n low bytes of v are all alike.
bool SameBytes(uint64_t v, int n) {
  const uint64_t low = v & 0xFF;
  for (int k = 1; k < n; ++k)
    if ((v >> (8 * k) & 0xFF) != low) return false;
  return true;
}

// Writes raw value v over pixels [x0, x1) of a row, a whole byte pattern at
// a time where the depth allows.
void FillSpan(uint8_t* row, int bpp, int32_t x0, int32_t x1, uint64_t v) {
  if (bpp == 8) {
    std::memset(row + x0, static_cast<int>(v), static_cast<size_t>(x1 - x0));
    return;
  }
  if (bpp < 8) {
    const int perByte = 8 / bpp;
    int32_t x = x0;
    for (; x < x1 && x % perByte; ++x) PutRaw(row, bpp, x, v);
    uint8_t pattern = 0;
    for (int k = 0; k < perByte; ++k) pattern = static_cast<uint8_t>(pattern << bpp | v);
    const int32_t whole = (x1 - x) / perByte;
    std::memset(row + x / perByte, pattern, static_cast<size_t>(whole));
    for (x += whole * perByte; x < x1; ++x) PutRaw(row, bpp, x, v);
    return;
  }
  const int n = bpp / 8;
  uint8_t* p = row + static_cast<int64_t>(x0) * n;
  const int64_t total = static_cast<int64_t>(x1 - x0) * n;
  // White, black and greys repeat one byte: a store-only memset, no reads
  // of the run being doubled.
  if (SameBytes(v, n)) {
    std::memset(p, static_cast<int>(v & 0xFF), static_cast<size_t>(total));
    return;
  }
  std::memcpy(p, &v, static_cast<size_t>(n));
  // Double the filled run each step.
  int64_t done = n;
  while (done < total) {
    const int64_t chunk = std::min(done, total - done);
    std::memcpy(p + done, p, static_cast<size_t>(chunk));
    done += chunk;
  }
}

int Fill(BITMAPHANDLE* bitmap, uint32_t colour, uint8_t alpha, bool allowIndex) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    const PixelFormat f = FormatOf(*bitmap);
    const uint32_t c = allowIndex ? colour : (colour & 0xFFFFFFu);
    const uint64_t raw = RawFromColor(f, nullptr, c, alpha);
    // Unpadded rows of one repeated byte (white, black, greys), no region:
    // the whole bitmap is one store-only run rather than row by row.
    const int n = f.bpp / 8;
    if (!BitmapRegionOf(*bitmap) && f.bpp % 8 == 0 &&
        static_cast<int64_t>(bitmap->BytesPerLine) == static_cast<int64_t>(bitmap->Width) * n && SameBytes(raw, n)) {
      std::memset(bitmap->Data, static_cast<int>(raw & 0xFF),
                  static_cast<size_t>(bitmap->BytesPerLine) * static_cast<size_t>(bitmap->Height));
      return static_cast<int>(VK_SUCCESS);
    }
    ForEachSpan(*bitmap, [&](int32_t y, int32_t x0, int32_t x1) { FillSpan(RowPtr(*bitmap, y), f.bpp, x0, x1, raw); });
    return static_cast<int>(VK_SUCCESS);
  });
}

}  // namespace

VK_API(int) V_FillBitmap(pBITMAPHANDLE bitmap, uint32_t colour) { return Fill(bitmap, colour, 255, true); }

VK_API(int) V_FillBitmap2(pBITMAPHANDLE bitmap, uint32_t colour) {
  return Fill(bitmap, colour, static_cast<uint8_t>(colour >> 24), false);
}
