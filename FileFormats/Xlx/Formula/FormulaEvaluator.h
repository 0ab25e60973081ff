// The workbook's formula evaluator: vocabulary tables, defined names and
// print areas, and the evaluation of formula texts and compiled formulas.
#ifndef VK_XLX_FORMULAEVALUATOR_H
#define VK_XLX_FORMULAEVALUATOR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "FormulaTypes.h"
#include "FormulaWorkbook.h"

struct NumFmtDateParts;
struct tm;

namespace VuviVodurezeduzov {

class FormulaEvaluator {
 public:
  enum _ErrorID : uint8_t {
    kErrorNone = 0,
    kErrorNA = 1,
    kErrorValue = 2,
    kErrorRef = 3,
    kErrorDiv0 = 4,
    kErrorNum = 5,
    kErrorName = 6,
    kErrorNull = 7,
  };
  struct ExcelOperator {
    enum _ID : uint8_t {
      kNone = 0,
      kOpen = 1,
      kClose = 2,
      kIntersect = 3,
      kNegate = 4,
      kPercent = 5,
      kPower = 6,
      kMultiply = 7,
      kDivide = 8,
      kAdd = 9,
      kSubtract = 10,
      kConcat = 11,
      kEqual = 12,
      kGreater = 13,
      kGreaterEqual = 14,
      kLess = 15,
      kLessEqual = 16,
      kNotEqual = 17,
    };
  };
  struct ExcelFunction {
    enum _ID : uint16_t {
      kNone = 0,
      kGroup = 1,
      kAnd = 13,
      kAverage = 23,
      kColumn = 65,
      kConcatenate = 71,
      kCountIf = 84,
      kDate = 107,
      kDateDif = 108,
      kEven = 150,
      kFalse = 157,
      kFind = 163,
      kIf = 205,
      kIfError = 206,
      kIndex = 234,
      kInt = 237,
      kIsErr = 243,
      kIsError = 244,
      kLeft = 261,
      kMatch = 276,
      kMax = 277,
      kMedian = 282,
      kMin = 285,
      kMod = 292,
      kNot = 315,
      kNow = 316,
      kOdd = 323,
      kOr = 329,
      kRand = 360,
      kRow = 378,
      kSearch = 383,
      kSum = 415,
      kToday = 442,
      kTrue = 447,
      kVlookup = 464,
      kWeekday = 466,
      kYear = 475,
    };
  };
  struct OperatorRank {
    int8_t precedence;
    uint8_t associativity;
  };

  static constexpr int kVisitDepth = 20;
  static constexpr int kNameDepth = 20;
  static constexpr int32_t kMaxFormulaLength = 32767;
  static constexpr int kFunctionCount = 480;

  // Set-up and teardown.
  int Init(FormulaWorkbook* workbook);
  void Destroy();

  // Lookups under the workbook's reader lock (operators: a fixed table); 0 when absent.
  uint8_t LookupErrorName(FormulaWorkbook* workbook, const char* text);
  uint8_t LookupOperator(FormulaWorkbook* workbook, const char* text);
  uint16_t LookupFunction(FormulaWorkbook* workbook, const char* text);
  uint8_t GetErrorID(FormulaWorkbook* workbook, const char* text);
  uint8_t GetOperatorID(FormulaWorkbook* workbook, const char* text);
  uint16_t GetFunctionID(FormulaWorkbook* workbook, const char* text);

  // Evaluation.
  int Evaluate(FormulaWorkbook* workbook, const char* formula, const FormulaCell& cell, FormulaValue* result,
               FormulaTokenList* compiled);
  int EvalCompiled(FormulaWorkbook* workbook, const FormulaTokenList& compiled, const FormulaCell& cell,
                   FormulaValue* result);
  int ToPostfix(FormulaTokenList* list);
  int EvalPostfix(FormulaWorkbook* workbook, FormulaTokenList* list, const FormulaCell& cell, FormulaValue* result);
  int ReplayCall(FormulaWorkbook* workbook, FormulaArgs* record, const FormulaCell& cell, FormulaValue* result);
  int CallFunction(FormulaWorkbook* workbook, FormulaArgs* record, const FormulaCell& cell, FormulaValue* result);

  // References and names.
  // A cell is known by its sheet, row and column (not by its place in a
  // list, which a caller may not keep).
  int PushVisit(uint32_t column, uint32_t row, int32_t sheet = 0);
  void ResetVisits();
  int ResolveCellRef(FormulaWorkbook* workbook, const FormulaCell& cell, FormulaValue* value);
  // The workbook whose current sheet holds the reference's cells: the one
  // given when the reference names no other sheet; null when the named
  // sheet cannot be read (the cell then keeps its value).
  static FormulaWorkbook* SheetOf(FormulaWorkbook* workbook, const FormulaRef& ref);
  int Intersect(FormulaWorkbook* workbook, FormulaValue* left, FormulaValue* right, const FormulaCell& cell);
  int EvaluateName(FormulaWorkbook* workbook, const char* name, const char* formula, const FormulaCell& cell,
                   FormulaValue* result);

  // Operators.
  int ApplyArithmetic(uint8_t op, FormulaValue* left, FormulaValue* right);
  int ApplyConcat(FormulaValue* left, FormulaValue* right);
  int ApplyComparison(uint8_t op, FormulaValue* left, FormulaValue* right);
  int ApplyUnary(uint8_t op, FormulaValue* operand);

  // Worksheet functions: the argument list is scratch, the result arrives
  // reset; 1 or a failing status.
  int FnAnd(FormulaArgList* args, FormulaValue* result);
  int FnOr(FormulaArgList* args, FormulaValue* result);
  int FnNot(FormulaArgList* args, FormulaValue* result);
  int FnIf(FormulaArgList* args, FormulaValue* result);
  int FnIfError(FormulaArgList* args, FormulaValue* result);
  int FnIsErr(FormulaWorkbook* workbook, FormulaArgList* args, FormulaValue* result);
  int FnIsError(FormulaWorkbook* workbook, FormulaArgList* args, FormulaValue* result);
  int FnLeft(FormulaArgList* args, FormulaValue* result);
  int FnConcatenate(FormulaArgList* args, FormulaValue* result);
  int FnColumn(uint32_t column, FormulaArgList* args, FormulaValue* result);
  int FnRow(uint32_t row, FormulaArgList* args, FormulaValue* result);
  int FnEven(FormulaArgList* args, FormulaValue* result);
  int FnOdd(FormulaArgList* args, FormulaValue* result);
  int FnInt(FormulaArgList* args, FormulaValue* result);
  int FnMod(FormulaArgList* args, FormulaValue* result);
  int FnRand(FormulaArgList* args, FormulaValue* result);
  int FnSum(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnAverage(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnMin(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnMax(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnMedian(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnNow(FormulaArgList* args, FormulaValue* result);
  int FnToday(FormulaArgList* args, FormulaValue* result);
  int FnDatedif(FormulaArgList* args, FormulaValue* result);
  int FnWeekday(FormulaArgList* args, FormulaValue* result);
  int FnDate(FormulaArgList* args, FormulaValue* result);
  int FnYear(FormulaArgList* args, FormulaValue* result);
  int FnIndex(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnMatch(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  int FnVlookup(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result);
  // A range argument's cells (first column, first row, last column, last
  // row) and the sheet that holds them; 0 when the result is set instead
  // (an unreadable sheet, no range).
  int LookupBox(FormulaWorkbook* workbook, const FormulaValue& range, const FormulaCell& cell, int64_t box[4],
                FormulaWorkbook** cells, FormulaValue* result);
  // MATCH's and VLOOKUP's first two arguments: the value looked for, the
  // range's box, and the arguments after them.
  struct LookupArgs {
    const FormulaValue* wanted = nullptr;
    int64_t box[4] = {0, 0, 0, 0};
    FormulaWorkbook* cells = nullptr;  // the sheet of the box
    std::list<FormulaValue>::iterator next;
  };
  // 0 when the result is set instead.
  int LookupWantedIn(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, LookupArgs* out,
                     FormulaValue* result);
  int ReadLookupCell(FormulaWorkbook* workbook, const FormulaCell& cell, int64_t column, int64_t row,
                     FormulaValue* out);
  int LookupPosition(FormulaWorkbook* workbook, const FormulaCell& cell, const FormulaValue& wanted,
                     const int64_t box[4], bool down, int type, int64_t* found);
  // The cell a lookup found as the call's result (an empty cell as 0).
  int ReadFoundCell(FormulaWorkbook* workbook, const FormulaCell& cell, int64_t column, int64_t row,
                    FormulaValue* result);

  // The numbers of one aggregate call (a kernel block).
  struct NumberArray {
    double* values = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
  };
  int GatherNumbers(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, NumberArray* numbers,
                    int32_t* errorFlag, FormulaValue* result);
  int GatherRangeNumbers(FormulaWorkbook* workbook, FormulaRef* range, const FormulaCell& cell,
                         NumberArray* numbers, int32_t* errorFlag);
  // Serial of the 1900 date system for a broken-down local time.
  static double TimeToSerial(const struct tm& t);
  static void DateDiff(const NumFmtDateParts& start, const NumFmtDateParts& end, int32_t* years, int32_t* months,
                       int32_t* days);
  static void BorrowMonth(int32_t* year, int32_t* month, int32_t* day);

  // Defined names and print areas.
  int LoadDefinedNames(FormulaWorkbook* workbook);
  int ResolveTableReference(FormulaWorkbook* workbook, const char* formula, ChartString* out);
  const char* FindDefinedName(FormulaWorkbook* workbook, const char* name);
  const FormulaTokenList* FindCompiledName(FormulaWorkbook* workbook, const char* name);
  const char* GetPrintArea(FormulaWorkbook* workbook);
  const char* GetPrintTitles(FormulaWorkbook* workbook);
  // A name whose text the evaluator cannot resolve here (a structured or
  // external reference): it evaluates to the unresolved value.
  bool IsUnresolvedName(FormulaWorkbook* workbook, const char* name);

  // Working state (the sheet load pass sets the origin and the modes).
  OperatorRank operatorRank[18];
  struct VisitKey {
    uint32_t column, row;
    int32_t sheet;
  };
  VisitKey visitChain[kVisitDepth];
  int32_t visitCount;
  int32_t recordMode;
  uint8_t shiftMode;
  int32_t originColumn;
  int32_t originRow;

 private:
  // Transparent: a lookup by a C string makes no std::string (one per name
  // of every formula evaluated).
  struct TextLess {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
    bool operator()(const std::string& a, const char* b) const { return a.compare(b) < 0; }
    bool operator()(const char* a, const std::string& b) const { return b.compare(a) > 0; }
  };
  void AddErrorNames(FormulaWorkbook* workbook);
  void AddFunctionNames(FormulaWorkbook* workbook);
  void AddOperators(FormulaWorkbook* workbook);
  void ClearMaps();
  int StoreName(FormulaWorkbook* workbook, const char* name, int isPrintArea, int32_t sheetIndex,
                ChartString* text);
  int BuildNameText(FormulaWorkbook* workbook, const char* formula, ChartString* out, bool* unresolved);

  struct EvalState;
  friend struct EvalState;
  int EvaluateText(FormulaWorkbook* workbook, const char* formula, const FormulaCell& cell, FormulaValue* result,
                   FormulaTokenList* compiled);
  int ParseOperand(FormulaWorkbook* workbook, const char* formula, int32_t start, int32_t end,
                   const FormulaCell& cell, FormulaValue* result, int flags);
  int EvalPostfixDepth(FormulaWorkbook* workbook, FormulaTokenList* list, const FormulaCell& cell,
                       FormulaValue* result, int depth);
  // The formula text of a name (one read hold), or null; unresolved is set
  // for a name the evaluator cannot resolve here.
  const char* LookupName(FormulaWorkbook* workbook, const char* name, bool* unresolved);
  int EvaluateNameToken(FormulaWorkbook* workbook, const char* name, const FormulaCell& cell, FormulaValue* result);
  // The value of a name's compiled list; a range keeps its reference, placed
  // for the cell.
  int ReplayNameList(FormulaWorkbook* workbook, const FormulaTokenList& list, const FormulaCell& cell,
                     FormulaValue* result);
  // Replay that reads the compiled list in place instead of copying it.
  int ReplayList(FormulaWorkbook* workbook, const FormulaTokenList& list, const FormulaCell& cell,
                 FormulaValue* result, int depth);
  int ReplayRecord(FormulaWorkbook* workbook, const FormulaArgs& record, const FormulaCell& cell,
                   FormulaValue* result, int depth);
  int ReplayItem(FormulaWorkbook* workbook, const FormulaToken& item, const FormulaCell& cell, FormulaValue* out,
                 int depth);
  // Brings the cell at (column, row) up to date when its formula is pending
  // and reads it again: 1 with the cell, 0 no cell, 2 a circle, or a failing
  // status of its evaluation.
  // Where a reference's corner lies for the formula cell in the current mode.
  void PlaceCell(const FormulaCellRef& ref, const FormulaCell& cell, int64_t* column, int64_t* row) const;
  int RefreshCell(FormulaWorkbook* workbook, uint32_t column, uint32_t row, FormulaCell* target);
  int Aggregate(FormulaWorkbook* workbook, FormulaArgList* args, const FormulaCell& cell, FormulaValue* result,
                uint16_t function);
  int ApplyOperator(FormulaWorkbook* workbook, uint8_t op, FormulaValue* left, FormulaValue* right,
                    const FormulaCell& cell);

 public:
  std::map<int32_t, char*> printAreas;
  std::map<int32_t, char*> printTitles;  // rows and columns repeated on every printed page
  std::map<std::string, char*, TextLess> definedNames;
  std::map<std::string, FormulaTokenList*, TextLess> compiledNames;
  std::map<std::string, uint8_t, TextLess> errorIds;
  std::map<std::string, uint8_t, TextLess> operatorIds;
  std::map<std::string, uint16_t, TextLess> functionIds;
  std::set<std::string, TextLess> unresolvedNames;

 private:
  // Names under evaluation, to end self-reference at the first repeat.
  const char* nameChain_[kNameDepth];
  int32_t nameCount_ = 0;
  // Set when a visit found a circle; ends every evaluation on the chain.
  int32_t circular_ = 0;
};

// The column and row a reference names for a cell of a compiled formula
// written for the origin cell (no origin: unchanged).
void FormulaRef_ShiftCell(int32_t originColumn, int32_t originRow, const FormulaCellRef& ref, const FormulaCell& cell,
                          int64_t* column, int64_t* row);

}  // namespace VuviVodurezeduzov

#endif
