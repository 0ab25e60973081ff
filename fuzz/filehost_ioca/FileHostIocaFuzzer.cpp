// Hostile bytes into the host's decoder of IOCA image segments, as the AFP
// plug-in hands them over: the load-from-memory entry with format 254.
#include <cstdint>
#include <cstring>

#include "vkbitmap.h"
#include "vkfil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FilterFileInfo info;
  std::memset(&info, 0, sizeof info);
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = 254;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_LoadBitmapMemoryA(data, &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, &info) == VK_SUCCESS)
    V_FreeBitmap(&bitmap);
  return 0;
}
