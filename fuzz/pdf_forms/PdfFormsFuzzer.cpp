// A PDF through the form entries: its fields loaded, filled back with the
// loaded values and saved to a memory-redirected output; the XMP read and
// the Info entries walked. Every file object is freed once and the list is
// given back empty.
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
    char* xmp = nullptr;
    uint64_t length = 0;
    V_PdfEngineGetXmp(V_PdfFileCreateFromPath(name), &xmp, &length);
    if (xmp) V_LocalFree(xmp, VK_SRC);
    if (V_PdfFileFreedCount() != expected + 1) abort();
  });
  return 0;
}
