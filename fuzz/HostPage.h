// Loads one page of a document opened through the file host at a small
// resolution and frees it: what the host's fuzz targets ask of each page.
#ifndef VK_FUZZ_HOSTPAGE_H
#define VK_FUZZ_HOSTPAGE_H

#include <cstdint>
#include <cstring>

#include "vkbitmap.h"
#include "vkfil.h"

inline void FuzzLoadHostPage(VkFileHostDocument* document, int32_t page, int32_t dpi = 24) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_FileHostLoadPage(document, &request, &bitmap) == 1) V_FreeBitmap(&bitmap);
}

#endif
