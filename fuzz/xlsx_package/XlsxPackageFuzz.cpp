// The spreadsheet plug-in over hostile packages: fltInfo, then fltLoad of the
// first page from the cache, then fltFreeData. An input that does not start
// with a zip signature carries one option byte first: bits 0-3 the status
// call that cancels (0 none), bit 4 hidden sheets included, bit 5 a page size
// given.
#include <cstdint>

#include "../RedirectedInput.h"
#include "../XlsxFilterCalls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t options = xlsx_filter_calls::TakeOptionByte(&data, &size);
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 20;
  if (options & 0x20) {
    settings.PageSizeMode = 1;
    settings.PageWidth = 2;
    settings.PageHeight = 1;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    xlsx_filter_calls::InfoThenLoad(name, options & 0xF, (options & 0x10) ? 0x4 : 0, settings, 400);
  });
  return 0;
}
