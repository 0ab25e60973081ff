// Arrays of plain records on the kernel allocator, registered with the
// kernel's resource list (kind 5) while they live.
#ifndef VK_XLX_XLSXTRACKED_H
#define VK_XLX_XLSXTRACKED_H

#include <cstddef>

#include "vkkrn_memory.h"

template <typename T>
T* XlsxArray_New(int line, const char* file, size_t count) {
  if (count == 0) return nullptr;
  T* array = static_cast<T*>(V_LocalAllocInit(count, sizeof(T), line, file));
  if (array) V_ResourceAdd(VK_RESOURCE_ARRAY, array, line, file);
  return array;
}

template <typename T>
void XlsxArray_Free(int line, const char* file, T** array) {
  if (!array || !*array) return;
  V_ResourceRemove(VK_RESOURCE_ARRAY, *array, line, file);
  V_LocalFree(*array, line, file);
  *array = nullptr;
}

#endif
