// Page recognition through a scripted pipeline: the run's order, threads,
// failures, stops, statistics and the characters the page keeps.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "TestPages.h"
#include "vkkrn_text.h"
#include "vkkrn_threads.h"
#include "vkocr.h"

namespace {

// Shared set-up for tests that replace the reading of pixels with scripted words. A test adds
// zones, scripts the words for each zone index, picks a thread count and recognises the page. It
// then compares what the pipeline noted, such as zone order, threads and call count, with what the
// page gives back through the public calls.
class RecognitionTest : public ::testing::Test {
 protected:
  // The pipeline is handed over by address, so it has to stay alive for as long as the page is
  // being recognised.
  void SetUp() override { vkocr::OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_); }
  // Scripts are keyed from index 0, so the page must have no zones yet, or words and zones no
  // longer match. Zone 3, for example, spans 50,290 to 270,350: 220 wide, 60 high and 20 pixels
  // below zone 2. A failed ASSERT in here leaves only this helper, and the calling test runs on.
  void AddZones(int32_t count, int32_t type = OcrZoneType_Text) {
    // Zone i is 100 + 40 i pixels wide, so later zones are larger.
    for (int32_t i = 0; i < count; ++i) {
      OcrZoneRecord zone = MakeZone(50, 50 + 80 * i, 150 + 40 * i, 110 + 80 * i, type);
      ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
      pipeline_.script[i] = {L"zone" + std::to_wstring(i)};
    }
  }
  // With 1 the zones are read on the calling thread; with 0 the run may use as many threads as
  // there are cores.
  void SetThreads(int32_t threads) { SetRecognitionThreads(page_, threads); }
  // Joins the bare character codes and puts nothing at word ends, so the words "ab" and "zz" would
  // come back as "abzz". V_OcrPage_GetText is the call that adds spaces and line ends.
  std::wstring ZoneText(const OcrPageCharactersRecord& record, uint32_t zone) {
    std::wstring text;
    for (uint32_t c = 0; c < record.Zones[zone].Count; ++c) text += wchar_t(record.Zones[zone].Characters[c].Code);
    return text;
  }

  OcrTestPage page_{1000, 1000};
  ScriptedPipeline pipeline_;
};

TEST(RecognitionWithoutPipeline, TheBuiltInPipelineReadsABlankZoneAsEmpty) {
  OcrTestPage page(400, 400);
  OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
  ASSERT_EQ(V_OcrPage_AddZoneA(page.page, &zone), 1);
  EXPECT_EQ(V_OcrPage_Recognize(page.page, nullptr, nullptr), 1);
  int32_t recognized = 0;
  EXPECT_EQ(V_OcrPage_IsRecognized(page.page, &recognized), 1);
  EXPECT_EQ(recognized, 1);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page.page, &characters), 1);
  // The empty zone still has its entry in the record, so zone indexes and record indexes stay
  // aligned.
  ASSERT_EQ(characters.Count, 1u);
  EXPECT_EQ(characters.Zones[0].Count, 0u);
  V_OcrPage_FreePageCharacters(&characters);
}

TEST_F(RecognitionTest, OneThreadRunsZonesInOrderOnTheCallingThread) {
  ScopedLearningChains alone("0");  // the order of zones that learn alone
  AddZones(4);
  SetThreads(1);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  // Index order holds although the later zones are larger: a run on one thread does not sort by
  // size.
  EXPECT_EQ(pipeline_.order, (std::vector<int32_t>{0, 1, 2, 3}));
  for (auto id : pipeline_.threads) EXPECT_EQ(id, std::this_thread::get_id());
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 4u);
  for (uint32_t z = 0; z < 4; ++z) EXPECT_EQ(ZoneText(characters, z), L"zone" + std::to_wstring(z));
  EXPECT_EQ(V_OcrPage_FreePageCharacters(&characters), 1);
  OcrRecognizeStatistics statistics = {sizeof(statistics), 0, 0, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizeStatistics(page_.page, &statistics), 1);
  // Four zones of five characters each, "zone0" to "zone3", make 20 characters, and one word per
  // zone makes 4 words.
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
  ScopedLearningChains alone("0");  // the order of zones that learn alone
  AddZones(6);
  // This zone is 400 by 70, or 28000 pixels, against 300 by 60, or 18000, for the largest text
  // zone. By size alone it would start first, so its place at the end can only come from its type.
  OcrZoneRecord icr = MakeZone(500, 50, 900, 120, OcrZoneType_Icr);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &icr), 1);  // the largest zone
  pipeline_.script[6] = {L"hand"};
  pipeline_.workPerZone = 200000;
  SetThreads(2);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  ASSERT_EQ(pipeline_.order.size(), 7u);
  EXPECT_EQ(pipeline_.order.back(), 6);
  // The handwriting zone is read by the thread that called V_OcrPage_Recognize, not by a pool
  // worker.
  EXPECT_EQ(pipeline_.threads.back(), std::this_thread::get_id());
  // Largest text zones first. A worker records a zone after taking it, and
  // may be preempted in between, so the order across the two workers can
  // shift; each worker's own zones still start largest first.
  for (size_t i = 0; i + 1 < 6; ++i)
    for (size_t j = i + 1; j < 6; ++j)
      if (pipeline_.threads[i] == pipeline_.threads[j])
        EXPECT_GT(pipeline_.order[i], pipeline_.order[j]) << "starts " << i << " and " << j;
  // This is an upper bound only: a run in which the zones never overlapped would pass it too.
  EXPECT_LE(pipeline_.peak.load(), 2);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 7u);
  // Results are stored by zone index, whatever order the zones were started or finished in.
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
  // Each of the eight zones is read once; a zone taken by two workers would raise the count.
  EXPECT_EQ(pipeline_.calls.load(), 8);
}

// Every pool worker recognises a page of more zones than there are workers,
// and one page more is queued behind them: the zones queued by each page
// find no free worker, so each page must read its own.
TEST(RecognitionOnAFullPool, PagesRecognisedFromEveryPoolWorkerFinish) {
  const int32_t workers = VKThreadToolsManaged::GetCoreCount();
  // On four cores this gives 5 pages of 7 zones each. The pages alone occupy all the workers, so a
  // page that merely waited for its queued zones would wait for workers that are themselves
  // waiting.
  const int32_t pages = workers + 1, zones = workers + 3;
  // One page with its own engine and pipeline, and the state its pool entry needs. The mutex,
  // condition variable and counter are shared by all runs and live on the test's stack, so the
  // test must not return while a run is still going.
  struct Run {
    std::unique_ptr<OcrTestPage> page;
    ScriptedPipeline pipeline;
    int32_t status = 0;
    std::mutex* mutex;
    std::condition_variable* done;
    int32_t* left;
  };
  std::mutex mutex;
  std::condition_variable done;
  int32_t left = pages;
  // Each run is allocated separately because the engine keeps the address of its pipeline and the
  // pool gets the address of the run. Growing the vector moves the pointers but not the runs.
  std::vector<std::unique_ptr<Run>> runs;
  for (int32_t p = 0; p < pages; ++p) {
    runs.emplace_back(new Run);
    Run& run = *runs.back();
    run.page.reset(new OcrTestPage(1000, 1000));
    run.mutex = &mutex;
    run.done = &done;
    run.left = &left;
    vkocr::OcrEngine_SetRecognitionPipeline(run.page->engine.engine, &run.pipeline);
    ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(run.page->engine.settings, "Recognition.Threading.MaximumThreads", 0), 1);
    for (int32_t z = 0; z < zones; ++z) {
      OcrZoneRecord zone = MakeZone(50, 50 + 40 * z, 250 + 20 * z, 80 + 40 * z);
      ASSERT_EQ(V_OcrPage_AddZoneA(run.page->page, &zone), 1);
      // The text names both page and zone, such as "p3z2", so a result that lands in the wrong
      // zone or on the wrong page shows up.
      run.pipeline.script[z] = {L"p" + std::to_wstring(p) + L"z" + std::to_wstring(z)};
    }
    run.pipeline.workPerZone = 100000;
  }
  // The status is stored before the lock is taken, so the test sees it once it has seen the
  // counter reach zero. Notifying while the lock is held keeps the test from waking up, returning
  // and destroying the condition variable during the call.
  auto entry = [](void* context) -> int {
    Run* run = static_cast<Run*>(context);
    run->status = V_OcrPage_Recognize(run->page->page, nullptr, nullptr);
    std::lock_guard<std::mutex> hold(*run->mutex);
    --*run->left;
    run->done->notify_all();
    return 0;
  };
  for (auto& run : runs) ASSERT_EQ(VKThreadPool::QueueUserWorkItem(entry, run.get(), 0), 1);
  std::unique_lock<std::mutex> hold(mutex);
  // The condition is checked before the first wait and after each wake-up, so pages that finish
  // early and spurious wake-ups are both handled.
  if (!done.wait_for(hold, std::chrono::seconds(120), [&] { return left == 0; })) {
    // The pages are still in use by the stuck workers: end here, not in a crash.
    ADD_FAILURE() << left << " of " << pages << " pages never finished on a pool of " << workers;
    // _Exit does not flush the C streams, so without this the failure just reported could be lost.
    fflush(nullptr);
    std::_Exit(1);
  }
  hold.unlock();
  for (int32_t p = 0; p < pages; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(runs[p]->status, 1);
    EXPECT_EQ(runs[p]->pipeline.calls.load(), zones);
    for (int32_t z = 0; z < zones; ++z) {
      // Reset for each zone, because V_OcrPage_GetText appends to the text it is given.
      wchar_t* text = nullptr;
      int32_t length = 0;
      ASSERT_EQ(V_OcrPage_GetText(runs[p]->page->page, z, &text, &length), 1);
      EXPECT_EQ(std::wstring(text, length), L"p" + std::to_wstring(p) + L"z" + std::to_wstring(z) + L"\r\n");
      V_OcrMemory_Free(text);
    }
  }
}

TEST_F(RecognitionTest, AFailingZoneEndsTheRunWithItsStatus) {
  for (int32_t threads : {1, 0}) {
    SCOPED_TRACE(threads);
    // Without this the second pass would add five zones behind the first five, while the scripts
    // still went to indexes 0 to 4.
    V_OcrPage_ClearZones(page_.page);
    AddZones(5);
    SetThreads(threads);
    // A first good run leaves results that the failed one must clear.
    pipeline_.failZone = -1;
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    pipeline_.failZone = 2;
    // The value only has to be recognisable: the run must return the pipeline's status unchanged,
    // whether the zone failed on the calling thread or on a worker.
    pipeline_.failStatus = -1771;
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), -1771);
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page_.page, &recognized);
    EXPECT_EQ(recognized, 0);
    // The fields start at 9 so that the zero checked below must have been written by the call.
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
      // The first two calls return 1 and let the run go on; the third returns 7, and so would
      // later ones. The run has to give back that 7 itself, not a general code for a stop.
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
  // A blank page without zones is zoned first, finds none, and is recognised empty.
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  uint32_t zones = 9;
  EXPECT_EQ(V_OcrPage_GetZoneCount(page_.page, &zones), 1);
  EXPECT_EQ(zones, 0u);
  int32_t recognized = 0;
  EXPECT_EQ(V_OcrPage_IsRecognized(page_.page, &recognized), 1);
  EXPECT_EQ(recognized, 1);
  AddZones(1);
  // The record claims three zones but has no array for them, so it must be refused before anything
  // is read through the null pointer.
  OcrPageCharactersRecord wrong = {sizeof(wrong), nullptr, 3};
  EXPECT_EQ(V_OcrPage_SetRecognizedCharacters(page_.page, &wrong), VK_ERR_INVALID_PARAMETER);
  V_OcrEngine_Shutdown(page_.engine.engine);
  EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrPage_Unrecognize(page_.page), VK_ERR_OCR_NOT_STARTED);
  // Started again so that the fixture is torn down with a running engine, as in the other tests.
  V_OcrEngine_StartupA(page_.engine.engine, nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(RecognitionTest, TheBlackListIsTheSameOnEveryRun) {
  AddZones(1);
  page_.page->BlackList() = {{100, 100, 200, 150}, {300, 40, 330, 90}};
  // One run would not be enough. A list that grew with each run would hold four entries on the
  // second, and one converted in place would hand over different rectangles.
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    ASSERT_EQ(pipeline_.blackList.size(), 2u);
    EXPECT_EQ(pipeline_.blackList[1].left, 300);
    EXPECT_EQ(pipeline_.blackList[1].bottom, 90);
  }
  EXPECT_EQ(page_.page->BlackList()[0].right, 200);
}

TEST_F(RecognitionTest, TextOfAZoneAndOfThePage) {
  AddZones(2);
  pipeline_.script[0] = {L"first", L"zone"};
  pipeline_.script[1] = {L"second"};
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  wchar_t* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(V_OcrPage_GetText(page_.page, 0, &text, &length), 1);
  // Words of a line are joined by one space, and the zone's text ends with a carriage return and
  // line feed.
  EXPECT_EQ(std::wstring(text, length), L"first zone\r\n");
  // Appending to the caller's text.
  ASSERT_EQ(V_OcrPage_GetText(page_.page, 1, &text, &length), 1);
  // Built without the length, so this also checks that the grown text is still terminated.
  EXPECT_EQ(std::wstring(text), L"first zone\r\nsecond\r\n");
  V_OcrMemory_Free(text);
  // The page goes through the plain-text writer.
  text = nullptr;
  length = 0;
  // Index -1 asks for the whole page, while 0 and 1 select its two zones.
  ASSERT_EQ(V_OcrPage_GetText(page_.page, -1, &text, &length), 1);
  ASSERT_NE(text, nullptr);
  std::wstring page(text, length);
  EXPECT_EQ(wcslen(text), static_cast<size_t>(length));
  EXPECT_NE(page.find(L"first zone"), std::wstring::npos) << std::string(page.begin(), page.end());
  EXPECT_LT(page.find(L"first"), page.find(L"second"));
  V_OcrMemory_Free(text);
  EXPECT_EQ(V_OcrPage_GetText(page_.page, 2, &text, &length), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_GetText(page_.page, -2, &text, &length), VK_ERR_INVALID_PARAMETER);
}

TEST_F(RecognitionTest, SmallCharactersAreFilteredAndPassTheirEnds) {
  AddZones(1);
  pipeline_.script[0] = {L"ab", L"zz"};  // characters 33 x 56 pixels
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  VKOCRSETTINGMANAGER settings = page_.engine.settings;
  // The limits are set after the run, so the filter is applied when characters are read back. At
  // 33 by 56 all four characters fall below 40 by 60; "a" and "b" stay only because they are on
  // the exclude list.
  ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.CharacterFilter.MinimumPixelWidth", 40), 1);
  ASSERT_EQ(V_OcrSettingManager_SetIntegerValueA(settings, "Recognition.CharacterFilter.MinimumPixelHeight", 60), 1);
  ASSERT_EQ(V_OcrSettingManager_SetStringValueA(settings, "Recognition.CharacterFilter.MinimumPixelSizeExcludeCharacters",
                                                "ab"),
            1);
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 1u);
  ASSERT_EQ(characters.Zones[0].Count, 2u);
  EXPECT_EQ(ZoneText(characters, 0), L"ab");
  // The dropped "zz" ended the line: "b" ends it now.
  EXPECT_EQ(characters.Zones[0].Characters[1].Positions & 1u, 1u);
  V_OcrPage_FreePageCharacters(&characters);
  characters.uStructSize = 20;
  EXPECT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), VK_ERR_RECORD_SIZE);
}

TEST_F(RecognitionTest, SettingCharactersNeedsARecognisedPage) {
  AddZones(1);
  OcrCharacterRecord one = {};
  one.uStructSize = sizeof(one);
  one.Code = 'x';
  one.Bounds = {60, 60, 100, 110};
  OcrZoneCharactersRecord zone = {sizeof(zone), &one, 1};
  OcrPageCharactersRecord record = {sizeof(record), &zone, 1};
  // The same record is refused here and accepted after the run below, so the page's state decides
  // and not the contents of the record.
  EXPECT_EQ(V_OcrPage_SetRecognizedCharacters(page_.page, &record), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_SetRecognizedCharacters(page_.page, &record), 1);
  OcrPageCharactersRecord back = {sizeof(back), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &back), 1);
  ASSERT_EQ(back.Count, 1u);
  ASSERT_EQ(back.Zones[0].Count, 1u);
  EXPECT_EQ(back.Zones[0].Characters[0].Code, 'x');
  // The character was handed over with Positions zero, so the flags are worked out by the library:
  // as the only character, it also ends its line, which is bit 0.
  EXPECT_EQ(back.Zones[0].Characters[0].Positions, 0xDu);
  OcrZoneWordsRecord words = {sizeof(words), nullptr, 0};
  // Words are built from the character record passed in, not from the page, so the record must
  // still be held at this point.
  ASSERT_EQ(V_OcrPage_GetZoneWords(&back, 0, &words), 1);
  ASSERT_EQ(words.Count, 1u);
  EXPECT_STREQ(words.Words[0].Value, L"x");
  EXPECT_EQ(V_OcrPage_FreeWords(&words), 1);
  EXPECT_EQ(V_OcrPage_GetZoneWords(&back, 1, &words), VK_ERR_INVALID_PARAMETER);
  V_OcrPage_FreePageCharacters(&back);
}

}  // namespace

namespace {

// Two check boxes drawn on the page, one ticked, and a text zone: the OMR
// zones get their state characters from the image library, the text zone
// its words from the pipeline.
TEST(RecognitionOmr, CheckBoxesGetTheirStateCharacters) {
  OcrTestEngine engine;
  ScriptedPipeline pipeline;
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  Page drawn(800, 400, 300);
  VK_RECT empty = {100, 100, 160, 160}, ticked = {300, 100, 360, 160};
  // The drawn box runs from 102 to 158, which leaves a margin of 2 pixels inside its 60-pixel
  // zone.
  drawn.Box(empty.left + 2, empty.top + 2, 56, 56, 4);
  drawn.Box(ticked.left + 2, ticked.top + 2, 56, 56, 4);
  // The mark covers 312 to 348 in a box from 302 to 358, so it stays 10 pixels clear of the box's
  // outer edge on each side.
  drawn.Fill(ticked.left + 12, ticked.top + 12, 36, 36);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &drawn.b, 0, nullptr, nullptr), 1);
  OcrZoneRecord text = MakeZone(100, 250, 700, 320);
  OcrZoneRecord first = MakeZone(empty.left, empty.top, empty.right, empty.bottom, OcrZoneType_OMR);
  OcrZoneRecord second = MakeZone(ticked.left, ticked.top, ticked.right, ticked.bottom, OcrZoneType_OMR);
  // The text zone is added second on purpose: its index 1 matches the script below, and the
  // results must keep this order although two different readers produce them.
  for (const OcrZoneRecord* zone : {&first, &text, &second}) ASSERT_EQ(V_OcrPage_AddZoneA(page, zone), 1);
  pipeline.script[1] = {L"Agreed"};
  OcrOmrOptions options = {sizeof(options), 0, 0, {0, 0}};
  // The current options are read first, so that only the two state characters change when they are
  // written back.
  ASSERT_EQ(V_OcrZoneManager_GetOMROptions(engine.zones, &options), 1);
  options.StateRecognitionCharacters[0] = L'N';
  options.StateRecognitionCharacters[1] = L'Y';
  ASSERT_EQ(V_OcrZoneManager_SetOMROptions(engine.zones, &options), 1);

  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  EXPECT_EQ(pipeline.order, std::vector<int32_t>{1});  // OMR zones never reach the pipeline
  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page, &characters), 1);
  ASSERT_EQ(characters.Count, 3u);
  ASSERT_EQ(characters.Zones[0].Count, 1u);
  ASSERT_EQ(characters.Zones[2].Count, 1u);
  EXPECT_EQ(characters.Zones[0].Characters[0].Code, L'N');
  EXPECT_EQ(characters.Zones[2].Characters[0].Code, L'Y');
  EXPECT_EQ(characters.Zones[2].Characters[0].Positions, 14u);
  EXPECT_EQ(characters.Zones[2].Characters[0].Base, 40);
  EXPECT_EQ(characters.Zones[1].Count, 6u);
  V_OcrPage_FreePageCharacters(&characters);
  V_OcrPage_Destroy(page);
}

}  // namespace

namespace {

// A pipeline that notes how numbers are written while a zone is read.
class NumberPipeline : public vkocr::RecognitionPipeline {
 public:
  std::string seen;
  // The decimal sign that snprintf writes follows the numeric locale of the reading thread: "1.2"
  // in the C form, "1,2" in the German one. It returns success without delivering any characters.
  int32_t RecognizeZone(vkocr::ZoneRecognitionJob&) override {
    char text[16];
    snprintf(text, sizeof(text), "%.1f", 1.2);
    seen = text;
    return 1;
  }
};

// Zones are read in the C numeric form, and the thread keeps its own locale
// afterwards. A German locale is compiled for the test with localedef; it is
// loaded in a child process, since the C library keeps the locale files it
// reads through LOCPATH for good.
TEST(RecognitionLocale, ZonesReadNumbersInCAndTheThreadKeepsItsLocale) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/ocrlocale_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string command = std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (system(command.c_str()) != 0) {
    (void)system((std::string("rm -rf ") + folder).c_str());
    GTEST_SKIP() << "localedef cannot build de_DE here";
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Bits of the result: 1 no German locale, 2 zone not read in C, 4 the
    // thread's numbers changed, 8 its locale name changed, 16 recognition failed.
    int result = 0;
    setenv("LOCPATH", folder, 1);
    char text[16];
    if (!V_Setlocale(LC_NUMERIC, "de_DE.UTF-8")) _exit(1);
    snprintf(text, sizeof(text), "%.1f", 1.2);
    // Makes sure the comma is really in force; otherwise the checks after recognition could pass
    // without any locale to keep.
    if (strcmp(text, "1,2") != 0) _exit(1);
    {
      // The page and its engine live in an inner block, so the locale is checked after they are
      // gone as well as after the run.
      OcrTestPage page(400, 400);
      NumberPipeline pipeline;
      vkocr::OcrEngine_SetRecognitionPipeline(page.engine.engine, &pipeline);
      OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
      V_OcrPage_AddZoneA(page.page, &zone);
      // One thread keeps the zone on this thread, the one whose locale was just changed; a worker
      // would not show whether it is put back.
      V_OcrSettingManager_SetIntegerValueA(page.engine.settings, "Recognition.Threading.MaximumThreads", 1);
      if (V_OcrPage_Recognize(page.page, nullptr, nullptr) != 1) result |= 16;
      if (pipeline.seen != "1.2") result |= 2;
    }
    snprintf(text, sizeof(text), "%.1f", 1.2);
    if (strcmp(text, "1,2") != 0) result |= 4;
    // A null name only asks for the current locale and changes nothing.
    const char* name = V_Setlocale(LC_NUMERIC, nullptr);
    if (!name || strcmp(name, "de_DE.UTF-8") != 0) result |= 8;
    // _exit skips the exit handlers and buffered output inherited from the parent. Failures add
    // up: 10, for example, means the zone was not read in C (2) and the name changed (8).
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  (void)system((std::string("rm -rf ") + folder).c_str());
  // A child ended by a signal has no exit status, so this has to hold before the bits are read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no locale, 2 zone not in C, 4 numbers changed, 8 name changed, 16 failed";
}

}  // namespace
