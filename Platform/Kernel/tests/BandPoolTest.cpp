/*
 * Runs stages of pieces through vk::OnWorkThreads and VKBandPool::Run and checks that each piece
 * runs exactly once, also when stages nest, several threads call at once or a piece throws. The
 * pieces count their runs in atomics, which the tests read after the stage has returned. Cases
 * that change the processor affinity or end the process run in child processes and report through
 * their exit codes.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vkkrn.h"
#include "vkworkthreads.h"

namespace {

// Stages of `count` pieces, each piece starting a stage of its own `depth`
// levels down, run by `callers` threads at once, `rounds` times each.
struct StageCase {
  const char* name;
  size_t count;
  int depth;
  int callers;
  int rounds;
};

const StageCase kStageCases[] = {
    {"two pieces", 2, 0, 1, 200},
    {"more pieces than threads", 257, 0, 1, 20},
    {"many tiny stages", 5, 0, 1, 5000},
    {"callers at once", 33, 0, 4, 100},
    {"nested from band threads", 6, 2, 1, 20},
    {"nested, callers at once", 4, 2, 3, 10},
};

// Counts each run of each piece, at every level.
void RunCounted(size_t count, int depth, std::vector<std::atomic<int>>& runs, size_t base) {
  vk::OnWorkThreads(count, [&](size_t i) {
    // Gives each piece at each level its own slot. With 4 pieces the top stage uses slots 0 to 3,
    // the stage nested in piece 0 uses 4 to 7, and the one in piece 3 uses 16 to 19.
    const size_t slot = base * count + i;
    runs[slot].fetch_add(1, std::memory_order_relaxed);
    if (depth > 0) RunCounted(count, depth - 1, runs, slot + 1);
  });
}

// A generous upper bound for the slot numbers: 4 pieces at depth 2 give 452, while the highest
// slot used is 83.
size_t Slots(size_t count, int depth) {
  size_t slots = count, width = count;
  for (int d = 0; d < depth; ++d) {
    width *= count;
    slots = slots * count + width;
  }
  return slots + width * count + count;
}

class BandPoolStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(BandPoolStages, EveryPieceRunsOnce) {
  const StageCase& c = GetParam();
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < c.callers; ++t)
    callers.emplace_back([&] {
      for (int r = 0; r < c.rounds; ++r) {
        // Fresh on each round's stack: a late band thread must not touch it.
        std::vector<std::atomic<int>> runs(Slots(c.count, c.depth) * (c.depth + 1));
        RunCounted(c.count, c.depth, runs, 0);
        size_t expected = 0, width = 1;
        // Adds up the pieces of all levels: 4 pieces at depth 2 make 4 + 16 + 64 = 84.
        for (int d = 0; d <= c.depth; ++d) expected += (width *= c.count);
        size_t total = 0;
        for (const std::atomic<int>& n : runs) {
          // A slot above one shows a repeated piece, and the total shows a lost one. Unused slots
          // stay zero.
          if (n.load() > 1) wrong.fetch_add(1);
          total += size_t(n.load());
        }
        if (total != expected) wrong.fetch_add(1);
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, BandPoolStages, ::testing::ValuesIn(kStageCases),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                           std::string name;
                           // Test names may hold only letters and digits here, so "two pieces"
                           // becomes "twopieces". Names in the table must still differ after that.
                           for (const char* p = info.param.name; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST(BandPool, TheFirstFailureIsRethrownAfterEveryPieceRan) {
  std::vector<std::atomic<int>> runs(40);
  try {
    vk::OnWorkThreads(runs.size(), [&](size_t i) {
      runs[i].fetch_add(1);
      if (i == 29) throw std::runtime_error("29");
      if (i == 7) throw std::runtime_error("7");
    });
    FAIL() << "nothing was rethrown";
  } catch (const std::runtime_error& e) {
    // First means the lowest index, not the earliest throw: piece 29 may fail sooner on another
    // thread, yet 7 must arrive.
    EXPECT_STREQ(e.what(), "7");
  }
  for (const std::atomic<int>& n : runs) EXPECT_EQ(n.load(), 1);
}

TEST(BandPool, RunReportsAThrowingPieceAndRunsTheOthers) {
  std::atomic<int> ran{0};
  auto piece = [](void* context, size_t i) {
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
    // Throws an int, so the pool has to catch more than std::exception.
    if (i == 3) throw 1;
  };
  EXPECT_EQ(VKBandPool::Run(16, piece, &ran), VK_ERR_EXCEPTION);
  EXPECT_EQ(ran.load(), 16);
  ran = 0;
  // An empty stage succeeds without calling the piece, while a null piece is an error.
  EXPECT_EQ(VKBandPool::Run(0, piece, &ran), VK_SUCCESS);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(VKBandPool::Run(4, nullptr, &ran), VK_ERR_INVALID_PARAMETER);
}

TEST(BandPool, SlowPiecesAreSharedWithKeptThreads) {
  if (VKThreadToolsManaged::GetCoreCount() < 2) GTEST_SKIP() << "one core";
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  vk::OnWorkThreads(8, [&](size_t) {
    if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
    // The sleep keeps the caller from finishing all eight pieces before another thread can take
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  EXPECT_GT(elsewhere.load(), 0);
  EXPECT_GE(VKBandPool::GetThreadCount(), 1);
  EXPECT_LT(VKBandPool::GetThreadCount(), VKThreadToolsManaged::GetCoreCount());
}

namespace bandpool_test_detail {

// On one processor every piece runs on the caller and no thread is made.
void RunOnOneCore() {
  cpu_set_t allowed, one;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(2);
  CPU_ZERO(&one);
  // Picks the first processor this process may use, since processor 0 may not be allowed.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  // Must come before the first stage, so that the pool starts with one processor. The distinct
  // exit codes tell which step failed.
  if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(3);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0}, ran{0};
  vk::OnWorkThreads(12, [&](size_t) {
    ran.fetch_add(1);
    if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
  });
  if (ran.load() != 12) _exit(4);
  if (elsewhere.load() != 0) _exit(5);
  exit(VKBandPool::GetThreadCount() == 0 ? 0 : 6);
}

// Kept threads parked, and others still spinning, when the process exits.
void ExitWithKeptThreads(bool parked) {
  std::atomic<int> ran{0};
  for (int r = 0; r < 50; ++r) vk::OnWorkThreads(16, [&](size_t) { ran.fetch_add(1); });
  if (ran.load() != 50 * 16) _exit(2);
  // Gives idle threads time to stop spinning and park; without the pause the exit meets them
  // earlier.
  if (parked) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unlike _exit, this runs exit handlers and static destructors while the kept threads still
  // exist.
  exit(0);
}

}  // namespace bandpool_test_detail

TEST(BandPool, RunsAloneOnOneCore) {
  // This style runs the test binary afresh for the child, so it starts without pool threads from
  // earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bandpool_test_detail::RunOnOneCore(), ::testing::ExitedWithCode(0), "");
}

TEST(BandPool, ProcessExitsCleanlyWithKeptThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bandpool_test_detail::ExitWithKeptThreads(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(bandpool_test_detail::ExitWithKeptThreads(false), ::testing::ExitedWithCode(0), "");
}

}  // namespace
