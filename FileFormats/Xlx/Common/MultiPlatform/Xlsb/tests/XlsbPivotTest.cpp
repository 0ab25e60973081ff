// Binary pivot table parts: name, location offsets, style switches and the
// row groups with their subtotal rows; malformed records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XlsbTestBytes.h"
#include "FormulaEvaluator.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxModel.h"
#include "XlsxTables.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;
using VuviVodurezeduzov::PivotTable;

// The name follows 32 fixed bytes, which are left at zero. A record of 31 bytes is therefore too
// short, which the malformed test uses.
Bytes XlsbPivotView(const std::u16string& name) {
  Bytes b(32, 0);
  PutWide(b, name);
  return Record(280, b);
}

// Rows and columns are zero-based and absolute on the sheet, with both rows before both columns.
Bytes XlsbPivotLocation(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2, uint32_t header, uint32_t data,
                        uint32_t dataColumn, size_t size = 36) {
  Bytes b;
  for (uint32_t v : {r1, r2, c1, c2, header, data, dataColumn}) PutU32(b, v);
  // The seven values take 28 bytes and zeros fill the rest up to 36. A smaller size cuts the
  // record, which is how the 35-byte case is made.
  b.resize(size, 0);
  return Record(314, b);
}

Bytes XlsbPivotStyle(uint16_t flags, const std::u16string& name) {
  Bytes b;
  PutU16(b, flags);
  PutWide(b, name);
  return Record(513, b);
}

Bytes XlsbPivotRowFields(uint32_t count) {
  Bytes b;
  PutU32(b, count);
  return Record(309, b);
}

// Row items: (repeat count, type) each.
Bytes XlsbPivotRowItems(const std::vector<std::pair<uint16_t, uint8_t>>& items) {
  // Records 299 and 300 enclose the list, with one record of type 297 per item. Each item is three
  // meaningful bytes padded with zeros to twelve.
  Bytes out = Record(299, {});
  for (const auto& item : items) {
    Bytes b;
    PutU16(b, item.first);
    PutU8(b, item.second);
    b.resize(12, 0);
    Append(out, Record(297, b));
  }
  Append(out, Record(300, {}));
  return out;
}

// Meant for one part each: Read loads the table and parses the pivot from it, and the destructor
// clears the table even when an ASSERT leaves the test early.
struct XlsbPivotPart {
  XlsxWorkbook workbook{};
  XlsbRecordTable table{};
  PivotTable pivot;
  int Read(const Bytes& part) {
    EXPECT_EQ(XlsbRecordTable::LoadBytes(&table, &workbook, part.data(), part.size()), VK_SUCCESS);
    return PivotTable::ReadXlsb(&pivot, &table);
  }
  ~XlsbPivotPart() { XlsbRecordTable::Clear(&table); }
};

TEST(XlsbPivot, LocationStyleAndRowGroups) {
  // A3:C12, data from the sheet's row 5; two groups: a heading, two rows and
  // a subtotal each, then the grand total.
  Bytes part = XlsbPivotView(u"Pivot1");
  // The reader turns these into one-based sheet bounds and offsets inside the range: rows 2 to 11
  // become 3 to 12, header row 3 becomes offset 3 - 2 = 1, and data row 4 becomes offset 2.
  Append(part, XlsbPivotLocation(2, 11, 0, 2, 3, 4, 1));
  Append(part, XlsbPivotStyle(0x4 | 0x10 | 0x20, u"PivotStyleLight16"));
  Append(part, XlsbPivotRowFields(2));
  // A repeat count of 0 on a type 0 item opens a group, and 1 continues it. Type 1 is a subtotal
  // and type 2 the grand total. Starting at offset 2, the items fall on rows 2 to 9, so the
  // subtotals are at 5 and 8 and the total at 9, the last row of the range.
  Append(part, XlsbPivotRowItems({{0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 1}, {0, 2}}));
  XlsbPivotPart p;
  ASSERT_EQ(p.Read(part), VK_SUCCESS);
  EXPECT_STREQ(p.pivot.name, "Pivot1");
  EXPECT_STREQ(p.pivot.styleName, "PivotStyleLight16");
  EXPECT_EQ(p.pivot.rangeValid, 1);
  EXPECT_EQ(p.pivot.firstRow, 3);
  EXPECT_EQ(p.pivot.lastRow, 12);
  EXPECT_EQ(p.pivot.lastColumn, 3);
  EXPECT_EQ(p.pivot.firstHeaderRow, 1);
  EXPECT_EQ(p.pivot.firstDataRow, 2);
  EXPECT_EQ(p.pivot.firstDataColumn, 1);
  EXPECT_EQ(p.pivot.showRowStripes, 1);
  EXPECT_EQ(p.pivot.showColumnStripes, 0);
  EXPECT_EQ(p.pivot.showRowHeaders, 1);
  EXPECT_EQ(p.pivot.showColumnHeaders, 1);
  EXPECT_EQ(p.pivot.rowFieldCount, 2);
  // Has to be fatal, because the next line indexes both groups.
  ASSERT_EQ(p.pivot.rowGroupCount, 2);
  const XlsxPivotRowGroup a = p.pivot.rowGroups[0], b = p.pivot.rowGroups[1];
  EXPECT_EQ(a.firstRow, 2);
  // The heading row counts as part of its group, so one heading and two rows give 3, and the
  // subtotal row is counted separately.
  EXPECT_EQ(a.rowCount, 3);
  EXPECT_EQ(a.subtotalCount, 1);
  EXPECT_EQ(a.firstSubtotalRow, 5);
  EXPECT_EQ(b.firstRow, 6);
  EXPECT_EQ(b.rowCount, 2);
  EXPECT_EQ(b.firstSubtotalRow, 8);
}

// The location and view records are one byte below their fixed size. Loading still succeeds for
// each part, since the record framing is intact; the refusal comes from reading the pivot.
TEST(XlsbPivot, MalformedRecords) {
  struct Case {
    const char* label;
    Bytes part;
  } cases[] = {
      {"location of 35 bytes", XlsbPivotLocation(0, 1, 0, 1, 0, 0, 0, 35)},
      {"view of 31 bytes", Record(280, Bytes(31, 0))},
      {"style client of 5 bytes", Record(513, Bytes(5, 0))},
  };
  for (const Case& c : cases) {
    XlsbPivotPart p;
    EXPECT_EQ(p.Read(c.part), VK_ERR_INVALID_PARAMETER) << c.label;
  }
  // A table without records is refused as well, so a pivot is never reported from nothing.
  XlsbRecordTable empty{};
  PivotTable pivot;
  EXPECT_EQ(PivotTable::ReadXlsb(&pivot, &empty), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(PivotTable::ReadXlsb(nullptr, &empty), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsbPivot, HostileNumbersAreBounded) {
  // A huge first data row gives no offset; row items past the walk's bound
  // are not read; items without row fields make no groups.
  Bytes part = XlsbPivotLocation(0, 9, 0, 1, 0, 0x7FFFFFF0, 0xFFFFFFFF);
  // The count is cut to 16384, the number of columns on a sheet.
  Append(part, XlsbPivotRowFields(0x7FFFFFFF));
  // Every item has repeat count 0 and so opens its own group. The number of groups therefore
  // equals the number of items walked, and the five extra ones show where the walk stops.
  std::vector<std::pair<uint16_t, uint8_t>> many(size_t(kXlsxMaxPivotRowItems) + 5, {0, 0});
  Append(part, XlsbPivotRowItems(many));
  XlsbPivotPart p;
  ASSERT_EQ(p.Read(part), VK_SUCCESS);
  // The rejected offset becomes 0, so group g begins at row g, which the check on the last group
  // relies on.
  EXPECT_EQ(p.pivot.firstDataRow, 0);
  EXPECT_EQ(p.pivot.firstDataColumn, 1);
  EXPECT_EQ(p.pivot.rowFieldCount, 16384);
  ASSERT_EQ(p.pivot.rowGroupCount, kXlsxMaxPivotRowItems);
  EXPECT_EQ(p.pivot.rowGroups[kXlsxMaxPivotRowItems - 1].firstRow, kXlsxMaxPivotRowItems - 1);

  Bytes none = XlsbPivotLocation(0, 9, 0, 1, 0, 1, 1);
  // The items alone would form a group, but no row field record was added, so the count is 0 and
  // no array is allocated.
  Append(none, XlsbPivotRowItems({{0, 0}, {1, 0}}));
  XlsbPivotPart q;
  ASSERT_EQ(q.Read(none), VK_SUCCESS);
  EXPECT_EQ(q.pivot.rowGroupCount, 0);
  EXPECT_EQ(q.pivot.rowGroups, nullptr);
}

// The binary form of LibreOffice's pivot table (make_xlsb_pivot.py) loads
// as our reading of LibreOffice's XLSX of it, and its row groups begin at
// the group labels LibreOffice wrote onto the sheet, each up to the next.
TEST(XlsbPivot, BinaryFormOfLibreOfficesPivotLoadsAsItsXlsx) {
  xlsx_test::LoadedFixture binary("xlsb_pivot.xlsb", 1);
  xlsx_test::LoadedFixture xml("../../../tests/fixtures/pivot.xlsx", 1);
  ASSERT_EQ(binary.loadStatus, VK_SUCCESS);
  ASSERT_EQ(xml.loadStatus, VK_SUCCESS);
  XlsxSheet* b = binary.Sheet("Pivot");
  XlsxSheet* x = xml.Sheet("Pivot");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(b->tableCount, 1);
  ASSERT_EQ(x->tableCount, 1);
  ASSERT_EQ(b->tables[0]->isPivot, 1);
  // The cast is valid only for a pivot table, which is why isPivot is asserted first.
  const auto& ours = *static_cast<const PivotTable*>(b->tables[0]);
  const auto& twin = *static_cast<const PivotTable*>(x->tables[0]);
  EXPECT_STREQ(ours.name, twin.name);
  EXPECT_STREQ(ours.sheetName, "Pivot");
  EXPECT_STREQ(ours.styleName, twin.styleName);
  // The built-in style is made for both, so both are painted.
  EXPECT_NE(ours.style, nullptr);
  EXPECT_NE(twin.style, nullptr);
  // Listed as pairs so that one loop compares them all. A failure prints the position in this
  // list, so 7 means rowFieldCount; add new pairs at the end to keep the positions.
  const int32_t fields[][2] = {{ours.firstColumn, twin.firstColumn},     {ours.firstRow, twin.firstRow},
                               {ours.lastColumn, twin.lastColumn},       {ours.lastRow, twin.lastRow},
                               {ours.firstHeaderRow, twin.firstHeaderRow}, {ours.firstDataRow, twin.firstDataRow},
                               {ours.firstDataColumn, twin.firstDataColumn}, {ours.rowFieldCount, twin.rowFieldCount},
                               {ours.showRowHeaders, twin.showRowHeaders}, {ours.showColumnHeaders, twin.showColumnHeaders},
                               {ours.showLastColumn, twin.showLastColumn}, {ours.showRowStripes, twin.showRowStripes},
                               {ours.showColumnStripes, twin.showColumnStripes}, {ours.showTotalsRow, twin.showTotalsRow}};
  for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) EXPECT_EQ(fields[i][0], fields[i][1]) << i;
  // Both workbooks list the pivot table, for names: a column reference to it
  // resolves to nothing.
  for (xlsx_test::LoadedFixture* book : {&binary, &xml}) {
    ASSERT_EQ(book->Workbook().tableCount, 1);
    EXPECT_EQ(book->Workbook().tables[0]->isPivot, 1);
    EXPECT_STREQ(book->Workbook().tables[0]->name, twin.name);
    ASSERT_NE(book->Workbook().evaluator, nullptr);
    XlsxWorkbookFormulas formulas(&book->Workbook(), nullptr);
    ChartString out = {nullptr, -1};
    const std::string reference = std::string(twin.name) + "[Region]";
    // The result 1 with a null text means the reference was recognized but has no range, unlike a
    // failed lookup.
    EXPECT_EQ(book->Workbook().evaluator->ResolveTableReference(&formulas, reference.c_str(), &out), 1);
    EXPECT_EQ(out.text, nullptr);
    out.Release();
  }
  // LibreOffice's first-column labels: offset, text (pivot.tsv).
  std::vector<std::string> labels;
  const std::vector<std::string> lines = xlsx_test::FixtureTsvLines("../../../tests/fixtures/pivot.tsv");
  // Starts at 1 to pass over the heading line. A line without a tab counts as an empty label and
  // is not dropped, because each line's position is its row offset.
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t tab = lines[i].find('\t');
    labels.push_back(tab == std::string::npos ? std::string() : lines[i].substr(tab + 1));
  }
  // Ties the labels to the pivot's range row by row; without equal counts the offsets below would
  // point at the wrong rows.
  ASSERT_EQ(int32_t(labels.size()), ours.lastRow - ours.firstRow + 1);
  std::vector<XlsxPivotRowGroup> expected;
  // Stops before the last row, which is the grand total and belongs to no group. With labels at
  // offsets 2 and 4 and a blank at 3, the result is a group at 2 with two rows and a group at 4
  // with one.
  for (int32_t offset = ours.firstDataRow; offset + 1 < int32_t(labels.size()); ++offset) {
    if (!labels[size_t(offset)].empty()) expected.push_back(XlsxPivotRowGroup{offset, 1, 0, 0});
    else if (!expected.empty()) ++expected.back().rowCount;
  }
  ASSERT_EQ(ours.rowGroupCount, int32_t(expected.size()));
  // At least two groups are needed for the border between groups to be tested at all.
  ASSERT_GE(expected.size(), 2u);
  for (size_t g = 0; g < expected.size(); ++g) {
    EXPECT_EQ(ours.rowGroups[g].firstRow, expected[g].firstRow) << g;
    EXPECT_EQ(ours.rowGroups[g].rowCount, expected[g].rowCount) << g;
    EXPECT_EQ(ours.rowGroups[g].subtotalCount, 0) << g;
  }
}

}  // namespace
