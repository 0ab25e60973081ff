// The threaded page loop and the API's recognition entries, with workers set
// up from the English data the build makes and step doubles for the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/preproc_engine.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/page_loop.h"
#include "ccmain/language_setup.h"
#include "ccstruct/approximation_cache.h"
#include "page_loop_support.h"
#include "vkkrn_threads.h"
#include "wrapper_test_support.h"

namespace {

using page_loop_test::LoopPage;
using page_loop_test::log;
using page_loop_test::Reading;

class ThreadedPageLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wrapper_ = new PreProcEngine;
    ASSERT_EQ(wrapper_->Startup(wrapper_test::DataDir().c_str(), "en", "VORK.%s.bin", wrapper_test::OneDirectory,
                                wrapper_test::FileExists, nullptr, nullptr, nullptr, nullptr),
              1);
  }
  static void TearDownTestSuite() {
    delete wrapper_;
    wrapper_ = nullptr;
  }
  // A page on the started engine with an instance sharing its data.
  struct Page {
    LoopPage page;
    RecBaseAPI api;
    Page(int rows, int words) : page(rows, words, true, wrapper_->engine) {
      EXPECT_EQ(api.InitForSpecialMode(&page.instance, 1, MODE_TEXT, wrapper_->api), 1);
    }
    ~Page() { api.End(&page.instance); }
    int run(PROGRESS_MONITOR* m, uint16_t passes = 0) { return page.run_threaded(api.recognizer(), m, nullptr, passes); }
  };
  static PreProcEngine* wrapper_;
};
PreProcEngine* ThreadedPageLoop::wrapper_ = nullptr;

std::vector<Reading> varied_readings(int count) {
  std::vector<Reading> out;
  for (int i = 0; i < count; ++i) {
    Reading r;
    r.permuter = static_cast<uint8_t>(i % 11);
    r.certainty = -1.0f - static_cast<float>(i % 9);
    r.length = 1 + i % 5;
    r.rejects = i % 3 == 0 ? 1 : 0;
    out.push_back(r);
  }
  return out;
}

// What the passes left in every word, and the page's sums.
std::vector<std::string> page_state(LoopPage& p) {
  std::vector<std::string> out;
  PAGE_RESULT_ITERATOR it(&p.page);
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    std::string s = std::to_string(page_loop_test::word_index(w));
    if (w->best_choice)
      s += " " + std::to_string(w->best_choice->length()) + "/" + std::to_string(w->best_choice->permuter) + "/" +
           std::to_string(w->best_choice->certainty) + "/" + std::to_string(w->reject_map.accept_count());
    out.push_back(s);
  }
  out.push_back("chars " + std::to_string(p.page.char_count) + " rejects " + std::to_string(p.page.rej_count) +
                " dictionary " + std::to_string(p.instance.dictionary_word_count) + " blobs " +
                std::to_string(p.instance.blob_quality_total));
  return out;
}

std::vector<int16_t> g_reported;
uint8_t record_progress(sdk_instance* instance, void*, int32_t, void*) {
  g_reported.push_back(instance->progress_monitor ? instance->progress_monitor->progress : -1);
  return 0;
}

TEST_F(ThreadedPageLoop, SameResultAsTheSerialLoop) {
  const int rows = 40, words = 13;  // 520 words: two groups of 20 rows
  std::vector<std::string> serial;
  {
    LoopPage p(rows, words);
    log().readings = varied_readings(rows * words);
    ASSERT_EQ(p.run(&p.monitor), 1);
    serial = page_state(p);
    EXPECT_EQ(log().count("first"), rows * words);
    EXPECT_EQ(log().count("second"), rows * words);
  }
  Page t(rows, words);
  log().readings = varied_readings(rows * words);
  g_reported.clear();
  t.page.instance.progress_monitor = &t.page.monitor;
  t.page.monitor.abort_check = &record_progress;
  ASSERT_EQ(t.run(&t.page.monitor), 1);
  EXPECT_EQ(page_state(t.page), serial);
  EXPECT_EQ(log().count("first"), rows * words);
  EXPECT_EQ(log().count("second"), rows * words);
  EXPECT_EQ(log().count("output"), 1);
  // Two workers, neither of them the page's own instance.
  EXPECT_EQ(log().first_instances.size(), 2u);
  EXPECT_EQ(log().first_instances.count(&t.page.instance), 0u);
  EXPECT_EQ(log().second_instances, log().first_instances);
  // Progress of the work items: 80 - remaining x 50 / 2, then 90 - remaining x 10 / 2.
  int32_t batch = std::max(1, VKThreadToolsManaged::GetCoreCount() / 2);
  std::vector<int16_t> expected = batch >= 2 ? std::vector<int16_t>{30, 55, 80, 85}
                                             : std::vector<int16_t>{55, 55, 85, 85};
  EXPECT_EQ(g_reported, expected);
}

// The workers are set up as the pipeline sets up an instance: they read
// with the script of the language data, as the page's own instance does.
TEST_F(ThreadedPageLoop, WorkersTakeTheScriptOfTheLanguageData) {
  Page t(40, 13);
  log().readings = varied_readings(40 * 13);
  ASSERT_EQ(t.run(&t.page.monitor), 1);
  EXPECT_EQ(log().first_instances.size(), 2u);
  EXPECT_EQ(log().first_scripts, std::set<int32_t>{2});
}

TEST_F(ThreadedPageLoop, SmallPagesGoToTheSerialLoop) {
  struct Case {
    int rows, words;
    bool monitor;
    size_t workers;  // 0: the serial loop on the page's own instance
  } cases[] = {{29, 10, true, 0}, {40, 4, true, 0}, {45, 5, false, 0}, {600, 1, true, 20}, {45, 5, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.words));
    Page t(c.rows, c.words);
    ASSERT_EQ(t.run(c.monitor ? &t.page.monitor : nullptr), 1);
    EXPECT_EQ(log().count("first"), c.rows * c.words);
    if (c.workers == 0) {
      EXPECT_EQ(log().first_instances, (std::set<const sdk_instance*>{&t.page.instance}));
    } else {
      EXPECT_EQ(log().first_instances.size(), c.workers);
      EXPECT_EQ(log().first_instances.count(&t.page.instance), 0u);
    }
  }
}

int g_queued;
int g_refuse_at;
int g_refusal;
int refusing_queue(int (*entry)(void*), void* context, uint32_t flags) {
  if (++g_queued == g_refuse_at) return g_refusal;
  return VKThreadPool::QueueUserWorkItem(entry, context, flags);
}

TEST_F(ThreadedPageLoop, ARefusedWorkItemEndsTheLoopWithoutWaitingForIt) {
  struct Case {
    int refuse_at, refusal, expected;
  } cases[] = {{2, -1, 2}, {1, -16, -16}, {4, -1, 2}};  // item 4: the second pass's first
  for (const Case& c : cases) {
    Page t(45, 5);  // three groups
    t.page.engine.page_pass_steps.queue_user_work_item = &refusing_queue;
    g_queued = 0;
    g_refuse_at = c.refuse_at;
    g_refusal = c.refusal;
    EXPECT_EQ(t.run(&t.page.monitor), c.expected) << c.refuse_at;
    EXPECT_EQ(log().count("output"), 0);
    t.page.engine.page_pass_steps.queue_user_work_item = PAGE_PASS_STEPS().queue_user_work_item;
  }
}

TEST_F(ThreadedPageLoop, FailuresAndPassSelector) {
  {
    Page t(45, 5);
    log().fail_first_at = 150;  // in the second group
    EXPECT_EQ(t.run(&t.page.monitor), -1503);
    EXPECT_EQ(log().count("second"), 0);
  }
  {
    Page t(45, 5);
    EXPECT_EQ(t.run(&t.page.monitor, 1), 1);
    EXPECT_EQ(log().count("first"), 225);
    EXPECT_EQ(log().count("second"), 0);
    EXPECT_EQ(log().count("output"), 0);
  }
  {
    // Confidence by words only: 30 % dictionary words go on.
    Page t(45, 5);
    t.page.instance.auto_second_pass = 1;
    std::vector<Reading> readings(225);
    for (size_t i = 0; i < readings.size(); ++i) readings[i].permuter = i < 68 ? 7 : 3;
    log().readings = readings;
    EXPECT_EQ(t.run(&t.page.monitor), 1);
    EXPECT_EQ(t.page.instance.page_confidence, 50);
    EXPECT_EQ(log().count("second"), 225);
  }
}

TEST_F(ThreadedPageLoop, TheCallingThreadsApproximationsGoWithThePage) {
  // Through both passes, the first alone, and a failing first pass.
  for (int way = 0; way < 3; ++way) {
    ASSERT_EQ(page_loop_test::keep_one_approximation(), 1);
    Page t(45, 5);
    if (way == 2) log().fail_first_at = 150;
    EXPECT_EQ(t.run(&t.page.monitor, way == 1 ? 1 : 0), way == 2 ? -1503 : 1) << way;
    EXPECT_EQ(approximation_cache_blobs(), 0u) << way;
  }
}

TEST_F(ThreadedPageLoop, RecognizeThreadedThroughTheApi) {
  Page t(45, 5);
  t.page.instance.progress_monitor = &t.page.monitor;
  PAGE_RESULT* out = nullptr;
  ASSERT_EQ(t.api.RecognizeThreaded(&t.page.instance, &t.page.blocks, &out), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(log().first_instances.size(), 3u);
  EXPECT_EQ(out->char_count, 225 * 3);
  delete out;
}

TEST(RecognitionEntries, PageResultsAndStatuses) {
  RecBaseAPI api;  // no recogniser: the doubles need none
  {
    LoopPage p(2, 3);
    PAGE_RESULT* out = reinterpret_cast<PAGE_RESULT*>(&p);
    EXPECT_EQ(api.Recognize(&p.instance, &p.blocks, nullptr), 11);
    EXPECT_EQ(log().count("first"), 0);
    ASSERT_EQ(api.Recognize(&p.instance, &p.blocks, &out), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(log().count("first"), 6);
    EXPECT_EQ(out->char_count, 18);
    delete out;
  }
  {
    // The loop's failure reaches the caller; the page result is freed.
    LoopPage p(2, 3);
    log().fail_first_at = 4;
    PAGE_RESULT* out = reinterpret_cast<PAGE_RESULT*>(&p);
    EXPECT_EQ(api.Recognize(&p.instance, &p.blocks, &out), -1503);
    EXPECT_EQ(out, nullptr);
  }
  {
    // Block -1 is the whole list; a block index past the list gives an
    // empty page; the rows builder takes its share.
    LoopPage p(2, 3);
    p.instance.progress_monitor = &p.monitor;
    PAGE_RESULT* out = nullptr;
    ASSERT_EQ(api.RecognizeBlock(&p.instance, &p.blocks, -1, &out), 1);
    EXPECT_EQ(log().count("first"), 6);
    EXPECT_EQ(log().count("output"), 1);
    delete out;
    out = nullptr;
    ASSERT_EQ(api.RecognizeBlock(&p.instance, &p.blocks, 1, &out), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->char_count, 0);
    delete out;
    out = nullptr;
    ASSERT_EQ(api.RecognizeBlockRows(&p.instance, &p.blocks, 0, 100, &out), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->char_count, 18);
    delete out;
  }
}

}  // namespace
