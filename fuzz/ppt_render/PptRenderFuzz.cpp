// Slide 1 of hostile presentations drawn at 24 dpi from memory: the page,
// the group walk with its scales and anchors, the drawers and the rows.
#include <cstdint>
#include <cstring>

#include "../RedirectedInput.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

int Discard(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 256);
    if (handle == VK_INVALID_RHANDLE) return;
    FilterFileInfo info{};
    FilterLoadOptions options{};
    options.PageNumber = 1;
    FilterDataSlot slot{};
    FilterInfoRecord record{};
    record.FileName = name;
    record.File = handle;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Settings.XResolution = record.Settings.YResolution = 24;
    if (fltInfo(&record) == 1) {
      FilterLoadRecord load{};
      load.FileName = name;
      load.FileInfo = &info;
      load.Slot = &slot;
      load.Options = &options;
      load.Settings = record.Settings;
      load.Callback = Discard;
      fltLoad(&load);
    }
    if (slot.Block) fltFreeData(slot.Block, 0);
    V_RedirectedClose(handle);
  });
  return 0;
}
