// Bicubic resampling to 8-bit grey, with its roads named so tests can hold
// the wide one to the plain one's bytes.
#pragma once

#include "vkbitmap.h"

namespace vkimgcor {

enum class BicubicRoad {
  Plain,  // four pixels a step (SSE2), every machine
  Wide,   // eight pixels a step (AVX2), the public call's; the plain road where the processor lacks it
};

// V_IntBicubicResampleBitmap's work on the given road: the same arguments,
// checks and statuses.
int BicubicResample(const BITMAPHANDLE* source, pBITMAPHANDLE destination, BicubicRoad road);

}  // namespace vkimgcor
