// Helpers of the sheet page-mode tests of the XLS and XLSX plug-ins: the
// calling thread's sheet page mode for the length of a test, and the page
// counts of LibreOffice's PDF export that make_sheet_page_fixtures.py wrote.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "vkfil.h"

namespace sheet_page_modes {

class SheetPageMode {
 public:
  explicit SheetPageMode(int32_t mode) {
    V_GetSheetPageMode(&saved_);
    V_SetSheetPageMode(mode);
  }
  ~SheetPageMode() { V_SetSheetPageMode(saved_); }
  SheetPageMode(const SheetPageMode&) = delete;
  SheetPageMode& operator=(const SheetPageMode&) = delete;

 private:
  int32_t saved_ = VK_SHEET_PAGES_WHOLE;
};

// The count of fixture in the table at tsvPath, -1 when it has none.
inline int32_t LibreOfficePages(const std::string& tsvPath, const std::string& fixture) {
  std::ifstream in(tsvPath);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    if (line.compare(0, tab, fixture) == 0) return std::atoi(line.c_str() + tab + 1);
  }
  return -1;
}

}  // namespace sheet_page_modes
