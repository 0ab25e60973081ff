// What a recognised page hands out: its characters through the size filter,
// and its text, written directly or through the plain-text writer.
#ifndef VKOCR_OCRPAGETEXT_H
#define VKOCR_OCRPAGETEXT_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

// The page's characters without those smaller than the minimum sizes.
int32_t OcrPage_GetFilteredCharacters(OcrPage* page, OcrPageCharactersRecord* record);
// Replaces the characters of a recognised page; each zone's last character
// ends a line, a word and the zone.
int32_t OcrPage_SetCharacters(OcrPage* page, const OcrPageCharactersRecord* record);
// Appends the text of a zone (-1: the page) to *text of *length characters.
int32_t OcrPage_GetText(OcrPage* page, int32_t zone, wchar_t** text, int32_t* length);

}  // namespace vkocr

#endif
