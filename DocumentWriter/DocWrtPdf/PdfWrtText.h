// Text operators of page content: text objects, text state, the text matrix,
// literal and hexadecimal string operands, the show-text array that puts each
// character at the caller's advance, and boxed text layout.
#ifndef VK_DOCWRTPDF_PDFWRTTEXT_H
#define VK_DOCWRTPDF_PDFWRTTEXT_H

#include <cstdint>
#include <cwchar>

#include "vkdocwrt_ttf.h"

struct PDFWRTDoc;
struct PDFWRTFontInfo;

void pdfwrt_resetTextMatrix(PDFWRTDoc* doc);
int pdfwrt_beginText(PDFWRTDoc* doc);
int pdfwrt_endText(PDFWRTDoc* doc);
void pdfwrt_setWordSpacing(PDFWRTDoc* doc, float value);
void pdfwrt_setCharSpacing(PDFWRTDoc* doc, float value);
void pdfwrt_setHorizontalScaling(PDFWRTDoc* doc, float value);
void pdfwrt_setTextLineSpacing(PDFWRTDoc* doc, float value);
void pdfwrt_setTextRise(PDFWRTDoc* doc, float value);
void pdfwrt_setTextRenderingMode(PDFWRTDoc* doc, int mode);
void pdfwrt_setTextMatrix(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f);
void pdfwrt_concatTextMatrix(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f);
void pdfwrt_rotateText(PDFWRTDoc* doc, double degrees);
void pdfwrt_skewText(PDFWRTDoc* doc, double angle1, double angle2);
void pdfwrt_setTextPos(PDFWRTDoc* doc, float x, float y);
void pdfwrt_moveText(PDFWRTDoc* doc, float x, float y);
// The same with x and y in units of the current plot domain.
void pdfwrt_setTextPosDomain(PDFWRTDoc* doc, float x, float y);
void pdfwrt_moveTextDomain(PDFWRTDoc* doc, float x, float y);
void pdfwrt_nextLine(PDFWRTDoc* doc);
int pdfwrt_nextLineShow(PDFWRTDoc* doc, const char* text);
// "(" escaped ")" for text, "<" text ">" when hex; -1 when out of memory.
int pdfwrt_writeStringOperand(PDFWRTDoc* doc, const char* text, int hex);
int pdfwrt_showString(PDFWRTDoc* doc, const char* text, int hex);
// One run: bytes (text mode) or wide text (glyph mode), n characters,
// optional advances in page pixels. 1, -1, or the engine's status.
int pdfwrt_showText(PDFWRTDoc* doc, const uint8_t* bytes, const wchar_t* text, int32_t n, int glyphMode,
                    const double* advances, double scaleX, double scaleY, const LOGFONT* font);
// The same with the glyph ids of a glyph-mode run already known (count of
// them in glyphCount), so the text is not mapped a second time.
int pdfwrt_showTextGlyphs(PDFWRTDoc* doc, const uint8_t* bytes, const wchar_t* text, int32_t n, int glyphMode,
                          const uint16_t* glyphIds, uint32_t glyphCount, const double* advances, double scaleX,
                          double scaleY, const LOGFONT* font);

// Escaped copies (kernel blocks, V_LocalFree); null for a null text or no memory.
char* pdfwrt_escapeString(const char* text);
// FE FF and each UTF-16 unit big-endian, escaped; *length counts the bytes.
char* pdfwrt_escapeUtf16(const uint16_t* text, int32_t* length);
// The font's width (thousandths of the em) of each byte.
void pdfwrt_lookupWidths(const PDFWRTFontInfo* font, const uint8_t* bytes, int32_t count, int32_t* widths);

struct PdfTextBoxOptions {
  int32_t alignment;  // 0 left, 1 centred, 2 right, 3 justified
  int32_t paragraphMode;
  int32_t paragraphGap;  // negative: -value x font size
  int32_t testMode;
};
// Lays text out inside width x height with the current font; shows each
// line unless in test mode. Returns the text that did not fit (a pointer into
// text) or null, and the last baseline in *lastY.
const char* pdfwrt_layoutTextBox(PDFWRTDoc* doc, const PdfTextBoxOptions* options, char* text, double x, double y,
                                 double width, double height, double angle, double lineDistance, double* lastY);
// Shrinks the font from startSize by sizeStep until the text fits, then lays
// it out; the final size (startSize when the step is not positive).
double pdfwrt_fitTextBox(PDFWRTDoc* doc, const PdfTextBoxOptions* options, const char* text, double x, double y,
                         double width, double height, double angle, double startSize, double sizeStep,
                         double lineDistance);
// pdfwrt_fitTextBox with the box (x, y, width, height) in plot-domain units.
double pdfwrt_fitTextBoxDomain(PDFWRTDoc* doc, const PdfTextBoxOptions* options, const char* text, double x, double y,
                               double width, double height, double angle, double startSize, double sizeStep,
                               double lineDistance);

#endif
