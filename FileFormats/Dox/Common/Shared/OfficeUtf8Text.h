// UTF-8 decoding and the East Asian test that the Office text layouts share
// (Word, presentations, rich text).
#ifndef VK_OFFICE_UTF8_TEXT_H
#define VK_OFFICE_UTF8_TEXT_H

#include <cstdint>

// Code point of a 1- to 4-byte sequence; 0 for any other length. Continuation
// bytes are not checked.
uint32_t DocxUtf8Decode(const char* text, int32_t length);
// Byte length of the character at text, at least 1 and at most remaining.
int32_t DocxUtf8CharLength(const char* text, int32_t remaining);
// 1 when a character of the first length bytes is East Asian (CJK, Hangul,
// Yi, compatibility and full-width forms).
int32_t DocxHasEastAsianText(const char* text, int32_t length);

#endif
