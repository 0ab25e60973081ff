// Stand-in of the colour-space conversion library: four-byte pixels in the
// order M, Y, K, C become three bytes B, G, R with R = 255 - min(255, C + K),
// G = 255 - min(255, M + K), B = 255 - min(255, Y + K).
#include <cstdint>

#include "vkexport.h"
#include "vkstatus.h"

namespace {

uint8_t Plain(int ink, int black) {
  const int sum = ink + black;
  return static_cast<uint8_t>(255 - (sum > 255 ? 255 : sum));
}

}  // namespace

// mode 2: rotated CMYK to 24-bit colour; flags: none defined (0).
extern "C" VK_EXPORT int V_ConvertColorSpace(const uint8_t* source, uint8_t* destination, int32_t pixels, int32_t mode,
                                             int32_t flags) {
  if (!source || !destination) return VK_ERR_NULL_POINTER;
  if (pixels < 0 || mode != 2 || flags != 0) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0; i < pixels; ++i) {
    const uint8_t m = source[4 * i], y = source[4 * i + 1], k = source[4 * i + 2], c = source[4 * i + 3];
    destination[3 * i] = Plain(y, k);
    destination[3 * i + 1] = Plain(m, k);
    destination[3 * i + 2] = Plain(c, k);
  }
  return VK_SUCCESS;
}
