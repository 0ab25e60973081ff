/* Library loader by identifier and key, dlopen shims, module glue and the
 * cleanup registry. */
#ifndef VKKRN_LOADER_H
#define VKKRN_LOADER_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"

/* Windows-style loading by file name. A bare name is searched beside
 * libvkkrn.so, on the library path, then by the dynamic loader. */
VK_API(void*) LoadLibrary(const char* fileName);
VK_API(void*) LoadLibraryA(const char* fileName);
VK_API(void*) GetProcAddress(void* module, const char* name);
VK_API(int) FreeLibrary(void* module);
/* Path of a module handle, or of the module holding an address (pass the
 * address of one of your own functions), or of the executable for null.
 * Answers the length copied (truncated to size - 1), 0 on failure. */
VK_API(uint32_t) GetModuleFileName(void* moduleOrAddress, char* buffer, uint32_t size);

/* Extra folders searched before the dynamic loader (":"-separated; null
 * clears). The VK_LIBRARY_PATH environment variable is the default. */
VK_API(int) V_SetLibraryPath(const char* folders);
/* File name the loader uses for an identifier or key (either may be 0/null). */
VK_API(int) V_GetLibraryFileName(int libraryId, const char* key, char* buffer, uint32_t size);

#ifdef __cplusplus
/* One binding to a library of the toolkit. LoadLib answers 1 or 0 (so both
 * "== 1" and "!" callers work); the flag argument (-1 or 0) is accepted and
 * ignored. Not locked: callers guard each loader with their own mutex. */
class VK_EXPORT V_DllLoader {
 public:
  V_DllLoader();
  ~V_DllLoader();
  V_DllLoader(const V_DllLoader&) = delete;
  V_DllLoader& operator=(const V_DllLoader&) = delete;
  int LoadLib(int libraryId, int flags, const char* key);
  /* Loads a library by file name (path or bare name). */
  int LoadLibByName(const char* fileName);
  bool IsLoaded() const;
  int AddFunction(const char* name);
  bool IsFunctionOk(const char* name) const;
  void* GetFunction(const char* name) const;
  void Unload();

 private:
  struct Impl;
  Impl* m_impl;
};
#endif

/* Kernel dispatch table: one 32-bit word (60) then seven function pointers.
 * Only entry 0 is used: the notification entry. */
#define VK_KRN_DISPATCH_SIZE 60
#pragma pack(push, 1)
typedef struct VK_KRN_DISPATCH {
  uint32_t uStructSize;
  void* pfn[7];
} VK_KRN_DISPATCH;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(VK_KRN_DISPATCH) == 60, "dispatch table is 60 bytes");
static_assert(offsetof(VK_KRN_DISPATCH, pfn) == 4, "entry 0 at 4");
static_assert(offsetof(VK_KRN_DISPATCH, pfn) + 6 * sizeof(void*) == 52, "entry 6 at 52");
#endif

/* Notification entry (dispatch entry 0). Code 1 = the module is unloading:
 * its cleanup functions run now (latest first) and are dropped. Callers pass 5
 * or 6 arguments; the sixth is not read. */
typedef intptr_t (*VK_KRN_NOTIFY)(uint32_t moduleId, intptr_t a, intptr_t b, intptr_t c,
                                  int code, intptr_t argument);
VK_API(intptr_t) V_KrnNotify(uint32_t moduleId, intptr_t a, intptr_t b, intptr_t c, int code,
                             intptr_t argument);
/* Fills table (size must be 60): entry 0 = V_KrnNotify, others null. */
VK_API(int) V_GetKrnDispatch(VK_KRN_DISPATCH* table, uint32_t size);
/* A module's VORK_Load passes its own address and its five arguments: the
 * kernel notes the module and answers 1. */
VK_API(intptr_t) V_GetVorkLoadFunction(void* vorkLoad, intptr_t a, intptr_t b, intptr_t c,
                                       intptr_t d, intptr_t e);

/* Cleanup registry: run latest first at V_KernelCleanup and at process exit.
 * Functions without arguments may be registered too. */
typedef void (*VK_CLEANUP_FUNCTION)(void* argument1, void* argument2);
VK_API(int) V_RegisterCleanupFunction(uint32_t moduleId, VK_CLEANUP_FUNCTION function,
                                      void* argument1, void* argument2);
/* Runs and drops every registered cleanup; answers how many ran. */
VK_API(int) V_KernelCleanup(void);
VK_API(int) V_GetCleanupCount(void);

#endif
