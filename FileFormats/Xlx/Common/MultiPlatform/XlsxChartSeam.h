// The colour helpers of the shared chart library (ARGB hex texts, HSL round
// trips, DrawingML colour choices), reached through one table so the reader
// can switch to the library's own functions when it is in the tree and tests
// can put a double in their place.
#ifndef VK_XLX_XLSXCHARTSEAM_H
#define VK_XLX_XLSXCHARTSEAM_H

#include <cstdint>

namespace pugi {
class xml_node;
}

struct XlsxChartColorServices {
  // Text of an ARGB/RGB hex attribute (null = absent) -> alpha << 24 | RRGGBB.
  uint32_t (*readArgbHex)(const char* text);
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

// Our forms, used until the chart library lands.
uint32_t XlsxChartSeam_ReadArgbHex(const char* text);
void XlsxChartSeam_RgbToHsl(uint32_t color, double* hue, double* saturation, double* luminance);
uint32_t XlsxChartSeam_HslToColor(double hue, double saturation, double luminance, double alpha);
uint32_t XlsxChartSeam_ReadSolidColor(const pugi::xml_node& holder);

#endif
