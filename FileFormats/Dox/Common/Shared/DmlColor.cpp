// Hue, saturation and luminance of the shaded fills ("lighten", "lightenLess").
#include <cmath>

#include "DmlShape.h"

namespace {

double HueToChannel(double p, double q, double t) {
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (0.66666 - t) * 6;
  return p;
}

uint32_t ChannelByte(double v) {
  // Raised luminance can push a channel past full intensity.
  const double scaled = v * 255;
  if (!(scaled > 0)) return 0;
  return scaled >= 255 ? 255u : static_cast<uint32_t>(scaled);
}

}  // namespace

void DmlColor_RgbToHsl(uint32_t color, double* hue, double* saturation, double* luminance) {
  const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0,
               b = ((color >> 16) & 0xFF) / 255.0;
  const double max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
  const double l = (max + min) / 2;
  *luminance = l * 100;
  *hue = 0;
  *saturation = 0;
  if (max == min) return;
  const double d = max - min;
  *saturation = d / (l < 0.5 ? max + min : 2 - max - min) * 100;
  double h = 0;
  if (max == r) h = (g - b) / d;
  if (max == g) h = (b - r) / d + 2;
  if (max == b) h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  *hue = h;
}

void DmlColor_HslToRgb(uint32_t* color, double hue, double saturation, double luminance,
                       uint8_t alpha) {
  const double l = luminance / 100;
  double r = l, g = l, b = l;
  if (saturation != 0) {
    const double s = saturation / 100;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    double tr = hue / 360 + 0.33333;
    if (tr > 1) tr -= 1;
    double tb = hue / 360 - 0.33333;
    if (tb < 0) tb += 1;
    r = HueToChannel(p, q, tr);
    g = HueToChannel(p, q, hue / 360);
    b = HueToChannel(p, q, tb);
  }
  *color = ChannelByte(r) | ChannelByte(g) << 8 | ChannelByte(b) << 16 |
           static_cast<uint32_t>(alpha) << 24;
}
