// The SVG writer: the header with the page size in pixels and the
// resolution, link elements, mapped font names, and text as a text element
// per line with a tspan per run of equal decoration. Paths, clips, images, shadings,
// masks and groups are written as the library's own SVG output writes them.
#include <mupdf/fitz.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "CompatibleFonts.h"
#include "PdfAdaptations.h"
#include "PdfFontServices.h"
#include "PdfSvg.h"
#include "PdfSvgInternal.h"
#include "vkstatus.h"

namespace svg_device_detail {

constexpr size_t kNameSize = 100;

// What an open element needs to be closed.
enum : char { kOpenGroup = 'g', kOpenLink = 'a', kOpenMask = 'm', kOpenPattern = 'p' };

// Cache entry for one font, looked up by the font's pointer, so that the name mapping runs once
// per font and not for each span.
struct FontNames {
  fz_font* font;
  char family[kNameSize];
  char mapped[kNameSize];
  int bold, italic;
};

// What SvgEndTile needs to paint the tiled area. The library passes these values only when a tile
// begins, so they wait here until it ends.
struct TilePending {
  int id;
  fz_rect view;
  fz_matrix ctm;
};

// The C++ containers are kept apart from SvgWriter because the library allocates the device as
// zeroed plain memory and runs no constructors. SvgDrop deletes this object.
struct WriterState {
  // Mirrors the nesting of the written tags: an element is pushed when its start tag goes out and
  // popped when its end tag does, which keeps the XML well formed.
  std::vector<char> open;  // stack of open elements
  std::vector<int> masks;  // ids of masks being defined
  std::vector<TilePending> tiles;
  std::vector<FontNames> fonts;
  std::vector<std::pair<fz_image*, int>> images;  // reused image ids
};

// The base device must stay first, since Dev casts between the two. The output is borrowed: the
// writer neither closes nor drops it.
struct SvgWriter {
  fz_device super;
  fz_output* out;
  int textFormat;
  int reuseImages;
  float width, height;
  void* mapper;
  // One counter serves masks, clips, patterns and images. It starts at 0 because the device's
  // memory is zeroed.
  int nextId;
  // Borrowed from the caller of v_svg_device_set_decorations; one byte per text item, indexed
  // across the spans of a text.
  const uint8_t* deco;
  size_t decoCount;
  WriterState* st;
};

SvgWriter* Dev(fz_device* dev) { return reinterpret_cast<SvgWriter*>(dev); }

[[noreturn]] void ThrowNoMemory(fz_context* ctx) { fz_throw(ctx, FZ_ERROR_MEMORY, "svg writer out of memory"); }

void PushOpen(fz_context* ctx, SvgWriter* w, char kind) {
  bool ok = true;
  try {
    w->st->open.push_back(kind);
  } catch (...) {
    ok = false;
  }
  // Thrown after the handler has ended: fz_throw leaves by longjmp, which must not jump out of a
  // C++ catch block.
  if (!ok) ThrowNoMemory(ctx);
}

void WriteClose(fz_context* ctx, fz_output* out, char kind) {
  switch (kind) {
    case kOpenLink:
      fz_write_string(ctx, out, "</a>\n");
      break;
    case kOpenMask:
      fz_write_string(ctx, out, "</mask>\n");
      break;
    case kOpenPattern:
      // SvgBeginTile opens two elements for one stack entry, the pattern and a group inside it, so
      // two end tags are due.
      fz_write_string(ctx, out, "</g>\n</pattern>\n");
      break;
    default:
      fz_write_string(ctx, out, "</g>\n");
      break;
  }
}

// Closes open elements down to and including the innermost of kind; false
// (nothing closed) when none is open.
bool CloseUntil(fz_context* ctx, SvgWriter* w, char kind) {
  std::vector<char>& open = w->st->open;
  // After the search, at is the 1-based place of the match. With the stack g, a, m and kind a it
  // stops at 2, so m and a are closed and g stays open.
  size_t at = open.size();
  while (at > 0 && open[at - 1] != kind) --at;
  if (at == 0) return false;
  while (open.size() >= at) {
    const char top = open.back();
    open.pop_back();
    WriteClose(ctx, w->out, top);
  }
  return true;
}

void WriteMatrix(fz_context* ctx, fz_output* out, fz_matrix m) {
  fz_write_printf(ctx, out, " transform=\"matrix(%g,%g,%g,%g,%g,%g)\"", m.a, m.b, m.c, m.d, m.e, m.f);
}

void WriteRgb(fz_context* ctx, fz_output* out, const char* attribute, fz_colorspace* cs, const float* color,
              fz_color_params cp) {
  // Without a colour space or colour the result is black.
  float rgb[3] = {0, 0, 0};
  if (cs && color) fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, cp);
  int v[3];
  // Components are clamped before the conversion to two hex digits: 0.5 gives 127.5, which rounds
  // to 128 and is written as 80.
  for (int i = 0; i < 3; ++i) v[i] = static_cast<int>(std::lround(fz_clamp(rgb[i], 0.0f, 1.0f) * 255));
  fz_write_printf(ctx, out, " %s=\"#%02x%02x%02x\"", attribute, v[0], v[1], v[2]);
}

void WriteAlpha(fz_context* ctx, fz_output* out, const char* attribute, float alpha) {
  // Full opacity is SVG's default, so the attribute is left out then.
  if (alpha < 1) fz_write_printf(ctx, out, " %s=\"%g\"", attribute, alpha);
}

// Path data.
void PathMove(fz_context* ctx, void* arg, float x, float y) {
  fz_write_printf(ctx, static_cast<fz_output*>(arg), "M %g %g ", x, y);
}
void PathLine(fz_context* ctx, void* arg, float x, float y) {
  fz_write_printf(ctx, static_cast<fz_output*>(arg), "L %g %g ", x, y);
}
void PathCurve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  fz_write_printf(ctx, static_cast<fz_output*>(arg), "C %g %g %g %g %g %g ", x1, y1, x2, y2, x3, y3);
}
void PathClose(fz_context* ctx, void* arg) { fz_write_string(ctx, static_cast<fz_output*>(arg), "Z "); }

// The four empty entries are the optional shorthand segments; the library passes those on as plain
// lines and curves, so the functions above cover all path data.
const fz_path_walker kPathWalker = {PathMove, PathLine, PathCurve, PathClose, nullptr, nullptr, nullptr, nullptr};

void WritePathData(fz_context* ctx, fz_output* out, const fz_path* path) {
  fz_write_string(ctx, out, " d=\"");
  fz_walk_path(ctx, path, &kPathWalker, out);
  fz_write_string(ctx, out, "\"");
}

void WriteStrokeState(fz_context* ctx, fz_output* out, const fz_stroke_state* stroke, fz_matrix ctm) {
  float width = stroke->linewidth;
  // A zero width is the thinnest visible line, one device pixel.
  if (width <= 0) {
    const float e = fz_matrix_expansion(ctm);
    // The element's transform scales the stroke as well, so the width is divided by that scale in
    // advance: with an expansion of 4, 0.25 is written and shows as 1.
    width = e > 0 ? 1 / e : 1;
  }
  fz_write_printf(ctx, out, " stroke-width=\"%g\"", width);
  // Indexed by the library's cap and join numbers. SVG has no triangle cap, so the fourth cap
  // becomes square, and the second miter variant becomes the plain one. Values outside the tables
  // use entry 0.
  static const char* const kCaps[] = {"butt", "round", "square", "square"};
  static const char* const kJoins[] = {"miter", "round", "bevel", "miter"};
  // SVG has one cap setting for a path, so the start cap stands for both ends.
  const int cap = stroke->start_cap >= 0 && stroke->start_cap < 4 ? stroke->start_cap : 0;
  const int join = stroke->linejoin >= 0 && stroke->linejoin < 4 ? stroke->linejoin : 0;
  fz_write_printf(ctx, out, " stroke-linecap=\"%s\" stroke-linejoin=\"%s\"", kCaps[cap], kJoins[join]);
  if (join == 0 || join == 3) fz_write_printf(ctx, out, " stroke-miterlimit=\"%g\"", stroke->miterlimit);
  // Keeps the reads within 32 dash entries, and a negative count means a solid line.
  const int n = stroke->dash_len < 0 ? 0 : (stroke->dash_len > 32 ? 32 : stroke->dash_len);
  if (n > 0) {
    fz_write_string(ctx, out, " stroke-dasharray=\"");
    for (int i = 0; i < n; ++i) fz_write_printf(ctx, out, i ? ",%g" : "%g", stroke->dash_list[i]);
    fz_write_string(ctx, out, "\"");
    if (stroke->dash_phase != 0) fz_write_printf(ctx, out, " stroke-dashoffset=\"%g\"", stroke->dash_phase);
  }
}

void SvgFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  fz_output* out = Dev(dev)->out;
  fz_write_string(ctx, out, "<path");
  WriteMatrix(ctx, out, ctm);
  WritePathData(ctx, out, path);
  WriteRgb(ctx, out, "fill", cs, color, cp);
  WriteAlpha(ctx, out, "fill-opacity", alpha);
  // Nonzero is SVG's default fill rule, so only the other one is named.
  if (even_odd) fz_write_string(ctx, out, " fill-rule=\"evenodd\"");
  fz_write_string(ctx, out, "/>\n");
}

void SvgStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  fz_output* out = Dev(dev)->out;
  fz_write_string(ctx, out, "<path");
  WriteMatrix(ctx, out, ctm);
  WriteStrokeState(ctx, out, stroke, ctm);
  WritePathData(ctx, out, path);
  // SVG fills a path in black unless told otherwise, so a path that is only stroked has to switch
  // the fill off.
  fz_write_string(ctx, out, " fill=\"none\"");
  WriteRgb(ctx, out, "stroke", cs, color, cp);
  WriteAlpha(ctx, out, "stroke-opacity", alpha);
  fz_write_string(ctx, out, "/>\n");
}

// A mask over the page whose content follows; EndMaskContent opens the
// masked group.
int BeginPageMask(fz_context* ctx, SvgWriter* w, bool alphaMask) {
  // Writes the start tag only, and puts nothing on the open stack: the caller writes the content
  // and ends the mask through OpenMaskedGroup with the returned id. A mask works by luminance
  // unless the alpha style is given, so white content shows and black or empty parts hide.
  const int id = w->nextId++;
  fz_write_printf(ctx, w->out,
                  "<mask id=\"mask_%d\" x=\"0\" y=\"0\" width=\"%g\" height=\"%g\" maskUnits=\"userSpaceOnUse\" "
                  "maskContentUnits=\"userSpaceOnUse\"%s>\n",
                  id, w->width, w->height, alphaMask ? " style=\"mask-type:alpha\"" : "");
  return id;
}

void OpenMaskedGroup(fz_context* ctx, SvgWriter* w, int id) {
  fz_write_printf(ctx, w->out, "</mask>\n<g mask=\"url(#mask_%d)\">\n", id);
  // Only the group goes on the stack, since the mask was closed just before. SvgPopClip or
  // SvgEndGroup closes it later.
  PushOpen(ctx, w, kOpenGroup);
}

// The clip is defined first and then applied to a group that stays open, so everything drawn until
// the matching SvgPopClip lies inside it.
void SvgClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect) {
  SvgWriter* w = Dev(dev);
  const int id = w->nextId++;
  fz_write_printf(ctx, w->out, "<clipPath id=\"clip_%d\">\n<path", id);
  WriteMatrix(ctx, w->out, ctm);
  WritePathData(ctx, w->out, path);
  if (even_odd) fz_write_string(ctx, w->out, " fill-rule=\"evenodd\"");
  fz_write_printf(ctx, w->out, "/>\n</clipPath>\n<g clip-path=\"url(#clip_%d)\">\n", id);
  PushOpen(ctx, w, kOpenGroup);
}

void SvgClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect) {
  SvgWriter* w = Dev(dev);
  // An SVG clipPath uses only the geometry of a path and not its stroke, so the stroke is painted
  // white into a luminance mask instead.
  const int id = BeginPageMask(ctx, w, false);
  fz_write_string(ctx, w->out, "<path");
  WriteMatrix(ctx, w->out, ctm);
  WriteStrokeState(ctx, w->out, stroke, ctm);
  WritePathData(ctx, w->out, path);
  fz_write_string(ctx, w->out, " fill=\"none\" stroke=\"white\"/>\n");
  OpenMaskedGroup(ctx, w, id);
}

// Font names of a span's font, mapped once per font.
const FontNames* NamesOf(fz_context* ctx, SvgWriter* w, fz_font* font) {
  // The returned pointer leads into the vector and holds only until another font is added.
  // WriteText therefore fetches it again for each span.
  for (const FontNames& f : w->st->fonts)
    if (f.font == font) return &f;
  FontNames names{};
  names.font = font;
  int status = 0;
  svg_map_font_name(names.mapped, names.family, fz_font_name(ctx, font), w->mapper, &status);
  // A font installed here under the PDF's own name is named by its family,
  // weight and style, so a reader draws that face and not a substitute.
  names.bold = fz_font_is_bold(ctx, font);
  names.italic = fz_font_is_italic(ctx, font);
  (void)svg_installed_face(fz_font_name(ctx, font), names.family, &names.bold, &names.italic);
  bool ok = true;
  try {
    w->st->fonts.push_back(names);
  } catch (...) {
    ok = false;
  }
  if (!ok) ThrowNoMemory(ctx);
  return &w->st->fonts.back();
}

// Characters XML 1.0 can carry.
bool XmlChar(int c) {
  // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows.
  // Surrogates are refused too, as they are no characters by themselves.
  if (c == 0x9 || c == 0xA || c == 0xD) return true;
  if (c < 0x20) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

// For attribute values, hence the escaped quote. The text is taken as UTF-8: bytes from 0x80 up
// pass through unchanged, and control bytes are dropped.
void WriteXmlEscaped(fz_context* ctx, fz_output* out, const char* s) {
  for (; *s; ++s) {
    switch (*s) {
      case '&':
        fz_write_string(ctx, out, "&amp;");
        break;
      case '<':
        fz_write_string(ctx, out, "&lt;");
        break;
      case '>':
        fz_write_string(ctx, out, "&gt;");
        break;
      case '"':
        fz_write_string(ctx, out, "&quot;");
        break;
      default:
        // The cast matters where char is signed: a UTF-8 byte would compare as negative and be
        // lost.
        if (static_cast<unsigned char>(*s) >= 0x20) fz_write_byte(ctx, out, static_cast<unsigned char>(*s));
        break;
    }
  }
}

// For element content, where a quote needs no escaping. The caller must have checked the character
// with ItemChar, because nothing is filtered here.
void WriteCharEscaped(fz_context* ctx, fz_output* out, int c) {
  if (c == '&') {
    fz_write_string(ctx, out, "&amp;");
  } else if (c == '<') {
    fz_write_string(ctx, out, "&lt;");
  } else if (c == '>') {
    fz_write_string(ctx, out, "&gt;");
  } else {
    char utf8[8];
    const int n = fz_runetochar(utf8, c);
    fz_write_data(ctx, out, utf8, static_cast<size_t>(n));
  }
}

// Any of the low four bits means underline, and the line-through mask is tested apart from them,
// so both can apply. Null means that no attribute is written.
const char* DecorationValue(uint8_t byte) {
  const bool ul = (byte & 0x0F) != 0;
  const bool lt = (byte & kVSvgLineThroughMask) != 0;
  if (ul && lt) return "underline line-through";
  if (ul) return "underline";
  if (lt) return "line-through";
  return nullptr;
}

// The characters written for a text item (XML-safe), or 0.
int ItemChar(const fz_text_item& it) {
  // Glyphs without a character have a value of 0 or less and yield 0, as do characters XML cannot
  // hold.
  const int c = it.ucs;
  return c > 0 && XmlChar(c) ? c : 0;
}

// How WriteText colours the glyphs: with the given colour as fill or as stroke, or in plain white
// for a luminance mask.
enum TextPaint { kPaintFill, kPaintStroke, kPaintMask };

// Spans give no words' spaces when the file draws none: a gap wider than
// this share of the font size between two glyphs of a line is one.
constexpr float kWordGap = 0.2f;
// A glyph this far off the line's baseline, or this far back, starts a line.
constexpr float kLineShift = 0.5f;

// One character to be written and its x in the text element's own space.
struct LineChar {
  int c;
  float x;
};

// A text element per line run of a span: positions in the element's own
// space (the span's matrix with its size divided out and y flipped), a
// tspan per run of equal decoration with one x per character and the
// line's y, and spaces where the words' gaps are.
void WriteText(fz_context* ctx, SvgWriter* w, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
               fz_colorspace* cs, const float* color, float alpha, fz_color_params cp, TextPaint paint) {
  fz_output* out = w->out;
  size_t di = 0;
  std::vector<LineChar> run;
  // The decoration index moves on in the loop header, so spans that are skipped below still count
  // and later spans keep the right bytes.
  for (const fz_text_span* span = text->head; span; di += static_cast<size_t>(span->len), span = span->next) {
    if (span->len <= 0) continue;
    const fz_matrix trm = span->trm;
    const float size = fz_matrix_expansion(trm);
    // Written as a negation so that a NaN size is refused as well; the size is a divisor further
    // down.
    if (!(size > 0) || !std::isfinite(size)) continue;
    // For a span matrix of 12 0 0 12 the size is 12 and local becomes 1 0 0 -1. An item at 100,
    // 700 then gets the position 100, -700, and with a page matrix of 1 0 0 -1 0 800 the element's
    // transform is 1 0 0 1 0 800, which shows it at 100, 100 with upright glyphs.
    const fz_matrix local = {trm.a / size, trm.b / size, -trm.c / size, -trm.d / size, 0, 0};
    const float det = local.a * local.d - local.b * local.c;
    // A flattened matrix has no inverse, and its text would have no area, so the span is left out.
    if (std::fabs(det) < 1e-12f) continue;
    const fz_matrix inv = fz_invert_matrix(local);
    const FontNames* names = NamesOf(ctx, w, span->font);
    const int embedded = !fz_font_flags(span->font)->ft_substitute;
    // The factor adjusts only the written font size. Gaps, line breaks and advances below are
    // measured with the span's real size.
    const float fontSize = size * v_svg_font_size_factor(fz_font_name(ctx, span->font), names->mapped, embedded, size);
    auto openLine = [&] {
      fz_write_string(ctx, out, "<text xml:space=\"preserve\"");
      WriteMatrix(ctx, out, fz_concat(local, ctm));
      fz_write_string(ctx, out, " font-family=\"");
      WriteXmlEscaped(ctx, out, names->family);
      fz_write_printf(ctx, out, "\" font-size=\"%g\"", fontSize);
      if (names->bold) fz_write_string(ctx, out, " font-weight=\"bold\"");
      if (names->italic) fz_write_string(ctx, out, " font-style=\"italic\"");
      if (paint == kPaintFill) {
        WriteRgb(ctx, out, "fill", cs, color, cp);
        WriteAlpha(ctx, out, "fill-opacity", alpha);
      } else if (paint == kPaintStroke) {
        fz_write_string(ctx, out, " fill=\"none\"");
        WriteRgb(ctx, out, "stroke", cs, color, cp);
        WriteAlpha(ctx, out, "stroke-opacity", alpha);
        if (stroke) WriteStrokeState(ctx, out, stroke, fz_concat(local, ctm));
      } else {
        fz_write_string(ctx, out, " fill=\"white\"");
      }
      fz_write_string(ctx, out, ">");
    };
    bool lineOpen = false;
    float lineY = 0, lastX = 0, lastEnd = 0;
    int lastChar = 0;
    uint8_t runDeco = 0;
    // Writes the collected characters as one tspan with their x values and the line's y. It must
    // run before lineY or runDeco changes, since both describe the run being written.
    auto flushRun = [&] {
      if (run.empty()) return;
      fz_write_string(ctx, out, "<tspan x=\"");
      for (size_t k = 0; k < run.size(); ++k) fz_write_printf(ctx, out, k ? " %g" : "%g", run[k].x);
      fz_write_printf(ctx, out, "\" y=\"%g\"", lineY);
      if (const char* value = DecorationValue(runDeco)) fz_write_printf(ctx, out, " text-decoration=\"%s\"", value);
      fz_write_string(ctx, out, ">");
      for (const LineChar& ch : run) WriteCharEscaped(ctx, out, ch.c);
      fz_write_string(ctx, out, "</tspan>");
      run.clear();
    };
    for (int k = 0; k < span->len; ++k) {
      const fz_text_item& item = span->items[k];
      const fz_point p = fz_transform_point_xy(item.x, item.y, inv);
      // The library gives advances as a share of the font size. An item without a glyph has no
      // width.
      const float advance = item.gid >= 0 ? fz_advance_glyph(ctx, span->font, item.gid, span->wmode) * size : 0;
      const int c = ItemChar(item);
      if (!c) {
        // Glyphs without text still move the pen.
        if (lineOpen) lastEnd = std::fmax(lastEnd, p.x + advance);
        continue;
      }
      // Items beyond the given bytes count as undecorated.
      const uint8_t deco = w->deco && di + k < w->decoCount ? w->deco[di + k] : 0;
      // With a size of 12, a glyph more than 6 units above or below the line, or more than 6 units
      // to the left of the previous one, starts a new text element. Smaller shifts, such as
      // kerning, stay on the line.
      if (lineOpen && (std::fabs(p.y - lineY) > kLineShift * size || p.x < lastX - kLineShift * size)) {
        flushRun();
        fz_write_string(ctx, out, "</text>\n");
        lineOpen = false;
      }
      // With a size of 10, a glyph at 53 after an end at 50 leaves a gap of 3, more than the limit
      // of 2, so a space is added at x 50. It is not added next to a space the text already has.
      // It goes in before the decoration is compared and so belongs to the earlier run.
      if (lineOpen && c != ' ' && lastChar != ' ' && p.x - lastEnd > kWordGap * size) run.push_back({' ', lastEnd});
      if (!lineOpen) {
        openLine();
        lineOpen = true;
        lineY = p.y;
        runDeco = deco;
      } else if (deco != runDeco) {
        // The run so far is written with its old decoration, and the text element stays open for
        // the next one.
        flushRun();
        runDeco = deco;
      }
      run.push_back({c, p.x});
      lastX = p.x;
      lastEnd = p.x + advance;
      lastChar = c;
    }
    // A span of nothing but glyphs without characters opens no element, so there is nothing to
    // close.
    if (lineOpen) {
      flushRun();
      fz_write_string(ctx, out, "</text>\n");
    }
  }
}

void SvgFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  WriteText(ctx, Dev(dev), text, nullptr, ctm, cs, color, alpha, cp, kPaintFill);
}

void SvgStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  WriteText(ctx, Dev(dev), text, stroke, ctm, cs, color, alpha, cp, kPaintStroke);
}

void SvgClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  SvgWriter* w = Dev(dev);
  const int id = BeginPageMask(ctx, w, false);
  // No colour is passed, because mask painting writes white and leaves the colour arguments alone.
  WriteText(ctx, w, text, nullptr, ctm, nullptr, nullptr, 1, fz_default_color_params, kPaintMask);
  OpenMaskedGroup(ctx, w, id);
}

void SvgClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                       fz_rect scissor) {
  SvgClipText(ctx, dev, text, ctm, scissor);
}

// Image data as a data URI: JPEG streams as they are, the rest as PNG.
void WriteImageHref(fz_context* ctx, fz_output* out, fz_image* image, fz_color_params cp, bool asMask) {
  fz_buffer* buf = nullptr;
  fz_pixmap* pix = nullptr;
  fz_pixmap* gray = nullptr;
  fz_var(buf);
  fz_var(pix);
  fz_var(gray);
  fz_try(ctx) {
    fz_compressed_buffer* cb = asMask ? nullptr : fz_compressed_image_buffer(ctx, image);
    fz_colorspace* ics = image->colorspace;
    // The JPEG data can be copied only if a viewer would show it just as it is: gray or RGB, with
    // no separate mask and no changed decode range. Others, such as CMYK, are decoded and written
    // as PNG.
    if (cb && cb->params.type == FZ_IMAGE_JPEG && ics &&
        (fz_colorspace_is_gray(ctx, ics) || fz_colorspace_is_rgb(ctx, ics)) && !image->mask && !image->decode[0] &&
        cb->buffer) {
      fz_write_string(ctx, out, " xlink:href=\"data:image/jpeg;base64,");
      fz_write_base64_buffer(ctx, out, cb->buffer, 0);
    } else if (asMask) {
      pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      // A mask decodes to alpha only: its coverage becomes white.
      gray = fz_new_pixmap(ctx, fz_device_gray(ctx), pix->w, pix->h, nullptr, 0);
      for (int y = 0; y < pix->h; ++y) {
        const unsigned char* s = pix->samples + static_cast<ptrdiff_t>(y) * pix->stride;
        unsigned char* d = gray->samples + static_cast<ptrdiff_t>(y) * gray->stride;
        // Takes the last component of each pixel, which holds the coverage: with one component
        // that is s[x], with four it is s[4x + 3]. The gray pixmap has no alpha and so one byte
        // per pixel.
        for (int x = 0; x < pix->w; ++x) d[x] = s[static_cast<ptrdiff_t>(x) * pix->n + pix->n - 1];
      }
      buf = fz_new_buffer_from_pixmap_as_png(ctx, gray, cp);
      fz_write_string(ctx, out, " xlink:href=\"data:image/png;base64,");
      fz_write_base64_buffer(ctx, out, buf, 0);
    } else {
      buf = fz_new_buffer_from_image_as_png(ctx, image, cp);
      fz_write_string(ctx, out, " xlink:href=\"data:image/png;base64,");
      fz_write_base64_buffer(ctx, out, buf, 0);
    }
    fz_write_string(ctx, out, "\"");
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    fz_drop_pixmap(ctx, gray);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// The library's matrix maps the unit square, while the SVG image is as large as its pixel count,
// so that count is divided out: an image 400 wide with a matrix value a of 200 gets 0.5. Width and
// height must not be 0, which the callers check before.
fz_matrix ImageMatrix(fz_image* image, fz_matrix ctm) {
  const float w = static_cast<float>(image->w), h = static_cast<float>(image->h);
  return fz_make_matrix(ctm.a / w, ctm.b / w, ctm.c / h, ctm.d / h, ctm.e, ctm.f);
}

int ReusedImageId(SvgWriter* w, fz_image* image) {
  for (const auto& entry : w->st->images)
    if (entry.first == image) return entry.second;
  // Ids start at 0, so a negative value is needed for an image not written yet.
  return -1;
}

void SvgFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp) {
  SvgWriter* w = Dev(dev);
  fz_output* out = w->out;
  if (image->w <= 0 || image->h <= 0) return;
  // With reuse on, the image data is written once inside defs, and every drawing is a use element
  // with its own matrix and opacity.
  if (w->reuseImages) {
    int id = ReusedImageId(w, image);
    if (id < 0) {
      id = w->nextId++;
      fz_write_printf(ctx, out, "<defs>\n<image id=\"image_%d\" width=\"%d\" height=\"%d\"", id, image->w, image->h);
      WriteImageHref(ctx, out, image, cp, false);
      fz_write_string(ctx, out, "/>\n</defs>\n");
      bool ok = true;
      try {
        // Recorded only after the definition is written, so an id found in this list has its
        // definition earlier in the file.
        w->st->images.emplace_back(image, id);
      } catch (...) {
        ok = false;
      }
      if (!ok) ThrowNoMemory(ctx);
    }
    fz_write_printf(ctx, out, "<use xlink:href=\"#image_%d\"", id);
    WriteMatrix(ctx, out, ImageMatrix(image, ctm));
    WriteAlpha(ctx, out, "opacity", alpha);
    fz_write_string(ctx, out, "/>\n");
    return;
  }
  fz_write_printf(ctx, out, "<image width=\"%d\" height=\"%d\"", image->w, image->h);
  WriteMatrix(ctx, out, ImageMatrix(image, ctm));
  WriteAlpha(ctx, out, "opacity", alpha);
  // The matrix alone decides the shape: the image may be stretched unevenly, and SVG would
  // otherwise keep its proportions.
  fz_write_string(ctx, out, " preserveAspectRatio=\"none\"");
  // Pixels stay sharp unless the file asks for smoothing, as the library draws them.
  if (!image->interpolate) fz_write_string(ctx, out, " image-rendering=\"optimizeSpeed\"");
  WriteImageHref(ctx, out, image, cp, false);
  fz_write_string(ctx, out, "/>\n");
}

// The mask's image, in image pixels unless a matrix is given.
void WriteMaskImage(fz_context* ctx, SvgWriter* w, fz_image* image, const fz_matrix* ctm, fz_color_params cp) {
  fz_write_printf(ctx, w->out, "<image width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", image->w, image->h);
  if (!image->interpolate) fz_write_string(ctx, w->out, " image-rendering=\"optimizeSpeed\"");
  if (ctm) WriteMatrix(ctx, w->out, ImageMatrix(image, *ctm));
  WriteImageHref(ctx, w->out, image, cp, true);
  fz_write_string(ctx, w->out, "/>\n");
}

void SvgFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params cp) {
  SvgWriter* w = Dev(dev);
  if (image->w <= 0 || image->h <= 0) return;
  // The rectangle's own space is the image's: the mask lies in it too.
  const int id = w->nextId++;
  fz_write_printf(ctx, w->out,
                  "<mask id=\"mask_%d\" x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" maskUnits=\"userSpaceOnUse\" "
                  "maskContentUnits=\"userSpaceOnUse\">\n",
                  id, image->w, image->h);
  WriteMaskImage(ctx, w, image, nullptr, cp);
  fz_write_string(ctx, w->out, "</mask>\n<rect x=\"0\" y=\"0\"");
  fz_write_printf(ctx, w->out, " width=\"%d\" height=\"%d\"", image->w, image->h);
  WriteMatrix(ctx, w->out, ImageMatrix(image, ctm));
  WriteRgb(ctx, w->out, "fill", cs, color, cp);
  WriteAlpha(ctx, w->out, "fill-opacity", alpha);
  fz_write_printf(ctx, w->out, " mask=\"url(#mask_%d)\"/>\n", id);
}

void SvgClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect) {
  SvgWriter* w = Dev(dev);
  const int id = BeginPageMask(ctx, w, false);
  // For an image without pixels the mask stays empty and hides everything in the group. The group
  // is opened all the same, because a pop_clip call follows and needs its partner.
  if (image->w > 0 && image->h > 0) WriteMaskImage(ctx, w, image, &ctm, fz_default_color_params);
  OpenMaskedGroup(ctx, w, id);
}

// Shadings are painted into a pixmap over the part of the page they cover.
void SvgFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  SvgWriter* w = Dev(dev);
  const fz_rect page = fz_make_rect(0, 0, w->width, w->height);
  // Cutting the area to the page bounds the pixmap: a shading from x -20 to 700 on a page 600 wide
  // is painted from 0 to 600.
  const fz_irect box = fz_round_rect(fz_intersect_rect(fz_bound_shade(ctx, shade, ctm), page));
  if (fz_is_empty_irect(box)) return;
  fz_pixmap* pix = nullptr;
  fz_buffer* buf = nullptr;
  fz_var(pix);
  fz_var(buf);
  fz_try(ctx) {
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
    // Starts fully transparent, so the parts of the box the shading does not paint let the page
    // show through.
    fz_clear_pixmap(ctx, pix);
    fz_paint_shade(ctx, shade, nullptr, ctm, pix, cp, box, nullptr, nullptr);
    // Encoded before the tag is started, so an error in painting or encoding leaves no
    // half-written element.
    buf = fz_new_buffer_from_pixmap_as_png(ctx, pix, cp);
    // The pixels are already in page space, since the matrix was used in painting, so the image
    // needs only its position.
    fz_write_printf(ctx, w->out, "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", box.x0, box.y0,
                    box.x1 - box.x0, box.y1 - box.y0);
    WriteAlpha(ctx, w->out, "opacity", alpha);
    fz_write_string(ctx, w->out, " xlink:href=\"data:image/png;base64,");
    fz_write_base64_buffer(ctx, w->out, buf, 0);
    fz_write_string(ctx, w->out, "\"/>\n");
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Also closes what was opened inside the clipped group and is still open, such as a link. Without
// an open group nothing is written.
void SvgPopClip(fz_context* ctx, fz_device* dev) { CloseUntil(ctx, Dev(dev), kOpenGroup); }

void SvgBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                  fz_color_params cp) {
  SvgWriter* w = Dev(dev);
  const int id = BeginPageMask(ctx, w, !luminosity);
  // Unlike clip masks, this one gets a stack entry, because its content arrives in later device
  // calls that can open and close elements of their own.
  PushOpen(ctx, w, kOpenMask);
  bool ok = true;
  try {
    w->st->masks.push_back(id);
  } catch (...) {
    ok = false;
  }
  if (!ok) ThrowNoMemory(ctx);
  // The backdrop colour goes in first, beneath the mask content. Where nothing is painted, a
  // luminance mask counts as black and hides.
  if (luminosity && cs && bc) {
    fz_write_printf(ctx, w->out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\"", area.x0, area.y0,
                    area.x1 - area.x0, area.y1 - area.y0);
    WriteRgb(ctx, w->out, "fill", cs, bc, cp);
    fz_write_string(ctx, w->out, "/>\n");
  }
}

void SvgEndMask(fz_context* ctx, fz_device* dev) {
  SvgWriter* w = Dev(dev);
  if (w->st->masks.empty()) return;
  // Masks can be nested, so the one begun last is the one that ends.
  const int id = w->st->masks.back();
  w->st->masks.pop_back();
  // Close what the mask content left open, then the mask itself.
  std::vector<char>& open = w->st->open;
  while (!open.empty() && open.back() != kOpenMask) {
    const char top = open.back();
    open.pop_back();
    WriteClose(ctx, w->out, top);
  }
  // Only the entry is removed here: OpenMaskedGroup writes the end tag of the mask itself. The
  // group it opens holds the masked content until the next pop_clip.
  if (!open.empty()) open.pop_back();
  OpenMaskedGroup(ctx, w, id);
}

void SvgBeginGroup(fz_context* ctx, fz_device* dev, fz_rect, fz_colorspace*, int, int, int blendmode, float alpha) {
  SvgWriter* w = Dev(dev);
  fz_write_string(ctx, w->out, "<g");
  WriteAlpha(ctx, w->out, "opacity", alpha);
  if (blendmode != FZ_BLEND_NORMAL) {
    static const char* const kBlend[] = {"normal",     "multiply",   "screen",     "overlay", "darken",
                                         "lighten",    "color-dodge", "color-burn", "hard-light", "soft-light",
                                         "difference", "exclusion",  "hue",        "saturation", "color",
                                         "luminosity"};
    // The mask keeps the index within the table's 16 names, which follow the order of the
    // library's blend numbers.
    const int mode = blendmode & 15;
    fz_write_printf(ctx, w->out, " style=\"mix-blend-mode:%s\"", kBlend[mode]);
  }
  fz_write_string(ctx, w->out, ">\n");
  PushOpen(ctx, w, kOpenGroup);
}

void SvgEndGroup(fz_context* ctx, fz_device* dev) { CloseUntil(ctx, Dev(dev), kOpenGroup); }

int SvgBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                 int) {
  SvgWriter* w = Dev(dev);
  const int id = w->nextId++;
  fz_write_printf(ctx, w->out,
                  "<pattern id=\"pattern_%d\" patternUnits=\"userSpaceOnUse\" patternContentUnits=\"userSpaceOnUse\" "
                  "x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" patternTransform=\"matrix(%g,%g,%g,%g,%g,%g)\">\n",
                  id, area.x0, area.y0, xstep, ystep, ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f);
  // The content arrives in device space: back into pattern space.
  fz_write_string(ctx, w->out, "<g");
  // The pattern carries the matrix in its patternTransform, so it is undone for the content here;
  // otherwise it would apply twice.
  WriteMatrix(ctx, w->out, fz_invert_matrix(ctm));
  fz_write_string(ctx, w->out, ">\n");
  // One entry stands for both the pattern and its inner group; WriteClose ends the two together.
  PushOpen(ctx, w, kOpenPattern);
  bool ok = true;
  try {
    w->st->tiles.push_back({id, view, ctm});
  } catch (...) {
    ok = false;
  }
  if (!ok) ThrowNoMemory(ctx);
  // Zero tells the library that the tile is not cached, so it goes on to send the tile's content.
  return 0;
}

void SvgEndTile(fz_context* ctx, fz_device* dev) {
  SvgWriter* w = Dev(dev);
  if (w->st->tiles.empty()) return;
  const TilePending tile = w->st->tiles.back();
  w->st->tiles.pop_back();
  // The pattern has to be closed before the rectangle is written, or the rectangle would become
  // part of its own fill.
  if (!CloseUntil(ctx, w, kOpenPattern)) return;
  // The view is given in pattern space, so the rectangle takes the tile's matrix to reach the
  // page.
  fz_write_printf(ctx, w->out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\"", tile.view.x0, tile.view.y0,
                  tile.view.x1 - tile.view.x0, tile.view.y1 - tile.view.y0);
  WriteMatrix(ctx, w->out, tile.ctm);
  fz_write_printf(ctx, w->out, " fill=\"url(#pattern_%d)\"/>\n", tile.id);
}

// Closes whatever is still open, innermost first, so the document ends well formed even when begin
// and end calls did not pair up. Its address also marks a device as this writer's.
void SvgClose(fz_context* ctx, fz_device* dev) {
  SvgWriter* w = Dev(dev);
  std::vector<char>& open = w->st->open;
  while (!open.empty()) {
    const char top = open.back();
    open.pop_back();
    WriteClose(ctx, w->out, top);
  }
  fz_write_string(ctx, w->out, "</svg>\n");
}

// Frees only the writer's own state and writes nothing, so it also serves for a device that is
// dropped without being closed.
void SvgDrop(fz_context*, fz_device* dev) {
  SvgWriter* w = Dev(dev);
  w->mapper = nullptr;  // the context's
  delete w->st;
  w->st = nullptr;
}

// Schemes a link may keep in the SVG: others (javascript:, data:, file:...)
// would become live in a viewer.
bool SafeHref(const char* uri) {
  const char* colon = nullptr;
  for (const char* p = uri; *p; ++p) {
    if (*p == ':') {
      colon = p;
      break;
    }
    // A colon after one of these belongs to a path, query or fragment and not to a scheme, so
    // docs/a:b counts as relative.
    if (*p == '/' || *p == '?' || *p == '#') break;
  }
  if (!colon) return true;  // a relative reference
  const size_t n = static_cast<size_t>(colon - uri);
  static const char* const kSafe[] = {"http", "https", "mailto", "ftp"};
  // The length is compared too, so that a prefix does not match: https has 5 letters and passes by
  // its own entry, not through http. Case is ignored, as it is in URI schemes.
  for (const char* scheme : kSafe)
    if (strlen(scheme) == n && fz_strncasecmp(uri, scheme, n) == 0) return true;
  return false;
}

}  // namespace svg_device_detail

// Dev is a plain cast and valid only for this writer's devices, so the public functions below ask
// here first and ignore other devices.
bool v_svg_device_is_ours(fz_device* dev) { return dev && dev->close_device == svg_device_detail::SvgClose; }

void v_svg_device_set_decorations(fz_device* dev, const uint8_t* bytes, size_t count) {
  if (!v_svg_device_is_ours(dev)) return;
  svg_device_detail::SvgWriter* w = svg_device_detail::Dev(dev);
  // The bytes are not copied and must stay valid while text is drawn. The index starts at 0 for
  // each text object, so an array for one text has to be replaced or cleared before the next; null
  // clears it.
  w->deco = bytes;
  w->decoCount = bytes ? count : 0;
}

void v_svg_device_begin_link(fz_context* ctx, fz_device* dev, const char* uri) {
  using namespace svg_device_detail;  // NOLINT
  if (!v_svg_device_is_ours(dev)) return;
  SvgWriter* w = Dev(dev);
  if (uri && SafeHref(uri)) {
    fz_write_string(ctx, w->out, "<a href=\"");
    // Entities for the XML specials; bytes a URI may not hold raw are
    // percent-encoded, so no control byte or broken UTF-8 reaches the file.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(uri); *p; ++p) {
      if (*p == '&')
        fz_write_string(ctx, w->out, "&amp;");
      else if (*p == '<')
        fz_write_string(ctx, w->out, "&lt;");
      else if (*p == '>')
        fz_write_string(ctx, w->out, "&gt;");
      else if (*p == '"')
        fz_write_string(ctx, w->out, "&quot;");
      else if (*p <= 0x20 || *p >= 0x7F) {
        static const char kHex[] = "0123456789ABCDEF";
        const char escaped[3] = {'%', kHex[*p >> 4], kHex[*p & 15]};
        fz_write_data(ctx, w->out, escaped, 3);
      }
      else
        fz_write_byte(ctx, w->out, *p);
    }
    fz_write_string(ctx, w->out, "\">\n");
  } else {
    // A missing or refused address still opens an element, without href, so that the later end
    // call finds its partner.
    fz_write_string(ctx, w->out, "<a>\n");
  }
  PushOpen(ctx, w, kOpenLink);
}

void v_svg_device_end_link(fz_context* ctx, fz_device* dev) {
  using namespace svg_device_detail;  // NOLINT
  if (!v_svg_device_is_ours(dev)) return;
  SvgWriter* w = Dev(dev);
  // Ends the link only when it is the innermost open element. If a pop_clip has closed it already,
  // the top is something else or the stack is empty, and a second end tag would break the nesting.
  if (!w->st->open.empty() && w->st->open.back() == kOpenLink) {
    w->st->open.pop_back();
    fz_write_string(ctx, w->out, "</a>\n");
  }
}

// The same resolution for both directions.
fz_device* v_new_svg_device(fz_context* ctx, fz_output* out, int reserved, int textFormat, int dpi, int reuseImages,
                            float width, float height) {
  return v_new_svg_device_xy(ctx, out, reserved, textFormat, dpi, dpi, reuseImages, width, height);
}

fz_device* v_new_svg_device_xy(fz_context* ctx, fz_output* out, int reserved, int textFormat, int xdpi, int ydpi,
                               int reuseImages, float width, float height) {
  using namespace svg_device_detail;  // NOLINT
  (void)reserved;
  if (!out) fz_throw(ctx, FZ_ERROR_GENERIC, "no output");
  // Created without exceptions, since the callers are built on the library's own error handling.
  WriterState* st = new (std::nothrow) WriterState;
  if (!st) ThrowNoMemory(ctx);
  SvgWriter* w = nullptr;
  fz_try(ctx) w = fz_new_derived_device(ctx, SvgWriter);
  fz_catch(ctx) {
    // The device does not exist yet, so the state has to be freed here. Once it is assigned below,
    // SvgDrop takes care of it.
    delete st;
    fz_rethrow(ctx);
  }
  w->st = st;
  w->out = out;
  w->textFormat = textFormat;
  w->reuseImages = reuseImages;
  w->width = width;
  w->height = height;
  // The context keeps one mapper: making one per page would reload the
  // font configuration each time.
  w->mapper = v_pdf_get_font_mapper(ctx);
  // The library skips callbacks that are not set. ignore_text is one of them, so invisible text is
  // not written to the SVG.
  w->super.close_device = SvgClose;
  w->super.drop_device = SvgDrop;
  w->super.fill_path = SvgFillPath;
  w->super.stroke_path = SvgStrokePath;
  w->super.clip_path = SvgClipPath;
  w->super.clip_stroke_path = SvgClipStrokePath;
  w->super.fill_text = SvgFillText;
  w->super.stroke_text = SvgStrokeText;
  w->super.clip_text = SvgClipText;
  w->super.clip_stroke_text = SvgClipStrokeText;
  w->super.fill_shade = SvgFillShade;
  w->super.fill_image = SvgFillImage;
  w->super.fill_image_mask = SvgFillImageMask;
  w->super.clip_image_mask = SvgClipImageMask;
  w->super.pop_clip = SvgPopClip;
  w->super.begin_mask = SvgBeginMask;
  w->super.end_mask = SvgEndMask;
  w->super.begin_group = SvgBeginGroup;
  w->super.end_group = SvgEndGroup;
  w->super.begin_tile = SvgBeginTile;
  w->super.end_tile = SvgEndTile;
  fz_try(ctx) {
    fz_write_string(ctx, out, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
    fz_write_string(ctx, out,
                    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
    // The viewBox repeats width and height, so one unit in the content is one pixel. The
    // resolution is only noted in the attributes and does not scale anything.
    fz_write_printf(ctx, out,
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "version=\"1.1\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\" DpiX=\"%d\" DpiY=\"%d\">\n",
                    width, height, width, height, xdpi, ydpi);
  }
  fz_catch(ctx) {
    // Closing would write the end tag: drop without it.
    fz_drop_device(ctx, &w->super);
    fz_rethrow(ctx);
  }
  return &w->super;
}
