// The reader's side of the formula evaluator: the evaluator's view of the
// workbook and of one sheet's cells, and the workbook's evaluator set-up.
#ifndef VK_XLX_XLSXFORMULAADAPTER_H
#define VK_XLX_XLSXFORMULAADAPTER_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "FormulaWorkbook.h"
#include "XlsxSheetFormulas.h"
#include "vkstatus.h"

struct XlsxWorkbook;
struct XlsxSheet;
struct XlsxCell;

// Lives for one call into the evaluator; compiled shared formulas last as
// long as it does (one sheet pass).
class XlsxWorkbookFormulas final : public VuviVodurezeduzov::FormulaWorkbook,
                                   public VuviVodurezeduzov::XlsxFormulaSheet {
 public:
  // sheet: null for the workbook's current sheet.
  XlsxWorkbookFormulas(XlsxWorkbook* workbook, XlsxSheet* sheet);
  ~XlsxWorkbookFormulas() override;
  XlsxWorkbookFormulas(const XlsxWorkbookFormulas&) = delete;
  XlsxWorkbookFormulas& operator=(const XlsxWorkbookFormulas&) = delete;

  ReaderWriterLock* Lock() override;
  const char* CurrentSheetName() override;
  int32_t CurrentSheetIndex() override;
  int FindCell(uint32_t column, uint32_t row, VuviVodurezeduzov::FormulaCell* out) override;
  int UpdateCellFormula(VuviVodurezeduzov::FormulaEvaluator* evaluator,
                        const VuviVodurezeduzov::FormulaCell& cell) override;
  const char* SharedString(int32_t index) override;
  int UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn, uint32_t* lastRow) override;
  int NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow, uint32_t* column,
                      uint32_t* row) override;
  int HasPackagePart() override;
  int IsBinary() override;
  int32_t BinaryNameCount() override;
  int ReadBinaryName(int32_t index, VuviVodurezeduzov::FormulaBinaryName* out) override;
  pugi::xml_node WorkbookDocument() override;
  int32_t TableCount() override;
  const VuviVodurezeduzov::FormulaTableInfo* Table(int32_t index) override;
  VuviVodurezeduzov::FormulaWorkbook* SheetNamed(const char* name) override;

  VuviVodurezeduzov::FormulaWorkbook* Formulas() override;
  int32_t CellCount() override;
  int CellAt(int32_t index, VuviVodurezeduzov::FormulaCell* out) override;
  int FormulaState(const VuviVodurezeduzov::FormulaCell& cell, VuviVodurezeduzov::XlsxFormulaState* out) override;
  int SharedFormula(int32_t si, VuviVodurezeduzov::XlsxSharedFormula* out) override;
  void MarkEvaluated(const VuviVodurezeduzov::FormulaCell& cell) override;
  int ApplyResult(const VuviVodurezeduzov::FormulaCell& cell,
                  const VuviVodurezeduzov::XlsxResultUpdate& update) override;
  int Status() override;

 private:
  XlsxSheet* Sheet() const;
  XlsxCell* CellOf(const VuviVodurezeduzov::FormulaCell& cell) const;
  // Loads a sheet the workbook's load has not reached yet, for a reference
  // into it; its load pass keeps an evaluator of its own.
  int LoadReferencedSheet(int32_t index);
  XlsxWorkbook* workbook_;
  XlsxSheet* sheet_;
  // Views of the other sheets formulas refer to, by sheet index.
  std::map<int32_t, std::unique_ptr<XlsxWorkbookFormulas>> others_;
  // The view the sheet pass holds, which answers its Status(): a referenced
  // sheet that failed to load ends the pass with its status.
  XlsxWorkbookFormulas* root_ = this;
  int failure_ = VK_SUCCESS;
  std::map<int32_t, ::FormulaTokenList*> compiled_;
  // Used extent, valid while the cell count is unchanged (cells are only added).
  size_t extentCount_ = 0;
  uint32_t extent_[4] = {0, 0, 0, 0};
  // The workbook's tables as the evaluator sees them, made on first use.
  std::vector<VuviVodurezeduzov::FormulaTableInfo> tableInfos_;
  std::vector<std::vector<const char*>> tableColumns_;
  bool tablesMade_ = false;
};

// The workbook's evaluator, made and initialised (names, print areas):
// VK_SUCCESS or a failing status with no evaluator left behind.
int XlsxWorkbook_CreateEvaluator(XlsxWorkbook* workbook);
// The print area of the workbook's current sheet, or null.
const char* XlsxWorkbook_PrintArea(XlsxWorkbook* workbook);
// The print titles (rows and columns repeated on every printed page) of the
// workbook's current sheet, or null.
const char* XlsxWorkbook_PrintTitles(XlsxWorkbook* workbook);
void FormulaEvaluator_Free(int line, const char* file, VuviVodurezeduzov::FormulaEvaluator* evaluator);

#endif
