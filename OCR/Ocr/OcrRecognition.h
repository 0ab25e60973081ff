// Page recognition: every zone of a page goes to the recognition pipeline,
// on the kernel thread pool or one after another.
#ifndef VKOCR_OCRRECOGNITION_H
#define VKOCR_OCRRECOGNITION_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

int32_t OcrPage_Recognize(OcrPage* page, OcrProgressCallback callback, void* user);

namespace Internal {
class ProgressCallbackHelper;
}
// Each OMR zone gets one character: the zone manager's state character of
// its mark (filled or not), measured by the image library on the page bitmap.
int32_t OcrPage_RecognizeOmrZones(OcrPage* page, Internal::ProgressCallbackHelper* progress,
                                  OcrPageCharactersRecord* results);

}  // namespace vkocr

#endif
