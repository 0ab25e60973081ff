// The XLS plug-in painting hostile workbooks: fltInfo, then fltLoad of page 1
// at 24 dpi with the file host's picture decoder, then fltFreeData. A plain
// compound file is painted with gridlines as one page per sheet; an input
// that does not start with the compound-file signature carries one option
// byte first: bit 0 gridlines, bit 1 a letter page it is fitted to, bit 2
// printed pages.
#include <cstdint>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "../XlsxFilterCalls.h"
#include "vkfil.h"

// The sheet's text is measured with the drawing engine's fonts: they load
// once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool plain = size >= 4 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
  const uint8_t options = plain ? 0x1 : xlsx_filter_calls::TakeOptionByte(&data, &size);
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
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    xlsx_filter_calls::InfoThenLoad(name, 0, flags, settings, 4096, V_LoadBitmapMemoryA);
  });
  return 0;
}
