// The kernel's logical palette object.
#ifndef VKKRN_PALETTEOBJECT_H
#define VKKRN_PALETTEOBJECT_H

#include <vector>
#include "Region.h"
#include "vkbitmap_handle.h"

struct VkPalette {
  uint32_t magic = vkimg::kPaletteMagic;
  std::vector<VK_RGBQUAD> entries;
};

namespace vkimg {
// Null on bad input (count outside 1..256) or memory shortage.
VkPalette* NewPalette(const VK_RGBQUAD* entries, int count);
inline const VkPalette* PaletteOf(HVKPALETTE p) { return p && p->magic == kPaletteMagic ? p : nullptr; }
}  // namespace vkimg

#endif
