// Memory of the RTF model: zero-filled kernel blocks, the report of a failed
// request to the kernel's memory manager, and the growable arrays whose steps
// shrink once the document has used much memory (its memory counter).
#ifndef VK_RTF_RTFMEMORY_H
#define VK_RTF_RTFMEMORY_H

#include <cstddef>
#include <cstdint>

constexpr int32_t kRtfMemoryPressure = 50000000;
// Source name of the document and cache block in the resource tracker.
constexpr char kRtfTrackName[] = "Rtf";

// The status of a failed request of `size` bytes: -1 when the kernel's
// memory manager answers 1, else its answer.
int RtfMem_Failed(size_t size);
void* RtfMem_Alloc(size_t size, int line);  // zero-filled; null on failure
void RtfMem_Free(void* block, int line);

template <typename T>
T* RtfMem_New(int line) {
  return static_cast<T*>(RtfMem_Alloc(sizeof(T), line));
}

struct RtfContentItem;
struct RtfRun;
struct RtfTableCell;
struct RtfCellProps;
struct RtfTabStop;
struct RtfSection;

// Each makes entry `index` usable with one entry free behind it; 1, -13 for
// a missing reference, or the failure status (the array is then unchanged).
int RtfArray_GrowContentItems(RtfContentItem** items, int32_t index, int32_t* capacity, int32_t* counter,
                              int32_t step);
int RtfArray_GrowRuns(RtfRun** runs, int32_t index, int32_t* capacity, int32_t* counter);
int RtfArray_GrowRowCells(RtfTableCell** cells, int32_t index, int32_t* capacity, int32_t* counter);
int RtfArray_GrowCellDefs(RtfCellProps** cells, int32_t index, int32_t* capacity, int32_t* counter);
int RtfArray_GrowTabStops(RtfTabStop** stops, int32_t index, int32_t* capacity, int32_t* counter);
// Room for count + 1 sections; the caller then counts the new one. The
// capacity doubles, so many sections cost linear time.
int RtfArray_GrowSections(RtfSection** sections, int32_t count, int32_t* capacity);
// A buffer of (index + 1) elements of elementSize bytes.
int RtfArray_GrowBuffer(void** buffer, int32_t index, size_t elementSize);

// The shared rule behind the families above (exposed for tests).
int RtfArray_Grow(void** array, size_t elementSize, int32_t index, int32_t* capacity, int32_t* counter,
                  int32_t first, int32_t step, int32_t pressureStep, bool tabStopPressure);

// Grows a block to newSize bytes keeping its contents (the growth is not
// cleared); null on failure, the old block staying valid.
void* RtfMem_Realloc(void* block, size_t newSize, int line);

#endif
