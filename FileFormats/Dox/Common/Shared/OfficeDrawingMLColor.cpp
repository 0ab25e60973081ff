// DrawingML colours: the six colour kinds, their transforms, the theme's
// colour scheme and the document's remapping of scheme names.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "OfficeDrawingML.h"

namespace office_dml_color_detail {

// Turns a DrawingML colour element into one 32-bit value with red in the lowest byte, then green,
// blue, and alpha on top. ReadColorChild picks the colour element under a parent, ReadColorElement
// hands it to the reader for its kind, and each reader ends by running the element's own children
// through ApplyColorTransforms. Scheme colours come from a slot table: MapThemeColorName fills the
// map first, ReadSchemeColorList uses that map to fill the slots, and ReadSchemeColor then looks
// names up in them. Nothing is kept between calls; the tables are constant.
struct PresetColorEntry {
  const char* name;
  // Red is the high byte here, the reverse of the colours this code returns, so a value has to
  // pass through OpaqueFromRgb before it leaves the table.
  uint32_t rgb;  // 0xRRGGBB
};

// Sorted by byte order for the binary search; two names differ from their
// long twins on purpose.
const PresetColorEntry kPresetColors[] = {
    {"aliceBlue", 0xF0F8FF},
    {"antiqueWhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedAlmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueViolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlyWood", 0xDEB887},
    {"cadetBlue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerBlue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkBlue", 0x00008B},
    {"darkCyan", 0x008B8B},
    {"darkGoldenrod", 0xB8860B},
    {"darkGray", 0xA9A9A9},
    {"darkGreen", 0x006400},
    {"darkGrey", 0xA9A9A9},
    {"darkKhaki", 0xBDB76B},
    {"darkMagenta", 0x8B008B},
    {"darkOliveGreen", 0x556B2F},
    {"darkOrange", 0xFF8C00},
    {"darkOrchid", 0x9932CC},
    {"darkRed", 0x8B0000},
    {"darkSalmon", 0xE9967A},
    {"darkSeaGreen", 0x8FBC8F},
    {"darkSlateBlue", 0x483D8B},
    {"darkSlateGray", 0x2F4F4F},
    {"darkSlateGrey", 0x2F4F4F},
    {"darkTurquoise", 0x00CED1},
    {"darkViolet", 0x9400D3},
    {"deepPink", 0xFF1493},
    {"deepSkyBlue", 0x00BFFF},
    {"dimGray", 0x696969},
    {"dimGrey", 0x696969},
    {"dkBlue", 0x00008B},
    {"dkCyan", 0x008B8B},
    {"dkGoldenrod", 0xB8860B},
    {"dkGray", 0xA9A9A9},
    {"dkGreen", 0x006400},
    {"dkGrey", 0xA9A9A9},
    {"dkKhaki", 0xBDB76B},
    {"dkMagenta", 0x8B008B},
    {"dkOliveGreen", 0x556B2F},
    {"dkOrange", 0xFF8C00},
    {"dkOrchid", 0x9932CC},
    {"dkRed", 0x8B0000},
    {"dkSalmon", 0xE9967A},
    {"dkSeaGreen", 0x8FBC8B},
    {"dkSlateBlue", 0x483D8B},
    {"dkSlateGray", 0x2F4F4F},
    {"dkSlateGrey", 0x2F4F4F},
    {"dkTurquoise", 0x00CED1},
    {"dkViolet", 0x9400D3},
    {"dodgerBlue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralWhite", 0xFFFAF0},
    {"forestGreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostWhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenYellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotPink", 0xFF69B4},
    {"indianRed", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderBlush", 0xFFF0F5},
    {"lawnGreen", 0x7CFC00},
    {"lemonChiffon", 0xFFFACD},
    {"lightBlue", 0xADD8E6},
    {"lightCoral", 0xF08080},
    {"lightCyan", 0xE0FFFF},
    {"lightGoldenrodYellow", 0xFAFAD2},
    {"lightGray", 0xD3D3D3},
    {"lightGreen", 0x90EE90},
    {"lightGrey", 0xD3D3D3},
    {"lightPink", 0xFFB6C1},
    {"lightSalmon", 0xFFA07A},
    {"lightSeaGreen", 0x20B2AA},
    {"lightSkyBlue", 0x87CEFA},
    {"lightSlateGray", 0x778899},
    {"lightSlateGrey", 0x778899},
    {"lightSteelBlue", 0xB0C4DE},
    {"lightYellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limeGreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"ltBlue", 0xADD8E6},
    {"ltCoral", 0xF08080},
    {"ltCyan", 0xE0FFFF},
    {"ltGoldenrodYellow", 0xFAFA78},
    {"ltGray", 0xD3D3D3},
    {"ltGreen", 0x90EE90},
    {"ltGrey", 0xD3D3D3},
    {"ltPink", 0xFFB6C1},
    {"ltSalmon", 0xFFA07A},
    {"ltSeaGreen", 0x20B2AA},
    {"ltSkyBlue", 0x87CEFA},
    {"ltSlateGray", 0x778899},
    {"ltSlateGrey", 0x778899},
    {"ltSteelBlue", 0xB0C4DE},
    {"ltYellow", 0xFFFFE0},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"medAquamarine", 0x66CDAA},
    {"medBlue", 0x0000CD},
    {"medOrchid", 0xBA55D3},
    {"medPurple", 0x9370DB},
    {"medSeaGreen", 0x3CB371},
    {"medSlateBlue", 0x7B68EE},
    {"medSpringGreen", 0x00FA9A},
    {"medTurquoise", 0x48D1CC},
    {"medVioletRed", 0xC71585},
    {"mediumAquamarine", 0x66CDAA},
    {"mediumBlue", 0x0000CD},
    {"mediumOrchid", 0xBA55D3},
    {"mediumPurple", 0x9370DB},
    {"mediumSeaGreen", 0x3CB371},
    {"mediumSlateBlue", 0x7B68EE},
    {"mediumSpringGreen", 0x00FA9A},
    {"mediumTurquoise", 0x48D1CC},
    {"mediumVioletRed", 0xC71585},
    {"midnightBlue", 0x191970},
    {"mintCream", 0xF5FFFA},
    {"mistyRose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajoWhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldLace", 0xFDF5E6},
    {"olive", 0x808000},
    {"oliveDrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangeRed", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"paleGoldenrod", 0xEEE8AA},
    {"paleGreen", 0x98FB98},
    {"paleTurquoise", 0xAFEEEE},
    {"paleVioletRed", 0xDB7093},
    {"papayaWhip", 0xFFEFD5},
    {"peachPuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderBlue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosyBrown", 0xBC8F8F},
    {"royalBlue", 0x4169E1},
    {"saddleBrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandyBrown", 0xF4A460},
    {"seaGreen", 0x2E8B57},
    {"seaShell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyBlue", 0x87CEEB},
    {"slateBlue", 0x6A5ACD},
    {"slateGray", 0x708090},
    {"slateGrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springGreen", 0x00FF7F},
    {"steelBlue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whiteSmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowGreen", 0x9ACD32},
};
// Byte order puts capitals before small letters, so "medVioletRed" stands before
// "mediumAquamarine". A new row has to follow that order or PresetColorByName can miss it and its
// neighbours.
constexpr int32_t kPresetColorCount = sizeof kPresetColors / sizeof kPresetColors[0];
// Adding or dropping a row stops the build until this number is changed with it.
static_assert(kPresetColorCount == 190, "preset colour names");

// Swaps the outer two bytes and sets full alpha; bits above the low 24 are ignored. Coral,
// 0xFF7F50, becomes 0xFF507FFF.
uint32_t OpaqueFromRgb(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// The comparisons are made in double, before the cast, because converting a double that does not
// fit an int32_t is undefined. Infinities therefore end at the nearer limit, and a value in range
// loses its fraction.
int32_t ClampInt(double v, int32_t lo, int32_t hi) {
  if (!(v == v)) return lo;  // not a number
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}

// Products and sums are truncated before they are limited.
int32_t Limit(double v, int32_t lo, int32_t hi) {
  // Positive infinity gives the upper limit. Negative infinity and not-a-number both fail the test
  // v > 0 and give the lower one.
  if (!std::isfinite(v)) return v > 0 ? hi : lo;
  return ClampInt(std::trunc(v), lo, hi);
}

// A missing attribute reads as empty text in pugixml and so gives 0. Where long is wider than 32
// bits the clamp keeps the narrowing cast from wrapping.
int32_t DecimalAttribute(pugi::xml_node node, const char* name) {
  const char* text = node.attribute(name).value();
  const long v = std::strtol(text, nullptr, 10);
  return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
}

// The channels are signed and wider than a byte, so the transforms can calculate on them directly.
// Each must be back in 0 to 255 before Join is called.
struct Channels {
  int32_t r, g, b, a;
};
Channels Split(uint32_t c) {
  return {int32_t(c & 0xFF), int32_t(c >> 8 & 0xFF), int32_t(c >> 16 & 0xFF), int32_t(c >> 24)};
}
// Nothing is masked here: a channel of 256 would spill into the next one, and a negative one would
// set the bits of all those above it.
uint32_t Join(const Channels& c) {
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// The values are indexes into the hsl array of ChangeHsl, so their order must stay hue,
// saturation, luminance.
enum HslPart { kHue, kSat, kLum };

// Takes the colour to HSL, replaces one part with change(old part, v), and writes the colour back
// with its alpha kept. Hue is held to 0 to 360, the other two to 0 to 100. A luminance of 50
// multiplied by 0.75 gives 37.5 and is stored as 38. The two parts not changed go back unrounded.
void ChangeHsl(uint32_t* color, HslPart part, double (*change)(double, double), double v) {
  double hsl[3] = {0, 0, 0};
  DmlColor_RgbToHsl(*color, &hsl[0], &hsl[1], &hsl[2]);
  const double limit = part == kHue ? 360 : 100;
  // Rounded rather than truncated: the trip through RGB loses a fraction,
  // and a luminance taken down and back up again must come back whole.
  hsl[part] = Limit(std::round(change(hsl[part], v)), 0, int32_t(limit));
  // The alpha argument is read from *color before the call starts, so it is still the old alpha
  // although the same variable receives the result.
  DmlColor_HslToRgb(color, hsl[0], hsl[1], hsl[2], uint8_t(*color >> 24));
}

// The position plus one is the slot in OfficeDmlSchemeColors: "dk1" is at index 6 and lives in
// slot 7. ReadSchemeColorList and SchemeIndexOfName use the same numbering, so the orders must
// change together.
const char* const kSchemeNames[] = {"accent1", "accent2", "accent3", "accent4", "accent5",
                                    "accent6", "dk1",     "dk2",     "hlink",   "folHlink",
                                    "lt1",     "lt2"};
// These belong to bg1, bg2, tx1 and tx2 in that order, which are slots 13 to 16. Red is in the low
// byte, so the second is red EE, green EC, blue E1.
const uint32_t kSchemeFallbacks[4] = {0xFFFFFFFFu, 0xFFE1ECEEu, 0xFF000000u, 0xFF7D491Fu};

// ReadColorChild searches in this order, and IsColorNode accepts exactly these names. A kind added
// here also needs a branch in ReadColorElement, which otherwise returns the default for it.
const char* const kColorKinds[] = {"a:srgbClr", "a:schemeClr", "a:scrgbClr",
                                   "a:sysClr",  "a:hslClr",    "a:prstClr"};

}  // namespace office_dml_color_detail

// Gives a fraction, where 1 is the whole. The two spellings have different scales: "50000" is
// divided by 100000 and "50%" by 100, and both give 0.5. Null, empty and non-finite input give 0.
// The result is not limited, since values above 1 are meaningful to the Mod transforms.
double OfficeDrawingML_ParsePercent(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  const char* percent = std::strchr(text, '%');
  if (percent == nullptr) {
    const double v = std::strtod(text, nullptr);
    return std::isfinite(v) ? v / 100000.0 : 0;
  }
  // Holds the text before the percent sign, at most 25 characters plus the terminator; the length
  // is cut to fit before the copy.
  char head[26];
  const size_t n = std::min<size_t>(size_t(percent - text), 25);
  std::memcpy(head, text, n);
  head[n] = 0;
  const double v = std::strtod(head, nullptr);
  return std::isfinite(v) ? v / 100.0 : 0;
}

// Six digits are an opaque RRGGBB. From seven characters on, the first two are taken as alpha and
// the colour starts after them: "80FF0000" gives alpha 0x80 with pure red, stored as 0x800000FF.
// Null gives opaque black.
uint32_t OfficeDrawingML_ParseHexColor(const char* text) {
  if (text == nullptr) return 0xFF000000u;
  uint32_t alpha = 0xFF;
  const char* rgbText = text;
  char alphaText[3] = {0, 0, 0};
  if (std::strlen(text) >= 7) {
    alphaText[0] = text[0];
    alphaText[1] = text[1];
    alpha = uint32_t(std::strtoul(alphaText, nullptr, 16)) & 0xFF;
    rgbText = text + 2;
  }
  const uint32_t rgb = uint32_t(std::strtoul(rgbText, nullptr, 16)) & 0xFFFFFF;
  // OpaqueFromRgb is used for its byte swap only; its full alpha is masked off and replaced by the
  // alpha that was read.
  return (office_dml_color_detail::OpaqueFromRgb(rgb) & 0xFFFFFF) | alpha << 24;
}

// defaultColor stands in only when the attribute is missing. The transforms run either way, so a
// default is also changed by the element's children.
uint32_t OfficeDrawingML_ReadSrgbColor(pugi::xml_node node, uint32_t defaultColor) {
  const pugi::xml_attribute val = node.attribute("val");
  uint32_t color = val ? OfficeDrawingML_ParseHexColor(val.value()) : defaultColor;
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

// The name is tried against the twelve theme names, then the four background and text names, then
// the placeholder. A name that matches none of them keeps defaultColor, and the transforms are
// applied to whatever was chosen.
uint32_t OfficeDrawingML_ReadSchemeColor(pugi::xml_node node, const OfficeDmlSchemeColors* scheme,
                                         uint32_t placeholder, uint32_t defaultColor) {
  const char* val = node.attribute("val").value();
  uint32_t color = defaultColor;
  bool found = false;
  for (int32_t i = 0; i < 12 && !found; ++i) {
    if (std::strcmp(val, office_dml_color_detail::kSchemeNames[i]) != 0) continue;
    found = true;
    // Without a scheme a theme name still counts as found, so the later lookups are skipped and
    // defaultColor stays.
    if (scheme != nullptr) color = scheme->slot[i + 1];
  }
  static const char* const kTextNames[4] = {"bg1", "bg2", "tx1", "tx2"};
  for (int32_t i = 0; i < 4 && !found; ++i) {
    if (std::strcmp(val, kTextNames[i]) != 0) continue;
    found = true;
    // For these four slots 0 means not set, and the fixed fallback is used, as it is without a
    // scheme. For example "tx1" is at index 2, reads slot 15, and falls back to opaque black.
    const uint32_t slot = scheme != nullptr ? scheme->slot[13 + i] : 0;
    color = slot != 0 ? slot : office_dml_color_detail::kSchemeFallbacks[i];
  }
  if (!found && std::strcmp(val, "phClr") == 0) color = placeholder;
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

uint32_t OfficeDrawingML_ReadScRgbColor(pugi::xml_node node) {
  auto channel = [&](const char* name) {
    // Each channel is a fraction of 255 and is truncated: "50%" gives 127.5 and is stored as 127.
    // A missing channel counts as 0.
    const double v = OfficeDrawingML_ParsePercent(node.attribute(name).value()) * 255;
    // The bound keeps the conversion to an integer defined, since a double too large for int64_t
    // must not be cast.
    if (!std::isfinite(v) || std::fabs(v) > 2e9) return 0u;
    return uint32_t(int64_t(v)) & 0xFF;
  };
  uint32_t color = channel("r") | channel("g") << 8 | channel("b") << 16 | 0xFF000000u;
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

uint32_t OfficeDrawingML_ReadSysColor(pugi::xml_node node) {
  uint32_t color = 0xFF000000u;
  const pugi::xml_attribute last = node.attribute("lastClr");
  // The recorded lastClr wins over the name when it is there; val is looked at only without it.
  if (last) {
    color = OfficeDrawingML_ParseHexColor(last.value());
  } else {
    // The system colours are named; reading the name as a number made
    // "window" black. The light ones are white, every other one black.
    const char* val = node.attribute("val").value();
    static const char* const kLight[] = {"window", "menu", "highlightText", "btnHighlight",
                                         "3dLight"};
    for (const char* light : kLight)
      if (std::strcmp(val, light) == 0) color = 0xFFFFFFFFu;
    // val may also be written as a number. A name gives 0 here, or its leading digits, as
    // "3dLight" gives 3, so a name from the list above is not changed by this test.
    const long number = std::strtol(val, nullptr, 10);
    if (number == 5 || number == 17) color = 0xFFFFFFFFu;
  }
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

// The hue comes in 60000ths of a degree, so 7200000 is 120 degrees. Saturation and luminance are
// turned from fractions into the 0 to 100 scale that ChangeHsl uses as well.
uint32_t OfficeDrawingML_ReadHslColor(pugi::xml_node node) {
  const double hue = office_dml_color_detail::DecimalAttribute(node, "hue") / 60000.0;
  const double sat = OfficeDrawingML_ParsePercent(node.attribute("sat").value()) * 100;
  const double lum = OfficeDrawingML_ParsePercent(node.attribute("lum").value()) * 100;
  uint32_t color = 0;
  DmlColor_HslToRgb(&color, hue, sat, lum, 255);
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

// A binary search that respects case. On failure *color is left untouched, and color may be null
// when only the existence of the name matters.
bool OfficeDrawingML_PresetColorByName(const char* name, uint32_t* color) {
  if (name == nullptr) return false;
  const office_dml_color_detail::PresetColorEntry* end = office_dml_color_detail::kPresetColors + office_dml_color_detail::kPresetColorCount;
  const office_dml_color_detail::PresetColorEntry* it = std::lower_bound(
      office_dml_color_detail::kPresetColors, end, name,
      [](const office_dml_color_detail::PresetColorEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
  // lower_bound stops at the first name not less than the wanted one, which may be a different
  // name or the end, so equality has to be checked separately.
  if (it == end || std::strcmp(it->name, name) != 0) return false;
  if (color != nullptr) *color = office_dml_color_detail::OpaqueFromRgb(it->rgb);
  return true;
}

int32_t OfficeDrawingML_PresetColorCount() { return office_dml_color_detail::kPresetColorCount; }

// The index follows the sorted table and runs from 0 to PresetColorCount() - 1; outside that the
// result is null. The text is static and must not be freed.
const char* OfficeDrawingML_PresetColorName(int32_t index) {
  return index >= 0 && index < office_dml_color_detail::kPresetColorCount ? office_dml_color_detail::kPresetColors[index].name : nullptr;
}

uint32_t OfficeDrawingML_PresetColor(pugi::xml_node node, uint32_t defaultColor) {
  const pugi::xml_attribute val = node.attribute("val");
  uint32_t color = 0;
  // defaultColor takes over when val is present but is not in the table.
  if (val && !OfficeDrawingML_PresetColorByName(val.value(), &color)) color = defaultColor;
  OfficeDrawingML_ApplyColorTransforms(node.first_child(), &color);
  return color;
}

// Placeholder and default come in the opposite order in ReadSchemeColor. Both are uint32_t, so
// swapping them compiles without a word. Names are compared with their literal "a:" prefix, and an
// element of another name gives defaultColor.
uint32_t OfficeDrawingML_ReadColorElement(pugi::xml_node node, const OfficeDmlSchemeColors* scheme,
                                          uint32_t defaultColor, uint32_t placeholder) {
  const char* name = node.name();
  if (std::strcmp(name, "a:srgbClr") == 0) return OfficeDrawingML_ReadSrgbColor(node, defaultColor);
  if (std::strcmp(name, "a:schemeClr") == 0)
    return OfficeDrawingML_ReadSchemeColor(node, scheme, placeholder, defaultColor);
  if (std::strcmp(name, "a:scrgbClr") == 0) return OfficeDrawingML_ReadScRgbColor(node);
  if (std::strcmp(name, "a:sysClr") == 0) return OfficeDrawingML_ReadSysColor(node);
  if (std::strcmp(name, "a:hslClr") == 0) return OfficeDrawingML_ReadHslColor(node);
  if (std::strcmp(name, "a:prstClr") == 0) return OfficeDrawingML_PresetColor(node, defaultColor);
  return defaultColor;
}

uint32_t OfficeDrawingML_ReadColorChild(pugi::xml_node parent, const OfficeDmlSchemeColors* scheme,
                                        uint32_t defaultColor, uint32_t placeholder) {
  if (!parent.first_child()) return defaultColor;
  // The order of kColorKinds decides, not the order in the document: with an a:prstClr followed by
  // an a:srgbClr, the a:srgbClr is taken.
  for (const char* kind : office_dml_color_detail::kColorKinds) {
    const pugi::xml_node child = parent.child(kind);
    if (child) return OfficeDrawingML_ReadColorElement(child, scheme, defaultColor, placeholder);
  }
  return defaultColor;
}

int32_t OfficeDrawingML_IsColorNode(pugi::xml_node node) {
  for (const char* kind : office_dml_color_detail::kColorKinds)
    if (std::strcmp(node.name(), kind) == 0) return 1;
  return 0;
}

// Applies the siblings from first onwards in document order, each to the result of the one before.
// The order matters because every step goes back to 8-bit channels. Names that are not known leave
// the colour as it is.
void OfficeDrawingML_ApplyColorTransforms(pugi::xml_node first, uint32_t* color) {
  if (color == nullptr) return;
  for (pugi::xml_node t = first; t; t = t.next_sibling()) {
    if (t.type() != pugi::node_element) continue;
    const pugi::xml_attribute valAttr = t.attribute("val");
    const char* name = t.name();
    if (std::strncmp(name, "a:", 2) != 0) continue;
    name += 2;
    // The complement and the inverse take no value: without one they would
    // never apply.
    const bool valueless = std::strcmp(name, "comp") == 0 || std::strcmp(name, "inv") == 0;
    if (!valAttr && !valueless) continue;
    // For most transforms this is a fraction; the hue angles use degrees below instead. A missing
    // val gives 0, which only the valueless transforms reach.
    const double v = OfficeDrawingML_ParsePercent(valAttr.value());
    // A copy taken before this step. The ChangeHsl branches work on *color directly, so c must not
    // be joined back after one of them.
    office_dml_color_detail::Channels c = office_dml_color_detail::Split(*color);
    int32_t* channel = nullptr;
    const char* rest = name;
    // The channel name is a prefix and rest is what follows it: "redMod" selects c.r with rest
    // "Mod", and plain "red" leaves rest empty.
    if (std::strncmp(name, "red", 3) == 0) channel = &c.r, rest = name + 3;
    else if (std::strncmp(name, "green", 5) == 0) channel = &c.g, rest = name + 5;
    else if (std::strncmp(name, "blue", 4) == 0) channel = &c.b, rest = name + 4;
    else if (std::strncmp(name, "alpha", 5) == 0) channel = &c.a, rest = name + 5;
    if (channel != nullptr) {
      // An empty rest sets the channel, Mod multiplies it and Off adds to it, all truncated. Off
      // is a share of 255, not of the channel: 10% added to 100 is 125.5 and gives 125.
      if (*rest == 0) *channel = v > 1 ? 255 : office_dml_color_detail::Limit(v * 255, 0, 255);
      else if (std::strcmp(rest, "Mod") == 0) *channel = office_dml_color_detail::Limit(v * *channel, 0, 255);
      else if (std::strcmp(rest, "Off") == 0) *channel = office_dml_color_detail::Limit(v * 255 + *channel, 0, 255);
      else continue;
      *color = office_dml_color_detail::Join(c);
      continue;
    }
    // hue and hueOff carry angles in 60000ths of a degree, so val is read again as a whole number;
    // 5400000 is 90.
    const double degrees = office_dml_color_detail::DecimalAttribute(t, "val") / 60000.0;
    if (std::strcmp(name, "comp") == 0) {
      // The wrap is done here because ChangeHsl limits the hue and does not wrap it. A hue of 200
      // becomes 380 and then 20; without the wrap it would stop at 360.
      office_dml_color_detail::ChangeHsl(color, office_dml_color_detail::kHue, [](double h, double) { return h + 180 > 360 ? h + 180 - 360 : h + 180; }, 0);
    } else if (std::strcmp(name, "hue") == 0) {
      office_dml_color_detail::ChangeHsl(color, office_dml_color_detail::kHue, [](double, double d) { return d; }, degrees);
    } else if (std::strcmp(name, "hueMod") == 0) {
      office_dml_color_detail::ChangeHsl(color, office_dml_color_detail::kHue, [](double h, double m) { return h * m; }, v);
    } else if (std::strcmp(name, "hueOff") == 0) {
      office_dml_color_detail::ChangeHsl(color, office_dml_color_detail::kHue, [](double h, double d) { return h + d; }, degrees);
    } else if (std::strcmp(name, "sat") == 0 || std::strcmp(name, "lum") == 0) {
      // The first letter separates sat from lum. The old part is ignored and the new one is capped
      // at 100.
      office_dml_color_detail::ChangeHsl(color, name[0] == 's' ? office_dml_color_detail::kSat : office_dml_color_detail::kLum,
                [](double, double m) { return 100 * std::min(m, 1.0); }, v);
    } else if (std::strcmp(name, "satMod") == 0 || std::strcmp(name, "lumMod") == 0) {
      office_dml_color_detail::ChangeHsl(color, name[0] == 's' ? office_dml_color_detail::kSat : office_dml_color_detail::kLum, [](double x, double m) { return x * m; }, v);
    } else if (std::strcmp(name, "satOff") == 0 || std::strcmp(name, "lumOff") == 0) {
      // The offset is in points of the 0 to 100 scale. The usual pair of lumMod 75% and lumOff 25%
      // takes a luminance of 40 to 30 and then to 55.
      office_dml_color_detail::ChangeHsl(color, name[0] == 's' ? office_dml_color_detail::kSat : office_dml_color_detail::kLum,
                [](double x, double m) { return m * 100 + x; }, v);
    } else if (std::strcmp(name, "inv") == 0) {
      // Alpha is left out of the inversion, so transparency is kept.
      c.r = 255 - c.r, c.g = 255 - c.g, c.b = 255 - c.b;
      *color = office_dml_color_detail::Join(c);
    } else if (std::strcmp(name, "tint") == 0) {
      // Moves each channel towards 255 by the share 1 - v. With v at 0.5, 100 becomes 177.5 and is
      // stored as 177; v at 1 changes nothing and v at 0 gives white.
      for (int32_t* x : {&c.r, &c.g, &c.b}) *x = office_dml_color_detail::Limit(*x + (255 - *x) * (1 - v), 0, 255);
      *color = office_dml_color_detail::Join(c);
    } else if (std::strcmp(name, "shade") == 0) {
      // Half of the missing share is taken off each channel. With v at 0.75, k is 0.125 and 200
      // becomes 175.
      const double k = (1 - v) / 2;
      for (int32_t* x : {&c.r, &c.g, &c.b}) {
        if (v > 0.5) {
          *x = office_dml_color_detail::Limit(*x - k * *x, 0, 255);
        } else {
          // At or below one half a second reduction follows, on the truncated first result. With v
          // at 0.25, 200 goes to 125 and then to 93. At exactly 0.5 the second part is zero, so
          // the two branches meet at 150.
          const double x1 = std::trunc(*x - k * *x);
          *x = office_dml_color_detail::Limit(x1 - x1 * (1 - 2 * v) / 2, 0, 255);
        }
      }
      *color = office_dml_color_detail::Join(c);
    }
  }
}

// Reads the twelve theme colours into the slots the map names for them, then derives the four
// background and text slots. A slot whose element is missing keeps what it held, so the caller
// decides its starting value.
void OfficeDrawingML_ReadSchemeColorList(pugi::xml_node clrScheme, OfficeDmlSchemeColors* scheme,
                                         const OfficeDmlSchemeMap* map) {
  if (scheme == nullptr || map == nullptr) return;
  static const char* const kElements[12] = {"a:accent1", "a:accent2", "a:accent3", "a:accent4",
                                            "a:accent5", "a:accent6", "a:dk1",     "a:dk2",
                                            "a:hlink",   "a:folHlink", "a:lt1",    "a:lt2"};
  for (int32_t i = 0; i < 12; ++i) {
    const pugi::xml_node element = clrScheme.child(kElements[i]);
    if (!element) continue;
    const int32_t target = map->slot[i + 1];
    // A target of 0 means the colour has no slot, and the upper bound keeps the write inside the
    // array.
    if (target <= 0 || target >= kOfficeDmlSchemeSlots) continue;
    // No scheme is passed because the slots are still being filled; the colours here have to stand
    // on their own.
    scheme->slot[target] = OfficeDrawingML_ReadColorChild(element, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  // Has to come after the loop above, since it copies from the slots filled there. With map slot
  // 13 holding 11, bg1 takes the colour stored for lt1.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t target = map->slot[13 + i];
    scheme->slot[13 + i] = target > 0 && target < kOfficeDmlSchemeSlots ? scheme->slot[target]
                                                                        : office_dml_color_detail::kSchemeFallbacks[i];
  }
}

// Accepts both the long and the short names, so "dark1" and "dk1" both give 7. Null and unknown
// names give 0, which ReadSchemeColorList treats as no target.
int32_t OfficeDrawingML_SchemeIndexOfName(const char* name) {
  if (name == nullptr) return 0;
  static const struct {
    const char* name;
    int32_t slot;
  } kNames[] = {{"accent1", 1},  {"accent2", 2},  {"accent3", 3},  {"accent4", 4},
                {"accent5", 5},  {"accent6", 6},  {"dark1", 7},    {"dk1", 7},
                {"dark2", 8},    {"dk2", 8},      {"hyperlink", 9}, {"hlink", 9},
                {"followedHyperlink", 10}, {"folHlink", 10}, {"light1", 11}, {"lt1", 11},
                {"light2", 12},  {"lt2", 12}};
  for (const auto& n : kNames)
    if (std::strcmp(name, n.name) == 0) return n.slot;
  return 0;
}

void OfficeDrawingML_MapThemeColorName(pugi::xml_node mapping, OfficeDmlSchemeMap* map,
                                       int32_t slotCount) {
  if (map == nullptr) return;
  // Entries from slotCount on are not written, so a caller can fill only the first part of a map.
  slotCount = std::min(slotCount, kOfficeDmlSchemeSlots);
  if (!mapping) {
    // Without a mapping every slot stands for itself. ReadSchemeColorList then copies slots 13 to
    // 16 onto themselves, and a 0 left there gets its fallback in ReadSchemeColor. Slot 0 is not
    // written.
    for (int32_t i = 1; i < slotCount; ++i) map->slot[i] = i;
    return;
  }
  static const struct {
    int32_t slot;
    const char* prefixed;
    const char* plain;
    // The value used when the attribute is missing: the slot itself for the twelve theme colours,
    // and 0 for the last four, which leads to their fallback.
    int32_t absent;
  } kSlots[] = {{1, "w:accent1", "accent1", 1}, {2, "w:accent2", "accent2", 2},
                {3, "w:accent3", "accent3", 3}, {4, "w:accent4", "accent4", 4},
                {5, "w:accent5", "accent5", 5}, {6, "w:accent6", "accent6", 6},
                {7, "w:dk1", "dk1", 7},         {8, "w:dk2", "dk2", 8},
                {9, "w:hyperlink", "hlink", 9}, {10, "w:followedHyperlink", "folHlink", 10},
                {11, "w:lt1", "lt1", 11},       {12, "w:lt2", "lt2", 12},
                {13, "w:bg1", "bg1", 0},        {14, "w:bg2", "bg2", 0},
                {15, "w:t1", "tx1", 0},         {16, "w:t2", "tx2", 0}};
  for (const auto& s : kSlots) {
    if (s.slot >= slotCount) continue;
    // The prefixed name is tried first and the plain one only without it. The last two pairs
    // differ in more than the prefix: "w:t1" against "tx1".
    pugi::xml_attribute a = mapping.attribute(s.prefixed);
    if (!a) a = mapping.attribute(s.plain);
    map->slot[s.slot] = a ? OfficeDrawingML_SchemeIndexOfName(a.value()) : s.absent;
  }
}
