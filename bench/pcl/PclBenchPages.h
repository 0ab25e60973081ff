// Every page of a PCL job through the plug-in's fltInfo and fltLoad at a
// resolution, in one slot (the page list is scanned once), counting the
// dark bytes delivered so a bench can tell its pages carry ink.
#ifndef VK_BENCH_PCL_PAGES_H
#define VK_BENCH_PCL_PAGES_H

#include <cstdint>
#include <string>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace pcl_bench {

struct Ink {
  int64_t dark = 0;
  int32_t stride = 1;  // every stride-th pixel is looked at
};

inline Ink& Counted() {
  static Ink ink;
  return ink;
}

inline int CountRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void*) {
  Ink& ink = Counted();
  for (int32_t i = 0; i < bitmap->Width; i += ink.stride) ink.dark += row[i * 3] < 96;
  return 1;
}

inline int Reuse() { return 0; }
inline void* Services(int32_t n) { return n == VK_SVC_REUSE_DRAWINGS ? reinterpret_cast<void*>(&Reuse) : nullptr; }

// Pages rendered, or -1.
inline int AllPages(const std::string& path, int32_t dpi) {
  FilterDataSlot slot{};
  int pages = 1;
  for (int page = 1; page <= pages; ++page) {
    FilterFileInfo info{};
    info.uStructSize = sizeof info;
    FilterLoadOptions options{};
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    options.XResolution = options.YResolution = dpi;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    FilterInfoRecord record{};
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.GetService = Services;
    const int st = fltInfo(&record);
    V_RedirectedClose(file);
    if (st != 1) return -1;
    pages = info.TotalPages;
    BITMAPHANDLE bitmap{};
    V_InitBitmap(&bitmap, sizeof bitmap, info.Width, info.Height, 24);
    FilterLoadRecord load{};
    load.FileName = path.c_str();
    load.Bitmap = &bitmap;
    load.Callback = CountRow;
    load.PageWidth = info.Width;
    load.PageHeight = info.Height;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &options;
    if (fltLoad(&load) != 1) return -1;
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
  return pages;
}

}  // namespace pcl_bench

#endif
