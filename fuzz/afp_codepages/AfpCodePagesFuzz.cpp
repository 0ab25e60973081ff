// Code-page conversion of arbitrary text under every code page number the
// name table knows, the wide buffer given exactly for the wide pages.
#include <cstdint>
#include <cstring>
#include <vector>

#include "AfpDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static const int32_t kNumbers[] = {37,   259,  273,  277,  284,  285,  297,  310,  361,  363,  382,  395,
                                     500,  819,  829,  899,  1002, 1003, 1004, 1008, 1025, 1026, 1028, 1029,
                                     1038, 1039, 1046, 1068, 1069, 1087, 1091, 1092, 1140, 1141, 1252, 2062,
                                     2063, 2065, 2066, 2067, 2079, 2080, 2091, 2092, 2093, 65278, 65279};
  const int32_t length = static_cast<int32_t>(size);
  for (int32_t number : kNumbers) {
    std::vector<uint8_t> text(data, data + size);
    const bool wide = number == 2063 || number == 2091 || number == 2092 || number == 2093;
    std::vector<int32_t> codes(wide ? size : 0);
    ConvertCodePageText(text.data(), wide ? codes.data() : nullptr, length, number);
  }
  return 0;
}
