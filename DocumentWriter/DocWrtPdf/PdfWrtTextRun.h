// Font selection of a text run (the text operation itself is the writer
// slot PdfWriter_Text, declared with the writer record).
#ifndef VK_DOCWRTPDF_PDFWRTTEXTRUN_H
#define VK_DOCWRTPDF_PDFWRTTEXTRUN_H

#include <cstdint>
#include <cwchar>

#include "vkdocwrt_ttf.h"

struct PdfWriterData;

// Selects or defines the PDF font of a run and its rendering mode. glyphMode
// is cleared when the run falls back to a simple font. 1, -1 on failure, -13
// for a missing record.
int pdfwrt_selectRunFont(PdfWriterData* data, LOGFONT* font, int* glyphMode, int32_t count, const wchar_t* text,
                         const uint16_t* glyphs, int32_t glyphCount, const uint8_t* bytes, int* fauxItalic);

#endif
