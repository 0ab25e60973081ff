// The RTF plug-in parsing hostile files from memory: an information-only
// fltInfo, then a full one (parse into the slot's cache), then fltFreeData.
#include <cstdint>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {
void Info(const char* name, int32_t page, FilterDataSlot* slot) {
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterInfoRecord record{};
  record.FileName = name;
  const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  record.File = file;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.Resolution = 96;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  fltInfo(&record);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
}
}  // namespace

// Every parse makes a measuring engine and tests fonts of the font table:
// the fonts load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    FilterDataSlot slot{};
    Info(name, VK_PAGE_INFO_ONLY, &slot);
    Info(name, 1, &slot);
    if (slot.Block) fltFreeData(slot.Block, 0);
  });
  return 0;
}
