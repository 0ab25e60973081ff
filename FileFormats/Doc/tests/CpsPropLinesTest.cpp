// Line building: breaks at spaces, the overflow tolerance window, words
// longer than the line (Latin and CJK), manual breaks, pictures and
// right-aligned tabs in table cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "Read.h"

namespace {

struct Line {
  DocStory story{};
  DocReader reader;
  DocTabStop tabs[1] = {};
  explicit Line(const std::u16string& text, double width = 10) {
    EXPECT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
    DocParaRecord* para = DocStory_AppendParagraph(&story, nullptr);
    EXPECT_NE(para, nullptr);
    for (size_t i = 0; i < text.size(); ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text[i];
      c.fineWidth = width;
      c.width = width * 3.75 / 9.6;
      c.height = c.lineHeight = 20;
      c.run = -1;
      c.kind = text[i] == u' ' ? kDocCharBreakOpportunity : kDocCharText;
      if (text[i] == u'\t') c.kind = kDocCharTab;
      if (text[i] == 0x0B) c.kind = kDocCharLineEnd;
    }
  }
  ~Line() {
    // Stops a test lends from `tabs` are not the story's to free (an early
    // ASSERT return would otherwise free stack memory).
    for (int32_t p = 0; story.paras && p < story.paraCount; ++p)
      if (story.paras[p].tabs == tabs) story.paras[p].tabs = nullptr;
    CpsProp_FreeRowCache(&reader);
    CpsProp_FreeExclusions(&reader);
    CpsProp_FreeStory(&story);
  }
  int32_t Build(double available, int32_t start = 0, int32_t cell = 0, double* h = nullptr) {
    DocLineRequest q;
    q.start = start;
    q.available = available;
    q.cellMode = cell;
    double pair[2];
    const int32_t end = CpsProp_BuildLine(&reader, &story, &q, pair);
    if (h) h[0] = pair[0], h[1] = pair[1];
    return end;
  }
};

TEST(DocLines, BreaksAtTheLastSpace) {
  Line l(u"aaa bbb ccc");
  EXPECT_EQ(l.Build(75), 7);   // a space never overflows: the line ends on it
  EXPECT_EQ(l.Build(75, 8), 10);
  EXPECT_EQ(l.Build(1000), 10);
  double h[2];
  l.story.chars[5].height = 33;
  l.story.chars[5].lineHeight = 31;
  EXPECT_EQ(l.Build(75, 0, 0, h), 7);
  EXPECT_DOUBLE_EQ(h[0], 33);
  EXPECT_DOUBLE_EQ(h[1], 31);
}

TEST(DocLines, OverflowToleranceWindow) {
  // 1000 units available; the last word of 68.75 units overflows by 0.55
  // (0.055 % of the width, 0.8 % of the word): it stays.
  Line l(u"xxxxxxxxxxxxxx y", 10);
  for (int i = 0; i < 14; ++i) l.story.chars[i].fineWidth = 921.8 / 14;
  l.story.chars[15].fineWidth = 68.75;
  EXPECT_EQ(l.Build(1000), 15);
  l.story.chars[15].fineWidth = 80;  // well beyond the window: the word moves on
  EXPECT_EQ(l.Build(1000), 14);
  // Text filling the line exactly: 0.1 + 0.2 sums past 0.3 by rounding
  // alone and stays; a thousandth more is a real overflow.
  Line exact(u"xy z");
  exact.story.chars[0].fineWidth = 0.1;
  exact.story.chars[1].fineWidth = 0.2;
  ASSERT_GT(0.1 + 0.2, 0.3);
  EXPECT_EQ(exact.Build(0.3), 2);
  exact.story.chars[1].fineWidth = 0.201;
  EXPECT_EQ(exact.Build(0.3), 0);
}

TEST(DocLines, WordsLongerThanTheLine) {
  Line latin(u"abcdefgh");
  EXPECT_EQ(latin.Build(35), 2);  // cut before the overflowing character, as LibreOffice cuts it
  Line cjk(u"\u4e00\u4e01\u4e02\u4e03\u4e04");
  EXPECT_EQ(cjk.Build(35), 2);  // cut before it
  Line wide(u"ab");
  wide.story.chars[0].fineWidth = 500;
  EXPECT_EQ(wide.Build(100), 0);
}

TEST(DocLines, ManualBreaksAndPictures) {
  Line l(u"ab\u000bcd");
  EXPECT_EQ(l.Build(1000), 2);
  EXPECT_EQ(l.Build(1000, 0, 1), 2);  // also in a cell
  Line pic(u"ab P");
  pic.story.chars[3].kind = kDocCharPicture;
  pic.story.chars[3].fineWidth = 500;
  EXPECT_EQ(pic.Build(100), 2);      // moves to the next line
  EXPECT_EQ(pic.Build(100, 3), 3);   // alone on a line it stays
}

TEST(DocLines, RightTabBeyondTheCellKeepsOneLine) {
  Line l(u"ab\tcdefgh");
  l.tabs[0] = DocTabStop{1500, 2, 0};  // 400 units, beyond the cell's 60
  l.story.paras[0].tabs = l.tabs;
  l.story.paras[0].tabCount = 1;
  EXPECT_EQ(l.Build(60, 0, 1), 8);
}

TEST(DocLines, AListParagraphsFirstLineStartsAfterItsLabel) {
  Line l(u"aaa bbb");
  EXPECT_EQ(l.Build(75), 6);
  DocListLabelRecord label{};
  label.advanceFine = 30;
  l.story.chars[0].listParagraph = 1;
  DocStory_CharExtra(&l.story, 0)->listLabel = &label.label;
  EXPECT_EQ(l.Build(75), 3);  // 30 + 70 passes 75: "bbb" moves on
  DocLineRequest later;
  later.available = 75;
  later.firstLine = 0;  // later lines start at the indent
  double pair[2];
  EXPECT_EQ(CpsProp_BuildLine(&l.reader, &l.story, &later, pair), 6);
  DocStory_CharExtra(&l.story, 0)->listLabel = nullptr;
}

TEST(DocLines, BadArguments) {
  Line l(u"ab");
  double h[2];
  DocLineRequest q;
  q.start = 5;
  EXPECT_LT(CpsProp_BuildLine(&l.reader, &l.story, &q, h), 0);
  EXPECT_LT(CpsProp_BuildLine(&l.reader, nullptr, &q, h), 0);
  q.start = 1;
  q.chunkLimit = 1;
  EXPECT_EQ(CpsProp_BuildLine(&l.reader, &l.story, &q, h), 1);
}

}  // namespace

namespace {

TEST(DocMarginals, HeaderTallerThanHalfThePageIsCut) {
  Line l(u"aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd ");
  DocSection section{};
  section.pageWidth = 600;   // 160 fine units: one word a line
  section.pageHeight = 960;  // half the page: 50 pixels
  DocMarginalStory header{};
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&l.reader, &section, &header, &l.story, 1), 1);
  EXPECT_DOUBLE_EQ(header.height, 40);
  EXPECT_EQ(l.story.chars[20].truncated, 1);
  EXPECT_EQ(l.story.chars[9].lineEnd, 1);
  EXPECT_EQ(l.story.chars[19].lineEnd, 1);
  EXPECT_EQ(l.story.chars[29].lineEnd, 0);

  section.pageHeight = 9600;
  l.story.chars[20].truncated = 0;
  l.story.paras[0].spaceAfter = 96;  // 10 pixels
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&l.reader, &section, &header, &l.story, 1), 1);
  EXPECT_DOUBLE_EQ(header.height, 90);
  EXPECT_DOUBLE_EQ(header.secondHeight, 90);
}

TEST(DocMarginals, EmptyStoriesAndNumPages) {
  Line empty(u"");
  DocSection section{};
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  DocMarginalStory header{};
  header.height = 5;
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&empty.reader, &section, &header, &empty.story, 1), 1);
  EXPECT_EQ(header.height, 0);

  Line l(u"\u0013NUMPAGES\u0014" u"3\u0015");
  DocLayout layout;
  l.reader.layout = &layout;
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&l.reader, &section, &header, &l.story, 0), 1);
  EXPECT_EQ(layout.allPages, 1);
  EXPECT_DOUBLE_EQ(header.height, 20);
  EXPECT_LT(CpsProp_MeasureMarginalStory(&l.reader, nullptr, &header, &l.story, 0), 0);
}

}  // namespace

namespace {

// A row "ab<cell>cd<cell><row>" with three cells declared in its TAP.
struct RowFixture {
  Line line{u"ab\u0007cd\u0007e\u0007\u0007"};
  DocTap tap{};
  int16_t centres[256] = {};
  uint8_t tc80[3 * 20] = {};
  uint8_t shd[3 * 10] = {};
  RowFixture() {
    for (int i : {2, 5, 7}) line.story.chars[i].kind = kDocCharCellMark;
    line.story.chars[8].kind = kDocCharCellMark;
    for (int i = 0; i < 256; ++i) centres[i] = static_cast<int16_t>(i * 1000);
    tap.defTable.itcMac = 3;
    tap.defTable.rgdxaCenter = centres;
    tap.defTable.tc80 = tc80;
    tap.defTable.tc80Count = 3;
    tap.dyaRowHeight = 300;  // at least 31.25 pixels
    tc80[20] = 1;            // the second cell starts a merge...
    tc80[40] = 2;            // ...that the third continues
    tc80[4] = 4;             // first cell: a half-point top border of type 1
    tc80[5] = 1;
    tc80[6] = 6;
    shd[8] = 5;  // 25 % pattern: grey
    shd[14] = 0xFF;  // second cell: back colour automatic, clear
    shd[17] = 0xFF;
    shd[10 + 4] = 0x00;
    tap.shd.cb = 30;
    tap.shd.records = shd;
  }
};

TEST(DocTableRowLayouts, CellsWidthsShadingAndHeight) {
  RowFixture f;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  const DocTableRowLayout& row = f.line.story.chars[0].rowLayouts[0];
  EXPECT_EQ(f.line.story.chars[0].rowStart, 1);
  EXPECT_EQ(row.cellCount, 3);
  EXPECT_DOUBLE_EQ(row.cells[0].width, 1000);
  EXPECT_DOUBLE_EQ(row.cells[1].width, 2000);  // merged with the third
  EXPECT_EQ(row.cells[1].horizontalMerge, 1);
  EXPECT_EQ(row.cells[2].horizontalMerge, 2);
  EXPECT_EQ(row.cells[0].shaded, 1);
  EXPECT_EQ(row.cells[0].shadingColour, 0xFFC8C8C8u);
  EXPECT_EQ(row.cells[0].borderMask & 1, 1);
  EXPECT_EQ(row.cells[0].borders[0].points, 1);  // thinner than a point
  EXPECT_DOUBLE_EQ(row.cells[0].borders[0].pixels, 4 * 0.125 * 150 / 72);
  EXPECT_EQ(row.cells[0].laidOut, 1);
  EXPECT_DOUBLE_EQ(row.cells[0].contentHeight, 20);
  EXPECT_EQ(row.cells[1].endChar, 8);
  EXPECT_DOUBLE_EQ(row.specifiedHeight, 31.25);
  EXPECT_DOUBLE_EQ(row.computedHeight, 31.25);
  EXPECT_EQ(row.maySplit, 1);
  EXPECT_EQ(row.lastRow, 1);
}

// Turned text (flow 1) beside a cell of five lines: in a row of automatic
// height its lines run along the height the other cell gives (100 pixels,
// 960 twips: the 24 characters take one line), beside an empty cell along
// its one line (192 twips: five lines); a stated height is the length
// otherwise, and a row of turned text alone keeps the cell's width.
TEST(DocTableRowLayouts, TurnedTextIsBrokenByTheRowHeight) {
  const std::u16string five = u"aaaa bbbb cccc aaaa bbbb cccc aaaa bbbb cccc aaaa bbbb cccc aaaa bbbb cccc";
  const std::u16string turned = u"aaaa bbbb cccc dddd eeee";
  const struct {
    int16_t rowHeight;
    bool otherText;
    double length;
    int32_t lines;
  } cases[] = {{0, true, 960, 1}, {-1440, true, 0, 1}, {-480, true, 0, 3}, {0, false, 192, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rowHeight << " " << c.otherText);
    const std::u16string first = c.otherText ? five : u"";
    Line l(first + u"\u0007" + turned + u"\u0007\u0007");
    const int32_t mark0 = static_cast<int32_t>(first.size()), mark1 = mark0 + 1 + static_cast<int32_t>(turned.size());
    for (int32_t i : {mark0, mark1, mark1 + 1}) l.story.chars[i].kind = kDocCharCellMark;
    int16_t centres[3] = {0, 600, 1200};
    uint8_t tc80[2 * 20] = {};
    tc80[20] = 1 << 2;  // the second cell's text turned down (flow 1)
    DocTap tap{};
    tap.defTable.itcMac = 2;
    tap.defTable.rgdxaCenter = centres;
    tap.defTable.tc80 = tc80;
    tap.defTable.tc80Count = 2;
    tap.dyaRowHeight = c.rowHeight;
    ASSERT_EQ(CpsProp_BuildTableRowLayout(&l.reader, &l.story, &tap, nullptr, 0, mark1 + 1, 1, 1, 0), 1);
    const DocTableRowLayout& row = l.story.chars[0].rowLayouts[0];
    if (c.otherText) { EXPECT_DOUBLE_EQ(row.cells[0].contentHeight, 100); }
    EXPECT_DOUBLE_EQ(row.cells[1].turnedLength, c.length);
    int32_t lines = 0;
    for (int32_t i = mark0 + 1; i <= mark1; ++i) lines += l.story.chars[i].lineEnd;
    EXPECT_EQ(lines, c.lines);
  }
  Line alone(turned + u"\u0007\u0007");
  const int32_t mark = static_cast<int32_t>(turned.size());
  alone.story.chars[mark].kind = alone.story.chars[mark + 1].kind = kDocCharCellMark;
  int16_t centres[2] = {0, 600};
  uint8_t tc80[20] = {};
  tc80[0] = 1 << 2;
  DocTap tap{};
  tap.defTable.itcMac = 1;
  tap.defTable.rgdxaCenter = centres;
  tap.defTable.tc80 = tc80;
  tap.defTable.tc80Count = 1;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&alone.reader, &alone.story, &tap, nullptr, 0, mark + 1, 1, 1, 0), 1);
  EXPECT_DOUBLE_EQ(alone.story.chars[0].rowLayouts[0].cells[0].turnedLength, 0);
  int32_t lines = 0;
  for (int32_t i = 0; i <= mark; ++i) lines += alone.story.chars[i].lineEnd;
  EXPECT_EQ(lines, 2) << "broken by the cell's width, 600 twips";
}

TEST(DocTableRowLayouts, CellCountIsClampedAndNestedRowsKeepTheirOwnRecord) {
  RowFixture f;
  f.tap.defTable.itcMac = 255;
  f.tap.defTable.tc80Count = 3;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  EXPECT_EQ(f.line.story.chars[0].rowLayouts[0].cellCount, kDocMaxRowCells);
  f.tap.defTable.itcMac = 1;
  const int32_t header = 0;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, &header, 0, 8, 1, 2, 0), 1);
  EXPECT_EQ(f.line.story.chars[0].rowLayoutCount, 2);
  EXPECT_EQ(f.line.story.chars[0].rowLayouts[0].cellCount, kDocMaxRowCells);
  EXPECT_EQ(f.line.story.chars[0].rowLayouts[1].cellCount, 1);
  EXPECT_EQ(f.line.story.chars[0].rowLayouts[1].headerRow, 1);
  EXPECT_LT(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 0, 0), 0);
  EXPECT_LT(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, nullptr, nullptr, 0, 8, 1, 1, 0), 0);
}

TEST(DocTableRowLayouts, TableBordersAndBorderRanges) {
  RowFixture f;
  uint8_t* b = f.tap.tableBorders;
  b[0] = 48;
  const uint8_t top[8] = {0xFF, 0, 0, 0, 16, 1, 0, 0};      // red, 2 points, single
  const uint8_t insideV[8] = {0, 0xFF, 0, 0, 4, 3, 0, 0};   // green, half a point, double
  std::memcpy(b + 1, top, 8);
  std::memcpy(b + 1 + 40, insideV, 8);
  const uint8_t range[12] = {11, 1, 3, 0x08, 0, 0, 0xFF, 0, 8, 1, 0, 0};  // right sides of cells 1-2, blue
  std::memcpy(f.tap.cellBorders[0], range, 12);
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  const DocTableRowLayout& row = f.line.story.chars[0].rowLayouts[0];
  EXPECT_EQ(row.tableBorders[0].style, 1);
  EXPECT_EQ(row.tableBorders[0].points, 2);
  EXPECT_EQ(row.tableBorders[0].colour, 0xFF0000FFu);
  EXPECT_EQ(row.tableBorders[1].style, 0);  // declared, no line
  EXPECT_EQ(row.cells[1].columnLeft.style, 3);
  EXPECT_EQ(row.cells[1].columnLeft.colour, 0xFF00FF00u);
  EXPECT_EQ(row.cells[1].columnLeft.firstBoundary, 1000);  // the cell boundary stays
  EXPECT_EQ(row.cells[0].borderMask & 8, 0);
  for (int j : {1, 2}) {
    EXPECT_EQ(row.cells[j].borderMask & 8, 8) << j;
    EXPECT_EQ(row.cells[j].borders[3].colour, 0xFFFF0000u) << j;
    EXPECT_EQ(row.cells[j].borders[3].points, 1) << j;
  }
}

TEST(DocTableRowLayouts, PreferredWidthsScaleToThePercentTable) {
  RowFixture f;
  DocLayout layout;
  DocSection section{};
  section.limitCp = 1000;
  section.currentColumn = 1;
  section.columnWidths[0] = 9360;
  section.horizontalScale = 1;
  layout.sections = &section;
  layout.sectionCount = 1;
  f.line.reader.layout = &layout;
  std::memset(f.tc80, 0, sizeof f.tc80);
  const int16_t preferred[3] = {1000, 2000, 1000};
  for (int j = 0; j < 3; ++j) {
    f.tc80[20 * j + 1] = 3 << 1;  // twips (ftsWidth in bits 9-11)
    f.tc80[20 * j + 2] = static_cast<uint8_t>(preferred[j] & 0xFF);
    f.tc80[20 * j + 3] = static_cast<uint8_t>(preferred[j] >> 8);
  }
  f.tap.defTable.rgdxaCenter = nullptr;
  const uint8_t table[3] = {2, 0x88, 0x13};  // 5000 fiftieths of a percent
  std::memcpy(f.tap.tableWidth, table, 3);
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  const DocTableRowLayout& row = f.line.story.chars[0].rowLayouts[0];
  EXPECT_DOUBLE_EQ(row.cells[0].width, 2340);
  EXPECT_DOUBLE_EQ(row.cells[1].width, 4680);
  EXPECT_DOUBLE_EQ(row.cells[2].width, 2340);
  EXPECT_EQ(row.preferredWidth, static_cast<int32_t>(9360 / 3.75));
  f.line.reader.layout = nullptr;
}

TEST(DocTableRowLayouts, NestedRowsAndFloatingObjectsInCells) {
  RowFixture f;
  DocFloatingObject shape{};
  shape.wr = 2;
  f.line.story.chars[0].kind = kDocCharObject;
  DocStory_CharExtra(&f.line.story, 0)->object = &shape;
  // "cd" of the second cell is a nested row, exactly 100 pixels high.
  DocTap nested{};
  nested.defTable.itcMac = 1;
  nested.dyaRowHeight = -960;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &nested, nullptr, 3, 4, 1, 2, 0), 1);
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  const DocTableRowLayout& row = f.line.story.chars[0].rowLayouts[0];
  EXPECT_DOUBLE_EQ(row.cells[1].contentHeight, 100 + 20);  // the nested row, then "e"
  EXPECT_DOUBLE_EQ(row.cells[0].contentHeight, 20);
  EXPECT_EQ(shape.inCell, 1);
  EXPECT_EQ(shape.cellIndex, 0);
  EXPECT_EQ(shape.rowCharIndex, 0);
  DocStory_CharExtra(&f.line.story, 0)->object = nullptr;
}

TEST(DocTableRowLayouts, FloatingTableExclusion) {
  RowFixture f;
  f.tap.pc = (1 << 4) | (1 << 6);  // relative to the page vertically, the margin horizontally
  f.tap.dxaAbs = 720;
  f.tap.dyaAbs = 1440;
  f.tap.dyaFromText = f.tap.dyaFromTextBottom = 96;
  f.tap.dxaFromText = f.tap.dxaFromTextRight = 144;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  DocSection section{};
  section.leftMargin = 1440;
  section.currentColumn = 1;
  section.columnWidths[0] = 9360;
  ASSERT_EQ(CpsProp_AddTableExclusion(&f.line.reader, &section, &f.line.story, 0, 1000, 50, 0, 20), 1);
  ASSERT_EQ(f.line.reader.exclusionCount, 1);
  const DocExclusion& a = f.line.reader.exclusions[0];
  const double x = (1440 + 720) / 3.75 - 1440 / 3.75;
  EXPECT_DOUBLE_EQ(a.left, x - 144 / 3.75);
  EXPECT_DOUBLE_EQ(a.leftPixels, x * 3.75 / 9.6 - 144 / 9.6);
  EXPECT_DOUBLE_EQ(a.top, 1440 / 9.6 - 10 - 20);
  EXPECT_DOUBLE_EQ(a.width, 288 / 3.75 + 1000);
  EXPECT_DOUBLE_EQ(a.height, 10 + 10 + 50);
  EXPECT_EQ(CpsProp_AddTableExclusion(&f.line.reader, &section, &f.line.story, 1, 1000, 50, 0, 0),
            VK_ERR_INVALID_PARAMETER);  // no row starts there
}

TEST(DocMarginals, FramesAndTableRowsInHeaders) {
  // "ab" a framed paragraph (its mark at 2), then "cd" of plain text.
  Line l(u"ab\rcd");
  l.story.chars[2].kind = kDocCharFrameParaMark;
  DocFrameRecord& frame = DocStory_CharExtra(&l.story, 0)->frame;
  frame.positioned = 1;
  frame.width = 1440;
  frame.pcVert = 1;  // page: the frame does not move with the text
  frame.dyaAbs = 1920;
  DocSection section{};
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.topMargin = 1440;
  section.headerDistance = 720;
  DocMarginalStory header{};
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&l.reader, &section, &header, &l.story, 1), 1);
  EXPECT_EQ(DocChar_Extra(l.story.chars[0]).frameLast, 2);
  EXPECT_EQ(l.story.chars[2].lineEnd, 1);
  EXPECT_EQ(frame.height, static_cast<int16_t>(20 * 9.6));  // the measured block, in twips
  // The frame's bottom with the margin's part above it holds the header open.
  const double bottom = (1920 - 1440) / 9.6 + 20 + (1440 - 720) / 9.6;
  EXPECT_DOUBLE_EQ(header.height, bottom);
  EXPECT_DOUBLE_EQ(header.secondHeight, bottom);
  // A footer's frame is measured but bounds nothing.
  frame.height = 0;
  DocMarginalStory footer{};
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&l.reader, &section, &footer, &l.story, 0), 1);
  EXPECT_DOUBLE_EQ(footer.height, 20);

  // A negative width is no size: the block is as wide as the header's text,
  // not laid out a character a line.
  Line wide(u"abcd efgh\rx");
  wide.story.chars[9].kind = kDocCharFrameParaMark;
  DocFrameRecord& negative = DocStory_CharExtra(&wide.story, 0)->frame;
  negative.positioned = 1;
  negative.width = -1440;
  negative.pcVert = 1;
  DocMarginalStory unsized{};
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&wide.reader, &section, &unsized, &wide.story, 1), 1);
  EXPECT_EQ(negative.height, static_cast<int16_t>(20 * 9.6));

  // A table row stands whole, or is cut when it passes half the page.
  RowFixture f;
  ASSERT_EQ(CpsProp_BuildTableRowLayout(&f.line.reader, &f.line.story, &f.tap, nullptr, 0, 8, 1, 1, 0), 1);
  DocMarginalStory rows{};
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&f.line.reader, &section, &rows, &f.line.story, 1), 1);
  EXPECT_DOUBLE_EQ(rows.height, 31.25);
  section.pageHeight = 590;  // half the page: a little under the row
  ASSERT_EQ(CpsProp_MeasureMarginalStory(&f.line.reader, &section, &rows, &f.line.story, 1), 1);
  EXPECT_DOUBLE_EQ(rows.height, 0);
  EXPECT_EQ(f.line.story.chars[0].truncated, 1);
}

TEST(DocMarginals, FrameBlocksAddTheirLines) {
  Line l(u"aaaa bbbb\rcc");
  l.story.chars[9].kind = kDocCharLineEnd;
  double height = 5;
  ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, nullptr, 0, 11, &height, 0, 0, 60, 0), 1);
  EXPECT_DOUBLE_EQ(height, 5 + 3 * 20);  // "aaaa ", "bbbb" + mark, "cc"
  EXPECT_EQ(l.story.chars[4].lineEnd, 1);
  EXPECT_LT(CpsProp_MeasureFrameBlock(&l.reader, &l.story, nullptr, 4, 2, &height, 0, 0, 60, 0), 0);
}

}  // namespace

namespace {

TEST(DocExclusions, TextFlowsAroundAreasAndBelowFullWidthOnes) {
  Line l(u"aa aa aa aa");
  ASSERT_EQ(l.Build(120), 10);
  DocExclusion area{};
  area.width = 50;
  area.widthPixels = 50 * 3.75 / 9.6;
  area.height = area.height2 = 100;
  ASSERT_EQ(CpsProp_AppendExclusion(&l.reader, &area), 1);
  EXPECT_EQ(l.Build(120), 5);  // the text resumes at 50
  EXPECT_EQ(l.story.chars[0].wrapFlags[0], 1);
  EXPECT_DOUBLE_EQ(DocChar_Extra(l.story.chars[0]).resume[0], 50);
  // Below the area the line is untouched.
  DocLineRequest q;
  q.available = 120;
  q.top = 150;
  double h[2];
  l.story.chars[0].wrapFlags[0] = 0;
  EXPECT_EQ(CpsProp_BuildLine(&l.reader, &l.story, &q, h), 10);
  EXPECT_EQ(l.story.chars[0].wrapFlags[0], 0);
  // An area across the whole width moves the line below it.
  l.reader.exclusions[0].width = 500;
  q.top = 40;
  EXPECT_EQ(CpsProp_BuildLine(&l.reader, &l.story, &q, h), 10);
  EXPECT_DOUBLE_EQ(h[0], 20 + 60);
  EXPECT_DOUBLE_EQ(l.reader.wrapShift, 60);
  CpsProp_FreeExclusions(&l.reader);
  EXPECT_EQ(l.reader.exclusionCount, 0);
}

// A Word frame's area keeps whole words out of it and its text on its wider
// side, as LibreOffice does: with more room after the frame the line starts
// past it, the room before it empty; with less or as much (to within two
// units) the line ends before it (a centred frame keeps its text on the
// left). Another area at the same place moves the text at the character that
// reaches it.
TEST(DocExclusions, FrameAreasKeepWholeWordsOutAndResumeOnAWiderRight) {
  const struct {
    double left;
    bool frame;
    int32_t end, moved;  // the line's last character; where it resumes (-1 none)
  } cases[] = {{30, true, 5, 0},    {45, true, 2, -1},   {70, true, 5, -1}, {70, false, 8, 7},
               // Sides 1.2 units apart (a centred frame in a fractional
               // width) count as alike; 3 apart do not.
               {44.4, true, 2, -1}, {43.5, true, 2, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.left) + (k.frame ? " frame" : " area"));
    Line l(u"aa aa aa aa");
    DocStory_CharExtra(&l.story, 0)->frame.positioned = k.frame ? 1 : 0;
    DocExclusion area{};
    area.left = k.left;
    area.leftPixels = k.left * 3.75 / 9.6;
    area.width = 30;
    area.widthPixels = 30 * 3.75 / 9.6;
    area.height = area.height2 = 100;
    area.anchor = 0;
    ASSERT_EQ(CpsProp_AppendExclusion(&l.reader, &area), 1);
    EXPECT_EQ(l.Build(120), k.end);
    for (int32_t i = 0; i < l.story.charCount; ++i)
      EXPECT_EQ(l.story.chars[i].wrapFlags[0], i == k.moved ? (k.frame ? 2 : 1) : 0) << i;
    if (k.moved >= 0) { EXPECT_DOUBLE_EQ(DocChar_Extra(l.story.chars[k.moved]).resume[0], k.left + 30); }
    if (k.frame && k.moved < 0) { EXPECT_DOUBLE_EQ(DocChar_Extra(l.story.chars[0]).wrapLimit, k.left * 3.75 / 9.6); }
  }
}

// A frame block laid out away from the column's left keeps its lines at the
// frame's width; the spacing before its first paragraph and after its last
// lies outside the frame's text.
TEST(DocMarginals, FrameBlocksAwayFromTheLeftAndTheirSpacing) {
  for (const double x : {0.0, 500.0}) {
    SCOPED_TRACE(x);
    Line l(u"aaaa bbbb\rcc");
    l.story.chars[9].kind = kDocCharLineEnd;
    l.story.paras[0].spaceBefore = 192;
    l.story.paras[0].spaceAfter = 96;
    double height = 0;
    ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, nullptr, 0, 11, &height, x, 0, 60, 0), 1);
    EXPECT_DOUBLE_EQ(height, 3 * 20);
    EXPECT_EQ(l.story.chars[4].lineEnd, 1);
  }
}

// A frame the text does not wrap around (wr 1) keeps the text above and
// below it: its area spans the line whatever the frame's width.
TEST(DocExclusions, FramesWithoutWrappingSpanTheLine) {
  for (const uint8_t wrap : {0, 1, 2}) {
    SCOPED_TRACE(wrap);
    Line l(u"abcd");
    DocSection s{};
    s.pageWidth = 12240;
    s.leftMargin = s.rightMargin = 1440;
    DocFrameRecord& frame = DocStory_CharExtra(&l.story, 0)->frame;
    frame.hAlign = 2;  // at the column's right
    frame.width = 1440;
    frame.height = 960;
    frame.wrap = wrap;
    frame.dyaFromText = 192;
    const double column = (12240 - 1440 - 1440) / 3.75;
    ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 3, 0, column), 1);
    const DocExclusion& f = l.reader.exclusions[0];
    EXPECT_DOUBLE_EQ(f.left, wrap == 1 ? -1 : column - 1440 / 3.75);  // ending at the column's right
    // Spanned, past any line's right end and down to the distance from the text.
    EXPECT_GE(f.width, wrap == 1 ? 1e6 : 1440 / 3.75);
    EXPECT_GE(f.widthPixels, wrap == 1 ? 1e6 : 1440 / 9.6);
    EXPECT_DOUBLE_EQ(f.height, wrap == 1 ? 120 : 100);
    // A line beside it resumes after it or, spanned, moves below it.
    l.reader.exclusions[0].left = wrap == 1 ? -1 : 0;
    EXPECT_EQ(l.Build(1000), 3);
    EXPECT_EQ(DocChar_Extra(l.story.chars[0]).wrapDrop, wrap == 1 ? 120 : 0);
    // Text right of the column (a negative right indent) moves below too.
    if (wrap != 1) continue;
    DocLineRequest q;
    q.leftOffset = column + 100;
    q.available = column + 500;
    double pair[2];
    EXPECT_EQ(CpsProp_BuildLine(&l.reader, &l.story, &q, pair), 3);
    EXPECT_EQ(DocChar_Extra(l.story.chars[0]).wrapDrop, 120);
  }
}

// Two 3 in columns 0.5 in apart on a page with a 1.5 in left margin, in fine
// units: a 1 in frame at the second column's left (area from 0, 384 wide).
struct SecondColumn {
  Line l{u"aa aa aa"};
  DocSection s{};
  SecondColumn() {
    s.pageWidth = 12240;
    s.leftMargin = 2160;
    s.rightMargin = 720;
    s.columnOffset = 5040;
    DocFrameRecord& frame = DocStory_CharExtra(&l.story, 0)->frame;
    frame.positioned = 1;
    frame.width = 1440;
    frame.height = 960;
    EXPECT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 1, 0, 4320 / 3.75), 1);
  }
};

// A 1 in frame block at the margin's left (1.5 in from the page's edge),
// beside a frame at the second column's left, stands over the first column:
// its lines, counted from the column as the areas are, pass the frame
// untouched (one line, not pushed below it).
TEST(DocExclusions, MarginFrameBlockBesideALaterColumnsFrame) {
  SecondColumn c;
  ASSERT_EQ(c.l.reader.exclusionCount, 1);
  EXPECT_DOUBLE_EQ(c.l.reader.exclusions[0].left, 0);
  EXPECT_DOUBLE_EQ(c.l.reader.exclusions[0].width, 384);
  DocFrameRecord block{};
  block.pcHorz = 2;
  block.hAlign = 255;
  block.dxaAbs = 2160;
  double x = -1, y = 0, height = 0;
  CpsProp_FramePosition(&c.l.reader, &block, &c.s, &x, &y, 384, 0, 4320 / 3.75);
  EXPECT_DOUBLE_EQ(x, 0);
  ASSERT_EQ(CpsProp_MeasureFrameBlock(&c.l.reader, &c.l.story, &c.s, 3, 4, &height, x - c.s.columnOffset / 3.75, 0,
                                      384, 0),
            1);
  EXPECT_DOUBLE_EQ(height, 20);
}

// A frame block's tabs count from where they did in the first column when
// its lines count from a later column's edge: the same advances either way.
TEST(DocExclusions, FrameBlockTabsInALaterColumnKeepTheirStops) {
  for (const int16_t stop : {int16_t(0), int16_t(900)}) {
    SCOPED_TRACE(stop);
    Line l(u"a\tb");
    l.tabs[0] = DocTabStop{stop, 0, 0};
    l.story.paras[0].tabs = stop ? l.tabs : nullptr;
    l.story.paras[0].tabCount = stop ? 1 : 0;
    DocSection s{};
    const double x = 100;
    double height = 0;
    ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, &s, 0, 2, &height, x, 0, 300, 0), 1);
    const double first = l.story.chars[1].fineWidth;
    EXPECT_GT(first, 0);
    s.columnOffset = 5040;
    const double column = s.columnOffset / 3.75;
    ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, &s, 0, 2, &height, x - column, 0, 300, 0, column), 1);
    EXPECT_DOUBLE_EQ(l.story.chars[1].fineWidth, first);
    }
}

// A right-to-left paragraph's tabs count from its right indent both when
// finding the stop and when measuring to it: a stop the indent already
// passes is skipped for the next default stop, not reached backwards.
TEST(DocLines, RightToLeftTabsCountFromTheRightIndent) {
  const struct {
    int16_t stop;
    double end;  // where the tab ends, fine units from the margin
  } cases[] = {{900, 240}, {600, 384}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stop);
    Line l(u"a\tb");
    l.tabs[0] = DocTabStop{k.stop, 0, 0};
    l.story.paras[0].tabs = l.tabs;
    l.story.paras[0].tabCount = 1;
    l.story.paras[0].rightToLeft = 1;
    l.story.paras[0].rightIndent = 720;  // 192 fine units
    ASSERT_EQ(l.Build(1000), 2);
    EXPECT_DOUBLE_EQ(192 + 10 + l.story.chars[1].fineWidth, k.end);
  }
}

// A frame's lines start at its left without the paragraph's indent (the
// drawing places them there too), so an indented framed paragraph's tabs
// reach their stops, and a right stop past the frame widens the line to it.
TEST(DocExclusions, IndentedFrameBlockTabsReachTheirStops) {
  const struct {
    const char16_t* text;
    uint8_t alignment;
    double frameWidth;
  } cases[] = {{u"a\tb", 0, 300}, {u"a\tbb cc", 2, 200}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.alignment);
    Line l(k.text);
    l.tabs[0] = DocTabStop{900, k.alignment, 0};  // 240 fine units
    l.story.paras[0].tabs = l.tabs;
    l.story.paras[0].tabCount = 1;
    l.story.paras[0].leftIndent = 360;  // 96 fine units
    const int32_t last = l.story.charCount - 1;
    double height = 0;
    ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, nullptr, 0, last, &height, 0, 0, k.frameWidth, 0), 1);
    const double tail = k.alignment == 2 ? (l.story.charCount - 2) * 10 : 0;
    EXPECT_DOUBLE_EQ(10 + l.story.chars[1].fineWidth + tail, 240);
    EXPECT_DOUBLE_EQ(height, 20);  // one line: the right stop widens it
  }
}

// A right tab past a frame block's width widens its line to the stop in a
// later column as in the first: the stop counts from the margin, the line's
// end from the column, so the block takes as many lines either way.
TEST(DocExclusions, FrameBlockRightTabsInALaterColumnReachTheirStop) {
  Line l(u"a\tbb cc dd ee ff gg hh ii jj kk");
  l.tabs[0] = DocTabStop{900, 2, 0};  // 240 fine units from the margin
  l.story.paras[0].tabs = l.tabs;
  l.story.paras[0].tabCount = 1;
  const int32_t last = l.story.charCount - 1;
  DocSection s{};
  double first = 0, later = 0;
  ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, &s, 0, last, &first, 0, 0, 200, 0), 1);
  s.columnOffset = 5040;
  const double column = s.columnOffset / 3.75;
  ASSERT_EQ(CpsProp_MeasureFrameBlock(&l.reader, &l.story, &s, 0, last, &later, -column, 0, 200, 0, column), 1);
  EXPECT_GT(first, 20);  // the text runs past the stop onto a second line
  EXPECT_DOUBLE_EQ(later, first);
}

// Moving to the next column keeps a wrapped frame's area where it stands on
// the page (a column further left in the new column's terms, so a line there
// runs through) and drops one spanning its column's lines, unless the
// frame's box reaches into the new column.
TEST(DocExclusions, FrameAreasStayInTheirColumn) {
  for (const uint8_t wrap : {0, 1}) {
    SCOPED_TRACE(wrap);
    {
      // A box reaching the new (third) column keeps a no-wrap span there.
      SecondColumn c;
      DocCharExtra* extra = DocStory_CharExtra(&c.l.story, 0);
      extra->frame.wrap = wrap;
      extra->frameBox[0] = 5040 / kDocTwipsPerPixel;
      extra->frameBox[2] = 11000 / kDocTwipsPerPixel;
      c.l.reader.exclusionCount = 0;
      ASSERT_EQ(CpsProp_AddFrameExclusion(&c.l.reader, &c.s, &c.l.story, 0, 1, 0, 4320 / 3.75), 1);
      ASSERT_EQ(c.l.reader.exclusionCount, 1);
      CpsProp_AreasToColumn(&c.l.reader, &c.l.story, -5040, 2160 + 10080, 2160 + 14400);
      EXPECT_EQ(c.l.reader.exclusionCount, 1);
    }
    SecondColumn c;
    DocCharExtra* extra = DocStory_CharExtra(&c.l.story, 0);
    extra->frame.wrap = wrap;
    extra->frameBox[0] = 5040 / kDocTwipsPerPixel;  // 1 in wide at the second column's left, pixels from the margin
    extra->frameBox[2] = 6480 / kDocTwipsPerPixel;
    c.l.reader.exclusionCount = 0;
    ASSERT_EQ(CpsProp_AddFrameExclusion(&c.l.reader, &c.s, &c.l.story, 0, 1, 0, 4320 / 3.75), 1);
    CpsProp_AreasToColumn(&c.l.reader, &c.l.story, -5040, 2160 + 10080, 2160 + 14400);
    ASSERT_EQ(c.l.reader.exclusionCount, wrap == 1 ? 0 : 1);
    if (wrap == 0) {
      EXPECT_DOUBLE_EQ(c.l.reader.exclusions[0].left, -1344);
    }
    EXPECT_EQ(c.l.Build(1000), 7);
    for (int32_t i = 0; i < c.l.story.charCount; ++i) EXPECT_EQ(c.l.story.chars[i].wrapFlags[0], 0) << i;
  }
}

// A letter page with 1 in side margins.
DocSection LetterPage() {
  DocSection s{};
  s.pageWidth = 12240;
  s.leftMargin = s.rightMargin = 1440;
  return s;
}

// The line's first character opens a frame of that size and place.
DocFrameRecord& PositionedFrame(Line& l, int16_t width, int16_t height, int16_t dxaAbs, uint8_t relation,
                                uint8_t align) {
  DocFrameRecord& frame = DocStory_CharExtra(&l.story, 0)->frame;
  frame.positioned = 1;
  frame.width = width;
  frame.height = height;
  frame.dxaAbs = dxaAbs;
  frame.pcHorz = relation;
  frame.hAlign = align;
  return frame;
}

// A negative frame width is no size: the area takes its text's width, as
// one of width 0 does, and the line starts past it (the wider side).
TEST(DocExclusions, NegativeFrameWidthsTakeTheirTextsWidth) {
  Line l(u"aa aa aa");
  const DocSection s = LetterPage();
  PositionedFrame(l, -1440, 960, 120, 0, 255);
  ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 1, 0, 120), 1);
  EXPECT_DOUBLE_EQ(l.reader.exclusions[0].width, 20);
  EXPECT_EQ(l.Build(1000), 7);
  EXPECT_EQ(l.story.chars[0].wrapFlags[0], 2);
  EXPECT_DOUBLE_EQ(DocChar_Extra(l.story.chars[0]).resume[0],
                   l.reader.exclusions[0].left + l.reader.exclusions[0].width);
}

// A hostile file's many frames on one page: the areas stop at the page's cap
// (as shapes' do) and the array grows by doubling, not by a fixed step.
TEST(DocExclusions, FrameAreasStopAtThePageCap) {
  Line l(u"ab");
  DocSection s{};
  s.pageWidth = 12240;
  s.leftMargin = s.rightMargin = 1440;
  DocStory_CharExtra(&l.story, 0)->frame.height = 960;
  int32_t grows = 0, capacity = 0;
  for (int i = 0; i < kDocMaxPageExclusions + 50; ++i) {
    ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 1, 0, 1000), 1);
    if (l.reader.exclusionCapacity != capacity) ++grows;
    capacity = l.reader.exclusionCapacity;
  }
  EXPECT_EQ(l.reader.exclusionCount, kDocMaxPageExclusions);
  EXPECT_LE(grows, 16);
  CpsProp_FreeExclusions(&l.reader);
}

// Hostile frames: wider than the page, at the most negative or positive
// offset a file can give, by the column, the margin or the page, wrapped or
// not; and 1000 on one line. Each area is finite, and a line beside them
// ends inside its text, at worst moved below the tallest of them.
TEST(DocExclusions, HostileFramesLeaveLinesBounded) {
  struct Case {
    int16_t width, dxaAbs;
    uint8_t relation, align, wrap;
  };
  const Case cases[] = {{32767, 0, 0, 255, 2},      {32767, 0, 2, 1, 2},     {1440, -32768, 0, 255, 2},
                        {1440, -32768, 2, 255, 2},  {1440, 32767, 1, 255, 2}, {32767, -32768, 1, 2, 1},
                        {-32768, -32768, 2, 0, 2},  {32767, 32767, 2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.dxaAbs << " " << int(c.relation) << " " << int(c.wrap));
    Line l(u"aa aa aa");
    const DocSection s = LetterPage();
    PositionedFrame(l, c.width, 960, c.dxaAbs, c.relation, c.align).wrap = c.wrap;
    ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 1, 0, 1000), 1);
    const DocExclusion& a = l.reader.exclusions[0];
    for (const double v : {a.left, a.leftPixels, a.width, a.widthPixels, a.top, a.height}) EXPECT_TRUE(std::isfinite(v));
    const int32_t end = l.Build(1000);
    EXPECT_GE(end, 0);
    EXPECT_LT(end, l.story.charCount);
    EXPECT_LE(DocChar_Extra(l.story.chars[0]).wrapDrop, 120 + 1);
  }
  Line l(u"aa aa aa aa aa aa aa aa");
  const DocSection s = LetterPage();
  DocFrameRecord& frame = PositionedFrame(l, 30, 96, 0, 0, 255);
  frame.wrap = 2;
  for (int i = 0; i < 1000; ++i) {
    frame.dxaAbs = static_cast<int16_t>(i * 37 % 9000);
    frame.height = static_cast<int16_t>(96 + i % 7 * 96);
    ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 1, 0, 1000), 1);
  }
  EXPECT_EQ(l.reader.exclusionCount, 1000);
  const int32_t end = l.Build(1000);
  EXPECT_GE(end, 0);
  EXPECT_LT(end, l.story.charCount);
  EXPECT_LE(DocChar_Extra(l.story.chars[0]).wrapDrop, 7 * 10 + 1);
}

TEST(DocExclusions, FramesAndDroppedCapitals) {
  Line l(u"abcd");
  DocSection s{};
  s.pageWidth = 12240;
  s.leftMargin = s.rightMargin = 1440;
  DocStory_CharExtra(&l.story, 0)->frame.hAlign = 0;  // at the column's left
  DocStory_CharExtra(&l.story, 0)->frame.height = 960;
  for (int i = 0; i < 25; ++i) ASSERT_EQ(CpsProp_AddFrameExclusion(&l.reader, &s, &l.story, 0, 3, 0, 1000), 1);
  EXPECT_EQ(l.reader.exclusionCount, 25);
  EXPECT_GE(l.reader.exclusionCapacity, 25);
  const DocExclusion& f = l.reader.exclusions[0];
  EXPECT_DOUBLE_EQ(f.width, 40);  // no frame width: as wide as its text
  EXPECT_DOUBLE_EQ(f.height, 100);
  l.story.paras[0].lineRule = 3;
  l.story.paras[0].lineValue = 480;
  ASSERT_EQ(CpsProp_AddCharExclusion(&l.reader, &l.story, 1, 10, 5), 1);
  const DocExclusion& d = l.reader.exclusions[25];
  EXPECT_DOUBLE_EQ(d.height, 50);
  EXPECT_DOUBLE_EQ(d.width, 10);
  EXPECT_DOUBLE_EQ(d.top, 10);
  // A dropped capital's area reaches its distance from the text further:
  // 144 twips are 38.4 fine units of 3.75 twips and 15 pixels at 150 dpi;
  // a paragraph without a drop cap keeps the letter's own width.
  for (const int32_t kind : {1, 0}) {
    l.story.paras[0].dropCapKind = kind;
    l.story.paras[0].dropCapFromText = 144;
    ASSERT_EQ(CpsProp_AddCharExclusion(&l.reader, &l.story, 1, 10, 5), 1);
    const DocExclusion& e = l.reader.exclusions[l.reader.exclusionCount - 1];
    EXPECT_DOUBLE_EQ(e.width, kind ? 10 + 144 / 3.75 : 10);
    EXPECT_DOUBLE_EQ(e.widthPixels, l.story.chars[1].width + (kind ? 15 : 0));
  }
  EXPECT_LT(CpsProp_AddCharExclusion(&l.reader, &l.story, 99, 0, 0), 0);
  CpsProp_FreeExclusions(&l.reader);
}

}  // namespace
