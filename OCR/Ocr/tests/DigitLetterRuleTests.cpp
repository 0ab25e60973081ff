// Digit and letter confusions: O/0/o, l/1, g/9, S/$ and dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "CharacterPostProcessing.h"
#include "PostProcessWords.h"
#include "WordSetChecker.h"

using namespace vkocr;

namespace {

void Guess(OcrCharacterRecord& c, int32_t g1, int32_t c1, int32_t g2 = 0, int32_t c2 = 0) {
  c.GuessCode1 = g1;
  c.GuessConfidence1 = c1;
  c.GuessCode2 = g2;
  c.GuessConfidence2 = c2;
}

}  // namespace

TEST(DigitLetterRules, OBetweenDigitsBecomesZero) {
  struct Case {
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {
      {L"1O5O", L"1050"}, {L"O1", L"01"}, {L"12-O4", L"12-04"}, {L"OOO", L"OOO"}, {L"O.O5", L"0.05"},
  };
  for (const Case& c : cases) {
    ZoneList list(c.text);
    OcrWordRecord w = list.Whole();
    EXPECT_EQ(PagesHelper_FixOInNumber(&list.record, &w, 0), 1);
    EXPECT_EQ(list.Text(), c.want) << c.text;
  }
  // Changed characters keep the letter as a guess.
  ZoneList list(L"1O5");
  OcrWordRecord w = list.Whole();
  PagesHelper_FixOInNumber(&list.record, &w, 0);
  EXPECT_EQ(list[1].GuessCode1, L'O');
}

TEST(DigitLetterRules, OBySizeKeepsAWideLetterBesideOneDigit) {
  ZoneList list(L"1O5O");
  OcrWordRecord w = list.Whole();
  PagesHelper_FixOAsZeroBySize(&list.record, &w, 0);
  EXPECT_EQ(list.Text(), L"1050");

  // "4O": the O is wider than the digit and than 85 % of its height.
  ZoneList wide(L"4O");
  wide[1].Bounds.right = wide[1].Bounds.left + 19;
  OcrWordRecord w2 = wide.Whole();
  PagesHelper_FixOAsZeroBySize(&wide.record, &w2, 0);
  EXPECT_EQ(wide.Text(), L"4O");
  // The same O as narrow as the digit is a zero.
  ZoneList narrow(L"4O");
  OcrWordRecord w3 = narrow.Whole();
  PagesHelper_FixOAsZeroBySize(&narrow.record, &w3, 0);
  EXPECT_EQ(narrow.Text(), L"40");
  // A small o well below the digits' height stays a letter.
  ZoneList small(L"1o5");
  OcrWordRecord w4 = small.Whole();
  PagesHelper_FixOAsZeroBySize(&small.record, &w4, 0);
  EXPECT_EQ(small.Text(), L"1o5");
}

TEST(DigitLetterRules, DollarSignWithoutKeepingTheS) {
  ZoneList list(L"SOO");
  OcrWordRecord w = list.Whole();
  PagesHelper_FixDollarAmount(&list.record, &w, 0);
  EXPECT_EQ(list.Text(), L"$00");
  EXPECT_EQ(list[0].GuessCode1, 0);
  EXPECT_EQ(list[1].GuessCode1, L'O');
  // A letter other than O stops the rule.
  ZoneList word(L"SOOt");
  OcrWordRecord w2 = word.Whole();
  PagesHelper_FixDollarAmount(&word.record, &w2, 0);
  EXPECT_EQ(word.Text(), L"SOOt");
}

TEST(DigitLetterRules, ZeroBetweenShortLettersBecomesO) {
  // "c0w": a zero as tall as the short letters round it, with an o guess.
  ZoneList list(L"c0w");
  list[1].Bounds.top = list[0].Bounds.top;
  list[1].GuessCode1 = L'o';
  OcrWordRecord w = list.Whole();
  PagesHelper_FixDollarAmount(&list.record, &w, 0);
  EXPECT_EQ(list.Text(), L"cow");
  // Without the o guess it stays.
  ZoneList bare(L"c0w");
  bare[1].Bounds.top = bare[0].Bounds.top;
  OcrWordRecord w2 = bare.Whole();
  PagesHelper_FixDollarAmount(&bare.record, &w2, 0);
  EXPECT_EQ(bare.Text(), L"c0w");
}

TEST(DigitLetterRules, NineForGBetweenAlignedDigits) {
  ZoneList list(L"1 g 2");
  list[1].GuessCode1 = L'9';
  EXPECT_EQ(PagesHelper_FixGAsNine(&list.record, 1, 0, false), 1);
  EXPECT_EQ(list.Text(), L"1 9 2");
  // At the start of the zone it stays; forced it changes.
  ZoneList edge(L"g 2");
  edge[0].GuessCode1 = L'9';
  EXPECT_EQ(PagesHelper_FixGAsNine(&edge.record, 0, 0, false), 0);
  EXPECT_EQ(edge.Text(), L"g 2");
  EXPECT_EQ(PagesHelper_FixGAsNine(&edge.record, 0, 0, true), 1);
  EXPECT_EQ(edge.Text(), L"9 2");
  // Without a 9 guess nothing happens, forced or not; a letter neighbour blocks it.
  ZoneList none(L"1 g 2");
  EXPECT_EQ(PagesHelper_FixGAsNine(&none.record, 1, 0, true), 0);
  ZoneList letter(L"a g 2");
  letter[1].GuessCode1 = L'9';
  EXPECT_EQ(PagesHelper_FixGAsNine(&letter.record, 1, 0, false), 0);
  // The offset addresses the character after earlier removals.
  ZoneList shifted(L"1 g 2");
  shifted[1].GuessCode1 = L'9';
  EXPECT_EQ(PagesHelper_FixGAsNine(&shifted.record, 5, -4, false), 1);
  EXPECT_EQ(shifted.Text(), L"1 9 2");
}

TEST(DigitLetterRules, TenCharacterDates) {
  // "12/O5/2O21": O's with digit guesses close to their confidence.
  ZoneList list(L"12/O5/2O21");
  Guess(list[3], L'0', 80);
  Guess(list[7], L'0', 85);
  list[3].Confidence = 90;
  list[7].Confidence = 90;
  int32_t applied = 0;
  EXPECT_EQ(PagesHelper_FixDate(&list.record, 0, 9, false, false, &applied), 1);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(list.Text(), L"12/05/2021");
  EXPECT_EQ(list[3].Confidence, 80);  // the guess's confidence

  // A guess 15 points below is too far.
  ZoneList far(L"12/O5/2021");
  Guess(far[3], L'0', 75);
  applied = 0;
  EXPECT_EQ(PagesHelper_FixDate(&far.record, 0, 9, false, false, &applied), 0);
  EXPECT_EQ(far.Text(), L"12/O5/2021");

  // Both first numbers above 12: not a date form.
  ZoneList big(L"13-14-2021");
  applied = 0;
  EXPECT_EQ(PagesHelper_FixDate(&big.record, 0, 9, false, false, &applied), 0);
  EXPECT_EQ(applied, 0);

  // Look-alike separators with a true one on the other side, written as "/".
  ZoneList bars(L"03l04/1999");
  applied = 0;
  EXPECT_EQ(PagesHelper_FixDate(&bars.record, 0, 9, false, false, &applied), 1);
  EXPECT_EQ(bars.Text(), L"03/04/1999");
  // Dashes stay dashes; an eight-character date with a two-digit year.
  ZoneList dashes(L"O3-04-99");
  Guess(dashes[0], L'0', 85);
  EXPECT_EQ(PagesHelper_FixDate(&dashes.record, 0, 7, false, false, &applied), 1);
  EXPECT_EQ(dashes.Text(), L"03-04-99");
}

TEST(DigitLetterRules, ConvertibleNumbersAndIdCards) {
  // Not 8 or 10 long: every letter convertible, at least one converted.
  ZoneList list(L"4I7");
  Guess(list[1], L'1', 85);
  int32_t applied = 0;
  EXPECT_EQ(PagesHelper_FixDate(&list.record, 0, 2, false, false, &applied), 1);
  EXPECT_EQ(list.Text(), L"417");
  // On an identity card an O without a digit guess becomes 0.
  ZoneList card(L"4O7");
  EXPECT_EQ(PagesHelper_FixDate(&card.record, 0, 2, false, false, &applied), 0);
  EXPECT_EQ(PagesHelper_FixDate(&card.record, 0, 2, true, false, &applied), 1);
  EXPECT_EQ(card.Text(), L"407");
  // A sure first S on an identity card keeps its letter against a far digit.
  ZoneList sure(L"S17");
  sure[0].Confidence = 98;
  Guess(sure[0], L'5', 86);
  EXPECT_EQ(PagesHelper_FixDate(&sure.record, 0, 2, true, false, &applied), 1);
  EXPECT_EQ(sure.Text(), L"S17");
}

TEST(DigitLetterRules, DatesInsideAWord) {
  ZoneList list(L"on12/O5/2021");
  Guess(list[5], L'0', 85);
  OcrWordRecord w = list.Whole();
  int32_t applied = 0;
  PagesHelper_FixDatesInWord(&list.record, &w, 0, false, &applied);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(list.Text(), L"on12/05/2021");
}

TEST(DigitLetterRules, OnesAndElls) {
  // "a1so": inner 1 between letters with an l guess.
  ZoneList list(L"a1so");
  list[1].GuessCode1 = L'l';
  OcrWordRecord w = list.Whole();
  PagesHelper_FixOneAsL(&list.record, &w, 0, L"a1so");
  EXPECT_EQ(list.Text(), L"also");
  // A sure 1 stays.
  ZoneList sure(L"a1so");
  sure[1].GuessCode1 = L'l';
  sure[1].Confidence = 96;
  OcrWordRecord w2 = sure.Whole();
  PagesHelper_FixOneAsL(&sure.record, &w2, 0, L"a1so");
  EXPECT_EQ(sure.Text(), L"a1so");
  // Numbers: inner l's with a 1 guess become ones.
  ZoneList number(L"12l45");
  number[2].GuessCode1 = L'1';
  OcrWordRecord w3 = number.Whole();
  PagesHelper_FixLAsOne(&number.record, &w3, 0, L"12l45");
  EXPECT_EQ(number.Text(), L"12145");
  // Another lower-case letter keeps the word a word.
  ZoneList mixed(L"12l45a");
  mixed[2].GuessCode1 = L'1';
  OcrWordRecord w4 = mixed.Whole();
  PagesHelper_FixLAsOne(&mixed.record, &w4, 0, L"12l45a");
  EXPECT_EQ(mixed.Text(), L"12l45a");
}

// Text with its strokes marked: '.' before an l or 1 makes it a plain
// stroke (4 wide), '^' a flagged one (9 wide); '?' gives it the other of l
// and 1 as a guess. Other strokes are 4 wide, without the guess.
void Strokes(const std::wstring& marked, std::wstring* text, std::vector<std::pair<int, std::wstring>>* marks) {
  std::wstring pending;
  for (wchar_t ch : marked) {
    if (ch == L'.' || ch == L'^' || ch == L'?' || ch == L'~' || ch == L'+' || ch == L'*') {
      pending += ch;
      continue;
    }
    if (!pending.empty()) marks->push_back({static_cast<int>(text->size()), pending});
    pending.clear();
    *text += ch;
  }
}

TEST(DigitLetterRules, StrokesByNeighboursAndWidth) {
  struct Case {
    const wchar_t* marked;
    const wchar_t* want;
    bool italic;
  } cases[] = {
      {L"fi?.1ler15 allow", L"filler15 allow", false},     // between small letters of a word with figures
      {L"filler?^1 allow", L"filler1 allow", false},       // a flagged 1 after letters stays
      {L"fi?^1ler15 allow", L"filler15 allow", false},     // strokes inside small letters whatever their width
      {L"fi?^1?^1er15 allow", L"filler15 allow", false},   // two of them
      {L"fi?^1l015 allow", L"fi1l015 allow", false},       // a run ending in figures is left to the widths
      {L"filler?^l allow", L"filler1 allow", false},       // a flagged l there is a 1
      {L"filler^l line", L"filler^l line", false},       // not without the guess
      {L"tal?.1000 ball", L"tall000 ball", false},       // a plain 1 before figures is an l
      {L"col?^l cell", L"col1 cell", false},             // a word's flagged last l
      {L"ce?.ll tell", L"cell tell", false},             // a plain one stays
      {L"word?^l% allow", L"word1% allow", false},         // before a percent sign
      {L"r2?.l5 line", L"r215 line", false},             // between figures whatever its width
      {L"o1/20?.l line", L"o1/201 line", false},         // ending a run of figures
      {L"tal?.1000 ^12 all", L"tall000 12 all", false},  // nearest of the line's l and 1
      {L"tal?.1000 line", L"tall000 line", false},       // no l inside letters: the l opening "line"
      {L"ro?^l line", L"ro?^l line", false},             // which a word of letters does not go by
      {L"filler?^l line", L"filler?^l line", true},      // an italic stroke leans: left alone
      {L"fi?.1ler line", L"fi1ler line", false},         // a word of letters is the word rules' own
      {L"fi?.1ler11 allow", L"filler11 allow", false},   // beside an l, figures that are all 1s
      {L"ro?.1c1 allow", L"ro1c1 allow", false},         // a lone 1 there is a code's figure
      {L"r?.1line1 allow", L"r1line1 allow", false},
      {L"fi?.1ler?.1i line", L"fi1ler1i line", false},   // 1s inside letters alone are no figures
      {L"word?^l wordl", L"word?^l wordl", false},       // no l inside letters: no width to go by
      // A pixel wider than the line's l's is the glyph's phase: the
      // engine's reading stands ("h10" of a sans table).
      {L"h?+10 allow", L"h10 allow", false},
      {L"h?+l0 allow", L"hl0 allow", false},
      {L"h?.10 allow", L"hl0 allow", false},
      {L"tal?+1000 ball", L"tall000 ball", false},        // but after an l: a double l
      {L"loca?+1 allow", L"local allow", false},          // and with no figure in the word
  };
  for (const Case& k : cases) {
    std::wstring text, wantText;
    std::vector<std::pair<int, std::wstring>> marks, wantMarks;
    Strokes(k.marked, &text, &marks);
    Strokes(k.want, &wantText, &wantMarks);
    ZoneList list(text);
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      OcrCharacterRecord& c = list[i];
      if (c.Code == L'l' || c.Code == L'1') c.Bounds.right = c.Bounds.left + 4;
      if (k.italic) c.FontStyles |= 2;
    }
    // Positions in the text count spaces; the list's characters do not.
    auto index = [&](int at) {
      int n = 0;
      for (int i = 0; i < at; ++i) n += text[static_cast<size_t>(i)] != L' ';
      return static_cast<size_t>(n);
    };
    for (const auto& m : marks) {
      OcrCharacterRecord& c = list[index(m.first)];
      if (m.second.find(L'^') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 9;
      if (m.second.find(L'+') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 5;
      if (m.second.find(L'?') != std::wstring::npos) Guess(c, c.Code == L'l' ? L'1' : L'l', 90);
    }
    PagesHelper_FixStrokesByWidth(&list.record);
    EXPECT_EQ(list.Text(), wantText) << k.marked;
  }
  // A fixed pitch's strokes are as wide as its letters: there the pixel
  // wider is no 1's flag ("h10" with every letter 5 wide beside l's of 4).
  {
    ZoneList mono(L"h10 allow");
    for (uint32_t i = 0; i < mono.record.Count; ++i)
      mono[i].Bounds.right = mono[i].Bounds.left + (mono[i].Code == L'l' ? 4 : 5);
    Guess(mono[1], L'l', 90);
    PagesHelper_FixStrokesByWidth(&mono.record);
    EXPECT_EQ(mono.Text(), L"hl0 allow");
  }
  // A changed stroke keeps what it was read as among its guesses.
  ZoneList list(L"fi1ler15 allow");
  Guess(list[2], L'l', 90);
  PagesHelper_FixStrokesByWidth(&list.record);
  ASSERT_EQ(list[2].Code, L'l');
  EXPECT_TRUE(list[2].GuessCode1 == L'1' || list[2].GuessCode2 == L'1');
  // Nothing to read.
  ZoneList none;
  EXPECT_EQ(PagesHelper_FixStrokesByWidth(&none.record), 0);
  EXPECT_EQ(PagesHelper_FixStrokesByWidth(nullptr), 0);
}

TEST(DigitLetterRules, WideStrokeInsideLetters) {
  // As above: l's 4 wide, other characters 14, '^' makes a stroke 11 wide,
  // '~' 14, '?' offers it a 1, '+' a t; strokes are offered i and I. "help"
  // is the word.
  struct Case {
    const wchar_t* marked;
    const wchar_t* want;
    uint32_t styles;
  } cases[] = {
      {L"golfb^lp hello", L"golfb1p hello", 0},    // a code's 1 as wide as a figure
      {L"sp^lend all", L"sp1end all", 0},
      {L"golfb.lp hello", L"golfb.lp hello", 0},   // a plain stroke
      {L"golfb?^lp hello", L"golfb?^lp hello", 0}, // offered a 1: the stroke rule's own
      {L"bravoe^lp", L"bravoe^lp", 0},             // no other l on the line to measure by
      {L"he^lp hello", L"he^lp hello", 0},         // a word as read
      {L"ba^llet hello", L"ba^llet hello", 0},     // beside another stroke
      {L"golfb^lp hello", L"golfb^lp hello", 2},   // italic
      {L"golfb^lp hello", L"golfb^lp hello", 1},   // bold, with no bold l to measure by
      {L"golfb^l hello", L"golfb^l hello", 0},     // the word's end is the other rule's
      {L"golfb~lp hello", L"golfb~lp hello", 0},   // as wide as the letters: a fixed pitch
      {L"kolbo^ln hello", L"kolbo1n hello", 0},
      {L"kolbo+^ln hello", L"kolbo+^ln hello", 0}, // a crossbar seen: a t ("Kolbotn")
      {L"(he^lp) hello", L"(he^lp) hello", 0},     // a word as read within marks
      {L"(golfb^lp) hello", L"(golfb1p) hello", 0},
  };
  for (const Case& k : cases) {
    std::wstring text, wantText;
    std::vector<std::pair<int, std::wstring>> marks, wantMarks;
    Strokes(k.marked, &text, &marks);
    Strokes(k.want, &wantText, &wantMarks);
    ZoneList list(text);
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      OcrCharacterRecord& c = list[i];
      if (c.Code == L'l') {
        c.Bounds.right = c.Bounds.left + 4;
        Guess(c, L'i', 84, L'I', 83);
      } else {
        c.Bounds.right = c.Bounds.left + 14;
      }
    }
    auto index = [&](int at) {
      int n = 0;
      for (int i = 0; i < at; ++i) n += text[static_cast<size_t>(i)] != L' ';
      return static_cast<size_t>(n);
    };
    for (const auto& m : marks) {
      OcrCharacterRecord& c = list[index(m.first)];
      if (m.second.find(L'^') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 11, c.FontStyles = k.styles;
      if (m.second.find(L'~') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 14;
      if (m.second.find(L'?') != std::wstring::npos) Guess(c, L'1', 90);
      if (m.second.find(L'+') != std::wstring::npos) Guess(c, L'i', 84, L't', 83);
    }
    WordSetChecker checker(1, {L"help"});
    const int32_t changed = PagesHelper_FixWideStrokesInsideLetters(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), wantText) << k.marked << " " << k.styles;
    EXPECT_EQ(changed, list.Text() != text ? 1 : 0) << k.marked;
  }
  // Beside l's 9 wide the stroke needs 3 more: 12 is a 1, 11 the glyph's
  // phase.
  for (int32_t width : {11, 12}) {
    ZoneList list(L"golfblp hello");
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      OcrCharacterRecord& c = list[i];
      c.Bounds.right = c.Bounds.left + (c.Code == L'l' ? 9 : 14);
      if (c.Code == L'l') Guess(c, L'i', 84, L'I', 83);
    }
    list[5].Bounds.right = list[5].Bounds.left + width;
    WordSetChecker checker(1, {L"help"});
    PagesHelper_FixWideStrokesInsideLetters(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), width == 12 ? L"golfb1p hello" : L"golfblp hello") << width;
  }
  WordSetChecker checker(1, {});
  EXPECT_EQ(PagesHelper_FixWideStrokesInsideLetters(nullptr, &checker, 1), 0);
}

TEST(DigitLetterRules, WideStrokeEndingAWordOfLetters) {
  // Strokes (l, i, I, 1) 4 wide and 20 tall, other characters 14 wide;
  // '^' makes a stroke 11 wide, '~' 19 wide, '+' 9 and "++" 8 (a pixel and
  // two short of half its height), '?' gives it a 1 among its
  // guesses (the stroke rule's own case), '*' raises it 4; others are
  // offered i and I only. g, j, p, q and y hang 6 below the base line.
  // "Label" is the checker's one word.
  struct Case {
    const wchar_t* marked;
    const wchar_t* want;
    bool italic;
  } cases[] = {
      {L"filler^l some", L"filler1 some", false},     // an l as wide as a 1
      {L"filler^i some", L"filler1 some", false},     // a dotless i
      {L"filler^I some", L"filler1 some", false},     // a capital I
      {L"filler^l, some", L"filler1, some", false},   // marks after it
      {L"next^l", L"next1", false},                   // no l on the line: half as wide as tall
      {L"next+l", L"next1", false},                   // no l on the line: a pixel short of it, the phase
      {L"next++l", L"next++l", false},                // two pixels short: a stem
      {L"step+l", L"step1", false},                   // the base from letters that do not hang below it
      {L"key+l", L"key1", false},
      {L"group+l", L"group1", false},
      {L"jpg+l some", L"jpg1 some", false},           // all of them hang: the line's base
      {L"step+*l", L"step+*l", false},                // raised: a note mark
      {L"filler+l some", L"filler+l some", false},    // beside the line's l's the full half
      {L"filler.l some", L"filler.l some", false},    // a plain stroke
      {L"filler?^l some", L"filler?^l some", false},  // offered a 1: left to the stroke rule
      {L"tal^l ball", L"tal^l ball", false},          // after a stroke ("tall")
      {L"fi^ller some", L"fi^ller some", false},      // not at the word's end
      {L"x^l all", L"x^l all", false},                // too short a word
      {L"ab3^l all", L"ab3^l all", false},            // a figure among the letters
      {L"filler^l some", L"filler^l some", true},     // an italic stroke leans
      {L"filler^l ~1.2 all", L"filler^l ~1.2 all", false},  // nearer the line's l's than its lone 1's
      {L"filler^l ^1.2 all", L"filler1 ^1.2 all", false},   // nearer its lone 1's
      {L"Labe^l some", L"Labe^l some", false},              // a word as read
      {L"Cabe^l some", L"Cabe1 some", false},               // none
      {L"inner^l10 all", L"inner110 all", false},     // before the word's figures
      {L"tal^l000 ball", L"tal^l000 ball", false},    // after a stroke there too
  };
  for (const Case& k : cases) {
    std::wstring text, wantText;
    std::vector<std::pair<int, std::wstring>> marks, wantMarks;
    Strokes(k.marked, &text, &marks);
    Strokes(k.want, &wantText, &wantMarks);
    ZoneList list(text);
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      OcrCharacterRecord& c = list[i];
      if (std::wcschr(L"l1iI", static_cast<wchar_t>(c.Code))) {
        c.Bounds.right = c.Bounds.left + 4;
        Guess(c, c.Code == L'i' ? L'I' : L'i', 84, c.Code == L'I' ? 0 : L'I', 83);
      } else {
        c.Bounds.right = c.Bounds.left + 14;
      }
      if (k.italic) c.FontStyles |= 2;
      if (std::wcschr(L"gjpqy", static_cast<wchar_t>(c.Code))) c.Bounds.top += 6, c.Bounds.bottom += 6;
    }
    auto index = [&](int at) {
      int n = 0;
      for (int i = 0; i < at; ++i) n += text[static_cast<size_t>(i)] != L' ';
      return static_cast<size_t>(n);
    };
    for (const auto& m : marks) {
      OcrCharacterRecord& c = list[index(m.first)];
      if (m.second.find(L'^') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 11;
      if (m.second.find(L'~') != std::wstring::npos) c.Bounds.right = c.Bounds.left + 19;
      std::wstring width = m.second;
      width.erase(std::remove(width.begin(), width.end(), L'*'), width.end());
      if (width == L"+") c.Bounds.right = c.Bounds.left + 9;
      if (width == L"++") c.Bounds.right = c.Bounds.left + 8;
      if (m.second.find(L'*') != std::wstring::npos) c.Bounds.top -= 4, c.Bounds.bottom -= 4;
      if (m.second.find(L'?') != std::wstring::npos) Guess(c, L'1', 90);
    }
    WordSetChecker checker(1, {L"Label"});
    const int32_t changed = PagesHelper_FixWideStrokesAtWordEnd(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), wantText) << k.marked;
    EXPECT_EQ(changed, list.Text() != text ? 1 : 0) << k.marked;
  }
  WordSetChecker checker(1, {});
  // Without l's on the line, a fixed pitch's letters as wide as the stroke
  // leave it alone.
  ZoneList pitch(L"nextl");
  pitch[4].Bounds.right = pitch[4].Bounds.left + 11;
  Guess(pitch[4], L'i', 84);
  EXPECT_EQ(PagesHelper_FixWideStrokesAtWordEnd(&pitch.record, &checker, 1), 0);
  EXPECT_EQ(pitch.Text(), L"nextl");
  // A pixel short of half its height, a stroke raised off the base line is
  // a note mark, not the word's figure.
  for (const int32_t raised : {0, 6}) {
    ZoneList mark(L"notel");
    mark[4].Bounds.right = mark[4].Bounds.left + 9;
    mark[4].Bounds.top -= raised, mark[4].Bounds.bottom -= raised;
    Guess(mark[4], L'i', 84);
    EXPECT_EQ(PagesHelper_FixWideStrokesAtWordEnd(&mark.record, &checker, 1), raised ? 0 : 1);
    EXPECT_EQ(mark.Text(), raised ? L"notel" : L"note1");
  }
  // A sure l that was offered no other stroke stays.
  ZoneList list(L"fillerl");
  for (int i : {2, 3}) list[i].Bounds.right = list[i].Bounds.left + 4;
  list[6].Bounds.right = list[6].Bounds.left + 11;
  EXPECT_EQ(PagesHelper_FixWideStrokesAtWordEnd(&list.record, &checker, 1), 0);
  // Offered an i, it is a 1 that keeps the letter read among its guesses.
  Guess(list[6], L'i', 84);
  PagesHelper_FixWideStrokesAtWordEnd(&list.record, &checker, 1);
  ASSERT_EQ(list[6].Code, L'1');
  EXPECT_TRUE(list[6].GuessCode1 == L'l' || list[6].GuessCode2 == L'l');
  ZoneList none;
  EXPECT_EQ(PagesHelper_FixWideStrokesAtWordEnd(&none.record, &checker, 1), 0);
  EXPECT_EQ(PagesHelper_FixWideStrokesAtWordEnd(nullptr, &checker, 1), 0);
}

TEST(DigitLetterRules, ShortStrokeOpeningAWord) {
  // Letters are 10 wide, small ones 14 tall on the base line; the stroke
  // 20 tall unless short.
  struct Case {
    const char* name;
    const wchar_t* text;
    bool shortStroke;
    int32_t width, raised;  // the stroke's width; its box moved up by this much
    bool italic;
    const wchar_t* want;
  } cases[] = {
      {"a 1 as short as the letters", L"1nner101", true, 4, 0, false, L"inner101"},
      {"a tall 1 offered as i before a word, no word with an i", L"1mm", false, 4, 0, false, L"1mm"},
      {"a tall 1 offered as i, no word either way", L"1nscrtcd", false, 4, 0, false, L"inscrtcd"},
      {"a short 1 before a word, no word with an i", L"1mm", true, 4, 0, false, L"1mm"},
      {"a word with an I and none with an i", L"ldaho", true, 4, 0, false, L"ldaho"},
      {"a word with an i too", L"lnner", true, 4, 0, false, L"inner"},
      {"a J", L"Jnnerl11", true, 4, 0, false, L"innerl11"},
      {"a bar", L"|one", true, 4, 0, false, L"ione"},
      {"a tall 1", L"1nner", false, 4, 0, false, L"1nner"},
      {"a tall 1 offered as i", L"1nner2", false, 4, 0, false, L"inner2"},
      {"a tall 1 as wide as a flagged one", L"1nner2", false, 8, 0, false, L"1nner2"},
      {"a short mark above the base line", L"1nner", true, 4, 8, false, L"1nner"},
      {"as wide as the letters", L"Juana", true, 10, 0, false, L"Juana"},
      {"a capital I", L"Isobars", true, 4, 0, false, L"Isobars"},
      {"one short letter only", L"1st", true, 4, 0, false, L"1st"},
      {"an l after it", L"1lama", true, 4, 0, false, L"1lama"},
      {"a capital after it", L"1Nner", true, 4, 0, false, L"1Nner"},
      {"too short a word", L"1n", true, 4, 0, false, L"1n"},
      {"italic", L"1nner", true, 4, 0, true, L"1nner"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(k.text);
    if (k.shortStroke) list.ShortBox(0);
    list[0].Bounds.right = list[0].Bounds.left + k.width;
    list[0].Bounds.top -= k.raised, list[0].Bounds.bottom -= k.raised;
    if (k.italic) list[0].FontStyles |= 2;
    const std::wstring text(k.text);
    if (text == L"1nner2" || text == L"1mm" || text == L"1nscrtcd") Guess(list[0], L'i', 87, L'I', 78);
    WordSetChecker checker(1, {L"inner", L"Inner", L"Idaho", L"mm"});
    const bool changes = std::wstring(k.text) != k.want;
    EXPECT_EQ(PagesHelper_FixShortStrokeOpeningWord(&list.record, &checker, 1), changes ? 1 : 0);
    EXPECT_EQ(list.Text(), k.want);
  }
  EXPECT_EQ(PagesHelper_FixShortStrokeOpeningWord(nullptr, nullptr, 1), 0);
}

TEST(DigitLetterRules, CapitalsAfterAHyphen) {
  ZoneList list(L"C0NTR|BUT");
  PagesHelper_FixCapsAfterHyphen(&list.record, 0, 8);
  EXPECT_EQ(list.Text(), L"CONTRIBUT");
  ZoneList shortWord(L"C0N|");
  PagesHelper_FixCapsAfterHyphen(&shortWord.record, 0, 3);
  EXPECT_EQ(shortWord.Text(), L"C0N|");
}

TEST(DigitLetterRules, DollarBySizeSettlesMarkedCharacters) {
  // "SOO" beside tall digits: the O's become zeros and stay zeros.
  ZoneList list(L"SOO5");
  OcrWordRecord w = list.Whole();
  PagesHelper_FixDollarAmountBySize(&list.record, &w, 0);
  EXPECT_EQ(list.Text(), L"$005");
  // Out-of-range words are left alone.
  OcrWordRecord bad = list.Word(0, 3);
  bad.LastCharacterIndex = 9;
  EXPECT_EQ(PagesHelper_FixDollarAmountBySize(&list.record, &bad, 0), 1);
}

TEST(DigitLetterRules, VerticalMatch) {
  const OcrRect a{0, 100, 10, 120}, b{12, 104, 22, 122}, c{12, 140, 22, 160}, d{12, 100, 22, 150};
  EXPECT_TRUE(OcrBox_MatchVertically(a, b));
  EXPECT_FALSE(OcrBox_MatchVertically(a, c));
  EXPECT_FALSE(OcrBox_MatchVertically(a, d));
}

TEST(DigitLetterRules, LookAlikeLettersInANumberBecomeItsDigits) {
  struct Case {
    const wchar_t* read;
    const wchar_t* want;
    int32_t changed;
  } cases[] = {
      // Old-style figures: 0 as o, 2 as z, 1 as l, the dollar as s.
      {L"1961-o7-zz", L"1961-07-22", 3},
      {L"61.o%", L"61.0%", 1},
      {L"(7o.z%),", L"(70.2%),", 2},
      {L"s375o.6o.", L"$3750.60.", 3},
      {L"3,47z,94z", L"3,472,942", 2},
      {L"zoo3-o6-o1", L"2003-06-01", 5},
      // A look-alike one between the parts of a date is its slash.
      {L"o5lo8lzoz6", L"05/08/2026", 7},
      {L"12/3o/2o2o", L"12/30/2020", 3},
      // An old-style 5 read as a semicolon inside the number; one ending it is a mark.
      {L"o;/o8/zoz6", L"05/08/2026", 6},
      {L"o9/o;/2oo1", L"09/05/2001", 5},
      {L"61.o%;", L"61.0%;", 1},
      {L";1", L";1", 0},
      // An old-style 1's flag read as r or t: one, among two digits at least.
      {L"r988-o4-o6", L"1988-04-06", 3},
      {L"$r83.1o", L"$183.10", 2},
      {L"rt/o4/1986", L"rt/o4/1986", 0},
      {L"t0", L"t0", 0},
      // Beside a lining 0, 1 or 2 (a quarter taller) an r is a letter.
      {L"r10", L"r10", 0},
      {L"r20", L"r20", 0},
      // An old-style 1 read i; a 2 read a among more digits, in a date, decimal or share.
      {L"i978-o3-17", L"1978-03-17", 2},
      {L"i5.2%", L"15.2%", 1},
      {L"4a.4%", L"42.4%", 1},
      {L"1969-o7-a1", L"1969-07-21", 2},
      {L"i969-o7-ai", L"1969-07-21", 4},
      {L"a4", L"a4", 0},
      {L"4a", L"4a", 0},
      {L"ia.o", L"ia.o", 0},
      {L"io", L"io", 0},
      // Words, units, names and texts that are no number stay as read.
      {L"zap.", L"zap.", 0},
      {L"as%", L"as%", 0},
      {L"100oz", L"100oz", 0},
      {L"S3", L"S3", 0},
      {L"S35", L"S35", 0},
      {L"zoo", L"zoo", 0},
      {L"1o-2o-3o", L"1o-2o-3o", 0},
      {L"7o.z.5", L"7o.z.5", 0},
      {L"sz79o.a3", L"sz79o.a3", 0},
      {L"2,3o", L"2,3o", 0},
  };
  for (const Case& c : cases) {
    ZoneList list(c.read);
    OcrWordRecord w = list.Whole();
    EXPECT_EQ(PagesHelper_FixLookAlikesInNumber(&list.record, &w, 0), c.changed) << c.read;
    EXPECT_EQ(list.Text(), c.want) << c.read;
  }
  // Old-style figures at the x-height: the r is a flagged 1.
  ZoneList oldStyle(L"r10");
  for (uint32_t i = 1; i < 3; ++i) oldStyle[i].Bounds.top = oldStyle[i].Bounds.bottom - 14;
  OcrWordRecord whole = oldStyle.Whole();
  EXPECT_EQ(PagesHelper_FixLookAlikesInNumber(&oldStyle.record, &whole, 0), 1);
  EXPECT_EQ(oldStyle.Text(), L"110");
  // A t of a lining face stands a little below its figures ("t10", 17 of 20
  // pixels); a t as tall as its figures is an old-style number's flagged 1.
  for (const auto& [height, want] : {std::pair<int32_t, const wchar_t*>{17, L"t10"}, {20, L"110"}}) {
    ZoneList label(L"t10");
    label[0].Bounds.top = label[0].Bounds.bottom - height;
    OcrWordRecord word = label.Whole();
    PagesHelper_FixLookAlikesInNumber(&label.record, &word, 0);
    EXPECT_EQ(label.Text(), want) << height;
  }
  // The letter stays behind as a guess.
  ZoneList list(L"61.o%");
  OcrWordRecord w = list.Whole();
  PagesHelper_FixLookAlikesInNumber(&list.record, &w, 0);
  EXPECT_EQ(list[3].GuessCode1, L'o');
  // Out-of-range words change nothing.
  OcrWordRecord bad = list.Whole();
  bad.LastCharacterIndex = 40;
  EXPECT_EQ(PagesHelper_FixLookAlikesInNumber(&list.record, &bad, 0), 0);
  EXPECT_EQ(PagesHelper_FixLookAlikesInNumber(nullptr, &w, 0), 0);
  EXPECT_EQ(PagesHelper_FixLookAlikesInNumber(&list.record, nullptr, 0), 0);
}

TEST(DigitLetterRules, CodeLettersAndFigures) {
  // Small letters are 14 tall, figures 20; `tall` makes every letter 20.
  struct Case {
    const wchar_t* read;
    bool tall;
    const wchar_t* want;
    int32_t changed;
  } cases[] = {
      {L"cus-o412", true, L"CUS-0412", 4},      {L"(cus-o412),", true, L"(CUS-0412),", 4},
      {L"cus-o412", false, L"cus-0412", 1},     {L"pre-199o", true, L"pre-1990", 1},
      {L"INV-2024-oo17", false, L"INV-2024-0017", 2}, {L"PO-88315", false, L"PO-88315", 0},
      {L"co-op", true, L"co-op", 0},            {L"well-known", true, L"well-known", 0},
      {L"mid-1990s", true, L"mid-1990s", 0},    {L"x-10", true, L"x-10", 0},
      {L"cus-o", true, L"cus-o", 0},            {L"cus--12", true, L"cus--12", 0},
  };
  for (const Case& k : cases) {
    ZoneList list(k.read);
    for (uint32_t i = 0; k.tall && i < list.record.Count; ++i)
      if (std::iswalpha(static_cast<wint_t>(list[i].Code))) list[i].Bounds.top = list[i].Bounds.bottom - 20;
    OcrWordRecord w = list.Whole();
    EXPECT_EQ(PagesHelper_FixCodeLetters(&list.record, &w, 0), k.changed) << k.read;
    EXPECT_EQ(list.Text(), k.want) << k.read;
  }
  OcrWordRecord w = ZoneList(L"ab-12").Whole();
  EXPECT_EQ(PagesHelper_FixCodeLetters(nullptr, &w, 0), 0);
}

TEST(DigitLetterRules, HeightsBelieLookAlikes) {
  // Characters stand on one base line (y 120): short letters 14 tall, the
  // rest 20; `hang` lowers a character by 6, `shortOne` makes it 14 tall.
  struct Case {
    const wchar_t* text;
    const char* hang;      // indexes that hang below the base line
    int32_t shortOne;      // index made x-height tall, or -1
    int32_t tallLetter;    // index of a short letter made 20 tall, or -1
    bool touching;         // the tall letter touches its neighbours
    std::set<std::wstring> known;
    const wchar_t* want;
  } cases[] = {
      // Old-style figures (9, 3, 5 hang): a short 7 is a 1, a hanging 7 stays.
      {L"some more 2719 357", "\x0b\x0c\x0d\x0e", 9, -1, false, {}, L"some more 2119 357"},
      // Lining figures (none hangs): a 7 stays whatever its height.
      {L"some more 2719 357", "", 9, -1, false, {}, L"some more 2719 357"},
      // One hanging figure is no evidence.
      {L"some more 2719 35", "\x0b", 9, -1, false, {}, L"some more 2719 35"},
      // A 7 of a word with letters is no figure.
      {L"some more a7b 359", "\x0b\x0c\x0d", 9, -1, false, {}, L"some more a7b 359"},
      // An n as tall as an ascender, apart from its neighbours, is an h.
      {L"some more tne", "", -1, 9, false, {L"the"}, L"some more the"},
      {L"some more tne", "", -1, 9, false, {}, L"some more the"},
      // Touching, it may be glued letters: only a known word vouches.
      {L"some more tne", "", -1, 9, true, {}, L"some more tne"},
      {L"some more tne", "", -1, 9, true, {L"the"}, L"some more the"},
      // A word the checker knows as read stays.
      {L"some more tne", "", -1, 9, false, {L"tne", L"the"}, L"some more tne"},
      {L"some more aare", "", -1, 8, false, {L"dare"}, L"some more dare"},
      // Under five short letters on the line there is no x-height.
      {L"tne", "", -1, 1, false, {}, L"tne"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    auto at = [&](int32_t i) -> OcrCharacterRecord& { return list[static_cast<size_t>(i)]; };
    for (const char* h = k.hang; *h; ++h) at(*h).Bounds.top += 6, at(*h).Bounds.bottom += 6;
    if (k.shortOne >= 0) at(k.shortOne).Bounds.top = 106;
    if (k.tallLetter >= 0) {
      at(k.tallLetter).Bounds.top = 100;
      if (k.touching) {
        at(k.tallLetter).Bounds.left -= 2;
        at(k.tallLetter).Bounds.right += 2;
      }
    }
    WordSetChecker checker(1, k.known);
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.text << " / " << k.hang;
  }
  // A 7 under 0.7 of the zone's figure width is a footless 1, with five
  // figures to measure by; one of 0.8 of it stays.
  struct Narrow {
    const wchar_t* text;
    int32_t width;
    const wchar_t* want;
  } narrow[] = {
      {L"some more 2719 3586", 6, L"some more 2119 3586"},
      {L"some more 2719 3586", 8, L"some more 2719 3586"},
      {L"some more 2719 35", 6, L"some more 2719 35"},
  };
  for (const Narrow& k : narrow) {
    ZoneList list(k.text);
    list[9].Bounds.right = list[9].Bounds.left + k.width;
    WordSetChecker checker(1, {});
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.text << " / " << k.width;
  }
  EXPECT_EQ(PagesHelper_FixHeightLookAlikes(nullptr, nullptr, 1), 0);
}

TEST(DigitLetterRules, SmallSReadAsFiveOrDollarBeforeFigures) {
  // Figures are 20 tall on the base line (y 120); `top` sets the first
  // character's top (106: x-height tall), `drop` lowers it.
  struct Case {
    const wchar_t* text;
    int32_t top, drop;
    const wchar_t* want;
  } cases[] = {
      {L"500 text", 106, 0, L"s00 text"},
      {L"$01 text", 106, 0, L"s01 text"},
      {L"row $1", 106, 0, L"row s1"},  // the sign is the word's first, wherever the word stands
      // As tall as the figures, or taller: a 5 or a dollar sign.
      {L"$00 text", 103, 0, L"s00 text"},  // a bold s, 0.85 of the figures
      {L"500 text", 102, 0, L"500 text"},  // 0.9 of them
      {L"500 text", 100, 0, L"500 text"},
      {L"$00 text", 96, 0, L"$00 text"},
      // Hanging below them: an old-style 5.
      {L"500 text", 106, 6, L"500 text"},
      // Raised 3 above their base line: no s, which stands on it (14 tall,
      // so its top is the small letters' own).
      {L"500 text", 106, -3, L"500 text"},
      {L"500 text", 106, -2, L"s00 text"},
      // Letters in the word, or no figure after it.
      {L"5a0 text", 106, 0, L"5a0 text"},
      {L"5 text", 106, 0, L"5 text"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    const size_t at = k.text[0] == L'r' ? 3 : 0;
    list[at].Bounds.top = k.top + k.drop;
    list[at].Bounds.bottom += k.drop;
    WordSetChecker checker(1, {});
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.text << " / " << k.top << " / " << k.drop;
  }
}

TEST(DigitLetterRules, CapitalIReadAsIAtASentencesStart) {
  struct Case {
    const wchar_t* text;
    int32_t guessAt;  // an i offered as I, or -1
    std::set<std::wstring> known;
    const wchar_t* want;
  } cases[] = {
      // A small i after a sentence's end, offered as I, is one.
      {L"end. intestate", 4, {L"Intestate", L"intestate"}, L"end. Intestate"},
      {L"end. intestate", -1, {L"Intestate", L"intestate"}, L"end. intestate"},
      {L"the intestate", 3, {L"Intestate", L"intestate"}, L"the intestate"},
      // Short words are names and abbreviations either way; an unknown word stays.
      {L"end. ibis", 4, {L"Ibis"}, L"end. Ibis"},
      {L"end. is", 4, {L"Is", L"is"}, L"end. is"},
      {L"end. ixqz", 4, {}, L"end. ixqz"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    if (k.guessAt >= 0) list[static_cast<size_t>(k.guessAt)].GuessCode1 = L'I';
    WordSetChecker checker(1, k.known);
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(DigitLetterRules, CapitalIReadAsLBeforeAConsonant) {
  struct Case {
    const wchar_t* text;
    int32_t guessAt;  // an l offered as I (spaces are no characters), or -1
    std::set<std::wstring> known;
    int32_t language;
    const wchar_t* want;
  } cases[] = {
      // Offered as I, or known with it, anywhere in a line; in quotes too.
      {L"2 lmpeller blade", 1, {}, 1, L"2 Impeller blade"},
      {L"the lnspection", -1, {L"Inspection"}, 1, L"the Inspection"},
      {L"(lmpeller) 4", 1, {}, 1, L"(Impeller) 4"},
      // Neither offered nor known; l before a vowel or y; short words;
      // a capital inside; another language.
      {L"2 lmpeller blade", -1, {}, 1, L"2 lmpeller blade"},
      {L"a lemon lying", 1, {L"Iemon"}, 1, L"a lemon lying"},
      {L"5 lbs", 1, {L"Ibs"}, 1, L"5 lbs"},
      {L"a lmPeller", 1, {}, 1, L"a lmPeller"},
      {L"je lstivy", 2, {L"Istivy"}, 3, L"je lstivy"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    if (k.guessAt >= 0) list[static_cast<size_t>(k.guessAt)].GuessCode1 = L'I';
    WordSetChecker checker(k.language, k.known);
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, k.language);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(DigitLetterRules, CapitalIReadAsLAfterACapital) {
  // Every l is offered I unless the case says otherwise.
  struct Case {
    const wchar_t* text;
    std::set<std::wstring> known;
    int32_t language;
    const wchar_t* want;
    bool offered = true;
  } cases[] = {
      // The rest with the I known, the word not; figures after it, quotes.
      {L"1. Eltem01", {L"Item"}, 1, L"1. EItem01"},
      {L"the Xlnput field", {L"Input"}, 1, L"the XInput field"},
      {L"(Eltem)", {L"Item"}, 1, L"(EItem)"},
      // A known word stays; so does one whose rest is unknown with the I.
      {L"Elmwood here", {L"Elmwood", L"Imwood"}, 1, L"Elmwood here"},
      {L"Elmwood", {}, 1, L"Elmwood"},
      {L"Wlnter", {L"Inter", L"Winter"}, 1, L"Wlnter"},
      // Not offered I: a name the checker lacks ("Alcon", "Aldea").
      {L"the Alcon lens", {L"Icon"}, 1, L"the Alcon lens", false},
      {L"Aldea", {L"Idea"}, 1, L"Aldea", false},
      // l before a vowel; too short; a small first letter; a capital
      // later; another language.
      {L"Clean", {L"Iean"}, 1, L"Clean"},
      {L"Eltm", {L"Itm"}, 1, L"Eltm"},
      {L"eltem", {L"Item"}, 1, L"eltem"},
      {L"EltEm", {L"ItEm"}, 1, L"EltEm"},
      {L"Eltem", {L"Item"}, 3, L"Eltem"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    if (k.offered)
      for (uint32_t i = 0; i < list.record.Count; ++i)
        if (list[i].Code == L'l') list[i].GuessCode1 = L'I';
    WordSetChecker checker(k.language, k.known);
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, k.language);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(DigitLetterRules, ItalicBReadAsH) {
  struct Case {
    const wchar_t* text;
    std::set<std::wstring> known;
    const wchar_t* want;
  } cases[] = {
      // The fewest h made b that give a known word.
      {L"latte hubhled.", {L"bubbled", L"hubbled"}, L"latte hubbled."},
      {L"latte hubhled.", {L"bubbled"}, L"latte bubbled."},
      {L"the fumhles", {L"fumbles"}, L"the fumbles"},
      // A known word stays, and so does one no change makes known.
      {L"the hunch", {L"hunch", L"bunch"}, L"the hunch"},
      {L"the hunch", {}, L"the hunch"},
      // Two readings as near: none is chosen.
      {L"the ahhey", {L"abhey", L"ahbey"}, L"the ahhey"},
      // Capitals, figures, short words and more than three h stay.
      {L"the Hahhit", {L"Habbit"}, L"the Hahhit"},
      {L"the h0hs", {L"b0bs"}, L"the h0hs"},
      {L"the hoh", {L"bob"}, L"the hoh"},
      {L"the hhhhs", {L"bbbbs"}, L"the hhhhs"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    WordSetChecker checker(1, k.known);
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(DigitLetterRules, StopBrokenOffATwoRejoinsIt) {
  // The stop follows the word's first figure (index 2 of "x 2.5", spaces
  // being no characters); boxes on
  // the base line y 120, the figure at x 32-42.
  struct Case {
    const wchar_t* text;
    int32_t left, width, height;  // the stop's box
    const wchar_t* want;
  } cases[] = {
      {L"x 2.5", 39, 9, 6, L"x 25"},    // starts inside the 2, flat: its broken base
      {L"x z.o", 39, 9, 6, L"x zo"},    // the 2 read z
      {L"x 2.5", 39, 6, 6, L"x 2.5"},   // as tall as wide: a stop
      {L"x 2.5", 44, 9, 6, L"x 2.5"},   // beside the 2: a decimal point
      {L"x 6.5", 39, 9, 6, L"x 6.5"},   // after another figure
      {L"x 2. y", 39, 9, 6, L"x 2. y"}, // ending the word
      {L"x l.ea", 39, 9, 6, L"x Lea"},  // an L's foot broken off a word's first letter
      {L"x l.5", 39, 9, 6, L"x l.5"},   // an l before no letter keeps its stop
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    OcrCharacterRecord& stop = list[2];
    stop.Bounds = {k.left, 120 - k.height, k.left + k.width, 120};
    const int32_t removed = PagesHelper_DropGlyphDebris(&list.record);
    EXPECT_EQ(list.Text(), k.want) << k.text << " " << k.width << "x" << k.height;
    if (removed) EXPECT_EQ(list[1].Bounds.right, 48);  // the piece's box joins the figure's
  }
  EXPECT_EQ(PagesHelper_DropGlyphDebris(nullptr), 0);
}

TEST(DigitLetterRules, ALineOfOneThinTallLetterIsATableRulesPiece) {
  // LibreOffice's 200 dpi table pages: a cell's inner border between two
  // rows, 2 wide and 35 tall, read "N" or "l" on a line of its own. Lines
  // end after the characters at the given indices.
  struct Case {
    const wchar_t* text;
    std::vector<uint32_t> lineEnds;
    uint32_t piece;
    int32_t width, height;
    const wchar_t* want;
  } cases[] = {
      {L"cell1 N cell2", {4, 5}, 5, 2, 35, L"cell1 cell2"},
      {L"cell1 l cell2", {4, 5}, 5, 2, 35, L"cell1 cell2"},
      {L"N cell2", {0}, 0, 2, 35, L"cell2"},        // the zone's first line
      {L"cell1 N", {4}, 5, 2, 35, L"cell1"},        // its last
      {L"cell1 l cell2", {4, 5}, 5, 4, 35, L"cell1 l cell2"},  // a letter's stroke: under ten times
      {L"cell1 N cell2", {5}, 5, 2, 35, L"cell1 N cell2"},     // beside a word on its line
      {L"cell1 1 cell2", {4, 5}, 5, 2, 35, L"cell1 1 cell2"},  // a figure
      {L"N", {}, 0, 2, 35, L"N"},                              // a zone of it alone is left to the zone filters
      // A thin letter at the text's height: litres in a cell, a row's "I".
      {L"cell1 l cell2", {4, 5}, 5, 2, 20, L"cell1 l cell2"},
      {L"cell1 I cell2", {4, 5}, 5, 2, 25, L"cell1 I cell2"},  // under 1.3 times the letters' 20
      {L"cell1 I cell2", {4, 5}, 5, 2, 26, L"cell1 cell2"},
      {L"N 12", {0}, 0, 2, 35, L"N 12"},  // no other letters to measure by
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    for (uint32_t i : k.lineEnds) list[i].Positions |= 1;
    OcrCharacterRecord& piece = list[k.piece];
    piece.Bounds = {piece.Bounds.left, 120 - k.height, piece.Bounds.left + k.width, 120};
    const uint32_t before = list.record.Count;
    const uint32_t flags = list[list.record.Count - 1].Positions;
    const int32_t removed = PagesHelper_DropRulePieces(&list.record);
    EXPECT_EQ(list.Text(), k.want) << k.text << " " << k.width << "x" << k.height;
    EXPECT_EQ(list.record.Count + static_cast<uint32_t>(removed), before);
    EXPECT_EQ(list[list.record.Count - 1].Positions & 8, flags & 8) << k.text;  // the zone's end stays
  }
  EXPECT_EQ(PagesHelper_DropRulePieces(nullptr), 0);

  // Two pieces on lines of their own in a row go, the second's paragraph
  // end passing to the line before them.
  ZoneList two(L"cell1 N l cell2");
  for (uint32_t i : {4u, 5u, 6u}) two[i].Positions |= 1;
  two[6].Positions |= 2;
  for (uint32_t i : {5u, 6u}) two[i].Bounds = {two[i].Bounds.left, 85, two[i].Bounds.left + 2, 120};
  EXPECT_EQ(PagesHelper_DropRulePieces(&two.record), 2);
  EXPECT_EQ(two.Text(), L"cell1 cell2");
  EXPECT_EQ(two[4].Positions & 3, 3u);

  // CJK text: an upright long-vowel mark alone on its line stays.
  ZoneList cjk(L"\x30AB\x30FC\x30C9");
  for (uint32_t i : {0u, 1u}) cjk[i].Positions |= 1;
  cjk[1].Bounds = {cjk[1].Bounds.left, 85, cjk[1].Bounds.left + 2, 120};
  EXPECT_EQ(PagesHelper_DropRulePieces(&cjk.record), 0);
  EXPECT_EQ(cjk.record.Count, 3u);
}

TEST(DigitLetterRules, OldStyleFiguresByWidthAndHeight) {
  // "some more 333 1 3583.84": the 3s at 8, 9, 10 and 15 hang (old-style
  // figures whose 3s hang); the 1 at 11 and the 3 at 12 are shaped per case.
  // Short letters are 14 tall (the x-height), figures 20, on base line 120.
  struct Case {
    int32_t oneWidth, oneTop;  // the 1's width and top
    int32_t threeTop;          // the top of the 3 opening the amount
    bool threesHang;           // the other 3s hang
    const wchar_t* want;
  } cases[] = {
      {10, 106, 100, true, L"some more 333 2 8583.84"},   // a wide short 1: 2; a tall standing 3: 8
      {6, 106, 104, true, L"some more 333 1 $583.84"},    // a narrow 1 stays; a short standing 3 opens the amount: $
      {10, 100, 104, true, L"some more 333 1 $583.84"},   // a 1 taller than the x-height stays
      {10, 106, 100, false, L"some more 333 2 3583.84"},  // 3s that stand are lining: the 3 stays
  };
  for (const Case& k : cases) {
    ZoneList list(L"some more 333 1 3583.84");
    auto at = [&](int32_t i) -> OcrCharacterRecord& { return list[static_cast<size_t>(i)]; };
    for (int32_t i : {8, 9, 10, 15})
      if (k.threesHang) at(i).Bounds.top += 6, at(i).Bounds.bottom += 6;
    // Without hanging 3s the 5 and the 4 hang, so the figures stay old-style.
    if (!k.threesHang)
      for (int32_t i : {13, 18}) at(i).Bounds.top += 6, at(i).Bounds.bottom += 6;
    at(11).Bounds.right = at(11).Bounds.left + k.oneWidth;
    at(11).Bounds.top = k.oneTop;
    at(12).Bounds.top = k.threeTop;
    WordSetChecker checker(1, {});
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.oneWidth << " " << k.oneTop << " " << k.threeTop << " " << k.threesHang;
  }
  // "3583" has no cents: no amount, the 3 stays.
  ZoneList list(L"some more 333 3583");
  for (int32_t i : {8, 9, 10}) list[static_cast<size_t>(i)].Bounds.top += 6, list[static_cast<size_t>(i)].Bounds.bottom += 6;
  list[14].Bounds.top += 6, list[14].Bounds.bottom += 6;
  list[11].Bounds.top = 104;
  WordSetChecker checker(1, {});
  PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
  EXPECT_EQ(list.Text(), L"some more 333 3583");
}

TEST(DigitLetterRules, OldStyleDayBeforeAMonth) {
  // Three words: the day, the month, the year.
  struct Case {
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {
      {L"zo Nov 1993", L"20 Nov 1993"}, {L"ZO Nov 1993,", L"20 Nov 1993,"}, {L"l5 Oct 1968", L"15 Oct 1968"},
      {L"zo November 1993", L"20 November 1993"},
      {L"zo Now 1993", L"zo Now 1993"},   // no month
      {L"zo Nov 93", L"zo Nov 93"},       // no year
      {L"so Nov 1993", L"so Nov 1993"},   // a letter no figure looks like
      {L"oo Nov 1993", L"oo Nov 1993"},   // no day of a month
      {L"loo Nov 1993", L"loo Nov 1993"}, // three characters
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    std::vector<int32_t> starts{0};
    for (uint32_t i = 0; i + 1 < list.record.Count; ++i)
      if (list[i].Positions & 4) starts.push_back(static_cast<int32_t>(i + 1));
    ASSERT_EQ(starts.size(), 3u) << k.text;
    const OcrWordRecord day = list.Word(starts[0], starts[1] - 1), month = list.Word(starts[1], starts[2] - 1),
                        year = list.Word(starts[2], static_cast<int32_t>(list.record.Count) - 1);
    PagesHelper_FixDayBeforeMonth(&list.record, &day, &month, &year);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
  EXPECT_EQ(PagesHelper_FixDayBeforeMonth(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(DigitLetterRules, QuoteOverAFigureRejoinsIt) {
  // "x '77": the quote (index 1) before the figure at x 32-42, at its top.
  struct Case {
    const wchar_t* text;
    int32_t right;  // the quote's right edge; it starts at 26
    const wchar_t* want;
  } cases[] = {
      {L"x '77", 34, L"x 77"},    // over the 7: its bar
      {L"x '77", 31, L"x '77"},   // before it: a quote mark ('77)
      {L"x 'a7", 34, L"x 'a7"},   // before a letter
      {L"x a'7", 34, L"x a'7"},   // after a letter: a word's apostrophe
      {L"x 7'7", 34, L"x 77"},     // between figures
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    const size_t quote = std::wstring(k.text).find(L'\'') - (k.text[1] == L' ' ? 1 : 0);
    list[quote].Bounds = {26, 100, k.right, 108};
    list[quote + 1].Bounds.left = 32, list[quote + 1].Bounds.right = 42;
    PagesHelper_DropGlyphDebris(&list.record);
    EXPECT_EQ(list.Text(), k.want) << k.text << " " << k.right;
  }
}

TEST(DigitLetterRules, FlagCutOffAFigureAfterALetterRejoinsIt) {
  // "row'14": the w ends at x 54, the figure after the mark spans 60-70,
  // y 100-120; the mark's box is given per case.
  struct Case {
    const char* name;
    OcrRect mark;
    int32_t space;  // 1: the mark starts a word of its own
    const wchar_t* want;
  } cases[] = {
      {"a 1's flag tip between w and 1", {53, 106, 58, 112}, 0, L"row14"},
      {"a 7's serif over the 7", {55, 100, 61, 106}, 0, L"row14"},
      {"reaching two into the w", {52, 103, 58, 110}, 0, L"row14"},
      {"three into it", {51, 103, 58, 110}, 0, L"row'14"},
      {"room from the letter", {57, 100, 59, 106}, 0, L"row'14"},
      {"room from the figure", {53, 100, 56, 106}, 0, L"row'14"},
      {"as tall as half the figure and more", {53, 100, 57, 111}, 0, L"row'14"},
      {"more than a third, room from the letter: an apostrophe", {55, 100, 58, 107}, 0, L"row'14"},
      {"below the figure's top", {53, 108, 57, 114}, 0, L"row'14"},
      {"a word of its own", {53, 106, 58, 112}, 1, L"row '14"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(L"row'14");
    list[2].Bounds.left = 44, list[2].Bounds.right = 54;
    list[3].Bounds = k.mark;
    list[3].LeadingSpaces = k.space;
    if (k.space) list[2].Positions |= 4;
    list[4].Bounds.left = 60, list[4].Bounds.right = 70;
    list[5].Bounds.left = 72, list[5].Bounds.right = 82;
    PagesHelper_DropGlyphDebris(&list.record);
    EXPECT_EQ(list.Text(), k.want);
  }
}

TEST(DigitLetterRules, ColonThatLostItsLowerDot) {
  // "some more console' rest": short letters from y 106 to the base line
  // 120 (x-height 14); the mark (index 15) ends the word "console".
  struct Case {
    int32_t top, bottom;  // the mark's box
    const wchar_t* want;
  } cases[] = {
      {106, 112, L"some more console: rest"},  // a dot at the x-height: a colon's
      {100, 107, L"some more console' rest"},  // from above the x-height: an apostrophe
      {113, 120, L"some more console' rest"},  // on the base line: left to the other rules
  };
  for (const Case& k : cases) {
    ZoneList list(L"some more console' rest");
    list[15].Bounds.top = k.top, list[15].Bounds.bottom = k.bottom;
    WordSetChecker checker(1, {});
    PagesHelper_FixHeightLookAlikes(&list.record, &checker, 1);
    EXPECT_EQ(list.Text(), k.want) << k.top;
  }
}

TEST(DigitLetterRules, SevenReadAsQuestionMarkAfterItsWord) {
  // The '?' at index `mark` (of the characters, spaces left out) carries
  // the guesses given; 90 its confidence.
  struct Case {
    const char* name;
    const wchar_t* text;
    size_t mark;
    int32_t g1, c1, g2, c2;
    const wchar_t* want;
  } cases[] = {
      {"a small letter next in the word", L"a?b", 1, L'7', 80, 0, 0, L"a7b"},
      {"a figure next in the word", L"item1?2 next", 5, L'7', 80, 0, 0, L"item172 next"},
      {"the second guess, a figure next", L"gap?8", 3, L'2', 70, L'7', 60, L"gap78"},
      {"the empty first guess slot", L"gap?8", 3, 0, 0, L'7', 60, L"gap78"},
      {"a small letter after a space", L"there? no", 5, L'7', 80, 0, 0, L"there? no"},
      {"a figure after a space", L"2+2? 4", 3, L'7', 80, 0, 0, L"2+2? 4"},
      {"a sentence after it", L"aorta? Fragmenting", 5, L'7', 80, 0, 0, L"aorta? Fragmenting"},
      {"the zone's end", L"Indio?", 5, L'7', 80, 0, 0, L"Indio?"},
      {"a bracket after it", L"word? (x", 4, L'7', 80, 0, 0, L"word? (x"},
      {"a cell's end, a small letter next", L"item?|row", 4, L'7', 80, 0, 0, L"item? row"},
      {"a line's end, a figure next", L"you?|3. Were", 3, L'7', 80, 0, 0, L"you? 3. Were"},
      {"a line's end, a capital next", L"Indio?|Pedometer", 5, L'7', 80, 0, 0, L"Indio? Pedometer"},
      {"numbered words beside it", L"Total6 Total? Row8", 11, L'7', 80, 0, 0, L"Total6 Total7 Row8"},
      {"numbered words of figures", L"ab16 ab1? Row8", 7, L'7', 80, 0, 0, L"ab16 ab17 Row8"},
      {"other numbered words", L"Row6 Total? Row8", 9, L'7', 80, 0, 0, L"Row6 Total? Row8"},
      {"a numbered word after it", L"Total? Total6", 5, L'7', 80, 0, 0, L"Total7 Total6"},
      {"stems as read, a made one first", L"ab?? ab?", 2, L'7', 80, 0, 0, L"ab77 ab?"},
      {"stems as read, a made one last", L"ab? ab??", 5, L'7', 80, 0, 0, L"ab? ab77"},
      {"a question mark offered nothing", L"Why? Who", 3, 0, 0, 0, 0, L"Why? Who"},
      {"offered another figure", L"a?b", 1, L'2', 80, 0, 0, L"a?b"},
      {"a mark of its own", L"word ?b", 4, L'7', 80, 0, 0, L"word ?b"},
      {"a 7's serif read as a quote", L"say'?8", 4, L'7', 80, 0, 0, L"say'78"},
      {"a quote of its own", L"say '?8", 4, L'7', 80, 0, 0, L"say '?8"},
      {"two of them, a capital next", L"word?? Next", 4, L'7', 80, 0, 0, L"word77 Next"},
      {"opening the line", L"?7 x", 0, L'7', 80, 0, 0, L"?7 x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // '|' ends a line (a cell's or a column's) after the mark.
    std::wstring text(k.text);
    const size_t bar = text.find(L'|');
    if (bar != std::wstring::npos) text[bar] = L' ';
    ZoneList list(text);
    if (bar != std::wstring::npos) list[k.mark].Positions |= 1;
    ASSERT_EQ(list[k.mark].Code, L'?');
    // Every mark carries the guesses (one mark a case but for "word??").
    for (uint32_t i = 0; i < list.record.Count; ++i)
      if (list[i].Code == L'?') Guess(list[i], k.g1, k.c1, k.g2, k.c2);
    const bool changes = text != k.want;
    int32_t differing = 0;
    for (size_t i = 0; i < text.size() && i < std::wcslen(k.want); ++i) differing += text[i] != k.want[i];
    EXPECT_EQ(PagesHelper_FixSevenReadAsQuestion(&list.record), differing);
    EXPECT_EQ(list.Text(), k.want);
    if (!changes) continue;
    // The mark stays offered, at the 7's confidence; the 7 takes its own.
    const OcrCharacterRecord& c = list[k.mark];
    const bool first = k.g1 == L'7';
    EXPECT_EQ(c.Confidence, first ? k.c1 : k.c2);
    EXPECT_EQ(first ? c.GuessCode1 : c.GuessCode2, L'?');
    EXPECT_EQ(first ? c.GuessConfidence1 : c.GuessConfidence2, 90);
  }
  EXPECT_EQ(PagesHelper_FixSevenReadAsQuestion(nullptr), 0);
}

namespace {

// A page of zones apart by '/'; '!' opens a zone the page rule does not
// take. `read` makes one zone's characters of its text.
struct ZonedPage {
  template <class Read>
  ZonedPage(const wchar_t* text, Read read) {
    std::vector<bool> taken;
    const std::wstring all(text);
    for (size_t from = 0; from <= all.size();) {
      size_t to = all.find(L'/', from);
      if (to == std::wstring::npos) to = all.size();
      std::wstring zone = all.substr(from, to - from);
      taken.push_back(zone.empty() || zone[0] != L'!');
      if (!taken.back()) zone.erase(0, 1);
      lists.push_back(read(zone));
      from = to + 1;
    }
    take.reset(new bool[lists.size()]);
    for (size_t z = 0; z < lists.size(); ++z) zones.push_back(lists[z]->record), take[z] = taken[z];
    page = {sizeof(OcrPageCharactersRecord), zones.data(), static_cast<uint32_t>(zones.size())};
  }
  std::wstring Text() const {
    std::wstring got;
    for (size_t z = 0; z < lists.size(); ++z) got += (z ? L"/" : L"") + lists[z]->Text();
    return got;
  }
  std::vector<std::unique_ptr<ZoneList>> lists;
  std::vector<OcrZoneCharactersRecord> zones;
  std::unique_ptr<bool[]> take;
  OcrPageCharactersRecord page{};
};

}  // namespace

TEST(DigitLetterRules, SevenReadAsQuestionMarkBesideANumberedWordOfAnotherZone) {
  // Zones apart by '/'; '!' opens a zone the page rule does not take. Every
  // mark is offered 7 at 80.
  struct Case {
    const char* name;
    const wchar_t* zones;
    const wchar_t* want;
    int32_t changed;
  } cases[] = {
      {"a line of its own", L"filler6/filler? some/filler8", L"filler6/filler7 some/filler8", 1},
      {"a cell of its own", L"Row6/Row?/Row8", L"Row6/Row7/Row8", 1},
      {"numbered words of figures", L"ab16/ab1?", L"ab16/ab17", 1},
      {"a capital next", L"late0/late? Next/late8", L"late0/late7 Next/late8", 1},
      {"two of them", L"ab16/ab?? x/ab18", L"ab16/ab77 x/ab18", 2},
      {"ending its cell, one sibling", L"Row6/Row?", L"Row6/Row7", 1},
      // A question's word beside a numbered word of the page.
      {"one sibling, mid-line", L"late0/late? Next", L"late0/late? Next", 0},
      {"one sibling twice", L"late0 late0/late? Next", L"late0 late0/late? Next", 0},
      {"more figures than the word's", L"IPv4 here/Do you use IPv6? x/IPv8", L"IPv4 here/Do you use IPv6? x/IPv8", 0},
      {"more figures, ending its line", L"IPv4 here/Do you use IPv6?", L"IPv4 here/Do you use IPv6?", 0},
      {"fewer figures than the sibling's", L"iPhone12/Which iPhone? Now/iPhone13", L"iPhone12/Which iPhone? Now/iPhone13", 0},
      {"another case", L"Sheet1/Which sheet?/Sheet2", L"Sheet1/Which sheet?/Sheet2", 0},
      {"the word's own evidence is the zone pass's", L"ab6/ab?? x/ab8", L"ab6/ab?? x/ab8", 0},
      {"other numbered words", L"Row6/Total?/Row8", L"Row6/Total?/Row8", 0},
      {"no numbered word", L"you?/Why? Who", L"you?/Why? Who", 0},
      {"a mark of its own", L"word6/word ?", L"word6/word ?", 0},
      {"the sibling's zone not taken", L"!filler6/filler?", L"filler6/filler?", 0},
      {"the mark's zone not taken", L"filler6/!filler?", L"filler6/filler?", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZonedPage zoned(k.zones, [](const std::wstring& zone) {
      auto list = std::make_unique<ZoneList>(zone);
      for (uint32_t i = 0; i < list->record.Count; ++i)
        if ((*list)[i].Code == L'?') Guess((*list)[i], L'7', 80);
      return list;
    });
    EXPECT_EQ(PagesHelper_FixSevenReadAsQuestionOnPage(&zoned.page, zoned.take.get()), k.changed);
    EXPECT_EQ(zoned.Text(), k.want);
  }
  // With no filter every zone counts.
  ZoneList sibling(L"item3"), mark(L"item?");
  Guess(mark[4], L'1', 85, L'7', 80);
  OcrZoneCharactersRecord both[] = {sibling.record, mark.record};
  OcrPageCharactersRecord page{sizeof(OcrPageCharactersRecord), both, 2};
  EXPECT_EQ(PagesHelper_FixSevenReadAsQuestionOnPage(&page, nullptr), 1);
  EXPECT_EQ(mark.Text(), L"item7");
  EXPECT_EQ(mark[4].Confidence, 80);
  EXPECT_EQ(mark[4].GuessCode2, L'?');
  EXPECT_EQ(PagesHelper_FixSevenReadAsQuestionOnPage(nullptr, nullptr), 0);
}

TEST(DigitLetterRules, ClosingStrokesBesideNumberedWordsOfOtherZones) {
  // Zones apart by '/'; '!' opens a zone the rule does not take; '~' after
  // an l offers it 1, '^' I, '*' i. The zones' checker knows "Model" and
  // "item".
  struct Case {
    const char* name;
    const wchar_t* zones;
    const wchar_t* want;
    int32_t changed;
  } cases[] = {
      {"a cell of its own", L"item0/iteml~/item2", L"item0/item1/item2", 1},
      {"before a mark", L"item0/iteml~./item2", L"item0/item1./item2", 1},
      {"offered a stroke alone", L"item0/iteml^/item2", L"item0/item1/item2", 1},
      {"two strokes, two figures", L"item10/iteml~l~/item12", L"item10/item11/item12", 2},
      {"one sibling", L"item0/iteml~", L"item0/iteml", 0},
      {"one sibling twice", L"item0 item0/iteml~", L"item0 item0/iteml", 0},
      {"the siblings' figures fewer", L"item10/iteml~/item12", L"item10/iteml/item12", 0},
      {"not offered 1", L"item0/iteml/item2", L"item0/iteml/item2", 0},
      {"another case", L"Item0/iteml~/Item2", L"Item0/iteml/Item2", 0},
      {"two letters", L"ab0/abl~/ab2", L"ab0/abl/ab2", 0},
      {"figures before", L"r01hote0/r01hotel~/r01hote2", L"r01hote0/r01hotel/r01hote2", 0},
      {"other numbered words", L"Row0/cell~/Row2", L"Row0/cell/Row2", 0},
      {"the sibling's zone not taken", L"!item0/iteml~/item2", L"item0/iteml/item2", 0},
      {"the stroke's zone not taken", L"item0/!iteml~/item2", L"item0/iteml/item2", 0},
      {"offered a small i", L"item0/iteml*/item2", L"item0/item1/item2", 1},
      {"figures then l", L"item0/item0l~/item2", L"item0/item0l/item2", 0},
      {"three letters", L"abc0/abcl~/abc2", L"abc0/abc1/abc2", 1},
      {"a word the checker knows", L"Mode1/Model~/Mode2", L"Mode1/Model/Mode2", 0},
      {"a word the checker knows before a mark", L"Mode1/Model~./Mode2", L"Mode1/Model./Mode2", 0},
  };
  WordSetChecker checker(1, {L"Model", L"item"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZonedPage zoned(k.zones, [](const std::wstring& zone) {
      std::wstring plain;
      std::vector<std::pair<size_t, wchar_t>> offered;
      for (wchar_t ch : zone)
        if (ch == L'~' || ch == L'^' || ch == L'*')
          offered.push_back({plain.size() - 1, ch == L'~' ? L'1' : ch == L'^' ? L'I' : L'i'});
        else plain += ch;
      auto list = std::make_unique<ZoneList>(plain);
      for (const auto& o : offered) Guess((*list)[static_cast<uint32_t>(o.first)], o.second, 80);
      return list;
    });
    std::vector<vkspellchecker::ISpellChecker*> checkers(zoned.lists.size(), &checker);
    std::vector<int32_t> languages(zoned.lists.size(), 1);
    EXPECT_EQ(PagesHelper_FixClosingStrokesOnPage(&zoned.page, zoned.take.get(), checkers.data(), languages.data()),
              k.changed);
    EXPECT_EQ(zoned.Text(), k.want);
  }
  EXPECT_EQ(PagesHelper_FixClosingStrokesOnPage(nullptr, nullptr), 0);
}

TEST(DigitLetterRules, WideStrokeInsideLettersOfAZoneOfItsOwn) {
  // Zones apart by '/' ('!' opens one the rule does not take); l's 4 wide,
  // offered i and I, other characters 14; '^' makes a stroke 11 wide, '#'
  // 12 wide and 24 tall (a heading's), '*' marks a zone with no checker.
  // "help" is the word.
  struct Case {
    const char* name;
    const wchar_t* zones;
    const wchar_t* want;
    int32_t changed;
  } cases[] = {
      {"a code zoned alone", L"q^lend/hello allow", L"q1end/hello allow", 1},
      {"two of them", L"q^lend/tr^lend/hello", L"q1end/tr1end/hello", 2},
      {"a plain stroke", L"qlend/hello allow", L"qlend/hello allow", 0},
      {"no l between letters on the page", L"q^lend/fowl", L"q^lend/fowl", 0},
      {"the page's l's in a zone not taken", L"q^lend/!hello", L"q^lend/hello", 0},
      {"the stroke's zone not taken", L"!q^lend/hello", L"q^lend/hello", 0},
      {"a word as read", L"he^lp/hello", L"he^lp/hello", 0},
      {"a taller stroke", L"q#lend/hello", L"q#lend/hello", 0},
      {"a line with l's of its own: the zone's pass", L"q^lend hello/hello", L"q^lend hello/hello", 0},
      {"no checker", L"*q^lend/hello", L"q^lend/hello", 0},
  };
  WordSetChecker checker(1, {L"help"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<bool> checked;
    ZonedPage zoned(k.zones, [&](const std::wstring& zone) {
      std::wstring plain;
      std::vector<std::pair<size_t, wchar_t>> marked;
      checked.push_back(zone.empty() || zone[0] != L'*');
      for (wchar_t ch : zone)
        if (ch == L'^' || ch == L'#') marked.push_back({plain.size(), ch});
        else if (ch != L'*') plain += ch;
      auto list = std::make_unique<ZoneList>(plain);
      for (uint32_t i = 0; i < list->record.Count; ++i) {
        OcrCharacterRecord& c = (*list)[i];
        c.Bounds.right = c.Bounds.left + (c.Code == L'l' ? 4 : 14);
        if (c.Code == L'l') Guess(c, L'i', 84, L'I', 83);
      }
      for (const auto& m : marked) {
        OcrCharacterRecord& c = (*list)[static_cast<uint32_t>(m.first)];
        c.Bounds.right = c.Bounds.left + (m.second == L'#' ? 12 : 11);
        if (m.second == L'#') c.Bounds.top = c.Bounds.bottom - 24;
      }
      return list;
    });
    std::vector<vkspellchecker::ISpellChecker*> checkers;
    for (bool with : checked) checkers.push_back(with ? &checker : nullptr);
    std::vector<int32_t> languages(zoned.lists.size(), 1);
    EXPECT_EQ(PagesHelper_FixWideStrokesInsideLettersOnPage(&zoned.page, zoned.take.get(), checkers.data(),
                                                            languages.data()),
              k.changed);
    std::wstring want;
    for (wchar_t ch : std::wstring(k.want))
      if (ch != L'^' && ch != L'#') want += ch;
    EXPECT_EQ(zoned.Text(), want);
  }
  EXPECT_EQ(PagesHelper_FixWideStrokesInsideLettersOnPage(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(DigitLetterRules, ClosingStrokeTradesConfidenceWithItsGuess) {
  // The l read at 60 with its guesses; the 1 made of it and the slots after.
  struct Case {
    const char* name;
    int32_t g1, c1, g2, c2;
    int32_t confidence, w1, wc1, w2, wc2;
  } cases[] = {
      {"1 first", L'1', 80, 0, 0, 80, L'l', 60, 0, 0},
      {"1 second", L'i', 70, L'1', 80, 80, L'i', 70, L'l', 60},
      {"i alone, a slot free", L'i', 70, 0, 0, 60, L'i', 70, L'l', 60},
      {"i and I, no slot free", L'i', 70, L'I', 65, 70, L'l', 60, L'I', 65},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList a(L"item0"), b(L"iteml"), d(L"item2");
    OcrCharacterRecord& l = b[4];
    l.Confidence = 60;
    Guess(l, k.g1, k.c1, k.g2, k.c2);
    OcrZoneCharactersRecord zones[] = {a.record, b.record, d.record};
    OcrPageCharactersRecord page{sizeof(OcrPageCharactersRecord), zones, 3};
    ASSERT_EQ(PagesHelper_FixClosingStrokesOnPage(&page, nullptr), 1);
    EXPECT_EQ(l.Code, L'1');
    EXPECT_EQ(l.Confidence, k.confidence);
    EXPECT_EQ(l.GuessCode1, k.w1);
    EXPECT_EQ(l.GuessConfidence1, k.wc1);
    EXPECT_EQ(l.GuessCode2, k.w2);
    EXPECT_EQ(l.GuessConfidence2, k.wc2);
  }
}

TEST(DigitLetterRules, FiveReadAsSBesideAWordsFigures) {
  // Figures 20 tall from y 100; small letters 14 tall on the same line.
  struct Case {
    const char* name;
    const wchar_t* text;
    int32_t sTop, sHeight;  // the s's box
    const wchar_t* want;
  } cases[] = {
      {"before the figures", L"words0", 100, 20, L"word50"},
      {"between figures", L"word2s4", 100, 20, L"word254"},
      {"after the last figure", L"tagged3s", 101, 19, L"tagged35"},
      {"a small s", L"words0", 106, 14, L"words0"},
      {"tall but low", L"words0", 104, 20, L"words0"},
      {"letters after it", L"item2sa", 100, 20, L"item2sa"},
      {"no letter opens the word", L"s11", 100, 20, L"s11"},
      {"no figure beside it", L"isles", 100, 20, L"isles"},
      {"a capital after small letters", L"wordS0", 100, 20, L"word50"},
      {"a capital after a capital", L"macOS12", 100, 20, L"macOS12"},
      {"a small s after a capital", L"Ps4", 100, 20, L"Ps4"},
      {"a small s after capitals", L"GPs2", 100, 20, L"GPs2"},
      {"a small s after a capital and a small letter", L"Pas4", 100, 20, L"Pa54"},
      {"a figure among the letters", L"ab3cs4", 100, 20, L"ab3cs4"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(k.text);
    const size_t at = std::wstring(k.text).find_last_of(L"sS");
    list[at].Bounds.top = k.sTop, list[at].Bounds.bottom = k.sTop + k.sHeight;
    const bool changes = std::wstring(k.text) != k.want;
    EXPECT_EQ(PagesHelper_FixTallSBesideFigures(&list.record), changes ? 1 : 0);
    EXPECT_EQ(list.Text(), k.want);
  }
  EXPECT_EQ(PagesHelper_FixTallSBesideFigures(nullptr), 0);
}

TEST(DigitLetterRules, TallSThenSevenAsThePassRunsThem) {
  // An s as tall as a figure and marks offered as 7: the 7s the second
  // rule makes do not turn the s into a 5 ("know577").
  struct Case {
    const char* name;
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {
      {"a question", L"Who knows? maybe", L"Who knows? maybe"},
      {"two figures", L"knows??", L"knows77"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(k.text);
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      if (list[i].Code == L's') list[i].Bounds.top = 100, list[i].Bounds.bottom = 120;
      if (list[i].Code == L'?') Guess(list[i], L'7', 80);
    }
    PagesHelper_FixTallSBesideFigures(&list.record);
    PagesHelper_FixSevenReadAsQuestion(&list.record);
    EXPECT_EQ(list.Text(), k.want);
  }
}
