// The truth glyphs of a box file as the OCR test-page tool writes it: one
// line per glyph, "<text> <left> <bottom> <right> <top> <page>", in engine
// rows (y upwards), right and top one past the ink.
#ifndef ENGINE_TESTS_BOX_FILE_TRUTH_H
#define ENGINE_TESTS_BOX_FILE_TRUTH_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct BoxTruth {
  std::string text;
  int l, b, r, t;  // engine coordinates, y upwards, right and top one past the ink
};

inline std::vector<BoxTruth> ReadBoxTruth(const std::string& path) {
  std::vector<BoxTruth> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    BoxTruth g;
    int page;
    if (s >> g.text >> g.l >> g.b >> g.r >> g.t >> page) out.push_back(g);
  }
  return out;
}

struct TopDownGlyph {
  std::string text;
  int x0, y0, x1, y1;  // top-down, as hOCR counts; ends exclusive
};

// The same glyphs in the top-down rows of a page `height` rows high.
inline std::vector<TopDownGlyph> ReadTopDownTruth(const std::string& path, int height) {
  std::vector<TopDownGlyph> out;
  for (const BoxTruth& g : ReadBoxTruth(path)) out.push_back(TopDownGlyph{g.text, g.l, height - g.t, g.r, height - g.b});
  return out;
}

#endif  // ENGINE_TESTS_BOX_FILE_TRUTH_H
