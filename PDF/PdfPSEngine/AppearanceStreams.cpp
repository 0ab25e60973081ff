// Storing drawings as normal appearances, widget form XObjects, splicing
// new field text into an existing stream, and the operator writers that
// appearance generators share.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <new>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotFonts.h"
#include "PdfAppearance.h"

namespace appearance_streams_detail {

constexpr int kParentDepthLimit = 64;

bool asd_is_space(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

pdf_obj* InheritedDr(fz_context* ctx, pdf_document* doc, pdf_obj* field) {
  for (int depth = 0; field && depth < kParentDepthLimit; ++depth) {
    pdf_obj* dr = pdf_dict_get(ctx, field, PDF_NAME(DR));
    if (dr) return dr;
    field = pdf_dict_get(ctx, field, PDF_NAME(Parent));
  }
  return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR");
}

// A form XObject with an empty content stream and its own Resources.
pdf_obj* NewFormXObject(fz_context* ctx, pdf_document* doc, fz_rect box, fz_matrix mat) {
  fz_buffer* empty = fz_new_buffer(ctx, 1);
  pdf_obj* res = nullptr;
  pdf_obj* xobj = nullptr;
  fz_var(res);
  fz_try(ctx) {
    res = pdf_new_dict(ctx, doc, 4);
    xobj = pdf_new_xobject(ctx, doc, box, mat, res, empty);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, res);
    fz_drop_buffer(ctx, empty);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return xobj;
}

// Re-emits one lexer token with a separating space.
void EmitToken(fz_context* ctx, fz_buffer* out, pdf_token tok, pdf_lexbuf* lb) {
  switch (tok) {
    case PDF_TOK_NAME: fz_append_printf(ctx, out, "%n ", lb->scratch); break;
    case PDF_TOK_INT: fz_append_printf(ctx, out, "%ld ", (long)lb->i); break;
    case PDF_TOK_REAL: fz_append_printf(ctx, out, "%g ", lb->f); break;
    case PDF_TOK_STRING:
      // The lexer's scratch is not terminated after a string: use its length.
      fz_append_byte(ctx, out, '(');
      for (size_t i = 0; i < lb->len; ++i) {
        const unsigned char c = (unsigned char)lb->scratch[i];
        if (c == '(' || c == ')' || c == '\\') {
          fz_append_byte(ctx, out, '\\');
          fz_append_byte(ctx, out, c);
        } else if (c < 32 || c >= 127) {
          fz_append_printf(ctx, out, "\\%c%c%c", '0' + (c >> 6), '0' + ((c >> 3) & 7), '0' + (c & 7));
        } else {
          fz_append_byte(ctx, out, c);
        }
      }
      fz_append_string(ctx, out, ") ");
      break;
    case PDF_TOK_OPEN_ARRAY: fz_append_string(ctx, out, "[ "); break;
    case PDF_TOK_CLOSE_ARRAY: fz_append_string(ctx, out, "] "); break;
    case PDF_TOK_OPEN_DICT: fz_append_string(ctx, out, "<< "); break;
    case PDF_TOK_CLOSE_DICT: fz_append_string(ctx, out, ">> "); break;
    case PDF_TOK_OPEN_BRACE: fz_append_string(ctx, out, "{ "); break;
    case PDF_TOK_CLOSE_BRACE: fz_append_string(ctx, out, "} "); break;
    case PDF_TOK_TRUE: fz_append_string(ctx, out, "true "); break;
    case PDF_TOK_FALSE: fz_append_string(ctx, out, "false "); break;
    case PDF_TOK_NULL: fz_append_string(ctx, out, "null "); break;
    case PDF_TOK_KEYWORD: fz_append_printf(ctx, out, "%s ", lb->scratch); break;
    default: break;
  }
}

// Inline image data is binary: copied raw up to the whitespace before "EI".
void CopyInlineImageData(fz_context* ctx, fz_stream* in, fz_buffer* out) {
  int c = fz_read_byte(ctx, in);  // the single whitespace after ID
  if (c != EOF) fz_append_byte(ctx, out, c);
  int prev2 = ' ', prev1 = c;
  while ((c = fz_read_byte(ctx, in)) != EOF) {
    fz_append_byte(ctx, out, c);
    if (prev1 == 'E' && c == 'I' && asd_is_space(prev2)) {
      const int next = fz_peek_byte(ctx, in);
      if (next == EOF || asd_is_space(next)) {
        fz_append_byte(ctx, out, ' ');
        return;
      }
    }
    prev2 = prev1;
    prev1 = c;
  }
}

// Copies tokens until (and including) the keyword stop, or to the end; true
// when the keyword was met. Null out skips instead of copying.
bool CopyTokensThrough(fz_context* ctx, fz_stream* in, pdf_lexbuf* lb, fz_buffer* out, const char* stop) {
  for (;;) {
    const pdf_token tok = pdf_lex(ctx, in, lb);
    if (tok == PDF_TOK_EOF) return false;
    if (out) EmitToken(ctx, out, tok, lb);
    if (tok == PDF_TOK_KEYWORD) {
      if (!strcmp(lb->scratch, "ID")) {
        if (out) {
          fz_buffer* raw = out;
          // Drop the space EmitToken wrote: ID is followed by one whitespace.
          if (raw->len) raw->len--;
          CopyInlineImageData(ctx, in, raw);
        } else {
          fz_buffer* sink = fz_new_buffer(ctx, 64);
          fz_try(ctx) CopyInlineImageData(ctx, in, sink);
          fz_always(ctx) fz_drop_buffer(ctx, sink);
          fz_catch(ctx) fz_rethrow(ctx);
        }
      } else if (stop && !strcmp(lb->scratch, stop)) {
        return true;
      }
    }
  }
}

bool IsRotatingAnnot(fz_context* ctx, pdf_obj* annot) {
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Text))) return true;
  const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
  return (flags & (PDF_ANNOT_IS_NO_ZOOM | PDF_ANNOT_IS_NO_ROTATE)) != 0;
}

// Annotation fonts the drawing shows, each written once before the output
// device sees it: the device then finds that Type0 object (the library
// shares font objects by content) and the annotation keys are on it.
struct AnnotFontWriting {
  pdf_document* doc;
  AnnotType1Copies* copies;
};

void WriteAnnotFonts(fz_context* ctx, void* user, const fz_text* text) {
  auto* writing = static_cast<AnnotFontWriting*>(user);
  pdf_document* doc = writing->doc;
  // The display list replays this very text to the output device next.
  v_pdf_replace_type1_text_fonts(ctx, const_cast<fz_text*>(text), writing->copies);
  for (const fz_text_span* span = text ? text->head : nullptr; span; span = span->next) {
    if (!span->font || !v_pdf_is_annot_font(ctx, span->font)) continue;
    // The glyphs shown are the ones the font's subset must keep.
    for (int i = 0; i < span->len; ++i)
      if (span->items[i].gid >= 0 && span->items[i].gid <= 0xFFFF)
        v_pdf_annot_font_use_glyph(ctx, span->font, uint16_t(span->items[i].gid));
    pdf_drop_obj(ctx, v_pdf_add_cid_font(ctx, doc, span->font));
  }
}

}  // namespace appearance_streams_detail

void append_string_operand(fz_context* ctx, fz_buffer* buf, const uint16_t* codes, int count) {
  fz_append_byte(ctx, buf, '(');
  for (int i = 0; codes && i < count; ++i) {
    const unsigned code = codes[i] >= 256 ? 32u : codes[i];
    if (code == '(' || code == ')' || code == '\\') {
      fz_append_byte(ctx, buf, '\\');
      fz_append_byte(ctx, buf, int(code));
    } else if (code < 32 || code >= 127) {
      // Octal keeps every code one byte of the single-byte font.
      fz_append_printf(ctx, buf, "\\%c%c%c", '0' + (code >> 6), '0' + ((code >> 3) & 7), '0' + (code & 7));
    } else {
      fz_append_byte(ctx, buf, int(code));
    }
  }
  fz_append_byte(ctx, buf, ')');
}

void begin_field_clip(fz_context* ctx, fz_buffer* buf, fz_rect rect, pdf_obj* /*background*/) {
  fz_append_string(ctx, buf, "/Tx BMC\n");
  fz_append_string(ctx, buf, "q\n");
  fz_append_printf(ctx, buf, "%g %g %g %g re\n", rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  fz_append_string(ctx, buf, "W\n");
  fz_append_string(ctx, buf, "n\n");
}

void append_text_begin(fz_context* ctx, fz_buffer* buf, const VDefaultAppearance* da, fz_matrix tm) {
  fz_append_string(ctx, buf, "BT\n");
  append_default_appearance(ctx, buf, da);
  fz_append_string(ctx, buf, "\n");
  fz_append_printf(ctx, buf, "%g %g %g %g %g %g Tm\n", tm.a, tm.b, tm.c, tm.d, tm.e, tm.f);
}

void append_clipped_text_block(fz_context* ctx, fz_buffer* buf, fz_rect rect, const VDefaultAppearance* da,
                               fz_matrix tm, const uint16_t* codes, int count) {
  fz_append_string(ctx, buf, "q\n");
  fz_append_printf(ctx, buf, "%g %g %g %g re\n", rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  fz_append_string(ctx, buf, "W\n");
  fz_append_string(ctx, buf, "n\n");
  append_text_begin(ctx, buf, da, tm);
  append_string_operand(ctx, buf, codes, count);
  fz_append_string(ctx, buf, " Tj\n");
  fz_append_string(ctx, buf, "ET\n");
  fz_append_string(ctx, buf, "Q\n");
}

void append_text_show(fz_context* ctx, fz_buffer* buf, const uint16_t* codes, int count, float dx, float dy) {
  fz_append_printf(ctx, buf, "%g %g Td\n", dx, dy);
  append_string_operand(ctx, buf, codes, count);
  fz_append_string(ctx, buf, " Tj\n");
}

void close_text_block(fz_context* ctx, fz_buffer* buf) {
  fz_append_string(ctx, buf, "ET\n");
  fz_append_string(ctx, buf, "Q\n");
  fz_append_string(ctx, buf, "EMC\n");
}

void append_color_operator(fz_context* ctx, fz_buffer* buf, pdf_obj* color, int stroke) {
  if (!pdf_is_array(ctx, color)) return;
  float c[4];
  const int n = pdf_array_len(ctx, color);
  for (int i = 0; i < n && i < 4; ++i) c[i] = pdf_array_get_real(ctx, color, i);
  switch (n) {
    case 1: fz_append_printf(ctx, buf, stroke ? "%g G\n" : "%g g\n", c[0]); break;
    case 3: fz_append_printf(ctx, buf, stroke ? "%g %g %g RG\n" : "%g %g %g rg\n", c[0], c[1], c[2]); break;
    case 4:
      fz_append_printf(ctx, buf, stroke ? "%g %g %g %g K\n" : "%g %g %g %g k\n", c[0], c[1], c[2], c[3]);
      break;
    default: break;
  }
}

void append_background_fill(fz_context* ctx, pdf_obj* widget, fz_buffer* buf, fz_rect rect) {
  pdf_obj* bg = pdf_dict_getp(ctx, widget, "MK/BG");
  if (!pdf_is_array(ctx, bg) || pdf_array_len(ctx, bg) < 1) return;
  append_color_operator(ctx, buf, bg, 0);
  fz_append_printf(ctx, buf, "%g %g %g %g re\n", rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  fz_append_string(ctx, buf, "f\n");
}

fz_device* new_appearance_pdf_device(fz_context* ctx, pdf_document* doc, pdf_obj* resources, fz_buffer* buf) {
  // The output device takes gray 1 as the colours it starts with, so a
  // first fill or stroke in white writes no operator and would come out in
  // the stream's real initial black: start the stream in that state.
  fz_append_string(ctx, buf, "1 g\n1 G\n");
  return pdf_new_pdf_device(ctx, doc, fz_identity, resources, buf);
}

pdf_obj* new_number_array_sharing(fz_context* ctx, pdf_document* doc, const float* values, int n) {
  pdf_obj* array = pdf_new_array(ctx, doc, n);
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      int same = 0;
      while (same < i && memcmp(&values[same], &values[i], sizeof(float)) != 0) ++same;
      if (same < i)
        pdf_array_push(ctx, array, pdf_array_get(ctx, array, same));
      else
        pdf_array_push_real(ctx, array, values[i]);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, array);
    fz_rethrow(ctx);
  }
  return array;
}

namespace appearance_streams_detail {

// Whether the dictionary has a Filter or DecodeParms key (a null value too).
// The library keeps one object per built-in name, so keys compare as such.
bool HasFilterKey(fz_context* ctx, pdf_obj* ref) {
  pdf_obj* dict = pdf_resolve_indirect(ctx, ref);
  for (int i = 0, n = pdf_dict_len(ctx, dict); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
    if (key == PDF_NAME(Filter) || key == PDF_NAME(DecodeParms)) return true;
  }
  return false;
}

}  // namespace appearance_streams_detail

void update_plain_stream(fz_context* ctx, pdf_document* doc, pdf_obj* ref, fz_buffer* buf) {
  const int num = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : 0;
  if (num <= 0 || num >= pdf_xref_len(ctx, doc) || appearance_streams_detail::HasFilterKey(ctx, ref)) {
    pdf_update_stream(ctx, doc, ref, buf, 0);
    return;
  }
  // Length first: the edit may move the object into the newest section,
  // whose entry then takes the bytes.
  pdf_dict_put_int(ctx, ref, PDF_NAME(Length), int64_t(fz_buffer_storage(ctx, buf, nullptr)));
  attach_stream_bytes(ctx, doc, num, buf);
}

void attach_stream_bytes(fz_context* ctx, pdf_document* doc, int num, fz_buffer* buf) {
  pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
  fz_buffer* old = entry->stm_buf;
  entry->stm_buf = fz_keep_buffer(ctx, buf);
  fz_drop_buffer(ctx, old);
}

namespace appearance_streams_detail {

// A rectangle or matrix array is replaced only when its numbers change: each
// new array is five or seven objects made and as many dropped.
bool ArrayHolds(fz_context* ctx, pdf_obj* array, const float* values, int n) {
  if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) != n) return false;
  for (int i = 0; i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, array, i);
    if (!pdf_is_number(ctx, item) || pdf_to_real(ctx, item) != values[i]) return false;
  }
  return true;
}

// An array only this dictionary holds (direct, one reference) of the right
// length gets its changed numbers replaced in place: a new array is six or
// eight objects made and as many dropped, a changed item two. The numbers
// are made before any is stored. The library edits only arrays bound to a
// document (an unbound one with a parent object faults): the dictionary's.
bool ReplaceOwnNumbers(fz_context* ctx, pdf_obj* dict, pdf_obj* stored, const float* values, int n) {
  if (!stored || pdf_is_indirect(ctx, stored) || !pdf_is_array(ctx, stored) || pdf_array_len(ctx, stored) != n ||
      pdf_obj_refs(ctx, stored) != 1)
    return false;
  pdf_document* doc = pdf_get_bound_document(ctx, stored);
  if (!doc || doc != pdf_get_bound_document(ctx, dict)) return false;
  pdf_obj* made[6] = {};
  bool changed[6] = {};
  fz_var(made);
  fz_var(changed);
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* item = pdf_array_get(ctx, stored, i);
      changed[i] = !pdf_is_number(ctx, item) || pdf_to_real(ctx, item) != values[i];
      if (changed[i]) made[i] = pdf_new_real(ctx, values[i]);
    }
    for (int i = 0; i < n; ++i) {
      if (!changed[i]) continue;
      pdf_obj* item = made[i];
      made[i] = nullptr;  // the put drops it, also when it fails
      pdf_array_put_drop(ctx, stored, i, item);
    }
  }
  fz_catch(ctx) {
    for (pdf_obj* item : made) pdf_drop_obj(ctx, item);
    fz_rethrow(ctx);
  }
  return true;
}

void PutRectIfChanged(fz_context* ctx, pdf_obj* dict, pdf_obj* key, fz_rect r) {
  const float values[4] = {r.x0, r.y0, r.x1, r.y1};
  pdf_obj* stored = pdf_dict_get(ctx, dict, key);
  // Made bound, so that a later change can be made in place.
  if (!ArrayHolds(ctx, stored, values, 4) && !ReplaceOwnNumbers(ctx, dict, stored, values, 4))
    pdf_dict_put_drop(ctx, dict, key, pdf_new_rect(ctx, pdf_get_bound_document(ctx, dict), r));
}

void PutMatrixIfChanged(fz_context* ctx, pdf_obj* dict, pdf_obj* key, fz_matrix m) {
  const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  pdf_obj* stored = pdf_dict_get(ctx, dict, key);
  if (!ArrayHolds(ctx, stored, values, 6) && !ReplaceOwnNumbers(ctx, dict, stored, values, 6))
    pdf_dict_put_drop(ctx, dict, key, new_number_array_sharing(ctx, pdf_get_bound_document(ctx, dict), values, 6));
}

// Rect, BBox, Matrix and AP/N as a new appearance needs them; the form
// (borrowed) with its Resources in *res.
pdf_obj* PrepareAppearanceForm(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_rect rect,
                               const fz_rect* bbox, int rotation, pdf_obj** res) {
  pdf_obj* annotObj = annot_dict(ctx, annot);
  const fz_rect box = bbox ? *bbox : rect;
  PutRectIfChanged(ctx, annotObj, PDF_NAME(Rect), rect);
  fz_matrix mat = rotation ? fz_rotate(float(rotation)) : fz_identity;
  const fz_rect turned = fz_transform_rect(box, mat);
  mat.e -= turned.x0;
  mat.f -= turned.y0;
  pdf_obj* xobj = pdf_dict_get(ctx, pdf_dict_get(ctx, annotObj, PDF_NAME(AP)), PDF_NAME(N));
  if (pdf_is_stream(ctx, xobj)) {
    // A form made again keeps the rotation a new one would get.
    PutRectIfChanged(ctx, xobj, PDF_NAME(BBox), box);
    PutMatrixIfChanged(ctx, xobj, PDF_NAME(Matrix), rotation ? mat : fz_identity);
  } else {
    xobj = NewFormXObject(ctx, doc, box, mat);
    pdf_obj* ap = pdf_dict_get(ctx, annotObj, PDF_NAME(AP));
    fz_var(ap);
    fz_try(ctx) {
      if (!pdf_is_dict(ctx, ap)) ap = pdf_dict_put_dict(ctx, annotObj, PDF_NAME(AP), 1);
      pdf_dict_put(ctx, ap, PDF_NAME(N), xobj);
    }
    fz_always(ctx) pdf_drop_obj(ctx, xobj);
    fz_catch(ctx) fz_rethrow(ctx);
  }
  if (!pdf_is_dict(ctx, pdf_dict_get(ctx, xobj, PDF_NAME(Resources))))
    pdf_dict_put_dict(ctx, xobj, PDF_NAME(Resources), 4);
  *res = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
  return xobj;
}

}  // namespace appearance_streams_detail

void set_appearance_from_display_list(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_rect rect,
                                      const fz_rect* bbox, fz_display_list* list, int rotation) {
  const fz_matrix invCtm = fz_invert_matrix(annot_page_ctm(ctx, annot));
  pdf_obj* res = nullptr;
  pdf_obj* xobj = appearance_streams_detail::PrepareAppearanceForm(ctx, doc, annot, rect, bbox, rotation, &res);

  fz_buffer* buf = nullptr;
  fz_device* dev = nullptr;
  fz_var(buf);
  fz_var(dev);
  // One copy of each Type 1 face for the whole appearance; on the heap, as
  // an error leaves by a long jump, past any destructor here (without it
  // each span makes its own copy).
  auto* copies = new (std::nothrow) AnnotType1Copies(ctx);
  appearance_streams_detail::AnnotFontWriting writing{doc, copies};
  fz_var(copies);
  fz_try(ctx) {
    // Below 1 KB: a small-bin block (see the content writer's buffer).
    buf = fz_new_buffer(ctx, 512);
    dev = new_appearance_pdf_device(ctx, doc, res, buf);
    // The fonts are written in the pass that looks for substitutes.
    v_pdf_run_list_embedding_substitutes_shown(ctx, list, dev, invCtm, appearance_streams_detail::WriteAnnotFonts,
                                               &writing);
    fz_close_device(ctx, dev);
    fz_trim_buffer(ctx, buf);
    update_plain_stream(ctx, doc, xobj, buf);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_buffer(ctx, buf);
    delete copies;
  }
  fz_catch(ctx) fz_rethrow(ctx);
  // The edited objects are the document's unsaved changes (this library
  // keeps no separate dirty flag); renderers reload the new stream.
}

void set_appearance_from_content_writer(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_rect rect,
                                        fz_device* writer) {
  pdf_obj* res = nullptr;
  pdf_obj* xobj = appearance_streams_detail::PrepareAppearanceForm(ctx, doc, annot, rect, nullptr, 0, &res);
  store_appearance_content(ctx, doc, xobj, writer);
}

pdf_obj* load_widget_form_xobject(fz_context* ctx, pdf_document* doc, pdf_obj* widget, fz_rect* bbox) {
  namespace asd = appearance_streams_detail;
  const int rotation = pdf_dict_get_int(ctx, pdf_dict_get(ctx, widget, PDF_NAME(MK)), PDF_NAME(R));
  const fz_rect rect = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
  const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  fz_rect box = fz_make_rect(0, 0, w, h);
  fz_matrix mat = fz_identity;
  if (rotation == 90) {
    mat = fz_pre_rotate(fz_translate(w, 0), 90);
    box = fz_make_rect(0, 0, h, w);
  } else if (rotation == 180) {
    mat = fz_pre_rotate(fz_translate(w, h), 180);
  } else if (rotation == 270) {
    mat = fz_pre_rotate(fz_translate(0, h), 270);
    box = fz_make_rect(0, 0, h, w);
  }
  if (bbox) *bbox = box;

  pdf_obj* ap = pdf_dict_get(ctx, widget, PDF_NAME(AP));
  if (!pdf_is_dict(ctx, ap)) ap = pdf_dict_put_dict(ctx, widget, PDF_NAME(AP), 2);
  pdf_obj* xobj = pdf_dict_get(ctx, ap, PDF_NAME(N));
  if (pdf_is_stream(ctx, xobj)) {
    xobj = pdf_keep_obj(ctx, xobj);
  } else {
    xobj = asd::NewFormXObject(ctx, doc, box, mat);
    fz_try(ctx) pdf_dict_put(ctx, ap, PDF_NAME(N), xobj);
    fz_catch(ctx) {
      pdf_drop_obj(ctx, xobj);
      fz_rethrow(ctx);
    }
  }
  fz_try(ctx) {
    pdf_obj* dr = asd::InheritedDr(ctx, doc, widget);
    pdf_obj* res = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
    if (pdf_is_dict(ctx, dr)) {
      if (!pdf_is_dict(ctx, res)) res = pdf_dict_put_dict(ctx, xobj, PDF_NAME(Resources), 4);
      const int n = pdf_dict_len(ctx, dr);
      for (int i = 0; i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(ctx, dr, i);
        if (!pdf_dict_get(ctx, res, key)) pdf_dict_put(ctx, res, key, pdf_dict_get_val(ctx, dr, i));
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, xobj);
    fz_rethrow(ctx);
  }
  return xobj;
}

void splice_marked_content(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, fz_buffer* text, fz_buffer* border) {
  namespace asd = appearance_streams_detail;
  fz_buffer* old = nullptr;
  fz_buffer* out = nullptr;
  fz_stream* oldIn = nullptr;
  fz_stream* newIn = nullptr;
  pdf_lexbuf lb;
  pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
  fz_var(old);
  fz_var(out);
  fz_var(oldIn);
  fz_var(newIn);
  fz_try(ctx) {
    old = pdf_is_stream(ctx, xobj) ? pdf_load_stream(ctx, xobj) : fz_new_buffer(ctx, 1);
    out = fz_new_buffer(ctx, old->len + (text ? text->len : 0) + 16);
    oldIn = fz_open_buffer(ctx, old);
    const bool marked = asd::CopyTokensThrough(ctx, oldIn, &lb, out, "BMC");
    if (text) {
      newIn = fz_open_buffer(ctx, text);
      // The new content's own "/Tx BMC" follows the old stream's.
      if (marked) {
        pdf_lex(ctx, newIn, &lb);
        pdf_lex(ctx, newIn, &lb);
      }
      asd::CopyTokensThrough(ctx, newIn, &lb, out, nullptr);
    }
    if (marked && asd::CopyTokensThrough(ctx, oldIn, &lb, nullptr, "EMC"))
      asd::CopyTokensThrough(ctx, oldIn, &lb, out, nullptr);
    if (border) {
      fz_append_buffer(ctx, border, out);
      pdf_update_stream(ctx, doc, xobj, border, 0);
    } else {
      pdf_update_stream(ctx, doc, xobj, out, 0);
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, oldIn);
    fz_drop_stream(ctx, newIn);
    fz_drop_buffer(ctx, out);
    fz_drop_buffer(ctx, old);
    pdf_lexbuf_fin(ctx, &lb);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void unrotated_annot_ctm(fz_context* ctx, pdf_obj* page, pdf_obj* annot, fz_matrix* ctm) {
  if (!ctm || !appearance_streams_detail::IsRotatingAnnot(ctx, annot)) return;
  // The page matrix computed as if the page were not rotated.
  float unit = pdf_dict_get_real(ctx, page, PDF_NAME(UserUnit));
  if (!(unit > 0 && unit < 1e4f)) unit = 1;
  fz_rect mediabox = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
  if (fz_is_empty_rect(mediabox)) mediabox = fz_make_rect(0, 0, 612, 792);
  fz_rect box = fz_make_rect(fz_min(mediabox.x0, mediabox.x1), fz_min(mediabox.y0, mediabox.y1),
                             fz_max(mediabox.x0, mediabox.x1), fz_max(mediabox.y0, mediabox.y1));
  *ctm = fz_concat(fz_translate(-box.x0, -box.y1), fz_scale(unit, -unit));
}
