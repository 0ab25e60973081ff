// The minimum filter: the darkest value of a size x size window, so black
// strokes thicken by size - 1 pixels.
#ifndef VKIMGCOR_MINFILTER_H
#define VKIMGCOR_MINFILTER_H

#include <cstdint>

#include "vkbitmap_handle.h"

namespace vkimgcor {

// In place on a readable 1- or 8-bit bitmap; size >= 1. Window offsets run
// from -(size - 1) / 2 to size / 2; pixels beyond the edges do not count.
int MinFilter(BITMAPHANDLE& bitmap, int32_t size);

}  // namespace vkimgcor

#endif
