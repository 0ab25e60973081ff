// A module carrying the same glue as every library of the system, so the
// loader and cleanup tests run against a real dlopen'ed library.
#include <cstring>

#include "vkkrn.h"

namespace {

VK_KRN_DISPATCH g_table;
uint32_t g_moduleId;

void KernelDispatch_Reset(void*, void*) { memset(&g_table, 0, sizeof g_table); }

void ModuleCleanup(void* counter, void*) { ++*static_cast<int*>(counter); }

}  // namespace

extern "C" VK_EXPORT intptr_t VORK_Load(intptr_t, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                        intptr_t e) {
  return V_GetVorkLoadFunction(reinterpret_cast<void*>(&VORK_Load), a, b, c, d, e);
}

extern "C" VK_EXPORT int RegisterCleanupFunction(uint32_t id, VK_CLEANUP_FUNCTION function,
                                                 void* argument1, void* argument2) {
  if (!g_table.pfn[0]) {
    g_moduleId = id;
    V_RegisterCleanupFunction(id, KernelDispatch_Reset, nullptr, nullptr);
    V_GetKrnDispatch(&g_table, sizeof g_table);
  }
  return function ? V_RegisterCleanupFunction(id, function, argument1, argument2) : VK_SUCCESS;
}

extern "C" VK_EXPORT int TestModule_Answer() { return 42; }
extern "C" VK_EXPORT int TestModule_TableFilled() { return g_table.pfn[0] != nullptr; }
extern "C" VK_EXPORT int TestModule_RegisterOwnCleanup(int* counter) {
  return RegisterCleanupFunction(12, ModuleCleanup, counter, nullptr);
}

// Registers straight with the kernel, leaving the dispatch table empty, so the
// module unloads without notice.
extern "C" VK_EXPORT int TestModule_RegisterWithoutGlue(int* counter) {
  return V_RegisterCleanupFunction(13, ModuleCleanup, counter, nullptr);
}

__attribute__((destructor)) static void Module_NotifyUnload() {
  if (g_table.pfn[0])
    reinterpret_cast<VK_KRN_NOTIFY>(g_table.pfn[0])(g_moduleId, 0, 0, 0, 1, 0);
}

// Registers an object under this module's own file name, which goes away
// with the module.
extern "C" VK_EXPORT int TestModule_TrackObject(const void* object) {
  return V_ResourceAdd(VK_RESOURCE_OBJECT, object, __LINE__, __FILE__);
}
