// VKReaderWriterLock: shared/exclusive, re-entrant per thread. New readers
// queue behind waiting writers; a thread already reading may read again at
// once, otherwise it would deadlock behind a writer waiting for it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "vkkrn_threads.h"

struct VKReaderWriterLock::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id writer;
  int writerDepth = 0;
  int readers = 0;  // shared holds of every thread
  std::unordered_map<std::thread::id, int> readerCounts;
  int waitingWriters = 0;
  std::thread::id upgrader;
  bool upgrading = false;

  int MyReads(std::thread::id self) const {
    auto it = readerCounts.find(self);
    return it == readerCounts.end() ? 0 : it->second;
  }

  template <typename Ready>
  bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t ms, Ready ready) {
    if (ready()) return true;
    if (ms == 0) return false;
    struct Blocking {
      Blocking() { VKThreadPool::EnterBlockingWait(); }
      ~Blocking() { VKThreadPool::LeaveBlockingWait(); }
    } blocking;
    if (ms == VK_INFINITE) {
      changed.wait(lock, ready);
      return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(ms), ready);
  }

  int LockShared(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    const auto self = std::this_thread::get_id();
    if (writer != self && MyReads(self) == 0 &&
        !WaitFor(lock, ms, [&] { return writerDepth == 0 && waitingWriters == 0; }))
      return 0;
    ++readerCounts[self];
    ++readers;
    return 1;
  }

  int LockExclusive(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex);
    const auto self = std::this_thread::get_id();
    if (writer == self) {
      ++writerDepth;
      return 1;
    }
    const int mine = MyReads(self);
    if (mine > 0) {
      if (upgrading) return 0;  // two readers upgrading would wait for each other
      upgrading = true;
      upgrader = self;
    }
    ++waitingWriters;
    const bool got = WaitFor(lock, ms, [&] { return writerDepth == 0 && readers == mine; });
    --waitingWriters;
    if (mine > 0) upgrading = false;
    if (!got) {
      changed.notify_all();  // readers held back by this writer may go
      return 0;
    }
    writer = self;
    writerDepth = 1;
    return 1;
  }

  int Release(int mode) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto self = std::this_thread::get_id();
    if (mode == Exclusive) {
      if (writer != self || writerDepth == 0) return 0;
      if (--writerDepth == 0) writer = std::thread::id();
    } else {
      auto it = readerCounts.find(self);
      if (it == readerCounts.end()) return 0;
      if (--it->second == 0) readerCounts.erase(it);
      --readers;
    }
    changed.notify_all();
    return 1;
  }
};

VKReaderWriterLock::VKReaderWriterLock() : m_impl(nullptr) {}
VKReaderWriterLock::~VKReaderWriterLock() { delete m_impl; }

int VKReaderWriterLock::Create() {
  if (!m_impl) m_impl = new (std::nothrow) Impl();
  return m_impl ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

bool VKReaderWriterLock::IsCreated() const { return m_impl != nullptr; }

int VKReaderWriterLock::Lock(int mode, uint32_t milliseconds) {
  if (!m_impl) return VK_ERR_INVALID_PARAMETER;
  return mode == Shared ? m_impl->LockShared(milliseconds) : m_impl->LockExclusive(milliseconds);
}

int VKReaderWriterLock::Unlock(int mode) {
  return m_impl ? m_impl->Release(mode) : VK_ERR_INVALID_PARAMETER;
}

int VKReaderWriterLock::Unlock() {
  if (!m_impl) return VK_ERR_INVALID_PARAMETER;
  return m_impl->Release(Exclusive) ? 1 : m_impl->Release(Shared);
}

int VKReaderWriterLock::GetReaderCount() const {
  if (!m_impl) return 0;
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->MyReads(std::this_thread::get_id());
}

int VKReaderWriterLock::GetWriterCount() const {
  if (!m_impl) return 0;
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->writer == std::this_thread::get_id() ? m_impl->writerDepth : 0;
}

VKReaderWriterLockItem VKReaderWriterLock::Acquire(int mode, uint32_t milliseconds) {
  const int m = mode == Shared ? Shared : Exclusive;
  if (Lock(m, milliseconds) != 1) return VKReaderWriterLockItem();
  return VKReaderWriterLockItem(this, m);
}

VKReaderWriterLockItem VKReaderWriterLock::AcquireReaderLock(uint32_t milliseconds) {
  return Acquire(Shared, milliseconds);
}

VKReaderWriterLockItem VKReaderWriterLock::AcquireWriterLock(uint32_t milliseconds) {
  return Acquire(Exclusive, milliseconds);
}

VKReaderWriterLockItem::VKReaderWriterLockItem() : m_lock(nullptr), m_mode(0) {}
VKReaderWriterLockItem::VKReaderWriterLockItem(VKReaderWriterLock* lock, int mode)
    : m_lock(lock), m_mode(mode) {}
VKReaderWriterLockItem::VKReaderWriterLockItem(VKReaderWriterLockItem&& other) noexcept
    : m_lock(other.m_lock), m_mode(other.m_mode) {
  other.m_lock = nullptr;
}
VKReaderWriterLockItem& VKReaderWriterLockItem::operator=(VKReaderWriterLockItem&& other) noexcept {
  if (this != &other) {
    Release();
    m_lock = other.m_lock;
    m_mode = other.m_mode;
    other.m_lock = nullptr;
  }
  return *this;
}
VKReaderWriterLockItem::~VKReaderWriterLockItem() { Release(); }
bool VKReaderWriterLockItem::IsLocked() const { return m_lock != nullptr; }
void VKReaderWriterLockItem::Release() {
  if (m_lock) m_lock->Unlock(m_mode);
  m_lock = nullptr;
}
