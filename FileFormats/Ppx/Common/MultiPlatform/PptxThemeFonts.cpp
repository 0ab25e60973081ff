// Theme font references of run faces and the fallback to the wide-coverage
// substitute face.
#include <cstring>

#include "DrawText.h"
#include "OfficeFontFallback.h"
#include "Pptx.h"
#include "PptxText.h"
#include "PptxView.h"

namespace {

const char* ThemeFace(const PptxView* view, const char* which) {
  // Reads the theme of the current slide. Null means no face was found, and PptxView_SetRunFace
  // then leaves the font unchanged.
  const PptxPartRecord* slide = view ? view->currentSlide : nullptr;
  if (!slide || !slide->fontScheme) return nullptr;
  const pugi::xml_node latin = Xml_ChildByLocalName(Xml_ChildByLocalName(slide->fontScheme, which), "latin");
  const pugi::xml_attribute face = Xml_AttributeNoCase(latin, "typeface");
  return face ? face.value() : nullptr;
}

void StoreFace(char* field, const char* face) {
  // Zeroing all 32 bytes first guarantees the terminator after at most 31 copied characters.
  std::memset(field, 0, 32);
  std::strncpy(field, face, 31);
}

}  // namespace

const char* PptxView_ThemeTypeface(const PptxView* view, const char* typeface) {
  if (!typeface) return nullptr;
  // "+mj-lt" stands for the latin face of the theme's majorFont. The pointer returned belongs to
  // the theme document or to the caller.
  if (Pptx_EqualsNoCaseSafe(typeface, "+mj-lt")) return ThemeFace(view, "majorFont");
  if (Pptx_EqualsNoCaseSafe(typeface, "+mn-lt")) return ThemeFace(view, "minorFont");
  return typeface;
}

void PptxView_SetRunFace(PptxView* view, vkdrw::Engine* engine, const char* typeface, DrawFontDesc* font) {
  const char* face = PptxView_ThemeTypeface(view, typeface);
  if (!face || !font) return;
  // A local copy, so typeface may even point into font->faceName, which is overwritten at the end.
  char cut[32];
  StoreFace(cut, face);
  int32_t fallback = 0;
  if (engine) {
    DrawFontDesc asked = *font;
    StoreFace(asked.faceName, cut);
    // Remembers the last answer, so successive runs with the same engine and font skip the
    // fallback test. The key holds the requested face, not the substitute.
    if (view && view->lastFace.engine == engine && DrawObjs_SameFontDesc(view->lastFace.font, asked)) {
      fallback = view->lastFace.fallback;
    } else {
      fallback = PptxView_IsFallbackFont(engine, cut, *font) == 1;
      if (view) view->lastFace = {engine, asked, fallback};
    }
  }
  StoreFace(font->faceName, fallback ? kOfficeFallbackFace : cut);
}
