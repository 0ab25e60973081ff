// Growable arrays whose removed slots keep their place, and the block writer.
#include <cstdlib>

#include "VecInternal.h"
#include "vkkrn_memory.h"

// Stores fixed-size elements in one growable block, under indices that survive removals, and
// batches bytes for a callback through a separate buffer. Removal writes the array's empty marker
// over the first four bytes of a slot, which is why the element size is raised to at least 4.
// nSlotsInUse counts removed slots too, while nLive leaves them out. Growth may move the block, so
// a pointer from V_VecArrayGet must not be kept across an add. Resetting forgets the storage
// without freeing it, so whatever owns memory goes through its Free or Close call first.
VK_API(void) V_VecArrayReset(VecArray* a, uint32_t elementSize, uint32_t growStep, uint32_t marker) {
  if (!a) return;
  a->uStructSize = sizeof(VecArray);
  a->nSlotsInUse = 0;
  a->nLive = 0;
  a->nCapacity = 0;
  a->nLastRemoved = -1;
  a->uEmptyMarker = marker;
  if (elementSize) a->uElementSize = elementSize < 4 ? 4 : elementSize;
  if (growStep) a->uGrowStep = growStep;
  a->pStorage = nullptr;
}

VK_API(void) V_VecArrayFree(VecArray* a) {
  if (!a) return;
  V_LocalFree(a->pStorage, VK_SRC);
  V_VecArrayReset(a, a->uElementSize, a->uGrowStep, a->uEmptyMarker);
}

// Grows by one step, or straight to needed when a step falls short: with capacity 100 and step
// 100, asking for 101 gives 200 and asking for 350 gives 350. The sum is done in 64 bits so that
// passing INT32_MAX is caught. On failure the array's fields stay as they were.
bool VecArrayReserve(VecArray* a, int32_t needed) {
  if (needed <= a->nCapacity) return true;
  int64_t step = a->uGrowStep ? a->uGrowStep : 1;
  int64_t cap = static_cast<int64_t>(a->nCapacity) + step;
  if (cap < needed) cap = needed;
  if (cap > INT32_MAX) return false;
  size_t bytes = static_cast<size_t>(cap) * a->uElementSize;
  void* p = V_LocalRealloc(a->pStorage, bytes, VK_SRC);
  if (!p) return false;
  a->pStorage = p;
  a->nCapacity = static_cast<int32_t>(cap);
  return true;
}

// Appends behind the last slot in use and leaves removed slots unfilled, so indices already handed
// out keep their meaning. At most one element's worth of data is copied.
VK_API(int) V_VecArrayAdd(VecArray* a, const void* data, uint32_t length) {
  if (!a || !data) return VK_ERR_INVALID_PARAMETER;
  if (a->nSlotsInUse == INT32_MAX || !VecArrayReserve(a, a->nSlotsInUse + 1)) return VK_ERR_NO_MEMORY;
  int32_t index = a->nSlotsInUse;
  uint8_t* slot = static_cast<uint8_t*>(a->pStorage) + static_cast<size_t>(index) * a->uElementSize;
  std::memcpy(slot, data, length < a->uElementSize ? length : a->uElementSize);
  a->nSlotsInUse++;
  a->nLive++;
  a->nLastRemoved = -1;
  return index;
}

// Puts the element in slot nLive, which is the end of the array while nothing has been removed.
// After V_VecArrayRemoveAll it refills from slot 0, and nSlotsInUse moves only once nLive passes
// it.
VK_API(int) V_VecArrayAddFast(VecArray* a, const void* data, uint32_t length) {
  if (!a || !data) return VK_ERR_INVALID_PARAMETER;
  int32_t index = a->nLive;
  if (index >= a->nCapacity) {
    int64_t cap = static_cast<int64_t>(a->nCapacity) + (a->uGrowStep ? a->uGrowStep : 1);
    if (cap > INT32_MAX) return VK_ERR_NO_MEMORY;
    void* p = V_LocalAlloc(static_cast<size_t>(cap), a->uElementSize, VK_SRC);
    if (!p) return VK_ERR_NO_MEMORY;
    if (a->pStorage) std::memcpy(p, a->pStorage, static_cast<size_t>(a->nCapacity) * a->uElementSize);
    V_LocalFree(a->pStorage, VK_SRC);
    a->pStorage = p;
    a->nCapacity = static_cast<int32_t>(cap);
  }
  uint8_t* slot = static_cast<uint8_t*>(a->pStorage) + static_cast<size_t>(index) * a->uElementSize;
  std::memcpy(slot, data, length < a->uElementSize ? length : a->uElementSize);
  a->nLive = index + 1;
  if (a->nSlotsInUse < a->nLive) a->nSlotsInUse++;
  return index;
}

VK_API(void*) V_VecArrayGet(const VecArray* a, int32_t index) {
  if (!a) return nullptr;
  return VecAt<uint8_t>(*a, index);
}

VK_API(int) V_VecArrayReplace(VecArray* a, const void* data, uint32_t length, int32_t index) {
  if (!a || !data) return VK_ERR_INVALID_PARAMETER;
  void* slot = V_VecArrayGet(a, index);
  if (!slot) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(slot, data, length < a->uElementSize ? length : a->uElementSize);
  return index;
}

VK_API(int) V_VecArrayRemove(VecArray* a, int32_t index) {
  if (!a) return VK_ERR_INVALID_PARAMETER;
  void* slot = V_VecArrayGet(a, index);
  if (!slot) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(slot, &a->uEmptyMarker, 4);
  a->nLastRemoved = index;
  a->nLive--;
  return VK_SUCCESS;
}

VK_API(int) V_VecArrayRemoveAll(VecArray* a) {
  if (!a) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0; i < a->nSlotsInUse; i++) std::memcpy(V_VecArrayGet(a, i), &a->uEmptyMarker, 4);
  a->nLastRemoved = -1;
  a->nLive = 0;
  return VK_SUCCESS;
}

// The old contents of dst are dropped unfreed, so it must own no storage on entry. A nonzero mode
// clones the block with its removed slots, so indices stay valid in the copy. Mode 0 packs the
// live elements: live slots 0 and 2 around a removed slot 1 become 0 and 1.
VK_API(int) V_VecArrayCopy(VecArray* dst, const VecArray* src, int mode) {
  if (!dst || !src) return VK_ERR_INVALID_PARAMETER;
  V_VecArrayReset(dst, src->uElementSize, src->uGrowStep, src->uEmptyMarker);
  if (mode != 0) {
    if (src->nCapacity > 0 && src->pStorage) {
      size_t bytes = static_cast<size_t>(src->nCapacity) * src->uElementSize;
      dst->pStorage = V_LocalAlloc(bytes, 1, VK_SRC);
      if (!dst->pStorage) return VK_ERR_NO_MEMORY;
      std::memcpy(dst->pStorage, src->pStorage, bytes);
      dst->nCapacity = src->nCapacity;
      dst->nSlotsInUse = src->nSlotsInUse;
      dst->nLive = src->nLive;
      dst->nLastRemoved = src->nLastRemoved;
    }
    return VK_SUCCESS;
  }
  for (int32_t i = 0; i < src->nSlotsInUse; i++) {
    const void* slot = V_VecArrayGet(src, i);
    if (!VecSlotLive(slot, *src)) continue;
    if (V_VecArrayAdd(dst, slot, src->uElementSize) < 0) {
      V_VecArrayFree(dst);
      return VK_ERR_NO_MEMORY;
    }
  }
  return VK_SUCCESS;
}

VK_API(void) V_VecWriterReset(VecWriter* w) {
  if (w) std::memset(w, 0, sizeof(*w));
}

VK_API(int) V_VecWriterOpen(VecWriter* w, uint32_t bufferSize, VecWriterFlushCallback flush, void* user) {
  if (!w) return VK_ERR_INVALID_PARAMETER;
  V_VecWriterReset(w);
  // A size of 0 still allocates one byte, so the buffer pointer can serve as the sign of an open
  // writer.
  w->pBuffer = static_cast<uint8_t*>(V_LocalAlloc(bufferSize ? bufferSize : 1, 1, VK_SRC));
  if (!w->pBuffer) return VK_ERR_NO_MEMORY;
  w->pfnFlush = flush;
  w->pUser = user;
  w->uBufferSize = bufferSize;
  w->uFree = bufferSize;
  w->pWrite = w->pBuffer;
  return VK_SUCCESS;
}

// A positive callback result asks for that many more bytes and keeps the contents: a 100-byte
// buffer with 10 free and a result of 50 becomes 150 with 60 free, and writing goes on at offset
// 90. In the other cases, including no callback, the buffer is reused from its start.
static int VecWriterFlush(VecWriter* w) {
  if (!w->pBuffer) return VK_ERR_INVALID_PARAMETER;
  uint32_t filled = w->uBufferSize - w->uFree;
  if (w->pfnFlush) {
    int r = w->pfnFlush(w->pBuffer, filled, w->pUser);
    if (r > 0) {
      uint8_t* p =
          static_cast<uint8_t*>(V_LocalRealloc(w->pBuffer, static_cast<size_t>(w->uBufferSize) + r, VK_SRC));
      if (!p) return VK_ERR_NO_MEMORY;
      w->pBuffer = p;
      w->uBufferSize += static_cast<uint32_t>(r);
      w->uFree += static_cast<uint32_t>(r);
      w->pWrite = p + filled;
      return VK_SUCCESS;
    }
  }
  w->pWrite = w->pBuffer;
  w->uFree = w->uBufferSize;
  return VK_SUCCESS;
}

VK_API(int) V_VecWriterAdd(VecWriter* w, const void* data, uint32_t count) {
  if (!w || (!data && count)) return VK_ERR_INVALID_PARAMETER;
  if (count > w->uFree) {
    int r = VecWriterFlush(w);
    if (r != VK_SUCCESS) return r;
    // A single add larger than the buffer is a caller error; refuse it rather than overrun.
    if (count > w->uFree) return VK_ERR_INVALID_PARAMETER;
  }
  if (count) std::memcpy(w->pWrite, data, count);
  w->pWrite += count;
  w->uFree -= count;
  return VK_SUCCESS;
}

VK_API(void) V_VecWriterClose(VecWriter* w) {
  if (!w) return;
  if (w->pBuffer) {
    // The last partial block goes out here; the callback's result is not used, since the buffer is
    // freed next.
    if (w->pfnFlush && w->uBufferSize != w->uFree) w->pfnFlush(w->pBuffer, w->uBufferSize - w->uFree, w->pUser);
    V_LocalFree(w->pBuffer, VK_SRC);
  }
  V_VecWriterReset(w);
}
