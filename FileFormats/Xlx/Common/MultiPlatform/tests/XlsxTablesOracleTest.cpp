// Table parts of every sheet against python3-openpyxl's ws.tables of the
// same workbook: name, id, range, style, switches, column ids and names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "XlsxModel.h"
#include "XlsxTables.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

namespace xlsx_tables_oracle_test {

std::string TableOracleLine(const XlsxSheet& sheet, const VuviVodurezeduzov::Table& t) {
  std::ostringstream out;
  out << (sheet.name ? sheet.name : "") << '\t' << (t.name ? t.name : "") << '\t' << t.id << '\t'
      << xlsx_test::CellRangeText(t.firstColumn, t.firstRow, t.lastColumn, t.lastRow) << '\t'
      << (t.styleName ? t.styleName : "") << '\t' << t.showHeaderRow << '\t' << t.showTotalsRow << '\t'
      << t.showFirstColumn << '\t' << t.showLastColumn << '\t' << t.showRowStripes << '\t' << t.showColumnStripes
      << '\t';
  for (int32_t c = 0; c < t.columnCount; ++c) {
    std::string name = t.columns[c].name ? t.columns[c].name : "";
    for (size_t at; (at = name.find('\n')) != std::string::npos;) name.replace(at, 1, "\\n");
    out << (c ? "|" : "") << t.columns[c].id << ':' << name;
  }
  return out.str();
}

TEST(XlsxTablesOracle, TablesOfEverySheetEqualOpenpyxls) {
  xlsx_test::LoadedFixture f("tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  std::vector<std::string> ours;
  const XlsxWorkbook& w = f.Workbook();
  for (int32_t s = 0; s < w.sheetCount; ++s) {
    const XlsxSheet& sheet = w.sheets[s];
    for (int32_t i = 0; i < sheet.tableCount; ++i) {
      ASSERT_NE(sheet.tables[i], nullptr);
      ASSERT_EQ(sheet.tables[i]->isPivot, 0);
      ours.push_back(TableOracleLine(sheet, *static_cast<const VuviVodurezeduzov::Table*>(sheet.tables[i])));
    }
  }
  const std::vector<std::string> theirs = xlsx_test::FixtureTsvLines("tables.tsv");
  ASSERT_EQ(theirs.size(), 14u);
  EXPECT_EQ(ours, theirs);
}

}  // namespace xlsx_tables_oracle_test
