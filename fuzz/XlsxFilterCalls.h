// What the spreadsheet plug-in's fuzz targets do with one input file:
// fltInfo with a status callback that may answer 0 at a given call, then
// fltLoad of the first page when it is small, then fltFreeData.
#ifndef VK_FUZZ_XLSXFILTERCALLS_H
#define VK_FUZZ_XLSXFILTERCALLS_H

#include <cstdint>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xlsx_filter_calls {

struct StatusStop {
  int calls = 0;
  int at = 0;  // 0: never
};

inline int AnswerStatus(int32_t, void* user) {
  auto* stop = static_cast<StatusStop*>(user);
  return stop->at != 0 && ++stop->calls == stop->at ? 0 : 1;
}

inline int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// maxSide: the first page is rendered only when neither side is larger.
// decoder: the host's picture decoder handed to the load (null: none).
inline void InfoThenLoad(const char* name, int stopAt, int32_t renderFlags, const RenderSettings& settings,
                         int32_t maxSide, LoadFromMemoryFunction decoder = nullptr) {
  StatusStop stop;
  stop.at = stopAt;
  StatusCallbackRecord status{};
  status.Callback = AnswerStatus;
  status.UserData = &stop;
  FilterDataSlot slot{};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions loadOptions{};
  loadOptions.uStructSize = VK_LOADOPTIONS_SIZE;
  loadOptions.PageNumber = 1;
  FilterInfoRecord record{};
  record.FileName = name;
  const VKRHANDLE file = V_RedirectedOpenA(name, 0x8000, 256);
  record.File = file;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &loadOptions;
  record.RenderFlags = renderFlags;
  record.Settings = settings;
  record.Status = &status;
  const int described = fltInfo(&record);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  if (described == 1 && info.Width > 0 && info.Height > 0 && info.Width <= maxSide && info.Height <= maxSide) {
    BITMAPHANDLE templ{};
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &templ;
    load.Callback = TakeRows;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &loadOptions;
    load.Settings = settings;
    load.Status = &status;
    if (decoder) {
      load.RenderFlags = static_cast<uint32_t>(renderFlags);
      load.LoadFromMemory = decoder;
    }
    fltLoad(&load);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

// An input that does not start with a zip signature carries one option byte first.
inline uint8_t TakeOptionByte(const uint8_t** data, size_t* size) {
  if (*size >= 1 && !(*size >= 2 && (*data)[0] == 'P' && (*data)[1] == 'K')) {
    const uint8_t options = (*data)[0];
    ++*data;
    --*size;
    return options;
  }
  return 0;
}

}  // namespace xlsx_filter_calls

#endif
