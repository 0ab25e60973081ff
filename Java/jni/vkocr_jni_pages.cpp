// Natives of pages: bitmaps, preprocessing, zones and cells, recognition
// results, texts and output.
#include <algorithm>
#include <cstring>
#include <vector>

#include "vkkrn_memory.h"
#include "vkocr_jni.h"
#include "vkocr_managed.h"

using namespace vkocr;
using namespace vkocr::Jni;

namespace {

VKOCRPAGE Page(jlong h) { return Pointer<OcrPage>(h); }

// Family 6 with a zone taken from Java.
template <typename F>
jint WithZone(JNIEnv* env, jlong page, jobject object, F call) {
  if (!page || !object) return VK_ERR_INVALID_PARAMETER;
  OcrZoneRecord zone;
  int32_t status = ZoneFromJava(env, object, &zone);
  if (status != 1) return status;
  return call(&zone);
}

// The page bitmap's value for the direct field natives; views 5 to 8 lie on
// their side, so width and height swap.
const BITMAPHANDLE* PageBitmap(jlong page) { return OcrPage_GetOriginalBitmap(Page(page)); }
bool Sideways(const BITMAPHANDLE* b) { return b->ViewPerspective >= 5 && b->ViewPerspective <= 8; }

}  // namespace

VKOCR_NATIVE(jint, OcrPageFromBitmap)(JNIEnv* env, jclass, jlong engine, jlongArray out, jlong bitmap, jint value,
                                      jobject progress) {
  if (!engine || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  ProgressScope scope(env, progress);
  VKOCRPAGE page = nullptr;
  int32_t status = V_OcrPage_FromBitmap(Pointer<OcrEngine>(engine), &page, Pointer<BITMAPHANDLE>(bitmap), value,
                                        scope.Callback(), scope.User());
  if (status == 1) PutLong(env, out, Handle(page));
  return status;
}

VKOCR_NATIVE(jint, OcrPageDestroy)(JNIEnv* env, jclass, jlong page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_Destroy(Page(page));
}

VKOCR_NATIVE(jobject, OcrPageGetAreaOptions)(JNIEnv* env, jclass, jlong page, jintArray status) {
  if (!HasElement(env, status)) return nullptr;
  if (!page) {
    PutInt(env, status, VK_ERR_NULL_POINTER);
    return nullptr;
  }
  OcrPageAreaOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t result = V_OcrPage_GetAreaOptions(Page(page), &record);
  if (result != 1) {
    PutInt(env, status, result);
    return nullptr;
  }
  LocalClass cls(env, "vorksuite/ocr/OcrPageAreaOptions");
  if (!cls) {
    PutInt(env, status, VK_ERR_JNI_CLASS);
    return nullptr;
  }
  jmethodID init = env->GetMethodID(cls.Get(), "<init>", "()V");
  jobject object = init ? env->NewObject(cls.Get(), init) : nullptr;
  if (!object) {
    PutInt(env, status, -1);
    return nullptr;
  }
  VK_RECT area = {record.Area.left, record.Area.top, record.Area.right, record.Area.bottom};
  if (VKKRNJNI::SetRectField(env, cls.Get(), object, "_area", &area) != 1 ||
      VKKRNJNI::SetBooleanField(env, cls.Get(), object, "_useTextZone", record.UseTextZone ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_intersectPercentage", record.IntersectPercentage) != 1) {
    env->DeleteLocalRef(object);
    PutInt(env, status, -1);
    return nullptr;
  }
  PutInt(env, status, 1);
  return object;
}

VKOCR_NATIVE(jint, OcrPageSetAreaOptions)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!page) return VK_ERR_NULL_POINTER;
  if (!object) return V_OcrPage_SetAreaOptions(Page(page), nullptr);
  LocalClass cls(env, object);
  if (!cls) return -1;
  OcrPageAreaOptions record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  VK_RECT area = {};
  int32_t status = VKKRNJNI::GetRectField(env, cls.Get(), object, "_area", &area);
  if (status != 1) return status;
  record.Area = OcrRect{area.left, area.top, area.right, area.bottom};
  jboolean useText = 0;
  if (VKKRNJNI::GetBooleanField(env, cls.Get(), object, "_useTextZone", &useText) != 1 ||
      VKKRNJNI::GetIntField(env, cls.Get(), object, "_intersectPercentage", &record.IntersectPercentage) != 1)
    return -1;
  record.UseTextZone = useText ? 1 : 0;
  return V_OcrPage_SetAreaOptions(Page(page), &record);
}

VKOCR_NATIVE(jint, OcrPageCopy)(JNIEnv* env, jclass, jlong page, jlongArray out) {
  if (!page) return VK_ERR_NULL_POINTER;
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  VKOCRPAGE copy = nullptr;
  int32_t status = V_OcrPage_Copy(Page(page), &copy);
  if (status == 1) PutLong(env, out, Handle(copy));
  return status;
}

VKOCR_NATIVE(jint, OcrPageSetPageImageSharingMode)(JNIEnv* env, jclass, jlong page, jint mode) {
  if (!page) return VK_ERR_NULL_POINTER;
  return OcrPage_SetSharingMode(Page(page), mode);
}

VKOCR_NATIVE(jint, OcrPageSetBitmapSharingMode)(JNIEnv* env, jclass, jlong page, jint mode) {
  return OcrPage_SetBitmapSharingMode(Page(page), mode);
}

VKOCR_NATIVE(jint, OcrPageGetBitmapSharingMode)(JNIEnv* env, jclass, jlong page) {
  return OcrPage_GetBitmapSharingMode(Page(page));
}

VKOCR_NATIVE(jint, OcrPageGetBitmap)(JNIEnv* env, jclass, jlong page, jint kind, jlong bitmap) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_GetBitmap(Page(page), kind, Pointer<BITMAPHANDLE>(bitmap), sizeof(BITMAPHANDLE));
}

VKOCR_NATIVE(jint, OcrPageSetBitmap)(JNIEnv* env, jclass, jlong page, jlong bitmap, jint value) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_SetBitmap(Page(page), Pointer<BITMAPHANDLE>(bitmap), value);
}

// The overlay's record is a kernel block that the Java layer owns and frees
// with OcrMemoryFree; nothing is handed out when the call fails.
VKOCR_NATIVE(jint, OcrPageGetOverlayBitmap)(JNIEnv* env, jclass, jlong page, jlongArray out) {
  if (!page || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  auto* record = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), __LINE__, VKOCR_JNI_SOURCE));
  if (!record) return -1;
  record->uStructSize = sizeof(BITMAPHANDLE);
  int32_t status = V_OcrPage_GetOverlayBitmap(Page(page), record, sizeof(BITMAPHANDLE));
  if (status != 1) {
    V_LocalFree(record, __LINE__, VKOCR_JNI_SOURCE);
    return status;
  }
  PutLong(env, out, Handle(record));
  return 1;
}

VKOCR_NATIVE(jint, OcrPageSetOverlayBitmap)(JNIEnv* env, jclass, jlong page, jlong bitmap) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_SetOverlayBitmap(Page(page), Pointer<BITMAPHANDLE>(bitmap));
}

VKOCR_NATIVE(jint, OcrPageIsInverted)(JNIEnv* env, jclass, jlong page, jbooleanArray out) {
  if (!page) return 0;
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t inverted = 0;
  int32_t status = V_OcrPage_IsInverted(Page(page), &inverted);
  if (status == 1) PutBoolean(env, out, inverted != 0);
  return status;
}

VKOCR_NATIVE(jint, OcrPageGetRotateAngle)(JNIEnv* env, jclass, jlong page, jintArray angle, jintArray second) {
  if (!page || !HasElement(env, angle) || (second && !HasElement(env, second))) return VK_ERR_INVALID_PARAMETER;
  int32_t a = 0, s = 0;
  int32_t status = V_OcrPage_GetRotateAngle(Page(page), &a, second ? &s : nullptr);
  if (status == 1) {
    PutInt(env, angle, a);
    if (second) PutInt(env, second, s);
  }
  return status;
}

VKOCR_NATIVE(jint, OcrPageGetDeskewAngle)(JNIEnv* env, jclass, jlong page, jintArray out) {
  if (!page || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  int32_t angle = 0;
  int32_t status = V_OcrPage_GetDeskewAngle(Page(page), &angle);
  if (status == 1) PutInt(env, out, angle);
  return status;
}

VKOCR_NATIVE(jint, OcrPageAutoPreprocess)(JNIEnv* env, jclass, jlong page, jint command, jobject progress) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  ProgressScope scope(env, progress);
  return V_OcrPage_AutoPreprocess(Page(page), command, scope.Callback(), scope.User());
}

VKOCR_NATIVE(jint, OcrPageAutoZone)(JNIEnv* env, jclass, jlong page, jobject progress) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  ProgressScope scope(env, progress);
  return V_OcrPage_AutoZone(Page(page), scope.Callback(), scope.User());
}

VKOCR_NATIVE(jint, OcrPageRecognize)(JNIEnv* env, jclass, jlong page, jobject progress) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  ProgressScope scope(env, progress);
  return V_OcrPage_Recognize(Page(page), scope.Callback(), scope.User());
}

VKOCR_NATIVE(jint, OcrPageGetAutoPreprocessValues)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!page || !object) return VK_ERR_INVALID_PARAMETER;
  LocalClass cls(env, object);
  if (!cls) return -1;
  OcrAutoPreprocessValuesRecord record;
  std::memset(&record, 0, sizeof(record));
  record.StructSize = sizeof(record);
  int32_t status = V_OcrPage_GetAutoPreprocessValues(Page(page), &record);
  if (status != 1) return status;
  if (VKKRNJNI::SetBooleanField(env, cls.Get(), object, "_IsInverted", record.IsInverted ? JNI_TRUE : JNI_FALSE) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_RotationAngle", record.RotationAngle) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_DeskewAngle", record.DeskewAngle) != 1)
    return -1;
  return 1;
}

// ---- Zones ---------------------------------------------------------------------

VKOCR_NATIVE(void, OcrZoneDefault)(JNIEnv* env, jclass, jobject object) {
  if (!object) return;
  OcrZoneRecord zone;
  std::memset(&zone, 0, sizeof(zone));
  zone.uStructSize = sizeof(zone);
  if (V_OcrZone_DefaultA(&zone) == 1) ZoneToJava(env, &zone, object);
}

VKOCR_NATIVE(jint, OcrPageInsertZone)(JNIEnv* env, jclass, jlong page, jint index, jobject object) {
  return WithZone(env, page, object, [&](OcrZoneRecord* z) { return V_OcrPage_InsertZoneA(Page(page), index, z); });
}

VKOCR_NATIVE(jint, OcrPageAddZone)(JNIEnv* env, jclass, jlong page, jobject object) {
  return WithZone(env, page, object, [&](OcrZoneRecord* z) { return V_OcrPage_AddZoneA(Page(page), z); });
}

VKOCR_NATIVE(jint, OcrPageIndexOfZone)(JNIEnv* env, jclass, jlong page, jobject object, jintArray out) {
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  return WithZone(env, page, object, [&](OcrZoneRecord* z) {
    int32_t index = -1;
    int32_t status = V_OcrPage_IndexOfZoneA(Page(page), z, &index);
    if (status == 1) PutInt(env, out, index);
    return status;
  });
}

VKOCR_NATIVE(jint, OcrPageGetZoneAt)(JNIEnv* env, jclass, jlong page, jint index, jobject object) {
  if (!page || !object) return VK_ERR_INVALID_PARAMETER;
  OcrZoneRecord zone;
  std::memset(&zone, 0, sizeof(zone));
  zone.uStructSize = sizeof(zone);
  int32_t status = V_OcrPage_GetZoneAtA(Page(page), index, &zone);
  if (status != 1) return status;
  return ZoneToJava(env, &zone, object);
}

VKOCR_NATIVE(jint, OcrPageSetZoneAt)(JNIEnv* env, jclass, jlong page, jint index, jobject object) {
  return WithZone(env, page, object, [&](OcrZoneRecord* z) { return V_OcrPage_SetZoneAtA(Page(page), index, z); });
}

VKOCR_NATIVE(jint, OcrPageRemoveZone)(JNIEnv* env, jclass, jlong page, jobject object) {
  return WithZone(env, page, object, [&](OcrZoneRecord* z) { return V_OcrPage_RemoveZoneA(Page(page), z); });
}

VKOCR_NATIVE(jint, OcrPageGetZoneCount)(JNIEnv* env, jclass, jlong page, jintArray out) {
  if (!page || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  uint32_t count = 0;
  int32_t status = V_OcrPage_GetZoneCount(Page(page), &count);
  if (status == 1) PutInt(env, out, static_cast<jint>(count));
  return status;
}

VKOCR_NATIVE(jint, OcrPageRemoveZoneAt)(JNIEnv* env, jclass, jlong page, jint index) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_RemoveZoneAt(Page(page), index);
}

VKOCR_NATIVE(jint, OcrPageClearZones)(JNIEnv* env, jclass, jlong page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_ClearZones(Page(page));
}

VKOCR_NATIVE(jobjectArray, OcrPageGetZoneCells)(JNIEnv* env, jclass, jlong page, jint zone, jintArray status) {
  if (!page || !HasElement(env, status)) return nullptr;
  OcrCellRecord* cells = nullptr;
  uint32_t count = 0;
  int32_t result = V_OcrPage_GetZoneCells(Page(page), zone, &cells, &count);
  if (result != 1) {
    PutInt(env, status, result);
    return nullptr;
  }
  jobjectArray array = nullptr;
  LocalClass cls(env, "vorksuite/ocr/VKOcrZoneCell");
  jmethodID init = cls ? env->GetMethodID(cls.Get(), "<init>", "()V") : nullptr;
  if (init) {
    array = env->NewObjectArray(static_cast<jsize>(count), cls.Get(), nullptr);
    for (uint32_t i = 0; array && i < count; ++i) {
      jobject cell = env->NewObject(cls.Get(), init);
      if (!cell) {
        result = -1;
        break;
      }
      env->SetObjectArrayElement(array, static_cast<jsize>(i), cell);
      if (CellToJava(env, cls.Get(), &cells[i], cell) != 1) result = -1;
      env->DeleteLocalRef(cell);
      if (result != 1) break;
    }
  }
  PutInt(env, status, result);
  if (cells) V_OcrMemory_Free(cells);
  return array;
}

// A null element ends the list: the cells before it are set.
VKOCR_NATIVE(jint, OcrPageSetZoneCells)(JNIEnv* env, jclass, jlong page, jint zone, jobjectArray objects) {
  if (!page || !objects) return VK_ERR_INVALID_PARAMETER;
  jsize count = env->GetArrayLength(objects);
  if (count == 0) return VK_ERR_INVALID_PARAMETER;
  jobject first = env->GetObjectArrayElement(objects, 0);
  if (!first) return -1;
  LocalClass cls(env, first);
  env->DeleteLocalRef(first);
  if (!cls) return -1;
  auto* cells = static_cast<OcrCellRecord*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(OcrCellRecord), __LINE__, VKOCR_JNI_SOURCE));
  if (!cells) return -1;
  uint32_t converted = 0;
  int32_t status = 1;
  for (jsize i = 0; i < count; ++i) {
    jobject cell = env->GetObjectArrayElement(objects, i);
    if (!cell) break;
    status = CellFromJava(env, cls.Get(), cell, &cells[converted]);
    env->DeleteLocalRef(cell);
    if (status != 1) break;
    ++converted;
  }
  if (status == 1) status = V_OcrPage_SetZoneCells(Page(page), zone, cells, converted);
  V_LocalFree(cells, __LINE__, VKOCR_JNI_SOURCE);
  return status;
}

VKOCR_NATIVE(jint, OcrPageLoadZonesFile)(JNIEnv* env, jclass, jlong page, jstring name, jint number) {
  if (!page || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrPage_LoadZonesFileA(Page(page), n.Get(), static_cast<uint32_t>(number));
}

VKOCR_NATIVE(jint, OcrPageSaveZonesFile)(JNIEnv* env, jclass, jlong page, jstring name, jint number, jobject options) {
  if (!page || !name) return VK_ERR_INVALID_PARAMETER;
  OcrXmlWriteOptions record;
  int32_t status = XmlWriteOptionsFromJava(env, options, &record);
  if (status != 1) return status;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrPage_SaveZonesFileA(Page(page), n.Get(), static_cast<uint32_t>(number), options ? &record : nullptr);
}

VKOCR_NATIVE(jint, OcrPageHitTestZone)(JNIEnv* env, jclass, jlong page, jobject point, jintArray out) {
  if (!page || !point || !HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  VK_POINT p = {};
  int32_t status = VKKRNJNI::ConvertFromVORKPoint(env, point, &p);
  if (status != 1) return status;
  int32_t index = -1;
  status = OcrPage_HitTestZone2(Page(page), &p, &index);
  if (status == 1) PutInt(env, out, index);
  return status;
}

VKOCR_NATIVE(jint, OcrPageSetZoneCustomData)(JNIEnv* env, jclass, jlong page, jint zone, jlong value) {
  if (!page) return VK_ERR_NULL_POINTER;
  return V_OcrPage_SetZoneCustomData(Page(page), zone, Pointer<void>(value));
}

VKOCR_NATIVE(jint, OcrPageGetZoneCustomData)(JNIEnv* env, jclass, jlong page, jint zone, jlongArray out) {
  if (!page) return VK_ERR_NULL_POINTER;
  if (!HasElement(env, out)) return VK_ERR_INVALID_PARAMETER;
  void* data = nullptr;
  int32_t status = V_OcrPage_GetZoneCustomData(Page(page), zone, &data);
  if (status == 1) PutLong(env, out, Handle(data));
  return status;
}

VKOCR_NATIVE(jintArray, OcrPageGetSortedZonesIndexMap)(JNIEnv* env, jclass, jlong page, jobject options,
                                                       jintArray status) {
  if (!HasElement(env, status)) return nullptr;
  OcrSortedZonesOptions record = {sizeof(OcrSortedZonesOptions), 0};
  if (options) {
    LocalClass cls(env, "vorksuite/ocr/VKOcrPageSortedZonesIndexMapOptions");
    if (!cls) return nullptr;
  }
  uint32_t* map = nullptr;
  uint32_t count = 0;
  int32_t result = V_OcrPage_GetSortedZonesIndexMap(Page(page), options ? &record : nullptr, &map, &count);
  jintArray array = nullptr;
  if (result == 1 && count > 0) array = NewIntArray(env, reinterpret_cast<const int32_t*>(map), count);
  PutInt(env, status, result);
  if (map) V_OcrMemory_Free(map);
  return array;
}

// ---- Recognition results -----------------------------------------------------------

VKOCR_NATIVE(jint, OcrPageIsRecognized)(JNIEnv* env, jclass, jlong page) {
  if (!page) return 0;
  int32_t recognized = 0;
  return V_OcrPage_IsRecognized(Page(page), &recognized) == 1 && recognized ? 1 : 0;
}

VKOCR_NATIVE(jint, OcrPageUnrecognize)(JNIEnv* env, jclass, jlong page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  return V_OcrPage_Unrecognize(Page(page));
}

VKOCR_NATIVE(jint, OcrPageGetRecognizeStatistics)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!object) return VK_ERR_INVALID_PARAMETER;
  OcrRecognizeStatistics record;
  std::memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  int32_t status = V_OcrPage_GetRecognizeStatistics(Page(page), &record);
  if (status != 1) return status;
  LocalClass cls(env, object);
  if (!cls) return -1;
  if (VKKRNJNI::SetIntField(env, cls.Get(), object, "_RecognizedCharacters", record.RecognizedCharacters) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_RecognizedWords", record.RecognizedWords) != 1 ||
      VKKRNJNI::SetIntField(env, cls.Get(), object, "_RejectedCharacters", record.RejectedCharacters) != 1)
    return -1;
  return 1;
}

VKOCR_NATIVE(jint, OcrPageSetRecognizedCharacters)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!page || !object) return VK_ERR_INVALID_PARAMETER;
  OcrPageCharactersRecord characters;
  int32_t status = CharactersFromJava(env, object, &characters);
  if (status == 1) status = V_OcrPage_SetRecognizedCharacters(Page(page), &characters);
  V_OcrPage_FreePageCharacters(&characters);
  return status;
}

VKOCR_NATIVE(jint, OcrPageGetRecognizedCharacters)(JNIEnv* env, jclass, jlong page, jobject object) {
  if (!page || !object) return VK_ERR_INVALID_PARAMETER;
  OcrPageCharactersRecord characters = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  int32_t status = V_OcrPage_GetRecognizedCharacters(Page(page), &characters);
  if (status == 1) status = CharactersToJava(env, &characters, object);
  V_OcrPage_FreePageCharacters(&characters);
  return status;
}

VKOCR_NATIVE(jint, OcrPageGetZoneWords)(JNIEnv* env, jclass, jobject charactersObject, jint zone, jobject wordsObject) {
  if (!charactersObject || !wordsObject) return VK_ERR_INVALID_PARAMETER;
  OcrPageCharactersRecord characters;
  int32_t status = CharactersFromJava(env, charactersObject, &characters);
  if (status != 1) return status;
  OcrZoneWordsRecord words = {sizeof(OcrZoneWordsRecord), nullptr, 0};
  status = V_OcrPage_GetZoneWords(&characters, zone, &words);
  if (status == 1) status = WordsToJava(env, &words, wordsObject);
  V_OcrPage_FreePageCharacters(&characters);
  V_OcrPage_FreeWords(&words);
  return status;
}

VKOCR_NATIVE(jint, OcrPageDetectLanguages)(JNIEnv* env, jclass, jlong page, jintArray languages, jobject result) {
  if (!page || !languages || !result) return VK_ERR_INVALID_PARAMETER;
  jsize count = env->GetArrayLength(languages);
  std::vector<int32_t> values;
  try {
    values.resize(static_cast<size_t>(count));
  } catch (...) {
    return -1;
  }
  if (count) env->GetIntArrayRegion(languages, 0, count, reinterpret_cast<jint*>(values.data()));
  int32_t* found = nullptr;
  int32_t foundCount = 0;
  int32_t status = V_OcrPage_DetectLanguages(Page(page), values.data(), count, &found, &foundCount);
  if (status == 1) {
    LocalClass cls(env, result);
    jmethodID setCount = cls ? env->GetMethodID(cls.Get(), "setCount", "(I)V") : nullptr;
    jmethodID setLanguage = setCount ? env->GetMethodID(cls.Get(), "setLanguage", "(II)V") : nullptr;
    if (!setLanguage) {
      status = -1;
    } else {
      env->CallVoidMethod(result, setCount, foundCount);
      for (int32_t i = 0; i < foundCount && !env->ExceptionCheck(); ++i)
        env->CallVoidMethod(result, setLanguage, i, found[i]);
    }
  }
  if (found) V_OcrMemory_Free(found);
  return status;
}

VKOCR_NATIVE(jstring, OcrPageGetText)(JNIEnv* env, jclass, jlong page, jint zone) {
  if (!page) return nullptr;
  wchar_t* text = nullptr;
  int32_t length = 0;
  if (V_OcrPage_GetText(Page(page), zone, &text, &length) != 1 || !text) {
    if (text) V_OcrMemory_Free(text);
    return nullptr;
  }
  jstring result = nullptr;
  VKKRNJNI::WideCharToJString(env, text, length, &result);
  V_OcrMemory_Free(text);
  return result;
}

VKOCR_NATIVE(jint, OcrPageSaveXml)(JNIEnv* env, jclass, jlong page, jstring name, jint number, jobject options,
                                   jint flags) {
  if (!page || !name) return VK_ERR_INVALID_PARAMETER;
  OcrXmlWriteOptions record;
  int32_t status = XmlWriteOptionsFromJava(env, options, &record);
  if (status != 1) return status;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrPage_SaveXmlA(Page(page), *n.Get() ? n.Get() : nullptr, static_cast<uint32_t>(number),
                            options ? &record : nullptr, static_cast<uint32_t>(flags));
}

VKOCR_NATIVE(jint, OcrPageSaveSvg)(JNIEnv* env, jclass, jlong page, jstring name) {
  if (!page || !name) return VK_ERR_INVALID_PARAMETER;
  NarrowText n(env, name);
  if (n.Failed()) return -1;
  return V_OcrPage_SaveSvgA(Page(page), *n.Get() ? n.Get() : nullptr);
}

// ---- Direct fields of the page bitmap ---------------------------------------------------

#define VK_PAGE_FIELD(Name, expr)                                  \
  VKOCR_NATIVE(jint, Name)(JNIEnv * env, jclass, jlong page) {     \
    if (!page) return VK_ERR_INVALID_PARAMETER;                    \
    const BITMAPHANDLE* b = PageBitmap(page);                      \
    if (!b) return VK_ERR_INVALID_PARAMETER;                       \
    return expr;                                                   \
  }
VK_PAGE_FIELD(OcrPageGetWidth, Sideways(b) ? b->Height : b->Width)
VK_PAGE_FIELD(OcrPageGetHeight, Sideways(b) ? b->Width : b->Height)
VK_PAGE_FIELD(OcrPageGetBitsPerPixel, b->BitsPerPixel)
VK_PAGE_FIELD(OcrPageGetBytesPerLine, b->BytesPerLine)
VK_PAGE_FIELD(OcrPageGetDpiX, b->XResolution)
VK_PAGE_FIELD(OcrPageGetDpiY, b->YResolution)
// The kernel's bitmap record keeps no file format: 0, unknown.
VK_PAGE_FIELD(OcrPageGetOriginalFormat, 0)
#undef VK_PAGE_FIELD
