// One slide drawn through fltLoad at 96 dpi, its rows discarded: what the
// PPT benches time.
#ifndef VK_BENCH_PPT_RENDER_H
#define VK_BENCH_PPT_RENDER_H

#include <cstdint>
#include <string>

#include "vkbitmap_handle.h"
#include "vkfil.h"

extern "C" int fltLoad(FilterLoadRecord* record);

namespace ppt_bench_render {

inline int Discard(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// Pictures are decoded by `decode` when given (the host's decoder), else
// left undrawn.
inline bool Render(const std::string& path, int32_t page, LoadFromMemoryFunction decode = nullptr) {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  options.PageNumber = page;
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.FileInfo = &info;
  load.Options = &options;
  load.Settings.XResolution = load.Settings.YResolution = 96;
  load.Callback = Discard;
  load.LoadFromMemory = decode;
  return fltLoad(&load) == 1;
}

}  // namespace ppt_bench_render

#endif
