// Hostile WMF and EMF bytes through the host's information and
// load-from-memory entries, which play every record into a picture.
#include <cstdint>
#include <cstring>

#include "../FontWarmUp.h"
#include "vkbitmap.h"
#include "vkfil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  V_FileInfoMemoryA(data, &info, info.uStructSize, size, 0, nullptr);
  V_InitFileInfo(&info);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_LoadBitmapMemoryA(data, &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, &info) == 1)
    V_FreeBitmap(&bitmap);
  return 0;
}
