/* Kernel services for JNI bindings: field access by name, strings in real
 * UTF-8 and in 32-bit wide characters, rectangles and points, and global
 * references registered with the resource tracker (kind VK_RESOURCE_HANDLE).
 *
 * Field services take (environment, class, object, field name, ...) and
 * answer 1, or -1 when the class, object or field cannot be had; a failed
 * lookup leaves the JVM's exception pending. The Java rectangle class is
 * "vorksuite/VorkRect" with int fields left, top, right, bottom; the point
 * class "vorksuite/VorkPoint" has int fields x and y. */
#ifndef VKKRN_JNI_H
#define VKKRN_JNI_H

#include <jni.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "vkexport.h"
#include "vkmatrix.h"

#define VK_JNI_RECT_SIGNATURE "Lvorksuite/VorkRect;"

namespace VKKRNJNI {

VK_EXPORT int GetIntField(JNIEnv* env, jclass cls, jobject object, const char* name, jint* value);
VK_EXPORT int GetBooleanField(JNIEnv* env, jclass cls, jobject object, const char* name, jboolean* value);
VK_EXPORT int GetLongField(JNIEnv* env, jclass cls, jobject object, const char* name, jlong* value);
VK_EXPORT int GetFloatField(JNIEnv* env, jclass cls, jobject object, const char* name, jfloat* value);
VK_EXPORT int GetDoubleField(JNIEnv* env, jclass cls, jobject object, const char* name, jdouble* value);
/* A new local reference (null for a null field or a failed lookup). */
VK_EXPORT jobject GetObjectField(JNIEnv* env, jclass cls, jobject object, const char* name, const char* signature);
VK_EXPORT jstring GetStringField(JNIEnv* env, jclass cls, jobject object, const char* name);
VK_EXPORT int GetRectField(JNIEnv* env, jclass cls, jobject object, const char* name, VK_RECT* rect);

VK_EXPORT int SetIntField(JNIEnv* env, jclass cls, jobject object, const char* name, jint value);
VK_EXPORT int SetBooleanField(JNIEnv* env, jclass cls, jobject object, const char* name, jboolean value);
VK_EXPORT int SetLongField(JNIEnv* env, jclass cls, jobject object, const char* name, jlong value);
VK_EXPORT int SetFloatField(JNIEnv* env, jclass cls, jobject object, const char* name, jfloat value);
VK_EXPORT int SetDoubleField(JNIEnv* env, jclass cls, jobject object, const char* name, jdouble value);
/* Narrow texts are UTF-8; a null text stores null. */
VK_EXPORT int SetStringFieldA(JNIEnv* env, jclass cls, jobject object, const char* name, const char* text);
VK_EXPORT int SetStringFieldW(JNIEnv* env, jclass cls, jobject object, const char* name, const wchar_t* text);
VK_EXPORT int SetRectField(JNIEnv* env, jclass cls, jobject object, const char* name, const VK_RECT* rect);
/* A new byte array of size bytes as the field's value. */
VK_EXPORT int SetByteArrayField(JNIEnv* env, jclass cls, jobject object, const char* name, const void* data,
                                size_t size);
/* True when the class has a field of that name and signature; the failed
 * lookup's exception is cleared, as the field is optional. */
VK_EXPORT bool HasField(JNIEnv* env, jclass cls, const char* name, const char* signature);

/* A String field copied as UTF-8 into size bytes, cut at a character
 * boundary and terminated; a null field gives an empty text. */
VK_EXPORT int GetAndCopyStringFieldA(JNIEnv* env, jclass cls, jobject object, const char* name, char* buffer,
                                     size_t size);
/* Bytes of the UTF-8 form of the text (without terminator); -1 for null. */
VK_EXPORT int64_t GetStringLengthA(JNIEnv* env, jstring text);
/* The text as UTF-8 (supplementary characters as 4 bytes, U+0000 ends it),
 * cut at a character boundary to fit size bytes with the terminator. A
 * caller that knows the string's length in UTF-16 units passes it. */
VK_EXPORT int GetStringDataA(JNIEnv* env, jstring text, char* buffer, size_t size, int64_t length = -1);
/* The text as 32-bit characters (surrogate pairs joined), cut to count - 1
 * characters and terminated. */
VK_EXPORT int GetStringDataW(JNIEnv* env, jstring text, wchar_t* buffer, size_t count);
/* A Java string of UTF-8 text (not the JVM's modified form); null on failure. */
VK_EXPORT jstring NewStringA(JNIEnv* env, const char* text);
/* A Java string of length wide characters (-1: up to the terminator). */
VK_EXPORT int WideCharToJString(JNIEnv* env, const wchar_t* text, int64_t length, jstring* result);

VK_EXPORT int ConvertFromVORKRect(JNIEnv* env, jobject rect, VK_RECT* result);
VK_EXPORT int ConvertToVORKRect(JNIEnv* env, const VK_RECT* rect, jobject result);
VK_EXPORT int ConvertFromVORKPoint(JNIEnv* env, jobject point, VK_POINT* result);

/* The method's ID on the object's class, or null (exception pending). */
VK_EXPORT jmethodID GetCallbackMethodID(JNIEnv* env, jobject object, const char* name, const char* signature);

VK_EXPORT jobject newGlobalRef(JNIEnv* env, jobject object, int line, const char* file);
VK_EXPORT void deleteGlobalRef(JNIEnv* env, jobject ref, int line, const char* file);

}  // namespace VKKRNJNI

#endif
