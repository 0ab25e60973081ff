#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ProgressCallbackHelper.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

using vkocr::Internal::OcrTracer;
using vkocr::Internal::ProgressCallbackHelper;

namespace {

struct Log {
  std::vector<int32_t> percentages;
  std::vector<int32_t> operations;
  int32_t answer = 1;
  int32_t stopAfter = -1;  // answer 0 from this call on
};

int32_t Record(const OcrProgressData* data, void* user) {
  auto* log = static_cast<Log*>(user);
  EXPECT_EQ(data->uStructSize, 24u);
  log->percentages.push_back(data->Percentage);
  log->operations.push_back(data->Operation);
  if (log->stopAfter >= 0 && static_cast<int32_t>(log->percentages.size()) > log->stopAfter) return 0;
  return log->answer;
}

TEST(ProgressCallbackHelper, WithoutCallbackNothingHappens) {
  ProgressCallbackHelper helper;
  EXPECT_EQ(helper.SetCallback(nullptr, nullptr, 0, 3), 1);
  EXPECT_EQ(helper.Record(), nullptr);
  helper.BeginOperation(4, 0, 100);
  helper.ReportRange(50);
  EXPECT_EQ(helper.SetSlotCount(2), 1);
  EXPECT_FALSE(helper.ReportSlot(0, 50));
  EXPECT_EQ(helper.EndKernelOperation(1), 1);
}

TEST(ProgressCallbackHelper, RangeReportsOnlyGrow) {
  Log log;
  ProgressCallbackHelper helper;
  ASSERT_EQ(helper.SetCallback(Record, &log, 2, 4), 1);
  EXPECT_EQ(helper.Record()->CurrentPageIndex, 1);
  helper.NextStep();
  EXPECT_EQ(helper.Record()->CurrentPageIndex, 2);
  helper.BeginOperation(2, 0, 100);
  for (uint32_t v : {10u, 5u, 10u, 60u}) helper.ReportRange(v);
  helper.Finish();
  helper.Finish();
  EXPECT_EQ(log.percentages, (std::vector<int32_t>{0, 10, 60, 100}));
  EXPECT_EQ(log.operations.front(), 2);
  helper.BeginOperation(3, 7, 7);
  helper.ReportRange(7);  // an empty range reports nothing
  EXPECT_EQ(log.percentages.size(), 5u);
}

TEST(ProgressCallbackHelper, SlotsAverageAndStop) {
  Log log;
  ProgressCallbackHelper helper;
  ASSERT_EQ(helper.SetCallback(Record, &log, 0, 0), 1);
  // No slot table yet: a report is ignored rather than averaged over nothing.
  EXPECT_FALSE(helper.ReportSlot(0, 50));
  EXPECT_TRUE(log.percentages.empty());
  ASSERT_EQ(helper.SetSlotCount(2), 1);
  EXPECT_FALSE(helper.ReportSlot(0, 50));
  EXPECT_FALSE(helper.ReportSlot(1, 10));
  EXPECT_FALSE(helper.ReportSlot(0, 20));  // average falls: nothing reported
  EXPECT_FALSE(helper.ReportSlot(5, 100));  // outside the table
  EXPECT_EQ(log.percentages, (std::vector<int32_t>{25, 30}));
  EXPECT_EQ(log.operations, (std::vector<int32_t>{4, 4}));
  log.answer = 0;
  EXPECT_TRUE(helper.ReportSlot(1, 90));
  EXPECT_EQ(log.percentages.size(), 3u);
  EXPECT_TRUE(helper.ReportSlot(1, 100));  // raises the average: stop, no call
  EXPECT_FALSE(helper.ReportSlot(1, 0));
  EXPECT_EQ(log.percentages.size(), 3u);
  EXPECT_EQ(helper.EndKernelOperation(1), 0);
}

TEST(ProgressCallbackHelper, ThreadedSlotsNeverGoBack) {
  Log log;
  ProgressCallbackHelper helper;
  ASSERT_EQ(helper.SetCallback(Record, &log, 0, 0), 1);
  ASSERT_EQ(helper.SetThreaded(1), 1);
  ASSERT_EQ(helper.SetSlotCount(8), 1);
  std::vector<std::thread> threads;
  for (uint32_t slot = 0; slot < 8; ++slot)
    threads.emplace_back([&helper, slot] {
      for (uint32_t p = 0; p <= 100; ++p) helper.ReportSlot(slot, p);
    });
  for (auto& t : threads) t.join();
  ASSERT_FALSE(log.percentages.empty());
  for (size_t i = 1; i < log.percentages.size(); ++i) EXPECT_GT(log.percentages[i], log.percentages[i - 1]);
  EXPECT_EQ(log.percentages.back(), 100);
}

TEST(ProgressCallbackHelper, KernelOperationDrivesThePercentage) {
  Log log;
  ProgressCallbackHelper helper;
  ASSERT_EQ(helper.SetCallback(Record, &log, 0, 0), 1);
  helper.BeginKernelOperation(2);
  EXPECT_EQ(V_StatusCallBackCall(40), 1);
  log.answer = 0;
  EXPECT_EQ(V_StatusCallBackCall(70), 1);  // the answer is kept for the next report
  EXPECT_EQ(V_StatusCallBackCall(80), 0);  // stopped: answered without a call
  EXPECT_EQ(helper.EndKernelOperation(1), 0);
  EXPECT_EQ(log.percentages, (std::vector<int32_t>{0, 40, 70}));
  VK_STATUS_CALLBACK hook = nullptr;
  void* user = nullptr;
  V_GetStatusCallBack(&hook, &user);
  EXPECT_NE(hook, &ProgressCallbackHelper::KernelStatusHook);
  EXPECT_EQ(helper.EndKernelOperation(-7), -7);
}

TEST(OcrTracer, FormatsForTheCallback) {
  OcrTracer tracer;
  EXPECT_EQ(tracer.Trace(nullptr, 0, "Loading page %u", 3u), 0);
  std::string seen;
  auto callback = [](void*, uint32_t category, const char* message, void* user) -> int32_t {
    *static_cast<std::string*>(user) = std::to_string(category) + ":" + message;
    return 5;
  };
  tracer.SetCallback(callback, &seen);
  EXPECT_EQ(tracer.Trace(nullptr, 2, "Error %d", -13), 5);
  EXPECT_EQ(seen, "2:Error -13");
  EXPECT_EQ(tracer.Trace(nullptr, 1, nullptr), 5);
  EXPECT_EQ(seen, "1:");
  std::string longText(5000, 'x');
  tracer.Trace(nullptr, 0, "%s", longText.c_str());
  EXPECT_EQ(seen.size(), 2u + 4095u);
}

}  // namespace
