// Kernel bitmaps as Cairo surfaces, shared by the raster and SVG engines.
#ifndef VKDRW_IMAGESOURCE_H
#define VKDRW_IMAGESOURCE_H

#include <cstdint>

#include "vkbitmap.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vkdrw {

// Premultiplied ARGB32 copy of pixels [x0, x1) x [y0, y1) of a bitmap whose
// depth, storage and size were checked; null when out of memory.
cairo_surface_t* BitmapToSurface(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace vkdrw

#endif
