// The areas where other zones' content lies inside an engine zone, so that
// the engine's analysis of the zone can leave them out.
#ifndef VKOCR_ZONEOVERLAPS_H
#define VKOCR_ZONEOVERLAPS_H

#include <cstdint>

#include "OcrZone.h"

class PreProcInstance;

namespace vkocr {

class OcrZoneCollection;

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

}  // namespace vkocr

#endif
