// Colours of the SpreadsheetML style elements: rgb, indexed (default or the
// file's palette) and theme colours, each with an optional tint.
#include <pugixml.hpp>

#include <cstring>

#include "XlsxChartSeam.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"

namespace xlsx_colors_detail {

// Swaps the red and blue bytes and sets full alpha: 0x3366FF becomes 0xFFFF6633.
constexpr uint32_t Abgr(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// An ARGB text as an opaque 0xAABBGGRR colour (the file's alpha is not used).
uint32_t OpaqueFromHex(const pugi::xml_attribute& attribute) {
  const uint32_t argb = XlsxChartColors().readArgbHex(attribute);
  return Abgr(argb & 0xFFFFFF);
}

// Gives a null node when the package, its styles tree or the root element is absent. pugixml lets
// callers chain child() on a null node, so they need no check of their own.
pugi::xml_node StyleSheetElement(const XlsxPackage* package) {
  if (!package || !package->stylesXml) return pugi::xml_node();
  return package->stylesXml->child("styleSheet");
}

}  // namespace xlsx_colors_detail

using xlsx_colors_detail::Abgr;

// RRGGBB of the standard's default indexed colours.
const uint32_t kXlsxDefaultPalette[64] = {
    Abgr(0x000000), Abgr(0xFFFFFF), Abgr(0xFF0000), Abgr(0x00FF00), Abgr(0x0000FF), Abgr(0xFFFF00), Abgr(0xFF00FF),
    Abgr(0x00FFFF), Abgr(0x000000), Abgr(0xFFFFFF), Abgr(0xFF0000), Abgr(0x00FF00), Abgr(0x0000FF), Abgr(0xFFFF00),
    Abgr(0xFF00FF), Abgr(0x00FFFF), Abgr(0x800000), Abgr(0x008000), Abgr(0x000080), Abgr(0x808000), Abgr(0x800080),
    Abgr(0x008080), Abgr(0xC0C0C0), Abgr(0x808080), Abgr(0x9999FF), Abgr(0x993366), Abgr(0xFFFFCC), Abgr(0xCCFFFF),
    Abgr(0x660066), Abgr(0xFF8080), Abgr(0x0066CC), Abgr(0xCCCCFF), Abgr(0x000080), Abgr(0xFF00FF), Abgr(0xFFFF00),
    Abgr(0x00FFFF), Abgr(0x800080), Abgr(0x800000), Abgr(0x008080), Abgr(0x0000FF), Abgr(0x00CCFF), Abgr(0xCCFFFF),
    Abgr(0xCCFFCC), Abgr(0xFFFF99), Abgr(0x99CCFF), Abgr(0xFF99CC), Abgr(0xCC99FF), Abgr(0xFFCC99), Abgr(0x3366FF),
    Abgr(0x33CCCC), Abgr(0x99CC00), Abgr(0xFFCC00), Abgr(0xFF9900), Abgr(0xFF6600), Abgr(0x666699), Abgr(0x969696),
    Abgr(0x003366), Abgr(0x339966), Abgr(0x003300), Abgr(0x333300), Abgr(0x993300), Abgr(0x993366), Abgr(0x333399),
    Abgr(0x333333),
};

// n counts from 0 over element nodes only, so comments and text between the children do not shift
// the index. A negative or too large n gives a null node.
pugi::xml_node XlsxNthChildElement(const pugi::xml_node& node, int32_t n) {
  if (n < 0) return pugi::xml_node();
  int32_t i = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (i++ == n) return child;
  }
  return pugi::xml_node();
}

// Gives 0 when currentSheet does not name a loaded sheet.
uint32_t XlsxWorkbook::CurrentSheetBackground() const {
  if (!sheets || currentSheet < 0 || currentSheet >= sheetCount) return 0;
  return sheets[currentSheet].backgroundColor;
}

// The first attribute present decides, in the order rgb, indexed, theme. With none of them the
// current sheet's background is used, and a missing element is opaque black. A tint is applied
// last, whichever source gave the colour.
uint32_t XlsxWorkbook::ReadColor(const pugi::xml_node& element) const {
  if (!element) return 0xFF000000u;
  uint32_t color;
  if (pugi::xml_attribute rgb = element.attribute("rgb"))
    color = xlsx_colors_detail::OpaqueFromHex(rgb);
  else if (pugi::xml_attribute indexed = element.attribute("indexed"))
    color = ReadIndexedColor(indexed.as_int());
  else if (pugi::xml_attribute theme = element.attribute("theme"))
    color = ReadThemeColor(theme.as_int());
  else
    color = sheets ? CurrentSheetBackground() : 0;
  if (pugi::xml_attribute tintAttribute = element.attribute("tint")) {
    const XlsxChartColorServices& services = XlsxChartColors();
    // A tint lies in -1..1; anything else (NaN included) is held to it.
    double tint = tintAttribute.as_double();
    // The test is negated because NaN fails every comparison; NaN therefore ends up as -1, the
    // darkest tint.
    if (!(tint >= -1)) tint = tint > 1 ? 1 : -1;
    if (tint > 1) tint = 1;
    double hue = 0, saturation = 0, luminance = 0;
    services.rgbToHsl(color, &hue, &saturation, &luminance);
    // Luminance is scaled to 0..255 for the tint. A negative tint shrinks it towards 0 and a
    // positive one moves it towards 255. From luminance 0.8 (204), tint -0.5 gives 102, or 0.4,
    // and tint 0.5 gives 102 + 127.5 = 229.5, or 0.9.
    double x = luminance * 255;
    if (tint < 0)
      x = x * (1 + tint);
    else if (tint > 0)
      x = x * (1 - tint) + (255 - (1 - tint) * 255);
    color = services.hslToColor(hue, saturation, x / 255, 1);
  }
  return color;
}

// Indexes 0 to 63 come from the file's own palette when it has one, else from the default table.
// Higher and negative indexes never reach a palette.
uint32_t XlsxWorkbook::ReadIndexedColor(int32_t index) const {
  if (index >= 0 && index <= 63) {
    // A binary workbook with loaded styles takes its palette from the parsed records and does not
    // consult the styles XML.
    if (package && package->isXlsb && styles && styles->loaded) {
      if (!styles->indexedColors || styles->indexedColorCount < 1) return kXlsxDefaultPalette[index];
      // An index past the end of a shorter file palette falls back to entry 0, not to the default
      // table.
      const int32_t at = index < styles->indexedColorCount ? index : 0;
      return styles->indexedColors[at] | 0xFF000000u;
    }
    const pugi::xml_node colors = xlsx_colors_detail::StyleSheetElement(package).child("colors");
    const pugi::xml_node indexedColors = colors.child("indexedColors");
    if (colors && indexedColors) {
      // Once the file has an indexedColors element it replaces the whole default table, so an
      // entry that is absent or lacks rgb reads as opaque black.
      const pugi::xml_attribute rgb = XlsxNthChildElement(indexedColors, index).attribute("rgb");
      return rgb ? xlsx_colors_detail::OpaqueFromHex(rgb) : 0xFF000000u;
    }
    return kXlsxDefaultPalette[index];
  }
  if (index == 65 || index == 78) return 0xFFFFFFFFu;
  return 0xFF000000u;
}

// Returns 1 with the name in face, cut to size - 1 bytes if longer. Returns 0 with face untouched
// when there is no theme or the typeface is absent or empty, so a caller can preset its own
// default.
int XlsxWorkbook_ThemeFontFace(const XlsxWorkbook* workbook, int32_t major, char* face, size_t size) {
  if (!workbook || !face || size < 2 || !workbook->package || !workbook->package->themeXml) return 0;
  const pugi::xml_node scheme =
      workbook->package->themeXml->child("a:theme").child("a:themeElements").child("a:fontScheme");
  const char* typeface = scheme.child(major ? "a:majorFont" : "a:minorFont").child("a:latin").attribute("typeface")
                             .as_string();
  if (!*typeface) return 0;
  std::strncpy(face, typeface, size - 1);
  // strncpy writes no terminator when the name fills the buffer, so it is set here.
  face[size - 1] = 0;
  return 1;
}

uint32_t XlsxWorkbook::ReadThemeColor(int32_t index) const {
  pugi::xml_node scheme;
  if (package && package->themeXml)
    scheme = package->themeXml->child("a:theme").child("a:themeElements").child("a:clrScheme");
  // Without a colour scheme only indexes 0 (white) and 1 (black) have fixed colours; others take
  // the current sheet's background, or white when currentSheet is past the last sheet.
  if (!scheme) {
    if (index == 0) return 0xFFFFFFFFu;
    if (index == 1) return 0xFF000000u;
    return currentSheet < sheetCount ? CurrentSheetBackground() : 0xFFFFFFFFu;
  }
  // The scheme lists dark before light (dk1, lt1, dk2, lt2), while theme indexes put light first,
  // so the first two pairs are swapped. Index 0 reads the second child, lt1; from 4 on the index
  // is the child's position.
  int32_t child = index;
  if (index == 0) child = 1;
  else if (index == 1) child = 0;
  else if (index == 2) child = 3;
  else if (index == 3) child = 2;
  return XlsxChartColors().readSolidColor(XlsxNthChildElement(scheme, child));
}
