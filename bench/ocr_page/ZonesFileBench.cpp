// V_OcrPage_LoadZonesFileA on a file of 1,000 zones (every tenth a table of
// four cells), against pugixml reading the same file and fetching the same
// field texts (the zones element of the page, then per zone and cell the
// first "Value" that carries each field). Goal: at most twice the anchor's
// time. The load includes building the page's zones and checking them
// against the page.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "OcrTestLangData.h"
#include "vkocr.h"

namespace {

const int kZones = 1000;
const char* const kZoneFields[] = {"Id",        "Name",      "Bounds",          "ZoneType",
                                   "ForeColor", "BackColor", "CharacterFilters", "ViewPerspective",
                                   "TextDirection", "TextStyle", "FillMethod", "Language"};
const char* const kCellFields[] = {"ZoneType",        "Bounds",           "LeftBorderStyle", "TopBorderStyle",
                                   "RightBorderStyle", "BottomBorderStyle", "BackgroundFillStyle",
                                   "LeftBorderWidth", "TopBorderWidth",   "RightBorderWidth", "BottomBorderWidth",
                                   "BackColor",       "LeftBorderColor",  "TopBorderColor",  "RightBorderColor",
                                   "BottomBorderColor"};

// For each field, walks the "Value" children from the start and stops at the first one with that
// attribute, so the cost grows with fields times values. A field found nowhere adds nothing.
// Returning the summed text lengths gives the look-ups a result that is used.
size_t FetchValues(pugi::xml_node owner, const char* const* fields, size_t count) {
  size_t total = 0;
  pugi::xml_node values = owner.child("Values");
  for (size_t f = 0; f < count; ++f)
    for (pugi::xml_node v = values.child("Value"); v; v = v.next_sibling("Value"))
      if (pugi::xml_attribute a = v.attribute(fields[f])) {
        total += strlen(a.value());
        break;
      }
  return total;
}

size_t AnchorLoad(const char* path) {
  pugi::xml_document document;
  if (!document.load_file(path)) return 0;
  size_t total = 0;
  // pugixml returns null nodes for missing elements, and their children are null as well, so a
  // file without these elements passes through the loops and gives 0.
  pugi::xml_node root = document.child("vorksuite_ocr_zones");
  for (pugi::xml_node zones = root.child("zones"); zones; zones = zones.next_sibling("zones")) {
    // The number is compared as text. The break further down stops after the first element for
    // page 1.
    if (strcmp(zones.attribute("PageNumber").value(), "1") != 0) continue;
    for (pugi::xml_node zone = zones.child("zone"); zone; zone = zone.next_sibling("zone")) {
      total += FetchValues(zone, kZoneFields, sizeof(kZoneFields) / sizeof(kZoneFields[0]));
      // A zone without cells yields a null node here and the loop does not run.
      for (pugi::xml_node cell = zone.child("cells").child("cell"); cell; cell = cell.next_sibling("cell"))
        total += FetchValues(cell, kCellFields, sizeof(kCellFields) / sizeof(kCellFields[0]));
    }
    break;
  }
  return total;
}

}  // namespace

int main() {
  VKOCRENGINE engine = nullptr;
  VKOCRPAGE page = nullptr;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 5000, 7000, 1, VK_ORDER_BGR, nullptr,
                 VK_VIEW_TOPLEFT, nullptr, 0);
  if (V_OcrEngineManager_CreateEngine(0, &engine) != 1 || V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory().c_str()) != 1 ||
      V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr) != 1) {
    printf("zones file: cannot set up an engine and a page\n");
    return 1;
  }
  for (int i = 0; i < kZones; ++i) {
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    snprintf(zone.Name, sizeof(zone.Name), "zone number %d", i);
    // A grid of 40 columns with 120 x 270 steps, leaving gaps of 20 between zones. The last zone,
    // i = 999, is in column 39 and row 24 and ends at 4780 x 6730, inside the 5000 x 7000 page.
    // More zones or larger steps must still fit.
    zone.Bounds = {(i % 40) * 120, (i / 40) * 270, (i % 40) * 120 + 100, (i / 40) * 270 + 250};
    zone.ZoneType = i % 10 == 0 ? OcrZoneType_Table : OcrZoneType_Text;
    // Filters, language and colour vary with i so that the saved zones differ from one another.
    zone.CharacterFilters = static_cast<uint32_t>(i % 512);
    zone.Language = i % 48;
    zone.ForeColor = static_cast<uint32_t>(i * 7919) & 0xFFFFFF;
    V_OcrPage_AddZoneA(page, &zone);
    if (zone.ZoneType == OcrZoneType_Table) {
      OcrCellRecord cells[4];
      for (int c = 0; c < 4; ++c) {
        V_OcrCell_Default(&cells[c]);
        // Splits the 100 wide zone into four columns of 25 at full height, so the cells cover it
        // exactly.
        cells[c].Bounds = {zone.Bounds.left + 25 * c, zone.Bounds.top, zone.Bounds.left + 25 * c + 25,
                           zone.Bounds.bottom};
      }
      // The loop counter serves as the zone's index, which relies on one zone being added per
      // round, in order.
      V_OcrPage_SetZoneCells(page, i, cells, 4);
    }
  }
  char path[] = "/tmp/vk_zones_bench_XXXXXX";
  // mkstemp is used only to obtain an unused name. The empty file it makes is closed and removed,
  // so the save below creates the file itself.
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  remove(path);
  if (V_OcrPage_SaveZonesFileA(page, path, 1, nullptr) != 1) {
    printf("zones file: cannot save the file\n");
    return 1;
  }
  uint32_t count = 0;
  double ours = vkbench::Best(15, [&] { V_OcrPage_LoadZonesFileA(page, path, 1); });
  // The timed loads all go to the page that already holds the zones, so the count stays at 1,000
  // only if a load replaces them instead of adding to them.
  V_OcrPage_GetZoneCount(page, &count);
  // Declared outside the lambda so the total outlives the timing and can be printed, which also
  // keeps the look-ups in use.
  size_t fetched = 0;
  double anchor = vkbench::Best(15, [&] { fetched = AnchorLoad(path); });
  remove(path);
  V_OcrPage_Destroy(page);
  V_OcrEngine_Destroy(engine);
  double ratio = ours / anchor;
  printf("zones file: %d zones (every tenth a table of 4 cells), %u loaded\n", kZones, count);
  printf("  ours   V_OcrPage_LoadZonesFileA(page, file, 1): %.3f ms\n", ours * 1e3);
  printf("  anchor pugixml load_file + the same field look-ups (%zu bytes of values): %.3f ms\n", fetched,
         anchor * 1e3);
  // Speed alone does not meet the goal: 3 ms against 2 ms gives 1.50, but the page must also hold
  // exactly 1,000 zones.
  printf("  time ratio %.2f (goal <= 2.00): %s\n", ratio, ratio <= 2.0 && count == kZones ? "met" : "MISSED");
  return ratio <= 2.0 && count == kZones ? 0 : 1;
}
