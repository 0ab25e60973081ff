// INDEX, MATCH and VLOOKUP over ranges of any sheet.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_fn_lookup_detail {

struct Box {
  int64_t firstColumn, firstRow, lastColumn, lastRow;
  int64_t Width() const { return lastColumn - firstColumn + 1; }
  int64_t Height() const { return lastRow - firstRow + 1; }
};

// Returns 1 because an error is a finished value here, not a failed call, so callers can end with
// "return SetError(...)".
int SetError(FormulaValue* v, const char* text) {
  FormulaValue_SetError(v, text);
  return 1;
}

// An argument that ends the call before any lookup: 0 when the result is set.
int Usable(const FormulaValue& a, FormulaValue* result) {
  if (a.kind == kFormulaUnresolved) {
    result->kind = kFormulaUnresolved;
    return 0;
  }
  if (a.kind == kFormulaError) {
    FormulaValue_CopyInto(result, a);
    return 0;
  }
  return 1;
}

// A whole number argument; 0 with #VALUE! set for texts.
int WholeNumber(const FormulaValue& a, FormulaValue* result, int64_t* out) {
  double x;
  switch (a.kind) {
    case kFormulaNumber: x = a.number; break;
    case kFormulaBoolean: x = a.boolean ? 1.0 : 0.0; break;
    case kFormulaEmpty: x = 0.0; break;
    // Ranges and any other kind not listed above end here as well as texts.
    default: SetError(result, "#VALUE!"); return 0;
  }
  // The bound also keeps later sums such as box[0] + column - 1 far inside int64_t. NaN and
  // infinities are refused before the cast, which is undefined for them. Fractions drop toward
  // zero, so 2.9 gives 2 and -1.7 gives -1.
  if (!std::isfinite(x) || std::fabs(x) > 2e9) {
    SetError(result, "#VALUE!");
    return 0;
  }
  *out = static_cast<int64_t>(std::trunc(x));
  return 1;
}

// <0, 0, >0 for values of one type; 2 when they cannot be ordered (numbers
// sort before texts before booleans, and a lookup skips other types).
int Compare(const FormulaValue& a, const FormulaValue& b) {
  auto rank = [](uint8_t k) { return k == kFormulaNumber ? 0 : k == kFormulaText ? 1 : k == kFormulaBoolean ? 2 : 3; };
  // Rank 3 takes in empty cells, so two empty values give 2 rather than 0, and a lookup passes
  // over blanks instead of matching them.
  if (rank(a.kind) != rank(b.kind) || rank(a.kind) == 3) return 2;
  if (a.kind == kFormulaNumber) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  if (a.kind == kFormulaBoolean) return (a.boolean != 0) - (b.boolean != 0);
  const char* x = a.text.text ? a.text.text : "";
  const char* y = b.text.text ? b.text.text : "";
  const int c = strcasecmp(x, y);
  // strcasecmp may return any magnitude, and a raw 2 would read as "cannot be ordered", so only
  // the sign is kept.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace formula_fn_lookup_detail

// Turns a range argument into box = {first column, first row, last column, last row}, 1-based and
// inclusive, and sets cells to the sheet that holds it. Returns 1 with both set, or 0 when result
// already holds the answer and the caller has only to return.
int FormulaEvaluator::LookupBox(FormulaWorkbook* workbook, const FormulaValue& range, const FormulaCell& cell,
                                int64_t box[4], FormulaWorkbook** cells, FormulaValue* result) {
  if (range.kind != kFormulaRange || !range.ref.validRange) {
    if (range.kind == kFormulaUnresolved || range.kind == kFormulaError)
      return formula_fn_lookup_detail::Usable(range, result);
    formula_fn_lookup_detail::SetError(result, "#VALUE!");
    return 0;
  }
  // From here on workbook is the sheet the range names, so the used extent below is measured there
  // and not on the formula's own sheet.
  workbook = SheetOf(workbook, range.ref);
  if (!workbook) {
    result->kind = kFormulaUnresolved;
    return 0;
  }
  *cells = workbook;
  PlaceCell(range.ref.first, cell, &box[0], &box[1]);
  // A single cell has no second corner of its own, so its first corner serves as both.
  PlaceCell(range.ref.single ? range.ref.first : range.ref.last, cell, &box[2], &box[3]);
  // Row 0 marks a whole-column reference. This must follow PlaceCell, which has just written the
  // row being replaced.
  if (range.ref.first.row == 0) box[1] = 1;
  if ((range.ref.single ? range.ref.first : range.ref.last).row == 0) {
    // Whole columns reach no further than the sheet's cells.
    uint32_t extent[4];
    // A sheet without cells still gives row 1, so the box has a row to read.
    box[3] = workbook->UsedExtent(&extent[0], &extent[1], &extent[2], &extent[3]) ? extent[3] : 1;
  }
  // Corners may come in any order: C5:A2 is placed as {3, 5, 1, 2} and becomes {1, 2, 3, 5}. The
  // limit test below relies on this, as it checks only the low end of the first corner and the
  // high end of the last.
  if (box[0] > box[2]) std::swap(box[0], box[2]);
  if (box[1] > box[3]) std::swap(box[1], box[3]);
  if (box[0] < 1 || box[1] < 1 || box[2] > 16384 || box[3] > 1048576) {
    formula_fn_lookup_detail::SetError(result, "#REF!");
    return 0;
  }
  return 1;
}

// Builds a one-cell absolute reference in out and has ResolveCellRef replace it with the cell's
// value. Whatever out held is cleared first, so a loop can pass the same value again and again.
int FormulaEvaluator::ReadLookupCell(FormulaWorkbook* workbook, const FormulaCell& cell, int64_t column,
                                     int64_t row, FormulaValue* out) {
  FormulaValue_Clear(out);
  out->kind = kFormulaRange;
  out->ref.single = 1;
  out->ref.validRange = 1;
  out->ref.first.valid = 1;
  out->ref.first.absColumn = out->ref.first.absRow = 1;
  out->ref.first.column = static_cast<int32_t>(column);
  out->ref.first.row = static_cast<int32_t>(row);
  out->ref.last = out->ref.first;
  // Absolute, so no shift of the current mode moves it.
  const uint8_t savedShift = shiftMode;
  shiftMode = 0;
  const int status = ResolveCellRef(workbook, cell, out);
  // Restored before the status is looked at, so a failed read leaves the mode as it was too.
  shiftMode = savedShift;
  return status;
}

int FormulaEvaluator::ReadFoundCell(FormulaWorkbook* workbook, const FormulaCell& cell, int64_t column, int64_t row,
                                    FormulaValue* result) {
  FormulaValue v;
  FormulaValue_Reset(&v);
  const int status = ReadLookupCell(workbook, cell, column, row, &v);
  if (status == 1) {
    // The old texts of result go first, since the move overwrites the pointers to them.
    FormulaValue_FreeTexts(result);
    FormulaValue_Move(result, &v);
    // An empty cell shows as 0, as the cell it is read into is a value.
    if (result->kind == kFormulaEmpty || result->kind == kFormulaRange) {
      FormulaValue_Clear(result);
      result->kind = kFormulaNumber;
    }
  }
  FormulaValue_Clear(&v);
  return status;
}

// The position (0-based) in a row or column of the box of the value looked
// for: type 0 equal, 1 the last not above it, -1 the last not below it (in
// the order sorted data has); -1 when none.
int FormulaEvaluator::LookupPosition(FormulaWorkbook* workbook, const FormulaCell& cell, const FormulaValue& wanted,
                                     const int64_t box[4], bool down, int type, int64_t* found) {
  namespace d = formula_fn_lookup_detail;
  *found = -1;
  // With down set only the first column of the box is scanned, otherwise only its first row.
  // VLOOKUP depends on this, as it hands over the whole table.
  const int64_t count = down ? box[3] - box[1] + 1 : box[2] - box[0] + 1;
  FormulaValue v;
  FormulaValue_Reset(&v);
  int status = 1;
  for (int64_t i = 0; i < count; ++i) {
    status = ReadLookupCell(workbook, cell, down ? box[0] : box[0] + i, down ? box[1] + i : box[1], &v);
    // A failed read ends the scan but still passes the clean-up after the loop, and the caller
    // gets the status.
    if (status != 1) break;
    const int c = d::Compare(v, wanted);
    // A cell of another type neither matches nor ends a sorted scan, so a text heading above
    // numbers does no harm.
    if (c == 2) continue;
    if (type == 0) {
      if (c == 0) {
        *found = i;
        break;
      }
    } else if (type > 0 ? c <= 0 : c >= 0) {
      *found = i;
      // Looking for 25 in 10, 20, 30 with type 1 sets found to 0, then 1, and stops at 30, leaving
      // 1. An equal cell ends the scan at once, so the first of several equal ones is taken.
      if (c == 0) break;
    } else {
      break;  // past the value in sorted data
    }
  }
  FormulaValue_Clear(&v);
  return status;
}

// Takes the range, a row index and an optional column index, both 1-based within the range. The
// second argument is read without a test for the end of the list, so the caller must supply it.
int FormulaEvaluator::FnIndex(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                              FormulaValue* result) {
  namespace d = formula_fn_lookup_detail;
  auto it = args->values.begin();
  const FormulaValue& range = *it++;
  int64_t box[4];
  FormulaWorkbook* cells = workbook;
  if (!LookupBox(workbook, range, cell, box, &cells, result)) return 1;
  int64_t row = 0, column = 0;
  if (!d::Usable(*it, result) || !d::WholeNumber(*it, result, &row)) return 1;
  ++it;
  if (it != args->values.end()) {
    if (!d::Usable(*it, result) || !d::WholeNumber(*it, result, &column)) return 1;
  } else if (box[1] == box[3]) {
    // One index into a single row counts along it.
    column = row;
    row = 1;
  } else {
    column = 1;
  }
  // Index 0 means the whole row or column. It is accepted only where the range is one cell wide in
  // that direction, and then becomes 1 below.
  if (box[0] != box[2] && column == 0) {
    // Whole rows or columns of a range are no single value.
    result->kind = kFormulaUnresolved;
    return 1;
  }
  if (row == 0 && box[1] != box[3]) {
    result->kind = kFormulaUnresolved;
    return 1;
  }
  if (row == 0) row = 1;
  if (column == 0) column = 1;
  if (row < 0 || column < 0) return d::SetError(result, "#VALUE!");
  if (row > box[3] - box[1] + 1 || column > box[2] - box[0] + 1) return d::SetError(result, "#REF!");
  // For B2:D5 with row 3 and column 2 the box is {2, 2, 4, 5}, which gives column 2 + 2 - 1 = 3
  // and row 2 + 3 - 1 = 4, the cell C4.
  return ReadFoundCell(cells, cell, box[0] + column - 1, box[1] + row - 1, result);
}

// Reads the two arguments MATCH and VLOOKUP share and leaves next at the third. wanted and next
// point into args, so the list must stay unchanged while out is in use.
int FormulaEvaluator::LookupWantedIn(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                                     LookupArgs* out, FormulaValue* result) {
  namespace d = formula_fn_lookup_detail;
  auto it = args->values.begin();
  out->wanted = &*it++;
  if (!d::Usable(*out->wanted, result)) return 0;
  if (!LookupBox(workbook, *it++, cell, out->box, &out->cells, result)) return 0;
  out->next = it;
  return 1;
}

int FormulaEvaluator::FnMatch(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                              FormulaValue* result) {
  namespace d = formula_fn_lookup_detail;
  LookupArgs call;
  if (!LookupWantedIn(workbook, args, cell, &call, result)) return 1;
  int64_t type = 1;
  // A missing or empty third argument keeps type 1, the sorted ascending search.
  if (call.next != args->values.end() && call.next->kind != kFormulaEmpty) {
    if (!d::Usable(*call.next, result) || !d::WholeNumber(*call.next, result, &type)) return 1;
  }
  // The position is a single number, so the range must be one row or one column.
  if (call.box[0] != call.box[2] && call.box[1] != call.box[3]) return d::SetError(result, "#N/A");
  int64_t found;
  // A one-cell range counts as a column. Only the sign of type matters, so 5 searches like 1 and
  // -3 like -1.
  const int status = LookupPosition(call.cells, cell, *call.wanted, call.box, call.box[0] == call.box[2],
                                    type == 0 ? 0 : type > 0 ? 1 : -1, &found);
  if (status != 1) return status;
  if (found < 0) return d::SetError(result, "#N/A");
  result->kind = kFormulaNumber;
  result->number = static_cast<double>(found + 1);
  return 1;
}

int FormulaEvaluator::FnVlookup(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell,
                                FormulaValue* result) {
  namespace d = formula_fn_lookup_detail;
  LookupArgs call;
  if (!LookupWantedIn(workbook, args, cell, &call, result)) return 1;
  int64_t column = 0;
  if (!d::Usable(*call.next, result) || !d::WholeNumber(*call.next, result, &column)) return 1;
  ++call.next;
  // Without a fourth argument the first column is taken as sorted ascending and the nearest value
  // not above the wanted one is accepted. A flag of 0, FALSE included, asks for an equal value.
  bool sorted = true;
  if (call.next != args->values.end() && call.next->kind != kFormulaEmpty) {
    if (!d::Usable(*call.next, result)) return 1;
    int64_t flag = 0;
    if (!d::WholeNumber(*call.next, result, &flag)) return 1;
    sorted = flag != 0;
  }
  if (column < 1) return d::SetError(result, "#VALUE!");
  if (column > call.box[2] - call.box[0] + 1) return d::SetError(result, "#REF!");
  int64_t found;
  int status = LookupPosition(call.cells, cell, *call.wanted, call.box, true, sorted ? 1 : 0, &found);
  if (status != 1) return status;
  if (found < 0) return d::SetError(result, "#N/A");
  // column is 1-based but found is 0-based, so only column loses 1. For B2:D10, column 3 and found
  // 4 this reads column 4, row 6, the cell D6.
  return ReadFoundCell(call.cells, cell, call.box[0] + column - 1, call.box[1] + found, result);
}

}  // namespace VuviVodurezeduzov
