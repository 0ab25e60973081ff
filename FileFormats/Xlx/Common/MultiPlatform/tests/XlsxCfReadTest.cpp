// Conditional formats read from sheet XML (and their x14 forms), against
// python3-openpyxl's reading of the same workbook, and the rules' defaults
// and edge cases.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "XlsxCfRead.h"
#include "XlsxModel.h"
#include "XlsxTestSupport.h"
#include "XlsxUnZip.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_cf_read_test {

using VuviVodurezeduzov::XlsxCfBlock;
using VuviVodurezeduzov::XlsxCfRange;
using VuviVodurezeduzov::XlsxCfRule;

std::string CfRangeText(const XlsxCfRange& r) {
  return r.valid ? xlsx_test::CellRangeText(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow) : "?";
}

// One line per rule, the fields the fixture script writes.
std::string CfRuleLine(size_t format, const XlsxCfBlock& block, const XlsxCfRule& r) {
  std::string sqref;
  for (const XlsxCfRange& range : block.ranges) sqref += (sqref.empty() ? "" : ",") + CfRangeText(range);
  std::ostringstream out;
  out << format << '\t' << sqref << '\t' << r.priority << '\t' << r.stopIfTrue << '\t' << r.dxfId << '\t'
      << int(r.type) << '\t' << int(r.op) << '\t' << r.text << '\t' << r.rank << '\t' << r.bottom << '\t'
      << r.percent << '\t' << r.stdDev << '\t' << r.timePeriod << '\t' << r.formula1 << '\t' << r.formula2;
  return out.str();
}

TEST(XlsxCfRead, FormatsAndRulesEqualOpenpyxlsInPriorityOrder) {
  xlsx_test::LoadedFixture f("cf_rules.xlsx", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Rules");
  ASSERT_NE(sheet, nullptr);
  // The load lets the sheet tree go after its cells; the pass reads the
  // formats while it is held, as here.
  XlsxWorkbook& w = f.Workbook();
  pugi::xml_document tree;
  ASSERT_EQ(XlsxUnZip_LoadXmlPart(w.packageFile, w.packageData, w.packageSize, w.package, sheet->part.path, &tree),
            VK_SUCCESS);
  ASSERT_EQ(sheet->xml, nullptr);
  sheet->xml = &tree;
  std::vector<XlsxCfBlock> formats;
  const int status = XlsxSheet::ReadX14ConditionalFormats(sheet, &w, &formats);
  sheet->xml = nullptr;
  ASSERT_EQ(status, VK_SUCCESS);
  std::vector<std::string> ours;
  for (size_t i = 0; i < formats.size(); ++i)
    for (const XlsxCfRule& r : formats[i].rules) ours.push_back(CfRuleLine(i, formats[i], r));
  const std::vector<std::string> theirs = xlsx_test::FixtureTsvLines("cf_rules.tsv");
  ASSERT_EQ(theirs.size(), 28u);
  EXPECT_EQ(ours, theirs);
}

// The binary sheet's list as the XML reader writes it: a cell rule with a
// text operator is the text rule of the same operator; formulas without
// blanks.
std::vector<std::string> CfBinaryLines(std::vector<XlsxCfBlock>& formats) {
  static const uint8_t kTextKinds[] = {14, 40, 38, 39};
  std::vector<std::string> lines;
  for (size_t i = 0; i < formats.size(); ++i)
    for (XlsxCfRule& r : formats[i].rules) {
      if (r.type == 1 && r.op >= 9 && r.op <= 12) {
        r.type = kTextKinds[r.op - 9];
        r.op = 0;
      }
      for (std::string* text : {&r.formula1, &r.formula2})
        text->erase(std::remove(text->begin(), text->end(), ' '), text->end());
      lines.push_back(CfRuleLine(i, formats[i], r));
    }
  return lines;
}

std::vector<std::string> CfBinaryLines(xlsx_test::LoadedFixture& f, const char* sheetName) {
  XlsxSheet* sheet = f.Sheet(sheetName);
  EXPECT_NE(sheet, nullptr);
  if (!sheet) return {};
  EXPECT_NE(sheet->xlsbTable, nullptr);
  std::vector<XlsxCfBlock> formats;
  EXPECT_EQ(XlsxSheet::ReadX14ConditionalFormats(sheet, &f.Workbook(), &formats), VK_SUCCESS);
  return CfBinaryLines(formats);
}

// The load keeps each sheet's formats in the model, XML and binary alike.
TEST(XlsxCfRead, TheLoadKeepsTheSheetsFormats) {
  for (const char* name : {"cf_rules.xlsx", "xlsb_cf.xlsb"}) {
    xlsx_test::LoadedFixture f(name, 1);
    ASSERT_EQ(f.loadStatus, VK_SUCCESS) << name;
    XlsxSheet* sheet = f.Sheet("Rules");
    ASSERT_NE(sheet, nullptr) << name;
    ASSERT_NE(sheet->conditionalFormats, nullptr) << name;
    EXPECT_EQ(CfBinaryLines(sheet->conditionalFormats->formats), xlsx_test::FixtureTsvLines("cf_rules.tsv")) << name;
  }
  // A sheet without formats keeps none.
  xlsx_test::LoadedFixture plain("pages_one.xlsx", 1);
  ASSERT_EQ(plain.loadStatus, VK_SUCCESS);
  ASSERT_GT(plain.Workbook().sheetCount, 0);
  EXPECT_EQ(plain.Workbook().sheets[0].conditionalFormats, nullptr);
}

TEST(XlsxCfRead, BinaryFormOfTheFixtureGivesTheSameList) {
  xlsx_test::LoadedFixture f("xlsb_cf.xlsb", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const std::vector<std::string> ours = CfBinaryLines(f, "Rules");
  EXPECT_EQ(ours, xlsx_test::FixtureTsvLines("cf_rules.tsv"));
}

// LibreOffice's import of the same XLSB, through openpyxl: it renumbers
// priorities and differential formats, drops stopIfTrue and the visual rules,
// makes blank rules expressions and spells some formulas its own way; every
// rule it keeps with its kind matches one of ours in range, kind, operator,
// text, rank, bottom, percent, period and (cell rules) formulas.
TEST(XlsxCfRead, BinaryFormAgreesWithLibreOfficesImport) {
  xlsx_test::LoadedFixture f("xlsb_cf.xlsb", 1);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  auto key = [](const std::string& line) {
    std::vector<std::string> cols;
    std::stringstream in(line);
    for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
    cols.resize(15);
    std::string k = cols[1] + '|' + cols[5] + '|' + cols[6] + '|' + cols[7] + '|' + cols[8] + '|' + cols[9] + '|' +
                    cols[10] + '|' + cols[12];
    if (cols[5] == "1") k += '|' + cols[13] + '|' + cols[14];
    return std::make_pair(cols[5], k);
  };
  std::set<std::string> ours;
  for (const std::string& line : CfBinaryLines(f, "Rules")) ours.insert(key(line).second);
  size_t matched = 0;
  for (const std::string& line : xlsx_test::FixtureTsvLines("xlsb_cf_lo.tsv")) {
    const auto k = key(line);
    if (k.first == "7") continue;  // blank rules and expressions LibreOffice rewrote
    EXPECT_TRUE(ours.count(k.second)) << line;
    ++matched;
  }
  EXPECT_GE(matched, 18u);
}

struct CfXmlCase {
  const char* xml;
  // Ranges and rules of the one format, as CfRuleLine writes them.
  std::vector<std::string> lines;
};

class XlsxCfReadXml : public TestWithParam<CfXmlCase> {};

TEST_P(XlsxCfReadXml, OneFormatGivesItsRulesInPriorityOrder) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(GetParam().xml));
  XlsxCfBlock format;
  ASSERT_EQ(XlsxConditionalFormat_Read(&format, doc.first_child()), VK_SUCCESS);
  std::vector<std::string> lines;
  for (const XlsxCfRule& r : format.rules) lines.push_back(CfRuleLine(0, format, r));
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxCfReadXml,
    Values(
        // No sqref: one default rule, no ranges, the rules present unread.
        CfXmlCase{"<conditionalFormatting><cfRule type='cellIs' priority='1'/></conditionalFormatting>",
                  {"0\t\t2147483647\t0\t-1\t0\t0\t\t2147483647\t0\t0\t0\t-1\t\t"}},
        // Leading and doubled spaces; no rule: a default one.
        CfXmlCase{"<conditionalFormatting sqref='  A1:B2  C3'/>",
                  {"0\tA1:B2,C3\t2147483647\t0\t-1\t0\t0\t\t2147483647\t0\t0\t0\t-1\t\t"}},
        // Equal keeps one formula; between two; equal priorities keep
        // document order; an unknown type is kind 0.
        CfXmlCase{"<conditionalFormatting sqref='A1'>"
                  "<cfRule type='cellIs' operator='equal' priority='3' dxfId='2'><formula>1</formula>"
                  "<formula>2</formula></cfRule>"
                  "<cfRule type='cellIs' operator='between' priority='1'><formula>1</formula>"
                  "<formula>\"\"</formula></cfRule>"
                  "<cfRule type='whatever' priority='3' operator='equal'/></conditionalFormatting>",
                  {"0\tA1\t1\t0\t-1\t1\t1\t\t2147483647\t0\t0\t0\t-1\t1\t",
                   "0\tA1\t3\t0\t2\t1\t3\t\t2147483647\t0\t0\t0\t-1\t1\t",
                   "0\tA1\t3\t0\t-1\t0\t0\t\t2147483647\t0\t0\t0\t-1\t\t"}},
        // Average kinds, an unknown period and a whole-column range.
        CfXmlCase{"<conditionalFormatting sqref='A:A'>"
                  "<cfRule type='aboveAverage' aboveAverage='0' equalAverage='1' stdDev='2' priority='2'/>"
                  "<cfRule type='timePeriod' timePeriod='someday' priority='1'/></conditionalFormatting>",
                  {"0\t?\t1\t0\t-1\t37\t0\t\t2147483647\t0\t0\t0\t-1\t\t",
                   "0\t?\t2\t0\t-1\t36\t0\t\t2147483647\t0\t0\t2\t-1\t\t"}}));

// The formats of a worksheet tree made of the text.
int CfReadSheet(const char* xml, std::vector<XlsxCfBlock>* formats) {
  pugi::xml_document doc;
  if (!doc.load_string(xml)) return VK_ERR_FORMAT;
  XlsxSheet sheet{};
  sheet.xml = &doc;
  XlsxWorkbook workbook{};
  const int status = XlsxSheet::ReadX14ConditionalFormats(&sheet, &workbook, formats);
  sheet.xml = nullptr;
  return status;
}

TEST(XlsxCfRead, FormatsAreOrderedByTheirLastRulesPriority) {
  std::vector<XlsxCfBlock> formats;
  ASSERT_EQ(CfReadSheet(
                "<worksheet><conditionalFormatting sqref='A1'><cfRule type='expression' priority='3'/>"
                "</conditionalFormatting><conditionalFormatting sqref='B1'><cfRule type='expression' priority='1'/>"
                "</conditionalFormatting><conditionalFormatting sqref='C1'><cfRule type='expression' priority='3'/>"
                "</conditionalFormatting></worksheet>",
                &formats),
            VK_SUCCESS);
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].ranges[0].firstColumn, 2);
  EXPECT_EQ(formats[1].ranges[0].firstColumn, 1);
  EXPECT_EQ(formats[2].ranges[0].firstColumn, 3);
}

TEST(XlsxCfRead, X14FormatsInTheExtensionListAreRead) {
  std::vector<XlsxCfBlock> formats;
  ASSERT_EQ(CfReadSheet(
      "<worksheet xmlns:x14='x14' xmlns:xm='xm'>"
      "<conditionalFormatting sqref='A1'><cfRule type='expression' dxfId='0' priority='4'>"
      "<formula>A1&gt;1</formula></cfRule></conditionalFormatting>"
      "<extLst><ext uri='{78C0D931-6437-407d-A8EE-F0AAD7539E65}'><x14:conditionalFormattings>"
      "<x14:conditionalFormatting><x14:cfRule type='cellIs' priority='2' operator='between' dxfId='1'>"
      "<xm:f>1</xm:f><xm:f>$C$1</xm:f></x14:cfRule><xm:sqref>B2:C3 E5</xm:sqref></x14:conditionalFormatting>"
      "<x14:conditionalFormatting><x14:cfRule type='containsText' priority='1' text='ab' operator='containsText'>"
      "<xm:f>NOT(ISERROR(SEARCH(\"ab\",D1)))</xm:f></x14:cfRule><xm:sqref>D1</xm:sqref>"
      "</x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst></worksheet>",
                &formats),
            VK_SUCCESS);
  ASSERT_EQ(formats.size(), 3u);
  // By the priority of each format's last rule.
  EXPECT_EQ(formats[0].rules.front().type, 14);
  EXPECT_EQ(formats[0].rules.front().text, "ab");
  EXPECT_EQ(formats[0].rules.front().formula1, "NOT(ISERROR(SEARCH(\"ab\",D1)))");
  EXPECT_EQ(formats[0].ranges[0].firstColumn, 4);
  const auto& between = formats[1];
  ASSERT_EQ(between.ranges.size(), 2u);
  EXPECT_EQ(between.ranges[0].firstColumn, 2);
  EXPECT_EQ(between.ranges[0].lastRow, 3);
  EXPECT_EQ(between.ranges[1].firstRow, 5);
  EXPECT_EQ(between.rules.front().op, 1);
  EXPECT_EQ(between.rules.front().dxfId, 1);
  EXPECT_EQ(between.rules.front().formula1, "1");
  EXPECT_EQ(between.rules.front().formula2, "$C$1");
  EXPECT_EQ(formats[2].rules.front().priority, 4);
  // An x14 format without ranges or rules is one default rule, as a plain one.
  pugi::xml_document bare;
  ASSERT_TRUE(bare.load_string("<x14:conditionalFormatting xmlns:x14='x14'/>"));
  XlsxCfBlock empty;
  EXPECT_EQ(XlsxConditionalFormat_ReadX14(&empty, bare.first_child()), VK_SUCCESS);
  EXPECT_TRUE(empty.ranges.empty());
  EXPECT_EQ(empty.rules.size(), 1u);
  EXPECT_EQ(XlsxConditionalFormat_ReadX14(nullptr, bare.first_child()), VK_ERR_INVALID_PARAMETER);
  XlsxWorkbook workbook{};
  EXPECT_EQ(XlsxSheet_EvaluateSheetConditionalFormats(nullptr, &workbook), VK_ERR_INVALID_PARAMETER);
}

// 100,000 ranges in one sqref are all kept; bad arguments are refused.
TEST(XlsxCfRead, ManyRangesAndBadArguments) {
  std::string sqref;
  for (int i = 0; i < 100000; ++i) sqref += "A1:B2 ";
  pugi::xml_document doc;
  pugi::xml_node cf = doc.append_child("conditionalFormatting");
  cf.append_attribute("sqref") = sqref.c_str();
  XlsxCfBlock format;
  ASSERT_EQ(XlsxConditionalFormat_Read(&format, cf), VK_SUCCESS);
  EXPECT_EQ(format.ranges.size(), 100000u);
  EXPECT_EQ(format.rules.size(), 1u);
  EXPECT_EQ(XlsxConditionalFormat_Read(nullptr, cf), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxConditionalFormat_Read(&format, pugi::xml_node()), VK_ERR_INVALID_PARAMETER);
  XlsxCfRule rule;
  EXPECT_EQ(XlsxCfRule_Read(&rule, pugi::xml_node()), VK_ERR_INVALID_PARAMETER);
  std::vector<XlsxCfBlock> formats;
  EXPECT_EQ(XlsxSheet::ReadX14ConditionalFormats(nullptr, nullptr, &formats), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xlsx_cf_read_test
