// VML style texts, booleans, text paths, gradient and picture fills and
// border elements read into the shape records.
#include <strings.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTool.h"
#include "DocxValueTables.h"
#include "DocxVml.h"
#include "DrawText.h"
#include "vkstatus.h"

namespace docx_vml_style_detail {

// One "name:value" of a style text; name and value point into the text.
struct VmlDeclaration {
  // Neither part is terminated, so the lengths must be used with them. Both pointers are valid
  // only as long as the style text itself.
  const char* name;
  size_t nameLength;
  const char* value;
  size_t valueLength;
};

// The next declaration from *at: false at the end or at one that lacks a
// name or a value (reading stops there).
bool NextVmlDeclaration(const char** at, VmlDeclaration* out) {
  // Cuts the text in place without allocating. *at moves on only on success, to the character
  // after the semicolon or to the terminator.
  const char* p = *at;
  if (!p || !*p) return false;
  const char* colon = std::strchr(p, ':');
  const char* semicolon = std::strchr(p, ';');
  // Three malformed forms stop the reading: no colon left, a semicolon before the colon
  // ("bold;width:5"), and an empty name (":5").
  if (!colon || (semicolon && semicolon < colon) || colon == p) return false;
  const char* value = colon + 1;
  const char* end = std::strchr(value, ';');
  if (!end) end = value + std::strlen(value);
  // An empty value also stops it, so in "width:;height:5" the height is never reached.
  if (end == value) return false;
  out->name = p;
  out->nameLength = static_cast<size_t>(colon - p);
  out->value = value;
  out->valueLength = static_cast<size_t>(end - value);
  *at = *end ? end + 1 : end;
  return true;
}

// The lengths are compared first because the name is not terminated; a bare prefix comparison
// would let "top" match a longer name.
bool NameIs(const VmlDeclaration& d, const char* name) {
  return std::strlen(name) == d.nameLength && strncasecmp(d.name, name, d.nameLength) == 0;
}

// The value as a terminated text of at most capacity - 1 characters.
void CopyVmlValue(const VmlDeclaration& d, size_t skip, char* out, size_t capacity) {
  // Skipping more than the value holds gives an empty text instead of an underflowing size. The
  // capacity must be at least 1, as the terminator is always written.
  size_t n = d.valueLength > skip ? d.valueLength - skip : 0;
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, d.value + skip, n);
  out[n] = 0;
}

// Values compared without regard to case (exact = 0) or exactly.
bool ValueIs(const VmlDeclaration& d, const char* text, bool exact = false) {
  if (std::strlen(text) != d.valueLength) return false;
  return exact ? std::strncmp(d.value, text, d.valueLength) == 0 : strncasecmp(d.value, text, d.valueLength) == 0;
}

// The length parser needs terminated text, hence the copy. A non-finite result becomes 0, so
// callers can compute with it directly.
double VmlLengthOf(const DocxDocument* document, const VmlDeclaration& d) {
  char text[kDocxVmlTextCapacity];
  CopyVmlValue(d, 0, text, sizeof text);
  const double v = DocxDrawing_ParseVmlLength(document, text);
  return std::isfinite(v) ? v : 0;
}

int64_t VmlIntegerOf(const VmlDeclaration& d) {
  // 32 characters hold any 64-bit number with its sign. Reading stops at the first non-digit, so
  // "12abc" gives 12.
  char text[32];
  CopyVmlValue(d, 0, text, sizeof text);
  return std::strtoll(text, nullptr, 10);  // saturates at the int64 bounds
}

double ResolutionOfDocument(const DocxDocument* document) {
  return document && document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

void CopyAttribute(pugi::xml_node node, const char* name, char* out, size_t capacity) {
  pugi::xml_attribute a = node.attribute(name);
  // A missing attribute keeps what the caller already had in the buffer.
  if (!a) return;
  std::strncpy(out, a.value(), capacity - 1);
  // strncpy adds no terminator when the text fills the buffer, so one is written explicitly.
  out[capacity - 1] = 0;
}

}  // namespace docx_vml_style_detail

void DocxVmlShapeProps::Init(DocxVmlShapeProps* props) {
  if (!props) return;
  // Zero is a meaningful default for most fields: in-flow position, text-relative vertical
  // placement, z-index 0. The lines below set those whose default is not zero.
  std::memset(props, 0, sizeof *props);
  props->visible = 1;
  props->horizontalRelative = 2;
  // Neither of the kinds that a w10:wrap element can set (0 and 2), so an unset wrap stays
  // distinguishable.
  props->wrapKind = 4;
  std::strcpy(props->textAnchor, "top");
}

void DocxShapeTextFormat::Init(DocxShapeTextFormat* format) {
  if (!format) return;
  std::memset(format, 0, sizeof *format);
  // 400 is the normal font weight, the same value that "font-weight:normal" stores.
  format->weight = 400;
  format->spacing = 100;
  std::strcpy(format->align, "left");
}

int32_t DocxVml_ParseBool(const char* text) {
  // Null is false, and the comparison is exact: "True" is accepted while "TRUE" and "T" are not.
  if (!text) return 0;
  return std::strcmp(text, "t") == 0 || std::strcmp(text, "true") == 0 || std::strcmp(text, "True") == 0 ||
         std::strcmp(text, "1") == 0;
}

// Applies the declarations in order, so a repeated name overrides the earlier one and unknown
// names are ignored. Fields that are not named keep their values, so the record must be
// initialised beforehand. Percent sizes are only collected in the loop and turned into lengths
// after it, because the matching "relative" entry may come later in the text.
int DocxVml_ParseStyle(DocxDocument* document, DocxFlowContext* flow, const char* style,
                       pugi::xml_node_struct* element, DocxVmlShapeProps* props, int32_t textBoxMode,
                       DocxDrawingObject* object) {
  using namespace docx_vml_style_detail;
  (void)flow, (void)element, (void)textBoxMode, (void)object;
  if (!props) return VK_ERR_INVALID_PARAMETER;
  if (!style) return VK_SUCCESS;
  const bool marginal = document && (document->partKind == 1 || document->partKind == 2);
  const bool inCell = document && document->inTableCell;
  // Only percent sizes that follow "mso-wrap-style:none" are dropped; one that stood before it has
  // already been stored.
  bool wrapNoneSeen = false;
  const char* at = style;
  VmlDeclaration d;
  while (NextVmlDeclaration(&at, &d)) {
    struct LengthField {
      const char* name;
      double DocxVmlShapeProps::*field;
    };
    // Plain lengths share one table of member pointers, so a new length property needs just a row.
    // "rotation" and "mso-rotate" write the same field, and the later one in the text wins.
    static const LengthField kLengths[] = {
        {"height", &DocxVmlShapeProps::height},
        {"width", &DocxVmlShapeProps::width},
        {"top", &DocxVmlShapeProps::top},
        {"left", &DocxVmlShapeProps::left},
        {"margin-top", &DocxVmlShapeProps::marginTop},
        {"margin-left", &DocxVmlShapeProps::marginLeft},
        {"rotation", &DocxVmlShapeProps::rotation},
        {"mso-rotate", &DocxVmlShapeProps::rotation},
        {"mso-wrap-distance-left", &DocxVmlShapeProps::wrapDistLeft},
        {"mso-wrap-distance-right", &DocxVmlShapeProps::wrapDistRight},
        {"mso-wrap-distance-top", &DocxVmlShapeProps::wrapDistTop},
        {"mso-wrap-distance-bottom", &DocxVmlShapeProps::wrapDistBottom},
    };
    bool done = false;
    for (const LengthField& f : kLengths)
      if (NameIs(d, f.name)) {
        props->*(f.field) = VmlLengthOf(document, d);
        done = true;
        break;
      }
    if (done) continue;
    if (NameIs(d, "visibility")) {
      props->visible = ValueIs(d, "hidden") ? 0 : 1;
    } else if (NameIs(d, "position")) {
      // 1 is absolute, 2 relative, and any other word means in the text flow (0). The drawing
      // handlers branch on these numbers.
      props->position = ValueIs(d, "absolute") ? 1 : ValueIs(d, "relative") ? 2 : 0;
    } else if (NameIs(d, "mso-position-horizontal") || NameIs(d, "mso-position-vertical")) {
      // The index in the table is the stored code, so the order of the entries matters: "center"
      // gives 2, which the handlers test for centring. An unknown word leaves the former code.
      static const char* const kAligns[] = {"absolute", "left", "center", "right", "inside", "outside"};
      static const char* const kVAligns[] = {"absolute", "top", "center", "bottom", "inside", "outside"};
      const bool horizontal = NameIs(d, "mso-position-horizontal");
      for (int32_t i = 0; i < 6; ++i)
        if (ValueIs(d, horizontal ? kAligns[i] : kVAligns[i])) (horizontal ? props->horizontalAlign : props->verticalAlign) = i;
    } else if (NameIs(d, "mso-position-horizontal-relative")) {
      // The codes select the origin used for placement: 0 text, 1 page, 2 margin, 3 character. The
      // right margin area is kept as margin plus a flag, and an unknown word changes nothing.
      if (ValueIs(d, "text")) props->horizontalRelative = 0;
      else if (ValueIs(d, "page")) props->horizontalRelative = 1;
      else if (ValueIs(d, "margin")) props->horizontalRelative = 2;
      else if (ValueIs(d, "char")) props->horizontalRelative = 3;
      else if (ValueIs(d, "right-margin-area")) props->horizontalRelative = 2, props->rightMarginArea = 1;
    } else if (NameIs(d, "mso-position-vertical-relative")) {
      if (ValueIs(d, "text")) props->verticalRelative = 0;
      else if (ValueIs(d, "page")) props->verticalRelative = 1;
      else if (ValueIs(d, "margin")) props->verticalRelative = 2;
      else if (ValueIs(d, "line")) props->verticalRelative = 3;
      else if (ValueIs(d, "bottom-margin-area")) props->verticalRelative = 5;
      else if (ValueIs(d, "top-margin-area")) props->verticalRelative = 1, props->topMarginArea = 1;
    } else if (NameIs(d, "flip")) {
      if (ValueIs(d, "x")) props->flipX = 1;
      else if (ValueIs(d, "y")) props->flipY = 1;
      else if (ValueIs(d, "x y") || ValueIs(d, "y x")) props->flipX = props->flipY = 1;
    } else if (NameIs(d, "z-index")) {
      // Out-of-range numbers saturate at the 64-bit bounds; the handlers narrow them further when
      // they store the object's order.
      props->zIndex = VmlIntegerOf(d);
    } else if (NameIs(d, "mso-next-textbox")) {
      // The first character is skipped because the value is a reference with a leading mark:
      // "#box2" is stored as "box2".
      CopyVmlValue(d, 1, props->nextTextBox, sizeof props->nextTextBox);
    } else if (NameIs(d, "mso-fit-shape-to-text")) {
      // The comparison ignores case, so "T" and "true" count as well. Any other word leaves the
      // setting as it was.
      if (ValueIs(d, "t") || ValueIs(d, "TRUE") || ValueIs(d, "1")) props->fitShapeToText = 1;
      else if (ValueIs(d, "f") || ValueIs(d, "FALSE") || ValueIs(d, "0")) props->fitShapeToText = 0;
    } else if (NameIs(d, "mso-wrap-style")) {
      props->wrapStyleNone = ValueIs(d, "none") ? 1 : 0;
      if (props->wrapStyleNone) wrapNoneSeen = true;
    } else if (NameIs(d, "mso-left-percent")) {
      // The number is in thousandths, so 250 is stored as 0.25. The separate flag is needed
      // because 0 is a valid position and could not mean "not given".
      props->leftPercent = VmlLengthOf(document, d) / 1000.0;
      props->leftPercentSet = 1;
    } else if (NameIs(d, "mso-top-percent")) {
      props->topPercent = VmlLengthOf(document, d) / 1000.0;
      props->topPercentSet = 1;
    } else if (NameIs(d, "v-text-anchor")) {
      CopyVmlValue(d, 0, props->textAnchor, sizeof props->textAnchor);
    } else if (NameIs(d, "mso-width-relative") || NameIs(d, "mso-height-relative")) {
      // One reference serves both axes. An unknown word keeps the former value, which after Init
      // is 0, the page.
      int32_t& field = NameIs(d, "mso-width-relative") ? props->widthRelative : props->heightRelative;
      if (ValueIs(d, "page")) field = 0;
      else if (ValueIs(d, "margin")) field = 1;
    } else if (NameIs(d, "mso-width-percent") || NameIs(d, "mso-height-percent")) {
      // Percent sizes are ignored for these document parts, inside table cells and after a no-wrap
      // style; the explicit width and height then stay in force.
      if (marginal || inCell || wrapNoneSeen) continue;
      char text[64];
      CopyVmlValue(d, 0, text, sizeof text);
      // Parsed as a plain number and not as a length, so the document's resolution plays no part:
      // "500" gives 0.5.
      const double v = std::strtod(text, nullptr) / 1000.0;
      (NameIs(d, "mso-width-percent") ? props->widthPercent : props->heightPercent) = std::isfinite(v) ? v : 0;
    } else if (NameIs(d, "layout-flow")) {
      // The test for 0 keeps a plain "vertical" from undoing the bottom-to-top direction when
      // "mso-layout-flow-alt" came first. In the other order the alternative overwrites it below.
      if (props->layoutFlow == 0 && (ValueIs(d, "vertical") || ValueIs(d, "vertical-ideographic")))
        props->layoutFlow = 1;
    } else if (NameIs(d, "mso-layout-flow-alt")) {
      if (ValueIs(d, "bottom-to-top")) props->layoutFlow = 2;
    }
  }
  const DocxSectionProps* section = document ? document->currentSection : nullptr;
  // A positive percentage replaces an explicit height wherever the two stood in the text. Relative
  // to the margins, half of a page 800 high with margins of 100 gives 300. Without a section there
  // is nothing to measure against and the explicit height remains.
  if (props->heightPercent > 0) {
    if (props->heightRelative == 0 && section) props->height = props->heightPercent * section->pageHeight;
    else if (props->heightRelative == 1 && section)
      props->height = props->heightPercent * (section->pageHeight - section->marginTop - section->marginBottom);
    else if (props->heightRelative != 0 && props->heightRelative != 1) props->heightPercent = 0;
  }
  // Width follows the same rule with the page width and the left and right margins.
  if (props->widthPercent > 0) {
    if (props->widthRelative == 0 && section) props->width = props->widthPercent * section->pageWidth;
    else if (props->widthRelative == 1 && section)
      props->width = props->widthPercent * (section->pageWidth - section->marginLeft - section->marginRight);
    else if (props->widthRelative != 0 && props->widthRelative != 1) props->widthPercent = 0;
  }
  return VK_SUCCESS;
}

int DocxVml_ParseTextPath(DocxDocument* document, pugi::xml_node_struct* textPath, DocxShapeTextFormat* format) {
  using namespace docx_vml_style_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(textPath);
  // A missing element is not an error and leaves the format as the caller set it up.
  if (!node) return VK_SUCCESS;
  if (pugi::xml_attribute a = node.attribute("fitpath")) format->fitPath = DocxVml_ParseBool(a.value());
  if (pugi::xml_attribute a = node.attribute("fitshape")) format->fitShape = DocxVml_ParseBool(a.value());
  if (pugi::xml_attribute a = node.attribute("on")) format->on = DocxVml_ParseBool(a.value());
  CopyAttribute(node, "id", format->id, sizeof format->id);
  CopyAttribute(node, "string", format->text, sizeof format->text);
  // The style text supplies the font settings, and its status becomes the result. Without one, the
  // fields for font, size and weight keep their earlier values.
  if (pugi::xml_attribute a = node.attribute("style")) return DocxVml_ParseTextPathStyle(document, a.value(), format);
  return VK_SUCCESS;
}

int DocxVml_ParseTextPathStyle(DocxDocument* document, const char* style, DocxShapeTextFormat* format) {
  using namespace docx_vml_style_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  if (!style) return VK_SUCCESS;
  const double resolution = ResolutionOfDocument(document);
  const char* at = style;
  VmlDeclaration d;
  while (NextVmlDeclaration(&at, &d)) {
    // "font" and "font-family" go to separate fields; DocxVml_MakeTextPathFont looks only at the
    // family.
    if (NameIs(d, "font")) {
      CopyVmlValue(d, 0, format->font, sizeof format->font);
    } else if (NameIs(d, "font-family")) {
      // The first run of characters without a double quote.
      size_t start = 0;
      while (start < d.valueLength && d.value[start] == '"') ++start;
      // Only a quote ends the name, not a comma: "Arial Black",Arial gives Arial Black, while an
      // unquoted list is kept whole.
      size_t end = start;
      while (end < d.valueLength && d.value[end] != '"') ++end;
      size_t n = end - start;
      if (n > sizeof format->family - 1) n = sizeof format->family - 1;
      std::memcpy(format->family, d.value + start, n);
      format->family[n] = 0;
    } else if (NameIs(d, "font-size")) {
      // The length arrives in pixels and is turned back into points: 48 pixels at 96 dpi are 36
      // points, stored as 72 half-points.
      const double points = VmlLengthOf(document, d) * 72.0 / resolution;
      const double half = points * 2 + 1e-9;  // 36pt survives the round trip through pixels
      // The range test comes before the cast because converting an oversized double to int32 is
      // undefined. Unusable sizes become 0.
      format->size = half > 0 && half < 1e6 ? static_cast<int32_t>(half) : 0;
    } else if (NameIs(d, "font-style")) {
      // Any word other than "normal" counts as italic, so "oblique" does too.
      format->italic = ValueIs(d, "normal", true) ? 0 : 1;
    } else if (NameIs(d, "font-variant")) {
      format->smallCaps = ValueIs(d, "small-caps", true) ? 1 : 0;
    } else if (NameIs(d, "font-weight")) {
      if (ValueIs(d, "normal", true)) format->weight = 400;
      else if (ValueIs(d, "bold", true)) format->weight = 700;
      else if (ValueIs(d, "bolder", true)) format->weight = 800;
      else if (ValueIs(d, "lighter", true)) format->weight = 100;
      else {
        // Numeric weights such as 600 are kept. A result outside the open range 0..10000 falls
        // back to the normal weight.
        const double w = VmlLengthOf(document, d);
        format->weight = w > 0 && w < 10000 ? static_cast<int32_t>(w) : 400;
      }
    } else if (NameIs(d, "text-decoration")) {
      // This can only switch underlining on; another value does not clear it.
      if (ValueIs(d, "underline", true)) format->underline = 1;
    } else if (NameIs(d, "v-text-align")) {
      CopyVmlValue(d, 0, format->align, sizeof format->align);
    } else if (NameIs(d, "v-text-spacing")) {
      const double s = VmlLengthOf(document, d);
      // The magnitude is checked first so that the conversion to int32 stays defined.
      format->spacing = std::fabs(s) < 1e9 ? static_cast<int32_t>(s) : 0;
    }
  }
  return VK_SUCCESS;
}

// Turns the parsed format into a font description and returns the caller's own record. A null
// format yields a fully zeroed one, and a null record is handed straight back.
DrawFontDesc* DocxVml_MakeTextPathFont(DrawFontDesc* out, DocxDocument* document, const DocxShapeTextFormat* format) {
  using namespace docx_vml_style_detail;
  if (!out) return out;
  std::memset(out, 0, sizeof *out);
  if (!format) return out;
  double pixels = 0;
  // The stored size is in half-points, so 72 is passed as 36 points. The call gives both the
  // logical height and, through pixels, the exact one.
  out->logHeight = DocxFontHeightFromPoints(&pixels, format->size / 2.0, ResolutionOfDocument(document));
  out->height = pixels;
  out->weight = format->weight;
  out->italic = format->italic == 1;
  out->underline = format->underline == 1;
  out->outPrecision = out->clipPrecision = 1;
  // The lookup needs both a family name and a document. When it finds nothing, fixed character set
  // and pitch values are used, but the requested family still becomes the face name below.
  const DocxFontEntry* entry = format->family[0] && document ? Docx_FindFont(document, format->family) : nullptr;
  if (entry) {
    out->charSet = entry->charSet;
    out->pitchAndFamily = static_cast<uint8_t>(entry->pitch | entry->family);
  } else {
    out->charSet = 0;
    out->pitchAndFamily = 2;
  }
  const char* face = format->family[0] ? format->family : "Times New Roman";
  std::strncpy(out->faceName, face, sizeof out->faceName - 1);
  out->faceName[sizeof out->faceName - 1] = 0;
  return out;
}

int DocxVml_ParseFillGradient(pugi::xml_node_struct* fill, DocxVmlLineFill* lineFill) {
  if (!lineFill) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(fill);
  if (!node) return VK_SUCCESS;
  // The mere presence of the element switches the gradient on, whatever attributes it has.
  lineFill->gradientOn = 1;
  // Without "angle" the second colour is on top (the engine's angles run
  // clockwise from the x axis), as other renderers show it.
  lineFill->gradientAngle = 270.0;
  if (pugi::xml_attribute a = node.attribute("angle")) {
    const long long angle = std::strtoll(a.value(), nullptr, 10);
    // Whole turns of an out-of-range angle are dropped so it stays finite.
    const long long kept = angle >= -1000000 && angle <= 1000000 ? angle : angle % 360;
    // The half turn matches the direction of the default: angle="90" gives 270, the same as no
    // angle at all. The sum is not reduced again, so 270 becomes 450.
    lineFill->gradientAngle = static_cast<double>(kept) + 180.0;
  }
  if (pugi::xml_attribute a = node.attribute("color"))
    lineFill->gradientColor1 = DocxConv_ParseColor(a.value(), lineFill->gradientColor1);
  else
    lineFill->gradientColor1 = lineFill->fillColor;
  pugi::xml_attribute color2 = node.attribute("color2");
  // Without a second colour the record keeps the one it already had.
  if (!color2) return VK_SUCCESS;
  const char* text = color2.value();
  // Matches forms such as "fill darken(51)", where the second colour is derived from the first.
  // The character after "fill" is checked so that a longer word starting with it is read as an
  // ordinary colour.
  if (std::strncmp(text, "fill", 4) == 0 && (text[4] == ' ' || text[4] == 0)) {
    const char* rest = text + 4;
    while (*rest == ' ') ++rest;
    const char* open = std::strchr(rest, '(');
    const size_t nameLength = open ? static_cast<size_t>(open - rest) : std::strlen(rest);
    // Without a bracket the amount is 0, which leaves the luminance as it is and makes the second
    // colour follow the first.
    const double n = open ? std::strtod(open + 1, nullptr) : 0;
    double hue = 0, saturation = 0, luminance = 0;
    DmlColor_RgbToHsl(lineFill->gradientColor1, &hue, &saturation, &luminance);
    const bool darken = nameLength == 6 && std::strncmp(rest, "darken", 6) == 0;
    // The amount counts in 255ths of the current luminance. With luminance 60 and an amount of 51,
    // k is 0.2: "darken" gives 48, anything else lightens to 72, limited to 100.
    const double k = std::isfinite(n) ? n / 255.0 : 0;
    luminance = darken ? luminance - k * luminance : std::fmin(100.0, luminance + k * luminance);
    // An amount above 255 would darken past black, so the luminance stops at 0.
    if (luminance < 0) luminance = 0;
    DmlColor_HslToRgb(&lineFill->gradientColor2, hue, saturation, luminance, 255);
  } else {
    lineFill->gradientColor2 = DocxConv_ParseColor(text, lineFill->gradientColor2);
  }
  return VK_SUCCESS;
}

int DocxVml_ParseFillImage(pugi::xml_node_struct* fill, DocxVmlLineFill* lineFill) {
  if (!lineFill) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(fill);
  pugi::xml_attribute id = node ? node.attribute("r:id") : pugi::xml_attribute();
  // The picture is switched on only with a relationship id; without one the record is left
  // untouched.
  if (!id) return VK_SUCCESS;
  lineFill->pictureOn = 1;
  std::strncpy(lineFill->pictureRelId, id.value(), sizeof lineFill->pictureRelId - 1);
  lineFill->pictureRelId[sizeof lineFill->pictureRelId - 1] = 0;
  return VK_SUCCESS;
}

int DocxVml_ReadBorderElement(pugi::xml_node_struct* border, DocxBorderSide* record, uint32_t colour) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  // The side is marked as present with the caller's colour before any attribute is read, so an
  // element without attributes still counts as a border.
  record->present = 1;
  record->colour = colour;
  pugi::xml_node node(border);
  // Size and style change only when their attribute occurs; a null element has no attributes, and
  // the loop ends at once.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (std::strcmp(a.name(), "width") == 0) {
      const long long w = std::strtoll(a.value(), nullptr, 10);
      // Clamped to 0..100000 before the cast, so -3 gives 0 and a huge number cannot wrap in
      // int32.
      record->size = w < 0 ? 0 : w > 100000 ? 100000 : static_cast<int32_t>(w);
    } else if (std::strcmp(a.name(), "type") == 0) {
      record->style = DocxParser_ParseBorderStyle(a);
    }
  }
  return VK_SUCCESS;
}
