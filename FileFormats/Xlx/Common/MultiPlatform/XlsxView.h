// The sheet painter: one page of a worksheet drawn through a drawing engine
// (the page bitmap's or the host's document engine) in a fixed order of
// passes, from the cell layout and visuals that the sheet load decided.
#ifndef VK_XLX_XLSXVIEW_H
#define VK_XLX_XLSXVIEW_H

#include <cstdint>

#include "DrawText.h"
#include "vkbitmap_handle.h"

namespace vkdrw {
class Engine;
}
namespace pugi {
class xml_node;
}
struct XlsxWorkbook;
struct XlsxSheet;
struct XlsxCell;
struct XlsxBorder;
struct XlsxFont;
struct XlsxCellFormat;
struct FilterLoadRecord;
struct XlsxTextLines;

enum XlsxPageMode : int32_t { kXlsxWholeSheet = 0, kXlsxFitToPage = 1, kXlsxPrintPages = 2 };
enum XlsxFitMode : int32_t { kXlsxFitNone = 0, kXlsxShrinkToFit = 1, kXlsxFitUniform = 2, kXlsxFitWidth = 3 };

// Bitmaps this large (width x height) are refused before an engine is made.
constexpr double kXlsxMaxBitmapPixels = 3.3 * 160000000.0;
constexpr double kXlsxMaxBitmapPixelsOther = 4.46 * 160000000.0;
// Image parts larger than this are not read, and pictures whose header
// promises more pixels than this are not decoded.
constexpr uint64_t kXlsxMaxImagePartBytes = 64ull << 20;
constexpr uint64_t kXlsxMaxImagePixels = 64ull << 20;

// 1 painted, or a negative status.
int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput);
// Points in sheet pixels: 1 when the rectangle lands on the page.
int XlsxView_IsRectVisible(const XlsxWorkbook* workbook, const double topLeft[2], const double bottomRight[2]);
// Page scale in x and y for a page mode, fit mode and content size.
void XlsxView_PageScale(int32_t pageMode, int32_t fitMode, double pageWidth, double pageHeight, double contentWidth,
                        double contentHeight, double* sx, double* sy);
// 1 when the cell pass tests cells for visibility.
int XlsxView_TestsVisibility(const XlsxWorkbook* workbook);

// Table-style fills and borders of the sheet's tables, under the cells.
int XlsxView_PaintTables(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine);
// A sheet's header and footer codes and distances, kept in the sheet (an
// XML sheet's tree goes once the cells are read): 1, -1; no header or
// footer text leaves none. A sheet whose tree is gone keeps what it has.
// binarySetup: an XLSB sheet's page set-up (an XML sheet's is not read).
int XlsxSheet_ReadHeaderFooter(XlsxSheet* sheet, XlsxWorkbook* workbook, const struct XlsbPageSetup* binarySetup);
void XlsxSheet_FreeHeaderFooter(XlsxSheet* sheet);
// The header and footer of the page being painted, in the paper's margins.
int XlsxView_DrawHeaderFooter(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine);
int XlsxView_PaintCells(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine);
// x: the cell's left edge (XlsxCell_X; a stand-in cell's own).
int XlsxView_FillCell(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxCell* cell,
                      double x, int32_t* fillKind);
// The sheet gives a merged cell its range's bottom and right edges.
int XlsxView_DrawCellBorders(XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                             const XlsxCell* cell, double x, int32_t* rowPainted);
// rect: x, y, width, height.
int XlsxView_DrawRectBorders(const double rect[4], const XlsxBorder* border, vkdrw::Engine* engine);

// Where line `lineIndex` (0-based) of a cell's lines starts, in page pixels
// before the page transform: 1, or -13 for a missing argument or line.
int XlsxView_TextLineOrigin(const XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                            const XlsxCell* cell, const XlsxTextLines* lines, int32_t lineIndex,
                            const DrawFontDesc& font, double* x, double* y);
// One cell's text: lines, alignment, overflow and clip; icon of an icon set.
int XlsxView_DrawCellText(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, size_t cellIndex);
int XlsxView_DrawDataBar(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, size_t cellIndex);

// The part at the package path decoded into bitmap (zeroed first); the caller
// reads the loaded flag. Parts above the size limit and EMF parts are skipped.
int XlsxView_LoadImagePart(XlsxWorkbook* workbook, const char* partPath, BITMAPHANDLE* bitmap);
// 1 when bytes hold an EMF record header (too short: 0).
int XlsxView_IsEmf(const uint8_t* bytes, uint64_t size);
// 1 when a PNG header declares more than kXlsxMaxImagePixels pixels.
int XlsxView_IsOversizedPicture(const uint8_t* bytes, uint64_t size);
// DrawingML brightness and contrast (1/1000 %) in tenths of a percent.
int32_t XlsxView_LumValue(int32_t value);
// An xdr:pic into rect (x, y, width, height), or from its own a:xfrm when rect is null.
int XlsxView_DrawPicture(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                         const pugi::xml_node& picture, const double* rect);
// The drawing pass over the sheet's anchors (see XlsxDrawing.h).
int XlsxView_DrawDrawings(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine);

// A built-in icon of an icon set decoded through the host's loader: 1 (the
// bitmap's loaded flag tells whether a picture came).
int XlsxView_LoadCfIcon(const FilterLoadRecord* record, BITMAPHANDLE* bitmap, const char* iconSet, int32_t iconId);

// ---- text lines of a cell ----
struct XlsxTextRunOut {
  const char* text;  // borrowed from the cell or string table
  int32_t length;
  DrawFontDesc font;
  uint32_t color;
  double width;
};
struct XlsxTextLine {
  int32_t firstRun, runCount;
  int32_t height;  // largest absolute pixel height of its runs
  double width;
  double yOffset;
};
struct XlsxTextLines;  // owned lists; see XlsxViewText.cpp
struct XlsxTextLayoutInput {
  vkdrw::Engine* engine;  // measuring engine (null: estimated widths)
  const char* const* runTexts;
  const DrawFontDesc* runFonts;
  const uint32_t* runColors;
  int32_t runCount;
  int32_t wrap;
  double wrapWidth;
};
// Lines of runs; 1 or -1. Every line holds at least one character when it
// wraps, so any wrap width ends.
int XlsxTextLines_Build(const XlsxTextLayoutInput& input, XlsxTextLines** out);
void XlsxTextLines_Free(XlsxTextLines* lines);
int32_t XlsxTextLines_Count(const XlsxTextLines* lines);
const XlsxTextLine* XlsxTextLines_Line(const XlsxTextLines* lines, int32_t index);
const XlsxTextRunOut* XlsxTextLines_Run(const XlsxTextLines* lines, int32_t index);
double XlsxTextLines_TotalHeight(const XlsxTextLines* lines);
double XlsxTextLines_LineHeightSum(const XlsxTextLines* lines);

// The cell format of an index (format 0 outside the array), or null when
// the workbook has none.
const XlsxCellFormat* XlsxView_CellFormat(const XlsxWorkbook* workbook, int32_t style);
// The sheet font of a cell format index (font 0 outside), scaled by scale.
void XlsxView_CellFont(const XlsxWorkbook* workbook, int32_t style, double scale, DrawFontDesc* font,
                       uint32_t* color);
// Text runs of a cell: its display text, shared or inline rich string.
int XlsxView_CellLines(const XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                       const XlsxCell* cell, int32_t wrap, XlsxTextLines** out);

#endif
