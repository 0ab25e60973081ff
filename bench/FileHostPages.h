// Page renders and document-core runs through the file host that the Office
// benchmarks time: the host's own rasterising settings, every bitmap freed.
#ifndef VK_BENCH_FILE_HOST_PAGES_H
#define VK_BENCH_FILE_HOST_PAGES_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace vkbench {

// Opens path, reads its information and renders page 1; false when a step
// fails or check(bitmap) does not hold. *held rises to what the render left
// in use beyond its page.
template <typename Check>
bool FileHostRenderFirstPage(const std::string& path, int64_t* held, Check check) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  // No settings: the host's rasterising options, as the open used them, so
  // the render reuses the open's parse.
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  const int64_t before = V_GetMemoryInUse();
  ok = ok && V_FileHostLoadPage(document, &request, &bitmap) == 1;
  ok = ok && check(bitmap);
  if (ok) {
    const int64_t left = V_GetMemoryInUse() - before - static_cast<int64_t>(bitmap.BytesPerLine) * bitmap.Height;
    if (left > *held) *held = left;
  }
  V_FreeBitmap(&bitmap);
  V_FileHostClose(document);
  return ok;
}

// Opens path and renders every page; false when a step fails, the document
// has no page or check(bitmap) does not hold for a page. The page count out.
template <typename Check>
bool FileHostRenderAll(const std::string& path, int32_t* pages, Check check) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages >= 1;
  *pages = ok ? info.TotalPages : 0;
  for (int32_t page = 1; ok && page <= info.TotalPages; ++page) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    ok = V_FileHostLoadPage(document, &request, &bitmap) == 1 && check(bitmap);
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return ok;
}

// Opens path and writes its document-core JSON beside it, then removes the
// JSON; false when a step fails.
inline bool FileHostToDocCore(const std::string& path) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  const std::string json = path + ".json";
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  const bool ok = V_FileHostLoadDocCore(document, &output) == 1;
  V_FileHostClose(document);
  std::remove(json.c_str());
  return ok;
}

// Renders one page of path at dpi (0: the host's own resolution) as B,G,R
// into *bitmap, which the caller frees; false when a step fails.
inline bool FileHostRenderPage(const std::string& path, int32_t page, int32_t dpi, BITMAPHANDLE* bitmap) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Order = VK_ORDER_BGR;
  if (dpi) {
    request.Settings.uStructSize = sizeof request.Settings;
    V_GetRasterizeDocOptions(&request.Settings);
    request.Settings.XResolution = request.Settings.YResolution = dpi;
  }
  std::memset(bitmap, 0, sizeof *bitmap);
  const bool ok = V_FileHostLoadPage(document, &request, bitmap) == 1 && bitmap->Width > 0;
  if (!ok) V_FreeBitmap(bitmap);
  V_FileHostClose(document);
  return ok;
}

// Draws page `page` of an open document as 24-bit rows at dpi (unit 1)
// into *bitmap, which the caller frees when VK_BMF_ALLOCATED is set; false
// when the draw fails.
inline bool FileHostDrawPageAt(VkFileHostDocument* document, int32_t page, int32_t dpi, BITMAPHANDLE* bitmap) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  request.Settings.Unit = 1;
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  *bitmap = BITMAPHANDLE{};
  return V_FileHostLoadPage(document, &request, bitmap) == 1;
}

}  // namespace vkbench

#endif
