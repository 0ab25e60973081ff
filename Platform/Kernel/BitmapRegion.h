// The region a bitmap carries (handle field Region): operations that honour
// it visit only its spans, clipped to the bitmap.
#ifndef VKKRN_BITMAPREGION_H
#define VKKRN_BITMAPREGION_H

#include <algorithm>
#include "BitmapCore.h"
#include "Region.h"

namespace vkimg {

inline const VkRegion* BitmapRegionOf(const BITMAPHANDLE& b) {
  const auto* r = static_cast<const VkRegion*>(b.Region);
  return r && r->magic == kRegionMagic ? r : nullptr;
}

void DeleteBitmapRegion(BITMAPHANDLE* b);

// Calls f(y, x0, x1) for every span to visit: the whole bitmap without a
// region, else the region's spans inside the bitmap.
template <class F>
void ForEachSpan(const BITMAPHANDLE& b, F&& f) {
  const VkRegion* rgn = BitmapRegionOf(b);
  if (!rgn) {
    for (int32_t y = 0; y < b.Height; ++y) f(y, 0, b.Width);
    return;
  }
  for (const RegionData::Band& band : rgn->data.Bands()) {
    const int32_t y0 = std::max(band.y0, 0), y1 = std::min(band.y1, b.Height);
    const Span* spans = rgn->data.SpansOf(band);
    for (int32_t y = y0; y < y1; ++y) {
      for (uint32_t k = 0; k < band.count; ++k) {
        const int32_t x0 = std::max(spans[k].x0, 0), x1 = std::min(spans[k].x1, b.Width);
        if (x1 > x0) f(y, x0, x1);
      }
    }
  }
}

}  // namespace vkimg

#endif
