// The page's classifier learning handed from zone to zone: turns in reading
// order whatever thread reaches them first, skipped turns, and the engine
// instances' hand-over of their adapted templates.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Engine/preproc_instance.h"
#include "OcrEngine.h"
#include "OcrEngineInstance.h"
#include "OcrTestEngine.h"
#include "ZoneLearningRelay.h"

using vkocr::ZoneLearningRelay;

TEST(ZoneLearningRelay, TurnsRunInReadingOrderWhoeverStartsFirst) {
  constexpr int kTurns = 6;
  ZoneLearningRelay relay(kTurns);
  std::mutex guard;
  std::vector<int> order;
  std::vector<std::thread> threads;
  // The last turns start first; turn 2 reads nothing and only skips.
  for (int turn = kTurns - 1; turn >= 0; --turn)
    threads.emplace_back([&, turn] {
      if (turn == 2) {
        relay.Skip(turn);
        return;
      }
      EXPECT_EQ(relay.Await(turn), nullptr);
      {
        std::lock_guard<std::mutex> hold(guard);
        order.push_back(turn);
      }
      relay.Pass(turn, nullptr);
      relay.Skip(turn);  // the run's skip after a pass changes nothing
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5}));
}

TEST(ZoneLearningRelay, TurnsOutsideTheRunNeverWait) {
  ZoneLearningRelay relay(2);
  EXPECT_EQ(relay.Await(-1), nullptr);
  EXPECT_EQ(relay.Await(2), nullptr);
  relay.Skip(7);
  relay.Pass(-3, nullptr);
  relay.Skip(0);
  EXPECT_EQ(relay.Await(0), nullptr);  // passed already: nothing to wait for
  EXPECT_EQ(relay.Await(1), nullptr);
  relay.Pass(1, nullptr);
}

TEST(ZoneLearningRelay, InstancesHandTheirAdaptedTemplatesOn) {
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
  // The set goes on through a relay and the one left over is freed with it.
  {
    ZoneLearningRelay relay(2);
    ASSERT_EQ(relay.Await(0), nullptr);
    PREPROC_ADAPTED_STATE* taken = nullptr;
    ASSERT_EQ(second->TakeAdaptedTemplates(&taken), 1);
    ASSERT_NE(taken, nullptr);
    relay.Pass(0, taken);
    PREPROC_ADAPTED_STATE* handed = relay.Await(1);
    EXPECT_EQ(handed, taken);
    ASSERT_EQ(first->GiveAdaptedTemplates(handed), 1);
    ASSERT_EQ(first->TakeAdaptedTemplates(&taken), 1);
    relay.Pass(1, taken);
  }
  PreProcInstance::FreeAdaptedTemplates(nullptr);
  vkocr::OcrEngine_DestroyEngineInstance(micr);
  vkocr::OcrEngine_DestroyEngineInstance(second);
  vkocr::OcrEngine_DestroyEngineInstance(first);
}
