// DrawingML colour elements: the six kinds, scheme colours through the
// colour maps of slide, layout and master and the theme's scheme, and the
// colour transforms.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "DrawingPercentage.h"
#include "OfficeDrawingML.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxView.h"

using pptx_fill_detail::ClampByte;
using pptx_fill_detail::Text;

namespace {



double Clamp(double v, double lo, double hi) {
  // Comparisons with NaN are false, so without this line a NaN would pass through both limits
  // unchanged.
  if (!(v == v)) return lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

// A decimal integer in 64 bits, so hostile values neither wrap nor overflow.
int64_t Decimal(const char* text) {
  if (!text) return 0;
  // Reading stops at the first character that is no digit, so "50%" gives 50. Numbers too large
  // end at the 64-bit limits.
  const long long v = std::strtoll(text, nullptr, 10);
  return static_cast<int64_t>(v);
}

uint32_t OpaqueFromArgb(uint32_t argb) {
  // Swaps red and blue, since colours here keep red in the low byte: 0xFF8000 becomes 0xFF0080FF.
  // The top byte of the input is dropped and the result is opaque.
  return 0xFF000000u | (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF);
}

bool IsHex(const char* text) {
  if (!text || !*text) return false;
  for (const char* c = text; *c; ++c)
    if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The order matters: when a holder has children of several kinds, PptxView_FindColorChild returns
// the kind that stands first here, not the first in the document.
const char* const kKinds[] = {"hslClr", "prstClr", "srgbClr", "scrgbClr", "schemeClr", "sysClr"};

pugi::xml_node LayoutOf(const PptxView* view) {
  const PptxPartRecord* slide = view->currentSlide;
  const PptxPresentation* p = view->presentation;
  // An empty node stands for no map, which lets PptxView_SchemeColor go on to the master. The
  // index comes with the slide and is checked before it reaches the array.
  if (!slide || !p || !p->layoutsPresent || slide->layoutIndex < 0 || slide->layoutIndex >= p->layoutCount)
    return pugi::xml_node();
  return p->layouts[slide->layoutIndex].colorMap;
}

pugi::xml_node MasterOf(const PptxView* view) {
  const PptxPartRecord* slide = view->currentSlide;
  const PptxPresentation* p = view->presentation;
  if (!slide || !p || !p->mastersPresent || slide->masterIndex < 0 || slide->masterIndex >= p->masterCount)
    return pugi::xml_node();
  return p->masters[slide->masterIndex].colorMap;
}

uint32_t Fallback(const PptxView*) {
  // Nothing sets the slide's fallback colour: transparent black.
  return 0;
}

// part 0 is hue with a limit of 360, and parts 1 and 2 are saturation and luminance on a scale to
// 100. change gets the current component first and the transform's value second.
void WithHsl(uint32_t* color, int part, double (*change)(double, double), double value, double limit) {
  double hsl[3] = {0, 0, 0};
  DmlColor_RgbToHsl(*color, &hsl[0], &hsl[1], &hsl[2]);
  // Results are held at the ends and do not wrap: a hue of 350 moved by 20 stops at 360.
  hsl[part] = Clamp(change(hsl[part], value), 0, limit);
  // The old top byte is handed on, so a change of hue, saturation or luminance keeps the alpha.
  DmlColor_HslToRgb(color, hsl[0], hsl[1], hsl[2], static_cast<uint8_t>(*color >> 24));
}

}  // namespace

pptx_fill_detail::Text::Text(char* t) : text(t) {}
// Text owns its string and frees it at the end of the scope, so the functions using it can return
// early. A string that must outlive it has to be copied.
pptx_fill_detail::Text::~Text() { Pptx_FreeText(text); }

pugi::xml_node PptxView_FindColorChild(pugi::xml_node holder, bool withScheme) {
  for (const char* kind : kKinds) {
    // Callers resolving a theme entry pass false here: a scheme colour inside the scheme could
    // lead back to its own entry without end.
    if (!withScheme && std::strcmp(kind, "schemeClr") == 0) continue;
    const pugi::xml_node child = Xml_ChildByLocalName(holder, kind);
    if (child) return child;
  }
  return pugi::xml_node();
}

// All three inputs run from 0 to 255. V is the largest channel and M the smallest; the sextant of
// the hue decides which channel gets which.
uint32_t PptxView_HlsToRgb(double h, double s, double l) {
  const double L = l / 255.0, S = s / 255.0;
  const double V = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  double r = L, g = L, b = L;
  if (V > 0) {
    const double M = 2 * L - V;
    const double x = h / 255.0 * 6;
    // The range is tested before the cast, because turning a NaN or a huge double into an int is
    // undefined. With -1 no case applies and the channels stay at the grey L.
    const int sextant = x >= 0 && x < 7 ? static_cast<int>(x) : -1;
    // The position within the sextant, scaled by the spread of the channels: x = 1.25 with V = 1
    // and M = 0 gives F = 0.25, so mid1 is 0.25 and mid2 is 0.75.
    const double F = (x - sextant) * (V - M);
    const double mid1 = M + F, mid2 = V - F;
    switch (sextant) {
      case 0: r = V, g = mid1, b = M; break;
      case 1: r = mid2, g = V, b = M; break;
      case 2: r = M, g = V, b = mid1; break;
      case 3: r = M, g = mid2, b = V; break;
      case 4: r = mid1, g = M, b = V; break;
      case 5: r = V, g = M, b = mid2; break;
      default: break;
    }
  }
  return 0xFF000000u | static_cast<uint32_t>(ClampByte(r * 255)) | static_cast<uint32_t>(ClampByte(g * 255)) << 8 |
         static_cast<uint32_t>(ClampByte(b * 255)) << 16;
}

uint32_t PptxView_PresetColor(pugi::xml_node element) {
  const pugi::xml_attribute val = element.attribute("val");
  // A missing val ends in the same opaque black as a name the table does not have.
  uint32_t color = 0;
  // The shared table, searched with the exact, case-sensitive name.
  if (!val || !OfficeDrawingML_PresetColorByName(val.value(), &color)) return 0xFF000000u;
  return color | 0xFF000000u;
}

uint32_t PptxView_ScRgbColor(pugi::xml_node element) {
  auto channel = [&](const char* name, const char* child) {
    Text t(Xml_GetTextOrChild(element, name, child));
    // 100000 is the full channel, so 50000 gives 127, the division dropping the fraction. The
    // product is formed in 64 bits.
    const int64_t v = Decimal(t.text) * 255 / 100000;
    return static_cast<uint32_t>(v & 0xFF);
  };
  return 0xFF000000u | channel("r", "red") | channel("g", "green") << 8 | channel("b", "blue") << 16;
}

void PptxView_ApplyColorTransforms(pugi::xml_node first, uint32_t* color) {
  if (!color) return;
  // Transforms work in document order, each on the result of the one before, so the same set in
  // another order can give another colour.
  for (pugi::xml_node t = first; t; t = t.next_sibling()) {
    if (t.type() != pugi::node_element) continue;
    const char* name = t.name();
    if (std::strncmp(name, "a:", 2) != 0) continue;
    name += 2;
    const pugi::xml_attribute val = t.attribute("val");
    const bool valueless = std::strcmp(name, "comp") == 0 || std::strcmp(name, "inv") == 0;
    // A transform without its value is skipped; comp and inv need none.
    if (!val && !valueless) continue;
    const double p = DocxDrawing_ParsePercentage(val.value());
    // Angles are given in 60000ths of a degree: 5400000 is 90.
    const double degrees = static_cast<double>(Decimal(val.value())) / 60000.0;
    int32_t r = *color & 0xFF, g = *color >> 8 & 0xFF, b = *color >> 16 & 0xFF, a = *color >> 24;
    int32_t* channel = nullptr;
    const char* rest = name;
    // After the prefix, rest is empty for a plain set, or "Mod" or "Off". Any other ending skips
    // the element.
    if (std::strncmp(name, "red", 3) == 0) channel = &r, rest = name + 3;
    else if (std::strncmp(name, "green", 5) == 0) channel = &g, rest = name + 5;
    else if (std::strncmp(name, "blue", 4) == 0) channel = &b, rest = name + 4;
    else if (std::strncmp(name, "alpha", 5) == 0) channel = &a, rest = name + 5;
    // Tells whether r, g, b and a hold the new colour. The HSL branches write *color themselves
    // and must leave this false, or the old channels would be packed over their result.
    bool rgb = false;
    if (channel) {
      // A plain name replaces the channel, Mod scales it and Off adds a share of 255: an alphaOff
      // of -0.2 takes 51 from the alpha.
      if (!*rest) *channel = p > 1 ? 255 : ClampByte(p * 255);
      else if (std::strcmp(rest, "Mod") == 0) *channel = ClampByte(p * *channel);
      else if (std::strcmp(rest, "Off") == 0) *channel = ClampByte(p * 255 + *channel);
      else continue;
      rgb = true;
    } else if (std::strcmp(name, "hue") == 0) {
      WithHsl(color, 0, [](double, double d) { return d; }, degrees, 360);
    } else if (std::strcmp(name, "hueMod") == 0) {
      WithHsl(color, 0, [](double h, double m) { return h * m; }, p, 360);
    } else if (std::strcmp(name, "hueOff") == 0) {
      WithHsl(color, 0, [](double h, double d) { return h + d; }, degrees, 360);
    } else if (std::strcmp(name, "sat") == 0 || std::strcmp(name, "lum") == 0) {
      // The first letter tells the two apart: s selects component 1, l component 2. The value is a
      // fraction, brought to the scale of 100.
      WithHsl(color, name[0] == 's' ? 1 : 2, [](double, double m) { return (m < 1 ? m : 1) * 100; }, p, 100);
    } else if (std::strcmp(name, "satMod") == 0 || std::strcmp(name, "lumMod") == 0) {
      WithHsl(color, name[0] == 's' ? 1 : 2, [](double x, double m) { return x * m; }, p, 100);
    } else if (std::strcmp(name, "satOff") == 0 || std::strcmp(name, "lumOff") == 0) {
      // With a luminance of 50, a lumMod of 0.6 gives 30 and a lumOff of 0.4 after it gives 70.
      WithHsl(color, name[0] == 's' ? 1 : 2, [](double x, double m) { return x + m * 100; }, p, 100);
    } else if (std::strcmp(name, "comp") == 0) {
      // The opposite hue is wrapped here, since WithHsl would only clamp it: 200 becomes 20.
      WithHsl(color, 0, [](double h, double) { return h + 180 > 360 ? h + 180 - 360 : h + 180; }, 0, 360);
    } else if (std::strcmp(name, "inv") == 0) {
      r = 255 - r, g = 255 - g, b = 255 - b;
      rgb = true;
    } else if (std::strcmp(name, "tint") == 0) {
      // For p = 0.4 the factor is 0.8, so a channel of 100 rises by 0.8 of its distance to 255,
      // that is by 124 to 224.
      const double k = 1 - 0.5 * p;
      for (int32_t* c : {&r, &g, &b}) *c = ClampByte(*c + (255 - *c) * k);
      rgb = true;
    } else if (std::strcmp(name, "shade") == 0) {
      // At p = 0.5 a channel of 200 loses a quarter and becomes 150. Below that a second cut
      // follows: at p = 0 it falls to 100 and then to 50.
      const double k1 = (1 - p) * 0.5;
      for (int32_t* c : {&r, &g, &b}) {
        int32_t c1 = ClampByte(*c - *c * k1);
        if (p <= 0.5) c1 = ClampByte(c1 - c1 * ((1 - 2 * p) * 0.5));
        *c = c1;
      }
      rgb = true;
    }
    if (rgb)
      *color = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
  }
}

// Returns a new string that the caller must free with Pptx_FreeText, or null when the map or the
// placeholder has no answer. The caller then tries the next map.
char* PptxView_MapSchemeName(const char* name, pugi::xml_node placeholder, pugi::xml_node map) {
  if (!name) return nullptr;
  static const char* const kMapped[] = {"accent1", "accent2", "accent3", "accent4", "accent5",
                                        "accent6", "hlink",   "folhlink", "bg1",    "bg2", "tx1", "tx2"};
  for (const char* mapped : kMapped)
    if (Pptx_EqualsNoCase(name, mapped)) return Xml_GetText(map, mapped);
  if (Pptx_EqualsNoCase(name, "phClr")) {
    // Without a placeholder the name stays "phClr", and PptxView_SchemeColor later gives it a
    // default colour.
    if (!placeholder) return Pptx_CopyText(name, std::strlen(name));
    Text val(Xml_GetText(placeholder, "val"));
    return val ? Pptx_CopyText(val.text, std::strlen(val.text)) : nullptr;
  }
  // Names outside the list, such as dk1 or lt1, are entries of the scheme already. They come back
  // unchanged and count as an answer, so no further map is asked.
  return Pptx_CopyText(name, std::strlen(name));
}

uint32_t PptxView_SchemeEntryColor(PptxView* view, pugi::xml_node entry) {
  uint32_t color = Fallback(view);
  // Scheme children are left out, since PptxView_SchemeColor calls this function and a reference
  // back into the scheme could recurse.
  const pugi::xml_node child = PptxView_FindColorChild(entry, false);
  if (!child) return color;
  if (Pptx_EqualsNoCase(Xml_LocalName(child.name()), "sysClr")) {
    Text last(Xml_GetText(child, "lastClr"));
    // Only a lastClr made up of hex digits is used; otherwise the fallback stays.
    // PptxView_SchemeColor sets the top byte afterwards, which turns that fallback into opaque
    // black.
    return last && IsHex(last.text) ? OpaqueFromArgb(Pptx_ParseHexColor(last.text)) : color;
  }
  PptxView_ReadColorRule(view, child, child, nullptr, &color);
  return color;
}

uint32_t PptxView_SchemeColor(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder) {
  // The one way out with alpha 0; later steps start from an opaque colour.
  if (!element) return 0;
  const PptxPartRecord* slide = view ? view->currentSlide : nullptr;
  const pugi::xml_node scheme = slide && slide->themeElements ? slide->clrScheme : pugi::xml_node();
  Text original(Xml_GetText(element, "val"));
  // A copy of its own, because each map that answers frees the name and puts another in its place.
  char* name = original.text ? Pptx_CopyText(original.text, std::strlen(original.text)) : nullptr;
  // The old name is freed only after the map has been read with it. On false it is untouched, so
  // the next map starts from the same name.
  auto through = [&](pugi::xml_node map) -> bool {
    char* mapped = PptxView_MapSchemeName(name, placeholder, map);
    if (!mapped) return false;
    Pptx_FreeText(name);
    name = mapped;
    return true;
  };
  if (view && name) {
    const pugi::xml_node layout = LayoutOf(view), master = MasterOf(view);
    // The maps are asked in the order slide, layout, master, and the first to answer ends the
    // search. A mapped name is not sent through a second map.
    bool answered = slide && slide->colorMap && through(slide->colorMap);
    if (!answered && layout) answered = through(layout);
    if (!answered && master) {
      // The master's map ends the chain: no answer there leaves no name.
      if (!through(master)) {
        // With no name left neither the entries nor the defaults below apply, so the colour is
        // opaque black before its transforms.
        Pptx_FreeText(name);
        name = nullptr;
      }
    }
  }
  uint32_t color = 0;
  static const char* const kEntries[] = {"accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                                         "dk1",     "dk2",     "lt1",     "lt2",     "hlink",   "folHlink"};
  bool found = false;
  for (const char* entry : kEntries) {
    if (!name || !Pptx_EqualsNoCase(name, entry)) continue;
    color = PptxView_SchemeEntryColor(view, Xml_ChildByLocalName(scheme, entry));
    // Set even if the scheme lacks the entry, so the defaults below serve only names outside
    // kEntries.
    found = true;
    break;
  }
  // The constants keep red in the low byte: 0x7D491F is red 1F, green 49, blue 7D.
  if (!found && name) {
    if (Pptx_EqualsNoCase(name, "bg1") || Pptx_EqualsNoCase(name, "phClr")) color = 0xFFFFFF;
    else if (Pptx_EqualsNoCase(name, "bg2")) color = 0xE1ECEE;
    else if (Pptx_EqualsNoCase(name, "tx2")) color = 0x7D491F;
  }
  Pptx_FreeText(name);
  // Made opaque before the transforms, so that an alpha transform starts from 255 and its result
  // is kept.
  color |= 0xFF000000u;
  PptxView_ApplyColorTransforms(element.first_child(), &color);
  return color;
}

// Returns false and leaves *color alone for an unknown kind or an srgbClr without val, so callers
// must set a default first. Of the six kinds only schemeClr has its transforms applied here.
bool PptxView_ReadColorRule(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder, const char* sysValue,
                            uint32_t* color) {
  const char* kind = Xml_LocalName(element.name());
  if (Pptx_EqualsNoCase(kind, "hslClr")) {
    // A missing attribute counts as 0. Hue comes in 60000ths of a degree and the others in
    // 100000ths, all scaled to 255: a hue of 7200000, or 120 degrees, becomes 85.
    auto attr = [&](const char* n) {
      Text t(Xml_GetText(element, n));
      return static_cast<double>(Decimal(t.text));
    };
    // Scaled as doubles: values of the full 32-bit range stay finite.
    *color = PptxView_HlsToRgb(attr("hue") * 255 / (360.0 * 60000), attr("sat") * 255 / 100000,
                               attr("lum") * 255 / 100000);
    return true;
  }
  if (Pptx_EqualsNoCase(kind, "prstClr")) {
    *color = PptxView_PresetColor(element);
    return true;
  }
  if (Pptx_EqualsNoCase(kind, "srgbClr")) {
    Text val(Xml_GetText(element, "val"));
    if (!val) return false;
    // Not hexadecimal: read as far as it is (an empty text is black).
    *color = OpaqueFromArgb(Pptx_ParseHexColor(val.text));
    return true;
  }
  if (Pptx_EqualsNoCase(kind, "scrgbClr")) {
    *color = PptxView_ScRgbColor(element);
    return true;
  }
  if (Pptx_EqualsNoCase(kind, "schemeClr")) {
    *color = PptxView_SchemeColor(view, element, placeholder);
    return true;
  }
  if (Pptx_EqualsNoCase(kind, "sysClr")) {
    Text last(Xml_GetText(element, "lastClr"));
    // A stored lastClr wins over sysValue, even if it is not hexadecimal.
    if (last) {
      *color = OpaqueFromArgb(Pptx_ParseHexColor(last.text));
      return true;
    }
    // Without lastClr the low byte of the number decides: 5 and 17 give white and the rest black.
    // A null sysValue reads as 0 and so gives black.
    const int64_t number = Decimal(sysValue);
    const int32_t low = static_cast<int32_t>(number & 0xFF);
    *color = low == 5 || low == 17 ? 0xFFFFFFFFu : 0xFF000000u;
    return true;
  }
  return false;
}

uint32_t PptxView_ColorOfElement(PptxView* view, pugi::xml_node element) {
  static const char* const kQualified[] = {"a:hslClr", "a:prstClr", "a:srgbClr", "a:scrgbClr", "a:schemeClr", "a:sysClr"};
  for (const char* q : kQualified) {
    // The full name with its "a:" prefix must match exactly, unlike the lookups by local name
    // elsewhere. Everything else gives white with alpha 0.
    if (std::strcmp(element.name(), q) != 0) continue;
    uint32_t color = 0x00FFFFFF;
    if (!PptxView_ReadColorRule(view, element, element, element.value(), &color)) return 0x00FFFFFF;
    return color;
  }
  return 0x00FFFFFF;
}

uint32_t PptxView_ColorOfHolder(PptxView* view, pugi::xml_node holder) {
  uint32_t color = Fallback(view);
  const pugi::xml_node child = PptxView_FindColorChild(holder, true);
  // The result of the rule need not be checked: on false the fallback set above is still in color.
  if (child) PptxView_ReadColorRule(view, child, child, child.value(), &color);
  return color;
}

uint32_t PptxView_ShadowColor(PptxView* view, pugi::xml_node holder) {
  uint32_t color = Fallback(view);
  const pugi::xml_node child = PptxView_FindColorChild(holder, true);
  if (!child) return color;
  Text val(Xml_GetText(child, "val"));
  PptxView_ReadColorRule(view, child, child, val.text, &color);
  // The rule returns srgbClr opaque without looking at its children, so its alpha is worked out
  // here. A scheme colour already had its alpha transforms applied.
  if (Pptx_EqualsNoCase(Xml_LocalName(child.name()), "srgbClr")) {
    double x = 1;
    const pugi::xml_node alpha = Xml_ChildByLocalName(child, "alpha");
    if (alpha) {
      Text a(Xml_GetText(alpha, "val"));
      if (a) x = Pptx_ParseNumber(a.text);
    }
    const pugi::xml_node off = child.child("a:alphaOff");
    // The offset adds to the alpha, or to 1 when there is none: 0.6 with an offset of -0.2 leaves
    // 0.4, a top byte of 102.
    if (off && off.attribute("val")) x += Pptx_ParseNumber(off.attribute("val").value());
    color = (color & 0x00FFFFFFu) | static_cast<uint32_t>(ClampByte(x * 255)) << 24;
  }
  return color;
}

// Takes the alpha out of the colour: the top byte of *color is cleared whether or not an alpha
// child exists. The result is 1 on every path, so it tells the caller nothing.
int PptxView_SplitAlpha(pugi::xml_node element, uint32_t* color, uint8_t* alpha) {
  if (!element || !color) return 1;
  const pugi::xml_node a = Xml_ChildByLocalName(element, "alpha");
  // *alpha is written only when the element has an alpha child, so the caller must set its default
  // before the call.
  if (a && alpha) *alpha = static_cast<uint8_t>(ClampByte(Pptx_ParseNumber(a.attribute("val").value()) * 255));
  *color &= 0x00FFFFFFu;
  return 1;
}
