// DrawingML colours of DOCX drawings and VML strokes. The document's own
// transform order (modulations at once, offsets gathered for the end) is
// not the shared DrawingML renderer's, so it lives here.
#include "DocxDrawingColor.h"

#include <pugixml.hpp>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxDrawingObject.h"
#include "DocxSettings.h"
#include "DocxVml.h"
#include "OfficeDrawingML.h"

namespace docx_drawing_color_detail {

// val as an integer; missing or unreadable 0, bounded to 32 bits.
long long IntegerVal(const pugi::xml_node& node, const char* name) {
  // strtoll stops at its own limits on overflow, so the bounds below also catch numbers of more
  // than 64 bits.
  const long long v = std::strtoll(node.attribute(name).value(), nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
}

// Out-of-range tints, shades and alphas cannot leave a byte's range.
uint32_t ByteOf(double v) {
  // The negated test sends NaN to 0 as well. The bounds come before the cast, which is undefined
  // for doubles outside the target's range; fractions are cut, so 127.5 gives 127.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255u : static_cast<uint32_t>(v);
}

// Saturation and luminance are percentages.
double Clamp100(double v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Packs as 0xAABBGGRR: channel[0] is red and goes into the lowest byte.
uint32_t Rebuild(const double channel[3], double alpha) {
  return ByteOf(channel[0]) | ByteOf(channel[1]) << 8 | ByteOf(channel[2]) << 16 | ByteOf(alpha) << 24;
}

// The alpha byte is not read; callers carry alpha on their own.
void ChannelsOf(uint32_t color, double channel[3]) {
  channel[0] = color & 0xFF;
  channel[1] = (color >> 8) & 0xFF;
  channel[2] = (color >> 16) & 0xFF;
}

bool Is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

}  // namespace docx_drawing_color_detail

// Walks the siblings from first and changes *color in place. Tint, shade and modulations take
// effect in file order; offsets and alpha are only remembered and applied at the end, so their
// place among the siblings does not matter, except that of a repeated one the last wins.
void DocxDrawing_ApplyColorTransforms(pugi::xml_node_struct* first, uint32_t* color) {
  using namespace docx_drawing_color_detail;
  if (!color) return;
  double channel[3];
  ChannelsOf(*color, channel);
  // The alpha byte passed in is ignored: the result is opaque unless an a:alpha says otherwise,
  // even with no transform at all.
  double alpha = 255, hueOffset = 0, satOffset = 0, lumOffset = 0;
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    // Comments and text between the elements are passed over.
    if (child.type() != pugi::node_element) continue;
    const double v = static_cast<double>(IntegerVal(child, "val"));
    const double f = v / 100000.0;
    if (Is(child, "a:tint")) {
      // Moves each channel towards 255: with val 40000 a channel of 100 becomes 100 + 0.6 * 155 =
      // 193. The doubles in channel keep their fractions for a following tint or shade, while
      // *color is rebuilt because the modulations read from it.
      for (double& c : channel) c += (1 - f) * (255 - c);
      *color = Rebuild(channel, alpha);
    } else if (Is(child, "a:shade")) {
      // Scales towards black: val 50000 halves each channel.
      for (double& c : channel) c *= f;
      *color = Rebuild(channel, alpha);
    } else if (Is(child, "a:satMod") || Is(child, "a:lumMod")) {
      double hue = 0, saturation = 0, luminance = 0;
      DmlColor_RgbToHsl(*color, &hue, &saturation, &luminance);
      if (Is(child, "a:satMod"))
        saturation = Clamp100(saturation * f);
      else
        luminance = Clamp100(luminance * f);
      DmlColor_HslToRgb(color, hue, saturation, luminance, static_cast<uint8_t>(ByteOf(alpha)));
      // Brings the channels up to date, or a later tint or shade would start from the colour
      // before the modulation.
      ChannelsOf(*color, channel);
    } else if (Is(child, "a:hueOff")) {
      // Given in 60000ths of a degree: 5400000 is 90.
      hueOffset = v / 60000.0;
    } else if (Is(child, "a:satOff")) {
      // Given in thousandths of a percent, so 20000 adds 20 points to the saturation and does not
      // scale it.
      satOffset = v / 1000.0;
    } else if (Is(child, "a:lumOff")) {
      lumOffset = v / 1000.0;
    } else if (Is(child, "a:alpha")) {
      // 50000 gives 127.5, stored as 127.
      alpha = f * 255;
    }
  }
  double hue = 0, saturation = 0, luminance = 0;
  DmlColor_RgbToHsl(*color, &hue, &saturation, &luminance);
  if (hueOffset != 0) {
    // fmod keeps the sign, so a negative hue needs a turn added: 30 - 90 = -60 becomes 300.
    hue = std::fmod(hue + hueOffset, 360.0);
    if (hue < 0) hue += 360;
  }
  if (satOffset != 0) saturation = Clamp100(saturation + satOffset);
  if (lumOffset != 0) luminance = Clamp100(luminance + lumOffset);
  // Runs even without offsets, because this is where the final alpha reaches *color.
  DmlColor_HslToRgb(color, hue, saturation, luminance, static_cast<uint8_t>(ByteOf(alpha)));
}

uint32_t DocxDrawing_ReadSrgbColor(pugi::xml_node_struct* element, uint32_t defaultColor) {
  const pugi::xml_node node(element);
  uint32_t color = DocxConv_ParseHexColor(node.attribute("val").value(), defaultColor);
  // The transforms also work on the default colour if that is what the parsing gave.
  DocxDrawing_ApplyColorTransforms(node.first_child().internal_object(), &color);
  return color;
}

uint32_t DocxDrawing_ReadSchemeColor(const DocxDocument* document, pugi::xml_node_struct* element,
                                     uint32_t defaultColor) {
  const pugi::xml_node node(element);
  const char* name = node.attribute("val").value();
  // The second text and background colours are the theme's dk2 and lt2
  // (the names no theme entry holds would give the caller's default).
  if (std::strcmp(name, "tx2") == 0) name = "dk2";
  if (std::strcmp(name, "bg2") == 0) name = "lt2";
  // A theme colour is looked up as hex text and parsed like a literal one; the element's own
  // transforms follow.
  uint32_t color = DocxConv_ParseHexColor(Docx_GetThemeColor(document, name), defaultColor);
  DocxDrawing_ApplyColorTransforms(node.first_child().internal_object(), &color);
  return color;
}

uint32_t DocxDrawing_ReadScrgbColor(pugi::xml_node_struct* element) {
  using namespace docx_drawing_color_detail;
  const pugi::xml_node node(element);
  const char* names[3] = {"r", "g", "b"};
  double channel[3];
  // Channels are 100000ths of full strength: 50000 gives 127.5, stored as 127. A missing one
  // counts as 0, so an element without attributes is black; there is no default colour here.
  for (int i = 0; i < 3; ++i) channel[i] = static_cast<double>(IntegerVal(node, names[i])) / 100000.0 * 255;
  uint32_t color = Rebuild(channel, 255);
  DocxDrawing_ApplyColorTransforms(node.first_child().internal_object(), &color);
  return color;
}

uint32_t DocxDrawing_ReadSysColor(pugi::xml_node_struct* element, uint32_t defaultColor) {
  const pugi::xml_node node(element);
  // Uses the colour value saved in the file, not the system colour that val names.
  uint32_t color = DocxConv_ParseHexColor(node.attribute("lastClr").value(), defaultColor);
  DocxDrawing_ApplyColorTransforms(node.first_child().internal_object(), &color);
  return color;
}

// Takes a parent and looks for its colour child by kind, in the order below, not in document
// order. A null parent or one without these children gives the default untouched, with no
// transforms applied.
uint32_t DocxDrawing_ReadColor(const DocxDocument* document, pugi::xml_node_struct* parent, uint32_t defaultColor) {
  const pugi::xml_node node(parent);
  if (!node) return defaultColor;
  if (const pugi::xml_node c = node.child("a:srgbClr")) return DocxDrawing_ReadSrgbColor(c.internal_object(), defaultColor);
  if (const pugi::xml_node c = node.child("a:schemeClr"))
    return DocxDrawing_ReadSchemeColor(document, c.internal_object(), defaultColor);
  if (const pugi::xml_node c = node.child("a:scrgbClr")) return DocxDrawing_ReadScrgbColor(c.internal_object());
  if (const pugi::xml_node c = node.child("a:sysClr")) return DocxDrawing_ReadSysColor(c.internal_object(), defaultColor);
  return defaultColor;
}

// Takes the colour element itself, unlike DocxDrawing_ReadColor, and knows a:prstClr as well.
uint32_t DocxDrawing_ReadColorElement(const DocxDocument* document, pugi::xml_node_struct* element,
                                      uint32_t defaultColor) {
  using docx_drawing_color_detail::Is;
  const pugi::xml_node node(element);
  if (Is(node, "a:srgbClr")) return DocxDrawing_ReadSrgbColor(element, defaultColor);
  if (Is(node, "a:schemeClr")) return DocxDrawing_ReadSchemeColor(document, element, defaultColor);
  if (Is(node, "a:scrgbClr")) return DocxDrawing_ReadScrgbColor(element);
  if (Is(node, "a:sysClr")) return DocxDrawing_ReadSysColor(element, defaultColor);
  if (Is(node, "a:prstClr")) {
    uint32_t color = defaultColor;
    // For an unknown name the default is set again, so the result does not depend on what the
    // lookup left in color.
    if (!OfficeDrawingML_PresetColorByName(node.attribute("val").value(), &color)) color = defaultColor;
    DocxDrawing_ApplyColorTransforms(node.first_child().internal_object(), &color);
    return color;
  }
  return defaultColor;
}

void DocxDrawing_ReadDuotone(const DocxDocument* document, pugi::xml_node_struct* duotone,
                             DocxDrawingObject* object) {
  using docx_drawing_color_detail::Is;
  if (!object) return;
  int32_t read = 0;
  // Ends at the second colour; further ones are not read.
  for (pugi::xml_node child = pugi::xml_node(duotone).first_child(); child && read < 2;
       child = child.next_sibling()) {
    if (!Is(child, "a:srgbClr") && !Is(child, "a:schemeClr") && !Is(child, "a:scrgbClr") && !Is(child, "a:sysClr") &&
        !Is(child, "a:prstClr"))
      continue;
    // Opaque white stands in for a colour that cannot be read. Such an element still counts as one
    // of the two.
    const uint32_t color = DocxDrawing_ReadColorElement(document, child.internal_object(), 0xFFFFFFFFu);
    (read == 0 ? object->duotoneColor1 : object->duotoneColor2) = color;
    ++read;
  }
  // One colour alone is no duotone.
  object->duotoneSet = read == 2 ? 1 : 0;
}

namespace docx_drawing_color_detail {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "4 2" gives 4 and 2; in "4,2" the comma joins the 2 to the 4.
void ReadDashLengths(const char* text, DocxVmlLineFill* lineFill) {
  const char* p = text;
  // Lengths beyond the capacity are dropped. Each turn moves at least one character on, since p
  // stands on a digit or a point, so the loop ends.
  while (*p && lineFill->dashCount < kDocxVmlDashCapacity) {
    const double v = std::strtod(p, nullptr);
    // A number too large for a double reads as infinity and is stored as 0.
    lineFill->dashLengths[lineFill->dashCount++] = std::isfinite(v) ? v : 0;
    while (IsDigit(*p) || *p == ',' || *p == '.') ++p;
    while (*p && !IsDigit(*p) && *p != '.') ++p;
  }
}

}  // namespace docx_drawing_color_detail

// Each attribute changes only its own fields and a missing one leaves them alone, so lineFill
// keeps the values it came with.
void DocxVml_ReadStroke(DocxDocument* document, pugi::xml_node_struct* stroke, DocxVmlLineFill* lineFill) {
  using namespace docx_drawing_color_detail;
  if (!lineFill) return;
  const pugi::xml_node node(stroke);
  if (const pugi::xml_attribute dash = node.attribute("dashstyle")) {
    const char* text = dash.value();
    // Cleared for each dashstyle, so lengths from an earlier stroke do not survive under a named
    // style.
    lineFill->dashCount = 0;
    // Only a text starting with a digit is a list of lengths. It shares style 1 with the names not
    // listed below; a dashCount above 0 tells the two apart.
    if (IsDigit(text[0])) {
      lineFill->lineStyle = 1;
      ReadDashLengths(text, lineFill);
    } else if (!text[0] || std::strcmp(text, "solid") == 0) {
      lineFill->lineStyle = 0;
    } else if (std::strcmp(text, "dashdot") == 0) {
      lineFill->lineStyle = 3;
    } else if (std::strcmp(text, "longdashdotdot") == 0) {
      lineFill->lineStyle = 4;
    } else {
      lineFill->lineStyle = 1;
    }
  }
  if (const pugi::xml_attribute color = node.attribute("color"))
    lineFill->penColor = DocxConv_ParseColor(color.value(), lineFill->fillColor);
  // Has to follow the colour: it replaces only the alpha byte of penColor, and reading the colour
  // afterwards would overwrite it.
  if (const pugi::xml_attribute opacity = node.attribute("opacity")) {
    double v = DocxDrawing_ParseVmlLength(document, opacity.value());
    // Above 1 would wrap the alpha byte; below 0 is no opacity at all.
    if (!std::isfinite(v)) v = 1;
    // "0.5" and "32768f" both give 0.5 and so an alpha of 127.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    lineFill->penColor = (lineFill->penColor & 0x00FFFFFFu) | (static_cast<uint32_t>(v * 255) << 24);
  }
}
