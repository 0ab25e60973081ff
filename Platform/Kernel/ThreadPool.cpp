// Process-wide work queue. A worker that blocks in a kernel wait steps
// aside: the pool starts another one, so items that wait on items they queued
// never deadlock, however deep. Past the thread cap a pool thread runs what it
// queues inline.
//
// No worker may be starting or ending while the process exits: the
// sanitizers' exit-time leak check stops every thread and reads its stacks,
// and one half made or half torn down crashes it. Retiring workers are
// therefore joined (each by the next to retire, the last at exit), and an
// exit hook waits for started workers to arrive and keeps the rest for good.
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "vkkrn_threads.h"

namespace {

constexpr int kMaxThreads = 1024;

struct Item {
  VK_WORK_ITEM entry;
  void* context;
};

thread_local bool t_poolThread = false;

// An item that throws must not take its worker (and the pool) down.
void RunItem(const Item& item) noexcept {
  try {
    item.entry(item.context);
  } catch (...) {
  }
}

class Pool {
 public:
  Pool() : target_(VKThreadToolsManaged::GetCoreCount()), process_(getpid()) {}

  // Runs from exit(): the workers started so far have arrived, the last to
  // retire has ended, and none retires from now on.
  void Quiesce() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A forked child has none of its parent's workers.
    if (getpid() != process_) return;
    exiting_ = true;
    arrived_.wait(lock, [this] { return starting_ == 0; });
    std::thread last = std::move(retired_);
    lock.unlock();
    if (last.joinable()) last.join();
  }

  int Queue(VK_WORK_ITEM entry, void* context) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (t_poolThread && idle_ == 0 && threads_ >= kMaxThreads) {
      lock.unlock();
      RunItem(Item{entry, context});
      return VK_SUCCESS;
    }
    queue_.push_back(Item{entry, context});
    if (idle_ > wakeups_) {
      ++wakeups_;
      ready_.notify_one();
    } else if (threads_ - blocked_ < target_ && threads_ < kMaxThreads) {
      if (!SpawnLocked() && threads_ == 0) {
        queue_.pop_back();
        lock.unlock();
        RunItem(Item{entry, context});  // no thread can be started at all
      }
    }
    return VK_SUCCESS;
  }

  void EnterBlocking() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++blocked_;
    if (!queue_.empty() && idle_ <= wakeups_ && threads_ - blocked_ < target_ &&
        threads_ < kMaxThreads)
      SpawnLocked();
  }

  void LeaveBlocking() {
    std::lock_guard<std::mutex> lock(mutex_);
    --blocked_;
  }

  int Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

  int Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
  }

 private:
  bool SpawnLocked() {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (...) {
      return false;
    }
    ++threads_;
    ++starting_;
    return true;
  }

  void Work() {
    t_poolThread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (--starting_ == 0) arrived_.notify_all();
    for (;;) {
      while (queue_.empty()) {
        ++idle_;
        ready_.wait(lock);
        --idle_;
        if (wakeups_ > 0) --wakeups_;
      }
      const Item item = queue_.front();
      queue_.pop_front();
      ++busy_;
      lock.unlock();
      RunItem(item);
      lock.lock();
      --busy_;
      // Workers started for blocked ones retire once those run again,
      // joining the one that retired before them.
      if (threads_ - blocked_ > target_ && !exiting_) {
        --threads_;
        const std::thread::id self = std::this_thread::get_id();
        auto mine = std::find_if(workers_.begin(), workers_.end(),
                                 [self](const std::thread& t) { return t.get_id() == self; });
        if (mine == workers_.end()) return;
        std::thread previous = std::move(retired_);
        retired_ = std::move(*mine);
        workers_.erase(mine);
        lock.unlock();
        if (previous.joinable()) previous.join();
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable arrived_;
  std::deque<Item> queue_;
  std::list<std::thread> workers_;
  std::thread retired_;  // the last worker to retire, not yet joined
  const int target_;
  const pid_t process_;
  bool exiting_ = false;
  int starting_ = 0;  // started, not yet in Work
  int threads_ = 0;
  int idle_ = 0;
  int wakeups_ = 0;
  int blocked_ = 0;
  int busy_ = 0;
};

Pool* g_pool = nullptr;

void QuiescePoolAtExit() { g_pool->Quiesce(); }

Pool& ThePool() {
  // Workers outlive static destruction. The hook, registered after the
  // sanitizers' own, runs before their leak check.
  static Pool* pool = [] {
    g_pool = new Pool();
    atexit(QuiescePoolAtExit);
    return g_pool;
  }();
  return *pool;
}

}  // namespace

int VKThreadPool::QueueUserWorkItem(VK_WORK_ITEM entry, void* context, uint32_t) {
  if (!entry) return VK_ERR_INVALID_PARAMETER;
  try {
    return ThePool().Queue(entry, context);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int VKThreadPool::GetThreadCount() { return ThePool().Threads(); }
int VKThreadPool::GetBusyCount() { return ThePool().Busy(); }
void VKThreadPool::EnterBlockingWait() {
  if (t_poolThread) ThePool().EnterBlocking();
}
void VKThreadPool::LeaveBlockingWait() {
  if (t_poolThread) ThePool().LeaveBlocking();
}
bool VKThreadPool::IsPoolThread() { return t_poolThread; }

int VKThreadToolsManaged::GetCoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

int VKThreadToolsUnmanaged::VKInterlockedIncrement(volatile int* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
int VKThreadToolsUnmanaged::VKInterlockedDecrement(volatile int* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
int VKThreadToolsUnmanaged::VKInterlockedExchange(volatile int* target, int value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
int VKThreadToolsUnmanaged::VKInterlockedCompareExchange(volatile int* target, int exchange,
                                                         int comparand) {
  int expected = comparand;
  __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}
