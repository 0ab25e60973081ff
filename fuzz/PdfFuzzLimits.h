// The memory settings the PDF fuzz targets run under: huge blocks stay in
// counted memory (none go to a file), under a 768 MiB limit.
#ifndef VK_FUZZ_PDF_FUZZ_LIMITS_H
#define VK_FUZZ_PDF_FUZZ_LIMITS_H

#include <cstdint>

#include "vkkrn_memory.h"
#include "vkpdf.h"

// Once per process; later calls do nothing.
inline void VkPdfFuzzLimits() {
  static const bool limited = [] {
    V_PdfHugeMemorySetFileThreshold(uint64_t(1) << 47);  // past the largest block
    V_SetMemoryLimit(int64_t(768) << 20);
    return true;
  }();
  (void)limited;
}

#endif
