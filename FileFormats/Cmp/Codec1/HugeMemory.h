/* Huge memory: a byte range kept as an ordinary block when it fits the
 * window limit, else in a file mapping (anonymous, or over a temporary file
 * that is deleted once open) of which one window is mapped at a time. The
 * plug-in exports these functions for other libraries. */
#ifndef VK_CMP_HUGEMEMORY_H
#define VK_CMP_HUGEMEMORY_H

#include <stdint.h>

#include "vkexport.h"
#include "vkkrn_memory.h"

struct HugeMemory {
  uint32_t Mapped;
  void* Data;
  uint64_t Size;
  uint32_t OwnsData;
  VKHANDLE Mapping;
  uint64_t ViewOffset;
  uint64_t ViewSize;
  uint32_t Granularity;
  int64_t File;
  uint64_t WindowLimit;
};
typedef HugeMemory* HugeMemoryHandle;

extern "C" {
VK_EXPORT HugeMemoryHandle V_AllocHugeMemory(uint64_t size, uint64_t windowLimit);
VK_EXPORT void V_FreeHugeMemory(HugeMemoryHandle handle);
/* 1 with a pointer to the byte at offset, valid for length bytes, and the
 * bytes valid from there (available may be null); -814 null handle, -13
 * offset + length past the size, -1 no window. */
VK_EXPORT int V_AccessHugeMemory(HugeMemoryHandle handle, void** pointer, uint64_t offset, uint64_t length,
                                 uint64_t* available);
VK_EXPORT int V_ZeroHugeMemory(HugeMemoryHandle handle, uint64_t offset, uint64_t length);
}

/* The codec's own access: the pointer, or null on any failure. */
void* HugeMemoryAt(HugeMemoryHandle handle, int64_t offset, int64_t length);
/* The byte at offset where it can be reached without moving the mapped
 * window, else null (for prefetching). */
const void* HugeMemoryPeek(HugeMemoryHandle handle, int64_t offset);
/* Tests: 0 makes allocations skip the anonymous mapping (the temporary-file
 * path); 1 restores it. */
void HugeMemoryAllowAnonymous(int allow);
/* The kernel's V_ManageMemory (the plug-in exports a dummy of that name). */
int KernelManageMemory(int request, intptr_t size, intptr_t reserved);

#endif
