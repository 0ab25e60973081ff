// Growth of the text code's arrays through the kernel allocator.
#ifndef VK_PPX_MEMMGMNT_H
#define VK_PPX_MEMMGMNT_H

#include <cstddef>

// The block grown (or shrunk) to newSize bytes; null when that fails, and
// then an existing block has been freed.
void* MemMgmnt_Realloc(void* block, size_t newSize);
// As MemMgmnt_Realloc; with zero set the bytes from oldSize on are zeroed.
void* MemMgmnt_ReallocZero(void* block, size_t newSize, size_t oldSize, int zero);

#endif
