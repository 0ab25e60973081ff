// Row geometry: merged heights and their running total, row starts and
// positioned rows, preferred widths, content offsets, the border of every
// side by position and merge state, pens, and rotated cell text.
#include <cmath>

#include "PendingDocTable.h"
#include "TableHarness.h"

namespace {

// Rows of one cell each, one character per row (the row's first), linked to
// the row above; states of cell 0 as given, rows of height h.
struct MergeColumn {
  TableStory t;
  std::vector<int32_t> rows;
  MergeColumn(const std::vector<int32_t>& states, double h) {
    t.Para();
    for (size_t i = 0; i < states.size(); ++i) rows.push_back(t.Char('a', 1));
    t.Build();
    for (size_t i = 0; i < states.size(); ++i) {
      DocTableRow* r = t.Row(rows[i], 1);
      r->firstChar = rows[i];
      r->cellCount = 1;
      r->computedHeight = r->computedHeightFine = h;
      r->cells[0].verticalMerge = states[i];
      r->firstRow = i == 0;
      r->lastRow = i + 1 == states.size();
      r->previousRow = i ? rows[i - 1] : 0;
    }
  }
  DocTableRow* Row(size_t i) { return &t.story.chars[rows[i]].rowLayouts[0]; }
  void PropagateAll() {
    for (size_t i = 0; i < rows.size(); ++i) DocTable_MarkRowSplit(&t.story, Row(i), 1);
  }
};

TEST(DocTableMergedHeights, ThreeRowsOfTwentyGiveSixty) {
  MergeColumn m({kDocMergeStarts, kDocMergeContinues, kDocMergeEnds}, 20);
  m.PropagateAll();
  EXPECT_DOUBLE_EQ(m.Row(0)->cells[0].mergedHeight, 60);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.Row(i)->cells[0].mergeDone, 1);
  EXPECT_EQ(DocTable_PropagateMergedHeightsIf(&m.t.story, nullptr, 1), 1);
}

// The first row's cell learns the group's height from the running total:
// refreshing the last row alone after the others gives the same answer as
// the walk, and a merge over 2,000 rows stays linear.
TEST(DocTableMergedHeights, RunningTotalMatchesTheWalk) {
  std::vector<int32_t> states(2000, kDocMergeContinues);
  states.front() = kDocMergeStarts;
  states.back() = kDocMergeEnds;
  MergeColumn m(states, 5);
  m.PropagateAll();
  EXPECT_DOUBLE_EQ(m.Row(0)->cells[0].mergedHeight, 2000 * 5.0);
  EXPECT_EQ(m.Row(1999)->cells[0].mergeRows, 2000);
  // Without carried totals (nothing propagated above) the walk finds the same.
  MergeColumn cold(states, 5);
  DocTable_PropagateMergedHeights(&cold.t.story, cold.Row(1999), 1);
  EXPECT_DOUBLE_EQ(cold.Row(0)->cells[0].mergedHeight, 2000 * 5.0);
}

TEST(DocTableMergedHeights, LinksThatDoNotPointUpEndTheWalk) {
  MergeColumn m({kDocMergeStarts, kDocMergeContinues, kDocMergeEnds}, 20);
  m.Row(2)->previousRow = m.rows[2];  // itself
  m.Row(1)->previousRow = m.rows[2];  // forwards
  m.PropagateAll();
  EXPECT_DOUBLE_EQ(m.Row(0)->cells[0].mergedHeight, 20);
  // A continued cell without a first cell above reaches the table's first row.
  MergeColumn orphan({kDocMergeNone, kDocMergeContinues, kDocMergeEnds}, 10);
  orphan.PropagateAll();
  EXPECT_DOUBLE_EQ(orphan.Row(0)->cells[0].mergedHeight, 30);
}

DocTableRow TwoCells(double w0, double w1) {
  DocTableRow r{};
  r.cellCount = 2;
  r.cells[0].width = w0;
  r.cells[1].width = w1;
  return r;
}

TEST(DocTableRowStart, ByJustificationAnchorAndPosition) {
  DocSection s{};
  s.leftMargin = 960;
  s.rightMargin = 480;
  s.pageWidth = 12000;
  s.columnOffset = 96;
  s.currentColumn = 1;
  s.columnWidths[0] = 2880;  // 300 pixels
  const double tpp = 9.6;
  struct Case {
    uint8_t rtl, jc, anchor;
    int16_t position;
    int32_t leftOffset;
    int32_t expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 110},              // (960 + 96) / 9.6
      {0, 0, 0, -4, 0, 110 + 50},        // 300 column, 200 table, centred
      {0, 0, 0, -8, 0, 110 + 100},       // right
      {0, 0, 2, 0, 0, 0},                // page
      {0, 0, 1, 480, 0, 100 + 50},       // margin, 480 twips in
      {0, 2, 2, 0, -192, 110 + 20},      // right-justified: the margin plus |left offset|
      {1, 0, 1, 0, 0, 1200 - 100},       // page width less margin, less (300 - 200)
      {1, 0, 1, -8, 0, 1200},            // right to left from the margin
      {1, 0, 2, -4, 0, 1250 - 50},       // page edge, centred
      {1, 0, 0, 96, 0, 110 + 300 - 10},  // column end, 96 twips in
  };
  for (const Case& c : cases) {
    DocTableRow r = TwoCells(960, 960);  // 100 + 100 pixels
    r.rightToLeft = c.rtl;
    r.alignment = c.jc;
    r.hAnchor = c.anchor;
    r.hPosition = c.position;
    r.leftOffset = c.leftOffset;
    EXPECT_EQ(DocTable_RowLeft(&r, &s, tpp), c.expected)
        << int(c.rtl) << " jc " << int(c.jc) << " anchor " << int(c.anchor) << " at " << c.position;
    EXPECT_EQ(r.drawnWidth, 200);
  }
}

TEST(DocTableRowStart, PositionedOrigin) {
  TablePage page;
  page.section.columnWidths[0] = 2880;
  page.section.leftMargin = 960;
  page.section.columnOffset = 96;
  DocTableRow r = TwoCells(960, 960);
  r.hAnchor = 0;
  r.hPosition = -4;
  r.vAnchor = 2;
  r.vPosition = 960;
  double x = 0, y = 0;
  DocTable_RowOrigin(&page.ctx, &page.section, &r, &x, &y, 40);
  EXPECT_DOUBLE_EQ(x, 110 + 50);
  EXPECT_DOUBLE_EQ(y, 100 + 40);
  r.vAnchor = 1;  // page: the line does not count
  r.hAnchor = 2;
  r.hPosition = 192;
  DocTable_RowOrigin(&page.ctx, &page.section, &r, &x, &y, 40);
  EXPECT_DOUBLE_EQ(x, 20);
  EXPECT_DOUBLE_EQ(y, 100);
  EXPECT_EQ(r.drawnWidth, 0) << "the origin does not store the width";
}

TEST(DocTablePreferredWidth, ShareOfTheColumnOrScaledTwips) {
  DocSection sections[2] = {};
  sections[0].limitCp = 100;
  sections[0].currentColumn = 1;
  sections[0].columnWidths[0] = 9000;
  sections[0].horizontalScale = 1;
  sections[1].limitCp = 200;
  sections[1].currentColumn = 2;
  sections[1].columnWidths[0] = 9000;
  sections[1].columnWidths[1] = 4000;  // the table stands in the second column
  sections[1].horizontalScale = 0.5;
  DocLayout layout{};
  layout.sections = sections;
  layout.sectionCount = 2;
  DocReader reader;
  reader.layout = &layout;
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 10, 2, 5000), 9000);
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 10, 2, 2500), 4500);
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 150, 2, 2500), 2000);
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 150, 3, 1440), 720);
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 10, 1, 1440), 0);
  EXPECT_EQ(DocTable_PreferredWidth(nullptr, 10, 2, 5000), 0);
  layout.sectionCount = 0;
  EXPECT_EQ(DocTable_PreferredWidth(&reader, 10, 2, 5000), 0);
}

TEST(DocTableCellOffset, ByAlignmentFlowAndMerge) {
  TablePage page;
  struct Case {
    uint16_t flags;
    double held, expected;
  } cases[] = {
      {2 << 7, 0, 10},                          // bottom: 40 - 25 - 5
      {1 << 7, 0, 7.5},                         // centre: (40 - 25) / 2
      {0, 0, 10},                               // top: the top margin
      {(2 << 7) | (3 << 5), 0, 70},             // first of a merge: 100 - 25 - 5
      {(2 << 7) | (1 << 2), 0, 150 - 25 - 10},  // vertical text: the width, the right margin
      {(2 << 7) | (3 << 2), 0, 150 - 25 - 10},
      {(2 << 7) | (2 << 2), 0, 10},  // flow 2 is horizontal
      // A top border of 4 held by the row: the rest of the row aligns the text.
      {2 << 7, 4, 6},                        // bottom: 40 - 4 - 25 - 5
      {1 << 7, 4, 5.5},                      // centre: (40 - 4 - 25) / 2
      {0, 4, 10},                            // top: the top margin still
      {(2 << 7) | (3 << 5), 4, 66},          // first of a merge: 100 - 4 - 25 - 5
      {(2 << 7) | (1 << 2), 4, 150 - 25 - 10},  // vertical text runs across the row's height
  };
  for (const Case& c : cases) {
    DocTableRow r{};
    r.cellCount = 1;
    r.computedHeightFine = 40;
    r.cellMargins[1] = 96;
    r.cellMargins[2] = 96;
    r.cellMargins[3] = 48;
    r.cells[0].contentHeightFine = 25;
    r.cells[0].mergedHeight = 100;
    r.cells[0].width = 150 * 9.6;
    r.cells[0].flags = c.flags;
    EXPECT_NEAR(DocTable_CellTextOffset(&page.ctx, &r, 0, c.held), c.expected, 1e-9) << std::hex << c.flags << " " << c.held;
  }
}

DocBorderRecord B(uint8_t style, double pixels = 2, uint32_t colour = 0x00112233) {
  DocBorderRecord b{};
  b.style = style;
  b.pixels = pixels;
  b.colour = colour;
  return b;
}

// A row of three cells whose every border source has its own style, so the
// chosen side names its source: table 1-4 (top, left, bottom, right), edge
// vertical borders 10 + i, inner horizontals 20 + i, own borders 30-33.
DocTableRow Sources(bool first, bool last, bool rtl, int32_t state, uint8_t ownMask) {
  DocTableRow r{};
  r.cellCount = 3;
  r.firstRow = first;
  r.lastRow = last;
  r.rightToLeft = rtl;
  for (int i = 0; i < 4; ++i) r.tableBorders[i] = B(uint8_t(1 + i));
  for (int i = 0; i < 3; ++i) {
    r.cells[i].columnLeft = B(uint8_t(10 + i));
    r.cells[i].columnLeft.firstBoundary = 1440 * i;
    r.cells[i].columnTop = B(uint8_t(20 + i));
    r.cells[i].width = 1440;
    r.cells[i].verticalMerge = state;
    r.cells[i].borderMask = ownMask;
    for (int k = 0; k < 4; ++k) r.cells[i].borders[k] = B(uint8_t(30 + k));
  }
  return r;
}

TEST(DocTableBorders, EverySideByPositionAndMergeState) {
  struct Case {
    bool first, last, rtl;
    int32_t state;
    uint8_t mask;
    int32_t cell;
    uint8_t top, left, bottom, right;  // styles chosen; 0 none
  } cases[] = {
      {true, false, false, 0, 0, 0, 1, 2, 20, 0},   // first row: table top; inner bottom
      {false, false, false, 0, 0, 1, 21, 0, 21, 0},  // inner row, middle cell
      {false, true, false, 0, 0, 2, 22, 0, 3, 4},    // last row, last cell
      {false, false, false, 3, 0, 1, 1, 0, 0, 0},    // merge starts: table top only
      {false, false, false, 2, 0, 1, 0, 0, 0, 0},    // continues: nothing
      {false, false, false, 1, 0, 1, 0, 0, 3, 0},    // ends: table bottom
      {false, false, true, 0, 0, 0, 20, 0, 20, 4},   // right to left: cell 0 takes the right
      {false, false, true, 0, 0, 2, 20 + 2, 2, 22, 0},
      {false, false, false, 0, 0xF, 1, 30, 31, 32, 33},  // own borders win
      {false, false, false, 2, 0xF, 1, 0, 31, 0, 33},    // continued: own top and bottom held back
      {false, false, false, 3, 0xF, 1, 30, 31, 0, 33},   // starts: own top, not own bottom
  };
  for (const Case& c : cases) {
    DocTableRow r = Sources(c.first, c.last, c.rtl, c.state, c.mask);
    DocBorderRecord out[4] = {};
    DocTable_ResolveCellBorders(&r, out, c.cell, c.cell == 2);
    const uint8_t expected[4] = {c.top, c.left, c.bottom, c.right};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(out[k].style, expected[k]) << "side " << k << " cell " << c.cell << " state " << c.state
                                           << (c.first ? " first" : "") << (c.last ? " last" : "")
                                           << (c.rtl ? " rtl" : "");
  }
}

TEST(DocTableBorders, FrameTakesEdgesPlacesTheCellAndMarksOuterEdges) {
  TablePage page;
  DocTableRow r = Sources(true, false, false, 0, 0);
  GraphicsCellProperties p{};
  ASSERT_EQ(DocTable_BuildCellFrame(&page.ctx, &p, &r, 1, 0, 50, 20, 30), 1);
  EXPECT_EQ(p.borders[kCellBorderLeft].dashStyle, Doc_BorderLineStyle(11));
  EXPECT_EQ(p.borders[kCellBorderLeft].present, 1);
  EXPECT_EQ(p.borders[kCellBorderRight].present, 0);
  EXPECT_EQ(p.borders[kCellBorderTop].outerEdge, 1);
  EXPECT_EQ(p.borders[kCellBorderLeft].outerEdge, 0);
  EXPECT_DOUBLE_EQ(p.x, 50 + 150);
  EXPECT_DOUBLE_EQ(p.width, 150);
  EXPECT_DOUBLE_EQ(p.y, 20);
  EXPECT_DOUBLE_EQ(p.height, 30);
  r.rightToLeft = 1;
  GraphicsCellProperties q{};
  DocTable_BuildCellFrame(&page.ctx, &q, &r, 2, 1, 500, 20, 30);
  EXPECT_DOUBLE_EQ(q.x, 500 - 300 - 150);
  EXPECT_EQ(q.borders[kCellBorderRight].outerEdge, 1);
  // Differing own border types mark the corners.
  r.cells[0].borders[0].style = 5;
  r.cells[0].borders[1].style = 5;
  r.cells[0].borders[3].style = 6;
  GraphicsCellProperties c{};
  DocTable_BuildCellFrame(&page.ctx, &c, &r, 0, 0, 0, 0, 10);
  EXPECT_EQ(c.borders[kCellBorderTop].startDiffers, 0);
  EXPECT_EQ(c.borders[kCellBorderTop].endDiffers, 1);
  EXPECT_EQ(c.borders[kCellBorderRight].startDiffers, 1);
}

// A nested cell cut at its outer cell's edge keeps its own width (for its
// text and the document core) and draws its frame with the cut one; a cell
// wholly past the edge draws no frame and no rule.
TEST(DocTableBorders, FrameOfACutCellTakesItsDrawnWidth) {
  TablePage page;
  const struct {
    double drawnWidth;
    double frame;  // pixels
  } cases[] = {{0, 150}, {480, 50}, {-1, 0}};
  for (const auto& c : cases) {
    DocTableRow r = Sources(true, false, false, 0, 0);
    const double own = r.cells[1].width;
    r.cells[1].drawnWidth = c.drawnWidth;
    GraphicsCellProperties p{};
    ASSERT_EQ(DocTable_BuildCellFrame(&page.ctx, &p, &r, 1, 0, 50, 20, 30), 1);
    EXPECT_DOUBLE_EQ(p.x, 50 + 150) << c.drawnWidth;
    EXPECT_DOUBLE_EQ(p.width, c.frame) << c.drawnWidth;
    EXPECT_DOUBLE_EQ(r.cells[1].width, own);
    EXPECT_EQ(p.borders[kCellBorderLeft].present, c.drawnWidth < 0 ? 0 : 1) << c.drawnWidth;
  }
}

// A merge's first cell holds the widths it spans: the continued cells add
// none again to the row's drawn width, and a cut row is as wide as its cut.
TEST(DocTableRowStart, MergedAndCutCellsCountOnceInTheRowWidth) {
  DocSection s{};
  s.currentColumn = 1;
  s.columnWidths[0] = 9600;
  const double tpp = 9.6;
  DocTableRow r{};
  r.cellCount = 3;
  r.cells[0].width = 1920;  // 960 of its own and the 960 it spans
  r.cells[0].horizontalMerge = 1;
  r.cells[1].width = 960;
  r.cells[1].horizontalMerge = 2;
  r.cells[2].width = 960;
  DocTable_RowLeft(&r, &s, tpp);
  EXPECT_EQ(r.drawnWidth, 300);
  r.cells[2].drawnWidth = -1;
  DocTable_RowLeft(&r, &s, tpp);
  EXPECT_EQ(r.drawnWidth, 200);
}

TEST(DocTableBorders, Type255RemovesAndWidthZeroIsOnePixel) {
  GraphicsCellBorder line{};
  DocBorderRecord thin = B(1, 0, 0x00FF0000);
  DocTable_BorderToPen(&line, &thin);
  EXPECT_EQ(line.present, 1);
  EXPECT_EQ(line.width, 1);
  EXPECT_EQ(line.color, 0x00FF0000u);
  DocBorderRecord none = B(0);
  DocTable_BorderToPen(&line, &none);
  EXPECT_EQ(line.present, 1) << "type 0 changes nothing";
  DocBorderRecord removed = B(255, 3);
  DocTable_BorderToPen(&line, &removed);
  EXPECT_EQ(line.present, 0);
  EXPECT_EQ(line.dashStyle, 0);
  EXPECT_EQ(line.width, 3);
  GraphicsCellBorder absent{};
  DocTable_BorderToPen(&absent, &removed);
  EXPECT_EQ(absent.width, 0) << "255 on a line not present changes nothing";
  DocBorderRecord automatic = B(3, 2.9, 0xFF000000u);
  DocTable_BorderToPen(&absent, &automatic);
  EXPECT_EQ(absent.color, 0u);
  EXPECT_EQ(absent.width, 2);
  // Through the rules: the cell's own type-255 top removes the table's top.
  DocTableRow r = Sources(true, false, false, 0, 1);
  r.cells[0].borders[0] = B(255);
  TablePage page;
  GraphicsCellProperties p{};
  DocTable_BuildCellFrame(&page.ctx, &p, &r, 0, 0, 0, 0, 10);
  EXPECT_EQ(p.borders[kCellBorderTop].present, 0);
  DocBorderRecord out[4] = {};
  DocTable_ResolveCellBorders(&r, out, 0, 0);
  EXPECT_EQ(out[0].style, 255);
}

TEST(DocTableRotatedText, FlowsOneAndThreeTurnOthersDoNot) {
  struct Case {
    int32_t flow;
    int32_t rotated;
    double m12;  // sin of the angle
  } cases[] = {{1, 1, 1}, {3, 1, -1}, {0, 0, 0}, {2, 0, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    TablePage page;
    page.ctx.cellBaseX = 100;
    page.ctx.penY = 50;
    DocTableCell cell{};
    cell.flags = uint16_t(c.flow << 2);
    cell.width = 960;
    VK_MATRIX saved{};
    const int32_t rect[4] = {96, 20, 480, 40};
    EXPECT_EQ(DocTable_BeginRotatedCellText(&page.ctx, &cell, &saved, rect, 40, 20), c.rotated) << c.flow;
    if (!c.rotated) {
      EXPECT_TRUE(page.engine.transforms.empty());
      continue;
    }
    ASSERT_EQ(page.engine.transforms.size(), 1u);
    const vkdrw::Matrix& m = page.engine.transforms[0];
    EXPECT_NEAR(m.m12, c.m12, 1e-9);
    // The pivot ((96 / 9.6 + 100), 20) stays where it is.
    const double px = 110, py = 20;
    EXPECT_NEAR(m.m11 * px + m.m21 * py + m.dx, px, 1e-9);
    EXPECT_NEAR(m.m12 * px + m.m22 * py + m.dy, py, 1e-9);
    if (c.flow == 3) {
      EXPECT_DOUBLE_EQ(page.ctx.cellBaseX, 60);
    }
    if (c.flow == 1) {
      EXPECT_DOUBLE_EQ(page.ctx.penY, 50 - 50);
    }
    DocTable_EndRotatedCellText(&page.ctx, &cell, 100, &saved);
    EXPECT_DOUBLE_EQ(page.ctx.cellBaseX, 100);
    EXPECT_DOUBLE_EQ(page.ctx.penY, 50);
    ASSERT_EQ(page.engine.transforms.size(), 2u);
    EXPECT_DOUBLE_EQ(page.engine.transforms[1].m12, saved.m12);
  }
}

TEST(DocTableIndentedWidth, WidthInsideTheIndents) {
  DocParaRecord p{};
  p.leftIndent = 100;
  p.rightIndent = 60;
  double out[2] = {};
  CpsProp_IndentedWidth(&p, 1000, out);
  EXPECT_DOUBLE_EQ(out[0], 840);
  EXPECT_DOUBLE_EQ(out[1], 60);
  CpsProp_IndentedWidth(nullptr, 1000, out);
  EXPECT_DOUBLE_EQ(out[0], 1000);
}

}  // namespace

namespace {

// Rows out of the flow: any offset, a page or margin anchor, or a distance
// from the text; a position code anchored to the text and the column alone
// keeps the row in the flow (its start still by the position code).
TEST(DocTableFloating, WhichPositionedRowsLeaveTheFlow) {
  const struct {
    uint8_t hAnchor, vAnchor;
    int16_t h, v;
    float fromRight;
    bool positioned, floating;
  } cases[] = {
      {0, 0, 0, 0, 0, false, false}, {0, 2, 0, 0, 0, true, false}, {0, 2, 0, 0, 144, true, true},
      {0, 1, 0, 0, 0, true, true},   {1, 0, 0, 0, 0, true, true},  {0, 0, 720, 0, 0, true, true},
      {0, 0, 0, -4, 0, true, true},  {0, 3, 0, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    DocTableRow r{};
    r.hAnchor = c.hAnchor;
    r.vAnchor = c.vAnchor;
    r.hPosition = c.h;
    r.vPosition = c.v;
    r.fromText[2] = c.fromRight;
    SCOPED_TRACE(testing::Message() << int(c.hAnchor) << "/" << int(c.vAnchor) << " " << c.h << "," << c.v);
    EXPECT_EQ(DocTable_IsPositioned(&r), c.positioned);
    EXPECT_EQ(DocTable_IsFloating(&r), c.floating);
  }
  EXPECT_FALSE(DocTable_IsFloating(nullptr));
}

}  // namespace
