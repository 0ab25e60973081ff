// Readers of one style record each (fill, border edge and border, alignment,
// font, cell formats, differential format) and the per-cell style lookups.
#include <pugixml.hpp>

#include <cstring>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTracked.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_style_records_detail {

// Records made beyond the children a list holds, whatever its count says.
constexpr int32_t kCountSlack = 1024;

// One row of the tables below, which Lookup scans from the top; the names within a table are
// unique, so the order of its rows does not affect the result.
struct NamedValue {
  const char* name;
  int32_t value;
};

// Several pattern names share one hatch number: darkGrid, lightGrid and mediumGray all give 4. The
// solid and none patterns are absent because ReadFill deals with them before it looks here.
const NamedValue kHatches[] = {
    {"darkHorizontal", 0}, {"darkTrellis", 0}, {"lightHorizontal", 0}, {"darkGray", 1},   {"darkVertical", 1},
    {"gray0625", 1},       {"lightGray", 1},   {"lightVertical", 1},   {"darkUp", 2},     {"gray125", 2},
    {"lightUp", 2},        {"darkDown", 3},    {"lightDown", 3},       {"darkGrid", 4},   {"lightGrid", 4},
    {"mediumGray", 4},     {"lightTrellis", 5},
};

// The numbers double as indices into kLineKinds, so a new style needs a slot there and a wider
// range check in XlsxBorderStyleToLineKind. 0 is left free for an edge without a style.
const NamedValue kBorderStyles[] = {
    {"thin", 1},          {"medium", 2},        {"dashed", 3},         {"dotted", 4},         {"thick", 5},
    {"double", 6},        {"hair", 7},          {"mediumDashed", 8},   {"dashDot", 9},        {"mediumDashDot", 10},
    {"dashDotDot", 11},   {"mediumDashDotDot", 12}, {"slantDashDot", 13},
};

// Indexed by border style number. Kind 5 means that no line is drawn, which is why slot 0 holds
// it; slantDashDot, number 13, gives kind 3, the same as dashDot at 9.
const int32_t kLineKinds[14] = {5, 0, 0, 1, 2, 0, 0, 4, 1, 3, 3, 4, 4, 3};

// An explicit general is 0, which stays distinct from the -1 that XlsxAlignment_InitRecord stores
// for an alignment the file did not give.
const NamedValue kHorizontal[] = {{"center", 2}, {"centerContinuous", 6}, {"distributed", 7}, {"fill", 4},
                                  {"general", 0}, {"justify", 5}, {"left", 1}, {"right", 3}};
const NamedValue kVertical[] = {{"bottom", 2}, {"center", 1}, {"distributed", 4}, {"justify", 3}, {"top", 0}};

// Exact, case-sensitive match. On a miss the output is left as it was, so callers must test the
// result before using the number.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const char* name, int32_t* value) {
  for (const NamedValue& entry : table)
    if (std::strcmp(entry.name, name) == 0) {
      *value = entry.value;
      return true;
    }
  return false;
}

// At most 31 characters, always terminated (the buffers may overlap).
void CopyFace(char* destination, const char* source) {
  // A null source is copied as an empty name.
  const char* from = source ? source : "";
  size_t n = 0;
  while (n < 31 && from[n]) ++n;
  // The length is taken before any byte moves, so overlapping buffers are handled; the destination
  // must hold 32 bytes, 31 characters and the terminator.
  std::memmove(destination, from, n);
  destination[n] = 0;
}

// 1 when the element is present with val absent or true.
int32_t FlagElement(const pugi::xml_node& element) {
  // Callers must check that the element exists first: a missing element also has no val and would
  // count as 1. A bare b element gives 1, one with val="0" gives 0.
  const pugi::xml_attribute val = element.attribute("val");
  return !val || val.as_bool() ? 1 : 0;
}

// Underline is kept as on or off only, so val="double" gives 1 just as a bare u element does. As
// with FlagElement, the caller tests for the element first.
int32_t UnderlineOf(const pugi::xml_node& element) {
  const pugi::xml_attribute val = element.attribute("val");
  return !val || std::strcmp(val.as_string(), "none") != 0 ? 1 : 0;
}

// Font sizes beyond these make no sense in a sheet.
constexpr double kMaxFontPoints = 4096;

// Stores the size in pixels and the height as its rounded negative. 11 points at 96 dots per inch
// is 11 * 96 / 72 = 14.67, so the height becomes -15.
void SetSize(XlsxFont* font, double points, uint32_t resolutionY) {
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
  // with the negative sizes.
  if (!(points >= 0)) points = 0;
  if (points > kMaxFontPoints) points = kMaxFontPoints;
  font->size = points * resolutionY / 72.0;
  font->height = -static_cast<int32_t>(font->size + 0.5);
  font->width = 0;
}

// A missing workbook or a resolution of 0 falls back to 96, so that sizes never collapse to zero
// pixels for want of a resolution.
uint32_t ResolutionY(const XlsxWorkbook* workbook) {
  return workbook && workbook->resolutionY ? workbook->resolutionY : 96;
}

// Counts only direct children of that name and skips others between them. It walks the whole list,
// so call it once per list and not inside a loop.
int32_t ChildCount(const pugi::xml_node& list, const char* name) {
  int32_t n = 0;
  for (pugi::xml_node child = list.child(name); child; child = child.next_sibling(name)) ++n;
  return n;
}

}  // namespace xlsx_style_records_detail

// ---- Record defaults -------------------------------------------------------

void XlsxAlignment_InitRecord(XlsxAlignment* alignment) {
  std::memset(alignment, 0, sizeof *alignment);
  // -1 marks an alignment not given. XlsxAlignment_Read overwrites it only when it recognises the
  // name.
  alignment->horizontal = -1;
  alignment->vertical = -1;
}

void XlsxBorder_InitRecord(XlsxBorder* border) {
  // Each side holds an allocated styleName that this clears without freeing, so use it on fresh
  // storage, not on a border that has already been read.
  std::memset(border, 0, sizeof *border);
  // Agrees with the sides set up below: with each of them at kind 5, nothing is visible until
  // XlsxBorder::Read finds a line.
  border->noVisibleEdge = 1;
  for (XlsxBorderSide& side : border->edges) {
    side.lineKind = 5;
    side.color = 0xFF000000u;
  }
}

// Sets up the whole differential format, not just its border. Its numberFormat and the border's
// style names are cleared without being freed, so the record must not own any strings yet.
void XlsxBorder_Init(XlsxDxf* dxf) {
  std::memset(dxf, 0, sizeof *dxf);
  XlsxAlignment_InitRecord(&dxf->alignment);
  XlsxBorder_InitRecord(&dxf->border);
  // Undoes the 1 that XlsxBorder_InitRecord just stored, so the order of these two steps matters.
  // In a differential format the flag becomes 1 only when XlsxBorder::Read has looked at the edges
  // and found no line.
  dxf->border.noVisibleEdge = 0;
  dxf->font.font.color = 0xFF000000u;
}

void XlsxCellFormat_InitRecord(XlsxCellFormat* format) {
  std::memset(format, 0, sizeof *format);
  // These four count as applied unless the xf element says otherwise; applyFont and
  // applyProtection stay 0 until the file sets them.
  format->applyAlignment = format->applyBorder = format->applyFill = format->applyNumberFormat = 1;
  // 0 is a valid index, so an absent id needs -1. HasVisibleBorder and IsPlainStyle treat a
  // negative id as no border or no fill.
  format->borderId = format->fillId = format->fontId = format->numFmtId = format->parentId = -1;
  XlsxAlignment_InitRecord(&format->alignment);
}

// Gives a complete font, 11 point Calibri in regular weight and black. XlsxFont_Read takes face
// and size from it when neither the file nor the caller supplies them.
void XlsxFont_InitDefault(XlsxFont* font, uint32_t resolutionY) {
  std::memset(font, 0, sizeof *font);
  xlsx_style_records_detail::CopyFace(font->faceName, "Calibri");
  xlsx_style_records_detail::SetSize(font, 11, resolutionY ? resolutionY : 96);
  font->weight = 400;
  font->charset = 1;
  font->color = 0xFF000000u;
}

// ---- Fills -------------------------------------------------------------------

void XlsxWorkbook::ReadFill(const pugi::xml_node& fillElement, XlsxFill* fill, int32_t differential) const {
  using namespace xlsx_style_records_detail;
  // Depending on the branch, color or backgroundColor may keep its earlier value, so the caller
  // should pass an initialised fill. Here only the kind changes.
  if (!fillElement) {
    fill->kind = kFillNone;
    return;
  }
  // A gradient is reduced to one solid colour, that of its first stop.
  if (pugi::xml_node gradient = fillElement.child("gradientFill")) {
    fill->kind = kFillSolid;
    fill->color = ReadColor(gradient.child("stop").child("color"));
    return;
  }
  const pugi::xml_node pattern = fillElement.child("patternFill");
  if (!pattern) return;
  const pugi::xml_node fg = pattern.child("fgColor"), bg = pattern.child("bgColor");
  const pugi::xml_attribute type = pattern.attribute("patternType");
  // Without a patternType the fill counts as solid when it names a colour, the foreground being
  // preferred. backgroundColor is not touched on this path.
  if (!type) {
    if (fg) {
      fill->kind = kFillSolid;
      fill->color = ReadColor(fg);
    } else if (bg) {
      fill->kind = kFillSolid;
      fill->color = ReadColor(bg);
    } else {
      fill->kind = kFillNone;
    }
    return;
  }
  const char* name = type.as_string();
  if (std::strcmp(name, "solid") == 0) {
    fill->kind = kFillSolid;
    const uint32_t fgColor = ReadColor(fg), bgColor = ReadColor(bg);
    fill->backgroundColor = bgColor;
    // With only one of the two colours present, that one is shown; the choice between two present
    // colours follows below.
    fill->color = fg ? fgColor : bgColor;
    if (fg && bg) {
      const bool fgAuto = fg.attribute("auto").as_bool();
      const bool fgIndexed = fg.attribute("indexed"), bgIndexed = bg.attribute("indexed");
      const bool bgAutoPresent = bg.attribute("auto");
      if (differential == 0) {
        // In a cell's own fill the two colours swap when the foreground is automatic, when it
        // alone is indexed and the background has no auto attribute, or when the background has a
        // tint. An indexed foreground over an rgb background therefore shows the rgb colour.
        const bool exchange = fgAuto || (fgIndexed && !bgIndexed && !bgAutoPresent) || bg.attribute("tint");
        if (exchange) {
          fill->color = bgColor;
          fill->backgroundColor = fgColor;
        }
      } else {
        // A differential fill leans towards the background: two rgb colours show the background,
        // while an rgb foreground over an indexed background keeps the foreground. backgroundColor
        // is not exchanged here.
        const bool useBg = fgAuto || (fgIndexed && !bgIndexed) || (!fgIndexed && !bgIndexed && !bgAutoPresent);
        fill->color = useBg ? bgColor : fgColor;
      }
    }
    return;
  }
  if (std::strcmp(name, "none") == 0 || std::strcmp(name, "None") == 0) {
    fill->kind = kFillNone;
    fill->color = 0;
    return;
  }
  // Set before the name is looked up, so an unknown pattern name still changes the background
  // while kind, color and hatch keep their earlier values.
  fill->backgroundColor = ReadColor(bg);
  int32_t hatch = 0;
  if (Lookup(kHatches, name, &hatch)) {
    fill->kind = kFillPattern;
    fill->color = ReadColor(fg);
    fill->hatch = hatch;
  }
}

// ---- Borders -----------------------------------------------------------------

int XlsxBorderStyleToLineKind(int32_t style) {
  // 0 and any number outside 1 to 13 give 5, no line, which also keeps the table index in bounds.
  return style >= 1 && style <= 13 ? xlsx_style_records_detail::kLineKinds[style] : 5;
}

int XlsxBorderSide::Read(XlsxBorderSide* side, const pugi::xml_node& element, const XlsxWorkbook* workbook) {
  using namespace xlsx_style_records_detail;
  if (!side) return VK_ERR_INVALID_PARAMETER;
  // An edge missing from the file is not an error and leaves the side as it was, so reading can be
  // layered over existing values.
  if (!element) return VK_SUCCESS;
  try {
    const pugi::xml_attribute style = element.attribute("style");
    if (!style) {
      // Without a style attribute, a side that has no line needs no colour. One that already has a
      // line goes on to take the new colour.
      if (side->lineKind == 5) return VK_SUCCESS;
    } else {
      // The side owns this string. The previous one is freed first so that reading into the same
      // side again does not leak it.
      XlsxStrFree(&side->styleName);
      side->styleName = XlsxStrDup(style.as_string());
      if (!side->styleName) return VK_ERR_NO_MEMORY;
      int32_t number = 0;
      if (!*side->styleName) {
        side->style = 0;
        side->lineKind = 5;
        return VK_SUCCESS;
      }
      if (Lookup(kBorderStyles, side->styleName, &number)) {
        side->style = number;
        side->lineKind = kLineKinds[number];
      } else {
        // A name not in the table, such as none, keeps the style number the side already had and
        // derives the kind from that. On a fresh side the number is 0, so the kind is 5 and the
        // colour is skipped.
        side->lineKind = XlsxBorderStyleToLineKind(side->style);
        if (side->lineKind == 5) return VK_SUCCESS;
      }
    }
    const pugi::xml_node color = element.child("color");
    // An automatic colour keeps the one already stored, opaque black after XlsxBorder_InitRecord.
    if (color && !color.attribute("auto").as_bool() && workbook) side->color = workbook->ReadColor(color);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsxBorder::Read(XlsxBorder* border, const pugi::xml_node& element, const XlsxWorkbook* workbook) {
  if (!border) return VK_ERR_INVALID_PARAMETER;
  if (pugi::xml_attribute a = element.attribute("diagonalDown")) border->diagonalDown = a.as_bool() ? 1 : 0;
  if (pugi::xml_attribute a = element.attribute("diagonalUp")) border->diagonalUp = a.as_bool() ? 1 : 0;
  if (pugi::xml_attribute a = element.attribute("outline")) border->outline = a.as_bool() ? 1 : 0;
  // The order must match the edge indices, since position i here is read into edges[i] and the
  // code below picks sides by constants such as kEdgeTop.
  static const char* const kEdges[kEdgeCount] = {"left", "right", "top", "bottom", "diagonal", "horizontal",
                                                 "vertical"};
  for (int i = 0; i < kEdgeCount; ++i) {
    const int status = XlsxBorderSide::Read(&border->edges[i], element.child(kEdges[i]), workbook);
    if (status != VK_SUCCESS) return status;
  }
  // Worked out from the edges after reading, so it also counts lines that were there before this
  // element was read.
  bool none = true;
  for (const XlsxBorderSide& side : border->edges) none = none && side.lineKind == 5;
  border->noVisibleEdge = none ? 1 : 0;
  // Compares style numbers only, not colours, and four edges without a style do not count as
  // equal. The flag is set but not reset here, so the border should start from an initialised
  // record.
  const int32_t top = border->edges[kEdgeTop].style;
  if (top != 0 && top == border->edges[kEdgeBottom].style && top == border->edges[kEdgeLeft].style &&
      top == border->edges[kEdgeRight].style)
    border->fourEqualEdges = 1;
  return VK_SUCCESS;
}

// ---- Alignment ---------------------------------------------------------------

int XlsxAlignment_Read(XlsxAlignment* alignment, const pugi::xml_node& element) {
  using namespace xlsx_style_records_detail;
  // Alignment is optional, so a missing element or record counts as success; XlsxReadCellFormats
  // relies on this by passing the child without testing it.
  if (!alignment || !element) return VK_SUCCESS;
  int32_t value = 0;
  // An unrecognised name leaves the earlier value in place, which is -1 on a fresh record.
  if (pugi::xml_attribute a = element.attribute("horizontal"))
    if (Lookup(kHorizontal, a.as_string(), &value)) alignment->horizontal = value;
  if (pugi::xml_attribute a = element.attribute("vertical"))
    if (Lookup(kVertical, a.as_string(), &value)) alignment->vertical = value;
  if (pugi::xml_attribute a = element.attribute("readingOrder")) alignment->readingOrder = a.as_int();
  if (pugi::xml_attribute a = element.attribute("indent")) alignment->indent = a.as_uint();
  if (pugi::xml_attribute a = element.attribute("relativeIndent")) alignment->relativeIndent = a.as_int();
  if (pugi::xml_attribute a = element.attribute("textRotation")) alignment->textRotation = a.as_uint();
  if (pugi::xml_attribute a = element.attribute("justifyLastLine")) alignment->justifyLastLine = a.as_bool();
  if (pugi::xml_attribute a = element.attribute("shrinkToFit")) alignment->shrinkToFit = a.as_bool();
  if (pugi::xml_attribute a = element.attribute("wrapText")) alignment->wrapText = a.as_bool();
  return VK_SUCCESS;
}

// ---- Fonts -------------------------------------------------------------------

void XlsxFont_Copy(XlsxFont* destination, const XlsxFont* source) {
  if (!destination || !source) return;
  // memmove allows source and destination to be the same font. The terminator written afterwards
  // bounds the face name even if the source had none.
  std::memmove(destination, source, sizeof *destination);
  destination->faceName[31] = 0;
}

void XlsxFont_Assign(XlsxFont* destination, const XlsxFont* source) {
  if (destination != source) XlsxFont_Copy(destination, source);
}

int XlsxFont_Read(XlsxFont* font, const XlsxWorkbook* workbook, const pugi::xml_node& element,
                  int32_t useBuiltInDefault, const XlsxFont* defaultFont) {
  using namespace xlsx_style_records_detail;
  // Face, size, weight and charset are written on each successful read, but colour, italic,
  // strikeout, underline and family only when their element is present. The caller should
  // therefore initialise the font first.
  if (!font) return VK_ERR_INVALID_PARAMETER;
  const uint32_t resolution = ResolutionY(workbook);
  XlsxFont builtIn;
  XlsxFont_InitDefault(&builtIn, resolution);
  // The base supplies only the face and the size. The caller's default is used unless it is null
  // or the built-in one is asked for.
  const XlsxFont& base = defaultFont && !useBuiltInDefault ? *defaultFont : builtIn;
  try {
    if (pugi::xml_node color = element.child("color")) font->color = workbook ? workbook->ReadColor(color) : 0xFF000000u;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
  pugi::xml_node face = element.child("name");
  if (!face) face = element.child("rFont");
  const pugi::xml_attribute faceValue = face.attribute("val");
  CopyFace(font->faceName, faceValue ? faceValue.as_string() : base.faceName);
  const pugi::xml_attribute size = element.child("sz").attribute("val");
  if (size) {
    SetSize(font, size.as_double(), resolution);
  } else {
    font->size = base.size;
    // The base size is already in pixels, so it is rounded as it stands; passing it through
    // SetSize would scale it by the resolution a second time.
    font->height = -static_cast<int32_t>(base.size + 0.5);
    font->width = 0;
  }
  // A font of the theme's scheme takes the theme's face.
  const char* scheme = element.child("scheme").attribute("val").as_string();
  // Runs after the name was copied, so the theme's face replaces it. The second letter tells major
  // from minor, and the temporary buffer keeps the named face intact when the theme has none to
  // give.
  if (std::strcmp(scheme, "minor") == 0 || std::strcmp(scheme, "major") == 0) {
    char themed[sizeof font->faceName];
    if (XlsxWorkbook_ThemeFontFace(workbook, scheme[1] == 'a' ? 1 : 0, themed, sizeof themed))
      CopyFace(font->faceName, themed);
  }
  const pugi::xml_node bold = element.child("b");
  font->weight = bold && FlagElement(bold) ? 700 : 400;
  const pugi::xml_attribute charset = element.child("charset").attribute("val");
  font->charset = charset ? static_cast<uint8_t>(charset.as_int()) : 1;
  if (pugi::xml_node italic = element.child("i")) font->italic = static_cast<uint8_t>(FlagElement(italic));
  if (pugi::xml_node strike = element.child("strike")) font->strikeout = static_cast<uint8_t>(FlagElement(strike));
  if (pugi::xml_node underline = element.child("u")) font->underline = static_cast<uint8_t>(UnderlineOf(underline));
  if (pugi::xml_node family = element.child("family"))
    font->pitchAndFamily = static_cast<uint8_t>(family.attribute("val").as_int());
  return VK_SUCCESS;
}

void XlsxReadDefaultFont(const pugi::xml_node& element, XlsxFont* font, double* sizePoints) {
  using namespace xlsx_style_records_detail;
  // The size goes out in points and the font's own size, height and colour are not touched, so the
  // caller has to set them. It is 0 when the file gives no size, and a null font asks for the size
  // alone.
  if (sizePoints) *sizePoints = element.child("sz").attribute("val").as_double();
  if (!font) return;
  const pugi::xml_node bold = element.child("b");
  font->weight = bold && FlagElement(bold) ? 700 : 400;
  const pugi::xml_attribute charset = element.child("charset").attribute("val");
  font->charset = charset ? static_cast<uint8_t>(charset.as_int()) : 1;
  const pugi::xml_node italic = element.child("i"), strike = element.child("strike"), underline = element.child("u");
  // Unlike XlsxFont_Read, a missing element resets the property here instead of leaving the
  // earlier value.
  font->italic = italic ? static_cast<uint8_t>(FlagElement(italic)) : 0;
  font->strikeout = strike ? static_cast<uint8_t>(FlagElement(strike)) : 0;
  font->underline = underline ? static_cast<uint8_t>(UnderlineOf(underline)) : 0;
  font->pitchAndFamily = static_cast<uint8_t>(element.child("family").attribute("val").as_int());
  CopyFace(font->faceName, element.child("name").attribute("val").as_string());
  font->width = 0;
}

int XlsxDxfFont::Read(XlsxDxfFont* dxfFont, const XlsxWorkbook* workbook, const pugi::xml_node& element) {
  using namespace xlsx_style_records_detail;
  if (!dxfFont || !element) return VK_ERR_INVALID_PARAMETER;
  XlsxFont& font = dxfFont->font;
  try {
    // Each property that is found also sets its flag, and ApplyTo copies only flagged ones. That
    // is how a differential font changes some properties and leaves the rest of the cell's font
    // alone.
    if (pugi::xml_node color = element.child("color")) {
      font.color = workbook ? workbook->ReadColor(color) : 0xFF000000u;
      dxfFont->flags |= kDxfFontColor;
    }
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
  pugi::xml_node face = element.child("name");
  if (!face) face = element.child("rFont");
  if (pugi::xml_attribute val = face.attribute("val")) {
    CopyFace(font.faceName, val.as_string());
    dxfFont->flags |= kDxfFontName;
  }
  if (pugi::xml_attribute val = element.child("sz").attribute("val")) {
    SetSize(&font, val.as_double(), ResolutionY(workbook));
    dxfFont->flags |= kDxfFontSize;
  }
  if (pugi::xml_node bold = element.child("b")) {
    // An explicit val="0" stores 400 and still sets the flag, so the format can turn bold off as
    // well as on.
    font.weight = FlagElement(bold) ? 700 : 400;
    dxfFont->flags |= kDxfFontWeight;
  }
  if (pugi::xml_node italic = element.child("i")) {
    font.italic = static_cast<uint8_t>(FlagElement(italic));
    dxfFont->flags |= kDxfFontItalic;
  }
  if (pugi::xml_node strike = element.child("strike")) {
    font.strikeout = static_cast<uint8_t>(FlagElement(strike));
    dxfFont->flags |= kDxfFontStrike;
  }
  if (pugi::xml_node underline = element.child("u")) {
    font.underline = static_cast<uint8_t>(UnderlineOf(underline));
    dxfFont->flags |= kDxfFontUnderline;
  }
  if (pugi::xml_attribute val = element.child("charset").attribute("val")) {
    font.charset = static_cast<uint8_t>(val.as_int());
    dxfFont->flags |= kDxfFontCharset;
  }
  if (pugi::xml_attribute val = element.child("family").attribute("val")) {
    font.pitchAndFamily = static_cast<uint8_t>(val.as_int());
    dxfFont->flags |= kDxfFontFamily;
  }
  return VK_SUCCESS;
}

void XlsxDxfFont::ApplyTo(const XlsxDxfFont* dxfFont, XlsxFont* font, int32_t withColor) {
  using namespace xlsx_style_records_detail;
  if (!dxfFont || !font) return;
  const XlsxFont& from = dxfFont->font;
  const uint16_t flags = dxfFont->flags;
  // The caller can keep the font's present colour by passing 0 for withColor, even when the format
  // has one.
  if ((flags & kDxfFontColor) && withColor) font->color = from.color;
  if (flags & kDxfFontName) CopyFace(font->faceName, from.faceName);
  if (flags & kDxfFontSize) {
    // Size and height go together because SetSize derived one from the other; copying only one
    // would leave the font inconsistent.
    font->size = from.size;
    font->height = from.height;
  }
  if (flags & kDxfFontWeight) font->weight = from.weight;
  if (flags & kDxfFontItalic) font->italic = from.italic;
  if (flags & kDxfFontStrike) font->strikeout = from.strikeout;
  if (flags & kDxfFontUnderline) font->underline = from.underline;
  if (flags & kDxfFontCharset) font->charset = from.charset;
  if (flags & kDxfFontFamily) font->pitchAndFamily = from.pitchAndFamily;
}

// ---- Cell formats and differential formats -----------------------------------

int VuviVodurezeduzov::XlsxReadCellFormats(StyleSheet* sheet, const XlsxWorkbook* workbook, const pugi::xml_node& list,
                                           int32_t styleFormats) {
  using namespace xlsx_style_records_detail;
  if (!sheet || !list) return VK_ERR_INVALID_PARAMETER;
  try {
    const int32_t children = ChildCount(list, "xf");
    const pugi::xml_attribute countAttribute = list.attribute("count");
    int64_t count = countAttribute ? countAttribute.as_llong() : children;
    // A count of zero or less returns before anything is freed, so formats read earlier stay in
    // place.
    if (count <= 0) return VK_SUCCESS;
    // The file's count never sizes more than the records present, plus slack.
    if (count > static_cast<int64_t>(children) + kCountSlack) count = static_cast<int64_t>(children) + kCountSlack;
    // References to the chosen array and its count, so the code below fills either list without
    // being written twice.
    XlsxCellFormat*& formats = styleFormats ? sheet->cellStyleFormats : sheet->cellFormats;
    int32_t& formatCount = styleFormats ? sheet->cellStyleFormatCount : sheet->cellFormatCount;
    XlsxArray_Free(VK_SRC, &formats);
    formatCount = static_cast<int32_t>(count);
    formats = XlsxArray_New<XlsxCellFormat>(VK_SRC, static_cast<size_t>(count));
    if (!formats) return VK_ERR_NO_MEMORY;
    // Each record gets its defaults before reading, because the count may exceed the children
    // present and the surplus records are never visited by the loop below.
    for (int32_t i = 0; i < formatCount; ++i) XlsxCellFormat_InitRecord(&formats[i]);
    int32_t i = 0;
    // Stops at whichever ends first: a count of 2 with 5 xf children reads two and ignores the
    // rest.
    for (pugi::xml_node xf = list.child("xf"); xf && i < formatCount; xf = xf.next_sibling("xf"), ++i) {
      XlsxCellFormat& f = formats[i];
      struct {
        const char* name;
        int32_t* field;
      } const flags[] = {{"applyAlignment", &f.applyAlignment}, {"applyBorder", &f.applyBorder},
                         {"applyFill", &f.applyFill},           {"applyFont", &f.applyFont},
                         {"applyNumberFormat", &f.applyNumberFormat}, {"applyProtection", &f.applyProtection},
                         {"pivotButton", &f.pivotButton},       {"quotePrefix", &f.quotePrefix}};
      // Only attributes that are present overwrite a field, so the defaults from
      // XlsxCellFormat_InitRecord stand for the others.
      for (const auto& flag : flags)
        if (pugi::xml_attribute a = xf.attribute(flag.name)) *flag.field = a.as_bool() ? 1 : 0;
      const struct {
        const char* name;
        int32_t* field;
      } ids[] = {{"borderId", &f.borderId}, {"fillId", &f.fillId}, {"fontId", &f.fontId},
                 {"numFmtId", &f.numFmtId}, {"xfId", &f.parentId}};
      for (const auto& id : ids)
        if (pugi::xml_attribute a = xf.attribute(id.name)) *id.field = a.as_int();
      const int status = XlsxAlignment_Read(&f.alignment, xf.child("alignment"));
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsxDxf::Read(XlsxDxf* dxf, const XlsxWorkbook* workbook, const pugi::xml_node& element) {
  if (!dxf || !element) return VK_ERR_INVALID_PARAMETER;
  if (pugi::xml_node alignment = element.child("alignment")) {
    XlsxAlignment_Read(&dxf->alignment, alignment);
    dxf->flags |= kDxfAlignment;
  }
  if (pugi::xml_node border = element.child("border")) {
    const int status = XlsxBorder::Read(&dxf->border, border, workbook);
    if (status != VK_SUCCESS) return status;
    // The flag is set only after the border was read without error, so a flagged part is a
    // complete one.
    dxf->flags |= kDxfBorder;
  }
  if (pugi::xml_node fill = element.child("fill")) {
    if (workbook) workbook->ReadFill(fill, &dxf->fill, 1);
    // A background of 0 counts as not set and takes the main colour. For a pattern fill the next
    // step may still override it.
    if (dxf->fill.backgroundColor == 0) dxf->fill.backgroundColor = dxf->fill.color;
    if (pugi::xml_node pattern = fill.child("patternFill")) {
      const pugi::xml_node bg = pattern.child("bgColor");
      // With no background colour, or an automatic one, the background becomes opaque white
      // whatever ReadFill stored; fill.color keeps its value.
      if (!bg || bg.attribute("auto").as_bool()) dxf->fill.backgroundColor = 0xFFFFFFFFu;
    }
    dxf->flags |= kDxfFill;
  }
  if (pugi::xml_node font = element.child("font")) {
    const int status = XlsxDxfFont::Read(&dxf->font, workbook, font);
    if (status != VK_SUCCESS) return status;
    dxf->flags |= kDxfFont;
  }
  if (pugi::xml_attribute code = element.child("numFmt").attribute("formatCode")) {
    XlsxStrFree(&dxf->numberFormat);
    dxf->numberFormat = XlsxStrDup(code.as_string());
    if (!dxf->numberFormat) return VK_ERR_NO_MEMORY;
    dxf->flags |= kDxfNumberFormat;
  }
  return VK_SUCCESS;
}

// ---- Per-cell lookups ----------------------------------------------------------

const char* VuviVodurezeduzov::StyleSheet::GetNumberFormat(const XlsxWorkbook* workbook,
                                                           const XlsxCellStyleRef& cell) const {
  // The first format found wins, in the order differential format, table style, then the cell's
  // own format. The flag and the string are both tested, so a format that only changes a font
  // falls through to the next.
  if (const XlsxDxf* dxf = Dxf(cell.dxfIndex, false))
    if ((dxf->flags & kDxfNumberFormat) && dxf->numberFormat) return dxf->numberFormat;
  if (cell.tableDxf && (cell.tableDxf->flags & kDxfNumberFormat) && cell.tableDxf->numberFormat)
    return cell.tableDxf->numberFormat;
  if (!cellFormats || cell.styleIndex < 0 || cell.styleIndex >= cellFormatCount) return "General";
  ReaderWriterLock* lock = workbook ? workbook->lock : nullptr;
  RwLockGuard hold;
  // If the read lock cannot be taken the map is not searched, and the cell is shown as General
  // instead of failing.
  if (lock && hold.AcquireRead(lock) != VK_SUCCESS) return "General";
  const auto found = numberFormats.find(cellFormats[cell.styleIndex].numFmtId);
  return found != numberFormats.end() && found->second ? found->second : "General";
}

int VuviVodurezeduzov::StyleSheet::HasVisibleBorder(int32_t index) const {
  if (!cellFormats || cellFormatCount < 1) return 0;
  // An index outside the list falls back to record 0: with 10 formats, index 12 uses the first. A
  // border id past the end does the same below, while a negative one means no border.
  const XlsxCellFormat& format = cellFormats[index >= 0 && index < cellFormatCount ? index : 0];
  if (!format.applyBorder || format.borderId < 0 || !borders || borderCount < 1) return 0;
  return borders[format.borderId < borderCount ? format.borderId : 0].noVisibleEdge == 0 ? 1 : 0;
}

int VuviVodurezeduzov::StyleSheet::IsPlainStyle(int32_t index, int32_t differential, uint32_t backgroundColor) const {
  if (!cellFormats || cellFormatCount < 1) return 1;
  const XlsxCellFormat& format = cellFormats[index >= 0 && index < cellFormatCount ? index : 0];
  // Any visible border rules out a plain style, whatever the fill is.
  if (HasVisibleBorder(index)) return 0;
  if (!format.applyFill || format.fillId < 0 || !fills || fillCount < 1) return 1;
  const XlsxFill& fill = fills[format.fillId < fillCount ? format.fillId : 0];
  if (fill.kind == kFillNone) return 1;
  // A solid fill in the background colour looks the same as no fill, so it is plain, except when a
  // differential format is in play. Pattern fills are never plain.
  return fill.kind == kFillSolid && fill.color == backgroundColor && differential == 0 ? 1 : 0;
}

void XlsxShapeText::MakeFont(const XlsxWorkbook* workbook, const DrawFontDesc* source, DrawFontDesc* out,
                             double zoom) {
  // The output is cleared before the source is read, so the two must not be the same object. With
  // a null source the caller gets an all-zero description.
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!source) return;
  double points = 0;
  if (workbook && workbook->sheets && workbook->currentSheet >= 0 && workbook->currentSheet < workbook->sheetCount)
    points = workbook->sheets[workbook->currentSheet].defaultFontPoints;
  // Points are 1/72 inch (20 twentieths over 1440); a size outside the
  // font records' range is not made into a huge font.
  if (!(points > 0 && points <= 409)) points = 11;
  // Zoom is a factor, not a percentage. Zero, negative, NaN or values above 400 become 1.
  if (!(zoom > 0 && zoom <= 400)) zoom = 1;
  // At zoom 1.5, 96 dots per inch and 11 points this is 1.5 * 96 * 11 / 72 = 22 pixels, so
  // logHeight is -22. The source's own height plays no part.
  const double pixels = zoom * xlsx_style_records_detail::ResolutionY(workbook) * points / 72.0;
  out->height = pixels;
  out->logHeight = -static_cast<int32_t>(pixels + 0.5);
  out->averageWidth = source->averageWidth;
  out->weight = source->weight;
  out->italic = source->italic;
  out->underline = source->underline;
  out->strikeout = source->strikeout;
  out->charSet = source->charSet;
  out->pitchAndFamily = source->pitchAndFamily;
  std::memcpy(out->faceName, source->faceName, sizeof out->faceName);
  // Guarantees a terminator even when the source name fills its whole buffer.
  out->faceName[sizeof out->faceName - 1] = 0;
}
