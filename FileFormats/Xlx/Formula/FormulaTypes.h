// Values, references, tokens and call records of the formula evaluator.
// Texts are kernel blocks; values own them and are freed explicitly, tokens
// and lists free what they hold when destroyed.
#ifndef VK_XLX_FORMULATYPES_H
#define VK_XLX_FORMULATYPES_H

#include <cstdint>
#include <list>

#include "ChartString.h"

char* Formula_StrDup(const char* text);
// A null first text sorts first (also against null), a null second after.
int XlsxCompareText(const char* a, const char* b);

struct FormulaCellRef {
  char text[13];
  int32_t absColumn;
  int32_t absRow;
  int32_t wholeColumn;
  int32_t valid;
  int32_t error;
  int32_t column;
  int32_t row;
};

struct FormulaRef {
  char* sheetName;
  char rangeText[28];
  FormulaCellRef first;
  FormulaCellRef last;
  int32_t single;
  int32_t wholeColumns;
  int32_t validRange;
  int32_t error;
};

// A1 references. Rows are 32-bit, up to 1,048,576, so ranges and cells
// below row 65,535 keep their place; columns saturate at 16,385 (past XFD).
int32_t XlsxRefRow(const char* text);
int32_t XlsxRefColumn(const char* text);
// First/last row and column of "A1" or "A1:B2" (lower ends from the first cell).
void XlsxParseRange(const char* text, int32_t* firstRow, int32_t* lastRow, int32_t* firstColumn,
                    int32_t* lastColumn);

void FormulaRef_Parse(FormulaCellRef* cell, const char* text);
void FormulaRef_SetCell(FormulaCellRef* cell, int32_t column, int32_t row);
// 1, or the formatter's failure.
int FormulaRef_MoveTo(FormulaCellRef* cell, int32_t column, int32_t row);
void FormulaRef_SetRange(FormulaRef* range, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                         int32_t lastRow);
void FormulaRef_Clear(FormulaRef* range);
void FormulaRef_Copy(FormulaRef* destination, const FormulaRef* source);
// A formula operand with an optional sheet name ('Name'!A1:B2): 1 when the
// text has reference syntax, -13 otherwise (filled as far as it was read).
int FormulaRef_ParseRange(FormulaRef* range, const char* text);
int XlsxFormatCellRef(int32_t column, int32_t row, int absColumn, int absRow, ChartString* out,
                      int columnOnly);

enum FormulaKind : uint8_t {
  kFormulaNone = 0,
  kFormulaUnresolved = 1,
  kFormulaRange = 2,
  kFormulaEmpty = 3,
  kFormulaError = 4,
  kFormulaNumber = 5,
  kFormulaText = 6,
  kFormulaBoolean = 7,
};

struct FormulaValue {
  uint8_t kind;
  int32_t boolean;
  double number;
  char* name;
  ChartString text;
  FormulaRef ref;
  FormulaCellRef resolvedCell;
};

void FormulaValue_Reset(FormulaValue* v);
void FormulaValue_Move(FormulaValue* target, FormulaValue* source);
void FormulaValue_FreeTexts(FormulaValue* v);
// Frees the texts and resets.
void FormulaValue_Clear(FormulaValue* v);
// Deep copy into raw storage (texts that cannot be copied stay null).
void FormulaValue_CopyInto(FormulaValue* target, const FormulaValue& source);
void FormulaValue_SetError(FormulaValue* v, const char* errorText);

struct FormulaArgs;

enum FormulaTokenKind : uint8_t {
  kTokenInvalid = 0,
  kTokenValue = 1,
  kTokenOperator = 2,
  kTokenSubExpression = 3,
  kTokenCall = 4,
  kTokenCellRef = 5,
  kTokenName = 6,
};

struct FormulaToken;

// Doubly linked token list; destroying it frees every token's texts, nested
// list and call record.
class FormulaTokenList {
 public:
  using Nodes = std::list<FormulaToken>;
  FormulaTokenList() = default;
  ~FormulaTokenList();
  FormulaTokenList(const FormulaTokenList&) = delete;
  FormulaTokenList& operator=(const FormulaTokenList&) = delete;

  Nodes nodes;
  int64_t Count() const { return static_cast<int64_t>(nodes.size()); }
  bool Empty() const { return nodes.empty(); }
};

struct FormulaToken {
  uint8_t kind = kTokenInvalid;
  FormulaValue value;
  uint8_t op = 0;
  FormulaTokenList children;
  FormulaArgs* call = nullptr;

  FormulaToken() { FormulaValue_Reset(&value); }
  ~FormulaToken();
  FormulaToken(const FormulaToken&) = delete;
  FormulaToken& operator=(const FormulaToken&) = delete;
};

// Argument values of one call; destroying it frees their texts.
class FormulaArgList {
 public:
  FormulaArgList() = default;
  ~FormulaArgList();
  FormulaArgList(const FormulaArgList&) = delete;
  FormulaArgList& operator=(const FormulaArgList&) = delete;
  std::list<FormulaValue> values;
  int64_t count = 0;
};

struct FormulaArgs {
  uint16_t functionId = 0;
  FormulaArgList args;
  FormulaTokenList tokens;
  int32_t recorded = 0;
};

void FormulaArgList_Free(FormulaArgList* list);
void FormulaValueList_Free(FormulaTokenList* list);
// A new call record tracked by the kernel (kind 4); null when out of memory.
FormulaArgs* FormulaArgs_New(uint16_t functionId, int line, const char* file);
void FormulaArray_Free(int line, const char* file, FormulaArgs* record);
// Deep copy; returns -13 when the nesting is deeper than the evaluator allows.
int FormulaArgs_Copy(FormulaArgs* target, const FormulaArgs& source);
int FormulaTokenList_Assign(FormulaTokenList* destination, const FormulaTokenList& source);
FormulaToken* FormulaTokenList_PushValue(FormulaTokenList* list, FormulaValue* value);
FormulaToken* FormulaTokenList_PushRecorded(FormulaTokenList* list, const FormulaValue& value);
FormulaToken* FormulaTokenList_PushOperator(FormulaTokenList* list, uint8_t op);

// Deepest nesting of groups, calls and compiled sub-lists.
constexpr int kFormulaMaxNesting = 64;
// Deepest recursion over a compiled list: each group level may add a call
// record, its item list and a sub-expression.
constexpr int kFormulaMaxListDepth = 4 * kFormulaMaxNesting + 8;

#endif
