/*
 * Builds single records and small sheet parts byte by byte, then checks what the binary workbook
 * readers make of them, both for good data and for counts, sizes and positions the bytes cannot
 * support. Tests of one record wrap the bytes in an object that owns them as a loaded table would.
 * Tests of whole sheets load a framed part into a record table and lend it to a sheet, which must
 * drop the pointer before it is cleared. Several parsers free a record's raw bytes on success and
 * may leave a parsed structure in their place, so the owning object releases whichever of the two
 * is there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "XlsbTestBytes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;

// A record that owns a copy of the bytes, as a loaded table holds them.
struct XlsbOwnedRecord {
  XlsbRecord record{};
  // A negative declared size means the real one. Any other value makes the size in the record
  // differ from the bytes stored, which a parser must notice. Empty data leaves the data pointer
  // null.
  XlsbOwnedRecord(int32_t key, const Bytes& data, int32_t declared = -1) {
    record.key = key;
    record.size = declared < 0 ? int32_t(data.size()) : declared;
    record.stored = int32_t(data.size());
    if (!data.empty()) {
      // The bytes come from the library's own allocator because parsers may free them, and the
      // destructor frees the rest with the matching call.
      record.data = static_cast<uint8_t*>(V_LocalAlloc(data.size(), 1, VK_SRC));
      std::memcpy(record.data, data.data(), data.size());
    }
  }
  // Raw bytes are freed only if no parser has released them already. The parsed structure is freed
  // by key, since the key tells what kind of structure it is.
  ~XlsbOwnedRecord() {
    if (record.data) V_LocalFree(record.data, VK_SRC);
    XlsbParsed_Free(record.key, record.parsed);
  }
};

// A colour takes 8 bytes, with the tint at bytes 2 and 3, low byte first, and red, green, blue and
// alpha after it.
Bytes RgbColor(uint8_t r, uint8_t g, uint8_t b, int16_t tint = 0) {
  return {5, 0, uint8_t(tint & 0xFF), uint8_t(uint16_t(tint) >> 8), r, g, b, 0xFF};
}

TEST(XlsbFields, ColorTintAndAutomatic) {
  XlsxWorkbook workbook{};
  Bytes plain = RgbColor(0x10, 0x20, 0x30);
  const uint8_t* cursor = plain.data();
  uint32_t color = 0;
  int32_t automatic = 1;
  ASSERT_EQ(workbook.ReadXlsbColor(&cursor, plain.data() + 8, &color, &automatic), VK_SUCCESS);
  // Red ends up in the lowest byte and alpha in the highest, so 10 20 30 reads as 0xFF302010.
  EXPECT_EQ(color, 0xFF302010u);
  EXPECT_EQ(automatic, 0);
  // The cursor moves past the whole colour, which lets a caller read neighbouring fields in turn.
  EXPECT_EQ(cursor, plain.data() + 8);

  // A tint of 16384 is about half of the positive 16-bit range. It moves pure red half of the way
  // to white, so red stays at 255 while green and blue rise to about 127.5.
  Bytes lighter = RgbColor(0xFF, 0, 0, 16384);
  cursor = lighter.data();
  ASSERT_EQ(workbook.ReadXlsbColor(&cursor, lighter.data() + 8, &color, &automatic), VK_SUCCESS);
  EXPECT_EQ(color & 0xFF, 0xFFu);
  EXPECT_NEAR(double(color >> 8 & 0xFF), 127.5, 1.5);  // luminance 0.5 -> 0.75
  EXPECT_EQ(color >> 24, 0xFFu);

  // An automatic colour sets the flag and leaves the caller's colour alone. The value put in
  // beforehand shows that, although the record carries colour bytes of its own.
  Bytes autoColor = {0, 0, 0x00, 0x40, 1, 2, 3, 4};
  cursor = autoColor.data();
  color = 0x12345678u;
  ASSERT_EQ(workbook.ReadXlsbColor(&cursor, autoColor.data() + 8, &color, &automatic), VK_SUCCESS);
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(color, 0x12345678u);
}

Bytes FillRecord(uint32_t pattern, uint32_t stops, const Bytes& stopColor) {
  Bytes data;
  PutU32(data, pattern);
  Append(data, RgbColor(1, 2, 3));
  Append(data, RgbColor(4, 5, 6));
  // The pattern and two colours fill 20 bytes. Zeros up to byte 64 put the stop count there and
  // the first stop's colour at byte 68, so the padding has to come before both.
  data.resize(64, 0);
  PutU32(data, stops);
  Append(data, stopColor);
  return data;
}

TEST(XlsbFields, FillPatterns) {
  XlsxWorkbook workbook{};
  XlsxFill fill{};
  // The stop colour is present but no stops are counted, so a pattern fill has to use its own two
  // colours.
  XlsbOwnedRecord gray(kXlsbFill, FillRecord(17, 0, RgbColor(9, 9, 9)));
  ASSERT_EQ(workbook.ReadXlsbFill(&gray.record, &fill), VK_SUCCESS);
  EXPECT_EQ(fill.kind, kFillPattern);
  EXPECT_EQ(fill.hatch, 2);
  EXPECT_EQ(fill.color, 0xFF030201u);
  EXPECT_EQ(fill.backgroundColor, 0xFF060504u);

  fill = XlsxFill{};
  // Values set beforehand show what a gradient without stops changes: the kind becomes solid, and
  // the colour stays 0xAB.
  fill.color = 0xAB;
  fill.kind = kFillPattern;
  XlsbOwnedRecord gradientNoStops(kXlsbFill, FillRecord(40, 0, RgbColor(9, 9, 9)));
  ASSERT_EQ(workbook.ReadXlsbFill(&gradientNoStops.record, &fill), VK_SUCCESS);
  EXPECT_EQ(fill.kind, kFillSolid);
  EXPECT_EQ(fill.color, 0xABu);
  // With stops counted, the first stop's colour becomes the fill colour, so 9, 8, 7 gives
  // 0xFF070809.
  XlsbOwnedRecord gradient(kXlsbFill, FillRecord(40, 2, RgbColor(9, 8, 7)));
  ASSERT_EQ(workbook.ReadXlsbFill(&gradient.record, &fill), VK_SUCCESS);
  EXPECT_EQ(fill.color, 0xFF070809u);
  // The key is checked as well as the bytes, so a record marked as a font is refused here.
  XlsbOwnedRecord wrongKey(kXlsbFont, FillRecord(1, 0, {}));
  EXPECT_EQ(workbook.ReadXlsbFill(&wrongKey.record, &fill), VK_ERR_INVALID_PARAMETER);
}

// The stored size includes the property's own 4-byte header, so a colour of 8 bytes is written as
// 12.
Bytes DxfProperty(uint16_t type, const Bytes& data) {
  Bytes out;
  PutU16(out, type);
  PutU16(out, uint16_t(data.size() + 4));
  Append(out, data);
  return out;
}

// The header is 6 bytes: flags, a zero word and the property count. The first property therefore
// has its type at byte 6 and its size at byte 8.
Bytes DxfRecord(uint16_t flags, const std::vector<Bytes>& properties) {
  Bytes out;
  PutU16(out, flags);
  PutU16(out, 0);
  PutU16(out, uint16_t(properties.size()));
  for (const Bytes& p : properties) Append(out, p);
  return out;
}

TEST(XlsbFields, DxfProperties) {
  XlsxWorkbook workbook{};
  // The resolution turns font sizes into pixels. A size of 220 twentieths is 11 points, and 11 *
  // 96 / 72 is 14.67, which rounds to 15.
  workbook.resolutionY = 96;
  Bytes edgeData = RgbColor(1, 1, 1);
  PutU16(edgeData, 1);
  Bytes size;
  PutU32(size, 220);
  XlsbOwnedRecord record(kXlsbDxf, DxfRecord(0, {DxfProperty(0x00, {0}), DxfProperty(0x05, RgbColor(0xAA, 0, 0)),
                                                  DxfProperty(0x0B, edgeData), DxfProperty(0x24, size)}));
  XlsxDxf dxf{};
  // Starting from 1 makes it visible whether an edge was applied, because an applied edge resets
  // this to 0.
  dxf.border.noVisibleEdge = 1;
  ASSERT_EQ(workbook.ReadXlsbDxf(&record.record, &dxf), VK_SUCCESS);
  EXPECT_EQ(dxf.fill.kind, kFillNone);
  EXPECT_EQ(dxf.font.font.color, 0xFF0000AAu);
  EXPECT_TRUE(dxf.font.flags & kDxfFontColor);
  EXPECT_EQ(dxf.border.edges[kEdgeVertical].lineKind, 0);  // vertical edge needs the new-border flag
  EXPECT_EQ(dxf.border.noVisibleEdge, 1);
  EXPECT_EQ(dxf.font.font.size, 15.0);
  // The height is the same pixel size with a negative sign.
  EXPECT_EQ(dxf.font.font.height, -15);

  // The same vertical edge is now taken, because the record's flags carry 0x8000. The line kind of
  // 5 set below has to be overwritten by the one that is read.
  XlsbOwnedRecord withFlag(kXlsbDxf, DxfRecord(0x8000, {DxfProperty(0x0B, edgeData)}));
  XlsxDxf edged{};
  edged.border.noVisibleEdge = 1;
  edged.border.edges[kEdgeVertical].lineKind = 5;
  ASSERT_EQ(workbook.ReadXlsbDxf(&withFlag.record, &edged), VK_SUCCESS);
  EXPECT_EQ(edged.border.edges[kEdgeVertical].lineKind, 0);
  EXPECT_EQ(edged.border.edges[kEdgeVertical].color, 0xFF010101u);
  EXPECT_EQ(edged.border.noVisibleEdge, 0);
  EXPECT_TRUE(edged.flags & kDxfBorder);

  // A property claiming bytes past the record stops the walk quietly.
  Bytes overrun = DxfRecord(0, {DxfProperty(0x05, RgbColor(1, 2, 3))});
  // This is the low byte of the property's size, raised from 12 to 64 in a record of only 18
  // bytes.
  overrun[8] = 0x40;
  XlsbOwnedRecord cut(kXlsbDxf, overrun);
  XlsxDxf untouched{};
  EXPECT_EQ(workbook.ReadXlsbDxf(&cut.record, &untouched), VK_SUCCESS);
  // The flags stay 0, so the property that did not fit left no mark, even though the call
  // succeeds.
  EXPECT_EQ(untouched.flags, 0);
}

// Unlike the differential format, the font record keeps its height as stored, 220, with no
// conversion to pixels.
TEST(XlsbFields, FontRecord) {
  XlsxWorkbook workbook{};
  Bytes data;
  PutU16(data, 220);
  PutU16(data, 0x02);
  PutU16(data, 700);
  PutU16(data, 0);
  PutU8(data, 1);
  PutU8(data, 2);
  PutU8(data, 0);
  PutU8(data, 0);
  Append(data, RgbColor(0x11, 0x22, 0x33));
  PutU8(data, 2);
  PutWide(data, u"Arial");
  XlsbOwnedRecord record(kXlsbFont, data);
  int32_t automatic = 1;
  ASSERT_EQ(workbook.ParseXlsbFont(&record.record, &automatic), VK_SUCCESS);
  // Success trades the raw bytes for the parsed structure, so a second parse of this record would
  // find no data.
  EXPECT_EQ(record.record.data, nullptr);
  auto* font = static_cast<XlsbFontInfo*>(record.record.parsed);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->height, 220);
  EXPECT_EQ(font->weight, 700);
  EXPECT_EQ(font->color, 0xFF332211u);
  EXPECT_EQ(font->scheme, 2);
  EXPECT_STREQ(font->name, "Arial");
  EXPECT_EQ(automatic, 0);
  // Three bytes cannot hold the fixed fields, and the record is refused.
  XlsbOwnedRecord tooShort(kXlsbFont, {1, 2, 3});
  EXPECT_EQ(workbook.ParseXlsbFont(&tooShort.record, &automatic), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsbFields, BorderRecord) {
  XlsxWorkbook workbook{};
  Bytes data = {0x03};
  for (int edge = 0; edge < 5; ++edge) {
    // Edge 1 alone has no line style, although it still carries a colour.
    PutU8(data, edge == 1 ? 0 : 2);
    PutU8(data, 0);
    // The edge's index serves as its red value, so a mix-up between edges would show in the
    // result.
    Append(data, RgbColor(uint8_t(edge), 0, 0));
  }
  XlsbOwnedRecord record(kXlsbBorder, data);
  ASSERT_EQ(workbook.ParseXlsbBorder(&record.record), VK_SUCCESS);
  auto* border = static_cast<XlsbBorderInfo*>(record.record.parsed);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->diagonalDown, 1);
  // The diagonal fields keep the masked bits of the first byte: 0x03 gives 1 for down and 2 for
  // up, not 1 for both.
  EXPECT_EQ(border->diagonalUp, 2);
  EXPECT_EQ(border->edges[0].style, 2);
  EXPECT_EQ(border->edges[1].style, 0);
  // An edge without a style loses its colour, so this is 0 and not 0xFF000001.
  EXPECT_EQ(border->edges[1].color, 0u);
  EXPECT_EQ(border->edges[4].color, 0xFF000004u);
}

TEST(XlsbFields, ColumnInfoAndRowHeader) {
  Bytes col;
  // The first column lies after the last. Counted from 1 they are 5 and 3, and the reader pulls
  // the first down to 3, so the range is never reversed.
  PutU32(col, 4);
  PutU32(col, 2);
  // Widths are stored in 256ths of a character: 2688 / 256 is 10.5.
  PutU32(col, 10 * 256 + 128);
  PutU32(col, 3);
  // Bit 0 marks the columns hidden and bit 12 marks them collapsed.
  PutU16(col, 0x1001);
  XlsbOwnedRecord colRecord(kXlsbColInfo, col);
  XlsbColumnInfo info{};
  ASSERT_EQ(XlsbReadColumnInfo(&colRecord.record, &info), VK_SUCCESS);
  EXPECT_EQ(info.firstColumn, 3);
  EXPECT_EQ(info.lastColumn, 3);
  EXPECT_DOUBLE_EQ(info.width, 10.5);
  EXPECT_EQ(info.hidden, 1);
  EXPECT_EQ(info.collapsed, 1);
  // The raw bytes are gone after a successful read although the result went to the caller's
  // structure, so a column record can be read once.
  EXPECT_EQ(colRecord.record.data, nullptr);

  Bytes minusOne;
  // Adding 1 to 0xFFFFFFFF wraps to 0, which is no column, so the first column is held at 1.
  PutU32(minusOne, 0xFFFFFFFFu);
  PutU32(minusOne, 0xFFFFFFFFu);
  // Four dwords and the 16-bit flags make 18 bytes, so the record is complete and only its values
  // are odd.
  minusOne.resize(18, 0);
  XlsbOwnedRecord clamp(kXlsbColInfo, minusOne);
  ASSERT_EQ(XlsbReadColumnInfo(&clamp.record, &info), VK_SUCCESS);
  EXPECT_EQ(info.firstColumn, 1);

  Bytes row;
  // Row 9 counts from 0 and reads back as 10. The height of 300 twentieths is 15 points, and the
  // 0x30 further on sets both hidden and custom height.
  PutU32(row, 9);
  PutU32(row, 1);
  PutU16(row, 300);
  PutU8(row, 0);
  PutU8(row, 0x30);
  PutU8(row, 0);
  XlsbOwnedRecord rowRecord(kXlsbRowHdr, row);
  XlsbRowInfo rowInfo{};
  ASSERT_EQ(XlsbReadRowHeader(&rowRecord.record, &rowInfo), VK_SUCCESS);
  EXPECT_EQ(rowInfo.row, 10);
  EXPECT_DOUBLE_EQ(rowInfo.height, 15.0);
  EXPECT_EQ(rowInfo.hidden, 1);
  EXPECT_EQ(rowInfo.customHeight, 1);

  Bytes farRow = row;
  // The row becomes 0xFFFFFFF0, far past the last row of a sheet.
  farRow[0] = 0xF0, farRow[1] = farRow[2] = farRow[3] = 0xFF;
  XlsbOwnedRecord far(kXlsbRowHdr, farRow);
  EXPECT_EQ(XlsbReadRowHeader(&far.record, &rowInfo), VK_ERR_FORMAT);
  // A refused record keeps its raw bytes, so the owner's destructor still has to free them.
  EXPECT_NE(far.record.data, nullptr);
}

TEST(XlsbFields, CellPrefix) {
  Bytes cell;
  PutU32(cell, 2);
  // The low 24 bits are the style index, 5, and the bit above them is the phonetic flag.
  PutU32(cell, 0x01000005);
  const uint8_t* cursor = cell.data();
  XlsbCellPrefix prefix{};
  ASSERT_EQ(XlsbReadCellPrefix(&cursor, cell.data() + cell.size(), &prefix), VK_SUCCESS);
  EXPECT_EQ(prefix.column, 3);
  EXPECT_EQ(prefix.styleIndex, 5u);
  EXPECT_EQ(prefix.phonetic, 1);
  Bytes far;
  PutU32(far, 0xFFFFFFF0u);
  PutU32(far, 0);
  cursor = far.data();
  EXPECT_EQ(XlsbReadCellPrefix(&cursor, far.data() + 8, &prefix), VK_ERR_FORMAT);
  cursor = far.data();
  // With 7 of the 8 bytes, the length is faulted before the column is looked at, hence a different
  // error from the one just above.
  EXPECT_EQ(XlsbReadCellPrefix(&cursor, far.data() + 7, &prefix), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsbFields, RkNumbers) {
  // Bit 0 divides by 100 and bit 1 marks an integer in the upper 30 bits. 0x193 is 403, which
  // gives 100 after the shift and 1.0 after the division. Without bit 1 the value is the top half
  // of a double, as in 0x3FF00000. 0xFFFFFFFE gives -1 only if the shift keeps the sign.
  const struct {
    uint32_t rk;
    double value;
  } cases[] = {{0x3FF00000u, 1.0}, {0x00000193u, 1.0}, {0x3FF00001u, 0.01}, {0xFFFFFFFEu, -1.0}, {0x0000000Au, 2.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(XlsbDecodeRk(&c.rk), c.value) << std::hex << c.rk;
}

TEST(XlsbFields, SheetInfo) {
  Bytes data;
  PutU32(data, 1);
  PutU32(data, 0);
  PutU32(data, 7);
  // The relationship id is stored ahead of the name, and swapping the two would exchange the
  // results below.
  PutWide(data, u"rId3");
  PutWide(data, u"Q1-2020");
  XlsbOwnedRecord record(kXlsbBundleSh, data);
  ASSERT_EQ(XlsbRecord::ParseSheetInfo(&record.record), VK_SUCCESS);
  auto* info = static_cast<XlsbSheetInfo*>(record.record.parsed);
  EXPECT_EQ(info->state, 1u);
  EXPECT_EQ(info->sheetId, 7u);
  EXPECT_STREQ(info->relationshipId, "rId3");
  EXPECT_STREQ(info->name, "Q1-2020");
}

TEST(XlsbFields, ExternSheetCounts) {
  Bytes good;
  PutU32(good, 2);
  // Each entry is three dwords, so the second one holds 3, 4, 5 and its last sheet is 5.
  for (int i = 0; i < 6; ++i) PutU32(good, uint32_t(i));
  XlsbOwnedRecord record(kXlsbExternSheet, good);
  ASSERT_EQ(XlsbRecord::ParseExternSheet(&record.record), VK_SUCCESS);
  auto* sheets = static_cast<XlsbExternSheet*>(record.record.parsed);
  EXPECT_EQ(sheets->count, 2u);
  EXPECT_EQ(sheets->entries[1].lastSheet, 5);
  // 4 + 12n wraps to 4 in 32 bits.
  Bytes wraps;
  PutU32(wraps, 0x15555556u);
  XlsbOwnedRecord overflow(kXlsbExternSheet, wraps);
  EXPECT_EQ(XlsbRecord::ParseExternSheet(&overflow.record), VK_ERR_FORMAT);
  // A declared size that matches but lies beyond the part's bytes.
  Bytes claim;
  PutU32(claim, 0x01000000u);
  // The declared size, 201,326,596, agrees with the count, so only a comparison with the 4 bytes
  // stored can reveal the false claim.
  XlsbOwnedRecord beyond(kXlsbExternSheet, claim, 4 + 12 * 0x01000000);
  EXPECT_EQ(XlsbRecord::ParseExternSheet(&beyond.record), VK_ERR_FORMAT);
}

TEST(XlsbFields, RichStringAndCountPair) {
  Bytes data = {0x01};
  PutWide(data, u"abcdef");
  // Two runs follow the text, each a 16-bit start and a 16-bit font: font 1 from character 2 and
  // font 3 from character 4.
  PutU32(data, 2);
  PutU16(data, 2);
  PutU16(data, 1);
  PutU16(data, 4);
  PutU16(data, 3);
  XlsbOwnedRecord record(kXlsbSstItem, data);
  ASSERT_EQ(XlsbRecord::ParseRichString(&record.record, 0), VK_SUCCESS);
  auto* rich = static_cast<XlsbRichString*>(record.record.parsed);
  EXPECT_STREQ(rich->text, "abcdef");
  ASSERT_EQ(rich->runCount, 2);
  EXPECT_EQ(rich->runStarts[1], 4);
  EXPECT_EQ(rich->runFonts[1], 3);

  Bytes claimsMany = {0x01};
  PutWide(claimsMany, u"x");
  // No run data follows this count. The string still parses, and its run count falls to 0 instead
  // of failing the record.
  PutU32(claimsMany, 0x7FFFFFFF);
  XlsbOwnedRecord many(kXlsbSstItem, claimsMany);
  ASSERT_EQ(XlsbRecord::ParseRichString(&many.record, 0), VK_SUCCESS);
  EXPECT_EQ(static_cast<XlsbRichString*>(many.record.parsed)->runCount, 0);

  Bytes pair;
  PutU32(pair, 10);
  PutU32(pair, 4);
  XlsbOwnedRecord sst(kXlsbBeginSst, pair);
  ASSERT_EQ(XlsbRecord::ParseCountPair(&sst.record), VK_SUCCESS);
  EXPECT_EQ(static_cast<XlsbCountPair*>(sst.record.parsed)->second, 4u);
  // A pair needs 8 bytes, and three are refused.
  XlsbOwnedRecord odd(kXlsbBeginSst, {1, 2, 3});
  EXPECT_EQ(XlsbRecord::ParseCountPair(&odd.record), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

namespace {

using namespace xlsb_test;

// Owns the record table that the sheets below borrow. It must be declared before the sheet and
// outlive every read through it.
struct XlsbLoadedPart {
  XlsxWorkbook workbook{};
  XlsbRecordTable table{};
  explicit XlsbLoadedPart(const Bytes& part) {
    // A constructor cannot use the fatal ASSERT macros, because they return from the function, so
    // a failed load is only recorded here.
    EXPECT_EQ(XlsbRecordTable::LoadBytes(&table, &workbook, part.data(), part.size()), VK_SUCCESS);
  }
  ~XlsbLoadedPart() { XlsbRecordTable::Clear(&table); }
};

// All four values count from 0, and both rows come before both columns.
Bytes MergeRecord(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2) {
  Bytes data;
  PutU32(data, r1);
  PutU32(data, r2);
  PutU32(data, c1);
  PutU32(data, c2);
  return Record(176, data);
}

TEST(XlsbFields, MergedRangesAndCountsBeyondTheSheet) {
  Bytes claims;
  PutU32(claims, 0x80000000u);
  Bytes part = Record(177, claims);
  Append(part, MergeRecord(0, 1, 0, 2));
  {
    // The inner scope finishes with the first sheet and its table before the part is extended and
    // loaded again.
    XlsbLoadedPart loaded(part);
    XlsxSheet sheet;
    XlsxSheet::Init(&sheet);
    sheet.xlsbTable = &loaded.table;
    ASSERT_EQ(XlsbSheet_ReadMergedCells(&sheet, &loaded.workbook), VK_SUCCESS);
    ASSERT_EQ(sheet.mergedRangeCount, 1);  // the records present, not the claim
    EXPECT_EQ(sheet.mergedRanges[0].lastColumn, 3u);
    sheet.xlsbTable = nullptr;
    XlsxSheet::Clear(&sheet);
  }
  // The second range ends in a column far past the sheet, while the first one is still valid.
  Append(part, MergeRecord(0, 0, 0, 0xFFFFFFF0u));
  XlsbLoadedPart far(part);
  XlsxSheet sheet;
  XlsxSheet::Init(&sheet);
  sheet.xlsbTable = &far.table;
  EXPECT_EQ(XlsbSheet_ReadMergedCells(&sheet, &far.workbook), VK_ERR_FORMAT);
  // One bad range discards the good one read before it, so a failed read leaves no partial list.
  EXPECT_EQ(sheet.mergedRangeCount, 0);
  sheet.xlsbTable = nullptr;
  XlsxSheet::Clear(&sheet);
}

// Row 1 with a number cell at column A whose formula is PtgExp naming A1.
Bytes XlsbRowWithSharedUse() {
  Bytes header;
  PutU32(header, 0);
  PutU32(header, 0);
  PutU16(header, 300);
  PutU8(header, 0);
  PutU8(header, 0);
  PutU8(header, 0);
  PutU32(header, 1);
  PutU32(header, 0);
  PutU32(header, 16);
  Bytes part = Record(0, header);
  Bytes cell;
  PutU32(cell, 0);  // column
  PutU32(cell, 0);  // style
  // This is the cached result, and it has to survive in the cell whatever happens to its formula.
  PutDouble(cell, 7);
  PutU16(cell, 0x2);
  // The formula is 5 bytes long: the token and the anchor's row. The 4 written after the row is
  // the size of the extra data, which holds the anchor's column.
  PutU32(cell, 5);
  PutU8(cell, 0x01);
  PutU32(cell, 0);  // row of the anchor
  PutU32(cell, 4);
  PutU32(cell, 0);  // its column
  Append(part, Record(9, cell));
  return part;
}

// BrtShrFmla over rows r1..r2 of column A, then the formula's cce and tokens.
Bytes XlsbSharedFormulaRecord(uint32_t r2, uint32_t cce, const Bytes& tokens) {
  Bytes data;
  PutU32(data, 0);
  PutU32(data, r2);
  PutU32(data, 0);
  PutU32(data, 0);
  // The token length is passed in rather than taken from the tokens, so a case can claim 400 bytes
  // and supply one.
  PutU32(data, cce);
  Append(data, tokens);
  PutU32(data, 0);
  return Record(427, data);
}

// The sheet's last row (1,048,576) and column (16,384) are taken; one past
// them is refused, in row headers, cell prefixes and merged ranges alike.
TEST(XlsbFields, SheetEdgesAreTakenAndOnePastRefused) {
  const struct {
    uint32_t row, column;
    int status;
  } cases[] = {{1048575u, 16383u, VK_SUCCESS}, {1048576u, 0, VK_ERR_FORMAT}, {0, 16384u, VK_ERR_FORMAT}};
  // A row header knows only the row and a cell prefix only the column, so each is checked against
  // its own limit. The merged range carries both and fails if either is too large.
  for (const auto& c : cases) {
    Bytes row;
    PutU32(row, c.row);
    PutU32(row, 0);
    PutU16(row, 300);
    // The padding brings the header to its 13 fixed bytes, so only the row number can be at fault.
    row.resize(13, 0);
    XlsbOwnedRecord header(kXlsbRowHdr, row);
    XlsbRowInfo rowInfo{};
    EXPECT_EQ(XlsbReadRowHeader(&header.record, &rowInfo), c.row < 1048576u ? VK_SUCCESS : VK_ERR_FORMAT) << c.row;
    if (c.row < 1048576u) EXPECT_EQ(rowInfo.row, int32_t(c.row) + 1);

    Bytes cell;
    PutU32(cell, c.column);
    PutU32(cell, 0);
    const uint8_t* cursor = cell.data();
    XlsbCellPrefix prefix{};
    EXPECT_EQ(XlsbReadCellPrefix(&cursor, cell.data() + cell.size(), &prefix),
              c.column < 16384u ? VK_SUCCESS : VK_ERR_FORMAT)
        << c.column;
    if (c.column < 16384u) EXPECT_EQ(prefix.column, int32_t(c.column) + 1);

    // The range starts at A1, which leaves its last corner as the only value on the edge.
    XlsbLoadedPart loaded(MergeRecord(0, c.row, 0, c.column));
    XlsxSheet sheet;
    XlsxSheet::Init(&sheet);
    sheet.xlsbTable = &loaded.table;
    EXPECT_EQ(XlsbSheet_ReadMergedCells(&sheet, &loaded.workbook), c.status) << c.row << " " << c.column;
    EXPECT_EQ(sheet.mergedRangeCount, c.status == VK_SUCCESS ? 1 : 0);
    if (sheet.mergedRangeCount == 1) {
      EXPECT_EQ(sheet.mergedRanges[0].lastRow, c.row + 1);
      EXPECT_EQ(sheet.mergedRanges[0].lastColumn, c.column + 1);
    }
    sheet.xlsbTable = nullptr;
    XlsxSheet::Clear(&sheet);
  }
}

// The cell only points at a formula held in a separate record, so that record may be missing,
// badly placed or cut short. A range past the sheet fails the read, while a missing or unreadable
// formula just leaves the cell with its cached value.
TEST(XlsbFields, RangeFormulasOfHostileParts) {
  const Bytes two = {0x1E, 2, 0};  // PtgInt 2
  struct {
    const char* what;
    uint32_t lastRow, cce;
    Bytes tokens;
    bool withRecord;
    int status;
    const char* formula;  // null: the cached value stays alone
  } cases[] = {
      {"a range within the sheet", 0, 3, two, true, VK_SUCCESS, "2"},
      {"no range formula", 0, 3, two, false, VK_SUCCESS, nullptr},
      {"a range past the sheet", 0xFFFFFFF0u, 3, two, true, VK_ERR_FORMAT, nullptr},
      {"tokens cut short", 0, 400, {0x24}, true, VK_SUCCESS, nullptr},
  };
  for (const auto& c : cases) {
    Bytes part = XlsbRowWithSharedUse();
    if (c.withRecord) Append(part, XlsbSharedFormulaRecord(c.lastRow, c.cce, c.tokens));
    XlsbLoadedPart loaded(part);
    XlsxSheet sheet;
    XlsxSheet::Init(&sheet);
    sheet.xlsbTable = &loaded.table;
    EXPECT_EQ(XlsbSheet_ReadSheetData(&sheet, &loaded.workbook, 0, 1, 1), c.status) << c.what;
    // After a refused part, no claim is made about the cells.
    if (c.status == VK_SUCCESS) {
      ASSERT_NE(sheet.cells, nullptr) << c.what;
      const auto found = sheet.cells->map.find(XlsxCellKey{1, 1});
      ASSERT_NE(found, sheet.cells->map.end()) << c.what;
      EXPECT_DOUBLE_EQ(found->second.number, 7) << c.what;
      if (c.formula) EXPECT_STREQ(XlsxCell_Formula(&found->second), c.formula) << c.what;
      else EXPECT_EQ(XlsxCell_Formula(&found->second), nullptr) << c.what;
      if (c.formula) EXPECT_EQ(found->second.formulaState, 1) << c.what;
    }
    sheet.xlsbTable = nullptr;
    XlsxSheet::Clear(&sheet);
  }
}

// BrtPageSetup of A4 paper (code 9) at 100 %, fLandscape set.
Bytes A4LandscapeSetup() {
  Bytes data;
  // The first dword is the paper code and the second the scale. The flags come after all eight, so
  // a record of 8 bytes has a scale but no orientation.
  for (uint32_t field : {9u, 100u, 600u, 600u, 1u, 1u, 1u, 1u}) PutU32(data, field);
  PutU16(data, 0x2);
  PutU32(data, 0xFFFFFFFFu);  // no relationship
  return Record(478, data);
}

// BrtMargins of left 0.25, right 0.5, top 1 and bottom 1.5 inches (then
// header and footer), its first `keep` bytes.
Bytes MarginsRecord(size_t keep) {
  Bytes data;
  for (double inches : {0.25, 0.5, 1.0, 1.5, 0.3, 0.3}) PutDouble(data, inches);
  // Four doubles take 32 bytes, enough for left to bottom. Keeping 31 cuts the bottom margin by
  // one byte.
  data.resize(keep);
  return Record(476, data);
}

TEST(XlsbFields, PageSetupPropertiesAndViewRecords) {
  struct {
    const char* what;
    Bytes part;
    int32_t hasScale;
    uint32_t scale;
    int32_t fit, showZeros;
    // These defaults, with the two margins below, are what the reader must report when the part
    // says nothing, so a case names them only where they differ.
    int32_t paper = 1, landscape = 0;
    double left = 0.7, bottom = 0.75;
  } cases[] = {
      {"none", {}, 0, 0, 0, 1},
      {"scale 50", Record(478, {1, 0, 0, 0, 50, 0, 0, 0}), 1, 50, 0, 1},
      {"page setup cut before its scale", Record(478, {1, 0, 0, 0, 50}), 1, 0, 0, 1},
      {"A4 landscape", A4LandscapeSetup(), 1, 100, 0, 1, 9, 1},
      {"page setup cut before its flags", Record(478, {9, 0, 0, 0, 100, 0, 0, 0}), 1, 100, 0, 1, 9, 0},
      {"margins", MarginsRecord(32), 0, 0, 0, 1, 1, 0, 0.25, 1.5},
      {"margins cut short", MarginsRecord(31), 0, 0, 0, 1},
      {"fit to page", Record(147, {0xC0, 0x01, 0}), 0, 0, 1, 1},
      {"properties cut short", Record(147, {0xC0}), 0, 0, 0, 1},
      {"zeros hidden", Record(137, {0x0C, 0x02}), 0, 0, 0, 0},
      {"zeros shown", Record(137, {0x1C, 0x02}), 0, 0, 0, 1},
      {"empty view", Record(137, {}), 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    XlsbLoadedPart loaded(c.part);
    XlsxSheet sheet;
    XlsxSheet::Init(&sheet);
    sheet.xlsbTable = &loaded.table;
    XlsbPageSetup setup;
    XlsbSheet_ReadPageSetup(&sheet, &loaded.workbook, &setup);
    // The flag follows the presence of the record, not of the field: a setup cut to 5 bytes has
    // the flag set and a scale of 0.
    EXPECT_EQ(setup.hasScale, c.hasScale) << c.what;
    EXPECT_EQ(setup.scalePercent, c.scale) << c.what;
    EXPECT_EQ(setup.fitToPage, c.fit) << c.what;
    EXPECT_EQ(setup.paperSize, c.paper) << c.what;
    EXPECT_EQ(setup.landscape, c.landscape) << c.what;
    // Margins are taken together or not at all. With 31 bytes even the left one, which is
    // complete, stays at 0.7.
    EXPECT_DOUBLE_EQ(setup.margins[0], c.left) << c.what;
    EXPECT_DOUBLE_EQ(setup.margins[3], c.bottom) << c.what;
    EXPECT_EQ(XlsbSheet_ReadFormat(&sheet, &loaded.workbook), VK_SUCCESS) << c.what;
    // The two views differ only in bit 0x10 of the first byte, 0x0C against 0x1C. A view without
    // bytes leaves zeros shown.
    EXPECT_EQ(sheet.showZeros, c.showZeros) << c.what;
    sheet.xlsbTable = nullptr;
    XlsxSheet::Clear(&sheet);
  }
  XlsbPageSetup none;
  // Null arguments are accepted, and the setup then reports no scale.
  XlsbSheet_ReadPageSetup(nullptr, nullptr, &none);
  EXPECT_EQ(none.hasScale, 0);
}

TEST(XlsbFields, CellFormatCountIsHeldToItsRecords) {
  Bytes claims;
  // The claimed count is 2^31, but only two format records follow, and the result must hold
  // exactly those.
  PutU32(claims, 0x80000000u);
  Bytes part = Record(617, claims);
  // A format record is 16 bytes. Bytes 2 and 4 are the low bytes of its number format and font.
  Bytes xf(16, 0);
  xf[2] = 10;  // number format 10
  xf[4] = 1;   // font 1
  Append(part, Record(47, xf));
  Append(part, Record(47, Bytes(16, 0)));
  XlsbLoadedPart loaded(part);
  VuviVodurezeduzov::StyleSheet styles;
  VuviVodurezeduzov::StyleSheet::Init(&styles);
  ASSERT_EQ(XlsxReadCellFormatsXlsb(&styles, &loaded.table, 0, 0), VK_SUCCESS);
  EXPECT_EQ(styles.cellFormatCount, 2);
  EXPECT_EQ(styles.cellFormats[0].numFmtId, 10);
  EXPECT_EQ(styles.cellFormats[0].fontId, 1);
  // The same style sheet is used again below, so the formats just read are released first.
  styles.Clear();
  // Two bytes are too few for the 32-bit count, and that is an error, unlike a count that is
  // merely too high.
  XlsbLoadedPart odd(Record(617, {1, 2}));
  EXPECT_EQ(XlsxReadCellFormatsXlsb(&styles, &odd.table, 0, 0), VK_ERR_FORMAT);
}

}  // namespace
