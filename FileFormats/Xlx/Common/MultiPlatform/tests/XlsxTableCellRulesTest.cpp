// Which cells a table style's font elements cover: the header row switched
// off, a pivot table's first header cell over its three row fields, its
// subtotal rows and row subheadings, row and column stripes of sizes 1 and 2,
// and the first column below a header element.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_table_cell_rules_test {

struct CellRuleElement {
  int32_t kind, size;
};

struct CellRuleCase {
  const char* label;
  bool pivot;
  int32_t rowFields;    // pivot tables
  bool headerRow;       // tables
  bool firstColumn;     // showFirstColumn / showColumnHeaders
  bool stripes;  // both stripe switches
  std::vector<CellRuleElement> elements;
  // The cells of B2:E7 that take the last element's format.
  std::set<std::string> cells;
  // Pivot tables: row groups (offsets from the first row), the totals and
  // row-header switches.
  std::vector<XlsxPivotRowGroup> groups = {};
  bool totals = false, rowHeaders = false;
};

void PrintTo(const CellRuleCase& c, std::ostream* out) { *out << c.label; }

class XlsxTableCellRules : public TestWithParam<CellRuleCase> {};

TEST_P(XlsxTableCellRules, TheLastElementCoversItsCells) {
  const CellRuleCase& c = GetParam();
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  std::vector<std::string> refs;
  for (char col = 'B'; col <= 'E'; ++col)
    for (int row = 2; row <= 7; ++row) {
      refs.push_back(std::string(1, col) + std::to_string(row));
      const XlsxCell* cell = f.Cell("Fonts", refs.back());
      ASSERT_TRUE(cell && !cell->noValue && cell->dxf < 0) << refs.back();
    }
  // A style of bold elements of its own; the formats stay the test's.
  std::vector<XlsxDxf> formats(c.elements.size());
  std::vector<XlsxTableStyleElement> elements(c.elements.size());
  XlsxTableStyle style{};
  style.pivot = style.table = 1;
  style.firstRowStripeSize = style.secondRowStripeSize = style.firstColumnStripeSize = style.secondColumnStripeSize = 1;
  for (size_t i = 0; i < c.elements.size(); ++i) {
    XlsxBorder_Init(&formats[i]);
    formats[i].flags = kDxfFont;
    formats[i].font.flags = kDxfFontWeight;
    formats[i].font.font.weight = 700;
    elements[i] = XlsxTableStyleElement{c.elements[i].kind, c.elements[i].size, &formats[i]};
    if (c.elements[i].kind == kTsHeaderRow) style.hasHeaderRow = 1;
    if (c.elements[i].kind == kTsFirstColumn) style.hasFirstColumn = 1;
    if (c.elements[i].kind == kTsFirstRowStripe) style.firstRowStripeSize = c.elements[i].size;
    if (c.elements[i].kind == kTsFirstColumnStripe) style.firstColumnStripeSize = c.elements[i].size;
  }
  style.elementCount = static_cast<int32_t>(elements.size());
  style.elements = elements.data();
  style.hasFontOrNumberFormat = 1;

  VuviVodurezeduzov::PivotTable pivot;
  VuviVodurezeduzov::Table table;
  VuviVodurezeduzov::TableBase* entry = c.pivot ? static_cast<VuviVodurezeduzov::TableBase*>(&pivot) : &table;
  entry->firstColumn = 2, entry->firstRow = 2, entry->lastColumn = 5, entry->lastRow = 7, entry->rangeValid = 1;
  entry->showRowStripes = entry->showColumnStripes = c.stripes;
  entry->showTotalsRow = c.totals ? 1 : 0;
  entry->style = &style;
  pivot.rowFieldCount = c.rowFields;
  pivot.firstDataRow = 1;
  pivot.showColumnHeaders = c.firstColumn;
  pivot.showRowHeaders = c.rowHeaders;
  std::vector<XlsxPivotRowGroup> groups = c.groups;
  pivot.rowGroups = groups.empty() ? nullptr : groups.data();
  pivot.rowGroupCount = static_cast<int32_t>(groups.size());
  table.showHeaderRow = c.headerRow;
  table.showFirstColumn = c.firstColumn;

  VuviVodurezeduzov::TableBase** saved = sheet->tables;
  const int32_t savedCount = sheet->tableCount;
  sheet->tables = &entry;
  sheet->tableCount = 1;
  const int status = XlsxSheet::ApplyTableStyles(sheet, &f.workbook);
  pivot.rowGroups = nullptr;  // the test's, not the pivot's to free
  std::set<std::string> got;
  for (const std::string& ref : refs)
    if (XlsxCell_TableDxf(f.Cell("Fonts", ref)) == &formats.back()) got.insert(ref);
  for (const std::string& ref : refs) XlsxCell_SetTableDxf(f.Cell("Fonts", ref), nullptr);
  sheet->tables = saved;
  sheet->tableCount = savedCount;
  entry->style = nullptr;
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(got, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxTableCellRules,
    Values(CellRuleCase{"HeaderRowOff", false, 0, false, false, false, {{kTsHeaderRow, 0}}, {}},
           CellRuleCase{"HeaderRowOn", false, 0, true, false, false, {{kTsHeaderRow, 0}}, {"B2", "C2", "D2", "E2"}},
           CellRuleCase{"PivotFirstHeaderCellOverThreeRowFields", true, 3, true, false, false,
                        {{kTsFirstHeaderCell, 0}}, {"B2", "C2", "D2"}},
           CellRuleCase{"FirstColumnBelowTheHeader", false, 0, true, true, false,
                        {{kTsHeaderRow, 0}, {kTsFirstColumn, 0}}, {"B3", "B4", "B5", "B6", "B7"}},
           // Stripe rows from the row under the first: two taking it, one not.
           CellRuleCase{"RowStripesOfSizeTwo", false, 0, true, false, true, {{kTsFirstRowStripe, 2}},
                        {"B3", "C3", "D3", "E3", "B4", "C4", "D4", "E4", "B6", "C6", "D6", "E6", "B7", "C7", "D7",
                         "E7"}},
           CellRuleCase{"RowStripesOfSizeOne", false, 0, true, false, true, {{kTsFirstRowStripe, 1}},
                        {"B3", "C3", "D3", "E3", "B5", "C5", "D5", "E5", "B7", "C7", "D7", "E7"}},
           // No header element: column stripes start on the first row.
           CellRuleCase{"ColumnStripesOfSizeTwo", false, 0, true, false, true, {{kTsFirstColumnStripe, 2}},
                        {"B2", "B3", "B4", "B5", "B6", "B7", "C2", "C3", "C4", "C5", "C6", "C7", "E2", "E3", "E4",
                         "E5", "E6", "E7"}},
           // Groups from rows 3 and 5; their subtotal rows are 5 and 7 of the sheet.
           CellRuleCase{"PivotSubtotalRows", true, 1, true, false, false, {{kTsFirstSubtotalRow, 0}},
                        {"B5", "C5", "D5", "E5", "B7", "C7", "D7", "E7"}, {{1, 2, 3, 1}, {4, 1, 5, 1}}, true},
           CellRuleCase{"PivotSubtotalRowsNeedTheTotals", true, 1, true, false, false, {{kTsFirstSubtotalRow, 0}},
                        {}, {{1, 2, 3, 1}, {4, 1, 5, 1}}, false},
           // Subheadings: the first column of each group's rows.
           CellRuleCase{"PivotRowSubheadings", true, 1, true, false, false, {{kTsFirstRowSubheading, 0}},
                        {"B3", "B5", "B6"}, {{1, 1, 0, 0}, {3, 2, 0, 0}}, false, true},
           CellRuleCase{"PivotRowSubheadingsNeedTheRowHeaders", true, 1, true, false, false,
                        {{kTsFirstRowSubheading, 0}}, {}, {{1, 1, 0, 0}, {3, 2, 0, 0}}, false, false}),
    [](const TestParamInfo<CellRuleCase>& info) { return std::string(info.param.label); });

}  // namespace xlsx_table_cell_rules_test
