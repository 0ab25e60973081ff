// The PPT fuzz targets' first call: fltInfo's record over a redirected file,
// asking for slide 1 at one resolution. The record points into the object,
// so it stays where it was made.
#ifndef VK_FUZZ_PPTFUZZINPUT_H
#define VK_FUZZ_PPTFUZZINPUT_H

#include <cstdint>

#include "vkfil.h"
#include "vkkrn_io.h"

struct PptFuzzInfoCall {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
  FilterInfoRecord record{};

  PptFuzzInfoCall(const char* name, VKRHANDLE handle, int32_t dpi) {
    options.PageNumber = 1;
    record.FileName = name;
    record.File = handle;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Settings.XResolution = record.Settings.YResolution = dpi;
  }
  PptFuzzInfoCall(const PptFuzzInfoCall&) = delete;
  PptFuzzInfoCall& operator=(const PptFuzzInfoCall&) = delete;
};

#endif
