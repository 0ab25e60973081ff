// Appearance text from outside bytes: the first byte picks the road (a DA
// string parsed and written back; a field dictionary into the text-widget
// information and the comb text; an appearance stream spliced; a PDF file
// whose widgets and notes get every generator; rich-text markup laid out,
// its second byte choosing wrap and alignments), the rest is the input. A
// field dictionary's value follows a NUL byte.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "../PdfFuzzContext.h"
#include "PdfAppearanceFonts.h"
#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"

namespace appearance_text_fuzz {

// Parses the string and writes the result into a buffer twice, first as a default appearance and
// then as the start of a text object.
void DaRoad(fz_context* ctx, const std::string& text) {
  VDefaultAppearance da;
  fz_buffer* out = nullptr;
  // MuPDF's fz_try is built on setjmp, so a local assigned inside it must be marked with fz_var,
  // or the always block could see a stale value after an error.
  fz_var(out);
  fz_try(ctx) {
    parse_default_appearance(ctx, text.c_str(), &da);
    out = fz_new_buffer(ctx, 64);
    append_default_appearance(ctx, out, &da);
    fz_matrix tm = fz_identity;
    append_text_begin(ctx, out, &da, tm);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, out);
    default_appearance_release(ctx, &da);
  }
  // Malformed input is expected to throw; the error is swallowed here so that the next input can
  // run.
  fz_catch(ctx) {}
}

void FieldRoad(fz_context* ctx, const std::string& input) {
  const size_t split = input.find('\0');
  // Without a NUL, split is npos and substr takes the whole input as the dictionary, while the
  // value falls back to a fixed word. Only the first NUL separates, so the value may contain more
  // of them.
  const std::string dict = input.substr(0, split);
  const std::string value = split == std::string::npos ? std::string("value") : input.substr(split + 1);
  pdf_document* doc = nullptr;
  pdf_obj* widget = nullptr;
  fz_stream* in = nullptr;
  fz_buffer* text = nullptr;
  VTextWidgetInfo info;
  pdf_lexbuf lb;
  pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
  fz_var(doc);
  fz_var(widget);
  fz_var(in);
  fz_var(text);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    in = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(dict.data()), dict.size());
    widget = pdf_parse_stm_obj(ctx, doc, in, &lb);
    get_text_widget_info(ctx, doc, widget, &info);
    const fz_rect rect = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
    fz_rect inner = rect;
    float border = 0;
    // The border's drawing operators are thrown away; the call is made for the inner rectangle and
    // border width that create_text_buffer needs. The nested try drops the scratch buffer before
    // passing an error to the outer one.
    fz_buffer* frame = fz_new_buffer(ctx, 64);
    fz_try(ctx) append_widget_border(ctx, widget, frame, &inner, &border);
    fz_always(ctx) fz_drop_buffer(ctx, frame);
    fz_catch(ctx) fz_rethrow(ctx);
    text = create_text_buffer(ctx, widget, rect, &info, value.data(), border, value.size(), inner);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, text);
    text_widget_info_release(ctx, &info);
    pdf_drop_obj(ctx, widget);
    fz_drop_stream(ctx, in);
    pdf_lexbuf_fin(ctx, &lb);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
}

// The input becomes the content of a new 10 by 10 form, and the fixed marked-content block is then
// spliced into it, so the input plays the old stream.
void SpliceRoad(fz_context* ctx, const std::string& content) {
  static const char kFresh[] = "/Tx BMC q BT (new) Tj ET Q EMC";
  pdf_document* doc = nullptr;
  pdf_obj* xobj = nullptr;
  fz_buffer* old = nullptr;
  fz_buffer* fresh = nullptr;
  fz_var(doc);
  fz_var(xobj);
  fz_var(old);
  fz_var(fresh);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    old = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    fresh = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(kFresh), strlen(kFresh));
    xobj = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 10, 10), fz_identity, nullptr, old);
    splice_marked_content(ctx, doc, xobj, fresh, nullptr);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, xobj);
    fz_drop_buffer(ctx, old);
    fz_drop_buffer(ctx, fresh);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
}

// Every widget generator on each widget, the icon generator on each
// annotation, of the first pages; then the document is written.
void GeneratorRoad(fz_context* ctx, const std::string& file) {
  // These limits bound the work on large files: at most two pages, and on each up to 64 widgets
  // and then up to 64 annotations, as n restarts between the loops.
  constexpr int kPages = 2, kAnnots = 64;
  fz_stream* in = nullptr;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  fz_buffer* out = nullptr;
  fz_output* sink = nullptr;
  fz_var(in);
  fz_var(doc);
  fz_var(page);
  fz_var(out);
  fz_var(sink);
  fz_try(ctx) {
    in = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    doc = pdf_open_document_with_stream(ctx, in);
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages && i < kPages; ++i) {
      page = pdf_load_page(ctx, doc, i);
      int n = 0;
      for (pdf_annot* w = pdf_first_widget(ctx, page); w && n < kAnnots; w = pdf_next_widget(ctx, w), ++n) {
        update_text_appearance(ctx, doc, w, nullptr);
        update_listbox_appearance(ctx, doc, w);
        update_combobox_appearance(ctx, doc, w);
        // An error here costs only this widget's button appearance. One escaping from the three
        // calls above would reach the outer catch and skip the remaining pages and the writing.
        fz_try(ctx) update_pushbutton_appearance(ctx, doc, pdf_annot_obj(ctx, w));
        fz_catch(ctx) {}
      }
      n = 0;
      for (pdf_annot* a = pdf_first_annot(ctx, page); a && n < kAnnots; a = pdf_next_annot(ctx, a), ++n) {
        fz_try(ctx) build_text_icon_appearance(ctx, doc, a);
        fz_catch(ctx) {}
      }
      fz_drop_page(ctx, &page->super);
      // Cleared after the drop, since the always block drops any page still set and would
      // otherwise release this one twice if a later step throws.
      page = nullptr;
    }
    out = fz_new_buffer(ctx, 4096);
    sink = fz_new_output_with_buffer(ctx, out);
    pdf_write_document(ctx, doc, sink, nullptr);
    // Closing finishes the output before it is dropped; on an error the always block drops it
    // unclosed.
    fz_close_output(ctx, sink);
  }
  fz_always(ctx) {
    fz_drop_output(ctx, sink);
    fz_drop_buffer(ctx, out);
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
    fz_drop_stream(ctx, in);
  }
  fz_catch(ctx) {}
}

// One byte sets all options, and some bits serve twice. With 0x35, multiline is 1, halign is 26 %
// 3 = 2, valign is 0, the size is 3 * 6 = 18, the font is Helvetica and the width is 0.
void RichTextRoad(fz_context* ctx, const std::string& input) {
  if (input.empty()) return;
  const unsigned flags = static_cast<unsigned char>(input[0]);
  const std::string markup = input.substr(1);
  pdf_document* doc = nullptr;
  VFontSelection sel;
  VRichLayout layout;
  fz_text* text = nullptr;
  fz_var(doc);
  fz_var(text);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    // The selection is filled by hand, with a built-in base-14 font, so this road does not parse a
    // default appearance string first.
    sel.font = pdf_new_font_desc(ctx);
    sel.font->font = fz_new_base14_font(ctx, (flags & 0x40) ? "Times-Roman" : "Helvetica");
    sel.font->ascent = 718;
    sel.font->descent = -207;
    sel.da.font_name = fz_strdup(ctx, "Helv");
    sel.da.font_size = int(flags >> 4 & 3) * 6;
    sel.da.color_count = 1;
    layout.multiline = flags & 1;
    layout.halign = (flags >> 1) % 3;
    layout.valign = (flags & 8) ? kVRichVAlignBottom : ((flags & 0x80) ? kVRichVAlignCentre : 0);
    layout.record_extents = 1;
    layout.drop_below = (flags & 2) ? 1 : 0;
    layout.fonts.doc = doc;
    layout.xml = parse_rich_text_markup(ctx, markup.data(), markup.size());
    // Markup that yields no tree skips the layout; text then stays null, which fz_drop_text
    // accepts.
    if (layout.xml) {
      layout.complex = rich_text_has_rtl(fz_xml_root(layout.xml));
      // Bit 2 of the flags gives the layout a box of zero width, the extreme case for wrapping.
      text = layout_rich_text(ctx, &layout, &sel, fz_make_rect(0, 0, (flags & 4) ? 0.0f : 120.0f, 60));
    }
  }
  fz_always(ctx) {
    fz_drop_text(ctx, text);
    rich_layout_release(ctx, &layout);
    appearance_font_release(ctx, &sel);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
}

}  // namespace appearance_text_fuzz

// Installed fonts are reached through fontconfig: its one-time load
// happens here, out of the leak check (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkFuzzLeakCheckOff();
  if (fz_context* ctx = VkPdfFuzzContext()) {
    // The explicit length of 30 keeps the part after the NUL: 28 bytes of dictionary, the NUL and
    // the value "A". A plain C string would end at the NUL.
    appearance_text_fuzz::FieldRoad(ctx, std::string("<< /DA (/NoSuchFace 9 Tf) >>\0A", 30));
    fz_try(ctx) {
      // Asks for a font by a Cyrillic code point. The font is dropped at once, and a failed lookup
      // does not stop the start-up.
      fz_font* font = load_compatible_font(ctx, 0x0416, 0, 0, 0);
      fz_drop_font(ctx, font);
    }
    fz_catch(ctx) {}
  }
  VkFuzzLeakCheckOn();
  return 0;
}

// The first byte modulo 5 picks the road, so 7 runs the splice, and remainder 4 reaches the rich
// text, whose flags are then the second byte. Empty inputs and those above 4 MiB are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx || size < 1 || size > (1u << 22)) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: appearance_text_fuzz::DaRoad(ctx, input); break;
    case 1: appearance_text_fuzz::FieldRoad(ctx, input); break;
    case 2: appearance_text_fuzz::SpliceRoad(ctx, input); break;
    case 3: appearance_text_fuzz::GeneratorRoad(ctx, input); break;
    default: appearance_text_fuzz::RichTextRoad(ctx, input); break;
  }
  return 0;
}
