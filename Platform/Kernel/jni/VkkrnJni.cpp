// JNI services of the kernel: typed field access by name, strings converted
// between Java's UTF-16 and the toolkit's UTF-8 and 32-bit wide texts, the
// rectangle and point classes, and tracked global references.
#include "vkkrn_jni.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "../Utf.h"
#include "vkkrn_memory.h"

namespace {

// A field ID, or null with the lookup's exception pending.
jfieldID FieldId(JNIEnv* env, jclass cls, jobject object, const char* name, const char* signature) {
  // The object is only checked here; the lookup itself uses the class and the name.
  if (!env || !cls || !object || !name) return nullptr;
  return env->GetFieldID(cls, name, signature);
}

// The UTF-16 units of a Java string; short strings stay on the stack.
class Utf16Units {
 public:
  // A negative length asks Java for the real one. A given length must not exceed the string's, or
  // GetStringRegion throws a Java exception; a smaller one reads just that prefix.
  Utf16Units(JNIEnv* env, jstring text, int64_t length = -1) {
    length_ = length >= 0 ? static_cast<jsize>(length) : env->GetStringLength(text);
    if (length_ > static_cast<jsize>(sizeof(inline_) / sizeof(jchar))) {
      heap_.resize(static_cast<size_t>(length_));
      data_ = heap_.data();
    }
    // The region call copies the units, so there is nothing to release afterwards.
    if (length_ > 0) env->GetStringRegion(text, 0, length_, data_);
  }
  const jchar* data() const { return data_; }
  jsize size() const { return length_; }

 private:
  jchar inline_[256];
  std::vector<jchar> heap_;
  // Points into this same object until a string exceeds 256 units, so a copied or moved instance
  // would point at the other one's buffer.
  jchar* data_ = inline_;
  jsize length_ = 0;
};

// The code point at units[i], advancing i; unpaired surrogates become U+FFFD.
uint32_t NextCodePoint(const jchar* units, jsize count, jsize* i) {
  // The caller makes sure that *i is below count. D801 DC37 gives 0x10000 + (1 << 10) + 0x37 =
  // 0x10437 and advances i by two.
  uint32_t c = units[(*i)++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    // The second unit is consumed only when it completes the pair; after a lone high surrogate it
    // is decoded on its own in the next call.
    if (*i < count && units[*i] >= 0xDC00 && units[*i] <= 0xDFFF) return 0x10000 + ((c - 0xD800) << 10) + (units[(*i)++] - 0xDC00);
    return 0xFFFD;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

// Must agree with PutUtf8, because GetStringDataABody uses this length to check the room before
// writing.
size_t Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Checks no bounds and writes no terminator; the returned pointer is where the next character
// goes.
char* PutUtf8(uint32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

jstring NewStringFromCodePoints(JNIEnv* env, const char32_t* points, size_t count) {
  std::vector<jchar> units;
  // The reservation counts one unit per code point; the vector grows when characters beyond U+FFFF
  // need two.
  units.reserve(count + 1);
  for (size_t k = 0; k < count; ++k) {
    const char32_t c = vkkrn::IsScalar(points[k]) ? points[k] : vkkrn::kReplacement;
    if (c >= 0x10000) {
      // The offset from 0x10000 is split into two ten-bit halves: 0x1F600 has the offset 0xF600,
      // which gives D83D and DE00.
      units.push_back(static_cast<jchar>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<jchar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<jchar>(c));
    }
  }
  return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

}  // namespace

namespace VKKRNJNI {

// Defines a getter that returns 1, or -1 when the field or an argument is missing. A failed lookup
// leaves its Java exception pending, and *value is then untouched.
#define VK_JNI_GET(Name, JType, Sig, Call)                                                   \
  int Get##Name##Field(JNIEnv* env, jclass cls, jobject object, const char* name, JType* value) { \
    jfieldID id = FieldId(env, cls, object, name, Sig);                                      \
    if (!id || !value) return -1;                                                            \
    *value = env->Call(object, id);                                                          \
    return 1;                                                                                \
  }
// The setter counterpart, with the same results and the same pending exception after a failed
// lookup.
#define VK_JNI_SET(Name, JType, Sig, Call)                                                   \
  int Set##Name##Field(JNIEnv* env, jclass cls, jobject object, const char* name, JType value) { \
    jfieldID id = FieldId(env, cls, object, name, Sig);                                      \
    if (!id) return -1;                                                                      \
    env->Call(object, id, value);                                                            \
    return 1;                                                                                \
  }
// The signature letter, the JNI type and the call must name the same Java type: GetFieldID matches
// the signature exactly, so a Java long field is not found as "I".
VK_JNI_GET(Int, jint, "I", GetIntField)
VK_JNI_GET(Boolean, jboolean, "Z", GetBooleanField)
VK_JNI_GET(Long, jlong, "J", GetLongField)
VK_JNI_GET(Float, jfloat, "F", GetFloatField)
VK_JNI_GET(Double, jdouble, "D", GetDoubleField)
VK_JNI_SET(Int, jint, "I", SetIntField)
VK_JNI_SET(Boolean, jboolean, "Z", SetBooleanField)
VK_JNI_SET(Long, jlong, "J", SetLongField)
VK_JNI_SET(Float, jfloat, "F", SetFloatField)
VK_JNI_SET(Double, jdouble, "D", SetDoubleField)
#undef VK_JNI_GET
#undef VK_JNI_SET

jobject GetObjectField(JNIEnv* env, jclass cls, jobject object, const char* name, const char* signature) {
  // Null can mean a failed lookup or a field that holds null; only a lookup that failed in Java
  // leaves an exception pending.
  jfieldID id = FieldId(env, cls, object, name, signature);
  return id ? env->GetObjectField(object, id) : nullptr;
}

jstring GetStringField(JNIEnv* env, jclass cls, jobject object, const char* name) {
  return static_cast<jstring>(GetObjectField(env, cls, object, name, "Ljava/lang/String;"));
}

bool HasField(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  if (!env || !cls) return false;
  jfieldID id = env->GetFieldID(cls, name, signature);
  // A missing field is an ordinary answer here, so the exception is cleared. Left pending, it
  // would bar the caller from most further JNI calls.
  if (!id) env->ExceptionClear();
  return id != nullptr;
}

int GetRectField(JNIEnv* env, jclass cls, jobject object, const char* name, VK_RECT* rect) {
  // A field that holds null gives -1, just like a missing field.
  jobject value = GetObjectField(env, cls, object, name, VK_JNI_RECT_SIGNATURE);
  if (!value) return -1;
  int status = ConvertFromVORKRect(env, value, rect);
  // Freed at once, so that a native method calling this in a loop does not fill the local
  // reference table.
  env->DeleteLocalRef(value);
  return status;
}

// Writes into the rectangle object that the field already refers to and stores no new one. Other
// holders of that object see the change, and a null field is an error.
int SetRectField(JNIEnv* env, jclass cls, jobject object, const char* name, const VK_RECT* rect) {
  jobject value = GetObjectField(env, cls, object, name, VK_JNI_RECT_SIGNATURE);
  if (!value) return -1;
  int status = ConvertToVORKRect(env, rect, value);
  env->DeleteLocalRef(value);
  return status;
}

int SetStringFieldA(JNIEnv* env, jclass cls, jobject object, const char* name, const char* text) {
  jfieldID id = FieldId(env, cls, object, name, "Ljava/lang/String;");
  if (!id) return -1;
  // Null text stores null in the field. If the conversion fails, the field keeps its old value.
  jstring value = text ? NewStringA(env, text) : nullptr;
  if (text && !value) return -1;
  env->SetObjectField(object, id, value);
  if (value) env->DeleteLocalRef(value);
  return 1;
}

int SetStringFieldW(JNIEnv* env, jclass cls, jobject object, const char* name, const wchar_t* text) {
  jfieldID id = FieldId(env, cls, object, name, "Ljava/lang/String;");
  if (!id) return -1;
  jstring value = nullptr;
  // The -1 makes the conversion measure the text up to its terminator.
  if (text && WideCharToJString(env, text, -1, &value) != 1) return -1;
  env->SetObjectField(object, id, value);
  if (value) env->DeleteLocalRef(value);
  return 1;
}

// The size must fit a jsize. A size of zero stores an empty array, not null, and data is then not
// read.
int SetByteArrayField(JNIEnv* env, jclass cls, jobject object, const char* name, const void* data, size_t size) {
  jfieldID id = FieldId(env, cls, object, name, "[B");
  if (!id) return -1;
  jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
  if (!array) return -1;
  if (size) env->SetByteArrayRegion(array, 0, static_cast<jsize>(size), static_cast<const jbyte*>(data));
  env->SetObjectField(object, id, array);
  env->DeleteLocalRef(array);
  return 1;
}

int GetAndCopyStringFieldA(JNIEnv* env, jclass cls, jobject object, const char* name, char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  jfieldID id = FieldId(env, cls, object, name, "Ljava/lang/String;");
  if (!id) return -1;
  jstring value = static_cast<jstring>(env->GetObjectField(object, id));
  // A null field reads as an empty string and counts as success, so the caller cannot tell the two
  // apart.
  if (!value) {
    buffer[0] = '\0';
    return 1;
  }
  int status = GetStringDataA(env, value, buffer, size);
  env->DeleteLocalRef(value);
  return status;
}

// Counts the bytes that GetStringDataA writes before the terminator when there is room. Both stop
// at the first U+0000 and count an unpaired surrogate as the three bytes of U+FFFD, so a buffer of
// this length plus one holds the whole text.
static int64_t GetStringLengthABody(JNIEnv* env, jstring text) {
  if (!env || !text) return -1;
  Utf16Units units(env, text);
  int64_t bytes = 0;
  for (jsize i = 0; i < units.size();) {
    uint32_t c = NextCodePoint(units.data(), units.size(), &i);
    if (c == 0) break;
    bytes += static_cast<int64_t>(Utf8Length(c));
  }
  return bytes;
}

int64_t GetStringLengthA(JNIEnv* env, jstring text) {
  // Conversions allocate only for long texts; a failure is an answer, never a throw.
  try {
    return GetStringLengthABody(env, text);
  } catch (...) {
    return -1;
  }
}

static int GetStringDataABody(JNIEnv* env, jstring text, char* buffer, size_t size, int64_t length) {
  if (!env || !text || !buffer || size == 0) return -1;
  // One JNI call fewer when the caller knows the length.
  Utf16Units units(env, text, length);
  char* out = buffer;
  // The last byte is kept for the terminator, so a size of 1 yields just an empty string.
  char* end = buffer + size - 1;
  const jchar* u = units.data();
  const jsize n = units.size();
  jsize i = 0;
  // Names and paths are mostly ASCII: copy those units straight, four at a
  // time while none is U+0000 or beyond U+007F.
  while (i + 4 <= n && out + 4 <= end) {
    uint64_t x;
    // Loads four 16-bit units at once; memcpy makes this valid for any alignment.
    std::memcpy(&x, u + i, sizeof(x));
    // Subtracting one from each unit sets its top bit if the unit was zero: 0x0000 becomes 0xFFFF,
    // while 0x0041 becomes 0x0040. A borrow can disturb only units above a zero one, so the answer
    // for the whole group stays right.
    const bool zero = ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0;
    // Any bit under FF80 means a unit of 0x80 or more. The group is left uncopied for the loops
    // below, which go unit by unit.
    if (zero || (x & 0xFF80FF80FF80FF80ull)) break;
    // Relies on little-endian order, where the first unit lies in the low 16 bits of x.
    out[0] = static_cast<char>(x), out[1] = static_cast<char>(x >> 16);
    out[2] = static_cast<char>(x >> 32), out[3] = static_cast<char>(x >> 48);
    out += 4;
    i += 4;
  }
  while (i < n && u[i] - 1u < 0x7Fu && out < end) *out++ = static_cast<char>(u[i++]);
  // Takes over at the first unit that is not plain ASCII. It also ends the copy at U+0000 or when
  // the buffer is full.
  while (i < n) {
    uint32_t c = NextCodePoint(u, n, &i);
    // The whole length is checked before a byte is written, so a character is not split: with two
    // bytes left, a three-byte one is dropped and the copy ends.
    if (c == 0 || out + Utf8Length(c) > end) break;
    out = PutUtf8(c, out);
  }
  *out = '\0';
  // A cut text also returns 1; a caller that must know compares the buffer size with
  // GetStringLengthA.
  return 1;
}

int GetStringDataA(JNIEnv* env, jstring text, char* buffer, size_t size, int64_t length) {
  // Conversions allocate only for long texts; a failure is an answer, never a throw.
  try {
    return GetStringDataABody(env, text, buffer, size, length);
  } catch (...) {
    return -1;
  }
}

static int GetStringDataWBody(JNIEnv* env, jstring text, wchar_t* buffer, size_t count) {
  if (!env || !text || !buffer || count == 0) return -1;
  Utf16Units units(env, text);
  size_t n = 0;
  // Each element takes one code point, and the last is kept for the terminator: a count of 4 holds
  // three characters. Unlike the UTF-8 copy, this one does not stop at U+0000.
  for (jsize i = 0; i < units.size() && n + 1 < count;) buffer[n++] = static_cast<wchar_t>(NextCodePoint(units.data(), units.size(), &i));
  buffer[n] = L'\0';
  return 1;
}

int GetStringDataW(JNIEnv* env, jstring text, wchar_t* buffer, size_t count) {
  // Conversions allocate only for long texts; a failure is an answer, never a throw.
  try {
    return GetStringDataWBody(env, text, buffer, count);
  } catch (...) {
    return -1;
  }
}

// NewStringUTF expects Java's modified UTF-8, which writes characters beyond U+FFFF differently
// from standard UTF-8. Only pure ASCII goes that way; other text is decoded and passed as UTF-16.
static jstring NewStringABody(JNIEnv* env, const char* text) {
  if (!env || !text) return nullptr;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = std::strlen(text);
  bool ascii = true;
  for (size_t i = 0; i < n && ascii; ++i) ascii = s[i] < 0x80;
  if (ascii) return env->NewStringUTF(text);  // the same bytes in both UTF-8 forms
  std::u32string points;
  vkkrn::Utf8ToCodePoints(text, n, false, points);  // malformed bytes become U+FFFD, one each
  return NewStringFromCodePoints(env, points.data(), points.size());
}

jstring NewStringA(JNIEnv* env, const char* text) {
  // Conversions allocate only for long texts; a failure is an answer, never a throw.
  try {
    return NewStringABody(env, text);
  } catch (...) {
    return nullptr;
  }
}

static int WideCharToJStringBody(JNIEnv* env, const wchar_t* text, int64_t length, jstring* result) {
  if (!env || !text || !result) return -1;
  // A given length is taken as it is, so zeros inside the text are kept; a negative one stops at
  // the terminator.
  size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  // Each wide character counts as a full code point. Surrogates are therefore not joined here, and
  // each becomes U+FFFD.
  std::u32string points(text, text + n);
  *result = NewStringFromCodePoints(env, points.data(), points.size());
  return *result ? 1 : -1;
}

int WideCharToJString(JNIEnv* env, const wchar_t* text, int64_t length, jstring* result) {
  // Conversions allocate only for long texts; a failure is an answer, never a throw.
  try {
    return WideCharToJStringBody(env, text, length, result);
  } catch (...) {
    return -1;
  }
}

int ConvertFromVORKRect(JNIEnv* env, jobject rect, VK_RECT* result) {
  if (!env || !rect || !result) return -1;
  jclass cls = env->GetObjectClass(rect);
  if (!cls) return -1;
  // The fields are collected in a local copy, so *result changes only when all four were read.
  VK_RECT r = {};
  // The && stops at the first failure, because further field lookups must not run with an
  // exception pending.
  int status = GetIntField(env, cls, rect, "left", &r.left) == 1 && GetIntField(env, cls, rect, "top", &r.top) == 1 &&
                       GetIntField(env, cls, rect, "right", &r.right) == 1 &&
                       GetIntField(env, cls, rect, "bottom", &r.bottom) == 1
                   ? 1
                   : -1;
  env->DeleteLocalRef(cls);
  if (status == 1) *result = r;
  return status;
}

int ConvertToVORKRect(JNIEnv* env, const VK_RECT* rect, jobject result) {
  if (!env || !rect || !result) return -1;
  jclass cls = env->GetObjectClass(result);
  if (!cls) return -1;
  // Fields are written one by one, so a failure on "right" leaves the new left and top in the Java
  // object.
  int status = SetIntField(env, cls, result, "left", rect->left) == 1 &&
                       SetIntField(env, cls, result, "top", rect->top) == 1 &&
                       SetIntField(env, cls, result, "right", rect->right) == 1 &&
                       SetIntField(env, cls, result, "bottom", rect->bottom) == 1
                   ? 1
                   : -1;
  env->DeleteLocalRef(cls);
  return status;
}

int ConvertFromVORKPoint(JNIEnv* env, jobject point, VK_POINT* result) {
  if (!env || !point || !result) return -1;
  jclass cls = env->GetObjectClass(point);
  if (!cls) return -1;
  VK_POINT p = {};
  // Works like the rectangle reader: *result stays as it was unless both fields were read.
  int status = GetIntField(env, cls, point, "x", &p.x) == 1 && GetIntField(env, cls, point, "y", &p.y) == 1 ? 1 : -1;
  env->DeleteLocalRef(cls);
  if (status == 1) *result = p;
  return status;
}

jmethodID GetCallbackMethodID(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (!env || !object) return nullptr;
  jclass cls = env->GetObjectClass(object);
  if (!cls) return nullptr;
  // Looks in the object's runtime class, inherited methods included. The ID does not depend on the
  // local class reference, which can be dropped. An unknown method gives null with an exception
  // pending.
  jmethodID id = env->GetMethodID(cls, name, signature);
  env->DeleteLocalRef(cls);
  return id;
}

// Release the result with deleteGlobalRef, so that its resource record goes away with it. The line
// and file are handed to the tracker.
jobject newGlobalRef(JNIEnv* env, jobject object, int line, const char* file) {
  if (!env || !object) return nullptr;
  jobject ref = env->NewGlobalRef(object);
  if (ref) V_ResourceAdd(VK_RESOURCE_HANDLE, ref, line, file);
  return ref;
}

void deleteGlobalRef(JNIEnv* env, jobject ref, int line, const char* file) {
  if (!env || !ref) return;
  // The record goes first: once the reference is deleted, Java may hand out the same handle value
  // to another thread, whose new record would then be removed instead.
  V_ResourceRemove(VK_RESOURCE_HANDLE, ref, line, file);
  env->DeleteGlobalRef(ref);
}

}  // namespace VKKRNJNI
