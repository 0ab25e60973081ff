// Sheet geometry, merged ranges, page scale and page division.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "Xlsb/XlsbReader.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_sheet_layout_test {

// A sheet over an XML worksheet text, released with the sheet.
struct LayoutSheet {
  // Owned by value and set up through Init and Clear, so a test may let the sheet go out of scope
  // at any point, even after a failed ASSERT.
  XlsxSheet sheet;
  // The default text gives a worksheet with no children, for tests that need only geometry; the
  // others pass the elements that the reader under test looks up.
  explicit LayoutSheet(const char* worksheetXml = "<worksheet/>") {
    // Init comes before any field is set, and the document is hung on the sheet afterwards, so
    // that Init cannot wipe the pointer.
    XlsxSheet::Init(&sheet);
    sheet.xml = new pugi::xml_document();
    // EXPECT rather than ASSERT, because an ASSERT returns from its function with a value-less
    // return, which a constructor does not allow.
    EXPECT_TRUE(sheet.xml->load_string(worksheetXml));
  }
  // Clear also has to cope with sheets whose geometry was never built and with sheets whose cell
  // reading was refused half way; several tests below end in those states.
  ~LayoutSheet() { XlsxSheet::Clear(&sheet); }
  // Columns and rows of fixed sizes (no engine: digit width 6 at 72 dpi).
  void Build(int32_t columns, int32_t rows, double widthChars, double heightPoints, uint32_t dpi = 96) {
    // Zeroed first, so that settings not named below, such as an engine for measuring digits, stay
    // unset.
    XlsxGeometrySetup setup = {};
    setup.firstRow = 1, setup.lastRow = rows, setup.firstColumn = 1, setup.lastColumn = columns;
    // Sizes scale with dpi / 72: at 96 dpi a width of 10 characters is 10 x 6 x 96 / 72 = 80 px
    // and a height of 15 points is 20 px; at 72 dpi they are 60 and 15.
    setup.resolutionX = setup.resolutionY = dpi;
    setup.defaultWidthChars = widthChars;
    setup.defaultHeightPoints = heightPoints;
    // The handle points into the sheet's own document. Without a cols element pugixml gives an
    // empty node, whose handle is null, and every column takes the default width.
    setup.cols = sheet.xml->document_element().child("cols").internal_object();
    // Success is 1, not 0. A failed ASSERT here leaves only Build: the test itself goes on, with
    // the content extent below unset.
    ASSERT_EQ(XlsxSheetGeometry::Build(&sheet.geometry, &setup), 1);
    // The content extent is separate from the geometry, so it is set here to the same rows and
    // columns; the tests that divide pages call Build first.
    sheet.contentFirstRow = 1, sheet.contentLastRow = rows;
    sheet.contentFirstColumn = 1, sheet.contentLastColumn = columns;
    // A sheet marked empty gets a page of the paper's size instead of a division of its content,
    // see OtherModesAndEmptySheets.
    sheet.empty = 0;
  }
};

// Builds a workbook that holds page settings alone. The margin applies to all four sides, so the
// printable width is pageW - 2 x margin: 800 with a margin of 400 leaves 0.
XlsxWorkbook PageWorkbook(double pageW, double pageH, uint32_t mode, double margin = 0) {
  XlsxWorkbook workbook;
  // Everything not set below is zero, which the tests rely on as the starting state: no
  // one-page-wide fit, row-by-row page order, no page grid.
  std::memset(&workbook, 0, sizeof workbook);
  workbook.pageWidthPx = pageW;
  workbook.pageHeightPx = pageH;
  workbook.marginLeftPx = workbook.marginRightPx = workbook.marginTopPx = workbook.marginBottomPx = margin;
  workbook.resolutionX = workbook.resolutionY = 96;
  workbook.pageMode = mode;
  return workbook;
}

// Expected sizes: 8.43 characters x 6 px x 96 / 72 = 67.44 px per column, and 15 points x 96 / 72
// = 20 px per row.
TEST(XlsxSheetGeometry, DefaultsWithoutAnEngine) {
  LayoutSheet s;
  s.Build(3, 2, 8.43, 15);
  const XlsxSheetGeometry& g = s.sheet.geometry;
  EXPECT_DOUBLE_EQ(g.digitWidth, 6.0);
  EXPECT_NEAR(g.defaultColumnWidth, 67.44, 1e-9);
  EXPECT_DOUBLE_EQ(g.defaultRowHeight, 20.0);
  // Columns past the built extent continue at the default width: column 4 would start at endX, so
  // column 6 starts two default widths further.
  EXPECT_NEAR(g.ColumnX(3 + 3), g.endX + 2 * g.defaultColumnWidth, 1e-9);
  EXPECT_NEAR(g.endX, 3 * 67.44, 1e-9);
  EXPECT_DOUBLE_EQ(g.RowY(2), 20.0);
  // Columns are numbered from 1. Indexes outside 1 to 3 count as hidden, on either side of the
  // built range.
  EXPECT_EQ(g.IsColumnHidden(0), 1);
  EXPECT_EQ(g.IsColumnHidden(4), 1);
  EXPECT_EQ(g.IsColumnHidden(1), 0);
}

// Covers the cols element: one col may span several columns, and a hidden one takes no room
// although it stores a width.
TEST(XlsxSheetGeometry, ColumnWidthsHiddenAndShowHidden) {
  // At 72 dpi without an engine one character is 6 pixels.
  LayoutSheet s("<worksheet><cols><col min='1' max='1' width='10'/><col min='2' max='3' width='5' hidden='1'/>"
                "<col max='4' width='99'/></cols></worksheet>");
  s.Build(4, 1, 8, 12, 72);
  const XlsxSheetGeometry& g = s.sheet.geometry;
  EXPECT_DOUBLE_EQ(g.ColumnWidth(1), 60.0);
  // The stored width of 5 would give 30 px; hidden wins and the width is 0.
  EXPECT_DOUBLE_EQ(g.ColumnWidth(2), 0.0);
  EXPECT_EQ(g.IsColumnHidden(2), 1);
  EXPECT_DOUBLE_EQ(g.ColumnWidth(4), g.defaultColumnWidth);  // a col without min is skipped
  // Column 4 starts at 60 because columns 2 and 3 add nothing after the 60 px of column 1.
  EXPECT_DOUBLE_EQ(g.ColumnX(4), 60.0);
  // This lookup takes the sheet and goes by its XML, so it has to agree with the flags in the
  // built geometry. Column 3 is hidden through the upper end of the range 2 to 3.
  EXPECT_EQ(XlsxSheet::IsColumnHiddenInXml(&s.sheet, 3), 1);
  EXPECT_EQ(XlsxSheet::IsColumnHiddenInXml(&s.sheet, 1), 0);
  double rect[4] = {-1, -1, -1, -1};
  int32_t hidden = -1;
  // The arguments are row, then column: row 1, column 3, which is hidden.
  g.GetCellRect(rect, &hidden, 1, 3);
  EXPECT_EQ(hidden, 1);
  // Row 2 does not exist here. Column 1 is visible, so a call that did write its result would turn
  // hidden from 1 to 0.
  g.GetCellRect(rect, &hidden, 2, 1);  // beyond the rows: untouched
  EXPECT_EQ(hidden, 1);
}

// SetScale stores a factor, ApplyScale multiplies the positions by it, and RemoveScale takes it
// back. Two columns of 80 px go from 160 to 80 and back to 160.
TEST(XlsxSheetGeometry, ScaleAppliesOnceAndRowHeightsShift) {
  LayoutSheet s;
  s.Build(2, 3, 10, 15, 96);
  XlsxSheetGeometry& g = s.sheet.geometry;
  const double endX = g.endX;
  // A factor this close to 1 counts as 1: applying it leaves the scaled flag at 0 and the
  // positions as they are.
  XlsxSheetGeometry::SetScale(&g, 1.000001);
  XlsxSheetGeometry::ApplyScale(&g);
  EXPECT_EQ(g.scaled, 0);
  XlsxSheetGeometry::SetScale(&g, 0.5);
  XlsxSheetGeometry::ApplyScale(&g);
  // The second call must change nothing; if it scaled again, endX would be a quarter of its first
  // value.
  XlsxSheetGeometry::ApplyScale(&g);
  EXPECT_DOUBLE_EQ(g.endX, endX / 2);
  XlsxSheetGeometry::RemoveScale(&g);
  EXPECT_DOUBLE_EQ(g.endX, endX);
  // Changing a row's height moves every later row and the end: rows of 20, 50 and 20 px put row 3
  // at 70 and the end at 90.
  g.SetRowHeight(2, 50);
  EXPECT_DOUBLE_EQ(g.RowY(3), 20 + 50);
  EXPECT_DOUBLE_EQ(g.endY, 20 + 50 + 20);
  // Both ends of the span are included, so rows 1 to 3 give 90.
  EXPECT_DOUBLE_EQ(g.RowSpanHeight(1, 3), 90);
  // Row 4 is past the last row, and a span that leaves the extent yields 0 rather than the height
  // of the part inside.
  EXPECT_DOUBLE_EQ(g.RowSpanHeight(3, 4), 0);
}

// Each extent is one past the sheet's limit of 1048576 rows and 16384 columns, tried one at a time
// so that each limit is shown to refuse by itself.
TEST(XlsxSheetGeometry, RefusesExtentsPastTheSheet) {
  XlsxSheetGeometry g = {};
  XlsxGeometrySetup setup = {};
  setup.resolutionX = setup.resolutionY = 96;
  setup.lastRow = 1048577;
  setup.lastColumn = 1;
  EXPECT_EQ(XlsxSheetGeometry::Build(&g, &setup), VK_ERR_INVALID_PARAMETER);
  setup.lastRow = 1;
  setup.lastColumn = 16385;
  EXPECT_EQ(XlsxSheetGeometry::Build(&g, &setup), VK_ERR_INVALID_PARAMETER);
  // A refused build must leave no column table behind; this geometry is not owned by a
  // LayoutSheet, so nothing would release it.
  EXPECT_EQ(g.columns, nullptr);
}

// The counterpart of the refusal above: the limit itself is allowed. The last row starts below
// 1048575 rows of 20 px each.
TEST(XlsxSheetGeometry, HoldsTheLastRowOfTheSheet) {
  LayoutSheet s;
  s.Build(1, 1048576, 8, 15, 96);
  EXPECT_DOUBLE_EQ(s.sheet.geometry.RowY(1048576), 1048575 * 20.0);
}

// Three ranges are listed and two kept: XFE is column 16385, one past the last column XFD, so that
// range is dropped without failing the read.
TEST(XlsxMergedCells, RangesFromXmlAndCellsInThem) {
  LayoutSheet s("<worksheet><mergeCells count='2147483648'><mergeCell ref='B2:D4'/>"
                "<mergeCell ref='A70000:C70002'/><mergeCell ref='XFE1:XFF2'/></mergeCells></worksheet>");
  // The columns are 60 px wide and the rows 15 px high, and the rows reach the end of the second
  // range, so that the sizes of merged cells can be looked up.
  s.Build(4, 70002, 10, 15, 72);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
  ASSERT_EQ(XlsxSheet::ReadMergedCells(&s.sheet, &workbook), 1);
  // The count asks for 2^31; only present, placeable ranges are kept.
  ASSERT_EQ(s.sheet.mergedRangeCount, 2);
  // Row numbers above 65535 must survive whole; kept in 16 bits, 70000 would become 4464.
  EXPECT_EQ(s.sheet.mergedRanges[1].firstRow, 70000u);
  EXPECT_EQ(s.sheet.mergedRanges[1].lastRow, 70002u);
  XlsxMergedCellState topLeft = {};
  // The arguments are column, then row, the other way round from GetCellRect. B2 takes the size of
  // all of B2:D4, 180 x 45 px.
  XlsxSheet::ApplyMergedRange(&s.sheet, &topLeft, 2, 2);
  EXPECT_EQ(topLeft.merged, 1);
  EXPECT_EQ(topLeft.rangeIndex, 0);
  EXPECT_FLOAT_EQ(topLeft.width, 3 * 60.0f);
  EXPECT_FLOAT_EQ(topLeft.height, 3 * 15.0f);
  XlsxMergedCellState inner = {};
  XlsxSheet::ApplyMergedRange(&s.sheet, &inner, 3, 3);
  EXPECT_EQ(inner.merged, 1);
  EXPECT_EQ(inner.rangeIndex, 0);
  XlsxMergedCellState below = {};
  // Column B, row 70001 is inside A70000:C70002, the second range kept, hence index 1.
  XlsxSheet::ApplyMergedRange(&s.sheet, &below, 2, 70001);
  EXPECT_EQ(below.rangeIndex, 1);
  // Row 135535 lies far below both ranges.
  EXPECT_EQ(XlsxSheet::IsInMergedRange(&s.sheet, 2, 65535 + 70000), 0);
  XlsxMergedCellState outside = {};
  XlsxSheet::ApplyMergedRange(&s.sheet, &outside, 1, 1);
  // The state started at 0, which would name the first range, so a cell outside every range must
  // have its index written as -1.
  EXPECT_EQ(outside.rangeIndex, -1);
  EXPECT_EQ(outside.merged, 0);
}

// The range covers 16384 x 1048576 cells, over 17 billion, so a merge has to be held as its
// corners and not cell by cell. No geometry is needed to read it.
TEST(XlsxMergedCells, WholeSheetRangeIsOneRecord) {
  LayoutSheet s("<worksheet><mergeCells><mergeCell ref='A1:XFD1048576'/></mergeCells></worksheet>");
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
  ASSERT_EQ(XlsxSheet::ReadMergedCells(&s.sheet, &workbook), 1);
  ASSERT_EQ(s.sheet.mergedRangeCount, 1);
  EXPECT_EQ(s.sheet.mergedRanges[0].lastColumn, 16384u);
  EXPECT_EQ(s.sheet.mergedRanges[0].lastRow, 1048576u);
}

// The attribute is a percentage and the result a factor, held between 0.1 and 4. A scale of 0
// counts as not given and yields 1, not the lower bound.
TEST(XlsxPageSetup, ScaleAttributeIsClamped) {
  const struct {
    const char* scale;
    double expected;
  } cases[] = {{"0", 1}, {"5", 0.1}, {"500", 4}, {"75", 0.75}};
  for (const auto& c : cases) {
    std::string xml = std::string("<worksheet><pageSetup scale='") + c.scale + "'/></worksheet>";
    LayoutSheet s(xml.c_str());
    XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
    XlsxSheet::ReadPageSetup(&s.sheet, &workbook, XlsbPageSetup());
    EXPECT_DOUBLE_EQ(s.sheet.scale, c.expected) << c.scale;
    // The factor is handed to the geometry as well, and the two must agree.
    EXPECT_DOUBLE_EQ(s.sheet.geometry.scale, c.expected) << c.scale;
  }
}

// The width ratio is 600 / 1200 = 0.5 and the height ratio 750 / 750 = 1; the smaller one lets
// both directions fit.
TEST(XlsxPageSetup, FitToPageTakesTheSmallerRatio) {
  // Twice the printable width, as high as the printable height: 0.5 fits.
  LayoutSheet s("<worksheet><sheetPr><pageSetUpPr fitToPage='1'/></sheetPr></worksheet>");
  s.Build(20, 10, 10, 75, 72);  // 20 x 60 px wide, 10 x 75 px high
  XlsxWorkbook workbook = PageWorkbook(600, 750, 2);
  XlsxSheet::ReadPageSetup(&s.sheet, &workbook, XlsbPageSetup());
  EXPECT_DOUBLE_EQ(s.sheet.scale, 0.5);
  LayoutSheet off("<worksheet><sheetPr><pageSetUpPr fitToPage='1'/></sheetPr></worksheet>");
  off.Build(20, 10, 10, 75, 72);
  // With the caller's one-page-wide setting the sheet's own fitToPage is ignored, and no stored
  // scale is there to use, so the scale is 1.
  workbook.fitOnePageWide = 1;
  XlsxSheet::ReadPageSetup(&off.sheet, &workbook, XlsbPageSetup());
  EXPECT_DOUBLE_EQ(off.sheet.scale, 1);
}

// Files keep a scale beside fitToPage (LibreOffice writes scale="100"): the
// sheet still fits its page, as LibreOffice prints it; the scale counts
// when the caller's one-page-wide setting overrides the fit.
TEST(XlsxPageSetup, FitToPageOutranksAStoredScale) {
  // The two sheets differ in their stored scale, and the workbook setting is switched on between
  // the two reads: first the fit wins over 100, then 80 counts.
  const char* xml = "<worksheet><sheetPr><pageSetUpPr fitToPage='1'/></sheetPr><pageSetup scale='100'/></worksheet>";
  LayoutSheet s(xml);
  s.Build(20, 10, 10, 75, 72);
  XlsxWorkbook workbook = PageWorkbook(600, 750, 2);
  XlsxSheet::ReadPageSetup(&s.sheet, &workbook, XlsbPageSetup());
  EXPECT_DOUBLE_EQ(s.sheet.scale, 0.5);
  LayoutSheet wide("<worksheet><sheetPr><pageSetUpPr fitToPage='1'/></sheetPr><pageSetup scale='80'/></worksheet>");
  wide.Build(20, 10, 10, 75, 72);
  workbook.fitOnePageWide = 1;
  XlsxSheet::ReadPageSetup(&wide.sheet, &workbook, XlsbPageSetup());
  EXPECT_DOUBLE_EQ(wide.sheet.scale, 0.8);
}

// Two rows make 800 px and a third would make 1200, so a page ends after every second row, and the
// fifth row is alone on the last page.
TEST(XlsxPages, RowBreaksAccumulate) {
  // Rows of 400 px (300 pt at 96 dpi) against a printable height of 1000.
  LayoutSheet s;
  s.Build(1, 5, 10, 300, 96);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
  ASSERT_EQ(XlsxSheet::ComputePages(&s.sheet, &workbook, XlsbPageSetup()), 1);
  ASSERT_EQ(s.sheet.pageCount, 3);
  EXPECT_EQ(s.sheet.pages[0].height, 800);
  EXPECT_EQ(s.sheet.pages[1].height, 800);
  EXPECT_EQ(s.sheet.pages[1].y, 800);
  // The last page takes the full printable height of 1000, although its content is 400 px high.
  EXPECT_EQ(s.sheet.pages[2].height, 1000);
  EXPECT_EQ(s.sheet.pages[2].y, 1600);
  EXPECT_EQ(s.sheet.pages[0].width, 800);
}

// The page break needs a small tolerance: 40 x 21.6 px is exactly 864 on paper, but with a strict
// comparison the last row would open a second page.
TEST(XlsxPages, ScaledRowsFillingThePageExactlyStayOnIt) {
  // 40 rows of 160 px at 0.135 are 864 px in sums that overshoot by rounding.
  LayoutSheet s;
  s.Build(1, 40, 10, 120, 96);
  XlsxSheetGeometry::SetScale(&s.sheet.geometry, 864.0 / 6400.0);
  XlsxSheetGeometry::ApplyScale(&s.sheet.geometry);
  XlsxWorkbook workbook = PageWorkbook(800, 864, 2);
  ASSERT_EQ(XlsxSheet::ComputePages(&s.sheet, &workbook, XlsbPageSetup()), 1);
  EXPECT_EQ(s.sheet.pageCount, 1);
}

// A row is never cut. Row 2 is higher than the 1000 px page, so row 1 closes its page at 20 px and
// row 2 gets one of 1500 px, followed by row 3.
TEST(XlsxPages, TallRowGetsAPageOfItsOwnHeight) {
  LayoutSheet s;
  s.Build(1, 3, 10, 15, 96);
  s.sheet.geometry.SetRowHeight(2, 1500);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
  ASSERT_EQ(XlsxSheet::ComputePages(&s.sheet, &workbook, XlsbPageSetup()), 1);
  ASSERT_EQ(s.sheet.pageCount, 3);
  EXPECT_EQ(s.sheet.pages[0].height, 20);
  EXPECT_EQ(s.sheet.pages[1].height, 1500);
  EXPECT_EQ(s.sheet.pages[1].y, 20);
}

// Content up to 1.2 times the printable width stays on one page, which is then wider than the
// paper area. Beyond that, columns are divided as rows are, ten columns of 80 px to a page.
TEST(XlsxPages, ColumnAllowanceOrderAndGrid) {
  // 12 columns of 80 px: 960 = 1.2 x 800 gives one page column.
  LayoutSheet wide;
  wide.Build(12, 1, 10, 15, 96);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 2);
  ASSERT_EQ(XlsxSheet::ComputePages(&wide.sheet, &workbook, XlsbPageSetup()), 1);
  ASSERT_EQ(wide.sheet.pageCount, 1);
  EXPECT_EQ(wide.sheet.pages[0].width, 960);

  // 25 columns of 80 px = 2000 px: breaks at 800, 800 and a final 800.
  LayoutSheet grid;
  grid.Build(25, 60, 10, 75, 96);  // 60 rows of 100 px = 6 page rows
  ASSERT_EQ(XlsxSheet::ComputePages(&grid.sheet, &workbook, XlsbPageSetup()), 1);
  // Three page columns times six page rows. The sheet is divided three times below, and each call
  // must replace the pages of the call before, not add to them.
  ASSERT_EQ(grid.sheet.pageCount, 18);
  EXPECT_EQ(grid.sheet.pages[1].x, 800);  // row by row
  EXPECT_EQ(grid.sheet.pages[1].y, 0);
  workbook.pageOrder = 1;
  ASSERT_EQ(XlsxSheet::ComputePages(&grid.sheet, &workbook, XlsbPageSetup()), 1);
  EXPECT_EQ(grid.sheet.pages[1].x, 0);  // column by column
  EXPECT_EQ(grid.sheet.pages[1].y, 1000);
  workbook.pageGrid = 1;
  ASSERT_EQ(XlsxSheet::ComputePages(&grid.sheet, &workbook, XlsbPageSetup()), 1);
  EXPECT_EQ(grid.sheet.pageCount, 3 * 6);
  // The grid works in whole pages, so the used width is 2400 px and not the 2000 px of the
  // columns.
  EXPECT_DOUBLE_EQ(grid.sheet.usedWidth, 3 * 800);
}

// One sheet is divided in three states. Mode 0 gives a fixed page that ignores the workbook's 800
// x 1000, and mode 1 gives the page without its margins, 800 - 50 - 50 = 700.
TEST(XlsxPages, OtherModesAndEmptySheets) {
  LayoutSheet tiny;
  tiny.Build(1, 1, 10, 15, 96);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 0);
  ASSERT_EQ(XlsxSheet::ComputePages(&tiny.sheet, &workbook, XlsbPageSetup()), 1);
  EXPECT_EQ(tiny.sheet.pages[0].width, 816);
  EXPECT_EQ(tiny.sheet.pages[0].height, 1056);
  workbook.pageMode = 1;
  workbook.marginLeftPx = workbook.marginRightPx = 50;
  ASSERT_EQ(XlsxSheet::ComputePages(&tiny.sheet, &workbook, XlsbPageSetup()), 1);
  EXPECT_EQ(tiny.sheet.pages[0].width, 700);
  tiny.sheet.empty = 1;
  ASSERT_EQ(XlsxSheet::ComputePages(&tiny.sheet, &workbook, XlsbPageSetup()), 1);
  // An empty sheet takes the full page width; the margins still set from the step before are not
  // subtracted.
  EXPECT_EQ(tiny.sheet.pages[0].width, 800);
}

// The first workbook leaves a printable width of 0. The second leaves 2 px, against 16384 columns
// of 80 px, and must be refused by the number of pages with and without the grid.
TEST(XlsxPages, NoPrintableAreaOrTooManyPagesIsRefused) {
  LayoutSheet s;
  s.Build(16384, 1000, 10, 15, 96);
  XlsxWorkbook noArea = PageWorkbook(800, 1000, 2, 400);  // margins eat the width
  EXPECT_EQ(XlsxSheet::ComputePages(&s.sheet, &noArea, XlsbPageSetup()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(s.sheet.pages, nullptr);
  // Two-pixel pages over a large sheet would make millions of pages.
  XlsxWorkbook tiny = PageWorkbook(802, 1002, 2, 400);
  EXPECT_EQ(XlsxSheet::ComputePages(&s.sheet, &tiny, XlsbPageSetup()), VK_ERR_INVALID_PARAMETER);
  tiny.pageGrid = 1;
  EXPECT_EQ(XlsxSheet::ComputePages(&s.sheet, &tiny, XlsbPageSetup()), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xlsx_sheet_layout_test

namespace xlsx_sheet_layout_test {

// The area ends at row 10 and cells are kept up to 2000 rows below it: row 2010 stays, row 2011
// goes.
TEST(XlsxSheetData, PrintAreaDropsCellsFarBelowIt) {
  LayoutSheet s("<worksheet><sheetData><row r='1'><c r='A1'><v>1</v></c></row>"
                "<row r='2010'><c r='A2010'><v>2</v></c></row><row r='2011'><c r='A2011'><v>3</v></c>"
                "<c r='B2011'><v>4</v></c></row><row r='2012'><c r='C2012'><v>5</v></c></row></sheetData></worksheet>");
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 0);
  ASSERT_EQ(XlsxSheet::ReadSheetData(&s.sheet, &workbook, 1, 1, 10), 1);
  ASSERT_NE(s.sheet.cells, nullptr);
  EXPECT_EQ(s.sheet.cells->map.count(XlsxCellKey{1, 2010}), 1u);
  EXPECT_EQ(s.sheet.cells->map.count(XlsxCellKey{1, 2011}), 0u);
  EXPECT_EQ(s.sheet.cells->map.size(), 2u);
  // Dropped cells must not widen the used range: its last row is 2010 although the XML goes on to
  // row 2012.
  EXPECT_EQ(s.sheet.usedRange[1], 2010u);
  // Without a print area every cell counts.
  LayoutSheet all("<worksheet><sheetData><row r='2011'><c r='B2011'><v>4</v></c></row></sheetData></worksheet>");
  ASSERT_EQ(XlsxSheet::ReadSheetData(&all.sheet, &workbook, 0, 0, 0), 1);
  EXPECT_EQ(all.sheet.usedRange[0], 2011u);
  EXPECT_EQ(all.sheet.usedRange[3], 2u);
}

}  // namespace xlsx_sheet_layout_test

namespace xlsx_sheet_layout_test {

// One stored cell as the reader should leave it.
struct StoredCellExpect {
  uint32_t column, row;
  // One of the kXlsxCell kinds, as it stands after the value has been read.
  int32_t kind;
  int32_t style;
  const char* text;  // the cell's text or rich text; null when it has none
  double number;     // NaN when it has none
};

// A worksheet and the cells expected from it; the name is printed with each failure, since all
// cases run in one test.
struct StoreSheetCase {
  const char* what;
  const char* xml;
  std::vector<StoredCellExpect> cells;  // in row-then-column order
};

// Inline strings keep their text in the rich part and other kinds in the cell, so the rich text is
// tried first. A cell with no text gives an empty string, which spares the callers a null check.
std::string StoredText(const XlsxCell& cell) {
  if (cell.rich && cell.rich->text) return cell.rich->text;
  return cell.text ? cell.text : "";
}

TEST(XlsxSheetData, StoreKeepsValuesStylesAndOrderOfEverySheetShape) {
  // NaN marks a cell without a number. It never equals itself, so the comparison below has to ask
  // isnan and not compare values.
  const double none = std::nan("");
  const std::vector<StoreSheetCase> cases = {
      {"dense",
       "<worksheet><sheetData><row r='1'><c r='A1' s='1'><v>1</v></c><c r='B1' s='2'><v>2.5</v></c></row>"
       "<row r='2'><c r='A2' t='inlineStr' s='3'><is><t>two</t></is></c><c r='B2' t='b'><v>1</v></c></row>"
       "</sheetData></worksheet>",
       {{1, 1, kXlsxCellNumber, 1, nullptr, 1},
        {2, 1, kXlsxCellNumber, 2, nullptr, 2.5},
        {1, 2, kXlsxCellInlineString, 3, "two", none},
        {2, 2, kXlsxCellBoolean, 0, "TRUE", 1}}},
      // Rows out of order, the last row and column, far apart.
      {"sparse at the limits",
       "<worksheet><sheetData><row r='1048576'><c r='XFD1048576' s='4'><v>9</v></c></row>"
       "<row r='1'><c r='A1'><v>1</v></c></row><row r='70000'><c r='ZZ70000' t='e'><v>#N/A</v></c></row>"
       "</sheetData></worksheet>",
       {{1, 1, kXlsxCellNumber, 0, nullptr, 1},
        {702, 70000, kXlsxCellError, 0, "#N/A", none},
        {16384, 1048576, kXlsxCellNumber, 4, nullptr, 9}}},
      // A repeated reference: the later element and style replace the earlier.
      {"repeated reference and formulas",
       "<worksheet><sheetData><row r='3'><c r='C3' s='1'><v>1</v></c><c r='C3' s='2'><v>7</v></c>"
       "<c r='D3' t='str'><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c r='E3'><f>1+1</f><v>2</v></c></row>"
       "</sheetData></worksheet>",
       {{3, 3, kXlsxCellNumber, 2, nullptr, 7},
        {4, 3, kXlsxCellFormulaString, 0, "ab", none},
        {5, 3, kXlsxCellNumber, 0, nullptr, 2}}},
  };
  for (const StoreSheetCase& c : cases) {
    LayoutSheet s(c.xml);
    // The full grid, so that the farthest cell of the sparse case, XFD1048576, lies inside the
    // geometry.
    s.Build(16384, 1048576, 8.43, 15);
    XlsxWorkbook workbook = PageWorkbook(800, 1000, 0);
    ASSERT_EQ(XlsxSheet::ReadSheetData(&s.sheet, &workbook, 0, 0, 0), 1) << c.what;
    ASSERT_NE(s.sheet.cells, nullptr) << c.what;
    // An ASSERT, because the loop indexes the expected cells by position and would run past their
    // end if the map held more.
    ASSERT_EQ(s.sheet.cells->map.size(), c.cells.size()) << c.what;
    size_t n = 0;
    for (auto& entry : s.sheet.cells->map) {
      XlsxCell& cell = entry.second;
      // ReadSheetData stores the cells and this call reads the value of one, so it has to come
      // before the checks of kind, text and number.
      ASSERT_EQ(XlsxWorkbook_ReadCellValue(&workbook, &cell, &s.sheet.cells->arena), 1) << c.what;
      const StoredCellExpect& e = c.cells[n++];
      EXPECT_EQ(cell.column, e.column) << c.what << " cell " << n;
      EXPECT_EQ(cell.row, e.row) << c.what << " cell " << n;
      EXPECT_EQ(cell.kind, e.kind) << c.what << " cell " << n;
      EXPECT_EQ(cell.style, e.style) << c.what << " cell " << n;
      EXPECT_EQ(StoredText(cell), e.text ? e.text : "") << c.what << " cell " << n;
      if (std::isnan(e.number)) EXPECT_TRUE(std::isnan(cell.number)) << c.what << " cell " << n;
      else EXPECT_DOUBLE_EQ(cell.number, e.number) << c.what << " cell " << n;
      // The lookup must return the very object in the map, not a copy.
      EXPECT_EQ(XlsxSheet_FindCell(&s.sheet, &workbook, e.column, e.row), &cell) << c.what;
      // Number texts go to the sheet's arena, formula cells' too; a formula
      // result replacing one leaves it there and is the heap's.
      if (cell.kind == kXlsxCellNumber) {
        ASSERT_EQ(XlsxSheet::FormatCellText(&s.sheet, &workbook, &cell), 1) << c.what;
        ASSERT_NE(cell.text, nullptr) << c.what;
        // A formula cell with a numeric result has the kind of a plain number, as E3 does, so the
        // f element tells the two apart.
        const bool formula = static_cast<bool>(pugi::xml_node(XlsxCell_Element(&cell)).child("f"));
        EXPECT_EQ((cell.storeBits & kXlsxCellHasFormula) != 0, formula) << c.what << " cell " << n;
        EXPECT_NE(cell.storeBits & kXlsxCellTextInArena, 0) << c.what << " cell " << n;
        ASSERT_EQ(XlsxSheet::FormatCellText(&s.sheet, &workbook, &cell), 1) << c.what;  // again: no leak
        if (formula) {
          // The arena bit says who owns the text. It must be off before a heap text is put in, or
          // the cell would claim that the arena holds it.
          XlsxCell_FreeText(&cell);
          EXPECT_EQ(cell.storeBits & kXlsxCellTextInArena, 0) << c.what << " cell " << n;
          cell.text = XlsxStrDup("result");
        }
      }
    }
  }
}

// Plain inline strings that repeat share one block of the sheet's arena; one
// with runs of its own, a longer one and the cells freed keep the others.
TEST(XlsxSheetData, RepeatedPlainInlineStringsShareOneBlock) {
  // Eighty characters are beyond the length at which strings are shared, so E1 and F1 keep a block
  // each although they are equal.
  const std::string longText(80, 'x');
  const std::string xml =
      "<worksheet><sheetData><row r='1'>"
                "<c r='A1' t='inlineStr'><is><t>same</t></is></c><c r='B1' t='inlineStr'><is><t>same</t></is></c>"
                "<c r='C1' t='inlineStr'><is><r><t>same</t></r></is></c>"
                "<c r='D1' t='inlineStr'><is><t>other</t></is></c>"
                "<c r='E1' t='inlineStr'><is><t>" + longText + "</t></is></c><c r='F1' t='inlineStr'><is><t>" +
                longText + "</t></is></c></row></sheetData></worksheet>";
  LayoutSheet s(xml.c_str());
  s.Build(16384, 1048576, 8.43, 15);
  XlsxWorkbook workbook = PageWorkbook(800, 1000, 0);
  ASSERT_EQ(XlsxSheet::ReadSheetData(&s.sheet, &workbook, 0, 0, 0), 1);
  ASSERT_NE(s.sheet.cells, nullptr);
  // Filled in map order, which is A1 to F1 for this single row; the indexes below rely on it. The
  // pointers stay good because nothing is added to the map afterwards.
  std::vector<XlsxCell*> cells;
  for (auto& entry : s.sheet.cells->map) {
    ASSERT_EQ(XlsxWorkbook_ReadCellValue(&workbook, &entry.second, &s.sheet.cells->arena), 1);
    cells.push_back(&entry.second);
  }
  ASSERT_EQ(cells.size(), 6u);
  for (XlsxCell* cell : cells) ASSERT_NE(cell->rich, nullptr);
  EXPECT_EQ(cells[0]->rich, cells[1]->rich);
  // C1 reads the same as A1, but its text comes from a run element, so it is not shared.
  EXPECT_NE(cells[0]->rich, cells[2]->rich);
  EXPECT_NE(cells[0]->rich, cells[3]->rich);
  EXPECT_NE(cells[4]->rich, cells[5]->rich);
  EXPECT_EQ(StoredText(*cells[5]), longText);
  // A cell's value freed (as a repeated reference frees it) leaves the string.
  XlsxCellData_Free(cells[0]);
  // Freeing lets go of the cell's own pointer; the shared block belongs to the arena and has to
  // outlive it for B1.
  EXPECT_EQ(cells[0]->rich, nullptr);
  EXPECT_EQ(StoredText(*cells[1]), "same");
  EXPECT_EQ(StoredText(*cells[2]), "same");
  // A plain string is stored as one run, so it can be read the same way as a string that came with
  // runs.
  ASSERT_EQ(cells[1]->rich->runCount, 1);
  EXPECT_STREQ(cells[1]->rich->runs[0].text, "same");
}

// Positions beyond the sheet's limits refuse the sheet; what was stored
// before is freed with it.
TEST(XlsxSheetData, CellsBeyondTheLimitsRefuseTheSheet) {
  // A row outside 1 to 1048576 is a format error, while a column past XFD, such as XFE1, is an
  // invalid parameter.
  const struct {
    const char* xml;
    int status;
  } cases[] = {
      {"<worksheet><sheetData><row r='1'><c r='A1'><v>1</v></c></row><row r='1048577'><c r='A1048577'><v>2</v></c>"
       "</row></sheetData></worksheet>",
       VK_ERR_FORMAT},
      {"<worksheet><sheetData><row r='1'><c r='A1'><v>1</v></c><c r='XFE1'><v>2</v></c></row></sheetData></worksheet>",
       VK_ERR_INVALID_PARAMETER},
      {"<worksheet><sheetData><row r='0'><c><v>1</v></c></row></sheetData></worksheet>", VK_ERR_FORMAT},
  };
  for (const auto& c : cases) {
    // In the first two cases A1 is already stored when the refusal comes; the sheet's destructor
    // has to release it.
    LayoutSheet s(c.xml);
    XlsxWorkbook workbook = PageWorkbook(800, 1000, 0);
    EXPECT_EQ(XlsxSheet::ReadSheetData(&s.sheet, &workbook, 0, 0, 0), c.status) << c.xml;
  }
}

// Rows openpyxl writes without a height (make_xlsx_sheet_fixtures.py) fit
// their tallest font, a line at the wrapped rows' spacing (1.25); an 11-point
// row keeps the default and a stored height stays.
TEST(XlsxSheetGeometry, RowsWithoutAStoredHeightFitTheirTallestFont) {
  // Uses the full load of a workbook, since the fonts come from its styles, which the bare
  // workbooks above do not have.
  xlsx_test::LoadedFixture f("sheet_font_rows.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  const double points = 96.0 / 72.0;
  // 16 points are 21.33 px, rounded to 21 before the spacing, which gives 26.25; 24 points are
  // exactly 32 px and give 40.
  EXPECT_DOUBLE_EQ(g.RowHeight(1), 1.25 * std::round(16 * points));
  EXPECT_DOUBLE_EQ(g.RowHeight(2), g.defaultRowHeight);
  EXPECT_DOUBLE_EQ(g.RowHeight(3), 1.25 * std::round(24 * points));
  EXPECT_DOUBLE_EQ(g.RowHeight(4), 15 * points);
  // Rows below start where the grown rows end.
  EXPECT_DOUBLE_EQ(g.RowY(5) - g.RowY(1), g.RowHeight(1) + g.RowHeight(2) + g.RowHeight(3) + g.RowHeight(4));
}

}  // namespace xlsx_sheet_layout_test
