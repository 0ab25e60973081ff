// The PTK plug-in over hostile streams from memory: fltInfo of page 1 at
// 24 dpi, then fltLoad of that page; fltInfo of a negative and a huge page
// too. The host knows no overlay image.
#include <cstdint>
#include <initializer_list>

#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
}

namespace {

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

int NoOverlayInfo(const char*, FilterFileInfo*, uint32_t, uint32_t, FilterLoadOptions*) { return -10; }

int NoOverlay(const char*, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, FilterLoadOptions*) { return -10; }

// Pages larger than this are described but not drawn: the harness's memory
// is not the plug-in's bound.
constexpr int64_t kMaxDrawnPixels = 16 << 20;

void InfoThenLoad(const char* name) {
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterInfoRecord record{};
  record.FileName = name;
  record.File = V_RedirectedOpenA(name, 0, 256);
  record.FileInfo = &info;
  record.Options = &options;
  record.Resolution = 24;
  record.FileInfoByPath = NoOverlayInfo;
  record.LoadFile = NoOverlay;
  const int described = fltInfo(&record);
  FilterFileInfo other = info;
  for (int32_t page : {-1, 0x7FFFFFFF}) {
    options.PageNumber = page;
    record.FileInfo = &other;
    fltInfo(&record);
  }
  options.PageNumber = 1;
  if (record.File != VK_INVALID_RHANDLE) V_RedirectedClose(record.File);
  if (described == 1 && static_cast<int64_t>(info.Width) * info.Height <= kMaxDrawnPixels) {
    BITMAPHANDLE bitmap{};
    bitmap.uStructSize = sizeof bitmap;
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &bitmap;
    load.Callback = TakeRows;
    load.FileInfo = &info;
    load.Options = &options;
    load.Resolution = 24;
    load.FileInfoByPath = NoOverlayInfo;
    load.LoadFile = NoOverlay;
    fltLoad(&load);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) { InfoThenLoad(name); });
  return 0;
}
