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
// borrow: a top-down page in conventional memory whose rows are laid out as
// the picture's is read in place (the picture must not outlive the bitmap).
int BitmapToPicture(BITMAPHANDLE* bitmap, Picture& pic, bool borrow = false);

}  // namespace vkfil
