// Sheets loaded from the sheet fixtures against what python3-openpyxl and
// LibreOffice's CSV export read from the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxRowBatches.h"
#include "XlsxTestSupport.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

using namespace testing;

namespace xlsx_sheet_cells_test {

using SheetRecord = xlsx_test::ExpectedRecord;

const std::vector<SheetRecord>& SheetRecords() {
  static const std::vector<SheetRecord> records = xlsx_test::ReadRecordTable("sheets_expected.tsv");
  return records;
}

using xlsx_test::LoadedFixture;

// The text a string, boolean or error cell shows.
std::string CellText(XlsxWorkbook& w, const XlsxCell& cell) {
  if (cell.kind == kXlsxCellSharedString) {
    if (!w.sharedStrings || cell.sharedString < 0 || cell.sharedString >= w.sharedStrings->count) return "(bad index)";
    const char* text = w.sharedStrings->items[cell.sharedString].text;
    return text ? text : "";
  }
  if (cell.kind == kXlsxCellInlineString) return cell.rich && cell.rich->text ? cell.rich->text : "";
  return cell.text ? cell.text : "";
}

TEST(XlsxSheetCells, ValuesEqualIndependentReaders) {
  const char* fixtures[] = {"sheet_cells.xlsx", "sheet_geometry.xlsx", "sheet_anchors.xlsx"};
  for (const char* name : fixtures) {
    LoadedFixture f(name);
    ASSERT_EQ(f.openStatus, VK_SUCCESS) << name;
    ASSERT_EQ(f.loadStatus, VK_SUCCESS) << name;
    XlsxWorkbook& w = f.Workbook();
    int checked = 0;
    std::map<std::string, std::string> kinds;
    for (const SheetRecord& r : SheetRecords()) {
      if (r.fixture != name || (r.field != "kind" && r.field != "value" && r.field != "csv")) continue;
      const std::string where = r.fixture + " " + r.sheet + "!" + r.cell + " " + r.field;
      if (r.field == "kind") {
        kinds[r.sheet + "!" + r.cell] = r.value;
        continue;
      }
      XlsxSheet* sheet = f.Sheet(r.sheet);
      ASSERT_NE(sheet, nullptr) << where;
      XlsxCell* cell = XlsxSheet_FindCell(sheet, &w, static_cast<uint32_t>(XlsxRefColumn(r.cell.c_str())),
                                          static_cast<uint32_t>(XlsxRefRow(r.cell.c_str())));
      ASSERT_NE(cell, nullptr) << where;
      ASSERT_EQ(XlsxWorkbook_ReadCellValue(&w, cell), VK_SUCCESS) << where;
      const std::string kind = kinds[r.sheet + "!" + r.cell];
      if (kind == "n") {
        EXPECT_TRUE(cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) << where;
        const double expected = std::strtod(r.value.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&expected, &cell->number, sizeof expected), 0)
            << where << " got " << cell->number << " want " << expected;
      } else if (kind == "b") {
        EXPECT_EQ(cell->kind, kXlsxCellBoolean) << where;
        EXPECT_EQ(CellText(w, *cell), r.value) << where;
      } else if (kind == "e") {
        EXPECT_EQ(cell->kind, kXlsxCellError) << where;
        EXPECT_EQ(CellText(w, *cell), r.value) << where;
      } else {
        EXPECT_TRUE(cell->kind == kXlsxCellSharedString || cell->kind == kXlsxCellInlineString ||
                    cell->kind == kXlsxCellFormulaString)
            << where << " kind " << cell->kind;
        EXPECT_EQ(CellText(w, *cell), r.value) << where;
      }
      ++checked;
    }
    EXPECT_GE(checked, 5) << name;
  }
}

TEST(XlsxSheetCells, RawSheetShapes) {
  LoadedFixture f("sheet_cells.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* raw = f.Sheet("Raw");
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(raw->cells, nullptr);
  // The rich shared string keeps its runs; a phonetic run is an empty one.
  XlsxWorkbook& w = f.Workbook();
  XlsxCell* rich = XlsxSheet_FindCell(raw, &w, 4, 1);
  ASSERT_NE(rich, nullptr);
  ASSERT_EQ(XlsxWorkbook_ReadCellValue(&w, rich), VK_SUCCESS);
  const XlsxRichString& item = w.sharedStrings->items[rich->sharedString];
  ASSERT_EQ(item.runCount, 3);
  EXPECT_EQ(item.runs[1].text, nullptr);
  ASSERT_NE(item.runs[2].font, nullptr);
  EXPECT_EQ(item.runs[2].font->italic, 1);
  // One shared formula of the file's, from C5:C7 (the reader's own formula
  // groups take indices below -1).
  const auto own = raw->cells->sharedFormulas.lower_bound(0);
  ASSERT_EQ(std::distance(own, raw->cells->sharedFormulas.end()), 1);
  EXPECT_STREQ(own->second.text, "A5+B5");
  // Rows and cells without references follow their neighbours.
  EXPECT_NE(XlsxSheet_FindCell(raw, &w, 3, 2), nullptr);
  // OLE object and control widen the content extent (0-based 9/14 and 19/24).
  EXPECT_EQ(raw->contentLastRow, 25);
  EXPECT_EQ(raw->contentLastColumn, 11);
  EXPECT_EQ(raw->cells->oleObjects.size(), 2u);
}

TEST(XlsxSheetCells, GeometryAndMergesEqualOpenpyxl) {
  LoadedFixture f("sheet_geometry.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Geometry");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  const double perChar = 96 * g.digitWidth / g.engineResolution;
  EXPECT_GT(perChar, 5.0);  // a measured digit of an 11-point font at 96 dpi
  EXPECT_LT(perChar, 10.0);
  std::vector<std::string> merged;
  int widths = 0, heights = 0;
  for (const SheetRecord& r : SheetRecords()) {
    if (r.fixture != "sheet_geometry.xlsx") continue;
    const int32_t column = XlsxRefColumn((r.cell + "1").c_str());
    if (r.field == "width") {
      const bool hidden = g.IsColumnHidden(column);
      EXPECT_NEAR(g.ColumnWidth(column), hidden ? 0 : std::atof(r.value.c_str()) * perChar, 1e-6) << r.cell;
      ++widths;
    } else if (r.field == "hiddenColumn") {
      EXPECT_EQ(g.IsColumnHidden(column), 1) << r.cell;
      EXPECT_EQ(g.ColumnWidth(column), 0) << r.cell;
    } else if (r.field == "height") {
      const int32_t row = std::atoi(r.cell.c_str());
      EXPECT_NEAR(g.RowHeight(row), g.IsRowHidden(row) ? 0 : std::atof(r.value.c_str()) * 96 / 72, 1e-9) << r.cell;
      ++heights;
    } else if (r.field == "hiddenRow") {
      EXPECT_EQ(g.IsRowHidden(std::atoi(r.cell.c_str())), 1) << r.cell;
    } else if (r.field == "merged") {
      merged.push_back(r.value);
    }
  }
  EXPECT_GE(widths, 4);
  EXPECT_GE(heights, 2);
  ASSERT_EQ(static_cast<size_t>(sheet->mergedRangeCount), merged.size());
  for (const std::string& ref : merged) {
    int32_t r1, r2, c1, c2;
    XlsxParseRange(ref.c_str(), &r1, &r2, &c1, &c2);
    bool found = false;
    for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
      const XlsxMergedRange& m = sheet->mergedRanges[i];
      found |= m.firstRow == uint32_t(r1) && m.lastRow == uint32_t(r2) && m.firstColumn == uint32_t(c1) &&
               m.lastColumn == uint32_t(c2);
    }
    EXPECT_TRUE(found) << ref;
    XlsxMergedCellState topLeft = {};
    XlsxSheet::ApplyMergedRange(sheet, &topLeft, uint32_t(c1), uint32_t(r1));
    EXPECT_FLOAT_EQ(topLeft.width, static_cast<float>(g.ColumnSpanWidth(c1, c2))) << ref;
    EXPECT_FLOAT_EQ(topLeft.height, static_cast<float>(g.RowSpanHeight(r1, r2))) << ref;
    EXPECT_GT(topLeft.height, 0) << ref;
  }
  // The merge below row 65,536 reaches the geometry.
  EXPECT_GE(g.rowCount, 70002);
}

TEST(XlsxSheetCells, AnchorsWidenTheExtent) {
  LoadedFixture f("sheet_anchors.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Anchors");
  ASSERT_NE(sheet, nullptr);
  // Chart anchored from (2, 3) to (7, 20), zero-based; picture at H30.
  EXPECT_EQ(sheet->contentLastColumn, 8);
  EXPECT_EQ(sheet->contentLastRow, 30);
  ASSERT_NE(sheet->cells, nullptr);
  EXPECT_EQ(sheet->cells->anchors.size(), 2u);
  const XlsxSheetGeometry& g = sheet->geometry;
  EXPECT_GE(g.endX, g.ColumnX(8) + 96 - 1e-9);
  EXPECT_GE(g.endY, g.RowY(30) + 48 - 1e-9);
}

TEST(XlsxSheetCells, HostileSheetsGetTheirStatus) {
  int cases = 0;
  for (const SheetRecord& r : SheetRecords()) {
    if (r.field != "status") continue;
    for (uint32_t mode : {0u, 2u}) {
      LoadedFixture f(r.fixture, mode);
      ASSERT_EQ(f.openStatus, VK_SUCCESS) << r.fixture;
      const size_t bar = r.value.find('|');
      const std::string want = bar == std::string::npos ? r.value : mode == 0 ? r.value.substr(0, bar) : r.value.substr(bar + 1);
      EXPECT_EQ(f.loadStatus, std::atoi(want.c_str())) << r.fixture << " mode " << mode;
    }
    ++cases;
  }
  EXPECT_GE(cases, 15);
  LoadedFixture last("sheet_last_cell.xlsx");
  XlsxSheet* sheet = last.Sheet("Hostile");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->geometry.rowCount, 1048576);
  EXPECT_EQ(sheet->geometry.columnCount, 16384);
  EXPECT_NE(XlsxSheet_FindCell(sheet, &last.Workbook(), 16384, 1048576), nullptr);
}

// make_xlsx_extent_seeds.py: a thousand empty merged ranges below the one
// cell do not widen the used range (a range counts with content or a
// border); one cell alone at the far end of the sheet, where openpyxl reads
// it, loads in the whole-sheet and the printed mode, printed on one page
// that shows it (LibreOffice prints it so).
TEST(XlsxSheetCells, EmptyMergesKeepTheExtentAndFarCellsLoad) {
  LoadedFixture merges("empty_merges.xlsx");
  ASSERT_EQ(merges.loadStatus, VK_SUCCESS);
  const XlsxSheet* sheet = merges.Sheet("Cells");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->mergedRangeCount, 1000);
  EXPECT_EQ(sheet->contentLastRow, 1);
  EXPECT_LT(sheet->geometry.endY, 100);
  struct FarCell {
    const char* fixture;
    uint32_t column, row;
  };
  for (const FarCell& c : {FarCell{"far_cell_a1048576.xlsx", 1, 1048576}, FarCell{"far_cell_xfd1048576.xlsx", 16384, 1048576},
                           FarCell{"far_cell_xfd30.xlsx", 16384, 30}}) {
    for (const uint32_t mode : {0u, 2u}) {
      LoadedFixture f(c.fixture, mode);
      ASSERT_EQ(f.loadStatus, VK_SUCCESS) << c.fixture << " mode " << mode;
      XlsxSheet* far = f.Sheet("Cells");
      ASSERT_NE(far, nullptr);
      const XlsxCell* cell = XlsxSheet_FindCell(far, &f.Workbook(), c.column, c.row);
      ASSERT_NE(cell, nullptr) << c.fixture;
      EXPECT_EQ(cell->number, 42) << c.fixture;
      EXPECT_EQ(far->pageCount, 1) << c.fixture << " mode " << mode;
      if (mode == 2) {
        // The printed page begins at the content, so it shows the cell.
        const XlsxPageRect& page = far->pages[0];
        const double x = far->geometry.ColumnX(static_cast<int32_t>(c.column));
        const double y = far->geometry.RowY(static_cast<int32_t>(c.row));
        EXPECT_LE(page.x, x + 0.5) << c.fixture;  // the page edge is a whole pixel
        EXPECT_LT(x, page.x + page.width) << c.fixture;
        EXPECT_LE(page.y, y + 0.5) << c.fixture;
        EXPECT_LT(y, page.y + page.height) << c.fixture;
      }
    }
  }
}

TEST(XlsxSheetCells, TheLoadedSheetsKeepValuesButNoWorksheetTree) {
  // Every sheet was loaded from its tree and then let go of it; the values
  // stay readable, repeated and unnumbered rows included (the Raw sheet).
  LoadedFixture f("sheet_cells.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxWorkbook& w = f.Workbook();
  size_t cells = 0;
  for (int32_t i = 0; i < w.sheetCount; ++i) {
    EXPECT_EQ(w.sheets[i].xml, nullptr) << w.sheets[i].name;
    if (!w.sheets[i].cells) continue;
    for (auto& entry : w.sheets[i].cells->map) {
      EXPECT_EQ(XlsxCell_Element(&entry.second), nullptr);
      EXPECT_EQ(XlsxWorkbook_ReadCellValue(&w, &entry.second), VK_SUCCESS);
      ++cells;
    }
  }
  EXPECT_GT(cells, 20u);
  XlsxCell loose;
  EXPECT_EQ(XlsxWorkbook_ReadCellValue(&w, &loose), VK_ERR_INVALID_PARAMETER);
  // A second load of a sheet parses its part again and lets go of it again.
  XlsxSheet* raw = f.Sheet("Raw");
  ASSERT_NE(raw, nullptr);
  const size_t before = raw->cells ? raw->cells->map.size() : 0;
  ASSERT_EQ(XlsxSheet_LoadFromPackage(raw, &w), VK_SUCCESS);
  EXPECT_EQ(raw->xml, nullptr);
  EXPECT_EQ(raw->cells ? raw->cells->map.size() : 0, before);
}

struct CancelAt {
  int calls = 0, at = 0;
};

int CancelStatus(int32_t, void* user) {
  auto* c = static_cast<CancelAt*>(user);
  return ++c->calls == c->at ? 0 : 1;
}

TEST(XlsxSheetCells, StatusCallbackCancelsTheLoad) {
  // Each call of the load in turn refuses, the row loop's included.
  for (int at = 1; at <= 12; ++at) {
    xlsx_test::OpenedWorkbook opened(xlsx_test::FixturePath("sheet_geometry.xlsx"));
    ASSERT_EQ(opened.status(), VK_SUCCESS);
    CancelAt cancel;
    cancel.at = at;
    StatusCallbackRecord status{};
    status.Callback = CancelStatus;
    status.UserData = &cancel;
    XlsxWorkbook& w = opened.workbook();
    w.statusCallback = &status;
    w.pageMode = 2;
    w.pageWidthPx = 816;
    w.pageHeightPx = 1056;
    EXPECT_EQ(XlsxSheet_LoadFromPackage(&w.sheets[0], &w), 0) << at;
    w.statusCallback = nullptr;
  }
}

}  // namespace xlsx_sheet_cells_test

namespace xlsx_sheet_cells_test {

std::string CellLabel(int32_t column, int32_t row) {
  ChartString text = {nullptr, -1};
  std::string label = XlsxFormatCellRef(column, row, 0, 0, &text, 0) == 1 ? text.text : "?";
  text.Release();
  return label;
}

// The first cell of a page: the column and row starting at its offsets.
std::string FirstCellOfPage(const XlsxSheet& sheet, const XlsxPageRect& page) {
  const XlsxSheetGeometry& g = sheet.geometry;
  int32_t column = 1, row = 1;
  while (column < g.columnCount && g.ColumnX(column + 1) <= page.x + 0.5) ++column;
  while (row < g.rowCount && g.RowY(row + 1) <= page.y + 0.5) ++row;
  return CellLabel(column, row);
}

TEST(XlsxSheetPages, PageDivisionEqualsLibreOfficePdf) {
  std::map<std::string, std::map<std::string, std::string>> byFixture;
  for (const SheetRecord& r : SheetRecords())
    if (r.sheet == "Pages") byFixture[r.fixture][r.field == "pageFirst" ? "first" + r.cell : r.field] = r.value;
  ASSERT_GE(byFixture.size(), 5u);
  for (auto& [name, fields] : byFixture) {
    double paperW = 0, paperH = 0, left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(fields["paper"].c_str(), "%lf %lf", &paperW, &paperH), 2) << name;
    ASSERT_EQ(std::sscanf(fields["margins"].c_str(), "%lf %lf %lf %lf", &left, &top, &right, &bottom), 4) << name;
    // The file's own paper and margins, as LibreOffice prints it.
    LoadedFixture paged(name, 2, paperW, paperH, left, top, right, bottom);
    ASSERT_EQ(paged.loadStatus, VK_SUCCESS) << name;
    const XlsxSheet* sheet = paged.Sheet("Pages");
    ASSERT_NE(sheet, nullptr);
    const int expectedCount = std::atoi(fields["pageCount"].c_str());
    EXPECT_EQ(sheet->pageCount, expectedCount) << name;
    for (int32_t i = 0; i < sheet->pageCount && i < expectedCount; ++i)
      EXPECT_EQ(FirstCellOfPage(*sheet, sheet->pages[i]), fields["first" + std::to_string(i + 1)])
          << name << " page " << i + 1;
  }
}

}  // namespace xlsx_sheet_cells_test

namespace xlsx_sheet_cells_test {

using xlsx_test::OneSheetParts;
using xlsx_test::WriteWorkbook;

// A sheet of several megabytes of rows is read a batch at a time: every cell,
// formula, styled empty cell, centred-across span, repeated reference, row
// height and merged range comes out as from the part parsed whole (which a
// comment in the part forces).
// The batched sheet of `a` against the same sheet parsed whole in `b`.
void ExpectBatchedEqualsWhole(xlsx_test::OpenedWorkbook& a, xlsx_test::OpenedWorkbook& b) {
  ASSERT_EQ(a.status(), VK_SUCCESS);
  const XlsxSheet* sa = a.Sheet("Rows");
  const XlsxSheet* sb = b.Sheet("Rows");
  ASSERT_TRUE(sa && sb && sa->cells && sb->cells);
  EXPECT_EQ(sa->rowsText, nullptr);
  ASSERT_EQ(sa->cells->list.size(), sb->cells->list.size());
  EXPECT_GT(sa->cells->list.size(), 90000u);
  // The formulas without results have theirs from the formula pass.
  const struct {
    uint32_t column, row;
    double number;
    const char* text;
  } computed[] = {{9, 300, 301, nullptr}, {11, 100, 300, nullptr}, {11, 105, 315, nullptr}, {10, 900, 0, "x900"}};
  for (const auto& c : computed) {
    const auto found = sa->cells->map.find(XlsxCellKey{c.column, c.row});
    ASSERT_NE(found, sa->cells->map.end()) << c.column << "," << c.row;
    if (c.text) EXPECT_STREQ(found->second.text, c.text) << c.column << "," << c.row;
    else EXPECT_EQ(found->second.number, c.number) << c.column << "," << c.row;
  }
  for (size_t i = 0; i < sa->cells->list.size(); ++i) {
    const XlsxCell& x = *sa->cells->list[i];
    const XlsxCell& y = *sb->cells->list[i];
    const std::string where = "cell " + std::to_string(x.column) + "," + std::to_string(x.row);
    ASSERT_EQ(x.row, y.row) << where;
    ASSERT_EQ(x.column, y.column) << where;
    EXPECT_EQ(x.kind, y.kind) << where;
    EXPECT_EQ(x.style, y.style) << where;
    EXPECT_EQ(x.noValue, y.noValue) << where;
    EXPECT_EQ(x.sharedString, y.sharedString) << where;
    EXPECT_EQ(x.storeBits & kXlsxCellHasFormula, y.storeBits & kXlsxCellHasFormula) << where;
    EXPECT_TRUE(std::isnan(x.number) ? std::isnan(y.number) : x.number == y.number) << where;
    EXPECT_EQ(std::string(x.text ? x.text : ""), std::string(y.text ? y.text : "")) << where;
    EXPECT_EQ(std::string(x.rich && x.rich->text ? x.rich->text : ""),
              std::string(y.rich && y.rich->text ? y.rich->text : ""))
        << where;
    EXPECT_EQ(x.width, y.width) << where;
    EXPECT_EQ(x.height, y.height) << where;
    if (::testing::Test::HasFailure()) return;
  }
  for (int32_t row : {1, 999, 1000, 15000, 30000})
    EXPECT_EQ(sa->geometry.RowHeight(row), sb->geometry.RowHeight(row)) << row;
  EXPECT_GT(sa->geometry.RowHeight(1000), sa->geometry.RowHeight(999));
  EXPECT_EQ(sa->mergedRangeCount, 1);
  XlsxWorkbook& w = a.workbook();
  const XlsxCell* last = XlsxSheet_FindCell(const_cast<XlsxSheet*>(sa), &w, 1, 30001);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->number, 7);
  const XlsxCell* repeated = XlsxSheet_FindCell(const_cast<XlsxSheet*>(sa), &w, 8, 20001);
  ASSERT_NE(repeated, nullptr);
  EXPECT_EQ(repeated->kind, kXlsxCellSharedString);
  EXPECT_EQ(repeated->sharedString, 2);
  const XlsxCell* spanning = XlsxSheet_FindCell(const_cast<XlsxSheet*>(sa), &w, 5, 700);
  ASSERT_NE(spanning, nullptr);
  EXPECT_GT(spanning->width, sa->geometry.ColumnWidth(5) * 2.5);
}


TEST(XlsxSheetCells, RowsReadInBatchesEqualThePartReadWhole) {
  std::string rows;
  for (int32_t r = 1; r <= 30000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\" spans=\"1:7\"" + (r % 1000 == 0 ? " ht=\"30\" customHeight=\"1\"" : "") + ">";
    rows += "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 3) +
            "</v></c><c r=\"C" + n + "\" s=\"1\"/>";
    if (r % 500 == 0) rows += "<c r=\"D" + n + "\"><f>A" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
    // Formulas written without results (as generators write them): plain,
    // a shared block's master and its sharers, one that cannot be read.
    if (r % 300 == 0) rows += "<c r=\"I" + n + "\"><f>A" + n + "+1</f><v></v></c>";
    if (r % 900 == 0) rows += "<c r=\"J" + n + "\" t=\"str\"><f>\"x\"&amp;A" + n + "</f></c>";
    if (r >= 100 && r < 110)
      rows += "<c r=\"K" + n + "\"><f t=\"shared\" si=\"0\"" + (r == 100 ? " ref=\"K100:K109\">A100*3</f>" : "/>") +
              "<v></v></c>";
    if (r == 2000) rows += "<c r=\"L" + n + "\"><f>SUM(</f><v></v></c><c r=\"M" + n + "\"><f/></c>";
    if (r % 700 == 0)
      rows += "<c r=\"E" + n + "\" s=\"2\" t=\"inlineStr\"><is><t>spanning text</t></is></c><c r=\"F" + n +
              "\" s=\"2\"/><c r=\"G" + n + "\" s=\"2\"/>";
    if (r == 20001) rows += "<c r=\"H" + n + "\"><v>1</v></c><c r=\"H" + n + "\" t=\"s\"><v>2</v></c>";
    rows += "</row>";
  }
  rows += "<row><c r=\"A30001\"><v>7</v></c></row>";
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  const std::string tail = "<mergeCells count=\"1\"><mergeCell ref=\"J1:K2\"/></mergeCells></worksheet>";
  const std::vector<std::pair<std::string, std::string>> common = OneSheetParts();
  const std::string dir = vk_scratch::ProcessDir();
  const std::string batched = dir + "/rows_batched.xlsx",
                    whole = dir + "/rows_whole.xlsx";
  auto parts = common;
  parts.emplace_back("xl/worksheets/sheet1.xml", head + "<sheetData>" + rows + "</sheetData>" + tail);
  ASSERT_EQ(WriteWorkbook(batched, parts), "");
  parts.back().second = head + "<!-- parsed whole --><sheetData>" + rows + "</sheetData>" + tail;
  ASSERT_EQ(WriteWorkbook(whole, parts), "");

  xlsx_test::OpenedWorkbook b(whole);
  ASSERT_EQ(b.status(), VK_SUCCESS);
  // Batches parsed ahead on a helper thread, and by the reader itself.
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "parsed ahead" : "parsed by the reader");
    XlsxRowBatches_SetParseAhead(ahead);
    xlsx_test::OpenedWorkbook a(batched);
    XlsxRowBatches_SetParseAhead(true);
    ExpectBatchedEqualsWhole(a, b);
    if (::testing::Test::HasFailure()) break;
  }
  std::remove(batched.c_str());
  std::remove(whole.c_str());
}

// Rows without a stored height fit their texts: plain one-line strings of a
// style share one measured height, which neither a larger run font nor a
// line break of another string of the style takes.
TEST(XlsxSheetCells, PlainStringRowsShareTheirStylesHeight) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  const char* rows[] = {
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>plain</t></is></c></row>",
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><rPr><sz val=\"30\"/></rPr><t>large</t></r></is></c></row>",
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c></row>",
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>two&#10;lines</t></is></c></row>",
      "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>plain again</t></is></c></row>",
  };
  std::string sheetXml = head;
  for (const char* row : rows) sheetXml += row;
  sheetXml += "</sheetData></worksheet>";
  auto parts = OneSheetParts();
  parts.emplace_back("xl/worksheets/sheet1.xml", sheetXml);
  const std::string path = vk_scratch::ProcessDir() + "/plain_rows.xlsx";
  ASSERT_EQ(WriteWorkbook(path, parts), "");
  xlsx_test::OpenedWorkbook opened(path);
  ASSERT_EQ(opened.status(), VK_SUCCESS);
  const XlsxSheet* sheet = opened.Sheet("Rows");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  EXPECT_DOUBLE_EQ(g.RowHeight(3), g.RowHeight(1));  // a shared string of the style
  EXPECT_DOUBLE_EQ(g.RowHeight(5), g.RowHeight(1));
  EXPECT_GT(g.RowHeight(2), 1.5 * g.RowHeight(1));
  EXPECT_GT(g.RowHeight(4), 1.5 * g.RowHeight(1));
  std::remove(path.c_str());
}

// Texts of one key are one formula moved; what could be a name, a sheet or a
// whole row or column gets none.
TEST(XlsxFormulaGroups, RelativeKeysTellMovedFormulasApart) {
  const struct {
    const char* a;
    uint32_t columnA, rowA;
    const char* b;
    uint32_t columnB, rowB;
    bool same;
  } pairs[] = {
      {"B5+C5", 4, 5, "B6+C6", 4, 6, true},
      {"B5+C5", 4, 5, "F9+G9", 8, 9, true},
      {"B5+C5", 4, 5, "B5+C6", 4, 6, false},
      {"$A$1*B5", 3, 5, "$A$1*B9", 3, 9, true},
      {"$A$1*B5", 3, 5, "$A$2*B6", 3, 6, false},
      {"A$1+$B2", 3, 2, "B$1+$B3", 4, 3, true},
      {"SUM(A1:A5)", 2, 5, "SUM(A2:A6)", 2, 6, true},
      {"LOG10(A5)", 2, 5, "LOG10(A6)", 2, 6, true},
      {"IF(A5>1,\"A5\",\"\"\"\")", 2, 5, "IF(A6>1,\"A5\",\"\"\"\")", 2, 6, true},
      {"IF(A5>1,\"A5\",1)", 2, 5, "IF(A6>1,\"A6\",1)", 2, 6, false},
      {"A5*1.5E3", 2, 5, "A6*1.5E3", 2, 6, true},
      {"A5*1.5E3", 2, 5, "A6*1.5E4", 2, 6, false},
      {"TRUE+A5", 2, 5, "TRUE+A6", 2, 6, true},
  };
  for (const auto& p : pairs) {
    std::string a, b;
    ASSERT_TRUE(XlsxFormula_RelativeKey(p.a, p.columnA, p.rowA, &a)) << p.a;
    ASSERT_TRUE(XlsxFormula_RelativeKey(p.b, p.columnB, p.rowB, &b)) << p.b;
    EXPECT_EQ(a == b, p.same) << p.a << " / " << p.b;
  }
  for (const char* text : {"Sheet2!A1+1", "'My sheet'!A1", "Rate*A1", "SUM(A:A)", "SUM(1:3)", "{1,2}*A1",
                           "#REF!+1", "Table1[Col]", "A1+\"open", "", "XFE1+1", "A1048577"}) {
    std::string key;
    EXPECT_FALSE(XlsxFormula_RelativeKey(text, 2, 2, &key)) << text;
  }
}

// Formula columns written without results, read a batch of rows at a time:
// the cells of each column share one block, and every value equals the one
// of the part parsed whole, where each cell keeps its own formula; the
// circles among them (a cell of itself, two cells of each other) stay caught.
TEST(XlsxSheetCells, FormulaColumnsShareOneBlockAndKeepTheirValues) {
  std::string rows;
  for (int32_t r = 1; r <= 20000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" +
            std::to_string(3 * r) + "</v></c>";
    rows += "<c r=\"C" + n + "\"><f>A" + n + "+B" + n + "</f></c>";
    rows += "<c r=\"D" + n + "\"><f>$A$1*B" + n + "-C" + n + "</f></c>";
    rows += "<c r=\"E" + n + "\" t=\"str\"><f>IF(A" + n + "&gt;9,\"big\",\"small\")</f></c>";
    rows += "<c r=\"F" + n + "\"><f>F" + n + "+1</f><v>5</v></c>";
    rows += "<c r=\"G" + n + "\"><f>H" + n + "</f></c><c r=\"H" + n + "\"><f>G" + n + "</f></c>";
    rows += "</row>";
  }
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  const std::string dir = vk_scratch::ProcessDir();
  const std::string batched = dir + "/groups_batched.xlsx",
                    whole = dir + "/groups_whole.xlsx";
  auto parts = OneSheetParts();
  parts.emplace_back("xl/worksheets/sheet1.xml", head + "<sheetData>" + rows + "</sheetData></worksheet>");
  ASSERT_EQ(WriteWorkbook(batched, parts), "");
  parts.back().second = head + "<!-- parsed whole --><sheetData>" + rows + "</sheetData></worksheet>";
  ASSERT_EQ(WriteWorkbook(whole, parts), "");
  xlsx_test::OpenedWorkbook a(batched), b(whole);
  ASSERT_EQ(a.status(), VK_SUCCESS);
  ASSERT_EQ(b.status(), VK_SUCCESS);
  const XlsxSheet* sa = a.Sheet("Rows");
  const XlsxSheet* sb = b.Sheet("Rows");
  ASSERT_TRUE(sa && sb && sa->cells && sb->cells);
  EXPECT_EQ(sa->rowsText, nullptr);
  ASSERT_EQ(sa->cells->list.size(), sb->cells->list.size());
  ASSERT_EQ(sa->cells->list.size(), 160000u);
  for (uint32_t column = 3; column <= 8; ++column) {
    const auto first = sa->cells->map.find(XlsxCellKey{column, 1});
    const auto last = sa->cells->map.find(XlsxCellKey{column, 20000});
    ASSERT_TRUE(first != sa->cells->map.end() && last != sa->cells->map.end()) << column;
    EXPECT_NE(first->second.rare, nullptr) << column;
    EXPECT_EQ(first->second.rare, last->second.rare) << column;
  }
  EXPECT_LE(sa->cells->sharedFormulas.size(), 6u);
  const struct {
    uint32_t column, row;
    double number;
    const char* text;
  } computed[] = {{3, 7, 28, nullptr}, {4, 20000, -20000, nullptr}, {5, 9, 0, "small"}, {5, 10, 0, "big"}};
  for (const auto& c : computed) {
    const auto found = sa->cells->map.find(XlsxCellKey{c.column, c.row});
    ASSERT_NE(found, sa->cells->map.end()) << c.column << "," << c.row;
    if (c.text) EXPECT_STREQ(found->second.text, c.text) << c.column << "," << c.row;
    else EXPECT_EQ(found->second.number, c.number) << c.column << "," << c.row;
  }
  // The circle keeps its stored value.
  const auto circle = sa->cells->map.find(XlsxCellKey{6, 300});
  ASSERT_NE(circle, sa->cells->map.end());
  EXPECT_EQ(circle->second.number, 5);
  for (size_t i = 0; i < sa->cells->list.size(); ++i) {
    const XlsxCell& x = *sa->cells->list[i];
    const XlsxCell& y = *sb->cells->list[i];
    const std::string where = "cell " + std::to_string(x.column) + "," + std::to_string(x.row);
    ASSERT_EQ(x.row, y.row) << where;
    ASSERT_EQ(x.column, y.column) << where;
    EXPECT_EQ(x.kind, y.kind) << where;
    EXPECT_EQ(x.noValue, y.noValue) << where;
    EXPECT_TRUE(std::isnan(x.number) ? std::isnan(y.number) : x.number == y.number) << where;
    EXPECT_EQ(std::string(x.text ? x.text : ""), std::string(y.text ? y.text : "")) << where;
    if (::testing::Test::HasFailure()) return;
  }
  std::remove(batched.c_str());
  std::remove(whole.c_str());
}

}  // namespace xlsx_sheet_cells_test

namespace xlsx_sheet_cells_test {

// A file's negative si is not a shared formula: the reader numbers its own
// groups of alike formulas below -1, and a file's must neither take one's
// formula nor move its master. The cells read as their formulas one by one.
TEST(XlsxSheetCells, NegativeSharedIndexIsNotAReaderGroup) {
  for (const char* si : {"-2", "-3", "-1"}) {
    std::string rows;
    for (int32_t r = 1; r <= 3; ++r) {
      const std::string n = std::to_string(r);
      // B and D: alike formulas, the reader's groups -2 and -3.
      rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><f>A" + n +
              "*2</f></c><c r=\"C" + n + "\"><f t=\"shared\" si=\"" + si + "\"" +
              (r == 1 ? " ref=\"C1:C3\">A1+100</f>" : "/>") + "</c><c r=\"D" + n + "\"><f>A" + n +
              "+5</f></c></row>";
    }
    // Enough rows that the sheet is read in batches, where alike formulas
    // are grouped.
    for (int32_t r = 4; r <= 4000; ++r)
      rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c></row>";
    const std::string path = vk_scratch::ProcessDir() + "/negative_si.xlsx";
    ASSERT_EQ(xlsx_test::WriteRowsWorkbook(path, rows), "");
    xlsx_test::OpenedWorkbook book(path);
    ASSERT_EQ(book.status(), VK_SUCCESS) << si;
    XlsxSheet* sheet = const_cast<XlsxSheet*>(book.Sheet("Rows"));
    ASSERT_TRUE(sheet && sheet->cells) << si;
    EXPECT_EQ(sheet->rowsText, nullptr) << si;
    // The reader's groups keep their formulas and masters (B1 and D1); the
    // file's negative si makes none.
    ASSERT_EQ(sheet->cells->sharedFormulas.size(), 2u) << si;
    for (const auto& [index, group] : sheet->cells->sharedFormulas) {
      ASSERT_TRUE(group.range && group.text) << si << " " << index;
      EXPECT_EQ(group.range->firstRow, 1) << si << " " << index;
      EXPECT_TRUE(group.range->singleCell) << si << " " << index;
      EXPECT_STREQ(group.text, group.range->firstCol == 2 ? "A1*2" : "A1+5") << si << " " << index;
    }
    const struct {
      uint32_t column, row;
      double number;  // NaN: no value (a sharer of no formula)
    } expected[] = {{2, 1, 2},   {2, 2, 4},   {2, 3, 6},   {3, 1, 101},
                    {3, 2, NAN}, {3, 3, NAN}, {4, 1, 6},   {4, 2, 7}, {4, 3, 8}};
    for (const auto& e : expected) {
      const XlsxCell* cell = XlsxSheet_FindCell(sheet, &book.workbook(), e.column, e.row);
      const std::string where = std::string(si) + " " + CellLabel(e.column, e.row);
      if (std::isnan(e.number)) {
        EXPECT_TRUE(!cell || std::isnan(cell->number)) << where;
        continue;
      }
      ASSERT_NE(cell, nullptr) << where;
      EXPECT_EQ(cell->number, e.number) << where;
    }
    std::remove(path.c_str());
  }
}

}  // namespace xlsx_sheet_cells_test
