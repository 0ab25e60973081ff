/*
 * Creates recognition instances over the engine's shared data and turns their status words into
 * library statuses. Creation first obtains the shared wrapper, then sets up a new instance under
 * the reader lock, and hands it out only when setup succeeds.
 */
#include "OcrEngineInstance.h"

#include "Engine/preproc_instance.h"
#include "LocaleReset.h"
#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "ccmain/language_setup.h"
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
  if (!engine || second < MODE_TEXT || second > MODE_CMC7) return VK_ERR_INVALID_PARAMETER;
  (void)setupMode;
  const char* code = nullptr;
  if (language != 0) {
    code = OcrLanguage_Code(language);
    if (!code) return VK_ERR_INVALID_PARAMETER;
  }
  PreProcEngine* shared = nullptr;
  // Must come before the reader lock below, because the first use starts the wrapper under the
  // writer lock of the same object.
  int32_t status = engine->GetRecognitionEngine(&shared);
  if (status != 1) return status;
  // The engine reads numbers in the C locale; the guard gives the thread its own back.
  LocaleReset locale;
  PreProcInstance* created = NewTracked<PreProcInstance>(__LINE__, __FILE__);
  if (!created) return VK_ERR_NO_MEMORY;
  int32_t setup;
  {
    // The engine-wide data stays while the instance reads it.
    VKReaderWriterLockItem hold = engine->Lock().AcquireReaderLock();
    setup = created->SetupForLanguage(shared, first ? 1 : 0, second, code);
  }
  if (setup == 1) {
    *instance = created;
    return 1;
  }
  // The instance's status word tells a missing language file from other failures.
  status = setup == 2 ? VK_ERR_NO_MEMORY : OcrEngine_MapInstanceStatus(created, 1);
  // Status words 0, 1 and 10 map to 1, but setup has failed here; without this line the caller
  // would get 1 with a null instance.
  if (status == 1) status = VK_ERR_OCR_INSTANCE;
  // Deleted only now, since the mapping above reads the status word from it.
  DeleteTracked(__LINE__, __FILE__, created);
  return status;
}

void OcrEngine_DestroyEngineInstance(PreProcInstance* instance) {
  if (instance) DeleteTracked(__LINE__, __FILE__, instance);
}

}  // namespace vkocr
