// The small glue every library of the system carries: the entry through which
// the kernel's loader enters the module, the registration of process-wide
// cleanup, a private copy of the kernel's dispatch table and the notice to the
// kernel when the module is unloaded. Plus the tracked-object helpers.
#ifndef VK_COMMON_MODULEGLUE_H
#define VK_COMMON_MODULEGLUE_H

#include <cstdint>
#include <new>
#include <utility>

#include "vkkrn_loader.h"
#include "vkkrn_memory.h"

extern "C" {
// Exported by every library that links the common code.
VK_EXPORT intptr_t VORK_Load(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f);
VK_EXPORT int RegisterCleanupFunction(uint32_t identifier, VK_CLEANUP_FUNCTION function, void* argument1,
                                      void* argument2);

// The same entries under module-private names: the module's own code calls
// these, so another library's exports can never stand in for them.
intptr_t Module_VorkLoad(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f);
int Module_RegisterCleanup(uint32_t identifier, VK_CLEANUP_FUNCTION function, void* argument1, void* argument2);
}

// The identifier of the first RegisterCleanupFunction call (0 before it).
uint32_t Module_Identifier();
// This module's copy of the kernel dispatch table.
const VK_KRN_DISPATCH* Module_DispatchTable();
// Clears the table; registered with the kernel's cleanup.
void KernelDispatch_Reset(void* argument1, void* argument2);
// What the module destructor does at unload; callable by tests.
void Module_NotifyUnload();
// Cleanup callback for a lazily created pthread mutex: nothing without a
// mutex; without a flag it destroys the mutex; with one, only while the flag
// (a 32-bit word) is set, which it then clears.
void DestroyMutexCallback(void* mutex, void* createdFlag);

// Objects live registered with the kernel's resource tracker: kind 4 for
// objects destroyed through their virtual destructor, kind 5 for arrays.
template <typename T, typename... Args>
T* NewTrackedObject(int line, const char* file, Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object) V_ResourceAdd(VK_RESOURCE_OBJECT, object, line, file);
  return object;
}

template <typename T>
void DeleteTrackedObject(int line, const char* file, T* object) {
  if (!object) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, object, line, file);
  delete object;
}

template <typename T>
T* NewTrackedArray(int line, const char* file, size_t count) {
  T* array = new (std::nothrow) T[count]();
  if (array) V_ResourceAdd(VK_RESOURCE_ARRAY, array, line, file);
  return array;
}

template <typename T>
void FreeTrackedArray(int line, const char* file, T* array) {
  if (!array) return;
  V_ResourceRemove(VK_RESOURCE_ARRAY, array, line, file);
  delete[] array;
}

#endif
