/*
 * Builds token streams byte by byte, converts them to formula text and compares the result and
 * status code. The ptg helpers encode single tokens, Formula wraps them with their two length
 * fields, and XlsbFormulaBook supplies the sheets, sheet references and defined names that some
 * tokens look up. Convert presets the output, so a test can tell replaced text from cleared or
 * untouched text. Further tests check the function, macro command and error tables directly,
 * because the converter takes its names from the same lookups.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "ChartString.h"
#include "XlsbTestBytes.h"
#include "FormulaTypes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxModel.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;

namespace ptg {
// Row and column are zero-based, and the two top bits of the column word mark the reference as
// relative: 0xC000 with row 0 reads as A1, while plain 0 reads as $A$1. The code is a parameter
// because error and cell-relative references carry the same payload under other token codes.
Bytes Ref(uint32_t row, uint16_t column, uint8_t code = 0x24) {
  Bytes b = {code};
  PutU32(b, row);
  PutU16(b, column);
  return b;
}
// Both rows come before both columns, so the corners are not stored as two row and column pairs.
// Each column word carries its own relative bits.
Bytes Area(uint32_t r1, uint32_t r2, uint16_t c1, uint16_t c2, uint8_t code = 0x25) {
  Bytes b = {code};
  PutU32(b, r1);
  PutU32(b, r2);
  PutU16(b, c1);
  PutU16(b, c2);
  return b;
}
// The ixti picks an entry of the sheet reference record that XlsbFormulaBook writes, not a sheet
// directly. In that book entries 0 to 5 happen to match the sheets, and entry 6 spans several.
Bytes Ref3d(uint16_t ixti, uint32_t row, uint16_t column) {
  Bytes b = {0x3A};
  PutU16(b, ixti);
  PutU32(b, row);
  PutU16(b, column);
  return b;
}
Bytes Area3d(uint16_t ixti, uint32_t r1, uint32_t r2, uint16_t c1, uint16_t c2) {
  Bytes b = {0x3B};
  PutU16(b, ixti);
  PutU32(b, r1);
  PutU32(b, r2);
  PutU16(b, c1);
  PutU16(b, c2);
  return b;
}
Bytes Int(uint16_t v) {
  Bytes b = {0x1E};
  PutU16(b, v);
  return b;
}
Bytes Num(double v) {
  Bytes b = {0x1F};
  PutDouble(b, v);
  return b;
}
// The length counts UTF-16 units, not characters, and no terminator follows. A character outside
// the basic plane would therefore count as two.
Bytes Str(const std::u16string& s) {
  Bytes b = {0x17};
  PutU16(b, uint16_t(s.size()));
  for (char16_t c : s) PutU16(b, c);
  return b;
}
// No argument count is stored here, so the reader has to know it from the index. Index 97 takes
// two operands off the stack and gives ATAN2(A1, B1), while index 4 takes none and gives SUM().
Bytes Func(uint16_t index) {
  Bytes b = {0x21};
  PutU16(b, index);
  return b;
}
// The count precedes the index. Bit 0x8000 of the index switches from worksheet functions to macro
// commands, so 0x8000 with index 0 is BEEP.
Bytes FuncVar(uint8_t argc, uint16_t index) {
  Bytes b = {0x22, argc};
  PutU16(b, index);
  return b;
}
// Name indices are one-based: Name(1) means the first name record, stored at definedNames[0].
Bytes Name(uint32_t index) {
  Bytes b = {0x23};
  PutU32(b, index);
  return b;
}
Bytes Exp() { return {0x01, 0, 0, 0, 0}; }
Bytes Op(uint8_t code) { return {code}; }
// Kind 0x10 wraps the operand on top of the stack in SUM, and kind 0x40 leaves the text as it is.
// Both take the same four bytes, so the tokens after them stay aligned.
Bytes Attr(uint8_t kind) { return {0x19, kind, 0, 0}; }
Bytes Err(uint8_t code) { return {0x1C, code}; }
Bytes Bool(uint8_t v) { return {0x1D, v}; }
// Shared operands with both relative bits set, so they print without dollar signs. They call the
// helpers above, and initialization within one source file runs from top to bottom, so they must
// stay below them.
const Bytes kA1 = Ref(0, 0xC000), kB1 = Ref(0, 0xC001), kC1 = Ref(0, 0xC002);
const Bytes kAdd = Op(0x03), kMul = Op(0x05), kParen = Op(0x15), kMinus = Op(0x13), kPercent = Op(0x14),
            kMiss = Op(0x16);
}  // namespace ptg

// Layout is a 32-bit token length, the tokens, a 32-bit length of extra data, then that data.
// Formula({Int(7)}) gives 3,0,0,0 then 0x1E,7,0 then 0,0,0,0, which is 11 bytes. Tokens are in
// postfix order, operands before their operator.
Bytes Formula(std::initializer_list<Bytes> tokens, const Bytes& extra = {}) {
  Bytes rgce;
  for (const Bytes& t : tokens) Append(rgce, t);
  Bytes out;
  PutU32(out, uint32_t(rgce.size()));
  Append(out, rgce);
  PutU32(out, uint32_t(extra.size()));
  Append(out, extra);
  return out;
}

// A workbook with a binary workbook part: sheets, external sheets, names.
struct XlsbFormulaBook {
  XlsxWorkbook workbook{};
  XlsxPackage package{};
  XlsbRecordTable table{};
  // The array size must be at least the number of entries in names, since the constructor fills
  // one sheet for each of them.
  XlsxSheet sheets[6]{};
  // Owns the characters that the sheets point to, so it must not change after construction. The
  // names cover the quoting cases: plain, with a blank, with a hyphen, with an apostrophe, shaped
  // like a cell address, and with an underscore.
  std::vector<std::string> names = {"Data", "My Sheet", "Q1-2020", "O'Brien", "A1", "Summe_2"};
  std::vector<XlsbDefinedName> definedNames;

  // Each nameRecords entry becomes one record of type 39, in order, so its position plus one is
  // the index a Name token uses. Passing false for supSelf leaves out the record without which
  // sheet prefixes cannot be formed.
  explicit XlsbFormulaBook(bool supSelf = true, const std::vector<Bytes>& nameRecords = {}) {
    for (size_t i = 0; i < names.size(); ++i) sheets[i].name = const_cast<char*>(names[i].c_str());
    workbook.sheets = sheets;
    workbook.sheetCount = int32_t(names.size());
    workbook.package = &package;
    package.workbookTable = &table;
    Bytes part;
    if (supSelf) Append(part, Record(357, {0, 0}));
    Bytes xti;
    // One entry more than there are sheets, for the multi-sheet entry appended after the loop. The
    // count has to match the entries written, twelve bytes each.
    PutU32(xti, uint32_t(names.size() + 1));
    for (uint32_t i = 0; i < names.size(); ++i) {
      PutU32(xti, 0);
      PutU32(xti, i);
      PutU32(xti, i);
    }
    PutU32(xti, 0), PutU32(xti, 0), PutU32(xti, 2);  // a range of sheets
    Append(part, Record(362, xti));
    for (const Bytes& r : nameRecords) Append(part, Record(39, r));
    // EXPECT is needed here because the fatal ASSERT macros return a value expression, which a
    // constructor cannot do.
    EXPECT_EQ(XlsbRecordTable::LoadBytes(&table, &workbook, part.data(), part.size()), VK_SUCCESS);
    // The entries start zeroed and are filled later by conversions, as the workbook gets its
    // pointer to them only after loading. The vector must not grow afterwards, or that pointer
    // would dangle.
    definedNames.resize(nameRecords.size());
    if (!definedNames.empty()) std::memset(definedNames.data(), 0, definedNames.size() * sizeof(XlsbDefinedName));
    workbook.definedNames = definedNames.empty() ? nullptr : definedNames.data();
    workbook.definedNameCount = int32_t(definedNames.size());
  }
  // The body runs before the members are destroyed, so the name entries and the table still exist
  // while they are being cleared.
  ~XlsbFormulaBook() {
    for (XlsbDefinedName& n : definedNames) XlsbDefinedName_Clear(&n);
    XlsbRecordTable::Clear(&table);
  }

  // The text, "<none>" when the output was left null, "<kept>" when unchanged.
  std::string Convert(const Bytes& formula, const XlsbFormulaCell* cell = nullptr, int* status = nullptr) {
    ChartString out{nullptr, -1};
    // Presetting a text separates three outcomes: new text, output reset to null, and output never
    // touched.
    out.Set("<kept>");
    // The cursor is local, so callers cannot see how far it moved. A test that cares about the
    // position calls XlsbFormulaToText itself.
    const uint8_t* cursor = formula.data();
    const int result = XlsbFormulaToText(&workbook, &cursor, formula.data() + formula.size(), cell, &out);
    if (status) *status = result;
    // The text is copied before Release, after which the pointer is no longer valid.
    std::string text = out.text ? out.text : "<none>";
    out.Release();
    return text;
  }
};

struct FormulaCase {
  const char* label;
  Bytes formula;
  const char* text;
};

// Covers operators, constants, references, calls and sheet prefixes. For A1, B1, C1, add, multiply
// the stream holds no parenthesis token, yet the text is A1 * (B1 + C1), because the looser sum
// became the right operand of the tighter product.
TEST(XlsbFormula, TokensToText) {
  using namespace ptg;
  // Every case expects success, including those whose text is kept or null: an operand the
  // converter cannot express is not an error. The sheet limits appear as zero-based numbers, so
  // row 1048575 prints as 1048576, and row 1048576 is already outside and gives #REF!.
  const FormulaCase cases[] = {
      {"precedence", Formula({kA1, kB1, kC1, kMul, kAdd}), "A1 + B1 * C1"},
      {"no paren token", Formula({kA1, kB1, kAdd, kC1, kMul}), "A1 + B1 * C1"},
      {"paren token", Formula({kA1, kB1, kAdd, kParen, kC1, kMul}), "(A1 + B1) * C1"},
      {"tighter follows", Formula({kA1, kB1, kC1, kAdd, kMul}), "A1 * (B1 + C1)"},
      {"unary minus of sum", Formula({kA1, kB1, kAdd, kMinus}), "-(A1 + B1)"},
      {"unary minus of call", Formula({kA1, kB1, FuncVar(2, 4), kMinus}), "-SUM(A1, B1)"},
      {"percent", Formula({Int(50), kPercent}), "50% "},
      {"number", Formula({Num(0.1)}), "0.1"},
      {"small number", Formula({Num(1e-7)}), "1E-07"},
      {"large number", Formula({Num(1.5e300)}), "1.5E+300"},
      {"pi", Formula({Num(3.141592653589793)}), "3.141592653589793"},
      {"integer", Formula({Int(7)}), "7"},
      {"bool", Formula({Bool(1)}), "TRUE"},
      {"empty string", Formula({Str(u"")}), "\"\""},
      {"quotes doubled", Formula({Str(u"a\"b")}), "\"a\"\"b\""},
      {"relative", Formula({Ref(0, 0xC000)}), "A1"},
      {"absolute", Formula({Ref(0, 0)}), "$A$1"},
      {"last column", Formula({Ref(0, 0xC000 | 16383)}), "XFD1"},
      {"whole column area", Formula({Area(0, 1048575, 0, 0)}), "$A$1:$A$1048576"},
      {"area beyond the sheet", Formula({Area(0, 1048576, 0, 0)}), "#REF!"},
      {"if", Formula({kA1, kB1, kC1, FuncVar(3, 1)}), "IF(A1, B1, C1)"},
      {"missing argument", Formula({kA1, kMiss, kB1, FuncVar(3, 1)}), "IF(A1, , B1)"},
      {"fixed count none", Formula({Func(4)}), "SUM()"},
      {"fixed count two", Formula({kA1, kB1, Func(97)}), "ATAN2(A1, B1)"},
      {"user function", Formula({kA1, FuncVar(1, 255)}), "<kept>"},
      {"attr sum", Formula({Area(0, 2, 0xC000, 0xC000), Attr(0x10)}), "SUM(A1:A3)"},
      {"spacing attribute", Formula({kA1, kB1, kC1, kAdd, Attr(0x40), kMul}), "A1 * (B1 + C1)"},
      {"shared formula", Formula({Exp()}), "<none>"},
      {"errors", Formula({Err(42), Err(29), Op(0x08), Err(43), Op(0x08)}), "#N/A & #NAME? & #GETTING_DATA"},
      {"3-D plain", Formula({Ref3d(0, 0, 0xC000)}), "Data!A1"},
      {"3-D blank", Formula({Ref3d(1, 1, 0)}), "'My Sheet'!$A$2"},
      {"3-D hyphen", Formula({Ref3d(2, 0, 0xC001)}), "'Q1-2020'!B1"},
      {"3-D apostrophe", Formula({Ref3d(3, 0, 0xC000)}), "'O''Brien'!A1"},
      {"3-D looks like a cell", Formula({Ref3d(4, 0, 0xC000)}), "'A1'!A1"},
      {"3-D underscore", Formula({Area3d(5, 0, 1, 0xC000, 0xC001)}), "Summe_2!A1:B2"},
      {"3-D sheet range", Formula({Ref3d(6, 0, 0xC000)}), "<kept>"},
      {"3-D area sum", Formula({Area3d(2, 0, 9, 0, 0), FuncVar(1, 4)}), "SUM('Q1-2020'!$A$1:$A$10)"},
      {"reference error", Formula({Ref(5, 5, 0x2A), Area(0, 1, 0, 1, 0x2B), kAdd}), "#REF! + #REF!"},
      {"3-D reference error", Formula({[] {
                                         Bytes b = Ref3d(1, 0, 0);
                                         // The error token has the same length as the normal one,
                                         // so replacing the first byte is enough. The sheet prefix
                                         // is still printed and only the address turns into #REF!.
                                         b[0] = 0x3C;
                                         return b;
                                       }()}),
       "'My Sheet'!#REF!"},
      {"array constant gives no operand", Formula({{0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FuncVar(1, 4)}),
       "<kept>"},
      {"external name gives no operand", Formula({{0x39, 1, 0, 2, 0, 0, 0}}), "<none>"},
      {"memory area keeps its sub-expression", Formula({{0x26, 0, 0, 0, 0, 7, 0}, kA1, kB1, Op(0x11)}), "A1:B1"},
      {"memory error", Formula({{0x27, 23, 0, 0, 0, 0, 0}}), "#REF!"},
  };
  // One book serves all cases, so a conversion must not leave state behind that changes the next
  // one.
  XlsbFormulaBook book;
  for (const FormulaCase& c : cases) {
    int status = 0;
    EXPECT_EQ(book.Convert(c.formula, nullptr, &status), c.text) << c.label;
    EXPECT_EQ(status, VK_SUCCESS) << c.label;
  }
}

TEST(XlsbFormula, RelativeTokensMoveWithTheirCell) {
  using namespace ptg;
  XlsbFormulaBook book;
  // Both parts are offsets of minus one: 0xFFFFFFFF as a 32-bit row and 0x3FFF as a 14-bit column,
  // with the relative bits on top.
  const Bytes upLeft = Formula({Ref(0xFFFFFFFFu, 0xC000 | 0x3FFF, 0x2C)});
  // Cells are one-based. From C3 the zero-based position 2,2 becomes 1,1, which prints as B2.
  const XlsbFormulaCell c3{3, 3}, a1{1, 1};
  EXPECT_EQ(book.Convert(upLeft, &c3), "B2");
  // Moving off the top left corner wraps to the far edge: zero-based -1 becomes row 1048575 and
  // column 16383, printed as XFD1048576.
  EXPECT_EQ(book.Convert(upLeft, &a1), "XFD1048576");
  // An area of a rule at C3 reaching one row up and one column left.
  const Bytes area = Formula({Area(0xFFFFFFFFu, 0, 0xC000 | 0x3FFF, 0xC000, 0x2D)});
  // The second corner has offset zero, so it stays on C3 itself, and the corners are resolved
  // independently.
  EXPECT_EQ(book.Convert(area, &c3), "B2:C3");
}

TEST(XlsbFormula, MalformedStreams) {
  using namespace ptg;
  XlsbFormulaBook book;
  int status = 0;
  // cce 0: output kept, cursor past cb and its bytes.
  Bytes empty = Formula({}, {1, 2, 3});
  ChartString out{nullptr, -1};
  const uint8_t* cursor = empty.data();
  // Called directly because the cursor is part of the result. The stream is 4 + 0 + 4 + 3 bytes,
  // and all 11 must be consumed although there is no token, so that a caller can read what
  // follows.
  EXPECT_EQ(XlsbFormulaToText(&book.workbook, &cursor, empty.data() + empty.size(), nullptr, &out), VK_SUCCESS);
  EXPECT_EQ(cursor, empty.data() + empty.size());
  EXPECT_EQ(out.text, nullptr);

  // Declares 50 token bytes with only three present, so the length check fails before any token is
  // read.
  Bytes beyond = {50, 0, 0, 0, 0x24, 0, 0};
  EXPECT_EQ(book.Convert(beyond, nullptr, &status), "<kept>");
  EXPECT_EQ(status, VK_ERR_INVALID_PARAMETER);
  // Here the declared length fits the buffer, but a reference token needs seven bytes and the
  // token area ends after three. The four zeros behind it are the extra length and must not be
  // read as part of the token.
  Bytes cutToken = {3, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0};
  book.Convert(cutToken, nullptr, &status);
  EXPECT_EQ(status, VK_ERR_FORMAT);
  // The operator needs two operands and finds one. This is reported differently from the sum
  // attribute on an empty stack, which is a format error.
  EXPECT_EQ(book.Convert(Formula({kA1, kAdd}), nullptr, &status), "<kept>");
  EXPECT_EQ(status, VK_ERR_INVALID_PARAMETER);
  book.Convert(Formula({Attr(0x10)}), nullptr, &status);
  EXPECT_EQ(status, VK_ERR_FORMAT);

  // A million nested parentheses: refused once the text passes the bound.
  Bytes deep;
  Bytes rgce = kA1;
  // Each parenthesis token is one byte and wraps the text once more. The stream is well formed,
  // with 7 + 1000000 token bytes, so the refusal comes from a limit and not from a bad length.
  rgce.insert(rgce.end(), 1000000, 0x15);
  PutU32(deep, uint32_t(rgce.size()));
  Append(deep, rgce);
  PutU32(deep, 0);
  EXPECT_EQ(book.Convert(deep, nullptr, &status), "<kept>");
  EXPECT_EQ(status, VK_ERR_FORMAT);

  // Nesting is bounded before the text is: the deepest level allowed gives
  // its text, one more is refused however short the text stays.
  for (const int32_t levels : {kXlsbMaxFormulaNesting, kXlsbMaxFormulaNesting + 1}) {
    Bytes nested;
    Bytes tokens = kA1;
    tokens.insert(tokens.end(), size_t(levels), 0x15);
    PutU32(nested, uint32_t(tokens.size()));
    Append(nested, tokens);
    PutU32(nested, 0);
    const std::string text = book.Convert(nested, nullptr, &status);
    if (levels > kXlsbMaxFormulaNesting) {
      EXPECT_EQ(text, "<kept>");
      EXPECT_EQ(status, VK_ERR_FORMAT);
    } else {
      EXPECT_EQ(status, VK_SUCCESS);
      // The text must hold one pair of parentheses per token, so none may be dropped as redundant.
      EXPECT_EQ(text, std::string(size_t(levels), '(') + "A1" + std::string(size_t(levels), ')'));
    }
  }
}

// Nine bytes stand before the name, and the formula is appended whole because Formula already
// includes both of its length fields. Field order matters: the reader finds the formula only by
// walking over the name in front of it.
Bytes NameRecord(const std::u16string& name, const Bytes& formula) {
  Bytes r;
  PutU32(r, 0);
  PutU8(r, 0);
  PutU32(r, 0xFFFFFFFFu);
  PutWide(r, name);
  Append(r, formula);
  PutU32(r, 0xFFFFFFFFu);
  return r;
}

TEST(XlsbFormula, DefinedNames) {
  using namespace ptg;
  XlsbFormulaBook book(true, {NameRecord(u"Rate", Formula({Num(0.25)})),
                              NameRecord(u"Total", Formula({Name(1), Ref3d(0, 0, 0), kMul}))});
  // This call has to come before the checks on definedNames. Only name 2 is used, but its own
  // formula refers to name 1, so converting it fills both entries.
  EXPECT_EQ(book.Convert(Formula({Name(2), Int(2), kAdd})), "Total + 2");
  EXPECT_STREQ(book.definedNames[1].formula, "Rate * Data!$A$1");
  EXPECT_STREQ(book.definedNames[0].name, "Rate");
  EXPECT_STREQ(book.definedNames[0].formula, "0.25");
  // Two names exist, so index 3 is out of range and the output is reset to null instead of being
  // kept.
  EXPECT_EQ(book.Convert(Formula({Name(3)})), "<none>");
}

// N1 refers to N2, N2 to N3 and so on up to N100000. Following that chain without a limit would
// need one nested read per name.
TEST(XlsbFormula, LongNameChainIsBounded) {
  using namespace ptg;
  std::vector<Bytes> records;
  const int kChain = 100000;
  for (int i = 1; i <= kChain; ++i) {
    std::u16string name = u"N";
    for (char c : std::to_string(i)) name += char16_t(c);
    // The last name holds a plain number, so the chain has an end and no cycle. It is refused for
    // its depth alone.
    records.push_back(NameRecord(name, i < kChain ? Formula({Name(uint32_t(i + 1))}) : Formula({Int(1)})));
  }
  XlsbFormulaBook book(true, records);
  int status = 0;
  // A refused chain must leave the book usable, since the next conversion on the same book starts
  // from the last name.
  EXPECT_EQ(book.Convert(Formula({Name(1)}), nullptr, &status), "<kept>");
  EXPECT_EQ(status, VK_ERR_FORMAT);
  // Names deep in the chain can still be read from their own end.
  EXPECT_EQ(book.Convert(Formula({Name(kChain)}), nullptr, &status), "N100000");
}

TEST(XlsbFormula, SheetPrefixNeedsSupSelf) {
  using namespace ptg;
  XlsbFormulaBook book(false);
  // With the record left out, a single-cell reference leaves the output as it was, while the area
  // below still gives its range, just without a sheet name.
  EXPECT_EQ(book.Convert(Formula({Ref3d(0, 0, 0xC000)})), "<kept>");
  EXPECT_EQ(book.Convert(Formula({Area3d(0, 0, 0, 0xC000, 0xC000)})), "A1:A1");
  // A zeroed workbook has no package and so no record table to look the sheet up in.
  XlsxWorkbook bare{};
  ChartString out{nullptr, -1};
  EXPECT_EQ(XlsbAppendSheetPrefix(&bare, 0, &out), VK_ERR_INVALID_PARAMETER);
}

// Columns and rows are one-based here, unlike in tokens. Column letters have no zero digit: 702 is
// 26 * 26 + 26 and gives ZZ, 703 rolls over to AAA, and 16384 is 24 * 676 + 6 * 26 + 4, which
// gives XFD.
TEST(XlsbFormula, CellReferenceText) {
  ChartString out{nullptr, -1};
  const struct {
    int32_t column, row, colAbs, rowAbs, columnOnly;
    const char* text;
  } cases[] = {{1, 1, 0, 0, 0, "A1"}, {26, 5, 1, 1, 0, "$Z$5"}, {27, 1, 0, 0, 0, "AA1"}, {702, 1, 0, 0, 0, "ZZ1"},
               {703, 1, 0, 0, 0, "AAA1"}, {16384, 1048576, 0, 0, 0, "XFD1048576"}, {3, 0, 1, 0, 1, "$C"}};
  for (const auto& c : cases) {
    // The same output is reused without clearing, so each call must replace the earlier text and
    // not append to it.
    ASSERT_EQ(XlsxFormatCellRef(c.column, c.row, c.colAbs, c.rowAbs, &out, c.columnOnly), VK_SUCCESS) << c.text;
    EXPECT_STREQ(out.text, c.text);
  }
  // Row 0 is accepted only with columnOnly set, as in the $C case above. The next two calls are
  // one past the last column and the last row.
  EXPECT_EQ(XlsxFormatCellRef(1, 0, 0, 0, &out, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxFormatCellRef(16385, 1, 0, 0, &out, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxFormatCellRef(1, 1048577, 0, 0, &out, 0), VK_ERR_INVALID_PARAMETER);
  out.Release();
}

// Names and fixed argument counts against python3-xlrd's function table.
TEST(XlsbFormula, FunctionTableAgainstXlrd) {
  // Error output is discarded, so a missing interpreter or module simply yields no lines. The
  // shell still starts in that case, so the pipe is not null and the empty map decides on
  // skipping.
  FILE* pipe = popen("/usr/bin/python3 -c 'import xlrd.formula as f\n"
                     "for i,d in sorted(f.func_defs.items()): print(i, d[0], d[1], d[2])' 2>/dev/null",
                     "r");
  ASSERT_NE(pipe, nullptr);
  std::map<int, std::pair<std::string, int>> xlrd;
  // One byte larger than the width in the scan format, which leaves room for the terminator.
  // Change both together.
  char name[64];
  int index = 0, minimum = 0, maximum = 0;
  while (std::fscanf(pipe, "%d %63s %d %d", &index, name, &minimum, &maximum) == 4)
    xlrd[index] = {name, minimum == maximum ? minimum : -1};
  pclose(pipe);
  if (xlrd.empty()) GTEST_SKIP() << "python3-xlrd is not installed";
  int compared = 0;
  for (const auto& [i, entry] : xlrd) {
    if (i == 92) continue;  // no built-in function at 92 in binary workbooks
    // Names are compared below 368 only, while the argument counts further down are compared up to
    // 480. A function whose minimum and maximum differ is stored as -1 and skipped there.
    if (i < 368) {
      ASSERT_NE(XlsbFunctionName(i), nullptr) << i;
      EXPECT_EQ(entry.first, XlsbFunctionName(i)) << i;
      ++compared;
    }
    if (entry.second >= 0 && i >= 1 && i <= 480) EXPECT_EQ(XlsbFixedArgumentCount(i), entry.second) << entry.first;
  }
  // Guards against a listing that broke off early, which would otherwise pass with few
  // comparisons.
  EXPECT_GT(compared, 240);
  int named = 0;
  // The range reaches past both ends of the table, so a name returned for -1 or for an index
  // beyond the last one would change the total.
  for (int i = -1; i <= 500; ++i) named += XlsbFunctionName(i) != nullptr;
  EXPECT_EQ(named, 476);
}

// Every index is called with one argument whatever the function really accepts, so the converter
// must take the count from the token and not check it against the function.
TEST(XlsbFormula, EveryFunctionIndexConverts) {
  using namespace ptg;
  XlsbFormulaBook book;
  for (int i = 0; i <= 484; ++i) {
    const char* name = XlsbFunctionName(i);
    const std::string text = book.Convert(Formula({kA1, FuncVar(1, uint16_t(i))}));
    EXPECT_EQ(text, name ? std::string(name) + "(A1)" : std::string("<kept>")) << i;
  }
  // Index 0 is also a worksheet function index, so only the 0x8000 bit selects the command here.
  EXPECT_EQ(book.Convert(Formula({FuncVar(0, 0x8000 | 0)})), "BEEP()");
}

// The macro-command table: which indices carry a name (every other index has
// none), the names themselves at both ends and in the middle, and no name twice.
TEST(XlsbFormula, MacroCommandNames) {
  const struct {
    int first, last;
  } named[] = {{0, 17},    {22, 32},   {34, 57},   {61, 122},  {124, 140}, {142, 153}, {155, 155}, {159, 159},
               {161, 164}, {166, 175}, {185, 204}, {206, 220}, {222, 229}, {240, 240}, {243, 243}, {249, 254},
               {256, 256}, {259, 260}, {265, 269}, {272, 274}, {276, 285}, {288, 293}, {295, 298}, {302, 302},
               {305, 316}, {318, 325}, {328, 328}, {330, 330}, {336, 336}, {338, 339}, {342, 344}, {350, 350},
               {352, 352}, {354, 356}, {370, 370}, {373, 386}, {388, 388}, {390, 400}, {412, 417}, {420, 425},
               {430, 456}, {458, 478}, {480, 482}, {485, 485}, {489, 489}, {491, 491}, {493, 495}, {509, 511},
               {517, 523}, {545, 549}, {620, 621}, {647, 647}, {653, 653}, {667, 667}, {673, 673}, {753, 753},
               {755, 755}, {808, 808}};
  std::map<std::string, int> seen;
  int count = 0;
  // Runs from below zero to 0x8000, the first value with the macro bit set. The lookup expects the
  // index without that bit, so 0x8000 itself must give no name.
  for (int i = -1; i <= 0x8000; ++i) {
    bool listed = false;
    for (const auto& r : named) listed = listed || (i >= r.first && i <= r.last);
    const char* name = XlsbMacroFunctionName(i);
    EXPECT_EQ(name != nullptr, listed) << i;
    if (!name) continue;
    ++count;
    // The insertion fails when the name is already present, and the message then shows the index
    // that had it first.
    EXPECT_TRUE(seen.emplace(name, i).second) << name << " at " << i << " and " << seen[name];
  }
  // The ranges listed above add up to 396. When a command is added, its range and this total have
  // to change together.
  EXPECT_EQ(count, 396);

  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "BEEP"},
               {5, "SAVE.AS"},
               {30, "A1.R1C1"},
               {140, "DISABLE.INPUT"},
               {142, "ECHO"},
               {153, "FILL.LEFT"},
               {155, "SHORT.MENUS"},
               {159, "SET.UPDATE.STATUS"},
               {204, "SHOW.DETAIL"},
               {256, "ZOOM"},
               {302, "WORKBOOK.NEW"},
               {324, "VBAActivate"},
               {390, "ADD.CHART.AUTOFORMAT"},
               {451, "ADD.LIST.ITEM"},
               {476, "ACTIVE.CELL.FONT"},
               {517, "MSOCHECKS"},
               {549, "ACTIVATE.NOTES"},
               {673, "PIVOT.TABLE.CHART"},
               {753, "OPTIONS.SAVE"},
               {755, "OPTIONS.SPELL"},
               {808, "HIDEALL.INKANNOTS"}};
  for (const auto& c : cases) EXPECT_STREQ(XlsbMacroFunctionName(c.index), c.name) << c.index;
}

// A variable-argument call with the macro bit takes the command's name; an
// index without one leaves the output as it was, as an unknown function does.
TEST(XlsbFormula, MacroCommandCallsConvert) {
  using namespace ptg;
  XlsbFormulaBook book;
  const struct {
    uint16_t index;
    const char* text;
  } cases[] = {{0x8000 | 0, "BEEP(A1)"},          {0x8000 | 1, "OPEN(A1)"},
               {0x8000 | 155, "SHORT.MENUS(A1)"}, {0x8000 | 475, "FIND.FILE(A1)"},
               {0x8000 | 808, "HIDEALL.INKANNOTS(A1)"}, {0x8000 | 141, "<kept>"},
               {0x8000 | 809, "<kept>"},           {0xFFFF, "<kept>"}};
  for (const auto& c : cases) {
    int status = -1;
    // An index without a name still returns success and only the text is kept. For 0xFFFF the
    // index left after removing the macro bit is 0x7FFF, far past the last command.
    EXPECT_EQ(book.Convert(Formula({kA1, FuncVar(1, c.index)}), nullptr, &status), c.text) << c.index;
    EXPECT_EQ(status, VK_SUCCESS) << c.index;
  }
  // Every named index, inside an expression.
  for (int i = 0; i <= 808; ++i) {
    const char* name = XlsbMacroFunctionName(i);
    if (!name) continue;
    // The sum after the call shows that the call leaves exactly one operand: two arguments are
    // taken and the remaining A1 is added to the result.
    EXPECT_EQ(book.Convert(Formula({kA1, kB1, FuncVar(2, uint16_t(0x8000 | i)), kA1, kAdd})),
              std::string(name) + "(A1, B1) + A1")
        << i;
  }
}

// The codes are the ones an error token carries, so 42 in Err(42) prints as #N/A. A code that is
// not listed gives null, not a substitute text.
TEST(XlsbFormula, ErrorTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{0, "#NULL!"}, {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"}, {29, "#NAME?"},
               {36, "#NUM!"},  {42, "#N/A"},   {43, "#GETTING_DATA"}};
  for (const auto& c : cases) EXPECT_STREQ(XlsbErrorText(c.code), c.text);
  EXPECT_EQ(XlsbErrorText(1), nullptr);
}

}  // namespace
