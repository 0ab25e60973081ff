/*
 * Turns progress from page steps, value ranges, kernel operations and parallel slots into calls to
 * one application callback, all through a single shared record. The callback's last answer is kept
 * in a status, where 1 means go on and anything else silences later calls. A range or kernel
 * operation is begun, fed with values and then finished, while slots need their table sized first.
 * The free functions at the end tie a preprocessing instance's hook to a slot through a small heap
 * context, which is attached before the work and detached after it.
 */
#include "ProgressCallbackHelper.h"

#include <cstdio>
#include <new>

#include "Engine/preproc_instance.h"
#include "OcrMemory.h"
#include "vkstatus.h"

namespace vkocr {
namespace Internal {

int32_t ProgressCallbackHelper::SetCallback(OcrProgressCallback callback, void* user, int32_t firstPage,
                                            int32_t lastPage) {
  callback_ = callback;
  user_ = user;
  // An existing record is kept, so a second call changes the callback and user pointer but not the
  // page range.
  if (callback && !record_) {
    record_ = static_cast<OcrProgressData*>(OCR_ALLOC_ZERO(1, sizeof(OcrProgressData)));
    if (!record_) return VK_ERR_NO_MEMORY;
    record_->uStructSize = sizeof(OcrProgressData);
    record_->FirstPageIndex = firstPage;
    record_->LastPageIndex = lastPage;
    // One before the first page, since NextStep increments before the page is worked on: with
    // firstPage 0 this is -1, and the first step makes it 0.
    record_->CurrentPageIndex = firstPage - 1;
  }
  return 1;
}

// Calls the application while it has not asked to stop.
void ProgressCallbackHelper::Call() {
  if (callback_ && record_ && status_ == 1) status_ = callback_(record_, user_);
}

void ProgressCallbackHelper::NextStep() {
  if (!callback_ || !record_) return;
  ++record_->CurrentPageIndex;
  // ReportRange passes on rising values only, so a new page has to start from 0 again.
  record_->Percentage = 0;
}

void ProgressCallbackHelper::PreviousStep() {
  if (callback_ && record_) --record_->CurrentPageIndex;
}

void ProgressCallbackHelper::SetCurrentStep(int32_t index) {
  if (callback_ && record_) record_->CurrentPageIndex = index;
}

void ProgressCallbackHelper::BeginOperation(int32_t operation, uint32_t rangeStart, uint32_t rangeEnd) {
  if (!callback_) return;
  rangeStart_ = rangeStart;
  rangeEnd_ = rangeEnd;
  if (!record_) return;
  record_->Operation = operation;
  record_->Percentage = 0;
  Call();
}

void ProgressCallbackHelper::ReportRange(uint32_t value) {
  if (!callback_ || !record_) return;
  uint32_t span = rangeEnd_ - rangeStart_;
  if (span == 0) return;  // an empty range has no percentage
  // Range 200 to 400 with value 250 gives 50 * 100 / 200 = 25. The product is taken in double
  // because it could overflow 32 bits.
  auto percentage = static_cast<uint32_t>(static_cast<double>(value - rangeStart_) * 100.0 / span);
  if (percentage > static_cast<uint32_t>(record_->Percentage)) {
    record_->Percentage = static_cast<int32_t>(percentage);
    Call();
  }
}

void ProgressCallbackHelper::Finish() {
  // A record already at 100 is not reported a second time.
  if (!callback_ || !record_ || record_->Percentage > 99) return;
  record_->Percentage = 100;
  Call();
}

int32_t ProgressCallbackHelper::SetSlotCount(uint32_t count) {
  if (slots_) OCR_FREE(slots_);
  slots_ = nullptr;
  slotCount_ = 0;
  // -1 marks that no average has been reported yet, so the first one goes out even when it is 0.
  lastAverage_ = -1;
  if (count == 0) return 1;
  slots_ = static_cast<uint32_t*>(OCR_ALLOC_ZERO(count, sizeof(uint32_t)));
  if (!slots_) return VK_ERR_NO_MEMORY;
  slotCount_ = count;
  return 1;
}

bool ProgressCallbackHelper::ReportSlot(uint32_t slot, uint32_t percentage) {
  if (!callback_ || !record_) return false;
  VKReaderWriterLockItem hold;
  // The lock is held through the callback too, so threaded work items enter the application one at
  // a time.
  if (lock_ && lock_->IsCreated() && threaded_) hold = lock_->AcquireWriterLock();
  // Without a slot table (or outside it) there is nothing to average.
  if (!slots_ || slot >= slotCount_) return false;
  slots_[slot] = percentage;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < slotCount_; ++i) sum += slots_[i];
  // Slots at 100, 50, 0 and 0 average 37.5, cut to 37. Only a rise in the whole percentage is
  // reported.
  auto average = static_cast<int32_t>(static_cast<double>(sum) / slotCount_);
  if (lastAverage_ == -1 || static_cast<uint32_t>(average) > static_cast<uint32_t>(lastAverage_)) {
    lastAverage_ = average;
    record_->Operation = slotOperation_;
    record_->Percentage = average;
    Call();
    return status_ != 1;
  }
  return false;
}

bool ProgressCallbackHelper::MoreStepsFollow(uint32_t slot) {
  // Other work items may be reporting their slots at the same time.
  VKReaderWriterLockItem hold;
  if (lock_ && lock_->IsCreated() && threaded_) hold = lock_->AcquireReaderLock();
  // The table is tested first: without one the count is 0, and 0 - 1 would wrap to a huge unsigned
  // limit. With three slots, slot 0 at 60 gives true, but slot 2 is the last and gives false.
  return status_ == 1 && slots_ && slot < slotCount_ - 1 && slots_[slot] < 100;
}

int32_t ProgressCallbackHelper::SetThreaded(int32_t flag) {
  // The old lock is destroyed here, so no slot report may be running during this call.
  DeleteTracked(__LINE__, __FILE__, lock_);
  lock_ = nullptr;
  if (flag) {
    lock_ = NewTracked<VKReaderWriterLock>(__LINE__, __FILE__);
    if (!lock_) return VK_ERR_NO_MEMORY;
    lock_->Create();
  }
  threaded_ = flag;
  return 1;
}

int ProgressCallbackHelper::KernelStatusHook(int value, void* user) {
  auto* self = static_cast<ProgressCallbackHelper*>(user);
  if (!self) return 1;
  // Once the application has stopped, its own status is handed to the kernel in place of 1.
  if (self->callback_ && self->record_ && self->status_ != 1) return self->status_;
  self->ReportRange(static_cast<uint32_t>(value));
  return 1;
}

void ProgressCallbackHelper::BeginKernelOperation(int32_t operation) {
  if (!callback_) return;
  // Kernel values are already percentages, so ReportRange maps 40 to 40.
  rangeStart_ = 0;
  rangeEnd_ = 100;
  if (record_) {
    record_->Operation = operation;
    record_->Percentage = 0;
    Call();
    // Stopped at the start: the hook is not installed, and EndKernelOperation then has nothing to
    // restore.
    if (status_ != 1) return;
  }
  // The earlier hook is saved for EndKernelOperation or Release to put back, so each begin needs
  // its end before the next begin.
  V_GetStatusCallBack(&previousHook_, &previousHookUser_);
  V_SetStatusCallBack(KernelStatusHook, this);
  kernelHooked_ = 1;
}

int32_t ProgressCallbackHelper::EndKernelOperation(int32_t result) {
  if (!callback_) return result;
  if (kernelHooked_) {
    V_SetStatusCallBack(previousHook_, previousHookUser_);
    if (status_ == 1) Finish();
  }
  kernelHooked_ = 0;
  // A failed result wins over the callback's status; a stop shows up only when the operation
  // itself succeeded.
  if (result != 1) return result;
  return record_ ? status_ : 1;
}

void ProgressCallbackHelper::Release() {
  // The installed hook carries a pointer to this object, so it goes before the record it uses is
  // freed.
  if (kernelHooked_) V_SetStatusCallBack(previousHook_, previousHookUser_);
  kernelHooked_ = 0;
  if (record_) OCR_FREE(record_);
  record_ = nullptr;
  if (slots_) OCR_FREE(slots_);
  slots_ = nullptr;
  slotCount_ = 0;
  DeleteTracked(__LINE__, __FILE__, lock_);
  lock_ = nullptr;
}

int32_t OcrTracer::Trace(void* job, uint32_t category, const char* format, ...) {
  if (!callback_) return 0;
  char message[4096] = {};
  if (format) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);  // longer messages are cut
    va_end(arguments);
  }
  return callback_(job, category, message, user_);
}

}  // namespace Internal
}  // namespace vkocr

using vkocr::Internal::ProgressCallbackHelper;
using vkocr::Internal::ProgressHookContext;

int32_t ProgressCallbackHelper_Attach(ProgressCallbackHelper* reporter, PreProcInstance* instance,
                                      ProgressHookContext** context, int32_t step) {
  if (!context) return VK_ERR_INVALID_PARAMETER;
  *context = nullptr;
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  auto* created = vkocr::NewTracked<ProgressHookContext>(__LINE__, __FILE__, ProgressHookContext{reporter});
  if (!created) return -1;
  *context = created;
  // The instance keeps the raw context pointer, so the context must live until Detach has cleared
  // the hook.
  instance->SetProgressHook(step, ProgressCallbackHelper_InstanceHook, created);
  return 1;
}

void ProgressCallbackHelper_Detach(ProgressCallbackHelper* reporter, ProgressHookContext* context,
                                   PreProcInstance* instance, uint32_t slot) {
  if (!context) return;
  // A context without its instance is still ours to free.
  if (instance) instance->ClearProgressHook(reporter && reporter->MoreStepsFollow(slot));
  vkocr::DeleteTracked(__LINE__, __FILE__, context);
}

int32_t ProgressCallbackHelper_InstanceHook(PreProcInstance*, int32_t slot, int32_t percentage, int32_t,
                                            void* context) {
  auto* hook = static_cast<ProgressHookContext*>(context);
  if (!hook || !hook->reporter || !hook->reporter->HasCallback()) return 0;
  // The sense is reversed here: the application's 1 for go on becomes 0, and a stop becomes 1.
  return hook->reporter->ReportSlot(static_cast<uint32_t>(slot), static_cast<uint32_t>(percentage)) ? 1 : 0;
}

void ProgressCallbackHelper_Noop() {}
