#include "ManagedCallbacks.h"

#include "OcrEngine.h"
#include "OcrMemory.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using vkocr::Internal::ManagedCallbacks;
using vkocr::Internal::MyManagedCallbacks;

VK_API(int32_t) V_OcrEngine_SetManagedCallbacksStruct(VKOCRENGINE engine, const OcrManagedCallbacksRecord* record) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  try {
    if (!record) {
      engine->SetManagedCallbacks(nullptr);
      return 1;
    }
    MyManagedCallbacks* bridge = vkocr::NewTracked<MyManagedCallbacks>(__LINE__, __FILE__, *record);
    if (!bridge) return VK_ERR_NO_MEMORY;
    engine->SetManagedCallbacks(bridge);
    return 1;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(const OcrManagedCallbacksRecord*) V_OcrEngine_GetManagedCallbacksStruct(VKOCRENGINE engine) {
  if (!engine || !engine->GetManagedCallbacks()) return nullptr;
  return &static_cast<MyManagedCallbacks*>(engine->GetManagedCallbacks())->Record();
}

VK_API(int32_t) V_OcrEngine_GetManagedCallbacks(VKOCRENGINE engine, VKOCRMANAGEDCALLBACKS* callbacks) {
  if (engine && callbacks) *callbacks = engine->GetManagedCallbacks();
  return 1;
}

VK_API(void*) V_ManagedCallbacks_AutoRecognizeJobGetObject(VKOCRMANAGEDCALLBACKS callbacks, void* job) {
  if (!callbacks) return nullptr;
  return callbacks->GetJobObject(job);
}

VK_API(void) V_ManagedCallbacks_AutoRecognizeSetObject(VKOCRMANAGEDCALLBACKS callbacks, void* job, void* object,
                                                       int32_t flag) {
  if (!callbacks) return;
  if (!job) {
    callbacks->SetJobObject(nullptr, nullptr, flag != 0);
    return;
  }
  if (flag) {
    // The job keeps a global handle holding the object, as pages and documents do.
    void* handle = V_GlobalAllocInit(sizeof(void*), __LINE__, __FILE__);
    if (handle) *static_cast<void**>(handle) = object;
    callbacks->SetJobObject(job, handle, 1);
    return;
  }
  void* handle = callbacks->GetJobObject(job);
  if (handle) V_GlobalFree(handle);
  callbacks->SetJobObject(job, nullptr, 0);
}
