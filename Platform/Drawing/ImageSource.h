// Kernel bitmaps as Cairo surfaces, shared by the raster and SVG engines.
#ifndef VKDRW_IMAGESOURCE_H
#define VKDRW_IMAGESOURCE_H

#include <cstdint>

#include "vkbitmap.h"
#include "vkdrw_objects.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vkdrw {

// What DrawImage takes from a bitmap: the source rectangle in pixels and
// the whole pixels [x0, x1) x [y0, y1) it touches.
struct ImagePart {
  RectD source;
  int32_t x0, y0, x1, y1;
};
// DrawImage's argument checks: 1 with the part filled, 0 when nothing is to
// be drawn (or part is null), else a status. opacity is brought into 0..1
// (negative = 1).
int32_t CheckImage(const BITMAPHANDLE* bitmap, const RectD* dest, const RectD* source, double& opacity,
                   ImagePart* part);
// Premultiplied ARGB32 copy of pixels [x0, x1) x [y0, y1) of a bitmap whose
// depth, storage and size were checked; null when out of memory.
cairo_surface_t* BitmapToSurface(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace vkdrw

#endif
