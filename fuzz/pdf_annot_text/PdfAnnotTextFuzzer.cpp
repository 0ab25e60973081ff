// Appearance generation from arbitrary annotation dictionary text in one
// session, for each kind of item (a stamp also with a picture); the handle
// is copied and freed, and nothing stays behind once the session is stopped.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "../PdfFontWarmUp.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkpdfpsengine_annot.h"

// The engine's fonts load once, before the first input (PdfFontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkPdfFuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    V_SetMemoryLimit(int64_t(768) << 20);
    return true;
  }();
  (void)limited;
  const int64_t blocks = V_GetMemoryBlockCount();
  void* session = nullptr;
  if (V_PdfEngineStartGenerateAppearanceStream(&session) != 1) return 0;
  PdfEngineStampAnnotInfo stamp{};
  stamp.verticalAlignment = 4;
  // A 4 x 4 picture with alpha, for the image stamp.
  uint8_t pixels[4 * 4 * 4];
  for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = uint8_t(i * 37);
  BITMAPHANDLE picture{};
  const bool painted = V_CreateBitmap(&picture, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 4, 4, 32, VK_ORDER_BGR,
                                      nullptr, VK_VIEW_TOPLEFT, pixels, sizeof pixels) == 1;
  for (int pass : {0, 3, 12, 13}) {
    const int kind = pass == 13 ? 12 : pass;
    PdfEngineAnnotation item{};
    item.kind = kind;
    item.kindInfo = kind == 12 ? &stamp : nullptr;
    stamp.bitmap = pass == 13 && painted ? &picture : nullptr;
    V_PdfEngineGenerateAppearanceStream(session, &item, reinterpret_cast<const char*>(data), int32_t(size));
    void* handle = item.appearanceHandle;
    void* copy = nullptr;
    V_PdfEngineCopyAppearanceStream(&copy, handle);
    V_PdfEngineFreeAppearanceStream(copy);
    V_PdfEngineFreeAppearanceStream(handle);
  }
  V_PdfEngineStopGenerateAppearanceStream(session);
  V_FreeBitmap(&picture);
  if (V_GetMemoryBlockCount() != blocks) abort();
  return 0;
}
