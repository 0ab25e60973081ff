// The chart cell callback over a chart's references into another sheet,
// with two-level categories, against python3-openpyxl's cell values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "XlsxChartCells.h"
#include "XlsxModel.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

namespace xlsx_chart_cells_oracle_test {

// openpyxl's values of the Data sheet: column letter and row -> text.
std::map<std::pair<char, int>, std::string> ChartOracleValues() {
  std::map<std::pair<char, int>, std::string> values;
  for (const std::string& line : xlsx_test::FixtureTsvLines("chart_cells.tsv")) {
    std::stringstream in(line);
    std::string column, row, value;
    std::getline(in, column, '\t');
    std::getline(in, row, '\t');
    std::getline(in, value);
    values[{column[0], std::stoi(row)}] = value;
  }
  return values;
}

TEST(XlsxChartCellsOracle, ReferencesIntoAnotherSheetGiveOpenpyxlsValues) {
  xlsx_test::LoadedFixture f("chart_cells.xlsx", 0);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const auto values = ChartOracleValues();
  ASSERT_EQ(values.size(), 15u);
  char data[] = "Data";
  ChartCellRange range{};
  range.sheet = data;
  range.firstCol = range.lastCol = 3;  // Data!C2:C6
  range.firstRow = 2;
  range.lastRow = 6;
  std::vector<ChartPoint> points(5, ChartPoint{0, -1, 0, nullptr});
  ASSERT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 1, 1, 0, &points, nullptr), VK_SUCCESS);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(points[i].y, std::atof(values.at({'C', 2 + i}).c_str())) << i;

  // Data!A2:B6 as two levels: the first from column B, the outer from A;
  // empty cells leave their slots empty.
  ChartSeriesData categories;
  categories.levels.assign(2, std::vector<char*>(5, nullptr));
  range.firstCol = 1;
  range.lastCol = 2;
  ASSERT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 0, 3, 0, nullptr, &categories), VK_SUCCESS);
  for (int level = 0; level < 2; ++level)
    for (int i = 0; i < 5; ++i) {
      const std::string& want = values.at({level == 0 ? 'B' : 'A', 2 + i});
      const char* got = categories.levels[level][i];
      EXPECT_EQ(got ? std::string(got) : std::string(), want) << level << ' ' << i;
    }
  for (auto& level : categories.levels)
    for (char* text : level) ChartMem_Free(text);

  // A sheet the workbook does not have: -13, the series as it was.
  char unknown[] = "Dat";
  range.sheet = unknown;
  range.firstCol = range.lastCol = 3;
  std::vector<ChartPoint> before = points;
  EXPECT_EQ(Xlsx_ChartDataCallback(&f.workbook, &range, 1, 1, 0, &points, nullptr), VK_ERR_INVALID_PARAMETER);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(points[i].y, before[i].y);
}

}  // namespace xlsx_chart_cells_oracle_test
