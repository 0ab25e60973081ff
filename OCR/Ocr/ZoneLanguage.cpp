/*
 * Rates how well a zone's recognized text fits a language and picks the language and spell checker
 * for a zone. Selection takes a language set on the zone first; otherwise, with at least two
 * checkers, detection runs the caller's trial for each started checker and compares the scores. A
 * trial reports through the same LanguageScore record that the scoring function fills from
 * character confidence and accepted words. Language 0 means undecided throughout, and selection
 * then falls back to the main language.
 */
#include "ZoneLanguage.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>

#include "CharacterCalculator.h"
#include "ZonePostProcessing.h"
#include "ZoneWords.h"
#include "vkspellchecker.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Words holding one of these are counted but not spell-checked.
const wchar_t kNotSpelled[] = L"0123456789@\\/;:*&%$#!~+=(){}[]|?<>\"-_'";

// Negative codes must be ruled out before the cast, which would turn them into huge unsigned
// values.
bool Punctuation(int32_t code) { return code >= 0 && IsUnicodePunctuation(static_cast<uint32_t>(code)); }

}  // namespace

// Scores the zone's words after trimming punctuation from both ends. The score is reset first, so
// a failed word build or a zone without words leaves the defaults. Without a checker only
// confidence counts.
int32_t RecognitionData_ScoreLanguage(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                      vkspellchecker::ISpellChecker* checker, LanguageScore* score, int32_t language) {
  if (!score) return VK_ERR_INVALID_PARAMETER;
  *score = LanguageScore();
  OcrZoneWordsRecord words{sizeof(OcrZoneWordsRecord), nullptr, 0};
  int32_t status = PagesHelper_BuildZoneWordsChecked(zone, characters, &words, nullptr, 0, 0);
  if (status != 1) return status;
  if (words.Count == 0) {
    OcrZoneWordList_Free(&words);
    return 1;
  }
  int64_t total = 0;
  int32_t counted = 0, checked = 0, accepted = 0;
  std::wstring text;
  for (uint32_t k = 0; k < words.Count; ++k) {
    int32_t first = words.Words[k].FirstCharacterIndex, last = words.Words[k].LastCharacterIndex;
    while (last >= first && Punctuation(characters->Characters[last].Code)) --last;
    while (first <= last && Punctuation(characters->Characters[first].Code)) ++first;
    // One character or none left after trimming says too little about a language, so the word
    // isn't counted at all.
    if (last - first + 1 <= 1) continue;
    // A word is only as certain as its weakest character: 90, 40 and 95 count as 40.
    int32_t lowest = 1000;
    for (int32_t i = first; i <= last; ++i) lowest = std::min(lowest, characters->Characters[i].Confidence);
    total += lowest;
    ++counted;
    // Short words still count toward confidence but are not spell-checked.
    if (last - first + 1 < 4 || !checker) continue;
    text.clear();
    for (int32_t i = first; i <= last; ++i) text += static_cast<wchar_t>(characters->Characters[i].Code);
    if (text.find_first_of(kNotSpelled) != std::wstring::npos) continue;
    ++checked;
    if (PagesHelper_IsWordCorrect(checker, text.c_str(), language)) ++accepted;
  }
  OcrZoneWordList_Free(&words);
  score->counted = counted;
  score->meanConfidence = counted ? static_cast<int32_t>(total / counted) : 0;
  score->percentage = checked ? accepted * 100 / checked : 0;
  // Spelling carries three quarters of the score. A mean confidence of 80 with 9 of 10 checked
  // words accepted gives 20 + 67 = 87, each part truncated.
  score->score = score->meanConfidence / 4 + score->percentage * 75 / 100;
  return 1;
}

int32_t RecognitionData_DetectZoneLanguage(vkspellchecker::ISpellChecker* const* checkers, int32_t count,
                                           const LanguageTrial& trial, int32_t threshold, int32_t* language) {
  *language = 0;
  // The best trial so far: only its score and language are needed.
  bool tried = false;
  int32_t bestScore = 0, bestLanguage = 0;
  for (int32_t i = 0; i < count; ++i) {
    vkspellchecker::ISpellChecker* checker = checkers[i];
    if (!checker || !checker->IsStarted()) continue;
    LanguageScore score;
    // A trial that leaves the score alone thus ranks below any real score.
    score.score = -1;
    trial(checker->GetLanguage(), checker, &score);
    // A score above 85 ends the search at once, so the order of the checkers matters and later
    // ones are not tried.
    if (score.score > 85) {
      *language = checker->GetLanguage();
      return 1;
    }
    if (!tried || score.score > bestScore) {
      tried = true;
      bestScore = score.score;
      bestLanguage = checker->GetLanguage();
    }
  }
  // Below the threshold the language stays 0, still with a return of 1, so the caller must test
  // for it.
  if (tried && bestScore >= threshold) *language = bestLanguage;
  return 1;
}

int32_t RecognitionData_SelectZoneLanguage(vkspellchecker::ISpellChecker* const* checkers, int32_t count,
                                           int32_t zoneLanguage, int32_t mainLanguage, const LanguageTrial& trial,
                                           int32_t* language, vkspellchecker::ISpellChecker** checker) {
  *checker = nullptr;
  if (zoneLanguage != 0 || count < 2) {
    *language = zoneLanguage != 0 ? zoneLanguage : mainLanguage;
  } else {
    // Main languages 29 to 32 demand a stronger score before another language may replace them.
    const int32_t threshold = mainLanguage >= 29 && mainLanguage <= 32 ? 70 : 50;
    const int32_t status = RecognitionData_DetectZoneLanguage(checkers, count, trial, threshold, language);
    if (status != 1) return status;
    if (*language == 0) *language = mainLanguage;
  }
  // The checker stays null when no started one has the chosen language; the return value is 1 even
  // then.
  for (int32_t i = 0; i < count; ++i)
    if (checkers[i] && checkers[i]->IsStarted() && checkers[i]->GetLanguage() == *language) {
      *checker = checkers[i];
      break;
    }
  return 1;
}

}  // namespace vkocr
