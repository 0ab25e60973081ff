// Annotation extraction over arbitrary bytes with each caller flag the
// engine knows, each handle written as pdfmark text; every file object
// freed once, every list released, and no huge-memory block left behind.
#include <cstdint>
#include <cstdlib>

#include "../PdfFontWarmUp.h"
#include "../PdfFuzzLimits.h"
#include "../RedirectedInput.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "DocWrt/AccountedBuffer.h"
#include "vkpdfpsengine_annot.h"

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
    const int64_t blocks = V_GetMemoryBlockCount();
    const int32_t flags[] = {0, PDF_ENGINE_ANNOT_APPEARANCE_HANDLES, PDF_ENGINE_ANNOT_RENDER_STAMPS,
                             PDF_ENGINE_ANNOT_PAGE_SPACE};
    for (int32_t f : flags) {
      PdfEngineAnnotationList list{};
      V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(name), nullptr, nullptr, &list, 1, 4, f);
      for (int i = 0; i < list.count; ++i)
        if (list.items[i].kind < 0 || list.items[i].kind > 12) abort();
      // Every handle through the pdfmark writer, then the deferred pass.
      void* session = nullptr;
      if (V_PdfEngineStartGenerateAppearanceStream(&session) == 1) {
        AccountedBuffer out;
        for (int i = 0; i < list.count; ++i) {
          void* handle = list.items[i].appearanceHandle;
          if (handle) V_PdfEngineWriteExistingAnnotationStream(session, &out, "O", handle);
        }
        V_PdfEngineWriteExistingAnnotationStream(session, &out, nullptr, nullptr);
        V_PdfEngineStopGenerateAppearanceStream(session);
      }
      V_PdfEngineFreeAnnotations(&list);
    }
    if (V_PdfFileFreedCount() != freed + 4) abort();
    if (V_PdfHugeMemoryLiveBlocks() != huge) abort();
    if (V_GetMemoryBlockCount() != blocks) abort();
  });
  return 0;
}
