// The character post-processing pass over hand-built zones.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

#include "CharacterPostProcessing.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrTestEngine.h"
#include "PostProcessWords.h"
#include "RecognitionData.h"

using namespace vkocr;

namespace {

int32_t Pass(ZoneList& list, TableChecker& checker, const Internal::RecognitionData* context = nullptr) {
  return PagesHelper_PostProcessCharactersChecked(context, &list.record, &checker, 1, nullptr, 0);
}

// A started engine whose settings the pass reads through a page.
struct PassContext {
  OcrTestEngine started;
  std::unique_ptr<OcrPage> page{new OcrPage(started.engine)};
  Internal::RecognitionData data;
  PassContext() { data.page = page.get(); }
  void Set(const char* name, int32_t value) {
    EXPECT_EQ(started.engine->GetSettingManager()->SetEnumValue(name, value), 1) << name;
  }
};

}  // namespace

TEST(PostProcessPass, CorrectWordsTakeOnlyTheQuickPath) {
  TableChecker checker({L"the", L"quick", L"brown", L"fox", L"jumps"});
  ZoneList list(L"the quick brown fox jumps");
  const uint32_t count = list.record.Count;
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"the quick brown fox jumps");
  EXPECT_EQ(list.record.Count, count);
  EXPECT_EQ(checker.spells, 0) << "no suggestions asked for";
  EXPECT_EQ(checker.verdicts, 5);
}

TEST(PostProcessPass, APieceTheCheckerKnowsStillJoinsTheRestOfItsWord) {
  // "obj ect": "obj" is a word, so the quick path would take it whole; the
  // cut (5, wider than the inner gaps plus 2) is narrow beside the line's
  // spaces (12).
  TableChecker checker({L"the", L"obj", L"object", L"here"});
  ZoneList list(L"the obj ect here");
  for (uint32_t i = 6; i < list.record.Count; ++i) list[i].Bounds.left -= 7, list[i].Bounds.right -= 7;
  ASSERT_EQ(list[6].Bounds.left - list[5].Bounds.right, 5);
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"the object here");

  // A space as wide as the line's stays.
  ZoneList spaced(L"the obj ect here");
  EXPECT_EQ(Pass(spaced, checker), 1);
  EXPECT_EQ(spaced.Text(), L"the obj ect here");
}

TEST(PostProcessPass, PiecesOfASplitThatTakeTheQuickPathStillCountDown) {
  // "helloWorld bigCat": both words part at a gap of 6 before their capital
  // (inner gaps 2). The pieces "hello" and "World" are words the quick path
  // takes; the gap check still reads the word after them.
  TableChecker checker({L"hello", L"World", L"big", L"Cat"});
  ZoneList list(L"helloWorld bigCat");
  for (const uint32_t from : {5u, 13u})
    for (uint32_t i = from; i < list.record.Count; ++i) list[i].Bounds.left += 4, list[i].Bounds.right += 4;
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"hello World big Cat");
}

TEST(PostProcessPass, DollarSignForAnSBeforeAnAmount) {
  TableChecker checker({});
  ZoneList list(L"S1,234.00");
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"$1,234.00");
  EXPECT_EQ(list[0].GuessCode1, L'S');

  PassContext context;
  context.Set("Recognition.ImageType", 1);
  ZoneList card(L"S1,234.00");
  EXPECT_EQ(Pass(card, checker, &context.data), 1);
  EXPECT_EQ(card.Text(), L"S1,234.00");
}

TEST(PostProcessPass, TwoSlimBoldStrokesAreCapitalIs) {
  TableChecker checker({});
  ZoneList list(L"ll");
  for (int i = 0; i < 2; ++i) {
    list[i].Bounds.right = list[i].Bounds.left + 5;
    list[i].FontStyles |= 1;
    list[i].Confidence = 80;
  }
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"II");
  // Sure strokes stay.
  ZoneList sure(L"ll");
  for (int i = 0; i < 2; ++i) sure[i].Bounds.right = sure[i].Bounds.left + 5, sure[i].Confidence = 97;
  EXPECT_EQ(Pass(sure, checker), 1);
  EXPECT_EQ(sure.Text(), L"ll");
}

TEST(PostProcessPass, HyphenatedCapitalsContinueOnTheNextLine) {
  TableChecker checker({});
  ZoneList list(L"INTER- NAT|0NAL");
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"INTER- NATIONAL");
}

TEST(PostProcessPass, AJoinedWordEndingInAHyphenContinuesOnTheNextLine) {
  // "befo re-" joins (a cut of 5 beside spaces of 12): the joined word is
  // not read again, yet its hyphen carries it on to "NAT|0NAL".
  TableChecker checker({L"the", L"before"});
  ZoneList list(L"the befo re- NAT|0NAL");
  for (uint32_t i = 7; i < list.record.Count; ++i) list[i].Bounds.left -= 7, list[i].Bounds.right -= 7;
  ASSERT_EQ(list[7].Bounds.left - list[6].Bounds.right, 5);
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"the before- NATIONAL");
}

TEST(PostProcessPass, ShortCapitalWords) {
  TableChecker checker({L"All"}, {{L"AII", {L"All"}}});
  ZoneList list(L"XQZ AII");
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"XQZ All");
  // A doubtful three-letter capital word goes on to the checker.
  TableChecker other({}, {{L"XQZ", {L"XYZ"}}});
  ZoneList doubtful(L"XQZ");
  doubtful[1].Confidence = 70;
  EXPECT_EQ(Pass(doubtful, other), 1);
  EXPECT_EQ(doubtful.Text(), L"XYZ");
}

TEST(PostProcessPass, OffsetAfterRemovedCharacters) {
  TableChecker checker({L"Word"});
  ZoneList list(L"\\/\\/ord 1O5O5O");
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"Word 105050");
  EXPECT_EQ(list.record.Count, 10u);
  EXPECT_EQ(list[4].LeadingSpaces, 1);
}

TEST(PostProcessPass, SuggestionsAndTheirLimits) {
  // A suggestion that is the word with a full stop leaves it alone.
  TableChecker checker({L"the"}, {{L"tbe", {L"the"}}});
  ZoneList etc(L"etc");
  EXPECT_EQ(Pass(etc, checker), 1);
  EXPECT_EQ(etc.Text(), L"etc");
  ZoneList word(L"tbe");
  EXPECT_EQ(Pass(word, checker), 1);
  EXPECT_EQ(word.Text(), L"the");
  EXPECT_EQ(word[1].GuessCode1, L'b');
}

TEST(PostProcessPass, InitialEllTriedAsCapitalI) {
  TableChecker checker({L"Iowa"});
  ZoneList list(L"lowa");
  list[0].WordIsCertain = 1;
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"Iowa");
  EXPECT_EQ(list[0].GuessCode1, L'l');
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].WordIsCertain, 0);
}

TEST(PostProcessPass, ClosingOneWithAFlagNumbersAName) {
  // "coll" and "total" are words, "iteml" is none: read above 95 only the
  // last figure's width tells "col1" from "coll"; below, the one-and-ell
  // step spares a clear, full-height flagged one unless read as l it makes
  // a word (a fixed pitch's l spans its cell with its foot: "total").
  TableChecker checker({L"coll", L"filler", L"total"});
  struct Case {
    const wchar_t* word;
    int32_t oneWidth, oneHeight, confidence;
    const wchar_t* read;
  } cases[] = {
      {L"col1", 10, 20, 97, L"col1"},   {L"col1", 12, 20, 97, L"col1"},   {L"col1", 4, 20, 97, L"coll"},
      {L"col1", 4, 20, 94, L"coll"},    {L"col1", 10, 20, 94, L"coll"},   {L"col1", 10, 20, 65, L"coll"},
      {L"tota1", 10, 20, 94, L"total"},  // a fixed pitch's l
      {L"item1", 10, 20, 94, L"item1"},  // no word with an l: a clear flagged one stays
      {L"item1", 10, 20, 65, L"iteml"},  // not clear
      {L"item1", 8, 14, 94, L"iteml"},   // short of the word's tall letters
  };
  for (const Case& k : cases) {
    ZoneList list(k.word);
    OcrCharacterRecord& one = list[std::wcslen(k.word) - 1];
    one.Bounds.right = one.Bounds.left + k.oneWidth;
    one.Bounds.top = one.Bounds.bottom - k.oneHeight;
    one.Confidence = k.confidence;
    EXPECT_EQ(Pass(list, checker), 1);
    EXPECT_EQ(list.Text(), k.read) << k.word << " " << k.oneWidth << " " << k.oneHeight << " " << k.confidence;
  }
  // A figure one read as a dotless i after letters, as wide as a 1 beside
  // the word's plain l's, stays a figure through the pass.
  ZoneList list(L"filleri");
  for (int i : {2, 3}) list[i].Bounds.right = list[i].Bounds.left + 4;
  list[6].Bounds.right = list[6].Bounds.left + 11;
  list[6].GuessCode1 = L'I', list[6].GuessConfidence1 = 80, list[6].Confidence = 94;
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"filler1");
}

TEST(PostProcessPass, FlaggedOneBetweenLettersOfACode) {
  // Codes of letters and figures ("sp1end", "golfb1p"): a clear, full-height
  // one as wide as a flag and foot between letters, narrower than the word's
  // wide letters (10 wide here), stays a figure unless
  // read as l it makes a word; an unclear one or a short one goes to the
  // one-and-ell step as before (a plain stroke's width: the closing-one
  // test above).
  TableChecker checker({L"film", L"filler"});
  struct Case {
    const wchar_t* word;
    size_t at;
    int32_t oneWidth, oneHeight, confidence;
    const wchar_t* read;
  } cases[] = {
      {L"sp1end", 2, 8, 16, 95, L"sp1end"},  {L"golfb1p", 5, 8, 16, 90, L"golfb1p"},
      {L"sp1end", 2, 8, 16, 65, L"splend"},   // not clear
      {L"sp1end", 2, 8, 14, 95, L"splend"},   // short of the word's tall letters
      {L"sp1end", 2, 10, 20, 95, L"splend"},  // as wide as the letters: a fixed pitch
      {L"fi1m", 2, 8, 16, 95, L"film"},       // a word with an l
      {L"fi1ler", 2, 8, 16, 95, L"filler"},
  };
  for (const Case& k : cases) {
    ZoneList list(k.word);
    OcrCharacterRecord& one = list[k.at];
    one.Bounds.right = one.Bounds.left + k.oneWidth;
    one.Bounds.top = one.Bounds.bottom - k.oneHeight;
    one.Confidence = k.confidence;
    EXPECT_EQ(Pass(list, checker), 1);
    EXPECT_EQ(list.Text(), k.read) << k.word << " " << k.oneWidth << " " << k.oneHeight << " " << k.confidence;
  }
  // The kept figure is no speck for a suggestion to drop ("sp1end" is no
  // "spend", "1mm" no "mm").
  TableChecker suggesting({L"spend", L"mm"}, {{L"sp1end", {L"spend"}}, {L"1mm", {L"mm"}}});
  ZoneList size(L"1mm");
  size[0].Bounds.right = size[0].Bounds.left + 10;
  EXPECT_EQ(Pass(size, suggesting), 1);
  EXPECT_EQ(size.Text(), L"1mm");
  for (int32_t confidence : {95, 70}) {
    ZoneList list(L"sp1end");
    list[2].Bounds.right = list[2].Bounds.left + 8;
    list[2].Bounds.top = list[2].Bounds.bottom - 16;
    list[2].Confidence = confidence;
    EXPECT_EQ(Pass(list, suggesting), 1);
    EXPECT_EQ(list.Text(), L"sp1end") << confidence;
  }
}

TEST(PostProcessPass, CheckedEntry) {
  TableChecker checker({});
  EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, nullptr, &checker, 1, nullptr, 0), -13);
  ZoneList list(L"tbe");
  EXPECT_EQ(PagesHelper_PostProcessCharactersChecked(nullptr, &list.record, nullptr, 1, nullptr, 0), 1);
  EXPECT_EQ(list.Text(), L"tbe");
  ZoneList empty;
  EXPECT_EQ(Pass(empty, checker), 1);
}

TEST(PostProcessPass, AccurateModeSendsCorrectWordsThroughTheFullPath) {
  PassContext context;
  context.Set("Recognition.RecognitionModuleTradeoff", 0);
  TableChecker checker({L"some", L"thing", L"something"});
  ZoneList list(L"some thing");
  EXPECT_EQ(Pass(list, checker, &context.data), 1);
  EXPECT_EQ(list.Text(), L"some thing");
  EXPECT_GT(checker.spells, 0) << "the spelling stage ran";
}

TEST(PostProcessPass, ManySuggestionsKeepTheLetterTrialsOut) {
  // Accurate: the trials run without a reference suggestion.
  PassContext context;
  context.Set("Recognition.RecognitionModuleTradeoff", 0);
  for (int32_t count : {9, 10}) {
    std::vector<std::wstring> far;
    for (int32_t i = 0; i < count; ++i) far.push_back(L"abcdef" + std::wstring(1, static_cast<wchar_t>(L'a' + i)));
    // Words of their own: the engine's cache keeps rejected words.
    const std::wstring word = count == 9 ? L"xmxq" : L"xmxz";
    TableChecker checker({}, {{word, far}});
    ZoneList list(word);
    EXPECT_EQ(Pass(list, checker, &context.data), 1);
    EXPECT_EQ(list.Text(), word);
    if (count == 10) {
      EXPECT_EQ(checker.spells, 1) << "only the word itself was spelled";
    } else {
      EXPECT_GT(checker.spells, 1) << "the letter trials spelled their forms";
    }
  }
}

TEST(PostProcessPass, NumbersTakeBackTheirSpacesAndFigures) {
  // "rose 70. 1 % on 1961-o7-zz as said": the spaces inside "70.1%" are 8
  // wide against the line's 12, and old-style figures were read as letters.
  TableChecker checker({L"rose", L"on", L"as", L"said"});
  ZoneList list(L"rose 70. 1 % on 1961-o7-zz as said");
  for (uint32_t i = 7; i < list.record.Count; ++i) list[i].Bounds.left -= 4, list[i].Bounds.right -= 4;
  for (uint32_t i = 8; i < list.record.Count; ++i) list[i].Bounds.left -= 4, list[i].Bounds.right -= 4;
  EXPECT_EQ(Pass(list, checker), 1);
  EXPECT_EQ(list.Text(), L"rose 70.1% on 1961-07-22 as said");
  // Wide spaces stay, and a word keeps its letters.
  ZoneList apart(L"rose 70. 1 % on zoo as said");
  EXPECT_EQ(Pass(apart, checker), 1);
  EXPECT_EQ(apart.Text(), L"rose 70. 1 % on zoo as said");
}
