// Helpers of the spreadsheet reader's tests: fixture paths, the expectation
// table the fixture script writes, workbooks opened through the reader's own
// steps, and the kernel's temporary folder and resource list.
#ifndef VK_XLX_TESTS_XLSXTESTSUPPORT_H
#define VK_XLX_TESTS_XLSXTESTSUPPORT_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "XlsxModel.h"

namespace xlsx_test {

std::string FixturePath(const std::string& name);
// The protected packages of the decryption fixtures (password kPassword).
std::string DecryptFixturePath(const std::string& name);
constexpr const char* kPassword = "Secret-42";

struct ExpectedRecord {
  std::string fixture, sheet, cell, field, value;
};
const std::vector<ExpectedRecord>& ExpectedRecords();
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

std::set<std::string> TempFolderFiles();
int64_t LiveResources();

}  // namespace xlsx_test

#endif
