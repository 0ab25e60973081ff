// Arbitrary bytes as a .docx file through the file host: fltInfo through the
// open and the description, fltLoad of the first pages and one past the
// last, and the document properties.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../HostPage.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace docx_entry_fuzz {

}  // namespace docx_entry_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::string path = "/tmp/fuzz_docx_entry_" + std::to_string(getpid()) + ".docx";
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
    for (int32_t page : {1, 2, pages + 1})
      if (page <= 16) FuzzLoadHostPage(document, page);
    MetaDataItem items[16];
    int32_t count = 0;
    V_FileHostGetMetaData(document, items, 16, &count);
    V_FileHostClose(document);
  }
  std::remove(path.c_str());
  return 0;
}
