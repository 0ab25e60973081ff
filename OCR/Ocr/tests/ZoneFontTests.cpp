// Fixed pitch, font-size search and font assignment on hand-built zones,
// measured in the drawing library's fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;
using vkocr::Internal::CharacterCalculator;
using vkocr::Internal::CharacterSizeCalculator;

namespace {

// Characters of equal width at the given centres' gap, breaks where asked.
CharacterList EvenCharacters(int32_t count, int32_t gap, int32_t breaks = 0) {
  // Character i runs from i * gap to i * gap + gap - 2, so with a gap of 20 the boxes are 0 to 18,
  // 20 to 38 and so on: centres exactly 20 apart and no overlap. The first characters, as many as
  // breaks says, carry flag 4, a word end.
  CharacterList list;
  for (int32_t i = 0; i < count; ++i)
    list.characters.push_back(MakeCharacter('m', i * gap, 0, i * gap + gap - 2, 20, i < breaks ? 4u : 0u));
  return list;
}

// Style bit 0x20 marks proportional type, so one character carrying it is enough to make the
// answer false. An empty list counts as fixed.
bool AllFixed(const CharacterList& list) {
  for (const auto& c : list.characters)
    if (c.FontStyles & 0x20) return false;
  return true;
}

// The caller owns the page and must destroy it. EXPECT is used because a fatal ASSERT can only
// stand in a function returning void.
VKOCRPAGE MakePage(OcrTestEngine& engine, int32_t resolution) {
  BITMAPHANDLE bitmap = MakeWhiteBitmap(1600, 1200, 1, 1);
  bitmap.XResolution = bitmap.YResolution = resolution;
  VKOCRPAGE page = nullptr;
  EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  return page;
}

// Selects the font before measuring and leaves it selected in the shared calculator, so code that
// measures directly afterwards has to select its own.
int32_t Width(CharacterSizeCalculator& sizes, const wchar_t* text, int32_t size, int32_t style, int32_t dpi) {
  EXPECT_EQ(sizes.SelectFont(size, style, dpi), 1);
  int32_t w = 0, h = 0;
  sizes.MeasureText(text, -1, &w, &h);
  return w;
}

}  // namespace

TEST(ZoneFonts, FixedPitchNeedsNearlyEqualGaps) {
  {
    CharacterList five = EvenCharacters(6, 20);  // five equal gaps
    ASSERT_EQ(PagesHelper_DetectFixedPitch(nullptr, &five), 1);
    EXPECT_TRUE(AllFixed(five));
    // One character fewer leaves four gaps, too few to judge by even though they are all equal.
    CharacterList four = EvenCharacters(5, 20);
    ASSERT_EQ(PagesHelper_DetectFixedPitch(nullptr, &four), 1);
    EXPECT_FALSE(AllFixed(four));
    // 10 gaps against 4 breaks: 10 / 4 is not above 2.
    CharacterList broken = EvenCharacters(15, 20, 4);
    ASSERT_EQ(PagesHelper_DetectFixedPitch(nullptr, &broken), 1);
    EXPECT_FALSE(AllFixed(broken));
  }
  // Share of gaps within a pixel of the median: 142 of 150 stays
  // proportional, 81 of 99 is fixed pitch.
  const struct {
    // The share needed depends on the number of gaps: 143 of 150 (95.3%) passes where 142 (94.7%)
    // fails, yet among 99 gaps 81 (81.8%) is enough and 79 (79.8%) is not.
    int32_t gaps, near;
    bool fixed;
  } cases[] = {{150, 142, false}, {150, 143, true}, {99, 81, true}, {99, 79, false}};
  for (const auto& k : cases) {
    CharacterList list;
    int32_t x = 0;
    // One more character than gaps, since n gaps lie between n + 1 characters.
    for (int32_t i = 0; i <= k.gaps; ++i) {
      list.characters.push_back(MakeCharacter('n', x, 0, x + 10, 20));
      // Near gaps are 20 and the others 40. The near ones are the majority in each case, so the
      // median stays 20 and a gap of 40 is well outside one pixel of it.
      x += i < k.near ? 20 : 40;
    }
    ASSERT_EQ(PagesHelper_DetectFixedPitch(nullptr, &list), 1);
    EXPECT_EQ(AllFixed(list), k.fixed) << k.gaps << " " << k.near;
  }
}

TEST(ZoneFonts, SizeSearchFindsTheSizeOfTheWidth) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  const wchar_t* words[] = {L"Recognised", L"text"};
  // The target is measured with the same style and resolution the search is given, so size 12 hits
  // it exactly and is the one right answer from a start below, at or above it.
  const int32_t target = Width(sizes, words[0], 12, 0x28, 300) + Width(sizes, words[1], 12, 0x28, 300);
  ASSERT_GT(target, 0);
  for (int32_t start : {6, 12, 20, 40}) {
    LineFontFit fit;
    ASSERT_EQ(PagesHelper_FitFontSize(&fit, &sizes, true, words, 2, nullptr, 0, target, 0, start, 0x28, 300, nullptr),
              1);
    EXPECT_EQ(fit.size, 12) << start;
    // Fitting by words leaves the real size at its initial -1.
    EXPECT_EQ(fit.realSize, -1.0);
  }
  // Code mode fills the real size of a fixed-pitch line.
  const uint32_t codes[] = {'A', 'B', 'C'};
  // The target is the sum of the single character widths at size 9, so the real size has to land
  // near 9.
  int32_t codeTarget = 0;
  ASSERT_EQ(sizes.SelectFont(9, 0x10, 300), 1);
  for (uint32_t code : codes) codeTarget += sizes.GetCharacterWidth(code);
  LineFontFit fixed;
  fixed.fitMode = 1;
  ASSERT_EQ(PagesHelper_FitFontSize(&fixed, &sizes, false, nullptr, 0, codes, 3, 0, codeTarget, 16, 0x10, 300,
                                    calculator.FontSet()[2]),
            1);
  EXPECT_GE(fixed.realSize, 8.0);
  EXPECT_LE(fixed.realSize, 10.0);
  // The two modes fill different fields: here the whole size keeps its -1.
  EXPECT_EQ(fixed.size, -1);
  // Nothing to measure: nothing written.
  LineFontFit empty;
  // A word count of 0 still returns success, so a caller has to look at size, not the status, to
  // know whether a fit was found.
  EXPECT_EQ(PagesHelper_FitFontSize(&empty, &sizes, true, words, 0, nullptr, 0, 10, 0, 12, 0, 300, nullptr), 1);
  EXPECT_EQ(empty.size, -1);
  V_OcrPage_Destroy(page);
}

TEST(ZoneFonts, SizesEquallyFarFromTheTargetTakeTheirMean) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  // A text whose widths at 10 and 11 points are an even number apart has a
  // target halfway: 11 is over it by as much as 10 is under it.
  const wchar_t* texts[] = {L"tie", L"ties", L"tied", L"a tie", L"tiebreak", L"even", L"halfway", L"mean"};
  // The widths depend on the font in use, so no single text is sure to qualify. This flag makes
  // the test fail if every text was skipped, instead of passing without a check.
  bool tried = false;
  for (const wchar_t* text : texts) {
    const int32_t w10 = Width(sizes, text, 10, 0x28, 300), w11 = Width(sizes, text, 11, 0x28, 300);
    // An odd difference has no whole-pixel midpoint, and with no difference the two sizes could
    // not be told apart. Widths of 40 and 44, for example, give the target 42, two pixels from
    // each.
    if ((w11 - w10) % 2 != 0 || w11 - w10 < 2) continue;
    LineFontFit fit;
    const wchar_t* words[] = {text};
    ASSERT_EQ(PagesHelper_FitFontSize(&fit, &sizes, true, words, 1, nullptr, 0, (w10 + w11) / 2, 0, 11, 0x28, 300,
                                      nullptr),
              1);
    // The mean of 10 and 11 is 10.5, kept as the whole size 10, although the search started at 11.
    EXPECT_EQ(fit.size, 10) << static_cast<int>(text[0]);
    tried = true;
  }
  EXPECT_TRUE(tried);
  V_OcrPage_Destroy(page);
}

TEST(ZoneFonts, WithoutDrawingEngineTheStartSizeStands) {
  CharacterCalculator none;  // never initialised: no drawing engine
  CharacterSizeCalculator sizes(&none);
  const wchar_t* words[] = {L"word"};
  LineFontFit fit;
  ASSERT_EQ(PagesHelper_FitFontSize(&fit, &sizes, true, words, 1, nullptr, 0, 500, 0, 14, 0, 300, nullptr), 1);
  EXPECT_EQ(fit.size, 14);
}

TEST(ZoneFonts, WordSizeOnALowResolutionPage) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 100);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  const int32_t width = Width(sizes, L"Sample", 12, 0, 100);
  CharacterList list;
  // The character boxes are one pixel wide on purpose: the size has to come from the word
  // rectangle passed below, whose width was measured at 12 points.
  for (int i = 0; i < 6; ++i) list.characters.push_back(MakeCharacter(L"Sample"[i], 10 + i, 0, 11 + i, 10));
  double written = 0;
  ASSERT_EQ(PagesHelper_FitWordFontSize(page, L"Sample", OcrRect{10, 0, 10 + width, 10}, 0, 5, 20, &sizes, &list,
                                        100, &written),
            1);
  EXPECT_EQ(written, 8.0);  // floor(12 * 100 / 150 + 0.5)
  // The size is written to all six characters, 0 to 5, as well as returned.
  for (const auto& c : list.characters) EXPECT_EQ(c.FontSize, 8.0f);
  V_OcrPage_Destroy(page);
}

// A line of text laid out in the 12-point font at 300 dpi, as a recogniser
// would report it (sizes a little off).
CharacterList LaidOutLine(CharacterSizeCalculator& sizes, const std::wstring& text, int32_t top, float reported,
                          uint32_t lastFlags) {
  // Spaces get no record of their own: they move x on and set flag 4 on the character before them.
  // The text needs at least one other character, because lastFlags goes onto the last record.
  CharacterList list;
  EXPECT_EQ(sizes.SelectFont(12, 0x28, 300), 1);
  int32_t x = 100;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t one[2] = {text[i], 0};
    int32_t w = 0, h = 0;
    sizes.MeasureText(one, 1, &w, &h);
    if (text[i] == L' ') {
      x += w;
      // A leading space has no character before it to mark.
      if (!list.characters.empty()) list.characters.back().Positions |= 4;
      continue;
    }
    list.characters.push_back(MakeCharacter(text[i], x, top, x + w, top + 36, 0, 0x20, reported));
    x += w;
  }
  list.characters.back().Positions |= lastFlags;
  return list;
}

TEST(ZoneFonts, AssignFontsFitsALineAndClosesTheZone) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  // Flags 5 are word end (4) and line end (1). Paragraph end (2) and zone end (8) are left for the
  // call to add.
  CharacterList list = LaidOutLine(sizes, L"Measured in a real font", 100, 11, 5);
  OcrZoneEntry entry = MakeEntry();
  ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &entry), 1);
  // The call can drop characters, so the list is synchronised before its size is read.
  list.Sync();
  ASSERT_EQ(list.characters.size(), 19u);
  for (const auto& c : list.characters) EXPECT_NEAR(c.FontSize, 12.0f, 1.0f);
  EXPECT_EQ(list.characters.back().Positions & 0xB, 0xBu);  // line, paragraph and zone end
  V_OcrPage_Destroy(page);
}

TEST(ZoneFonts, AssignFontsEdgeCases) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  OcrZoneEntry entry = MakeEntry();
  {
    // Without a calculator nothing changes.
    CharacterList list = EvenCharacters(3, 20);
    // A copy of the records, so that the comparison below covers every byte and not just the font
    // fields.
    const auto before = list.characters;
    ASSERT_EQ(PagesHelper_AssignFonts(page, nullptr, &list, &entry), 1);
    EXPECT_EQ(memcmp(before.data(), list.characters.data(), sizeof(OcrCharacterRecord) * 3), 0);
  }
  {
    // A lone bullet grows from 10 to 25.
    CharacterList list;
    list.characters.push_back(MakeCharacter(0x2022, 10, 10, 30, 30, 0, 0x20, 10));
    ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &entry), 1);
    EXPECT_EQ(list.characters[0].FontSize, 25.0f);
    EXPECT_TRUE(list.characters[0].Positions & 8);
  }
  {
    // A character without a size disappears and hands its word end on.
    CharacterList list = LaidOutLine(sizes, L"ab cd", 100, 12, 1);
    list.characters[1].FontSize = 0;  // 'b' ends the first word
    ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &entry), 1);
    list.Sync();
    // Four records went in, as the space has none. Without 'b' three remain, and 'a' now carries
    // flag 4, so the words "a" and "cd" stay apart.
    ASSERT_EQ(list.characters.size(), 3u);
    EXPECT_EQ(list.characters[0].Code, 'a');
    EXPECT_TRUE(list.characters[0].Positions & 4);
  }
  {
    // Vertical text in a Latin language: every character ends a line.
    CharacterList list;
    // Four boxes in the same columns, stacked downwards with 4 pixels between them: 10 to 46, 50
    // to 86 and so on. None is given a line end here.
    for (int i = 0; i < 4; ++i) list.characters.push_back(MakeCharacter('A', 10, 10 + 40 * i, 40, 46 + 40 * i));
    OcrZoneEntry column = MakeEntry(2, 1, 1);
    ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &column), 1);
    list.Sync();
    ASSERT_EQ(list.characters.size(), 4u);
    for (const auto& c : list.characters) EXPECT_TRUE(c.Positions & 1);
    EXPECT_TRUE(list.characters.back().Positions & 8);
  }
  V_OcrPage_Destroy(page);
}

TEST(ZoneFonts, LineOfMixedCapitalsIsFittedWordByWord) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  const struct {
    int32_t wideCapital;
    bool mixed;
  } cases[] = {{40, true}, {29, false}};
  for (const auto& k : cases) {
    // A new size calculator for each case, so no selected font carries over from the one before.
    CharacterSizeCalculator sizes(&calculator);
    CharacterList list;
    int32_t x = 0;
    // Characters stand on the common baseline 100, one pixel apart, and the last one ends the
    // word. The first word covers 0 to 12, 13 to 25 and 26 to 38, and the next starts at 39 + 10 =
    // 49.
    auto word = [&](int32_t width, int32_t height, int count) {
      for (int i = 0; i < count; ++i, x += width + 1)
        list.characters.push_back(MakeCharacter('H', x, 100 - height, x + width, 100, i + 1 == count ? 4u : 0u, 0x20, 12));
      x += 10;
    };
    word(12, 14, 3);
    word(k.wideCapital, k.wideCapital + 4, 3);
    for (int i = 0; i < 6; ++i) word(5, 6, 1);
    list.characters.back().Positions |= 1;
    OcrZoneEntry entry = MakeEntry();
    ASSERT_EQ(PagesHelper_AssignFonts(page, &sizes, &list, &entry), 1);
    list.Sync();
    // Characters may have been dropped, so the count is checked before indexing. Index 0 is in the
    // first word and index 3 starts the second, wider one.
    ASSERT_GE(list.characters.size(), 6u);
    // A mixed line gives each word its own size; one fit gives them one.
    EXPECT_EQ(list.characters[3].FontSize > list.characters[0].FontSize + 4, k.mixed) << k.wideCapital;
  }
  V_OcrPage_Destroy(page);
}
