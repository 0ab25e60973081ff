// cmap subtable behaviour on hand-made tables.
#include <gtest/gtest.h>

#include "DocWrtTtf/FontObj.h"
#include "TtfTestSupport.h"

namespace {

// A glyph set written as a list. Glyph g is bit g % 32 of word g / 32, so glyph 36 sets bit 4 of
// word 1, and the largest id decides how many words there are. The words must start at zero, since
// bits are only ORed in.
struct SetOf : GlyphSet {
  SetOf(std::initializer_list<uint16_t> glyphs) {
    uint16_t top = 0;
    for (uint16_t g : glyphs) top = std::max(top, g);
    largest = top;
    words.Resize(top / 32 + 1);
    for (uint16_t g : glyphs) words[g >> 5] |= 1u << (g & 31);
  }
};

// Copies the groups out, so a snapshot stays valid while AddMapping or KeepGlyphs rearranges the
// table's own array.
std::vector<CmapGroup> Groups(const VCmap12& t) { return std::vector<CmapGroup>(t.groups.Items(), t.groups.Items() + t.groups.Count()); }

TEST(Cmap12, LookupsBothWays) {
  VCmap12 t;
  t.groups.Append({0x20, 0x7E, 3});
  t.groups.Append({0x4E00, 0x4E05, 200});
  // A group maps by distance from its start: 0x41 - 0x20 + 3 = 36. Code 0x7F falls in the gap
  // between the two groups and gives 0.
  EXPECT_EQ(36u, t.CharToGlyph(0x41));
  EXPECT_EQ(203u, t.CharToGlyph(0x4E03));
  EXPECT_EQ(0u, t.CharToGlyph(0x7F));
  EXPECT_EQ(0x4E01u, t.GlyphToChar(201));
}

TEST(Cmap12, AddMappingSplitsAndMerges) {
  VCmap12 t;
  // Code and glyph both rise by one each time, so the three mappings run on into a single group.
  ASSERT_EQ(1, t.AddMapping(65, 10));
  ASSERT_EQ(1, t.AddMapping(66, 11));
  ASSERT_EQ(1, t.AddMapping(67, 12));
  ASSERT_EQ(1u, t.groups.Count());
  EXPECT_EQ(67u, t.groups[0].endCharCode);
  // Glyph 50 breaks the run in the middle, leaving 65 to 10, 66 to 50 and 67 to 12 as three
  // groups.
  ASSERT_EQ(1, t.AddMapping(66, 50));
  auto g = Groups(t);
  ASSERT_EQ(3u, g.size());
  EXPECT_EQ(50u, g[1].startGlyphId);
  EXPECT_EQ(12u, g[2].startGlyphId);
  // With glyph 11 back, 66 joins the group on its left, while 67 stays a group of its own.
  ASSERT_EQ(1, t.AddMapping(66, 11));
  g = Groups(t);
  ASSERT_EQ(2u, g.size());
  EXPECT_EQ(65u, g[0].startCharCode);
  EXPECT_EQ(66u, g[0].endCharCode);
  EXPECT_EQ(67u, g[1].startCharCode);
  // A format 12 subtable has a 16-byte header and 12 bytes for each group.
  EXPECT_EQ(16u + 24u, t.GetLength());
}

TEST(Cmap12, KeepGlyphs) {
  VCmap12 t;
  t.groups.Append({0x20, 0x7E, 3});
  // Glyphs 3 and 4 belong to codes 0x20 and 0x21, so the group is cut down to those two.
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({3, 4})));
  auto g = Groups(t);
  ASSERT_EQ(1u, g.size());
  EXPECT_EQ(0x21u, g[0].endCharCode);
  // No code maps to glyph 1000, so every group goes and only the header still counts towards the
  // length.
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({1000})));
  EXPECT_EQ(1u, t.empty);
  EXPECT_EQ(16u, t.GetLength());
}

TEST(Cmap0, MappingRules) {
  VCmap0 t;
  // Format 0 holds one byte per code and one per glyph, so 300 is refused in either place.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, t.AddMapping(300, 5));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, t.AddMapping(5, 300));
  EXPECT_EQ(1, t.AddMapping(5, 7));
  EXPECT_EQ(1, t.AddMapping(5, 8));
  EXPECT_EQ(8u, t.CharToGlyph(5));
  EXPECT_EQ(1, t.AddMapping(9, 8));
  // Codes 5 and 9 both lead to glyph 8 by now; the lower code is the answer. A glyph without a
  // code gives 0.
  EXPECT_EQ(5u, t.GlyphToChar(8));
  EXPECT_EQ(0u, t.GlyphToChar(99));
}

// Builds a format 4 subtable in memory from segments and a glyph array.
struct Seg {
  // One segment as the format stores it: a first and last code, both included, a delta added
  // modulo 65536, and a range offset that is 0 when the delta alone gives the glyph.
  uint16_t start, end;
  int16_t delta;
  uint16_t rangeOffset;
};
// The range offsets and the glyph array share one allocation, because a range offset counts bytes
// from its own slot and must be able to reach the glyphs behind the last offset. The search fields
// are not filled in here, so a test that reads them sees what KeepGlyphs worked out.
void Fill(VCmap4& t, std::vector<Seg> segs, std::vector<uint16_t> glyphArray) {
  t.segCount = static_cast<uint16_t>(segs.size());
  t.endCode = static_cast<uint16_t*>(V_LocalAlloc(segs.size(), 2, VK_SRC));
  t.startCode = static_cast<uint16_t*>(V_LocalAlloc(segs.size(), 2, VK_SRC));
  t.idDelta = static_cast<int16_t*>(V_LocalAlloc(segs.size(), 2, VK_SRC));
  t.rangeOffsetCount = static_cast<uint32_t>(segs.size() + glyphArray.size());
  t.rangeOffsets = static_cast<uint16_t*>(V_LocalAlloc(t.rangeOffsetCount, 2, VK_SRC));
  for (size_t i = 0; i < segs.size(); ++i) {
    t.startCode[i] = segs[i].start;
    t.endCode[i] = segs[i].end;
    t.idDelta[i] = segs[i].delta;
    t.rangeOffsets[i] = segs[i].rangeOffset;
  }
  for (size_t k = 0; k < glyphArray.size(); ++k) t.rangeOffsets[segs.size() + k] = glyphArray[k];
  // 16 bytes of fixed fields, four 16-bit values per segment and one per glyph array entry.
  t.length = static_cast<uint16_t>(16 + 8 * segs.size() + 2 * glyphArray.size());
  t.platformId = 3;
  t.encodingId = 1;
}

TEST(Cmap4, DeltaSegments) {
  VCmap4 t;
  Fill(t, {{0x20, 0x7E, -29, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  // 0x41 is 65, and 65 - 29 = 36.
  EXPECT_EQ(36u, t.CharToGlyph(0x41));
  EXPECT_EQ(0u, t.CharToGlyph(0x80));
  EXPECT_EQ(0x41u, t.GlyphToChar(36));
  AccountedArray<uint32_t> ranges;
  ASSERT_EQ(1, t.AppendCodeRanges(ranges));
  // One start and end pair: the closing 0xFFFF segment is not reported as a range.
  ASSERT_EQ(2u, ranges.Count());
  EXPECT_EQ(0x20u, ranges[0]);
  EXPECT_EQ(0x7Eu, ranges[1]);
  // Glyph 36 belongs to 0x41 alone, so the wide segment shrinks to one code and the closing
  // segment follows it.
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({36})));
  ASSERT_EQ(2, t.segCount);
  EXPECT_EQ(0x41, t.startCode[0]);
  EXPECT_EQ(0x41, t.endCode[0]);
  // For two segments the search range is 2 * 2 = 4, the selector is log2(2) = 1 and the shift is 2
  // * 2 - 4 = 0. Readers that search by these fields need them to match the new count.
  EXPECT_EQ(4, t.searchRange);
  EXPECT_EQ(1, t.entrySelector);
  EXPECT_EQ(0, t.rangeShift);
  EXPECT_EQ(32u, t.GetLength());
  EXPECT_EQ(36u, t.CharToGlyph(0x41));
  EXPECT_EQ(0u, t.CharToGlyph(0x42));
}

TEST(Cmap4, KeepingGlyphZeroLeavesOneClosingSegment) {
  VCmap4 t;
  Fill(t, {{0x20, 0x7E, -29, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  // The closing segment maps 0xFFFF to 0xFFFF + 1, which wraps to glyph 0. Keeping glyph 0 must
  // not turn that code into a kept segment in front of a second closing one.
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({0, 36})));
  ASSERT_EQ(2, t.segCount);
  EXPECT_EQ(0xFFFF, t.startCode[1]);
}

TEST(Cmap4, WrappingDeltaSegment) {
  VCmap4 t;
  Fill(t, {{0xE000, 0xE0FF, 0x1F80, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  // Sums wrap at 16 bits: 0xE000 + 0x1F80 = 0xFF80, while 0xE080 + 0x1F80 = 0x10000 becomes 0. The
  // reverse lookup has to undo the same wrap, so glyph 5 comes from 0xE085.
  EXPECT_EQ(0xFF80u, t.CharToGlyph(0xE000));
  EXPECT_EQ(0u, t.CharToGlyph(0xE080));
  EXPECT_EQ(0xE000u + 0x85, t.GlyphToChar(5));
  EXPECT_EQ(0xE001u, t.GlyphToChar(0xFF81));
}

TEST(Cmap4, ArraySegments) {
  VCmap4 t;
  // idRangeOffset of segment 0 points two slots ahead: to the glyph array.
  Fill(t, {{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {10, 0, 12});
  EXPECT_EQ(10u, t.CharToGlyph(0x41));
  // A zero in the glyph array means no glyph, even though the code lies inside the segment.
  EXPECT_EQ(0u, t.CharToGlyph(0x42));
  EXPECT_EQ(0x43u, t.GlyphToChar(12));
  VCmap4 u;
  Fill(u, {{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {10, 11, 12});
  // All three codes survive, and the test expects the segment to go on using a glyph array instead
  // of a delta.
  ASSERT_EQ(1, u.KeepGlyphs(SetOf({10, 11, 12})));
  ASSERT_EQ(2, u.segCount);
  EXPECT_NE(0, u.rangeOffsets[0]);
  for (uint16_t c = 0x41; c <= 0x43; ++c) EXPECT_EQ(10u + (c - 0x41), u.CharToGlyph(c));
  VCmap4 v;
  Fill(v, {{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {10, 11, 12});
  // A single surviving code needs no array; the delta 11 - 0x42 = -55 carries it.
  ASSERT_EQ(1, v.KeepGlyphs(SetOf({11})));
  EXPECT_EQ(0, v.rangeOffsets[0]);
  EXPECT_EQ(static_cast<int16_t>(11 - 0x42), v.idDelta[0]);
  EXPECT_EQ(11u, v.CharToGlyph(0x42));
}

TEST(Cmap4, LimitGlyphsShortensSegments) {
  VCmap4 t;
  Fill(t, {{0x20, 0x7E, -29, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  // Only glyphs below 20 remain: 0x30 gives 48 - 29 = 19, and 0x31 would give 20. The last
  // character then follows the shortened segment, not the closing 0xFFFF.
  t.LimitGlyphs(20);
  EXPECT_EQ(0x30, t.endCode[0]);
  EXPECT_EQ(0x20, t.firstChar);
  EXPECT_EQ(0x30, t.lastChar);
}

TEST(Cmap4, OverlappingSegmentsStayBounded) {
  VCmap4 t;
  std::vector<Seg> segs;
  // Each of the 2000 segments covers nearly the whole code space with a different delta. Visiting
  // every code of every segment would take about 131 million steps.
  for (int i = 0; i < 2000; ++i) segs.push_back({0, 0xFFFE, static_cast<int16_t>(i), 0});
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  Fill(t, segs, {});
  // The first segment that holds a code decides, and its delta is 0, so 0x41 maps to itself.
  EXPECT_EQ(0x41u, t.CharToGlyph(0x41));
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({0x41, 0x42})));
  EXPECT_EQ(0x41u, t.CharToGlyph(0x41));
  EXPECT_EQ(0u, t.CharToGlyph(0x43));
  // Code 0x40 would reach glyph 0x41 through the second segment, whose delta is 1. The first
  // segment holds 0x40 as well and wins, so 0x41 is the only right answer.
  EXPECT_EQ(0x41u, t.GlyphToChar(0x41));
}

TEST(Cmap14, LayoutLookupAndKeep) {
  VCmap14 t;
  t.records = new UvsRecord[2];
  // The array comes from a plain new here, so it is entered in the resource list by hand, as an
  // array.
  V_ResourceAdd(VK_RESOURCE_ARRAY, t.records, VK_SRC);
  t.numRecords = 2;
  t.records[0].varSelector = 0xFE00;
  // Any nonzero value marks the record as having a default table; GetLength replaces it with the
  // real offset.
  t.records[0].defaultUVSOffset = 1;
  t.records[0].ranges.Append({0x30, 2});
  t.records[0].ranges.Append({0x40, 0});
  t.records[1].varSelector = 0xFE01;
  t.records[1].nonDefaultUVSOffset = 1;
  t.records[1].mappings.Append({0x3B1, 123});
  // The header and two records take 10 + 2 * 11 = 32 bytes. The default table starts there with 4
  // + 2 * 4 = 12 bytes, and the mappings at 44 take 4 + 5 = 9, which makes 53. The two offsets
  // checked next are set by this call.
  EXPECT_EQ(53u, t.GetLength());
  EXPECT_EQ(32u, t.records[0].defaultUVSOffset);
  EXPECT_EQ(44u, t.records[1].nonDefaultUVSOffset);
  EXPECT_EQ(123u, t.CharToGlyph(0x3B1));
  // 0x31 lies in the default range 0x30 to 0x32, which names no glyph.
  EXPECT_EQ(0u, t.CharToGlyph(0x31));
  // Glyph 123 is not kept, so the second record loses its only mapping and is dropped. Default
  // ranges hold no glyph ids, so the first record stays.
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({5})));
  EXPECT_EQ(1u, t.numRecords);
  EXPECT_EQ(0u, t.empty);
  // Clearing the offset takes away the record's default table although its ranges are still in
  // memory, so nothing is left to keep.
  t.records[0].defaultUVSOffset = 0;
  ASSERT_EQ(1, t.KeepGlyphs(SetOf({5})));
  EXPECT_EQ(1u, t.empty);
}

TEST(Cmap, AddMappingOnEmptyMap) {
  VCmap cmap;
  // Adding to a map without subtables creates two: a Macintosh byte table and a Windows format 12
  // table, and both receive the mapping.
  ASSERT_EQ(1, cmap.AddMapping(65, 3));
  ASSERT_EQ(2, cmap.count);
  EXPECT_EQ(kCmapKind0, cmap.subtables[0]->kind);
  EXPECT_EQ(1, cmap.subtables[0]->platformId);
  EXPECT_EQ(kCmapKind12, cmap.subtables[1]->kind);
  EXPECT_EQ(3, cmap.subtables[1]->platformId);
  EXPECT_EQ(3u, cmap.subtables[0]->CharToGlyph(65));
  EXPECT_EQ(3u, cmap.subtables[1]->CharToGlyph(65));
  // Neither the code nor the glyph fits the byte table. The call still succeeds, since the format
  // 12 table can take them.
  ASSERT_EQ(1, cmap.AddMapping(0x4E00, 700));
  EXPECT_EQ(0u, cmap.subtables[0]->CharToGlyph(0x4E00));
  EXPECT_EQ(700u, cmap.subtables[1]->CharToGlyph(0x4E00));
  // Glyph ids have 16 bits, so 70000 is refused.
  EXPECT_EQ(VK_ERR_NOT_AVAILABLE, cmap.AddMapping(66, 70000));
  EXPECT_EQ(3u, cmap.CharToGlyph(65));
  uint16_t platform, encoding;
  // With two subtables the valid indexes are 0 and 1.
  EXPECT_EQ(87, cmap.GetSubtableIds(2, &platform, &encoding));
  EXPECT_EQ(1, cmap.GetSubtableIds(1, &platform, &encoding));
  EXPECT_EQ(3, platform);
}

}  // namespace
