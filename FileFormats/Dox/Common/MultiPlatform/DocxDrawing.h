// Lengths, units and percentages of WordprocessingML, DrawingML and VML,
// converted to layout pixels at a given resolution.
#ifndef VK_DOCX_DRAWING_H
#define VK_DOCX_DRAWING_H

#include "DrawingPercentage.h"
#include <cstddef>
#include <cstdint>

struct DocxDocument;

// Room for the number text before a unit: 25 characters and a terminator.
constexpr size_t kDocxNumberTextCapacity = 26;

double Docx_TwipsToPixels(int32_t twips, double resolution);
double Docx_EmuToPixels(int64_t emu, double resolution);
// "12pt" as points, anything else an integer of twips; 0 for null or empty.
double Docx_ParseLength(const char* text, double resolution);
// Pixels of a "pt" text with *isPoints = 1; 0 (flag untouched) otherwise.
double Docx_ParsePointLength(const char* text, int32_t* isPoints, double resolution);
// Measure type 2 (dxa) only: twips scaled by the section's width scale, points unscaled.
double Docx_ParseLengthAxis(const DocxDocument* document, int32_t measureType, const char* text);
double DocxDrawing_ParseVmlLength(const DocxDocument* document, const char* text);
// Copies the text before the first pattern into destination (at most
// capacity - 1 characters, no terminator written) and returns the count;
// 0 when the pattern is absent or at the start.
int32_t Docx_CopyPrefixBefore(const char* text, const char* pattern, char* destination, size_t capacity);

int32_t DocxVml_IsSeparatorChar(const char* text, int32_t position);
int32_t DocxVml_IsPathCommandChar(const char* text, int32_t position);
int32_t DocxVml_IsUnitStart(const char* text, int32_t length, int32_t position);

#endif
