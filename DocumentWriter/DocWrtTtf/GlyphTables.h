// glyf, loca and hmtx: glyphs parsed one at a time for a subset, outlines
// replaced by callers, and the three tables written back in agreement.
#ifndef VK_DOCWRT_TTF_GLYPHTABLES_H
#define VK_DOCWRT_TTF_GLYPHTABLES_H

#include <cstdint>

#include "DocWrtTtf/FontTable.h"

struct GlyphElm {
  // Widest fields first: a CJK font has tens of thousands of these, and the
  // whole array is touched by every subset.
  uint16_t* endPts = nullptr;
  uint8_t* instructions = nullptr;
  uint16_t* components = nullptr;
  uint8_t* rest = nullptr;
  uint32_t outputOffset = 0;
  uint32_t writtenLength = 0;
  int16_t glyphId = 0;
  uint16_t dataLength = 0;
  int16_t numberOfContours = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t instructionLength = 0;
  uint16_t componentCount = 0;
  uint16_t restLength = 0;
  uint8_t dropped = 0;
  // The glyph's data contradicts its own header; it cannot be written.
  uint8_t malformed = 0;

  ~GlyphElm() { Clear(); }
  int Read(FontObj& font, uint16_t id, uint32_t offset, uint32_t glyphLength);
  int Write(FontObj& font);
  void Clear();
};
static_assert(sizeof(GlyphElm) <= 64, "GlyphElm grew past a cache line");

struct TtfAddedGlyph {
  uint32_t glyphId;
  uint32_t length;
  uint8_t* data;
};

class VLoca final : public VFontTable {
 public:
  uint32_t format = 0;
  uint16_t numGlyphs = 0;
  uint32_t* offsets = nullptr;  // numGlyphs + 1 byte offsets
  VLoca() : VFontTable(kTableLoca) {}
  ~VLoca();
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  void FreeOffsets();
};

class VHmtx final : public VFontTable {
 public:
  uint16_t numberOfHMetrics = 0;
  uint16_t numGlyphs = 0;
  uint16_t* metrics = nullptr;  // pairs: advance, left side bearing
  int16_t* extraBearings = nullptr;
  uint16_t metricsCount = 0;  // pairs held in metrics
  uint16_t extraCount = 0;    // values held in extraBearings
  VHmtx() : VFontTable(kTableHmtx) {}
  ~VHmtx();
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  void Free();
};

class VGlyp final : public VFontTable {
 public:
  uint16_t numGlyphs = 0;
  GlyphElm* elements = nullptr;
  uint32_t elementCount = 0;
  VLoca* loca = nullptr;
  AccountedArray<TtfAddedGlyph> added{256};
  VGlyp() : VFontTable(kTableGlyf) {}
  ~VGlyp();
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  int AddGlyph(uint32_t glyphId, const void* data, int32_t dataLength);
  void FreeElements();
  // The glyph's byte range in the source glyf table, 0 when empty or bad.
  int GlyphRange(uint32_t id, uint32_t* offset, uint32_t* glyphLength) const;
};

#endif
