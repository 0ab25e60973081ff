// Exact reads of the document's streams and kernel blocks that report a
// refusal. Internal to the table readers.
#ifndef VK_DOC_FIBPROPSTREAM_H
#define VK_DOC_FIBPROPSTREAM_H

#include <cstdint>
#include <cstring>

#include "CpsProp.h"
#include "vkkrn_io.h"

namespace docread {

inline bool ReadExact(VKRHANDLE h, void* buffer, uint32_t count) {
  if (count == 0) return true;
  if (h == VK_INVALID_RHANDLE || count > 0x7FFFFFFF) return false;
  return V_RedirectedRead(h, buffer, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

inline bool SeekTo(VKRHANDLE h, int64_t offset) {
  return h != VK_INVALID_RHANDLE && V_RedirectedSeek(h, offset, VK_SEEK_SET) == offset;
}

template <typename T>
bool ReadValue(VKRHANDLE h, T* value) {
  return ReadExact(h, value, sizeof *value);
}

// A zero-filled kernel block; null (and *status set) when refused.
inline void* Alloc(size_t bytes, int32_t* status) {
  void* block = V_LocalAllocInit(1, bytes ? bytes : 1, __LINE__, __FILE__);
  if (!block) *status = Doc_ReportAllocationFailure(bytes);
  return block;
}

inline void Free(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace docread

#endif
