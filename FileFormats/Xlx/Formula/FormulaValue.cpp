// Formula values, token lists and call records: reset, move, copy, free.
#include <cstring>

#include "FormulaTypes.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

void FormulaValue_Reset(FormulaValue* v) { std::memset(v, 0, sizeof(*v)); }

void FormulaValue_FreeTexts(FormulaValue* v) {
  V_LocalFree(v->name, __LINE__, __FILE__);
  V_LocalFree(v->ref.sheetName, __LINE__, __FILE__);
  V_LocalFree(v->text.text, __LINE__, __FILE__);
}

void FormulaValue_Clear(FormulaValue* v) {
  FormulaValue_FreeTexts(v);
  FormulaValue_Reset(v);
}

void FormulaValue_Move(FormulaValue* target, FormulaValue* source) {
  if (target == source) return;
  V_LocalFree(target->ref.sheetName, __LINE__, __FILE__);
  target->ref = source->ref;
  target->resolvedCell = source->resolvedCell;
  std::memset(&source->ref, 0, sizeof(source->ref));
  std::memset(&source->resolvedCell, 0, sizeof(source->resolvedCell));
  V_LocalFree(target->text.text, __LINE__, __FILE__);
  target->text = source->text;
  source->text.text = nullptr;
  source->text.length = -1;
  V_LocalFree(target->name, __LINE__, __FILE__);
  target->name = source->name;
  source->name = nullptr;
  target->boolean = source->boolean;
  target->number = source->number;
  target->kind = source->kind;
  source->kind = 0;
  source->boolean = 0;
  source->number = 0.0;
}

void FormulaValue_CopyInto(FormulaValue* target, const FormulaValue& source) {
  FormulaValue_Reset(target);
  target->kind = source.kind;
  target->boolean = source.boolean;
  target->number = source.number;
  target->text.text = Formula_StrDup(source.text.text);
  target->text.length = target->text.text ? static_cast<int32_t>(std::strlen(target->text.text)) : -1;
  target->ref = source.ref;
  target->ref.sheetName = Formula_StrDup(source.ref.sheetName);
  target->resolvedCell = source.resolvedCell;
  target->name = Formula_StrDup(source.name);
}

void FormulaValue_SetError(FormulaValue* v, const char* errorText) {
  FormulaRef_Clear(&v->ref);
  v->kind = kFormulaError;
  ChartString::Set(&v->text, errorText);
}

FormulaToken::~FormulaToken() {
  if (call) FormulaArray_Free(__LINE__, __FILE__, call);
  FormulaValue_FreeTexts(&value);
}

FormulaTokenList::~FormulaTokenList() = default;

FormulaArgList::~FormulaArgList() { FormulaArgList_Free(this); }

void FormulaArgList_Free(FormulaArgList* list) {
  for (FormulaValue& v : list->values) FormulaValue_FreeTexts(&v);
  list->values.clear();
  list->count = 0;
}

void FormulaValueList_Free(FormulaTokenList* list) {
  if (list) list->nodes.clear();
}

FormulaArgs* FormulaArgs_New(uint16_t functionId, int line, const char* file) {
  FormulaArgs* record = new (std::nothrow) FormulaArgs;
  if (!record) return nullptr;
  record->functionId = functionId;
  V_ResourceAdd(VK_RESOURCE_OBJECT, record, line, file);
  return record;
}

void FormulaArray_Free(int line, const char* file, FormulaArgs* record) {
  if (!record) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, record, line, file);
  FormulaValueList_Free(&record->tokens);
  FormulaArgList_Free(&record->args);
  delete record;
}

static int FormulaTokenList_AssignDepth(FormulaTokenList* destination, const FormulaTokenList& source,
                                        int depth);

static int FormulaArgs_CopyDepth(FormulaArgs* target, const FormulaArgs& source, int depth) {
  if (depth > kFormulaMaxListDepth) return VK_ERR_INVALID_PARAMETER;
  target->functionId = source.functionId;
  FormulaArgList_Free(&target->args);
  for (const FormulaValue& v : source.args.values) {
    target->args.values.emplace_back();
    FormulaValue_CopyInto(&target->args.values.back(), v);
    ++target->args.count;
  }
  int status = FormulaTokenList_AssignDepth(&target->tokens, source.tokens, depth + 1);
  target->recorded = source.recorded;
  return status;
}

int FormulaArgs_Copy(FormulaArgs* target, const FormulaArgs& source) {
  return FormulaArgs_CopyDepth(target, source, 0);
}

static int FormulaTokenList_AssignDepth(FormulaTokenList* destination, const FormulaTokenList& source,
                                        int depth) {
  if (destination == &source) return 1;
  FormulaValueList_Free(destination);
  if (depth > kFormulaMaxListDepth) return VK_ERR_INVALID_PARAMETER;
  for (const FormulaToken& token : source.nodes) {
    destination->nodes.emplace_back();
    FormulaToken& copy = destination->nodes.back();
    copy.kind = token.kind;
    FormulaValue_CopyInto(&copy.value, token.value);
    copy.op = token.op;
    int status = FormulaTokenList_AssignDepth(&copy.children, token.children, depth + 1);
    if (status != 1) return status;
    if (token.call) {
      copy.call = FormulaArgs_New(token.call->functionId, __LINE__, __FILE__);
      if (copy.call) {
        status = FormulaArgs_CopyDepth(copy.call, *token.call, depth + 1);
        if (status != 1) return status;
      }
    }
  }
  return 1;
}

int FormulaTokenList_Assign(FormulaTokenList* destination, const FormulaTokenList& source) {
  return FormulaTokenList_AssignDepth(destination, source, 0);
}

FormulaToken* FormulaTokenList_PushValue(FormulaTokenList* list, FormulaValue* value) {
  list->nodes.emplace_back();
  FormulaToken& token = list->nodes.back();
  token.kind = kTokenValue;
  FormulaValue_Move(&token.value, value);
  return &token;
}

FormulaToken* FormulaTokenList_PushOperator(FormulaTokenList* list, uint8_t op) {
  list->nodes.emplace_back();
  FormulaToken& token = list->nodes.back();
  token.kind = kTokenOperator;
  token.op = op;
  return &token;
}

FormulaToken* FormulaTokenList_PushRecorded(FormulaTokenList* list, const FormulaValue& value) {
  list->nodes.emplace_back();
  FormulaToken& token = list->nodes.back();
  if (value.ref.validRange && value.ref.single) {
    token.kind = kTokenCellRef;
    token.value.ref = value.ref;
    token.value.ref.sheetName = Formula_StrDup(value.ref.sheetName);
  } else if (value.name && *value.name) {
    token.kind = kTokenName;
    token.value.name = Formula_StrDup(value.name);
  } else {
    token.kind = kTokenValue;
    FormulaValue_CopyInto(&token.value, value);
  }
  return &token;
}
