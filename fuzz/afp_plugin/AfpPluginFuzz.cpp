// The AFP plug-in over hostile streams from memory: fltInfo of page 1 at
// 24 dpi, then fltLoad of page 1 through the index fltInfo left, then
// fltFreeData. A failed fltInfo must leave nothing in the slot.
#include "../RedirectedInput.h"
#include "AfpPluginCall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) { afp_fuzz::InfoThenLoad(name); });
  return 0;
}
