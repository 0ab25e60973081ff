// PCL XL streams through the plug-in's entries: a valid stream header, then
// arbitrary bytes; fltInfo, fltLoad of pages 1 to 3 at 36 dpi, fltFreeData.
#include <cstdint>
#include <cstring>
#include <string>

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
  // Seeds that are whole streams keep their own header.
  static const char kHeader[] = ") HP-PCL XL;2;0;fuzz\n";
  std::string input;
  if (size < 11 || std::memcmp(data + 1, " HP-PCL XL", 10) != 0) input.assign(kHeader);
  input.append(reinterpret_cast<const char*>(data), size);
  FuzzWithRedirectedFile(reinterpret_cast<const uint8_t*>(input.data()), input.size(), [](const char* name) {
    FilterDataSlot slot{};
    for (int32_t page = 1; page <= 3; ++page) PclFuzzLoadPage(name, page, &slot);
    if (slot.Block) fltFreeData(slot.Block, 0);
  });
  return 0;
}
