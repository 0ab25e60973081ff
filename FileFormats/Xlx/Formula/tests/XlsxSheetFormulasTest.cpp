// The formula step of the sheet load pass: recalculated cells, stored values,
// shared blocks, binary workbooks' cells, the result rule and the status
// callback.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "FormulaTestSupport.h"
#include "XlsxSheetFormulas.h"
#include "vkstatus.h"

using namespace testing;
using namespace VuviVodurezeduzov;

namespace {

// Gives every test one workbook with an empty Sheet1. Tests fill its cells, call InitEvaluator,
// then RunFormulaPass, and read the outcome back with Find.
class XlsxSheetFormulasTest : public Test {
 protected:
  void SetUp() override { book_.AddSheet("Sheet1"); }
  // Adds a formula cell marked for recalculation and returns it, so a test can go on to change its
  // kind, text or shared state. Most callers store -999, a value their formulas never give, so a
  // cell still holding it was left alone.
  formula_test::TestCell* Recalc(const std::string& ref, const std::string& formula, double stored) {
    formula_test::TestCell* cell = book_.SetFormula(ref, formula, stored);
    cell->recalc = true;
    return cell;
  }
  formula_test::FormulaTestWorkbook book_;
};

// One sheet mixes cells that must change with cells that must keep their stored value, and a
// single pass has to tell them apart.
TEST_F(XlsxSheetFormulasTest, OnlyRecalculatedCellsTakeNewValues) {
  book_.SetNumber("A1", 4);
  Recalc("B1", "A1*2", -999);
  book_.SetFormula("B2", "A1*3", -999)->recalc = false;
  Recalc("B3", "B1+B2", -999);
  Recalc("B4", "TODAY()", -999);
  book_.SetFormula("B5", "TODAY()", -999)->recalc = false;
  Recalc("B6", "A1>3", -999);
  Recalc("B7", "\"\"&\"\"", -999);
  Recalc("B8", "1/0", -999);
  Recalc("B9", "Other!A1", -999);
  // An array formula keeps its stored value even though it is marked for recalculation.
  Recalc("B10", "{1,2}", -999)->array = true;
  ASSERT_EQ(book_.InitEvaluator(), 1);
  ASSERT_EQ(book_.RunFormulaPass(), 1);
  EXPECT_EQ(book_.Find("B1")->cell.number, 8);
  EXPECT_EQ(book_.Find("B2")->cell.number, -999);
  // B1 takes its new value 8, while B2 is not recalculated and contributes its stored -999, so the
  // sum is -991 and not 8 + 12 = 20.
  EXPECT_EQ(book_.Find("B3")->cell.number, 8 - 999);
  std::time_t now = std::time(nullptr);
  struct tm local;
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  // TODAY() is a whole day number, so the time of day is cut off the expected serial.
  EXPECT_EQ(book_.Find("B4")->cell.number, std::trunc(FormulaEvaluator::TimeToSerial(local)));
  EXPECT_EQ(book_.Find("B5")->cell.number, -999);
  formula_test::TestCell* boolean = book_.Find("B6");
  EXPECT_EQ(boolean->cell.kind, kXlsxCellBoolean);
  EXPECT_EQ(boolean->cell.number, 1);
  EXPECT_EQ(boolean->text, "TRUE");
  EXPECT_EQ(book_.Find("B7")->cell.kind, kXlsxCellFormulaString);
  EXPECT_EQ(book_.Find("B7")->text, "");
  EXPECT_EQ(book_.Find("B8")->cell.kind, kXlsxCellError);
  EXPECT_EQ(book_.Find("B8")->text, "#DIV/0!");
  // The workbook has no sheet named Other, so the reference cannot be resolved and the stored
  // value stays.
  EXPECT_EQ(book_.Find("B9")->cell.number, -999);
  EXPECT_EQ(book_.Find("B10")->cell.number, -999);
  // The evaluated mark is set on every cell, including those whose value was kept.
  for (const auto& entry : book_.Sheets()[0].cells) EXPECT_TRUE(entry.second.evaluated) << entry.first.first;
}

// Checks the mapping from a result kind and the cell's present kind to an update, without running
// a pass. A number keeps a date cell a date but turns an error cell into a number. An error
// without text changes nothing, while a text result without text still makes a string cell.
TEST_F(XlsxSheetFormulasTest, ResultRule) {
  struct RuleCase {
    uint8_t resultKind;
    const char* text;
    uint8_t cellKind;
    bool changes;
    uint8_t kind;  // after the update (cellKind when unchanged)
  };
  const RuleCase cases[] = {
      {kFormulaNumber, nullptr, kXlsxCellNumber, true, kXlsxCellNumber},
      {kFormulaNumber, nullptr, kXlsxCellDate, true, kXlsxCellDate},
      {kFormulaNumber, nullptr, kXlsxCellError, true, kXlsxCellNumber},
      {kFormulaBoolean, nullptr, kXlsxCellNumber, true, kXlsxCellBoolean},
      {kFormulaText, "abc", kXlsxCellNumber, true, kXlsxCellFormulaString},
      {kFormulaText, nullptr, kXlsxCellNumber, true, kXlsxCellFormulaString},
      {kFormulaError, "#N/A", kXlsxCellNumber, true, kXlsxCellError},
      {kFormulaError, nullptr, kXlsxCellNumber, false, kXlsxCellNumber},
      {kFormulaUnresolved, nullptr, kXlsxCellNumber, false, kXlsxCellNumber},
      {kFormulaEmpty, nullptr, kXlsxCellNumber, false, kXlsxCellNumber},
      {kFormulaRange, nullptr, kXlsxCellNumber, false, kXlsxCellNumber},
      {kFormulaNone, nullptr, kXlsxCellNumber, false, kXlsxCellNumber},
  };
  for (const RuleCase& c : cases) {
    FormulaValue value;
    FormulaValue_Reset(&value);
    value.kind = c.resultKind;
    // Number and boolean are filled in for every case, so only the result kind can decide which of
    // them is used.
    value.number = 5;
    value.boolean = 1;
    if (c.text) ChartString::Set(&value.text, c.text);
    XlsxResultUpdate update;
    EXPECT_EQ(XlsxSheet_ResultUpdate(value, c.cellKind, &update), c.changes) << int(c.resultKind);
    // An update may leave the kind unset when the cell already has the right one, so the kind that
    // would result is compared.
    EXPECT_EQ(update.setKind ? update.kind : c.cellKind, c.kind) << int(c.resultKind);
    if (c.resultKind == kFormulaBoolean) {
      EXPECT_STREQ(update.text, "TRUE");
    }
    if (c.resultKind == kFormulaNumber) {
      EXPECT_EQ(update.number, 5);
    }
    FormulaValue_FreeTexts(&value);
  }
}

// The cells have no formula text of their own and reach it only through shared index 3. The master
// is B1, so B7 must read the text as SUM($A$1:A7)-INT(A7/2), which is 28 - 3 = 25.
TEST_F(XlsxSheetFormulasTest, SharedBlockCompiledOnceAndReplayedShifted) {
  const int kRows = 1500;
  for (int r = 1; r <= kRows; ++r) {
    book_.SetNumber("A" + std::to_string(r), r);
    formula_test::TestCell* cell = Recalc("B" + std::to_string(r), "", -999);
    cell->formula.clear();
    cell->shared = true;
    cell->sharedIndex = 3;
  }
  auto& sheet = const_cast<formula_test::TestSheet&>(book_.Sheets()[0]);
  sheet.sharedFormulas[3] = std::make_unique<formula_test::TestSharedFormula>();
  sheet.sharedFormulas[3]->masterColumn = 2;
  sheet.sharedFormulas[3]->masterRow = 1;
  sheet.sharedFormulas[3]->text = "SUM($A$1:A1)-INT(A1/2)";
  ASSERT_EQ(book_.InitEvaluator(), 1);
  ASSERT_EQ(book_.RunFormulaPass(), 1);
  for (int r : {1, 2, 7, kRows}) {
    double expected = double(r) * (r + 1) / 2 - std::floor(r / 2.0);
    EXPECT_EQ(book_.Find("B" + std::to_string(r))->cell.number, expected) << r;
  }
  // The block must hold its compiled tokens after the pass.
  EXPECT_EQ(formula_test::DescribeTokens(sheet.sharedFormulas[3]->compiled).substr(0, 7), "call:41");
  // The shift and the record mode must be back at 0 after the pass, or formulas evaluated later
  // would be read from a shifted origin.
  EXPECT_EQ(book_.Evaluator().originColumn, 0);
  EXPECT_EQ(book_.Evaluator().recordMode, 0);
}

// The pass must come to an end on a cycle and still mark every cell. The index r % 30 + 1 gives 2
// for row 1 and wraps to 1 for row 30.
TEST_F(XlsxSheetFormulasTest, ALongCircularChainKeepsItsStoredValues) {
  // A1 -> A2 -> ... -> A30 -> A1.
  for (int r = 1; r <= 30; ++r) Recalc("A" + std::to_string(r), "A" + std::to_string(r % 30 + 1) + "+1", r);
  // B1 is outside the cycle but leads into it.
  Recalc("B1", "A5*2", -999);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  ASSERT_EQ(book_.RunFormulaPass(), 1);
  int kept = 0;
  for (int r = 1; r <= 30; ++r) kept += book_.Find("A" + std::to_string(r))->cell.number == r;
  // Up to ten of the thirty cells may take a new value; the test does not fix which ones.
  EXPECT_GE(kept, 20);
  for (const auto& entry : book_.Sheets()[0].cells) EXPECT_TRUE(entry.second.evaluated);
}

// The callback is asked once before the first cell and then after each 1000 cells. Its third call
// comes after A2000, so A2001 is the first cell left untouched.
TEST_F(XlsxSheetFormulasTest, AStatusCallbackAnsweringZeroStopsThePass) {
  for (int r = 1; r <= 5000; ++r) Recalc("A" + std::to_string(r), "ROW()", -999);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  book_.stopStatusAt = 3;  // before the pass, after 1000 cells, after 2000
  EXPECT_EQ(book_.RunFormulaPass(), 0);
  EXPECT_EQ(book_.statusCalls, 3);
  EXPECT_EQ(book_.Find("A2000")->cell.number, 2000);
  EXPECT_EQ(book_.Find("A2001")->cell.number, -999);
  // A stop at the first call must end the pass before any cell is worked on. The call count is
  // cleared because it carries over from the first run.
  book_.stopStatusAt = 1;
  book_.statusCalls = 0;
  EXPECT_EQ(book_.RunFormulaPass(), 0);
  EXPECT_EQ(book_.Find("A2001")->cell.number, -999);
}

// Runs the result rule on a binary workbook's cells: a boolean turns from FALSE to TRUE, a number
// becomes an error, an unresolved reference keeps 7, and an inline string is replaced by "n2".
TEST_F(XlsxSheetFormulasTest, BinaryWorkbookCellsByTheirEvaluateFlag) {
  book_.SetNumber("A1", 2);
  Recalc("B1", "A1>1", 0)->cell.kind = kXlsxCellBoolean;
  book_.Find("B1")->text = "FALSE";
  Recalc("B2", "A1/0", 7);
  Recalc("B3", "Other!A1", 7);
  book_.SetFormula("B4", "A1*5", 7)->recalc = false;
  formula_test::TestCell* text = Recalc("B5", "\"n\"&A1", 0);
  text->cell.kind = kXlsxCellInlineString;
  text->text = "old";
  book_.SetBinaryCells(true);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  ASSERT_EQ(book_.RunFormulaPass(), 1);
  EXPECT_EQ(book_.Find("B1")->cell.kind, kXlsxCellBoolean);
  EXPECT_EQ(book_.Find("B1")->cell.number, 1);
  EXPECT_EQ(book_.Find("B1")->text, "TRUE");
  EXPECT_EQ(book_.Find("B2")->text, "#DIV/0!");
  EXPECT_EQ(book_.Find("B3")->cell.number, 7);
  EXPECT_EQ(book_.Find("B4")->cell.number, 7);
  // Without the recalculation flag B4 keeps 7 instead of 10, yet it counts as evaluated.
  EXPECT_TRUE(book_.Find("B4")->evaluated);
  EXPECT_EQ(book_.Find("B5")->text, "n2");
}

// Each null argument is refused with an error code, and the evaluator must still be able to run a
// normal pass afterwards.
TEST_F(XlsxSheetFormulasTest, BadArgumentsAreRefused) {
  ASSERT_EQ(book_.InitEvaluator(), 1);
  EXPECT_EQ(XlsxSheet_EvaluateFormulas(nullptr, &book_, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxSheet_EvaluateFormulas(&book_.Evaluator(), nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxSheet_EvaluateCellFormula(&book_.Evaluator(), nullptr, FormulaCell()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(book_.RunFormulaPass(), 1);
}

}  // namespace
