// Any bytes as an ICC profile for the colour converter: a refusal, or a
// profile whose converter turns a row into colours.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vkclrcnv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20))
    return 0;
  VK_ICC_PROFILE info;
  memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  const int32_t filled = V_FillICCProfileStructure(&info, data, static_cast<uint32_t>(size));
  if (filled == 1)
    V_FreeICCProfile(&info);
  for (int32_t source : {VK_CLR_KIND_BGR, VK_CLR_KIND_CMYK}) {
    VK_CLR_OPTIONS o;
    memset(&o, 0, sizeof o);
    o.uStructSize = sizeof o;
    o.Mode = VK_CLR_MODE_PROFILE;
    o.SourceProfile.uStructSize = sizeof o.SourceProfile;
    o.SourceProfile.Profile = data;
    o.SourceProfile.Size = size;
    void* h = nullptr;
    if (V_ClrInitA(&h, source, VK_CLR_KIND_BGR, &o) != 1)
      continue;
    std::vector<uint8_t> row(256 * 4);
    for (size_t i = 0; i < row.size(); i++)
      row[i] = static_cast<uint8_t>(i * 37);
    if (V_ClrConvert(h, row.data(), row.data(), 256, 1, 0, 0) != 1)
      __builtin_trap();
    V_ClrFree(h);
  }
  return 0;
}
