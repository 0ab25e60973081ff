// Postfix ordering and evaluation of token lists, and the replay of compiled
// formulas, which ends in the same evaluation.
#include <iterator>
#include <new>
#include <vector>

#include "FormulaEvaluator.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

// Reorders the list in place with an operator stack. Operands keep their nodes and order, while
// each operator is taken out and put back after its last operand. For 1 + 2 * 3 the stack holds +
// and then *, and the list ends as 1 2 3 * +. An error return leaves the list partly reordered, so
// it can't be evaluated or passed in again.
int FormulaEvaluator::ToPostfix(FormulaTokenList* list) {
  using Iter = FormulaTokenList::Nodes::iterator;
  std::vector<uint8_t> stack;
  // Marks the last operand or operator already in its postfix place. It and the loop iterator are
  // kept across erase and emplace, so nodes must be a container whose iterators survive changes
  // elsewhere in it.
  Iter insertion = list->nodes.end();
  bool placed = false;
  auto putBack = [&](uint8_t op) -> bool {
    // An operator that comes due before any operand was seen has nothing to work on, as in an
    // empty pair of brackets around a sign.
    if (!placed) return false;
    Iter next = std::next(insertion);
    Iter made = list->nodes.emplace(next);
    made->kind = kTokenOperator;
    made->op = op;
    // The mark moves to the new node, so several operators popped in a row land in pop order and
    // not reversed.
    insertion = made;
    return true;
  };
  for (Iter it = list->nodes.begin(); it != list->nodes.end();) {
    if (it->kind == kTokenInvalid || it->kind == kTokenSubExpression) return VK_ERR_INVALID_PARAMETER;
    if (it->kind != kTokenOperator) {
      insertion = it;
      placed = true;
      ++it;
      continue;
    }
    uint8_t op = it->op;
    it = list->nodes.erase(it);
    // Checked before op goes on the stack, because operatorRank is indexed with stacked codes
    // later.
    if (op == ExcelOperator::kNone || op > ExcelOperator::kNotEqual) return VK_ERR_INVALID_PARAMETER;
    if (op == ExcelOperator::kOpen) {
      stack.push_back(op);
      continue;
    }
    if (op == ExcelOperator::kClose) {
      for (;;) {
        if (stack.empty()) return VK_ERR_INVALID_PARAMETER;
        uint8_t t = stack.back();
        stack.pop_back();
        // The opening bracket is dropped here and not put back: postfix order makes brackets
        // needless. Running out of stack before finding one means an unmatched closing bracket.
        if (t == ExcelOperator::kOpen) break;
        if (!putBack(t)) return VK_ERR_INVALID_PARAMETER;
      }
      continue;
    }
    // An open bracket acts as the floor of the stack: operators outside it wait until it is
    // closed.
    while (!stack.empty() && stack.back() != ExcelOperator::kOpen) {
      uint8_t t = stack.back();
      const OperatorRank& rt = operatorRank[t];
      const OperatorRank& rc = operatorRank[op];
      // A smaller precedence number binds tighter. At equal rank, associativity 1 pops the earlier
      // operator first, so with such an operator 9 - 4 - 2 becomes 9 4 - 2 - and gives 3, not 7.
      if (rt.precedence < rc.precedence || (rt.precedence == rc.precedence && rt.associativity == 1)) {
        stack.pop_back();
        if (!putBack(t)) return VK_ERR_INVALID_PARAMETER;
      } else {
        break;
      }
    }
    stack.push_back(op);
  }
  // The input is used up, so the operators still waiting go to the end of the list, the top of the
  // stack first. An open bracket found here was never closed.
  while (!stack.empty()) {
    uint8_t t = stack.back();
    stack.pop_back();
    if (t == ExcelOperator::kOpen) return VK_ERR_INVALID_PARAMETER;
    list->nodes.emplace_back();
    list->nodes.back().kind = kTokenOperator;
    list->nodes.back().op = t;
  }
  return 1;
}

// Entry for a list the caller gives up: evaluation rewrites its nodes. Exceptions are turned into
// status codes here, so callers have just the return value to check.
int FormulaEvaluator::EvalPostfix(FormulaWorkbook* workbook, FormulaTokenList* list, const FormulaCell& cell,
                                  FormulaValue* result) {
  try {
    return EvalPostfixDepth(workbook, list, cell, result, 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// An unresolved name is an ordinary outcome, reported with status 1 and the unresolved kind. A
// name with neither text nor that mark is an error.
int FormulaEvaluator::EvaluateNameToken(FormulaWorkbook* workbook, const char* name, const FormulaCell& cell,
                                        FormulaValue* result) {
  bool unresolved = false;
  const char* text = LookupName(workbook, name, &unresolved);
  if (unresolved) {
    FormulaValue_Clear(result);
    result->kind = kFormulaUnresolved;
    return 1;
  }
  if (!text) return VK_ERR_INVALID_PARAMETER;
  return EvaluateName(workbook, name, text, cell, result);
}

// Evaluates in place, with the list itself as the stack: everything before the iterator is already
// a plain value. For 1 2 3 * + the list shrinks to 1 6 + and then to 7. Names, references, calls
// and sublists are first replaced by their values through ReplayItem.
int FormulaEvaluator::EvalPostfixDepth(FormulaWorkbook* workbook, FormulaTokenList* list, const FormulaCell& cell,
                                       FormulaValue* result, int depth) {
  using Iter = FormulaTokenList::Nodes::iterator;
  if (list->Empty()) return VK_ERR_INVALID_PARAMETER;
  if (depth > kFormulaMaxListDepth) return VK_ERR_INVALID_PARAMETER;
  for (Iter it = list->nodes.begin(); it != list->nodes.end();) {
    FormulaToken& token = *it;
    int status = 1;
    switch (token.kind) {
      case kTokenValue:
        ++it;
        continue;
      case kTokenOperator: {
        // Copied out because token refers to the node that is erased three lines on.
        uint8_t op = token.op;
        if (it == list->nodes.begin()) return VK_ERR_INVALID_PARAMETER;
        Iter right = std::prev(it);
        list->nodes.erase(it);
        if (right->kind != kTokenValue) return VK_ERR_INVALID_PARAMETER;
        if (op == ExcelOperator::kNegate || op == ExcelOperator::kPercent) {
          ApplyUnary(op, &right->value);
          // The unary result stays in the operand's node, so the walk goes on right behind it.
          it = std::next(right);
          continue;
        }
        if (right == list->nodes.begin()) return VK_ERR_INVALID_PARAMETER;
        Iter left = std::prev(right);
        if (left->kind != kTokenValue) return VK_ERR_INVALID_PARAMETER;
        status = ApplyOperator(workbook, op, &left->value, &right->value, cell);
        if (status != 1) return status;
        // ApplyOperator leaves its result in the left operand, so the right node can go.
        list->nodes.erase(right);
        it = std::next(left);
        continue;
      }
      case kTokenSubExpression:
      case kTokenCall:
      case kTokenCellRef:
      case kTokenName: {
        // A compiled item: its value replaces it.
        FormulaValue temp;
        // ReplayItem reads the token's own reference or name while it writes its output, so the
        // value is built apart and moved in afterwards. The status is tested after the switch,
        // once the temporary, the children and the call record are released.
        FormulaValue_Reset(&temp);
        status = ReplayItem(workbook, token, cell, &temp, depth + 1);
        FormulaValue_Move(&token.value, &temp);
        FormulaValue_FreeTexts(&temp);
        FormulaValueList_Free(&token.children);
        FormulaArray_Free(__LINE__, __FILE__, token.call);
        token.call = nullptr;
        break;
      }
      default:
        return VK_ERR_INVALID_PARAMETER;
    }
    if (status != 1) return status;
    token.kind = kTokenValue;
    if (token.value.kind == kFormulaUnresolved) {
      // As in a live evaluation, an unresolved operand ends the formula.
      FormulaValue_Clear(result);
      result->kind = kFormulaUnresolved;
      return 1;
    }
    ++it;
  }
  // Values left over without an operator to join them, such as 1 2, give 0, which is neither
  // success nor one of the error codes. A value moved out below ends the list's use, and it is
  // emptied.
  if (list->Count() != 1 || list->nodes.front().kind != kTokenValue) return 0;
  FormulaValue_Move(result, &list->nodes.front().value);
  FormulaValueList_Free(list);
  return 1;
}

// Picks the handler by the order of the operator codes: codes after kIntersect up to kSubtract are
// arithmetic, and whatever is not concatenation after that is a comparison. Renumbering them
// changes this dispatch. The result goes to left. Callers deal with negate and percent beforehand
// through ApplyUnary.
int FormulaEvaluator::ApplyOperator(FormulaWorkbook* workbook, uint8_t op, FormulaValue* left, FormulaValue* right,
                                    const FormulaCell& cell) {
  if (op < ExcelOperator::kIntersect || op > ExcelOperator::kNotEqual) return VK_ERR_INVALID_PARAMETER;
  if (op == ExcelOperator::kIntersect) return Intersect(workbook, left, right, cell);
  if (op <= ExcelOperator::kSubtract) return ApplyArithmetic(op, left, right);
  if (op == ExcelOperator::kConcat) return ApplyConcat(left, right);
  return ApplyComparison(op, left, right);
}

namespace formula_postfix_detail {

// Operand values of one replayed list, freed on every way out.
struct ReplayStack {
  std::vector<FormulaValue> values;
  ReplayStack() { values.reserve(16); }
  // Also runs over a value that ReplayList has moved out, so FormulaValue_Move must leave its
  // source in a state that can still be freed.
  ~ReplayStack() {
    for (FormulaValue& v : values) FormulaValue_FreeTexts(&v);
  }
  // The pointer holds until the next Push, which may move the vector's storage. ReplayItem can
  // write through it because nested lists use a stack of their own.
  FormulaValue* Push() {
    values.emplace_back();
    FormulaValue_Reset(&values.back());
    return &values.back();
  }
  void Pop() {
    FormulaValue_FreeTexts(&values.back());
    values.pop_back();
  }
};

}  // namespace formula_postfix_detail

// Writes to out and leaves the item untouched, so one compiled token can be replayed for many
// cells. Operators fall to the default and are refused, since they have no value by themselves.
// Callers pass depth already raised by one.
int FormulaEvaluator::ReplayItem(FormulaWorkbook* workbook, const FormulaToken& item, const FormulaCell& cell,
                                 FormulaValue* out, int depth) {
  switch (item.kind) {
    case kTokenValue:
      FormulaValue_CopyInto(out, item.value);
      return 1;
    case kTokenSubExpression:
      return ReplayList(workbook, item.children, cell, out, depth);
    case kTokenCall:
      return item.call ? ReplayRecord(workbook, *item.call, cell, out, depth) : VK_ERR_INVALID_PARAMETER;
    case kTokenCellRef:
      // The reference stays with the value, so an intersection after it
      // sees the cell as in a live evaluation.
      FormulaValue_CopyInto(out, item.value);
      return ResolveCellRef(workbook, cell, out);
    case kTokenName:
      // A name starts its own replay at depth 0, so this recursion is bounded by the name chain in
      // EvaluateName and not by depth.
      return item.value.name ? EvaluateNameToken(workbook, item.value.name, cell, out) : VK_ERR_INVALID_PARAMETER;
    default:
      return VK_ERR_INVALID_PARAMETER;
  }
}

// Same evaluation as EvalPostfixDepth, but on a separate value stack, so the compiled list stays
// reusable. For 1 2 3 * + the stack goes from 1, 2, 3 to 1, 6 and then 7.
int FormulaEvaluator::ReplayList(FormulaWorkbook* workbook, const FormulaTokenList& list, const FormulaCell& cell,
                                 FormulaValue* result, int depth) {
  if (list.Empty() || depth > kFormulaMaxListDepth) return VK_ERR_INVALID_PARAMETER;
  formula_postfix_detail::ReplayStack stack;
  for (const FormulaToken& token : list.nodes) {
    int status = 1;
    switch (token.kind) {
      case kTokenOperator: {
        size_t n = stack.values.size();
        if (n == 0) return VK_ERR_INVALID_PARAMETER;
        if (token.op == ExcelOperator::kNegate || token.op == ExcelOperator::kPercent) {
          ApplyUnary(token.op, &stack.values[n - 1]);
          continue;
        }
        if (n < 2) return VK_ERR_INVALID_PARAMETER;
        status = ApplyOperator(workbook, token.op, &stack.values[n - 2], &stack.values[n - 1], cell);
        if (status != 1) return status;
        // Drops the right operand. The left one below it now holds the result and is the new top.
        stack.Pop();
        continue;
      }
      default:
        status = ReplayItem(workbook, token, cell, stack.Push(), depth + 1);
        break;
    }
    if (status != 1) return status;
    if (stack.values.back().kind == kFormulaUnresolved) {
      // As in a live evaluation, an unresolved operand ends the formula.
      FormulaValue_Clear(result);
      result->kind = kFormulaUnresolved;
      return 1;
    }
  }
  if (stack.values.size() != 1) return 0;
  FormulaValue_Move(result, &stack.values.back());
  return 1;
}

// Evaluates each token of the record as one argument into a fresh FormulaArgs, then calls the
// function. The record is kept as it was for the next replay.
int FormulaEvaluator::ReplayRecord(FormulaWorkbook* workbook, const FormulaArgs& record, const FormulaCell& cell,
                                   FormulaValue* result, int depth) {
  if (depth > kFormulaMaxListDepth) return VK_ERR_INVALID_PARAMETER;
  FormulaArgs call;
  call.functionId = record.functionId;
  for (const FormulaToken& item : record.tokens.nodes) {
    call.args.values.emplace_back();
    FormulaValue* arg = &call.args.values.back();
    FormulaValue_Reset(arg);
    // The count is kept by hand beside the container and must rise with each value added.
    ++call.args.count;
    int status = ReplayItem(workbook, item, cell, arg, depth + 1);
    if (status != 1) return status;
    // The first unresolved argument ends the call, so later arguments are not evaluated and the
    // function is not run.
    if (arg->kind == kFormulaUnresolved) {
      FormulaValue_Clear(result);
      result->kind = kFormulaUnresolved;
      return 1;
    }
  }
  // A group is no real function: its single argument is the result, reference included, which lets
  // an intersection still see the range.
  if (call.functionId == ExcelFunction::kGroup) {
    if (call.args.count != 1) return VK_ERR_INVALID_PARAMETER;
    FormulaValue_Move(result, &call.args.values.front());
    return 1;
  }
  return CallFunction(workbook, &call, cell, result);
}

int FormulaEvaluator::EvalCompiled(FormulaWorkbook* workbook, const FormulaTokenList& compiled, const FormulaCell& cell,
                                   FormulaValue* result) {
  if (!workbook || !result) return VK_ERR_INVALID_PARAMETER;
  if (compiled.Empty()) return VK_ERR_INVALID_PARAMETER;
  try {
    // The compiled list is only read: each replay works on its own values.
    FormulaValue_Clear(result);
    int status = ReplayList(workbook, compiled, cell, result, 0);
    // Name and reference serve the operators during the replay. The finished value goes out
    // without them.
    V_LocalFree(result->name, __LINE__, __FILE__);
    result->name = nullptr;
    FormulaRef_Clear(&result->ref);
    // Takes in 0 and the circle status 2 as well as error codes: the caller gets an unresolved
    // value together with the status.
    if (status != 1) {
      FormulaValue_Clear(result);
      result->kind = kFormulaUnresolved;
    }
    return status;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// Replays one call by itself. Unlike EvalCompiled it leaves the name and reference on the result.
int FormulaEvaluator::ReplayCall(FormulaWorkbook* workbook, FormulaArgs* record, const FormulaCell& cell,
                                 FormulaValue* result) {
  if (!record || !result) return VK_ERR_INVALID_PARAMETER;
  try {
    return ReplayRecord(workbook, *record, cell, result, 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

}  // namespace VuviVodurezeduzov
