// Rendered glyph coverage, cached per face, size, synthetic style and
// quarter-pixel phase, for drawing plain text straight into bitmaps.
#ifndef VKDRW_GLYPHCACHE_H
#define VKDRW_GLYPHCACHE_H

#include <cmath>
#include <cstdint>
#include <functional>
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

// Size and glyph, and style, phase and antialiasing, packed into whole
// words in registers: compared field by field from a key just stored, the
// compiler's merged wide loads wait on the narrow stores.
struct GlyphKey {
  const Face* face;
  uint64_t sizeGlyph;  // size64, then the glyph above it
  uint64_t mode;       // style, then phase x 2 + antialias above it
  GlyphKey(const Face* f, uint32_t style, int32_t size64, uint32_t glyph, int32_t phase, bool antialias)
      : face(f),
        sizeGlyph(uint64_t(uint32_t(size64)) | uint64_t(glyph) << 32),
        mode(uint64_t(style) | uint64_t(uint32_t(phase) * 2 + (antialias ? 1 : 0)) << 32) {}
  GlyphKey() : face(nullptr), sizeGlyph(0), mode(0) {}
  int32_t size64() const { return int32_t(uint32_t(sizeGlyph)); }
  uint32_t glyph() const { return uint32_t(sizeGlyph >> 32); }
  uint32_t style() const { return uint32_t(mode); }
  int32_t phase() const { return int32_t((mode >> 32) / 2); }
  bool antialias() const { return ((mode >> 32) & 1) != 0; }
  bool operator==(const GlyphKey& o) const { return face == o.face && sizeGlyph == o.sizeGlyph && mode == o.mode; }
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = h * 31 + k.style();
    h = h * 31 + size_t(k.size64());
    h = h * 31 + k.glyph();
    h = h * 31 + size_t(k.mode >> 32);
    return h;
  }
};

// The images a thread used last, in front of the shared cache: a page draws
// the same few glyphs thousands of times, and the lock and hash lookup cost
// more than the blend of a small glyph. Faces live as long as the process,
// so a key never names another face later. A slot keeps its image alive
// until it is taken for another key, after the caller is done with it.
struct GlyphFront {
  struct Slot {
    GlyphKey key;
    std::shared_ptr<const GlyphImage> image;
  };
  Slot slots[256];
};

// The calling thread's front; text drawing takes it once for all its glyphs.
GlyphFront& ThreadGlyphFront();
// Fills the slot with the key's image from the shared cache; never null.
const GlyphImage* RenderGlyphInto(GlyphFront::Slot& slot, const GlyphKey& key);

// Thread-safe, with the calling thread's front. The image is held until the
// front's next call: use it before asking for another glyph. Never null.
// beforeRefill() runs before a slot takes another image: a caller holding
// images of earlier calls finishes with them there.
template <class BeforeRefill>
inline const GlyphImage* RenderGlyph(GlyphFront& front, const Face* face, uint32_t syntheticStyle,
                                     double pixelSize, uint32_t glyph, int32_t phase, bool antialias,
                                     BeforeRefill&& beforeRefill) {
  const double scaled = pixelSize * 64;
  const int32_t size64 = int32_t(std::fabs(scaled) < 1e9 ? RoundHalfAway(scaled) : std::lround(scaled));
  const GlyphKey key(face, syntheticStyle, size64, glyph, phase & 3, antialias);
  GlyphFront::Slot& slot = front.slots[GlyphKeyHash()(key) & 255];
  if (slot.image && slot.key == key) return slot.image.get();
  beforeRefill();
  return RenderGlyphInto(slot, key);
}

inline const GlyphImage* RenderGlyph(GlyphFront& front, const Face* face, uint32_t syntheticStyle,
                                     double pixelSize, uint32_t glyph, int32_t phase, bool antialias) {
  return RenderGlyph(front, face, syntheticStyle, pixelSize, glyph, phase, antialias, [] {});
}

inline const GlyphImage* RenderGlyph(const Face* face, uint32_t syntheticStyle, double pixelSize, uint32_t glyph,
                                     int32_t phase, bool antialias) {
  return RenderGlyph(ThreadGlyphFront(), face, syntheticStyle, pixelSize, glyph, phase, antialias);
}

}  // namespace vkdrw

#endif
