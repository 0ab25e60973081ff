// A small workbook model behind the evaluator's workbook interface: cells
// set by a test or read from an XLSX package (sheets, shared strings, cell
// formulas with their ca and shared attributes, defined names, tables). It
// evaluates referenced cells once, as the sheet load pass does, and records
// every cell lookup and update it is asked for.
#ifndef VK_XLX_TESTS_FORMULATESTWORKBOOK_H
#define VK_XLX_TESTS_FORMULATESTWORKBOOK_H

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "FormulaEvaluator.h"
#include "XlsxConditionalFormats.h"
#include "XlsxSheetFormulas.h"

class ReaderWriterLock;

namespace formula_test {

struct TestCell {
  VuviVodurezeduzov::FormulaCell cell;
  std::string text;
  std::string formula;
  bool recalc = false;
  bool shared = false;
  bool array = false;
  int32_t sharedIndex = -1;
  bool evaluated = false;
  int32_t dxfId = -1;
  std::string richText;
};

struct TestSharedFormula {
  uint32_t masterColumn = 0, masterRow = 0;
  std::string text;
  FormulaTokenList compiled;
};

struct TestTable {
  VuviVodurezeduzov::FormulaTableInfo info;
  std::string name, sheet;
  std::vector<std::string> columns;
  std::vector<const char*> columnPointers;
};

struct TestSheet {
  std::string name;
  std::map<std::pair<uint32_t, uint32_t>, TestCell> cells;  // (row, column)
  std::map<int32_t, std::unique_ptr<TestSharedFormula>> sharedFormulas;
  std::string conditionalFormats;  // the sheet's conditionalFormatting elements as read
};

class FormulaTestWorkbook : public VuviVodurezeduzov::FormulaWorkbook, public VuviVodurezeduzov::XlsxFormulaSheet {
 public:
  FormulaTestWorkbook();
  ~FormulaTestWorkbook() override;

  // Model building. References are A1 texts of the current sheet.
  int AddSheet(const std::string& name);
  void SelectSheet(int32_t index) { current_ = index; }
  TestCell* SetNumber(const std::string& ref, double number);
  TestCell* SetText(const std::string& ref, const std::string& text);
  TestCell* SetBoolean(const std::string& ref, bool value);
  TestCell* SetError(const std::string& ref, const std::string& text);
  TestCell* SetFormula(const std::string& ref, const std::string& formula, double storedNumber);
  void SetWorkbookXml(const std::string& xml);
  // A placeholder cell of the current sheet, indexed past the last cell until
  // Renumber() puts every cell at its position in (row, column) order.
  TestCell* AddPlaceholder(uint32_t column, uint32_t row);
  void Renumber() { Reindex(&sheets_[current_]); }
  void AddTable(const std::string& name, const std::string& sheet, const std::string& range, int headerRows,
                int totalsRows, const std::vector<std::string>& columns, int kind = 0);
  void SetNoPackagePart() { noPackage_ = true; }
  void SetBinaryNames(const std::vector<std::pair<int32_t, std::pair<std::string, std::string>>>& names);

  // Reads sheets, shared strings, formulas, names and tables of a package;
  // 1 or a negative status.
  int LoadXlsx(const std::string& path);

  // Evaluator life as the reader runs it.
  int InitEvaluator();
  VuviVodurezeduzov::FormulaEvaluator& Evaluator() { return evaluator_; }
  // The sheet load pass over the current sheet: every recalculated cell once.
  void EvaluateSheet();
  // The library's formula step over the current sheet (cells of a binary
  // workbook when SetBinaryCells was called).
  int RunFormulaPass();
  void SetBinaryCells(bool binary) { binaryCells_ = binary; }
  TestCell* Find(const std::string& ref);
  TestCell* FindAt(int32_t sheet, const std::string& ref);
  const std::vector<TestSheet>& Sheets() const { return sheets_; }
  // A formula cell record for ref on the current sheet (an existing cell's
  // index when it exists).
  VuviVodurezeduzov::FormulaCell CellAt(const std::string& ref);

  // Interface.
  ReaderWriterLock* Lock() override { return lock_; }
  const char* CurrentSheetName() override;
  int32_t CurrentSheetIndex() override { return current_; }
  int FindCell(uint32_t column, uint32_t row, VuviVodurezeduzov::FormulaCell* out) override;
  int UpdateCellFormula(VuviVodurezeduzov::FormulaEvaluator* evaluator,
                        const VuviVodurezeduzov::FormulaCell& cell) override;
  const char* SharedString(int32_t index) override;
  int UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn, uint32_t* lastRow) override;
  int NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow, uint32_t* column,
                      uint32_t* row) override;
  int HasPackagePart() override { return noPackage_ ? 0 : 1; }
  int IsBinary() override { return binary_ ? 1 : 0; }
  int32_t BinaryNameCount() override { return static_cast<int32_t>(binaryNames_.size()); }
  int ReadBinaryName(int32_t index, VuviVodurezeduzov::FormulaBinaryName* out) override;
  pugi::xml_node WorkbookDocument() override { return workbookXml_; }
  int32_t TableCount() override { return static_cast<int32_t>(tables_.size()); }
  const VuviVodurezeduzov::FormulaTableInfo* Table(int32_t index) override;

  // Sheet seam of the formula step.
  VuviVodurezeduzov::FormulaWorkbook* Formulas() override { return this; }
  int32_t CellCount() override;
  int CellAt(int32_t index, VuviVodurezeduzov::FormulaCell* out) override;
  int FormulaState(const VuviVodurezeduzov::FormulaCell& cell, VuviVodurezeduzov::XlsxFormulaState* out) override;
  int SharedFormula(int32_t si, VuviVodurezeduzov::XlsxSharedFormula* out) override;
  void MarkEvaluated(const VuviVodurezeduzov::FormulaCell& cell) override;
  int ApplyResult(const VuviVodurezeduzov::FormulaCell& cell, const VuviVodurezeduzov::XlsxResultUpdate& update) override;
  int Status() override { return ++statusCalls == stopStatusAt ? 0 : 1; }

  int statusCalls = 0;
  int stopStatusAt = -1;
  int lookups = 0;
  int rangeSteps = 0;
  int updates = 0;

 private:
  TestCell* Place(const std::string& ref);
  void EvaluateCell(TestCell* cell);
  void Reindex(TestSheet* sheet);

  ReaderWriterLock* lock_ = nullptr;
  VuviVodurezeduzov::FormulaEvaluator evaluator_;
  bool evaluatorReady_ = false;
  std::vector<TestSheet> sheets_;
  int32_t current_ = 0;
  std::vector<std::string> sharedStrings_;
  pugi::xml_document workbookXml_;
  std::vector<std::unique_ptr<TestTable>> tables_;
  bool noPackage_ = false;
  bool binary_ = false;
  bool binaryCells_ = false;
  bool bulkLoading_ = false;
  int32_t extentSheet_ = -1;
  size_t extentCount_ = 0;
  uint32_t extent_[4] = {0, 0, 0, 0};
  std::vector<std::pair<uint32_t, uint32_t>> order_;
  struct BinaryNameRecord {
    int32_t sheet;
    std::string name, formula;
  };
  std::vector<BinaryNameRecord> binaryNames_;
};

// The sheet seam of the conditional-format pass over a test workbook; it
// counts placeholders, renumberings and status calls, and answers 0 at the
// status call numbered stopAt.
class TestCfSheet : public VuviVodurezeduzov::XlsxCfSheet {
 public:
  explicit TestCfSheet(FormulaTestWorkbook* book) : book_(book) {}
  VuviVodurezeduzov::FormulaWorkbook* Formulas() override { return book_; }
  int CellView(uint32_t column, uint32_t row, VuviVodurezeduzov::XlsxCfCellView* out) override;
  int AddPlaceholder(uint32_t column, uint32_t row) override;
  void SetDifferentialFormat(uint32_t column, uint32_t row, int32_t dxfId) override;
  void RenumberCells() override;
  int Status() override { return ++statusCalls == stopAt ? 0 : 1; }

  int placeholders = 0, renumbered = 0, statusCalls = 0, stopAt = -1;

 private:
  TestCell* At(uint32_t column, uint32_t row);
  FormulaTestWorkbook* book_;
};

// Column and row of an A1 text (no sheet); false when it is none.
bool ParseA1(const std::string& ref, uint32_t* column, uint32_t* row);

}  // namespace formula_test

#endif
