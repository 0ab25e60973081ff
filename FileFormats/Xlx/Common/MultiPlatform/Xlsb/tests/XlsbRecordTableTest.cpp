/*
 * Checks how a byte stream is cut into records and how the low-level readers move their cursors.
 * LoadBytes splits a part into records with a key, a declared size and the bytes really present,
 * and lookups then find a record's index by key. The remaining tests call the key, size and string
 * readers on their own, mostly with input that ends too soon. Texts returned by the string readers
 * are released with XlsbText_Free.
 */
#include <gtest/gtest.h>

#include <string>

#include "ChartString.h"
#include "ReaderWriterLock.h"
#include "XlsbTestBytes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxModel.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;

// Clears the table on every way out of a test, including the early return of a failed ASSERT.
struct XlsbTableHolder {
  XlsbRecordTable table{};
  ~XlsbTableHolder() { XlsbRecordTable::Clear(&table); }
};

TEST(XlsbRecordTable, TwoByteTypeGivesRawKey) {
  XlsxWorkbook workbook{};
  XlsbTableHolder h;
  Bytes part = Record(156, {1, 2, 3});
  ASSERT_EQ(part[0], 0x9C);
  ASSERT_EQ(part[1], 0x01);
  ASSERT_EQ(XlsbRecordTable::LoadBytes(&h.table, &workbook, part.data(), part.size()), VK_SUCCESS);
  ASSERT_EQ(h.table.count, 1);
  // The key is the two raw bytes in little-endian order, 0x9C + 0x01 * 256 = 412, not the decoded
  // type 156. Lookups must use the raw form.
  EXPECT_EQ(h.table.records[0].key, 412);
  EXPECT_EQ(XlsxMapLookupLocked(&h.table, &workbook, 412), 0);
  EXPECT_EQ(XlsxMapLookupLocked(&h.table, &workbook, 156), -1);
  EXPECT_EQ(XlsxMapLookupLocked(&h.table, nullptr, 412), -1);
}

TEST(XlsbRecordTable, ZeroPaddingAndDuplicateKeys) {
  XlsxWorkbook workbook{};
  ReaderWriterLock lock;
  ASSERT_EQ(lock.Init(), VK_SUCCESS);
  // The other tests leave the lock null, so lookups are exercised both with and without one.
  workbook.lock = &lock;
  XlsbTableHolder h;
  Bytes part = Record(19, {7});
  Append(part, Record(43, {1, 2}));
  Append(part, Record(19, {8}));
  part.insert(part.end(), 6, 0);
  ASSERT_EQ(XlsbRecordTable::LoadBytes(&h.table, &workbook, part.data(), part.size()), VK_SUCCESS);
  EXPECT_EQ(h.table.count, 3);
  // Key 19 occurs at positions 0 and 2, and the first one wins. The run length is 1 because the
  // record with key 43 separates the two.
  EXPECT_EQ(XlsxMapLookupLocked(&h.table, &workbook, 19), 0);
  EXPECT_EQ(XlsxMapLookupLocked(&h.table, &workbook, 43), 1);
  EXPECT_EQ(XlsbRunLength(&h.table, 0, 19), 1);
}

TEST(XlsbRecordTable, OnlyPaddingIsEmpty) {
  XlsxWorkbook workbook{};
  XlsbTableHolder h;
  Bytes part(16, 0);
  EXPECT_EQ(XlsbRecordTable::LoadBytes(&h.table, &workbook, part.data(), part.size()), VK_SUCCESS);
  EXPECT_EQ(h.table.count, 0);
}

TEST(XlsbRecordTable, DeclaredSizePastTheEndKeepsSizeNotMemory) {
  XlsxWorkbook workbook{};
  XlsbTableHolder h;
  // Four size bytes with all seven value bits set declare 2^28 - 1 bytes, but only three follow.
  // The declared size is kept as read, while stored tells how much data may be accessed.
  Bytes part = {60, 0xFF, 0xFF, 0xFF, 0x7F, 5, 6, 7};
  ASSERT_EQ(XlsbRecordTable::LoadBytes(&h.table, &workbook, part.data(), part.size()), VK_SUCCESS);
  ASSERT_EQ(h.table.count, 1);
  EXPECT_EQ(h.table.records[0].size, (1 << 28) - 1);
  EXPECT_EQ(h.table.records[0].stored, 3);
  EXPECT_EQ(h.table.records[0].data[2], 7);
}

TEST(XlsbRecordTable, HeadersCutShortAreMalformed) {
  XlsxWorkbook workbook{};
  // In order: a key that announces a second byte, a key cut before its fourth byte, a missing
  // size, and a size that announces another byte.
  const Bytes cases[] = {{0x80}, {0x81, 0x82, 0x83}, {19}, {19, 0x85}};
  for (const Bytes& part : cases) {
    XlsbTableHolder h;
    EXPECT_EQ(XlsbRecordTable::LoadBytes(&h.table, &workbook, part.data(), part.size()), VK_ERR_FORMAT);
  }
}

TEST(XlsbRecordTable, KeyAndSizeFieldForms) {
  // A key ends after four bytes even though the fourth still has its continuation bit set, so 0x05
  // stays unread.
  const Bytes key4 = {0x81, 0x82, 0x83, 0x84, 0x05};
  const uint8_t* cursor = key4.data();
  int32_t key = 0;
  ASSERT_EQ(XlsbReadRecordKey(&cursor, key4.data() + key4.size(), &key), 1);
  EXPECT_EQ(uint32_t(key), 0x84838281u);
  EXPECT_EQ(cursor, key4.data() + 4);
  // Each size byte adds seven bits and the fourth is the last, so its top bit is ignored: 4 * 7 =
  // 28 bits.
  const Bytes size4 = {0xFF, 0xFF, 0xFF, 0xFF};
  cursor = size4.data();
  int32_t size = 0;
  ASSERT_EQ(XlsbReadRecordSize(&cursor, size4.data() + 4, &size), 1);
  EXPECT_EQ(size, (1 << 28) - 1);
}

struct WideCase {
  const char* label;
  Bytes bytes;
  int nullable;
  const char* text;  // null: no text
  ptrdiff_t consumed;  // -1: to the end
};

TEST(XlsbRecordTable, WideStrings) {
  // An empty string gives a null text, the same as a null one. A string that is too long for the
  // buffer also succeeds, without text and with the cursor at the end. The huge count 0x80000001
  // doubled in 32 bits would wrap to 2, which is exactly the number of bytes left, so it tests the
  // length check for overflow.
  const WideCase cases[] = {
      {"empty", {0, 0, 0, 0, 'x'}, 0, nullptr, 4},
      {"null", {0xFF, 0xFF, 0xFF, 0xFF, 'x'}, 1, nullptr, 4},
      {"cut", {3, 0, 0, 0, 'a', 0}, 0, nullptr, -1},
      {"huge count", {1, 0, 0, 0x80, 'a', 0}, 0, nullptr, -1},
      {"ascii", {2, 0, 0, 0, 'h', 0, 'i', 0}, 0, "hi", 8},
      {"beyond the BMP", {3, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, '!', 0}, 0, "\xF0\x9F\x98\x80!", 10},
  };
  for (const WideCase& c : cases) {
    const uint8_t* cursor = c.bytes.data();
    const uint8_t* end = c.bytes.data() + c.bytes.size();
    char* text = nullptr;
    EXPECT_EQ(XlsbReadWideString(c.nullable, 0, &cursor, end, &text), VK_SUCCESS) << c.label;
    if (c.text) {
      ASSERT_NE(text, nullptr) << c.label;
      EXPECT_STREQ(text, c.text) << c.label;
    } else {
      EXPECT_EQ(text, nullptr) << c.label;
    }
    EXPECT_EQ(cursor - c.bytes.data(), c.consumed < 0 ? ptrdiff_t(c.bytes.size()) : c.consumed) << c.label;
    XlsbText_Free(&text);
  }
  char* text = nullptr;
  const uint8_t* none = nullptr;
  EXPECT_EQ(XlsbReadWideString(0, 0, &none, nullptr, &text), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsbRecordTable, ShortWideStringStaysInside) {
  // The 16-bit count asks for five units, or ten bytes, and two are there. Unlike the long form
  // above, this reader reports an error.
  const Bytes cut = {5, 0, 'a', 0};
  const uint8_t* cursor = cut.data();
  char* text = nullptr;
  EXPECT_EQ(XlsbReadShortWideString(&cursor, cut.data() + cut.size(), &text), VK_ERR_FORMAT);
  EXPECT_EQ(text, nullptr);
  const Bytes good = {2, 0, 'o', 0, 'k', 0};
  cursor = good.data();
  ASSERT_EQ(XlsbReadShortWideString(&cursor, good.data() + good.size(), &text), VK_SUCCESS);
  EXPECT_STREQ(text, "ok");
  XlsbText_Free(&text);
}

TEST(XlsbRecordTable, AppendAllSkipsNullTexts) {
  ChartString s{nullptr, -1};
  const char* texts[] = {"A", nullptr, "B"};
  ASSERT_EQ(ChartString::AppendAll(&s, texts, 3), 1);
  EXPECT_STREQ(s.text, "AB");
  ASSERT_EQ(ChartString::AppendAll(&s, texts, 1), 1);
  EXPECT_STREQ(s.text, "ABA");
  EXPECT_EQ(s.length, 3);
  // A null list and a count of zero are both refused with -13, while a null entry inside a list is
  // merely skipped.
  EXPECT_EQ(ChartString::AppendAll(&s, nullptr, 1), -13);
  EXPECT_EQ(ChartString::AppendAll(&s, texts, 0), -13);
  s.Release();
}

}  // namespace
