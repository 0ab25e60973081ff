/*
 * Runs HTML conversions one at a time on a single worker thread that is started when first needed.
 * A caller takes the conversion mutex, prepares the shared job, sets the request event and polls
 * the done event, while the worker runs the job and stores its result. The caller then finishes
 * the job itself. A stop travels through an atomic flag: the waiting caller sets it and the
 * converter's cancel callback reads it.
 */
#include "WKHtmlFunctions.h"

#include <pthread.h>
#include <time.h>

#include <new>
#include <string>

#include "FilterContract.h"

#include "ModuleGlue.h"
#include "wkhtmltox/pdf.h"
#include "WKHtmlToPdfJob.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kConversionCleanupId = 23;

// Conversions are serialised by the conversion mutex, so the library flag
// and the shared job need no lock of their own.
int g_libraryInitialised = 0;
vkkwhtml::WKHtmlToPdfJob g_job;
// Written by the worker before it sets g_done and read by the caller after that wait ends, so the
// event orders the two.
int g_workerResult = 0;
VK_THREAD_RECORD g_thread = {};
VKWaitEvent* g_request = nullptr;
VKWaitEvent* g_done = nullptr;
volatile int32_t g_stop = 0;
// Set by the waiting caller, read by the converter's cancel callback on the
// worker; the reason is written on the worker before the done event.
int32_t g_stopRequested = 0;
std::string g_failure;

pthread_mutex_t g_conversion;
volatile int32_t g_conversionCreated = 0;
volatile int32_t g_conversionSpin = 0;

// Creates the mutex once, whichever thread comes first. The thread that raises the spin counter
// from 0 to 1 does the work; others take their increment back, sleep a millisecond and look again.
void EnsureConversionMutex() {
  while (!__atomic_load_n(&g_conversionCreated, __ATOMIC_ACQUIRE)) {
    if (InterlockedIncrement(&g_conversionSpin) > 1) {
      InterlockedDecrement(&g_conversionSpin);
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (!g_conversionCreated) {
      pthread_mutexattr_t attributes;
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
      pthread_mutex_init(&g_conversion, &attributes);
      pthread_mutexattr_destroy(&attributes);
      // Stored with release order after the mutex is complete, so a thread that sees 1 can lock it
      // at once.
      __atomic_store_n(&g_conversionCreated, 1, __ATOMIC_RELEASE);
      // The kernel loader keeps the plug-in private: register directly.
      V_RegisterCleanupFunction(kConversionCleanupId, DestroyMutexCallback, &g_conversion,
                                const_cast<int32_t*>(&g_conversionCreated));
    }
    InterlockedDecrement(&g_conversionSpin);
  }
}

class ConversionLock {
 public:
  ConversionLock() {
    EnsureConversionMutex();
    pthread_mutex_lock(&g_conversion);
  }
  ~ConversionLock() { pthread_mutex_unlock(&g_conversion); }
  ConversionLock(const ConversionLock&) = delete;
  ConversionLock& operator=(const ConversionLock&) = delete;
};

intptr_t WorkerLoop(VK_THREAD_RECORD* record) {
  SetEvent(record->StartedEvent);
  while (!__atomic_load_n(&g_stop, __ATOMIC_ACQUIRE)) {
    g_request->WaitOne(VK_INFINITE);
    // Stopping sets the same request event as a conversion does, so the flag is looked at again
    // before the job is touched.
    if (__atomic_load_n(&g_stop, __ATOMIC_ACQUIRE)) break;
    if (g_job.Pending()) g_workerResult = g_job.Run();
    g_done->Set();
  }
  return 1;
}

// The worker must not outlive the code it runs.
__attribute__((destructor)) void StopWorkerAtUnload() { WKHtmlFunctions_StopWorker(); }

}  // namespace

int WKHtmlFunctions_InitLibrary() {
  if (g_libraryInitialised) return 1;
  if (wkhtmltopdf_init(0) != 1) return 0;
  g_libraryInitialised = 1;
  return 1;
}

int WKHtmlFunctions_DeinitLibrary() {
  if (!g_libraryInitialised) return 1;
  try {
    const int st = wkhtmltopdf_deinit();
    g_libraryInitialised = 0;
    return st == 1 ? 1 : 0;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int WKHtmlFunctions_StartWorker() {
  // A set Routine marks a running worker. The failure paths that come after it is set clear it
  // again, so a later call can retry.
  if (g_thread.Routine) return 1;
  if (!g_request) g_request = new (std::nothrow) VKWaitEvent();
  if (!g_done) g_done = new (std::nothrow) VKWaitEvent();
  if (!g_request || !g_done) return VK_ERR_NO_MEMORY;
  int st = g_request->IsCreated() ? 1 : g_request->Create(0, 0);
  if (st == 1 && !g_done->IsCreated()) st = g_done->Create(0, 0);
  if (st != 1) return st;
  __atomic_store_n(&g_stop, 0, __ATOMIC_RELEASE);
  g_thread.Routine = WorkerLoop;
  g_thread.Handle = nullptr;
  g_thread.StartedEvent = V_WinCreateEventA(nullptr, 0, 0, nullptr);
  if (!g_thread.StartedEvent) {
    g_thread.Routine = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  st = V_VorkThreadCreateAndRun(&g_thread);
  if (st != 1) {
    if (g_thread.Handle) V_WinCloseHandle(g_thread.Handle);
    V_WinCloseHandle(g_thread.StartedEvent);
    g_thread = VK_THREAD_RECORD{};
    return st;
  }
  V_WaitForSingleObject(g_thread.StartedEvent, VK_INFINITE);
  V_WinCloseHandle(g_thread.StartedEvent);
  g_thread.StartedEvent = nullptr;
  // The handle is kept: stopping joins the thread.
  return 1;
}

int WKHtmlFunctions_StopWorker() {
  if (!g_thread.Routine) return 1;
  ConversionLock lock;  // never in the middle of a conversion
  __atomic_store_n(&g_stop, 1, __ATOMIC_RELEASE);
  // The worker may be asleep in its wait; without this it would never see the flag and the join
  // below would hang.
  g_request->Set();
  if (g_thread.Handle) {
    V_WaitForSingleObject(g_thread.Handle, VK_INFINITE);
    V_WinCloseHandle(g_thread.Handle);
  }
  g_thread = VK_THREAD_RECORD{};
  // Deleted after the join, since the worker waits on one event and sets the other.
  delete g_request;
  delete g_done;
  g_request = nullptr;
  g_done = nullptr;
  return 1;
}

int WKHtmlFunctions_StopRequested() { return __atomic_load_n(&g_stopRequested, __ATOMIC_ACQUIRE); }

void WKHtmlFunctions_NoteFailure(const char* reason) {
  try {
    g_failure = reason ? reason : "";
  } catch (...) {
    g_failure.clear();
  }
}

const char* WKHtmlFunctions_LastFailure() { return g_failure.c_str(); }

int WKHtmlFunctions_ConvertOnWorker(const char* fileName, const RenderSettings* settings,
                                    const HtmlLoadOptions* options, PageSettingsNormaliser normaliser,
                                    VwktBlock* block, const StatusCallbackRecord* status) {
  ConversionLock lock;
  g_failure.clear();
  __atomic_store_n(&g_stopRequested, 0, __ATOMIC_RELEASE);
  int st = g_job.Prepare(fileName, settings, options, normaliser, block);
  // A mail message (5) or a failure ends here without a worker; Prepare has already deleted a copy
  // it could not write.
  if (st != 1) return st;
  st = WKHtmlFunctions_StartWorker();
  if (st != 1) {
    g_job.Finish();
    return st;
  }
  g_request->Set();
  // The host's stop is asked here, on its own thread, a tenth of a second
  // at a time; the worker's converter sees the flag.
  while (g_done->WaitOne(50) == 0)
    if (!WKHtmlFunctions_StopRequested() && Filter_PollStatus(status) != VK_SUCCESS)
      __atomic_store_n(&g_stopRequested, 1, __ATOMIC_RELEASE);
  int result = g_workerResult;
  // Runs after a failed conversion too, since it deletes the prepared copy.
  const int finished = g_job.Finish();
  // A stop replaces only a failed result: a PDF completed before the stop took effect still counts
  // as done.
  if (result != 1 && WKHtmlFunctions_StopRequested()) result = VK_ERR_USER_ABORT;
  return result != 1 ? result : finished;
}
