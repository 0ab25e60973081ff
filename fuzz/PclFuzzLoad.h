// The PCL plug-in's entries over a memory-redirected file, as its fuzz
// targets drive them: fltInfo of one page into a slot, then fltLoad of that
// page at 36 dpi with its rows discarded.
#ifndef VK_FUZZ_PCLFUZZLOAD_H
#define VK_FUZZ_PCLFUZZLOAD_H

#include <cstdint>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

// CMYK rasters load the colour converter and free it when they end. libFuzzer
// keeps walking the coverage counters of every library it saw loaded, so one
// unloaded under it is read after it is unmapped: held loaded for the process.
inline void PclFuzzHoldConverter() {
  static void* const held = LoadLibrary("VKDIS.so");
  (void)held;
}

inline int PclFuzzDiscardRow(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

inline void PclFuzzLoadPage(const char* name, int32_t page, FilterDataSlot* slot) {
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = page;
  options.XResolution = options.YResolution = 36;
  FilterInfoRecord record{};
  const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  if (file == VK_INVALID_RHANDLE) return;
  record.File = file;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  const int status = fltInfo(&record);
  V_RedirectedClose(file);
  if (status != 1) return;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, sizeof bitmap, info.Width, info.Height, 24);
  FilterLoadRecord load{};
  load.FileName = name;
  load.Bitmap = &bitmap;
  load.Callback = PclFuzzDiscardRow;
  load.PageWidth = info.Width;
  load.PageHeight = info.Height;
  load.FileInfo = &info;
  load.Slot = slot;
  load.Options = &options;
  fltLoad(&load);
}

#endif
