// Palettes for colour reduction: the fixed palette of each indexed depth and
// a palette built from an image (its own colours, else median cut).
#ifndef VKKRN_PALETTEQUANTIZE_H
#define VKKRN_PALETTEQUANTIZE_H

#include "BitmapCore.h"

namespace vkimg {

// Fills 2^bpp entries: black/white, 4 greys, the 16 VGA colours, or a
// 6 x 6 x 6 cube followed by 40 greys.
void FixedPalette(VK_RGBQUAD* pal, int bpp);

// Builds at most limit entries from the bitmap's colours into pal; answers
// the number of entries made (exact colours, sorted, when there are few
// enough).
int OptimizedPalette(const BITMAPHANDLE& b, int limit, VK_RGBQUAD* pal);

}  // namespace vkimg

#endif
