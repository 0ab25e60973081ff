// Arithmetic, concatenation, comparison and the unary operators. Each works
// in place on the left operand; errors are values, the status is always 1.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FormulaEvaluator.h"
#include "vkkrn_memory.h"

namespace VuviVodurezeduzov {

namespace formula_operators_detail {

bool ArithmeticKind(uint8_t kind) {
  return kind == kFormulaNone || kind == kFormulaEmpty || kind == kFormulaNumber || kind == kFormulaBoolean;
}

// Left operand not accepted: a left error passes on, else the right error,
// else "#VALUE!".
void ErrorStep(FormulaValue* left, const FormulaValue* right) {
  if (left->kind == kFormulaError) return;
  if (right->kind == kFormulaError && right->text.text) {
    char* copy = Formula_StrDup(right->text.text);
    FormulaRef_Clear(&left->ref);
    left->kind = kFormulaError;
    V_LocalFree(left->text.text, __LINE__, __FILE__);
    left->text.text = copy;
    left->text.length = copy ? static_cast<int32_t>(std::strlen(copy)) : -1;
    return;
  }
  FormulaValue_SetError(left, "#VALUE!");
}

void BooleanToNumber(FormulaValue* v) {
  if (v->kind == kFormulaBoolean) {
    v->number = v->boolean ? 1.0 : 0.0;
    v->kind = kFormulaNumber;
  }
}

// General form of a number: at most 15 significant digits, no trailing zeros.
void PrintGeneral(double number, char* buffer, size_t size) {
  if (number == 0.0 || std::isnan(number)) {
    std::snprintf(buffer, size, number == 0.0 ? "0" : "#NUM!");
    return;
  }
  std::snprintf(buffer, size, "%.15G", number);
}

// The text an operand contributes to a concatenation.
void OperandText(FormulaValue* v) {
  char buffer[40];
  switch (v->kind) {
    case kFormulaNumber:
      PrintGeneral(v->number, buffer, sizeof(buffer));
      ChartString::Set(&v->text, buffer);
      break;
    case kFormulaBoolean:
      ChartString::Set(&v->text, v->boolean ? "TRUE" : "FALSE");
      break;
    case kFormulaEmpty:
      ChartString::Free(&v->text);
      break;
    default:
      break;
  }
}

bool Ordered(uint8_t op, int order) {
  switch (op) {
    case FormulaEvaluator::ExcelOperator::kEqual: return order == 0;
    case FormulaEvaluator::ExcelOperator::kNotEqual: return order != 0;
    case FormulaEvaluator::ExcelOperator::kGreater: return order > 0;
    case FormulaEvaluator::ExcelOperator::kGreaterEqual: return order >= 0;
    case FormulaEvaluator::ExcelOperator::kLess: return order < 0;
    case FormulaEvaluator::ExcelOperator::kLessEqual: return order <= 0;
    default: return false;
  }
}

// The steps concatenation and comparison share before their own: true when
// the left operand already holds the answer.
bool TextOperandsRefused(uint8_t shiftMode, FormulaValue* left, FormulaValue* right) {
  if (shiftMode == 1 && (left->kind == kFormulaUnresolved || right->kind == kFormulaUnresolved)) {
    left->kind = kFormulaUnresolved;
    return true;
  }
  if (left->kind == kFormulaUnresolved || left->kind == kFormulaRange || left->kind == kFormulaError ||
      right->kind == kFormulaUnresolved || right->kind == kFormulaRange || right->kind == kFormulaError) {
    ErrorStep(left, right);
    return true;
  }
  return false;
}

}  // namespace formula_operators_detail

int FormulaEvaluator::ApplyArithmetic(uint8_t op, FormulaValue* left, FormulaValue* right) {
  namespace d = formula_operators_detail;
  if (shiftMode == 1 && (left->kind == kFormulaUnresolved || right->kind == kFormulaUnresolved)) {
    left->kind = kFormulaUnresolved;
    return 1;
  }
  if (!d::ArithmeticKind(left->kind) || !d::ArithmeticKind(right->kind)) {
    d::ErrorStep(left, right);
    return 1;
  }
  d::BooleanToNumber(left);
  d::BooleanToNumber(right);
  double a = left->number, b = right->number;
  FormulaRef_Clear(&left->ref);
  left->kind = kFormulaNumber;
  switch (op) {
    case ExcelOperator::kPower: left->number = std::pow(a, b); break;
    case ExcelOperator::kMultiply: left->number = a * b; break;
    case ExcelOperator::kDivide:
      if (b == 0.0) {
        FormulaValue_SetError(left, "#DIV/0!");
        return 1;
      }
      left->number = a / b;
      break;
    case ExcelOperator::kAdd: left->number = a + b; break;
    default: left->number = a - b; break;
  }
  // No cell holds an infinity or a NaN: an overflow or a root of a negative
  // number is the spreadsheet error.
  if (!std::isfinite(left->number)) FormulaValue_SetError(left, "#NUM!");
  return 1;
}

int FormulaEvaluator::ApplyConcat(FormulaValue* left, FormulaValue* right) {
  namespace d = formula_operators_detail;
  if (d::TextOperandsRefused(shiftMode, left, right)) return 1;
  d::OperandText(left);
  d::OperandText(right);
  FormulaRef_Clear(&left->ref);
  left->kind = kFormulaText;
  if (!left->text.text) ChartString::Set(&left->text, "");
  ChartString::Append(&left->text, right->text.text);
  return 1;
}

int FormulaEvaluator::ApplyComparison(uint8_t op, FormulaValue* left, FormulaValue* right) {
  namespace d = formula_operators_detail;
  if (d::TextOperandsRefused(shiftMode, left, right)) return 1;
  // An empty operand takes the other side's type.
  for (int side = 0; side < 2; ++side) {
    FormulaValue* v = side ? right : left;
    FormulaValue* other = side ? left : right;
    if (v->kind != kFormulaEmpty) continue;
    if (other->kind == kFormulaText) {
      ChartString::Set(&v->text, "");
      v->kind = kFormulaText;
    } else {
      v->number = 0.0;
      v->kind = kFormulaNumber;
    }
  }
  bool truth;
  uint8_t lk = left->kind, rk = right->kind;
  if (lk == kFormulaText && rk == kFormulaText) {
    // Texts compare without letter case, byte by byte.
    char* a = Str_DupLower(left->text.text);
    char* b = Str_DupLower(right->text.text);
    int order = XlsxCompareText(a ? a : "", b ? b : "");
    V_LocalFree(a, __LINE__, __FILE__);
    V_LocalFree(b, __LINE__, __FILE__);
    truth = d::Ordered(op, order < 0 ? -1 : (order > 0 ? 1 : 0));
  } else if (lk == kFormulaText || rk == kFormulaText) {
    // Numbers order before texts, texts before booleans.
    bool leftText = (lk == kFormulaText);
    uint8_t otherKind = leftText ? rk : lk;
    int order;  // of the left operand against the right
    if (otherKind == kFormulaBoolean)
      order = leftText ? -1 : 1;
    else
      order = leftText ? 1 : -1;
    truth = d::Ordered(op, order);
  } else {
    d::BooleanToNumber(left);
    d::BooleanToNumber(right);
    double a = left->number, b = right->number;
    if (std::isnan(a) || std::isnan(b))
      truth = (op == ExcelOperator::kNotEqual);
    else
      truth = d::Ordered(op, a < b ? -1 : (a > b ? 1 : 0));
  }
  FormulaRef_Clear(&left->ref);
  left->kind = kFormulaBoolean;
  left->boolean = truth ? 1 : 0;
  return 1;
}

int FormulaEvaluator::ApplyUnary(uint8_t op, FormulaValue* operand) {
  switch (operand->kind) {
    case kFormulaUnresolved:
    case kFormulaRange:
    case kFormulaText:
      FormulaValue_SetError(operand, "#VALUE!");
      return 1;
    case kFormulaBoolean:
      formula_operators_detail::BooleanToNumber(operand);
      break;
    case kFormulaNumber:
      break;
    default:
      return 1;
  }
  FormulaRef_Clear(&operand->ref);
  if (op == ExcelOperator::kNegate)
    operand->number = -operand->number;
  else
    operand->number /= 100.0;
  return 1;
}

}  // namespace VuviVodurezeduzov
