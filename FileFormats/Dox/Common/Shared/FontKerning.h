// Pair kerning read from a font's own tables, shared by
// the word-processor readers that lay text out as word processors do.
#ifndef VK_FONT_KERNING_H
#define VK_FONT_KERNING_H

#include <cstdint>

struct DrawFontDesc;
namespace vkdrw {
class Engine;
}

struct FontKerningFace;

// The pairs of desc's face and style (null when the font cannot be read or
// too many faces are held); read once, then shared by every thread.
const FontKerningFace* FontKerning_Find(vkdrw::Engine* engine, const DrawFontDesc* desc);
// The adjustment between two Latin-1, Greek or Cyrillic codes at a font
// height of height (any unit; the result is in the same unit); 0 for other
// codes.
double FontKerning_PairPx(const FontKerningFace* face, uint32_t previous, uint32_t code, double height);

#endif
