// Raster-font loading over hostile resources. The input is read as a
// stream: its resources are indexed as the page walk does, then the code
// page T1TEST and font character set C0TEST are loaded and, when both load,
// a short run is drawn with them on a small page at 60 dpi.
#include <cstdint>
#include <cstring>

#include "../RedirectedInput.h"
#include "AfpDocument.h"
#include "AfpRasterFonts.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn_io.h"

namespace {

void Load(const char* name) {
  VKRHANDLE file = V_RedirectedOpenA(name, 0x8000, 256);
  if (file == VK_INVALID_RHANDLE) return;
  AfpDocument d;
  AfpDocument_Init(&d);
  d.file = file;
  d.resolution = 60;
  // The resource list as the indexing pass builds it: every Begin Resource.
  StructuredFieldHeader h{};
  for (int fields = 0; fields < 4096 && ReadStructuredFieldHeader(&d, &h) >= 1; ++fields) {
    d.header = h;
    if (h.code == 0xA8CE && h.DataLength() > 0) {
      uint8_t data[8] = {};
      int32_t got = 0;
      AfpReadFieldData(&d, data, 8, &got);
      char resource[9];
      CopyResourceName(data, got, resource);
      if (!AfpFindResource(&d, resource)) AfpAppendResource(&d, resource, h.start);
    }
    if (AfpSeek(&d, h.End()) != 1) break;
  }
  CodedFontEntry entry{};
  std::memcpy(entry.codePageName, "T1TEST  ", 8);
  std::memcpy(entry.characterSetName, "C0TEST  ", 8);
  RasterCodePage* page = nullptr;
  RasterCharacterSet* set = nullptr;
  BITMAPHANDLE bitmap{};
  if (LoadRasterFont(&d, &entry, &page, &set) == 1 && SetRasterFont(&d, set, page, 0) == 1 &&
      V_CreateBitmap(&bitmap, sizeof bitmap, 1, 120, 80, 24, 1, nullptr, 1, nullptr, 0) > 0 &&
      V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &d.engine, &bitmap) == 1) {
    static const uint8_t kRun[] = {0xD9, 0x81, 0xA2, 0x40, 0x4B, 0x5A, 0xF1};
    d.pageGeometry.width = 120;
    d.pageGeometry.height = 80;
    d.baselinePosition = 40;
    d.textColour = 0xFF000000u;
    DrawRasterTextRun(&d, sizeof kRun, kRun);
    d.textColour = 0xFF0000FFu;
    DrawRasterTextRun(&d, sizeof kRun, kRun);
  }
  if (d.engine) V_Drw_Destroy(d.engine);
  d.engine = nullptr;
  V_FreeBitmap(&bitmap);
  AfpFreeLists(&d);
  V_RedirectedClose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) { Load(name); });
  return 0;
}
