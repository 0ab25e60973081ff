// Table parts, table styles and their stripe bands.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_tables_test {

// Checks table support in stages: splitting rows into stripe bands, reading table and pivot
// elements, finding or building table styles, and putting a style's formats on cells. Small XML
// strings drive the reader checks, while the others load a fixture workbook. Each test that needs
// a workbook loads its own, so rows hidden or styles changed in one test do not reach the next.
// Within a test the loaded model is changed in place, so the order of the steps matters there.
struct BandCase {
  int32_t firstSize, secondSize;
  std::vector<int32_t> hidden;
  // Rows of each band of both stripe kinds, in row order.
  std::vector<int32_t> firstBands, secondBands;
};

// Holds no state of its own; the test body loads the workbook, so hidden rows do not carry over
// from case to case.
class XlsxTableBands : public TestWithParam<BandCase> {};

// The bands of rows 3 to 14 for the two stripe kinds: the first kind starts
// on row 3, the second after the first's size.
TEST_P(XlsxTableBands, StripeBandsTakeTheirSizesAndSkipHiddenRows) {
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheetGeometry& g = f.Sheet("Tables")->geometry;
  for (int32_t row : GetParam().hidden) g.SetRowHidden(row, 1);
  // The raw sizes are brought into range first. Without this, 3 + a below would overflow for
  // INT32_MAX, and a size of 0 would give a band no rows.
  const int32_t a = XlsxTableStripeSize(GetParam().firstSize), b = XlsxTableStripeSize(GetParam().secondSize);
  std::vector<XlsxTableBand> first, second;
  XlsxTableRowBands(g, 3, 14, a, b, &first);
  // The sizes swap roles: this kind takes b rows and leaves a rows between its bands. With sizes 1
  // and 2 the first kind takes rows 3, 6, 9 and 12, and this one 4-5, 7-8, 10-11 and 13-14.
  XlsxTableRowBands(g, 3 + a, 14, b, a, &second);
  std::vector<int32_t> rowsFirst, rowsSecond;
  for (const XlsxTableBand& band : first) rowsFirst.push_back(band.rows);
  for (const XlsxTableBand& band : second) rowsSecond.push_back(band.rows);
  EXPECT_EQ(rowsFirst, GetParam().firstBands);
  EXPECT_EQ(rowsSecond, GetParam().secondBands);
  for (const XlsxTableBand& band : first) {
    double visible = 0;
    // taken moves on only at visible rows, so the walk passes over hidden rows inside the band and
    // ends once band.rows visible ones are summed. The extent must equal that sum, with no height
    // for hidden rows.
    for (int32_t r = band.first, taken = 0; taken < band.rows; ++r)
      if (!g.IsRowHidden(r)) {
        visible += g.RowHeight(r);
        ++taken;
      }
    EXPECT_DOUBLE_EQ(band.extent, visible);
  }
}

// With row 4 hidden and sizes 1 and 2, the first kind takes rows 3, 7, 10 and 13, and the second
// 5-6, 8-9, 11-12 and then 14 alone, because the range ends there. With INT32_MAX the second kind
// would start at row 1048579, past row 14, so it has no bands.
INSTANTIATE_TEST_SUITE_P(
    Sizes, XlsxTableBands,
    Values(
        // 1, 2, 1, 2 rows alternately.
        BandCase{1, 2, {}, {1, 1, 1, 1}, {2, 2, 2, 2}},
        BandCase{1, 1, {}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        // An explicit size 0 counts as 1: the loop ends.
        BandCase{0, 0, {}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        // Hidden row 4 does not count towards the second kind's first band.
        BandCase{1, 2, {4}, {1, 1, 1, 1}, {2, 2, 2, 1}},
        // Sizes past the sheet's rows count as that many: one band, no wrap.
        BandCase{INT32_MAX, INT32_MAX, {}, {12}, {}}));

TEST(XlsxTableBands, HiddenRowsAreNotCountedInABand) {
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheetGeometry& g = f.Sheet("Tables")->geometry;
  g.SetRowHidden(5, 1);
  std::vector<XlsxTableBand> bands;
  // The band's own size is 2 and the gap 1. Row 7 is the gap, since the hidden row 5 used up none
  // of the first band's two rows.
  XlsxTableRowBands(g, 4, 9, 2, 1, &bands);
  ASSERT_GE(bands.size(), 2u);
  // Rows 4 and 6 (5 hidden), then row 8 after one row apart.
  EXPECT_EQ(bands[0].first, 4);
  EXPECT_EQ(bands[0].rows, 2);
  EXPECT_DOUBLE_EQ(bands[0].extent, g.RowHeight(4) + g.RowHeight(6));
  EXPECT_EQ(bands[1].first, 8);
}

// The tables of the fixture as python3-xlsxwriter wrote them.
TEST(XlsxTables, SheetLoadReadsTablePartsWithTheirSwitchesAndStyles) {
  xlsx_test::LoadedFixture f("paint/paint_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Tables");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->tableCount, 5);
  struct Expect {
    int32_t c1, r1, c2, r2;
    const char* style;
    int32_t header, totals, firstColumn, lastColumn, rowStripes, columnStripes;
  };
  // Ranges are given as first column, first row, last column, last row, all counted from 1: {2, 2,
  // 5, 8} is B2:E8. Each range is four columns wide, which is why one columnCount check serves all
  // five.
  const Expect expected[5] = {{2, 2, 5, 8, "TableStyleMedium2", 1, 0, 0, 0, 1, 0},
                              {7, 2, 10, 9, "TableStyleMedium9", 1, 1, 1, 1, 1, 0},
                              {2, 12, 5, 18, "TableStyleLight1", 1, 0, 0, 0, 0, 1},
                              {7, 12, 10, 17, "TableStyleMedium15", 0, 0, 0, 0, 1, 0},
                              {2, 21, 5, 27, "OurStripes", 1, 0, 0, 0, 1, 0}};
  for (int i = 0; i < 5; ++i) {
    const auto* t = static_cast<const VuviVodurezeduzov::Table*>(sheet->tables[i]);
    ASSERT_NE(t, nullptr);
    const Expect& e = expected[i];
    EXPECT_EQ(t->isPivot, 0);
    EXPECT_EQ(t->rangeValid, 1) << i;
    EXPECT_EQ(t->firstColumn, e.c1) << i;
    EXPECT_EQ(t->firstRow, e.r1) << i;
    EXPECT_EQ(t->lastColumn, e.c2) << i;
    EXPECT_EQ(t->lastRow, e.r2) << i;
    ASSERT_NE(t->styleName, nullptr);
    EXPECT_STREQ(t->styleName, e.style);
    EXPECT_EQ(t->showHeaderRow, e.header) << i;
    EXPECT_EQ(t->showTotalsRow, e.totals) << i;
    EXPECT_EQ(t->showFirstColumn, e.firstColumn) << i;
    EXPECT_EQ(t->showLastColumn, e.lastColumn) << i;
    EXPECT_EQ(t->showRowStripes, e.rowStripes) << i;
    EXPECT_EQ(t->showColumnStripes, e.columnStripes) << i;
    EXPECT_EQ(t->columnCount, 4);
    // No lookup is made in this test, so the style pointer must already have been resolved by the
    // load, for built-in names and for the workbook's own OurStripes alike.
    ASSERT_NE(t->style, nullptr) << i;
    EXPECT_STREQ(t->style->name, e.style);
    ASSERT_NE(t->sheetName, nullptr);
    EXPECT_STREQ(t->sheetName, "Tables");
  }
}

// A pivot-table relationship of the sheet: read before the tables, with
// its built-in style resolved at load.
TEST(XlsxTables, PivotTablePartsComeBeforeTheTables) {
  xlsx_test::LoadedFixture f("paint/paint_pivot_tables.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Tables");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->tableCount, 6);
  // The array holds tables and pivot tables through one base type, so isPivot is tested before any
  // field that only a pivot table has.
  const auto* p = static_cast<const VuviVodurezeduzov::PivotTable*>(sheet->tables[0]);
  ASSERT_EQ(p->isPivot, 1);
  EXPECT_EQ(p->firstColumn, 12);
  EXPECT_EQ(p->firstRow, 2);
  EXPECT_EQ(p->lastColumn, 14);
  EXPECT_EQ(p->lastRow, 9);
  EXPECT_EQ(p->rowGroupCount, 2);
  EXPECT_EQ(p->showLastColumn, 1);
  ASSERT_NE(p->style, nullptr);
  EXPECT_STREQ(p->style->name, "PivotStyleMedium27");
  EXPECT_EQ(p->style->elementCount, 10);
  // The pivot table takes index 0 and moves the tables up by one: OurStripes is the last of six
  // here, at index 5.
  EXPECT_EQ(sheet->tables[1]->isPivot, 0);
  EXPECT_STREQ(sheet->tables[5]->styleName, "OurStripes");
}

TEST(XlsxTables, TableElementReadsColumnsBoundedByTheChildrenPresent) {
  pugi::xml_document doc;
  // The declared column count is far above the two children, so it must not decide how many
  // columns are read. The range names its corners in reverse and with dollar signs; $C$4:B2 has to
  // come out as columns 2 to 3 and rows 2 to 4.
  ASSERT_TRUE(doc.load_string(
      "<table id='3' name='T' ref='$C$4:B2' headerRowCount='0' totalsRowCount='1'>"
      "<tableColumns count='2147483647'><tableColumn id='1' name='one_x000a_two'/><tableColumn id='2'/>"
      "</tableColumns><tableStyleInfo name='S' showFirstColumn='1' showRowStripes='0'/></table>"));
  VuviVodurezeduzov::Table t;
  ASSERT_EQ(VuviVodurezeduzov::Table::Read(&t, doc.child("table")), VK_SUCCESS);
  EXPECT_EQ(t.id, 3);
  EXPECT_EQ(t.firstColumn, 2);
  EXPECT_EQ(t.firstRow, 2);
  EXPECT_EQ(t.lastColumn, 3);
  EXPECT_EQ(t.lastRow, 4);
  EXPECT_EQ(t.showHeaderRow, 0);
  EXPECT_EQ(t.showTotalsRow, 1);
  ASSERT_EQ(t.columnCount, 2);
  // The escape _x000a_ in the attribute is decoded to a newline.
  EXPECT_STREQ(t.columns[0].name, "one\ntwo");
  // A column without a name attribute keeps a null name, so code that prints names has to test for
  // it.
  EXPECT_EQ(t.columns[1].name, nullptr);
  EXPECT_EQ(t.showFirstColumn, 1);
  EXPECT_EQ(t.showRowStripes, 0);
  // An empty node stands for a missing element and is reported as a format error.
  VuviVodurezeduzov::Table missing;
  EXPECT_EQ(VuviVodurezeduzov::Table::Read(&missing, pugi::xml_node()), VK_ERR_FORMAT);
}

// Row groups: an item without attributes starts a group, one with `r`
// adds a row, one of type "default" is its subtotal.
TEST(XlsxTables, PivotRowItemsMakeGroupsWithTheirSubtotals) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<pivotTableDefinition name='P'><location ref='A3:C9' firstHeaderRow='1' firstDataRow='2' firstDataCol='1'/>"
      "<rowFields count='1'><field x='0'/></rowFields>"
      "<rowItems count='4'><i/><i r='1'/><i t='default'/><i/></rowItems>"
      "<pivotTableStyleInfo name='PivotStyleLight16' showRowHeaders='1' showColHeaders='1' showRowStripes='0'/>"
      "</pivotTableDefinition>"));
  VuviVodurezeduzov::PivotTable p;
  ASSERT_EQ(VuviVodurezeduzov::PivotTable::Read(&p, doc.child("pivotTableDefinition")), VK_SUCCESS);
  EXPECT_EQ(p.isPivot, 1);
  // The XML says nothing about grand totals, so the switch is on by default.
  EXPECT_EQ(p.showTotalsRow, 1);
  EXPECT_EQ(p.firstRow, 3);
  EXPECT_EQ(p.lastColumn, 3);
  EXPECT_EQ(p.firstDataRow, 2);
  EXPECT_EQ(p.rowFieldCount, 1);
  EXPECT_EQ(p.showRowHeaders, 1);
  EXPECT_EQ(p.showColumnHeaders, 1);
  EXPECT_STREQ(p.styleName, "PivotStyleLight16");
  ASSERT_EQ(p.rowGroupCount, 2);
  // Group rows are offsets from the range's first row and begin at firstDataRow, 2. The first two
  // items fill offsets 2 and 3, the subtotal takes 4, and the last item opens a second group at 5.
  EXPECT_EQ(p.rowGroups[0].firstRow, 2);
  EXPECT_EQ(p.rowGroups[0].rowCount, 2);
  EXPECT_EQ(p.rowGroups[0].firstSubtotalRow, 4);
  EXPECT_EQ(p.rowGroups[0].subtotalCount, 1);
  EXPECT_EQ(p.rowGroups[1].firstRow, 5);
  EXPECT_EQ(p.rowGroups[1].rowCount, 1);
  // A first data row past the range counts as none.
  pugi::xml_document far;
  ASSERT_TRUE(far.load_string("<pivotTableDefinition><location ref='A1:B2' firstDataRow='2000000000'/>"
                              "</pivotTableDefinition>"));
  VuviVodurezeduzov::PivotTable q;
  ASSERT_EQ(VuviVodurezeduzov::PivotTable::Read(&q, far.child("pivotTableDefinition")), VK_SUCCESS);
  // A1:B2 has only two rows, so the offset of 2000000000 is replaced by 0 and not kept for later
  // row arithmetic.
  EXPECT_EQ(q.firstDataRow, 0);
  EXPECT_EQ(q.rowGroupCount, 0);
}

TEST(XlsxTables, CellRangeTextsOutsideTheSheetAreRefused) {
  int32_t c1, r1, c2, r2;
  // A single cell is a range whose two corners are equal, so c2 is 1 as well.
  EXPECT_EQ(XlsxParseCellRange("A1", &c1, &r1, &c2, &r2), 1);
  EXPECT_EQ(c2, 1);
  // XFD1048576 is the last cell of a sheet. The list below goes one column and one row past it,
  // and also has row 0, a missing second corner, a range without columns, trailing text and a
  // four-letter column.
  EXPECT_EQ(XlsxParseCellRange("XFD1048576", &c1, &r1, &c2, &r2), 1);
  for (const char* bad : {"", "A0", "XFE1", "A1048577", "A1:", "1:2", "A1:B2x", "AAAA1"})
    EXPECT_EQ(XlsxParseCellRange(bad, &c1, &r1, &c2, &r2), 0) << bad;
}

// styles() dereferences the workbook's style sheet pointer, so the tests assert loadStatus before
// they call it.
struct StyleFixture {
  xlsx_test::LoadedFixture f{"paint/paint_tables.xlsx", 1};
  VuviVodurezeduzov::StyleSheet& styles() { return *f.workbook.styles; }
};

TEST(XlsxTableStyles, BuiltInStyleIsBuiltOnceFromTheTheme) {
  StyleFixture s;
  ASSERT_EQ(s.f.loadStatus, VK_SUCCESS);
  int status = 0;
  XlsxTableStyle* a = s.styles().FindTableStyle("TableStyleMedium2", &s.f.workbook, &status);
  EXPECT_EQ(status, VK_SUCCESS);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->elementCount, 7);
  EXPECT_EQ(a->ownsFormats, 1);
  // The two header flags are separate: this built-in style has a header element with a fill, yet
  // hasHeaderRow stays 0, while OurStripes in the next test has both set. Neither can be derived
  // from the other.
  EXPECT_EQ(a->headerRowHasFill, 1);
  EXPECT_EQ(a->hasHeaderRow, 0);
  EXPECT_EQ(a->elements[1].kind, kTsHeaderRow);
  const uint32_t accent1 = s.f.workbook.ReadThemeColor(4);
  EXPECT_EQ(a->elements[1].format->fill.color, accent1);
  // The colours are computed from the workbook's theme, here accent1 directly and with a tint of
  // 0.7999, so the same style name can look different in another workbook.
  EXPECT_EQ(a->elements[5].format->fill.color, XlsxTintColor(accent1, 0.7999));
  EXPECT_EQ(a->elements[0].format->border.edges[kEdgeHorizontal].lineKind, 0);
  EXPECT_EQ(a->elements[0].format->border.edges[kEdgeVertical].lineKind, 5);
  // The second lookup must return the same pointer: the built style is kept by the style sheet and
  // not made anew.
  EXPECT_EQ(s.styles().FindTableStyle("TableStyleMedium2", &s.f.workbook, &status), a);
  // Twelve names are built in; others are not.
  int built = 0;
  for (const char* name : {"TableStyleLight1", "TableStyleLight19", "TableStyleMedium2", "TableStyleMedium5",
                           "TableStyleMedium9", "TableStyleMedium20", "PivotStyleLight16", "PivotStyleMedium27",
                           "TableStyleMedium7", "TableStyleMedium15", "TableStyleMedium17", "TableStyleMedium3"})
    built += s.styles().FindTableStyle(name, &s.f.workbook, &status) != nullptr;
  EXPECT_EQ(built, 12);
  // An unknown name is no error: the result is null and the status stays VK_SUCCESS, so callers
  // have to test the pointer and not just the status.
  EXPECT_EQ(s.styles().FindTableStyle("TableStyleLight11", &s.f.workbook, &status), nullptr);
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(s.styles().FindTableStyle("", &s.f.workbook, &status), nullptr);
  // Without a workbook the lookup gives null, even for a style that was already built above.
  EXPECT_EQ(s.styles().FindTableStyle("TableStyleMedium2", nullptr, &status), nullptr);
  EXPECT_EQ(s.styles().FindTableStyle("PivotStyleLight16", &s.f.workbook, &status)->elementCount, 11);
}

TEST(XlsxTableStyles, OwnStyleReadsItsElementsAndSizes) {
  StyleFixture s;
  ASSERT_EQ(s.f.loadStatus, VK_SUCCESS);
  int status = 0;
  const XlsxTableStyle* ours = s.styles().FindTableStyle("OurStripes", &s.f.workbook, &status);
  ASSERT_NE(ours, nullptr);
  // The formats of a style from the workbook are entries of the style sheet's dxfs array, as the
  // last check shows by address, so the style does not own them. A built-in style has ownsFormats
  // set to 1.
  EXPECT_EQ(ours->ownsFormats, 0);
  EXPECT_EQ(ours->pivot, 0);
  ASSERT_EQ(ours->elementCount, 3);
  EXPECT_EQ(ours->elements[2].kind, kTsSecondRowStripe);
  EXPECT_EQ(ours->firstRowStripeSize, 1);
  EXPECT_EQ(ours->secondRowStripeSize, 2);
  EXPECT_EQ(ours->hasHeaderRow, 1);
  EXPECT_EQ(ours->headerRowHasFill, 1);
  EXPECT_EQ(ours->elements[0].format, &s.styles().dxfs[0]);
}

TEST(XlsxTableStyles, ElementsOutsideTheDxfsOrBeyondTheCountAreNotKept) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<r><tableStyle name='A' count='2'><tableStyleElement type='wholeTable' dxfId='1'/>"
      "<tableStyleElement type='nonsense' size='0'/><tableStyleElement type='headerRow'/></tableStyle>"
      "<tableStyle name='B'><tableStyleElement type='wholeTable' dxfId='0'/></tableStyle>"
      "<tableStyle name='C' count='99999999'><tableStyleElement type='secondColumnStripe' size='0'/></tableStyle>"
      "</r>"));
  XlsxDxf dxf[1];
  XlsxBorder_Init(&dxf[0]);
  XlsxTableStyle* a = XlsxTableStyle_New();
  // The array has one format, so 0 is the only valid dxfId. Style A declares two elements but
  // lists three: the first stays without a format, the unknown type stays as kind -1, and the
  // third, headerRow, is dropped, which leaves hasHeaderRow at 0.
  ASSERT_EQ(XlsxTableStyle::Read(a, doc.child("r").child("tableStyle"), dxf, 1), VK_SUCCESS);
  ASSERT_EQ(a->elementCount, 2);
  EXPECT_EQ(a->elements[0].format, nullptr);  // dxfId equal to the count
  EXPECT_EQ(a->elements[1].kind, -1);
  EXPECT_EQ(a->hasHeaderRow, 0);
  XlsxTableStyle* b = XlsxTableStyle_New();
  ASSERT_EQ(XlsxTableStyle::Read(b, doc.child("r").child("tableStyle").next_sibling(), dxf, 1), VK_SUCCESS);
  EXPECT_EQ(b->elementCount, 0);  // no count: no elements
  XlsxTableStyle* c = XlsxTableStyle_New();
  ASSERT_EQ(XlsxTableStyle::Read(c, doc.child("r").last_child(), dxf, 1), VK_SUCCESS);
  // The count of 99999999 is bounded by the single child present.
  EXPECT_EQ(c->elementCount, 1);
  // The size is stored as read, 0, and raised to 1 only by XlsxTableStripeSize, so code that steps
  // by a stripe size has to go through that function.
  EXPECT_EQ(c->secondColumnStripeSize, 0);
  EXPECT_EQ(XlsxTableStripeSize(c->secondColumnStripeSize), 1);
  XlsxTableStyle_Free(a);
  XlsxTableStyle_Free(b);
  XlsxTableStyle_Free(c);
}

// Table-style fonts and number formats on the cells: which element's format
// each cell keeps (later elements win), and cells left alone.
struct TableFontCase {
  const char* ref;
  const char* style;  // the table's style
  int32_t kind;       // element kind whose format the cell keeps
};

class XlsxTableCellFormats : public TestWithParam<TableFontCase> {};

TEST_P(XlsxTableCellFormats, EachCellKeepsTheFormatOfTheLastElementOverIt) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const TableFontCase& c = GetParam();
  const XlsxCell* cell = f.Cell("Fonts", c.ref);
  ASSERT_NE(cell, nullptr) << c.ref;
  int status = 0;
  const XlsxTableStyle* style = f.workbook.styles->FindTableStyle(c.style, &f.workbook, &status);
  ASSERT_NE(style, nullptr);
  const XlsxDxf* want = nullptr;
  // The last element of the wanted kind is taken. A style without that kind, or with no format on
  // it, leaves want null and fails the assertion below instead of matching a cell without a
  // format.
  for (int32_t i = 0; i < style->elementCount; ++i)
    if (style->elements[i].kind == c.kind) want = style->elements[i].format;
  ASSERT_NE(want, nullptr);
  // Compared by address, which shows the element the format came from even if two elements have
  // equal contents.
  EXPECT_EQ(XlsxCell_TableDxf(cell), want) << c.ref;
}

// In OurFonts row 15 is the header. C16 keeps the whole-table format, while rows 17 and 19 take
// the second stripe's, which lies over it.
INSTANTIATE_TEST_SUITE_P(
    Cells, XlsxTableCellFormats,
    Values(TableFontCase{"B2", "TableStyleMedium2", kTsHeaderRow}, TableFontCase{"E7", "TableStyleMedium2", kTsWholeTable},
           TableFontCase{"G2", "TableStyleMedium9", kTsHeaderRow}, TableFontCase{"H5", "TableStyleMedium9", kTsWholeTable},
           TableFontCase{"J8", "TableStyleMedium9", kTsTotalRow}, TableFontCase{"B15", "OurFonts", kTsHeaderRow},
           TableFontCase{"C16", "OurFonts", kTsWholeTable}, TableFontCase{"C17", "OurFonts", kTsSecondRowStripe},
           TableFontCase{"E19", "OurFonts", kTsSecondRowStripe}));

TEST(XlsxTableCellFormats, NumberFormatOfTheStyleMakesTheShownText) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  // The whole-table 0.00 on the first stripes; the second stripes' format
  // replaces it and has none, so those stay General.
  const struct {
    const char* ref;
    const char* text;
  } cases[] = {{"B16", "1.50"}, {"E16", "2.25"}, {"B17", "2.5"}, {"C18", "3.75"}, {"D19", "5"}};
  // The trailing zeros tell the formats apart: B16 reads 1.50 under 0.00, while B17 reads 2.5 and
  // not 2.50, and D19 reads 5 and not 5.00.
  for (const auto& c : cases) {
    const XlsxCell* cell = f.Cell("Fonts", c.ref);
    ASSERT_NE(cell, nullptr) << c.ref;
    ASSERT_NE(cell->text, nullptr) << c.ref;
    EXPECT_STREQ(cell->text, c.text) << c.ref;
  }
}

TEST(XlsxTableCellFormats, ConditionalFormatsWinAndBadArgumentsAreRefused) {
  xlsx_test::LoadedFixture f("paint/paint_table_fonts.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Fonts");
  ASSERT_NE(sheet, nullptr);
  XlsxCell* cell = f.Cell("Fonts", "C3");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(XlsxCell_TableDxf(cell), nullptr);
  // A value of 0 or more is the index of a conditional format, and -1 means none. The cell got a
  // table format at load, so applying the styles again has to clear the old one as well as skip
  // the cell.
  cell->dxf = 0;
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(sheet, &f.workbook), VK_SUCCESS);
  EXPECT_EQ(XlsxCell_TableDxf(cell), nullptr);
  EXPECT_NE(XlsxCell_TableDxf(f.Cell("Fonts", "C4")), nullptr);
  // Put back so that the later calls see C3 without a conditional format again.
  cell->dxf = -1;
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(nullptr, &f.workbook), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(sheet, nullptr), VK_ERR_INVALID_PARAMETER);
  VuviVodurezeduzov::StyleSheet* styles = f.workbook.styles;
  // The style sheet is taken away only for this call and then put back, since the lookup and the
  // calls further down need it.
  f.workbook.styles = nullptr;
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(sheet, &f.workbook), VK_ERR_INVALID_PARAMETER);
  f.workbook.styles = styles;
  // A table of one cell: its header element covers that cell alone.
  VuviVodurezeduzov::TableBase* first = sheet->tables[0];
  const int32_t c2 = first->lastColumn, r2 = first->lastRow;
  // Shrinks the first table to B2 in place. C2 had been inside it, so its format from the earlier
  // call must be gone after this one.
  first->lastColumn = first->firstColumn;
  first->lastRow = first->firstRow;
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(sheet, &f.workbook), VK_SUCCESS);
  EXPECT_NE(XlsxCell_TableDxf(f.Cell("Fonts", "B2")), nullptr);
  EXPECT_EQ(XlsxCell_TableDxf(f.Cell("Fonts", "C2")), nullptr);
  // The full range is restored before the stripe check, so that the sheet's tables are as loaded
  // again.
  first->lastColumn = c2;
  first->lastRow = r2;
  // Stripe sizes of 2^31 - 1 (and the sums of two) stay in range: the first
  // stripe covers the whole body, the second none of it.
  int status = 0;
  XlsxTableStyle* ours = styles->FindTableStyle("OurFonts", &f.workbook, &status);
  ASSERT_NE(ours, nullptr);
  // Two sizes of INT32_MAX would overflow when added as 32-bit integers. Each counts as 1048576
  // instead, the number of rows in a sheet, so the sum is 2097152.
  ours->firstRowStripeSize = ours->secondRowStripeSize = INT32_MAX;
  EXPECT_EQ(XlsxSheet::ApplyTableStyles(sheet, &f.workbook), VK_SUCCESS);
  // C17 had the second stripe's format at load. Now its row lies in the first stripe, so it falls
  // back to the format of element 0, and the header in row 15 keeps its own.
  EXPECT_EQ(XlsxCell_TableDxf(f.Cell("Fonts", "C17")), ours->elements[0].format);
  EXPECT_EQ(XlsxCell_TableDxf(f.Cell("Fonts", "C15")), ours->elements[1].format);
  EXPECT_EQ(XlsxTableStripeSize(INT32_MAX), 1048576);
}

}  // namespace xlsx_tables_test
