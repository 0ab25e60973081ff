// The resolution of a picture that stores none (a PNG without pHYs, a TIFF
// without resolution tags): a scan is far more often 300 dpi, or a paper
// size at a usual scanning resolution, than a screen's 96.
#include <cmath>

#include "vkdocwrt.h"

namespace {

struct Paper {
  double width, height;  // inches, portrait
};
const Paper kPapers[] = {{210 / 25.4, 297 / 25.4}, {8.5, 11}, {8.5, 14}};  // A4, Letter, Legal
constexpr int kFallbackDpi = 300;
// Scans are not cut exactly: both sides may miss the paper by 1 %.
constexpr double kTolerance = 0.01;

}  // namespace

VK_API(int) V_DocWriterPictureResolution(int width, int height, int given) {
  if (given > 0) return given;
  if (width <= 0 || height <= 0) return kFallbackDpi;
  const bool portrait = height >= width;
  const double shortSide = portrait ? width : height, longSide = portrait ? height : width;
  for (const Paper& p : kPapers) {
    const double across = shortSide / p.width, down = longSide / p.height;
    const double dpi = std::round((across + down) / 2);
    if (dpi < 150 || dpi > 600) continue;
    if (std::fabs(across - dpi) <= dpi * kTolerance && std::fabs(down - dpi) <= dpi * kTolerance)
      return static_cast<int>(dpi);
  }
  return kFallbackDpi;
}
