// Measuring, drawing and outlining text through one shared layout.
#include "TextDrawing.h"

#include "CairoLibrary.h"
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "BrushSource.h"
#include "FontImpl.h"
#include "GlyphCache.h"
#include "Guard.h"
#include "RenderTiles.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

// Decoded texts and layouts kept per thread between calls, so measuring and
// drawing short texts allocate nothing; a nested call takes a fresh one, and
// a very long text's buffers are let go afterwards.
bool Large(const DecodedText& t) { return t.cps.capacity() > 4096; }
// Capacity is tested rather than size, because capacity is the memory the thread would go on
// holding after the vectors are cleared.
bool Large(const TextBlock& b) { return b.shaped.glyphs.capacity() > 4096 || b.lines.capacity() > 4096; }

// A type of its own, so that Scratch<GlyphRun> gets its own kept value and its own Large test.
struct GlyphRun {
  std::vector<cairo_glyph_t> glyphs;
};
bool Large(const GlyphRun& r) { return r.glyphs.capacity() > 4096; }

// Lends the thread's kept T to the first holder and a heap-made one to any holder nested inside
// it. The value arrives with whatever the last use left in it, so users must clear or overwrite
// it, as ForEachGlyphRun does. Each T has a separate kept value, so a text and a block can be held
// at the same time.
template <class T>
class Scratch {
 public:
  Scratch() {
    static thread_local Kept kept;
    if (!kept.busy) {
      kept.busy = true;
      kept_ = &kept;
      value_ = &kept.value;
    } else {
      own_.reset(new T);
      value_ = own_.get();
    }
  }
  // Only the holder that took the kept value clears busy. A nested holder has a null kept_ and
  // merely drops own_, leaving the outer holder's claim in place.
  ~Scratch() {
    if (!kept_) return;
    if (Large(kept_->value)) kept_->value = T();
    kept_->busy = false;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T& operator*() { return *value_; }

 private:
  struct Kept {
    T value;
    bool busy = false;
  };
  Kept* kept_ = nullptr;
  T* value_ = nullptr;
  std::unique_ptr<T> own_;
};

// Whole lines of height `lh` in `height`, at most `limit`; computed in
// doubles so that no height or spacing converts out of range.
size_t WholeLines(double height, double lh, size_t limit) {
  // A line height that is zero, negative or NaN, or a height that is not finite, sets no limit.
  if (!(lh > 0) || !std::isfinite(height)) return limit;
  // The 1e-6 absorbs rounding: a height of 59.9999999 with lines of 20 counts as 3 lines, not 2.
  const double n = std::floor((height + 1e-6) / lh);
  if (!(n > 0)) return 0;
  return n >= double(limit) ? limit : size_t(n);
}

struct FormatOptions {
  int32_t align = AlignNear, lineAlign = AlignNear, flags = 0;
};

// A null format gives near alignment both ways and no flags, which LayoutTextBlock takes as
// wrapping on and clipping to the layout on.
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

// Hinting is off for outlines and metrics, so glyphs scale evenly with size and do not snap to the
// pixel grid away from the layout's positions. Cairo copies the options, so they can be destroyed
// right after they are set.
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

// FreeType sizes glyphs below 2^16 pixels; past that Cairo's scaled font
// fails (and loses its allocations). Larger text is outlined at a size it
// takes and scaled back: the factor that brings `size` there.
double OutlineScaleDown(double size) {
  // Size 12 gives factor 1; size 32768 gives 2, so its glyphs are outlined at 16384 and doubled
  // afterwards.
  constexpr double kLargestOutlineSize = 16384;
  return size > kLargestOutlineSize ? size / kLargestOutlineSize : 1;
}

// Each glyph of the visible lines in drawing order, with its face and
// position; no run is gathered.
template <class Emit>
void ForEachGlyph(const TextBlock& b, Emit&& emit) {
  for (size_t l = 0; l < b.visible; ++l) {
    const TextLine& line = b.lines[l];
    // Glyph x positions run on through the whole text, so the prefix at the line's first code
    // point is taken off. With a prefix of 130 and a line placed at 10, x0 is -120 and a glyph at
    // 135 lands at 15.
    const double x0 = b.at[l].x - b.shaped.prefix[size_t(line.begin)];
    for (const GlyphItem& g : b.shaped.glyphs) {
      // The whole glyph list is scanned for each line and the code point decides, so this works
      // whatever order the glyphs are in. Code points from fitEnd on are not drawn.
      if (g.cp < line.begin || g.cp >= line.fitEnd) continue;
      emit(g.face, g.glyph, x0 + g.x, b.at[l].y + g.y);
    }
  }
}

// Emits the glyphs of the visible lines, one face at a time, gathered in a
// vector the thread keeps.
template <class Emit>
void ForEachGlyphRun(const TextBlock& b, Emit&& emit) {
  // Taken through Scratch, so an emit that starts another run walk gets a fresh vector instead of
  // clearing this one.
  Scratch<GlyphRun> kept;
  std::vector<cairo_glyph_t>& run = (*kept).glyphs;
  run.clear();
  const Face* face = nullptr;
  // A run ends where the face changes, not at a line's end, so one run can span lines; that works
  // because its positions are already final. The first face change finds nothing gathered and
  // emits nothing. The vector is cleared after emit, so emit must not keep a reference to it.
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
  // Face metrics are in font units. At size 20 with 2000 units per em, k is 0.01 and an underline
  // 100 units thick becomes 1. Thinner bars are raised to at least 0.5, and taking off t / 2
  // centres each bar on its position.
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

// Shapes the text, breaks it into lines, then picks the visible lines and places each one's
// baseline. origin is read without a test when layout is null, so one of the two must be given. b
// may still hold an earlier text, so at and width are cleared before they are filled. b.layout is
// set only along with b.clip and must not be read without it.
void LayoutTextBlock(const DecodedText& text, FontImpl* font, double dpi, StringFormat* format,
                     const PointD* origin, const RectD* layout, TextBlock& b) {
  const FormatOptions fo = ReadFormat(format);
  b.size = font->SizeAt(dpi);
  ShapeText(font->face(), font->style(), b.size, text, b.shaped, font->requested());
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
    // With height 50 and lines of 20, whole is 2: FormatLineLimit shows 2 lines, otherwise 3 show
    // and the third is cut by the clip unless FormatNoClip is set.
    const size_t whole = WholeLines(layout->height, lh, b.visible);
    if (fo.flags & FormatLineLimit) b.visible = std::min(b.visible, whole);
    else b.visible = std::min(b.visible, whole + 1);  // a partial last line shows, clipped
  }
  if (layout && !(fo.flags & FormatNoClip) && layout->width > 0 && layout->height > 0) {
    b.clip = true;
    b.layout = *layout;
  }
  // Counts the visible lines only, so alignment places what is shown. Two lines of 20 centred in
  // height 100 start 30 down; three centred in height 50 start 5 above the rectangle.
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
    // Without a rectangle, origin->y is an anchor for the block's middle, its bottom or its first
    // baseline. For the baseline case the ascent taken off here is added back when the line is
    // placed, so the first baseline falls exactly on origin->y.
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
    // The stored y is the baseline, not the top: top 0, line height 20 and ascent 15 give 15, 35,
    // 55.
    b.at.push_back({x, top + l * lh + b.metrics.ascent});
    b.width.push_back(w);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x + w);
  }
  // With no visible line the infinities would remain and make the bounds NaN or infinite; both
  // ends take the anchor's x, which gives width 0.
  if (b.visible == 0) x0 = x1 = layout ? layout->x : origin->x;
  b.bounds = {x0, top, x1 - x0, blockH};
}

// Plain text (solid colour, upright, no decorations, at most a rectangular
// clip) goes straight from cached glyph images into the bitmap; anything
// else takes the Cairo path.
bool EngineImpl::DrawGlyphsDirect(const TextBlock& b, FontImpl* font, const Color& color) {
  // True means the text is dealt with, even when there was nothing to draw. False is returned only
  // before any pixel is written, so the caller can then draw the whole text through Cairo without
  // blending anything twice.
  if (!target_) return true;
  const Affine d = DeviceTransform();
  // The glyph images are rendered upright at a single pixel size, so the transform may only move
  // and scale, by the same positive factor on both axes.
  if (d.b != 0 || d.c != 0 || !(d.a > 0) || d.a != d.d) return false;
  if (font->style() & (FontStyleUnderline | FontStyleStrikeout)) return false;
  const double pixelSize = b.size * d.a;
  if (!(pixelSize > 0.5) || pixelSize > 256) return false;
  double cx0, cy0, cx1, cy1;
  if (!WholePixelClip(cx0, cy0, cx1, cy1)) return false;
  auto clipTo = [&](const RectD& r) {
    cx0 = std::max(cx0, r.x); cy0 = std::max(cy0, r.y);
    cx1 = std::min(cx1, r.x + r.width); cy1 = std::min(cy1, r.y + r.height);
  };
  if (b.clip) {
    // The layout is rounded inwards to whole pixels: edges at 10.2 and 20.7 become 11 and 20, a
    // width of 9. The 1e-9 keeps an edge that misses a whole pixel only by rounding, so
    // 10.0000000001 stays 10.
    const PointD p0 = d.Apply({b.layout.x, b.layout.y});
    clipTo({std::ceil(p0.x - 1e-9), std::ceil(p0.y - 1e-9),
            std::floor(p0.x + b.layout.width * d.a + 1e-9) - std::ceil(p0.x - 1e-9),
            std::floor(p0.y + b.layout.height * d.a + 1e-9) - std::ceil(p0.y - 1e-9)});
  }
  const int32_t x0 = int32_t(std::max(0.0, cx0)), y0 = int32_t(std::max(0.0, cy0));
  const int32_t x1 = int32_t(std::min<double>(target_->Width(), cx1));
  const int32_t y1 = int32_t(std::min<double>(target_->Height(), cy1));
  if (x1 <= x0 || y1 <= y0) return true;
  const bool antialias = state_.textHint != TextHintPlain;
  {
    // Glyphs blend row by row into rows a page apart: ask for the block's
    // rows up front so their misses overlap rather than come one by one.
    // The line boxes hold ascenders and descenders; a pixel up and down and
    // an eighth of an em aside cover the usual overhangs. A glyph outside
    // only misses the hint, never its pixels.
    const PointD p0 = d.Apply({b.bounds.x, b.bounds.y});
    const double side = pixelSize / 8 + 1, margin = 1;
    // Kept within the drawn box before the conversion: a block far off the
    // page has no int32 position.
    auto within = [](double v, int32_t low, int32_t high) {
      return int32_t(std::min<double>(high, std::max<double>(low, v)));
    };
    const int32_t px0 = within(std::floor(p0.x - side), x0, x1);
    const int32_t py0 = within(std::floor(p0.y - margin), y0, y1);
    const int32_t px1 = within(std::ceil(p0.x + b.bounds.width * d.a + side), x0, x1);
    const int32_t py1 = within(std::ceil(p0.y + b.bounds.height * d.a + margin), y0, y1);
    if (px1 > px0 && py1 > py0) target_->Prefetch(px0, py0, px1 - px0, py1 - py0);
  }
  const uint32_t wanted = font->style() & (FontStyleBold | FontStyleItalic);
  GlyphFront& front = ThreadGlyphFront();
  // The glyphs' blocks are blended a batch at a time, the colour prepared
  // once a batch; the front keeps their images until a slot is refilled, so
  // the batch is blended before that.
  BitmapTarget::MaskBlock batch[BitmapTarget::kMaxMaskBlocks];
  size_t queued = 0;
  auto flush = [&] {
    target_->BlendMasks(batch, queued, color, true);
    queued = 0;
  };
  ForEachGlyph(b, [&](const Face* face, uint32_t glyph, double gx0, double gy0) {
    // The styles asked for that this face lacks: a bold italic request on a bold face leaves only
    // italic. Worked out per glyph, since the face can change within a text.
    const uint32_t synthetic = wanted & ~face->style;
    const double px = d.a * gx0 + d.e, py = d.d * gy0 + d.f;
    // Drops NaN and far-off positions before the int32 conversions below, for which they would be
    // out of range.
    if (!(std::fabs(px) < 1e9) || !(std::fabs(py) < 1e9)) return;
    double ix = std::floor(px);
    // Glyphs are placed to a quarter pixel across: 10.3 gives pixel 10 and phase 1, while 10.9
    // rounds to phase 4, which becomes pixel 11 and phase 0. Down the page the baseline is rounded
    // to a whole pixel, so there is no vertical phase.
    int32_t phase = int32_t(RoundHalfAway((px - ix) * 4));
    if (phase == 4) { ix += 1; phase = 0; }
    const auto image = RenderGlyph(front, face, synthetic, pixelSize, glyph, phase, antialias, flush);
    if (image->width <= 0 || image->height <= 0) return;
    const int32_t gx = int32_t(ix) + image->left, gy = int32_t(RoundHalfAway(py)) - image->top;
    const int32_t bx0 = std::max(gx, x0), by0 = std::max(gy, y0);
    const int32_t bx1 = std::min(gx + image->width, x1), by1 = std::min(gy + image->height, y1);
    if (bx1 <= bx0 || by1 <= by0) return;
    // Points at the first visible pixel inside the full image. With gx 98 and the box starting at
    // 100, the data begins 2 columns in, while the row stride stays the full image width. spans
    // advances two entries a row, and the last value tells how many columns were cut on the left.
    batch[queued++] = {bx0, by0, bx1 - bx0, by1 - by0,
                       image->coverage.data() + size_t(by0 - gy) * size_t(image->width) + size_t(bx0 - gx),
                       image->width, image->spans.data() + size_t(by0 - gy) * 2, bx0 - gx};
    if (queued == BitmapTarget::kMaxMaskBlocks) flush();
  });
  // Blends the last batch, which is usually only partly full.
  flush();
  return true;
}

// Tries the direct glyph path first and falls back to Cairo, limited to a device box worked out
// from the glyphs' ink. No visible line, a fully transparent solid colour and a transform that
// cannot be inverted all count as success with nothing drawn.
int32_t EngineImpl::DrawTextLines(const DecodedText& text, FontImpl* font, Brush* brush, const PointD* origin,
                                  const RectD* layout, StringFormat* format) {
  return Guard([&]() -> int32_t {
    Scratch<TextBlock> block;
    TextBlock& b = *block;
    LayoutTextBlock(text, font, TextDpi(), format, origin, layout, b);
    if (b.visible == 0) return 1;
    Color solid{};
    const bool isSolid = SolidColor(brush, solid);
    if (isSolid && solid.a == 0) return 1;
    if (isSolid && DrawGlyphsDirect(b, font, solid)) return 1;
    const Affine device = DeviceTransform();
    if (!device.IsInvertible()) return 1;
    // Ink bounds from the glyph boxes (accents, italics and swashes reach
    // beyond the line box), so only pixels that can change are converted.
    double ix0 = INFINITY, iy0 = INFINITY, ix1 = -INFINITY, iy1 = -INFINITY;
    ForEachGlyphRun(b, [&](const Face* face, const std::vector<cairo_glyph_t>& run) {
      const double k = b.size / face->upem;
      for (const cairo_glyph_t& g : run) {
        hb_glyph_extents_t ext{};
        if (!hb_font_get_glyph_extents(face->hbFont, hb_codepoint_t(g.index), &ext)) continue;
        // HarfBuzz extents have y pointing up and usually a negative height. With k 0.01, a
        // y_bearing of 1400 and a height of -1600 give a box from 14 above the baseline to 2 below
        // it.
        ix0 = std::min(ix0, g.x + ext.x_bearing * k);
        ix1 = std::max(ix1, g.x + (ext.x_bearing + ext.width) * k);
        iy0 = std::min(iy0, g.y - ext.y_bearing * k);
        iy1 = std::max(iy1, g.y - (ext.y_bearing + ext.height) * k);
      }
    });
    // Joined with the line boxes, so the bounds stay finite even when no glyph reports extents.
    ix0 = std::min(ix0, b.bounds.x);
    ix1 = std::max(ix1, b.bounds.x + b.bounds.width);
    iy0 = std::min(iy0, b.bounds.y);
    iy1 = std::max(iy1, b.bounds.y + b.bounds.height);
    if (font->style() & FontStyleItalic) {  // synthetic slant leans right
      ix0 -= b.size * 0.1;
      ix1 += b.size * 0.3;
    }
    const double pad = b.size * 0.05 + 1;
    PathGeometry box;
    box.AddRectangle({ix0 - pad, iy0 - pad, ix1 - ix0 + 2 * pad, iy1 - iy0 + 2 * pad});
    RectD dev{};
    // The box goes through the device transform as a path, so rotated or sheared text gets bounds
    // that hold its turned corners.
    box.Bounds(device, dev);
    dev = {dev.x - 1, dev.y - 1, dev.width + 2, dev.height + 2};
    const bool antialias = state_.textHint != TextHintPlain;
    const uint32_t style = font->style();
    auto paint = [&](cairo_t* cr, const Affine& base) {
      const cairo_matrix_t cm = CairoMatrix(base);
      cairo_set_matrix(cr, &cm);
      // huge judges the size on the device, with the root of the determinant as the scale, while k
      // depends on the user-space size alone. Size 100 under a scale of 200 is 20000 on the
      // device, so huge is true although k is 1.
      const bool huge = OutlineScaleDown(b.size * std::sqrt(std::fabs(base.a * base.d - base.b * base.c))) > 1;
      const double k = OutlineScaleDown(b.size);
      ForEachGlyphRun(b, [&](const Face* face, const std::vector<cairo_glyph_t>& run) {
        if (!huge) {
          SetTextFont(cr, face, style, b.size, antialias);
          cairo_show_glyphs(cr, run.data(), int(run.size()));
          return;
        }
        // Too large for a scaled font on the device: outlined on a device k
        // times smaller than user space (the outline read back in user space
        // is the same), then filled through the real one.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_scale(cr, 1 / k, 1 / k);
        SetTextFont(cr, face, style, b.size, antialias);
        cairo_new_path(cr);
        cairo_glyph_path(cr, run.data(), int(run.size()));
        cairo_path_t* outline = cairo_copy_path(cr);
        cairo_restore(cr);
        // Cairo's save and restore do not cover the path, so the one built at the reduced scale is
        // still current here. It is dropped before the copy is appended under the real matrix.
        cairo_new_path(cr);
        if (outline->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, outline);
        cairo_path_destroy(outline);
        cairo_save(cr);
        // Winding fill keeps overlapping contours of a glyph solid; the save and restore around it
        // leave the context's own fill rule as it was.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_restore(cr);
      });
      if (style & (FontStyleUnderline | FontStyleStrikeout)) {
        // All bars go into one path and are filled once, so a translucent brush does not darken
        // where bars overlap.
        cairo_new_path(cr);
        ForEachDecoration(b, font->face(), style, [&](const RectD& r) {
          cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        });
        cairo_fill(cr);
      }
    };
    auto clip = [&](cairo_t* cr, const Affine& base) {
      if (!b.clip) return;
      // The layout is in user space, so the matrix must be set before the rectangle is added. Both
      // callbacks below clip before they paint.
      const cairo_matrix_t cm = CairoMatrix(base);
      cairo_set_matrix(cr, &cm);
      cairo_rectangle(cr, b.layout.x, b.layout.y, b.layout.width, b.layout.height);
      cairo_clip(cr);
    };
    if (isSolid) {
      return RenderSolid(dev, solid, [&](cairo_t* cr, const Affine& base, int32_t, int32_t) {
        clip(cr, base);
        paint(cr, base);
      });
    }
    return Render(dev, [&](cairo_t* cr, const Affine& base, int32_t tx, int32_t ty) {
      clip(cr, base);
      SetBrushSource(cr, brush, base, tx, ty);
      paint(cr, base);
    });
  });
}

namespace {

// Gives null for a null font as well as for a Font of another class; each caller turns that into
// VK_ERR_INVALID_PARAMETER.
FontImpl* OurFont(Font* font) { return dynamic_cast<FontImpl*>(font); }

}  // namespace

// Shared by the wide and UTF-8 calls, which pass either origin or layout and null for the other.
// It checks and decodes, then calls the virtual DrawTextLines, so an engine that overrides that
// method, as SvgEngine does, gets the same checks.
template <class Char>
int32_t EngineImpl::DrawTextAny(const Char* text, int32_t length, Font* font, Brush* brush, const PointD* origin,
                                const RectD* layout, StringFormat* format) {
  return Guard([&]() -> int32_t {
    Scratch<DecodedText> decoded;
    DecodedText& t = *decoded;
    FontImpl* f = OurFont(font);
    if (!f || !brush || (origin && !IsFinitePoint(*origin)) || (layout && !IsFiniteRect(*layout)) ||
        !Decode(text, length, t))
      return VK_ERR_INVALID_PARAMETER;
    return DrawTextLines(t, f, brush, origin, layout, format);
  });
}

int32_t EngineImpl::DrawStringInRectW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                      const RectD* layout, StringFormat* format) {
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  return DrawTextAny(text, length, font, brush, nullptr, layout, format);
}

int32_t EngineImpl::DrawStringInRect(const char* text, int32_t length, Font* font, Brush* brush,
                                     const RectD* layout, StringFormat* format) {
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  return DrawTextAny(text, length, font, brush, nullptr, layout, format);
}

int32_t EngineImpl::DrawStringAtW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                  const PointD* origin, StringFormat* format) {
  if (!origin) return VK_ERR_INVALID_PARAMETER;
  return DrawTextAny(text, length, font, brush, origin, nullptr, format);
}

int32_t EngineImpl::DrawStringAt(const char* text, int32_t length, Font* font, Brush* brush,
                                 const PointD* origin, StringFormat* format) {
  if (!origin) return VK_ERR_INVALID_PARAMETER;
  return DrawTextAny(text, length, font, brush, origin, nullptr, format);
}

// The unnamed string argument is ignored; the call is the same as DrawStringInRectW.
int32_t EngineImpl::DrawStringExW(const wchar_t* text, int32_t length, const wchar_t*, Font* font, Brush* brush,
                                  const RectD* layout, StringFormat* format) {
  return DrawStringInRectW(text, length, font, brush, layout, format);
}

int32_t EngineImpl::DrawStringEx(const char* text, int32_t length, const char*, Font* font, Brush* brush,
                                 const RectD* layout, StringFormat* format) {
  return DrawStringInRect(text, length, font, brush, layout, format);
}

namespace {

// Lays the text out at 0,0 without wrapping and with trailing spaces counted, then writes the
// widest line's width to size[0] and the height to size[1]. Text that yields no lines still
// measures one line high.
int32_t MeasureDecoded(const DecodedText& t, FontImpl* f, double dpi, double* size, TextBlock& b) {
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
  // Only whole lines count here, whereas b.visible may include a partial one: height 50 with five
  // lines of 20 gives filled 2 and visible 3.
  if (layout->height > 0) filled = WholeLines(layout->height, lh, filled);
  int32_t fitted = 0;  // code points
  if (!b.lines.empty()) {
    // When no whole line fits, the first line is still examined, so the character count and width
    // describe it although linesFilled is 0.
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
  // source turns a code point index into an offset in the caller's text: if a two-byte character
  // and a one-byte one fit, fitted is 2 and the result is 3. fitted can equal the number of code
  // points, so source needs an entry past the last one.
  if (charsFitted) *charsFitted = countElements ? t.source[size_t(fitted)] : fitted;
  if (linesFilled) *linesFilled = int32_t(filled);
  return 1;
}

}  // namespace

template <class Char>
int32_t EngineImpl::MeasureAny(const Char* text, int32_t length, Font* font, double* size) {
  return Guard([&]() -> int32_t {
    Scratch<DecodedText> decoded;
    Scratch<TextBlock> block;
    DecodedText& t = *decoded;
    FontImpl* f = OurFont(font);
    if (!f || !size || !Decode(text, length, t)) return VK_ERR_INVALID_PARAMETER;
    return MeasureDecoded(t, f, TextDpi(), size, *block);
  });
}

// Wide counts are characters (a surrogate pair counts once); UTF-8 counts
// are bytes, so callers can continue at the returned offset.
template <class Char>
int32_t EngineImpl::MeasureLayoutAny(const Char* text, int32_t length, Font* font, const RectD* layout,
                                     StringFormat* format, RectD* out, int32_t* charsFitted, int32_t* linesFilled) {
  return Guard([&]() -> int32_t {
    DecodedText t;
    FontImpl* f = OurFont(font);
    if (!f || !layout || !out || !IsFiniteRect(*layout) || !Decode(text, length, t))
      return VK_ERR_INVALID_PARAMETER;
    // The last argument is true for char and false for wchar_t, which selects between byte and
    // character counts.
    return MeasureLayout(t, f, TextDpi(), layout, format, out, charsFitted, linesFilled, sizeof(Char) == 1);
  });
}

int32_t EngineImpl::MeasureStringW(const wchar_t* text, int32_t length, Font* font, double* size) {
  return MeasureAny(text, length, font, size);
}

int32_t EngineImpl::MeasureString(const char* text, int32_t length, Font* font, double* size) {
  return MeasureAny(text, length, font, size);
}

int32_t EngineImpl::MeasureStringLayoutW(const wchar_t* text, int32_t length, Font* font, const RectD* layout,
                                         StringFormat* format, RectD* out, int32_t* charsFitted,
                                         int32_t* linesFilled) {
  return MeasureLayoutAny(text, length, font, layout, format, out, charsFitted, linesFilled);
}

int32_t EngineImpl::MeasureStringLayout(const char* text, int32_t length, Font* font, const RectD* layout,
                                        StringFormat* format, RectD* out, int32_t* charsFitted,
                                        int32_t* linesFilled) {
  return MeasureLayoutAny(text, length, font, layout, format, out, charsFitted, linesFilled);
}

// Lays the text out as drawing does, lets Cairo collect glyphs and bars into one path without
// painting, then appends that path to out in user units. As with LayoutTextBlock, origin is needed
// when layout is null.
int32_t AddTextOutline(Engine* engine, const DecodedText& text, Font* font, const PointD* origin,
                       const RectD* layout, StringFormat* format, PathGeometry& out) {
  return Guard([&]() -> int32_t {
    FontImpl* f = OurFont(font);
    if (!f || (origin && !IsFinitePoint(*origin)) || (layout && !IsFiniteRect(*layout)))
      return VK_ERR_INVALID_PARAMETER;
    if (!vkcairo::Ready()) return VK_ERR_NOT_AVAILABLE;
    TextBlock b;
    LayoutTextBlock(text, f, EngineDpi(engine), format, origin, layout, b);
    // An unbounded surface: cairo drops glyphs some ten ems outside a
    // bounded one's extents from a glyph path too.
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(s);
    // Outlined at size / k in a space k times smaller, points scaled back below.
    const double k = OutlineScaleDown(b.size);
    std::vector<cairo_glyph_t> scaled;
    ForEachGlyphRun(b, [&](const Face* face, const std::vector<cairo_glyph_t>& run) {
      // At size 32768 k is 2: the font is set to 16384 and a glyph at x 300 is placed at 150. The
      // bars are divided in the same way, and at() below multiplies every point back.
      SetTextFont(cr, face, f->style(), b.size / k, true);
      if (k == 1) {
        cairo_glyph_path(cr, run.data(), int(run.size()));
        return;
      }
      scaled.assign(run.begin(), run.end());
      for (cairo_glyph_t& g : scaled) g.x /= k, g.y /= k;
      cairo_glyph_path(cr, scaled.data(), int(scaled.size()));
    });
    ForEachDecoration(b, f->face(), f->style(), [&](const RectD& r) {
      cairo_rectangle(cr, r.x / k, r.y / k, r.width / k, r.height / k);
    });
    cairo_path_t* path = cairo_copy_path(cr);
    int32_t rc = 1;
    // A Cairo context keeps its first error and the copied path reports it, so this one test also
    // covers the calls above. On failure nothing is added to out.
    if (path->status != CAIRO_STATUS_SUCCESS) {
      rc = VK_ERR_NO_MEMORY;
    } else {
      // Keeps the text apart from a figure already open in out; the call after the loop does the
      // same for whatever is added next.
      out.StartFigure();
      PointD current{0, 0};
      auto at = [k](const cairo_path_data_t& p) { return PointD{p.point.x * k, p.point.y * k}; };
      // The length counts the header as well as its points: 2 for a move or line, 4 for a curve
      // and 1 for a close.
      for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
          case CAIRO_PATH_MOVE_TO:
            out.StartFigure();
            current = at(d[1]);
            break;
          case CAIRO_PATH_LINE_TO: {
            const PointD p = at(d[1]);
            out.AddLine(current, p);
            current = p;
            break;
          }
          case CAIRO_PATH_CURVE_TO: {
            const PointD p3 = at(d[3]);
            out.AddBezier(current, at(d[1]), at(d[2]), p3);
            current = p3;
            break;
          }
          case CAIRO_PATH_CLOSE_PATH:
            // current is left alone, because Cairo puts a move after each close in a copied path
            // and that sets it.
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
  });
}

}  // namespace vkdrw
