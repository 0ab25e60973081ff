/*
 * Reads, cuts down, extends and writes the glyph outlines together with the two tables that depend
 * on them, loca and hmtx. Subset marks every glyph dropped, then revives the requested ones and
 * whatever their composites refer to. Glyph ids never change, so composite data can be copied as
 * it stands and dropped glyphs become empty ranges. Writing glyf rebuilds the loca offsets from
 * the bytes actually sent, so glyf has to be written before loca, and source glyphs have to be
 * read before either.
 */
#include <algorithm>

#include "ModuleGlue.h"
#include "DocWrtTtf/FontObj.h"
#include "DocWrtTtf/TtfMemory.h"
#include "vkkrn.h"

namespace {
// Flags of a composite's component record. They decide how long the record is, which is the only
// way to find the next one.
constexpr uint16_t kArgWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
// Copyright, family, style, unique id, full name, version, PostScript name.
constexpr uint16_t kSubsetHighestNameId = 6;

}  // namespace

// Resets the counts along with the arrays; the glyph's header values and its dropped flag are left
// as they were.
void GlyphElm::Clear() {
  TtfFree(endPts);
  TtfFree(instructions);
  TtfFree(components);
  TtfFree(rest);
  endPts = nullptr;
  instructions = nullptr;
  components = nullptr;
  rest = nullptr;
  componentCount = 0;
  restLength = 0;
  instructionLength = 0;
}

// Splits a glyph by its contour count: -1 is a composite, kept as one block plus a list of the ids
// it refers to, and a positive count is a simple outline, kept as end points, instructions and the
// remaining bytes. Checks come before the allocations they bound. May be called again on the same
// element.
int GlyphElm::Read(FontObj& font, uint16_t id, uint32_t offset, uint32_t glyphLength) {
  glyphId = static_cast<int16_t>(id);
  dataLength = static_cast<uint16_t>(glyphLength);
  malformed = 0;
  // An empty glyph, such as a space, has no header to read and is valid.
  if (glyphLength == 0) return 1;
  // A glyph must hold its header and fit the 16-bit length it is kept under.
  if (glyphLength < 10 || glyphLength > 0xFFFF) {
    malformed = 1;
    return VK_ERR_MALFORMED_GLYPH;
  }
  font.SetReadPos(kTableGlyf, offset);
  uint16_t header[5];
  int rc = font.ReadArray16(kTableGlyf, header, 5);
  if (rc != 1) return rc;
  numberOfContours = static_cast<int16_t>(header[0]);
  // Write makes the same test on numberOfContours, so the malformed flag is not needed for this
  // case.
  if (numberOfContours < -1) return VK_ERR_MALFORMED_GLYPH;
  xMin = static_cast<int16_t>(header[1]);
  yMin = static_cast<int16_t>(header[2]);
  xMax = static_cast<int16_t>(header[3]);
  yMax = static_cast<int16_t>(header[4]);
  TtfFree(endPts);
  endPts = nullptr;
  if (numberOfContours == -1) {
    TtfFree(rest);
    TtfFree(components);
    rest = nullptr;
    components = nullptr;
    componentCount = 0;
    // Covers everything after the 10-byte header, including instructions behind the last
    // component, so Write can return the glyph unchanged.
    restLength = static_cast<uint16_t>(glyphLength - 10);
    if (restLength == 0) return 1;
    rest = TtfAlloc<uint8_t>(restLength);
    if (!rest) return VK_ERR_NO_MEMORY;
    int64_t got = 0;
    rc = font.ReadTableData(kTableGlyf, rest, restLength, &got);
    if (rc != 1) return rc;
    // A short read leaves zeros in the tail rather than unset memory; the max keeps a negative
    // count from moving the start before the buffer.
    if (got < restLength) std::memset(rest + std::max<int64_t>(got, 0), 0, restLength - std::max<int64_t>(got, 0));
    // At most one component per four bytes of records.
    components = TtfAlloc<uint16_t>(restLength / 4 + 1);
    if (!components) return VK_ERR_NO_MEMORY;
    uint32_t pos = 0;
    for (;;) {
      // Both the flags and the glyph id must lie inside the block, so a record cut off at the end
      // stops the walk.
      if (pos + 4 > restLength) break;
      uint16_t flags = static_cast<uint16_t>(rest[pos] << 8 | rest[pos + 1]);
      components[componentCount++] = static_cast<uint16_t>(rest[pos + 2] << 8 | rest[pos + 3]);
      // Flags and id take 4 bytes, the two arguments 4 as words or 2 as bytes, and a transform 2,
      // 4 or 8. Flags 0x0029 give 4 + 4 + 2 = 10. A step is never below 6, which keeps the count
      // within the array.
      pos += 4 + ((flags & kArgWords) ? 4 : 2);
      if (flags & kHaveScale) pos += 2;
      else if (flags & kHaveXYScale) pos += 4;
      else if (flags & kHaveTwoByTwo) pos += 8;
      if (!(flags & kMoreComponents)) break;
    }
    return 1;
  }
  // No contours means nothing to draw; Write emits no bytes for such a glyph.
  if (numberOfContours == 0) return 1;
  // Header (10), instruction length (2) and one end point of 2 bytes per contour: three contours
  // need 18 bytes. Checking this first bounds the allocation by the real glyph size.
  uint32_t fixedPart = 12 + 2u * static_cast<uint32_t>(numberOfContours);
  if (fixedPart > glyphLength) {
    malformed = 1;
    return VK_ERR_MALFORMED_GLYPH;
  }
  endPts = TtfAlloc<uint16_t>(static_cast<uint32_t>(numberOfContours));
  if (!endPts) return VK_ERR_NO_MEMORY;
  rc = font.ReadArray16(kTableGlyf, endPts, static_cast<uint32_t>(numberOfContours));
  if (rc == 1) rc = font.ReadU16(kTableGlyf, &instructionLength);
  if (rc != 1) return rc;
  // Also ensures that the subtraction for restLength below cannot go under zero.
  if (fixedPart + instructionLength > glyphLength) {
    malformed = 1;
    return VK_ERR_MALFORMED_GLYPH;
  }
  TtfFree(instructions);
  instructions = nullptr;
  int64_t got = 0;
  if (instructionLength) {
    instructions = TtfAlloc<uint8_t>(instructionLength);
    if (!instructions) return VK_ERR_NO_MEMORY;
    rc = font.ReadTableData(kTableGlyf, instructions, instructionLength, &got);
    if (rc != 1) return rc;
    if (got < instructionLength) std::memset(instructions + std::max<int64_t>(got, 0), 0, instructionLength - std::max<int64_t>(got, 0));
  }
  // What remains is the point flags and coordinates, kept undecoded. A 60-byte glyph with three
  // contours and 20 bytes of instructions leaves 60 - 18 - 20 = 22.
  restLength = static_cast<uint16_t>(glyphLength - fixedPart - instructionLength);
  TtfFree(rest);
  rest = TtfAlloc<uint8_t>(restLength);
  if (!rest) return VK_ERR_NO_MEMORY;
  if (restLength) {
    rc = font.ReadTableData(kTableGlyf, rest, restLength, &got);
    if (rc != 1) return rc;
    if (got < restLength) std::memset(rest + std::max<int64_t>(got, 0), 0, restLength - std::max<int64_t>(got, 0));
  }
  return 1;
}

// Emits the parts in the order Read took them, so an unchanged glyph keeps its length.
// VGlyp::Write adds writtenLength to its running offset.
int GlyphElm::Write(FontObj& font) {
  // A malformed glyph stops the save unless it was dropped, in which case its data is not needed.
  if (numberOfContours < -1 || (malformed && !dropped)) return VK_ERR_MALFORMED_GLYPH;
  outputOffset = static_cast<uint32_t>(font.Tell());
  writtenLength = 0;
  // Success with writtenLength 0 gives the glyph two equal loca offsets, the form of an empty
  // glyph.
  if (dropped || numberOfContours == 0) return 1;
  uint16_t header[5] = {static_cast<uint16_t>(numberOfContours), static_cast<uint16_t>(xMin),
                        static_cast<uint16_t>(yMin), static_cast<uint16_t>(xMax), static_cast<uint16_t>(yMax)};
  int rc = font.WriteArray16(header, 5);
  uint32_t written = 10;
  if (rc == 1 && numberOfContours > 0) {
    rc = font.WriteArray16(endPts, static_cast<uint32_t>(numberOfContours));
    if (rc == 1) rc = font.WriteU16(instructionLength);
    if (rc == 1 && instructionLength) rc = font.Write(instructions, instructionLength);
    written += 2u * static_cast<uint32_t>(numberOfContours) + 2 + instructionLength;
  }
  if (rc == 1 && restLength) rc = font.Write(rest, restLength);
  written += restLength;
  if (rc != 1) return rc;
  // Set only after all parts went out, so a failed write leaves 0.
  writtenLength = written;
  return 1;
}

VLoca::~VLoca() { FreeOffsets(); }

// Clearing the pointer makes a second call harmless and lets GlyphRange see that there are no
// offsets.
void VLoca::FreeOffsets() {
  FreeTrackedArray(VK_SRC, offsets);
  offsets = nullptr;
}

// Needs numGlyphs and format set beforehand. Expands both file formats into 32-bit byte offsets,
// so the rest of the code need not know which one the source used.
int VLoca::Read(FontObj& font) {
  int rc = font.TableLength(kTableLoca, &length);
  if (rc != 1) return rc;
  FreeOffsets();
  // One entry more than there are glyphs, because a glyph ends where the next begins.
  uint32_t entries = uint32_t(numGlyphs) + 1;
  offsets = NewTrackedArray<uint32_t>(VK_SRC, entries);
  if (!offsets) return VK_ERR_NO_MEMORY;
  uint32_t unit = format ? 4 : 2;
  // A table too short for its glyph count is accepted. With 10 glyphs and 16 bytes of short
  // entries, 8 of 11 entries exist; the last three repeat the eighth, which makes glyphs 7 to 9
  // empty.
  uint32_t available = std::min<uint32_t>(entries, length / unit);
  AccountedBuffer raw(0);
  // The extra byte keeps the buffer nonempty when no entry is available.
  rc = raw.Resize(uint64_t(available) * unit + 1);
  if (rc != 1) {
    FreeOffsets();
    return rc;
  }
  if (available) {
    rc = font.ReadTableDataAt(kTableLoca, 0, raw.Bytes(), available * unit);
    if (rc != 1 && rc != VK_ERR_TTF_SHORT_DATA) {
      FreeOffsets();
      return rc;
    }
  }
  const uint8_t* p = raw.Bytes();
  uint32_t last = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    if (i < available) {
      // Short entries store half the offset: 0x0123 is 291 and stands for byte 582.
      last = format ? (uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3])
                    : 2u * (uint32_t(p[2 * i]) << 8 | p[2 * i + 1]);
    }
    offsets[i] = last;
  }
  return 1;
}

// Entries go out as 32 bits whatever the source format was, so glyphs may start at odd offsets and
// the table needs no padding. Expects the offsets left by VGlyp::Write, which also sets numGlyphs.
int VLoca::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  savedLength = 4 * (uint32_t(numGlyphs) + 1);
  if (!offsets || numGlyphs == 0) return font.WriteU32(0);
  uint8_t chunk[1024];
  uint32_t entries = uint32_t(numGlyphs) + 1;
  for (uint32_t done = 0; done < entries;) {
    // The chunk holds 256 entries of 4 bytes; 601 entries go out as 256, 256 and 89.
    uint32_t n = std::min<uint32_t>(entries - done, 256);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v = offsets[done + i];
      chunk[4 * i] = uint8_t(v >> 24);
      chunk[4 * i + 1] = uint8_t(v >> 16);
      chunk[4 * i + 2] = uint8_t(v >> 8);
      chunk[4 * i + 3] = uint8_t(v);
    }
    int rc = font.Write(chunk, 4 * n);
    if (rc != 1) return rc;
    done += n;
  }
  return 1;
}

VHmtx::~VHmtx() { Free(); }

void VHmtx::Free() {
  TtfFree(metrics);
  TtfFree(extraBearings);
  metrics = nullptr;
  extraBearings = nullptr;
  metricsCount = extraCount = 0;
}

// Needs numGlyphs from maxp and numberOfHMetrics from hhea. The first numberOfHMetrics glyphs have
// an advance and a bearing, the others a bearing only and share the last advance. With 100 glyphs
// and 40 metrics this reads 80 words, then 60.
int VHmtx::Read(FontObj& font) {
  int rc = font.TableLength(kTableHmtx, &length);
  if (rc != 1) return rc;
  Free();
  metrics = TtfAlloc<uint16_t>(2u * numberOfHMetrics);
  if (!metrics) return VK_ERR_NO_MEMORY;
  metricsCount = numberOfHMetrics;
  if (numberOfHMetrics < numGlyphs) {
    extraCount = static_cast<uint16_t>(numGlyphs - numberOfHMetrics);
    extraBearings = TtfAlloc<int16_t>(extraCount);
    if (!extraBearings) {
      Free();
      return VK_ERR_NO_MEMORY;
    }
  }
  // Both reads continue from the position TableLength reset, so the pairs must come before the
  // bearings.
  rc = font.ReadArray16(kTableHmtx, metrics, 2u * numberOfHMetrics);
  if (rc == 1 && extraCount) rc = font.ReadArray16(kTableHmtx, reinterpret_cast<uint16_t*>(extraBearings), extraCount);
  return rc;
}

int VHmtx::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  // Four bytes per pair and two per extra bearing add up to 2 * (glyphs + metrics), provided
  // metrics do not exceed glyphs; Subset keeps to that. For 101 glyphs and 40 metrics it is 282.
  savedLength = 2 * (uint32_t(numGlyphs) + numberOfHMetrics);
  uint32_t pairs = numberOfHMetrics;
  uint32_t extra = numberOfHMetrics < numGlyphs ? uint32_t(numGlyphs) - numberOfHMetrics : 0;
  // Entries beyond what the source held are written as zeros.
  int rc = font.WriteArray16(metrics, std::min<uint32_t>(pairs, metricsCount) * 2);
  if (rc == 1 && pairs > metricsCount) rc = font.WriteZeros(4 * (pairs - metricsCount));
  if (rc == 1 && extra) {
    uint32_t have = std::min<uint32_t>(extra, extraCount);
    rc = font.WriteArray16(reinterpret_cast<const uint16_t*>(extraBearings), have);
    if (rc == 1 && extra > have) rc = font.WriteZeros(2 * (extra - have));
  }
  // The length is even, so a remainder can only be 2: 282 bytes are padded to 284.
  if (rc == 1 && savedLength % 4) rc = font.WriteZeros(2);
  return rc;
}

VGlyp::~VGlyp() {
  FreeElements();
  // Each added glyph owns its copy of the data, which has to be released before the array that
  // points to it.
  for (uint64_t i = 0; i < added.Count(); ++i) TtfFree(added[i].data);
  MemBuffer_Free(&added);
}

void VGlyp::FreeElements() {
  FreeTrackedArray(VK_SRC, elements);
  elements = nullptr;
  elementCount = 0;
}

// Finds a glyph's bytes in the source. An unknown id, missing offsets or a backwards pair gives
// length 0 and success, that is, an empty glyph; more than 65535 bytes is an error.
int VGlyp::GlyphRange(uint32_t id, uint32_t* offset, uint32_t* glyphLength) const {
  *offset = 0;
  *glyphLength = 0;
  if (!loca || !loca->offsets || id >= loca->numGlyphs) return 1;
  // Reading id + 1 stays in bounds because offsets has one entry beyond the last glyph.
  uint32_t start = loca->offsets[id], end = loca->offsets[id + 1];
  *offset = start;
  // A backwards or oversized entry cannot describe a glyph.
  if (end < start || end - start > 0xFFFF) {
    *glyphLength = end < start ? 0 : end - start;
    return end < start ? 1 : VK_ERR_MALFORMED_GLYPH;
  }
  *glyphLength = end - start;
  return 1;
}

// Fills the elements that are not dropped; the element array must already exist. The first glyph
// that fails ends the load.
int VGlyp::Read(FontObj& font) {
  int rc = font.TableLength(kTableGlyf, &length);
  if (rc != 1) return rc;
  if (!elements) return VK_ERR_NULL_POINTER;
  for (uint32_t i = 0; i < elementCount; ++i) {
    if (elements[i].dropped) continue;
    uint32_t offset, glyphLength;
    // The status can be ignored: an oversized range still reports its true length, and
    // GlyphElm::Read rejects that length and marks the glyph.
    GlyphRange(i, &offset, &glyphLength);
    rc = elements[i].Read(font, static_cast<uint16_t>(i), offset, glyphLength);
    if (rc != 1) return rc;
  }
  return 1;
}

// Writes the outlines and builds the matching loca offsets on the way. With elements loaded, they
// are written with added glyphs replacing those of the same id; without them, only the added
// glyphs are written.
int VGlyp::Write(FontObj& font) {
  if (!loca) return VK_ERR_INVALID_PARAMETER;
  savedOffset = static_cast<uint32_t>(font.Tell());
  uint32_t total = 0;
  // The source offsets are gone from here on, so GlyphRange no longer locates glyphs in the
  // source.
  loca->FreeOffsets();
  loca->numGlyphs = numGlyphs;
  if (numGlyphs == 0) {
    savedLength = 0;
    return 1;
  }
  loca->offsets = NewTrackedArray<uint32_t>(VK_SRC, uint32_t(numGlyphs) + 1);
  if (!loca->offsets) return VK_ERR_NO_MEMORY;
  uint32_t* out = loca->offsets;
  int rc = 1;
  // Fills offsets up to and including each added glyph before writing it. With 5 glyphs and only
  // glyph 3 added at 40 bytes, the offsets become 0, 0, 0, 0, 40, 40.
  if (!elements) {
    uint32_t next = 0;
    for (uint64_t k = 0; k < added.Count() && rc == 1; ++k) {
      const TtfAddedGlyph& g = added[k];
      // The list is sorted by id, so all later entries are out of range too.
      if (g.glyphId >= numGlyphs) break;
      while (next <= g.glyphId) out[next++] = total;
      rc = font.Write(g.data, g.length);
      if (rc == 1) total += g.length;
    }
    while (next <= numGlyphs) out[next++] = total;
  } else {
    for (uint32_t id = 0; id < numGlyphs && rc == 1; ++id) {
      out[id] = total;
      if (id >= elementCount) continue;
      GlyphElm& e = elements[id];
      const TtfAddedGlyph* replacement = nullptr;
      // A dropped glyph stays empty even if a replacement was added for it.
      if (!e.dropped) {
        // Binary search works because AddGlyph keeps the list in ascending id order without
        // duplicates.
        auto it = std::lower_bound(added.Items(), added.Items() + added.Count(), id,
                                   [](const TtfAddedGlyph& a, uint32_t v) { return a.glyphId < v; });
        if (it != added.Items() + added.Count() && it->glyphId == id) replacement = it;
      }
      if (replacement) {
        rc = font.Write(replacement->data, replacement->length);
        if (rc == 1) total += replacement->length;
      } else {
        rc = e.Write(font);
        if (rc == 1) total += e.writtenLength;
      }
    }
    out[numGlyphs] = total;
  }
  // Taken before the padding, so it equals the last loca offset.
  savedLength = total;
  if (rc != 1) return rc;
  return font.PadTo4(total);
}

// Stores a private copy, so the caller may release its data afterwards. Ids must be below
// numGlyphs, and a negative length counts as an empty glyph.
int VGlyp::AddGlyph(uint32_t glyphId, const void* data, int32_t dataLength) {
  if (glyphId >= numGlyphs) return VK_ERR_INVALID_PARAMETER;
  uint32_t size = dataLength > 0 ? static_cast<uint32_t>(dataLength) : 0;
  // The copy is made before the list is touched, so running out of memory leaves an earlier entry
  // for this id intact.
  uint8_t* copy = TtfAlloc<uint8_t>(size);
  if (!copy) return VK_ERR_NO_MEMORY;
  if (size && data) std::memcpy(copy, data, size);
  auto* begin = added.Items();
  auto* it = std::lower_bound(begin, begin + added.Count(), glyphId,
                              [](const TtfAddedGlyph& a, uint32_t v) { return a.glyphId < v; });
  uint64_t index = static_cast<uint64_t>(it - begin);
  // Adding an id twice replaces the first data instead of creating a second entry.
  if (index < added.Count() && added[index].glyphId == glyphId) {
    TtfFree(added[index].data);
    added[index] = {glyphId, size, copy};
    return 1;
  }
  int rc = added.Insert(index, {glyphId, size, copy});
  // The list takes over the copy only when the insert succeeds.
  if (rc != 1) TtfFree(copy);
  return rc;
}

// Walks composites with a work list rather than recursion: a hostile font
// can chain thousands of composites.
int FontObj::KeepComponents(uint16_t composite, uint32_t* highest) {
  // Holds composites whose components still have to be visited. A glyph joins only when it changes
  // from dropped to kept, so composites that refer to each other cannot loop forever.
  AccountedArray<uint16_t> pending(64);
  int rc = pending.Append(composite);
  bool first = true;
  while (rc == 1 && !pending.Empty()) {
    uint16_t id = pending.Back();
    pending.Erase(pending.Count() - 1);
    // Subset derives the new glyph count from this value, so it must cover components above the
    // requested ids.
    if (id > *highest) *highest = id;
    if (id >= glyf.elementCount) continue;
    GlyphElm& parent = glyf.elements[id];
    uint32_t offset, glyphLength;
    // Only the starting glyph is read here; those queued later were read just before being
    // appended.
    if (first && glyf.GlyphRange(id, &offset, &glyphLength) == 1) parent.Read(*this, id, offset, glyphLength);
    first = false;
    for (uint16_t k = 0; k < parent.componentCount && rc == 1; ++k) {
      uint16_t c = parent.components[k];
      if (c >= glyf.elementCount) continue;
      GlyphElm& child = glyf.elements[c];
      bool wasKept = !child.dropped;
      child.dropped = 0;
      // A glyph kept earlier has been read and counted, or is the starting glyph itself, so it is
      // not visited again.
      if (wasKept) continue;
      if (c > *highest) *highest = c;
      if (glyf.GlyphRange(c, &offset, &glyphLength) != 1) {
        child.malformed = 1;
        continue;
      }
      child.Read(*this, c, offset, glyphLength);
      if (child.numberOfContours == -1 && !child.malformed) rc = pending.Append(c);
    }
  }
  return rc;
}

// Reduces the font to the given glyphs, glyph 0 and all components they need, then adjusts the
// counts in maxp, hhea and hmtx, the character map and the names to match. The caller's array is
// copied and not changed.
int FontObj::Subset(const uint16_t* glyphs, uint16_t count) {
  if (!glyphs || count == 0) return VK_ERR_INVALID_PARAMETER;
  if (OpenSource() != 1) {
    ReleaseSource();
    return 1;
  }
  AccountedArray<uint16_t> list(0);
  // The extra slot takes the end marker set below.
  int rc = list.Resize(uint32_t(count) + 1);
  if (rc != 1) {
    ReleaseSource();
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(list.Items(), glyphs, count * sizeof(uint16_t));
  std::sort(list.Items(), list.Items() + count);
  uint16_t* end = std::unique(list.Items(), list.Items() + count);
  uint32_t unique = static_cast<uint32_t>(end - list.Items());
  // Keeps list[cursor] readable once all ids are used up. Ids run below a 16-bit glyph count, so
  // none equals 0xFFFF. Input 5, 3, 5 becomes 3, 5, 0xFFFF with unique 2 and highest 5.
  list[unique] = 0xFFFF;
  uint32_t highest = list[unique - 1];

  uint32_t glyphCount = maxp.rec.numGlyphs;
  glyf.FreeElements();
  glyf.elements = NewTrackedArray<GlyphElm>(VK_SRC, glyphCount ? glyphCount : 1);
  if (!glyf.elements) {
    ReleaseSource();
    return VK_ERR_NO_MEMORY;
  }
  glyf.elementCount = glyphCount;
  glyf.loca = &loca;
  for (uint32_t i = 0; i < glyphCount; ++i) glyf.elements[i].dropped = 1;
  BeginAccess();
  uint32_t cursor = 0;
  for (uint32_t id = 0; id < glyphCount; ++id) {
    // Glyph 0 is kept even if not requested, since it is shown for characters the font lacks.
    bool keep = id == 0 || id == list[cursor];
    if (!keep) continue;
    GlyphElm& e = glyf.elements[id];
    // A glyph already revived as a component of a lower id has been read, together with its own
    // components.
    bool alreadyKept = !e.dropped;
    e.dropped = 0;
    if (!alreadyKept) {
      uint32_t offset, glyphLength;
      if (glyf.GlyphRange(id, &offset, &glyphLength) == 1) e.Read(*this, static_cast<uint16_t>(id), offset, glyphLength);
      else e.malformed = 1;
      if (e.numberOfContours == -1 && !e.malformed) KeepComponents(static_cast<uint16_t>(id), &highest);
    }
    // When glyph 0 was kept without being asked for, the cursor must stay on the first requested
    // id, or that id would be skipped.
    if (id != 0 || list[0] == 0) {
      uint16_t current = list[cursor];
      while (cursor < unique && list[cursor] == current) ++cursor;
    }
  }
  EndAccess();
  bool hasZero = list[0] == 0;
  // Ids are not renumbered, so the count follows the highest kept id, not the number of glyphs
  // kept. Requesting 3 and 5 from a font of 200 gives 6 if no component lies higher.
  uint32_t newCount = std::min<uint32_t>(glyphCount, highest + (hasZero ? 2 : 1));
  maxp.rec.numGlyphs = static_cast<uint16_t>(newCount);
  glyf.numGlyphs = static_cast<uint16_t>(newCount);
  // More metrics than glyphs would break the length that VHmtx::Write computes.
  if (hhea.rec.numberOfHMetrics > newCount) hhea.rec.numberOfHMetrics = static_cast<uint16_t>(newCount);
  hmtx.numGlyphs = static_cast<uint16_t>(newCount);
  hmtx.numberOfHMetrics = hhea.rec.numberOfHMetrics;
  // Passes the ids without the end marker. The character range for OS/2 is taken only after both
  // cuts, so it describes the mappings that remain.
  cmap.Subset(list.Items(), static_cast<uint16_t>(unique));
  cmap.LimitGlyphs(static_cast<uint16_t>(newCount));
  cmap.GetCharRange(&os2.rec.usFirstCharIndex, &os2.rec.usLastCharIndex);
  // An embedded subset carries the names that identify it, not the licence
  // and description texts, which can outweigh its glyphs.
  name.KeepNameIds(kSubsetHighestNameId);
  ReleaseSource();
  return 1;
}

int FontObj::AddGlyph(uint32_t code, uint32_t glyph, const void* data, int32_t dataLength) {
  // The tables are loaded on first use, because the glyph id is checked against the font's glyph
  // count below.
  if (!head.loaded) {
    int rc = LoadTables();
    if (rc != 1) return rc;
  }
  int rc = cmap.AddMapping(code, glyph);
  if (rc != 1) return rc;
  return glyf.AddGlyph(glyph, data, dataLength);
}
