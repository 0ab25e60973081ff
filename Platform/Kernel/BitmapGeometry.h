// Pixel re-layout shared by the geometric bitmap operations.
#ifndef VKKRN_BITMAPGEOMETRY_H
#define VKKRN_BITMAPGEOMETRY_H

#include <functional>
#include "BitmapCore.h"

namespace vkimg {

// Source pixel of destination pixel (c', r'):
//   c = c0 + cc c' + cr r',  r = r0 + rc c' + rr r'
struct PixelMap {
  int64_t c0, cc, cr;
  int64_t r0, rc, rr;
  // Reads the coefficients off an exact integer affine mapping.
  static PixelMap From(const std::function<void(int64_t, int64_t, int64_t&, int64_t&)>& f);
};

// Fills every pixel of dst (allocated, same depth) from src through m.
void Relayout(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m);
// Replaces the bitmap's pixels by a width x height re-layout with a view.
int RelayoutInto(BITMAPHANDLE* bitmap, int32_t width, int32_t height, int32_t view, const PixelMap& m,
                 bool swapResolution);
// Turns the displayed image clockwise by quarters (1..3); result in view 1.
int QuarterTurn(BITMAPHANDLE* bitmap, int quarters);

// Page size shown by a bitmap, and the stored <-> page mappings of views 1..8.
void DisplaySize(const BITMAPHANDLE& b, int64_t& dw, int64_t& dh);
void DisplayToStored(int view, int64_t dw, int64_t dh, int64_t X, int64_t Y, int64_t& c, int64_t& r);
void StoredToDisplay(int view, int64_t dw, int64_t dh, int64_t c, int64_t r, int64_t& X, int64_t& Y);

}  // namespace vkimg

#endif
