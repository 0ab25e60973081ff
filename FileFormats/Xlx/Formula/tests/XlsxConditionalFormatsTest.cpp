// Conditional-format evaluation over a recording double of the sheet: rule
// kinds, order, shifted formulas, placeholders and the status callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "FormulaTestSupport.h"
#include "XlsxConditionalFormats.h"
#include "vkstatus.h"

using namespace testing;
using namespace VuviVodurezeduzov;

namespace {

using RecordingCfSheet = formula_test::TestCfSheet;

// Turns reference text such as "A1:C3" into a rule range. For a single cell the last corner is
// taken from the first, so "A8" becomes a range from A8 to A8 with single set. It expects
// well-formed text.
XlsxCfRange Range(const char* text) {
  FormulaRef ref;
  std::memset(&ref, 0, sizeof(ref));
  FormulaRef_ParseRange(&ref, text);
  XlsxCfRange range;
  range.firstColumn = ref.first.column;
  range.firstRow = ref.first.row;
  range.lastColumn = ref.single ? ref.first.column : ref.last.column;
  range.lastRow = ref.single ? ref.first.row : ref.last.row;
  range.single = ref.single;
  range.valid = 1;
  FormulaRef_Clear(&ref);
  return range;
}

// Appends a rule and returns a reference to it, so that a caller can still set priority or
// stopIfTrue. Use the reference before adding the next rule, as growing the list may move its
// elements.
XlsxCfRule& AddRule(XlsxCfBlock* block, uint8_t type, uint8_t op, int32_t dxf, const std::string& f1,
                    const std::string& f2 = "", const std::string& text = "") {
  block->rules.emplace_back();
  XlsxCfRule& rule = block->rules.back();
  rule.type = type;
  rule.op = op;
  rule.dxfId = dxf;
  rule.formula1 = f1;
  rule.formula2 = f2;
  rule.text = text;
  return rule;
}

// Holds one workbook, a sheet double that works on it and the blocks for the next pass. A test
// fills cells, adds blocks and calls Run, and then reads the format index left on the cells.
class XlsxConditionalFormatsTest : public Test {
 protected:
  void SetUp() override { book_.AddSheet("Sheet1"); }
  // Sets up the evaluator before every pass, so a test may add cells between two runs. The pass
  // empties blocks_, so a second run needs new blocks.
  int Run() {
    EXPECT_EQ(book_.InitEvaluator(), 1);
    return XlsxSheet_EvaluateConditionalFormats(&book_.Evaluator(), &sheet_, &blocks_);
  }
  // Returns -99 where no cell exists, which keeps a missing cell apart from a cell without a
  // matching rule, whose index is -1.
  int32_t Dxf(const std::string& ref) {
    formula_test::TestCell* cell = book_.Find(ref);
    return cell ? cell->dxfId : -99;
  }
  formula_test::FormulaTestWorkbook book_;
  // The double is built from the address of book_, so it stays declared after it and is destroyed
  // first.
  RecordingCfSheet sheet_{&book_};
  std::vector<XlsxCfBlock> blocks_;
};

TEST_F(XlsxConditionalFormatsTest, CellIsOperatorsAndReversedBetween) {
  const double values[] = {1, 2.9999999, 3, 3.0000001, 5, 10, 2.5};
  for (int i = 0; i < 7; ++i) book_.SetNumber("A" + std::to_string(i + 1), values[i]);
  struct OperatorCase {
    uint8_t op;
    const char* f1;
    const char* f2;
    const char* matches;  // one letter per cell A1..A7
  };
  // Equality forgives tiny differences: 2.9999999 and 3.0000001 both equal 3. The ordering
  // operators do not, so 2.9999999 fails ">= 3" and 3.0000001 passes "> 3". Bounds given in
  // reverse, 10 and 1, still mean 1 to 10. A bound that is not a number, "x", matches nothing.
  const OperatorCase cases[] = {
      {kCfEqual, "3", "", "-xxx----"},      {kCfEqual, "2.5", "", "------x-"},
      {kCfBetween, "10", "1", "xxxxxxx-"},  {kCfNotBetween, "4", "2", "x---xx-x"},
      {kCfGreaterThan, "3", "", "---xxx--"}, {kCfLessThan, "3", "", "xx----xx"},
      {kCfGreaterThanOrEqual, "3", "", "--xxxx--"}, {kCfLessThanOrEqual, "3", "", "xxx---xx"},
      {kCfBetween, "1", "x", "--------"},
  };
  // A8 is empty (B8 marks the extent): it compares as 0.
  book_.SetNumber("B8", 0);
  for (const OperatorCase& c : cases) {
    // Formats from the previous case stay on the cells, so they are set back to -1 first. A8 has
    // no cell until a rule has matched it, hence the test for null.
    for (int i = 1; i <= 8; ++i)
      if (formula_test::TestCell* cell = book_.Find("A" + std::to_string(i))) cell->dxfId = -1;
    blocks_.emplace_back();
    blocks_.back().ranges.push_back(Range("A1:A8"));
    AddRule(&blocks_.back(), kCfCellIs, c.op, 4, c.f1, c.f2);
    ASSERT_EQ(Run(), 1);
    std::string got;
    // A missing A8 yields -99 and an unformatted cell -1; both count as no match.
    for (int i = 1; i <= 8; ++i) got += Dxf("A" + std::to_string(i)) == 4 ? 'x' : '-';
    EXPECT_EQ(got, c.matches) << int(c.op) << " " << c.f1 << " " << c.f2;
    EXPECT_TRUE(blocks_.empty());
  }
}

TEST_F(XlsxConditionalFormatsTest, TextRulesBlanksAndNotContains) {
  book_.SetText("A1", "xabcx");
  book_.SetText("A2", "other");
  book_.SetText("A3", "   ");
  book_.SetNumber("A4", 7);
  // A5 is empty; B6 marks the extent.
  book_.SetNumber("B6", 0);
  struct TextCase {
    uint8_t type;
    const char* text;
    const char* matches;  // A1..A5
  };
  // The search ignores case, so "ABC" is found in "xabcx". The number 7 and the empty A5 count as
  // not containing the text. A cell of three spaces is blank just like an empty one.
  const TextCase cases[] = {
      {kCfContainsText, "ABC", "x----"},
      {kCfNotContainsText, "abc", "-xxxx"},
      {kCfContainsBlanks, "", "--x-x"},
      {kCfNotContainsBlanks, "", "xx-x-"},
  };
  for (const TextCase& c : cases) {
    for (int i = 1; i <= 5; ++i)
      if (formula_test::TestCell* cell = book_.Find("A" + std::to_string(i))) cell->dxfId = -1;
    blocks_.emplace_back();
    blocks_.back().ranges.push_back(Range("A1:A5"));
    // The same formula is given to every kind, and the outcome still follows the type and the
    // text: LEN(A1) is 5 for both "xabcx" and "other", yet containsText matches just the first.
    AddRule(&blocks_.back(), c.type, 0, 2, "LEN(A1)", "", c.text);
    ASSERT_EQ(Run(), 1);
    std::string got;
    for (int i = 1; i <= 5; ++i) got += Dxf("A" + std::to_string(i)) == 2 ? 'x' : '-';
    EXPECT_EQ(got, c.matches) << int(c.type) << " " << c.text;
  }
  // The cellIs form of "does not contain".
  for (int i = 1; i <= 5; ++i) book_.Find("A" + std::to_string(i))->dxfId = -1;
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:A5"));
  // With this operator a cellIs rule tests for text instead of comparing values. A1 holds "abc"
  // and stays at -1, while "other" and the empty A5 take format 3.
  AddRule(&blocks_.back(), kCfCellIs, kCfOpNotContains, 3, "\"abc\"", "", "abc");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Dxf("A1"), -1);
  EXPECT_EQ(Dxf("A2"), 3);
  EXPECT_EQ(Dxf("A5"), 3);
}

TEST_F(XlsxConditionalFormatsTest, ExpressionsAreShiftedFromTheTopLeftCell) {
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c < 3; ++c) book_.SetNumber(std::string(1, char('A' + c)) + std::to_string(r), r * 3 + c);
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:C3"));
  // The formula is written for the top left cell and moves with the position: at B2 it reads B2>5,
  // and 7 > 5 matches. C1 holds exactly 5 and does not.
  AddRule(&blocks_.back(), kCfExpression, 0, 9, "A1>5");
  AddRule(&blocks_.back(), kCfExpression, 0, 8, "A1/10");  // 0.3 .. 1.1: only 1.0 and 1.1 match
  ASSERT_EQ(Run(), 1);
  // Values 3 4 5 / 6 7 8 / 9 10 11.
  EXPECT_EQ(Dxf("A1"), -1);
  EXPECT_EQ(Dxf("C1"), -1);
  EXPECT_EQ(Dxf("A2"), 9);
  EXPECT_EQ(Dxf("B2"), 9);
  // C3 holds 11 and satisfies both rules, since 11/10 is 1.1, but it keeps the format of the
  // first. C1 shows that a result of 0.5 is not enough to match.
  EXPECT_EQ(Dxf("C3"), 9);
  // The first rule is tried on nine cells and formats six of them. The second is tried on just the
  // three cells of row 1 that are left, so the status callback runs 9 + 3 = 12 times.
  EXPECT_EQ(sheet_.statusCalls, 9 + 3);
}

// Within a block the position of a rule decides, not its priority: A2 holds 50 and takes format 1
// from the first rule, although the second has the smaller priority number. The later block cannot
// replace a format already given, not even with stopIfTrue.
TEST_F(XlsxConditionalFormatsTest, FileOrderWithinABlockAndBlockOrderAcross) {
  book_.SetNumber("A1", 5);
  book_.SetNumber("A2", 50);
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:A2"));
  AddRule(&blocks_.back(), kCfCellIs, kCfGreaterThan, 1, "40").priority = 2;
  AddRule(&blocks_.back(), kCfCellIs, kCfGreaterThan, 2, "0").priority = 1;
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:A2"));
  AddRule(&blocks_.back(), kCfCellIs, kCfGreaterThan, 3, "0").stopIfTrue = 1;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Dxf("A1"), 2);
  EXPECT_EQ(Dxf("A2"), 1);
}

// The used cells end at row 5. A6 to A10 would all match a rule for blanks, but they lie outside
// that extent, so no cells are created for them. The same holds for the separate range A8.
TEST_F(XlsxConditionalFormatsTest, RangesAreClippedToTheUsedExtent) {
  for (int r = 1; r <= 5; ++r) book_.SetNumber("A" + std::to_string(r), r);
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:A10"));
  blocks_.back().ranges.push_back(Range("A8"));
  AddRule(&blocks_.back(), kCfContainsBlanks, 0, 6, "LEN(TRIM(A1))=0");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(sheet_.placeholders, 0);
  EXPECT_EQ(book_.Find("A6"), nullptr);
  EXPECT_EQ(book_.Find("A8"), nullptr);
}

TEST_F(XlsxConditionalFormatsTest, EmptyPositionsBecomePlaceholdersOnlyForRulesThatMatchThem) {
  book_.SetNumber("A1", 1);
  book_.SetText("C3", "x3");
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:C3"));
  // An empty position cannot contain "x", so this rule creates no cells although seven of the nine
  // positions are empty.
  AddRule(&blocks_.back(), kCfContainsText, 0, 1, "NOT(ISERROR(SEARCH(\"x\",A1)))", "", "x");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(sheet_.placeholders, 0);
  EXPECT_EQ(Dxf("C3"), 1);

  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:C3"));
  AddRule(&blocks_.back(), kCfContainsBlanks, 0, 5, "LEN(TRIM(A1))=0");
  ASSERT_EQ(Run(), 1);
  // The range has nine positions and two of them hold values, so 9 - 2 = 7 placeholders appear.
  // They are renumbered once after the pass, not once per inserted cell.
  EXPECT_EQ(sheet_.placeholders, 7);
  EXPECT_EQ(sheet_.renumbered, 1);
  EXPECT_EQ(Dxf("B2"), 5);
  EXPECT_EQ(book_.Find("B2")->cell.placeholder, 1);
  // After the insertions the stored indexes must again run 0, 1, 2 and so on in the order of the
  // cell map.
  int32_t index = 0;
  for (const auto& entry : book_.Sheets()[0].cells) EXPECT_EQ(entry.second.cell.index, index++);
  // A placeholder reads empty in formulas.
  EXPECT_EQ(formula_test::EvaluateAt(&book_, "B2", "H1"), "empty");
}

// The range covers 16384 columns by 1048576 rows, over 17 thousand million positions. The far cell
// stretches the used extent to the full sheet, so clipping does not help and the pass must find
// its matches without visiting each position.
TEST_F(XlsxConditionalFormatsTest, AWholeSheetRuleWithOneFarCellStaysBounded) {
  book_.SetNumber("A1", 1);
  book_.SetText("XFD1048576", "far x");
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:XFD1048576"));
  AddRule(&blocks_.back(), kCfContainsText, 0, 1, "NOT(ISERROR(SEARCH(\"x\",A1)))", "", "x");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(sheet_.placeholders, 0);
  EXPECT_EQ(Dxf("XFD1048576"), 1);
  EXPECT_EQ(Dxf("A1"), -1);

  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:XFD1048576"));
  AddRule(&blocks_.back(), kCfContainsBlanks, 0, 2, "LEN(TRIM(A1))=0");
  ASSERT_EQ(Run(), 1);
  // Nearly the whole sheet is blank here, so creation has to stop at the budget; this setup ends
  // one below kCfPlaceholderBudget. The far cell is not blank and keeps format 1 from the first
  // pass.
  EXPECT_EQ(sheet_.placeholders, kCfPlaceholderBudget - 1);
  EXPECT_EQ(Dxf("XFD1048576"), 1);
}

// The fourth status call answers zero. The pass then returns 0 at once, but it still has to free
// the blocks and switch off the shift and record modes, or the next evaluation would start in the
// wrong mode.
TEST_F(XlsxConditionalFormatsTest, AStatusCallbackAnsweringZeroStopsThePass) {
  for (int r = 1; r <= 10; ++r) book_.SetNumber("A" + std::to_string(r), r);
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1:A10"));
  AddRule(&blocks_.back(), kCfExpression, 0, 1, "A1>0");
  sheet_.stopAt = 4;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sheet_.statusCalls, 4);
  EXPECT_TRUE(blocks_.empty());
  EXPECT_EQ(book_.Evaluator().shiftMode, 0);
  EXPECT_EQ(book_.Evaluator().recordMode, 0);
}

// Three rules cannot be evaluated: 32770 characters are over the limit, 5000 levels are too deep
// and the third is blank. The last formula has exactly 32767 digits and still matches, which also
// shows that failing rules do not end the pass.
TEST_F(XlsxConditionalFormatsTest, HostileRuleFormulasDoNotMatch) {
  book_.SetNumber("A1", 1);
  std::string longFormula(32767, '1');
  std::string tooLong = "A1+" + std::string(32767, '1');
  std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  blocks_.emplace_back();
  blocks_.back().ranges.push_back(Range("A1"));
  AddRule(&blocks_.back(), kCfExpression, 0, 1, tooLong);
  AddRule(&blocks_.back(), kCfExpression, 0, 2, deep);
  AddRule(&blocks_.back(), kCfExpression, 0, 3, "   ");
  AddRule(&blocks_.back(), kCfExpression, 0, 4, longFormula);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Dxf("A1"), 4);
}

// Even when the evaluator is null the block list is emptied, so a caller never has to free it
// after a refusal.
TEST_F(XlsxConditionalFormatsTest, BadArgumentsAreRefusedAndTheListFreed) {
  blocks_.emplace_back();
  EXPECT_EQ(XlsxSheet_EvaluateConditionalFormats(nullptr, &sheet_, &blocks_), VK_ERR_INVALID_PARAMETER);
  EXPECT_TRUE(blocks_.empty());
  EXPECT_EQ(book_.InitEvaluator(), 1);
  EXPECT_EQ(XlsxSheet_EvaluateConditionalFormats(&book_.Evaluator(), &sheet_, nullptr), VK_ERR_INVALID_PARAMETER);
}

// The blocks of a sheet's conditionalFormatting elements, ordered by the
// priority of each block's last rule (stable), as the reader lists them.
std::vector<XlsxCfBlock> ReadBlocks(const std::string& xml) {
  // A rule type that is not listed here becomes type 0.
  static const std::map<std::string, uint8_t> kTypes = {
      {"cellIs", kCfCellIs}, {"colorScale", kCfColorScale}, {"dataBar", kCfDataBar}, {"top10", kCfTop10},
      {"iconSet", kCfIconSet}, {"expression", kCfExpression}, {"uniqueValues", kCfUniqueValues},
      {"containsText", kCfContainsText}, {"containsBlanks", kCfContainsBlanks},
      {"notContainsBlanks", kCfNotContainsBlanks}, {"containsErrors", kCfContainsErrors},
      {"notContainsErrors", kCfNotContainsErrors}, {"aboveAverage", kCfAboveAverage},
      {"duplicateValues", kCfDuplicateValues}, {"timePeriod", kCfTimePeriod}, {"beginsWith", kCfBeginsWith},
      {"endsWith", kCfEndsWith}, {"notContainsText", kCfNotContainsText}};
  // An absent operator attribute reads as an empty string, is not found here and gives operator 0.
  // Rules other than cellIs may well have none.
  static const std::map<std::string, uint8_t> kOperators = {
      {"between", kCfBetween}, {"notBetween", kCfNotBetween}, {"equal", kCfEqual}, {"notEqual", kCfNotEqual},
      {"greaterThan", kCfGreaterThan}, {"lessThan", kCfLessThan}, {"greaterThanOrEqual", kCfGreaterThanOrEqual},
      {"lessThanOrEqual", kCfLessThanOrEqual}, {"containsText", kCfOpContainsText},
      {"notContains", kCfOpNotContains}, {"beginsWith", kCfOpBeginsWith}, {"endsWith", kCfOpEndsWith}};
  std::vector<XlsxCfBlock> blocks;
  pugi::xml_document doc;
  // A sheet may have several conditionalFormatting elements side by side, and an XML document
  // needs one root, so they are wrapped in one.
  std::string wrapped = "<cf>" + xml + "</cf>";
  if (!doc.load_string(wrapped.c_str())) return blocks;
  for (pugi::xml_node cf : doc.child("cf").children("conditionalFormatting")) {
    blocks.emplace_back();
    // The sqref attribute lists its ranges separated by blanks, so "A1:A5 C1" gives two ranges in
    // the block.
    std::stringstream ranges(cf.attribute("sqref").value());
    std::string range;
    while (ranges >> range) blocks.back().ranges.push_back(Range(range.c_str()));
    for (pugi::xml_node r : cf.children("cfRule")) {
      auto type = kTypes.find(r.attribute("type").value());
      auto op = kOperators.find(r.attribute("operator").value());
      // A rule without a dxfId gets -1, the same index that an unformatted cell has.
      XlsxCfRule& rule = AddRule(&blocks.back(), type == kTypes.end() ? 0 : type->second,
                                 op == kOperators.end() ? 0 : op->second, r.attribute("dxfId").as_int(-1),
                                 r.child("formula").text().get(), "", r.attribute("text").value());
      // Rules such as between carry two formula elements. Where there is no second one, pugixml
      // returns an empty node and formula2 stays empty.
      pugi::xml_node second = r.child("formula").next_sibling("formula");
      if (second) rule.formula2 = second.text().get();
      rule.priority = r.attribute("priority").as_int(0);
      rule.stopIfTrue = r.attribute("stopIfTrue").as_bool(false);
    }
  }
  // A block whose rules end with priority 7 sorts as 7 even if an earlier rule has 1. A block
  // without rules counts as 0. The sort is stable so that blocks with equal keys keep their file
  // order.
  std::stable_sort(blocks.begin(), blocks.end(), [](const XlsxCfBlock& a, const XlsxCfBlock& b) {
    int pa = a.rules.empty() ? 0 : a.rules.back().priority, pb = b.rules.empty() ? 0 : b.rules.back().priority;
    return pa < pb;
  });
  return blocks;
}

TEST(XlsxConditionalFormatsOracleTest, FormatsTheCellsLibreOfficePaints) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  std::string fixtures = std::string(dir ? dir : ".") + "/fixtures/";
  formula_test::FormulaTestWorkbook book;
  ASSERT_EQ(book.LoadXlsx(fixtures + "cf.xlsx"), 1);
  ASSERT_EQ(book.InitEvaluator(), 1);
  std::vector<XlsxCfBlock> blocks = ReadBlocks(book.Sheets()[0].conditionalFormats);
  // Stops here if the fixture was not read completely, since the cell comparisons would mean
  // little without all the rules.
  ASSERT_EQ(blocks.size(), 18u);
  RecordingCfSheet sheet(&book);
  ASSERT_EQ(XlsxSheet_EvaluateConditionalFormats(&book.Evaluator(), &sheet, &blocks), 1);
  std::ifstream in(fixtures + "cf_expected.tsv");
  std::string line;
  int compared = 0, formatted = 0, leftOut = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string cell;
    int painted = 0, omitted = 0;
    // Each line holds a cell, the format index it is painted with (negative for none) and a flag
    // for cells that depend on rule kinds left undecided.
    fields >> cell >> painted >> omitted;
    formula_test::TestCell* ours = book.Find(cell);
    // A position without a cell counts as unformatted, so it can be compared with a negative
    // expectation.
    int32_t dxf = ours ? ours->dxfId : -1;
    if (omitted) {
      // top10, aboveAverage and duplicateValues are not decided here.
      EXPECT_EQ(dxf, -1) << cell;
      leftOut += painted >= 0;
      continue;
    }
    ++compared;
    formatted += painted >= 0;
    EXPECT_EQ(dxf, painted) << cell;
  }
  // The exact count, 15 * 12 = 180, catches a missing or shortened fixture, for which the loop
  // would compare too little and still pass.
  EXPECT_EQ(compared, 15 * 12);
  // Without a minimum of painted cells the comparison could succeed on unformatted cells alone.
  EXPECT_GE(formatted, 70);
  EXPECT_GE(leftOut, 5);  // LibreOffice does paint some of those
}

}  // namespace
