// Natives of engines, settings, languages, memory and text encoding.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OcrEngine.h"
#include "vkkrn_memory.h"
#include "vkocr_jni.h"
#include "vkocr_managed.h"

using namespace vkocr;
using namespace vkocr::Jni;

namespace {

VKOCRSETTINGMANAGER Settings(jlong h) { return Pointer<OcrSettingManager>(h); }

// Element 0 of an array already known to have one (the hot setting reads).
void Store(JNIEnv* env, jintArray out, int32_t value) {
  jint v = value;
  env->SetIntArrayRegion(out, 0, 1, &v);
}
void Store(JNIEnv* env, jdoubleArray out, double value) { env->SetDoubleArrayRegion(out, 0, 1, &value); }
void Store(JNIEnv* env, jbooleanArray out, int32_t value) {
  jboolean v = value ? JNI_TRUE : JNI_FALSE;
  env->SetBooleanArrayRegion(out, 0, 1, &v);
}

// Family 4 over a fixed 260-byte result.
template <typename F>
jstring FixedText(JNIEnv* env, F call) {
  char buffer[260] = {};
  if (call(buffer) != 1) return nullptr;
  return NewString(env, buffer);
}

// Family 4 over a text the API allocates.
template <typename F>
jstring AllocatedText(JNIEnv* env, F call) {
  char* text = nullptr;
  if (call(&text) != 1) return nullptr;
  jstring result = NewString(env, text);
  if (text) V_OcrMemory_Free(text);
  return result;
}

// Family 5.
template <typename F>
jintArray IntList(JNIEnv* env, F call) {
  int32_t* values = nullptr;
  uint32_t count = 0;
  if (call(&values, &count) != 1) return nullptr;
  jintArray array = NewIntArray(env, values, count);
  if (values) V_OcrMemory_Free(values);
  return array;
}

}  // namespace

VKOCR_NATIVE(jint, OcrMemoryFree)(JNIEnv* env, jclass, jlong memory) { return V_OcrMemory_Free(Pointer<void>(memory)); }

// ---- Engines -------------------------------------------------------------------

VKOCR_NATIVE(jint, OcrEngineManagerCreateEngine)(JNIEnv* env, jclass, jint type, jlongArray out) {
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  VKOCRENGINE engine = nullptr;
  int32_t status = V_OcrEngineManager_CreateEngine(type, &engine);
  if (status == 1) PutLong(env, out, Handle(engine));
  return status;
}

VKOCR_NATIVE(jint, OcrEngineDestroy)(JNIEnv* env, jclass, jlong engine) {
  return V_OcrEngine_Destroy(Pointer<OcrEngine>(engine));
}

VKOCR_NATIVE(jint, OcrEngineStartup)(JNIEnv* env, jclass, jlong engine, jstring work, jstring directory) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  NarrowText w(env, work), d(env, directory);
  if (w.Failed() || d.Failed()) return -1;
  int32_t status = V_OcrEngine_StartupA(Pointer<OcrEngine>(engine), w.Get(), d.Get());
  if (status == 1) InstallManagedCallbacks(Pointer<OcrEngine>(engine));
  return status;
}

VKOCR_NATIVE(jint, OcrEngineShutdown)(JNIEnv* env, jclass, jlong engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return V_OcrEngine_Shutdown(Pointer<OcrEngine>(engine));
}

// The strings are read as real UTF-8 (not the JVM's modified form) and the
// result buffer holds the whole name, however long the folder.
VKOCR_NATIVE(jstring, OcrEngineGetEngineFile)(JNIEnv* env, jclass, jstring directory, jboolean withDirectory,
                                              jstring format, jstring argument) {
  NarrowText d(env, directory), f(env, format), a(env, argument);
  if (d.Failed() || f.Failed() || a.Failed()) return nullptr;
  size_t size = (d.Get() ? std::strlen(d.Get()) : 0) + 1 + (f.Get() ? std::strlen(f.Get()) : 0) +
                (a.Get() ? std::strlen(a.Get()) : 0) + 1;
  try {
    std::vector<char> output(std::max<size_t>(size, 260), '\0');
    int32_t status = OcrEngine_GetEngineFile(d.Get(), withDirectory ? 1 : 0, f.Get(), a.Get(), output.data(),
                                             static_cast<uint32_t>(output.size()));
    if (status != 1) output[0] = '\0';
    return NewString(env, output.data());
  } catch (...) {
    return nullptr;
  }
}

VKOCR_NATIVE(jint, OcrEngineIsStarted)(JNIEnv* env, jclass, jlong engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return V_OcrEngine_IsStarted(Pointer<OcrEngine>(engine));
}

VKOCR_NATIVE(jint, OcrEngineGetEngineType)(JNIEnv* env, jclass, jlong engine, jintArray out) {
  if (!engine || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t type = 0;
  int32_t status = V_OcrEngine_GetEngineType(Pointer<OcrEngine>(engine), &type);
  if (status == 1) PutInt(env, out, type);
  return status;
}

VKOCR_NATIVE(jstring, OcrEngineGetWorkDirectory)(JNIEnv* env, jclass, jlong engine) {
  if (!engine) return nullptr;
  return FixedText(env, [&](char* b) { return V_OcrEngine_GetWorkDirectoryA(Pointer<OcrEngine>(engine), b, 260, 0); });
}

VKOCR_NATIVE(jstring, OcrEngineGetEngineDirectory)(JNIEnv* env, jclass, jlong engine) {
  if (!engine) return nullptr;
  return FixedText(env, [&](char* b) { return V_OcrEngine_GetEngineDirectoryA(Pointer<OcrEngine>(engine), b, 260, 0); });
}

#define VK_ENGINE_GETTER(Name, Type, Api)                                                   \
  VKOCR_NATIVE(jint, Name)(JNIEnv * env, jclass, jlong engine, jlongArray out) {            \
    if (!engine || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;                  \
    Type value = nullptr;                                                                   \
    int32_t status = Api(Pointer<OcrEngine>(engine), &value);                               \
    if (status == 1) PutLong(env, out, Handle(value));                                      \
    return status;                                                                          \
  }
VK_ENGINE_GETTER(OcrEngineGetSettingManager, VKOCRSETTINGMANAGER, V_OcrEngine_GetSettingManager)
VK_ENGINE_GETTER(OcrEngineGetLanguageManager, VKOCRLANGUAGEMANAGER, V_OcrEngine_GetLanguageManager)
VK_ENGINE_GETTER(OcrEngineGetAutoRecognizeManager, VKOCRAUTORECOGNIZEMANAGER, V_OcrEngine_GetAutoRecognizeManager)
VK_ENGINE_GETTER(OcrEngineGetSpellCheckManager, VKOCRSPELLCHECKMANAGER, V_OcrEngine_GetSpellCheckManager)
VK_ENGINE_GETTER(OcrEngineGetDocumentManager, VKOCRDOCUMENTMANAGER, V_OcrEngine_GetDocumentManager)
VK_ENGINE_GETTER(OcrEngineGetZoneManager, VKOCRZONEMANAGER, V_OcrEngine_GetZoneManager)
#undef VK_ENGINE_GETTER

VKOCR_NATIVE(jint, OcrEngineGetDefaultLanguage)(JNIEnv* env, jclass, jlong engine, jintArray out) {
  if (!engine || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  PutInt(env, out, OcrEngine_GetDefaultLanguage(Pointer<OcrEngine>(engine)));
  return 1;
}

// ---- Settings ------------------------------------------------------------------

VKOCR_NATIVE(jint, OcrSettingManagerGetSettingCount)(JNIEnv* env, jclass, jlong manager, jintArray out) {
  if (!manager) return 0;
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t count = 0;
  int32_t status = V_OcrSettingManager_GetSettingCount(Settings(manager), &count);
  if (status == 1) PutInt(env, out, count);
  return status;
}

VKOCR_NATIVE(jobjectArray, OcrSettingManagerGetSettingDescriptors)(JNIEnv* env, jclass, jlong manager, jintArray out) {
  if (!manager || !HasElement(env, out)) return nullptr;
  OcrSettingDescriptor* descriptors = nullptr;
  uint32_t count = 0;
  if (V_OcrSettingManager_GetSettingDescriptorsA(Settings(manager), &descriptors, &count) != 1) return nullptr;
  PutInt(env, out, static_cast<jint>(count));
  jobjectArray array = nullptr;
  LocalClass cls(env, "vorksuite/forms/ocr2/VKOcrSettingDescriptor");
  jmethodID init = cls ? env->GetMethodID(cls.Get(), "<init>", "()V") : nullptr;
  if (init) array = env->NewObjectArray(static_cast<jsize>(count), cls.Get(), nullptr);
  for (uint32_t i = 0; array && i < count; ++i) {
    jobject item = env->NewObject(cls.Get(), init);
    if (!item) break;
    DescriptorToJava(env, cls.Get(), &descriptors[i], item);
    env->SetObjectArrayElement(array, static_cast<jsize>(i), item);
    env->DeleteLocalRef(item);
  }
  V_OcrMemory_Free(descriptors);
  return array;
}

VKOCR_NATIVE(jstring, OcrSettingManagerGetSettingName)(JNIEnv* env, jclass, jlong manager, jint index) {
  if (!manager) return nullptr;
  return FixedText(env, [&](char* b) { return V_OcrSettingManager_GetSettingNameA(Settings(manager), index, b); });
}

VKOCR_NATIVE(jint, OcrSettingManagerIsSettingNameSupported)(JNIEnv* env, jclass, jlong manager, jstring name) {
  if (!manager || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrSettingManager_IsSettingNameSupportedA(Settings(manager), n.Get());
}

VKOCR_NATIVE(jint, OcrSettingManagerGetSettingDescriptor)(JNIEnv* env, jclass, jlong manager, jstring name,
                                                         jobject object) {
  if (!manager || !name || !object) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  OcrSettingDescriptor descriptor;
  std::memset(&descriptor, 0, sizeof(descriptor));
  descriptor.uStructSize = sizeof(descriptor);
  int32_t status = V_OcrSettingManager_GetSettingDescriptorA(Settings(manager), n.Get(), &descriptor);
  if (status != 1) return status;
  LocalClass cls(env, object);
  if (!cls) return -1;
  return DescriptorToJava(env, cls.Get(), &descriptor, object);
}

// Family 3 with an out-value (family 2).
#define VK_SETTING_GET(Name, JArray, CType, Put, Api)                                          \
  VKOCR_NATIVE(jint, Name)(JNIEnv * env, jclass, jlong manager, jstring name, JArray out) {    \
    if (!manager || !name || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;           \
    NarrowText n(env, name);                                                                   \
    if (n.Failed()) return -1;                                                                 \
    CType value = 0;                                                                           \
    int32_t status = Api(Settings(manager), n.Get(), &value);                                  \
    if (status == 1) Store(env, out, value);                                                   \
    return status;                                                                             \
  }
VK_SETTING_GET(OcrSettingManagerGetSettingValueType, jintArray, int32_t, PutInt, V_OcrSettingManager_GetSettingValueTypeA)
VK_SETTING_GET(OcrSettingManagerGetIntegerValue, jintArray, int32_t, PutInt, V_OcrSettingManager_GetIntegerValueA)
VK_SETTING_GET(OcrSettingManagerGetEnumValue, jintArray, int32_t, PutInt, V_OcrSettingManager_GetEnumValueA)
VK_SETTING_GET(OcrSettingManagerGetDoubleValue, jdoubleArray, double, PutDouble, V_OcrSettingManager_GetDoubleValueA)
VK_SETTING_GET(OcrSettingManagerGetBooleanValue, jbooleanArray, int32_t, PutBoolean, V_OcrSettingManager_GetBooleanValueA)
#undef VK_SETTING_GET

#define VK_SETTING_SET(Name, JType, Convert, Api)                                              \
  VKOCR_NATIVE(jint, Name)(JNIEnv * env, jclass, jlong manager, jstring name, JType value) {   \
    if (!manager || !name) return VK_ERR_INVALID_PARAMETER;                                    \
    NarrowText n(env, name);                                                                   \
    if (n.Failed()) return -1;                                                                 \
    return Api(Settings(manager), n.Get(), Convert);                                           \
  }
VK_SETTING_SET(OcrSettingManagerSetIntegerValue, jint, value, V_OcrSettingManager_SetIntegerValueA)
VK_SETTING_SET(OcrSettingManagerSetEnumValue, jint, value, V_OcrSettingManager_SetEnumValueA)
VK_SETTING_SET(OcrSettingManagerSetDoubleValue, jdouble, value, V_OcrSettingManager_SetDoubleValueA)
VK_SETTING_SET(OcrSettingManagerSetBooleanValue, jboolean, value ? 1 : 0, V_OcrSettingManager_SetBooleanValueA)
#undef VK_SETTING_SET

#define VK_SETTING_TEXT_GET(Name, Api)                                                         \
  VKOCR_NATIVE(jstring, Name)(JNIEnv * env, jclass, jlong manager, jstring name) {             \
    if (!manager || !name) return nullptr;                                                     \
    NarrowText n(env, name);                                                                   \
    if (n.Failed()) return nullptr;                                                            \
    return AllocatedText(env, [&](char** t) { return Api(Settings(manager), n.Get(), t); });   \
  }
VK_SETTING_TEXT_GET(OcrSettingManagerGetEnumValueAsString, V_OcrSettingManager_GetEnumValueAsStringA)
VK_SETTING_TEXT_GET(OcrSettingManagerGetStringValue, V_OcrSettingManager_GetStringValueA)
VK_SETTING_TEXT_GET(OcrSettingManagerGetValue, V_OcrSettingManager_GetValueA)
#undef VK_SETTING_TEXT_GET

#define VK_SETTING_TEXT_SET(Name, Api, valueRequired, allocFailure)                               \
  VKOCR_NATIVE(jint, Name)(JNIEnv * env, jclass, jlong manager, jstring name, jstring value) {    \
    if (!manager || !name || (valueRequired && !value)) return VK_ERR_INVALID_PARAMETER;          \
    NarrowText n(env, name), v(env, value);                                                       \
    if (n.Failed() || v.Failed()) return allocFailure;                                            \
    return Api(Settings(manager), n.Get(), v.Get());                                              \
  }
VK_SETTING_TEXT_SET(OcrSettingManagerSetEnumValueAsString, V_OcrSettingManager_SetEnumValueAsStringA, true,
                    VK_ERR_INVALID_PARAMETER)
VK_SETTING_TEXT_SET(OcrSettingManagerSetStringValue, V_OcrSettingManager_SetStringValueA, true, -1)
VK_SETTING_TEXT_SET(OcrSettingManagerSetValue, V_OcrSettingManager_SetValueA, false, -1)
#undef VK_SETTING_TEXT_SET

VKOCR_NATIVE(jint, OcrSettingManagerLoadFile)(JNIEnv* env, jclass, jlong manager, jstring name) {
  if (!manager || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrSettingManager_LoadFileA(Settings(manager), n.Get());
}

VKOCR_NATIVE(jint, OcrSettingManagerSaveFile)(JNIEnv* env, jclass, jlong manager, jstring name, jobject options) {
  if (!manager || !name || !options) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, options);
  if (!cls) return -1;
  OcrXmlWriteOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  jint encoding = 0, formatted = 0;
  if (VKKRNJNI::GetIntField(env, cls.Get(), options, "_Encoding", &encoding) != 1 ||
      VKKRNJNI::GetIntField(env, cls.Get(), options, "_Formatted", &formatted) != 1)
    return -1;
  record.Encoding = encoding;
  record.Formatted = formatted ? 1 : 0;
  jcharArray indent = static_cast<jcharArray>(VKKRNJNI::GetObjectField(env, cls.Get(), options, "_Indent", "[C"));
  if (env->ExceptionCheck()) return -1;
  if (indent) {
    jchar chars[sizeof(record.Indent)] = {};
    jsize n = std::min<jsize>(env->GetArrayLength(indent), sizeof(record.Indent));
    env->GetCharArrayRegion(indent, 0, n, chars);
    for (jsize i = 0; i < n; ++i) record.Indent[i] = static_cast<char>(chars[i]);
    env->DeleteLocalRef(indent);
  }
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrSettingManager_SaveFileA(Settings(manager), n.Get(), &record);
}

// ---- Languages -----------------------------------------------------------------

VKOCR_NATIVE(jstring, OcrLanguageManagerGetLanguageName)(JNIEnv* env, jclass, jint language) {
  return FixedText(env, [&](char* b) { return V_OcrLanguageManager_GetLanguageNameA(language, b, 260, 0); });
}

VKOCR_NATIVE(jint, OcrLanguageManagerGetLanguageValue)(JNIEnv* env, jclass, jstring name, jintArray out) {
  if (!name || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  int32_t value = 0;
  int32_t status = V_OcrLanguageManager_GetLanguageValueA(n.Get(), &value);
  if (status == 1) PutInt(env, out, value);
  return status;
}

VKOCR_NATIVE(jintArray, OcrLanguageManagerGetSupportedLanguages)(JNIEnv* env, jclass, jlong manager) {
  if (!manager) return nullptr;
  return IntList(env, [&](int32_t** v, uint32_t* c) {
    return V_OcrLanguageManager_GetSupportedLanguages(Pointer<OcrLanguageManager>(manager), v, c);
  });
}

VKOCR_NATIVE(jintArray, OcrLanguageManagerGetAdditionalLanguages)(JNIEnv* env, jclass, jlong manager) {
  if (!manager) return nullptr;
  return IntList(env, [&](int32_t** v, uint32_t* c) {
    return V_OcrLanguageManager_GetAdditionalLanguages(Pointer<OcrLanguageManager>(manager), v, c);
  });
}

VKOCR_NATIVE(jintArray, OcrLanguageManagerGetEnabledLanguages)(JNIEnv* env, jclass, jlong manager) {
  if (!manager) return nullptr;
  return IntList(env, [&](int32_t** v, uint32_t* c) {
    return V_OcrLanguageManager_GetEnabledLanguages(Pointer<OcrLanguageManager>(manager), v, c);
  });
}

VKOCR_NATIVE(jint, OcrLanguageManagerIsLanguageSupported)(JNIEnv* env, jclass, jlong manager, jint language) {
  if (!manager) return VK_ERR_INVALID_PARAMETER;
  return V_OcrLanguageManager_IsLanguageSupported(Pointer<OcrLanguageManager>(manager), language);
}

VKOCR_NATIVE(jint, OcrLanguageManagerEnableLanguages)(JNIEnv* env, jclass, jlong manager, jintArray languages) {
  if (!manager || !languages) return VK_ERR_INVALID_PARAMETER;
  jsize count = env->GetArrayLength(languages);
  try {
    std::vector<int32_t> values(static_cast<size_t>(count));
    if (count) env->GetIntArrayRegion(languages, 0, count, reinterpret_cast<jint*>(values.data()));
    return V_OcrLanguageManager_EnableLanguages(Pointer<OcrLanguageManager>(manager), values.data(),
                                                static_cast<uint32_t>(count));
  } catch (...) {
    return -1;
  }
}

VKOCR_NATIVE(jint, OcrLanguageManagerDetectLanguage)(JNIEnv* env, jclass, jlong manager, jlong page,
                                                     jintArray languages, jintArray results, jint value,
                                                     jintArray count) {
  if (!manager || !page || !languages || !results || !count) return VK_ERR_INVALID_PARAMETER;
  const jsize n = env->GetArrayLength(languages);
  // One score per language and the best index come back in the caller's arrays.
  if (env->GetArrayLength(results) < n || env->GetArrayLength(count) < 1) return VK_ERR_INVALID_PARAMETER;
  try {
    std::vector<int32_t> values(static_cast<size_t>(n)), scores(static_cast<size_t>(n));
    if (n) {
      env->GetIntArrayRegion(languages, 0, n, reinterpret_cast<jint*>(values.data()));
      env->GetIntArrayRegion(results, 0, n, reinterpret_cast<jint*>(scores.data()));
    }
    jint best = 0;
    env->GetIntArrayRegion(count, 0, 1, &best);
    int32_t index = best;
    const int32_t status = V_OcrLanguageManager_DetectLanguage(
        Pointer<OcrLanguageManager>(manager), Pointer<OcrPage>(page), values.data(), static_cast<uint32_t>(n),
        scores.data(), value, &index);
    if (status == 1) {
      if (n) env->SetIntArrayRegion(results, 0, n, reinterpret_cast<const jint*>(scores.data()));
      Store(env, count, index);
    }
    return status;
  } catch (...) {
    return -1;
  }
}

// ---- Text encoding ------------------------------------------------------------------

VKOCR_NATIVE(jstring, OcrEncodingToUTF8)(JNIEnv* env, jclass, jstring text) {
  if (!text) return nullptr;
  WideText w(env, text);
  if (w.Failed()) return nullptr;
  char output[260] = {};
  if (V_OcrEncoding_ToUTF8(w.Get(), w.Length(), output, sizeof(output) - 1) <= 0) return nullptr;
  return NewString(env, output);
}

VKOCR_NATIVE(jstring, OcrEncodingFromUTF8)(JNIEnv* env, jclass, jstring text) {
  if (!text) return nullptr;
  NarrowText n(env, text);
  if (n.Failed()) return nullptr;
  wchar_t output[260] = {};
  if (V_OcrEncoding_FromUTF8(n.Get(), static_cast<int32_t>(std::strlen(n.Get())), output, 259) <= 0) return nullptr;
  jstring result = nullptr;
  VKKRNJNI::WideCharToJString(env, output, -1, &result);
  return result;
}
