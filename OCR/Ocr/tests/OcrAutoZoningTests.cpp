// Automatic zoning: settings to image-library flags, results to zones, and
// the special-line and identity-card detectors' handling of their inputs.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OcrAutoZoning.h"
#include "Engine/preproc_instance.h"
#include "OcrDrawnPage.h"
#include "OcrEngineInstance.h"
#include "ZoneOverlaps.h"
#include "layout/layout_result.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "RecognitionPipeline.h"
#include "ProgressCallbackHelper.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// One row of the settings table. Bits named in neither mask go unchecked, so a row pins down just
// the flags it is about.
struct FlagCase {
  const char* name;
  int32_t options;
  int32_t language;
  const char* vertical;
  const char* sensitivity;
  const char* module;
  int32_t single;
  uint32_t set;    // flags that must be set
  uint32_t clear;  // flags that must be clear
};

}  // namespace

// Each row is written through the public settings calls and read back through
// OcrZoning_ComputeFlags, so both the setting names and the bit mapping are covered.
TEST(OcrAutoZoning, FlagsFromSettings) {
  // 1495 is 0x5D7: bits 0x8, 0x20 and 0x200 are off and 0x10 is on. That is why the rows below can
  // add 0x8 or take away 0x10 and really change the input.
  const uint32_t kDefault = 1495;  // text, graphics, table, accurate, cells as zones, ... favor graphics
  const FlagCase cases[] = {
      {"defaults", kDefault, 1, "Auto", "High", "OCR", 0,
       0x1 | 0x2 | 0x4 | 0x2000 | 0x8000 | 0x400000, 0x10 | 0x100 | 0x200 | 0x100000 | 0x80 | 0x80000000u},
      // Overlap and quick zoning reach the library when the setting asks.
      {"allow overlap", kDefault | 0x8, 1, "Auto", "High", "OCR", 0, 0x10, 0x100},
      {"not accurate", kDefault & ~0x10, 1, "Auto", "High", "OCR", 0, 0x100, 0x10},
      // Advanced tables and the text extractor are always on.
      {"bare table", 0x4, 1, "Auto", "High", "OCR", 0, 0x4 | 0x2000 | 0x8000, 0x1 | 0x2},
      {"japanese auto", kDefault, 29, "Auto", "High", "OCR", 0, 0x200 | 0x100000, 0},
      {"english on", kDefault, 1, "On", "High", "OCR", 0, 0x100000, 0x200},
      {"chinese off", kDefault, 32, "Off", "High", "OCR", 0, 0x200, 0x100000},
      {"checkboxes low", 0x200 | 0x20, 1, "Auto", "Low", "ICR", 1, 0x10000 | 0x1000 | 0x200000 | 0x80 | 0x80000000u,
       0x400000},
  };
  for (const FlagCase& c : cases) {
    // A fresh engine for each row keeps the settings and enabled languages of one row from leaking
    // into the next.
    OcrTestEngine t;
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(t.settings, "Recognition.Zoning.Options", c.options), 1) << c.name;
    ASSERT_EQ(V_OcrLanguageManager_EnableLanguages(t.languages, &c.language, 1), 1);
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, "Recognition.Zoning.DetectVerticalZones",
                                                        c.vertical),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(
                  t.settings, "Recognition.Zoning.CheckboxDetectionSensitivity", c.sensitivity),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueAsStringA(t.settings, "Recognition.RecognitionModuleType", c.module),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(t.settings, "Recognition.Zoning.DisableMultiThreading", c.single),
              1);
    uint32_t flags = 0, options = 0;
    ASSERT_EQ(OcrZoning_ComputeFlags(t.engine, &flags, &options), 1);
    // Comparing with the whole mask demands every bit of it. A plain non-zero test would pass with
    // a single bit set.
    EXPECT_EQ(flags & c.set, c.set) << c.name << std::hex << " flags 0x" << flags;
    EXPECT_EQ(flags & c.clear, 0u) << c.name << std::hex << " flags 0x" << flags;
    // The options come back with 0x180 added whatever was asked: 0x4 of the bare table row returns
    // as 0x184, while the default 0x5D7 already holds both bits.
    EXPECT_EQ(options, static_cast<uint32_t>(c.options) | 0x180u) << c.name;
  }
}

// Follows one entry from a library result to a zone and then to table cells. The steps share entry
// and area, so their order matters.
TEST(OcrAutoZoning, ZonesAndCellsFromResults) {
  // The block has to come from the library's allocator, because the entry takes it over and frees
  // it on release. A stack object would not do here.
  VKZONETEXT* text = static_cast<VKZONETEXT*>(V_LocalAllocInit(1, sizeof(VKZONETEXT), __LINE__, __FILE__));
  VKZONEAREA area;
  memset(&area, 0, sizeof(area));
  area.Kind = VK_AREA_TEXT;
  area.Rect = {5, 6, 70, 80};
  area.TextData = text;
  OcrZoneEntry entry;
  OcrZoning_ZoneFromResult(&entry, &area, 1, 7);
  EXPECT_EQ(entry.zone.Id, 7);
  EXPECT_EQ(entry.zone.IsEngineZone, 1);
  EXPECT_EQ(entry.zone.ZoneType, OcrZoneType_Text);
  EXPECT_EQ(entry.zone.BackColor, 0x00FFFFFFu);
  EXPECT_EQ(entry.zone.Bounds.bottom, 80);
  EXPECT_EQ(entry.analysisBlock, text);  // taken over: released with the entry
  // The source pointer is cleared on the hand-over, which leaves the block with one owner. If both
  // kept it, cleaning up the area as well would free it twice.
  EXPECT_EQ(area.TextData, nullptr);
  VK_RECT cells[3] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}};
  // Kinds and cell types are numbered differently: 0 stays 0, 1 becomes 2 and 2 becomes 1, as the
  // checks on the three cells show.
  int32_t kinds[3] = {0, 1, 2};
  // The entry is a text zone at this point, so cells are refused with an error and not silently
  // dropped.
  EXPECT_EQ(OcrZoning_CellsFromResult(&entry, cells, kinds, 3), VK_ERR_OCR_NOT_TABLE_ZONE);
  OcrZoneEntry_Release(&entry);

  // Kind 9 stands for a value the mapping does not know, which falls back to text. TextData is
  // already null here, so refilling the same entry loses no text block. The last turn leaves a
  // text entry for the check after the loop.
  for (int32_t kind : {VK_AREA_GRAPHIC, VK_AREA_TABLE, 9}) {
    area.Kind = kind;
    OcrZoning_ZoneFromResult(&entry, &area, 0, 0);
    EXPECT_EQ(entry.zone.ZoneType, kind == VK_AREA_GRAPHIC ? OcrZoneType_Graphic
                                   : kind == VK_AREA_TABLE ? OcrZoneType_Table
                                                           : OcrZoneType_Text);
  }
  ASSERT_EQ(OcrZoning_CellsFromResult(&entry, cells, kinds, 3), VK_ERR_OCR_NOT_TABLE_ZONE);  // kind 9: text
  area.Kind = VK_AREA_TABLE;
  OcrZoning_ZoneFromResult(&entry, &area, 0, 0);
  ASSERT_EQ(OcrZoning_CellsFromResult(&entry, cells, kinds, 3), 1);
  ASSERT_EQ(entry.cellCount, 3u);
  EXPECT_EQ(entry.cells[0].CellType, 0);
  EXPECT_EQ(entry.cells[1].CellType, 2);
  EXPECT_EQ(entry.cells[2].CellType, 1);
  EXPECT_EQ(entry.cells[2].Bounds.left, 20);
  EXPECT_EQ(entry.cells[1].TopBorderWidth, 1);
  EXPECT_EQ(entry.cells[1].BackgroundColor, 0x00FFFFFFu);
  // The list of kinds is optional. Without it each cell gets type 0, so cell 1, which was type 2
  // after the call before, now reads 0.
  ASSERT_EQ(OcrZoning_CellsFromResult(&entry, cells, nullptr, 2), 1);
  EXPECT_EQ(entry.cells[1].CellType, 0);
  OcrZoneEntry_Release(&entry);
}

// The scale is a divisor for page coordinates, so values that cannot divide sensibly must be
// refused at each entry point before any zone is added.
TEST(OcrAutoZoning, ScalesMustBeUsable) {
  OcrTestPage t(400, 300);
  BITMAPHANDLE* bitmap = t.page->Image()->WritableProcessing();
  std::vector<OcrDetectedLine> lines;
  // NaN and infinity need their own rows: NaN compares false with everything and infinity is
  // greater than zero, so neither is caught by a simple test for scale <= 0.
  for (double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(OcrZoning_DetectSpecialLines(t.page->Zones(), bitmap, kZoneDetectMicr | kZoneDetectCmc7, &lines, scale),
              VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(OcrZoning_IdCard(t.page->Zones(), bitmap, scale), VK_ERR_INVALID_PARAMETER);
    Internal::ProgressCallbackHelper progress;
    OcrZoningOutputs outputs;
    EXPECT_EQ(OcrZoning_ImageLibrary(t.engine.engine, t.page->Zones(), bitmap, scale, &progress, {}, &outputs),
              VK_ERR_INVALID_PARAMETER);
  }
  OcrZoningOutputs outputs;
  // Here the scale is good and the progress helper is missing, which shows that the helper is
  // required in its own right.
  EXPECT_EQ(OcrZoning_ImageLibrary(t.engine.engine, t.page->Zones(), bitmap, 1.0, nullptr, {}, &outputs),
            VK_ERR_INVALID_PARAMETER);
  // The missing list is looked at before the scale: 0.0, refused in the loop above, is accepted
  // here because there is nothing to fill in.
  EXPECT_EQ(OcrZoning_DetectSpecialLines(t.page->Zones(), bitmap, 0x3800, nullptr, 0.0), 1);  // no list: nothing
  EXPECT_EQ(t.Count(), 0u);
}

// Finding nothing counts as success: the detectors return 1 with an empty result, so callers have
// to look at the list or the zone count and not at the status.
TEST(OcrAutoZoning, BlankPagesGiveNoSpecialLinesOrCardAreas) {
  OcrTestPage t(800, 500);
  BITMAPHANDLE* bitmap = t.page->Image()->WritableProcessing();
  std::vector<OcrDetectedLine> lines;
  EXPECT_EQ(OcrZoning_DetectSpecialLines(t.page->Zones(), bitmap, kZoneDetectCmc7, &lines, 1.0), 1);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(OcrZoning_DetectSpecialLines(t.page->Zones(), bitmap, kZoneDetectMicr | kZoneDetectOcrA, &lines, 2.0), 1);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(OcrZoning_IdCard(t.page->Zones(), bitmap, 1.0), 1);
  EXPECT_EQ(t.Count(), 0u);
  int32_t status = 0;
  // The last argument may be null. The pre-pass must also leave the page's zones alone, which the
  // count after it checks.
  EXPECT_EQ(OcrZoning_PrePass(t.engine.engine, bitmap, &status, nullptr), 1);
  EXPECT_EQ(t.Count(), 0u);
}

// Checks how kind, angle, confidence and the vertical mark of an engine region combine into zone
// type, style, view and direction.
TEST(OcrAutoZoning, EngineRegionsToZones) {
  struct Case {
    // The first line of fields is the input region and the second the expected zone. The rows at
    // 90 and 270 degrees expect a turned view even with confidence 0; the threshold shows in the
    // 180 degree rows, where 49 stays at view 1 and 50 gives view 3.
    int32_t kind, angle, confidence, vertical;
    int32_t type, style, view, direction;
  } cases[] = {
      {1, 180, 49, 0, OcrZoneType_Text, 0, 1, 0},   // below the threshold: upright
      {1, 180, 49, 1, OcrZoneType_Text, 0, 1, 2},   // vertical text reads top to bottom
      {15, 180, 50, 0, OcrZoneType_Text, 3, 3, 0},  // at the threshold: turned
      {13, 90, 0, 0, OcrZoneType_Text, 1, 8, 0},
      {14, 270, 0, 0, OcrZoneType_Text, 2, 6, 0},
      {6, 0, 0, 0, OcrZoneType_Graphic, 0, 1, 0},
      {16, 0, 0, 0, OcrZoneType_Icr, 0, 1, 0},
  };
  for (const Case& c : cases) {
    OcrEngineRegion region = {};
    region.kind = c.kind;
    region.rect = {10, 20, 110, 220};
    region.angle = c.angle;
    region.confidence = c.confidence;
    region.vertical = c.vertical;
    region.fontRatio = 1.5f;
    // Distinct marker values, so that a copy from the wrong slot shows up in the checks on the
    // engine data below.
    region.values[0] = 0x1122334455667788;
    region.words[1] = 99;
    OcrZoneEntry entry;
    // The arguments after the region are the zone Id, the scale, the confidence threshold and the
    // type used for graphic regions. With scale 0.5 the bounds are divided by it: right 110
    // becomes 220 and bottom 220 becomes 440.
    bool keeps = OcrZoning_EntryFromRegion(region, 4, 0.5, 50, OcrZoneType_Graphic, &entry);
    // The return value is true for text zones only. It tells the caller whether the engine data
    // was kept, so the checks on that data are limited to those rows.
    EXPECT_EQ(keeps, c.type == OcrZoneType_Text);
    EXPECT_EQ(entry.zone.Id, 4);
    EXPECT_EQ(entry.zone.ZoneType, c.type) << c.kind;
    EXPECT_EQ(entry.zone.TextStyle, c.style) << c.kind;
    EXPECT_EQ(entry.zone.ViewPerspective, c.view) << c.kind << " " << c.angle;
    EXPECT_EQ(entry.zone.TextDirection, c.direction) << c.kind;
    EXPECT_EQ(entry.zone.Bounds.right, 220);
    EXPECT_EQ(entry.zone.Bounds.bottom, 440);
    if (keeps) {
      EXPECT_EQ(entry.zone.IsEngineZone, 1);
      EXPECT_EQ(entry.zone.FontRatio, 1.5f);
      EXPECT_EQ(ZoneEngineWord(entry.zone, 56), 99);
      // The raw angle is stored even when the view ignores it: the first row has view 1, yet 180
      // is still found here.
      EXPECT_EQ(ZoneEngineWord(entry.zone, 68), c.angle);
      int64_t value = 0;
      // Copying the bytes avoids assuming that EngineData is aligned for a 64-bit read.
      memcpy(&value, entry.zone.EngineData, sizeof(value));
      EXPECT_EQ(value, 0x1122334455667788);
    }
  }
}

// The step before the one tested above: a layout record becomes a region, field by field.
TEST(OcrAutoZoning, AreaRecordsBecomeRegions) {
  struct Case {
    // Kind 16 is folded into 6 while the others pass through. A record of kind 16 therefore ends
    // as a graphic zone, although a region built directly with kind 16 gives an ICR zone.
    int32_t kind, expected;
  } cases[] = {{6, 6}, {16, 6}, {1, 1}, {13, 13}, {14, 14}, {15, 15}};
  for (const Case& c : cases) {
    LAYOUT_RESULT record = {};
    record.left = 10, record.top = 20, record.right = 300, record.bottom = 80;
    record.kind = c.kind;
    record.rotation_angle = 180;
    record.rotation_confidence = 70;
    record.vertical = 1;
    record.region_index = 4;
    record.region_count = 9;
    const OcrEngineRegion region = OcrZoning_RegionFromLayout(record);
    EXPECT_EQ(region.kind, c.expected) << c.kind;
    EXPECT_EQ(region.rect.left, 10);
    EXPECT_EQ(region.rect.bottom, 80);
    EXPECT_EQ(region.angle, 180);
    EXPECT_EQ(region.confidence, 70);
    EXPECT_EQ(region.vertical, 1);
    EXPECT_EQ(region.words[0], 4);
    EXPECT_EQ(region.words[1], 9);
    // The conversion does not attach the record to the region. Handing over ownership is left to
    // the caller, so converting a record cannot by itself cause a second release.
    EXPECT_EQ(region.analysis, nullptr);
  }
}

// Runs the engine road from a page image to a list of entries, first with bad arguments and then
// at two scales.
TEST(OcrAutoZoning, EngineZoningOfADrawnPage) {
  OcrTestEngine t;
  // Both outputs start with junk on purpose: a non-null pointer and a count of 7. The call must
  // clear them even when it fails, or a caller that cleans up afterwards would free a wild
  // address.
  OcrZoneEntry* entries = reinterpret_cast<OcrZoneEntry*>(&t);
  uint32_t count = 7;
  BITMAPHANDLE none;
  memset(&none, 0, sizeof(none));
  EXPECT_EQ(OcrZoning_Engine(nullptr, &none, 1.0, nullptr, 0, &entries, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(OcrZoning_Engine(t.engine, nullptr, 1.0, nullptr, 0, &entries, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrZoning_Engine(t.engine, &none, 0.0, nullptr, 0, &entries, &count), VK_ERR_INVALID_PARAMETER);

  OcrDrawnProsePage drawn("enginezoning");
  ASSERT_FALSE(drawn.base.empty());
  BITMAPHANDLE page;
  memset(&page, 0, sizeof(page));
  ASSERT_EQ(V_LoadBitmapA((drawn.base + ".png").c_str(), &page, sizeof(page), 1, VK_ORDER_BGR, nullptr, nullptr), 1);
  // The resolution is set by hand so that the result does not depend on what the image file
  // carries.
  page.XResolution = page.YResolution = 300;
  // With scale 2.0 the bitmap counts as twice the size of the page, so a pixel at 1000 is reported
  // as 500. The limits below divide the page size the same way.
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_EQ(OcrZoning_Engine(t.engine, &page, scale, nullptr, 1, &entries, &count), 1);
    ASSERT_GT(count, 0u);
    ASSERT_NE(entries, nullptr);
    int32_t text = 0;
    // Starts inside out, so the first text zone sets all four sides and later ones only widen
    // them.
    OcrRect all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (uint32_t i = 0; i < count; ++i) {
      const OcrZoneEntry& e = entries[i];
      // Ids follow the position in the list, starting at 0, for graphic zones as well as text.
      EXPECT_EQ(e.zone.Id, static_cast<int32_t>(i));
      if (e.zone.ZoneType != OcrZoneType_Text) continue;
      ++text;
      // Each text zone keeps its area record for recognition, and frees it.
      EXPECT_EQ(e.zone.IsEngineZone, 1);
      EXPECT_NE(e.analysisBlock, nullptr);
      // The release function travels with the block, because the entry has to free a record whose
      // allocation it knows nothing about.
      EXPECT_NE(e.analysisRelease, nullptr);
      EXPECT_EQ(e.analysisKind, 0);
      all = {std::min(all.left, e.zone.Bounds.left), std::min(all.top, e.zone.Bounds.top),
             std::max(all.right, e.zone.Bounds.right), std::max(all.bottom, e.zone.Bounds.bottom)};
    }
    EXPECT_GT(text, 0);
    // The prose sits inside the page, in page coordinates.
    EXPECT_GE(all.left, 0);
    EXPECT_LE(all.right, static_cast<int32_t>(page.Width / scale));
    EXPECT_LE(all.bottom, static_cast<int32_t>(page.Height / scale));
    // A lower limit on the width: bounds divided by the scale twice, or a single stray fragment,
    // would satisfy the upper limits but not this one.
    EXPECT_GT(all.right - all.left, static_cast<int32_t>(page.Width / scale / 2));
    // Entries first, then the array: each entry owns its area record, and freeing the array alone
    // would leak them.
    for (uint32_t i = 0; i < count; ++i) OcrZoneEntry_Release(&entries[i]);
    V_LocalFree(entries, __LINE__, __FILE__);
  }
  V_FreeBitmap(&page);
}

namespace {

// The text zones OcrZoning_Engine finds on the drawn page as a bitmap of
// bits per pixel (8: a grey scan, from the colour form).
std::vector<OcrRect> EngineTextZones(OcrTestEngine& t, const std::string& png, int32_t bits) {
  std::vector<OcrRect> found;
  BITMAPHANDLE page;
  memset(&page, 0, sizeof(page));
  // A grey page is loaded in 24 bits and converted afterwards. A failed load gives an empty list,
  // which the caller's checks on the reference and on the sizes turn into a failure.
  if (V_LoadBitmapA(png.c_str(), &page, sizeof(page), bits == 8 ? 24 : bits, VK_ORDER_BGR, nullptr, nullptr) != 1)
    return found;
  if (bits == 8) EXPECT_EQ(V_GrayScaleBitmap(&page, 8), 1);
  page.XResolution = page.YResolution = 300;
  OcrZoneEntry* entries = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(OcrZoning_Engine(t.engine, &page, 1.0, nullptr, 0, &entries, &count), 1);
  EXPECT_EQ(page.BitsPerPixel, bits) << "the caller's bitmap is left as it was";
  for (uint32_t i = 0; i < count; ++i) {
    // The bounds are copied out before the entry is released, so the result outlives the engine's
    // list.
    if (entries[i].zone.ZoneType == OcrZoneType_Text) found.push_back(entries[i].zone.Bounds);
    OcrZoneEntry_Release(&entries[i]);
  }
  if (entries) V_LocalFree(entries, __LINE__, __FILE__);
  V_FreeBitmap(&page);
  return found;
}

}  // namespace

// The engine reads one bit a pixel: a grey or colour page is zoned as its
// black-and-white form, not as its bytes taken for bits (hundreds of
// fragments then, off the text).
TEST(OcrAutoZoning, EngineZoningOfAGreyOrColourPageMatchesItsBlackAndWhiteForm) {
  OcrTestEngine t;
  OcrDrawnProsePage drawn("greyzoning");
  ASSERT_FALSE(drawn.base.empty());
  // The one-bit page needs no conversion, which makes its zones the measure for the other depths.
  const std::vector<OcrRect> reference = EngineTextZones(t, drawn.base + ".png", 1);
  ASSERT_FALSE(reference.empty());
  for (int32_t bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const std::vector<OcrRect> zones = EngineTextZones(t, drawn.base + ".png", bits);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(zones.size(), reference.size());
    for (size_t i = 0; i < zones.size(); ++i) {
      // Two pixels of play on each side, because turning grey or colour into black and white can
      // move the edge of a letter slightly.
      EXPECT_NEAR(zones[i].left, reference[i].left, 2);
      EXPECT_NEAR(zones[i].top, reference[i].top, 2);
      EXPECT_NEAR(zones[i].right, reference[i].right, 2);
      EXPECT_NEAR(zones[i].bottom, reference[i].bottom, 2);
    }
  }
}

// Looks at the overlap list directly: what it holds, how the origin moves it, and the cases in
// which it stays empty.
TEST(OcrAutoZoning, OverlapsOfEngineZonesAreOtherZonesBlobs) {
  OcrTestEngine t;
  EngineZonedPage zoned(t, "zoneoverlaps");
  // At a working scale of 1.0 zone bounds and bitmap pixels are the same units, so the rectangles
  // can be compared without conversion.
  ASSERT_EQ(zoned.working, 1.0);
  ASSERT_TRUE(zoned.ok) << "the prose page lays out as several blocks";
  OcrZoneCollection* zones = zoned.page->Zones();
  BITMAPHANDLE page;
  memset(&page, 0, sizeof(page));
  // Only the size fields are used; this bitmap has no pixels and needs no freeing.
  page.Width = zoned.width, page.Height = zoned.height;
  PreProcInstance* instance = nullptr;
  ASSERT_EQ(OcrEngine_CreateEngineInstance(t.engine, &instance, 0, 0, 0, 0), 1);
  const int32_t h = page.Height;

  // Zone 0 stretched over the whole page meets every other zone's blobs.
  const OcrRect whole = {0, 0, page.Width - 1, page.Height - 1};
  // Junk again, so that outputs left untouched would be noticed.
  uint32_t n = 7;
  OcrRect* rects = reinterpret_cast<OcrRect*>(&t);
  RecognitionData_CollectOverlappingZones(instance, h, zones, 0, whole, 1.0, 0, 0, 0, &n, &rects);
  ASSERT_GT(n, 0u);
  ASSERT_NE(rects, nullptr);
  // The stretched rectangle is only passed as an argument, so the entry still holds the zone's
  // real bounds.
  const OcrRect own = zones->Entry(0)->zone.Bounds;
  for (uint32_t i = 0; i < n; ++i) {
    // Each is a blob of another zone with its margin, none of zone 0's own.
    bool inOther = false;
    for (size_t j = 1; j < zones->Size(); ++j) {
      const OcrRect& b = zones->Entry(static_cast<int32_t>(j))->zone.Bounds;
      // Taking off the margin of 3 at the sides, 4 above and 2 below gives back the blob, so a
      // blob starting at x 100 is listed from 97. One more pixel is allowed against the zone's
      // bounds.
      inOther = inOther || (rects[i].left + 3 >= b.left - 1 && rects[i].right - 3 <= b.right + 1 &&
                            rects[i].top + 4 >= b.top - 1 && rects[i].bottom - 2 <= b.bottom + 1);
    }
    EXPECT_TRUE(inOther) << i;
    const bool inside = rects[i].left + 3 >= own.left && rects[i].right - 3 <= own.right &&
                        rects[i].top + 4 >= own.top && rects[i].bottom - 2 <= own.bottom;
    EXPECT_FALSE(inside) << i;
  }
  // Moved by the origin.
  uint32_t moved = 0;
  OcrRect* shifted = nullptr;
  RecognitionData_CollectOverlappingZones(instance, h, zones, 0, whole, 1.0, 0, 10, 20, &moved, &shifted);
  // The origin may shift the rectangles but not change how many there are, and the reads of
  // element 0 below rely on the list not being empty.
  ASSERT_EQ(moved, n);
  // The origin is subtracted: with origin 10, 20 a rectangle at 100, 200 moves to 90, 180.
  EXPECT_EQ(shifted[0].left, rects[0].left - 10);
  EXPECT_EQ(shifted[0].top, rects[0].top - 20);
  V_LocalFree(shifted, __LINE__, __FILE__);
  V_LocalFree(rects, __LINE__, __FILE__);

  // No list with the flag set, for a zone alone on its own rectangle, or when
  // the other zones are not the engine's.
  RecognitionData_CollectOverlappingZones(instance, h, zones, 0, whole, 1.0, 1, 0, 0, &n, &rects);
  EXPECT_EQ(n, 0u);
  // The pointer still held the list freed above, so null here proves that the call overwrote it.
  EXPECT_EQ(rects, nullptr);
  RecognitionData_CollectOverlappingZones(instance, h, zones, 0, own, 1.0, 0, 0, 0, &n, &rects);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(rects, nullptr);
  for (size_t j = 1; j < zones->Size(); ++j) zones->Entry(static_cast<int32_t>(j))->zone.IsEngineZone = 0;
  RecognitionData_CollectOverlappingZones(instance, h, zones, 0, whole, 1.0, 0, 0, 0, &n, &rects);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(rects, nullptr);
  RecognitionData_CollectOverlappingZones(nullptr, h, zones, 0, whole, 1.0, 0, 0, 0, &n, &rects);
  EXPECT_EQ(n, 0u);

  // The results are dropped before the engine that made them, and the instance itself goes last.
  instance->FreeResults();
  instance->ReleaseEngine();
  OcrEngine_DestroyEngineInstance(instance);
}

// The page run asks for an engine instance only for a zone that another
// zone's blobs can enter; wherever it says none can, the list is empty.
TEST(OcrAutoZoning, OverlapListsAreEmptyWhereNoOtherZoneMeetsTheZone) {
  OcrTestEngine t;
  EngineZonedPage zoned(t, "zonemeets");
  ASSERT_TRUE(zoned.ok);
  OcrZoneCollection* zones = zoned.page->Zones();
  ASSERT_GE(zones->Size(), 2u);
  PreProcInstance* instance = nullptr;
  ASSERT_EQ(OcrEngine_CreateEngineInstance(t.engine, &instance, 0, 0, 0, 0), 1);
  const int32_t h = zoned.height;
  const OcrRect whole = {0, 0, zoned.width - 1, zoned.height - 1};
  // Relies on the drawn page having an empty margin at its top left corner.
  const OcrRect corner = {0, 0, 1, 1};
  struct Case {
    const char* name;
    OcrRect rect;
    // A plain function pointer, which the lambdas fit because they capture nothing; null leaves
    // the zones as they are.
    void (*change)(OcrZoneRecord&);  // applied to every other zone
    bool meets;
  } cases[] = {
      {"whole page", whole, nullptr, true},
      {"a corner no zone covers", corner, nullptr, false},
      {"others not the engine's", whole, [](OcrZoneRecord& z) { z.IsEngineZone = 0; }, false},
      {"others graphics", whole, [](OcrZoneRecord& z) { z.ZoneType = OcrZoneType_Graphic; }, false},
      {"others turned", whole, [](OcrZoneRecord& z) { z.ViewPerspective = 6; }, false},
      {"others tables", whole, [](OcrZoneRecord& z) { z.ZoneType = OcrZoneType_Table; }, true},
  };
  std::vector<OcrZoneRecord> kept;
  // Zone 0 is saved too, although it is not changed, so that the same index works for both lists.
  for (size_t j = 0; j < zones->Size(); ++j) kept.push_back(zones->Entry(static_cast<int32_t>(j))->zone);
  for (const Case& c : cases) {
    for (size_t j = 1; j < zones->Size(); ++j) {
      OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(j))->zone;
      // Restoring first makes each row start from the engine's own zones and not from the change
      // made by the row before.
      z = kept[j];
      if (c.change) c.change(z);
    }
    // The quick test may say yes without cause but must not say no wrongly: a wrong no would skip
    // the instance and lose overlaps.
    EXPECT_EQ(RecognitionData_MeetsOtherZones(zones, 0, c.rect), c.meets) << c.name;
    uint32_t n = 9;
    OcrRect* rects = nullptr;
    RecognitionData_CollectOverlappingZones(instance, h, zones, 0, c.rect, 1.0, 0, 0, 0, &n, &rects);
    if (!c.meets) {
      EXPECT_EQ(n, 0u) << c.name;
      EXPECT_EQ(rects, nullptr) << c.name;
    } else if (!c.change && c.rect.right == whole.right) {
      // Only the unchanged whole page must give rectangles. For the tables row a yes is enough,
      // and its list may be empty or not.
      EXPECT_GT(n, 0u) << c.name;
    }
    if (rects) V_LocalFree(rects, __LINE__, __FILE__);
  }
  for (size_t j = 1; j < zones->Size(); ++j) zones->Entry(static_cast<int32_t>(j))->zone = kept[j];
  EXPECT_FALSE(RecognitionData_MeetsOtherZones(nullptr, 0, whole));
  // An index equal to the number of zones is one past the end and has to answer no, not read
  // beyond the list.
  EXPECT_FALSE(RecognitionData_MeetsOtherZones(zones, static_cast<uint32_t>(zones->Size()), whole));
  instance->FreeResults();
  instance->ReleaseEngine();
  OcrEngine_DestroyEngineInstance(instance);
}

// What each zone's job brought: its area record and overlapping-zone list.
class JobRecorder : public RecognitionPipeline {
 public:
  struct Seen {
    // Borrowed from the zone entry and only compared, so it is not freed here.
    LAYOUT_RESULT* record = nullptr;
    std::vector<OcrRect> overlaps;
  };
  std::map<int32_t, Seen> seen;
  // Zones may be recognized on several threads, and inserting into a map is not safe without a
  // lock.
  std::mutex mutex;
  int32_t RecognizeZone(ZoneRecognitionJob& job) override {
    std::lock_guard<std::mutex> hold(mutex);
    Seen& s = seen[job.zoneIndex];
    s.record = job.zoneRecord;
    // A copy is needed because the job's list is gone once the run ends. With no overlaps the
    // range is empty.
    s.overlaps.assign(job.overlaps, job.overlaps + job.overlapCount);
    return 1;
  }
  bool WantsWorkingBitmap() const override { return true; }
};

// Runs the whole page with a recorder in place of recognition, then compares what each job carried
// with lists computed directly.
TEST(OcrAutoZoning, PageRunHandsEachEngineZoneItsRecordAndOverlaps) {
  OcrTestEngine t;
  EngineZonedPage zoned(t, "zonejobs");
  ASSERT_TRUE(zoned.ok);
  OcrZoneCollection* zones = zoned.page->Zones();
  // Zone 0 stretched over the whole page overlaps every other zone; a zone
  // of the general zoner (an engine zone without an area record) lies over
  // the page too.
  zones->Entry(0)->zone.Bounds = {0, 0, zoned.width - 1, zoned.height - 1};
  OcrZoneRecord own;
  V_OcrZone_DefaultA(&own);
  own.Bounds = zones->Entry(0)->zone.Bounds;
  ASSERT_EQ(V_OcrPage_AddZoneA(zoned.page, &own), 1);
  const int32_t last = static_cast<int32_t>(zones->Size()) - 1;
  // Set after the zone was added, so it counts as an engine zone while its entry has no area
  // record.
  zones->Entry(last)->zone.IsEngineZone = 1;
  JobRecorder recorder;
  OcrEngine_SetRecognitionPipeline(t.engine, &recorder);
  ASSERT_EQ(V_OcrPage_Recognize(zoned.page, nullptr, nullptr), 1);
  // Taken off before the recorder goes out of scope, since the engine keeps only a pointer to it.
  OcrEngine_SetRecognitionPipeline(t.engine, nullptr);
  // The map is keyed by zone index, so equal sizes mean that each zone reached the pipeline, the
  // added one included.
  ASSERT_EQ(recorder.seen.size(), zones->Size());
  // Zone 0 gets its own record and the list of the other zones' blobs and
  // parts that hold none of its own blobs: the rectangle-only part of the
  // zoner's zone, which covers zone 0's text, is dropped.
  PreProcInstance* instance = nullptr;
  ASSERT_EQ(OcrEngine_CreateEngineInstance(t.engine, &instance, 0, 0, 0, 0), 1);
  uint32_t n = 0;
  OcrRect* rects = nullptr;
  // With the mark taken off, the added zone contributes nothing here, which matches the run, where
  // its part is dropped.
  zones->Entry(last)->zone.IsEngineZone = 0;
  RecognitionData_CollectOverlappingZones(instance, zoned.height, zones, 0, zones->Entry(0)->zone.Bounds, 1.0, 0, 0,
                                          0, &n, &rects);
  instance->FreeResults();
  instance->ReleaseEngine();
  OcrEngine_DestroyEngineInstance(instance);
  const JobRecorder::Seen& first = recorder.seen[0];
  // The job carries the very block the entry owns, not a copy.
  EXPECT_EQ(first.record, zones->Entry(0)->analysisBlock);
  ASSERT_GT(n, 0u);
  ASSERT_EQ(first.overlaps.size(), n);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(first.overlaps[i].left, rects[i].left) << i;
    EXPECT_EQ(first.overlaps[i].bottom, rects[i].bottom) << i;
  }
  V_LocalFree(rects, __LINE__, __FILE__);
  // The other engine zones keep their records; the zoner's zone has neither
  // record nor list (without blobs of its own, a list would be whole
  // intersections); every list is gone after the run.
  for (int32_t i = 1; i < last; ++i) EXPECT_NE(recorder.seen[i].record, nullptr) << i;
  EXPECT_EQ(recorder.seen[last].record, nullptr);
  EXPECT_TRUE(recorder.seen[last].overlaps.empty());
  for (int32_t i = 0; i <= last; ++i) {
    EXPECT_EQ(zones->Entry(i)->overlapRects, nullptr);
    EXPECT_EQ(zones->Entry(i)->overlapCount, 0u);
  }
}

// The masking works through the bitmap's region: parts of other zones are cut out of it, and a
// later fill shows what is left.
TEST(OcrAutoZoning, OtherTextAndTableZonesAreMaskedOut) {
  OcrTestPage p(400, 300);
  OcrZoneCollection* zones = p.page->Zones();
  struct Add {
    int32_t type;
    OcrRect bounds;
  } adds[] = {{OcrZoneType_Text, {0, 0, 399, 299}},
              {OcrZoneType_Text, {50, 50, 149, 149}},
              {OcrZoneType_Graphic, {200, 50, 299, 149}},
              {OcrZoneType_Table, {300, 200, 390, 290}}};
  for (const Add& a : adds) {
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    zone.ZoneType = a.type;
    zone.Bounds = a.bounds;
    ASSERT_EQ(zones->Add(&zone), 1);
  }
  // Which pixels a white fill through the region reaches.
  auto filled = [&](int32_t angle, int32_t origin, std::vector<std::pair<int32_t, int32_t>> points) {
    BITMAPHANDLE b = MakeWhiteBitmap(400, 300);
    // Everything starts black, so after the white fill a pixel still black lies outside the region
    // and was masked.
    V_FillBitmap(&b, 0);
    // Right and bottom are exclusive in this rectangle but inclusive in OcrRect, so 400 by 300
    // here covers the same pixels as 399, 299 there.
    const VK_RECT all = {0, 0, 400, 300};
    EXPECT_EQ(V_SetBitmapRgnRect(&b, &all, VK_RGNM_SET), 1);
    EXPECT_EQ(RecognitionData_MaskOverlappingZones(nullptr, &b, zones, 0, {0, 0, 399, 299}, 1.0, angle, origin,
                                                   origin),
              1);
    V_FillBitmap(&b, 0xFFFFFF);
    V_FreeBitmapRgn(&b);
    std::string s;
    // Points are x, y pairs while the call takes the row first, hence second before first.
    for (const auto& pt : points) s += V_GetPixelColor(&b, pt.second, pt.first) == 0 ? 'k' : 'w';
    V_FreeBitmap(&b);
    return s;
  };
  // Points: free text, the other text zone, the graphic, the table.
  const std::vector<std::pair<int32_t, int32_t>> points = {{20, 20}, {100, 100}, {250, 100}, {350, 250}};
  // The graphic stays white because only text and table zones are cut out. Zone 0 covers the whole
  // page but does not mask itself.
  EXPECT_EQ(filled(0, 0, points), "wkwk");
  // The other zones are upright, so for a zone read at 90 or 180 degrees none of them is cut out.
  EXPECT_EQ(filled(90, 0, points), "wwww");
  EXPECT_EQ(filled(180, 0, points), "wwww");
  // The origin moves the masked parts: the text zone's part now starts at 40.
  EXPECT_EQ(filled(0, 10, {{42, 42}, {145, 145}, {250, 100}}), "kww");
  BITMAPHANDLE none;
  memset(&none, 0, sizeof(none));
  EXPECT_EQ(RecognitionData_MaskOverlappingZones(nullptr, nullptr, zones, 0, {0, 0, 9, 9}, 1.0, 0, 0, 0),
            VK_ERR_INVALID_PARAMETER);
  // Four zones were added, so index 9 names none of them.
  EXPECT_EQ(RecognitionData_MaskOverlappingZones(nullptr, &none, zones, 9, {0, 0, 9, 9}, 1.0, 0, 0, 0),
            VK_ERR_INVALID_PARAMETER);
}

namespace autozoning_setup_beside_detail {

// Every zone (type and bounds) OcrZoning_Engine finds on the drawn page at
// the given depth, with or without threads.
std::vector<std::pair<int32_t, OcrRect>> ZonesOfEngineZoning(OcrTestEngine& t, const std::string& png, int32_t bits,
                                                             int32_t allowThreads) {
  // The order of the engine's list is kept, which lets the caller compare two runs entry by entry.
  std::vector<std::pair<int32_t, OcrRect>> found;
  BITMAPHANDLE page;
  memset(&page, 0, sizeof(page));
  if (V_LoadBitmapA(png.c_str(), &page, sizeof(page), bits == 8 ? 24 : bits, VK_ORDER_BGR, nullptr, nullptr) != 1)
    return found;
  if (bits == 8) {
    EXPECT_EQ(V_GrayScaleBitmap(&page, 8), 1);
  }
  page.XResolution = page.YResolution = 300;
  OcrZoneEntry* entries = nullptr;
  uint32_t count = 0;
  // The scale is fixed at 1.0 and no progress or similar argument is passed, so two calls at one
  // depth differ in the threads setting alone.
  EXPECT_EQ(OcrZoning_Engine(t.engine, &page, 1.0, nullptr, allowThreads, &entries, &count), 1);
  for (uint32_t i = 0; i < count; ++i) {
    found.emplace_back(entries[i].zone.ZoneType, entries[i].zone.Bounds);
    OcrZoneEntry_Release(&entries[i]);
  }
  if (entries) V_LocalFree(entries, __LINE__, __FILE__);
  V_FreeBitmap(&page);
  return found;
}

}  // namespace autozoning_setup_beside_detail

// A grey or colour page's engine instance is set up beside its binarization
// where threads are allowed: the zones are those of the serial road.
TEST(OcrAutoZoning, InstanceSetUpBesideBinarizationGivesTheSerialZones) {
  using autozoning_setup_beside_detail::ZonesOfEngineZoning;
  OcrTestEngine t;
  OcrDrawnProsePage drawn("greyzoning");
  ASSERT_FALSE(drawn.base.empty());
  // One-bit pages are left out because they need no binarization for the setup to run beside.
  for (int32_t bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const auto serial = ZonesOfEngineZoning(t, drawn.base + ".png", bits, 0);
    ASSERT_FALSE(serial.empty());
    const auto beside = ZonesOfEngineZoning(t, drawn.base + ".png", bits, 1);
    ASSERT_EQ(beside.size(), serial.size());
    for (size_t i = 0; i < serial.size(); ++i) {
      // Exact equality, without the two pixels of play used between depths: both runs start from
      // the same pixels, so threads may change the timing but not the result.
      EXPECT_EQ(beside[i].first, serial[i].first);
      EXPECT_EQ(beside[i].second.left, serial[i].second.left);
      EXPECT_EQ(beside[i].second.top, serial[i].second.top);
      EXPECT_EQ(beside[i].second.right, serial[i].second.right);
      EXPECT_EQ(beside[i].second.bottom, serial[i].second.bottom);
    }
  }
}
