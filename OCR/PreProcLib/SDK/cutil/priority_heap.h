// Fixed-capacity min-heap keyed by a float; entries numbered from 1.
#ifndef ENGINE_PRIORITY_HEAP_H
#define ENGINE_PRIORITY_HEAP_H

#include <stdint.h>

struct sdk_instance;

struct HEAPENTRY {
  float key;
  void* data;
};

struct HEAP {
  int32_t capacity;
  int32_t next_index;  // 1 when empty
  HEAPENTRY entries[1];  // entries[1 .. capacity]; [0] unused
};

int MakeHeap(int32_t capacity, HEAP** out);  // 1, 2, or -13 for a negative capacity
// 1; -1527 when the heap is full (the entry is not stored and the instance
// records the code too).
int HeapPush(sdk_instance* instance, HEAP* heap, void* data, float key);
int HeapStore(sdk_instance* instance, HEAP* heap, const HEAPENTRY* entry);
int HeapPop(HEAP* heap, float* key, void** data);  // 0, or -1 when empty
int GetTopOfHeap(HEAP* heap, HEAPENTRY* entry);
int HeapPopLargest(HEAP* heap, float* key, void** data);
void FreeHeapData(HEAP* heap, void (*destructor)(void*));
void FreeHeap(HEAP* heap);
inline int32_t HeapSize(const HEAP* heap) { return heap->next_index - 1; }

#endif
