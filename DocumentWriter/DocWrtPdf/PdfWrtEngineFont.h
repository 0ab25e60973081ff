// Fonts of the outside drawing engine made from a LOGFONT: the writer asks
// them for metrics, widths, glyph ids and font data.
#ifndef VK_DOCWRTPDF_PDFWRTENGINEFONT_H
#define VK_DOCWRTPDF_PDFWRTENGINEFONT_H

#include <cstdint>

#include "vkdocwrt_ttf.h"

namespace vkdrw {
class Engine;
class Font;
}  // namespace vkdrw

// Style bits of a LOGFONT: bold above weight 699, italic, underline, strike-out.
uint32_t pdfwrt_engineFontStyle(const LOGFONT* font);
// The engine's font for the LOGFONT (height in pixels at the engine's
// resolution); 1, or the engine's status (-13 without an engine or font).
int pdfwrt_createEngineFont(vkdrw::Engine* engine, const LOGFONT* font, vkdrw::Font** out);
// Ascent and descent of the engine's font in the engine's pixels; both 0
// when the font cannot be made.
void pdfwrt_engineFontMetrics(vkdrw::Engine* engine, const LOGFONT* font, int32_t* ascent, int32_t* descent);
// Releases a font made above; null is ignored.
void pdfwrt_releaseEngineFont(vkdrw::Engine* engine, vkdrw::Font* font);
// Units per em of the font, at least 1.
int32_t pdfwrt_engineUnitsPerEm(vkdrw::Engine* engine, vkdrw::Font* font);
// Copy of a LOGFONT with another height.
LOGFONT pdfwrt_logFontWithHeight(const LOGFONT* font, int32_t height);
// Copies every member; the face name as a NUL-terminated string.
void pdfwrt_copyLogFont(LOGFONT* destination, const LOGFONT* source);

#endif
