// The whole AFP plug-in over one stream from a file name: fltInfo of page
// 1 at 24 dpi, then fltLoad of page 1 through the index fltInfo left, then
// fltFreeData. A failed fltInfo must leave nothing in the slot.
#ifndef VK_FUZZ_AFP_PLUGIN_CALL_H
#define VK_FUZZ_AFP_PLUGIN_CALL_H

#include <cstdint>
#include <cstdlib>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace afp_fuzz {

inline int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// Pages larger than this are described but not drawn: the harness's memory
// is not the plug-in's bound.
constexpr int64_t kMaxDrawnPixels = 4 << 20;

inline void InfoThenLoad(const char* name) {
  FilterDataSlot slot{};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterInfoRecord record{};
  record.FileName = name;
  record.File = V_RedirectedOpenA(name, 0x8000, 256);
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.XResolution = record.Settings.YResolution = 24;
  const int described = fltInfo(&record);
  if (record.File != VK_INVALID_RHANDLE) V_RedirectedClose(record.File);
  if (described != 1 && slot.Block) std::abort();
  if (described == 1 && static_cast<int64_t>(info.Width) * info.Height <= kMaxDrawnPixels) {
    BITMAPHANDLE bitmap{};
    bitmap.uStructSize = sizeof bitmap;
    bitmap.Width = info.Width;
    bitmap.Height = info.Height;
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &bitmap;
    load.Callback = TakeRows;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &options;
    load.Settings = record.Settings;
    fltLoad(&load);
    V_FreeBitmap(&bitmap);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

}  // namespace afp_fuzz

#endif
