#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "vkkrn.h"

// The sanitizers' run-time counts the C library's bytes in use; the test
// code itself is built without the sanitizers, so it asks at run time.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" void __asan_poison_memory_region(void const volatile*, size_t) __attribute__((weak));

namespace {

struct MemoryTest : ::testing::Test {
  void SetUp() override {
    blocks = V_GetMemoryBlockCount();
    bytes = V_GetMemoryInUse();
  }
  void TearDown() override {
    V_SetMemoryLimit(0);
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
    EXPECT_EQ(V_GetMemoryInUse(), bytes);
  }
  int64_t blocks = 0, bytes = 0;
};

TEST_F(MemoryTest, AllocInitIsZeroAndAccounted) {
  auto* p = static_cast<unsigned char*>(V_LocalAllocInit(10, 7, VK_SRC));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(V_LocalSize(p), 70u);
  EXPECT_EQ(V_GetMemoryInUse(), bytes + 70);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 1);
  V_LocalFree(p, VK_SRC);
}

// Large freed blocks are kept for reuse: the accounting still drops at the
// free, a zeroed request gets zeros over a dirty kept block, and a reused
// block grows and frees like any other.
TEST_F(MemoryTest, ReusedLargeBlocksAreAccountedZeroedAndResizable) {
  const size_t sizes[] = {size_t{3} << 20, (size_t{3} << 20) - 4096, size_t{70} << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 3; ++round) {
      auto* dirty = static_cast<unsigned char*>(V_LocalAlloc(size, 1, VK_SRC));
      ASSERT_NE(dirty, nullptr);
      std::memset(dirty, 0xA5, size);
      EXPECT_EQ(V_GetMemoryInUse(), bytes + static_cast<int64_t>(size));
      V_LocalFree(dirty, VK_SRC);
      EXPECT_EQ(V_GetMemoryInUse(), bytes);
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
      auto* clean = static_cast<unsigned char*>(V_LocalAllocInit(size, 1, VK_SRC));
      ASSERT_NE(clean, nullptr);
      EXPECT_EQ(V_LocalSize(clean), size);
      size_t nonzero = 0;
      for (size_t i = 0; i < size; i += 511) nonzero += clean[i] != 0;
      EXPECT_EQ(nonzero, 0u);
      EXPECT_EQ(clean[size - 1], 0);
      clean[size - 1] = 7;
      auto* grown = static_cast<unsigned char*>(V_LocalReallocInit(clean, size, size + 100, VK_SRC));
      ASSERT_NE(grown, nullptr);
      EXPECT_EQ(grown[size - 1], 7);
      EXPECT_EQ(grown[size + 99], 0);
      EXPECT_EQ(V_GetMemoryInUse(), bytes + static_cast<int64_t>(size + 100));
      V_LocalFree(grown, VK_SRC);
    }
  }
}

// Several large blocks live at once from several threads: each gets its own.
TEST_F(MemoryTest, ConcurrentLargeBlocksStayDistinct) {
  std::vector<std::thread> threads;
  std::vector<int> bad(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &bad] {
      for (int round = 0; round < 20; ++round) {
        const size_t size = (size_t{2} << 20) + static_cast<size_t>(t) * 8192;
        auto* p = static_cast<unsigned char*>(V_LocalAlloc(size, 1, VK_SRC));
        if (!p) {
          ++bad[t];
          continue;
        }
        std::memset(p, t + 1, size);
        std::this_thread::yield();
        for (size_t i = 0; i < size; i += 4093) bad[t] += p[i] != t + 1;
        V_LocalFree(p, VK_SRC);
      }
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(bad[t], 0) << t;
}

// Small freed blocks wait in the thread's cache: a reused one is counted
// again, zeroed for a zeroing request over dirty bytes, and grows and
// shrinks within and across its size class keeping its content.
TEST_F(MemoryTest, ReusedSmallBlocksAreAccountedZeroedAndResizable) {
  const size_t sizes[] = {0, 1, 15, 16, 17, 100, 496, 1007, 1008, 1009, 4000};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 3; ++round) {
      std::vector<unsigned char*> dirty(20);
      for (auto& d : dirty) {
        d = static_cast<unsigned char*>(V_LocalAlloc(1, size, VK_SRC));
        ASSERT_NE(d, nullptr);
        std::memset(d, 0xA5, size);
      }
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 20);
      EXPECT_EQ(V_GetMemoryInUse(), bytes + 20 * static_cast<int64_t>(size));
      for (auto* d : dirty) V_LocalFree(d, VK_SRC);
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
      EXPECT_EQ(V_GetMemoryInUse(), bytes);
      std::vector<unsigned char*> clean(20);
      size_t nonzero = 0;
      for (auto& c : clean) {
        c = static_cast<unsigned char*>(V_LocalAllocInit(size, 1, VK_SRC));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(V_LocalSize(c), size);
        for (size_t i = 0; i < size; ++i) nonzero += c[i] != 0;
      }
      EXPECT_EQ(nonzero, 0u);
      for (size_t i = 0; i < size; ++i) clean[0][i] = static_cast<unsigned char>(i * 7 + 1);
      // Within the class (a byte more), then across classes, then back.
      const size_t steps[] = {size + 1, size + 40, size + 1100, size / 2 + 1};
      size_t had = size;
      unsigned char* p = clean[0];
      for (size_t next : steps) {
        p = static_cast<unsigned char*>(V_LocalReallocInit(p, had, next, VK_SRC));
        ASSERT_NE(p, nullptr);
        const size_t kept = std::min(had, next);
        for (size_t i = 0; i < kept; ++i)
          ASSERT_EQ(p[i], i < size ? static_cast<unsigned char>(i * 7 + 1) : 0) << next << " " << i;
        for (size_t i = kept; i < next; ++i) ASSERT_EQ(p[i], 0) << next << " " << i;
        EXPECT_EQ(V_LocalSize(p), next);
        had = next;
      }
      clean[0] = p;
      EXPECT_EQ(V_GetMemoryInUse(), bytes + 19 * static_cast<int64_t>(size) +
                                        static_cast<int64_t>(had));
      for (auto* c : clean) V_LocalFree(c, VK_SRC);
    }
  }
}

// A limit counts live blocks only, and still refuses growth while freed
// blocks of the size wait in the cache.
TEST_F(MemoryTest, LimitHoldsWhileSmallBlocksAreCached) {
  std::vector<void*> freed(100);
  for (auto& f : freed) f = V_LocalAlloc(1, 100, VK_SRC);
  for (void* f : freed) V_LocalFree(f, VK_SRC);
  ASSERT_EQ(V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 150), VK_SUCCESS);
  void* first = V_LocalAlloc(1, 100, VK_SRC);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(V_LocalAllocInit(1, 100, VK_SRC), nullptr);
  EXPECT_EQ(V_LocalRealloc(first, 300, VK_SRC), nullptr);
  void* second = V_LocalAlloc(1, 50, VK_SRC);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 2);
  V_SetMemoryLimit(0);
  V_LocalFree(first, VK_SRC);
  V_LocalFree(second, VK_SRC);
}

// Blocks made on one thread and freed on another serve the second thread's
// requests, while the first keeps making more.
TEST_F(MemoryTest, SmallBlocksFreedOnAnotherThreadAreReused) {
  constexpr int kRounds = 50, kPerRound = 400;
  std::vector<std::vector<unsigned char*>> handed(kRounds);
  std::vector<int> ready(kRounds, 0);
  std::mutex mutex;
  std::condition_variable cv;
  int bad = 0;
  std::thread maker([&] {
    for (int r = 0; r < kRounds; ++r) {
      std::vector<unsigned char*> made(kPerRound);
      for (int i = 0; i < kPerRound; ++i) {
        made[i] = static_cast<unsigned char*>(V_LocalAllocInit(1, 24 + i % 90, VK_SRC));
        if (made[i]) std::memset(made[i], r + 1, 24 + i % 90);
      }
      std::lock_guard<std::mutex> lock(mutex);
      handed[r] = std::move(made);
      ready[r] = 1;
      cv.notify_one();
    }
  });
  std::thread taker([&] {
    for (int r = 0; r < kRounds; ++r) {
      std::vector<unsigned char*> got;
      {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return ready[r] != 0; });
        got = std::move(handed[r]);
      }
      for (int i = 0; i < kPerRound; ++i) {
        if (!got[i] || got[i][23 + i % 90] != r + 1) ++bad;
        V_LocalFree(got[i], VK_SRC);
      }
      for (int i = 0; i < kPerRound; ++i) {
        auto* own = static_cast<unsigned char*>(V_LocalAllocInit(1, 24 + i % 90, VK_SRC));
        if (!own) {
          ++bad;
          continue;
        }
        for (int k = 0; k < 24 + i % 90; ++k) bad += own[k] != 0;
        V_LocalFree(own, VK_SRC);
      }
    }
  });
  maker.join();
  taker.join();
  EXPECT_EQ(bad, 0);
}

// What a thread cached goes back to the C library when the thread ends.
TEST_F(MemoryTest, AnEndingThreadGivesBackItsCachedBlocks) {
  if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs a sanitizer's heap count";
  if (__asan_poison_memory_region)
    GTEST_SKIP() << "under AddressSanitizer every free goes to its quarantine: nothing is cached";
  const size_t before = __sanitizer_get_current_allocated_bytes();
  size_t cached = 0;
  std::thread([&] {
    std::vector<void*> made(4000);
    for (auto& m : made) m = V_LocalAlloc(1, 180, VK_SRC);
    for (void* m : made) V_LocalFree(m, VK_SRC);
    cached = __sanitizer_get_current_allocated_bytes();
  }).join();
  const size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_GT(cached, before + 500000);  // the blocks are held while it runs
  EXPECT_LT(after, before + 100000);
}

TEST_F(MemoryTest, OverflowingCountFails) {
  EXPECT_EQ(V_LocalAlloc(SIZE_MAX / 2, 3, VK_SRC), nullptr);
  EXPECT_EQ(V_LocalAllocInit(SIZE_MAX, SIZE_MAX, VK_SRC), nullptr);
}

TEST_F(MemoryTest, ReallocKeepsContentAndInitZeroesTail) {
  auto* p = static_cast<char*>(V_LocalAlloc(1, 4, VK_SRC));
  memcpy(p, "abcd", 4);
  p = static_cast<char*>(V_LocalRealloc(p, 1000, VK_SRC));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memcmp(p, "abcd", 4), 0);
  p = static_cast<char*>(V_LocalReallocInit(p, 4, 5000, VK_SRC));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memcmp(p, "abcd", 4), 0);
  for (int i = 4; i < 5000; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(V_GetMemoryInUse(), bytes + 5000);
  V_LocalFree(p, VK_SRC);
}

TEST_F(MemoryTest, FailedReallocKeepsOldBlock) {
  auto* p = static_cast<char*>(V_LocalAlloc(1, 16, VK_SRC));
  strcpy(p, "kept");
  V_SetMemoryLimit(V_GetMemoryInUse() + 100);
  EXPECT_EQ(V_LocalRealloc(p, 1 << 20, VK_SRC), nullptr);
  EXPECT_STREQ(p, "kept");
  V_SetMemoryLimit(0);
  V_LocalFree(p, VK_SRC);
}

TEST_F(MemoryTest, GlobalFamilyIsInterchangeable) {
  VKHANDLE h = V_GlobalAlloc(VK_GMEM_MOVEABLE | VK_GMEM_ZEROINIT, 64);
  ASSERT_NE(h, nullptr);
  auto* bytesOf = static_cast<unsigned char*>(WinGlobalLock(h));
  EXPECT_EQ(bytesOf[63], 0);
  EXPECT_EQ(V_OsLockHandle(h), bytesOf);
  EXPECT_EQ(WinGlobalUnlock(h), VK_SUCCESS);
  V_OsFreeHandle(h);
  void* g = V_GlobalAllocInit(32, VK_SRC);
  V_GlobalFree(g);
  void* b = V_LocalAlloc(1, 8, VK_SRC);
  V_FreeBuffer(b);
  V_LocalFree(nullptr, VK_SRC);
  V_GlobalFree(nullptr);
}

TEST_F(MemoryTest, LimitRefusesAllocationsAndReservations) {
  ASSERT_EQ(V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1000), VK_SUCCESS);
  EXPECT_EQ(V_ManageMemory(VK_MEM_RESERVE, 600, 0), VK_SUCCESS);
  EXPECT_EQ(V_ManageMemory(VK_MEM_RESERVE, 600, 0), VK_ERR_MEMORY_LIMIT);
  EXPECT_EQ(V_LocalAlloc(1, 500, VK_SRC), nullptr);
  EXPECT_EQ(V_ManageMemory(VK_MEM_REPORT_FAILURE, 65536, 0), VK_ERR_MEMORY_LIMIT);
  EXPECT_EQ(V_ManageMemory(VK_MEM_RELEASE, 600, 0), VK_SUCCESS);
  void* p = V_LocalAlloc(1, 500, VK_SRC);
  EXPECT_NE(p, nullptr);
  V_LocalFree(p, VK_SRC);
  EXPECT_EQ(V_IntGetMaximumConventionalMemorySize(-1), V_GetMemoryLimit());
  V_SetMemoryLimit(0);
  EXPECT_EQ(V_ManageMemory(VK_MEM_REPORT_FAILURE, 65536, 0), VK_SUCCESS);
  EXPECT_GT(V_IntGetMaximumConventionalMemorySize(-1), 1 << 20);
}

TEST_F(MemoryTest, ReleaseNeverGoesBelowZeroAndBadRequestsFail) {
  const int64_t reserved = V_GetMemoryReserved();
  EXPECT_EQ(V_ManageMemory(VK_MEM_RELEASE, INTPTR_MAX, 0), VK_SUCCESS);
  EXPECT_EQ(V_GetMemoryReserved(), 0);
  EXPECT_EQ(V_ManageMemory(VK_MEM_RESERVE, reserved, 0), VK_SUCCESS);
  EXPECT_EQ(V_ManageMemory(VK_MEM_RESERVE, -1, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ManageMemory(99, 1, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SetMemoryLimit(-5), VK_ERR_INVALID_PARAMETER);
}

TEST_F(MemoryTest, ConcurrentAllocationsBalance) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 20000; ++i) {
        void* p = V_LocalAlloc(1, 1 + i % 300, VK_SRC);
        p = V_LocalRealloc(p, 1 + i % 700, VK_SRC);
        V_LocalFree(p, VK_SRC);
      }
    });
  for (auto& t : threads) t.join();
}

TEST_F(MemoryTest, BlocksOutliveTheThreadThatMadeThem) {
  std::vector<void*> blocks(100);
  std::thread([&] {
    for (auto& b : blocks) b = V_LocalAlloc(1, 100, VK_SRC);
  }).join();
  EXPECT_EQ(V_GetMemoryBlockCount(), this->blocks + 100);
  EXPECT_EQ(V_GetMemoryInUse(), bytes + 100 * 100);
  // A limit counts them too.
  V_SetMemoryLimit(V_GetMemoryInUse() + 50);
  EXPECT_EQ(V_LocalAlloc(1, 100, VK_SRC), nullptr);
  V_SetMemoryLimit(0);
  for (void* b : blocks) V_LocalFree(b, VK_SRC);
}

TEST(ResourceTrackerTest, AddRemoveCountAndDump) {
  int a = 0, b = 0, c = 0;
  const int64_t before = V_ResourceCount(0);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &a, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_ARRAY, &b, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_HANDLE, &c, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_HANDLE, &c, VK_SRC), VK_SUCCESS);  // one entry
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), 1);
  EXPECT_EQ(V_ResourceCount(0), before + 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(V_ResourceDump(VK_RESOURCE_ARRAY), 1);
  const std::string dump = testing::internal::GetCapturedStderr();
  EXPECT_NE(dump.find("MemoryTest.cpp"), std::string::npos) << dump;
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &b, VK_SRC), VK_FALSE_OR_NOT_FOUND);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &a, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_ARRAY, &b, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_HANDLE, &c, VK_SRC), VK_SUCCESS);
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST(ResourceTrackerTest, BadArguments) {
  int a = 0;
  EXPECT_EQ(V_ResourceAdd(7, &a, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, nullptr, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceRemove(0, &a, VK_SRC), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_ResourceAdd(VK_RESOURCE_OBJECT, &a, 1, nullptr), VK_SUCCESS);
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &a, VK_SRC), VK_SUCCESS);
}

}  // namespace
