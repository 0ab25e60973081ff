// Tables and pivot tables of a worksheet: the ranges and style switches the
// table-style painter needs.
#ifndef VK_XLX_XLSXTABLES_H
#define VK_XLX_XLSXTABLES_H

#include <cstdint>
#include <vector>

namespace pugi {
class xml_node;
}
struct XlsxSheet;
struct XlsxWorkbook;
struct XlsxTableStyle;
struct XlsxSheetGeometry;

struct XlsxTableColumn {
  int32_t id;
  char* name;
};

struct XlsxPivotRowGroup {
  int32_t firstRow, rowCount, firstSubtotalRow, subtotalCount;
};

// More table parts than this on one sheet are not read.
constexpr int32_t kXlsxMaxTablesPerSheet = 4096;
// More columns than the sheet can hold are not kept.
constexpr int32_t kXlsxMaxTableColumns = 16384;

namespace VuviVodurezeduzov {

class TableBase {
 public:
  virtual ~TableBase();
  // 1-based; valid 0 when the reference could not be read.
  int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0, rangeValid = 0;
  char* name = nullptr;
  char* styleName = nullptr;
  char* sheetName = nullptr;
  int32_t showColumnStripes = 0, showRowStripes = 0, showLastColumn = 0, showTotalsRow = 0;
  int32_t isPivot = 0;
  // Resolved at sheet load (the style sheet owns it); null: not painted.
  const XlsxTableStyle* style = nullptr;
};

class Table : public TableBase {
 public:
  ~Table() override;
  int32_t showFirstColumn = 0;
  int32_t showHeaderRow = 1;
  int32_t id = 0;
  int32_t columnCount = 0;
  XlsxTableColumn* columns = nullptr;

  // From a `table` element: 1, -9 no element, -1 out of memory.
  static int Read(Table* table, const pugi::xml_node& element);
  // The records of a binary table part (Xlsb/XlsbTables.cpp).
  static int ReadXlsb(Table* table, struct XlsbRecordTable* records);
};

class PivotTable : public TableBase {
 public:
  PivotTable() {
    isPivot = 1;
    showTotalsRow = 1;
  }
  ~PivotTable() override;
  int32_t firstHeaderRow = 0, firstDataRow = 0, firstDataColumn = 0;
  int32_t showRowHeaders = 0, showColumnHeaders = 0;
  int32_t rowFieldCount = 0;
  int32_t rowGroupCount = 0;
  XlsxPivotRowGroup* rowGroups = nullptr;

  // From a `pivotTableDefinition` element (absent: nothing read): 1, or -1
  // out of memory.
  static int Read(PivotTable* pivot, const pugi::xml_node& element);
  // The records of a binary pivot part (Xlsb/XlsbTables.cpp): 1, -13 no
  // records or a malformed view, location or style record, -1 out of memory,
  // or a string reader's failure.
  static int ReadXlsb(PivotTable* pivot, struct XlsbRecordTable* records);
};

}  // namespace VuviVodurezeduzov

// More row items than this are not walked.
constexpr int32_t kXlsxMaxPivotRowItems = 1 << 20;

// The pivot tables (relationships of type pivotTable, in order) and then
// the table parts of a loaded worksheet tree (`tableParts`), kept on the
// sheet; a pivot part without its root is skipped: 1, -9 a part reference without id or a part without `table` root,
// -1 out of memory, or the part's read failure. At most the `tablePart`
// children present (and kXlsxMaxTablesPerSheet) are read.
int XlsxSheet_ReadTables(XlsxSheet* sheet, XlsxWorkbook* workbook);
void XlsxSheet_FreeTables(XlsxSheet* sheet);
// The workbook-wide table list the formula evaluator resolves structured
// references with, read before it from the table relationships of every XML
// sheet (binary table parts are not in it): 1 or -1 out of memory; a part
// that cannot be read is left out.
int XlsxWorkbook_ReadTables(XlsxWorkbook* workbook);
void XlsxWorkbook_FreeTables(VuviVodurezeduzov::TableBase*** tables, int32_t* count);
// The table's style (its own name, else the style sheet's default name),
// building a built-in one at load, under the parse's lock, so that pages
// painted later under the read hold only read it: 1 or the build's failure.
int XlsxTable_ResolveStyle(VuviVodurezeduzov::TableBase* table, XlsxWorkbook* workbook);
// A stripe size below 1 (an explicit size 0) counts as 1, so the band
// loops always move on; one above the sheet's rows counts as that many.
int32_t XlsxTableStripeSize(int32_t size);
// A band of stripe rows: its first row, the visible rows it took and their
// height in pixels.
struct XlsxTableBand {
  int32_t first, rows;
  double extent;
};
// Bands of own rows from first to last, other rows apart; hidden rows are
// skipped and not counted.
void XlsxTableRowBands(const XlsxSheetGeometry& g, int32_t first, int32_t last, int32_t own, int32_t other,
                       std::vector<XlsxTableBand>* bands);
// A list's record count: its `count` attribute (0 or less: none), never
// more than the children of that name present, nor than limit.
int32_t XlsxBoundedChildCount(const pugi::xml_node& parent, const char* childName, int32_t limit);
// "B2:E8" (or one cell) into 1-based corners: 1 when valid.
int XlsxParseCellRange(const char* text, int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                       int32_t* lastRow);

#endif
