// The appearance of a signed field: a logo fitted into the field, the
// signer's name on the left, the details (signer, DN, date) on the right,
// wrapped into the FRM / n0 / n2 forms signature appearances use.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "PdfAppearanceFonts.h"
#include "PdfContentFilter.h"
#include "PdfWidgetAppearance.h"

namespace signature_appearance_detail {

// fz_fill_path takes colour components from 0 to 1, so these are 8-bit RGB values divided by 255.
constexpr float kLogoColor[3] = {37 / 255.0f, 114 / 255.0f, 172 / 255.0f};
// Passes of the fitting loop: each second one adds a line, so this many
// allows far more lines than any field can show.
constexpr int kMaxFitPasses = 400;

// A quill over a seal: five closed subpaths in a 100 x 100 box.
fz_path* NewLogoPath(fz_context* ctx) {
  // The caller owns the returned path and must drop it; on a failure in here the path is dropped
  // before the error is passed on.
  fz_path* p = fz_new_path(ctx);
  fz_try(ctx) {
    // Seal ring, outer and inner edge.
    fz_moveto(ctx, p, 50, 5);
    fz_curveto(ctx, p, 75, 5, 95, 25, 95, 50);
    fz_curveto(ctx, p, 95, 75, 75, 95, 50, 95);
    fz_curveto(ctx, p, 25, 95, 5, 75, 5, 50);
    fz_curveto(ctx, p, 5, 25, 25, 5, 50, 5);
    fz_closepath(ctx, p);
    // The inner edge runs the opposite way round to the outer one. The logo is filled with the
    // nonzero rule, so the two windings cancel and leave a hole; drawn in the same direction, the
    // seal would be a solid disc. The quill, nib and base line run the same way as the outer edge,
    // so they stay filled where they overlap the ring.
    fz_moveto(ctx, p, 50, 15);
    fz_curveto(ctx, p, 30, 15, 15, 30, 15, 50);
    fz_curveto(ctx, p, 15, 70, 30, 85, 50, 85);
    fz_curveto(ctx, p, 70, 85, 85, 70, 85, 50);
    fz_curveto(ctx, p, 85, 30, 70, 15, 50, 15);
    fz_closepath(ctx, p);
    // Quill blade.
    fz_moveto(ctx, p, 30, 28);
    fz_lineto(ctx, p, 72, 70);
    fz_curveto(ctx, p, 76, 78, 70, 80, 64, 76);
    fz_lineto(ctx, p, 26, 32);
    fz_closepath(ctx, p);
    // Nib.
    fz_moveto(ctx, p, 26, 32);
    fz_lineto(ctx, p, 22, 22);
    fz_lineto(ctx, p, 30, 28);
    fz_closepath(ctx, p);
    // Base line.
    fz_moveto(ctx, p, 30, 20);
    fz_lineto(ctx, p, 70, 20);
    fz_lineto(ctx, p, 70, 23);
    fz_lineto(ctx, p, 30, 23);
    fz_closepath(ctx, p);
  }
  fz_catch(ctx) {
    fz_drop_path(ctx, p);
    fz_rethrow(ctx);
  }
  return p;
}

// Glyphs of one word from the splitter, at the word's unscaled x.
void PlaceWord(fz_context* ctx, fz_text* text, const VTextSplitter& sp, pdf_font_desc* font, float line_y) {
  // Positions are in the unscaled layout, with x counted from the left edge of the field.
  // FitTextInRect applies the scale and the field's origin once the whole text is placed.
  float x = sp.x;
  for (int i = sp.word_start; i < sp.word_end; ++i) {
    const int code = sp.text[i];
    const int gid = fz_encode_character(ctx, font->font, code);
    fz_show_glyph(ctx, text, font->font, fz_make_matrix(sp.font_size, 0, 0, sp.font_size, x, line_y), gid, code, 0,
                  0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    // Advances are in thousandths of the font size: at size 12, an advance of 500 moves x by 6.
    x += font_code_advance(ctx, font, code) * sp.font_size / 1000;
  }
}

// One pass of the splitter: true when all the text was placed.
bool FitPass(fz_context* ctx, VTextSplitter* sp, fz_text* text, pdf_font_desc* font) {
  // The position and line state is reset so that the same splitter can lay the text out again from
  // its start. The limits max_lines, unscaled_width and scale are the caller's and stay as they
  // are.
  int line = 0;
  sp->done = 0;
  sp->x = sp->line_end_x = 0;
  sp->word_start = sp->word_end = 0;
  sp->retry = 1;
  if (!sp->text[0]) return true;
  // Each call places a word or ends a line, so this bounds the calls.
  for (long guard = 0; !sp->done && guard < 4000000; ++guard) {
    if (text_splitter_next(ctx, sp)) {
      // The first baseline is at 0 and later ones go down, since y points up: with a line height
      // of 39.6 the third line is at -79.2.
      PlaceWord(ctx, text, *sp, font, -line * sp->line_height);
    } else {
      sp->line_end_x = 0;
      if (sp->done) break;
      // The text needs more lines than allowed. What was placed so far is incomplete, and the
      // caller drops it before the next pass.
      if (++line >= sp->max_lines) return false;
    }
  }
  return sp->done != 0;
}

// The text laid out to fill the rectangle (PDF space, y up); an empty
// text for a rectangle or size without room.
fz_text* FitTextInRect(fz_context* ctx, VFontSelection* sel, const char* utf8, fz_rect rect) {
  const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  int count = 0;
  // The codes belong to this function; the splitter only borrows them, so they are freed after the
  // fitting is over.
  uint16_t* codes = text_to_codes(ctx, utf8 ? utf8 : "", utf8 ? strlen(utf8) : 0, &count);
  if (!codes) fz_throw(ctx, FZ_ERROR_GENERIC, "Error converting string to wide char");
  fz_text* text = nullptr;
  fz_var(text);
  fz_try(ctx) {
    const float factor = sel->line_height > 0 ? sel->line_height : 1;
    // The size starts as the largest whole number whose single line fits the height: for a height
    // of 40 and a factor of 1.2, 33.3 becomes 33 and the line height is 39.6. A height below one
    // factor gives size 0 and thus an empty text.
    const int size = h > 0 && std::isfinite(h) ? int(h / factor) : 0;
    sel->da.font_size = size;
    const float line_height = size * factor;
    // An empty or too thin rectangle gets no text (the line count would
    // divide by a zero line height).
    if (size <= 0 || !(w > 0) || !std::isfinite(w) || !sel->font || !sel->font->font) {
      text = fz_new_text(ctx);
    } else {
      VTextSplitter sp;
      sp.font = sel;
      sp.text = codes;
      sp.field_width = w;
      sp.field_height = h;
      sp.scale = 1;
      sp.unscaled_width = w;
      sp.font_size = float(size);
      sp.line_height = line_height;
      // The size is h / factor rounded down, so h / line_height lies from 1 up to, but not
      // including, 2 and fitting starts with one line. The lower bound of 1 covers a quotient that
      // rounds to just under it.
      sp.max_lines = fz_maxi(1, int(h / line_height));
      bool repeat = true;
      for (int pass = 0; pass < kMaxFitPasses; ++pass) {
        fz_drop_text(ctx, text);
        // Cleared before the allocation, which can throw: the catch block would otherwise drop the
        // old text a second time.
        text = nullptr;
        text = fz_new_text(ctx);
        if (FitPass(ctx, &sp, text, sel->font)) break;
        if (!repeat) {
          sp.max_lines++;
          // The font size stays and the layout widens instead, to be shrunk afterwards. With w 100
          // and h and line height both 40, going to two lines gives an unscaled width of 200 and a
          // scale of 0.5, so two lines of 40 come out 40 high and 100 wide.
          sp.unscaled_width = sp.max_lines * w * line_height / h;
          sp.scale = w / sp.unscaled_width;
        }
        // A layout that fails is run once more before a line is added: passes 0 and 1 use the
        // first width, passes 2 and 3 the next.
        repeat = !repeat;
      }
      const float s = sp.scale;
      const float ascent = sel->font->ascent > 0 ? sel->font->ascent : 800;
      // Puts the first baseline one scaled ascent below the top edge: size 33, ascent 800 and
      // scale 0.5 give 13.2 units. A font without a positive ascent counts as 800.
      const fz_matrix place = fz_make_matrix(s, 0, 0, s, rect.x0, rect.y1 - size * ascent * s / 1000);
      for (fz_text_span* span = text->head; span; span = span->next) {
        // The span's matrix holds the glyph size and the items hold the positions, so both have to
        // be scaled.
        span->trm = fz_concat(span->trm, fz_scale(s, s));
        for (int i = 0; i < span->len; ++i) {
          const fz_point p = fz_transform_point_xy(span->items[i].x, span->items[i].y, place);
          span->items[i].x = p.x;
          span->items[i].y = p.y;
        }
      }
    }
  }
  fz_always(ctx) fz_free(ctx, codes);
  fz_catch(ctx) {
    fz_drop_text(ctx, text);
    fz_rethrow(ctx);
  }
  return text;
}

// An empty form XObject with an identity Matrix, added to the document. The caller gets a
// reference to drop; the local dictionary is released here because the document keeps its own.
pdf_obj* NewLayerForm(fz_context* ctx, pdf_document* doc, fz_rect bbox) {
  pdf_obj* dict = pdf_new_dict(ctx, doc, 5);
  pdf_obj* form = nullptr;
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, dict, PDF_NAME(BBox), bbox);
    pdf_dict_put_matrix(ctx, dict, PDF_NAME(Matrix), fz_identity);
    form = pdf_add_object(ctx, doc, dict);
  }
  fz_always(ctx) pdf_drop_obj(ctx, dict);
  fz_catch(ctx) fz_rethrow(ctx);
  return form;
}

void WriteContent(fz_context* ctx, pdf_document* doc, pdf_obj* form, const char* content) {
  fz_buffer* buf = fz_new_buffer(ctx, 64);
  fz_try(ctx) {
    // The content goes through "%s" and is not itself the format, since the n0 content starts with
    // a percent sign.
    fz_append_printf(ctx, buf, "%s", content);
    pdf_update_stream(ctx, doc, form, buf, 0);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace signature_appearance_detail

namespace sad = signature_appearance_detail;

// Replaces the widget's normal appearance by a chain of forms: the new AP/N draws FRM, which draws
// n0 and then n2, the former appearance. The widget must already have a normal appearance stream,
// or this throws. Calling it again would wrap the wrapped form once more.
void wrap_signature_layers(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
  pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
  if (!pdf_is_stream(ctx, normal)) fz_throw(ctx, FZ_ERROR_GENERIC, "no normal appearance to wrap");
  // The layers draw n2 through its Matrix (stored forms map their BBox to
  // the origin), so theirs is n2's box as that Matrix places it.
  const fz_rect bbox = fz_transform_rect(pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox)),
                                         pdf_dict_get_matrix(ctx, normal, PDF_NAME(Matrix)));
  pdf_obj* main = nullptr;
  pdf_obj* frm = nullptr;
  pdf_obj* n0 = nullptr;
  fz_var(main);
  fz_var(frm);
  fz_var(n0);
  fz_try(ctx) {
    main = sad::NewLayerForm(ctx, doc, bbox);
    frm = sad::NewLayerForm(ctx, doc, bbox);
    n0 = sad::NewLayerForm(ctx, doc, bbox);
    pdf_obj* xo = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, main, PDF_NAME(Resources), 1), PDF_NAME(XObject), 1);
    pdf_dict_puts(ctx, xo, "FRM", frm);
    sad::WriteContent(ctx, doc, main, "/FRM Do");
    xo = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, frm, PDF_NAME(Resources), 1), PDF_NAME(XObject), 2);
    pdf_dict_puts(ctx, xo, "n0", n0);
    // FRM takes its reference to the old appearance here, before AP/N is replaced below, so the
    // form stays in use.
    pdf_dict_puts(ctx, xo, "n2", normal);
    sad::WriteContent(ctx, doc, frm, "q 1 0 0 1 0 0 cm /n0 Do Q q 1 0 0 1 0 0 cm /n2 Do Q");
    // A PDF comment, so this layer paints nothing.
    sad::WriteContent(ctx, doc, n0, "% DSBlank");
    // Done last: if an earlier step throws, the widget still has its former appearance.
    pdf_dict_put(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N), main);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, main);
    pdf_drop_obj(ctx, frm);
    pdf_drop_obj(ctx, n0);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Records logo, name and details into a display list, has that turned into the widget's appearance
// and then wraps it in the signature layers. Null name and dn count as empty, and a null date
// means the current time in UTC.
void build_signature_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* widget, const char* name,
                                const char* dn, const char* date) {
  pdf_obj* obj = pdf_annot_obj(ctx, widget);
  pdf_obj* dr = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR");
  char now[40];
  if (!date) {
    const time_t t = time(nullptr);
    struct tm broken;
    // Without a usable time the function returns before it has changed the document or the widget.
    if (!gmtime_r(&t, &broken)) return;
    if (strftime(now, sizeof now, "D:%Y%m%d%H%M%SZ", &broken) == 0) return;
    date = now;
  }
  fz_matrix page_ctm = fz_identity;
  if (pdf_page* page = pdf_annot_page(ctx, widget)) pdf_page_transform(ctx, page, nullptr, &page_ctm);
  // A document without default resources gets an empty DR dictionary in its AcroForm, so that the
  // font loading below has one to work with.
  if (!pdf_is_dict(ctx, dr)) dr = pdf_dict_put_dict(ctx, pdf_get_or_create_acroform(ctx, doc), PDF_NAME(DR), 1);
  pdf_obj* da_obj = widget_inherited_value(ctx, doc, obj, PDF_NAME(DA));
  // A missing or empty DA falls back to Helv in black. The size in it is of no account, since
  // FitTextInRect sets its own.
  const char* da = pdf_is_string(ctx, da_obj) && *pdf_to_str_buf(ctx, da_obj) ? pdf_to_str_buf(ctx, da_obj)
                                                                              : "/Helv 0 Tf 0 g";
  const fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));

  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_path* logo = nullptr;
  fz_text* name_text = nullptr;
  fz_text* details_text = nullptr;
  fz_buffer* details = nullptr;
  VFontSelection sel;
  fz_var(list);
  fz_var(dev);
  fz_var(logo);
  fz_var(name_text);
  fz_var(details_text);
  fz_var(details);
  fz_try(ctx) {
    list = fz_new_display_list(ctx, fz_infinite_rect);
    dev = fz_new_list_device(ctx, list);
    logo = sad::NewLogoPath(ctx);
    const fz_rect logo_box = fz_bound_path(ctx, logo, nullptr, fz_identity);
    // Logo space goes to the field's rectangle first and then through the page transform, which
    // the texts below use as well. The logo is fitted to the whole field and drawn first, so the
    // text lies over it.
    const fz_matrix logo_m = fz_concat(fit_rect_matrix(logo_box, rect), page_ctm);
    fz_fill_path(ctx, dev, logo, 0, logo_m, fz_device_rgb(ctx), sad::kLogoColor, 1, fz_default_color_params);

    load_default_appearance(ctx, doc, dr, da, &sel);
    fz_colorspace* cs = fz_device_rgb(ctx);
    // The number of colour components in the DA picks the colour space: 4 is CMYK, 1 is gray, and
    // other counts are taken as RGB.
    if (sel.da.color_count == 4) cs = fz_device_cmyk(ctx);
    if (sel.da.color_count == 1) cs = fz_device_gray(ctx);

    fz_rect left = rect;
    // The field is split at its middle: with x from 100 to 300, the name gets 100 to 200 and the
    // details 200 to 300.
    left.x1 = (rect.x0 + rect.x1) / 2;
    name_text = sad::FitTextInRect(ctx, &sel, name ? name : "", left);
    fz_fill_text(ctx, dev, name_text, page_ctm, cs, sel.da.color, 1, fz_default_color_params);

    details = fz_new_buffer(ctx, 256);
    fz_append_printf(ctx, details, "Digitally signed by %s", name ? name : "");
    fz_append_printf(ctx, details, "\nDN: %s", dn ? dn : "");
    fz_append_printf(ctx, details, "\nDate: %s", date);
    fz_rect right = rect;
    right.x0 = (rect.x0 + rect.x1) / 2;
    // The string belongs to the details buffer, which must stay unchanged while the text is laid
    // out. The size is worked out anew for this half, so name and details can differ in size.
    details_text = sad::FitTextInRect(ctx, &sel, fz_string_from_buffer(ctx, details), right);
    fz_fill_text(ctx, dev, details_text, page_ctm, cs, sel.da.color, 1, fz_default_color_params);

    // The list has to be complete before it is read back for the appearance.
    fz_close_device(ctx, dev);
    set_appearance_from_display_list(ctx, doc, widget, rect, nullptr, list, 0);
    // Must follow the call above, which provides the AP/N stream to be wrapped.
    wrap_signature_layers(ctx, doc, obj);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_path(ctx, logo);
    fz_drop_text(ctx, name_text);
    fz_drop_text(ctx, details_text);
    fz_drop_buffer(ctx, details);
    // Runs on failure too, even when the font was not loaded yet, so a freshly constructed
    // selection must be fit for release.
    appearance_font_release(ctx, &sel);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
