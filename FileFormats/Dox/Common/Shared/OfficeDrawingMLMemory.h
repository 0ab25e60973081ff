// Zero-filled records of the DrawingML reader, from the kernel allocator and
// registered with its resource list while they live.
#ifndef VK_OFFICE_DRAWING_ML_MEMORY_H
#define VK_OFFICE_DRAWING_ML_MEMORY_H

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "KernelAlloc.h"
#include "vkexport.h"
#include "vkkrn_memory.h"

template <typename T>
T* OfficeDml_New(size_t count = 1) {
  if (count == 0) count = 1;
  void* block = V_LocalAllocInit(count, sizeof(T), VK_SRC);
  if (block != nullptr) V_ResourceAdd(kKernelResourceArray, block, VK_SRC);
  return static_cast<T*>(block);
}

// Frees and clears the slot; null is ignored.
template <typename T>
void OfficeDml_Delete(T** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  V_ResourceRemove(kKernelResourceArray, *slot, VK_SRC);
  V_LocalFree(*slot, VK_SRC);
  *slot = nullptr;
}

// Attributes read as C numbers, clamped to 32 bits; missing ones read 0.
int32_t OfficeDml_IntAttribute(const char* text);
double OfficeDml_DoubleAttribute(const char* text);
int32_t OfficeDml_BoolAttribute(const char* text);
int32_t OfficeDml_Int(pugi::xml_node node, const char* name);
int32_t OfficeDml_Bool(pugi::xml_node node, const char* name);
double OfficeDml_Double(pugi::xml_node node, const char* name);
double OfficeDml_Percent(pugi::xml_node node, const char* name);

#endif
