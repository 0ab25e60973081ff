// A PDF over memory whose first page gets a Redact annotation over its
// lower half, redacted through the content filter with an image table.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstdlib>

#include "../PdfFuzzContext.h"
#include "PdfContentFilter.h"

namespace redact_fuzz {

// The annotation is written straight into the page dictionary with low-level object calls, and the
// filter then runs on the loaded page. An error thrown anywhere in the try block lands in the
// cleanup, so a damaged input ends quietly.
void RedactLowerHalf(fz_context* ctx, const uint8_t* data, size_t size) {
  fz_buffer* buf = nullptr;
  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  VRedactImageTable table;
  // fz_try is built on setjmp, so locals that change inside it need fz_var, or the cleanup could
  // see stale values after a throw.
  fz_var(buf);
  fz_var(stm);
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, data, size);
    stm = fz_open_buffer(ctx, buf);
    doc = pdf_open_document_with_stream(ctx, stm);
    pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, 0);
    const fz_rect box = pdf_dict_get_rect(ctx, pageObj, PDF_NAME(MediaBox));
    pdf_obj* annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
    // A missing Annots entry, or one that is not an array, is replaced by a new array with room
    // for one entry.
    if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 1);
    pdf_obj* redact = pdf_add_new_dict(ctx, doc, 2);
    pdf_dict_put(ctx, redact, PDF_NAME(Subtype), PDF_NAME(Redact));
    // PDF y grows upwards, so the lower half starts at y0: a MediaBox of 0 0 200 100 gives the
    // Rect 0 0 200 50.
    pdf_dict_put_rect(ctx, redact, PDF_NAME(Rect),
                      fz_make_rect(box.x0, box.y0, box.x1, box.y0 + (box.y1 - box.y0) / 2));
    // The push hands our reference to the array, so redact must not be dropped again.
    pdf_array_push_drop(ctx, annots, redact);
    // Loaded only now, because loading a page builds its annotation list from Annots.
    page = pdf_load_page(ctx, doc, 0);
    if (redact_image_table_init(&table, 50) == 1) {
      VRedactOptions options;
      options.table = &table;
      redact_filter_page_contents(ctx, doc, page, &options);
    }
  }
  fz_always(ctx) {
    // Runs on every path, including a throw before the table was initialised.
    redact_image_table_release(&table);
    // The check is needed because the call goes through a member of page; the drops below accept
    // null.
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
    fz_drop_stream(ctx, stm);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) { v_pdf_status_from_error(ctx); }
}

}  // namespace redact_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx) return 0;
  redact_fuzz::RedactLowerHalf(ctx, data, size);
  // Cached resources in the store can still hold blocks, so it is emptied before the count is
  // checked.
  fz_empty_store(ctx);
  if (v_pdf_live_huge_blocks(ctx) != 0) abort();  // a block outlived every owner
  return 0;
}
