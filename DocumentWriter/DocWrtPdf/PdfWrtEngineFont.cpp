/*
 * Bridges LOGFONT descriptions and the font objects of the drawing engine: it creates and releases
 * engine fonts, and reads their metrics back in the pixel scale of the LOGFONT. Creation returns 1
 * on success and hands the caller a font that must go back through pdfwrt_releaseEngineFont with
 * the same engine.
 */
#include "PdfWrtEngineFont.h"

#include <cstdio>
#include <cstring>

#include "vkdrw.h"
#include "vkstatus.h"

uint32_t pdfwrt_engineFontStyle(const LOGFONT* font) {
  uint32_t style = 0;
  // Engine fonts know only bold or not bold, so weight 700 counts as bold and 699 does not.
  if (font->lfWeight > 699) style |= vkdrw::FontStyleBold;
  if (font->lfItalic) style |= vkdrw::FontStyleItalic;
  if (font->lfUnderline) style |= vkdrw::FontStyleUnderline;
  if (font->lfStrikeOut) style |= vkdrw::FontStyleStrikeout;
  return style;
}

int pdfwrt_createEngineFont(vkdrw::Engine* engine, const LOGFONT* font, vkdrw::Font** out) {
  *out = nullptr;
  if (!engine || !font) return VK_ERR_INVALID_PARAMETER;
  const double dpi = engine->GetDpi();
  const double height = font->lfHeight;
  // Two forms keep small heights from losing their fraction early.
  const int32_t em = height < dpi ? static_cast<int32_t>(dpi / 72.0 * height) : static_cast<int32_t>(dpi * (height / 72.0));
  // The name may fill its array without a terminator; the extra byte guarantees one.
  char face[sizeof font->lfFaceName + 1];
  std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);
  face[sizeof font->lfFaceName] = 0;
  vkdrw::Font* made = nullptr;
  const int rc = engine->CreateFont(&made, nullptr, face, pdfwrt_engineFontStyle(font), em);
  if (rc != 1) return rc;
  // Turns success without a font into an error, so a result of 1 always comes with a usable
  // pointer.
  if (!made) return VK_ERR_INVALID_PARAMETER;
  *out = made;
  return 1;
}

void pdfwrt_releaseEngineFont(vkdrw::Engine* engine, vkdrw::Font* font) {
  if (engine && font) engine->DisposeObject(font);
}

// Leaves both results at 0 when the font cannot be created, including for a null engine or font.
void pdfwrt_engineFontMetrics(vkdrw::Engine* engine, const LOGFONT* font, int32_t* ascent, int32_t* descent) {
  *ascent = *descent = 0;
  vkdrw::Font* made = nullptr;
  if (pdfwrt_createEngineFont(engine, font, &made) != 1) return;
  const double dpi = engine->GetDpi();
  const vkdrw::FontMetrics m = made->GetMetrics(engine, dpi);
  // The engine answers at its own pixel size (em x dpi / 72); the caller
  // works in pixels of the LOGFONT's height.
  const double enginePixels = made->GetEmSize() * dpi / 72.0;
  // At 144 dpi a height of 10 gives an em size of 20. If the font reports that size back, it
  // measures 40 engine pixels, the scale is 0.25, and an ascent of 36 becomes 9. Fractions are cut
  // off.
  const double scale = enginePixels > 0 ? font->lfHeight / enginePixels : 0;
  *ascent = static_cast<int32_t>(m.ascent * scale);
  *descent = static_cast<int32_t>(m.descent * scale);
  pdfwrt_releaseEngineFont(engine, made);
}

// The result is at least 1, so callers can divide by it.
int32_t pdfwrt_engineUnitsPerEm(vkdrw::Engine* engine, vkdrw::Font* font) {
  const int32_t units = font->GetUnitsPerEm(engine);
  return units < 1 ? 1 : units;
}

LOGFONT pdfwrt_logFontWithHeight(const LOGFONT* font, int32_t height) {
  LOGFONT copy;
  pdfwrt_copyLogFont(&copy, font);
  copy.lfHeight = height;
  return copy;
}

// The two structures must be distinct, because the destination's name is cleared before the
// source's is read. The precision stops the read at the end of an unterminated source name; such a
// name loses its last character to the terminator.
void pdfwrt_copyLogFont(LOGFONT* destination, const LOGFONT* source) {
  std::memcpy(destination, source, offsetof(LOGFONT, lfFaceName));
  std::memset(destination->lfFaceName, 0, sizeof destination->lfFaceName);
  std::snprintf(destination->lfFaceName, sizeof destination->lfFaceName, "%.*s",
                static_cast<int>(sizeof source->lfFaceName), source->lfFaceName);
}
