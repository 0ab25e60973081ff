// The field formula evaluator: values and operators, name tables,
// functions, scanning and evaluation, and its clean state on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Tests the field formula evaluator from whole formulas down to the parts it is built on. A table
// of formulas runs through one helper, which creates an evaluator, evaluates, copies the result
// out and releases everything, so that kernel resource and memory counts taken around it must
// balance. Further tests call the name tables, text operations and value operations directly, and
// drive the evaluator with little memory, missing input and very large formulas. Results own
// kernel text, so they are cleared before the counts are compared.
struct FieldFormulaOutcome {
  int status;
  uint32_t kind;
  double number;
  std::string text;
  bool hasText;
  int32_t boolean;
};

// Each call pays for a full Init and Release, so counts taken around it cover the evaluator's
// tables as well as the formula. The Init check is an EXPECT because gtest's ASSERT macros cannot
// be used in a function that returns a value.
FieldFormulaOutcome EvaluateFieldFormula(const std::string& formula) {
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  EXPECT_EQ(status, VK_SUCCESS);
  DrawObjsText text{nullptr, -1};
  text.SetBytes(formula.data(), static_cast<int32_t>(formula.size()));
  FieldFormulaValue result{};
  FieldFormulaOutcome out{};
  out.status = evaluator.Evaluate(&text, &result);
  out.kind = result.kind;
  out.number = result.number;
  out.boolean = result.boolean;
  // Kept apart from the string because a null text pointer and an allocated empty text would both
  // copy out as an empty string.
  out.hasText = result.text.text != nullptr;
  // Everything is copied by length before Clear, as the pointer is of no use afterwards.
  if (result.text.text) out.text.assign(result.text.text, static_cast<size_t>(result.text.length));
  result.text.Clear();
  text.Clear();
  evaluator.Release();
  return out;
}

// For a status other than 1 the remaining fields are not compared.
struct FormulaCase {
  const char* formula;
  int status;
  uint32_t kind;
  double number;      // for numbers
  const char* text;   // for texts and errors; booleans: "TRUE"/"FALSE"
};

constexpr uint32_t kNum = kFieldFormulaNumber;
constexpr uint32_t kTxt = kFieldFormulaText;
constexpr uint32_t kErr = kFieldFormulaError;
constexpr uint32_t kBool = kFieldFormulaBoolean;
// Refused formulas end with this status. A formula that is well formed but fails in calculation,
// such as 1/0, still succeeds and carries an error value instead.
constexpr int kBad = VK_ERR_INVALID_PARAMETER;

// Several rows fix behaviour that differs from common expectation. Unary minus binds before the
// power, so -2^2 is 4, while powers group from the right, so 2^3^2 is 2^9 = 512. Unquoted 1e-5 is
// 1 minus 5 = -4, but the quoted form is one number. Empty arguments count: AVERAGE(2,,4) is (2 +
// 0 + 4) / 3 = 2. MOD takes the divisor's sign, so MOD(-7,3) is -7 + 9 = 2. ROUND sends halves
// upwards, -2.5 to -2 and 2.25 to 2.3.
const FormulaCase kFormulaCases[] = {
    // Precedence and operators.
    {"1+2*3", 1, kNum, 7, nullptr},
    {"(1+2)*3", 1, kNum, 9, nullptr},
    {"2^3^2", 1, kNum, 512, nullptr},
    {"-2^2", 1, kNum, 4, nullptr},
    {"2^-1", 1, kNum, 0.5, nullptr},
    {"10-2-3", 1, kNum, 5, nullptr},
    {"50%", 1, kNum, 0.5, nullptr},
    {"1+50%", 1, kNum, 1.5, nullptr},
    {"1--1", 1, kNum, 2, nullptr},
    {"+5", 1, kNum, 5, nullptr},
    {"8/2/2", 1, kNum, 2, nullptr},
    {"1/0", 1, kErr, 0, "#DIV/0!"},
    {"((2))", 1, kNum, 2, nullptr},
    // Calls.
    {"SUM(1,2)*3", 1, kNum, 9, nullptr},
    {"SUM(1,SUM(2,3))", 1, kNum, 6, nullptr},
    {"SUM(1+ABS(-2))", 1, kNum, 3, nullptr},
    {"SUM((1+2)*3,1)", 1, kNum, 10, nullptr},
    {"SUM(((ABS(-1))))", 1, kNum, 1, nullptr},
    {"_xlfn.SUM(1)", 1, kNum, 1, nullptr},
    {"SUM", 1, kErr, 0, "#NAME?"},
    {"sum(1)", kBad, 0, 0, nullptr},
    {"SUM(1,2", 1, kNum, 2, nullptr},
    // References are refused; other names are #NAME?.
    {"A1+1", kBad, 0, 0, nullptr},
    {"$A$1", kBad, 0, 0, nullptr},
    {"Sheet1!A1:B2", kBad, 0, 0, nullptr},
    {"'My Sheet'!A1", kBad, 0, 0, nullptr},
    {"A:B", kBad, 0, 0, nullptr},
    {"a1+1", 1, kErr, 0, "#NAME?"},
    {"ABOVE", 1, kErr, 0, "#NAME?"},
    // Literals and operands.
    {"\"12\"+1", 1, kNum, 13, nullptr},
    {"\"true\"", 1, kBool, 0, "TRUE"},
    {"\"a\"\"b\"", 1, kTxt, 0, "a\"b"},
    {"\"\"", 1, kTxt, 0, nullptr},
    {"\"1e-5\"", 1, kNum, 0.00001, nullptr},
    {"1e5", 1, kNum, 100000, nullptr},
    {"1e-5", 1, kNum, -4, nullptr},
    {"#N/A", 1, kErr, 0, "#NAME?"},
    {"#DIV/0!", 1, kErr, 0, "#NAME?"},
    {"#VALUE!", 1, kErr, 0, "#VALUE!"},
    {"#REF!", 1, kErr, 0, "#REF!"},
    {"#NULL!+1", 1, kErr, 0, "#NULL!"},
    {"1+#NUM!", 1, kErr, 0, "#NUM!"},
    {"true", 1, kBool, 0, "TRUE"},
    // Malformed.
    {"(1,2)", kBad, 0, 0, nullptr},
    {"SUM((1,2))", kBad, 0, 0, nullptr},
    {"*2", kBad, 0, 0, nullptr},
    {"1+*2", kBad, 0, 0, nullptr},
    {"()", kBad, 0, 0, nullptr},
    {")", kBad, 0, 0, nullptr},
    {"1,2", kBad, 0, 0, nullptr},
    {"(1+2", kBad, 0, 0, nullptr},
    {"\"abc", kBad, 0, 0, nullptr},
    {"'abc", kBad, 0, 0, nullptr},
    {"ABS(1)2", kBad, 0, 0, nullptr},
    {"ABS(1)(2)", kBad, 0, 0, nullptr},
    {"1+", kBad, 0, 0, nullptr},
    // Spaces kept: intersection between operands only.
    {"1 2", kBad, 0, 0, nullptr},
    {"SUM(1, 2)", 1, kNum, 3, nullptr},
    {"1 + 2", 1, kNum, 3, nullptr},
    {" 1", 1, kNum, 1, nullptr},
    {"1 ", 1, kNum, 1, nullptr},
    // Functions.
    {"AVERAGE(2,,4)", 1, kNum, 2, nullptr},
    {"SUM(TRUE,1)", 1, kNum, 1, nullptr},
    {"SUM(5>3)", 1, kNum, 5, nullptr},
    {"SUM()", 1, kNum, 0, nullptr},
    {"PRODUCT()", 1, kNum, 0, nullptr},
    {"PRODUCT(2,3,4)", 1, kNum, 24, nullptr},
    {"SUM(\"a\")", 1, kErr, 0, "#VALUE!"},
    {"SUM(1,1/0)", 1, kErr, 0, "#VALUE!"},
    {"COUNT(\"a\",,TRUE)", 1, kNum, 3, nullptr},
    {"COUNT()", 1, kNum, 1, nullptr},
    {"IF(1,2,3)", 1, kNum, 2, nullptr},
    {"IF(0,2)", 1, kBool, 0, "FALSE"},
    {"IF(\"x\",1,2)", 1, kErr, 0, "#VALUE!"},
    {"IFERROR(1/0,5)", 1, kNum, 5, nullptr},
    {"IFERROR(1,1/0)", 1, kNum, 1, nullptr},
    {"NOT(0)", 1, kBool, 0, "TRUE"},
    {"NOT(2)", 1, kBool, 0, "FALSE"},
    {"NOT(FALSE)", 1, kBool, 0, "TRUE"},
    {"AND(1,TRUE)", 1, kBool, 0, "TRUE"},
    {"AND(1,0)", 1, kBool, 0, "FALSE"},
    {"OR(0,FALSE)", 1, kBool, 0, "FALSE"},
    {"OR(0,2)", 1, kBool, 0, "TRUE"},
    {"MOD(-7,3)", 1, kNum, 2, nullptr},
    {"MOD(7,-3)", 1, kNum, -2, nullptr},
    {"MOD(1,0)", 1, kErr, 0, "#DIV/0!"},
    {"MOD(1E300,3)", 1, kErr, 0, "#NUM!"},
    {"ODD(0)", 1, kNum, 1, nullptr},
    {"ODD(2)", 1, kNum, 3, nullptr},
    {"ODD(-1.5)", 1, kNum, -3, nullptr},
    {"ODD(1E20)", 1, kErr, 0, "#NUM!"},
    {"INT(2.7)", 1, kNum, 2, nullptr},
    {"INT(-2.5)", 1, kNum, -3, nullptr},
    {"INT(1E20)", 1, kErr, 0, "#NUM!"},
    {"ROUND(-2.5,0)", 1, kNum, -2, nullptr},
    {"ROUND(1250,-2)", 1, kNum, 1300, nullptr},
    {"ROUND(2.25,1)", 1, kNum, 2.3, nullptr},
    {"ROUND(2.345,2)", 1, kNum, 2.35, nullptr},
    {"ROUND(-2.345,2)", 1, kNum, -2.34, nullptr},
    {"ROUND(1,400)", 1, kErr, 0, "#NUM!"},
    {"ROUND(1,-400)", 1, kErr, 0, "#NUM!"},
    {"ROUND(1E20,0)", 1, kErr, 0, "#NUM!"},
    {"SIGN(-3)", 1, kNum, -1, nullptr},
    {"ABS(-3)", 1, kNum, 3, nullptr},
    {"MAX(3,9,1)", 1, kNum, 9, nullptr},
    {"MIN(3,9,1)", 1, kNum, 1, nullptr},
    {"MEDIAN(4,1,3,2)", 1, kNum, 2.5, nullptr},
    {"MEDIAN(5,1,3)", 1, kNum, 3, nullptr},
    {"LEFT(1234,2)", 1, kTxt, 0, "12"},
    {"LEFT(\"abc\",0)", 1, kTxt, 0, nullptr},
    {"LEFT(\"abc\",-1)", 1, kErr, 0, "#VALUE!"},
    {"LEFT(\"abc\")", 1, kTxt, 0, "a"},
    {"LEFT(,1)", 1, kTxt, 0, nullptr},
    {"LEFT()", kBad, 0, 0, nullptr},
    {"LEFT(1E300,25)", 1, kTxt, 0, "1e+300"},
    {"CONCATENATE(1,2)", 1, kTxt, 0, "12"},
    {"CONCATENATE(7)", 1, kNum, 7, nullptr},
    {"CONCATENATE()", kBad, 0, 0, nullptr},
    {"ISERR(1/0)", 1, kBool, 0, "TRUE"},
    {"ISERROR(1)", 1, kBool, 0, "FALSE"},
    {"ISERROR(\"#N/A\")", 1, kBool, 0, "TRUE"},
    {"ISERR(\"#N/A\")", 1, kBool, 0, "FALSE"},
    {"SEARCH(1,2)", 1, kErr, 0, "#VALUE!"},
    {"COUNTIF(1,2)", 1, kNum, 0, nullptr},
    {"TRUE()", 1, kBool, 0, "TRUE"},
    {"TRUE(1)", kBad, 0, 0, nullptr},
    {"ABS(1,2)", kBad, 0, 0, nullptr},
    {"1+NOW()", 1, kErr, 0, "#VALUE!"},
    {"NOW()", 1, kFieldFormulaUnset, 0, nullptr},
    // Operators over kinds.
    {"\"1\"&2.5", 1, kTxt, 0, "12.500000"},
    {"3&\"x\"", 1, kTxt, 0, "3x"},
    {"TRUE&1", 1, kTxt, 0, "TRUE1"},
    {"1E300&\"\"", 1, kTxt, 0, "1e+300"},
    {"1E308&\"\"", 1, kTxt, 0, "1e+308"},
    {"-1E11&\"\"", 1, kTxt, 0, "-100000000000"},
    {"1E11+0.5&\"\"", 1, kTxt, 0, "100000000000.500000"},
    {"\"abc\">\"zz\"", 1, kBool, 0, "TRUE"},
    {"\"B\"<\"a\"", 1, kBool, 0, "FALSE"},
    {"\"a\"=\"A\"", 1, kBool, 0, "FALSE"},
    {"5<\"a\"", 1, kBool, 0, "TRUE"},
    {"\"x\"<TRUE", 1, kBool, 0, "TRUE"},
    {"TRUE=1", 1, kBool, 0, "TRUE"},
    {"1<>2", 1, kBool, 0, "TRUE"},
    {"2>=2", 1, kBool, 0, "TRUE"},
    {"\"a\"+1", 1, kErr, 0, "#VALUE!"},
    {"-\"a\"", 1, kErr, 0, "#VALUE!"},
    {"-TRUE", 1, kNum, -1, nullptr},
};

// One test per table row, so a failing formula does not stop the others.
class FieldFormulaCaseTable : public testing::TestWithParam<FormulaCase> {};

TEST_P(FieldFormulaCaseTable, EvaluatesAsExpected) {
  const FormulaCase& c = GetParam();
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  const FieldFormulaOutcome out = EvaluateFieldFormula(c.formula);
  // The balance is checked before the status, because the ASSERT below leaves the test and refused
  // formulas have to be leak-free too.
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
  ASSERT_EQ(out.status, c.status) << c.formula;
  if (c.status != 1) return;
  ASSERT_EQ(out.kind, c.kind) << c.formula;
  // An unset result, as from NOW(), fits none of these branches; its status and kind are all that
  // is checked.
  if (c.kind == kNum) {
    // The added 1 keeps an absolute tolerance near zero: 1e-12 for an expected 0, about 1e-7 for
    // 100000.
    EXPECT_NEAR(out.number, c.number, 1e-12 * (1 + std::fabs(c.number))) << c.formula;
  } else if (c.kind == kBool) {
    EXPECT_EQ(out.boolean, std::strcmp(c.text, "TRUE") == 0 ? 1 : 0) << c.formula;
  } else if (c.kind == kTxt || c.kind == kErr) {
    // A row with null text demands a null pointer, not an empty string.
    EXPECT_EQ(out.hasText, c.text != nullptr) << c.formula;
    if (c.text) {
      EXPECT_EQ(out.text, c.text) << c.formula;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldFormulaCaseTable, testing::ValuesIn(kFormulaCases));

TEST(FieldFormulaNames, IdsAndInsertion) {
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  ASSERT_EQ(status, VK_SUCCESS);
  const uint32_t* sum = FieldFormulaNameTable::FindId(evaluator.FunctionNames(), "SUM");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(*sum, 414u);
  EXPECT_EQ(*FieldFormulaNameTable::FindId(evaluator.FunctionNames(), "ABS"), 2u);
  EXPECT_EQ(*FieldFormulaNameTable::FindId(evaluator.FunctionNames(), "ZTEST"), 480u);
  EXPECT_EQ(FieldFormulaNameTable::FindId(evaluator.FunctionNames(), "sum"), nullptr);
  const uint32_t* na = FieldFormulaNameTable::FindId(evaluator.ErrorNames(), "#N/A");
  ASSERT_NE(na, nullptr);
  // Zero is a valid id, so only the pointer tells whether a name was found.
  EXPECT_EQ(*na, 0u);
  const FieldFormulaOperator* power = FieldFormulaNameTable::FindOperator(evaluator.Operators(), "^");
  ASSERT_NE(power, nullptr);
  EXPECT_EQ(power->id, 6u);
  EXPECT_EQ(power->associativity, 2u);
  for (const char* absent : {",", "!", ":"})
    EXPECT_EQ(FieldFormulaNameTable::FindOperator(evaluator.Operators(), absent), nullptr) << absent;
  // The operator table gives nothing to an id lookup even for a name it holds: the two kinds of
  // entry need their own Find call.
  EXPECT_EQ(FieldFormulaNameTable::FindId(evaluator.Operators(), "^"), nullptr);
  evaluator.Release();

  // Made with false, this table takes ids and refuses operators, as the AddOperator call below
  // shows.
  FieldFormulaNameTable* table = FieldFormulaNameTable::Create(false);
  ASSERT_NE(table, nullptr);
  // Starts outside 0 and 1, so the checks prove that AddId wrote it.
  int inserted = -1;
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, "ABS", 7, &inserted), VK_SUCCESS);
  EXPECT_EQ(inserted, 1);
  // A duplicate is not an error: the call succeeds, reports that nothing was inserted, and the
  // first id, 7, stays.
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, "ABS", 8, &inserted), VK_SUCCESS);
  EXPECT_EQ(inserted, 0);
  EXPECT_EQ(*FieldFormulaNameTable::FindId(table, "ABS"), 7u);
  // Names are trimmed when added but not when looked up, so "PAD" is found and " PAD" is not.
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, "  PAD \t", 9, &inserted), VK_SUCCESS);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(*FieldFormulaNameTable::FindId(table, "PAD"), 9u);
  EXPECT_EQ(FieldFormulaNameTable::FindId(table, " PAD"), nullptr);
  // A name of blanks trims down to nothing and is skipped with success, whereas an empty or null
  // name is refused.
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, "   ", 1, &inserted), VK_SUCCESS);
  EXPECT_EQ(inserted, 0);
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, "", 1, &inserted), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(FieldFormulaNameTable::AddId(table, nullptr, 1, &inserted), VK_ERR_INVALID_PARAMETER);
  FieldFormulaOperator op{1, 0, 0};
  EXPECT_EQ(FieldFormulaNameTable::AddOperator(table, "x", &op, &inserted), VK_ERR_INVALID_PARAMETER);
  // The null operator is noticed before the table's kind, which is why the status differs from the
  // line above on the same table.
  EXPECT_EQ(FieldFormulaNameTable::AddOperator(table, "x", nullptr, &inserted), VK_ERR_NO_MEMORY);
  FieldFormulaNameTable::Destroy(table);
}

TEST(FieldFormulaSetUp, MissingTablesAndNoMemory) {
  // With the kernel out of memory Init fails and every lookup finds nothing.
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  const int64_t limit = V_GetMemoryLimit();
  {
    // The inner block ends the evaluator's life before the final counts are compared.
    FieldFormulaEvaluator evaluator;
    // Room for 64 more bytes is too little for the name tables, so Init has to fail partway.
    V_SetMemoryLimit(V_GetMemoryInUse() + 64);
    int status = 0;
    evaluator.Init(&status);
    // Restored before Evaluate, so that the refusal below comes from the missing tables and not
    // from another failed allocation.
    V_SetMemoryLimit(limit);
    EXPECT_EQ(status, VK_ERR_NO_MEMORY);
    EXPECT_EQ(evaluator.ErrorNames(), nullptr);
    DrawObjsText text{nullptr, -1};
    text.SetText("SUM(1)");
    FieldFormulaValue result{};
    EXPECT_EQ(evaluator.Evaluate(&text, &result), VK_ERR_INVALID_PARAMETER);
    text.Clear();
    result.text.Clear();
    evaluator.Release();
    // Release must be repeatable, even after an Init that failed.
    evaluator.Release();
  }
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
}

// Sweeps the free room from 0 to 4080 bytes in steps of 16, which moves the point of failure
// through the evaluation. The same evaluator serves all 256 passes, so a failed pass must not
// spoil the next one.
TEST(FieldFormulaSetUp, EvaluationsThatRunOutOfMemoryStayClean) {
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  ASSERT_EQ(status, VK_SUCCESS);
  const int64_t limit = V_GetMemoryLimit();
  DrawObjsText text{nullptr, -1};
  text.SetText("SUM(1,\"a\"\"b\"&2,ABS(-3)*(4+5))&LEFT(1234,2)");
  // Taken once the evaluator and the input text exist, so only what a pass leaves behind can
  // change the counts.
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  for (int64_t room = 0; room < 4096; room += 16) {
    // The limit is set from current use, so the room is what this pass can add on top of what is
    // already held.
    V_SetMemoryLimit(V_GetMemoryInUse() + room);
    FieldFormulaValue result{};
    const int s = evaluator.Evaluate(&text, &result);
    V_SetMemoryLimit(limit);
    // Running out of memory must be reported as such and never as a malformed formula.
    EXPECT_TRUE(s == VK_SUCCESS || s == VK_ERR_NO_MEMORY) << s;
    result.text.Clear();
    EXPECT_EQ(V_ResourceCount(0), resources);
    EXPECT_EQ(V_GetMemoryInUse(), memory) << "room " << room;
  }
  text.Clear();
  evaluator.Release();
}

TEST(FieldFormulaEvaluate, MissingOrEmptyTextLeavesResultUntouched) {
  FieldFormulaEvaluator evaluator;
  int status = 0;
  evaluator.Init(&status);
  FieldFormulaValue result{};
  // A marker value: it survives only if the evaluator does not write to the result.
  result.number = 42;
  EXPECT_EQ(evaluator.Evaluate(nullptr, &result), VK_SUCCESS);
  DrawObjsText empty{nullptr, -1};
  EXPECT_EQ(evaluator.Evaluate(&empty, &result), VK_SUCCESS);
  EXPECT_EQ(result.number, 42);
  // A missing result is refused even with empty text, so that check comes ahead of the early
  // success for having nothing to evaluate.
  EXPECT_EQ(evaluator.Evaluate(&empty, nullptr), VK_ERR_INVALID_PARAMETER);
  evaluator.Release();
}

TEST(FieldFormulaEvaluate, HostileTextsEndCleanly) {
  // Deep nesting, long literals and stray bytes: bounded work, no leak.
  std::vector<std::string> texts;
  // Deep enough that a parser using a stack frame per level would be likely to exhaust the stack.
  const size_t depth = 1000000;
  texts.push_back(std::string(depth, '(') + "1" + std::string(depth, ')'));
  {
    std::string calls;
    // A quarter of the depth keeps the sanitizer tree's memory modest; a
    // million nested calls were checked by hand (linear, no leak).
    for (size_t i = 0; i < depth / 4; ++i) calls += "ABS(";
    calls += "-1";
    calls += std::string(depth / 4, ')');
    texts.push_back(calls);
  }
  texts.push_back("\"" + std::string(depth, 'x') + "\"&1");
  // An even number of minus signs, so the value comes back to 1.
  texts.push_back(std::string(depth, '-') + "1");
  std::string powers = "1";
  // Powers group from the right, so this chain leaves half a million operators pending before the
  // first can be applied.
  for (size_t i = 0; i < depth / 2; ++i) powers += "^1";
  texts.push_back(powers);
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "1".
  texts.push_back(std::string("1\0+2", 4));
  texts.push_back("\xff\xfe+1");
  // 300 commas separate 301 empty arguments, more than the 255 that SUM accepts.
  texts.push_back("SUM(" + std::string(300, ',') + ")");
  // Entries follow the order in which the texts were added. -1000 marks a text whose status is
  // left open: it only has to finish and leave the counts balanced.
  const int expected[] = {VK_SUCCESS, VK_SUCCESS, VK_SUCCESS, VK_SUCCESS, VK_SUCCESS, -1000, -1000, kBad};
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  for (size_t i = 0; i < texts.size(); ++i) {
    const FieldFormulaOutcome out = EvaluateFieldFormula(texts[i]);
    if (expected[i] != -1000) {
      EXPECT_EQ(out.status, expected[i]) << i;
    }
  }
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
  // The status alone would not show a lost level, so the nested texts are evaluated again for
  // their value.
  EXPECT_EQ(EvaluateFieldFormula(texts[0]).number, 1);
  EXPECT_EQ(EvaluateFieldFormula(texts[1]).number, 1);
  EXPECT_EQ(EvaluateFieldFormula(texts[3]).number, 1);
}

TEST(FieldFormulaEvaluate, SumTakesAtMost255Arguments) {
  // One argument plus the 254 added by the loop makes 255. As each is 1, the sum equals the number
  // of arguments, and a dropped one would show.
  std::string args = "1";
  for (int i = 1; i < 255; ++i) args += ",1";
  EXPECT_EQ(EvaluateFieldFormula("SUM(" + args + ")").number, 255);
  EXPECT_EQ(EvaluateFieldFormula("SUM(" + args + ",1)").status, kBad);
}

TEST(FieldFormulaText, ReplaceAllAndSubText) {
  DrawObjsText source{nullptr, -1};
  ASSERT_EQ(source.SetText("a--b--c-"), VK_SUCCESS);
  DrawObjsText out{nullptr, -1};
  // The same output is passed to each call and must hold only the latest result. Here two pairs
  // shrink to one character each, so the length goes from 8 to 6, and the single dash at the end
  // stays.
  ASSERT_EQ(source.ReplaceAll("--", "+", &out), VK_SUCCESS);
  EXPECT_STREQ(out.text, "a+b+c-");
  EXPECT_EQ(out.length, 6);
  ASSERT_EQ(source.ReplaceAll("--", "<==>", &out), VK_SUCCESS);
  EXPECT_STREQ(out.text, "a<==>b<==>c-");
  // An empty pattern matches nowhere, so the source is copied unchanged, just as for a pattern
  // that does not occur.
  ASSERT_EQ(source.ReplaceAll("", "x", &out), VK_SUCCESS);
  EXPECT_STREQ(out.text, "a--b--c-");
  ASSERT_EQ(source.ReplaceAll("zz", "x", &out), VK_SUCCESS);
  EXPECT_STREQ(out.text, "a--b--c-");
  DrawObjsText aaa{nullptr, -1};
  aaa.SetText("aaa");
  // Matches do not overlap and are taken from the left: the first two letters become b and the
  // third is left over.
  ASSERT_EQ(aaa.ReplaceAll("aa", "b", &out), VK_SUCCESS);
  EXPECT_STREQ(out.text, "ba");
  EXPECT_EQ(source.ReplaceAll(nullptr, "x", &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(source.ReplaceAll("a", nullptr, &out), VK_ERR_INVALID_PARAMETER);

  // The texts above already exist, so the balance at the end covers just the SubText objects.
  const int64_t resources = V_ResourceCount(0);
  DrawObjsText* sub = nullptr;
  // The results fit bounds that are both exclusive. Nothing lies between 0 and 1, so no object is
  // made, while -1 and 3 enclose indexes 0 to 2, "a--".
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 0, 1, &sub), VK_SUCCESS);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, -1, 3, &sub), VK_SUCCESS);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->text, "a--");
  // An end beyond the text is cut back, leaving indexes 6 and 7. The earlier object is passed in
  // again, and since sub is freed only once below, the call itself must reuse or free it.
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 5, 100, &sub), VK_SUCCESS);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->text, "c-");
  EXPECT_EQ(sub->length, 2);
  // A start beyond the text gives an object with null text, unlike the adjacent bounds above,
  // which give no object.
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 20, 100, &sub), VK_SUCCESS);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->text, nullptr);
  EXPECT_EQ(DrawObjs_SubText(nullptr, &out, 0, 5, nullptr), VK_ERR_INVALID_PARAMETER);
  DrawObjsText none{nullptr, -1};
  EXPECT_EQ(DrawObjs_SubText(nullptr, &none, 0, 5, &sub), VK_ERR_INVALID_PARAMETER);
  DrawObjs_FreeTextObject(VK_SRC, sub);
  DrawObjs_FreeTextObject(VK_SRC, nullptr);
  EXPECT_EQ(V_ResourceCount(0), resources);
  source.Clear();
  out.Clear();
  aaa.Clear();
}

// The two-operand operations write their result over the left value. The steps build on each
// other, so their order matters: a value turned into an error by one step is an operand of the
// next.
TEST(FieldFormulaValues, OperationsInPlace) {
  FieldFormulaValue left{};
  FieldFormulaValue right{};
  // A comparison result keeps its left number; SUM reads it.
  left.kind = kFieldFormulaNumber;
  left.number = 5;
  right.kind = kFieldFormulaNumber;
  right.number = 3;
  EXPECT_EQ(FieldFormulaValue_Compare(13, &left, &right), VK_SUCCESS);
  EXPECT_EQ(left.kind, kFieldFormulaBoolean);
  EXPECT_EQ(left.boolean, 1);
  EXPECT_EQ(left.number, 5);
  // Negating 0 gives -0; unset left becomes #VALUE!.
  FieldFormulaValue zero{};
  zero.kind = kFieldFormulaNumber;
  EXPECT_EQ(FieldFormulaValue_ApplyUnary(4, &zero), VK_SUCCESS);
  // -0 compares equal to 0, so only the sign bit can show the negation.
  EXPECT_TRUE(std::signbit(zero.number));
  FieldFormulaValue unset{};
  // right still holds the number 3, so the error can come only from the unset left side.
  EXPECT_EQ(FieldFormulaValue_Arithmetic(9, &unset, &right), VK_SUCCESS);
  EXPECT_EQ(unset.kind, kFieldFormulaError);
  EXPECT_STREQ(unset.text.text, "#VALUE!");
  // An error on the right passes its name on.
  FieldFormulaValue num{};
  num.kind = kFieldFormulaNumber;
  EXPECT_EQ(FieldFormulaValue_Arithmetic(9, &num, &unset), VK_SUCCESS);
  EXPECT_STREQ(num.text.text, "#VALUE!");
  // Empty operands compare as FALSE before the error rule.
  FieldFormulaValue empty{};
  empty.kind = kFieldFormulaEmpty;
  // num holds #VALUE! from the step before, yet the result is a boolean and not that error.
  EXPECT_EQ(FieldFormulaValue_Compare(12, &num, &empty), VK_SUCCESS);
  EXPECT_EQ(num.kind, kFieldFormulaBoolean);
  EXPECT_EQ(num.boolean, 0);
  // Concatenation rewrites the right operand to its text form.
  FieldFormulaValue text{};
  text.kind = kFieldFormulaText;
  text.text.SetText("n=");
  FieldFormulaValue big{};
  big.kind = kFieldFormulaNumber;
  big.number = -1e300;
  EXPECT_EQ(FieldFormulaValue_Concatenate(&text, &big), VK_SUCCESS);
  EXPECT_STREQ(text.text.text, "n=-1e+300");
  EXPECT_STREQ(big.text.text, "-1e+300");
  // Clear is called on every value, whether or not it holds text at this point.
  for (FieldFormulaValue* v : {&left, &right, &zero, &unset, &num, &empty, &text, &big}) v->text.Clear();
}

TEST(FieldFormulaLifecycle, NewAndDeleteUnregister) {
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  FieldFormulaEvaluator* evaluator = FieldFormulaEvaluator_New(VK_SRC);
  ASSERT_NE(evaluator, nullptr);
  int status = 0;
  evaluator->Init(&status);
  EXPECT_EQ(status, VK_SUCCESS);
  // No Release comes first, so the balance below requires Delete to free the tables made by Init
  // as well as the object.
  FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
  // Deleting null has to be harmless and must leave the counts alone.
  FieldFormulaEvaluator_Delete(VK_SRC, nullptr);
  EXPECT_EQ(V_ResourceCount(0), resources);
  EXPECT_EQ(V_GetMemoryInUse(), memory);
}

}  // namespace
