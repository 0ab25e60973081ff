// What the natives of the OCR library's Java binding share: the VM and the
// cached job class, the environment attacher, Java strings as native texts,
// out-values and the record conversions.
#ifndef VKOCR_JNI_H
#define VKOCR_JNI_H

#include <jni.h>

#include <cstdint>

#include "vkkrn_jni.h"
#include "vkocr.h"
#include "vkocr_jobs.h"
#include "vkspellchecker.h"

#define VKOCR_JNI_SOURCE "Java/jni/vkocr_jni"
#define VKOCR_NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_vorksuite_ocr_Vkocr_##name

namespace vkocr {
namespace Jni {

JavaVM* TheVm();
// Global reference to "vorksuite/ocr/OcrAutoRecognizeJob", null before OcrJniInit.
jclass JobClass();

// The JNI environment of the current thread, attaching it for the
// attacher's life when it was not attached.
class JNIEnvAttacher {
 public:
  JNIEnvAttacher();
  virtual ~JNIEnvAttacher();
  JNIEnvAttacher(const JNIEnvAttacher&) = delete;
  JNIEnvAttacher& operator=(const JNIEnvAttacher&) = delete;
  JNIEnv* Env() const { return env_; }

 private:
  int32_t attached_ = 0;
  JNIEnv* env_ = nullptr;
};

// Global references taken by the binding are tracked under its source name.
inline jobject NewGlobal(JNIEnv* env, jobject object, int line) {
  return VKKRNJNI::newGlobalRef(env, object, line, VKOCR_JNI_SOURCE);
}
inline void DeleteGlobal(JNIEnv* env, jobject ref, int line) {
  VKKRNJNI::deleteGlobalRef(env, ref, line, VKOCR_JNI_SOURCE);
}
// Deletes a global reference from any thread.
void ReleaseGlobal(jobject ref, int line);

// A Java string as UTF-8 for the length of a native call. Null strings give
// a null text; short texts live on the stack, longer ones in a kernel block.
class NarrowText {
 public:
  NarrowText(JNIEnv* env, jstring text);
  ~NarrowText();
  NarrowText(const NarrowText&) = delete;
  NarrowText& operator=(const NarrowText&) = delete;
  bool Failed() const { return failed_; }  // a buffer could not be had
  const char* Get() const { return text_; }

 private:
  char inline_[256];
  char* text_ = nullptr;
  bool heap_ = false;
  bool failed_ = false;
};

// A Java string as 32-bit wide text; an extra terminator keeps lists of
// NUL-separated words ended.
class WideText {
 public:
  WideText(JNIEnv* env, jstring text);
  ~WideText();
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  bool Failed() const { return failed_; }
  const wchar_t* Get() const { return text_; }
  int32_t Length() const { return length_; }

 private:
  wchar_t inline_[128];
  wchar_t* text_ = nullptr;
  int32_t length_ = 0;
  bool heap_ = false;
  bool failed_ = false;
};

// True when the array exists and holds at least one element: out-values are
// written to element 0 only then.
bool HasElement(JNIEnv* env, jarray array);
void PutInt(JNIEnv* env, jintArray array, jint value);
void PutLong(JNIEnv* env, jlongArray array, jlong value);
void PutBoolean(JNIEnv* env, jbooleanArray array, bool value);
void PutDouble(JNIEnv* env, jdoubleArray array, jdouble value);
inline jlong Handle(const void* pointer) { return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer)); }
template <typename T>
T* Pointer(jlong handle) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}
jstring NewString(JNIEnv* env, const char* text);
jintArray NewIntArray(JNIEnv* env, const int32_t* values, uint32_t count);

// Local class of an object, released on scope exit.
class LocalClass {
 public:
  LocalClass(JNIEnv* env, jobject object) : env_(env), class_(object ? env->GetObjectClass(object) : nullptr) {}
  LocalClass(JNIEnv* env, const char* name) : env_(env), class_(env->FindClass(name)) {}
  ~LocalClass() {
    if (class_) env_->DeleteLocalRef(class_);
  }
  LocalClass(const LocalClass&) = delete;
  LocalClass& operator=(const LocalClass&) = delete;
  jclass Get() const { return class_; }
  explicit operator bool() const { return class_ != nullptr; }

 private:
  JNIEnv* env_;
  jclass class_;
};

int32_t ZoneFromJava(JNIEnv* env, jobject object, OcrZoneRecord* zone);
int32_t ZoneToJava(JNIEnv* env, const OcrZoneRecord* zone, jobject object);
int32_t CellFromJava(JNIEnv* env, jclass cls, jobject object, OcrCellRecord* cell);
int32_t CellToJava(JNIEnv* env, jclass cls, const OcrCellRecord* cell, jobject object);
int32_t CharactersFromJava(JNIEnv* env, jobject object, OcrPageCharactersRecord* characters);
int32_t CharactersToJava(JNIEnv* env, const OcrPageCharactersRecord* characters, jobject object);
int32_t WordsToJava(JNIEnv* env, const OcrZoneWordsRecord* words, jobject object);
int32_t SpellOptionsFromJava(JNIEnv* env, jobject object, vkspellchecker::SpellCheckerOptionsRecord* options);
int32_t SpellOptionsToJava(JNIEnv* env, const vkspellchecker::SpellCheckerOptionsRecord* options, jobject object);
int32_t SpellResultToJava(JNIEnv* env, const vkspellchecker::SpellResultRecord* result, jobject object);
int32_t XmlWriteOptionsFromJava(JNIEnv* env, jobject object, OcrXmlWriteOptions* options);
int32_t DescriptorToJava(JNIEnv* env, jclass cls, const OcrSettingDescriptor* descriptor, jobject object);
int32_t JobDataFromJava(JNIEnv* env, jclass cls, jobject object, OcrAutoRecognizeJobData* data);
int32_t JobDataToJava(JNIEnv* env, jclass cls, const OcrAutoRecognizeJobData* data, jobject object);

// Callbacks (vkocr_jni_callbacks.cpp).
int32_t JavaProgressCallback(const OcrProgressData* progress, void* thunk);
int32_t JavaTraceLineCallback(void* job, uint32_t category, const char* text, void* thunk);

// A progress thunk for the length of one native call (none for a null object).
class ProgressScope {
 public:
  ProgressScope(JNIEnv* env, jobject callback);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  OcrProgressCallback Callback() const { return thunk_ ? JavaProgressCallback : nullptr; }
  void* User() const { return thunk_; }

 private:
  void* thunk_ = nullptr;
};

// Installs the binding's managed callbacks on a started engine.
int32_t InstallManagedCallbacks(VKOCRENGINE engine);

}  // namespace Jni
}  // namespace vkocr

#endif
