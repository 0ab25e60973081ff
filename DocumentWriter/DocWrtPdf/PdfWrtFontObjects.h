// Font objects at assembly: font dictionaries, descriptors, CID fonts,
// ToUnicode maps and the embedded font files, subset through the TrueType
// font library or taken whole from the drawing engine.
#ifndef VK_DOCWRTPDF_PDFWRTFONTOBJECTS_H
#define VK_DOCWRTPDF_PDFWRTFONTOBJECTS_H

#include <cstdint>

#include "PdfWrtFontTypes.h"

struct PDFWRTDoc;
namespace vkdrw {
class Engine;
}

// Each writer returns the output position after what it wrote, or -1 when a
// part of the font could not be made (the objects written stay consistent:
// references are only written to objects that follow).
int64_t pdfwrt_writeFont(PDFWRTDoc* doc, PDFWRTFontInfo* font);
int64_t pdfwrt_writeFontDescriptor(PDFWRTDoc* doc, PDFWRTFontInfo* font);
int64_t pdfwrt_writeCIDFont(PDFWRTDoc* doc, PDFWRTFontInfo* font);
int64_t pdfwrt_writeType1FontFile(PDFWRTDoc* doc, PDFWRTFontFile* file);
int64_t pdfwrt_writeType0Font(PDFWRTDoc* doc, PDFWRTType0Font* font);
// 1, -1 out of memory, or the offset table's status.
int pdfwrt_writeToUnicode(PDFWRTDoc* doc, PDFWRTType0Font* font);

// "[g[w]g[w]...]" for the glyph items in glyph order, or null (no items, an
// engine kind other than 1, or no font). A new kernel string.
char* pdfwrt_buildCIDWidths(const LOGFONT* logFont, const PDFWRTGlyphItem* items, int32_t count,
                            vkdrw::Engine* engine, int32_t engineKind);
// The compressed font file: subset to the glyph items through the TrueType
// library, or whole from the engine for temporary fonts. A new kernel block
// or null.
uint8_t* pdfwrt_buildFontFile(PDFWRTDoc* doc, const LOGFONT* logFont, int64_t* length, int64_t* compressedLength,
                              int32_t count, const PDFWRTGlyphItem* items, int32_t temporary);
uint8_t* pdfwrt_getEngineFontFile(PDFWRTDoc* doc, const LOGFONT* logFont, int64_t* length,
                                  int64_t* compressedLength);
// The ToUnicode CMap text of a composite font (a new kernel string) or null.
char* pdfwrt_toUnicodeText(const PDFWRTType0Font* font, int64_t* length);

#endif
