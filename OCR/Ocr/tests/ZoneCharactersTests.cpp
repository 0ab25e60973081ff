// Zone character lists: conversion of engine characters and marked boxes,
// the character filter and the list edits.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/preproc_results.h"
#include "OcrMemory.h"
#include "OcrZone.h"
#include "ZoneCharacterLists.h"
#include "ZoneCharacters.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// Feeds hand-made engine characters through the conversion and checks the zone list that comes
// out, then tries the filter, the edits and the rectangle helpers directly. Engine builds one
// input character, Convert runs a whole vector of them into a list and the tests read the records
// back by index. The two sides mark ends differently: an engine Position of 2 comes out as bit 4
// (word end) in Positions, and 4 as bits 1 and 4 (line and word end). Cases use a fresh list
// wherever an earlier result could leak into the next.
PreProcCharacter Engine(uint16_t code, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t position = 0) {
  PreProcCharacter e = {};
  e.Code = code;
  e.Confidence = 90;
  e.Left = left, e.Top = top, e.Right = right, e.Bottom = bottom;
  e.Base = bottom;
  e.RowBase = bottom;
  e.Position = position;
  e.FontSize = 10;
  return e;
}

// A converted list owned by the test.
using OwnedList = KernelList;

// The defaults leave boxes unscaled, treat the zone as not the last one and let the low eight
// style bits through, so a test names only what it varies.
int32_t Convert(OwnedList& list, OcrZoneEntry& entry, const std::vector<PreProcCharacter>& engine, double scale = 1.0,
                int32_t language = 1, int32_t lastZone = 0, uint32_t mask = 0xFF) {
  ZoneConversion work;
  work.scale = scale;
  return PagesHelper_ConvertEngineCharacters(work, lastZone, mask, engine.data(), static_cast<int32_t>(engine.size()),
                                             &list.handle, &entry, language);
}

// The same letter maps by zone type: 'B' becomes a bank symbol in a Micr zone but stays 'B' in a
// Text zone, and 'E' is changed for Cmc7 but not for Micr.
TEST(ZoneCharacters, BankFontSymbolsByZoneType) {
  struct Case {
    int32_t type;
    uint16_t from;
    int32_t to;
  } cases[] = {{OcrZoneType_Micr, 'B', 0x2447}, {OcrZoneType_OcrA, 'D', 0x2449}, {OcrZoneType_Cmc7, 'E', '>'},
               {OcrZoneType_Cmc7, 'A', '/'},   {OcrZoneType_Text, 'B', 'B'},    {OcrZoneType_Micr, 'E', 'E'}};
  for (const Case& c : cases) {
    OcrZoneEntry entry = MakeEntry();
    entry.zone.ZoneType = c.type;
    OwnedList list;
    ASSERT_EQ(Convert(list, entry, {Engine(c.from, 10, 10, 20, 30)}), 1);
    EXPECT_EQ(list[0].Code, c.to) << "type " << c.type;
  }
}

TEST(ZoneCharacters, ScaledBoxesBasesSizesAndEnds) {
  OcrZoneEntry entry = MakeEntry();
  OwnedList list;
  // The second box has no width or height on purpose, to reach the one pixel minimum.
  std::vector<PreProcCharacter> engine = {Engine('a', 100, 200, 120, 240), Engine('b', 121, 200, 121, 200, 2)};
  engine[0].Style = kPreProcStyleBold | kPreProcStyleItalic | kPreProcStyleSerif;
  engine[0].AltCode[0] = 'o';
  engine[0].TradeoffValue = 6;
  engine[1].LeadingSpaces = 0;
  // The mask drops style bit 2, and lastZone is 1, so the final character also gets the closing
  // bits 8 and 0x10.
  ASSERT_EQ(Convert(list, entry, engine, 0.5, 1, 1, 0xFF & ~2u), 1);
  ASSERT_EQ(list.record.Count, 2u);
  EXPECT_EQ(list.handle.capacity, 4u);
  EXPECT_EQ(list[0].Bounds.left, 50);
  EXPECT_EQ(list[0].Bounds.top, 100);
  EXPECT_EQ(list[0].Bounds.right, 60);
  EXPECT_EQ(list[0].Bounds.bottom, 120);
  // The engine gives the base as a page row, the list as an offset from the box top: 240 and 200
  // halve to 120 and 100, which leaves 20.
  EXPECT_EQ(list[0].Base, 20);
  EXPECT_EQ(list[0].FontSize, 5.0f);
  EXPECT_EQ(list[0].GuessCode1, 'o');
  EXPECT_EQ(list[0].WordIsCertain, 1);
  EXPECT_EQ(list[0].FontStyles, 0x1u | 0x10u);  // italic masked out
  // A box that scales to no width or height still covers one pixel.
  EXPECT_EQ(list[1].Bounds.right, list[1].Bounds.left + 1);
  EXPECT_EQ(list[1].Bounds.bottom, list[1].Bounds.top + 1);
  EXPECT_EQ(list[1].Positions, 1u | 4u | 8u | 0x10u);
  EXPECT_EQ(list[0].Positions, 0u);
}

// The rotated byte counts only for some languages: with view 1 it gives 90 for language 29 and 0
// for language 1. Views 8, 3 and 6 turn the character by themselves, and in the last case the set
// byte adds nothing to the 270.
TEST(ZoneCharacters, RotationByViewPerspectiveAndWideScriptFlag) {
  struct Case {
    int32_t view, language;
    uint8_t rotated;
    int32_t expected;
  } cases[] = {{1, 29, 1, 90}, {1, 29, 0, 0}, {1, 1, 1, 0}, {8, 1, 0, 90}, {3, 1, 0, 180}, {6, 30, 1, 270}};
  for (const Case& c : cases) {
    OcrZoneEntry entry = MakeEntry(0, c.view, c.language);
    OwnedList list;
    std::vector<PreProcCharacter> engine = {Engine(0x65E5, 10, 10, 40, 40)};
    engine[0].EngineBytes[0] = c.rotated;
    ASSERT_EQ(Convert(list, entry, engine, 1.0, c.language), 1);
    EXPECT_EQ(OcrCharacter_Rotation(list[0]), c.expected) << c.view << " " << c.language;
  }
}

TEST(ZoneCharacters, WrapBackToTheLineStartEndsTheLine) {
  OcrZoneEntry entry = MakeEntry();
  OwnedList list;
  // Three characters on a line, then one far back left on the same height.
  std::vector<PreProcCharacter> engine = {Engine('a', 100, 10, 120, 40), Engine('b', 122, 10, 142, 40),
                                          Engine('c', 144, 10, 164, 40), Engine('d', 100, 12, 120, 42)};
  ASSERT_EQ(Convert(list, entry, engine), 1);
  // 'd' starts at 100, left of 'c' at 144, though their rows overlap almost fully. The jump back
  // alone ends the line, so 'c' gets bits 1 and 4 without any Position from the engine.
  EXPECT_EQ(list[2].Positions, 5u);
  EXPECT_EQ(list[1].Positions, 0u);
  // Vertical text never wraps this way.
  OcrZoneEntry vertical = MakeEntry(2);
  OwnedList same;
  ASSERT_EQ(Convert(same, vertical, engine), 1);
  EXPECT_EQ(same[2].Positions, 0u);
  // A leading space ends the previous word.
  engine[1].LeadingSpaces = 1;
  // The space is stored on 'b', but the word end it implies belongs to 'a', the character before
  // it.
  OwnedList spaced;
  ASSERT_EQ(Convert(spaced, entry, engine), 1);
  EXPECT_EQ(spaced[0].Positions, 4u);
}

TEST(ZoneCharacters, MostlyRejectedZone) {
  // The share must exceed 90 percent: 95 of 100 keeps the flag, exactly 90 clears it.
  for (int32_t rejected : {95, 90, 0}) {
    OcrZoneEntry entry = MakeEntry();
    // The flag starts set, so a 0 afterwards shows that the conversion itself cleared it.
    entry.mostlyRejected = 1;
    std::vector<PreProcCharacter> engine;
    for (int32_t i = 0; i < 100; ++i) engine.push_back(Engine(i < rejected ? '~' : 'x', i * 10, 0, i * 10 + 8, 20));
    OwnedList list;
    ASSERT_EQ(Convert(list, entry, engine), 1);
    EXPECT_EQ(entry.mostlyRejected, rejected > 90 ? 1 : 0) << rejected;
  }
}

TEST(ZoneCharacters, EmptyEngineListEmptiesTheZone) {
  OcrZoneEntry entry = MakeEntry();
  OwnedList list;
  // The list is filled first, so the empty conversion has something to discard. The pointer must
  // end up null as well as the count 0, since the list's destructor frees any pointer that is
  // left.
  ASSERT_EQ(Convert(list, entry, {Engine('a', 0, 0, 5, 5)}), 1);
  ASSERT_EQ(Convert(list, entry, {}), 1);
  EXPECT_EQ(list.record.Count, 0u);
  const OcrCharacterRecord* none = list.record.Characters;
  EXPECT_EQ(none, nullptr);
}

TEST(ZoneCharacters, MarkedBoxesBecomePlaceholders) {
  OcrZoneEntry entry = MakeEntry();
  // The middle box reaches down to 34, the others to 30, so the test can tell a shared base line
  // from each box's own bottom.
  OcrRect boxes[] = {{10, 10, 30, 30}, {40, 10, 60, 34}, {70, 10, 90, 30}};
  ZoneMarkedBoxes marked;
  // The record only points at the local array, which has to outlive both conversions.
  marked.boxes = boxes;
  marked.count = 3;
  ZoneConversion work;
  OwnedList list;
  // Without the zone's flag nothing is built.
  ASSERT_EQ(PagesHelper_ConvertBoxesToCharacters(work, 1, 0xFF, &list.handle, &entry, marked, 1), 1);
  EXPECT_EQ(list.record.Count, 0u);
  entry.markedBoxes = 1;
  ASSERT_EQ(PagesHelper_ConvertBoxesToCharacters(work, 1, 0xFF, &list.handle, &entry, marked, 1), 1);
  ASSERT_EQ(list.record.Count, 3u);
  EXPECT_EQ(list.Text(), L"...");
  EXPECT_EQ(list[1].Base, 20);  // common base line 30, box top 10
  EXPECT_EQ(list[0].Confidence, 100);
  EXPECT_EQ(list[0].FontSize, 9.0f);
  EXPECT_EQ(list[0].Positions & 4u, 4u);
  // The last box of the last zone carries all the end bits at once, bit 2 for the paragraph end
  // included.
  EXPECT_EQ(list[2].Positions, 1u | 2u | 4u | 8u | 0x10u);
}

// The two filter bits do not add up: 0x1 keeps the digits and 0x20 keeps "$.x", yet both together
// remove nothing, not even the 'a' that each of them drops alone.
TEST(ZoneCharacters, DigitAndPlusFilters) {
  OcrZoneEntry entry = MakeEntry();
  struct Case {
    uint32_t filters;
    const wchar_t* expected;
  } cases[] = {{0x1, L"12"}, {0x20, L"$.x"}, {0x21, L"1a$.x2"}, {0, L"1a$.x2"}};
  for (const Case& c : cases) {
    entry.zone.CharacterFilters = c.filters;
    std::vector<PreProcCharacter> engine = {Engine('1', 0, 0, 9, 20),  Engine('a', 10, 0, 19, 20, 2),
                                            Engine('$', 30, 0, 39, 20), Engine('.', 40, 0, 44, 20),
                                            Engine('x', 50, 0, 59, 20), Engine('2', 60, 0, 69, 20)};
    // The space before '$' and the word end on 'a' sit next to characters that get removed, so the
    // filter has to move them to a neighbour.
    engine[2].LeadingSpaces = 1;
    OwnedList list;
    ASSERT_EQ(Convert(list, entry, engine), 1);
    ASSERT_EQ(PagesHelper_ApplyCharacterFilter(&list.handle, &entry), 1);
    EXPECT_EQ(list.Text(), c.expected) << c.filters;
    if (c.filters == 0x1) {
      // The letter's word end went to the digit before it, its space onward.
      EXPECT_EQ(list[0].Positions & 4u, 4u);
    }
  }
}

TEST(ZoneCharacters, ReplaceCodeKeepsTheFirstCodeAsGuess) {
  // Zeroed guesses count as free slots. The codes run O, 0, o, so O fills the first slot and 0 the
  // second.
  OcrCharacterRecord c[1] = {};
  c[0].Code = 'O';
  OcrCharacters_ReplaceCode(c, 0, '0');
  OcrCharacters_ReplaceCode(c, 0, 'o');
  EXPECT_EQ(c[0].Code, 'o');
  EXPECT_EQ(c[0].GuessCode1, 'O');
  EXPECT_EQ(c[0].GuessCode2, '0');
  // Both guesses taken and different: they stay.
  OcrCharacters_ReplaceCode(c, 0, 'Q');
  // The 'o' that 'Q' replaced is dropped, because neither slot is free.
  EXPECT_EQ(c[0].GuessCode1, 'O');
  EXPECT_EQ(c[0].GuessCode2, '0');
  // A guess equal to the new code takes the old code.
  OcrCharacters_ReplaceCode(c, 0, 'O');
  // Going back to 'O' would leave a guess equal to the code itself, so that slot takes 'Q', the
  // code just replaced.
  EXPECT_EQ(c[0].GuessCode1, 'Q');
}

TEST(ZoneCharacters, ListEdits) {
  OwnedList list;
  const OcrCharacterRecord a = MakeCharacter('a', 0, 0, 5, 5), b = MakeCharacter('b', 0, 0, 5, 5),
                           c = MakeCharacter('c', 0, 0, 5, 5);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(OcrCharacters_Append(&list.handle, i % 2 ? b : a), 1);
  EXPECT_GE(list.handle.capacity, 20u);
  ASSERT_EQ(OcrCharacters_Insert(&list.handle, 0, c), 1);
  // Index 21 equals the count at this point, so inserting there appends.
  ASSERT_EQ(OcrCharacters_Insert(&list.handle, 21, c), 1);
  // Inserting a copy of a character of the list itself while it grows.
  ASSERT_EQ(OcrCharacters_Insert(&list.handle, 1, list.record.Characters[0]), 1);
  EXPECT_EQ(list.Text().substr(0, 4), L"ccab");
  EXPECT_EQ(list.record.Count, 23u);
  // With 23 characters, 23 is the last index Insert accepts, while Remove stops at 22 because it
  // needs an existing character.
  EXPECT_EQ(OcrCharacters_Insert(&list.handle, 24, c), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrCharacters_Insert(&list.handle, -1, c), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrCharacters_Remove(&list.handle, 23), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrCharacters_Remove(&list.handle, -1), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(OcrCharacters_Remove(&list.handle, 0), 1);
  EXPECT_EQ(list.Text().substr(0, 3), L"cab");
  // Put overwrites an existing character and leaves the count at 22; at an index equal to the
  // count it appends, and beyond that it fails.
  ASSERT_EQ(OcrCharacters_Put(&list.handle, 0, b), 1);
  EXPECT_EQ(list.record.Count, 22u);
  ASSERT_EQ(OcrCharacters_Put(&list.handle, 22, a), 1);
  EXPECT_EQ(list.record.Count, 23u);
  EXPECT_EQ(OcrCharacters_Put(&list.handle, 24, a), VK_ERR_INVALID_PARAMETER);
  wchar_t text[8];
  // Both indexes are inclusive and the text is terminated, so 0 to 2 needs room for four wide
  // characters.
  OcrCharacters_CopyCodes(list.record.Characters, 0, 2, text);
  EXPECT_STREQ(text, L"bab");
  EXPECT_EQ(IsCurrencyOrOperatorSymbol(0x20AC), 1);
  EXPECT_EQ(IsCurrencyOrOperatorSymbol('a'), 0);
}

TEST(ZoneCharacters, RectangleHelpers) {
  const OcrRect r = {10, 21, 31, 41};
  const OcrRect same = OcrRect_Scale(r, 1.0);
  EXPECT_EQ(same.right, 31);
  const OcrRect half = OcrRect_Scale(r, 0.5);
  EXPECT_EQ(half.left, 5);
  // Scaling cuts fractions off: 21 halves to 10 and 31 to 15.
  EXPECT_EQ(half.top, 10);
  EXPECT_EQ(half.right, 15);
  const OcrRect cut = OcrRect_Intersect(r, {20, 0, 100, 30});
  EXPECT_EQ(cut.left, 20);
  EXPECT_EQ(cut.bottom, 30);
  const OcrRect touching = OcrRect_Intersect(r, {31, 21, 50, 41});
  // Rectangles that share just an edge give an empty strip at that edge, here 31 to 31. Only truly
  // separate ones give all zeros, which the OR below checks in one go.
  EXPECT_EQ(touching.left, 31);
  EXPECT_EQ(touching.right, 31);
  const OcrRect none = OcrRect_Intersect(r, {40, 0, 50, 10});
  EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

}  // namespace

TEST(ZoneCharacters, LatinLigaturesBecomeTheirLetters) {
  // "petriﬁes" with the fi ligature, then "eﬃ" ending the line.
  std::vector<PreProcCharacter> engine = {Engine('r', 0, 0, 10, 20), Engine(0xFB01, 10, 0, 31, 20),
                                          Engine('e', 31, 0, 40, 20, 2), Engine(0xFB03, 50, 0, 80, 20, 4)};
  engine[3].LeadingSpaces = 1;
  engine[0].AltCode[0] = 0xFB02;
  OcrZoneEntry entry = MakeEntry();
  OwnedList list;
  ASSERT_EQ(Convert(list, entry, engine), 1);
  // Four engine characters become seven: fi adds one and ffi adds two.
  ASSERT_EQ(list.record.Count, 7u);
  EXPECT_EQ(list.Text(), L"rfieffi");
  // The parts share the ligature's box, left to right, without gaps.
  EXPECT_EQ(list[1].Bounds.left, 10);
  // Neighbouring parts share an edge, and the outer edges stay those of the ligature, 10 and 31.
  EXPECT_EQ(list[1].Bounds.right, list[2].Bounds.left);
  EXPECT_EQ(list[2].Bounds.right, 31);
  EXPECT_EQ(list[4].Bounds.left, 50);
  EXPECT_EQ(list[6].Bounds.right, 80);
  EXPECT_EQ(list[6].Bounds.top, 0);
  EXPECT_EQ(list[6].Bounds.bottom, 20);
  // The word and line ends stay after the last letter, the space before the first.
  EXPECT_EQ(list[1].Positions & 4, 0);
  EXPECT_EQ(list[3].Positions & 4, 4);
  EXPECT_EQ(list[4].LeadingSpaces, 1);
  EXPECT_EQ(list[5].LeadingSpaces, 0);
  EXPECT_EQ(list[4].Positions & 5, 0);
  EXPECT_EQ(list[6].Positions & 5, 5);
  // A ligature guess cannot come back through a later swap.
  EXPECT_EQ(list[0].GuessCode1, 0);
}

TEST(ZoneCharacters, LookAlikeSmallLettersAtCapitalHeightBecomeCapitals) {
  // One line: the engine's text, and which letters stand at capital height
  // (28 px; small letters 20 px, as in a monospaced face).
  struct Case {
    // Both strings are indexed together, so they must have the same length, blanks included.
    const char* read;
    const char* tall;  // 'T' where the letter is capital-high
    const wchar_t* want;
  } cases[] = {
      {"ran cow BAT near", "    TTT TTT     ", L"ran COW BAT near"},
      {"cAsE words Bank", "TTTT T     T   ", L"CASE Words Bank"},
      // Small letters at x-height stay small.
      {"ran cow BAT near", "        TTT     ", L"ran cow BAT near"},
      // Without capitals or ascenders to measure by, nothing changes.
      {"ran cow sox near", "    TTT TTT     ", L"ran cow sox near"},
  };
  for (const Case& k : cases) {
    std::vector<PreProcCharacter> engine;
    int32_t x = 0;
    for (size_t i = 0; k.read[i]; ++i) {
      if (k.read[i] == ' ') {
        // A blank makes no character; it marks a word end on the one before it and widens the gap.
        if (!engine.empty()) engine.back().Position |= 2;
        x += 10;
        continue;
      }
      // All letters stand on row 30, so only the top tells them apart: 2 gives 28 pixels, 10 gives
      // 20.
      const int32_t top = k.tall[i] == 'T' ? 2 : 10;
      engine.push_back(Engine(static_cast<uint16_t>(k.read[i]), x, top, x + 12, 30));
      x += 14;
    }
    OcrZoneEntry entry = MakeEntry();
    OwnedList list;
    ASSERT_EQ(Convert(list, entry, engine), 1);
    std::wstring letters;  // the list holds no spaces
    for (const wchar_t* p = k.want; *p; ++p)
      if (*p != L' ') letters += *p;
    EXPECT_EQ(list.Text(), letters) << k.read;
  }
}

TEST(ZoneCharacters, TwoStrokesOfADoubleQuoteBecomeOneMark) {
  // A quote mark of two strokes 4 wide, `gap` apart, before "ab".
  struct Case {
    uint16_t first, second;
    // The gap may be as wide as a stroke, 4, but not 5, and a second stroke one row lower still
    // joins while six rows lower does not. Two alike curly strokes keep their direction; an
    // opening and a closing one together give the straight mark.
    int32_t gap, secondTop, spaces;
    const wchar_t* want;
  } cases[] = {
      {'\'', '\'', 3, 0, 0, L"\"ab"},
      {0x2019, 0x2019, 2, 0, 0, L"\x201D" L"ab"},
      {0x2018, 0x2018, 4, 1, 0, L"\x201C" L"ab"},
      {0x2018, 0x2019, 3, 0, 0, L"\"ab"},
      // Farther apart than a stroke is wide, apart by a space, or not level: two marks.
      {'\'', '\'', 5, 0, 0, L"''ab"},
      {'\'', '\'', 3, 0, 1, L"''ab"},
      {'\'', '\'', 3, 6, 0, L"''ab"},
      {'\'', ',', 3, 0, 0, L"',ab"},
  };
  for (const Case& k : cases) {
    // The first stroke spans 10 to 14, so a gap of 3 puts the second at 17 to 21.
    const int32_t second = 10 + 4 + k.gap;
    std::vector<PreProcCharacter> engine = {Engine(k.first, 10, 0, 14, 10),
                                            Engine(k.second, second, k.secondTop, second + 4, 10 + k.secondTop),
                                            Engine('a', 30, 5, 40, 25), Engine('b', 41, 5, 51, 25, 2)};
    engine[1].LeadingSpaces = k.spaces;
    OcrZoneEntry entry = MakeEntry();
    OwnedList list;
    ASSERT_EQ(Convert(list, entry, engine), 1);
    std::wstring text;
    for (uint32_t i = 0; i < list.record.Count; ++i) text += static_cast<wchar_t>(list[i].Code);
    EXPECT_EQ(text, k.want) << k.gap << " " << k.secondTop;
    // Three characters mean that the strokes were joined; the cases that keep two marks have four
    // and skip these checks.
    if (list.record.Count == 3) {
      // One mark over both strokes.
      EXPECT_EQ(list[0].Bounds.left, 10);
      EXPECT_EQ(list[0].Bounds.right, second + 4);
      EXPECT_EQ(list[0].GuessCode1, 0);
    }
  }
}
