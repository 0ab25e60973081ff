#include "OcrEngineInstance.h"

#include "Engine/preproc_instance.h"
#include "LocaleReset.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "vkstatus.h"

namespace vkocr {

int32_t OcrEngine_MapInstanceStatus(const PreProcInstance* instance, int32_t flag) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  switch (instance->GetStatus()) {
    case 0:
    case 1:
    case 10:
      return 1;
    case 2:
      return VK_ERR_NO_MEMORY;
    case 20:
      return flag ? VK_ERR_OCR_NO_LANGUAGE_DATA : VK_ERR_OCR_INSTANCE;
    default:
      return VK_ERR_OCR_INSTANCE;
  }
}

int32_t OcrEngine_CreateEngineInstance(OcrEngine* engine, PreProcInstance** instance, int32_t first, int32_t second,
                                       int32_t language, int32_t setupMode) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  *instance = nullptr;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  (void)first, (void)second, (void)language, (void)setupMode;
  // The engine reads numbers in the C locale; the guard gives the thread its own back.
  LocaleReset locale;
  PreProcInstance* created = NewTracked<PreProcInstance>(__LINE__, __FILE__);
  if (!created) return VK_ERR_NO_MEMORY;
  // Setting an instance up needs the recognition engine's engine-wide data,
  // which does not exist yet: never hand out an instance that was not set up.
  const int32_t status = VK_ERR_NOT_AVAILABLE;
  DeleteTracked(__LINE__, __FILE__, created);
  return status;
}

void OcrEngine_DestroyEngineInstance(PreProcInstance* instance) {
  if (instance) DeleteTracked(__LINE__, __FILE__, instance);
}

}  // namespace vkocr
