/*
 * Validates bitmap records, manages the pixel and palette storage they own, and copies runs of
 * pixels between rows. The checks build on each other, from pixels to record to geometry to
 * stride, so a record that passes has exactly the stride computed here. A new bitmap is described
 * first and given storage second, in a local record that reaches the caller only on success.
 * Ownership sits in plain pointers inside the record: after a bytewise copy, one of the two
 * records has to be zeroed or dropped without release.
 */
#include "BitmapCore.h"

#include <climits>
#include <cstdlib>
#include "BitmapRegion.h"
#include "vkkrn_memory.h"

namespace vkimg {

// Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 *
// 4 = 16 bytes. A width of zero or less gives -1 as well.
int64_t StrideFor(int64_t width, int bpp) {
  if (width <= 0) return -1;
  const int64_t stride = (width * bpp + 31) / 32 * 4;
  return stride > INT32_MAX ? -1 : stride;
}

int CheckGeometry(int32_t width, int32_t height, int bpp) {
  // Depth is judged first, with separate codes: 0 or negative is an invalid parameter, while a
  // positive depth outside the list, such as 12, is an unsupported one.
  if (!IsSupportedDepth(bpp)) return bpp <= 0 ? VK_ERR_INVALID_PARAMETER : VK_ERR_UNSUPPORTED_DEPTH;
  if (width <= 0 || height <= 0) return VK_ERR_INVALID_PARAMETER;
  const int64_t stride = StrideFor(width, bpp);
  if (stride < 0) return VK_ERR_INVALID_PARAMETER;
  // Sizes must stay addressable in signed 64-bit arithmetic everywhere.
  if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > (uint64_t{1} << 62))
    return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

int CheckHandle(const BITMAPHANDLE* b) {
  // The size field is compared before the other fields are read, since it tells whether the record
  // has the expected layout.
  if (!b || b->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckGeometry(b->Width, b->Height, b->BitsPerPixel);
  if (status != VK_SUCCESS) return status;
  // The stride must match exactly; a row with extra padding is refused. Other code can therefore
  // derive the stride from width and depth.
  if (b->BytesPerLine != StrideFor(b->Width, b->BitsPerPixel)) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

int CheckPixels(const BITMAPHANDLE* b) {
  const int status = CheckHandle(b);
  if (status != VK_SUCCESS) return status;
  // A pointer alone is not enough: the allocated flag must be set too, so code that attaches
  // storage has to set both.
  if (!b->Data || !(b->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NO_BITMAP_DATA;
  if (b->DataSize < static_cast<int64_t>(b->BytesPerLine) * b->Height) return VK_ERR_INVALID_PARAMETER;
  if (IsIndexedDepth(b->BitsPerPixel) && !b->Palette) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

// Beyond this no machine of ours has the memory; asking would only make
// sanitised builds abort instead of failing.
constexpr size_t kMaxPixelBytes = size_t{1} << 40;

// A request for 0 bytes becomes 1 byte, so that null is left to mean failure. Requests over the
// limit return null without reaching the allocator.
uint8_t* AllocatePixels(size_t bytes, bool zero) {
  if (bytes > kMaxPixelBytes) return nullptr;
  return static_cast<uint8_t*>(zero ? V_LocalAllocInit(bytes ? bytes : 1, 1, VK_SRC)
                                    : V_LocalAlloc(bytes ? bytes : 1, 1, VK_SRC));
}
void FreePixels(uint8_t* p) {
  if (p) V_LocalFree(p, VK_SRC);
}
// Holds 256 entries whatever the depth, which is what lets CreateLike copy a full palette without
// looking at bpp.
VK_RGBQUAD* AllocatePalette() {
  return static_cast<VK_RGBQUAD*>(V_LocalAllocInit(kMaxPaletteEntries, sizeof(VK_RGBQUAD), VK_SRC));
}
void FreePalette(VK_RGBQUAD* p) {
  if (p) V_LocalFree(p, VK_SRC);
}

void FillGrayRamp(VK_RGBQUAD* pal, int bpp) {
  const int n = 1 << bpp;
  for (int i = 0; i < n; ++i) {
    // Spreads 0 to 255 evenly over the indices: with 2 bits, n is 4 and the values are 0, 85, 170
    // and 255. bpp must be at least 1, or n - 1 would be a division by zero.
    const uint8_t v = static_cast<uint8_t>((i * 255 + (n - 1) / 2) / (n - 1));
    pal[i] = VK_RGBQUAD{v, v, v, 0};
  }
}

int DescribeBitmap(BITMAPHANDLE* b, int32_t width, int32_t height, int bpp) {
  const int status = CheckGeometry(width, height, bpp);
  if (status != VK_SUCCESS) return status;
  VK_RGBQUAD* palette = nullptr;
  if (IsIndexedDepth(bpp)) {
    palette = AllocatePalette();
    if (!palette) return VK_ERR_NO_MEMORY;
    FillGrayRamp(palette, bpp);
  }
  // Wipes the pointers without freeing them, so b must not own anything on entry. The steps that
  // can fail come earlier, leaving b untouched on error.
  std::memset(b, 0, sizeof(*b));
  b->uStructSize = VK_BITMAPHANDLE_SIZE;
  b->Width = width;
  b->Height = height;
  b->BitsPerPixel = bpp;
  b->BytesPerLine = static_cast<int32_t>(StrideFor(width, bpp));
  b->MemoryKind = VK_MEMORY_CONVENTIONAL;
  b->ColorCount = IsIndexedDepth(bpp) ? 1 << bpp : 0;
  b->Palette = palette;
  b->ViewPerspective = VK_VIEW_TOPLEFT;
  b->Order = VK_ORDER_BGR;
  b->XResolution = b->YResolution = 150;
  return VK_SUCCESS;
}

int AllocateStorage(BITMAPHANDLE* b, bool whole) {
  const size_t bytes = static_cast<size_t>(b->BytesPerLine) * static_cast<size_t>(b->Height);
  // Depths below 8 are cleared entirely even if whole is false, because PutRaw merges its bits
  // into the byte already there.
  const bool rowsOnly = !whole && b->BitsPerPixel >= 8;
  uint8_t* data = AllocatePixels(bytes, !rowsOnly);
  if (!data) return VK_ERR_NO_MEMORY;
  if (rowsOnly) {
    const size_t used = static_cast<size_t>(b->Width) * static_cast<size_t>(b->BitsPerPixel / 8);
    const size_t stride = static_cast<size_t>(b->BytesPerLine);
    // A 24-bit row of 5 pixels uses 15 of its 16 bytes, so one byte per row is cleared.
    if (used < stride)
      for (int64_t y = 0; y < b->Height; ++y) std::memset(data + static_cast<size_t>(y) * stride + used, 0, stride - used);
  }
  // The old block goes only after the new one exists; a failed allocation leaves the record with
  // its former pixels.
  FreePixels(b->Data);
  b->Data = data;
  b->DataSize = static_cast<int64_t>(bytes);
  b->Flags |= VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  if (b->MemoryKind == 0) b->MemoryKind = VK_MEMORY_CONVENTIONAL;
  return VK_SUCCESS;
}

// Width, height, depth and stride survive. Pointers are set to null after each free, so a repeated
// call does not free the pixels or palette twice.
void ReleaseOwned(BITMAPHANDLE* b) {
  FreePixels(b->Data);
  b->Data = nullptr;
  b->DataSize = 0;
  FreePalette(b->Palette);
  b->Palette = nullptr;
  DeleteBitmapRegion(b);
  b->Flags &= ~(VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL);
  b->AccessCount = 0;
}

// dst and src must be different records, since dst's storage is freed before src is copied over
// it.
void ReplaceBitmap(BITMAPHANDLE* dst, BITMAPHANDLE* src) {
  const int32_t xres = dst->XResolution, yres = dst->YResolution;
  const int32_t access = dst->AccessCount;
  // Same pixels at the same places (a depth change): the region still fits.
  if (!src->Region && dst->Width == src->Width && dst->Height == src->Height &&
      dst->ViewPerspective == src->ViewPerspective) {
    // Has to happen before ReleaseOwned, which would otherwise delete the region that src is about
    // to carry back into dst.
    src->Region = dst->Region;
    dst->Region = nullptr;
  }
  ReleaseOwned(dst);
  std::memcpy(dst, src, sizeof(*dst));
  dst->XResolution = xres;
  dst->YResolution = yres;
  dst->AccessCount = access;
  // Leaves src owning nothing, so a ScopedBitmap that held it releases nothing later.
  std::memset(src, 0, sizeof(*src));
}

namespace bitmap_core {

// Whole clears all bytes, Padding only the row tails where the depth permits, and None leaves the
// storage uninitialised.
enum class Fill { Whole, Padding, None };

int CreateLike(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t width, int32_t height, int bpp, Fill fill) {
  BITMAPHANDLE tmp;
  int status = DescribeBitmap(&tmp, width, height, bpp);
  if (status != VK_SUCCESS) return status;
  tmp.Order = src.Order;
  tmp.ViewPerspective = src.ViewPerspective;
  tmp.XResolution = src.XResolution;
  tmp.YResolution = src.YResolution;
  tmp.MemoryKind = src.MemoryKind ? src.MemoryKind : VK_MEMORY_CONVENTIONAL;
  // Palette indices, the transparent colour and the grey-16 flag carry over only at equal depth.
  // An indexed bitmap of another depth keeps the grey ramp from DescribeBitmap.
  if (bpp == src.BitsPerPixel) {
    tmp.Flags |= src.Flags & (VK_BMF_GRAY16 | VK_BMF_TRANSPARENT);
    tmp.TransparentColor = src.TransparentColor;
    if (tmp.Palette && src.Palette) std::memcpy(tmp.Palette, src.Palette, sizeof(VK_RGBQUAD) * kMaxPaletteEntries);
  }
  if (fill == Fill::None) {
    const size_t bytes = static_cast<size_t>(tmp.BytesPerLine) * static_cast<size_t>(tmp.Height);
    uint8_t* data = AllocatePixels(bytes, false);
    if (data) {
      tmp.Data = data;
      tmp.DataSize = static_cast<int64_t>(bytes);
      tmp.Flags |= VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
    }
    status = data ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  } else {
    status = AllocateStorage(&tmp, fill == Fill::Whole);
  }
  if (status != VK_SUCCESS) {
    // The palette was allocated by DescribeBitmap and would leak here without the release.
    ReleaseOwned(&tmp);
    return status;
  }
  // Overwrites dst without releasing anything it held.
  std::memcpy(dst, &tmp, sizeof(tmp));
  return VK_SUCCESS;
}

}  // namespace bitmap_core

int CreateLike(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t width, int32_t height, int bpp, bool zeroed) {
  return bitmap_core::CreateLike(dst, src, width, height, bpp,
                                 zeroed ? bitmap_core::Fill::Whole : bitmap_core::Fill::Padding);
}

int CreateUnfilledLike(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t width, int32_t height, int bpp) {
  return bitmap_core::CreateLike(dst, src, width, height, bpp, bitmap_core::Fill::None);
}

void CopyPixels(const uint8_t* src, int64_t srcX, uint8_t* dst, int64_t dstX, int64_t count, int bpp) {
  if (count <= 0) return;
  if (bpp >= 8) {
    const size_t n = static_cast<size_t>(bpp / 8);
    std::memmove(dst + dstX * n, src + srcX * n, static_cast<size_t>(count) * n);
    return;
  }
  const int perByte = 8 / bpp;
  // Moving a run to the right within one row would overwrite source pixels not yet read, so that
  // case copies from the last pixel down. The whole-byte paths use memmove, which handles overlap
  // itself.
  const bool backward = src == dst && srcX < dstX;
  if (!backward && srcX % perByte == 0 && dstX % perByte == 0) {
    const int64_t whole = count / perByte;
    std::memmove(dst + dstX / perByte, src + srcX / perByte, static_cast<size_t>(whole));
    for (int64_t i = whole * perByte; i < count; ++i) PutRaw(dst, bpp, dstX + i, GetRaw(src, bpp, srcX + i));
    return;
  }
  if (!backward && src != dst && dstX % perByte == 0) {
    // Each whole destination byte from two neighbouring source bytes; the
    // last of them still holds a pixel of the run, so it lies in the row.
    const int shift = static_cast<int>(srcX % perByte) * bpp;
    // For 1-bit data and srcX = 3 the shift is 3: each output byte takes the low 5 bits of one
    // source byte and the top 3 of the next. The shift is never 0 here, as that case was handled
    // above.
    const int64_t whole = count / perByte;
    const uint8_t* from = src + srcX / perByte;
    uint8_t* to = dst + dstX / perByte;
    for (int64_t j = 0; j < whole; ++j)
      to[j] = static_cast<uint8_t>((from[j] << shift) | (from[j + 1] >> (8 - shift)));
    for (int64_t i = whole * perByte; i < count; ++i) PutRaw(dst, bpp, dstX + i, GetRaw(src, bpp, srcX + i));
    return;
  }
  if (backward) {
    for (int64_t i = count - 1; i >= 0; --i) PutRaw(dst, bpp, dstX + i, GetRaw(src, bpp, srcX + i));
  } else {
    for (int64_t i = 0; i < count; ++i) PutRaw(dst, bpp, dstX + i, GetRaw(src, bpp, srcX + i));
  }
}

// The corners are computed in 64 bits, so x + w cannot overflow. With x = -5, w = 20 and width =
// 10 the result is x = 0, w = 10. When it returns false the arguments keep their values.
bool ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t width, int32_t height) {
  int64_t x0 = x, y0 = y, x1 = static_cast<int64_t>(x) + w, y1 = static_cast<int64_t>(y) + h;
  if (w <= 0 || h <= 0) return false;
  x0 = x0 < 0 ? 0 : x0;
  y0 = y0 < 0 ? 0 : y0;
  x1 = x1 > width ? width : x1;
  y1 = y1 > height ? height : y1;
  if (x1 <= x0 || y1 <= y0) return false;
  x = static_cast<int32_t>(x0);
  y = static_cast<int32_t>(y0);
  w = static_cast<int32_t>(x1 - x0);
  h = static_cast<int32_t>(y1 - y0);
  return true;
}

}  // namespace vkimg
