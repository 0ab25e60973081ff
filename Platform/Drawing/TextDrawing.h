// Text blocks: one layout for measuring, drawing and outlining.
#ifndef VKDRW_TEXTDRAWING_H
#define VKDRW_TEXTDRAWING_H

#include <vector>

#include "PathGeometry.h"
#include "TextLayout.h"

namespace vkdrw {

class FontImpl;

struct TextBlock {
  ShapedText shaped;
  std::vector<TextLine> lines;
  LineMetrics metrics{};
  double size = 0;          // world units per em
  size_t visible = 0;       // lines to draw
  std::vector<PointD> at;   // per visible line: left x and baseline y
  std::vector<double> width;
  RectD bounds{};           // of the visible lines
  bool clip = false;        // clip to `layout`
  RectD layout{};
};

// Lays out decoded text at a point (origin) or in a rectangle (layout).
void LayoutTextBlock(const DecodedText& text, FontImpl* font, double dpi, StringFormat* format,
                     const PointD* origin, const RectD* layout, TextBlock& block);

// Glyph outlines (plus underline and strike-out) appended as figures.
int32_t AddTextOutline(Engine* engine, const DecodedText& text, Font* font, const PointD* origin,
                       const RectD* layout, StringFormat* format, PathGeometry& out);

}  // namespace vkdrw

#endif
