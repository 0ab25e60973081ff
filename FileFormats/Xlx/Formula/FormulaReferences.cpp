// Cell references, the chain of cells under evaluation, intersection and the
// evaluation of defined names.
#include <algorithm>
#include <cstring>
#include <new>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

// Moves the relative parts by the distance from the origin cell to the cell being evaluated. With
// origin B2, a reference to C3 evaluated in D5 gives column 3 + 4 - 2 = 5 and row 3 + 5 - 2 = 6,
// so E6. The results are 64-bit and may lie off the sheet; the caller checks them.
void FormulaRef_ShiftCell(int32_t originColumn, int32_t originRow, const FormulaCellRef& ref, const FormulaCell& cell,
                          int64_t* column, int64_t* row) {
  *column = ref.column;
  *row = ref.row;
  // An origin of 0, 0 means the formula is taken as written.
  if (originColumn == 0 && originRow == 0) return;
  if (!ref.absColumn) *column = static_cast<int64_t>(ref.column) + cell.column - originColumn;
  if (!ref.absRow) *row = static_cast<int64_t>(ref.row) + cell.row - originRow;
}

// Adds the cell whose formula is being evaluated, not the one it reads. Returns 2 for a cell
// already on the chain; a full chain is treated the same way, which bounds the recursion.
int FormulaEvaluator::PushVisit(uint32_t column, uint32_t row, int32_t sheet) {
  const VisitKey key{column, row, sheet};
  // Every entry is compared, so a cell that refers to itself is caught at
  // its second visit.
  bool repeat = visitCount >= kVisitDepth;
  for (int32_t i = 0; !repeat && i < visitCount; ++i) {
    const VisitKey& entry = visitChain[i];
    repeat = entry.column == key.column && entry.row == key.row && entry.sheet == key.sheet;
  }
  if (repeat) {
    // The chain is emptied while outer calls still have entries on it. Their VisitPop then finds a
    // count of 0 and leaves it there.
    for (VisitKey& entry : visitChain) entry = VisitKey{};
    visitCount = 0;
    circular_ = 1;
    return 2;
  }
  visitChain[visitCount++] = key;
  return 1;
}

// Clears the circle flag and the name chain as well, so whatever is still being evaluated loses
// its protection against circles.
void FormulaEvaluator::ResetVisits() {
  for (VisitKey& entry : visitChain) entry = VisitKey{};
  visitCount = 0;
  circular_ = 0;
  nameCount_ = 0;
}

namespace formula_references_detail {

// Takes the entry off on each way out of ResolveCellRef. Create it after a successful PushVisit,
// or it would remove another cell's entry.
struct VisitPop {
  int32_t* count;
  ~VisitPop() {
    if (*count > 0) --*count;
  }
};

// Leaves the reference and the name in place: an intersection later on needs the reference of a
// value that has already been read.
void SetEmpty(FormulaValue* v) {
  v->kind = kFormulaEmpty;
  v->number = 0.0;
  v->boolean = 0;
  ChartString::Free(&v->text);
}

int SetText(FormulaValue* v, uint8_t kind, const char* text) {
  v->kind = kind;
  return ChartString::Set(&v->text, text ? text : "") == 1 ? 1 : VK_ERR_NO_MEMORY;
}

}  // namespace formula_references_detail

void FormulaEvaluator::PlaceCell(const FormulaCellRef& ref, const FormulaCell& cell, int64_t* column,
                                 int64_t* row) const {
  // With A1 as base, a reference to B1 used in D7 gives column 2 + 4 - 1 = 5 and row 1 + 7 - 1 =
  // 7, so E7.
  if (shiftMode == 2) {
    // Relative parts are offsets from the formula cell, wrapping at the edge.
    *column = ref.absColumn ? ref.column : static_cast<int64_t>(ref.column) + cell.column - 1;
    // Column 3 used in column 16383 gives 16385 and wraps to 1. One subtraction is enough, since
    // both parts are at most 16384.
    if (*column > 16384) *column -= 16384;
    *row = ref.absRow ? ref.row : static_cast<int64_t>(ref.row) + cell.row - 1;
    if (*row > 1048576) *row -= 1048576;
  } else {
    FormulaRef_ShiftCell(originColumn, originRow, ref, cell, column, row);
  }
}

// Fetches a cell and brings a pending formula up to date first. Returns 1 when target is ready, 0
// when there is no such cell and 2 when the update ran into a circle.
int FormulaEvaluator::RefreshCell(FormulaWorkbook* workbook, uint32_t column, uint32_t row, FormulaCell* target) {
  if (!workbook->FindCell(column, row, target)) return 0;
  if (!target->pendingFormula) return 1;
  // The cell's own formula is evaluated as written, outside any shift.
  uint8_t savedShift = shiftMode;
  // The nested evaluation runs on this same evaluator, so the state of the outer formula is put
  // aside and restored after the call.
  int32_t savedColumn = originColumn, savedRow = originRow, savedRecord = recordMode;
  int32_t savedCircular = circular_;
  shiftMode = 0;
  originColumn = originRow = 0;
  recordMode = 0;
  // Cleared so that the flag read afterwards tells about this update alone. It is then joined with
  // the saved one, so an earlier circle isn't forgotten.
  circular_ = 0;
  int status = workbook->UpdateCellFormula(this, *target);
  shiftMode = savedShift;
  originColumn = savedColumn;
  originRow = savedRow;
  recordMode = savedRecord;
  bool circle = circular_ != 0;
  circular_ = circular_ | savedCircular;
  // A circle ends every evaluation on it: each cell keeps its value.
  if (circle) return 2;
  if (status != 1) return status;
  // target was filled before the update, so the cell is looked up again to get the new value.
  return workbook->FindCell(column, row, target) ? 1 : 0;
}

// Stays with the given sheet when the reference names none or names the current one. A null result
// reaches ResolveCellRef as an unresolved value.
FormulaWorkbook* FormulaEvaluator::SheetOf(FormulaWorkbook* workbook, const FormulaRef& ref) {
  const char* sheet = ref.sheetName;
  if (!sheet || !*sheet) return workbook;
  const char* current = workbook->CurrentSheetName();
  if (current && XlsxCompareText(sheet, current) == 0) return workbook;
  return workbook->SheetNamed(sheet);
}

// Reads the cell that value->ref points to into value. Status 1 covers an empty value and an
// unresolved sheet too, so the caller must look at the kind as well.
int FormulaEvaluator::ResolveCellRef(FormulaWorkbook* workbook, const FormulaCell& cell, FormulaValue* value) {
  namespace d = formula_references_detail;
  int status = PushVisit(cell.column, cell.row, cell.sheet);
  if (status != 1) {
    value->kind = kFormulaUnresolved;
    return status;
  }
  d::VisitPop pop{&visitCount};
  workbook = SheetOf(workbook, value->ref);
  if (!workbook) {
    value->kind = kFormulaUnresolved;
    return 1;
  }
  const FormulaCellRef& ref = value->ref.first;
  int64_t column, row;
  PlaceCell(ref, cell, &column, &row);
  // The value is emptied before the checks, so each early return of 1 below reads as an empty
  // cell.
  d::SetEmpty(value);
  if (column <= 0 || row <= 0 || column > 16384 || row > 1048576) return 1;
  FormulaRef_SetCell(&value->resolvedCell, static_cast<int32_t>(column), static_cast<int32_t>(row));
  FormulaCell target;
  status = RefreshCell(workbook, static_cast<uint32_t>(column), static_cast<uint32_t>(row), &target);
  if (status == 2) value->kind = kFormulaUnresolved;
  // A missing cell is no failure: 0 becomes 1 and the value stays empty. The circle status 2 goes
  // on to the caller with the value marked unresolved.
  if (status != 1) return status == 0 ? 1 : status;
  if (target.placeholder) return 1;
  switch (target.kind) {
    case kXlsxCellBoolean:
      value->kind = kFormulaBoolean;
      value->number = target.number;
      value->boolean = target.number != 0.0;
      return ChartString::Set(&value->text, target.text) == 1 ? 1 : VK_ERR_NO_MEMORY;
    case kXlsxCellDate:
    // A date is handed on as its plain number.
    case kXlsxCellNumber:
      value->kind = kFormulaNumber;
      value->number = target.number;
      return 1;
    case kXlsxCellError:
      return d::SetText(value, kFormulaError, target.text);
    case kXlsxCellInlineString:
    case kXlsxCellFormulaString:
      return d::SetText(value, kFormulaText, target.text);
    case kXlsxCellSharedString: {
      const char* shared = workbook->SharedString(target.sharedString);
      if (shared) return d::SetText(value, kFormulaText, shared);
      // An index without a shared string leaves the value empty.
      return 1;
    }
    default:
      return 1;
  }
}

// Puts the common part of both ranges into left: a value when it is one cell, otherwise a smaller
// range. An operand without a valid range gives #VALUE!, and ranges that don't meet give #NULL!,
// both with status 1.
int FormulaEvaluator::Intersect(FormulaWorkbook* workbook, FormulaValue* left, FormulaValue* right,
                                const FormulaCell& cell) {
  if (!left->ref.validRange || !right->ref.validRange) {
    FormulaValue_SetError(left, "#VALUE!");
    return 1;
  }
  // A whole column spans every row.
  auto bounds = [](const FormulaRef& r, int32_t* c1, int32_t* r1, int32_t* c2, int32_t* r2) {
    *c1 = std::min(r.first.column, r.last.column);
    *c2 = std::max(r.first.column, r.last.column);
    int32_t a = r.first.row == 0 ? 1 : r.first.row;
    int32_t b = r.last.row == 0 ? 1048576 : r.last.row;
    if (r.single && r.first.row == 0) b = 1048576;
    *r1 = std::min(a, b);
    *r2 = std::max(a, b);
  };
  int32_t lc1, lr1, lc2, lr2, rc1, rr1, rc2, rr2;
  bounds(left->ref, &lc1, &lr1, &lc2, &lr2);
  bounds(right->ref, &rc1, &rr1, &rc2, &rr2);
  // The larger start and the smaller end on each axis. B1:B9 and A3:D3 give columns 2 to 2 and
  // rows 3 to 3, so B3.
  int32_t c1 = std::max(lc1, rc1), c2 = std::min(lc2, rc2);
  int32_t r1 = std::max(lr1, rr1), r2 = std::min(lr2, rr2);
  if (c1 > c2 || r1 > r2) {
    FormulaValue_SetError(left, "#NULL!");
    return 1;
  }
  if (c1 == c2 && r1 == r2) {
    FormulaRef_SetCell(&left->ref.first, c1, r1);
    left->ref.last = left->ref.first;
    left->ref.single = 1;
    left->ref.validRange = left->ref.first.valid;
    if (!left->ref.validRange) {
      FormulaValue_SetError(left, "#NULL!");
      return 1;
    }
    // The cell is read as written: no origin shift applies to it.
    int32_t savedColumn = originColumn, savedRow = originRow;
    uint8_t savedShift = shiftMode;
    // The corners are final positions by now. Left in mode 2, B3 read from D7 would move to column
    // 2 + 4 - 1 = 5.
    originColumn = originRow = 0;
    if (shiftMode == 2) shiftMode = 0;
    int status = ResolveCellRef(workbook, cell, left);
    originColumn = savedColumn;
    originRow = savedRow;
    shiftMode = savedShift;
    // Freed after the read, which still needs the sheet name. What remains is a plain value.
    FormulaRef_Clear(&left->ref);
    return status;
  }
  // Rows 1 to 1048576 go back to row 0, the notation for whole columns, so the range keeps that
  // property.
  FormulaRef_SetRange(&left->ref, c1, r1 == 1 && r2 == 1048576 ? 0 : r1, c2, r1 == 1 && r2 == 1048576 ? 0 : r2);
  if (!left->ref.validRange) FormulaValue_SetError(left, "#NULL!");
  return 1;
}

// Replays the compiled list of the name if there is one; otherwise evaluates the text while
// recording a list, and stores that for later cells. A name already on the chain, or a full chain,
// gives an unresolved value with status 2.
int FormulaEvaluator::EvaluateName(FormulaWorkbook* workbook, const char* name, const char* formula,
                                   const FormulaCell& cell, FormulaValue* result) {
  if (!name || !formula || !result) return VK_ERR_INVALID_PARAMETER;
  // A name that refers to itself, directly or through others, is a circle.
  bool repeat = nameCount_ >= kNameDepth;
  for (int32_t i = 0; !repeat && i < nameCount_; ++i) repeat = std::strcmp(nameChain_[i], name) == 0;
  if (repeat) {
    FormulaValue_Clear(result);
    result->kind = kFormulaUnresolved;
    return 2;
  }
  // The chain keeps the pointer and not a copy, so name must stay alive until this call returns.
  nameChain_[nameCount_++] = name;
  struct NamePop {
    int32_t* count;
    ~NamePop() {
      if (*count > 0) --*count;
    }
  } pop{&nameCount_};

  uint8_t savedShift = shiftMode;
  // Relative parts of a name are offsets from the cell that uses it. The guard restores the old
  // mode on every way out, exceptions included.
  shiftMode = 2;
  struct ShiftRestore {
    uint8_t* mode;
    uint8_t saved;
    ~ShiftRestore() { *mode = saved; }
  } restoreShift{&shiftMode, savedShift};
  if (const FormulaTokenList* compiled = FindCompiledName(workbook, name))
    return ReplayNameList(workbook, *compiled, cell, result);
  int32_t savedRecord = recordMode;
  recordMode = 1;
  // This method owns the list until compiledNames takes it; a list that was not stored is deleted
  // at the end.
  FormulaTokenList* list = new FormulaTokenList;
  int status = Evaluate(workbook, formula, cell, result, list);
  recordMode = savedRecord;
  // The text evaluation ends with a value, not a reference: a name over a
  // range takes its range from the replay of the list just made.
  if (status == 1 && result->kind == kFormulaRange && !list->Empty())
    status = ReplayNameList(workbook, *list, cell, result);
  bool stored = false;
  // Looked up again, because the name may have been stored while its formula was evaluated. The
  // write lock is taken after the evaluation and covers just the insertion.
  if (status == 1 && !FindCompiledName(workbook, name)) {
    RwLockGuard hold;
    hold.AcquireWrite(workbook->Lock());
    try {
      // emplace keeps an entry that is already there and reports false, so this list is then
      // deleted and not leaked.
      stored = compiledNames.emplace(name, list).second;
    } catch (...) {
      stored = false;
    }
  }
  if (!stored) delete list;
  return status;
}

// Exceptions become a status here, so EvaluateName still gets to restore recordMode and free its
// list.
int FormulaEvaluator::ReplayNameList(FormulaWorkbook* workbook, const FormulaTokenList& list, const FormulaCell& cell,
                                     FormulaValue* result) {
  int status;
  try {
    FormulaValue_Clear(result);
    status = ReplayList(workbook, list, cell, result, 0);
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  V_LocalFree(result->name, __LINE__, __FILE__);
  result->name = nullptr;
  if (status != 1) {
    FormulaValue_Clear(result);
    result->kind = kFormulaUnresolved;
    return status;
  }
  // Just a range of several cells keeps its reference. Anything else goes on as a plain value.
  if (result->kind != kFormulaRange || !result->ref.validRange || result->ref.single) {
    FormulaRef_Clear(&result->ref);
    return 1;
  }
  // The range goes on as the name places it for this cell (relative parts
  // are offsets from it), fixed, so the function that takes it reads those
  // cells whatever its own shift.
  FormulaRef& ref = result->ref;
  int64_t c1, r1, c2, r2;
  // Depends on shift mode 2, which EvaluateName still has set during this call.
  PlaceCell(ref.first, cell, &c1, &r1);
  PlaceCell(ref.last, cell, &c2, &r2);
  // PlaceCell would turn the row 0 of a whole column into a real one, for a formula in row 7 into
  // 0 + 7 - 1 = 6, so 0 is put back.
  if (ref.first.row == 0) r1 = 0;
  if (ref.last.row == 0) r2 = 0;
  FormulaRef_SetRange(&ref, static_cast<int32_t>(c1), static_cast<int32_t>(r1), static_cast<int32_t>(c2),
                      static_cast<int32_t>(r2));
  // Must follow FormulaRef_SetRange, which clears these marks. With them set, a later shift leaves
  // the corners where they are.
  ref.first.absColumn = ref.first.absRow = ref.last.absColumn = ref.last.absRow = 1;
  if (!ref.validRange) FormulaValue_SetError(result, "#REF!");
  return 1;
}

}  // namespace VuviVodurezeduzov
