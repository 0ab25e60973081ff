/*
 * Parses short RTF strings and checks the table rows that the parser stores in the document body.
 * Each test builds its input as a string, hands it to Parse and inspects the resulting model,
 * mostly through the pointers gathered by Rows. Those pointers are borrowed from the parsed
 * document, so the Parsed object has to outlive them. Size checks use ASSERT where indexing
 * follows, because a failed one leaves the test before a missing row is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;
using Texts = std::vector<std::string>;

// Collects only the rows that are direct items of the story, in document order. A row nested in a
// cell sits among that cell's items and is not found here.
std::vector<const RtfTableRow*> Rows(const RtfParserState* story) {
  std::vector<const RtfTableRow*> rows;
  for (int32_t i = 0; i < story->itemCount; ++i)
    if (story->items[i].kind == kRtfItemRow) rows.push_back(story->items[i].row);
  return rows;
}

// The argument has to start with a control word: a digit would extend the 6000 before it. The
// space at the end closes \row.
std::string Row(const char* cells) {
  return std::string("\\trowd\\cellx2000\\cellx4000\\cellx6000") + cells + "\\row ";
}

TEST(RtfTables, RowsAndCells) {
  Parsed parsed = Parse("{\\rtf1 before\\par\\trowd\\trgaph108\\cellx3000\\cellx6000\\intbl a\\cell b\\par c\\cell\\row "
                        "\\trowd\\cellx3000\\cellx6000\\intbl d\\cell e\\cell\\row after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"before", "a", "b", "c", "d", "e", "after"}));
  const auto rows = Rows(parsed.document->body);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->firstRow, 1);
  EXPECT_EQ(rows[0]->lastRow, 0);
  EXPECT_EQ(rows[1]->lastRow, 1);  // the paragraph after it ends the table
  ASSERT_EQ(rows[0]->cellCount, 2);
  // \par ends "b" and \cell ends "c", so one cell holds two paragraphs.
  EXPECT_EQ(rows[0]->cells[1].itemCount, 2);
  EXPECT_EQ(rows[0]->cells[1].cellDef.right, 6000);
  EXPECT_EQ(rows[0]->rowProps.gapHalf, 108);
}

TEST(RtfTables, DefinitionAfterTheContents) {
  // The edges come after both cells have closed, so they can reach the cells only when \row
  // completes the row.
  Parsed parsed = Parse("{\\rtf1\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx2000\\row}");
  const auto rows = Rows(parsed.document->body);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->cells[0].cellDef.right, 1000);
  EXPECT_EQ(rows[0]->cells[1].cellDef.right, 2000);
}

TEST(RtfTables, HorizontalAndVerticalMerges) {
  Parsed h = Parse("{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\clbrdrr\\brdrs\\brdrw30\\cellx2000\\intbl a\\cell\\cell\\row}");
  const auto hr = Rows(h.document->body);
  ASSERT_EQ(hr.size(), 1u);
  // The first cell takes over the right edge and right border of the cell merged into it. That
  // cell stays in the array, flagged, so indexes still match the \cellx order.
  EXPECT_EQ(hr[0]->cells[0].cellDef.right, 2000);
  EXPECT_EQ(hr[0]->cells[1].mergedAway, 1);
  EXPECT_EQ(hr[0]->cells[0].cellDef.borderRight.width, 30);
  // Rows by index: 0 is plain, 1 starts a merge in the first column, 2 and 3 continue it, 4 stops
  // it, and 5 asks to continue in the second column, where row 4 has nothing merged.
  const std::string v = "{\\rtf1" + Row("\\intbl a\\cell b\\cell c\\cell") +
                        "\\trowd\\clvmgf\\cellx2000\\cellx4000\\cellx6000\\intbl 1\\cell\\cell\\cell\\row "
                        "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\intbl \\cell\\cell\\cell\\row "
                        "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\intbl \\cell\\cell\\cell\\row "
                        "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl x\\cell\\cell\\cell\\row "
                        "\\trowd\\cellx2000\\clvmrg\\cellx4000\\cellx6000\\intbl \\cell\\cell\\cell\\row}";
  Parsed vm = Parse(v);
  const auto vr = Rows(vm.document->body);
  ASSERT_EQ(vr.size(), 6u);
  EXPECT_EQ(vr[1]->cells[0].cellDef.vMergeSpan, 3);  // \clvmgf counts itself once
  EXPECT_EQ(vr[3]->cells[0].cellDef.vMergeEnd, 1);
  EXPECT_EQ(vr[2]->cells[0].cellDef.vMergeEnd, 0);
  EXPECT_EQ(vr[5]->cells[1].cellDef.vMerged, 0);  // no merge start above it
}

TEST(RtfTables, LongMergedColumn) {
  std::string rtf = "{\\rtf1\\trowd\\clvmgf\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row ";
  for (int i = 0; i < 5000; ++i) rtf += "\\trowd\\clvmrg\\cellx2000\\cellx4000\\intbl \\cell x\\cell\\row ";
  Parsed parsed = Parse(rtf + "\\trowd\\cellx2000\\cellx4000\\intbl end\\cell\\cell\\row}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const auto rows = Rows(parsed.document->body);
  ASSERT_EQ(rows.size(), 5002u);
  // One starting row plus 5000 continuing ones; the last of them is at index 5000, and the closing
  // row makes 5002.
  EXPECT_EQ(rows[0]->cells[0].cellDef.vMergeSpan, 5001);
  EXPECT_EQ(rows[5000]->cells[0].cellDef.vMergeEnd, 1);
}

TEST(RtfTables, NestedTables) {
  Parsed parsed = Parse("{\\rtf1\\intbl outer\\par"
                        "\\itap2 inner1\\nestcell inner2\\nestcell"
                        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
                        "\\itap1 tail\\cell\\trowd\\cellx5000\\row}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  // The \par inside \nonesttables must add nothing, or an empty text would appear before "tail".
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"outer", "inner1", "inner2", "tail"}));
  const auto rows = Rows(parsed.document->body);
  ASSERT_EQ(rows.size(), 1u);
  const RtfTableCell& cell = rows[0]->cells[0];
  // The paragraph "outer", the nested row, then the paragraph "tail".
  ASSERT_EQ(cell.itemCount, 3);
  ASSERT_EQ(cell.items[1].kind, kRtfItemRow);
  const RtfTableRow* inner = cell.items[1].row;
  EXPECT_EQ(inner->cellCount, 2);
  EXPECT_EQ(inner->firstRow, 1);
  EXPECT_EQ(inner->cells[1].cellDef.right, 2000);
  EXPECT_EQ(parsed.document->body->nestedRows, nullptr);
}

TEST(RtfTables, HostileLevelsAndCounts) {
  const char* inputs[] = {
      "{\\rtf1\\itap1000000000 x\\nestcell\\nestrow\\row}", "{\\rtf1\\itap-5 x\\cell\\row}",
      "{\\rtf1\\nestrow\\nestcell\\itap1\\nestrow\\nestcell x}", "{\\rtf1\\itap3\\itap2\\itap5 x\\nestrow\\par}",
  };
  for (const char* input : inputs) {
    Parsed parsed = Parse(input);
    EXPECT_EQ(parsed.status, VK_SUCCESS) << input;
    // However deep \itap asks to go, the count of nested levels held stays bounded.
    EXPECT_LE(parsed.document->body->nestedRowCount, 63) << input;
  }
  std::string cells = "{\\rtf1\\trowd";
  // The edges fall back to 0 at i = 30000, 60000 and 90000, so they are not ascending.
  for (int i = 0; i < 100000; ++i) cells += "\\cellx" + std::to_string(i % 30000);
  Parsed many = Parse(cells + "\\intbl a\\cell\\row}");
  EXPECT_EQ(many.status, VK_SUCCESS);
}

}  // namespace
