// The render route: a page drawn into a pixmap the context allocates (so a
// large one lives in a huge-memory block), cleared as the engine clears it.
#include <mupdf/fitz.h>

#include <cstring>

#include "PdfAdaptations.h"
#include "PdfPageContents.h"
#include "vkstatus.h"

namespace page_render_detail {

// Draws the page into rows [top, top + rows) of pix through a band pixmap
// of bandHeight rows, so each band renders exactly as a pixmap of its own:
// over those rows' bytes, or for a short last band a full-height one whose
// rows are copied in (shadings and groups depend on the band's box).
void DrawBand(fz_context* ctx, fz_page* page, fz_matrix ctm, fz_pixmap* pix, int top, int rows, int bandHeight) {
  fz_pixmap* band = nullptr;
  fz_device* dev = nullptr;
  fz_var(band);
  fz_var(dev);
  fz_try(ctx) {
    unsigned char* first = pix->samples + static_cast<size_t>(top) * pix->stride;
    if (rows == bandHeight)
      band = fz_new_pixmap_with_data(ctx, pix->colorspace, pix->w, rows, nullptr, pix->alpha,
                                     static_cast<int>(pix->stride), first);
    else
      band = fz_new_pixmap(ctx, pix->colorspace, pix->w, bandHeight, nullptr, pix->alpha);
    band->x = pix->x;
    band->y = pix->y + top;
    fz_set_pixmap_resolution(ctx, band, pix->xres, pix->yres);
    if (pix->alpha)
      fz_clear_pixmap(ctx, band);
    else
      fz_clear_pixmap_with_value(ctx, band, 255);
    dev = fz_new_draw_device(ctx, ctm, band);
    v_pdf_run_page(ctx, page, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
    if (band->samples != first)
      for (int r = 0; r < rows; ++r)
        memcpy(first + static_cast<size_t>(r) * pix->stride, band->samples + static_cast<size_t>(r) * band->stride,
               static_cast<size_t>(pix->w) * pix->n);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, band);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace page_render_detail

int v_render_page(fz_context* ctx, fz_document* doc, int pageNumber, float dpi, fz_colorspace* colorspace,
                  int alpha, fz_pixmap** out) {
  return v_render_page_in_bands(ctx, doc, pageNumber, dpi, colorspace, alpha, 0, out);
}

int v_render_page_in_bands(fz_context* ctx, fz_document* doc, int pageNumber, float dpi, fz_colorspace* colorspace,
                           int alpha, int bandHeight, fz_pixmap** out) {
  if (!ctx || !doc || !out || pageNumber < 0 || !(dpi > 0 && dpi <= 9600) || bandHeight < 0)
    return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  int status = VK_SUCCESS;
  fz_var(page);
  fz_var(status);
  fz_var(pix);
  fz_try(ctx) {
    if (pageNumber >= fz_count_pages(ctx, doc)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page %d", pageNumber);
    page = fz_load_page(ctx, doc, pageNumber);
    const fz_matrix ctm = fz_scale(dpi / 72.0f, dpi / 72.0f);
    const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
    pix = fz_new_pixmap_with_bbox(ctx, colorspace ? colorspace : fz_device_rgb(ctx), box, nullptr, alpha);
    fz_set_pixmap_resolution(ctx, pix, static_cast<int>(dpi), static_cast<int>(dpi));
    const int band = bandHeight > 0 ? bandHeight : pix->h;
    for (int top = 0; top < pix->h; top += band)
      page_render_detail::DrawBand(ctx, page, ctm, pix, top, pix->h - top < band ? pix->h - top : band, band);
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  *out = pix;
  return status;
}
