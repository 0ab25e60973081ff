// Values of field formulas and the operations behind their operators.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace fieldformula_value_detail {

// Operators work in place on tagged values: the result replaces the left operand, and the right
// one may be converted on the way. Arithmetic, Concatenate and Compare first pass through
// ApplyErrorRule, which settles unusable operands, and then bring both sides to a common form.
// Formula errors such as "#DIV/0!" are values of kind Error returned with VK_SUCCESS, while a bad
// argument gives a status code. Values come from FieldFormulaValue_New and must go back through
// FieldFormulaValue_Delete, which also releases their text.
constexpr int kValueResourceKind = 4;

// Empty is not listed: it is a usable operand, and the operations treat it on their own.
bool IsInvalidOperand(uint32_t kind) {
  return kind == kFieldFormulaUnset || kind == kFieldFormulaReserved || kind == kFieldFormulaError;
}

// The error rule shared by the binary operations: true when left now holds
// the result.
bool ApplyErrorRule(FieldFormulaValue* left, const FieldFormulaValue* right, bool textInvalid) {
  bool makeError = left->kind == kFieldFormulaUnset;
  if (!makeError) {
    const bool invalid = IsInvalidOperand(right->kind) || left->kind == kFieldFormulaReserved ||
                         left->kind == kFieldFormulaError ||
                         (textInvalid && (left->kind == kFieldFormulaText || right->kind == kFieldFormulaText));
    if (!invalid) return false;
    if (left->kind == kFieldFormulaError) return true;
    makeError = true;
  }
  if (right->kind == kFieldFormulaError) {
    left->kind = kFieldFormulaError;
    left->text.SetBytes(right->text.text, right->text.text ? right->text.length : 0);
    if (!right->text.text) left->text.Clear();
  } else {
    FieldFormulaValue_SetError(left, "#VALUE!");
  }
  return true;
}

// Other kinds pass unchanged, so an Empty operand enters arithmetic with its number field as it
// stands.
void BooleanToNumber(FieldFormulaValue* value) {
  if (value->kind == kFieldFormulaBoolean) {
    value->kind = kFieldFormulaNumber;
    value->number = value->boolean ? 1.0 : 0.0;
  }
}

// Text form used by concatenation.
void ToTextForm(FieldFormulaValue* value) {
  switch (value->kind) {
    case kFieldFormulaNumber: {
      char buffer[64];
      const double x = value->number;
      // The range test must come before the cast to int, which is undefined for values that do not
      // fit. Infinity passes the floor test but fails the range; NaN fails at once. So 3.0 becomes
      // "3" and 2.5 becomes "2.500000".
      if (std::floor(x) == x && x >= -2147483648.0 && x <= 2147483647.0)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(x));
      else
        FieldFormulaValue_FormatFixed(x, buffer);
      value->text.SetText(buffer);
      value->kind = kFieldFormulaText;
      break;
    }
    case kFieldFormulaBoolean:
      value->text.SetText(value->boolean ? "TRUE" : "FALSE");
      value->kind = kFieldFormulaText;
      break;
    case kFieldFormulaEmpty:
      // The kind stays Empty here; Concatenate sets left to Text itself and reads only the text of
      // right.
      value->text.Clear();
      break;
    default:
      break;
  }
}

// -1 marks a missing text, as distinct from 0 for an empty one.
int32_t TextLength(const FieldFormulaValue& value) { return value.text.text ? value.text.length : -1; }

}  // namespace fieldformula_value_detail

namespace ffvd = fieldformula_value_detail;

// No constructor runs and no field is set, so the starting state is whatever V_LocalAllocInit
// provides.
FieldFormulaValue* FieldFormulaValue_New(int line, const char* file) {
  auto* value = static_cast<FieldFormulaValue*>(V_LocalAllocInit(1, sizeof(FieldFormulaValue), line, file));
  if (value) V_ResourceAdd(ffvd::kValueResourceKind, value, line, file);
  return value;
}

void FieldFormulaValue_Delete(FieldFormulaValue* value) {
  if (!value) return;
  V_ResourceRemove(ffvd::kValueResourceKind, value, VK_SRC);
  // The text is a separate buffer and no destructor runs, so it must be cleared before the value
  // is freed.
  value->text.Clear();
  V_LocalFree(value, VK_SRC);
}

void FieldFormulaValue_CopyInto(const FieldFormulaValue& source, FieldFormulaValue* target) {
  target->kind = source.kind;
  target->boolean = source.boolean;
  target->number = source.number;
  if (source.text.text)
    target->text.SetBytes(source.text.text, source.text.length);
  else
    target->text.Clear();
}

// number and boolean keep their old contents; readers must go by kind.
void FieldFormulaValue_SetError(FieldFormulaValue* value, const char* name) {
  value->kind = kFieldFormulaError;
  value->text.SetText(name);
}

void FieldFormulaValue_FormatFixed(double number, char (&buffer)[64]) {
  // A fixed form longer than 19 characters (1e12 and more) reads as a
  // 15-digit exponent form instead.
  const int n = std::snprintf(buffer, sizeof buffer, "%f", number);
  // snprintf returns the full length even when the buffer cut the text, so huge numbers land here
  // too. 1e12 takes 20 characters in fixed form and becomes "1000000000000"; the exponent appears
  // from 1e15, as "1e+15". A minus sign counts, so -1e11 is already over the limit.
  if (n < 0 || n > 19) std::snprintf(buffer, sizeof buffer, "%.15g", number);
}

// Takes op 6 to 10. Text operands are errors here, and booleans count as 1 and 0, so TRUE + 2
// gives 3.
int FieldFormulaValue_Arithmetic(uint32_t op, FieldFormulaValue* left, FieldFormulaValue* right) {
  if (!left || !right) return VK_ERR_INVALID_PARAMETER;
  if (ffvd::ApplyErrorRule(left, right, true)) return VK_SUCCESS;
  ffvd::BooleanToNumber(left);
  ffvd::BooleanToNumber(right);
  const double a = left->number;
  const double b = right->number;
  double r = 0;
  switch (op) {
    case 6: r = std::pow(a, b); break;
    case 7: r = a * b; break;
    case 8:
      // Also catches -0.0 and a FALSE divisor, which has become 0 by now.
      if (b == 0) {
        FieldFormulaValue_SetError(left, "#DIV/0!");
        return VK_SUCCESS;
      }
      r = a / b;
      break;
    case 9: r = a + b; break;
    case 10: r = a - b; break;
    default: return VK_ERR_INVALID_PARAMETER;
  }
  left->kind = kFieldFormulaNumber;
  left->number = r;
  return VK_SUCCESS;
}

int FieldFormulaValue_Concatenate(FieldFormulaValue* left, FieldFormulaValue* right) {
  if (!left || !right) return VK_ERR_INVALID_PARAMETER;
  if (ffvd::ApplyErrorRule(left, right, false)) return VK_SUCCESS;
  ffvd::ToTextForm(left);
  ffvd::ToTextForm(right);
  // Needed for an Empty left, whose kind ToTextForm does not change.
  left->kind = kFieldFormulaText;
  const int32_t rlen = ffvd::TextLength(*right);
  if (rlen <= 0) return VK_SUCCESS;  // left keeps its own text
  const int32_t llen = ffvd::TextLength(*left) < 0 ? 0 : ffvd::TextLength(*left);
  // Added in 64 bits because two int32_t lengths can overflow; the limit leaves room for the
  // terminator.
  if (static_cast<int64_t>(llen) + rlen > 0x7ffffffe) {
    left->text.Clear();
    return VK_SUCCESS;
  }
  // The extra byte is the terminator that strcmp in Compare depends on. It is never written, so it
  // relies on zeroed memory. "ab" & 3 takes 2 + 1 + 1 bytes and yields "ab3".
  char* joined = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(llen) + rlen + 1, 1, VK_SRC));
  if (!joined) {
    left->text.Clear();
    return VK_SUCCESS;
  }
  if (llen) std::memcpy(joined, left->text.text, static_cast<size_t>(llen));
  std::memcpy(joined + llen, right->text.text, static_cast<size_t>(rlen));
  // Left's old text may go only now, after it has been copied; left then owns joined.
  left->text.Clear();
  left->text.text = joined;
  left->text.length = llen + rlen;
  return VK_SUCCESS;
}

int FieldFormulaValue_Compare(uint32_t op, FieldFormulaValue* left, FieldFormulaValue* right) {
  if (!left || !right || op < 12 || op > 17) return VK_ERR_INVALID_PARAMETER;
  // Tested before the error rule, so an Empty operand gives FALSE for all six operators, even
  // against an error or another Empty.
  if (left->kind == kFieldFormulaEmpty || right->kind == kFieldFormulaEmpty) {
    left->kind = kFieldFormulaBoolean;
    left->boolean = 0;
    return VK_SUCCESS;
  }
  if (ffvd::ApplyErrorRule(left, right, false)) return VK_SUCCESS;
  const bool lt = left->kind == kFieldFormulaText;
  const bool rt = right->kind == kFieldFormulaText;
  int order = 0;  // -1 left below right, 0 equal, 1 above
  bool unordered = false;
  bool sameKind = true;
  if (lt && rt) {
    const int32_t ll = ffvd::TextLength(*left);
    const int32_t rl = ffvd::TextLength(*right);
    // Two missing texts are equal, but a missing text and an empty one are not.
    const bool equal = (!left->text.text && !right->text.text) ||
                       (left->text.text && right->text.text && std::strcmp(left->text.text, right->text.text) == 0);
    if (op == 12 || op == 17) {
      order = equal ? 0 : 1;
    } else {
      order = ll < rl ? -1 : (ll > rl ? 1 : 0);
    }
  } else if (lt || rt) {
    sameKind = false;
    // A number is below a text, a text below a boolean.
    const FieldFormulaValue* other = lt ? right : left;
    const bool textHigh = other->kind != kFieldFormulaBoolean;
    // For "a" > 5, lt and textHigh are both true, so order is 1 and the outcome TRUE. For "a" >
    // TRUE, textHigh is false and order is -1.
    order = (lt == textHigh) ? 1 : -1;
  } else {
    ffvd::BooleanToNumber(left);
    ffvd::BooleanToNumber(right);
    const double a = left->number;
    const double b = right->number;
    if (std::isnan(a) || std::isnan(b))
      unordered = true;
    else
      order = a < b ? -1 : (a > b ? 1 : 0);
  }
  bool outcome = false;
  if (unordered) {
    // NaN equals nothing and has no order, so only "<>" holds.
    outcome = op == 17;
  } else if (!sameKind && (op == 12 || op == 17)) {
    outcome = op == 17;
  } else {
    switch (op) {
      case 12: outcome = order == 0; break;
      case 13: outcome = order > 0; break;
      case 14: outcome = order >= 0; break;
      case 15: outcome = order < 0; break;
      case 16: outcome = order <= 0; break;
      // Only 17 gets here, as the range of op was checked on entry.
      default: outcome = order != 0; break;
    }
  }
  left->kind = kFieldFormulaBoolean;
  left->boolean = outcome ? 1 : 0;
  return VK_SUCCESS;
}

// Errors and Empty pass through untouched. A boolean becomes a number first, so TRUE with op 5
// gives 0.01 and with op 4 gives -1.
int FieldFormulaValue_ApplyUnary(uint32_t op, FieldFormulaValue* value) {
  if (!value || (op != 4 && op != 5)) return VK_ERR_INVALID_PARAMETER;
  switch (value->kind) {
    case kFieldFormulaError:
    case kFieldFormulaEmpty:
      return VK_SUCCESS;
    case kFieldFormulaBoolean:
    case kFieldFormulaNumber:
      ffvd::BooleanToNumber(value);
      value->number = op == 4 ? -value->number : value->number / 100.0;
      return VK_SUCCESS;
    // Text lands here as well: it is not parsed as a number, so "5" gives "#VALUE!".
    default:
      FieldFormulaValue_SetError(value, "#VALUE!");
      return VK_SUCCESS;
  }
}
