// Character rules chosen by a zone's type: MICR and CMC-7 line cleaning,
// MRZ text, field data, and the plausibility test of text zones.
#ifndef VKOCR_ZONETYPERULES_H
#define VKOCR_ZONETYPERULES_H

#include <cstdint>

namespace vkocr {

class OcrPage;
struct OcrZoneEntry;
struct OcrZoneCharactersHandle;

// Each answers 1, or -1 when working memory cannot be had.
int32_t PagesHelper_CleanMicrLine(OcrPage* page, OcrZoneCharactersHandle* handle);
int32_t PagesHelper_CleanCmc7Line(OcrPage* page, OcrZoneCharactersHandle* handle);
int32_t PagesHelper_CleanMrzText(OcrPage* page, OcrZoneCharactersHandle* handle);
int32_t PagesHelper_FixFieldDataCharacters(OcrPage* page, OcrZoneCharactersHandle* handle);
// A zone whose text is not plausible becomes a graphic zone (or one of no
// type without "Detect Graphics") and loses its characters.
int32_t PagesHelper_ValidateTextZone(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone,
                                     int32_t zoneIndex);
int32_t PagesHelper_ValidateTextZoneAlt(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone,
                                        int32_t zoneIndex);

}  // namespace vkocr

#endif
