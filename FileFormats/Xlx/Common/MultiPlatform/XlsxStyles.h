// Style records of a workbook (fonts, fills, borders, alignments, cell and
// differential formats) and the style sheet that holds them.
#ifndef VK_XLX_XLSXSTYLES_H
#define VK_XLX_XLSXSTYLES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}
struct XlsxWorkbook;

// The head has the layout of a DrawFontDesc so it can be handed to drawing.
struct XlsxFont {
  double size;  // pixels at the workbook's vertical resolution
  int32_t height;
  int32_t width, escapement, orientation;
  int32_t weight;
  uint8_t italic, underline, strikeout;
  uint8_t charset;
  uint8_t outputPrecision, clipPrecision, quality;
  uint8_t pitchAndFamily;
  char faceName[32];
  uint32_t color;
};

enum XlsxDxfFontFlag : uint16_t {
  kDxfFontColor = 0x1,
  kDxfFontName = 0x2,
  kDxfFontSize = 0x4,
  kDxfFontWeight = 0x8,
  kDxfFontItalic = 0x10,
  kDxfFontStrike = 0x20,
  kDxfFontUnderline = 0x40,
  kDxfFontCharset = 0x80,
  kDxfFontFamily = 0x100,
};

struct XlsxDxfFont {
  uint16_t flags;
  XlsxFont font;

  static int Read(XlsxDxfFont* dxfFont, const XlsxWorkbook* workbook, const pugi::xml_node& element);
  static void ApplyTo(const XlsxDxfFont* dxfFont, XlsxFont* font, int32_t withColor);
};

enum XlsxFillKind : int32_t { kFillSolid = 0, kFillNone = 1, kFillPattern = 2 };

struct XlsxFill {
  uint32_t backgroundColor;
  int32_t kind;
  uint32_t color;
  int32_t hatch;
  int32_t reserved;
};
static_assert(sizeof(XlsxFill) == 20, "fill records are 20 bytes");

struct XlsxBorderSide {
  int32_t style;  // 0-13
  char* styleName;
  int32_t lineKind;  // 0 solid .. 4 dash-dot-dot, 5 none
  uint32_t color;

  static int Read(XlsxBorderSide* side, const pugi::xml_node& element, const XlsxWorkbook* workbook);
};

enum XlsxBorderEdge { kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom, kEdgeDiagonal, kEdgeHorizontal, kEdgeVertical,
                      kEdgeCount };

struct XlsxBorder {
  int32_t diagonalDown, diagonalUp, outline;
  int32_t noVisibleEdge;
  int32_t fourEqualEdges;
  XlsxBorderSide edges[kEdgeCount];

  static int Read(XlsxBorder* border, const pugi::xml_node& element, const XlsxWorkbook* workbook);
};

struct XlsxAlignment {
  int32_t horizontal;  // -1 not given
  int32_t vertical;    // -1 not given
  int32_t readingOrder;
  int32_t justifyLastLine;
  int32_t shrinkToFit;
  int32_t wrapText;
  int32_t relativeIndent;
  uint32_t indent;
  uint32_t textRotation;
};

struct XlsxCellFormat {
  int32_t applyAlignment, applyBorder, applyFill, applyFont, applyNumberFormat, applyProtection;
  int32_t pivotButton, quotePrefix;
  int32_t borderId, fillId, fontId, numFmtId, parentId;
  XlsxAlignment alignment;
};

enum XlsxDxfFlag : int32_t { kDxfAlignment = 0x1, kDxfBorder = 0x2, kDxfFill = 0x4, kDxfFont = 0x8,
                             kDxfNumberFormat = 0x10 };

struct XlsxDxf {
  int32_t flags;
  XlsxAlignment alignment;
  XlsxBorder border;
  XlsxFill fill;
  XlsxDxfFont font;
  char* numberFormat;
  int32_t numberFormatId;  // set by the XLSB reader only

  static int Read(XlsxDxf* dxf, const XlsxWorkbook* workbook, const pugi::xml_node& element);
};

// Element kinds 0-27 of a table style, in the order of the style types
// ("wholeTable" 0 .. "pageFieldValues" 27); -1 for a type not known.
enum XlsxTableStyleKind : int32_t {
  kTsWholeTable = 0, kTsHeaderRow, kTsTotalRow, kTsFirstColumn, kTsLastColumn, kTsFirstRowStripe,
  kTsSecondRowStripe, kTsFirstColumnStripe, kTsSecondColumnStripe, kTsFirstHeaderCell, kTsLastHeaderCell,
  kTsFirstTotalCell, kTsLastTotalCell, kTsFirstSubtotalColumn, kTsSecondSubtotalColumn, kTsThirdSubtotalColumn,
  kTsFirstSubtotalRow, kTsSecondSubtotalRow, kTsThirdSubtotalRow, kTsBlankRow, kTsFirstColumnSubheading,
  kTsSecondColumnSubheading, kTsThirdColumnSubheading, kTsFirstRowSubheading, kTsSecondRowSubheading,
  kTsThirdRowSubheading, kTsPageFieldLabels, kTsPageFieldValues, kTsKindCount
};

struct XlsxDxf;
struct XlsxTableStyleElement {
  int32_t kind;
  int32_t size;
  XlsxDxf* format;  // null when none
};

// A table style: its elements point into the style sheet's dxfs, or to
// formats of its own (built-in styles, ownsFormats 1).
struct XlsxTableStyle {
  char* name;
  int32_t ownsFormats;
  int32_t pivot, table;
  int32_t firstRowStripeSize, secondRowStripeSize, firstColumnStripeSize, secondColumnStripeSize;
  int32_t elementCount;
  XlsxTableStyleElement* elements;
  int32_t hasFontOrNumberFormat;
  int32_t hasHeaderRow, hasTotalRow, hasFirstColumn, hasLastColumn;
  int32_t headerRowHasFill, totalRowHasFill;

  // A `tableStyle` element: 1, or -1 when the elements cannot be allocated.
  static int Read(XlsxTableStyle* style, const pugi::xml_node& element, XlsxDxf* dxfs, int32_t dxfCount);
  // From a BrtBeginTableStyle record on; the index ends past its end record.
  static int ReadXlsb(XlsxTableStyle* style, struct XlsbRecordTable* table, int32_t* index, XlsxDxf* dxfs,
                      int32_t dxfCount);
};

// A new style with the record defaults (null when out of memory), and its
// release with its elements (and owned formats).
XlsxTableStyle* XlsxTableStyle_New();
void XlsxTableStyle_Free(XlsxTableStyle* style);
// The style's derived flags for one element read into it.
void XlsxTableStyle_NoteElement(XlsxTableStyle* style, const XlsxTableStyleElement& element);
// The element kind of a type name, -1 when unknown.
int32_t XlsxTableStyle_KindOf(const char* type);
// The typeface of the theme's major (1) or minor (0) Latin font into face
// (cut to size - 1 characters): 1, or 0 without a theme or a typeface.
int XlsxWorkbook_ThemeFontFace(const XlsxWorkbook* workbook, int32_t major, char* face, size_t size);
// Shape-text font: the source's face and attributes at the current sheet's
// default size, zoomed, at the workbook's vertical resolution.
struct DrawFontDesc;
struct XlsxShapeText {
  static void MakeFont(const XlsxWorkbook* workbook, const DrawFontDesc* source, DrawFontDesc* out, double zoom);
};
// Theme tints: positive lightens, negative darkens (-1..1).
uint32_t XlsxTintColor(uint32_t color, double tint);

// The cell fields the per-cell lookups read.
struct XlsxCellStyleRef {
  int32_t styleIndex;        // into the cell formats
  int32_t dxfIndex;          // conditional format's dxf, -1 none
  const XlsxDxf* tableDxf;   // table style's dxf or null
};

// Record defaults.
void XlsxBorder_Init(XlsxDxf* dxf);
void XlsxBorder_InitRecord(XlsxBorder* border);
void XlsxCellFormat_InitRecord(XlsxCellFormat* format);
void XlsxAlignment_InitRecord(XlsxAlignment* alignment);
void XlsxFont_InitDefault(XlsxFont* font, uint32_t resolutionY);

int XlsxBorderStyleToLineKind(int32_t style);
int XlsxAlignment_Read(XlsxAlignment* alignment, const pugi::xml_node& element);
int XlsxFont_Read(XlsxFont* font, const XlsxWorkbook* workbook, const pugi::xml_node& element,
                  int32_t useBuiltInDefault, const XlsxFont* defaultFont);
void XlsxFont_Copy(XlsxFont* destination, const XlsxFont* source);
void XlsxFont_Assign(XlsxFont* destination, const XlsxFont* source);
// font receives the description fields; size the points of the first font.
void XlsxReadDefaultFont(const pugi::xml_node& fontElement, XlsxFont* font, double* sizePoints);
// The n-th child element (from 0) or an empty node.
pugi::xml_node XlsxNthChildElement(const pugi::xml_node& node, int32_t n);

// The standard's default indexed palette, 0xAABBGGRR.
extern const uint32_t kXlsxDefaultPalette[64];

namespace VuviVodurezeduzov {

class StyleSheet;
int XlsxReadCellFormats(StyleSheet* sheet, const XlsxWorkbook* workbook, const pugi::xml_node& list,
                        int32_t styleFormats);

class StyleSheet {
 public:
  enum _BuiltInStyle : int32_t {
    kTableStyleLight1, kTableStyleLight19, kTableStyleMedium2, kTableStyleMedium5, kTableStyleMedium9,
    kTableStyleMedium20, kPivotStyleLight16, kPivotStyleMedium27, kTableStyleMedium7, kTableStyleMedium15,
    kTableStyleMedium17, kTableStyleMedium3,
  };

  int32_t loaded = 0;
  int32_t borderCount = 0;
  int32_t cellStyleFormatCount = 0;
  int32_t cellFormatCount = 0;
  int32_t fillCount = 0;
  int32_t fontCount = 0;
  int32_t indexedColorCount = 0;
  int32_t dxfCount = 0;
  XlsxBorder* borders = nullptr;
  XlsxCellFormat* cellStyleFormats = nullptr;
  XlsxCellFormat* cellFormats = nullptr;
  XlsxFont* fonts = nullptr;
  XlsxFill* fills = nullptr;
  XlsxDxf* dxfs = nullptr;
  uint32_t* indexedColors = nullptr;
  std::map<int32_t, char*> numberFormats;
  int32_t hasBorders = 0;
  char* defaultTableStyle = nullptr;
  char* defaultPivotStyle = nullptr;
  int32_t hasCustomTableStyles = 0;
  std::map<std::string, _BuiltInStyle> builtInTableStyles;
  std::map<std::string, XlsxTableStyle*> customTableStyles;
  // Differential formats written inside x14 rules, numbered after the dxfs;
  // each its own block, so what points at one stays valid as more come.
  std::vector<XlsxDxf*> inlineDxfs;
  std::map<int64_t, int32_t> inlineDxfIds;  // (sheet << 32 | rule ordinal) -> id

  static void Init(StyleSheet* sheet);
  int ReadStyles(const pugi::xml_node& styleSheet, XlsxWorkbook* workbook);
  // The records of a binary styles part (Xlsb/XlsbStyles.cpp).
  int ReadBinaryStyles(struct XlsbRecordTable* table, XlsxWorkbook* workbook);
  int InitDefaults(XlsxWorkbook* workbook);
  int InitBuiltInNumberFormats(XlsxWorkbook* workbook);
  int RegisterBuiltInTableStyles(XlsxWorkbook* workbook);
  void Clear();

  // The style of a name: read from the file, else a registered built-in one
  // built on first use. *status 1 unless a build failed.
  XlsxTableStyle* FindTableStyle(const char* name, XlsxWorkbook* workbook, int* status);
  XlsxTableStyle* LookupTableStyle(XlsxWorkbook* workbook, const char* name);
  int FindBuiltInStyle(XlsxWorkbook* workbook, const char* name);
  int BuildBuiltInTableStyle(const char* name, XlsxWorkbook* workbook);

  // Borrowed text, never null.
  const char* GetNumberFormat(const XlsxWorkbook* workbook, const XlsxCellStyleRef& cell) const;
  int IsPlainStyle(int32_t index, int32_t differential, uint32_t backgroundColor) const;
  // 1 when the cell format draws at least one border edge.
  int HasVisibleBorder(int32_t index) const;

  // The differential format of an id (dxfs, then the inline ones), null for
  // none; with fallback an id past them all gives the first dxf.
  const XlsxDxf* Dxf(int32_t index, bool fallback = true) const;
  // The id of the inline format `element` of the key (read once per key):
  // 1 with *id, -1 out of memory or the reader's failure; *id stays -1 past
  // the bound on inline formats. Load time only (no lock).
  int AddInlineDxf(const XlsxWorkbook* workbook, int64_t key, const pugi::xml_node& element, int32_t* id);

  // Replaces (or adds) the text of a number-format id under the workbook lock.
  int ReplaceNumberFormat(XlsxWorkbook* workbook, int32_t id, const char* text);
};

}  // namespace VuviVodurezeduzov

// Frees the style sheet's contents and the object (null ignored).
void StyleSheet_Free(int line, const char* file, VuviVodurezeduzov::StyleSheet* sheet);

#endif
