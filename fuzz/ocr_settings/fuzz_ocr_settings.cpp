// Fuzzes the settings-file loader (XML, languages, every setting's text
// form) on a started engine: any input must end in a status, and the engine
// must still save what it holds afterwards.
#include <cstddef>
#include <cstdint>

#include "vkkrn_io.h"
#include "OcrTestLangData.h"
#include "vkocr.h"
#include "vkstatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VKOCRENGINE engine = [] {
    VKOCRENGINE created = nullptr;
    V_OcrEngineManager_CreateEngine(0, &created);
    V_OcrEngine_StartupA(created, nullptr, OcrTestEngineDirectory().c_str());
    return created;
  }();
  VKOCRSETTINGMANAGER settings = nullptr;
  V_OcrEngine_GetSettingManager(engine, &settings);
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  static const uint8_t kEmpty = 0;
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, size ? data : &kEmpty, (int64_t)size,
                          (int64_t)size);
  V_OcrSettingManager_LoadFileA(settings, name);
  if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  char out[64] = {0};
  V_GetUniqueRedirectFileNameA(out);
  VKRHANDLE saved = 0;
  V_StartRedirectToBuffer(&saved, out, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
  V_OcrSettingManager_SaveFileA(settings, out, nullptr);
  if (saved) V_StopRedirectToBuffer(saved, nullptr, nullptr, nullptr);
  return 0;
}
