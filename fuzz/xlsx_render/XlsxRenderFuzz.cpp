// The spreadsheet plug-in painting hostile workbooks: fltInfo, then fltLoad
// of page 1 at 24 dpi with the file host's picture decoder, then
// fltFreeData. A plain package is painted with gridlines on a letter page it
// is fitted to; an input that does not start with a zip signature carries
// one option byte first: bit 0 gridlines, bit 1 a fitted page, bit 2 the
// custom page layout (pages of the print set-up).
#include <cstdint>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "../XlsxFilterCalls.h"
#include "vkfil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool plain = size >= 2 && data[0] == 'P' && data[1] == 'K';
  const uint8_t options = plain ? 0x3 : xlsx_filter_calls::TakeOptionByte(&data, &size);
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 24;
  if (options & 0x2) {
    settings.PageSizeMode = 1;
    settings.PageWidth = 8.5;
    settings.PageHeight = 11;
  }
  const int32_t flags = ((options & 0x1) ? 0x40 : 0) | ((options & 0x4) ? 0x1 : 0);
  // Pages up to a letter page at 24 dpi and a little more.
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    xlsx_filter_calls::InfoThenLoad(name, 0, flags, settings, 1200, V_LoadBitmapMemoryA);
  });
  return 0;
}
