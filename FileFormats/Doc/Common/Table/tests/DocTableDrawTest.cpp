// Drawing rows: border allowances of first, inner and last rows, shading of
// merged groups, clipping of exact heights and at the page limit, nested
// tables placed by their justification, trailing spaces of centred lines,
// list labels, and a status callback that stops the row.
#include <cmath>

#include "DocList.h"
#include "DocText.h"
#include "TableHarness.h"

namespace {

// A row at character 0 of `cells` cells of one 20-pixel line each, 150
// pixels wide, drawn at x 50 and y 100.
struct DrawnRow {
  TableStory t;
  TablePage page;
  explicit DrawnRow(int32_t cells = 2, uint8_t justification = 0) {
    for (int32_t i = 0; i < cells; ++i) {
      t.Para(0, 0, 0, justification);
      t.Line(20, 4, 1, 0x07);
    }
    t.Char(0x07, 1, kDocCharCellMark);
    t.Build();
    DocTableRow* r = Row();
    r->lastChar = cells * 4;
    EXPECT_EQ(DocTableRow_SetCellCount(r, cells), 1);
    r->firstRow = r->lastRow = 1;
    for (int32_t i = 0; i < cells; ++i) {
      SetCell(&r->cells[i], i * 4, i * 4 + 4, 20);
      r->cells[i].columnLeft.firstBoundary = 1440 * i;
    }
    r->computedHeight = r->computedHeightFine = 20;
    page.ctx.cellBaseX = 50;
    page.ctx.penY = 100;
  }
  DocTableRow* Row() {
    if (!t.story.chars[0].rowLayouts) return t.Row(0, 1);
    return &t.story.chars[0].rowLayouts[0];
  }
  int32_t Draw(double* drawnHeight = nullptr) { return DocTable_DrawTable(&page.ctx, &t.story, Row(), 1, 7, drawnHeight); }
};

DocBorderRecord Line(double width) {
  DocBorderRecord b{};
  b.style = 1;
  b.pixels = width;
  return b;
}

TEST(DocTableDraw, BorderAllowancesOfFirstInnerAndLastRows) {
  struct Case {
    bool first, last;
    uint8_t topStyle;
    double top, bottom;
    double y0, height;
  } cases[] = {
      {true, false, 1, 4, 6, 104, 20 + 4 + 3},
      {false, false, 1, 4, 6, 100, 20 + 2 + 3},
      {false, true, 1, 4, 6, 100, 20 + 2 + 6},
      {true, true, 1, 4, 6, 104, 20 + 4 + 6},
      {true, true, 1, 0, 6, 101, 20 + 1 + 6},    // a present border of width 0 counts 1
      {true, true, 255, 4, 6, 100, 20 + 0 + 6},  // a missing one nothing
  };
  for (const Case& c : cases) {
    DrawnRow d;
    DocTableRow* r = d.Row();
    r->firstRow = c.first;
    r->lastRow = c.last;
    r->topBorder.style = c.topStyle;
    r->topBorderWidth = c.top;
    r->bottomBorder.style = 1;
    r->bottomBorderWidth = c.bottom;
    r->tableBorders[0] = Line(2);
    ASSERT_EQ(d.Draw(), 1);
    const auto& calls = TableCalls::Get().paragraphs;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_DOUBLE_EQ(calls[0].y, c.y0) << c.first << c.last << c.top;
    EXPECT_DOUBLE_EQ(calls[1].y, c.y0);
    EXPECT_EQ(calls[0].kind, kDocTargetCell);
    EXPECT_DOUBLE_EQ(calls[1].cellX, 50 + 150);
    EXPECT_DOUBLE_EQ(r->computedHeightFine, c.height) << c.first << c.last << c.top;
    // Given a place for the height drawn (a page's drawing), the row keeps its own.
    r->computedHeightFine = 20;
    double drawn = 0;
    TableCalls::Get().paragraphs.clear();
    ASSERT_EQ(d.Draw(&drawn), 1);
    EXPECT_DOUBLE_EQ(drawn, c.height) << c.first << c.last << c.top;
    EXPECT_DOUBLE_EQ(r->computedHeightFine, 20);
    // The first row's cells draw the table's top border along y0.
    bool topLine = false;
    for (const auto& l : d.page.engine.lines)
      if (l.y1 == l.y2 && std::fabs(l.y1 - c.y0) < 1.5 && l.x1 != l.x2) topLine = true;
    EXPECT_EQ(topLine, c.first) << c.first << c.last;
  }
}

// The TC flags keep all 16 bits: alignment 2 (bit 8) is bottom, not top.
TEST(DocTableDraw, VerticalAlignmentPlacesTheFirstLine) {
  struct Case {
    uint16_t flags;
    double y;
  } cases[] = {{0x0100, 100 + 40 - 25 - 5}, {0x0080, 100 + 7.5}, {0x0000, 100}};
  for (const Case& c : cases) {
    DrawnRow d(1);
    DocTableRow* r = d.Row();
    r->computedHeight = r->computedHeightFine = 40;
    r->cellMargins[3] = 48;
    r->cells[0].contentHeight = r->cells[0].contentHeightFine = 25;
    r->cells[0].flags = c.flags;
    ASSERT_EQ(d.Draw(), 1);
    ASSERT_EQ(TableCalls::Get().paragraphs.size(), 1u);
    EXPECT_DOUBLE_EQ(TableCalls::Get().paragraphs[0].y, c.y) << std::hex << c.flags;
  }
}

TEST(DocTableDraw, ContinuationRowsStartAtTheirFirstCellToDraw) {
  DrawnRow d(3);
  d.Row()->firstCellToDraw = 2;
  ASSERT_EQ(d.Draw(), 1);
  ASSERT_EQ(TableCalls::Get().paragraphs.size(), 1u);
  EXPECT_EQ(TableCalls::Get().paragraphs[0].first, 8);
}

TEST(DocTableDraw, ShadingCoversTheMergedGroupOnItsFirstCellOnly) {
  DrawnRow d(3);
  DocTableRow* r = d.Row();
  r->lastRow = 0;
  r->bottomBorder.style = 1;
  r->bottomBorderWidth = 4;  // half of it counts below an inner row
  for (int i = 0; i < 3; ++i) {
    r->cells[i].shaded = 1;
    r->cells[i].shadingColour = 0xFF0000F0u + uint32_t(i);
  }
  r->cells[0].flags = 3 << 5;  // first of a vertical merge
  r->cells[0].verticalMerge = kDocMergeStarts;
  r->cells[0].mergedHeight = 60;
  r->cells[1].flags = 1 << 5;  // merged below it: not shaded
  r->cells[1].verticalMerge = kDocMergeContinues;
  ASSERT_EQ(d.Draw(), 1);
  // The fills are the page text's: solid brushes of the cells' colours.
  const auto& rects = d.page.engine.rects;
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_DOUBLE_EQ(rects[0].height, 60);
  EXPECT_DOUBLE_EQ(rects[0].width, 150);
  EXPECT_DOUBLE_EQ(rects[0].y, 100);
  EXPECT_DOUBLE_EQ(rects[1].height, 20 + 2);
  EXPECT_DOUBLE_EQ(rects[1].y, 100);
  EXPECT_EQ(d.page.engine.With("brush fff00000").size(), 1u);
  EXPECT_EQ(d.page.engine.With("brush fff10000").size(), 0u);
  EXPECT_EQ(d.page.engine.With("brush fff20000").size(), 1u);
  EXPECT_EQ(d.page.ctx.cellShading, 0u) << "cleared after the row";
  // A group running on below the page's limit is shaded down to the limit.
  d.page.engine.rects.clear();
  d.page.ctx.bottomLimit = 130;
  d.page.ctx.penY = 100;
  r->computedHeightFine = 20;
  ASSERT_EQ(d.Draw(), 1);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_DOUBLE_EQ(rects[0].height, 30);
  EXPECT_DOUBLE_EQ(rects[1].height, 22);
}

TEST(DocTableDraw, ClipsExactHeightsAndAtThePageLimit) {
  {
    // Exact height 15 under three lines: clipped, lines below it not drawn.
    TableStory t;
    t.Para();
    t.Line(20);
    t.Line(20);
    t.Line(20, 4, 1, 0x07);
    t.Char(0x07, 1, kDocCharCellMark);
    t.Build();
    TablePage page;
    page.ctx.penY = 100;
    DocTableRow* r = t.Row(0, 1);
    r->cellCount = 1;
    SetCell(&r->cells[0], 0, 10, 60);
    r->computedHeight = r->computedHeightFine = 60;
    r->specifiedHeight = r->specifiedHeight2 = -15;
    ASSERT_EQ(DocTable_DrawTable(&page.ctx, &t.story, r, 1, 0), 1);
    ASSERT_EQ(page.engine.clips.size(), 1u);
    EXPECT_DOUBLE_EQ(page.engine.clips[0].y, 100);
    EXPECT_DOUBLE_EQ(page.engine.clips[0].height, 15);
    EXPECT_DOUBLE_EQ(page.engine.clips[0].width, 12240 / 9.6);
    EXPECT_EQ(page.engine.resets, 1);
    EXPECT_EQ(TableCalls::Get().paragraphs.size(), 1u) << "the second line starts below the row";
    EXPECT_DOUBLE_EQ(r->computedHeightFine, 15);
  }
  {
    // A row crossing the page limit: clipped there, its borders end there.
    DrawnRow d(1);
    d.page.ctx.bottomLimit = 110;
    d.Row()->tableBorders[2] = Line(1);
    ASSERT_EQ(d.Draw(), 1);
    ASSERT_EQ(d.page.engine.clips.size(), 1u);
    EXPECT_DOUBLE_EQ(d.page.engine.clips[0].height, 10);
    double lowest = 0;
    for (const auto& l : d.page.engine.lines) lowest = std::max(lowest, std::max(l.y1, l.y2));
    EXPECT_NEAR(lowest, 110, 1.5);
  }
  {
    DrawnRow d(1);
    d.page.ctx.bottomLimit = 400;
    ASSERT_EQ(d.Draw(), 1);
    EXPECT_TRUE(d.page.engine.clips.empty());
  }
}

// An outer cell 300 pixels wide holding a nested row 100 pixels wide, then
// a line of its own.
struct NestedDraw {
  TableStory t;
  TablePage page;
  explicit NestedDraw(uint8_t justification) {
    t.Para();
    t.Line(20, 3, 2, 0x07);                 // 0-2: the nested cell
    t.Char(0x07, 2, kDocCharInnerCellEnd);  // 3
    t.Para();
    t.Line(20, 3, 1, 0x07);  // 4-6
    t.Char(0x07, 1, kDocCharCellMark);
    t.Build();
    DocTableRow* outer = t.Row(0, 1);
    outer->cellCount = 1;
    outer->cellMargins[0] = 96;  // 10 pixels
    SetCell(&outer->cells[0], 0, 7, 40, 2880);
    outer->computedHeight = outer->computedHeightFine = 40;
    DocTableRow* nested = t.Row(0, 2);
    // Six cells, five of them empty: the drawing copies past the record's own cells.
    EXPECT_EQ(DocTableRow_SetCellCount(nested, 6), 1);
    nested->lastChar = 3;
    nested->alignment = justification;
    SetCell(&nested->cells[0], 0, 3, 20, 960);
    nested->computedHeight = nested->computedHeightFine = 20;
    page.ctx.cellBaseX = 50;
    page.ctx.penY = 100;
  }
};

TEST(DocTableDraw, NestedTablesAreCentredOrRightAligned) {
  struct Case {
    uint8_t justification;
    double x;
  } cases[] = {{0, 60}, {1, 60 + 100}, {2, 60 + 200}};
  for (const Case& c : cases) {
    NestedDraw n(c.justification);
    ASSERT_EQ(DocTable_DrawTable(&n.page.ctx, &n.t.story, &n.t.story.chars[0].rowLayouts[0], 1, 0), 1);
    const auto& calls = TableCalls::Get().paragraphs;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 0);
    EXPECT_DOUBLE_EQ(calls[0].cellX, c.x) << int(c.justification);
    EXPECT_DOUBLE_EQ(calls[0].y, 100);
    EXPECT_EQ(calls[1].first, 4);
    EXPECT_DOUBLE_EQ(calls[1].cellX, 50);
    EXPECT_DOUBLE_EQ(calls[1].y, 120) << "below the nested row";
    EXPECT_DOUBLE_EQ(n.t.story.chars[0].rowLayouts[1].computedHeightFine, 20) << "the nested record kept";
    EXPECT_DOUBLE_EQ(n.page.ctx.cellBaseX, 50);
  }
}

// The bound on nested rows holds per outermost row: a long document's many
// nested tables, drawn one row after another, are each still drawn.
TEST(DocTableDraw, NestedRowBoundStartsAfreshWithEveryOuterRow) {
  NestedDraw n(0);
  DocTableRow* outer = &n.t.story.chars[0].rowLayouts[0];
  for (int i = 0; i < 1001; ++i) {
    n.page.ctx.penY = 100;
    ASSERT_EQ(DocTable_DrawTable(&n.page.ctx, &n.t.story, outer, 1, 0), 1);
  }
  TableCalls::Get().Clear();
  n.page.ctx.penY = 100;
  ASSERT_EQ(DocTable_DrawTable(&n.page.ctx, &n.t.story, outer, 1, 0), 1);
  const auto& calls = TableCalls::Get().paragraphs;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 0) << "the nested row was left undrawn";
  EXPECT_DOUBLE_EQ(calls[1].y, 120);
}

TEST(DocTableDraw, CentredLinesDropTwoOrMoreTrailingSpaces) {
  struct Case {
    int32_t spaces;
    double width;
  } cases[] = {{0, 30}, {1, 40}, {2, 30}, {3, 30}};
  for (const Case& c : cases) {
    TablePage page;
    // "aaa" then the spaces, the cell mark last.
    TableStory t;
    t.Para(0, 0, 0, 1);
    const int32_t n = 3 + c.spaces + 1;
    t.Line(20, n, 1, 0x07, 10);
    for (int32_t i = 0; i < c.spaces; ++i) t.At(3 + i).ch = 0x20;
    t.Char(0x07, 1, kDocCharCellMark);
    t.Build();
    DocTableRow* r = t.Row(0, 1);
    r->cellCount = 1;
    SetCell(&r->cells[0], 0, n, 20);
    r->computedHeight = r->computedHeightFine = 20;
    ASSERT_EQ(DocTable_DrawTable(&page.ctx, &t.story, r, 1, 0), 1);
    ASSERT_EQ(TableCalls::Get().paragraphs.size(), 1u);
    EXPECT_DOUBLE_EQ(TableCalls::Get().paragraphs[0].widths[3], c.width) << c.spaces;
  }
}

TEST(DocTableDraw, ListLabelsCountIntoTheLineAndIndentIt) {
  DrawnRow d(1);
  DocListLabel label{};
  label.numberFormat = kDocNfcNone;  // the label is a space
  std::strcpy(label.run.fontDesc.faceName, "DejaVu Sans");
  label.run.size = 24;
  d.t.story.chars[0].listParagraph = 1;
  DocCharExtra labelExtra{};
  labelExtra.listLabel = &label;
  d.t.story.chars[0].extra = &labelExtra;
  d.t.story.chars[0].paragraphStart = 1;
  const int32_t width = DocList_DrawNumber(&d.page.ctx, nullptr, &d.t.story, 0, 0, kDocPlaceCell, 0);
  EXPECT_GT(width, 0);
  d.page.ctx.currentX = 0;
  ASSERT_EQ(d.Draw(), 1);
  ASSERT_EQ(TableCalls::Get().paragraphs.size(), 1u);
  EXPECT_DOUBLE_EQ(TableCalls::Get().paragraphs[0].widths[3], 30 + width) << "the label's width counts";
  EXPECT_DOUBLE_EQ(d.page.ctx.listIndent, width);
}

int32_t StopAfterFirstCell(int32_t, void* user) {
  int* seen = static_cast<int*>(user);
  return ++*seen >= 2 ? VK_ERR_USER_ABORT : 1;
}

TEST(DocTableDraw, StatusCallbackStopsTheRowAfterACell) {
  DrawnRow d(3);
  int seen = 0;
  d.page.status.Callback = StopAfterFirstCell;
  d.page.status.UserData = &seen;
  d.Row()->cells[1].shaded = 1;
  d.Row()->cells[1].shadingColour = 0xFF00FF00u;
  const int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  EXPECT_EQ(d.Draw(), VK_ERR_USER_ABORT);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(TableCalls::Get().paragraphs.size(), 2u) << "the third cell is not drawn";
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before) << "table, row and cells freed";
  EXPECT_EQ(d.page.ctx.cellShading, 0u);
  // A failing line drawing ends the row the same way.
  DrawnRow e(2);
  TableCalls::Get().paragraphStatus = -9;
  EXPECT_EQ(e.Draw(), -9);
  EXPECT_EQ(TableCalls::Get().paragraphs.size(), 1u);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), before);
}

TEST(DocTableDraw, RotatedCellsTurnTheEngineAndTurnItBack) {
  DrawnRow d(1);
  d.Row()->cells[0].flags = 3 << 2;
  d.Row()->specifiedHeight = d.Row()->specifiedHeight2 = 40;
  ASSERT_EQ(d.Draw(), 1);
  ASSERT_EQ(d.page.engine.transforms.size(), 2u);
  EXPECT_NEAR(d.page.engine.transforms[0].m12, -1, 1e-9);
  EXPECT_NEAR(d.page.engine.transforms[1].m12, 0, 1e-9);
  EXPECT_DOUBLE_EQ(TableCalls::Get().paragraphs[0].widths[0], 40) << "the line runs along the row height";
  EXPECT_DOUBLE_EQ(d.page.ctx.cellBaseX, 50);
}

TEST(DocTableDraw, BadArguments) {
  DrawnRow d(1);
  EXPECT_EQ(DocTable_DrawTable(nullptr, &d.t.story, d.Row(), 1, 0), VK_ERR_NULL_POINTER);
  EXPECT_EQ(DocTable_DrawTable(&d.page.ctx, &d.t.story, nullptr, 1, 0), VK_ERR_NULL_POINTER);
  d.page.ctx.engine = nullptr;
  EXPECT_EQ(d.Draw(), VK_ERR_NULL_POINTER);
}

}  // namespace
