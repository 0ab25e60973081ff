// The cell painters of an XLS page: the visibility test, laid-out text
// lines, fills and borders, one line of cell text, the two-walk cell pass
// and the table and pivot-table styles. The page painter sets the workbook's
// view region, paint and fit modes and batched-borders switch first; the
// painters only read the sheet model (XlsView_PrepareSheet writes what they
// need into it at load), so pages of one sheet may be painted at once.
#ifndef VK_XLS_COMMON_XLSVIWER_H
#define VK_XLS_COMMON_XLSVIWER_H

#include <cstddef>
#include <cstdint>

#include "DrawText.h"

struct XlsWorkbook;
struct XlsSheet;
struct XlsCell;
struct XlsTableStyle;
namespace vkdrw {
class Engine;
class Pen;
}  // namespace vkdrw

// A piece of a line in one font. The text grows as the layout copies into it.
struct XlsTextRun {
  char* text = nullptr;  // UTF-8, NUL-terminated (free)
  int32_t length = 0, capacity = 0;
  DrawFontDesc font{};   // size already scaled to the page
  uint32_t colour = 0;   // 0xAABBGGRR
  double width = 0;
};

struct XlsTextLine {
  XlsTextRun* runs = nullptr;
  int32_t count = 0;
  double height = 0;  // the largest absolute integer font height of the runs
  double width = 0;   // the sum of the run widths
  double above = 0;   // stacked heights of the lines before (XlsTextLines_Stack)
};

struct XlsTextLines {
  XlsTextLine* lines = nullptr;
  int32_t count = 0;
  int32_t measured = 0;          // margins of the base font below are set
  double zeros = 0, space = 0;   // widths of "00" and of a space between digits
  int32_t capacity = 0;  // grown by halves: a cell of many lines stays linear
  int32_t stacked = 0;  // above and total are set
  double total = 0;     // the stacked height of all lines
};

// A font record with its colour.
struct XlsViewFont {
  DrawFontDesc desc{};
  uint32_t colour = 0xFF000000u;
};

struct XlsViewPoint {
  double x, y;
};

// 1 when the rectangle touches the workbook's view region (open overlap, or
// a corner on or inside its border), else 0.
int XlsView_IsVisible(const XlsWorkbook* workbook, XlsViewPoint topLeft, XlsViewPoint bottomRight);
// Culling as the cell pass does it: everything is visible in fit mode
// outside paint mode 2.
int XlsView_Culled(const XlsWorkbook* workbook, double x1, double y1, double x2, double y2);

// Appends a line of one empty run (font, colour, a zeroed text of capacity
// + 1 bytes): 1, or -1 when memory runs out (the list stays valid).
int XlsTextLines_AddLine(XlsTextLines* lines, const DrawFontDesc* font, uint32_t colour, int32_t capacity);
// Appends bytes to a run's text, growing it: 1 or -1.
int XlsTextRun_Append(XlsTextRun* run, const char* text, int32_t count);
// Each line counts 1.3 times its height: the sums before each line and in all.
void XlsTextLines_Stack(XlsTextLines* lines);
// Frees every text, run array and the line array; harmless twice.
void XlsTextLines_Free(XlsTextLines* lines);

// Copies min(count, destinationSize - 1, strlen(source)) bytes and a NUL; 0.
int XlsCopyBounded(char* destination, size_t destinationSize, const char* source, size_t count);
void XlsFont_Copy(XlsViewFont* destination, const XlsViewFont* source);
void XlsFont_InitDefault(XlsViewFont* font);
// BIFF font index i (4 is never stored; out of range is font 0); the
// default font without a font table.
void XlsFont_Lookup(XlsViewFont* out, const XlsWorkbook* workbook, int32_t index);
int32_t XlsWorkbook_CheckStatus(const XlsWorkbook* workbook);
// The text a cell shows: null for a blank, the shared string of a kind-7
// cell, else its text among the sheet's cell texts.
const char* XlsCell_DisplayText(const XlsWorkbook* workbook, const XlsSheet* sheet, const XlsCell* cell);

// Border segments joined into polylines while pen and end point match.
struct XlsBorderBatch {
  vkdrw::Pen* pen = nullptr;
  uint32_t colour = 0;
  int32_t style = -1;
  double width = 0;
  double points[7][2] = {};
  int32_t count = 0;
  int32_t drawn = 0;  // polylines drawn (for the tests)
};
int XlsBorderBatch_SetPen(XlsBorderBatch* batch, vkdrw::Engine* engine, uint32_t colour, int32_t style, double width);
int XlsBorderBatch_AddLine(XlsBorderBatch* batch, vkdrw::Engine* engine, double x1, double y1, double x2, double y2);
// Draws what is pending and disposes the pen: the draw's result.
int XlsBorderBatch_Finish(XlsBorderBatch* batch, vkdrw::Engine* engine);

// Once per loaded sheet, before any page is painted: the table-style cache
// and the styles the sheet's tables and pivot tables name. 1, -1, or the
// style cache's failure.
int XlsView_PrepareSheet(XlsWorkbook* workbook, XlsSheet* sheet);

// What the text painter reads of a neighbour cell, from its XF (and the XF
// of its merged range's last column): the fill kind (1 without an XF), its
// colour (the sheet's background without an XF), and 1 when it has a left
// or right border.
struct XlsCellMarks {
  int32_t drawMark = 1, overflowMark = 0, backgroundColour = -1;
};
XlsCellMarks XlsView_CellMarks(const XlsWorkbook* workbook, const XlsSheet* sheet, const XlsCell& cell);

int XlsView_FillCell(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell, const XlsCell* previous);
int XlsView_DrawCellBorders(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell);
// The same at a given box (cells that are not the sheet's: the gaps of formatted rows).
struct XlsCellBox;
int XlsView_FillCellIn(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                       const XlsCellBox& box, const XlsCell* previous);
int XlsView_DrawCellBordersIn(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                              const XlsCellBox& box);
// One laid-out line (1-based) of the cell at cellIndex of the current sheet.
int XlsView_DrawCellTextLine(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsTextLines* lines,
                             int32_t cellIndex, int32_t lineNumber, int32_t noSpill);
// Widths of "00" and of the space in "0 0" per font, kept for one page.
// Also the font of the last text measured, made once for the texts that
// share it (disposed with the cache).
struct XlsViewMetricCache {
  int32_t font[8] = {};
  double zeros[8] = {}, space[8] = {};
  int32_t used = 0, next = 0;
  vkdrw::Font* measureFont = nullptr;
  vkdrw::Engine* measureEngine = nullptr;
  DrawFontDesc measureDesc{};
  XlsViewMetricCache() = default;
  XlsViewMetricCache(const XlsViewMetricCache&) = delete;
  XlsViewMetricCache& operator=(const XlsViewMetricCache&) = delete;
  ~XlsViewMetricCache();
};
// The base font of a BIFF font index at the sheet's scale and its margins
// (Wingdings measured in Calibri); cache may be null.
void XlsView_CellMetrics(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet,
                         int32_t fontIndex, XlsViewFont* font, double* w00, double* space,
                         XlsViewMetricCache* cache = nullptr);
double XlsView_MeasureWidth(const XlsWorkbook* workbook, vkdrw::Engine* engine, const char* text, int32_t length,
                            const DrawFontDesc& font, XlsViewMetricCache* cache = nullptr);
// Lays out the display text of a value cell (the base font and the
// available width as the pass computes them).
int XlsView_LayoutCellText(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                           XlsTextLines* lines, XlsViewMetricCache* cache = nullptr);
int XlsView_PaintCells(const XlsWorkbook* workbook, vkdrw::Engine* engine);
int XlsView_DrawTableStyles(const XlsWorkbook* workbook, vkdrw::Engine* engine);

// The sheet being painted (null when the workbook has none selected).
const XlsSheet* XlsView_CurrentSheet(const XlsWorkbook* workbook);
// A table-style name looked up without building anything (styles are built
// by XlsView_PrepareSheet).
const XlsTableStyle* XlsView_FindStyle(const XlsWorkbook* workbook, const int32_t* name, int pivot);

#endif
