// Table and pivot-table styles of an XLS page, painted under the cells:
// header fill and rule, row stripes, outer rules, a pivot's background
// with its white separators.
#include <algorithm>

#include "DrawObjects.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "Wrksheet.h"
#include "XlsViwer.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_tables_detail {

double RowTop(const XlsSheetGeometry* g, int64_t r) {
  // Rows before the sheet start at 0; rows past the geometry continue below it at the default
  // height. The 64-bit index lets callers add to file values without overflow.
  if (r < 0) return 0;
  if (r < g->rowCount) return g->rows[r].y;
  return g->totalHeight + static_cast<double>(r - g->rowCount) * g->defaultRowPixels;
}
double RowHeight(const XlsSheetGeometry* g, int64_t r) {
  return r >= 0 && r < g->rowCount ? g->rows[r].height : g->defaultRowPixels;
}
double ColumnLeftOf(const XlsSheetGeometry* g, int64_t c) {
  if (c < 0) return 0;
  if (c < g->columnCount) return g->columns[c].x;
  return g->totalWidth + static_cast<double>(c - g->columnCount) * g->defaultColumnPixels;
}
double ColumnRight(const XlsSheetGeometry* g, int64_t c) {
  // The left edge plus the column's own width, or the default width outside the geometry.
  return ColumnLeftOf(g, c) + (c >= 0 && c < g->columnCount ? g->columns[c].width : g->defaultColumnPixels);
}

// A border line style of a table style as a pen style.
int32_t StylePen(int32_t index) {
  static const int32_t kPens[14] = {5, 0, 0, 1, 2, 0, 0, 4, 1, 3, 3, 4, 4, 3};
  // An index outside the table gives the same pen style as index 0.
  return index >= 0 && index <= 13 ? kPens[index] : 5;
}

// Fills a rectangle with a brush made for this one call. The brush is disposed of before the
// status is returned, so a failed draw does not leak it.
int Fill(vkdrw::Engine* engine, uint32_t colour, double x, double y, double w, double h) {
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, colour, 0, 0, &brush);
  const int status = DrawObjs_Rectangle(engine, nullptr, brush, x, y, w, h);
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  return status;
}

// Draws one line with a pen of its own, disposed of in the same way as the brush in Fill.
int Rule(vkdrw::Engine* engine, uint32_t colour, int32_t style, double width, double x1, double y1, double x2,
         double y2) {
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, colour, style, &pen, nullptr, width);
  const int status = DrawObjs_Line(engine, pen, x1, y1, x2, y2);
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  return status;
}

// The rows of a band: a size or step below 1 counts as 1 (file values).
int32_t BandRows(int32_t value) { return value < 1 ? 1 : value; }

// Paints one table by going through its style elements in stored order, so a later element lies
// over an earlier one. The first failing draw ends the table.
int PaintTable(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet, const XlsTable& table) {
  const XlsTableStyle* style = XlsView_FindStyle(workbook, table.styleName, 0);
  // A table whose style is not found or has no elements is left unpainted, which is not an error.
  if (!style || !style->elements || style->count <= 0) return VK_SUCCESS;
  const XlsSheetGeometry* g = sheet->geometry;
  const double dpi = workbook->resolution > 0 ? workbook->resolution : 96;
  int64_t firstRow = table.area[0], lastRow = table.area[1];
  int64_t firstColumn = table.area[2], lastColumn = table.area[3];
  // The area is cut to the known columns only when the sheet is wider than 8.5 inches, 816 pixels
  // at 96 dpi. On a narrower sheet it may run past them at the default width. The rows follow the
  // same rule with 11 inches, or 1056 pixels.
  if (g->ExtentWidth() > 8.5 * dpi) lastColumn = std::min<int64_t>(lastColumn, g->columnCount - 1);
  if (g->ExtentHeight() > 11 * dpi) lastRow = std::min<int64_t>(lastRow, g->rowCount - 1);
  // Also catches an area that the cut above has emptied.
  if (lastRow < firstRow || lastColumn < firstColumn) return VK_SUCCESS;
  const double x1 = ColumnLeftOf(g, firstColumn), y1 = RowTop(g, firstRow);
  const double w = ColumnRight(g, lastColumn) - x1, h = RowTop(g, lastRow) + RowHeight(g, lastRow) - y1;
  // The second stripe's size is the step between first-stripe bands.
  int32_t step = 1;
  // Looked up ahead of the painting loop because the stripe element may come before the type 7
  // element that sets its gap. If there are several, the last one counts.
  for (int32_t e = 0; e < style->count; ++e)
    if (style->elements[e].type == 7) step = style->elements[e].band;
  for (int32_t e = 0; e < style->count; ++e) {
    const XlsTableStyleElement& el = style->elements[e];
    int status = VK_SUCCESS;
    // The lines array holds pairs: the style of an edge at 2 * edge, its colour right after it.
    const int32_t topStyle = el.lines[2 * kTsTop], bottomStyle = el.lines[2 * kTsBottom];
    const uint32_t topColour = static_cast<uint32_t>(el.lines[2 * kTsTop + 1]);
    const uint32_t bottomColour = static_cast<uint32_t>(el.lines[2 * kTsBottom + 1]);
    if (el.type == 1 && table.headerRows) {
      const double rh = RowHeight(g, firstRow);
      if (el.fill) status = Fill(engine, static_cast<uint32_t>(el.fillColour1), x1, y1, w, rh);
      // The rule lies on the lower edge of the first row and is drawn after the fill, which would
      // otherwise cover half of it.
      if (status == VK_SUCCESS && bottomStyle != 0)
        status = Rule(engine, bottomColour, StylePen(bottomStyle), 2, x1, y1 + rh, x1 + w, y1 + rh);
    } else if (el.type == 5 && table.rowStripes && el.fill) {
      const int32_t size = BandRows(el.band), gap = BandRows(step);
      // Stripes begin below the table's first row. Size and gap are at least 1, so the row moves
      // forward on each pass and the loop ends.
      for (int64_t r = firstRow + 1; r <= lastRow && status == VK_SUCCESS;) {
        // The last band is cut at the end of the table.
        const int64_t end = std::min<int64_t>(r + size - 1, lastRow);
        const double top = RowTop(g, r), bandHeight = RowTop(g, end) + RowHeight(g, end) - top;
        status = Fill(engine, static_cast<uint32_t>(el.fillColour1), x1, top, w, bandHeight);
        // With the first row 4, size 2 and gap 1, the bands are rows 5-6, 8-9 and so on.
        r = end + 1 + gap;
      }
    } else if (el.type == 0) {
      // Rules along the top and bottom of the whole table; an edge with style 0 gets none.
      if (topStyle != 0) status = Rule(engine, topColour, StylePen(topStyle), 2, x1, y1, x1 + w, y1);
      if (status == VK_SUCCESS && bottomStyle != 0)
        status = Rule(engine, bottomColour, StylePen(bottomStyle), 2, x1, y1 + h, x1 + w, y1 + h);
    }
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Paints one pivot table: the background first, then the separators, which the fill would hide if
// the order were turned round.
int PaintPivot(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet, const XlsPivotView& pivot) {
  const XlsTableStyle* style = XlsView_FindStyle(workbook, pivot.styleName, 1);
  if (!style || !style->elements || style->count <= 0) return VK_SUCCESS;
  const XlsSheetGeometry* g = sheet->geometry;
  const int64_t firstRow = pivot.area[0], firstColumn = pivot.area[2];
  // Unlike a table's, a pivot's area is cut to the known rows and columns whatever the size of the
  // sheet.
  const int64_t lastRow = std::min<int64_t>(pivot.area[1], g->rowCount - 1);
  const int64_t lastColumn = std::min<int64_t>(pivot.area[3], g->columnCount - 1);
  if (lastRow < firstRow || lastColumn < firstColumn) return VK_SUCCESS;
  const double x1 = ColumnLeftOf(g, firstColumn), y1 = RowTop(g, firstRow);
  const double w = ColumnRight(g, lastColumn) - x1, h = RowTop(g, lastRow) + RowHeight(g, lastRow) - y1;
  int status = VK_SUCCESS;
  if (style->wholeFill) status = Fill(engine, style->wholeColour1, x1, y1, w, h);
  if (status != VK_SUCCESS) return status;
  vkdrw::Pen* pen = nullptr;
  // One white pen serves all the separators and is released once after the loop.
  DrawObjs_MakePen(engine, 0xFFFFFFFFu, 0, &pen, nullptr, 1.0);
  // The horizontal separator runs along the top of the row held in area[5].
  const double dataTop = RowTop(g, pivot.area[5]);
  status = DrawObjs_Line(engine, pen, x1, dataTop, x1 + w, dataTop);
  // Starts at the second column, so lines fall only between columns: four columns get three lines.
  for (int64_t c = firstColumn + 1; c <= lastColumn && status == VK_SUCCESS; ++c) {
    const double x = ColumnLeftOf(g, c);
    status = DrawObjs_Line(engine, pen, x, y1, x, y1 + h);
  }
  // Reached after a failed line too, since the loop ends on the status instead of returning.
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  return status;
}

}  // namespace xls_viwer_tables_detail

namespace xvtab = xls_viwer_tables_detail;

int XlsView_DrawTableStyles(const XlsWorkbook* workbook, vkdrw::Engine* engine) {
  if (!workbook || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  // Either list is enough to go on; the loops below test their own pointer again because the other
  // list may be missing.
  if ((sheet->tableCount <= 0 || !sheet->tables) && (sheet->pivotCount <= 0 || !sheet->pivotViews)) return VK_SUCCESS;
  const XlsSheetGeometry* g = sheet->geometry;
  // The painters read the row and column arrays without testing them, so this check has to come
  // first.
  if (!g || !g->rows || !g->columns) return VK_SUCCESS;
  try {
    for (int32_t i = 0; sheet->tables && i < sheet->tableCount; ++i) {
      const int status = xvtab::PaintTable(workbook, engine, sheet, sheet->tables[i]);
      if (status != VK_SUCCESS) return status;
    }
    // Pivots come after all tables and so cover a table they overlap. A failure in a table means
    // that no pivot is painted.
    for (int32_t i = 0; sheet->pivotViews && i < sheet->pivotCount; ++i) {
      const int status = xvtab::PaintPivot(workbook, engine, sheet, sheet->pivotViews[i]);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (...) {
    // Exceptions stop here and reach the caller as a status.
    return VK_ERR_READER_EXCEPTION;
  }
}
