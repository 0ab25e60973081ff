// The classifier's learning carried along chains of a page's zones: how the
// zones are dealt, page runs with more chains than workers, stops and
// failures inside a chain, and the engine instances' hand-over of their
// adapted templates.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/preproc_instance.h"
#include "OcrEngine.h"
#include "OcrEngineInstance.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "TestPages.h"
#include "ZoneLearningChains.h"

namespace zone_learning_chains_tests {

using vkocr::ZoneLearningChains_Deal;
using Runs = std::vector<std::vector<size_t>>;

struct DealCase {
  const char* name;
  std::vector<int64_t> weights;
  size_t chains;
  Runs runs;
};

TEST(ZoneLearningChains, DealsTheHeaviestZonesFirstToTheLightestChain) {
  const DealCase cases[] = {
      {"no chains", {5, 5}, 0, {}},
      {"no zones", {}, 4, {}},
      {"one chain", {3, 1, 2}, 1, {{0, 1, 2}}},
      {"even, ties to the first chain", {1, 1, 1, 1}, 2, {{0, 2}, {1, 3}}},
      {"more chains than zones", {4, 2}, 4, {{0}, {1}}},
      {"a heavy zone alone", {1, 1, 10, 1, 1}, 3, {{0, 3}, {1, 4}, {2}}},
      {"balanced by weight, read in order", {5, 3, 3, 2, 1}, 2, {{0, 3}, {1, 2, 4}}},
      {"negative weights count as zero", {-5, 2, 2}, 2, {{0, 1}, {2}}},
      {"huge weights", {INT64_MAX, INT64_MAX, 1}, 2, {{0, 2}, {1}}},
  };
  for (const DealCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZoneLearningChains_Deal(c.weights, c.chains), c.runs);
  }
}

TEST(ZoneLearningChains, TheChainCountComesFromTheEnvironmentWithinBounds) {
  ScopedLearningChains restore("");
  unsetenv("VK_OCR_LEARNING_CHAINS");
  EXPECT_EQ(vkocr::ZoneLearningChains_Count(), 4u);
  const struct {
    const char* text;
    size_t count;
  } cases[] = {{"0", 0}, {"3", 3}, {"1000", 64}, {"-2", 4}, {"4x", 4}, {"", 4}};
  for (const auto& c : cases) {
    setenv("VK_OCR_LEARNING_CHAINS", c.text, 1);
    EXPECT_EQ(vkocr::ZoneLearningChains_Count(), c.count) << c.text;
  }
}

class ChainedPageRun : public ::testing::Test {
 protected:
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  // Zones of equal size in reading order, top to bottom.
  void AddZones(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      OcrZoneRecord zone = MakeZone(50, 50 + 100 * i, 450, 130 + 100 * i);
      ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
      pipeline_.script[i] = {L"zone" + std::to_wstring(i)};
    }
  }
  void SetThreads(int32_t threads) { SetRecognitionThreads(page_, threads); }
  // Zones grouped by the chain they ran in, in the order they started.
  std::vector<std::vector<int32_t>> Chains() {
    std::vector<const void*> seen;
    std::vector<std::vector<int32_t>> chains;
    for (int32_t zone : pipeline_.order) {
      const void* chain = pipeline_.chainOf[zone];
      size_t c = 0;
      while (c < seen.size() && seen[c] != chain) ++c;
      if (c == seen.size()) {
        seen.push_back(chain);
        chains.emplace_back();
      }
      chains[c].push_back(zone);
    }
    std::sort(chains.begin(), chains.end());
    return chains;
  }

  ScopedLearningChains count_{"3"};
  OcrTestPage page_{1000, 1000};
  ScriptedPipeline pipeline_;
};

TEST_F(ChainedPageRun, MoreChainsThanWorkersReadEveryChainInReadingOrder) {
  AddZones(8);
  pipeline_.workPerZone = 100000;
  const std::vector<std::vector<int32_t>> expected = {{0, 3, 6}, {1, 4, 7}, {2, 5}};
  for (int32_t threads : {2, 1, 0}) {
    SCOPED_TRACE(threads);
    pipeline_.order.clear();
    pipeline_.threads.clear();
    pipeline_.chainOf.clear();
    pipeline_.peak = 0;
    SetThreads(threads);
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    EXPECT_EQ(Chains(), expected);
    if (threads == 2) {
      EXPECT_LE(pipeline_.peak.load(), 2);
    }
    // A chain runs on one thread at a time, zone after zone.
    for (const std::vector<int32_t>& chain : expected) {
      EXPECT_NE(pipeline_.chainOf[chain[0]], nullptr);
      std::set<std::thread::id> on;
      for (size_t i = 0; i < pipeline_.order.size(); ++i)
        if (pipeline_.chainOf[pipeline_.order[i]] == pipeline_.chainOf[chain[0]]) on.insert(pipeline_.threads[i]);
      EXPECT_EQ(on.size(), 1u);
    }
    for (int32_t z = 0; z < 8; ++z) {
      wchar_t* text = nullptr;
      int32_t length = 0;
      ASSERT_EQ(V_OcrPage_GetText(page_.page, z, &text, &length), 1);
      EXPECT_EQ(std::wstring(text, length), L"zone" + std::to_wstring(z) + L"\r\n");
      V_OcrMemory_Free(text);
    }
  }
}

TEST_F(ChainedPageRun, AFailureOrAStopEndsTheChainsWithoutReadingOn) {
  AddZones(6);
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    SetThreads(threads);
    pipeline_.order.clear();
    pipeline_.failZone = 0;  // the first zone of the chain {0, 3}
    pipeline_.failStatus = -1771;
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), -1771);
    for (int32_t zone : pipeline_.order) EXPECT_NE(zone, 3);
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);

    pipeline_.failZone = -1;
    pipeline_.workPerZone = 50000;
    int calls = 0;
    auto callback = [](const OcrProgressData*, void* user) -> int32_t { return ++*static_cast<int*>(user) >= 3 ? 7 : 1; };
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, callback, &calls), 7);
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);
  }
}

TEST_F(ChainedPageRun, NoChainsLeaveEveryZoneToLearnAlone) {
  ScopedLearningChains off("0");
  AddZones(4);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  ASSERT_EQ(pipeline_.chainOf.size(), 4u);
  for (const auto& zone : pipeline_.chainOf) EXPECT_EQ(zone.second, nullptr);
}

TEST(ZoneLearningChains, InstancesHandTheirAdaptedTemplatesAlongAChain) {
  OcrTestEngine engine(nullptr, false);
  ASSERT_EQ(V_OcrEngine_StartupA(engine.engine, nullptr, OcrTestLanguageDataDir()), 1);
  auto* ocr = reinterpret_cast<vkocr::OcrEngine*>(engine.engine);
  PreProcInstance *first = nullptr, *second = nullptr, *micr = nullptr;
  ASSERT_EQ(vkocr::OcrEngine_CreateEngineInstance(ocr, &first, 0, 0, 0, 0), 1);
  ASSERT_EQ(vkocr::OcrEngine_CreateEngineInstance(ocr, &second, 0, 0, 0, 0), 1);
  ASSERT_EQ(vkocr::OcrEngine_CreateEngineInstance(ocr, &micr, 0, 1, 0, 0), 1);

  EXPECT_EQ(first->TakeAdaptedTemplates(nullptr), VK_ERR_INVALID_PARAMETER);
  PREPROC_ADAPTED_STATE* state = nullptr;
  ASSERT_EQ(first->TakeAdaptedTemplates(&state), 1);
  ASSERT_NE(state, nullptr);
  PREPROC_ADAPTED_STATE* again = reinterpret_cast<PREPROC_ADAPTED_STATE*>(&engine);
  EXPECT_EQ(first->TakeAdaptedTemplates(&again), 1);
  EXPECT_EQ(again, nullptr);  // taken out: the instance has none left

  // Another mode's instance refuses it and the caller keeps it.
  EXPECT_EQ(micr->GiveAdaptedTemplates(state), 0);
  EXPECT_EQ(second->GiveAdaptedTemplates(nullptr), 0);
  ASSERT_EQ(second->GiveAdaptedTemplates(state), 1);
  {
    vkocr::ZoneLearningChain chain;
    EXPECT_EQ(chain.Take(), nullptr);
    PREPROC_ADAPTED_STATE* taken = nullptr;
    ASSERT_EQ(second->TakeAdaptedTemplates(&taken), 1);
    ASSERT_NE(taken, nullptr);
    chain.Keep(taken);
    chain.Keep(taken);  // the same state again changes nothing
    PREPROC_ADAPTED_STATE* handed = chain.Take();
    EXPECT_EQ(handed, taken);
    ASSERT_EQ(first->GiveAdaptedTemplates(handed), 1);
    ASSERT_EQ(first->TakeAdaptedTemplates(&taken), 1);
    chain.Keep(taken);
    // A later state replaces the held one, which is freed; the chain frees the last.
    ASSERT_EQ(second->TakeAdaptedTemplates(&taken), 1);
    if (taken) chain.Keep(taken);
  }
  PreProcInstance::FreeAdaptedTemplates(nullptr);
  vkocr::OcrEngine_DestroyEngineInstance(micr);
  vkocr::OcrEngine_DestroyEngineInstance(second);
  vkocr::OcrEngine_DestroyEngineInstance(first);
}

}  // namespace zone_learning_chains_tests
