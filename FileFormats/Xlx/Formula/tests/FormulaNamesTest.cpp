// Defined names, print areas, table column references and the vocabulary
// lookups of the evaluator.
#include <gtest/gtest.h>

#include <cstring>

#include "FormulaTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace {

// Checks how the evaluator finds names: defined names, print areas, table columns, and the ids of
// functions, operators and errors. Each test first gives a FormulaTestWorkbook its sheets, tables
// or names, then calls InitEvaluator, and only after that queries the evaluator. Lookup results
// are C strings that may be null, so they are turned into "(null)" before comparing, which keeps a
// missing name apart from one whose text is empty.
std::string TextOrNull(const char* text) { return text ? text : "(null)"; }

class FormulaNamesTest : public Test {
 protected:
  // Call once per test, before Name or PrintArea. The fragment is wrapped in prefixed x: elements,
  // so element names have to match with a namespace prefix too. A failed ASSERT here ends only
  // this helper, not the test that called it.
  void Load(const std::string& names) {
    book_.AddSheet("S0");
    book_.AddSheet("S1");
    book_.AddSheet("S2");
    book_.SetWorkbookXml("<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<x:definedNames>" + names + "</x:definedNames></x:workbook>");
    ASSERT_EQ(book_.InitEvaluator(), 1);
  }
  std::string Name(const char* name) { return TextOrNull(book_.Evaluator().FindDefinedName(&book_, name)); }
  // GetPrintArea takes no sheet argument and answers for the selected sheet, so the selection
  // comes first. It stays on that sheet afterwards.
  std::string PrintArea(int sheet) {
    book_.SelectSheet(sheet);
    return TextOrNull(book_.Evaluator().GetPrintArea(&book_));
  }
  formula_test::FormulaTestWorkbook book_;
};

TEST_F(FormulaNamesTest, FirstOccurrenceWinsAndNamelessEntriesAreSkipped) {
  Load("<x:definedName>Sheet1!$A$1</x:definedName>"
       "<x:definedName name=\"Alpha\" localSheetId=\"1\">S1!$B$2</x:definedName>"
       "<x:definedName name=\"Alpha\">S0!$C$3</x:definedName>"
       "<x:definedName name=\"Beta\">1+2</x:definedName>"
       "<x:definedName name=\"Empty\"></x:definedName>");
  // The sheet-local entry wins over the later one without localSheetId because it comes first;
  // scope plays no part in this lookup.
  EXPECT_EQ(Name("Alpha"), "S1!$B$2");
  EXPECT_EQ(Name("Beta"), "1+2");
  // A name with empty text is still a stored name, unlike the lookups below, which find nothing.
  // The match is case-sensitive, so "alpha" does not reach "Alpha".
  EXPECT_EQ(Name("Empty"), "");
  EXPECT_EQ(Name("alpha"), "(null)");
  EXPECT_EQ(Name(""), "(null)");
  EXPECT_EQ(Name(nullptr), "(null)");
  // Five entries give three names: the nameless one is dropped and the second "Alpha" adds
  // nothing.
  EXPECT_EQ(book_.Evaluator().definedNames.size(), 3u);
}

TEST_F(FormulaNamesTest, PrintAreasGoByLocalSheetId) {
  Load("<x:definedName name=\"_xlnm.Print_Area\">S0!$A$1:$B$2</x:definedName>"
       "<x:definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">S2!$C$1:$D$9</x:definedName>"
       "<x:definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">S2!$A$1</x:definedName>"
       "<x:definedName name=\"_XLNM.Print_Area\" localSheetId=\"1\">S1!$A$1</x:definedName>");
  // An entry without localSheetId counts for sheet 0. Sheet 2 has two print areas and keeps the
  // first. The upper-case spelling is not taken as a print area, so sheet 1 has none and the text
  // is found as an ordinary name instead.
  EXPECT_EQ(PrintArea(0), "S0!$A$1:$B$2");
  EXPECT_EQ(PrintArea(1), "(null)");
  EXPECT_EQ(PrintArea(2), "S2!$C$1:$D$9");
  EXPECT_EQ(Name("_XLNM.Print_Area"), "S1!$A$1");
}

TEST(FormulaBinaryNamesTest, ASecondPrintAreaBecomesAnOrdinaryName) {
  formula_test::FormulaTestWorkbook book;
  book.AddSheet("S0");
  // Each entry is a sheet index, then name and text. The first Print_Area of sheet 0 becomes its
  // print area; the second falls through to the ordinary names. There it comes before the entry
  // with index -1, so a lookup of "Print_Area" gives $C$3 and not $E$5.
  book.SetBinaryNames({{0, {"Print_Area", "S0!$A$1:$B$2"}},
                       {0, {"Print_Area", "S0!$C$3"}},
                       {-1, {"Total", "S0!$D$4"}},
                       {-1, {"Print_Area", "S0!$E$5"}}});
  ASSERT_EQ(book.InitEvaluator(), 1);
  EXPECT_EQ(TextOrNull(book.Evaluator().GetPrintArea(&book)), "S0!$A$1:$B$2");
  EXPECT_EQ(TextOrNull(book.Evaluator().FindDefinedName(&book, "Print_Area")), "S0!$C$3");
  EXPECT_EQ(TextOrNull(book.Evaluator().FindDefinedName(&book, "Total")), "S0!$D$4");
}

TEST(FormulaSetUpTest, AWorkbookWithoutPackagePartIsRefused) {
  formula_test::FormulaTestWorkbook book;
  book.SetNoPackagePart();
  EXPECT_EQ(book.InitEvaluator(), VK_ERR_INVALID_PARAMETER);
  // The refusal leaves no function ids behind, so a failed set-up can't be mistaken for a usable
  // evaluator.
  EXPECT_TRUE(book.Evaluator().functionIds.empty());
}

// One table layout plus the text of a defined name that refers to it. The sheet and range place
// the table "Sales"; resolved is the address the name must turn into.
struct TableCase {
  const char* sheet;
  const char* range;
  // Rows taken off the top and bottom of the range. B2:D10 with 1 and 1 leaves rows 3 to 9; with 0
  // and 0 it keeps rows 2 to 10.
  int header, totals;
  const char* text;
  const char* resolved;  // "(unresolved)" for texts the evaluator leaves alone
};

class FormulaTableTest : public TestWithParam<TableCase> {};

TEST_P(FormulaTableTest, ResolvesTheDataRowsOfAColumn) {
  const TableCase& c = GetParam();
  formula_test::FormulaTestWorkbook book;
  book.AddSheet("Sheet1");
  // Column names go with the range from left to right, so for B2:D10 "Units" is the second column,
  // C, and "Price" is D.
  book.AddTable("Sales", c.sheet, c.range, c.header, c.totals, {"Region", "Units", "Price"});
  // The last argument sets this table apart: its column reference resolves to null, while an
  // unknown table such as Other gives "#REF!".
  book.AddTable("Pivot1", c.sheet, "A1:B5", 1, 0, {"Units"}, 1);
  book.SetWorkbookXml(std::string("<workbook><definedNames><definedName name=\"N\">") + c.text +
                      "</definedName></definedNames></workbook>");
  ASSERT_EQ(book.InitEvaluator(), 1);
  // An unresolved name is checked twice, by the query and by evaluating a formula that uses it,
  // because it must not pass for an error value. All other cases compare the text the name
  // resolved to.
  if (std::strcmp(c.resolved, "(unresolved)") == 0) {
    EXPECT_TRUE(book.Evaluator().IsUnresolvedName(&book, "N")) << c.text;
    EXPECT_EQ(formula_test::EvaluateAt(&book, "N"), "unresolved");
  } else {
    EXPECT_EQ(TextOrNull(book.Evaluator().FindDefinedName(&book, "N")), c.resolved) << c.text;
  }
}

// Edge cases: B:D has no row numbers, so the whole column is returned even with a header. B2:D3
// less header and totals has no data rows left and gives "#REF!" behind the sheet name. Names with
// a space or apostrophe are quoted, and the apostrophe is doubled.
const TableCase kTableCases[] = {
    {"Q1 Data", "B2:D10", 1, 0, "Sales[Units]", "'Q1 Data'!$C$3:$C$10"},
    {"Q1 Data", "B2:D10", 1, 1, "Sales[Units]", "'Q1 Data'!$C$3:$C$9"},
    {"Data", "B2:D10", 0, 0, "Sales[Price]", "Data!$D$2:$D$10"},
    {"Data", "B2:D10", 1, 0, "Sales[Cost]", "#REF!"},
    {"Data", "B2:D10", 1, 0, "Other[Units]", "#REF!"},
    {"Data", "B:D", 1, 0, "Sales[Units]", "Data!$C:$C"},
    {"It's", "B2:D3", 1, 1, "Sales[Units]", "'It''s'!#REF!"},
    {"Data", "B2:D10", 1, 0, "Pivot1[Units]", "(null)"},
    {"Data", "B2:D10", 1, 0, "Sales[[#This Row],[Units]]", "(unresolved)"},
    {"Data", "B2:D10", 1, 0, "SUM(Sales[Units])", "(unresolved)"},
    {"Data", "B2:D10", 1, 0, "[1]Sheet1!$A$1", "(unresolved)"},
    {"Data", "B2:D10", 1, 0, "[Units]", "(unresolved)"},
};
INSTANTIATE_TEST_SUITE_P(Tables, FormulaTableTest, ValuesIn(kTableCases));

class FormulaLookupTest : public Test {
 protected:
  void SetUp() override {
    book_.AddSheet("Sheet1");
    ASSERT_EQ(book_.InitEvaluator(), 1);
  }
  formula_test::FormulaTestWorkbook book_;
};

TEST_F(FormulaLookupTest, FunctionNamesHaveTheirCatalogueIds) {
  // An id of 0 means not found. Matching is exact: lower case fails, the "_xlfn." prefix is not
  // stripped here, and dotted and plain spellings have ids of their own, such as BETADIST 33 and
  // BETA.DIST 34.
  const std::pair<const char*, int> cases[] = {
      {"ABS", 2},          {"abs", 0},        {"AND", 13},        {"AGGREGATE", 9},  {"ADDRESS", 10},
      {"BETADIST", 33},    {"BETA.DIST", 34}, {"FALSE", 157},     {"F.DIST", 158},   {"MINIFS", 286},
      {"MINA", 287},       {"SUM", 415},      {"sum", 0},         {"WEEKDAY", 466},  {"ZTEST", 481},
      {"Z.TEST", 480},     {"CONCAT", 70},    {"_xlfn.CONCAT", 0}, {"REPT", 371},    {"CUBEMEMBERPROPERTY", 100},
      {"PERCENTRANK.EXC", 335}, {"PERCENTRANK.INC", 336}, {"PERCENTRANK", 337}, {"ISTHAIDIGIT", 0},
      {"TRUE", 447},       {"COUNTIF", 84},   {"SEARCH", 383},
  };
  for (const auto& c : cases) EXPECT_EQ(book_.Evaluator().LookupFunction(&book_, c.first), c.second) << c.first;
  // ZTEST has id 481 while the table holds 480 entries, so the size must not be used as the
  // highest id.
  EXPECT_EQ(book_.Evaluator().functionIds.size(), 480u);
  EXPECT_EQ(book_.Evaluator().GetFunctionID(&book_, nullptr), 0);
}

TEST_F(FormulaLookupTest, OperatorAndErrorTables) {
  auto& ev = book_.Evaluator();
  EXPECT_EQ(ev.GetOperatorID(&book_, ""), 0);
  EXPECT_EQ(ev.GetOperatorID(&book_, ">="), 14);
  // "-x" and "-" are separate keys, so the caller has to choose the key by the role of the minus
  // sign.
  EXPECT_EQ(ev.GetOperatorID(&book_, "-x"), 4);
  EXPECT_EQ(ev.GetOperatorID(&book_, "-"), 10);
  EXPECT_EQ(ev.GetOperatorID(&book_, "intersect"), 3);
  EXPECT_EQ(ev.LookupErrorName(&book_, "#N/A"), 1);
  EXPECT_EQ(ev.LookupErrorName(&book_, "#NULL!"), 7);
  EXPECT_EQ(ev.LookupErrorName(&book_, "#N/A!"), 0);
  EXPECT_EQ(ev.GetErrorID(&book_, ""), 0);
  EXPECT_EQ(ev.operatorIds.size(), 17u);
  EXPECT_EQ(ev.errorIds.size(), 7u);
  EXPECT_EQ(ev.operatorRank[6].associativity, 2);
  // Slot 0 belongs to no operator and has precedence -1. With 17 operators the last slot is 17, so
  // the rank table needs 18 slots.
  EXPECT_EQ(ev.operatorRank[0].precedence, -1);
  EXPECT_EQ(ev.operatorRank[17].precedence, 7);
}

}  // namespace
