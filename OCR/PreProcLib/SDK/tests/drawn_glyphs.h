// Characters drawn into a bilevel page for the page adaption tests: rings
// ('o'), bars ('l') and crosses ('x') at any size, each with a box blob
// around it, so that words can be clipped from the page as the engine does.
#ifndef ENGINE_TESTS_DRAWN_GLYPHS_H
#define ENGINE_TESTS_DRAWN_GLYPHS_H

#include <cmath>
#include <string>
#include <vector>

#include "bilevel_art.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "layout_builders.h"

namespace drawn_glyphs {

// Whether the glyph has ink at pixel (i, j) of a w x h box (j from the top).
inline bool Ink(char glyph, int i, int j, int w, int h) {
  const double x = (i + 0.5) / w * 2 - 1, y = (j + 0.5) / h * 2 - 1;
  switch (glyph) {
    case 'o': {
      const double d = x * x + y * y;
      return d <= 1.0 && d >= 0.45 * 0.45;
    }
    case 'l':
      return std::fabs(x) <= 0.3;
    case 'x':
      return std::fabs(std::fabs(x) - std::fabs(y)) <= 0.3;
    default:
      return true;
  }
}

struct Page {
  int width, height;
  std::vector<std::string> art;  // first string is the top row
  Page(int w, int h) : width(w), height(h), art(size_t(h), std::string(size_t(w), '.')) {}
  // Draws the glyph with its bottom-left pixel at page column x, page row
  // y (rows count up from the bottom); returns its box.
  BOX16 draw(char glyph, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (Ink(glyph, i, j, w, h)) art[size_t(height - 1 - (y + h - 1 - j))][size_t(x + i)] = '#';
    return BOX16(int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h));
  }
  void render(BITMAP_IMAGE* image) const { bilevel_art::Draw(image, art); }
};

inline POLY_BLOB* BoxBlob(const BOX16& b) {
  auto* blob = new POLY_BLOB;
  OUTLINE* o = Polygon({{float(b.left), float(b.bottom)},
                        {float(b.right), float(b.bottom)},
                        {float(b.right), float(b.top)},
                        {float(b.left), float(b.top)}});
  o->compute_bb();
  blob->outlines.append_element(o);
  return blob;
}

// A polygonal word with one box blob per character box.
inline int MakeWord(WERD* word, const std::vector<BOX16>& boxes, const char* text) {
  SLINK_LIST blobs;
  for (const BOX16& b : boxes) blobs.append_element(BoxBlob(b));
  return word->init_polygonal(&blobs, 0, text, 0);
}

}  // namespace drawn_glyphs

#endif
