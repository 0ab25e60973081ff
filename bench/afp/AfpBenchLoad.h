// One page drawn by the plug-in's fltLoad for the AFP benches, its rows
// counted so that a page drawn blank fails the run.
#ifndef VK_AFP_BENCH_LOAD_H
#define VK_AFP_BENCH_LOAD_H

#include <cstdio>
#include <string>

#include "vkbitmap.h"
#include "vkfil.h"

extern "C" {
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

inline int AfpBench_RowSink(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t,
                            void* user) {
  for (int32_t i = 0; i < bitmap->Width * 3; ++i)
    if (row[i] != 0xFF) {
      ++*static_cast<int*>(user);
      break;
    }
  return 1;
}

// Page `page` of a letter stream at dpi; 1 when at least minInkedRows rows
// carry ink. A slot given keeps the page index from one call to the next;
// a decoder given (the host's) decodes the images.
inline int AfpBench_LoadPage(const std::string& path, int32_t page, int32_t dpi, int minInkedRows,
                             FilterDataSlot* slot = nullptr,
                             decltype(FilterLoadRecord::LoadFromMemory) decoder = nullptr) {
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  bitmap.Width = static_cast<int32_t>(8.5 * dpi);
  bitmap.Height = 11 * dpi;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = 252;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterDataSlot own{};
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = AfpBench_RowSink;
  load.FileInfo = &info;
  load.Slot = slot ? slot : &own;
  load.Options = &options;
  load.Settings.XResolution = load.Settings.YResolution = dpi;
  load.LoadFromMemory = decoder;
  int inked = 0;
  load.UserData = &inked;
  const int status = fltLoad(&load);
  V_FreeBitmap(&bitmap);
  if (!slot && own.Block) fltFreeData(own.Block, 0);
  if (status != 1 || inked < minInkedRows) std::printf("fltLoad %d, %d inked rows\n", status, inked);
  return status == 1 && inked >= minInkedRows ? 1 : -1;
}

#endif
