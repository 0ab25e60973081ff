// The spreadsheet reader's sheet load, formula pass included, over whole
// packages: fltInfo (every sheet is loaded), then fltLoad of the first page.
// An input that does not start with a zip signature carries one option byte
// first: bits 0-5 the status call that answers 0 (0 none), bit 6 one page per
// sheet laid out at the page size (custom layout), bit 7 hidden sheets.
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

namespace xlsx_sheet_load_fuzz {

struct SheetLoadStop {
  int calls = 0;
  int at = 0;
};

int AnswerStatus(int32_t, void* user) {
  auto* stop = static_cast<SheetLoadStop*>(user);
  return stop->at != 0 && ++stop->calls == stop->at ? 0 : 1;
}

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

void LoadSheets(const char* name, uint8_t options) {
  SheetLoadStop stop;
  stop.at = options & 0x3F;
  StatusCallbackRecord status{};
  status.Callback = AnswerStatus;
  status.UserData = &stop;
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 24;
  settings.PageSizeMode = 1;
  settings.PageWidth = 3;
  settings.PageHeight = 2;
  FilterDataSlot slot{};
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions pageOptions{};
  pageOptions.uStructSize = VK_LOADOPTIONS_SIZE;
  pageOptions.PageNumber = 1;
  FilterInfoRecord describe{};
  describe.FileName = name;
  const VKRHANDLE file = V_RedirectedOpenA(name, 0x8000, 256);
  describe.File = file;
  describe.FileInfo = &info;
  describe.Slot = &slot;
  describe.Options = &pageOptions;
  describe.RenderFlags = ((options & 0x40) ? 0x1 : 0) | ((options & 0x80) ? 0x4 : 0);
  describe.Settings = settings;
  describe.Status = &status;
  const int described = fltInfo(&describe);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  if (described == 1 && info.Width > 0 && info.Height > 0 && info.Width <= 200 && info.Height <= 200) {
    BITMAPHANDLE shape{};
    V_InitBitmap(&shape, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
    FilterLoadRecord page{};
    page.FileName = name;
    page.Bitmap = &shape;
    page.Callback = TakeRows;
    page.FileInfo = &info;
    page.Slot = &slot;
    page.Options = &pageOptions;
    page.Settings = settings;
    page.Status = &status;
    fltLoad(&page);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

}  // namespace xlsx_sheet_load_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t options = 0;
  if (size >= 1 && !(size >= 2 && data[0] == 'P' && data[1] == 'K')) {
    options = data[0];
    ++data;
    --size;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) { xlsx_sheet_load_fuzz::LoadSheets(name, options); });
  return 0;
}
