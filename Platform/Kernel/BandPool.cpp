// Kept threads for band stages: a stage's pieces are taken in turn, by its
// caller and by whichever kept threads are free, so a stage never waits for
// a thread that has not started yet (on a loaded or virtual machine a new or
// parked thread may start milliseconds late). A thread that finds nothing
// spins a short while before it parks, so the next stage of a page finds it
// awake and its core not yet idle.
//
// A stage lives on its caller's stack. A kept thread touches it only between
// joining (under the lock, while the stage is open) and leaving; the caller
// closes the stage and waits for those that joined, never for the others.
// Kept threads run a caller's code only inside its call, so none runs a
// plug-in's code after that plug-in returned (and could be unloaded).
//
// Exit: as for the work queue, no kept thread may be starting while the
// process exits (the sanitizers' exit-time leak check), so an exit hook waits
// for started threads to arrive and for joined ones to leave; from then on
// no stage is shared and the threads stay parked for good.
#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "vkkrn_threads.h"
#include "vkworkthreads.h"

namespace bandpool_detail {

// Threads beyond this gain nothing on band stages of a page.
constexpr int kMaxKeptThreads = 63;

// How long a thread that found nothing stays awake for the next stage, and
// a caller waits awake for the kept threads still in its stage.
constexpr std::chrono::microseconds kSpin{500};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

struct Stage {
  VK_PIECE_ITEM entry;
  void* context;
  size_t count;
  std::atomic<size_t> next{0};
  std::atomic<int> joined{0};  // kept threads inside; the last touch is leaving
  std::atomic<bool> failed{false};
  bool waiting = false;  // the caller sleeps on `left_` (under the lock)
  Stage* newer = nullptr;
  Stage* older = nullptr;
};

void TakePieces(Stage& s) {
  for (size_t i = s.next.fetch_add(1, std::memory_order_relaxed); i < s.count;
       i = s.next.fetch_add(1, std::memory_order_relaxed)) {
    try {
      s.entry(s.context, i);
    } catch (...) {
      s.failed.store(true, std::memory_order_relaxed);
    }
  }
}

std::atomic<bool> g_forked{false};

class BandPool {
 public:
  BandPool()
      : target_(std::min(kMaxKeptThreads, std::max(0, VKThreadToolsManaged::GetCoreCount() - 1))) {}

  int Run(size_t count, VK_PIECE_ITEM entry, void* context) noexcept {
    Stage s;
    s.entry = entry;
    s.context = context;
    s.count = count;
    const bool shared = count > 1 && Open(s);
    TakePieces(s);
    if (shared) Close(s);
    return s.failed.load(std::memory_order_relaxed) ? VK_ERR_EXCEPTION : VK_SUCCESS;
  }

  int Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

  void Quiesce() {
    std::unique_lock<std::mutex> lock(mutex_);
    exiting_ = true;
    arrived_.wait(lock, [this] { return starting_ == 0; });
    left_.wait(lock, [this] { return active_ == 0; });
  }

 private:
  // Never throws: a stage that cannot be shared runs on its caller alone.
  bool Open(Stage& s) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exiting_ || target_ == 0) return false;
    const int wanted = static_cast<int>(std::min<size_t>(size_t(target_), s.count - 1));
    while (threads_ < wanted && Spawn()) {
    }
    if (threads_ == 0) return false;
    s.older = newest_;
    if (newest_) newest_->newer = &s;
    newest_ = &s;
    generation_.fetch_add(1, std::memory_order_release);
    // Spinning threads see the new generation themselves.
    const int awake = spinning_.load(std::memory_order_relaxed);
    int wake = std::min<int>(parked_, static_cast<int>(std::min<size_t>(s.count - 1, size_t(target_))) - awake);
    for (; wake > 0; --wake) ready_.notify_one();
    return true;
  }

  // Must not leave before the last joined thread did: never throws.
  void Close(Stage& s) noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (s.newer) s.newer->older = s.older; else newest_ = s.older;
      if (s.older) s.older->newer = s.newer;
      if (s.joined.load(std::memory_order_acquire) == 0) return;
    }
    // Those still inside are running a piece: they end soon.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kSpin) {
      for (int i = 0; i < 64; ++i) {
        if (s.joined.load(std::memory_order_acquire) == 0) return;
        CpuRelax();
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    s.waiting = true;
    left_.wait(lock, [&s] { return s.joined.load(std::memory_order_acquire) == 0; });
  }

  bool Spawn() {
    try {
      workers_.emplace_back([this] { Help(); });
    } catch (...) {
      return false;
    }
    ++threads_;
    ++starting_;
    return true;
  }

  Stage* OpenStageLocked() const {
    for (Stage* s = newest_; s; s = s->older)
      if (s->next.load(std::memory_order_relaxed) < s->count) return s;
    return nullptr;
  }

  // True when a stage was opened while spinning.
  bool SpinFor(uint64_t seen) {
    spinning_.fetch_add(1, std::memory_order_relaxed);
    bool changed = false;
    const auto start = std::chrono::steady_clock::now();
    while (!changed && std::chrono::steady_clock::now() - start < kSpin) {
      for (int i = 0; i < 64 && !changed; ++i) {
        changed = generation_.load(std::memory_order_acquire) != seen;
        CpuRelax();
      }
    }
    spinning_.fetch_sub(1, std::memory_order_relaxed);
    return changed;
  }

  void Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--starting_ == 0) arrived_.notify_all();
    for (;;) {
      Stage* s = exiting_ ? nullptr : OpenStageLocked();
      if (s) {
        s->joined.fetch_add(1, std::memory_order_relaxed);
        ++active_;
        lock.unlock();
        TakePieces(*s);
        lock.lock();
        const bool wake = s->waiting;
        s->joined.fetch_sub(1, std::memory_order_release);  // s may be gone from here on
        --active_;
        if (wake || (exiting_ && active_ == 0)) left_.notify_all();
        continue;
      }
      const uint64_t seen = generation_.load(std::memory_order_relaxed);
      if (!exiting_) {
        lock.unlock();
        const bool changed = SpinFor(seen);
        lock.lock();
        if (changed) continue;
      }
      ++parked_;
      ready_.wait(lock, [&] { return !exiting_ && generation_.load(std::memory_order_relaxed) != seen; });
      --parked_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;    // parked threads: a stage opened
  std::condition_variable left_;     // a joined thread left a stage
  std::condition_variable arrived_;  // a started thread is in Help
  std::list<std::thread> workers_;   // kept for good, never joined
  Stage* newest_ = nullptr;          // open stages, newest first
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> spinning_{0};
  const int target_;
  bool exiting_ = false;
  int threads_ = 0;
  int starting_ = 0;
  int parked_ = 0;
  int active_ = 0;  // threads inside some stage
};

BandPool* g_bandPool = nullptr;

void QuiesceBandPoolAtExit() {
  if (!g_forked.load()) g_bandPool->Quiesce();
}

// A forked child has none of the kept threads, and the lock may have been
// held by one of them: it runs every stage alone.
void MarkForked() { g_forked.store(true); }

BandPool& TheBandPool() {
  // Kept threads outlive static destruction; the hook, registered after the
  // sanitizers' own, runs before their leak check.
  static BandPool* pool = [] {
    g_bandPool = new BandPool();
    atexit(QuiesceBandPoolAtExit);
    pthread_atfork(nullptr, nullptr, MarkForked);
    return g_bandPool;
  }();
  return *pool;
}

}  // namespace bandpool_detail

int VKBandPool::Run(size_t count, VK_PIECE_ITEM entry, void* context) {
  if (!entry) return VK_ERR_INVALID_PARAMETER;
  if (count == 0) return VK_SUCCESS;
  bandpool_detail::BandPool* pool = nullptr;
  if (count > 1 && !bandpool_detail::g_forked.load(std::memory_order_relaxed)) {
    try {
      pool = &bandpool_detail::TheBandPool();
    } catch (...) {
      pool = nullptr;  // no pool to be had: every piece runs here
    }
  }
  if (pool) return pool->Run(count, entry, context);
  bandpool_detail::Stage alone;
  alone.entry = entry;
  alone.context = context;
  alone.count = count;
  bandpool_detail::TakePieces(alone);
  return alone.failed.load(std::memory_order_relaxed) ? VK_ERR_EXCEPTION : VK_SUCCESS;
}

int VKBandPool::GetThreadCount() {
  if (bandpool_detail::g_forked.load()) return 0;
  try {
    return bandpool_detail::TheBandPool().Threads();
  } catch (...) {
    return 0;
  }
}
