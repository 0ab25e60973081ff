// Rendered glyph coverage, cached per face, size, synthetic style and
// quarter-pixel phase, for drawing plain text straight into bitmaps.
#ifndef VKDRW_GLYPHCACHE_H
#define VKDRW_GLYPHCACHE_H

#include <cstdint>
#include <memory>
#include <vector>

namespace vkdrw {

struct Face;

struct GlyphImage {
  int32_t left = 0, top = 0;  // offset of the image from the pen position (top = rows above)
  int32_t width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width * height, 0..255
};

// Thread-safe; images live until the process ends or the cache is trimmed,
// so callers copy what they need while holding the returned pointer only
// for one drawing call.
std::shared_ptr<const GlyphImage> RenderGlyph(const Face* face, uint32_t syntheticStyle, double pixelSize,
                                              uint32_t glyph, int32_t phase, bool antialias);

}  // namespace vkdrw

#endif
