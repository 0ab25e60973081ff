// Any bytes through fltTransform on a copy: a negative status or a stream;
// the copy is read, the output written beside it, both removed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "CMP/CmpTransform.h"

namespace {

// A folder of this process, removed at exit (its files go after each run).
struct Scratch {
  std::string dir;
  Scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/vk_cmptr_fuzz_XXXXXX";
    if (mkdtemp(&t[0]))
      dir = t;
  }
  ~Scratch() {
    if (!dir.empty())
      rmdir(dir.c_str());
  }
};

const std::string& Folder() {
  static Scratch scratch;
  return scratch.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty() || size < 1)
    return 0;
  const std::string in = Folder() + "/in.jpg", out = Folder() + "/out.jpg";
  FILE* f = fopen(in.c_str(), "wb");
  if (!f)
    return 0;
  fwrite(data, 1, size - 1, f);
  fclose(f);
  CmpTransformRecord r{sizeof(CmpTransformRecord), in.c_str(), out.c_str(), data[size - 1] & 0x0Fu, 0};
  const int status = fltTransform(&r);
  if (status != 1 && status >= 0)
    __builtin_trap();
  // A failure leaves no output.
  if (status < 0 && access(out.c_str(), F_OK) == 0)
    __builtin_trap();
  unlink(in.c_str());
  unlink(out.c_str());
  return 0;
}
