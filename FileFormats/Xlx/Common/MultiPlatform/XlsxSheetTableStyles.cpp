// Table styles on the cells they cover: each element's font and number
// format become the cell's table-style format, decided once in the sheet
// load (the painter then only reads it).
#include <algorithm>
#include <new>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxSheetGeometry.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "vkstatus.h"

namespace xlsx_sheet_table_styles_detail {

// A range of 1-based corners. A corner moved outside the sheet (a stripe
// starting below it, a header of no rows) leaves the range empty: kept
// where it was, it would give the whole table that element's format.
struct TsCellRange {
  int32_t c1, r1, c2, r2;
  bool empty = false;
  // 64-bit: corners reckoned from counts in the file must not wrap.
  static bool InSheet(int64_t c, int64_t r) { return c >= 1 && c <= kXlsxMaxColumns && r >= 1 && r <= kXlsxMaxRows; }
  void SetFirst(int64_t c, int64_t r) {
    if (InSheet(c, r))
      c1 = static_cast<int32_t>(c), r1 = static_cast<int32_t>(r);
    else
      empty = true;
  }
  void SetLast(int64_t c, int64_t r) {
    if (InSheet(c, r))
      c2 = static_cast<int32_t>(c), r2 = static_cast<int32_t>(r);
    else
      empty = true;
  }
};

// Mode 0 every cell (sizes 0), row bands of size1 rows taking the format
// apart size2 rows not (hidden rows skipped, as the painter's bands), or
// mode 1 column runs after skip columns.
struct TsStripe {
  int32_t columnMode = 0, skip = 0, size1 = 0, size2 = 0;
};

// Steps (rows banded, cells visited) one sheet may take: tables overlapping
// in their thousands must not cost the load unbounded time. Past it the
// remaining tables' formats are left off; the texts still show.
constexpr int64_t kTsWorkBudget = int64_t{1} << 26;

void ApplyStripe(XlsxSheet* sheet, const XlsxDxf* dxf, const TsCellRange& range, const TsStripe& stripe,
                 int64_t* budget) {
  if (!sheet->cells || range.empty || range.c2 < range.c1 || range.r2 < range.r1 || *budget <= 0) return;
  const bool every = stripe.columnMode == 0 && stripe.skip == 0 && stripe.size1 == 0 && stripe.size2 == 0;
  const int32_t own = XlsxTableStripeSize(stripe.size1), other = XlsxTableStripeSize(stripe.size2);
  // Rows of the bands (row mode), from the painter's band rule.
  std::vector<uint8_t> inBand;
  if (!every && stripe.columnMode == 0) {
    *budget -= range.r2 - range.r1 + 1;
    inBand.assign(static_cast<size_t>(range.r2 - range.r1 + 1), 0);
    const XlsxSheetGeometry& g = sheet->geometry;
    int32_t s = range.r1;
    while (s <= range.r2) {
      int32_t r = s, taken = 0;
      for (; r <= range.r2 && taken < own; ++r) {
        if (g.IsRowHidden(r)) continue;
        inBand[static_cast<size_t>(r - range.r1)] = 1;
        ++taken;
      }
      while (r <= range.r2 && g.IsRowHidden(r)) ++r;
      s = r + other;
    }
  }
  XlsxCellMap& map = sheet->cells->map;
  const auto c1 = static_cast<uint32_t>(range.c1), c2 = static_cast<uint32_t>(range.c2);
  const auto r2 = static_cast<uint32_t>(range.r2);
  auto it = map.lower_bound(XlsxCellKey{c1, static_cast<uint32_t>(range.r1)});
  while (it != map.end() && it->first.row <= r2 && (*budget)-- > 0) {
    const XlsxCellKey key = it->first;
    if (key.column < c1) {
      it = map.lower_bound(XlsxCellKey{c1, key.row});
      continue;
    }
    if (key.column > c2) {
      it = map.lower_bound(XlsxCellKey{c1, key.row + 1});
      continue;
    }
    XlsxCell& cell = it->second;
    bool take = every;
    if (!every && stripe.columnMode == 0) {
      take = inBand[key.row - static_cast<uint32_t>(range.r1)] != 0;
    } else if (!every) {
      const int32_t k = static_cast<int32_t>(key.column - c1) - stripe.skip;
      take = k >= 0 && k % (own + other) < own;
    }
    if (take && !cell.noValue && cell.dxf < 0 && XlsxCell_SetTableDxf(&cell, dxf, &sheet->cells->arena) != VK_SUCCESS)
      throw std::bad_alloc();
    ++it;
  }
}

void ApplyTable(XlsxSheet* sheet, const VuviVodurezeduzov::TableBase& entry, int64_t* budget) {
  const XlsxTableStyle* style = entry.style;
  if (!style || !style->hasFontOrNumberFormat || style->elementCount <= 0 || !style->elements || !entry.rangeValid)
    return;
  const auto* pivot = entry.isPivot ? static_cast<const VuviVodurezeduzov::PivotTable*>(&entry) : nullptr;
  const auto* table = entry.isPivot ? nullptr : static_cast<const VuviVodurezeduzov::Table*>(&entry);
  const int64_t c1 = entry.firstColumn, r1 = entry.firstRow, c2 = entry.lastColumn, r2 = entry.lastRow;
  const TsCellRange table0{entry.firstColumn, entry.firstRow, entry.lastColumn, entry.lastRow, false};
  const bool firstColumnOn = pivot ? pivot->showColumnHeaders != 0 : table->showFirstColumn != 0;
  const bool totals = entry.showTotalsRow != 0, lastColumnOn = entry.showLastColumn != 0;
  const int64_t H = pivot ? pivot->firstDataRow : 1;
  const int64_t fieldWidth = pivot ? std::max(pivot->rowFieldCount, 1) : 1;
  const int64_t firstWidth = firstColumnOn && style->hasFirstColumn ? fieldWidth : 0;
  const int64_t right = lastColumnOn && style->hasLastColumn ? c2 - 1 : c2;
  const int64_t bottom = totals && style->totalRowHasFill ? r2 - 1 : r2;
  const int64_t bodyTop = style->hasHeaderRow ? r1 + H : r1;
  const int32_t rowSize1 = XlsxTableStripeSize(style->firstRowStripeSize);
  const int32_t rowSize2 = XlsxTableStripeSize(style->secondRowStripeSize);
  const int32_t columnSize1 = XlsxTableStripeSize(style->firstColumnStripeSize);
  const int32_t columnSize2 = XlsxTableStripeSize(style->secondColumnStripeSize);
  for (int32_t i = 0; i < style->elementCount; ++i) {
    const XlsxTableStyleElement& element = style->elements[i];
    const XlsxDxf* dxf = element.format;
    if (!dxf || !(dxf->flags & (kDxfFont | kDxfNumberFormat))) continue;
    TsCellRange R = table0;
    TsStripe stripe;
    switch (element.kind) {
      case kTsWholeTable: break;
      case kTsHeaderRow:
        if (table && !table->showHeaderRow) continue;
        if (!(c1 == c2 && r1 == r2)) R.SetLast(c2, pivot ? r1 + pivot->firstDataRow - 1 : r1);
        break;
      case kTsTotalRow:
        if (!totals) continue;
        R.SetFirst(c1, r2);
        break;
      case kTsFirstColumn:
        if (!firstColumnOn) continue;
        if (style->hasHeaderRow) R.SetFirst(c1, r1 + H);
        R.SetLast(c1 + fieldWidth - 1, totals ? r2 - 1 : r2);
        break;
      case kTsLastColumn:
        if (!lastColumnOn) continue;
        R.SetFirst(c2, bodyTop);
        if (totals && style->hasTotalRow) R.SetLast(c2, r2 - 1);
        break;
      case kTsFirstRowStripe:
      case kTsSecondRowStripe: {
        if (!entry.showRowStripes) continue;
        const bool second = element.kind == kTsSecondRowStripe;
        R.SetFirst(c1 + firstWidth, second ? r1 + rowSize1 + 1 : r1 + 1);
        R.SetLast(right, bottom);
        // Sizes below 1 count as 1, so an all-zero pair is still a stripe.
        stripe.size1 = second ? rowSize2 : rowSize1;
        stripe.size2 = second ? rowSize1 : rowSize2;
        break;
      }
      case kTsFirstColumnStripe:
      case kTsSecondColumnStripe: {
        if (!entry.showColumnStripes) continue;
        const bool second = element.kind == kTsSecondColumnStripe;
        R.SetFirst(second ? c1 + columnSize1 : c1, bodyTop);
        R.SetLast(right, bottom);
        stripe.columnMode = 1;
        stripe.size1 = second ? columnSize2 : columnSize1;
        stripe.size2 = second ? columnSize1 : columnSize2;
        // firstWidth is at most the sheet's columns once the range holds it.
        const int64_t skip = !second ? firstWidth : firstWidth < columnSize1 ? 0 : firstWidth - columnSize1 + 1;
        stripe.skip = static_cast<int32_t>(std::min<int64_t>(skip, kXlsxMaxColumns + 1));
        break;
      }
      case kTsFirstHeaderCell: R.SetLast(c1 + fieldWidth - 1, r1); break;
      case kTsLastHeaderCell:
        if (!(lastColumnOn && style->hasLastColumn)) continue;
        R.SetFirst(c2, r1);
        R.SetLast(c2, r1);
        break;
      case kTsFirstTotalCell:
        if (!totals) continue;
        R.SetFirst(c1, r2);
        R.SetLast(c1, r2);
        break;
      case kTsLastTotalCell:
        if (!(totals && lastColumnOn)) continue;
        R.SetFirst(c2, r2);
        break;
      case kTsFirstSubtotalRow:
        if (!pivot || !totals || !pivot->rowGroups) continue;
        for (int32_t j = 0; j < pivot->rowGroupCount; ++j) {
          const XlsxPivotRowGroup& group = pivot->rowGroups[j];
          if (group.subtotalCount <= 0) continue;
          TsCellRange row = table0;
          row.SetFirst(c1, r1 + group.firstSubtotalRow);
          row.SetLast(c2, r1 + group.firstSubtotalRow);
          ApplyStripe(sheet, dxf, row, TsStripe{}, budget);
        }
        continue;
      case kTsFirstRowSubheading:
        if (!pivot || !pivot->showRowHeaders || !pivot->rowGroups || pivot->rowFieldCount < 1) continue;
        for (int32_t j = 0; j < pivot->rowGroupCount; ++j) {
          const XlsxPivotRowGroup& group = pivot->rowGroups[j];
          if (group.rowCount <= 0) continue;
          TsCellRange rows = table0;
          rows.SetFirst(c1, r1 + group.firstRow);
          rows.SetLast(c1, r1 + group.firstRow + group.rowCount - 1);
          ApplyStripe(sheet, dxf, rows, TsStripe{}, budget);
        }
        continue;
      default: continue;
    }
    ApplyStripe(sheet, dxf, R, stripe, budget);
  }
}

}  // namespace xlsx_sheet_table_styles_detail

int XlsxSheet::ApplyTableStyles(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (!workbook->styles) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells || sheet->cells->map.empty() || !sheet->tables) return VK_SUCCESS;
  try {
    for (XlsxCell* cell : sheet->cells->list)
      if (cell) XlsxCell_SetTableDxf(cell, nullptr);
    int64_t budget = xlsx_sheet_table_styles_detail::kTsWorkBudget;
    for (int32_t i = 0; i < sheet->tableCount; ++i)
      if (const VuviVodurezeduzov::TableBase* entry = sheet->tables[i])
        xlsx_sheet_table_styles_detail::ApplyTable(sheet, *entry, &budget);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}
