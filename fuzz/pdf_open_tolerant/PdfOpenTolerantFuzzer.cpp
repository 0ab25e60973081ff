// Opens a PDF over memory through the tolerant pass (null objects past the
// end, repaired stream Lengths) and extracts page 1's text through the
// duplicate-glyph filter, under a memory limit.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstdlib>

#include "../PdfFuzzContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx) return 0;
  fz_stream* stm = nullptr;
  fz_try(ctx) { stm = fz_open_memory(ctx, data, size); }
  fz_catch(ctx) {
    v_pdf_status_from_error(ctx);
    return 0;
  }
  int status = 0;
  pdf_document* doc = v_pdf_open_tolerant(ctx, stm, &status);
  if (doc) {
    char* text = nullptr;
    if (v_pdf_page_text(ctx, &doc->super, 0, &text) == 1 && !text) abort();  // success without text
    fz_free(ctx, text);
  } else if (status >= 0) {
    abort();  // a failed open must say why
  }
  pdf_drop_document(ctx, doc);
  fz_drop_stream(ctx, stm);
  fz_empty_store(ctx);
  return 0;
}
