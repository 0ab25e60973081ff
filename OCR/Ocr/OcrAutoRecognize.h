// The auto-recognize manager of an engine, its jobs and the page jobs of a
// run: input files loaded page by page, preprocessed, zoned, recognised and
// saved as one output document.
#ifndef VKOCR_OCRAUTORECOGNIZE_H
#define VKOCR_OCRAUTORECOGNIZE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ProgressCallbackHelper.h"
#include "vkkrn_threads.h"
#include "vkocr_jobs.h"

namespace vkocr {

class OcrEngine;

class OcrAutoRecognizeManager {
 public:
  explicit OcrAutoRecognizeManager(OcrEngine* engine) : engine_(engine) {}
  virtual ~OcrAutoRecognizeManager();
  OcrAutoRecognizeManager(const OcrAutoRecognizeManager&) = delete;
  OcrAutoRecognizeManager& operator=(const OcrAutoRecognizeManager&) = delete;

  // Engine start-up and shut-down.
  int32_t Startup();
  void Shutdown();  // waits for runs on other threads to end
  void WaitForRuns();

  OcrEngine* Engine() const { return engine_; }
  int32_t CheckStarted() const;
  Internal::OcrTracer* Tracer() { return tracer_; }
  OcrAutoRecognizeManagerOptions& Options() { return options_; }

  void SetJobOperationCallback(OcrAutoRecognizeJobOperationCallback callback, void* user) {
    operation_ = callback;
    operationUser_ = user;
  }
  void GetJobOperationCallback(OcrAutoRecognizeJobOperationCallback* callback, void** user) const {
    if (callback) *callback = operation_;
    if (user) *user = operationUser_;
  }
  void SetRunJobCallback(OcrAutoRecognizeRunJobCallback callback, void* user) {
    runJob_ = callback;
    runJobUser_ = user;
  }
  void GetRunJobCallback(OcrAutoRecognizeRunJobCallback* callback, void** user) const {
    if (callback) *callback = runJob_;
    if (user) *user = runJobUser_;
  }

  // The job-operation callback with the status so far: a callback answer
  // other than 1 becomes the status; 1 never clears a failure.
  int32_t CallOperation(OcrAutoRecognizeJobOperationCallbackData* data, int32_t status);
  // The run-job callback's answer (1 without one).
  int32_t CallRunJob(OcrAutoRecognizeRunJobCallbackData* data);

  bool IsAborted();
  void SetAborted(bool aborted);
  // Runs started and ended: the abort flag is cleared when the last one ends.
  void RunStarted();
  void RunEnded();

  int32_t RunJob(OcrAutoRecognizeJob* job);

 private:
  OcrEngine* engine_;
  OcrAutoRecognizeManagerOptions options_ = {};
  Internal::OcrTracer* tracer_ = nullptr;
  OcrAutoRecognizeJobOperationCallback operation_ = nullptr;
  void* operationUser_ = nullptr;
  OcrAutoRecognizeRunJobCallback runJob_ = nullptr;
  void* runJobUser_ = nullptr;
  VKReaderWriterLock callbackLock_;
  VKReaderWriterLock abortLock_;
  int32_t aborted_ = 0;
  int32_t runs_ = 0;
};

class OcrAutoRecognizeJob {
 public:
  OcrAutoRecognizeJob(OcrAutoRecognizeManager* manager, const OcrAutoRecognizeJobData& data);
  virtual ~OcrAutoRecognizeJob() = default;
  OcrAutoRecognizeJob(const OcrAutoRecognizeJob&) = delete;
  OcrAutoRecognizeJob& operator=(const OcrAutoRecognizeJob&) = delete;

  OcrAutoRecognizeManager* Manager() const { return manager_; }
  OcrAutoRecognizeJobData& Data() { return data_; }
  std::vector<OcrAutoRecognizeManagerJobError>& Errors() { return errors_; }
  void AddError(int32_t page, int32_t operation, int32_t status);

  // A managed layer's own object for the job, and the function it wants
  // called (then forgotten) when a run ends, in place of JobDestroyed; it
  // runs before the run-job callback hears of the end.
  typedef void (*AfterRunCleanup)(OcrAutoRecognizeJob* job, void* user);
  void* ManagedObject() const { return managedObject_; }
  void SetManagedObject(void* object) { managedObject_ = object; }
  void SetAfterRunCleanup(AfterRunCleanup function, void* user) {
    cleanup_ = function;
    cleanupUser_ = user;
  }
  // Calls and clears the cleanup; false when none was set.
  bool RunAfterRunCleanup() {
    AfterRunCleanup function = cleanup_;
    void* user = cleanupUser_;
    cleanup_ = nullptr;
    cleanupUser_ = nullptr;
    if (!function) return false;
    function(this, user);
    return true;
  }

 private:
  OcrAutoRecognizeManager* manager_;
  void* managedObject_ = nullptr;
  AfterRunCleanup cleanup_ = nullptr;
  void* cleanupUser_ = nullptr;
  std::vector<OcrAutoRecognizeManagerJobError> errors_;
  OcrAutoRecognizeJobData data_;
};

namespace Internal {

// One page of a run, carried through load, preprocess, zone, recognise and
// add-to-document.
class JobRecognize {
 public:
  JobRecognize() = default;
  virtual ~JobRecognize();
  JobRecognize(const JobRecognize&) = delete;
  JobRecognize& operator=(const JobRecognize&) = delete;

  int32_t Setup(OcrAutoRecognizeJob* job, uint32_t pageNumber, uint32_t position, OcrTracer* tracer,
                int32_t errorMode, int32_t commands, VKOCRDOCUMENT document, VKReaderWriterLock* pageLock,
                int32_t rasterizeResolution);
  // The work-item function: runs every step, returns 0.
  static int Run(void* context);
  void RunSteps();
  bool HasErrors() const { return !errors_.empty(); }
  // Before a quarantine re-run: no errors, and the page is to be zoned again.
  void ResetForRerun();
  void SetFirstAttempt(bool first) { firstAttempt_ = first; }
  void SetBatch(VKWaitEvent* event, volatile int* counter) {
    event_ = event;
    counter_ = counter;
  }
  const std::vector<OcrAutoRecognizeManagerJobError>& Errors() const { return errors_; }
  uint32_t PageNumber() const { return pageNumber_; }

 private:
  int32_t Load();
  int32_t Preprocess();
  int32_t Zone();
  int32_t Recognize();
  int32_t CreateDocument();
  int32_t AddPage();
  OcrAutoRecognizeJobOperationCallbackData Data(int32_t operation) const;
  int32_t Fail(int32_t operation, int32_t status);
  // Continue-on-error rule for preprocess, zone and recognise work.
  int32_t Tolerate(int32_t operation, int32_t status, bool* recorded);
  void Record(int32_t operation, int32_t status);
  bool Aborted() const;

  OcrAutoRecognizeJob* job_ = nullptr;
  OcrTracer* tracer_ = nullptr;
  int32_t errorMode_ = 0;
  VKOCRDOCUMENT document_ = nullptr;
  bool ownsDocument_ = false;
  VKOCRPAGE page_ = nullptr;
  int32_t commands_ = 0;
  uint32_t pageNumber_ = 0, position_ = 0;
  bool zoned_ = false;
  VKWaitEvent* event_ = nullptr;
  volatile int* counter_ = nullptr;
  std::vector<OcrAutoRecognizeManagerJobError> errors_;
  OcrAutoRecognizeJobData data_ = {};
  bool firstAttempt_ = true;
  VKReaderWriterLock* pageLock_ = nullptr;
  int32_t rasterizeResolution_ = -1;
};

}  // namespace Internal
}  // namespace vkocr

#endif
