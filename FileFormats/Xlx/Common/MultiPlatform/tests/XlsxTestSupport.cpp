#include "XlsxTestSupport.h"

#include <dirent.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "XlsxUnZip.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_test {

std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

std::string DecryptFixturePath(const std::string& name) {
  return std::string(VK_SOURCE_ROOT) + "/FileFormats/Dox/Common/Shared/tests/fixtures/decrypt/" + name;
}

const std::vector<ExpectedRecord>& ExpectedRecords() {
  static const std::vector<ExpectedRecord> records = [] {
    std::vector<ExpectedRecord> out;
    std::ifstream in(FixturePath("expected.tsv"));
    std::string line;
    while (std::getline(in, line)) {
      ExpectedRecord r;
      std::istringstream fields(line);
      std::getline(fields, r.fixture, '\t');
      std::getline(fields, r.sheet, '\t');
      std::getline(fields, r.cell, '\t');
      std::getline(fields, r.field, '\t');
      std::getline(fields, r.value);
      out.push_back(r);
    }
    return out;
  }();
  return records;
}

std::string ExpectedValue(const std::string& fixture, const std::string& field) {
  for (const ExpectedRecord& r : ExpectedRecords())
    if (r.fixture == fixture && r.field == field) return r.value;
  return "";
}

OpenedWorkbook::OpenedWorkbook(const std::string& path, int32_t includeHidden, uint32_t resolution,
                               uint64_t byteLimit) {
  workbook_.packageFile = VK_INVALID_RHANDLE;
  workbook_.resolutionX = workbook_.resolutionY = resolution;
  workbook_.includeHiddenSheets = includeHidden;
  workbook_.byteLimit = byteLimit;
  lock_ = ReaderWriterLock_New(VK_SRC);
  lock_->Init();
  workbook_.lock = lock_;
  status_ = workbook_.OpenPackage(path.c_str(), 0);
  if (status_ == VK_SUCCESS) status_ = workbook_.ReadSheetList();
}

OpenedWorkbook::~OpenedWorkbook() {
  XlsxWorkbook_Close(&workbook_);
  ReaderWriterLock_Free(VK_SRC, lock_);
}

const XlsxSheet* OpenedWorkbook::Sheet(const std::string& name) const {
  for (int32_t i = 0; i < workbook_.sheetCount; ++i)
    if (workbook_.sheets[i].name && name == workbook_.sheets[i].name) return &workbook_.sheets[i];
  return nullptr;
}

int32_t OpenedWorkbook::StyleOf(const std::string& sheet, const std::string& cell) const {
  const XlsxSheet* found = Sheet(sheet);
  if (!found || !found->part.path) return -1;
  // The sheet list keeps no worksheet tree: the part is parsed again here.
  pugi::xml_document document;
  if (XlsxUnZip_LoadXmlPart(workbook_.packageFile, workbook_.packageData, workbook_.packageSize, workbook_.package,
                            found->part.path, &document) != VK_SUCCESS)
    return -1;
  for (pugi::xml_node row : document.child("worksheet").child("sheetData").children("row"))
    for (pugi::xml_node c : row.children("c"))
      if (cell == c.attribute("r").as_string()) return c.attribute("s").as_int(0);
  return 0;
}

std::set<std::string> TempFolderFiles() {
  char dir[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(dir, sizeof dir);
  std::set<std::string> files;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.insert(e->d_name);
    closedir(d);
  }
  return files;
}

int64_t LiveResources() { return V_ResourceCount(0); }

}  // namespace xlsx_test
