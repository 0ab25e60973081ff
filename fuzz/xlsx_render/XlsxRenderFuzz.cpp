// The spreadsheet plug-in painting hostile workbooks: fltInfo, then fltLoad
// of page 1 at 24 dpi with the file host's picture decoder, then
// fltFreeData. A plain package is painted with gridlines on a letter page it
// is fitted to; an input that does not start with a zip signature carries
// one option byte first: bit 0 gridlines, bit 1 a fitted page, bit 2 the
// custom page layout (pages of the print set-up).
#include <cstdint>

#include "../RedirectedInput.h"
#include "../XlsxFilterCalls.h"
#include "vkfil.h"

namespace xlsx_render_fuzz {

int KeepNoRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

void RenderFirstPage(const char* name, uint8_t options) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 24;
  if (options & 0x2) {
    settings.PageSizeMode = 1;
    settings.PageWidth = 8.5;
    settings.PageHeight = 11;
  }
  uint32_t flags = 0;
  if (options & 0x1) flags |= 0x40;
  if (options & 0x4) flags |= 0x1;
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
  record.RenderFlags = flags;
  record.Settings = settings;
  const int described = fltInfo(&record);
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  // Pages up to a letter page at 24 dpi and a little more.
  if (described == 1 && info.Width > 0 && info.Height > 0 && info.Width <= 1200 && info.Height <= 1200) {
    BITMAPHANDLE templ{};
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &templ;
    load.Callback = KeepNoRows;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &loadOptions;
    load.Settings = settings;
    load.RenderFlags = flags;
    load.LoadFromMemory = V_LoadBitmapMemoryA;
    fltLoad(&load);
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
}

}  // namespace xlsx_render_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool plain = size >= 2 && data[0] == 'P' && data[1] == 'K';
  const uint8_t options = plain ? 0x3 : xlsx_filter_calls::TakeOptionByte(&data, &size);
  FuzzWithRedirectedFile(data, size, [&](const char* name) { xlsx_render_fuzz::RenderFirstPage(name, options); });
  return 0;
}
