// The layout of WordprocessingML tables: the table, row and cell records of
// one table, the measure and draw passes over its rows, the column grid of
// a table without w:tblGrid, and the XML walkers over rows and cells.
#ifndef VK_DOCX_TABLE_LAYOUT_H
#define VK_DOCX_TABLE_LAYOUT_H

#include <cstdint>

#include "DocxTableFormat.h"
#include "DocxTableSplit.h"

struct DocxDocument;
class GraphicsTable;
class GraphicsRow;
class GraphicsCell;
struct GraphicsCellProperties;
struct VK_MATRIX;
struct DocxStyleEntry;

// Tables inside cells deeper than this are not laid out (their cell keeps
// its other content); block tags holding rows likewise.
constexpr int32_t kDocxMaxTableNesting = 16;
constexpr int32_t kDocxMaxSdtRowNesting = 32;
// Rows and cells of one table that the layout takes; more are ignored.
constexpr int32_t kDocxMaxTableRows = 1 << 20;
constexpr int32_t kDocxMaxRowCells = 4096;
// The shrink loop of an autofit grid stops after this many column visits.
constexpr int32_t kDocxShrinkVisits = 1001;

struct DocxTableCellLayout {
  DocxNode cellNode;  // the w:tc
  DocxCnfStyle cnfStyle;
  DocxTableBorderSet borders;
  DocxCellMargins margins;
  double height;  // content height with margins
  double contentHeight;
  double cellX, cellY, cellWidth;
  int32_t gridStart, gridSpan;
  int32_t oddColumn, evenColumn, firstColumn, lastColumn;
  int32_t neCell, nwCell, seCell, swCell;
  int32_t rowOddBand, rowEvenBand, rowFirst, rowLast;
  GraphicsCell* graphicsCell;
  int32_t textDirection;
  int32_t verticalAlignment;
  double turnedDepth;  // turned text: how far its lines stack across the cell
  int32_t vMergeState;  // 0 none, 1 first, 2 continuing, 3 last
  int32_t hMergedAway;  // a continuing w:hMerge cell: no width, no content
  double contentBottom;
  double mergedHeight;
  int32_t isMergeStart;
  int32_t mergeStartRow;  // a continuing cell: the row of its merge's first cell
  int32_t mergeStartCell; // and that cell's index in its row
  int32_t mergeEndRow;    // a first cell: the row of its merge's last cell
  double mergeGrowth;     // and what its content needs that row to add (given back: 0)
  int32_t shadingSet;
  uint32_t shadingFill, shadingColor;
  // Copies for the document builder.
  int32_t builderGridSpan;
  int32_t builderVAlign;
  DocxCellMargins builderMargins;
  // Break places of the content, and the content shown on the page drawn
  // when the row crosses a page end.
  DocxCellLineMarks marks;
  double partFrom, partTo;
};

struct DocxTableRowLayout {
  double height;
  int32_t cellCount;
  int32_t gridBefore, gridAfter;
  DocxCnfStyle cnfStyle;
  DocxTableCellLayout* cells;
  int32_t oddBand, evenBand, firstRow, lastRow;
  GraphicsRow* graphicsRow;
  int32_t cantSplit;
  int32_t headerRow;
  double rowY;
  DocxNode rowNode;
  double maxBottomMargin, maxTopMargin;
  double topBorder, bottomBorder;  // widest borders of the row's cells, pixels
  double builderHeight;
  int32_t builderHeightRule;
  int32_t noContent;
  double rowOffset;
  int32_t deleted;
  int32_t hidden;
  int32_t measured;
  int32_t closesMerge;
  double mergeGrowth;  // what the merges ending here added: the most any of them needs
  int32_t partShown;  // the row is drawn as one of its page parts
};

struct DocxTableLayout {
  int32_t measuring;
  int32_t gridOnly;
  double x;
  double rowsTotal;
  double rowWidth;
  double height;
  double width;
  int32_t rowCount;
  DocxTableRowLayout* rows;
  GraphicsTable* graphicsTable;
  double y;
  int32_t nested;
  int32_t depth;  // nesting level: 0 for a body table
  double cellWidth;  // room in the enclosing cell
  int32_t hasHeaderRows;
  int32_t lastHeaderRow;
  double headerHeight;
  double colMetrics[451];
  int32_t maxCells;
  int32_t gridColumn;
  int32_t spanExtra;
  double tableIndent;
  double divMarginLeft, divMarginRight;
  int32_t startRow, endRow;  // the range laid out (inclusive)
  // Rows from flowShiftRow on lie flowShift lower: below the page's
  // floating table they reached (0: none).
  int32_t flowShiftRow;
  double flowShift;
  // The table starts downShift lower, below the wrap area its first row
  // would have begun beside.
  int32_t shiftedDown;
  double downShift;
  int32_t rowsLaidOut;       // rows measured by the last pass (status callback count)
  int32_t lastParagraphBidi;
  // The document's default styles, looked for once a table (every cell
  // sets them again above the table style).
  int32_t defaultStylesFound;
  int32_t defaultStyleCount;
  const DocxStyleEntry* defaultStyles[16];
};

// Frees the row and cell records.
void DocxTableLayout_FreeRows(DocxTableLayout* layout);

// ---- XML walkers ----
DocxNode DocxTable_NextRow(DocxNode row);
DocxNode DocxTable_NextRowOfTable(DocxNode row);
DocxNode DocxTable_CellBelow(DocxNode inRow, int32_t gridColumn);
void DocxTable_ContinuesVMerge(DocxNode inRow, DocxTableFormat* format, int32_t gridColumn);
int32_t DocxTable_CountHMergedCells(DocxNode inRow, int32_t cellIndex);
int32_t DocxTable_CountCells(DocxNode firstChild);
// The w:rPr of the content tags between a cell and its row (outermost first)
// onto run: the tag's run properties format the cells it wraps. -100 when cancelled.
int DocxTable_ApplyCellTagRunProps(DocxDocument* document, DocxNode cell, DocxRunProps* run);
int32_t DocxTable_CountSdtRows(DocxNode sdt);
int32_t DocxTable_CountRows(DocxNode firstChild, int32_t firstIndex, int32_t endIndex);
// The rows of a table in layout order (at most capacity): the count.
int32_t DocxTable_CollectRows(DocxNode table, DocxNode* rows, int32_t capacity);
// The w:tc of a row in order, those of cell-level w:sdt included: the count.
int32_t DocxTable_CollectCells(DocxNode row, DocxNode* cells, int32_t capacity);
// The integer w:val of the first row's w:trPr/w:divId, 0 when absent.
int32_t DocxTable_FirstRowDivId(DocxNode table);

// ---- Cell placement ----
double DocxTableLayout_CellContentOffset(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                         int32_t cell, double baseY);
double DocxTable_CellTextExtent(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                int32_t cell, double width);
double DocxTable_ParagraphSpaceAfter(DocxNode node, int32_t contextual, const char* styleName, double spaceAfter);

// Turns the page engine for a cell of vertical text ("btLr", "tbRl"):
// saves its transform, moves x, y to the turned frame's origin; 1 when
// turned, 0 for horizontal text. height: the cell's height below its top border.
int DocxDocument_BeginRotatedCellText(DocxDocument* document, const DocxTableLayout* layout,
                                      const DocxTableCellLayout* cell, VK_MATRIX* saved, double* x, double height,
                                      double* y);
// Sets the saved transform again and x back: the restored x.
double DocxDocument_EndRotatedCellText(DocxDocument* document, const DocxTableCellLayout* cell, double* x, double* y,
                                       double restoreX, const VK_MATRIX* saved);

// ---- Style conditions and borders ----
int DocxDocument_ApplyTableStyleToCell(DocxDocument* document, DocxTableLayout* layout, DocxTableFormat* format,
                                       int32_t row, int32_t cell);
void DocxTable_ApplyEdgeBorders(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                int32_t cell, DocxTableBorderSet* out);
void DocxTable_ComposeCellBorders(DocxTableCellLayout* cell, const DocxTableBorderSet* table,
                                  const DocxTableBorderSet* own);
double DocxDocument_FillCellDrawProps(DocxDocument* document, GraphicsCellProperties* block,
                                      const DocxTableFormat* format, const DocxTableLayout* layout, int32_t row,
                                      int32_t cell);
// A row's height by its w:hRule (0 auto, 1 exact, 2 at least) from the
// w:trHeight H, the tallest cell M and the largest bottom and top margins.
double DocxTable_RowHeightByRule(int32_t rule, double H, double M, double B, double T);
// A cell's height from its content: with its margins except under an
// at-least rule; a cell of no height counts 10.
double DocxTable_CellHeight(double content, const DocxCellMargins& margins, int32_t rule);
// The line between a row and the one above it is as wide as the wider of the
// upper row's bottom and this row's top border, half in each row: the row
// takes half of a wider border above it, and the row above grows by half of
// a wider top border. Rows of an exact height take no border. Call it once
// the row's own borders are known and before its height is set. Returns
// what the row above grew by.
double DocxTable_ShareRowBorder(DocxTableRowLayout* above, DocxTableRowLayout* row);
// The part of row r's top border inside the row: all of it for the first
// row drawn (row 0, or the row that opens a later page without repeated
// header rows), half for the others, none under an exact height.
double DocxTable_RowTopBorderPart(const DocxTableLayout* layout, int32_t r);
// The y of a row's outer top or bottom line of pen width w: inside the
// space its row holds for it (from the edge y, taken to the nearest whole
// pixel, to y + w, or y - w to y), where a line centred on the edge would
// cover what lies outside the table. `whole` tells whether the row holds the
// whole border; otherwise the line stays centred on the edge it shares.
double DocxTable_OuterLineY(double edgeY, double w, int32_t top, int32_t whole);
// How many times its width the band of a border line is across as the
// border drawer paints its style (two or three lines and their gaps; 3 for
// "double"), for a drawing pen style; 1 for the one-line styles.
double DocxTable_BorderBandFactor(int32_t penStyle);
// The pixels a border takes across between rows: its size times its
// style's band factor, so that the lines of a double border cover no text.
// 0 for no line ("nil", "none").
double DocxTable_BorderBandPixels(const DocxDocument* document, const DocxTableBorder& border);
// The pixels of a border size (eighths of a point) at the document resolution.
double DocxTable_BorderPixels(const DocxDocument* document, int32_t eighths);
// The fault mended beside a wrap area: the grid loses what passes the
// area's left edge, never below a positive width, and nothing when the area
// lies at or left of the table's start. 1 when the widths changed.
int32_t DocxTable_FitGridBeside(DocxTableFormat* format, double divMarginLeft, double areaX);
// One cell's contribution to the column metrics (colMetrics layout of the
// table record): min from wMin, max from wMax, pref from the cell width; a
// span below 1 counts as 1 and columns outside 0..149 take nothing.
void DocxTable_AddColumnMetrics(double* colMetrics, int32_t column, int32_t span, double wMin, double wMax,
                                double preferred, double marginLeft, double marginRight);
// Autofit column widths from the metrics of n columns into grid (n <= 150).
void DocxTable_AutofitColumns(const double* minimum, const double* preferred, const double* maximum, int32_t n,
                              double available, double tableWidth, double columnWidth, int32_t nested,
                              double* grid, int32_t* visits);

// ---- Passes ----
// Measures (layout->measuring 1) or draws the rows startRow..endRow (-1:
// last) of the w:tbl at y: 1, -1, -100, or the status callback's answer.
int DocxDocument_LayoutTable(DocxDocument* document, DocxTableLayout* layout, DocxTableFormat* format,
                             DocxNode table, double y, int32_t startRow, int32_t endRow);
// Column widths of a table without w:tblGrid into the format.
int DocxDocument_MeasureTableGrid(DocxDocument* document, DocxTableFormat* format, DocxTableLayout* layout,
                                  DocxNode table);

// The body pass's table: paginates or draws the w:tbl at the document's y
// and leaves y below it. 1, -1, -100 or the callback's answer.
int DocxTable_LayoutBodyTable(DocxDocument* document, DocxNode table);
// A table of a header, footer or note at the document's y, drawn when draw
// is 1; rows never break there. *height its height, *floating 1 when it
// floats (it takes no room). The document's y is kept. 1 or a failure.
int DocxTable_LayoutAreaTable(DocxDocument* document, DocxNode table, int32_t draw, double* height,
                              int32_t* floating);
// The document-core road: the table with its rows, cells, merges and
// text to the builder. 1 or the builder's failure.
int DocxTable_EmitToBuilder(DocxDocument* document, DocxNode table, int32_t depth);

#endif
