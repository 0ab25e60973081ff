// Outside bytes as language data: the first byte picks the text or the
// binary form; a character-set component follows, then the ambiguity
// component is read from wherever the set ended; the set is written back.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size < 2) return 0;
  bool binary = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  SDK_FILE file;
  file.stream = fmemopen(&bytes[0], bytes.size(), "rb");
  if (!file.stream) return 0;
  CHAR_CODE_SET set;
  bool ok = false;
  set.load_from_file(&file, binary, &ok);
  UnicharAmbigs ambigs;
  sdk_engine engine;
  engine.use_definite_ambiguities = true;
  ambigs.LoadUnicharAmbigs(&engine, &file, binary, -1, &set);
  fclose(file.stream);
  set.set_black_and_whitelist("0", "abc");
  FILE* sink = fopen("/dev/null", "w");
  if (sink) {
    set.write_text(sink);
    fclose(sink);
  }
  return 0;
}
