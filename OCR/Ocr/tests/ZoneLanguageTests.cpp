// Zone language: the score of a trial's words, detection over the started
// dictionaries, and the choice without trials.
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "ZoneCharacterLists.h"
#include "WordSetChecker.h"
#include "ZoneLanguage.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// Words of the text, one character record each, confidence per character.
CharacterList Read(const std::wstring& text, int32_t confidence) {
  CharacterList list;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ') continue;
    const bool end = i + 1 == text.size() || text[i + 1] == L' ';
    list.characters.push_back(MakeCharacter(text[i], int32_t(i) * 10, 0, int32_t(i) * 10 + 8, 20, end ? 4 : 0));
    list.characters.back().Confidence = confidence;
  }
  return list;
}

TEST(ZoneLanguage, ScoreOfTheTrialWords) {
  WordSetChecker english(1, {L"house", L"garden"});
  // "a." and "I" are too short once the stop is dropped; "well-known" is
  // counted but not checked; "house" and "garden" are accepted, "hovse" not.
  CharacterList list = Read(L"a. house, garden well-known hovse I", 80);
  list.characters[3].Confidence = 40;  // the lowest of "house"
  LanguageScore score;
  ASSERT_EQ(RecognitionData_ScoreLanguage(nullptr, &list, &english, &score, 1), 1);
  EXPECT_EQ(score.counted, 4);
  EXPECT_EQ(score.meanConfidence, (40 + 80 + 80 + 80) / 4);
  EXPECT_EQ(score.percentage, 66);  // 2 of 3 checked
  EXPECT_EQ(score.score, 70 / 4 + 66 * 75 / 100);
  EXPECT_EQ(english.asked, (std::vector<std::wstring>{L"house", L"garden", L"hovse"}));
  // Without words the record stays zero.
  CharacterList none;
  ASSERT_EQ(RecognitionData_ScoreLanguage(nullptr, &none, &english, &score, 1), 1);
  EXPECT_EQ(score.score, 0);
}

struct Trials {
  std::vector<int32_t> scores;  // by language
  std::vector<int32_t> tried;
  LanguageTrial Trial() {
    return [this](int32_t language, vkspellchecker::ISpellChecker*, LanguageScore* score) {
      tried.push_back(language);
      score->score = scores[size_t(language)];
    };
  }
};

TEST(ZoneLanguage, DetectionPicksTheBestReadingLanguage) {
  WordSetChecker en(1, {}), fr(3, {}), da(9, {}), stopped(2, {}, false);
  vkspellchecker::ISpellChecker* checkers[] = {&en, &stopped, &fr, &da};
  struct Case {
    std::vector<int32_t> scores;  // for languages 0..9
    int32_t main;
    int32_t expected;
    std::vector<int32_t> tried;
  } cases[] = {
      {{0, 90, 0, 99, 0, 0, 0, 0, 0, 10}, 1, 1, {1}},            // English over 85: no further trial
      {{0, 40, 0, 60, 0, 0, 0, 0, 0, 10}, 1, 3, {1, 3, 9}},      // 60 reaches English's threshold 50
      {{0, 40, 0, 60, 0, 0, 0, 0, 0, 10}, 29, 29, {1, 3, 9}},    // but not Japanese's 70: the main language
      {{0, 60, 0, 60, 0, 0, 0, 0, 0, 60}, 1, 1, {1, 3, 9}},      // equal best: the first dictionary's
  };
  for (const Case& c : cases) {
    Trials trials;
    trials.scores = c.scores;
    int32_t language = -1;
    vkspellchecker::ISpellChecker* chosen = nullptr;
    ASSERT_EQ(RecognitionData_SelectZoneLanguage(checkers, 4, 0, c.main, trials.Trial(), &language, &chosen), 1);
    EXPECT_EQ(language, c.expected) << c.main;
    EXPECT_EQ(trials.tried, c.tried) << c.main;
    if (c.expected == 3) {
      EXPECT_EQ(chosen, &fr);
    }
    if (c.expected == 29) {  // no Japanese dictionary: no checker
      EXPECT_EQ(chosen, nullptr);
    }
  }
}

TEST(ZoneLanguage, NamedLanguagesAndSingleDictionariesNeedNoTrial) {
  WordSetChecker en(1, {}), fr(3, {}), da(9, {});
  vkspellchecker::ISpellChecker* checkers[] = {&en, &fr, &da};
  Trials trials;
  trials.scores.assign(10, 99);
  int32_t language = -1;
  vkspellchecker::ISpellChecker* chosen = nullptr;
  ASSERT_EQ(RecognitionData_SelectZoneLanguage(checkers, 3, 1, 3, trials.Trial(), &language, &chosen), 1);
  EXPECT_EQ(language, 1);
  EXPECT_EQ(chosen, &en);
  ASSERT_EQ(RecognitionData_SelectZoneLanguage(checkers, 1, 0, 3, trials.Trial(), &language, &chosen), 1);
  EXPECT_EQ(language, 3);
  EXPECT_EQ(chosen, nullptr);  // the one dictionary is English
  EXPECT_TRUE(trials.tried.empty());
}

}  // namespace
