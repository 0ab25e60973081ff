// Number and date texts the Word readers (DOCX, DOC, RTF) share: Roman
// numerals and Word date-time pictures as strftime formats.
#ifndef VK_WORD_NUMBER_TEXT_H
#define VK_WORD_NUMBER_TEXT_H

#include <cstddef>
#include <cstdint>

// The numeral into output, never more than capacity - 1 bytes, always
// terminated: numbers come from the file, so the length is too.
int DocxConv_FormatRomanNumber(int32_t number, int32_t upperCase, char* output, size_t capacity);

// Appends the strftime directive of one picture token (H, M, d, h, m, s or y
// repeated, at most five) to out, never past capacity. 1.
int DocxParser_ConvertPictureToken(const char* token, char* out, size_t capacity);
// A date-time picture as a strftime format; other characters are literal,
// '%' included. Cut at whole pieces when capacity is short. 1.
int DocxParser_FormatDateTime(const char* picture, int32_t length, char* out, size_t capacity);

#endif
