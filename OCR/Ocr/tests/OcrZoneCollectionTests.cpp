// Zone and cell records and the zone list of a page: editing, cells,
// reading order and the check of zones against the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using vkocr::OcrZoneEntry;

TEST(OcrZoneRecords, DefaultsFillGarbageRecords) {
  OcrZoneRecord zone;
  memset(&zone, 0xAB, sizeof(zone));
  ASSERT_EQ(V_OcrZone_DefaultA(&zone), 1);
  EXPECT_EQ(zone.uStructSize, 400u);
  EXPECT_EQ(zone.BackColor, 0x00FFFFFFu);
  EXPECT_EQ(zone.ViewPerspective, 1);
  EXPECT_EQ(zone.ForeColor, 0u);
  EXPECT_EQ(zone.Name[0], '\0');
  EXPECT_EQ(zone.FontRatio, 0.0f);
  for (uint8_t byte : zone.EngineData) EXPECT_EQ(byte, 0);
  OcrCellRecord cell;
  memset(&cell, 0xCD, sizeof(cell));
  ASSERT_EQ(V_OcrCell_Default(&cell), 1);
  EXPECT_EQ(cell.uStructSize, 80u);
  EXPECT_EQ(cell.BackgroundColor, 0x00FFFFFFu);
  EXPECT_EQ(cell.TopBorderStyle, 1);
  EXPECT_EQ(cell.BottomBorderWidth, 1);
  EXPECT_EQ(cell.LeftBorderColor, 0u);
  EXPECT_EQ(cell.BackgroundFillStyle, 0);
  EXPECT_EQ(V_OcrZone_DefaultA(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrCell_Default(nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(OcrZoneCollection, InsertPositionsAndIds) {
  OcrTestPage t;
  OcrZoneRecord zone = MakeZone(10, 10, 100, 100);
  zone.ViewPerspective = 0;
  zone.IsEngineZone = 1;
  strcpy(zone.Name, "first");
  EXPECT_EQ(V_OcrPage_InsertZoneA(t.page, -1, &zone), 1);  // appends
  strcpy(zone.Name, "second");
  EXPECT_EQ(V_OcrPage_InsertZoneA(t.page, 1, &zone), 1);  // at count: appends
  strcpy(zone.Name, "zero");
  EXPECT_EQ(V_OcrPage_InsertZoneA(t.page, 0, &zone), 1);
  EXPECT_EQ(V_OcrPage_InsertZoneA(t.page, 4, &zone), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_InsertZoneA(t.page, -2, &zone), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(t.Count(), 3u);
  const char* names[] = {"zero", "first", "second"};
  for (int32_t i = 0; i < 3; ++i) {
    OcrZoneRecord got = t.Zone(i);
    EXPECT_STREQ(got.Name, names[i]);
    EXPECT_EQ(got.Id, i);
    EXPECT_EQ(got.IsEngineZone, 0);
    EXPECT_EQ(got.ViewPerspective, 1);  // 0 becomes upright
  }
  OcrZoneRecord out;
  out.uStructSize = 400;
  EXPECT_EQ(V_OcrPage_GetZoneAtA(t.page, -1, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_GetZoneAtA(t.page, 3, &out), VK_ERR_INVALID_PARAMETER);
  out.uStructSize = 396;
  EXPECT_EQ(V_OcrPage_GetZoneAtA(t.page, 0, &out), VK_ERR_RECORD_SIZE);

  // Removing zone 0 renumbers the others.
  EXPECT_EQ(V_OcrPage_RemoveZoneAt(t.page, 0), 1);
  EXPECT_EQ(t.Zone(0).Id, 0);
  EXPECT_STREQ(t.Zone(0).Name, "first");
  EXPECT_EQ(t.Zone(1).Id, 1);
  int32_t index = 7;
  OcrZoneRecord probe = t.Zone(1);
  EXPECT_EQ(V_OcrPage_IndexOfZoneA(t.page, &probe, &index), 1);
  EXPECT_EQ(index, 1);
  probe.Id = 9;
  EXPECT_EQ(V_OcrPage_IndexOfZoneA(t.page, &probe, &index), 1);
  EXPECT_EQ(index, -1);
  probe.Id = 0;
  EXPECT_EQ(V_OcrPage_RemoveZoneA(t.page, &probe), 1);
  EXPECT_STREQ(t.Zone(0).Name, "second");
  EXPECT_EQ(V_OcrPage_ClearZones(t.page), 1);
  EXPECT_EQ(t.Count(), 0u);
}

TEST(OcrZoneCollection, SetKeepsViewAndSwapMovesCells) {
  OcrTestPage t;
  OcrZoneRecord table = MakeZone(0, 0, 500, 500, OcrZoneType_Table);
  OcrZoneRecord text = MakeZone(0, 600, 500, 900);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &table), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &text), 1);
  OcrCellRecord cells[2];
  V_OcrCell_Default(&cells[0]);
  V_OcrCell_Default(&cells[1]);
  cells[1].Bounds = {250, 0, 500, 500};
  ASSERT_EQ(V_OcrPage_SetZoneCells(t.page, 0, cells, 2), 1);
  ASSERT_EQ(V_OcrPage_SwapZonesAtA(t.page, 0, 1), 1);
  EXPECT_EQ(t.Zone(1).ZoneType, OcrZoneType_Table);
  EXPECT_EQ(t.Zone(1).Id, 1);
  OcrCellRecord* got = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetZoneCells(t.page, 1, &got, &count), 1);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(got[1].Bounds.left, 250);
  V_OcrMemory_Free(got);
  EXPECT_EQ(V_OcrPage_SwapZonesAtA(t.page, 0, 2), VK_ERR_INVALID_PARAMETER);

  OcrZoneRecord replacement = MakeZone(1, 2, 3, 4, OcrZoneType_Table);
  replacement.ViewPerspective = 0;
  ASSERT_EQ(V_OcrPage_SetZoneAtA(t.page, 1, &replacement), 1);
  EXPECT_EQ(t.Zone(1).ViewPerspective, 0);  // kept as supplied
  ASSERT_EQ(V_OcrPage_GetZoneCells(t.page, 1, &got, &count), 1);
  EXPECT_EQ(count, 0u);  // the old entry's cells went with it
  EXPECT_EQ(got, nullptr);
}

TEST(OcrZoneCollection, CellsOnlyOnTablesAndAllOrNothing) {
  OcrTestPage t;
  OcrZoneRecord text = MakeZone(0, 0, 100, 100);
  OcrZoneRecord table = MakeZone(0, 200, 100, 300, OcrZoneType_Table);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &text), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &table), 1);
  OcrCellRecord cells[3];
  for (auto& c : cells) V_OcrCell_Default(&c);
  EXPECT_EQ(V_OcrPage_SetZoneCells(t.page, 0, cells, 1), VK_ERR_OCR_NOT_TABLE_ZONE);
  ASSERT_EQ(V_OcrPage_SetZoneCells(t.page, 1, cells, 1), 1);
  cells[1].uStructSize = 400;
  EXPECT_EQ(V_OcrPage_SetZoneCells(t.page, 1, cells, 3), VK_ERR_RECORD_SIZE);
  OcrCellRecord* got = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetZoneCells(t.page, 1, &got, &count), 1);
  EXPECT_EQ(count, 1u);  // the old cells stay
  V_OcrMemory_Free(got);
  EXPECT_EQ(V_OcrPage_GetZoneCells(t.page, -1, &got, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SetZoneCells(t.page, 1, nullptr, 0), 1);
  ASSERT_EQ(V_OcrPage_GetZoneCells(t.page, 1, &got, &count), 1);
  EXPECT_EQ(count, 0u);
}

TEST(OcrZoneCollection, NeedsAStartedEngine) {
  OcrTestPage t;
  OcrZoneRecord zone = MakeZone(0, 0, 10, 10);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
  ASSERT_EQ(V_OcrEngine_Shutdown(t.engine.engine), 1);
  uint32_t count = 5;
  EXPECT_EQ(V_OcrPage_GetZoneCount(t.page, &count), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(V_OcrPage_AddZoneA(t.page, &zone), VK_ERR_OCR_NOT_STARTED);
  zone.uStructSize = 16;
  EXPECT_EQ(V_OcrPage_AddZoneA(t.page, &zone), VK_ERR_RECORD_SIZE);  // size first
  EXPECT_EQ(V_OcrPage_GetZoneCount(nullptr, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_FromBitmap(t.engine.engine, &t.page, t.page ? nullptr : nullptr, 1, nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
}

struct SortCase {
  const char* name;
  std::vector<OcrRect> zones;
  uint32_t flags;
  std::vector<uint32_t> order;
};

TEST(OcrZoneCollection, ReadingOrder) {
  const SortCase cases[] = {
      {"three stacked with gaps", {{0, 600, 100, 700}, {0, 0, 100, 100}, {0, 300, 100, 400}}, 0, {1, 2, 0}},
      {"title over two columns",
       {{600, 300, 1000, 900}, {0, 300, 400, 900}, {0, 0, 1000, 200}},
       0,
       {2, 1, 0}},
      {"touching edges part at once", {{0, 100, 100, 200}, {0, 0, 100, 100}}, 0, {1, 0}},
      // Side by side, overlapping vertically, no band of their own: still
      // two columns, read left to right, whatever their vertical centres.
      {"overlapping side by side", {{0, 150, 400, 500}, {500, 100, 900, 400}}, 0, {0, 1}},
      {"two columns without a title",
       {{600, 0, 1000, 300}, {0, 350, 400, 600}, {0, 0, 400, 300}, {600, 320, 1000, 600}},
       0,
       {2, 1, 0, 3}},
      {"three columns, the middle one starting lower",
       {{1400, 0, 1800, 500}, {700, 100, 1100, 400}, {0, 0, 400, 500}, {700, 450, 1100, 700}},
       0,
       {2, 1, 3, 0}},
      // Paragraph gaps lined up across a wider gutter: columns, not bands.
      {"paragraph gaps lined up",
       {{500, 320, 900, 600}, {0, 0, 400, 300}, {500, 0, 900, 300}, {0, 320, 400, 600}},
       0,
       {1, 3, 2, 0}},
      // Rows further apart than their fields: read row by row.
      {"form rows", {{300, 200, 600, 250}, {0, 0, 280, 50}, {0, 200, 280, 250}, {300, 0, 600, 50}}, 0, {1, 3, 2, 0}},
      // Overlapping on both axes: nothing to cut, shrunk apart vertically.
      {"overlapping both ways", {{0, 100, 600, 500}, {400, 0, 900, 300}}, 0, {1, 0}},
      // The first of equals is shrunk first, so its copy comes out ahead of it.
      {"identical rectangles", {{0, 0, 100, 100}, {0, 0, 100, 100}}, 0, {1, 0}},
  };
  for (const SortCase& c : cases) {
    OcrTestPage t;
    for (const OcrRect& r : c.zones) {
      OcrZoneRecord zone = MakeZone(r.left, r.top, r.right, r.bottom);
      ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
    }
    OcrSortedZonesOptions options = {sizeof(options), c.flags};
    uint32_t* map = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(V_OcrPage_GetSortedZonesIndexMap(t.page, &options, &map, &count), 1) << c.name;
    ASSERT_EQ(count, c.order.size()) << c.name;
    EXPECT_EQ(std::vector<uint32_t>(map, map + count), c.order) << c.name;
    V_OcrMemory_Free(map);
  }
}

TEST(OcrZoneCollection, TableCellsMadeZonesStayTogether) {
  OcrTestPage t;
  // Three cells of one table result (engine-data word 72 = 4), spread so
  // that a plain sort would split them, and a text zone between them.
  OcrRect cells[] = {{0, 0, 100, 100}, {0, 1000, 100, 1100}, {800, 0, 900, 100}};
  OcrZoneRecord text = MakeZone(0, 400, 900, 500);
  for (int i = 0; i < 3; ++i) {
    OcrZoneRecord zone = MakeZone(cells[i].left, cells[i].top, cells[i].right, cells[i].bottom, OcrZoneType_Table);
    vkocr::SetZoneEngineWord(zone, vkocr::kEngineDataResult, 4);
    vkocr::SetZoneEngineWord(zone, vkocr::kEngineDataCell, i);
    ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
  }
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &text), 1);
  OcrSortedZonesOptions options = {sizeof(options), 1};
  uint32_t* map = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetSortedZonesIndexMap(t.page, &options, &map, &count), 1);
  ASSERT_EQ(count, 4u);
  // The table's union spans the text zone's band, so the two are shrunk
  // apart vertically: the text's centre is higher, and the cells follow it
  // together, in entry order.
  EXPECT_EQ(std::vector<uint32_t>(map, map + count), (std::vector<uint32_t>{3, 0, 1, 2}));
  V_OcrMemory_Free(map);
  // Without the flag the cells are ordered on their own.
  ASSERT_EQ(V_OcrPage_GetSortedZonesIndexMap(t.page, nullptr, &map, &count), 1);
  EXPECT_EQ(std::vector<uint32_t>(map, map + count), (std::vector<uint32_t>{0, 2, 3, 1}));
  V_OcrMemory_Free(map);
  options.uStructSize = 12;
  EXPECT_EQ(V_OcrPage_GetSortedZonesIndexMap(t.page, &options, &map, &count), VK_ERR_RECORD_SIZE);
}

TEST(OcrZoneCollection, EntriesAreCheckedAgainstThePage) {
  OcrTestPage t(1000, 800);
  vkocr::OcrZoneCollection* zones = t.page->Zones();
  struct Case {
    OcrRect in;
    int32_t status;
    OcrRect out;
  } cases[] = {
      {{0, 0, 100, 100}, 1, {0, 0, 100, 100}},
      {{900, 700, 1200, 900}, 1, {900, 700, 1000, 800}},       // right and bottom clipped
      {{1000, 0, 1100, 100}, VK_ERR_ZONE_OUTSIDE_PAGE, {}},    // starts at the width
      {{0, 800, 100, 900}, VK_ERR_ZONE_OUTSIDE_PAGE, {}},      // starts at the height
      {{-50, -20, 100, 100}, 1, {0, 0, 100, 100}},             // cut at the left and top edges
      {{-300, 0, -100, 100}, VK_ERR_ZONE_OUTSIDE_PAGE, {}},    // wholly left of the page
      {{500, 0, 100, 100}, VK_ERR_INVALID_PARAMETER, {}},      // reversed
      {{0, 500, 100, 100}, VK_ERR_INVALID_PARAMETER, {}},      // reversed
      {{0, 0, 0, 0}, 1, {0, 0, 0, 0}},                         // an empty zone at the origin stays
  };
  for (const Case& c : cases) {
    OcrZoneEntry entry;
    vkocr::OcrZoneEntry_Init(&entry);
    entry.zone.Bounds = c.in;
    entry.cells = static_cast<OcrCellRecord*>(V_LocalAlloc(1, sizeof(OcrCellRecord), __LINE__, __FILE__));
    entry.cellCount = 1;  // a refused entry is released, so nothing leaks
    size_t before = zones->Size();
    EXPECT_EQ(zones->AddEntry(&entry), c.status) << c.in.left << "," << c.in.top;
    if (c.status != 1) {
      EXPECT_EQ(zones->Size(), before);
      continue;
    }
    const OcrZoneRecord& added = zones->Entry(static_cast<int32_t>(before))->zone;
    EXPECT_EQ(added.Id, static_cast<int32_t>(before));
    EXPECT_EQ(added.Bounds.left, c.out.left);
    EXPECT_EQ(added.Bounds.top, c.out.top);
    EXPECT_EQ(added.Bounds.right, c.out.right);
    EXPECT_EQ(added.Bounds.bottom, c.out.bottom);
  }
}

TEST(OcrZoneCollection, ZonesAreSortedIntoReadingOrderFromTheRightForRightToLeftText) {
  struct Case {
    const char* name;
    int32_t direction;
    std::vector<int32_t> lefts;  // of the zones after sorting
  } cases[] = {
      {"left to right", 0, {0, 0, 500, 500}},
      {"right to left", 1, {500, 500, 0, 0}},
      {"vertical", 2, {500, 500, 0, 0}},
  };
  for (const Case& c : cases) {
    OcrTestPage t;
    // A title across both columns, then two columns of two zones each.
    const OcrRect rects[] = {{500, 300, 900, 500}, {0, 100, 400, 300}, {0, 0, 900, 80}, {500, 100, 900, 280},
                             {0, 320, 400, 500}};
    for (const OcrRect& r : rects) {
      OcrZoneRecord zone = MakeZone(r.left, r.top, r.right, r.bottom);
      zone.TextDirection = c.direction;
      ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
    }
    vkocr::OcrZoneCollection* zones = t.page->Zones();
    ASSERT_EQ(zones->SortIntoReadingOrder(), 1);
    ASSERT_EQ(zones->Size(), 5u);
    EXPECT_EQ(zones->Entry(0)->zone.Bounds.top, 0) << c.name;  // the title first
    std::vector<int32_t> lefts;
    for (int32_t i = 1; i < 5; ++i) {
      EXPECT_EQ(zones->Entry(i)->zone.Id, i) << c.name;  // renumbered
      lefts.push_back(zones->Entry(i)->zone.Bounds.left);
    }
    EXPECT_EQ(lefts, c.lefts) << c.name;
    // Within a column, top to bottom.
    EXPECT_LT(zones->Entry(1)->zone.Bounds.top, zones->Entry(2)->zone.Bounds.top) << c.name;
    EXPECT_LT(zones->Entry(3)->zone.Bounds.top, zones->Entry(4)->zone.Bounds.top) << c.name;
  }
}
