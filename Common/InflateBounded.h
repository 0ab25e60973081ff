// A zlib stream inflated into one kernel block (V_LocalFree) of at most
// limit bytes: compressed pictures whose stated sizes are not to be trusted.
#ifndef VK_COMMON_INFLATEBOUNDED_H
#define VK_COMMON_INFLATEBOUNDED_H

#include <cstddef>
#include <cstdint>

// 1 with the bytes; -9 past the limit or for an empty input, -7 for a cut
// stream, zlib's error otherwise; noMemory (optional) answers a failed
// allocation of that many bytes, else -1.
int32_t Inflate_Bounded(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize,
                        int32_t (*noMemory)(size_t bytes) = nullptr);

#endif
