// Natives of the test's CApi class: the C API called directly, so the test
// compares every answer of the binding with the library's own, plus the
// kernel's books and the benchmark's timings.
#include <jni.h>

#include <chrono>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkocr_managed.h"
#include <cwchar>

#define CAPI(type, name) extern "C" JNIEXPORT type JNICALL Java_vorksuite_ocr_CApi_##name

namespace {

// Test texts are ASCII, so the JVM's own UTF-8 form is the real one here.
class Text {
 public:
  Text(JNIEnv* env, jstring s) : env_(env), s_(s), t_(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
  ~Text() {
    if (t_) env_->ReleaseStringUTFChars(s_, t_);
  }
  const char* get() const { return t_; }

 private:
  JNIEnv* env_;
  jstring s_;
  const char* t_;
};

template <typename T>
T* Ptr(jlong h) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(h));
}

void PutInts(JNIEnv* env, jintArray out, const int32_t* values, jsize n) {
  env->SetIntArrayRegion(out, 0, n, reinterpret_cast<const jint*>(values));
}

jstring Str(JNIEnv* env, const char* s) { return env->NewStringUTF(s); }

}  // namespace

CAPI(jlong, resourceCount)(JNIEnv*, jclass) { return V_ResourceCount(0); }
CAPI(jlong, handleCount)(JNIEnv*, jclass) { return V_ResourceCount(VK_RESOURCE_HANDLE); }
CAPI(jlong, blockCount)(JNIEnv*, jclass) { return V_GetMemoryBlockCount(); }

CAPI(jlong, newWhitePage)(JNIEnv*, jclass, jint width, jint height) {
  auto* bitmap = new BITMAPHANDLE();
  bitmap->XResolution = bitmap->YResolution = 300;
  if (V_CreateBitmap(bitmap, sizeof(*bitmap), VK_MEMORY_CONVENTIONAL, width, height, 1, VK_ORDER_BGR, nullptr, 1,
                     nullptr, 0) != 1) {
    delete bitmap;
    return 0;
  }
  V_FillBitmap(bitmap, 0xFFFFFF);
  return reinterpret_cast<jlong>(bitmap);
}

CAPI(void, freeBitmap)(JNIEnv*, jclass, jlong bitmap) {
  auto* b = Ptr<BITMAPHANDLE>(bitmap);
  if (!b) return;
  if (b->Flags & 1) V_FreeBitmap(b);
  delete b;
}

CAPI(jint, writePng)(JNIEnv* env, jclass, jstring name, jint width, jint height) {
  Text n(env, name);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof(bitmap));
  bitmap.XResolution = bitmap.YResolution = 300;
  if (V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, width, height, 1, VK_ORDER_BGR, nullptr, 1,
                     nullptr, 0) != 1)
    return -1;
  V_FillBitmap(&bitmap, 0xFFFFFF);
  int status = V_SaveFileA(n.get(), &bitmap, VK_FMT_PNG, 0, 0, 0);
  V_FreeBitmap(&bitmap);
  return status;
}

CAPI(jint, loadPicture)(JNIEnv* env, jclass, jlong bitmap, jstring name) {
  Text n(env, name);
  return V_LoadFileA(n.get(), Ptr<BITMAPHANDLE>(bitmap), sizeof(BITMAPHANDLE), 0, VK_ORDER_BGR, 0, nullptr, nullptr);
}

CAPI(jint, getIntegerValue)(JNIEnv* env, jclass, jlong manager, jstring name, jintArray out) {
  Text n(env, name);
  int32_t value = 0;
  int32_t status = V_OcrSettingManager_GetIntegerValueA(Ptr<vkocr::OcrSettingManager>(manager), n.get(), &value);
  if (status == 1) PutInts(env, out, &value, 1);
  return status;
}

CAPI(jint, setIntegerValue)(JNIEnv* env, jclass, jlong manager, jstring name, jint value) {
  Text n(env, name);
  return V_OcrSettingManager_SetIntegerValueA(Ptr<vkocr::OcrSettingManager>(manager), n.get(), value);
}

CAPI(jstring, getValue)(JNIEnv* env, jclass, jlong manager, jstring name) {
  Text n(env, name);
  char* value = nullptr;
  if (V_OcrSettingManager_GetValueA(Ptr<vkocr::OcrSettingManager>(manager), n.get(), &value) != 1) return nullptr;
  jstring result = value ? Str(env, value) : nullptr;
  V_OcrMemory_Free(value);
  return result;
}

CAPI(jint, getSettingCount)(JNIEnv*, jclass, jlong manager) {
  int32_t count = -1;
  V_OcrSettingManager_GetSettingCount(Ptr<vkocr::OcrSettingManager>(manager), &count);
  return count;
}

CAPI(jstring, getSettingName)(JNIEnv* env, jclass, jlong manager, jint index) {
  char buffer[260] = {};
  if (V_OcrSettingManager_GetSettingNameA(Ptr<vkocr::OcrSettingManager>(manager), index, buffer) != 1) return nullptr;
  return Str(env, buffer);
}

CAPI(jint, getDescriptor)(JNIEnv* env, jclass, jlong manager, jstring name, jintArray ints, jobjectArray texts) {
  Text n(env, name);
  OcrSettingDescriptor d;
  std::memset(&d, 0, sizeof(d));
  d.uStructSize = sizeof(d);
  int32_t status = V_OcrSettingManager_GetSettingDescriptorA(Ptr<vkocr::OcrSettingManager>(manager), n.get(), &d);
  if (status != 1) return status;
  int32_t values[6] = {d.ValueType, d.IntegerMinimumValue, d.IntegerMaximumValue, d.StringMaximumLength,
                       d.EnumIsFlags, d.StringNullAllowed};
  PutInts(env, ints, values, 6);
  std::string members(d.EnumMemberFriendlyNames, strnlen(d.EnumMemberFriendlyNames, sizeof(d.EnumMemberFriendlyNames)));
  env->SetObjectArrayElement(texts, 0, Str(env, std::string(d.Name, strnlen(d.Name, sizeof(d.Name))).c_str()));
  env->SetObjectArrayElement(texts, 1, Str(env, std::string(d.FriendlyName, strnlen(d.FriendlyName, sizeof(d.FriendlyName))).c_str()));
  env->SetObjectArrayElement(texts, 2, Str(env, std::string(d.Units, strnlen(d.Units, sizeof(d.Units))).c_str()));
  env->SetObjectArrayElement(texts, 3, Str(env, members.c_str()));
  return 1;
}

CAPI(jint, getZone)(JNIEnv* env, jclass, jlong page, jint index, jintArray ints, jobjectArray name, jbyteArray data) {
  OcrZoneRecord z;
  std::memset(&z, 0, sizeof(z));
  z.uStructSize = sizeof(z);
  int32_t status = V_OcrPage_GetZoneAtA(Ptr<vkocr::OcrPage>(page), index, &z);
  if (status != 1) return status;
  int32_t values[15] = {z.Id, z.ZoneType, z.Language, z.IsEngineZone, static_cast<int32_t>(z.CharacterFilters),
                        z.ViewPerspective, z.TextDirection, z.TextStyle, static_cast<int32_t>(z.ForeColor),
                        static_cast<int32_t>(z.BackColor), z.Bounds.left, z.Bounds.top, z.Bounds.right,
                        z.Bounds.bottom, static_cast<int32_t>(z.FontRatio * 1000)};
  PutInts(env, ints, values, 15);
  env->SetObjectArrayElement(name, 0, Str(env, std::string(z.Name, strnlen(z.Name, sizeof(z.Name))).c_str()));
  env->SetByteArrayRegion(data, 0, 256, reinterpret_cast<const jbyte*>(z.EngineData));
  return 1;
}

CAPI(jint, getOmr)(JNIEnv* env, jclass, jlong manager, jintArray out) {
  OcrOmrOptions o;
  std::memset(&o, 0, sizeof(o));
  o.uStructSize = sizeof(o);
  int32_t status = V_OcrZoneManager_GetOMROptions(Ptr<vkocr::OcrZoneManager>(manager), &o);
  if (status == 1) {
    int32_t values[4] = {o.FrameDetectionMethod, o.Sensitivity, o.StateRecognitionCharacters[0],
                         o.StateRecognitionCharacters[1]};
    PutInts(env, out, values, 4);
  }
  return status;
}

CAPI(jint, spell)(JNIEnv* env, jclass, jlong checker, jstring word, jintArray out, jobjectArray suggestions) {
  Text n(env, word);
  wchar_t wide[256] = {};
  for (size_t i = 0; n.get()[i] && i < 255; ++i) wide[i] = static_cast<unsigned char>(n.get()[i]);
  auto* result = new VKSPELLRESULT();
  result->uStructSize = sizeof(*result);
  int32_t status = V_SpellChecker_Spell(Ptr<vkspellchecker::ISpellChecker>(checker), wide, result, nullptr);
  if (status == 1) {
    int32_t values[3 + 40] = {result->IsWordCorrect, result->IsUserWord, result->SuggestionCount};
    for (int i = 0; i < 20; ++i) {
      values[3 + i] = result->SuggestionsWeights[i];
      values[23 + i] = result->SuggestionsEditDistances[i];
    }
    PutInts(env, out, values, 43);
    for (int32_t i = 0; i < result->SuggestionCount && i < 20; ++i) {
      std::string s;
      for (const wchar_t* p = result->Suggestions[i]; *p; ++p) s += static_cast<char>(*p < 0x80 ? *p : '?');
      env->SetObjectArrayElement(suggestions, i, Str(env, s.c_str()));
    }
  }
  delete result;
  return status;
}

CAPI(jint, getCells)(JNIEnv* env, jclass, jlong page, jint zone, jintArray out) {
  OcrCellRecord* cells = nullptr;
  uint32_t count = 0;
  int32_t status = V_OcrPage_GetZoneCells(Ptr<vkocr::OcrPage>(page), zone, &cells, &count);
  if (status != 1) return status;
  jsize room = env->GetArrayLength(out);
  for (uint32_t i = 0; i < count && static_cast<jsize>((i + 1) * 19) <= room; ++i) {
    const OcrCellRecord& c = cells[i];
    int32_t values[19];
    values[0] = c.Bounds.left, values[1] = c.Bounds.top, values[2] = c.Bounds.right, values[3] = c.Bounds.bottom;
    std::memcpy(values + 4, &c.CellType, 15 * sizeof(int32_t));
    env->SetIntArrayRegion(out, static_cast<jsize>(i * 19), 19, reinterpret_cast<const jint*>(values));
  }
  V_OcrMemory_Free(cells);
  return static_cast<jint>(count);
}

CAPI(jstring, pageText)(JNIEnv* env, jclass, jlong page, jint zone) {
  wchar_t* text = nullptr;
  int32_t length = 0;
  if (V_OcrPage_GetText(Ptr<vkocr::OcrPage>(page), zone, &text, &length) != 1 || !text) return nullptr;
  std::u16string units;
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  V_OcrMemory_Free(text);
  return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

CAPI(jint, zoneCount)(JNIEnv*, jclass, jlong page) {
  uint32_t count = 0;
  return V_OcrPage_GetZoneCount(Ptr<vkocr::OcrPage>(page), &count) == 1 ? static_cast<jint>(count) : -1;
}

CAPI(jstring, engineFile)(JNIEnv* env, jclass, jstring directory, jint with, jstring format, jstring argument, jint size) {
  Text d(env, directory), f(env, format), a(env, argument);
  std::string buffer(static_cast<size_t>(size), '\0');
  if (OcrEngine_GetEngineFile(d.get(), with, f.get(), a.get(), &buffer[0], static_cast<uint32_t>(size)) != 1) return nullptr;
  return Str(env, buffer.c_str());
}

CAPI(jint, pageSharingMode)(JNIEnv*, jclass, jlong page) { return OcrPage_GetBitmapSharingMode(Ptr<vkocr::OcrPage>(page)); }

CAPI(jint, noOp)(JNIEnv*, jclass, jlong, jstring, jintArray) { return 1; }

CAPI(jlong, timeDirect)(JNIEnv* env, jclass, jlong manager, jstring name, jint calls) {
  Text n(env, name);
  auto* m = Ptr<vkocr::OcrSettingManager>(manager);
  int32_t value = 0;
  auto start = std::chrono::steady_clock::now();
  for (jint i = 0; i < calls; ++i) V_OcrSettingManager_GetIntegerValueA(m, n.get(), &value);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

CAPI(jlong, alloc)(JNIEnv*, jclass, jint size) {
  return reinterpret_cast<jlong>(V_LocalAllocInit(static_cast<size_t>(size), 1, __LINE__, __FILE__));
}
CAPI(jint, readInt)(JNIEnv*, jclass, jlong block) { return *Ptr<int32_t>(block); }
CAPI(void, release)(JNIEnv*, jclass, jlong block) { V_LocalFree(Ptr<void>(block), __LINE__, __FILE__); }
CAPI(jboolean, hasCallbacksRecord)(JNIEnv*, jclass, jlong engine) {
  return V_OcrEngine_GetManagedCallbacksStruct(Ptr<vkocr::OcrEngine>(engine)) ? JNI_TRUE : JNI_FALSE;
}
CAPI(jint, jobErrors)(JNIEnv* env, jclass, jlong job, jintArray out) {
  OcrAutoRecognizeManagerJobError* errors = nullptr;
  int32_t count = 0;
  if (V_OcrAutoRecognizeJob_GetErrors(Ptr<vkocr::OcrAutoRecognizeJob>(job), &errors, &count) != 1) return -1;
  jsize room = out ? env->GetArrayLength(out) : 0;
  for (int32_t i = 0; i < count && (i + 1) * 3 <= room; ++i) {
    int32_t values[3] = {errors[i].ImagePageNumber, errors[i].Operation, errors[i].Status};
    env->SetIntArrayRegion(out, i * 3, 3, reinterpret_cast<const jint*>(values));
  }
  if (errors) V_OcrMemory_Free(errors);
  return count;
}

// The kernel's text services on their own: UTF-8 cut to a buffer, wide
// characters, and Java strings made from UTF-8 bytes.
#include "vkkrn_jni.h"

CAPI(jbyteArray, narrow)(JNIEnv* env, jclass, jstring text, jint size) {
  std::string buffer(static_cast<size_t>(size), '\x7f');
  if (VKKRNJNI::GetStringDataA(env, text, &buffer[0], static_cast<size_t>(size)) != 1) return nullptr;
  size_t n = strnlen(buffer.data(), buffer.size());
  jbyteArray out = env->NewByteArray(static_cast<jsize>(n));
  env->SetByteArrayRegion(out, 0, static_cast<jsize>(n), reinterpret_cast<const jbyte*>(buffer.data()));
  return out;
}

CAPI(jintArray, wide)(JNIEnv* env, jclass, jstring text, jint count) {
  std::wstring buffer(static_cast<size_t>(count), L'\x7f');
  if (VKKRNJNI::GetStringDataW(env, text, &buffer[0], static_cast<size_t>(count)) != 1) return nullptr;
  size_t n = wcsnlen(buffer.data(), buffer.size());
  jintArray out = env->NewIntArray(static_cast<jsize>(n));
  env->SetIntArrayRegion(out, 0, static_cast<jsize>(n), reinterpret_cast<const jint*>(buffer.data()));
  return out;
}

CAPI(jstring, fromUtf8)(JNIEnv* env, jclass, jbyteArray bytes) {
  jsize n = env->GetArrayLength(bytes);
  std::string text(static_cast<size_t>(n), '\0');
  env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(&text[0]));
  return VKKRNJNI::NewStringA(env, text.c_str());
}
