// Fonts, metrics and colours of the layout, and the UTF-8 helpers of the
// text code.
#ifndef VK_DOCX_TOOL_H
#define VK_DOCX_TOOL_H

#include <cstdint>

#include "OfficeUtf8Text.h"  // DocxUtf8Decode, DocxUtf8CharLength, DocxHasEastAsianText

struct DocxRunProps;

// The face a run's East Asian characters take: its w:eastAsia face, but the
// ASCII face where that is empty, or still the default while the ASCII and
// hAnsi faces agree.
const char* DocxEastAsianFaceOf(const DocxRunProps* run);
// points x resolution / 72 into *pixels when given; -(int)(that + 0.5).
int32_t DocxFontHeightFromPoints(double* pixels, double points, double resolution);
// 0xAABBGGRR of a w:highlight index 1-16; yellow for any other.
uint32_t DocxHighlightColor(uint32_t index);
// Byte-exact tests of the faces that get East Asian line heights.
int32_t DocxIsEastAsianFont(const char* face);
int32_t DocxIsMangalFont(const char* face);

int32_t DocxUtf8CharLengthChecked(const char* text, int32_t remaining);
int32_t DocxHasEastAsianTextChecked(const char* text, int32_t length);
// 32 and 45: 1 unless the text starts with a space / "-"; 160: 0 when it starts
// with a no-break space; -1 for other codes.
int32_t DocxIsNotChar(const char* text, int32_t code);
int32_t DocxNoOpZero(const DocxRunProps* run, const char* text);
// The script class of a code point for the choice of a run's face: 1 for the
// complex scripts (Hebrew, Arabic, Syriac, Thaana, the Indic scripts, Thai,
// Lao, Tibetan, Myanmar, Khmer, Mongolian and the Hebrew and Arabic
// presentation forms), -1 for characters of no script of their own (spaces,
// ASCII digits and punctuation, general punctuation), 0 for any other.
int32_t DocxScriptClassOf(uint32_t codePoint);
// Whether a code point is a Hebrew or Arabic letter (or of another
// right-to-left script), and whether UTF-8 text holds one.
bool DocxIsRightToLeftLetter(uint32_t codePoint);
bool DocxHasRightToLeftText(const char* text, int32_t length);

#endif
