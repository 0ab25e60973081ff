// DrawingML colours of chart parts, themes and sheets: colour choices, scheme
// colours with their luminance transforms, gradients reduced to their first
// stop, line properties, and the HSL arithmetic behind tints.
// Colour values are 0xAABBGGRR (red in the low byte) except where noted.
#ifndef VK_CHART_COLOR_H
#define VK_CHART_COLOR_H

#include <cstdint>

namespace pugi {
class xml_node;
class xml_attribute;
}  // namespace pugi

// A fill of the chart model.
struct ChartFill {
  int32_t kind;       // 0 solid colour, 1 none
  uint32_t colour;    // 0xAABBGGRR
  uint8_t extra[8];   // handed unchanged to the brush maker
};

// What Chart_ReadLineProps gives: style 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none; width in EMU.
struct ChartLineResult {
  int32_t style;
  int32_t width;
  int32_t reserved;
  uint32_t colour;
};

void Chart_RgbToHsl(int32_t colour, double* hue, double* saturation, double* luminance);
uint32_t Chart_HslToColor(double hue, double saturation, double luminance, double alpha);
void Chart_ApplyTint(uint32_t* colour, double amount);
void Chart_TintIfSet(uint32_t* colour, double amount);

// The attribute's hexadecimal text in its own order, 0xAARRGGBB; 0 when absent.
uint32_t Chart_ReadArgbHex(const pugi::xml_attribute& attribute);
uint32_t Chart_ReadPresetColor(const pugi::xml_node& element);
uint32_t Chart_ReadScRgb(const pugi::xml_node& element);
uint32_t Chart_ReadSolidColor(const pugi::xml_node& element);
// scheme: the theme's a:clrScheme element, or a null node.
uint32_t Chart_ReadSchemeColor(const pugi::xml_node& scheme, const pugi::xml_node& element);
void Chart_ReadColorChoice(const pugi::xml_node& scheme, const pugi::xml_node& element, ChartFill* fill);
void Chart_ReadGradientFill(const pugi::xml_node& scheme, const pugi::xml_node& element, ChartFill* fill);
ChartLineResult Chart_ReadLineProps(const pugi::xml_node& scheme, const pugi::xml_node& element,
                                    int32_t* widthAuto, int32_t* lineAuto);

#endif
