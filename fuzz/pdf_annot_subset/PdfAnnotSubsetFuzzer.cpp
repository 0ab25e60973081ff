// A font program as an annotation font: written into a new document, its
// used glyphs taken from the first bytes, then subset with the ToUnicode
// rebuilt from the result.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstdlib>

#include "../PdfFuzzContext.h"
#include "PdfAnnotFonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx || size < 8) return 0;
  fz_buffer* bytes = nullptr;
  fz_font* font = nullptr;
  pdf_document* doc = nullptr;
  pdf_obj* type0 = nullptr;
  fz_var(bytes);
  fz_var(font);
  fz_var(doc);
  fz_var(type0);
  fz_try(ctx) {
    bytes = fz_new_buffer_from_copied_data(ctx, data + 8, size - 8);
    font = fz_new_font_from_buffer(ctx, nullptr, bytes, 0, 1);
    if (v_pdf_mark_annot_font(ctx, font) != 1) fz_throw(ctx, FZ_ERROR_GENERIC, "mark");
    // Glyph ids from the first eight bytes, spread over the whole range.
    for (int i = 0; i < 8; i += 2) v_pdf_annot_font_use_glyph(ctx, font, uint16_t(data[i] << 8 | data[i + 1]));
    for (uint16_t g = 0; g < data[0]; ++g) v_pdf_annot_font_use_glyph(ctx, font, g);
    doc = pdf_create_document(ctx);
    type0 = v_pdf_add_cid_font(ctx, doc, font);
    const int rc = v_subset_font(ctx, doc, type0);
    if (rc == 0) abort();  // neither done nor a status
    if (v_subset_font(ctx, doc, type0) != 1) abort();  // processed once, whatever the result
  }
  fz_always(ctx) {
    if (doc) v_pdf_forget_annot_document(ctx, doc);
    pdf_drop_obj(ctx, type0);
    pdf_drop_document(ctx, doc);
    fz_drop_font(ctx, font);
    fz_drop_buffer(ctx, bytes);
  }
  fz_catch(ctx) v_pdf_status_from_error(ctx);
  // Marks hold font references: release them per input.
  v_pdf_release_annot_fonts(ctx);
  fz_empty_store(ctx);
  return 0;
}
