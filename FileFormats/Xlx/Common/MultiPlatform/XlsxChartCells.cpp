// Live cell values for the charts of a workbook: the chart reader asks for
// the numbers or texts of a series' range through this callback.
#include <cstring>
#include <vector>

#include "ChartModel.h"
#include "XlsxCells.h"
#include "XlsxChartCells.h"
#include "XlsxModel.h"
#include "vkstatus.h"

namespace xlsx_chart_cells_detail {

// Sheets are tried in workbook order and the first match wins, compared case-sensitively. A null
// name matches only a sheet whose own name is null, so strcmp never receives a null pointer.
XlsxSheet* FindSheet(XlsxWorkbook* workbook, const char* name) {
  for (int32_t i = 0; i < workbook->sheetCount; ++i) {
    XlsxSheet* sheet = &workbook->sheets[i];
    if (!name ? !sheet->name : sheet->name && std::strcmp(sheet->name, name) == 0) return sheet;
  }
  return nullptr;
}

// The returned pointer is borrowed from the cell or the shared string table, so callers copy it
// before keeping it. Null means no text, which includes a shared string index outside the table.
const char* CellText(const XlsxWorkbook* workbook, const XlsxCell* cell) {
  if (cell->kind == kXlsxCellSharedString) {
    const XlsxSharedStrings* table = workbook->sharedStrings;
    if (!table || cell->sharedString < 0 || cell->sharedString >= table->count) return nullptr;
    return table->items[cell->sharedString].text;
  }
  if (cell->kind == kXlsxCellInlineString && cell->rich) return cell->rich->text;
  return cell->text;
}

// Allocated with ChartMem_Alloc because the callback releases a slot's previous text with
// ChartMem_Free.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(ChartMem_Alloc(n + 1));
  if (copy) {
    std::memcpy(copy, text, n);
    copy[n] = 0;
  }
  return copy;
}

}  // namespace xlsx_chart_cells_detail

int Xlsx_ChartDataCallback(void* userData, const ChartCellRange* range, int values, int kind, int singleRow,
                           std::vector<ChartPoint>* points, ChartSeriesData* data) {
  namespace d = xlsx_chart_cells_detail;
  auto* workbook = static_cast<XlsxWorkbook*>(userData);
  if (!workbook || !range || kind == 0 || !workbook->sheets || workbook->sheetCount <= 0) return VK_ERR_INVALID_PARAMETER;
  XlsxSheet* sheet = d::FindSheet(workbook, range->sheet);
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  const int32_t c1 = range->firstCol, r1 = range->firstRow;
  // Rows and columns count from 1. A single-cell range takes its end from its start, so its last
  // row and column are never read.
  const int32_t c2 = range->singleCell ? c1 : range->lastCol, r2 = range->singleCell ? r1 : range->lastRow;
  if (c1 < 1 || r1 < 1 || c2 < c1 || r2 < r1) return VK_ERR_INVALID_PARAMETER;
  if (kind == 1) {
    if (!points || points->empty()) return VK_ERR_INVALID_PARAMETER;
    int32_t c = c1, r = r1;
    for (ChartPoint& point : *points) {
      // A point whose cell is not found keeps the value it had.
      if (XlsxCell* cell = XlsxSheet_FindCell(sheet, workbook, static_cast<uint32_t>(c), static_cast<uint32_t>(r)))
        (values ? point.y : point.x) = cell->number;
      // The end test comes before the step, so the last cell is included: rows 2 to 4 fill three
      // points, or fewer if the list is shorter.
      if (singleRow ? c >= c2 : r >= r2) break;
      singleRow ? ++c : ++r;
    }
    return VK_SUCCESS;
  }
  if (!data || data->levels.empty()) return VK_ERR_INVALID_PARAMETER;
  const bool several = data->levels.size() > 1;
  // With several levels the first one reads the column or row at the far end of the range, and
  // later levels step back towards the start. For A2:B4 read down columns, level 0 takes column 2
  // and level 1 takes column 1.
  int32_t c = several && !singleRow ? c2 : c1;
  int32_t r = several && singleRow ? r2 : r1;
  for (std::vector<char*>& level : data->levels) {
    int32_t lc = c, lr = r;
    for (char*& slot : level) {
      const XlsxCell* cell = XlsxSheet_FindCell(sheet, workbook, static_cast<uint32_t>(lc), static_cast<uint32_t>(lr));
      const char* text = cell ? d::CellText(workbook, cell) : nullptr;
      if (text) {
        // The copy is made before the old text is freed, so a failed allocation leaves this slot
        // intact and earlier slots already filled.
        char* copy = d::CopyText(text);
        if (!copy) return VK_ERR_NO_MEMORY;
        ChartMem_Free(slot);
        slot = copy;
      }
      if (singleRow ? lc >= c2 : lr >= r2) break;
      singleRow ? ++lc : ++lr;
    }
    if (singleRow) {
      if (r <= r1) break;
      --r;
    } else {
      if (c <= c1) break;
      --c;
    }
  }
  return VK_SUCCESS;
}
