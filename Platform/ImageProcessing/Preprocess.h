// Page clean-up before recognition: skew from projection profiles, specks,
// scanner borders and ruling lines, each measured on the page's ink.
#ifndef VKIMGCOR_PREPROCESS_H
#define VKIMGCOR_PREPROCESS_H

#include <cstdint>

#include "vkbitmap_handle.h"

namespace vkimgcor {

// Clockwise skew of the text lines in hundredths of a degree, searched
// within +-maxAngle; confidence 0 (no lines) .. 100.
int DetectSkew(const BITMAPHANDLE& bitmap, int32_t maxAngle, int32_t* angle, int32_t* confidence);
// Clockwise turn (0, 90, 180, 270 degrees) that makes the text upright,
// from the direction of its lines and the side its ascenders stand on;
// confidence 0 .. 100; skew: the lines' clockwise skew in hundredths.
int DetectOrientation(const BITMAPHANDLE& bitmap, int32_t* angle, int32_t* confidence, int32_t* skew);
// Paints ink components no larger than maxSize x maxSize with the page's
// background; removed counts them.
int Despeckle(BITMAPHANDLE& bitmap, int32_t maxSize, int32_t* removed);
// Dark bands and blotches joined to the chosen edges.
int RemoveBorders(BITMAPHANDLE& bitmap, uint32_t edges, int32_t* removed);
// Long thin lines; strokes crossing a line are kept.
int RemoveLines(BITMAPHANDLE& bitmap, uint32_t directions, int32_t minLength, int32_t maxThickness,
                int32_t* removed);

}  // namespace vkimgcor

#endif
