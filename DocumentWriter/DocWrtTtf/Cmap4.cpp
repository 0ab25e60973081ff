/*
 * Handles the format 4 subtable, which maps 16-bit codes through segments held in parallel arrays.
 * A segment yields glyphs either by adding idDelta to the code or by indexing the glyph array,
 * which is stored directly behind the range offsets in one block. SegmentGlyph does that step for
 * lookups and edits alike, and FirstReachable lets the walks respect the rule that the first
 * segment ending at or after a code decides it. LimitGlyphs changes segments in place, while
 * KeepGlyphs builds new arrays and swaps them in only when all of them are ready.
 */
#include <algorithm>

#include "DocWrtTtf/CmapSubtables.h"
#include "DocWrtTtf/FontObj.h"
#include "DocWrtTtf/TtfMemory.h"
#include "vkkrn.h"


VCmap4::~VCmap4() {
  TtfFree(endCode);
  TtfFree(startCode);
  TtfFree(idDelta);
  TtfFree(rangeOffsets);
}

// The fixed part is 16 bytes and each segment adds 8, so length 40 with 2 segments leaves 8 bytes,
// or 4 glyph entries. Signed arithmetic turns a length that is too short into 0 instead of a huge
// count.
uint32_t VCmap4::GlyphCount() const {
  int32_t bytes = int32_t(length) - 16 - 8 * int32_t(segCount);
  return bytes > 0 ? static_cast<uint32_t>(bytes / 2) : 0;
}

int VCmap4::Read(FontObj& font) {
  uint16_t header[6];
  int rc = font.ReadArray16(kTableCmap, header, 3);
  if (rc != 1) return rc;
  length = header[0];
  language = header[1];
  // segCount is set only once every array is complete, so a subtable whose
  // read failed answers every question as an empty one.
  uint16_t segments = header[2] / 2;
  if (segments == 0) return kTtfInvalidData;
  rc = font.ReadArray16(kTableCmap, header + 3, 3);
  if (rc != 1) return rc;
  searchRange = header[3];
  entrySelector = header[4];
  rangeShift = header[5];
  // Arrays allocated before a failure stay in the members, and the destructor releases them.
  endCode = TtfAlloc<uint16_t>(segments);
  if (!endCode) return VK_ERR_NO_MEMORY;
  rc = font.ReadArray16(kTableCmap, endCode, segments);
  if (rc == 1) rc = font.ReadU16(kTableCmap, &reservedPad);
  if (rc != 1) return rc;
  startCode = TtfAlloc<uint16_t>(segments);
  if (!startCode) return VK_ERR_NO_MEMORY;
  rc = font.ReadArray16(kTableCmap, startCode, segments);
  if (rc != 1) return rc;
  idDelta = TtfAlloc<int16_t>(segments);
  if (!idDelta) return VK_ERR_NO_MEMORY;
  rc = font.ReadArray16(kTableCmap, reinterpret_cast<uint16_t*>(idDelta), segments);
  if (rc != 1) return rc;
  int32_t glyphBytes = int32_t(length) - 16 - 8 * int32_t(segments);
  if (glyphBytes < 0) return kTtfInvalidData;
  // Offsets and glyph entries share one block because a range offset is measured from its own slot
  // and reaches forward into the glyph entries.
  uint32_t values = segments + static_cast<uint32_t>(glyphBytes / 2);
  rangeOffsets = TtfAlloc<uint16_t>(values);
  if (!rangeOffsets) return VK_ERR_NO_MEMORY;
  rc = font.ReadArray16(kTableCmap, rangeOffsets, values);
  if (rc != 1) return rc;
  rangeOffsetCount = values;
  segCount = segments;
  return 1;
}

int VCmap4::Write(FontObj& font) {
  uint16_t header[7] = {4, length, language, static_cast<uint16_t>(segCount * 2), searchRange, entrySelector,
                        rangeShift};
  int rc = font.WriteArray16(header, 7);
  if (rc == 1) rc = font.WriteArray16(endCode, segCount);
  if (rc == 1) rc = font.WriteU16(reservedPad);
  if (rc == 1) rc = font.WriteArray16(startCode, segCount);
  if (rc == 1) rc = font.WriteArray16(reinterpret_cast<const uint16_t*>(idDelta), segCount);
  uint32_t values = segCount + GlyphCount();
  uint32_t have = std::min(values, rangeOffsetCount);
  if (rc == 1) rc = font.WriteArray16(rangeOffsets, have);
  // Pads with zeros up to the size that length announces, so the subtables after this one stay at
  // their recorded offsets.
  if (rc == 1 && values > have) rc = font.WriteZeros(2 * (values - have));
  return rc;
}

// Must run before Write, which emits the stored length; VCmap::Write does so while writing its
// records. An odd trailing byte is dropped here.
uint32_t VCmap4::GetLength() {
  length = static_cast<uint16_t>(16 + 8 * segCount + 2 * GlyphCount());
  return length;
}

// Expects code to be at or above the segment's start. The offset is in bytes from the segment's
// own slot: for segment 1 of 3 with offset 4, start 65 and code 66, the index is 2 + 1 + 1 = 4,
// the second glyph entry. Entry 0 means no glyph and gets no delta, and an index past the block
// also gives 0.
uint16_t VCmap4::SegmentGlyph(uint32_t segment, uint32_t code) const {
  uint16_t ro = rangeOffsets[segment];
  if (ro == 0) return static_cast<uint16_t>(code + idDelta[segment]);
  uint64_t index = uint64_t(ro / 2) + (code - startCode[segment]) + segment;
  if (index >= rangeOffsetCount) return 0;
  uint16_t entry = rangeOffsets[index];
  return entry ? static_cast<uint16_t>(entry + idDelta[segment]) : 0;
}

// maxEnd holds one more than the highest end seen so far. Call this once for every segment in
// order, even for inverted ones, as their ends block codes too. After 10-20, a segment 15-30 is
// first reachable at 21.
uint32_t VCmap4::FirstReachable(uint32_t segment, uint32_t* maxEnd) const {
  uint32_t first = std::max<uint32_t>(startCode[segment], *maxEnd);
  if (uint32_t(endCode[segment]) + 1 > *maxEnd) *maxEnd = uint32_t(endCode[segment]) + 1;
  return first;
}

uint32_t VCmap4::CharToGlyph(uint32_t code) {
  if (code > 0xFFFF || segCount == 0) return 0;
  for (uint32_t i = 0; i < segCount; ++i) {
    if (endCode[i] < code) continue;
    // Later segments are not tried even if this one starts above the code.
    return startCode[i] > code ? 0 : SegmentGlyph(i, code);
  }
  return 0;
}

uint32_t VCmap4::GlyphToChar(uint32_t glyph) {
  uint32_t maxEnd = 0;
  for (uint32_t i = 0; i < segCount; ++i) {
    uint32_t s = startCode[i], e = endCode[i];
    uint32_t reachable = FirstReachable(i, &maxEnd);
    if (rangeOffsets[i] == 0) {
      if (s > e) continue;
      uint32_t gs = SegmentGlyph(i, s), ge = SegmentGlyph(i, e);
      if (gs <= ge) {
        if (glyph >= gs && glyph <= ge) return s + (glyph - gs);
      } else {
        // The glyph run wraps past 65535. With codes 100-110 and delta -106 the glyphs run from
        // 65530 round to 4, and glyph 2 gives 100 + 2 + 65536 - 65530 = 108.
        if (glyph >= gs) return s + (glyph - gs);
        if (glyph <= ge) return s + (glyph + 65536 - gs);
      }
    } else {
      // Codes an earlier segment covers never reach this one.
      for (uint32_t c = reachable; c <= e; ++c)
        if (SegmentGlyph(i, c) == glyph) return c;
    }
  }
  return 0;
}

void VCmap4::LimitGlyphs(uint16_t glyphCount) {
  if (segCount == 0) {
    firstChar = 0;
    return;
  }
  uint32_t maxEnd = 0;
  for (uint32_t i = 0; i < segCount; ++i) {
    if (startCode[i] == 0xFFFF) break;
    uint32_t reachable = FirstReachable(i, &maxEnd);
    if (rangeOffsets[i] == 0) {
      if (static_cast<uint16_t>(startCode[i] + idDelta[i]) >= glyphCount) {
        // The segment shrinks to a single code whose delta cancels it, giving glyph 0. The segment
        // count, and with it the length, does not change.
        endCode[i] = startCode[i];
        idDelta[i] = static_cast<int16_t>(-startCode[i]);
      } else if (static_cast<uint16_t>(endCode[i] + idDelta[i]) >= glyphCount) {
        // Ends the segment at the last permitted glyph. For codes 65-90 with delta -29 and 50
        // glyphs, the end becomes 49 + 29 = 78.
        endCode[i] = static_cast<uint16_t>(glyphCount - 1 - idDelta[i]);
      }
    } else if (endCode[i] >= startCode[i]) {
      for (uint32_t c = reachable; c <= endCode[i]; ++c) {
        uint64_t index = uint64_t(rangeOffsets[i] / 2) + (c - startCode[i]) + i;
        if (index >= rangeOffsetCount) break;
        uint16_t& entry = rangeOffsets[index];
        // The delta is added on lookup, so storing its negative makes the result 0: delta 5 stores
        // 65531.
        if (static_cast<uint16_t>(entry + idDelta[i]) >= glyphCount) entry = static_cast<uint16_t>(-idDelta[i]);
      }
    }
  }
  firstChar = 0;
  for (uint32_t i = 0; i < segCount; ++i) {
    if (firstChar == 0 && CharToGlyph(startCode[i]) != 0) firstChar = startCode[i];
    if (endCode[i] != 0xFFFF && CharToGlyph(endCode[i]) != 0) lastChar = endCode[i];
  }
}

int VCmap4::KeepGlyphs(const GlyphSet& set) {
  AccountedArray<uint16_t> starts(32), ends(32), markers(32), glyphArray(1024);
  AccountedArray<int16_t> deltas(32);
  // Failed appends are only recorded here and tested after the walk, while the old arrays are
  // still untouched.
  int status = 1;
  auto add = [&](uint16_t s, uint16_t e, int16_t delta, uint16_t marker) {
    if (starts.Append(s) != 1 || ends.Append(e) != 1 || deltas.Append(delta) != 1 || markers.Append(marker) != 1)
      status = VK_ERR_NO_MEMORY;
  };
  uint32_t maxEnd = 0;
  for (uint32_t i = 0; i < segCount; ++i) {
    uint32_t s = startCode[i], e = endCode[i];
    uint32_t first = FirstReachable(i, &maxEnd);
    if (s > e) continue;
    // The closing code 0xFFFF is appended once at the end.
    uint32_t last = std::min<uint32_t>(e, 0xFFFE);
    bool direct = rangeOffsets[i] == 0;
    auto kept = [&](uint32_t c) {
      uint16_t g = SegmentGlyph(i, c);
      return direct ? set.Has(g) : (g != 0 && set.Has(g));
    };
    for (uint32_t c = first; c <= last;) {
      if (!kept(c)) {
        ++c;
        continue;
      }
      uint32_t runEnd = c;
      while (runEnd + 1 <= last && kept(runEnd + 1)) ++runEnd;
      if (direct) {
        add(static_cast<uint16_t>(c), static_cast<uint16_t>(runEnd), idDelta[i], 0);
      } else if (runEnd == c) {
        uint16_t raw = rangeOffsets[uint64_t(rangeOffsets[i] / 2) + (c - s) + i];
        // A single indexed code becomes a delta segment and needs no glyph entry: code 66 with raw
        // entry 40 and delta 0 gets delta -26. The direct read is within bounds because kept
        // accepted a nonzero glyph.
        add(static_cast<uint16_t>(c), static_cast<uint16_t>(c), static_cast<int16_t>(raw + idDelta[i] - c), 0);
      } else {
        // The marker is the run's position in glyphArray plus one, so that 0 can mean a segment
        // without glyph entries. It becomes an offset once the segment count is known.
        add(static_cast<uint16_t>(c), static_cast<uint16_t>(runEnd), idDelta[i],
            static_cast<uint16_t>(glyphArray.Count() + 1));
        for (uint32_t k = c; k <= runEnd; ++k)
          if (glyphArray.Append(rangeOffsets[uint64_t(rangeOffsets[i] / 2) + (k - s) + i]) != 1)
            status = VK_ERR_NO_MEMORY;
      }
      // Code runEnd + 1 has just failed the test or lies past the end, so it can be skipped.
      c = runEnd + 2;
    }
  }
  // This closing segment maps 0xFFFF to 0xFFFF + 1, which wraps to glyph 0. It also means the
  // rebuilt table has at least one segment.
  add(0xFFFF, 0xFFFF, 1, 0);
  uint64_t newSegCount = starts.Count();
  // The rebuilt table must still fit the 16-bit length field.
  if (status == 1 && 16 + 8 * newSegCount + 2 * glyphArray.Count() > 0xFFFF) status = kTtfInvalidData;
  if (status != 1) return status;
  uint32_t total = static_cast<uint32_t>(newSegCount + glyphArray.Count());
  auto* newStart = TtfAlloc<uint16_t>(static_cast<uint32_t>(newSegCount));
  auto* newEnd = TtfAlloc<uint16_t>(static_cast<uint32_t>(newSegCount));
  auto* newDelta = TtfAlloc<int16_t>(static_cast<uint32_t>(newSegCount));
  auto* newRange = TtfAlloc<uint16_t>(total);
  if (!newStart || !newEnd || !newDelta || !newRange) {
    TtfFree(newStart);
    TtfFree(newEnd);
    TtfFree(newDelta);
    TtfFree(newRange);
    return VK_ERR_NO_MEMORY;
  }
  for (uint64_t j = 0; j < newSegCount; ++j) {
    newStart[j] = starts[j];
    newEnd[j] = ends[j];
    newDelta[j] = deltas[j];
    uint16_t m = markers[j];
    // Counts the words from slot j to the run's first glyph entry and doubles them to bytes. With
    // 3 segments, j = 1 and marker 1, that is 2 * (0 + 3 - 1) = 4.
    newRange[j] = m ? static_cast<uint16_t>(2 * (m - 1 + newSegCount - j)) : 0;
  }
  for (uint64_t k = 0; k < glyphArray.Count(); ++k) newRange[newSegCount + k] = glyphArray[k];
  TtfFree(startCode);
  TtfFree(endCode);
  TtfFree(idDelta);
  TtfFree(rangeOffsets);
  startCode = newStart;
  endCode = newEnd;
  idDelta = newDelta;
  rangeOffsets = newRange;
  rangeOffsetCount = total;
  segCount = static_cast<uint16_t>(newSegCount);
  // Finds the largest power of two not above segCount. Five segments give selector 2, searchRange
  // 8 and rangeShift 10 - 8 = 2.
  uint16_t selector = 0;
  while ((2u << selector) <= segCount) ++selector;
  entrySelector = selector;
  searchRange = static_cast<uint16_t>(2u << selector);
  rangeShift = static_cast<uint16_t>(2 * segCount - searchRange);
  length = static_cast<uint16_t>(16 + 8 * segCount + 2 * glyphArray.Count());
  return 1;
}

int VCmap4::AppendCodeRanges(AccountedArray<uint32_t>& list) {
  if (!IsUnicode()) return VK_ERR_NOT_AVAILABLE;
  list.Clear();
  list.Reserve(2u * segCount);
  for (uint32_t i = 0; i < segCount; ++i) {
    // Ranges stop at 0xFFFD, so 0xE000-0xFFFF is listed as 0xE000-0xFFFD, and a segment that
    // starts at 0xFFFE or later adds nothing.
    if (endCode[i] == 0xFFFF) {
      if (startCode[i] >= 0xFFFE) break;
      if (list.Append(startCode[i]) != 1 || list.Append(0xFFFD) != 1) break;
      continue;
    }
    if (list.Append(startCode[i]) != 1 || list.Append(endCode[i]) != 1) break;
  }
  return 1;
}
