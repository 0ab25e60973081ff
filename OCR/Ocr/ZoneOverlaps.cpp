/*
 * Works out where other zones' content lies inside a zone, in two forms. For a recognition run,
 * OcrPage_CollectOverlappingZones picks the zones with an area record, queries the engine for
 * blobs of the neighbours that ListTakes admits, drops boxes that hold the zone's own blobs and
 * stores the rest on the zone entry; OcrPage_FreeOverlappingZones releases those lists afterwards.
 * For masking, RecognitionData_OverlappingParts returns plain rectangle intersections, which
 * RecognitionData_MaskOverlappingZones applies to the bitmap's region. Zone rectangles count y
 * downwards and engine boxes count it upwards, so a query also needs the bitmap's height.
 */
#include "ZoneOverlaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Engine/preproc_instance.h"
#include "OcrEngineInstance.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrZoneCollection.h"
#include "ZoneCharacters.h"
#include "api/layout_entries.h"
#include "layout/layout_result.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// analysisBlock is taken for an area record only while analysisKind is 0; for another kind the
// callers get null and treat the zone as having no record.
void* RecordOf(const OcrZoneEntry& entry) { return entry.analysisKind == 0 ? entry.analysisBlock : nullptr; }

bool AllZero(const OcrRect& r) { return !r.left && !r.top && !r.right && !r.bottom; }

// Sideways and upside-down zones are read from a turned copy of their own.
bool Turned(const OcrZoneRecord& z) {
  return z.ViewPerspective == 3 || z.ViewPerspective == 6 || z.ViewPerspective == 8;
}

// r must already be in the record's own pixels. The caller owns the array in boxes and releases it
// with free.
void Collect(PreProcInstance* instance, void* record, const OcrRect& r, int32_t height, LAYOUT_BOX_ARRAY* boxes) {
  int32_t corners[4];
  RecognitionData_EngineCorners(r, height, corners);
  instance->CollectBlobsInRect(record, corners, boxes);
}

// Edges count as inside, so two equal boxes hold each other. Top is the larger y here, so the
// vertical tests run opposite to those for an OcrRect.
bool Holds(const BOX16& outer, const BOX16& inner) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.bottom <= inner.bottom &&
         inner.top <= outer.top;
}

// Whether zone j is one whose blobs zone i's list takes, and where they meet.
bool ListTakes(OcrZoneCollection* zones, size_t i, size_t j, const OcrRect& zoneRect, OcrRect* meet) {
  if (j == i) return false;
  const OcrZoneEntry& other = *zones->Entry(static_cast<int32_t>(j));
  const OcrZoneRecord& z = other.zone;
  void* own = RecordOf(*zones->Entry(static_cast<int32_t>(i)));
  // Zones on one record share its blobs, so querying the other would bring back this zone's own
  // text. The test needs a non-null record: otherwise two zones without one would count as sharing
  // it.
  if (own && RecordOf(other) == own) return false;
  if (z.ZoneType >= OcrZoneType_Graphic || Turned(z) || other.markedBoxes || !z.IsEngineZone) return false;
  *meet = OcrRect_Intersect(z.Bounds, zoneRect);
  return !AllZero(*meet);
}

}  // namespace

// Uses the same ListTakes test as the collecting loop, so false means that loop would query
// nothing, and callers can skip the engine altogether.
bool RecognitionData_MeetsOtherZones(OcrZoneCollection* zones, uint32_t zoneIndex, const OcrRect& zoneRect) {
  if (!zones || zoneIndex >= zones->Size()) return false;
  OcrRect meet;
  for (size_t j = 0; j < zones->Size(); ++j)
    if (ListTakes(zones, zoneIndex, j, zoneRect, &meet)) return true;
  return false;
}

void RecognitionData_EngineCorners(const OcrRect& r, int32_t height, int32_t corners[4]) {
  corners[0] = r.left;
  // The bottom row is inclusive: with height 100, top 10 and bottom 19 become y 89 and y 80.
  corners[1] = height - 1 - r.bottom;
  corners[2] = r.right;
  corners[3] = height - 1 - r.top;
}

void RecognitionData_CollectOverlappingZones(PreProcInstance* instance, int32_t height, OcrZoneCollection* zones,
                                             uint32_t zoneIndex, const OcrRect& zoneRect, double scale,
                                             int32_t flag, int32_t dx, int32_t dy, uint32_t* count,
                                             OcrRect** list) {
  // The outputs are emptied before the arguments are checked, so an early return leaves 0 and
  // null, not an old pointer.
  if (count) *count = 0;
  if (list) *list = nullptr;
  if (!instance || !zones || !count || !list || zoneIndex >= zones->Size()) return;
  // With no other zone to meet the list is empty: no blob query is needed.
  if (!RecognitionData_MeetsOtherZones(zones, zoneIndex, zoneRect)) return;
  const OcrZoneEntry& self = *zones->Entry(static_cast<int32_t>(zoneIndex));
  void* own = RecordOf(self);
  LAYOUT_BOX_ARRAY mine = {nullptr, 0, 0};
  Collect(instance, own, OcrRect_Scale(zoneRect, scale), height, &mine);
  LAYOUT_BOX_ARRAY others = {nullptr, 0, 0};
  for (size_t j = 0; j < zones->Size(); ++j) {
    OcrRect meet;
    if (!ListTakes(zones, zoneIndex, j, zoneRect, &meet)) continue;
    const OcrZoneEntry& other = *zones->Entry(static_cast<int32_t>(j));
    // Only the common part is queried, scaled to the record's pixels; a Table zone is queried
    // without a record.
    Collect(instance, other.zone.ZoneType == OcrZoneType_Table ? nullptr : RecordOf(other), OcrRect_Scale(meet, scale),
            height, &others);
  }
  // A box of another zone holding one of this zone's own blobs is this zone's content.
  for (int32_t i = 0; i < others.count; ++i)
    for (int32_t k = 0; k < mine.count; ++k)
      if (Holds(others.boxes[i], mine.boxes[k])) {
        // A box without width or height fails the test in both passes below, so emptying it drops
        // it without shifting the array.
        others.boxes[i] = BOX16(0, 0, 0, 0);
        break;
      }
  free(mine.boxes);
  uint32_t n = 0;
  for (int32_t i = 0; i < others.count; ++i) {
    const BOX16& b = others.boxes[i];
    if (b.left < b.right && b.bottom < b.top) ++n;
  }
  // The boxes are counted first so that the list is allocated once at its exact size. With flag
  // set, or when the allocation fails, the outputs stay empty.
  OcrRect* out = n && !flag ? static_cast<OcrRect*>(OCR_ALLOC(n, sizeof(OcrRect))) : nullptr;
  if (out) {
    uint32_t k = 0;
    for (int32_t i = 0; i < others.count; ++i) {
      const BOX16& b = others.boxes[i];
      if (!(b.left < b.right && b.bottom < b.top)) continue;
      // Undoes the flip of RecognitionData_EngineCorners and widens the box by 3 pixels on each
      // side: with height 100 and dy 0, y 80 to 89 stands for rows 10 to 19 and comes out as 7 to
      // 22.
      out[k++] = {b.left - dx - 3, height - b.top - dy - 4, b.right - dx + 3, height - b.bottom - dy + 2};
    }
    *count = n;
    *list = out;
  }
  free(others.boxes);
}

std::vector<OcrRect> RecognitionData_OverlappingParts(OcrZoneCollection* zones, uint32_t zoneIndex,
                                                      const OcrRect& clipped, double scale, int32_t angle,
                                                      int32_t originX, int32_t originY,
                                                      const std::function<bool(const OcrRect&)>& ownBlocks) {
  std::vector<OcrRect> parts;
  if (!zones || zoneIndex >= zones->Size()) return parts;
  if (angle == 90 || angle == 180 || angle == 270) return parts;
  for (size_t j = 0; j < zones->Size(); ++j) {
    if (j == zoneIndex) continue;
    const OcrZoneRecord& z = zones->Entry(static_cast<int32_t>(j))->zone;
    // Wider than ListTakes: marked or turned zones and those with IsEngineZone unset count here
    // too, as this works on rectangles and needs no record.
    if (z.ZoneType != OcrZoneType_Text && z.ZoneType != OcrZoneType_Table) continue;
    const OcrRect meet = OcrRect_Intersect(z.Bounds, clipped);
    if (AllZero(meet)) continue;
    const OcrRect r = OcrRect_Scale(meet, scale);
    if (ownBlocks && ownBlocks(r)) continue;
    parts.push_back({r.left - originX, r.top - originY, r.right - originX, r.bottom - originY});
  }
  return parts;
}

int32_t RecognitionData_MaskOverlappingZones(PreProcInstance* instance, BITMAPHANDLE* bitmap,
                                             OcrZoneCollection* zones, uint32_t zoneIndex, const OcrRect& clipped,
                                             double scale, int32_t angle, int32_t originX, int32_t originY) {
  if (!bitmap || !zones || zoneIndex >= zones->Size()) return VK_ERR_INVALID_PARAMETER;
  void* own = RecordOf(*zones->Entry(static_cast<int32_t>(zoneIndex)));
  const int32_t height = bitmap->Height;
  const std::vector<OcrRect> parts = RecognitionData_OverlappingParts(
      zones, zoneIndex, clipped, scale, angle, originX, originY, [&](const OcrRect& r) {
        // Without an instance or a record there is nothing to ask, so the part counts as holding
        // none of the zone's own blocks.
        if (!instance || !own) return false;
        int32_t corners[4];
        RecognitionData_EngineCorners(r, height, corners);
        return instance->HasBlocksInRect(corners, own) != 0;
      });
  for (const OcrRect& r : parts) {
    const VK_RECT moved = {r.left, r.top, r.right, r.bottom};
    const int status = V_SetBitmapRgnRect(bitmap, &moved, VK_RGNM_XOR);
    // Parts handled before the failing one stay applied, so on an error the region may be partly
    // changed.
    if (status != 1) return status;
  }
  return 1;
}

double RecognitionData_RecordScale(const LAYOUT_RESULT* record) {
  if (!record || !record->blocks) return 1.0;
  const auto* block = static_cast<const TEXT_BLOCK*>(record->blocks->first());
  if (!block) return 1.0;
  // The record's box is its first block's box divided by the scale (each side
  // cut to whole pixels), so the widths give it back.
  const BOX16& box = block->outline.box;
  const int32_t pageWidth = record->right - record->left;
  if (box.null_box() || pageWidth <= 0) return 1.0;
  // A block 2000 wide over a record 999 wide gives 2.002, which rounds to 2. The result is never
  // below 1, so callers may divide by it.
  const double ratio = static_cast<double>(box.right - box.left) / pageWidth;
  return std::max(1.0, std::round(ratio));
}

LAYOUT_RESULT* RecognitionData_ZoneRecord(const OcrZoneEntry& entry) {
  const OcrZoneRecord& z = entry.zone;
  if (z.ZoneType != OcrZoneType_Text || !z.IsEngineZone || entry.markedBoxes) return nullptr;
  if (Turned(z)) return nullptr;
  auto* record = static_cast<LAYOUT_RESULT*>(RecordOf(entry));
  // A record without a block list counts as none.
  return record && record->blocks ? record : nullptr;
}

void OcrPage_CollectOverlappingZones(OcrPage* page, int32_t zoningHeight, double zoningScale, double toWorking) {
  if (!page || !page->Zones()) return;
  // Earlier lists must go first: the collecting call below overwrites the pointers without freeing
  // them.
  OcrPage_FreeOverlappingZones(page);
  OcrZoneCollection* zones = page->Zones();
  PreProcInstance* instance = nullptr;
  for (size_t i = 0; i < zones->Size(); ++i) {
    OcrZoneEntry& entry = *zones->Entry(static_cast<int32_t>(i));
    // Only a zone with an area record has blobs of its own that keep the
    // other zones' boxes off its text; for any other zone the list would
    // hold whole intersections, which both zones would leave out.
    const OcrZoneRecord& z = entry.zone;
    const LAYOUT_RESULT* record = RecognitionData_ZoneRecord(entry);
    if (!record) continue;
    // A zone that meets none has an empty list: on most pages no instance
    // is made at all.
    if (!RecognitionData_MeetsOtherZones(zones, static_cast<uint32_t>(i), z.Bounds)) continue;
    // The blob queries need an instance of the engine; one serves the page.
    if (!instance && OcrEngine_CreateEngineInstance(page->Engine(), &instance, 0, 0, 0, 0) != 1) return;
    // The records of one zoning share its enlargement: the blobs are
    // queried in their own pixels and the boxes brought back.
    const double enlarged = RecognitionData_RecordScale(record);
    // The height grows with the enlargement because y is flipped in the record's enlarged pixels.
    const int32_t height = static_cast<int32_t>(std::lround(zoningHeight * enlarged));
    RecognitionData_CollectOverlappingZones(instance, height, zones, static_cast<uint32_t>(i), z.Bounds,
                                            zoningScale * enlarged, 0, 0, 0, &entry.overlapCount,
                                            &entry.overlapRects);
    // Page x 200 with zoningScale 1 and enlargement 2 is queried at 400; with toWorking 1.5 the
    // factor is 0.75 and gives 300, which is 200 times 1.5. The 3-pixel margin is scaled along
    // with the box.
    const double factor = toWorking / enlarged;
    if (factor != 1.0)
      for (uint32_t k = 0; k < entry.overlapCount; ++k)
        entry.overlapRects[k] = OcrRect_Scale(entry.overlapRects[k], factor);
  }
  // Still null when no zone met another. The lists are allocations of their own, so they outlast
  // the instance destroyed here.
  if (!instance) return;
  instance->FreeResults();
  instance->ReleaseEngine();
  OcrEngine_DestroyEngineInstance(instance);
}

void OcrPage_FreeOverlappingZones(OcrPage* page) {
  if (!page || !page->Zones()) return;
  OcrZoneCollection* zones = page->Zones();
  for (size_t i = 0; i < zones->Size(); ++i) {
    OcrZoneEntry& entry = *zones->Entry(static_cast<int32_t>(i));
    if (entry.overlapRects) OCR_FREE(entry.overlapRects);
    // Pointer and count are cleared together, so a repeated call finds nothing to free.
    entry.overlapRects = nullptr;
    entry.overlapCount = 0;
  }
}

}  // namespace vkocr
