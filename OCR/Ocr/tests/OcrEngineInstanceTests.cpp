// Engine instances: the status mapping, and their creation over the English
// data the build makes (create/destroy cycles, bad arguments, a language
// without a data file, kernel memory after the cycle).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Engine/preproc_engine.h"
#include "Engine/preproc_instance.h"
#include "OcrEngine.h"
#include "OcrEngineInstance.h"
#include "OcrTestEngine.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using vkocr::OcrEngine_CreateEngineInstance;
using vkocr::OcrEngine_MapInstanceStatus;

TEST(EngineInstance, StatusWordsMapToApiStatuses) {
  EXPECT_EQ(OcrEngine_MapInstanceStatus(nullptr, 1), VK_ERR_INVALID_PARAMETER);
  PreProcInstance bare;  // no engine instance: status word 0
  EXPECT_EQ(OcrEngine_MapInstanceStatus(&bare, 0), 1);
  const struct {
    int32_t word, flag, expected;
  } cases[] = {{0, 0, 1},
               {1, 1, 1},
               {10, 0, 1},
               {2, 1, VK_ERR_NO_MEMORY},
               {20, 1, VK_ERR_OCR_NO_LANGUAGE_DATA},
               {20, 0, VK_ERR_OCR_INSTANCE},
               {3, 1, VK_ERR_OCR_INSTANCE},
               {-5, 0, VK_ERR_OCR_INSTANCE}};
  for (const auto& c : cases) {
    PreProcInstance wrapper;
    wrapper.instance = new sdk_instance();
    wrapper.instance->status = c.word;
    EXPECT_EQ(OcrEngine_MapInstanceStatus(&wrapper, c.flag), c.expected) << c.word << " " << c.flag;
  }
}

TEST(EngineInstance, CreateAndDestroyOverTheEnglishData) {
  // Only the English data: other languages have no file here.
  OcrTestEngine engine(nullptr, false);
  ASSERT_EQ(V_OcrEngine_StartupA(engine.engine, nullptr, OcrTestLanguageDataDir()), 1);
  auto* ocr = reinterpret_cast<vkocr::OcrEngine*>(engine.engine);
  PreProcInstance* instance = reinterpret_cast<PreProcInstance*>(&engine);
  // Bad arguments hand out nothing.
  EXPECT_EQ(OcrEngine_CreateEngineInstance(nullptr, &instance, 0, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(OcrEngine_CreateEngineInstance(ocr, nullptr, 0, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
  for (int32_t mode : {-1, 5}) {
    instance = reinterpret_cast<PreProcInstance*>(&engine);
    EXPECT_EQ(OcrEngine_CreateEngineInstance(ocr, &instance, 0, mode, 0, 0), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(instance, nullptr);
  }
  EXPECT_EQ(OcrEngine_CreateEngineInstance(ocr, &instance, 0, 0, OCR_LANGUAGE_COUNT, 0), VK_ERR_INVALID_PARAMETER);

  // The first instance starts the engine-wide data; later ones reuse it.
  ASSERT_EQ(OcrEngine_CreateEngineInstance(ocr, &instance, 0, 0, 0, 0), 1);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->instance, nullptr);
  EXPECT_EQ(OcrEngine_MapInstanceStatus(instance, 1), 1);
  EXPECT_EQ(instance->setup, 1);
  PreProcEngine* shared = nullptr;
  ASSERT_EQ(ocr->GetRecognitionEngine(&shared), 1);
  EXPECT_EQ(instance->instance->engine, shared->engine);
  // Without a layout there are no blocks to read.
  EXPECT_EQ(instance->Recognize(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(instance->recognition, nullptr);
  vkocr::OcrEngine_DestroyEngineInstance(instance);

  const int64_t bytes = V_GetMemoryInUse(), blocks = V_GetMemoryBlockCount();
  const int64_t objects = V_ResourceCount(0);
  const struct {
    int32_t digits, mode, language, expected;
  } cases[] = {
      {0, 0, 0, 1},                               // the engine's own data, shared
      {1, 0, 0, 1},                               // digits
      {0, 0, 1, 1},                               // English from its own file
      {0, 0, 4, VK_ERR_OCR_NO_LANGUAGE_DATA},     // German: no data file here
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.language);
      instance = reinterpret_cast<PreProcInstance*>(&engine);
      EXPECT_EQ(OcrEngine_CreateEngineInstance(ocr, &instance, c.digits, c.mode, c.language, 0), c.expected);
      if (c.expected != 1) {
        EXPECT_EQ(instance, nullptr);
        continue;
      }
      ASSERT_NE(instance, nullptr);
      EXPECT_EQ(instance->instance->mode_flag, c.digits);
      vkocr::OcrEngine_DestroyEngineInstance(instance);
    }
  }
  // Kernel memory and tracked objects are back where they were.
  EXPECT_EQ(V_GetMemoryInUse(), bytes);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  EXPECT_EQ(V_ResourceCount(0), objects);
}

TEST(EngineInstance, NoInstanceBeforeStartUp) {
  OcrTestEngine engine(nullptr, false);
  PreProcInstance* instance = nullptr;
  EXPECT_EQ(OcrEngine_CreateEngineInstance(reinterpret_cast<vkocr::OcrEngine*>(engine.engine), &instance, 0, 0, 0, 0),
            VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(instance, nullptr);
}

namespace {

struct Served {
  int loads = 0;
  int finished = 0;
  int guids = 0;
};

// Serves every engine file from the built folder; nothing comes from the
// engine's directory list.
int32_t ServeBuiltData(VKOCRENGINE, OcrRuntimeFileRecord* record, void* user) {
  auto* served = static_cast<Served*>(user);
  if (!record || !record->FileName) return 0;
  const std::string path = std::string(OcrTestLanguageDataDir()) + "/" + record->FileName;
  const bool exists = access(path.c_str(), R_OK) == 0;
  if (record->Mode == 2) {
    ++served->finished;
    return 1;
  }
  if (!exists) return 0;
  if (record->Mode == 1) {
    ++served->loads;
    if (record->Guid && *record->Guid) ++served->guids;
    snprintf(record->FullPath, sizeof(record->FullPath), "%s", path.c_str());
  }
  return 1;
}

}  // namespace

TEST(EngineInstance, EngineDataThroughTheRuntimeFileCallback) {
  Served served;
  OcrTestEngine engine("/nonexistent", false);
  ASSERT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(engine.engine, ServeBuiltData, &served), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(engine.engine, nullptr, "/nonexistent"), 1);
  const int loads_at_start = served.loads;
  PreProcInstance* instance = nullptr;
  ASSERT_EQ(OcrEngine_CreateEngineInstance(engine.engine, &instance, 0, 0, 0, 0), 1);
  ASSERT_NE(instance, nullptr);
  vkocr::OcrEngine_DestroyEngineInstance(instance);
  // The engine-wide start-up read its files through the callback, each
  // open with a unique name and each one finished.
  EXPECT_GT(served.loads, loads_at_start);
  EXPECT_EQ(served.guids, served.loads);
  EXPECT_EQ(served.finished, served.loads);
}
