// Fuzzes the readers of a page's XML files on a started engine: the bytes
// are a zones file to load (for two page numbers), then the existing file
// that saving zones and saving results into it must parse first. Any input
// must end in a status, and the page must still hold consistent zones.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../RedirectedInput.h"
#include "OcrPage.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "OcrTestLangData.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

struct Fixture {
  VKOCRENGINE engine = nullptr;
  VKOCRPAGE page = nullptr;
  Fixture() {
    V_OcrEngineManager_CreateEngine(0, &engine);
    V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory().c_str());
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 640, 480, 1, VK_ORDER_BGR, nullptr,
                   VK_VIEW_TOPLEFT, nullptr, 0);
    V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr);
    // A recognised word, so saving results walks characters too.
    OcrCharacterRecord c[2];
    memset(c, 0, sizeof(c));
    for (int i = 0; i < 2; ++i) {
      c[i].uStructSize = sizeof(OcrCharacterRecord);
      c[i].Code = 'a' + i;
      c[i].Bounds = {10 * i, 0, 10 * i + 9, 12};
    }
    OcrZoneCharactersRecord zone = {sizeof(zone), c, 2};
    OcrPageCharactersRecord record = {sizeof(record), &zone, 1};
    page->StoreCharacters(&record);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  VKOCRPAGE page = fixture.page;
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    V_OcrPage_LoadZonesFileA(page, name, 1);
    V_OcrPage_LoadZonesFileA(page, name, 2);
  });
  uint32_t count = 0;
  V_OcrPage_GetZoneCount(page, &count);
  for (uint32_t i = 0; i < count; ++i) {
    OcrZoneRecord zone;
    zone.uStructSize = sizeof(zone);
    if (V_OcrPage_GetZoneAtA(page, static_cast<int32_t>(i), &zone) != 1 || zone.Id != static_cast<int32_t>(i) ||
        zone.Bounds.left < 0 || zone.Bounds.right > 640 || zone.Bounds.right < zone.Bounds.left)
      __builtin_trap();
  }
  uint32_t* map = nullptr;
  V_OcrPage_GetSortedZonesIndexMap(page, nullptr, &map, &count);
  V_OcrMemory_Free(map);
  FuzzWithRedirectedFile(data, size, [&](const char* name) { V_OcrPage_SaveZonesFileA(page, name, 1, nullptr); });
  FuzzWithRedirectedFile(data, size, [&](const char* name) { V_OcrPage_SaveXmlA(page, name, 1, nullptr, 3); });
  return 0;
}
