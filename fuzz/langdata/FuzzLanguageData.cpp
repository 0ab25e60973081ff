// Language data files from outside: the table is read and checked, then every
// component the table admits is extracted.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "ccutil/language_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char dir[] = "/tmp/fuzzldXXXXXX";
  if (!mkdtemp(dir)) return 0;
  std::string path = std::string(dir) + "/in.bin";
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    LanguageDataManager m;
    m.Init(nullptr, path.c_str());
    for (int kind = 0; kind < LANGDATA_KIND_COUNT; ++kind) {
      std::string out = std::string(dir) + "/out." + language_data_kind_name(kind);
      bool ok = false;
      m.extract_component(out.c_str(), &ok);
      unlink(out.c_str());
    }
    unlink(path.c_str());
  }
  rmdir(dir);
  return 0;
}
