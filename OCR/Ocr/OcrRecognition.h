// Page recognition: every zone of a page goes to the recognition pipeline,
// on the kernel thread pool or one after another.
#ifndef VKOCR_OCRRECOGNITION_H
#define VKOCR_OCRRECOGNITION_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

int32_t OcrPage_Recognize(OcrPage* page, OcrProgressCallback callback, void* user);

}  // namespace vkocr

#endif
