// Progress of a long page operation as calls of the application's progress
// callback, and trace lines of auto-recognize jobs.
#ifndef VKOCR_PROGRESSCALLBACKHELPER_H
#define VKOCR_PROGRESSCALLBACKHELPER_H

#include <cstdarg>
#include <cstdint>

#include "vkkrn_misc.h"
#include "vkkrn_threads.h"
#include "vkocr.h"

class PreProcInstance;

namespace vkocr {
namespace Internal {

class ProgressCallbackHelper {
 public:
  ProgressCallbackHelper() = default;
  virtual ~ProgressCallbackHelper() { Release(); }
  ProgressCallbackHelper(const ProgressCallbackHelper&) = delete;
  ProgressCallbackHelper& operator=(const ProgressCallbackHelper&) = delete;

  int32_t SetCallback(OcrProgressCallback callback, void* user, int32_t firstPage, int32_t lastPage);
  void NextStep();
  void PreviousStep();
  void SetCurrentStep(int32_t index);
  void BeginOperation(int32_t operation, uint32_t rangeStart, uint32_t rangeEnd);
  void ReportRange(uint32_t value);
  void Finish();
  int32_t SetSlotCount(uint32_t count);
  void SetSlotOperation(int32_t operation) { slotOperation_ = operation; }
  // True when the operation should stop.
  bool ReportSlot(uint32_t slot, uint32_t percentage);
  bool CompleteSlot(uint32_t slot) { return ReportSlot(slot, 100); }
  int32_t SetThreaded(int32_t flag);
  void BeginKernelOperation(int32_t operation);
  int32_t EndKernelOperation(int32_t result);
  void Release();

  // A work item in this slot leaves more engine steps to come.
  bool MoreStepsFollow(uint32_t slot);
  bool HasCallback() const { return callback_ && record_; }

  int32_t Status() const { return status_; }
  const OcrProgressData* Record() const { return record_; }
  static int KernelStatusHook(int value, void* user);

 private:
  void Call();

  OcrProgressCallback callback_ = nullptr;
  void* user_ = nullptr;
  OcrProgressData* record_ = nullptr;
  uint32_t rangeStart_ = 0, rangeEnd_ = 0;
  int32_t status_ = 1;
  int32_t slotOperation_ = 4;
  uint32_t slotCount_ = 0;
  uint32_t* slots_ = nullptr;
  int32_t lastAverage_ = -1;
  int32_t threaded_ = 0;
  VKReaderWriterLock* lock_ = nullptr;
  int32_t kernelHooked_ = 0;
  VK_STATUS_CALLBACK previousHook_ = nullptr;
  void* previousHookUser_ = nullptr;
};

class OcrTracer {
 public:
  OcrTracer() = default;
  virtual ~OcrTracer() = default;
  void SetCallback(OcrTraceCallback callback, void* user) {
    callback_ = callback;
    user_ = user;
  }
  // The callback's answer, 0 without a callback.
  int32_t Trace(void* job, uint32_t category, const char* format, ...) __attribute__((format(printf, 4, 5)));

 private:
  OcrTraceCallback callback_ = nullptr;
  void* user_ = nullptr;
};

// What an engine instance's progress hook carries: the reporter of the run.
struct ProgressHookContext {
  ProgressCallbackHelper* reporter;
};

}  // namespace Internal
}  // namespace vkocr

// Per-work-item progress from engine instances: attach installs the hook on
// the instance (context out, tracked), detach removes it and frees the context.
int32_t ProgressCallbackHelper_Attach(vkocr::Internal::ProgressCallbackHelper* reporter, PreProcInstance* instance,
                                      vkocr::Internal::ProgressHookContext** context, int32_t step);
void ProgressCallbackHelper_Detach(vkocr::Internal::ProgressCallbackHelper* reporter,
                                   vkocr::Internal::ProgressHookContext* context, PreProcInstance* instance,
                                   uint32_t slot);
// 1 when the operation should stop, else 0.
int32_t ProgressCallbackHelper_InstanceHook(PreProcInstance* instance, int32_t slot, int32_t percentage, int32_t value,
                                            void* context);
void ProgressCallbackHelper_Noop();

#endif
