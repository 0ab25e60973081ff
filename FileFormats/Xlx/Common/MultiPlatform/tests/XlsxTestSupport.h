// Helpers of the spreadsheet reader's tests: fixture paths, the expectation
// table the fixture script writes, workbooks opened through the reader's own
// steps, and the kernel's temporary folder and resource list.
#ifndef VK_XLX_TESTS_XLSXTESTSUPPORT_H
#define VK_XLX_TESTS_XLSXTESTSUPPORT_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "XlsxModel.h"

struct XlsxCell;

namespace xlsx_test {

std::string FixturePath(const std::string& name);
// "B2:E8" from 1-based corners ("B2" when they are one cell).
std::string CellRangeText(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
// The lines of a fixture's TSV that are neither empty nor comments.
std::vector<std::string> FixtureTsvLines(const std::string& name);
// The protected packages of the decryption fixtures (password kPassword).
std::string DecryptFixturePath(const std::string& name);
constexpr const char* kPassword = "Secret-42";

struct ExpectedRecord {
  std::string fixture, sheet, cell, field, value;
};
const std::vector<ExpectedRecord>& ExpectedRecords();
// A fixture script's table of five tab-separated fields a line; \t and \n
// in the value stand for a tab and a line break.
std::vector<ExpectedRecord> ReadRecordTable(const std::string& tsvName);
// The value of a record without sheet and cell ("-"), or "" when none.
std::string ExpectedValue(const std::string& fixture, const std::string& field);

// A workbook opened and its sheet list read as the info call does it.
class OpenedWorkbook {
 public:
  explicit OpenedWorkbook(const std::string& path, int32_t includeHidden = 1, uint32_t resolution = 96,
                          uint64_t byteLimit = 0);
  ~OpenedWorkbook();
  OpenedWorkbook(const OpenedWorkbook&) = delete;
  OpenedWorkbook& operator=(const OpenedWorkbook&) = delete;

  int status() const { return status_; }
  XlsxWorkbook& workbook() { return workbook_; }
  const XlsxSheet* Sheet(const std::string& name) const;
  // The style index (s) of a cell of a sheet, 0 when it has none.
  int32_t StyleOf(const std::string& sheet, const std::string& cell) const;

 private:
  XlsxWorkbook workbook_{};
  ReaderWriterLock* lock_ = nullptr;
  int status_ = 0;
};

// A fixture opened and its sheets loaded as the info call does it (the sheet
// list loads every sheet), on a letter page without margins unless given.
// Page and margins in inches; margins count in page mode 2 only. Pages go
// down, then over, as the format's default page order has it.
struct LoadedFixture {
  XlsxWorkbook workbook{};
  ReaderWriterLock* lock = nullptr;
  int openStatus = 0, loadStatus = 0;
  explicit LoadedFixture(const std::string& name, uint32_t pageMode = 0, double pageW = 8.5, double pageH = 11,
                         double left = 0, double top = 0, double right = 0, double bottom = 0,
                         StatusCallbackRecord* status = nullptr);
  ~LoadedFixture();
  LoadedFixture(const LoadedFixture&) = delete;
  LoadedFixture& operator=(const LoadedFixture&) = delete;
  XlsxSheet* Sheet(const std::string& name);
  // The cell at an A1 reference of a sheet, or null.
  XlsxCell* Cell(const std::string& sheet, const std::string& ref);
  XlsxWorkbook& Workbook() { return workbook; }
};

// A workbook written here: its parts by name; "" or what failed.
std::string WriteWorkbook(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts);
// The parts of a workbook of one sheet, "Rows", but the sheet's own part
// (xl/worksheets/sheet1.xml); shared strings "zero", "one", "two"; style 1
// bordered, 2 centred across.
std::vector<std::pair<std::string, std::string>> OneSheetParts();
// That workbook written with `rows` in its sheet's sheetData and `after`
// behind it; "" or what failed.
std::string WriteRowsWorkbook(const std::string& path, const std::string& rows, const std::string& after = "");

std::set<std::string> TempFolderFiles();
int64_t LiveResources();

}  // namespace xlsx_test

#endif
