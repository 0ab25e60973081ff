// Plain text laid out for widget appearances: one font with per-character
// fallback, lines broken at line feeds (and at spaces when wrapping), the
// extents of each line kept for list-box highlights.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfWidgetAppearance.h"

namespace widget_text_layout_detail {

struct WtlGlyph {
  pdf_font_desc* font;  // borrowed from the selection or the font list
  int gid;
  uint16_t code;
  float advance;
};

bool WtlIsBreak(uint16_t c) { return c == '\n' || c == '\r'; }

bool WtlFiniteRect(fz_rect r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Ascent and descent in font units of one, with a usual fallback.
void WtlFontMetrics(const pdf_font_desc* font, float* ascent, float* descent) {
  *ascent = font->ascent / 1000;
  *descent = font->descent / 1000;
  if (!(*ascent > 0) || !std::isfinite(*ascent) || !std::isfinite(*descent)) {
    *ascent = 0.8f;
    *descent = -0.2f;
  }
}

}  // namespace widget_text_layout_detail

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
  const double lh = line_height > 0 && std::isfinite(line_height) ? line_height : 1;
  // Rounding slack so 18 / 1.2 gives 15, not 14.999.
  const double fit = double(height) / lh + 1e-4;
  if (!std::isfinite(fit) || fit <= 0) return 0;
  return fit > 1e5 ? 100000 : int(fit);
}

void widget_text_layout_release(fz_context* ctx, VWidgetTextLayout* layout) {
  if (!layout) return;
  fz_drop_text(ctx, layout->text);
  layout->text = nullptr;
  fz_free(ctx, layout->extents);
  layout->extents = nullptr;
  layout->lines = 0;
}

void widget_drawing_release(fz_context* ctx, VWidgetDrawing* d) {
  if (!d) return;
  text_widget_info_release(ctx, &d->info);
  fz_drop_device(ctx, d->dev);
  d->dev = nullptr;
  fz_drop_display_list(ctx, d->list);
  d->list = nullptr;
  widget_text_layout_release(ctx, &d->layout);
  appearance_font_list_clear(ctx, &d->fonts);
}

void transform_text_glyphs(fz_context* ctx, fz_text* text, fz_matrix m) {
  (void)ctx;
  if (!text) return;
  fz_matrix linear = m;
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

void layout_widget_text(fz_context* ctx, const char* utf8, size_t bytes, fz_rect rect, VFontSelection* sel,
                        VAppearanceFontList* fonts, VWidgetTextLayout* layout) {
  namespace wtl = widget_text_layout_detail;
  if (!layout || !sel || !sel->font || !sel->font->font) fz_throw(ctx, FZ_ERROR_GENERIC, "no layout font");
  if (!wtl::WtlFiniteRect(rect) || !std::isfinite(layout->size)) fz_throw(ctx, FZ_ERROR_GENERIC, "bad layout box");
  widget_text_layout_release(ctx, layout);
  int count = 0;
  uint16_t* codes = text_to_codes(ctx, utf8 ? utf8 : "", utf8 ? bytes : 0, &count);
  if (!codes) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot convert the field text");
  wtl::WtlGlyph* glyphs = nullptr;
  int* starts = nullptr;
  int* ends = nullptr;
  fz_var(glyphs);
  fz_var(starts);
  fz_var(ends);
  fz_try(ctx) {
    const float size = layout->size;
    glyphs = (wtl::WtlGlyph*)fz_malloc(ctx, sizeof(wtl::WtlGlyph) * size_t(count + 1));
    for (int i = 0; i < count; ++i) {
      wtl::WtlGlyph& g = glyphs[i];
      g.code = codes[i];
      g.font = sel->font;
      g.gid = 0;
      g.advance = 0;
      if (g.code < 32) continue;  // breaks and controls take no room
      pdf_font_desc* cur = sel->font;
      int gid = find_glyph_with_fallback(ctx, g.code, fonts, sel->bold_state == 1, sel->italic_state == 1, 0, &cur);
      if (!gid || !cur || !cur->font) {
        cur = sel->font;
        gid = fz_encode_character(ctx, cur->font, g.code);
      }
      g.font = cur;
      g.gid = gid;
      g.advance = fz_advance_glyph(ctx, cur->font, gid, 0) * size;
    }

    // Each line ends at a break or a wrap, so there are at most count + 1.
    starts = (int*)fz_malloc(ctx, sizeof(int) * size_t(count + 1));
    ends = (int*)fz_malloc(ctx, sizeof(int) * size_t(count + 1));
    const float width = rect.x1 - rect.x0;
    int lines = 0;
    int start = 0;
    for (;;) {
      float x = 0;
      int lastSpace = -1;
      int j = start;
      int end = -1, next = -1;
      while (j < count && !wtl::WtlIsBreak(glyphs[j].code)) {
        if (layout->wrap && j > start && x + glyphs[j].advance > width) {
          if (lastSpace > start) {
            end = lastSpace;
            next = lastSpace + 1;
          } else {
            end = next = j;
          }
          break;
        }
        if (glyphs[j].code == ' ') lastSpace = j;
        x += glyphs[j].advance;
        ++j;
      }
      if (end < 0) {
        end = j;
        next = j;
        if (j < count) {
          next = j + 1;
          if (glyphs[j].code == '\r' && next < count && glyphs[next].code == '\n') ++next;
        }
      }
      starts[lines] = start;
      ends[lines] = end;
      ++lines;
      if (j >= count && end == j) break;
      start = next;
    }

    float ascent = 0, descent = 0;
    wtl::WtlFontMetrics(sel->font, &ascent, &descent);
    const float lineHeight = size * (sel->line_height > 0 ? sel->line_height : ascent - descent);
    const float top = layout->vcentre ? (rect.y0 + rect.y1) / 2 + lines * lineHeight / 2 : rect.y1;
    layout->extents = (float*)fz_malloc(ctx, sizeof(float) * 2 * size_t(lines));
    layout->lines = lines;
    layout->text = fz_new_text(ctx);
    for (int l = 0; l < lines; ++l) {
      const float lineTop = top - l * lineHeight;
      const float lineBottom = lineTop - lineHeight;
      layout->extents[2 * l] = lineBottom;
      layout->extents[2 * l + 1] = lineTop;
      // Lines wholly outside the box are never seen: a hostile list of
      // options costs no glyphs.
      if (lineTop <= rect.y0 || lineBottom >= rect.y1) continue;
      float lineWidth = 0;
      for (int k = starts[l]; k < ends[l]; ++k) lineWidth += glyphs[k].advance;
      float x = rect.x0;
      if (layout->halign == 1) x = rect.x0 + (width - lineWidth) / 2;
      if (layout->halign == 2) x = rect.x1 - lineWidth;
      const float baseline = lineTop - (lineHeight - (ascent - descent) * size) / 2 - ascent * size;
      for (int k = starts[l]; k < ends[l]; ++k) {
        const wtl::WtlGlyph& g = glyphs[k];
        if (g.code < 32) continue;
        fz_show_glyph(ctx, layout->text, g.font->font, fz_make_matrix(size, 0, 0, size, x, baseline), g.gid,
                      g.code, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        x += g.advance;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, codes);
    fz_free(ctx, glyphs);
    fz_free(ctx, starts);
    fz_free(ctx, ends);
  }
  fz_catch(ctx) {
    widget_text_layout_release(ctx, layout);
    fz_rethrow(ctx);
  }
}
