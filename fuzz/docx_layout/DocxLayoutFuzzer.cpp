// Arbitrary bytes as a .docx package in a memory redirection, through the
// file host: the open (pagination), the information, then pages 1-3 at 36 dpi.
#include <cstdint>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace docx_layout_fuzz {

void RenderPage(VkFileHostDocument* document, int32_t page) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = 36;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_FileHostLoadPage(document, &request, &bitmap) == 1) V_FreeBitmap(&bitmap);
}

}  // namespace docx_layout_fuzz

// The drawing engine's fonts load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    VkFileHostDocument* document = nullptr;
    if (V_FileHostOpenA(name, nullptr, nullptr, &document) != 1 || !document) return;
    FilterFileInfo info;
    V_InitFileInfo(&info);
    V_FileHostGetInfo(document, &info, sizeof info);
    for (int32_t page = 1; page <= 3; ++page) docx_layout_fuzz::RenderPage(document, page);
    V_FileHostClose(document);
  });
  return 0;
}
