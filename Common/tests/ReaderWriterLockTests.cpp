#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <vector>

#include "ReaderWriterLock.h"
#include "VArray.h"
#include "vkkrn.h"

TEST(VArray, GrowthAndRemoval) {
  VArray<int64_t> a;
  ASSERT_EQ(a.Init(true), 1);
  EXPECT_EQ(a.Capacity(), 5);
  EXPECT_EQ(a.Count(), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(a.Append(i * 10), 1);
  EXPECT_EQ(a.Capacity(), 5);
  // count + 1 >= capacity grows to count + 6.
  ASSERT_EQ(a.Append(40), 1);
  EXPECT_EQ(a.Capacity(), 10);
  EXPECT_EQ(a.Data()[9], 0);  // zero-filled growth
  ASSERT_EQ(a.Insert(0, -1), 1);
  a.Remove(3);
  const int64_t expected[] = {-1, 0, 10, 30, 40};
  ASSERT_EQ(a.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], expected[i]);
  EXPECT_EQ(a.Insert(9, 1), VK_ERR_INVALID_PARAMETER);
  a.Free();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(VArray, FailedGrowthLeavesTheArray) {
  VArray<int32_t> a;
  ASSERT_EQ(a.Init(), 1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(a.Append(i), 1);
  const int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1);
  const int status = a.Append(4);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a.Capacity(), 5);
  EXPECT_EQ(a[3], 3);
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lock = ReaderWriterLock_New(VK_SRC);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(lock->Init(), 1);
  }
  void TearDown() override { ReaderWriterLock_Free(VK_SRC, lock); }
  ReaderWriterLock* lock = nullptr;
};

TEST_F(LockTest, ReentrantReadChangesTheTurnOnce) {
  ASSERT_EQ(lock->LockRead(), 1);
  ASSERT_EQ(lock->LockRead(), 1);
  EXPECT_EQ(lock->ReaderCount(), 1);
  EXPECT_EQ(lock->UnlockRead(), 1);
  EXPECT_EQ(lock->ServedCount(), 0);
  EXPECT_EQ(lock->UnlockRead(), 1);
  EXPECT_EQ(lock->ReaderCount(), 0);
  EXPECT_EQ(lock->ServedCount(), 1);
  EXPECT_EQ(lock->UnlockRead(), 0);
}

TEST_F(LockTest, SoleReaderTakesTheWriteHold) {
  ASSERT_EQ(lock->LockRead(), 1);
  lock->LockWrite();  // would hang if the own read hold blocked it
  lock->UnlockWrite();
  EXPECT_EQ(lock->UnlockRead(), 1);
  EXPECT_EQ(lock->ReaderCount(), 0);
  // The lock is free afterwards for another thread's writer.
  std::thread other([&] {
    lock->LockWrite();
    lock->UnlockWrite();
  });
  other.join();
}

TEST_F(LockTest, GuardReleasesOnEveryPath) {
  {
    RwLockGuard guard;
    ASSERT_EQ(guard.AcquireRead(lock), 1);
    EXPECT_TRUE(guard.Held());
    EXPECT_FALSE(guard.IsWriter());
    EXPECT_EQ(lock->ReaderCount(), 1);
  }
  EXPECT_EQ(lock->ReaderCount(), 0);
  try {
    RwLockGuard guard;
    guard.AcquireWrite(lock);
    EXPECT_TRUE(guard.IsWriter());
    throw 1;
  } catch (int) {
  }
  std::thread other([&] {
    RwLockGuard g;
    g.AcquireWrite(lock);
  });
  other.join();
  RwLockGuard empty;
  EXPECT_EQ(empty.AcquireRead(nullptr), VK_ERR_NULL_POINTER);
  empty.Release();
}

TEST_F(LockTest, ReadersShareWritersExclude) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<int> maxReaders{0};
  std::atomic<bool> violation{false};
  int64_t shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        if ((r + t) % 10 == 0) {
          lock->LockWrite();
          if (writers.fetch_add(1) != 0 || readers.load() != 0) violation = true;
          ++shared;
          writers.fetch_sub(1);
          lock->UnlockWrite();
        } else {
          ASSERT_EQ(lock->LockRead(), 1);
          const int now = readers.fetch_add(1) + 1;
          int seen = maxReaders.load();
          while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
          }
          if (writers.load() != 0) violation = true;
          std::this_thread::yield();
          readers.fetch_sub(1);
          EXPECT_EQ(lock->UnlockRead(), 1);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(violation.load());
  EXPECT_EQ(shared, kThreads * kRounds / 10);
  EXPECT_EQ(lock->ReaderCount(), 0);
}

// Loads that find work left take the write hold between two read holds
// (read, release, write, release, read): eight threads doing so at once
// must all get through; a lost turn leaves every thread waiting.
TEST_F(LockTest, ReadWriteReadRoundsAllFinish) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::atomic<int> done{0};
  std::atomic<int> writers{0};
  std::atomic<bool> violation{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        RwLockGuard hold;
        if (hold.AcquireRead(lock) != 1) violation = true;
        if ((r + t) % 3 == 0) {
          hold.AcquireWrite(lock);
          if (writers.fetch_add(1) != 0) violation = true;
          writers.fetch_sub(1);
          if (hold.AcquireRead(lock) != 1) violation = true;
        }
        if (writers.load() != 0) violation = true;
        if (r % 7 == t % 7) std::this_thread::sleep_for(std::chrono::microseconds(200));
        hold.Release();
      }
      ++done;
    });
  }
  for (int waited = 0; waited < 600 && done.load() < kThreads; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (done.load() < kThreads) {
    ADD_FAILURE() << done.load() << " of " << kThreads << " threads finished: the lock lost a turn";
    std::fflush(nullptr);
    std::_Exit(1);  // the waiting threads cannot be joined
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(violation.load());
  EXPECT_EQ(lock->ReaderCount(), 0);
}

// A thread reading again inside its own read hold while writers queue: the
// inner read takes no turn, so both writers and a later reader get through
// once the thread lets go.
TEST_F(LockTest, AReentrantReadTakesNoTurnOfItsOwn) {
  ASSERT_EQ(lock->LockRead(), 1);
  std::atomic<int> wrote{0};
  auto write = [&] {
    lock->LockWrite();
    ++wrote;
    lock->UnlockWrite();
  };
  std::thread first(write);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(lock->LockRead(), 1);
  std::thread second(write);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(wrote.load(), 0);
  EXPECT_EQ(lock->UnlockRead(), 1);
  EXPECT_EQ(lock->UnlockRead(), 1);
  std::atomic<bool> read{false};
  std::thread reader([&] {
    if (lock->LockRead() == 1) {
      read = true;
      lock->UnlockRead();
    }
  });
  for (int waited = 0; waited < 100 && (wrote.load() < 2 || !read.load()); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (wrote.load() < 2 || !read.load()) {
    ADD_FAILURE() << wrote.load() << " of 2 writers and " << read.load() << " of 1 reader got through";
    std::fflush(nullptr);
    std::_Exit(1);  // the waiting threads cannot be joined
  }
  first.join();
  second.join();
  reader.join();
  EXPECT_EQ(lock->ReaderCount(), 0);
}

TEST_F(LockTest, ReaderArrivingDuringAWriteWaitsForIt) {
  lock->LockWrite();
  std::atomic<bool> read{false};
  std::thread reader([&] {
    ASSERT_EQ(lock->LockRead(), 1);
    read = true;
    lock->UnlockRead();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(read.load());
  lock->UnlockWrite();
  reader.join();
  EXPECT_TRUE(read.load());
}

TEST_F(LockTest, WriterWaitsForReaders) {
  ASSERT_EQ(lock->LockRead(), 1);
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    lock->LockWrite();
    wrote = true;
    lock->UnlockWrite();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(wrote.load());
  EXPECT_EQ(lock->UnlockRead(), 1);
  writer.join();
  EXPECT_TRUE(wrote.load());
}

TEST(ReaderWriterLock, FreeStandingLockIsTracked) {
  const int64_t objects = V_ResourceCount(VK_RESOURCE_OBJECT);
  ReaderWriterLock* lock = ReaderWriterLock_New(VK_SRC);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), objects + 1);
  ReaderWriterLock_Free(VK_SRC, lock);  // never initialised: no events to close
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), objects);
  ReaderWriterLock_Free(VK_SRC, nullptr);
}
