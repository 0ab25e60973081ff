// Brushes as Cairo sources: solid colours, device-aligned hatch cells and
// linear gradients.
#include "BrushSource.h"

#include "CairoLibrary.h"

#include <cstring>

#include "DrawObjects.h"
#include "RenderTiles.h"

namespace vkdrw {

namespace {

// Cairo takes straight, not premultiplied, components in 0..1, so 255 maps to 1.0.
void SetSourceColor(cairo_t* cr, uint32_t word) {
  const Color c = ColorFromWord(word);
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Tells whether a pixel of the 8 by 8 cell has the fore colour. With y growing downwards, x + y ==
// 7 runs from bottom left to top right. An unknown style gives a cell of back colour only.
bool HatchBit(int32_t style, int x, int y) {
  switch (style) {
    case HatchHorizontal: return y == 0;
    case HatchVertical: return x == 0;
    case HatchForwardDiagonal: return x + y == 7;
    case HatchBackwardDiagonal: return x == y;
    case HatchCross: return x == 0 || y == 0;
    case HatchDiagonalCross: return x == y || x + y == 7;
    default: return false;
  }
}

}  // namespace

bool SolidColor(Brush* brush, Color& out) {
  if (auto* s = dynamic_cast<SolidBrushImpl*>(brush)) {
    out = s->color;
    return true;
  }
  // A null brush fails each cast and ends here too, with `out` unchanged.
  if (!brush || dynamic_cast<HatchBrushImpl*>(brush) || dynamic_cast<GradientBrushImpl*>(brush)) return false;
  out = ColorFromWord(brush->GetColor());  // another implementation: its colour
  return true;
}

bool IsHollowBrush(Brush* brush) {
  if (auto* s = dynamic_cast<SolidBrushImpl*>(brush)) return s->color.a == 0;
  if (auto* h = dynamic_cast<HatchBrushImpl*>(brush)) return h->fore.a == 0 && h->back.a == 0;
  if (auto* g = dynamic_cast<GradientBrushImpl*>(brush)) {
    // The low byte of a stop's colour is its alpha. One visible stop is enough to paint; a
    // gradient without stops counts as hollow.
    for (const auto& s : g->stops)
      if (s.color & 0xFF) return false;
    return true;
  }
  return brush == nullptr;
}

// Hatches and gradients also replace the context's matrix, so a caller must set its own
// afterwards. A null brush leaves source and matrix alone.
void SetBrushSource(cairo_t* cr, Brush* brush, const Affine& base, int32_t tileX, int32_t tileY) {
  if (auto* s = dynamic_cast<SolidBrushImpl*>(brush)) {
    SetSourceColor(cr, ColorWord(s->color));
  } else if (auto* h = dynamic_cast<HatchBrushImpl*>(brush)) {
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    unsigned char* data = cairo_image_surface_get_data(cell);
    const int stride = cairo_image_surface_get_stride(cell);
    // An ARGB32 surface holds premultiplied native-endian words, hence the multiplication and the
    // whole-word copy.
    auto premul = [](const Color& c) {
      const uint32_t a = c.a;
      return a << 24 | (c.r * a / 255) << 16 | (c.g * a / 255) << 8 | (c.b * a / 255);
    };
    const uint32_t fore = premul(h->fore), back = premul(h->back);
    cairo_surface_flush(cell);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint32_t v = HatchBit(h->style, x, y) ? fore : back;
        std::memcpy(data + y * stride + x * 4, &v, 4);
      }
    // Tells cairo that the pixels were changed behind its back; otherwise it might use stale
    // contents.
    cairo_surface_mark_dirty(cell);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(cell);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // The pattern matrix maps tile pixels to cell pixels: with tileX = 20, column 0 samples cell
    // column 20 mod 8 = 4, so the hatch runs on unbroken across tiles.
    cairo_matrix_init_translate(&m, tileX, tileY);
    cairo_pattern_set_matrix(p, &m);
    // Must come before cairo_set_source, which fixes the pattern to the matrix in force at that
    // moment.
    cairo_identity_matrix(cr);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, and the pattern one to the cell, so both
    // can be released now.
    cairo_pattern_destroy(p);
    cairo_surface_destroy(cell);
  } else if (auto* g = dynamic_cast<GradientBrushImpl*>(brush)) {
    const cairo_matrix_t cm = CairoMatrix(base);
    cairo_set_matrix(cr, &cm);
    cairo_pattern_t* p = cairo_pattern_create_linear(g->start.x, g->start.y, g->end.x, g->end.y);
    for (const auto& s : g->stops) {
      const Color c = ColorFromWord(s.color);
      cairo_pattern_add_color_stop_rgba(p, s.position, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  } else if (brush) {
    // A brush of another implementation: its colour is all we can read.
    SetSourceColor(cr, brush->GetColor());
  }
}

}  // namespace vkdrw
