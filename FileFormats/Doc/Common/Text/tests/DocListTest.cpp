// List labels: decimal with alignment, letters, Roman numerals, bullets,
// format 255, measuring equal to drawing, text-output items, position
// overrides, mixed level formats and the mapped Symbol and Wingdings bullets.
#include <cmath>

#include "DocTextHarness.h"

namespace {

// Checks list label formatting, measuring, drawing and bullet mapping against what the harness
// records. The fixture hangs one zeroed label on character 0 of a short story, Level() fills in
// its text, placeholders and numbers, and DrawLabel() sends it through DocList_DrawNumber at that
// character. Expected positions come from Width(), which measures with the label's own run. Label,
// context and recording persist within a test, so a test that draws more than once clears the
// recording and undoes earlier settings by hand.
class DocListTest : public DocTextHarness {
 protected:
  // The base SetUp runs first, then the story is made, because Run() and the extra record of
  // character 0 are taken from it. The label keeps its own copy of the run, so a test can make the
  // label bold without touching the story's text.
  void SetUp() override {
    DocTextHarness::SetUp();
    MakeStory(u"Item", 10);
    label.run = Run();
    DocStory_CharExtra(&story, 0)->listLabel = &label;
  }
  // The level text with placeholder positions (1-based) and their numbers.
  void Level(const std::u16string& text, std::vector<uint8_t> positions, std::vector<int32_t> numbers,
             int32_t format) {
    // The label only points into levelText, so pointer and length are taken again after each
    // assign, which may move the buffer.
    levelText.assign(text.begin(), text.end());
    label.levelText = levelText.data();
    label.textLength = static_cast<uint16_t>(levelText.size());
    // Clearing drops positions left by a longer earlier list. Numbers past the new list keep their
    // old values, as do alignment, minWidth, legal and the level formats.
    std::memset(label.placeholders, 0, sizeof label.placeholders);
    for (size_t i = 0; i < positions.size(); ++i) label.placeholders[i] = positions[i];
    for (size_t i = 0; i < numbers.size(); ++i) label.numbers[i] = numbers[i];
    label.numberFormat = format;
  }
  // Returns the label's advance in whole pixels. With draw 0 the label is only measured.
  int32_t DrawLabel(int32_t draw = 1) {
    return DocList_DrawNumber(&ctx, &target, &story, 0, draw, kDocPlaceIndent, 0);
  }
  double Width(const std::string& text) { return Measure(text, &label.run); }

  DocListLabel label{};
  std::vector<uint16_t> levelText;
};

// Letters repeat instead of counting in base 26: 52 is (52 - 1) % 26 = 25, "z", written 51 / 26 +
// 1 = 2 times. Zero and negative numbers give "Z" but an empty Roman text.
TEST(DocListFormat, Texts) {
  struct Case {
    int32_t number, upper;
    const char *letters, *roman;
  } cases[] = {
      {1, 1, "A", "I"},       {26, 1, "Z", "XXVI"},     {27, 1, "AA", "XXVII"},  {52, 0, "zz", "lii"},
      {53, 1, "AAA", "LIII"}, {0, 1, "Z", ""},          {4, 1, "D", "IV"},       {9, 0, "i", "ix"},
      {14, 1, "N", "XIV"},    {1990, 1, "", "MCMXC"},   {-5, 1, "Z", ""},
  };
  for (const Case& c : cases) {
    char out[128];
    DocList_FormatLetters(c.number, c.upper, out, sizeof out);
    // An empty letters entry means not compared: 1990 would be 77 repeated letters, so only its
    // Roman form is checked.
    if (*c.letters) {
      EXPECT_STREQ(out, c.letters) << c.number;
    }
    DocList_FormatRomanText(c.number, c.upper, out, sizeof out);
    EXPECT_STREQ(out, c.roman) << c.number;
  }
  char out[128];
  // Every 32-bit number fits; repetitions are capped.
  EXPECT_EQ(DocList_FormatDecimal(INT32_MIN, out, 16), 11);
  EXPECT_STREQ(out, "-2147483648");
  EXPECT_EQ(DocList_FormatDecimal(10000, out, 16), 5);
  // Uncapped, this would be about 77 million letters; the return value is the length actually
  // written.
  EXPECT_EQ(DocList_FormatLetters(2000000000, 1, out, sizeof out), kDocMaxLabelLetters);
  // INT32_MAX would need over two million M's; the 128-byte buffer holds 127 and the terminator.
  EXPECT_EQ(DocList_FormatRomanText(INT32_MAX, 1, out, sizeof out), 127);
  EXPECT_EQ(std::string(out), std::string(127, 'M'));
}

TEST_F(DocListTest, DecimalLabelsDrawEachCharacterAfterThePrevious) {
  Level(std::u16string(u"\0.", 2), {1}, {12}, kDocNfcDecimal);
  ctx.currentX = 100;
  const int32_t width = DrawLabel();
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(AllText(), "12. ");
  int32_t expectedX = 100;
  int32_t sum = 0;
  // Each character's width is cut to whole pixels before it is added, so the expected pen is
  // summed the same way; rounding the total once could differ by a pixel or more.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_DOUBLE_EQ(texts[i].X(), expectedX) << i;
    const int32_t w = static_cast<int32_t>(Width(texts[i].text));
    expectedX += w;
    sum += w;
  }
  EXPECT_EQ(width, sum);
  // minWidth is a floor for the advance, and measuring honours it too.
  label.minWidth = 500;
  EXPECT_EQ(DrawLabel(0), 500);
}

// A centred or right-aligned label is aligned as a whole, literals
// included, as Word and LibreOffice place "7." and "ii.1.": its text runs
// on from the left edge that alignment gives it.
TEST_F(DocListTest, CentredAndRightAlignedLabelsAreAlignedWhole) {
  Level(std::u16string(u"\0.", 2), {1}, {7}, kDocNfcDecimal);
  label.alignment = 1;
  ctx.currentX = 100;
  const int32_t advance = DrawLabel();
  const int32_t seven = static_cast<int32_t>(Width("7")), dot = static_cast<int32_t>(Width("."));
  const int32_t whole = seven + dot;
  const std::vector<Drawn> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "7");
  // Halving is integer division: a whole of 19 starts at 100 - 9 = 91 and ends at 110.
  EXPECT_DOUBLE_EQ(texts[0].X(), 100 - whole / 2);
  EXPECT_DOUBLE_EQ(texts[1].X(), 100 - whole / 2 + seven);
  // Drawing leaves the pen at 100 and reports the advance instead, which is why the right-aligned
  // label below can reuse it.
  EXPECT_DOUBLE_EQ(ctx.currentX, 100);
  // The advance covers just the part right of the pen plus the following space: for a whole of 19,
  // 19 - 9 = 10 and the space.
  EXPECT_EQ(advance, whole - whole / 2 + static_cast<int32_t>(Width(" ")));
  // Right alignment: the label ends at the pen.
  ClearRecording();
  label.alignment = 2;
  DrawLabel();
  EXPECT_DOUBLE_EQ(Texts()[0].X(), 100 - whole);
  EXPECT_DOUBLE_EQ(Texts()[1].X(), 100 - dot);
  // Two levels in two formats keep their order: "ii.1." ends at the pen.
  ClearRecording();
  // Positions 1 and 3 mark the units \0 and \1, which take the numbers 2 and 1 in that order; the
  // dots between are literals.
  Level(std::u16string(u"\0.\1.", 4), {1, 3}, {2, 1}, kDocNfcLowerRoman);
  label.levelFormats[0] = kDocNfcLowerRoman;
  label.levelFormats[1] = kDocNfcDecimal;
  label.levelFormatsSet = 1;
  label.alignment = 2;
  DrawLabel();
  std::string shown;
  double last = -1, end = 0;
  for (const Drawn& t : Texts()) {
    // The trailing space lies beyond the aligned label, so it must not count towards its end.
    if (t.text == " ") continue;
    EXPECT_GT(t.X(), last) << t.text;
    last = t.X();
    end = t.X() + static_cast<int32_t>(Width(t.text));
    shown += t.text;
  }
  EXPECT_EQ(shown, "ii.1.");
  EXPECT_NEAR(end, 100, 1.0);
}

TEST_F(DocListTest, LettersRomanAndDashedLabels) {
  struct Case {
    int32_t format, number;
    const char* shown;
  } cases[] = {
      {kDocNfcUpperLetter, 27, "AA "}, {kDocNfcLowerLetter, 52, "zz "},  {kDocNfcUpperRoman, 1990, "MCMXC "},
      {kDocNfcLowerRoman, 14, "xiv "}, {kDocNfcDecimal, 10000, "10000 "}, {44, -1, "-1 "},
      {kDocNfcDecimal, INT32_MAX, "2147483647 "},
  };
  // Each text has a single placeholder and no literals, so the output is the bare number and the
  // space that follows it. Measuring afterwards must return the same advance as drawing did.
  for (const Case& c : cases) {
    ClearRecording();
    Level(std::u16string(u"\0", 1), {1}, {c.number}, c.format);
    ctx.currentX = 0;
    const int32_t drawn = DrawLabel();
    EXPECT_EQ(AllText(), c.shown) << c.format << " " << c.number;
    EXPECT_EQ(DrawLabel(0), drawn) << c.format;
  }
}

TEST_F(DocListTest, MeasuringEqualsDrawingForEveryFormat) {
  const int32_t formats[] = {kDocNfcDecimal, kDocNfcUpperRoman, kDocNfcLowerRoman, kDocNfcUpperLetter,
                             kDocNfcLowerLetter, kDocNfcBullet, kDocNfcNone, 57};
  for (const int32_t format : formats)
    for (const uint8_t alignment : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
      Level(std::u16string(u"(\0)", 3), {2}, {38}, format);
      label.alignment = alignment;
      ClearRecording();
      // Measuring comes first, while the recording is still empty, so that anything it drew by
      // mistake would show.
      const int32_t measured = DrawLabel(0);
      EXPECT_TRUE(Recorded().empty()) << format;
      EXPECT_EQ(DrawLabel(1), measured) << format << " " << int(alignment);
    }
}

TEST_F(DocListTest, BulletsAndNoNumber) {
  Level(u"\u2022\u25AA", {}, {}, kDocNfcBullet);
  const int32_t width = DrawLabel();
  EXPECT_EQ(AllText(), u8"\u2022\u25AA");  // no space follows a bullet
  // Both bullet characters are drawn, and the advance is the sum of their separately truncated
  // widths.
  EXPECT_EQ(width, static_cast<int32_t>(Width(u8"\u2022")) + static_cast<int32_t>(Width(u8"\u25AA")));
  ClearRecording();
  Level(u"x", {}, {}, kDocNfcNone);
  // With no number the level text is skipped altogether, but the following space still counts in
  // the advance.
  EXPECT_EQ(DrawLabel(), static_cast<int32_t>(Width(" ")));
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(DocListTest, MixedLevelFormatsShowEachLevelsOwnFormat) {
  Level(std::u16string(u"\0.\1", 3), {1, 3}, {1, 1}, kDocNfcLowerLetter);
  label.levelFormatsSet = 1;
  label.levelFormats[0] = kDocNfcDecimal;
  label.levelFormats[1] = kDocNfcLowerLetter;
  DrawLabel();
  EXPECT_EQ(AllText(), "1.a ");
  ClearRecording();
  // The legal flag overrides the level formats: the second level turns from "a" into "1" although
  // its own format is still letters.
  label.legal = 1;
  DrawLabel();
  EXPECT_EQ(AllText(), "1.1 ");
  // Without the level formats every placeholder takes the label's own.
  ClearRecording();
  label.legal = 0;
  label.levelFormatsSet = 0;
  DrawLabel();
  EXPECT_EQ(AllText(), "a.a ");
}

// The positions are deliberately out of order at the end, 250 after 255. Only a positive measured
// width is asked for.
TEST_F(DocListTest, PlaceholdersPastTheTextAreIgnored) {
  std::u16string text(1000, u'-');
  Level(text, {5, 200, 255}, {1, 2, 3}, kDocNfcDecimal);
  label.placeholders[3] = 250;  // not ascending: never reached
  ASSERT_GT(DrawLabel(0), 0);
}

TEST_F(DocListTest, TextOutputMakesItemsButRomanNumeralsAreDrawn) {
  ctx.textOutput = 1;
  Level(std::u16string(u"\0.", 2), {1}, {3}, kDocNfcDecimal);
  DrawLabel();
  // The item count runs on over calls: three items here, then one more for the space after the
  // Roman numeral makes four.
  EXPECT_EQ(ctx.textItemCount, 3);  // 3 . and the space
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(ctx.textItems[0].ch, u'3');
  // Items point at the label's run itself, so the label has to outlive them.
  EXPECT_EQ(ctx.textItems[0].run, &label.run);
  Level(std::u16string(u"\0", 1), {1}, {3}, kDocNfcUpperRoman);
  DrawLabel();
  EXPECT_EQ(AllText(), "III");
  EXPECT_EQ(ctx.textItemCount, 4);  // only the space
  // Measuring makes no items.
  DrawLabel(0);
  EXPECT_EQ(ctx.textItemCount, 4);
}

TEST_F(DocListTest, PositionOverridesMoveTheLabel) {
  Level(std::u16string(u"\0", 1), {1}, {1}, kDocNfcDecimal);
  ctx.currentX = 300;
  // One labelOverride value serves both directions; the X or Y flag tells which. Here it puts the
  // label at 40 instead of the pen's 300.
  DocStory_CharExtra(&story, 0)->labelXOverride = 1;
  DocStory_CharExtra(&story, 0)->labelOverride = 40;
  DrawLabel();
  EXPECT_DOUBLE_EQ(Texts()[0].X(), 40);
  // A placeholder character takes the override of the next record.
  ClearRecording();
  story.chars[0].kind = kDocCharObject;
  // The flag on record 0 is cleared so that only the override of record 1 can act.
  DocStory_CharExtra(&story, 0)->labelXOverride = 0;
  DocStory_CharExtra(&story, 1)->labelYOverride = 1;
  DocStory_CharExtra(&story, 1)->labelOverride = 25;
  ctx.labelOriginY = 100;
  DrawLabel();
  // The vertical override counts from labelOriginY: 100 + 25 = 125.
  EXPECT_DOUBLE_EQ(ctx.penY, 125);
  // Drawn from the top of the engine's ascent (Liberation Sans: 1854 of
  // 2048 units of the 25 px face), its baseline on the pixel row at or
  // above the pen's plus the line's ascent.
  const double ascent = 1854 / 2048.0 * 25;
  EXPECT_NEAR(Texts()[0].Y(), std::floor(125 + ctx.ascent + ascent) - ascent, 0.02);
}

// Bold and the level text are set before the call, since the weight and the raw width are worked
// out from them. The font entry only borrows the name's storage, so the string must live as long
// as the entry.
TEST_F(DocListTest, PrepareLabelFillsTheFontAndRawWidth) {
  const std::u16string name = u"Liberation Serif";
  DocFont entry{};
  entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
  entry.nameLength = static_cast<int32_t>(name.size());
  entry.ffid = 0x12;
  Level(u"(a)", {}, {}, kDocNfcDecimal);
  label.run.bold = 1;
  ASSERT_EQ(DocList_PrepareLabel(reader, &entry, &label), 1);
  EXPECT_STREQ(label.run.fontDesc.faceName, "Liberation Serif");
  EXPECT_EQ(label.run.fontDesc.weight, 700);
  EXPECT_EQ(label.run.fontDesc.logHeight, -25);
  EXPECT_GT(label.ascent, 0);
  EXPECT_GT(label.rawWidth, 0);
  // The minimum width, zero until now, is raised to the raw width.
  EXPECT_DOUBLE_EQ(label.minWidth, label.rawWidth);
  entry.name = nullptr;
  // A font entry without a name is refused with -1.
  EXPECT_EQ(DocList_PrepareLabel(reader, &entry, &label), -1);
}

// Codes count with or without the 0xF000 offset, so 0xF0B7 and 0xB7 agree. The flag picks the
// table: 0xF0A7 is a square in Wingdings but a club in Symbol. Zero means no mapping, as for
// 0x2022, which is Unicode already.
TEST(DocListBullet, CodePoints) {
  struct Case {
    uint32_t code;
    int32_t wingdings;
    uint32_t unicode;
  } cases[] = {
      {0xF0B7, 0, 0x2022}, {0xB7, 0, 0x2022}, {0xF0A7, 1, 0x25AA}, {0xA7, 1, 0x25AA}, {0xF076, 1, 0x2756},
      {0xF0D8, 1, 0x27A2}, {0xF0FC, 1, 0x2713}, {0xF06C, 1, 0x25CF}, {0xF075, 1, 0x25C6}, {0xF0A7, 0, 0x2663},
      {0x41, 0, 0},        {0x2022, 0, 0},      {0xE0B7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DocList_BulletCodePoint(c.code, c.wingdings), c.unicode) << std::hex << c.code;
}

TEST_F(DocListTest, MappedSymbolAndWingdingsBulletsAreDrawnAsUnicode) {
  struct Case {
    const char16_t* face;
    char16_t code;
    const char* shown;
    bool mapped;
  } cases[] = {
      {u"Symbol", 0xF0B7, u8"\u2022", true},
      {u"Wingdings", 0xF0A7, u8"\u25AA", true},
      {u"WINGDINGS", 0x76, u8"\u2756", true},
      {u"Courier New", u'o', "o", false},
  };
  for (const Case& c : cases) {
    const std::u16string name = c.face;
    DocFont entry{};
    entry.name = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(name.c_str()));
    entry.nameLength = static_cast<int32_t>(name.size());
    Level(std::u16string(1, c.code), {}, {}, kDocNfcBullet);
    // A face left by an earlier mapped case would otherwise carry over to the unmapped Courier
    // New.
    label.bulletFace[0] = 0;
    // Mapping must precede preparing, which settles the face drawn with. It also returns 1 when
    // the font has nothing to map.
    ASSERT_EQ(DocList_MapBulletFont(reader, &entry, &label), 1);
    ASSERT_EQ(DocList_PrepareLabel(reader, &entry, &label), 1);
    ClearRecording();
    DrawLabel();
    const std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.shown);
    // Mapped bullets take LibreOffice's symbol face where installed, else the stand-in.
    const std::string face = label.run.fontDesc.faceName;
    if (c.mapped) {
      EXPECT_TRUE(face == "OpenSymbol" || face == kDocBulletFace) << face;
      EXPECT_EQ(texts[0].face, face);
    } else {
      EXPECT_EQ(face, "Courier New");
    }
  }
}

}  // namespace
