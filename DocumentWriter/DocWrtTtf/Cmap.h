// The cmap table: encoding records, the subtables they point to, lookups in
// both directions, added mappings and the cut of a subset.
#ifndef VK_DOCWRT_TTF_CMAP_H
#define VK_DOCWRT_TTF_CMAP_H

#include <cstdint>

#include "DocWrtTtf/CmapSubtables.h"
#include "DocWrtTtf/FontTable.h"

class VCmap final : public VFontTable {
 public:
  uint16_t version = 0;
  uint16_t count = 0;
  VCmapGen** subtables = nullptr;
  int32_t preferred = -1;

  VCmap() : VFontTable(kTableCmap) {}
  ~VCmap();
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t CharToGlyph(uint32_t code);
  uint32_t GlyphToChar(uint32_t glyph);
  int32_t GetPreferredIndex();
  int AddMapping(uint32_t code, uint32_t glyph);
  int Subset(const uint16_t* glyphs, uint16_t glyphCount);
  void LimitGlyphs(uint16_t glyphCount);
  void GetCharRange(uint16_t* first, uint16_t* last) const;
  int GetUnicodeSegments(int32_t* rangeCount, uint32_t** ranges);
  uint16_t GetSubtableCount() const { return count; }
  int GetSubtableIds(int32_t index, uint16_t* platform, uint16_t* encoding) const;

 private:
  void Free();
  int Append(VCmapGen* subtable);
};

#endif
