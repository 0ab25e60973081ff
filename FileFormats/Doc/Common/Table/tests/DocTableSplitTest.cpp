// Splitting rows at the page bottom: whole lines kept, continuation records
// planted, nested rows split, rows that keep nothing moved whole, the two
// space-before rules, and a row taller than the page at the page's top.
#include "TableHarness.h"

namespace {

// Row 0 of t as two cells, characters 0 to split and split to cellEnd, the
// row ending at end and as tall as its first cell.
DocTableRow* TwoCells(TableStory& t, int32_t end, int32_t split, int32_t cellEnd, double h0, double h1) {
  DocTableRow* r = t.Row(0, 1);
  r->lastChar = end;
  r->cellCount = 2;
  r->firstRow = r->lastRow = 1;
  SetCell(&r->cells[0], 0, split, h0);
  SetCell(&r->cells[1], split, cellEnd, h1);
  r->computedHeight = r->computedHeightFine = h0;
  return r;
}

// A row at character 0 of two cells: cell 0 of `lines` lines of height h
// (its first paragraph with the given space before), cell 1 of one line;
// text after the row.
struct TwoCellRow {
  TableStory t;
  int32_t rowEnd = 0;
  TwoCellRow(int32_t lines, double h, int16_t before = 0) {
    t.Para(before);
    for (int32_t i = 0; i < lines; ++i) t.Line(h, 3, 1, i + 1 == lines ? 0x07 : 0);
    t.Para();
    t.Line(20, 3, 1, 0x07);
    rowEnd = t.Char(0x07, 1, kDocCharCellMark);
    t.Para();
    t.Line(20, 3, 0);
    t.Build();
    DocTableRow* r = t.Row(0, 1);
    r->firstChar = 0;
    r->lastChar = rowEnd;
    r->cellCount = 2;
    r->firstRow = r->lastRow = 1;
    const double content = lines * h + before / 9.6;
    SetCell(&r->cells[0], 0, lines * 3, content);
    SetCell(&r->cells[1], lines * 3, lines * 3 + 3, 20);
    r->computedHeight = r->computedHeightFine = content;
  }
  DocTableRow* Row(int32_t at = 0) { return &t.story.chars[at].rowLayouts[0]; }
};

TEST(DocTableSplit, FittingCellsStayOverflowingCellsKeepWholeLines) {
  TablePage page;
  TwoCellRow row(3, 20);
  const int32_t r = DocTable_LayoutRows(&page.ctx, &row.t.story, 0, row.t.story.charCount, 1, 55, 10);
  EXPECT_EQ(r, 5) << "two lines of cell 0 fit in 45 pixels";
  const DocTableRow* here = row.Row();
  EXPECT_EQ(here->cells[0].endChar, 6) << "ends after the last kept line";
  EXPECT_DOUBLE_EQ(here->cells[0].contentHeight, 40);
  EXPECT_EQ(here->cells[1].firstChar, 9);
  EXPECT_EQ(here->cells[1].endChar, 12);
  EXPECT_DOUBLE_EQ(here->computedHeight, 40);
  // The continuation: planted at the next character with its mark.
  const DocCharRecord& next = row.t.story.chars[6];
  ASSERT_NE(next.rowLayouts, nullptr);
  EXPECT_EQ(next.rowStart, 1);
  EXPECT_EQ(next.nestedRowStart, 0);
  const DocTableRow& rest = next.rowLayouts[0];
  EXPECT_EQ(rest.firstChar, 6);
  EXPECT_EQ(rest.cellCount, 2);
  EXPECT_EQ(rest.firstCellToDraw, 0);
  EXPECT_EQ(rest.cells[0].firstChar, 6);
  EXPECT_EQ(rest.cells[0].continued, 1);
  EXPECT_DOUBLE_EQ(rest.cells[0].continuationTop, 50);
  EXPECT_DOUBLE_EQ(rest.cells[0].contentHeight, 20);
  EXPECT_EQ(rest.cells[1].firstChar, 12) << "nothing of the fitting cell is left";
  EXPECT_DOUBLE_EQ(rest.computedHeight, 20);
}

// A cell's last line needs room for its paragraph's space after (in the
// cell's height): one that fits only without it goes on with the row's
// continuation, the line before it staying. An automatic space after is
// not in the cell's height and asks no room.
TEST(DocTableSplit, CellsLastLineTakesItsSpaceAfterAlong) {
  const struct {
    int32_t automatic;
    int32_t kept;  // the last character the page keeps
  } cases[] = {{0, 2}, {1, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.automatic);
    TablePage page;
    page.ctx.topLimit = 10;  // the row opens the page: kept whole it stays
    TableStory t;
    t.Para(0, 192);  // 20 pixels after
    t.Line(20, 3, 1, 0);
    t.Line(20, 3, 1, 0x07);  // 0-5, the cell's mark at 5
    t.Para();
    t.Line(20, 3, 1, 0x07);  // 6-8
    const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
    t.Para();
    t.Line(20, 3, 0);
    t.Build();
    t.story.paras[0].spaceAfterAuto = c.automatic;
    // Both lines fit below 55 from 10, not with the 20 after them.
    TwoCells(t, end, 6, 9, 60, 20);
    EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, t.story.charCount, 1, 55, 10), c.kept);
    if (c.kept != 2) continue;
    ASSERT_NE(t.story.chars[3].rowLayouts, nullptr);
    EXPECT_DOUBLE_EQ(t.story.chars[3].rowLayouts[0].cells[0].contentHeight, 40) << "the line and its space after";
  }
}

TEST(DocTableSplit, ContinuationDrawsFromItsFirstCellWithContent) {
  TablePage page;
  // Cell 1 overflows, cell 0 fits: the continuation starts at cell 1.
  TableStory t;
  t.Para();
  t.Line(20, 3, 1, 0x07);  // 0-2
  t.Para();
  for (int i = 0; i < 3; ++i) t.Line(20, 3, 1, i == 2 ? 0x07 : 0);  // 3-11
  const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
  t.Build();
  DocTableRow* r = t.Row(0, 1);
  r->lastChar = end;
  r->cellCount = 2;
  SetCell(&r->cells[0], 0, 3, 20);
  SetCell(&r->cells[1], 3, 12, 60);
  r->computedHeight = r->computedHeightFine = 60;
  r->cells[0].contentHeight = 0;  // fitted cells keep their height; here it is spent
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, t.story.charCount, 1, 45, 10), 5);
  EXPECT_EQ(t.story.chars[6].rowLayouts[0].firstCellToDraw, 1);
}

// A cell split once resumes without its space before.
TEST(DocTableSplit, SpaceBeforeIsNotAddedAgainAtTheContinuationTop) {
  TablePage page;
  TwoCellRow row(3, 20, 96);  // 10 pixels before
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &row.t.story, 0, row.t.story.charCount, 1, 55, 10), 2);
  const DocTableRow& rest = row.t.story.chars[3].rowLayouts[0];
  EXPECT_DOUBLE_EQ(rest.cells[0].contentHeight, 40);
  // 25 pixels hold the second line only when no space comes before it.
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &row.t.story, 3, row.t.story.charCount, 1, 35, 10), 5);
}

TEST(DocTableSplit, TheTwoSpaceBeforeRules) {
  struct Case {
    int32_t fullSpacing, suppressed, contextual, sameStyleSpacing;
    double fitted;
  } cases[] = {
      {0, 0, 0, 0, 20 + 12.5 + 12.5 + 20},  // 240 after 120: 120 added
      {1, 0, 0, 0, 20 + 12.5 + 25 + 20},    // fDontUseHTMLParagraphAutoSpacing: 240
      {0, 1, 0, 0, 20 + 12.5 + 20},         // suppressed at this start
      {1, 0, 1, 0, 20 + 12.5 + 20},         // contextual spacing, same style
      {1, 0, 1, 1, 20 + 12.5 + 25 + 20},    // ... unless the document allows it
  };
  for (const Case& c : cases) {
    TablePage page;
    page.ctx.topLimit = -10;
    page.document.fullSpacing = c.fullSpacing;
    page.document.contextualOverride = c.sameStyleSpacing;
    TableStory t;
    t.Para(0, 120, 4);
    t.Line(20, 3, 1, 0x0D);  // 0-2
    const int32_t p2 = t.Para(240, 0, 4);
    const int32_t second = t.Line(20);  // 3-5
    t.Line(30, 3, 1, 0x07);             // 6-8: never fits
    const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
    t.At(second).spaceBeforeSuppressed = uint8_t(c.suppressed);
    t.Build();
    t.story.paras[p2].contextualSpacing = uint8_t(c.contextual);
    DocTableRow* r = t.Row(0, 1);
    r->lastChar = end;
    r->cellCount = 1;
    SetCell(&r->cells[0], 0, 9, 200);
    r->computedHeight = r->computedHeightFine = 200;
    EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, t.story.charCount, 1, 80, 0), 5)
        << c.fullSpacing << c.suppressed << c.contextual << c.sameStyleSpacing;
    EXPECT_DOUBLE_EQ(t.story.chars[0].rowLayouts[0].computedHeight, c.fitted)
        << c.fullSpacing << c.suppressed << c.contextual << c.sameStyleSpacing;
  }
}

// An outer row whose cell holds a nested row of three lines, then a line.
struct NestedRow {
  TableStory t;
  NestedRow(double h) {
    t.Para();
    for (int i = 0; i < 3; ++i) t.Line(h, 3, 2, i == 2 ? 0x07 : 0);  // 0-8
    t.Char(0x07, 2, kDocCharInnerCellEnd);                           // 9
    t.Para();
    t.Line(20, 3, 1, 0x07);  // 10-12
    const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
    t.Build();
    for (int i = 0; i < 9; ++i) t.story.chars[i].tableDepth = 2;
    DocTableRow* outer = t.Row(0, 1);
    outer->lastChar = end;
    outer->cellCount = 1;
    SetCell(&outer->cells[0], 0, 13, 3 * h + 20);
    outer->computedHeight = outer->computedHeightFine = 3 * h + 20;
    DocTableRow* nested = t.Row(0, 2);
    nested->lastChar = 9;
    nested->cellCount = 1;
    SetCell(&nested->cells[0], 0, 9, 3 * h);
    nested->computedHeight = nested->computedHeightFine = 3 * h;
  }
};

TEST(DocTableSplit, NestedRowsAreSplitToo) {
  TablePage page;
  page.ctx.topLimit = -10;
  NestedRow n(20);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &n.t.story, 0, n.t.story.charCount, 1, 50, 0), 5);
  const DocCharRecord& next = n.t.story.chars[6];
  ASSERT_EQ(next.rowLayoutCount, 2);
  EXPECT_EQ(next.nestedRowStart, 1) << "the nested row resumes here";
  EXPECT_EQ(next.rowStart, 1) << "and so does the outer row";
  EXPECT_EQ(next.rowLayouts[1].cells[0].firstChar, 6);
  EXPECT_EQ(next.rowLayouts[0].cells[0].firstChar, 6);
  EXPECT_DOUBLE_EQ(n.t.story.chars[0].rowLayouts[1].computedHeight, 40);
  EXPECT_DOUBLE_EQ(n.t.story.chars[0].rowLayouts[0].computedHeight, 40);
}

TEST(DocTableSplit, RowsThatCannotKeepALineMoveWhole) {
  TablePage page;
  TableStory t;
  t.Para();
  t.Line(20, 3, 0);  // text before the table
  t.Para();
  t.Line(30, 3, 1, 0x07);  // 3-5
  const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
  t.Build();
  DocTableRow* r = t.Row(3, 1);
  r->firstChar = 3;
  r->lastChar = end;
  r->cellCount = 1;
  SetCell(&r->cells[0], 3, 6, 30);
  r->computedHeight = r->computedHeightFine = 30;
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 3, t.story.charCount, 1, 40, 20), 2);
  EXPECT_EQ(t.story.chars[3].rowLayouts[0].cells[0].endChar, 6) << "restored";
  EXPECT_DOUBLE_EQ(t.story.chars[3].rowLayouts[0].computedHeight, 30);
  EXPECT_EQ(t.story.chars[4].rowLayouts, nullptr);
}

TEST(DocTableSplit, RowsWithoutCellsOrRecords) {
  TablePage page;
  TableStory t;
  t.Para();
  t.Line(20, 3, 1);                 // 0-2: a row without cells
  t.Line(20, 3, 2, 0x07);           // 3-5: a nested table right after it
  t.Line(20, 3, 1);                 // 6-8
  t.Build();
  t.Row(0, 1);
  DocTableRow* nested = t.Row(2, 2);
  nested->cellCount = 0;
  t.story.chars[3].tableDepth = 2;
  const int32_t count = t.story.charCount;
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, count, 1, 10, 5), -1);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 2, count, 2, 10, 5), 2);
  EXPECT_EQ(t.story.chars[3].nestedRowStart, 1);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 6, count, 1, 10, 5), count) << "no records";
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, count, 3, 10, 5), count) << "no record of the level";
  EXPECT_EQ(DocTable_LayoutRows(nullptr, &t.story, 0, count, 1, 10, 5), VK_ERR_NULL_POINTER);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, -4, count, 1, 10, 5), count);
}

// Lines 30 pixels tall on pages of 20: at the page's top each page keeps
// one line (clipped when drawn), so the pagination ends after three pages,
// the last of them holding the row's end.
TEST(DocTableSplit, RowTallerThanThePageAtThePageTopKeepsItsFirstLine) {
  TablePage page;
  TwoCellRow row(3, 30);
  int32_t at = 0, pages = 0;
  while (pages < 10) {
    const DocTableRow* r = &row.t.story.chars[at].rowLayouts[0];
    if (r->computedHeight <= 20) break;
    const int32_t last = DocTable_LayoutRows(&page.ctx, &row.t.story, at, row.t.story.charCount, 1, 20, 0);
    ++pages;
    ASSERT_GE(last, at) << "page " << pages;
    at = last + 1;
    if (last == row.rowEnd) break;
    ASSERT_NE(row.t.story.chars[at].rowLayouts, nullptr);
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(at, row.rowEnd + 1);
  // A nested row whose first line is taller than the page, at the top.
  NestedRow n(30);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &n.t.story, 0, n.t.story.charCount, 1, 20, 0), 2);
  EXPECT_EQ(n.t.story.chars[3].nestedRowStart, 1);
  // The same rows further down the page move on whole.
  TwoCellRow lower(3, 30);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &lower.t.story, 0, lower.t.story.charCount, 1, 25, 5), -1);
}

// Rows nested 255 deep, every level starting at one character: the split
// and the drawing each go down once per level and end.
TEST(DocTableSplit, RowsNested255DeepEnd) {
  TablePage page;
  page.ctx.topLimit = -10;
  NestedRow n(20);
  DocCharRecord& c = n.t.story.chars[0];
  const DocTableRow model = c.rowLayouts[1];
  n.t.Row(0, 255);
  for (int32_t level = 2; level <= 255; ++level) n.t.story.chars[0].rowLayouts[level - 1] = model;
  for (int i = 0; i < 9; ++i) n.t.story.chars[i].tableDepth = 255;
  const int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  EXPECT_EQ(DocTable_DrawTable(&page.ctx, &n.t.story, &n.t.story.chars[0].rowLayouts[0], 1, 0), 1);
  EXPECT_EQ(TableCalls::Get().paragraphs.size(), 4u) << "the innermost cell's three lines, then the outer cell's";
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before);
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &n.t.story, 0, n.t.story.charCount, 1, 50, 0), 5);
  EXPECT_EQ(n.t.story.chars[6].rowLayoutCount, 255);
  EXPECT_EQ(n.t.story.chars[6].rowLayouts[254].cells[0].firstChar, 6);
}

// A row that moves whole refreshes the merged heights of the row above.
TEST(DocTableSplit, MovingRowRefreshesTheMergeAbove) {
  TablePage page;
  TableStory t;
  t.Para();
  t.Line(20, 3, 0);        // 0-2: text
  t.Line(20, 3, 1, 0x07);  // 3-5: first row
  const int32_t end0 = t.Char(0x07, 1, kDocCharCellMark);
  t.Line(30, 3, 1, 0x07);  // 7-9: second row
  const int32_t end1 = t.Char(0x07, 1, kDocCharCellMark);
  t.Build();
  DocTableRow* first = t.Row(3, 1);
  first->firstChar = 3;
  first->lastChar = end0;
  first->cellCount = 1;
  first->firstRow = 1;
  SetCell(&first->cells[0], 3, 6, 20);
  first->cells[0].verticalMerge = kDocMergeStarts;
  first->computedHeight = first->computedHeightFine = 20;
  DocTableRow* second = t.Row(7, 1);
  second->firstChar = 7;
  second->lastChar = end1;
  second->cellCount = 1;
  second->previousRow = 3;
  SetCell(&second->cells[0], 7, 10, 30);
  second->computedHeight = second->computedHeightFine = 30;
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 7, t.story.charCount, 1, 45, 25), 6);
  EXPECT_DOUBLE_EQ(t.story.chars[3].rowLayouts[0].cells[0].mergedHeight, 20);
  EXPECT_EQ(t.story.chars[3].rowLayouts[0].cells[0].mergeDone, 1);
}

// A row whose lines all fit, only the space after its last paragraph
// running over the page, is not split: no empty continuation opens the next page.
TEST(DocTableSplit, OverflowOfSpaceAfterAloneLeavesNothingToContinue) {
  TablePage page;
  TableStory t;
  t.Para(0, 96);  // 10 pixels after
  t.Line(20, 3, 1, 0x0D);
  const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
  t.Build();
  DocTableRow* r = t.Row(0, 1);
  r->lastChar = end;
  r->cellCount = 1;
  SetCell(&r->cells[0], 0, end + 1, 30);
  r->computedHeight = r->computedHeightFine = 30;
  EXPECT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, t.story.charCount, 1, 35, 10), -1) << "moves whole";
  for (int32_t k = 1; k < t.story.charCount; ++k) EXPECT_EQ(t.story.chars[k].rowLayouts, nullptr) << k;
  EXPECT_DOUBLE_EQ(t.story.chars[0].rowLayouts[0].computedHeight, 30);
}

// Two cells each longer than two pages: every page keeps lines of both, the
// continuation starts after the last line kept in either, and cells that
// resume before the continuation's own character split again.
TEST(DocTableSplit, ContinuationsSplitAgainInEveryCell) {
  TablePage page;
  TableStory t;
  t.Para();
  for (int i = 0; i < 6; ++i) t.Line(20, 3, 1, i == 5 ? 0x07 : 0);  // 0-17
  t.Para();
  for (int i = 0; i < 6; ++i) t.Line(20, 3, 1, i == 5 ? 0x07 : 0);  // 18-35
  const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
  t.Build();
  TwoCells(t, end, 18, 36, 120, 120);
  // Two lines a page: 0-5 and 18-23, then 6-11 and 24-29, then the rest.
  const int32_t kept[] = {23, 29};
  int32_t at = 0;
  for (int32_t page2 = 0; page2 < 2; ++page2) {
    SCOPED_TRACE(page2);
    ASSERT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, at, t.story.charCount, 1, 45, 5), kept[page2]);
    const DocTableRow& here = t.story.chars[at].rowLayouts[0];
    EXPECT_DOUBLE_EQ(here.computedHeight, 40);
    EXPECT_EQ(here.cells[0].endChar, 6 * page2 + 6);
    EXPECT_EQ(here.cells[1].endChar, 18 + 6 * page2 + 6);
    at = kept[page2] + 1;
    ASSERT_NE(t.story.chars[at].rowLayouts, nullptr);
    const DocTableRow& rest = t.story.chars[at].rowLayouts[0];
    EXPECT_EQ(rest.cells[0].firstChar, 6 * page2 + 6);
    EXPECT_EQ(rest.cells[1].firstChar, 18 + 6 * page2 + 6);
    EXPECT_DOUBLE_EQ(rest.computedHeight, 80 - 40 * page2);
  }
  // The last continuation fits whole.
  EXPECT_DOUBLE_EQ(t.story.chars[at].rowLayouts[0].computedHeight, 40);
}

// A continuation keeps the row's cell margins above and below its lines.
TEST(DocTableSplit, SplitRowsKeepTheCellMargins) {
  TablePage page;
  TwoCellRow row(3, 20);
  DocTableRow* r = row.Row();
  r->cellMargins[1] = r->cellMargins[3] = 48;  // 5 pixels each
  r->computedHeight = r->computedHeightFine = 70;
  ASSERT_EQ(DocTable_LayoutRows(&page.ctx, &row.t.story, 0, row.t.story.charCount, 1, 55, 10), 5);
  EXPECT_DOUBLE_EQ(row.Row()->computedHeight, 50);
  EXPECT_DOUBLE_EQ(row.t.story.chars[6].rowLayouts[0].computedHeight, 30);
}

}  // namespace

// Rows of more cells than the record holds in itself keep the rest in a
// block of their own: counts held to 0..63, new cells zeroed, indexes past
// the cells reading a zeroed spare, and copies owning their cells.
TEST(DocTableRowCells, CountsCopiesAndIndexesPastTheCells) {
  DocTableRow row{};
  const struct { int32_t asked, kept; } counts[] = {{-5, 0}, {3, 3}, {9, 9}, {255, kDocMaxRowCells}, {10, 10}};
  for (const auto& c : counts) {
    ASSERT_EQ(DocTableRow_SetCellCount(&row, c.asked), 1);
    EXPECT_EQ(row.cellCount, c.kept);
    EXPECT_GE(row.cells.Capacity(), c.kept);
    EXPECT_EQ(DocTableRow_CellCount(&row), c.kept);
  }
  for (int32_t i = 0; i < kDocMaxRowCells; ++i) EXPECT_EQ(row.cells[i].width, 0) << i;
  for (int32_t i = 0; i < 10; ++i) row.cells[i].width = 100 + i;
  row.cells[kDocMaxRowCells].width = 7;  // past the cells: lands on the spare
  row.cells[-1].width = 7;
  EXPECT_EQ(row.cells[kDocMaxRowCells].width, 0);
  EXPECT_EQ(row.cells[9].width, 109);

  DocTableRow copy{};
  ASSERT_EQ(DocTableRow_Copy(&copy, &row), 1);
  EXPECT_NE(copy.cells.overflow, row.cells.overflow);
  copy.cells[8].width = 1;
  EXPECT_EQ(row.cells[8].width, 108) << "the copy's cells are its own";
  ASSERT_EQ(DocTableRow_Copy(&copy, &row), 1);  // into a record with cells: reused, not leaked
  EXPECT_EQ(copy.cells[8].width, 108);
  DocTableRow alias;  // a byte copy shares the block until copied properly
  std::memcpy(&alias, &row, sizeof alias);
  ASSERT_EQ(DocTableRow_Copy(&alias, &row), 1);
  EXPECT_NE(alias.cells.overflow, row.cells.overflow);
  EXPECT_EQ(alias.cells[9].width, 109);
  DocTableRow_FreeCells(&alias);
  DocTableRow few{};
  ASSERT_EQ(DocTableRow_SetCellCount(&few, 2), 1);
  ASSERT_EQ(DocTableRow_Copy(&copy, &few), 1);  // a copy of fewer cells lets the block go
  EXPECT_EQ(copy.cells.overflow, nullptr);
  EXPECT_EQ(copy.cells.Capacity(), kDocInlineRowCells);
  DocTableRow_FreeCells(&copy);
  DocTableRow_FreeCells(&row);
  EXPECT_EQ(DocTableRow_CellCount(&row), kDocInlineRowCells) << "a count beyond the cells had is held to them";
}

// A row of nine cells split twice at the same place (a second pagination):
// the continuation owns its cells, and planting it again frees the first.
TEST(DocTableRowCells, SplitRowsOfManyCellsOwnTheirContinuationCells) {
  const int32_t kCells = 9;
  TableStory t;
  for (int32_t c = 0; c < kCells; ++c) {
    t.Para();
    for (int32_t i = 0; i < 3; ++i) t.Line(20, 3, 1, i == 2 ? 0x07 : 0);
  }
  const int32_t end = t.Char(0x07, 1, kDocCharCellMark);
  t.Para();
  t.Line(20, 3, 0);
  t.Build();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    DocTableRow* r = t.Row(0, 1);
    ASSERT_EQ(DocTableRow_SetCellCount(r, kCells), 1);
    r->lastChar = end;
    r->firstRow = r->lastRow = 1;
    for (int32_t c = 0; c < kCells; ++c) SetCell(&r->cells[c], 9 * c, 9 * c + 9, 60);
    r->computedHeight = r->computedHeightFine = 60;
    TablePage page;
    // Two lines of each cell fit; the continuation follows the last line kept.
    const int32_t kept = 9 * (kCells - 1) + 5;
    ASSERT_EQ(DocTable_LayoutRows(&page.ctx, &t.story, 0, t.story.charCount, 1, 55, 10), kept);
    const DocTableRow* here = &t.story.chars[0].rowLayouts[0];
    EXPECT_EQ(here->cells[kCells - 1].endChar, kept + 1);
    ASSERT_NE(t.story.chars[kept + 1].rowLayouts, nullptr);
    const DocTableRow& rest = t.story.chars[kept + 1].rowLayouts[0];
    EXPECT_EQ(rest.cellCount, kCells);
    EXPECT_NE(rest.cells.overflow, here->cells.overflow);
    for (int32_t c = 0; c < kCells; ++c) {
      EXPECT_EQ(rest.cells[c].firstChar, 9 * c + 6) << c;
      EXPECT_EQ(rest.cells[c].continued, 1) << c;
      EXPECT_DOUBLE_EQ(rest.cells[c].contentHeight, 20) << c;
    }
  }
}
