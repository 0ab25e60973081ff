// Any bytes through fltTransform on a copy (a negative status or a stream;
// the copy is read, the output written beside it, both removed), then
// through fltLoadCMYKArrayCMP into four 32 x 32 planes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "Buffer/CmpCmyk.h"
#include "CMP/CmpTransform.h"
#include "vkbitmap.h"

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

int TakePlaneRow(void*, BITMAPHANDLE*, uint8_t* row, uint32_t, int32_t index, int32_t count, void*) {
  if (index < 0 || index >= 32 || count != 1)
    __builtin_trap();  // rows outside the planes
  volatile uint8_t touch = row[0] ^ row[31];
  (void)touch;
  return 1;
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
  // The same bytes as CMYK planes of 32 x 32 (other sizes answer -44).
  BITMAPHANDLE planes[4];
  for (BITMAPHANDLE& p : planes)
    V_InitBitmap(&p, sizeof p, 32, 32, 8);
  CmpCmykLoadRecord load{};
  load.FileName = in.c_str();
  load.Planes = planes;
  load.PlanesWanted = data[size - 1] >> 5;
  load.RowFunction = TakePlaneRow;
  const int loaded = fltLoadCMYKArrayCMP(&load);
  if (loaded != 1 && loaded >= 0)
    __builtin_trap();
  for (BITMAPHANDLE& p : planes)
    V_FreeBitmap(&p);
  unlink(in.c_str());
  unlink(out.c_str());
  return 0;
}
