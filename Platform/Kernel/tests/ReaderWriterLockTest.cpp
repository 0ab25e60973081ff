/*
 * Stresses a reader-writer lock from several threads, then checks its nested counts, its upgrade
 * from read to write, its timeouts and its refusal to work before Create. The acquire calls return
 * an item that holds the lock until it is released or destroyed, so the braces in these tests
 * decide when a lock ends. Atomic flags shared between threads fix the order in which one thread
 * takes a lock and another tries for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "vkkrn.h"

namespace {

TEST(ReaderWriterLockTest, WritersExcludeEveryoneUnderContention) {
  VKReaderWriterLock lock;
  ASSERT_EQ(lock.Create(), VK_SUCCESS);
  std::atomic<int> readers{0}, writers{0}, violations{0};
  // Not atomic: the write lock is its only protection, so a lost update would show in the final
  // count.
  long long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        if ((i + t) % 4 == 0) {
          VKReaderWriterLockItem item = lock.AcquireWriterLock();
          if (!item.IsLocked()) ++violations;
          if (writers.fetch_add(1) != 0 || readers.load() != 0) ++violations;
          ++counter;
          writers.fetch_sub(1);
        } else {
          VKReaderWriterLockItem item = lock.AcquireReaderLock();
          readers.fetch_add(1);
          if (writers.load() != 0) ++violations;
          // Re-entrant read while writers may be waiting must not deadlock.
          VKReaderWriterLockItem again = lock.Acquire(VKReaderWriterLock::Shared);
          if (!again.IsLocked()) ++violations;
          // Lowered while both read items are still held, since they end with this block. After
          // their release, a writer could already be in and count a false violation.
          readers.fetch_sub(1);
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(violations.load(), 0);
  // Each thread writes in 750 of its 3000 rounds whatever its t, so eight threads make 6000.
  EXPECT_EQ(counter, 8 * 3000 / 4);
}

TEST(ReaderWriterLockTest, ReentrancyCountsAndUpgrade) {
  VKReaderWriterLock lock;
  lock.Create();
  {
    VKReaderWriterLockItem w = lock.AcquireWriterLock();
    VKReaderWriterLockItem w2 = lock.AcquireWriterLock();
    VKReaderWriterLockItem r = lock.AcquireReaderLock();
    EXPECT_EQ(lock.GetWriterCount(), 2);
    EXPECT_EQ(lock.GetReaderCount(), 1);
  }
  EXPECT_EQ(lock.GetWriterCount(), 0);
  EXPECT_EQ(lock.GetReaderCount(), 0);
  {
    VKReaderWriterLockItem r = lock.AcquireReaderLock();
    VKReaderWriterLockItem w = lock.AcquireWriterLock(1000);  // sole reader upgrades
    EXPECT_TRUE(w.IsLocked());
  }
  // Another thread's read makes an upgrade wait, then time out.
  std::atomic<bool> holding{false}, release{false};
  std::thread other([&] {
    VKReaderWriterLockItem r = lock.AcquireReaderLock();
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  {
    VKReaderWriterLockItem r = lock.AcquireReaderLock();
    VKReaderWriterLockItem w = lock.AcquireWriterLock(30);
    EXPECT_FALSE(w.IsLocked());
  }
  // This thread's own read ended with the block above, so only the other thread's read makes this
  // call time out.
  EXPECT_EQ(lock.Lock(VKReaderWriterLock::Exclusive, 30), 0);
  release = true;
  other.join();
  EXPECT_EQ(lock.Lock(VKReaderWriterLock::Exclusive, 30), 1);
  EXPECT_EQ(lock.Unlock(), 1);
  EXPECT_EQ(lock.Unlock(), 0);  // nothing held
}

TEST(ReaderWriterLockTest, WriterWaitsForReadersAndItemsMove) {
  VKReaderWriterLock lock;
  lock.Create();
  VKReaderWriterLockItem r = lock.AcquireReaderLock();
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    VKReaderWriterLockItem w = lock.AcquireWriterLock();
    wrote = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(wrote.load());
  VKReaderWriterLockItem moved = std::move(r);
  EXPECT_FALSE(r.IsLocked());
  EXPECT_TRUE(moved.IsLocked());
  // Must come before the join, because the writer cannot finish while this read lock is held.
  moved.Release();
  writer.join();
  EXPECT_TRUE(wrote.load());
}

TEST(ReaderWriterLockTest, NotCreated) {
  VKReaderWriterLock lock;
  EXPECT_FALSE(lock.IsCreated());
  EXPECT_FALSE(lock.AcquireReaderLock().IsLocked());
  EXPECT_FALSE(lock.AcquireWriterLock().IsLocked());
  EXPECT_EQ(lock.Lock(), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(lock.Unlock(), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
