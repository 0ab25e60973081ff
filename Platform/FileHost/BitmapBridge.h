// Moves pictures in and out of kernel bitmaps.
#pragma once

#include "Picture.h"
#include "vkbitmap_handle.h"

namespace vkfil {

// Creates bitmap (its previous contents are not freed: the caller passes an
// uninitialised or freed record) from pic at depth bpp (0 keeps pic's),
// colour order and view perspective (VK_VIEW_TOPLEFT or VK_VIEW_BOTTOMLEFT).
// The bitmap takes pic's pixels where it can; pic is left with its sizes
// and description but no pixels promised.
int PictureToBitmap(Picture&& pic, BITMAPHANDLE* bitmap, int32_t bpp, int32_t order, int32_t view);
// Reads an allocated bitmap into a top-down, B,G,R-ordered picture.
// borrow: pic reads the bitmap's own rows (no copy) when they are stored as a
// picture's are (top-down conventional memory, B,G,R order, 1-64 bits but
// 16-bit grey); pic must then only be read, and not outlive the bitmap.
int BitmapToPicture(BITMAPHANDLE* bitmap, Picture& pic, bool borrow = false);
// Marks the palette index pic shows transparent on bitmap (none: unchanged).
void MarkTransparentIndex(const Picture& pic, BITMAPHANDLE* bitmap);

}  // namespace vkfil
