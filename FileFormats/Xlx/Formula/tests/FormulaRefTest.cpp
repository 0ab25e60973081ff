// A1 references: the plain readers, the reference records and the texts.
#include <gtest/gtest.h>

#include <cstring>

#include "FormulaTypes.h"

using namespace testing;

namespace formula_ref_test {

// Checks the reading and writing of A1 references without a workbook. The plain readers turn text
// into numbers; the FormulaCellRef and FormulaRef records add flags, sheet name and their own
// text; ChartString and the text compare are tested last. The limits throughout are 16384 columns
// and 1048576 rows, and records start zeroed before their first use.
struct ReadCase {
  const char* text;
  int32_t column, row;
};

TEST(XlsxRefReaders, ColumnsAndRowsOfTexts) {
  // Each text goes through both readers, and 0 means no reference: "12" gives 0 even for the row,
  // as it has no column letters. AB is 1 * 26 + 2 = 28.
  const ReadCase cases[] = {
      {"$AB$12", 28, 12}, {"XFD1", 16384, 1}, {"12", 0, 0}, {"1A", 0, 0}, {"A1", 1, 1},
      // Rows past 65,535 keep their number; beyond the sheet they clamp.
      {"A65536", 1, 65536}, {"B1048576", 2, 1048576}, {"C99999999", 3, 1048576},
      // Four letters lie past XFD and saturate just beyond it.
      {"XFE1", 16385, 1}, {"ABCD1", 16385, 1}, {"ZZZZZZZZZZZZ1", 16385, 1}, {"", 0, 0}, {nullptr, 0, 0},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(XlsxRefColumn(c.text), c.column) << (c.text ? c.text : "(null)");
    EXPECT_EQ(XlsxRefRow(c.text), c.row) << (c.text ? c.text : "(null)");
  }
}

TEST(XlsxRefReaders, RangesKeepTheFirstCellAsLowerEnds) {
  // Results are rows first, then columns. In D5:B2 the second cell lies before the first, so the
  // ends are not swapped: both become D5.
  struct {
    const char* text;
    int32_t r1, r2, c1, c2;
  } const cases[] = {
      {"C3", 3, 3, 3, 3}, {"D5:B2", 5, 5, 4, 4}, {"B2:D4", 2, 4, 2, 4},
      {"A70000:C70002", 70000, 70002, 1, 3}, {"A1:XFD1048576", 1, 1048576, 1, 16384},
  };
  for (const auto& c : cases) {
    // No case expects -1, so an output left unwritten shows up.
    int32_t r1 = -1, r2 = -1, c1 = -1, c2 = -1;
    XlsxParseRange(c.text, &r1, &r2, &c1, &c2);
    EXPECT_EQ(r1, c.r1) << c.text;
    EXPECT_EQ(r2, c.r2) << c.text;
    EXPECT_EQ(c1, c.c1) << c.text;
    EXPECT_EQ(c2, c.c2) << c.text;
  }
}

TEST(FormulaRefRecords, ParseSetsFlagsAndValidity) {
  struct {
    const char* text;
    int valid, error, absColumn, absRow, wholeColumn;
    int32_t column, row;
  } const cases[] = {
      {"$A$1", 1, 0, 1, 1, 0, 1, 1},     {"A$1", 1, 0, 0, 1, 0, 1, 1},   {"#REF!", 1, 1, 0, 0, 0, 0, 0},
      {"B", 1, 0, 0, 0, 1, 2, 0},        {"A2000000", 1, 0, 0, 0, 0, 1, 1048576},
      {"ABCDEFGHIJKLM", 0, 0, 0, 0, 0, 0, 0},  // 13 characters
      {"XFE3", 0, 0, 0, 0, 0, 16385, 3},
  };
  for (const auto& c : cases) {
    FormulaCellRef cell = {};
    FormulaRef_Parse(&cell, c.text);
    EXPECT_EQ(cell.valid, c.valid) << c.text;
    EXPECT_EQ(cell.error, c.error) << c.text;
    // "#REF!" is valid with its error flag set, whereas XFE3 is invalid. In both cases the
    // position is not compared.
    if (!c.valid || c.error) continue;
    EXPECT_EQ(cell.absColumn, c.absColumn) << c.text;
    EXPECT_EQ(cell.absRow, c.absRow) << c.text;
    EXPECT_EQ(cell.wholeColumn, c.wholeColumn) << c.text;
    EXPECT_EQ(cell.column, c.column) << c.text;
    EXPECT_EQ(cell.row, c.row) << c.text;
    // The text stays as it was read, even where the row was clamped: A2000000 keeps its spelling
    // with row 1048576.
    EXPECT_STREQ(cell.text, c.text);
  }
}

TEST(FormulaRefRecords, SetCellMoveAndRange) {
  FormulaCellRef cell = {};
  FormulaRef_SetCell(&cell, 16385, 1);
  EXPECT_EQ(cell.valid, 0);
  // Row 0 is not an error but stands for the whole column.
  FormulaRef_SetCell(&cell, 3, 0);
  EXPECT_EQ(cell.valid, 1);
  EXPECT_EQ(cell.wholeColumn, 1);
  FormulaRef_SetCell(&cell, 2, 1048577);
  EXPECT_EQ(cell.valid, 0);

  FormulaRef_Parse(&cell, "$B$2");
  // Moving rewrites the text and keeps the $ marks. A refused move also returns 1, so the status
  // doesn't tell whether the cell moved.
  EXPECT_EQ(FormulaRef_MoveTo(&cell, 4, 70000), 1);
  EXPECT_STREQ(cell.text, "$D$70000");
  EXPECT_EQ(FormulaRef_MoveTo(&cell, 16385, 1), 1);  // refused, unchanged
  EXPECT_EQ(cell.column, 4);

  FormulaRef range = {};
  // Arguments are column, row, column, row. Equal ends collapse to one cell, written "E7" and not
  // "E7:E7".
  FormulaRef_SetRange(&range, 1, 1, 2, 3);
  EXPECT_STREQ(range.rangeText, "A1:B3");
  EXPECT_EQ(range.single, 0);
  EXPECT_EQ(range.validRange, 1);
  FormulaRef_SetRange(&range, 5, 7, 5, 7);
  EXPECT_STREQ(range.rangeText, "E7");
  EXPECT_EQ(range.single, 1);
  FormulaRef_SetRange(&range, 1, 1, 16385, 2);
  EXPECT_EQ(range.validRange, 0);

  FormulaRef copy = {};
  ASSERT_EQ(FormulaRef_ParseRange(&range, "'My Sheet'!A1:C9"), 1);
  // The copy gets its own sheet name, so both records must be cleared. Copying a record onto
  // itself must not lose that name.
  FormulaRef_Copy(&copy, &range);
  ASSERT_NE(copy.sheetName, nullptr);
  EXPECT_STREQ(copy.sheetName, "My Sheet");
  EXPECT_NE(copy.sheetName, range.sheetName);
  EXPECT_EQ(copy.last.row, 9);
  FormulaRef_Copy(&copy, &copy);
  EXPECT_STREQ(copy.sheetName, "My Sheet");
  FormulaRef_Clear(&copy);
  FormulaRef_Clear(&range);
  EXPECT_EQ(copy.sheetName, nullptr);
  EXPECT_EQ(copy.validRange, 0);
}

TEST(FormulaRefTexts, CompareAndOneStringType) {
  // A null first text gives -1 even against another null, so 0 can't be used to detect two nulls.
  EXPECT_EQ(XlsxCompareText(nullptr, nullptr), -1);
  EXPECT_EQ(XlsxCompareText(nullptr, "a"), -1);
  EXPECT_EQ(XlsxCompareText("a", nullptr), 1);
  EXPECT_EQ(XlsxCompareText("a", "a"), 0);
  ChartString s = {nullptr, -1};
  EXPECT_EQ(ChartString::Set(&s, "ab"), 1);
  EXPECT_EQ(ChartString::Append(&s, "cd"), 1);
  EXPECT_STREQ(s.text, "abcd");
  EXPECT_EQ(s.length, 4);
  EXPECT_EQ(ChartString::Set(nullptr, "x"), -13);
  ChartString::Free(&s);
  // Free goes back to the starting state, null with length -1, which differs from an empty text.
  EXPECT_EQ(s.text, nullptr);
  EXPECT_EQ(s.length, -1);
}

}  // namespace formula_ref_test
