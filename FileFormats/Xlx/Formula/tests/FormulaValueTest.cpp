// Values, token lists and call records: move, copy, recording rule, frees;
// and hostile formula texts that must end with a clear status.
#include <gtest/gtest.h>

#include <string>

#include "FormulaTestSupport.h"
#include "vkkrn_memory.h"

using namespace testing;

namespace {

// Resetting leaves a text length of 0, while giving a value away leaves -1, so the length tells an
// empty value from a moved-from one. The move hands over the text and the name by pointer and
// leaves null in their place.
TEST(FormulaValueTest, MovedFromAndResetValuesDifferInTextLength) {
  FormulaValue a, b;
  FormulaValue_Reset(&a);
  FormulaValue_Reset(&b);
  EXPECT_EQ(a.text.length, 0);
  a.kind = kFormulaText;
  ChartString::Set(&a.text, "abc");
  a.name = Formula_StrDup("N");
  FormulaValue_Move(&b, &a);
  EXPECT_EQ(a.kind, kFormulaNone);
  EXPECT_EQ(a.text.length, -1);
  EXPECT_EQ(a.text.text, nullptr);
  EXPECT_EQ(a.name, nullptr);
  EXPECT_STREQ(b.text.text, "abc");
  EXPECT_STREQ(b.name, "N");
  // After the move b alone owns "abc" and "N", so freeing b is enough; a holds null pointers by
  // now.
  FormulaValue_FreeTexts(&b);
}

// Checks what a value is recorded as. A single-cell reference wins over the name, a wider range
// with a name is recorded as the name, and without a name the value itself is stored, even though
// v.ref still holds B2:C3.
TEST(FormulaValueTest, RecordingRuleForReferencesAndNames) {
  FormulaValue v;
  FormulaValue_Reset(&v);
  v.name = Formula_StrDup("Name");
  ASSERT_EQ(FormulaRef_ParseRange(&v.ref, "B2"), 1);
  FormulaTokenList list;
  EXPECT_EQ(FormulaTokenList_PushRecorded(&list, v)->kind, kTokenCellRef);
  ASSERT_EQ(FormulaRef_ParseRange(&v.ref, "B2:C3"), 1);
  FormulaToken* named = FormulaTokenList_PushRecorded(&list, v);
  EXPECT_EQ(named->kind, kTokenName);
  EXPECT_STREQ(named->value.name, "Name");
  // The name was allocated for v by Formula_StrDup. It must be set to null after this free, or the
  // FormulaValue_FreeTexts at the end would release it a second time.
  V_LocalFree(v.name, __LINE__, __FILE__);
  v.name = nullptr;
  v.kind = kFormulaNumber;
  v.number = 4;
  EXPECT_EQ(FormulaTokenList_PushRecorded(&list, v)->kind, kTokenValue);
  EXPECT_EQ(list.Count(), 3);
  FormulaValue_FreeTexts(&v);
}

TEST(FormulaValueTest, FreeingATreeOfCallRecordsUntracksEachOnce) {
  // Later counts are compared with this starting value, so objects tracked before the test do not
  // disturb the result.
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  {
    FormulaTokenList list;
    FormulaArgs* outer = FormulaArgs_New(415, __LINE__, __FILE__);
    FormulaArgs* inner = FormulaArgs_New(1, __LINE__, __FILE__);
    FormulaArgs* innermost = FormulaArgs_New(23, __LINE__, __FILE__);
    // The records are linked by hand into a chain: list owns outer, outer owns inner and inner
    // owns innermost. Nothing else frees them, so releasing the list has to reach the third level.
    inner->tokens.nodes.emplace_back();
    inner->tokens.nodes.back().kind = kTokenCall;
    inner->tokens.nodes.back().call = innermost;
    outer->tokens.nodes.emplace_back();
    outer->tokens.nodes.back().kind = kTokenCall;
    outer->tokens.nodes.back().call = inner;
    list.nodes.emplace_back();
    list.nodes.back().kind = kTokenCall;
    list.nodes.back().call = outer;
    EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before + 3);
    FormulaTokenList copy;
    // Assigning must duplicate the whole chain. Three records become six, and the printed tree
    // shows that the nesting survived.
    EXPECT_EQ(FormulaTokenList_Assign(&copy, list), 1);
    EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before + 6);
    EXPECT_EQ(formula_test::DescribeTokens(copy), "call:415[call:1[call:23[]]]");
    // Freeing the source takes away its three records and leaves those of the copy alone. Both
    // lists then go out of scope, and the last count shows that destroying the emptied list
    // untracks nothing twice.
    FormulaValueList_Free(&list);
    EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before + 3);
  }
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before);
  FormulaArray_Free(__LINE__, __FILE__, nullptr);
}

// A copied call record must hold its own text buffer: the pointers differ while the characters and
// the length are the same.
TEST(FormulaValueTest, CopyOfACallRecordOwnsItsTexts) {
  FormulaArgs source;
  source.functionId = 71;
  source.args.values.emplace_back();
  FormulaValue_Reset(&source.args.values.back());
  source.args.values.back().kind = kFormulaText;
  ChartString::Set(&source.args.values.back().text, "xyz");
  // The count is stored beside the values and is not derived from them here, so it has to be set
  // to match the one value added.
  source.args.count = 1;
  FormulaArgs copy;
  EXPECT_EQ(FormulaArgs_Copy(&copy, source), 1);
  ASSERT_EQ(copy.args.count, 1);
  EXPECT_NE(copy.args.values.front().text.text, source.args.values.front().text.text);
  EXPECT_STREQ(copy.args.values.front().text.text, "xyz");
  EXPECT_EQ(copy.args.values.front().text.length, 3);
}

class FormulaHostileTest : public formula_test::StandardBookTest<Test> {
 protected:
  // Runs a formula in two passes: the first records tokens into compiled, the second replays them
  // at the same cell. If recording does not return 1, the replay is skipped and that status is
  // what gets described, as in "status:-13".
  std::string Compile(const std::string& formula) {
    auto& ev = book_.Evaluator();
    FormulaTokenList compiled;
    FormulaValue value;
    FormulaValue_Reset(&value);
    ev.recordMode = 1;
    int status = ev.Evaluate(&book_, formula.c_str(), book_.CellAt("H1"), &value, &compiled);
    ev.recordMode = 0;
    if (status == 1) status = ev.EvalCompiled(&book_, compiled, book_.CellAt("H1"), &value);
    ev.ResetVisits();
    // The description reads the value's texts, so it has to be built before they are freed.
    std::string out = formula_test::DescribeResult(status, value);
    FormulaValue_FreeTexts(&value);
    return out;
  }
};

// The limit is 32767 characters. "1" followed by 16383 times "+1" is exactly that long and adds up
// to 16384, which is (32767 + 1) / 2. One more "+1" is refused with -13.
TEST_F(FormulaHostileTest, LongestFormulaIsReadAndLongerRefused) {
  std::string longest = "1";
  while (longest.size() + 2 <= 32767) longest += "+1";
  ASSERT_LE(longest.size(), 32767u);
  EXPECT_EQ(formula_test::EvaluateAt(&book_, longest), "n:" + std::to_string((longest.size() + 1) / 2));
  EXPECT_EQ(formula_test::EvaluateAt(&book_, longest + "+1"), "status:-13");
  std::string text(32767, 'A');
  EXPECT_EQ(formula_test::EvaluateAt(&book_, text), "e:#NAME?");
}

// Nesting of 64 levels works and 65 is refused. In "(A1+" the cell A1 counts 1 per level, so 64
// levels plus the inner 1 give 65. The runs with 10000 levels must end with the same status
// instead of recursing that deep.
TEST_F(FormulaHostileTest, DeepNestingIsCappedAtSixtyFourLevels) {
  auto nested = [](const std::string& open, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    return text;
  };
  EXPECT_EQ(formula_test::EvaluateAt(&book_, nested("(", 64)), "n:1");
  EXPECT_EQ(Compile(nested("(", 64)), "n:1");
  EXPECT_EQ(Compile(nested("(A1+", 64)), "n:65");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, nested("(", 65)), "status:-13");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, nested("(", 10000)), "status:-13");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, nested("SUM(", 10000)), "status:-13");
  EXPECT_EQ(Compile(nested("(A1+", 10000)), "status:-13");
  EXPECT_EQ(Compile(nested("TRUE(", 10000)), "status:-13");
}

// Puts every byte except NUL alone, between digits, after a reference, before a parenthesis, in an
// open string and in a quoted sheet name. The exact result does not matter; evaluation must return
// a description and the compile path must come back.
TEST_F(FormulaHostileTest, EveryByteEndsWithAClearStatus) {
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& text : {c, "1" + c + "1", "A1" + c, c + "(", "\"" + c, "'" + c + "'!A1"}) {
      std::string out = formula_test::EvaluateAt(&book_, text);
      EXPECT_FALSE(out.empty()) << b;
      Compile(text);
    }
  }
  // Text after an embedded NUL is not part of the formula.
  EXPECT_EQ(formula_test::EvaluateAt(&book_, std::string("1+2\0+5", 6)), "n:3");
}

// A name that leads back to itself ends with status 2. Using Twice two times in one formula is not
// such a loop and gives 1 + 1 = 2.
TEST_F(FormulaHostileTest, NamesReferringToThemselvesEnd) {
  EXPECT_EQ(Compile("SelfX*2"), "status:2");
  EXPECT_EQ(Compile("LoopB"), "status:2");
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "Twice"), "n:1");
  EXPECT_EQ(Compile("Twice+Twice"), "n:2");
}

}  // namespace

namespace {

TEST(FormulaMemoryTest, EvaluationsAndReplaysFreeEveryKernelText) {
  // Taken before the workbook exists and compared after the inner block has destroyed it, so
  // whatever the workbook, the evaluator and the token lists allocate must be released too.
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    formula_test::FormulaTestWorkbook book;
    formula_test::BuildStandardWorkbook(&book);
    ASSERT_EQ(book.InitEvaluator(), 1);
    for (const char* text : {"\"a\"&B3&1.5", "#N/A+1", "B3>=\"ABC\"", "SelfX", "Twice*RelB1", "'Q1 Data'!A1",
                             "A1:C3 B2", "\"x\"\"y\"", "TRUE()", "SalesUnits", "(1,2)", "\"unterminated"}) {
      formula_test::EvaluateAt(&book, text);
      auto& ev = book.Evaluator();
      FormulaTokenList compiled;
      FormulaValue value;
      FormulaValue_Reset(&value);
      ev.recordMode = 1;
      // The replay runs at H2 although the tokens were recorded at H1, so it also covers replaying
      // from another cell. Formulas that fail to record still go through the cleanup below.
      if (ev.Evaluate(&book, text, book.CellAt("H1"), &value, &compiled) == 1)
        ev.EvalCompiled(&book, compiled, book.CellAt("H2"), &value);
      ev.recordMode = 0;
      ev.ResetVisits();
      FormulaValue_FreeTexts(&value);
    }
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

}  // namespace
