// The areas where other zones' content lies inside an engine zone, so that
// the engine's analysis of the zone can leave them out.
#ifndef VKOCR_ZONEOVERLAPS_H
#define VKOCR_ZONEOVERLAPS_H

#include <cstdint>
#include <functional>
#include <vector>

#include "OcrZone.h"
#include "vkbitmap_handle.h"

class PreProcInstance;
struct LAYOUT_RESULT;

namespace vkocr {

class OcrPage;
class OcrZoneCollection;

// The area record that an engine zone's analysis and recognition work on:
// that of an upright Text zone of the engine's own zoning without marked
// boxes; none for any other zone.
LAYOUT_RESULT* RecognitionData_ZoneRecord(const OcrZoneEntry& entry);

// How many of the record's block pixels make one pixel of the bitmap the
// area analysis ran on: the analysis enlarges small text (x2), and its
// blocks and blobs stay enlarged. 1 without a record or block.
double RecognitionData_RecordScale(const LAYOUT_RESULT* record);

// A rectangle of a bitmap `height` rows high as the engine's blob queries take
// it: left, bottom, right, top, with y counted up from the bottom row.
void RecognitionData_EngineCorners(const OcrRect& r, int32_t height, int32_t corners[4]);

// Before a recognition run: the overlapping-zone lists of the page's zones
// that have an area record, in working-bitmap pixels. The area
// records are in pixels of the zoning bitmap (height zoningHeight, page
// coordinate x zoningScale); toWorking takes them to the working bitmap.
// Nothing is listed without an engine instance.
void OcrPage_CollectOverlappingZones(OcrPage* page, int32_t zoningHeight, double zoningScale, double toWorking);
// After the run: every zone's list freed and cleared.
void OcrPage_FreeOverlappingZones(OcrPage* page);

// The other Text and Table zones' parts of the clipped zone (page pixels
// times scale, moved by minus the origin), less those where ownBlocks says
// the zone's own layout has blobs (called with the part in working-bitmap
// pixels before the move). None for turned zones (angle 90, 180, 270).
std::vector<OcrRect> RecognitionData_OverlappingParts(OcrZoneCollection* zones, uint32_t zoneIndex,
                                                      const OcrRect& clipped, double scale, int32_t angle,
                                                      int32_t originX, int32_t originY,
                                                      const std::function<bool(const OcrRect&)>& ownBlocks);

// Whether another zone's blobs can enter zone zoneIndex's list for this
// rectangle: a Text or Table engine zone, upright, not marked, not of the
// same area record, meeting it. Without one the list is empty.
bool RecognitionData_MeetsOtherZones(OcrZoneCollection* zones, uint32_t zoneIndex, const OcrRect& zoneRect);

// The blob boxes of the other Text and Table engine zones that meet zone
// zoneIndex's rectangle (page coordinates; scale gives the working bitmap's,
// whose height is height), less those holding one of the zone's own blobs,
// as working-bitmap rectangles with a margin, moved by (-dx, -dy). The list
// is new (OCR_FREE); without any, or out of memory, 0 and null. With flag
// set none are made.
void RecognitionData_CollectOverlappingZones(PreProcInstance* instance, int32_t height, OcrZoneCollection* zones,
                                             uint32_t zoneIndex, const OcrRect& zoneRect, double scale,
                                             int32_t flag, int32_t dx, int32_t dy, uint32_t* count,
                                             OcrRect** list);

// Takes the other Text and Table zones' parts of the clipped zone out of the
// bitmap's region (set to the zone beforehand), so that the clean-up filters
// leave them alone; a part where the engine's layout has blobs of the zone's
// own area record stays. Page coordinates times scale, then moved by minus
// the origin, give the bitmap's. Turned zones (angle 90, 180, 270) are never
// masked. 1 or the failing kernel status.
int32_t RecognitionData_MaskOverlappingZones(PreProcInstance* instance, BITMAPHANDLE* bitmap,
                                             OcrZoneCollection* zones, uint32_t zoneIndex, const OcrRect& clipped,
                                             double scale, int32_t angle, int32_t originX, int32_t originY);

}  // namespace vkocr

#endif
