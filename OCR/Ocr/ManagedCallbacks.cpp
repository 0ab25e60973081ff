/*
 * Lets a binding install a record of functions on an engine and read it back, keep an object for
 * each auto-recognize job, and convert text between wide characters and UTF-8. The record is
 * wrapped in a MyManagedCallbacks, and the engine hands that bridge to the code that runs jobs. A
 * job's object travels in a global handle of one pointer that the binding stores under the job, so
 * it should be set, replaced and cleared through the same entry point.
 */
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
    // The bridge copies the record, so the caller's structure may go away after this call; the
    // functions it points to must stay callable.
    MyManagedCallbacks* bridge = vkocr::NewTracked<MyManagedCallbacks>(__LINE__, __FILE__, *record);
    if (!bridge) return VK_ERR_NO_MEMORY;
    engine->SetManagedCallbacks(bridge);
    return 1;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(const OcrManagedCallbacksRecord*) V_OcrEngine_GetManagedCallbacksStruct(VKOCRENGINE engine) {
  // A binding may install its own bridge (the Java one does), which has no record.
  auto* bridge = engine ? dynamic_cast<MyManagedCallbacks*>(engine->GetManagedCallbacks()) : nullptr;
  // The pointer leads into the bridge itself and is good only as long as that bridge exists.
  return bridge ? &bridge->Record() : nullptr;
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
    // Without a job there is no handle to look up or free, so only the flag is passed on, reduced
    // to 0 or 1.
    callbacks->SetJobObject(nullptr, nullptr, flag != 0);
    return;
  }
  if (flag) {
    // The job keeps a global handle holding the object, as pages and documents
    // do; a handle it held before is freed once the new one is stored.
    void* previous = callbacks->GetJobObject(job);
    void* handle = V_GlobalAllocInit(sizeof(void*), __LINE__, __FILE__);
    if (handle) *static_cast<void**>(handle) = object;
    callbacks->SetJobObject(job, handle, 1);
    if (previous && previous != handle) V_GlobalFree(previous);
    return;
  }
  void* handle = callbacks->GetJobObject(job);
  if (handle) V_GlobalFree(handle);
  // Storing null keeps a later lookup from returning the handle just freed. The object inside the
  // handle is not freed here.
  callbacks->SetJobObject(job, nullptr, 0);
}

#include "vkkrn_text.h"

VK_API(int32_t) V_OcrEncoding_ToUTF8(const wchar_t* text, int32_t length, char* buffer, int32_t size) {
  if (!text || length < 0 || size < 0 || (size > 0 && !buffer)) return VK_ERR_INVALID_PARAMETER;
  // Length 0 converts the whole text with its terminator.
  return WideCharToMultiByte(VK_CP_UTF8, 0, text, length == 0 ? -1 : length, buffer, size, nullptr, nullptr);
}

VK_API(int32_t) V_OcrEncoding_FromUTF8(const char* text, int32_t length, wchar_t* buffer, int32_t size) {
  if (!text || length < 0 || size < 0 || (size > 0 && !buffer)) return VK_ERR_INVALID_PARAMETER;
  return MultiByteToWideChar(VK_CP_UTF8, 0, text, length == 0 ? -1 : length, buffer, size);
}
