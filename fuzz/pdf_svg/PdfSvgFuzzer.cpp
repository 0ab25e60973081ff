// Page 1 of a PDF over memory through the recording, the decoration and
// link passes and the SVG writer into a memory output, under a memory limit.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstdlib>

#include "../FontWarmUp.h"
#include "../PdfFuzzContext.h"
#include "PdfFontServices.h"
#include "PdfSvg.h"

// The installed-face lookup loads the engine's font configuration once for
// the process: done here, with leak checking off (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkFuzzLeakCheckOff();
  char family[100];
  int bold = 0, italic = 0;
  svg_installed_face("DejaVuSans", family, &bold, &italic);
  VkFuzzLeakCheckOn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx) return 0;
  fz_stream* stm = nullptr;
  fz_document* doc = nullptr;
  fz_buffer* buf = nullptr;
  fz_output* out = nullptr;
  fz_var(stm);
  fz_var(doc);
  fz_var(buf);
  fz_var(out);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
    buf = fz_new_buffer(ctx, 4096);
    out = fz_new_output_with_buffer(ctx, buf);
  }
  fz_catch(ctx) v_pdf_status_from_error(ctx);
  if (out) {
    const int status = v_pdf_page_to_svg(ctx, doc, 0, 72, kVSvgCollectDecorations, size & 1, out);
    if (status == 0) abort();  // a failure must say why
    fz_try(ctx) fz_close_output(ctx, out);
    fz_catch(ctx) v_pdf_status_from_error(ctx);
  }
  fz_drop_output(ctx, out);
  fz_drop_buffer(ctx, buf);
  fz_drop_document(ctx, doc);
  fz_drop_stream(ctx, stm);
  fz_empty_store(ctx);
  // The context outlives every input: give its font mapper back each time.
  v_pdf_release_font_services(v_pdf_font_services(ctx));
  return 0;
}
