// Blocks of the kernel allocator for the font tables' arrays.
#ifndef VK_DOCWRT_TTF_TTFMEMORY_H
#define VK_DOCWRT_TTF_TTFMEMORY_H

#include <cstdint>

#include "vkkrn_memory.h"

// count elements (at least one, so an empty table still has a block).
template <typename T>
T* TtfAlloc(uint32_t count) {
  return static_cast<T*>(V_LocalAlloc(count ? count : 1, sizeof(T), VK_SRC));
}

inline void TtfFree(void* block) {
  if (block) V_LocalFree(block, VK_SRC);
}

#endif
