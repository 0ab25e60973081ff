/* C++ kernel classes: thread pool, wait event, reader-writer lock. Threads of
 * the pool that block in these waits hand their place to a new worker, so
 * items may wait on items they queued, any number of levels deep. */
#ifndef VKKRN_THREADS_H
#define VKKRN_THREADS_H

#include <stdint.h>
#include "vkexport.h"
#include "vkkrn_sync.h"

/* Work item entry: gets the context, returns 0. */
typedef int (*VK_WORK_ITEM)(void* context);

class VK_EXPORT VKThreadPool {
 public:
  /* Runs entry(context) exactly once on a pool thread. Flags 0 or 2 (a
   * long-running job; same treatment). 1 when queued. */
  static int QueueUserWorkItem(VK_WORK_ITEM entry, void* context, uint32_t flags);
  /* Threads the pool owns now, and those running or waiting in an item. */
  static int GetThreadCount();
  static int GetBusyCount();
  /* Called around a blocking wait inside an item (the kernel's own waits do
   * it already) so the pool can start another worker. */
  static void EnterBlockingWait();
  static void LeaveBlockingWait();
  static bool IsPoolThread();
};

class VK_EXPORT VKThreadToolsManaged {
 public:
  /* Processors available to this process, at least 1. */
  static int GetCoreCount();
};

class VK_EXPORT VKThreadToolsUnmanaged {
 public:
  static int VKInterlockedIncrement(volatile int* value);
  static int VKInterlockedDecrement(volatile int* value);
  static int VKInterlockedExchange(volatile int* target, int value);
  static int VKInterlockedCompareExchange(volatile int* target, int exchange, int comparand);
};

/* Event: auto-reset by default (each Set releases one WaitOne). */
class VK_EXPORT VKWaitEvent {
 public:
  VKWaitEvent();
  ~VKWaitEvent();
  VKWaitEvent(const VKWaitEvent&) = delete;
  VKWaitEvent& operator=(const VKWaitEvent&) = delete;
  /* 1 on success; a second Create keeps the first event. */
  int Create(int manualReset, int initialState);
  bool IsCreated() const;
  /* 1 when signalled, 0 on timeout, VK_ERR_INVALID_PARAMETER when not created. */
  int WaitOne(uint32_t milliseconds);
  int Set();
  int Reset();

 private:
  struct Impl;
  Impl* m_impl;
};

class VKReaderWriterLock;

/* Holds one acquisition; the destructor releases it. */
class VK_EXPORT VKReaderWriterLockItem {
 public:
  VKReaderWriterLockItem();
  VKReaderWriterLockItem(VKReaderWriterLock* lock, int mode);
  VKReaderWriterLockItem(VKReaderWriterLockItem&& other) noexcept;
  VKReaderWriterLockItem& operator=(VKReaderWriterLockItem&& other) noexcept;
  VKReaderWriterLockItem(const VKReaderWriterLockItem&) = delete;
  VKReaderWriterLockItem& operator=(const VKReaderWriterLockItem&) = delete;
  ~VKReaderWriterLockItem();
  bool IsLocked() const;
  void Release();

 private:
  VKReaderWriterLock* m_lock;
  int m_mode;
};

/* Shared/exclusive lock, re-entrant per thread: a reader may read again
 * (even while writers wait), a writer may read or write again, and a sole
 * reader may upgrade. */
class VK_EXPORT VKReaderWriterLock {
 public:
  enum { Shared = 0, Exclusive = 1 };
  VKReaderWriterLock();
  ~VKReaderWriterLock();
  VKReaderWriterLock(const VKReaderWriterLock&) = delete;
  VKReaderWriterLock& operator=(const VKReaderWriterLock&) = delete;
  int Create();
  bool IsCreated() const;
  /* Unlocked item on timeout or when not created. */
  VKReaderWriterLockItem AcquireReaderLock(uint32_t milliseconds = VK_INFINITE);
  VKReaderWriterLockItem AcquireWriterLock(uint32_t milliseconds = VK_INFINITE);
  VKReaderWriterLockItem Acquire(int mode, uint32_t milliseconds = VK_INFINITE);
  /* Raw forms: 1 when locked, 0 on timeout, negative when not created.
   * Unlock releases the calling thread's latest hold (writer first). */
  int Lock(int mode = Exclusive, uint32_t milliseconds = VK_INFINITE);
  int Unlock();
  int Unlock(int mode);
  /* Holds of the calling thread. */
  int GetReaderCount() const;
  int GetWriterCount() const;

 private:
  struct Impl;
  Impl* m_impl;
};

#endif
