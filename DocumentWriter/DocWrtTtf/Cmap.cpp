/*
 * Loads, edits and writes a font's cmap as a list of VCmapGen objects, which Read fills with one
 * object per encoding record. Lookups in both directions go to the one subtable that
 * GetPreferredIndex picks and caches, while AddMapping, Subset and LimitGlyphs work through the
 * whole list. Write lays out records and bodies afresh from whatever the list then holds. A slot
 * may be null after a failed Read, so loops over subtables test for that. Methods returning int
 * use 1 for success.
 */
#include "DocWrtTtf/Cmap.h"

#include <new>

#include "ModuleGlue.h"
#include "DocWrtTtf/FontObj.h"
#include "vkkrn.h"

VCmap::~VCmap() { Free(); }

// Read also starts here, so one object can be loaded repeatedly. Resetting preferred with the list
// keeps a cached index from outliving the subtables it referred to.
void VCmap::Free() {
  if (subtables) {
    for (uint32_t i = 0; i < count; ++i) DeleteTrackedObject(VK_SRC, subtables[i]);
    V_LocalFree(subtables, VK_SRC);
  }
  subtables = nullptr;
  count = 0;
  preferred = -1;
}

namespace {
VCmapGen* NewSubtable(uint16_t format) {
  switch (format) {
    case 0: return NewTrackedObject<VCmap0>(VK_SRC);
    case 2: return NewTrackedObject<VCmap2>(VK_SRC);
    case 4: return NewTrackedObject<VCmap4>(VK_SRC);
    case 6: return NewTrackedObject<VCmap6>(VK_SRC);
    case 12: return NewTrackedObject<VCmap12>(VK_SRC);
    case 14: return NewTrackedObject<VCmap14>(VK_SRC);
    default: return nullptr;
  }
}
}  // namespace

int VCmap::Read(FontObj& font) {
  Free();
  font.SetReadPos(kTableCmap, 0);
  int64_t size = 0;
  int rc = font.ReadTableData(kTableCmap, nullptr, 0, &size);
  if (rc != 1) return rc;
  if (size <= 0) return VK_ERR_TTF_NO_TABLE;
  length = static_cast<uint32_t>(size);
  rc = font.ReadU16(kTableCmap, &version);
  if (rc != 1) return rc;
  if (version != 0) return kTtfInvalidData;
  uint16_t records = 0;
  rc = font.ReadU16(kTableCmap, &records);
  if (rc != 1) return rc;
  // A record takes 8 bytes, so a count that the rest of the table cannot hold is refused before
  // the list is allocated.
  if (uint64_t(records) * 8 > font.Remaining(kTableCmap)) return kTtfInvalidData;
  subtables = static_cast<VCmapGen**>(V_LocalAllocInit(records ? records : 1, sizeof(VCmapGen*), VK_SRC));
  if (!subtables) return VK_ERR_NO_MEMORY;
  // Set before the slots are filled: if the loop stops early, Free still reaches the subtables
  // made so far.
  count = records;
  if (records == 0) return 1;
  static const uint8_t kRecordFields[3] = {kFieldU16, kFieldU16, kFieldU32};
  for (uint32_t i = 0; i < records; ++i) {
    struct {
      uint16_t platform, encoding;
      uint32_t offset;
    } __attribute__((packed)) record;
    font.SetReadPos(kTableCmap, 4 + 8 * i);
    rc = font.ReadFields(kTableCmap, kRecordFields, 3, &record);
    if (rc != 1) return rc;
    // Start of the following record, 4 header bytes plus 8 per record: 12 after record 0, 20 after
    // record 1. The position is put back there because reading a subtable jumps to record.offset.
    uint32_t next = 12 + 8 * i;
    font.SetReadPos(kTableCmap, record.offset);
    uint16_t format = 0;
    rc = font.ReadU16(kTableCmap, &format);
    if (rc != 1) {
      font.SetReadPos(kTableCmap, next);
      return rc;
    }
    if (format != 0 && format != 2 && format != 4 && format != 6 && format != 12 && format != 14)
      return VK_ERR_NOT_AVAILABLE;
    VCmapGen* sub = NewSubtable(format);
    if (!sub) return VK_ERR_NO_MEMORY;
    // Stored before it is parsed, so the list owns the object even when its Read fails.
    subtables[i] = sub;
    sub->SetIds(record.platform, record.encoding, record.offset);
    try {
      // The format word is already consumed; each subtable's Read starts just behind it.
      // Exceptions become error codes so that the position is restored on that path too.
      rc = sub->Read(font);
    } catch (const std::bad_alloc&) {
      rc = VK_ERR_NO_MEMORY;
    } catch (...) {
      rc = VK_ERR_EXCEPTION;
    }
    font.SetReadPos(kTableCmap, next);
    if (rc != 1) return rc;
  }
  return rc;
}

// Works in two passes: first the records, with offsets predicted from GetLength, then the bodies
// in the same order. Each subtable must therefore write exactly the bytes GetLength reported. With
// two subtables the first offset is 4 + 16 = 20; if that one is format 0 with 262 bytes, the
// second offset is 282.
int VCmap::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  // A read that failed part-way leaves empty slots; they are not written.
  uint16_t present = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (subtables[i]) ++present;
  int rc = font.WriteU16(0);
  if (rc == 1) rc = font.WriteU16(present);
  uint32_t running = 4 + 8u * present;
  for (uint32_t i = 0; i < count && rc == 1; ++i) {
    VCmapGen* sub = subtables[i];
    if (!sub) continue;
    rc = font.WriteU16(sub->platformId);
    if (rc == 1) rc = font.WriteU16(sub->encodingId);
    if (rc == 1) rc = font.WriteU32(running);
    running += sub->GetLength();
  }
  for (uint32_t i = 0; i < count && rc == 1; ++i)
    if (subtables[i]) rc = subtables[i]->Write(font);
  savedLength = running;
  if (rc != 1) return rc;
  return font.PadTo4(running);
}

// The first format 12 subtable wins, then the last format 4, then the last format 6, with slot 0
// as the fallback. For kinds 0, 6, 4, 6 the choice moves from 0 to 1 to 2 and stays there, as
// format 6 does not displace format 4.
int32_t VCmap::GetPreferredIndex() {
  if (preferred != -1) return preferred;
  preferred = 0;
  if (count == 0 || !subtables[0] || subtables[0]->kind == kCmapKind12) return preferred;
  for (int32_t i = 1; i < count; ++i) {
    if (!subtables[i]) continue;
    uint32_t kind = subtables[i]->kind;
    if (kind == kCmapKind12) {
      preferred = i;
      break;
    }
    if (kind == kCmapKind4) preferred = i;
    else if (kind == kCmapKind6 && (!subtables[preferred] || subtables[preferred]->kind != kCmapKind4)) preferred = i;
  }
  return preferred;
}

uint32_t VCmap::CharToGlyph(uint32_t code) {
  int32_t index = GetPreferredIndex();
  // For an empty list the chosen index is 0, which this bounds test turns into glyph 0.
  if (index >= count || !subtables[index]) return 0;
  return subtables[index]->CharToGlyph(code);
}

uint32_t VCmap::GlyphToChar(uint32_t glyph) {
  if (count == 0) return 0;
  int32_t index = GetPreferredIndex();
  if (index >= count || !subtables[index]) return 0;
  return subtables[index]->GlyphToChar(glyph);
}

// Takes ownership of subtable in either outcome: on failure it is deleted here, so the caller must
// not touch it again.
int VCmap::Append(VCmapGen* subtable) {
  auto* grown = static_cast<VCmapGen**>(V_LocalRealloc(subtables, (count + 2u) * sizeof(VCmapGen*), VK_SRC));
  if (!grown) {
    DeleteTrackedObject(VK_SRC, subtable);
    return VK_ERR_NO_MEMORY;
  }
  subtables = grown;
  subtables[count++] = subtable;
  return 1;
}

// Offers the pair to every subtable and creates new ones only if none accepts. On an empty table,
// code 65 with glyph 36 creates a format 0 subtable (1, 0) and a format 12 subtable (3, 1), both
// holding the pair; code 0x4E00 with glyph 500 creates only the format 12 one.
int VCmap::AddMapping(uint32_t code, uint32_t glyph) {
  if (glyph > 0xFFFF) return VK_ERR_NOT_AVAILABLE;
  bool accepted = false, haveFormat0 = false, haveFormat12 = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!subtables[i]) continue;
    if (subtables[i]->AddMapping(code, glyph) == 1) accepted = true;
    if (subtables[i]->kind == kCmapKind0) haveFormat0 = true;
    if (subtables[i]->kind == kCmapKind12) haveFormat12 = true;
  }
  if (accepted) return 1;
  if (code <= 255 && glyph <= 255 && !haveFormat0) {
    VCmapGen* sub = NewTrackedObject<VCmap0>(VK_SRC);
    if (!sub) return VK_ERR_NO_MEMORY;
    sub->SetIds(1, 0, 0);
    int rc = Append(sub);
    if (rc != 1) return rc;
    rc = sub->AddMapping(code, glyph);
    if (rc != 1) return rc;
    if (haveFormat12) return 1;
  } else if (haveFormat12) {
    return VK_ERR_NOT_AVAILABLE;
  }
  VCmapGen* sub = NewTrackedObject<VCmap12>(VK_SRC);
  if (!sub) return VK_ERR_NO_MEMORY;
  sub->SetIds(3, 1, 0);
  int rc = Append(sub);
  if (rc != 1) return rc;
  return sub->AddMapping(code, glyph);
}

int VCmap::Subset(const uint16_t* glyphs, uint16_t glyphCount) {
  if (!glyphs || glyphCount == 0) return VK_ERR_INVALID_PARAMETER;
  GlyphSet set;
  // The last entry is taken as the largest, so the list should be in ascending order; higher ids
  // found earlier are left out of the set. Glyph 70 needs 70 / 32 + 1 = 3 words and sits in word
  // 2, bit 6.
  set.largest = glyphs[glyphCount - 1];
  int rc = set.words.Resize(set.largest / 32 + 1);
  if (rc != 1) return rc;
  for (uint32_t i = 0; i < glyphCount; ++i)
    if (glyphs[i] <= set.largest) set.words[glyphs[i] >> 5] |= 1u << (glyphs[i] & 31);
  for (uint32_t i = 0; i < count; ++i)
    if (subtables[i]) subtables[i]->KeepGlyphs(set);
  uint32_t i = 0;
  while (i < count) {
    bool isEmpty = subtables[i] && subtables[i]->empty;
    if (!isEmpty) {
      ++i;
      continue;
    }
    // If every subtable came out empty, slot 0 is kept so that the table does not lose its last
    // subtable. A null slot counts as not empty here.
    if (i == 0) {
      bool allEmpty = true;
      for (uint32_t k = 0; k < count; ++k)
        if (!subtables[k] || !subtables[k]->empty) allEmpty = false;
      if (allEmpty) {
        ++i;
        continue;
      }
    }
    DeleteTrackedObject(VK_SRC, subtables[i]);
    for (uint32_t k = i + 1; k < count; ++k) subtables[k - 1] = subtables[k];
    --count;
  }
  // Subtables may have moved; the lookup choice must stay within the list.
  if (preferred >= count) preferred = -1;
  return 1;
}

void VCmap::LimitGlyphs(uint16_t glyphCount) {
  for (uint32_t i = 0; i < count; ++i)
    if (subtables[i]) subtables[i]->LimitGlyphs(glyphCount);
}

// With no subtables the result is the inverted range 0xFFFF to 0.
void VCmap::GetCharRange(uint16_t* first, uint16_t* last) const {
  uint16_t lo = 0xFFFF, hi = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!subtables[i]) continue;
    uint16_t f, l;
    subtables[i]->GetCharRange(&f, &l);
    if (f < lo) lo = f;
    if (l > hi) hi = l;
  }
  *first = lo;
  *last = hi;
}

// Returns the code ranges of the subtable whose list reaches the highest code. The walk runs
// backwards with a strict comparison, so on a tie the later subtable wins. rangeCount counts
// pairs, so the array holds twice as many values.
int VCmap::GetUnicodeSegments(int32_t* rangeCount, uint32_t** ranges) {
  if (count == 0) return VK_ERR_NO_OUTPUT;
  AccountedArray<uint32_t> best(1024), work(1024);
  for (int32_t i = count - 1; i >= 0; --i) {
    if (!subtables[i]) continue;
    if (subtables[i]->AppendCodeRanges(work) != 1) continue;
    uint32_t workLast = work.Empty() ? 0 : work.Back();
    uint32_t bestLast = best.Empty() ? 0 : best.Back();
    if (workLast > bestLast) best.Swap(work);
    work.Clear();
  }
  uint64_t pairs = best.Count() / 2;
  // Joins touching ranges from the back, so a whole chain collapses in one pass: 32-126 and
  // 127-160 become 32-160, which is then compared with the range before it.
  for (uint64_t p = pairs; p-- > 1;) {
    uint32_t* v = best.Items();
    if (v[2 * (p - 1) + 1] + 1 == v[2 * p]) {
      v[2 * (p - 1) + 1] = v[2 * p + 1];
      std::memmove(v + 2 * p, v + 2 * p + 2, (best.Count() - 2 * p - 2) * sizeof(uint32_t));
      best.length -= 2;
    }
  }
  pairs = best.Count() / 2;
  *rangeCount = static_cast<int32_t>(pairs);
  *ranges = nullptr;
  if (pairs) {
    // Ownership of this block passes to the caller. Without ranges the pointer stays null and the
    // call still succeeds.
    auto* out = static_cast<uint32_t*>(V_LocalAlloc(pairs * 2, sizeof(uint32_t), VK_SRC));
    if (!out) return VK_ERR_NO_MEMORY;
    std::memcpy(out, best.Items(), pairs * 2 * sizeof(uint32_t));
    *ranges = out;
  }
  return 1;
}

int VCmap::GetSubtableIds(int32_t index, uint16_t* platform, uint16_t* encoding) const {
  if (index < 0 || index >= count || !subtables[index]) return 87;
  *platform = subtables[index]->platformId;
  *encoding = subtables[index]->encodingId;
  return 1;
}
