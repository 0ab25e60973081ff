// Image decoding for the engine's redaction, which reads an image mask's
// stored bits rather than its painted coverage.
#include <mupdf/fitz.h>

#include "PdfAdaptations.h"

fz_pixmap* v_decode_image_pixmap(fz_context* ctx, fz_image* image, int keepMaskBits) {
  if (!ctx) return nullptr;
  if (!image) fz_throw(ctx, FZ_ERROR_GENERIC, "no image to decode");
  fz_pixmap* decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  if (!keepMaskBits || !image->imagemask) return decoded;
  // The decoded tile may be the store's shared copy: invert a private one.
  fz_pixmap* own = nullptr;
  fz_try(ctx) {
    own = fz_clone_pixmap(ctx, decoded);
    fz_invert_pixmap_alpha(ctx, own);
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, decoded); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, own);
    fz_rethrow(ctx);
  }
  return own;
}
