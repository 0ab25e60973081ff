// Loading into a Java VM, the environment attacher, texts and out-values at
// the boundary, and the conversion of the API's records to and from their
// Java objects.
#include "vkocr_jni.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "vkkrn_memory.h"

namespace vkocr {
namespace Jni {

namespace {
// Set by JNI_OnLoad. While it is null, JNIEnvAttacher yields no environment.
JavaVM* gVm = nullptr;
// Global reference to the job class, made by OcrJniInit and released by JNI_OnUnload. It is null
// until the first successful initialisation.
jclass gJobClass = nullptr;
}  // namespace

JavaVM* TheVm() { return gVm; }
jclass JobClass() { return gJobClass; }

// Finds the JNI environment of the current thread and attaches the thread to the VM only if it was
// detached. When neither works, env_ is not set here, so users must test Env() first.
JNIEnvAttacher::JNIEnvAttacher() {
  if (!gVm) return;
  void* env = nullptr;
  jint answer = gVm->GetEnv(&env, JNI_VERSION_1_2);
  if (answer == JNI_EDETACHED) {
    if (gVm->AttachCurrentThread(&env, nullptr) == JNI_OK) {
      // Only the object that made the attachment remembers it. An attacher nested inside another
      // gets JNI_OK from GetEnv and so leaves the thread attached when it ends.
      attached_ = 1;
      env_ = static_cast<JNIEnv*>(env);
    }
  } else if (answer == JNI_OK) {
    env_ = static_cast<JNIEnv*>(env);
  }
}

JNIEnvAttacher::~JNIEnvAttacher() {
  // A thread that was already attached, such as one running Java code, must not be detached here,
  // because its callers still use their environment.
  if (env_ && attached_) gVm->DetachCurrentThread();
}

// Drops a global reference from any thread, including a native one the VM does not know yet, by
// attaching for the length of the call. A null reference is ignored.
void ReleaseGlobal(jobject ref, int line) {
  if (!ref) return;
  JNIEnvAttacher attacher;
  if (attacher.Env()) DeleteGlobal(attacher.Env(), ref, line);
}

// Every UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair four
// for two units), so the buffer never cuts the text.
NarrowText::NarrowText(JNIEnv* env, jstring text) {
  // A null string leaves the members at their initial values and is not a failure; only a failed
  // allocation sets failed_.
  if (!text) return;
  const jsize length = env->GetStringLength(text);
  // The extra byte is for the terminator: a string of 4 units gets 4 * 3 + 1 = 13 bytes.
  size_t size = static_cast<size_t>(length) * 3 + 1;
  char* buffer = inline_;
  // Short texts stay in the object's own buffer, so the heap is used only for long ones.
  if (size > sizeof(inline_)) {
    buffer = static_cast<char*>(V_LocalAlloc(size, 1, __LINE__, VKOCR_JNI_SOURCE));
    if (!buffer) {
      failed_ = true;
      return;
    }
    // Tells the destructor that text_ came from V_LocalAlloc. The inline buffer must never be
    // passed to V_LocalFree.
    heap_ = true;
  }
  VKKRNJNI::GetStringDataA(env, text, buffer, size, length);
  text_ = buffer;
}

NarrowText::~NarrowText() {
  if (heap_) V_LocalFree(text_, __LINE__, VKOCR_JNI_SOURCE);
}

WideText::WideText(JNIEnv* env, jstring text) {
  if (!text) return;
  // Leaves room for two terminators: "ab" needs 4 elements, two for the letters and two for the
  // zeros.
  size_t count = static_cast<size_t>(env->GetStringLength(text)) + 2;
  wchar_t* buffer = inline_;
  if (count > sizeof(inline_) / sizeof(wchar_t)) {
    buffer = static_cast<wchar_t*>(V_LocalAllocInit(count, sizeof(wchar_t), __LINE__, VKOCR_JNI_SOURCE));
    if (!buffer) {
      failed_ = true;
      return;
    }
    heap_ = true;
  }
  // The copy is told of one element fewer than there are, which keeps the last one free for the
  // second terminator.
  VKKRNJNI::GetStringDataW(env, text, buffer, count - 1);
  // Counts up to the first NUL, so for a list of NUL-separated words the length covers the first
  // word only.
  length_ = static_cast<int32_t>(std::wcslen(buffer));
  // The second terminator ends a list of NUL-separated words.
  buffer[count - 1] = 0;
  text_ = buffer;
}

WideText::~WideText() {
  if (heap_) V_LocalFree(text_, __LINE__, VKOCR_JNI_SOURCE);
}

// Guards the out-value writers below. Java passes an out-value as an array whose first element
// receives the result, and writing to an empty array would throw ArrayIndexOutOfBoundsException.
bool HasElement(JNIEnv* env, jarray array) { return array && env->GetArrayLength(array) >= 1; }

// A null or empty array means the value is dropped without an error; the other Put functions
// behave the same way.
void PutInt(JNIEnv* env, jintArray array, jint value) {
  if (HasElement(env, array)) env->SetIntArrayRegion(array, 0, 1, &value);
}
void PutLong(JNIEnv* env, jlongArray array, jlong value) {
  if (HasElement(env, array)) env->SetLongArrayRegion(array, 0, 1, &value);
}
void PutBoolean(JNIEnv* env, jbooleanArray array, bool value) {
  // Maps the C++ bool to the two JNI constants in a local, because the region call needs an
  // address to copy from.
  jboolean b = value ? JNI_TRUE : JNI_FALSE;
  if (HasElement(env, array)) env->SetBooleanArrayRegion(array, 0, 1, &b);
}
void PutDouble(JNIEnv* env, jdoubleArray array, jdouble value) {
  if (HasElement(env, array)) env->SetDoubleArrayRegion(array, 0, 1, &value);
}

// A null text becomes a Java null, not an empty string.
jstring NewString(JNIEnv* env, const char* text) { return text ? VKKRNJNI::NewStringA(env, text) : nullptr; }

// Returns null if the VM cannot create the array. A count of 0 gives an empty array, and the
// values are then not read, so they may be null.
jintArray NewIntArray(JNIEnv* env, const int32_t* values, uint32_t count) {
  jintArray array = env->NewIntArray(static_cast<jsize>(count));
  if (array && count) env->SetIntArrayRegion(array, 0, static_cast<jsize>(count), reinterpret_cast<const jint*>(values));
  return array;
}

// ---- Records -----------------------------------------------------------------

namespace {

using VKKRNJNI::GetBooleanField;
using VKKRNJNI::GetDoubleField;
using VKKRNJNI::GetFloatField;
using VKKRNJNI::GetIntField;
using VKKRNJNI::SetBooleanField;
using VKKRNJNI::SetDoubleField;
using VKKRNJNI::SetFloatField;
using VKKRNJNI::SetIntField;

// This and the next three readers return 1 or -1, as VK_STEP expects, and write the target only on
// success. Any other answer of the field reader is turned into -1.
int32_t GetInt(JNIEnv* env, jclass cls, jobject object, const char* name, int32_t* value) {
  jint v = 0;
  if (GetIntField(env, cls, object, name, &v) != 1) return -1;
  *value = v;
  return 1;
}
// Java has no unsigned int, so the 32 bits travel as a signed one: 0xFFFFFFFF is held in Java as
// -1 and comes back here as 0xFFFFFFFF.
int32_t GetUInt(JNIEnv* env, jclass cls, jobject object, const char* name, uint32_t* value) {
  jint v = 0;
  if (GetIntField(env, cls, object, name, &v) != 1) return -1;
  *value = static_cast<uint32_t>(v);
  return 1;
}
// Widens a Java boolean to the 32-bit flag of the records, always exactly 0 or 1.
int32_t GetFlag(JNIEnv* env, jclass cls, jobject object, const char* name, int32_t* value) {
  jboolean v = JNI_FALSE;
  if (GetBooleanField(env, cls, object, name, &v) != 1) return -1;
  *value = v ? 1 : 0;
  return 1;
}
int32_t GetDouble(JNIEnv* env, jclass cls, jobject object, const char* name, double* value) {
  jdouble v = 0;
  if (GetDoubleField(env, cls, object, name, &v) != 1) return -1;
  *value = v;
  return 1;
}

VK_RECT ToVk(const OcrRect& r) { return VK_RECT{r.left, r.top, r.right, r.bottom}; }
OcrRect FromVk(const VK_RECT& r) { return OcrRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Leaves the enclosing function with -1 unless the step gave 1. Do not use it while holding a
// local reference or a buffer that must be released by hand, since the return skips that release.
// The do-while makes it one statement, so it can be the body of a loop without braces.
#define VK_STEP(expr)            \
  do {                           \
    if ((expr) != 1) return -1;  \
  } while (0)

// Fills a zone record from its Java object, field by field, and stops at the first field that
// cannot be read. The record is then partly filled and must not be used.
int32_t ZoneFromJava(JNIEnv* env, jobject object, OcrZoneRecord* zone) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jclass c = cls.Get();
  // Clearing first gives a defined value to whatever the Java object does not supply, such as the
  // end of EngineData when the Java array is short.
  std::memset(zone, 0, sizeof(*zone));
  zone->uStructSize = sizeof(OcrZoneRecord);
  float fontRatio = 0;
  double ratio = 0;
  VK_STEP(GetInt(env, c, object, "_Id", &zone->Id));
  VK_STEP(GetInt(env, c, object, "_ZoneType", &zone->ZoneType));
  VK_STEP(GetInt(env, c, object, "_Language", &zone->Language));
  VK_STEP(GetFlag(env, c, object, "_IsEngineZone", &zone->IsEngineZone));
  VK_STEP(GetUInt(env, c, object, "_CharacterFilters", &zone->CharacterFilters));
  VK_STEP(GetInt(env, c, object, "_ViewPerspective", &zone->ViewPerspective));
  VK_STEP(GetInt(env, c, object, "_TextDirection", &zone->TextDirection));
  VK_STEP(GetInt(env, c, object, "_TextStyle", &zone->TextStyle));
  // The Java field is a double and is narrowed to float on the way in; ZoneToJava widens it again.
  VK_STEP(GetDouble(env, c, object, "_FontRatio", &ratio));
  fontRatio = static_cast<float>(ratio);
  zone->FontRatio = fontRatio;
  VK_STEP(GetUInt(env, c, object, "_ForeColor", &zone->ForeColor));
  VK_STEP(GetUInt(env, c, object, "_BackColor", &zone->BackColor));
  // The engine data is optional: a class without the field, or a null array, leaves the record's
  // bytes zero. The bounds further down are required.
  if (VKKRNJNI::HasField(env, c, "_EngineData", "[B")) {
    jbyteArray data = static_cast<jbyteArray>(VKKRNJNI::GetObjectField(env, c, object, "_EngineData", "[B"));
    if (data) {
      // Copies no more than the record can hold; a longer Java array is cut and a shorter one is
      // copied whole.
      jsize n = std::min<jsize>(env->GetArrayLength(data), sizeof(zone->EngineData));
      env->GetByteArrayRegion(data, 0, n, reinterpret_cast<jbyte*>(zone->EngineData));
      env->DeleteLocalRef(data);
    }
  }
  jobject bounds = VKKRNJNI::GetObjectField(env, c, object, "_Bounds", VK_JNI_RECT_SIGNATURE);
  if (!bounds) return -1;
  VK_RECT r = {};
  int32_t status = VKKRNJNI::ConvertFromVORKRect(env, bounds, &r);
  // The reference is dropped before the status is looked at, so it is released on failure too.
  env->DeleteLocalRef(bounds);
  // A failed conversion passes on its own status, so callers can get a value other than -1 and
  // should compare with 1.
  if (status != 1) return status;
  zone->Bounds = FromVk(r);
  return VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "_Name", zone->Name, sizeof(zone->Name)) == 1 ? 1 : -1;
}

// Writes a zone record into an existing Java object. Fields set before a failing step keep their
// new values.
int32_t ZoneToJava(JNIEnv* env, const OcrZoneRecord* zone, jobject object) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jclass c = cls.Get();
  // The extra zero byte ends the text even when the name fills the whole record array and has no
  // terminator of its own.
  char name[sizeof(zone->Name) + 1] = {};
  std::memcpy(name, zone->Name, sizeof(zone->Name));
  VK_STEP(SetIntField(env, c, object, "_Id", zone->Id));
  VK_STEP(SetIntField(env, c, object, "_ZoneType", zone->ZoneType));
  VK_STEP(SetIntField(env, c, object, "_Language", zone->Language));
  VK_STEP(SetBooleanField(env, c, object, "_IsEngineZone", zone->IsEngineZone ? JNI_TRUE : JNI_FALSE));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "_Name", name));
  VK_STEP(SetIntField(env, c, object, "_CharacterFilters", static_cast<jint>(zone->CharacterFilters)));
  VK_STEP(SetIntField(env, c, object, "_ViewPerspective", zone->ViewPerspective));
  VK_STEP(SetIntField(env, c, object, "_TextDirection", zone->TextDirection));
  VK_STEP(SetIntField(env, c, object, "_TextStyle", zone->TextStyle));
  VK_STEP(SetDoubleField(env, c, object, "_FontRatio", zone->FontRatio));
  VK_STEP(SetIntField(env, c, object, "_ForeColor", static_cast<jint>(zone->ForeColor)));
  VK_STEP(SetIntField(env, c, object, "_BackColor", static_cast<jint>(zone->BackColor)));
  VK_STEP(VKKRNJNI::SetByteArrayField(env, c, object, "_EngineData", zone->EngineData, sizeof(zone->EngineData)));
  VK_RECT r = ToVk(zone->Bounds);
  return VKKRNJNI::SetRectField(env, c, object, "_Bounds", &r);
}

// Entry i names the Java field for the i-th integer that CellInts exposes, so the order must
// follow the record. Swapping two names would still compile, but would exchange the two values in
// both directions.
static const char* const kCellIntFields[] = {
    "_CellType", "_BackgroundColor", "_LeftBorderColor", "_TopBorderColor", "_RightBorderColor",
    "_BottomBorderColor", "_LeftBorderStyle", "_TopBorderStyle", "_RightBorderStyle", "_BottomBorderStyle",
    "_LeftBorderWidth", "_TopBorderWidth", "_RightBorderWidth", "_BottomBorderWidth", "_BackgroundFillStyle"};

// The fifteen 32-bit cell fields after Bounds, in record order.
static int32_t* CellInts(OcrCellRecord* cell) { return &cell->CellType; }
// The fields are walked as one array, so the fifteenth must lie 14 * 4 = 56 bytes after the first.
// Padding or a new field between them stops the build here.
static_assert(offsetof(OcrCellRecord, BackgroundFillStyle) == offsetof(OcrCellRecord, CellType) + 14 * 4, "cell");

// Unlike ZoneFromJava, this takes the class from the caller. The fifteen integers are read by the
// shared name table and the rectangle separately.
int32_t CellFromJava(JNIEnv* env, jclass cls, jobject object, OcrCellRecord* cell) {
  std::memset(cell, 0, sizeof(*cell));
  cell->uStructSize = sizeof(OcrCellRecord);
  int32_t* values = CellInts(cell);
  for (size_t i = 0; i < 15; ++i) VK_STEP(GetInt(env, cls, object, kCellIntFields[i], &values[i]));
  VK_RECT r = {};
  VK_STEP(VKKRNJNI::GetRectField(env, cls, object, "_Bounds", &r));
  cell->Bounds = FromVk(r);
  return 1;
}

int32_t CellToJava(JNIEnv* env, jclass cls, const OcrCellRecord* cell, jobject object) {
  // The cast only lets the const record go through CellInts; the values are read and never
  // written.
  const int32_t* values = CellInts(const_cast<OcrCellRecord*>(cell));
  for (size_t i = 0; i < 15; ++i) VK_STEP(SetIntField(env, cls, object, kCellIntFields[i], values[i]));
  VK_RECT r = ToVk(cell->Bounds);
  return VKKRNJNI::SetRectField(env, cls, object, "_Bounds", &r);
}

// ---- Characters and words ------------------------------------------------------

namespace {

// Fills one character, whose bounds are four plain integer fields in Java and not a rectangle
// object. It neither clears the record nor sets its size; BuildCharacters prepares both
// beforehand.
int32_t CharacterFromJava(JNIEnv* env, jclass c, jobject o, OcrCharacterRecord* r) {
  jfloat size = 0;
  VK_STEP(GetInt(env, c, o, "_Code", &r->Code));
  VK_STEP(GetInt(env, c, o, "_GuessCode1", &r->GuessCode1));
  VK_STEP(GetInt(env, c, o, "_GuessCode2", &r->GuessCode2));
  VK_STEP(GetInt(env, c, o, "_Confidence", &r->Confidence));
  VK_STEP(GetUInt(env, c, o, "_Positions", &r->Positions));
  VK_STEP(GetInt(env, c, o, "_Base", &r->Base));
  VK_STEP(GetInt(env, c, o, "_CellIndex", &r->CellIndex));
  VK_STEP(GetInt(env, c, o, "_LeadingSpaces", &r->LeadingSpaces));
  VK_STEP(GetInt(env, c, o, "_LeadingSpacesConfidence", &r->LeadingSpacesConfidence));
  VK_STEP(GetUInt(env, c, o, "_FontStyles", &r->FontStyles));
  VK_STEP(GetInt(env, c, o, "_Language", &r->Language));
  VK_STEP(GetUInt(env, c, o, "_Color", &r->Color));
  // The font size is a Java float, so it needs its own reader and not GetDouble, which serves the
  // zone's font ratio.
  VK_STEP(GetFloatField(env, c, o, "_FontSize", &size));
  r->FontSize = size;
  VK_STEP(GetFlag(env, c, o, "_WordIsCertain", &r->WordIsCertain));
  VK_STEP(GetInt(env, c, o, "_Bounds_left", &r->Bounds.left));
  VK_STEP(GetInt(env, c, o, "_Bounds_top", &r->Bounds.top));
  VK_STEP(GetInt(env, c, o, "_Bounds_right", &r->Bounds.right));
  VK_STEP(GetInt(env, c, o, "_Bounds_bottom", &r->Bounds.bottom));
  VK_STEP(GetInt(env, c, o, "_ActualBase", &r->ActualBase));
  VK_STEP(GetUInt(env, c, o, "_BackgroundColor", &r->BackgroundColor));
  VK_STEP(GetInt(env, c, o, "_GuessConfidence1", &r->GuessConfidence1));
  VK_STEP(GetInt(env, c, o, "_GuessConfidence2", &r->GuessConfidence2));
  return 1;
}

// Mirrors CharacterFromJava. Unsigned masks and colours are stored with the same bits, so
// 0xFF000000 appears in Java as -16777216 and reads back unchanged.
int32_t CharacterToJava(JNIEnv* env, jclass c, const OcrCharacterRecord* r, jobject o) {
  VK_STEP(SetIntField(env, c, o, "_Code", r->Code));
  VK_STEP(SetIntField(env, c, o, "_GuessCode1", r->GuessCode1));
  VK_STEP(SetIntField(env, c, o, "_GuessCode2", r->GuessCode2));
  VK_STEP(SetIntField(env, c, o, "_Confidence", r->Confidence));
  VK_STEP(SetIntField(env, c, o, "_Positions", static_cast<jint>(r->Positions)));
  VK_STEP(SetIntField(env, c, o, "_Base", r->Base));
  VK_STEP(SetIntField(env, c, o, "_CellIndex", r->CellIndex));
  VK_STEP(SetIntField(env, c, o, "_LeadingSpaces", r->LeadingSpaces));
  VK_STEP(SetIntField(env, c, o, "_LeadingSpacesConfidence", r->LeadingSpacesConfidence));
  VK_STEP(SetIntField(env, c, o, "_FontStyles", static_cast<jint>(r->FontStyles)));
  VK_STEP(SetIntField(env, c, o, "_Language", r->Language));
  VK_STEP(SetIntField(env, c, o, "_Color", static_cast<jint>(r->Color)));
  VK_STEP(SetFloatField(env, c, o, "_FontSize", r->FontSize));
  VK_STEP(SetBooleanField(env, c, o, "_WordIsCertain", r->WordIsCertain ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetIntField(env, c, o, "_Bounds_left", r->Bounds.left));
  VK_STEP(SetIntField(env, c, o, "_Bounds_top", r->Bounds.top));
  VK_STEP(SetIntField(env, c, o, "_Bounds_right", r->Bounds.right));
  VK_STEP(SetIntField(env, c, o, "_Bounds_bottom", r->Bounds.bottom));
  VK_STEP(SetIntField(env, c, o, "_ActualBase", r->ActualBase));
  VK_STEP(SetIntField(env, c, o, "_BackgroundColor", static_cast<jint>(r->BackgroundColor)));
  VK_STEP(SetIntField(env, c, o, "_GuessConfidence1", r->GuessConfidence1));
  VK_STEP(SetIntField(env, c, o, "_GuessConfidence2", r->GuessConfidence2));
  return 1;
}

// Calls an object-returning method; null on a missing object or a thrown exception.
jobject CallObject(JNIEnv* env, jobject object, jmethodID method, jint index) {
  jobject result = env->CallObjectMethod(object, method, index);
  // The exception is left pending for the Java caller to see. Until then only a few JNI calls are
  // allowed, DeleteLocalRef among them, so callers should clean up and return.
  if (env->ExceptionCheck()) {
    if (result) env->DeleteLocalRef(result);
    return nullptr;
  }
  return result;
}

// Returns false if the method threw, and leaves the exception pending as CallObject does.
bool CallVoid(JNIEnv* env, jobject object, jmethodID method, jint value) {
  env->CallVoidMethod(object, method, value);
  return !env->ExceptionCheck();
}

// Copies the page's zones and their characters from Java into newly allocated arrays. On failure
// it leaves what it has built in the record, and CharactersFromJava releases it.
int32_t BuildCharacters(JNIEnv* env, jobject object, OcrPageCharactersRecord* page) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jmethodID getZone = env->GetMethodID(cls.Get(), "getZoneChars", "(I)Lvorksuite/ocr/VKOcrZoneCharacters;");
  if (!getZone) return -1;
  int32_t count = 0;
  VK_STEP(GetInt(env, cls.Get(), object, "_ZoneCharacterCount", &count));
  // A page without zones is a success with no array and a count of 0.
  if (count <= 0) return 1;
  page->Zones = static_cast<OcrZoneCharactersRecord*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(OcrZoneCharactersRecord), __LINE__, VKOCR_JNI_SOURCE));
  if (!page->Zones) return -1;
  // The count is set as soon as the array exists, so that the record passed to the release
  // function agrees with what was allocated.
  page->Count = static_cast<uint32_t>(count);
  jclass zoneClass = nullptr;
  jmethodID getChar = nullptr;
  int32_t status = 1;
  for (int32_t z = 0; z < count && status == 1; ++z) {
    OcrZoneCharactersRecord& zone = page->Zones[z];
    zone.uStructSize = sizeof(OcrZoneCharactersRecord);
    jobject zoneObject = CallObject(env, object, getZone, z);
    if (!zoneObject) {
      status = -1;
      break;
    }
    // The class and the method ID are looked up on the first zone and reused for the others. The
    // class reference is kept until the loop is over.
    if (!zoneClass) {
      zoneClass = env->GetObjectClass(zoneObject);
      getChar = zoneClass ? env->GetMethodID(zoneClass, "getChar", "(I)Lvorksuite/ocr/VKOcrCharacter;") : nullptr;
    }
    int32_t chars = 0;
    // A failure here leaves the loop through its status test, after the zone's reference has been
    // deleted below.
    if (!getChar || GetInt(env, zoneClass, zoneObject, "_CharacterCount", &chars) != 1) status = -1;
    if (status == 1 && chars > 0) {
      zone.Characters = static_cast<OcrCharacterRecord*>(
          V_LocalAllocInit(static_cast<size_t>(chars), sizeof(OcrCharacterRecord), __LINE__, VKOCR_JNI_SOURCE));
      if (!zone.Characters) status = -1;
      else zone.Count = static_cast<uint32_t>(chars);
      for (int32_t k = 0; k < chars && status == 1; ++k) {
        zone.Characters[k].uStructSize = sizeof(OcrCharacterRecord);
        jobject ch = CallObject(env, zoneObject, getChar, k);
        if (!ch) {
          status = -1;
          break;
        }
        LocalClass chClass(env, ch);
        if (!chClass || CharacterFromJava(env, chClass.Get(), ch, &zone.Characters[k]) != 1) status = -1;
        // Released in each round, because local references otherwise pile up until the native call
        // returns, and a page can have thousands of characters.
        env->DeleteLocalRef(ch);
      }
    }
    env->DeleteLocalRef(zoneObject);
  }
  if (zoneClass) env->DeleteLocalRef(zoneClass);
  return status;
}

}  // namespace

// On success the caller owns the arrays in the record and releases them with
// V_OcrPage_FreePageCharacters. On failure they are released here.
int32_t CharactersFromJava(JNIEnv* env, jobject object, OcrPageCharactersRecord* characters) {
  std::memset(characters, 0, sizeof(*characters));
  characters->uStructSize = sizeof(OcrPageCharactersRecord);
  int32_t status = BuildCharacters(env, object, characters);
  if (status != 1) {
    V_OcrPage_FreePageCharacters(characters);
    // Clearing after the release removes the stale pointers, so the caller gets an empty record
    // with a valid size.
    std::memset(characters, 0, sizeof(*characters));
    characters->uStructSize = sizeof(OcrPageCharactersRecord);
  }
  return status;
}

// Java creates the objects and this function fills them: InitPageChars must run before
// getZoneChars, and InitZoneChars before getChar. Both are also called for a count of 0. A failure
// part way leaves the Java object partly filled.
int32_t CharactersToJava(JNIEnv* env, const OcrPageCharactersRecord* characters, jobject object) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jmethodID init = env->GetMethodID(cls.Get(), "InitPageChars", "(I)V");
  // Looked up only if the first lookup worked, because a failed GetMethodID leaves an exception
  // pending and no further lookup may be made then.
  jmethodID getZone = init ? env->GetMethodID(cls.Get(), "getZoneChars", "(I)Lvorksuite/ocr/VKOcrZoneCharacters;") : nullptr;
  if (!getZone) return -1;
  if (!CallVoid(env, object, init, static_cast<jint>(characters->Count))) return -1;
  jclass zoneClass = nullptr;
  jmethodID initZone = nullptr, getChar = nullptr;
  int32_t status = 1;
  for (uint32_t z = 0; z < characters->Count && status == 1; ++z) {
    const OcrZoneCharactersRecord& zone = characters->Zones[z];
    jobject zoneObject = CallObject(env, object, getZone, static_cast<jint>(z));
    if (!zoneObject) {
      status = -1;
      break;
    }
    if (!zoneClass) {
      zoneClass = env->GetObjectClass(zoneObject);
      // The IDs come from the first zone and serve all of them. A missing method leaves getChar
      // null, which the test below turns into a failure.
      initZone = zoneClass ? env->GetMethodID(zoneClass, "InitZoneChars", "(I)V") : nullptr;
      getChar = initZone ? env->GetMethodID(zoneClass, "getChar", "(I)Lvorksuite/ocr/VKOcrCharacter;") : nullptr;
    }
    if (!getChar || !CallVoid(env, zoneObject, initZone, static_cast<jint>(zone.Count))) status = -1;
    for (uint32_t k = 0; k < zone.Count && status == 1; ++k) {
      jobject ch = CallObject(env, zoneObject, getChar, static_cast<jint>(k));
      if (!ch) {
        status = -1;
        break;
      }
      LocalClass chClass(env, ch);
      if (!chClass || CharacterToJava(env, chClass.Get(), &zone.Characters[k], ch) != 1) status = -1;
      env->DeleteLocalRef(ch);
    }
    env->DeleteLocalRef(zoneObject);
  }
  if (zoneClass) env->DeleteLocalRef(zoneClass);
  return status;
}

// Has InitOcrWords prepare the given number of words, then fetches each one and writes the
// record's values into it. It stops at the first word that fails.
int32_t WordsToJava(JNIEnv* env, const OcrZoneWordsRecord* words, jobject object) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jmethodID init = env->GetMethodID(cls.Get(), "InitOcrWords", "(I)V");
  jmethodID getWord = init ? env->GetMethodID(cls.Get(), "getWord", "(I)Lvorksuite/ocr/VKOcrWord;") : nullptr;
  if (!getWord) return -1;
  if (!CallVoid(env, object, init, static_cast<jint>(words->Count))) return -1;
  for (uint32_t i = 0; i < words->Count; ++i) {
    const OcrWordRecord& w = words->Words[i];
    jobject wordObject = CallObject(env, object, getWord, static_cast<jint>(i));
    if (!wordObject) return -1;
    LocalClass wc(env, wordObject);
    jclass c = wc.Get();
    // One chain of conditions replaces VK_STEP here: it stops at the first failing field, yet
    // control still reaches the deletion of the word's reference. The text comes from Value if
    // that is set and otherwise from the buffer inside the record.
    int32_t status =
        c && VKKRNJNI::SetStringFieldW(env, c, wordObject, "_Value", w.Value ? w.Value : w.InlineValue) == 1 &&
                SetIntField(env, c, wordObject, "_Bounds_left", w.Bounds.left) == 1 &&
                SetIntField(env, c, wordObject, "_Bounds_top", w.Bounds.top) == 1 &&
                SetIntField(env, c, wordObject, "_Bounds_right", w.Bounds.right) == 1 &&
                SetIntField(env, c, wordObject, "_Bounds_bottom", w.Bounds.bottom) == 1 &&
                SetIntField(env, c, wordObject, "_FirstCharacterIndex", w.FirstCharacterIndex) == 1 &&
                SetIntField(env, c, wordObject, "_LastCharacterIndex", w.LastCharacterIndex) == 1 &&
                SetIntField(env, c, wordObject, "_ActualBaseStartPoint_x", w.ActualBaseStart[0]) == 1 &&
                SetIntField(env, c, wordObject, "_ActualBaseStartPoint_y", w.ActualBaseStart[1]) == 1 &&
                SetIntField(env, c, wordObject, "_ActualBaseEndPoint_x", w.ActualBaseEnd[0]) == 1 &&
                SetIntField(env, c, wordObject, "_ActualBaseEndPoint_y", w.ActualBaseEnd[1]) == 1
            ? 1
            : -1;
    env->DeleteLocalRef(wordObject);
    if (status != 1) return -1;
  }
  return 1;
}

// ---- Spell checking ------------------------------------------------------------

int32_t SpellOptionsFromJava(JNIEnv* env, jobject object, vkspellchecker::SpellCheckerOptionsRecord* o) {
  // The record is cleared and given its size before the class lookup, so even that failure leaves
  // defined contents.
  std::memset(o, 0, sizeof(*o));
  o->uStructSize = sizeof(*o);
  LocalClass cls(env, object);
  if (!cls) return -1;
  jclass c = cls.Get();
  VK_STEP(GetFlag(env, c, object, "_IgnoreHtml", &o->IgnoreHtml));
  VK_STEP(GetFlag(env, c, object, "_IgnoreWordsWithDigits", &o->IgnoreWordsWithDigits));
  VK_STEP(GetFlag(env, c, object, "_IgnoreAllCapsWords", &o->IgnoreAllCapsWords));
  VK_STEP(GetFlag(env, c, object, "_OcrMode", &o->OcrMode));
  VK_STEP(GetInt(env, c, object, "_MaximumWordLength", &o->MaximumWordLength));
  VK_STEP(GetInt(env, c, object, "_MaximumEditDistance", &o->MaximumEditDistance));
  VK_STEP(GetFlag(env, c, object, "_EnableTraining", &o->EnableTraining));
  VK_STEP(GetFlag(env, c, object, "_BusinessCardMode", &o->BusinessCardMode));
  VK_STEP(GetInt(env, c, object, "_MinimumWordLength", &o->MinimumWordLength));
  return 1;
}

// Writes the same nine options that SpellOptionsFromJava reads; an option added to one must be
// added to the other. Any non-zero flag becomes true.
int32_t SpellOptionsToJava(JNIEnv* env, const vkspellchecker::SpellCheckerOptionsRecord* o, jobject object) {
  LocalClass cls(env, object);
  if (!cls) return -1;
  jclass c = cls.Get();
  VK_STEP(SetBooleanField(env, c, object, "_IgnoreHtml", o->IgnoreHtml ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetBooleanField(env, c, object, "_IgnoreWordsWithDigits", o->IgnoreWordsWithDigits ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetBooleanField(env, c, object, "_IgnoreAllCapsWords", o->IgnoreAllCapsWords ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetIntField(env, c, object, "_MaximumWordLength", o->MaximumWordLength));
  VK_STEP(SetBooleanField(env, c, object, "_OcrMode", o->OcrMode ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetIntField(env, c, object, "_MaximumEditDistance", o->MaximumEditDistance));
  VK_STEP(SetBooleanField(env, c, object, "_EnableTraining", o->EnableTraining ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetBooleanField(env, c, object, "_BusinessCardMode", o->BusinessCardMode ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetIntField(env, c, object, "_MinimumWordLength", o->MinimumWordLength));
  return 1;
}

namespace {
// Copies into an array that the Java object already holds. A missing field or a null array is no
// error, and the shorter length wins: 5 values and an array of 3 copy 3.
void CopyIntArrayField(JNIEnv* env, jclass c, jobject object, const char* name, const int32_t* values, jsize count) {
  if (!VKKRNJNI::HasField(env, c, name, "[I")) return;
  jintArray array = static_cast<jintArray>(VKKRNJNI::GetObjectField(env, c, object, name, "[I"));
  if (!array) return;
  jsize n = std::min(count, env->GetArrayLength(array));
  if (n > 0) env->SetIntArrayRegion(array, 0, n, reinterpret_cast<const jint*>(values));
  env->DeleteLocalRef(array);
}
}  // namespace

// Takes the class by its name and not from the object, so the object must be an instance of that
// class.
int32_t SpellResultToJava(JNIEnv* env, const vkspellchecker::SpellResultRecord* result, jobject object) {
  LocalClass cls(env, "vorksuite/ocr/VKSpellCheckerResult");
  if (!cls) return -1;
  jclass c = cls.Get();
  VK_STEP(SetBooleanField(env, c, object, "_IsWordCorrect", result->IsWordCorrect ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetBooleanField(env, c, object, "_IsUserWord", result->IsUserWord ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetIntField(env, c, object, "_SuggestionCount", result->SuggestionCount));
  // Without suggestions only the three fields above are written; the suggestion arrays in the Java
  // object are not touched.
  if (result->SuggestionCount <= 0) return 1;
  jmethodID set = env->GetMethodID(c, "setSuggestionWord", "(Ljava/lang/String;I)V");
  if (!set) return -1;
  // Keeps the loop and the two array copies within the record's fixed number of suggestions,
  // whatever count it reports.
  int32_t count = std::min<int32_t>(result->SuggestionCount, SPELL_MAX_SUGGESTIONS);
  for (int32_t i = 0; i < count; ++i) {
    const wchar_t* word = result->Suggestions[i];
    // The length is counted by hand with a limit, because a word that fills its slot completely
    // has no terminator.
    int64_t length = 0;
    while (length < SPELL_WORD_CHARS && word[length]) ++length;
    jstring text = nullptr;
    if (VKKRNJNI::WideCharToJString(env, word, length, &text) == 1) {
      env->CallVoidMethod(object, set, text, i);
      // Deleting a local reference is allowed while an exception is pending, so it comes before
      // the check and the string is released either way.
      env->DeleteLocalRef(text);
      if (env->ExceptionCheck()) return -1;
    }
  }
  CopyIntArrayField(env, c, object, "_SuggestionsWeights", result->SuggestionsWeights, count);
  CopyIntArrayField(env, c, object, "_SuggestionsEditDistances", result->SuggestionsEditDistances, count);
  return 1;
}

// ---- XML write options, setting descriptors, job data -----------------------------

int32_t XmlWriteOptionsFromJava(JNIEnv* env, jobject object, OcrXmlWriteOptions* options) {
  std::memset(options, 0, sizeof(*options));
  options->uStructSize = sizeof(*options);
  // A null options object is valid and yields the cleared record with only its size set.
  if (!object) return 1;
  LocalClass cls(env, object);
  // This failure has its own error code, while a field that cannot be read gives -1.
  if (!cls) return VK_ERR_INVALID_PARAMETER;
  jclass c = cls.Get();
  int32_t formatted = 0;
  VK_STEP(GetInt(env, c, object, "_Encoding", &options->Encoding));
  VK_STEP(GetInt(env, c, object, "_Formatted", &formatted));
  // The Java field is an int, and any non-zero value counts as true: 2 becomes 1.
  options->Formatted = formatted ? 1 : 0;
  return VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "_Indent", options->Indent, sizeof(options->Indent)) == 1 ? 1 : -1;
}

// Publishes one setting descriptor to Java. Each text is first copied into a zeroed buffer one
// byte longer than its record field, so a text that fills the field is still terminated.
int32_t DescriptorToJava(JNIEnv* env, jclass c, const OcrSettingDescriptor* d, jobject object) {
  char members[sizeof(d->EnumMemberFriendlyNames) + 1] = {};
  std::memcpy(members, d->EnumMemberFriendlyNames, sizeof(d->EnumMemberFriendlyNames));
  char name[sizeof(d->Name) + 1] = {}, friendly[sizeof(d->FriendlyName) + 1] = {}, units[sizeof(d->Units) + 1] = {};
  std::memcpy(name, d->Name, sizeof(d->Name));
  std::memcpy(friendly, d->FriendlyName, sizeof(d->FriendlyName));
  std::memcpy(units, d->Units, sizeof(d->Units));
  VK_STEP(SetIntField(env, c, object, "_ValueType", d->ValueType));
  VK_STEP(SetIntField(env, c, object, "_IntegerMinimumValue", d->IntegerMinimumValue));
  VK_STEP(SetIntField(env, c, object, "_IntegerMaximumValue", d->IntegerMaximumValue));
  VK_STEP(SetIntField(env, c, object, "_StringMaximumLength", d->StringMaximumLength));
  VK_STEP(SetDoubleField(env, c, object, "_DoubleMinimumValue", d->DoubleMinimumValue));
  VK_STEP(SetDoubleField(env, c, object, "_DoubleMaximumValue", d->DoubleMaximumValue));
  VK_STEP(SetBooleanField(env, c, object, "_EnumIsFlags", d->EnumIsFlags ? JNI_TRUE : JNI_FALSE));
  VK_STEP(SetBooleanField(env, c, object, "_StringNullAllowed", d->StringNullAllowed ? JNI_TRUE : JNI_FALSE));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "_Name", name));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "_FriendlyName", friendly));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "_Units", units));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "_EnumMemberFriendlyNames", members));
  return 1;
}

// Reads a job's data, whose Java fields have no leading underscore, unlike those of the other
// records. The size of each target array is passed along to bound the copy.
int32_t JobDataFromJava(JNIEnv* env, jclass c, jobject object, OcrAutoRecognizeJobData* data) {
  std::memset(data, 0, sizeof(*data));
  data->uStructSize = sizeof(*data);
  VK_STEP(VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "ImageFileName", data->ImageFileName, sizeof(data->ImageFileName)));
  VK_STEP(GetInt(env, c, object, "FirstPageNumber", &data->FirstPageNumber));
  VK_STEP(GetInt(env, c, object, "LastPageNumber", &data->LastPageNumber));
  VK_STEP(VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "DocumentFileName", data->DocumentFileName,
                                           sizeof(data->DocumentFileName)));
  VK_STEP(GetInt(env, c, object, "Format", &data->Format));
  VK_STEP(VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "ZonesFileName", data->ZonesFileName, sizeof(data->ZonesFileName)));
  VK_STEP(VKKRNJNI::GetAndCopyStringFieldA(env, c, object, "JobName", data->JobName, sizeof(data->JobName)));
  return 1;
}

int32_t JobDataToJava(JNIEnv* env, jclass c, const OcrAutoRecognizeJobData* data, jobject object) {
  // Copies a fixed-size field and adds a terminator behind it, so out needs size + 1 bytes.
  auto text = [](const char* field, size_t size, char* out) {
    std::memcpy(out, field, size);
    out[size] = '\0';
    return out;
  };
  // Holds the longest field, 260 bytes, and the terminator. All four texts share it in turn, so
  // each must have been stored in Java before the next is prepared. The sizes are literals and
  // must follow the record if its arrays change.
  char buffer[261];
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "ImageFileName", text(data->ImageFileName, 260, buffer)));
  VK_STEP(SetIntField(env, c, object, "FirstPageNumber", data->FirstPageNumber));
  VK_STEP(SetIntField(env, c, object, "LastPageNumber", data->LastPageNumber));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "DocumentFileName", text(data->DocumentFileName, 260, buffer)));
  VK_STEP(SetIntField(env, c, object, "Format", data->Format));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "ZonesFileName", text(data->ZonesFileName, 260, buffer)));
  VK_STEP(VKKRNJNI::SetStringFieldA(env, c, object, "JobName", text(data->JobName, 80, buffer)));
  return 1;
}

}  // namespace Jni
}  // namespace vkocr

using namespace vkocr::Jni;

// The VM calls this when the library is loaded, before any native method runs. The returned
// version is the one the GetEnv calls ask for.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  vkocr::Jni::gVm = vm;
  return JNI_VERSION_1_2;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* reserved) {
  void* env = nullptr;
  // Without an environment for this thread the class reference cannot be deleted, so nothing is
  // done.
  if (vm->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK || !env) return;
  if (vkocr::Jni::gJobClass) {
    DeleteGlobal(static_cast<JNIEnv*>(env), vkocr::Jni::gJobClass, __LINE__);
    vkocr::Jni::gJobClass = nullptr;
  }
}

// Java calls this to cache the job class. If the class is not found it returns false, with the
// exception of FindClass pending and an earlier reference still in place.
VKOCR_NATIVE(jboolean, OcrJniInit)(JNIEnv* env, jclass) {
  jclass cls = env->FindClass("vorksuite/ocr/OcrAutoRecognizeJob");
  if (!cls) return JNI_FALSE;
  jclass previous = vkocr::Jni::gJobClass;
  // FindClass gives a local reference that ends with this call, so a global one is needed to keep
  // the class for later calls and other threads.
  vkocr::Jni::gJobClass = static_cast<jclass>(NewGlobal(env, cls, __LINE__));
  env->DeleteLocalRef(cls);
  // A second initialisation replaces the reference instead of losing it.
  if (previous) DeleteGlobal(env, previous, __LINE__);
  return vkocr::Jni::gJobClass ? JNI_TRUE : JNI_FALSE;
}
