/*
 * Resizes blocks through the kernel allocator and frees the old block when that fails; the zeroing
 * form builds on the plain one and clears just the added bytes.
 */
#include "MemMgmnt.h"

#include <cstring>

#include "vkkrn.h"

void* MemMgmnt_Realloc(void* block, size_t newSize) {
  void* grown = V_LocalRealloc(block, newSize, VK_SRC);
  if (!grown && block) V_LocalFree(block, VK_SRC);
  return grown;
}

void* MemMgmnt_ReallocZero(void* block, size_t newSize, size_t oldSize, int zero) {
  void* grown = MemMgmnt_Realloc(block, newSize);
  if (grown && zero && newSize > oldSize) std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
  return grown;
}
