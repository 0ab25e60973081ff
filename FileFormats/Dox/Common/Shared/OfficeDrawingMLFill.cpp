// DrawingML fills, lines, line ends, dashes and effect lists read into the
// plain records the renderers use, with the vocabulary's name maps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "OfficeDrawingML.h"
#include "OfficeDrawingMLMemory.h"
#include "vkstatus.h"

namespace office_dml_fill_detail {

// Reads DrawingML fills, lines and effects into records and releases them again. ReadLine and
// ReadFillOverlay go through ReadFill, which picks a reader by element name; names become small
// numbers through ordered tables searched here, so a table's order is part of its meaning. Readers
// that allocate return 1 or a VK_ERR code. They attach memory to the record before filling it, so
// after a failure the matching Free function can still release it. ReadFill and ReadEffectList
// free the old content first, so a record must start out cleared, not uninitialised.
int32_t IndexIn(const char* name, const char* const* names, int32_t count, int32_t otherwise) {
  if (name == nullptr) return otherwise;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return otherwise;
}
// Takes the count from the array itself, so a table can grow without a second number to keep in
// step. Null and unknown names give otherwise.
template <size_t N>
int32_t IndexIn(const char* name, const char* const (&names)[N], int32_t otherwise) {
  return IndexIn(name, names, int32_t(N), otherwise);
}

// An element without children gives 0, alpha included. One that has children but no colour among
// them gives opaque white instead.
uint32_t EffectColor(pugi::xml_node element, const OfficeDmlSchemeColors* scheme,
                     uint32_t placeholder) {
  return element.first_child()
             ? OfficeDrawingML_ReadColorChild(element, scheme, 0xFFFFFFFFu, placeholder)
             : 0;
}

}  // namespace office_dml_fill_detail

// Reads leading digits only, so "12.7" gives 12 and text without a number gives 0. Values outside
// 32 bits are held at the limits rather than wrapped.
int32_t OfficeDml_IntAttribute(const char* text) {
  if (text == nullptr) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  return int32_t(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
}

double OfficeDml_DoubleAttribute(const char* text) {
  if (text == nullptr) return 0;
  const double v = std::strtod(text, nullptr);
  // Text such as "inf" or "nan" is accepted by strtod, so it is turned into 0 here before it can
  // spread through later sums.
  return std::isfinite(v) ? v : 0;
}

// Only these three spellings, in small letters, are true; a missing attribute is false.
int32_t OfficeDml_BoolAttribute(const char* text) {
  if (text == nullptr) return 0;
  return std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0 ||
                 std::strcmp(text, "on") == 0
             ? 1
             : 0;
}

// In pugixml an attribute that is missing, or is asked of an empty node, has empty text as its
// value. These four helpers therefore give 0 for it, and callers can pass on the result of child()
// without testing it.
int32_t OfficeDml_Int(pugi::xml_node node, const char* name) {
  return OfficeDml_IntAttribute(node.attribute(name).value());
}
int32_t OfficeDml_Bool(pugi::xml_node node, const char* name) {
  return OfficeDml_BoolAttribute(node.attribute(name).value());
}
double OfficeDml_Double(pugi::xml_node node, const char* name) {
  return OfficeDml_DoubleAttribute(node.attribute(name).value());
}
// Gives a fraction, so "50000" becomes 0.5, where OfficeDml_Int on the same text gives 50000.
// Which of the two a field uses decides its unit.
double OfficeDml_Percent(pugi::xml_node node, const char* name) {
  return OfficeDrawingML_ParsePercent(node.attribute(name).value());
}

// Counts child nodes of every kind, not just the elements wanted. The callers use it as an upper
// bound for the size of an array.
int32_t DmlXml_CountChildren(pugi::xml_node node) {
  int32_t count = 0;
  for (pugi::xml_node c = node.first_child(); c && count < INT32_MAX; c = c.next_sibling()) ++count;
  return count;
}

// ---- name maps ----

int32_t OfficeDrawingML_PatternIndex(const char* name) {
  // The position is the stored pattern number, and PatternHatchStyle has these numbers written
  // into its cases. Inserting a name in the middle would shift them. An unknown name gives 0, the
  // same as "cross".
  static const char* const kNames[] = {
      "cross",    "dashDnDiag", "dashHorz",  "dashUpDiag", "dashVert",   "diagBrick", "diagCross",
      "divot",    "dkDnDiag",   "dkHorz",    "dkUpDiag",   "dkVert",     "dnDiag",    "dotDmnd",
      "dotGrid",  "horz",       "horzBrick", "lgCheck",    "lgConfetti", "lgGrid",    "ltDnDiag",
      "ltHorz",   "ltUpDiag",   "ltVert",    "narHorz",    "narVert",    "openDmnd",  "pct10",
      "pct20",    "pct25",      "pct30",     "pct40",      "pct5",       "pct50",     "pct60",
      "pct70",    "pct75",      "pct80",     "pct90",      "plaid",      "shingle",   "smCheck",
      "smConfetti", "smGrid",   "solidDmnd", "sphere",     "trellis",    "upDiag",    "vert",
      "wave",     "wdDnDiag",   "wdUpDiag",  "weave",      "zigZag"};
  static_assert(sizeof kNames / sizeof kNames[0] == 54, "preset patterns");
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_PatternHatchStyle(int32_t patternIndex) {
  // Reduces the 54 patterns to six styles. Those without a case, among them the horizontal ones,
  // checks and percentages, share style 0, as does an index out of range.
  switch (patternIndex) {
    case 0: case 14: case 19: case 43: return 4;  // cross, dotGrid, lgGrid, smGrid
    case 6: return 5;                              // diagCross
    case 8: case 12: case 20: return 3;            // dkDnDiag, dnDiag, ltDnDiag
    case 10: case 22: case 47: return 2;           // dkUpDiag, ltUpDiag, upDiag
    case 11: case 23: case 48: return 1;           // dkVert, ltVert, vert
    default: return 0;
  }
}

int32_t OfficeDrawingML_PresetDashIndex(const char* name) {
  // DashPenStyle and PresetDashLengths are indexed by this order. Unknown and missing names give
  // 0, which is "solid".
  static const char* const kNames[] = {"solid", "dashDot", "dot", "lgDash", "lgDashDot",
                                       "lgDashDotDot", "dash", "sysDash", "sysDashDot",
                                       "sysDashDotDot", "sysDot"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_DashPenStyle(int32_t presetDash) {
  // One entry for each name of PresetDashIndex, so the long and the short variants fall together:
  // "lgDashDotDot" at 5 and "sysDashDotDot" at 9 both give 4.
  static const int32_t kStyles[] = {0, 3, 2, 1, 3, 4, 1, 1, 3, 4, 2};
  return presetDash >= 0 && presetDash <= 10 ? kStyles[presetDash] : 0;
}

// Fills lengths with dash and gap in turn and returns how many were written. "lgDashDot", index 4,
// gives 8, 3, 1, 3 and returns 4. A solid line, an index out of range and a null array return 0.
// Entries beyond the count are not touched.
int32_t OfficeDrawingML_PresetDashLengths(int32_t presetDash, double lengths[6]) {
  // The engine's own dash styles have other lengths than the format's presets.
  static const double kLengths[11][6] = {
      {0}, {4, 3, 1, 3}, {1, 3}, {8, 3}, {8, 3, 1, 3}, {8, 3, 1, 3, 1, 3}, {4, 3}, {3, 1},
      {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}, {1, 1}};
  if (lengths == nullptr || presetDash <= 0 || presetDash > 10) return 0;
  int32_t count = 0;
  // Shorter rows are padded with zeros by the language, so a zero marks the unused end of a row
  // and no real length may be 0.
  for (double v : kLengths[presetDash])
    if (v > 0) lengths[count++] = v;
  return count;
}

int32_t OfficeDrawingML_LineCap(const char* name) {
  // "sq" stands first, so it is also the result for a missing or unknown cap.
  static const char* const kNames[] = {"sq", "rnd", "flat"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_PenAlignment(const char* name) {
  static const char* const kNames[] = {"ctr", "in"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_LineEndType(const char* name) {
  static const char* const kNames[] = {"arrow", "diamond", "none", "oval", "stealth", "triangle"};
  // The fallback is named here because index 0 is "arrow": a line end with an unknown type must
  // not grow an arrowhead.
  return office_dml_fill_detail::IndexIn(name, kNames, kOfficeDmlEndNone);
}

int32_t OfficeDrawingML_LineEndWidth(const char* name) {
  // "med" stands first so that a missing size reads as medium; the numbers do not rise with the
  // size.
  static const char* const kNames[] = {"med", "lg", "sm"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

// Lengths use the same three words as widths, so both share one table and one numbering.
int32_t OfficeDrawingML_LineEndLength(const char* name) { return OfficeDrawingML_LineEndWidth(name); }

int32_t OfficeDrawingML_TileFlip(const char* name) {
  static const char* const kNames[] = {"none", "x", "xy", "y"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_RectAlignment(const char* name) {
  // "t" stands first and is what a missing or unknown alignment becomes. Picture tiles, outer
  // shadows and reflections share this numbering.
  static const char* const kNames[] = {"t", "bl", "br", "ctr", "l", "r", "b", "tl", "tr"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_BlendMode(const char* name) {
  static const char* const kNames[] = {"darken", "lighten", "mult", "over", "screen"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

int32_t OfficeDrawingML_PresetShadowIndex(const char* name) {
  // The names are in text order, so the index is not the number in the name: "shdw10" is 1 and
  // "shdw2" is 11.
  static const char* const kNames[] = {"shdw1",  "shdw10", "shdw11", "shdw12", "shdw13",
                                       "shdw14", "shdw15", "shdw16", "shdw17", "shdw18",
                                       "shdw19", "shdw2",  "shdw20", "shdw3",  "shdw4",
                                       "shdw5",  "shdw6",  "shdw7",  "shdw8",  "shdw9"};
  return office_dml_fill_detail::IndexIn(name, kNames, 0);
}

// ---- fills ----

pugi::xml_node OfficeDrawingML_FindFillChild(pugi::xml_node node) {
  // The order of this table decides when several fills are present: a:blipFill is returned before
  // an a:solidFill that comes earlier in the document. With no fill the result is an empty node.
  static const char* const kFills[] = {"a:blipFill", "a:gradFill", "a:noFill",
                                       "a:pattFill", "a:grpFill",  "a:solidFill"};
  for (const char* name : kFills) {
    const pugi::xml_node child = node.child(name);
    if (child) return child;
  }
  return pugi::xml_node();
}

// Each known element first releases what the record held, so a record can be read into again
// without leaking. An element of another name returns 1 and leaves the record as it was, which
// means 1 alone does not say that a fill was found.
int32_t OfficeDrawingML_ReadFill(pugi::xml_node element, OfficeDmlFill* fill,
                                 const OfficeDmlSchemeColors* scheme, uint32_t defaultColor,
                                 uint32_t placeholder) {
  if (fill == nullptr) return VK_ERR_INVALID_PARAMETER;
  const char* name = element.name();
  if (std::strcmp(name, "a:solidFill") == 0) {
    OfficeDrawingML_FreeFill(fill);
    // Set before the allocation, so after VK_ERR_NO_MEMORY the record names a kind while its
    // pointer is null.
    fill->present = 1;
    fill->kind = kOfficeDmlFillSolid;
    fill->solid = OfficeDml_New<uint32_t>();
    if (fill->solid == nullptr) return VK_ERR_NO_MEMORY;
    *fill->solid = OfficeDrawingML_ReadColorChild(element, scheme, defaultColor, placeholder);
  } else if (std::strcmp(name, "a:gradFill") == 0) {
    OfficeDrawingML_FreeFill(fill);
    fill->present = 1;
    fill->kind = kOfficeDmlFillGradient;
    fill->gradient = OfficeDml_New<OfficeDmlGradient>();
    if (fill->gradient == nullptr) return VK_ERR_NO_MEMORY;
    // The gradient already belongs to fill at this point. If reading the stops fails, FreeFill on
    // the outer record still reaches it.
    return OfficeDrawingML_ReadGradientFill(element, fill->gradient, scheme, placeholder);
  } else if (std::strcmp(name, "a:blipFill") == 0) {
    OfficeDrawingML_FreeFill(fill);
    fill->present = 1;
    fill->kind = kOfficeDmlFillPicture;
    fill->picture = OfficeDml_New<OfficeDmlBlipFill>();
    if (fill->picture == nullptr) return VK_ERR_NO_MEMORY;
    return OfficeDrawingML_ReadBlipFill(element, fill->picture, scheme, placeholder);
  } else if (std::strcmp(name, "a:pattFill") == 0) {
    OfficeDrawingML_FreeFill(fill);
    fill->present = 1;
    fill->kind = kOfficeDmlFillPattern;
    fill->pattern = OfficeDml_New<OfficeDmlPattern>();
    if (fill->pattern == nullptr) return VK_ERR_NO_MEMORY;
    return OfficeDrawingML_ReadPatternFill(element, fill->pattern, scheme, placeholder);
  } else if (std::strcmp(name, "a:grpFill") == 0 || std::strcmp(name, "a:noFill") == 0) {
    OfficeDrawingML_FreeFill(fill);
    fill->present = 1;
    // The third character tells the two names apart: 'g' in "a:grpFill", 'n' in "a:noFill".
    // Neither kind has a record of its own.
    fill->kind = name[2] == 'g' ? kOfficeDmlFillGroup : kOfficeDmlFillNone;
  }
  return 1;
}

int32_t OfficeDrawingML_ReadGradientFill(pugi::xml_node element, OfficeDmlGradient* gradient,
                                         const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (gradient == nullptr) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node list = element.child("a:gsLst");
  const int32_t count = DmlXml_CountChildren(list);
  // Without stops the pointer and the count are left as they came, so the record must arrive
  // cleared.
  if (count > 0) {
    gradient->stops = OfficeDml_New<OfficeDmlGradientStop>(size_t(count));
    if (gradient->stops == nullptr) return VK_ERR_NO_MEMORY;
    gradient->stopCount = count;
    int32_t next = 0;
    // The array was sized from all child nodes, so it has room for every a:gs. The index moves on
    // only for those, which keeps the stops packed at the front in document order.
    for (pugi::xml_node gs = list.first_child(); gs && next < count; gs = gs.next_sibling()) {
      if (std::strcmp(gs.name(), "a:gs") != 0) continue;
      OfficeDmlGradientStop& stop = gradient->stops[next++];
      // A fraction along the gradient: pos="50000" is stored as 0.5. A stop without a colour
      // becomes opaque white.
      stop.position = OfficeDml_Percent(gs, "pos");
      stop.color = OfficeDrawingML_ReadColorChild(gs, scheme, 0xFFFFFFFFu, placeholder);
    }
  }
  gradient->rotWithShape = OfficeDml_Bool(element, "rotWithShape");
  gradient->flip = OfficeDrawingML_TileFlip(element.attribute("flip").value());
  const pugi::xml_node lin = element.child("a:lin");
  // Kept as written, in 60000ths of a degree, so 90 degrees is 5400000. Without a:lin the angle
  // and the scaled flag are both 0.
  gradient->angle = OfficeDml_Int(lin, "ang");
  gradient->scaled = OfficeDml_Bool(lin, "scaled");
  const pugi::xml_node tile = element.child("a:tileRect");
  // Left, top, right and bottom as fractions; all four are 0 when there is no a:tileRect.
  gradient->tileRect[0] = OfficeDml_Percent(tile, "l");
  gradient->tileRect[1] = OfficeDml_Percent(tile, "t");
  gradient->tileRect[2] = OfficeDml_Percent(tile, "r");
  gradient->tileRect[3] = OfficeDml_Percent(tile, "b");
  return 1;
}

int32_t OfficeDrawingML_ReadBlip(pugi::xml_node blip, OfficeDmlBlipFill* fill,
                                 const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (fill == nullptr) return VK_ERR_INVALID_PARAMETER;
  const char* id = blip.attribute("r:embed").value();
  // A longer id is cut so that the terminator always fits. A missing r:embed leaves an empty
  // string.
  const size_t n = std::min<size_t>(std::strlen(id), kOfficeDmlNameCapacity - 1);
  std::memcpy(fill->embedId, id, n);
  fill->embedId[n] = 0;
  const pugi::xml_node lum = blip.child("a:lum");
  if (lum) {
    // The flag separates an a:lum whose values are zero from no a:lum at all. It is set here but
    // not cleared, so the record is expected to come in zeroed.
    fill->hasLum = 1;
    fill->brightness = OfficeDml_Percent(lum, "bright");
    fill->contrast = OfficeDml_Percent(lum, "contrast");
  }
  const pugi::xml_node duotone = blip.child("a:duotone");
  if (duotone) {
    fill->hasDuotone = 1;
    bool first = true;
    for (pugi::xml_node c = duotone.first_child(); c; c = c.next_sibling()) {
      // Skips nodes that are not colours, so they do not use up the place of the first colour.
      if (!OfficeDrawingML_IsColorNode(c)) continue;
      const uint32_t color = OfficeDrawingML_ReadColorElement(c, scheme, 0xFFFFFFFFu, placeholder);
      (first ? fill->duotone1 : fill->duotone2) = color;
      // From here on each further colour goes to duotone2, so with more than two the last one
      // stays.
      first = false;
    }
  }
  return 1;
}

int32_t OfficeDrawingML_ReadBlipFill(pugi::xml_node element, OfficeDmlBlipFill* fill,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (fill == nullptr) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node blip = element.child("a:blip");
  // Without a picture the element still counts as read, but stretch, tile and source rectangle are
  // ignored.
  if (!blip) return 1;
  const int32_t status = OfficeDrawingML_ReadBlip(blip, fill, scheme, placeholder);
  if (status != 1) return status;
  const pugi::xml_node stretch = element.child("a:stretch");
  const pugi::xml_node tile = element.child("a:tile");
  // Stretch wins when both elements are present; the tile is then not read.
  if (stretch) {
    fill->stretch = 1;
    const pugi::xml_node rect = stretch.first_child();
    // Only the first child is considered. If a:stretch is empty its name is empty too, and
    // fillRect keeps its earlier content.
    if (std::strcmp(rect.name(), "a:fillRect") == 0) {
      // Raw numbers here, fractions in sourceRect below: l="10000" is stored as 10000 in fillRect
      // but as 0.1 in sourceRect.
      fill->fillRect[0] = OfficeDml_Int(rect, "l");
      fill->fillRect[1] = OfficeDml_Int(rect, "t");
      fill->fillRect[2] = OfficeDml_Int(rect, "r");
      fill->fillRect[3] = OfficeDml_Int(rect, "b");
    }
  } else if (tile) {
    fill->tile = 1;
    fill->tileAlignment = OfficeDrawingML_RectAlignment(tile.attribute("algn").value());
    fill->tileFlip = OfficeDrawingML_TileFlip(tile.attribute("flip").value());
    // The scales are fractions, so sx="50000" is 0.5, while the offsets below stay the whole
    // numbers of the file.
    fill->tileScaleX = OfficeDml_Percent(tile, "sx");
    fill->tileScaleY = OfficeDml_Percent(tile, "sy");
    fill->tileOffsetX = OfficeDml_Int(tile, "tx");
    fill->tileOffsetY = OfficeDml_Int(tile, "ty");
  }
  const pugi::xml_node src = element.child("a:srcRect");
  if (src) {
    fill->hasSourceRect = 1;
    fill->sourceRect[0] = OfficeDml_Percent(src, "l");
    fill->sourceRect[1] = OfficeDml_Percent(src, "t");
    fill->sourceRect[2] = OfficeDml_Percent(src, "r");
    fill->sourceRect[3] = OfficeDml_Percent(src, "b");
  }
  return 1;
}

int32_t OfficeDrawingML_ReadPatternFill(pugi::xml_node element, OfficeDmlPattern* pattern,
                                        const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (pattern == nullptr) return VK_ERR_INVALID_PARAMETER;
  pattern->preset = OfficeDrawingML_PatternIndex(element.attribute("prst").value());
  const pugi::xml_node bg = element.child("a:bgClr");
  // A missing a:bgClr or a:fgClr leaves its field alone. An element that is present but holds no
  // colour gives white for the background and black for the foreground.
  if (bg) pattern->background = OfficeDrawingML_ReadColorChild(bg, scheme, 0xFFFFFFFFu, placeholder);
  const pugi::xml_node fg = element.child("a:fgClr");
  if (fg) pattern->foreground = OfficeDrawingML_ReadColorChild(fg, scheme, 0xFF000000u, placeholder);
  return 1;
}

// ---- lines ----

void OfficeDrawingML_ReadLineEnd(pugi::xml_node element, OfficeDmlLineEnd* end) {
  // Width and length are stored even without a type, but present is set only when the type
  // attribute exists. A type of "none" therefore still counts as present.
  if (end == nullptr) return;
  end->width = OfficeDrawingML_LineEndWidth(element.attribute("w").value());
  end->length = OfficeDrawingML_LineEndLength(element.attribute("len").value());
  const pugi::xml_attribute type = element.attribute("type");
  if (type) {
    end->present = 1;
    end->type = OfficeDrawingML_LineEndType(type.value());
  }
}

int32_t OfficeDrawingML_ReadCustomDash(pugi::xml_node element, OfficeDmlLine* line) {
  if (line == nullptr) return VK_ERR_INVALID_PARAMETER;
  const int32_t count = DmlXml_CountChildren(element);
  // An empty a:custDash changes nothing, so dashes read earlier stay in place.
  if (count == 0) return 1;
  OfficeDml_Delete(&line->dashStops);
  // Cleared before the new allocation, so if that fails the count does not promise stops behind a
  // null pointer. The real count is set only once the memory is there.
  line->dashCount = 0;
  line->hasCustomDash = 1;
  line->dashStops = OfficeDml_New<OfficeDmlDashStop>(size_t(count));
  if (line->dashStops == nullptr) return VK_ERR_NO_MEMORY;
  line->dashCount = count;
  int32_t next = 0;
  // Walks the a:ds elements alone. Dash and space are stored as fractions, so d="300000" becomes
  // 3.
  for (pugi::xml_node ds = element.child("a:ds"); ds && next < count; ds = ds.next_sibling("a:ds")) {
    line->dashStops[next].dash = OfficeDml_Percent(ds, "d");
    line->dashStops[next].space = OfficeDml_Percent(ds, "sp");
    ++next;
  }
  return 1;
}

// Reads the attributes, then the children in document order. On an error it stops at once and
// leaves the parts already read in line, where FreeLine can release them.
int32_t OfficeDrawingML_ReadLine(pugi::xml_node element, OfficeDmlLine* line,
                                 const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (line == nullptr) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_attribute w = element.attribute("w");
  if (w) {
    // Separates a width of 0 that was written from a width that was not given, since both leave 0
    // in a zeroed record.
    line->hasWidth = 1;
    line->width = OfficeDml_IntAttribute(w.value());
  }
  line->cap = OfficeDrawingML_LineCap(element.attribute("cap").value());
  line->alignment = OfficeDrawingML_PenAlignment(element.attribute("algn").value());
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
    const char* name = c.name();
    int32_t status = 1;
    if (std::strcmp(name, "a:headEnd") == 0) {
      OfficeDrawingML_ReadLineEnd(c, &line->head);
    } else if (std::strcmp(name, "a:tailEnd") == 0) {
      OfficeDrawingML_ReadLineEnd(c, &line->tail);
    } else if (std::strcmp(name, "a:prstDash") == 0) {
      // Preset and custom dashes have separate flags, and reading one does not clear the other.
      line->hasPresetDash = 1;
      line->presetDash = OfficeDrawingML_PresetDashIndex(c.attribute("val").value());
    } else if (std::strcmp(name, "a:custDash") == 0) {
      status = OfficeDrawingML_ReadCustomDash(c, line);
    } else if (std::strcmp(name, "a:solidFill") == 0 || std::strcmp(name, "a:pattFill") == 0 ||
               std::strcmp(name, "a:noFill") == 0 || std::strcmp(name, "a:gradFill") == 0) {
      // A line takes just these four kinds of fill; pictures and group fills are passed over. When
      // several are present the last one stays, because ReadFill releases the one before. The
      // default colour is black, where overlays use white.
      status = OfficeDrawingML_ReadFill(c, &line->fill, scheme, 0xFF000000u, placeholder);
    }
    if (status != 1) return status;
  }
  return 1;
}

// ---- effects ----

void OfficeDrawingML_ReadBlur(pugi::xml_node e, OfficeDmlBlur* r) {
  // The effect readers use r without a null check. ReadEffectList calls them only after make has
  // returned 1 for the record.
  r->grow = OfficeDml_Bool(e, "grow");
  r->radius = OfficeDml_Int(e, "rad");
}

int32_t OfficeDrawingML_ReadFillOverlay(pugi::xml_node e, OfficeDmlFillOverlay* r,
                                        const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  r->blend = OfficeDrawingML_BlendMode(e.attribute("blend").value());
  // An overlay without children is accepted and only its blend mode is set. Otherwise the first
  // child is taken as the fill, and other children are not looked at.
  if (!e.first_child()) return 1;
  return OfficeDrawingML_ReadFill(e.first_child(), &r->fill, scheme, 0xFFFFFFFFu, placeholder);
}

void OfficeDrawingML_ReadGlow(pugi::xml_node e, OfficeDmlGlow* r, const OfficeDmlSchemeColors* scheme,
                              uint32_t placeholder) {
  // The radius is kept as the whole number from the file, like the lengths and angles of the other
  // effects.
  r->radius = OfficeDml_Int(e, "rad");
  r->color = office_dml_fill_detail::EffectColor(e, scheme, placeholder);
}

void OfficeDrawingML_ReadInnerShadow(pugi::xml_node e, OfficeDmlInnerShadow* r,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  r->blurRadius = OfficeDml_Int(e, "blurRad");
  r->direction = OfficeDml_Int(e, "dir");
  r->distance = OfficeDml_Int(e, "dist");
  r->color = office_dml_fill_detail::EffectColor(e, scheme, placeholder);
}

void OfficeDrawingML_ReadOuterShadow(pugi::xml_node e, OfficeDmlOuterShadow* r,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  r->alignment = OfficeDrawingML_RectAlignment(e.attribute("algn").value());
  r->blurRadius = OfficeDml_Int(e, "blurRad");
  r->direction = OfficeDml_Int(e, "dir");
  r->distance = OfficeDml_Int(e, "dist");
  r->skewX = OfficeDml_Int(e, "kx");
  r->skewY = OfficeDml_Int(e, "ky");
  r->rotWithShape = OfficeDml_Bool(e, "rotWithShape");
  // Unlike the tile scales of a picture fill, these go through OfficeDml_Int: sx="50000" is stored
  // as 50000, not 0.5.
  r->scaleX = OfficeDml_Int(e, "sx");
  r->scaleY = OfficeDml_Int(e, "sy");
  r->color = office_dml_fill_detail::EffectColor(e, scheme, placeholder);
}

void OfficeDrawingML_ReadPresetShadow(pugi::xml_node e, OfficeDmlPresetShadow* r,
                                      const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  r->direction = OfficeDml_Int(e, "dir");
  r->distance = OfficeDml_Int(e, "dist");
  // The result is the position in the name table, not the number in "shdwN".
  r->preset = OfficeDrawingML_PresetShadowIndex(e.attribute("prst").value());
  r->color = office_dml_fill_detail::EffectColor(e, scheme, placeholder);
}

void OfficeDrawingML_ReadReflection(pugi::xml_node e, OfficeDmlReflection* r) {
  r->alignment = OfficeDrawingML_RectAlignment(e.attribute("algn").value());
  r->blurRadius = OfficeDml_Int(e, "blurRad");
  r->direction = OfficeDml_Int(e, "dir");
  r->distance = OfficeDml_Int(e, "dist");
  // The alphas, positions and scales of a reflection are raw whole numbers too, in the 100000ths
  // of the file, and have to be divided before use as fractions.
  r->endAlpha = OfficeDml_Int(e, "endA");
  r->endPosition = OfficeDml_Int(e, "endPos");
  r->fadeDirection = OfficeDml_Int(e, "fadeDir");
  r->skewX = OfficeDml_Int(e, "kx");
  r->skewY = OfficeDml_Int(e, "ky");
  r->rotWithShape = OfficeDml_Bool(e, "rotWithShape");
  r->startAlpha = OfficeDml_Int(e, "stA");
  r->startPosition = OfficeDml_Int(e, "stPos");
  r->scaleX = OfficeDml_Int(e, "sx");
  r->scaleY = OfficeDml_Int(e, "sy");
}

void OfficeDrawingML_ReadSoftEdge(pugi::xml_node e, OfficeDmlSoftEdge* r) {
  r->radius = OfficeDml_Int(e, "rad");
}

int32_t OfficeDrawingML_ReadEffectList(pugi::xml_node element, OfficeDmlEffects* effects,
                                       const OfficeDmlSchemeColors* scheme, uint32_t placeholder) {
  if (effects == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Releases what an earlier read left behind. The pointers in effects must be null or owned by
  // it, or this would free memory that is not its own.
  OfficeDrawingML_FreeEffects(effects);
  // Each record is made when its element is present; a failed allocation
  // ends the list with what was read so far kept for release.
  auto make = [&](const char* name, auto** slot) {
    // Returns 0 for a missing element, 1 for a new record and -1 when memory ran out, so callers
    // test for a negative result first and read the element only for 1. The record's type comes
    // from the slot passed in.
    if (!element.child(name)) return 0;
    effects->present = 1;
    using Record = typename std::remove_reference<decltype(**slot)>::type;
    *slot = OfficeDml_New<Record>();
    return *slot != nullptr ? 1 : -1;
  };
  int32_t made;
  if ((made = make("a:blur", &effects->blur)) < 0) return VK_ERR_NO_MEMORY;
  if (made) OfficeDrawingML_ReadBlur(element.child("a:blur"), effects->blur);
  if ((made = make("a:fillOverlay", &effects->fillOverlay)) < 0) return VK_ERR_NO_MEMORY;
  if (made) {
    // The overlay can fail halfway because its fill allocates. The other effect readers allocate
    // nothing and have no status to check.
    const int32_t status = OfficeDrawingML_ReadFillOverlay(element.child("a:fillOverlay"),
                                                           effects->fillOverlay, scheme, placeholder);
    if (status != 1) return status;
  }
  if ((made = make("a:glow", &effects->glow)) < 0) return VK_ERR_NO_MEMORY;
  if (made) OfficeDrawingML_ReadGlow(element.child("a:glow"), effects->glow, scheme, placeholder);
  if ((made = make("a:innerShdw", &effects->innerShadow)) < 0) return VK_ERR_NO_MEMORY;
  if (made)
    OfficeDrawingML_ReadInnerShadow(element.child("a:innerShdw"), effects->innerShadow, scheme,
                                    placeholder);
  // Inner, outer and preset shadows are independent of each other: each has its own slot, and all
  // three may be filled from one list.
  if ((made = make("a:outerShdw", &effects->outerShadow)) < 0) return VK_ERR_NO_MEMORY;
  if (made)
    OfficeDrawingML_ReadOuterShadow(element.child("a:outerShdw"), effects->outerShadow, scheme,
                                    placeholder);
  if ((made = make("a:prstShdw", &effects->presetShadow)) < 0) return VK_ERR_NO_MEMORY;
  if (made)
    OfficeDrawingML_ReadPresetShadow(element.child("a:prstShdw"), effects->presetShadow, scheme,
                                     placeholder);
  if ((made = make("a:reflection", &effects->reflection)) < 0) return VK_ERR_NO_MEMORY;
  if (made) OfficeDrawingML_ReadReflection(element.child("a:reflection"), effects->reflection);
  if ((made = make("a:softEdge", &effects->softEdge)) < 0) return VK_ERR_NO_MEMORY;
  if (made) OfficeDrawingML_ReadSoftEdge(element.child("a:softEdge"), effects->softEdge);
  // Also reached when the list is empty, so success does not mean that an effect was read; present
  // and the pointers tell that.
  return 1;
}

// ---- release ----

void OfficeDrawingML_FreeFill(OfficeDmlFill* fill) {
  if (fill == nullptr) return;
  OfficeDml_Delete(&fill->solid);
  // The stops hang from the gradient and have to go first, since their pointer is lost with it.
  // The test is needed because the gradient itself is null for the other kinds of fill.
  if (fill->gradient != nullptr) OfficeDml_Delete(&fill->gradient->stops);
  OfficeDml_Delete(&fill->gradient);
  OfficeDml_Delete(&fill->picture);
  OfficeDml_Delete(&fill->pattern);
}

// Releases what the line owns but not the line itself, which belongs to the caller.
void OfficeDrawingML_FreeLine(OfficeDmlLine* line) {
  if (line == nullptr) return;
  OfficeDml_Delete(&line->dashStops);
  // Reset together with the stops, so that no loop over dashCount runs over released memory.
  line->dashCount = 0;
  OfficeDrawingML_FreeFill(&line->fill);
}

void OfficeDrawingML_FreeEffects(OfficeDmlEffects* effects) {
  if (effects == nullptr) return;
  OfficeDml_Delete(&effects->blur);
  // The overlay's fill owns memory of its own and must be released while the overlay still exists.
  // It is the only effect record here with anything below it.
  if (effects->fillOverlay != nullptr) OfficeDrawingML_FreeFill(&effects->fillOverlay->fill);
  OfficeDml_Delete(&effects->fillOverlay);
  OfficeDml_Delete(&effects->glow);
  OfficeDml_Delete(&effects->innerShadow);
  OfficeDml_Delete(&effects->outerShadow);
  OfficeDml_Delete(&effects->presetShadow);
  OfficeDml_Delete(&effects->reflection);
  OfficeDml_Delete(&effects->softEdge);
}
