/*
 * Hands out zero-filled blocks from the kernel's local allocator and grows the arrays of the
 * document model. The typed growers pass their element size and steps to RtfArray_Grow, which
 * works out the new capacity, reallocates and adds the new bytes to the caller's memory counter.
 * That counter in turn decides when the growth step shrinks. Sections and plain buffers follow
 * rules of their own and are not counted. A request that fails gets its status from RtfMem_Failed,
 * and the caller's pointer and capacity then stay as they were.
 */
#include "RtfMemory.h"

#include <climits>

#include "RtfModel.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {
const char kSource[] = "RtfAllocDealloc";

// Without a counter there is no pressure, and a counter of -1 means constant pressure. Otherwise
// both comparisons turn true at exactly 50000000.
bool UnderPressure(const int32_t* counter, bool tabStops) {
  if (!counter) return false;
  if (*counter == -1) return true;
  return tabStops ? *counter >= kRtfMemoryPressure : *counter > kRtfMemoryPressure - 1;
}

void Count(int32_t* counter, int64_t bytes) {
  // A counter of -1 is a setting, not a sum, so it must not be added to. Counting also stops once
  // the threshold is passed, since UnderPressure can no longer change its answer.
  if (!counter || *counter == -1 || *counter > kRtfMemoryPressure) return;
  // The sum is taken in 64 bits, so a huge growth is clamped below INT32_MAX instead of wrapping
  // to a negative count.
  const int64_t sum = static_cast<int64_t>(*counter) + bytes;
  *counter = sum > INT32_MAX - 1 ? INT32_MAX - 1 : static_cast<int32_t>(sum);
}
}  // namespace

int RtfMem_Failed(size_t size) {
  const int answer = V_ManageMemory(5, static_cast<intptr_t>(size), 0);
  return answer == 1 ? VK_ERR_NO_MEMORY : answer;
}

// An empty request still gets one byte, so null means failure and nothing else.
void* RtfMem_Alloc(size_t size, int line) { return V_LocalAllocInit(1, size ? size : 1, line, kSource); }

void RtfMem_Free(void* block, int line) {
  if (block) V_LocalFree(block, line, kSource);
}

int RtfArray_Grow(void** array, size_t elementSize, int32_t index, int32_t* capacity, int32_t* counter,
                  int32_t first, int32_t step, int32_t pressureStep, bool tabStopPressure) {
  if (!array || !capacity) return VK_ERR_INVALID_PARAMETER;
  if (index < 0) index = 0;
  // With a capacity of 5, index 3 returns here, while index 4 grows the array because no free
  // entry would remain behind it.
  if (*array && index < *capacity - 1) return VK_SUCCESS;
  const int32_t grow = UnderPressure(counter, tabStopPressure) ? pressureStep : step;
  // Row cells at capacity 5 asked for index 4 grow to 10, or to 8 under pressure. `first` counts
  // only while there is no array yet.
  int64_t wanted = *array ? static_cast<int64_t>(*capacity) + grow : first;
  // One entry always stays free behind the one asked for.
  if (wanted < static_cast<int64_t>(index) + 2) wanted = static_cast<int64_t>(index) + 2;
  // Bounds the entry count and keeps the byte product below from overflowing. SIZE_MAX is reported
  // because the true size may not be representable.
  if (wanted > INT32_MAX / 2 || static_cast<uint64_t>(wanted) > SIZE_MAX / elementSize)
    return RtfMem_Failed(SIZE_MAX);
  const size_t bytes = static_cast<size_t>(wanted) * elementSize;
  void* grown;
  if (!*array) {
    grown = V_LocalAllocInit(1, bytes, __LINE__, kSource);
  } else {
    // Unused entries have to read as zero: the model frees items, runs and cells up to the
    // capacity, not the count.
    grown = V_LocalReallocInit(*array, static_cast<size_t>(*capacity) * elementSize, bytes, __LINE__, kSource);
  }
  if (!grown) return RtfMem_Failed(bytes);
  // Just the added entries are counted, so repeated growth does not count the old ones again.
  const int64_t added = wanted - (*array ? *capacity : 0);
  Count(counter, added * static_cast<int64_t>(elementSize));
  *array = grown;
  *capacity = static_cast<int32_t>(wanted);
  return VK_SUCCESS;
}

int RtfArray_GrowContentItems(RtfContentItem** items, int32_t index, int32_t* capacity, int32_t* counter,
                              int32_t step) {
  if (!items) return VK_ERR_INVALID_PARAMETER;
  return RtfArray_Grow(reinterpret_cast<void**>(items), sizeof(RtfContentItem), index, capacity, counter, step, step,
                       3, false);
}

// Without pressure the capacity runs 4, 8, 16, 32, 64, 114, 164, 214, 267 as runs are appended one
// at a time.
int RtfArray_GrowRuns(RtfRun** runs, int32_t index, int32_t* capacity, int32_t* counter) {
  if (!runs || !capacity) return VK_ERR_INVALID_PARAMETER;
  // A run carries its whole character record: most paragraphs hold a few
  // runs, so the array starts small and doubles up to steps of 50; past 200
  // it grows by a quarter, so a paragraph of 10^5 runs is not copied
  // quadratically (steps of 50 took minutes).
  const int32_t step =
      *runs ? (*capacity < 4 ? 4 : (*capacity > 50 ? (*capacity > 200 ? *capacity / 4 : 50) : *capacity)) : 4;
  return RtfArray_Grow(reinterpret_cast<void**>(runs), sizeof(RtfRun), index, capacity, counter, 4, step, 3, false);
}

int RtfArray_GrowRowCells(RtfTableCell** cells, int32_t index, int32_t* capacity, int32_t* counter) {
  if (!cells) return VK_ERR_INVALID_PARAMETER;
  return RtfArray_Grow(reinterpret_cast<void**>(cells), sizeof(RtfTableCell), index, capacity, counter, 5, 5, 3,
                       false);
}

int RtfArray_GrowCellDefs(RtfCellProps** cells, int32_t index, int32_t* capacity, int32_t* counter) {
  if (!cells || !capacity) return VK_ERR_INVALID_PARAMETER;
  // A far index is reached in one growth: capacity 5 and index 20 give a step of 15, so 20
  // entries, which RtfArray_Grow raises to 22.
  const int32_t first = index > 5 ? index : 5;
  const int32_t beyond = index - *capacity;
  const int32_t step = beyond > 5 ? beyond : 5;
  return RtfArray_Grow(reinterpret_cast<void**>(cells), sizeof(RtfCellProps), index, capacity, counter, first, step,
                       3, false);
}

int RtfArray_GrowTabStops(RtfTabStop** stops, int32_t index, int32_t* capacity, int32_t* counter) {
  if (!stops) return VK_ERR_INVALID_PARAMETER;
  return RtfArray_Grow(reinterpret_cast<void**>(stops), sizeof(RtfTabStop), index, capacity, counter, 5, 5, 3, true);
}

int RtfArray_GrowSections(RtfSection** sections, int32_t count, int32_t* capacity) {
  if (!sections || !capacity) return VK_ERR_INVALID_PARAMETER;
  if (count < 0) count = 0;
  // `count` is the number of sections in use, so entry `count` is the one needed and no spare is
  // kept behind it. The capacity runs 1, 2, 4, 8.
  if (*sections && count < *capacity) return VK_SUCCESS;
  const int64_t wanted = *sections ? (static_cast<int64_t>(*capacity) * 2 > count + 1 ? *capacity * 2LL : count + 1LL)
                                   : 1;
  if (wanted > INT32_MAX / 2) return RtfMem_Failed(SIZE_MAX);
  const size_t bytes = static_cast<size_t>(wanted) * sizeof(RtfSection);
  void* grown = *sections ? V_LocalReallocInit(*sections, static_cast<size_t>(*capacity) * sizeof(RtfSection),
                                               bytes, __LINE__, kSource)
                          : V_LocalAllocInit(1, bytes, __LINE__, kSource);
  if (!grown) return RtfMem_Failed(bytes);
  *sections = static_cast<RtfSection*>(grown);
  *capacity = static_cast<int32_t>(wanted);
  return VK_SUCCESS;
}

int RtfArray_GrowBuffer(void** buffer, int32_t index, size_t elementSize) {
  if (!buffer || elementSize == 0) return VK_ERR_INVALID_PARAMETER;
  if (index < 0) index = 0;
  // No capacity is kept, so an existing buffer is reallocated at each call to exactly index + 1
  // elements, and a smaller index shrinks it.
  const size_t bytes = (static_cast<size_t>(index) + 1) * elementSize;
  void* grown = *buffer ? V_LocalRealloc(*buffer, bytes, __LINE__, kSource)
                        : V_LocalAllocInit(1, bytes, __LINE__, kSource);
  if (!grown) return RtfMem_Failed(bytes);
  *buffer = grown;
  return VK_SUCCESS;
}

// A null block makes this a fresh, zero-filled allocation. A newSize of 0 leaves a one-byte block
// and does not free it.
void* RtfMem_Realloc(void* block, size_t newSize, int line) {
  if (!block) return V_LocalAllocInit(1, newSize ? newSize : 1, line, kSource);
  return V_LocalRealloc(block, newSize ? newSize : 1, line, kSource);
}
