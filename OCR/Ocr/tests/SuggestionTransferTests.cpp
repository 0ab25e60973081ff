// Laying suggestions onto characters and the letter trials.
#include <gtest/gtest.h>

#include "CharacterPostProcessing.h"
#include "PostProcessWords.h"

using namespace vkocr;

namespace {

int32_t Apply(ZoneList& list, const wchar_t* suggestion, int32_t* offset, bool split = false,
              const wchar_t* allowed = nullptr) {
  const std::wstring text = list.Text();
  return PagesHelper_ApplySuggestion(nullptr, suggestion, text.c_str(), 0, static_cast<int32_t>(list.record.Count) - 1,
                                     &list.record, offset, split, allowed, -1, false, false, 0);
}

}  // namespace

TEST(SuggestionTransfer, EqualLengthsChangeDoubtfulLetters) {
  ZoneList list(L"lntel");
  int32_t offset = 0;
  EXPECT_EQ(Apply(list, L"Intel", &offset), 1);
  EXPECT_EQ(list.Text(), L"Intel");
  EXPECT_EQ(list[0].GuessCode1, L'l');
  // A sure letter that looks nothing like the suggestion's stays.
  ZoneList sure(L"house");
  for (uint32_t i = 0; i < sure.record.Count; ++i) sure[i].Confidence = 97;
  EXPECT_EQ(Apply(sure, L"horse", &offset), 0);
  EXPECT_EQ(sure.Text(), L"house");
  // A near-certain letter takes a look-alike only when the engine offered it
  // as a guess: "dickies" read at 99 stays, at 90 or with the guess it goes.
  const struct {
    int32_t confidence;
    wchar_t guess;
    const wchar_t* want;
  } looks[] = {{99, 0, L"dickies"}, {90, 0, L"sickies"}, {99, L's', L"sickies"}};
  for (const auto& k : looks) {
    ZoneList word(L"dickies");
    for (uint32_t i = 0; i < word.record.Count; ++i) word[i].Confidence = k.confidence;
    word.ShortBox(0);  // an s-sized box: the case is the confidence alone
    word[0].GuessCode1 = k.guess;
    Apply(word, L"sickies", &offset);
    EXPECT_EQ(word.Text(), k.want) << k.confidence;
  }
  // Allowed letters restrict what may be written.
  ZoneList restricted(L"lntel");
  EXPECT_EQ(Apply(restricted, L"Intel", &offset, false, L"rn"), 0);
  EXPECT_EQ(restricted.Text(), L"lntel");
}

TEST(SuggestionTransfer, SuggestionDifferingOnlyInCaseIsTakenAsIs) {
  ZoneList list(L"sabine");
  int32_t offset = 0;
  EXPECT_EQ(Apply(list, L"Sabine", &offset), 1);
  EXPECT_EQ(list.Text(), L"sabine");
  EXPECT_EQ(list[0].GuessCode1, 0);
  EXPECT_EQ(offset, 0);
}

TEST(SuggestionTransfer, DroppedCharacters) {
  // A doubtful dot inside the word goes; its neighbours stay.
  ZoneList list(L"wor.d");
  list[3].Confidence = 50;
  int32_t offset = 0;
  EXPECT_EQ(Apply(list, L"word", &offset), 1);
  EXPECT_EQ(list.Text(), L"word");
  EXPECT_EQ(offset, -1);
  EXPECT_TRUE(list[3].Positions & 4);
  // A letter of confidence 95 is never dropped.
  ZoneList sure(L"worxd");
  sure[3].Confidence = 95;
  offset = 0;
  EXPECT_EQ(Apply(sure, L"word", &offset), 0);
  EXPECT_EQ(sure.Text(), L"worxd");
  EXPECT_EQ(offset, 0);
  // A final s of confidence 91: accepted, nothing changes.
  ZoneList plural(L"cats");
  plural[3].Confidence = 91;
  EXPECT_EQ(Apply(plural, L"cat", &offset), 1);
  EXPECT_EQ(plural.Text(), L"cats");
  EXPECT_EQ(offset, 0);
}

TEST(SuggestionTransfer, ClearLettersKeepTheReadingTheirBoxesShow) {
  // Words the checker lacks, read clearly (letters 10 wide, small ones 14
  // tall): a suggestion needs a box that fits it. An n as wide as an m, a
  // box wide enough for two letters, a speck or a doubtful letter still
  // take it.
  struct Case {
    const wchar_t* text;
    const wchar_t* suggestion;
    int32_t at;          // the character the case alters, or -1
    int32_t width;       // its width, 0 to leave it
    int32_t height;      // its height, 0 to leave it
    int32_t confidence;  // its confidence
    const wchar_t* want;
  } cases[] = {
      {L"magna", L"magma", -1, 0, 0, 85, L"magna"},  {L"magna", L"magma", 3, 18, 0, 85, L"magma"},
      {L"sed", L"send", -1, 0, 0, 85, L"sed"},       {L"sed", L"send", 1, 20, 0, 85, L"send"},
      {L"xray", L"ray", -1, 0, 0, 85, L"xray"},      {L"xray", L"ray", 0, 0, 5, 85, L"ray"},
      {L"tempor", L"temper", 4, 0, 0, 92, L"tempor"}, {L"tempor", L"temper", 4, 0, 0, 85, L"temper"},
      {L"aliqua", L"siliqua", 0, 13, 0, 85, L"aliqua"}, {L"aliqua", L"siliqua", 0, 13, 0, 75, L"siliqua"},
      {L"rnagma", L"magma", -1, 0, 0, 85, L"magma"},
      // A small letter needs a small box: a figure as tall as the word's
      // ascenders stays ("col0" is no "cole"), and so does a sans face's,
      // 1.2 of its x-height; one of an o's height is mended.
      {L"col0", L"cole", -1, 0, 0, 85, L"col0"},     {L"col0", L"cole", 3, 0, 17, 85, L"col0"},
      {L"col0", L"cole", 3, 0, 14, 85, L"cole"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    for (uint32_t i = 0; i < list.record.Count; ++i) list[i].Confidence = 85;
    if (k.at >= 0) {
      OcrCharacterRecord& c = list[static_cast<size_t>(k.at)];
      if (k.width) c.Bounds.right = c.Bounds.left + k.width;
      if (k.height) c.Bounds.top = c.Bounds.bottom - k.height;
      c.Confidence = k.confidence;
    }
    int32_t offset = 0;
    Apply(list, k.suggestion, &offset);
    EXPECT_EQ(list.Text(), k.want) << k.text << " -> " << k.suggestion << " at " << k.at;
  }
}

// A round letter read clearly beside guesses of its own keeps its reading
// against another round letter the guesses rate far lower or leave out
// (Latin filler's tempor and labore are no temper and labors). A guess
// rated close, a doubtful letter, a letter with no guesses or one that is
// not round still takes the suggestion.
TEST(SuggestionTransfer, ClearRoundLetterKeepsItsReading) {
  struct Case {
    const wchar_t* text;
    const wchar_t* suggestion;
    int32_t at, confidence;
    wchar_t guess1;
    int32_t guess1Confidence;
    wchar_t guess2;
    int32_t guess2Confidence;
    const wchar_t* want;
  } cases[] = {
      {L"tempor", L"temper", 4, 90, L'0', 78, L'e', 76, L"tempor"},
      {L"tempor", L"temper", 4, 89, L'0', 79, L'Q', 78, L"tempor"},
      {L"labore", L"labors", 5, 84, L'o', 72, 0, 0, L"labore"},
      {L"tempor", L"temper", 4, 90, L'0', 78, L'e', 84, L"temper"},
      {L"tempor", L"temper", 4, 76, L'0', 70, L'Q', 68, L"temper"},
      {L"tempor", L"temper", 4, 90, 0, 0, 0, 0, L"temper"},
      {L"hut", L"but", 0, 88, L'k', 70, 0, 0, L"but"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    for (uint32_t i = 0; i < list.record.Count; ++i) list[i].Confidence = 85;
    OcrCharacterRecord& c = list[static_cast<size_t>(k.at)];
    c.Confidence = k.confidence;
    c.GuessCode1 = k.guess1;
    c.GuessConfidence1 = k.guess1Confidence;
    c.GuessCode2 = k.guess2;
    c.GuessConfidence2 = k.guess2Confidence;
    int32_t offset = 0;
    Apply(list, k.suggestion, &offset);
    EXPECT_EQ(list.Text(), k.want) << k.text << " -> " << k.suggestion << " at " << k.confidence << " beside "
                                   << k.guess2Confidence;
  }
}

TEST(SuggestionTransfer, DigitsTurnOnlyIntoLettersTheyLookLike) {
  // Old-style figures read among letters: "8S" (85) is not "AS", "I9SS"
  // (1955) loses no 9; a doubtful 8 for a B and a doubtful 0 for an o still
  // take the suggestion, and so does an 8 the engine offered an A for.
  struct Case {
    const wchar_t* text;
    const wchar_t* suggestion;
    wchar_t guess;  // the first character's guess
    const wchar_t* want;
  } cases[] = {
      {L"8S", L"AS", 0, L"8S"},          {L"I9SS", L"ISS", 0, L"I9SS"}, {L"8ig", L"Big", 0, L"Big"},
      {L"b0ok", L"book", 0, L"book"},    {L"8S", L"AS", L'A', L"AS"},   {L"wor5d", L"word", 0, L"wor5d"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.text);
    for (uint32_t i = 0; i < list.record.Count; ++i) {
      list[i].Confidence = 70;
      if (k.text[i] == L'0') list.ShortBox(i);  // a 0 read for an o has the o's box
    }
    list[0].GuessCode1 = k.guess;
    int32_t offset = 0;
    Apply(list, k.suggestion, &offset);
    EXPECT_EQ(list.Text(), k.want) << k.text;
  }
}

TEST(SuggestionTransfer, SplitAndBreak) {
  // "m" read for "rn": the box is divided between the two letters.
  ZoneList list(L"tum");
  list[2].Bounds.right = list[2].Bounds.left + 22;  // an m's width
  int32_t offset = 3;
  EXPECT_EQ(Apply(list, L"turn", &offset), 1);
  EXPECT_EQ(list.Text(), L"turn");
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(list[2].Bounds.right, list[3].Bounds.left);
  EXPECT_LT(list[2].Bounds.right - list[2].Bounds.left, list[3].Bounds.right - list[3].Bounds.left);
  EXPECT_EQ(list[2].Positions, 0u);
  EXPECT_TRUE(list[3].Positions & 4) << "the word ends on its new last letter";
  EXPECT_EQ(list[2].GuessCode1, L'm');
  // A space in the suggestion breaks the word where the image shows a gap.
  ZoneList joined(L"onthe");
  for (uint32_t i = 2; i < joined.record.Count; ++i) joined[i].Bounds.left += 6, joined[i].Bounds.right += 6;
  EXPECT_EQ(Apply(joined, L"on the", &offset, true), 1);
  EXPECT_EQ(joined.Text(), L"on the");
  EXPECT_TRUE(joined[1].Positions & 4);
  // Letters evenly spaced show no space: "Ericson" does not become "Eric son".
  ZoneList name(L"Ericson");
  EXPECT_EQ(Apply(name, L"Eric son", &offset, true), 0);
  EXPECT_EQ(name.Text(), L"Ericson");
  EXPECT_FALSE(name[3].Positions & 4);
  // With the split flag only a spaced suggestion one longer is taken.
  ZoneList other(L"lntel");
  EXPECT_EQ(Apply(other, L"Intel", &offset, true), 0);
}

TEST(SuggestionTransfer, WordBreakMarks) {
  ZoneList list(L"abc");
  EXPECT_EQ(PagesHelper_MarkWordBreak(&list.record, 1, 1), 1);
  EXPECT_EQ(list[0].Positions, 4u | 1u);
  EXPECT_EQ(list[1].LeadingSpaces, 1);
  EXPECT_EQ(PagesHelper_MarkWordBreak(&list.record, 1, 3), 1);
  EXPECT_EQ(list[1].LeadingSpaces, 1) << "a line and paragraph end adds no space";
  EXPECT_EQ(PagesHelper_MarkWordBreak(&list.record, 2, 0), 1);
  EXPECT_EQ(list[1].Positions, 2u | 4u | 8u);
  EXPECT_EQ(PagesHelper_MarkWordBreak(&list.record, 3, 0), -13);
}

TEST(SuggestionTransfer, WordDistance) {
  struct Case {
    const wchar_t *a, *b;
    int32_t want;
  } cases[] = {{L"kitten", L"sitting", 3}, {L"Word", L"word", 0}, {L"WORD", L"word", 3}, {L"", L"abc", 3},
               {L"same", L"same", 0}};
  for (const Case& c : cases) EXPECT_EQ(PagesHelper_WordDistance(c.a, c.b, nullptr, false, false), c.want) << c.a;
  std::wstring longText(30, L'a');
  EXPECT_EQ(PagesHelper_WordDistance(longText.c_str(), L"b", nullptr, false, false), 0);
  OcrCharacterRecord sure = PostCharacter(L'a', 0, 0, 10, 10, 90);
  EXPECT_EQ(PagesHelper_WordDistance(L"cat", L"bat", &sure, true, false), 2);
  EXPECT_EQ(PagesHelper_WordDistance(L"cat", L"bat", &sure, false, true), 2);
}

TEST(SuggestionTransfer, RTrialSplitsAnM) {
  // "tum" is rejected; "tur" brings the suggestion "turn".
  TableChecker checker({L"turn"}, {{L"tur", {L"turn", L"tour"}}});
  ZoneList list(L"tum");
  list[2].Bounds.right = list[2].Bounds.left + 22;  // an m's width
  std::wstring text = list.Text();
  int32_t offset = 0;
  EXPECT_EQ(PagesHelper_TryLetterPairs(nullptr, &checker, &text[0], 0, 2, &list.record, nullptr, &offset, false, false,
                                       1, nullptr, 3),
            1);
  EXPECT_EQ(list.Text(), L"turn");
  EXPECT_EQ(offset, 1);
  // Without a fitting suggestion the text is restored and nothing changes.
  TableChecker none({}, {});
  ZoneList same(L"tum");
  std::wstring t2 = same.Text();
  offset = 0;
  EXPECT_EQ(PagesHelper_TryLetterPairs(nullptr, &none, &t2[0], 0, 2, &same.record, nullptr, &offset, false, false, 1,
                                       nullptr, 3),
            0);
  EXPECT_EQ(t2, L"tum");
  EXPECT_EQ(same.Text(), L"tum");
}

TEST(SuggestionTransfer, TrialPlaceTakesOnlyPlausibleLetters) {
  // "pilaw" read surely: the v trial's "pilav" brings "pilaf", whose f is no
  // reading of the w; a doubtful w may still take it.
  TableChecker checker({L"pilaf"}, {{L"pilav", {L"pilaf"}}});
  for (int32_t confidence : {96, 70}) {
    ZoneList list(L"pilaw");
    for (uint32_t i = 0; i < list.record.Count; ++i) list[i].Confidence = 99;
    list[4].Confidence = confidence;
    std::wstring text = list.Text();
    int32_t offset = 0;
    PagesHelper_TryVForW(nullptr, &checker, &text[0], 0, 4, &list.record, nullptr, &offset, false, false, 1, nullptr,
                         3);
    EXPECT_EQ(list.Text(), confidence > 94 ? L"pilaw" : L"pilaf") << confidence;
  }
}
