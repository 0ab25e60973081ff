// Default-appearance strings: the font and fill-colour operators of a DA,
// parsed through the library's lexer and written back.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <climits>
#include <cstring>

#include "PdfAppearance.h"
#include "PdfAppearanceFonts.h"

namespace default_appearance_detail {

// A DA keeps only the last 32 numbers; older ones shift out.
constexpr int kDaStackSize = 32;

// Sizes from outside bytes can be NaN or huge; truncation stays defined.
int TruncatedSize(float value) {
  if (!std::isfinite(value)) return 0;
  if (value >= float(INT_MAX)) return INT_MAX;
  if (value <= float(-INT_MAX)) return -INT_MAX;
  return int(value);
}

}  // namespace default_appearance_detail

void free_and_clear(fz_context* ctx, char** block) {
  if (!block) return;
  fz_free(ctx, *block);
  *block = nullptr;
}

void default_appearance_release(fz_context* ctx, VDefaultAppearance* da) {
  if (da) free_and_clear(ctx, &da->font_name);
}

void parse_default_appearance(fz_context* ctx, const char* daText, VDefaultAppearance* out) {
  namespace dad = default_appearance_detail;
  if (!out) return;
  const char* const da = daText ? daText : "";
  const size_t length = strlen(da);
  float stack[dad::kDaStackSize];
  int depth = 0;
  char* name = nullptr;
  fz_stream* stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(da), length);
  pdf_lexbuf lexbuf;
  pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
  fz_var(name);
  fz_var(stream);
  fz_try(ctx) {
    // Every token but the last consumes a byte: a bound against a lexer
    // that stalls on hostile bytes.
    for (size_t guard = 0; guard <= length; ++guard) {
      const pdf_token tok = pdf_lex(ctx, stream, &lexbuf);
      if (tok == PDF_TOK_EOF) break;
      if (tok == PDF_TOK_NAME) {
        fz_free(ctx, name);
        name = nullptr;
        name = fz_strdup(ctx, lexbuf.scratch);
      } else if (tok == PDF_TOK_INT || tok == PDF_TOK_REAL) {
        const float value = tok == PDF_TOK_INT ? float(lexbuf.i) : lexbuf.f;
        if (depth == dad::kDaStackSize) {
          memmove(stack, stack + 1, sizeof(float) * (dad::kDaStackSize - 1));
          --depth;
        }
        stack[depth++] = value;
      } else if (tok == PDF_TOK_KEYWORD) {
        const char* op = lexbuf.scratch;
        if (!strcmp(op, "Tf")) {
          if (name) {
            fz_free(ctx, out->font_name);
            out->font_name = name;
            name = nullptr;
          }
          out->font_size = depth > 0 ? dad::TruncatedSize(stack[0]) : 0;
        } else if (!strcmp(op, "rg") && depth >= 3) {
          for (int i = 0; i < 3; ++i) out->color[i] = stack[i];
          out->color_count = 3;
        } else if (!strcmp(op, "g") && depth >= 1) {
          out->color[0] = stack[0];
          out->color_count = 1;
        } else if (!strcmp(op, "k") && depth >= 4) {
          for (int i = 0; i < 4; ++i) out->color[i] = stack[i];
          out->color_count = 4;
        }
        fz_free(ctx, name);
        name = nullptr;
        depth = 0;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, name);
    fz_drop_stream(ctx, stream);
    pdf_lexbuf_fin(ctx, &lexbuf);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void append_default_appearance(fz_context* ctx, fz_buffer* buf, const VDefaultAppearance* da) {
  if (!buf || !da) return;
  // %n escapes the name, so a hostile DA cannot inject operators.
  if (da->font_name && da->font_size != 0) fz_append_printf(ctx, buf, "%n %d Tf", da->font_name, da->font_size);
  const float* c = da->color;
  switch (da->color_count) {
    case 1: fz_append_printf(ctx, buf, " %g g", c[0]); break;
    case 3: fz_append_printf(ctx, buf, " %g %g %g rg", c[0], c[1], c[2]); break;
    case 4: fz_append_printf(ctx, buf, " %g %g %g %g k", c[0], c[1], c[2], c[3]); break;
    default: fz_append_string(ctx, buf, " 0 g"); break;
  }
}

namespace default_appearance_detail {

constexpr int kInheritDepthLimit = 64;

pdf_obj* InheritedValue(fz_context* ctx, pdf_document* doc, pdf_obj* field, pdf_obj* key) {
  return widget_inherited_value(ctx, doc, field, key);
}

}  // namespace default_appearance_detail

pdf_obj* widget_inherited_value(fz_context* ctx, pdf_document* doc, pdf_obj* field, pdf_obj* key) {
  for (int depth = 0; field && depth < default_appearance_detail::kInheritDepthLimit; ++depth) {
    if (pdf_obj* v = pdf_dict_get(ctx, field, key)) return v;
    field = pdf_dict_get(ctx, field, PDF_NAME(Parent));
  }
  return doc ? pdf_dict_get(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm"), key) : nullptr;
}

void load_default_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* dr, const char* da, VFontSelection* sel) {
  parse_default_appearance(ctx, da, &sel->da);
  if (!sel->da.font_name) fz_throw(ctx, FZ_ERROR_GENERIC, "No font name in default appearance");
  char* name = sel->da.font_name;
  char* cut = strstr(name, ",BoldItalic");
  if (!cut) cut = strstr(name, ",Bold");
  if (!cut) cut = strstr(name, ",Italic");
  if (cut) *cut = 0;
  create_font_or_arial(ctx, doc, dr, sel, 0, nullptr);
}

void get_text_widget_info(fz_context* ctx, pdf_document* doc, pdf_obj* widget, VTextWidgetInfo* info) {
  namespace dad = default_appearance_detail;
  const char* da = pdf_to_text_string(ctx, dad::InheritedValue(ctx, doc, widget, PDF_NAME(DA)));
  const int flags = pdf_to_int(ctx, dad::InheritedValue(ctx, doc, widget, PDF_NAME(Ff)));
  pdf_obj* maxLen = dad::InheritedValue(ctx, doc, widget, PDF_NAME(MaxLen));
  info->resources = dad::InheritedValue(ctx, doc, widget, PDF_NAME(DR));
  info->background = pdf_dict_getp(ctx, widget, "MK/BG");
  info->quadding = pdf_to_int(ctx, dad::InheritedValue(ctx, doc, widget, PDF_NAME(Q)));
  info->max_len = pdf_to_int(ctx, maxLen);
  info->multiline = (flags & PDF_TX_FIELD_IS_MULTILINE) != 0;
  const int combMask = PDF_TX_FIELD_IS_MULTILINE | PDF_TX_FIELD_IS_PASSWORD | PDF_TX_FIELD_IS_FILE_SELECT |
                       PDF_TX_FIELD_IS_COMB;
  info->comb = (flags & combMask) == PDF_TX_FIELD_IS_COMB && pdf_is_number(ctx, maxLen);
  load_default_appearance(ctx, doc, info->resources, da, &info->font);
}

void text_widget_info_release(fz_context* ctx, VTextWidgetInfo* info) {
  if (info) appearance_font_release(ctx, &info->font);
}
