// Field evaluators: DATE and TIME pictures formatted in the run's language.
#ifndef VK_DOCX_FIELD_H
#define VK_DOCX_FIELD_H

#include <cstddef>
#include <cstdint>
#include <ctime>

// A growable result text (V_LocalAlloc), at least 128 bytes once used.
struct DocxFieldResult {
  char* text;
  int32_t capacity;
};
void DocxFieldResult_Free(DocxFieldResult* result);

// The clock DATE and TIME read; null restores the system clock.
void DocxField_SetClock(time_t (*clock)());

// Appends the strftime directive of one picture token (H, M, d, h, m, s or y
// repeated, at most five) to out, never past capacity. 1.
int DocxParser_ConvertPictureToken(const char* token, char* out, size_t capacity);
// A date-time picture as a strftime format; other characters are literal,
// '%' included. Cut at whole pieces when capacity is short. 1.
int DocxParser_FormatDateTime(const char* picture, int32_t length, char* out, size_t capacity);
// strftime in the locale a language tag names (en-US -> en_US.UTF-8); the
// default locale for a tag that is not letters, digits and '-' (at most 15)
// or cannot be opened. Bytes written.
size_t DocxParser_StrftimeInLocale(char* out, size_t capacity, const char* format, const struct tm* time,
                                   const char* languageTag);
// The result of a DATE or TIME instruction. 1, or -1 out of memory.
int DocxParser_FormatDateField(const char* instruction, int32_t length, DocxFieldResult* result,
                               const char* languageTag);

#endif
