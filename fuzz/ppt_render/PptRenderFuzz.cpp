// Slide 1 of hostile presentations drawn at 24 dpi from memory: the page,
// the group walk with its scales and anchors, the drawers, the text and
// the rows.
#include <cstdint>
#include <cstring>

#include "../FontWarmUp.h"
#include "../PptFuzzInput.h"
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

// Slides draw text: the fonts are found once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 256);
    if (handle == VK_INVALID_RHANDLE) return;
    PptFuzzInfoCall call(name, handle, 24);
    if (fltInfo(&call.record) == 1) {
      FilterLoadRecord load{};
      load.FileName = name;
      load.FileInfo = &call.info;
      load.Slot = &call.slot;
      load.Options = &call.options;
      load.Settings = call.record.Settings;
      load.Callback = Discard;
      fltLoad(&load);
    }
    if (call.slot.Block) fltFreeData(call.slot.Block, 0);
    V_RedirectedClose(handle);
  });
  return 0;
}
