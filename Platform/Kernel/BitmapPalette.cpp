// Palettes of bitmaps.
#include <algorithm>
#include "BitmapCore.h"
#include "PaletteObject.h"

using namespace vkimg;

namespace {

// Gate for the shared put and get paths and the grey-palette call. The handle check comes first
// because the depth test reads a field of the handle.
int CheckIndexed(const BITMAPHANDLE* b) {
  const int status = CheckHandle(b);
  if (status != VK_SUCCESS) return status;
  if (!IsIndexedDepth(b->BitsPerPixel)) return VK_ERR_UNSUPPORTED_DEPTH;
  return VK_SUCCESS;
}

// A newly allocated palette is filled with the grey ramp at once, so a caller that then writes
// only some entries leaves the others defined. An existing palette keeps its colours and only
// ColorCount is refreshed.
int EnsurePalette(BITMAPHANDLE* b) {
  if (!b->Palette) {
    b->Palette = AllocatePalette();
    if (!b->Palette) return VK_ERR_NO_MEMORY;
    FillGrayRamp(b->Palette, b->BitsPerPixel);
  }
  b->ColorCount = ColorCount(*b);
  return VK_SUCCESS;
}

int PutEntries(BITMAPHANDLE* b, int32_t start, int32_t count, const VK_RGBQUAD* entries) {
  int status = CheckIndexed(b);
  if (status != VK_SUCCESS) return status;
  // All arguments are judged before EnsurePalette runs, so a rejected call leaves a bitmap without
  // a palette as it was. A start equal to size passes and writes nothing.
  const int size = ColorCount(*b);
  if (!entries || start < 0 || count < 0 || start > size) return VK_ERR_INVALID_PARAMETER;
  status = EnsurePalette(b);
  if (status != VK_SUCCESS) return status;
  // Entries past the end are dropped without an error: with size 256, start 250 and count 10, six
  // are written. The fourth byte of each entry is stored as 0, whatever the caller passed.
  const int n = std::min(count, size - start);
  for (int i = 0; i < n; ++i) b->Palette[start + i] = VK_RGBQUAD{entries[i].rgbBlue, entries[i].rgbGreen, entries[i].rgbRed, 0};
  return VK_SUCCESS;
}

// Unlike PutEntries, this returns the number of entries copied on success, and it fails on a
// bitmap without a palette instead of creating one.
int GetEntries(const BITMAPHANDLE* b, int32_t start, int32_t count, VK_RGBQUAD* entries) {
  const int status = CheckIndexed(b);
  if (status != VK_SUCCESS) return status;
  const int size = ColorCount(*b);
  if (!entries || !b->Palette || start < 0 || count < 0 || start > size) return VK_ERR_INVALID_PARAMETER;
  const int n = std::min(count, size - start);
  std::memcpy(entries, b->Palette + start, sizeof(VK_RGBQUAD) * static_cast<size_t>(n));
  return n;
}

}  // namespace

VK_API(int) V_PutBitmapColors(pBITMAPHANDLE bitmap, int32_t start, int32_t count, const VK_RGBQUAD* colours) {
  return PutEntries(bitmap, start, count, colours);
}

VK_API(int) V_GetBitmapColors(const BITMAPHANDLE* bitmap, int32_t start, int32_t count, VK_RGBQUAD* colours) {
  return GetEntries(bitmap, start, count, colours);
}

VK_API(int) V_GetBitmapPaletteEntries(const BITMAPHANDLE* bitmap, int32_t start, int32_t count, VK_RGBQUAD* entries) {
  return GetEntries(bitmap, start, count, entries);
}

// Entries from count upward keep their earlier colours, or the grey ramp if the palette is created
// here.
VK_API(int) V_SetBitmapNewPalette(pBITMAPHANDLE bitmap, const VK_RGBQUAD* entries, int32_t count) {
  return PutEntries(bitmap, 0, count, entries);
}

VK_API(int) V_SetBitmapPalette(pBITMAPHANDLE bitmap, HVKPALETTE palette) {
  const VkPalette* p = PaletteOf(palette);
  if (!p) return VK_ERR_INVALID_PARAMETER;
  return PutEntries(bitmap, 0, static_cast<int32_t>(p->entries.size()), p->entries.data());
}

VK_API(int) V_CreateBitmapGrayPalette(pBITMAPHANDLE bitmap) {
  const int status = CheckIndexed(bitmap);
  if (status != VK_SUCCESS) return status;
  const int s = EnsurePalette(bitmap);
  // EnsurePalette fills only a palette it has just allocated, so this second fill is what turns an
  // existing colour palette grey.
  if (s == VK_SUCCESS) FillGrayRamp(bitmap->Palette, bitmap->BitsPerPixel);
  return s;
}
