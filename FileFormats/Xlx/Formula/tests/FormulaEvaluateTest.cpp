// Formula texts evaluated on the standard sheet: tokenizer, ordering,
// operators, references, names and function dispatch, one table row each.
#include <gtest/gtest.h>

#include "FormulaTestSupport.h"
#include "vkkrn_memory.h"

using namespace testing;

namespace {

// Each table row is a formula text, evaluated as if it stood in a cell of the standard sheet and
// compared with a short text form of its outcome. One parameterised test runs all the tables,
// which follow the path of a formula: splitting the text, ordering the operators, applying them,
// resolving references and names, and calling functions. A new case is therefore a new row, and a
// wrong answer shows up with its formula in the failure message.
struct EvaluateCase {
  const char* formula;
  // The prefixes n:, b:, s: and e: stand for number, boolean, text and error value. An error value
  // is a successful evaluation with an error as its result; status: means that the evaluation
  // itself did not succeed, as for the malformed 1+ or for a name that leads back to itself.
  const char* expected;
  // The cell the formula is taken to stand in; null means H1. It matters where relative names are
  // resolved.
  const char* cell;
};

using FormulaEvaluateTest = formula_test::StandardBookTest<TestWithParam<EvaluateCase>>;

// The fixture supplies the workbook, so rows can rely on the standard values and not on what
// another row computed.
TEST_P(FormulaEvaluateTest, GivesTheExpectedValue) {
  const EvaluateCase& c = GetParam();
  EXPECT_EQ(formula_test::EvaluateAt(&book_, c.formula, c.cell ? c.cell : "H1"), c.expected) << c.formula;
}

// Rows come in near pairs that a change to the scanner easily confuses. E5 is a cell but 1E5 a
// number; the minus belongs to the number in 1E-3 and subtracts in A1-3, giving -2. The slash of
// #N/A does not divide. A blank between operands is the intersection operator, so 1 2 is an error
// value, not a malformed text. Quoted 123 converts for the sum, while quoted 1-2 stays text
// because the number ends before the text does.
const EvaluateCase kScanCases[] = {
    {"1 + 2", "n:3", nullptr},
    {"A1:B2 B2:C3", "n:20", nullptr},
    {"(A1 )", "n:1", nullptr},
    {"--1", "n:1", nullptr},
    {"---1", "n:-1", nullptr},
    {"+-1", "n:-1", nullptr},
    {"*2", "status:-13", nullptr},
    {"1+%", "status:-13", nullptr},
    {"5%-1", "n:-0.95", nullptr},
    {"2^3^2", "n:512", nullptr},
    {"\"123\"+1", "n:124", nullptr},
    {"\"true\"", "b:TRUE", nullptr},
    {"\"\"", "s:", nullptr},
    {"\"a\"\"b\"", "s:a\"b", nullptr},
    {"E5", "empty", nullptr},
    {"1E5", "n:100000", nullptr},
    {".", "e:#NAME?", nullptr},
    {"SUM", "e:#NAME?", nullptr},
    {"#REF!", "e:#REF!", nullptr},
    {"'My Sheet'!A1", "unresolved", nullptr},
    {"(1,2)", "status:-13", nullptr},
    {")", "status:-13", nullptr},
    {"SUM(1,2", "status:-13", nullptr},
    {"(1", "status:-13", nullptr},
    {"NOSUCHFUNC(1)", "status:-13", nullptr},
    {"HLOOKUP(1,A1:B2,2)", "unresolved", nullptr},
    {"_xlfn.CONCAT(1,2)", "unresolved", nullptr},
    {"_xlfn.(1)", "status:-13", nullptr},
    {"_xlfn.", "e:#NAME?", nullptr},
    {"1 2", "e:#VALUE!", nullptr},
    {"\"a\" \"b\"", "status:0", nullptr},
    {"A1 (B1)", "e:#NULL!", nullptr},
    {"1 2 3 +", "status:-13", nullptr},
    {"\"abc", "status:-13", nullptr},
    {"'abc", "status:-13", nullptr},
    {"", "none", nullptr},
    {"-", "status:-13", nullptr},
    // A number is a number only when all of it is read.
    {"\"-\"", "s:-", nullptr},
    {"\"1-2\"", "s:1-2", nullptr},
    {"\"2024-01-31\"", "s:2024-01-31", nullptr},
    {"\"1,5\"", "s:1,5", nullptr},
    // The sign of an exponent belongs to the number.
    {"1E-3", "n:0.001", nullptr},
    {"2.5E+3", "n:2500", nullptr},
    {"1e-3*2", "n:0.002", nullptr},
    {"A1-3", "n:-2", nullptr},
    {"B1E-1", "e:#NAME?", nullptr},
    // Error literals holding "/" are one operand.
    {"#DIV/0!", "e:#DIV/0!", nullptr},
    {"#N/A", "e:#N/A", nullptr},
    {"#N/A&\"x\"", "e:#N/A", nullptr},
    {"#NULL!", "e:#NULL!", nullptr},
};
// The tables share one suite, so each instantiation needs its own prefix for the test names to
// stay distinct.
INSTANTIATE_TEST_SUITE_P(Scan, FormulaEvaluateTest, ValuesIn(kScanCases));

// The minus sign binds tighter than the power: -2^2 is (-2)^2 = 4. Equal operators group from the
// left, so 8/4/2 is 1 and not 4; the power is the exception, 2^3^2 being 2^9 = 512 in the scan
// rows. Joining comes after adding: 1&2+3 joins 1 and 5 to the text 15. Comparisons come last and
// chain from the left, so 1<2=TRUE compares TRUE with TRUE.
const EvaluateCase kOrderCases[] = {
    {"1+2*3", "n:7", nullptr},       {"(1+2)*3", "n:9", nullptr}, {"8/2/2", "n:2", nullptr},
    {"8/4/2", "n:1", nullptr},       {"-2^2", "n:4", nullptr},    {"50%*2", "n:1", nullptr},
    {"-5%", "n:-0.05", nullptr},     {"1<2=TRUE", "b:TRUE", nullptr}, {"(-)", "status:-13", nullptr},
    {"1+", "status:-13", nullptr},   {"2*-3", "n:-6", nullptr},   {"((((2))))*(3)", "n:6", nullptr},
    {"()", "status:-13", nullptr},   {"1&2+3", "s:15", nullptr},  {"2*3^2", "n:18", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Order, FormulaEvaluateTest, ValuesIn(kOrderCases));

// Comparisons across kinds put numbers below text and text below booleans, yet TRUE=1 holds. Text
// compares without regard to case. The empty D1 equals both 0 and empty text, adds as 0, and stays
// empty under a minus sign. A result too large for a double becomes #NUM!, never infinity. Text in
// a cell is not converted: C2 holds the text 1 and C2+1 fails, unlike a quoted number in the
// formula. Joined numbers keep 15 significant digits, as 1/3 shows.
const EvaluateCase kOperatorCases[] = {
    {"1/0", "e:#DIV/0!", nullptr},
    {"#N/A+1", "e:#N/A", nullptr},
    {"1+#N/A", "e:#N/A", nullptr},
    {"1+E1", "e:#N/A", nullptr},
    {"B3+1", "e:#VALUE!", nullptr},
    {"C2+1", "e:#VALUE!", nullptr},
    {"TRUE+TRUE", "n:2", nullptr},
    {"D1+1", "n:1", nullptr},
    {"2^0.5", "n:1.4142135623731", nullptr},
    {"(-8)^(1/3)", "e:#NUM!", nullptr},
    {"1E308*10", "e:#NUM!", nullptr},
    {"-1E308-1E308", "e:#NUM!", nullptr},
    {"\"a\"&1", "s:a1", nullptr},
    {"\"a\"&1.5", "s:a1.5", nullptr},
    {"\"a\"&TRUE", "s:aTRUE", nullptr},
    {"1&2", "s:12", nullptr},
    {"\"a\"&D1", "s:a", nullptr},
    {"\"a\"&3E9", "s:a3000000000", nullptr},
    {"\"a\"&1E12", "s:a1000000000000", nullptr},
    {"\"a\"&-2.25E13", "s:a-22500000000000", nullptr},
    {"\"a\"&1/3", "s:a0.333333333333333", nullptr},
    {"\"a\"&1E20", "s:a1E+20", nullptr},
    {"\"ABC\"=\"abc\"", "b:TRUE", nullptr},
    {"\"abc\"<\"abcd\"", "b:TRUE", nullptr},
    {"\"b\">\"a\"", "b:TRUE", nullptr},
    {"\"ab\">\"z\"", "b:FALSE", nullptr},
    {"\"B\"<\"a\"", "b:FALSE", nullptr},
    {"B3>=\"ABC\"", "b:TRUE", nullptr},
    {"1<\"a\"", "b:TRUE", nullptr},
    {"\"a\"<1", "b:FALSE", nullptr},
    {"TRUE>\"a\"", "b:TRUE", nullptr},
    {"D1=\"x\"", "b:FALSE", nullptr},
    {"D1=0", "b:TRUE", nullptr},
    {"D1=\"\"", "b:TRUE", nullptr},
    {"TRUE=1", "b:TRUE", nullptr},
    {"-TRUE", "n:-1", nullptr},
    {"50%", "n:0.5", nullptr},
    {"-\"a\"", "e:#VALUE!", nullptr},
    {"-D1", "empty", nullptr},
    {"-E1", "e:#N/A", nullptr},
    {"A1:A2+1", "e:#VALUE!", nullptr},
    {"\"x\"&A1:A2", "e:#VALUE!", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Operators, FormulaEvaluateTest, ValuesIn(kOperatorCases));

// An intersection of one cell reads as its value: A1:B2 and B2:C3 share B2, hence 20. A larger one
// stays a range, and none gives #NULL!. XFD1048576 is the last cell of a sheet; positions past it
// read as empty, while A0 is taken for a name. RelB1 means one column to the right, so from C5 it
// reads D5 = 77. SUM(RelColumn) starts at the formula's own cell: 10+20 from B1, 2+3 from A2.
const EvaluateCase kReferenceCases[] = {
    {"A1:B2 C1:D2", "e:#NULL!", nullptr},
    {"A1:C3 B2:D4", "range", nullptr},
    {"A1:C3 B2", "n:20", nullptr},
    {"B2 A1:C3", "n:20", nullptr},
    {"A1:B2 B2:C3", "n:20", nullptr},
    {"1 A1", "e:#VALUE!", nullptr},
    {"A1:B2 D1:E2", "e:#NULL!", nullptr},
    {"A1 A1", "n:1", nullptr},
    {"A1 B1", "e:#NULL!", nullptr},
    {"A:A A2", "n:2", nullptr},
    {"A:B B1:C1", "n:10", nullptr},
    {"$A$1+A$2+$A3", "n:6", nullptr},
    {"Sheet1!A2", "n:2", nullptr},
    {"'Q1 Data'!A1", "unresolved", nullptr},
    {"'Q1 Data'!A1:B2", "unresolved", nullptr},
    {"A1+'Q1 Data'!A1", "unresolved", nullptr},
    {"A:A", "range", nullptr},
    {"XFD1048576", "empty", nullptr},
    {"XFE1", "empty", nullptr},
    {"A1048577", "empty", nullptr},
    {"A0", "e:#NAME?", nullptr},
    {"Q1Data", "e:#NAME?", nullptr},
    {"B3", "s:abc", nullptr},
    {"C1", "b:TRUE", nullptr},
    {"E1", "e:#N/A", nullptr},
    // Names: relative parts are offsets from the formula cell.
    {"RelB1", "n:77", "C5"},
    {"AbsB1", "n:10", "C5"},
    {"Twice+1", "n:2", nullptr},
    {"SelfX", "status:2", nullptr},
    {"LoopA", "status:2", nullptr},
    {"1+LoopB", "status:2", nullptr},
    {"Embedded", "unresolved", nullptr},
    {"External+1", "unresolved", nullptr},
    {"ThisRow", "unresolved", nullptr},
    {"SalesUnits", "unresolved", nullptr},
    // A range reached through a name passes into functions as the range.
    {"SUM(AmountsA)", "n:6", nullptr},
    {"SUM(AmountsA)*10+SUM(AmountsA,A1)", "n:67", nullptr},
    {"MAX(AmountsA)+MIN(AmountsA)+AVERAGE(AmountsA)", "n:6", nullptr},
    {"MEDIAN(AmountsA,100)", "n:2.5", nullptr},
    {"SUM(RelColumn)", "n:30", "B1"},
    {"SUM(RelColumn)", "n:5", "A2"},
    {"SUM(OtherRange)", "unresolved", nullptr},
    {"AmountsA A2", "n:2", nullptr},
};
INSTANTIATE_TEST_SUITE_P(References, FormulaEvaluateTest, ValuesIn(kReferenceCases));

// A wrong number of arguments usually fails the whole formula, but AND() and OR() give an error
// value. DATE carries surplus months and days over: month 14 of 2023 is February 2024, and day 0
// of March 2024 is 29 February, 45351. An inexact lookup takes the largest key not above the
// sought one, so 2.5 finds 2 and returns 20. In a single row the one index of INDEX counts
// columns. The clock moves on, so NOW() is compared with a lower bound.
const EvaluateCase kDispatchCases[] = {
    {"TRUE()", "b:TRUE", nullptr},
    {"TRUE(,)", "status:-13", nullptr},
    {"FALSE()", "b:FALSE", nullptr},
    {"FALSE(1)", "status:-13", nullptr},
    {"NOW(1)", "status:-13", nullptr},
    {"NOW()>40000", "b:TRUE", nullptr},
    {"COUNTIF(A1:A5,1)", "n:0", nullptr},
    {"COUNTIF(A1:A5)", "status:-13", nullptr},
    {"INDEX(A1:A5,1)", "n:1", nullptr},
    {"MATCH(1,A1:A5)", "n:1", nullptr},
    {"SEARCH(\"a\",\"abc\")", "e:#VALUE!", nullptr},
    {"SEARCH(\"a\")", "status:-13", nullptr},
    {"FIND(\"a\",\"abc\")", "none", nullptr},
    {"IF(1,2)", "n:2", nullptr},
    {"VLOOKUP(1,A1:B2,2)", "n:10", nullptr},
    {"VLOOKUP(3,A1:B3,2,FALSE)", "s:abc", nullptr},
    {"VLOOKUP(2.5,A1:B3,2)", "n:20", nullptr},
    {"VLOOKUP(9,A1:B3,2,FALSE)", "e:#N/A", nullptr},
    {"VLOOKUP(1,A1:B3,3)", "e:#REF!", nullptr},
    {"VLOOKUP(1,A1:B3,0)", "e:#VALUE!", nullptr},
    {"VLOOKUP(E1,A1:B3,2)", "e:#N/A", nullptr},
    {"VLOOKUP(1,'Q1 Data'!A1:B2,2)", "unresolved", nullptr},
    {"VLOOKUP(1,A1:B2)", "status:-13", nullptr},
    {"INDEX(A1:B3,3,2)", "s:abc", nullptr},
    {"INDEX(A1:B3,4,1)", "e:#REF!", nullptr},
    {"INDEX(A1:C1,3)", "b:TRUE", nullptr},
    {"MATCH(\"ABC\",B1:B3,0)", "n:3", nullptr},
    {"MATCH(2.5,A1:A3)", "n:2", nullptr},
    {"MATCH(0,A1:A3)", "e:#N/A", nullptr},
    {"MATCH(2,A1:B3,0)", "e:#N/A", nullptr},
    {"DATE(2024,2,29)", "n:45351", nullptr},
    {"DATE(2023,14,1)", "n:45323", nullptr},
    {"DATE(2024,3,0)", "n:45351", nullptr},
    {"DATE(1900,3,1)", "n:61", nullptr},
    {"DATE(-1,1,1)", "e:#NUM!", nullptr},
    {"DATE(10000,1,1)", "e:#NUM!", nullptr},
    {"YEAR(45351)", "n:2024", nullptr},
    {"YEAR(-1)", "e:#NUM!", nullptr},
    {"IF(1)", "status:-13", nullptr},
    {"AND()", "e:#VALUE!", nullptr},
    {"OR()", "e:#VALUE!", nullptr},
    {"NOT(TRUE(),1)", "status:-13", nullptr},
    {"TRUE()+1", "n:2", nullptr},
    {"(TRUE())", "b:TRUE", nullptr},
    {"TRUE()TRUE()", "status:-13", nullptr},
    {"1(2)", "status:-13", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Dispatch, FormulaEvaluateTest, ValuesIn(kDispatchCases));

}  // namespace
