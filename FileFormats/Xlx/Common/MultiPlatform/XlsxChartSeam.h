// The colour helpers of the shared chart library (ARGB hex texts, HSL round
// trips, DrawingML colour choices), reached through one table so tests can
// put a double in their place.
#ifndef VK_XLX_XLSXCHARTSEAM_H
#define VK_XLX_XLSXCHARTSEAM_H

#include <cstdint>

namespace pugi {
class xml_attribute;
class xml_node;
}

struct XlsxChartColorServices {
  // An ARGB/RGB hex attribute (0 when absent) -> alpha << 24 | RRGGBB.
  uint32_t (*readArgbHex)(const pugi::xml_attribute& attribute);
  // 0xAABBGGRR -> hue, saturation, luminance in 0..1.
  void (*rgbToHsl)(uint32_t color, double* hue, double* saturation, double* luminance);
  // HSL in 0..1 and alpha -> 0xAABBGGRR, channels truncated.
  uint32_t (*hslToColor)(double hue, double saturation, double luminance, double alpha);
  // A DrawingML colour-choice holder (a:dk1, a:accent1 ...) -> 0xAABBGGRR.
  uint32_t (*readSolidColor)(const pugi::xml_node& holder);
};

const XlsxChartColorServices& XlsxChartColors();
// Installs another table (null restores ours); for tests.
void XlsxChartColors_Install(const XlsxChartColorServices* services);

#endif
