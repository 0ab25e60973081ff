#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vkkrn.h"

namespace {

TEST(WaitEventTest, AutoResetReleasesOneWaiterPerSet) {
  VKWaitEvent event;
  ASSERT_EQ(event.Create(0, 0), VK_SUCCESS);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 8; ++i)
    waiters.emplace_back([&] {
      if (event.WaitOne(VK_INFINITE) == 1) released.fetch_add(1);
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(released.load(), 0);
  for (int set = 1; set <= 8; ++set) {
    event.Set();
    for (int i = 0; i < 500 && released < set; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(released.load(), set);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(event.WaitOne(0), 0);  // consumed
}

TEST(WaitEventTest, SetBeforeWaitIsKeptOnce) {
  VKWaitEvent event;
  event.Create(0, 0);
  event.Set();
  event.Set();
  EXPECT_EQ(event.WaitOne(VK_INFINITE), 1);
  EXPECT_EQ(event.WaitOne(20), 0);  // auto-reset does not count
}

TEST(WaitEventTest, ManualResetReleasesEveryone) {
  VKWaitEvent event;
  ASSERT_EQ(event.Create(1, 0), VK_SUCCESS);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; ++i)
    waiters.emplace_back([&] {
      if (event.WaitOne(VK_INFINITE) == 1) released.fetch_add(1);
    });
  event.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 6);
  EXPECT_EQ(event.WaitOne(0), 1);
  event.Reset();
  EXPECT_EQ(event.WaitOne(10), 0);
}

TEST(WaitEventTest, NotCreatedAndInitialState) {
  VKWaitEvent none;
  EXPECT_FALSE(none.IsCreated());
  EXPECT_EQ(none.WaitOne(0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(none.Set(), VK_ERR_INVALID_PARAMETER);
  VKWaitEvent set;
  set.Create(0, 1);
  EXPECT_TRUE(set.IsCreated());
  EXPECT_EQ(set.WaitOne(0), 1);
  EXPECT_EQ(set.WaitOne(0), 0);
}

}  // namespace
