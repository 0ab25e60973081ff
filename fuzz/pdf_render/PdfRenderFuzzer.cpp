// Opens a PDF over memory and renders page 1 at 36 dpi through the render
// route: every sample block in huge memory, under a memory limit.
#include <mupdf/fitz.h>

#include <cstdint>
#include <cstdlib>

#include "../PdfFuzzContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx) return 0;
  fz_buffer* buf = nullptr;
  fz_stream* stm = nullptr;
  fz_document* doc = nullptr;
  fz_var(buf);
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, data, size);
    stm = fz_open_buffer(ctx, buf);
    doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
  }
  fz_catch(ctx) { v_pdf_status_from_error(ctx); }
  if (doc) {
    fz_pixmap* pix = nullptr;
    if (v_render_page(ctx, doc, 0, 36, nullptr, 0, &pix) == 1) {
      // The page pixmap's samples must be readable to their end.
      volatile uint8_t last = pix->h > 0 && pix->w > 0 ? pix->samples[(pix->h - 1) * pix->stride] : 0;
      (void)last;
    }
    fz_drop_pixmap(ctx, pix);
  }
  fz_drop_document(ctx, doc);
  fz_drop_stream(ctx, stm);
  fz_drop_buffer(ctx, buf);
  fz_empty_store(ctx);
  if (v_pdf_live_huge_blocks(ctx) != 0) abort();  // a block outlived every owner
  return 0;
}
