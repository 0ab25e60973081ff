// Measuring text runs with a drawing engine and tagging the text an SVG
// engine draws, for the OCR text pass.
#ifndef VK_DOCWRT_TEXTMEASURE_H
#define VK_DOCWRT_TEXTMEASURE_H

#include "vkdocwrt.h"

namespace vkdrw {
class Engine;
}

// Measures text in font: the rectangle's width (direction 1) or height
// (otherwise) minus the run's total advance. Per-character advances go to
// the arrays when both are given; bearing is moved by the first character's
// leading bearing. An empty text gives -1.
int DocWriter_MeasureText(vkdrw::Engine* engine, int engineKind, const VK_RECT* rect, const wchar_t* text,
                          const LOGFONT* font, int direction, int textKind, int* intAdvances, double* doubleAdvances,
                          int* bearing, int* total);

// Zone and first character of the text an SVG engine draws next (flag 1),
// or none (flag 0). Other engines answer their kind.
int DocWriter_SetTextExtraParams(vkdrw::Engine* engine, const int* zone, const int* firstChar, int flag);

// Style bits of the drawing engine for a LOGFONT.
uint32_t DocWriter_FontStyle(const LOGFONT& font);

#endif
