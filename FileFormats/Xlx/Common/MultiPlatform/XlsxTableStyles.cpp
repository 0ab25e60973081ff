// Table styles: the `tableStyle` reader, the twelve built-in styles kept as
// data and built from the theme on first use, and the lookup by name.
#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "ChartColor.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_table_styles_detail {

// The position in this array is the element kind, so the order has to match XlsxTableStyleKind:
// "headerRow" sits at index 1, which is kTsHeaderRow. A name moved or inserted here without the
// same change in the enum would give the wrong kind to every name after it.
const char* const kKindNames[kTsKindCount] = {
    "wholeTable",         "headerRow",          "totalRow",
    "firstColumn",        "lastColumn",         "firstRowStripe",
    "secondRowStripe",    "firstColumnStripe",  "secondColumnStripe",
    "firstHeaderCell",    "lastHeaderCell",     "firstTotalCell",
    "lastTotalCell",      "firstSubtotalColumn", "secondSubtotalColumn",
    "thirdSubtotalColumn", "firstSubtotalRow",  "secondSubtotalRow",
    "thirdSubtotalRow",   "blankRow",           "firstColumnSubheading",
    "secondColumnSubheading", "thirdColumnSubheading", "firstRowSubheading",
    "secondRowSubheading", "thirdRowSubheading", "pageFieldLabels",
    "pageFieldValues"};

// Theme colour numbers.
enum : int8_t { kNoColor = -1, kLt1 = 0, kDk1 = 1, kAccent1 = 4, kAccent2 = 5, kAccent4 = 7, kAccent5 = 8,
                kAccent6 = 9 };
// A theme colour number plus the tint applied to it. The number kNoColor means the colour is not
// set, which differs from 0, the valid number kLt1.
struct ThemeTint {
  int8_t theme;
  double tint;
};
constexpr ThemeTint kNone{kNoColor, 0};
// Edge letters.
enum : uint8_t { kL = 1, kR = 2, kT = 4, kB = 8, kH = 16, kV = 32 };
// Style flags set to 1.
enum : uint8_t { kHeaderFill = 1, kTotalFill = 2, kTotalRow = 4, kFirstColumn = 8, kLastColumn = 16 };

// One element of a built-in style in compact form; FillDxf expands it into a full XlsxDxf. The
// edges field is a bit set, and all edges set in it share the one colour in edge. A row with edges
// set must also give an edge colour, because FillDxf does not test that colour for kNoColor.
struct BuiltInElement {
  int32_t kind, size;
  ThemeTint text;
  int32_t bold;
  ThemeTint fill;
  uint8_t edges;
  ThemeTint edge;
};
// The longest style, PivotStyleLight16, has 11 rows. A longer style needs this raised or its
// initialiser will not compile.
constexpr int kMaxBuiltInElements = 11;
// The count must equal the number of rows written. Rows left out are zero-filled, and zero is not
// "nothing" here: kind 0 is kTsWholeTable and theme 0 is kLt1, so a count that is too high would
// add whole-table elements with light text and fill.
struct BuiltInStyle {
  const char* name;
  uint8_t flags;
  int32_t count;
  BuiltInElement elements[kMaxBuiltInElements];
};

// Shorthand that keeps the table below readable; without a tint the theme colour is used at tint
// 0.
constexpr ThemeTint C(int8_t theme, double tint = 0) { return ThemeTint{theme, tint}; }

// Medium 2, 5, 3 and 7 share one shape over their accent: wholeTable,
// header, total, first and last column, first row and column stripes.
#define VK_TS_MEDIUM_ACCENT(accent)                                                             \
  {{kTsWholeTable, 0, C(kDk1), 0, kNone, kL | kR | kT | kB | kH, C(accent, 0.3999)},         \
   {kTsHeaderRow, 0, C(kLt1), 1, C(accent), 0, kNone},                                         \
   {kTsTotalRow, 0, C(kDk1), 1, kNone, kT, C(accent)},                                         \
   {kTsFirstColumn, 0, C(kDk1), 1, kNone, 0, kNone},                                           \
   {kTsLastColumn, 0, C(kDk1), 1, kNone, 0, kNone},                                            \
   {kTsFirstRowStripe, 1, kNone, 0, C(accent, 0.7999), 0, kNone},                              \
   {kTsFirstColumnStripe, 1, kNone, 0, C(accent, 0.7999), 0, kNone}}
// The total row's fill is left out of this set (1 + 4 + 8 + 16 = 29), so a style whose total row
// is filled adds kTotalFill itself, as TableStyleMedium9 does.
constexpr uint8_t kFull = kHeaderFill | kTotalRow | kFirstColumn | kLastColumn;

// Indexed by the StyleSheet::_BuiltInStyle value, so the rows must stay in the order of that enum:
// kTableStyleMedium2 is 2 and its row is the third. A new style needs its enum value and its row
// at the same position, and the bound of 12 here and in BuildBuiltInTableStyle raised.
const BuiltInStyle kBuiltIns[12] = {
    {"TableStyleLight1", kTotalRow, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, kNone, kT | kB, C(kDk1)},
      {kTsHeaderRow, 0, C(kDk1), 1, kNone, kT | kB, C(kDk1)},
      {kTsTotalRow, 0, C(kDk1), 1, kNone, kT | kB, C(kDk1)},
      {kTsFirstColumn, 0, C(kDk1), 1, kNone, 0, kNone},
      {kTsLastColumn, 0, C(kDk1), 1, kNone, 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone}}},
    {"TableStyleLight19", kTotalRow | kFirstColumn | kLastColumn, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, kNone, kL | kR | kT | kB | kH | kV, C(kAccent4)},
      {kTsHeaderRow, 0, C(kDk1), 1, kNone, kB, C(kAccent4)},
      {kTsTotalRow, 0, C(kDk1), 1, kNone, kT, C(kAccent4)},
      {kTsFirstColumn, 0, C(kDk1), 1, kNone, 0, kNone},
      {kTsLastColumn, 0, C(kDk1), 1, kNone, 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kAccent4, 0.7999), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kAccent4, 0.7999), 0, kNone}}},
    {"TableStyleMedium2", kFull, 7, VK_TS_MEDIUM_ACCENT(kAccent1)},
    {"TableStyleMedium5", kFull, 7, VK_TS_MEDIUM_ACCENT(kAccent4)},
    {"TableStyleMedium9", kFull | kTotalFill, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, C(kAccent1, 0.7999), kH | kV, C(kLt1)},
      {kTsHeaderRow, 0, C(kLt1), 0, C(kAccent1), kB, C(kLt1)},
      {kTsTotalRow, 0, C(kLt1), 1, C(kAccent1), kT, C(kLt1)},
      {kTsFirstColumn, 0, C(kLt1), 1, C(kAccent1), 0, kNone},
      {kTsLastColumn, 0, C(kLt1), 1, C(kAccent1), 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kAccent1, 0.5999), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kAccent1, 0.5999), 0, kNone}}},
    {"TableStyleMedium20", kFull, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, kNone, kT | kB, C(kDk1)},
      {kTsHeaderRow, 0, C(kLt1), 1, C(kAccent5), kB, C(kDk1)},
      {kTsTotalRow, 0, kNone, 0, kNone, kT, C(kDk1)},
      {kTsFirstColumn, 0, C(kLt1), 1, C(kAccent5), 0, kNone},
      {kTsLastColumn, 0, C(kLt1), 1, C(kAccent5), 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kLt1, -0.15), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kLt1, -0.15), 0, kNone}}},
    {"PivotStyleLight16", kHeaderFill | kTotalFill | kTotalRow, 11,
     {{kTsHeaderRow, 0, C(kDk1), 1, C(kAccent1, 0.7999), kB, C(kAccent1, 0.3999)},
      {kTsTotalRow, 0, kNone, 0, C(kAccent1, 0.7999), 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kLt1, -0.15), kL | kR, C(kLt1, -0.25)},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kLt1, -0.15), 0, kNone},
      {kTsThirdSubtotalColumn, 1, C(kDk1), 1, kNone, kT | kB, C(kAccent1)},
      {kTsThirdSubtotalRow, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsSecondSubtotalRow, 1, C(kDk1), 1, kNone, kB, C(kAccent1)},
      {kTsThirdRowSubheading, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsSecondRowSubheading, 1, kNone, 0, C(kAccent1, 0.8), kB, C(kAccent1, 0.4)},
      {kTsPageFieldLabels, 0, kNone, 0, C(kAccent1, 0.8), kB, C(kAccent1, 0.4)},
      {kTsPageFieldValues, 0, kNone, 0, C(kAccent1, 0.8), kB, C(kAccent1, 0.4)}}},
    {"PivotStyleMedium27", kTotalRow | kFirstColumn, 10,
     {{kTsWholeTable, 0, C(kAccent5, -0.2499), 0, C(kAccent5, 0.7999), kV, C(kLt1)},
      {kTsHeaderRow, 0, C(kAccent5, -0.2499), 1, kNone, kB, C(kLt1)},
      {kTsTotalRow, 0, C(kAccent5, -0.2499), 1, kNone, 0, kNone},
      {kTsFirstColumn, 0, C(kAccent5, -0.2499), 1, C(kAccent5, 0.5999), 0, kNone},
      {kTsSecondRowStripe, 1, kNone, 0, C(kAccent5, 0.5999), 0, kNone},
      {kTsSecondColumnStripe, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsFirstSubtotalRow, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsSecondSubtotalRow, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsFirstRowSubheading, 1, C(kDk1), 1, kNone, 0, kNone},
      {kTsPageFieldLabels, 0, C(kAccent5, -0.2499), 1, C(kAccent5, 0.5999), 0, kNone}}},
    {"TableStyleMedium7", kFull, 7, VK_TS_MEDIUM_ACCENT(kAccent6)},
    {"TableStyleMedium15", kFull, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, kNone, kL | kR | kT | kB | kH | kV, C(kDk1)},
      {kTsHeaderRow, 0, C(kLt1), 1, C(kDk1), kB, C(kDk1)},
      {kTsTotalRow, 0, kNone, 0, kNone, kT, C(kDk1)},
      {kTsFirstColumn, 0, C(kLt1), 1, C(kDk1), 0, kNone},
      {kTsLastColumn, 0, C(kLt1), 1, C(kDk1), 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone}}},
    {"TableStyleMedium17", kFull, 7,
     {{kTsWholeTable, 0, C(kDk1), 0, kNone, kT | kB, C(kDk1)},
      {kTsHeaderRow, 0, C(kLt1), 1, C(kAccent2), kB, C(kDk1)},
      {kTsTotalRow, 0, C(kLt1), 1, C(kAccent2), 0, kNone},
      {kTsFirstColumn, 0, kNone, 0, kNone, kT, C(kDk1)},
      {kTsLastColumn, 0, C(kLt1), 1, C(kAccent2), 0, kNone},
      {kTsFirstRowStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone},
      {kTsFirstColumnStripe, 1, kNone, 0, C(kLt1, -0.1499), 0, kNone}}},
    {"TableStyleMedium3", kFull, 7, VK_TS_MEDIUM_ACCENT(kAccent2)},
};
#undef VK_TS_MEDIUM_ACCENT

// Expects a real theme number. FillDxf tests text and fill for kNoColor before it calls this, and
// for edges it relies on the table giving a colour.
uint32_t Colour(const XlsxWorkbook* workbook, const ThemeTint& c) {
  return XlsxTintColor(workbook->ReadThemeColor(c.theme), c.tint);
}

// Expands one compact row into a differential format. Each part that is given also raises its bit
// in flags, since a reader of the format learns from those bits which parts count; parts not given
// keep the defaults set by XlsxBorder_Init, which therefore has to run first.
void FillDxf(const XlsxWorkbook* workbook, const BuiltInElement& e, XlsxDxf* dxf) {
  XlsxBorder_Init(dxf);
  // Colour and weight are independent: the header of TableStyleMedium9 has a text colour without
  // bold, so the font's own flags record which of the two was set.
  if (e.text.theme != kNoColor || e.bold) {
    dxf->flags |= kDxfFont;
    if (e.text.theme != kNoColor) {
      dxf->font.flags |= kDxfFontColor;
      dxf->font.font.color = Colour(workbook, e.text);
    }
    if (e.bold) {
      dxf->font.flags |= kDxfFontWeight;
      dxf->font.font.weight = 700;
    }
  }
  if (e.fill.theme != kNoColor) {
    dxf->flags |= kDxfFill;
    dxf->fill.kind = kFillSolid;
    // Both colours get the same value, so a solid fill looks the same whichever of them is read.
    dxf->fill.color = dxf->fill.backgroundColor = Colour(workbook, e.fill);
  }
  if (e.edges) {
    dxf->flags |= kDxfBorder;
    // Cleared because at least one edge is set below.
    dxf->border.noVisibleEdge = 0;
    const uint32_t colour = Colour(workbook, e.edge);
    // Maps bit number to edge slot. The slots are not simply the bit numbers, because
    // kEdgeDiagonal takes slot 4: kH is 16, bit 4, and must land in kEdgeHorizontal, slot 5. For
    // kT | kB, which is 12, bits 2 and 3 select the top and bottom edges.
    static const XlsxBorderEdge kOrder[6] = {kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom, kEdgeHorizontal,
                                             kEdgeVertical};
    for (int i = 0; i < 6; ++i)
      if (e.edges & (1 << i)) {
        XlsxBorderSide& side = dxf->border.edges[kOrder[i]];
        side.style = 0;
        // Line kind 0 is a solid line.
        side.lineKind = 0;
        side.color = colour;
      }
  }
}

// The style of a built-in id made from the workbook's theme (null: out of memory).
XlsxTableStyle* Build(const XlsxWorkbook* workbook, const BuiltInStyle& def) {
  XlsxTableStyle* style = XlsxTableStyle_New();
  if (!style) return nullptr;
  // Set before the first format is stored, so that XlsxTableStyle_Free on a failure path below
  // also releases the formats built so far.
  style->ownsFormats = 1;
  style->name = XlsxStrDup(def.name);
  style->elements = static_cast<XlsxTableStyleElement*>(
      V_LocalAllocInit(static_cast<size_t>(def.count), sizeof(XlsxTableStyleElement), VK_SRC));
  if (!style->name || !style->elements) {
    XlsxTableStyle_Free(style);
    return nullptr;
  }
  // Set before the loop so a failure halfway lets XlsxTableStyle_Free walk the whole array;
  // entries not reached yet must still hold a null format, which it skips.
  style->elementCount = def.count;
  for (int32_t i = 0; i < def.count; ++i) {
    auto* dxf = static_cast<XlsxDxf*>(V_LocalAllocInit(1, sizeof(XlsxDxf), VK_SRC));
    if (!dxf) {
      XlsxTableStyle_Free(style);
      return nullptr;
    }
    FillDxf(workbook, def.elements[i], dxf);
    // From here on the style owns the format.
    style->elements[i] = XlsxTableStyleElement{def.elements[i].kind, def.elements[i].size, dxf};
  }
  // Holds for all twelve styles, as each has at least one element with a text colour or bold.
  style->hasFontOrNumberFormat = 1;
  // The flags come from the table's own bits and not from XlsxTableStyle_NoteElement. For
  // TableStyleMedium2 the bits are 29, so the header fill is 1 and the total fill 0. The stripe
  // sizes stay at the 1 given by XlsxTableStyle_New, which is also the size in the stripe rows of
  // the table.
  style->headerRowHasFill = (def.flags & kHeaderFill) ? 1 : 0;
  style->totalRowHasFill = (def.flags & kTotalFill) ? 1 : 0;
  style->hasTotalRow = (def.flags & kTotalRow) ? 1 : 0;
  style->hasFirstColumn = (def.flags & kFirstColumn) ? 1 : 0;
  style->hasLastColumn = (def.flags & kLastColumn) ? 1 : 0;
  return style;
}

}  // namespace xlsx_table_styles_detail

// The tint is applied in place to the by-value parameter, so the caller's colour is unchanged.
uint32_t XlsxTintColor(uint32_t color, double tint) {
  Chart_TintIfSet(&color, tint);
  return color;
}

// An exact, case-sensitive comparison against each name in turn; the index of the match is the
// kind. "totalRow" gives 2, "TotalRow" gives -1.
int32_t XlsxTableStyle_KindOf(const char* type) {
  if (!type) return -1;
  for (int32_t k = 0; k < kTsKindCount; ++k)
    if (std::strcmp(type, xlsx_table_styles_detail::kKindNames[k]) == 0) return k;
  return -1;
}

// The style is registered as a resource once it is allocated, so it has to be released through
// XlsxTableStyle_Free, which removes that entry, and not by freeing the block directly.
XlsxTableStyle* XlsxTableStyle_New() {
  auto* style = static_cast<XlsxTableStyle*>(V_LocalAllocInit(1, sizeof(XlsxTableStyle), VK_SRC));
  if (!style) return nullptr;
  // A style read from a file serves both tables and pivot tables unless its attributes say
  // otherwise.
  style->pivot = style->table = 1;
  style->firstRowStripeSize = style->secondRowStripeSize = 1;
  style->firstColumnStripeSize = style->secondColumnStripeSize = 1;
  V_ResourceAdd(VK_RESOURCE_OBJECT, style, VK_SRC);
  return style;
}

// Accepts a style that is only partly built, which the failure paths of Build depend on. The
// formats go before the array because the array holds the only pointers to them.
void XlsxTableStyle_Free(XlsxTableStyle* style) {
  if (!style) return;
  if (style->elements) {
    // Styles read from a file point into the style sheet's dxfs. Those formats belong to the sheet
    // and would be freed twice if they were released here.
    if (style->ownsFormats)
      for (int32_t i = 0; i < style->elementCount; ++i)
        if (XlsxDxf* dxf = style->elements[i].format) {
          XlsxStrFree(&dxf->numberFormat);
          for (XlsxBorderSide& side : dxf->border.edges) XlsxStrFree(&side.styleName);
          V_LocalFree(dxf, VK_SRC);
        }
    V_LocalFree(style->elements, VK_SRC);
  }
  XlsxStrFree(&style->name);
  V_ResourceRemove(VK_RESOURCE_OBJECT, style, VK_SRC);
  V_LocalFree(style, VK_SRC);
}

// Must be called after the element's format is set, since the fill and font flags are taken from
// it. The font flag is only ever raised, while the fill flags are overwritten: with two header row
// elements the later one decides headerRowHasFill.
void XlsxTableStyle_NoteElement(XlsxTableStyle* style, const XlsxTableStyleElement& out) {
  if (out.format && (out.format->flags & (kDxfFont | kDxfNumberFormat))) style->hasFontOrNumberFormat = 1;
  const int32_t hasFill = out.format && (out.format->flags & kDxfFill) ? 1 : 0;
  switch (out.kind) {
    case kTsHeaderRow:
      style->hasHeaderRow = 1;
      style->headerRowHasFill = hasFill;
      break;
    case kTsTotalRow:
      style->hasTotalRow = 1;
      style->totalRowHasFill = hasFill;
      break;
    case kTsFirstColumn: style->hasFirstColumn = 1; break;
    case kTsLastColumn: style->hasLastColumn = 1; break;
    case kTsFirstRowStripe: style->firstRowStripeSize = out.size; break;
    case kTsSecondRowStripe: style->secondRowStripeSize = out.size; break;
    case kTsFirstColumnStripe: style->firstColumnStripeSize = out.size; break;
    case kTsSecondColumnStripe: style->secondColumnStripeSize = out.size; break;
    // Other kinds, and -1 for an unknown type, change nothing in this switch.
    default: break;
  }
}

// Copies the name and then the elements into a style made by XlsxTableStyle_New. On an error the
// style keeps what was read so far and stays with the caller to free.
int XlsxTableStyle::Read(XlsxTableStyle* style, const pugi::xml_node& element, XlsxDxf* dxfs, int32_t dxfCount) {
  if (!style) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_attribute name = element.attribute("name");
  // A style without a name could not be looked up, so nothing more is read; the result is still
  // success and name stays unset.
  if (!name) return VK_SUCCESS;
  style->name = XlsxStrDup(name.as_string());
  if (!style->name) return VK_ERR_NO_MEMORY;
  if (pugi::xml_attribute a = element.attribute("table")) style->table = a.as_bool() ? 1 : 0;
  if (pugi::xml_attribute a = element.attribute("pivot")) style->pivot = a.as_bool() ? 1 : 0;
  // Without a count the style has no elements.
  if (!element.attribute("count")) return VK_SUCCESS;
  // The array is sized by the children really present, at most 28 * 4 = 112. A count of 5000 over
  // 3 children gives 3, and a count of 2 over 3 children gives 2.
  const int32_t count = XlsxBoundedChildCount(element, "tableStyleElement", kTsKindCount * 4);
  if (count <= 0) return VK_SUCCESS;
  style->elements = static_cast<XlsxTableStyleElement*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxTableStyleElement), VK_SRC));
  if (!style->elements) return VK_ERR_NO_MEMORY;
  style->elementCount = count;
  int32_t i = 0;
  for (pugi::xml_node e = element.child("tableStyleElement"); e && i < count;
       e = e.next_sibling("tableStyleElement"), ++i) {
    XlsxTableStyleElement& out = style->elements[i];
    // An element of unknown type is kept with kind -1.
    out.kind = XlsxTableStyle_KindOf(e.attribute("type").as_string());
    out.size = 1;
    if (pugi::xml_attribute a = e.attribute("size")) out.size = a.as_int();
    if (pugi::xml_attribute a = e.attribute("dxfId")) {
      // Read as 64 bits and checked before it is used as an index, so a huge id cannot wrap round
      // into the valid range. With 10 dxfs, id 9 is the last one accepted; id 10 leaves the
      // element without a format. The pointer is borrowed, so the dxfs array must neither move nor
      // be freed while the style is in use.
      const long long id = a.as_llong();
      if (dxfs && id >= 0 && id < dxfCount) out.format = &dxfs[id];
    }
    XlsxTableStyle_NoteElement(style, out);
  }
  return VK_SUCCESS;
}

namespace VuviVodurezeduzov {

// The pointer is used after the read lock is gone. That works because BuildBuiltInTableStyle adds
// entries but does not replace one. A lock that cannot be taken looks the same as a name not
// found.
XlsxTableStyle* StyleSheet::LookupTableStyle(XlsxWorkbook* workbook, const char* name) {
  if (!name) return nullptr;
  RwLockGuard hold;
  if (workbook && workbook->lock && hold.AcquireRead(workbook->lock) != VK_SUCCESS) return nullptr;
  const auto found = customTableStyles.find(name);
  return found == customTableStyles.end() ? nullptr : found->second;
}

// Answers with the id, whether or not the style has been built yet. The read lock ends with this
// call, so BuildBuiltInTableStyle can take the write lock afterwards.
int StyleSheet::FindBuiltInStyle(XlsxWorkbook* workbook, const char* name) {
  if (!workbook || !name || !*name) return -1;
  RwLockGuard hold;
  if (workbook->lock && hold.AcquireRead(workbook->lock) != VK_SUCCESS) return -1;
  const auto found = builtInTableStyles.find(name);
  return found == builtInTableStyles.end() ? -1 : static_cast<int>(found->second);
}

// Builds the style without holding the lock and locks for the insertion alone. Two threads may
// therefore build the same style at once; the insertion settles which one is kept. A name that is
// not registered is a success that adds nothing.
int StyleSheet::BuildBuiltInTableStyle(const char* name, XlsxWorkbook* workbook) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  const int id = FindBuiltInStyle(workbook, name);
  // Keeps the id inside kBuiltIns.
  if (id < 0 || id >= 12) return VK_SUCCESS;
  XlsxTableStyle* style = xlsx_table_styles_detail::Build(workbook, xlsx_table_styles_detail::kBuiltIns[id]);
  if (!style) return VK_ERR_NO_MEMORY;
  bool kept = false;
  try {
    RwLockGuard hold;
    if (workbook->lock) hold.AcquireWrite(workbook->lock);
    // A second builder loses: the first style stays.
    kept = customTableStyles.emplace(style->name, style).second;
  } catch (...) {
    // The key string or the map node could not be allocated, so the map did not take the style and
    // it is still owned here.
    XlsxTableStyle_Free(style);
    return VK_ERR_READER_EXCEPTION;
  }
  if (!kept) XlsxTableStyle_Free(style);
  return VK_SUCCESS;
}

// Styles in the custom map come first, so a style from the file hides a built-in one of the same
// name. The first request for "TableStyleMedium2" misses there, finds id 2, builds it and looks it
// up again; later requests hit at once.
XlsxTableStyle* StyleSheet::FindTableStyle(const char* name, XlsxWorkbook* workbook, int* status) {
  int local = VK_SUCCESS;
  int* out = status ? status : &local;
  *out = VK_SUCCESS;
  if (!name || !*name || !workbook) return nullptr;
  if (XlsxTableStyle* style = LookupTableStyle(workbook, name)) return style;
  // An unknown name gives null with a success status, which lets XlsxTable_ResolveStyle tell it
  // from a failed build and fall back to the default style.
  if (FindBuiltInStyle(workbook, name) < 0) return nullptr;
  *out = BuildBuiltInTableStyle(name, workbook);
  // Looked up again, not passed on from the build, because the style kept may be the one another
  // thread inserted.
  return *out == VK_SUCCESS ? LookupTableStyle(workbook, name) : nullptr;
}

}  // namespace VuviVodurezeduzov
