// Appearance generation from arbitrary annotation dictionary text in one
// session, for each kind of item; the handle is copied and freed, and
// nothing stays behind once the session is stopped.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "vkkrn_memory.h"
#include "vkpdfpsengine_annot.h"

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
  for (int kind : {0, 3, 12}) {
    PdfEngineAnnotation item{};
    item.kind = kind;
    item.kindInfo = kind == 12 ? &stamp : nullptr;
    V_PdfEngineGenerateAppearanceStream(session, &item, reinterpret_cast<const char*>(data), int32_t(size));
    void* handle = item.appearanceHandle;
    void* copy = nullptr;
    V_PdfEngineCopyAppearanceStream(&copy, handle);
    V_PdfEngineFreeAppearanceStream(copy);
    V_PdfEngineFreeAppearanceStream(handle);
  }
  V_PdfEngineStopGenerateAppearanceStream(session);
  if (V_GetMemoryBlockCount() != blocks) abort();
  return 0;
}
