// Automatic preprocessing of a page (inversion, orientation, skew) and the
// automatic zoning driver that replaces a page's zones by those found.
#ifndef VKOCR_OCRPREPROCESS_H
#define VKOCR_OCRPREPROCESS_H

#include <cstdint>

#include "vkbitmap_handle.h"

namespace vkocr {

class OcrPage;
namespace Internal {
class ProgressCallbackHelper;
}

enum : int32_t { kPreprocessDeskew = 1, kPreprocessRotate = 2, kPreprocessInvert = 4, kPreprocessAll = 0xFF };

// commands: kPreprocess* bits (0xFF: all, cached detections discarded
// first); takeStep advances the progress to the page; minimumSkew in
// tenths of a degree (-1: any skew) for a deskew without rotation.
// beforeChange, when given, is called once before the page's bitmaps may
// change (others may read them until then).
int32_t OcrPage_Preprocess(OcrPage* page, int32_t commands, Internal::ProgressCallbackHelper* progress,
                           int32_t takeStep, int32_t minimumSkew, void (*beforeChange)(void*) = nullptr,
                           void* user = nullptr);

// 1 in inverted when the page (its processing bitmap above 1 bit, or the
// area when there is one) is white on black.
int32_t OcrPage_CheckInverted(OcrPage* page, int32_t* inverted);

// Replaces the page's zones by zones found automatically; the page is left
// unrecognised. extraStep: one more progress step first, and the callback's
// last status returned on success.
int32_t OcrPage_AutoZonePage(OcrPage* page, Internal::ProgressCallbackHelper* progress, int32_t extraStep = 0);
int32_t OcrPage_FindZones(OcrPage* page, Internal::ProgressCallbackHelper* progress);
// How many engine segmentations begun while the skew was measured zoning
// has taken, and how many it has begun and thrown away (for tests).
struct OcrZoningEarlySegmentations {
  uint64_t taken = 0, discarded = 0;
};
OcrZoningEarlySegmentations OcrZoning_EarlySegmentationCounts();

// The page colour sampled from the page bitmap (COLORREF, 0x00BBGGRR).
int32_t OcrPage_DetectPageColors(OcrPage* page, uint32_t* color);

}  // namespace vkocr

#endif
