// Minimal forms of the formula evaluator's set-up, print area and sheet
// loader and of the sheet painter, used until the evaluator and the renderer
// are part of the plug-in: the evaluator reads nothing and knows no print
// area, a sheet load runs the reader's own steps (one page per sheet, no
// formulas) and a page is painted white.
#ifndef VK_XLX_XLSXPLACEHOLDERS_H
#define VK_XLX_XLSXPLACEHOLDERS_H

#include <cstdint>
#include <map>
#include <string>

#include "vkbitmap_handle.h"

struct XlsxWorkbook;
struct XlsxSheet;

namespace VuviVodurezeduzov {

class FormulaEvaluator {
 public:
  static void Init(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, int* status);
  static void Destroy(FormulaEvaluator* evaluator);
  static const char* GetPrintArea(FormulaEvaluator* evaluator, XlsxWorkbook* workbook);
  // Values of the error-name, operator and function-name maps; 0 when absent.
  static int LookupErrorName(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text);
  static int LookupOperator(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text);
  static int LookupFunction(FormulaEvaluator* evaluator, XlsxWorkbook* workbook, const char* text);

 private:
  static int Lookup(const std::map<std::string, int>& map, XlsxWorkbook* workbook, const char* text);
  int32_t initialised_ = 0;
  // Filled by the evaluator proper; empty here.
  std::map<std::string, int> errorNames_, operators_, functions_;
};

}  // namespace VuviVodurezeduzov

void FormulaEvaluator_Free(int line, const char* file, VuviVodurezeduzov::FormulaEvaluator* evaluator);
int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput);

#endif
