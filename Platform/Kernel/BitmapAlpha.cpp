// Alpha channels, colour counts, row buffer conversion and DIB export.
#include <algorithm>
#include <unordered_set>
#include <vector>
#include "BitmapPixels.h"
#include "BitmapRegion.h"
#include "vkkrn_memory.h"

using namespace vkimg;

namespace {

// Bitmaps below 32 bits gain an opaque alpha channel (order kept).
int EnsureAlpha(BITMAPHANDLE* b) {
  if (HasAlphaChannel(b->BitsPerPixel)) return VK_SUCCESS;
  // Convert picks RGB order unless the BGR flag is given, so the flag has to be derived from the
  // present order. Passing b as both source and target converts in place, so callers take row
  // pointers only after this call.
  const uint32_t order = b->Order == VK_ORDER_RGB ? 0 : VK_CRF_BYTEORDERBGR;
  return V_ColorResBitmap(b, b, VK_BITMAPHANDLE_SIZE, 32, order, nullptr, nullptr, 0);
}

// Depths other than 32 are addressed as 64-bit pixels, so the bitmap must already have an alpha
// channel. Writing the value to both bytes scales it exactly to 16 bits: 255 becomes 65535 and 128
// becomes 0x8080.
void PutAlpha(BITMAPHANDLE& b, int32_t y, int32_t x, uint8_t a) {
  uint8_t* row = RowPtr(b, y);
  if (b.BitsPerPixel == 32) {
    row[static_cast<int64_t>(x) * 4 + 3] = a;
  } else {
    row[static_cast<int64_t>(x) * 8 + 6] = a;
    row[static_cast<int64_t>(x) * 8 + 7] = a;
  }
}

uint8_t GetAlpha(const BITMAPHANDLE& b, int32_t y, int32_t x) {
  const uint8_t* row = RowPtr(b, y);
  // At 64 bits the high byte alone is returned, which gives back exactly what PutAlpha stored.
  return b.BitsPerPixel == 32 ? row[static_cast<int64_t>(x) * 4 + 3] : row[static_cast<int64_t>(x) * 8 + 7];
}

}  // namespace

VK_API(int) V_GetBitmapAlpha(const BITMAPHANDLE* bitmap, pBITMAPHANDLE alpha, uint32_t structSize) {
  // The source is still being read while the result is built, and the result then takes over the
  // target handle, so the two must differ.
  if (!alpha || structSize != VK_BITMAPHANDLE_SIZE || alpha == bitmap) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = CreateLike(&tmp, *bitmap, bitmap->Width, bitmap->Height, 8);
    if (s != VK_SUCCESS) return s;
    FillGrayRamp(tmp.Palette, 8);
    tmp.ColorCount = 256;
    // The key colour belongs to the source pixels and would have no sense as a key on alpha
    // levels.
    tmp.Flags &= ~VK_BMF_TRANSPARENT;
    // Without an alpha channel the transparent colour (when in force) is
    // the only transparency there is.
    const bool keyed = !HasAlphaChannel(bitmap->BitsPerPixel) && (bitmap->Flags & VK_BMF_TRANSPARENT);
    const PixelFormat f = FormatOf(*bitmap);
    uint64_t key = 0;
    if (keyed) {
      const uint32_t t = static_cast<uint32_t>(bitmap->TransparentColor);
      // The key is brought to the raw form stored in the pixels, an index for indexed depths and a
      // packed pixel otherwise, so the loop can compare raw values without converting each pixel.
      key = IsIndexedDepth(f.bpp) ? (t & 0xFFu) : RawFromColor(f, nullptr, t & 0xFFFFFFu, 255);
    }
    for (int32_t y = 0; y < tmp.Height; ++y) {
      uint8_t* out = RowPtr(tmp, y);
      if (HasAlphaChannel(bitmap->BitsPerPixel)) {
        for (int32_t x = 0; x < tmp.Width; ++x) out[x] = GetAlpha(*bitmap, y, x);
      } else if (keyed) {
        const uint8_t* row = RowPtr(*bitmap, y);
        // Pixels equal to the key become 0, fully transparent, and the rest become 255.
        for (int32_t x = 0; x < tmp.Width; ++x) out[x] = GetRaw(row, f.bpp, x) == key ? 0 : 255;
      } else {
        std::memset(out, 255, static_cast<size_t>(tmp.Width));
      }
    }
    // The alpha bitmap shares the bitmap's region, so filling it there
    // touches the same pixels.
    if (const VkRegion* rgn = BitmapRegionOf(*bitmap)) {
      // The alpha bitmap gets a VkRegion object of its own, so the two handles do not point to the
      // same one.
      auto* copy = new VkRegion;
      copy->data = rgn->data;
      tmp.Region = copy;
    }
    // The target handle is written only here, so a failure before this point leaves it as it was.
    scoped.MoveTo(alpha);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_SetBitmapAlpha(pBITMAPHANDLE bitmap, const BITMAPHANDLE* mask) {
  int status = CheckPixels(bitmap);
  // The mask is checked before its size is read below. Its depth is free, since RowConverter turns
  // its rows into 8-bit BGRA.
  if (status == VK_SUCCESS) status = CheckPixels(mask);
  if (status != VK_SUCCESS) return status;
  // EnsureAlpha may replace the pixels of the bitmap, so the mask cannot be the same handle. Equal
  // sizes let one loop walk both images.
  if (mask == bitmap || mask->Width != bitmap->Width || mask->Height != bitmap->Height) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    const int s = EnsureAlpha(bitmap);
    if (s != VK_SUCCESS) return s;
    RowConverter rows(*mask);
    for (int32_t y = 0; y < bitmap->Height; ++y) {
      const uint8_t* px = rows.Read(y);
      // The brightness of the mask pixel becomes the alpha: black gives transparent, white gives
      // opaque. The loop covers the whole bitmap and does not look at a region.
      for (int32_t x = 0; x < bitmap->Width; ++x, px += 4) PutAlpha(*bitmap, y, x, Luma8(px[0], px[1], px[2]));
    }
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_SetBitmapAlphaValues(pBITMAPHANDLE bitmap, uint32_t value) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  // PutAlpha takes a byte, so without this check 256 would be cut down to 0 and make the pixels
  // transparent.
  if (value > 255) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    const int s = EnsureAlpha(bitmap);
    if (s != VK_SUCCESS) return s;
    // Only the spans of the region are written. Where EnsureAlpha has just added the channel,
    // pixels outside the region stay opaque.
    ForEachSpan(*bitmap, [&](int32_t y, int32_t x0, int32_t x1) {
      for (int32_t x = x0; x < x1; ++x) PutAlpha(*bitmap, y, x, static_cast<uint8_t>(value));
    });
    return static_cast<int>(VK_SUCCESS);
  });
}

// Answers 1 at the first pixel whose alpha is not 255, and 0 if there is none or the depth has no
// alpha. A failed check returns its status instead. At 64 bits just the high byte counts, so
// 0xFF00 passes as opaque.
VK_API(int) V_BitmapHasMeaningfulAlpha(const BITMAPHANDLE* bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!HasAlphaChannel(bitmap->BitsPerPixel)) return 0;
  for (int32_t y = 0; y < bitmap->Height; ++y)
    for (int32_t x = 0; x < bitmap->Width; ++x)
      if (GetAlpha(*bitmap, y, x) != 255) return 1;
  return 0;
}

// Counts the distinct colours that pixels really show, leaving alpha out. For an indexed bitmap,
// unused palette entries add nothing and two used entries of the same colour count once.
VK_API(int) V_GetBitmapColorCount(const BITMAPHANDLE* bitmap, uint32_t* count, uint32_t flags) {
  (void)flags;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!count) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    const int bpp = bitmap->BitsPerPixel;
    const bool wide = bpp == 48 || bpp == 64;
    if (wide) {
      // A bit table over 48-bit colours would be far too large, so the wide depths collect packed
      // colours in a set that grows with the number found.
      std::unordered_set<uint64_t> seen;
      const PixelFormat f = FormatOf(*bitmap);
      std::vector<uint16_t> row(static_cast<size_t>(bitmap->Width) * 4);
      for (int32_t y = 0; y < bitmap->Height; ++y) {
        ReadBGRA16(f, RowPtr(*bitmap, y), 0, bitmap->Width, row.data());
        for (int32_t x = 0; x < bitmap->Width; ++x)
          seen.insert(static_cast<uint64_t>(row[x * 4u]) | static_cast<uint64_t>(row[x * 4u + 1]) << 16 |
                      static_cast<uint64_t>(row[x * 4u + 2]) << 32);
      }
      *count = static_cast<uint32_t>(seen.size());
      return static_cast<int>(VK_SUCCESS);
    }
    // One bit per 24-bit colour.
    std::vector<uint64_t> bits(size_t{1} << 18, 0);
    uint32_t n = 0;
    RowConverter rows(*bitmap);
    for (int32_t y = 0; y < bitmap->Height; ++y) {
      const uint8_t* px = rows.Read(y);
      for (int32_t x = 0; x < bitmap->Width; ++x, px += 4) {
        const uint32_t c = static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
        // The upper 18 bits of the colour choose the word and the lower 6 the bit: colour 255
        // lands in word 3, bit 63.
        uint64_t& word = bits[c >> 6];
        const uint64_t bit = uint64_t{1} << (c & 63);
        if (!(word & bit)) { word |= bit; ++n; }
      }
    }
    *count = n;
    return static_cast<int>(VK_SUCCESS);
  });
}

// Converts one row in place. The buffer must be large enough for the row at the wider of the two
// depths, and an indexed depth needs its palette, with 1 << bppDst entries on the target side.
VK_API(int) V_ConvertBuffer(uint8_t* buffer, int32_t width, int32_t bppDst, int32_t bppSrc, int32_t orderDst,
                            int32_t orderSrc, const VK_RGBQUAD* paletteDst, const VK_RGBQUAD* paletteSrc) {
  if (!buffer || width <= 0 || !IsSupportedDepth(bppDst) || !IsSupportedDepth(bppSrc)) return VK_ERR_INVALID_PARAMETER;
  if (StrideFor(width, std::max(bppDst, bppSrc)) < 0) return VK_ERR_INVALID_PARAMETER;
  if ((IsIndexedDepth(bppDst) && !paletteDst) || (IsIndexedDepth(bppSrc) && !paletteSrc)) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    PixelFormat in, out;
    in.bpp = bppSrc;
    // Every value other than VK_ORDER_RGB is taken as BGR, so an unknown order is not an error.
    in.order = orderSrc == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR;
    in.palette = paletteSrc;
    out.bpp = bppDst;
    out.order = orderDst == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR;
    out.palette = paletteDst;
    // Source and target share the buffer and their pixels may differ in size, so the whole row is
    // read into work before a byte is overwritten.
    std::vector<uint8_t> work(static_cast<size_t>(width) * 4);
    ReadBGRA8(in, buffer, 0, width, work.data());
    std::unique_ptr<PaletteMatcher> matcher;
    if (IsIndexedDepth(bppDst)) matcher = std::make_unique<PaletteMatcher>(paletteDst, 1 << bppDst);
    // The old pixels are cleared first, so unused bits in the last byte end up zero. Ten pixels at
    // 1 bit take (10 + 7) / 8 = 2 bytes, of which 6 bits are padding. This must stay after the
    // read.
    std::memset(buffer, 0, static_cast<size_t>((static_cast<int64_t>(width) * bppDst + 7) / 8));
    WriteBGRA8(out, matcher.get(), work.data(), width, buffer, 0);
    return static_cast<int>(VK_SUCCESS);
  });
}

// Returns one block with a 40-byte header, the palette if there is one, and the rows, bottom row
// first. The caller owns the block; every failure gives a null pointer.
VK_API(void*) V_ConvertToDIB(const BITMAPHANDLE* bitmap, uint32_t structSize) {
  if (structSize != VK_BITMAPHANDLE_SIZE || CheckPixels(bitmap) != VK_SUCCESS) return nullptr;
  try {
    // Indexed bitmaps keep their depth and palette. The other depths are written as 24-bit pixels,
    // so alpha and the extra precision of 16-bit samples are dropped.
    const int bpp = IsIndexedDepth(bitmap->BitsPerPixel) ? bitmap->BitsPerPixel : 24;
    const int64_t stride = StrideFor(bitmap->Width, bpp);
    const int64_t colours = IsIndexedDepth(bpp) ? int64_t{1} << bpp : 0;
    const int64_t header = 40 + colours * 4;
    // The sum is done in 64 bits and compared with INT32_MAX before anything is allocated.
    const int64_t total = header + stride * bitmap->Height;
    if (stride < 0 || total > INT32_MAX) return nullptr;
    // The work row comes before the block, because an exception from this allocation would
    // otherwise leave the block unreleased.
    std::vector<uint8_t> work(static_cast<size_t>(bitmap->Width) * 4);
    auto* dib = static_cast<uint8_t*>(V_GlobalAlloc(VK_GMEM_ZEROINIT, static_cast<size_t>(total)));
    if (!dib) return nullptr;
    const auto put32 = [&](int offset, uint32_t v) { std::memcpy(dib + offset, &v, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(bitmap->Width));
    put32(8, static_cast<uint32_t>(bitmap->Height));  // positive: bottom row first
    // Planes and bit count are 16-bit fields, yet one byte is enough because the block starts out
    // zeroed. The fields not written here, such as the compression, rely on the same zeroes.
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(bpp);
    put32(20, static_cast<uint32_t>(stride * bitmap->Height));
    // Dots per inch become dots per metre, rounded down: 300 * 10000 / 254 = 11811.
    put32(24, static_cast<uint32_t>(bitmap->XResolution * 10000 / 254));
    put32(28, static_cast<uint32_t>(bitmap->YResolution * 10000 / 254));
    put32(32, static_cast<uint32_t>(colours));
    if (colours) std::memcpy(dib + 40, bitmap->Palette, static_cast<size_t>(colours) * 4);
    // Page order: top row of the page is the last row of the DIB.
    const bool bottomUp = bitmap->ViewPerspective == VK_VIEW_BOTTOMLEFT;
    const PixelFormat in = FormatOf(*bitmap);
    PixelFormat out;
    out.bpp = 24;
    for (int32_t y = 0; y < bitmap->Height; ++y) {
      // DIB row 0 is the bottom of the page. A bottom-left bitmap already stores it first;
      // otherwise the rows are taken from the end, so with 100 rows, row 0 comes from stored row
      // 99.
      const int64_t stored = bottomUp ? y : bitmap->Height - 1 - y;
      uint8_t* dst = dib + header + y * stride;
      if (IsIndexedDepth(bpp)) {
        // Indexed rows are copied whole, padding included, which needs the stored rows to be at
        // least stride bytes long.
        std::memcpy(dst, RowPtr(*bitmap, stored), static_cast<size_t>(stride));
      } else {
        ReadBGRA8(in, RowPtr(*bitmap, stored), 0, bitmap->Width, work.data());
        WriteBGRA8(out, nullptr, work.data(), bitmap->Width, dst, 0);
      }
    }
    return dib;
  } catch (...) {
    // Exceptions stop here and become a null pointer, so none crosses the exported function.
    return nullptr;
  }
}
