// Pixmaps as toolkit bitmaps.
#ifndef VK_PDF_ENGINE_BITMAP_H
#define VK_PDF_ENGINE_BITMAP_H

#include "vkbitmap_handle.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_pixmap fz_pixmap;
}

namespace pdfengine {

// Drops the pixmap's record and colour space, never its pixels; nothing for
// a null context or pixmap, or one whose resolutions are both below -10000.
void ReleasePixmap(fz_context* ctx, fz_pixmap* pix);
// An RGBA pixmap as a new 32-bit bitmap: 1, -814 for a null argument, -27
// for another layout, -1, or the bitmap library's status (nothing made).
int PixmapToBitmapHandle(fz_context* ctx, fz_pixmap* pix, BITMAPHANDLE** out);
void FreeBitmapHandle(BITMAPHANDLE* bitmap);

}  // namespace pdfengine

#endif
