/* Four-component JPEG streams from ink planes: Adobe CMYK (inverted
 * samples, transform 0) or YCCK (transform 2: the ink C, M, Y coded as
 * YCbCr, K inverted), with the chroma halved for YCCK. */
#ifndef VK_CMP_CMPSAVECMYK_H
#define VK_CMP_CMPSAVECMYK_H

#include <stdint.h>

#include <vector>

struct InkImage {
  int32_t Width = 0, Height = 0;
  const uint8_t* Planes[4] = {};  // C, M, Y, K ink (0 none), top row first, Width bytes a row
  int32_t PixelType = 7;          // 7 CMYK 4:4:4, 15 YCCK 4:2:0, 16 YCCK 4:2:2
  int32_t Quality = 25;           // 1..255: the standard's tables scaled by Quality / 50
  bool Optimise = false;
  int32_t XDensity = 72, YDensity = 72;
};

/* 0 or a negative status (-38 for another pixel type). */
int32_t EncodeInkJpeg(const InkImage& image, std::vector<uint8_t>& out);

/* The fixed conversion of an R, G, B pixel to ink: K = 255 - max(R, G, B),
 * then C = 255 - R - K (likewise M, Y), so that 255 - min(255, C + K)
 * gives R back exactly. */
inline void RgbToInk(int32_t r, int32_t g, int32_t b, uint8_t* ink) {
  const int32_t m = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int32_t k = 255 - m;
  ink[0] = static_cast<uint8_t>(255 - r - k);
  ink[1] = static_cast<uint8_t>(255 - g - k);
  ink[2] = static_cast<uint8_t>(255 - b - k);
  ink[3] = static_cast<uint8_t>(k);
}

#endif
