// The worker pool of a sequential decode: a FIFO of band tasks, at most two
// workers, finished tasks recycled through a free list, the first failure
// kept, and a drain that the calling thread helps with.
#include "Ici/IciMultithreaded.h"

#include <string.h>

#include <atomic>
#include <new>

#include "Ici/DctCodec.h"
#include "Ici/DecodeRun.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Turns decoded coefficient bands into pixel rows on worker threads while the calling thread goes
// on decoding. StartDecodeThreads attaches a DecodeThreads to the codec, QueueBand copies a band
// into a task, and a worker pops it, runs ConvertBand and recycles it. A failure lands in the
// codec's WorkerError and reaches the calling thread through QueueBand, DrainDecodeThreads or
// FinishDecodeThreads. Draining leaves the workers usable, finishing joins them, and
// StopDecodeThreads frees everything. QueueBand needs a pool, so ThreadsActive must be true before
// it is called.
std::atomic<int32_t> g_processors{0};
std::atomic<int (*)(VK_THREAD_RECORD*)> g_startThread{nullptr};
// At -1 no band is made to fail, since Execute also asks for a value of 0 or more.
std::atomic<int64_t> g_failBand{-1};
std::atomic<int32_t> g_failStatus{0};

constexpr int32_t kResourceObject = VK_RESOURCE_OBJECT;

struct JpegThreadPool;

// A task is in the queue or in the free list, never in both, so one Next link serves the two.
class CTask {
 public:
  virtual ~CTask() = default;
  virtual int32_t Execute(DctCodec* codec) = 0;
  CTask* Next = nullptr;
};

// One band to convert. The task owns its copy of the coefficients, while Rows points at the
// caller's output rows.
class CIDCTAndConvertTask : public CTask {
 public:
  ~CIDCTAndConvertTask() override { V_LocalFree(Coefficients, __LINE__, __FILE__); }
  int32_t Execute(DctCodec* codec) override;
  int32_t Complete(JpegThreadPool* pool, DctCodec* codec);

  int64_t BandRow = 0;
  int32_t OriginY = 0, OriginX = 0;
  int32_t Area[4] = {};
  uint8_t* Rows[32] = {};
  int32_t FirstMcu = 0, EndMcu = 0;
  // TakeFreeTask compares this to see whether the buffer fits the next band.
  uint32_t BufferSize = 0;
  uint8_t* Coefficients = nullptr;  // the band's coefficients, then its lost-MCU flags
};

class CJPEGThread;

// The thread routine receives only the base record; Owner leads from there back to the worker
// object.
struct ThreadRecord : VK_THREAD_RECORD {
  CJPEGThread* Owner;
};

class cThread {
 public:
  virtual ~cThread() = default;
  virtual void Stop() = 0;
  virtual int32_t Run() = 0;
  ThreadRecord Record = {};
  VKHANDLE DoneEvent = nullptr;
  // Set by the stopping thread and read by the worker between runs, hence atomic.
  std::atomic<int32_t> StopRequested{0};
  bool Started = false;  // a thread runs behind the record
};

class CJPEGThread : public cThread {
 public:
  CJPEGThread(JpegThreadPool* pool, DctCodec* codec) : Pool(pool), Codec(codec) {}
  ~CJPEGThread() override;
  void Stop() override;
  int32_t Run() override;
  JpegThreadPool* Pool;
  DctCodec* Codec;
};

// The free list of finished tasks, the codec's lock and its first failure.
struct DecodeThreads {
  JpegThreadPool* Pool = nullptr;
  // Guards FreeTasks, because workers give tasks back while QueueBand takes them.
  CRITICAL_SECTION FreeLock;
  CTask* FreeTasks = nullptr;
  // Guards the codec's WorkerError, which several threads may write and read.
  CRITICAL_SECTION ConvertLock;
};

// Where both locks are held, QueueLock is taken before PendingLock; TaskDone takes PendingLock
// alone. Keeping this order rules out a deadlock between the two.
struct JpegThreadPool {
  DctCodec* Codec = nullptr;
  CJPEGThread** Threads = nullptr;
  int32_t ThreadCount = 0;
  CTask* QueueHead = nullptr;
  CTask* QueueTail = nullptr;
  VKHANDLE WakeEvent = nullptr;
  // Raised by Push(nullptr) and not lowered again. Tasks already queued, or queued later, are
  // still handed out.
  int32_t ShuttingDown = 0;
  CRITICAL_SECTION QueueLock;
  CRITICAL_SECTION PendingLock;
  VKHANDLE IdleEvent = nullptr;
  // Counts tasks that are queued or being converted; IdleEvent is signalled while it is 0.
  int32_t PendingCount = 0;

  int32_t Init(DctCodec* codec);
  int32_t Start(int32_t count);
  void Push(CTask* task);
  CTask* Pop(bool noWait);
  void TaskDone();
  void RequestStop();
  void DrainAndWait(int32_t stop);
  void Shutdown();
};

// Null when the codec decodes without workers.
DecodeThreads* Threads(const DctCodec* c) { return static_cast<DecodeThreads*>(c->ThreadPool); }

// Run returns on a shutdown or a failed band, so it is called again until the stop request
// arrives. DoneEvent is set as the last step, because Stop waits for it.
intptr_t JpegThreadEntry(VK_THREAD_RECORD* record) {
  CJPEGThread* thread = static_cast<ThreadRecord*>(record)->Owner;
  SetEvent(record->StartedEvent);
  while (thread->StopRequested.load() == 0)
    thread->Run();
  SetEvent(thread->DoneEvent);
  return 1;
}

int32_t CIDCTAndConvertTask::Execute(DctCodec* codec) {
  if (g_failBand.load() >= 0 && BandRow == g_failBand.load())
    return g_failStatus.load();
  // The converting thread's own samples and scratch rows.
  alignas(16) int32_t samples[64 * 10];
  // These live on the stack because several bands can be converted at once for the same codec.
  alignas(16) uint8_t scratch[32][136];
  uint8_t* scratchRows[32];
  for (int32_t r = 0; r < 32; r++)
    scratchRows[r] = scratch[r];
  // QueueBand stores one flag byte per MCU directly behind the coefficients.
  const uint8_t* lost = Coefficients + codec->CoeffBytesPerMcuRow;
  return ConvertBand(codec, reinterpret_cast<const int16_t*>(Coefficients), lost, BandRow, FirstMcu, EndMcu,
                         Rows, samples, scratchRows);
}

// Runs on a worker or on the draining thread. After the task is deleted or put on the free list it
// may be gone or already reused, so the rest works with the parameters and the local status only.
int32_t CIDCTAndConvertTask::Complete(JpegThreadPool* pool, DctCodec* codec) {
  int32_t status = Execute(codec);
  if (status != 0) {
    RecordWorkerError(codec, status);
    V_ResourceRemove(kResourceObject, this, __LINE__, __FILE__);
    delete this;
    // Raises ShuttingDown and wakes a worker; tasks still queued are converted all the same.
    pool->Push(nullptr);
  } else {
    DecodeThreads* t = Threads(codec);
    EnterCriticalSection(&t->FreeLock);
    Next = t->FreeTasks;
    t->FreeTasks = this;
    LeaveCriticalSection(&t->FreeLock);
  }
  // This comes last: at a count of 0 the calling thread may go on, and by then the error must be
  // recorded and the task given back.
  pool->TaskDone();
  return status;
}

CJPEGThread::~CJPEGThread() {
  Stop();
  if (DoneEvent) {
    ResetEvent(DoneEvent);
    V_WinCloseHandle(DoneEvent);
  }
}

// Only a thread that started sets DoneEvent: the others are not waited for.
void CJPEGThread::Stop() {
  // The flag alone does not wake a worker that is blocked in Pop; that takes a Push(nullptr)
  // beforehand.
  StopRequested.store(1);
  if (Started) {
    V_WaitForSingleObject(DoneEvent, VK_INFINITE);
    V_WaitForSingleObject(Record.Handle, VK_INFINITE);
    Started = false;
  }
  if (Record.Handle)
    V_WinCloseHandle(Record.Handle);
  if (Record.StartedEvent)
    V_WinCloseHandle(Record.StartedEvent);
  // With the handles cleared and Started false, a second call, such as the destructor's after
  // DrainAndWait, has nothing left to wait for or close.
  Record.Handle = nullptr;
  Record.StartedEvent = nullptr;
}

// Converts bands until Pop returns null or one fails. The cast holds because QueueBand is the one
// place that queues tasks, and it queues this type.
int32_t CJPEGThread::Run() {
  for (;;) {
    CTask* task = Pool->Pop(false);
    if (!task)
      return 0;
    int32_t status = static_cast<CIDCTAndConvertTask*>(task)->Complete(Pool, Codec);
    if (status != 0)
      return status;
  }
}

int32_t JpegThreadPool::Init(DctCodec* codec) {
  Codec = codec;
  // Auto-reset: a signal lets one waiter through. IdleEvent below is manual-reset and starts
  // signalled, since nothing is pending yet.
  WakeEvent = V_WinCreateEventA(nullptr, 0, 0, nullptr);
  if (!WakeEvent)
    return VK_ERR_NO_MEMORY;
  InitializeCriticalSection(&QueueLock);
  InitializeCriticalSection(&PendingLock);
  IdleEvent = V_WinCreateEventA(nullptr, 1, 1, nullptr);
  if (!IdleEvent) {
    DeleteCriticalSection(&PendingLock);
    DeleteCriticalSection(&QueueLock);
    V_WinCloseHandle(WakeEvent);
    WakeEvent = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  return 0;
}

int32_t JpegThreadPool::Start(int32_t count) {
  if (count == 0) {
    count = GetProcessorCount() - 1;
    if (count < 1)
      count = 1;
  }
  SetEvent(IdleEvent);
  PendingCount = 0;
  Threads = static_cast<CJPEGThread**>(V_LocalAllocInit(count, sizeof(CJPEGThread*), __LINE__, __FILE__));
  if (!Threads)
    return VK_ERR_NO_MEMORY;
  ThreadCount = count;
  int (*start)(VK_THREAD_RECORD*) = g_startThread.load();
  if (!start)
    start = V_VorkThreadCreateAndRun;
  for (int32_t i = 0; i < count; i++) {
    CJPEGThread* thread = new (std::nothrow) CJPEGThread(this, Codec);
    if (!thread) {
      for (int32_t k = 0; k < i; k++) {
        V_ResourceRemove(kResourceObject, Threads[k], __LINE__, __FILE__);
        delete Threads[k];
        // Shutdown skips empty slots, so the cleared entries are not deleted a second time.
        Threads[k] = nullptr;
      }
      return VK_ERR_NO_MEMORY;
    }
    Threads[i] = thread;
    thread->DoneEvent = V_WinCreateEventA(nullptr, 1, 0, nullptr);
    V_ResourceAdd(kResourceObject, thread, __LINE__, __FILE__);
    thread->StopRequested.store(0);
    thread->Record.Owner = thread;
    if (!thread->Record.Handle && thread->DoneEvent) {
      thread->Record.Routine = JpegThreadEntry;
      thread->Record.StartedEvent = V_WinCreateEventA(nullptr, 0, 0, nullptr);
      // A thread that cannot be started is not an error. Started stays false, Stop does not wait
      // for it, and the calling thread converts the bands while draining.
      if (thread->Record.StartedEvent && start(&thread->Record) == 1) {
        thread->Started = true;
      } else {
        // The slot stays without a running thread; the caller drains the queue.
        if (thread->Record.Handle)
          V_WinCloseHandle(thread->Record.Handle);
        if (thread->Record.StartedEvent)
          V_WinCloseHandle(thread->Record.StartedEvent);
        thread->Record.Handle = nullptr;
        thread->Record.StartedEvent = nullptr;
      }
    }
  }
  return 0;
}

void JpegThreadPool::Push(CTask* task) {
  EnterCriticalSection(&QueueLock);
  if (task) {
    task->Next = nullptr;
    if (QueueTail)
      QueueTail->Next = task;
    else
      QueueHead = task;
    QueueTail = task;
    // Counted while QueueLock is still held, so no worker can pop the task and call TaskDone
    // before it has been added.
    EnterCriticalSection(&PendingLock);
    PendingCount++;
    ResetEvent(IdleEvent);
    LeaveCriticalSection(&PendingLock);
  } else {
    ShuttingDown = 1;
  }
  SetEvent(WakeEvent);
  LeaveCriticalSection(&QueueLock);
}

CTask* JpegThreadPool::Pop(bool noWait) {
  for (;;) {
    // Several pushes can merge into one signal, and the draining thread may empty the queue first.
    // A woken worker therefore looks at the queue itself and waits again if it finds nothing.
    if (!noWait)
      V_WaitForSingleObject(WakeEvent, VK_INFINITE);
    EnterCriticalSection(&QueueLock);
    // The queue is looked at before ShuttingDown, so queued bands are handed out even during a
    // shutdown.
    CTask* task = QueueHead;
    if (task) {
      QueueHead = task->Next;
      if (!QueueHead)
        QueueTail = nullptr;
      task->Next = nullptr;
      // More work, or a shutdown: the next worker wakes too.
      if (QueueHead || ShuttingDown)
        SetEvent(WakeEvent);
      LeaveCriticalSection(&QueueLock);
      return task;
    }
    if (ShuttingDown) {
      // Passes the signal on, so that the other workers wake in turn and see the shutdown too.
      SetEvent(WakeEvent);
      LeaveCriticalSection(&QueueLock);
      if (!noWait)
        V_Sleep(1);  // until the stop request comes
      return nullptr;
    }
    LeaveCriticalSection(&QueueLock);
    if (noWait)
      return nullptr;
  }
}

void JpegThreadPool::TaskDone() {
  EnterCriticalSection(&PendingLock);
  if (--PendingCount == 0)
    SetEvent(IdleEvent);
  LeaveCriticalSection(&PendingLock);
}

void JpegThreadPool::RequestStop() {
  for (int32_t i = 0; i < ThreadCount; i++)
    if (Threads[i])
      Threads[i]->StopRequested.store(1);
}

// The calling thread converts what is queued (also after a failure, so that
// no task waits for a worker that may not exist), then waits for the rest.
void JpegThreadPool::DrainAndWait(int32_t stop) {
  // Pop(true) does not block, so the loop ends as soon as the queue is empty.
  while (CTask* task = Pop(true))
    static_cast<CIDCTAndConvertTask*>(task)->Complete(this, Codec);
  // An empty queue is not enough, as workers may still be converting bands they took; IdleEvent
  // waits for those too.
  if (stop == 0) {
    V_WaitForSingleObject(IdleEvent, VK_INFINITE);
    return;
  }
  for (int32_t i = 0; i < ThreadCount; i++)
    if (Threads[i])
      Threads[i]->Stop();
}

void JpegThreadPool::Shutdown() {
  // WakeEvent is null before a successful Init and after a shutdown, so a repeated call does
  // nothing.
  if (!WakeEvent)
    return;
  // The stop request goes first, so that workers woken by the push leave their loop. Without the
  // push, a worker blocked in Pop would keep the destructor below waiting for good.
  RequestStop();
  Push(nullptr);
  for (int32_t i = 0; i < ThreadCount; i++) {
    if (!Threads || !Threads[i])
      continue;
    V_ResourceRemove(kResourceObject, Threads[i], __LINE__, __FILE__);
    delete Threads[i];
  }
  V_LocalFree(Threads, __LINE__, __FILE__);
  Threads = nullptr;
  ThreadCount = 0;
  // What is still queued is deleted without being converted. The locks and events go only after
  // this, when no worker is left to use them.
  EnterCriticalSection(&QueueLock);
  while (CTask* task = QueueHead) {
    QueueHead = task->Next;
    V_ResourceRemove(kResourceObject, task, __LINE__, __FILE__);
    delete task;
  }
  QueueTail = nullptr;
  LeaveCriticalSection(&QueueLock);
  ResetEvent(IdleEvent);
  V_WinCloseHandle(IdleEvent);
  IdleEvent = nullptr;
  DeleteCriticalSection(&PendingLock);
  DeleteCriticalSection(&QueueLock);
  ResetEvent(WakeEvent);
  V_WinCloseHandle(WakeEvent);
  WakeEvent = nullptr;
}

// A free task re-initialised for the band, or a new one.
CIDCTAndConvertTask* TakeFreeTask(DecodeThreads* t, uint32_t bufferSize) {
  EnterCriticalSection(&t->FreeLock);
  // A buffer of another size is replaced. If that allocation fails the task is deleted and the
  // next free one is tried.
  while (CTask* head = t->FreeTasks) {
    t->FreeTasks = head->Next;
    CIDCTAndConvertTask* task = static_cast<CIDCTAndConvertTask*>(head);
    if (task->BufferSize != bufferSize) {
      V_LocalFree(task->Coefficients, __LINE__, __FILE__);
      task->Coefficients = static_cast<uint8_t*>(V_LocalAlloc(bufferSize, 1, __LINE__, __FILE__));
      task->BufferSize = task->Coefficients ? bufferSize : 0;
    }
    if (task->Coefficients) {
      LeaveCriticalSection(&t->FreeLock);
      task->Next = nullptr;
      return task;
    }
    V_ResourceRemove(kResourceObject, task, __LINE__, __FILE__);
    delete task;
  }
  LeaveCriticalSection(&t->FreeLock);
  CIDCTAndConvertTask* task = new (std::nothrow) CIDCTAndConvertTask();
  if (!task)
    return nullptr;
  V_ResourceAdd(kResourceObject, task, __LINE__, __FILE__);
  // Coefficients may end up null here; QueueBand tests for that and discards the task.
  task->Coefficients = static_cast<uint8_t*>(V_LocalAlloc(bufferSize, 1, __LINE__, __FILE__));
  task->BufferSize = task->Coefficients ? bufferSize : 0;
  return task;
}

void ReturnFreeTask(DecodeThreads* t, CIDCTAndConvertTask* task) {
  EnterCriticalSection(&t->FreeLock);
  task->Next = t->FreeTasks;
  t->FreeTasks = task;
  LeaveCriticalSection(&t->FreeLock);
}

int32_t ReadWorkerError(DctCodec* c) {
  DecodeThreads* t = Threads(c);
  if (!t)
    return c->WorkerError;
  EnterCriticalSection(&t->ConvertLock);
  int32_t status = c->WorkerError;
  LeaveCriticalSection(&t->ConvertLock);
  return status;
}

}  // namespace

// A null pointer restores the defaults: the system's processor count, the normal thread start and
// no forced failure.
void SetDecodeThreadTestHooks(const DecodeThreadTestHooks* hooks) {
  g_processors.store(hooks ? hooks->processors : 0);
  g_startThread.store(hooks ? hooks->startThread : nullptr);
  g_failBand.store(hooks ? hooks->failBand : -1);
  g_failStatus.store(hooks ? hooks->failStatus : 0);
}

int32_t GetProcessorCount() {
  int32_t forced = g_processors.load();
  if (forced > 0)
    return forced;
  VK_SYSTEM_INFO info;
  memset(&info, 0, sizeof(info));
  V_GetSystemInfo(&info);
  return static_cast<int32_t>(info.dwNumberOfProcessors);
}

// Only the first status is kept, so later failures do not hide the cause. Without a pool there is
// no other thread, and the lock is left out.
void RecordWorkerError(DctCodec* c, int32_t status) {
  DecodeThreads* t = Threads(c);
  if (t)
    EnterCriticalSection(&t->ConvertLock);
  if (c->WorkerError == 0)
    c->WorkerError = status;
  if (t)
    LeaveCriticalSection(&t->ConvertLock);
}

// A result of 0 does not mean that workers exist: progressive or lossless data, a clear 0x40 bit
// in Flags3 or a single processor leave ThreadPool unset.
int32_t StartDecodeThreads(DctCodec* c) {
  c->WorkerError = 0;
  if (!(c->Flags3 & 0x40) || (c->Flags & (kDctFlagProgressive | kDctFlagLossless)))
    return 0;
  const int32_t processors = GetProcessorCount();
  if (processors < 2)
    return 0;
  DecodeThreads* t = new (std::nothrow) DecodeThreads();
  if (!t)
    return VK_ERR_NO_MEMORY;
  JpegThreadPool* pool = new (std::nothrow) JpegThreadPool();
  if (!pool || pool->Init(c) != 0) {
    delete pool;
    delete t;
    return VK_ERR_NO_MEMORY;
  }
  InitializeCriticalSection(&t->FreeLock);
  InitializeCriticalSection(&t->ConvertLock);
  t->Pool = pool;
  V_ResourceAdd(kResourceObject, pool, __LINE__, __FILE__);
  // Attached before the workers start, so that StopDecodeThreads can clean up if Start fails.
  c->ThreadPool = t;
  // Two processors get one worker, more get two.
  int32_t status = pool->Start(processors == 2 ? 1 : 2);
  if (status != 0)
    StopDecodeThreads(c);
  return status;
}

bool ThreadsActive(const DctCodec* c) { return c->ThreadPool != nullptr; }

// Copies coefficients and lost flags, so the caller may reuse its buffers at once. The output rows
// are not copied and must stay valid until the band is drained.
int32_t QueueBand(DctCodec* c, int64_t bandRow, const int16_t* coefficients, const uint8_t* lost, uint8_t** rows) {
  DecodeThreads* t = Threads(c);
  // Rounded up: a width of 1000 with MCUs of 16 pixels gives 63.
  const int64_t mcusX = (static_cast<int64_t>(c->ImageWidth) + c->McuWidthPx - 1) / c->McuWidthPx;
  const uint32_t bytes = static_cast<uint32_t>(c->CoeffBytesPerMcuRow + mcusX);
  CIDCTAndConvertTask* task = TakeFreeTask(t, bytes);
  if (!task)
    return VK_ERR_NO_MEMORY;
  if (!task->Coefficients) {
    V_ResourceRemove(kResourceObject, task, __LINE__, __FILE__);
    delete task;
    return VK_ERR_NO_MEMORY;
  }
  const int32_t mh = c->McuHeightPx;
  const int64_t top = bandRow * mh;
  // The last band may be cut: with a height of 1000 and 16 rows per MCU, band 62 starts at row 992
  // and has 8 rows. The entries of Rows past these are null.
  const int32_t inside = c->ImageHeight - top < mh ? static_cast<int32_t>(c->ImageHeight - top) : mh;
  task->BandRow = bandRow;
  task->OriginY = static_cast<int32_t>(top);
  task->OriginX = 0;
  task->Area[0] = 0, task->Area[1] = 0, task->Area[2] = static_cast<int32_t>(c->ImageWidth), task->Area[3] = inside;
  for (int32_t r = 0; r < 32; r++)
    task->Rows[r] = r < inside ? rows[top + r] : nullptr;
  task->FirstMcu = 0;
  task->EndMcu = static_cast<int32_t>(mcusX);
  memcpy(task->Coefficients, coefficients, static_cast<size_t>(c->CoeffBytesPerMcuRow));
  memcpy(task->Coefficients + c->CoeffBytesPerMcuRow, lost, static_cast<size_t>(mcusX));
  // After an earlier failure nothing more is queued, and the prepared task goes back to the free
  // list.
  int32_t status = ReadWorkerError(c);
  if (status != 0) {
    ReturnFreeTask(t, task);
    return status;
  }
  t->Pool->Push(task);
  // An error returned here may come from another band, as this one may not have been converted
  // yet.
  return ReadWorkerError(c);
}

// Waits until the queued bands are converted; the pool stays in place and more bands can be queued
// afterwards.
int32_t DrainDecodeThreads(DctCodec* c) {
  DecodeThreads* t = Threads(c);
  if (!t)
    return c->WorkerError;
  t->Pool->DrainAndWait(0);
  return ReadWorkerError(c);
}

// Requests the stop and wakes the workers first, then helps with the queue and joins them. The
// pool's memory stays until StopDecodeThreads.
int32_t FinishDecodeThreads(DctCodec* c) {
  DecodeThreads* t = Threads(c);
  if (!t)
    return c->WorkerError;
  t->Pool->RequestStop();
  t->Pool->Push(nullptr);
  t->Pool->DrainAndWait(1);
  return ReadWorkerError(c);
}

void StopDecodeThreads(DctCodec* c) {
  DecodeThreads* t = Threads(c);
  if (!t)
    return;
  V_ResourceRemove(kResourceObject, t->Pool, __LINE__, __FILE__);
  // Joins the workers, after which the free list can be walked without its lock.
  t->Pool->Shutdown();
  delete t->Pool;
  while (CTask* task = t->FreeTasks) {
    t->FreeTasks = task->Next;
    V_ResourceRemove(kResourceObject, task, __LINE__, __FILE__);
    delete task;
  }
  DeleteCriticalSection(&t->FreeLock);
  DeleteCriticalSection(&t->ConvertLock);
  delete t;
  c->ThreadPool = nullptr;
}
