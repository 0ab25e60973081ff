// A started engine for the tests, shut down and destroyed on every path.
#ifndef VKOCR_TESTS_OCRTESTENGINE_H
#define VKOCR_TESTS_OCRTESTENGINE_H

#include <gtest/gtest.h>

#include <string>

#include "OcrTestLangData.h"
#include "vkocr.h"

class OcrTestEngine {
 public:
  // The engine directory is the given folder followed by the test language data.
  explicit OcrTestEngine(const char* engineDirectory = nullptr, bool start = true) {
    EXPECT_EQ(V_OcrEngineManager_CreateEngine(0, &engine), 1);
    if (start) {
      EXPECT_EQ(V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory(engineDirectory).c_str()), 1);
    }
    V_OcrEngine_GetSettingManager(engine, &settings);
    V_OcrEngine_GetLanguageManager(engine, &languages);
    V_OcrEngine_GetZoneManager(engine, &zones);
  }
  ~OcrTestEngine() {
    while (V_OcrEngine_IsStarted(engine)) V_OcrEngine_Shutdown(engine);
    V_OcrEngine_Destroy(engine);
  }
  OcrTestEngine(const OcrTestEngine&) = delete;
  OcrTestEngine& operator=(const OcrTestEngine&) = delete;

  // The text form of a setting ("" for no text).
  std::string Value(const char* name) {
    char* text = nullptr;
    EXPECT_EQ(V_OcrSettingManager_GetValueA(settings, name, &text), 1) << name;
    std::string out = text ? text : "";
    V_OcrMemory_Free(text);
    return out;
  }

  VKOCRENGINE engine = nullptr;
  VKOCRSETTINGMANAGER settings = nullptr;
  VKOCRLANGUAGEMANAGER languages = nullptr;
  VKOCRZONEMANAGER zones = nullptr;
};

#endif
