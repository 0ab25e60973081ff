// Line segments: one call for plain Latin text, per-character drawing for
// spacing and character grids, scaled runs, shading before highlight,
// right-to-left placement, justified segments and text-output items.
#include <cmath>

#include "DocTextHarness.h"
#include "GraphicsTable.h"

namespace {

class DocTextSegmentTest : public DocTextHarness {};

TEST_F(DocTextSegmentTest, PlainLatinTextIsOneCallAndMovesByItsMeasuredWidth) {
  MakeStory(u"Hello world", 7);
  ctx.currentX = 40;
  DocRunRecord probe = Run();
  const double measured = Measure("Hello world", &probe);
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 10, 0, kDocPlaceIndent), 1);
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Hello world");
  EXPECT_DOUBLE_EQ(texts[0].X(), 40);
  // Drawn from the top of the engine's ascent (Liberation Sans: its Windows
  // ascent, 1854 of 2048 units of the 25 px face), so that the baseline,
  // the pen's line top plus the ascent and the face's line gap (45.45 px),
  // stands on the pixel row at or above it.
  EXPECT_NEAR(texts[0].Y(), 45 - 1854 / 2048.0 * 25, 0.02);
  EXPECT_NEAR(ctx.currentX, 40 + measured, 1e-9);
  EXPECT_NE(measured, 77);
}

// Text stands on the line's baseline whatever face metrics the engine
// draws from: each face's baseline goes down by its horizontal header's
// ascent and gap (as characters are measured, the line's ascent holding
// them), set on the pixel row of the page at or above that place (here
// layout pixels); the text is drawn from the top of the ascent the engine
// places it by (the Windows one, or the typographic one with its gap when
// the face asks for those). The run is 120 pt (250 px).
TEST_F(DocTextSegmentTest, TextOfEachFaceStandsOnTheLinesBaseline) {
  const struct {
    const char* face;
    double baselineUnits, engineUnits, unitsPerEm;  // hhea ascent + gap; the engine's ascent
  } kFaces[] = {
      {"Liberation Serif", 1825 + 87, 1825, 2048},  // a gap above the Windows ascent: 10.6 px
      {"Carlito", 1536 + 452, 1950, 2048},          // a Windows ascent reaching into the gap: 4.6 px
      {"Caladea", 900 + 0, 900, 1000},              // typographic metrics, no gap
      {"DejaVu Sans", 1901 + 0, 1901, 2048},        // no gap, the baseline 0.06 px past a row
  };
  for (const auto& k : kFaces) {
    SCOPED_TRACE(k.face);
    MakeStory(u"Hello", 7);
    std::strcpy(Run().fontDesc.faceName, k.face);
    Run().size = 240;  // 120 pt, 250 px at 150 dpi
    ClearRecording();
    ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 4, 0, kDocPlaceIndent), 1);
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    const double baseline = std::floor(22 + k.baselineUnits / k.unitsPerEm * 250 + 1e-6);
    EXPECT_NEAR(texts[0].Y(), baseline - k.engineUnits / k.unitsPerEm * 250, 0.02);
  }
}

// The baseline (the drawn top plus the engine's ascent: Liberation Sans'
// Windows ascent, 1854 of 2048 units of the 25 px face) stands on the
// device's pixel row at or above its exact place (the pen's line top, the
// ascent and the face's line gap: 45.45 layout pixels down) under a scaling
// and moving transform, and through a cell's top margin (the cell moves the
// text down by it); a turned or mirrored transform keeps the exact place.
TEST_F(DocTextSegmentTest, BaselinesStandOnTheDevicesPixelRows) {
  const double ascent = 1854 / 2048.0 * 25, exact = 22 + (1854 + 67) / 2048.0 * 25;
  const struct {
    const char* what;
    double m11, m12, m21, m22, dx, dy, margin;
    bool snapped;
  } cases[] = {
      {"96 dpi, moved", 0.64, 0, 0, 0.64, 3, 0.3, 0, true},
      {"600 dpi", 4, 0, 0, 4, 0, 0, 0, true},
      {"a cell's top margin", 1, 0, 0, 1, 0, 0, 0.7, true},
      {"turned", 0, 1, -1, 0, 0, 0, 0, false},
      {"mirrored", 1, 0, 0, -1, 0, 500, 0, false},
  };
  GraphicsTableGeometry table{};
  GraphicsRowGeometry row{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeStory(u"Hello", 7);
    ClearRecording();
    VK_MATRIX m{};
    V_Matrix_Set(&m, c.m11, c.m12, c.m21, c.m22, c.dx, c.dy);
    engine->SetTransform(&m);
    GraphicsCell cell(row, table, engine);
    cell.Open();
    GraphicsCellProperties margins{};
    margins.topMargin = c.margin;
    cell.SetProperties(&margins);
    const DocDrawTarget to{c.margin > 0 ? kDocTargetCell : kDocTargetEngine, c.margin > 0 ? &cell : nullptr};
    ASSERT_EQ(DocText_DrawSegment(&ctx, &to, &story, 0, 4, 0, kDocPlaceIndent), 1);
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The engine is handed the top the cell moved down.
    const double baseline = texts[0].Y() + ascent;
    if (c.snapped) {
      const double device = c.m22 * baseline + c.dy, place = c.m22 * (exact + c.margin) + c.dy;
      EXPECT_NEAR(device, std::round(device), 0.02);
      EXPECT_LE(device, place + 0.02);
      EXPECT_GT(device, place - 1);
    } else {
      EXPECT_NEAR(baseline, exact, 0.02);
    }
    engine->ResetTransform();
  }
}

// Text is placed by the top of its font's box: a raised run (two thirds of
// the size) still ends above the line's baseline and a lowered one below
// it, each by its offset from the line's own baseline.
TEST_F(DocTextSegmentTest, RaisedAndLoweredRunsSitOnTheirOffsetBaselines) {
  MakeStory(u"Hx", 10);
  Run().size = 24;
  DocRunRecord full = Run();
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 1, 0, kDocPlaceIndent), 1);
  ASSERT_EQ(Texts().size(), 1u);
  const double top = Texts()[0].Y();
  DrawTextSize size{};
  DocText_MeasureRun(ctx.engine, "x", 1, &full, &size, 150);
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetrics(ctx.engine, &full.fontDesc, &metrics);
  const double share = static_cast<double>(metrics.ascent) / (metrics.ascent + metrics.descent);
  const double baseline = top + share * size.height;
  for (const uint8_t script : {uint8_t(1), uint8_t(2)}) {
    MakeStory(u"Hx", 10);
    Run().size = 24;
    Run().subSuper = script;
    DocRunRecord small = Run();
    DocText_MeasureRun(ctx.engine, "x", 1, &small, &size, 150);
    Run().baselineOffset = script == 1 ? -static_cast<int32_t>(size.height / 3) : static_cast<int32_t>(size.height / 6);
    ClearRecording();
    ctx.currentX = 0;
    ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 1, 0, kDocPlaceIndent), 1);
    ASSERT_EQ(Texts().size(), 1u);
    const double ownBaseline = Texts()[0].Y() + share * size.height;
    EXPECT_NEAR(ownBaseline - baseline, Run().baselineOffset, 1.0) << int(script);
  }
}

// Small capitals: the letters read as lower case are drawn, already as
// capitals, at four fifths of the size in stretches of their own; the
// others at the run's size; the run keeps its size.
TEST_F(DocTextSegmentTest, SmallCapitalsAreDrawnSmallerInStretches) {
  MakeStory(u"ABCD", 10);
  Run().size = 22;  // 11 pt: the capitals' 8.8 pt falls between half-points
  Run().smallCaps = 1;
  story.chars[1].smallCap = story.chars[2].smallCap = 1;  // "b" and "c" of "AbcD"
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 3, 0, kDocPlaceIndent), 1);
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "A");
  EXPECT_EQ(texts[1].text, "BC");
  EXPECT_EQ(texts[2].text, "D");
  EXPECT_NEAR(texts[1].em / texts[0].em, 0.8, 0.002);
  EXPECT_DOUBLE_EQ(texts[2].em, texts[0].em);
  EXPECT_GT(texts[1].Y(), texts[0].Y());  // its top is lower: one baseline
  EXPECT_EQ(Run().size, 22);
  EXPECT_EQ(Run().smallCapStretch, 0);
  // Justified, they take the same road.
  ClearRecording();
  ASSERT_EQ(DocText_DrawJustifiedSegment(&ctx, &target, &story, 0, 3, kDocPlaceIndent, 200), 1);
  EXPECT_EQ(Texts().size(), 3u);
}

TEST_F(DocTextSegmentTest, EastAsianTextMovesByTheLaidOutWidths) {
  MakeStory(u"\u4E2D\u6587a", 20);
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 2, 0, kDocPlaceIndent), 1);
  EXPECT_DOUBLE_EQ(ctx.currentX, 60);
  EXPECT_EQ(Texts().size(), 3u);  // East Asian text goes character by character
}

TEST_F(DocTextSegmentTest, SpacingAndCharacterGridsDrawEachCharacter) {
  struct Case {
    int16_t spacing;
    uint16_t grid;
  } cases[] = {{30, 0}, {0, 1}, {0, 3}};
  for (const Case& c : cases) {
    MakeStory(std::u16string(u"ab\0c", 4), 10);
    story.chars[2].ch = 0;
    ClearRecording();
    ctx.currentX = 0;
    Run().letterSpacing = c.spacing;
    section.gridType = c.grid;
    ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 3, 0, kDocPlaceIndent), 1);
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 4u) << c.spacing << " " << c.grid;
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_DOUBLE_EQ(texts[1].X(), 10);
    EXPECT_NE(texts[2].text, " ");  // its own code, not a space
    EXPECT_DOUBLE_EQ(texts[3].X(), 30);
    EXPECT_DOUBLE_EQ(ctx.currentX, 40);
  }
  section.gridType = 0;
  // Whole-run text shows the NUL as a space.
  MakeStory(std::u16string(u"ab\0c", 4), 10);
  story.chars[2].ch = 0;
  ClearRecording();
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 3, 0, kDocPlaceIndent), 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].text, "ab c");
}

TEST_F(DocTextSegmentTest, ATabEndsPerCharacterDrawingWithoutAdvancing) {
  MakeStory(u"a\tb", 10);
  Run().letterSpacing = 20;
  story.chars[1].kind = kDocCharTab;
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 2, 0, kDocPlaceIndent), 1);
  EXPECT_EQ(Texts().size(), 2u);
  EXPECT_DOUBLE_EQ(ctx.currentX, 10);
}

TEST_F(DocTextSegmentTest, ScaledRunsDrawThroughAScaledTransform) {
  struct Case {
    uint16_t scale;
    double factor;
  } cases[] = {{150, 1.5}, {50, 0.5}, {0, 0.01}, {65535, 6.0}};
  for (const Case& c : cases) {
    MakeStory(u"Wide", 10);
    ClearRecording();
    Run().horizontalScale = c.scale;
    ctx.currentX = 30;
    DocRunRecord probe = Run();
    const double measured = Measure("Wide", &probe);
    ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 3, 0, kDocPlaceIndent), 1) << c.scale;
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(texts[0].hasMatrix);
    EXPECT_NEAR(texts[0].matrix.m11, c.factor, 1e-9);
    EXPECT_NEAR(texts[0].matrix.m22, 1.0, 1e-9);
    EXPECT_NEAR(texts[0].X(), std::trunc(30 / static_cast<float>(c.factor)), 1e-9);
    EXPECT_NEAR(ctx.currentX, 30 + measured * c.factor, 1e-6);
    // The transform is back to what it was.
    VK_MATRIX after{};
    engine->GetTransform(&after);
    EXPECT_EQ(V_Matrix_IsIdentity(&after), 1);
  }
}

TEST_F(DocTextSegmentTest, ShadingIsFilledBeforeTheHighlight) {
  MakeStory(u"shade", 10);
  Run().shading.present = 1;
  Run().shading.back = 0x0000FF00u;
  Run().highlighted = 1;
  Run().highlightColour = 0xFF00FFFFu;
  ctx.penY = 100;
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 4, 0, kDocPlaceIndent), 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, 2u);
  EXPECT_EQ(all[0].colour, 0xFF00FF00u);
  EXPECT_EQ(all[1].kind, 2u);
  EXPECT_EQ(all[1].colour, 0xFF00FFFFu);
  EXPECT_DOUBLE_EQ(all[1].rect[1], 100);
  EXPECT_DOUBLE_EQ(all[1].rect[3], 30);
  EXPECT_EQ(all[2].kind, 12u);
}

// A run of a form text field is drawn on grey unless the document turns
// the shading off; a highlight of its own stays.
TEST_F(DocTextSegmentTest, FormTextRunsAreDrawnOnGreyUnlessTurnedOff) {
  struct Case {
    int32_t documentOff;
    uint8_t highlighted;
    uint32_t fill;  // 0: none
  } const cases[] = {{0, 0, 0xFFC0C0C0u}, {1, 0, 0}, {0, 1, 0xFF0000FFu}, {1, 1, 0xFF0000FFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.documentOff << int(c.highlighted));
    MakeStory(u"value", 10);
    Run().formShaded = 1;
    Run().highlighted = c.highlighted;
    Run().highlightColour = c.highlighted ? 0xFF0000FFu : 0;
    layout.noFormShading = c.documentOff;
    ClearRecording();
    ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 4, 0, kDocPlaceIndent), 1);
    std::vector<uint32_t> fills;
    for (const Drawn& d : Recorded())
      if (d.kind == 2u) fills.push_back(d.colour);
    EXPECT_EQ(fills, c.fill ? std::vector<uint32_t>{c.fill} : std::vector<uint32_t>{});
    EXPECT_EQ(Run().highlighted, c.highlighted);  // the run is left as it is
    ClearRecording();
    ASSERT_EQ(DocText_FillSpaceBackground(&ctx, &story, 1, kDocPlaceIndent, 5), VK_SUCCESS);
    EXPECT_EQ(Recorded().size(), c.fill ? 1u : 0u);  // a justified space's room too
  }
  layout.noFormShading = 0;
}

// The room a justified line gives a space keeps the space's highlight and
// shading (the highlight stood in pieces, one a word); a plain space and
// no room fill nothing.
TEST_F(DocTextSegmentTest, JustifiedSpaceRoomKeepsTheRunsBackground) {
  struct Case {
    uint8_t highlighted, shaded;
    double width;
    size_t fills;
  } const cases[] = {{1, 0, 12.5, 1}, {0, 1, 12.5, 1}, {1, 1, 12.5, 2}, {0, 0, 12.5, 0}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.highlighted) << int(c.shaded) << " " << c.width);
    MakeStory(u"a b", 10);
    Run().highlighted = c.highlighted;
    Run().highlightColour = 0xFF00FFFFu;
    Run().shading.present = c.shaded;
    Run().shading.back = 0x0000FF00u;
    ClearRecording();
    ctx.currentX = 40;
    ctx.penY = 100;
    ASSERT_EQ(DocText_FillSpaceBackground(&ctx, &story, 1, kDocPlaceIndent, c.width), VK_SUCCESS);
    const std::vector<Drawn> all = Recorded();
    ASSERT_EQ(all.size(), c.fills);
    for (const Drawn& d : all) {
      EXPECT_EQ(d.kind, 2u);
      EXPECT_DOUBLE_EQ(d.rect[0], 40);
      EXPECT_DOUBLE_EQ(d.rect[1], 100);
      EXPECT_DOUBLE_EQ(d.rect[2], c.width);
    }
    EXPECT_DOUBLE_EQ(ctx.currentX, 40);  // the caller moves on by the room
  }
  EXPECT_EQ(DocText_FillSpaceBackground(&ctx, &story, 3, kDocPlaceIndent, 5), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocText_FillSpaceBackground(&ctx, nullptr, 1, kDocPlaceIndent, 5), VK_ERR_NULL_POINTER);
}

TEST_F(DocTextSegmentTest, RightToLeftRunsStartAtTheirRightEdge) {
  MakeStory(u"abc", 10);
  Para().rightToLeft = 1;
  ctx.rightToLeft = 1;
  ctx.currentX = 0;
  DocRunRecord probe = Run();
  const double measured = Measure("abc", &probe);
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 2, 0, kDocPlaceIndent), 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NEAR(Texts()[0].X(), measured, 1e-9);
  // Without the layout's flag the paragraph's alone does not turn it.
  ClearRecording();
  ctx.rightToLeft = 0;
  ctx.currentX = 0;
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 2, 0, kDocPlaceIndent), 1);
  EXPECT_DOUBLE_EQ(Texts()[0].X(), 0);
}

TEST_F(DocTextSegmentTest, JoinersAreDroppedAndAnEmptySegmentFails) {
  MakeStory(u"a\u200Db", 10);
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 2, 0, kDocPlaceIndent), 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].text, "ab");
  MakeStory(u"\u200D\u200D", 10);
  ClearRecording();
  EXPECT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 1, 0, kDocPlaceIndent), -1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(DocText_DrawSegment(&ctx, &target, &story, 1, 0, 0, kDocPlaceIndent), -13);
  EXPECT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 5, 0, kDocPlaceIndent), -13);
}

TEST_F(DocTextSegmentTest, TextOutputModeRecordsItemsAndDrawsNothing) {
  MakeStory(u"ab\u200Dc", 10);
  ctx.textOutput = 1;
  ctx.currentX = 5;
  ctx.penY = 50;
  ASSERT_EQ(DocText_DrawSegment(&ctx, &target, &story, 0, 3, 0, kDocPlaceIndent), 1);
  ASSERT_EQ(DocText_DrawJustifiedSegment(&ctx, &target, &story, 0, 1, kDocPlaceIndent, 0), 1);
  EXPECT_TRUE(Recorded().empty());
  ASSERT_EQ(ctx.textItemCount, 5);
  EXPECT_EQ(ctx.textItems[0].ch, u'a');
  EXPECT_EQ(ctx.textItems[0].x, 5);
  EXPECT_EQ(ctx.textItems[0].y, 72);
  EXPECT_EQ(ctx.textItems[2].ch, u'c');
  EXPECT_EQ(ctx.textItems[2].x, 25);  // the joiner takes no place
  EXPECT_EQ(ctx.textItems[0].run, &story.runs[0]);
  EXPECT_DOUBLE_EQ(ctx.textItems[0].width, 10);
}

TEST_F(DocTextSegmentTest, JustifiedSegmentsTakeTheJustificationWidth) {
  MakeStory(u"a b", 10);
  Para().justification = 3;
  Run().justify = 1;
  ctx.justifyCount = 4;
  ctx.justifyWidth = 200;
  ASSERT_EQ(DocText_DrawJustifiedSegment(&ctx, &target, &story, 0, 2, kDocPlaceIndent, 0), 1);
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_TRUE(texts[0].hasRect);
  EXPECT_DOUBLE_EQ(texts[0].rect[2], 202);  // the box: x + width + 2
  EXPECT_DOUBLE_EQ(ctx.currentX, 200);
  // Without justification the box follows the laid-out widths.
  ClearRecording();
  ctx.currentX = 0;
  Para().justification = 0;
  ASSERT_EQ(DocText_DrawJustifiedSegment(&ctx, &target, &story, 0, 2, kDocPlaceIndent, 0), 1);
  EXPECT_DOUBLE_EQ(ctx.currentX, 30);
  // A given box width wins.
  ClearRecording();
  ctx.currentX = 0;
  ASSERT_EQ(DocText_DrawJustifiedSegment(&ctx, &target, &story, 0, 2, kDocPlaceIndent, 120), 1);
  EXPECT_DOUBLE_EQ(ctx.currentX, 120);
}

TEST_F(DocTextSegmentTest, InsertUnitsGrowsTheCodeText) {
  uint16_t* buffer = nullptr;
  int32_t length = 0;
  const uint16_t abc[] = {'a', 'b', 'c'}, x[] = {'x'};
  ASSERT_EQ(DocText_InsertUnits(&buffer, &length, 0, abc, 3), 1);
  ASSERT_EQ(DocText_InsertUnits(&buffer, &length, 1, x, 1), 1);
  ASSERT_EQ(length, 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), 4), u"axbc");
  ASSERT_EQ(DocText_InsertUnits(&buffer, &length, 6, nullptr, 1), 1);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(buffer[5], 0);
  EXPECT_EQ(DocText_InsertUnits(nullptr, &length, 0, x, 1), -814);
  EXPECT_EQ(DocText_InsertUnits(&buffer, nullptr, 0, x, 1), -814);
  EXPECT_EQ(DocText_InsertUnits(&buffer, &length, -1, x, 1), -13);
  V_LocalFree(buffer, VK_SRC);
}

TEST_F(DocTextSegmentTest, RangesGoToTheLineDrawingOnTheEngine) {
  MakeStory(u"range", 10);
  int32_t first = 1;
  ASSERT_EQ(DocText_DrawRange(&ctx, &story, &first, 3, 0), 1);
  EXPECT_EQ(first, 4);
  ASSERT_EQ(Doubles().paragraphs.size(), 1u);
  EXPECT_EQ(Doubles().paragraphs[0].first, 1);
  EXPECT_EQ(Doubles().paragraphs[0].last, 3);
  EXPECT_EQ(Doubles().paragraphs[0].context, 1);
  EXPECT_EQ(Doubles().paragraphs[0].finalLine, 1);
  first = 4;
  EXPECT_EQ(DocText_DrawRange(&ctx, &story, &first, 9, 0), -13);
}

}  // namespace
