// Base of every table object of a font and the tables of fixed layout: head,
// hhea, maxp and OS/2 as field lists, cvt, fpgm and prep as opaque blocks.
#ifndef VK_DOCWRT_TTF_FONTTABLE_H
#define VK_DOCWRT_TTF_FONTTABLE_H

#include <cstdint>

#include "DocWrt/AccountedBuffer.h"

// FontObj holds the table objects by value and its header includes this one, so only a forward
// declaration can stand here.
class FontObj;

// Ids index FontObj's per-table arrays, so they must stay below kTableIdCount, which sizes them.
// The post table has an id but no object in FontObj; GetFontSetting reads its bytes directly.
enum TtfTableId : uint32_t {
  kTableWhole = 0, kTableHead = 1, kTableHhea = 2, kTableLoca = 3, kTableMaxp = 4, kTableCvt = 5,
  kTablePrep = 6, kTableGlyf = 7, kTableHmtx = 8, kTableFpgm = 9, kTableName = 10, kTableOs2 = 11,
  kTableCmap = 12, kTablePost = 13, kTableIdCount = 14,
};

// Field codes of a header described as a list of fields.
enum TtfFieldType : uint8_t {
  // A code stands for one whole field, whatever its width: kFieldFixed covers 4 bytes and
  // kFieldDateTime 8.
  kFieldU8 = 0, kFieldByte = 1, kFieldU16 = 2, kFieldI16 = 3, kFieldU32 = 4, kFieldI32 = 5,
  kFieldFixed = 6, kFieldFWord = 7, kFieldUFWord = 8, kFieldReserved = 9, kFieldDateTime = 10,
};

// Returned when OS/2 is present but shorter than its 68-byte minimum. Success is 1 throughout, so
// callers test for 1 rather than for nonzero.
constexpr int kTtfInvalidData = 13;

// Common state and interface of the tables. Read fills an object from the source, Write sends it
// to the output and records where it landed. Both return 1 on success.
class VFontTable {
 public:
  // Size in the source, as opposed to savedLength, which is the size in the output.
  uint32_t length = 0;
  uint32_t tableId;
  // Excludes the zero padding after the table: head records 54 although 56 bytes are written.
  uint32_t savedLength = 0;
  // Output position at the start of Write, noted even when the table turns out empty.
  uint32_t savedOffset = 0;

  explicit VFontTable(uint32_t id) : tableId(id) {}
  virtual int Read(FontObj& font) = 0;
  virtual int Write(FontObj& font) = 0;
  // Sum of the written table (padding included) read back from the output.
  uint32_t ComputeWrittenChecksum(FontObj& font) const;
  // 1 when the table's bytes in the source sum to expected.
  int VerifyChecksum(FontObj& font, uint32_t expected);

 protected:
  // Protected and not virtual, so a table cannot be deleted through this base; the objects live as
  // members of FontObj.
  ~VFontTable() = default;
};

#pragma pack(push, 1)
// Signed whole part plus an unsigned fraction in 65536ths: 1.5 is integer 1, fraction 32768, and
// -0.5 is integer -1, fraction 32768.
struct Fixed16 {
  int16_t integer;
  uint16_t fraction;
};
// A 64-bit count of seconds since 1904 with the high half first, as in the file.
struct LongDateTime {
  uint32_t high;
  uint32_t low;
};
// Without packing the size would round up to 56 instead of the 54 bytes of the file.
struct HeadRecord {
  Fixed16 version, fontRevision;
  uint32_t checkSumAdjustment, magicNumber;
  uint16_t flags, unitsPerEm;
  LongDateTime created, modified;
  int16_t xMin, yMin, xMax, yMax;
  uint16_t macStyle, lowestRecPPEM;
  int16_t fontDirectionHint, indexToLocFormat, glyphDataFormat;
};
struct HheaRecord {
  Fixed16 version;
  int16_t ascender, descender, lineGap;
  uint16_t advanceWidthMax;
  int16_t minLeftSideBearing, minRightSideBearing, xMaxExtent, caretSlopeRise, caretSlopeRun, caretOffset;
  int16_t reserved[4];
  int16_t metricDataFormat;
  uint16_t numberOfHMetrics;
};
// FontObj::Subset lowers numGlyphs here when it cuts the font.
struct MaxpRecord {
  Fixed16 version;
  uint16_t numGlyphs, maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones,
      maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements,
      maxSizeOfInstructions, maxComponentElements, maxComponentDepth;
};
// Packing matters most here: ulUnicodeRange sits at offset 42, where normal alignment would insert
// two bytes and shift all that follows. VOs2::Read uses a file size as an offset into this record.
struct Os2Record {
  uint16_t version;
  int16_t xAvgCharWidth;
  uint16_t usWeightClass, usWidthClass;
  int16_t fsType;
  int16_t ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset, ySuperscriptXSize,
      ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset, yStrikeoutSize, yStrikeoutPosition,
      sFamilyClass;
  uint8_t panose[10];
  uint32_t ulUnicodeRange[4];
  uint8_t achVendID[4];
  uint16_t fsSelection, usFirstCharIndex, usLastCharIndex;
  int16_t sTypoAscender, sTypoDescender, sTypoLineGap;
  uint16_t usWinAscent, usWinDescent;
  uint32_t ulCodePageRange1, ulCodePageRange2;
  int16_t sxHeight, sCapHeight;
  uint16_t usDefaultChar, usBreakChar, usMaxContext, usLowerOpticalPointSize, usUpperOpticalPointSize;
};
#pragma pack(pop)
// The Write methods state 54, 36 and 32 as plain numbers, so these checks stop a record from
// drifting away from them.
static_assert(sizeof(HeadRecord) == 54, "head record");
static_assert(sizeof(HheaRecord) == 36, "hhea record");
static_assert(sizeof(MaxpRecord) == 32, "maxp record");
static_assert(sizeof(Os2Record) == 100, "OS/2 record");

class VHead final : public VFontTable {
 public:
  // FontObj::AddGlyph takes 0 here as the sign that the font's tables still have to be loaded.
  uint32_t loaded = 0;
  HeadRecord rec{};
  VHead() : VFontTable(kTableHead) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
};

class VHhea final : public VFontTable {
 public:
  // Subset caps numberOfHMetrics at the new glyph count and hands the same value to hmtx, so the
  // two tables agree.
  HheaRecord rec{};
  VHhea() : VFontTable(kTableHhea) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
};

class VMaxp final : public VFontTable {
 public:
  uint32_t loaded = 0;
  MaxpRecord rec{};
  VMaxp() : VFontTable(kTableMaxp) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
};

// Has no loaded flag; a length of 0 is what tells Write to leave the table out.
class VOs2 final : public VFontTable {
 public:
  Os2Record rec{};
  VOs2() : VFontTable(kTableOs2) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
};

// cvt, fpgm and prep: instructions and control values copied unchanged.
class VByteTable : public VFontTable {
 public:
  // Holds exactly length bytes after a successful read; the padding is added only in the output.
  AccountedBuffer bytes{0};
  uint32_t loaded = 0;
  explicit VByteTable(uint32_t id) : VFontTable(id) {}
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;

 protected:
  ~VByteTable() = default;
};
class VCvt final : public VByteTable {
 public:
  VCvt() : VByteTable(kTableCvt) {}
};
class VFpgm final : public VByteTable {
 public:
  VFpgm() : VByteTable(kTableFpgm) {}
};
class VPrep final : public VByteTable {
 public:
  VPrep() : VByteTable(kTablePrep) {}
};

#endif
