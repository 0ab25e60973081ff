// The cmap subtable formats behind one interface: 0, 2 (recognised only), 4,
// 6, 12 and 14.
#ifndef VK_DOCWRT_TTF_CMAPSUBTABLES_H
#define VK_DOCWRT_TTF_CMAPSUBTABLES_H

#include <cstdint>

#include "DocWrt/AccountedBuffer.h"

// Maps character codes to glyph ids through one base class, VCmapGen, with a derived class for
// each subtable layout. Read and Write are handed the FontObj to work with; lookup and editing
// calls act on the members held in between, and subsetting passes a GlyphSet to KeepGlyphs.
// Virtuals that are not pure have a body in the base, so a derived class overrides just those its
// layout needs.
class FontObj;

// Glyph ids kept by a subset, one bit each.
struct GlyphSet {
  AccountedArray<uint32_t> words{1024, true};
  // Highest glyph id Has will look up; words must hold at least (largest >> 5) + 1 entries, as Has
  // checks no other bound.
  uint32_t largest = 0;
  // Glyph 70 is bit 6 of word 2, since 70 >> 5 is 2 and 70 & 31 is 6. An id above largest counts
  // as not kept.
  bool Has(uint32_t g) const {
    return g <= largest && words.data && (words[g >> 5] >> (g & 31) & 1u);
  }
};

class VCmapGen {
 public:
  uint16_t platformId = 0;
  uint16_t encodingId = 3;
  uint32_t offset = 0;
  uint32_t kind;
  uint16_t length = 0;
  uint16_t language = 0;
  uint16_t firstChar = 0;
  uint16_t lastChar = 0;
  uint32_t empty = 0;

  explicit VCmapGen(uint32_t formatKind) : kind(formatKind) {}
  virtual ~VCmapGen() = default;
  virtual int Read(FontObj& font) = 0;
  virtual int Write(FontObj& font) = 0;
  virtual uint32_t GetLength() = 0;
  virtual uint32_t CharToGlyph(uint32_t code) = 0;
  virtual void LimitGlyphs(uint16_t glyphCount) = 0;
  virtual int KeepGlyphs(const GlyphSet& set);
  virtual int AppendCodeRanges(AccountedArray<uint32_t>& list);
  virtual int AddMapping(uint32_t code, uint32_t glyph);
  virtual uint32_t GlyphToChar(uint32_t glyph);

  void SetIds(uint16_t platform, uint16_t encoding, uint32_t recordOffset) {
    platformId = platform;
    encodingId = encoding;
    offset = recordOffset;
  }
  void GetIds(uint16_t* platform, uint16_t* encoding, uint32_t* recordOffset) const {
    *platform = platformId;
    *encoding = encodingId;
    *recordOffset = offset;
  }
  void GetCharRange(uint16_t* first, uint16_t* last) const {
    *first = firstChar;
    *last = lastChar;
  }

 protected:
  // Unicode subtables only: platform 0, or 3 with encoding 1 or 10.
  bool IsUnicode() const { return platformId == 0 || (platformId == 3 && (encodingId == 1 || encodingId == 10)); }
};

// The values are not format numbers: format 4 is 2 and format 12 is 6.
enum CmapKind : uint32_t { kCmapKind0 = 0, kCmapKind2 = 1, kCmapKind4 = 2, kCmapKind6 = 3, kCmapKind12 = 6, kCmapKind14 = 7 };

class VCmap0 final : public VCmapGen {
 public:
  // Indexed by the code itself, so only codes 0 to 255 have an entry, and a one-byte entry can
  // name no glyph above 255.
  uint8_t glyphIdArray[256] = {};
  VCmap0() : VCmapGen(kCmapKind0) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override;
  uint32_t CharToGlyph(uint32_t code) override;
  void LimitGlyphs(uint16_t glyphCount) override;
  int KeepGlyphs(const GlyphSet& set) override;
  int AddMapping(uint32_t code, uint32_t glyph) override;
  uint32_t GlyphToChar(uint32_t glyph) override;
};

class VCmap2 final : public VCmapGen {
 public:
  VCmap2() : VCmapGen(kCmapKind2) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override { return 0; }
  uint32_t CharToGlyph(uint32_t) override { return 0; }
  void LimitGlyphs(uint16_t) override {}
};

class VCmap4 final : public VCmapGen {
 public:
  uint16_t segCount = 0;
  uint16_t searchRange = 0, entrySelector = 0, rangeShift = 0;
  // endCode, startCode and idDelta run in parallel: entry i of each describes segment i, so
  // dropping a segment means moving all of them and the idRangeOffset values together.
  uint16_t* endCode = nullptr;
  uint16_t reservedPad = 0;
  uint16_t* startCode = nullptr;
  int16_t* idDelta = nullptr;
  // Kept in one block because a nonzero idRangeOffset is a byte distance from its own entry into
  // the glyph array; changing segCount shifts that distance.
  uint16_t* rangeOffsets = nullptr;  // segCount idRangeOffset values, then the glyph array
  uint32_t rangeOffsetCount = 0;
  VCmap4() : VCmapGen(kCmapKind4) {}
  ~VCmap4() override;
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override;
  uint32_t CharToGlyph(uint32_t code) override;
  void LimitGlyphs(uint16_t glyphCount) override;
  int KeepGlyphs(const GlyphSet& set) override;
  int AppendCodeRanges(AccountedArray<uint32_t>& list) override;
  uint32_t GlyphToChar(uint32_t glyph) override;

 private:
  uint32_t GlyphCount() const;
  uint16_t SegmentGlyph(uint32_t segment, uint32_t code) const;
  // First code a segment decides: codes up to an earlier segment's end are
  // found there first.
  uint32_t FirstReachable(uint32_t segment, uint32_t* maxEnd) const;
};

class VCmap6 final : public VCmapGen {
 public:
  uint16_t firstCode = 0;
  uint16_t entryCount = 0;
  // Entry i belongs to code firstCode + i: with firstCode 32, code 65 is entry 33.
  uint16_t* glyphIdArray = nullptr;
  VCmap6() : VCmapGen(kCmapKind6) {}
  ~VCmap6() override;
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override;
  uint32_t CharToGlyph(uint32_t code) override;
  void LimitGlyphs(uint16_t glyphCount) override;
  int KeepGlyphs(const GlyphSet& set) override;
  int AppendCodeRanges(AccountedArray<uint32_t>& list) override;
  uint32_t GlyphToChar(uint32_t glyph) override;
};

// Both ends are inclusive and glyph ids rise with the codes: a group 65 to 90 starting at glyph 36
// gives code 67 glyph 38.
struct CmapGroup {
  uint32_t startCharCode;
  uint32_t endCharCode;
  uint32_t startGlyphId;
};

class VCmap12 final : public VCmapGen {
 public:
  uint16_t reserved = 0;
  uint32_t length32 = 0;
  uint32_t language32 = 0;
  AccountedArray<CmapGroup> groups{1024};
  VCmap12() : VCmapGen(kCmapKind12) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override { return length32; }
  uint32_t CharToGlyph(uint32_t code) override;
  void LimitGlyphs(uint16_t glyphCount) override;
  int KeepGlyphs(const GlyphSet& set) override;
  int AppendCodeRanges(AccountedArray<uint32_t>& list) override;
  int AddMapping(uint32_t code, uint32_t glyph) override;
  uint32_t GlyphToChar(uint32_t glyph) override;

 private:
  int InsertGroup(uint32_t start, uint32_t end, uint32_t glyph);
  void MergeAround(uint64_t position);
  void MergePair(uint64_t i);
  // Sixteen header bytes plus twelve for each group, so three groups give 52. GetLength returns
  // the stored value, so this has to run after a change in the number of groups.
  void UpdateLength() { length32 = 16 + 12 * static_cast<uint32_t>(groups.Count()); }
};

// additionalCount leaves out the first value: start 0x4E00 with count 2 covers 0x4E00 to 0x4E02.
struct UvsRange {
  uint32_t startUnicodeValue;
  uint32_t additionalCount;
};
struct UvsMapping {
  uint32_t unicodeValue;
  uint32_t glyphId;
};
struct UvsRecord {
  uint32_t varSelector = 0;
  uint32_t defaultUVSOffset = 0;
  uint32_t nonDefaultUVSOffset = 0;
  AccountedArray<UvsRange> ranges{1024};
  AccountedArray<UvsMapping> mappings{1024};
};

class VCmap14 final : public VCmapGen {
 public:
  uint32_t length32 = 0;
  uint32_t numRecords = 0;
  UvsRecord* records = nullptr;
  uint32_t recordCapacity = 0;
  uint32_t layoutStale = 1;
  VCmap14() : VCmapGen(kCmapKind14) {}
  ~VCmap14() override;
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  uint32_t GetLength() override;
  uint32_t CharToGlyph(uint32_t code) override;
  void LimitGlyphs(uint16_t glyphCount) override;
  int KeepGlyphs(const GlyphSet& set) override;

 private:
  void ComputeLayout();
  // layoutStale starts at 1, so the first call computes the layout. Code that alters the records
  // must set the flag again, or the old layout stays in use.
  void EnsureLayout() {
    if (layoutStale) ComputeLayout();
  }
};

#endif
