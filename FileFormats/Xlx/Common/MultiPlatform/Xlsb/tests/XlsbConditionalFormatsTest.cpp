// Conditional formats of binary sheets: blocks, ranges, rules, formulas and
// the hostile counts the reader must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XlsbTestBytes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxCfRead.h"
#include "XlsxModel.h"
#include "vkstatus.h"

namespace {

using namespace xlsb_test;
using VuviVodurezeduzov::XlsxCfBlock;
using VuviVodurezeduzov::XlsxCfRule;

struct XlsbCfRange {
  uint32_t r1, r2, c1, c2;  // 0-based
};

// The rule count is written as given and never checked against real rules, while the range count
// comes from the list. A test can so claim more or fewer rules than follow.
Bytes XlsbCfBlockHead(uint32_t rules, uint32_t pivot, const std::vector<XlsbCfRange>& ranges) {
  Bytes b;
  PutU32(b, rules);
  PutU32(b, pivot);
  PutU32(b, uint32_t(ranges.size()));
  // Both rows come before both columns, so B2:C4 goes out as 1, 3, 1, 2.
  for (const XlsbCfRange& r : ranges) PutU32(b, r.r1), PutU32(b, r.r2), PutU32(b, r.c1), PutU32(b, r.c2);
  return b;
}

// A parsed formula: token count, tokens, no extra bytes.
Bytes XlsbCfFormula(const Bytes& tokens) {
  Bytes b;
  PutU32(b, uint32_t(tokens.size()));
  Append(b, tokens);
  PutU32(b, 0);
  return b;
}

// The fixed part is 42 bytes: seven dwords, the 16-bit flags and three more dwords. The text and
// the two formulas follow it in that order, and HostileBlocks relies on this size when it builds a
// rule by hand.
Bytes XlsbCfRuleRecord(uint32_t type, uint32_t templ, int32_t dxf, int32_t priority, uint32_t parameter,
                       uint16_t flags, const std::u16string& text, const Bytes& f1 = {}, const Bytes& f2 = {}) {
  Bytes b;
  PutU32(b, type), PutU32(b, templ), PutU32(b, uint32_t(dxf)), PutU32(b, uint32_t(priority)), PutU32(b, parameter);
  PutU32(b, 0), PutU32(b, 0);  // reserved
  PutU16(b, flags);
  // Each size covers a whole formula with its count and trailing zero, so the integer token of
  // three bytes gives 4 + 3 + 4 = 11. An absent formula has size 0, and the third size is always 0
  // here.
  PutU32(b, uint32_t(f1.size())), PutU32(b, uint32_t(f2.size())), PutU32(b, 0);
  PutWide(b, text);
  Append(b, f1);
  Append(b, f2);
  return Record(463, b);
}

// The count in the head is separate from the rules really appended, which lets a test make the two
// disagree. Each rule record is closed by an empty record 464, and the block by an empty 462.
Bytes XlsbCfBlock(uint32_t count, const std::vector<XlsbCfRange>& ranges, const std::vector<Bytes>& rules) {
  Bytes out = Record(461, XlsbCfBlockHead(count, 0, ranges));
  for (const Bytes& r : rules) {
    Append(out, r);
    Append(out, Record(464, {}));
  }
  Append(out, Record(462, {}));
  return out;
}

const Bytes kXlsbCfRefA1 = {0x2C, 0, 0, 0, 0, 0, 0xC0};  // the base cell itself
const Bytes kXlsbCfInt5 = {0x1E, 5, 0};

// Holds everything one read needs. The sheet only borrows the table, so both live in the same
// object and the destructor separates them.
struct XlsbCfSheet {
  XlsxWorkbook workbook{};
  XlsxPackage package{};
  XlsbRecordTable table{};
  XlsxSheet sheet{};
  std::vector<XlsxCfBlock> list;

  // The part itself must load cleanly even in the hostile tests, since the faults sit inside
  // record payloads. The status of the format reader is returned, not asserted, so that callers
  // can expect an error.
  int Read(const Bytes& part) {
    workbook.package = &package;
    EXPECT_EQ(XlsbRecordTable::LoadBytes(&table, &workbook, part.data(), part.size()), VK_SUCCESS);
    sheet.xlsbTable = &table;
    return XlsxSheet::ReadX14ConditionalFormats(&sheet, &workbook, &list);
  }
  // The formats attached to the sheet are freed first. The sheet then lets go of the table before
  // the table's records are cleared, so it is never left pointing at cleared records.
  ~XlsbCfSheet() {
    XlsxSheet_FreeConditionalFormats(&sheet);
    sheet.xlsbTable = nullptr;
    XlsbRecordTable::Clear(&table);
  }
};

TEST(XlsbConditionalFormats, RulesRangesAndFormulas) {
  Bytes part = Record(0x93, {});  // a sheet record before the formats
  // Block 1: B2:C4 and E1 (single), three rules out of priority order.
  Append(part, XlsbCfBlock(3, {{1, 3, 1, 2}, {0, 0, 4, 4}},
                           {XlsbCfRuleRecord(1, 0, 2, 5, 1, 0x2, u"", XlsbCfFormula(kXlsbCfRefA1),
                                             XlsbCfFormula(kXlsbCfInt5)),
                            XlsbCfRuleRecord(2, 8, 0, 3, 2, 0, u"ab"),
                            XlsbCfRuleRecord(5, 5, 1, 4, 10, 0x18, u"")}));
  // Block 2: whole column D, time period and average rules, priority 1.
  Append(part, XlsbCfBlock(2, {{0xFFFFFFFF, 0, 3, 3}},
                           {XlsbCfRuleRecord(2, 17, 4, 1, 2, 0, u""), XlsbCfRuleRecord(2, 26, 5, 2, 1, 0, u"")}));
  // Rules are expected in ascending priority inside a block: 5, 3, 4 come back as 3, 4, 5. The
  // last rules are then 5 for the first block and 2 for the second, which swaps the blocks.
  XlsbCfSheet s;
  ASSERT_EQ(s.Read(part), VK_SUCCESS);
  ASSERT_EQ(s.list.size(), 2u);
  // Ordered by each block's last rule: 2 before 5.
  const XlsxCfBlock& a = s.list[0];
  ASSERT_EQ(a.ranges.size(), 1u);
  // The rows were written as 0xFFFFFFFF to 0, which reads back as the full column, 1 to 1,048,576.
  // Column 3 becomes 4 because the model counts from 1.
  EXPECT_EQ(a.ranges[0].firstColumn, 4);
  EXPECT_EQ(a.ranges[0].firstRow, 1);
  EXPECT_EQ(a.ranges[0].lastRow, 1048576);
  ASSERT_EQ(a.rules.size(), 2u);
  // Both rules were written with type 2, so the template decides: 17 gives type 37 and 26 gives
  // type 32. The parameter lands in a different field for each, as time period 2 and as standard
  // deviation 1.
  EXPECT_EQ(a.rules.front().type, 37);
  EXPECT_EQ(a.rules.front().timePeriod, 2);
  EXPECT_EQ(a.rules.back().type, 32);
  EXPECT_EQ(a.rules.back().stdDev, 1);
  EXPECT_EQ(a.rules.back().number, 1.0);

  const XlsxCfBlock& b = s.list[1];
  ASSERT_EQ(b.ranges.size(), 2u);
  EXPECT_EQ(b.ranges[0].firstColumn, 2);
  EXPECT_EQ(b.ranges[0].firstRow, 2);
  EXPECT_EQ(b.ranges[0].lastColumn, 3);
  EXPECT_EQ(b.ranges[0].lastRow, 4);
  EXPECT_EQ(b.ranges[1].single, 1);
  // Pointers give access by index. They stay good only while the block's rules are left unchanged.
  std::vector<const XlsxCfRule*> rules;
  for (const XlsxCfRule& r : b.rules) rules.push_back(&r);
  ASSERT_EQ(rules.size(), 3u);
  // Template 8, parameter 2: a cell rule that begins with the text.
  EXPECT_EQ(rules[0]->priority, 3);
  EXPECT_EQ(rules[0]->type, 1);
  EXPECT_EQ(rules[0]->op, 11);
  EXPECT_EQ(rules[0]->text, "ab");
  EXPECT_EQ(rules[1]->type, 5);
  // The parameter 10 is the rank, and the flags 0x18 set both bottom and percent.
  EXPECT_EQ(rules[1]->rank, 10u);
  EXPECT_EQ(rules[1]->bottom, 1);
  EXPECT_EQ(rules[1]->percent, 1);
  EXPECT_EQ(rules[1]->dxfId, 1);
  EXPECT_EQ(rules[2]->type, 1);
  // Here the parameter 1 is the operator, and flag 0x2 is the one that stops further rules.
  EXPECT_EQ(rules[2]->op, 1);
  EXPECT_EQ(rules[2]->stopIfTrue, 1);
  EXPECT_EQ(rules[2]->dxfId, 2);
  // Relative references are taken from the first range's first cell.
  EXPECT_EQ(rules[2]->formula1, "B2");
  EXPECT_EQ(rules[2]->formula2, "5");
  // A rule without a number holds NaN, which keeps it apart from a real 0.
  EXPECT_TRUE(std::isnan(rules[0]->number));
}

// A block may end up without rules because it counts none or because it has no ranges. Both read
// successfully and give one default rule instead of an empty list.
TEST(XlsbConditionalFormats, EmptyCountsGiveOneDefaultRule) {
  Bytes part = XlsbCfBlock(0, {{0, 0, 0, 0}}, {});
  Append(part, Record(461, XlsbCfBlockHead(1, 0, {})));  // no ranges: its rule is skipped
  Append(part, XlsbCfRuleRecord(1, 0, 0, 1, 3, 0, u""));
  Append(part, Record(464, {}));
  Append(part, Record(462, {}));
  XlsbCfSheet s;
  ASSERT_EQ(s.Read(part), VK_SUCCESS);
  ASSERT_EQ(s.list.size(), 2u);
  for (const XlsxCfBlock& f : s.list) {
    ASSERT_EQ(f.rules.size(), 1u);
    // This is the largest 32-bit signed value, so a default rule never sorts ahead of a lower,
    // explicit priority.
    EXPECT_EQ(f.rules.front().priority, 2147483647);
    EXPECT_EQ(f.rules.front().type, 0);
    EXPECT_EQ(f.rules.front().dxfId, -1);
  }
}

struct XlsbCfBadCase {
  const char* label;
  Bytes part;
  int status;
};

TEST(XlsbConditionalFormats, HostileBlocks) {
  Bytes claim;  // 12 bytes claiming 2^28 ranges: 12 + 16n wraps in 32 bits
  // 16 * 0x10000000 is 2^32, so a 32-bit sum falls back to 12, exactly the payload's size. A check
  // made in 32 bits would accept the count.
  PutU32(claim, 1), PutU32(claim, 0), PutU32(claim, 0x10000000);
  Bytes overflow = Record(461, claim);
  Append(overflow, XlsbCfRuleRecord(1, 0, 0, 1, 3, 0, u""));
  Append(overflow, Record(462, {}));
  Bytes tooFew = XlsbCfBlock(2, {{0, 0, 0, 0}}, {XlsbCfRuleRecord(1, 0, 0, 1, 3, 0, u"")});
  Bytes tooMany = XlsbCfBlock(1, {{0, 0, 0, 0}}, {XlsbCfRuleRecord(1, 0, 0, 1, 3, 0, u""),
                                                 XlsbCfRuleRecord(1, 0, 0, 2, 3, 0, u"")});
  Bytes noPayload = Record(461, {});
  // The head is well formed and counts one rule, so the empty record 463 is the only thing left to
  // refuse.
  Bytes emptyRule = Record(461, XlsbCfBlockHead(1, 0, {{0, 0, 0, 0}}));
  Append(emptyRule, Record(463, {}));
  Append(emptyRule, Record(462, {}));
  Bytes cutText = Record(461, XlsbCfBlockHead(1, 0, {{0, 0, 0, 0}}));
  {
    // These are the 42 fixed bytes of a rule, all zero but the type, and the text's length comes
    // right after them.
    Bytes rule(42, 0);
    rule[0] = 1;
    // Twice 0x80000001 is 2 in 32 bits, which matches the two bytes present, so the length has to
    // be judged without wrapping.
    Append(rule, {0x01, 0, 0, 0x80, 'a', 0});  // 0x80000001 units
    Append(cutText, Record(463, rule));
    Append(cutText, Record(462, {}));
  }
  const XlsbCfBadCase cases[] = {
      {"range count overflow", overflow, VK_ERR_FORMAT},
      {"fewer rule records than counted", tooFew, VK_ERR_FORMAT},
      {"more rule records than counted", tooMany, VK_ERR_FORMAT},
      {"block without payload", noPayload, VK_ERR_FORMAT},
      {"rule without payload", emptyRule, VK_ERR_FORMAT},
  };
  for (const XlsbCfBadCase& c : cases) {
    // A fresh sheet for each case keeps one failure from leaving formats or status for the next.
    XlsbCfSheet s;
    EXPECT_EQ(s.Read(c.part), c.status) << c.label;
    // The load goes on without the sheet's formats.
    EXPECT_EQ(XlsxSheet_LoadConditionalFormats(&s.sheet, &s.workbook), VK_SUCCESS) << c.label;
    EXPECT_EQ(s.sheet.conditionalFormats, nullptr) << c.label;
  }
  // A cut rule text is no text, not a failure.
  XlsbCfSheet s;
  ASSERT_EQ(s.Read(cutText), VK_SUCCESS);
  ASSERT_EQ(s.list.size(), 1u);
  EXPECT_EQ(s.list[0].rules.front().text, "");
}

TEST(XlsbConditionalFormats, HostileFormulaEndsTheRule) {
  // The stated token count matches these 200,000 bytes, so the size checks pass and the formula
  // reader itself has to give up.
  Bytes deep(200000, 0x15);  // parentheses with no operand
  Bytes part = XlsbCfBlock(1, {{2, 2, 2, 2}},
                           {XlsbCfRuleRecord(2, 1, 0, 1, 0, 0, u"", XlsbCfFormula(deep), XlsbCfFormula(kXlsbCfInt5))});
  // A token count far beyond the record.
  Bytes beyond;
  // The count claims 5,000 bytes where a single one follows.
  PutU32(beyond, 5000);
  Append(beyond, {0x24});
  Append(part, XlsbCfBlock(1, {{0, 0, 0, 0}}, {XlsbCfRuleRecord(2, 1, 0, 2, 0, 0, u"", beyond)}));
  XlsbCfSheet s;
  ASSERT_EQ(s.Read(part), VK_SUCCESS);
  ASSERT_EQ(s.list.size(), 2u);
  for (const XlsxCfBlock& f : s.list) {
    // The type, taken from template 1, survives the failed formula. In the first block the second
    // formula is well formed, yet it stays empty too, because nothing after the failure is read.
    EXPECT_EQ(f.rules.front().type, 7);
    EXPECT_EQ(f.rules.front().formula1, "");
    EXPECT_EQ(f.rules.front().formula2, "");
  }
}

TEST(XlsbConditionalFormats, ArgumentsAreChecked) {
  XlsbCfSheet s;
  ASSERT_EQ(s.Read(Record(0x93, {})), VK_SUCCESS);
  EXPECT_TRUE(s.list.empty());
  int32_t index = 0;
  XlsxCfBlock format;
  // Index 0 names the 0x93 record, which does not open a block.
  EXPECT_EQ(XlsxConditionalFormat_ReadXlsb(&format, &s.workbook, &s.table, &index), VK_ERR_INVALID_PARAMETER);
  index = 5;
  EXPECT_EQ(XlsxConditionalFormat_ReadXlsb(&format, &s.workbook, &s.table, &index), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxConditionalFormat_ReadXlsb(&format, nullptr, &s.table, &index), VK_ERR_INVALID_PARAMETER);
  XlsxCfRule rule;
  index = 0;
  EXPECT_EQ(XlsxCfRule_ReadXlsb(&rule, &s.workbook, &s.table, nullptr, &index), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
