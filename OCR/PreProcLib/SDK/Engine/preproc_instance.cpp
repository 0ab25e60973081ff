#include "Engine/preproc_instance.h"

PreProcInstance::~PreProcInstance() {
  if (instance) {
    if (hook_installed) ClearProgressHook(false);
    delete instance;
    instance = nullptr;
  }
}

int32_t PreProcInstance::SetProgressHook(int32_t step, PREPROC_PROGRESS_HOOK hook, void* context) {
  progress_hook = hook;
  progress_context = context;
  abort_flag = 0;
  int32_t status = instance ? sdk_set_progress_monitor(instance, PreProc_ProgressTrampoline, this, step, hook == nullptr)
                            : ENGINE_EMPTY;
  if (status == 0 || status == 1) {
    hook_installed = 1;
    return 1;
  }
  if (instance) sdk_finish_progress_monitor(instance, false);
  progress_hook = nullptr;
  progress_context = nullptr;
  return status;
}

int32_t PreProcInstance::ClearProgressHook(bool more_steps) {
  if (instance) sdk_finish_progress_monitor(instance, more_steps);
  progress_hook = nullptr;
  progress_context = nullptr;
  hook_installed = 0;
  if (abort_flag) return -100;
  int32_t status = GetStatus();
  return status == 0 || status == 1 ? 1 : 0;
}

int32_t PreProc_ProgressTrampoline(void* wrapper, int32_t progress, int32_t value) {
  auto* self = static_cast<PreProcInstance*>(wrapper);
  if (!self || !self->progress_hook) return 0;
  int32_t step = self->instance ? self->instance->progress.step : 0;
  int32_t answer = self->progress_hook(self, step, static_cast<uint16_t>(progress), value, self->progress_context);
  self->abort_flag = static_cast<uint8_t>(answer & 0xff);
  return answer;
}
