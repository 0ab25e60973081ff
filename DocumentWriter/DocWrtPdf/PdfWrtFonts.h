// Font resources of a document: selecting simple and composite fonts for the
// text about to be written, their widths and metrics, the page font lists,
// numbering and release.
#ifndef VK_DOCWRTPDF_PDFWRTFONTS_H
#define VK_DOCWRTPDF_PDFWRTFONTS_H

#include <cstdint>
#include <cwchar>

#include "PdfWrtFontTypes.h"

struct PDFWRTDoc;
struct PDFWRTPageInfo;
namespace vkdrw {
class Engine;
}

// Metric row of a standard font (thousandths of the em).
struct PdfStandardMetrics {
  int32_t ascent, capHeight, descent;
  int64_t flags;
  float italicAngle;
  int32_t stemV, xHeight, stemH, missingWidth, leading, maxWidth, avgWidth;
  const char* style;
  int32_t bbox[4];
};
constexpr int32_t kPdfStandardFontCount = 14;
extern const PdfStandardMetrics kPdfStandardMetrics[kPdfStandardFontCount];
extern const int16_t kPdfDefaultWidths[256];
// Encoding index 1..3 -> the map from its codes to the codes widths are kept under.
const int16_t* pdfwrt_reencodingMap(int32_t encodingIndex);

// Selects or creates a simple font and writes "/%s %.3f Tf". usedText holds
// usedLength one-byte codes (-1: up to its NUL). logFont may be changed (PDF/A
// substitution). 0, or a failure status.
int pdfwrt_setFont(PDFWRTDoc* doc, const char* name, const char* encoding, int32_t embed, LOGFONT* logFont,
                   const char* usedText, int32_t usedLength, float size, const char* familyName,
                   const void* widthList, int32_t checkEmbeddable);
// Selects or creates a composite font for wide text with one glyph id per
// character. 0; 2 when the face may not be embedded (write the text with a
// simple font instead); -1 or an engine status on failure.
int pdfwrt_setUnicodeFont(PDFWRTDoc* doc, const char* name, const LOGFONT* logFont, int32_t characterCount,
                          const wchar_t* text, const uint16_t* glyphIds, float size, int32_t glyphCount);
// 0: key name and encoding match (index, sameName = it); 1: only the key name
// (index = font count, sameName = that font); 2: none (sameName = -1).
int pdfwrt_findFont(PDFWRTDoc* doc, const char* name, const char* encoding, int32_t* index, int32_t* sameName);

struct PdfWidthRequest {
  char faceName[64];
  int32_t bold;
  int32_t italic;
  vkdrw::Engine* engine;
};
// 256 widths of a face through the drawing engine: 1; -13 without an engine;
// the engine's status when it cannot make the font; 0 without widths.
int pdfwrt_measureFontWidths(const PdfWidthRequest* request, int16_t* widths);
// The widths a new or existing font uses; *owned = 1 when made for the caller.
int16_t* pdfwrt_getFontWidths(const char* familyName, const void* widthList, PDFWRTDoc* doc, int32_t existingIndex,
                              int32_t bold, int32_t italic, int32_t* owned);

// Width of one-byte text in the current font, in text-space units.
double pdfwrt_stringWidth(PDFWRTDoc* doc, const char* text);
double pdfwrt_fontAscent(PDFWRTDoc* doc);
double pdfwrt_fontDescent(PDFWRTDoc* doc);
double pdfwrt_fontCapHeight(PDFWRTDoc* doc);
// The current simple font, or null.
PDFWRTFontInfo* pdfwrt_currentFont(PDFWRTDoc* doc);

int pdfwrt_freeFonts(PDFWRTDoc* doc);
char* pdfwrt_strdup(const char* text);
void pdfwrt_freeFontInfo(PDFWRTFontInfo* font);
// Pairs glyphs[i] with the i-th character of text (units UTF-16 units, or
// code points above the BMP that are packed as surrogate pairs).
void pdfwrt_fillGlyphItems(PDFWRTGlyphItem* items, const wchar_t* text, int32_t units, const uint16_t* glyphs,
                           int32_t count);
int pdfwrt_compareGlyphItems(const void* a, const void* b);
// Sorts by glyph id and keeps the first item of each id; the new count.
int32_t pdfwrt_uniqueGlyphItems(PDFWRTGlyphItem* items, int32_t count);
// True for a face name of at least 5 characters ending in ".tmp" (any case).
bool pdfwrt_isTemporaryFace(const char* name);

// Assembly: numbers the fonts of a section (linearized: 1 the first page's,
// 0 the others; plain layout: every font) from n; returns the next number.
int32_t pdfwrt_numberFonts(PDFWRTDoc* doc, int32_t n, int32_t section);
// Writes the font objects of that section.
void pdfwrt_writeFonts(PDFWRTDoc* doc, int32_t section);
// "/Font << ... >>" of a page's resources, when it has any.
void pdfwrt_writeFontResources(PDFWRTDoc* doc, const PDFWRTPageInfo* page);

#endif
