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

// Flattens the tables the loader produced into tab-separated lines, in sheet order and then table
// order, so that one comparison with a stored fixture checks their attributes, count and order
// together. Null strings print as empty text and switches as numbers, so a change to the field
// order or spelling here must be matched in the fixture. The pivot test works the other way round:
// it splits the fixture's first line into fields to compare one by one, then uses the remaining
// lines as the labels of the range's rows.
std::string TableOracleLine(const XlsxSheet& sheet, const VuviVodurezeduzov::Table& t) {
  std::ostringstream out;
  out << (sheet.name ? sheet.name : "") << '\t' << (t.name ? t.name : "") << '\t' << t.id << '\t'
      << xlsx_test::CellRangeText(t.firstColumn, t.firstRow, t.lastColumn, t.lastRow) << '\t'
      << (t.styleName ? t.styleName : "") << '\t' << t.showHeaderRow << '\t' << t.showTotalsRow << '\t'
      << t.showFirstColumn << '\t' << t.showLastColumn << '\t' << t.showRowStripes << '\t' << t.showColumnStripes
      << '\t';
  for (int32_t c = 0; c < t.columnCount; ++c) {
    std::string name = t.columns[c].name ? t.columns[c].name : "";
    // A newline in a column name becomes a backslash and an n, which keeps each table on one line.
    // The replacement holds no newline itself, so the search runs out.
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
      // Checked before the cast below, which is valid only for an entry that is a table and not a
      // pivot table.
      ASSERT_EQ(sheet.tables[i]->isPivot, 0);
      ours.push_back(TableOracleLine(sheet, *static_cast<const VuviVodurezeduzov::Table*>(sheet.tables[i])));
    }
  }
  const std::vector<std::string> theirs = xlsx_test::FixtureTsvLines("tables.tsv");
  // The fixed count keeps an empty fixture from matching an empty load.
  ASSERT_EQ(theirs.size(), 14u);
  EXPECT_EQ(ours, theirs);
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  // getline yields no field after a closing tab, so the empty last one is added here. A label line
  // "3" plus tab then gives two fields, as the size check on the rows expects.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// LibreOffice's pivot table: the location and offsets we read put the first
// group label on the first data row and the grand total on the range's last
// row, as LibreOffice wrote them onto the sheet.
TEST(XlsxTablesOracle, PivotLocationAgreesWithLibreOfficesOutput) {
  xlsx_test::LoadedFixture f("pivot.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Pivot");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->tableCount, 1);
  ASSERT_EQ(sheet->tables[0]->isPivot, 1);
  const auto& p = *static_cast<const VuviVodurezeduzov::PivotTable*>(sheet->tables[0]);
  const std::vector<std::string> lines = xlsx_test::FixtureTsvLines("pivot.tsv");
  ASSERT_GE(lines.size(), 2u);
  const std::vector<std::string> d = SplitTabs(lines[0]);
  ASSERT_EQ(d.size(), 11u);
  EXPECT_STREQ(p.name, d[0].c_str());
  EXPECT_EQ(xlsx_test::CellRangeText(p.firstColumn, p.firstRow, p.lastColumn, p.lastRow), d[1]);
  EXPECT_EQ(p.firstHeaderRow, std::stoi(d[2]));
  EXPECT_EQ(p.firstDataRow, std::stoi(d[3]));
  EXPECT_EQ(p.firstDataColumn, std::stoi(d[4]));
  EXPECT_EQ(p.rowFieldCount, std::stoi(d[5]));
  // LibreOffice writes no row items: no row groups.
  EXPECT_EQ(p.rowGroupCount, std::stoi(d[6]));
  EXPECT_STREQ(p.styleName, d[7].c_str());
  EXPECT_EQ(p.showRowHeaders, std::stoi(d[8]));
  EXPECT_EQ(p.showColumnHeaders, std::stoi(d[9]));
  EXPECT_EQ(p.showLastColumn, std::stoi(d[10]));
  EXPECT_EQ(p.showTotalsRow, 1);
  std::vector<std::string> labels;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = SplitTabs(lines[i]);
    ASSERT_EQ(row.size(), 2u) << lines[i];
    // The first field counts up from 0 without gaps, so labels[i] belongs to row firstRow + i.
    ASSERT_EQ(std::stoi(row[0]), static_cast<int>(labels.size()));
    labels.push_back(row[1]);
  }
  ASSERT_EQ(static_cast<int32_t>(labels.size()), p.lastRow - p.firstRow + 1);
  // firstDataRow is an offset from the range's first row and so indexes the labels directly: with
  // 1, labels[0] is the only row above the data and labels[1] the first data row.
  for (int32_t i = 0; i < p.firstDataRow; ++i) EXPECT_FALSE(labels[i].empty()) << i;
  EXPECT_FALSE(labels[p.firstDataRow].empty());
  EXPECT_FALSE(labels.back().empty());
}

}  // namespace xlsx_tables_oracle_test
