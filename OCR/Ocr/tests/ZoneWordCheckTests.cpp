// Reading order, the noise tests of a zone's words and the dictionary score.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "WordSetChecker.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"
#include "vkspellchecker.h"

using namespace vkocr;

namespace {

// Characters of space-separated words laid out in one line; each word's
// characters share the word's confidence.
CharacterList Words(const std::wstring& text, std::vector<int32_t> confidences = {}) {
  CharacterList list;
  int32_t x = 10;
  size_t word = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ') {
      // A space makes no character. It sets bit 4, the word end, on the character before it, so
      // the text must not begin with a space: back() would then have no element.
      list.characters.back().Positions |= 4;
      ++word;
      x += 20;
      continue;
    }
    OcrCharacterRecord c = MakeCharacter(text[i], x, 100, x + 20, 140, 0, 0x20, 12);
    c.WordIsCertain = 1;
    // Words past the end of the confidences list keep the confidence that MakeCharacter gave them.
    if (word < confidences.size()) c.Confidence = confidences[word];
    list.characters.push_back(c);
    x += 22;
  }
  // No space follows the last word, so its end bit 4 is set here, together with bit 1.
  if (!list.characters.empty()) list.characters.back().Positions |= 5;
  return list;
}

}  // namespace

TEST(ZoneWordChecks, ReadingOrderRunsOnOneBaseline) {
  const struct {
    int32_t drop;     // second character's baseline below the first's
    uint32_t flags;
    const char* order;
  } cases[] = {
      {4, 0x200, "ab"},   // one run: by left
      {5, 0x200, "ba"},   // two runs, downward: the higher first
      {5, 0, "ab"},       // two runs, upward
      {4, 0x600, "ba"},   // one run, right to left
  };
  for (const auto& k : cases) {
    OcrCharacterRecord a = MakeCharacter('a', 10, 100 + k.drop, 20, 130 + k.drop);
    OcrCharacterRecord b = MakeCharacter('b', 30, 100, 40, 130);
    // With equal Base values, drop is the only difference in height between the two characters.
    a.Base = b.Base = 24;
    // The items start as b, a, so a sort that does nothing fails the cases expecting "ab".
    OcrCharacterRecord* items[] = {&b, &a};
    ASSERT_EQ(PagesHelper_SortReadingOrder(items, 2, k.flags), 1);
    const std::string got = {static_cast<char>(items[0]->Code), static_cast<char>(items[1]->Code)};
    EXPECT_EQ(got, k.order) << k.drop << " " << k.flags;
  }
}

TEST(ZoneWordChecks, NoiseZones) {
  OcrTestPage page(1600, 1200);
  // The third text has 19 letters in 4 words: 19 - 2 x 4 = 11 is above 5, so the count does not
  // make it noise; its words each repeat one letter.
  const struct {
    const wchar_t* text;
    bool checked;
    int32_t verdict;
  } cases[] = {
      {L"a b cd", false, 1},           // 4 - 2 x 3 <= 5
      {L"ab cdefg hijkl", false, 0},   // 12 - 2 = 10: varied words decide
      {L"aaaaa bbbbb ccccc dddd", false, 1},
      {L"%$# &*( ab", true, 1},        // two symbolic words of three
      {L"word in text", true, 0},
  };
  for (const auto& k : cases) {
    CharacterList list = Words(k.text);
    OcrZoneCharactersRecord zone = *&list;
    OcrPageCharactersRecord results = {16, &zone, 1};
    // Starting at -1 catches a call that answers 1 without writing a verdict.
    int32_t verdict = -1;
    ASSERT_EQ(k.checked ? PagesHelper_IsNoiseZoneChecked(page.page, &results, 0, &verdict)
                        : PagesHelper_IsNoiseZone(page.page, &results, 0, &verdict),
              1);
    EXPECT_EQ(verdict, k.verdict);
  }
  OcrZoneCharactersRecord empty = {16, nullptr, 0};
  OcrPageCharactersRecord results = {16, &empty, 1};
  // A zone without characters succeeds but leaves the verdict as it was, so the 7 must survive.
  int32_t verdict = 7;
  ASSERT_EQ(PagesHelper_IsNoiseZone(page.page, &results, 0, &verdict), 1);
  EXPECT_EQ(verdict, 7);
  EXPECT_EQ(PagesHelper_IsNoiseZone(page.page, &results, 0, nullptr), 1);
  // Index 3 lies outside the single zone of results.
  EXPECT_EQ(PagesHelper_IsNoiseZone(page.page, &results, 3, &verdict), -13);
}

TEST(ZoneWordChecks, DictionaryScore) {
  OcrTestPage page(1600, 1200);
  WordSetChecker checker(1, {L"ever", L"word", L"more", L"lake"});
  // "..." has no letters, so it is neither counted nor asked. Its 50 stays out of the mean: (80 +
  // 90 + 70 + 100) / 4 = 85, where all five words would give 78.
  CharacterList list = Words(L"ever word, ... more lake", {80, 90, 50, 70, 100});
  OcrZoneCharactersRecord zone = *&list;
  OcrPageCharactersRecord results = {16, &zone, 1};
  OcrWordScore score = {-1, -1, -1, -1};
  PagesHelper_ScoreWordsWithDictionary(&results, &checker, page.page, &score, 1);
  EXPECT_EQ(score.wordCount, 4);
  EXPECT_EQ(score.meanConfidence, 85);
  EXPECT_EQ(score.percentCorrect, 100);
  EXPECT_EQ(score.score, 96);  // 85 / 4 + 75
  // The comma of "word," is gone before the checker is asked, and the words are asked in text
  // order.
  EXPECT_EQ(checker.asked, (std::vector<std::wstring>{L"ever", L"word", L"more", L"lake"}));
  // Without a checker only the confidences count; without words all is 0.
  PagesHelper_ScoreWordsWithDictionary(&results, nullptr, page.page, &score, 1);
  // The mean of 85 still gives 85 / 4 = 21; the 75 for correct words is missing.
  EXPECT_EQ(score.score, 21);
  CharacterList dots = Words(L"... ,,");
  OcrZoneCharactersRecord dotZone = *&dots;
  OcrPageCharactersRecord dotResults = {16, &dotZone, 1};
  PagesHelper_ScoreWordsWithDictionary(&dotResults, &checker, page.page, &score, 1);
  // The score still holds the previous call's values, so these zeros show that it is written even
  // without words.
  EXPECT_EQ(score.wordCount, 0);
  EXPECT_EQ(score.score, 0);
}
