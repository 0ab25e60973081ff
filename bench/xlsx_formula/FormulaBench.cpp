// Goal: replaying the compiled formula of a 100,000-cell shared block
// «A1*2+(B1-C1)*D1%» takes at most 0.2 times as long as evaluating each
// cell's own shifted text, measured side by side in one run.
#include <pugixml.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "FormulaEvaluator.h"
#include "ReaderWriterLock.h"
#include "../BenchTiming.h"

namespace {

using VuviVodurezeduzov::FormulaCell;
using VuviVodurezeduzov::FormulaEvaluator;

// One formula cell per row, so this is the number of rows of input as well as the number of
// formulas evaluated in each round.
constexpr uint32_t kRows = 100000;

// Inputs A:D of every row, read under the workbook lock as the reader does.
class BenchWorkbook : public VuviVodurezeduzov::FormulaWorkbook {
 public:
  // FindCell takes this lock on every lookup, so it has to be initialised before the evaluator
  // sees the workbook.
  BenchWorkbook() { lock_.Init(); }
  ReaderWriterLock* Lock() override { return &lock_; }
  const char* CurrentSheetName() override { return "Sheet1"; }
  int32_t CurrentSheetIndex() override { return 0; }
  int FindCell(uint32_t column, uint32_t row, FormulaCell* out) override {
    RwLockGuard hold;
    hold.AcquireRead(&lock_);
    // Columns and rows count from 1. Only A:D exist; column 5, where the formulas stand, is
    // reported as empty.
    if (column < 1 || column > 4 || row < 1 || row > kRows) return 0;
    *out = FormulaCell();
    // A stride of 5 keeps the four input columns of neighbouring rows apart: C2 gets 2*5+3 = 13.
    out->index = static_cast<int32_t>(row * 5 + column);
    out->column = column;
    out->row = row;
    out->kind = VuviVodurezeduzov::kXlsxCellNumber;
    // Whole numbers from 1 to 97. Row 1 holds 11, 14, 17 and 20, so its formula gives
    // 11*2+(14-17)*20% = 21.4.
    out->number = static_cast<double>((row * 7 + column * 3) % 97 + 1);
    out->pendingFormula = 0;
    return 1;
  }
  int UpdateCellFormula(FormulaEvaluator*, const FormulaCell&) override { return 1; }
  const char* SharedString(int32_t) override { return nullptr; }
  int UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn, uint32_t* lastRow) override {
    *firstColumn = *firstRow = 1;
    *lastColumn = 4;
    *lastRow = kRows;
    return 1;
  }
  // Every position of A1:D<kRows> holds a cell.
  int NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow, uint32_t* column,
                      uint32_t* row) override {
    if (*column < firstColumn) *column = firstColumn;
    // Past the end of the range, or past D, the walk wraps to the first column of the next row: in
    // A1:B2, position C1 becomes A2.
    if (*column > lastColumn || *column > 4) {
      *column = firstColumn;
      ++*row;
    }
    // The column test ends a walk whose range starts beyond D, where wrapping can never reach a
    // cell.
    return *row <= lastRow && *row <= kRows && *column <= 4 ? 1 : 0;
  }
  int HasPackagePart() override { return 1; }
  int IsBinary() override { return 0; }
  int32_t BinaryNameCount() override { return 0; }
  int ReadBinaryName(int32_t, VuviVodurezeduzov::FormulaBinaryName*) override { return -13; }
  pugi::xml_node WorkbookDocument() override { return doc_; }
  int32_t TableCount() override { return 0; }
  const VuviVodurezeduzov::FormulaTableInfo* Table(int32_t) override { return nullptr; }

 private:
  ReaderWriterLock lock_;
  pugi::xml_document doc_;
};

FormulaCell BlockCell(uint32_t row) {
  FormulaCell cell;
  cell.index = static_cast<int32_t>(row * 5 + 4);
  cell.column = 5;
  cell.row = row;
  return cell;
}

}  // namespace

int main() {
  BenchWorkbook book;
  FormulaEvaluator ev;
  if (ev.Init(&book) != 1) return 1;
  // The shifted texts are built before any timing, so string building does not count against the
  // text side. Row 2 gets A2*2+(B2-C2)*D2%.
  std::vector<std::string> texts;
  texts.reserve(kRows);
  for (uint32_t r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    texts.push_back("A" + n + "*2+(B" + n + "-C" + n + ")*D" + n + "%");
  }
  FormulaTokenList compiled;
  FormulaValue value;
  FormulaValue_Reset(&value);
  // Recording is on for this one call, which fills compiled from the block's first cell, E1. It is
  // switched off again before the timed loops.
  ev.recordMode = 1;
  ev.originColumn = 5;
  ev.originRow = 1;
  int status = ev.Evaluate(&book, "A1*2+(B1-C1)*D1%", BlockCell(1), &value, &compiled);
  ev.recordMode = 0;
  double sumText = 0, sumReplay = 0;
  const double text = vkbench::Best(3, [&] {
    // Each text is already written for its own row, so the origin set for recording has to be
    // cleared here.
    ev.originColumn = ev.originRow = 0;
    // The loop body runs once per round, so the sum restarts to hold one round's total.
    sumText = 0;
    for (uint32_t r = 1; r <= kRows; ++r) {
      ev.Evaluate(&book, texts[r - 1].c_str(), BlockCell(r), &value, nullptr);
      // Done after each cell in both loops, so its cost falls on both sides alike.
      ev.ResetVisits();
      sumText += value.number;
    }
  });
  const double replay = vkbench::Best(3, [&] {
    // The replay needs the origin the formula was recorded at, E1, to shift its references to each
    // row.
    ev.originColumn = 5;
    ev.originRow = 1;
    sumReplay = 0;
    for (uint32_t r = 1; r <= kRows; ++r) {
      ev.EvalCompiled(&book, compiled, BlockCell(r), &value);
      ev.ResetVisits();
      sumReplay += value.number;
    }
  });
  FormulaValue_FreeTexts(&value);
  ev.Destroy();
  const double ratio = replay / text;
  std::printf("bench_xlsx_formula: %u cells: texts %.1f ms, replay %.1f ms, ratio %.3f (goal 0.2); sums %s\n", kRows,
              text * 1e3, replay * 1e3, ratio, sumText == sumReplay ? "equal" : "DIFFER");
  // The sums can be compared exactly because both loops add the rows in the same order. A failed
  // recording, differing results or a missed ratio each fail the run.
  return status == 1 && sumText == sumReplay && ratio <= 0.2 ? 0 : 1;
}
