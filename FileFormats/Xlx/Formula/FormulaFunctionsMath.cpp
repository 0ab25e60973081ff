// Arithmetic and aggregate worksheet functions, and the walk over the cells
// of a range that the aggregates share.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ApiUtils.h"
#include "FormulaEvaluator.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_fn_math_detail {

// Both the first capacity of a number array and the step by which Append enlarges it.
constexpr int32_t kNumberGrowth = 20;
constexpr uint32_t kSheetColumns = 16384;
constexpr uint32_t kSheetRows = 1048576;

int SetError(FormulaValue* v, const char* text) {
  FormulaValue_SetError(v, text);
  return 1;
}

int SetNumber(FormulaValue* v, double number) {
  v->kind = kFormulaNumber;
  v->number = number;
  return 1;
}

// The number of a one-argument function's argument: 1 with it, 0 when the
// result has been set (an error or the unresolved value).
int ArgumentNumber(uint8_t shiftMode, const FormulaValue& a, FormulaValue* result, double* x) {
  switch (a.kind) {
    case kFormulaUnresolved:
      // In shift mode 1 an unresolved argument stays unresolved for the caller to see; in the
      // other modes it becomes an error value.
      if (shiftMode == 1) {
        result->kind = kFormulaUnresolved;
        return 0;
      }
      SetError(result, "#VALUE!");
      return 0;
    case kFormulaError:
    case kFormulaText: SetError(result, "#VALUE!"); return 0;
    case kFormulaBoolean: *x = a.boolean ? 1.0 : 0.0; return 1;
    case kFormulaEmpty: *x = 0.0; return 1;
    default: *x = a.number; return 1;
  }
}

// EVEN and ODD of a non-negative x, judged on the whole number in double
// (every double of 2^53 and more is even), so no conversion can overflow.
double RoundToParity(double x, bool even) {
  // Rounds up to a whole number, then one further if the parity is wrong: 3.2 gives 4 for even and
  // 5 for odd, and 0 gives 1 for odd.
  double whole = std::ceil(x);
  bool isEven = std::fmod(whole, 2.0) == 0.0;
  if (isEven != even) whole += 1.0;
  return whole + 0.0;  // -0 is 0
}

// Adds one number, enlarging the array when it is full. Returns 1 or VK_ERR_NO_MEMORY, and on
// failure the array's fields are unchanged.
int Append(FormulaEvaluator::NumberArray* numbers, double value) {
  if (numbers->count >= numbers->capacity) {
    // Tested before the addition, since a signed overflow of the capacity would be undefined.
    if (numbers->capacity > INT32_MAX - kNumberGrowth) return VK_ERR_NO_MEMORY;
    int32_t capacity = numbers->count + kNumberGrowth;
    void* grown = V_LocalReallocInit(numbers->values, sizeof(double) * static_cast<size_t>(numbers->capacity),
                                     sizeof(double) * static_cast<size_t>(capacity), __LINE__, __FILE__);
    if (!grown) return VK_ERR_NO_MEMORY;
    numbers->values = static_cast<double*>(grown);
    numbers->capacity = capacity;
  }
  numbers->values[numbers->count++] = value;
  return 1;
}

// Puts both modes back when the scope ends, so each return in the middle of a range walk restores
// them.
struct ModeRestore {
  FormulaEvaluator* ev;
  uint8_t shift;
  int32_t record;
  ~ModeRestore() {
    ev->shiftMode = shift;
    ev->recordMode = record;
  }
};

// Undoes one PushVisit at the end of its scope. Create it only after the push has succeeded, or it
// lowers the count for a visit that was not added.
struct VisitLower {
  int32_t* count;
  ~VisitLower() {
    if (*count > 0) --*count;
  }
};

// Owns the array's memory and frees it on each way out of Aggregate, including the early error
// returns.
struct NumberBlock {
  FormulaEvaluator::NumberArray array;
  ~NumberBlock() { V_LocalFree(array.values, __LINE__, __FILE__); }
};

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : (v > high ? high : v); }

}  // namespace formula_fn_math_detail

int FormulaEvaluator::FnEven(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_math_detail;
  double x;
  if (!d::ArgumentNumber(shiftMode, args->values.front(), result, &x)) return 1;
  if (!std::isfinite(x)) return d::SetError(result, "#NUM!");
  // Parity is worked out on the magnitude and the sign put back, so rounding goes away from zero:
  // -1.5 gives -2, not 0.
  return d::SetNumber(result, x < 0 ? -d::RoundToParity(-x, true) : d::RoundToParity(x, true));
}

int FormulaEvaluator::FnOdd(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_math_detail;
  double x;
  if (!d::ArgumentNumber(shiftMode, args->values.front(), result, &x)) return 1;
  if (!std::isfinite(x)) return d::SetError(result, "#NUM!");
  // Away from zero as in FnEven: -2 gives -3. Zero takes the positive branch and gives 1.
  return d::SetNumber(result, x < 0 ? -d::RoundToParity(-x, false) : d::RoundToParity(x, false));
}

int FormulaEvaluator::FnInt(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_math_detail;
  const FormulaValue& a = args->values.front();
  // Refused before ArgumentNumber, whose default case would read the number field of a range.
  if (a.kind == kFormulaRange) return d::SetError(result, "#VALUE!");
  double x;
  if (!d::ArgumentNumber(shiftMode, a, result, &x)) return 1;
  // Floor goes toward negative infinity, so -2.5 gives -3.
  if (!std::isfinite(x)) return d::SetError(result, "#NUM!");
  // Floor in double: exact for every magnitude, and -0 stays 0.
  return d::SetNumber(result, std::floor(x) + 0.0);
}

int FormulaEvaluator::FnMod(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_math_detail;
  const FormulaValue& dividend = args->values.front();
  const FormulaValue& divisor = *std::next(args->values.begin());
  const bool cf = shiftMode == 1;
  // The dividend is looked at first, so when it is unresolved the kind of the divisor has no
  // effect.
  if (dividend.kind == kFormulaUnresolved) {
    if (cf) return result->kind = kFormulaUnresolved, 1;
    return d::SetError(result, "#VALUE!");
  }
  uint8_t dk = divisor.kind, xk = dividend.kind;
  if (dk == kFormulaUnresolved || dk == kFormulaRange || dk == kFormulaError || dk == kFormulaText ||
      xk == kFormulaRange || xk == kFormulaError || xk == kFormulaText) {
    // In shift mode 1 an unresolved divisor wins over an error, text or range in the dividend.
    if (cf && dk == kFormulaUnresolved) return result->kind = kFormulaUnresolved, 1;
    return d::SetError(result, "#VALUE!");
  }
  result->kind = kFormulaNumber;
  double y = dk == kFormulaBoolean ? (divisor.boolean ? 1.0 : 0.0) : (dk == kFormulaEmpty ? 0.0 : divisor.number);
  // Comes before the empty dividend is answered, so an empty cell modulo 0 is still #DIV/0!. FALSE
  // and an empty divisor count as 0 here.
  if (dk != kFormulaNone && y == 0.0) return d::SetError(result, "#DIV/0!");
  if (xk == kFormulaEmpty) return d::SetNumber(result, 0.0);
  double x = xk == kFormulaBoolean ? (dividend.boolean ? 1.0 : 0.0) : dividend.number;
  if (!std::isfinite(x) || !std::isfinite(y) || y == 0.0) return d::SetError(result, "#NUM!");
  // The remainder in double (exact), given the divisor's sign.
  double r = std::fmod(x, y);
  // fmod takes the sign of the dividend. For -7 and 3 it gives -1, the signs differ, and -1 + 3 =
  // 2; for 7 and -3 it gives 1, which becomes -2. An exact 0 is left alone, or it would turn into
  // the divisor.
  if (r != 0.0 && ((r < 0) != (y < 0))) r += y;
  return d::SetNumber(result, r + 0.0);
}

int FormulaEvaluator::FnRand(FormulaArgList* args, FormulaValue* result) {
  (void)args;
  return formula_fn_math_detail::SetNumber(result, static_cast<double>(std::rand()) / 2147483647.0);
}

// Appends the numbers of the range's cells to numbers. A status of 1 covers the empty range and
// the error cell alike; the latter is told apart by errorFlag alone. Other statuses are failures
// to pass on.
int FormulaEvaluator::GatherRangeNumbers(FormulaWorkbook* workbook, FormulaRef* range, const FormulaCell& cell,
                                         NumberArray* numbers, int32_t* errorFlag) {
  namespace d = formula_fn_math_detail;
  // Placed for the formula cell first, then clamped to the used extent, so a
  // shifted range keeps the cells it reaches.
  int64_t firstColumn, firstRow, lastColumn, lastRow;
  PlaceCell(range->first, cell, &firstColumn, &firstRow);
  PlaceCell(range->single ? range->first : range->last, cell, &lastColumn, &lastRow);
  // Row 0 stands for whole columns: such a range starts at row 1 and ends at the sheet's last row
  // until the clamp below shortens it.
  if (range->first.row == 0) firstRow = 1;
  if ((range->single ? range->first : range->last).row == 0) lastRow = d::kSheetRows;
  if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  uint32_t extent[4];
  // A sheet without cells adds nothing, which is no error.
  if (!workbook->UsedExtent(&extent[0], &extent[1], &extent[2], &extent[3])) return 1;
  // The first corner is raised to the used extent and the last one lowered to it. With rows 2 to
  // 10 in use, rows 1 to 5 become 2 to 5, while rows 20 to 30 become 20 to 10, which the test
  // below takes as empty.
  firstColumn = d::Clamp(firstColumn, std::max<int64_t>(1, extent[0]), d::kSheetColumns);
  firstRow = d::Clamp(firstRow, std::max<int64_t>(1, extent[1]), d::kSheetRows);
  lastColumn = d::Clamp(lastColumn, 0, std::min<int64_t>(extent[2], d::kSheetColumns));
  lastRow = d::Clamp(lastRow, 0, std::min<int64_t>(extent[3], d::kSheetRows));
  if (firstRow > lastRow || firstColumn > lastColumn) return 1;

  // Must be made before the two modes are zeroed, as it stores the values to go back to.
  d::ModeRestore restore{this, shiftMode, recordMode};
  shiftMode = 0;
  recordMode = 0;
  uint32_t column = static_cast<uint32_t>(firstColumn), row = static_cast<uint32_t>(firstRow);
  // column and row go in as the place to search from, and the cell read below is the one they name
  // after the call. Any result but 1 ends the walk.
  while (workbook->NextCellInRange(static_cast<uint32_t>(firstColumn), static_cast<uint32_t>(lastColumn),
                                   static_cast<uint32_t>(lastRow), &column, &row) == 1) {
    // Records the formula's own cell, not the target, as being visited while the target is
    // refreshed.
    int status = PushVisit(cell.column, cell.row, cell.sheet);
    if (status != 1) return status;
    FormulaCell target;
    {
      // The inner scope lowers the count right after the refresh, before any of the returns below.
      d::VisitLower lower{&visitCount};
      status = RefreshCell(workbook, column, row, &target);
    }
    // Status 0 is let through and simply adds no number; other values abort the whole aggregate.
    if (status != 1 && status != 0) return status;
    if (status == 1 && !target.placeholder) {
      bool numeric = target.kind == kXlsxCellNumber || target.kind == kXlsxCellDate;
      // Dates are summed as their numbers. A cell that is neither numeric nor an error is passed
      // over, and one of the string kinds is not taken for an error even if its text reads like
      // one.
      if (numeric && !std::isnan(target.number)) {
        if (d::Append(numbers, target.number) != 1) return VK_ERR_NO_MEMORY;
      } else if (target.kind == kXlsxCellError ||
                 (std::isnan(target.number) && target.text && *target.text &&
                  LookupErrorName(workbook, target.text) != 0 && target.kind != kXlsxCellInlineString &&
                  target.kind != kXlsxCellSharedString && target.kind != kXlsxCellFormulaString)) {
        *errorFlag = 1;
        // Stops at the first error cell with status 1, since GatherNumbers turns the flag into the
        // result.
        return 1;
      }
    }
    // The next position in row order.
    if (column >= lastColumn) {
      // Without this stop the row would move past the range. For A1:B2 the order is A1, B1, A2,
      // B2.
      if (row >= lastRow) break;
      column = static_cast<uint32_t>(firstColumn);
      ++row;
    } else {
      ++column;
    }
  }
  return 1;
}

// Walks the arguments in order and ends at the first error. errorFlag must be 0 on entry, as it is
// tested after each argument.
int FormulaEvaluator::GatherNumbers(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                                    NumberArray* numbers, int32_t* errorFlag, FormulaValue* result) {
  namespace d = formula_fn_math_detail;
  for (FormulaValue& a : args->values) {
    switch (a.kind) {
      case kFormulaUnresolved:
        if (shiftMode == 1) {
          result->kind = kFormulaUnresolved;
          // Returns 1 without raising the flag, so the caller has to check result's kind before
          // using the numbers.
          return 1;
        }
        *errorFlag = 1;
        break;
      case kFormulaRange: {
        FormulaWorkbook* cells = SheetOf(workbook, a.ref);
        if (!cells) {
          result->kind = kFormulaUnresolved;
          return 1;
        }
        // cells is the sheet the range names, while cell remains the formula's own position, from
        // which relative references are placed.
        int status = GatherRangeNumbers(cells, &a.ref, cell, numbers, errorFlag);
        if (status != 1) return status;
        break;
      }
      case kFormulaError:
      case kFormulaText: *errorFlag = 1; break;
      case kFormulaNumber:
        if (d::Append(numbers, a.number) != 1) return VK_ERR_NO_MEMORY;
        break;
      case kFormulaBoolean:
        // A boolean given directly as an argument counts as 1 or 0.
        if (d::Append(numbers, a.boolean ? 1.0 : 0.0) != 1) return VK_ERR_NO_MEMORY;
        break;
      default: break;
    }
    if (*errorFlag) {
      // Whatever error was met, the aggregate shows #VALUE!.
      FormulaValue_SetError(result, "#VALUE!");
      return 1;
    }
  }
  return 1;
}

int FormulaEvaluator::Aggregate(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                                FormulaValue* result, uint16_t function) {
  namespace d = formula_fn_math_detail;
  d::NumberBlock block;
  // A reference and not a copy, because Append may replace the values pointer and block must free
  // the current one.
  NumberArray& numbers = block.array;
  numbers.values = static_cast<double*>(V_LocalAllocInit(d::kNumberGrowth, sizeof(double), __LINE__, __FILE__));
  if (!numbers.values) return VK_ERR_NO_MEMORY;
  numbers.capacity = d::kNumberGrowth;
  int32_t errorFlag = 0;
  int status = GatherNumbers(workbook, args, cell, &numbers, &errorFlag, result);
  // In the last two cases result already holds its final value and must not be overwritten with a
  // number.
  if (status != 1 || errorFlag || result->kind == kFormulaUnresolved) return status;
  result->kind = kFormulaNumber;
  const int32_t n = numbers.count;
  if (function == ExcelFunction::kSum || function == ExcelFunction::kAverage) {
    // The sum starts from the number already in result, so the caller has to pass a result whose
    // number is 0.
    double sum = result->number;
    for (int32_t i = 0; i < n; ++i) sum += numbers.values[i];
    result->number = function == ExcelFunction::kSum ? sum : (n ? sum / n : 0.0);
    return 1;
  }
  // The code below reads index n - 1 or n / 2 - 1, which would be -1 for an empty array.
  if (n == 0) return d::SetNumber(result, 0.0);
  // Minimum, maximum and median are all read by position from the sorted array.
  SortDoubles(numbers.values, 0, n);
  if (function == ExcelFunction::kMin) return d::SetNumber(result, numbers.values[0]);
  if (function == ExcelFunction::kMax) return d::SetNumber(result, numbers.values[n - 1]);
  // Any function code not handled above ends up here as a median, so a new aggregate needs its
  // branch before this line. With 5 numbers the middle is index 2.
  if (n % 2) return d::SetNumber(result, numbers.values[n / 2]);
  // An even count takes the mean of the two middle numbers: 3, 1, 10, 2 sorts to 1, 2, 3, 10, and
  // indexes 1 and 2 give 2.5.
  return d::SetNumber(result, (numbers.values[n / 2 - 1] + numbers.values[n / 2]) * 0.5);
}

int FormulaEvaluator::FnSum(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                            FormulaValue* result) {
  return Aggregate(workbook, args, cell, result, ExcelFunction::kSum);
}
int FormulaEvaluator::FnAverage(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                                FormulaValue* result) {
  return Aggregate(workbook, args, cell, result, ExcelFunction::kAverage);
}
int FormulaEvaluator::FnMin(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                            FormulaValue* result) {
  return Aggregate(workbook, args, cell, result, ExcelFunction::kMin);
}
int FormulaEvaluator::FnMax(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                            FormulaValue* result) {
  return Aggregate(workbook, args, cell, result, ExcelFunction::kMax);
}
int FormulaEvaluator::FnMedian(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                               FormulaValue* result) {
  return Aggregate(workbook, args, cell, result, ExcelFunction::kMedian);
}

}  // namespace VuviVodurezeduzov
