#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vkkrn.h"

namespace {

// Each node queues `fanout` children and waits on one auto-reset event that
// the last child sets, the way batch jobs wait for page jobs.
struct Node {
  int depth;
  int fanout;
  std::atomic<int>* leaves;
  VKWaitEvent* parentDone;
  volatile int* parentPending;
};

int RunNode(void* context) {
  Node* node = static_cast<Node*>(context);
  if (node->depth == 0) {
    node->leaves->fetch_add(1);
  } else {
    VKWaitEvent done;
    EXPECT_EQ(done.Create(0, 0), VK_SUCCESS);
    volatile int pending = node->fanout;
    std::vector<Node> children(node->fanout,
                               Node{node->depth - 1, node->fanout, node->leaves, &done, &pending});
    for (auto& child : children)
      EXPECT_EQ(VKThreadPool::QueueUserWorkItem(RunNode, &child, 0), 1);
    EXPECT_EQ(done.WaitOne(VK_INFINITE), 1);
  }
  if (VKThreadToolsUnmanaged::VKInterlockedDecrement(node->parentPending) == 0)
    node->parentDone->Set();
  return 0;
}

TEST(ThreadPoolTest, NestedWaitsFourLevelsDeepNeverDeadlock) {
  // 4 levels of waiting items: 4 + 16 + 64 + 256 items block at the same time,
  // far more than the cores.
  std::atomic<int> leaves{0};
  VKWaitEvent rootDone;
  ASSERT_EQ(rootDone.Create(0, 0), VK_SUCCESS);
  volatile int rootPending = 1;
  Node root{5, 4, &leaves, &rootDone, &rootPending};
  ASSERT_EQ(VKThreadPool::QueueUserWorkItem(RunNode, &root, 2), 1);
  ASSERT_EQ(rootDone.WaitOne(60000), 1) << "pool deadlocked";
  EXPECT_EQ(leaves.load(), 4 * 4 * 4 * 4 * 4);
  EXPECT_GE(VKThreadPool::GetThreadCount(), 1);
}

TEST(ThreadPoolTest, EveryItemRunsExactlyOnce) {
  constexpr int kItems = 20000;
  std::vector<std::atomic<int>> runs(kItems);
  std::atomic<int> remaining{kItems};
  VKWaitEvent done;
  done.Create(0, 0);
  struct Ctx {
    std::atomic<int>* run;
    std::atomic<int>* remaining;
    VKWaitEvent* done;
  };
  std::vector<Ctx> contexts(kItems);
  for (int i = 0; i < kItems; ++i) {
    contexts[i] = Ctx{&runs[i], &remaining, &done};
    ASSERT_EQ(VKThreadPool::QueueUserWorkItem(
                  [](void* p) {
                    auto* c = static_cast<Ctx*>(p);
                    c->run->fetch_add(1);
                    if (c->remaining->fetch_sub(1) == 1) c->done->Set();
                    return 0;
                  },
                  &contexts[i], 0),
              1);
  }
  ASSERT_EQ(done.WaitOne(60000), 1);
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
}

TEST(ThreadPoolTest, ItemsWaitingOnKernelEventsAndLocks) {
  // Items that block in V_WaitForSingleObject and critical sections also make
  // room for the items that will release them.
  VKHANDLE gate = V_WinCreateEventA(nullptr, 1, 0, nullptr);
  std::atomic<int> passed{0};
  struct Ctx {
    VKHANDLE gate;
    std::atomic<int>* passed;
  } ctx{gate, &passed};
  const int waiters = VKThreadToolsManaged::GetCoreCount() * 3;
  for (int i = 0; i < waiters; ++i)
    VKThreadPool::QueueUserWorkItem(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          EXPECT_EQ(V_WaitForSingleObject(c->gate, VK_INFINITE), 0);
          c->passed->fetch_add(1);
          return 0;
        },
        &ctx, 0);
  VKThreadPool::QueueUserWorkItem([](void* p) { return SetEvent(static_cast<Ctx*>(p)->gate) ? 0 : 1; },
                                  &ctx, 0);
  for (int i = 0; i < 6000 && passed < waiters; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(passed.load(), waiters);
  V_WinCloseHandle(gate);
}

TEST(ThreadPoolTest, ThrowingItemLeavesThePoolWorking) {
  ASSERT_EQ(VKThreadPool::QueueUserWorkItem([](void*) -> int { throw 1; }, nullptr, 0), 1);
  VKWaitEvent done;
  done.Create(0, 0);
  ASSERT_EQ(VKThreadPool::QueueUserWorkItem(
                [](void* p) { return static_cast<VKWaitEvent*>(p)->Set() == VK_SUCCESS ? 0 : 1; },
                &done, 0),
            1);
  EXPECT_EQ(done.WaitOne(10000), 1);
}

TEST(ThreadPoolTest, ToolsAndBadArguments) {
  EXPECT_EQ(VKThreadPool::QueueUserWorkItem(nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_GE(VKThreadToolsManaged::GetCoreCount(), 1);
  EXPECT_FALSE(VKThreadPool::IsPoolThread());
  volatile int v = 5;
  EXPECT_EQ(VKThreadToolsUnmanaged::VKInterlockedDecrement(&v), 4);
  EXPECT_EQ(VKThreadToolsUnmanaged::VKInterlockedIncrement(&v), 5);
  EXPECT_EQ(VKThreadToolsUnmanaged::VKInterlockedExchange(&v, 9), 5);
  EXPECT_EQ(VKThreadToolsUnmanaged::VKInterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
}

// Workers that retire must have ended when the process exits: the
// sanitizers' exit-time leak check crashes on a thread half torn down. The
// retiring workers' thread-local teardown is made slow to widen that window.
namespace threadpool_exit_detail {

std::atomic<int> g_teardownsBegun{0};
std::atomic<int> g_teardownsEnded{0};
std::atomic<int> g_itemsLeft{0};

struct SlowTeardown {
  bool armed = false;
  ~SlowTeardown() {
    if (!armed) return;
    g_teardownsBegun.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_teardownsEnded.fetch_add(1);
  }
};
thread_local SlowTeardown t_slowTeardown;

// Registered before the pool exists, so it runs after the pool's exit hook.
void CheckNoWorkerIsEnding() {
  if (g_teardownsBegun.load() != g_teardownsEnded.load()) {
    fprintf(stderr, "a retired worker was still ending at exit\n");
    _exit(3);
  }
  if (g_teardownsEnded.load() == 0) {
    fprintf(stderr, "no worker had retired by exit\n");
    _exit(4);
  }
}

int SleepingItem(void*) {
  t_slowTeardown.armed = true;
  V_Sleep(100);  // a blocking wait: the pool adds a worker for the queue
  g_itemsLeft.fetch_sub(1);
  return 0;
}

void QueueSleepersAndExit() {
  atexit(CheckNoWorkerIsEnding);
  const int target = VKThreadToolsManaged::GetCoreCount();
  const int items = target + 4;
  g_itemsLeft = items;
  for (int i = 0; i < items; ++i)
    if (VKThreadPool::QueueUserWorkItem(SleepingItem, nullptr, 0) != 1) _exit(5);
  for (int i = 0; i < 2000 && (g_itemsLeft.load() > 0 || VKThreadPool::GetThreadCount() > target); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  exit(g_itemsLeft.load() == 0 ? 0 : 6);
}

}  // namespace threadpool_exit_detail

TEST(ThreadPoolTest, RetiredWorkersHaveEndedWhenTheProcessExits) {
  // A fresh process: the pool must not have workers of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(threadpool_exit_detail::QueueSleepersAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
