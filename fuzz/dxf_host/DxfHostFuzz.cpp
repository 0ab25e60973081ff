// A drawing as the host meets it by name (.dxf): its description, the page
// count of its layouts, then the first pages, the last and one past it,
// each a negative status or a page, nothing left allocated.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "../HostPage.h"
#include "vkfil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::string path = "/tmp/fuzz_dxf_host_" + std::to_string(getpid()) + ".dxf";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) == 1 && document) {
    FilterFileInfo info;
    V_InitFileInfo(&info);
    int32_t pages = 1;
    if (V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages > 0) pages = info.TotalPages;
    const int32_t wanted[] = {1, 2, 3, pages, pages + 1};
    for (int32_t page : wanted)
      if (page <= 16) FuzzLoadHostPage(document, page);
    V_FileHostClose(document);
  }
  std::remove(path.c_str());
  return 0;
}
