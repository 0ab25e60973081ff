/*
 * Checks critical sections, events, mutexes, interlocked operations and thread start, with real
 * threads competing for them. Each test makes its own objects, and threads are joined or waited
 * for before the objects they use go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vkkrn.h"

namespace {

struct RecordWithSection {
  int before;
  // The neighbours on both sides are compared at the end, so a section that wrote outside its own
  // storage would be noticed.
  CRITICAL_SECTION section;  // embedded by value
  int after;
};

TEST(SyncTest, CriticalSectionIsRecursiveAndExclusive) {
  RecordWithSection r{1, {}, 2};
  InitializeCriticalSection(&r.section);
  EnterCriticalSection(&r.section);
  EnterCriticalSection(&r.section);
  // Tried from another thread, because the owner would simply enter a third time.
  std::thread([&] { EXPECT_EQ(TryEnterCriticalSection(&r.section), 0); }).join();
  LeaveCriticalSection(&r.section);
  LeaveCriticalSection(&r.section);
  long long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&r.section);
        ++counter;
        LeaveCriticalSection(&r.section);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 60000);
  DeleteCriticalSection(&r.section);
  EXPECT_EQ(r.before, 1);
  EXPECT_EQ(r.after, 2);
}

TEST(SyncTest, EventsAndWaits) {
  VKHANDLE autoEvent = V_WinCreateEventA(nullptr, 0, 0, nullptr);
  VKHANDLE manual = V_WinCreateEventA(nullptr, 1, 1, nullptr);
  ASSERT_NE(autoEvent, nullptr);
  EXPECT_EQ(V_WaitForSingleObject(autoEvent, 10), VK_WAIT_TIMEOUT);
  EXPECT_EQ(SetEvent(autoEvent), 1);
  EXPECT_EQ(V_WaitForSingleObject(autoEvent, 0), 0);
  // The wait above consumed the signal, as this event resets itself. The manual one below stays
  // set through two waits until ResetEvent.
  EXPECT_EQ(V_WaitForSingleObject(autoEvent, 0), VK_WAIT_TIMEOUT);
  EXPECT_EQ(V_WaitForSingleObject(manual, 0), 0);
  EXPECT_EQ(V_WaitForSingleObject(manual, 0), 0);
  EXPECT_EQ(ResetEvent(manual), 1);
  EXPECT_EQ(V_WaitForSingleObject(manual, 0), VK_WAIT_TIMEOUT);
  std::thread setter([&] { SetEvent(autoEvent); });
  // It does not matter whether the setter runs before or after this wait begins, since the signal
  // stays until a wait takes it.
  EXPECT_EQ(V_WaitForSingleObject(autoEvent, VK_INFINITE), 0);
  setter.join();
  EXPECT_EQ(V_WinCloseHandle(autoEvent), 1);
  EXPECT_EQ(V_WinCloseHandle(autoEvent), 0);
  EXPECT_EQ(SetEvent(autoEvent), 0);  // stale handle refused
  EXPECT_EQ(V_WaitForSingleObject(autoEvent, 0), VK_WAIT_FAILED);
  EXPECT_EQ(V_WaitForSingleObject(reinterpret_cast<VKHANDLE>(0x12345), 0), VK_WAIT_FAILED);
  V_WinCloseHandle(manual);
}

TEST(SyncTest, NullHandlesSucceed) {
  // Returns at once despite the infinite timeout.
  EXPECT_EQ(V_WaitForSingleObject(nullptr, VK_INFINITE), 0);
  EXPECT_NE(ReleaseMutex(nullptr), 0);
}

TEST(SyncTest, MutexOwnership) {
  VKHANDLE m = V_WinCreateMutexA(nullptr, 0, nullptr);
  EXPECT_EQ(V_WaitForSingleObject(m, 0), 0);
  EXPECT_EQ(V_WaitForSingleObject(m, 0), 0);  // recursive
  std::thread([&] {
    EXPECT_EQ(V_WaitForSingleObject(m, 10), VK_WAIT_TIMEOUT);
    EXPECT_EQ(ReleaseMutex(m), 0);  // not the owner
  }).join();
  EXPECT_EQ(ReleaseMutex(m), 1);
  EXPECT_EQ(ReleaseMutex(m), 1);
  // Two waits needed two releases; the third finds the mutex no longer owned and fails.
  EXPECT_EQ(ReleaseMutex(m), 0);
  std::thread([&] {
    EXPECT_EQ(V_WaitForSingleObject(m, 0), 0);
    ReleaseMutex(m);
  }).join();
  V_WinCloseHandle(m);
}

TEST(SyncTest, Interlocked) {
  volatile int32_t v = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&v);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(v, 40000);
  EXPECT_EQ(InterlockedDecrement(&v), 39999);
  EXPECT_EQ(InterlockedExchange(&v, 7), 39999);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 7);
  // The value is 10 after the add. Comparing with 99 fails and leaves it alone, and the next call
  // matches 10 and stores 1; both return the value found.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 99), 10);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 10), 10);
  EXPECT_EQ(v, 1);
}

struct Worker {
  // Must stay the first member, because WorkerRoutine casts the record pointer back to Worker.
  VK_THREAD_RECORD head;
  std::atomic<int> ran;
};

intptr_t WorkerRoutine(VK_THREAD_RECORD* record) {
  auto* w = reinterpret_cast<Worker*>(record);
  EXPECT_NE(record->Handle, nullptr);  // filled before the routine runs
  // Counted before the event is set, so whoever waits for the event already sees the new count.
  w->ran.fetch_add(1);
  SetEvent(record->StartedEvent);
  V_Sleep(20);
  return 0;
}

TEST(SyncTest, ThreadStartRunsRoutineWithRecord) {
  Worker w{{WorkerRoutine, nullptr, V_WinCreateEventA(nullptr, 0, 0, nullptr)}, {0}};
  ASSERT_EQ(V_VorkThreadCreateAndRun(&w.head), VK_SUCCESS);
  EXPECT_EQ(V_WaitForSingleObject(w.head.StartedEvent, 10000), 0);
  // The routine sleeps after signalling, so this wait covers a thread that may still be running.
  // It must end before w, which lives on this stack, goes away.
  EXPECT_EQ(V_WaitForSingleObject(w.head.Handle, 10000), 0);  // join
  EXPECT_EQ(w.ran.load(), 1);
  EXPECT_EQ(V_WinCloseHandle(w.head.Handle), 1);
  V_WinCloseHandle(w.head.StartedEvent);
  VK_THREAD_RECORD empty{};
  EXPECT_EQ(V_VorkThreadCreateAndRun(&empty), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VorkThreadCreateAndRun(nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
