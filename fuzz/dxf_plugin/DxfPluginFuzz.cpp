// Any bytes through the plug-in's entry points: a negative status or a page,
// time and memory bounded, nothing left allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vkbitmap.h"
#include "vkfil.h"
#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t keep);
}

namespace {
// Ignores every argument and returns 1 for each call, so the harness itself keeps no rows.
int TakeRow(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }
}  // namespace

// libFuzzer calls this once before the first input, so the font loading is not charged to any one
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

// Information first, then the load, both working on the same slot, info and options objects.
// Whatever fltInfo leaves in them is what fltLoad starts from, so none of the three may be cleared
// between the calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
    if (h != VK_INVALID_RHANDLE) {
      FilterDataSlot slot;
      std::memset(&slot, 0, sizeof(slot));
      FilterFileInfo info;
      std::memset(&info, 0, sizeof(info));
      info.uStructSize = sizeof(info);
      FilterLoadOptions options;
      std::memset(&options, 0, sizeof(options));
      options.uStructSize = sizeof(options);
      FilterInfoRecord record;
      std::memset(&record, 0, sizeof(record));
      record.FileName = name;
      record.File = (int64_t)h;
      record.FileInfo = &info;
      record.Slot = &slot;
      record.Options = &options;
      // The load runs only after an information result of 1; any other result goes straight to the
      // clean-up.
      if (fltInfo(&record) == 1) {
        BITMAPHANDLE target;
        std::memset(&target, 0, sizeof(target));
        V_InitBitmap(&target, sizeof(target), 64, 64, 24);
        FilterLoadRecord load;
        std::memset(&load, 0, sizeof(load));
        load.FileName = name;
        load.Bitmap = &target;
        load.Callback = TakeRow;
        load.PageWidth = 64;
        load.PageHeight = 64;
        load.FileInfo = &info;
        load.Slot = &slot;
        load.Options = &options;
        fltLoad(&load);
      }
      // Placed outside the success branch so that a block left by a failed fltInfo is released
      // too. The test relies on the slot having been zeroed before the first call.
      if (slot.Block) fltFreeData(slot.Block, 0);
      V_RedirectedClose(h);
    }
  });
  return 0;
}
