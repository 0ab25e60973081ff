// Zone files and confusion sets from outside: the bytes are a page's ".uzn"
// file, read for two page heights, and the engine's "confsets" file, asked
// for a few characters. Every zone becomes a block; no set spans lines.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/reject_refinements.h"
#include "ccstruct/text_block.h"
#include "ccstruct/zone_file.h"

namespace {

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char dir[] = "/tmp/fuzzzoneXXXXXX";
  if (!mkdtemp(dir)) return 0;
  const std::string base = std::string(dir) + "/page";
  const std::string sets = std::string(dir) + "/confsets";
  if (WriteFile(base + ".uzn", data, size) && WriteFile(sets, data, size)) {
    for (int32_t height : {480, 32767}) {
      STRING name;
      TEXT_BLOCK_LIST blocks;
      bool ok = false;
      if (name.assign_text(base.c_str()) == 1 && read_unlv_file(&name, height, &blocks, &ok) == 1 && !ok)
        abort();  // the file is there
    }
    sdk_engine engine;
    sdk_instance instance;
    if (instance.init(&engine) == 1) {
      snprintf(engine.data_prefix, sizeof engine.data_prefix, "%s/", dir);
      for (char c : {'l', '0', '$', '\0', static_cast<char>(size ? data[0] : 'x')}) {
        STRING out;
        if (read_confusion_sets(&instance, c, &out) != 1) continue;
        const char* found = out.string();
        if (!found) continue;
        if (strchr(found, '\n') || (c && found[0] && !strchr(found, c))) abort();
      }
    }
  }
  unlink((base + ".uzn").c_str());
  unlink(sets.c_str());
  rmdir(dir);
  return 0;
}
