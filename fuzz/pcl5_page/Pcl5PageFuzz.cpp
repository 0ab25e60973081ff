// The PCL plug-in over hostile jobs through its entries: fltInfo into a
// slot, fltLoad of pages 1 to 3 at 36 dpi, then fltFreeData.
#include <cstdint>
#include <cstring>

#include "../FontWarmUp.h"
#include "../PclFuzzLoad.h"
#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  PclFuzzHoldConverter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    FilterDataSlot slot{};
    for (int32_t page = 1; page <= 3; ++page) PclFuzzLoadPage(name, page, &slot);
    if (slot.Block) fltFreeData(slot.Block, 0);
  });
  return 0;
}
