/*
 * Inflates a whole zlib stream into a buffer that doubles as needed but never exceeds the limit.
 * The loop alternates between making room and calling inflate until the stream ends or a status
 * stops it. The buffer passes to the caller only on success; on failure it is freed and the
 * outputs stay null and 0.
 */
#include "InflateBounded.h"

#include <zlib.h>

#include <algorithm>

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

int32_t NoMemory(int32_t (*noMemory)(size_t), size_t bytes) {
  return noMemory ? noMemory(bytes) : VK_ERR_NO_MEMORY;
}

}  // namespace

int32_t Inflate_Bounded(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize,
                        int32_t (*noMemory)(size_t bytes)) {
  if (!data || !out || !outSize) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  *outSize = 0;
  if (size == 0) return VK_ERR_FORMAT;
  z_stream z{};
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = size;
  const int init = inflateInit(&z);
  // Success is 1 in this code, so a positive zlib code must not be returned unchanged.
  if (init != Z_OK) return init < 0 ? init : VK_ERR_FORMAT;
  // For 1000 input bytes and a limit of 10000 the capacity goes 4096, 8192, 10000.
  uint64_t capacity = std::min<uint64_t>(std::max<uint64_t>(size, 4096), limit);
  auto* buffer = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(capacity), 1, __LINE__, __FILE__));
  int32_t status = buffer ? VK_SUCCESS : NoMemory(noMemory, static_cast<size_t>(capacity));
  uint64_t produced = 0;
  while (status == VK_SUCCESS) {
    if (produced == capacity) {
      // The output stops at the bound: the picture is larger than it may be.
      if (capacity >= limit) {
        status = VK_ERR_FORMAT;
        break;
      }
      const uint64_t grown = std::min<uint64_t>(capacity * 2, limit);
      auto* bigger = static_cast<uint8_t*>(
          V_LocalRealloc(buffer, static_cast<size_t>(grown), __LINE__, __FILE__));
      if (!bigger) {
        status = NoMemory(noMemory, static_cast<size_t>(grown));
        break;
      }
      buffer = bigger;
      capacity = grown;
    }
    // zlib counts free space in a 32-bit field, so larger room is offered in pieces of at most 1
    // GiB.
    const uint64_t room = std::min<uint64_t>(capacity - produced, 1u << 30);
    z.next_out = buffer + produced;
    z.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z, Z_NO_FLUSH);
    const uint64_t made = room - z.avail_out;
    produced += made;
    if (r == Z_STREAM_END) break;
    if (r == Z_NEED_DICT) status = -3;
    else if (r == Z_MEM_ERROR || r == Z_DATA_ERROR || r == Z_STREAM_ERROR) status = r;
    // No progress (input cut short) ends the inflation.
    else if (r == Z_BUF_ERROR || (made == 0 && z.avail_in == 0)) status = VK_ERR_FILE_READ;
  }
  inflateEnd(&z);
  if (status != VK_SUCCESS) {
    V_LocalFree(buffer, __LINE__, __FILE__);
    return status;
  }
  *out = buffer;
  *outSize = produced;
  return VK_SUCCESS;
}
