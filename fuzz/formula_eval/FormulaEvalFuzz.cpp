// Outside bytes as a formula text: evaluated on a fixed small sheet with a
// few defined names and the worksheet functions (one refers to itself), then compiled and replayed.
// Nothing may crash, and no call record may outlive the case.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "vkkrn_memory.h"

namespace {

using VuviVodurezeduzov::FormulaCell;
using VuviVodurezeduzov::FormulaEvaluator;

// PingA and PingB form a loop of two names beside the direct one in Self, so expanding names must
// also end on a cycle that comes back through another name. Units leads to the table T that the
// constructor fills in.
const char kFuzzNames[] =
    "<workbook><definedNames>"
    "<definedName name=\"Rate\">0.5</definedName>"
    "<definedName name=\"Cell\">Sheet1!B1</definedName>"
    "<definedName name=\"Self\">Self+1</definedName>"
    "<definedName name=\"PingA\">PingB*2</definedName>"
    "<definedName name=\"PingB\">PingA</definedName>"
    "<definedName name=\"Units\">T[Units]</definedName>"
    "<definedName name=\"_xlnm.Print_Area\">Sheet1!$A$1:$C$3</definedName>"
    "</definedNames></workbook>";

// A 3 x 3 sheet: numbers, a text, a boolean, an error and two formulas.
class FuzzWorkbook : public VuviVodurezeduzov::FormulaWorkbook {
 public:
  FuzzWorkbook() {
    lock_ = ReaderWriterLock_New(__LINE__, __FILE__);
    if (lock_) lock_->Init();
    doc_.load_string(kFuzzNames);
    Put(1, 1, 6, 1.0, nullptr, nullptr);
    Put(2, 1, 6, 2.5, nullptr, nullptr);
    Put(3, 1, 8, 0, "abc", nullptr);
    Put(1, 2, 2, 1.0, "TRUE", nullptr);
    Put(2, 2, 4, 0, "#N/A", nullptr);
    // C2 holds a stale 7, while its formula gives 1 + 2.5 * 2 = 6, so a recalculation changes what
    // later reads see.
    Put(3, 2, 6, 7, nullptr, "A1+B1*2");
    // A3 and C3 refer to each other, which gives a circular reference through cells as well as
    // through names. B3 is never put, so one place inside the used extent has no cell.
    Put(1, 3, 6, 9, nullptr, "C3+1");
    Put(3, 3, 6, 4, nullptr, "A3");
    // The table keeps only a pointer to this array, so it is static and outlives the constructor.
    static const char* const columns[] = {"Region", "Units"};
    table_.name = "T";
    table_.sheetName = "Sheet1";
    table_.firstColumn = 1;
    table_.firstRow = 1;
    table_.lastColumn = 2;
    table_.lastRow = 3;
    table_.columnCount = 2;
    table_.columnNames = columns;
  }
  ~FuzzWorkbook() override { ReaderWriterLock_Free(__LINE__, __FILE__, lock_); }

  ReaderWriterLock* Lock() override { return lock_; }
  const char* CurrentSheetName() override { return "Sheet1"; }
  int32_t CurrentSheetIndex() override { return 0; }
  // The caller gets a copy of the cell. A formula counts as pending until UpdateCellFormula has
  // run it once since the last reset.
  int FindCell(uint32_t column, uint32_t row, FormulaCell* out) override {
    auto it = cells_.find({row, column});
    if (it == cells_.end()) return 0;
    *out = it->second.cell;
    out->pendingFormula = it->second.formula && !it->second.evaluated;
    return 1;
  }
  // Evaluates a pending formula through the same evaluator, so calls can nest. The cell is marked
  // evaluated only after Evaluate returns: a circular reference met on the way still finds it
  // pending, and this method does not break the loop. Only a numeric result replaces the stored
  // number; after a failure or another kind the old number stays, and the answer is 1 all the
  // same.
  int UpdateCellFormula(FormulaEvaluator* evaluator, const FormulaCell& cell) override {
    auto it = cells_.find({cell.row, cell.column});
    if (it == cells_.end() || !it->second.formula || it->second.evaluated) return 1;
    FormulaValue value;
    FormulaValue_Reset(&value);
    int status = evaluator->Evaluate(this, it->second.formula, it->second.cell, &value, nullptr);
    it->second.evaluated = true;
    if (status == 1 && value.kind == kFormulaNumber) it->second.cell.number = value.number;
    FormulaValue_FreeTexts(&value);
    return 1;
  }
  const char* SharedString(int32_t) override { return nullptr; }
  int UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn, uint32_t* lastRow) override {
    *firstColumn = *firstRow = 1;
    *lastColumn = *lastRow = 3;
    return 1;
  }
  // Searches row by row, starting at the given position itself, so a caller must step past a hit
  // before asking again. Only the first row starts at the given column; later ones start at
  // firstColumn. From B3 in A1:C3 it skips the absent B3 and answers C3. The fixed limit of 3
  // keeps a huge range cheap, and without a hit the position is left unchanged.
  int NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow, uint32_t* column,
                      uint32_t* row) override {
    for (uint32_t r = *row, c = *column; r <= lastRow && r <= 3; ++r, c = firstColumn)
      for (c = c < firstColumn ? firstColumn : c; c <= lastColumn && c <= 3; ++c)
        if (cells_.count({r, c})) {
          *column = c;
          *row = r;
          return 1;
        }
    return 0;
  }
  int HasPackagePart() override { return 1; }
  int IsBinary() override { return 0; }
  int32_t BinaryNameCount() override { return 0; }
  int ReadBinaryName(int32_t, VuviVodurezeduzov::FormulaBinaryName*) override { return VK_ERR_INVALID_PARAMETER; }
  pugi::xml_node WorkbookDocument() override { return doc_; }
  int32_t TableCount() override { return 1; }
  const VuviVodurezeduzov::FormulaTableInfo* Table(int32_t index) override { return index == 0 ? &table_ : nullptr; }

  // Makes the formulas pending again but does not restore numbers already overwritten.
  void ResetEvaluated() {
    for (auto& entry : cells_) entry.second.evaluated = false;
  }

 private:
  struct FuzzCell {
    FormulaCell cell;
    const char* formula = nullptr;
    bool evaluated = false;
  };
  // Text and formula are kept as bare pointers, so they must outlive the workbook; the callers
  // pass literals. The index counts along rows from zero: C2 gives (2 - 1) * 3 + 3 - 1 = 5.
  void Put(uint32_t column, uint32_t row, uint8_t kind, double number, const char* text, const char* formula) {
    FuzzCell& c = cells_[{row, column}];
    c.cell.index = static_cast<int32_t>((row - 1) * 3 + column - 1);
    c.cell.column = column;
    c.cell.row = row;
    c.cell.kind = kind;
    c.cell.number = number;
    c.cell.text = text;
    c.formula = formula;
  }
  ReaderWriterLock* lock_ = nullptr;
  pugi::xml_document doc_;
  // The key is row first, then column, the reverse of the parameter order in the methods.
  std::map<std::pair<uint32_t, uint32_t>, FuzzCell> cells_;
  VuviVodurezeduzov::FormulaTableInfo table_;
};

bool RunCase(const std::string& text);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size > 40000) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Counted outside RunCase, so the workbook, evaluator and compiled list are already destroyed
  // when the count is compared.
  const int64_t blocks = V_GetMemoryBlockCount();
  if (!RunCase(text)) std::abort();
  // Every kernel text the case made is freed again.
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}

namespace {

// Answers false only when the number of object records differs at the end. A failed Init passes,
// since there is nothing to evaluate.
bool RunCase(const std::string& text) {
  FuzzWorkbook book;
  FormulaEvaluator evaluator;
  if (evaluator.Init(&book) != 1) {
    evaluator.Destroy();
    return true;
  }
  // The workbook is alive at both counts, so whatever it holds cannot look like a leak.
  int64_t records = V_ResourceCount(VK_RESOURCE_OBJECT);
  FormulaCell cell;
  // The formula sits in E5, outside the 3 x 3 sheet, and its index matches none of the sheet's 0
  // to 8.
  cell.index = 50;
  cell.column = 5;
  cell.row = 5;
  FormulaValue value;
  FormulaValue_Reset(&value);
  evaluator.Evaluate(&book, text.c_str(), cell, &value, nullptr);
  evaluator.ResetVisits();
  // Without this the recording pass would find the cell formulas already evaluated and skip them.
  book.ResetEvaluated();
  {
    FormulaTokenList compiled;
    evaluator.recordMode = 1;
    int status = evaluator.Evaluate(&book, text.c_str(), cell, &value, &compiled);
    evaluator.recordMode = 0;
    evaluator.ResetVisits();
    if (status == 1) {
      evaluator.originColumn = 5;
      evaluator.originRow = 4;
      // The second round replays a list that has already been used once. Cells are not reset here,
      // so formulas evaluated while recording are read as stored numbers.
      for (int round = 0; round < 2; ++round) {
        evaluator.EvalCompiled(&book, compiled, cell, &value);
        evaluator.ResetVisits();
      }
      evaluator.originColumn = evaluator.originRow = 0;
    }
  }
  FormulaValue_FreeTexts(&value);
  evaluator.Destroy();
  return V_ResourceCount(VK_RESOURCE_OBJECT) == records;
}

}  // namespace
