// Conditional-format evaluation of one sheet: each block's rules are tried
// on the cells of its ranges and the first match gives the cell the rule's
// differential format.
#ifndef VK_XLX_XLSXCONDITIONALFORMATS_H
#define VK_XLX_XLSXCONDITIONALFORMATS_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "FormulaTypes.h"

namespace VuviVodurezeduzov {

class FormulaEvaluator;
class FormulaWorkbook;

enum XlsxCfRuleType : uint8_t {
  kCfCellIs = 1,
  kCfColorScale = 3,
  kCfDataBar = 4,
  kCfTop10 = 5,
  kCfIconSet = 6,
  kCfExpression = 7,
  kCfUniqueValues = 13,
  kCfContainsText = 14,
  kCfContainsBlanks = 15,
  kCfNotContainsBlanks = 16,
  kCfContainsErrors = 17,
  kCfNotContainsErrors = 18,
  kCfAboveAverage = 31,
  kCfBelowAverage = 32,
  kCfDuplicateValues = 33,
  kCfEqualAboveAverage = 35,
  kCfEqualBelowAverage = 36,
  kCfTimePeriod = 37,
  kCfBeginsWith = 38,
  kCfEndsWith = 39,
  kCfNotContainsText = 40,
};

enum XlsxCfOperator : uint8_t {
  kCfBetween = 1,
  kCfNotBetween = 2,
  kCfEqual = 3,
  kCfNotEqual = 4,
  kCfGreaterThan = 5,
  kCfLessThan = 6,
  kCfGreaterThanOrEqual = 7,
  kCfLessThanOrEqual = 8,
  kCfOpContainsText = 9,
  kCfOpNotContains = 10,
  kCfOpBeginsWith = 11,
  kCfOpEndsWith = 12,
};

struct XlsxCfRange {
  int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
  int32_t single = 0;
  int32_t valid = 0;
};

struct XlsxCfRule {
  int32_t priority = 0;
  int32_t stopIfTrue = 0;
  int32_t dxfId = -1;
  uint8_t type = 0;
  uint8_t op = 0;
  std::string text;
  std::string formula1, formula2;
  double number;  // NaN when the file gives none
  // Top-10 rank and switches, average rules' deviation count, date period
  // (-1: none); read, not yet used by the pass.
  uint32_t rank = 2147483647;
  int32_t bottom = 0, percent = 0, stdDev = 0, timePeriod = -1;
  FormulaTokenList compiled;
  XlsxCfRule();
};

struct XlsxCfBlock {
  int32_t pivot = 0;
  std::vector<XlsxCfRange> ranges;
  std::list<XlsxCfRule> rules;
};

// What the pass reads and writes of a cell besides its formula view.
struct XlsxCfCellView {
  int32_t placeholder = 0;
  int32_t dxfId = -1;
  const char* richPlainText = nullptr;
};

// The sheet as the pass needs it; the reader implements it over its sheet,
// tests over a recording double.
class XlsxCfSheet {
 public:
  virtual ~XlsxCfSheet() = default;
  // Cells, extent and shared strings of the sheet under evaluation.
  virtual FormulaWorkbook* Formulas() = 0;
  virtual int CellView(uint32_t column, uint32_t row, XlsxCfCellView* out) = 0;
  // A placeholder cell at an empty position, under the writer lock; 1 or a
  // negative status.
  virtual int AddPlaceholder(uint32_t column, uint32_t row) = 0;
  virtual void SetDifferentialFormat(uint32_t column, uint32_t row, int32_t dxfId) = 0;
  // Cells were added: the cell order is rebuilt and every index renumbered.
  virtual void RenumberCells() = 0;
  // The host's status callback; any answer other than 1 stops the load.
  virtual int Status() = 0;
};

// Empty positions made into placeholders per pass, at most; beyond it only
// existing cells are tested.
constexpr int64_t kCfPlaceholderBudget = 1 << 18;

// 1, the status callback's answer when it stops the pass, or a negative
// status. The block list is emptied either way.
int XlsxSheet_EvaluateConditionalFormats(FormulaEvaluator* evaluator, XlsxCfSheet* sheet,
                                         std::vector<XlsxCfBlock>* blocks);

}  // namespace VuviVodurezeduzov

#endif
