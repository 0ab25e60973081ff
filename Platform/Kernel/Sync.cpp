// Windows-style synchronisation: recursive critical sections, events,
// mutexes, waits, interlocked counters and thread start.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "KernelObjects.h"
#include "vkkrn_sync.h"
#include "vkkrn_threads.h"

using namespace vkkrn;

// The pthread mutex is built inside the caller's CRITICAL_SECTION storage, with no allocation of
// its own. A larger or more strictly aligned mutex would overrun or misalign that storage, so both
// are checked at compile time.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION), "mutex fits the section");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION), "section alignment");

namespace {

pthread_mutex_t* MutexOf(CRITICAL_SECTION* cs) { return reinterpret_cast<pthread_mutex_t*>(cs); }

// Marks a blocking wait on a pool thread so the pool keeps enough runners.
class BlockingScope {
 public:
  // The answer is kept in pool_ so that the destructor leaves exactly when the constructor
  // entered. An unpaired call would skew the pool's count of blocked threads and with it the
  // number of workers it starts.
  BlockingScope() : pool_(VKThreadPool::IsPoolThread()) {
    if (pool_) VKThreadPool::EnterBlockingWait();
  }
  ~BlockingScope() {
    if (pool_) VKThreadPool::LeaveBlockingWait();
  }

 private:
  bool pool_;
};

// Something a thread can wait for.
struct Waitable : KernelObject {
  // Guards the state that TryTake reads and changes: an event's flag, or a mutex's owner and
  // depth.
  std::mutex mutex;
  std::condition_variable changed;
  // Takes the signal when it is there (called with mutex held).
  virtual bool TryTake() = 0;

  // Tries once before anything else, so a zero timeout is a pure poll, and a signal already
  // present is taken without telling the pool about a block.
  int Wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    if (TryTake()) return VK_WAIT_OBJECT_0;
    if (ms == 0) return VK_WAIT_TIMEOUT;
    BlockingScope blocking;
    if (ms == VK_INFINITE) {
      // The predicate itself consumes the signal, under the lock. Calling TryTake again after the
      // wait would take a second signal or add a level of mutex depth.
      changed.wait(lock, [this] { return TryTake(); });
      return VK_WAIT_OBJECT_0;
    }
    // wait_for tests the predicate once more at the deadline, so a signal that arrives just in
    // time is still taken.
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return TryTake(); })
               ? VK_WAIT_OBJECT_0
               : VK_WAIT_TIMEOUT;
  }
};

struct Event final : Waitable {
  bool manual = false;
  bool signalled = false;
  bool TryTake() override {
    if (!signalled) return false;
    // An auto-reset event lets one waiter through per signal. Two Set calls before a wait count as
    // one, since the flag does not add up.
    if (!manual) signalled = false;
    return true;
  }
  void Set() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = true;
    // A manual event stays set, so all waiters can pass. With auto-reset only one could take the
    // flag, and waking the rest would be wasted.
    if (manual)
      changed.notify_all();
    else
      changed.notify_one();
  }
};

struct Mutex final : Waitable {
  // Has meaning only while depth is above zero.
  std::thread::id owner;
  int depth = 0;
  bool TryTake() override {
    const auto self = std::this_thread::get_id();
    // The owner may take the mutex again. After two takes depth is 2, and other threads stay out
    // until the second Release brings it to 0.
    if (depth > 0 && owner != self) return false;
    owner = self;
    ++depth;
    return true;
  }
  bool Release() {
    std::lock_guard<std::mutex> lock(mutex);
    if (depth == 0 || owner != std::this_thread::get_id()) return false;
    if (--depth == 0) {
      owner = std::thread::id();
      changed.notify_one();
    }
    return true;
  }
};

// A started thread; waiting on it waits for the routine to return.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

struct Thread final : Waitable {
  // Shared with the running thread, which locks it when the routine ends. Closing the handle early
  // therefore does not destroy the state under that thread.
  std::shared_ptr<ThreadState> state;
  // A thread's end is recorded in ThreadState, so V_WaitForSingleObject has to wait there and not
  // through Waitable::Wait.
  bool TryTake() override { return false; }
};

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  if (!cs) return;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Without the recursive type, a thread that enters a section it already holds would block on
  // itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(MutexOf(cs), &attr);
  pthread_mutexattr_destroy(&attr);
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  if (!cs) return;
  // A free section, or one this thread already holds, is taken here without touching the pool's
  // counts.
  if (pthread_mutex_trylock(MutexOf(cs)) == 0) return;
  BlockingScope blocking;
  pthread_mutex_lock(MutexOf(cs));
}

int TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  return cs && pthread_mutex_trylock(MutexOf(cs)) == 0 ? 1 : 0;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  if (cs) pthread_mutex_unlock(MutexOf(cs));
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (cs) pthread_mutex_destroy(MutexOf(cs));
}

// The name is ignored: two calls with the same name give two separate events.
VKHANDLE V_WinCreateEventA(void*, int manualReset, int initialState, const char*) {
  auto* e = new (std::nothrow) Event();
  if (!e) return nullptr;
  e->manual = manualReset != 0;
  e->signalled = initialState != 0;
  return RegisterObject(e);
}

int SetEvent(VKHANDLE event) {
  ObjectRef<Event> e = AcquireObject<Event>(event);
  if (!e) return 0;
  e->Set();
  return 1;
}

int ResetEvent(VKHANDLE event) {
  ObjectRef<Event> e = AcquireObject<Event>(event);
  if (!e) return 0;
  std::lock_guard<std::mutex> lock(e->mutex);
  e->signalled = false;
  return 1;
}

VKHANDLE V_WinCreateMutexA(void*, int initialOwner, const char*) {
  auto* m = new (std::nothrow) Mutex();
  if (!m) return nullptr;
  // Makes the creating thread the owner at depth 1. No lock is needed, as no other thread can
  // reach the object before it is registered.
  if (initialOwner) m->TryTake();
  return RegisterObject(m);
}

int ReleaseMutex(VKHANDLE mutex) {
  // Mirrors V_WaitForSingleObject, where a null handle counts as signalled, so a wait and release
  // pair on null succeeds.
  if (!mutex) return 1;
  ObjectRef<Mutex> m = AcquireObject<Mutex>(mutex);
  return m && m->Release() ? 1 : 0;
}

int V_WinCloseHandle(VKHANDLE handle) { return CloseObject(handle) ? 1 : 0; }

int V_WaitForSingleObject(VKHANDLE handle, uint32_t milliseconds) {
  if (!handle) return VK_WAIT_OBJECT_0;
  // The shared pointer keeps the object alive during the wait, even if another thread closes the
  // handle.
  std::shared_ptr<KernelObject> object = LookupObject(handle);
  // Must come before the Waitable test: a Thread is also a Waitable, but its TryTake never
  // succeeds.
  if (auto thread = std::dynamic_pointer_cast<Thread>(object)) {
    ThreadState& s = *thread->state;
    std::unique_lock<std::mutex> lock(s.mutex);
    // The flag is never cleared, so waits that begin after the thread has ended succeed at once,
    // however many there are.
    if (s.finished) return VK_WAIT_OBJECT_0;
    if (milliseconds == 0) return VK_WAIT_TIMEOUT;
    BlockingScope blocking;
    if (milliseconds == VK_INFINITE) {
      s.done.wait(lock, [&] { return s.finished; });
      return VK_WAIT_OBJECT_0;
    }
    return s.done.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return s.finished; })
               ? VK_WAIT_OBJECT_0
               : VK_WAIT_TIMEOUT;
  }
  if (auto waitable = std::dynamic_pointer_cast<Waitable>(object))
    return waitable->Wait(milliseconds);
  return VK_WAIT_FAILED;
}

int32_t InterlockedIncrement(volatile int32_t* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
int32_t InterlockedDecrement(volatile int32_t* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
int32_t InterlockedExchange(volatile int32_t* target, int32_t value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition, unlike InterlockedIncrement: with 4 in the target and 3
// added, it returns 4 and leaves 7.
int32_t InterlockedExchangeAdd(volatile int32_t* target, int32_t value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
int32_t InterlockedCompareExchange(volatile int32_t* target, int32_t exchange,
                                   int32_t comparand) {
  int32_t expected = comparand;
  // On a mismatch the builtin writes the current value into expected; on a match expected already
  // equals the old value. So the old value is returned either way: with comparand 5, a target of 5
  // returns 5 and is exchanged, while a target of 6 returns 6 and stays.
  __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}

void V_Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  BlockingScope blocking;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The new thread works on the caller's record directly, so the record must outlive the routine.
int V_VorkThreadCreateAndRun(VK_THREAD_RECORD* record) {
  if (!record || !record->Routine) return VK_ERR_INVALID_PARAMETER;
  try {
    auto state = std::make_shared<ThreadState>();
    auto* object = new Thread();
    object->state = state;
    VKHANDLE handle = RegisterObject(object);
    if (!handle) return VK_ERR_NO_MEMORY;
    // Set before the thread starts, so the routine can already read its own handle.
    record->Handle = handle;
    try {
      // The thread is detached and never joined; waiters rely on state, which the lambda holds by
      // value.
      std::thread([record, state] {
        try {
          record->Routine(record);
        } catch (...) {
          // The routine's own failure; the thread still ends as finished.
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
      }).detach();
    } catch (...) {
      CloseObject(handle);
      record->Handle = nullptr;
      return VK_ERR_NO_MEMORY;
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}
