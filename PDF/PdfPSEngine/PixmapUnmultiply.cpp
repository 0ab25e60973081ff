// Straight alpha for the engine's callers: the library keeps colour
// premultiplied and has no inverse of its own.
#include <mupdf/fitz.h>

#include "PdfAdaptations.h"

void fz_unmultiply_pixmap(fz_context* ctx, fz_pixmap* pix) {
  if (!ctx || !pix || !pix->alpha || pix->w <= 0 || pix->h <= 0 || pix->stride <= 0) return;
  const int n = pix->n;
  for (int y = 0; y < pix->h; ++y) {
    unsigned char* p = pix->samples + y * pix->stride;
    for (int x = 0; x < pix->w; ++x, p += n) {
      const int a = p[n - 1];
      if (a == 255) continue;
      const int factor = a ? 65280 / a : 0;
      for (int k = 0; k < n - 1; ++k) {
        // Bytes above their alpha are not premultiplied colour: clamp them.
        const int v = (p[k] * factor) >> 8;
        p[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
      }
    }
  }
}
