// Automatic zoning of pages drawn with our drawing library: the drawing says
// where the text, the ruled table, the picture and the check boxes are, and
// the zones the page gets must agree.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "OcrAutoZoning.h"
#include "OcrPage.h"
#include "OcrReadBack.h"
#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "TestPages.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// Draws pages whose geometry is known, runs zoning on them and compares the zones' types, bounds,
// cell numbers and order with the drawn coordinates. Zoned and VerticalRun each start an engine,
// set the zoning options, and pass a drawing to OcrZoning_ImageLibrary together with a separate
// blank page that receives the zones; they keep the status for the test to assert. Other tests
// make the page from the drawing itself and go through V_OcrPage_AutoZone or recognition. The
// rotation detector and the angle it reports are global, so the order of the steps in that test
// matters.
constexpr int kW = 1275, kH = 1650;
// Given as left, top, right, bottom in drawing pixels. The table is 600 x 200, so each of its four
// cells is 300 x 100.
const OcrRect kHeading{150, 100, 1125, 160}, kTable{150, 600, 750, 800}, kPhoto{300, 950, 900, 1250},
    kBox{900, 620, 924, 644};

// A heading, a paragraph, a ruled 2 x 2 table with a word in every cell, a
// photograph and a check box.
struct DrawnPage {
  // At the 150 dpi used below, 1275 x 1650 pixels make a page of 8.5 x 11 inches.
  Page p{kW, kH};
  DrawnPage() {
    p.Text("Quarterly Figures", kHeading.left, kHeading.top, 975, 60, 20);
    p.Text(Prose(90, 3), 150, 220, 975, 300);
    // Three rules each way: horizontal at y 600, 700 and 800, vertical at x 150, 450 and 750.
    for (int i = 0; i <= 2; ++i) {
      p.Line(kTable.left, kTable.top + 100 * i, kTable.right, kTable.top + 100 * i, 3);
      p.Line(kTable.left + 300 * i, kTable.top, kTable.left + 300 * i, kTable.bottom, 3);
    }
    // Cells count row by row: c % 2 is the column and c / 2 the row. Cell 3 gets its words at x
    // 150 + 300 + 30 = 480 and y 600 + 100 + 30 = 730, clear of the rules.
    for (int c = 0; c < 4; ++c)
      p.Text(Prose(2, 30 + c), kTable.left + 300 * (c % 2) + 30, kTable.top + 100 * (c / 2) + 30, 240, 40);
    p.Box(kBox.left, kBox.top, kBox.right - kBox.left, kBox.bottom - kBox.top, 2);
    // Twelve grey bands from level 20 to 108 stand in for a photograph. They are 25 apart but 26
    // high, so neighbours overlap by one pixel and no white gap splits the picture.
    for (int i = 0; i < 12; ++i) {
      const uint32_t g = uint32_t(20 + i * 8);
      p.Fill(kPhoto.left, kPhoto.top + i * 25, kPhoto.right - kPhoto.left, 26, g | g << 8 | g << 16);
    }
    p.Text(Prose(40, 9), 150, 1350, 975, 150);
  }
};

// Each edge may be off by up to slack pixels, inclusive; a slack of 0 demands an exact match.
bool Near(const OcrRect& got, const OcrRect& want, int slack) {
  return std::abs(got.left - want.left) <= slack && std::abs(got.top - want.top) <= slack &&
         std::abs(got.right - want.right) <= slack && std::abs(got.bottom - want.bottom) <= slack;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlaps(const OcrRect& a, const OcrRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// One line per zone with id, type and bounds, printed when an assertion fails.
std::string Describe(OcrZoneCollection* zones) {
  std::string s;
  for (size_t i = 0; i < zones->Size(); ++i) {
    const OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(i))->zone;
    s += std::to_string(z.Id) + " type " + std::to_string(z.ZoneType) + " [" + std::to_string(z.Bounds.left) + "," +
         std::to_string(z.Bounds.top) + "," + std::to_string(z.Bounds.right) + "," +
         std::to_string(z.Bounds.bottom) + "]\n";
  }
  return s;
}

// Zones the image library finds on the drawing, on a page of the given size.
struct Zoned {
  // Outlives the page: the destructor body destroys the page before this member goes.
  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  OcrZoningOutputs outputs;
  int32_t status = 0;
  // scale is drawing pixels per page pixel: 0.5 means the page is twice the size of the drawing.
  // graphics are picture areas found beforehand.
  Zoned(BITMAPHANDLE* drawing, uint32_t options, double scale = 1.0, int32_t pageW = kW, int32_t pageH = kH,
        std::vector<OcrRect> graphics = {}) {
    OcrZoningOutputs_Init(&outputs);
    // The page stays blank, so the zones it gets can only come from the drawing passed separately.
    BITMAPHANDLE blank = MakeWhiteBitmap(pageW, pageH);
    EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &blank, 1, nullptr, nullptr), 1);
    EXPECT_EQ(V_OcrSettingManager_SetEnumValueA(engine.settings, "Recognition.Zoning.Options",
                                                static_cast<int32_t>(options)),
              1);
    Internal::ProgressCallbackHelper progress;
    // Stored instead of asserted, because a fatal assertion cannot be used in a constructor.
    status = OcrZoning_ImageLibrary(engine.engine, page->Zones(), drawing, scale, &progress, graphics, &outputs);
  }
  ~Zoned() {
    OcrZoningOutputs_Release(&outputs);
    V_OcrPage_Destroy(page);
  }
  OcrZoneCollection* Zones() { return page->Zones(); }
  // Keeps the page's zone order, so that cells can be compared by position. The pointers refer to
  // the collection's entries and are good only while the zones are left unchanged.
  std::vector<const OcrZoneEntry*> Of(int32_t type) {
    std::vector<const OcrZoneEntry*> out;
    for (size_t i = 0; i < Zones()->Size(); ++i)
      if (Zones()->Entry(static_cast<int32_t>(i))->zone.ZoneType == type)
        out.push_back(Zones()->Entry(static_cast<int32_t>(i)));
    return out;
  }
};

// Bits of the zoning options, combined with or. kCellsAsZones turns each table cell into a zone;
// without it a table is one zone holding its cells.
const uint32_t kText = 0x1, kGraphics = 0x2, kTables = 0x4, kCellsAsZones = 0x40, kCheckboxes = 0x200;

}  // namespace

TEST(OcrDrawnPageZoning, TextTableCellsPictureAndCheckBox) {
  DrawnPage d;
  Zoned z(&d.p.b, kText | kGraphics | kTables | kCellsAsZones | kCheckboxes);
  ASSERT_EQ(z.status, 1) << Describe(z.Zones());
  const std::string all = Describe(z.Zones());
  // Every table cell is a Table zone of its own with one cell, numbered in
  // the engine data; the cells cover the drawn grid.
  auto cells = z.Of(OcrZoneType_Table);
  // Fatal, because the loop below indexes four entries.
  ASSERT_EQ(cells.size(), 4u) << all;
  for (int c = 0; c < 4; ++c) {
    const OcrZoneEntry& e = *cells[c];
    // For c = 3 this gives 450, 700, 750, 800, the lower right cell.
    const OcrRect drawn{kTable.left + 300 * (c % 2), kTable.top + 100 * (c / 2), kTable.left + 300 * (c % 2 + 1),
                        kTable.top + 100 * (c / 2 + 1)};
    EXPECT_TRUE(Near(e.zone.Bounds, drawn, 6)) << "cell " << c << "\n" << all;
    EXPECT_EQ(e.cellCount, 1u);
    EXPECT_EQ(ZoneEngineWord(e.zone, kEngineDataCell), c);
    // All four cells carry the same result number, which ties them to one table.
    EXPECT_EQ(ZoneEngineWord(e.zone, kEngineDataResult), ZoneEngineWord(cells[0]->zone, kEngineDataResult));
    EXPECT_EQ(e.zone.IsEngineZone, 1);
    EXPECT_GE(e.workCount, 1);  // the cell's text line
    ASSERT_NE(e.extraRect, nullptr);
  }
  auto pictures = z.Of(OcrZoneType_Graphic);
  ASSERT_EQ(pictures.size(), 1u) << all;
  EXPECT_TRUE(Near(pictures[0]->zone.Bounds, kPhoto, 6)) << all;
  auto boxes = z.Of(OcrZoneType_OMR);
  ASSERT_EQ(boxes.size(), 1u) << all;
  // A tighter slack than for the picture, as the box is only 24 pixels wide.
  EXPECT_TRUE(Near(boxes[0]->zone.Bounds, kBox, 3)) << all;
  EXPECT_EQ(boxes[0]->zone.IsEngineZone, 1);
  // Text is left to the text extractor that follows.
  EXPECT_TRUE(z.Of(OcrZoneType_Text).empty()) << all;
  {
    // The page's zoning: the extractor's text zones, none on the table or the picture.
    OcrTestEngine engine;
    // The page takes over the bitmap it is given, so it gets a copy and the drawing stays usable.
    BITMAPHANDLE copy{};
    ASSERT_EQ(V_CopyBitmap(&copy, &d.p.b, sizeof(copy), 0), 1);
    // Gives the copy its real scale before the page is made from it.
    copy.XResolution = copy.YResolution = 150;
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &copy, 1, nullptr, nullptr), 1);
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine.settings, "Recognition.Zoning.Options",
                                                static_cast<int32_t>(kText | kGraphics | kTables | kCellsAsZones)),
              1);
    ASSERT_EQ(V_OcrPage_AutoZone(page, nullptr, nullptr), 1);
    const std::string zoned = Describe(page->Zones());
    int32_t text = 0, tables = 0;
    bool heading = false;
    for (size_t i = 0; i < page->Zones()->Size(); ++i) {
      const OcrZoneEntry* t = page->Zones()->Entry(static_cast<int32_t>(i));
      // Adds 1 for a table zone and 0 for any other.
      tables += t->zone.ZoneType == OcrZoneType_Table;
      if (t->zone.ZoneType != OcrZoneType_Text) continue;
      ++text;
      EXPECT_FALSE(Overlaps(t->zone.Bounds, kPhoto)) << zoned;
      EXPECT_FALSE(Overlaps(t->zone.Bounds, kTable)) << zoned;
      // The heading's ink: from the left of its box, within its line.
      heading |= std::abs(t->zone.Bounds.left - kHeading.left) <= 6 && t->zone.Bounds.top >= kHeading.top &&
                 t->zone.Bounds.bottom <= kHeading.bottom && t->zone.Bounds.right > kHeading.left + 200;
      EXPECT_NE(t->analysisBlock, nullptr);  // the engine's area record, kept for recognition
      EXPECT_EQ(t->analysisKind, 0);
    }
    // A lower bound, for the heading and the two paragraphs: the extractor may divide a paragraph
    // further.
    EXPECT_GE(text, 3) << zoned;
    EXPECT_EQ(tables, 4) << zoned;
    EXPECT_TRUE(heading) << zoned;
    V_OcrPage_Destroy(page);
  }
  // Ids follow the position in the collection, from 0.
  for (size_t i = 0; i < z.Zones()->Size(); ++i) {
    EXPECT_EQ(z.Zones()->Entry(static_cast<int32_t>(i))->zone.Id, static_cast<int32_t>(i));
    EXPECT_EQ(ZoneEngineWord(z.Zones()->Entry(static_cast<int32_t>(i))->zone, kEngineDataDetected), -1);
  }
  EXPECT_EQ(z.outputs.outputBitmap.Width, kW);

  // Reading order keeps the cells of the table together, in order.
  OcrSortedZonesOptions options = {sizeof(options), 1};
  uint32_t* map = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetSortedZonesIndexMap(z.page, &options, &map, &count), 1);
  // The map is copied into a vector so that it can be freed at once with the library's own call.
  std::vector<uint32_t> order(map, map + count);
  V_OcrMemory_Free(map);
  std::vector<uint32_t> cellPositions;
  // Each value in the map is a zone index, visited in reading order. The cells must come out as
  // four consecutive indices.
  for (uint32_t position : order)
    if (z.Zones()->Entry(static_cast<int32_t>(position))->zone.ZoneType == OcrZoneType_Table)
      cellPositions.push_back(position);
  ASSERT_EQ(cellPositions.size(), 4u);
  for (int c = 1; c < 4; ++c) EXPECT_EQ(cellPositions[c], cellPositions[0] + c);
  // Finds where a zone index stands in the reading order. If the last cell stands exactly three
  // places after the first, no other zone comes between them.
  auto at = [&](uint32_t position) { return std::find(order.begin(), order.end(), position) - order.begin(); };
  EXPECT_EQ(at(cellPositions[3]) - at(cellPositions[0]), 3);

  // The zones the library found go through a zones file unchanged.
  TempFile file("drawn.xml");
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(z.page, file.c_str(), 1, nullptr), 1);
  std::vector<OcrZoneRecord> before;
  // Copied by value, because loading the file replaces the zones of this same page.
  for (size_t i = 0; i < z.Zones()->Size(); ++i) before.push_back(z.Zones()->Entry(static_cast<int32_t>(i))->zone);
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(z.page, file.c_str(), 1), 1);
  // An equal count shows that loading replaced the old zones and did not add to them.
  ASSERT_EQ(z.Zones()->Size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const OcrZoneRecord& after = z.Zones()->Entry(static_cast<int32_t>(i))->zone;
    EXPECT_EQ(memcmp(&after.Bounds, &before[i].Bounds, sizeof(OcrRect)), 0);
    EXPECT_EQ(after.ZoneType, before[i].ZoneType);
  }
}

TEST(OcrDrawnPageZoning, TableAsOneZoneAndScaledResults) {
  DrawnPage d;
  Zoned whole(&d.p.b, kText | kGraphics | kTables);
  ASSERT_EQ(whole.status, 1);
  auto tables = whole.Of(OcrZoneType_Table);
  ASSERT_EQ(tables.size(), 1u) << Describe(whole.Zones());
  EXPECT_TRUE(Near(tables[0]->zone.Bounds, kTable, 6));
  // The cells are held inside the single zone, and the zone's own cell number is -1 because it is
  // no cell itself.
  EXPECT_EQ(tables[0]->cellCount, 4u);
  EXPECT_EQ(ZoneEngineWord(tables[0]->zone, kEngineDataCell), -1);
  EXPECT_EQ(whole.Of(OcrZoneType_OMR).size(), 0u);  // check boxes not asked for

  // The same drawing as the working bitmap of a page twice its size.
  Zoned twice(&d.p.b, kText | kGraphics | kTables, 0.5, 2 * kW, 2 * kH);
  ASSERT_EQ(twice.status, 1);
  // The same drawing gives the same zones in the same order, so they can be compared index by
  // index.
  ASSERT_EQ(twice.Zones()->Size(), whole.Zones()->Size());
  for (size_t i = 0; i < whole.Zones()->Size(); ++i) {
    const OcrRect& a = whole.Zones()->Entry(static_cast<int32_t>(i))->zone.Bounds;
    const OcrRect& b = twice.Zones()->Entry(static_cast<int32_t>(i))->zone.Bounds;
    EXPECT_EQ(b.left, 2 * a.left);
    EXPECT_EQ(b.bottom, 2 * a.bottom);
  }
  auto bigTable = twice.Of(OcrZoneType_Table);
  ASSERT_EQ(bigTable.size(), 1u);
  // Cell bounds inside a table zone are scaled as well, not only the zone's own.
  EXPECT_EQ(bigTable[0]->cells[3].Bounds.right, 2 * tables[0]->cells[3].Bounds.right);
}

TEST(OcrDrawnPageZoning, GraphicsFoundBeforehandJoinOrAdd) {
  DrawnPage d;
  // The first overlaps the photograph's lower right corner by 20 x 50 pixels; the second lies
  // above the heading and meets nothing drawn.
  const OcrRect touching{880, 1200, 1000, 1300}, apart{1000, 40, 1200, 90};
  Zoned z(&d.p.b, kText | kGraphics, 1.0, kW, kH, {touching, apart});
  ASSERT_EQ(z.status, 1);
  auto pictures = z.Of(OcrZoneType_Graphic);
  ASSERT_EQ(pictures.size(), 2u) << Describe(z.Zones());
  // The union of 300, 950, 900, 1250 and 880, 1200, 1000, 1300 ends at 1000 and 1300.
  EXPECT_EQ(pictures[0]->zone.Bounds.right, 1000);  // grown to take the touching one
  EXPECT_EQ(pictures[0]->zone.Bounds.bottom, 1300);
  // Slack 0: a rectangle that joins nothing becomes a zone with its bounds unchanged.
  EXPECT_TRUE(Near(pictures[1]->zone.Bounds, apart, 0));
  EXPECT_EQ(pictures[1]->zone.IsEngineZone, 1);
}

TEST(OcrDrawnPageZoning, PageSizedOneCellTableBecomesGraphics) {
  Page p(kW, kH);
  // A frame of 1155 x 1530 pixels with no inner rules, which table detection could take for a
  // one-cell table.
  p.Box(60, 60, kW - 120, kH - 120, 3);
  p.Text("a short caption", 200, 200, 400, 40);
  Zoned z(&p.b, kText | kGraphics | kTables | kCellsAsZones | 0x20);
  ASSERT_EQ(z.status, 1) << Describe(z.Zones());
  EXPECT_EQ(z.Of(OcrZoneType_Table).size(), 0u) << Describe(z.Zones());
  // Instead of a table zone the run must deliver a one-bit graphics bitmap as wide as the drawing.
  ASSERT_TRUE(z.outputs.graphicsBitmap.Flags & VK_BMF_ALLOCATED);
  EXPECT_EQ(z.outputs.graphicsBitmap.Width, kW);
  EXPECT_EQ(z.outputs.graphicsBitmap.BitsPerPixel, 1);
}

TEST(OcrDrawnPageZoning, OverlappingGraphicsMergeAtMostThreeTimes) {
  OcrTestPage t(1000, 1000);
  // Five graphics zones, each one pixel to the right of the last: lefts 100 to 104, rights 600 to
  // 604. Every pair overlaps almost fully, so only the merge limit can keep two apart.
  for (int i = 0; i < 5; ++i) {
    OcrZoneRecord zone = MakeZone(100 + i, 100, 600 + i, 600, OcrZoneType_Graphic);
    ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
  }
  // Has the bounds of the first graphics zone but another type, so merging must leave it alone.
  OcrZoneRecord text = MakeZone(100, 100, 600, 600);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &text), 1);
  OcrZoning_MergeGraphics(t.page->Zones());
  // Five graphics zones less three merged ones, plus the text zone, make 3. The fifth stays
  // separate although it overlaps the merged one.
  ASSERT_EQ(t.Count(), 3u);
  EXPECT_EQ(t.Zone(0).Bounds.right, 603);  // the first took in the next three
  EXPECT_EQ(t.Zone(1).Bounds.left, 104);
  EXPECT_EQ(t.Zone(2).ZoneType, OcrZoneType_Text);
}

TEST(OcrDrawnPageZoning, AStopFromTheProgressCallbackAddsNothing) {
  DrawnPage d;
  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  BITMAPHANDLE blank = MakeWhiteBitmap(kW, kH);
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &blank, 1, nullptr, nullptr), 1);
  Internal::ProgressCallbackHelper progress;
  // Asks to stop whenever it is called. The lambda captures nothing, so it converts to the plain
  // function pointer the helper takes.
  ASSERT_EQ(progress.SetCallback([](const OcrProgressData*, void*) -> int32_t { return VK_ERR_USER_ABORT; }, nullptr,
                                 0, 0),
            1);
  OcrZoningOutputs outputs;
  // The callback's own code comes back as the result, and the page must be left without any zones.
  EXPECT_EQ(OcrZoning_ImageLibrary(engine.engine, page->Zones(), &d.p.b, 1.0, &progress, {}, &outputs),
            VK_ERR_USER_ABORT);
  EXPECT_EQ(page->Zones()->Size(), 0u);
  OcrZoningOutputs_Release(&outputs);
  V_OcrPage_Destroy(page);
}

namespace {

// The angle travels through a global because the detector is a plain function with no context
// argument.
int32_t g_detectedAngle = 0;
int32_t DetectAngle(OcrEngine*, const BITMAPHANDLE*, const VK_RECT&, int32_t* angle) {
  *angle = g_detectedAngle;
  return 1;
}

// A table of two cells: a line of words, and a tall narrow cell with one
// letter per line (text set vertically).
struct VerticalCellPage {
  Page p{kW, 900};
  VerticalCellPage() {
    // The vertical rules fall at x 150, 650 and 770, making one cell 500 wide and one 120 wide,
    // both 600 high.
    const int left = 150, top = 100, wide = 500, narrow = 120, height = 600;
    p.Line(left, top, left + wide + narrow, top, 3);
    p.Line(left, top + height, left + wide + narrow, top + height, 3);
    for (int x : {left, left + wide, left + wide + narrow}) p.Line(x, top, x, top + height, 3);
    p.Text("words across the cell", left + 20, top + 40, wide - 40, 40);
    // Letters A to F, 80 pixels apart, so the last starts at y 540, well above the bottom rule at
    // 700.
    for (int i = 0; i < 6; ++i) p.Text(std::string(1, char('A' + i)), left + wide + 45, top + 40 + 80 * i, 40, 40, 16);
  }
};

struct VerticalRun {
  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  int32_t status = 0;
  // Zones the drawing with one language enabled. detectAngle is 0 or 1 and decides whether the
  // angle of a vertical cell is measured.
  VerticalRun(BITMAPHANDLE* drawing, int32_t language, int32_t detectAngle) {
    BITMAPHANDLE blank = MakeWhiteBitmap(kW, 900);
    EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &blank, 1, nullptr, nullptr), 1);
    // Text, tables and one zone per cell, so that each cell has a view perspective of its own to
    // check.
    V_OcrSettingManager_SetEnumValueA(engine.settings, "Recognition.Zoning.Options", 0x1 | 0x4 | 0x40);
    V_OcrSettingManager_SetEnumValueAsStringA(engine.settings, "Recognition.Zoning.DetectVerticalZones", "On");
    V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.Zoning.DetectZoneRotationAngle", detectAngle);
    V_OcrLanguageManager_EnableLanguages(engine.languages, &language, 1);
    Internal::ProgressCallbackHelper progress;
    OcrZoningOutputs outputs;
    status = OcrZoning_ImageLibrary(engine.engine, page->Zones(), drawing, 1.0, &progress, {}, &outputs);
    OcrZoningOutputs_Release(&outputs);
  }
  ~VerticalRun() { V_OcrPage_Destroy(page); }
  // Searches by the cell number in the engine data, not by position. Returns null when there is no
  // such cell, so callers assert the result before using it.
  const OcrZoneEntry* Cell(int32_t number) {
    for (size_t i = 0; i < page->Zones()->Size(); ++i) {
      const OcrZoneEntry* e = page->Zones()->Entry(static_cast<int32_t>(i));
      if (e->zone.ZoneType == OcrZoneType_Table && ZoneEngineWord(e->zone, kEngineDataCell) == number) return e;
    }
    return nullptr;
  }
};

}  // namespace

TEST(OcrDrawnPageZoning, VerticalTableCellsAreTurned) {
  VerticalCellPage d;
  {
    VerticalRun run(&d.p.b, 1, 0);
    ASSERT_EQ(run.status, 1) << Describe(run.page->Zones());
    ASSERT_NE(run.Cell(0), nullptr) << Describe(run.page->Zones());
    ASSERT_NE(run.Cell(1), nullptr) << Describe(run.page->Zones());
    // The wide cell holds an ordinary line of words and must stay upright in the same run that
    // turns its neighbour.
    EXPECT_EQ(run.Cell(0)->verticalCell, 0);
    EXPECT_EQ(run.Cell(0)->zone.ViewPerspective, 1);
    EXPECT_EQ(run.Cell(1)->verticalCell, 1);
    EXPECT_EQ(run.Cell(1)->zone.ViewPerspective, 8);  // 90 degrees unless measured
  }
  {
    // The same drawing with language 30: the narrow cell is not treated as vertical and keeps
    // perspective 1.
    VerticalRun korean(&d.p.b, 30, 0);
    ASSERT_NE(korean.Cell(1), nullptr);
    EXPECT_EQ(korean.Cell(1)->verticalCell, 0);
    EXPECT_EQ(korean.Cell(1)->zone.ViewPerspective, 1);
  }
  // Measured angles need the engine; without it the run says so.
  {
    // Must run before a detector is installed below, because the expected error depends on there
    // being none.
    VerticalRun unmeasured(&d.p.b, 1, 1);
    EXPECT_EQ(unmeasured.status, VK_ERR_NOT_AVAILABLE);
  }
  OcrZoning_SetRotationDetector(DetectAngle);
  // What each measured angle should lead to: 270 gives perspective 6 and 90 gives 8, both with
  // text direction 0. An angle of 0 leaves the cell upright and records text direction 2 instead.
  struct {
    int32_t angle, view, direction;
  } cases[] = {{270, 6, 0}, {90, 8, 0}, {0, 1, 2}};
  for (const auto& c : cases) {
    // Set before the run is built, since its constructor does the zoning.
    g_detectedAngle = c.angle;
    VerticalRun measured(&d.p.b, 1, 1);
    ASSERT_EQ(measured.status, 1);
    ASSERT_NE(measured.Cell(1), nullptr);
    EXPECT_EQ(measured.Cell(1)->zone.ViewPerspective, c.view) << c.angle;
    EXPECT_EQ(measured.Cell(1)->zone.TextDirection, c.direction) << c.angle;
  }
  // Takes the detector out again, as it is global and would affect later tests.
  OcrZoning_SetRotationDetector(nullptr);
}

// Same pixels byte for byte.
bool SamePixels(const BITMAPHANDLE& a, const BITMAPHANDLE& b) {
  // The sizes are compared first, so that memcmp does not read past the shorter buffer. The whole
  // buffer counts, any row padding included.
  return a.Width == b.Width && a.Height == b.Height && a.DataSize == b.DataSize &&
         memcmp(a.Data, b.Data, static_cast<size_t>(a.DataSize)) == 0;
}

// A page never writes pixels that are not its own to write: over a caller's
// bitmap (sharing 0) the caller's bitmap stays byte for byte, and in both
// modes the page bitmap that zoning and recognition start from (the caller's,
// or the page's after automatic preprocessing or the default orientation's
// turn) is what they leave, though the processing bitmap reads those pixels
// (inverted text, an area, tables, with and without changing the processing
// bitmap; both bitmap readers). The words are read.
TEST(OcrDrawnPageZoning, ACallersBitmapIsLeftAsItWas) {
  // kTurned: the drawing lies on its side, automatic preprocessing turns it up.
  enum Step { kNone, kAutoPreprocess, kTurned, kTurn };
  struct Case {
    int32_t modify;
    bool area;
    Step step;
  };
  // Eight cases, each run with both sharing modes. Areas are combined only with no extra step.
  const Case cases[] = {{1, false, kNone}, {1, true, kNone}, {0, false, kNone}, {0, true, kNone},
                        {1, false, kAutoPreprocess}, {0, false, kAutoPreprocess},
                        {1, false, kTurned}, {1, false, kTurn}};
  for (int32_t sharing : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "sharing " << sharing << " modify " << c.modify << " area " << c.area
                                      << " step " << c.step);
      DrawnPage d;
      // The band runs from y 1520 to 1610, below the last paragraph's box, which ends at 1500.
      d.p.Fill(150, 1520, 700, 90, 0);  // white words on black
      d.p.Text("Inverted Heading", 170, 1535, 660, 60, 20, 0xFFFFFF);
      // 9000 is 90 degrees in hundredths; with resizing the drawing becomes 1650 wide and 1275
      // high.
      if (c.step == kTurned) ASSERT_EQ(V_RotateBitmap(&d.p.b, 9000, VK_ROTATE_RESIZE, 0xFFFFFF), 1);
      BITMAPHANDLE before;
      // Taken after the optional turn, so it is exactly what the page is given.
      ASSERT_EQ(V_CopyBitmap(&before, &d.p.b, sizeof(before), 0), 1);
      // Handed over (sharing 1), the page frees it: the drawing stays ours.
      BITMAPHANDLE given = d.p.b;
      if (sharing == 1) ASSERT_EQ(V_CopyBitmap(&given, &d.p.b, sizeof(given), 0), 1);
      OcrTestEngine engine;
      ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine.settings, "Recognition.Zoning.Options",
                                                  static_cast<int32_t>(kText | kGraphics | kTables)),
                1);
      ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.ModifyProcessingImage", c.modify),
                1);
      VKOCRPAGE page = nullptr;
      ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &given, sharing, nullptr, nullptr), 1);
      if (c.area) {
        // The area encloses everything drawn, so the heading must still be read with it set.
        OcrPageAreaOptions options = {sizeof(options), {100, 80, 1175, 1640}, 0, 0};
        ASSERT_EQ(V_OcrPage_SetAreaOptions(page, &options), 1);
      }
      if (c.step == kAutoPreprocess || c.step == kTurned)
        EXPECT_EQ(V_OcrPage_AutoPreprocess(page, 0xFF, nullptr, nullptr), 1);
      // The sideways drawing was 1650 wide; a width of 1275 shows that it was turned upright.
      if (c.step == kTurned) EXPECT_EQ(page->Image()->PageBitmap()->Width, kW);
      if (c.step == kTurn) {
        ASSERT_EQ(page->TurnToOrientation(2), 1);  // landscape wanted: the portrait page turns
        EXPECT_EQ(page->Image()->PageBitmap()->Width, kH);
        // One copy, the page's: its processing bitmap reads it.
        EXPECT_EQ(page->Image()->OwnCopy(), 1);
        EXPECT_TRUE(page->Image()->ProcessingBorrowed());
      }
      BITMAPHANDLE start;
      // Taken after preprocessing or turning, which may change the page bitmap, and before zoning
      // and recognition, which may not.
      ASSERT_EQ(V_CopyBitmap(&start, page->Image()->PageBitmap(), sizeof(start), 0), 1);
      EXPECT_EQ(V_OcrPage_AutoZone(page, nullptr, nullptr), 1);
      EXPECT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
      // After kTurn the text lies on its side, so only the pixels are checked in that case.
      if (c.step != kTurn) {
        std::string words;
        for (const std::string& t : ZoneTexts(page)) words += t;
        EXPECT_NE(words.find("Quarterly"), std::string::npos) << words;
      }
      // Type 0 must still match the state saved before zoning. Type 1 is only fetched, and is
      // freed when its flags say it has memory of its own.
      for (int32_t type : {0, 1}) {
        BITMAPHANDLE got;
        EXPECT_EQ(V_OcrPage_GetBitmap(page, type, &got, sizeof(got)), 1) << type;
        if (type == 0) EXPECT_TRUE(SamePixels(got, start));
        if (type == 1 && (got.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&got);  // a copy, the caller's
      }
      // Destroyed before the comparison, so that releasing the page is covered too: with sharing 0
      // the caller's pixels must outlive it.
      ASSERT_EQ(V_OcrPage_Destroy(page), 1);
      EXPECT_TRUE(SamePixels(d.p.b, before));
      V_FreeBitmap(&start);
      V_FreeBitmap(&before);
    }
  }
}
