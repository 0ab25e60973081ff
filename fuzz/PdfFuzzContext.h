// The library context the PDF fuzz targets share: every sample block in
// counted kernel memory (none may go to a file), under a memory limit.
#ifndef VK_FUZZ_PDF_FUZZ_CONTEXT_H
#define VK_FUZZ_PDF_FUZZ_CONTEXT_H

#include <cstdint>

#include "PdfAdaptations.h"
#include "PdfFuzzLimits.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

inline fz_context* VkPdfFuzzContext() {
  static fz_context* ctx = [] {
    VkPdfFuzzLimits();
    int status = 0;
    return v_pdf_new_context(64 << 20, &status);
  }();
  return ctx;
}

#endif
