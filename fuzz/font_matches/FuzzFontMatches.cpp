// A damaged or hostile font-answer file: read, checked and asked, it must
// answer nothing it cannot trust and never crash or grow without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FontMatchCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/vk-fuzz-font-matches-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  vkdrw::FontMatchCache cache(path);
  vkdrw::CachedMatch m;
  cache.Valid();
  cache.Find(std::string("calibri\x01") + "0", &m);
  cache.Find("", &m);
  return 0;
}
