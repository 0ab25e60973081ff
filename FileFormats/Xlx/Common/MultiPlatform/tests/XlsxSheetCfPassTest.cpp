// The sheet load's conditional-format step: the cells LibreOffice paints
// with a rule's fill are the cells the reader's load gives that rule's
// differential format; binary sheets are formatted as their XML form; a
// whole-sheet rule stays bounded; centred-across texts span their followers.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "XlsxCells.h"
#include "XlsxCfRead.h"
#include "XlsxConditionalFormats.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_sheet_cf_pass_test {

using VuviVodurezeduzov::XlsxCfBlock;

// The evaluator's fixture (xlsxwriter's rule grid, LibreOffice's pixels),
// here loaded through the reader rather than a test workbook.
constexpr const char* kCfGrid = "../../../../Formula/tests/fixtures/cf.xlsx";

TEST(XlsxSheetCfPass, TheLoadFormatsTheCellsLibreOfficePaints) {
  xlsx_test::LoadedFixture f(kCfGrid);
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  ASSERT_NE(f.Sheet("Grid"), nullptr);
  std::ifstream in(xlsx_test::FixturePath("../../../../Formula/tests/fixtures/cf_expected.tsv"));
  ASSERT_TRUE(in.good());
  int compared = 0, formatted = 0, placeholders = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string ref;
    int painted = 0, omitted = 0;
    fields >> ref >> painted >> omitted;
    const XlsxCell* cell = f.Cell("Grid", ref);
    const int32_t ours = cell ? cell->dxf : -1;
    // top10, aboveAverage and duplicateValues are left to the renderer.
    EXPECT_EQ(ours, omitted ? -1 : painted) << ref;
    ++compared;
    if (!omitted && painted >= 0) {
      ++formatted;
      if (cell && cell->placeholder) ++placeholders;
    }
  }
  EXPECT_EQ(compared, 18 * 12);
  EXPECT_GT(formatted, 40);
  // The blank cells of the blanks rule exist only as placeholders.
  EXPECT_GT(placeholders, 0);
  // The cell order holds the placeholders in place: each position is the
  // cell the map finds at its key, in row-then-column order.
  const XlsxSheet* sheet = f.Sheet("Grid");
  ASSERT_NE(sheet->cells, nullptr);
  ASSERT_EQ(sheet->cells->list.size(), sheet->cells->map.size());
  for (size_t i = 0; i < sheet->cells->list.size(); ++i) {
    XlsxCell* cell = sheet->cells->list[i];
    const XlsxCellKey key{cell->column, cell->row};
    ASSERT_EQ(sheet->cells->map.find(key).Cell(), cell) << i;
    if (i > 0) {
      const XlsxCell* before = sheet->cells->list[i - 1];
      ASSERT_TRUE((XlsxCellKey{before->column, before->row} < key)) << i;
    }
  }
}

std::map<std::string, int32_t> CellFormats(xlsx_test::LoadedFixture& f, const char* sheetName) {
  std::map<std::string, int32_t> out;
  XlsxSheet* sheet = f.Sheet(sheetName);
  if (!sheet || !sheet->cells) return out;
  for (const XlsxCell* cell : sheet->cells->list)
    if (cell->dxf >= 0)
      out[xlsx_test::CellRangeText(int32_t(cell->column), int32_t(cell->row), int32_t(cell->column),
                                   int32_t(cell->row))] = cell->dxf;
  return out;
}

// The binary workbook of the same model gives every cell the format the XML
// workbook gives it.
TEST(XlsxSheetCfPass, BinarySheetsAreFormattedAsTheirXmlForm) {
  xlsx_test::LoadedFixture xml("cf_rules.xlsx");
  xlsx_test::LoadedFixture binary("xlsb_cf.xlsb");
  ASSERT_EQ(xml.loadStatus, VK_SUCCESS);
  ASSERT_EQ(binary.loadStatus, VK_SUCCESS);
  const std::map<std::string, int32_t> ours = CellFormats(binary, "Rules");
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, CellFormats(xml, "Rules"));
}

// A rule over the whole sheet on a sheet with one far cell: placeholders
// stay within the pass's budget, and the load ends.
TEST(XlsxSheetCfPass, AWholeSheetRuleMakesBoundedPlaceholders) {
  xlsx_test::LoadedFixture f("cf_whole_sheet.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Sheet1");
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->cells, nullptr);
  EXPECT_LE(sheet->cells->map.size(), size_t(VuviVodurezeduzov::kCfPlaceholderBudget) + 2);
  const XlsxCell* far = f.Cell("Sheet1", "J3000");
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->dxf, 0);
  // Empty positions of the used extent take the format as placeholders.
  const XlsxCell* first = f.Cell("Sheet1", "A1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->placeholder, 1);
  EXPECT_EQ(first->dxf, 0);
}

// x14 rules carry their formats inline: every cell whose centre LibreOffice
// fills takes a format of that fill colour, and no other cell a fill (an
// expression rule with stopIfTrue over a plain rule; a font-only format).
TEST(XlsxSheetCfPass, InlineFormatsOfX14RulesGiveTheFillsLibreOfficePaints) {
  xlsx_test::LoadedFixture f("cf_x14_dxf.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  const VuviVodurezeduzov::StyleSheet* styles = f.Workbook().styles;
  ASSERT_NE(styles, nullptr);
  ASSERT_EQ(styles->inlineDxfs.size(), 5u);
  int compared = 0, filled = 0;
  for (const std::string& line : xlsx_test::FixtureTsvLines("cf_x14_dxf.tsv")) {
    std::stringstream fields(line);
    std::string ref, painted;
    fields >> ref >> painted;
    const XlsxCell* cell = f.Cell("Grid", ref);
    ASSERT_NE(cell, nullptr) << ref;
    const XlsxDxf* dxf = styles->Dxf(cell->dxf);
    std::string ours = "-";
    if (dxf && (dxf->flags & kDxfFill) && dxf->fill.kind == kFillSolid) {
      char hex[8];
      const uint32_t c = dxf->fill.color;
      std::snprintf(hex, sizeof(hex), "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      ours = hex;
    }
    EXPECT_EQ(ours, painted) << ref;
    filled += painted != "-";
    ++compared;
    // Column F: the bold dark red font of its rule, no fill, below 4.
    if (ref[0] == 'F') {
      const bool below = std::stoi(ref.substr(1)) <= 4;
      EXPECT_EQ(dxf != nullptr && (dxf->flags & kDxfFont) && dxf->font.font.weight == 700, below) << ref;
    }
  }
  EXPECT_EQ(compared, 50);
  EXPECT_GT(filled, 15);
  // The kept formats hold the same ids: reading the sheet again adds none.
  XlsxSheet* sheet = f.Sheet("Grid");
  ASSERT_NE(sheet->conditionalFormats, nullptr);
  int inlineRules = 0;
  for (const XlsxCfBlock& block : sheet->conditionalFormats->formats)
    for (const VuviVodurezeduzov::XlsxCfRule& rule : block.rules) inlineRules += rule.dxfId >= styles->dxfCount;
  EXPECT_EQ(inlineRules, 5);
  if (sheet->xml) {
    std::vector<XlsxCfBlock> again;
    ASSERT_EQ(XlsxSheet::ReadX14ConditionalFormats(sheet, &f.Workbook(), &again), VK_SUCCESS);
    EXPECT_EQ(styles->inlineDxfs.size(), 5u);
  }
}

// One inline format per key, bounded in number; nothing for a missing one.
TEST(XlsxSheetCfPass, InlineFormatsAreKeptOncePerKeyAndBounded) {
  xlsx_test::LoadedFixture f("cf_x14_dxf.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  VuviVodurezeduzov::StyleSheet* styles = f.Workbook().styles;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<x14:dxf xmlns:x14='x14'><font><i/></font></x14:dxf>"));
  const size_t before = styles->inlineDxfs.size();
  int32_t id = 0;
  EXPECT_EQ(styles->AddInlineDxf(&f.Workbook(), -1, pugi::xml_node(), &id), VK_SUCCESS);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(styles->AddInlineDxf(&f.Workbook(), -1, doc.first_child(), nullptr), VK_ERR_INVALID_PARAMETER);
  int32_t first = -1, again = -1;
  ASSERT_EQ(styles->AddInlineDxf(&f.Workbook(), int64_t(1) << 40, doc.first_child(), &first), VK_SUCCESS);
  ASSERT_EQ(styles->AddInlineDxf(&f.Workbook(), int64_t(1) << 40, doc.first_child(), &again), VK_SUCCESS);
  EXPECT_EQ(first, again);
  ASSERT_NE(styles->Dxf(first), nullptr);
  EXPECT_TRUE(styles->Dxf(first)->flags & kDxfFont);
  EXPECT_EQ(styles->inlineDxfs.size(), before + 1);
  int32_t last = 0;
  for (int64_t key = 0; key < (int64_t(1) << 16) + 8; ++key)
    ASSERT_EQ(styles->AddInlineDxf(&f.Workbook(), (int64_t(2) << 40) + key, doc.first_child(), &last), VK_SUCCESS);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(styles->inlineDxfs.size(), size_t(1) << 16);
  // Ids past every format fall back to the first dxf, as before; the number
  // format lookup takes no fallback.
  EXPECT_EQ(styles->Dxf(styles->dxfCount + (1 << 16) + 5), styles->dxfCount > 0 ? &styles->dxfs[0] : nullptr);
  EXPECT_EQ(styles->Dxf(-1), nullptr);
  EXPECT_EQ(styles->Dxf(styles->dxfCount + (1 << 16) + 5, false), nullptr);
}

}  // namespace xlsx_sheet_cf_pass_test

namespace xlsx_sheet_text_span_test {

// A text centred across the selection spans the empty cells after it that
// share the alignment; a value or another alignment ends the span.
TEST(XlsxSheetTextSpan, CentredAcrossTextsSpanTheirEmptyFollowers) {
  xlsx_test::LoadedFixture f("text_span.xlsx");
  ASSERT_EQ(f.loadStatus, VK_SUCCESS);
  XlsxSheet* sheet = f.Sheet("Span");
  ASSERT_NE(sheet, nullptr);
  const XlsxSheetGeometry& g = sheet->geometry;
  const XlsxCell* a1 = f.Cell("Span", "A1");
  const XlsxCell* a2 = f.Cell("Span", "A2");
  const XlsxCell* a3 = f.Cell("Span", "A3");
  ASSERT_TRUE(a1 && a2 && a3);
  EXPECT_DOUBLE_EQ(a1->width, g.ColumnWidth(1) + g.ColumnWidth(2) + g.ColumnWidth(3));
  EXPECT_DOUBLE_EQ(a2->width, g.ColumnWidth(1));
  EXPECT_DOUBLE_EQ(a3->width, g.ColumnWidth(1));
  EXPECT_GT(g.ColumnWidth(2), 0);
  EXPECT_EQ(XlsxSheet::TextOverflowSpan(sheet, &f.Workbook(), -1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxSheet::TextOverflowSpan(sheet, &f.Workbook(), int32_t(sheet->cells->list.size())),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsxSheet::FormatCellText(sheet, &f.Workbook(), nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xlsx_sheet_text_span_test
