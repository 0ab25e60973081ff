// Marks the engine cut from the figures of a number: rejoined or read as the
// figure.
#include <gtest/gtest.h>

#include <string>

#include "CharacterPostProcessing.h"
#include "PostProcessWords.h"

using namespace vkocr;

TEST(FigurePieces, MarksCutFromFiguresRejoinThem) {
  // Characters laid out 10 wide from x 10, 12 apart (figures and tall
  // letters y 100-120); the mark at index 2 takes the box given, and the
  // character after it starts at `next` (its right edge kept).
  struct Case {
    const char* name;
    const wchar_t* text;
    OcrRect mark;
    int32_t next;
    const wchar_t* want;
  } cases[] = {
      // A 7's left serif after a letter, over the 7 (its box reaching in).
      {"serif over the 7 after a letter", L"db'70", {33, 100, 38, 106}, 36, L"db70"},
      {"two pixels clear of the letter", L"db'70", {34, 100, 38, 106}, 36, L"db70"},
      {"touching the 7 after a letter", L"db'70", {34, 100, 36, 106}, 36, L"db70"},
      {"clear of the 7", L"db'70", {33, 100, 35, 106}, 36, L"db'70"},
      {"over the 7, three pixels clear of the letter", L"db'70", {35, 100, 38, 106}, 36, L"db70"},
      {"touching the 7, three clear of the letter", L"db'70", {35, 100, 36, 106}, 36, L"db'70"},
      {"three pixels into the letter", L"db'70", {29, 100, 38, 106}, 36, L"db'70"},
      {"taller than half the figure", L"db'70", {34, 100, 38, 111}, 36, L"db'70"},
      {"more than a third, touching the 7: an apostrophe", L"db'70", {34, 100, 36, 108}, 36, L"db'70"},
      {"more than a third, over the 7", L"db'70", {34, 100, 38, 108}, 36, L"db70"},
      {"below the figure's top", L"db'70", {34, 108, 38, 114}, 36, L"db'70"},
      {"before a letter", L"db'ab", {34, 100, 38, 106}, 36, L"db'ab"},
      // Between figures touching the figure after it suffices ("1'7").
      {"touching the 7 after a figure", L"41'73", {33, 100, 36, 106}, 36, L"4173"},
      {"touching, more than a third: a prime", L"41'73", {33, 100, 36, 108}, 36, L"41'73"},
      {"over the 7, half its height", L"41'73", {33, 100, 38, 110}, 36, L"4173"},
      {"clear of the 7: a prime", L"41'73", {33, 100, 35, 106}, 36, L"41'73"},
      // A 3's terminal: a stop half inside the figure's box at its foot.
      {"stop inside the 3", L"r1.3", {36, 115, 40, 120}, 36, L"r13"},
      {"stop a pixel before the 3", L"r1.3", {35, 115, 39, 120}, 36, L"r13"},
      {"stop half inside: a decimal point by an italic figure", L"r1.3", {34, 115, 38, 120}, 36, L"r1.3"},
      {"stop under a 7's bar", L"r1.7", {36, 115, 40, 120}, 36, L"r1.7"},
      {"stop clear of the 3: a decimal point", L"r1.3", {31, 115, 35, 120}, 36, L"r1.3"},
      {"stop above the base line", L"r1.3", {35, 112, 39, 117}, 36, L"r1.3"},
      {"stop a third as tall and more", L"r1.3", {35, 112, 39, 120}, 36, L"r1.3"},
      // A serif 1 read "]" before a figure, on the base line.
      {"bracket before a figure", L"dw]1", {34, 100, 44, 120}, 46, L"dw11"},
      {"bracket after a figure", L"d6]2", {34, 100, 44, 120}, 46, L"d612"},
      {"bracket hanging below the base line", L"dw]1", {34, 98, 44, 124}, 46, L"dw]1"},
      {"bracket before a letter", L"dw]a", {34, 100, 44, 120}, 46, L"dw]a"},
      {"bracket that closes one", L"[w]1", {34, 100, 44, 120}, 46, L"[w]1"},
      // A 0 cut into "()" between figures, the halves touching.
      {"halves touching", L"75()8", {34, 100, 44, 120}, 44, L"7508"},
      {"halves touching at the word's end", L"75()", {34, 100, 44, 120}, 44, L"750"},
      {"halves read ( and l", L"75(l8", {34, 100, 44, 120}, 44, L"7508"},
      {"halves apart", L"75()8", {34, 100, 44, 120}, 46, L"75()8"},
      {"halves hanging", L"75()8", {34, 98, 44, 124}, 44, L"75()8"},
      {"after a letter", L"ab()8", {34, 100, 44, 120}, 44, L"ab()8"},
      // A figure's left read "(" over the figure after it, none closing.
      {"left of a 3 over it", L"d2(30", {34, 100, 47, 120}, 46, L"d230"},
      {"touching only", L"d2(30", {34, 100, 46, 120}, 46, L"d2(30"},
      {"a bracket that closes", L"d2(3)", {34, 100, 47, 120}, 46, L"d2(3)"},
      {"taller than the figures", L"d2(30", {34, 96, 47, 123}, 46, L"d2(30"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(k.text);
    list[2].Bounds = k.mark;
    list[3].Bounds.left = k.next;
    const uint32_t before = list.record.Count;
    const int32_t changed = PagesHelper_JoinFigurePieces(&list.record);
    EXPECT_EQ(list.Text(), k.want);
    EXPECT_EQ(changed != 0, std::wstring(k.want) != k.text);
    if (list.record.Count < before && k.want[2] != L'0') {
      // The piece's box joins the figure's, which keeps the word's end.
      EXPECT_EQ(list[2].Bounds.left, std::min(k.mark.left, k.next));
    }
    EXPECT_NE(list[list.record.Count - 1].Positions & kEndOfWord, 0u);
  }
  EXPECT_EQ(PagesHelper_JoinFigurePieces(nullptr), 0);
}

TEST(FigurePieces, SerifBeforeALetterOfferedAsAFigure) {
  // "db'Z01": the Z (index 3, x 36-56) was offered as 7; the serif at its top.
  struct Case {
    const char* name;
    const wchar_t* text;
    int32_t guess1, guess2;
    const wchar_t* want;
  } cases[] = {
      {"offered as 7, figures after it", L"db'Z01", L'7', 0, L"db701"},
      {"7 the second guess", L"db'Z01", L'S', L'7', L"db701"},
      {"a z offered as 7", L"db'z01", L'7', 0, L"db701"},
      {"offered nothing", L"db'Z01", L'S', 0, L"db'Z01"},
      {"no figure after it", L"db'Zab", L'7', 0, L"db'Zab"},
      {"an O offered as 0: a real apostrophe", L"d8'O08", L'0', 0, L"d8'O08"},
      {"a Z offered as 2", L"db'Z01", L'2', 0, L"db'Z01"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZoneList list(k.text);
    list[2].Bounds = {33, 100, 38, 106};
    list[3].Bounds = {36, 100, 56, 120};
    list[3].GuessCode1 = k.guess1, list[3].GuessConfidence1 = 70;
    list[3].GuessCode2 = k.guess2, list[3].GuessConfidence2 = 60;
    PagesHelper_JoinFigurePieces(&list.record);
    EXPECT_EQ(list.Text(), k.want);
    if (std::wstring(k.want) != k.text) {
      // The letter stays among the guesses, in the 7's place.
      const bool first = k.guess1 == L'7';
      EXPECT_EQ(first ? list[2].GuessCode1 : list[2].GuessCode2, k.text[3]);
      EXPECT_EQ(list[2].Confidence, first ? 70 : 60);
    }
  }
}

TEST(FigurePieces, WordStartsAndSpacesKeepMarks) {
  // A mark after a space, or a word ending on it, is punctuation.
  struct Case {
    const wchar_t* text;
    size_t mark;
    const wchar_t* want;
  } cases[] = {
      {L"db '70", 2, L"db '70"},
      {L"41 .3", 2, L"41 .3"},
      {L"dw ]1", 2, L"dw ]1"},
      {L"75 ()8", 2, L"75 ()8"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    OcrCharacterRecord& m = list[k.mark];
    const OcrCharacterRecord& n = list[k.mark + 1];
    m.Bounds = {n.Bounds.left - 2, 100, n.Bounds.left + 2, m.Bounds.bottom};
    if (m.Code == L'.') m.Bounds = {n.Bounds.left + 2, 115, n.Bounds.left + 6, 120};  // inside the 3
    if (m.Code == L'\'') m.Bounds.bottom = 106;
    PagesHelper_JoinFigurePieces(&list.record);
    EXPECT_EQ(list.Text(), k.want);
  }
}

TEST(FigurePieces, PrimesAndApostrophesTouchingAFigureStay) {
  // A mark 8 tall of the figure's 20 at its top, touching it, after a
  // figure or a letter: a prime or an apostrophe, not a piece of a 7 or 1
  // (run as the pipeline does, after the debris rule).
  struct Case {
    const wchar_t* text;
    size_t mark;
  } cases[] = {{L"5'10", 1}, {L"45'30", 2}, {L"Rev'3", 3}, {L"Summer'09", 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(k.text)));
    ZoneList list(k.text);
    const OcrCharacterRecord& n = list[k.mark + 1];
    list[k.mark].Bounds = {n.Bounds.left - 2, 100, n.Bounds.left, 108};
    PagesHelper_DropGlyphDebris(&list.record);
    PagesHelper_JoinFigurePieces(&list.record);
    EXPECT_EQ(list.Text(), k.text);
  }
}
