// Stamp appearances: the built-in stamps (rounded box or tag with the name
// in capitals, checkmark, cross) and custom stamps (frame, image, text).
#include <ctype.h>
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include <mutex>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotFonts.h"
#include "PdfAnnotReaders.h"
#include "PdfAppearanceFonts.h"
#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

namespace annot_stamp_appearance_detail {

// Everything one stamp drawing holds on to while it is built. It lives outside fz_try and is
// handed to StampRelease in fz_always, since MuPDF errors jump past destructors; the null pointers
// let that work after a failure at any stage.
struct StampDrawing {
  VFontSelection sel;
  VAppearanceFontList fonts;
  VRichLayout rich;
  fz_text* text = nullptr;
  fz_path* path = nullptr;
  fz_stroke_state* stroke = nullptr;
};

// Copes with a half-built drawing because the fz_drop calls accept null. The pointers are cleared
// afterwards so that no dropped object stays reachable through d.
void StampRelease(fz_context* ctx, StampDrawing* d) {
  fz_drop_text(ctx, d->text);
  d->text = nullptr;
  rich_layout_release(ctx, &d->rich);
  appearance_font_list_clear(ctx, &d->fonts);
  appearance_font_release(ctx, &d->sel);
  fz_drop_path(ctx, d->path);
  fz_drop_stroke_state(ctx, d->stroke);
  d->path = nullptr;
  d->stroke = nullptr;
}

// Font size so that the capitals fill the box height. The cap height is
// measured on the font's "H" (descriptors of fonts loaded from files carry
// the library's placeholder); else the descriptor's, in thousandths, the
// ascent, or 700.
// The "H" heights of built-in programs, which every document loads anew:
// measured once a process (the programs are fixed data).
struct BuiltinCap {
  // The program's address is the key, so two fonts match only when they share the same built-in
  // data. The cap is in thousandths of the font size.
  const unsigned char* program;
  float cap;
};
// When the table is full, further programs are still measured but no longer remembered.
constexpr int kBuiltinCaps = 16;
// Guards both g_caps and g_capCount; they are read and written only while it is held.
std::mutex g_capLock;
BuiltinCap g_caps[kBuiltinCaps];
int g_capCount = 0;

// Returns the height of "H" in thousandths, or 0 when the font has no such glyph or outline, which
// makes StampFontSize move on to the descriptor.
float MeasuredCapHeight(fz_context* ctx, fz_font* font) {
  // Fonts with synthetic bold or italic bypass the cache, because their outlines may differ from
  // those of the plain program they share.
  const fz_font_flags_t* flags = fz_font_flags(font);
  const unsigned char* program =
      flags && !flags->fake_bold && !flags->fake_italic ? v_pdf_builtin_program(ctx, font) : nullptr;
  if (program) {
    // The lock covers just the table lookup and is let go before the glyph is outlined: a MuPDF
    // error there would jump past the guard's destructor and leave the mutex locked.
    std::lock_guard<std::mutex> hold(g_capLock);
    for (int i = 0; i < g_capCount; ++i)
      if (g_caps[i].program == program) return g_caps[i].cap;
  }
  float cap = 0;
  // Glyph 0 stands for a missing character, so it is not outlined.
  const int gid = fz_encode_character(ctx, font, 'H');
  fz_path* outline = gid > 0 ? fz_outline_glyph(ctx, font, gid, fz_identity) : nullptr;
  fz_try(ctx) {
    // The identity matrix leaves the outline at size 1, so a top edge of 0.72 becomes 720.
    if (outline) cap = fz_bound_path(ctx, outline, nullptr, fz_identity).y1 * 1000;
  }
  fz_always(ctx) fz_drop_path(ctx, outline);
  fz_catch(ctx) fz_rethrow(ctx);
  if (program) {
    std::lock_guard<std::mutex> hold(g_capLock);
    bool known = false;
    // Looked up again because another thread may have added the same program while the lock was
    // free.
    for (int i = 0; i < g_capCount; ++i) known = known || g_caps[i].program == program;
    if (!known && g_capCount < kBuiltinCaps) g_caps[g_capCount++] = BuiltinCap{program, cap};
  }
  return cap;
}

// A height of 20 with a cap height of 720 gives 27.78, floored to 27. The result is kept between 1
// and 1000.
float StampFontSize(fz_context* ctx, pdf_font_desc* font, float height) {
  float cap = 0;
  if (font && font->font) cap = MeasuredCapHeight(ctx, font->font);
  if (!(cap > 0) && font) cap = font->cap_height;
  if (!(cap > 0) && font) cap = font->ascent;
  // The negated test also catches NaN, and a cap above two em is treated as unusable.
  if (!(cap > 0) || cap > 2000) cap = 700;
  const float size = floorf(height * 1000 / cap);
  return size > 1 ? (size < 1000 ? size : 1000) : 1;
}

// One line of plain text through the rich-text layout into d->text.
void StampLayOut(fz_context* ctx, pdf_document* doc, StampDrawing* d, const char* text, fz_rect box, int halign,
                 int valign) {
  // Meant to run once per drawing, since xml and text are overwritten without dropping earlier
  // ones. d->sel must already have its font and size; StampRelease frees the results.
  d->rich.xml = rich_text_from_plain(ctx, text, strlen(text));
  d->rich.fonts.doc = doc;
  d->rich.halign = halign;
  d->rich.valign = valign;
  d->rich.complex = rich_text_has_rtl(fz_xml_root(d->rich.xml));
  d->text = layout_rich_text(ctx, &d->rich, &d->sel, box);
}

// Lays out one line centred in box, then scales it horizontally about
// box.x0 so it spans box (or, when shrinkOnly, only when it is too long).
void StampText(fz_context* ctx, pdf_document* doc, fz_device* dev, fz_matrix ctm, StampDrawing* d, const char* text,
               fz_rect box, int halign, bool shrinkOnly, const float colour[3], float opacity) {
  // Bold italic Helvetica is tried first, with create_font_or_arial as the fallback when that load
  // reports failure.
  d->fonts.doc = doc;
  if (!load_appearance_font_with_style_fallback(ctx, doc, nullptr, &d->sel, "Helvetica", kVFontBold | kVFontItalic,
                                                &d->fonts))
    create_font_or_arial(ctx, doc, nullptr, &d->sel, kVFontBold | kVFontItalic, &d->fonts);
  const float size = StampFontSize(ctx, d->sel.font, box.y1 - box.y0);
  // The size comes from the box height alone; the width is fitted afterwards by horizontal
  // scaling.
  d->sel.da.font_size = size;
  // Measure at the left, then place and scale.
  const fz_rect wide = fz_make_rect(box.x0, box.y0, box.x0 + 1e5f, box.y1);
  StampLayOut(ctx, doc, d, text, wide, kVRichAlignLeft, kVRichVAlignCentre);
  const fz_rect inked = fz_bound_text(ctx, d->text, nullptr, fz_identity);
  const float w = inked.x1 - inked.x0;
  // Text that leaves no ink has no width to scale from, so it skips the fitting.
  if (w > 0) {
    // The extra unit leaves a little slack: a box 100 wide and ink 49 wide give a scale of 2 and a
    // line of 98, centred with 1 to spare on each side.
    float c = (box.x1 - box.x0) / (w + 1);
    if (shrinkOnly && c > 1) c = 1;
    // The ink's left edge goes to zero before scaling, so the scale cannot shift it; the final
    // translation then places it in the box.
    fz_matrix m = fz_translate(-inked.x0, 0);
    m = fz_concat(m, fz_scale(c, 1));
    float shift = box.x0;
    if (halign == 1) shift = box.x0 + ((box.x1 - box.x0) - c * w) / 2;
    if (halign == 2) shift = box.x1 - c * w;
    m = fz_concat(m, fz_translate(shift, 0));
    transform_text_glyphs(ctx, d->text, m);
  }
  rich_layout_fill_text(ctx, dev, &d->rich, d->text, ctm, fz_device_rgb(ctx), colour, opacity);
}

// Needs a finished d->path and creates the stroke itself, so it is called once per drawing. The
// border goes on after the fill, so its inner half is not covered.
void StampPaint(fz_context* ctx, fz_device* dev, StampDrawing* d, fz_matrix m, const float fill[3],
                const float border[3], float opacity) {
  d->stroke = fz_new_stroke_state(ctx);
  d->stroke->linewidth = 1;
  fz_fill_path(ctx, dev, d->path, 0, m, fz_device_rgb(ctx), fill, opacity, fz_default_color_params);
  fz_stroke_path(ctx, dev, d->path, d->stroke, m, fz_device_rgb(ctx), border, opacity, fz_default_color_params);
}

}  // namespace annot_stamp_appearance_detail

// Turns "NotApproved" into "NOT APPROVED". A space goes in only between a lower-case and an
// upper-case letter, so a run of capitals stays together. The caller frees the result with
// fz_free.
char* stamp_display_text(fz_context* ctx, const char* name) {
  const size_t n = strlen(name);
  // Room for the worst case of a space after each character, plus the terminator.
  char* out = static_cast<char*>(fz_malloc(ctx, 2 * n + 1));
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    // The ctype functions are undefined for negative values, which a plain char may hold for
    // non-ASCII bytes.
    const unsigned char ch = static_cast<unsigned char>(name[i]);
    out[k++] = char(islower(ch) ? toupper(ch) : ch);
    if (islower(ch) && i + 1 < n && isupper(static_cast<unsigned char>(name[i + 1]))) out[k++] = ' ';
  }
  out[k] = 0;
  return out;
}

// Returns 0 with nothing drawn when the annotation has no definition, which tells
// build_stamp_appearance to draw a custom stamp. Otherwise it returns 1, even for a style that
// none of the branches handles.
int draw_builtin_stamp(fz_context* ctx, pdf_document* doc, fz_device* dev, pdf_obj* annot, fz_matrix ctm,
                       fz_rect stampBox, float opacity) {
  namespace asd = annot_stamp_appearance_detail;
  pdfannot::StampDefinition spare;
  const pdfannot::StampDefinition* def = pdfannot::find_stamp_definition(ctx, annot, &spare);
  if (!def) return 0;
  // A definition built in spare has a name this function must free; one found elsewhere must not
  // have its name freed.
  const bool made = def == &spare;
  float border[3], fill[3];
  for (int i = 0; i < 3; ++i) border[i] = def->stroke[i] / 255.0f, fill[i] = def->fill[i] / 255.0f;
  asd::StampDrawing d;
  char* text = nullptr;
  fz_var(text);
  fz_try(ctx) {
    // Pulled in by half the 1-unit border, so the stroke's outer edge falls on stampBox itself.
    const fz_rect box = fz_make_rect(stampBox.x0 + 0.5f, stampBox.y0 + 0.5f, stampBox.x1 - 0.5f, stampBox.y1 - 0.5f);
    const float s = fminf(box.x1 - box.x0, box.y1 - box.y0);
    // Corners have radius 8, or a third of the shorter side on small stamps, so two corners never
    // use up a whole side.
    const float r = s > 16 ? 8 : s / 3;
    // The handle length for a quarter circle is 0.551915 radii; 4.41532 is that for radius 8.
    const float k = s > 16 ? 4.41532f : 0.551915f * r;
    d.path = fz_new_path(ctx);
    const int kind = def->style;
    if (kind == 0 || kind == 4) {
      fz_moveto(ctx, d.path, box.x0 + r, box.y1);
      fz_lineto(ctx, d.path, box.x1 - r, box.y1);
      fz_curveto(ctx, d.path, box.x1 - r + k, box.y1, box.x1, box.y1 - r + k, box.x1, box.y1 - r);
      fz_lineto(ctx, d.path, box.x1, box.y0 + r);
      fz_curveto(ctx, d.path, box.x1, box.y0 + r - k, box.x1 - r + k, box.y0, box.x1 - r, box.y0);
      fz_lineto(ctx, d.path, box.x0 + r, box.y0);
      fz_curveto(ctx, d.path, box.x0 + r - k, box.y0, box.x0, box.y0 + r - k, box.x0, box.y0 + r);
      fz_lineto(ctx, d.path, box.x0, box.y1 - r);
      fz_curveto(ctx, d.path, box.x0, box.y1 - r + k, box.x0 + r - k, box.y1, box.x0 + r, box.y1);
      fz_closepath(ctx, d.path);
      asd::StampPaint(ctx, dev, &d, ctm, fill, border, opacity);
      fz_rect tb = fz_make_rect(box.x0 + r - 0.5f, box.y0 + r - 0.5f, box.x1 - r + 0.5f, box.y1 - r + 0.5f);
      // Large boxes get a second margin. A 100 by 50 stamp has a text box of 84 by 34, both above
      // 32, which shrinks to 68 by 18; with a height of 40 the box is 24 high and stays as it is.
      if (tb.x1 - tb.x0 > 4 * r && tb.y1 - tb.y0 > 4 * r) tb = fz_make_rect(tb.x0 + r, tb.y0 + r, tb.x1 - r, tb.y1 - r);
      text = stamp_display_text(ctx, def->name);
      if (tb.x1 > tb.x0 && tb.y1 > tb.y0) asd::StampText(ctx, doc, dev, ctm, &d, text, tb, 1, false, border, opacity);
    } else if (kind == 1) {
      // The tag points left: its tip is the middle of the left side, and the slanted edges take up
      // half the shorter side.
      const float my = (box.y0 + box.y1) / 2;
      fz_moveto(ctx, d.path, box.x0, my);
      fz_lineto(ctx, d.path, box.x0 + s / 2, box.y1);
      fz_lineto(ctx, d.path, box.x1 - r, box.y1);
      fz_curveto(ctx, d.path, box.x1 - r + k, box.y1, box.x1, box.y1 - r + k, box.x1, box.y1 - r);
      fz_lineto(ctx, d.path, box.x1, box.y0 + r);
      fz_curveto(ctx, d.path, box.x1, box.y0 + r - k, box.x1 - r + k, box.y0, box.x1 - r, box.y0);
      fz_lineto(ctx, d.path, box.x0 + s / 2, box.y0);
      fz_closepath(ctx, d.path);
      asd::StampPaint(ctx, dev, &d, ctm, fill, border, opacity);
      const float h = box.y1 - box.y0 - 1;
      // Leaves the middle 38% of the height for text, so a box 49 high gives a line about 18.2
      // high. The left limit keeps the text clear of the slanted tip.
      const fz_rect tb = fz_make_rect(box.x0 + s / 2, box.y0 + 0.5f + 0.31f * h, box.x1 - r, box.y1 - 0.5f - 0.31f * h);
      const float black[3] = {0, 0, 0};
      text = stamp_display_text(ctx, def->name);
      if (tb.x1 > tb.x0 && tb.y1 > tb.y0) asd::StampText(ctx, doc, dev, ctm, &d, text, tb, 2, true, black, opacity);
    } else if (kind == 2 || kind == 3) {
      // The icon is built at its own size, then measured and stretched to the box in each
      // direction separately, so its proportions follow the stamp.
      build_text_icon_path(ctx, default_path_walker(), d.path, nullptr, kind == 2 ? 8 : 10);
      const fz_rect shape = fz_bound_path(ctx, d.path, nullptr, fz_identity);
      const float sw = shape.x1 - shape.x0, sh = shape.y1 - shape.y0;
      // A flat or empty outline would lead to a division by zero in the scale.
      if (sw > 0 && sh > 0) {
        fz_matrix m = fz_translate(-shape.x0, -shape.y0);
        m = fz_concat(m, fz_scale((box.x1 - box.x0) / sw, (box.y1 - box.y0) / sh));
        m = fz_concat(m, fz_translate(box.x0, box.y0));
        // The page matrix comes last because the box is in annotation coordinates. The border is
        // stretched along with the icon, as the stroke width goes through the same matrix.
        asd::StampPaint(ctx, dev, &d, fz_concat(m, ctm), fill, border, opacity);
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, text);
    asd::StampRelease(ctx, &d);
    if (made) fz_free(ctx, const_cast<char*>(spare.name));
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return 1;
}

// Draws into a display list, which then becomes the annotation's appearance. A built-in stamp is
// tried first; otherwise frame, image and text are painted in that order, so the text ends up on
// top.
void build_stamp_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  pdf_obj* obj = annot_dict(ctx, annot);
  // Thrown before anything is allocated, so there is nothing to clean up.
  if (!widget_rect_is_finite(ctx, obj)) fz_throw(ctx, FZ_ERROR_GENERIC, "stamp Rect is not finite");
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  const fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
  const float opacity = annot_ca_opacity(ctx, obj);
  // The rotation in MK wins, and Rotate is read only when that one is absent or zero.
  int rotation = pdf_dict_get_int(ctx, pdf_dict_get(ctx, obj, PDF_NAME(MK)), PDF_NAME(R));
  if (!rotation) rotation = pdf_dict_get_int(ctx, obj, PDF_NAME(Rotate));
  rotation %= 360;
  fz_rect box = rect;
  // When present, this gives the unrotated box directly and no size has to be derived from Rect.
  if (pdf_obj* actual = pdf_dict_gets(ctx, obj, "VActualRect")) {
    box = pdf_to_rect(ctx, actual);
  } else if (rotation) {
    const float h = rect.y1 - rect.y0, w = rect.x1 - rect.x0;
    const float cx = (rect.x0 + rect.x1) / 2, cy = (rect.y0 + rect.y1) / 2;
    float hw, hh;
    if (rotation % 90) {
      const double a = rotation * M_PI / 180;
      // Assumes a box 0.3 times as high as it is wide and solves for the width whose turned bounds
      // are as high as Rect. A height of 100 at 45 degrees gives hw = 54.4 and hh = 16.3.
      hw = float(h / (2 * (0.3 * fabs(cos(a)) + fabs(sin(a)))));
      hh = 0.3f * hw;
    } else if (rotation % 180) {
      // At a quarter turn the sides swap: a Rect of 100 by 40 gives an upright box 40 wide and 100
      // high around the same centre.
      hw = h / 2, hh = w / 2;
    } else {
      hw = w / 2, hh = h / 2;
    }
    box = fz_make_rect(cx - hw, cy - hh, cx + hw, cy + hh);
  }
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_image* image = nullptr;
  // Zeroed because its release in fz_always also runs for built-in stamps, which never fill it in.
  PdfEngineSquareAnnotInfo frame = {};
  annot_stamp_appearance_detail::StampDrawing d;
  char* contents = nullptr;
  int owned = 0;
  fz_var(list);
  fz_var(dev);
  fz_var(image);
  fz_var(contents);
  fz_try(ctx) {
    list = fz_new_display_list(ctx, fz_infinite_rect);
    dev = fz_new_list_device(ctx, list);
    if (!draw_builtin_stamp(ctx, doc, dev, obj, ctm, box, opacity)) {
      int status = 1;
      pdfannot::read_square_annot_properties(ctx, obj, &frame, &status);
      // A border style of none may still come with a width, which would otherwise shrink the
      // content area below.
      if (frame.border.style == PDF_ENGINE_BORDER_NONE) frame.border.width = 0;
      fz_rect inner = box, drawn;
      draw_rect_shape(ctx, dev, &inner, ctm, &frame.border, &frame.interior, opacity, 0, 0, &drawn);
      const double b = frame.border.width;
      fz_rect in = box;
      // Insets by one and a half border widths, so a width of 2 gives 3. Thinner borders get a
      // fixed 0.75, the value the formula reaches at 0.5.
      if (b > 0.5) in = fz_make_rect(in.x0 + 1.5f * b, in.y0 + 1.5f * b, in.x1 - 1.5f * b, in.y1 - 1.5f * b);
      else if (b > 0) in = fz_make_rect(in.x0 + 0.75f, in.y0 + 0.75f, in.x1 - 0.75f, in.y1 - 0.75f);
      if (pdf_obj* img = pdf_dict_gets(ctx, obj, "VStampImage")) {
        image = pdf_load_image(ctx, doc, img);
        // MuPDF places an image from its top-left corner with y running down, so the upper corner
        // is mapped through ctm. The sizes are used unscaled, which fits a ctm that only flips and
        // shifts.
        const fz_point tl = fz_transform_point(fz_make_point(in.x0, in.y1), ctm);
        fz_fill_image(ctx, dev, image, fz_make_matrix(in.x1 - in.x0, 0, 0, in.y1 - in.y0, tl.x, tl.y), opacity,
                      fz_default_color_params);
      }
      read_text_string_utf8(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Contents)), &contents, &owned);
      // The inset can turn a tiny box inside out, in which case the text is left out.
      if (contents && *contents && in.x1 > in.x0 && in.y1 > in.y0) {
        d.fonts.doc = doc;
        if (!load_appearance_font_with_style_fallback(ctx, doc, nullptr, &d.sel, "Helvetica", 0, &d.fonts))
          create_font_or_arial(ctx, doc, nullptr, &d.sel, 0, &d.fonts);
        d.sel.da.font_size = 12;
        const int q = pdf_dict_get_int(ctx, obj, PDF_NAME(Q));
        // An alignment outside 0 to 2 falls back to 0.
        annot_stamp_appearance_detail::StampLayOut(ctx, doc, &d, contents, in, q >= 0 && q <= 2 ? q : 0,
                                                   pdf_to_int(ctx, pdf_dict_gets(ctx, obj, "VVertTextAlign")));
        const float black[3] = {0, 0, 0};
        rich_layout_fill_text(ctx, dev, &d.rich, d.text, ctm, fz_device_rgb(ctx), black, opacity);
      }
    }
    // The device must be closed before its list is used, so that the recording is complete.
    fz_close_device(ctx, dev);
    set_appearance_from_display_list(ctx, doc, annot, rect, &box, list, rotation);
    pdf_set_annot_resynthesised(ctx, annot);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_image(ctx, image);
    pdfannot::release_square_appearance_buffer(&frame);
    annot_stamp_appearance_detail::StampRelease(ctx, &d);
    // contents is freed only if the reader reported that it handed over ownership.
    if (owned) fz_free(ctx, contents);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
