// Word breaks from character gaps: splits, joins and missing spaces.
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <vector>

#include "CharacterPostProcessing.h"
#include "PostProcessWords.h"

using namespace vkocr;

namespace {

// The words of a list by their end-of-word marks.
std::vector<OcrWordRecord> WordsOf(const ZoneList& list) {
  std::vector<OcrWordRecord> out;
  int32_t first = 0;
  for (uint32_t i = 0; i < list.record.Count; ++i)
    if ((list.record.Characters[i].Positions & 0xF) || i + 1 == list.record.Count) {
      out.push_back(list.Word(first, static_cast<int32_t>(i)));
      first = static_cast<int32_t>(i) + 1;
    }
  for (auto& w : out) w.Value = w.InlineValue;
  return out;
}

// Moves characters from..end of the list right by dx.
void Shift(ZoneList& list, uint32_t from, int32_t dx) {
  for (uint32_t i = from; i < list.record.Count; ++i) {
    list[i].Bounds.left += dx;
    list[i].Bounds.right += dx;
  }
}

int32_t Check(ZoneList& list, TableChecker& checker, int32_t index, int32_t* joined, bool idCard = false) {
  std::vector<OcrWordRecord> words = WordsOf(list);
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words.data(), static_cast<uint32_t>(words.size())};
  return PagesHelper_CheckWordGaps(nullptr, &list.record, &record, index, 0, &checker, 1, joined, idCard);
}

}  // namespace

TEST(WordGaps, NarrowGapJoinsWhenOnlyTheJoinedTextIsAWord) {
  // "some thing": gap of one pixel between the words.
  ZoneList list(L"some thing else here");
  Shift(list, 4, -11);
  ASSERT_EQ(list[4].Bounds.left - list[3].Bounds.right, 1);
  TableChecker checker({L"something", L"else", L"here"});
  int32_t joined = 0;
  EXPECT_EQ(Check(list, checker, 0, &joined), 1);
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(list.Text(), L"something else here");
  EXPECT_FALSE(list[3].Positions & 4);

  // Two correct words with the same narrow gap stay two.
  ZoneList pair(L"some thing else here");
  Shift(pair, 4, -11);
  TableChecker both({L"some", L"thing", L"something"});
  joined = 0;
  EXPECT_EQ(Check(pair, both, 0, &joined), 0);
  EXPECT_EQ(pair.Text(), L"some thing else here");
}

TEST(WordGaps, WideInnerGapSplitsDigitsFromLetters) {
  ZoneList list(L"123ab");
  Shift(list, 3, 6);  // gap 8 against 2
  TableChecker checker({});
  OcrWordRecord w = list.Whole();
  EXPECT_EQ(PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 10, false), 1);
  EXPECT_EQ(list.Text(), L"123 ab");
  EXPECT_TRUE(list[2].Positions & 4);
  // Even gaps: no split.
  ZoneList even(L"123ab");
  OcrWordRecord w2 = even.Whole();
  EXPECT_EQ(PagesHelper_SplitWordAtWideGap(nullptr, &even.record, &w2, 0, 10, false), 0);
  // The gap check splits through the same rule.
  ZoneList again(L"123ab");
  Shift(again, 3, 6);
  int32_t joined = 0;
  EXPECT_EQ(Check(again, checker, 0, &joined), 1);
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(again.Text(), L"123 ab");
}

TEST(WordGaps, MissingSpaceBetweenTwoWords) {
  ZoneList list(L"largehouse");
  Shift(list, 5, 7);  // gap 9 against 2
  TableChecker checker({L"large", L"house"});
  int32_t split = 0;
  EXPECT_EQ(PagesHelper_InsertMissingSpaces(nullptr, &checker, L"largehouse", 0, 9, &list.record, 1, &split), 1);
  EXPECT_EQ(split, 1);
  EXPECT_EQ(list.Text(), L"large house");
  // One piece not a word: nothing changes.
  ZoneList other(L"largehouze");
  Shift(other, 5, 7);
  split = 0;
  EXPECT_EQ(PagesHelper_InsertMissingSpaces(nullptr, &checker, L"largehouze", 0, 9, &other.record, 1, &split), 1);
  EXPECT_EQ(split, 0);
  EXPECT_EQ(other.Text(), L"largehouze");
  // Even gaps: no space.
  ZoneList even(L"largehouse");
  EXPECT_EQ(PagesHelper_InsertMissingSpaces(nullptr, &checker, L"largehouse", 0, 9, &even.record, 1, &split), 1);
  EXPECT_EQ(even.Text(), L"largehouse");
}

TEST(WordGaps, NumberKeepsItsDecimalPoint) {
  // "$4757.14": the point is a small mark with a little more room on either
  // side than the digits have; measured against the point's own height every
  // gap would look wide.
  ZoneList list(L"$4757.14");
  OcrCharacterRecord& point = list[5];
  point.Bounds = {point.Bounds.left + 3, point.Bounds.bottom - 4, point.Bounds.left + 7, point.Bounds.bottom};
  Shift(list, 5, 1);
  Shift(list, 6, 1);
  OcrWordRecord w = list.Whole();
  EXPECT_EQ(PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 10, false), 0);
  EXPECT_EQ(list.Text(), L"$4757.14");
  // A real gap in the same word still splits it.
  ZoneList wide(L"4757ab");
  Shift(wide, 4, 12);
  OcrWordRecord w2 = wide.Whole();
  EXPECT_EQ(PagesHelper_SplitWordAtWideGap(nullptr, &wide.record, &w2, 0, 10, false), 1);
  EXPECT_EQ(wide.Text(), L"4757 ab");
}

TEST(WordGaps, KnownWordsAndNumbersKeepTheirInnerGaps) {
  // A gap three times the others, next to a tight side (touching letters or
  // digits), splits only letters of a word the engine's dictionary did not know.
  struct Case {
    const wchar_t* text;
    uint32_t gapAfter;
    bool certain;
    const wchar_t* want;
  } cases[] = {
      {L"aneurism", 5, false, L"aneuri sm"},
      {L"aneurism", 5, true, L"aneurism"},
      {L"04/07/1968", 5, false, L"04/07/1968"},
      {L"2.0145", 2, false, L"2.0145"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    // Touching characters before the gap, a 7-pixel gap, loose ones after.
    const uint32_t n = list.record.Count;
    for (uint32_t i = 1; i <= k.gapAfter; ++i) Shift(list, i, -2);
    Shift(list, k.gapAfter + 1, 5);
    for (uint32_t i = 0; i < n; ++i) list[i].WordIsCertain = k.certain ? 1 : 0;
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 30, false);
    EXPECT_EQ(list.Text(), k.want) << k.text << " certain " << k.certain;
  }
}

TEST(WordGaps, OneLetterBesideATightRunNeedsAWordSpace) {
  // A letter alone on one side of the widest gap, the other side's letters
  // touching: the gap splits only at a word space, a quarter of the height
  // (the taller of the two letters beside it; short letters are 14 tall).
  // A j's stem stands a few pixels off the next letter, its box as tall as
  // its descender.
  struct Case {
    const wchar_t* text;
    int32_t loneHeight;  // the lone letter's box
    bool loneAtEnd;
    int32_t gap;  // beside the lone letter
    const wchar_t* want;
  } cases[] = {
      {L"juliet", 30, false, 4, L"juliet"},
      {L"juliet", 30, false, 8, L"j uliet"},
      {L"aword", 14, false, 4, L"a word"},
      {L"abig", 14, false, 4, L"a big"},  // 0.3 of the height splits four letters too
      {L"bone", 20, false, 4, L"bone"},   // 0.2 of the height is no word space
      {L"wordsa", 14, true, 7, L"words a"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    const uint32_t n = list.record.Count;
    for (uint32_t i = 0; i < n; ++i) list.ShortBox(i);
    const uint32_t lone = k.loneAtEnd ? n - 1 : 0;
    list[lone].Bounds.top = list[lone].Bounds.bottom - k.loneHeight;
    // Touching letters: every gap 0 but the one beside the lone letter.
    for (uint32_t i = 1; i < n; ++i) Shift(list, i, -2);
    Shift(list, k.loneAtEnd ? lone : 1, k.gap);
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 30, false);
    EXPECT_EQ(list.Text(), k.want) << k.text << " gap " << k.gap;
  }
}

TEST(WordGaps, TwoLettersTouchingOnceNeedAWordSpaceBesideThem) {
  // LibreOffice's 200 dpi Carlito "yankee": y's arm touches the a, the
  // other letters stand 2, -1 and 2 apart; the letters 17 tall. Two
  // letters touching once are no touching run: beside them the gap must be
  // a word space, a quarter of the height, as beside one letter.
  struct Case {
    const wchar_t* text;
    std::vector<int32_t> gaps;
    const wchar_t* want;
  } cases[] = {
      {L"yankee", {0, 4, 2, -1, 2}, L"yankee"},
      {L"yankee", {0, 5, 2, -1, 2}, L"ya nkee"},       // a word space
      {L"yanbkee", {0, 0, 4, 2, -1, 2}, L"yan bkee"},  // three letters touching are a run
      {L"keeya", {2, 2, 4, 0}, L"keeya"},              // the pair at the end
      // Two overlapping letters are an italic short word, no touching pair.
      {L"ofit", {-2, 4, 2}, L"of it"},
      {L"Ifit", {-1, 4, 2}, L"If it"},
      {L"itof", {2, 4, -2}, L"it of"},
      {L"ofit", {0, 4, 2}, L"of it"},  // two letters beside two: short words
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    int32_t x = 10;
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      list[i].Bounds.left = x;
      list[i].Bounds.right = x + 10;
      list[i].Bounds.top = list[i].Bounds.bottom - 17;
      if (i < k.gaps.size()) x += 10 + k.gaps[i];
    }
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 9, false);
    EXPECT_EQ(list.Text(), k.want) << k.text << " gap " << k.gaps[1];
  }
}

namespace {

// The characters of text (10 wide) placed with the given gaps between them.
void PlaceWithGaps(ZoneList& list, const std::vector<int32_t>& gaps) {
  int32_t x = 10;
  for (uint32_t i = 0; i < list.record.Count; ++i) {
    list[i].Bounds.left = x;
    list[i].Bounds.right = x + 10;
    if (i < gaps.size()) x += 10 + gaps[i];
  }
}

}  // namespace

TEST(WordGaps, AJsHookUnderTheLetterBeforeItIsNoTouchingRun) {
  // "r05juliet": the j's hook reaches under the 5 (gap -1) and its stem
  // stands 4 off the u. Without the hook's overlap the left side does not
  // touch, so the touching-side rule leaves the word whole; the same
  // overlap before another letter still splits there.
  struct Case {
    const wchar_t* text;
    const wchar_t* want;
    std::vector<int32_t> gaps;
  } cases[] = {{L"r05juliet", L"r05juliet", {1, 2, -1, 4, 2, 1, 1, 1}},
               {L"r05kuliet", L"r05k uliet", {1, 2, -1, 4, 2, 1, 1, 1}},
               // A j standing off the letter before it counts as any letter.
               {L"r05juliet", L"r05juliet", {0, 1, 2, 6, 2, 1, 1, 1}}};
  for (const Case& k : cases) {
    ZoneList list(k.text);
    PlaceWithGaps(list, k.gaps);
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 12, false);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(WordGaps, AnItalicJsOverlapLeavesTheTouchingStatusOfItsWord) {
  // Liberation Serif Italic "adjust" at 200 dpi: gaps 1, -5, 2, 0, 1. Its
  // hook's overlap left out, "adjust" is no touching run (mean 1), while
  // the touching "now" after a wide gap is one: split there, "now" marked.
  ZoneList list(L"adjustnow");
  PlaceWithGaps(list, {1, -5, 2, 0, 1, 8, 0, 0});
  OcrWordRecord w = list.Whole();
  PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 12, true);
  EXPECT_EQ(list.Text(), L"adjust now");
  for (uint32_t i = 0; i < list.record.Count; ++i)
    EXPECT_EQ((list[i].FontStyles & 2) != 0, i >= 6) << i;
}

TEST(WordGaps, AOneInARunOfFiguresStaysBesideALetterUnderTheLinesSpacing) {
  // A letter and a figure part at a wide gap; beside a one that leads or
  // ends a run of figures the gap must reach 0.8 of the line's word
  // spacing (the hint) or a third of the one's height (20 here). Gaps of the
  // 200 dpi pages that motivated it and of small text set by hb-shape.
  struct Case {
    const wchar_t* text;
    std::vector<int32_t> gaps;
    int32_t hint;
    const wchar_t* want;
  } cases[] = {
      {L"word169", {1, 2, 1, 6, 2, 2}, 12, L"word169"},  // 6: the one's bearing
      {L"word169", {1, 2, 1, 8, 2, 2}, 12, L"word 169"},  // 8: a space
      {L"word569", {1, 2, 1, 6, 2, 2}, 12, L"word 569"},  // no one: as before
      {L"BBQ1994", {1, 1, 8, 3, 2, 2}, 12, L"BBQ 1994"},
      {L"1Alpha", {6, 1, 2, 0, 1}, 12, L"1 Alpha"},  // a lone one (a note mark)
      // The engine's boxes on the pages that motivated the rule.
      {L"word169", {1, 2, 1, 6, 2, 2}, 8, L"word169"},
      {L"word139", {1, 2, 1, 6, 2, 3}, 8, L"word139"},
      {L"xrayc3b108", {0, 0, 0, 1, 2, 1, 5, 2, 3}, 13, L"xrayc3b108"},
      // A 6 pixel space in small text (Caladea 10 pt) splits.
      {L"Room101", {0, 0, 1, 6, -1, 0}, 6, L"Room 101"},
      {L"page12", {1, 1, 0, 6, 0}, 6, L"page 12"},
      {L"BBQ1994", {0, 0, 6, -1, 0, 0}, 6, L"BBQ 1994"},
      // The ones' own gaps do not hide a space (DejaVu Sans 8 pt).
      {L"11am", {3, 9, 3}, 10, L"11 am"},
      // A one ending a run: either side of the spacing bar and of the height bar.
      {L"x21ab", {1, 2, 6, 2}, 8, L"x21ab"},
      {L"x21ab", {1, 2, 7, 2}, 8, L"x21 ab"},
      {L"x21ab", {1, 2, 6, 2}, 20, L"x21ab"},
      {L"x21ab", {1, 2, 7, 2}, 20, L"x21 ab"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    PlaceWithGaps(list, k.gaps);
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, k.hint, false);
    EXPECT_EQ(list.Text(), k.want) << k.text << " hint " << k.hint;
  }
  // The engine's "BBQ 1994" on a 200 dpi corpus page: the Q's tail makes it
  // 31 tall, the one 19; the gap of 8 is under 0.8 of the spacing (11) but
  // not under a third of the one's height.
  ZoneList bbq(L"BBQ1994");
  PlaceWithGaps(bbq, {1, 1, 8, 3, 2, 2});
  bbq[2].Bounds.bottom = bbq[2].Bounds.top + 31;
  bbq[3].Bounds.top = bbq[3].Bounds.bottom - 19;
  OcrWordRecord w = bbq.Whole();
  PagesHelper_SplitWordAtWideGap(nullptr, &bbq.record, &w, 0, 11, false);
  EXPECT_EQ(bbq.Text(), L"BBQ 1994");
}

TEST(WordGaps, MonospacedGapsBesideNarrowLettersAreNoSpaces) {
  // A monospaced face: every character in a 12-pixel cell, so the narrow l
  // leaves a wide gap while the centres keep the pitch. A tight left side
  // and that gap split such words before ("w1mple" to "w1mp le").
  const OcrRect cells[] = {{10, 100, 22, 120}, {22, 106, 34, 120}, {34, 106, 46, 120},
                           {46, 106, 57, 120}, {63, 100, 67, 120}, {71, 106, 81, 120}};
  struct Case {
    int32_t lastShift;  // a space moves the last character on by a cell
    const wchar_t* want;
  } cases[] = {{0, L"wumple"}, {12, L"wumpl e"}};
  for (const Case& k : cases) {
    ZoneList list(L"wumple");
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      list[i].Bounds = cells[i];
      list[i].Base = 20;
    }
    Shift(list, 5, k.lastShift);
    OcrWordRecord w = list.Whole();
    PagesHelper_SplitWordAtWideGap(nullptr, &list.record, &w, 0, 30, false);
    EXPECT_EQ(list.Text(), k.want) << k.lastShift;
  }
  // The same boxes without the pitch (a proportional face's narrow letter
  // after a tight run) still split at the gap.
  ZoneList loose(L"wumple");
  for (uint32_t i = 0; i < loose.record.Count; ++i) loose[i].Bounds = cells[i];
  loose[5].Bounds = {68, 106, 72, 120};
  OcrWordRecord w = loose.Whole();
  EXPECT_EQ(PagesHelper_SplitWordAtWideGap(nullptr, &loose.record, &w, 0, 30, false), 1);
  EXPECT_EQ(loose.Text(), L"wump le");
}

TEST(WordGaps, SpacesInsideANumberBesideANarrowFigureJoin) {
  // Words 12 apart; the gap named by its character index is narrowed to
  // `gap`, and the join is tried at word `at` (then at the word it made).
  struct Case {
    const wchar_t* text;
    uint32_t narrowAfter;  // the character before the narrowed gap
    int32_t gap;
    int32_t at;
    const wchar_t* want;
  } cases[] = {
      {L"was 70. 1 % of all", 5, 8, 1, L"was 70.1 % of all"},
      {L"Jun 3 1 970 cash in", 4, 7, 2, L"Jun 3 1970 cash in"},
      {L"cost $1 703.81 a day", 5, 6, 1, L"cost $1703.81 a day"},
      {L"on 1972-01 -09 we met", 8, 7, 1, L"on 1972-01-09 we met"},
      // The marks after a number, but not after a word.
      {L"is 7161 ! and so on", 5, 7, 1, L"is 7161! and so on"},
      {L"in 2011 ; and so on", 5, 6, 1, L"in 2011; and so on"},
      {L"is word ! and so on", 5, 7, 1, L"is word ! and so on"},
      // As wide as the line's spaces: two numbers.
      {L"Jun 3 1 970 cash in", 4, 12, 2, L"Jun 3 1 970 cash in"},
      // Beside a one a gap may come nearer the spaces (under 0.9 of them).
      {L"Jun 3 1 970 cash in", 4, 10, 2, L"Jun 3 1970 cash in"},
      {L"got 32 35 of all", 4, 10, 1, L"got 32 35 of all"},
      // Old-style figures read as letters, outnumbered by digits, join too.
      {L"on 1 968-oz-18 we met", 2, 7, 1, L"on 1968-oz-18 we met"},
      {L"on 1 oz of it", 2, 7, 1, L"on 1 oz of it"},
      // Nearer still but under the spaces, where the pieces make a whole
      // date once joined; a plain number and a gap as wide as the spaces
      // keep it.
      {L"on 1 6/o7/1984 we met", 2, 11, 1, L"on 16/o7/1984 we met"},
      {L"on 2027-1 1-23 we met", 7, 11, 1, L"on 2027-11-23 we met"},
      // An italic one read as an l, alone before the figures or the sign.
      {L"in l 970 we met", 2, 8, 1, L"in l970 we met"},
      {L"was 18. l % of all", 5, 8, 1, L"was 18.l % of all"},
      {L"in l 970 we met", 2, 12, 1, L"in l 970 we met"},
      // Old-style figures read as o and r outnumber the date's digits.
      {L"on or/o7/1 980 we met", 8, 11, 1, L"on or/o7/1980 we met"},
      {L"on or/o7/1 980 we met", 8, 12, 1, L"on or/o7/1 980 we met"},
      {L"Jun 3 1 970 cash in", 4, 11, 2, L"Jun 3 1 970 cash in"},
      {L"on 1 6/o7/1984 we met", 2, 12, 1, L"on 1 6/o7/1984 we met"},
      // Two figures without a narrow one between them keep their space.
      {L"got 12 35 of all", 4, 6, 1, L"got 12 35 of all"},
      // A word beside a number, and a sentence's end before one.
      {L"was 1 and it is", 2, 6, 0, L"was 1 and it is"},
      {L"in 70. Then 1 of", 4, 6, 1, L"in 70. Then 1 of"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    Shift(list, k.narrowAfter + 1, k.gap - 12);
    ASSERT_EQ(list[k.narrowAfter + 1].Bounds.left - list[k.narrowAfter].Bounds.right, k.gap) << k.text;
    std::vector<OcrWordRecord> words = WordsOf(list);
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words.data(), static_cast<uint32_t>(words.size())};
    const bool joins = std::wstring(k.want) != k.text;
    EXPECT_EQ(PagesHelper_JoinSpacedNumber(&list.record, &record, k.at, 0), joins ? 1 : 0) << k.text;
    EXPECT_EQ(list.Text(), k.want) << k.text;
    if (joins) {
      // The next record holds both words.
      EXPECT_EQ(words[k.at + 1].FirstCharacterIndex, words[k.at].FirstCharacterIndex) << k.text;
      EXPECT_EQ(words[k.at + 1].Bounds.left, words[k.at].Bounds.left) << k.text;
    }
  }
  // "70.1 %": the joined word goes on to take its sign.
  ZoneList list(L"was 70. 1 % of all");
  Shift(list, 6, -4);
  Shift(list, 7, -4);
  std::vector<OcrWordRecord> words = WordsOf(list);
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words.data(), static_cast<uint32_t>(words.size())};
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&list.record, &record, 1, 0), 1);
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&list.record, &record, 2, 0), 1);
  EXPECT_EQ(list.Text(), L"was 70.1% of all");
  // Too few other words on the line to measure its spaces by.
  ZoneList few(L"70. 1");
  Shift(few, 3, -6);
  std::vector<OcrWordRecord> two = WordsOf(few);
  OcrZoneWordsRecord pair{sizeof(OcrZoneWordsRecord), two.data(), static_cast<uint32_t>(two.size())};
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&few.record, &pair, 0, 0), 0);
  // Out-of-range indices and null records change nothing.
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&few.record, &pair, 1, 0), 0);
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&few.record, &pair, -1, 0), 0);
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(nullptr, &pair, 0, 0), 0);
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&few.record, nullptr, 0, 0), 0);
  EXPECT_EQ(few.Text(), L"70. 1");
}

TEST(WordGaps, OldStyleOneAtTheXHeightJoinsTheFiguresBesideIt) {
  // "on 1 6/o7/1984 we met": the one stands 9 tall at the x-height, the
  // date's figures rise to 20 and its 9 and 4 descend 8 below the line.
  struct Case {
    int32_t top;  // of the one
    bool joins;
  } cases[] = {{111, true}, {100, true}, {116, false}};  // 4 tall: a speck, not a figure
  for (const Case& k : cases) {
    ZoneList list(L"on 1 6/o7/1984 we met");
    list[2].Bounds.top = k.top;
    for (uint32_t i = 3; i <= 11; ++i)
      if (list[i].Code == L'9' || list[i].Code == L'4') list[i].Bounds.bottom += 8;
    Shift(list, 3, -4);
    std::vector<OcrWordRecord> words = WordsOf(list);
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words.data(), static_cast<uint32_t>(words.size())};
    EXPECT_EQ(PagesHelper_JoinSpacedNumber(&list.record, &record, 1, 0), k.joins ? 1 : 0) << k.top;
    EXPECT_EQ(list.Text(), k.joins ? L"on 16/o7/1984 we met" : L"on 1 6/o7/1984 we met") << k.top;
  }
  // The line's spaces are measured past the short ones too: here every
  // other word beside the first one is a tall word or another short one.
  ZoneList line(L"Jul 1 956 1 6/o7/1984");
  for (uint32_t i : {3u, 7u}) line[i].Bounds.top = 111;
  for (uint32_t i = 4; i < line.record.Count; ++i)
    if (line[i].Code == L'9' || line[i].Code == L'4') line[i].Bounds.bottom += 8;
  Shift(line, 4, -4);
  std::vector<OcrWordRecord> words = WordsOf(line);
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), words.data(), static_cast<uint32_t>(words.size())};
  EXPECT_EQ(PagesHelper_JoinSpacedNumber(&line.record, &record, 1, 0), 1);
  EXPECT_EQ(line.Text(), L"Jul 1956 1 6/o7/1984");
  // The one read as a capital I: at the x-height it is a figure, as tall
  // as the figures it is a word ("so I 996" keeps its space).
  for (int32_t top : {111, 100}) {
    ZoneList pronoun(L"Jul I 996 we met");
    pronoun[3].Bounds.top = top;
    for (uint32_t i : {4u, 5u}) pronoun[i].Bounds.bottom += 8;
    Shift(pronoun, 4, -4);
    std::vector<OcrWordRecord> read = WordsOf(pronoun);
    OcrZoneWordsRecord these{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
    const bool figure = top == 111;
    EXPECT_EQ(PagesHelper_JoinSpacedNumber(&pronoun.record, &these, 1, 0), figure ? 1 : 0) << top;
    EXPECT_EQ(pronoun.Text(), figure ? L"Jul I996 we met" : L"Jul I 996 we met") << top;
  }
}

TEST(WordGaps, AWordThatIsNoWordPartsAtAGapStandingOutWhenBothSidesAreWords) {
  // "delta golfjuliet mike": the engine's boxes on the 200 dpi Carlito
  // pages (f's hook and j's tail leave 6 beside inner gaps of 5 at most,
  // the line's spacing 10). Gaps: delta's, the space, the middle
  // word's, the space, mike's.
  struct Case {
    const wchar_t* middle;
    std::vector<int32_t> inner;
    int32_t spacing;
    std::set<std::wstring> words;
    const wchar_t* want;
    bool certain = false;  // the engine's dictionary knew the word
    bool idCard = false;
  } cases[] = {
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"Juliet"}, L"golf juliet"},
      {L"golfjuliet", {2, 2, 2, 6, 2, 5, 3, 3, 0}, 10, {L"golf", L"Juliet"}, L"golf juliet"},
      {L"golfjuliet", {1, 3, 2, 6, 4, 6, 3, 2, 2}, 10, {L"golf", L"Juliet"}, L"golfjuliet"},  // not the only one
      {L"golfjuliet", {1, 3, 2, 6, 4, 5, 3, 3, 3}, 10, {L"golf", L"Juliet"}, L"golfjuliet"},  // under twice 3.1
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 13, {L"golf", L"Juliet"}, L"golfjuliet"},  // under half
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf"}, L"golfjuliet"},
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"Juliet", L"golfjuliet"}, L"golfjuliet"},
      // A capital is not lower-cased: "Golf" is no word here.
      {L"Golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"juliet"}, L"Golfjuliet"},
      {L"ajuliet", {6, 4, 4, 3, 2, 2}, 10, {L"a", L"juliet"}, L"ajuliet"},  // one letter: the wide-gap rule's
      {L"ofjuliet", {2, 6, 4, 4, 3, 2, 2}, 10, {L"of", L"juliet"}, L"ofjuliet"},        // two letters a side
      {L"golfme", {1, 3, 2, 6, 2}, 10, {L"golf", L"me"}, L"golfme"},
      {L"golf1uliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"1uliet"}, L"golf1uliet"},  // letters only
      // The marks around the word stay at its ends.
      {L"golfjuliet,", {1, 3, 2, 6, 4, 4, 3, 2, 2, 1}, 10, {L"golf", L"Juliet"}, L"golf juliet,"},
      {L"(golfjuliet.", {1, 1, 3, 2, 6, 4, 4, 3, 2, 2, 1}, 10, {L"golf", L"Juliet"}, L"(golf juliet."},
      // The engine's dictionary vouched for the word the spell checker lacks.
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"Juliet"}, L"golfjuliet", true},
      // Names and codes on identity documents.
      {L"golfjuliet", {1, 3, 2, 6, 4, 4, 3, 2, 2}, 10, {L"golf", L"Juliet"}, L"golfjuliet", false, true},
      // A monospaced face: every centre on one pitch, the wide gap's step
      // within it (15 beside 12); a step of 16 is off the pitch.
      {L"golfjuliet", {2, 2, 2, 5, 2, 2, 2, 2, 2}, 10, {L"golf", L"Juliet"}, L"golfjuliet"},
      {L"golfjuliet", {2, 2, 2, 6, 2, 2, 2, 2, 2}, 10, {L"golf", L"Juliet"}, L"golf juliet"},
  };
  for (const Case& k : cases) {
    ZoneList list(L"delta " + std::wstring(k.middle) + L" mike");
    std::vector<int32_t> gaps = {2, 2, 2, 2, k.spacing};
    gaps.insert(gaps.end(), k.inner.begin(), k.inner.end());
    gaps.insert(gaps.end(), {k.spacing, 2, 2, 2});
    PlaceWithGaps(list, gaps);
    std::set<std::wstring> words = k.words;
    words.insert({L"delta", L"mike"});
    TableChecker checker(words);
    if (k.certain)
      for (size_t i = 0; i < std::wcslen(k.middle); ++i) list[5 + i].WordIsCertain = 1;
    int32_t joined = 0;
    Check(list, checker, 1, &joined, k.idCard);
    EXPECT_EQ(joined, 0);
    EXPECT_EQ(list.Text(), L"delta " + std::wstring(k.want) + L" mike")
        << k.middle << " spacing " << k.spacing << (k.certain ? " certain" : "") << (k.idCard ? " id card" : "");
  }
}

TEST(WordGaps, AJsTailDoesNotNarrowTheSpaceBeforeIt) {
  // "delta golfjuliet mike" on Caladea and Liberation pages at 200 dpi: the
  // f's hook and the j's tail leave 2 or 3 pixels between the boxes beside
  // inner gaps of 2 at most, the line's spacing 8; the j (8 wide) hangs 8
  // below the base line or stands on it. The word's letters take their
  // widths on those pages.
  struct Case {
    std::vector<int32_t> inner;
    int32_t hang;
    const wchar_t* want;
  } cases[] = {
      {{0, 0, 2, 3, 1, 1, 1, 1, 1}, 8, L"golf juliet"},
      {{0, 2, 1, 2, 1, 1, 0, 0, 0}, 8, L"golf juliet"},
      {{0, 0, 2, 3, 1, 1, 1, 1, 1}, 0, L"golfjuliet"},  // a box on the base line holds no tail
      {{0, 0, 2, 3, 1, 1, 1, 1, 1}, 2, L"golfjuliet"},  // nor one hanging less than an eighth
      {{0, 0, 2, -2, 1, 1, 1, 1, 1}, 8, L"golfjuliet"},  // the tail deep under the f: stems close
  };
  const int32_t widths[] = {15, 14, 8, 12, 8, 16, 7, 8, 14, 11};
  for (const Case& k : cases) {
    ZoneList list(L"delta golfjuliet mike");
    std::vector<int32_t> gaps = {2, 2, 2, 2, 8};
    gaps.insert(gaps.end(), k.inner.begin(), k.inner.end());
    gaps.insert(gaps.end(), {8, 2, 2, 2});
    int32_t x = 10;
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      const int32_t w = i >= 5 && i < 15 ? widths[i - 5] : 10;
      list[i].Bounds.left = x;
      list[i].Bounds.right = x + w;
      if (i < gaps.size()) x += w + gaps[i];
    }
    list[9].Bounds.bottom += k.hang;  // the j
    TableChecker checker({L"delta", L"mike", L"golf", L"Juliet"});
    int32_t joined = 0;
    Check(list, checker, 1, &joined);
    EXPECT_EQ(list.Text(), L"delta " + std::wstring(k.want) + L" mike") << k.hang;
  }
}

TEST(WordGaps, PiecesOfAWordCutAtANarrowGapJoin) {
  // "delta befo re mike": LibreOffice's 200 dpi page of our DOCX table
  // fixture cut "before" at a gap of 4 beside inner gaps of 1, the line's
  // spaces 11; the gap check's join asks no more than the inner gaps plus 2.
  struct Case {
    const wchar_t* middle;  // the two pieces, a space between
    int32_t cut, before, after;
    std::set<std::wstring> words;
    const wchar_t* want;
  } cases[] = {
      {L"befo re", 4, 11, 11, {L"before"}, L"before"},
      {L"obj ect", 4, 7, 7, {L"obj", L"object"}, L"object"},  // one piece is a word
      {L"W ords", 4, 11, 11, {L"Words"}, L"W ords"},           // small letters at the gap only
      {L"Dij on", 4, 7, 7, {L"on", L"Dijon"}, L"Dijon"},  // a known second piece
      {L"befo re,", 4, 11, 11, {L"before"}, L"before,"},       // a mark outside the gap
      {L"befo re", 4, 5, 11, {L"before"}, L"befo re"},  // not under 3/4 of the narrower space
      {L"befo re", 6, 20, 20, {L"before"}, L"befo re"},  // over a third of the height
      {L"some thing", 3, 11, 11, {L"some", L"thing", L"something"}, L"some thing"},
      {L"befo re", 4, 11, 11, {L"befo", L"re"}, L"befo re"},  // the joined text is no word
      {L"befo, re", 4, 11, 11, {L"before"}, L"befo, re"},     // a mark at the gap
      {L"bef Ore", 4, 11, 11, {L"befOre"}, L"bef Ore"},       // a capital after the gap
      {L"Befo re", 4, 11, 11, {L"Before"}, L"Before"},
      {L"note 1", 4, 11, 11, {L"note1"}, L"note 1"},           // letters only
      {L"a b", 2, 11, 11, {L"ab"}, L"a b"},                    // four letters at least
  };
  for (const Case& k : cases) {
    ZoneList list(L"delta " + std::wstring(k.middle) + L" mike");
    const size_t split = std::wcschr(k.middle, L' ') - k.middle;
    const size_t length = std::wcslen(k.middle) - 1;
    std::vector<int32_t> gaps = {2, 2, 2, 2, k.before};
    for (size_t i = 0; i + 1 < length; ++i) gaps.push_back(i + 1 == split ? k.cut : 1);
    gaps.insert(gaps.end(), {k.after, 2, 2, 2});
    PlaceWithGaps(list, gaps);
    std::set<std::wstring> words = k.words;
    words.insert({L"delta", L"mike"});
    TableChecker checker(words);
    std::vector<OcrWordRecord> read = WordsOf(list);
    ASSERT_EQ(read.size(), 4u) << k.middle;
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
    int32_t joined = 0;
    const bool join = std::wstring(k.want).find(L' ') == std::wstring::npos;
    EXPECT_EQ(PagesHelper_JoinWordPieces(&list.record, &record, 1, 0, &checker, 1, &joined), join ? 1 : 0) << k.middle;
    EXPECT_EQ(joined, join ? 1 : 0) << k.middle;
    EXPECT_EQ(list.Text(), L"delta " + std::wstring(k.want) + L" mike") << k.middle << " cut " << k.cut;
    if (join) EXPECT_EQ(read[2].FirstCharacterIndex, 5) << k.middle;
  }

  // Alone on its line the spaces are two thirds of the height: a cut of 4
  // beside letters 15.5 tall on average joins, one of 6 does not.
  for (const int32_t cut : {4, 6}) {
    ZoneList alone(L"befo re");
    PlaceWithGaps(alone, {1, 1, 1, cut, 1});
    TableChecker checker({L"before"});
    std::vector<OcrWordRecord> read = WordsOf(alone);
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
    int32_t joined = 0;
    EXPECT_EQ(PagesHelper_JoinWordPieces(&alone.record, &record, 0, 0, &checker, 1, &joined), cut == 4 ? 1 : 0);
    EXPECT_EQ(alone.Text(), cut == 4 ? L"before" : L"befo re") << cut;
  }

  // No checker: no word is known.
  {
    ZoneList pieces(L"befo re");
    PlaceWithGaps(pieces, {1, 1, 1, 4, 1});
    std::vector<OcrWordRecord> read = WordsOf(pieces);
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
    EXPECT_EQ(PagesHelper_JoinWordPieces(&pieces.record, &record, 0, 0, nullptr, 1, nullptr), 0);
    EXPECT_EQ(PagesHelper_JoinWordPieces(&pieces.record, &record, 0, 0, nullptr, 9, nullptr), 0);
    EXPECT_EQ(pieces.Text(), L"befo re");
  }

  // Bad arguments: nothing joins.
  ZoneList list(L"befo re");
  std::vector<OcrWordRecord> read = WordsOf(list);
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
  TableChecker checker({L"before"});
  int32_t joined = 1;
  EXPECT_EQ(PagesHelper_JoinWordPieces(nullptr, &record, 0, 0, &checker, 1, &joined), 0);
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(PagesHelper_JoinWordPieces(&list.record, nullptr, 0, 0, &checker, 1, nullptr), 0);
  EXPECT_EQ(PagesHelper_JoinWordPieces(&list.record, &record, 1, 0, &checker, 1, nullptr), 0);  // no next word
  EXPECT_EQ(PagesHelper_JoinWordPieces(&list.record, &record, -1, 0, &checker, 1, nullptr), 0);
}

TEST(WordGaps, LongDanishWordsJoinOnlyWhenTheCheckerKnowsThem) {
  // Danish accepts any word over 8 letters unasked; a join needs the
  // checker's word ("af kommunen" is no "afkommunen"), in both joins.
  for (const bool known : {false, true}) {
    std::set<std::wstring> words = {L"delta", L"mike", L"else", L"here"};
    if (known) words.insert({L"afkommunen", L"something"});
    TableChecker checker(words);
    ZoneList pieces(L"delta af kommunen mike");
    PlaceWithGaps(pieces, {2, 2, 2, 2, 11, 1, 4, 1, 1, 1, 1, 1, 1, 1, 11, 2, 2, 2});
    std::vector<OcrWordRecord> read = WordsOf(pieces);
    ASSERT_EQ(read.size(), 4u);
    OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), read.data(), static_cast<uint32_t>(read.size())};
    int32_t joined = 0;
    EXPECT_EQ(PagesHelper_JoinWordPieces(&pieces.record, &record, 1, 0, &checker, 9, &joined), known ? 1 : 0);
    EXPECT_EQ(pieces.Text(), known ? L"delta afkommunen mike" : L"delta af kommunen mike");

    // The gap check's join: "some thing" a pixel apart.
    ZoneList list(L"some thing else here");
    Shift(list, 4, -11);
    std::vector<OcrWordRecord> all = WordsOf(list);
    OcrZoneWordsRecord gaps{sizeof(OcrZoneWordsRecord), all.data(), static_cast<uint32_t>(all.size())};
    joined = 0;
    PagesHelper_CheckWordGaps(nullptr, &list.record, &gaps, 0, 0, &checker, 9, &joined, false);
    EXPECT_EQ(joined, known ? 1 : 0);
    EXPECT_EQ(list.Text(), known ? L"something else here" : L"some thing else here");
  }
}
