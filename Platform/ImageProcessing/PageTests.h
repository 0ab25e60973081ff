// Whole-page and per-box measures: the inverted-page test and OMR marks.
#ifndef VKIMGCOR_PAGETESTS_H
#define VKIMGCOR_PAGETESTS_H

#include <cstdint>

#include "vkimgcor.h"

namespace vkimgcor {

int InvertedPage(const BITMAPHANDLE& bitmap);
int ReadOmrFields(const BITMAPHANDLE& bitmap, VKOMRFIELD* fields, int32_t count, uint32_t flags);

}  // namespace vkimgcor

#endif
