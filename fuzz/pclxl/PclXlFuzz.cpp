// PCL XL streams through the plug-in's entries: a valid stream header, then
// arbitrary bytes; fltInfo, fltLoad of pages 1 to 3 at 36 dpi, fltFreeData.
#include <cstdint>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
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

void LoadPage(const char* name, int32_t page, FilterDataSlot* slot) {
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = page;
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Seeds that are whole streams keep their own header.
  static const char kHeader[] = ") HP-PCL XL;2;0;fuzz\n";
  std::string input;
  if (size < 11 || std::memcmp(data + 1, " HP-PCL XL", 10) != 0) input.assign(kHeader);
  input.append(reinterpret_cast<const char*>(data), size);
  FuzzWithRedirectedFile(reinterpret_cast<const uint8_t*>(input.data()), input.size(), [](const char* name) {
    FilterDataSlot slot{};
    for (int32_t page = 1; page <= 3; ++page) LoadPage(name, page, &slot);
    if (slot.Block) fltFreeData(slot.Block, 0);
  });
  return 0;
}
