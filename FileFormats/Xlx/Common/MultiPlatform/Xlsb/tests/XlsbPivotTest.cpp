// Binary pivot table parts: name, location offsets, style switches and the
// row groups with their subtotal rows; malformed records.
#include <gtest/gtest.h>

#include <vector>

#include "XlsbTestBytes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxModel.h"
#include "XlsxTables.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;
using VuviVodurezeduzov::PivotTable;

Bytes XlsbPivotView(const std::u16string& name) {
  Bytes b(32, 0);
  PutWide(b, name);
  return Record(280, b);
}

Bytes XlsbPivotLocation(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2, uint32_t header, uint32_t data,
                        uint32_t dataColumn, size_t size = 36) {
  Bytes b;
  for (uint32_t v : {r1, r2, c1, c2, header, data, dataColumn}) PutU32(b, v);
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
  Append(part, XlsbPivotLocation(2, 11, 0, 2, 3, 4, 1));
  Append(part, XlsbPivotStyle(0x4 | 0x10 | 0x20, u"PivotStyleLight16"));
  Append(part, XlsbPivotRowFields(2));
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
  ASSERT_EQ(p.pivot.rowGroupCount, 2);
  const XlsxPivotRowGroup a = p.pivot.rowGroups[0], b = p.pivot.rowGroups[1];
  EXPECT_EQ(a.firstRow, 2);
  EXPECT_EQ(a.rowCount, 3);
  EXPECT_EQ(a.subtotalCount, 1);
  EXPECT_EQ(a.firstSubtotalRow, 5);
  EXPECT_EQ(b.firstRow, 6);
  EXPECT_EQ(b.rowCount, 2);
  EXPECT_EQ(b.firstSubtotalRow, 8);
}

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
  XlsbRecordTable empty{};
  PivotTable pivot;
  EXPECT_EQ(PivotTable::ReadXlsb(&pivot, &empty), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(PivotTable::ReadXlsb(nullptr, &empty), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsbPivot, HostileNumbersAreBounded) {
  // A huge first data row gives no offset; row items past the walk's bound
  // are not read; items without row fields make no groups.
  Bytes part = XlsbPivotLocation(0, 9, 0, 1, 0, 0x7FFFFFF0, 0xFFFFFFFF);
  Append(part, XlsbPivotRowFields(0x7FFFFFFF));
  std::vector<std::pair<uint16_t, uint8_t>> many(size_t(kXlsxMaxPivotRowItems) + 5, {0, 0});
  Append(part, XlsbPivotRowItems(many));
  XlsbPivotPart p;
  ASSERT_EQ(p.Read(part), VK_SUCCESS);
  EXPECT_EQ(p.pivot.firstDataRow, 0);
  EXPECT_EQ(p.pivot.firstDataColumn, 1);
  EXPECT_EQ(p.pivot.rowFieldCount, 16384);
  ASSERT_EQ(p.pivot.rowGroupCount, kXlsxMaxPivotRowItems);
  EXPECT_EQ(p.pivot.rowGroups[kXlsxMaxPivotRowItems - 1].firstRow, kXlsxMaxPivotRowItems - 1);

  Bytes none = XlsbPivotLocation(0, 9, 0, 1, 0, 1, 1);
  Append(none, XlsbPivotRowItems({{0, 0}, {1, 0}}));
  XlsbPivotPart q;
  ASSERT_EQ(q.Read(none), VK_SUCCESS);
  EXPECT_EQ(q.pivot.rowGroupCount, 0);
  EXPECT_EQ(q.pivot.rowGroups, nullptr);
}

}  // namespace
