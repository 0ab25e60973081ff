// Reader-writer lock carried by a cached parse: many threads render pages
// from one parse (readers), a writer rebuilds it when the render settings
// change. Turns are ticketed so that a writer is not starved by a stream of
// readers, and readers arriving after a writer wait for it.
#ifndef VK_COMMON_READERWRITERLOCK_H
#define VK_COMMON_READERWRITERLOCK_H

#include <cstdint>

#include "VArray.h"
#include "vkkrn_sync.h"

struct ReaderRecord {
  uint64_t threadId;
  int32_t holdCount;
};

class ReaderWriterLock {
 public:
  ReaderWriterLock();
  ~ReaderWriterLock();
  ReaderWriterLock(const ReaderWriterLock&) = delete;
  ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

  // 1, or -1 when an event cannot be created.
  int Init();
  // 1, or -1 when the reader array cannot grow (nothing is then held).
  int LockRead();
  // 1 when the calling thread held the lock for reading, 0 when it did not.
  int UnlockRead();
  // Returns holding the main section.
  void LockWrite();
  void UnlockWrite();
  // One turn change; called with the main section held.
  void PassTurn();

  // For tests and diagnostics.
  int32_t ServedCount() const { return servedCount_; }
  int32_t ReaderCount() const { return readers_.Count(); }

 private:
  friend void ReaderWriterLock_Free(int line, const char* file, ReaderWriterLock* lock);
  static constexpr int kEvents = 4;

  void WaitTurn(int32_t distance);
  int32_t FindReader(uint64_t thread, int32_t* insertAt) const;
  void ReleaseResources();

  CRITICAL_SECTION main_;
  VKHANDLE events_[kEvents];
  volatile int32_t waiters_[kEvents];
  int32_t turnIndex_;
  CRITICAL_SECTION ticket_;
  int32_t nextTicket_;
  int32_t ticketShared_;
  int32_t servedCount_;
  CRITICAL_SECTION readerSection_;
  VArray<ReaderRecord> readers_;
  bool resourcesReleased_;
};

// A free-standing lock: allocated with new, tracked by the kernel (kind 4).
ReaderWriterLock* ReaderWriterLock_New(int line, const char* file);
void ReaderWriterLock_Free(int line, const char* file, ReaderWriterLock* lock);

// What a holder owns, so one Release undoes it on every exit path.
class RwLockGuard {
 public:
  RwLockGuard() = default;
  ~RwLockGuard() { Release(); }
  RwLockGuard(const RwLockGuard&) = delete;
  RwLockGuard& operator=(const RwLockGuard&) = delete;

  // Read hold: the status of LockRead (nothing is held unless it is 1).
  int AcquireRead(ReaderWriterLock* lock);
  void AcquireWrite(ReaderWriterLock* lock);
  void Release();
  bool Held() const { return lock_ != nullptr; }
  bool IsWriter() const { return writer_ != 0; }

 private:
  ReaderWriterLock* lock_ = nullptr;
  int32_t writer_ = 0;
};

#endif
