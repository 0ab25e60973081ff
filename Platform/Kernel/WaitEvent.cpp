// VKWaitEvent: an event object owned by the caller, auto-reset by default.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "vkkrn_threads.h"

struct VKWaitEvent::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  bool manual = false;
  bool signalled = false;

  // Call with the mutex held. For an auto-reset event a successful take also clears the signal, so
  // one Set releases one waiter.
  bool Take() {
    if (!signalled) return false;
    if (!manual) signalled = false;
    return true;
  }
};

VKWaitEvent::VKWaitEvent() : m_impl(nullptr) {}
VKWaitEvent::~VKWaitEvent() { delete m_impl; }

int VKWaitEvent::Create(int manualReset, int initialState) {
  // A second call keeps the existing event and its state, and ignores both arguments.
  if (m_impl) return VK_SUCCESS;
  m_impl = new (std::nothrow) Impl();
  if (!m_impl) return VK_ERR_NO_MEMORY;
  m_impl->manual = manualReset != 0;
  m_impl->signalled = initialState != 0;
  return VK_SUCCESS;
}

bool VKWaitEvent::IsCreated() const { return m_impl != nullptr; }

int VKWaitEvent::WaitOne(uint32_t milliseconds) {
  if (!m_impl) return VK_ERR_INVALID_PARAMETER;
  std::unique_lock<std::mutex> lock(m_impl->mutex);
  if (m_impl->Take()) return 1;
  if (milliseconds == 0) return 0;
  // Tells the thread pool about the wait only when the thread is really about to block; the
  // destructor pairs the calls on both ways out.
  struct Blocking {
    Blocking() { VKThreadPool::EnterBlockingWait(); }
    ~Blocking() { VKThreadPool::LeaveBlockingWait(); }
  } blocking;
  if (milliseconds == VK_INFINITE) {
    // Take is the wait's condition, so a spurious wakeup finds no signal and sleeps on.
    m_impl->changed.wait(lock, [this] { return m_impl->Take(); });
    return 1;
  }
  return m_impl->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_impl->Take(); })
             ? 1
             : 0;
}

int VKWaitEvent::Set() {
  if (!m_impl) return VK_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->signalled = true;
  // Only one waiter could take an auto-reset signal, so waking one is enough. Signals do not add
  // up: two Sets before a wait let one waiter through.
  if (m_impl->manual)
    m_impl->changed.notify_all();
  else
    m_impl->changed.notify_one();
  return VK_SUCCESS;
}

int VKWaitEvent::Reset() {
  if (!m_impl) return VK_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->signalled = false;
  return VK_SUCCESS;
}
