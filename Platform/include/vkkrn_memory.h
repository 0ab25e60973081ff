/* Kernel memory: blocks carrying the caller's source line and file, the
 * Windows-style global/handle family, memory accounting with a settable limit
 * and the resource tracker that tests use to prove nothing leaked. */
#ifndef VKKRN_MEMORY_H
#define VKKRN_MEMORY_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"

/* Kernel object handle (events, mappings, threads, global blocks). Never 0
 * when valid. */
typedef void* VKHANDLE;
/* Redirected file handle: pointer-sized; a valid one is never 0 or -1. */
typedef intptr_t VKRHANDLE;
#define VK_INVALID_RHANDLE ((VKRHANDLE)-1)

/* Every kernel block (local, global, handle, buffer) comes from one
 * allocator, so any of the free calls below releases any of them. */
VK_API(void*) V_LocalAlloc(size_t count, size_t elementSize, int line, const char* file);
VK_API(void*) V_LocalAllocInit(size_t count, size_t elementSize, int line, const char* file);
/* Null keeps the old block owned by the caller. A null block allocates. */
VK_API(void*) V_LocalRealloc(void* block, size_t newSize, int line, const char* file);
/* The part beyond oldSize is zero-filled. */
VK_API(void*) V_LocalReallocInit(void* block, size_t oldSize, size_t newSize, int line,
                                 const char* file);
VK_API(void) V_LocalFree(void* block, int line, const char* file);
/* Bytes usable at a kernel block, 0 for null. */
VK_API(size_t) V_LocalSize(const void* block);

#define VK_GMEM_MOVEABLE 0x0002u
#define VK_GMEM_ZEROINIT 0x0040u
/* Global blocks never move: the handle is the block address, lock returns it. */
VK_API(VKHANDLE) V_GlobalAlloc(uint32_t flags, size_t size);
VK_API(void*) V_GlobalAllocInit(size_t size, int line, const char* file);
VK_API(void) V_GlobalFree(void* block);
VK_API(void*) WinGlobalLock(VKHANDLE block);
VK_API(int) WinGlobalUnlock(VKHANDLE block);
VK_API(void*) V_OsLockHandle(VKHANDLE block);
VK_API(void) V_OsFreeHandle(VKHANDLE block);
VK_API(void) V_FreeBuffer(void* buffer);

/* V_ManageMemory requests. Answer 1 = granted; VK_ERR_MEMORY_LIMIT when the
 * limit would be passed. Request 3 never takes the reservation below zero. */
#define VK_MEM_RESERVE 2
#define VK_MEM_RELEASE 3
#define VK_MEM_REPORT_FAILURE 5
VK_API(int) V_ManageMemory(int request, intptr_t size, intptr_t reserved);
/* Limit on kernel blocks plus reservations; 0 = no limit. Returns 1. */
VK_API(int) V_SetMemoryLimit(int64_t bytes);
VK_API(int64_t) V_GetMemoryLimit(void);
/* The limit when one is set, else physical memory. Argument ignored (-1). */
VK_API(int64_t) V_IntGetMaximumConventionalMemorySize(int reserved);
/* Live kernel blocks and their bytes; reservations made with request 2. */
VK_API(int64_t) V_GetMemoryBlockCount(void);
VK_API(int64_t) V_GetMemoryInUse(void);
VK_API(int64_t) V_GetMemoryReserved(void);

/* Resource tracker kinds. */
#define VK_RESOURCE_HANDLE 3  /* file or global handle, palette, GDI-like object */
#define VK_RESOURCE_OBJECT 4  /* object deleted through its virtual destructor */
#define VK_RESOURCE_ARRAY 5   /* array */
/* Registering an object again keeps one entry (latest line and file). Remove
 * answers 1, or 0 when the object was not registered under that kind. */
VK_API(int) V_ResourceAdd(int kind, const void* object, int line, const char* file);
VK_API(int) V_ResourceRemove(int kind, const void* object, int line, const char* file);
/* Live entries of one kind, or of every kind when kind is 0. */
VK_API(int64_t) V_ResourceCount(int kind);
/* Writes the live entries of kind (0 = all) to stderr; returns their count. */
VK_API(int64_t) V_ResourceDump(int kind);

#endif
