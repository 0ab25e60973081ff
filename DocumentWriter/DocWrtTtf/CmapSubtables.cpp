/*
 * Supplies the default answers of VCmapGen and the subtable formats 0, 6 and 12, with format 2
 * refused on reading and writing. VCmap drives them all through the same virtual calls: Read after
 * the format word, lookups and edits in memory, then GetLength and Write. Formats 0 and 6 hold one
 * glyph per code and drop a mapping by storing 0, so their size stays the same. Format 12 holds
 * groups of consecutive codes and glyphs, which its edits split, merge and insert. Its binary
 * search relies on those groups being sorted by code and not overlapping.
 */
#include "DocWrtTtf/CmapSubtables.h"

#include <algorithm>

#include "ModuleGlue.h"
#include "DocWrtTtf/FontObj.h"
#include "vkkrn.h"

// A format without its own version of these refuses the call. VCmap::Subset ignores that result
// and leaves such a subtable as it was, and VCmap::AddMapping goes on to the next one.
int VCmapGen::KeepGlyphs(const GlyphSet&) { return VK_ERR_NOT_AVAILABLE; }
int VCmapGen::AppendCodeRanges(AccountedArray<uint32_t>&) { return VK_ERR_NOT_AVAILABLE; }
int VCmapGen::AddMapping(uint32_t, uint32_t) { return VK_ERR_NOT_AVAILABLE; }
uint32_t VCmapGen::GlyphToChar(uint32_t) { return 0; }

// Format 0: a byte per code 0-255.

int VCmap0::Read(FontObj& font) {
  int rc = font.ReadU16(kTableCmap, &length);
  if (rc != 1) return rc;
  // A stated length of 0 is accepted as a map without glyphs, and nothing after it is read.
  if (length == 0) {
    std::memset(glyphIdArray, 0, sizeof glyphIdArray);
    return 1;
  }
  // 262 is three 16-bit header fields plus 256 glyph bytes.
  if (length != 262) return kTtfInvalidData;
  rc = font.ReadU16(kTableCmap, &language);
  if (rc != 1) return rc;
  int64_t got = 0;
  rc = font.ReadTableData(kTableCmap, glyphIdArray, 256, &got);
  if (rc != 1) return rc;
  // Codes missing from a short read map to glyph 0: with 200 bytes read, the last 56 are cleared.
  if (got < 256) std::memset(glyphIdArray + std::max<int64_t>(got, 0), 0, 256 - std::max<int64_t>(got, 0));
  return 1;
}

int VCmap0::Write(FontObj& font) {
  int rc = font.WriteU16(0);
  if (rc == 1) rc = font.WriteU16(262);
  if (rc == 1) rc = font.WriteU16(0);
  if (rc == 1) rc = font.Write(glyphIdArray, 256);
  return rc;
}

uint32_t VCmap0::GetLength() {
  length = 262;
  return 262;
}

uint32_t VCmap0::CharToGlyph(uint32_t code) { return code > 255 ? 0 : glyphIdArray[code]; }

void VCmap0::LimitGlyphs(uint16_t glyphCount) {
  for (uint32_t i = 0; i < 256; ++i) {
    if (glyphIdArray[i] >= glyphCount) glyphIdArray[i] = 0;
    else if (glyphIdArray[i]) {
      if (firstChar == 0) firstChar = static_cast<uint16_t>(i);
      lastChar = static_cast<uint16_t>(i);
    }
  }
}

int VCmap0::KeepGlyphs(const GlyphSet& set) {
  for (uint8_t& g : glyphIdArray)
    if (g && !set.Has(g)) g = 0;
  return 1;
}

int VCmap0::AddMapping(uint32_t code, uint32_t glyph) {
  // Both values must fit the byte array. Refusing the pair tells VCmap::AddMapping that this
  // subtable did not take it.
  if (code > 255 || (glyph & 0xFFFF) > 255) return VK_ERR_INVALID_PARAMETER;
  glyphIdArray[code] = static_cast<uint8_t>(glyph);
  return 1;
}

// Returns the lowest matching code. A result of 0 can mean code 0 or no match.
uint32_t VCmap0::GlyphToChar(uint32_t glyph) {
  for (uint32_t i = 0; i < 256; ++i)
    if (glyphIdArray[i] == glyph) return i;
  return 0;
}

// Format 2 (high-byte mapping) is recognised but not carried.

int VCmap2::Read(FontObj&) { return VK_ERR_NOT_AVAILABLE; }
int VCmap2::Write(FontObj&) { return VK_ERR_NOT_AVAILABLE; }

// Format 6: a dense run of codes.

VCmap6::~VCmap6() {
  if (glyphIdArray) {
    V_ResourceRemove(VK_RESOURCE_ARRAY, glyphIdArray, VK_SRC);
    delete[] glyphIdArray;
  }
}

int VCmap6::Read(FontObj& font) {
  uint16_t header[4];
  int rc = font.ReadArray16(kTableCmap, header, 4);
  if (rc != 1) return rc;
  length = header[0];
  language = header[1];
  firstCode = header[2];
  entryCount = header[3];
  // Later code computes the last code as firstCode + entryCount - 1, which needs at least one
  // entry.
  if (entryCount == 0) return kTtfInvalidData;
  // No earlier array can be lost here through VCmap::Read, which creates a new object for each
  // record. If reading the entries fails, the destructor frees the array.
  glyphIdArray = new (std::nothrow) uint16_t[entryCount];
  if (!glyphIdArray) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, glyphIdArray, VK_SRC);
  return font.ReadArray16(kTableCmap, glyphIdArray, entryCount);
}

int VCmap6::Write(FontObj& font) {
  uint16_t header[5] = {6, length, language, firstCode, entryCount};
  int rc = font.WriteArray16(header, 5);
  if (rc != 1) return rc;
  if (entryCount == 0 || !glyphIdArray) return kTtfInvalidData;
  return font.WriteArray16(glyphIdArray, entryCount);
}

// Also refreshes the length that Write emits, so it has to be called first. Five entries give 10 +
// 10 = 20 bytes.
uint32_t VCmap6::GetLength() {
  length = static_cast<uint16_t>(10 + 2 * entryCount);
  return length;
}

uint32_t VCmap6::CharToGlyph(uint32_t code) {
  // The sum is made in 32 bits because a run may reach past 0xFFFF: 65520 + 32 is 65552 and must
  // not wrap.
  if (!glyphIdArray || code < firstCode || code >= uint32_t(firstCode) + entryCount) return 0;
  return glyphIdArray[code - firstCode];
}

void VCmap6::LimitGlyphs(uint16_t glyphCount) {
  for (uint32_t i = 0; glyphIdArray && i < entryCount; ++i)
    if (glyphIdArray[i] >= glyphCount) glyphIdArray[i] = 0;
  // The reported range spans the whole run, including codes whose glyph was just cleared.
  firstChar = firstCode;
  lastChar = static_cast<uint16_t>(firstCode + entryCount - 1);
}

int VCmap6::KeepGlyphs(const GlyphSet& set) {
  for (uint32_t i = 0; glyphIdArray && i < entryCount; ++i)
    if (glyphIdArray[i] && !set.Has(glyphIdArray[i])) glyphIdArray[i] = 0;
  return 1;
}

int VCmap6::AppendCodeRanges(AccountedArray<uint32_t>& list) {
  if (!IsUnicode()) return VK_ERR_NOT_AVAILABLE;
  list.Clear();
  // One pair describes the dense run: firstCode 32 with 95 entries gives 32-126, whether or not
  // each code still has a glyph.
  if (list.Append(firstCode) == 1) list.Append(uint32_t(firstCode) + entryCount - 1);
  return 1;
}

uint32_t VCmap6::GlyphToChar(uint32_t glyph) {
  for (uint32_t i = 0; glyphIdArray && i < entryCount; ++i)
    if (glyphIdArray[i] == glyph) return firstCode + i;
  return 0;
}

// Format 12: sequential groups over the whole code space.

int VCmap12::Read(FontObj& font) {
  uint32_t header[4];
  int rc = font.ReadU16(kTableCmap, &reserved);
  for (int i = 0; i < 3 && rc == 1; ++i) rc = font.ReadU32(kTableCmap, &header[i]);
  if (rc != 1) return rc;
  length32 = header[0];
  language32 = header[1];
  uint32_t numGroups = header[2];
  // A group takes 12 bytes. The product is made in 64 bits so that a huge count cannot wrap and
  // pass the test.
  if (uint64_t(numGroups) * 12 > font.Remaining(kTableCmap)) return kTtfInvalidData;
  groups.Clear();
  rc = groups.Resize(numGroups);
  if (rc != 1) return rc == 1 ? rc : (rc ? rc : VK_ERR_NO_MEMORY);
  AccountedBuffer raw(0);
  // The extra byte keeps the requested size above zero when there are no groups.
  rc = raw.Resize(uint64_t(numGroups) * 12 + 1);
  if (rc != 1) return rc;
  int64_t got = 0;
  rc = font.ReadTableData(kTableCmap, raw.Bytes(), numGroups * 12, &got);
  if (rc != 1) return rc;
  const uint8_t* p = raw.Bytes();
  // Treats the groups as one flat run of 32-bit values, so CmapGroup must consist of exactly start
  // code, end code and start glyph in file order. The bytes 00 01 F6 00 become 0x1F600.
  for (uint32_t i = 0; i < numGroups * 3; ++i) {
    uint32_t v = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    reinterpret_cast<uint32_t*>(groups.Items())[i] = v;
  }
  return 1;
}

int VCmap12::Write(FontObj& font) {
  int rc = font.WriteU16(12);
  if (rc == 1) rc = font.WriteU16(reserved);
  if (rc == 1) rc = font.WriteU32(length32);
  if (rc == 1) rc = font.WriteU32(language32);
  if (rc == 1) rc = font.WriteU32(static_cast<uint32_t>(groups.Count()));
  if (rc != 1) return rc;
  if (groups.Count() && !groups.data) return VK_ERR_NULL_POINTER;
  for (uint64_t i = 0; i < groups.Count() && rc == 1; ++i) {
    rc = font.WriteU32(groups[i].startCharCode);
    if (rc == 1) rc = font.WriteU32(groups[i].endCharCode);
    if (rc == 1) rc = font.WriteU32(groups[i].startGlyphId);
  }
  return rc;
}

// Tests the first and last groups directly and then searches between them. Groups lo and hi are
// already ruled out at each step, so when they become neighbours the code lies in a gap and has no
// glyph.
uint32_t VCmap12::CharToGlyph(uint32_t code) {
  uint64_t n = groups.Count();
  if (n == 0) return 0;
  const CmapGroup* g = groups.Items();
  if (code < g[0].startCharCode) return 0;
  if (code <= g[0].endCharCode) return g[0].startGlyphId + (code - g[0].startCharCode);
  if (n == 1) return 0;
  const CmapGroup& last = g[n - 1];
  if (code > last.endCharCode) return 0;
  if (code >= last.startCharCode) return last.startGlyphId + (code - last.startCharCode);
  uint64_t lo = 0, hi = n - 1;
  while (lo + 1 < hi) {
    uint64_t mid = (lo + hi) / 2;
    if (code >= g[mid].startCharCode) {
      if (code <= g[mid].endCharCode) return g[mid].startGlyphId + (code - g[mid].startCharCode);
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0;
}

void VCmap12::LimitGlyphs(uint16_t) { firstChar = 0; }

// Cuts each group into runs of codes whose glyphs are in the set. Codes 65-70 from glyph 36 with
// the set 36, 37, 40 become 65-66 from glyph 36 and 69 from glyph 40.
int VCmap12::KeepGlyphs(const GlyphSet& set) {
  AccountedArray<CmapGroup> kept(1024);
  int rc = 1;
  // Codes up to an earlier group's end are decided there, and no code lies
  // above U+10FFFF: hostile groups cannot make this walk long.
  uint64_t covered = 0;
  for (uint64_t i = 0; i < groups.Count() && rc == 1; ++i) {
    const CmapGroup g = groups[i];
    uint64_t start = std::max<uint64_t>(g.startCharCode, covered);
    uint64_t end = std::min<uint64_t>(g.endCharCode, 0x10FFFF);
    // Raised even when the group yields nothing, so a later overlapping group cannot supply codes
    // this one has already decided.
    if (uint64_t(g.endCharCode) + 1 > covered) covered = std::min<uint64_t>(uint64_t(g.endCharCode) + 1, 0x110000);
    // Glyphs all above the set's largest and not wrapping: nothing to keep.
    if (start <= end && g.startGlyphId + (start - g.startCharCode) > set.largest &&
        g.startGlyphId + (end - g.startCharCode) <= 0xFFFF)
      continue;
    for (uint64_t c = start; c <= end && rc == 1;) {
      auto glyphOf = [&](uint64_t code) { return static_cast<uint32_t>((g.startGlyphId + (code - g.startCharCode)) & 0xFFFF); };
      if (!set.Has(glyphOf(c))) {
        ++c;
        continue;
      }
      uint64_t runEnd = c;
      while (runEnd + 1 <= end && set.Has(glyphOf(runEnd + 1))) ++runEnd;
      rc = kept.Append({static_cast<uint32_t>(c), static_cast<uint32_t>(runEnd),
                        static_cast<uint32_t>(g.startGlyphId + (c - g.startCharCode))});
      c = runEnd + 1;
    }
  }
  if (rc != 1) return rc;
  // The old groups are replaced only after the walk has succeeded. An empty result sets the flag
  // that lets VCmap::Subset delete this subtable.
  groups.Swap(kept);
  empty = groups.Empty() ? 1 : 0;
  UpdateLength();
  return 1;
}

int VCmap12::AppendCodeRanges(AccountedArray<uint32_t>& list) {
  if (!IsUnicode()) return VK_ERR_NOT_AVAILABLE;
  list.Clear();
  list.Reserve(groups.Count() * 2);
  for (uint64_t i = 0; i < groups.Count(); ++i) {
    if (list.Append(groups[i].startCharCode) != 1) break;
    if (list.Append(groups[i].endCharCode) != 1) break;
  }
  return 1;
}

// Joins two groups when both codes and glyphs continue without a break: 65-66 from glyph 36 and
// 67-70 from glyph 38 become 65-70 from glyph 36.
void VCmap12::MergePair(uint64_t i) {
  if (i + 1 >= groups.Count()) return;
  CmapGroup& a = groups[i];
  const CmapGroup& b = groups[i + 1];
  if (a.endCharCode + 1 == b.startCharCode && b.startGlyphId == a.startGlyphId + (a.endCharCode - a.startCharCode) + 1) {
    // The end must be copied before Erase, since b refers to the element being removed.
    a.endCharCode = b.endCharCode;
    groups.Erase(i + 1);
  }
}

void VCmap12::MergeAround(uint64_t position) {
  // The second merge uses the same index after the first one.
  if (position >= 1) MergePair(position - 1);
  MergePair(position);
}

// Inserts behind all groups that start at or before end. The range must not overlap an existing
// group; AddMapping trims or splits the old one first.
int VCmap12::InsertGroup(uint32_t start, uint32_t end, uint32_t glyph) {
  uint64_t position = 0;
  while (position < groups.Count() && groups[position].startCharCode <= end) ++position;
  int rc = groups.Insert(position, {start, end, glyph & 0xFFFF});
  if (rc != 1) return rc;
  MergeAround(position);
  UpdateLength();
  return 1;
}

int VCmap12::AddMapping(uint32_t code, uint32_t glyph) {
  glyph &= 0xFFFF;
  if (groups.Empty()) return InsertGroup(code, code, glyph);
  uint64_t i = 0;
  while (i < groups.Count() && groups[i].endCharCode < code) ++i;
  // The code lies past the last group or in a gap, so no existing group needs to be cut.
  if (i == groups.Count() || groups[i].startCharCode > code) return InsertGroup(code, code, glyph);
  CmapGroup& g = groups[i];
  uint32_t current = g.startGlyphId + (code - g.startCharCode);
  if (current == glyph) return 1;
  if (g.startCharCode == code && g.endCharCode == code) {
    // A group holding just this code is changed in place, after which it may continue a
    // neighbour's run.
    g.startGlyphId = glyph;
    MergeAround(i);
    UpdateLength();
    return 1;
  }
  if (code == g.startCharCode) {
    // Dropping the first code also moves the start glyph on by one, so the others keep theirs:
    // 65-70 from glyph 36 becomes 66-70 from glyph 37.
    g = {code + 1, g.endCharCode, g.startGlyphId + 1};
    return InsertGroup(code, code, glyph);
  }
  if (code == g.endCharCode) {
    g.endCharCode = code - 1;
    return InsertGroup(code, code, glyph);
  }
  // Splits the group around the code. Mapping 67 to glyph 90 in 65-70 from glyph 36 leaves 65-66
  // from 36, 67 from 90 and 68-70 from 39. The old end is saved before it is overwritten, and g is
  // not used after InsertGroup, which changes the list it points into.
  uint32_t oldEnd = g.endCharCode;
  g.endCharCode = code - 1;
  int rc = InsertGroup(code + 1, oldEnd, (current + 1) & 0xFFFF);
  if (rc != 1) return rc;
  return InsertGroup(code, code, glyph);
}

uint32_t VCmap12::GlyphToChar(uint32_t glyph) {
  if (glyph > 0xFFFF) return 0;
  for (uint64_t i = 0; i < groups.Count(); ++i) {
    const CmapGroup& g = groups[i];
    // The sum is made in 64 bits so that a long group with a high start glyph cannot wrap and
    // miss.
    if (g.startGlyphId <= glyph && uint64_t(glyph) <= uint64_t(g.startGlyphId) + (g.endCharCode - g.startCharCode))
      return g.startCharCode + (glyph - g.startGlyphId);
  }
  return 0;
}
