// The wrapper through which the OCR library drives one engine instance. Only
// the progress hook exists so far; set-up, settings and operations follow.
#ifndef PREPROC_INSTANCE_H
#define PREPROC_INSTANCE_H

#include <stdint.h>

#include "Engine/sdk_instance.h"

class PreProcInstance;

// Called with (wrapper, step code, progress, engine value, context); a
// non-zero answer stops the engine's work.
typedef int32_t (*PREPROC_PROGRESS_HOOK)(PreProcInstance* wrapper, int32_t step, int32_t progress, int32_t value,
                                         void* context);

class PreProcInstance {
 public:
  PreProcInstance() = default;
  virtual ~PreProcInstance();
  PreProcInstance(const PreProcInstance&) = delete;
  PreProcInstance& operator=(const PreProcInstance&) = delete;

  // 1 when installed, else the instance's status word (hook forgotten).
  int32_t SetProgressHook(int32_t step, PREPROC_PROGRESS_HOOK hook, void* context);
  // -100 when the hook asked to stop, else 1 (status word 0 or 1) or 0.
  int32_t ClearProgressHook(bool more_steps);
  int32_t GetStatus() const { return instance ? instance->status : 0; }

  sdk_instance* instance = nullptr;  // owned
  int32_t setup = 0;
  PREPROC_PROGRESS_HOOK progress_hook = nullptr;
  void* progress_context = nullptr;
  int32_t hook_installed = 0;
  uint8_t abort_flag = 0;
};

int32_t PreProc_ProgressTrampoline(void* wrapper, int32_t progress, int32_t value);

#endif
