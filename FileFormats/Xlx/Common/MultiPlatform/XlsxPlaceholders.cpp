#include "XlsxPlaceholders.h"

#include <new>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

void FormulaEvaluator::Init(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, int* status) {
  if (status) *status = evaluator && workbook ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
  if (evaluator) evaluator->initialised_ = 1;
}

void FormulaEvaluator::Destroy(FormulaEvaluator* evaluator) {
  if (evaluator) evaluator->initialised_ = 0;
}

const char* FormulaEvaluator::GetPrintArea(FormulaEvaluator*, XlsxWorkbook*) { return nullptr; }

int FormulaEvaluator::Lookup(const std::map<std::string, int>& map, XlsxWorkbook* workbook, const char* text) {
  if (!text) return 0;
  RwLockGuard hold;
  if (workbook && workbook->lock && hold.AcquireRead(workbook->lock) != VK_SUCCESS) return 0;
  const auto found = map.find(text);
  return found == map.end() ? 0 : found->second;
}

int FormulaEvaluator::LookupErrorName(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text) {
  return evaluator ? Lookup(evaluator->errorNames_, workbook, text) : 0;
}

int FormulaEvaluator::LookupOperator(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text) {
  return evaluator ? Lookup(evaluator->operators_, workbook, text) : 0;
}

int FormulaEvaluator::LookupFunction(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text) {
  return evaluator ? Lookup(evaluator->functions_, workbook, text) : 0;
}

}  // namespace VuviVodurezeduzov

void FormulaEvaluator_Free(int line, const char* file, VuviVodurezeduzov::FormulaEvaluator* evaluator) {
  if (!evaluator) return;
  VuviVodurezeduzov::FormulaEvaluator::Destroy(evaluator);
  V_ResourceRemove(VK_RESOURCE_OBJECT, evaluator, line, file);
  delete evaluator;
}

int XlsxSheet::Load(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!workbook || !sheet) return VK_ERR_INVALID_PARAMETER;
  // The stored values only: formulas and display texts come with the evaluator.
  int status = XlsxSharedStrings_LoadForWorkbook(workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadSheetFormat(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadMergedCells(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::LoadContent(sheet, workbook);
  if (status == VK_SUCCESS) status = XlsxSheet::ReadPageSetupInPageMode(sheet, workbook);
  if (status != VK_SUCCESS) return status;
  XlsxSheetGeometry::ApplyScale(&sheet->geometry);
  return XlsxSheet::ComputePages(sheet, workbook);
}

int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  if (engineOutput) return VK_SUCCESS;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  return V_FillBitmap2(bitmap, 0xFFFFFF);
}
