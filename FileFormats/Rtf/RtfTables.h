// The font, colour and style tables of an RTF document and their readers.
#ifndef VK_RTF_RTFTABLES_H
#define VK_RTF_RTFTABLES_H

#include <cstdint>

struct RtfDocument;
struct RtfFont;
struct RtfInputReader;

// The first font of that number, or null.
const RtfFont* RtfFonts_Find(const RtfFont* fonts, uint32_t number);
// The code page of a font's character set; 0 for the document's page.
int16_t RtfFonts_CodePageOfCharset(uint32_t charset);
// Colour-table entry index, or the fallback outside the table.
uint32_t RtfColors_Get(const RtfDocument* document, int32_t index, uint32_t fallback);

int RtfTranslator_ReadFontTable(RtfDocument* document, RtfInputReader* reader);
int RtfTranslator_ReadColorTable(RtfDocument* document, RtfInputReader* reader);
int RtfTranslator_ReadStyleSheet(RtfDocument* document, RtfInputReader* reader);
int RtfTranslator_ReadInfo(RtfDocument* document, RtfInputReader* reader);

#endif
