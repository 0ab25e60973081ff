// Natives of documents, the document manager, the zone manager's OMR options
// and auto-recognize jobs.
#include <algorithm>
#include <cstring>

#include "vkocr_jni.h"

using namespace vkocr;
using namespace vkocr::Jni;

namespace {
VKOCRDOCUMENT Doc(jlong h) { return Pointer<OcrDocument>(h); }
VKOCRPAGE Page(jlong h) { return Pointer<OcrPage>(h); }
VKOCRDOCUMENTMANAGER Docs(jlong h) { return Pointer<OcrDocumentManager>(h); }
VKOCRAUTORECOGNIZEMANAGER Jobs(jlong h) { return Pointer<OcrAutoRecognizeManager>(h); }
VKOCRAUTORECOGNIZEJOB JobOf(jlong h) { return Pointer<OcrAutoRecognizeJob>(h); }
}  // namespace

// ---- Document manager --------------------------------------------------------------

VKOCR_NATIVE(jint, OcrDocumentManagerCreateDocument)(JNIEnv* env, jclass, jlong manager, jlongArray out, jint flags,
                                                     jstring name) {
  if (!manager || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  VKOCRDOCUMENT document = nullptr;
  int32_t status = V_OcrDocumentManager_CreateDocumentA(Docs(manager), &document, flags, n.Get());
  if (status == 1) PutLong(env, out, Handle(document));
  return status;
}

VKOCR_NATIVE(jstring, OcrDocumentManagerGetFontName)(JNIEnv* env, jclass, jlong manager, jint kind, jint index) {
  if (!manager) return nullptr;
  char buffer[260] = {};
  if (V_OcrDocumentManager_GetFontNameA(Docs(manager), kind, index, buffer, sizeof(buffer)) != 1) return nullptr;
  return NewString(env, buffer);
}

VKOCR_NATIVE(jint, OcrDocumentManagerSetFontName)(JNIEnv* env, jclass, jlong manager, jint kind, jint index,
                                                  jstring name) {
  if (!manager || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrDocumentManager_SetFontNameA(Docs(manager), kind, index, n.Get());
}

VKOCR_NATIVE(jint, OcrDocumentManagerSetOptions)(JNIEnv* env, jclass, jlong manager, jint format, jlong options) {
  if (!manager || !options) return VK_ERR_INVALID_PARAMETER;
  uint32_t size = 0;
  switch (format) {
    case 0: case 2: case 3: case 6: case 8: case 10: case 11: case 12: size = 44; break;
    case 1: size = 292; break;
    case 4: case 4096: size = 76; break;
    case 5: size = 56; break;
    case 7: case 9: size = 48; break;
    case 13: size = 208; break;
    default: return VK_ERR_INVALID_PARAMETER;
  }
  *Pointer<uint32_t>(options) = size;
  return V_OcrDocumentManager_SetFormatOptions(Docs(manager), format, Pointer<void>(options));
}

// ---- Documents -------------------------------------------------------------------

VKOCR_NATIVE(jint, OcrDocumentDestroy)(JNIEnv* env, jclass, jlong document) { return V_OcrDocument_Destroy(Doc(document)); }

VKOCR_NATIVE(jint, OcrDocumentAddPage)(JNIEnv* env, jclass, jlong document, jlong page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_AddPage(Doc(document), Page(page));
}

VKOCR_NATIVE(jint, OcrDocumentInsertPage)(JNIEnv* env, jclass, jlong document, jint index, jlong page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_InsertPage(Doc(document), index, Page(page));
}

VKOCR_NATIVE(jint, OcrDocumentIndexOfPage)(JNIEnv* env, jclass, jlong document, jlong page, jintArray out) {
  if (!document || !page || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t index = 0;
  int32_t status = V_OcrDocument_IndexOfPage(Doc(document), Page(page), &index);
  if (status == 1) PutInt(env, out, index);
  return status;
}

VKOCR_NATIVE(jint, OcrDocumentGetPageAt)(JNIEnv* env, jclass, jlong document, jint index, jlongArray out) {
  if (!document || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  VKOCRPAGE page = nullptr;
  int32_t status = V_OcrDocument_GetPageAt(Doc(document), index, &page);
  if (status == 1) PutLong(env, out, Handle(page));
  return status;
}

VKOCR_NATIVE(jint, OcrDocumentGetPageCount)(JNIEnv* env, jclass, jlong document, jintArray out) {
  if (!document || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  uint32_t count = 0;
  int32_t status = V_OcrDocument_GetPageCount(Doc(document), &count);
  if (status == 1) PutInt(env, out, static_cast<jint>(count));
  return status;
}

VKOCR_NATIVE(jint, OcrDocumentRemovePage)(JNIEnv* env, jclass, jlong document, jlong page) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_RemovePage(Doc(document), Page(page));
}

VKOCR_NATIVE(jint, OcrDocumentRemovePageAt)(JNIEnv* env, jclass, jlong document, jint index) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_RemovePageAt(Doc(document), index);
}

VKOCR_NATIVE(jint, OcrDocumentClearPages)(JNIEnv* env, jclass, jlong document) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_ClearPages(Doc(document));
}

VKOCR_NATIVE(jint, OcrDocumentMovePage)(JNIEnv* env, jclass, jlong document, jlong page, jint index) {
  if (!document || !page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrDocument_MovePage(Doc(document), Page(page), index);
}

VKOCR_NATIVE(jint, OcrDocumentIsInMemory)(JNIEnv* env, jclass, jlong document, jbooleanArray out) {
  if (!document || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t inMemory = 0;
  int32_t status = V_OcrDocument_IsInMemory(Doc(document), &inMemory);
  if (status == 1) PutBoolean(env, out, inMemory != 0);
  return status;
}

VKOCR_NATIVE(jstring, OcrDocumentGetFileName)(JNIEnv* env, jclass, jlong document) {
  if (!document) return nullptr;
  char buffer[260] = {};
  if (V_OcrDocument_GetFileNameA(Doc(document), buffer, sizeof(buffer)) != 1) return nullptr;
  return NewString(env, buffer);
}

VKOCR_NATIVE(jint, OcrDocumentSave)(JNIEnv* env, jclass, jlong document, jstring name, jint format, jobject progress) {
  if (!document || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  ProgressScope scope(env, progress);
  return V_OcrDocument_SaveA(Doc(document), n.Get(), format, scope.Callback(), scope.User());
}

VKOCR_NATIVE(jint, OcrDocumentSaveXml)(JNIEnv* env, jclass, jlong document, jstring name, jobject options, jint value) {
  if (!document || !name) return VK_ERR_INVALID_PARAMETER;
  OcrXmlWriteOptions record;
  int32_t status = XmlWriteOptionsFromJava(env, options, &record);
  if (status != 1) return status;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrDocument_SaveXmlA(Doc(document), *n.Get() ? n.Get() : nullptr, options ? &record : nullptr,
                                static_cast<uint32_t>(value));
}

// ---- OMR options -----------------------------------------------------------------

VKOCR_NATIVE(jint, OcrZoneManagerGetOMROptions)(JNIEnv* env, jclass, jlong manager, jobject object) {
  if (!manager || !object) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, object);
  if (!cls) return -1;
  OcrOmrOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t status = V_OcrZoneManager_GetOMROptions(Pointer<OcrZoneManager>(manager), &record);
  if (status != 1) return status;
  if (VKKRNJNI::SetIntField(env, cls.Get(), object, "_FrameDetectionMethod", record.FrameDetectionMethod) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_Sensitivity", record.Sensitivity) != 1)
    return -1;
  jcharArray chars = env->NewCharArray(2);
  if (!chars) return -1;
  // State characters beyond the Basic Multilingual Plane cannot be one Java char.
  jchar pair[2] = {static_cast<jchar>(record.StateRecognitionCharacters[0] > 0xFFFF ? 0xFFFD : record.StateRecognitionCharacters[0]),
                   static_cast<jchar>(record.StateRecognitionCharacters[1] > 0xFFFF ? 0xFFFD : record.StateRecognitionCharacters[1])};
  env->SetCharArrayRegion(chars, 0, 2, pair);
  jfieldID id = env->GetFieldID(cls.Get(), "_StateRecognitionCharacters", "[C");
  if (id) env->SetObjectField(object, id, chars);
  env->DeleteLocalRef(chars);
  return id ? 1 : -1;
}

VKOCR_NATIVE(jint, OcrZoneManagerSetOMROptions)(JNIEnv* env, jclass, jlong manager, jobject object) {
  if (!manager || !object) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, object);
  if (!cls) return -1;
  OcrOmrOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  jint method = 0, sensitivity = 0;
  if (VKKRNJNI::GetIntField(env, cls.Get(), object, "_FrameDetectionMethod", &method) != 1 ||
      VKKRNJNI::GetIntField(env, cls.Get(), object, "_Sensitivity", &sensitivity) != 1)
    return -1;
  record.FrameDetectionMethod = method;
  record.Sensitivity = sensitivity;
  jcharArray chars = static_cast<jcharArray>(
      VKKRNJNI::GetObjectField(env, cls.Get(), object, "_StateRecognitionCharacters", "[C"));
  if (env->ExceptionCheck()) return -1;
  if (chars) {
    jchar pair[2] = {0, 0};
    jsize n = std::min<jsize>(env->GetArrayLength(chars), 2);
    env->GetCharArrayRegion(chars, 0, n, pair);
    record.StateRecognitionCharacters[0] = pair[0];
    record.StateRecognitionCharacters[1] = pair[1];
    env->DeleteLocalRef(chars);
  }
  return V_OcrZoneManager_SetOMROptions(Pointer<OcrZoneManager>(manager), &record);
}

// ---- Auto-recognize jobs ----------------------------------------------------------

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerCreateJob)(JNIEnv* env, jclass, jlong manager, jlongArray out, jobject data) {
  if (!manager || !HasElement(env, out) || !data) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, data);
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  OcrAutoRecognizeJobData record;
  int32_t status = JobDataFromJava(env, cls.Get(), data, &record);
  if (status != 1) return status;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  status = V_OcrAutoRecognizeManager_CreateJobA(Jobs(manager), &job, &record);
  if (status == 1) PutLong(env, out, Handle(job));
  return status;
}

VKOCR_NATIVE(jint, OcrAutoRecognizeJobDestroy)(JNIEnv* env, jclass, jlong job) {
  if (!job) return VK_ERR_INVALID_PARAMETER;
  return V_OcrAutoRecognizeJob_Destroy(JobOf(job));
}

VKOCR_NATIVE(jint, OcrAutoRecognizeJobGetJobData)(JNIEnv* env, jclass, jlong job, jobject data) {
  if (!job) return 1;
  if (!data) return VK_ERR_INVALID_PARAMETER;
  OcrAutoRecognizeJobData record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t status = V_OcrAutoRecognizeJob_GetJobDataA(JobOf(job), &record);
  if (status != 1) return status;
  LocalClass cls(env, data);
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  return JobDataToJava(env, cls.Get(), &record, data);
}

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerGetOptions)(JNIEnv* env, jclass, jlong manager, jobject object) {
  if (!manager || !object) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, object);
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  OcrAutoRecognizeManagerOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t status = V_OcrAutoRecognizeManager_GetOptions(Jobs(manager), &record);
  if (status != 1) return status;
  jclass c = cls.Get();
  // Only a trace installed by this binding carries a thunk as its user data.
  jlong trace = record.TraceCallback == JavaTraceLineCallback ? Handle(record.TraceUserData) : 0;
  if (VKKRNJNI::SetBooleanField(env, c, object, "UseThreads", record.UseThreads ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetLongField(env, c, object, "TraceCallback", trace) != 1 ||
      VKKRNJNI::SetIntField(env, c, object, "JobErrorMode", record.JobErrorMode) != 1 ||
      VKKRNJNI::SetIntField(env, c, object, "PreprocessPageCommands", record.PreprocessPageCommands) != 1)
    return -1;
  return 1;
}

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerSetOptions)(JNIEnv* env, jclass, jlong manager, jobject object) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  if (!object) return V_OcrAutoRecognizeManager_SetOptions(Jobs(manager), nullptr);
  LocalClass cls(env, object);
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  jclass c = cls.Get();
  OcrAutoRecognizeManagerOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  jboolean threads = 0;
  jlong trace = 0;
  if (VKKRNJNI::GetBooleanField(env, c, object, "UseThreads", &threads) != 1 ||
      VKKRNJNI::GetLongField(env, c, object, "TraceCallback", &trace) != 1 ||
      VKKRNJNI::GetIntField(env, c, object, "JobErrorMode", &record.JobErrorMode) != 1 ||
      VKKRNJNI::GetIntField(env, c, object, "PreprocessPageCommands", &record.PreprocessPageCommands) != 1)
    return -1;
  record.UseThreads = threads ? 1 : 0;
  if (trace) {
    record.TraceCallback = JavaTraceLineCallback;
    record.TraceUserData = Pointer<void>(trace);
  }
  return V_OcrAutoRecognizeManager_SetOptions(Jobs(manager), &record);
}

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerRunJob)(JNIEnv* env, jclass, jlong manager, jlong job) {
  return V_OcrAutoRecognizeManager_RunJob(Jobs(manager), JobOf(job));
}

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerRunJobAsync)(JNIEnv* env, jclass, jlong manager, jlong job) {
  return V_OcrAutoRecognizeManager_RunJobAsync(Jobs(manager), JobOf(job));
}

VKOCR_NATIVE(jint, OcrAutoRecognizeManagerAbortAllJobs)(JNIEnv* env, jclass, jlong manager) {
  return V_OcrAutoRecognizeManager_AbortAllJobs(Jobs(manager));
}
