#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Engine/preproc_instance.h"
#include "OcrMemory.h"
#include "ProgressCallbackHelper.h"
#include "vkstatus.h"

using vkocr::Internal::ProgressCallbackHelper;
using vkocr::Internal::ProgressHookContext;

namespace {

struct Calls {
  std::vector<int32_t> percentages;
  int32_t answer = 1;
};

int32_t Count(const OcrProgressData* data, void* user) {
  auto* calls = static_cast<Calls*>(user);
  EXPECT_EQ(data->Operation, 4);
  calls->percentages.push_back(data->Percentage);
  return calls->answer;
}

// An engine instance as a work item gets it; the test plays the engine by
// reporting through the instance's progress monitor.
std::unique_ptr<PreProcInstance> MakeInstance(int32_t status = 1) {
  auto wrapper = std::make_unique<PreProcInstance>();
  wrapper->instance = new sdk_instance();
  wrapper->instance->status = status;
  return wrapper;
}

int32_t EngineReports(PreProcInstance& wrapper, int32_t progress) {
  return sdk_report_progress(wrapper.instance, progress, 7);
}

TEST(ProgressInstanceHook, WorkItemsReportTheirSlots) {
  Calls calls;
  ProgressCallbackHelper reporter;
  ASSERT_EQ(reporter.SetCallback(Count, &calls, 0, 0), 1);
  ASSERT_EQ(reporter.SetSlotCount(2), 1);
  ASSERT_EQ(reporter.SetThreaded(1), 1);
  int64_t tracked = V_ResourceCount(vkocr::kTrackedObject);

  auto a = MakeInstance(), b = MakeInstance(0);
  ProgressHookContext *ca = nullptr, *cb = nullptr;
  ASSERT_EQ(ProgressCallbackHelper_Attach(&reporter, a.get(), &ca, 0), 1);
  ASSERT_EQ(ProgressCallbackHelper_Attach(&reporter, b.get(), &cb, 1), 1);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(sizeof(*ca), 8u);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), tracked + 2);
  EXPECT_EQ(a->hook_installed, 1);
  EXPECT_EQ(b->instance->progress.step, 1);

  EXPECT_EQ(EngineReports(*a, 50), 0);  // (50 + 0) / 2
  EXPECT_EQ(EngineReports(*b, 10), 0);  // 30
  EXPECT_EQ(EngineReports(*a, 40), 0);  // 25: lower, not reported
  EXPECT_EQ(calls.percentages, (std::vector<int32_t>{25, 30}));

  // Slot 0 is neither the last nor finished: more steps follow.
  ProgressCallbackHelper_Detach(&reporter, ca, a.get(), 0);
  EXPECT_EQ(a->hook_installed, 0);
  EXPECT_EQ(a->instance->progress.active, 0);
  EXPECT_EQ(a->instance->progress.more_steps, 1);
  EXPECT_EQ(EngineReports(*a, 90), 0);
  EXPECT_EQ(calls.percentages.size(), 2u);

  EXPECT_EQ(EngineReports(*b, 100), 0);  // 70
  ProgressCallbackHelper_Detach(&reporter, cb, b.get(), 1);  // the last slot
  EXPECT_EQ(b->instance->progress.more_steps, 0);
  EXPECT_EQ(calls.percentages, (std::vector<int32_t>{25, 30, 70}));
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), tracked);
  ProgressCallbackHelper_Noop();
}

TEST(ProgressInstanceHook, ApplicationStopReachesTheEngine) {
  Calls calls;
  calls.answer = 0;
  ProgressCallbackHelper reporter;
  ASSERT_EQ(reporter.SetCallback(Count, &calls, 0, 0), 1);
  ASSERT_EQ(reporter.SetSlotCount(3), 1);
  auto a = MakeInstance();
  ProgressHookContext* context = nullptr;
  ASSERT_EQ(ProgressCallbackHelper_Attach(&reporter, a.get(), &context, 0), 1);

  EXPECT_EQ(EngineReports(*a, 30), 1);  // the application said stop
  EXPECT_EQ(a->abort_flag, 1);
  EXPECT_EQ(EngineReports(*a, 20), 0);  // no rise: no call, go on
  EXPECT_EQ(EngineReports(*a, 60), 1);  // a rise: stop again, still no call
  EXPECT_EQ(calls.percentages, (std::vector<int32_t>{10}));

  ProgressCallbackHelper_Detach(&reporter, context, a.get(), 0);
  EXPECT_EQ(a->instance->progress.more_steps, 0);  // stopped: nothing follows
  EXPECT_EQ(a->ClearProgressHook(false), -100);   // stays stopped until a new hook
}

TEST(ProgressInstanceHook, NoCallbackAndBadInput) {
  int64_t tracked = V_ResourceCount(vkocr::kTrackedObject);
  ProgressCallbackHelper quiet;  // no application callback
  auto a = MakeInstance();
  ProgressHookContext* context = nullptr;
  ASSERT_EQ(ProgressCallbackHelper_Attach(&quiet, a.get(), &context, 0), 1);
  EXPECT_EQ(EngineReports(*a, 50), 0);
  EXPECT_EQ(ProgressCallbackHelper_InstanceHook(a.get(), 0, 50, 0, nullptr), 0);
  ProgressCallbackHelper_Detach(&quiet, context, a.get(), 0);
  EXPECT_EQ(a->instance->progress.more_steps, 0);  // no slot table

  ProgressHookContext* untouched = reinterpret_cast<ProgressHookContext*>(&tracked);
  EXPECT_EQ(ProgressCallbackHelper_Attach(&quiet, a.get(), nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(ProgressCallbackHelper_Attach(&quiet, nullptr, &untouched, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(untouched, nullptr);

  // A failing engine status: the hook is not installed, the context is still
  // handed out and detach frees it.
  auto failing = MakeInstance(20);
  ASSERT_EQ(ProgressCallbackHelper_Attach(&quiet, failing.get(), &context, 2), 1);
  EXPECT_EQ(failing->hook_installed, 0);
  EXPECT_EQ(failing->progress_hook, nullptr);
  EXPECT_EQ(failing->SetProgressHook(2, ProgressCallbackHelper_InstanceHook, context), 20);

  ProgressCallbackHelper_Detach(&quiet, nullptr, failing.get(), 0);  // nothing to do
  ProgressCallbackHelper_Detach(&quiet, context, nullptr, 0);        // frees the context
  EXPECT_EQ(sdk_report_progress(nullptr, 50, 0), 0);
  EXPECT_EQ(sdk_set_progress_monitor(nullptr, PreProc_ProgressTrampoline, nullptr, 0, true), ENGINE_EMPTY);
  EXPECT_EQ(PreProc_ProgressTrampoline(nullptr, 50, 0), 0);
  PreProcInstance bare;  // no engine instance yet
  EXPECT_EQ(bare.SetProgressHook(0, ProgressCallbackHelper_InstanceHook, nullptr), ENGINE_EMPTY);
  EXPECT_EQ(bare.hook_installed, 0);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), tracked);
}

TEST(ProgressInstanceHook, DestroyedInstanceRemovesItsHook) {
  Calls calls;
  ProgressCallbackHelper reporter;
  ASSERT_EQ(reporter.SetCallback(Count, &calls, 0, 0), 1);
  ASSERT_EQ(reporter.SetSlotCount(1), 1);
  ProgressHookContext* context = nullptr;
  {
    auto a = MakeInstance();
    ASSERT_EQ(ProgressCallbackHelper_Attach(&reporter, a.get(), &context, 0), 1);
    EXPECT_EQ(EngineReports(*a, 100), 0);
  }  // ASan: the monitor is gone with the instance
  ProgressCallbackHelper_Detach(&reporter, context, nullptr, 0);
  EXPECT_EQ(calls.percentages, (std::vector<int32_t>{100}));
}

TEST(ProgressInstanceHook, ParallelWorkItems) {
  Calls calls;
  ProgressCallbackHelper reporter;
  ASSERT_EQ(reporter.SetCallback(Count, &calls, 0, 0), 1);
  constexpr int kItems = 8;
  ASSERT_EQ(reporter.SetSlotCount(kItems), 1);
  ASSERT_EQ(reporter.SetThreaded(1), 1);
  int64_t tracked = V_ResourceCount(vkocr::kTrackedObject);
  std::vector<std::thread> items;
  for (int slot = 0; slot < kItems; ++slot) {
    items.emplace_back([&reporter, slot] {
      auto wrapper = MakeInstance();
      ProgressHookContext* context = nullptr;
      ASSERT_EQ(ProgressCallbackHelper_Attach(&reporter, wrapper.get(), &context, slot), 1);
      for (int p = 0; p <= 100; p += 5) EXPECT_EQ(EngineReports(*wrapper, p), 0);
      ProgressCallbackHelper_Detach(&reporter, context, wrapper.get(), slot);
      EXPECT_EQ(wrapper->instance->progress.more_steps, 0);  // every slot finished
    });
  }
  for (auto& item : items) item.join();
  ASSERT_FALSE(calls.percentages.empty());
  for (size_t i = 1; i < calls.percentages.size(); ++i) EXPECT_GT(calls.percentages[i], calls.percentages[i - 1]);
  EXPECT_EQ(calls.percentages.back(), 100);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), tracked);
}

}  // namespace
