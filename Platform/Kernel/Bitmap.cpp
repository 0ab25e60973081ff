// Bitmap life cycle and copies.
#include <algorithm>
#include <cstring>
#include <vector>
#include "BitmapCore.h"
#include "BitmapRegion.h"
#include "PaletteObject.h"
#include "vkworkthreads.h"
#include "vkbitmap_block.h"
#include "vkkrn_memory.h"
#include "vkkrn_threads.h"

using namespace vkimg;

namespace {

// Creates, fills, copies and releases bitmaps along with their palettes and regions. The creating
// calls check their arguments, build the result in a ScopedBitmap and move it into the caller's
// record as the last step, so a failure on the way leaves that record as it was. Rectangle and
// whole-bitmap copies meet in CopyArea, which sends full-width copies through row bands on several
// threads and narrower ones through a pixel copy row by row. Both ways of making a bitmap, from
// copied pixels or from an adopted block, end in bitmap_life::Finish.
bool IsMemoryKind(int32_t kind) { return kind == VK_MEMORY_CONVENTIONAL || kind == VK_MEMORY_DEFAULT; }

// Rows [first, last) of a full-width copy: each destination byte written
// once, bits past the last pixel and the row's padding as zero.
void CopyWholeRows(const BITMAPHANDLE& src, int32_t y, const BITMAPHANDLE& dst, int32_t first, int32_t last) {
  const int bpp = src.BitsPerPixel;
  const size_t stride = static_cast<size_t>(dst.BytesPerLine);
  const size_t bits = static_cast<size_t>(dst.Width) * static_cast<size_t>(bpp);
  // Ten pixels at 1 bit make 10 bits: whole is 1 and rest is 2, so one byte is copied as it is and
  // the next keeps its top two bits through the mask 0xC0.
  const size_t whole = bits / 8;
  const unsigned rest = static_cast<unsigned>(bits % 8);
  for (int32_t row = first; row < last; ++row) {
    const uint8_t* from = RowPtr(src, y + row);
    uint8_t* to = RowPtr(dst, row);
    std::memcpy(to, from, whole);
    size_t used = whole;
    if (rest) to[used++] = static_cast<uint8_t>(from[whole] & (0xFFu << (8 - rest)));
    // The destination arrives without a zeroing pass, so whatever is not written here would stay
    // as leftover memory in the row's padding.
    if (used < stride) std::memset(to + used, 0, stride - used);
  }
}

// A large copy runs in bands of rows on a few threads: the time goes into
// the first touch of the new pages, which the kernel serves in parallel.
void CopyRowsInBands(const BITMAPHANDLE& src, int32_t y, const BITMAPHANDLE& dst) {
  constexpr size_t kBandBytes = size_t{2} << 20;
  constexpr size_t kMaxBands = 4;
  const size_t bytes = static_cast<size_t>(dst.BytesPerLine) * static_cast<size_t>(dst.Height);
  // Under 4 MiB the copy stays on the calling thread. At 5 MiB the division gives 2 bands, and
  // from 8 MiB on the limit of 4 applies, lowered further by the core count or by a bitmap with
  // fewer rows.
  if (bytes < 2 * kBandBytes) return CopyWholeRows(src, y, dst, 0, dst.Height);
  const size_t bands = std::min({bytes / kBandBytes, kMaxBands, static_cast<size_t>(VKThreadToolsManaged::GetCoreCount()),
                                 static_cast<size_t>(dst.Height)});
  // Multiplying before dividing spreads the remainder and leaves no gap: 10 rows in 4 bands start
  // at 0, 2, 5 and 7, and the end of the last band comes out as exactly 10. The 64-bit product
  // cannot overflow for an int32 height.
  auto bandStart = [&](size_t band) {
    return static_cast<int32_t>(int64_t{dst.Height} * static_cast<int64_t>(band) / static_cast<int64_t>(bands));
  };
  vk::OnWorkThreads(bands, [&](size_t band) { CopyWholeRows(src, y, dst, bandStart(band), bandStart(band + 1)); });
}

// Deep copy of src into an uninitialised dst, optionally a rectangle.
int CopyArea(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t x, int32_t y, int32_t w, int32_t h) {
  ScopedBitmap scoped;
  BITMAPHANDLE& tmp = scoped.h;
  const bool fullWidth = x == 0 && w == src.Width;
  // Storage may stay unfilled only for full-width copies, because CopyWholeRows writes each byte
  // of a row including its padding. CopyPixels writes just the w pixels asked for, so the narrower
  // case uses CreateLike instead.
  int status = fullWidth ? CreateUnfilledLike(&tmp, src, w, h, src.BitsPerPixel)
                         : CreateLike(&tmp, src, w, h, src.BitsPerPixel);
  if (status != VK_SUCCESS) return status;
  // The source's descriptive flags carry over, but the two storage flags are taken out and then
  // set anew, since they must describe the memory tmp now has and not how the source holds its
  // own.
  tmp.Flags |= src.Flags & ~(VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL);
  tmp.Flags |= VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  tmp.ColorCount = src.ColorCount;
  if (fullWidth)
    CopyRowsInBands(src, y, tmp);
  else
    for (int32_t row = 0; row < h; ++row) CopyPixels(RowPtr(src, y + row), x, RowPtr(tmp, row), 0, w, src.BitsPerPixel);
  // A region travels only with a copy of the complete bitmap; a partial rectangle comes out
  // without one.
  if (x == 0 && y == 0 && w == src.Width && h == src.Height) {
    if (const VkRegion* rgn = BitmapRegionOf(src)) {
      auto* copy = new (std::nothrow) VkRegion;
      if (!copy) {
        ReleaseOwned(&tmp);
        return VK_ERR_NO_MEMORY;
      }
      copy->data = rgn->data;
      tmp.Region = copy;
    }
  }
  // Reached only when pixels, flags and region are complete, so dst never receives a half-made
  // copy.
  scoped.MoveTo(dst);
  return VK_SUCCESS;
}

}  // namespace

VK_API(int) V_InitBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t width, int32_t height,
                         int32_t bitsPerPixel) {
  if (!bitmap || structSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return DescribeBitmap(bitmap, width, height, bitsPerPixel); });
}

VK_API(int) V_AllocateBitmap(pBITMAPHANDLE bitmap, int32_t memoryKind) {
  if (!IsMemoryKind(memoryKind)) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    // An indexed bitmap needs colours to be readable, so one that has no palette yet gets a gray
    // ramp. A palette set by the caller beforehand is kept.
    if (IsIndexedDepth(bitmap->BitsPerPixel) && !bitmap->Palette) {
      bitmap->Palette = AllocatePalette();
      if (!bitmap->Palette) return static_cast<int>(VK_ERR_NO_MEMORY);
      FillGrayRamp(bitmap->Palette, bitmap->BitsPerPixel);
      bitmap->ColorCount = ColorCount(*bitmap);
    }
    const int s = AllocateStorage(bitmap);
    // The kind is recorded only after storage was obtained, so a failed call leaves the earlier
    // value in place.
    if (s == VK_SUCCESS) bitmap->MemoryKind = memoryKind;
    return s;
  });
}

namespace bitmap_life {

// The caller's description on a made bitmap, moved into the caller's record.
void Finish(ScopedBitmap& scoped, BITMAPHANDLE* bitmap, int32_t memoryKind, int32_t order, const VK_RGBQUAD* palette,
            int32_t viewPerspective) {
  BITMAPHANDLE& tmp = scoped.h;
  // The number of entries read follows from the depth, not from the caller: 2 at 1 bit, 16 at 4
  // bits, 256 at 8 bits. The array passed in must hold at least that many.
  if (palette && tmp.Palette)
    std::memcpy(tmp.Palette, palette, sizeof(VK_RGBQUAD) * (size_t{1} << tmp.BitsPerPixel));
  tmp.MemoryKind = memoryKind;
  tmp.Order = order;
  tmp.ViewPerspective = viewPerspective;
  // Resolutions belong to the caller's record.
  if (bitmap->XResolution > 0 && bitmap->YResolution > 0) {
    tmp.XResolution = bitmap->XResolution;
    tmp.YResolution = bitmap->YResolution;
  }
  scoped.MoveTo(bitmap);
}

}  // namespace bitmap_life

namespace {
// Gathers the checks shared by both creating calls. The memory kind must match exactly, so extra
// flag bits have to be masked off before this is called, and the view perspective must lie between
// 1 and 8.
bool CreateArgumentsFit(const BITMAPHANDLE* bitmap, uint32_t structSize, int32_t memoryKind, int32_t order,
                        int32_t viewPerspective) {
  return bitmap && structSize == VK_BITMAPHANDLE_SIZE && IsMemoryKind(memoryKind) &&
         (order == VK_ORDER_RGB || order == VK_ORDER_BGR) && viewPerspective >= 1 && viewPerspective <= 8;
}
}  // namespace

VK_API(int) V_CreateBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t memoryKind, int32_t width,
                           int32_t height, int32_t bitsPerPixel, int32_t order, const VK_RGBQUAD* palette,
                           int32_t viewPerspective, const uint8_t* data, int64_t dataSize) {
  const bool uninitialized = (memoryKind & VK_MEMORY_UNINITIALIZED) != 0;
  // Removed before the check below, which would otherwise refuse the combined value.
  memoryKind &= ~VK_MEMORY_UNINITIALIZED;
  if (!CreateArgumentsFit(bitmap, structSize, memoryKind, order, viewPerspective)) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int status = DescribeBitmap(&tmp, width, height, bitsPerPixel);
    if (status != VK_SUCCESS) return status;
    // Widened to 64 bits before multiplying, because stride times height can pass the int32 range:
    // 60000 bytes by 40000 rows is 2.4 billion.
    const int64_t needed = static_cast<int64_t>(tmp.BytesPerLine) * height;
    // Too little data is refused before any pixel storage is allocated. Surplus data is accepted,
    // and only the first needed bytes are read.
    if (data && dataSize < needed) {
      ReleaseOwned(&tmp);
      return static_cast<int>(VK_ERR_INVALID_PARAMETER);
    }
    // Given pixels cover every row, and so does a caller that asks for no
    // zeroing pass.
    status = AllocateStorage(&tmp, data == nullptr && !uninitialized);
    if (status != VK_SUCCESS) {
      ReleaseOwned(&tmp);
      return status;
    }
    if (data) std::memcpy(tmp.Data, data, static_cast<size_t>(needed));
    bitmap_life::Finish(scoped, bitmap, memoryKind, order, palette, viewPerspective);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_CreateBitmapFromBlock(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t memoryKind, int32_t width,
                                    int32_t height, int32_t bitsPerPixel, int32_t order, const VK_RGBQUAD* palette,
                                    int32_t viewPerspective, uint8_t* block) {
  if (!block || !CreateArgumentsFit(bitmap, structSize, memoryKind, order, viewPerspective))
    return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int status = DescribeBitmap(&tmp, width, height, bitsPerPixel);
    if (status != VK_SUCCESS) return status;
    // The block's own size, not the caller's word, must cover the rows.
    const int64_t needed = static_cast<int64_t>(tmp.BytesPerLine) * height;
    // The size is asked of the allocator, so the block must be one that V_LocalSize can measure,
    // not a stack array or a pointer into the middle of an allocation.
    if (V_LocalSize(block) < static_cast<size_t>(needed)) {
      ReleaseOwned(&tmp);
      return static_cast<int>(VK_ERR_INVALID_PARAMETER);
    }
    // Nothing below fails: the block is taken only on success.
    tmp.Data = block;
    tmp.DataSize = needed;
    tmp.Flags |= VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
    bitmap_life::Finish(scoped, bitmap, memoryKind, order, palette, viewPerspective);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_FreeBitmap(pBITMAPHANDLE bitmap) {
  // The size field doubles as a mark of an initialised record, so a record in which it was never
  // set is turned away before its pointers are looked at.
  if (!bitmap || bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  ReleaseOwned(bitmap);
  return VK_SUCCESS;
}

VK_API(int) V_CopyBitmap(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, uint32_t flags) {
  (void)flags;
  if (!dst || structSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  // Copying onto itself is refused, as the result would replace the very record that holds the
  // source's pointers.
  if (dst == src) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return CopyArea(dst, *src, 0, 0, src->Width, src->Height); });
}

VK_API(int) V_CopyBitmapHandle(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize) {
  if (!dst || structSize != VK_BITMAPHANDLE_SIZE || dst == src) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckHandle(src);
  if (status != VK_SUCCESS) return status;
  VK_RGBQUAD* palette = nullptr;
  if (src->Palette) {
    // The palette is allocated before dst is touched, so running out of memory leaves dst
    // unchanged.
    palette = AllocatePalette();
    if (!palette) return VK_ERR_NO_MEMORY;
    std::memcpy(palette, src->Palette, sizeof(VK_RGBQUAD) * kMaxPaletteEntries);
  }
  std::memcpy(dst, src, sizeof(*dst));
  // The raw copy above duplicated the source's pointers. Data and Region are cleared and Palette
  // is replaced, otherwise freeing both records would release the same memory twice. The result
  // describes a bitmap without pixels.
  dst->Data = nullptr;
  dst->DataSize = 0;
  dst->Palette = palette;
  dst->Region = nullptr;
  dst->AccessCount = 0;
  dst->Flags &= ~(VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL);
  return VK_SUCCESS;
}

VK_API(int) V_CopyBitmapData(pBITMAPHANDLE dst, const BITMAPHANDLE* src) {
  int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  status = CheckPixels(dst);
  if (status != VK_SUCCESS) return status;
  if (dst->Width != src->Width || dst->Height != src->Height || dst->BitsPerPixel != src->BitsPerPixel)
    return VK_ERR_INVALID_PARAMETER;
  // A bitmap copied onto itself already holds the right pixels, and memcpy must not be given
  // overlapping ranges.
  if (dst != src) std::memcpy(dst->Data, src->Data, static_cast<size_t>(src->BytesPerLine) * src->Height);
  return VK_SUCCESS;
}

VK_API(int) V_CopyBitmapRect(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, int32_t left,
                             int32_t top, int32_t width, int32_t height) {
  if (!dst || structSize != VK_BITMAPHANDLE_SIZE || dst == src) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  // CopyArea does no bounds checks of its own and relies on the rectangle having been clipped to
  // the source here.
  if (!ClipRect(left, top, width, height, src->Width, src->Height)) return VK_ERR_BAD_POSITION;
  return Guard([&] { return CopyArea(dst, *src, left, top, width, height); });
}

VK_API(int) V_CopyBitmapPalette(pBITMAPHANDLE dst, const BITMAPHANDLE* src) {
  int status = CheckHandle(src);
  if (status == VK_SUCCESS) status = CheckHandle(dst);
  if (status != VK_SUCCESS) return status;
  if (dst == src) return VK_SUCCESS;
  if (!src->Palette) {
    // An indexed destination cannot do without colours, so a source with no palette is refused; at
    // other depths the destination simply drops its own.
    if (IsIndexedDepth(dst->BitsPerPixel)) return VK_ERR_INVALID_PARAMETER;
    FreePalette(dst->Palette);
    dst->Palette = nullptr;
    dst->ColorCount = 0;
    return VK_SUCCESS;
  }
  if (!dst->Palette) {
    dst->Palette = AllocatePalette();
    if (!dst->Palette) return VK_ERR_NO_MEMORY;
  }
  std::memcpy(dst->Palette, src->Palette, sizeof(VK_RGBQUAD) * kMaxPaletteEntries);
  // The count follows the destination's depth when that is indexed, so a 4-bit bitmap given an
  // 8-bit one's palette does not take over the larger count.
  dst->ColorCount = IsIndexedDepth(dst->BitsPerPixel) ? ColorCount(*dst) : src->ColorCount;
  return VK_SUCCESS;
}

VK_API(HVKPALETTE) V_DupBitmapPalette(const BITMAPHANDLE* bitmap) {
  if (CheckHandle(bitmap) != VK_SUCCESS || !bitmap->Palette) return nullptr;
  // At indexed depths the depth decides the number of entries; at others the stored ColorCount
  // does, and a count of zero yields no palette.
  const int count = IsIndexedDepth(bitmap->BitsPerPixel) ? ColorCount(*bitmap) : bitmap->ColorCount;
  if (count <= 0) return nullptr;
  return NewPalette(bitmap->Palette, count);
}

VK_API(int) V_DupBitmapNewDim(pBITMAPHANDLE dst, const BITMAPHANDLE* src, uint32_t structSize, int32_t width,
                              int32_t height) {
  if (!dst || structSize != VK_BITMAPHANDLE_SIZE || dst == src) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckHandle(src);
  if (status != VK_SUCCESS) return status;
  // Takes format and depth from src but copies no pixels.
  return Guard([&] { return CreateLike(dst, *src, width, height, src->BitsPerPixel); });
}

VK_API(int) V_SetBitmapMemoryInfo(pBITMAPHANDLE bitmap, int32_t memoryKind, uint32_t reserved, uint32_t flags) {
  (void)reserved;
  (void)flags;
  if (!IsMemoryKind(memoryKind)) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  bitmap->MemoryKind = memoryKind;
  // This call only relabels the record: no pixel memory is moved or reallocated.
  if (bitmap->Data) bitmap->Flags |= VK_BMF_CONVENTIONAL;
  return VK_SUCCESS;
}

VK_API(int) V_StopDithering(pBITMAPHANDLE bitmap) {
  // Keeps no state and does no work beyond checking the record.
  return bitmap && bitmap->uStructSize == VK_BITMAPHANDLE_SIZE ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}
