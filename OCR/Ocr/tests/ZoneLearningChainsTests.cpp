// The classifier's learning carried along chains of a page's zones: how the
// zones are dealt, page runs with more chains than workers, stops and
// failures inside a chain, and the engine instances' hand-over of their
// adapted templates.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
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
#include "vkkrn_threads.h"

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

// Zones of equal size in reading order, top to bottom; zone N reads "zoneN".
void AddScriptedZones(OcrTestPage& page, ScriptedPipeline& pipeline, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    OcrZoneRecord zone = MakeZone(50, 50 + 100 * i, 450, 130 + 100 * i);
    ASSERT_EQ(V_OcrPage_AddZoneA(page.page, &zone), 1);
    pipeline.script[i] = {L"zone" + std::to_wstring(i)};
  }
}

// Every one of the zones reads its script's text.
void ExpectScriptedTexts(OcrTestPage& page, int32_t count) {
  for (int32_t z = 0; z < count; ++z) {
    wchar_t* text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(V_OcrPage_GetText(page.page, z, &text, &length), 1);
    EXPECT_EQ(std::wstring(text, length), L"zone" + std::to_wstring(z) + L"\r\n");
    V_OcrMemory_Free(text);
  }
}

class ChainedPageRun : public ::testing::Test {
 protected:
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  void AddZones(int32_t count) { AddScriptedZones(page_, pipeline_, count); }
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
  // The largest zone (the first of equal ones) is read first, alone.
  const std::vector<std::vector<int32_t>> expected = {{0}, {1, 4, 7}, {2, 5}, {3, 6}};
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
    ExpectScriptedTexts(page_, 8);
  }
}

TEST_F(ChainedPageRun, TheLargestZoneIsReadFirstAloneAndTheOthersInChains) {
  for (int32_t i = 0; i < 5; ++i) {
    // Zone 2 twice as tall as the others.
    OcrZoneRecord zone = MakeZone(50, 50 + 150 * i, 450, (i == 2 ? 210 : 130) + 150 * i);
    ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
    pipeline_.script[i] = {L"zone" + std::to_wstring(i)};
  }
  const std::vector<std::vector<int32_t>> expected = {{0, 4}, {1}, {2}, {3}};
  for (int32_t threads : {2, 1}) {
    SCOPED_TRACE(threads);
    pipeline_.order.clear();
    pipeline_.chainOf.clear();
    SetThreads(threads);
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    ASSERT_FALSE(pipeline_.order.empty());
    EXPECT_EQ(pipeline_.order.front(), 2);
    EXPECT_EQ(Chains(), expected);
    ExpectScriptedTexts(page_, 5);
  }
  // One chain reads every zone in reading order, none apart.
  ScopedLearningChains one("1");
  pipeline_.order.clear();
  pipeline_.chainOf.clear();
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_EQ(pipeline_.order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Chains(), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3, 4}}));
}

TEST_F(ChainedPageRun, AFailureOrAStopEndsTheChainsWithoutReadingOn) {
  AddZones(6);
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    SetThreads(threads);
    pipeline_.order.clear();
    pipeline_.failZone = 0;  // the zone read first, alone: no other zone reads after it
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

TEST(ZoneLearningChains, EachZoneLearnsInItsTurn) {
  // A later zone waits for the turns before its own.
  {
    vkocr::ZoneLearningChain chain;
    PREPROC_ADAPTED_STATE* state = nullptr;
    ASSERT_TRUE(chain.TakeInTurn(0, &state));
    std::atomic<bool> second{false};
    std::thread later([&] {
      PREPROC_ADAPTED_STATE* mine = nullptr;
      EXPECT_TRUE(chain.TakeInTurn(1, &mine));
      second = true;
      chain.Keep(mine);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second.load());
    EXPECT_EQ(chain.TurnsEnded(), 0u);
    chain.Keep(state);
    later.join();
    EXPECT_TRUE(second.load());
    EXPECT_EQ(chain.TurnsEnded(), 2u);
  }
  // Zones that never learn may end out of order; the count runs up to the
  // first turn that has not ended, and an ended turn stays ended.
  const struct {
    const char* name;
    std::vector<size_t> ends;
    std::vector<size_t> counts;  // TurnsEnded after each end
  } cases[] = {
      {"in order", {0, 1, 2}, {1, 2, 3}},
      {"the last first", {2, 1, 0}, {0, 0, 3}},
      {"a gap filled", {0, 2, 3, 1}, {1, 1, 1, 4}},
      {"ended twice", {0, 0, 1}, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vkocr::ZoneLearningChain chain;
    for (size_t i = 0; i < c.ends.size(); ++i) {
      chain.EndTurn(c.ends[i], false);
      EXPECT_EQ(chain.TurnsEnded(), c.counts[i]) << i;
    }
  }
  // A failed zone breaks the chain: a zone waiting for its turn, and every
  // later one, takes nothing.
  {
    vkocr::ZoneLearningChain chain;
    PREPROC_ADAPTED_STATE* state = nullptr;
    ASSERT_TRUE(chain.TakeInTurn(0, &state));
    std::atomic<int> answer{-1};
    std::thread waiting([&] {
      PREPROC_ADAPTED_STATE* mine = reinterpret_cast<PREPROC_ADAPTED_STATE*>(&answer);
      answer = chain.TakeInTurn(1, &mine) ? 1 : 0;
      EXPECT_EQ(mine, nullptr);
    });
    chain.EndTurn(0, true);
    waiting.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(chain.TakeInTurn(2, &state));
  }
}

TEST(ZoneLearningChains, FollowersStartWhenTheFirstTurnOfTheirLeadEnds) {
  for (bool failed : {false, true}) {
    SCOPED_TRACE(failed);
    vkocr::ZoneLearningChain lead, first, second;
    lead.HandFirstTurnTo({&first, &second});
    EXPECT_EQ(first.TurnsEnded(), 0u);
    PREPROC_ADAPTED_STATE* state = nullptr;
    ASSERT_TRUE(lead.TakeInTurn(0, &state));
    // A follower's first zone (turn 1) waits for the lead's first turn.
    std::atomic<int> answer{-1};
    std::thread waiting([&] {
      PREPROC_ADAPTED_STATE* mine = nullptr;
      answer = first.TakeInTurn(1, &mine) ? 1 : 0;
      if (answer == 1) first.Keep(mine);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answer.load(), -1);
    if (failed)
      lead.EndTurn(0, true);
    else
      lead.Keep(state);
    waiting.join();
    EXPECT_EQ(answer.load(), failed ? 0 : 1);
    EXPECT_EQ(second.TurnsEnded(), 1u);
    EXPECT_EQ(second.TakeInTurn(1, &state), !failed);
    // The lead's later turns hand on nothing more.
    lead.EndTurn(1, false);
    EXPECT_EQ(first.TurnsEnded(), failed ? 1u : 2u);
  }
}

// Learns as the library's own pipeline does: a zone is prepared, waits for
// its turn in its chain, reads and learns, and ends its turn.
class TurnTakingPipeline : public ScriptedPipeline {
 public:
  bool PreparesChainZonesAhead() const override { return true; }
  int32_t waiter = -1, waitFor = -1;  // zone waiter reads once zone waitFor has started
  std::mutex turns;
  std::condition_variable startedOne;
  std::set<int32_t> started;
  std::map<const void*, std::vector<int32_t>> learnt;  // each chain's zones, in the order they read
  std::map<const void*, int> reading;
  std::vector<int32_t> refused;
  std::vector<int32_t> learntInOrder;  // every chain's zones, in the order they began to learn
  bool overlapped = false;  // a chain read two zones at once
  bool sawWaitFor = false;

  int32_t RecognizeZone(vkocr::ZoneRecognitionJob& job) override {
    {
      std::lock_guard<std::mutex> hold(turns);
      started.insert(job.zoneIndex);
      startedOne.notify_all();
    }
    if (job.zoneIndex == waiter) {
      std::unique_lock<std::mutex> hold(turns);
      sawWaitFor = startedOne.wait_for(hold, std::chrono::seconds(5), [&] { return started.count(waitFor) > 0; });
    }
    vkocr::ZoneLearningChain* chain = job.learning;
    if (!chain) return ScriptedPipeline::RecognizeZone(job);
    PREPROC_ADAPTED_STATE* state = nullptr;
    if (!chain->TakeInTurn(job.learningTurn, &state)) {
      std::lock_guard<std::mutex> hold(turns);
      refused.push_back(job.zoneIndex);
      return 1;
    }
    {
      std::lock_guard<std::mutex> hold(turns);
      if (reading[chain]++ != 0) overlapped = true;
      learnt[chain].push_back(job.zoneIndex);
      learntInOrder.push_back(job.zoneIndex);
    }
    const int32_t status = ScriptedPipeline::RecognizeZone(job);
    {
      std::lock_guard<std::mutex> hold(turns);
      --reading[chain];
    }
    if (status != 1) chain->EndTurn(job.learningTurn, true);
    chain->Keep(state);
    return status;
  }
};

// Two workers at least: a chain's next zone can start beside the one before.
bool AheadPageRun_SeveralCores() { return VKThreadToolsManaged::GetCoreCount() >= 2; }

class AheadPageRun : public ::testing::Test {
 protected:
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  void AddZones(int32_t count) { AddScriptedZones(page_, pipeline_, count); }
  std::vector<std::vector<int32_t>> Learnt() {
    std::vector<std::vector<int32_t>> chains;
    for (const auto& chain : pipeline_.learnt) chains.push_back(chain.second);
    std::sort(chains.begin(), chains.end());
    return chains;
  }
  static bool SeveralCores() { return AheadPageRun_SeveralCores(); }

  ScopedLearningChains count_{"3"};
  OcrTestPage page_{1000, 1000};
  TurnTakingPipeline pipeline_;
};

TEST_F(AheadPageRun, ChainZonesStartAheadAndLearnInReadingOrder) {
  AddZones(8);
  pipeline_.workPerZone = 20000;
  // The largest zone (the first of equal ones) is read first, alone.
  const std::vector<std::vector<int32_t>> expected = {{0}, {1, 4, 7}, {2, 5}, {3, 6}};
  for (int32_t threads : {0, 2, 1}) {
    SCOPED_TRACE(threads);
    pipeline_.learnt.clear();
    pipeline_.started.clear();
    pipeline_.overlapped = false;
    pipeline_.sawWaitFor = false;
    // The first zone of a chain reads only once the chain's next zone has
    // started: a run that kept a chain on one worker would wait 5 s here.
    const bool ahead = threads != 1 && SeveralCores();
    pipeline_.waiter = ahead ? 1 : -1;
    pipeline_.waitFor = 4;
    SetRecognitionThreads(page_, threads);
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    EXPECT_EQ(Learnt(), expected);
    EXPECT_FALSE(pipeline_.overlapped);
    if (ahead) EXPECT_TRUE(pipeline_.sawWaitFor);
    ExpectScriptedTexts(page_, 8);
  }
}

TEST_F(AheadPageRun, OtherChainsArePreparedWhileTheLargestZoneIsReadAndLearnAfterIt) {
  if (!SeveralCores()) GTEST_SKIP() << "one core: no zone starts ahead";
  AddZones(6);
  SetRecognitionThreads(page_, 0);
  // The largest zone reads only once another chain's first zone has
  // started: a run that read it alone first would wait 5 s here.
  pipeline_.waiter = 0;
  pipeline_.waitFor = 1;
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  EXPECT_TRUE(pipeline_.sawWaitFor);
  ASSERT_FALSE(pipeline_.learntInOrder.empty());
  EXPECT_EQ(pipeline_.learntInOrder.front(), 0);
  EXPECT_FALSE(pipeline_.overlapped);
  ExpectScriptedTexts(page_, 6);
}

TEST_F(AheadPageRun, AFailureStopsTheZoneWaitingForItsTurn) {
  if (!SeveralCores()) GTEST_SKIP() << "one core: no zone starts ahead";
  AddZones(6);
  SetRecognitionThreads(page_, 0);
  pipeline_.waiter = 1;  // chain {1, 4} after the first zone: zone 4 waits for zone 1, which fails
  pipeline_.waitFor = 4;
  pipeline_.failZone = 1;
  pipeline_.failStatus = -1771;
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), -1771);
  EXPECT_TRUE(pipeline_.sawWaitFor);
  EXPECT_EQ(pipeline_.refused, std::vector<int32_t>{4});
  for (const auto& chain : pipeline_.learnt)
    EXPECT_EQ(std::count(chain.second.begin(), chain.second.end(), 4), 0);
  int32_t recognized = 1;
  V_OcrPage_IsRecognized(page_.page, &recognized);
  EXPECT_EQ(recognized, 0);
}

// Leaves the end of each zone's reading (here: its characters) to the run,
// as the library's own pipeline does once a chain zone's turn has ended.
class EndLeavingPipeline : public TurnTakingPipeline {
 public:
  std::atomic<int> asked{0}, left{0}, ran{0}, dropped{0};
  int32_t endWaiter = -1, endWaitFor = -1;  // the waiter's end runs once zone endWaitFor has learnt
  bool endSawWaitFor = false;
  int32_t failEnd = -1, failEndStatus = -1;

  struct End final : vkocr::ZoneFinish {
    EndLeavingPipeline* pipeline = nullptr;
    vkocr::ZoneRecognitionJob* job = nullptr;
    std::vector<OcrCharacterRecord> characters;
    int32_t words = 0;
    bool ran = false;
    int32_t Run() override {
      ran = true;
      ++pipeline->ran;
      if (job->zoneIndex == pipeline->endWaiter) pipeline->endSawWaitFor = pipeline->WaitUntilLearnt();
      if (job->zoneIndex == pipeline->failEnd) return pipeline->failEndStatus;
      job->characters = characters;
      job->wordCount = words;
      return 1;
    }
    ~End() override {
      if (!ran) ++pipeline->dropped;
    }
  };

  int32_t RecognizeZoneInTurn(vkocr::ZoneRecognitionJob& job, std::unique_ptr<vkocr::ZoneFinish>* rest) override {
    ++asked;
    rest->reset();
    const int32_t status = RecognizeZone(job);
    if (status != 1) return status;
    std::unique_ptr<End> end(new End);
    end->pipeline = this;
    end->job = &job;
    end->characters.swap(job.characters);
    end->words = job.wordCount;
    job.wordCount = 0;
    ++left;
    *rest = std::move(end);
    return 1;
  }

  bool WaitUntilLearnt() {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> hold(turns);
        for (const auto& chain : learnt)
          if (std::count(chain.second.begin(), chain.second.end(), endWaitFor)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

class EndLeavingPageRun : public ::testing::Test {
 protected:
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  void AddZones(int32_t count) { AddScriptedZones(page_, pipeline_, count); }
  ScopedLearningChains count_{"3"};
  OcrTestPage page_{1000, 1000};
  EndLeavingPipeline pipeline_;
};

TEST_F(EndLeavingPageRun, ChainZonesLeaveTheirEndsAndTheChainGoesOn) {
  AddZones(8);  // zone 0 alone, then chains {1, 4, 7}, {2, 5}, {3, 6}: four zones before a chain's last
  pipeline_.workPerZone = 20000;
  for (int32_t threads : {0, 2, 1}) {
    SCOPED_TRACE(threads);
    pipeline_.learnt.clear();
    pipeline_.asked = pipeline_.left = pipeline_.ran = pipeline_.dropped = 0;
    pipeline_.endSawWaitFor = false;
    // Zone 1's end waits until zone 4 of its chain has learnt: a run that
    // read a zone's end before the chain's next turn would wait 5 s here.
    const bool threaded = threads != 1 && AheadPageRun_SeveralCores();
    pipeline_.endWaiter = threaded ? 1 : -1;
    pipeline_.endWaitFor = 4;
    SetRecognitionThreads(page_, threads);
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    ExpectScriptedTexts(page_, 8);
    EXPECT_EQ(pipeline_.asked.load(), threaded ? 4 : 0);
    EXPECT_EQ(pipeline_.ran.load(), pipeline_.left.load());
    EXPECT_EQ(pipeline_.dropped.load(), 0);
    if (threaded) EXPECT_TRUE(pipeline_.endSawWaitFor);
  }
}

TEST_F(EndLeavingPageRun, AFailingEndFailsTheRunAndEndsNotReadAreDropped) {
  if (!AheadPageRun_SeveralCores()) GTEST_SKIP() << "one core: no run is threaded";
  AddZones(8);
  SetRecognitionThreads(page_, 0);
  const struct {
    const char* name;
    int32_t failEnd, failZone;
  } cases[] = {{"an end fails", 4, -1}, {"a later zone fails", -1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipeline_.asked = pipeline_.left = pipeline_.ran = pipeline_.dropped = 0;
    pipeline_.failEnd = c.failEnd;
    pipeline_.failEndStatus = -1772;
    pipeline_.failZone = c.failZone;
    pipeline_.failStatus = -1771;
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), c.failEnd >= 0 ? -1772 : -1771);
    // Every end left was read or dropped, none twice.
    EXPECT_EQ(pipeline_.ran.load() + pipeline_.dropped.load(), pipeline_.left.load());
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);
  }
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
  // A copy goes to another instance beside the original.
  {
    PREPROC_ADAPTED_STATE* original = nullptr;
    ASSERT_EQ(second->TakeAdaptedTemplates(&original), 1);
    ASSERT_NE(original, nullptr);
    PREPROC_ADAPTED_STATE* copy = reinterpret_cast<PREPROC_ADAPTED_STATE*>(&engine);
    EXPECT_EQ(PreProcInstance::CopyAdaptedTemplates(nullptr, &copy), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(PreProcInstance::CopyAdaptedTemplates(original, nullptr), VK_ERR_INVALID_PARAMETER);
    ASSERT_EQ(PreProcInstance::CopyAdaptedTemplates(original, &copy), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(micr->GiveAdaptedTemplates(copy), 0);  // the copy keeps the original's mode
    ASSERT_EQ(first->GiveAdaptedTemplates(copy), 1);
    ASSERT_EQ(second->GiveAdaptedTemplates(original), 1);
  }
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
  // The chain's last zone frees the learning once every turn has ended and
  // none holds it; else it stays (for a zone still to learn, or the destructor).
  const struct {
    const char* name;
    std::vector<size_t> ends;  // turns ended before the release after turn 2
    bool taken;                // a zone holds the learning
    bool freed;
  } releases[] = {
      {"every turn ended", {0, 1, 2}, false, true},
      {"the last ended first", {2}, false, false},
      {"a turn still open", {0, 2}, false, false},
      {"taken", {0, 1, 2}, true, false},
  };
  for (const auto& r : releases) {
    SCOPED_TRACE(r.name);
    vkocr::ZoneLearningChain chain;
    PreProcInstance* fresh = nullptr;
    ASSERT_EQ(vkocr::OcrEngine_CreateEngineInstance(ocr, &fresh, 0, 0, 0, 0), 1);
    PREPROC_ADAPTED_STATE* learnt = nullptr;
    const int32_t took = fresh->TakeAdaptedTemplates(&learnt);
    vkocr::OcrEngine_DestroyEngineInstance(fresh);
    ASSERT_EQ(took, 1);
    ASSERT_NE(learnt, nullptr);
    chain.Keep(learnt);
    for (size_t turn : r.ends) chain.EndTurn(turn, false);
    PREPROC_ADAPTED_STATE* held = r.taken ? chain.Take() : nullptr;
    chain.ReleaseAfter(2);
    if (r.taken) {
      EXPECT_EQ(held, learnt);
      chain.Keep(held);
    } else {
      PREPROC_ADAPTED_STATE* left = chain.Take();
      EXPECT_EQ(left == nullptr, r.freed);
      chain.Keep(left);
    }
  }
  PreProcInstance::FreeAdaptedTemplates(nullptr);
  vkocr::OcrEngine_DestroyEngineInstance(micr);
  vkocr::OcrEngine_DestroyEngineInstance(second);
  vkocr::OcrEngine_DestroyEngineInstance(first);
}

}  // namespace zone_learning_chains_tests
