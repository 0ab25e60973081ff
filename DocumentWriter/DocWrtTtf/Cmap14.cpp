/*
 * Handles the format 14 subtable, whose records each pair a variation selector with a list of
 * default code ranges and a list of code-to-glyph mappings. Read loads all records and then
 * follows their offsets to the lists. From then on an offset mainly says whether its list exists,
 * since any zero offset means no list. Read and KeepGlyphs mark the layout stale, and GetLength
 * and Write go through EnsureLayout before they use offsets or length32.
 */
#include <new>

#include "DocWrtTtf/CmapSubtables.h"
#include "DocWrtTtf/FontObj.h"
#include "vkkrn.h"

VCmap14::~VCmap14() {
  if (records) {
    V_ResourceRemove(VK_RESOURCE_ARRAY, records, VK_SRC);
    delete[] records;
  }
}

int VCmap14::Read(FontObj& font) {
  // List offsets count from the start of the subtable, and the format word has already been read,
  // hence the step back of 2 bytes.
  uint32_t base = font.ReadPos(kTableCmap) - 2;
  int rc = font.ReadU32(kTableCmap, &length32);
  if (rc == 1) rc = font.ReadU32(kTableCmap, &numRecords);
  if (rc != 1) return rc;
  // A record takes 3 + 4 + 4 = 11 bytes. numRecords is cleared on this and the next failure
  // because the other methods loop up to it and would index a null array.
  if (uint64_t(numRecords) * 11 > font.Remaining(kTableCmap)) {
    numRecords = 0;
    return kTtfInvalidData;
  }
  records = new (std::nothrow) UvsRecord[numRecords ? numRecords : 1];
  if (!records) {
    numRecords = 0;
    return VK_ERR_NO_MEMORY;
  }
  V_ResourceAdd(VK_RESOURCE_ARRAY, records, VK_SRC);
  recordCapacity = numRecords;
  for (uint32_t i = 0; i < numRecords; ++i) {
    rc = font.ReadValue(kTableCmap, 3, &records[i].varSelector);
    if (rc == 1) rc = font.ReadU32(kTableCmap, &records[i].defaultUVSOffset);
    if (rc == 1) rc = font.ReadU32(kTableCmap, &records[i].nonDefaultUVSOffset);
    if (rc != 1) return rc;
  }
  // A second pass is needed because following an offset moves the read position away from the
  // record array.
  for (uint32_t i = 0; i < numRecords; ++i) {
    UvsRecord& r = records[i];
    uint32_t n = 0;
    if (r.defaultUVSOffset) {
      font.SetReadPos(kTableCmap, base + r.defaultUVSOffset);
      rc = font.ReadU32(kTableCmap, &n);
      if (rc != 1) return rc;
      // A range takes 4 bytes, a 3-byte start and a 1-byte count; a mapping below takes 5. Both
      // counts are checked against the remaining data before memory is reserved.
      if (uint64_t(n) * 4 > font.Remaining(kTableCmap)) return kTtfInvalidData;
      if (r.ranges.Reserve(n) != 1) return VK_ERR_NO_MEMORY;
      for (uint32_t k = 0; k < n; ++k) {
        UvsRange range{};
        rc = font.ReadValue(kTableCmap, 3, &range.startUnicodeValue);
        if (rc == 1) rc = font.ReadValue(kTableCmap, 1, &range.additionalCount);
        if (rc != 1) return rc;
        r.ranges.Append(range);
      }
    }
    if (r.nonDefaultUVSOffset) {
      font.SetReadPos(kTableCmap, base + r.nonDefaultUVSOffset);
      rc = font.ReadU32(kTableCmap, &n);
      if (rc != 1) return rc;
      if (uint64_t(n) * 5 > font.Remaining(kTableCmap)) return kTtfInvalidData;
      if (r.mappings.Reserve(n) != 1) return VK_ERR_NO_MEMORY;
      for (uint32_t k = 0; k < n; ++k) {
        UvsMapping mapping{};
        rc = font.ReadValue(kTableCmap, 3, &mapping.unicodeValue);
        if (rc == 1) rc = font.ReadValue(kTableCmap, 2, &mapping.glyphId);
        if (rc != 1) return rc;
        r.mappings.Append(mapping);
      }
    }
  }
  // The offsets from the font may leave gaps or follow another order, so they are recomputed
  // before writing.
  layoutStale = 1;
  return 1;
}

// Places the lists one behind another after the records, replacing only nonzero offsets. One
// record with 2 ranges and 3 mappings gives a start of 10 + 11 = 21, ranges at 21, mappings at 21
// + 4 + 8 = 33 and a length of 33 + 4 + 15 = 52.
void VCmap14::ComputeLayout() {
  uint32_t size = 10 + 11 * numRecords;
  for (uint32_t i = 0; i < numRecords; ++i) {
    UvsRecord& r = records[i];
    if (r.defaultUVSOffset) {
      r.defaultUVSOffset = size;
      size += 4 + 4 * static_cast<uint32_t>(r.ranges.Count());
    }
    if (r.nonDefaultUVSOffset) {
      r.nonDefaultUVSOffset = size;
      size += 4 + 5 * static_cast<uint32_t>(r.mappings.Count());
    }
  }
  length32 = size;
  layoutStale = 0;
}

uint32_t VCmap14::GetLength() {
  EnsureLayout();
  return length32;
}

int VCmap14::Write(FontObj& font) {
  EnsureLayout();
  int rc = font.WriteU16(14);
  if (rc == 1) rc = font.WriteU32(length32);
  if (rc == 1) rc = font.WriteU32(numRecords);
  for (uint32_t i = 0; i < numRecords && rc == 1; ++i) {
    rc = font.WriteU24(records[i].varSelector);
    if (rc == 1) rc = font.WriteU32(records[i].defaultUVSOffset);
    if (rc == 1) rc = font.WriteU32(records[i].nonDefaultUVSOffset);
  }
  // The lists must go out in the order ComputeLayout assumed, ranges before mappings for each
  // record, or the offsets already written would point elsewhere.
  for (uint32_t i = 0; i < numRecords && rc == 1; ++i) {
    const UvsRecord& r = records[i];
    if (r.defaultUVSOffset) {
      rc = font.WriteU32(static_cast<uint32_t>(r.ranges.Count()));
      for (uint64_t k = 0; k < r.ranges.Count() && rc == 1; ++k) {
        rc = font.WriteU24(r.ranges[k].startUnicodeValue);
        if (rc == 1) rc = font.WriteU8(r.ranges[k].additionalCount);
      }
    }
    if (rc == 1 && r.nonDefaultUVSOffset) {
      rc = font.WriteU32(static_cast<uint32_t>(r.mappings.Count()));
      for (uint64_t k = 0; k < r.mappings.Count() && rc == 1; ++k) {
        rc = font.WriteU24(r.mappings[k].unicodeValue);
        if (rc == 1) rc = font.WriteU16(r.mappings[k].glyphId);
      }
    }
  }
  return rc;
}

// No selector is passed in, so the first record that lists the code decides. A hit in a default
// range gives 0, as such a range names no glyph.
uint32_t VCmap14::CharToGlyph(uint32_t code) {
  for (uint32_t i = 0; i < numRecords; ++i) {
    const UvsRecord& r = records[i];
    for (uint64_t k = 0; k < r.ranges.Count(); ++k)
      if (r.ranges[k].startUnicodeValue <= code && code <= r.ranges[k].startUnicodeValue + r.ranges[k].additionalCount)
        return 0;
    for (uint64_t k = 0; k < r.mappings.Count(); ++k)
      if (r.mappings[k].unicodeValue == code) return r.mappings[k].glyphId;
  }
  return 0;
}

void VCmap14::LimitGlyphs(uint16_t) { firstChar = 0; }

// Default ranges carry no glyph ids and are kept; only mappings are filtered. A record left with
// neither list is removed, and once none remain the empty flag lets VCmap::Subset drop the
// subtable.
int VCmap14::KeepGlyphs(const GlyphSet& set) {
  uint32_t i = 0;
  while (i < numRecords) {
    UvsRecord& r = records[i];
    if (r.nonDefaultUVSOffset) {
      uint64_t keptCount = 0;
      for (uint64_t k = 0; k < r.mappings.Count(); ++k)
        if (set.Has(r.mappings[k].glyphId & 0xFFFF)) r.mappings[keptCount++] = r.mappings[k];
      r.mappings.length = keptCount;
      if (keptCount == 0) r.nonDefaultUVSOffset = 0;
    }
    if (r.defaultUVSOffset == 0 && r.nonDefaultUVSOffset == 0) {
      for (uint32_t k = i + 1; k < numRecords; ++k) {
        records[k - 1].varSelector = records[k].varSelector;
        records[k - 1].defaultUVSOffset = records[k].defaultUVSOffset;
        records[k - 1].nonDefaultUVSOffset = records[k].nonDefaultUVSOffset;
        // Swapping carries the removed record's lists to the last slot, where they are freed.
        // Removing A from A, B, C leaves B, C and then A's lists.
        records[k - 1].ranges.Swap(records[k].ranges);
        records[k - 1].mappings.Swap(records[k].mappings);
      }
      --numRecords;
      MemBuffer_Free(&records[numRecords].ranges);
      MemBuffer_Free(&records[numRecords].mappings);
      // i stays put because this slot now holds the next record.
      continue;
    }
    ++i;
  }
  layoutStale = 1;
  empty = numRecords == 0 ? 1 : 0;
  return 1;
}
