// The spreadsheet plug-in over hostile packages: fltInfo, then fltLoad of the
// first page from the cache, then fltFreeData. An input that does not start
// with a zip signature carries one option byte first: bits 0-3 the status
// call that cancels (0 none), bit 4 hidden sheets included, bit 5 a page size
// given.
#include <cstdint>
#include <cstring>

#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xlsx_package_fuzz {

struct Cancel {
  int calls = 0;
  int at = 0;
};

int Status(int32_t, void* user) {
  auto* cancel = static_cast<Cancel*>(user);
  return cancel->at != 0 && ++cancel->calls == cancel->at ? 0 : 1;
}

int Rows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

void Run(const char* name, uint8_t options) {
  Cancel cancel;
  cancel.at = options & 0xF;
  StatusCallbackRecord status{};
  status.Callback = Status;
  status.UserData = &cancel;
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 20;
  if (options & 0x20) {
    settings.PageSizeMode = 1;
    settings.PageWidth = 2;
    settings.PageHeight = 1;
  }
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
  record.RenderFlags = (options & 0x10) ? 0x4 : 0;
  record.Settings = settings;
  record.Status = &status;
  const int described = fltInfo(&record);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  if (described == 1 && info.Width > 0 && info.Height > 0 && info.Width <= 400 && info.Height <= 400) {
    BITMAPHANDLE templ{};
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &templ;
    load.Callback = Rows;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &loadOptions;
    load.Settings = settings;
    load.Status = &status;
    fltLoad(&load);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

}  // namespace xlsx_package_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t options = 0;
  if (size >= 1 && !(size >= 2 && data[0] == 'P' && data[1] == 'K')) {
    options = data[0];
    ++data;
    --size;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) { xlsx_package_fuzz::Run(name, options); });
  return 0;
}
