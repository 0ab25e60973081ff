// The duotone recolouring of pictures and picture fills: each pixel's
// lightness placed between two colours. An object of its own: test programs
// of the fill code give a recording form of it.
#include <cmath>

#include "PptxShape.h"
#include "vkbitmap.h"
#include "vkstatus.h"

double PptxView_RgbToHslFractions(uint32_t color) {
  const double r = (color & 0xFF) / 255.0, g = (color >> 8 & 0xFF) / 255.0, b = (color >> 16 & 0xFF) / 255.0;
  const double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
  return (mx + mn) / 2;
}

int PptxView_RecolorBitmap(BITMAPHANDLE* bitmap, uint32_t color1, uint32_t color2) {
  if (!bitmap || !(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NULL_POINTER;
  if (bitmap->BitsPerPixel < 24) {
    const int status = V_ColorResBitmap(bitmap, nullptr, sizeof *bitmap, 24, VK_CRF_BYTEORDERBGR, nullptr, nullptr, 0);
    if (status != VK_SUCCESS) return status;
  }
  int status = V_IntAccessBitmap(bitmap, 0);
  if (status != VK_SUCCESS) return status;
  for (int32_t row = 0; row < bitmap->Height; ++row) {
    for (int32_t col = 0; col < bitmap->Width; ++col) {
      const int32_t pixel = V_GetPixelColor(bitmap, row, col);
      if (pixel < 0) return V_IntReleaseBitmap(bitmap, 0, -284);
      const double light = PptxView_RgbToHslFractions(static_cast<uint32_t>(pixel));
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const double c1 = color1 >> shift & 0xFF, c2 = color2 >> shift & 0xFF;
        out |= static_cast<uint32_t>(static_cast<int32_t>((c2 - c1) * light + c1) & 0xFF) << shift;
      }
      status = V_PutPixelColor(bitmap, row, col, out);
      if (status != VK_SUCCESS) return V_IntReleaseBitmap(bitmap, 0, status);
    }
  }
  V_IntReleaseBitmap(bitmap, 0, VK_SUCCESS);
  return VK_SUCCESS;
}

