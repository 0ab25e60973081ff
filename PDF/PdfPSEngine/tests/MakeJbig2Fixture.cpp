// Writes a bilevel picture with the file host's JBIG2 writer (format 183),
// for the fixture script to embed as a JBIG2Decode image:
// pdf_jbig2_fixture OUT WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>

#include "vkbitmap.h"
#include "vkfil.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int w = atoi(argv[2]), h = atoi(argv[3]);
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return 2;
  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 1, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    return 1;
  // Stripes, a checker block and a diagonal: long and short runs of both colours.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool black = (x / 7 + y / 5) % 2 == 0 || (x > w / 2 && y > h / 2 && ((x / 3) ^ (y / 3)) & 1) || x == y;
      V_PutPixelColor(&bitmap, y, x, black ? 0 : 0xFFFFFF);
    }
  const int status = V_SaveBitmapA(argv[1], &bitmap, VK_FMT_JBIG2, 0, 0, nullptr);
  V_FreeBitmap(&bitmap);
  return status == VK_SUCCESS ? 0 : 1;
}
