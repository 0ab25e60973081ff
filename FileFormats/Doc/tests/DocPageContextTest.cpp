// Line starts in page, frame, indent and cell text, colour indexes and
// records, tab-stop merging, and the layout's story arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CpsProp.h"
#include "DocPageContext.h"
#include "vkfil.h"

namespace {

// Value-initialisation zeroes the fields not set here, so firstLineKind stays 0 and a test must
// set it itself to get a first-line or hanging indent.
DocParaRecord Para(uint8_t justification, bool rtl = false, int16_t left = 0, int16_t right = 0) {
  DocParaRecord p{};
  p.justification = justification;
  p.rightToLeft = rtl;
  p.leftIndent = left;
  p.rightIndent = right;
  return p;
}

// A page context with just enough set to place a line. At 9.6 twips to the pixel, the left margin
// of 1440 twips is 150 pixels and the column offset of 96 is 10. ctx.section points at this
// object's own section, so a copied Context would still read the section of the one it was copied
// from.
struct Context {
  DocSection section{};
  DocPageContext ctx{};
  Context() {
    ctx.unitMode = 0;
    ctx.twipsPerPixel = 9.6;
    ctx.fineDivisor = 3.75;
    section.leftMargin = 1440;
    section.rightMargin = 960;
    section.pageWidth = 12240;
    section.columnOffset = 96;
    ctx.section = &section;
    ctx.lineWidth = 900;
  }
};

// Worked in pixels, the left edge is 2016 / 9.6 = 210 and the width left after the indent is 900 -
// 50 = 850. Left to right, the three justifications give 215, 490 and 765. Right to left, the edge
// is 10704 / 9.6 = 1115 and they give 540, 815 and 1090: justification 0 still puts the text at
// the left side and 2 at the right, but b and c are now subtracted.
TEST(DocLineStart, PageTextInBothDirections) {
  const double g = 9.6;
  struct Case {
    uint8_t just;
    bool rtl;
    double expected;  // for a = 300, b = 20, c = 5, line indent 480 twips
  } cases[] = {
      {0, false, (1440 + 96 + 480) / g + 5},
      {1, false, (1440 + 96 + 480) / g + std::trunc((900 - 480 / g) / 2 - 150) + 5},
      {2, false, (1440 + 96 + 480) / g + (900 - 480 / g) - 300 + 5},
      {0, true, (12240 - 960 - 96 - 480) / g - (900 - 480 / g) + 300 - 20 - 5},
      {1, true, (12240 - 960 - 96 - 480) / g - std::trunc((900 - 480 / g) / 2 - 150) - 20 - 5},
      {2, true, (12240 - 960 - 96 - 480) / g - 20 - 5},
  };
  for (const Case& c : cases) {
    // A fresh context for each case, because DocPage_LineStartX writes line state such as
    // lineIndent back into it.
    Context t;
    // The previous line left the same indent, so W is line width - 480 / g.
    t.ctx.lineIndent = 480;
    const DocParaRecord p = Para(c.just, c.rtl, 480);
    EXPECT_NEAR(DocPage_LineStartX(&t.ctx, &p, kDocLinePage, 1, 300, 20, 5), c.expected, 1e-9)
        << int(c.just) << (c.rtl ? " rtl" : "");
    EXPECT_EQ(t.ctx.lineIndent, 480);
  }
}

TEST(DocLineStart, IndentsOfFirstAndLaterLines) {
  Context t;
  DocParaRecord p = Para(0, false, 720);
  p.firstLineKind = 1;
  p.firstLineIndent = 360;
  t.ctx.firstLine = 1;
  DocPage_LineStartX(&t.ctx, &p, kDocLinePage, 0, 0, 0, 0);
  EXPECT_EQ(t.ctx.lineIndent, 1080);
  t.ctx.firstLine = 0;
  DocPage_LineStartX(&t.ctx, &p, kDocLinePage, 0, 0, 0, 0);
  EXPECT_EQ(t.ctx.lineIndent, 720);
  p.firstLineKind = 2;  // hanging: later lines carry the magnitude
  DocPage_LineStartX(&t.ctx, &p, kDocLinePage, 0, 0, 0, 0);
  EXPECT_EQ(t.ctx.lineIndent, 1080);
  // Type 4 is the indent alone, shifted by the alignment.
  const DocParaRecord right = Para(2, false, 960);
  Context u;
  u.ctx.lineIndent = 960;
  // 100 + 3 + 700 = 803: the section's margin and column offset, 160 pixels together, take no part
  // in this line type.
  EXPECT_NEAR(DocPage_LineStartX(&u.ctx, &right, kDocLineIndent, 1, 100, 0, 3), 960 / 9.6 + 3 + (900 - 100 - 100),
              1e-9);
}

TEST(DocLineStart, FramesAndJustificationBase) {
  Context t;
  t.ctx.frameBase = 40;
  const DocParaRecord centre = Para(1);
  // Half the free width, (900 - 100) / 2 = 400, is added to the frame's base. The next call's
  // content is wider than the line, so its shift would be -50 and is dropped.
  EXPECT_DOUBLE_EQ(DocPage_LineStartX(&t.ctx, &centre, kDocLineFrame, 1, 100, 0, 0), 40 + 400);
  EXPECT_DOUBLE_EQ(DocPage_LineStartX(&t.ctx, &centre, kDocLineFrame, 1, 1000, 0, 0), 40);  // not positive: base
  EXPECT_EQ(t.ctx.justificationBase, 0);  // frames leave the line state
  t.ctx.lineNaturalWidth = 800;
  t.ctx.spaceCount = 4;
  DocPage_LineStartX(&t.ctx, &centre, kDocLinePage, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(t.ctx.justificationBase, 900);
  // The 100 pixels between the natural width of 800 and the base of 900 are shared among 4 spaces.
  EXPECT_DOUBLE_EQ(t.ctx.spaceExtra, 25);
}

// The cell margins are 10 and 20 pixels. A left-to-right table adds the cell's offset to the base
// (110). A right-to-left table subtracts it (90) and the cell extends leftwards from there, so its
// starts can be negative: 90 - 190 + 2 = -98. The content width comes from the context, as the
// width passed in is 0.
TEST(DocLineStart, TableCells) {
  struct Case {
    bool rtlTable, rtlPara;
    uint8_t just;
    double expected;  // base x 100, offset 10, width 200, content 150, margins 96/192 twips, b 60, c 2
  } cases[] = {
      {false, false, 0, 110 + 10 + 2},
      {false, false, 2, 110 + 200 - 20 - 150 + 2},
      {false, true, 2, 110 + 200 - 20 - 60 - 2},
      {false, true, 0, 110 + 10 + 90 - 2},
      {true, false, 0, 90 - (200 - 10) + 2},
      {true, true, 0, 90 - 200 + 10 + 90 - 2},
  };
  for (const Case& c : cases) {
    Context t;
    t.ctx.cellBaseX = 100;
    t.ctx.cellOffset = 10;
    t.ctx.cellWidth = 200;
    t.ctx.cellContentWidth = 150;
    t.ctx.cellLeftMargin = 96;
    t.ctx.cellRightMargin = 192;
    t.ctx.rightToLeftTable = c.rtlTable;
    const DocParaRecord p = Para(c.just, c.rtlPara);
    EXPECT_NEAR(DocPage_LineStartX(&t.ctx, &p, kDocLineCell, 1, 0, 60, 2), c.expected, 1e-9)
        << c.rtlTable << c.rtlPara << int(c.just);
  }
}

TEST(DocPageContextX, SetAndAdvance) {
  DocPageContext ctx{};
  DocPage_SetX(&ctx, 10);
  // A negative step moves forward by its magnitude: 10 + 4 = 14.
  EXPECT_DOUBLE_EQ(DocPage_AdvanceX(&ctx, -4), 14);
  EXPECT_DOUBLE_EQ(DocPage_AdvanceX(&ctx, 6), 20);
}

TEST(DocColours, IndexesAndRecords) {
  uint32_t c = 0;
  Doc_IcoToColor(13, &c, 0x12345678);
  EXPECT_EQ(c, 0xFF000080u);  // dark red
  Doc_IcoToColor(0, &c, 0x12345678);
  EXPECT_EQ(c, 0x12345678u);
  Doc_IcoToColor(17, &c, 7);
  EXPECT_EQ(c, 7u);
  // The last argument becomes the top byte of a colour found by index, while the fallback for
  // index 0 comes back whole, top byte included.
  EXPECT_EQ(Doc_IcoToRgb(13, 0, 0x80), 0x80000080u);
  EXPECT_EQ(Doc_IcoToRgb(0, 0xAABBCCDD, 0x80), 0xAABBCCDDu);
  const uint8_t automatic[4] = {1, 2, 3, 0xFF};
  const uint8_t given[4] = {0x10, 0x20, 0x30, 0};
  EXPECT_EQ(Doc_ResolveColor(automatic, 5), 5u);
  // The first byte ends up lowest and the top byte is set to 0xFF. A fourth byte of 0xFF, as in
  // the record before, selects the fallback instead.
  EXPECT_EQ(Doc_ResolveColor(given, 5), 0xFF302010u);
}

// Owns the array that DocRead_MergeTabStops hands out and frees it even when a failed ASSERT
// leaves the test early. Copying one would free the same array twice.
struct Tabs {
  DocTabStop* stops = nullptr;
  int16_t count = 0;
  ~Tabs() {
    if (stops) V_LocalFree(stops, __LINE__, __FILE__);
  }
};

// tbd packs the alignment in its low three bits and the leader above them, so 2 | (1 << 3) reads
// back as alignment 2, leader 1.
void AddPapx(DocPap* pap, int16_t position, uint8_t tbd) {
  pap->chgTabsPapx.add[pap->chgTabsPapx.cAdd % kDocMaxTabChanges] = DocTabAdd{position, tbd, 0};
  ++pap->chgTabsPapx.cAdd;
}

TEST(DocTabMerge, HangingStopBesideRightStops) {
  DocPap pap;
  PropPars_InitPap(&pap);
  AddPapx(&pap, 9000, 2 | (1 << 3));  // right, dotted leader
  Tabs t;
  // The last argument carries the indent kind in its low byte, 2 for hanging, and the stop's
  // position above it, here 360. A null reader is accepted and the merge answers 1.
  ASSERT_EQ(DocRead_MergeTabStops(nullptr, &t.stops, &t.count, &pap, 2 | (360 << 8)), 1);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.stops[0].position, 360);
  EXPECT_EQ(t.stops[0].alignment, 0);
  EXPECT_EQ(t.stops[1].position, 9000);
  EXPECT_EQ(t.stops[1].alignment, 2);
  EXPECT_EQ(t.stops[1].leader, 1);
  // Without a right stop the hanging stop is not added.
  DocPap left;
  PropPars_InitPap(&left);
  AddPapx(&left, 9000, 0);
  Tabs u;
  DocRead_MergeTabStops(nullptr, &u.stops, &u.count, &left, 2 | (360 << 8));
  ASSERT_EQ(u.count, 1);
  EXPECT_EQ(u.stops[0].position, 9000);
}

TEST(DocTabMerge, DeletionsFromEitherListAndSorting) {
  DocPap pap;
  PropPars_InitPap(&pap);
  AddPapx(&pap, 2000, 0);
  AddPapx(&pap, 500, 1);
  pap.chgTabs.add[0] = DocTabAdd{1000, 0, 0};
  pap.chgTabs.add[1] = DocTabAdd{2000, 3, 0};
  pap.chgTabs.cAdd = 2;
  // One deletion here removes 2000 from both lists, the other list's stop as well as the one added
  // beside it. That leaves 500 and 1000, sorted although 500 was added last.
  pap.chgTabs.del[0] = DocTabDel{2000, 0};
  pap.chgTabs.cDel = 1;
  Tabs t;
  DocRead_MergeTabStops(nullptr, &t.stops, &t.count, &pap, 0);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.stops[0].position, 500);
  EXPECT_EQ(t.stops[0].alignment, 1);
  EXPECT_EQ(t.stops[1].position, 1000);
  // Everything deleted: the tab fields stay as they were.
  DocPap gone;
  PropPars_InitPap(&gone);
  AddPapx(&gone, 700, 0);
  gone.chgTabsPapx.del[0] = 700;
  gone.chgTabsPapx.cDel = 1;
  Tabs u;
  DocRead_MergeTabStops(nullptr, &u.stops, &u.count, &gone, 0);
  EXPECT_EQ(u.count, 0);
  EXPECT_EQ(u.stops, nullptr);
}

TEST(DocTabMerge, SixtyFourFromEachListFitAndAreCut) {
  DocPap pap;
  PropPars_InitPap(&pap);
  for (int i = 0; i < 64; ++i) AddPapx(&pap, static_cast<int16_t>(100 + 10 * i), 0);
  // Right-aligned, since the hanging stop is added only beside a right stop.
  for (int i = 0; i < 64; ++i) pap.chgTabs.add[i] = DocTabAdd{static_cast<int16_t>(5000 + 10 * i), 2, 0};
  pap.chgTabs.cAdd = 64;
  Tabs t;
  // 128 stops and a hanging one are collected; the sorted result keeps 64.
  ASSERT_EQ(DocRead_MergeTabStops(nullptr, &t.stops, &t.count, &pap, 2 | (50 << 8)), 1);
  ASSERT_EQ(t.count, 64);
  EXPECT_EQ(t.stops[0].position, 50);
  // The cut follows the sort: 50 comes first, then 100 to 720, so 730 and all the right stops from
  // 5000 up are dropped.
  EXPECT_EQ(t.stops[63].position, 100 + 10 * 62);
}

int StopAnswer(int32_t, void*) { return -100; }

TEST(DocTabMerge, AnswersWithTheStatusCallback) {
  StatusCallbackRecord status{};
  status.Callback = StopAnswer;
  DocReader reader;
  reader.status = &status;
  DocPap pap;
  PropPars_InitPap(&pap);
  AddPapx(&pap, 720, 0);
  Tabs t;
  EXPECT_EQ(DocRead_MergeTabStops(&reader, &t.stops, &t.count, &pap, 0), -100);
  // The stops are stored although the callback's answer is returned, so the caller still has an
  // array to free.
  EXPECT_EQ(t.count, 1);
  // The missing output pointer decides the result here, not the callback's -100.
  EXPECT_EQ(DocRead_MergeTabStops(&reader, nullptr, &t.count, &pap, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Doc_CallStatusCallback(nullptr), 1);
}

TEST(DocStoryArrays, GrowAndFree) {
  const int64_t before = V_GetMemoryBlockCount();
  DocStory story;
  ASSERT_EQ(DocStory_Allocate(&story, 5, kDocStoryFootnotes, 40), 1);
  EXPECT_EQ(story.charCount, 5);
  EXPECT_EQ(story.chars[6].ch, 0);  // count + 2 records, zero-filled
  int32_t status = 1;
  for (int i = 0; i < 250; ++i) ASSERT_NE(DocStory_AppendParagraph(&story, &status), nullptr);
  EXPECT_EQ(story.paraCount, 250);
  EXPECT_EQ(story.paraCapacity, 300);
  // Allocated with the library's own allocator because DocStory_Free has to release each
  // paragraph's tabs too; if it did not, the block count below would stay one too high.
  story.paras[3].tabs = static_cast<DocTabStop*>(V_LocalAllocInit(4, sizeof(DocTabStop), __LINE__, __FILE__));
  ASSERT_NE(DocStory_AppendRun(&story, &status), nullptr);
  DocStory_Free(&story);
  EXPECT_EQ(story.kind, kDocStoryFootnotes);
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
  EXPECT_EQ(DocStory_Allocate(&story, -1, 0, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(DocUnitsConversion, FineAndPixelUnits) {
  DocUnits fine;
  // 1440 / 3.75 = 384 in the default fine units, against 1440 / 9.6 = 150 in pixels. The vertical
  // conversion takes no units and gives pixels.
  EXPECT_DOUBLE_EQ(Doc_HorizontalFromTwips(fine, 1440), 384);
  DocUnits pixels;
  pixels.unitMode = 0;
  EXPECT_DOUBLE_EQ(Doc_HorizontalFromTwips(pixels, 1440), 150);
  EXPECT_DOUBLE_EQ(Doc_VerticalFromTwips(1440), 150);
  EXPECT_DOUBLE_EQ(kDocPixelsPerEighthPoint * 8, 150.0 / 72.0);
}

}  // namespace
