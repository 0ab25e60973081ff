// The DOC plug-in over hostile documents from memory: fltInfo, then fltLoad
// at 24 dpi, then fltFreeData. A compound file is asked for page 1; an input
// that does not start with the compound-file signature carries one option
// byte first: its low three bits pick the page fltInfo asks for and the next
// three the page fltLoad draws (1, 0, -5, 32000, 3, 50, 2, 7), so requests
// past the laid-out pages resume pagination. A failed first call must leave
// nothing in the slot.
#include <cstdint>
#include <cstdlib>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "DocInfoCall.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

constexpr int32_t kPages[8] = {1, 0, -5, 32000, 3, 50, 2, 7};

void InfoThenLoad(const char* name, int32_t infoPage, int32_t loadPage) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 24;
  DocInfoCall call(name);
  FilterDataSlot& slot = call.slot;
  FilterLoadOptions& options = call.options;
  options.PageNumber = infoPage;
  call.record.Settings = settings;
  const int described = fltInfo(&call.record);
  if (described != 1 && slot.Block) std::abort();
  if (described == 1) {
    BITMAPHANDLE templ{};
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &templ;
    load.Callback = TakeRows;
    load.FileInfo = &call.info;
    load.Slot = &slot;
    options.PageNumber = loadPage;
    load.Options = &options;
    load.Settings = settings;
    load.LoadFromMemory = V_LoadBitmapMemoryA;
    fltLoad(&load);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

}  // namespace

// Text is measured with the drawing engine's fonts: they load once, first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool plain = size >= 4 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
  uint8_t options = 0;
  if (!plain && size >= 1) {
    options = data[0];
    ++data;
    --size;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    InfoThenLoad(name, kPages[options & 7], kPages[(options >> 3) & 7]);
  });
  return 0;
}
