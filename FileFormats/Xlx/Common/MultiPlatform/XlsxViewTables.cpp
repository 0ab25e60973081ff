// Table styles painted under the cells: each element's fill and border over
// its region of the table (whole table, header and total rows, first and
// last columns, row and column stripe bands, corner cells), then the inner
// lines and the outline of the whole-table border.
#include <algorithm>
#include <vector>

#include "DrawObjects.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxView.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xlsx_view_tables_detail {

// PaintTable fills one of these per table, after clamping the range, and RowStripes, ColumnStripes
// and InnerLines only read it. XlsxView_PaintTables hands over each styled table in turn; the
// style's elements are then painted in list order, so a later element covers an earlier one, and
// nearly all go through PaintRegion. Rows and columns are inclusive sheet indexes, while the
// doubles are page positions with the margins already added to X, Y and bodyTop. The first status
// other than VK_SUCCESS ends the painting of this table and of those after it.
struct TableFrame {
  const XlsxSheetGeometry* g;
  double left, top;  // margins
  int32_t c1, r1, c2, r2;
  double X, Y, W, H;
  int32_t hdrRows;
  double hdrHeight, bodyTop, bodyHeight, firstColWidth;
  int32_t k;  // first-column span
  bool totalRow, lastColumnOn, firstColumnOn;
  // Rows and columns past these start beyond the page: loops stop there.
  int32_t lastPageRow, lastPageColumn;
};

// The last of first..last whose start (plus margin) is not past limit, or
// first - 1; rows and columns grow monotonically, so a binary search.
int32_t LastStartingBefore(const XlsxSheetGeometry& g, bool rows, int32_t first, int32_t last, double margin,
                           double limit) {
  // found starts at first - 1, so an empty range, or one that starts past the limit, makes the
  // callers' loops run zero times.
  int32_t lo = first, hi = last, found = first - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if ((rows ? g.RowY(mid) : g.ColumnX(mid)) + margin <= limit) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// Fills first and draws the border second, so that the edges lie on top of the fill. A format may
// carry either part, both or neither.
int PaintRegion(vkdrw::Engine* engine, const XlsxDxf* dxf, bool background, double x, double y, double w, double h) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones. Callers rely on this to pass empty regions without a test of their own.
  if (!(w > 0) || !(h > 0)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  if (dxf->flags & kDxfFill) {
    vkdrw::Brush* brush = nullptr;
    // The header row and first column elements pass background as true and take backgroundColor;
    // the other elements take color.
    const uint32_t colour = background ? dxf->fill.backgroundColor : dxf->fill.color;
    // The brush maker answers 0 either way; no brush (fill type none) draws nothing.
    DrawObjs_MakeBrush(engine, colour, dxf->fill.kind, dxf->fill.hatch, &brush);
    if (brush) status = DrawObjs_Rectangle(engine, nullptr, brush, x, y, w, h);
    // Released before the status is tested, so a failed rectangle does not leak the brush.
    DrawObjs_DisposeIfSet(engine, reinterpret_cast<vkdrw::Disposable*>(brush));
    if (status != VK_SUCCESS) return status;
  }
  if ((dxf->flags & kDxfBorder) && !dxf->border.noVisibleEdge) {
    const double rect[4] = {x, y, w, h};
    status = XlsxView_DrawRectBorders(rect, &dxf->border, engine);
  }
  return status;
}

// One line per row or column boundary inside the table, in one path.
int InnerLines(vkdrw::Engine* engine, const TableFrame& f, const XlsxBorderSide& side, bool horizontal,
               int32_t firstBodyRow, double topOffset) {
  // Kind 5 draws nothing, so it leaves before a path or pen is created.
  if (side.lineKind == 5) return VK_SUCCESS;
  vkdrw::GraphicsPath* path = nullptr;
  if (engine->CreatePath(&path) != VK_SUCCESS || !path) return VK_ERR_NO_MEMORY;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, side.color, side.lineKind, &pen, nullptr, 1.0);
  // A missing pen is reported as out of memory, but control still runs on to the disposals below
  // because the path already exists.
  int status = pen ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  if (pen) {
    if (horizontal) {
      // Stops before r2, since the bottom edge of the last row belongs to the outline. With
      // firstBodyRow 4 and r2 6, lines are drawn under rows 4 and 5.
      for (int32_t r = firstBodyRow; r < f.r2 && r <= f.lastPageRow; ++r) {
        const double y = f.g->RowY(r) + f.g->RowHeight(r) + f.top;
        // Each line opens its own figure, otherwise the end of one would be joined to the start of
        // the next.
        path->StartFigure();
        path->AddLine(f.X, y, f.X + f.W, y);
      }
    } else {
      for (int32_t c = f.c1; c < f.c2 && c <= f.lastPageColumn; ++c) {
        const double x = f.g->ColumnX(c) + f.g->ColumnWidth(c) + f.left;
        path->StartFigure();
        path->AddLine(x, f.Y + topOffset, x, f.Y + f.H);
      }
    }
    status = engine->DrawPath(pen, nullptr, path);
  }
  DrawObjs_DisposeIfSet(engine, reinterpret_cast<vkdrw::Disposable*>(pen));
  DrawObjs_DisposeIfSet(engine, path);
  return status;
}

// Paints one of the two alternating stripes; the other comes from its own style element and a
// second call. With r1 2, one header row, sizes 1 and 1 and a formatted total row at 10, the first
// stripe takes rows 3, 5, 7 and 9 and the second takes 4, 6 and 8.
int RowStripes(vkdrw::Engine* engine, const TableFrame& f, const XlsxTableStyle& style, const XlsxDxf* dxf,
               bool second) {
  const int32_t firstSize = XlsxTableStripeSize(style.firstRowStripeSize);
  const int32_t secondSize = XlsxTableStripeSize(style.secondRowStripeSize);
  const int32_t own = second ? secondSize : firstSize, other = second ? firstSize : secondSize;
  int32_t s = f.r1 + f.hdrRows + (second ? firstSize : 0);
  // The total row is left out only if the table shows it and the style formats it; otherwise the
  // stripes run through it.
  const int32_t e = std::min(f.r2 - (f.totalRow && style.hasTotalRow ? 1 : 0), f.lastPageRow);
  double x = f.X, width = f.W;
  // Stripes keep clear of the first and last columns when those have their own format, because a
  // stripe element later in the list would paint over them.
  if (f.lastColumnOn && style.hasLastColumn) width -= f.g->ColumnWidth(f.c2);
  if (f.firstColumnOn && style.hasFirstColumn) {
    x += f.firstColWidth;
    width -= f.firstColWidth;
  }
  std::vector<XlsxTableBand> bands;
  XlsxTableRowBands(*f.g, s, e, own, other, &bands);
  for (const XlsxTableBand& band : bands) {
    const int status = PaintRegion(engine, dxf, false, x, f.g->RowY(band.first) + f.top, width, band.extent);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Same alternation as RowStripes but across columns, with each band as tall as the table body. The
// first-column span uses up part of the pattern, which held carries into the first band.
int ColumnStripes(vkdrw::Engine* engine, const TableFrame& f, const XlsxTableStyle& style, const XlsxDxf* dxf,
                  bool second) {
  const int32_t firstSize = XlsxTableStripeSize(style.firstColumnStripeSize);
  const int32_t secondSize = XlsxTableStripeSize(style.secondColumnStripeSize);
  const int32_t own = second ? secondSize : firstSize, other = second ? firstSize : secondSize;
  int32_t s = f.c1 + (second ? firstSize : 0);
  const int32_t e = std::min(f.c2 - (f.lastColumnOn && style.hasLastColumn ? 1 : 0), f.lastPageColumn);
  int32_t held = 0;
  const int32_t k = std::max(f.k, 1);
  // With stripe sizes 2 and 1 and k 1, the first stripe moves to c1 + 1 with held 1, so its first
  // band is one column wide and the next begins at c1 + 3. The second stripe starts at c1 + 2,
  // already past c1 + k, and is not moved.
  if (f.firstColumnOn && style.hasFirstColumn && (!second || s <= f.c1 + k)) {
    s += k;
    const int32_t r = k % (firstSize + secondSize);
    held = r;
    if (r >= firstSize) {
      held = 0;
      s += 1 + (firstSize + secondSize - r);
    }
  }
  while (s <= e) {
    double width = 0;
    // Only the first band starts partly used; held is cleared after it and later bands get their
    // full size.
    int32_t taken = held;
    int32_t c = s;
    for (; c <= e && taken < own; ++c, ++taken) width += f.g->ColumnWidth(c);
    const int status = PaintRegion(engine, dxf, false, f.g->ColumnX(s) + f.left, f.bodyTop, width, f.bodyHeight);
    if (status != VK_SUCCESS) return status;
    // other is at least 1, so s advances even if held already filled the band and no column was
    // taken. PaintRegion ignores the zero width in that case.
    s = c + other;
    held = 0;
  }
  return VK_SUCCESS;
}

// Works in three steps: fix the range and the frame, paint the elements, then draw the whole-table
// border that was set aside on the way. A table without a usable style or range counts as success,
// not as an error.
int PaintTable(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
               const VuviVodurezeduzov::TableBase& entry) {
  const XlsxTableStyle* style = entry.style;
  if (!style || style->elementCount <= 0 || !style->elements || !entry.rangeValid) return VK_SUCCESS;
  const XlsxSheetGeometry& g = sheet->geometry;
  TableFrame f{};
  f.g = &g;
  f.left = workbook->marginLeftPx;
  f.top = workbook->marginTopPx;
  f.c1 = entry.firstColumn;
  f.r1 = entry.firstRow;
  f.c2 = entry.lastColumn;
  f.r2 = entry.lastRow;
  double endY = 0, endX = 0;
  g.GetExtent(&endY, &endX);
  // On a sheet wider than 8.5 times the resolution (816 at 96) the range is cut to the sheet's
  // column count, and the next line does the same for rows. This can leave the range inverted,
  // hence the test that follows.
  if (endX > 8.5 * workbook->resolutionX && g.columnCount > 0) f.c2 = std::min(f.c2, g.columnCount);
  if (endY > 11 * workbook->resolutionY && g.rowCount > 0) f.r2 = std::min(f.r2, g.rowCount);
  if (f.c2 < f.c1 || f.r2 < f.r1) return VK_SUCCESS;
  // Exactly one of pivot and table is set, so wherever pivot is null, table can be dereferenced.
  const auto* pivot = entry.isPivot ? static_cast<const VuviVodurezeduzov::PivotTable*>(&entry) : nullptr;
  const auto* table = entry.isPivot ? nullptr : static_cast<const VuviVodurezeduzov::Table*>(&entry);
  f.X = g.ColumnX(f.c1) + f.left;
  f.Y = g.RowY(f.r1) + f.top;
  // Measured from the left edge of the first column to the right edge of the last, so the last
  // column's own width has to be added.
  f.W = g.ColumnX(f.c2) + g.ColumnWidth(f.c2) - g.ColumnX(f.c1);
  f.H = g.RowY(f.r2) + g.RowHeight(f.r2) - g.RowY(f.r1);
  const int32_t h = pivot ? std::max(pivot->firstDataRow, 0) : (table->showHeaderRow ? 1 : 0);
  f.hdrRows = pivot ? h : 1;
  f.hdrHeight = pivot ? g.RowSpanHeight(f.r1, f.r1 + h - 1) : g.RowHeight(f.r1);
  f.totalRow = entry.showTotalsRow != 0;
  f.lastColumnOn = entry.showLastColumn != 0;
  f.firstColumnOn = pivot ? pivot->showColumnHeaders != 0 : table->showFirstColumn != 0;
  // The body begins under the header only if the style fills the header; otherwise it starts at
  // the top of the table. The height on the next line has to follow the same choice: with H 200
  // and header and formatted total rows of 20 each, it is 160 with a header fill and 180 without.
  f.bodyTop = style->headerRowHasFill ? g.RowY(f.r1 + f.hdrRows) + f.top : f.Y;
  f.bodyHeight = f.H - (f.totalRow && style->hasTotalRow ? g.RowHeight(f.r2) : 0) -
                 (style->headerRowHasFill ? f.hdrHeight : 0);
  // In a pivot table the first column is as many columns wide as there are row fields; elsewhere
  // it is one.
  f.k = pivot && pivot->rowFieldCount > 0 ? pivot->rowFieldCount : 1;
  f.firstColWidth = g.ColumnSpanWidth(f.c1, f.c1 + f.k - 1);
  // Fitted pages show the used area scaled; others their own rectangle.
  double limitY = workbook->pageContent[3], limitX = workbook->pageContent[2];
  if (!XlsxView_TestsVisibility(workbook)) {
    limitY = std::max(limitY, f.top + sheet->usedHeight);
    limitX = std::max(limitX, f.left + sheet->usedWidth);
  }
  // The extra 1 keeps a row or column that starts up to one unit past the limit.
  f.lastPageRow = LastStartingBefore(g, true, f.r1, f.r2, f.top, limitY + 1);
  f.lastPageColumn = LastStartingBefore(g, false, f.c1, f.c2, f.left, limitX + 1);
  const double lastW = g.ColumnWidth(f.c2), lastH = g.RowHeight(f.r2), firstH = g.RowHeight(f.r1);
  const XlsxBorder* wholeBorder = nullptr;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < style->elementCount && status == VK_SUCCESS; ++i) {
    const XlsxTableStyleElement& element = style->elements[i];
    const XlsxDxf* dxf = element.format;
    if (!dxf || !(dxf->flags & (kDxfBorder | kDxfFill)) || element.kind < 0 || element.kind > 23) continue;
    switch (element.kind) {
      case kTsWholeTable:
        // Only remembered here. Drawn now, the border would be covered by the fills of later
        // elements. If several whole-table elements have a border, the last one wins.
        if (dxf->flags & kDxfBorder) wholeBorder = &dxf->border;
        if (dxf->flags & kDxfFill) {
          // The outline and inner lines come after the last element.
          XlsxDxf fillOnly = *dxf;
          fillOnly.flags &= ~kDxfBorder;
          status = PaintRegion(engine, &fillOnly, false, f.X, f.Y, f.W, f.H);
        }
        break;
      case kTsHeaderRow:
        // A plain table needs its header row switched on. A pivot table always gets here, and a
        // header of no height is dropped by PaintRegion.
        if (pivot || h > 0) status = PaintRegion(engine, dxf, true, f.X, f.Y, f.W, f.hdrHeight);
        break;
      case kTsTotalRow:
        if (f.totalRow) status = PaintRegion(engine, dxf, false, f.X, f.Y + f.H - lastH, f.W, lastH);
        break;
      case kTsFirstColumn:
        if (f.firstColumnOn) status = PaintRegion(engine, dxf, true, f.X, f.bodyTop, f.firstColWidth, f.bodyHeight);
        break;
      case kTsLastColumn:
        if (f.lastColumnOn)
          status = PaintRegion(engine, dxf, false, f.X + f.W - lastW, f.bodyTop, lastW, f.bodyHeight);
        break;
      case kTsFirstRowStripe:
      case kTsSecondRowStripe:
        if (entry.showRowStripes) status = RowStripes(engine, f, *style, dxf, element.kind == kTsSecondRowStripe);
        break;
      case kTsFirstColumnStripe:
      case kTsSecondColumnStripe:
        if (entry.showColumnStripes)
          status = ColumnStripes(engine, f, *style, dxf, element.kind == kTsSecondColumnStripe);
        break;
      case kTsFirstHeaderCell:
        // Corner cells at the top are one row high (firstH), even where a pivot header spans
        // several rows.
        status = PaintRegion(engine, dxf, false, f.X, f.Y, f.firstColWidth, firstH);
        break;
      case kTsLastHeaderCell:
        if (f.lastColumnOn) status = PaintRegion(engine, dxf, false, f.X + f.W - lastW, f.Y, lastW, firstH);
        break;
      case kTsFirstTotalCell:
        if (f.totalRow) status = PaintRegion(engine, dxf, false, f.X, f.Y + f.H - lastH, g.ColumnWidth(f.c1), lastH);
        break;
      case kTsLastTotalCell:
        if (f.lastColumnOn && f.totalRow)
          status = PaintRegion(engine, dxf, false, f.X + f.W - lastW, f.Y + f.H - lastH, lastW, lastH);
        break;
      case kTsFirstSubtotalRow:
        if (pivot && pivot->rowGroups && f.totalRow)
          for (int32_t j = 0; j < pivot->rowGroupCount && status == VK_SUCCESS; ++j) {
            const XlsxPivotRowGroup& group = pivot->rowGroups[j];
            if (group.subtotalCount <= 0) continue;
            // Group rows are offsets from the table's first row: with r1 5 and firstSubtotalRow 3,
            // sheet row 8 is painted across the full width.
            const int32_t row = f.r1 + group.firstSubtotalRow;
            status = PaintRegion(engine, dxf, false, f.X, g.RowY(row) + f.top, f.W, g.RowHeight(row));
          }
        break;
      case kTsFirstRowSubheading:
        if (pivot && pivot->rowGroups && pivot->showRowHeaders && pivot->rowFieldCount > 0)
          for (int32_t j = 0; j < pivot->rowGroupCount && status == VK_SUCCESS; ++j) {
            const XlsxPivotRowGroup& group = pivot->rowGroups[j];
            if (group.rowCount <= 0) continue;
            const int32_t row = f.r1 + group.firstRow;
            // Covers only the first column, but over all rows of the group: with r1 5, firstRow 1
            // and rowCount 4 that is rows 6 to 9.
            status = PaintRegion(engine, dxf, false, f.X, g.RowY(row) + f.top, g.ColumnWidth(f.c1),
                                 g.RowSpanHeight(row, row + group.rowCount - 1));
          }
        break;
      default:
        break;
    }
  }
  if (status != VK_SUCCESS || !wholeBorder) return status;
  // With a header row in the style, the horizontal lines start under the row after it, and the
  // vertical ones start below the first row's height.
  const int32_t firstBodyRow = style->hasHeaderRow ? f.r1 + 1 : f.r1;
  status = InnerLines(engine, f, wholeBorder->edges[kEdgeHorizontal], true, firstBodyRow, 0);
  if (status == VK_SUCCESS)
    status = InnerLines(engine, f, wholeBorder->edges[kEdgeVertical], false, 0, style->hasHeaderRow ? firstH : 0);
  // The outline comes last so that it lies over the ends of the inner lines.
  if (status == VK_SUCCESS && !wholeBorder->noVisibleEdge) {
    const double rect[4] = {f.X, f.Y, f.W, f.H};
    status = XlsxView_DrawRectBorders(rect, wholeBorder, engine);
  }
  return status;
}

}  // namespace xlsx_view_tables_detail

// Sizes below 1 become 1, which guarantees that the loops stepping by a stripe size move forward.
int32_t XlsxTableStripeSize(int32_t size) {
  // Above the sheet's rows a stripe covers the table either way; the cap keeps
  // the sums of two sizes in range.
  return size < 1 ? 1 : size > kXlsxMaxRows ? kXlsxMaxRows : size;
}

// Splits first..last into the bands of one stripe. A band is full after own visible rows; hidden
// rows inside it add neither count nor height. For rows 3 to 10 with own 2, other 1 and row 4
// hidden, the bands are 3 to 5, 7 to 8 and 10, the last one cut short by the end of the range.
void XlsxTableRowBands(const XlsxSheetGeometry& g, int32_t first, int32_t last, int32_t own, int32_t other,
                       std::vector<XlsxTableBand>* bands) {
  if (!bands) return;
  bands->clear();
  own = XlsxTableStripeSize(own);
  other = XlsxTableStripeSize(other);
  int32_t s = first;
  while (s <= last) {
    XlsxTableBand band{s, 0, 0};
    int32_t r = s;
    for (; r <= last && band.rows < own; ++r) {
      if (g.IsRowHidden(r)) continue;
      band.extent += g.RowHeight(r);
      ++band.rows;
    }
    // A band made up of hidden rows alone has nothing to paint and is dropped.
    if (band.rows > 0) bands->push_back(band);
    while (r <= last && g.IsRowHidden(r)) ++r;
    // Hidden rows directly behind the band were skipped with it, so the other stripe is counted
    // from a visible row.
    s = r + other;
  }
}

int XlsxView_PaintTables(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  if (!workbook || !sheet) return VK_ERR_INVALID_PARAMETER;
  // Tested before the engine, so a sheet without tables succeeds even when no engine is given.
  if (!sheet->tables || sheet->tableCount <= 0) return VK_SUCCESS;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  try {
    for (int32_t i = 0; i < sheet->tableCount; ++i) {
      const VuviVodurezeduzov::TableBase* entry = sheet->tables[i];
      // A table that names no style is passed over without ending the loop.
      if (!entry || !entry->styleName || !*entry->styleName) continue;
      const int status = xlsx_view_tables_detail::PaintTable(workbook, sheet, engine, *entry);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (...) {
    // Exceptions, such as a failed allocation of the band list, leave as a status code.
    return VK_ERR_READER_EXCEPTION;
  }
}
