#ifndef ENGINE_QSORT_H
#define ENGINE_QSORT_H

#include <stddef.h>
#include <stdint.h>

typedef int (*ENGINE_COMPARE)(const void* a, const void* b);

// In-place, not stable; does nothing for a null base or comparator, a zero
// element size, or fewer than two elements.
void engine_qsort(void* base, size_t count, size_t size, ENGINE_COMPARE compare);
void swap_entries(void* base, size_t size, size_t i, size_t j);

#endif
