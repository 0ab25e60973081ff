// Logical, information and text worksheet functions.
#include <cstdio>
#include <cstring>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_fn_logical_detail {

void SetBool(FormulaValue* v, int value) {
  v->kind = kFormulaBoolean;
  v->boolean = value ? 1 : 0;
  // Booleans of functions carry their number too, so arithmetic and sums
  // read them as 1 and 0.
  v->number = value ? 1.0 : 0.0;
}

// The boolean that ends AND or OR.
int Decide(FormulaValue* v, int value) {
  SetBool(v, value);
  return 1;
}

// Clears the boolean because callers such as FnAnd store a preliminary answer first; without this
// a true would stay behind the error.
int SetValueError(FormulaValue* v) {
  FormulaValue_SetError(v, "#VALUE!");
  v->boolean = 0;
  return 1;
}

int SetUnresolved(FormulaValue* v) {
  v->kind = kFormulaUnresolved;
  return 1;
}

// An exact, case-sensitive comparison. A value with no text matches nothing.
bool IsText(const FormulaValue& v, const char* text) {
  return v.text.text && std::strcmp(v.text.text, text) == 0;
}

// A null source is valid and leaves the target without text. The other way to end is the status of
// the allocation, so callers have to pass on anything but 1.
int CopyText(FormulaValue* target, const char* text) {
  if (!text) {
    ChartString::Free(&target->text);
    return 1;
  }
  return ChartString::Set(&target->text, text) == 1 ? 1 : VK_ERR_NO_MEMORY;
}

// The chosen argument of IF and IFERROR into the result; wholeNumber copies
// a number's boolean too (IF) or only the field of the kind (IFERROR).
int CopyChosen(uint8_t shiftMode, const FormulaValue& chosen, FormulaValue* result, bool both) {
  // The kind is stored first and the cases correct it where needed. That is why an unresolved
  // choice in mode 1 can simply return.
  result->kind = chosen.kind;
  switch (chosen.kind) {
    case kFormulaNone: return 1;
    case kFormulaUnresolved: return shiftMode == 1 ? 1 : SetValueError(result);
    case kFormulaRange:
    case kFormulaError: return SetValueError(result);
    // A chosen empty cell shows as 0, not as blank.
    case kFormulaEmpty:
      result->kind = kFormulaNumber;
      result->number = 0.0;
      return 1;
    case kFormulaNumber:
      result->number = chosen.number;
      if (both) result->boolean = chosen.boolean;
      return 1;
    case kFormulaText: return CopyText(result, chosen.text.text);
    case kFormulaBoolean:
      result->boolean = chosen.boolean;
      result->number = chosen.boolean ? 1.0 : 0.0;
      return 1;
    default: return 1;
  }
}

// Walks the list from the front, counting from 0, and gives null past the end. The callers
// dereference the answer directly, relying on the argument counts enforced by CallFunction.
FormulaValue* Nth(FormulaArgList* args, int64_t index) {
  int64_t i = 0;
  for (FormulaValue& v : args->values)
    if (i++ == index) return &v;
  return nullptr;
}

// COLUMN and ROW: the formula cell's own position without an argument (or
// with an empty one, which a reference to an empty cell also gives).
int CellPosition(uint32_t own, bool column, FormulaArgList* args, FormulaValue* result) {
  if (args->count == 0 || args->values.front().kind == kFormulaEmpty) {
    result->kind = kFormulaNumber;
    result->number = own;
    return 1;
  }
  const FormulaValue& a = args->values.front();
  // Only a value that still knows the cell it came from has a position. The result of a
  // calculation has none and gives #VALUE!.
  if (!a.resolvedCell.valid) return SetValueError(result);
  result->kind = kFormulaNumber;
  result->number = column ? a.resolvedCell.column : a.resolvedCell.row;
  return 1;
}

}  // namespace formula_fn_logical_detail

// Starts from true, and the first false argument ends the loop, so arguments after it are not
// looked at.
int FormulaEvaluator::FnAnd(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const bool cf = shiftMode == 1;
  const bool single = args->count == 1;
  d::SetBool(result, 1);
  for (const FormulaValue& a : args->values) {
    switch (a.kind) {
      case kFormulaUnresolved:
      case kFormulaError:
      case kFormulaText:
        return cf ? d::SetValueError(result) : d::SetUnresolved(result);
      case kFormulaRange:
        if (single) return d::SetValueError(result);
        break;
      // An empty argument alone is an error, but among several it counts as false and decides the
      // answer.
      case kFormulaEmpty:
        if (single) return d::SetValueError(result);
        return d::Decide(result, 0);
      case kFormulaNumber:
        if (a.number == 0.0) return d::Decide(result, 0);
        break;
      case kFormulaBoolean:
        if (!a.boolean) return d::Decide(result, 0);
        break;
      default: break;
    }
  }
  return 1;
}

// The mirror image of FnAnd: it starts from false and the first true argument ends it. Without
// arguments the loop does not run and the answer is FALSE.
int FormulaEvaluator::FnOr(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const bool single = args->count == 1;
  d::SetBool(result, 0);
  for (const FormulaValue& a : args->values) {
    switch (a.kind) {
      case kFormulaUnresolved: return shiftMode == 1 ? d::SetUnresolved(result) : d::SetValueError(result);
      case kFormulaRange:
      // Among several arguments an empty one or a range is passed over, while as the sole argument
      // it gives #VALUE!. FnAnd differs here, since an empty argument makes it false.
      case kFormulaEmpty:
        if (single) return d::SetValueError(result);
        break;
      case kFormulaError: return d::SetValueError(result);
      case kFormulaNumber:
        if (a.number != 0.0) {  // NaN too
          d::SetBool(result, 1);
          return 1;
        }
        break;
      case kFormulaText:
        if (d::IsText(a, "TRUE")) return d::Decide(result, 1);
        // The word FALSE is accepted and the search goes on; other text is an error, unless a true
        // argument came earlier and already ended the loop.
        if (!d::IsText(a, "FALSE")) return d::SetValueError(result);
        break;
      case kFormulaBoolean:
        if (a.boolean) return d::Decide(result, 1);
        break;
      default: break;
    }
  }
  return 1;
}

int FormulaEvaluator::FnNot(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const FormulaValue& a = args->values.front();
  d::SetBool(result, 0);
  switch (a.kind) {
    case kFormulaUnresolved: return shiftMode == 1 ? d::SetUnresolved(result) : d::SetValueError(result);
    case kFormulaRange: d::SetBool(result, 1); return 1;
    case kFormulaError:
    case kFormulaText: return d::SetValueError(result);
    // Zero is false and other numbers are true, so NOT(0) is TRUE and NOT(0.5) is FALSE.
    case kFormulaNumber: d::SetBool(result, a.number == 0.0); return 1;
    case kFormulaBoolean: d::SetBool(result, !a.boolean); return 1;
    default: return 1;
  }
}

// Both branches arrive already evaluated as arguments. Only the chosen one is inspected, so with a
// true condition an error in the third argument has no effect.
int FormulaEvaluator::FnIf(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const FormulaValue& condition = args->values.front();
  bool truth = false;
  switch (condition.kind) {
    case kFormulaUnresolved: return shiftMode == 1 ? d::SetUnresolved(result) : d::SetValueError(result);
    case kFormulaRange:
    case kFormulaError: return d::SetValueError(result);
    case kFormulaEmpty: truth = false; break;
    case kFormulaNumber: truth = condition.number != 0.0; break;
    case kFormulaText:
      if (d::IsText(condition, "TRUE")) truth = true;
      else if (d::IsText(condition, "FALSE")) truth = false;
      else return d::SetValueError(result);
      break;
    case kFormulaBoolean: truth = condition.boolean != 0; break;
    default: truth = result->boolean != 0; break;
  }
  // IF without a third argument answers FALSE. This must come before the copy, because the list
  // then has no element with index 2.
  if (!truth && args->count == 2) return d::Decide(result, 0);
  return d::CopyChosen(shiftMode, *d::Nth(args, truth ? 1 : 2), result, true);
}

int FormulaEvaluator::FnIfError(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const FormulaValue* chosen = &args->values.front();
  // In mode 1 an unresolved first argument stays unresolved, as it is not yet known to be an
  // error. In the other modes it counts as one and the next test takes the second argument.
  if (chosen->kind == kFormulaUnresolved && shiftMode == 1) return d::SetUnresolved(result);
  if (chosen->kind == kFormulaRange || chosen->kind == kFormulaError || chosen->kind == kFormulaUnresolved)
    chosen = d::Nth(args, 1);
  // With #DIV/0! and 0 as arguments the second is chosen and the result is the number 0. An error
  // in the second argument is not caught again; it becomes #VALUE!.
  return d::CopyChosen(shiftMode, *chosen, result, false);
}

int FormulaEvaluator::FnIsErr(FormulaWorkbook* workbook, FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const FormulaValue& a = args->values.front();
  d::SetBool(result, 0);
  switch (a.kind) {
    case kFormulaUnresolved:
      if (shiftMode == 1) return d::SetUnresolved(result);
      d::SetBool(result, 1);
      return 1;
    // ISERR is true for errors other than #N/A; ISERROR below also accepts that one.
    case kFormulaError: d::SetBool(result, !d::IsText(a, "#N/A")); return 1;
    case kFormulaRange: d::SetBool(result, 1); return 1;
    case kFormulaText: {
      // Missing or empty text cannot name an error, so the FALSE stored above stands.
      if (!a.text.text || !*a.text.text) return 1;
      uint8_t id = LookupErrorName(workbook, a.text.text);
      // Text that spells an error counts as one. "#REF!" has id 3 and gives TRUE, while ordinary
      // text (0) and "#N/A" (1) both give FALSE through this single comparison.
      d::SetBool(result, id > kErrorNA);
      return 1;
    }
    default: return 1;
  }
}

int FormulaEvaluator::FnIsError(FormulaWorkbook* workbook, FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const FormulaValue& a = args->values.front();
  d::SetBool(result, 0);
  switch (a.kind) {
    case kFormulaUnresolved:
      if (shiftMode == 1) return d::SetUnresolved(result);
      d::SetBool(result, 1);
      return 1;
    case kFormulaRange:
    case kFormulaError: d::SetBool(result, 1); return 1;
    case kFormulaText:
      if (!a.text.text || !*a.text.text) return 1;
      // Here a non-zero id is enough, so the text "#N/A" gives TRUE as well.
      d::SetBool(result, LookupErrorName(workbook, a.text.text) != 0);
      return 1;
    default: return 1;
  }
}

int FormulaEvaluator::FnLeft(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  const bool cf = shiftMode == 1;
  FormulaValue* source = &args->values.front();
  result->kind = kFormulaText;
  // Without a second argument one character is taken.
  int64_t n = 1;
  if (args->count == 1) {
    if (source->kind == kFormulaEmpty) return VK_ERR_INVALID_PARAMETER;
  } else {
    const FormulaValue& count = *d::Nth(args, 1);
    switch (count.kind) {
      case kFormulaUnresolved:
      case kFormulaRange:
      case kFormulaError:
      case kFormulaText: return cf ? d::SetUnresolved(result) : d::SetValueError(result);
      case kFormulaEmpty: n = 0; break;
      case kFormulaNumber:
        // Counts beyond any text are whole-text counts; no unchecked conversion.
        if (!(count.number > -1.0)) return d::SetValueError(result);
        // Fractions are cut, so 2.9 takes 2 characters and -0.5 takes none. The cap is applied
        // before the conversion because casting a double outside the target range is undefined;
        // NaN has already failed the test above.
        n = count.number >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(count.number);
        break;
      case kFormulaBoolean: n = count.boolean ? 1 : 0; break;
      default: n = 1; break;
    }
  }
  char printed[512];
  const char* text = nullptr;
  switch (source->kind) {
    case kFormulaUnresolved:
    case kFormulaRange:
    case kFormulaError:
      if (cf) return d::SetUnresolved(result);
      // Outside mode 1 an error source keeps its own text, so LEFT of #REF! is #REF!. Unresolved
      // values and ranges have no such text and become #VALUE!.
      if (source->kind == kFormulaError) {
        result->kind = kFormulaError;
        return d::CopyText(result, source->text.text);
      }
      return d::SetValueError(result);
    case kFormulaEmpty:
      ChartString::Free(&result->text);
      return 1;
    case kFormulaNumber:
      // Wide enough for any double printed with six decimals.
      std::snprintf(printed, sizeof(printed), "%f", source->number);
      text = printed;
      break;
    case kFormulaBoolean: text = source->boolean ? "TRUE" : "FALSE"; break;
    default: text = source->text.text; break;
  }
  int64_t length = text ? static_cast<int64_t>(std::strlen(text)) : 0;
  // Keeps the terminator written below inside the string, however large the requested count.
  if (n > length) n = length;
  ChartString::Free(&result->text);
  // Nothing to take: the result is text without content, because the old text has just been
  // released.
  if (n < 1) return 1;
  if (ChartString::Set(&result->text, text) != 1) return VK_ERR_NO_MEMORY;
  // The whole text is stored first and then shortened. For "Total" and 3 the terminator replaces
  // the "a" at index 3 and leaves "Tot". The length field must be changed too, or it would still
  // describe the full text.
  result->text.text[n] = '\0';
  result->text.length = static_cast<int32_t>(n);
  return 1;
}

// The first argument seeds the result, and ApplyConcat then appends the others one by one, so
// their order is kept.
int FormulaEvaluator::FnConcatenate(FormulaArgList* args, FormulaValue* result) {
  namespace d = formula_fn_logical_detail;
  auto it = args->values.begin();
  const FormulaValue& first = *it;
  result->kind = first.kind;
  switch (first.kind) {
    case kFormulaUnresolved: return shiftMode == 1 ? 1 : d::SetValueError(result);
    case kFormulaRange:
    case kFormulaError: return d::SetValueError(result);
    case kFormulaEmpty:
      // A sole empty argument is refused with a status; followed by others, it acts as empty text.
      if (args->count == 1) return VK_ERR_INVALID_PARAMETER;
      result->kind = kFormulaText;
      ChartString::Free(&result->text);
      break;
    // A number is not turned into text here, so with one argument the result remains a number.
    case kFormulaNumber: result->number = first.number; break;
    case kFormulaText:
      if (d::CopyText(result, first.text.text) != 1) return VK_ERR_NO_MEMORY;
      break;
    case kFormulaBoolean:
      result->kind = kFormulaText;
      result->boolean = first.boolean;
      // A leading boolean enters the text as a word, while its flag is kept beside it.
      if (d::CopyText(result, first.boolean ? "TRUE" : "FALSE") != 1) return VK_ERR_NO_MEMORY;
      break;
    default: break;
  }
  for (++it; it != args->values.end(); ++it) {
    int status = ApplyConcat(result, &*it);
    // The first append that fails ends the call and its status goes to the caller unchanged.
    if (status != 1) return status;
  }
  return 1;
}

int FormulaEvaluator::FnColumn(uint32_t column, FormulaArgList* args, FormulaValue* result) {
  return formula_fn_logical_detail::CellPosition(column, true, args, result);
}

int FormulaEvaluator::FnRow(uint32_t row, FormulaArgList* args, FormulaValue* result) {
  return formula_fn_logical_detail::CellPosition(row, false, args, result);
}

}  // namespace VuviVodurezeduzov
