// The AFP plug-in over text pages from memory: fltInfo of page 1 at 24 dpi,
// then fltLoad of page 1 through the index fltInfo left, then fltFreeData.
// The runs reach the fonts, so they are warmed up once.
#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "../afp_plugin/AfpPluginCall.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) { afp_fuzz::InfoThenLoad(name); });
  return 0;
}
