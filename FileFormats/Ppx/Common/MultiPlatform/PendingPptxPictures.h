// The picture code's recolouring, built elsewhere. Declared weak: until it
// is linked in, a duotone effect leaves the picture as it is.
#ifndef VK_PPX_PENDINGPPTXPICTURES_H
#define VK_PPX_PENDINGPPTXPICTURES_H

#include <cstdint>

#include "vkbitmap_handle.h"

__attribute__((weak)) int PptxView_RecolorBitmap(BITMAPHANDLE* bitmap, uint32_t color1, uint32_t color2);

#endif
