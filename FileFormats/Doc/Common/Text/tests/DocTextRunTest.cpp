// Run fonts, measuring at the three resolutions, automatic and link
// colours, the Windows-1252 mapping and the prefix test.
#include <cmath>

#include "DocTextHarness.h"
#include "DocTextInternal.h"
#include "GraphicsTable.h"
#include "OfficeFontFallback.h"

namespace {

// One size in half-points with its script (1 raised, 2 lowered), and the two results expected: the
// rounded font height, negative as in Windows font descriptions, and the exact pixels.
struct HeightCase {
  uint16_t halfPoints;
  uint8_t subSuper;
  double dpi;
  int32_t height;
  double pixels;
};

TEST(DocTextFontHeight, FromHalfPoints) {
  // Pixels are halfPoints / 2 * dpi / 72, and two thirds of that for either script: 24 at 150 dpi
  // gives 25, or 16.67 rounded to 17 when raised or lowered. The largest size, 65535, gives
  // 32767.5 pt and 68265.625 pixels, so the height needs more than 16 bits.
  const HeightCase cases[] = {
      {24, 0, 150, -25, 25.0},           {24, 1, 150, -17, 16.6666667}, {24, 2, 150, -17, 16.6666667},
      {20, 0, 96, -13, 13.3333333},      {0, 0, 150, 0, 0.0},           {65535, 0, 150, -68266, 68265.625},
  };
  for (const HeightCase& c : cases) {
    DocRunRecord run{};
    run.subSuper = c.subSuper;
    // Starts at a value no case expects, so that an output left unwritten fails even for size 0.
    double pixels = -1;
    EXPECT_EQ(DocText_FontHeightFromSize(&run, c.halfPoints, &pixels, c.dpi), c.height) << c.halfPoints;
    EXPECT_NEAR(pixels, c.pixels, 1e-6) << c.halfPoints;
  }
  double pixels = 0;
  EXPECT_EQ(DocText_PointsToPixelHeight(&pixels, 12, 150), -25);
  EXPECT_DOUBLE_EQ(pixels, 25.0);
  // The exact height is optional: with a null pointer only the rounded one comes back, here 9 * 96
  // / 72 = 12.
  EXPECT_EQ(DocText_PointsToPixelHeight(nullptr, 9, 96), -12);
}

TEST(DocTextCp1252, MapsTheC1Codes) {
  // Pairs of input and result. Codes with no mapping come back unchanged, here 0x80, 0x8E and 0x9E
  // as well as ASCII and 0xA0.
  const uint16_t cases[][2] = {{0x80, 0x80},   {0x82, 0x201A}, {0x8C, 0x0152}, {0x8E, 0x8E},  {0x91, 0x2018},
                               {0x93, 0x201C}, {0x9C, 0x0153}, {0x9E, 0x9E},   {0x9F, 0x178}, {0x41, 0x41},
                               {0xA0, 0xA0}};
  for (const auto& c : cases) {
    uint16_t ch = c[0];
    // The result is 1 whether or not the code was changed, and also for null below, so it can't be
    // used to tell if a mapping took place.
    EXPECT_EQ(DocText_MapCp1252Char(&ch), 1);
    EXPECT_EQ(ch, c[1]) << std::hex << c[0];
  }
  EXPECT_EQ(DocText_MapCp1252Char(nullptr), 1);
}

// Leading spaces are skipped and the prefix must follow at once: the x in the third case stops the
// match, and a text shorter than the prefix or a null one gives 0.
TEST(DocTextStartsWith, OnlySpacesMayComeFirst) {
  EXPECT_EQ(DocText_StartsWith("   HYPERLINK x", "HYPERLINK"), 1);
  EXPECT_EQ(DocText_StartsWith("HYPERLINK", "HYPERLINK"), 1);
  EXPECT_EQ(DocText_StartsWith(" x HYPERLINK", "HYPERLINK"), 0);
  EXPECT_EQ(DocText_StartsWith("HYPER", "HYPERLINK"), 0);
  EXPECT_EQ(DocText_StartsWith(nullptr, "A"), 0);
}

TEST(DocTextUpperCase, UnicodeLettersOfAllCapsRuns) {
  // The function works on single UTF-16 units, so a lone surrogate such as 0xD800 has no capital
  // and must come back as it is.
  const uint16_t cases[][2] = {{u'a', u'A'}, {u'é', u'É'}, {u'α', u'Α'}, {u'я', u'Я'}, {u'1', u'1'}, {0xD800, 0xD800}};
  for (const auto& c : cases) EXPECT_EQ(DocText_UpperCase(c[0]), c[1]) << std::hex << c[0];
}

class DocTextRunTest : public DocTextHarness {};

// A raised run moves up by a third of its measured height and a lowered one down by a sixth, cut
// to whole pixels, with up being negative. A height of 20 would give -6 and 3. Script 0 must give
// an offset of 0.
TEST_F(DocTextRunTest, ScriptOffsetsFollowTheMeasuredHeight) {
  MakeStory(u"x");
  for (const uint8_t script : {uint8_t(1), uint8_t(2), uint8_t(0)}) {
    DocRunRecord run = Run();
    run.subSuper = script;
    ASSERT_EQ(DocText_SetScriptOffset(&ctx, &run, u'x', &run.fontDesc), 1);
    DocRunRecord probe = Run();
    // The probe carries the script too, so the height compared is that of the reduced font and not
    // of the full size.
    probe.subSuper = script;
    DrawTextSize size{};
    DocText_MeasureRun(engine, "x", 1, &probe, &size, 150);
    ASSERT_GT(size.height, 0);
    const int32_t expected = script == 1 ? -int32_t(size.height / 3) : script == 2 ? int32_t(size.height / 6) : 0;
    EXPECT_EQ(run.baselineOffset, expected) << int(script);
  }
}

// A character gets two widths: one in output pixels and a fine one in units of 384 to the inch. At
// 150 dpi the first is measured directly; at 300 it is measured at 96 and scaled up.
TEST_F(DocTextRunTest, MeasuresAtOneFiftyAndScalesOtherResolutions) {
  MakeStory(u"W");
  // Measuring takes the face from the font table.
  const std::u16string name = u"Liberation Sans";
  DocFont entry{};
  entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
  entry.nameLength = static_cast<int32_t>(name.size());
  reader->fonts = &entry;
  reader->fontCount = 1;
  DocRunRecord probe = Run();
  DrawTextSize at150{}, at96{}, at384{};
  DocText_MeasureRun(engine, "W", 1, &probe, &at150, 150);
  DocText_MeasureRun(engine, "W", 1, &probe, &at96, 96);
  DocText_MeasureRun(engine, "W", 1, &probe, &at384, 384);
  ASSERT_GT(at150.width, 0);

  // Measuring writes into the record, so each resolution starts from a fresh copy of the story's
  // character.
  DocCharRecord c = story.chars[0];
  Run().letterSpacing = 48;  // twips
  ASSERT_EQ(DocText_MeasureChar(&ctx, &c, &Run()), 1);
  // The letter spacing is added in the unit of each width: 48 twips are 48 / 9.6 = 5 layout pixels
  // and 48 / 3.75 = 12.8 fine units.
  EXPECT_NEAR(c.width, at150.width + 48 / 9.6, 1e-9);
  EXPECT_NEAR(c.fineWidth, at384.width + 48 / 3.75, 1e-9);
  EXPECT_GT(c.height, 0);
  EXPECT_NEAR(c.ascentPart + c.descentPart, c.height, 1e-9);
  EXPECT_DOUBLE_EQ(c.baseHeight, c.height);

  ctx.outputResolution = 300;
  // The twips per pixel must follow the resolution by hand: 1440 / 300 = 4.8 here, and 1440 / 384
  // = 3.75 further down.
  ctx.twipsPerPixel = 1440.0 / 300;
  c = story.chars[0];
  Run().letterSpacing = 0;
  ASSERT_EQ(DocText_MeasureChar(&ctx, &c, &Run()), 1);
  EXPECT_NEAR(c.width, at96.width * 300 / 96, 1e-9);

  // The output unit is now the fine unit itself, and no separate fine width is given.
  ctx.outputResolution = 384;
  ctx.twipsPerPixel = 3.75;
  c = story.chars[0];
  ASSERT_EQ(DocText_MeasureChar(&ctx, &c, &Run()), 1);
  EXPECT_EQ(c.fineWidth, 0);
  // The font entry and its name are locals of this test while the reader lives until TearDown, so
  // the pointer is taken back before they go.
  reader->fonts = nullptr;
  reader->fontCount = 0;
}

// LibreOffice's line pitch of these faces, read from its PDFs of the DOC
// fixtures (rich.doc, pitch.doc, sans.doc, runs.doc, form.doc). 11 pt
// Liberation Sans and 16 pt bold are where rounding the ascent and the
// descent up apart gave 254 and 368.
struct PitchCase {
  const char16_t* face;
  uint16_t halfPoints;
  uint8_t bold;
  // Expected line height in twips, compared after converting from layout pixels.
  double twips;
};

TEST_F(DocTextRunTest, LineHeightsAreLibreOfficesWholeTwips) {
  MakeStory(u"x");
  const PitchCase cases[] = {{u"Liberation Serif", 20, 0, 231},
                             {u"Liberation Serif", 20, 1, 231},
                             {u"Liberation Serif", 22, 0, 253},
                             {u"Liberation Serif", 24, 0, 276},
                             {u"Liberation Sans", 20, 0, 230},
                             {u"Liberation Sans", 22, 0, 253},
                             {u"Liberation Sans", 24, 0, 276},
                             {u"Liberation Sans", 26, 1, 300},
                             {u"Liberation Sans", 32, 1, 369}};
  for (const PitchCase& pc : cases) {
    const std::u16string name = pc.face;
    DocFont entry{};
    entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
    entry.nameLength = static_cast<int32_t>(name.size());
    reader->fonts = &entry;
    reader->fontCount = 1;
    DocCharRecord c = story.chars[0];
    // A copy, so that size and bold of one case don't reach the next.
    DocRunRecord run = Run();
    run.size = pc.halfPoints;
    run.bold = pc.bold;
    ASSERT_EQ(DocText_MeasureChar(&ctx, &c, &run), 1);
    // A layout pixel is 9.6 twips. The height is whole in twips and not in pixels: 253 twips are
    // about 26.35 pixels.
    EXPECT_NEAR(c.lineHeight * 9.6, pc.twips, 1e-6) << pc.halfPoints;
    EXPECT_NEAR(c.ascentPart + c.descentPart, c.height, 1e-9) << pc.halfPoints;
  }
  reader->fonts = nullptr;
  reader->fontCount = 0;
  // Nothing to round without a resolution or with values out of range.
  double ascent = 10.3, descent = -1, gap = NAN;
  DrawObjs_RoundLineMetrics(0, &ascent, &descent, &gap);
  EXPECT_EQ(ascent, 10.3);
  // Each value is judged alone: 10.3 pixels are 98.88 twips and become 99, that is 10.3125 pixels,
  // while the negative descent and the NaN gap stay untouched.
  DrawObjs_RoundLineMetrics(150, &ascent, &descent, &gap);
  EXPECT_EQ(descent, -1);
  EXPECT_TRUE(std::isnan(gap));
  EXPECT_NEAR(ascent * 9.6, 99, 1e-9);
}

TEST_F(DocTextRunTest, MarksHaveNoWidthAndTabsHalfAnInch) {
  MakeStory(u"\r\a\t");
  // MakeStory sets only the character code, and a tab is marked by its kind as well.
  story.chars[2].kind = kDocCharTab;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DocText_MeasureChar(&ctx, &story.chars[i], &Run()), 1);
  // MakeStory gave these marks a width of 10, so a zero shows that measuring overwrote it.
  EXPECT_EQ(story.chars[0].width, 0);
  EXPECT_EQ(story.chars[0].fineWidth, 0);
  EXPECT_EQ(story.chars[1].width, 0);
  EXPECT_EQ(story.chars[1].fineWidth, 0);
  // Half an inch in each unit: 150 / 2 = 75 layout pixels and 384 / 2 = 192 fine units.
  EXPECT_DOUBLE_EQ(story.chars[2].width, 75.0);
  EXPECT_DOUBLE_EQ(story.chars[2].fineWidth, 192.0);
}

TEST_F(DocTextRunTest, AllCapsUpperCasesAccentedAndGreekText) {
  MakeStory(u"éα");
  Run().allCaps = 1;
  // Measured in place and not on copies, because the capital is written back into the story's
  // character. Code that reads the character after measuring sees the capital.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(DocText_MeasureChar(&ctx, &story.chars[i], &Run()), 1);
  EXPECT_EQ(story.chars[0].ch, u'É');
  EXPECT_EQ(story.chars[1].ch, u'Α');
}

TEST_F(DocTextRunTest, RunFontFromTheFontTable) {
  MakeStory(u"x");
  const std::u16string name = u"Liberation Serif";
  const std::u16string alternative = u"Liberation Sans";
  DocFont entry{};
  entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
  // The length counts the terminator here, while other tests leave it out; both must give the same
  // clean face name.
  entry.nameLength = static_cast<int32_t>(name.size() + 1);
  entry.chs = 0;
  entry.ffid = 0x12;
  DocRunRecord& run = Run();
  run.bold = 1;
  run.italic = 1;
  // The font description knows only on and off: underline style 3 becomes 1, and a double strike
  // sets the plain strikeout flag.
  run.underline = 3;
  run.doubleStrike = 1;
  ASSERT_EQ(DocText_SetupRunFont(&ctx, &entry, &run, 'x'), 1);
  EXPECT_STREQ(run.fontDesc.faceName, "Liberation Serif");
  EXPECT_EQ(run.fontDesc.weight, 700);
  EXPECT_EQ(run.fontDesc.italic, 1);
  EXPECT_EQ(run.fontDesc.underline, 1);
  EXPECT_EQ(run.fontDesc.strikeout, 1);
  // The table's family byte is passed on unchanged.
  EXPECT_EQ(run.fontDesc.pitchAndFamily, 0x12);
  EXPECT_EQ(run.fontDesc.outPrecision, 1);

  entry.altName = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(alternative.c_str()));
  entry.altNameLength = static_cast<int32_t>(alternative.size());
  // The alternative is used only when this flag is set; the main name stays in the entry but is
  // passed over.
  entry.useAlternative = 1;
  ASSERT_EQ(DocText_SetupRunFont(&ctx, &entry, &run, 'x'), 1);
  EXPECT_STREQ(run.fontDesc.faceName, "Liberation Sans");

  // An empty alternative is an error even though the main name is still there: the choice made by
  // the flag is not undone. A missing main name fails in the same way below.
  entry.altNameLength = 0;
  EXPECT_EQ(DocText_SetupRunFont(&ctx, &entry, &run, 'x'), -1);
  entry.useAlternative = 0;
  entry.name = nullptr;
  EXPECT_EQ(DocText_SetupRunFont(&ctx, &entry, &run, 'x'), -1);
}

TEST_F(DocTextRunTest, LongFaceNamesAreCutOnACharacterBoundary) {
  MakeStory(u"x");
  const std::u16string name = u"ééééééééééééééééééééAB";  // 40 bytes of UTF-8 before AB
  DocFont entry{};
  entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
  entry.nameLength = static_cast<int32_t>(name.size());
  ASSERT_EQ(DocText_SetupRunFont(&ctx, &entry, &Run(), 'x'), 1);
  const std::string face = Run().fontDesc.faceName;
  // The engine may not know this made-up name, and then the fallback face stands in its place and
  // the cut can't be seen.
  if (face != kOfficeFallbackFace) {
    EXPECT_EQ(face.size(), 30u);  // fifteen two-byte letters: the sixteenth would pass 31 bytes
    EXPECT_EQ(face, std::string(u8"ééééééééééééééé"));
  }
}

TEST_F(DocTextRunTest, FacesTheEngineFallsBackForAreReplaced) {
  MakeStory(u"x");
  const std::u16string name = u"No Such Face Here";
  DocFont entry{};
  entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
  entry.nameLength = static_cast<int32_t>(name.size());
  // Asked of the engine first, since the answer depends on the fonts it finds. The expectation
  // below follows it either way.
  const bool fallback = PptxView_IsFallbackFont(engine, "No Such Face Here", Run().fontDesc) == 1;
  ASSERT_EQ(DocText_SetupRunFont(&ctx, &entry, &Run(), 'x'), 1);
  EXPECT_STREQ(Run().fontDesc.faceName, fallback ? kOfficeFallbackFace : "No Such Face Here");
  // An installed face is its own.
  EXPECT_EQ(PptxView_IsFallbackFont(engine, "DejaVu Sans", Run().fontDesc), 0);
  // An empty name does not count as a face that was replaced.
  EXPECT_EQ(PptxView_IsFallbackFont(engine, "", Run().fontDesc), 0);
}

// A link is drawn from a copy of its run, black where the run is pure blue
// and without the font's underline; the run itself is left as it is, and a
// character that is no link is drawn from its run.
TEST_F(DocTextRunTest, PureBlueLinksAreBlackWithoutUnderline) {
  MakeStory(u"ab");
  // Only the first character is a link; the second serves the plain case at the end.
  story.chars[0].hyperlink = 1;
  // Colours are 0xAABBGGRR, so the first two are pure blue, with alpha 0 and FF. Both must turn
  // black, while green keeps its colour.
  for (const uint32_t colour : {0x00FF0000u, 0xFFFF0000u, 0xFF00FF00u}) {
    DocRunRecord run = Run(), copy{};
    run.colour = colour;
    run.fontDesc.underline = 1;
    // Goes in pointing at the run and is moved to the copy only when the character needs one, so
    // the caller must draw from this pointer and not from the run.
    DocRunRecord* drawn = &run;
    ASSERT_EQ(DocText_SelectRunFont(&ctx, &drawn, &copy, &story, 0, nullptr), 1);
    ASSERT_EQ(drawn, &copy);
    EXPECT_EQ(copy.colour, colour == 0xFF00FF00u ? colour : 0xFF000000u);
    EXPECT_EQ(copy.fontDesc.underline, 0);
    EXPECT_EQ(run.colour, colour);
    EXPECT_EQ(run.fontDesc.underline, 1);
  }
  DocRunRecord plain = Run(), copy{};
  plain.colour = 0x00FF0000u;
  plain.fontDesc.underline = 1;
  DocRunRecord* drawn = &plain;
  ASSERT_EQ(DocText_SelectRunFont(&ctx, &drawn, &copy, &story, 1, nullptr), 1);
  EXPECT_EQ(drawn, &plain);
  EXPECT_EQ(plain.colour, 0x00FF0000u);
  EXPECT_EQ(plain.fontDesc.underline, 1);
  // The copy is required even for a character that is no link and would not use it.
  EXPECT_EQ(DocText_SelectRunFont(&ctx, &drawn, nullptr, &story, 1, nullptr), VK_ERR_NULL_POINTER);
}

// A background of 0 stands for none. The cell's shading counts only when the text is drawn into a
// cell, and the text's own background goes before it.
struct AutoColourCase {
  uint32_t background, cellShading;
  bool cell;
  uint32_t expected;
};

TEST_F(DocTextRunTest, AutomaticColourAgainstTheBackground) {
  MakeStory(u"x");
  GraphicsTableGeometry table{};
  GraphicsRowGeometry row{};
  // The two greys next to each other enclose the limit: 0x4D is 77 / 255 or 30.2 percent, 0x4C is
  // 76 / 255 or 29.8 percent. Text on the lighter one is black and on the darker one white.
  const AutoColourCase cases[] = {
      {0, 0, false, 0xFF123456u},                   // no background: the run's colour
      {0xFF4D4D4Du, 0, false, 0xFF000000u},         // luminance 30.2: black
      {0xFF4C4C4Cu, 0, false, 0xFFFFFFFFu},         // luminance 29.8: white
      {0, 0xFF202020u, true, 0xFFFFFFFFu},          // dark cell
      {0, 0xFFF0F0F0u, true, 0xFF000000u},          // light cell
      {0, 0xFF202020u, false, 0xFF123456u},         // cell shading only inside cells
      {0xFFF0F0F0u, 0xFF202020u, true, 0xFF000000u}, // the text background wins
  };
  for (const AutoColourCase& c : cases) {
    // Must come before the cell is made, because it replaces the engine the cell is built on.
    ClearRecording();
    GraphicsCell* cell = new (std::nothrow) GraphicsCell(row, table, engine);
    ASSERT_NE(cell, nullptr);
    cell->Open();
    ctx.textBackground = c.background;
    ctx.cellShading = c.cellShading;
    const DocDrawTarget to{c.cell ? kDocTargetCell : kDocTargetEngine, c.cell ? cell : nullptr};
    // The colour passed in, 0xFF123456, matches neither black nor white, so the result shows
    // whether it was kept or replaced.
    ASSERT_EQ(DocText_DrawRun(&ctx, &to, "x", 1, &Run().fontDesc, 0xFF123456u, 10, 20, 1, nullptr, 0, 0, 0, 0, 0, 1),
              1);
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, c.expected) << std::hex << c.background << " " << c.cellShading;
    delete cell;
  }
}

TEST_F(DocTextRunTest, LinkTextCarriesTheUrl) {
  MakeStory(u"x");
  // The link comes from the context and not from an argument, so it applies to what is drawn while
  // the flag is on.
  ctx.hyperlinkOn = 1;
  // The test does not free this buffer: it is left to the context, which TearDown hands to
  // DocText_FreePageState.
  ctx.hyperlinkUrl = static_cast<char*>(V_LocalAllocInit(1, 32, VK_SRC));
  std::strcpy(ctx.hyperlinkUrl, "http://example.com/");
  ASSERT_EQ(DocText_DrawRun(&ctx, &target, "link", 4, &Run().fontDesc, 0xFF000000u, 0, 0, 0, nullptr, 0, 0, 0, 0, 0,
                            1),
            1);
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "link");
  EXPECT_EQ(texts[0].link, "http://example.com/");
  // Empty text succeeds without recording an element, so the count stays at one.
  EXPECT_EQ(DocText_DrawRun(&ctx, &target, "", 0, &Run().fontDesc, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(Texts().size(), 1u);
}

}  // namespace

namespace {

class DocTextRunJustifyTest : public DocTextHarness {};

TEST_F(DocTextRunJustifyTest, ExtraSpacesAreSpreadOverTheRunsSpaces) {
  MakeStory(u"x");
  // Three extra spaces over two gaps don't divide evenly, and the earlier gap takes the odd one:
  // the first grows from one space to three, the second from one to two.
  ASSERT_EQ(DocText_DrawRun(&ctx, &target, "a b c", 5, &Run().fontDesc, 0xFF000000u, 0, 20, 0, nullptr, 0, 1, 3, 2, 0,
                            1),
            1);
  // The pieces are joined before counting, so the check holds however many elements the text was
  // drawn in.
  std::string all = AllText();
  size_t spaces = 0;
  for (const char c : all) spaces += c == ' ';
  EXPECT_EQ(spaces, 5u) << all;  // two of the run's own and three extra
  EXPECT_NE(all.find("a   b  c"), std::string::npos) << all;
  // A box turns justification off.
  ClearRecording();
  // The call is otherwise the same as above, so the unchanged text is due to the box alone.
  const DocTextBox box{0, 0, 200, 30};
  ASSERT_EQ(DocText_DrawRun(&ctx, &target, "a b c", 5, &Run().fontDesc, 0xFF000000u, 0, 20, 0, &box, 0, 1, 3, 2, 0, 1),
            1);
  EXPECT_EQ(AllText(), "a b c");
}

// A line the grid placed keeps its ascent as its baseline; a line in a gridded
// section that did not snap keeps the scaled baseline of its spacing rule.
TEST_F(DocTextRunTest, OnlyAGridPlacedLineLeavesTheScaledBaseline) {
  MakeStory(u"x");
  section.gridType = 1;
  // 360 twips are 37.5 layout pixels, more than the line's 30.
  section.linePitch = 360;
  ctx.section = &section;
  Para().lineRule = 1;
  // With the pen at 0 the baselines below are plain distances from the line's top.
  ctx.penY = 0;
  ctx.baselineAtBottom = 0;
  ctx.ascent = 14;
  ctx.descent = 4;
  ctx.lineHeight = ctx.lineBoxHeight = 30;
  for (const uint8_t placed : {uint8_t(0), uint8_t(1)}) {
    ctx.gridPlaced = placed;
    // Ascent and descent make 18, and the line of 30 scales them by 30 / 18. The descent of 4
    // becomes 6.67, which puts the baseline at 23.33 instead of the 14 of a placed line.
    const double expected = placed ? 14 : 30 - 30 / 18.0 * 4;
    EXPECT_DOUBLE_EQ(doc_text::BaselineY(&ctx, &Para(), 0, true), expected) << int(placed);
    // With the last argument false the ascent is used in both cases, whether the grid placed the
    // line or not.
    EXPECT_DOUBLE_EQ(doc_text::BaselineY(&ctx, &Para(), 0, false), 14) << int(placed);
  }
}

}  // namespace
