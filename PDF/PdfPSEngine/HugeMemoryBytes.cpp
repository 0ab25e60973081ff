// Byte routines over huge-memory blocks. They walk sample windows, so they
// stay correct when the service grants less than the whole block at once.
#include <cstring>

#include "PdfAdaptations.h"
#include "vkpdf.h"

namespace huge_memory_bytes_detail {

// Calls work(window, bytes) over [offset, offset + count) window by window;
// false when a window could not be had (status in *status).
template <typename Work>
bool WalkBlock(void* block, uint64_t offset, uint64_t count, int* status, Work work) {
  while (count > 0) {
    void* window = nullptr;
    uint64_t available = 0;
    const int got = V_PdfHugeMemoryAccess(block, &window, offset, 1, &available);
    if (got != VK_SUCCESS || !window || available == 0) {
      if (status) *status = got != VK_SUCCESS ? got : VK_ERR_NO_MEMORY;
      return false;
    }
    const uint64_t chunk = available < count ? available : count;
    work(static_cast<uint8_t*>(window), chunk);
    offset += chunk;
    count -= chunk;
  }
  return true;
}

}  // namespace huge_memory_bytes_detail

namespace hmb = huge_memory_bytes_detail;

void huge_memory_copy_out(void* destination, void* block, uint64_t count) {
  if (!destination || !block) return;
  auto* to = static_cast<uint8_t*>(destination);
  hmb::WalkBlock(block, 0, count, nullptr, [&](uint8_t* window, uint64_t chunk) {
    memcpy(to, window, chunk);
    to += chunk;
  });
}

void huge_memory_copy_in(void* block, uint64_t offset, const void* source, uint64_t count) {
  if (!source || !block) return;
  auto* from = static_cast<const uint8_t*>(source);
  hmb::WalkBlock(block, offset, count, nullptr, [&](uint8_t* window, uint64_t chunk) {
    memcpy(window, from, chunk);
    from += chunk;
  });
}

void huge_memory_fill(void* block, uint64_t offset, int byte, uint64_t count) {
  if (!block) return;
  hmb::WalkBlock(block, offset, count, nullptr,
                 [&](uint8_t* window, uint64_t chunk) { memset(window, byte, chunk); });
}

void* huge_memory_resize(void* block, uint64_t oldSize, uint64_t newSize, int* status) {
  int ignored = 0;
  if (!status) status = &ignored;
  if (!block || newSize == 0) {
    *status = VK_ERR_INVALID_PARAMETER;
    return nullptr;
  }
  // Three spare bytes, as the engine's readers of these blocks expect.
  void* fresh = V_PdfHugeMemoryAlloc(newSize + 3, status);
  if (!fresh) return nullptr;
  const uint64_t keep = oldSize < newSize ? oldSize : newSize;
  uint64_t offset = 0;
  while (offset < keep) {
    void* from = nullptr;
    void* to = nullptr;
    uint64_t fromBytes = 0, toBytes = 0;
    int got = V_PdfHugeMemoryAccess(block, &from, offset, 1, &fromBytes);
    if (got == VK_SUCCESS) got = V_PdfHugeMemoryAccess(fresh, &to, offset, 1, &toBytes);
    if (got != VK_SUCCESS || !from || !to || fromBytes == 0 || toBytes == 0) {
      // The caller's block stays as it was: only the new one goes.
      V_PdfHugeMemoryFree(fresh);
      *status = got != VK_SUCCESS ? got : VK_ERR_NO_MEMORY;
      return nullptr;
    }
    uint64_t chunk = fromBytes < toBytes ? fromBytes : toBytes;
    if (chunk > keep - offset) chunk = keep - offset;
    memcpy(to, from, chunk);
    offset += chunk;
  }
  V_PdfHugeMemoryFree(block);
  *status = VK_SUCCESS;
  return fresh;
}

void* fz_resize_samples_ptr(fz_context*, void* block, uint64_t oldSize, uint64_t newSize, int* status) {
  return huge_memory_resize(block, oldSize, newSize, status);
}
