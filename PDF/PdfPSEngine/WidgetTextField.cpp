// Text-field appearances: comb fields edit their existing form XObject as
// operators; every other text field is drawn through a display list.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

namespace widget_text_field_detail {

// Draws what a text field shows, from its inherited flags, value and font settings.
// update_text_appearance resolves the plain text first. A comb field then gets border and text
// buffers spliced into its form, after ensure_form_font_resource has put the font within that
// form's reach. Other fields are laid out as rich text, recorded in a display list and turned into
// the appearance. Both paths end by marking the annotation resynthesised, and one cleanup block
// serves success and failure alike.
constexpr int kRichTextFlag = 1 << 25;

// The rich value's markup of a rich-text field (null otherwise), as a new
// context string; password fields and given text show no markup.
char* FieldRichMarkup(fz_context* ctx, pdf_document* doc, pdf_obj* widget, const char* given) {
  const int flags = pdf_to_int(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(Ff)));
  if (given || !(flags & kRichTextFlag) || (flags & PDF_TX_FIELD_IS_PASSWORD)) return nullptr;
  // The name object is needed only for the lookup. The value found is borrowed from the document,
  // so dropping the key does not end it.
  pdf_obj* key = pdf_new_name(ctx, "RV");
  pdf_obj* rv = widget_inherited_value(ctx, doc, widget, key);
  pdf_drop_obj(ctx, key);
  if (!pdf_is_string(ctx, rv) && !pdf_is_stream(ctx, rv)) return nullptr;
  char* markup = nullptr;
  int owned = 0;
  read_text_string_utf8(ctx, rv, &markup, &owned);
  // The reader reports through owned whether the string is the caller's. A borrowed one is copied,
  // so the caller can always fz_free the result.
  if (!owned) markup = fz_strdup(ctx, markup);
  return markup;
}

// The plain text the field shows, as a new context string: the given text
// or V, "*" for every byte of a password.
char* FieldDisplayText(fz_context* ctx, pdf_document* doc, pdf_obj* widget, const char* given) {
  const int flags = pdf_to_int(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(Ff)));
  char* text = nullptr;
  if (given) {
    text = fz_strdup(ctx, given);
  } else {
    // V is the plain value: "&" and "<" in it are characters.
    pdf_obj* v = widget_inherited_value(ctx, doc, widget, PDF_NAME(V));
    int owned = 0;
    if (pdf_is_string(ctx, v) || pdf_is_stream(ctx, v))
      read_text_string_utf8(ctx, v, &text, &owned);
    else
      text = fz_strdup(ctx, "");
  }
  if (flags & PDF_TX_FIELD_IS_PASSWORD)
    for (char* p = text; *p; ++p) *p = '*';
  return text;
}

}  // namespace widget_text_field_detail

// Makes the font a content stream names resolvable from the form's own Resources. An entry already
// there wins, then the DR the widget inherits, then the AcroForm's DR. When none has the name, no
// font is added.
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
  // Created only once a font is found, so a failed lookup leaves no empty Font dictionary behind.
  if (!pdf_is_dict(ctx, fonts)) fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 2);
  pdf_dict_puts(ctx, fonts, name, font);
}

// A non-null given replaces V and also suppresses the rich value. Errors do not reach the caller:
// they end in a warning, with the annotation not marked as resynthesised.
void update_text_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const char* given) {
  namespace wtf = widget_text_field_detail;
  if (!ctx || !doc || !annot) return;
  VWidgetDrawing d;
  VTextWidgetInfo& info = d.info;
  char* text = nullptr;
  pdf_obj* xobj = nullptr;
  fz_buffer* border = nullptr;
  fz_buffer* content = nullptr;
  char* markup = nullptr;
  VRichLayout rich;
  fz_text* richText = nullptr;
  // These are assigned inside the try and read after a possible longjmp, so fz_var keeps their
  // current values for the cleanup.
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
      // Follows the fill so that the border lies over the background. It must precede the text,
      // which takes textRect and borderWidth from here.
      append_widget_border(ctx, widget, border, &textRect, &borderWidth);
      content = create_text_buffer(ctx, widget, bbox, &info, text, borderWidth, strlen(text), textRect);
      ensure_form_font_resource(ctx, doc, xobj, widget, info.font.da.font_name);
      splice_marked_content(ctx, doc, xobj, content, border);
    } else {
      fz_matrix ctm = fz_identity;
      if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
      const int rotation = pdf_dict_get_int(ctx, pdf_dict_get(ctx, widget, PDF_NAME(MK)), PDF_NAME(R));
      // The drawing has its origin at the field's corner: a Rect of [100 200 250 220] gives the
      // box 0 0 150 20.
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
        // A quarter turn swaps the sides. A 100 by 20 box turned about its centre (50, 10) becomes
        // x 40 to 60, y -40 to 60, so lines are laid out 20 wide. The test against 0 also accepts
        // -90, whose remainder is -1.
        if ((rotation / 90) % 2 != 0) contentRect = fz_transform_rect(contentRect, turn);
      }
      // A size of 0 asks for automatic sizing. It uses the turned box, so the height is the one
      // the lines stack in.
      if (info.font.da.font_size < 0.001)
        info.font.da.font_size = widget_auto_font_size(contentRect.y1 - contentRect.y0, info.font.line_height,
                                                       info.multiline);
      // Rich values are laid out as markup; a plain value (or a rich value
      // that does not parse) as one text node.
      markup = wtf::FieldRichMarkup(ctx, doc, widget, given);
      if (markup) rich.xml = parse_rich_text_markup(ctx, markup, strlen(markup));
      if (!rich.xml) rich.xml = rich_text_from_plain(ctx, text, strlen(text));
      rich.multiline = info.multiline;
      rich.fonts.doc = doc;
      rich.fonts.dr = pdf_dict_get(ctx, widget, PDF_NAME(Resources));
      rich.halign = info.quadding >= 0 && info.quadding <= 2 ? info.quadding : 0;
      rich.valign = info.multiline ? 0 : kVRichVAlignCentre;
      rich.complex = rich_text_has_rtl(fz_xml_root(rich.xml));
      rich.drop_below = 1;  // clipped to the content area below
      richText = layout_rich_text(ctx, &rich, &info.font, contentRect);
      // Comes after the layout, which is what loads the fonts to be written.
      write_loaded_fonts_to_resources(ctx, &rich.fonts);
      // Turns the finished glyphs about the same centre, bringing the text from the turned box
      // back over the field.
      if (rotation) transform_text_glyphs(ctx, richText, turn);
      fz_begin_layer(ctx, d.dev, "Tx");
      clip_rect_path(ctx, d.dev, ctm, clipRect);
      rich_layout_fill_text(ctx, d.dev, &rich, richText, ctm,
                            colorspace_for_component_count(ctx, info.font.da.color_count), info.font.da.color, 1);
      fz_pop_clip(ctx, d.dev);
      fz_end_layer(ctx, d.dev);
      fz_close_device(ctx, d.dev);
      set_appearance_from_display_list(ctx, doc, annot, rect, &fieldBox, d.list, 0);
    }
    // Viewers reload the new form; the library's own generator leaves it be.
    pdf_set_annot_resynthesised(ctx, annot);
  }
  // Whatever was not reached is still null, and the drop functions accept null.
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
