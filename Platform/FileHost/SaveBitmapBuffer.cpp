// Pictures encoded into a buffer the caller owns and grows on request.
#include <cstring>

#include "vkfil.h"
#include "vkkrn.h"

// Encodes into a global memory block first, so the exact size is known before the caller's buffer
// is grown or filled; once the arguments are checked, a failure leaves *written at 0.
VK_API(int) V_SaveBitmapBufferA(BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality, uint8_t** buffer,
                                uint64_t* capacity, VK_BUFFER_GROW grow, void* userData, uint64_t* written) {
  if (!bitmap || !buffer || !capacity || !written) return VK_ERR_INVALID_PARAMETER;
  *written = 0;
  if (*capacity > 0 && !*buffer) return VK_ERR_INVALID_PARAMETER;
  void* handle = nullptr;
  uint64_t size = 0;
  int st = V_SaveBitmapMemoryA(&handle, bitmap, format, bpp, quality, &size);
  if (st != VK_SUCCESS) return st;
  // A null buffer with capacity 0 is a valid start and grows here.
  if (size > *capacity) {
    int grown = VK_ERR_NO_MEMORY;
    try {
      if (grow) grown = grow(userData, buffer, capacity, size);
    } catch (...) {
      grown = VK_ERR_NO_MEMORY;
    }
    // An answer of 1 is not enough: the callback must also have left a buffer and a capacity of at
    // least size.
    if (grown != 1 || !*buffer || *capacity < size) {
      V_GlobalFree(handle);
      return VK_ERR_NO_MEMORY;
    }
  }
  const void* bytes = WinGlobalLock(handle);
  if (!bytes) {
    V_GlobalFree(handle);
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(*buffer, bytes, size);
  WinGlobalUnlock(handle);
  V_GlobalFree(handle);
  *written = size;
  return VK_SUCCESS;
}
