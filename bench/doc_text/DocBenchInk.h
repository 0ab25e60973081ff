// How much ink a DOC bench drew: the samples of every other row and column
// of the page that are not white (a drawing that drew nothing would time
// nothing).
#ifndef VK_BENCH_DOC_BENCH_INK_H
#define VK_BENCH_DOC_BENCH_INK_H

#include <cstdint>

#include "vkbitmap.h"

inline int64_t DocBenchInk(const BITMAPHANDLE* bitmap) {
  int64_t ink = 0;
  for (int32_t row = 0; row < bitmap->Height; row += 2)
    for (int32_t col = 0; col < bitmap->Width; col += 2)
      if ((V_GetPixelColor(bitmap, row, col) & 0xFFFFFF) != 0xFFFFFF) ++ink;
  return ink;
}

#endif
