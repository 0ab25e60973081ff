// Scanning of field formula texts and evaluation of their token lists.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Turns a formula text into a value in two stages: a scanner splits the text into token lists, and
// a postfix pass reduces one list to one value. Evaluate reads from left to right; a function call
// gets a token list of its own, while a parenthesis group puts its brackets as operators into the
// list around it. A comma or closing bracket of a call reduces that call's list to an argument,
// and the closing bracket then runs CallFunction and parks the result as the pending value.
// Tokens, calls and holders own their values. The three name tables must be filled first, because
// operators, functions and error names are looked up there.
FieldFormulaToken::FieldFormulaToken(FieldFormulaToken&& other) noexcept
    : kind(other.kind),
      operand(std::exchange(other.operand, nullptr)),
      value(std::exchange(other.value, nullptr)),
      op(other.op) {}

FieldFormulaToken& FieldFormulaToken::operator=(FieldFormulaToken&& other) noexcept {
  // Without this test a self-move would free the operand and value and then store the freed
  // pointers again.
  if (this != &other) {
    DrawObjs_FreeTextObject(VK_SRC, operand);
    FieldFormulaValue_Delete(value);
    kind = other.kind;
    operand = std::exchange(other.operand, nullptr);
    value = std::exchange(other.value, nullptr);
    // The operator is borrowed from the operator table, so it is copied as a pointer and not freed
    // with the token.
    op = other.op;
  }
  return *this;
}

FieldFormulaToken::~FieldFormulaToken() {
  DrawObjs_FreeTextObject(VK_SRC, operand);
  FieldFormulaValue_Delete(value);
}

// Arguments are raw owned pointers and need this loop; the tokens free themselves with their
// vector.
FieldFormulaCall::~FieldFormulaCall() {
  for (FieldFormulaValue* a : arguments) FieldFormulaValue_Delete(a);
}

namespace fieldformula_evaluate_detail {

constexpr int kCallResourceKind = 4;

// Signs and the exponent letter count too, so this tests the character set and not the form of a
// number.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// True for zero bytes as well, so a caller for which empty text is not the number 0 must test the
// length first.
bool AllNumberChars(const char* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!IsNumberChar(s[i])) return false;
  return true;
}

// strtod of the longest valid prefix of counted bytes (0 when none).
double ParseNumber(const char* s, int32_t n) { return n > 0 ? std::strtod(s, nullptr) : 0.0; }

// The word must be given in capitals, since only the bytes of s are folded: "True" matches "TRUE".
// Comparing lengths first keeps the loop inside both texts.
bool EqualsUpper(const char* s, int32_t n, const char* word) {
  const size_t w = std::strlen(word);
  if (static_cast<size_t>(n) != w) return false;
  for (int32_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// A cell reference or range: such operands are not resolved in documents.
bool IsCellReference(const char* s, int32_t n) {
  // What stands up to the first exclamation mark is a sheet name and is skipped: Sheet1!B2 is
  // judged by B2.
  int32_t start = 0;
  for (int32_t i = 0; i < n; ++i)
    if (s[i] == '!') {
      start = i + 1;
      break;
    }
  bool dollar = false, letter = false, digitOrColon = false;
  for (int32_t i = start; i < n; ++i) {
    const char c = s[i];
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
    // separately.
    if (std::strchr("\"!'()*+/<=>_", c) && c != '\0') return false;
    if (c == '$') dollar = true;
    if (c >= 'A' && c <= 'Z') letter = true;
    if ((c >= '1' && c <= '9') || c == ':') digitOrColon = true;
  }
  // One dollar sign is enough; otherwise a capital and a digit from 1 to 9 or a colon must both
  // occur. B2 passes through B and 2, while b2 has no capital and fails.
  return dollar || (letter && digitOrColon);
}

FieldFormulaValue* NewValue() { return FieldFormulaValue_New(VK_SRC); }

// Sole owner of one value during a step that can fail. Take hands the value over and leaves null,
// so the destructor does not free what now belongs to a token or a caller.
struct ValueHolder {
  FieldFormulaValue* value = nullptr;
  ValueHolder() = default;
  explicit ValueHolder(FieldFormulaValue* v) : value(v) {}
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;
  ~ValueHolder() { FieldFormulaValue_Delete(value); }
  FieldFormulaValue* Take() { return std::exchange(value, nullptr); }
  void Reset(FieldFormulaValue* v) {
    FieldFormulaValue_Delete(value);
    value = v;
  }
};

// Content of a string literal as a value; null when memory runs out.
FieldFormulaValue* ConvertLiteral(const char* s, int32_t n, bool escapes) {
  FieldFormulaValue* v = NewValue();
  if (!v) return nullptr;
  // This has to come before the number test, which accepts zero bytes and would turn "" into the
  // number 0.
  if (n == 0) {
    v->kind = kFieldFormulaText;
    v->text.Clear();
    return v;
  }
  // Quoted digits become a number, so "12" takes part in arithmetic as 12.
  if (AllNumberChars(s, n)) {
    // ParseNumber passes no length on to strtod, so the counted bytes get a text of their own
    // first.
    DrawObjsText copy{nullptr, -1};
    if (copy.SetBytes(s, n) != VK_SUCCESS) {
      FieldFormulaValue_Delete(v);
      return nullptr;
    }
    v->kind = kFieldFormulaNumber;
    v->number = ParseNumber(copy.text, n);
    copy.Clear();
    return v;
  }
  if (EqualsUpper(s, n, "TRUE") || EqualsUpper(s, n, "FALSE")) {
    v->kind = kFieldFormulaBoolean;
    // The whole word has been matched already, so its first letter tells TRUE from FALSE.
    v->boolean = s[0] == 't' || s[0] == 'T';
    return v;
  }
  v->kind = kFieldFormulaText;
  int status = v->text.SetBytes(s, n);
  if (status == VK_SUCCESS && escapes) {
    DrawObjsText unescaped{nullptr, -1};
    status = v->text.ReplaceAll("\"\"", "\"", &unescaped);
    v->text.Clear();
    v->text = unescaped;
  }
  // Every failed step ends here, and null tells the caller that the literal could not be made.
  if (status != VK_SUCCESS) {
    FieldFormulaValue_Delete(v);
    return nullptr;
  }
  return v;
}

// Pairs the creation of a call with its entry in the resource tracker. Calls must be freed through
// Delete, as a plain delete would leave the entry behind.
struct CallRecord {
  FieldFormulaCall* call = nullptr;
  static FieldFormulaCall* New(uint32_t id) {
    auto* call = new (std::nothrow) FieldFormulaCall();
    if (!call) return nullptr;
    call->id = id;
    V_ResourceAdd(kCallResourceKind, call, VK_SRC);
    return call;
  }
  static void Delete(FieldFormulaCall* call) {
    if (!call) return;
    V_ResourceRemove(kCallResourceKind, call, VK_SRC);
    delete call;
  }
};

// State of one Evaluate call: everything it makes is freed with it.
struct ScanState {
  // Tokens outside function calls, including the brackets and contents of parenthesis groups
  // there.
  FieldFormulaTokenList top;
  // The innermost open call or group, null at top level. The ones around it wait in stack,
  // outermost first.
  FieldFormulaCall* current = nullptr;
  std::vector<FieldFormulaCall*> stack;
  // Where the scanner appends. It points at top or into the tokens of an open call, so it must be
  // set anew once that call is deleted.
  FieldFormulaTokenList* list = &top;
  // Result of the function call closed last, not yet in a token list. The next operator, comma,
  // closing bracket or the end of the text takes it up.
  ValueHolder pending;

  ScanState() { stack.reserve(20); }
  ScanState(const ScanState&) = delete;
  ScanState& operator=(const ScanState&) = delete;
  ~ScanState() {
    CallRecord::Delete(current);
    for (FieldFormulaCall* c : stack) CallRecord::Delete(c);
  }

  void Push(FieldFormulaCall* call) {
    if (current) {
      stack.push_back(current);
    }
    current = call;
  }

  // Deletes the current record with its tokens. After a function call, list dangles until
  // InnermostList is assigned to it; a group keeps no tokens, so list stays valid there.
  void Pop() {
    CallRecord::Delete(current);
    current = nullptr;
    if (!stack.empty()) {
      current = stack.back();
      stack.pop_back();
    }
  }

  // The innermost open function call's token list, or the top-level list.
  FieldFormulaTokenList* InnermostList() {
    // Groups have id 1 and are passed over, because their tokens go to the enclosing list. In
    // SUM((ABS(1))) the closed ABS leaves the group current, and the search goes on to the list of
    // SUM.
    if (current && current->id != 1) return &current->tokens;
    for (size_t i = stack.size(); i-- > 0;)
      if (stack[i]->id != 1) return &stack[i]->tokens;
    return &top;
  }
};

// Takes ownership of value. The local token holds it before the list grows, so a failed allocation
// frees it.
void AppendValue(FieldFormulaTokenList* list, FieldFormulaValue* value) {
  FieldFormulaToken token;
  token.kind = FieldFormulaToken::kValue;
  token.value = value;
  list->push_back(std::move(token));
}

void AppendOperator(FieldFormulaTokenList* list, const FieldFormulaOperator* op) {
  FieldFormulaToken token;
  token.kind = FieldFormulaToken::kOperator;
  token.op = op;
  list->push_back(std::move(token));
}

// Output position of the postfix pass: a value or an operator.
struct PostfixSlot {
  // A slot holds a value or an operator; once its value has been used by a later operator, it
  // holds neither.
  FieldFormulaValue* value;
  const FieldFormulaOperator* op;
  int32_t previous;  // nearest occupied position before, -1 for none
};

// Frees the values still in their slots when the pass ends, whether it succeeded or returned
// early.
struct PostfixOutput {
  std::vector<PostfixSlot> slots;
  PostfixOutput() = default;
  PostfixOutput(const PostfixOutput&) = delete;
  PostfixOutput& operator=(const PostfixOutput&) = delete;
  ~PostfixOutput() {
    for (PostfixSlot& s : slots) FieldFormulaValue_Delete(s.value);
  }
};

}  // namespace fieldformula_evaluate_detail

namespace ffed = fieldformula_evaluate_detail;

// First orders the tokens into postfix form with an operator stack, then reduces the slots in
// place. 1+2*3 becomes 1 2 3 * +, as a lower precedence number binds tighter. The result is
// written only after the last step has succeeded.
int FieldFormulaEvaluator::EvaluateTokens(const FieldFormulaTokenList& tokens, FieldFormulaValue* result) const {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (tokens.empty()) return VK_ERR_INVALID_PARAMETER;
  try {
    ffed::PostfixOutput out;
    // Brackets yield no slot and other tokens yield one, so this room suffices and the slots do
    // not move later.
    out.slots.reserve(tokens.size());
    std::vector<const FieldFormulaOperator*> ops;
    ops.reserve(20);  // grows geometrically: steps of 20 would be quadratic on deep input
    auto emitOp = [&](const FieldFormulaOperator* op) { out.slots.push_back({nullptr, op, 0}); };
    for (const FieldFormulaToken& t : tokens) {
      if (t.kind == FieldFormulaToken::kOperator) {
        const FieldFormulaOperator* op = t.op;
        if (op->id == kFieldFormulaOpOpen) {
          // An open bracket stays on the stack as a barrier: operators after it cannot release
          // those before it.
          ops.push_back(op);
        } else if (op->id == kFieldFormulaOpClose) {
          bool closed = false;
          while (!ops.empty()) {
            const FieldFormulaOperator* top = ops.back();
            ops.pop_back();
            if (top->id == kFieldFormulaOpOpen) {
              closed = true;
              break;
            }
            emitOp(top);
          }
          // The stack ran out before an open bracket was found, so this closing bracket has no
          // partner.
          if (!closed) return VK_ERR_INVALID_PARAMETER;
        } else {
          while (!ops.empty() && ops.back()->id != kFieldFormulaOpOpen) {
            const FieldFormulaOperator* top = ops.back();
            // Operators that bind tighter are emitted first. At equal precedence a
            // left-associative newcomer lets the earlier one go first, which makes 8-3-2 into
            // (8-3)-2, that is 3; otherwise the earlier one waits and the grouping is from the
            // right.
            if (top->precedence < op->precedence || (top->precedence == op->precedence && op->associativity == 1)) {
              emitOp(top);
              ops.pop_back();
            } else {
              break;
            }
          }
          ops.push_back(op);
        }
        continue;
      }
      FieldFormulaValue* v = ffed::NewValue();
      if (!v) return VK_ERR_NO_MEMORY;
      // The slot owns the value before it is filled, so the returns below need no clean-up of
      // their own.
      out.slots.push_back({v, nullptr, 0});
      if (t.kind == FieldFormulaToken::kValue) {
        // The token list is constant, so its value is copied; the reduction below changes operands
        // in place.
        FieldFormulaValue_CopyInto(*t.value, v);
        continue;
      }
      const char* s = t.operand && t.operand->text ? t.operand->text : "";
      const int32_t n = t.operand && t.operand->text ? t.operand->length : 0;
      if (ffed::AllNumberChars(s, n)) {
        v->kind = kFieldFormulaNumber;
        v->number = ffed::ParseNumber(s, n);
      } else if (ffed::IsCellReference(s, n)) {
        // A cell reference ends the whole evaluation with a status, whereas an unknown word
        // further down becomes an error value.
        return VK_ERR_INVALID_PARAMETER;
      } else if (ffed::EqualsUpper(s, n, "TRUE") || ffed::EqualsUpper(s, n, "FALSE")) {
        v->kind = kFieldFormulaBoolean;
        v->boolean = s[0] == 't' || s[0] == 'T';
      } else if (FieldFormulaNameTable::FindId(errorNames_, s, n)) {
        v->kind = kFieldFormulaError;
        v->text.SetBytes(s, n);
      } else {
        // The formula goes on with an error value, which a function around it can handle:
        // IFERROR(foo,1) gives 1.
        FieldFormulaValue_SetError(v, "#NAME?");
      }
    }
    while (!ops.empty()) {
      // An open bracket left over here was not closed.
      if (ops.back()->id == kFieldFormulaOpOpen) return VK_ERR_INVALID_PARAMETER;
      emitOp(ops.back());
      ops.pop_back();
    }
    std::vector<ffed::PostfixSlot>& slots = out.slots;
    const int32_t count = static_cast<int32_t>(slots.size());
    if (count == 0) return VK_ERR_INVALID_PARAMETER;
    for (int32_t p = 0; p < count; ++p) slots[p].previous = p - 1;
    // Each occupied position links to the nearest occupied one before it, so
    // emptied positions are skipped in one step.
    for (int32_t p = 0; p < count; ++p) {
      ffed::PostfixSlot& slot = slots[p];
      if (!slot.op) continue;
      const FieldFormulaOperator* op = slot.op;
      // From here on the slot stands for the result of its operator. After step p, slot p holds a
      // value, so the next operator finds its right operand directly before it.
      slot.op = nullptr;
      const uint32_t id = op->id;
      if (id == kFieldFormulaOpNegate || id == kFieldFormulaOpPercent) {
        if (p < 1 || !slots[p - 1].value) return VK_ERR_INVALID_PARAMETER;
        // The operand moves into the operator's slot, which also takes over its link; the old slot
        // stays empty.
        FieldFormulaValue* v = std::exchange(slots[p - 1].value, nullptr);
        slot.value = v;
        slot.previous = slots[p - 1].previous;
        const int status = FieldFormulaValue_ApplyUnary(id, v);
        if (status != VK_SUCCESS) return status;
        continue;
      }
      // Ids 6 to 17 take two operands. Intersect has id 3 and is refused here, so two operands
      // with just a space between them fail.
      if (id < kFieldFormulaOpPower || id > kFieldFormulaOpNotEqual) return VK_ERR_INVALID_PARAMETER;
      if (p < 2 || !slots[p - 1].value) return VK_ERR_INVALID_PARAMETER;
      // Follows the link past emptied slots. For 1 2 3 * + the product 6 lands in slot 3 with a
      // link to slot 0, so the plus in slot 4 adds slot 0 and slot 3 to give 7.
      const int32_t l = slots[p - 1].previous;
      if (l < 0 || !slots[l].value) return VK_ERR_INVALID_PARAMETER;
      FieldFormulaValue* left = std::exchange(slots[l].value, nullptr);
      // The left value is changed into the result and kept; the holder frees the right one at the
      // end of this step, also on failure.
      ffed::ValueHolder right(std::exchange(slots[p - 1].value, nullptr));
      slot.value = left;
      slot.previous = slots[l].previous;
      int status;
      // Ids 6 to 10 are arithmetic, 11 joins texts and 12 to 17 compare.
      if (id <= 10)
        status = FieldFormulaValue_Arithmetic(id, left, right.value);
      else if (id == kFieldFormulaOpConcat)
        status = FieldFormulaValue_Concatenate(left, right.value);
      else
        status = FieldFormulaValue_Compare(id, left, right.value);
      if (status != VK_SUCCESS) return status;
    }
    const FieldFormulaValue* last = slots[count - 1].value;
    if (!last) return VK_ERR_INVALID_PARAMETER;
    FieldFormulaValue_CopyInto(*last, result);
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// One pass over the text. mark is the position of the last delimiter, and the characters between
// it and the current position form the operand being read.
int FieldFormulaEvaluator::Evaluate(const DrawObjsText* formula, FieldFormulaValue* result) const {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (!formula || !formula->text || formula->length <= 0) return VK_SUCCESS;
  try {
    const char* s = formula->text;
    const int32_t n = formula->length;
    bool isOperatorChar[256] = {};
    for (const char c : {'%', '^', '*', '/', '+', '-', '&', '=', '>', '<'})
      isOperatorChar[static_cast<uint8_t>(c)] = FieldFormulaNameTable::FindOperator(operators_, &c, 1) != nullptr;
    const FieldFormulaOperator* intersect = FieldFormulaNameTable::FindOperator(operators_, "intersect");
    const FieldFormulaOperator* openOp = FieldFormulaNameTable::FindOperator(operators_, "(");
    const FieldFormulaOperator* closeOp = FieldFormulaNameTable::FindOperator(operators_, ")");
    const FieldFormulaOperator* negateOp = FieldFormulaNameTable::FindOperator(operators_, "-x");

    ffed::ScanState st;
    // One before the text, so the first operand starts at 0: in 12+3 the plus at position 2
    // encloses positions 0 and 1.
    int32_t mark = -1;
    bool inQuotes = false, afterSpace = false, afterOperator = false;
    // Stays zero if the formula starts with a space, which marks that no operand came before it.
    char beforeSpace = '\0';

    // Appends the characters strictly between the mark and pos as an operand.
    auto flush = [&](FieldFormulaTokenList* list, int32_t pos) -> int {
      // Nothing lies between two neighbouring delimiters, as in ")*", and that is no error.
      if (pos - mark <= 1) return VK_SUCCESS;
      FieldFormulaToken token;
      token.kind = FieldFormulaToken::kOperand;
      const int status = DrawObjs_SubText(this, formula, mark, pos, &token.operand);
      if (status != VK_SUCCESS) return status;
      if (token.operand) list->push_back(std::move(token));
      return VK_SUCCESS;
    };
    // The argument of a call from the current list and the pending value.
    auto takeArgument = [&](FieldFormulaValue** argument) -> int {
      *argument = nullptr;
      // A nested call that is the whole argument, as in ABS(SUM(1,2)), is handed on as it is.
      if (st.pending.value && st.list->empty()) {
        *argument = st.pending.Take();
        return VK_SUCCESS;
      }
      // Otherwise the pending result is the last operand of the argument, as in ABS(2-SUM(1,2)).
      if (st.pending.value) ffed::AppendValue(st.list, st.pending.Take());
      ffed::ValueHolder arg(ffed::NewValue());
      if (!arg.value) return VK_ERR_NO_MEMORY;
      if (st.list->empty()) {
        // Nothing was written, as in the middle of IF(1,,2) or in TRUE(), so the function receives
        // an empty value and not a shorter argument list.
        arg.value->kind = kFieldFormulaEmpty;
      } else {
        const int status = EvaluateTokens(*st.list, arg.value);
        if (status != VK_SUCCESS) return status;
      }
      *argument = arg.Take();
      return VK_SUCCESS;
    };

    for (int32_t i = 0; i < n; ++i) {
      const char c = s[i];
      // Characters between apostrophes are passed over, so a comma or space in a quoted sheet name
      // splits nothing. The mark stays put, which keeps them in the operand.
      if (c == '\'') {
        inQuotes = !inQuotes;
        if (inQuotes) continue;
      } else if (inQuotes) {
        continue;
      }
      if (c == '"') {
        int32_t j = i + 1;
        bool escapes = false, closed = false;
        while (j < n) {
          if (s[j] == '"') {
            // A doubled quote is an escaped one and does not end the literal.
            if (j + 1 < n && s[j + 1] == '"') {
              escapes = true;
              j += 2;
              continue;
            }
            closed = true;
            break;
          }
          ++j;
        }
        if (!closed) return VK_ERR_INVALID_PARAMETER;
        FieldFormulaValue* literal = ffed::ConvertLiteral(s + i + 1, j - i - 1, escapes);
        if (!literal) return VK_ERR_NO_MEMORY;
        ffed::AppendValue(st.list, literal);
        // The next operand starts after the closing quote.
        mark = j;
        afterSpace = false;
        i = j;
        continue;
      }
      if (c == ' ') {
        if (afterSpace) continue;
        if (i > 0) beforeSpace = s[i - 1];
        const int status = flush(st.list, i);
        if (status != VK_SUCCESS) return status;
        afterSpace = true;
        continue;
      }
      if (afterSpace) {
        // Moves the mark to the last space of the run, so the next operand starts at c.
        mark = i - 1;
        afterSpace = false;
        // A space is an operator only between two operands. In "1 + 2" neither space counts: the
        // first stands before an operator, the second after one.
        if (!(beforeSpace == '\0' || beforeSpace == '(' || beforeSpace == ',' || afterOperator) && intersect &&
            (c == '(' || !(c == ')' || c == ',' || isOperatorChar[static_cast<uint8_t>(c)])))
          ffed::AppendOperator(st.list, intersect);
      }
      if (c == '(') {
        // The result of a call cannot be followed by a bracket, as in SUM(1)(2).
        if (st.pending.value) return VK_ERR_INVALID_PARAMETER;
        const char* name = s + mark + 1;
        int32_t nameLength = i - mark - 1;
        // Text directly before the bracket makes it a function call; without such text it opens a
        // group.
        if (nameLength > 0) {
          // Drops the prefix that spreadsheet files put before newer functions, provided a name
          // remains.
          if (nameLength > 6 && std::memcmp(name, "_xlfn.", 6) == 0) {
            name += 6;
            nameLength -= 6;
          }
          const uint32_t* id = FieldFormulaNameTable::FindId(functionNames_, name, nameLength);
          if (!id) return VK_ERR_INVALID_PARAMETER;
          FieldFormulaCall* call = ffed::CallRecord::New(*id);
          if (!call) return VK_ERR_NO_MEMORY;
          st.Push(call);
          // Tokens inside the brackets now collect in the call, apart from those around it.
          st.list = &call->tokens;
        } else {
          if (!openOp) return VK_ERR_INVALID_PARAMETER;
          // The group record holds no tokens; it lets a later comma or closing bracket see what
          // kind of bracket is innermost.
          FieldFormulaCall* group = ffed::CallRecord::New(1);
          if (!group) return VK_ERR_NO_MEMORY;
          st.Push(group);
          ffed::AppendOperator(st.list, openOp);
        }
        afterSpace = afterOperator = false;
        mark = i;
        continue;
      }
      if (c == ')') {
        if (!st.pending.value) {
          const int status = flush(st.list, i);
          if (status != VK_SUCCESS) return status;
        }
        if (!st.current) return VK_ERR_INVALID_PARAMETER;
        if (st.current->id == 1) {
          if (!closeOp) return VK_ERR_INVALID_PARAMETER;
          if (st.pending.value) ffed::AppendValue(st.list, st.pending.Take());
          ffed::AppendOperator(st.list, closeOp);
          st.Pop();
        } else {
          FieldFormulaValue* argument = nullptr;
          int status = takeArgument(&argument);
          if (status != VK_SUCCESS) return status;
          // The closing bracket adds the last argument, so a call has one argument more than it
          // has commas, and SUM() has one empty one.
          st.current->arguments.push_back(nullptr);
          st.current->arguments.back() = argument;
          st.list->clear();
          ffed::ValueHolder value(ffed::NewValue());
          if (!value.value) return VK_ERR_NO_MEMORY;
          status = CallFunction(st.current, value.value);
          if (status != VK_SUCCESS) return status;
          st.pending.Reset(value.Take());
          st.Pop();
          // list pointed into the call that Pop has just deleted.
          st.list = st.InnermostList();
        }
        afterSpace = afterOperator = false;
        mark = i;
        continue;
      }
      if (c == ',') {
        // A comma separates arguments directly inside a call; at top level or in a group, as in
        // (1,2), it is an error.
        if (!st.current || st.current->id == 1) return VK_ERR_INVALID_PARAMETER;
        if (!st.pending.value) {
          const int status = flush(st.list, i);
          if (status != VK_SUCCESS) return status;
        }
        FieldFormulaValue* argument = nullptr;
        const int status = takeArgument(&argument);
        if (status != VK_SUCCESS) return status;
        st.current->arguments.push_back(nullptr);
        st.current->arguments.back() = argument;
        st.list->clear();
        afterSpace = afterOperator = false;
        mark = i;
        continue;
      }
      if (isOperatorChar[static_cast<uint8_t>(c)]) {
        char name[3] = {c, '\0', '\0'};
        int32_t last = i;
        if (i + 1 < n && c == '<' && s[i + 1] == '>') {
          name[1] = '>';
          // Covers the second character as well, so the scan goes on after <> and does not read >
          // as another operator.
          last = i + 1;
        } else if (i + 1 < n && (c == '<' || c == '>') && s[i + 1] == '=') {
          name[1] = '=';
          last = i + 1;
        }
        const FieldFormulaOperator* op = FieldFormulaNameTable::FindOperator(operators_, name);
        if (!op) return VK_ERR_INVALID_PARAMETER;
        if (st.pending.value) {
          ffed::AppendValue(st.list, st.pending.Take());
          ffed::AppendOperator(st.list, op);
        } else {
          const int status = flush(st.list, i);
          if (status != VK_SUCCESS) return status;
          // An operator is a prefix if no operand precedes it. A closing bracket and a percent
          // sign end an operand, so the minus in (1)-2 and 5%-2 takes two operands, while the one
          // in 3*-2 is a prefix.
          const bool prefix = st.list->empty() ||
                              (st.list->back().kind == FieldFormulaToken::kOperator &&
                               st.list->back().op->id != kFieldFormulaOpClose &&
                               st.list->back().op->id != kFieldFormulaOpPercent);
          if (!prefix) {
            ffed::AppendOperator(st.list, op);
          } else if (op->id == 10) {
            if (!negateOp) return VK_ERR_INVALID_PARAMETER;
            // A prefix minus has its own operator, which takes one operand in the postfix pass.
            ffed::AppendOperator(st.list, negateOp);
          } else if (op->id != 9) {
            // A prefix plus (id 9) is dropped without a token; other operators cannot start an
            // operand.
            return VK_ERR_INVALID_PARAMETER;
          }
        }
        afterOperator = true;
        afterSpace = false;
        mark = last;
        i = last;
        continue;
      }
      afterOperator = false;
      // Text straight after a call, as in SUM(1)2, belongs to no operator.
      if (st.pending.value) return VK_ERR_INVALID_PARAMETER;
    }

    if (inQuotes) return VK_ERR_INVALID_PARAMETER;
    // If the text ends with spaces, the last operand was already added at the first of them.
    if (!afterSpace && n - mark > 1) {
      if (st.pending.value) return VK_ERR_INVALID_PARAMETER;
      const int status = flush(&st.top, n);
      if (status != VK_SUCCESS) return status;
    }
    if (st.top.empty()) {
      // Without tokens the formula must have been a lone call, whose result is copied out; a text
      // of spaces has neither.
      if (!st.pending.value) return VK_ERR_INVALID_PARAMETER;
      FieldFormulaValue_CopyInto(*st.pending.value, result);
      return VK_SUCCESS;
    }
    // In 2+SUM(1,2) the list holds 2 and the plus, and the pending 3 completes it.
    if (st.pending.value) ffed::AppendValue(&st.top, st.pending.Take());
    return EvaluateTokens(st.top, result);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
