// Tables of Word binary pages: splitting a row at the page bottom, the row
// geometry the layout and the drawing share (row start, positioned rows,
// preferred widths, merged heights, cell content offsets, cell borders and
// their pens, vertical cell text), and the drawing of a laid-out row into a
// graphics table of one row.
#ifndef VK_DOC_TABLE_H
#define VK_DOC_TABLE_H

#include <cstdint>

#include "DocTextTypes.h"
#include "GraphicsTable.h"
#include "vkmatrix.h"

// The layout's names for its row and cell records.
using DocTableRow = DocTableRowLayout;
using DocTableCell = DocTableCellLayout;

// Vertical-merge states of a cell.
enum DocVerticalMerge : int32_t {
  kDocMergeNone = 0,
  kDocMergeEnds = 1,
  kDocMergeContinues = 2,
  kDocMergeStarts = 3,
};

// The 16-bit TC flags of a cell.
inline int32_t DocTable_TextFlow(uint16_t flags) { return (flags >> 2) & 7; }
inline int32_t DocTable_MergeBits(uint16_t flags) { return (flags >> 5) & 3; }
inline int32_t DocTable_VerticalAlignment(uint16_t flags) { return (flags >> 7) & 3; }

// A positioned (floating) row: placed by its anchors and offsets, not in the
// text's flow.
inline bool DocTable_IsPositioned(const DocTableRow* row) {
  return row && (row->hPosition != 0 || row->vPosition != 0 || row->hAnchor != 0 || row->vAnchor != 0);
}

// A positioned row that stands out of the text's flow: a table anchored to
// the text and the column with no offset and no distance from the text
// around it stays in the flow (as a table with only a position code would).
inline bool DocTable_IsFloating(const DocTableRow* row) {
  if (!DocTable_IsPositioned(row)) return false;
  if (row->hPosition != 0 || row->vPosition != 0 || row->hAnchor != 0 || row->vAnchor == 1 || row->vAnchor == 3)
    return true;
  for (const float d : row->fromText)
    if (d > 0) return true;
  return false;
}

// ---- splitting and drawing ----
// The last character of the row at rowChar that stays above pageBottom
// (layout pixels; curY the row's top); the pagination goes on after it. A
// split row keeps what fits and plants a continuation record at the next
// character. endChar when rowChar holds no record of the level; a negative
// status when memory runs out. A row starting at the page body's top
// (curY at or above layout->topLimit) keeps at least its first line.
int32_t DocTable_LayoutRows(DocPageContext* layout, DocStory* story, int32_t rowChar, int32_t endChar, uint8_t level,
                            double pageBottom, double curY);
// The lines of a vertical merge's text [first, end) that fit whole in room
// (layout pixels, below the cell's top margin): the character the rest
// resumes at, first when no line fits, end when all do (or when the text
// holds nested rows, which are not carried). *height (when given) takes the
// height of the lines that fit. atTop: the text opens the column, so its
// first line stays even when taller than the room (no column is taller).
int32_t DocTable_FitMergeLines(DocPageContext* layout, DocStory* story, int32_t first, int32_t end, bool continued,
                               double room, double* height = nullptr, bool atTop = false);
// Splits the top-level row at rowChar, whose own cells fit, at the foot of
// the room (layout pixels, its borders' allowance taken off) that a vertical
// merge ending in it fills: the row keeps that height here, and a
// continuation of no text of its own, planted at the row's last character,
// takes the rest. The last character kept (the pagination goes on after
// it), rowChar - 1 when the row cannot be split so, or a negative status
// when memory runs out.
int32_t DocTable_SplitRowAtMerge(DocStory* story, int32_t rowChar, double room);
// Draws the row (level its nesting level) at the layout's pen; leaves the
// height drawn (row plus border allowances) in *drawnHeight, else (null) in
// the row's fitted output height. 1, or the first failing result (status
// callback, fill, clip, line drawing, nested row).
int32_t DocTable_DrawTable(DocPageContext* layout, DocStory* story, DocTableRow* row, uint8_t level, int32_t pass,
                           double* drawnHeight = nullptr);

// ---- geometry ----
// Merged heights of the row's vertically merged cells (row: the record of
// the level, reached rows above through the previous-row links).
void DocTable_PropagateMergedHeights(DocStory* story, DocTableRow* row, int32_t level);
// The same for a row given or none; 1. The pagination calls it as
// DocTable_MarkRowSplit.
int32_t DocTable_PropagateMergedHeightsIf(DocStory* story, DocTableRow* row, int32_t level);
int32_t DocTable_MarkRowSplit(DocStory* story, DocTableRow* row, int32_t level);
// x of the row's start in pixels of tpp twips; stores the table width.
int32_t DocTable_RowLeft(DocTableRow* row, const DocSection* section, double tpp);
// Origin of a positioned row: x from its horizontal anchor and position, y
// from its vertical offset (plus lineY for the margin and paragraph anchors).
void DocTable_RowOrigin(const DocPageContext* layout, const DocSection* section, const DocTableRow* row, double* x,
                        double* y, double lineY);
// A preferred width of the given unit (2 fiftieths of a percent of the
// section's column width, 3 twips scaled) in twips; 0 for other units.
int32_t DocTable_PreferredWidth(const DocReader* reader, int32_t position, uint8_t type, int16_t value);
// Where the cell's content starts below the row's top, in pixels. held: the
// part of the row above the text that is not the cell's (the table's top
// border a stated height holds); centred and bottom text aligns in the rest.
double DocTable_CellTextOffset(const DocPageContext* layout, const DocTableRow* row, int32_t cell, double held);
// The borders of the cell's four sides (top, left, bottom, right) by its row
// position and merge state; style 255 marks a side whose border is removed.
void DocTable_ResolveCellBorders(const DocTableRow* row, DocBorderRecord out[4], int32_t cell, int32_t lastCell);
// The cell's box and border lines; 1.
int32_t DocTable_BuildCellFrame(const DocPageContext* layout, GraphicsCellProperties* out, const DocTableRow* row,
                                int32_t cell, int32_t lastCell, double x, double y, double height);
void DocTable_BorderToPen(GraphicsCellBorder* out, const DocBorderRecord* border);
// Turns the engine for cells of text flow 1 (90 degrees) and 3 (-90): 1
// with the transform set and the old one in *saved; 0 for other flows.
int32_t DocTable_BeginRotatedCellText(DocPageContext* layout, const DocTableCell* cell, VK_MATRIX* saved,
                                      const int32_t rect[4], double height, double y);
void DocTable_EndRotatedCellText(DocPageContext* layout, const DocTableCell* cell, double x, const VK_MATRIX* saved);

// The width inside the paragraph's indents and its right indent (twips).
void CpsProp_IndentedWidth(const DocParaRecord* paragraph, double width, double out[2]);

#endif
