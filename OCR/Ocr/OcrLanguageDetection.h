// Language detection of pages by dictionary scores of recognised words.
#ifndef VKOCR_OCRLANGUAGEDETECTION_H
#define VKOCR_OCRLANGUAGEDETECTION_H

#include <cstdint>

namespace vkocr {

class OcrLanguageManager;
class OcrPage;

// The best language when it scored at least 1, and the second best beside
// it when both are above 50 and within 10 of each other. scores: -1 unscored.
void OcrLanguages_Choose(const int32_t* languages, const int32_t* scores, int32_t count, int32_t* out,
                         int32_t* outCount);
// The page's largest text, table or OMR zone recognised in the language and
// scored against its dictionary (0 to 100; -1 without a dictionary or zone).
int32_t OcrPage_ScoreLanguage(OcrPage* page, int32_t language, int32_t* score);
// Clears the page's zones and results; *out (kernel allocation) and *outCount set.
int32_t OcrPage_DetectLanguages(OcrPage* page, const int32_t* languages, int32_t count, int32_t** out,
                                int32_t* outCount);

// Scores the candidates in order (-1 for one the manager does not support)
// and stops at the first that scores above the threshold; otherwise the
// best is the first highest. Scores the loop did not reach stay as they
// were. The page ends without zones and results. scores may be null.
int32_t OcrLanguageManager_DetectLanguage(OcrLanguageManager* manager, OcrPage* page, const int32_t* languages,
                                          uint32_t count, int32_t* scores, int32_t threshold, int32_t* best);

}  // namespace vkocr

#endif
