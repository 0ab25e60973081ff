// Hostile bytes into the host's picture decoders (PNG, JPEG, TIFF, BMP, GIF)
// through the load-from-memory entry that plug-ins call.
#include <cstdint>
#include <cstring>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FilterLoadOptions options;
  V_GetDefaultLoadFileOption(&options);
  // The last byte picks the page and the depth asked for.
  const uint8_t pick = data[size - 1];
  options.PageNumber = 1 + (pick & 1);
  static const int32_t kDepths[4] = {0, 1, 8, 24};
  FilterFileInfo info;
  V_InitFileInfo(&info);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_LoadBitmapMemoryA(data, &bitmap, VK_BITMAPHANDLE_SIZE, kDepths[(pick >> 1) & 3], 1, size, &options, &info) ==
      VK_SUCCESS) {
    // Whatever decoded must encode again.
    void* handle = nullptr;
    uint64_t saved = 0;
    if (V_SaveBitmapMemoryA(&handle, &bitmap, VK_FMT_PNG, 0, 0, &saved) == VK_SUCCESS) V_GlobalFree(handle);
    V_FreeBitmap(&bitmap);
  }
  return 0;
}
