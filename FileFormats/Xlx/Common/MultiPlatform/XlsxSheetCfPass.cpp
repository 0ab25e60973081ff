// The sheet load's conditional-format step: the sheet's formats, XML or
// binary, evaluated over the reader's cells, which take the matching rule's
// differential format; placeholder cells are made where a rule can match an
// empty position.
#include <new>
#include <vector>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "XlsxCells.h"
#include "XlsxCfRead.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxModel.h"
#include "vkstatus.h"

namespace xlsx_sheet_cf_pass_detail {

using VuviVodurezeduzov::XlsxCfCellView;

class ReaderCfSheet final : public VuviVodurezeduzov::XlsxCfSheet {
 public:
  ReaderCfSheet(XlsxWorkbook* workbook, XlsxSheet* sheet) : workbook_(workbook), sheet_(sheet), book_(workbook, sheet) {}

  VuviVodurezeduzov::FormulaWorkbook* Formulas() override { return &book_; }

  int CellView(uint32_t column, uint32_t row, XlsxCfCellView* out) override {
    const XlsxCell* cell = XlsxSheet_FindCell(sheet_, workbook_, column, row);
    if (!cell || !out) return 0;
    out->placeholder = cell->placeholder;
    out->dxfId = cell->dxf;
    out->richPlainText = cell->rich ? cell->rich->text : nullptr;
    return 1;
  }

  int AddPlaceholder(uint32_t column, uint32_t row) override {
    if (!sheet_->cells) return VK_ERR_INVALID_PARAMETER;
    try {
      XlsxCell fresh;
      fresh.column = column;
      fresh.row = row;
      fresh.placeholder = 1;
      RwLockGuard hold;
      if (workbook_->lock) hold.AcquireWrite(workbook_->lock);
      sheet_->cells->map.emplace(XlsxCellKey{column, row}, fresh);
      return VK_SUCCESS;
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
  }

  void SetDifferentialFormat(uint32_t column, uint32_t row, int32_t dxfId) override {
    XlsxCell* cell = XlsxSheet_FindCell(sheet_, workbook_, column, row);
    if (cell) cell->dxf = dxfId;
  }

  void RenumberCells() override {
    XlsxSheetCells* cells = sheet_->cells;
    if (!cells) return;
    RwLockGuard hold;
    if (workbook_->lock) hold.AcquireWrite(workbook_->lock);
    cells->map.Compact();
  }

  int Status() override { return XlsxCallStatusCallback(workbook_->statusCallback); }

 private:
  XlsxWorkbook* workbook_;
  XlsxSheet* sheet_;
  XlsxWorkbookFormulas book_;
};

int CopyBlocks(const std::vector<VuviVodurezeduzov::XlsxCfBlock>& from,
               std::vector<VuviVodurezeduzov::XlsxCfBlock>* to) {
  try {
    to->reserve(from.size());
    for (const VuviVodurezeduzov::XlsxCfBlock& block : from) {
      to->emplace_back();
      VuviVodurezeduzov::XlsxCfBlock& copy = to->back();
      copy.pivot = block.pivot;
      copy.ranges = block.ranges;
      for (const VuviVodurezeduzov::XlsxCfRule& rule : block.rules) {
        copy.rules.emplace_back();
        VuviVodurezeduzov::XlsxCfRule& r = copy.rules.back();
        r.priority = rule.priority;
        r.stopIfTrue = rule.stopIfTrue;
        r.dxfId = rule.dxfId;
        r.type = rule.type;
        r.op = rule.op;
        r.text = rule.text;
        r.formula1 = rule.formula1;
        r.formula2 = rule.formula2;
        r.number = rule.number;
        r.rank = rule.rank;
        r.bottom = rule.bottom;
        r.percent = rule.percent;
        r.stdDev = rule.stdDev;
        r.timePeriod = rule.timePeriod;
      }
    }
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace xlsx_sheet_cf_pass_detail

int XlsxSheet_EvaluateSheetConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (!workbook->evaluator || !sheet->cells || sheet->cells->map.empty()) return VK_SUCCESS;
  std::vector<VuviVodurezeduzov::XlsxCfBlock> blocks;
  int status = VK_SUCCESS;
  if (sheet->conditionalFormats) {
    // The formats the load kept (read once), copied without compiled rules:
    // the pass compiles into its own list and empties it.
    status = xlsx_sheet_cf_pass_detail::CopyBlocks(sheet->conditionalFormats->formats, &blocks);
  } else if (sheet->xml || sheet->xlsbTable) {
    status = XlsxSheet::ReadX14ConditionalFormats(sheet, workbook, &blocks);
  }
  // Formats that cannot be read leave the sheet unformatted, as the load
  // that keeps them does; only a lack of memory ends the load.
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  if (blocks.empty()) return VK_SUCCESS;
  xlsx_sheet_cf_pass_detail::ReaderCfSheet seam(workbook, sheet);
  status = VuviVodurezeduzov::XlsxSheet_EvaluateConditionalFormats(workbook->evaluator, &seam, &blocks);
  return status;
}
