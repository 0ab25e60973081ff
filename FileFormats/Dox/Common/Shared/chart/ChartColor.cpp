// DrawingML colour choices and the HSL arithmetic of tints and luminance
// transforms. Values from files are clamped before they become bytes, so a
// hostile lumMod or alpha gives a saturated colour, never an undefined cast.
#include "ChartColor.h"

#include <cmath>
#include <cstring>

#include <pugixml.hpp>

namespace chart_color_detail {

// Truncates instead of rounding: 0.5 gives 127. Callers that want the nearest byte add half a step
// first, as ShadeChannels does.
uint32_t UnitToByte(double unit) {
  if (!(unit > 0)) return 0;  // also NaN
  if (unit >= 1) return 255;
  return static_cast<uint32_t>(unit * 255);
}

// Hexadecimal digits up to the first other character, into the low 32 bits.
uint32_t ReadHexDigits(const char* text, size_t maxDigits) {
  uint32_t value = 0;
  for (size_t i = 0; i < maxDigits && text[i]; ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
    else break;
    // Older digits shift out at the top, so from more than eight digits the last eight remain.
    value = value << 4 | digit;
  }
  return value;
}

// 0xAARRGGBB as written -> 0xAABBGGRR.
uint32_t SwapRedBlue(uint32_t argb) {
  // Alpha and green keep their places: 0xFF1F497D becomes 0xFF7D491F. Applying it twice gives the
  // input back.
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// A hue of 21600000 is the full turn, so 10800000 becomes 0.5; 100000 is the whole for saturation
// and luminance. Absent attributes read as 0, and the result is always opaque.
uint32_t ReadHslElement(const pugi::xml_node& element) {
  return Chart_HslToColor(element.attribute("hue").as_int() / 21600000.0,
                          element.attribute("sat").as_int() / 100000.0,
                          element.attribute("lum").as_int() / 100000.0, 1.0);
}

// A transform's val: "75%" counts in percent, "75000" in thousandths of one.
bool ReadPercentValue(const pugi::xml_node& transform, double* value) {
  // A null node has no attribute either, so callers may pass a child that doesn't exist. On false,
  // value is not written and must not be used.
  const pugi::xml_attribute val = transform.attribute("val");
  if (!val) return false;
  const double number = val.as_double();
  *value = std::strchr(val.value(), '%') ? number / 100 : number / 100000;
  return true;
}

// sRGB transfer, for shading in linear light as the format intends.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The inverse of ToLinear; the small values near black follow the straight part of the curve.
double FromLinear(double c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Scales each colour channel in linear light and leaves the alpha byte alone. White with a shade
// of 0.5 gives 188 per channel, not 127.
uint32_t ShadeChannels(uint32_t colour, double shade) {
  // Written as a negated test so that NaN becomes 0 too.
  if (!(shade > 0)) shade = 0;
  if (shade > 1) shade = 1;
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double c = ToLinear(((colour >> shift) & 0xFF) / 255.0) * shade;
    // The half step offsets UnitToByte's truncation, so a shade of 1 returns each channel
    // unchanged instead of sometimes one lower.
    out |= UnitToByte(FromLinear(c) + 0.5 / 255) << shift;
  }
  return out;
}

// The first colour child of a fill or a gradient stop; the colour stays as
// it was without one. A stop keeps the alpha of an srgbClr's text and reads
// a sysClr by its index; a fill takes an srgbClr's a:alpha and a sysClr's
// last colour.
void ReadChoiceChild(const pugi::xml_node& scheme, const pugi::xml_node& element, bool gradientStop,
                     uint32_t* colour) {
  // The kinds are tried in this fixed order, not in the order of the document, so with several
  // children present the earlier test wins.
  if (pugi::xml_node hsl = element.child("a:hslClr")) {
    *colour = ReadHslElement(hsl);
  } else if (pugi::xml_node preset = element.child("a:prstClr")) {
    *colour = Chart_ReadPresetColor(preset);
  } else if (pugi::xml_node srgb = element.child("a:srgbClr")) {
    const uint32_t value = SwapRedBlue(Chart_ReadArgbHex(srgb.attribute("val")));
    if (gradientStop) {
      *colour = value;
    } else {
      // Opaque unless a:alpha has a val; 50000 gives 127. Alpha digits in the srgbClr text itself
      // are dropped for a fill.
      uint32_t alpha = 0xFF;
      if (pugi::xml_attribute val = srgb.child("a:alpha").attribute("val"))
        alpha = UnitToByte(val.as_double() / 100000);
      *colour = (value & 0xFFFFFFu) | alpha << 24;
    }
  } else if (pugi::xml_node scrgb = element.child("a:scrgbClr")) {
    *colour = Chart_ReadScRgb(scrgb);
  } else if (pugi::xml_node schemeColour = element.child("a:schemeClr")) {
    *colour = Chart_ReadSchemeColor(scheme, schemeColour);
  } else if (pugi::xml_node sys = element.child("a:sysClr")) {
    if (gradientStop) {
      const int val = sys.attribute("val").as_int();
      *colour = val == 5 || val == 17 ? 0xFFFFFFFFu : 0xFF000000u;
    } else {
      *colour = SwapRedBlue(Chart_ReadArgbHex(sys.attribute("lastClr"))) | 0xFF000000u;
    }
  }
}

}  // namespace chart_color_detail

using chart_color_detail::ReadChoiceChild;
using chart_color_detail::ReadHexDigits;
using chart_color_detail::ReadHslElement;
using chart_color_detail::ReadPercentValue;
using chart_color_detail::ShadeChannels;
using chart_color_detail::SwapRedBlue;
using chart_color_detail::UnitToByte;

// All results lie in 0 to 1, hue as a fraction of the full turn. The alpha byte is ignored, so
// callers must carry it over themselves. Each output pointer may be null.
void Chart_RgbToHsl(int32_t colour, double* hue, double* saturation, double* luminance) {
  const double r = (colour & 0xFF) / 255.0, g = (colour >> 8 & 0xFF) / 255.0,
               b = (colour >> 16 & 0xFF) / 255.0;
  const double max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
  const double l = (max + min) / 2;
  double h = 0, s = 0;
  const double delta = max - min;
  // Greys keep hue and saturation 0; going on would divide by a zero delta.
  if (l > 0 && delta != 0) {
    s = l <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
    double sixths;
    // Counts sixths of the circle from red. For red 255, green 128, blue 0, blue is the minimum,
    // so sixths is 1 - 0.498 = 0.502 and the hue about 0.084, or 30 degrees.
    if (r == max) sixths = g == min ? 5 + (max - b) / delta : 1 - (max - g) / delta;
    else if (g == max) sixths = b == min ? 1 + (max - r) / delta : 3 - (max - b) / delta;
    else sixths = r == min ? 3 + (max - g) / delta : 5 - (max - r) / delta;
    h = sixths / 6;
    // Red with green equal to blue lands on six sixths: that is hue 0.
    if (h >= 1) h -= 1;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = s;
  if (luminance) *luminance = l;
}

// The inverse of Chart_RgbToHsl, with alpha added. Saturation and luminance may exceed 1, as after
// a large lumOff, because the channels are clamped when they become bytes.
uint32_t Chart_HslToColor(double hue, double saturation, double luminance, double alpha) {
  // Hue is an angle: 360 degrees is red again, not an eighth sector.
  if (!std::isfinite(hue)) hue = 0;
  // Brings any finite hue into one turn: 1.25 becomes 0.25 and -0.25 becomes 0.75.
  hue -= std::floor(hue);
  // A tiny negative hue can round to exactly 1 in the step above, which would give sector 6 and
  // match no case.
  if (hue >= 1) hue = 0;
  const double l = luminance, s = saturation;
  // m2 is the largest channel and m1 the smallest; up and down are the channel that moves between
  // them within a sector.
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double r = l, g = l, b = l;
  if (m2 > 0) {
    const double m1 = 2 * l - m2;
    const double h6 = hue * 6;
    // Hue 0.25 gives h6 1.5, sector 1 and f 0.5. With full saturation and luminance 0.5, red is
    // then 0.5, green 1 and blue 0, or the bytes 127, 255, 0.
    const int sector = static_cast<int>(h6);
    const double f = h6 - sector;
    const double up = m1 + (m2 - m1) * f, down = m2 - (m2 - m1) * f;
    switch (sector) {
      case 0: r = m2, g = up, b = m1; break;
      case 1: r = down, g = m2, b = m1; break;
      case 2: r = m1, g = m2, b = up; break;
      case 3: r = m1, g = down, b = m2; break;
      case 4: r = up, g = m1, b = m2; break;
      case 5: r = m2, g = m1, b = down; break;
      default: break;
    }
  }
  const uint32_t a = alpha > 1 ? 255u : UnitToByte(alpha);
  return a << 24 | UnitToByte(b) << 16 | UnitToByte(g) << 8 | UnitToByte(r);
}

// Positive amounts move the colour toward white, negative ones toward black. Amounts beyond 1
// either way are clamped, and NaN or infinity changes nothing.
void Chart_ApplyTint(uint32_t* colour, double amount) {
  if (!colour || !std::isfinite(amount)) return;
  if (amount > 1) amount = 1;
  if (amount < -1) amount = -1;
  const uint32_t c = *colour;
  // Matches black with alpha 0 or 255 only; black with another alpha takes the HSL path below.
  if (c == 0 || c == 0xFF000000u) {
    // Black has no hue to keep: blend toward white, alpha untouched.
    if (amount < 0) return;
    const uint32_t grey = static_cast<uint32_t>(255 * amount);
    *colour = (c & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    return;
  }
  double h, s, l;
  Chart_RgbToHsl(static_cast<int32_t>(c), &h, &s, &l);
  // Luminance 0.8 goes to 0.6 at -0.25 and to 0.88 at 0.4. The result is written with full alpha,
  // whatever the colour had before.
  l = amount < 0 ? l * (1 + amount) : l * (1 - amount) + amount;
  *colour = Chart_HslToColor(h, s, l, 1.0);
}

// Zero must skip the call: the trip through HSL truncates channels and sets alpha to 255, so it
// could change a colour that has no tint.
void Chart_TintIfSet(uint32_t* colour, double amount) {
  if (amount != 0) Chart_ApplyTint(colour, amount);
}

uint32_t Chart_ReadArgbHex(const pugi::xml_attribute& attribute) {
  if (!attribute) return 0;
  const char* text = attribute.value();
  uint32_t alpha = 0xFF, rgb;
  // Longer text starts with two alpha digits: "80FF0000" has alpha 0x80, while "FF0000" is taken
  // as opaque.
  if (std::strlen(text) > 6) {
    alpha = ReadHexDigits(text, 2);
    rgb = ReadHexDigits(text + 2, SIZE_MAX);
  } else {
    rgb = ReadHexDigits(text, SIZE_MAX);
  }
  return (alpha & 0xFF) << 24 | (rgb & 0xFFFFFFu);
}

uint32_t Chart_ReadPresetColor(const pugi::xml_node& element) {
  if (!element) return 0xFF000000u;
  return element.attribute("val").as_int() != 0 ? 0xFF000000u : 0u;
}

uint32_t Chart_ReadScRgb(const pugi::xml_node& element) {
  if (!element) return 0xFF000000u;
  auto channel = [&](const char* name) {
    long long v = element.attribute(name).as_llong();
    // Clamped before scaling, so the product can't overflow and each channel fits its byte; 50000
    // gives 127.
    v = v < 0 ? 0 : v > 100000 ? 100000 : v;
    return static_cast<uint32_t>(v * 255 / 100000);
  };
  return 0xFF000000u | channel("b") << 16 | channel("g") << 8 | channel("r");
}

// Reads the entries of a theme's scheme. It doesn't look for a schemeClr child, which falls
// through to opaque black, so a lookup from Chart_ReadSchemeColor ends after one step and can't
// loop.
uint32_t Chart_ReadSolidColor(const pugi::xml_node& element) {
  if (!element) return 0xFF000000u;
  if (pugi::xml_node hsl = element.child("a:hslClr")) return ReadHslElement(hsl);
  if (pugi::xml_node preset = element.child("a:prstClr")) return Chart_ReadPresetColor(preset);
  if (pugi::xml_node srgb = element.child("a:srgbClr"))
    return SwapRedBlue(Chart_ReadArgbHex(srgb.attribute("val")));
  if (pugi::xml_node scrgb = element.child("a:scrgbClr")) return Chart_ReadScRgb(scrgb);
  if (pugi::xml_node sys = element.child("a:sysClr"))
    return SwapRedBlue(Chart_ReadArgbHex(sys.attribute("lastClr")));
  return 0xFF000000u;
}

// Finds the base colour by name, then applies luminance changes and shade in that order. Without a
// scheme, or with a name it can't find, the base is opaque black and the transforms still apply.
uint32_t Chart_ReadSchemeColor(const pugi::xml_node& scheme, const pugi::xml_node& element) {
  uint32_t base = 0xFF000000u;
  if (scheme) {
    const char* name = element.attribute("val").value();
    if (!std::strcmp(name, "bg1")) base = 0xFFFFFFFFu;
    else if (!std::strcmp(name, "bg2")) base = 0xFFE1ECEEu;
    else if (!std::strcmp(name, "tx1")) base = 0xFF000000u;
    else if (!std::strcmp(name, "tx2")) base = 0xFF7D491Fu;
    else {
      char child[50];
      const size_t length = std::strlen(name);
      // Room for "a:", the name and its terminator, so names up to 47 characters are looked up and
      // longer ones stay black.
      if (length + 3 <= sizeof child) {
        std::memcpy(child, "a:", 2);
        std::memcpy(child + 2, name, length + 1);
        if (pugi::xml_node entry = scheme.child(child)) base = Chart_ReadSolidColor(entry);
      }
    }
  }
  // Without an a:alpha child the colour is opaque; a child without a val reads as 0, fully
  // transparent.
  const pugi::xml_node alphaNode = element.child("a:alpha");
  const double alpha = alphaNode ? alphaNode.attribute("val").as_double() / 100000 : 1.0;
  const pugi::xml_node lumMod = element.child("a:lumMod"), lumOff = element.child("a:lumOff"),
                       shade = element.child("a:shade");
  const uint32_t alphaByte = alpha > 1 ? 255u : UnitToByte(alpha);
  uint32_t colour = (base & 0xFFFFFFu) | alphaByte << 24;
  if (lumMod || lumOff) {
    double h, s, l, value;
    Chart_RgbToHsl(static_cast<int32_t>(base), &h, &s, &l);
    // The factor is applied before the offset, whichever comes first in the document: luminance
    // 0.5 with lumMod 75000 and lumOff 25000 gives 0.375 + 0.25 = 0.625.
    if (ReadPercentValue(lumMod, &value)) l *= value;
    if (ReadPercentValue(lumOff, &value)) l += value;
    colour = Chart_HslToColor(h, s, l, alpha);
  }
  // A shade keeps that fraction of the colour (the rest black); taking it
  // off the luminance would turn most shaded colours black.
  double value;
  // Works on the colour after the luminance changes and keeps the alpha set above.
  if (ReadPercentValue(shade, &value)) colour = ShadeChannels(colour, value);
  return colour;
}

// Marks the fill as solid even when no known colour child is found; its colour then stays what the
// caller put there, so set a default first.
void Chart_ReadColorChoice(const pugi::xml_node& scheme, const pugi::xml_node& element, ChartFill* fill) {
  if (!element || !fill) return;
  fill->kind = 0;
  ReadChoiceChild(scheme, element, false, &fill->colour);
}

void Chart_ReadGradientFill(const pugi::xml_node& scheme, const pugi::xml_node& element, ChartFill* fill) {
  if (!element || !fill) return;
  const pugi::xml_node stop = element.child("a:gsLst").child("a:gs");
  if (!stop) {
    // A gradient without stops becomes no fill, and the colour is left untouched.
    fill->kind = 1;
    return;
  }
  fill->kind = 0;
  ReadChoiceChild(scheme, stop, true, &fill->colour);
}

// The two flags are optional and only ever set to 1, never cleared, so the caller must zero them
// before the call. Neither is touched when the line is absent or has a:noFill.
ChartLineResult Chart_ReadLineProps(const pugi::xml_node& scheme, const pugi::xml_node& element,
                                    int32_t* widthAuto, int32_t* lineAuto) {
  // Style 5, no line, is the answer until the element proves to describe one.
  ChartLineResult line{5, 0, 0, 0};
  if (!element || element.child("a:noFill")) return line;
  if (pugi::xml_attribute w = element.attribute("w")) {
    line.width = w.as_int();
  } else {
    line.width = 1;
    if (widthAuto) *widthAuto = 1;
  }
  line.style = 0;
  const pugi::xml_node solid = element.child("a:solidFill");
  // Without a solid fill the dash is not read: the line comes back as style 0 with colour 0, and
  // lineAuto tells the caller to choose the colour.
  if (!solid) {
    if (lineAuto) *lineAuto = 1;
    return line;
  }
  // Zeroed because Chart_ReadColorChoice keeps the colour it finds when the fill has no known
  // child; such a line gets colour 0.
  ChartFill fill{};
  Chart_ReadColorChoice(scheme, solid, &fill);
  line.colour = fill.colour;
  static const struct {
    const char* name;
    int32_t style;
  } kDashes[] = {{"dash", 1},         {"lgDash", 1},        {"sysDash", 1},          {"dot", 2},
                 {"sysDot", 2},       {"dashDot", 3},       {"lgDashDot", 3},        {"sysDashDot", 3},
                 {"lgDashDotDot", 4}, {"sysDashDotDot", 4}};
  // A missing a:prstDash, or a name not in the table, leaves the style at 0, a solid line.
  const char* dash = element.child("a:prstDash").attribute("val").value();
  for (const auto& entry : kDashes)
    if (!std::strcmp(dash, entry.name)) line.style = entry.style;
  return line;
}
