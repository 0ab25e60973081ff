// The language a zone is read in: the zone's own, or, for an automatic zone
// on an engine with several dictionaries, the one whose trial reads best.
#ifndef VKOCR_ZONELANGUAGE_H
#define VKOCR_ZONELANGUAGE_H

#include <cstdint>
#include <functional>

#include "vkocr.h"

namespace vkspellchecker {
class ISpellChecker;
}

namespace vkocr {

struct OcrZoneEntry;

struct LanguageScore {
  int32_t score = 0;
  int32_t meanConfidence = 0;
  int32_t percentage = 0;  // of the checked words the checker accepts
  int32_t counted = 0;
};

// Recognises the zone in a language and scores its words; leaves the
// record all zero when the trial does not complete.
typedef std::function<void(int32_t language, vkspellchecker::ISpellChecker* checker, LanguageScore* score)>
    LanguageTrial;

// 1, or -1 when working memory cannot be had.
int32_t RecognitionData_ScoreLanguage(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                      vkspellchecker::ISpellChecker* checker, LanguageScore* score, int32_t language);
// 0 when no trial reaches the threshold.
int32_t RecognitionData_DetectZoneLanguage(vkspellchecker::ISpellChecker* const* checkers, int32_t count,
                                           const LanguageTrial& trial, int32_t threshold, int32_t* language);
int32_t RecognitionData_SelectZoneLanguage(vkspellchecker::ISpellChecker* const* checkers, int32_t count,
                                           int32_t zoneLanguage, int32_t mainLanguage, const LanguageTrial& trial,
                                           int32_t* language, vkspellchecker::ISpellChecker** checker);

}  // namespace vkocr

#endif
