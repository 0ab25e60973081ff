/*
 * Keeps a binary min-heap in one malloc'd block, where the parent of entry i is i / 2 and its
 * children are 2i and 2i + 1. next_index is the first free slot, so the live entries are 1 to
 * next_index - 1. Push and pop carry a hole along one path and write the moving entry once, which
 * keeps a parent's key no larger than its children's.
 */
#include "cutil/priority_heap.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

int MakeHeap(int32_t capacity, HEAP** out) {
  if (!out || capacity < 0) return VK_ERR_INVALID_PARAMETER;
  // HEAP already holds one entry, the unused slot 0, so adding capacity more makes
  // entries[capacity] valid.
  size_t bytes = sizeof(HEAP) + sizeof(HEAPENTRY) * static_cast<size_t>(capacity);
  // Not zeroed: an entry is read only once pushed (below next_index), and
  // the seam and state queues are made by the thousand.
  auto* heap = static_cast<HEAP*>(malloc(bytes));
  if (!heap) return ENGINE_NO_MEMORY;
  heap->capacity = capacity;
  heap->next_index = 1;
  *out = heap;
  return ENGINE_OK;
}

int HeapPush(sdk_instance* instance, HEAP* heap, void* data, float key) {
  if (!heap) return VK_ERR_INVALID_PARAMETER;
  if (heap->next_index > heap->capacity) {
    sdk_set_instance_error(instance, ENGINE_HEAP_FULL, L"priority heap is full");
    return ENGINE_HEAP_FULL;
  }
  int32_t hole = heap->next_index++;
  // With keys 2 and 5 stored, pushing 1 opens hole 3, moves the 2 down from slot 1 and lands
  // there.
  while (hole > 1 && key < heap->entries[hole / 2].key) {
    heap->entries[hole] = heap->entries[hole / 2];
    hole /= 2;
  }
  heap->entries[hole].key = key;
  heap->entries[hole].data = data;
  return ENGINE_OK;
}

int HeapStore(sdk_instance* instance, HEAP* heap, const HEAPENTRY* entry) {
  if (!entry) return VK_ERR_INVALID_PARAMETER;
  return HeapPush(instance, heap, entry->data, entry->key);
}

// Success is 0 here, not ENGINE_OK as in HeapPush.
int HeapPop(HEAP* heap, float* key, void** data) {
  if (!heap || heap->next_index <= 1) return ENGINE_EMPTY;
  if (key) *key = heap->entries[1].key;
  if (data) *data = heap->entries[1].data;
  int32_t last = --heap->next_index;
  HEAPENTRY moving = heap->entries[last];
  int32_t hole = 1;
  int32_t child;
  // Popping from 1, 4, 2, 5 leaves 5 to place: the smaller child 2 moves up and 5 ends in slot 3,
  // giving 2, 4, 5.
  while ((child = hole * 2) < last) {
    if (child + 1 < last && heap->entries[child + 1].key < heap->entries[child].key) ++child;
    if (moving.key <= heap->entries[child].key) break;
    heap->entries[hole] = heap->entries[child];
    hole = child;
  }
  heap->entries[hole] = moving;
  return 0;
}

// Removes the entry as well as reporting it.
int GetTopOfHeap(HEAP* heap, HEAPENTRY* entry) {
  if (!entry) return VK_ERR_INVALID_PARAMETER;
  return HeapPop(heap, &entry->key, &entry->data);
}

int HeapPopLargest(HEAP* heap, float* key, void** data) {
  if (!heap || heap->next_index <= 1) return ENGINE_EMPTY;
  int32_t last = --heap->next_index;
  int32_t count = last;
  int32_t best = 1;
  // The largest key sits in a leaf, and leaves start at count / 2 + 1, so the upper half is not
  // scanned.
  for (int32_t i = last; i >= count / 2 + 1; --i)
    if (heap->entries[i].key > heap->entries[best].key) best = i;
  if (key) *key = heap->entries[best].key;
  if (data) *data = heap->entries[best].data;
  if (best != last) {
    HEAPENTRY moving = heap->entries[last];
    int32_t hole = best;
    // The freed slot is a leaf, so the moved entry can only need to rise.
    while (hole > 1 && moving.key < heap->entries[hole / 2].key) {
      heap->entries[hole] = heap->entries[hole / 2];
      hole /= 2;
    }
    heap->entries[hole] = moving;
  }
  return 0;
}

// Popping hands the data to the destructor in ascending key order.
void FreeHeapData(HEAP* heap, void (*destructor)(void*)) {
  if (!heap) return;
  void* data;
  while (HeapPop(heap, nullptr, &data) == 0)
    if (destructor) destructor(data);
  free(heap);
}

void FreeHeap(HEAP* heap) { free(heap); }
