// HP-GL/2 over hostile bytes: the first byte chooses a block run inside a
// minimal PCL state (even) or a plot file loaded through the entries (odd).
#include <cstdint>
#include <cstring>
#include <memory>

#include "../FontWarmUp.h"
#include "../PclFuzzLoad.h"
#include "../RedirectedInput.h"
#include "PclState.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

void LoadPlot(const char* name, FilterDataSlot* slot) { PclFuzzLoadPage(name, 1, slot); }

void RunBlock(const uint8_t* data, size_t size) {
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  PclLoadOptions options{};
  InitInterpreterState(s.get(), options);
  VecDrawing d{};
  V_VecInit(&d);
  s->drawing = &d;
  RunHpgl2(s.get(), data, static_cast<int32_t>(size > 0x7FFFFFF ? 0x7FFFFFF : size));
  ReleaseInterpreterState(s.get());
  V_VecFree(&d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  PclFuzzHoldConverter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    RunBlock(data + 1, size - 1);
    return 0;
  }
  FuzzWithRedirectedFile(data + 1, size - 1, [](const char* name) {
    FilterDataSlot slot{};
    LoadPlot(name, &slot);
    if (slot.Block) fltFreeData(slot.Block, 0);
  });
  return 0;
}
