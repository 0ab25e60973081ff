// WOFF and WOFF2 packing of hostile sfnt bytes: refused or packed, never a
// read outside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DocWrtHtm/WebFontPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact bounds for the sanitizer
  std::vector<uint8_t> out;
  WrEngine_MakeWoff(copy.data(), copy.size(), &out);
  WrEngine_MakeWoff2(copy.data(), copy.size(), &out);
  return 0;
}
