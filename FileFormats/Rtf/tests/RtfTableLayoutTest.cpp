// Table rows on the page: the row and cell measure (border parts, \trrh,
// paddings, merges), page ends (keep chains, header rows, rows that may not
// split, cuts between lines) and the drawing of shading and borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RtfLayout.h"
#include "RtfTableLayout.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace rtf_table_layout_test {
using rtf_test::MemoryFile;
using rtf_test::Parse;
using rtf_test::Parsed;

constexpr double kPx = 150.0 / 1440.0;

// A row of `cells` cells 2000 twips wide, each holding `text`.
std::string Row(const std::string& defs, int cells, const std::string& text, const std::string& rowWords = "") {
  std::string rtf = "\\trowd" + rowWords + " ";
  for (int c = 0; c < cells; ++c) rtf += defs + "\\cellx" + std::to_string(2000 * (c + 1));
  rtf += " ";
  for (int c = 0; c < cells; ++c) rtf += "\\pard\\intbl " + text + "\\cell ";
  return rtf + "\\row ";
}

const RtfRowLayout* RowLayout(const RtfDocument* d, int32_t item) {
  return static_cast<const RtfRowLayout*>(d->body->items[item].row->layout);
}

const RtfCellLayout* CellLayout(const RtfDocument* d, int32_t item, int32_t cell) {
  return static_cast<const RtfCellLayout*>(d->body->items[item].row->cells[cell].layout);
}

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? "\\line w" : "w") + std::to_string(i);
  return text;
}

struct WidthCase {
  const char* name;
  const char* rtf;
};

class RtfCellWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(RtfCellWidths, ComeFromCellx) {
  Parsed parsed = Parse(GetParam().rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfTableRow* row = parsed.document->body->items[0].row;
  ASSERT_EQ(row->cellCount, 2);
  EXPECT_EQ(row->cells[1].cellDef.right, 4320);
  EXPECT_NEAR(CellLayout(parsed.document, 0, 0)->width, 2160 * kPx, 1e-9);
  EXPECT_NEAR(CellLayout(parsed.document, 0, 1)->width, 2160 * kPx, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfCellWidths,
    ::testing::Values(WidthCase{"plain", "{\\rtf1 \\trowd\\cellx2160\\cellx4320 \\pard\\intbl a\\cell b\\cell\\row \\pard x\\par}"},
                      WidthCase{"bordered", "{\\rtf1 \\trowd\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clpadfl3\\clpadl58\\cellx2160"
                                            "\\clbrdrt\\brdrdb\\brdrw20\\clpadfr3\\clpadr58\\cellx4320\\pard\\plain \\intbl\\ql{\\loch a}\\cell"
                                            "\\pard\\plain \\intbl{\\loch b}\\cell\\row\\pard x\\par}"},
                      WidthCase{"groups", "{\\rtf1 \\trowd\\cellx2160\\cellx4320 \\pard\\intbl{a}\\cell{b}\\cell\\row \\pard x\\par}"},
                      WidthCase{"plainpard", "{\\rtf1 \\trowd\\cellx2160\\cellx4320 \\pard\\plain\\intbl a\\cell\\pard\\plain\\intbl b\\cell\\row \\pard x\\par}"},
                      WidthCase{"borderonly", "{\\rtf1 \\trowd\\clbrdrt\\brdrs\\brdrw10\\cellx2160\\clbrdrt\\brdrdb\\brdrw20\\cellx4320 \\pard\\intbl a\\cell b\\cell\\row \\pard x\\par}"},
                      WidthCase{"padonly", "{\\rtf1 \\trowd\\clpadfl3\\clpadl58\\cellx2160\\clpadfr3\\clpadr58\\cellx4320 \\pard\\intbl a\\cell b\\cell\\row \\pard x\\par}"}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST(RtfTableMeasure, BorderPartsOfThirtyAndFifteenTwips) {
  const std::string defs = "\\clbrdrt\\brdrs\\brdrw30\\clbrdrb\\brdrs\\brdrw15";
  Parsed parsed = Parse("{\\rtf1 " + Row(defs, 2, "a") + Row(defs, 2, "b") + Row(defs, 2, "c") + "\\pard after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->body->items[0].kind, kRtfItemRow);
  const RtfRowLayout* first = RowLayout(d, 0);
  const RtfRowLayout* middle = RowLayout(d, 1);
  const RtfRowLayout* last = RowLayout(d, 2);
  EXPECT_NEAR(first->topBorderPart + first->bottomBorderPart, (30 + 7.5) * kPx, 1e-9);
  EXPECT_NEAR(middle->topBorderPart + middle->bottomBorderPart, (15 + 7.5) * kPx, 1e-9);
  EXPECT_NEAR(last->topBorderPart + last->bottomBorderPart, (15 + 15) * kPx, 1e-9);
  // The border parts come on top of the same content height.
  EXPECT_NEAR(first->height - first->topBorderPart - first->bottomBorderPart,
              last->height - last->topBorderPart - last->bottomBorderPart, 1e-9);
}

struct HeightCase {
  const char* name;
  const char* rowWords;
  int lines;
  double expected;  // twips; < 0: the content decides (more than 500)
};

class RtfRowHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(RtfRowHeight, FollowsTrrh) {
  const HeightCase& c = GetParam();
  Parsed parsed = Parse("{\\rtf1 " + Row("", 2, Lines(c.lines), c.rowWords) + "\\pard after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
  const RtfRowLayout* row = RowLayout(parsed.document, 0);
  if (c.expected > 0) EXPECT_NEAR(row->height, c.expected * kPx, 1e-9) << c.name;
  else EXPECT_GT(row->height, 500 * kPx + 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRowHeight,
                         ::testing::Values(HeightCase{"exact short", "\\trrh-500", 1, 500},
                                           HeightCase{"exact tall", "\\trrh-500", 12, 500},
                                           HeightCase{"least short", "\\trrh500", 1, 500},
                                           HeightCase{"least tall", "\\trrh500", 12, -1}),
                         [](const ::testing::TestParamInfo<HeightCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(RtfTableMeasure, ClpadtIsTheLeftPaddingAndClpadlTheTop) {
  Parsed parsed = Parse("{\\rtf1 " + Row("\\clpadt100\\clpadft3", 1, "x") + Row("\\clpadl100\\clpadfl3", 1, "y") +
                        "\\pard after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfCellLayout* a = CellLayout(parsed.document, 0, 0);
  const RtfCellLayout* b = CellLayout(parsed.document, 1, 0);
  EXPECT_NEAR(a->paddingLeft, 100 * kPx, 1e-9);
  EXPECT_NEAR(a->paddingTop, 0, 1e-9);
  EXPECT_NEAR(b->paddingTop, 100 * kPx, 1e-9);
  EXPECT_NEAR(b->paddingLeft, 0, 1e-9);
  // The text of the second cell sits 100 twips lower.
  EXPECT_NEAR(b->totalHeight - a->totalHeight, 100 * kPx, 1e-6);
}

TEST(RtfTableMeasure, VerticalMergeTallerThanItsRowsGrowsTheLastRow) {
  // Cell 1 spans three rows and holds twelve lines; the other cells one.
  std::string rtf = "{\\rtf1 ";
  rtf += "\\trowd\\clvmgf\\cellx2000\\cellx4000 \\pard\\intbl " + Lines(12) + "\\cell \\pard\\intbl a\\cell \\row ";
  rtf += "\\trowd\\clvmrg\\cellx2000\\cellx4000 \\pard\\intbl \\cell \\pard\\intbl b\\cell \\row ";
  rtf += "\\trowd\\clvmrg\\cellx2000\\cellx4000 \\pard\\intbl \\cell \\pard\\intbl c\\cell \\row ";
  rtf += "\\pard after\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  const double h0 = RowLayout(d, 0)->height, h1 = RowLayout(d, 1)->height, h2 = RowLayout(d, 2)->height;
  EXPECT_NEAR(h0, h1, 1e-6);  // the merged text does not make the first row tall
  EXPECT_GT(h2, 5 * h1);
  EXPECT_NEAR(h0 + h1 + h2, CellLayout(d, 0, 0)->totalHeight, 1e-6);
  EXPECT_NEAR(RtfTables_MergedHeight(d->body->items, d->body->itemCount, 0, 0, -1), h0 + h1 + h2, 1e-6);
}

TEST(RtfTableMeasure, HostileRowsStayFinite) {
  std::string rtf = "{\\rtf1 \\trowd\\trrh-32768 \\row ";                        // a row of no cell
  rtf += "\\trowd\\cellx3000\\cellx2000\\cellx2000 \\pard\\intbl a\\cell b\\cell c\\cell \\row ";  // decreasing, equal
  rtf += "\\trowd\\clvmrg\\cellx1000 \\pard\\intbl d\\cell \\row ";                 // merge without a start
  rtf += "\\pard after\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  for (int32_t i = 0; i < d->body->itemCount; ++i) {
    if (d->body->items[i].kind != kRtfItemRow) continue;
    const RtfRowLayout* row = RowLayout(d, i);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(std::isfinite(row->height) && row->height >= 0) << i;
    EXPECT_TRUE(std::isfinite(row->width) && std::isfinite(row->averageCellWidth)) << i;
    for (int32_t c = 0; c < d->body->items[i].row->cellCount; ++c)
      EXPECT_GE(CellLayout(d, i, c)->width, 0) << i << " " << c;
  }
  EXPECT_GE(d->pageCount, 1);
}

TEST(RtfTableMeasure, NestedThreeDeep) {
  const std::string rtf =
      "{\\rtf1 \\trowd\\cellx6000 \\pard\\intbl\\itap1 outer\\par"
      "\\pard\\intbl\\itap2 middle\\par"
      "\\pard\\intbl\\itap3 inner\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
      "\\pard\\intbl\\itap2 \\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}"
      "\\pard\\intbl\\itap1 \\cell \\row \\pard after\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->body->items[0].kind, kRtfItemRow);
  const RtfTableCell& cell = d->body->items[0].row->cells[0];
  double nested = 0;
  for (int32_t i = 0; i < cell.itemCount; ++i)
    if (cell.items[i].kind == kRtfItemRow) nested += RtfTables_RowHeight(cell.items[i].row);
  EXPECT_GT(nested, 0);
  EXPECT_GT(RowLayout(d, 0)->height, nested);
}

// ---- page ends ----

// Pages of 10 lines of 300 twips (body 3100 twips).
const char kShortPage[] = "{\\rtf1\\paperw12240\\paperh4100\\margt500\\margb500 ";

std::string Para(const std::string& text, const char* props = "") {
  return std::string("\\pard\\sl-300") + props + " " + text + "\\par ";
}

std::string CellRows(int rows, const char* rowWords = "", const char* text = "r") {
  std::string rtf;
  for (int i = 0; i < rows; ++i)
    rtf += std::string("\\trowd") + rowWords + "\\cellx3000\\cellx6000 \\pard\\intbl\\sl-300 " + text +
           std::to_string(i) + "\\cell \\pard\\intbl\\sl-300 x\\cell \\row ";
  return rtf;
}

TEST(RtfTablePages, HeaderRowsRepeatOnTheNextPages) {
  Parsed parsed = Parse(std::string(kShortPage) + CellRows(1, "\\trhdr", "head") + CellRows(40) + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_GE(c->pageCount, 4);
  EXPECT_EQ(c->pages[0].start.rowSplit == nullptr || c->pages[0].start.rowSplit->headerRows == 0, true);
  for (int32_t p = 1; p < c->pageCount; ++p) {
    const RtfLayoutPos& start = c->pages[p].start;
    if (start.kind != 1) continue;
    ASSERT_NE(start.rowSplit, nullptr) << p;
    EXPECT_EQ(start.rowSplit->headerRows, 1) << p;
    EXPECT_EQ(start.rowSplit->firstHeaderRow, 0) << p;
    EXPECT_NEAR(start.rowSplit->headerHeight, RtfTables_RowHeight(parsed.document->body->items[0].row), 1e-9) << p;
  }
  // Each page holds the header and as many rows as fit under it.
  EXPECT_EQ(c->pages[1].start.index - c->pages[0].start.index, 10);
}

TEST(RtfTablePages, KeepRowMovesWholeAndAnOverTallOneOverflows) {
  // Nine lines of text, then a \trkeep row of three lines: it moves whole.
  std::string rtf = std::string(kShortPage) + Para(Lines(9).c_str()) +
                    "\\trowd\\trkeep\\cellx3000 \\pard\\intbl\\sl-300 " + Lines(3) + "\\cell \\row " + Para("after") + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  EXPECT_EQ(c->pages[1].start.index, 1);
  EXPECT_EQ(c->pages[0].end.index, 0);
  // A \trkeep row taller than the page as the first item overflows its page
  // and the walk goes on.
  Parsed tall = Parse(std::string(kShortPage) + "\\trowd\\trkeep\\cellx3000 \\pard\\intbl\\sl-300 " + Lines(25) +
                      "\\cell \\row " + Para("after") + "}");
  ASSERT_EQ(tall.status, VK_SUCCESS);
  EXPECT_EQ(tall.document->layout->pageCount, 2);
  EXPECT_EQ(tall.document->layout->pages[1].start.index, 1);
}

TEST(RtfTablePages, RowsTallerThanAPageAreCutBetweenLines) {
  std::string rtf = std::string(kShortPage) + "\\trowd\\cellx3000\\cellx6000 \\pard\\intbl\\sl-300 " + Lines(30) +
                    "\\cell \\pard\\intbl\\sl-300 " + Lines(5) + "\\cell \\row " + Para("after") + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_GE(c->pageCount, 3);
  ASSERT_LE(c->pageCount, 4);
  int32_t line = 0;
  for (int32_t p = 0; p + 1 < c->pageCount; ++p) {
    const RtfLayoutPos& end = c->pages[p].end;
    if (end.kind != 1 || !end.rowSplit) break;
    const RtfCellSplit& cell = end.rowSplit->cells[0];
    EXPECT_GT(cell.line + 1, line) << p;  // every page shows more lines
    line = cell.line + 1;
    EXPECT_EQ(c->pages[p + 1].start.rowSplit->cells[0].line, line) << p;
    EXPECT_LE(end.rowSplit->height, parsed.document->layout->bodyHeight + 1e-6) << p;
  }
  EXPECT_GE(line, 18);
}

TEST(RtfTablePages, RowNotCutBelowItsTopPadding) {
  // Ten lines leave 10 twips; the row's top padding is 60 twips.
  std::string rtf = std::string(kShortPage) + Para(Lines(10).c_str()) +
                    "\\trowd\\trpaddt60\\trpaddft3\\cellx3000 \\pard\\intbl\\sl-300 " + Lines(3) + "\\cell \\row " +
                    Para("after") + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  EXPECT_EQ(c->pages[1].start.index, 1);
  EXPECT_TRUE(c->pages[1].start.rowSplit == nullptr || c->pages[1].start.rowSplit->cells[0].fresh);
}

TEST(RtfTablePages, KeepChainTallerThanTheBodyDoesNotMove) {
  // Twelve \keepn paragraphs of one line and a last paragraph: the chain is
  // taller than the body, so only the paragraph that does not fit moves.
  std::string rtf = kShortPage;
  for (int i = 0; i < 12; ++i) rtf += Para("k" + std::to_string(i), "\\keepn");
  rtf += Para("last") + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  EXPECT_EQ(c->pages[1].start.index, 10);
}

TEST(RtfTablePages, KeepChainMovesAHeadingWithItsTable) {
  // Eight lines, a \keepn heading, then a table row kept whole that does not fit.
  std::string rtf = std::string(kShortPage) + Para(Lines(8).c_str()) + Para("Heading", "\\keepn") +
                    "\\trowd\\trkeep\\cellx3000 \\pard\\intbl\\sl-300 " + Lines(2) + "\\cell \\row " + Para("after") + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  EXPECT_EQ(c->pages[1].start.index, 1);  // the heading starts the page
  EXPECT_EQ(c->pages[0].end.index, 0);
}

TEST(RtfTablePages, KeepChainStopsAtThePageStart) {
  // A chain that begins on the first page runs over the second page's top:
  // the second page's paragraph that does not fit moves alone.
  std::string rtf = kShortPage;
  for (int i = 0; i < 19; ++i) rtf += Para("k" + std::to_string(i), "\\keepn");
  rtf += Para(Lines(3)) + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_GE(c->pageCount, 2);
  for (int32_t p = 1; p < c->pageCount; ++p) EXPECT_GT(c->pages[p].start.index, c->pages[p - 1].start.index) << p;
}

// An outer row whose one cell holds "outer" and a nested row of `lines`
// lines (and a second nested cell of two).
std::string NestedRow(int lines, const char* nestedWords = "") {
  return std::string("\\trowd\\cellx7000 \\pard\\intbl\\itap1\\sl-300 outer\\par \\pard\\intbl\\itap2\\sl-300 ") +
         Lines(lines) + "\\nestcell \\pard\\intbl\\itap2\\sl-300 m0\\line m1\\nestcell{\\*\\nesttableprops\\trowd" +
         nestedWords + "\\cellx3000\\cellx6000\\nestrow}\\pard\\intbl\\itap1\\sl-300 \\cell \\row ";
}

TEST(RtfTablePages, NestedRowIsCutBetweenItsLines) {
  // Four lines, then "outer" and a nested row of twelve lines: six fit.
  Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(4)) + NestedRow(12) + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  const RtfLayoutPos& end = c->pages[0].end;
  const RtfLayoutPos& start = c->pages[1].start;
  ASSERT_EQ(end.index, 1);
  ASSERT_EQ(end.kind, 1);
  ASSERT_NE(end.rowSplit, nullptr);
  ASSERT_EQ(start.index, 1);
  ASSERT_NE(start.rowSplit, nullptr);
  const RtfCellSplit& outerEnd = end.rowSplit->cells[0];
  const RtfCellSplit& outerStart = start.rowSplit->cells[0];
  ASSERT_NE(outerEnd.nested, nullptr);
  ASSERT_NE(outerStart.nested, nullptr);
  EXPECT_EQ(outerEnd.item, outerStart.item);
  EXPECT_EQ(parsed.document->body->items[1].row->cells[0].items[outerEnd.item].kind, kRtfItemRow);
  // The nested row's first cell ends after a few lines and goes on at the next.
  const int32_t shown = outerEnd.nested->cells[0].line;
  EXPECT_GE(shown, 3);
  EXPECT_LE(shown, 7);
  EXPECT_EQ(outerStart.nested->cells[0].line, shown + 1);
  // Its short second cell ends on the first page.
  EXPECT_EQ(outerStart.nested->cells[1].endsHere, 1);
  EXPECT_LE(end.rowSplit->height, c->bodyHeight + 1e-6);
  EXPECT_GT(start.rowSplit->height, 0);
  EXPECT_LT(start.rowSplit->height, RtfTables_RowHeight(parsed.document->body->items[1].row));
}

TEST(RtfTablePages, NestedRowThatMayNotSplitMovesWhole) {
  // A \trkeep nested row of six lines does not fit below "outer": the outer
  // row is cut before it.
  Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(5)) + NestedRow(6, "\\trkeep") + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  ASSERT_EQ(c->pages[1].start.index, 1);
  const RtfRowSplit* start = c->pages[1].start.rowSplit;
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->cells[0].nested, nullptr);
  EXPECT_EQ(start->cells[0].fresh, 0);
  EXPECT_EQ(start->cells[0].item, 1);  // the nested row after "outer"
}

TEST(RtfTablePages, NestedRowOverManyPagesKeepsEveryLine) {
  // Thirty nested lines: each page goes on at the line after the last shown.
  Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(2)) + NestedRow(30) + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_GE(c->pageCount, 4);
  ASSERT_LE(c->pageCount, 5);
  int32_t next = 0;
  for (int32_t p = 0; p + 1 < c->pageCount; ++p) {
    const RtfLayoutPos& end = c->pages[p].end;
    if (end.kind != 1 || !end.rowSplit || !end.rowSplit->cells[0].nested) break;
    const RtfCellSplit& inner = end.rowSplit->cells[0].nested->cells[0];
    EXPECT_GE(inner.line, next) << p;
    next = inner.line + 1;
    ASSERT_NE(c->pages[p + 1].start.rowSplit->cells[0].nested, nullptr) << p;
    EXPECT_EQ(c->pages[p + 1].start.rowSplit->cells[0].nested->cells[0].line, next) << p;
  }
  EXPECT_GE(next, 24);
}

TEST(RtfTablePages, NestedCutsSixtyFourDeepEnd) {
  // Every level holds thirty lines on pages of ten: the cuts go down every
  // level and the page count stays bounded.
  std::string rtf = std::string(kShortPage) + "\\trowd\\cellx6000 \\pard\\intbl\\itap1\\sl-300 outer ";
  // The deepest cell first; each level's cell then holds the table of the
  // level below and its own lines.
  for (int level = 65; level >= 2; --level)
    rtf += "\\pard\\intbl\\itap" + std::to_string(level) + "\\sl-300 " + Lines(30) +
           "\\nestcell{\\*\\nesttableprops\\trowd\\cellx" + std::to_string(6000 - level * 50) + "\\nestrow}";
  Parsed parsed = Parse(rtf + "\\pard\\intbl\\itap1 \\cell \\row " + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  // 64 x 30 lines, ten a page.
  EXPECT_GE(c->pageCount, 150);
  EXPECT_LE(c->pageCount, 64 * 4 + 2);
  int32_t deepest = 0;
  for (int32_t p = 0; p < c->pageCount; ++p) {
    int32_t depth = 0;
    for (const RtfRowSplit* s = c->pages[p].start.rowSplit; s && s->cellCount > 0; s = s->cells[0].nested) ++depth;
    deepest = std::max(deepest, depth);
  }
  // Pieces of rows down to the deepest level that is laid out.
  EXPECT_GE(deepest, 32);
  EXPECT_LE(deepest, kRtfMaxTableDepth);
}

TEST(RtfTablePages, RowWithVerticalTextMovesWhole) {
  // Eight lines leave two; a row of four lines is cut, unless a cell of it
  // holds vertical text.
  for (const char* flow : {"", "\\cltxbtlr", "\\cltxtbrl"}) {
    Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(8)) + "\\trowd" + flow +
                          "\\cellx2000\\cellx6000 \\pard\\intbl\\sl-300 up\\cell \\pard\\intbl\\sl-300 " + Lines(4) +
                          "\\cell \\row " + Para("after") + "}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << flow;
    const RtfLayoutContext* c = parsed.document->layout;
    ASSERT_EQ(c->pageCount, 2) << flow;
    const RtfLayoutPos& start = c->pages[1].start;
    ASSERT_EQ(start.index, 1) << flow;
    const bool whole = !start.rowSplit || start.rowSplit->cells[1].fresh;
    EXPECT_EQ(whole, *flow != 0) << flow;
  }
  // Taller than a page: it starts the next page and is cut there.
  Parsed tall = Parse(std::string(kShortPage) + Para(Lines(3)) +
                      "\\trowd\\cltxbtlr\\cellx2000\\cellx6000 \\pard\\intbl\\sl-300 up\\cell \\pard\\intbl\\sl-300 " +
                      Lines(14) + "\\cell \\row " + Para("after") + "}");
  ASSERT_EQ(tall.status, VK_SUCCESS);
  const RtfLayoutContext* c = tall.document->layout;
  ASSERT_EQ(c->pageCount, 3);
  ASSERT_EQ(c->pages[1].start.index, 1);
  EXPECT_TRUE(!c->pages[1].start.rowSplit || c->pages[1].start.rowSplit->cells[1].fresh);
  ASSERT_EQ(c->pages[2].start.index, 1);
  ASSERT_NE(c->pages[2].start.rowSplit, nullptr);
  EXPECT_GE(c->pages[2].start.rowSplit->cells[1].line, 9);
}

// ---- drawing ----

struct Page {
  std::vector<uint8_t> rgb;
  int32_t width = 0, height = 0;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return rgb[i] | rgb[i + 1] << 8 | rgb[i + 2] << 16;
  }
};

int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  auto* page = static_cast<Page*>(user);
  page->width = bitmap->Width;
  ++page->height;
  for (int32_t x = 0; x < bitmap->Width; ++x) {
    page->rgb.push_back(row[x * 3 + 2]);
    page->rgb.push_back(row[x * 3 + 1]);
    page->rgb.push_back(row[x * 3]);
  }
  return 1;
}

Page Render(const std::string& rtf, int32_t pageNumber = 1) {
  MemoryFile file(rtf);
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.PageNumber = pageNumber;
  Page page;
  FilterLoadRecord load{};
  load.FileName = file.name();
  load.FileInfo = &info;
  load.Resolution = 150;
  load.Callback = KeepRows;
  load.UserData = &page;
  EXPECT_EQ(fltLoad(&load), VK_SUCCESS);
  return page;
}

TEST(RtfTableDraw, RowShadingOfFiftyPercentIsGrey127) {
  // Margins of 1440 twips: the row's cells start at 150 pixels.
  const Page page = Render("{\\rtf1\\margl1440\\margt1440 \\trowd\\trshdng5000\\trrh-1440\\cellx2880 \\pard\\intbl \\cell \\row \\pard after\\par}");
  ASSERT_GT(page.height, 400);
  EXPECT_EQ(page.At(200, 200), 0x7F7F7Fu);
  EXPECT_EQ(page.At(500, 200), 0xFFFFFFu);  // right of the row
}

TEST(RtfTableDraw, CellBordersAndAutomaticTextOnADarkCell) {
  // A cell of 1440 twips square with a dark background, a 30-twip border
  // and automatic text.
  const Page page = Render(
      "{\\rtf1\\margl1440\\margt1440{\\colortbl;\\red32\\green32\\blue32;\\red255\\green0\\blue0;}"
      "\\trowd\\trrh-1440\\clbrdrl\\brdrs\\brdrw30\\brdrcf2\\clbrdrt\\brdrs\\brdrw30\\brdrcf2\\clcbpat1\\cellx1440 "
      "\\pard\\intbl\\fs48 WWWW\\cell \\row \\pard after\\par}");
  ASSERT_GT(page.height, 400);
  EXPECT_EQ(page.At(150, 220), 0x0000FFu);  // the left border, red
  EXPECT_EQ(page.At(220, 150), 0x0000FFu);  // the top border
  EXPECT_EQ(page.At(280, 280), 0x202020u);  // the cell's background
  int white = 0;
  for (int y = 155; y < 200; ++y)
    for (int x = 155; x < 290; ++x) white += page.At(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 20);  // the text is white
  EXPECT_EQ(RtfTables_AutoTextColor(0xFF202020u), 0xFFFFFFFFu);
  EXPECT_EQ(RtfTables_AutoTextColor(0xFFFFFFFFu), 0xFF000000u);
}

TEST(RtfTableDraw, VerticalTextRunsAlongTheCell) {
  // A cell 150 pixels wide and 300 tall; its text of about 230 pixels reads
  // bottom to top (\cltxbtlr) or top to bottom (\cltxtbrl) in one column.
  for (const char* flow : {"\\cltxbtlr", "\\cltxtbrl"}) {
    const Page page = Render(std::string("{\\rtf1\\margl1440\\margt1440 \\trowd\\trrh-2880") + flow +
                             "\\cellx1440 \\pard\\intbl\\fs24 WWWWWWWWWW\\cell \\row \\pard after\\par}");
    ASSERT_GT(page.height, 500) << flow;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (int y = 150; y < 450; ++y)
      for (int x = 150; x < 300; ++x) {
        const uint32_t v = page.At(x, y);
        if ((v & 0xFF) < 128 && ((v >> 8) & 0xFF) < 128 && ((v >> 16) & 0xFF) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    ASSERT_GE(right, left) << flow;
    EXPECT_GT(bottom - top, 3 * (right - left)) << flow;
    EXPECT_GT(bottom - top, 150) << flow;
  }
}

TEST(RtfTableDraw, HeaderRowDrawnOnTheNextPage) {
  std::string rtf = std::string(kShortPage) + CellRows(1, "\\trhdr\\trcbpat1", "head") + CellRows(20) + Para("after") + "}";
  rtf.insert(rtf.find(' '), "{\\colortbl;\\red0\\green0\\blue255;}");
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_GE(parsed.document->pageCount, 2);
  const Page second = Render(rtf, 2);
  // Blue under the header at the top of the body (500 twips: 52 pixels).
  EXPECT_EQ(second.At(250, 60), 0xFF0000u);
}

// ---- frames ----

const RtfParaLayout* ParaLayout(const RtfDocument* d, int32_t item) {
  return static_cast<const RtfParaLayout*>(d->body->items[item].paragraph->layout);
}

TEST(RtfFrames, ParagraphsOfOneFrameStack) {
  const std::string frame = "\\pard\\absw2880\\phmrg\\posx1440\\pvpara\\posy0\\wraparound\\sl-300 ";
  Parsed parsed = Parse("{\\rtf1 " + frame + "one\\par " + frame + "two\\par \\pard after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfFrameLayout* a = ParaLayout(parsed.document, 0)->frame;
  const RtfFrameLayout* b = ParaLayout(parsed.document, 1)->frame;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(a->x, 1440 * kPx, 1e-9);
  EXPECT_NEAR(b->x, a->x, 1e-9);
  EXPECT_NEAR(b->y, a->y + ParaLayout(parsed.document, 0)->textHeight, 1e-9);
  EXPECT_NEAR(a->width, 2880 * kPx, 1e-9);
  EXPECT_NEAR(b->stackOffset, 2 * 300 * kPx, 1e-9);
}

TEST(RtfFrames, ParagraphsOfOneFrameStayStackedWhenThePageIsLaidOutAgain) {
  // The first paragraph of the frame stands over the last line of the text
  // before it (its distance from text reaches up): the page is laid out
  // again, that text wraps beside the frame and grows, and the flow moves
  // down; the frame's second paragraph still stands under its first.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  const std::string frame = "\\pard\\absw7000\\phmrg\\posx0\\pvpara\\posy0\\dxfrtext400\\wraparound ";
  Parsed parsed = Parse("{\\rtf1 \\pard " + text + "\\par " + frame + "one two three\\par " + frame +
                        "four five six\\par \\pard " + text + "\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfFrameLayout* a = ParaLayout(parsed.document, 1)->frame;
  const RtfFrameLayout* b = ParaLayout(parsed.document, 2)->frame;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->x, a->x, 1e-9);
  EXPECT_NEAR(b->y, a->y + ParaLayout(parsed.document, 1)->textHeight, 1e-9);
}

struct FrameHeightCase {
  const char* name;
  const char* words;
  double expected;  // twips; 0: text height plus space after
};

class RtfFrameHeight : public ::testing::TestWithParam<FrameHeightCase> {};

TEST_P(RtfFrameHeight, FollowsAbsh) {
  const FrameHeightCase& c = GetParam();
  Parsed parsed = Parse(std::string("{\\rtf1 \\pard\\absw2880\\sl-300\\sa200") + c.words + " " + Lines(3) +
                        "\\par \\pard after\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
  const RtfParaLayout* layout = ParaLayout(parsed.document, 0);
  ASSERT_NE(layout->frame, nullptr) << c.name;
  const double expected = c.expected > 0 ? c.expected * kPx : layout->textHeight + layout->spaceAfter;
  EXPECT_NEAR(layout->frame->height, expected, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfFrameHeight,
                         ::testing::Values(FrameHeightCase{"exact", "\\absh-500", 500},
                                           FrameHeightCase{"least_below_text", "\\absh500", 900},
                                           FrameHeightCase{"least_above_text", "\\absh1500", 1500},
                                           FrameHeightCase{"text", "", 0}),
                         [](const ::testing::TestParamInfo<FrameHeightCase>& info) { return std::string(info.param.name); });

TEST(RtfFrames, WithoutAWrapKindTheFrameBlocksTheColumn) {
  // A frame at the top of the body without a wrap kind: the next paragraph
  // starts below it; with \wraparound it stands beside it.
  for (const char* wrap : {"", "\\wraparound"}) {
    Parsed parsed = Parse(std::string("{\\rtf1 \\pard\\absw2880\\absh-1440\\phmrg\\posx0\\pvmrg\\posy0") + wrap +
                          " frame\\par \\pard " + Lines(1) + "\\par}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << wrap;
    const RtfPage& page = parsed.document->layout->pages[0];
    ASSERT_EQ(page.wrapRectCount, 1) << wrap;
    const RtfParaLayout* text = ParaLayout(parsed.document, 1);
    if (*wrap == 0) {
      EXPECT_NEAR(page.wrapRects[0].left, 0, 1e-9);
      EXPECT_NEAR(page.wrapRects[0].width, parsed.document->layout->columnWidth, 1e-9);
      EXPECT_NEAR(text->wrapOffset, 1440 * kPx, 1e-6);
    } else {
      EXPECT_NEAR(text->wrapOffset, 0, 1e-9);
      EXPECT_GE(text->firstLine->curX, 2880 * kPx);  // the line starts right of the frame
    }
  }
}

TEST(RtfFrames, ParagraphThatMovesWholeIsMeasuredAgainOnItsNewPage) {
  // A frame on the left of the page's last two lines; a \keep paragraph of
  // four lines starts beside it, does not fit and moves whole: on its new
  // page nothing stands beside it.
  const std::string frame = "\\pard\\absw3000\\absh-600\\phmrg\\posx0\\pvmrg\\posy2400\\dxfrtext0\\wraparound frame\\par ";
  std::string text;
  for (int i = 0; i < 4; ++i) text += (i ? "\\line " : "") + std::string("kept words beside the frame ") + std::to_string(i);
  Parsed parsed = Parse(std::string(kShortPage) + frame + Para(Lines(8)) + Para(text, "\\keep") + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  ASSERT_EQ(c->pages[1].start.index, 2);
  EXPECT_EQ(c->pages[0].wrapRectCount, 1);
  const RtfParaLayout* moved = ParaLayout(parsed.document, 2);
  ASSERT_NE(moved->firstLine, nullptr);
  EXPECT_NEAR(moved->firstLine->startX, 0, 1e-9);
  EXPECT_LT(moved->firstLine->curX, 3000 * kPx);  // not pushed right of the frame
  EXPECT_NEAR(moved->y - c->bodyTop, 0, 1e-6);
}

TEST(RtfFrames, ShapeOfAParagraphThatMovesWholeExcludesOnTheNewPage) {
  // A wrapping shape anchored in a \keep paragraph that moves to page 2: its
  // exclusion leaves page 1 for page 2, and the paragraph after flows around it.
  const std::string shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1200\\shpbxcolumn"
                            "\\shpbypara\\shpwr2{\\sp{\\sn shapeType}{\\sv 1}}}}";
  Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(8)) + Para(shape + Lines(4), "\\keep") +
                        Para("after the shape") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  ASSERT_EQ(c->pages[1].start.index, 1);
  EXPECT_EQ(c->pages[0].wrapRectCount, 0);
  ASSERT_EQ(c->pages[1].wrapRectCount, 1);
  EXPECT_LT(c->pages[1].wrapRects[0].top, 1);
}

TEST(RtfFrames, FrameAboveTextKeepsItsPlaceAndTakesNoFlowHeight) {
  // The frame is anchored after ten lines but placed at the body top.
  Parsed parsed = Parse(std::string("{\\rtf1 ") + Para(Lines(10)) +
                        "\\pard\\absw2000\\phmrg\\posx3000\\pvmrg\\posy0\\wraparound frame\\par " + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParaLayout* frame = ParaLayout(parsed.document, 1);
  ASSERT_NE(frame->frame, nullptr);
  EXPECT_NEAR(frame->frame->y, 0, 1e-9);
  EXPECT_EQ(frame->frame->placed, 1);
  // The page was laid out again once: the lines above the anchor stand
  // beside the frame, and the frame has one exclusion.
  const RtfLine* line = ParaLayout(parsed.document, 0)->firstLine;
  EXPECT_TRUE(line->curX >= 5000 * kPx - 1e-6 || line->rightLimit <= 3000 * kPx + 1e-6);
  EXPECT_EQ(parsed.document->layout->pages[0].wrapRectCount, 1);
  EXPECT_EQ(parsed.document->layout->relayoutPending, 0);
  EXPECT_EQ(parsed.document->pageCount, 1);
  // The paragraph after the frame follows the ten lines directly.
  EXPECT_NEAR(ParaLayout(parsed.document, 2)->y - ParaLayout(parsed.document, 0)->y, 10 * 300 * kPx, 1e-6);
}

int32_t FramedItem(const RtfDocument* d) {
  for (int32_t i = 0; i < d->body->itemCount; ++i) {
    const RtfContentItem& item = d->body->items[i];
    if (item.kind == kRtfItemParagraph && item.paragraph && item.paragraph->layout &&
        static_cast<const RtfParaLayout*>(item.paragraph->layout)->isFramed)
      return i;
  }
  return -1;
}

TEST(RtfFrames, PagesOverSectionsAndColumnsAreLaidOutAgain) {
  // A frame at the body top anchored after text: the page again, once, when
  // it holds two sections (a continuous break) or two columns.
  struct Case {
    const char* name;
    std::string rtf;
    double frameLeft, frameWidth;  // twips
  } cases[] = {
      {"sections",
       std::string("{\\rtf1 ") + Para(Lines(3)) + "\\sect\\sectd\\sbknone " + Para(Lines(3)) +
           "\\pard\\absw2000\\phmrg\\posx3000\\pvmrg\\posy0\\wraparound frame\\par " + Para("after") + "}",
       3000, 2000},
      {"columns",
       std::string("{\\rtf1\\cols2 ") + Para(Lines(3)) +
           "\\pard\\absw1500\\phmrg\\posx0\\pvmrg\\posy0\\wraparound frame\\par " + Para("after") + "}",
       0, 1500},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.rtf);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
    const RtfDocument* d = parsed.document;
    const int32_t framed = FramedItem(d);
    ASSERT_GT(framed, 0) << c.name;
    EXPECT_EQ(ParaLayout(d, framed)->frame->placed, 1) << c.name;
    EXPECT_EQ(d->layout->relayoutPending, 0) << c.name;
    EXPECT_EQ(d->pageCount, 1) << c.name;
    EXPECT_EQ(d->layout->pages[0].wrapRectCount, 1) << c.name;
    // The first line of the page stands beside the frame.
    const RtfLine* line = ParaLayout(d, 0)->firstLine;
    ASSERT_NE(line, nullptr) << c.name;
    EXPECT_TRUE(line->startX >= (c.frameLeft + c.frameWidth) * kPx - 1e-6 || line->rightLimit <= c.frameLeft * kPx + 1e-6)
        << c.name;
    // The text after the frame follows the text before it.
    EXPECT_NEAR(ParaLayout(d, framed + 1)->y - ParaLayout(d, framed - 1)->y, 3 * 300 * kPx, 1e-6) << c.name;
  }
}

// ---- floating tables ----

// A floating table of `rows` rows, one cell 2000 twips wide (or `right`).
std::string FloatingTable(const std::string& place, int rows, int right = 2000) {
  std::string rtf;
  for (int k = 0; k < rows; ++k)
    rtf += "\\trowd" + place + "\\cellx" + std::to_string(right) + " \\pard\\intbl\\sl-300 f" + std::to_string(k) +
           "\\cell \\row ";
  return rtf;
}

std::string LongText(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += "word ";
  return text;
}

TEST(RtfFloatingTables, TakeNoFlowHeightAndTextFlowsBeside) {
  Parsed parsed = Parse(std::string("{\\rtf1 ") + Para("before") +
                        FloatingTable("\\tphmrg\\tposx0\\tpvpara\\tposyt\\tdfrmtxtRight180", 2) + Para(LongText(200)) + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->body->items[1].kind, kRtfItemRow);
  const RtfRowLayout* fl = RowLayout(d, 1);
  EXPECT_EQ(fl->positioned, 1);
  const RtfParaLayout* after = ParaLayout(d, 3);
  // The paragraph starts where the table does, beside it.
  EXPECT_NEAR(after->y, ParaLayout(d, 0)->y + 300 * kPx, 1e-6);
  EXPECT_NEAR(fl->positionY, after->y - d->layout->bodyTop, 1e-6);
  ASSERT_EQ(d->layout->pages[0].wrapRectCount, 1);
  const RtfWrapRect& rect = d->layout->pages[0].wrapRects[0];
  EXPECT_NEAR(rect.width, (2000 + 180) * kPx, 1e-6);
  EXPECT_NEAR(rect.height, RtfTables_RowHeight(d->body->items[1].row) * 2, 1e-6);
  EXPECT_GE(after->firstLine->startX, 2180 * kPx - 1e-6);
  // Lines below the table use the whole width again.
  const RtfLine* low = RtfParaLayout_Line(after, 4);
  ASSERT_NE(low, nullptr);
  EXPECT_NEAR(low->startX, 0, 1e-9);
}

TEST(RtfFloatingTables, KeptParagraphStartsBelowATableAtItsTop) {
  Parsed parsed = Parse(std::string("{\\rtf1 ") + Para("before") +
                        FloatingTable("\\tphmrg\\tposx0\\tpvpara\\tposyt", 3) + Para("kept below", "\\keep") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  const RtfParaLayout* kept = ParaLayout(d, 4);
  EXPECT_NEAR(kept->wrapOffset, 3 * RtfTables_RowHeight(d->body->items[1].row), 1e-6);
}

TEST(RtfFloatingTables, TableOverTextLaysThePageOutAgain) {
  // Anchored after ten lines, placed at the body top on the right.
  Parsed parsed = Parse(std::string("{\\rtf1 ") + Para(LongText(150)) +
                        FloatingTable("\\tphmrg\\tposxr\\tpvmrg\\tposy0", 2) + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  EXPECT_EQ(d->layout->relayoutPending, 0);
  EXPECT_EQ(d->pageCount, 1);
  ASSERT_EQ(d->layout->pages[0].wrapRectCount, 1);
  const RtfWrapRect& rect = d->layout->pages[0].wrapRects[0];
  EXPECT_NEAR(rect.left + rect.width, d->layout->columnWidth, 1e-6);
  const RtfLine* line = ParaLayout(d, 0)->firstLine;
  EXPECT_LE(line->rightLimit, rect.left + 1e-6);
}

TEST(RtfFloatingTables, TableBelowThePageEndMovesToTheNextPage) {
  // Nine lines leave one; a paragraph-placed table of three rows moves on.
  Parsed parsed = Parse(std::string(kShortPage) + Para(Lines(9)) +
                        FloatingTable("\\tphmrg\\tposx0\\tpvpara\\tposyt", 3) + Para("after") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pageCount, 2);
  EXPECT_EQ(c->pages[1].start.index, 1);
  EXPECT_EQ(c->pages[0].wrapRectCount, 0);
  ASSERT_EQ(c->pages[1].wrapRectCount, 1);
  EXPECT_NEAR(c->pages[1].wrapRects[0].top, 0, 1e-6);
}

TEST(RtfFrames, HostileFramesEnd) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 100; ++i) rtf += "\\pard w" + std::to_string(i) + "\\par \\pard\\absw2000\\absh-32768\\posx32767\\pvpara frame\\par ";
  rtf += "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_GE(parsed.document->pageCount, 1);
  EXPECT_LE(parsed.document->pageCount, 101);  // at most a page for each frame
}

}  // namespace rtf_table_layout_test
