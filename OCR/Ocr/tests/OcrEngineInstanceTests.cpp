// Engine instances: the status mapping, and creation while the recognition
// engine cannot set one up.
#include <gtest/gtest.h>

#include "Engine/preproc_instance.h"
#include "OcrEngineInstance.h"
#include "OcrTestEngine.h"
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

TEST(EngineInstance, CreationAnswersNotAvailableAndHandsOutNothing) {
  OcrTestEngine engine;
  PreProcInstance* instance = reinterpret_cast<PreProcInstance*>(&engine);
  EXPECT_EQ(OcrEngine_CreateEngineInstance(nullptr, &instance, 0, 0, 0, 1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(OcrEngine_CreateEngineInstance(engine.engine, nullptr, 0, 0, 0, 1), VK_ERR_INVALID_PARAMETER);
  for (int32_t mode : {0, 1}) {
    instance = reinterpret_cast<PreProcInstance*>(&engine);
    EXPECT_EQ(OcrEngine_CreateEngineInstance(engine.engine, &instance, 1, 2, 1, mode), VK_ERR_NOT_AVAILABLE);
    EXPECT_EQ(instance, nullptr);
  }
}
