// Kernel service speed goals. Each goal prints its numbers and the process
// exits non-zero when one is missed:
//  - redirected sequential read of a 256 MiB file in 64 KiB blocks within 5%
//    of plain read(2);
//  - tracked allocation plus free at most 2x malloc/free;
//  - one million empty thread-pool items (goal: under 5 s, 5 us per item);
//  - band stages of a few short pieces on the kept band threads at most
//    half the time of the same stages on threads made for each stage.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vkkrn.h"
#include "vkworkthreads.h"
#include "../BenchTiming.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Report(const char* goal, double measured, double limit, const char* unit) {
  const bool ok = measured <= limit;
  printf("%-48s %10.4f %s (goal <= %.4f) %s\n", goal, measured, unit, limit, ok ? "ok" : "MISSED");
  return ok;
}

// Removes the bench file on every path.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

bool RedirectedReadGoal() {
  constexpr size_t kFile = size_t(256) << 20;
  constexpr size_t kBlock = size_t(64) << 10;
  char name[VK_MAX_PATH];
  if (V_GetTempFileNameA(name, "bench") != VK_SUCCESS) return false;
  TempFile file{name};
  {
    std::vector<char> block(kBlock);
    for (size_t i = 0; i < kBlock; ++i) block[i] = static_cast<char>(i * 31);
    const int fd = open(name, O_WRONLY | O_TRUNC);
    for (size_t done = 0; done < kFile; done += kBlock)
      if (write(fd, block.data(), kBlock) != static_cast<ssize_t>(kBlock)) {
        close(fd);
        return false;
      }
    close(fd);
  }
  std::vector<char> buffer(kBlock);
  auto plain = [&] {
    const int fd = open(name, O_RDONLY);
    size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), kBlock)) > 0;) total += n;
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return total;
  };
  auto redirected = [&] {
    const VKRHANDLE h = V_RedirectedOpenA(name, O_RDONLY, 0);
    size_t total = 0;
    for (int32_t n; (n = V_RedirectedRead(h, buffer.data(), kBlock)) > 0;) total += n;
    V_RedirectedClose(h);
    benchmark::DoNotOptimize(buffer.data());
    return total;
  };
  plain();  // page cache warm-up
  // Runs of four passes, alternating which side goes first; the best run of
  // each side is compared, which leaves out a busy machine's interruptions.
  constexpr int kPasses = 4;
  double bestPlain = 1e9, bestRedirected = 1e9;
  for (int run = 0; run < 11; ++run) {
    for (int side = 0; side < 2; ++side) {
      const bool redirectedTurn = (side == 0) == (run % 2 == 0);
      const auto t = Clock::now();
      for (int pass = 0; pass < kPasses; ++pass)
        if ((redirectedTurn ? redirected() : plain()) != kFile) return false;
      double& best = redirectedTurn ? bestRedirected : bestPlain;
      best = std::min(best, Seconds(t));
    }
  }
  printf("256 MiB read x %d: plain %.4f s, redirected %.4f s\n", kPasses, bestPlain,
         bestRedirected);
  return Report("redirected read / plain read(2)", bestRedirected / bestPlain, 1.05, "x");
}

bool TrackedAllocationGoal() {
  constexpr int kCount = 4000000;
  auto run = [&](bool tracked) {
    const auto t = Clock::now();
    for (int i = 0; i < kCount; ++i) {
      const size_t size = 16 + (i & 255);
      if (tracked) {
        void* p = V_LocalAlloc(1, size, VK_SRC);
        benchmark::DoNotOptimize(p);
        V_LocalFree(p, VK_SRC);
      } else {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
      }
    }
    return Seconds(t);
  };
  double bestMalloc = 1e9, bestTracked = 1e9;
  for (int i = 0; i < 5; ++i) {
    bestMalloc = std::min(bestMalloc, run(false));
    bestTracked = std::min(bestTracked, run(true));
  }
  printf("4M alloc+free: malloc %.4f s, tracked %.4f s\n", bestMalloc, bestTracked);
  return Report("tracked alloc+free / malloc+free", bestTracked / bestMalloc, 2.0, "x");
}

bool PoolGoal() {
  constexpr int kItems = 1000000;
  std::atomic<int> remaining{kItems};
  VKWaitEvent done;
  done.Create(0, 0);
  struct Ctx {
    std::atomic<int>* remaining;
    VKWaitEvent* done;
  } ctx{&remaining, &done};
  const auto t = Clock::now();
  for (int i = 0; i < kItems; ++i)
    VKThreadPool::QueueUserWorkItem(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          if (c->remaining->fetch_sub(1, std::memory_order_acq_rel) == 1) c->done->Set();
          return 0;
        },
        &ctx, 0);
  if (done.WaitOne(60000) != 1) return Report("1M empty pool items", 60, 5.0, "s");
  return Report("1M empty pool items", Seconds(t), 5.0, "s");
}

// The anchor: a stage's pieces on threads of their own, piece 0 here.
template <typename Work>
void StageOnNewThreads(size_t count, Work work) {
  std::vector<std::thread> helpers;
  helpers.reserve(count);
  for (size_t i = 1; i < count; ++i) helpers.emplace_back(work, i);
  work(0);
  for (std::thread& t : helpers) t.join();
}

bool BandStageGoal() {
  const size_t pieces = size_t(std::max(2, std::min(4, VKThreadToolsManaged::GetCoreCount())));
  constexpr int kStages = 3000;
  constexpr size_t kPieceBytes = size_t(32) << 10;  // a few microseconds of work a piece
  std::vector<std::vector<uint8_t>> rows(pieces, std::vector<uint8_t>(kPieceBytes, 1));
  std::vector<uint64_t> sums(pieces);
  auto piece = [&](size_t i) {
    uint64_t sum = 0;
    for (uint8_t b : rows[i]) sum = sum * 31 + b;
    sums[i] += sum;
  };
  double bestNew = 1e9, bestKept = 1e9;
  vkbench::BestAlternating(
      5, [&] { for (int s = 0; s < kStages; ++s) StageOnNewThreads(pieces, piece); },
      [&] { for (int s = 0; s < kStages; ++s) vk::OnWorkThreads(pieces, piece); }, &bestNew, &bestKept);
  benchmark::DoNotOptimize(sums.data());
  printf("%d stages of %zu pieces: threads per stage %.4f s, kept threads %.4f s\n", kStages, pieces, bestNew,
         bestKept);
  return Report("band stages kept / threads per stage", bestKept / bestNew, 0.5, "x");
}

}  // namespace

int main() {
  bool ok = true;
  ok &= TrackedAllocationGoal();
  ok &= PoolGoal();
  ok &= BandStageGoal();
  ok &= RedirectedReadGoal();
  return ok ? 0 : 1;
}
