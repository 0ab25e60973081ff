// Text decoding, glyph placement and line breaking shared by measuring,
// drawing and glyph outlines, so all three agree to the last unit.
#ifndef VKDRW_TEXTLAYOUT_H
#define VKDRW_TEXTLAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkdrw_objects.h"

namespace vkdrw {

struct Face;

// Code points of a text with, for each, its first element in the source.
struct DecodedText {
  std::vector<uint32_t> cps;
  std::vector<int32_t> source;  // cps.size() + 1 entries; last = source length
  void Clear() { cps.clear(); source.clear(); }
};

// Wide text may hold UTF-16 surrogate pairs in two 32-bit elements; a
// negative length means NUL-terminated. False for bad arguments.
bool DecodeWide(const wchar_t* text, int32_t length, DecodedText& out);
bool DecodeUtf8(const char* text, int32_t length, DecodedText& out);
inline bool Decode(const wchar_t* text, int32_t length, DecodedText& out) { return DecodeWide(text, length, out); }
inline bool Decode(const char* text, int32_t length, DecodedText& out) { return DecodeUtf8(text, length, out); }
// UTF-8 of one code point.
void AppendUtf8(std::string& out, uint32_t codepoint);

struct GlyphItem {
  uint32_t glyph;
  const Face* face;
  double x, y;  // pen position from the start of the text, world units
  int32_t cp;   // first code point of its cluster
};

struct ShapedText {
  std::vector<GlyphItem> glyphs;
  std::vector<double> advance;  // per code point (a cluster's on its first)
  std::vector<double> prefix;   // prefix sums of advance, cps.size() + 1
  bool plainAscii = false;      // printable ASCII only, all in the first face
};

// Glyphs of `face` at `size` world units per em, with per-character
// fallback faces for characters the face lacks, chosen for the family the
// caller asked for (the face may be its substitute) and the language; with
// no language East Asian characters take one for the whole text. In the
// "Symbol" family, private-use codes U+F020-U+F0FF the face lacks take the
// glyphs of their byte codes.
void ShapeText(const Face* face, uint32_t style, double size, const DecodedText& text, ShapedText& out,
               const std::string& family = {}, const std::string& language = {});

struct TextLine {
  int32_t begin, end, next;  // code points [begin, end) drawn; next line starts at next
  int32_t fitEnd;            // without wrapping: end of what fits the width
  double width;              // of [begin, end), or of what fits
};

struct LineOptions {
  double maxWidth = 0;  // <= 0: unbounded
  bool wrap = true;
  bool trailingSpaces = false;
};

void BreakLines(const DecodedText& text, const ShapedText& shaped, const LineOptions& options,
                std::vector<TextLine>& lines);

// Width (font units) of a space character the face has no glyph for.
double MissingSpaceWidth(const Face* face, uint32_t c);
// A character's advance (font units) as laid out: its glyph's, or for a
// space the face lacks (tab aside) MissingSpaceWidth.
double CharAdvance(const Face* face, uint32_t c);
// For the glyph the face gives c, which the caller looked up once: whether
// c is a space character (tab aside) the face lacks, drawn as nothing, and
// CharAdvance.
bool IsMissingSpaceGlyph(uint32_t c, uint32_t glyph);
double GlyphCharAdvance(const Face* face, uint32_t c, uint32_t glyph);
// Vertical metrics of a face at a size, world units.
struct LineMetrics {
  double ascent, descent, lineHeight;
};
LineMetrics MetricsAt(const Face* face, double size);

}  // namespace vkdrw

#endif
