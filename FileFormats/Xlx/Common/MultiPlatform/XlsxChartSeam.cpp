#include "XlsxChartSeam.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace xlsx_chart_seam_detail {

const XlsxChartColorServices kOwnServices = {XlsxChartSeam_ReadArgbHex, XlsxChartSeam_RgbToHsl,
                                             XlsxChartSeam_HslToColor, XlsxChartSeam_ReadSolidColor};
std::atomic<const XlsxChartColorServices*> gServices{&kOwnServices};

uint32_t ChannelOf(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 1) return 255;
  return static_cast<uint32_t>(static_cast<int>(value * 255));
}

}  // namespace xlsx_chart_seam_detail

const XlsxChartColorServices& XlsxChartColors() { return *xlsx_chart_seam_detail::gServices.load(); }

void XlsxChartColors_Install(const XlsxChartColorServices* services) {
  xlsx_chart_seam_detail::gServices.store(services ? services : &xlsx_chart_seam_detail::kOwnServices);
}

uint32_t XlsxChartSeam_ReadArgbHex(const char* text) {
  if (!text) return 0;
  const size_t length = std::strlen(text);
  const uint32_t value = static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
  if (length > 6) {
    char alphaText[3] = {text[0], text[1], 0};
    const uint32_t alpha = static_cast<uint32_t>(std::strtoul(alphaText, nullptr, 16)) & 0xFF;
    const uint32_t rgb = static_cast<uint32_t>(std::strtoul(text + 2, nullptr, 16)) & 0xFFFFFF;
    return alpha << 24 | rgb;
  }
  return 0xFF000000u | (value & 0xFFFFFF);
}

void XlsxChartSeam_RgbToHsl(uint32_t color, double* hue, double* saturation, double* luminance) {
  const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
  const double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const double l = (max + min) / 2;
  *luminance = l;
  *hue = 0;
  *saturation = 0;
  const double delta = max - min;
  if (l <= 0 || delta <= 0) return;
  *saturation = l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
  const double rr = (max - r) / delta, gg = (max - g) / delta, bb = (max - b) / delta;
  if (r == max)
    *hue = g == min ? (5 + bb) / 6 : (1 - gg) / 6;
  else if (g == max)
    *hue = b == min ? (1 + rr) / 6 : (3 - bb) / 6;
  else
    *hue = r == min ? (3 + gg) / 6 : (5 - rr) / 6;
}

uint32_t XlsxChartSeam_HslToColor(double hue, double saturation, double luminance, double alpha) {
  using xlsx_chart_seam_detail::ChannelOf;
  const double l = luminance, s = saturation;
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double r = l, g = l, b = l;
  if (m2 > 0) {
    const double m1 = 2 * l - m2, d = m2 - m1, h6 = hue * 6;
    const int sector = h6 >= 0 && h6 < 7 ? static_cast<int>(h6) : -1;
    const double f = h6 - sector;
    switch (sector) {
      case 0: r = m2; g = m1 + d * f; b = m1; break;
      case 1: r = m2 - d * f; g = m2; b = m1; break;
      case 2: r = m1; g = m2; b = m1 + d * f; break;
      case 3: r = m1; g = m2 - d * f; b = m2; break;
      case 4: r = m1 + d * f; g = m1; b = m2; break;
      case 5: r = m2; g = m1; b = m2 - d * f; break;
      default: break;
    }
  }
  const uint32_t a = alpha > 1 ? 255u : ChannelOf(alpha);
  return a << 24 | ChannelOf(b) << 16 | ChannelOf(g) << 8 | ChannelOf(r);
}

uint32_t XlsxChartSeam_ReadSolidColor(const pugi::xml_node& holder) {
  if (!holder) return 0xFF000000u;
  auto toAbgr = [](uint32_t argb) {
    return (argb & 0xFF000000u) | (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF);
  };
  if (pugi::xml_node c = holder.child("a:srgbClr")) return toAbgr(XlsxChartSeam_ReadArgbHex(c.attribute("val").as_string()));
  if (pugi::xml_node c = holder.child("a:sysClr"))
    return toAbgr(XlsxChartSeam_ReadArgbHex(c.attribute("lastClr").as_string("000000")));
  if (pugi::xml_node c = holder.child("a:scrgbClr")) {
    auto channel = [&](const char* name) { return xlsx_chart_seam_detail::ChannelOf(c.attribute(name).as_double() / 100000.0); };
    return 0xFF000000u | channel("b") << 16 | channel("g") << 8 | channel("r");
  }
  if (pugi::xml_node c = holder.child("a:hslClr"))
    return XlsxChartSeam_HslToColor(c.attribute("hue").as_double() / 21600000.0, c.attribute("sat").as_double() / 100000.0,
                                    c.attribute("lum").as_double() / 100000.0, 1);
  return 0xFF000000u;
}
