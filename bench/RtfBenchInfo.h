// fltInfo of an RTF file at 150 dpi into the caller's slot, the first step
// of the RTF benches' page loops (the parse is then cached in the slot).
#ifndef VK_RTF_BENCH_INFO_H
#define VK_RTF_BENCH_INFO_H

#include <string>

#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" int fltInfo(FilterInfoRecord* record);

namespace vkbench {

inline int RtfInfo(const std::string& rtf, FilterDataSlot* slot, FilterFileInfo* info) {
  *info = FilterFileInfo{};
  info->uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterInfoRecord record{};
  const VKRHANDLE file = V_RedirectedOpenA(rtf.c_str(), 0, 256);
  record.FileName = rtf.c_str();
  record.File = file;
  record.FileInfo = info;
  record.Slot = slot;
  record.Options = &options;
  record.Resolution = 150;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  const int status = fltInfo(&record);
  V_RedirectedClose(file);
  return status;
}

}  // namespace vkbench

#endif
