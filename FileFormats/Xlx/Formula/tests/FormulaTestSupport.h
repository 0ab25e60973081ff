// Shared helpers of the evaluator tests: the standard small sheet, one-line
// descriptions of values and token lists.
#ifndef VK_XLX_TESTS_FORMULATESTSUPPORT_H
#define VK_XLX_TESTS_FORMULATESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "FormulaTestWorkbook.h"
#include "vkkrn_memory.h"

namespace formula_test {

// "n:3", "s:abc", "b:TRUE", "e:#N/A", "empty", "none", "unresolved", "range".
std::string DescribeValue(const FormulaValue& value);
// Status 1 gives the value's description, any other "status:<n>".
std::string DescribeResult(int status, const FormulaValue& value);
// A postfix list as text: "ref:A1 n:2 op:7 call:1[sub(ref:A1 n:1 op:9)]".
std::string DescribeTokens(const FormulaTokenList& list);

// Sheet1: A1=1 A2=2 A3=3 B1=10 B2=20 B3="abc" C1=TRUE C2="1" D5=77 E1=#N/A;
// Sheet "Q1 Data"; names and a table "Sales" on it.
void BuildStandardWorkbook(FormulaTestWorkbook* book);

// Evaluates a formula written in cell ref of the current sheet.
std::string EvaluateAt(FormulaTestWorkbook* book, const std::string& formula, const std::string& ref = "H1");

// A fixture over the standard workbook that fails a case leaving a call
// record (or any other tracked object) behind.
template <typename Base>
class StandardBookTest : public Base {
 protected:
  void SetUp() override {
    BuildStandardWorkbook(&book_);
    ASSERT_EQ(book_.InitEvaluator(), 1);
    records_ = V_ResourceCount(VK_RESOURCE_OBJECT);
  }
  void TearDown() override { EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), records_) << "call records left"; }
  FormulaTestWorkbook book_;
  int64_t records_ = 0;
};

}  // namespace formula_test

#endif
