// The computed worksheet functions on the standard sheet, one table row per
// edge case; out-of-range numbers, the range walk, the clock functions and
// the conditional-format mode.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "FormulaTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace {

// The worksheet functions are checked in two ways. Table rows evaluate a formula text on the
// standard sheet and compare the described result, as for the evaluator tests. The remaining tests
// need more than a text: they compare with the system clock, switch the evaluator's mode, hand
// arguments straight to a function, or build their own sheet to watch how ranges are walked. Mode,
// origin and visit chain belong to the evaluator and last beyond a call, so a test that changes
// them restores them before the next evaluation.
struct FunctionCase {
  const char* formula;
  const char* expected;
  // Null stands for H1. COLUMN() and ROW() without an argument answer from this cell: C5 gives 3
  // and 5.
  const char* cell;
};

using FormulaFunctionTest = formula_test::StandardBookTest<TestWithParam<FunctionCase>>;

TEST_P(FormulaFunctionTest, GivesTheExpectedValue) {
  const FunctionCase& c = GetParam();
  EXPECT_EQ(formula_test::EvaluateAt(&book_, c.formula, c.cell ? c.cell : "H1"), c.expected) << c.formula;
}

// Standard sheet: A1=1 A2=2 A3=3 B1=10 B2=20 B3="abc" C1=TRUE C2="1" D5=77
// E1=#N/A; F1 and everything below row 5 is empty.
const FunctionCase kLogicalCases[] = {
    {"AND(TRUE,)", "b:FALSE", nullptr},
    {"OR(FALSE,)", "b:FALSE", nullptr},
    {"AND(1,\"x\")", "unresolved", nullptr},
    {"AND(A1:A3)", "e:#VALUE!", nullptr},
    {"AND(A1:A3,1)", "b:TRUE", nullptr},
    {"OR(1,\"x\")", "b:TRUE", nullptr},
    {"OR(0,\"x\")", "e:#VALUE!", nullptr},
    {"OR(\"TRUE\")", "b:TRUE", nullptr},
    {"OR(\"yes\")", "e:#VALUE!", nullptr},
    {"OR(E1,1)", "e:#VALUE!", nullptr},
    {"NOT(0)", "b:TRUE", nullptr},
    {"NOT(2)", "b:FALSE", nullptr},
    {"NOT(\"x\")", "e:#VALUE!", nullptr},
    {"NOT(A1:A2)", "b:TRUE", nullptr},
    {"NOT(F1)", "b:FALSE", nullptr},
    {"IF(1,\"a\")", "s:a", nullptr},
    {"IF(0,\"a\")", "b:FALSE", nullptr},
    {"IF(0,\"a\",F1)", "n:0", nullptr},
    {"IF(1,#N/A)", "e:#VALUE!", nullptr},
    {"IF(\"TRUE\",1,2)", "n:1", nullptr},
    {"IF(\"yes\",1,2)", "e:#VALUE!", nullptr},
    {"IF(A1:A2,1,2)", "e:#VALUE!", nullptr},
    {"IF(C1,B3)", "s:abc", nullptr},
    {"IFERROR(1/0,\"x\")", "s:x", nullptr},
    {"IFERROR(1/0,1/0)", "e:#VALUE!", nullptr},
    {"IFERROR(E1,A2)", "n:2", nullptr},
    {"IFERROR(A1:A2,7)", "n:7", nullptr},
    {"IFERROR(C1,7)", "b:TRUE", nullptr},
    {"ISERR(#N/A)", "b:FALSE", nullptr},
    {"ISERR(1/0)", "b:TRUE", nullptr},
    {"ISERR(\"#DIV/0!\")", "b:TRUE", nullptr},
    {"ISERR(\"#N/A\")", "b:FALSE", nullptr},
    {"ISERR(\"\")", "b:FALSE", nullptr},
    {"ISERROR(\"#N/A\")", "b:TRUE", nullptr},
    {"ISERROR(\"abc\")", "b:FALSE", nullptr},
    {"ISERROR(E1)", "b:TRUE", nullptr},
    {"ISERROR(F1)", "b:FALSE", nullptr},
    {"LEFT(\"abc\")", "s:a", nullptr},
    {"LEFT(\"abc\",5)", "s:abc", nullptr},
    {"LEFT(\"abc\",0)", "s:", nullptr},
    {"LEFT(1.5,3)", "s:1.5", nullptr},
    {"LEFT(TRUE,2)", "s:TR", nullptr},
    {"LEFT(F1)", "status:-13", nullptr},
    {"LEFT(\"abc\",-1)", "e:#VALUE!", nullptr},
    {"LEFT(\"abc\",1E300)", "s:abc", nullptr},
    {"LEFT(E1,2)", "e:#N/A", nullptr},
    {"LEFT(1E300,4)", "s:1000", nullptr},
    {"LEFT(-1E308,3)", "s:-10", nullptr},
    {"CONCATENATE(\"a\",1,TRUE)", "s:a1TRUE", nullptr},
    {"CONCATENATE(2.5)", "n:2.5", nullptr},
    {"CONCATENATE(F1)", "status:-13", nullptr},
    {"CONCATENATE()", "status:-13", nullptr},
    {"CONCATENATE(E1,\"a\")", "e:#VALUE!", nullptr},
    {"CONCATENATE(B3,A1,C1)", "s:abc1TRUE", nullptr},
    {"COLUMN()", "n:3", "C5"},
    {"ROW()", "n:5", "C5"},
    {"ROW(D5)", "n:5", "C9"},
    {"ROW(B7)", "n:5", "C5"},
    {"COLUMN(B3)", "n:2", nullptr},
    {"COLUMN(A1:B2)", "e:#VALUE!", nullptr},
};
// In the rows above, OR(1,"x") is TRUE but OR(0,"x") has to look at the text and fails. An
// argument left out counts as FALSE, so AND(TRUE,) is FALSE. ISERR leaves out #N/A and ISERROR
// does not; both also accept a text that spells an error. LEFT works on the number written out in
// full, so 1E300 begins with 1000.
INSTANTIATE_TEST_SUITE_P(Logical, FormulaFunctionTest, ValuesIn(kLogicalCases));

// Inside a range, text and booleans are skipped: A1:B3 sums to 1+2+3+10+20 = 36 past the abc, and
// C1:C2 to 0. Given directly, TRUE counts as 1 and a text fails. EVEN and ODD round away from
// zero, INT downwards. MOD takes the sign of the divisor: -7 modulo 3 is -7+9 = 2. The rows around
// 3E9 and 1E308 would break if a value passed through a 32-bit or 64-bit integer.
const FunctionCase kArithmeticCases[] = {
    {"SUM(1,TRUE)", "n:2", nullptr},
    {"SUM(1,B3)", "e:#VALUE!", nullptr},
    {"SUM(A1:B3)", "n:36", nullptr},
    {"SUM(A1,E1)", "e:#VALUE!", nullptr},
    {"SUM(D1:E5)", "e:#VALUE!", nullptr},
    {"SUM(A:A)", "n:6", nullptr},
    {"SUM(C1:C2)", "n:0", nullptr},
    {"SUM(NOT(0),1<2)", "n:2", nullptr},
    {"AVERAGE(F1:F3)", "n:0", nullptr},
    {"AVERAGE(A1:A3,B1)", "n:4", nullptr},
    {"MAX(B3:B4)", "n:0", nullptr},
    {"MEDIAN(4,1,3,2)", "n:2.5", nullptr},
    {"MEDIAN(A1:B2)", "n:6", nullptr},
    {"MIN(A1:B2,-3)", "n:-3", nullptr},
    {"MAX(A1:D5)", "n:77", nullptr},
    {"SUM(A3:A1)", "n:6", nullptr},
    {"SUM('Q1 Data'!A1:A3)", "unresolved", nullptr},
    {"EVEN(-0.5)", "n:-2", nullptr},
    {"EVEN(1.5)", "n:2", nullptr},
    {"EVEN(3)", "n:4", nullptr},
    {"EVEN(-1)", "n:-2", nullptr},
    {"ODD(0)", "n:1", nullptr},
    {"ODD(1)", "n:1", nullptr},
    {"ODD(2)", "n:3", nullptr},
    {"ODD(-2.5)", "n:-3", nullptr},
    {"EVEN(3E9+1)", "n:3000000002", nullptr},
    {"ODD(3E9)", "n:3000000001", nullptr},
    {"EVEN(1E308)", "n:1e+308", nullptr},
    {"ODD(-1E308)", "n:-1e+308", nullptr},
    {"EVEN(-0)", "n:0", nullptr},
    {"EVEN(\"x\")", "e:#VALUE!", nullptr},
    {"INT(-0.5)", "n:-1", nullptr},
    {"INT(2^31)", "n:2147483648", nullptr},
    {"INT(3E9)", "n:3000000000", nullptr},
    {"INT(-3E9-0.5)", "n:-3000000001", nullptr},
    {"INT(1E308)", "n:1e+308", nullptr},
    {"INT(-1E308)", "n:-1e+308", nullptr},
    {"INT(-0)", "n:0", nullptr},
    {"INT(C1)", "n:1", nullptr},
    {"INT(A1:A2)", "e:#VALUE!", nullptr},
    {"MOD(5,0)", "e:#DIV/0!", nullptr},
    {"MOD(5,F1)", "e:#DIV/0!", nullptr},
    {"MOD(F1,5)", "n:0", nullptr},
    {"MOD(B3,2)", "e:#VALUE!", nullptr},
    {"MOD(-7,3)", "n:2", nullptr},
    {"MOD(7,-3)", "n:-2", nullptr},
    {"MOD(1E10,3)", "n:1", nullptr},
    {"MOD(-1E10,7)", "n:3", nullptr},
    {"MOD(1E308,3)", "n:2", nullptr},
    {"MOD(-0,3)", "n:0", nullptr},
    {"MOD(7.5,2)", "n:1.5", nullptr},
    {"MOD(C1,2)", "n:1", nullptr},
    {"MOD(5,E1)", "e:#VALUE!", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, FormulaFunctionTest, ValuesIn(kArithmeticCases));

// Serials: 43845 15 Jan 2020, 44265 10 Mar 2021, 44185 20 Dec 2020, 44206
// 10 Jan 2021, 61 1 Mar 1900.
const FunctionCase kDateCases[] = {
    {"DATEDIF(43845,44265,\"Y\")", "n:1", nullptr},
    {"DATEDIF(43845,44265,\"M\")", "n:13", nullptr},
    {"DATEDIF(43845,44265,\"D\")", "n:420", nullptr},
    {"DATEDIF(43845,44265,\"MD\")", "n:23", nullptr},
    {"DATEDIF(43845,44265,\"YM\")", "n:1", nullptr},
    {"DATEDIF(43845,44265,\"YD\")", "n:54", nullptr},
    {"DATEDIF(43845,44265,\"y\")", "n:1", nullptr},
    {"DATEDIF(44185,44206,\"M\")", "n:0", nullptr},
    {"DATEDIF(44185,44206,\"MD\")", "n:21", nullptr},
    {"DATEDIF(43845,44265,\"W\")", "e:#NUM!", nullptr},
    {"DATEDIF(43845,44265,5)", "e:#NUM!", nullptr},
    {"DATEDIF(43845,44265,A1:A2)", "e:#VALUE!", nullptr},
    {"DATEDIF(44265,43845,\"D\")", "e:#NUM!", nullptr},
    {"DATEDIF(B3,44265,\"D\")", "e:#VALUE!", nullptr},
    {"DATEDIF(E1,44265,\"D\")", "e:#VALUE!", nullptr},
    {"DATEDIF(61,43845,\"Y\")", "n:119", nullptr},
    {"DATEDIF(-1E308,1,\"D\")", "e:#NUM!", nullptr},
    {"DATEDIF(1,1E308,\"M\")", "e:#NUM!", nullptr},
    {"DATEDIF(1,3E9,\"YD\")", "e:#NUM!", nullptr},
    {"DATEDIF(-0,61,\"D\")", "n:61", nullptr},
    {"WEEKDAY(1)", "n:1", nullptr},
    {"WEEKDAY(7)", "n:7", nullptr},
    {"WEEKDAY(8,2)", "n:7", nullptr},
    {"WEEKDAY(8,3)", "n:6", nullptr},
    {"WEEKDAY(8,0)", "e:#NUM!", nullptr},
    {"WEEKDAY(8,\"x\")", "e:#VALUE!", nullptr},
    {"WEEKDAY(8,F1)", "e:#NUM!", nullptr},
    {"WEEKDAY(F1)", "status:-13", nullptr},
    {"WEEKDAY(43845,12)", "n:2", nullptr},
    {"WEEKDAY(43845,16)", "n:5", nullptr},
    {"WEEKDAY(43845,18)", "e:#NUM!", nullptr},
    {"WEEKDAY(1E308)", "e:#NUM!", nullptr},
    {"WEEKDAY(-1E308,2)", "e:#NUM!", nullptr},
    {"WEEKDAY(3E9)", "e:#NUM!", nullptr},
    {"WEEKDAY(-0)", "n:7", nullptr},
    {"WEEKDAY(-1,2)", "e:#NUM!", nullptr},
    {"WEEKDAY(8,1E308)", "e:#NUM!", nullptr},
    {"TODAY(1)", "status:-13", nullptr},
};
// From 15 January 2020 to 10 March 2021 there are 13 full months, so YM leaves 1. MD counts from
// 15 February to 10 March, 13+10 = 23 days, and YD from 15 January to 10 March, 16+28+10 = 54.
// Serial 8 is a Sunday: 7 when the week starts on Monday, and 6 when that count starts at 0.
// Serials too large for a date must give #NUM! before they are converted to an integer.
INSTANTIATE_TEST_SUITE_P(Dates, FormulaFunctionTest, ValuesIn(kDateCases));

// Takes the number back out of the described result by skipping the two characters of its prefix.
// Another kind of result marks the test as failed but does not stop it; atof then reads whatever
// follows.
double NumberOf(formula_test::FormulaTestWorkbook* book, const std::string& formula) {
  std::string text = formula_test::EvaluateAt(book, formula);
  EXPECT_EQ(text.compare(0, 2, "n:"), 0) << formula << " " << text;
  return std::atof(text.c_str() + 2);
}

TEST_F(FormulaFunctionTest, TodayIsTheLocalDateAndNowTheClock) {
  // The clock is read on both sides of the calls, because the evaluator reads it at some moment in
  // between.
  std::time_t before = std::time(nullptr);
  double now = NumberOf(&book_, "NOW()");
  double today = NumberOf(&book_, "TODAY()");
  std::time_t after = std::time(nullptr);
  struct tm local;
  ASSERT_NE(localtime_r(&before, &local), nullptr);
  // Days from 1 January 1900 (serial 1) by the library's own calendar.
  struct tm base = {};
  base.tm_year = 0;
  base.tm_mday = 1;
  // Both dates are set to noon, so an hour gained or lost to summer time cannot move either to
  // another day.
  base.tm_hour = 12;
  struct tm day = local;
  day.tm_hour = 12;
  day.tm_min = day.tm_sec = 0;
  // A negative value lets mktime find out for itself whether summer time applies on that date.
  day.tm_isdst = base.tm_isdst = -1;
  // Rounding removes the hour by which the two noons may differ. For 1 March 1900 this would give
  // 59, and the 2 added below makes it serial 61.
  double days = std::round(std::difftime(std::mktime(&day), std::mktime(&base)) / 86400.0);
  // Serial 61 is 1 March 1900: one more than the days from 1 January 1900.
  double expected = days + 2;
  if (after / 86400 == before / 86400) {
    EXPECT_EQ(today, expected);
  }
  double seconds = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
  // Two seconds of slack, plus the time that passed between the two clock readings, all as
  // fractions of a day.
  EXPECT_NEAR(now, expected + seconds, 2.0 / 86400.0 + double(after - before) / 86400.0);
  EXPECT_EQ(std::floor(now), today);
}

// The serial is built from the year, the day of the year and the time. Month and day of the month
// stay at zero here, even for 1 March, so the date cannot come from them.
TEST_F(FormulaFunctionTest, TimeToSerialCountsTheDateSystemsLeapDay) {
  struct tm t = {};
  t.tm_year = 100;  // 1 January 2000
  EXPECT_EQ(VuviVodurezeduzov::FormulaEvaluator::TimeToSerial(t), 36526.0);
  t.tm_year = 0;
  // Days of the year count from 0, so 31+28 = 59 is 1 March. The serial is 61 and not 60 because
  // the date system has a 29 February 1900.
  t.tm_yday = 59;  // 1 March 1900
  EXPECT_EQ(VuviVodurezeduzov::FormulaEvaluator::TimeToSerial(t), 61.0);
  t.tm_hour = 18;
  // 18 hours are three quarters of a day.
  EXPECT_DOUBLE_EQ(VuviVodurezeduzov::FormulaEvaluator::TimeToSerial(t), 61.75);
}

TEST_F(FormulaFunctionTest, RandLiesBetweenZeroAndOne) {
  // The draws cannot be predicted, so just their range is checked, with both ends allowed.
  for (int i = 0; i < 50; ++i) {
    double r = NumberOf(&book_, "RAND()");
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
  }
}

TEST_F(FormulaFunctionTest, UnresolvedArgumentsFollowTheMode) {
  // An unresolved argument: "#VALUE!" in a cell formula, the unresolved
  // value in a conditional-format rule. AND is the other way round.
  struct ModeCase {
    const char* formula;
    const char* cell;
    const char* rule;
  };
  const ModeCase cases[] = {
      {"SUM(UnknownName,1)", "e:#VALUE!", "unresolved"},
      {"NOT(UnknownName)", "e:#VALUE!", "unresolved"},
      {"INT(UnknownName)", "e:#VALUE!", "unresolved"},
      {"AND(1,\"x\")", "unresolved", "e:#VALUE!"},
      {"AND(1,E1)", "unresolved", "e:#VALUE!"},
      {"DATEDIF(E1,5,\"D\")", "e:#VALUE!", "unresolved"},
  };
  auto& ev = book_.Evaluator();
  // Names listed here evaluate to the unresolved value instead of a name error.
  ev.unresolvedNames.insert("UnknownName");
  for (const ModeCase& c : cases) {
    // Replayed calls get the unresolved value before the function runs; the
    // text evaluation hands it to the function.
    std::string plain = formula_test::EvaluateAt(&book_, c.formula);
    // A value of 1 selects the behaviour of conditional-format rules. It stays set until changed,
    // so it goes back to 0 before the next row asks for the plain result.
    ev.shiftMode = 1;
    std::string rule = formula_test::EvaluateAt(&book_, c.formula);
    ev.shiftMode = 0;
    // The plain result is compared for rows without the unknown name. What a function itself
    // answers to an unresolved argument is checked by the next test, which calls it directly.
    if (std::string(c.formula).find("UnknownName") == std::string::npos) {
      EXPECT_EQ(plain, c.cell) << c.formula;
    }
    EXPECT_EQ(rule, c.rule) << c.formula;
  }
}

// CallFunction is given a ready argument record, so no text is parsed and the function is certain
// to see the unresolved value itself.
TEST_F(FormulaFunctionTest, AnUnresolvedArgumentHandedToAFunction) {
  using F = VuviVodurezeduzov::FormulaEvaluator::ExcelFunction;
  struct DirectCase {
    uint16_t id;
    int arguments;  // the unresolved one first, then numbers 1
    const char* cell;
    const char* rule;
  };
  // ISERROR and ISERR count the unresolved value as an error in a cell, and IFERROR therefore
  // returns its second argument, the number 1. DATEDIF gives #NUM! in both modes: its third
  // argument is the number 1, which is no unit.
  const DirectCase cases[] = {
      {F::kSum, 2, "e:#VALUE!", "unresolved"},     {F::kNot, 1, "e:#VALUE!", "unresolved"},
      {F::kInt, 1, "e:#VALUE!", "unresolved"},     {F::kMod, 2, "e:#VALUE!", "unresolved"},
      {F::kIf, 2, "e:#VALUE!", "unresolved"},      {F::kOr, 2, "e:#VALUE!", "unresolved"},
      {F::kAnd, 2, "unresolved", "e:#VALUE!"},     {F::kIsError, 1, "b:TRUE", "unresolved"},
      {F::kIsErr, 1, "b:TRUE", "unresolved"},      {F::kIfError, 2, "n:1", "unresolved"},
      {F::kDateDif, 3, "e:#NUM!", "e:#NUM!"},      {F::kEven, 1, "e:#VALUE!", "unresolved"},
      {F::kConcatenate, 2, "e:#VALUE!", "unresolved"},
  };
  auto& ev = book_.Evaluator();
  for (const DirectCase& c : cases) {
    for (int mode = 0; mode < 2; ++mode) {
      FormulaArgs record;
      record.functionId = c.id;
      for (int i = 0; i < c.arguments; ++i) {
        record.args.values.emplace_back();
        // The value is reset before its kind is set, so that no other field is left undefined.
        FormulaValue_Reset(&record.args.values.back());
        record.args.values.back().kind = i == 0 ? kFormulaUnresolved : kFormulaNumber;
        record.args.values.back().number = 1;
        // The record keeps its own count beside the list, and the two have to agree.
        ++record.args.count;
      }
      FormulaValue result;
      FormulaValue_Reset(&result);
      ev.shiftMode = mode == 1 ? 1 : 0;
      int status = ev.CallFunction(&book_, &record, book_.CellAt("H1"), &result);
      ev.shiftMode = 0;
      EXPECT_EQ(formula_test::DescribeResult(status, result), mode ? c.rule : c.cell) << c.id << " mode " << mode;
      // An error result carries its name as text, so results other than plain texts need freeing
      // too.
      FormulaValue_FreeTexts(&result);
    }
  }
}

// Starts with one empty sheet; the tests choose where the cells lie, since that decides how a
// range is walked.
class FormulaRangeWalkTest : public Test {
 protected:
  void SetUp() override { book_.AddSheet("Sheet1"); }
  formula_test::FormulaTestWorkbook book_;
};

// The order matters: clamped first, A1:A2 lies above the first used row 3 and nothing would be
// left to shift. Shifted first by the five rows from B1 to B6, it becomes A6:A7 and sums to 6+7 =
// 13.
TEST_F(FormulaRangeWalkTest, ARelativeRangeIsShiftedBeforeItIsClamped) {
  // Cells start at row 3; «SUM(A1:A2)» written for B1 and replayed for B6
  // reads A6:A7.
  for (int r = 3; r <= 8; ++r) book_.SetNumber("A" + std::to_string(r), r);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  auto& ev = book_.Evaluator();
  // The origin is the cell the formula was written for, column 2 and row 1 being B1. The zeros at
  // the end clear it again.
  ev.originColumn = 2;
  ev.originRow = 1;
  FormulaValue value;
  FormulaValue_Reset(&value);
  ASSERT_EQ(ev.Evaluate(&book_, "SUM(A1:A2)", book_.CellAt("B6"), &value, nullptr), 1);
  EXPECT_EQ(formula_test::DescribeValue(value), "n:13");
  FormulaValue_FreeTexts(&value);
  ev.originColumn = ev.originRow = 0;
}

// The range has to bring its formula cells up to date before adding them: A2 becomes 8, A3 becomes
// 8+4 = 12, and B1 4+8+12 = 24. A stored -999 in the sum would show that a stale value was read.
TEST_F(FormulaRangeWalkTest, FormulaCellsInTheRangeAreSummedWithTheirFreshResults) {
  book_.SetNumber("A1", 4);
  book_.SetFormula("A2", "A1*2", -999)->recalc = true;
  book_.SetFormula("A3", "A2+A1", -999)->recalc = true;
  book_.SetFormula("B1", "SUM(A1:A3)", -999)->recalc = true;
  ASSERT_EQ(book_.InitEvaluator(), 1);
  book_.EvaluateSheet();
  EXPECT_EQ(book_.Find("B1")->cell.number, 4 + 8 + 12);
  EXPECT_EQ(book_.Find("A3")->cell.number, 12);
}

TEST_F(FormulaRangeWalkTest, ARangeThatComesBackToItsCellIsCircular) {
  book_.SetNumber("A1", 4);
  book_.SetFormula("A2", "SUM(A3:A4)", 7)->recalc = true;
  book_.SetFormula("A3", "A2+1", 9)->recalc = true;
  ASSERT_EQ(book_.InitEvaluator(), 1);
  FormulaValue value;
  FormulaValue_Reset(&value);
  // Called directly because the sheet pass hides the status: there, a circle just leaves the
  // stored values in place. The range reaches A3, whose formula reads A2 again, hence status 2.
  int status = book_.Evaluator().Evaluate(&book_, "SUM(A3:A4)", book_.Find("A2")->cell, &value, nullptr);
  // Entries left in the chain would count as cells still under evaluation when the sheet pass
  // starts.
  book_.Evaluator().ResetVisits();
  EXPECT_EQ(status, 2);
  FormulaValue_FreeTexts(&value);
  book_.EvaluateSheet();
  EXPECT_EQ(book_.Find("A2")->cell.number, 7);
  EXPECT_EQ(book_.Find("A3")->cell.number, 9);
}

TEST_F(FormulaRangeWalkTest, AWholeSheetRangeCostsItsCellsNotItsPositions) {
  book_.SetNumber("A1", 1);
  // A value in the very last cell stretches the used area over the whole sheet, so clamping the
  // range to that area saves nothing.
  book_.SetNumber("XFD1048576", 2);
  for (int i = 0; i < 100; ++i) book_.SetNumber("C" + std::to_string(1000 + i * 7), 1);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  // The hundred ones in column C plus 1 and 2 give 103, and the middle of these 102 values is 1.
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "SUM(A1:XFD1048576)", "B1"), "n:103");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "MEDIAN(A:XFD)", "B1"), "n:1");
  // A walk over the stored cells takes about a hundred steps for each formula; a walk over
  // positions would take 16384 times 1048576.
  EXPECT_LT(book_.rangeSteps, 1000);
}

}  // namespace
