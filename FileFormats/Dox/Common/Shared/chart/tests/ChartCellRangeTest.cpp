/*
 * Parses cell reference texts with Chart_ParseCellRange and checks the fields left in a
 * ChartCellRange. Parsing goes through ParsedRange, which clears the struct, fills it from the
 * text and releases it at the end of its scope. The tables then compare the fields directly, and
 * the last test parses into the same struct again to see what is replaced and what is kept.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ChartReaders.h"

namespace {

struct ParsedRange {
  ChartCellRange r;
  explicit ParsedRange(const char* text) {
    // Zeroing first lets the table expect 0 and no sheet for whatever the parser leaves unset, as
    // in the "!" case.
    std::memset(&r, 0, sizeof r);
    Chart_ParseCellRange(&r, text);
  }
  ~ParsedRange() { ChartCellRange_Release(&r); }
  // Building a std::string from a null pointer is undefined, so a null sheet becomes "(none)".
  std::string sheet() const { return r.sheet ? r.sheet : "(none)"; }
};

TEST(ChartCellRange, References) {
  const struct {
    const char* text;
    const char* sheet;
    // valid and error are independent: "Sheet1!#REF!" sets both, while a bare "#REF!" sets
    // neither, because the part before its "!" is taken as a sheet name.
    int valid, error, single, whole;
    // Columns and rows count from 1, and 0 means not given. XFD is 16384, so "XFE1" reads as 16385
    // and is invalid.
    int firstCol, firstRow, lastCol, lastRow;
    const char* joined;
  } cases[] = {
      {"Sheet1!$B$2:$B$6", "Sheet1", 1, 0, 0, 0, 2, 2, 2, 6, "$B$2:$B$6"},
      {"'My Sheet'!A1", "My Sheet", 1, 0, 1, 0, 1, 1, 0, 0, "A1"},
      {"A:A", "(none)", 1, 0, 0, 1, 1, 0, 1, 0, "A:A"},
      {"Sheet1!#REF!", "Sheet1", 1, 1, 1, 0, 0, 0, 0, 0, ""},
      {"#REF!", "#REF", 0, 0, 1, 0, 0, 0, 0, 0, ""},
      {"Sheet1!A1:A1", "Sheet1", 1, 0, 1, 0, 1, 1, 1, 1, "A1:A1"},
      {"xfd1048576", "(none)", 1, 0, 1, 0, 16384, 1048576, 0, 0, "xfd1048576"},
      {"XFE1", "(none)", 0, 0, 1, 0, 16385, 1, 0, 0, ""},
      {"A99999999999", "(none)", 1, 0, 1, 0, 1, 1048576, 0, 0, "A99999999999"},
      // Twelve letters: far past the last column, counted without overflow.
      {"ZZZZZZZZZZZZ", "(none)", 0, 0, 1, 0, 16385, 0, 0, 0, ""},
      {"ABCDEFGHIJKLM", "(none)", 0, 0, 1, 0, 0, 0, 0, 0, ""},  // 13 characters
      {"!", "(none)", 0, 0, 1, 0, 0, 0, 0, 0, ""},
      {"'unclosed!A1", "(none)", 1, 0, 1, 0, 1, 1, 0, 0, "A1"},
      {"'Q1'!$C$3:D", "Q1", 1, 0, 0, 0, 3, 3, 4, 0, "$C$3:D"},
      {"$1:$3", "(none)", 0, 0, 0, 0, 0, 1, 0, 3, ""},
      {"Sheet1!A1:#N/A", "Sheet1", 1, 1, 0, 0, 1, 1, 0, 0, "A1:#N/A"},
  };
  for (const auto& c : cases) {
    ParsedRange p(c.text);
    EXPECT_EQ(p.sheet(), c.sheet) << c.text;
    EXPECT_EQ(p.r.valid, c.valid) << c.text;
    EXPECT_EQ(p.r.error, c.error) << c.text;
    EXPECT_EQ(p.r.singleCell, c.single) << c.text;
    EXPECT_EQ(p.r.wholeColumns, c.whole) << c.text;
    EXPECT_EQ(p.r.firstCol, c.firstCol) << c.text;
    EXPECT_EQ(p.r.firstRow, c.firstRow) << c.text;
    EXPECT_EQ(p.r.lastCol, c.lastCol) << c.text;
    EXPECT_EQ(p.r.lastRow, c.lastRow) << c.text;
    EXPECT_STREQ(p.r.text, c.joined) << c.text;
  }
}

TEST(ChartCellRange, AbsoluteMarks) {
  ParsedRange both("$B$2");
  EXPECT_EQ(both.r.firstColAbs, 1);
  EXPECT_EQ(both.r.firstRowAbs, 1);
  ParsedRange row("B$2");
  EXPECT_EQ(row.r.firstColAbs, 0);
  EXPECT_EQ(row.r.firstRowAbs, 1);
  ParsedRange none("b2");
  EXPECT_EQ(none.r.firstColAbs + none.r.firstRowAbs, 0);
  EXPECT_EQ(none.r.firstCol, 2);
}

TEST(ChartCellRange, ReparsingReleasesTheSheetAndEmptyTextChangesNothing) {
  ParsedRange p("Old!A1");
  Chart_ParseCellRange(&p.r, "New!B2");
  EXPECT_EQ(p.sheet(), "New");
  // Empty or null text must leave the earlier result standing, here sheet "New" and column 2 from
  // B2.
  Chart_ParseCellRange(&p.r, "");
  Chart_ParseCellRange(&p.r, nullptr);
  EXPECT_EQ(p.sheet(), "New");
  EXPECT_EQ(p.r.firstCol, 2);
  Chart_ParseCellRange(nullptr, "A1");
}

}  // namespace
