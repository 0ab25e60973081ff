// Logical palette objects: V_* calls see {blue, green, red, 0} entries, the
// Windows-named shims see PALETTEENTRY and COLORREF as Windows does.
#include <algorithm>
#include <cstring>
#include <new>
#include "BitmapPixels.h"
#include "PaletteObject.h"

using namespace vkimg;

namespace vkimg {
VkPalette* NewPalette(const VK_RGBQUAD* entries, int count) {
  if (!entries || count < 1 || count > kMaxPaletteEntries) return nullptr;
  auto* p = new (std::nothrow) VkPalette;
  if (!p) return nullptr;
  try {
    p->entries.assign(entries, entries + count);
  } catch (...) {
    delete p;
    return nullptr;
  }
  return p;
}
}  // namespace vkimg

VK_API(HVKPALETTE) V_CreatePalette(const VK_RGBQUAD* entries, int32_t count) { return NewPalette(entries, count); }

VK_API(HVKPALETTE) V_DupPalette(HVKPALETTE palette) {
  const VkPalette* p = PaletteOf(palette);
  return p ? NewPalette(p->entries.data(), static_cast<int>(p->entries.size())) : nullptr;
}

VK_API(int) V_GetPaletteSize(HVKPALETTE palette) {
  const VkPalette* p = PaletteOf(palette);
  return p ? static_cast<int>(p->entries.size()) : VK_ERR_INVALID_PARAMETER;
}

VK_API(int) V_GetPaletteEntries(HVKPALETTE palette, int32_t start, int32_t count, VK_RGBQUAD* entries) {
  const VkPalette* p = PaletteOf(palette);
  if (!p || !entries || start < 0 || count < 0) return VK_ERR_INVALID_PARAMETER;
  const int size = static_cast<int>(p->entries.size());
  if (start > size) return VK_ERR_INVALID_PARAMETER;
  const int n = std::min(count, size - start);
  std::memcpy(entries, p->entries.data() + start, sizeof(VK_RGBQUAD) * static_cast<size_t>(n));
  return n;
}

VK_API(uint32_t) GetPaletteEntries(HVKPALETTE palette, uint32_t start, uint32_t count, VK_PALETTEENTRY* entries) {
  const VkPalette* p = PaletteOf(palette);
  if (!p) return 0;
  const uint32_t size = static_cast<uint32_t>(p->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  const uint32_t n = std::min(count, size - start);
  for (uint32_t i = 0; i < n; ++i) {
    const VK_RGBQUAD& q = p->entries[start + i];
    entries[i] = VK_PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return n;
}

VK_API(uint32_t) SetPaletteEntries(HVKPALETTE palette, uint32_t start, uint32_t count, const VK_PALETTEENTRY* entries) {
  VkPalette* p = palette && palette->magic == kPaletteMagic ? palette : nullptr;
  if (!p || !entries) return 0;
  const uint32_t size = static_cast<uint32_t>(p->entries.size());
  if (start >= size) return 0;
  const uint32_t n = std::min(count, size - start);
  for (uint32_t i = 0; i < n; ++i)
    p->entries[start + i] = VK_RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return n;
}

VK_API(int) GetNearestPaletteIndex(HVKPALETTE palette, VK_COLORREF colour) {
  const VkPalette* p = PaletteOf(palette);
  if (!p || p->entries.empty()) return -1;
  PaletteMatcher matcher(p->entries.data(), static_cast<int>(p->entries.size()));
  return matcher.Nearest(VK_GetRValue(colour), VK_GetGValue(colour), VK_GetBValue(colour));
}

VK_API(int) GetObject(void* object, int32_t size, void* out) {
  const VkPalette* p = PaletteOf(static_cast<HVKPALETTE>(object));
  if (!p || !out || size < 2) return 0;
  const uint16_t count = static_cast<uint16_t>(p->entries.size());
  std::memcpy(out, &count, 2);
  return 2;
}
