// Measuring, drawing and outlining text through one shared layout.
#include "TextDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "BrushSource.h"
#include "FontImpl.h"
#include "RenderTiles.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

struct FormatOptions {
  int32_t align = AlignNear, lineAlign = AlignNear, flags = 0;
};

FormatOptions ReadFormat(StringFormat* f) {
  FormatOptions o;
  if (!f) return o;
  o.align = f->GetAlignment();
  o.lineAlign = f->GetLineAlignment();
  o.flags = f->GetFlags();
  if (o.align == AlignBaseline) {  // baseline given as the horizontal option
    o.align = AlignNear;
    o.lineAlign = AlignBaseline;
  }
  return o;
}

void SetTextFont(cairo_t* cr, const Face* face, uint32_t style, double size, bool antialias) {
  cairo_set_font_face(cr, face->CairoFace(style));
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(o, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

// Emits the glyphs of the visible lines, one face at a time.
template <class Emit>
void ForEachGlyphRun(const TextBlock& b, Emit&& emit) {
  std::vector<cairo_glyph_t> run;
  const Face* face = nullptr;
  auto flush = [&] {
    if (!run.empty()) emit(face, run);
    run.clear();
  };
  for (size_t l = 0; l < b.visible; ++l) {
    const TextLine& line = b.lines[l];
    const double x0 = b.at[l].x - b.shaped.prefix[size_t(line.begin)];
    for (const GlyphItem& g : b.shaped.glyphs) {
      if (g.cp < line.begin || g.cp >= line.fitEnd) continue;
      if (g.face != face) {
        flush();
        face = g.face;
      }
      run.push_back({g.glyph, x0 + g.x, b.at[l].y + g.y});
    }
  }
  flush();
}

// Underline and strike-out bars of each visible line.
template <class Bar>
void ForEachDecoration(const TextBlock& b, const Face* face, uint32_t style, Bar&& bar) {
  const double k = b.size / face->upem;
  for (size_t l = 0; l < b.visible; ++l) {
    if (b.width[l] <= 0) continue;
    if (style & FontStyleUnderline) {
      const double t = std::max(face->underlineSize * k, 0.5);
      bar(RectD{b.at[l].x, b.at[l].y - face->underlinePos * k - t / 2, b.width[l], t});
    }
    if (style & FontStyleStrikeout) {
      const double t = std::max(face->strikeSize * k, 0.5);
      bar(RectD{b.at[l].x, b.at[l].y - face->strikePos * k - t / 2, b.width[l], t});
    }
  }
}

}  // namespace

void LayoutTextBlock(const DecodedText& text, FontImpl* font, double dpi, StringFormat* format,
                     const PointD* origin, const RectD* layout, TextBlock& b) {
  const FormatOptions fo = ReadFormat(format);
  b.size = font->SizeAt(dpi);
  ShapeText(font->face(), font->style(), b.size, text, b.shaped);
  LineOptions opt;
  opt.maxWidth = layout && layout->width > 0 ? layout->width : 0;
  opt.wrap = !(fo.flags & FormatNoWrap);
  opt.trailingSpaces = (fo.flags & FormatMeasureTrailingSpaces) != 0;
  BreakLines(text, b.shaped, opt, b.lines);
  b.metrics = MetricsAt(font->face(), b.size);
  const double lh = b.metrics.lineHeight;
  b.visible = b.lines.size();
  b.clip = false;
  if (layout && layout->height > 0) {
    const size_t whole = size_t(std::floor((layout->height + 1e-6) / lh));
    if (fo.flags & FormatLineLimit) b.visible = std::min(b.visible, whole);
    else b.visible = std::min(b.visible, whole + 1);  // a partial last line shows, clipped
  }
  if (layout && !(fo.flags & FormatNoClip) && layout->width > 0 && layout->height > 0) {
    b.clip = true;
    b.layout = *layout;
  }
  const double blockH = b.visible * lh;
  double top;
  if (layout) {
    top = layout->y;
    if (layout->height > 0) {
      if (fo.lineAlign == AlignCenter) top += (layout->height - blockH) / 2;
      else if (fo.lineAlign == AlignFar) top += layout->height - blockH;
    }
  } else {
    top = origin->y;
    if (fo.lineAlign == AlignCenter) top -= blockH / 2;
    else if (fo.lineAlign == AlignFar) top -= blockH;
    else if (fo.lineAlign == AlignBaseline) top -= b.metrics.ascent;
  }
  b.at.clear();
  b.width.clear();
  double x0 = INFINITY, x1 = -INFINITY;
  for (size_t l = 0; l < b.visible; ++l) {
    const double w = b.lines[l].width;
    double x;
    if (layout && layout->width > 0) {
      x = layout->x;
      if (fo.align == AlignCenter) x += (layout->width - w) / 2;
      else if (fo.align == AlignFar) x += layout->width - w;
    } else {
      x = layout ? layout->x : origin->x;
      if (fo.align == AlignCenter) x -= w / 2;
      else if (fo.align == AlignFar) x -= w;
    }
    b.at.push_back({x, top + l * lh + b.metrics.ascent});
    b.width.push_back(w);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x + w);
  }
  if (b.visible == 0) x0 = x1 = layout ? layout->x : origin->x;
  b.bounds = {x0, top, x1 - x0, blockH};
}

int32_t EngineImpl::DrawTextLines(const DecodedText& text, FontImpl* font, Brush* brush, const PointD* origin,
                                  const RectD* layout, StringFormat* format) {
  TextBlock b;
  LayoutTextBlock(text, font, dpi_, format, origin, layout, b);
  if (b.visible == 0) return 1;
  const Affine device = DeviceTransform();
  if (!device.IsInvertible()) return 1;
  // Glyphs may reach beyond the line box (accents, italics): pad by an em.
  PathGeometry box;
  box.AddRectangle({b.bounds.x - b.size, b.bounds.y - b.size, b.bounds.width + 2 * b.size,
                    b.bounds.height + 2 * b.size});
  RectD dev{};
  box.Bounds(device, dev);
  const bool antialias = state_.textHint != TextHintPlain;
  const uint32_t style = font->style();
  return Render(dev, [&](cairo_t* cr, const Affine& base, int32_t tx, int32_t ty) {
    const cairo_matrix_t cm = CairoMatrix(base);
    if (b.clip) {
      cairo_set_matrix(cr, &cm);
      cairo_rectangle(cr, b.layout.x, b.layout.y, b.layout.width, b.layout.height);
      cairo_clip(cr);
    }
    SetBrushSource(cr, brush, base, tx, ty);
    cairo_set_matrix(cr, &cm);
    ForEachGlyphRun(b, [&](const Face* face, const std::vector<cairo_glyph_t>& run) {
      SetTextFont(cr, face, style, b.size, antialias);
      cairo_show_glyphs(cr, run.data(), int(run.size()));
    });
    if (style & (FontStyleUnderline | FontStyleStrikeout)) {
      cairo_new_path(cr);
      ForEachDecoration(b, font->face(), style, [&](const RectD& r) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      });
      cairo_fill(cr);
    }
  });
}

namespace {

FontImpl* OurFont(Font* font) { return dynamic_cast<FontImpl*>(font); }

}  // namespace

int32_t EngineImpl::DrawStringInRectW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                      const RectD* layout, StringFormat* format) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !brush || !layout || !IsFiniteRect(*layout) || !DecodeWide(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  return DrawTextLines(t, f, brush, nullptr, layout, format);
}

int32_t EngineImpl::DrawStringInRect(const char* text, int32_t length, Font* font, Brush* brush,
                                     const RectD* layout, StringFormat* format) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !brush || !layout || !IsFiniteRect(*layout) || !DecodeUtf8(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  return DrawTextLines(t, f, brush, nullptr, layout, format);
}

int32_t EngineImpl::DrawStringAtW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                  const PointD* origin, StringFormat* format) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !brush || !origin || !IsFinitePoint(*origin) || !DecodeWide(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  return DrawTextLines(t, f, brush, origin, nullptr, format);
}

int32_t EngineImpl::DrawStringAt(const char* text, int32_t length, Font* font, Brush* brush,
                                 const PointD* origin, StringFormat* format) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !brush || !origin || !IsFinitePoint(*origin) || !DecodeUtf8(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  return DrawTextLines(t, f, brush, origin, nullptr, format);
}

int32_t EngineImpl::DrawStringExW(const wchar_t* text, int32_t length, const wchar_t*, Font* font, Brush* brush,
                                  const RectD* layout, StringFormat* format) {
  return DrawStringInRectW(text, length, font, brush, layout, format);
}

int32_t EngineImpl::DrawStringEx(const char* text, int32_t length, const char*, Font* font, Brush* brush,
                                 const RectD* layout, StringFormat* format) {
  return DrawStringInRect(text, length, font, brush, layout, format);
}

namespace {

int32_t MeasureDecoded(const DecodedText& t, FontImpl* f, double dpi, double* size) {
  TextBlock b;
  StringFormatImpl keepSpaces(AlignNear, AlignNear, FormatMeasureTrailingSpaces | FormatNoWrap);
  const PointD origin{0, 0};
  LayoutTextBlock(t, f, dpi, &keepSpaces, &origin, nullptr, b);
  double w = 0;
  for (size_t l = 0; l < b.visible; ++l) w = std::max(w, b.width[l]);
  size[0] = w;
  size[1] = std::max<size_t>(b.lines.size(), 1) * b.metrics.lineHeight;
  return 1;
}

int32_t MeasureLayout(const DecodedText& t, FontImpl* f, double dpi, const RectD* layout, StringFormat* format,
                      RectD* out, int32_t* charsFitted, int32_t* linesFilled, bool countElements) {
  TextBlock b;
  LayoutTextBlock(t, f, dpi, format, nullptr, layout, b);
  const double lh = b.metrics.lineHeight;
  size_t filled = b.lines.size();
  if (layout->height > 0) filled = std::min(filled, size_t(std::floor((layout->height + 1e-6) / lh)));
  int32_t fitted = 0;  // code points
  if (!b.lines.empty()) {
    const size_t last = filled > 0 ? filled - 1 : 0;
    const TextLine& line = b.lines[last];
    if (line.fitEnd < line.end) fitted = line.fitEnd;  // the rest of an unwrapped line is dropped
    else if (filled == b.lines.size()) fitted = int32_t(t.cps.size());
    else fitted = line.next;
  }
  double w = 0, x = layout->x;
  for (size_t l = 0; l < filled && l < b.at.size(); ++l) {
    w = std::max(w, b.width[l]);
    x = l == 0 ? b.at[l].x : std::min(x, b.at[l].x);
  }
  if (filled == 0 && !b.lines.empty()) w = b.lines[0].width;
  const double top = b.visible > 0 ? b.at[0].y - b.metrics.ascent : layout->y;
  // No whole line fits: height 0 (below 1) tells "does not fit vertically".
  *out = {x, top, w, filled * lh};
  if (charsFitted) *charsFitted = countElements ? t.source[size_t(fitted)] : fitted;
  if (linesFilled) *linesFilled = int32_t(filled);
  return 1;
}

}  // namespace

int32_t EngineImpl::MeasureStringW(const wchar_t* text, int32_t length, Font* font, double* size) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !size || !DecodeWide(text, length, t)) return VK_ERR_INVALID_PARAMETER;
  return MeasureDecoded(t, f, dpi_, size);
}

int32_t EngineImpl::MeasureString(const char* text, int32_t length, Font* font, double* size) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !size || !DecodeUtf8(text, length, t)) return VK_ERR_INVALID_PARAMETER;
  return MeasureDecoded(t, f, dpi_, size);
}

int32_t EngineImpl::MeasureStringLayoutW(const wchar_t* text, int32_t length, Font* font, const RectD* layout,
                                         StringFormat* format, RectD* out, int32_t* charsFitted,
                                         int32_t* linesFilled) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !layout || !out || !IsFiniteRect(*layout) || !DecodeWide(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  // Wide counts are characters: a surrogate pair counts once.
  return MeasureLayout(t, f, dpi_, layout, format, out, charsFitted, linesFilled, false);
}

int32_t EngineImpl::MeasureStringLayout(const char* text, int32_t length, Font* font, const RectD* layout,
                                        StringFormat* format, RectD* out, int32_t* charsFitted,
                                        int32_t* linesFilled) {
  DecodedText t;
  FontImpl* f = OurFont(font);
  if (!f || !layout || !out || !IsFiniteRect(*layout) || !DecodeUtf8(text, length, t))
    return VK_ERR_INVALID_PARAMETER;
  // UTF-8 counts are bytes, so callers can continue at the returned offset.
  return MeasureLayout(t, f, dpi_, layout, format, out, charsFitted, linesFilled, true);
}

int32_t AddTextOutline(Engine* engine, const DecodedText& text, Font* font, const PointD* origin,
                       const RectD* layout, StringFormat* format, PathGeometry& out) {
  FontImpl* f = OurFont(font);
  if (!f || (origin && !IsFinitePoint(*origin)) || (layout && !IsFiniteRect(*layout)))
    return VK_ERR_INVALID_PARAMETER;
  TextBlock b;
  LayoutTextBlock(text, f, EngineDpi(engine), format, origin, layout, b);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  ForEachGlyphRun(b, [&](const Face* face, const std::vector<cairo_glyph_t>& run) {
    SetTextFont(cr, face, f->style(), b.size, true);
    cairo_glyph_path(cr, run.data(), int(run.size()));
  });
  ForEachDecoration(b, f->face(), f->style(), [&](const RectD& r) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  });
  cairo_path_t* path = cairo_copy_path(cr);
  int32_t rc = 1;
  if (path->status != CAIRO_STATUS_SUCCESS) {
    rc = VK_ERR_NO_MEMORY;
  } else {
    out.StartFigure();
    PointD current{0, 0};
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          out.StartFigure();
          current = {d[1].point.x, d[1].point.y};
          break;
        case CAIRO_PATH_LINE_TO: {
          const PointD p{d[1].point.x, d[1].point.y};
          out.AddLine(current, p);
          current = p;
          break;
        }
        case CAIRO_PATH_CURVE_TO: {
          const PointD p3{d[3].point.x, d[3].point.y};
          out.AddBezier(current, {d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y}, p3);
          current = p3;
          break;
        }
        case CAIRO_PATH_CLOSE_PATH:
          out.CloseFigure();
          break;
      }
    }
    out.StartFigure();
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return rc;
}

}  // namespace vkdrw
