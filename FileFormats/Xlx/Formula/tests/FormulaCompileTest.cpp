// Recording of compiled formulas, their replay, shared-formula blocks and
// the chain of cells under evaluation.
#include <gtest/gtest.h>

#include "FormulaTestSupport.h"
#include "vkstatus.h"
#include "vkkrn_memory.h"

using namespace testing;

namespace {

// Formula texts are evaluated with recording on, the recorded token list is compared with its
// expected text, and the list is then replayed, which must give the same value and leave the list
// alone. The same mechanism is then run through a shared formula, where the first cell evaluated
// fills the list and the other cells of the block reuse it at their own position. The rest checks
// the chain of cells under evaluation, which ends circles and limits nesting. The evaluator keeps
// its record mode and this chain between calls, so direct calls have to put both back.
struct CompileCase {
  const char* formula;
  // Postfix order, an operator after its operands. By the rows below op:7 multiplies, op:9 adds,
  // op:10 subtracts, op:4 negates, op:3 intersects and op:11 joins. A parenthesised part that
  // reads a cell becomes a sub list under call:1.
  const char* tokens;  // the compiled list
  const char* value;   // the first evaluation's and every replay's value
};

using FormulaCompileTest = formula_test::StandardBookTest<TestWithParam<CompileCase>>;

// The second replay shows that the first one used nothing up: a list that changed while running
// would break the later cells of a shared block.
TEST_P(FormulaCompileTest, RecordsAndReplays) {
  const CompileCase& c = GetParam();
  auto& ev = book_.Evaluator();
  FormulaTokenList compiled;
  FormulaValue value;
  FormulaValue_Reset(&value);
  // Tokens are recorded in this mode, and it then needs a list to write to; see the failure test
  // below.
  ev.recordMode = 1;
  int status = ev.Evaluate(&book_, c.formula, book_.CellAt("H1"), &value, &compiled);
  ev.recordMode = 0;
  // The chain outlives the call, so it is emptied before H1 is evaluated again, as the sheet pass
  // does after each formula cell.
  ev.ResetVisits();
  EXPECT_EQ(formula_test::DescribeResult(status, value), c.value) << c.formula;
  EXPECT_EQ(formula_test::DescribeTokens(compiled), c.tokens) << c.formula;
  for (int round = 0; round < 2; ++round) {
    status = ev.EvalCompiled(&book_, compiled, book_.CellAt("H1"), &value);
    ev.ResetVisits();
    EXPECT_EQ(formula_test::DescribeResult(status, value), c.value) << c.formula << " replay " << round;
    EXPECT_EQ(formula_test::DescribeTokens(compiled), c.tokens) << "replay changed the list";
  }
  FormulaValue_FreeTexts(&value);
}

// A formula that reads no cell is recorded as its value, 1+2*3 as n:7. A constant part in
// parentheses shrinks likewise: 2*(3+4)-A2 keeps n:2 and n:7, and the replay computes 2*7-2 = 12.
// Two minus signs cancel out of the list. What cannot be resolved makes the list itself
// unresolved, and the replay answers the same.
const CompileCase kCompileCases[] = {
    {"1+2*3", "n:7", "n:7"},
    {"A1*2+TRUE()", "ref:A1 n:2 op:7 b:TRUE op:9", "n:3"},
    {"(A1+1)*2", "call:1[sub(ref:A1 n:1 op:9)] n:2 op:7", "n:4"},
    {"((A1))", "call:1[sub(call:1[sub(ref:A1)])]", "n:1"},
    {"2*(3+4)-A2", "n:2 n:7 op:7 ref:A2 op:10", "n:12"},
    {"-A1", "ref:A1 op:4", "n:-1"},
    {"--A1", "ref:A1", "n:1"},
    {"Twice+A1", "name:Twice ref:A1 op:9", "n:2"},
    {"A1:C3 B2", "range ref:B2 op:3", "n:20"},
    {"'Q1 Data'!A1+1", "unresolved", "unresolved"},
    {"A1+HLOOKUP(1,A1:B2,2)", "unresolved", "unresolved"},
    {"A1+VLOOKUP(1,A1:B2,2)", "ref:A1 call:464[n:1 range n:2] op:9", "n:11"},
    {"\"a\"&B3&1", "s:a ref:B3 op:11 n:1 op:11", "s:aabc1"},
};
INSTANTIATE_TEST_SUITE_P(Recording, FormulaCompileTest, ValuesIn(kCompileCases));

// An empty list cannot be replayed, which is why the shared-formula path asks Empty() first and
// records in that case.
TEST(FormulaCompileFailureTest, ReplayOfAFailedRecordingIsRefused) {
  formula_test::FormulaTestWorkbook book;
  formula_test::BuildStandardWorkbook(&book);
  ASSERT_EQ(book.InitEvaluator(), 1);
  auto& ev = book.Evaluator();
  FormulaTokenList compiled;
  FormulaValue value;
  FormulaValue_Reset(&value);
  ev.recordMode = 1;
  // The right operand is missing. The A1 read before the failure must not stay behind as half a
  // list.
  EXPECT_EQ(ev.Evaluate(&book, "A1+", book.CellAt("H1"), &value, &compiled), VK_ERR_INVALID_PARAMETER);
  // The formula is valid; the refusal comes from recording with no list to record into.
  EXPECT_EQ(ev.Evaluate(&book, "A1", book.CellAt("H1"), &value, nullptr), VK_ERR_INVALID_PARAMETER);
  ev.recordMode = 0;
  EXPECT_TRUE(compiled.Empty());
  EXPECT_EQ(ev.EvalCompiled(&book, compiled, book.CellAt("H1"), &value), VK_ERR_INVALID_PARAMETER);
  FormulaValue_FreeTexts(&value);
}

TEST(FormulaSharedBlockTest, ReplaysShiftedForEveryCell) {
  formula_test::FormulaTestWorkbook book;
  book.AddSheet("Sheet1");
  for (int r = 1; r <= 4; ++r) {
    book.SetNumber("A" + std::to_string(r), r);
    book.SetNumber("C" + std::to_string(r), 100);
  }
  book.SetNumber("D1", 1000);
  // B1:B4 share «A1*2+$D$1+C1%» written for B1; B3 is evaluated first.
  for (int r = 1; r <= 4; ++r) {
    // The cells carry no text of their own, just the index of the shared entry; -1 is the stored
    // number that has to be replaced.
    formula_test::TestCell* cell = book.SetFormula("B" + std::to_string(r), "", -1);
    cell->shared = true;
    cell->sharedIndex = 0;
  }
  ASSERT_EQ(book.InitEvaluator(), 1);
  auto& sheet = const_cast<formula_test::TestSheet&>(book.Sheets()[0]);
  sheet.sharedFormulas[0] = std::make_unique<formula_test::TestSharedFormula>();
  // The master is B1, counted from 1. Relative references move by the distance between it and the
  // cell being evaluated.
  sheet.sharedFormulas[0]->masterColumn = 2;
  sheet.sharedFormulas[0]->masterRow = 1;
  sheet.sharedFormulas[0]->text = "A1*2+$D$1+C1%";
  // B3 lies two rows below the master, so A1 is read as A3 and C1 as C3 while $D$1 stays:
  // 3*2+1000+1 = 1007. This call also fills the compiled list.
  book.UpdateCellFormula(&book.Evaluator(), book.Find("B3")->cell);
  book.Evaluator().ResetVisits();
  book.EvaluateSheet();
  for (int r = 1; r <= 4; ++r) EXPECT_DOUBLE_EQ(book.Find("B" + std::to_string(r))->cell.number, r * 2 + 1000 + 1) << r;
  // The references stay as written for B1 although B3 recorded them. With shifted ones in the
  // list, B4 would be moved from the wrong place.
  EXPECT_EQ(formula_test::DescribeTokens(sheet.sharedFormulas[0]->compiled), "ref:A1 n:2 op:7 ref:$D$1 op:9 ref:C1 op:5 op:9");
}

class FormulaVisitTest : public Test {
 protected:
  void SetUp() override { book_.AddSheet("Sheet1"); }
  formula_test::FormulaTestWorkbook book_;
};

// The circle ends with a status other than 1, and Store applies a result for status 1 alone, so
// the 5 stays.
TEST_F(FormulaVisitTest, ASelfReferenceKeepsTheStoredValue) {
  book_.SetFormula("A1", "A1+1", 5);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  book_.EvaluateSheet();
  EXPECT_DOUBLE_EQ(book_.Find("A1")->cell.number, 5);
}

TEST_F(FormulaVisitTest, TwoCellsReferringToEachOtherKeepTheirValues) {
  book_.SetFormula("A1", "B1+1", 1);
  book_.SetFormula("B1", "A1+1", 2);
  book_.SetFormula("C1", "A1*10", 3);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  book_.EvaluateSheet();
  EXPECT_DOUBLE_EQ(book_.Find("A1")->cell.number, 1);
  EXPECT_DOUBLE_EQ(book_.Find("B1")->cell.number, 2);
  // C1 reads the circle without being part of it, so it is computed from the value A1 kept: 1*10,
  // not its stored 3.
  EXPECT_DOUBLE_EQ(book_.Find("C1")->cell.number, 10);
}

// A1 reads A2, A2 reads A3 and so on down to a plain 0, each step adding 1. Twenty formula cells
// fit the chain and give 20; with one more, A1 keeps its stored -1.
TEST_F(FormulaVisitTest, TwentyNestedCellsEvaluateAndTwentyOneDoNot) {
  for (int depth : {20, 21}) {
    formula_test::FormulaTestWorkbook book;
    book.AddSheet("Sheet1");
    for (int r = 1; r <= depth; ++r) book.SetFormula("A" + std::to_string(r), "A" + std::to_string(r + 1) + "+1", -1);
    book.SetNumber("A" + std::to_string(depth + 1), 0);
    ASSERT_EQ(book.InitEvaluator(), 1);
    book.EvaluateSheet();
    EXPECT_DOUBLE_EQ(book.Find("A1")->cell.number, depth == 20 ? 20 : -1) << depth;
    EXPECT_EQ(book.Evaluator().visitCount, 0);
  }
}

// PushVisit answers 1 for a cell it adds and 2 when evaluation must stop. A repeat also empties
// the chain, so the pushes after it start afresh.
TEST_F(FormulaVisitTest, PushVisitFindsEveryRepeat) {
  ASSERT_EQ(book_.InitEvaluator(), 1);
  auto& ev = book_.Evaluator();
  EXPECT_EQ(ev.PushVisit(7, 1), 1);
  EXPECT_EQ(ev.PushVisit(7, 1), 2);
  EXPECT_EQ(ev.visitCount, 0);
  EXPECT_EQ(ev.PushVisit(1, 1), 1);
  EXPECT_EQ(ev.PushVisit(2, 1), 1);
  EXPECT_EQ(ev.PushVisit(1, 1), 2);
  ev.ResetVisits();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ev.PushVisit(static_cast<uint32_t>(i), 1), 1);
  // Cell 99 is no repeat: the 2 comes from the twenty entries already held.
  EXPECT_EQ(ev.PushVisit(99, 1), 2);
}

// A cell is its sheet, row and column: the same row and column on another
// sheet, or the same column in another row, is another cell.
TEST_F(FormulaVisitTest, PushVisitKeysOnSheetRowAndColumn) {
  ASSERT_EQ(book_.InitEvaluator(), 1);
  auto& ev = book_.Evaluator();
  const struct {
    uint32_t column, row;
    int32_t sheet;
    // The first six differ in at least one part of the key; the last repeats the fifth, which also
    // empties the chain.
    int expected;
  } visits[] = {{0, 1, 0, 1}, {0, 2, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 2, 1, 1}, {0, 2, 1, 1}, {1, 2, 1, 2}};
  for (const auto& v : visits)
    EXPECT_EQ(ev.PushVisit(v.column, v.row, v.sheet), v.expected) << v.column << "," << v.row << "," << v.sheet;
  EXPECT_EQ(ev.visitCount, 0);
}

// Cells the reader hands over without a list position (index -1) are still
// told apart, so a circle through them is caught and a chain is not.
TEST_F(FormulaVisitTest, CirclesAreFoundWithoutListPositions) {
  formula_test::FormulaTestWorkbook book;
  book.AddSheet("Sheet1");
  book.SetFormula("A1", "B1+1", 5);
  book.SetFormula("B1", "C1+1", 6);
  book.SetFormula("C1", "A1+1", 7);
  book.SetFormula("A2", "B2+1", -1);
  book.SetFormula("B2", "C2+1", -1);
  book.SetNumber("C2", 1);
  book.SetFormula("D1", "D1", 9);
  // With one index for all cells, a key built on it would take the plain chain A2, B2, C2 for a
  // circle.
  for (const char* ref : {"A1", "B1", "C1", "A2", "B2", "C2", "D1"}) book.Find(ref)->cell.index = -1;
  ASSERT_EQ(book.InitEvaluator(), 1);
  book.EvaluateSheet();
  EXPECT_DOUBLE_EQ(book.Find("A2")->cell.number, 3);
  EXPECT_DOUBLE_EQ(book.Find("B2")->cell.number, 2);
  EXPECT_DOUBLE_EQ(book.Find("D1")->cell.number, 9);
  // Where the circle is cut depends on the order; each of its cells keeps its
  // stored value or is its successor plus one.
  const struct {
    const char* ref;
    const char* next;
    double stored;
  } circle[] = {{"A1", "B1", 5}, {"B1", "C1", 6}, {"C1", "A1", 7}};
  for (const auto& c : circle) {
    const double n = book.Find(c.ref)->cell.number, next = book.Find(c.next)->cell.number;
    // If A1 keeps 5, for example, C1 may become 6 and B1 7; another starting cell gives other
    // numbers that are just as valid.
    EXPECT_TRUE(n == c.stored || n == next + 1) << c.ref << " " << n;
  }
  EXPECT_EQ(book.Evaluator().visitCount, 0);
}

// Plain numbers cost a lookup and no update. A3 is read twice in A3+A3 but updated once, since the
// second read finds it evaluated: 10+10 = 20.
TEST_F(FormulaVisitTest, OnlyCellsWithPendingFormulasAreBroughtUpToDate) {
  book_.SetNumber("A1", 1);
  book_.SetNumber("A2", 2);
  book_.SetFormula("A3", "A1*10", -1);
  ASSERT_EQ(book_.InitEvaluator(), 1);
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "A1+A2"), "n:3");
  EXPECT_EQ(book_.updates, 0);
  EXPECT_EQ(book_.lookups, 2);
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "A3+A3"), "n:20");
  EXPECT_EQ(book_.updates, 1);
  EXPECT_TRUE(book_.Find("A3")->evaluated);
}

// The 4 in the cell must not show: alone it reads as empty, and in a sum it counts as 0.
TEST_F(FormulaVisitTest, APlaceholderCellReadsEmpty) {
  formula_test::TestCell* cell = book_.SetNumber("A1", 4);
  cell->cell.placeholder = 1;
  ASSERT_EQ(book_.InitEvaluator(), 1);
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "A1"), "empty");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "A1+1"), "n:1");
}

}  // namespace
