#include "ModuleGlue.h"

#include <pthread.h>

#include <cstring>

// Installs the XML library's allocation hooks (XmlMemory.cpp); referenced here
// so that every module linking the glue gets them before any XML is parsed.
void XmlMemory_Install();

namespace {

// One set per library, no lock: written by the host's first
// RegisterCleanupFunction call, before any filter call, and cleared by the
// kernel's cleanup.
uint32_t g_moduleIdentifier = 0;
VK_KRN_DISPATCH g_dispatch = {};

bool DispatchFilled() { return g_dispatch.pfn[0] != nullptr; }

__attribute__((constructor)) void Module_Load() { XmlMemory_Install(); }

__attribute__((destructor)) void Module_Unload() { Module_NotifyUnload(); }

}  // namespace

extern "C" intptr_t Module_VorkLoad(intptr_t, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f) {
  return V_GetVorkLoadFunction(reinterpret_cast<void*>(&Module_VorkLoad), b, c, d, e, f);
}

extern "C" int Module_RegisterCleanup(uint32_t identifier, VK_CLEANUP_FUNCTION function, void* argument1,
                                      void* argument2) {
  int status = VK_SUCCESS;
  if (!DispatchFilled()) {
    g_moduleIdentifier = identifier;
    V_RegisterCleanupFunction(identifier, KernelDispatch_Reset, nullptr, nullptr);
    status = V_GetKrnDispatch(&g_dispatch, sizeof g_dispatch);
  }
  if (function) status = V_RegisterCleanupFunction(identifier, function, argument1, argument2);
  return status;
}

extern "C" VK_EXPORT intptr_t VORK_Load(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f)
    __attribute__((alias("Module_VorkLoad")));
extern "C" VK_EXPORT int RegisterCleanupFunction(uint32_t identifier, VK_CLEANUP_FUNCTION function,
                                                 void* argument1, void* argument2)
    __attribute__((alias("Module_RegisterCleanup")));

uint32_t Module_Identifier() { return g_moduleIdentifier; }

const VK_KRN_DISPATCH* Module_DispatchTable() { return &g_dispatch; }

void KernelDispatch_Reset(void*, void*) { std::memset(&g_dispatch, 0, sizeof g_dispatch); }

void Module_NotifyUnload() {
  if (!DispatchFilled()) return;
  auto notify = reinterpret_cast<VK_KRN_NOTIFY>(g_dispatch.pfn[0]);
  notify(g_moduleIdentifier, 0, 0, 0, 1, 0);
}

void DestroyMutexCallback(void* mutex, void* createdFlag) {
  if (!mutex) return;
  auto* flag = static_cast<volatile int32_t*>(createdFlag);
  if (flag && !*flag) return;
  pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
  if (flag) *flag = 0;
}
