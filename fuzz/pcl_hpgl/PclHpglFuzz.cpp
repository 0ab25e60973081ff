// HP-GL/2 over hostile bytes: the first byte chooses a block run inside a
// minimal PCL state (even) or a plot file loaded through the entries (odd).
#include <cstdint>
#include <cstring>
#include <memory>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "PclState.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {

int Discard(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

void LoadPlot(const char* name, FilterDataSlot* slot) {
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = 1;
  options.XResolution = options.YResolution = 36;
  FilterInfoRecord record{};
  const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
  if (file == VK_INVALID_RHANDLE) return;
  record.File = file;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  const int status = fltInfo(&record);
  V_RedirectedClose(file);
  if (status != 1) return;
  BITMAPHANDLE bitmap{};
  V_InitBitmap(&bitmap, sizeof bitmap, info.Width, info.Height, 24);
  FilterLoadRecord load{};
  load.FileName = name;
  load.Bitmap = &bitmap;
  load.Callback = Discard;
  load.PageWidth = info.Width;
  load.PageHeight = info.Height;
  load.FileInfo = &info;
  load.Slot = slot;
  load.Options = &options;
  fltLoad(&load);
}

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
