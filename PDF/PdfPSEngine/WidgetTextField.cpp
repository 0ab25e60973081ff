// Text-field appearances: comb fields edit their existing form XObject as
// operators; every other text field is drawn through a display list.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

namespace widget_text_field_detail {

constexpr int kRichTextFlag = 1 << 25;
constexpr int kRichDepthLimit = 256;

bool WtfIsBlock(const char* tag) {
  return tag && (!strcmp(tag, "p") || !strcmp(tag, "div") || !strcmp(tag, "br") || !strcmp(tag, "li"));
}

// The text of a rich value: text nodes in order, a line feed between
// blocks. The layout has no styled runs, so the markup only gives text.
char* RichValuePlainText(fz_context* ctx, const char* markup, size_t bytes) {
  fz_buffer* in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(markup), bytes);
  fz_xml* xml = nullptr;
  fz_buffer* out = nullptr;
  char* text = nullptr;
  fz_var(xml);
  fz_var(out);
  fz_try(ctx) {
    xml = fz_parse_xml(ctx, in, 1);
    out = fz_new_buffer(ctx, bytes + 1);
    fz_xml* node = fz_xml_root(xml);
    int depth = 0;
    bool wroteText = false;
    while (node) {
      const char* tag = fz_xml_tag(node);
      if (!tag) {
        fz_append_string(ctx, out, fz_xml_text(node));
        wroteText = true;
      } else if (WtfIsBlock(tag) && wroteText) {
        fz_append_byte(ctx, out, '\n');
        wroteText = false;
      }
      if (tag && fz_xml_down(node) && depth < kRichDepthLimit) {
        node = fz_xml_down(node);
        ++depth;
        continue;
      }
      while (node) {
        if (fz_xml* next = fz_xml_next(node)) {
          node = next;
          break;
        }
        if (depth == 0) {
          node = nullptr;
          break;
        }
        node = fz_xml_up(node);
        --depth;
      }
    }
    fz_terminate_buffer(ctx, out);
    text = fz_strdup(ctx, fz_string_from_buffer(ctx, out));
  }
  fz_always(ctx) {
    fz_drop_xml(ctx, xml);
    fz_drop_buffer(ctx, out);
    fz_drop_buffer(ctx, in);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return text;
}

// The rich value's markup of a rich-text field (null otherwise), as a new
// context string; password fields and given text show no markup.
char* FieldRichMarkup(fz_context* ctx, pdf_document* doc, pdf_obj* widget, const char* given) {
  const int flags = pdf_to_int(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(Ff)));
  if (given || !(flags & kRichTextFlag) || (flags & PDF_TX_FIELD_IS_PASSWORD)) return nullptr;
  pdf_obj* key = pdf_new_name(ctx, "RV");
  pdf_obj* rv = widget_inherited_value(ctx, doc, widget, key);
  pdf_drop_obj(ctx, key);
  if (!pdf_is_string(ctx, rv) && !pdf_is_stream(ctx, rv)) return nullptr;
  char* markup = nullptr;
  int owned = 0;
  read_text_string_utf8(ctx, rv, &markup, &owned);
  if (!owned) markup = fz_strdup(ctx, markup);
  return markup;
}

// The text the field shows, as a new context string.
char* FieldDisplayText(fz_context* ctx, pdf_document* doc, pdf_obj* widget, const char* given) {
  const int flags = pdf_to_int(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(Ff)));
  char* text = nullptr;
  fz_var(text);
  if (given) {
    text = fz_strdup(ctx, given);
  } else {
    pdf_obj* rv = nullptr;
    if (flags & kRichTextFlag) {
      pdf_obj* key = pdf_new_name(ctx, "RV");
      rv = widget_inherited_value(ctx, doc, widget, key);  // does not raise
      pdf_drop_obj(ctx, key);
    }
    char* markup = nullptr;
    int owned = 0;
    if (pdf_is_string(ctx, rv) || pdf_is_stream(ctx, rv)) {
      read_text_string_utf8(ctx, rv, &markup, &owned);
      // A rich value that does not parse falls back to V below.
      fz_try(ctx) text = RichValuePlainText(ctx, markup, strlen(markup));
      fz_always(ctx) fz_free(ctx, markup);
      fz_catch(ctx) text = nullptr;
    }
    if (!text) {
      // V is the plain value: "&" and "<" in it are characters.
      pdf_obj* v = widget_inherited_value(ctx, doc, widget, PDF_NAME(V));
      if (pdf_is_string(ctx, v) || pdf_is_stream(ctx, v))
        read_text_string_utf8(ctx, v, &text, &owned);
      else
        text = fz_strdup(ctx, "");
    }
  }
  if (flags & PDF_TX_FIELD_IS_PASSWORD)
    for (char* p = text; *p; ++p) *p = '*';
  return text;
}

}  // namespace widget_text_field_detail

void ensure_form_font_resource(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, pdf_obj* widget,
                               const char* name) {
  if (!name || !*name || !pdf_is_stream(ctx, xobj)) return;
  pdf_obj* res = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
  if (!pdf_is_dict(ctx, res)) res = pdf_dict_put_dict(ctx, xobj, PDF_NAME(Resources), 2);
  pdf_obj* fonts = pdf_dict_get(ctx, res, PDF_NAME(Font));
  if (pdf_dict_gets(ctx, fonts, name)) return;
  pdf_obj* font = pdf_dict_gets(ctx, pdf_dict_get(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(DR)),
                                                  PDF_NAME(Font)), name);
  if (!font) font = pdf_dict_gets(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR/Font"), name);
  if (!font) return;
  if (!pdf_is_dict(ctx, fonts)) fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 2);
  pdf_dict_puts(ctx, fonts, name, font);
}

void update_text_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const char* given) {
  namespace wtf = widget_text_field_detail;
  if (!ctx || !doc || !annot) return;
  VWidgetDrawing d;
  VTextWidgetInfo& info = d.info;
  VWidgetTextLayout& layout = d.layout;
  VAppearanceFontList& fonts = d.fonts;
  char* text = nullptr;
  pdf_obj* xobj = nullptr;
  fz_buffer* border = nullptr;
  fz_buffer* content = nullptr;
  char* markup = nullptr;
  VRichLayout rich;
  fz_text* richText = nullptr;
  fz_var(text);
  fz_var(markup);
  fz_var(richText);
  fz_var(xobj);
  fz_var(border);
  fz_var(content);
  fz_try(ctx) {
    pdf_obj* widget = pdf_annot_obj(ctx, annot);
    const fz_rect rect = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
    if (!widget_rect_is_finite(ctx, widget)) fz_throw(ctx, FZ_ERROR_GENERIC, "widget Rect is not finite");
    get_text_widget_info(ctx, doc, widget, &info);
    text = wtf::FieldDisplayText(ctx, doc, widget, given);
    if (info.comb) {
      fz_rect bbox;
      xobj = load_widget_form_xobject(ctx, doc, widget, &bbox);
      border = fz_new_buffer(ctx, 32);
      append_background_fill(ctx, widget, border, bbox);
      fz_rect textRect = bbox;
      float borderWidth = 0;
      append_widget_border(ctx, widget, border, &textRect, &borderWidth);
      content = create_text_buffer(ctx, widget, bbox, &info, text, borderWidth, strlen(text), textRect);
      ensure_form_font_resource(ctx, doc, xobj, widget, info.font.da.font_name);
      splice_marked_content(ctx, doc, xobj, content, border);
    } else {
      fz_matrix ctm = fz_identity;
      if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
      const int rotation = pdf_dict_get_int(ctx, pdf_dict_get(ctx, widget, PDF_NAME(MK)), PDF_NAME(R));
      const fz_rect fieldBox = fz_make_rect(0, 0, rect.x1 - rect.x0, rect.y1 - rect.y0);
      fz_rect contentRect = fieldBox;
      d.list = fz_new_display_list(ctx, fieldBox);
      d.dev = fz_new_list_device(ctx, d.list);
      draw_widget_border(ctx, d.dev, widget, &contentRect, ctm);
      // The rotated text covers the unrotated content area, so that is the clip.
      const fz_rect clipRect = contentRect;
      fz_matrix turn = fz_identity;
      if (rotation) {
        const float cx = (fieldBox.x0 + fieldBox.x1) / 2, cy = (fieldBox.y0 + fieldBox.y1) / 2;
        turn = fz_concat(fz_concat(fz_translate(-cx, -cy), fz_rotate(float(rotation))), fz_translate(cx, cy));
        if ((rotation / 90) % 2 != 0) contentRect = fz_transform_rect(contentRect, turn);
      }
      if (info.font.da.font_size < 0.001)
        info.font.da.font_size = widget_auto_font_size(contentRect.y1 - contentRect.y0, info.font.line_height,
                                                       info.multiline);
      fonts.doc = doc;
      fonts.dr = pdf_dict_get(ctx, widget, PDF_NAME(Resources));
      layout.halign = info.quadding >= 0 && info.quadding <= 2 ? info.quadding : 0;
      layout.wrap = info.multiline;
      layout.vcentre = !info.multiline;
      layout.size = float(info.font.da.font_size);
      markup = wtf::FieldRichMarkup(ctx, doc, widget, given);
      if (markup) rich.xml = parse_rich_text_markup(ctx, markup, strlen(markup));
      if (rich.xml) {
        rich.multiline = info.multiline;
        rich.fonts.doc = doc;
        rich.fonts.dr = fonts.dr;
        rich.halign = layout.halign;
        rich.valign = info.multiline ? 0 : kVRichVAlignCentre;
        rich.complex = rich_text_has_rtl(fz_xml_root(rich.xml));
        richText = layout_rich_text(ctx, &rich, &info.font, contentRect);
        write_loaded_fonts_to_resources(ctx, &rich.fonts);
        if (rotation) transform_text_glyphs(ctx, richText, turn);
      } else {
        layout_widget_text(ctx, text, strlen(text), contentRect, &info.font, &fonts, &layout);
        write_loaded_fonts_to_resources(ctx, &fonts);
        if (rotation) transform_text_glyphs(ctx, layout.text, turn);
      }
      fz_begin_layer(ctx, d.dev, "Tx");
      clip_rect_path(ctx, d.dev, ctm, clipRect);
      if (richText)
        rich_layout_fill_text(ctx, d.dev, &rich, richText, ctm,
                              colorspace_for_component_count(ctx, info.font.da.color_count), info.font.da.color, 1);
      else
        fz_fill_text(ctx, d.dev, layout.text, ctm, colorspace_for_component_count(ctx, info.font.da.color_count),
                     info.font.da.color, 1, fz_default_color_params);
      fz_pop_clip(ctx, d.dev);
      fz_end_layer(ctx, d.dev);
      fz_close_device(ctx, d.dev);
      set_appearance_from_display_list(ctx, doc, annot, rect, &fieldBox, d.list, 0);
    }
    // Viewers reload the new form; the library's own generator leaves it be.
    pdf_set_annot_resynthesised(ctx, annot);
  }
  fz_always(ctx) {
    fz_free(ctx, text);
    fz_free(ctx, markup);
    fz_drop_text(ctx, richText);
    rich_layout_release(ctx, &rich);
    pdf_drop_obj(ctx, xobj);
    fz_drop_buffer(ctx, border);
    fz_drop_buffer(ctx, content);
    widget_drawing_release(ctx, &d);
  }
  fz_catch(ctx) fz_warn(ctx, "update_text_appearance failed");
}
