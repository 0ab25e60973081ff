// Callbacks of the OCR library reaching Java: thunks carrying the Java
// object and method across the native API, the native callback functions,
// the managed callbacks of auto-recognize jobs, and the natives that make,
// register and free them.
#include <cstdarg>
#include <cstring>
#include <new>

#include "ManagedCallbacks.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "vkkrn_memory.h"
#include "vkocr_jni.h"
#include "vkocr_managed.h"

namespace vkocr {
namespace Jni {

// The Java object and method a callback calls, and the class of the data
// object it builds; read-only once made, so any thread may use it.
class CallbackThunk {
 public:
  CallbackThunk(JNIEnv* env, jobject callback, const char* method, const char* signature, const char* dataClass,
                const char* methodClass = nullptr)
      : callback_(callback), env_(env) {
    if (!callback) return;
    if (methodClass) {
      jclass cls = env->FindClass(methodClass);
      if (cls) {
        method_ = env->GetMethodID(cls, method, signature);
        env->DeleteLocalRef(cls);
      }
    } else {
      method_ = VKKRNJNI::GetCallbackMethodID(env, callback, method, signature);
    }
    if (env->ExceptionCheck()) return;
    object_ = NewGlobal(env, callback, __LINE__);
    if (dataClass) {
      jclass cls = env->FindClass(dataClass);
      if (cls) {
        dataClass_ = static_cast<jclass>(NewGlobal(env, cls, __LINE__));
        env->DeleteLocalRef(cls);
      }
    }
  }
  virtual ~CallbackThunk() {
    if (!object_ && !dataClass_) return;
    JNIEnvAttacher attacher;
    if (!attacher.Env()) return;
    DeleteGlobal(attacher.Env(), object_, __LINE__);
    DeleteGlobal(attacher.Env(), dataClass_, __LINE__);
  }
  CallbackThunk(const CallbackThunk&) = delete;
  CallbackThunk& operator=(const CallbackThunk&) = delete;

  jobject Callback() const { return callback_; }
  JNIEnv* CreatingEnv() const { return env_; }
  jobject Object() const { return object_; }
  jmethodID Method() const { return method_; }
  // A new data object (no-argument constructor), or null.
  jobject NewData(JNIEnv* env, const char* name) const {
    jclass cls = dataClass_ ? static_cast<jclass>(env->NewLocalRef(dataClass_)) : env->FindClass(name);
    if (!cls) return nullptr;
    jobject data = nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", "()V");
    if (init) data = env->NewObject(cls, init);
    env->DeleteLocalRef(cls);
    return data;
  }

 private:
  jobject callback_;  // as the native received it, for reference only
  jobject object_ = nullptr;
  jmethodID method_ = nullptr;
  jclass dataClass_ = nullptr;
  JNIEnv* env_;  // of the creating thread; callbacks get their own
};

#define VK_THUNK(Name, method, signature, dataClass, ...)                                                \
  class Name : public CallbackThunk {                                                                    \
   public:                                                                                               \
    Name(JNIEnv* env, jobject callback) : CallbackThunk(env, callback, method, signature, dataClass, ##__VA_ARGS__) {} \
  };
VK_THUNK(OcrProgressCallbackThunk, "doCallback", "(Lvorksuite/ocr/VKOcrProgressData;)I", "vorksuite/ocr/VKOcrProgressData")
VK_THUNK(OcrPageBitmapChangedCallbackThunk, "myOcrPageBitmapChangedCallback", "(JI)V", nullptr, "vorksuite/ocr/OcrPage")
VK_THUNK(OcrRuntimeFileCallbackThunk, "OcrRuntimeFileCallback", "(JLvorksuite/ocr/VKOcrRuntimeFile;)I",
         "vorksuite/ocr/VKOcrRuntimeFile")
VK_THUNK(OcrAutoRecognizeTraceWriteLineCallbackThunk, "traceLineCallback", "(JILjava/lang/String;)V", nullptr)
VK_THUNK(OcrAutoRecognizeRunJobCallbackThunk, "ocrAutoRecognizeRunJobCallback",
         "(Lvorksuite/ocr/VKOcrAutoRecognizeRunJobCallbackData;)I", "vorksuite/ocr/VKOcrAutoRecognizeRunJobCallbackData")
VK_THUNK(OcrAutoRecognizeJobOperationCallbackThunk, "ocrAutoRecognizeJobOperationCallback",
         "(Lvorksuite/ocr/VKOcrAutoRecognizeJobOperationCallbackData;)I",
         "vorksuite/ocr/VKOcrAutoRecognizeJobOperationCallbackData")
#undef VK_THUNK

namespace {

// Thunks that outlive a native call are tracked by the kernel.
template <typename T>
T* MakeTrackedThunk(JNIEnv* env, jobject callback) {
  T* thunk = new (std::nothrow) T(env, callback);
  if (thunk) V_ResourceAdd(VK_RESOURCE_OBJECT, thunk, __LINE__, VKOCR_JNI_SOURCE);
  return thunk;
}

void FreeTrackedThunk(CallbackThunk* thunk) {
  if (!thunk) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, thunk, __LINE__, VKOCR_JNI_SOURCE);
  delete thunk;
}

// Calls an int method, 1 when it threw (the exception is reported and cleared
// so the engine's thread goes on).
jint CallInt(JNIEnv* env, jobject object, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  jint answer = env->CallIntMethodV(object, method, args);
  va_end(args);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    return 1;
  }
  return answer;
}

bool CallVoid(JNIEnv* env, jobject object, jmethodID method, ...) {
  va_list args;
  va_start(args, method);
  env->CallVoidMethodV(object, method, args);
  va_end(args);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    return false;
  }
  return true;
}

}  // namespace

// ---- Native callback functions ---------------------------------------------------

namespace {

// A callback handing a data object to Java: the thunk's data object built on
// this thread; Ok() is false when the thunk, the record, the environment or
// the object is missing.
class DataCall {
 public:
  DataCall(void* user, const void* record, const char* dataClass) : thunk_(static_cast<CallbackThunk*>(user)) {
    if (!thunk_ || !thunk_->Object() || !thunk_->Method() || !record || !env_) return;
    data_ = thunk_->NewData(env_, dataClass);
    if (!data_) {
      env_->ExceptionClear();
      return;
    }
    cls_ = env_->GetObjectClass(data_);
  }
  ~DataCall() {
    if (cls_) env_->DeleteLocalRef(cls_);
    if (data_) env_->DeleteLocalRef(data_);
  }
  DataCall(const DataCall&) = delete;
  DataCall& operator=(const DataCall&) = delete;

  bool Ok() const { return cls_ != nullptr; }
  JNIEnv* Env() const { return env_; }
  jclass Class() const { return cls_; }
  jobject Data() const { return data_; }
  // Calls the Java method; 1 when a field could not be set or the call threw.
  template <typename... Args>
  jint Call(Args... args) {
    jint answer = env_->ExceptionCheck() ? 1 : CallInt(env_, thunk_->Object(), thunk_->Method(), args...);
    env_->ExceptionClear();
    return answer;
  }

 private:
  JNIEnvAttacher attacher_;
  JNIEnv* env_ = attacher_.Env();
  CallbackThunk* thunk_;
  jobject data_ = nullptr;
  jclass cls_ = nullptr;
};

}  // namespace

int32_t JavaProgressCallback(const OcrProgressData* progress, void* user) {
  DataCall call(user, progress, "vorksuite/ocr/VKOcrProgressData");
  if (!call.Ok()) return 1;
  JNIEnv* env = call.Env();
  jclass cls = call.Class();
  jobject data = call.Data();
  VKKRNJNI::SetIntField(env, cls, data, "_FirstPageIndex", progress->FirstPageIndex);
  VKKRNJNI::SetIntField(env, cls, data, "_LastPageIndex", progress->LastPageIndex);
  VKKRNJNI::SetIntField(env, cls, data, "_CurrentPageIndex", progress->CurrentPageIndex);
  VKKRNJNI::SetIntField(env, cls, data, "_Operation", progress->Operation);
  VKKRNJNI::SetIntField(env, cls, data, "_Percentage", progress->Percentage);
  return call.Call(data);
}

static void JavaPageBitmapChangedCallback(VKOCRPAGE page, int32_t value, void* user) {
  auto* thunk = static_cast<CallbackThunk*>(user);
  if (!thunk || !thunk->Object() || !thunk->Method()) return;
  JNIEnvAttacher attacher;
  if (attacher.Env()) CallVoid(attacher.Env(), thunk->Object(), thunk->Method(), Handle(page), static_cast<jint>(value));
}

static int32_t JavaRuntimeFileCallback(VKOCRENGINE engine, OcrRuntimeFileRecord* record, void* user) {
  DataCall call(user, record, "vorksuite/ocr/VKOcrRuntimeFile");
  if (!call.Ok()) return 1;
  JNIEnv* env = call.Env();
  jclass cls = call.Class();
  jobject data = call.Data();
  char path[sizeof(record->FullPath) + 1] = {};
  std::memcpy(path, record->FullPath, sizeof(record->FullPath));
  VKKRNJNI::SetStringFieldA(env, cls, data, "FileName", record->FileName);
  VKKRNJNI::SetStringFieldA(env, cls, data, "Guid", record->Guid);
  VKKRNJNI::SetIntField(env, cls, data, "Mode", record->Mode);
  VKKRNJNI::SetStringFieldA(env, cls, data, "FullPath", path);
  jint answer = call.Call(Handle(engine), data);
  jstring full = VKKRNJNI::GetStringField(env, cls, data, "FullPath");
  if (full) {
    VKKRNJNI::GetStringDataA(env, full, record->FullPath, sizeof(record->FullPath));
    env->DeleteLocalRef(full);
  }
  env->ExceptionClear();
  return answer;
}

int32_t JavaTraceLineCallback(void* job, uint32_t category, const char* text, void* user) {
  auto* thunk = static_cast<CallbackThunk*>(user);
  if (!thunk || !thunk->Object() || !thunk->Method()) return 1;
  JNIEnvAttacher attacher;
  JNIEnv* env = attacher.Env();
  if (!env) return 1;
  jstring line = NewString(env, text);
  CallVoid(env, thunk->Object(), thunk->Method(), Handle(job), static_cast<jint>(category), line);
  if (line) env->DeleteLocalRef(line);
  return 1;
}

static int32_t JavaRunJobCallback(OcrAutoRecognizeRunJobCallbackData* record, void* user) {
  DataCall call(user, record, "vorksuite/ocr/VKOcrAutoRecognizeRunJobCallbackData");
  if (!call.Ok()) return 1;
  JNIEnv* env = call.Env();
  jclass cls = call.Class();
  jobject data = call.Data();
  VKKRNJNI::SetIntField(env, cls, data, "Status", record->Status);
  VKKRNJNI::SetLongField(env, cls, data, "Job", Handle(record->Job));
  VKKRNJNI::SetBooleanField(env, cls, data, "IsCompleted", record->IsCompleted ? JNI_TRUE : JNI_FALSE);
  return call.Call(data);
}

static int32_t JavaJobOperationCallback(OcrAutoRecognizeJobOperationCallbackData* record, void* user) {
  DataCall call(user, record, "vorksuite/ocr/VKOcrAutoRecognizeJobOperationCallbackData");
  if (!call.Ok()) return 1;
  JNIEnv* env = call.Env();
  jclass cls = call.Class();
  jobject data = call.Data();
  VKKRNJNI::SetIntField(env, cls, data, "Status", record->Status);
  VKKRNJNI::SetLongField(env, cls, data, "Job", Handle(record->Job));
  VKKRNJNI::SetBooleanField(env, cls, data, "IsPostOperation", record->IsPostOperation ? JNI_TRUE : JNI_FALSE);
  VKKRNJNI::SetIntField(env, cls, data, "Operation", record->Operation);
  VKKRNJNI::SetLongField(env, cls, data, "PageBitmap", Handle(record->PageBitmap));
  VKKRNJNI::SetLongField(env, cls, data, "Document", Handle(record->Document));
  VKKRNJNI::SetLongField(env, cls, data, "Page", Handle(record->Page));
  VKKRNJNI::SetIntField(env, cls, data, "ImagePageNumber", record->ImagePageNumber);
  VKKRNJNI::SetIntField(env, cls, data, "Format", record->Format);
  return call.Call(data);
}

ProgressScope::ProgressScope(JNIEnv* env, jobject callback) {
  if (callback) thunk_ = new (std::nothrow) OcrProgressCallbackThunk(env, callback);
}

ProgressScope::~ProgressScope() { delete static_cast<CallbackThunk*>(thunk_); }

// ---- Managed callbacks of auto-recognize jobs -------------------------------------

namespace {

VKOCRAUTORECOGNIZEJOB Job(void* job) { return static_cast<VKOCRAUTORECOGNIZEJOB>(job); }

// The environment, the job's Java object and the named method of the cached
// job class; Ok() is false when any of them is missing.
class JobCall {
 public:
  JobCall(void* job, const char* name, const char* signature) {
    env_ = attacher_.Env();
    jclass cls = JobClass();
    if (!env_ || !cls) return;
    object_ = static_cast<jobject>(OcrAutoRecognizeJob_GetManagedObject(Job(job)));
    method_ = env_->GetMethodID(cls, name, signature);
    if (!method_) env_->ExceptionClear();
  }
  bool Ok() const { return env_ && object_ && method_; }
  bool HasObject() const { return object_ != nullptr; }
  JNIEnv* Env() const { return env_; }
  jobject Object() const { return object_; }
  jmethodID Method() const { return method_; }

 private:
  JNIEnvAttacher attacher_;
  JNIEnv* env_ = nullptr;
  jobject object_ = nullptr;
  jmethodID method_ = nullptr;
};

}  // namespace

class MyManagedCallbacks : public Internal::ManagedCallbacks {
 public:
  // Operations of a job, forwarded to the job's own slots.
  int32_t CreateJobDocument(void* job, VKOCRDOCUMENT* document, int32_t flags, const char* name) override {
    return CreateDocument(job, document, flags, name);
  }
  void DestroyJobDocument(void* job, VKOCRDOCUMENT document) override { DestroyDocument(job, document); }
  int32_t CreateJobPage(void* job, VKOCRPAGE* page, BITMAPHANDLE* bitmap) override {
    return CreatePage(job, page, bitmap);
  }
  int32_t AddJobPage(void* job, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position) override {
    return AddPage(job, document, page, position);
  }
  void DestroyJobPage(void* job, VKOCRPAGE page) override { DestroyPage(job, page); }
  int32_t PushJobPageBitmapChanged(void* job, VKOCRPAGE page) override { return PushPageBitmapChanged(job, page); }
  void PopJobPageBitmapChanged(void* job, VKOCRPAGE page) override { PopPageBitmapChanged(job, page); }
  void JobCreated(void* job) override { OcrAutoRecognizeJob_SetManagedObject(Job(job), nullptr); }
  // The job's object is released by its after-run cleanup instead.
  void JobDestroyed(void* job) override {}
  void SetJobObject(void* job, void* object, int32_t flag) override {
    OcrAutoRecognizeJob_SetManagedObject(Job(job), object);
  }

  int32_t CreateDocument(void* job, VKOCRDOCUMENT* document, int32_t flags, const char* name) override {
    if (!OcrAutoRecognizeJob_GetManagedObject(Job(job))) {
      return V_OcrDocumentManager_CreateDocumentA(OcrAutoRecognizeJob_GetDocumentManager(Job(job)), document, flags,
                                                  name);
    }
    JobCall call(job, "managedCreateDocument", "([JILjava/lang/String;)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    JNIEnv* env = call.Env();
    jlongArray handle = env->NewLongArray(1);
    if (!handle) {
      env->ExceptionClear();
      return -1;
    }
    jlong value = Handle(document ? *document : nullptr);
    env->SetLongArrayRegion(handle, 0, 1, &value);
    jstring text = NewString(env, name);
    jint answer = CallInt(env, call.Object(), call.Method(), handle, flags, text);
    env->GetLongArrayRegion(handle, 0, 1, &value);
    if (document) *document = Pointer<OcrDocument>(value);
    if (text) env->DeleteLocalRef(text);
    env->DeleteLocalRef(handle);
    return answer;
  }
  void DestroyDocument(void* job, VKOCRDOCUMENT document) override {
    JobCall call(job, "managedDestroyDocument", "(J)V");
    if (call.Ok()) CallVoid(call.Env(), call.Object(), call.Method(), Handle(document));
  }
  void DestroyPage(void* job, VKOCRPAGE page) override {
    JobCall call(job, "managedDestroyPage", "(J)V");
    if (call.Ok()) CallVoid(call.Env(), call.Object(), call.Method(), Handle(page));
  }
  int32_t CreatePage(void* job, VKOCRPAGE* page, BITMAPHANDLE* bitmap) override {
    JobCall call(job, "managedOcrPageFromBitmap", "([JJ)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    JNIEnv* env = call.Env();
    jlongArray handle = env->NewLongArray(1);
    if (!handle) {
      env->ExceptionClear();
      return VK_ERR_INVALID_PARAMETER;
    }
    jlong value = Handle(page ? *page : nullptr);
    env->SetLongArrayRegion(handle, 0, 1, &value);
    jint answer = CallInt(env, call.Object(), call.Method(), handle, Handle(bitmap));
    env->GetLongArrayRegion(handle, 0, 1, &value);
    if (page) *page = Pointer<OcrPage>(value);
    env->DeleteLocalRef(handle);
    return answer;
  }
  int32_t AddPage(void* job, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position) override {
    JobCall call(job, "managedAddPage", "(JJI)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    return CallInt(call.Env(), call.Object(), call.Method(), Handle(document), Handle(page), position);
  }
  int32_t PushPageBitmapChanged(void* job, VKOCRPAGE page) override {
    JobCall call(job, "managedOcrPagePushBitmapChangedCallback", "(J)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    return CallInt(call.Env(), call.Object(), call.Method(), Handle(page));
  }
  void PopPageBitmapChanged(void* job, VKOCRPAGE page) override {
    JobCall call(job, "managedOcrPagePopBitmapChangedCallback", "(J)V");
    if (call.Ok()) CallVoid(call.Env(), call.Object(), call.Method(), Handle(page));
  }
  void* GetJobObject(void* job) override { return OcrAutoRecognizeJob_GetManagedObject(Job(job)); }
  void JobStarted(void* job) override {
    JobCall call(job, "managedStarted", "()V");
    if (call.Ok()) CallVoid(call.Env(), call.Object(), call.Method());
  }
  void JobCompleted(void* job) override {
    JobCall call(job, "managedCompleted", "([Lvorksuite/ocr/VKOcrAutoRecognizeManagerJobError;)V");
    if (!call.Ok()) return;
    JNIEnv* env = call.Env();
    OcrAutoRecognizeManagerJobError* errors = nullptr;
    int32_t count = 0;
    if (V_OcrAutoRecognizeJob_GetErrors(Job(job), &errors, &count) != 1) count = 0;
    jobjectArray array = nullptr;
    bool ok = true;
    if (count > 0) {
      jclass cls = env->FindClass("vorksuite/ocr/VKOcrAutoRecognizeManagerJobError");
      jmethodID init = cls ? env->GetMethodID(cls, "<init>", "(III)V") : nullptr;
      array = init ? env->NewObjectArray(count, cls, nullptr) : nullptr;
      ok = array != nullptr;
      for (int32_t i = 0; ok && i < count; ++i) {
        jobject error = env->NewObject(cls, init, errors[i].ImagePageNumber, errors[i].Operation, errors[i].Status);
        ok = error != nullptr;
        if (error) {
          env->SetObjectArrayElement(array, i, error);
          env->DeleteLocalRef(error);
        }
      }
      if (cls) env->DeleteLocalRef(cls);
    }
    if (errors) V_OcrMemory_Free(errors);
    if (ok) CallVoid(env, call.Object(), call.Method(), array);
    env->ExceptionClear();
    if (array) env->DeleteLocalRef(array);
  }
  void JobLastPageChanged(void* job, int32_t pageNumber) override {
    JobCall call(job, "managedUpdateLastPageNumber", "(I)V");
    if (call.Ok()) CallVoid(call.Env(), call.Object(), call.Method(), pageNumber);
  }
  int32_t SaveJobDocument(void* job, VKOCRDOCUMENT document, const char* name, int32_t format) override {
    uint32_t pages = 0;
    int32_t status = V_OcrDocument_GetPageCount(document, &pages);
    if (status != 1) return status;
    if (pages == 0) return 1;
    JobCall call(job, "managedSaveDocument", "(JLjava/lang/String;I)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    jstring text = NewString(call.Env(), name);
    jint answer = CallInt(call.Env(), call.Object(), call.Method(), Handle(document), text, format);
    if (text) call.Env()->DeleteLocalRef(text);
    return answer;
  }
  int32_t GetJobFileInfo(void* job, const char* name, int32_t* format, int32_t* pageCount) override {
    JobCall call(job, "managedGetImageFormatAndPageCount", "(Ljava/lang/String;[I[I)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    JNIEnv* env = call.Env();
    jint f = format ? *format : 0, n = pageCount ? *pageCount : 0;
    jintArray fa = env->NewIntArray(1);
    jintArray na = fa ? env->NewIntArray(1) : nullptr;
    if (!na) {
      env->ExceptionClear();
      if (fa) env->DeleteLocalRef(fa);
      return VK_ERR_INVALID_PARAMETER;
    }
    env->SetIntArrayRegion(fa, 0, 1, &f);
    env->SetIntArrayRegion(na, 0, 1, &n);
    jstring text = NewString(env, name);
    jint answer = CallInt(env, call.Object(), call.Method(), text, fa, na);
    if (answer == 1) {
      env->GetIntArrayRegion(fa, 0, 1, &f);
      env->GetIntArrayRegion(na, 0, 1, &n);
      if (format) *format = f;
      if (pageCount) *pageCount = n;
    }
    if (text) env->DeleteLocalRef(text);
    env->DeleteLocalRef(fa);
    env->DeleteLocalRef(na);
    return answer;
  }
  int32_t LoadJobPage(void* job, BITMAPHANDLE* bitmap, const char* name, int32_t pageNumber) override {
    JobCall call(job, "managedLoadPage", "(JLjava/lang/String;I)I");
    if (!call.Ok()) return VK_ERR_INVALID_PARAMETER;
    jstring text = NewString(call.Env(), name);
    jint answer = CallInt(call.Env(), call.Object(), call.Method(), Handle(bitmap), text, pageNumber);
    if (text) call.Env()->DeleteLocalRef(text);
    return answer;
  }
  void DocumentInitialized(VKOCRDOCUMENT document) override {
    OcrDocument_SetManagedObject(document, nullptr);
    OcrDocument_SetManagedDocumentWriterObject(document, nullptr);
  }
  void DocumentDestroyed(VKOCRDOCUMENT document) override {
    ReleaseGlobal(static_cast<jobject>(OcrDocument_GetManagedObject(document)), __LINE__);
    ReleaseGlobal(static_cast<jobject>(OcrDocument_GetManagedDocumentWriterObject(document)), __LINE__);
    OcrDocument_SetManagedObject(document, nullptr);
    OcrDocument_SetManagedDocumentWriterObject(document, nullptr);
  }
  void PageCreated(VKOCRPAGE page) override { OcrPage_SetManagedObject(page, nullptr); }
  void PageDestroyed(VKOCRPAGE page) override {
    ReleaseGlobal(static_cast<jobject>(OcrPage_GetManagedObject(page)), __LINE__);
    OcrPage_SetManagedObject(page, nullptr);
  }
};

int32_t InstallManagedCallbacks(VKOCRENGINE engine) {
  MyManagedCallbacks* callbacks = new (std::nothrow) MyManagedCallbacks();
  if (!callbacks) return -1;
  V_ResourceAdd(VK_RESOURCE_OBJECT, callbacks, __LINE__, VKOCR_JNI_SOURCE);
  engine->SetManagedCallbacks(callbacks);
  return 1;
}

static void JobAfterRunAsyncCleanup(VKOCRAUTORECOGNIZEJOB job, void* user) {
  ReleaseGlobal(static_cast<jobject>(OcrAutoRecognizeJob_GetManagedObject(job)), __LINE__);
  OcrAutoRecognizeJob_SetManagedObject(job, nullptr);
}

}  // namespace Jni
}  // namespace vkocr

using namespace vkocr;
using namespace vkocr::Jni;

// ---- Natives ---------------------------------------------------------------------

VKOCR_NATIVE(jint, AllocThunkHandle)(JNIEnv* env, jclass, jobject page, jlongArray out) {
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  auto* thunk = MakeTrackedThunk<OcrPageBitmapChangedCallbackThunk>(env, page);
  if (!thunk) return -1;
  PutLong(env, out, Handle(thunk));
  return 1;
}

VKOCR_NATIVE(jint, FreeThunkHandle)(JNIEnv* env, jclass, jlong thunk) {
  FreeTrackedThunk(Pointer<CallbackThunk>(thunk));
  return 1;
}

VKOCR_NATIVE(jint, OcrPageSetBitmapChangedCallback)(JNIEnv* env, jclass, jlong page, jlong thunk) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_SetBitmapChangedCallback(Pointer<OcrPage>(page), thunk ? JavaPageBitmapChangedCallback : nullptr,
                                            Pointer<void>(thunk));
}

VKOCR_NATIVE(jlong, OcrEngineSetRuntimeFileCallback)(JNIEnv* env, jclass, jlong engine, jobject callback, jlong thunk) {
  if (thunk) {
    FreeTrackedThunk(Pointer<CallbackThunk>(thunk));
    return 0;
  }
  if (!callback) {
    V_OcrEngine_SetRuntimeFileCallbackA(Pointer<OcrEngine>(engine), nullptr, nullptr);
    return 0;
  }
  auto* made = MakeTrackedThunk<OcrRuntimeFileCallbackThunk>(env, callback);
  if (!made) return 0;
  if (V_OcrEngine_SetRuntimeFileCallbackA(Pointer<OcrEngine>(engine), JavaRuntimeFileCallback, made) != 1) {
    FreeTrackedThunk(made);
    return 0;
  }
  return Handle(made);
}

VKOCR_NATIVE(jlong, OcrAutoRecognizeManagerSetTraceWriteCallback)(JNIEnv* env, jclass, jobject callback, jlong thunk) {
  if (thunk) {
    FreeTrackedThunk(Pointer<CallbackThunk>(thunk));
    return 0;
  }
  if (!callback) return 0;
  return Handle(MakeTrackedThunk<OcrAutoRecognizeTraceWriteLineCallbackThunk>(env, callback));
}

VKOCR_NATIVE(jlong, OcrAutoRecognizeManagerSetRunJobCallback)(JNIEnv* env, jclass, jlong manager, jobject callback,
                                                              jlong thunk) {
  if (thunk) {
    FreeTrackedThunk(Pointer<CallbackThunk>(thunk));
    return 0;
  }
  CallbackThunk* made = callback ? MakeTrackedThunk<OcrAutoRecognizeRunJobCallbackThunk>(env, callback) : nullptr;
  V_OcrAutoRecognizeManager_SetRunJobCallback(Pointer<OcrAutoRecognizeManager>(manager), JavaRunJobCallback, made);
  return Handle(made);
}

VKOCR_NATIVE(jlong, OcrAutoRecognizeManagerSetJobOperationCallback)(JNIEnv* env, jclass, jlong manager,
                                                                    jobject callback, jlong thunk) {
  if (thunk) {
    FreeTrackedThunk(Pointer<CallbackThunk>(thunk));
    return 0;
  }
  CallbackThunk* made =
      callback ? MakeTrackedThunk<OcrAutoRecognizeJobOperationCallbackThunk>(env, callback) : nullptr;
  V_OcrAutoRecognizeManager_SetJobOperationCallback(Pointer<OcrAutoRecognizeManager>(manager),
                                                    JavaJobOperationCallback, made);
  return Handle(made);
}

VKOCR_NATIVE(jlong, OcrEngineGetManagedCallbacks)(JNIEnv* env, jclass, jlong engine) {
  return engine ? Handle(Pointer<OcrEngine>(engine)->GetManagedCallbacks()) : 0;
}

VKOCR_NATIVE(void, ManagedCallbacksAutoRecognizeSetObject)(JNIEnv* env, jclass, jlong callbacks, jlong job,
                                                          jobject object, jboolean set) {
  auto* managed = Pointer<Internal::ManagedCallbacks>(callbacks);
  if (!managed || !job) return;
  void* previous = managed->GetJobObject(Pointer<void>(job));
  if (set) {
    managed->SetJobObject(Pointer<void>(job), NewGlobal(env, object, __LINE__), 1);
    // A second object for the same job replaces the first without losing it.
    if (previous) DeleteGlobal(env, static_cast<jobject>(previous), __LINE__);
    return;
  }
  if (previous) DeleteGlobal(env, static_cast<jobject>(previous), __LINE__);
  managed->SetJobObject(Pointer<void>(job), nullptr, 0);
}

VKOCR_NATIVE(jobject, ManagedCallbacksAutoRecognizeJobGetObject)(JNIEnv* env, jclass, jlong callbacks, jlong job) {
  auto* managed = Pointer<Internal::ManagedCallbacks>(callbacks);
  return managed ? static_cast<jobject>(managed->GetJobObject(Pointer<void>(job))) : nullptr;
}

VKOCR_NATIVE(jobject, OcrDocumentGetManagedObject)(JNIEnv* env, jclass, jlong document) {
  return document ? static_cast<jobject>(OcrDocument_GetManagedObject(Pointer<OcrDocument>(document))) : nullptr;
}

VKOCR_NATIVE(void, OcrDocumentSetManagedObject)(JNIEnv* env, jclass, jlong document, jobject object) {
  if (!document) return;
  auto* d = Pointer<OcrDocument>(document);
  jobject previous = static_cast<jobject>(OcrDocument_GetManagedObject(d));
  if (object) {
    OcrDocument_SetManagedObject(d, NewGlobal(env, object, __LINE__));
  } else {
    OcrDocument_SetManagedObject(d, nullptr);
  }
  // The reference stored before is never lost.
  if (previous) DeleteGlobal(env, previous, __LINE__);
}

VKOCR_NATIVE(jobject, OcrDocumentGetManagedDocumentWriterObject)(JNIEnv* env, jclass, jlong document) {
  return document ? static_cast<jobject>(OcrDocument_GetManagedDocumentWriterObject(Pointer<OcrDocument>(document)))
                  : nullptr;
}

VKOCR_NATIVE(void, OcrDocumentSetManagedDocumentWriterObject)(JNIEnv* env, jclass, jlong document, jobject object) {
  if (!document) return;
  auto* d = Pointer<OcrDocument>(document);
  jobject previous = static_cast<jobject>(OcrDocument_GetManagedDocumentWriterObject(d));
  OcrDocument_SetManagedDocumentWriterObject(d, object ? NewGlobal(env, object, __LINE__) : nullptr);
  if (previous) DeleteGlobal(env, previous, __LINE__);
}

VKOCR_NATIVE(jobject, OcrPageGetManagedObject)(JNIEnv* env, jclass, jlong page) {
  return page ? static_cast<jobject>(OcrPage_GetManagedObject(Pointer<OcrPage>(page))) : nullptr;
}

VKOCR_NATIVE(void, OcrPageSetManagedObject)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!page) return;
  auto* p = Pointer<OcrPage>(page);
  jobject previous = static_cast<jobject>(OcrPage_GetManagedObject(p));
  OcrPage_SetManagedObject(p, object ? NewGlobal(env, object, __LINE__) : nullptr);
  if (previous) DeleteGlobal(env, previous, __LINE__);
}

VKOCR_NATIVE(void, OcrAutoRecognizeJobSetAfterRunAsyncCleanupFunction)(JNIEnv* env, jclass, jlong job) {
  if (!job) return;
  auto* j = Pointer<OcrAutoRecognizeJob>(job);
  OcrAutoRecognizeJob_SetAfterRunAsyncCleanupFunction(j, JobAfterRunAsyncCleanup, j);
}
