// Worksheet function dispatch: argument counts and fixed answers. Functions
// the evaluator does not compute answer the unresolved value, so the cell
// keeps the value stored in the file.
#include <new>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_functions_detail {

enum ArgRule : uint8_t {
  kArgsRange,          // min..max
  kArgsNoneOrOneEmpty, // 0, or 1 that is empty
};

struct DispatchRow {
  uint16_t id;
  ArgRule rule;
  int16_t min;
  int16_t max;
};

using F = FormulaEvaluator::ExcelFunction;

const DispatchRow kDispatchRows[] = {
    {F::kAnd, kArgsRange, 1, 255},         {F::kAverage, kArgsRange, 1, 255},
    {F::kColumn, kArgsRange, 0, 1},        {F::kConcatenate, kArgsRange, 0, 255},
    {F::kCountIf, kArgsRange, 2, 2},       {F::kDateDif, kArgsRange, 3, 3},
    {F::kEven, kArgsRange, 1, 1},          {F::kFalse, kArgsNoneOrOneEmpty, 0, 1},
    {F::kFind, kArgsRange, 0, 32767},      {F::kIf, kArgsRange, 2, 3},
    {F::kIfError, kArgsRange, 2, 2},       {F::kIndex, kArgsRange, 2, 3},
    {F::kInt, kArgsRange, 1, 1},           {F::kIsErr, kArgsRange, 1, 1},
    {F::kIsError, kArgsRange, 1, 1},       {F::kLeft, kArgsRange, 1, 2},
    {F::kMatch, kArgsRange, 2, 3},         {F::kMax, kArgsRange, 1, 255},
    {F::kMedian, kArgsRange, 1, 255},      {F::kMin, kArgsRange, 1, 255},
    {F::kMod, kArgsRange, 2, 2},           {F::kNot, kArgsRange, 1, 1},
    {F::kNow, kArgsNoneOrOneEmpty, 0, 1},  {F::kOdd, kArgsRange, 1, 1},
    {F::kOr, kArgsRange, 0, 255},          {F::kRand, kArgsNoneOrOneEmpty, 0, 1},
    {F::kRow, kArgsRange, 0, 1},           {F::kSearch, kArgsRange, 2, 3},
    {F::kSum, kArgsRange, 1, 255},         {F::kToday, kArgsNoneOrOneEmpty, 0, 1},
    {F::kTrue, kArgsNoneOrOneEmpty, 0, 1}, {F::kWeekday, kArgsRange, 1, 2},
};

const DispatchRow* FindRow(uint16_t id) {
  for (const DispatchRow& row : kDispatchRows)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace formula_functions_detail

int FormulaEvaluator::CallFunction(FormulaWorkbook* workbook, FormulaArgs* record, const FormulaCell& cell,
                                   FormulaValue* result) {
  namespace d = formula_functions_detail;
  (void)workbook;
  (void)cell;
  if (!record || !result) return VK_ERR_INVALID_PARAMETER;
  try {
    const d::DispatchRow* row = d::FindRow(record->functionId);
    if (row) {
      int64_t count = record->args.count;
      if (row->rule == d::kArgsNoneOrOneEmpty) {
        bool ok = count == 0 || (count == 1 && record->args.values.front().kind == kFormulaEmpty);
        if (!ok) return VK_ERR_INVALID_PARAMETER;
      } else if (count < row->min || count > row->max) {
        return VK_ERR_INVALID_PARAMETER;
      }
      if (row->id == ExcelFunction::kTrue || row->id == ExcelFunction::kFalse) {
        result->kind = kFormulaBoolean;
        result->boolean = row->id == ExcelFunction::kTrue ? 1 : 0;
        return 1;
      }
    }
    // Not computed here (the functions of the dispatch table come with the
    // function library): the cell keeps its stored value.
    if (result->kind == kFormulaNone) result->kind = kFormulaUnresolved;
    return 1;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

}  // namespace VuviVodurezeduzov
