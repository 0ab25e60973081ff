// Helpers the widget generators share: Rect checks, automatic font size,
// releasing a drawing and turning laid-out glyphs.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>

#include "PdfWidgetAppearance.h"

// Small helpers that check a widget's Rect for four finite numbers, choose a font size, release a
// drawing and turn glyphs in place.
bool widget_rect_is_finite(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* rect = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
  if (pdf_array_len(ctx, rect) < 4) return false;
  for (int i = 0; i < 4; ++i) {
    pdf_obj* v = pdf_array_get(ctx, rect, i);
    if (!pdf_is_number(ctx, v) || !std::isfinite(pdf_to_real(ctx, v))) return false;
  }
  return true;
}

int widget_auto_font_size(float height, float line_height, int multiline) {
  if (multiline) return 14;
  // A zero, negative or non-finite line height counts as 1, so the division stays defined.
  const double lh = line_height > 0 && std::isfinite(line_height) ? line_height : 1;
  // Rounding slack so 18 / 1.2 gives 15, not 14.999.
  const double fit = double(height) / lh + 1e-4;
  if (!std::isfinite(fit) || fit <= 0) return 0;
  // The cap comes before the cast, since converting a double beyond int's range is undefined.
  return fit > 1e5 ? 100000 : int(fit);
}

void widget_drawing_release(fz_context* ctx, VWidgetDrawing* d) {
  if (!d) return;
  text_widget_info_release(ctx, &d->info);
  // The device records into the list, so it goes first.
  fz_drop_device(ctx, d->dev);
  d->dev = nullptr;
  fz_drop_display_list(ctx, d->list);
  d->list = nullptr;
}

void transform_text_glyphs(fz_context* ctx, fz_text* text, fz_matrix m) {
  (void)ctx;
  if (!text) return;
  fz_matrix linear = m;
  // Positions live in the items, so the span matrix takes only the turn and scale, while the items
  // take the full matrix.
  linear.e = linear.f = 0;
  for (fz_text_span* span = text->head; span; span = span->next) {
    span->trm = fz_concat(span->trm, linear);
    for (int i = 0; i < span->len; ++i) {
      const fz_point p = fz_transform_point_xy(span->items[i].x, span->items[i].y, m);
      span->items[i].x = p.x;
      span->items[i].y = p.y;
    }
  }
}
