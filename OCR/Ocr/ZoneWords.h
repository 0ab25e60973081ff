// A zone's words, built from its characters' end-of-word marks, with each
// word's base line as two end points when asked for.
#ifndef VKOCR_ZONEWORDS_H
#define VKOCR_ZONEWORDS_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

struct OcrZoneEntry;

// zone may be null (placeholder zones are then those of "." only). A zone
// without characters leaves words untouched. 1, or -1 (nothing kept).
int32_t PagesHelper_BuildZoneWords(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                   OcrZoneWordsRecord* words, uint32_t* capacity, int32_t withBaseLines,
                                   int32_t zoneIndex);
// 1 without doing anything when characters or words are missing.
int32_t PagesHelper_BuildZoneWordsChecked(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                          OcrZoneWordsRecord* words, uint32_t* capacity, int32_t withBaseLines,
                                          int32_t zoneIndex);
// The words of characters first..last (first < last < count).
int32_t PagesHelper_BuildRangeWords(const OcrZoneCharactersRecord* characters, OcrZoneWordsRecord* words,
                                    uint32_t* capacity, int32_t first, int32_t last);
// -13 without a record, -789 when its size is not 16.
int32_t OcrZoneWordList_Free(OcrZoneWordsRecord* words);

}  // namespace vkocr

#endif
