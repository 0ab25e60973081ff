// The render route: a page drawn into a pixmap the context allocates (so a
// large one lives in a huge-memory block), cleared as the engine clears it.
#include <mupdf/fitz.h>

#include "PdfAdaptations.h"
#include "vkstatus.h"

int v_render_page(fz_context* ctx, fz_document* doc, int pageNumber, float dpi, fz_colorspace* colorspace,
                  int alpha, fz_pixmap** out) {
  if (!ctx || !doc || !out || pageNumber < 0 || !(dpi > 0 && dpi <= 9600)) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  int status = VK_SUCCESS;
  fz_var(page);
  fz_var(status);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    if (pageNumber >= fz_count_pages(ctx, doc)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page %d", pageNumber);
    page = fz_load_page(ctx, doc, pageNumber);
    const fz_matrix ctm = fz_scale(dpi / 72.0f, dpi / 72.0f);
    const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
    pix = fz_new_pixmap_with_bbox(ctx, colorspace ? colorspace : fz_device_rgb(ctx), box, nullptr, alpha);
    fz_set_pixmap_resolution(ctx, pix, static_cast<int>(dpi), static_cast<int>(dpi));
    if (alpha)
      fz_clear_pixmap(ctx, pix);
    else
      fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, ctm, pix);
    fz_run_page(ctx, page, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  *out = pix;
  return status;
}
