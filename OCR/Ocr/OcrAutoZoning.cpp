/*
 * Finds zones on a page bitmap and hands them on as zone entries. OcrZoning_ImageLibrary zones
 * with the imaging library and adds to a collection, while OcrZoning_Engine segments with an
 * engine instance and returns an array of entries. Special-line and ID-card detection also add to
 * a collection. Detection works in the pixels of a working bitmap that is scale times the page
 * size, and zone bounds are divided by scale before they are stored. A status of 1 means success.
 * Blocks found by a detector move into the entries together with a release function, and the run's
 * holder structs free what was not moved.
 */
#include "OcrAutoZoning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "Engine/preproc_instance.h"
#include "OcrEngineInstance.h"
#include "OcrThreading.h"
#include "PageImage.h"
#include "ccstruct/image_descriptor.h"
#include "layout/layout_result.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "OcrZoneCollection.h"
#include "PagePreparation.h"
#include "ProgressCallbackHelper.h"
#include "ZoneCharacters.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Shared by the whole process and atomic, as it may be set while another thread zones. It is null
// until OcrZoning_SetRotationDetector is called, and AddTableCells loads it afresh for a cell
// whose angle it needs.
std::atomic<OcrZoneRotationDetector> g_rotation{nullptr};

// Both ends of the range count: 29 and 32 are in, 28 and 33 are out.
bool IsAsian(int32_t language) { return language >= 29 && language <= 32; }

// A working-bitmap rectangle in page coordinates (truncated toward zero).
OcrRect ToPage(const VK_RECT& r, double scale) {
  // The caller must have checked the scale with UsableScale or replaced it, since the inverse is
  // taken unguarded. At scale 2 a left edge of 101 becomes 50 and one of -3 becomes -1; at scale
  // 0.5, 101 becomes 202.
  if (scale == 1.0) return {r.left, r.top, r.right, r.bottom};
  double inverse = 1.0 / scale;
  return {static_cast<int32_t>(r.left * inverse), static_cast<int32_t>(r.top * inverse),
          static_cast<int32_t>(r.right * inverse), static_cast<int32_t>(r.bottom * inverse)};
}

// Scales are factors between bitmaps: anything but a positive finite number
// would turn every rectangle into garbage (or divide by zero).
bool UsableScale(double scale) { return std::isfinite(scale) && scale > 0; }

// Right and bottom edges belong to the rectangle, so {0,0,9,9} has 100 pixels. An inverted
// rectangle counts 0, which is how OcrZoning_MergeGraphics sees that two zones do not overlap. The
// widening to 64 bits comes before the subtraction, so large coordinates do not overflow.
int64_t InclusiveArea(const OcrRect& r) {
  if (r.right < r.left || r.bottom < r.top) return 0;
  return (static_cast<int64_t>(r.right) - r.left + 1) * (static_cast<int64_t>(r.bottom) - r.top + 1);
}

// Gives V_GlobalFree the form that analysisRelease expects, for text blocks that came from the
// library.
void FreeKernelBlock(void* block) { V_GlobalFree(block); }

void DefaultEntry(OcrZoneEntry* entry) {
  OcrZoneEntry_Init(entry);
  V_OcrZone_DefaultA(&entry->zone);
}

// Adds an entry marked as found by detection.
int32_t AddDetected(OcrZoneCollection* zones, int32_t type, const OcrRect& bounds) {
  OcrZoneEntry entry;
  DefaultEntry(&entry);
  entry.zone.ZoneType = type;
  entry.zone.IsEngineZone = 1;
  // The size is read before the insertion, so the first entry put into an empty collection gets Id
  // 0.
  entry.zone.Id = static_cast<int32_t>(zones->Size());
  entry.zone.Bounds = bounds;
  SetZoneEngineWord(entry.zone, kEngineDataDetected, -1);
  return zones->AddEntry(&entry);
}

}  // namespace

// Graphics of one zoning run that cover each other (more than 90 % of the
// smaller) become one; at most three merges.
void OcrZoning_MergeGraphics(OcrZoneCollection* zones) {
  // Each successful merge starts the search again from the first entry, because the removal shifts
  // the indexes and a grown zone may now cover others. Zones that were in the collection before
  // the run take part too.
  for (int merges = 0; merges < 3;) {
    bool merged = false;
    for (size_t i = 0; i < zones->Size() && !merged; ++i) {
      OcrZoneRecord& a = zones->Entry(static_cast<int32_t>(i))->zone;
      if (a.ZoneType != OcrZoneType_Graphic) continue;
      for (size_t j = 0; j < zones->Size(); ++j) {
        if (j == i) continue;
        const OcrZoneRecord& b = zones->Entry(static_cast<int32_t>(j))->zone;
        if (b.ZoneType != OcrZoneType_Graphic) continue;
        OcrRect overlap = {std::max(a.Bounds.left, b.Bounds.left), std::max(a.Bounds.top, b.Bounds.top),
                           std::min(a.Bounds.right, b.Bounds.right), std::min(a.Bounds.bottom, b.Bounds.bottom)};
        int64_t smaller = std::min(InclusiveArea(a.Bounds), InclusiveArea(b.Bounds));
        // Exactly 90 % is not enough. A zone {0,0,99,99} has 10000 pixels and {10,10,59,59} has
        // 2500; the overlap is 2500, above the limit of 2250, so they merge. Two zones that do not
        // overlap, or a zone with no area, give 0 <= something and are passed over.
        if (static_cast<double>(InclusiveArea(overlap)) <= 0.9 * static_cast<double>(smaller)) continue;
        a.Bounds = OcrRect_Union(a.Bounds, b.Bounds);
        // The references a and b may no longer name the same entries after this, so neither is
        // used again: the flag and the break leave both loops.
        zones->RemoveAt(static_cast<int32_t>(j));
        merged = true;
        break;
      }
    }
    if (!merged) break;
    ++merges;
  }
}

namespace {

// A page-sized one-cell table with little text: its pixels outside the text
// lines go to a graphics bitmap instead of a zone.
int32_t FillGraphics(OcrZoningOutputs* outputs, const VK_RECT& table, const VKZONETABLE& data) {
  const BITMAPHANDLE& source = outputs->outputBitmap;
  if (!(source.Flags & VK_BMF_ALLOCATED)) return 1;
  BITMAPHANDLE& graphics = outputs->graphicsBitmap;
  // A second table of this sort in the same run replaces the bitmap, so it holds the pixels of the
  // last one.
  if (graphics.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&graphics);
  memset(&graphics, 0, sizeof(graphics));
  int status = V_CreateBitmap(&graphics, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, source.Width, source.Height,
                              1, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
  if (status == 1) status = V_FillBitmap(&graphics, 0xFFFFFF);
  // The region comes after the white fill, so the fill reaches the whole bitmap. It starts as the
  // table rectangle, then the text lines are taken out one by one, and the copy below is confined
  // to what is left.
  if (status == 1) status = V_SetBitmapRgnRect(&graphics, &table, VK_RGNM_SET);
  for (int32_t i = 0; status == 1 && data.LineRects && i < data.LineCounts[0]; ++i)
    status = V_SetBitmapRgnRect(&graphics, &data.LineRects[0][i], VK_RGNM_ANDNOTBITMAP);
  if (status == 1)
    status = V_CombineBitmap(&graphics, 0, 0, graphics.Width, graphics.Height, &source, 0, 0, VK_CB_COPY, 0);
  // The region goes whatever the status, otherwise later work on the bitmap would stay confined to
  // it.
  if (V_BitmapHasRgn(&graphics) == 1) V_FreeBitmapRgn(&graphics);
  return status;
}

}  // namespace

// Sets both bits whatever the stored setting says, so a setting of 0 still gives these two.
// OcrZoning_ComputeFlags and OcrZoning_Engine both read the setting through here and so agree on
// it.
uint32_t ZoningOptions_Normalize(uint32_t options) { return options | kZoneAdvancedTable | kZoneTextExtractor; }

// Translates the zoning settings into library flags and also hands back the normalised options, so
// that the caller decides by the same bits the flags were made from. The setting reads are not
// checked; the variables start at 0 for that reason.
int32_t OcrZoning_ComputeFlags(OcrEngine* engine, uint32_t* flags, uint32_t* options, uint32_t extraOptions) {
  if (!engine || !flags) return VK_ERR_INVALID_PARAMETER;
  OcrSettingManager* settings = engine->GetSettingManager();
  int32_t value = 0, single = 0, vertical = 0, sensitivity = 0, module = 0;
  settings->GetEnumValue("Recognition.Zoning.Options", &value);
  settings->GetBooleanValue("Recognition.Zoning.DisableMultiThreading", &single);
  if (OcrThread_SingleThreaded()) single = 1;
  settings->GetEnumValue("Recognition.Zoning.DetectVerticalZones", &vertical);
  settings->GetEnumValue("Recognition.Zoning.CheckboxDetectionSensitivity", &sensitivity);
  settings->GetEnumValue("Recognition.RecognitionModuleType", &module);
  // Extra options are added after the stored ones, so a caller can switch a feature on but not
  // off.
  uint32_t o = ZoningOptions_Normalize(static_cast<uint32_t>(value)) | extraOptions;
  bool asian = IsAsian(engine->GetPrimaryLanguage());
  uint32_t f = o & (kZoneDetectText | kZoneDetectGraphics | kZoneDetectTable);
  if (o & kZoneAllowOverlap) f |= VK_AZ_ALLOW_OVERLAP;
  if (!(o & kZoneAccurate)) f |= VK_AZ_NOT_ACCURATE;
  if (o & kZoneOneCellTable) f |= VK_AZ_ONE_CELL_TABLE;
  // The advanced bit is set by normalisation in any case, so it is table detection that decides
  // here.
  if ((o & kZoneDetectTable) && (o & kZoneAdvancedTable)) f |= VK_AZ_ADVANCED_TABLE;
  if (o & kZoneCheckbox) f |= VK_AZ_CHECKBOX;
  if (o & kZoneFavorGraphics) f |= VK_AZ_FAVOR_GRAPHICS;
  if (o & 0x80000000u) f |= VK_AZ_NO_TABLES;
  if (single) f |= VK_AZ_SINGLE_THREADED;
  if (o & kZoneTextExtractor) f |= VK_AZ_TEXT_EXTRACTOR;
  if (asian) f |= VK_AZ_CJK;
  // A setting of 1 turns vertical zones on, 0 leaves it to the language, and other values turn
  // them off. With language 30, a setting of 0 gives the flag and a setting of 2 does not.
  if (vertical == 1 || (vertical == 0 && asian)) f |= VK_AZ_VERTICAL_ZONES;
  if (sensitivity == 1) f |= VK_AZ_LOW_CHECKBOX_SENSITIVITY;
  if (module != 0) f |= VK_AZ_NOT_OCR;
  *flags = f;
  if (options) *options = o;
  return 1;
}

// Fills a fresh entry from one library area. The bounds are still in bitmap pixels; callers
// overwrite them with page coordinates. A kind that is neither graphic nor table becomes text.
void OcrZoning_ZoneFromResult(OcrZoneEntry* entry, VKZONEAREA* area, int32_t engineZone, int32_t id) {
  DefaultEntry(entry);
  entry->zone.Id = id;
  entry->zone.IsEngineZone = engineZone;
  entry->zone.Bounds = {area->Rect.left, area->Rect.top, area->Rect.right, area->Rect.bottom};
  entry->zone.ZoneType = area->Kind == VK_AREA_GRAPHIC ? OcrZoneType_Graphic
                         : area->Kind == VK_AREA_TABLE ? OcrZoneType_Table
                                                       : OcrZoneType_Text;
  if (area->Kind == VK_AREA_TEXT && area->TextData) {
    entry->analysisBlock = area->TextData;
    entry->analysisKind = 1;
    entry->analysisRelease = FreeKernelBlock;
    // The entry owns the block from here on. Without the null, V_FreeZoneData would be handed the
    // same block when the run's lists are released.
    area->TextData = nullptr;
  }
}

// The zone type must already be table when this is called. The rectangles are taken as they are,
// so the caller converts them to the coordinates of the zone bounds first.
int32_t OcrZoning_CellsFromResult(OcrZoneEntry* entry, const VK_RECT* rects, const int32_t* kinds, int32_t count) {
  if (entry->zone.ZoneType != OcrZoneType_Table) return VK_ERR_OCR_NOT_TABLE_ZONE;
  if (count < 0 || (count && !rects)) return VK_ERR_INVALID_PARAMETER;
  std::vector<OcrCellRecord> cells(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    V_OcrCell_Default(&cells[i]);
    cells[i].Bounds = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    int32_t kind = kinds ? kinds[i] : 0;
    // The two numberings swap 1 and 2: library kind 1 becomes cell type 2, kind 2 becomes 1, and
    // everything else, including a missing kind list, becomes 0.
    cells[i].CellType = kind == 1 ? 2 : kind == 2 ? 1 : 0;
  }
  return OcrZoneEntry_SetCells(entry, cells.data(), static_cast<uint32_t>(count));
}

// Clears without freeing, so it is meant for outputs that are new or already released.
// OcrZoning_ImageLibrary begins with it, and outputs still holding bitmaps from an earlier run
// must be released before they are passed in again.
void OcrZoningOutputs_Init(OcrZoningOutputs* outputs) { memset(outputs, 0, sizeof(*outputs)); }

// Reads the flags and pointers, so the outputs must have been initialised once. It ends in the
// empty state, and a second call finds nothing to free.
void OcrZoningOutputs_Release(OcrZoningOutputs* outputs) {
  if (outputs->outputBitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&outputs->outputBitmap);
  if (outputs->graphicsBitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&outputs->graphicsBitmap);
  if (outputs->rulingLines) V_GlobalFree(outputs->rulingLines);
  OcrZoningOutputs_Init(outputs);
}

// Takes effect from the next cell looked at. With null set and angle detection switched on, a
// vertical table cell fails with VK_ERR_NOT_AVAILABLE.
void OcrZoning_SetRotationDetector(OcrZoneRotationDetector detector) { g_rotation.store(detector); }

namespace {

// Zoning lists of one run, released on every path.
struct ZoningLists {
  VKZONEAREA* areas = nullptr;
  int32_t areaCount = 0;
  VK_RECT* checkBoxes = nullptr;
  int32_t checkBoxCount = 0;
  ~ZoningLists() {
    if (areas) V_FreeZoneData(areas, areaCount);
    if (checkBoxes) V_GlobalFree(checkBoxes);
  }
};

// Every cell of a table becomes a zone of its own.
int32_t AddTableCells(OcrEngine* engine, OcrZoneCollection* zones, const BITMAPHANDLE* bitmap, double scale,
                      VKZONEAREA* area, int32_t position, int32_t* runningId) {
  // The caller has checked that the area has a table. Ids go on from the zones made before it,
  // through the shared runningId, and zones added before a failure stay in the collection.
  const VKZONETABLE& table = *area->Table;
  int32_t detectAngle = 0;
  engine->GetSettingManager()->GetBooleanValue("Recognition.Zoning.DetectZoneRotationAngle", &detectAngle);
  for (int32_t c = 0; c < table.CellCount; ++c) {
    OcrZoneEntry entry;
    OcrZoning_ZoneFromResult(&entry, area, 1, (*runningId)++);
    entry.zone.Bounds = ToPage(table.CellRects[c], scale);
    int32_t status = 1;
    if (table.CellKinds && table.CellKinds[c] == VK_CELL_GRAPHIC) {
      entry.zone.ZoneType = OcrZoneType_Graphic;
    } else {
      entry.zone.ZoneType = OcrZoneType_Table;
      // The zone gets a single cell that covers it exactly, built from bounds that are already in
      // page coordinates.
      const VK_RECT cell = {entry.zone.Bounds.left, entry.zone.Bounds.top, entry.zone.Bounds.right,
                            entry.zone.Bounds.bottom};
      status = OcrZoning_CellsFromResult(&entry, &cell, nullptr, 1);
      // An orientation of 0 marks the cell as vertical, except with primary language 30. The angle
      // is preset to 90, so without angle detection the perspective is 8. A detector may change
      // it: 270 gives 6, and other angles give upright perspective 1 with text direction 2.
      if (status == 1 && table.Orientation && table.Orientation[c] == 0 && engine->GetPrimaryLanguage() != 30) {
        entry.verticalCell = 1;
        int32_t angle = 90;
        if (detectAngle) {
          OcrZoneRotationDetector detect = g_rotation.load();
          // The detector works on the bitmap, so it gets the cell in bitmap pixels and not the
          // page bounds.
          status = detect ? detect(engine, bitmap, table.CellRects[c], &angle) : VK_ERR_NOT_AVAILABLE;
        }
        if (angle == 90) {
          entry.zone.ViewPerspective = 8;
        } else if (angle == 270) {
          entry.zone.ViewPerspective = 6;
        } else {
          entry.zone.ViewPerspective = 1;
          entry.zone.TextDirection = 2;
        }
      }
    }
    int32_t lines = table.LineCounts ? table.LineCounts[c] : 0;
    if (status == 1 && lines > 0 && table.LineRects && table.LineRects[c]) {
      entry.workRects = static_cast<OcrRect*>(OCR_ALLOC(lines, sizeof(OcrRect)));
      if (!entry.workRects) status = VK_ERR_NO_MEMORY;
      if (entry.workRects) {
        // The line rectangles keep their bitmap coordinates, unlike Bounds and extraRect. The
        // plain copy relies on VK_RECT and OcrRect having the same layout.
        memcpy(entry.workRects, table.LineRects[c], lines * sizeof(OcrRect));
        entry.workCount = lines;
      }
    }
    if (status == 1 && table.ExtraRects) {
      entry.extraRect = static_cast<OcrRect*>(OCR_ALLOC(1, sizeof(OcrRect)));
      if (!entry.extraRect) status = VK_ERR_NO_MEMORY;
      if (entry.extraRect) *entry.extraRect = ToPage(table.ExtraRects[c], scale);
    }
    // Records where the zone came from: the cell's index in its table and the area's index in the
    // library's result list. A table kept as one zone has -1 in place of the cell index.
    SetZoneEngineWord(entry.zone, kEngineDataCell, c);
    SetZoneEngineWord(entry.zone, kEngineDataResult, position);
    SetZoneEngineWord(entry.zone, kEngineDataDetected, -1);
    // Until AddEntry is called the entry's blocks belong to this function, so a failure before
    // that releases them here.
    if (status != 1) {
      OcrZoneEntry_Release(&entry);
      return status;
    }
    status = zones->AddEntry(&entry);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace

// Runs the library's zoning, adds its areas in order, merges graphics, works in the caller's
// graphic rectangles and adds check boxes last. A failure on the way releases the outputs, but
// zones already added stay in the collection.
int32_t OcrZoning_ImageLibrary(OcrEngine* engine, OcrZoneCollection* zones, const BITMAPHANDLE* bitmap,
                               double scale, Internal::ProgressCallbackHelper* progress,
                               const std::vector<OcrRect>& graphicRects, OcrZoningOutputs* outputs,
                               uint32_t extraOptions) {
  if (!progress || !engine || !zones || !bitmap || !outputs) return VK_ERR_INVALID_PARAMETER;
  // Comes before the scale check, so a rejected scale also leaves the outputs without stale
  // pointers.
  OcrZoningOutputs_Init(outputs);
  outputs->minFilterAllowed = 1;
  if (!UsableScale(scale)) return VK_ERR_INVALID_PARAMETER;
  progress->BeginKernelOperation(3);
  if (progress->Status() != 1) return progress->Status();
  uint32_t flags = 0, options = 0;
  OcrZoning_ComputeFlags(engine, &flags, &options, extraOptions);
  ZoningLists lists;
  int32_t status = progress->Status();
  if (status == 1)
    status = V_IntAutoZoneBitmap(bitmap, flags, &lists.areas, &lists.areaCount, &lists.checkBoxes,
                                 &lists.checkBoxCount, &outputs->outputBitmap, &outputs->rulingLines,
                                 &outputs->rulingLineCount, &outputs->minFilterAllowed);
  status = progress->EndKernelOperation(status);
  const size_t before = zones->Size();
  int32_t runningId = 0;
  const int64_t bitmapArea = static_cast<int64_t>(bitmap->Width) * bitmap->Height;
  // Areas are taken by their order number, not their place in the list. Order numbers 2, 0, 1 are
  // visited at positions 1, 2, 0. A number that no area has is skipped, and of two areas with the
  // same number the first is used. The position is kept because it goes into the engine data.
  for (int32_t number = 0; status == 1 && number < lists.areaCount; ++number) {
    int32_t position = -1;
    for (int32_t i = 0; i < lists.areaCount && position < 0; ++i)
      if (lists.areas[i].OrderNumber == number) position = i;
    if (position < 0) continue;
    VKZONEAREA* area = &lists.areas[position];
    const VKZONETABLE* table = area->Kind == VK_AREA_TABLE ? area->Table : nullptr;
    if ((options & kZoneTableCellsAsZones) && table) {
      if (table->CellCount == 1) {
        const VK_RECT& cell = table->CellRects[0];
        int64_t cellArea = static_cast<int64_t>(cell.right - cell.left) * (cell.bottom - cell.top);
        int64_t lineArea = 0;
        for (int32_t l = 0; table->LineRects && l < table->LineCounts[0]; ++l) {
          const VK_RECT& r = table->LineRects[0][l];
          lineArea += static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
        }
        OcrRect page = ToPage(area->Rect, scale);
        // Line areas were summed in bitmap pixels, while the table area below is in page pixels.
        // At scale 2, 40000 bitmap pixels of text are 10000 on the page.
        double pageLines = static_cast<double>(lineArea) / (scale * scale);
        double tableArea = static_cast<double>(page.right - page.left) * (page.bottom - page.top);
        // On a 1000 x 1000 bitmap at scale 1, a cell of 800 x 800 is over a quarter of the page.
        // With 100000 pixels of text lines the ratio is 6.4, so it goes to the graphics bitmap and
        // makes no zone; with 300000 it is about 2.1 and it stays a zone. The test for no text
        // comes first, as it keeps the division away from zero.
        if (cellArea > bitmapArea / 4 && cellArea >= 10000 && (pageLines <= 0 || tableArea / pageLines > 3)) {
          status = FillGraphics(outputs, area->Rect, *table);
          continue;
        }
      }
      status = AddTableCells(engine, zones, bitmap, scale, area, position, &runningId);
      continue;
    }
    OcrZoneEntry entry;
    OcrZoning_ZoneFromResult(&entry, area, 1, runningId++);
    entry.zone.Bounds = ToPage(area->Rect, scale);
    if (entry.zone.ZoneType == OcrZoneType_Table) {
      if (table) {
        // The conversion is done in a copy, which leaves the library's own rectangles unchanged.
        std::vector<VK_RECT> cells(table->CellRects, table->CellRects + table->CellCount);
        for (VK_RECT& r : cells) {
          OcrRect p = ToPage(r, scale);
          r = {p.left, p.top, p.right, p.bottom};
        }
        status = OcrZoning_CellsFromResult(&entry, cells.data(), table->CellKinds, table->CellCount);
      }
      SetZoneEngineWord(entry.zone, kEngineDataCell, -1);
      SetZoneEngineWord(entry.zone, kEngineDataResult, position);
    }
    SetZoneEngineWord(entry.zone, kEngineDataDetected, -1);
    if (status != 1) {
      OcrZoneEntry_Release(&entry);
      break;
    }
    status = zones->AddEntry(&entry);
  }
  if (status == 1) OcrZoning_MergeGraphics(zones);
  // Counts what the run added, after merging. Merging can also remove older entries, so the
  // minimum keeps the unsigned subtraction from wrapping: 3 before and 2 now gives 0.
  const int32_t created = static_cast<int32_t>(zones->Size() - std::min(zones->Size(), before));
  if (status == 1 && (options & kZoneDetectGraphics)) {
    for (const OcrRect& g : graphicRects) {
      bool grown = false;
      for (size_t i = 0; i < zones->Size() && !grown; ++i) {
        OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(i))->zone;
        if (z.ZoneType != OcrZoneType_Graphic || z.Id >= created) continue;
        // The rectangles are compared unscaled, so they must be in page coordinates. Touching
        // edges count as overlap: zone {0,0,50,50} and rectangle {50,40,80,60} join into
        // {0,0,80,60}. The first match takes the rectangle; without one it becomes a zone of its
        // own.
        if (g.left <= z.Bounds.right && z.Bounds.left <= g.right && g.top <= z.Bounds.bottom &&
            z.Bounds.top <= g.bottom) {
          z.Bounds = OcrRect_Union(z.Bounds, g);
          grown = true;
        }
      }
      if (!grown) status = AddDetected(zones, OcrZoneType_Graphic, g);
      if (status != 1) break;
    }
  }
  for (int32_t i = 0; status == 1 && i < lists.checkBoxCount; ++i)
    status = AddDetected(zones, OcrZoneType_OMR, ToPage(lists.checkBoxes[i], scale));
  if (status != 1) OcrZoningOutputs_Release(outputs);
  return status;
}

// Runs the library's zoning for its status and drops the lists. The return value covers the
// arguments and an earlier progress failure, while the library's result goes to *status, so a
// return of 1 does not mean that zoning succeeded and callers need both.
int32_t OcrZoning_PrePass(OcrEngine* engine, const BITMAPHANDLE* bitmap, int32_t* status,
                          Internal::ProgressCallbackHelper* progress) {
  if (!engine || !bitmap || !status) return VK_ERR_INVALID_PARAMETER;
  *status = 1;
  if (progress && progress->Status() != 1) return progress->Status();
  int32_t single = 0;
  engine->GetSettingManager()->GetBooleanValue("Recognition.Zoning.DisableMultiThreading", &single);
  if (OcrThread_SingleThreaded()) single = 1;
  uint32_t flags = 0x108011u | (single ? VK_AZ_SINGLE_THREADED : 0);
  ZoningLists lists;
  *status = V_IntAutoZoneBitmap(bitmap, flags, &lists.areas, &lists.areaCount, &lists.checkBoxes,
                                &lists.checkBoxCount, nullptr, nullptr, nullptr, nullptr);
  return 1;
}

// Turns one engine region into a zone entry. True means a text zone, for which the caller keeps
// the analysis record; false means an image or hand-print zone, which has no use for it. An
// unusable scale is treated as 1.
bool OcrZoning_EntryFromRegion(const OcrEngineRegion& region, int32_t number, double scale, int32_t threshold,
                               int32_t imageType, OcrZoneEntry* entry) {
  DefaultEntry(entry);
  entry->zone.Id = number;
  entry->zone.Bounds = ToPage({region.rect.left, region.rect.top, region.rect.right, region.rect.bottom},
                              UsableScale(scale) ? scale : 1.0);
  if (region.kind == 6 || region.kind == 16) {
    entry->zone.ZoneType = region.kind == 6 ? imageType : OcrZoneType_Icr;
    return false;
  }
  OcrZoneRecord& z = entry->zone;
  z.ZoneType = OcrZoneType_Text;
  z.IsEngineZone = 1;
  // Region kinds 13, 14 and 15 become styles 1, 2 and 3; other text kinds get 0.
  z.TextStyle = region.kind == 15 ? 3 : region.kind == 13 ? 1 : region.kind == 14 ? 2 : 0;
  z.FontRatio = region.fontRatio;
  memcpy(z.EngineData + 0, &region.values[0], sizeof(int64_t));
  memcpy(z.EngineData + 40, &region.values[1], sizeof(int64_t));
  SetZoneEngineWord(z, 24, region.words[0]);
  SetZoneEngineWord(z, 56, region.words[1]);
  SetZoneEngineWord(z, 60, region.confidence);
  SetZoneEngineWord(z, 64, region.vertical);
  SetZoneEngineWord(z, 68, region.angle);
  const int32_t upright = region.vertical ? 2 : 0;
  // Upside-down text must reach the confidence threshold, while 90 and 270 are accepted without
  // it. With a threshold of 50, an angle of 180 at confidence 40 falls through to upright
  // perspective 1, where vertical text is told apart by its direction.
  if (region.angle == 180 && region.confidence >= threshold) {
    z.ViewPerspective = 3;
  } else if (region.angle == 90) {
    z.ViewPerspective = 8;
  } else if (region.angle == 270) {
    z.ViewPerspective = 6;
  } else {
    z.ViewPerspective = 1;
    z.TextDirection = upright;
  }
  // No release function is set here, so the block is merely borrowed. OcrZoning_Engine replaces it
  // with the layout record and adds the release.
  entry->analysisBlock = region.analysis;
  entry->analysisKind = 0;
  return true;
}

namespace {

// Row access for the zoning instance through the page image's callbacks.
struct ZoningImage {
  // The engine descriptor carries a pointer to this struct as its callback context, so the struct
  // must stay at its address while the instance uses the image.
  Internal::PageImageRowContext rows;
  Internal::PageImageDescriptor page;
  ENGINE_IMAGE_DESCRIPTOR engine;
};
// The engine passes the whole ZoningImage back as context, while the page callbacks want just the
// row context. This and the three functions below unwrap one into the other.
int ZoningImageAccess(void* c) {
  auto* i = static_cast<ZoningImage*>(c);
  return i->page.access(&i->rows);
}
int ZoningImageRelease(void* c) {
  auto* i = static_cast<ZoningImage*>(c);
  return i->page.release(&i->rows);
}
int ZoningImageRead(int32_t row, uint8_t* buffer, int32_t length, void* c) {
  auto* i = static_cast<ZoningImage*>(c);
  return i->page.readRow(&i->rows, row, buffer, length);
}
int ZoningImageWrite(int32_t row, uint8_t* buffer, int32_t length, void* c) {
  auto* i = static_cast<ZoningImage*>(c);
  return i->page.writeRow(&i->rows, row, buffer, length);
}

void ReleaseLayoutRecord(void* record) { free_layout_result(static_cast<LAYOUT_RESULT*>(record)); }

// The instance, its image access and progress hook, undone on every path.
struct ZoningInstance {
  PreProcInstance* instance = nullptr;
  ZoningImage image;
  bool accessed = false;
  Internal::ProgressCallbackHelper* progress = nullptr;
  Internal::ProgressHookContext* hook = nullptr;
  int32_t step = 0;
  AREA_RESULT areas = {0, nullptr};
  ~ZoningInstance() {
    // The other members are filled after the instance exists, so without one there is nothing to
    // undo. Otherwise the order matters: records, image access and hook go while the instance is
    // still alive, and the instance itself goes last.
    if (!instance) return;
    for (int32_t i = 0; i < areas.count; ++i)
      if (areas.results[i]) free_layout_result(areas.results[i]);
    free(areas.results);
    if (accessed) ZoningImageRelease(&image);
    if (hook) ProgressCallbackHelper_Detach(progress, hook, instance, static_cast<uint32_t>(step));
    instance->FreeResults();
    instance->ReleaseEngine();
    OcrEngine_DestroyEngineInstance(instance);
  }
};

// An engine instance made on a thread of its own while the caller works on,
// or on the caller's thread in Finish where no thread may or can start.
// Finish (or the destructor) waits; the instance goes to *out either way,
// released by its owner.
class AutoZoning_InstanceSetUp {
 public:
  AutoZoning_InstanceSetUp(OcrEngine* engine, PreProcInstance** out, bool threaded) : engine_(engine), out_(out) {
    if (!threaded || OcrThread_SingleThreaded()) return;
    try {
      // Started in the constructor's body and not in the initialiser list, because thread_ is
      // declared before status_ and done_, and the thread writes status_, which has to be
      // initialised by then.
      thread_ = std::thread([this] {
        // An exception that left the thread function would end the process, so it is turned into a
        // status that Finish returns.
        try {
          status_ = OcrEngine_CreateEngineInstance(engine_, out_, 0, 0, 0, 0);
        } catch (const std::bad_alloc&) {
          status_ = VK_ERR_NO_MEMORY;
        } catch (...) {
          status_ = VK_ERR_OCR_INSTANCE;
        }
      });
    } catch (const std::system_error&) {
    }  // made in Finish
  }
  AutoZoning_InstanceSetUp(const AutoZoning_InstanceSetUp&) = delete;
  AutoZoning_InstanceSetUp& operator=(const AutoZoning_InstanceSetUp&) = delete;
  ~AutoZoning_InstanceSetUp() { Finish(); }
  int32_t Finish() {
    // The join also makes the thread's writes to status_ and *out visible here. After it the
    // thread is no longer joinable and done_ is set, so the second call, from the destructor,
    // returns the stored status without making another instance.
    if (thread_.joinable())
      thread_.join();
    else if (!done_)
      status_ = OcrEngine_CreateEngineInstance(engine_, out_, 0, 0, 0, 0);
    done_ = true;
    return status_;
  }

 private:
  OcrEngine* engine_;
  PreProcInstance** out_;
  std::thread thread_;
  int32_t status_ = 1;
  bool done_ = false;
};

}  // namespace

// Copies a layout record into the neutral region form. The values and the analysis pointer stay
// zero.
OcrEngineRegion OcrZoning_RegionFromLayout(const LAYOUT_RESULT& record) {
  OcrEngineRegion region = {};
  // The area analysis calls pictures 16; the OCR side reads 16 as hand print,
  // so a picture is handed on as an image region.
  region.kind = record.kind == 16 ? 6 : record.kind;
  region.rect = {record.left, record.top, record.right, record.bottom};
  region.fontRatio = record.relative_stroke_width;
  region.angle = record.rotation_angle;
  region.confidence = record.rotation_confidence;
  region.vertical = record.vertical;
  region.words[0] = record.region_index;
  region.words[1] = record.region_count;
  return region;
}

// Segments the bitmap with an engine instance and returns a new array that the caller owns, along
// with the blocks in its entries. Outputs are cleared first, so a failure leaves null and 0. A
// page without areas is a success with null and 0.
int32_t OcrZoning_Engine(OcrEngine* engine, BITMAPHANDLE* bitmap, double scale,
                         Internal::ProgressCallbackHelper* progress, int32_t allowThreads, OcrZoneEntry** entries,
                         uint32_t* count, BilevelMemo* memo) {
  if (entries) *entries = nullptr;
  if (count) *count = 0;
  if (!engine || !bitmap || !entries || !count || !UsableScale(scale)) return VK_ERR_INVALID_PARAMETER;
  // The engine reads one bit a pixel. A grey or colour zoning bitmap is
  // segmented in the black-and-white form recognition reads, at its own size,
  // so the area records keep the zoning bitmap's coordinates.
  BitmapHolder bilevel;
  // Declared after bilevel and so destroyed before it: the instance lets go of its image while the
  // bitmap behind the rows still exists.
  ZoningInstance run;
  int32_t status = 1;
  if (bitmap->BitsPerPixel != 1) {
    // The instance does not depend on the pixels: where threads are allowed
    // it is set up beside the binarization, which is on the page's serial
    // path before segmentation.
    AutoZoning_InstanceSetUp setUp(engine, &run.instance, allowThreads != 0);
    BinarizationSettings binarization;
    int32_t made = OcrPage_ReadBinarizationSettings(engine, &binarization);
    uint64_t taken = 0;  // the page's fingerprint, read where the memo's copy is taken
    if (made == 1) made = OcrPage_BinarizeCopy(bitmap, &bilevel.bitmap, binarization, memo, &taken);
    // Waits before looking at the binarization result, as the thread writes into run.instance. If
    // binarization failed, its status is returned and run disposes of the instance.
    status = setUp.Finish();
    if (made != 1) return made;
    bilevel.held = true;
    // Kept before the engine reads it (its writes stay in this copy).
    if (memo) memo->Keep(bitmap, binarization, &bilevel.bitmap, taken);
    bitmap = &bilevel.bitmap;
  } else {
    status = OcrEngine_CreateEngineInstance(engine, &run.instance, 0, 0, 0, 0);
  }
  if (status != 1) return status;
  run.image.rows.lock = nullptr;
  Internal::PageImage::Describe(bitmap, &run.image.rows, &run.image.page);
  run.image.engine = {run.image.page.width, run.image.page.height, run.image.page.xResolution,
                      run.image.page.yResolution, run.image.page.bytesPerLine, &run.image,
                      ZoningImageAccess, ZoningImageRelease, ZoningImageRead, ZoningImageWrite,
                      // Rows are copied out of the bitmap unlocked: the segmentation's
                      // outline scan reads them on several threads.
                      1};
  // A hook that cannot be attached is no error: the run goes on without progress. The helper and
  // step are noted on success, for the detach in the destructor.
  if (progress && ProgressCallbackHelper_Attach(progress, run.instance, &run.hook, 3) == 1) {
    run.progress = progress;
    run.step = 3;
  }

  OcrSettingManager* settings = engine->GetSettingManager();
  int32_t rotation = 0, vertical = 0, module = 0, threshold = 50;
  settings->GetBooleanValue("Recognition.Zoning.DetectZoneRotationAngle", &rotation);
  settings->GetEnumValue("Recognition.Zoning.DetectVerticalZones", &vertical);
  settings->GetEnumValue("Recognition.RecognitionModuleType", &module);
  if (settings->GetIntegerValue("Recognition.Preprocess.MinimumAutoRotateConfidence", &threshold) != 1)
    threshold = 50;
  int32_t imageType = OcrZoneType_Graphic;
  int32_t options = 0;
  // With graphics detection off, image regions are still returned, but with type none. If the
  // setting cannot be read, they stay graphics.
  if (settings->GetEnumValue("Recognition.Zoning.Options", &options) == 1) {
    const uint32_t normal = ZoningOptions_Normalize(static_cast<uint32_t>(options));
    run.instance->SetFavorGraphics(normal & kZoneFavorGraphics ? 1 : 0);
    imageType = normal & kZoneDetectGraphics ? OcrZoneType_Graphic : OcrZoneType_None;
  }
  run.instance->SetDetectVerticalZones(vertical);
  run.instance->SetDetectZoneRotationAngle(rotation ? 1 : 0);
  (void)module;

  status = run.instance->SetImage(&run.image.engine);
  if (status == 1) {
    ZoningImageAccess(&run.image);
    // Set before the segmentation, so that the destructor ends the image access when that fails
    // too.
    run.accessed = true;
    status = run.instance->SegmentArea(&run.areas, allowThreads ? 1 : 0, 0, 0);
  }
  if (status != 1) {
    // An abort, status -100, wins over the error the instance recorded, and that wins over the raw
    // status. With nothing recorded, 2 becomes out of memory, 0 becomes an instance error and
    // other values are returned as they are.
    const int32_t mapped = OcrEngine_MapInstanceStatus(run.instance, 0);
    if (status == -100) return VK_ERR_USER_ABORT;
    if (mapped != 1) return mapped;
    return status == 2 || status == 0 ? (status == 2 ? VK_ERR_NO_MEMORY : VK_ERR_OCR_INSTANCE) : status;
  }
  if (run.areas.count <= 0) return 1;
  auto* made = static_cast<OcrZoneEntry*>(OCR_ALLOC_ZERO(static_cast<size_t>(run.areas.count), sizeof(OcrZoneEntry)));
  if (!made) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < run.areas.count; ++i) {
    LAYOUT_RESULT* record = run.areas.results[i];
    if (!record) continue;
    const OcrEngineRegion region = OcrZoning_RegionFromLayout(*record);
    // Indexing by *count closes the gaps left by null records: from a record, a null and a record
    // come entries 0 and 1, and the third slot stays zeroed and uncounted.
    OcrZoneEntry& entry = made[*count];
    if (OcrZoning_EntryFromRegion(region, static_cast<int32_t>(*count), scale, threshold, imageType, &entry)) {
      // The text zone keeps its record: recognition works on its block.
      entry.analysisBlock = record;
      entry.analysisRelease = ReleaseLayoutRecord;
    } else {
      free_layout_result(record);
    }
    // The record now belongs to the entry or has been freed, so the destructor of run must not
    // find it again.
    run.areas.results[i] = nullptr;
    ++*count;
  }
  *entries = made;
  return 1;
}

// The records own their bitmaps through plain handles, which clearing the vector would not free.
void OcrDetectedLines_Release(std::vector<OcrDetectedLine>* lines) {
  if (!lines) return;
  for (OcrDetectedLine& line : *lines)
    if (line.bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&line.bitmap);
  lines->clear();
}

namespace {

// Cuts the line's pixels out into its record and paints the area white.
int32_t CutOut(BITMAPHANDLE* bitmap, const VK_RECT& rect, int32_t type, std::vector<OcrDetectedLine>* lines) {
  OcrDetectedLine line;
  memset(&line, 0, sizeof(line));
  line.rect = {rect.left, rect.top, rect.right, rect.bottom};
  line.zoneType = type;
  // The pixels are copied before the area is painted over. Right and bottom are exclusive here:
  // {100,20,500,60} gives a copy of 400 x 40. The record enters the list straight after the copy,
  // so if a later step fails the caller's clean-up frees the bitmap.
  int status = V_CopyBitmapRect(&line.bitmap, bitmap, sizeof(BITMAPHANDLE), rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top);
  if (status != 1) return status;
  lines->push_back(line);
  status = Internal::PageImage_BeforeWrite(bitmap);
  if (status != 1) return status;
  status = V_SetBitmapRgnRect(bitmap, &rect, VK_RGNM_SET);
  if (status == 1) status = V_FillBitmap(bitmap, 0xFFFFFF);
  // The region is removed even if the fill failed, or later work would stay confined to the line's
  // rectangle. The first failure is the one reported.
  int freed = V_FreeBitmapRgn(bitmap);
  return status == 1 ? freed : status;
}

// Tells the all-zero rectangle, which the callers set up before a detection, from a find. A
// rectangle that merely has no width does not count as empty.
bool Empty(const VK_RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

}  // namespace

// Finds the requested kinds of lines, cuts them out of the bitmap and adds a zone for each. The
// caller's bitmap is changed: found lines are white afterwards. Without a list there is nothing to
// do and the answer is 1; an old list is released first.
int32_t OcrZoning_DetectSpecialLines(OcrZoneCollection* zones, BITMAPHANDLE* bitmap, uint32_t options,
                                     std::vector<OcrDetectedLine>* lines, double scale) {
  if (!lines) return 1;
  OcrDetectedLines_Release(lines);
  if (!zones || !bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!UsableScale(scale)) return VK_ERR_INVALID_PARAMETER;
  int32_t status = 1;
  VKMICRDETECTION micr;
  memset(&micr, 0, sizeof(micr));
  // One detection serves both kinds, so it runs if either is asked for, and the options then
  // choose which finds are cut out.
  if (options & (kZoneDetectOcrA | kZoneDetectMicr)) {
    micr.uStructSize = sizeof(micr);
    micr.Width = bitmap->Width;
    micr.Height = bitmap->Height;
    status = V_MICRDetectionEXT(bitmap, &micr);
    if (status == 1) {
      if (options & kZoneDetectOcrA)
        for (int32_t i = 0; status == 1 && i < micr.OcrACount; ++i)
          status = CutOut(bitmap, micr.OcrARects[i], OcrZoneType_OcrA, lines);
      if (status == 1 && (options & kZoneDetectMicr) && !Empty(micr.MicrRect))
        status = CutOut(bitmap, micr.MicrRect, OcrZoneType_Micr, lines);
    }
  }
  // Outside the success branch, so a list left by a failed detection or cut-out is freed too.
  if (micr.OcrARects) V_GlobalFree(micr.OcrARects);
  // Runs on the bitmap after the finds above were painted white, so it does not meet those lines
  // again.
  if (status == 1 && (options & kZoneDetectCmc7)) {
    VK_RECT cmc7 = {0, 0, 0, 0};
    status = V_CMC7Detection(bitmap, &cmc7);
    if (status == 1 && !Empty(cmc7)) status = CutOut(bitmap, cmc7, OcrZoneType_Cmc7, lines);
  }
  // Zones are added once every detection has succeeded, so a failed one leaves the collection
  // untouched. The records keep bitmap coordinates, while the zones get page coordinates.
  for (size_t i = 0; status == 1 && i < lines->size(); ++i) {
    const OcrRect& r = (*lines)[i].rect;
    status = AddDetected(zones, (*lines)[i].zoneType, ToPage({r.left, r.top, r.right, r.bottom}, scale));
  }
  if (status != 1) OcrDetectedLines_Release(lines);
  return status;
}

int32_t OcrZoning_IdCard(OcrZoneCollection* zones, const BITMAPHANDLE* bitmap, double scale) {
  if (!zones || !bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!UsableScale(scale)) return VK_ERR_INVALID_PARAMETER;
  const int32_t w = bitmap->Width, h = bitmap->Height;
  // At scale 1 a 1000 x 600 bitmap gives max(15, 12) = 15, and a 1500 x 1200 one gives 24, so the
  // library gets 24 and 96. The scale was checked above, as it is a divisor here.
  int32_t n = static_cast<int32_t>(std::max(15 * scale, std::min(w, h) / (50 * scale)));
  VKIDCARDRESULT result;
  memset(&result, 0, sizeof(result));
  result.uStructSize = sizeof(result);
  int32_t status = V_IDCardZoningExt(bitmap, n, 4 * n, &result);
  for (int32_t a = 0; status == 1 && a < result.AreaCount; ++a) {
    const VKIDCARDAREA& area = result.Areas[a];
    OcrRect r = ToPage(area.Rect, scale);
    r = {std::max(r.left - 1, 0), std::max(r.top - 1, 0), std::min(r.right + 1, w - 1),
         std::min(r.bottom + 1, h - 1)};
    OcrZoneEntry entry;
    DefaultEntry(&entry);
    entry.zone.IsEngineZone = 1;
    entry.zone.Id = static_cast<int32_t>(zones->Size());
    entry.zone.Bounds = r;
    SetZoneEngineWord(entry.zone, kEngineDataDetected, -1);
    if (area.BlobCount > 0 && area.Blobs) {
      auto* words = static_cast<OcrZoneWordsData*>(OCR_ALLOC_ZERO(1, sizeof(OcrZoneWordsData)));
      auto* inner = static_cast<OcrZoneWordsInner*>(OCR_ALLOC_ZERO(1, sizeof(OcrZoneWordsInner)));
      auto* pairs = static_cast<int32_t*>(OCR_ALLOC(area.BlobCount, 2 * sizeof(int32_t)));
      // The three blocks are needed together. None belongs to the entry yet, so whichever were
      // obtained are freed here, and the break still reaches the release of the library's result.
      if (!words || !inner || !pairs) {
        if (words) OCR_FREE(words);
        if (inner) OCR_FREE(inner);
        if (pairs) OCR_FREE(pairs);
        status = VK_ERR_NO_MEMORY;
        break;
      }
      // A blob is two numbers, so 3 blobs fill 6 values.
      for (int32_t i = 0; i < 2 * area.BlobCount; ++i)
        pairs[i] = scale == 1.0 ? area.Blobs[i] : static_cast<int32_t>(area.Blobs[i] * (1.0 / scale));
      *inner = {16, static_cast<uint32_t>(area.BlobCount), pairs};
      *words = {16, inner};
      // Hands the nested blocks to the entry; wordsOwned marks them as its own to release.
      entry.words = words;
      entry.wordsOwned = 1;
    }
    status = zones->AddEntry(&entry);
  }
  // Reached after success, a failed detection and a break alike; the result was zeroed before the
  // detection, so its fields have defined values here.
  V_IDCard_Blobs_Results_FreeMemory(&result);
  return status;
}

}  // namespace vkocr
