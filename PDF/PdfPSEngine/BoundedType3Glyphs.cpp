// The library's Type 3 glyph renders, replaced at link time (--wrap): the
// glyph cache sizes a glyph's pixmap by its box, unclipped, and decides
// whether to cache by the size of its matrix, so a glyph whose procedure
// claims a box of millions of points asks for terabytes. A glyph whose
// pixmap would pass kLargestGlyphPixels gets none: the draw device then
// outlines it when it can, or leaves it out, and the page still draws.
// Both entries are wrapped: the glyph cache calls the glyph render, other
// callers the pixmap render.
#include <mupdf/fitz.h>

namespace bounded_type3_detail {

// A page-sized glyph at 600 dpi (5100 x 6600) fits; a terabyte does not.
constexpr int64_t kLargestGlyphPixels = int64_t(64) << 20;

// The box as the library makes it, clipped the same way.
bool TooLarge(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, const fz_irect* scissor) {
  fz_irect box = fz_irect_from_rect(fz_expand_rect(fz_bound_glyph(ctx, font, gid, trm), 1));
  if (scissor) box = fz_intersect_irect(box, *scissor);
  const int64_t w = int64_t(box.x1) - box.x0, h = int64_t(box.y1) - box.y0;
  return w > 0 && h > 0 && w > kLargestGlyphPixels / h;
}

}  // namespace bounded_type3_detail

extern "C" fz_pixmap* __real_fz_render_t3_glyph_pixmap(fz_context* ctx, fz_font* font, int gid, fz_matrix trm,
                                                       fz_colorspace* model, const fz_irect* scissor, int aa);
extern "C" fz_glyph* __real_fz_render_t3_glyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm,
                                               fz_colorspace* model, const fz_irect* scissor, int aa);

extern "C" fz_pixmap* __wrap_fz_render_t3_glyph_pixmap(fz_context* ctx, fz_font* font, int gid, fz_matrix trm,
                                                       fz_colorspace* model, const fz_irect* scissor, int aa) {
  if (bounded_type3_detail::TooLarge(ctx, font, gid, trm, scissor)) return nullptr;
  return __real_fz_render_t3_glyph_pixmap(ctx, font, gid, trm, model, scissor, aa);
}

extern "C" fz_glyph* __wrap_fz_render_t3_glyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm,
                                               fz_colorspace* model, const fz_irect* scissor, int aa) {
  if (bounded_type3_detail::TooLarge(ctx, font, gid, trm, scissor)) return nullptr;
  return __real_fz_render_t3_glyph(ctx, font, gid, trm, model, scissor, aa);
}
