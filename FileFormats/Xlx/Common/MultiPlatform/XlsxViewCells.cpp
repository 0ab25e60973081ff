// The cell pass of a page: empty stretches of styled rows, each cell's fill,
// borders, data bar and text, merged ranges painted once. The sheet's cells
// are only read; what one page paints stays in this call.
#include <cmath>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxView.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xlsx_view_cells_detail {

// Accepts a missing style sheet, so callers need to test only the result.
const XlsxDxf* DxfAt(const VuviVodurezeduzov::StyleSheet* styles, int32_t index) {
  return styles ? styles->Dxf(index) : nullptr;
}

// The border a cell format and differential format give, or null.
const XlsxBorder* BorderOf(const XlsxWorkbook* workbook, int32_t style, int32_t dxfIndex) {
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  const XlsxDxf* dxf = DxfAt(styles, dxfIndex);
  // A differential border replaces the format's border as a whole; sides are not mixed from the
  // two. The pointer returned is borrowed from the style sheet.
  if (dxf && (dxf->flags & kDxfBorder)) return &dxf->border;
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, style);
  if (format && format->applyBorder && styles->borders && styles->borderCount > 0) {
    // An index outside the list falls back to border 0, so a format that applies a border gets one
    // whenever the list is not empty.
    const int32_t index = format->borderId >= 0 && format->borderId < styles->borderCount ? format->borderId : 0;
    return &styles->borders[index];
  }
  return nullptr;
}

// A painted stand-in for an empty column of a styled row.
struct RowStyleCell {
  // Lives only for one turn of the loop in PaintRowStyleGap and never enters the sheet's list. It
  // lets an empty column go through the same fill and border code as a real cell.
  XlsxCell cell;
};

// Takes sheet coordinates and adds the margins before asking. With truncate, the corners are cut
// to whole pixels first: 10.7 is tested as 10.
bool Visible(const XlsxWorkbook* workbook, double x, double y, double w, double h, bool truncate) {
  double a[2] = {x + workbook->marginLeftPx, y + workbook->marginTopPx};
  double b[2] = {x + w + workbook->marginLeftPx, y + h + workbook->marginTopPx};
  if (truncate) {
    a[0] = std::trunc(a[0]);
    a[1] = std::trunc(a[1]);
    b[0] = std::trunc(b[0]);
    b[1] = std::trunc(b[1]);
  }
  return XlsxView_IsRectVisible(workbook, a, b) != 0;
}

// Makes and releases a pen for each stroke, also when the stroke fails. *painted is set for any
// side that has a line kind but never cleared, so the caller must start it at 0 and may pass null.
int Line(vkdrw::Engine* engine, const XlsxBorderSide& side, double x1, double y1, double x2, double y2,
         int32_t* painted) {
  if (side.lineKind == kDrawLineNone) return VK_SUCCESS;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, side.color, side.lineKind, &pen, nullptr, 1.0);
  const int status = DrawObjs_Line(engine, pen, x1, y1, x2, y2);
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  if (painted) *painted = 1;
  return status;
}

// The cells of the rows styles reach, before cells of the same row.
int PaintRowStyleGap(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxCell* cell,
                     const XlsxCell* previous, bool testVisibility) {
  const XlsxSheetCells& cells = *sheet->cells;
  auto found = cells.rowStyles.find(cell->row);
  // A row without an entry, or with a negative style, has nothing to paint between its cells.
  if (found == cells.rowStyles.end() || found->second < 0) return VK_SUCCESS;
  // A style that would look no different from the bare sheet is skipped, which saves a fill and
  // border pass over every empty column of the row.
  if (!workbook->styles || workbook->styles->IsPlainStyle(found->second, -1, sheet->backgroundColor)) return VK_SUCCESS;
  uint32_t first;
  // The stretch runs from just after the previous cell of the row, or from column 1 for the row's
  // first cell, up to but not including this cell. With cells in columns 3 and 7, columns 4, 5 and
  // 6 are painted. This needs the list in row and column order.
  if (!previous || previous->row != cell->row) {
    if (cell->column <= 1) return VK_SUCCESS;
    first = 1;
  } else {
    if (previous->column + 1 >= cell->column) return VK_SUCCESS;
    first = previous->column + 1;
  }
  const XlsxSheetGeometry& g = sheet->geometry;
  double y = cell->y, h = cell->height;
  if (!(h > 0) && previous) {
    y = previous->y;
    h = previous->height;
  }
  for (uint32_t c = first; c < cell->column; ++c) {
    if (g.IsColumnHidden(static_cast<int32_t>(c))) continue;
    RowStyleCell stand{};
    stand.cell.column = c;
    stand.cell.row = cell->row;
    stand.cell.style = found->second;
    const double x = g.ColumnX(static_cast<int32_t>(c));
    stand.cell.width = g.ColumnWidth(static_cast<int32_t>(c));
    stand.cell.y = y;
    stand.cell.height = h;
    if (testVisibility && !Visible(workbook, x, y, stand.cell.width, h, true)) break;
    int32_t kind = 0, painted = 0;
    int status = XlsxView_FillCell(workbook, sheet, engine, &stand.cell, x, &kind);
    // Borders follow the fill, which would otherwise cover them.
    if (status == VK_SUCCESS) status = XlsxView_DrawCellBorders(workbook, sheet, engine, &stand.cell, x, &painted);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace xlsx_view_cells_detail

// Picks one fill and draws one rectangle. The sheet may be null and then 0xFFFFFFFF serves as
// background; x is passed in, as the cell does not carry its left edge.
int XlsxView_FillCell(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxCell* cell,
                      double x, int32_t* fillKind) {
  namespace d = xlsx_view_cells_detail;
  if (!workbook || !engine || !cell) return VK_ERR_INVALID_PARAMETER;
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  XlsxFill fill{};
  fill.kind = kFillNone;
  const XlsxDxf* dxf = d::DxfAt(styles, cell->dxf);
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
  // A differential fill wins even when its kind is none, which then leaves the cell unfilled by
  // its own format.
  if (dxf && (dxf->flags & kDxfFill)) {
    fill = dxf->fill;
  } else if (format && format->applyFill && styles->fills && styles->fillCount > 0) {
    // An index outside the list takes fill 0.
    fill = styles->fills[format->fillId >= 0 && format->fillId < styles->fillCount ? format->fillId : 0];
  }
  // Reported before the early return, so the caller learns the kind even when nothing is drawn.
  if (fillKind) *fillKind = fill.kind;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  const uint32_t background = sheet ? sheet->backgroundColor : 0xFFFFFFFFu;
  if (fill.kind == kFillNone) {
    // Gridlines inside a merged range are covered by the background.
    if (!(workbook->showGridLines && cell->merged)) return VK_SUCCESS;
    // The background hides the gridlines that cross the range, and the outline in the gridline
    // colour puts back those around it.
    DrawObjs_MakeBrush(engine, background, 0, 0, &brush);
    DrawObjs_MakePen(engine, workbook->gridLineColor, 0, &pen, nullptr, 1.0);
  } else if (fill.kind == kFillPattern) {
    // Pattern fills get no outline: pen stays null. Other fills are outlined in their own colour.
    DrawObjs_MakePatternBrush(engine, fill.color, fill.backgroundColor, fill.kind, fill.hatch, &brush);
  } else {
    DrawObjs_MakeBrush(engine, fill.color, fill.kind, fill.hatch, &brush);
    DrawObjs_MakePen(engine, fill.color, 0, &pen, nullptr, 1.0);
  }
  // The mode is changed for this rectangle alone and set to 2 afterwards whatever the status, so a
  // failed fill does not affect the cells after it.
  engine->SetSmoothingMode(1);
  const int status = DrawObjs_Rectangle(engine, pen, brush, x + workbook->marginLeftPx,
                                        cell->y + workbook->marginTopPx, cell->width, cell->height);
  engine->SetSmoothingMode(2);
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  return status;
}

// Left, top and diagonals come from the cell's own border. For a merged cell, bottom and right may
// come from the styles recorded for the range's far edges. Unlike the fill, this needs a style
// sheet and refuses to run without one.
int XlsxView_DrawCellBorders(XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                             const XlsxCell* cell, double cellX, int32_t* rowPainted) {
  namespace d = xlsx_view_cells_detail;
  if (!workbook || !engine || !cell || !workbook->styles) return VK_ERR_INVALID_PARAMETER;
  const double x = cellX + workbook->marginLeftPx, y = cell->y + workbook->marginTopPx;
  const double w = cell->width, h = cell->height;
  const XlsxBorder* border = d::BorderOf(workbook, cell->style, cell->dxf);
  int status = VK_SUCCESS;
  // After the first failure the remaining calls do nothing, and that first status is returned.
  auto line = [&](const XlsxBorderSide& side, double x1, double y1, double x2, double y2) {
    if (status == VK_SUCCESS) status = d::Line(engine, side, x1, y1, x2, y2, rowPainted);
  };
  if (border && !border->noVisibleEdge) {
    line(border->edges[kEdgeLeft], x, y, x, y + h);
    line(border->edges[kEdgeTop], x, y, x + w, y);
    // Both diagonals share one side's colour and line kind; the two flags decide which of them are
    // drawn.
    if (border->diagonalDown) line(border->edges[kEdgeDiagonal], x, y, x + w, y + h);
    if (border->diagonalUp) line(border->edges[kEdgeDiagonal], x, y + h, x + w, y);
  }
  const XlsxBorder* bottom = border;
  const XlsxBorder* right = border;
  const int32_t mergedIndex = XlsxCell_MergedIndex(cell);
  // The index is checked against the sheet's ranges before use; with no sheet or a bad index, the
  // cell's own border serves for all sides.
  if (cell->merged && sheet && mergedIndex >= 0 && mergedIndex < sheet->mergedRangeCount) {
    const XlsxMergedRange& r = sheet->mergedRanges[mergedIndex];
    if (const XlsxBorder* b = d::BorderOf(workbook, r.bottomStyle, r.bottomDifferential)) bottom = b;
    // Falls back in steps: the right edge uses its own border if there is one, then the range's
    // bottom border, then the cell's.
    right = bottom;
    if (const XlsxBorder* b = d::BorderOf(workbook, r.rightStyle, r.rightDifferential)) right = b;
  }
  if (bottom && !bottom->noVisibleEdge) line(bottom->edges[kEdgeBottom], x, y + h, x + w, y + h);
  if (right && !right->noVisibleEdge) line(right->edges[kEdgeRight], x + w, y, x + w, y + h);
  return status;
}

// One border on all sides of a plain rectangle, with no merged lookup and no margins added: rect
// must already be in page pixels. Sides without a line are dropped one by one in Line.
int XlsxView_DrawRectBorders(const double rect[4], const XlsxBorder* border, vkdrw::Engine* engine) {
  namespace d = xlsx_view_cells_detail;
  if (!rect || !border) return VK_ERR_INVALID_PARAMETER;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  const double x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  int status = VK_SUCCESS;
  auto line = [&](const XlsxBorderSide& side, double x1, double y1, double x2, double y2) {
    if (status == VK_SUCCESS) status = d::Line(engine, side, x1, y1, x2, y2, nullptr);
  };
  line(border->edges[kEdgeLeft], x, y, x, y + h);
  line(border->edges[kEdgeTop], x, y, x + w, y);
  if (border->diagonalDown) line(border->edges[kEdgeDiagonal], x, y, x + w, y + h);
  if (border->diagonalUp) line(border->edges[kEdgeDiagonal], x, y + h, x + w, y);
  line(border->edges[kEdgeBottom], x, y + h, x + w, y + h);
  line(border->edges[kEdgeRight], x + w, y, x + w, y + h);
  return status;
}

// Walks the list twice. Fills of empty cells come first, so text that later runs over an empty
// neighbour is not painted over by that neighbour's fill. Any failed step ends the page with its
// status.
int XlsxView_PaintCells(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  namespace d = xlsx_view_cells_detail;
  if (!workbook || !engine || !sheet) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells || sheet->cells->list.empty()) return VK_SUCCESS;
  // Gives the host the chance to stop the page. It is asked again every 1000 cells, between the
  // walks and at the end.
  int status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status != VK_SUCCESS) return status;
  try {
    const XlsxCellList& list = sheet->cells->list;
    const XlsxSheetGeometry& g = sheet->geometry;
    const bool test = XlsxView_TestsVisibility(workbook) != 0;
    const double bottomEdge = workbook->pageContent[3];
    // One flag per merged range, shared by both walks, so a range is painted once however many of
    // its cells are listed. It belongs to this call, which leaves the sheet untouched for the next
    // page.
    std::vector<uint8_t> marks(sheet->mergedRangeCount > 0 ? static_cast<size_t>(sheet->mergedRangeCount) : 0, 0);
    auto hidden = [&g](const XlsxCell* c) {
      return g.IsRowHidden(static_cast<int32_t>(c->row)) || g.IsColumnHidden(static_cast<int32_t>(c->column));
    };
    auto mark = [&marks](const XlsxCell* c) {
      if (c->merged && XlsxCell_MergedIndex(c) >= 0 && static_cast<size_t>(XlsxCell_MergedIndex(c)) < marks.size())
        marks[static_cast<size_t>(XlsxCell_MergedIndex(c))] = 1;
    };
    // A cell whose range index is out of bounds counts as unmarked, and mark ignores it in turn,
    // so no index is used unchecked.
    auto marked = [&marks](const XlsxCell* c) {
      return XlsxCell_MergedIndex(c) >= 0 && static_cast<size_t>(XlsxCell_MergedIndex(c)) < marks.size() &&
             marks[static_cast<size_t>(XlsxCell_MergedIndex(c))];
    };
    const std::vector<int32_t>& emptyRanges = sheet->cells->mergedAllEmpty;
    auto allEmpty = [&emptyRanges](const XlsxCell* c) {
      return XlsxCell_MergedIndex(c) >= 0 && static_cast<size_t>(XlsxCell_MergedIndex(c)) < emptyRanges.size() &&
             emptyRanges[static_cast<size_t>(XlsxCell_MergedIndex(c))];
    };
    // First walk: row-style stretches and empty cells.
    const XlsxCell* previous = nullptr;
    size_t n = 0;
    for (const XlsxCell* cell : list) {
      if (!cell) continue;
      if (++n % 1000 == 0 && (status = XlsxCallStatusCallback(workbook->statusCallback)) != VK_SUCCESS) return status;
      // Runs before the hidden and visibility tests, because a cell that is itself skipped still
      // ends a styled stretch that may show.
      status = d::PaintRowStyleGap(workbook, sheet, engine, cell, previous, test);
      if (status != VK_SUCCESS) return status;
      // Set before any continue, so the next gap starts after this cell even when it is hidden or
      // off the page.
      previous = cell;
      if (hidden(cell)) continue;
      const double x = XlsxCell_X(sheet, cell);
      if (test && !d::Visible(workbook, x, cell->y, cell->width, cell->height, false)) {
        // The list runs down the sheet, so a cell that is off the page and ends below the
        // content's bottom edge stops the walk. Cells off the page elsewhere are merely skipped.
        if (cell->y + cell->height + workbook->marginTopPx > bottomEdge) break;
        continue;
      }
      if (!cell->noValue) continue;
      // An empty merged cell is painted here only if its whole range is empty. Otherwise the range
      // waits for the cell with the value in the second walk; painting it now would mark it and
      // suppress that text.
      if (cell->merged && (XlsxCell_MergedIndex(cell) < 0 || marked(cell) || !allEmpty(cell))) continue;
      int32_t kind = 0, painted = 0;
      status = XlsxView_FillCell(workbook, sheet, engine, cell, x, &kind);
      if (status == VK_SUCCESS) status = XlsxView_DrawCellBorders(workbook, sheet, engine, cell, x, &painted);
      if (status != VK_SUCCESS) return status;
      mark(cell);
    }
    if ((status = XlsxCallStatusCallback(workbook->statusCallback)) != VK_SUCCESS) return status;
    // Second walk: cells with values.
    n = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const XlsxCell* cell = list[i];
      if (!cell) continue;
      if (++n % 1000 == 0 && (status = XlsxCallStatusCallback(workbook->statusCallback)) != VK_SUCCESS) return status;
      if (hidden(cell)) continue;
      const double x = XlsxCell_X(sheet, cell);
      double left = x, width = cell->width;
      if (cell->rightAligned) {
        // Widens the tested area to the text, which ends at the cell's right edge. At x = 100 with
        // width 64 and text 90 wide, left becomes 74 and width 90, so the cell is still drawn when
        // only its overflow reaches the page. The fill and borders keep the cell's own x and
        // width.
        left = x + static_cast<int32_t>(width) - cell->textWidth;
        width = x + width - left;
      } else if (width < cell->textWidth) {
        width = cell->textWidth;
      }
      if (test && !d::Visible(workbook, left, cell->y, width, cell->height, false)) {
        if (cell->y + cell->height + workbook->marginTopPx > bottomEdge) break;
        continue;
      }
      // Comes after the visibility test, so empty cells below the page can also end the walk.
      if (cell->noValue) continue;
      if (cell->merged && (XlsxCell_MergedIndex(cell) < 0 || marked(cell))) continue;
      int32_t kind = 0, painted = 0;
      // Painted from back to front: the data bar lies on the fill, and the text goes over both.
      // Each step runs only if the one before it succeeded.
      status = XlsxView_FillCell(workbook, sheet, engine, cell, x, &kind);
      if (status == VK_SUCCESS) status = XlsxView_DrawCellBorders(workbook, sheet, engine, cell, x, &painted);
      if (status == VK_SUCCESS) status = XlsxView_DrawDataBar(workbook, sheet, engine, i);
      if (status == VK_SUCCESS) status = XlsxView_DrawCellText(workbook, sheet, engine, i);
      if (status != VK_SUCCESS) return status;
      mark(cell);
    }
  } catch (...) {
    // The list of flags can fail to allocate; exceptions end here as a status and do not reach the
    // caller.
    return VK_ERR_READER_EXCEPTION;
  }
  return XlsxCallStatusCallback(workbook->statusCallback);
}
