// Paragraph decorations drawn into the document core's recording engine:
// border lines and joined boxes, shading, tab leaders and note numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CpsPropLayout.h"
#include "DocCoreRecorded.h"
#include "DocPageContext.h"
#include "DocText.h"
#include "Read.h"
#include "vkdoccore.h"

namespace {

// Runs the decoration functions on a hand-built story and page context, then checks the geometry,
// colours and text that reached the recording. The DocDecorations fixture owns the document, the
// engine and the story, and its helpers turn recorded elements into Drawn values filtered by kind.
// DocLeaders adds a line with one tab. Recordings accumulate, so tests that count elements case by
// case replace document and engine first and point both ctx and layout at the new engine.
// Positions come from ctx, which has to be set before each drawing call.
struct Drawn {
  uint32_t kind = 0;  // 1 line, 2 rectangle, 12/13 text
  double a[2] = {0, 0}, b[2] = {0, 0};
  double rect[4] = {0, 0, 0, 0};
  uint32_t penColour = 0, brushColour = 0;
  double penWidth = 0;
  std::string text;
};

// Packs alpha highest and red lowest, so opaque red is 0xFF0000FF. The border colours in these
// tests are written in the same order and can be compared directly.
uint32_t Word(const DocCoreColor& c) {
  return (uint32_t(c.alpha) << 24) | (uint32_t(c.blue) << 16) | (uint32_t(c.green) << 8) | c.red;
}

class DocDecorations : public ::testing::Test {
 protected:
  // The page is 12240 twips wide with margins of 1440, which leaves the 9360 of the single column.
  // The line is 30 high, split into 22 of ascent and 8 of descent, and the same 30 is expected
  // below as the height of bands and boxes.
  void SetUp() override {
    ASSERT_EQ(V_DC_CreateDocument(&document), 1);
    ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
    layout.engine = engine;
    reader.layout = &layout;
    section.pageWidth = 12240;
    section.leftMargin = 1440;
    section.rightMargin = 1440;
    section.currentColumn = 1;
    section.columnWidths[0] = 9360;
    ctx.layout = &layout;
    ctx.reader = &reader;
    ctx.engine = engine;
    ctx.unitMode = 0;
    ctx.twipsPerPixel = kDocTwipsPerPixel;
    ctx.fineDivisor = kDocTwipsPerFineUnit;
    ctx.dpi = ctx.layoutResolution = ctx.outputResolution = kDocLayoutDpi;
    // In pixels, unlike the section's measures, which are twips.
    ctx.lineWidth = 9360 / kDocTwipsPerPixel;
    ctx.section = &section;
    ctx.lineHeight = 30;
    ctx.ascent = 22;
    ctx.descent = 8;
  }
  // The engine was made from the document, so it is destroyed before it.
  void TearDown() override {
    DocText_FreePageState(&ctx);
    DocStory_Free(&story);
    V_DC_DestroyDrawEngine(engine);
    V_DC_DestroyDocument(document);
  }

  // A fresh story and recording, for the next case of a table.
  void Restart() {
    // An ASSERT that fails in here leaves only this function. Callers that must stop as well wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    DocStory_Free(&story);
    ASSERT_EQ(V_DC_DestroyDrawEngine(engine), 1);
    V_DC_DestroyDocument(document);
    ASSERT_EQ(V_DC_CreateDocument(&document), 1);
    ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
    // Both hold a plain pointer to the engine, and one left behind would point to the destroyed
    // one.
    ctx.engine = layout.engine = engine;
  }

  // paragraphs paragraphs of `each` characters, one run.
  void MakeStory(int32_t paragraphs, int32_t each, const std::u16string& text = u"") {
    // A given text decides the length and puts every character into paragraph 0, so its callers
    // pass one paragraph and an `each` of 0.
    const int32_t n = text.empty() ? paragraphs * each : static_cast<int32_t>(text.size());
    ASSERT_EQ(DocStory_Allocate(&story, n, 0, 0), 1);
    int32_t status = 1;
    DocRunRecord* r = DocStory_AppendRun(&story, &status);
    ASSERT_TRUE(r);
    r->limit = n;
    // Half points, so this is 12 point text.
    r->size = 24;
    r->horizontalScale = 100;
    r->colour = 0xFF000000u;
    r->fontDesc.weight = 400;
    std::strcpy(r->fontDesc.faceName, "Liberation Sans");
    for (int32_t p = 0; p < paragraphs; ++p) {
      DocParaRecord* para = DocStory_AppendParagraph(&story, &status);
      ASSERT_TRUE(para);
      // Limits are exclusive: three paragraphs of five characters end at 5, 10 and 15.
      para->limit = text.empty() ? (p + 1) * each : n;
      for (auto& b : para->borders) b.style = 255;
    }
    for (int32_t i = 0; i < n; ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text.empty() ? u'x' : text[i];
      // The division is reached only without a text; with one, `each` is 0.
      c.paragraph = text.empty() ? i / each : 0;
      c.paragraphStart = text.empty() ? (i % each == 0) : (i == 0);
      c.width = 10;
      c.height = c.lineHeight = 30;
      c.descentPart = 8;
    }
  }
  // All four sides are alike. The space of 4 is in points, which is why the tests expect the lines
  // trunc(4 * dpi / 72) pixels away from the text; at 96 dpi that would be 5.
  void Box(int32_t p, uint32_t colour = 0xFF0000FFu, double width = 2) {
    for (auto& b : story.paras[p].borders) {
      b.style = 1;
      b.width = width;
      b.colour = colour;
      b.space = 4;
    }
  }

  std::vector<Drawn> Recorded() const {
    std::vector<Drawn> out;
    doc_fixtures::ForEachRecorded(document, [&](DocCoreHandle e) {
      // A new value per element, so a colour that an element does not have stays 0 and nothing
      // carries over from the one before.
      Drawn d;
      V_DC_GetUINT32(e, "#4", &d.kind);
      V_DC_GetPOINTD(e, "#9", d.a);
      V_DC_GetPOINTD(e, "#10", d.b);
      V_DC_GetRECTD(e, "#13", d.rect);
      DocCoreColor c{};
      if (V_DC_GetCOLOR(e, "#28", &c) == 1) d.penColour = Word(c);
      // The result is tested because c still holds the pen's colour when there is no brush colour
      // to read.
      if (V_DC_GetCOLOR(e, "#35", &c) == 1) d.brushColour = Word(c);
      V_DC_GetDOUBLE(e, "#29", &d.penWidth);
      d.text = doc_fixtures::RecordedString(e, "#24");
      out.push_back(d);
    });
    return out;
  }
  std::vector<Drawn> Of(uint32_t kind) const {
    std::vector<Drawn> out;
    for (const Drawn& d : Recorded())
      if (d.kind == kind || (kind == 12 && d.kind == 13)) out.push_back(d);
    return out;
  }
  // Uses the font of the story's first run, so a story must exist, and the width follows any
  // change a test makes to that run.
  double Measure(const char* text) {
    DrawTextSize size{};
    DocText_MeasureRun(engine, text, static_cast<int32_t>(std::strlen(text)), &story.runs[0], &size, kDocLayoutDpi);
    return size.width;
  }

  DocCoreHandle document = nullptr;
  DocCoreDrawEngine* engine = nullptr;
  DocLayout layout{};
  DocReader reader;
  DocSection section{};
  DocPageContext ctx{};
  DocStory story{};
  DocDrawTarget target{kDocTargetEngine, nullptr};
};

TEST_F(DocDecorations, BorderLineUsesTheBordersPen) {
  DocBorder b{};
  b.type = 1;
  b.width = 3;
  b.colour = 0xFF00FF00u;
  b.present = 1;
  ASSERT_EQ(Doc_DrawBorderLine(engine, &b, 1, 2, 30, 2), 1);
  const auto lines = Of(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].penColour, 0xFF00FF00u);
  EXPECT_DOUBLE_EQ(lines[0].penWidth, 3);
  EXPECT_DOUBLE_EQ(lines[0].a[0], 1);
  EXPECT_DOUBLE_EQ(lines[0].b[0], 30);
  EXPECT_EQ(Doc_DrawBorderLine(nullptr, &b, 0, 0, 1, 1), VK_ERR_NULL_POINTER);
}

// Per paragraph drawn alone: top and bottom lines (0/1 each) and sides.
TEST_F(DocDecorations, ConsecutiveEqualBordersMakeOneBox) {
  const struct {
    bool sameBorders;
    int tops, bottoms, sides;
  } cases[] = {{true, 1, 1, 6}, {false, 3, 3, 6}};
  for (const auto& k : cases) {
    ASSERT_NO_FATAL_FAILURE(Restart());
    MakeStory(3, 5);
    // In the second case each paragraph has its own colour (0xFF000010, 11, 12), so no two
    // neighbours have equal borders and each keeps a full box.
    for (int p = 0; p < 3; ++p) Box(p, k.sameBorders ? 0xFF0000FFu : 0xFF000010u + p);
    ctx.rangeFirst = 0;
    ctx.rangeLimit = 15;
    // The gap after a paragraph, which the sides of a joined box have to bridge.
    ctx.lastSpaceAfter = 12;
    std::vector<double> joinedBottoms;
    for (int p = 0; p < 3; ++p) {
      // The paragraphs start at 100, 160 and 220; the last argument of the call below is the last
      // character itself, not a limit.
      ctx.penY = 100 + 60 * p;
      ASSERT_EQ(CpsProp_DrawParaBorders(&ctx, &story, p * 5, p * 5 + 4), 1);
    }
    int tops = 0, bottoms = 0, sides = 0;
    const double spacing = std::trunc(4 * kDocLayoutDpi / 72.0);
    for (const Drawn& d : Of(1)) {
      // Equal x at both ends means a vertical line, a side. A horizontal line counts as a top when
      // it lies one spacing above some paragraph's start, and as a bottom otherwise.
      if (d.a[0] == d.b[0]) {
        ++sides;
        if (k.sameBorders) joinedBottoms.push_back(d.b[1]);
      } else {
        bool top = false;
        for (int p = 0; p < 3; ++p) top = top || d.a[1] == 100 + 60 * p - spacing;
        ++(top ? tops : bottoms);
      }
    }
    EXPECT_EQ(tops, k.tops) << k.sameBorders;
    EXPECT_EQ(bottoms, k.bottoms) << k.sameBorders;
    EXPECT_EQ(sides, k.sides) << k.sameBorders;
    if (k.sameBorders) {
      ASSERT_EQ(joinedBottoms.size(), 6u);
      // The first two paragraphs' sides reach into the gap below them.
      EXPECT_DOUBLE_EQ(joinedBottoms[0], 100 + 30 + 12 + spacing);
      // The last paragraph has nothing to join below, so its sides end at its own line plus the
      // spacing, without the 12 of the gap.
      EXPECT_DOUBLE_EQ(joinedBottoms[5], 220 + 30 + spacing);
    }
  }
}

TEST_F(DocDecorations, BorderBoxSpansTheIndentedColumn) {
  MakeStory(1, 4);
  Box(0);
  story.paras[0].leftIndent = 720;
  story.paras[0].rightIndent = 360;
  ctx.rangeLimit = 4;
  ctx.penY = 50;
  ASSERT_EQ(CpsProp_DrawParaBorders(&ctx, &story, 0, 3), 1);
  const double spacing = std::trunc(4 * kDocLayoutDpi / 72.0);
  const auto lines = Of(1);
  ASSERT_EQ(lines.size(), 4u);
  // The box starts at margin plus left indent, 2160 twips, and ends at 10440, the column's right
  // edge less the right indent. Each side then moves outwards by the spacing.
  EXPECT_DOUBLE_EQ(lines[0].a[0], (1440 + 720) / kDocTwipsPerPixel - spacing);
  EXPECT_DOUBLE_EQ(lines[0].b[0], (9360 - 360 + 1440) / kDocTwipsPerPixel + spacing);
  EXPECT_DOUBLE_EQ(lines[0].a[1], 50 - spacing);
  // The top line is recorded first and the bottom line last.
  EXPECT_DOUBLE_EQ(lines[3].a[1], 50 + 30 + spacing);
}

TEST_F(DocDecorations, ShadingFillsTheTextWidthInItsColour) {
  MakeStory(1, 4);
  EXPECT_EQ(CpsProp_DrawParaShading(&ctx, &story, 0, 3, 1), 1);
  EXPECT_TRUE(Of(2).empty());  // no shading, nothing drawn
  story.paras[0].shading = DocShading{1, 0, 0x00FFFFFFu, 5};
  story.paras[0].leftIndent = 720;
  ctx.penY = 40;
  ASSERT_EQ(CpsProp_DrawParaShading(&ctx, &story, 0, 3, 1), 1);
  const auto fills = Of(2);
  ASSERT_EQ(fills.size(), 1u);
  // 0xBF is 191, about three quarters of 255: the expected colour is a mix, not the plain white
  // passed in.
  EXPECT_EQ(fills[0].brushColour, 0xFFBFBFBFu);
  // The third value of a recorded rectangle is its width and the fourth its height, not the right
  // and bottom edges.
  EXPECT_NEAR(fills[0].rect[2], (9360 - 720) / kDocTwipsPerPixel, 1e-9);
  EXPECT_DOUBLE_EQ(fills[0].rect[1], 40);
  EXPECT_DOUBLE_EQ(fills[0].rect[3], 30);
  // The colour is also left in the context, beyond the drawn rectangle.
  EXPECT_EQ(ctx.textBackground, 0xFFBFBFBFu);
}

// A paragraph's band is one box whatever line it shades: a first line set
// in or out (first-line and hanging indents) starts its text elsewhere, not
// its shading; the last line's band reaches down to a bottom border.
TEST_F(DocDecorations, ShadingIsOneBandOverIndentedAndHangingLines) {
  const struct {
    uint8_t kind;
    int32_t firstLine;
    bool bottomBorder;
  } cases[] = {{0, 1, false}, {1, 1, false}, {1, 0, false}, {2, 1, false}, {2, 0, false}, {2, 0, true}};
  // Negative means not yet known. The first case, without a first-line indent or border, sets the
  // left edge and height that the later ones are compared with.
  double plainLeft = -1, plainHeight = -1;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.kind) + " first line " + std::to_string(k.firstLine));
    ASSERT_NO_FATAL_FAILURE(Restart());
    MakeStory(1, 4);
    story.paras[0].shading = DocShading{1, 0, 0x0000FFFFu, 0};
    story.paras[0].leftIndent = 1134;
    story.paras[0].firstLineKind = k.kind;
    story.paras[0].firstLineIndent = k.kind ? 567 : 0;
    // Index 3 is the bottom side. Its space of 4 points is what the band's height is expected to
    // grow by.
    if (k.bottomBorder) story.paras[0].borders[3] = DocBorderSpec{1, 1, 0xFF000000u, 4, 0, 0};
    ctx.firstLine = k.firstLine;
    ctx.penY = 40;
    ASSERT_EQ(CpsProp_DrawParaShading(&ctx, &story, 0, 3, 1), 1);
    const auto fills = Of(2);
    ASSERT_EQ(fills.size(), 1u);
    if (plainLeft < 0) {
      plainLeft = fills[0].rect[0];
      plainHeight = fills[0].rect[3];
    }
    EXPECT_DOUBLE_EQ(fills[0].rect[0], plainLeft);
    EXPECT_NEAR(fills[0].rect[2], (9360 - 1134) / kDocTwipsPerPixel, 1e-9);
    EXPECT_DOUBLE_EQ(fills[0].rect[3], plainHeight + (k.bottomBorder ? std::trunc(4 * kDocLayoutDpi / 72.0) : 0));
  }
}

// The paragraph points to the fixture's own tab stop rather than to allocated memory, so the
// pointer has to be cleared before the story is freed.
class DocLeaders : public DocDecorations {
 protected:
  // "a<tab>b" with one custom stop at 3 inches.
  void MakeTabLine(uint8_t alignment, uint8_t leader) {
    MakeStory(1, 0, u"a\tb");
    stop = DocTabStop{4320, alignment, leader};
    story.paras[0].tabs = &stop;
    story.paras[0].tabCount = 1;
    DocCharRecord& tab = story.chars[1];
    tab.kind = kDocCharTab;
    tab.tabStop = 0;
    // As the tab advance leaves it: only left and bar stops keep their stop.
    tab.tabFlag = alignment == 0 || alignment == 4;
    // The line has already advanced by 20, and the tab's width is the rest of the way to the stop.
    ctx.currentX = 20;
    tab.width = 4320 / kDocTwipsPerPixel - ctx.currentX;
  }
  void TearDown() override {
    // Cleared before the base class frees the story. The test for null covers a story that was
    // never made.
    if (story.paras) story.paras[0].tabs = nullptr;
    DocDecorations::TearDown();
  }
  DocTabStop stop{};
};

TEST_F(DocLeaders, DottedLeaderStopsAtTheStop) {
  MakeTabLine(0, 1);
  const double stopX = 4320 / kDocTwipsPerPixel;
  ASSERT_EQ(CpsProp_DrawTabLeader(&ctx, &target, &story, 0, 1, 1), 1);
  const auto texts = Of(12);
  const double w = Measure(".");
  // A leader narrower than one pixel is not drawn at all, so the count below needs a wider dot.
  ASSERT_GT(w, 1);
  // Only whole dots that fit are drawn. With the stop at 288 and a dot 4 wide, (288 - 20) / 4
  // gives 67.
  ASSERT_EQ(static_cast<int32_t>(texts.size()), static_cast<int32_t>(std::floor((stopX - 20) / w)));
  for (const Drawn& d : texts) {
    EXPECT_EQ(d.text, ".");
    EXPECT_LE(d.a[0] + w, 1440 / kDocTwipsPerPixel + stopX + 1e-6);  // drawn from the line start
  }
  EXPECT_DOUBLE_EQ(ctx.currentX, stopX);
  EXPECT_EQ(story.chars[1].ch, u'\t');  // the tab's code comes back
}

TEST_F(DocLeaders, LeaderKindsAndUnderlinedTabs) {
  const struct {
    uint8_t alignment, leader, underline;
    const char* drawn;  // null: nothing
  } cases[] = {
      {0, 2, 0, "-"}, {0, 3, 0, "_"}, {0, 0, 0, nullptr}, {0, 5, 0, nullptr},
      {0, 0, 1, "_"},  // an underlined tab draws underscores
      {3, 0, 1, nullptr},  // except before a decimal stop
  };
  // Each case needs an empty recording, as a leader left from the case before would make the
  // checks for no text fail.
  for (const auto& k : cases) {
    if (story.paras) story.paras[0].tabs = nullptr;  // the stop is the test's own
    DocStory_Free(&story);
    V_DC_DestroyDrawEngine(engine);
    V_DC_DestroyDocument(document);
    ASSERT_EQ(V_DC_CreateDocument(&document), 1);
    ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
    ctx.engine = layout.engine = engine;
    // Also puts currentX back to 20, which the previous case had moved to the stop.
    MakeTabLine(k.alignment, k.leader);
    story.runs[0].underline = k.underline;
    // The leader is drawn from a copy: the run and the tab keep every byte.
    std::string run(sizeof(DocRunRecord), '\0'), tab(sizeof(DocCharRecord), '\0');
    std::memcpy(&run[0], &story.runs[0], run.size());
    std::memcpy(&tab[0], &story.chars[1], tab.size());
    ASSERT_EQ(CpsProp_DrawTabLeader(&ctx, &target, &story, 0, 1, 1), 1);
    EXPECT_EQ(std::memcmp(&run[0], &story.runs[0], run.size()), 0) << int(k.leader);
    EXPECT_EQ(std::memcmp(&tab[0], &story.chars[1], tab.size()), 0) << int(k.leader);
    const auto texts = Of(12);
    if (!k.drawn) {
      EXPECT_TRUE(texts.empty()) << int(k.leader) << " " << int(k.alignment);
    } else {
      ASSERT_FALSE(texts.empty()) << k.drawn;
      EXPECT_EQ(texts[0].text, k.drawn);
    }
    // The position reaches the stop even when no leader is drawn.
    EXPECT_DOUBLE_EQ(ctx.currentX, 4320 / kDocTwipsPerPixel) << int(k.leader);
  }
}

// Right and centre stops were turned into widths: the text after the tab
// starts where the width ends, not at the stop.
TEST_F(DocLeaders, RightAndCentreStopsAdvanceByTheirWidth) {
  for (uint8_t alignment : {1, 2}) {
    for (uint8_t leader : {0, 1}) {
      if (story.paras) story.paras[0].tabs = nullptr;
      DocStory_Free(&story);
      MakeTabLine(alignment, leader);
      story.chars[1].width = 100;
      // The same distance in fine units, so both widths of the tab agree.
      story.chars[1].fineWidth = 100 * kDocTwipsPerPixel / kDocTwipsPerFineUnit;
      ASSERT_EQ(CpsProp_DrawTabLeader(&ctx, &target, &story, 0, 1, 1), 1);
      // 120, well short of the stop. The recording is not looked at here, so the engine is kept
      // between cases.
      EXPECT_NEAR(ctx.currentX, 20 + 100, 1e-9) << int(alignment) << " " << int(leader);
    }
  }
}

TEST_F(DocLeaders, LeaderNarrowerThanAUnitDrawsNothing) {
  MakeTabLine(0, 1);
  story.runs[0].size = 1;  // half a point: a full stop under one pixel
  ASSERT_LT(Measure("."), 1);
  // Too narrow to draw still counts as success, with nothing recorded.
  ASSERT_EQ(CpsProp_DrawLeaderChars(&ctx, &target, &story, 1, 0x2E, 0, 0, 1), 1);
  EXPECT_TRUE(Of(12).empty());
  ASSERT_EQ(CpsProp_DrawLeaderChars(&ctx, &target, &story, 1, 0x5F, 0, 1, 1), 1);
  // The story has three characters, so index 7 is refused.
  EXPECT_EQ(CpsProp_DrawLeaderChars(&ctx, &target, &story, 7, 0x2E, 0, 0, 1), VK_ERR_INVALID_PARAMETER);
}

TEST_F(DocDecorations, NoteNumbersAreDrawnAndAdvance) {
  // Three characters: the escape is the single code 2, which takes the place of the note number at
  // index 2.
  MakeStory(1, 0, u"ab\x0002");
  story.chars[2].kind = kDocCharNoteReference;
  // 12 shows that a number of two digits is recorded as one text and advances by its whole width.
  for (int32_t number : {1, 2, 12}) {
    V_DC_DestroyDrawEngine(engine);
    V_DC_DestroyDocument(document);
    ASSERT_EQ(V_DC_CreateDocument(&document), 1);
    ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
    ctx.engine = layout.engine = engine;
    ctx.currentX = 40;
    ASSERT_EQ(CpsProp_DrawNoteNumber(&ctx, &target, &story, 2, 0, 1, number), 1);
    const auto texts = Of(12);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::to_string(number));
    EXPECT_NEAR(ctx.currentX, 40 + Measure(std::to_string(number).c_str()), 1e-9);
  }
  // Index 3 is one past the last character.
  EXPECT_EQ(CpsProp_DrawNoteNumber(&ctx, &target, &story, 3, 0, 1, 1), VK_ERR_INVALID_PARAMETER);
}

// A note number in each of the document's formats; any other is decimal.
TEST_F(DocDecorations, NoteNumbersTakeTheirFormat) {
  const struct {
    int32_t format;
    const char* text;
  } cases[] = {{kDocNfcDecimal, "14"}, {kDocNfcUpperRoman, "XIV"}, {kDocNfcLowerRoman, "xiv"},
               {kDocNfcUpperLetter, "N"}, {kDocNfcLowerLetter, "n"}, {9, "14"}, {-1, "14"}};
  for (const auto& c : cases) {
    Restart();
    MakeStory(1, 0, u"ab\x0002");
    story.chars[2].kind = kDocCharNoteReference;
    ASSERT_EQ(CpsProp_DrawNoteNumberAs(&ctx, &target, &story, 2, 0, 1, 14, c.format), 1) << c.format;
    const auto texts = Of(12);
    ASSERT_EQ(texts.size(), 1u) << c.format;
    EXPECT_EQ(texts[0].text, c.text) << c.format;
  }
}

}  // namespace
