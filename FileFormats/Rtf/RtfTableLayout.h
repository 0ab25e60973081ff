// Table rows on the page: the row and cell measure, where a row is cut at a
// page end (row and cell splits), keep-with-next chains before paragraphs
// and rows, autofit minimum widths, and the drawing of rows with their
// shading and borders. Lengths are layout pixels (150 per inch).
#ifndef VK_RTF_RTFTABLELAYOUT_H
#define VK_RTF_RTFTABLELAYOUT_H

#include <cstdint>

#include "RtfLayout.h"

struct RtfPageRenderContext;

// Deepest nesting of tables that is measured or drawn; deeper rows count as
// empty.
constexpr int32_t kRtfMaxTableDepth = 64;

struct RtfRowLayout {
  double x;
  double height;
  double width;
  double averageCellWidth;
  double spacingLeft, spacingRight, spacingTop, spacingBottom;
  double paddingLeft, paddingRight, paddingTop, paddingBottom;
  double rowX;
  double positionX, positionY;
  int32_t positioned, overlapAllowed;
  int32_t headerRows;
  double startY;
  double alignOffset;
  int32_t keep;
  double topBorderPart, bottomBorderPart;
  double maxTopBorder, maxBottomBorder;
  // The available width the row was measured at (cells of autofit rows).
  double available;
  // Content index of the table's first row.
  int32_t tableFirst;
};

struct RtfCellBorderLayout {
  int32_t present;
  double width;  // pixels
  int32_t style;
  uint32_t color;
  int32_t nil;
};

struct RtfCellLayout {
  double left;
  double contentHeight;
  double totalHeight;
  double width, contentWidth;
  double spacingLeft, spacingRight, spacingTop, spacingBottom;
  double paddingLeft, paddingRight, paddingTop, paddingBottom;
  RtfCellBorderLayout borderLeft, borderRight, borderTop, borderBottom;
  int32_t deferredTop, deferredBottom;
  double extraHeight;
};

// Where one cell's part on a page starts (start split) or ends (end split):
// the cell's content index and, for a paragraph, its first line shown (start)
// or its last line shown (end, -1 to the end of the paragraph).
struct RtfCellSplit {
  int32_t item;
  int32_t line;
  int32_t fresh;     // start split: from the cell's first item
  int32_t endsHere;  // end split: the cell's content ends on this page; start split: nothing left
  double usedHeight;
  // The cut item is a nested row: its end or start split (owned by the
  // layout context), or null.
  const struct RtfRowSplit* nested;
};

struct RtfRowSplit {
  double height;
  double headerHeight;
  double carry;
  int32_t headerRows;
  int32_t firstHeaderRow;
  RtfCellSplit* cells;
  int32_t cellCount;  // the row's cells plus one
  double padding;
  RtfRowSplit* nextOwned;  // the layout context's list of splits
};

// ---- measure ----
int32_t RtfTables_BorderKind(int32_t style);
void RtfTables_ResolveCellBorders(const RtfTableRow* row, const RtfTableCell* cell, int32_t index,
                                  double resolution, RtfCellLayout* layout);
int RtfTables_LayoutRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                        int32_t count, RtfTableRow* row, double available);
int RtfTables_LayoutCell(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                         RtfTableRow* row, int32_t cellIndex, double fixedHeight);
int RtfTables_MergeHeights(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                           int32_t index);
// Height of a merge-first cell drawn on a page whose rows end at `lastIndex`
// (-1: no limit).
double RtfTables_MergedHeight(const RtfContentItem* items, int32_t count, int32_t index, int32_t cellIndex,
                              int32_t lastIndex);
// Height of a measured row (0 for none).
double RtfTables_RowHeight(const RtfTableRow* row);
// Index of the first row of the table that holds row `index`.
int32_t RtfTables_FirstRowIndex(const RtfContentItem* items, int32_t index);
// 1 when the row at `index` ends its table.
int32_t RtfTables_IsLastRow(const RtfContentItem* items, int32_t count, int32_t index);
double RtfTables_PlaceX(const RtfLayoutContext* context, const RtfRowProps* props, double width, double columnX);
double RtfTables_PlaceY(const RtfLayoutContext* context, const RtfRowProps* props, double height, double flowY);
void RtfRowLayout_Free(RtfTableRow* row);

// ---- page ends ----
RtfRowSplit* RtfPageCalc_NewRowSplit(RtfLayoutContext* context, const RtfTableRow* row);
void RtfPageCalc_FreeRowSplits(RtfLayoutContext* context);
int RtfPageCalc_CopyRowSplit(RtfLayoutContext* context, RtfRowSplit** destination, const RtfRowSplit* source);
// Header rows of the table of row `index` that repeat above it on a new page.
void RtfPageCalc_HeaderRows(const RtfContentItem* items, int32_t index, RtfRowSplit* split);
int RtfPageCalc_KeepChainBeforeParagraph(RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                                         RtfLayoutPos* end, RtfLayoutPos* start, double* chainHeight);
int RtfPageCalc_BreakBeforeRow(RtfLayoutContext* context, RtfLayoutPos* end, RtfLayoutPos* start,
                               RtfContentItem* items, int32_t rowIndex, int32_t firstRow, double* chainHeight);
// Cuts the row at `heightLeft` from its top, continuing from `from` (a start
// split of the previous page, or null). 1 with both splits set; 2 when no
// cell places anything (the row moves whole).
int RtfPageCalc_SplitRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                         const RtfRowSplit* from, double heightLeft, int32_t force, RtfRowSplit** endSplit,
                         RtfRowSplit** startSplit);
// 1 when the cell places something on this page, 0 when not, negative on
// failure.
int RtfPageCalc_SplitCell(RtfLayoutContext* context, const RtfTableRow* row, const RtfCellSplit* from,
                          int32_t cellIndex, double heightLeft, int32_t force, RtfCellSplit* end,
                          RtfCellSplit* start, double* used, double* rest);
// 1 when the row holds a cell of vertical text, which is not cut.
int32_t RtfTables_HasVerticalCell(const RtfTableRow* row);
int RtfPageCalc_AutofitWidths(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                              int32_t firstRow, int32_t count);
int RtfPageCalc_WidestWord(RtfDocument* document, RtfLayoutContext* context, const RtfContentItem* items,
                           int32_t count, double* width);
// Full height of a measured paragraph or row item (0 without a layout).
double RtfPageCalc_ItemHeight(const RtfContentItem& item);

// ---- drawing ----
// Draws the row at `index` with its top left at (x, y) from the left margin
// and the body top; `from` and `to` are the page's start and end splits of
// the row (null: from its start, to its end).
int RtfTables_DrawRow(RtfDocument* document, RtfPageRenderContext* context, const RtfContentItem* items,
                      int32_t index, int32_t count, const RtfRowSplit* from, const RtfRowSplit* to, double x,
                      double y, int32_t continuation, double* drawnHeight);
int RtfTables_DrawHeaderRows(RtfDocument* document, RtfPageRenderContext* context, const RtfRowSplit* split,
                             const RtfContentItem* items, int32_t count, double x, double y);
// The colour that shaded cells paint (0: none), for automatic text.
uint32_t RtfTables_ShadingColor(int32_t shading, uint32_t patternColor);
// Automatic text colour on a background: black, or white on a dark one.
uint32_t RtfTables_AutoTextColor(uint32_t background);

#endif
