// Pages read through the file host in tests: a document that closes itself,
// a 24-bit BGR page load with the thread's rasterize options (as nested
// plug-in loads use them), and a page's pixels as bytes to compare.
#ifndef VK_TESTSUPPORT_HOST_PAGES_H
#define VK_TESTSUPPORT_HOST_PAGES_H

#include <cstdint>
#include <cstring>
#include <string>

#include "vkbitmap_handle.h"
#include "vkfil.h"

namespace vk_host_pages {

struct Document {
  VkFileHostDocument* handle = nullptr;
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

inline bool LoadPage(VkFileHostDocument* document, int32_t page, BITMAPHANDLE* bitmap) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = 0;
  std::memset(bitmap, 0, sizeof *bitmap);
  return V_FileHostLoadPage(document, &request, bitmap) == 1;
}

// The rows of a 24-bit page without their padding.
inline std::string Pixels(const BITMAPHANDLE& b) {
  std::string out;
  for (int32_t y = 0; y < b.Height; ++y)
    out.append(reinterpret_cast<const char*>(b.Data) + static_cast<size_t>(y) * b.BytesPerLine,
               static_cast<size_t>(b.Width) * 3);
  return out;
}

}  // namespace vk_host_pages

#endif
