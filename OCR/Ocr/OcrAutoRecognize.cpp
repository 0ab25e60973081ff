/*
 * Turns an image file into a saved document, page by page. RunJob checks the page range and
 * brackets the run with callbacks; RunBody makes the shared document and one JobRecognize per
 * page, runs these on its own thread or in batches on the thread pool, and gathers their errors;
 * SaveDocument writes the result. A page goes through load, preprocess, zone, recognize and add,
 * and stops at the first step that fails. When the engine has a managed bridge, the bridge does
 * the document and page work in place of the native calls. The manager's locks, created in
 * Startup, guard the callbacks, the abort flag and the run count.
 */
#include "OcrAutoRecognize.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <chrono>

#include "ManagedCallbacks.h"
#include "OcrApiGuard.h"
#include "OcrDocWriterBridge.h"
#include "OcrDocument.h"
#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrThreading.h"
#include "PageImage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Set while a page is run again without threads. It is per thread, so pages and jobs on other
// threads are not affected.
thread_local bool tSingleThreaded = false;

// Null means that no binding is installed; the job helpers below test this first and then take the
// native call.
Internal::ManagedCallbacks* Managed(OcrAutoRecognizeJob* job) {
  return job->Manager()->Engine()->GetManagedCallbacks();
}

int32_t CreateJobDocument(OcrAutoRecognizeJob* job, VKOCRDOCUMENT* document, int32_t flags, const char* name) {
  // The bridge's answer is final: when it fails, the native call is not tried in its place.
  if (Internal::ManagedCallbacks* managed = Managed(job)) return managed->CreateJobDocument(job, document, flags, name);
  VKOCRDOCUMENTMANAGER manager = nullptr;
  int32_t status = V_OcrEngine_GetDocumentManager(job->Manager()->Engine(), &manager);
  if (status != 1) return status;
  return V_OcrDocumentManager_CreateDocumentA(manager, document, flags, name);
}

void DestroyJobDocument(OcrAutoRecognizeJob* job, VKOCRDOCUMENT document) {
  if (!document) return;
  if (Internal::ManagedCallbacks* managed = Managed(job)) return managed->DestroyJobDocument(job, document);
  V_OcrDocument_Destroy(document);
}

void DestroyJobPage(OcrAutoRecognizeJob* job, VKOCRPAGE page) {
  if (!page) return;
  if (Internal::ManagedCallbacks* managed = Managed(job)) return managed->DestroyJobPage(job, page);
  V_OcrPage_Destroy(page);
}

// On the native path the outputs are written only on success, so a caller must test the status
// before using them.
int32_t JobFileInfo(OcrAutoRecognizeJob* job, const char* name, int32_t* format, int32_t* pages) {
  if (Internal::ManagedCallbacks* managed = Managed(job)) return managed->GetJobFileInfo(job, name, format, pages);
  auto info = std::make_unique<FilterFileInfo>();
  memset(info.get(), 0, sizeof(FilterFileInfo));
  info->uStructSize = sizeof(FilterFileInfo);
  int status = V_FileInfoA(name, info.get(), sizeof(FilterFileInfo), VK_INFO_TOTAL_PAGES, nullptr);
  if (status != 1) return status;
  *format = info->Format;
  *pages = info->TotalPages;
  return 1;
}

// The larger of the two resolutions, or -1 when the settings can't be read. RunSteps takes -1 as
// the sign to leave the settings alone.
int32_t RasterizeResolution() {
  RenderSettings settings;
  memset(&settings, 0, sizeof(settings));
  settings.uStructSize = sizeof(settings);
  if (V_GetRasterizeDocOptions(&settings) != 1) return -1;
  return std::max(settings.XResolution, settings.YResolution);
}

// Loads one page; document pages too large for the memory limit are
// rasterised at a lower resolution.
int32_t NativeLoadPage(OcrEngine* engine, BITMAPHANDLE* bitmap, const char* name, int32_t pageNumber) {
  FilterLoadOptions options;
  memset(&options, 0, sizeof(options));
  options.uStructSize = sizeof(options);
  V_GetDefaultLoadFileOption(&options);
  options.Flags |= 0x10;
  options.PageNumber = pageNumber;
  // Stays 0, meaning no limit, unless the engine is started and has the setting. The kilobytes are
  // widened before the multiplication because 4194304 KB would already overflow 32 bits.
  int64_t limit = 0;
  int32_t kilobytes = 0;
  if (engine->IsStarted() &&
      engine->GetSettingManager()->GetIntegerValue("Recognition.MaximumPageConventionalMemorySize", &kilobytes) == 1)
    limit = static_cast<int64_t>(kilobytes) * 1024;
  auto info = std::make_unique<FilterFileInfo>();
  memset(info.get(), 0, sizeof(FilterFileInfo));
  info->uStructSize = sizeof(FilterFileInfo);
  // A file at or under the limit takes the ordinary load, and so does one whose information can't
  // be read, so that the load itself reports the error.
  if (limit <= 0 || V_FileInfoA(name, info.get(), sizeof(FilterFileInfo), 0, &options) != 1 ||
      static_cast<int64_t>(info->SizeDisk) <= limit)
    return V_LoadFileA(name, bitmap, sizeof(BITMAPHANDLE), 0, 4, 3, nullptr, &options);
  if (!info->IsDocumentFormat)
    return V_LoadFileA(name, bitmap, sizeof(BITMAPHANDLE), 0, 4, 0x803, nullptr, &options);
  const int32_t current = RasterizeResolution();
  const double bytes = static_cast<double>(info->Width) * info->Height * info->BitsPerPixel / 8.0;
  if (current <= 0 || bytes <= 0 || info->XResolution <= 0 || info->YResolution <= 0)
    return V_LoadFileA(name, bitmap, sizeof(BITMAPHANDLE), 0, 4, 3, nullptr, &options);
  // Pixel bytes grow with the square of the resolution, so the fitting resolution follows the root
  // of the ratio. A page of 2550 x 3300 pixels at 24 bits takes 25245000 bytes; with a limit of
  // 20480 KB and a current resolution of 300 this gives about 273, and the first listed value
  // below it is 200.
  const double fitting = current * std::sqrt(static_cast<double>(limit) / bytes);
  // Also the floor: it stays when none of the listed values lies below the fitting resolution.
  int32_t candidate = 72;
  for (int32_t r : {200, 150, 96, 72})
    if (r < fitting) {
      candidate = r;
      break;
    }
  const double estimate = (static_cast<double>(info->Width) / info->XResolution * candidate) *
                          (static_cast<double>(info->Height) / info->YResolution * candidate) * info->BitsPerPixel *
                          0.125;
  if (static_cast<int64_t>(estimate) <= limit)
    return V_LoadFileA(name, bitmap, sizeof(BITMAPHANDLE), 0, 4, 3, nullptr, &options);
  RenderSettings settings;
  memset(&settings, 0, sizeof(settings));
  settings.uStructSize = sizeof(settings);
  V_GetRasterizeDocOptions(&settings);
  // Kept so that the settings can be put back after the load, whether the load worked or not.
  RenderSettings previous = settings;
  if (candidate != settings.XResolution) {
    settings.XResolution = settings.YResolution = candidate;
    V_SetRasterizeDocOptions(&settings);
  }
  int32_t status = V_LoadFileA(name, bitmap, sizeof(BITMAPHANDLE), 0, 4, 0x803, nullptr, &options);
  V_SetRasterizeDocOptions(&previous);
  return status;
}

int32_t LoadJobPage(OcrAutoRecognizeJob* job, BITMAPHANDLE* bitmap, const char* name, int32_t pageNumber) {
  if (Internal::ManagedCallbacks* managed = Managed(job)) return managed->LoadJobPage(job, bitmap, name, pageNumber);
  return NativeLoadPage(job->Manager()->Engine(), bitmap, name, pageNumber);
}

struct ThreadingSettings {
  int32_t maximumThreads = 1, disableMultiThreading = 1;
};

// False only when the thread maximum is 1, or can't be read, and multi-threading is also disabled.
// A maximum of 4 answers true whatever the second setting says, and an unreadable second setting
// counts as multi-threaded.
bool IsMultiThreaded(OcrEngine* engine) {
  int32_t maximum = 0, disable = 0;
  OcrSettingManager* settings = engine->GetSettingManager();
  if (settings->GetIntegerValue("Recognition.Threading.MaximumThreads", &maximum) == 1 && maximum != 1) return true;
  if (settings->GetBooleanValue("Recognition.Zoning.DisableMultiThreading", &disable) != 1) return true;
  return !disable;
}

// Trace texts of names: an empty name is written as "null".
const char* NameOrNull(const char* name) { return name && *name ? name : "null"; }

}  // namespace

bool OcrThread_SingleThreaded() { return tSingleThreaded; }
// The former value is kept, so the end of a nested scope does not turn threads back on for the
// outer one.
OcrSingleThreadedScope::OcrSingleThreadedScope() : previous_(tSingleThreaded) { tSingleThreaded = true; }
OcrSingleThreadedScope::~OcrSingleThreadedScope() { tSingleThreaded = previous_; }

// ---- Manager ----------------------------------------------------------------

OcrAutoRecognizeManager::~OcrAutoRecognizeManager() { Shutdown(); }

namespace {
// Runs of a job on this thread: a shut-down from inside one cannot wait for it.
thread_local int32_t tRunDepth = 0;
}  // namespace

// Polls until the run count is 0. The reader lock is let go before each sleep, because RunEnded
// needs the writer lock to lower the count.
void OcrAutoRecognizeManager::WaitForRuns() {
  if (tRunDepth > 0 || !abortLock_.IsCreated()) return;
  for (;;) {
    {
      VKReaderWriterLockItem hold = abortLock_.AcquireReaderLock();
      if (runs_ == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// May be called again after Shutdown: the tracer is made anew, while the locks, which Shutdown
// leaves in place, are used again. Each successful call also puts the options back to their
// defaults and clears an old abort.
int32_t OcrAutoRecognizeManager::Startup() {
  if (!tracer_) tracer_ = new (std::nothrow) Internal::OcrTracer();
  if (!tracer_) return VK_ERR_NO_MEMORY;
  memset(&options_, 0, sizeof(options_));
  options_.uStructSize = sizeof(options_);
  options_.UseThreads = 1;
  options_.JobErrorMode = 1;
  options_.PreprocessPageCommands = 1;
  if (!callbackLock_.IsCreated() && callbackLock_.Create() != 1) return VK_ERR_NO_MEMORY;
  if (!abortLock_.IsCreated() && abortLock_.Create() != 1) return VK_ERR_NO_MEMORY;
  aborted_ = 0;
  return 1;
}

void OcrAutoRecognizeManager::Shutdown() {
  // Runs on pool threads still use the tracer, the locks and the callbacks.
  WaitForRuns();
  delete tracer_;
  tracer_ = nullptr;
}

int32_t OcrAutoRecognizeManager::CheckStarted() const {
  return engine_ ? engine_->CheckStarted() : VK_ERR_INVALID_PARAMETER;
}

// The callback can turn a success into a failure but not the reverse. With status 1 and answer -16
// the result is -16; with status -16 and answer 1 it stays -16. Changes the callback makes to
// data->Status are not read back.
int32_t OcrAutoRecognizeManager::CallOperation(OcrAutoRecognizeJobOperationCallbackData* data, int32_t status) {
  if (!operation_) return status;
  // Pages on pool threads report through the same function, and the writer lock lets them in one
  // at a time.
  VKReaderWriterLockItem hold = callbackLock_.AcquireWriterLock();
  data->Status = status;
  int32_t answer = operation_(data, operationUser_);
  if (answer != 1) {
    data->Status = answer;
    return answer;
  }
  return status;
}

// Without a registered callback the answer is 1, so the run goes ahead.
int32_t OcrAutoRecognizeManager::CallRunJob(OcrAutoRecognizeRunJobCallbackData* data) {
  if (!runJob_) return 1;
  VKReaderWriterLockItem hold = callbackLock_.AcquireWriterLock();
  return runJob_(data, runJobUser_);
}

bool OcrAutoRecognizeManager::IsAborted() {
  VKReaderWriterLockItem hold = abortLock_.AcquireReaderLock();
  return aborted_ != 0;
}

void OcrAutoRecognizeManager::SetAborted(bool aborted) {
  VKReaderWriterLockItem hold = abortLock_.AcquireWriterLock();
  aborted_ = aborted ? 1 : 0;
}

// The count is kept under the abort lock because RunEnded changes the count and the abort flag in
// one step.
void OcrAutoRecognizeManager::RunStarted() {
  VKReaderWriterLockItem hold = abortLock_.AcquireWriterLock();
  ++runs_;
}

// While two runs are active, the first to end leaves the abort flag set, so the other still sees
// it.
void OcrAutoRecognizeManager::RunEnded() {
  VKReaderWriterLockItem hold = abortLock_.AcquireWriterLock();
  // An abort ends the runs of its time; later runs start afresh.
  if (--runs_ == 0) aborted_ = 0;
}

// ---- Job -----------------------------------------------------------------------

OcrAutoRecognizeJob::OcrAutoRecognizeJob(OcrAutoRecognizeManager* manager, const OcrAutoRecognizeJobData& data)
    : manager_(manager), data_(data) {
  // The job works on its own copy of the data: the page range a run fills in later does not reach
  // the caller's structure.
  if (data_.JobName[0] == '\0') strcpy(data_.JobName, "[Untitled]");
}

void OcrAutoRecognizeJob::AddError(int32_t page, int32_t operation, int32_t status) {
  try {
    errors_.push_back({sizeof(OcrAutoRecognizeManagerJobError), page, operation, status});
  } catch (...) {
    // An error that cannot be kept is dropped.
  }
}

namespace {

// What RunBody and SaveDocument share. RunJob keeps it outside its try block, so the document is
// destroyed even when RunBody throws.
struct RunState {
  OcrAutoRecognizeJob* job;
  OcrAutoRecognizeManager* manager;
  Internal::OcrTracer* tracer;
  VKOCRDOCUMENT document = nullptr;
  bool documentInput = false;
};

int32_t SaveDocument(RunState& run) {
  OcrAutoRecognizeJob* job = run.job;
  OcrAutoRecognizeJobData& data = job->Data();
  // An abort is answered before the save callback is called, and it is not added to the job's
  // errors.
  if (run.manager->IsAborted()) {
    run.tracer->Trace(job, 1, "Aborting");
    return VK_ERR_USER_ABORT;
  }
  char name[260] = {};
  V_OcrDocument_GetFileNameA(run.document, name, sizeof(name));
  run.tracer->Trace(job, 0, "Converting %s to %s", name, data.DocumentFileName);
  // Operation 8 is the save. The same record serves the call before and the call after it, with
  // IsPostOperation set in between.
  OcrAutoRecognizeJobOperationCallbackData callback = {sizeof(callback), 1, job, 0, 8, nullptr, run.document,
                                                       nullptr, data.LastPageNumber, data.Format};
  int32_t status = run.manager->CallOperation(&callback, 1);
  if (status == 1) {
    if (Internal::ManagedCallbacks* managed = Managed(job)) {
      status = managed->SaveJobDocument(job, run.document, data.DocumentFileName, data.Format);
    } else {
      uint32_t pages = 0;
      status = V_OcrDocument_GetPageCount(run.document, &pages);
      // A document without pages is not written, and the status stays 1.
      if (status == 1 && pages > 0) status = V_OcrDocument_SaveA(run.document, data.DocumentFileName, data.Format,
                                                                  nullptr, nullptr);
    }
    callback.IsPostOperation = 1;
    status = run.manager->CallOperation(&callback, status);
  }
  // A save belongs to no single page, so its error is filed under page 1, like the other errors of
  // the run as a whole.
  if (status != 1) job->AddError(1, 8, status);
  return status;
}

int32_t RunBody(RunState& run) {
  OcrAutoRecognizeJob* job = run.job;
  OcrAutoRecognizeManager* manager = run.manager;
  OcrAutoRecognizeJobData& data = job->Data();
  Internal::OcrTracer* tracer = run.tracer;
  OcrEngine* engine = manager->Engine();

  // Input kind: an intermediate OCR document file is converted as it is.
  int32_t pageCount = 0;
  int32_t status = 1;
  {
    OcrLdObject* probe = nullptr;
    bool isDocument = false;
    // The probe only finds out whether the file opens as an OCR document. It is destroyed again
    // before CreateJobDocument opens the file for use.
    if (DocWriterBridge_CreateObject(&probe) == 1) {
      isDocument = DocWriterBridge_Open(probe, data.ImageFileName, 2, 0) == 1;
      DocWriterBridge_DestroyObject(probe);
    }
    if (isDocument) {
      run.documentInput = true;
      status = CreateJobDocument(job, &run.document, 4, data.ImageFileName);
      uint32_t count = 0;
      if (status == 1) {
        status = V_OcrDocument_GetPageCount(run.document, &count);
        if (status != 1) {
          // RunJob destroys run.document at its end as well; the null set here turns that second
          // call into nothing.
          DestroyJobDocument(job, run.document);
          run.document = nullptr;
        }
      }
      pageCount = static_cast<int32_t>(count);
    } else {
      int32_t format = 0;
      status = JobFileInfo(job, data.ImageFileName, &format, &pageCount);
    }
    if (status != 1) {
      job->AddError(1, 0, status);
      return status;
    }
  }
  // For a 4-page file, an end page of -1 or 10 becomes 4, and the bridge hears of it. The job's
  // own data is changed, so the job keeps the new value after the run.
  if (data.LastPageNumber == -1 || data.LastPageNumber > pageCount) {
    data.LastPageNumber = pageCount;
    if (Internal::ManagedCallbacks* managed = Managed(job)) managed->JobLastPageChanged(job, pageCount);
    tracer->Trace(job, 0, "Updating parameter lastPageNumber to %d", pageCount);
  }
  // Can still happen after the end page was cut: starting at page 5 of a 3-page file leaves the
  // range 5 to 3.
  if (data.LastPageNumber < data.FirstPageNumber || data.LastPageNumber > pageCount) {
    job->AddError(1, 0, VK_ERR_PAGE_RANGE);
    return VK_ERR_PAGE_RANGE;
  }
  const int32_t pages = data.LastPageNumber - data.FirstPageNumber + 1;
  // Between 1 and 8 pages at a time. On 12 cores, 20 pages run in batches of 8, 8 and 4; a single
  // core gives a batch size of 1, which turns threading off.
  const int32_t batchSize = std::min(8, std::max(1, VKThreadToolsManaged::GetCoreCount()));
  const bool parallel = manager->Options().UseThreads && !run.documentInput && pages >= 2 && batchSize >= 2;
  if (parallel) {
    tracer->Trace(job, 0, "Using threads");
    tracer->Trace(job, 0, "Main thread id is 0x%08X", static_cast<uint32_t>(syscall(SYS_gettid)));
  } else {
    tracer->Trace(job, 0, "Not using threads");
  }
  const int32_t errorMode = manager->Options().JobErrorMode;
  const int32_t commands = manager->Options().PreprocessPageCommands;
  tracer->Trace(job, 0, "Creating document");

  // A file that is already an OCR document skips the page steps and goes straight to the save.
  if (!run.documentInput) {
    OcrAutoRecognizeJobOperationCallbackData callback = {sizeof(callback), 1, job, 0, 1, nullptr, nullptr,
                                                         nullptr, 0, data.Format};
    status = manager->CallOperation(&callback, 1);
    if (status == 1) {
      status = CreateJobDocument(job, &run.document, 2, nullptr);
      // If the callback refuses the finished document, run.document stays set and RunJob destroys
      // it.
      callback.IsPostOperation = 1;
      callback.Document = run.document;
      status = manager->CallOperation(&callback, status);
    }
    if (status != 1) return status;

    std::unique_ptr<VKReaderWriterLock> pageLock;
    if (parallel) {
      // Made only for a threaded run; having a lock is also what tells AddPage to pass the page's
      // real position. It is declared before the records and so outlives them.
      pageLock.reset(new (std::nothrow) VKReaderWriterLock());
      if (!pageLock || pageLock->Create() != 1) {
        job->AddError(1, 0, VK_ERR_NO_MEMORY);
        return VK_ERR_NO_MEMORY;
      }
    }
    // Read once on the run's thread and given to each page, which applies it on the thread it runs
    // on.
    const int32_t rasterize = RasterizeResolution();
    std::vector<std::unique_ptr<Internal::JobRecognize>> records;
    try {
      for (int32_t i = 0; i < pages; ++i) {
        records.emplace_back(new Internal::JobRecognize());
        // The page number counts in the source file, the position in the new document: a run that
        // starts at page 5 gives its first record 5 and 1.
        int32_t setup = records.back()->Setup(job, static_cast<uint32_t>(data.FirstPageNumber + i),
                                              static_cast<uint32_t>(i + 1), tracer, errorMode, commands,
                                              run.document, pageLock.get(), rasterize);
        if (setup != 1) {
          job->AddError(1, 0, setup);
          return setup;
        }
      }
    } catch (const std::bad_alloc&) {
      job->AddError(1, 0, VK_ERR_NO_MEMORY);
      return VK_ERR_NO_MEMORY;
    }
    // The run does not return here. Each record tests the abort flag before it works, and
    // SaveDocument then answers with the abort status.
    if (manager->IsAborted()) tracer->Trace(job, 1, "Aborting");
    // A page that failed on a multi-threaded engine runs once more without
    // threads, on this thread only; other jobs keep the engine's settings.
    auto quarantine = [&](Internal::JobRecognize* record) {
      tracer->Trace(job, 0, "Quarantined: Re-queuing page %u", record->PageNumber());
      // The errors of the first attempt are dropped, so only what fails again reaches the job.
      // From now on Tolerate lets the page go past a failed step in error mode 1.
      record->ResetForRerun();
      record->SetFirstAttempt(false);
      OcrSingleThreadedScope single;
      record->RunSteps();
    };
    if (!parallel) {
      for (auto& record : records) {
        record->SetFirstAttempt(true);
        tracer->Trace(job, 0, "Queuing page %u", record->PageNumber());
        record->RunSteps();
        // On an engine that already works without threads a second attempt would run under the
        // same conditions, so the first result stands.
        if (record->HasErrors() && IsMultiThreaded(engine)) quarantine(record.get());
      }
    } else {
      // A batch is finished, its re-runs included, before the next one is queued.
      for (int32_t first = 0; first < pages; first += batchSize) {
        const int32_t last = std::min(pages, first + batchSize);
        VKWaitEvent event;
        int created = event.Create(0, 0);
        if (created != 1) {
          job->AddError(1, 0, created);
          return created;
        }
        // Holds the full batch size before the first page is queued. If it were raised page by
        // page, a fast page could bring it to 0 early and end the wait too soon.
        volatile int counter = last - first;
        for (int32_t i = first; i < last; ++i) {
          records[i]->SetBatch(&event, &counter);
          records[i]->SetFirstAttempt(true);
        }
        for (int32_t i = first; i < last; ++i) {
          tracer->Trace(job, 0, "Queuing page %u", records[i]->PageNumber());
          if (VKThreadPool::QueueUserWorkItem(Internal::JobRecognize::Run, records[i].get(), 2) != 1)
            Internal::JobRecognize::Run(records[i].get());  // runs here, and still counts down
        }
        tracer->Trace(job, 0, "Main thread waiting for threads");
        // The event and the counter live in this pass of the loop, so it must not be left while a
        // queued page still has to count down.
        event.WaitOne(VK_INFINITE);
        if (IsMultiThreaded(engine))
          for (int32_t i = first; i < last; ++i) {
            // The record outlives the batch, so it must not keep pointers to the event and the
            // counter.
            records[i]->SetBatch(nullptr, nullptr);
            if (records[i]->HasErrors()) quarantine(records[i].get());
          }
      }
    }
    status = 1;
    // The job gets all errors, but only the first one that decides becomes the run's status. In
    // error mode 1, failures in preprocessing (3), zoning (4) and recognition (5) still let the
    // document be saved; those in creating the document (1), loading (2) and adding a page (6) do
    // not.
    for (auto& record : records)
      for (const OcrAutoRecognizeManagerJobError& error : record->Errors()) {
        job->AddError(error.ImagePageNumber, error.Operation, error.Status);
        if (status == 1 && (errorMode == 0 || error.Operation == 1 || error.Operation == 2 || error.Operation == 6))
          status = error.Status;
      }
    // The page jobs go before the save, while the document they point to still exists.
    records.clear();
    if (status != 1) return status;
  }
  return SaveDocument(run);
}

}  // namespace

int32_t OcrAutoRecognizeManager::RunJob(OcrAutoRecognizeJob* job) {
  OcrAutoRecognizeJobData& data = job->Data();
  // A range of 0 to 0 stands for the whole file and becomes 1 to -1; RunBody later puts the page
  // count in for the -1. A start of 0 with any other end page is refused.
  if (data.FirstPageNumber == 0) {
    if (data.LastPageNumber != 0) return VK_ERR_PAGE_RANGE;
    data.FirstPageNumber = 1;
    data.LastPageNumber = -1;
  } else if (data.LastPageNumber != -1 && data.LastPageNumber < data.FirstPageNumber) {
    return VK_ERR_PAGE_RANGE;
  }
  if (data.FirstPageNumber < 0) return VK_ERR_PAGE_RANGE;
  if (data.Format == -1) return VK_ERR_FORMAT;
  Internal::OcrTracer silent;
  Internal::OcrTracer* tracer = tracer_ ? tracer_ : &silent;
  Internal::ManagedCallbacks* managed = engine_->GetManagedCallbacks();
  // The refusals above return before this point, so they are neither counted nor reported to a
  // callback. From here on each path has to reach RunEnded, or a shut-down would wait for this run
  // forever.
  RunStarted();
  // Lets WaitForRuns return at once when one of this thread's callbacks shuts the manager down;
  // otherwise the run would wait for its own end.
  ++tRunDepth;
  int32_t status = 1;
  bool cleaned = false;
  OcrAutoRecognizeRunJobCallbackData runData = {sizeof(runData), 1, job, 0};
  if (IsAborted()) {
    status = VK_ERR_USER_ABORT;
    tracer->Trace(job, 1, "Aborting");
  } else {
    status = CallRunJob(&runData);
  }
  // Sent whatever the run callback answered, which keeps it paired with the JobCompleted in both
  // branches below.
  if (managed) managed->JobStarted(job);
  // Asked again because the callback just called, or another thread, may have set the abort flag
  // since the first test.
  if (status == 1 && IsAborted()) {
    status = VK_ERR_USER_ABORT;
    tracer->Trace(job, 1, "Aborting");
  }
  if (status == 1) {
    tracer->Trace(job, 0, "Parameter imageFileName: %s", NameOrNull(data.ImageFileName));
    tracer->Trace(job, 0, "Parameter firstPageNumber: %u", static_cast<uint32_t>(data.FirstPageNumber));
    tracer->Trace(job, 0, "Parameter lastPageNumber: %d", data.LastPageNumber);
    tracer->Trace(job, 0, "Parameter documentFileName: %s", NameOrNull(data.DocumentFileName));
    tracer->Trace(job, 0, "Parameter format: %u", static_cast<uint32_t>(data.Format));
    tracer->Trace(job, 0, "Parameter zonesFileName: %s", NameOrNull(data.ZonesFileName));
    job->Errors().clear();
    // The overrides hold for this run only. RunBody's exceptions are caught below, so the restore
    // is reached after a success, a failure and an exception alike.
    SavedFormatSpeedSettings* saved = engine_->GetSettingManager()->ApplyFormatSpeedOverrides(data.Format, false);
    RunState run{job, this, tracer};
    int32_t result;
    try {
      result = RunBody(run);
    } catch (const std::bad_alloc&) {
      result = VK_ERR_NO_MEMORY;
    } catch (...) {
      result = VK_ERR_EXCEPTION;
    }
    DestroyJobDocument(job, run.document);
    engine_->GetSettingManager()->RestoreFormatSpeedOverrides(saved);
    if (managed) managed->JobCompleted(job);
    // The job's own cleanup runs while the job surely exists: the caller
    // may destroy it as soon as it hears that the run is complete.
    cleaned = job->RunAfterRunCleanup();
    runData.Status = result;
    runData.IsCompleted = 1;
    int32_t answer = CallRunJob(&runData);
    // The closing callback can turn a success into its own failing answer, but a run that failed
    // keeps its first status.
    status = result == 1 && answer != 1 ? answer : result;
  } else {
    if (managed) managed->JobCompleted(job);
    cleaned = job->RunAfterRunCleanup();
    runData.Status = status;
    runData.IsCompleted = 1;
    CallRunJob(&runData);
  }
  // A managed binding learns after every run that the run's job object may
  // go, through the job's own cleanup when it set one.
  if (!cleaned && managed) managed->JobDestroyed(job);
  --tRunDepth;
  RunEnded();
  return status;
}

// ---- Page job ----------------------------------------------------------------

namespace Internal {

// Usually there is no page left, since RunSteps destroys it or the document has taken it. The
// document goes only when this object made it; the one handed in through Setup belongs to the run.
JobRecognize::~JobRecognize() {
  if (job_) {
    if (ownsDocument_) DestroyJobDocument(job_, document_);
    DestroyJobPage(job_, page_);
  }
  document_ = nullptr;
  page_ = nullptr;
}

int32_t JobRecognize::Setup(OcrAutoRecognizeJob* job, uint32_t pageNumber, uint32_t position, OcrTracer* tracer,
                            int32_t errorMode, int32_t commands, VKOCRDOCUMENT document,
                            VKReaderWriterLock* pageLock, int32_t rasterizeResolution) {
  job_ = job;
  // The page works on its own copy of the data, taken after RunBody settled the page range, and
  // the copy carries no user data.
  data_ = job->Data();
  data_.UserData = nullptr;
  tracer_ = tracer;
  errorMode_ = errorMode;
  commands_ = commands;
  document_ = document;
  ownsDocument_ = false;
  pageNumber_ = pageNumber;
  position_ = position;
  pageLock_ = pageLock;
  rasterizeResolution_ = rasterizeResolution;
  event_ = nullptr;
  counter_ = nullptr;
  return 1;
}

// Brings the record back to the state before its first attempt. The page itself needs no reset,
// since RunSteps has already let it go and Load makes a new one.
void JobRecognize::ResetForRerun() {
  errors_.clear();
  zoned_ = false;
}

bool JobRecognize::Aborted() const { return job_->Manager()->IsAborted(); }

void JobRecognize::Record(int32_t operation, int32_t status) {
  try {
    errors_.push_back({sizeof(OcrAutoRecognizeManagerJobError), static_cast<int32_t>(pageNumber_), operation, status});
  } catch (...) {
  }
}

// Traces and records a failure and gives the same status back, so a step can return the call
// directly.
int32_t JobRecognize::Fail(int32_t operation, int32_t status) {
  tracer_->Trace(job_, 2, "Error %d", status);
  Record(operation, status);
  return status;
}

// With error mode 1 the failure is recorded here; a quarantine re-run then
// goes on. The step's own failure path does not record it a second time.
int32_t JobRecognize::Tolerate(int32_t operation, int32_t status, bool* recorded) {
  // Outside error mode 1 nothing is recorded here, and the calling step does it on its failure
  // path.
  if (status == 1 || errorMode_ != 1) return status;
  Record(operation, status);
  *recorded = true;
  // A status of -16 ends the page in its first attempt, which makes it a candidate for a re-run;
  // in the re-run the same status becomes 1 and the next step follows.
  return firstAttempt_ ? status : 1;
}

// Fills the record for the call before a step; the step sets IsPostOperation itself for the call
// after it. The operations are 1 create document, 2 load, 3 preprocess, 4 zone, 5 recognize and 6
// add page.
OcrAutoRecognizeJobOperationCallbackData JobRecognize::Data(int32_t operation) const {
  OcrAutoRecognizeJobOperationCallbackData data = {sizeof(data), 1, job_, 0, operation, nullptr, document_, page_,
                                                   static_cast<int32_t>(pageNumber_), data_.Format};
  return data;
}

// Entry point for a pool thread, also called directly when a page can't be queued. The count goes
// down after RunSteps, whose own exceptions end inside it, so a failed page still releases the
// batch.
int JobRecognize::Run(void* context) {
  auto* self = static_cast<JobRecognize*>(context);
  self->RunSteps();
  if (self->event_ && self->counter_) {
    VKWaitEvent* event = self->event_;
    // After the decrement the record is not touched again: when other pages finish the batch, the
    // main thread may already be changing it.
    if (VKThreadToolsUnmanaged::VKInterlockedDecrement(self->counter_) == 0) event->Set();
  }
  return 0;
}

void JobRecognize::RunSteps() {
  if (Aborted()) return;
  tracer_->Trace(job_, 0, "Started page %u", pageNumber_);
  // Carries the resolution of the run's thread over to the thread this page runs on.
  if (rasterizeResolution_ != -1) {
    RenderSettings settings;
    memset(&settings, 0, sizeof(settings));
    settings.uStructSize = sizeof(settings);
    if (V_GetRasterizeDocOptions(&settings) == 1) {
      settings.XResolution = settings.YResolution = rasterizeResolution_;
      V_SetRasterizeDocOptions(&settings);
    }
  }
  try {
    int32_t status = 1;
    // The order matters: each step uses what the one before left in page_ or zoned_. The first
    // status other than 1 ends the page, and an abort is noticed between two steps.
    int32_t (JobRecognize::*steps[])() = {&JobRecognize::Load, &JobRecognize::Preprocess, &JobRecognize::Zone,
                                          &JobRecognize::Recognize, &JobRecognize::CreateDocument,
                                          &JobRecognize::AddPage};
    for (auto step : steps) {
      if (status != 1 || Aborted()) break;
      // RunBody hands its document in through Setup, so the step runs only for a record set up
      // without one.
      if (step == &JobRecognize::CreateDocument && document_) continue;
      status = (this->*step)();
    }
  } catch (...) {
    // The page ends here; the run goes on with the others.
  }
  // Also reached after a failed step. When an in-memory document has taken the page, page_ is null
  // and nothing is destroyed.
  DestroyJobPage(job_, page_);
  page_ = nullptr;
  tracer_->Trace(job_, 0, "Finished page %u", pageNumber_);
}

int32_t JobRecognize::Load() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  tracer_->Trace(job_, 0, "Loading page %u", pageNumber_);
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  bitmap.uStructSize = sizeof(bitmap);
  OcrAutoRecognizeJobOperationCallbackData data = Data(2);
  data.PageBitmap = &bitmap;
  int32_t status = manager->CallOperation(&data, 1);
  // The callback may supply the page image itself: if it leaves an allocated bitmap, the file is
  // not read for this page.
  if (status == 1 && !(bitmap.Flags & VK_BMF_ALLOCATED)) {
    status = LoadJobPage(job_, &bitmap, data_.ImageFileName, static_cast<int32_t>(pageNumber_));
    if (status != 1 && (bitmap.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&bitmap);
  }
  if (status == 1) {
    if (Internal::ManagedCallbacks* managed = Managed(job_))
      status = managed->CreateJobPage(job_, &page_, &bitmap);
    else
      status = V_OcrPage_FromBitmap(job_->Manager()->Engine(), &page_, &bitmap, 1, nullptr, nullptr);
    if (status != 1) {
      // Without a page nothing has taken the bitmap over, so it is freed here if it is still
      // allocated.
      page_ = nullptr;
      if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
    }
    // The call after the step is made when the page could not be created too, with a null page; a
    // failed read of the file gets none.
    data.IsPostOperation = 1;
    data.Page = page_;
    status = manager->CallOperation(&data, status);
  }
  // An abort is passed on without being recorded, so it does not count as an error of the page.
  if (status == VK_ERR_USER_ABORT) {
    tracer_->Trace(job_, 0, "Aborted");
    return status;
  }
  return status == 1 ? 1 : Fail(2, status);
}

int32_t JobRecognize::Preprocess() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  tracer_->Trace(job_, 0, "Preprocessing page %u", pageNumber_);
  OcrAutoRecognizeJobOperationCallbackData data = Data(3);
  int32_t status = manager->CallOperation(&data, 1);
  if (status != 1) return Fail(3, status);
  Internal::ManagedCallbacks* managed = Managed(job_);
  // The bracket is closed below only if it was opened, and a failed push skips the preprocessing.
  status = managed ? managed->PushJobPageBitmapChanged(job_, page_) : 1;
  const bool pushed = status == 1;
  if (pushed) {
    status = V_OcrPage_AutoPreprocess(page_, commands_, nullptr, nullptr);
    OcrSettingManager* settings = manager->Engine()->GetSettingManager();
    bool found = true;
    if (status == 1) {
      // Turning replaces the page image: no pointer to it outlives this block.
      const Internal::PageImage* image = page_->Image();
      // With no known orientation, found stays true. The default orientation is therefore only for
      // an angle that was measured with too little confidence.
      if (image->OrientationKnown()) {
        const int32_t angle = image->OrientationAngle();
        tracer_->Trace(job_, 0, "Rotation angle %d", angle);
        const int32_t minimum = settings->NumberOr("Recognition.Preprocess.MinimumAutoRotateConfidence", 0);
        // The confidence must be greater than the minimum: with a minimum of 50, a confidence of
        // 50 counts as not found. The fallback minimum of 0 turns away only a confidence of 0 or
        // less.
        found = minimum < image->OrientationConfidence();
        if (found) tracer_->Trace(job_, 0, "Rotation angle found %d", angle);
      }
    }
    if (!found) {
      const int32_t orientation = settings->NumberOr("Recognition.AutoRecognizeManager.DefaultDocumentOrientation", 0);
      // Reached only after AutoPreprocess succeeded, so this status covers up no earlier failure.
      status = page_->TurnToOrientation(orientation);
      tracer_->Trace(job_, 0, "Rotation angle not found, using default document orientation");
    }
    if (managed) managed->PopJobPageBitmapChanged(job_, page_);
  }
  bool recorded = false;
  status = Tolerate(3, status, &recorded);
  data.IsPostOperation = 1;
  status = manager->CallOperation(&data, status);
  if (status == 1) return 1;
  tracer_->Trace(job_, 2, "Error %d", status);
  // Tolerate may have recorded the failure already; without this test one failed step would stand
  // in the list twice.
  if (!recorded) Record(3, status);
  return status;
}

int32_t JobRecognize::Zone() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  tracer_->Trace(job_, 0, "Zoning page %u", pageNumber_);
  OcrAutoRecognizeJobOperationCallbackData data = Data(4);
  int32_t status = manager->CallOperation(&data, 1);
  bool recorded = false;
  if (status == 1) {
    uint32_t zones = 0;
    // Zones already on the page, such as those added by the callback just called, go before the
    // zones file and automatic zoning.
    if (V_OcrPage_GetZoneCount(page_, &zones) == 1 && zones > 0) {
      zoned_ = true;
    } else if (data_.ZonesFileName[0]) {
      tracer_->Trace(job_, 0, "Loading page %u zones from %s", pageNumber_, data_.ZonesFileName);
      status = V_OcrPage_LoadZonesFileA(page_, data_.ZonesFileName, static_cast<int32_t>(pageNumber_));
      if (status == 1) {
        zoned_ = true;
      } else {
        status = Tolerate(4, status, &recorded);
        // A re-run goes on without the zones of the file. The page still counts as zoned, so
        // Recognize adds no graphic zone to it.
        if (status == 1) zoned_ = true;
      }
    } else if (!zoned_) {
      Internal::ManagedCallbacks* managed = Managed(job_);
      status = managed ? managed->PushJobPageBitmapChanged(job_, page_) : 1;
      if (status == 1) {
        status = V_OcrPage_AutoZone(page_, nullptr, nullptr);
        if (status == 1) zoned_ = true;
        if (managed) managed->PopJobPageBitmapChanged(job_, page_);
      }
      // When automatic zoning fails in a re-run, the status becomes 1 but zoned_ stays false, and
      // Recognize then covers the page with a graphic zone.
      status = Tolerate(4, status, &recorded);
    }
  }
  // Unlike the other steps, a failed pre-call still gets its post-call.
  data.IsPostOperation = 1;
  status = manager->CallOperation(&data, status);
  if (status == 1) return 1;
  tracer_->Trace(job_, 2, "Error %d", status);
  if (!recorded) Record(4, status);
  return status;
}

int32_t JobRecognize::Recognize() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  bool recorded = false;
  // Happens in a re-run whose automatic zoning failed and was tolerated. The whole page becomes
  // one graphic zone, so a page of 1700 x 2200 pixels gets the bounds 0, 0, 1700, 2200.
  if (!zoned_) {
    tracer_->Trace(job_, 0, "Adding graphics zone to page %u", pageNumber_);
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    zone.ZoneType = OcrZoneType_Graphic;
    // Only the size is read: the page's handle as it is, no copy asked for.
    int32_t status = page_->Image() ? 1 : VK_ERR_NO_BITMAP_DATA;
    if (status == 1) {
      const BITMAPHANDLE* bitmap = page_->Image()->PageBitmap();
      zone.Bounds = {0, 0, bitmap->Width, bitmap->Height};
      status = V_OcrPage_AddZoneA(page_, &zone);
    }
    // Filed under operation 4, because the missing zone is a result of the zoning step; in the
    // re-run recognition is still tried.
    if (status != 1 && errorMode_ == 1) status = Tolerate(4, status, &recorded);
    if (status != 1) return Fail(5, status);
  }
  tracer_->Trace(job_, 0, "Recognizing page %u", pageNumber_);
  OcrAutoRecognizeJobOperationCallbackData data = Data(5);
  int32_t status = manager->CallOperation(&data, 1);
  if (status != 1) return Fail(5, status);
  Internal::ManagedCallbacks* managed = Managed(job_);
  status = managed ? managed->PushJobPageBitmapChanged(job_, page_) : 1;
  if (status == 1) {
    status = V_OcrPage_Recognize(page_, nullptr, nullptr);
    if (managed) managed->PopJobPageBitmapChanged(job_, page_);
  }
  // Cleared because the graphic zone above may have set it; a failure of recognition itself must
  // still be recorded under operation 5.
  recorded = false;
  status = Tolerate(5, status, &recorded);
  data.IsPostOperation = 1;
  status = manager->CallOperation(&data, status);
  if (status == 1) return 1;
  tracer_->Trace(job_, 2, "Error %d", status);
  if (!recorded) Record(5, status);
  return status;
}

int32_t JobRecognize::CreateDocument() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  tracer_->Trace(job_, 0, "Creating document");
  OcrAutoRecognizeJobOperationCallbackData data = Data(1);
  data.Document = nullptr;
  int32_t status = manager->CallOperation(&data, 1);
  if (status != 1) return Fail(1, status);
  status = CreateJobDocument(job_, &document_, 2, nullptr);
  // Marks the document as this record's own, so the destructor destroys it.
  if (status == 1) ownsDocument_ = true;
  data.IsPostOperation = 1;
  data.Document = document_;
  status = manager->CallOperation(&data, status);
  return status == 1 ? 1 : Fail(1, status);
}

int32_t JobRecognize::AddPage() {
  OcrAutoRecognizeManager* manager = job_->Manager();
  tracer_->Trace(job_, 0, "Saving page %u", pageNumber_);
  BITMAPHANDLE copy;
  memset(&copy, 0, sizeof(copy));
  // An allocated overlay goes before the page image. With neither, the callback gets a bitmap
  // header of zeros.
  const BITMAPHANDLE& overlay = page_->Overlay();
  Internal::PageImage* image = page_->Image();
  if (overlay.Flags & VK_BMF_ALLOCATED)
    copy = overlay;
  else if (image)
    copy = *image->PageBitmap();  // handed on as it is: no processing copy asked for
  // A phone page promoted to 300 dpi reports it to the callback.
  if (copy.XResolution <= 299 && copy.YResolution <= 299 && image && image->MobilePrepared())
    copy.XResolution = copy.YResolution = 300;
  // Only the header was copied and the pixels still belong to the page, so the copy must not be
  // freed. A resolution raised to 300 above is seen by the callback and does not change the page.
  OcrAutoRecognizeJobOperationCallbackData data = Data(6);
  data.PageBitmap = &copy;
  int32_t status = manager->CallOperation(&data, 1);
  if (status != 1) return Fail(6, status);
  Internal::ManagedCallbacks* managed = Managed(job_);
  auto add = [&](int32_t position) {
    if (managed) return managed->AddJobPage(job_, document_, page_, position);
    // The native call counts from 0: position 3 inserts at index 2, and the 0 of a run without
    // threads becomes -1. The bridge gets the position unchanged.
    return V_OcrDocument_InsertPage(document_, position - 1, page_);
  };
  if (pageLock_) {
    // Pages of a batch finish in any order and share one document, so they are added one at a
    // time.
    VKReaderWriterLockItem hold = pageLock_->AcquireWriterLock();
    status = add(static_cast<int32_t>(position_));
  } else {
    status = add(0);
  }
  // An in-memory document owns the page from now on.
  int32_t inMemory = 0;
  // Clearing the pointer keeps RunSteps from destroying a page the document now owns. With a
  // bridge the page stays here and is given back through DestroyJobPage.
  if (status == 1 && !managed && V_OcrDocument_IsInMemory(document_, &inMemory) == 1 && inMemory) page_ = nullptr;
  data.IsPostOperation = 1;
  // The pointer is read again after the ownership change, so the callback gets null for a page
  // that an in-memory document took.
  data.Page = page_;
  status = manager->CallOperation(&data, status);
  return status == 1 ? 1 : Fail(6, status);
}

}  // namespace Internal
}  // namespace vkocr
