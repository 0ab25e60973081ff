// One left-to-right scan of a formula text: operands, operators, literals,
// groups and calls, evaluated as each group closes. In record mode the same
// scan builds the compiled formula.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "FormulaEvaluator.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace formula_tokenizer_detail {

// A value freed when the scope ends.
struct ScopedFormulaValue {
  FormulaValue v;
  // FormulaValue is a plain struct, so it is reset here; otherwise the destructor would free
  // indeterminate text pointers. The destructor also covers early returns and exceptions.
  ScopedFormulaValue() { FormulaValue_Reset(&v); }
  ~ScopedFormulaValue() { FormulaValue_FreeTexts(&v); }
  void Clear() { FormulaValue_Clear(&v); }
};

// One open group or call of the recorder.
struct RecorderEntry {
  FormulaArgs* call = nullptr;  // tracked; may be null when memory ran out
  bool recorded = false;
  FormulaTokenList tokens;
  // Frees the record when a scan stops with calls still open. RecordCallEnd nulls call before
  // popping the entry, because ownership passes on there.
  ~RecorderEntry() { FormulaArray_Free(__LINE__, __FILE__, call); }
};

// The character filter is needed because strtod also reads "inf", "nan", hexadecimal and leading
// blanks. "1.5E+3" passes; "1.2.3" has permitted characters, but strtod stops after "1.2", so it
// fails.
bool IsNumberText(const std::string& s) {
  if (s.empty() || s[0] == 'E' || s[0] == 'e' || s == ".") return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr(",.eE+-", c)) return false;
  // A number only when strtod reads all of it.
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// A cheap filter on the part after any "!", not a full parse: "Sheet1!A10" and "A:C" pass, "TRUE"
// and "A0" do not. Words such as "ABC1" can pass too; ParseOperand then lets FormulaRef_ParseRange
// decide and reads on if that refuses.
bool LooksLikeReference(const std::string& s) {
  size_t bang = s.find('!');
  std::string part = bang == std::string::npos ? s : s.substr(bang + 1);
  if (part.find_first_of("!'()*+/<=>_\"") != std::string::npos) return false;
  if (part.find('$') != std::string::npos) return true;
  bool upper = false, colonOrDigit = false;
  for (char c : part) {
    if (c >= 'A' && c <= 'Z') upper = true;
    if (c == ':' || (c >= '1' && c <= '9')) colonOrDigit = true;
  }
  return upper && colonOrDigit;
}

// The pending operand is the mantissa of a number and ends with its "E".
bool EndsWithExponentMark(const char* text, int32_t from, int32_t to) {
  // In "1.5E+3" the scan reaches "+" with "1.5E" pending, so the sign belongs to the number. In
  // "A1E+3" the letter A makes this false and "+" is an operator. The mark alone, without a digit
  // before it, does not count either.
  if (to - from < 2) return false;
  char last = text[to - 1];
  if (last != 'E' && last != 'e') return false;
  bool digit = false;
  for (int32_t i = from; i < to - 1; ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c != '.')
      return false;
  }
  return digit;
}

}  // namespace formula_tokenizer_detail

namespace ftd = formula_tokenizer_detail;

// State of one scan over one formula. Tokens outside any group or call collect in top, the others
// in the innermost entry of calls. The text, cell and result belong to the caller and must outlive
// the scan.
struct FormulaEvaluator::EvalState {
  FormulaEvaluator* ev;
  FormulaWorkbook* wb;
  const char* text;
  int32_t length;
  const FormulaCell& cell;
  FormulaValue* result;

  // Innermost call last. FormulaArgs can be neither copied nor moved, and a deque grows at its end
  // without relocating elements, so pointers to them stay valid.
  std::deque<FormulaArgs> calls;
  FormulaTokenList top;
  ftd::ScopedFormulaValue work;

  // Index of the last consumed character, so the pending operand starts at tokStart + 1. In
  // "A1+B2" it is -1 until "+" at index 2 ends "A1"; then it is 2 and "B2" is pending.
  int32_t tokStart = -1;
  // Inside an apostrophe-quoted sheet name. Double-quoted texts are consumed whole by
  // ParseTextLiteral and never set this.
  bool inQuote = false;
  // A run of blanks was seen, but whether it means intersection depends on the next character. The
  // operand before the run has already been taken.
  bool spacePending = false;
  char charBeforeSpace = 0;
  bool afterOperator = false;

  // Recorder.
  FormulaTokenList* compiled = nullptr;
  // True until an operand or call that depends on more than the formula text turns up. Until then
  // compiled stays empty, and a formula that ends this way is recorded as its result alone.
  bool allConstant = true;
  // Tells an early end with status 1 from normal progress, which also returns 1; Run must stop on
  // it.
  bool endedUnresolved = false;
  // Runs parallel to calls in record mode, one entry for each open group or call, and stays empty
  // otherwise.
  std::deque<ftd::RecorderEntry> recorder;

  EvalState(FormulaEvaluator* e, FormulaWorkbook* w, const char* t, int32_t n, const FormulaCell& c, FormulaValue* r)
      : ev(e), wb(w), text(t), length(n), cell(c), result(r) {}

  FormulaTokenList* Current() { return calls.empty() ? &top : &calls.back().tokens; }
  static bool EndsWithValue(const FormulaTokenList* list) {
    return !list->nodes.empty() && list->nodes.back().kind == kTokenValue;
  }

  // --- recorder -----------------------------------------------------------
  void StartCompiled() {
    // Runs at the first non-constant item and copies what the top level has parsed so far. In
    // "1+2*A1" nothing is recorded before A1; then "1 + 2 *" is copied and A1 follows. It must
    // therefore run before the new item is pushed to top, or that item would be recorded twice.
    if (!allConstant) return;
    allConstant = false;
    FormulaTokenList_Assign(compiled, top);
  }

  // Turns the innermost call into a recorded one: its evaluated arguments
  // become items, its parse tokens so far the entry's tokens.
  void MarkRecorded(ftd::RecorderEntry* entry, FormulaArgs* parse) {
    // Catches up once for each entry. In "SUM(1,2,A1)" the entry is marked at A1: the finished
    // arguments 1 and 2 become items, and tokens of the current argument, none here, are copied.
    // Later tokens are appended one by one.
    if (entry->recorded) return;
    entry->recorded = true;
    if (entry->call) {
      entry->call->recorded = 1;
      for (const FormulaValue& arg : parse->args.values) FormulaTokenList_PushRecorded(&entry->call->tokens, arg);
    }
    FormulaTokenList_Assign(&entry->tokens, parse->tokens);
  }

  void RecordOperand(const FormulaValue& value) {
    if (!compiled) return;
    // Names, single cells and ranges depend on the workbook, so their evaluated value cannot stand
    // in for them in the compiled formula.
    bool nonConstant = (value.name && *value.name) || (value.ref.validRange && value.ref.single) ||
                       value.kind == kFormulaRange;
    if (nonConstant) {
      StartCompiled();
      if (calls.empty()) {
        FormulaTokenList_PushRecorded(compiled, value);
      } else {
        ftd::RecorderEntry& entry = recorder.back();
        MarkRecorded(&entry, &calls.back());
        FormulaTokenList_PushRecorded(&entry.tokens, value);
      }
      return;
    }
    // Constants can be skipped here because StartCompiled or MarkRecorded copies them from the
    // parse lists if something non-constant follows.
    if (allConstant) return;
    if (calls.empty())
      FormulaTokenList_PushRecorded(compiled, value);
    else if (recorder.back().recorded)
      FormulaTokenList_PushRecorded(&recorder.back().tokens, value);
  }

  void RecordOperator(uint8_t op) {
    if (!compiled || allConstant) return;
    if (calls.empty())
      FormulaTokenList_PushOperator(compiled, op);
    else if (recorder.back().recorded)
      FormulaTokenList_PushOperator(&recorder.back().tokens, op);
  }

  // Two minus signs cancelled: the recorded one goes too.
  void UnrecordNegate() {
    if (!compiled || allConstant) return;
    // A null list means the innermost call is not recorded yet, so there is no recorded minus to
    // remove; MarkRecorded will copy the parse list after the cancellation.
    FormulaTokenList* list = calls.empty() ? compiled : (recorder.back().recorded ? &recorder.back().tokens : nullptr);
    if (list && !list->nodes.empty() && list->nodes.back().kind == kTokenOperator &&
        list->nodes.back().op == ExcelOperator::kNegate)
      list->nodes.pop_back();
  }

  void RecordCallOpen(uint16_t id) {
    if (!compiled) return;
    // The entry is created before the record is allocated, so the record has an owner as soon as
    // it exists.
    recorder.emplace_back();
    recorder.back().call = FormulaArgs_New(id, __LINE__, __FILE__);
  }

  int RecordArgumentClose() {
    // Turns the finished argument's tokens into exactly one item of the call. "SUM(A1,,B1+1)"
    // gives A1, an empty value, and a sub-expression holding B1+1 in postfix order. An entry that
    // is not recorded needs nothing, since its evaluated arguments remain available to
    // MarkRecorded.
    if (!compiled || recorder.empty()) return 1;
    ftd::RecorderEntry& entry = recorder.back();
    if (!entry.recorded) return 1;
    FormulaTokenList* items = entry.call ? &entry.call->tokens : nullptr;
    if (entry.tokens.Empty()) {
      if (items) {
        FormulaValue empty;
        FormulaValue_Reset(&empty);
        empty.kind = kFormulaEmpty;
        FormulaTokenList_PushValue(items, &empty);
      }
    } else if (entry.tokens.Count() == 1) {
      if (items) items->nodes.splice(items->nodes.end(), entry.tokens.nodes);
    } else {
      int status = ev->ToPostfix(&entry.tokens);
      if (status != 1) return status;
      if (items) {
        items->nodes.emplace_back();
        items->nodes.back().kind = kTokenSubExpression;
        items->nodes.back().children.nodes.splice(items->nodes.back().children.nodes.end(), entry.tokens.nodes);
      }
    }
    // The next argument must start with an empty list.
    FormulaValueList_Free(&entry.tokens);
    return 1;
  }

  // Called with the closing call still on the parse stack.
  void RecordCallEnd(const FormulaValue& value) {
    if (!compiled || recorder.empty()) return;
    uint16_t id = calls.back().functionId;
    FormulaArgs* call = recorder.back().call;
    bool recorded = recorder.back().recorded;
    // Detached before the pop, because the entry's destructor would free the record that is still
    // needed below.
    recorder.back().call = nullptr;
    recorder.pop_back();
    // These functions can change their result between evaluations, or with the cell, even when
    // their arguments are constant. They are recorded as calls, with the evaluated arguments as
    // items, instead of being folded into a value.
    if (!recorded && (id == ExcelFunction::kColumn || id == ExcelFunction::kNow || id == ExcelFunction::kRand ||
                      id == ExcelFunction::kRow || id == ExcelFunction::kToday)) {
      recorded = true;
      if (call) {
        call->recorded = 1;
        for (const FormulaValue& arg : calls.back().args.values) FormulaTokenList_PushRecorded(&call->tokens, arg);
      }
    }
    // The closing call is still last in calls, so the enclosing one is second to last. The
    // recorder entry has already been popped, so recorder.back() is the enclosing entry.
    FormulaArgs* enclosingParse = calls.size() >= 2 ? &calls[calls.size() - 2] : nullptr;
    if (!recorded) {
      // A constant call collapses to its value: in "A1+(1+2)" the group is recorded as 3 and its
      // record is dropped.
      FormulaArray_Free(__LINE__, __FILE__, call);
      if (!enclosingParse) {
        if (!allConstant) FormulaTokenList_PushRecorded(compiled, value);
      } else if (recorder.back().recorded) {
        FormulaTokenList_PushRecorded(&recorder.back().tokens, value);
      }
      return;
    }
    // The caller pushes the call's value to the parse list only afterwards, so the copies made by
    // StartCompiled and MarkRecorded do not contain it next to the call token.
    StartCompiled();
    FormulaTokenList* target;
    if (!enclosingParse) {
      target = compiled;
    } else {
      MarkRecorded(&recorder.back(), enclosingParse);
      target = &recorder.back().tokens;
    }
    target->nodes.emplace_back();
    target->nodes.back().kind = kTokenCall;
    // The token takes over the record and frees it when destroyed.
    target->nodes.back().call = call;
  }

  // --- scan -----------------------------------------------------------------
  int ParsePending(int32_t end) {
    // With nothing between tokStart and end, ParseOperand returns 1 without setting a kind;
    // callers recognise this by kFormulaNone.
    work.Clear();
    return ev->ParseOperand(wb, text, tokStart, end, cell, &work.v, 0);
  }

  void PushValue(FormulaValue* value) {
    FormulaTokenList_PushValue(Current(), value);
    afterOperator = false;
  }

  void PushOperator(uint8_t op) {
    RecordOperator(op);
    FormulaTokenList_PushOperator(Current(), op);
  }

  // Ends the formula with an unresolved result.
  int EndUnresolved(int status) {
    FormulaValue_Clear(result);
    result->kind = kFormulaUnresolved;
    endedUnresolved = (status == 1);
    return status;
  }

  // Parses the pending operand up to end and appends it; 1 to go on.
  int TakePending(int32_t end, bool* ended, int* endStatus) {
    int status = ParsePending(end);
    // An unresolved operand makes the whole formula unresolved. That is an early end with status
    // 1, not an error, so the caller needs ended and endStatus besides the return value.
    if (status != 1 || work.v.kind == kFormulaUnresolved) {
      *ended = true;
      *endStatus = EndUnresolved(status);
      return 0;
    }
    if (work.v.kind != kFormulaNone) {
      // Recorded before it is pushed: RecordOperand may copy the parse list, which must not hold
      // this value yet.
      RecordOperand(work.v);
      PushValue(&work.v);
    }
    return 1;
  }

  int OrderAndEvaluate(FormulaTokenList* list, FormulaValue* out) {
    int status = ev->ToPostfix(list);
    if (status != 1) return status;
    return ev->EvalPostfix(wb, list, cell, out);
  }

  int Run();
  int OnOperator(int32_t pos, uint8_t op, int32_t lastIndex);
  int OnOpen(int32_t pos);
  int OnClose(int32_t pos, char c);
  int ParseTextLiteral(int32_t* pos);
  int Finish();
};

int FormulaEvaluator::EvalState::ParseTextLiteral(int32_t* pos) {
  int32_t open = *pos;
  tokStart = open;
  int flags = 1;
  int32_t i = open + 1;
  int32_t close = -1;
  while (i < length) {
    if (text[i] == '"') {
      // A doubled quote is part of the text. In "a""b" with its outer quotes the pair at 2 and 3
      // is skipped, the literal closes at 5, and flags 3 tells ParseOperand to reduce the pair to
      // one quote.
      if (i + 1 < length && text[i + 1] == '"') {
        flags = 3;
        i += 2;
        continue;
      }
      close = i;
      break;
    }
    ++i;
  }
  if (close < 0) return VK_ERR_INVALID_PARAMETER;
  work.Clear();
  int status = ev->ParseOperand(wb, text, open, close, cell, &work.v, flags);
  if (status == 1 && work.v.kind != kFormulaUnresolved) {
    RecordOperand(work.v);
    PushValue(&work.v);
    // The closing quote counts as consumed, so nothing is pending after the literal. The loop in
    // Run then steps past it from *pos.
    tokStart = close;
  }
  *pos = close;
  return status;
}

int FormulaEvaluator::EvalState::OnOperator(int32_t pos, uint8_t op, int32_t lastIndex) {
  bool ended = false;
  int endStatus = 1;
  if (!TakePending(pos, &ended, &endStatus)) return endStatus;
  FormulaTokenList* list = Current();
  auto appendPrefix = [&](uint8_t o) -> int {
    if (o == ExcelOperator::kAdd) return 1;
    if (o == ExcelOperator::kSubtract) {
      if (!list->nodes.empty() && list->nodes.back().kind == kTokenOperator &&
          list->nodes.back().op == ExcelOperator::kNegate) {
        list->nodes.pop_back();
        UnrecordNegate();
      } else {
        PushOperator(ExcelOperator::kNegate);
      }
      return 1;
    }
    return VK_ERR_INVALID_PARAMETER;
  };
  int status = 1;
  if (list->nodes.empty()) {
    status = appendPrefix(op);
  } else if (list->nodes.back().kind == kTokenOperator) {
    uint8_t last = list->nodes.back().op;
    // A percent sign or closing parenthesis completes an operand, so the next operator is binary:
    // in "5%-1" the minus subtracts.
    if (last == ExcelOperator::kPercent || last == ExcelOperator::kClose)
      PushOperator(op);
    else
      status = appendPrefix(op);
  } else {
    PushOperator(op);
  }
  if (status != 1) return status;
  // For a two-character operator this is its second character, so that character does not become
  // part of the next operand.
  tokStart = lastIndex;
  afterOperator = true;
  return 1;
}

int FormulaEvaluator::EvalState::OnOpen(int32_t pos) {
  // A value directly before "(" has no operator joining the two, as in "(1)(2)".
  if (EndsWithValue(Current())) return VK_ERR_INVALID_PARAMETER;
  if (static_cast<int>(calls.size()) >= kFormulaMaxNesting) return VK_ERR_INVALID_PARAMETER;
  std::string name(text + tokStart + 1, text + pos);
  if (name.empty()) {
    calls.emplace_back();
    calls.back().functionId = ExcelFunction::kGroup;
    // Pushed directly, not through PushOperator: the group's recorder entry does not exist yet,
    // and the token would go to the enclosing entry. MarkRecorded copies it from the parse list if
    // the group gets recorded.
    FormulaTokenList_PushOperator(&calls.back().tokens, ExcelOperator::kOpen);
    RecordCallOpen(ExcelFunction::kGroup);
  } else {
    // Excel stores newer functions with this prefix; "_xlfn.CONCAT" is looked up as "CONCAT". The
    // size test keeps the name from becoming empty.
    if (name.size() > 6 && name.compare(0, 6, "_xlfn.") == 0) name.erase(0, 6);
    uint16_t id = ev->LookupFunction(wb, name.c_str());
    if (id == 0) return VK_ERR_INVALID_PARAMETER;
    calls.emplace_back();
    calls.back().functionId = id;
    RecordCallOpen(id);
  }
  tokStart = pos;
  afterOperator = false;
  return 1;
}

int FormulaEvaluator::EvalState::OnClose(int32_t pos, char c) {
  if (calls.empty()) return VK_ERR_INVALID_PARAMETER;
  bool group = calls.back().functionId == ExcelFunction::kGroup;
  // A comma separates arguments of a function call and has no meaning in a plain group.
  if (c == ',' && group) return VK_ERR_INVALID_PARAMETER;
  int status = ParsePending(pos);
  if (status != 1 || work.v.kind == kFormulaUnresolved) return EndUnresolved(status);
  tokStart = pos;
  FormulaTokenList* list = &calls.back().tokens;
  ftd::ScopedFormulaValue arg;
  if (work.v.kind != kFormulaNone) {
    RecordOperand(work.v);
    if (group) {
      FormulaTokenList_PushValue(list, &work.v);
      PushOperator(ExcelOperator::kClose);
      status = OrderAndEvaluate(list, &arg.v);
    } else if (list->Empty()) {
      // A lone operand is passed on without evaluation, so in "SUM(A1:B2)" the range reaches the
      // function as a range.
      FormulaValue_Move(&arg.v, &work.v);
    } else if (EndsWithValue(list)) {
      return VK_ERR_INVALID_PARAMETER;
    } else {
      FormulaTokenList_PushValue(list, &work.v);
      status = OrderAndEvaluate(list, &arg.v);
    }
  } else if (!list->Empty()) {
    if (group) PushOperator(ExcelOperator::kClose);
    if (list->Count() == 1) {
      if (list->nodes.front().kind != kTokenValue) return VK_ERR_INVALID_PARAMETER;
      FormulaValue_Move(&arg.v, &list->nodes.front().value);
      FormulaValueList_Free(list);
    } else {
      status = OrderAndEvaluate(list, &arg.v);
    }
  } else {
    // An omitted argument still counts: "IF(A1,,2)" passes three, and "NOW()" passes one empty
    // argument.
    arg.v.kind = kFormulaEmpty;
  }
  if (status != 1) return status;
  status = RecordArgumentClose();
  if (status != 1) return status;
  if (group) {
    // The order matters: RecordCallEnd reads the closing call from calls, and PushValue must see
    // it popped so that the value lands in the enclosing list.
    RecordCallEnd(arg.v);
    calls.pop_back();
    PushValue(&arg.v);
    return 1;
  }
  FormulaArgs& call = calls.back();
  call.args.values.emplace_back();
  FormulaValue_Reset(&call.args.values.back());
  FormulaValue_Move(&call.args.values.back(), &arg.v);
  ++call.args.count;
  // The finished argument now lives in args; the list is emptied for the tokens of the next one.
  FormulaValueList_Free(&call.tokens);
  if (c == ',') return 1;
  work.Clear();
  status = ev->CallFunction(wb, &call, cell, &work.v);
  if (status != 1 || work.v.kind == kFormulaUnresolved) return EndUnresolved(status);
  RecordCallEnd(work.v);
  calls.pop_back();
  PushValue(&work.v);
  return 1;
}

int FormulaEvaluator::EvalState::Finish() {
  // An open quote, group or call is unbalanced.
  if (inQuote || !calls.empty()) return VK_ERR_INVALID_PARAMETER;
  // The operand before trailing blanks was already taken at the first blank. Without this step "A1
  // " would be parsed a second time.
  if (spacePending) tokStart = length - 1;
  int status = ParsePending(length);
  if (status != 1 || work.v.kind == kFormulaUnresolved) return EndUnresolved(status);
  if (work.v.kind != kFormulaNone) {
    if (EndsWithValue(&top)) return VK_ERR_INVALID_PARAMETER;
    RecordOperand(work.v);
    FormulaTokenList_PushValue(&top, &work.v);
  }
  // Also reached by a formula of blanks alone or a lone "+", since a prefix plus leaves no token.
  if (top.Empty()) return VK_ERR_INVALID_PARAMETER;
  if (top.Count() == 1) {
    if (top.nodes.front().kind != kTokenValue) return VK_ERR_INVALID_PARAMETER;
    FormulaValue_Move(result, &top.nodes.front().value);
    FormulaValueList_Free(&top);
  } else {
    status = OrderAndEvaluate(&top, result);
    if (status != 1) return status;
  }
  V_LocalFree(result->name, __LINE__, __FILE__);
  result->name = nullptr;
  FormulaRef_Clear(&result->ref);
  if (compiled) {
    // "1+2" is recorded as the single value 3. Otherwise the recorded top level is still in
    // reading order and has to be put into postfix order.
    if (allConstant) {
      FormulaTokenList_PushRecorded(compiled, *result);
    } else {
      status = ev->ToPostfix(compiled);
      if (status != 1) return status;
    }
  }
  return 1;
}

int FormulaEvaluator::EvalState::Run() {
  for (int32_t pos = 0; pos < length; ++pos) {
    char c = text[pos];
    if (c == '\'') {
      // The operand starts at the apostrophe, which stays part of its text. A doubled apostrophe,
      // as in 'It''s'!A1, closes the quote and reopens it at once, so the name continues.
      if (spacePending && !inQuote) {
        tokStart = pos - 1;
        spacePending = false;
        inQuote = true;
      } else if (inQuote) {
        inQuote = false;
        spacePending = false;
      } else {
        inQuote = true;
      }
      continue;
    }
    if (inQuote) continue;
    if (c != ' ' && c != '"' && spacePending) {
      // Is the pending space the intersection operator?
      tokStart = pos - 1;
      uint8_t id = 0;
      if (c != '(' && c != ')' && c != ',') {
        char one[2] = {c, 0};
        id = ev->LookupOperator(wb, one);
      }
      bool intersect = charBeforeSpace != 0 && charBeforeSpace != '(' && charBeforeSpace != ',' && c != ',' &&
                       c != ')' && !afterOperator && (id == 0 || id == ExcelOperator::kOpen);
      if (intersect) {
        PushOperator(ExcelOperator::kIntersect);
        afterOperator = false;
      }
    }
    int status = 1;
    bool ended = false;
    int endStatus = 1;
    switch (c) {
      case ' ':
        // Later blanks of a run change nothing, so charBeforeSpace keeps the character before the
        // first one.
        if (spacePending) break;
        charBeforeSpace = pos > 0 ? text[pos - 1] : 0;
        if (!TakePending(pos, &ended, &endStatus)) return endStatus;
        spacePending = true;
        break;
      case '"':
        status = ParseTextLiteral(&pos);
        if (status != 1) return status;
        break;
      case '(':
        spacePending = false;
        status = OnOpen(pos);
        if (status != 1) return status;
        break;
      case ')':
      case ',':
        spacePending = false;
        status = OnClose(pos, c);
        if (status != 1 || endedUnresolved) return status;
        break;
      default: {
        spacePending = false;
        if (c == '#') {
          // An error literal is one operand even where it holds "/".
          // The longest error name (7 characters) that starts here.
          int32_t best = 0;
          for (int32_t n = 7; n >= 2 && !best; --n)
            if (pos + n <= length && ev->LookupErrorName(wb, std::string(text + pos, n).c_str())) best = n;
          // In "#DIV/0!+1" best is 7 and pos moves by 6; the loop's increment then lands on "+".
          if (best) pos += best - 1;
          break;
        }
        if ((c == '+' || c == '-') && ftd::EndsWithExponentMark(text, tokStart + 1, pos)) break;
        char one[2] = {c, 0};
        uint8_t op = ev->LookupOperator(wb, one);
        // Not an operator: the character simply stays in the pending operand, since tokStart does
        // not move.
        if (op == 0) break;
        int32_t lastIndex = pos;
        if ((c == '<' || c == '>') && pos + 1 < length) {
          char two[3] = {c, text[pos + 1], 0};
          // Tries "<=", ">=" and "<>" before settling for one character; in "A1<5" the pair "<5"
          // is not an operator and "<" stands.
          uint8_t op2 = ev->LookupOperator(wb, two);
          if (op2 != 0) {
            op = op2;
            lastIndex = pos + 1;
          }
        }
        status = OnOperator(pos, op, lastIndex);
        if (status != 1 || endedUnresolved) return status;
        pos = lastIndex;
        break;
      }
    }
  }
  return Finish();
}

int FormulaEvaluator::Evaluate(FormulaWorkbook* workbook, const char* formula, const FormulaCell& cell,
                               FormulaValue* result, FormulaTokenList* compiled) {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if ((recordMode && !compiled) || !formula || !workbook) return VK_ERR_INVALID_PARAMETER;
  // Clearing frees the old texts, so the caller must pass an initialised value. The argument
  // checks above return before this and leave the result as it was.
  FormulaValue_Clear(result);
  int status;
  try {
    status = EvaluateText(workbook, formula, cell, result, recordMode ? compiled : nullptr);
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  // From here on a failure always leaves the result unresolved, without half-built content.
  if (status != 1 && result->kind != kFormulaUnresolved) {
    FormulaValue_Clear(result);
    result->kind = kFormulaUnresolved;
  }
  return status;
}

int FormulaEvaluator::EvaluateText(FormulaWorkbook* workbook, const char* formula, const FormulaCell& cell,
                                   FormulaValue* result, FormulaTokenList* compiled) {
  size_t n = std::strlen(formula);
  if (n == 0) return 1;
  // Checked before the length is narrowed to int32_t for the scan.
  if (n > static_cast<size_t>(kMaxFormulaLength)) return VK_ERR_INVALID_PARAMETER;
  EvalState state(this, workbook, formula, static_cast<int32_t>(n), cell, result);
  if (compiled) {
    FormulaValueList_Free(compiled);
    state.compiled = compiled;
  }
  int status = state.Run();
  if (compiled && (status != 1 || state.endedUnresolved)) {
    // Early end: every replay answers the same.
    FormulaValueList_Free(compiled);
    // An unresolved end is recorded as that one value; a failed scan leaves the compiled list
    // empty.
    if (status == 1) FormulaTokenList_PushRecorded(compiled, *result);
  }
  return status;
}

int FormulaEvaluator::ParseOperand(FormulaWorkbook* workbook, const char* formula, int32_t start, int32_t end,
                                   const FormulaCell& cell, FormulaValue* result, int flags) {
  int32_t length = static_cast<int32_t>(std::strlen(formula));
  // Both bounds are exclusive: start is the consumed character before the operand, end the one
  // after it. With flags 0 the order is name, number, reference, boolean, error; bit 1 marks a
  // quoted text, which skips names and references.
  int32_t from = start + 1;
  int32_t to = end < length ? end : length;
  std::string operand = from < to ? std::string(formula + from, formula + to) : std::string();
  if (operand.empty()) {
    if (flags & 1) {
      result->kind = kFormulaText;
      if (ChartString::Set(&result->text, "") != 1) return VK_ERR_NO_MEMORY;
    }
    return 1;
  }
  if (flags == 0) {
    bool unresolved = false;
    const char* nameText = LookupName(workbook, operand.c_str(), &unresolved);
    if (unresolved) {
      result->kind = kFormulaUnresolved;
      return 1;
    }
    if (nameText && *nameText) {
      int status = EvaluateName(workbook, operand.c_str(), nameText, cell, result);
      // The name stays on the value so that RecordOperand treats it as non-constant, whatever the
      // name evaluated to.
      if (Chart_SetStr(&result->name, operand.c_str()) != 1) return VK_ERR_NO_MEMORY;
      return status;
    }
  }
  if (ftd::IsNumberText(operand)) {
    result->kind = kFormulaNumber;
    result->number = std::strtod(operand.c_str(), nullptr);
    return 1;
  }
  if (flags == 0 && ftd::LooksLikeReference(operand)) {
    int parsed = FormulaRef_ParseRange(&result->ref, operand.c_str());
    if (parsed == VK_ERR_NO_MEMORY) return parsed;
    if (parsed == 1) {
      // A single cell is resolved to its value at once, while a range stays a reference for the
      // function that receives it. A range whose sheet is not found makes the formula unresolved.
      if (result->ref.single) return ResolveCellRef(workbook, cell, result);
      result->kind = SheetOf(workbook, result->ref) ? kFormulaRange : kFormulaUnresolved;
      return 1;
    }
    // Not reference syntax after all: read on as a word.
    FormulaRef_Clear(&result->ref);
  }
  std::string upper = operand;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (upper == "TRUE" || upper == "FALSE") {
    result->kind = kFormulaBoolean;
    result->boolean = upper == "TRUE";
    result->number = upper == "TRUE" ? 1.0 : 0.0;
    return 1;
  }
  if (flags & 1) {
    if (flags == 3) {
      std::string single;
      for (size_t i = 0; i < operand.size(); ++i) {
        single += operand[i];
        // Skips the second quote of a pair, so a""b becomes a"b.
        if (operand[i] == '"' && i + 1 < operand.size() && operand[i + 1] == '"') ++i;
      }
      operand.swap(single);
    }
    result->kind = kFormulaText;
    return ChartString::Set(&result->text, operand.c_str()) == 1 ? 1 : VK_ERR_NO_MEMORY;
  }
  result->kind = kFormulaError;
  // A known error name such as "#N/A" keeps its text; any other word becomes "#NAME?". Both are
  // ordinary values with status 1, so evaluation goes on.
  const char* error = LookupErrorName(workbook, operand.c_str()) ? operand.c_str() : "#NAME?";
  return ChartString::Set(&result->text, error) == 1 ? 1 : VK_ERR_NO_MEMORY;
}

}  // namespace VuviVodurezeduzov
