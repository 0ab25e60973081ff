// Page recognition through a scripted pipeline: the run's order, threads,
// failures, stops, statistics and the characters the page keeps.
#include <gtest/gtest.h>

#include <thread>

#include "OcrEngine.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "vkkrn_threads.h"
#include "vkocr.h"

namespace {

class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  void AddZones(int32_t count, int32_t type = OcrZoneType_Text) {
    // Zone i is 100 + 40 i pixels wide, so later zones are larger.
    for (int32_t i = 0; i < count; ++i) {
      OcrZoneRecord zone = MakeZone(50, 50 + 80 * i, 150 + 40 * i, 110 + 80 * i, type);
      ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
      pipeline_.script[i] = {L"zone" + std::to_wstring(i)};
    }
  }
  void SetThreads(int32_t threads) {
    ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(page_.engine.settings, "Recognition.Threading.MaximumThreads",
                                                   threads),
              1);
  }
  std::wstring ZoneText(const OcrPageCharactersRecord& record, uint32_t zone) {
    std::wstring text;
    for (uint32_t c = 0; c < record.Zones[zone].Count; ++c) text += wchar_t(record.Zones[zone].Characters[c].Code);
    return text;
  }

  OcrTestPage page_{1000, 1000};
  ScriptedPipeline pipeline_;
};

TEST(RecognitionWithoutPipeline, IsNotAvailable) {
  OcrTestPage page(400, 400);
  OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
  ASSERT_EQ(V_OcrPage_AddZoneA(page.page, &zone), 1);
  EXPECT_EQ(V_OcrPage_Recognize(page.page, nullptr, nullptr), VK_ERR_NOT_AVAILABLE);
  int32_t recognized = 1;
  EXPECT_EQ(V_OcrPage_IsRecognized(page.page, &recognized), 1);
  EXPECT_EQ(recognized, 0);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  EXPECT_EQ(V_OcrPage_GetRecognizedCharacters(page.page, &characters), 1);
  EXPECT_EQ(characters.Count, 0u);
}

TEST_F(RecognitionTest, OneThreadRunsZonesInOrderOnTheCallingThread) {
  AddZones(4);
  SetThreads(1);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_EQ(pipeline_.order, (std::vector<int32_t>{0, 1, 2, 3}));
  for (auto id : pipeline_.threads) EXPECT_EQ(id, std::this_thread::get_id());
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 4u);
  for (uint32_t z = 0; z < 4; ++z) EXPECT_EQ(ZoneText(characters, z), L"zone" + std::to_wstring(z));
  EXPECT_EQ(V_OcrPage_FreePageCharacters(&characters), 1);
  OcrRecognizeStatistics statistics = {sizeof(statistics), 0, 0, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizeStatistics(page_.page, &statistics), 1);
  EXPECT_EQ(statistics.RecognizedCharacters, 20);
  EXPECT_EQ(statistics.RecognizedWords, 4);
  statistics.uStructSize = 20;
  EXPECT_EQ(V_OcrPage_GetRecognizeStatistics(page_.page, &statistics), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrPage_Unrecognize(page_.page), 1);
  int32_t recognized = 1;
  V_OcrPage_IsRecognized(page_.page, &recognized);
  EXPECT_EQ(recognized, 0);
}

TEST_F(RecognitionTest, ThreadsTakeLargestZonesFirstAndIcrZonesLast) {
  AddZones(6);
  OcrZoneRecord icr = MakeZone(500, 50, 900, 120, OcrZoneType_Icr);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &icr), 1);  // the largest zone
  pipeline_.script[6] = {L"hand"};
  pipeline_.workPerZone = 200000;
  SetThreads(2);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  ASSERT_EQ(pipeline_.order.size(), 7u);
  EXPECT_EQ(pipeline_.order.back(), 6);
  EXPECT_EQ(pipeline_.threads.back(), std::this_thread::get_id());
  // Largest text zones first: two at a time, so the first to start is one of
  // the two largest and the last one of the two smallest.
  EXPECT_TRUE(pipeline_.order[0] == 5 || pipeline_.order[0] == 4) << pipeline_.order[0];
  EXPECT_TRUE(pipeline_.order[5] == 0 || pipeline_.order[5] == 1) << pipeline_.order[5];
  EXPECT_LE(pipeline_.peak.load(), 2);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 7u);
  for (uint32_t z = 0; z < 6; ++z) EXPECT_EQ(ZoneText(characters, z), L"zone" + std::to_wstring(z));
  EXPECT_EQ(ZoneText(characters, 6), L"hand");
  V_OcrPage_FreePageCharacters(&characters);
}

TEST_F(RecognitionTest, AllThreadsStayWithinTheCores) {
  AddZones(8);
  pipeline_.workPerZone = 300000;
  SetThreads(0);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_LE(pipeline_.peak.load(), VKThreadToolsManaged::GetCoreCount());
  EXPECT_EQ(pipeline_.calls.load(), 8);
}

TEST_F(RecognitionTest, AFailingZoneEndsTheRunWithItsStatus) {
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    V_OcrPage_ClearZones(page_.page);
    AddZones(5);
    SetThreads(threads);
    // A first good run leaves results that the failed one must clear.
    pipeline_.failZone = -1;
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    pipeline_.failZone = 2;
    pipeline_.failStatus = -1771;
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), -1771);
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);
    OcrRecognizeStatistics statistics = {sizeof(statistics), 9, 9, 9};
    V_OcrPage_GetRecognizeStatistics(page_.page, &statistics);
    EXPECT_EQ(statistics.RecognizedCharacters, 0);
  }
}

TEST_F(RecognitionTest, AProgressStopIsReturned) {
  AddZones(4);
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    SetThreads(threads);
    struct Stop {
      int calls = 0;
      std::vector<int32_t> operations;
    } stop;
    auto callback = [](const OcrProgressData* data, void* user) -> int32_t {
      auto* s = static_cast<Stop*>(user);
      s->operations.push_back(data->Operation);
      return ++s->calls >= 3 ? 7 : 1;
    };
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, callback, &stop), 7);
    ASSERT_FALSE(stop.operations.empty());
    EXPECT_EQ(stop.operations.front(), 4);
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);
  }
}

TEST_F(RecognitionTest, ArgumentsAndEngineState) {
  EXPECT_EQ(V_OcrPage_Recognize(nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // Automatic zoning is not driven from here yet.
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), VK_ERR_NOT_AVAILABLE);
  AddZones(1);
  OcrPageCharactersRecord wrong = {sizeof(wrong), nullptr, 3};
  EXPECT_EQ(V_OcrPage_SetRecognizedCharacters(page_.page, &wrong), VK_ERR_INVALID_PARAMETER);
  V_OcrEngine_Shutdown(page_.engine.engine);
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrPage_Unrecognize(page_.page), VK_ERR_OCR_NOT_STARTED);
  V_OcrEngine_StartupA(page_.engine.engine, nullptr, nullptr);
}

}  // namespace
