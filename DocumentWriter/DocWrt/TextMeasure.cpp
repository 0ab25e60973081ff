/*
 * Measures a text run with a drawing engine's font and reports how much of a rectangle's extent
 * the run leaves over; it also passes zone and character tags to the drawing layer for an SVG
 * engine. Measuring builds a temporary font from the LOGFONT and disposes of it on every way out.
 */
#include "TextMeasure.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "TextGeometry.h"
#include "vkdrw.h"

namespace {

constexpr int kSvgEngineKind = 10;

// Releases a drawing object through the engine that made it.
struct EngineObject {
  vkdrw::Engine* engine;
  vkdrw::Disposable* object = nullptr;
  // The destructor covers the early returns; a null object means the font was never made.
  ~EngineObject() {
    if (object) engine->DisposeObject(object);
  }
};

}  // namespace

uint32_t DocWriter_FontStyle(const LOGFONT& font) {
  uint32_t style = 0;
  if (font.lfWeight > 699) style |= vkdrw::FontStyleBold;
  if (font.lfItalic) style |= vkdrw::FontStyleItalic;
  if (font.lfUnderline) style |= vkdrw::FontStyleUnderline;
  if (font.lfStrikeOut) style |= vkdrw::FontStyleStrikeout;
  return style;
}

int DocWriter_MeasureText(vkdrw::Engine* engine, int engineKind, const VK_RECT* rect, const wchar_t* text,
                          const LOGFONT* font, int direction, int textKind, int* intAdvances, double* doubleAdvances,
                          int* bearing, int* total) {
  if (!rect || !font || !total) return VK_ERR_INVALID_PARAMETER;
  *total = 0;
  if (!text || !*text) return -1;
  int extent = direction == 1 ? DocWriter_ClampToInt32(std::fabs(double(rect->right) - double(rect->left)))
                               : DocWriter_ClampToInt32(std::fabs(double(rect->bottom) - double(rect->top)));
  size_t count = std::wcslen(text);
  // Advances are written to both arrays or to neither. They are zeroed first, so the early returns
  // below still leave defined values.
  bool perCharacter = intAdvances && doubleAdvances;
  if (perCharacter)
    for (size_t i = 0; i < count; ++i) {
      intAdvances[i] = 0;
      doubleAdvances[i] = 0;
    }
  // Without a usable engine, resolution or font, the full extent is returned and the total stays
  // 0.
  if (!engine || (engineKind != 1 && textKind != DOCUMENTFORMAT_SVG)) return extent;
  double dpi = engine->GetDpi();
  if (!(dpi > 0)) return extent;
  EngineObject made{engine};
  vkdrw::Font* measuring = nullptr;
  // Turns the height from device units into points: 50 units at 300 dpi give 12.
  if (engine->CreateFont(&measuring, nullptr, font->lfFaceName, DocWriter_FontStyle(*font),
                         font->lfHeight * 72.0 / dpi) != VK_SUCCESS)
    return extent;
  made.object = measuring;
  long sum = 0;
  for (size_t i = 0; i < count; ++i) {
    vkdrw::AbcWidth abc{0, 0, 0};
    uint32_t code = static_cast<uint32_t>(text[i]);
    // A character whose widths can't be read counts as zero wide instead of failing the run.
    if (measuring->GetCharABCWidths(engine, code, code, &abc) != VK_SUCCESS) abc = {0, 0, 0};
    int advance = abc.a + abc.b + abc.c;
    sum += advance;
    if (perCharacter) {
      intAdvances[i] = advance;
      doubleAdvances[i] = advance;
    }
    // The total leaves out the first character's leading and the last one's trailing bearing,
    // while the arrays keep full advances. Two characters of 1 + 8 + 1 store 10 each but total 18,
    // so an extent of 100 returns 82.
    if (i == 0) {
      sum -= abc.a;
      if (bearing) *bearing -= abc.a;
    }
    if (i + 1 == count) sum -= abc.c;
  }
  *total = static_cast<int>(sum);
  return extent - *total;
}

int DocWriter_SetTextExtraParams(vkdrw::Engine* engine, const int* zone, const int* firstChar, int flag) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  int kind = engine->GetEngineKind();
  if (kind != kSvgEngineKind) return kind;
  // A -1 in either value clears the tag, just as flag 0 does.
  if (flag && zone && firstChar && *zone != -1 && *firstChar != -1) {
    const int32_t record[3] = {12, *zone, *firstChar};
    return V_Draw_SetTextExtraParams(record);
  }
  return V_Draw_SetTextExtraParams(nullptr);
}
