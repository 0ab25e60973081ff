// Free-text appearances: callout line, frame (plain or cloudy) and the
// text (RC, else Contents as plain text) through the rich-text layout.
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stddef.h>
#include <string.h>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotReaders.h"
#include "PdfAnnotShapes.h"
#include "PdfAppearanceFonts.h"
#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

namespace annot_free_text_detail {

// Red sits in the low byte, so 0xFF8000 unpacks to red 0, green 128/255 (about 0.5) and blue 1.
void FreeTextUnpack(uint32_t v, float rgb[3]) {
  rgb[0] = float(v & 255) / 255;
  rgb[1] = float((v >> 8) & 255) / 255;
  rgb[2] = float((v >> 16) & 255) / 255;
}

// Besides NaN and infinity this refuses magnitudes above 1e7, because the callers go on to narrow
// these doubles to float and run them through matrices.
bool FreeTextFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!isfinite(v[i]) || fabs(v[i]) > 1e7) return false;
  return true;
}

}  // namespace annot_free_text_detail

// Fills sel in a fixed order: requested family, size and colour first, then the font is created
// from them, and last the name of the font actually loaded is taken over.
void load_annot_text_font(fz_context* ctx, pdf_document* doc, pdf_obj* resources, VFontSelection* sel,
                          const PdfEngineRunStyle* style, VAppearanceFontList* fonts) {
  // One byte longer than the field, so a family name that fills it with no terminator still has
  // room for the closing zero.
  char name[sizeof style->familyName + 1];
  size_t k = 0;
  // Quotes are dropped wherever they stand: 'Times New Roman' in quotes becomes the bare name, and
  // a name made of quotes alone leaves k at 0 and selects Arial.
  for (size_t i = 0; i < sizeof style->familyName && style->familyName[i]; ++i)
    if (style->familyName[i] != '"' && style->familyName[i] != '\'') name[k++] = style->familyName[i];
  name[k] = 0;
  font_info_set_name(ctx, sel, k ? name : "Arial");
  const double size = style->fontSize;
  // The size is cut to whole units, so 10.7 becomes 10. Zero, negative, NaN and sizes from 10000
  // up all become 0.
  sel->da.font_size = size > 0 && size < 10000 ? int(size) : 0;
  // Only gray, RGB and CMYK counts pass. The count later picks the colour space the text is filled
  // with, so any other value falls back to one component.
  sel->da.color_count = style->componentCount == 1 || style->componentCount == 3 || style->componentCount == 4
                            ? style->componentCount
                            : 1;
  for (int i = 0; i < 4; ++i) sel->da.color[i] = style->components[i];
  int bits = (style->italic ? kVFontItalic : 0) | (style->bold ? kVFontBold : 0);
  if (style->decoration != 0 && style->decoration != -8) bits |= style->decoration << 2;
  if (style->lineThrough) bits |= 0x20;
  fonts->doc = doc;
  create_font_or_arial(ctx, doc, resources, sel, bits & 3, fonts);
  font_info_take_loaded_name(ctx, sel);
}

// Records callout, frame and text, in that order, into one display list, so the text lies on top.
// Rect may grow on the way to hold what was drawn. Errors are rethrown after cleanup, so the
// caller must be inside its own fz_try.
void build_free_text_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  namespace aft = annot_free_text_detail;
  pdf_obj* obj = annot_dict(ctx, annot);
  // Tested before anything is acquired, so this throw has nothing to release.
  if (!widget_rect_is_finite(ctx, obj)) fz_throw(ctx, FZ_ERROR_GENERIC, "free text Rect is not finite");
  pdf_page* page = pdf_annot_page(ctx, annot);
  pdf_obj* resources = page ? pdf_dict_get(ctx, page->obj, PDF_NAME(Resources)) : nullptr;
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));

  PdfEngineFreeTextInfo info = {};
  PdfEngineRunStyle style = {};
  double opacity = 1;
  VFontSelection sel;
  VAppearanceFontList fonts;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_stroke_state* stroke = nullptr;
  pdfannot::LinePoint* callout = nullptr;
  char* rich = nullptr;
  char* contents = nullptr;
  VRichLayout richLayout;
  fz_text* richText = nullptr;
  // MuPDF's errors jump with longjmp. Locals assigned inside the try and released after it need
  // fz_var, or their values could be stale by then.
  fz_var(richText);
  int owned = 0;
  fz_var(list);
  fz_var(dev);
  fz_var(stroke);
  fz_var(callout);
  fz_var(rich);
  fz_var(contents);
  fz_var(owned);
  fz_try(ctx) {
    const double given[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
    int status = 1;
    pdfannot::read_free_text_properties(ctx, doc, obj, &info, nullptr, 0, 0, &status, &style, &opacity, given);
    double inner[4];
    memcpy(inner, reinterpret_cast<const char*>(&info) + offsetof(PdfEngineFreeTextInfo, rect), sizeof inner);
    if (!aft::FreeTextFinite(inner, 4)) fz_throw(ctx, FZ_ERROR_GENERIC, "free text box out of range");
    load_annot_text_font(ctx, doc, resources, &sel, &style, &fonts);
    // An opacity outside 0 to 1, NaN included, draws fully opaque.
    const float alpha = opacity >= 0 && opacity <= 1 ? float(opacity) : 1;
    list = fz_new_display_list(ctx, fz_infinite_rect);
    dev = fz_new_list_device(ctx, list);
    bool changed = false;

    if (info.calloutCount > 1 && info.callout) {
      const int n = info.calloutCount;
      callout = static_cast<pdfannot::LinePoint*>(fz_malloc(ctx, sizeof(pdfannot::LinePoint) * size_t(n)));
      for (int i = 0; i < n; ++i) {
        PdfEnginePoint q;
        memcpy(&q, reinterpret_cast<const char*>(info.callout) + i * sizeof q, sizeof q);
        const double xy[2] = {q.x, q.y};
        if (!aft::FreeTextFinite(xy, 2)) fz_throw(ctx, FZ_ERROR_GENERIC, "callout out of range");
        // Callout points are moved through ctm here, and the box below with them, whereas the
        // frame and the text keep Rect's space and are given ctm when drawn.
        const fz_point p = fz_transform_point(fz_make_point(float(q.x), float(q.y)), ctm);
        callout[i] = {p.x, p.y};
      }
      const fz_rect old = fz_transform_rect(rect, ctm);
      double box[4] = {old.x0, old.y0, old.x1, old.y1};
      VDrawingState st;
      st.ctx = ctx;
      st.dev = dev;
      st.opacity = alpha;
      stroke = fz_new_stroke_state(ctx);
      // Widths of 0.1 or less, from 1e6 up, or NaN are drawn as 0.1, so a border width of 0 still
      // gives a visible callout line.
      stroke->linewidth = info.border.width > 0.1 && info.border.width < 1e6 ? float(info.border.width) : 0.1f;
      if (info.border.style == PDF_ENGINE_BORDER_DASHED && info.border.dashes && info.border.dashCount > 0) {
        // Capped by the local array: of 40 dashes the first 32 are used. A bad length counts as 0,
        // and a pattern whose sum is 0 leaves the line solid.
        const int nd = info.border.dashCount < 32 ? info.border.dashCount : 32;
        float lengths[32];
        float total = 0;
        for (int i = 0; i < nd; ++i) {
          const double d = info.border.dashes[i];
          lengths[i] = d >= 0 && d < 1e6 ? float(d) : 0;
          total += lengths[i];
        }
        if (total > 0) {
          stroke = fz_unshare_stroke_state_with_dash_len(ctx, stroke, nd);
          stroke->dash_len = nd;
          for (int i = 0; i < nd; ++i) stroke->dash_list[i] = lengths[i];
        }
      }
      // Set only now, since making room for dashes may have returned a different stroke object.
      st.stroke = stroke;
      aft::FreeTextUnpack(info.border.color, st.stroke_color);
      st.stroke_cs = st.stroke_color[0] == st.stroke_color[1] && st.stroke_color[1] == st.stroke_color[2]
                         ? fz_device_gray(ctx)
                         : fz_device_rgb(ctx);
      // fill_cs is set only when there is a background, and its presence is the flag handed to the
      // line drawing below.
      if (!info.backgroundAbsent) {
        aft::FreeTextUnpack(info.backgroundColor, st.fill);
        st.fill_cs = fz_device_rgb(ctx);
      }
      pdfannot::LineDrawOps ops = {};
      ops.polygon = draw_state_polyline;
      ops.rectangle = draw_state_rectangle;
      ops.circle = draw_state_circle;
      pdfannot::draw_line_with_endings(&ops, &st, callout, n, 0, st.fill_cs ? 1 : 0, stroke->linewidth,
                                       info.border.style == PDF_ENGINE_BORDER_NONE, info.startLineEnding, nullptr,
                                       box);
      const fz_rect grown = fz_make_rect(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
      if (rect_exceeds(grown, old)) {
        // The grown box is in ctm's target space, so it goes back through the inverse before it
        // can replace Rect.
        rect = fz_transform_rect(grown, fz_invert_matrix(ctm));
        changed = true;
      }
    }

    const fz_rect textBox = fz_make_rect(float(inner[0]), float(inner[1]), float(inner[2]), float(inner[3]));
    PdfEngineBorderStyle frame = info.border;
    // A zero width also removes the text inset computed from frame.width further down.
    if (frame.style == PDF_ENGINE_BORDER_NONE) frame.width = 0;
    PdfEngineInteriorColor background = {0, info.backgroundColor, info.backgroundAbsent ? 1 : 0};
    fz_rect inset = textBox, drawn;
    draw_rect_shape(ctx, dev, &inset, ctm, &frame, &background, alpha, info.cloudy, info.cloudIntensity, &drawn);
    if (rect_exceeds(drawn, textBox)) {
      // A union, so room already gained for the callout is kept when a cloudy frame sticks out
      // too.
      rect = fz_union_rect(rect, drawn);
      changed = true;
    }

    fz_rect box = textBox;
    fz_matrix turn = fz_identity;
    const int rotation = info.rotation % 360;
    if (rotation) {
      const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
      turn = fz_concat(fz_concat(fz_translate(-cx, -cy), fz_rotate(float(rotation))), fz_translate(cx, cy));
      // Text is laid out upright and its glyphs are then turned about the box centre. For odd
      // quarter turns the layout box is turned first: a 100 by 40 box at 90 degrees is laid out as
      // 40 by 100, and the turn brings the text back into 100 by 40.
      if ((rotation / 90) % 2 != 0) box = fz_transform_rect(box, turn);
    }
    const double b = frame.width;
    // Inset per side: a border of 2 gives 3, one of 0.3 gives 0.75, none gives 0. If the insets
    // use up a small box, the check before layout skips the text while the frame stays drawn.
    const float in = b > 0.5 ? float(1.5 * b) : (b > 0 ? 0.75f : 0);
    box = fz_make_rect(box.x0 + in, box.y0 + in, box.x1 - in, box.y1 - in);

    // RC with text is laid out as markup; otherwise its text or Contents
    // as one text node ("a < b" and "R&D" are characters there).
    rich = pdfannot::rich_text_plain_text(ctx, obj);
    pdf_obj* rc = pdf_dict_get(ctx, obj, PDF_NAME(RC));
    if (rich && pdf_is_string(ctx, rc))
      richLayout.xml = parse_rich_text_markup(ctx, pdf_to_str_buf(ctx, rc), pdf_to_str_len(ctx, rc));
    if (!richLayout.xml) {
      const char* text = rich;
      // Contents is read only when rich is null. An empty rich string does not fall back to it and
      // yields no text.
      if (!text) {
        read_text_string_utf8(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Contents)), &contents, &owned);
        text = contents;
      }
      if (text && *text) richLayout.xml = rich_text_from_plain(ctx, text, strlen(text));
    }
    if (richLayout.xml && box.x1 > box.x0 && box.y1 > box.y0) {
      richLayout.multiline = 1;
      richLayout.fonts.doc = doc;
      richLayout.fonts.dr = resources;
      richLayout.halign = info.quadding >= 0 && info.quadding <= 2 ? info.quadding : 0;
      richLayout.complex = rich_text_has_rtl(fz_xml_root(richLayout.xml));
      richText = layout_rich_text(ctx, &richLayout, &sel, box);
      if (rotation) transform_text_glyphs(ctx, richText, turn);
      rich_layout_fill_text(ctx, dev, &richLayout, richText, ctm, colorspace_for_component_count(ctx, sel.da.color_count),
                            sel.da.color, alpha);
    }
    if (changed) {
      // RD holds the gaps between Rect and the text box as left, bottom, right, top. With a text
      // box of 100,100,200,150 and a Rect of 80,100,210,160 it becomes 20, 0, 10, 10. When nothing
      // grew, the existing RD is left alone.
      if (rect_exceeds(rect, textBox)) {
        // The dictionary owns the array before the pushes, so an error in one of them leaks
        // nothing.
        pdf_dict_puts_drop(ctx, obj, "RD", pdf_new_array(ctx, doc, 4));
        pdf_obj* arr = pdf_dict_gets(ctx, obj, "RD");
        pdf_array_push_real(ctx, arr, fmaxf(textBox.x0 - rect.x0, 0));
        pdf_array_push_real(ctx, arr, fmaxf(textBox.y0 - rect.y0, 0));
        pdf_array_push_real(ctx, arr, fmaxf(rect.x1 - textBox.x1, 0));
        pdf_array_push_real(ctx, arr, fmaxf(rect.y1 - textBox.y1, 0));
      }
    }
    finish_annot_appearance(ctx, doc, annot, dev, list, rect);
  }
  // Runs after success and failure alike, perhaps with only some of the objects made, which is why
  // the pointers start out null.
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_stroke_state(ctx, stroke);
    fz_free(ctx, callout);
    fz_drop_text(ctx, richText);
    rich_layout_release(ctx, &richLayout);
    appearance_font_list_clear(ctx, &fonts);
    appearance_font_release(ctx, &sel);
    pdfannot::release_free_text_info_buffers(&info);
    pdfannot::release_text(rich);
    // Contents is freed only if the reader reported that it allocated the string.
    if (owned) fz_free(ctx, contents);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
