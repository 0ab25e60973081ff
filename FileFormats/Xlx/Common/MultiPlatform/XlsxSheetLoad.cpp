// A worksheet's load: its format, merged cells and content, the formula
// pass with the display texts of number cells, then scale and pages.
#include <cmath>
#include <cstring>

#include "FormulaEvaluator.h"
#include "XlsxCells.h"
#include "XlsxCfRead.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxModel.h"
#include "XlsxNumberText.h"
#include "NumFmt.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxView.h"
#include "Xlsb/XlsbReader.h"
#include "vkstatus.h"

namespace xlsx_sheet_load_detail {

// Every character as wide as a digit of the sheet's default font.
class DigitWidthMeasure final : public VuviVodurezeduzov::XlsxCharMeasure {
 public:
  explicit DigitWidthMeasure(double width) : width_(width) {}
  double Width(const char*) override { return width_; }

 private:
  double width_;
};

bool TakesNumberText(const XlsxCell* cell) {
  return cell && (cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) && !std::isnan(cell->number);
}

// An info call makes only the texts that shape the sheet (wrapped cells grow
// their rows); the rest wait for the first page load.
int NumberTexts(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  const bool describing = workbook->isInfoCall != 0;
  bool deferred = false;
  int32_t n = 0;
  for (XlsxCell* cell : sheet->cells->list) {
    ++n;
    int status = VK_SUCCESS;
    if (describing && TakesNumberText(cell) && !cell->text) {
      const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
      if (format && format->alignment.wrapText)
        status = XlsxSheet::FormatCellText(sheet, workbook, cell);
      else
        deferred = true;
    } else if (cell) {
      status = XlsxSheet::FormatCellText(sheet, workbook, cell);
    }
    if (status != VK_SUCCESS) return status;
    if (n % 1000 == 0) {
      const int answer = XlsxCallStatusCallback(workbook->statusCallback);
      if (answer != VK_SUCCESS) return answer;
    }
  }
  if (deferred) {
    const XlsxSheetGeometry& geometry = sheet->geometry;
    std::vector<double>& widths = sheet->cells->textColumnWidths;
    widths.resize(static_cast<size_t>(geometry.columnCount > 0 ? geometry.columnCount : 0));
    for (size_t i = 0; i < widths.size(); ++i) widths[i] = geometry.ColumnWidth(static_cast<int32_t>(i + 1));
    sheet->cells->textsPending = 1;
    sheet->cells->textsByPage = workbook->pageMode == kXlsxPrintPages ? 1 : 0;
  }
  return VK_SUCCESS;
}

}  // namespace xlsx_sheet_load_detail

namespace xlsx_sheet_load_detail {

// A string cell's text under its format's text section ("txt:"@), once: the
// shown text goes to the cell's text, its source stays in the string table.
int FormatStringCell(XlsxSheet* sheet, XlsxWorkbook* workbook, XlsxCell* cell) {
  if (cell->text || cell->noValue || !workbook->styles) return VK_SUCCESS;
  const char* source = nullptr;
  if (cell->kind == kXlsxCellInlineString && cell->rich) {
    source = cell->rich->text;
  } else if (cell->kind == kXlsxCellSharedString && workbook->sharedStrings && cell->sharedString >= 0 &&
             cell->sharedString < workbook->sharedStrings->count) {
    source = workbook->sharedStrings->items[cell->sharedString].text;
  }
  if (!source) return VK_SUCCESS;
  const XlsxCellStyleRef ref{cell->style, cell->dxf, XlsxCell_TableDxf(cell)};
  const char* code = workbook->styles->GetNumberFormat(workbook, ref);
  char text[512];
  if (!code || !std::strchr(code, '@') || !NumFmt_FormatText(code, source, text, int(sizeof text))) return VK_SUCCESS;
  if (!std::strcmp(text, source)) return VK_SUCCESS;
  char* copy = sheet->cells ? sheet->cells->arena.CopyText(text, std::strlen(text)) : XlsxStrDup(text);
  if (!copy) return VK_ERR_NO_MEMORY;
  cell->text = copy;
  cell->storeBits = static_cast<uint8_t>(sheet->cells ? (cell->storeBits | kXlsxCellTextInArena)
                                                      : (cell->storeBits & ~kXlsxCellTextInArena));
  return VK_SUCCESS;
}

}  // namespace xlsx_sheet_load_detail

int XlsxSheet::FormatCellText(XlsxSheet* sheet, XlsxWorkbook* workbook, XlsxCell* cell) {
  if (!sheet || !workbook || !cell) return VK_ERR_INVALID_PARAMETER;
  if (cell->kind == kXlsxCellSharedString || cell->kind == kXlsxCellInlineString)
    return xlsx_sheet_load_detail::FormatStringCell(sheet, workbook, cell);
  if ((cell->kind != kXlsxCellNumber && cell->kind != kXlsxCellDate) || std::isnan(cell->number)) return VK_SUCCESS;
  const XlsxSheetGeometry& geometry = sheet->geometry;
  const double perChar = geometry.engineResolution > 0
                             ? geometry.setup.resolutionX * geometry.digitWidth / geometry.engineResolution
                             : 0.0;
  xlsx_sheet_load_detail::DigitWidthMeasure measure(perChar);
  VuviVodurezeduzov::XlsxNumberTextInput input;
  input.number = cell->number;
  if (workbook->styles) {
    const XlsxCellStyleRef ref{cell->style, cell->dxf, XlsxCell_TableDxf(cell)};
    input.formatCode = workbook->styles->GetNumberFormat(workbook, ref);
  }
  // A text left by the info call fits its column as it was before the scale.
  const std::vector<double>* before = sheet->cells ? &sheet->cells->textColumnWidths : nullptr;
  input.cellWidth = before && cell->column >= 1 && cell->column <= before->size()
                        ? (*before)[cell->column - 1]
                        : geometry.ColumnWidth(static_cast<int32_t>(cell->column));
  input.showZeros = sheet->showZeros;
  input.measure = &measure;
  char text[512];
  uint8_t category = 0;
  if (VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, text, sizeof text, &category) != VK_SUCCESS)
    return VK_SUCCESS;
  // Display texts of a loaded sheet live in its arena (a heap block each
  // would cost more than the text); a formula result replacing one later
  // leaves it there.
  const bool pooled = sheet->cells != nullptr;
  char* copy = pooled ? sheet->cells->arena.CopyText(text, std::strlen(text)) : XlsxStrDup(text);
  if (!copy) return VK_ERR_NO_MEMORY;
  XlsxCell_FreeText(cell);
  cell->text = copy;
  cell->storeBits = static_cast<uint8_t>(pooled ? (cell->storeBits | kXlsxCellTextInArena)
                                                : (cell->storeBits & ~kXlsxCellTextInArena));
  return VK_SUCCESS;
}

int XlsxSheet::ComputeCellTexts(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  namespace d = xlsx_sheet_load_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  try {
    if (!sheet->cells || sheet->cells->list.empty()) return VK_SUCCESS;
    int status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status != VK_SUCCESS) return status;
    const bool binary = workbook->package && workbook->package->isXlsb;
    if (!binary) {
      for (XlsxCell* cell : sheet->cells->list) {
        if (!cell || cell->kind != kXlsxCellUnknown) continue;
        status = XlsxWorkbook_ReadCellValueIfPresent(workbook, cell, &sheet->cells->arena);
        if (status != VK_SUCCESS) return status;
      }
    }
    // A sheet without formulas has none to walk its cells for.
    if (workbook->evaluator && (binary || sheet->cells->hasFormulas)) {
      XlsxWorkbookFormulas book(workbook, sheet);
      status = VuviVodurezeduzov::XlsxSheet_EvaluateFormulas(workbook->evaluator, &book, binary ? 1 : 0);
      if (status != VK_SUCCESS) return status;
    }
    // After the formulas, whose results the rules test; before the table
    // styles, which leave conditionally formatted cells alone.
    status = XlsxSheet_EvaluateSheetConditionalFormats(sheet, workbook);
    if (status != VK_SUCCESS) return status;
    // Before the number texts: a table style may bring their format.
    if (workbook->styles && sheet->tables) {
      status = XlsxSheet::ApplyTableStyles(sheet, workbook);
      if (status != VK_SUCCESS) return status;
    }
    status = d::NumberTexts(sheet, workbook);
    if (status != VK_SUCCESS) return status;
    return XlsxCallStatusCallback(workbook->statusCallback);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsxSheet::Load(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!workbook || !sheet) return VK_ERR_INVALID_PARAMETER;
  int status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status == VK_SUCCESS) status = XlsxSharedStrings_LoadForWorkbook(workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadSheetFormat(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadMergedCells(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::LoadContent(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet_ReadTables(sheet, workbook);
  // While the sheet's tree is held: the cell-text pass evaluates them.
  if (status == VK_SUCCESS) status = XlsxSheet_LoadConditionalFormats(sheet, workbook);
  // A binary sheet's page set-up, read once for its scale, paper, header and
  // footer and page order.
  XlsbPageSetup binarySetup;
  if (status == VK_SUCCESS && sheet->xlsbTable && (workbook->pageMode == 2 || workbook->sheetPaper))
    XlsbSheet_ReadPageSetup(sheet, workbook, &binarySetup);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadPageSetupInPageMode(sheet, workbook, binarySetup);
  if (status != VK_SUCCESS) return status;
  // A sheet of one far cell is described whatever its extent: its cells cost
  // what they cost, and a whole-sheet page too large to draw is refused when
  // it is drawn.
  status = XlsxSheet::ComputeCellTexts(sheet, workbook);
  if (status != VK_SUCCESS) return status;
  XlsxSheetGeometry::ApplyScale(&sheet->geometry);
  // Row heights grow here, under the load's write hold, so pages painted
  // at the same time see one layout.
  status = XlsxSheet_LayoutForPaint(sheet, workbook);
  if (status != VK_SUCCESS) return status;
  status = XlsxSheet::ComputePages(sheet, workbook, binarySetup);
  if (status != VK_SUCCESS) return status;
  return XlsxCallStatusCallback(workbook->statusCallback);
}
