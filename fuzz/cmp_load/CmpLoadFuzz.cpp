// Any bytes through fltInfoCMP and fltLoadCMP: a negative status or a page,
// time and memory bounded, nothing left allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CMP/CmpFilter.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

struct Sink {
  int64_t rowBytes;
  int64_t height;
};

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  const Sink* s = static_cast<const Sink*>(user);
  if (row < 0 || count < 1 || row + count > s->height)
    __builtin_trap();  // rows outside the page
  volatile uint8_t touch = rows[0] ^ rows[s->rowBytes * count - 1];
  (void)touch;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  if (V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, size ? data : &kEmpty, (int64_t)size,
                              (int64_t)size) != VK_SUCCESS)
    return 0;
  VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
  if (h != VK_INVALID_RHANDLE) {
    FilterFileInfo info;
    std::memset(&info, 0, sizeof(info));
    info.uStructSize = sizeof(info);
    FilterLoadOptions options;
    std::memset(&options, 0, sizeof(options));
    options.uStructSize = sizeof(options);
    FilterInfoRecord record;
    std::memset(&record, 0, sizeof(record));
    record.FileName = name;
    record.File = (int64_t)h;
    record.FileInfo = &info;
    record.Options = &options;
    // The last byte's high bits ask for a tolerant load (0x80) and pick the
    // progressive passes (-2 to 5).
    const uint8_t last = size ? data[size - 1] : 0;
    if (last & 0x80)
      options.CodecFlags = 0x10000;
    options.ProgressivePasses = ((last >> 4) & 7) - 2;
    const int info_status = fltInfoCMP(&record);
    V_RedirectedClose(h);
    // The last byte picks a fitting bitmap, a wrong depth, a wrong size or
    // a region (at most 256 x 256, sometimes reaching outside the frame);
    // frames over 16 M pixels load a region only.
    const bool large = static_cast<int64_t>(info.Width) * info.Height > (1 << 24);
    const uint8_t pick = size ? data[size - 1] % 4 : 0;
    if (info_status == 1 && (!large || pick == 3)) {
      int32_t bpp = pick == 1 ? (info.BitsPerPixel == 24 ? 8 : 24) : info.BitsPerPixel == 24 ? 24 : 8;
      if (info.BitsPerPixel == 12 || info.BitsPerPixel == 16) bpp = 16;
      int32_t width = pick == 2 ? info.Width + 1 : info.Width;
      int32_t height = info.Height;
      int32_t left = 0, top = 0, regionWidth = 0, regionHeight = 0;
      if (pick == 3) {
        // A region is asked as the picture is viewed (turned for views 5-8).
        const bool turned = info.ViewPerspective >= 5;
        const int32_t vw = turned ? info.Height : info.Width, vh = turned ? info.Width : info.Height;
        const uint8_t a = size > 1 ? data[size - 2] : 0;
        left = vw / 2 - (a & 1 ? 300 : 0);
        top = vh / 3;
        regionWidth = vw - left < 256 ? vw - left + (a & 2) : 256;
        regionHeight = vh - top < 256 ? vh - top : 256;
        if (regionWidth < 1) regionWidth = 1;
        if (regionHeight < 1) regionHeight = 1;
        width = turned ? regionHeight : regionWidth;
        height = turned ? regionWidth : regionHeight;
      }
      BITMAPHANDLE target;
      std::memset(&target, 0, sizeof(target));
      if (V_InitBitmap(&target, sizeof(target), width, height, bpp) == 1) {
        Sink sink{(static_cast<int64_t>(width) * bpp + 7) / 8, height};
        FilterLoadRecord load;
        std::memset(&load, 0, sizeof(load));
        load.FileName = name;
        load.Bitmap = &target;
        load.Callback = TakeRows;
        load.UserData = &sink;
        load.FileInfo = &info;
        load.Options = &options;
        load.LoadStatus = 1;
        if (pick == 3) {
          load.RegionFlag = 1;
          load.RegionLeft = left, load.RegionTop = top, load.RegionWidth = regionWidth, load.RegionHeight = regionHeight;
        }
        const int st = fltLoadCMP(&load);
        if (st != 1 && st >= 0)
          __builtin_trap();  // a failure reported as success
        V_FreeBitmap(&target);
      }
    }
  }
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return 0;
}
