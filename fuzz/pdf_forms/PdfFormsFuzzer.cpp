// A PDF through the form and editing entries: its fields loaded, filled
// back with the loaded values and saved to a memory-redirected output; the
// document saved linearised and redacted (page 1's top left, images and
// their masks rewritten) to memory too; the XMP read. Every file object is
// freed once and the list is given back empty.
#include <cstdint>
#include <cstdlib>

#include "../PdfFontWarmUp.h"
#include "../PdfFuzzLimits.h"
#include "../RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_forms.h"

// The engine's fonts load once, before the first input (PdfFontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkPdfFuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VkPdfFuzzLimits();
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const int64_t freed = V_PdfFileFreedCount();
    PdfEngineFormFieldList list{};
    const int loaded = V_PdfEngineLoadFormFields(V_PdfFileCreateFromPath(name), nullptr, nullptr, &list, 1, 4);
    char out[64] = {0};
    V_GetUniqueRedirectFileNameA(out);
    VKRHANDLE redirect = 0;
    V_StartRedirectToBuffer(&redirect, out, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
    int64_t expected = freed + 1;
    if (loaded == 1 && list.count > 0) {
      V_PdfEngineFillFormFields(V_PdfFileCreateFromPath(name), out, nullptr, nullptr, nullptr, 0, &list);
      ++expected;
    }
    if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
    V_PdfEngineFreeFormFields(&list);
    if (list.items || list.count) abort();
    for (int edit = 0; edit < 2; ++edit) {
      char path[64] = {0};
      V_GetUniqueRedirectFileNameA(path);
      VKRHANDLE memory = 0;
      V_StartRedirectToBuffer(&memory, path, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
      if (edit == 0) {
        V_PdfEngineLinearizeDocument(V_PdfFileCreateFromPath(name), path, nullptr, nullptr, nullptr, 0);
      } else {
        PdfEngineRedactionRect rect{};
        rect.structSize = sizeof rect;
        rect.page = 1;
        rect.x1 = rect.y1 = 200;
        PdfEngineRedactionList areas{sizeof areas, 1, &rect};
        V_PdfEngineRedactDocument(V_PdfFileCreateFromPath(name), path, nullptr, nullptr, &areas, nullptr, nullptr,
                                  nullptr);
      }
      ++expected;
      if (memory) V_StopRedirectToBuffer(memory, nullptr, nullptr, nullptr);
    }
    char* xmp = nullptr;
    uint64_t length = 0;
    V_PdfEngineGetXmp(V_PdfFileCreateFromPath(name), &xmp, &length);
    if (xmp) V_LocalFree(xmp, VK_SRC);
    if (V_PdfFileFreedCount() != expected + 1) abort();
  });
  return 0;
}
