/*
 * Turns the XML properties of a table, its rows, cells and grid into one DocxTableFormat, which
 * the readers fill in layers: default or named style first, then direct properties. Each reader
 * walks a sibling list and overwrites only what it finds, so the order of calls decides which
 * value wins. Cell reading uses the table width and grid column count already stored, and grid
 * reading needs to know whether the table floats. The grid reader can also move the document's
 * cursor or narrow the grid beside a wrap area. Most lengths are clamped on reading, because the
 * numbers come straight from the file.
 */
#include "DocxTableFormat.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxTableLayout.h"
#include "DocxValueTables.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "vkstatus.h"

namespace docx_table_format_detail {

// The status that stops reading. Style and property readers pass it straight up, while other
// failures inside a style are mostly passed over so that the table is still read.
constexpr int kCancelled = -100;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// An integer attribute clamped into int32 (strtol of the file's text).
int32_t IntOf(const pugi::xml_attribute& a) {
  // Reading into 64 bits first lets the clamp see the real size: 3000000000 becomes 2147483647
  // instead of wrapping to a negative number.
  const int64_t v = DocxRead_Int64(a.value());
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The unit is chosen by w:type, so w:w has no meaning on its own. The result may be negative;
// callers that can't take that clamp it themselves.
double LengthOf(const DocxDocument* document, const pugi::xml_node& node) {
  const int32_t type = DocxParser_ParseWidthType(node.attribute("w:type"));
  return Docx_ParseLengthAxis(document, type, node.attribute("w:w").value());
}

// A percentage width: fiftieths of a percent, or a number with a percent
// sign; limited to the whole room.
double ShareOf(const char* text) {
  // Both "2500" (2500 / 5000) and "50%" (50 / 100) give 0.5, strtod stopping at the percent sign.
  // "150%" is cut to 1; negative, empty or non-finite input gives 0.
  if (!text || !*text) return 0;
  const double v = std::strtod(text, nullptr);
  const double share = std::strchr(text, '%') ? v / 100.0 : v / 5000.0;
  return std::isfinite(share) && share > 0 ? std::min(share, 1.0) : 0;
}

// Also covers a null document, so the readers can convert lengths without one, and a resolution
// that is zero or negative.
double ResolutionOf(const DocxDocument* document) {
  return document && document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

// The target needs room for 128 bytes: up to 127 of text and the terminator. Null or empty text
// leaves an empty string, and longer text is cut.
void CopyBoundedName(char* out, const char* text) {
  size_t n = 0;
  while (text && text[n] && n < 127) ++n;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

// The body is laid out in page y: a page distance stands as it is, a
// margin one starts at the top margin. Header and footer areas keep their
// own origin. "text" is measured from the text area's left edge, as
// "margin" is.
void ApplyFloatOrigins(const DocxDocument* document, DocxTableFormat* f) {
  // The origins are added to floatX and floatY in place, so this must run once per position read:
  // with the cursor at 200, a text-anchored 10 becomes 210, and a second run would make it 410.
  // Both callers assign fresh offsets first.
  const DocxSectionProps* section = document->currentSection;
  const bool body = document->partKind == 0 && !document->marginalMode;
  if (f->vertAnchor == 0) f->floatY += document->y;
  if (f->vertAnchor == 1 && body) f->floatY += section ? section->marginTop : document->areaOffsetY;
  if (f->vertAnchor == 2 && !body) f->floatY -= document->areaOffsetY;
  if (f->horzAnchor != 2 && section) f->floatX += DocxSection_LeftMargin(document, section) + document->columnOffsetX;
}

// Reads a w:tblpPr. The offsets are assigned, not added, so a second w:tblpPr, such as the table's
// own after a style's, starts afresh before the origins are applied.
int ReadFloatingPosition(DocxDocument* document, const pugi::xml_node& node, DocxTableFormat* f) {
  const double r = ResolutionOf(document);
  static const char* const kAnchors[] = {"text", "margin", "page"};
  // The index in kAnchors is the stored value, so the order of the names is fixed by the tests in
  // ApplyFloatOrigins: 0 text, 1 margin, 2 page.
  f->horzAnchor = DocxValueTable_Position(node.attribute("w:horzAnchor").value(), kAnchors, 3, 0);
  f->vertAnchor = DocxValueTable_Position(node.attribute("w:vertAnchor").value(), kAnchors, 3, 0);
  if (!node.attribute("w:horzAnchor")) f->horzAnchor = 0;
  if (!node.attribute("w:vertAnchor")) f->vertAnchor = 0;
  // The two specs point into the XML tree and aren't copied, so they hold only while that tree
  // lives and the attributes stay unchanged. A missing attribute gives pugixml's empty string, not
  // null.
  f->floatXSpec = node.attribute("w:tblpXSpec").value();
  f->floatYSpec = node.attribute("w:tblpYSpec").value();
  f->floatX = Docx_ParseLength(node.attribute("w:tblpX").value(), r);
  f->floatY = Docx_ParseLength(node.attribute("w:tblpY").value(), r);
  f->distBottom = Docx_TwipsToPixels(IntOf(node.attribute("w:bottomFromText")), r);
  f->distLeft = Docx_TwipsToPixels(IntOf(node.attribute("w:leftFromText")), r);
  f->distRight = Docx_TwipsToPixels(IntOf(node.attribute("w:rightFromText")), r);
  f->distTop = Docx_TwipsToPixels(IntOf(node.attribute("w:topFromText")), r);
  // Without a document there is no cursor or section to measure from, and the offsets stay
  // relative to their anchors.
  if (document) ApplyFloatOrigins(document, f);
  f->floating = 1;
  return VK_SUCCESS;
}

// Settles the cell's fill in two steps: from w:fill, mixed with the pattern when colours are
// automatic, then from w:color, which replaces the fill for a solid pattern. 0xFFFFFFFF doubles as
// white and as the sign that no colour was found.
void ReadShading(const pugi::xml_node& node, DocxTableFormat* f) {
  const pugi::xml_attribute val = DocxXml_Val(node), fill = node.attribute("w:fill"), color = node.attribute("w:color");
  const int pattern = DocxParser_ParseShadingPattern(val);
  const bool colorAuto = color && std::strcmp(color.value(), "auto") == 0;
  if (fill) {
    const char* text = fill.value();
    // An automatic fill counts only with w:color present and "auto" too. With a missing or
    // explicit colour this step leaves the shading as it stood, perhaps from a style.
    if (std::strcmp(text, "auto") == 0 && colorAuto) {
      if (pattern == 2) {
        f->shadingFill = 0xFF000000u;
        // shadingSet is raised only where a fill was chosen; patterns 0 and 1 in automatic colours
        // leave both fields alone, so an earlier layer's shading stays.
        f->shadingSet = 1;
      } else if (pattern != 0 && pattern != 1) {
        // A percentage pattern in automatic colours shows its own grey
        // (black over white); other patterns a light grey.
        const uint32_t grey = DocxParser_ShadingPatternColor(pattern);
        f->shadingFill = grey != 0xFFFFFFFFu ? grey : 0xFFE1E1E1u;
        f->shadingSet = 1;
      }
    } else if (std::strcmp(text, "auto") != 0 && std::strcmp(text, "Auto") != 0) {
      // Text under six characters can't be a full RRGGBB colour and isn't parsed; it counts as
      // white, which the pattern's grey may then replace.
      f->shadingFill = std::strlen(text) < 6 ? 0xFFFFFFFFu : DocxConv_ParseHexColor(text, 0xFFFFFFFFu);
      // A white or unreadable fill gives way to the pattern's grey, but only when w:val is present
      // and w:color is "auto". A grey of 0xFFFFFFFF means the pattern has none, and the fill stays
      // white.
      if (f->shadingFill == 0xFFFFFFFFu && val && colorAuto) {
        const uint32_t grey = DocxParser_ShadingPatternColor(pattern);
        if (grey != 0xFFFFFFFFu) f->shadingFill = grey;
      }
      f->shadingSet = 1;
    }
  }
  if (color && std::strcmp(color.value(), "auto") != 0 && std::strcmp(color.value(), "Auto") != 0) {
    f->shadingColor = std::strlen(color.value()) < 6 ? 0xFFFFFFFFu : DocxConv_ParseHexColor(color.value(), 0xFFFFFFFFu);
    // A solid pattern is its colour: the cell is shaded with it.
    if (pattern == 2 && f->shadingColor != 0xFFFFFFFFu) {
      // This comes after the fill was read, so for a solid pattern the colour wins over w:fill. A
      // colour that came out as 0xFFFFFFFF doesn't replace it.
      f->shadingFill = f->shadingColor;
      f->shadingSet = 1;
    }
  }
  if (std::strcmp(node.attribute("w:themeFill").value(), "text2") == 0) {
    f->themeFillSet = 1;
    f->themeFill = DocxDocument_ThemeColorByName(nullptr, "text2");
  }
}

}  // namespace docx_table_format_detail

// Sets the state the readers build on, including an empty list of visited styles. The condFormats
// pointer is zeroed without being released, so a format that was used before must go through
// DocxTableProps_FreeBuffer first.
void DocxTableProps_Init(DocxTableFormat* format) {
  if (!format) return;
  std::memset(format, 0, sizeof *format);
  // The same value w:tblLayout gets when it has no w:type.
  format->layoutType = 1;
  std::strcpy(format->styleName, "noStyle");
  std::strcpy(format->alignment, "none");
}

// Clearing the pointer makes a second call harmless and lets DocxTable_ApplyTableStyle allocate
// again for the same format.
void DocxTableProps_FreeBuffer(DocxTableFormat* format) {
  if (!format || !format->condFormats) return;
  V_LocalFree(format->condFormats, VK_SRC);
  format->condFormats = nullptr;
}

// Copies the whole struct, pointers included. Both formats then share one condFormats buffer, so
// it may be released through only one of them, and a style applied to one writes into what the
// other sees. A buffer the destination held before must be released first. Copying onto itself is
// skipped because memcpy needs separate memory.
void DocxTableFormat_CopyTablePart(DocxTableFormat* destination, const DocxTableFormat* source) {
  if (destination && source && destination != source) std::memcpy(destination, source, sizeof *destination);
}

uint32_t DocxDocument_ThemeColorByName(DocxDocument*, const char*) { return 0xFFFFFFFFu; }

void DocxCnfStyle_Copy(DocxCnfStyle* destination, const DocxCnfStyle* source) {
  if (destination && source) std::memcpy(destination, source, sizeof *destination);
}

// Changes only what the element's attributes give, so a side already read from a style keeps its
// style, size or colour where the table's own border leaves them out.
void DocxTable_ReadBorder(DocxDocument*, DocxNode side, DocxTableBorder* border) {
  if (!border) return;
  const pugi::xml_node node(side);
  if (const pugi::xml_attribute val = DocxXml_Val(node)) border->style = DocxParser_ParseBorderStyle(val);
  if (const pugi::xml_attribute colour = node.attribute("w:color")) {
    const char* text = colour.value();
    border->autoColour = std::strcmp(text, "auto") == 0;
    // autoColour remembers that black was not asked for by name. Text under six characters also
    // becomes opaque black, but with autoColour off.
    border->colour = border->autoColour || std::strlen(text) < 6 ? 0xFF000000u : DocxConv_ParseHexColor(text, 0xFF000000u);
  } else if (!border->set) {
    // Only the first read of a side gets this default; later ones keep the earlier colour. It
    // depends on set being raised at the very end.
    border->colour = 0xFF000000u;
  }
  if (const pugi::xml_attribute size = node.attribute("w:sz")) border->size = docx_table_format_detail::IntOf(size);
  if (const pugi::xml_attribute space = node.attribute("w:space")) border->space = docx_table_format_detail::IntOf(space);
  // Hostile sizes: a border is never wider than 96 points (768 eighths).
  if (border->size < 0) border->size = 0;
  if (border->size > 768) border->size = 768;
  border->set = 1;
}

// Takes the first child of a borders element and walks its siblings. Sides not named keep their
// values, so borders from several layers merge side by side. The set is marked as read even when
// the list is empty.
int DocxTable_ReadBorders(DocxDocument* document, DocxNode first, DocxTableBorderSet* set) {
  if (!set) return VK_SUCCESS;
  set->set = 1;
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    const char* name = child.name();
    int side = -1;
    if (!std::strcmp(name, "w:top")) side = kDocxSideTop;
    else if (!std::strcmp(name, "w:bottom")) side = kDocxSideBottom;
    else if (!std::strcmp(name, "w:left") || !std::strcmp(name, "w:start")) side = kDocxSideLeft;
    else if (!std::strcmp(name, "w:right") || !std::strcmp(name, "w:end")) side = kDocxSideRight;
    else if (!std::strcmp(name, "w:insideH")) side = kDocxSideInsideH;
    else if (!std::strcmp(name, "w:insideV")) side = kDocxSideInsideV;
    // w:left and w:start share one slot, as do w:right and w:end. If both occur, the later one is
    // merged over the earlier attribute by attribute.
    if (side >= 0) DocxTable_ReadBorder(document, child.internal_object(), &set->sides[side]);
  }
  return VK_SUCCESS;
}

// The w:val bit mask takes precedence over the named attributes, which are read only when w:val is
// missing or its number is 0.
int DocxTable_ReadTableLook(DocxDocument*, DocxNode element, DocxTableLook* look) {
  if (!look) return VK_SUCCESS;
  const pugi::xml_node node(element);
  if (const pugi::xml_attribute val = DocxXml_Val(node)) {
    const char* text = val.value();
    // A value of three characters or fewer ends the read here: the flags stay as they were and the
    // named attributes aren't looked at.
    if (std::strlen(text) <= 3) return VK_SUCCESS;
    // "04A0" is 0x0400 + 0x0080 + 0x0020, which sets noVBand, firstColumn and firstRow. The mask
    // only raises flags; one raised by an earlier layer stays raised.
    const unsigned long bits = std::strtoul(text, nullptr, 16);
    if (bits != 0) {
      if (bits & 0x0020) look->firstRow = 1;
      if (bits & 0x0040) look->lastRow = 1;
      if (bits & 0x0080) look->firstColumn = 1;
      if (bits & 0x0100) look->lastColumn = 1;
      if (bits & 0x0200) look->noHBand = 1;
      if (bits & 0x0400) look->noVBand = 1;
      return VK_SUCCESS;
    }
  }
  const char* const names[6] = {"w:firstRow", "w:lastRow", "w:firstColumn", "w:lastColumn", "w:noHBand", "w:noVBand"};
  int32_t* const flags[6] = {&look->firstRow,   &look->lastRow,  &look->firstColumn,
                             &look->lastColumn, &look->noHBand, &look->noVBand};
  // Unlike the mask, an attribute that is present can also switch a flag off; an absent one leaves
  // it alone.
  for (int i = 0; i < 6; ++i)
    if (const pugi::xml_attribute a = node.attribute(names[i])) *flags[i] = DocxRead_IsOn(a.value(), 1);
  return VK_SUCCESS;
}

// The text is kept as written, without checking it against known alignments. A missing w:val
// replaces the earlier alignment with an empty string.
int DocxTable_ReadTableJc(DocxNode element, DocxTableFormat* format) {
  if (format) docx_table_format_detail::CopyBoundedName(format->alignment, DocxXml_Val(pugi::xml_node(element)).value());
  return VK_SUCCESS;
}

// Sides missing from the list keep their earlier margins, so a cell or table can override a single
// side of its style.
int DocxDocument_ReadCellMargins(DocxDocument* document, DocxNode first, DocxCellMargins* margins) {
  if (!margins) return VK_SUCCESS;
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    const char* name = child.name();
    double* slot = nullptr;
    if (!std::strcmp(name, "w:left") || !std::strcmp(name, "w:start")) slot = &margins->left;
    else if (!std::strcmp(name, "w:right") || !std::strcmp(name, "w:end")) slot = &margins->right;
    else if (!std::strcmp(name, "w:top")) slot = &margins->top;
    else if (!std::strcmp(name, "w:bottom")) slot = &margins->bottom;
    if (!slot) continue;
    double value = docx_table_format_detail::LengthOf(document, child);
    // Margins from the file stay within a page.
    if (value < 0) value = 0;
    if (value > kDocxMaxTableInches * kDocxLayoutDpi) value = kDocxMaxTableInches * kDocxLayoutDpi;
    *slot = value;
  }
  return VK_SUCCESS;
}

// Unlike the cell margins, the indent isn't clamped here, so a negative one reaches the layout as
// read. Without w:w the earlier indent stays.
int DocxDocument_ReadTableIndent(DocxDocument* document, DocxNode element, DocxTableFormat* format) {
  const pugi::xml_node node(element);
  if (format && node.attribute("w:w")) format->tableIndent = docx_table_format_detail::LengthOf(document, node);
  return VK_SUCCESS;
}

// Gives a table that names no style the properties of the default one. A w:tblStyle anywhere in
// the list rules it out, even if its id matches no style.
int DocxDocument_ApplyDefaultTableStyle(DocxDocument* document, DocxNode first, DocxTableFormat* format) {
  for (pugi::xml_node child(first); child; child = child.next_sibling())
    if (std::strcmp(child.name(), "w:tblStyle") == 0) return VK_SUCCESS;
  if (!document) return VK_SUCCESS;
  const DocxStyleEntry* chosen = nullptr;
  // The loop runs to the end of the list, so with several default table styles the last one is
  // chosen.
  for (const DocxStyleEntry* entry = document->firstStyle; entry; entry = entry->next)
    if (entry->type == kDocxTableStyle && entry->isDefault) chosen = entry;
  if (!chosen || !chosen->tableProps) return VK_SUCCESS;
  // The flag 1 keeps DocxDocument_ReadTableProps from calling back here; with 0, a default style
  // without its own w:tblStyle would recurse without end.
  const int status = DocxDocument_ReadTableProps(document, chosen->tableProps, format, 1);
  return status == docx_table_format_detail::kCancelled ? status : VK_SUCCESS;
}

// Collects the chain of w:basedOn styles, then applies it backwards: for C based on B based on A,
// the array holds C, B, A, and A is applied first so that C's values win. Paragraph and run
// properties go to para and run when these are given. An unknown id changes nothing and still
// succeeds.
int DocxTable_ApplyTableStyle(DocxDocument* document, const char* styleId, DocxTableFormat* format,
                              DocxParaProps* para, DocxRunProps* run) {
  using namespace docx_table_format_detail;
  if (!document || !format || !styleId) return VK_SUCCESS;
  // The chain from the style to its root, then applied root first.
  const DocxStyleEntry* chain[kDocxMaxTableStyleVisits];
  int32_t count = 0;
  for (const DocxStyleEntry* style = DocxStyle_Find(document, styleId); style && count < kDocxMaxTableStyleVisits;
       style = style->basedOn[0] ? DocxStyle_Find(document, style->basedOn) : nullptr) {
    // The visited ordinals live in the format, not in this call, so they end a loop of styles
    // based on each other and also the recursion through a w:tblStyle inside a style. A style is
    // therefore applied once per format until DocxTableProps_Init clears the list.
    bool seen = false;
    for (int32_t i = 0; i < format->styleVisits && !seen; ++i) seen = format->styleVisited[i] == style->ordinal;
    if (seen || format->styleVisits >= kDocxMaxTableStyleVisits) break;
    format->styleVisited[format->styleVisits++] = style->ordinal;
    chain[count++] = style;
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    const DocxStyleEntry* style = chain[i];
    // A style of another type adds nothing itself, but the chain has already been followed through
    // it to its base.
    if (style->type != kDocxTableStyle) continue;
    int status = VK_SUCCESS;
    if (style->tableProps) status = DocxDocument_ReadTableProps(document, style->tableProps, format, 0);
    if (status == kCancelled) return status;
    if (style->rowProps && DocxDocument_ReadRowProps(document, style->rowProps, format) == kCancelled) return kCancelled;
    // The 1 sends the style's w:tcMar to the table-wide default margins, leaving those of a single
    // cell free to override them.
    if (style->cellProps && DocxDocument_ReadCellProps(document, style->cellProps, format, 1) == kCancelled)
      return kCancelled;
    if (para && style->paraProps &&
        DocxParser_ParseParaProps(document, style->paraProps, para, nullptr, 1, 0) == kCancelled)
      return kCancelled;
    if (run && style->runProps && DocxParser_ParseRunProps(document, style->runProps, run, 1, nullptr) == kCancelled)
      return kCancelled;
    bool any = false;
    for (DocxNode node : style->conditions) any = any || node;
    if (!any) continue;
    // Allocated only once a style with conditional parts turns up. The format owns the buffer, and
    // DocxTableProps_FreeBuffer releases it.
    if (!format->condFormats) {
      format->condFormats =
          static_cast<DocxTableStyleCondFormats*>(V_LocalAllocInit(1, sizeof(DocxTableStyleCondFormats), VK_SRC));
      if (!format->condFormats) return VK_ERR_NO_MEMORY;
    }
    // The whole array is replaced, not merged: the most derived style that has any conditional
    // part supplies the full set, empty entries included. Only node handles are copied, so the
    // styles' XML must outlive them. The size is the destination's, so both arrays must match.
    std::memcpy(format->condFormats->nodes, style->conditions, sizeof format->condFormats->nodes);
  }
  return VK_SUCCESS;
}

// Looks only at the first paragraph of the first cell in the first row. It returns 1 when a
// w:framePr was read; on 0 the caller's frame is untouched and must not be used.
int32_t DocxDocument_ReadTableFramePr(DocxDocument* document, DocxNode table, DocxFrameProps* frame) {
  if (!table || !frame) return 0;
  const pugi::xml_node tbl(table);
  pugi::xml_node row = tbl.child("w:tr");
  // A first row wrapped in a block content control is found one level deep, and only in the
  // table's first w:sdt.
  if (!row) row = tbl.child("w:sdt").child("w:sdtContent").child("w:tr");
  const pugi::xml_node framePr = row.child("w:tc").child("w:p").child("w:pPr").child("w:framePr");
  if (!framePr) return 0;
  std::memset(frame, 0, sizeof *frame);
  const double r = docx_table_format_detail::ResolutionOf(document);
  DocxParser_ParseFramePr(framePr.internal_object(), frame, static_cast<int32_t>(r), document);
  return 1;
}

// Makes a table float by the frame of its first paragraph. A table already floating through
// w:tblpPr keeps that position, so the table's properties must be read before this.
int32_t DocxTable_PlaceFramed(DocxDocument* document, DocxNode table, DocxTableFormat* format) {
  if (!document || !format || format->floating) return 0;
  DocxFrameProps frame;
  // Written as !(x > 0) so that a width or height that isn't a number is refused along with zero
  // and negative ones.
  if (!DocxDocument_ReadTableFramePr(document, table, &frame) || !(frame.width > 0) || !(frame.height > 0)) return 0;
  // Positions read from the file are kept within a page's reach.
  const auto bounded = [](double v) { return v > -1e5 && v < 1e5 ? v : 0.0; };
  format->floating = 1;
  format->horzAnchor = frame.anchorH >= 0 && frame.anchorH <= 2 ? frame.anchorH : 0;
  format->vertAnchor = frame.anchorV >= 0 && frame.anchorV <= 2 ? frame.anchorV : 0;
  // A value out of reach becomes 0, not the nearest limit: 200000 gives 0, and so does NaN, for
  // which both comparisons fail. This has to precede the origins, which are added on top.
  format->floatX = bounded(frame.x);
  format->floatY = bounded(frame.y);
  format->floatXSpec = "";
  format->floatYSpec = "";
  // The same origins as a w:tblpPr position.
  docx_table_format_detail::ApplyFloatOrigins(document, format);
  return 1;
}

// Reads the children of a table's or style's properties in document order, a later element
// overriding an earlier one. styleFlag 0 lays the default table style underneath first; any other
// value skips that step.
int DocxDocument_ReadTableProps(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t styleFlag) {
  using namespace docx_table_format_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  if (styleFlag == 0) {
    const int status = DocxDocument_ApplyDefaultTableStyle(document, first, format);
    if (status == kCancelled) return status;
  }
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (!std::strcmp(name, "w:bidiVisual")) {
      format->bidiVisual = 1;
    } else if (!std::strcmp(name, "w:jc")) {
      DocxTable_ReadTableJc(child.internal_object(), format);
    } else if (!std::strcmp(name, "w:tblBorders")) {
      DocxTable_ReadBorders(document, child.first_child().internal_object(), &format->tableBorders);
    } else if (!std::strcmp(name, "w:tblLook")) {
      DocxTable_ReadTableLook(document, child.internal_object(), &format->look);
    } else if (!std::strcmp(name, "w:tblStyleRowBandSize")) {
      if (const pugi::xml_attribute v = DocxXml_Val(child)) format->rowBandSize = IntOf(v);
    } else if (!std::strcmp(name, "w:tblStyleColBandSize")) {
      if (const pugi::xml_attribute v = DocxXml_Val(child)) format->colBandSize = IntOf(v);
    } else if (!std::strcmp(name, "w:tblCellMar")) {
      DocxDocument_ReadCellMargins(document, child.first_child().internal_object(), &format->defaultCellMargins);
    } else if (!std::strcmp(name, "w:tblCellSpacing")) {
      const pugi::xml_attribute type = child.attribute("w:type");
      // Cleared first, so that "auto" or a missing width cancels the spacing a style had set
      // instead of keeping it.
      format->cellSpacing = 0;
      if (type && std::strcmp(type.value(), "auto") != 0 && child.attribute("w:w")) format->cellSpacing = LengthOf(document, child);
      // Spacing is at most an inch: beyond that no table could be drawn.
      if (format->cellSpacing < 0) format->cellSpacing = 0;
      if (format->cellSpacing > kDocxLayoutDpi) format->cellSpacing = kDocxLayoutDpi;
      format->cellSpacingSet = 1;
    } else if (!std::strcmp(name, "w:tblInd")) {
      DocxDocument_ReadTableIndent(document, child.internal_object(), format);
    } else if (!std::strcmp(name, "w:tblLayout")) {
      const pugi::xml_attribute type = child.attribute("w:type");
      format->layoutType = type ? DocxParser_ParseTableLayout(type) : 1;
    } else if (!std::strcmp(name, "w:tblStyle")) {
      const char* id = DocxXml_Val(child).value();
      DocxRunProps* run = document ? document->currentRun : nullptr;
      // The style is applied where w:tblStyle stands in the list: properties after it override the
      // style, while those before it can be overwritten by it. The style's paragraph and run
      // properties go into the document's current ones.
      const int status = DocxTable_ApplyTableStyle(document, id, format, document ? document->currentPara : nullptr, run);
      if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
      CopyBoundedName(format->styleName, id);
    } else if (!std::strcmp(name, "w:tblW")) {
      const pugi::xml_attribute type = child.attribute("w:type");
      // Each w:tblW replaces the one before (the style's), share included.
      const bool isPct = type && std::strcmp(type.value(), "pct") == 0;
      format->tableWidthPct = isPct;
      // For "pct", 2500 gives a share of 0.5; any other type resets it to 0, so that a style's
      // percentage doesn't outlive a fixed width.
      format->tableWidthShare = isPct ? ShareOf(child.attribute("w:w").value()) : 0;
      if (type && std::strcmp(type.value(), "auto") != 0) {
        if (child.attribute("w:w")) {
          format->tableWidth = LengthOf(document, child);
          format->tableWidthSet = 1;
        }
      } else {
        format->tableWidth = 0;
      }
      if (format->tableWidth < 0) format->tableWidth = 0;
    } else if (!std::strcmp(name, "w:tblpPr")) {
      ReadFloatingPosition(document, child, format);
    }
  }
  // The callback is asked once, after the whole list, so the format is already filled when this
  // returns a cancellation.
  return DocxCallStatusCallback(document ? document->status : nullptr);
}

int DocxDocument_ReadRowProps(DocxDocument* document, DocxNode first, DocxTableFormat* format) {
  return DocxDocument_ReadRowPropsAt(document, first, format, 0);
}

// Reads row properties into the same format. depth counts how many w:trPrChange elements enclose
// the list and starts at 0.
int DocxDocument_ReadRowPropsAt(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t depth) {
  using namespace docx_table_format_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  const double r = ResolutionOf(document);
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    const char* name = child.name();
    const pugi::xml_attribute val = DocxXml_Val(child);
    if (!std::strcmp(name, "w:cantSplit")) {
      // A bare element without w:val means on, hence the null text with a default of 1. The other
      // on/off properties below that use this call work alike.
      format->cantSplit = DocxRead_IsOn(val ? val.value() : nullptr, 1);
    } else if (!std::strcmp(name, "w:gridAfter")) {
      if (val) format->gridAfter = IntOf(val);
    } else if (!std::strcmp(name, "w:gridBefore")) {
      if (val) format->gridBefore = IntOf(val);
    } else if (!std::strcmp(name, "w:hidden")) {
      format->rowHidden = DocxRead_IsOn(val ? val.value() : nullptr, 1);
    } else if (!std::strcmp(name, "w:jc")) {
      if (val) format->rowAlignment = DocxParser_ParseLeftCenterRight(val);
    } else if (!std::strcmp(name, "w:tblCellSpacing")) {
      // Without both attributes the table's spacing stays, whereas an incomplete w:tblCellSpacing
      // on the table itself resets it to 0.
      if (child.attribute("w:type") && child.attribute("w:w")) {
        format->cellSpacing = LengthOf(document, child);
        if (format->cellSpacing < 0) format->cellSpacing = 0;
        if (format->cellSpacing > kDocxLayoutDpi) format->cellSpacing = kDocxLayoutDpi;
      }
    } else if (!std::strcmp(name, "w:cnfStyle")) {
      DocxParser_ParseCnfStyle(document, child.internal_object(), &format->rowCnf);
    } else if (!std::strcmp(name, "w:trHeight")) {
      if (val) {
        format->rowHeight = Docx_ParseLength(val.value(), r);
        // A row is at most as tall as the largest page.
        if (format->rowHeight < 0) format->rowHeight = 0;
        if (format->rowHeight > kDocxMaxTableInches * r) format->rowHeight = kDocxMaxTableInches * r;
        const pugi::xml_attribute rule = child.attribute("w:hRule");
        format->rowHeightRule = rule ? DocxParser_ParseHeightRule(rule) : 2;
      }
    } else if (!std::strcmp(name, "w:trPrChange")) {
      // Each level is a recursive call, so the limit keeps a deeply nested file from using up the
      // stack. Deeper levels are passed over without an error.
      if (depth < kDocxMaxReaderNesting) {
        const int status =
            DocxDocument_ReadRowPropsAt(document, child.child("w:trPr").first_child().internal_object(), format, depth + 1);
        if (status == kCancelled) return status;
      }
    } else if (!std::strcmp(name, "w:wAfter")) {
      if (child.attribute("w:type") && child.attribute("w:w")) format->widthAfter = LengthOf(document, child);
    } else if (!std::strcmp(name, "w:wBefore")) {
      if (child.attribute("w:type") && child.attribute("w:w")) format->widthBefore = LengthOf(document, child);
    } else if (!std::strcmp(name, "w:tblHeader")) {
      format->headerRow = 1;
    } else if (!std::strcmp(name, "w:del")) {
      format->rowDeleted = 1;
    }
  }
  return DocxCallStatusCallback(document ? document->status : nullptr);
}

// marginsTarget chooses where w:tcMar goes: non-zero for a style, whose margins become the table's
// defaults, 0 for the margins of one cell.
int DocxDocument_ReadCellProps(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t marginsTarget) {
  using namespace docx_table_format_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  for (pugi::xml_node child(first); child; child = child.next_sibling()) {
    const char* name = child.name();
    const pugi::xml_attribute val = DocxXml_Val(child);
    if (!std::strcmp(name, "w:gridSpan")) {
      if (val) format->gridSpan = IntOf(val);
      // Keeps the span as the file gave it, before the limits below: a span of 5 in a grid of 3
      // columns leaves gridSpanRead at 5 and gridSpan at 3.
      format->gridSpanRead = val ? IntOf(val) : format->gridSpan;
      // Needs the grid to be read before the cells: while gridColumnCount is still 0, a positive
      // span is cut to 0.
      if (format->gridSpan > format->gridColumnCount) format->gridSpan = format->gridColumnCount;
      if (format->gridSpan < 0) format->gridSpan = 0;
    } else if (!std::strcmp(name, "w:hMerge")) {
      if (val) format->hMergeRestart = DocxParser_ParseVMerge(val);
      format->hMerged = 1;
    } else if (!std::strcmp(name, "w:noWrap")) {
      format->noWrap = DocxRead_IsOn(val ? val.value() : nullptr, 1);
    } else if (!std::strcmp(name, "w:tcBorders")) {
      DocxTable_ReadBorders(document, child.first_child().internal_object(), &format->cellBorders);
    } else if (!std::strcmp(name, "w:tcFitText")) {
      format->fitText = DocxRead_IsOn(val ? val.value() : nullptr, 1);
    } else if (!std::strcmp(name, "w:tcMar")) {
      DocxDocument_ReadCellMargins(document, child.first_child().internal_object(),
                                   marginsTarget ? &format->defaultCellMargins : &format->cellMargins);
    } else if (!std::strcmp(name, "w:cnfStyle")) {
      DocxParser_ParseCnfStyle(document, child.internal_object(), &format->cellCnf);
    } else if (!std::strcmp(name, "w:vAlign")) {
      format->verticalAlignment = DocxParser_ParseTopCenterBottom(val);
    } else if (!std::strcmp(name, "w:tcW")) {
      const pugi::xml_attribute type = child.attribute("w:type"), w = child.attribute("w:w");
      if (type && w) {
        // A percentage is worked out here only when there is no grid and the table's width is
        // known: 2500 in a table 600 wide gives 2500 / 5000 * 600 = 300. The table's properties
        // must therefore be read first.
        if (format->gridColumnCount == 0 && format->tableWidth > 0 && std::strcmp(type.value(), "pct") == 0)
          format->cellWidth = static_cast<double>(DocxRead_Int64(w.value())) / 5000.0 * format->tableWidth;
        else
          format->cellWidth = LengthOf(document, child);
        if (format->cellWidth < 0) format->cellWidth = 0;
        if (format->cellWidth > kDocxMaxTableInches * kDocxLayoutDpi)
          format->cellWidth = kDocxMaxTableInches * kDocxLayoutDpi;
      }
    } else if (!std::strcmp(name, "w:textDirection")) {
      format->textDirection = DocxParser_ParseTextDirection(val);
    } else if (!std::strcmp(name, "w:vMerge")) {
      // Without w:val the cell counts as merged but vMergeRestart is left as it was, so only an
      // explicit value can change it; w:hMerge works the same way.
      format->vMerged = 1;
      if (val) format->vMergeRestart = DocxParser_ParseVMerge(val);
    } else if (!std::strcmp(name, "w:shd")) {
      ReadShading(child, format);
    } else if (!std::strcmp(name, "w:hideMark")) {
      format->hideMark = DocxRead_IsOn(val ? val.value() : nullptr, 1);
    }
  }
  return DocxCallStatusCallback(document ? document->status : nullptr);
}

// Takes the w:tc itself, not the first child of its properties as DocxDocument_ReadCellProps does,
// and changes nothing but cellCnf.
int DocxDocument_ReadCellCnfStyle(DocxDocument* document, DocxTableFormat* format, DocxNode cell) {
  const pugi::xml_node cnf = pugi::xml_node(cell).child("w:tcPr").child("w:cnfStyle");
  if (format && cnf) DocxParser_ParseCnfStyle(document, cnf.internal_object(), &format->cellCnf);
  return VK_SUCCESS;
}

namespace docx_table_format_detail {

// A body table whose top lies inside one of the page's wrap areas moves
// (with the cursor) below the area from compatibility mode 15 on or with a
// set width, and a floating table area the wrap area stands for is used up.
// Older documents' tables without a width narrow their grid to end at the
// area's left edge instead.
void MeetWrapArea(DocxDocument* d, DocxTableFormat* format, DocxTableLayout* layout) {
  if (!d->wrapAreasActive || !d->wrapAreas || d->wrapAreaCount <= 0) return;
  // Only top-level body tables take part; one in a header, footer, cell, nested layout or text box
  // has coordinates or a cursor of its own.
  if (d->partKind != 0 || d->marginalMode || d->inTableCell || d->nestedLayout || d->textBoxContent > 0) return;
  const bool narrow = d->compatibilityMode < 15 && !format->tableWidthSet;
  const double y = d->y;
  const DocxWrapArea* area = nullptr;
  for (int32_t i = 0; i < d->wrapAreaCount && !area; ++i) {
    const DocxWrapArea& a = d->wrapAreas[i];
    // An area that belongs to the element being laid out is skipped, or the table would give way
    // to itself. Areas without a positive size, NaN included, are skipped too.
    if (a.elementIndex == d->currentElementIndex || !(a.width > 0) || !(a.height > 0)) continue;
    // The top must lie strictly inside: for an area at 100 with height 50, a table at 120 meets
    // it, but one at exactly 100 or 150 doesn't. The first match in the array is used.
    if (a.y < y && y < a.y + a.height) area = &a;
  }
  if (!area) return;
  if (narrow) {
    // The grid's widths count from the text's left edge; the area's x is the page's.
    const DocxSectionProps* section = d->currentSection;
    const double textLeft = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
    // With the area at 300 and the text's left edge at 96, the grid has to end at 204.
    // divMarginLeft must already be in the layout, so the table's divisions are entered before its
    // grid is read.
    DocxTable_FitGridBeside(format, layout->divMarginLeft, area->x - textLeft);
    return;
  }
  // For a cursor at 120 and an area from 100 to 150 the shift is 30, which puts the table right at
  // the area's lower edge. Only this one area is cleared per call.
  const double shift = area->y + area->height - y;
  if (!(shift > 0) || !(shift < 1e6)) return;
  // The shift is recorded in the layout as well as added to the cursor, because afterwards d->y
  // alone no longer shows that the table was moved.
  layout->shiftedDown = 1;
  layout->downShift = shift;
  d->y += shift;
  if (d->floatTableArea.active && d->floatTableArea.top == area->y) d->floatTableArea.active = 0;
}

}  // namespace docx_table_format_detail

// Replaces the column widths and count with those of the grid; a null or empty grid gives 0
// columns. With a document and a layout it may also move the document's cursor, so it shouldn't be
// repeated for the same table.
int DocxDocument_ReadTableGrid(DocxDocument* document, DocxNode grid, DocxTableFormat* format,
                               DocxTableLayout* layout) {
  using namespace docx_table_format_detail;
  if (!format) return VK_ERR_INVALID_PARAMETER;
  const double r = ResolutionOf(document);
  const DocxSectionProps* section = document ? document->currentSection : nullptr;
  // A missing or non-positive scale counts as 1, so the widths can't collapse to 0 or turn
  // negative through it.
  const double scale = section && section->widthScale > 0 ? section->widthScale : 1.0;
  int32_t count = 0;
  // Stops at the capacity of gridWidths; further columns are dropped. Elements other than
  // w:gridCol are skipped and don't use up a place.
  for (pugi::xml_node child = pugi::xml_node(grid).first_child(); child && count < kDocxMaxGridColumns;
       child = child.next_sibling()) {
    if (std::strcmp(child.name(), "w:gridCol") != 0) continue;
    double width = Docx_ParseLength(child.attribute("w:w").value(), r) * scale;
    if (width < 0) width = 0;
    if (width > kDocxMaxTableInches * r) width = kDocxMaxTableInches * r;
    format->gridWidths[count++] = width;
  }
  format->gridColumnCount = count;
  // Comes last because narrowing works on the finished grid. It also relies on floating being
  // settled beforehand: a floating table has its own position and must not push the cursor down,
  // and a nested one follows its cell.
  if (document && layout && !layout->nested && !format->floating) MeetWrapArea(document, format, layout);
  return VK_SUCCESS;
}
