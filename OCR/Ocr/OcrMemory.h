// Kernel allocations of the OCR library and the resource-tracker kinds of
// its heap objects.
#ifndef VKOCR_OCRMEMORY_H
#define VKOCR_OCRMEMORY_H

#include <cstring>
#include <new>

#include "vkkrn_memory.h"

namespace vkocr {

enum { kTrackedObject = 4, kTrackedArray = 5 };

#define OCR_ALLOC(count, size) V_LocalAlloc((count), (size), __LINE__, __FILE__)
#define OCR_ALLOC_ZERO(count, size) V_LocalAllocInit((count), (size), __LINE__, __FILE__)
#define OCR_FREE(block) V_LocalFree((block), __LINE__, __FILE__)

// Creates a tracked heap object; null when there is no memory.
template <typename T, typename... Args>
T* NewTracked(int line, const char* file, Args&&... args) {
  T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
  if (object) V_ResourceAdd(kTrackedObject, object, line, file);
  return object;
}

template <typename T>
void DeleteTracked(int line, const char* file, T* object) {
  if (!object) return;
  V_ResourceRemove(kTrackedObject, object, line, file);
  delete object;
}

// An array of count objects, tracked as an array; the count is kept in front
// of the first element by the array allocation itself.
template <typename T>
T* NewTrackedArray(int line, const char* file, size_t count) {
  T* array = new (std::nothrow) T[count];
  if (array) V_ResourceAdd(kTrackedArray, array, line, file);
  return array;
}

}  // namespace vkocr

#endif
