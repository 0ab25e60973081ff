// The implemented worksheet functions of field formulas.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "ApiUtils.h"
#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace fieldformula_functions_detail {

// Computes one worksheet function from arguments that are already values. CallFunction chooses by
// id, checks the argument count and either works out the result itself or passes it to a helper;
// the functions over number lists first collect their input with GatherNumbers. The ids must equal
// those that the function name table returns, because the scanner stores them in the call. A wrong
// argument count returns a failure status that ends the whole formula, while an unsuitable
// argument kind becomes an error value with VK_SUCCESS, so that an enclosing function can still
// react to it.
enum : uint32_t {
  kFnAbs = 2, kFnAnd = 13, kFnAverage = 23, kFnConcatenate = 71, kFnCount = 81, kFnCountIf = 84,
  kFnFalse = 157, kFnIf = 205, kFnIfError = 206, kFnIndex = 234, kFnInt = 237, kFnIsErr = 243,
  kFnIsError = 244, kFnLeft = 261, kFnMatch = 276, kFnMax = 277, kFnMedian = 282, kFnMin = 285,
  kFnMod = 292, kFnNot = 314, kFnOdd = 322, kFnOr = 328, kFnProduct = 351, kFnRand = 359,
  kFnRound = 374, kFnSearch = 382, kFnSign = 391, kFnSum = 414, kFnTrue = 446,
};

constexpr double kInt32Min = -2147483648.0;
// Both limits are exact as doubles, so the comparison itself does not round.
constexpr double kInt32Max = 2147483647.0;

// Conversions to a signed 32-bit integer are only made in range (NaN fails).
bool FitsInt32(double x) { return x >= kInt32Min && x <= kInt32Max; }

// Sets just the kind and the number; a text the value already had stays in place.
void SetNumber(FieldFormulaValue* r, double x) {
  r->kind = kFieldFormulaNumber;
  r->number = x;
}

// Leaves the number field alone, which matters to GatherNumbers because it reads that field for
// booleans.
void SetBoolean(FieldFormulaValue* r, bool b) {
  r->kind = kFieldFormulaBoolean;
  r->boolean = b ? 1 : 0;
}

void SetValueError(FieldFormulaValue* r) { FieldFormulaValue_SetError(r, "#VALUE!"); }
void SetNumError(FieldFormulaValue* r) { FieldFormulaValue_SetError(r, "#NUM!"); }

bool IsBad(uint32_t kind) {
  return kind == kFieldFormulaUnset || kind == kFieldFormulaError || kind == kFieldFormulaText;
}

double Truth(const FieldFormulaValue& v) { return v.boolean ? 1.0 : 0.0; }

// Step 3 of IF: the chosen argument gives the result.
void ChooseArgument(const FieldFormulaValue& chosen, FieldFormulaValue* r) {
  switch (chosen.kind) {
    case kFieldFormulaNumber:
    case kFieldFormulaText:
    case kFieldFormulaBoolean:
      FieldFormulaValue_CopyInto(chosen, r);
      break;
    case kFieldFormulaEmpty:
      // A chosen argument that was left out counts as 0: IF(1,,5) gives 0.
      SetNumber(r, 0);
      break;
    default:
      // A chosen error comes out as #VALUE! and does not keep its own name.
      SetValueError(r);
      break;
  }
}

// Fixed for functions with no real argument (TRUE, FALSE, RAND).
bool OnlyEmpty(const FieldFormulaCall& call) {
  // The scanner gives a call without arguments one empty value, so TRUE() has exactly this shape
  // and TRUE(1) does not.
  return call.arguments.size() == 1 && call.arguments[0]->kind == kFieldFormulaEmpty;
}

// Shared by AND and OR. The result starts at the neutral value, true for AND and false for OR, and
// the first argument that decides the outcome ends the loop. Later arguments are then not looked
// at, so OR(1,foo) is TRUE despite the error value of foo.
int Logical(const FieldFormulaCall& call, bool isAnd, FieldFormulaValue* r) {
  bool result = isAnd;
  const size_t n = call.arguments.size();
  for (size_t i = 0; i < n; ++i) {
    const FieldFormulaValue& a = *call.arguments[i];
    switch (a.kind) {
      case kFieldFormulaNumber:
        if (isAnd && a.number == 0) { SetBoolean(r, false); return VK_SUCCESS; }
        if (!isAnd && a.number != 0) { SetBoolean(r, true); return VK_SUCCESS; }
        break;
      case kFieldFormulaBoolean:
        result = a.boolean != 0;
        // A boolean that differs from the neutral value decides: FALSE for AND, TRUE for OR.
        if (result != isAnd) { SetBoolean(r, result); return VK_SUCCESS; }
        break;
      case kFieldFormulaEmpty:
        // An empty argument makes AND false and has no effect on OR.
        if (isAnd) { SetBoolean(r, false); return VK_SUCCESS; }
        break;
      case kFieldFormulaReserved:
        if (n == 1) { SetValueError(r); return VK_SUCCESS; }
        break;
      default:
        // Text, error and unset arguments land here, provided that no earlier argument has decided
        // the result.
        SetValueError(r);
        return VK_SUCCESS;
    }
  }
  // Reached when nothing decided: AND(1,TRUE) gives TRUE and OR(0,FALSE) gives FALSE.
  SetBoolean(r, result);
  return VK_SUCCESS;
}

// The first argument sets up the result, and the others are joined to it from left to right by the
// same routine that serves the & operator.
int Concatenate(FieldFormulaCall& call, FieldFormulaValue* r) {
  const FieldFormulaValue& first = *call.arguments[0];
  switch (first.kind) {
    case kFieldFormulaNumber:
      // Kept as a number, so CONCATENATE(5) is the number 5 and not a text.
      SetNumber(r, first.number);
      break;
    case kFieldFormulaText:
      FieldFormulaValue_CopyInto(first, r);
      break;
    case kFieldFormulaBoolean:
      r->kind = kFieldFormulaText;
      r->text.SetText(first.boolean ? "TRUE" : "FALSE");
      break;
    case kFieldFormulaEmpty:
      // A lone empty argument fails the formula, while an empty one followed by others starts the
      // result as an empty text.
      if (call.arguments.size() == 1) return VK_ERR_INVALID_PARAMETER;
      r->kind = kFieldFormulaText;
      r->text.Clear();
      break;
    case kFieldFormulaReserved:
      break;
    default:
      SetValueError(r);
      return VK_SUCCESS;
  }
  for (size_t i = 1; i < call.arguments.size(); ++i) {
    const int status = FieldFormulaValue_Concatenate(r, call.arguments[i]);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Both branches were evaluated before the call, so this only picks one. An error value in the
// branch not taken has no effect.
int If(const FieldFormulaCall& call, FieldFormulaValue* r) {
  const FieldFormulaValue& c = *call.arguments[0];
  bool truth = false;
  switch (c.kind) {
    case kFieldFormulaEmpty: truth = false; break;
    case kFieldFormulaNumber: truth = c.number != 0; break;
    case kFieldFormulaBoolean: truth = c.boolean != 0; break;
    case kFieldFormulaReserved: truth = false; break;
    // Text, error and unset conditions have no truth value.
    default: SetValueError(r); return VK_SUCCESS;
  }
  if (truth)
    ChooseArgument(*call.arguments[1], r);
  else if (call.arguments.size() > 2)
    ChooseArgument(*call.arguments[2], r);
  else
    SetBoolean(r, false);
  return VK_SUCCESS;
}

int Left(FieldFormulaCall& call, FieldFormulaValue* r) {
  FieldFormulaValue& source = *call.arguments[0];
  // Without a second argument, one is taken.
  int64_t count = 1;
  if (call.arguments.size() == 1) {
    if (source.kind == kFieldFormulaEmpty) return VK_ERR_INVALID_PARAMETER;
  } else {
    const FieldFormulaValue& c = *call.arguments[1];
    switch (c.kind) {
      case kFieldFormulaNumber: {
        const double t = std::trunc(c.number);
        // The test follows the truncation, so -0.5 counts as 0 while -1 is an error.
        if (std::isnan(t) || t < 0) { SetValueError(r); return VK_SUCCESS; }
        // Capped before the cast, as converting a double beyond the integer range is undefined.
        // The cap takes nothing away, because text lengths are 32-bit.
        count = t > 2147483647.0 ? 2147483647 : static_cast<int64_t>(t);
        break;
      }
      case kFieldFormulaBoolean: count = c.boolean ? 1 : 0; break;
      case kFieldFormulaEmpty: count = 0; break;
      case kFieldFormulaReserved: count = 0; break;
      default: SetValueError(r); return VK_SUCCESS;
    }
  }
  // Numbers and booleans are turned into text inside the argument itself. The call owns it and is
  // deleted after the function has run.
  switch (source.kind) {
    case kFieldFormulaNumber: {
      char buffer[64];
      // The text has six decimals, so LEFT(12.5,4) cuts "12.500000" to "12.5".
      FieldFormulaValue_FormatFixed(source.number, buffer);
      source.text.SetText(buffer);
      break;
    }
    case kFieldFormulaBoolean:
      source.text.SetText(source.boolean ? "TRUE" : "FALSE");
      break;
    case kFieldFormulaText:
      break;
    case kFieldFormulaError:
      // An error keeps its name here. The count was examined first, so an unsuitable count gives
      // #VALUE! even then.
      FieldFormulaValue_CopyInto(source, r);
      return VK_SUCCESS;
    case kFieldFormulaEmpty:
      r->kind = kFieldFormulaText;
      r->text.Clear();
      return VK_SUCCESS;
    default:
      SetValueError(r);
      return VK_SUCCESS;
  }
  r->kind = kFieldFormulaText;
  const int32_t length = source.text.text ? source.text.length : 0;
  // A count beyond the end takes the whole text.
  const int64_t take = count < length ? count : length;
  if (take <= 0)
    r->text.Clear();
  else
    r->text.SetBytes(source.text.text, static_cast<int32_t>(take));
  return VK_SUCCESS;
}

// Computes dividend - floor(dividend / divisor) * divisor, so the result takes the sign of the
// divisor: MOD(-7,3) has the quotient -3 and gives -7 + 9 = 2.
int Mod(const FieldFormulaCall& call, FieldFormulaValue* r) {
  const FieldFormulaValue& a = *call.arguments[0];
  const FieldFormulaValue& b = *call.arguments[1];
  auto invalid = [](uint32_t k) {
    return k == kFieldFormulaUnset || k == kFieldFormulaReserved || k == kFieldFormulaError || k == kFieldFormulaText;
  };
  if (invalid(a.kind) || invalid(b.kind)) { SetValueError(r); return VK_SUCCESS; }
  const double divisor = b.kind == kFieldFormulaBoolean ? Truth(b) : (b.kind == kFieldFormulaEmpty ? 0 : b.number);
  // Tested before the empty dividend, so an empty dividend over zero is also #DIV/0!. An empty
  // divisor counts as zero.
  if (divisor == 0) { FieldFormulaValue_SetError(r, "#DIV/0!"); return VK_SUCCESS; }
  if (a.kind == kFieldFormulaEmpty) { SetNumber(r, 0); return VK_SUCCESS; }
  const double dividend = a.kind == kFieldFormulaBoolean ? Truth(a) : a.number;
  const double q = std::floor(dividend / divisor);
  // The quotient has to fit 32 bits, not just the operands: MOD(3000000000,1) is #NUM!.
  if (!FitsInt32(q)) { SetNumError(r); return VK_SUCCESS; }
  SetNumber(r, dividend - static_cast<double>(static_cast<int32_t>(q)) * divisor);
  return VK_SUCCESS;
}

// Rounds away from zero to an odd whole number. The sign is set aside first: -1.5 becomes 1.5, is
// raised to 2, moves on to 3 and returns as -3.
int Odd(const FieldFormulaValue& a, FieldFormulaValue* r) {
  double x = 0;
  switch (a.kind) {
    case kFieldFormulaNumber: x = a.number; break;
    case kFieldFormulaBoolean: x = Truth(a); break;
    case kFieldFormulaEmpty: x = 0; break;
    case kFieldFormulaReserved: return VK_SUCCESS;
    default: SetValueError(r); return VK_SUCCESS;
  }
  const bool negative = x < 0;
  const double k = std::ceil(std::fabs(x));
  if (!FitsInt32(k)) { SetNumError(r); return VK_SUCCESS; }
  int64_t odd = static_cast<int32_t>(k);
  // Zero is even too, so ODD(0) is 1.
  if (odd % 2 == 0) ++odd;
  SetNumber(r, negative ? -static_cast<double>(odd) : static_cast<double>(odd));
  return VK_SUCCESS;
}

// Splits into three cases by the digit count: decimals to keep, whole numbers, and rounding to
// tens, hundreds and so on.
int Round(const FieldFormulaCall& call, FieldFormulaValue* r) {
  double value = 0;
  double digits = 0;
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const FieldFormulaValue& a = *call.arguments[i];
    // A skipped argument keeps its default of 0, so ROUND(2.7,) rounds to a whole number and gives
    // 3.
    if (a.kind == kFieldFormulaEmpty || a.kind == kFieldFormulaReserved) continue;
    if (a.kind != kFieldFormulaNumber) { SetValueError(r); return VK_SUCCESS; }
    if (i == 0)
      value = a.number;
    else
      digits = std::trunc(a.number);
  }
  // 10 to the digit count must fit a signed 32-bit integer.
  if (std::isnan(digits) || digits > 9 || digits < -9) { SetNumError(r); return VK_SUCCESS; }
  const int d = static_cast<int>(digits);
  double result = value;
  if (d > 0) {
    // Only the fraction is scaled, so the 32-bit limit applies to its digits and a large whole
    // part does not exceed it.
    const double m = std::floor(value);
    // A whole number has no decimals to round and is returned unchanged.
    if (value - m > 0) {
      double f = 1;
      for (int i = 0; i < d; ++i) f *= 10;
      // The fraction of 2.345 lies just below .345 in binary; without
      // rounding it to 15 significant digits first, 2.35 would become 2.34.
      char digitsText[64];
      std::snprintf(digitsText, sizeof digitsText, "%.15g", (value - m) * f);
      const double scaled = std::strtod(digitsText, nullptr) + 0.5;
      if (!FitsInt32(scaled)) { SetNumError(r); return VK_SUCCESS; }
      // For ROUND(2.345,2) the fraction is printed as 34.5, plus one half is 35, and 35 / 100 + 2
      // gives 2.35.
      result = static_cast<double>(static_cast<int32_t>(scaled)) / f + m;
    }
  } else if (d == 0) {
    const double t = value + 0.5;
    // The range is tested on the truncated number, so a sum such as 2147483647.3 still passes.
    if (!FitsInt32(std::trunc(t))) { SetNumError(r); return VK_SUCCESS; }
    result = static_cast<int32_t>(t);
  } else {
    double f = 1;
    for (int i = 0; i < -d; ++i) f *= 10;
    // ROUND(1250,-2) computes 1250 / 100 + 0.5 = 13, and 13 * 100 gives 1300.
    const double t = std::floor(value) / f + 0.5;
    if (!FitsInt32(std::trunc(t))) { SetNumError(r); return VK_SUCCESS; }
    result = static_cast<double>(static_cast<int32_t>(t)) * f;
  }
  SetNumber(r, result);
  return VK_SUCCESS;
}

// Both bounds are included.
bool CountIn(size_t n, size_t low, size_t high) { return n >= low && n <= high; }

}  // namespace fieldformula_functions_detail

namespace fffd = fieldformula_functions_detail;

// Copies the arguments into one array of doubles. When it returns VK_SUCCESS the caller owns the
// array and must free it, even if errorFlag is set; with another status there is nothing to free.
int FieldFormulaEvaluator::GatherNumbers(FieldFormulaCall* call, double** numbers, int32_t* count, int* errorFlag,
                                         FieldFormulaValue* result) const {
  *numbers = nullptr;
  *count = 0;
  *errorFlag = 0;
  int32_t capacity = 20;
  double* array = static_cast<double*>(V_LocalAllocInit(static_cast<size_t>(capacity), sizeof(double), VK_SRC));
  if (!array) return VK_ERR_NO_MEMORY;
  int32_t n = 0;
  for (FieldFormulaValue* a : call->arguments) {
    double x = 0;
    switch (a->kind) {
      case kFieldFormulaNumber:
      case kFieldFormulaBoolean:
        // The evaluator sets just the boolean field for TRUE, and the number stays 0 from
        // creation, so SUM(TRUE,2) is 2.
        x = a->number;  // a boolean adds its number field, not its truth
        break;
      case kFieldFormulaEmpty:
        x = 0;
        break;
      case kFieldFormulaReserved:
        // Leaves no entry, so count can be smaller than the number of arguments.
        continue;
      default:
        *errorFlag = 1;
        // The first unsuitable argument ends the collection. result then holds the error, and the
        // caller must not overwrite it.
        fffd::SetValueError(result);
        *numbers = array;
        *count = n;
        return VK_SUCCESS;
    }
    // Twenty entries suffice for usual calls; longer ones grow in steps of twenty, up to the 255
    // arguments that CallFunction admits.
    if (n == capacity) {
      double* grown = static_cast<double*>(V_LocalReallocInit(array, sizeof(double) * static_cast<size_t>(capacity),
                                                              sizeof(double) * static_cast<size_t>(capacity + 20),
                                                              VK_SRC));
      if (!grown) {
        V_LocalFree(array, VK_SRC);
        return VK_ERR_NO_MEMORY;
      }
      array = grown;
      capacity += 20;
    }
    array[n++] = x;
  }
  *numbers = array;
  *count = n;
  return VK_SUCCESS;
}

// r is expected to be a fresh value: some branches leave it untouched for reserved arguments, and
// its kind then stays unset.
int FieldFormulaEvaluator::CallFunction(FieldFormulaCall* call, FieldFormulaValue* r) const {
  using namespace fieldformula_functions_detail;
  // The first argument is read below before its count is checked, so a call without arguments has
  // to stop here.
  if (!call || !r || call->arguments.empty()) return VK_ERR_INVALID_PARAMETER;
  try {
    const size_t n = call->arguments.size();
    FieldFormulaValue& a0 = *call->arguments[0];
    switch (call->id) {
      case kFnAbs:
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        if (a0.kind == kFieldFormulaNumber) SetNumber(r, std::fabs(a0.number));
        else if (a0.kind == kFieldFormulaEmpty) SetNumber(r, 0);
        else if (a0.kind != kFieldFormulaReserved) SetValueError(r);
        return VK_SUCCESS;
      case kFnAnd:
      case kFnOr:
        if (!CountIn(n, 1, 255)) return VK_ERR_INVALID_PARAMETER;
        return Logical(*call, call->id == kFnAnd, r);
      case kFnAverage: {
        if (!CountIn(n, 1, 255)) return VK_ERR_INVALID_PARAMETER;
        double sum = 0;
        size_t counted = 0;
        for (const FieldFormulaValue* a : call->arguments) {
          if (a->kind == kFieldFormulaReserved) continue;
          // Empty arguments add nothing to the sum but count in the divisor: AVERAGE(4,,2) is 6 /
          // 3 = 2.
          ++counted;
          if (a->kind == kFieldFormulaNumber) sum += a->number;
          else if (a->kind != kFieldFormulaEmpty) { SetValueError(r); return VK_SUCCESS; }
        }
        // With reserved arguments alone nothing was counted, and the test avoids dividing by zero.
        SetNumber(r, counted ? sum / static_cast<double>(counted) : 0);
        return VK_SUCCESS;
      }
      case kFnConcatenate:
        if (!CountIn(n, 1, 255)) return VK_ERR_INVALID_PARAMETER;
        return Concatenate(*call, r);
      case kFnCount:
        if (!CountIn(n, 1, 255)) return VK_ERR_INVALID_PARAMETER;
        // Counts the arguments as written, whatever their kind.
        SetNumber(r, static_cast<double>(n));
        return VK_SUCCESS;
      case kFnCountIf:
        if (n != 2) return VK_ERR_INVALID_PARAMETER;
        // Cell references fail before a function is called, so there is no cell range to search;
        // the result is fixed, whatever the arguments hold.
        SetNumber(r, 0);
        return VK_SUCCESS;
      case kFnIndex:
      case kFnMatch:
        if (!CountIn(n, 2, 3)) return VK_ERR_INVALID_PARAMETER;
        SetNumber(r, 0);
        return VK_SUCCESS;
      case kFnSearch:
        if (!CountIn(n, 2, 3)) return VK_ERR_INVALID_PARAMETER;
        // Fixed result: the arguments are not examined beyond their count.
        SetValueError(r);
        return VK_SUCCESS;
      case kFnFalse:
      case kFnTrue:
        if (!OnlyEmpty(*call)) return VK_ERR_INVALID_PARAMETER;
        SetBoolean(r, call->id == kFnTrue);
        return VK_SUCCESS;
      case kFnRand:
        if (!OnlyEmpty(*call)) return VK_ERR_INVALID_PARAMETER;
        SetNumber(r, static_cast<double>(std::rand()) / 2147483647.0);
        return VK_SUCCESS;
      case kFnIf:
        if (!CountIn(n, 2, 3)) return VK_ERR_INVALID_PARAMETER;
        return If(*call, r);
      case kFnIfError: {
        if (n != 2) return VK_ERR_INVALID_PARAMETER;
        // Unset counts as failed, so IFERROR also replaces the result of a function that is named
        // but not implemented.
        const bool failed = a0.kind == kFieldFormulaUnset || a0.kind == kFieldFormulaError;
        ChooseArgument(failed ? *call->arguments[1] : a0, r);
        return VK_SUCCESS;
      }
      case kFnInt:
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        if (a0.kind == kFieldFormulaNumber) {
          // Rounds down and not towards zero: INT(-2.5) is -3.
          const double f = std::floor(a0.number);
          if (!FitsInt32(f)) SetNumError(r);
          else SetNumber(r, static_cast<int32_t>(f));
        } else if (a0.kind == kFieldFormulaBoolean) {
          SetNumber(r, Truth(a0));
        } else if (a0.kind == kFieldFormulaEmpty) {
          SetNumber(r, 0);
        } else if (a0.kind != kFieldFormulaReserved) {
          SetValueError(r);
        }
        return VK_SUCCESS;
      case kFnIsErr:
      case kFnIsError: {
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        const bool isErr = call->id == kFnIsErr;
        bool truth = false;
        switch (a0.kind) {
          case kFieldFormulaError:
            // ISERROR accepts every error value, while ISERR leaves out #N/A. An error without a
            // text counts for both.
            truth = !isErr || !a0.text.text || std::strcmp(a0.text.text, "#N/A") != 0;
            break;
          case kFieldFormulaUnset:
          case kFieldFormulaReserved:
            truth = true;
            break;
          case kFieldFormulaText: {
            const uint32_t* id = a0.text.text ? FieldFormulaNameTable::FindId(errorNames_, a0.text.text, a0.text.length)
                                              : nullptr;
            // A text that spells a known error name is treated like that error; ISERR leaves out
            // the name with id 0.
            truth = id && (!isErr || *id != 0);
            break;
          }
          default:
            break;
        }
        SetBoolean(r, truth);
        return VK_SUCCESS;
      }
      case kFnLeft:
        if (!CountIn(n, 1, 2)) return VK_ERR_INVALID_PARAMETER;
        return Left(*call, r);
      case kFnMod:
        if (n != 2) return VK_ERR_INVALID_PARAMETER;
        return Mod(*call, r);
      case kFnNot:
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        switch (a0.kind) {
          case kFieldFormulaNumber: SetBoolean(r, a0.number == 0); break;
          case kFieldFormulaBoolean: SetBoolean(r, a0.boolean == 0); break;
          case kFieldFormulaEmpty: SetBoolean(r, false); break;
          case kFieldFormulaReserved: SetBoolean(r, true); break;
          default: SetValueError(r); break;
        }
        return VK_SUCCESS;
      case kFnOdd:
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        return Odd(a0, r);
      case kFnRound:
        if (!CountIn(n, 2, 3)) return VK_ERR_INVALID_PARAMETER;
        return Round(*call, r);
      case kFnSign:
        if (n != 1) return VK_ERR_INVALID_PARAMETER;
        if (a0.kind == kFieldFormulaNumber) {
          const double x = a0.number;
          // SIGN(-4) is -1, SIGN(0) is 0 and SIGN(4) is 1.
          SetNumber(r, x > 0 ? 1 : (x == 0 ? 0 : -1));
        } else if (a0.kind == kFieldFormulaEmpty) {
          SetNumber(r, 0);
        } else if (a0.kind != kFieldFormulaReserved) {
          SetValueError(r);
        }
        return VK_SUCCESS;
      case kFnMax:
      case kFnMin:
      case kFnMedian:
      case kFnSum:
      case kFnProduct: {
        if (!CountIn(n, 1, 255)) return VK_ERR_INVALID_PARAMETER;
        double* numbers = nullptr;
        int32_t count = 0;
        int errorFlag = 0;
        const int status = GatherNumbers(call, &numbers, &count, &errorFlag, r);
        // GatherNumbers has already freed its array when it fails.
        if (status != VK_SUCCESS) return status;
        // With the flag set, r already holds #VALUE! and only the array remains to be freed.
        if (!errorFlag) {
          double x = 0;
          if (call->id == kFnSum) {
            for (int32_t i = 0; i < count; ++i) x += numbers[i];
          } else if (call->id == kFnProduct) {
            // Starts at 1, the neutral factor. Empty arguments were gathered as 0, so one of them
            // makes the product 0.
            x = 1;
            for (int32_t i = 0; i < count; ++i) x *= numbers[i];
          } else if (count > 0) {
            // One sort serves three functions: the smallest number is then first, the largest last
            // and the median in the middle.
            SortDoubles(numbers, 0, count);
            // With an even count the median is the mean of the two middle numbers: 1, 3, 5, 9
            // gives (3 + 5) / 2 = 4.
            if (call->id == kFnMax) x = numbers[count - 1];
            else if (call->id == kFnMin) x = numbers[0];
            else x = count % 2 ? numbers[count / 2] : (numbers[count / 2 - 1] + numbers[count / 2]) / 2;
          }
          SetNumber(r, x);
        }
        // Reached with and without the error flag, so the array is freed in both cases.
        V_LocalFree(numbers, VK_SRC);
        return VK_SUCCESS;
      }
      default:
        return VK_SUCCESS;  // named but not implemented: the result stays unset
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
