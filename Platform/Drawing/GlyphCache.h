// Rendered glyph coverage, cached per face, size, synthetic style and
// quarter-pixel phase, for drawing plain text straight into bitmaps.
#ifndef VKDRW_GLYPHCACHE_H
#define VKDRW_GLYPHCACHE_H

#include <cstdint>
#include <memory>
#include <vector>

namespace vkdrw {

struct Face;

constexpr size_t kCoveragePadding = 16;

struct GlyphImage {
  int32_t left = 0, top = 0;  // offset of the image from the pen position (top = rows above)
  int32_t width = 0, height = 0;
  // width * height, 0..255, then kCoveragePadding zeros, so sixteen bytes
  // can be read from any pixel.
  std::vector<uint8_t> coverage;
  // Per row, the columns [first, end) holding its nonzero coverage (0, 0
  // for an empty row): blending skips the rest.
  std::vector<int32_t> spans;
};

// std::lround for |x| < 2^52, inline: the library call costs more than
// the blend of a small glyph's row. x - t is exact in that range.
inline int64_t RoundHalfAway(double x) {
  const int64_t t = int64_t(x);
  const double f = x - double(t);
  return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

// Thread-safe. The image is held for the calling thread until its next
// call: use it before asking for another glyph. Never null.
const GlyphImage* RenderGlyph(const Face* face, uint32_t syntheticStyle, double pixelSize, uint32_t glyph,
                              int32_t phase, bool antialias);

}  // namespace vkdrw

#endif
