// Clean-up of a page's recognised characters after its zones were read:
// font-style normalisation per zone, noisy-zone and noise-zone filters,
// small and improbable words on phone images, ID-card characters.
#ifndef VKOCR_OCRRESULTFILTERS_H
#define VKOCR_OCRRESULTFILTERS_H

#include <cstdint>

#include "vkocr.h"
#include "ZoneCharacters.h"  // OcrCharacters_ReplaceCode

namespace vkocr {

class OcrPage;
namespace Internal {
class CharacterCalculator;
}

// Removes characters first..last of the list: -13 for a run outside it.
int32_t OcrZoneCharacters_RemoveRange(OcrZoneCharactersRecord* list, int32_t first, int32_t last);

// Each works on the results of the page's zones (one list per zone, in zone order).
int32_t PagesHelper_PostProcessZone(OcrPage* page, OcrPageCharactersRecord* results,
                                    Internal::CharacterCalculator* measuring);
int32_t OcrPage_DiscardNoisyZones(OcrPage* page, OcrPageCharactersRecord* results);
int32_t OcrPage_DiscardNoiseLikeZones(OcrPage* page, OcrPageCharactersRecord* results);
int32_t OcrPage_RemoveSmallWords(OcrPage* page, OcrPageCharactersRecord* results);
int32_t OcrPage_RemoveRubbishWords(OcrPage* page, OcrPageCharactersRecord* results);
int32_t OcrPage_CleanIdCardCharacters(OcrPage* page, OcrPageCharactersRecord* results);

// The filters recognition runs after its zones, as the settings ask.
int32_t OcrPage_PostProcessResults(OcrPage* page, OcrPageCharactersRecord* results,
                                   Internal::CharacterCalculator* measuring);

}  // namespace vkocr

#endif
