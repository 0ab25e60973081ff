// Border line styles, shading colours, cell borders, tab leaders, cell ends
// and cell widths, and the heights of table rows with vertical merges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CpsPropLayout.h"
#include "PropPars.h"
#include "Read.h"
#include "vkfil.h"

namespace {

TEST(DocBorderStyles, TableOfBorderTypes) {
  const struct { uint8_t type; int32_t style; } cases[] = {
      {0, 5}, {1, 0}, {3, 7}, {6, 2}, {7, 1}, {8, 3}, {10, 8}, {13, 11}, {20, 18}, {22, 0}, {23, 24},
      {24, 20}, {27, 23}, {28, 0}, {30, 0}, {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(Doc_BorderLineStyle(c.type), c.style) << int(c.type);
}

TEST(DocShadingColour, PatternsScaleTheBackColour) {
  DocShading s{};
  s.present = 1;
  s.back = 0x00FFFFFF;
  s.fore = 0x000000FF;
  s.pattern = 5;  // 25 %
  EXPECT_EQ(CpsProp_ShadingColor(&s), 0xFFBFBFBFu);
  s.pattern = 1;
  s.back = 0x00336699;
  EXPECT_EQ(CpsProp_ShadingColor(&s), 0xFF336699u);
  s.pattern = 13;
  s.back = 0x00FFFFFF;
  EXPECT_EQ(CpsProp_ShadingColor(&s), 0xFF191919u);
  s.pattern = 14;
  EXPECT_EQ(CpsProp_ShadingColor(&s), 0xFFFFFFFFu);
}

TEST(DocBorderStyles, SameBordersComparesAllFourSides) {
  DocBorderSpec a[4] = {}, b[4] = {};
  for (int i = 0; i < 4; ++i) a[i] = b[i] = DocBorderSpec{1, 2.0, 0xFF0000FF, 4, 0, 0};
  EXPECT_EQ(Doc_SameBorders(a, b), 1);
  b[2].space = 9;  // spacing is not compared
  EXPECT_EQ(Doc_SameBorders(a, b), 1);
  b[3].width = 3.0;
  EXPECT_EQ(Doc_SameBorders(a, b), 0);
  b[3] = a[3];
  b[0].colour = 0xFF00FF00;
  EXPECT_EQ(Doc_SameBorders(a, b), 0);
}

TEST(DocCellBorders, EightByteBrcBrc80AndOverride) {
  DocTap tap{};
  int16_t centres[3] = {-108, 1000, 2000};
  tap.defTable.itcMac = 2;
  tap.defTable.rgdxaCenter = centres;
  const uint8_t brc[8] = {0x10, 0x20, 0x30, 0x00, 12, 3, 0, 0};
  DocBorderRecord r{};
  EXPECT_EQ(CpsProp_DecodeCellBorder(nullptr, &r, &tap, brc, nullptr, nullptr), 1);
  EXPECT_EQ(r.firstBoundary, -108);
  EXPECT_EQ(r.style, 3);
  EXPECT_EQ(r.points, 1);
  EXPECT_DOUBLE_EQ(r.pixels, 12 * 0.125 * 150 / 72);
  EXPECT_EQ(r.colour & 0xFFFFFF, 0x302010u);
  EXPECT_EQ(r.automatic, 0);

  const uint8_t brc80[4] = {16, 1, 6, 0};  // ico 6: red
  EXPECT_EQ(CpsProp_DecodeCellBorder(nullptr, &r, &tap, nullptr, brc80, nullptr), 1);
  EXPECT_EQ(r.style, 1);
  EXPECT_EQ(r.points, 2);
  EXPECT_EQ(r.colour, 0xFF0000FFu);
  EXPECT_EQ(r.automatic, 0);

  const uint8_t override[4] = {0x00, 0x80, 0x00, 0x00};
  EXPECT_EQ(CpsProp_DecodeCellBorder(nullptr, &r, &tap, nullptr, nullptr, override), 1);
  EXPECT_EQ(r.style, 0);
  EXPECT_EQ(r.colour & 0xFFFFFF, 0x008000u);
  EXPECT_EQ(CpsProp_DecodeCellBorder(nullptr, &r, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(r.style, 255);
  EXPECT_EQ(r.points, 1);
  EXPECT_EQ(r.colour, 0xFF000000u);
}

TEST(DocCellBorders, CellCountIsHeldToTheRowRecord) {
  DocTap tap{};
  tap.defTable.itcMac = 5;
  EXPECT_EQ(CpsProp_RowCellCount(&tap), 5);
  tap.defTable.itcMac = 255;
  EXPECT_EQ(CpsProp_RowCellCount(&tap), kDocMaxRowCells);
  EXPECT_EQ(CpsProp_RowCellCount(nullptr), 0);
}

TEST(DocCellBorders, DocumentCoreBorders) {
  DocCoreBorder core{};
  core.reserved = 77;
  DocBorderRecord b{0, 3, 0, 0, 0xFF112233u, 0};
  EXPECT_EQ(CpsProp_ToDocCoreBorder(&core, &b), 1);
  EXPECT_EQ(core.present, 1);
  EXPECT_EQ(core.style, 7);
  EXPECT_EQ(core.colour, 0xFF112233u);
  EXPECT_EQ(core.width, 1.0);  // at least one point
  EXPECT_EQ(core.reserved, 0);
  b.style = 0;  // leaves the record unchanged
  EXPECT_EQ(CpsProp_ToDocCoreBorder(&core, &b), 1);
  EXPECT_EQ(core.present, 1);
  b.style = 255;
  b.points = 4;
  EXPECT_EQ(CpsProp_ToDocCoreBorder(&core, &b), 1);
  EXPECT_EQ(core.present, 0);
  EXPECT_EQ(core.style, 0);
  EXPECT_EQ(core.width, 4.0);
  DocCoreBorder fresh{};
  EXPECT_EQ(CpsProp_ToDocCoreBorder(&fresh, &b), 1);  // absent stays absent
  EXPECT_EQ(fresh.present, 0);
  EXPECT_EQ(fresh.width, 0.0);
}

TEST(DocTabLeaders, CopiesFillUpToNotBeyondTheStop) {
  // A dotted leader of 5 units from 100 to a stop at 3 inches (450 at 150 dpi).
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 450, 5), 70);
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 452, 5), 70);
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 450, 7), 50);
  // Narrower than one unit or zero (a face without the character): none.
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 450, 0.6), 0);
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 450, 0), 0);
  EXPECT_EQ(CpsProp_LeaderCopyCount(100, 450, -3), 0);
  EXPECT_EQ(CpsProp_LeaderCopyCount(450, 100, 5), 0);
  EXPECT_EQ(CpsProp_LeaderShouldGrow(100, 7), 1);   // 100 % 7 = 2
  EXPECT_EQ(CpsProp_LeaderShouldGrow(100, 11), 0);  // 100 % 11 = 1
  EXPECT_EQ(CpsProp_LeaderShouldGrow(100, 0.5), 0);
  EXPECT_EQ(CpsProp_LeaderShouldGrow(100, 0), 0);
  EXPECT_EQ(CpsProp_LeaderShouldGrow(5, 7), 0);
}

// A story of rows: each row has `cells` cell marks then a row mark.
struct Table {
  DocStory story{};
  std::vector<std::unique_ptr<DocTableRowLayout>> layouts;
  std::vector<int32_t> firsts;
  Table(int32_t rows, int32_t cells) {
    const int32_t per = cells + 1;
    EXPECT_EQ(DocStory_Allocate(&story, rows * per, 0, 0), 1);
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t first = r * per;
      firsts.push_back(first);
      layouts.emplace_back(new DocTableRowLayout{});
      DocTableRowLayout* row = layouts.back().get();
      EXPECT_EQ(DocTableRow_SetCellCount(row, cells), 1);
      for (int32_t c = 0; c < cells; ++c) {
        row->cells[c].columnLeft.firstBoundary = c * 1000;
        row->cells[c].textWidth = 1000;
        story.chars[first + c].kind = kDocCharCellMark;
        story.chars[first + c].tableDepth = 1;
      }
      story.chars[first].rowStart = 1;
      story.chars[first].rowLayouts = row;
      story.chars[first].rowLayoutCount = 1;
    }
  }
  ~Table() {
    for (auto& row : layouts) DocTableRow_FreeCells(row.get());
    DocStory_Free(&story);
  }
  DocTableRowLayout& Row(int32_t r) { return *layouts[r]; }
  void Content(int32_t r, int32_t c, double h) { Row(r).cells[c].contentHeight = Row(r).cells[c].contentHeightFine = h; }
  void Specified(int32_t r, double h) { Row(r).specifiedHeight = Row(r).specifiedHeight2 = h; }
};

// The cells' top and bottom margins and spacing (25 pixels) lie inside a
// stated height and add to the content otherwise.
TEST(DocTableRows, HeightRules) {
  const struct { double specified, content, expected; } cases[] = {
      {-31.25, 60, 31.25},  // exact 300 twips, three lines
      {31.25, 20, 45},      // at least, one line: 20 + 25 passes 31.25
      {62.5, 20, 62.5},     // at least 600 twips, one line: the stated height
      {31.25, 80, 105},     // at least, four lines
      {0, 42, 67},          // automatic
  };
  for (const auto& c : cases) {
    Table t(1, 2);
    t.Specified(0, c.specified);
    t.Content(0, 0, c.content);
    t.Content(0, 1, c.content / 2);
    t.Row(0).cellMargins[1] = 96;   // top: 10 px
    t.Row(0).cellMargins[3] = 48;   // bottom: 5 px
    t.Row(0).cellSpacing[1] = 96;   // 10 px
    t.Row(0).cellMargins[0] = 999;  // horizontal margins do not count
    DocReader reader;
    EXPECT_EQ(CpsProp_RowHeights(&reader, &t.story, 0, 1, 1), 1);
    EXPECT_DOUBLE_EQ(t.Row(0).computedHeight, c.expected) << c.specified << " " << c.content;
    EXPECT_EQ(t.Row(0).firstRow, 1);
    EXPECT_EQ(t.Row(0).lastRow, 1);
    CpsProp_FreeRowCache(&reader);
  }
}

TEST(DocTableRows, MergeOverThreeRows) {
  for (bool incremental : {false, true}) {
    Table t(3, 2);
    for (int r = 0; r < 3; ++r) t.Content(r, 1, 40);
    t.Content(0, 0, 200);
    t.Row(0).cells[0].flags = 3 << 5;
    t.Row(1).cells[0].flags = 1 << 5;
    t.Row(2).cells[0].flags = 1 << 5;
    DocReader reader;
    if (incremental) {
      for (int n = 1; n <= 3; ++n) ASSERT_EQ(CpsProp_RowHeights(&reader, &t.story, t.firsts[n - 1], n, 1), 1);
    } else {
      ASSERT_EQ(CpsProp_RowHeights(&reader, &t.story, t.firsts[2], 3, 1), 1);
    }
    EXPECT_DOUBLE_EQ(t.Row(0).computedHeight, 40);
    EXPECT_DOUBLE_EQ(t.Row(1).computedHeight, 40);
    EXPECT_DOUBLE_EQ(t.Row(2).computedHeight, 120);
    EXPECT_DOUBLE_EQ(t.Row(0).cells[0].mergedHeight, 200);
    EXPECT_EQ(t.Row(2).cells[0].verticalMerge, 1);
    EXPECT_EQ(t.Row(2).previousRow, t.firsts[1]);
    EXPECT_EQ(t.Row(0).firstRow, 1);
    EXPECT_EQ(t.Row(2).lastRow, 1);
    EXPECT_EQ(t.Row(1).lastRow, 0);
    CpsProp_FreeRowCache(&reader);
  }
}

TEST(DocTableRows, TwoRowMergeKeepsStatesAndVerticalTextMarksTheRow) {
  Table t(2, 1);
  t.Content(0, 0, 90);
  t.Row(0).cells[0].flags = 3 << 5 | 1 << 2;  // vertical text: content is not measured
  t.Row(1).cells[0].flags = 1 << 5;
  t.Specified(0, -30);
  t.Specified(1, -30);
  DocReader reader;
  ASSERT_EQ(CpsProp_RowHeights(&reader, &t.story, t.firsts[1], 2, 1), 1);
  EXPECT_EQ(t.Row(1).cells[0].verticalMerge, 1);
  EXPECT_DOUBLE_EQ(t.Row(0).cells[0].mergedHeight, 60);
  EXPECT_EQ(t.Row(0).verticalMergedText, 1);
  CpsProp_FreeRowCache(&reader);
}

TEST(DocTableRows, StatusCallbackStopsTheComputation) {
  Table t(1, 1);
  t.Content(0, 0, 50);
  StatusCallbackRecord status{};
  status.Callback = [](int32_t, void*) -> int { return VK_ERR_USER_ABORT; };
  DocReader reader;
  reader.status = &status;
  EXPECT_EQ(CpsProp_RowHeights(&reader, &t.story, 0, 1, 1), VK_ERR_USER_ABORT);
  EXPECT_DOUBLE_EQ(t.Row(0).computedHeight, 0);
  CpsProp_FreeRowCache(&reader);
}

// Rows laid out one at a time, with the earlier rows' summaries kept, give
// the heights of one call over the whole table.
TEST(DocTableRows, RowByRowMatchesTheWholeTable) {
  const int32_t rows = 40;
  Table a(rows, 3), b(rows, 3);
  for (Table* t : {&a, &b})
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < 3; ++c) t->Content(r, c, 10 + (r * 3 + c) % 11);
      t->Row(r).cells[0].flags = static_cast<uint16_t>((r % 4 == 0 ? 3 : 1) << 5);
      t->Content(r, 0, r % 4 == 0 ? 70 : 0);
    }
  DocReader ra, rb;
  for (int32_t n = 1; n <= rows; ++n) ASSERT_EQ(CpsProp_RowHeights(&ra, &a.story, a.firsts[n - 1], n, 1), 1);
  ASSERT_EQ(CpsProp_RowHeights(&rb, &b.story, b.firsts[rows - 1], rows, 1), 1);
  for (int32_t r = 0; r < rows; ++r) {
    EXPECT_DOUBLE_EQ(a.Row(r).computedHeight, b.Row(r).computedHeight) << r;
    EXPECT_EQ(a.Row(r).lastRow, b.Row(r).lastRow) << r;
    EXPECT_EQ(a.Row(r).previousRow, b.Row(r).previousRow) << r;
  }
  EXPECT_DOUBLE_EQ(a.Row(rows - 1).cells[0].mergedHeight, b.Row(rows - 1).cells[0].mergedHeight);
  EXPECT_DOUBLE_EQ(a.Row(36).cells[0].mergedHeight, b.Row(36).cells[0].mergedHeight);
  CpsProp_FreeRowCache(&ra);
  CpsProp_FreeRowCache(&rb);
}

TEST(DocTableCells, CellEndsAndWidths) {
  Table t(2, 3);
  int32_t ends[64];
  CpsProp_CollectCellEnds(&t.story, 0, 4, ends, kDocCharCellMark, 0);
  EXPECT_EQ(ends[0], 1);
  EXPECT_EQ(ends[1], 2);
  EXPECT_EQ(ends[2], 3);
  EXPECT_EQ(ends[3], 5);  // the character at the limit, whatever its depth
  EXPECT_EQ(ends[4], 0);
  CpsProp_CollectCellEnds(&t.story, 3, 4, ends, kDocCharTab, 1);
  EXPECT_EQ(ends[0], 4);  // nothing found: the limit stays
  Table wide(1, 70);
  CpsProp_CollectCellEnds(&wide.story, 0, 71, ends, kDocCharCellMark, 1);
  EXPECT_EQ(ends[62], 63);
  EXPECT_EQ(ends[63], 0);

  DocParaRecord* para = DocStory_AppendParagraph(&t.story, nullptr);
  ASSERT_NE(para, nullptr);
  para->leftIndent = 100;
  para->rightIndent = 50;
  EXPECT_DOUBLE_EQ(CpsProp_WidthInsideIndents(para, 1000), 850);
  DocReader reader;
  EXPECT_DOUBLE_EQ(CpsProp_CellTextWidth(&reader, &t.story, &t.Row(0), 0, 0, -1), 850 / 3.75);
  reader.units.unitMode = 0;
  EXPECT_DOUBLE_EQ(CpsProp_CellTextWidth(&reader, &t.story, &t.Row(0), 0, 0, -1), 850 / 9.6);
  t.Row(0).cells[0].flags = 1 << 2;  // vertical text takes the row's height
  t.Specified(0, -50);
  EXPECT_DOUBLE_EQ(CpsProp_CellTextWidth(&reader, &t.story, &t.Row(0), 0, 0, -1), (480 - 150) / 9.6);
  t.Row(0).cells[0].flags = 1 << 2 | 3 << 5;
  EXPECT_DOUBLE_EQ(CpsProp_CellTextWidth(&reader, &t.story, &t.Row(0), 0, 0, 100), (960 - 150) / 9.6);
  t.Specified(0, 0);
  t.Row(0).cells[0].flags = 3 << 2;
  EXPECT_DOUBLE_EQ(CpsProp_CellTextWidth(&reader, &t.story, &t.Row(0), 0, 0, -1), 850 / 9.6);
}

// A merged cell continues a merge only after the merge's first cell or a cell
// that continues it; one with no merge begun before it (first in its row or
// after an unmerged cell) is a cell of its own.
TEST(DocTableCells, MergeContinuesOnlyAChainFromItsFirstCell) {
  const struct {
    std::vector<int32_t> merges;
    std::vector<bool> continues;
  } cases[] = {
      {{1, 2, 2, 0}, {false, true, true, false}},
      {{2, 2, 0}, {false, false, false}},
      {{0, 2, 1, 2}, {false, false, false, true}},
      {{1, 1, 2}, {false, false, true}},
      {{1, 0, 2}, {false, false, false}},
  };
  for (const auto& c : cases) {
    DocTableRowLayout row{};
    ASSERT_EQ(DocTableRow_SetCellCount(&row, static_cast<int32_t>(c.merges.size())), VK_SUCCESS);
    for (size_t i = 0; i < c.merges.size(); ++i) row.cells[static_cast<int32_t>(i)].horizontalMerge = c.merges[i];
    for (size_t i = 0; i < c.merges.size(); ++i)
      EXPECT_EQ(DocTableRow_MergeContinues(&row, static_cast<int32_t>(i)), c.continues[i]) << i;
    EXPECT_FALSE(DocTableRow_MergeContinues(&row, -1));
    EXPECT_FALSE(DocTableRow_MergeContinues(&row, static_cast<int32_t>(c.merges.size())));
    DocTableRow_FreeCells(&row);
  }
}

}  // namespace

namespace {

TEST(DocPages, PageRecordsEndAtTheSeam) {
  DocStory story{};
  ASSERT_EQ(DocStory_Allocate(&story, 300, 0, 0), 1);
  story.chars[49].kind = kDocCharLineEnd;  // a paragraph mark right before the break
  DocLayout layout;
  DocSection section{};
  int32_t count = 0;
  ASSERT_EQ(CpsProp_AddPageRecord(nullptr, &layout, &count, 0, &section, &story), 1);
  ASSERT_EQ(CpsProp_AddPageRecord(nullptr, &layout, &count, 50, &section, &story), 1);
  ASSERT_EQ(CpsProp_AddPageRecord(nullptr, &layout, &count, 80, &section, &story), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(layout.pages[0].lastChar, 49);
  EXPECT_EQ(layout.pages[1].lastChar, 80);
  EXPECT_EQ(layout.pages[2].firstChar, 80);
  EXPECT_EQ(section.firstPageIndex, 1);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(CpsProp_AddPageRecord(nullptr, &layout, &count, 100 + i, &section, &story), 1);
  EXPECT_EQ(count, 253);
  EXPECT_EQ(layout.pageCapacity, 300);
  V_LocalFree(layout.pages, __LINE__, __FILE__);
  DocStory_Free(&story);
}

TEST(DocPages, MarginalSlotOfEachPage) {
  // The header and footer a page shows: the first ones on a title-page
  // section's first page, the even ones on an even page of facing pages.
  struct Case {
    uint8_t titlePage, facing;
    int32_t firstA, firstB, page;
    int32_t header, footer;
  } cases[] = {
      {0, 0, 0, 0, 2, kDocDefaultHeader, kDocDefaultFooter}, {0, 1, 0, 0, 2, kDocEvenHeader, kDocEvenFooter},
      {0, 1, 0, 0, 3, kDocDefaultHeader, kDocDefaultFooter}, {0, 1, 0, 0, 0, kDocDefaultHeader, kDocDefaultFooter},
      {1, 1, 1, 0, 4, kDocFirstHeader, kDocFirstFooter},     {1, 0, 0, 1, 1, kDocFirstHeader, kDocFirstFooter},
      {0, 1, 1, 1, 2, kDocEvenHeader, kDocEvenFooter},       {1, 1, 0, 0, 2, kDocEvenHeader, kDocEvenFooter},
  };
  for (const Case& c : cases) {
    DocSection s{};
    s.titlePage = c.titlePage;
    s.facingPages = c.facing;
    EXPECT_EQ(CpsProp_MarginalSlot(&s, c.firstA, c.firstB, c.page, true), c.header) << c.page;
    EXPECT_EQ(CpsProp_MarginalSlot(&s, c.firstA, c.firstB, c.page, false), c.footer) << c.page;
  }
}

TEST(DocPages, TextMarginsFromHeadersAndFooters) {
  DocLayout layout;
  layout.headersPresent = 1;
  DocReader reader;
  reader.layout = &layout;
  DocSection s{};
  s.topMargin = 1440;     // 150 px
  s.bottomMargin = 960;   // 100 px
  s.headerDistance = 720; // 75 px
  s.footerDistance = 480;
  s.titlePage = 1;
  s.marginals[kDocDefaultHeader].height = 100;
  s.marginals[kDocDefaultFooter].height = 10;
  double top = 0, bottom = 0;
  ASSERT_EQ(CpsProp_TextMargins(&reader, &s, &top, &bottom, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(top, 175);
  EXPECT_DOUBLE_EQ(bottom, 100);  // the footer fits in the margin
  // The distinct first page has an empty header: the top margin alone.
  ASSERT_EQ(CpsProp_TextMargins(&reader, &s, &top, &bottom, 1, 0, 0), 1);
  EXPECT_DOUBLE_EQ(top, 150);
  // Facing pages: an even page's body starts below the even header it shows,
  // an odd page's below the default one; without facing pages every page
  // shows the default header.
  s.marginals[kDocEvenHeader].height = 200;
  struct Case {
    uint8_t facing;
    int32_t page;
    double top;
  } cases[] = {{1, 2, 275}, {1, 3, 175}, {1, 0, 175}, {0, 2, 175}};
  for (const Case& c : cases) {
    s.facingPages = c.facing;
    ASSERT_EQ(CpsProp_TextMargins(&reader, &s, &top, &bottom, 0, 0, c.page), 1);
    EXPECT_DOUBLE_EQ(top, c.top) << int(c.facing) << " page " << c.page;
  }
  // The first page of a title-page section keeps its own header.
  s.facingPages = 1;
  ASSERT_EQ(CpsProp_TextMargins(&reader, &s, &top, &bottom, 1, 0, 2), 1);
  EXPECT_DOUBLE_EQ(top, 150);
  layout.headersPresent = 0;
  ASSERT_EQ(CpsProp_TextMargins(&reader, &s, &top, &bottom, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(top, 150);
}

// On a line grid the body keeps whole grid rows, the rest split evenly
// above and below them (Letter, 1 in margins: a body of 1350 px).
TEST(DocPages, BodyMarginsCentreWholeGridRows) {
  struct Case {
    uint16_t gridType;
    int16_t pitch;  // twips
    double top;
  } cases[] = {
      {0, 312, 150},                                // no grid
      {2, 312, 150 + (1350 - 41 * 32.5) / 2},       // 15.6 pt: 41 rows
      {2, 340, 150 + (1350 - 38 * 340 / 9.6) / 2},  // 17 pt: 38 rows
      {2, 360, 150},                                // 18 pt: 36 rows fill it
      {1, 312, 150 + (1350 - 41 * 32.5) / 2},       // a character grid too
      {2, 20000, 150},                              // no whole row fits
      {2, 0, 150},
  };
  for (const Case& c : cases) {
    DocSection s{};
    s.topMargin = s.bottomMargin = 1440;
    s.pageHeight = 15840;
    s.gridType = c.gridType;
    s.linePitch = c.pitch;
    double top = 0, bottom = 0;
    CpsProp_BodyMargins(nullptr, &s, &top, &bottom, 0, 0, 0);
    EXPECT_NEAR(top, c.top, 1e-9) << c.pitch;
    EXPECT_NEAR(bottom, c.top, 1e-9) << c.pitch;  // the same rest below
  }
  // An exact top stands as it is; the rows are centred below it.
  DocSection s{};
  s.topMargin = 960;
  s.exactTop = 1;
  s.bottomMargin = 1440;
  s.pageHeight = 15840;
  s.gridType = 2;
  s.linePitch = 360;  // 37.5 px: 1400 px of body hold 37 rows
  double top = 0, bottom = 0;
  CpsProp_BodyMargins(nullptr, &s, &top, &bottom, 0, 0, 0);
  EXPECT_NEAR(top, 100 + (1400 - 37 * 37.5) / 2, 1e-9);
  EXPECT_NEAR(15840 / 9.6 - top - bottom, 37 * 37.5, 1e-9);
}

TEST(DocPages, FramePositions) {
  DocReader reader;
  reader.units.unitMode = 0;
  DocSection s{};
  s.pageWidth = 12240;
  s.leftMargin = s.rightMargin = 1440;
  s.topMargin = 960;
  DocFrameRecord f{};
  f.pcHorz = 2;
  f.hAlign = 1;
  double x = 0, y = 0;
  CpsProp_FramePosition(&reader, &f, &s, &x, &y, 200, 0, 0);
  EXPECT_DOUBLE_EQ(x, 537.5 - 150);  // the page's centre, from the left margin
  f.hAlign = 255;
  f.dxaAbs = 2400;
  f.pcVert = 1;
  f.dyaAbs = 1920;
  CpsProp_FramePosition(&reader, &f, &s, &x, &y, 200, 0, 0);
  EXPECT_DOUBLE_EQ(x, 100);
  EXPECT_DOUBLE_EQ(y, 100);
  f.pcHorz = 0;
  f.hAlign = 2;
  f.pcVert = 2;
  CpsProp_FramePosition(&reader, &f, &s, &x, &y, 50, 30, 9360 / 9.6);
  EXPECT_DOUBLE_EQ(x, std::trunc(10800 / 9.6) - 150 - 50);  // ending at the right margin
  f.pcHorz = 2;
  CpsProp_FramePosition(&reader, &f, &s, &x, &y, 50, 30, 0);
  EXPECT_DOUBLE_EQ(x, 12240 / 9.6 - 150 - 50);  // flush with the page's right edge
  EXPECT_DOUBLE_EQ(y, 230);
}

// A 2 in frame on an 8.5 in page with margins of 1.5 in (left) and 0.5 in
// (right), in one column or in the second of two with a 0.5 in gap: its left
// edge in points from the page's left, where LibreOffice draws it, but for
// the margin's frame in the second column: counted from that column, as the
// column's frame is (LibreOffice counts it from the margin). The
// reader gives inside (-12) the left code and outside (-16) the right one.
TEST(DocPages, FramePositionsByRelationAndAlignment) {
  struct Case {
    uint8_t relation, align;
    int column;
    double points;
  };
  const Case cases[] = {
      {2, 0, 1, 0},   {2, 0, 2, 0},   {2, 1, 1, 234}, {2, 1, 2, 234}, {2, 2, 1, 468},
      {2, 2, 2, 468}, {2, 255, 1, 72}, {2, 255, 2, 72},
      {1, 0, 1, 108}, {1, 0, 2, 360}, {1, 1, 1, 270}, {1, 1, 2, 396}, {1, 2, 1, 432},
      {1, 2, 2, 432}, {1, 255, 1, 180}, {1, 255, 2, 432},
      {0, 0, 1, 108}, {0, 0, 2, 360}, {0, 1, 1, 270}, {0, 1, 2, 396}, {0, 2, 1, 432},
      {0, 2, 2, 432}, {0, 255, 1, 180}, {0, 255, 2, 432},
  };
  DocReader reader;
  reader.units.unitMode = kDocFineUnitMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.relation) << " " << int(c.align) << " " << c.column);
    DocSection s{};
    s.pageWidth = 12240;
    s.leftMargin = 2160;
    s.rightMargin = 720;
    s.columnOffset = c.column == 2 ? 5040 : 0;
    const double available = (c.column == 2 ? 4320 : 9360) / 3.75;
    DocFrameRecord f{};
    f.pcHorz = c.relation;
    f.hAlign = c.align;
    f.dxaAbs = 1440;
    double x = 0, y = 0;
    CpsProp_FramePosition(&reader, &f, &s, &x, &y, 2880 / 3.75, 0, available);
    EXPECT_NEAR((x * 3.75 + s.leftMargin) / 20, c.points, 0.2);
  }
}

}  // namespace
