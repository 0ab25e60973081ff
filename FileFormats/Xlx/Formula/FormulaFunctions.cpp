// Worksheet function dispatch: argument counts, fixed answers and the
// computed functions. Catalogued functions not computed here answer the
// unresolved value, so the cell keeps the value stored in the file.
#include <new>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_functions_detail {

// Selects how CallFunction checks the argument count. The second rule ignores min and max and
// looks at the kind of the argument instead.
enum ArgRule : uint8_t {
  kArgsRange,          // min..max
  kArgsNoneOrOneEmpty, // 0, or 1 that is empty
};

// The limits are what the function bodies rely on. FnDate steps through three arguments and
// FnIfError reads its second without checking, because CallFunction has already refused other
// counts.
struct DispatchRow {
  uint16_t id;
  ArgRule rule;
  int16_t min;
  int16_t max;
};

using F = FormulaEvaluator::ExcelFunction;

// A computed function needs both a row here and a case in the switch of CallFunction. A case
// without a row is never reached, and a row without a case ends in the unresolved answer. When a
// limit is widened, the function body has to cope with the new count, because it does no check of
// its own.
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
    {F::kVlookup, kArgsRange, 3, 4},       {F::kDate, kArgsRange, 3, 3},
    {F::kYear, kArgsRange, 1, 1},
};

// A null answer is not an error: it marks a function that has no computation here, and
// CallFunction then falls through to the unresolved result. Ids are unique in the table, so the
// first match is the one.
const DispatchRow* FindRow(uint16_t id) {
  for (const DispatchRow& row : kDispatchRows)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace formula_functions_detail

// Two kinds of failure are kept apart. A worksheet error such as #VALUE! is an ordinary result,
// stored in the value with status 1. A VK_ERR status means the call itself could not be carried
// out, for example because the argument count is wrong or an exception was caught.
int FormulaEvaluator::CallFunction(FormulaWorkbook* workbook, FormulaArgs* record, const FormulaCell& cell,
                                   FormulaValue* result) {
  namespace d = formula_functions_detail;
  if (!record || !result) return VK_ERR_INVALID_PARAMETER;
  try {
    const d::DispatchRow* row = d::FindRow(record->functionId);
    if (row) {
      // The count is trusted to agree with the length of the value list, since the functions mix
      // both: they test the count and then walk the list.
      int64_t count = record->args.count;
      if (row->rule == d::kArgsNoneOrOneEmpty) {
        // A call written with empty parentheses may arrive as one empty argument, so TRUE() passes
        // with a count of 0 or 1, while TRUE(5) is refused. The count is tested first, so front()
        // is not called on an empty list.
        bool ok = count == 0 || (count == 1 && record->args.values.front().kind == kFormulaEmpty);
        if (!ok) return VK_ERR_INVALID_PARAMETER;
      } else if (count < row->min || count > row->max) {
        return VK_ERR_INVALID_PARAMETER;
      }
      FormulaArgList* args = &record->args;
      switch (row->id) {
        case ExcelFunction::kTrue:
        case ExcelFunction::kFalse:
          result->kind = kFormulaBoolean;
          result->boolean = row->id == ExcelFunction::kTrue ? 1 : 0;
          // The number repeats the boolean, so code that reads the number field sees 1 or 0.
          result->number = result->boolean;
          return 1;
        case ExcelFunction::kIndex: return FnIndex(workbook, args, cell, result);
        case ExcelFunction::kMatch: return FnMatch(workbook, args, cell, result);
        case ExcelFunction::kVlookup: return FnVlookup(workbook, args, cell, result);
        case ExcelFunction::kCountIf:
          result->kind = kFormulaNumber;
          result->number = 0.0;
          return 1;
        case ExcelFunction::kSearch: FormulaValue_SetError(result, "#VALUE!"); return 1;
        case ExcelFunction::kFind: return 1;
        case ExcelFunction::kAnd: return FnAnd(args, result);
        case ExcelFunction::kOr: return FnOr(args, result);
        case ExcelFunction::kNot: return FnNot(args, result);
        case ExcelFunction::kIf: return FnIf(args, result);
        case ExcelFunction::kIfError: return FnIfError(args, result);
        case ExcelFunction::kIsErr: return FnIsErr(workbook, args, result);
        case ExcelFunction::kIsError: return FnIsError(workbook, args, result);
        case ExcelFunction::kLeft: return FnLeft(args, result);
        case ExcelFunction::kConcatenate: return FnConcatenate(args, result);
        // COLUMN and ROW get the position of the formula's own cell, which is their answer when no
        // reference is given. COLUMN() in a cell whose column field is 3 gives 3.
        case ExcelFunction::kColumn: return FnColumn(cell.column, args, result);
        case ExcelFunction::kRow: return FnRow(cell.row, args, result);
        case ExcelFunction::kEven: return FnEven(args, result);
        case ExcelFunction::kOdd: return FnOdd(args, result);
        case ExcelFunction::kInt: return FnInt(args, result);
        case ExcelFunction::kMod: return FnMod(args, result);
        case ExcelFunction::kRand: return FnRand(args, result);
        case ExcelFunction::kSum: return FnSum(workbook, args, cell, result);
        case ExcelFunction::kAverage: return FnAverage(workbook, args, cell, result);
        case ExcelFunction::kMin: return FnMin(workbook, args, cell, result);
        case ExcelFunction::kMax: return FnMax(workbook, args, cell, result);
        case ExcelFunction::kMedian: return FnMedian(workbook, args, cell, result);
        case ExcelFunction::kNow: return FnNow(args, result);
        case ExcelFunction::kToday: return FnToday(args, result);
        case ExcelFunction::kDateDif: return FnDatedif(args, result);
        case ExcelFunction::kWeekday: return FnWeekday(args, result);
        case ExcelFunction::kDate: return FnDate(args, result);
        case ExcelFunction::kYear: return FnYear(args, result);
        // Leaves the switch for the shared unresolved ending below, the same way out as for an id
        // without a row.
        default: break;
      }
    }
    // A catalogued function that is not computed: the cell keeps its stored
    // value.
    if (result->kind == kFormulaNone) result->kind = kFormulaUnresolved;
    return 1;
  } catch (...) {
    // Exceptions, such as a failed allocation in a function body, stop here and become a status.
    // The result may be partly written by then, so its content means nothing with this status.
    return VK_ERR_READER_EXCEPTION;
  }
}

}  // namespace VuviVodurezeduzov
