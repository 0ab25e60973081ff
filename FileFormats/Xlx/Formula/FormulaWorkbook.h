// What the formula evaluator reads of the workbook model: the current sheet's
// cells, shared strings, tables and the workbook part's defined names. The
// XLSX reader implements it over its workbook; tests over a small double.
#ifndef VK_XLX_FORMULAWORKBOOK_H
#define VK_XLX_FORMULAWORKBOOK_H

#include <cstdint>

class ReaderWriterLock;
namespace pugi {
class xml_node;
}

namespace VuviVodurezeduzov {

class FormulaEvaluator;

// Cell value kinds as the reader stores them.
enum XlsxCellKind : uint8_t {
  kXlsxCellBoolean = 2,
  kXlsxCellDate = 3,
  kXlsxCellError = 4,
  kXlsxCellInlineString = 5,
  kXlsxCellNumber = 6,
  kXlsxCellSharedString = 7,
  kXlsxCellFormulaString = 8,
};

// One cell of the current sheet as the evaluator sees it. The formula cell of
// an evaluation is passed the same way (column and row matter then).
struct FormulaCell {
  // Position in the sheet's cell order, or -1: a hint for finding the cell,
  // never its identity (the circle check keys on sheet, row and column).
  int32_t index = -1;
  uint32_t column = 0;
  uint32_t row = 0;
  uint8_t kind = 0;
  double number = 0.0;
  const char* text = nullptr;  // display, error or formula-string text; plain text of an inline string
  int32_t sharedString = -1;
  int32_t placeholder = 0;
  int32_t sheet = 0;  // the sheet of the cell, as CurrentSheetIndex counts
  // Non-zero while the cell holds a formula the sheet pass has not dealt
  // with yet; only then is it brought up to date before it is read.
  int32_t pendingFormula = 1;
};

struct FormulaTableInfo {
  int32_t kind = 0;  // 0 table, 1 pivot table
  const char* name = nullptr;
  const char* sheetName = nullptr;
  int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
  int32_t firstWholeColumn = 0, lastWholeColumn = 0, singleCell = 0;
  int32_t headerRowCount = 1;
  int32_t totalsRowCount = 0;
  int32_t columnCount = 0;
  const char* const* columnNames = nullptr;
};

// A name record of a binary workbook.
struct FormulaBinaryName {
  int32_t sheetIndex = -1;
  const char* name = nullptr;
  const char* formula = nullptr;
};

class FormulaWorkbook {
 public:
  virtual ~FormulaWorkbook() = default;
  virtual ReaderWriterLock* Lock() = 0;
  virtual const char* CurrentSheetName() = 0;
  virtual int32_t CurrentSheetIndex() = 0;
  // The cell of the current sheet at (column, row); 1 found, 0 none. Takes
  // the reader lock for the lookup.
  virtual int FindCell(uint32_t column, uint32_t row, FormulaCell* out) = 0;
  // Brings a referenced cell's formula up to date (the sheet load pass
  // evaluates it once); the cell's value is read again afterwards.
  virtual int UpdateCellFormula(FormulaEvaluator* evaluator, const FormulaCell& cell) = 0;
  virtual const char* SharedString(int32_t index) = 0;
  // The current sheet's used extent (1-based, inclusive); 0 when it has no
  // cell. Range walks are clamped to it.
  virtual int UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn, uint32_t* lastRow) = 0;
  // The first cell of the current sheet at or after (*column, *row) in row
  // order inside the rectangle; 1 found (position written), 0 none. Lets a
  // walk over a sparse range cost its cells, not its positions.
  virtual int NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow, uint32_t* column,
                              uint32_t* row) = 0;

  // Workbook part: 0 when there is none. Binary workbooks answer their name
  // records; XML workbooks their parsed workbook document root.
  virtual int HasPackagePart() = 0;
  virtual int IsBinary() = 0;
  virtual int32_t BinaryNameCount() = 0;
  virtual int ReadBinaryName(int32_t index, FormulaBinaryName* out) = 0;
  virtual pugi::xml_node WorkbookDocument() = 0;

  // The workbook as seen from the sheet of this name (its cells become the
  // current sheet's), owned by this object; null when no sheet has the name
  // or it cannot be read.
  virtual FormulaWorkbook* SheetNamed(const char* name) {
    (void)name;
    return nullptr;
  }

  virtual int32_t TableCount() = 0;  // -1 when the workbook has no table list
  virtual const FormulaTableInfo* Table(int32_t index) = 0;
};

}  // namespace VuviVodurezeduzov

#endif
