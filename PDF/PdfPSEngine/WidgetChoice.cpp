// List-box and combo-box appearances: options laid out one per line with
// the selected ones highlighted, or the display text of the current value.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

// Text may be held as a string or as a whole stream, and both are decoded to UTF-8. An object of
// another type gives a new empty string instead of null, so callers can hand the result to strcmp
// or strlen at once. The result is a new allocation on each path and the caller frees it with
// fz_free.
void read_text_string_utf8(fz_context* ctx, pdf_obj* obj, char** out, int* owned) {
  if (!out) return;
  *out = nullptr;
  if (owned) *owned = 1;
  if (pdf_is_stream(ctx, obj)) {
    fz_buffer* buf = pdf_load_stream(ctx, obj);
    // The conversion allocates and can throw, so the loaded buffer is dropped in the always block
    // before the error travels on.
    fz_try(ctx) {
      unsigned char* data = nullptr;
      const size_t len = fz_buffer_storage(ctx, buf, &data);
      *out = pdf_new_utf8_from_pdf_string(ctx, reinterpret_cast<const char*>(data), len);
    }
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
  } else if (pdf_is_string(ctx, obj)) {
    *out = pdf_new_utf8_from_pdf_string(ctx, pdf_to_str_buf(ctx, obj), pdf_to_str_len(ctx, obj));
  } else {
    *out = fz_strdup(ctx, "");
  }
}

namespace widget_choice_detail {

constexpr float kHighlight[3] = {0.6f, 0.75f, 0.85f};

// One option's export value and display text, as new context strings.
void OptionTexts(fz_context* ctx, pdf_obj* item, char** exportValue, char** display) {
  *exportValue = *display = nullptr;
  int owned = 0;
  // An option is either an [export, display] pair or a lone text. An array of another length falls
  // to the else branch and, being neither string nor stream, yields two empty strings.
  if (pdf_is_array(ctx, item) && pdf_array_len(ctx, item) == 2) {
    read_text_string_utf8(ctx, pdf_array_get(ctx, item, 0), exportValue, &owned);
    fz_try(ctx) read_text_string_utf8(ctx, pdf_array_get(ctx, item, 1), display, &owned);
    // If the display text fails, the export string is freed here and the pointer cleared, so a
    // caller that frees its own pointers during cleanup doesn't free it twice.
    fz_catch(ctx) {
      fz_free(ctx, *exportValue);
      *exportValue = nullptr;
      fz_rethrow(ctx);
    }
  } else {
    // A lone text serves as both values. It is copied so that the two results can be freed
    // separately.
    read_text_string_utf8(ctx, item, exportValue, &owned);
    *display = fz_strdup(ctx, *exportValue);
  }
}

// Pairs an export text with its place in Opt, which sorting would otherwise lose. The row owns its
// text until MarkSelection frees the table.
struct WchExport {
  char* text;
  int index;
};

int WchCompareExport(const void* a, const void* b) {
  const auto* x = static_cast<const WchExport*>(a);
  const auto* y = static_cast<const WchExport*>(b);
  const int c = strcmp(x->text, y->text);
  // qsort gives no order to equal elements, so ties are broken by option index. The search in
  // MarkSelection depends on this to find the earliest of several options with the same export
  // value.
  return c ? c : (x->index < y->index ? -1 : x->index > y->index);
}

// The selected option indexes: for each entry of V the first option whose
// export value it is (sorted once, so long lists stay n log n).
void MarkSelection(fz_context* ctx, pdf_obj* opt, pdf_obj* v, unsigned char* flags, int n) {
  // V may be one value or an array of them; a missing V counts as no entries and leaves all flags
  // as they were.
  const int entries = pdf_is_array(ctx, v) ? pdf_array_len(ctx, v) : (v ? 1 : 0);
  if (n <= 0 || entries <= 0) return;
  // The table is zeroed, so if reading the options stops halfway, the rows not yet reached hold
  // null texts and the cleanup loop can still run over all n rows.
  WchExport* table = (WchExport*)fz_calloc(ctx, size_t(n), sizeof(WchExport));
  char* shown = nullptr;
  char* wanted = nullptr;
  // fz_try is built on setjmp, so locals changed inside it must be marked with fz_var for the
  // cleanup to see their current values.
  fz_var(shown);
  fz_var(wanted);
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      OptionTexts(ctx, pdf_array_get(ctx, opt, i), &table[i].text, &shown);
      table[i].index = i;
      fz_free(ctx, shown);
      // Cleared after each free, because the always block frees the same pointer again if a later
      // option throws.
      shown = nullptr;
    }
    qsort(table, size_t(n), sizeof(WchExport), WchCompareExport);
    for (int e = 0; e < entries; ++e) {
      pdf_obj* entry = pdf_is_array(ctx, v) ? pdf_array_get(ctx, v, e) : v;
      if (!pdf_is_string(ctx, entry) && !pdf_is_stream(ctx, entry)) continue;
      int owned = 0;
      read_text_string_utf8(ctx, entry, &wanted, &owned);
      // The lowest index among equal export values is the first in order.
      int lo = 0, hi = n;
      // Lower-bound search. With sorted rows a(2), b(0), b(3) and wanted b, mid 1 sets hi to 1,
      // mid 0 sets lo to 1, and row 1 flags option 0, not its duplicate 3.
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (strcmp(table[mid].text, wanted) < 0) lo = mid + 1; else hi = mid;
      }
      // lo equals n when the wanted text sorts after all the options, so the bound is tested
      // before the row is read. A value that matches no option is passed over.
      if (lo < n && !strcmp(table[lo].text, wanted)) flags[table[lo].index] = 1;
      fz_free(ctx, wanted);
      wanted = nullptr;
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < n; ++i) fz_free(ctx, table[i].text);
    fz_free(ctx, table);
    fz_free(ctx, shown);
    fz_free(ctx, wanted);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Lays the text out through the rich-text layout (plain text: one text
// node) and writes the fonts it picked up; the caller fills the layout.
fz_text* LayOutChoice(fz_context* ctx, pdf_document* doc, pdf_obj* widget, VRichLayout* rich, VTextWidgetInfo* info,
                      const char* text, size_t len, fz_rect box) {
  // The text goes in as plain text, so markup characters in an option or value are shown and not
  // parsed.
  rich->xml = rich_text_from_plain(ctx, text, len);
  rich->fonts.doc = doc;
  rich->fonts.dr = pdf_dict_get(ctx, widget, PDF_NAME(Resources));
  rich->complex = rich_text_has_rtl(fz_xml_root(rich->xml));
  // Lines below the box are never seen (the form's box clips them), so a
  // hostile list of options costs no glyphs.
  rich->drop_below = 1;
  fz_text* laid = layout_rich_text(ctx, rich, &info->font, box);
  fz_try(ctx) write_loaded_fonts_to_resources(ctx, &rich->fonts);
  // The caller has not received the laid-out text yet and could not drop it, so a failure to write
  // the fonts drops it here.
  fz_catch(ctx) {
    fz_drop_text(ctx, laid);
    fz_rethrow(ctx);
  }
  return laid;
}

// Fills the laid-out text and stores the appearance with Rect as both
// rectangle and box.
void StoreChoice(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_display_list* list, fz_device* dev,
                 const VRichLayout* rich, fz_text* text, const VTextWidgetInfo* info, fz_matrix ctm, fz_rect rect) {
  // Text is drawn last: border and highlight bands are already on the device, so the glyphs lie on
  // top of them. The device must then be closed before its list is turned into the appearance.
  rich_layout_fill_text(ctx, dev, rich, text, ctm, colorspace_for_component_count(ctx, info->font.da.color_count),
                        info->font.da.color, 1);
  fz_close_device(ctx, dev);
  set_appearance_from_display_list(ctx, doc, annot, rect, &rect, list, 0);
  // Viewers reload the new form; the library's own generator leaves it be.
  pdf_set_annot_resynthesised(ctx, annot);
}

}  // namespace widget_choice_detail

// Maps an export value to its display text by comparing raw PDF string bytes and length, with no
// decoding. For Opt [[(1) (One)]] the value 1 gives One with length 3. The first match wins, and a
// value without a match is returned unchanged. The result is borrowed from the option, from value
// or from a literal, so it must not be freed or outlive its source.
const char* lookup_option_display(fz_context* ctx, pdf_obj* opt, const char* value, size_t value_len,
                                  size_t* shown_len) {
  if (shown_len) *shown_len = value ? value_len : 0;
  if (!value) return "";
  const int n = pdf_array_len(ctx, opt);
  for (int i = 0; i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, opt, i);
    // A lone-text option displays its own export value, so skipping it gives the right text
    // through the final return.
    if (!pdf_is_array(ctx, item) || pdf_array_len(ctx, item) != 2) continue;
    pdf_obj* ex = pdf_array_get(ctx, item, 0);
    pdf_obj* shown = pdf_array_get(ctx, item, 1);
    if (!pdf_is_string(ctx, ex) || !pdf_is_string(ctx, shown)) continue;
    if (size_t(pdf_to_str_len(ctx, ex)) == value_len && !memcmp(pdf_to_str_buf(ctx, ex), value, value_len)) {
      if (shown_len) *shown_len = pdf_to_str_len(ctx, shown);
      return pdf_to_str_buf(ctx, shown);
    }
  }
  return value;
}

// Rebuilds the list box from Opt and V: flags the selected options, lays all options out as one
// text, paints a band behind each selected line, then the text. Errors end as a warning and don't
// reach the caller.
void update_listbox_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  namespace wch = widget_choice_detail;
  if (!ctx || !doc || !annot) return;
  VWidgetDrawing d;
  VTextWidgetInfo& info = d.info;
  VRichLayout rich;
  fz_text* laid = nullptr;
  unsigned char* selected = nullptr;
  fz_buffer* joined = nullptr;
  char* ex = nullptr;
  char* shown = nullptr;
  fz_var(laid);
  fz_var(selected);
  fz_var(joined);
  fz_var(ex);
  fz_var(shown);
  fz_try(ctx) {
    pdf_obj* widget = pdf_annot_obj(ctx, annot);
    const fz_rect rect = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
    if (!widget_rect_is_finite(ctx, widget)) fz_throw(ctx, FZ_ERROR_GENERIC, "widget Rect is not finite");
    pdf_obj* opt = widget_inherited_value(ctx, doc, widget, PDF_NAME(Opt));
    const int n = pdf_is_array(ctx, opt) ? pdf_array_len(ctx, opt) : 0;
    // The extra byte keeps the request above zero for a list without options.
    selected = (unsigned char*)fz_calloc(ctx, size_t(n) + 1, 1);
    wch::MarkSelection(ctx, opt, widget_inherited_value(ctx, doc, widget, PDF_NAME(V)), selected, n);
    get_text_widget_info(ctx, doc, widget, &info);
    fz_rect listRect = rect;
    // The list area sits one unit inside Rect: 100 by 20 becomes 98 by 18. A side of 3 units or
    // less leaves Rect as it is.
    if (rect.x1 - rect.x0 > 3 && rect.y1 - rect.y0 > 3)
      listRect = fz_make_rect(rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1);
    // Font size 0 in a default appearance means automatic, so a size is worked out from the list
    // height before layout needs it.
    if (info.font.da.font_size == 0)
      info.font.da.font_size = widget_auto_font_size(listRect.y1 - listRect.y0, info.font.line_height, info.multiline);
    d.list = fz_new_display_list(ctx, rect);
    d.dev = fz_new_list_device(ctx, d.list);
    fz_matrix ctm = fz_identity;
    if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
    fz_rect contentRect = rect;
    draw_widget_border(ctx, d.dev, widget, &contentRect, ctm);
    joined = fz_new_buffer(ctx, 64);
    for (int i = 0; i < n; ++i) {
      wch::OptionTexts(ctx, pdf_array_get(ctx, opt, i), &ex, &shown);
      // The newline goes between options and not after the last, so line i of the layout belongs
      // to option i and can be matched with selected[i].
      if (i) fz_append_byte(ctx, joined, 10);
      fz_append_string(ctx, joined, shown);
      fz_free(ctx, ex);
      fz_free(ctx, shown);
      ex = shown = nullptr;
    }
    // data points into the storage of joined, so the buffer must stay alive and unchanged until
    // the layout has read it.
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, joined, &data);
    rich.halign = kVRichAlignLeft;
    rich.multiline = 0;
    rich.valign = n <= 1 ? kVRichVAlignCentre : 0;
    // The highlight loop reads its line positions from these extents, so recording must be
    // switched on before the layout runs.
    rich.record_extents = 1;
    laid = wch::LayOutChoice(ctx, doc, widget, &rich, &info, reinterpret_cast<const char*>(data), len, contentRect);
    // Pairs are (top, bottom), one per line; lines outside the list are never seen.
    for (int i = 0; i < n && i < rich.extent_pairs; ++i) {
      const float top = rich.extents[2 * i], bottom = rich.extents[2 * i + 1];
      // The y axis points up, so top is the larger value. Only lines wholly outside the list are
      // skipped: with a list from 1 to 19, a line from 15 to 25 still gets its band.
      if (!selected[i] || top <= listRect.y0 || bottom >= listRect.y1) continue;
      const fz_rect band = fz_make_rect(listRect.x0, bottom, listRect.x1, top);
      fill_rect_path(ctx, d.dev, ctm, band, fz_device_rgb(ctx), wch::kHighlight);
    }
    wch::StoreChoice(ctx, doc, annot, d.list, d.dev, &rich, laid, &info, ctm, rect);
  }
  fz_always(ctx) {
    fz_drop_text(ctx, laid);
    rich_layout_release(ctx, &rich);
    fz_free(ctx, selected);
    fz_drop_buffer(ctx, joined);
    fz_free(ctx, ex);
    fz_free(ctx, shown);
    widget_drawing_release(ctx, &d);
  }
  fz_catch(ctx) fz_warn(ctx, "update_text_appearance failed");
}

void update_combobox_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  namespace wch = widget_choice_detail;
  if (!ctx || !doc || !annot) return;
  VWidgetDrawing d;
  VTextWidgetInfo& info = d.info;
  VRichLayout rich;
  fz_text* laid = nullptr;
  char* shown = nullptr;
  fz_var(laid);
  fz_var(shown);
  fz_try(ctx) {
    pdf_obj* widget = pdf_annot_obj(ctx, annot);
    const fz_rect rect = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
    if (!widget_rect_is_finite(ctx, widget)) fz_throw(ctx, FZ_ERROR_GENERIC, "widget Rect is not finite");
    get_text_widget_info(ctx, doc, widget, &info);
    pdf_obj* opt = widget_inherited_value(ctx, doc, widget, PDF_NAME(Opt));
    pdf_obj* value = widget_inherited_value(ctx, doc, widget, PDF_NAME(V));
    if (!value) {
      pdf_obj* index = pdf_dict_get(ctx, widget, PDF_NAME(I));
      if (pdf_is_array(ctx, index)) index = pdf_array_get(ctx, index, 0);
      if (pdf_is_int(ctx, index)) {
        const int i = pdf_to_int(ctx, index);
        // The index comes from the document, so it is checked against the length of Opt before
        // use.
        if (i >= 0 && i < pdf_array_len(ctx, opt)) value = pdf_array_get(ctx, opt, i);
      }
    }
    if (!value) value = widget_inherited_value(ctx, doc, widget, PDF_NAME(DV));
    if (pdf_is_array(ctx, value)) value = pdf_array_get(ctx, value, 0);
    // A value that is not a string leaves raw null, for which the lookup returns an empty text, so
    // the box is drawn blank.
    const char* raw = pdf_is_string(ctx, value) ? pdf_to_str_buf(ctx, value) : nullptr;
    const size_t rawLen = raw ? size_t(pdf_to_str_len(ctx, value)) : 0;
    size_t shownLen = 0;
    const char* display = lookup_option_display(ctx, opt, raw, rawLen, &shownLen);
    // Decoding to UTF-8 comes after the lookup, which needs the undecoded bytes to compare with
    // Opt.
    shown = pdf_new_utf8_from_pdf_string(ctx, display, shownLen);
    d.list = fz_new_display_list(ctx, rect);
    d.dev = fz_new_list_device(ctx, d.list);
    fz_matrix ctm = fz_identity;
    if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
    fz_rect contentRect = rect;
    draw_widget_border(ctx, d.dev, widget, &contentRect, ctm);
    // The automatic size is taken from contentRect, so it must follow the border call, which is
    // given that rectangle to adjust.
    if (info.font.da.font_size == 0)
      info.font.da.font_size = widget_auto_font_size(contentRect.y1 - contentRect.y0, info.font.line_height,
                                                     info.multiline);
    rich.halign = kVRichAlignLeft;
    rich.multiline = info.multiline;
    rich.valign = info.multiline ? 0 : kVRichVAlignCentre;
    laid = wch::LayOutChoice(ctx, doc, widget, &rich, &info, shown, strlen(shown), contentRect);
    wch::StoreChoice(ctx, doc, annot, d.list, d.dev, &rich, laid, &info, ctm, rect);
  }
  fz_always(ctx) {
    fz_drop_text(ctx, laid);
    rich_layout_release(ctx, &rich);
    fz_free(ctx, shown);
    widget_drawing_release(ctx, &d);
  }
  fz_catch(ctx) fz_warn(ctx, "update_text_appearance failed");
}
