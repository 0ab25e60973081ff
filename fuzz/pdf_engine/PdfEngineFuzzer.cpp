// A PDF through the engine's entries as a caller drives them: information of
// page 1, the document's information, and page 1 at 18 dpi in 16-row bands.
// Every file object must be freed exactly once, and nothing left behind.
#include <cstdint>
#include <cstdlib>

#include "../PdfFontWarmUp.h"
#include "../PdfFuzzLimits.h"
#include "../RedirectedInput.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"

namespace pdf_engine_fuzz_detail {

int32_t DropBand(PdfEngineBand* band, void*) {
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

}  // namespace pdf_engine_fuzz_detail

// The engine's fonts load once, before the first input (PdfFontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkPdfFuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VkPdfFuzzLimits();
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const int64_t freed = V_PdfFileFreedCount();
    const int64_t huge = V_PdfHugeMemoryLiveBlocks();
    int32_t bpp = 0, pages = 0, rect[4] = {0, 0, 0, 0};
    double w = 0, h = 0;
    const int info = V_PdfEngineGetInfo(V_PdfFileCreateFromPath(name), 1, &bpp, &pages, &w, &h, nullptr, nullptr,
                                        nullptr, nullptr, rect, nullptr, nullptr, nullptr, nullptr);
    PdfEngineDocumentProperties props{};
    props.structSize = sizeof props;
    PdfEngineList list{};
    list.structSize = sizeof list;
    int32_t count = 0, pdfA = 0, linear = 0;
    V_PdfEngineGetDocumentInformation(V_PdfFileCreateFromPath(name), nullptr, nullptr, &props, &list, &count, &pdfA,
                                      nullptr, &linear, nullptr, nullptr, nullptr);
    V_PdfEngineFreeDocumentProperties(&props);
    V_PdfEngineFreePages(&list);
    if (info == 1 && rect[2] > 0 && rect[3] > 0) {
      int32_t band[4] = {0, 0, rect[2] / 4 + 1, rect[3] / 4 + 1};  // 18 of 72 dpi
      V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(name), nullptr, 1, 0, 18, 18, nullptr, nullptr, band, 16,
                                pdf_engine_fuzz_detail::DropBand, nullptr, 0, nullptr);
    }
    if (V_PdfFileFreedCount() != freed + (info == 1 && rect[2] > 0 && rect[3] > 0 ? 3 : 2)) abort();
    if (V_PdfHugeMemoryLiveBlocks() != huge) abort();
  });
  return 0;
}
