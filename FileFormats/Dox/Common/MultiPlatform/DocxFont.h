// The font table (word/fontTable.xml): per face its alternative name,
// character set, family, pitch and PANOSE, and whether the drawing library
// supplies the face itself.
#ifndef VK_DOCX_FONT_H
#define VK_DOCX_FONT_H

#include <cstdint>

#include "DocxStructs.h"
#include "FontAvailability.h"

// More w:font elements than this are not read.
constexpr int32_t kDocxMaxFonts = 4096;
// Half-points: the largest font size a font description is made with.
constexpr int32_t kDocxLargestFontHalfPoints = 3276;

struct DocxFontEntry {
  char faceName[kDocxNameCapacity];
  char altName[kDocxNameCapacity];
  uint8_t panose[10];
  uint8_t pitch;    // 0 default, 1 fixed, 2 variable
  uint8_t charSet;
  uint8_t family;   // family bits of a pitch-and-family byte
  int32_t notAvailable;
  uint64_t embedded[4];  // regular, bold, italic, bold-italic; never extracted
  DocxFontEntry* next;
};

// 1 when the part is absent, -1 memory, else the status callback's answer.
int DocxFont_LoadFontTable(DocxDocument* document);
int DocxFont_ParseFont(DocxDocument* document, DocxNode font, DocxFontEntry* entry);
const DocxFontEntry* Docx_FindFont(const DocxDocument* document, const char* face);
// A font description's face, charset and family from the font table: an
// unavailable face takes its alternative, one not in the table charset 0 and
// family 2, none the default face.
void Docx_DescribeFace(const DocxDocument* document, const char* face, DrawFontDesc* out);
void DocxFont_FreeFontTable(DocxDocument* document);

#endif
