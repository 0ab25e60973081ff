#include "ReaderWriterLock.h"

#include <pthread.h>

#include <algorithm>
#include <new>

#include "vkkrn.h"

namespace {

uint64_t CurrentThreadId() { return static_cast<uint64_t>(pthread_self()); }

bool IsLiveHandle(VKHANDLE h) { return h != nullptr && h != reinterpret_cast<VKHANDLE>(-1); }

// Critical sections held for a scope, in the lock's order.
class SectionHold {
 public:
  explicit SectionHold(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~SectionHold() { Leave(); }
  void Leave() {
    if (cs_) LeaveCriticalSection(cs_);
    cs_ = nullptr;
  }

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace

ReaderWriterLock::ReaderWriterLock()
    : events_{}, waiters_{}, turnIndex_(1), nextTicket_(0), ticketShared_(0), servedCount_(0),
      resourcesReleased_(false) {
  InitializeCriticalSection(&main_);
  InitializeCriticalSection(&ticket_);
  InitializeCriticalSection(&readerSection_);
}

ReaderWriterLock::~ReaderWriterLock() { ReleaseResources(); }

void ReaderWriterLock::ReleaseResources() {
  if (resourcesReleased_) return;
  resourcesReleased_ = true;
  for (VKHANDLE& event : events_) {
    if (IsLiveHandle(event)) V_WinCloseHandle(event);
    event = reinterpret_cast<VKHANDLE>(-1);
  }
  DeleteCriticalSection(&main_);
  DeleteCriticalSection(&ticket_);
  DeleteCriticalSection(&readerSection_);
  readers_.Free();
}

int ReaderWriterLock::Init() {
  int status = VK_SUCCESS;
  for (VKHANDLE& event : events_) {
    event = V_WinCreateEventA(nullptr, 1, 0, nullptr);
    if (!IsLiveHandle(event)) status = VK_ERR_NO_MEMORY;
  }
  return status;
}

int32_t ReaderWriterLock::FindReader(uint64_t thread, int32_t* insertAt) const {
  const int32_t n = readers_.Count();
  int32_t i = 0;
  while (i < n && readers_[i].threadId < thread) ++i;
  if (insertAt) *insertAt = i;
  return (i < n && readers_[i].threadId == thread) ? i : -1;
}

// Called with the main section held (and nothing else). Registers as a waiter
// before the section is left, so the turn change that sets this event cannot
// reset it before we have seen it.
void ReaderWriterLock::WaitTurn(int32_t distance) {
  const int32_t ahead = distance > 0 ? std::min(distance - 1, 2) : 0;
  const int32_t i = (turnIndex_ + ahead) % kEvents;
  InterlockedIncrement(&waiters_[i]);
  LeaveCriticalSection(&main_);
  V_WaitForSingleObject(events_[i], VK_INFINITE);
  InterlockedDecrement(&waiters_[i]);
}

int ReaderWriterLock::LockRead() {
  const uint64_t self = CurrentThreadId();
  {
    // A re-entrant read draws no ticket: a ticket drawn here would be a turn
    // that no release ever passes (the thread's hold ends under its first
    // ticket), and every later writer and reader would wait for it.
    SectionHold mainHold(&main_);
    SectionHold readerHold(&readerSection_);
    const int32_t found = FindReader(self, nullptr);
    if (found >= 0) {
      ++readers_[found].holdCount;
      return VK_SUCCESS;
    }
  }
  int32_t ticket;
  {
    SectionHold hold(&ticket_);
    ticket = nextTicket_;
    ticketShared_ = 1;
  }
  for (;;) {
    EnterCriticalSection(&main_);
    EnterCriticalSection(&readerSection_);
    // Only this thread adds its own record, and it had none above.
    int32_t insertAt = 0;
    FindReader(self, &insertAt);
    const int32_t distance = ticket - servedCount_;
    if (distance >= 1) {
      LeaveCriticalSection(&readerSection_);
      WaitTurn(distance);
      continue;
    }
    const ReaderRecord record{self, 1};
    const int status = readers_.Insert(insertAt, record);
    if (status != VK_SUCCESS && readers_.Count() == 0) {
      // Our ticket's turn would otherwise never end: nobody else holds it.
      PassTurn();
    }
    LeaveCriticalSection(&readerSection_);
    LeaveCriticalSection(&main_);
    return status == VK_SUCCESS ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  }
}

int ReaderWriterLock::UnlockRead() {
  SectionHold mainHold(&main_);
  SectionHold readerHold(&readerSection_);
  const int32_t found = FindReader(CurrentThreadId(), nullptr);
  if (found < 0) return VK_FALSE_OR_NOT_FOUND;
  if (--readers_[found].holdCount <= 0) {
    readers_.Remove(found);
    if (readers_.Count() == 0) PassTurn();
  }
  return VK_SUCCESS;
}

void ReaderWriterLock::LockWrite() {
  const uint64_t self = CurrentThreadId();
  int32_t ticket;
  {
    SectionHold hold(&ticket_);
    ticket = nextTicket_ + (ticketShared_ ? 1 : 0);
    nextTicket_ = ticket + 1;
    ticketShared_ = 0;
  }
  for (;;) {
    EnterCriticalSection(&main_);
    EnterCriticalSection(&readerSection_);
    const int32_t n = readers_.Count();
    const bool soleReader = n == 1 && readers_[0].threadId == self;
    LeaveCriticalSection(&readerSection_);
    const int32_t distance = ticket - servedCount_;
    // The sole reader's own hold is what keeps its ticket's turn from coming:
    // it takes the write hold at once instead of waiting for itself.
    if ((n == 0 && distance <= 0) || soleReader) break;
    WaitTurn(distance);
  }
  if (ticket < servedCount_) --servedCount_;
}

void ReaderWriterLock::UnlockWrite() {
  PassTurn();
  LeaveCriticalSection(&main_);
}

void ReaderWriterLock::PassTurn() {
  const int32_t previous = (turnIndex_ + kEvents - 1) % kEvents;
  // An atomic read: waiters leave the count with an interlocked decrement.
  while (InterlockedCompareExchange(&waiters_[previous], 0, 0) > 0) V_Sleep(5);
  ResetEvent(events_[previous]);
  SetEvent(events_[turnIndex_]);
  ++servedCount_;
  turnIndex_ = (turnIndex_ + 1) % kEvents;
}

ReaderWriterLock* ReaderWriterLock_New(int line, const char* file) {
  auto* lock = new (std::nothrow) ReaderWriterLock();
  if (lock) V_ResourceAdd(VK_RESOURCE_OBJECT, lock, line, file);
  return lock;
}

void ReaderWriterLock_Free(int line, const char* file, ReaderWriterLock* lock) {
  if (!lock) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, lock, line, file);
  lock->ReleaseResources();
  delete lock;
}

int RwLockGuard::AcquireRead(ReaderWriterLock* lock) {
  Release();
  if (!lock) return VK_ERR_NULL_POINTER;
  const int status = lock->LockRead();
  if (status == VK_SUCCESS) {
    lock_ = lock;
    writer_ = 0;
  }
  return status;
}

void RwLockGuard::AcquireWrite(ReaderWriterLock* lock) {
  Release();
  if (!lock) return;
  lock->LockWrite();
  lock_ = lock;
  writer_ = 1;
}

void RwLockGuard::Release() {
  if (!lock_) return;
  if (writer_)
    lock_->UnlockWrite();
  else
    lock_->UnlockRead();
  lock_ = nullptr;
}
