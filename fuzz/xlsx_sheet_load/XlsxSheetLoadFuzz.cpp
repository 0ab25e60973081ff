// The spreadsheet reader's sheet load, formula pass included, over whole
// packages: fltInfo (every sheet is loaded), then fltLoad of the first page.
// An input that does not start with a zip signature carries one option byte
// first: bits 0-5 the status call that answers 0 (0 none), bit 6 one page per
// sheet laid out at the page size (custom layout), bit 7 hidden sheets.
#include <cstdint>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "../XlsxFilterCalls.h"

// The drawing engine's fonts load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t options = xlsx_filter_calls::TakeOptionByte(&data, &size);
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 24;
  settings.PageSizeMode = 1;
  settings.PageWidth = 3;
  settings.PageHeight = 2;
  const int32_t flags = ((options & 0x40) ? 0x1 : 0) | ((options & 0x80) ? 0x4 : 0);
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    xlsx_filter_calls::InfoThenLoad(name, options & 0x3F, flags, settings, 200);
  });
  return 0;
}
