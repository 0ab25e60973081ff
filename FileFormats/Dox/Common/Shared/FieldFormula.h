// Evaluator of the formulas of word-processing "=" fields: spreadsheet-style
// expressions without cell references, such as SUM(1,2)*3.
#ifndef VK_DOX_FIELD_FORMULA_H
#define VK_DOX_FIELD_FORMULA_H

#include <cstdint>
#include <vector>

#include "DrawObjsText.h"

enum FieldFormulaKind : uint32_t {
  kFieldFormulaUnset = 0,
  kFieldFormulaReserved = 1,
  kFieldFormulaEmpty = 2,
  kFieldFormulaError = 3,
  kFieldFormulaNumber = 4,
  kFieldFormulaText = 5,
  kFieldFormulaBoolean = 6,
};

// Zero-filled on creation; owns its text.
struct FieldFormulaValue {
  uint32_t kind;
  int32_t boolean;
  double number;
  DrawObjsText text;
};

// Tracked, zero-filled value record; null when memory runs out.
FieldFormulaValue* FieldFormulaValue_New(int line, const char* file);
void FieldFormulaValue_Delete(FieldFormulaValue* value);
// Copies kind, boolean, number and text into target (its old text freed).
void FieldFormulaValue_CopyInto(const FieldFormulaValue& source, FieldFormulaValue* target);
// Makes value an error with the given name (no text when memory runs out).
void FieldFormulaValue_SetError(FieldFormulaValue* value, const char* name);
// Writes a number in fixed notation with six decimals; magnitudes whose
// fixed form would pass 19 characters are written in exponent form.
void FieldFormulaValue_FormatFixed(double number, char (&buffer)[64]);

int FieldFormulaValue_Arithmetic(uint32_t op, FieldFormulaValue* left, FieldFormulaValue* right);
int FieldFormulaValue_Concatenate(FieldFormulaValue* left, FieldFormulaValue* right);
int FieldFormulaValue_Compare(uint32_t op, FieldFormulaValue* left, FieldFormulaValue* right);
int FieldFormulaValue_ApplyUnary(uint32_t op, FieldFormulaValue* value);

struct FieldFormulaOperator {
  uint32_t id;
  uint32_t precedence;     // 0 binds tightest
  uint32_t associativity;  // 0 none, 1 left, 2 right
};

enum : uint32_t {
  kFieldFormulaOpOpen = 1,
  kFieldFormulaOpClose = 2,
  kFieldFormulaOpIntersect = 3,
  kFieldFormulaOpNegate = 4,
  kFieldFormulaOpPercent = 5,
  kFieldFormulaOpPower = 6,
  kFieldFormulaOpConcat = 11,
  kFieldFormulaOpEqual = 12,
  kFieldFormulaOpNotEqual = 17,
};

struct FieldFormulaNameEntry;
struct FieldFormulaNameChunk;

// Chained hash table of names (not copied: they must outlive the table) to
// ids or to owned operator records.
struct FieldFormulaNameTable {
  FieldFormulaNameEntry** buckets;
  uint32_t bucketCount;
  bool ownsValues;
  bool valuesAreRecords;
  // Entries are carved from tracked chunks: one allocation per 64 names
  // keeps the ~500 insertions of every evaluator's set-up cheap.
  FieldFormulaNameChunk* chunks;
  uint32_t chunkUsed;

  static FieldFormulaNameTable* Create(bool records);
  static void Destroy(FieldFormulaNameTable* table);
  static int AddId(FieldFormulaNameTable* table, const char* name, uint32_t id, int* inserted);
  static int AddOperator(FieldFormulaNameTable* table, const char* name, FieldFormulaOperator* op,
                         int* inserted);
  static const uint32_t* FindId(const FieldFormulaNameTable* table, const char* key);
  static const uint32_t* FindId(const FieldFormulaNameTable* table, const char* key, int32_t length);
  static const FieldFormulaOperator* FindOperator(const FieldFormulaNameTable* table, const char* key);
  static const FieldFormulaOperator* FindOperator(const FieldFormulaNameTable* table, const char* key,
                                                  int32_t length);
};

// One token of a list; owns its operand text or value.
struct FieldFormulaToken {
  enum : uint32_t { kOperand = 0, kValue = 1, kOperator = 2 };
  uint32_t kind = kOperand;
  DrawObjsText* operand = nullptr;
  FieldFormulaValue* value = nullptr;
  const FieldFormulaOperator* op = nullptr;

  FieldFormulaToken() = default;
  FieldFormulaToken(FieldFormulaToken&& other) noexcept;
  FieldFormulaToken& operator=(FieldFormulaToken&& other) noexcept;
  FieldFormulaToken(const FieldFormulaToken&) = delete;
  FieldFormulaToken& operator=(const FieldFormulaToken&) = delete;
  ~FieldFormulaToken();
};

using FieldFormulaTokenList = std::vector<FieldFormulaToken>;

// One open function call (id 2 to 480) or parenthesis group (id 1).
struct FieldFormulaCall {
  uint32_t id = 0;
  std::vector<FieldFormulaValue*> arguments;  // owned
  FieldFormulaTokenList tokens;

  FieldFormulaCall() = default;
  FieldFormulaCall(const FieldFormulaCall&) = delete;
  FieldFormulaCall& operator=(const FieldFormulaCall&) = delete;
  ~FieldFormulaCall();
};

class FieldFormulaEvaluator {
public:
  FieldFormulaEvaluator() = default;
  FieldFormulaEvaluator(const FieldFormulaEvaluator&) = delete;
  FieldFormulaEvaluator& operator=(const FieldFormulaEvaluator&) = delete;
  ~FieldFormulaEvaluator() { Release(); }

  void Init(int* status);
  void Release();
  int AddErrorNames();
  int AddFunctionNames();
  int AddOperators();

  // 1 with the value in result (untouched for a missing or empty text).
  int Evaluate(const DrawObjsText* formula, FieldFormulaValue* result) const;
  int EvaluateTokens(const FieldFormulaTokenList& tokens, FieldFormulaValue* result) const;
  int CallFunction(FieldFormulaCall* call, FieldFormulaValue* result) const;
  int GatherNumbers(FieldFormulaCall* call, double** numbers, int32_t* count, int* errorFlag,
                    FieldFormulaValue* result) const;

  const FieldFormulaNameTable* ErrorNames() const { return errorNames_; }
  const FieldFormulaNameTable* FunctionNames() const { return functionNames_; }
  const FieldFormulaNameTable* Operators() const { return operators_; }

private:
  FieldFormulaNameTable* errorNames_ = nullptr;
  FieldFormulaNameTable* functionNames_ = nullptr;
  FieldFormulaNameTable* operators_ = nullptr;
};

// Tracked evaluator, not yet initialised; null when memory runs out.
FieldFormulaEvaluator* FieldFormulaEvaluator_New(int line, const char* file);
// Unregisters, releases and deletes; nothing for null.
void FieldFormulaEvaluator_Delete(int line, const char* file, FieldFormulaEvaluator* evaluator);

#endif
