// Story and object tables: the plexes and lists of the table stream that
// describe sections, headers, notes, fields, shapes, text boxes and lists.
#include "FIBPropTables.h"

#include <algorithm>
#include <cstring>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "ODrawRec.h"
#include "DocShapeRecords.h"

using namespace docread;

namespace {

// Seeks to the end to learn the size, then puts the position back, so it can be called in the
// middle of a run of sequential reads. The result is -1 for an invalid handle, which InTable turns
// into a refusal.
int64_t StreamSize(VKRHANDLE h) {
  if (h == VK_INVALID_RHANDLE) return -1;
  const int64_t here = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  const int64_t end = V_RedirectedSeek(h, 0, VK_SEEK_END);
  V_RedirectedSeek(h, here, VK_SEEK_SET);
  return end;
}

// A structure of the table stream lies wholly inside it.
bool InTable(DocReader* reader, int pair) {
  // The sum is taken in 64 bits because both parts are 32-bit values from the file. With fc
  // 0xFFFFFFF0 and lcb 0x20, a 32-bit sum would wrap to 0x10 and pass; here it is 0x100000010 and
  // is compared as such. A zero lcb passes as long as fc is not past the end.
  const int64_t end = StreamSize(reader->tableStream);
  return end >= 0 && static_cast<int64_t>(reader->fib.fc(pair)) + reader->fib.lcb(pair) <= end;
}

// Bytes left behind the table stream's current position.
int64_t TableRemaining(DocReader* reader) {
  // Bounds counts that are read from the stream itself, where lcb is not used as the limit: the
  // list readers compare count times record size with this before they allocate. A failed seek, or
  // a position past the end, counts as nothing left.
  const VKRHANDLE h = reader->tableStream;
  const int64_t here = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  const int64_t end = StreamSize(h);
  return here < 0 || end < here ? 0 : end - here;
}

// Reads the n CPs and n elements of s bytes of a PLC (the final CP stepped over).
bool ReadPlc(DocReader* reader, int pair, int64_t n, uint32_t s, int32_t* cps, uint8_t* data, int32_t* lastCp) {
  // A PLC holds n + 1 CPs followed by n elements, so the final CP must be read even when the
  // caller has no use for it: skipping it would shift the elements by four bytes. Callers derive n
  // from lcb, which keeps 4 * n and s * n within 32 bits, and check InTable first. lastCp is set
  // before the elements are read, so it may hold a value when the result is false.
  const VKRHANDLE h = reader->tableStream;
  if (!SeekTo(h, reader->fib.fc(pair)) || !ReadExact(h, cps, static_cast<uint32_t>(4 * n))) return false;
  int32_t last = 0;
  if (!ReadValue(h, &last)) return false;
  if (lastCp) *lastCp = last;
  return ReadExact(h, data, static_cast<uint32_t>(s * n));
}

// Needs the drawing group and the drawing found by FIBProp_ReadDrawingGroup, so that must run
// first. The anchors go to the caller's pointer before they are filled, and a later failure leaves
// them there for FIBProp_FreeLayoutTables to release.
int32_t ReadAnchors(DocReader* reader, int pair, const ODrawRecord* drawing, DocShapeRecord** out, int32_t* count) {
  DocLayout* layout = reader->layout;
  const uint32_t lcb = reader->fib.lcb(pair);
  // Each anchor takes 30 bytes, a 4-byte CP and a 26-byte record, after 4 bytes for the final CP.
  // An lcb of 64 gives (64 - 4) / 30 = 2 anchors; a remainder that does not fill an entry is
  // ignored.
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 30 : 0;
  if (!InTable(reader, pair)) return VK_ERR_FILE_READ;
  // A table without entries is still expected to have one readable CP at its offset; if that
  // cannot be read, the result is an error and not an empty table.
  if (n < 1) {
    int32_t cp = 0;
    return SeekTo(reader->tableStream, reader->fib.fc(pair)) && ReadValue(reader->tableStream, &cp)
               ? VK_SUCCESS
               : VK_ERR_FILE_READ;
  }
  int32_t status = VK_SUCCESS;
  // Each allocation is tried only when the one before it succeeded, so the test of the last
  // pointer covers the three of them. The same chain is used by the other table readers below.
  auto* anchors = static_cast<DocShapeRecord*>(Alloc(sizeof(DocShapeRecord) * static_cast<size_t>(n), &status));
  auto* cps = anchors ? static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status)) : nullptr;
  auto* fspas = cps ? static_cast<uint8_t*>(Alloc(26 * static_cast<size_t>(n), &status)) : nullptr;
  if (!fspas) {
    Free(anchors);
    Free(cps);
    return status;
  }
  *out = anchors;
  *count = static_cast<int32_t>(n);
  if (!ReadPlc(reader, pair, n, 26, cps, fspas, nullptr)) status = VK_ERR_FILE_READ;
  for (int64_t i = 0; status == VK_SUCCESS && i < n; ++i) {
    DocShapeRecord& a = anchors[i];
    const uint8_t* f = fspas + 26 * i;
    a.cp = cps[i];
    a.spid = static_cast<int32_t>(U32(f));
    // Field offsets in the 26-byte record: shape id at 0, four 32-bit rectangle values at 4 to 19,
    // flags at 20, cTxbx at 22.
    for (int k = 0; k < 4; ++k) a.ownRect[k] = static_cast<int32_t>(U32(f + 4 + 4 * k));
    a.fspaFlags = U16(f + 20);
    a.cTxbx = static_cast<int32_t>(U32(f + 22));
    // Both ends stay at -1 unless ReadTextboxes later finds a text box whose lid equals this shape
    // id. It writes the range into these same records.
    a.style.textFirst = a.style.textLast = -1;
  }
  Free(cps);
  Free(fspas);
  // Every anchor at once: the drawing is indexed by shape id, not walked whole for each.
  if (status == VK_SUCCESS)
    status = DocShapes_DrawDrawings(reader->wordStream, layout ? layout->drawingGroup : nullptr, drawing, anchors,
                                    static_cast<int32_t>(n), reader);
  return status;
}

// Gives each text box's CP range to the shape it belongs to, matched by shape id. The anchors of
// the same story must already be on the layout with their children, or the search finds nothing
// and the ranges are lost without an error.
int32_t ReadTextboxes(DocReader* reader, int pair, bool main) {
  DocLayout* layout = reader->layout;
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  const uint32_t lcb = reader->fib.lcb(pair);
  // An entry is a 4-byte CP and a 22-byte record, 26 bytes together: an lcb of 56 gives 2 boxes.
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 26 : 0;
  if (n < 1) return VK_SUCCESS;
  if (!InTable(reader, pair)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  // One entry more than the count: the last holds the final CP, the limit of the last box.
  auto* entries = static_cast<uint8_t*>(Alloc(26 * static_cast<size_t>(n + 1), &status));
  auto* cps = entries ? static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status)) : nullptr;
  auto* ftxbxs = cps ? static_cast<uint8_t*>(Alloc(22 * static_cast<size_t>(n), &status)) : nullptr;
  if (!ftxbxs) {
    Free(entries);
    Free(cps);
    return status;
  }
  int32_t last = 0;
  const bool read = ReadPlc(reader, pair, n, 22, cps, ftxbxs, &last);
  // The PLC keeps CPs and records in two separate runs; here they are joined, so that entry i
  // starts at 26 * i with its CP and has its record from byte 4 on.
  for (int64_t i = 0; read && i < n; ++i) {
    std::memcpy(entries + 26 * i, &cps[i], 4);
    std::memcpy(entries + 26 * i + 4, ftxbxs + 22 * i, 22);
  }
  // Only the CP part of the extra entry is written. The count stored below stays n, so code that
  // walks the entries must not treat this one as a box.
  std::memcpy(entries + 26 * n, &last, 4);
  Free(ftxbxs);
  (main ? layout->mainTextBoxes : layout->headerTextBoxes) = entries;
  (main ? layout->mainTextBoxCount : layout->headerTextBoxCount) = static_cast<int32_t>(n);
  // By now the layout owns the entries, so a failed read frees only cps here; the entries wait for
  // FIBProp_FreeLayoutTables.
  if (!read) {
    Free(cps);
    return VK_ERR_FILE_READ;
  }
  DocShapeRecord* anchors = main ? layout->mainAnchors : layout->headerAnchors;
  const int32_t anchorCount = main ? layout->mainAnchorCount : layout->headerAnchorCount;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t first = cps[i];
    // A box ends where the next one starts, and the last box at the final CP. The stored end is
    // inclusive: with CPs 0 and 40 and a final CP of 55, the boxes get 0 to 39 and 40 to 54. An
    // empty box therefore has textLast one below textFirst.
    const int32_t limit = i + 1 < n ? cps[i + 1] : last;
    // The shape id lies 14 bytes into the record, after the entry's 4-byte CP.
    const int32_t lid = static_cast<int32_t>(U32(entries + 26 * i + 4 + 14));
    // The walk goes from the last anchor back, so where two anchors carry the same id the later
    // one gets the text. A match on an anchor ends the search for this box.
    for (int32_t k = anchorCount - 1; k >= 0; --k) {
      DocShapeRecord& a = anchors[k];
      if (a.spid == lid) {
        a.style.textFirst = first;
        a.style.textLast = limit - 1;
        break;
      }
      // A shape inside a group has no anchor of its own and is found among the anchor's children.
      // An id of 0 is not matched here, since it would hit children that have no id.
      for (int32_t c = 0; a.children && c < a.childCapacity; ++c) {
        DocShapeOutput& child = a.children[c];
        if (child.shapeId != lid || lid == 0) continue;
        child.style.textFirst = first;
        child.style.textLast = limit - 1;
        // The text box continues in another shape, so the back links of its chain are set as well.
        // A next id of 0 or of the shape itself means there is nothing to follow.
        if (main && child.style.nextTextBox != 0 && child.style.nextTextBox != child.shapeId)
          FIBProp_LinkTextboxChain(a.children, a.childCapacity, child.style.nextTextBox, child.shapeId);
        // This leaves only the walk over the children; the remaining anchors are still looked at.
        break;
      }
    }
  }
  Free(cps);
  return VK_SUCCESS;
}

// Unpacks the fixed part of a level from its raw bytes. FIBProp_ReadLvl must call it before
// reading on, because the two cbGrpprl sizes taken from bytes 24 and 25 tell how much variable
// data follows in the stream.
void DecodeLvlf(DocListLevel* level) {
  const uint8_t* f = level->lvlf;
  level->iStartAt = static_cast<int32_t>(U32(f));
  level->nfc = f[4];
  level->jc = f[5] & 3;
  std::memcpy(level->rgbxchNums, f + 6, 9);
  level->ixchFollow = f[15];
  level->cbGrpprlChpx = f[24];
  level->cbGrpprlPapx = f[25];
  level->ilvlRestartLim = f[26];
  // Numbering begins at the level's own start value, so both running values are set from it.
  level->counter = level->restart = level->iStartAt;
}

}  // namespace

// Works across two streams: the table stream gives each section's CP range and the offset of its
// properties, and the properties themselves are read from the word stream. A document without
// section entries is a success and leaves the reader's fields as they were.
int32_t FIBProp_ReadSectionTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const uint32_t lcb = reader->fib.lcb(kFibPlcfSed);
  // With n sections the table has n + 1 CPs and n descriptors of 12 bytes, thus 4 + 16 * n bytes:
  // an lcb of 36 means 2 sections.
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 16 : 0;
  if (n < 1) return VK_SUCCESS;
  if (!InTable(reader, kFibPlcfSed)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* plc = static_cast<uint8_t*>(Alloc(lcb, &status));
  if (!plc) return status;
  if (!SeekTo(reader->tableStream, reader->fib.fc(kFibPlcfSed)) || !ReadExact(reader->tableStream, plc, lcb)) {
    Free(plc);
    return VK_ERR_FILE_READ;
  }
  auto* entries = static_cast<DocSectionEntry*>(Alloc(sizeof(DocSectionEntry) * static_cast<size_t>(n), &status));
  if (!entries) {
    Free(plc);
    return status;
  }
  // The entries are handed over before they are filled, so what a failure leaves behind is
  // released by FIBProp_FreeSectionTable. That function frees sepx for the full count, so entries
  // not reached, or without properties, need a null sepx: this relies on Alloc returning zeroed
  // memory.
  reader->sectionEntries = entries;
  reader->sectionEntryCount = static_cast<int32_t>(n);
  if (reader->layout) reader->layout->sectionCount = static_cast<int32_t>(n);
  const int64_t wordSize = StreamSize(reader->wordStream);
  for (int64_t i = 0; i < n && status == VK_SUCCESS; ++i) {
    DocSectionEntry& e = entries[i];
    e.cpFirst = static_cast<int32_t>(U32(plc + 4 * i));
    // The entry at i + 1 exists for the last section too, because the table ends with one CP more
    // than it has sections.
    e.cpLim = static_cast<int32_t>(U32(plc + 4 * (i + 1)));
    // The descriptors start after the n + 1 CPs, and the offset is 2 bytes into each. For n = 2
    // and i = 1 that is 12 + 12 + 2 = byte 26.
    const uint32_t fcSepx = U32(plc + 4 * (n + 1) + 12 * i + 2);
    if (fcSepx == 0xFFFFFFFFu) continue;  // no SEPX: the default section properties
    uint16_t cb = 0;
    // A 2-byte length precedes the properties. The whole block must end inside the word stream
    // before its length is used for an allocation; the sum is 64-bit, so a large offset cannot
    // wrap.
    if (!SeekTo(reader->wordStream, fcSepx) || !ReadValue(reader->wordStream, &cb) ||
        static_cast<int64_t>(fcSepx) + 2 + cb > wordSize) {
      status = VK_ERR_FILE_READ;
      break;
    }
    // A block of length zero is treated like a missing one: sepx stays null.
    if (cb == 0) continue;
    e.sepx = static_cast<uint8_t*>(Alloc(cb, &status));
    if (!e.sepx) break;
    e.cbSepx = cb;
    if (!ReadExact(reader->wordStream, e.sepx, cb)) status = VK_ERR_FILE_READ;
  }
  Free(plc);
  return status;
}

// This table is a bare run of CPs without elements, so the count stored is the number of CPs, the
// final one included, and not the number of stories. An lcb below 4 means there are none.
int32_t FIBProp_ReadHeaderTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const uint32_t n = reader->fib.lcb(kFibPlcfHdd) / 4;
  if (n == 0) return VK_SUCCESS;
  if (!InTable(reader, kFibPlcfHdd)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* cps = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  if (!cps) return status;
  if (!SeekTo(reader->tableStream, reader->fib.fc(kFibPlcfHdd)) || !ReadExact(reader->tableStream, cps, 4 * n)) {
    Free(cps);
    return VK_ERR_FILE_READ;
  }
  reader->headerCps = cps;
  reader->headerCpCount = static_cast<int32_t>(n);
  // The table alone is not enough: headers count as present only when the header story has a
  // length above zero.
  if (reader->layout && reader->fib.rgLw[kFibCcpHdd] > 0) reader->layout->headersPresent = 1;
  return VK_SUCCESS;
}

namespace {

// A note reference table ({int32 CP, int16 FRD} entries) of the given pair.
int32_t ReadNoteRefs(DocReader* reader, int pair, uint8_t** out, int32_t* count) {
  // Repacks the table into records of 8 bytes, with the CP at byte 0 and the 2-byte value at byte
  // 4; bytes 6 and 7 are not written. The caller's pointer and count change only on full success,
  // and an empty table leaves them alone.
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  const uint32_t lcb = reader->fib.lcb(pair);
  // A CP and a 2-byte value make 6 bytes for each note: an lcb of 16 gives 2.
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 6 : 0;
  if (n < 1) return VK_SUCCESS;
  if (!InTable(reader, pair)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* cps = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  auto* frds = cps ? static_cast<uint8_t*>(Alloc(2 * static_cast<size_t>(n), &status)) : nullptr;
  auto* refs = frds ? static_cast<uint8_t*>(Alloc(8 * static_cast<size_t>(n), &status)) : nullptr;
  if (refs && !ReadPlc(reader, pair, n, 2, cps, frds, nullptr)) status = VK_ERR_FILE_READ;
  if (refs && status == VK_SUCCESS) {
    for (int64_t i = 0; i < n; ++i) {
      std::memcpy(refs + 8 * i, &cps[i], 4);
      std::memcpy(refs + 8 * i + 4, frds + 2 * i, 2);
    }
    *out = refs;
    *count = static_cast<int32_t>(n);
  } else {
    Free(refs);
  }
  Free(cps);
  Free(frds);
  return status;
}

// The CPs where each note's text starts in its story, of the given pair.
int32_t ReadNoteTexts(DocReader* reader, int pair, int32_t** out, int32_t* count) {
  // Only the n starts are kept; the final CP is counted off in n and not read. An lcb of 16 thus
  // gives 3 starts. After the pass below, starts of 0, 50, 20 become 0, 50, 50, which leaves the
  // second note empty and keeps later lengths from going negative.
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  const uint32_t lcb = reader->fib.lcb(pair);
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 4 : 0;
  if (n < 1) return VK_SUCCESS;
  if (!InTable(reader, pair)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* cps = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  if (!cps) return status;
  if (!SeekTo(reader->tableStream, reader->fib.fc(pair)) ||
      !ReadExact(reader->tableStream, cps, static_cast<uint32_t>(4 * n))) {
    Free(cps);
    return VK_ERR_FILE_READ;
  }
  // Starts made non-decreasing: a hostile table's notes then share the story
  // out instead of each spanning the whole of it.
  for (int64_t k = 1; k < n; ++k) cps[k] = std::max(cps[k], cps[k - 1]);
  *out = cps;
  *count = static_cast<int32_t>(n);
  return VK_SUCCESS;
}

}  // namespace

int32_t FIBProp_ReadFootnoteRefs(DocReader* reader) {
  // The same test inside ReadNoteRefs comes too late for this call, as the addresses of the
  // layout's fields are formed before it is entered.
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  return ReadNoteRefs(reader, kFibPlcffndRef, &reader->layout->footnoteRefs, &reader->layout->footnoteRefCount);
}

int32_t FIBProp_ReadFootnoteTexts(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  return ReadNoteTexts(reader, kFibPlcffndTxt, &reader->layout->footnoteStarts, &reader->layout->footnoteStartCount);
}

// Starts and references are only useful together, so if either table fails both are dropped and
// the document goes on without endnotes. Running out of memory is the exception and is reported.
int32_t FIBProp_ReadEndnoteTables(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  int32_t status = VK_SUCCESS;
  if (reader->fib.lcb(kFibPlcfendTxt) != 0)
    status = ReadNoteTexts(reader, kFibPlcfendTxt, &layout->endnoteStarts, &layout->endnoteStartCount);
  if (status == VK_SUCCESS && reader->fib.lcb(kFibPlcfendRef) != 0)
    status = ReadNoteRefs(reader, kFibPlcfendRef, &layout->endnoteRefs, &layout->endnoteRefCount);
  if (status == VK_SUCCESS) return VK_SUCCESS;
  // Endnotes that cannot be read leave the document without them.
  Free(layout->endnoteStarts);
  // Pointers and counts are cleared along with the memory, because FIBProp_FreeLayoutTables will
  // free the same fields again later.
  Free(layout->endnoteRefs);
  layout->endnoteStarts = nullptr;
  layout->endnoteRefs = nullptr;
  layout->endnoteStartCount = layout->endnoteRefCount = 0;
  return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

namespace {

// Reads one part's table and keeps only the begins of its locked fields. An earlier list for the
// part is replaced when this succeeds and kept when it fails; a table too short for one entry
// leaves it in place.
int32_t ReadFieldTableOf(DocReader* reader, int32_t part, int pair) {
  const uint32_t lcb = reader->fib.lcb(pair);
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 6 : 0;
  if (n < 1) return VK_SUCCESS;
  if (!InTable(reader, pair)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* cps = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  auto* flds = cps ? static_cast<uint8_t*>(Alloc(2 * static_cast<size_t>(n), &status)) : nullptr;
  if (flds && !ReadPlc(reader, pair, n, 2, cps, flds, nullptr)) status = VK_ERR_FILE_READ;
  int32_t* locked = nullptr;
  int32_t count = 0;
  if (flds && status == VK_SUCCESS) {
    status = FIBProp_PairLockedFields(cps, flds, n, &locked, &count);
    // CPs out of order: a damaged table, dropped (it only marks locked fields).
    if (status == VK_ERR_FILE_READ) status = VK_SUCCESS;
  }
  // A table dropped for its order arrives here with a null list and a count of 0, so the part ends
  // up with no locked fields.
  if (status == VK_SUCCESS) {
    Free(reader->lockedFields[part]);
    reader->lockedFields[part] = locked;
    reader->lockedFieldCount[part] = count;
  }
  Free(cps);
  Free(flds);
  return status;
}

}  // namespace

// Matches begin marks (0x13) with end marks (0x15) by means of a stack, as fields nest. The lock
// is a flag on the end mark, while the list returned holds the CPs of the begins, in ascending
// order and owned by the caller.
int32_t FIBProp_PairLockedFields(const int32_t* cps, const uint8_t* flds, int64_t n, int32_t** locked,
                                 int32_t* lockedCount) {
  if (!locked || !lockedCount || n < 0 || (n > 0 && (!cps || !flds))) return VK_ERR_INVALID_PARAMETER;
  *locked = nullptr;
  *lockedCount = 0;
  // The outputs are already cleared at this point, so an empty table and the failures below leave
  // a null list with a count of 0.
  if (n < 1) return VK_SUCCESS;
  if (n > INT32_MAX) return VK_ERR_FILE_READ;
  // Equal neighbours are accepted; only a step backwards marks the table as damaged.
  for (int64_t i = 1; i < n; ++i)
    if (cps[i] < cps[i - 1]) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  // Open begins and locked begins are each at most the table's entries.
  auto* open = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  auto* out = open ? static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status)) : nullptr;
  if (!out) {
    Free(open);
    return status;
  }
  int32_t depth = 0, count = 0;
  for (int64_t i = 0; i < n; ++i) {
    // The mark type is in the low five bits; the upper three are masked off before the comparison.
    const uint8_t type = flds[2 * i] & 0x1F;
    if (type == 0x13) {
      open[depth++] = cps[i];
    } else if (type == 0x15 && depth > 0) {
      // An end belongs to the latest begin still open. Begins at 5 and 10 with locked ends at 20
      // and 30 yield 10, then 5. An end with no open begin is passed over, a begin that is never
      // closed is not listed, and other mark types have no effect on the depth.
      const int32_t begin = open[--depth];
      if (flds[2 * i + 1] & 0x10) out[count++] = begin;
    }
  }
  Free(open);
  // With no locked field the caller gets a null list, and the sort below is given an empty range.
  if (count == 0) {
    Free(out);
    out = nullptr;
  }
  // Ends close inner fields first: their begins come out of order.
  std::sort(out, out + count);
  *locked = out;
  *lockedCount = count;
  return VK_SUCCESS;
}

int32_t FIBProp_ReadFieldTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  // The main story's result is not softened: a table that cannot be read there fails the call,
  // unlike those of the other parts.
  int32_t status = ReadFieldTableOf(reader, kDocFieldsMain, kFibPlcfFldMom);
  // The other parts' tables only say which fields are locked: a damaged
  // one is left out rather than failing the file.
  const int pairs[] = {kFibPlcfFldFtn, kFibPlcfFldHdr, kFibPlcfFldEdn, kFibPlcfFldTxbx, kFibPlcfFldHdrTxbx};
  // Part 0 is done above, so part p uses pairs[p - 1]; the order of that array must follow the
  // part numbers. Read errors are forgiven one part at a time, while another failure, such as lack
  // of memory, ends the loop and is returned.
  for (int32_t part = 1; part < kDocFieldParts && status == VK_SUCCESS; ++part) {
    status = ReadFieldTableOf(reader, part, pairs[part - 1]);
    if (status == VK_ERR_FILE_READ) status = VK_SUCCESS;
  }
  return status;
}

int32_t FIBProp_ReadPlcfTch(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const uint32_t lcb = reader->fib.lcb(kFibPlcfTch);
  if (!InTable(reader, kFibPlcfTch)) return VK_ERR_FILE_READ;
  // One full entry needs 12 bytes: its CP, the final CP and 4 bytes of data. Anything shorter has
  // no entries, but one CP must still be readable.
  if (lcb < 12) {
    int32_t cp = 0;
    return SeekTo(reader->tableStream, reader->fib.fc(kFibPlcfTch)) && ReadValue(reader->tableStream, &cp)
               ? VK_SUCCESS
               : VK_ERR_FILE_READ;
  }
  // Each entry adds 8 bytes to the 4 of the final CP, so an lcb of 20 gives 2.
  const int64_t n = (static_cast<int64_t>(lcb) - 4) / 8;
  int32_t status = VK_SUCCESS;
  auto* cps = static_cast<int32_t*>(Alloc(4 * static_cast<size_t>(n), &status));
  auto* data = cps ? static_cast<uint8_t*>(Alloc(4 * static_cast<size_t>(n), &status)) : nullptr;
  auto* entries = data ? static_cast<DocTchEntry*>(Alloc(sizeof(DocTchEntry) * static_cast<size_t>(n), &status))
                       : nullptr;
  if (entries && !ReadPlc(reader, kFibPlcfTch, n, 4, cps, data, nullptr)) status = VK_ERR_FILE_READ;
  if (entries && status == VK_SUCCESS) {
    for (int64_t i = 0; i < n; ++i) {
      entries[i].cp = cps[i];
      std::memcpy(entries[i].data, data + 4 * i, 4);
    }
    // The reader takes the entries only when they are complete; otherwise they are freed here and
    // its fields stay unchanged.
    reader->tch = entries;
    reader->tchCount = static_cast<int32_t>(n);
  } else {
    Free(entries);
  }
  Free(cps);
  Free(data);
  return status;
}

namespace {

// The solid fill of a drawing's background shape (the shape container of
// the drawing itself, its FSP marked fBackground), 0xAABBGGRR; 0 without
// one, or when it is not filled, not solid or of a system or scheme colour.
uint32_t BackgroundFill(const ODrawRecord* drawing) {
  constexpr uint32_t kBackgroundShape = 0x400;
  constexpr int32_t kFillType = 384, kFillColour = 385, kFillBools = 447;
  // Only the drawing's direct children are searched, and the first one whose FSP carries the
  // background flag settles the result.
  if (!drawing || !drawing->IsContainer() || !drawing->container.children) return 0;
  for (int32_t i = 0; i < drawing->container.childCount; ++i) {
    const ODrawRecord& shape = drawing->container.children[i];
    if (shape.recType != kODrawSpContainer || !shape.container.children) continue;
    const ODrawRecord* fsp = nullptr;
    const ODrawRecord* fopt = nullptr;
    // The two records are picked out by type, whatever their order in the container. The flags
    // decide whether this is the background at all; the property table is optional.
    for (int32_t k = 0; k < shape.container.childCount; ++k) {
      const ODrawRecord& r = shape.container.children[k];
      if (r.recType == kODrawFsp) fsp = &r;
      if (r.recType == kODrawFopt) fopt = &r;
    }
    if (!fsp || !(fsp->fsp.flags & kBackgroundShape)) continue;
    // These values apply when a property is absent: a filled, solid white shape. A background
    // without a property table thus gives 0xFFFFFFFF.
    uint32_t colour = 0xFFFFFF, type = 0;
    bool filled = true;
    for (int32_t k = 0; fopt && fopt->fopt.entries && k < fopt->fopt.entryCount; ++k) {
      const ODrawPropEntry& e = fopt->fopt.entries[k];
      if (e.pid == kFillType) type = e.op;
      if (e.pid == kFillColour) colour = e.op;
      // fFilled (bit 4) counts where its use bit (20) is set.
      if (e.pid == kFillBools && ((e.op >> 20) & 1)) filled = (e.op >> 4) & 1;
    }
    // A nonzero top byte means the value is not a plain colour but refers to one defined
    // elsewhere, so 0 is returned. A plain 0x00CC9933 becomes 0xFFCC9933 below; the alpha byte
    // also tells black, 0xFF000000, from no background.
    if (!filled || type != 0 || (colour >> 24) != 0) return 0;
    return colour | 0xFF000000u;
  }
  return 0;
}

}  // namespace

// Must run before the anchor readers, which take the drawing group and the two drawings from the
// layout. A failed read leaves the layout as it was.
int32_t FIBProp_ReadDrawingGroup(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  int32_t status = VK_SUCCESS;
  auto* list = static_cast<ODrawRecList*>(Alloc(sizeof(ODrawRecList), &status));
  if (!list) return status;
  // A drawing group claiming more than the table holds is read as far as the
  // table goes: its length sizes what the record reader reserves.
  const int64_t end = StreamSize(reader->tableStream);
  const uint32_t fc = reader->fib.fc(kFibDggInfo);
  uint32_t lcb = reader->fib.lcb(kFibDggInfo);
  // With fc 1000, an lcb of 500 and a stream of 1200 bytes, 200 are read. An fc past the end gives
  // 0, since the difference is clamped before it is narrowed to 32 bits.
  if (end >= 0) lcb = static_cast<uint32_t>(std::min<int64_t>(lcb, std::max<int64_t>(end - fc, 0)));
  const ODrawRec_Source source{reader->tableStream, fc, lcb, nullptr, 0};
  status = ODrawRec_ReadRecordList(&source, kODrawDoc, list, 0);
  // The record list may be partly filled, so its contents are freed first and then the list
  // structure, which was allocated separately.
  if (status != VK_SUCCESS) {
    ODrawRecList_FreeIfAny(list);
    Free(list);
    return status;
  }
  layout->drawingRecords = list;
  // This pointer and the two drawing pointers below refer to records inside the list and own
  // nothing. They hold only as long as the list is neither freed nor rearranged.
  layout->drawingGroup = const_cast<ODrawRecord*>(ODrawRecList_Find(list, kODrawDggContainer));
  for (int32_t i = 1; i < list->count; ++i) {
    ODrawRecord& r = list->records[i];
    if (r.recType != kODrawDgContainer) continue;
    // A label of 0 marks the drawing of the main document, 1 that of the headers. If a label
    // occurs twice, the later record is used.
    if (r.container.dgglbl == 0) layout->mainDrawing = &r;
    if (r.container.dgglbl == 1) layout->headerDrawing = &r;
  }
  // Has to follow the loop that finds the main drawing; without one the result is 0.
  layout->pageBackground = BackgroundFill(layout->mainDrawing);
  // The callback's status becomes the result, so the call can report failure although the layout
  // is already filled in.
  return Doc_CallStatusCallback(reader->status);
}

int32_t FIBProp_ReadShapeAnchors(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  return ReadAnchors(reader, kFibPlcSpaMom, reader->layout->mainDrawing, &reader->layout->mainAnchors,
                     &reader->layout->mainAnchorCount);
}

int32_t FIBProp_ReadHeaderShapeAnchors(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  return ReadAnchors(reader, kFibPlcSpaHdr, reader->layout->headerDrawing, &reader->layout->headerAnchors,
                     &reader->layout->headerAnchorCount);
}

// Call this after FIBProp_ReadShapeAnchors, whose anchors receive the text ranges; the header
// variant depends on the header anchors in the same way.
int32_t FIBProp_ReadTextboxes(DocReader* reader) {
  return reader ? ReadTextboxes(reader, kFibPlcftxbxTxt, true) : VK_ERR_INVALID_PARAMETER;
}

int32_t FIBProp_ReadHeaderTextboxes(DocReader* reader) {
  return reader ? ReadTextboxes(reader, kFibPlcfHdrtxbxTxt, false) : VK_ERR_INVALID_PARAMETER;
}

// Follows the next links from one shape and records in each shape reached which one came before
// it. If 7 leads to 8 and 8 to 9, a call with nextId 8 and id 7 sets the previous box of 8 to 7
// and that of 9 to 8. The chain ends at a next id of 0, at a shape that names itself, or at an id
// not among the children.
void FIBProp_LinkTextboxChain(DocShapeOutput* children, int32_t count, int32_t nextId, int32_t id) {
  if (!children || count <= 0) return;
  // Each step visits a new child; a chain that loops back ends after count steps.
  for (int32_t step = 0; step < count; ++step) {
    DocShapeOutput* found = nullptr;
    for (int32_t c = 0; c < count && !found; ++c)
      if (children[c].shapeId == nextId) found = &children[c];
    if (!found) return;
    found->prevTextBox = id;
    nextId = found->style.nextTextBox;
    id = found->shapeId;
    if (nextId == 0 || nextId == id) return;
  }
}

// Reads one level from the table stream's current position and does not seek. On success the
// position is just behind the level, where the next one starts, so callers can read levels in a
// row. On failure the level's buffers are already freed and nulled.
int32_t FIBProp_ReadLvl(DocReader* reader, DocListLevel* level) {
  if (!reader || !level) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  // The old contents are overwritten without being freed, so a level that holds buffers must go
  // through FIBProp_FreeListLevel first. The clearing also lets the failure path below free a
  // level of which only some buffers were allocated.
  std::memset(level, 0, sizeof *level);
  if (!ReadExact(h, level->lvlf, sizeof level->lvlf)) return VK_ERR_FILE_READ;
  DecodeLvlf(level);
  int32_t status = VK_SUCCESS;
  bool ok = true;
  // The paragraph properties come before the character properties in the stream; swapping the two
  // blocks would give each the other's bytes.
  if (level->cbGrpprlPapx) {
    level->papx = static_cast<uint8_t*>(Alloc(level->cbGrpprlPapx, &status));
    ok = level->papx && ReadExact(h, level->papx, level->cbGrpprlPapx);
  }
  if (ok && level->cbGrpprlChpx) {
    level->chpx = static_cast<uint8_t*>(Alloc(level->cbGrpprlChpx, &status));
    ok = level->chpx && ReadExact(h, level->chpx, level->cbGrpprlChpx);
  }
  if (ok) ok = ReadValue(h, &level->cch);
  if (ok && level->cch) {
    // cch counts 16-bit units. One unit more than is read is reserved behind the text: a cch of 3
    // allocates 8 bytes and reads 6.
    level->text = static_cast<uint16_t*>(Alloc(2 * (static_cast<size_t>(level->cch) + 1), &status));
    ok = level->text && ReadExact(h, level->text, 2u * level->cch);
  }
  if (ok) return VK_SUCCESS;
  FIBProp_FreeListLevel(level);
  // A failed allocation has set status; if it is still success, the cause was a short read.
  return status != VK_SUCCESS ? status : VK_ERR_FILE_READ;
}

// The stream holds a count, then the LFO records of 16 bytes together, then one block of variable
// length for each LFO. Those blocks have no offsets, so they must be read strictly in order and to
// their full length.
int32_t FIBProp_ReadListOverrides(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  DocListOverrides& o = reader->overrides;
  // Whatever an earlier call loaded is released first, so a second read does not leak, and a
  // failure leaves the overrides empty.
  FIBProp_FreeListOverrides(&o);
  int32_t lfoMac = 0;
  if (!SeekTo(h, reader->fib.fc(kFibPlfLfo)) || !ReadValue(h, &lfoMac)) return VK_ERR_FILE_READ;
  if (lfoMac <= 0) return VK_SUCCESS;
  // The LFOs must be in the stream before their records are allocated.
  if (static_cast<int64_t>(lfoMac) * 16 > TableRemaining(reader)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  o.lfos = static_cast<uint8_t*>(Alloc(16 * static_cast<size_t>(lfoMac), &status));
  o.data = o.lfos ? static_cast<DocLfoData*>(Alloc(sizeof(DocLfoData) * static_cast<size_t>(lfoMac), &status))
                  : nullptr;
  if (!o.data) {
    FIBProp_FreeListOverrides(&o);
    return status;
  }
  // Set only once both arrays exist, since FIBProp_FreeListOverrides uses this count to walk the
  // data.
  o.lfoMac = lfoMac;
  if (!ReadExact(h, o.lfos, 16u * static_cast<uint32_t>(lfoMac))) status = VK_ERR_FILE_READ;
  for (int32_t i = 0; i < lfoMac && status == VK_SUCCESS; ++i) {
    DocLfoData& d = o.data[i];
    // Each LFO has this value in the stream, even one without level overrides, so it is read
    // before the count is tested.
    if (!ReadValue(h, &d.cp)) {
      status = VK_ERR_FILE_READ;
      break;
    }
    const uint8_t clfolvl = o.lfos[16 * i + 12];
    if (clfolvl == 0) continue;
    d.levels = static_cast<DocLfoLevel*>(Alloc(sizeof(DocLfoLevel) * clfolvl, &status));
    if (!d.levels) break;
    // The count follows the allocation, so the cleanup never walks levels that are not there.
    d.count = clfolvl;
    for (int32_t k = 0; k < clfolvl && status == VK_SUCCESS; ++k) {
      DocLfoLevel& l = d.levels[k];
      if (!ReadValue(h, &l.iStartAt) || !ReadValue(h, &l.flags)) {
        status = VK_ERR_FILE_READ;
        break;
      }
      // A complete level follows in the stream only when this flag is set. Reading it without the
      // flag, or leaving it out with the flag, would put the following reads at the wrong place.
      if (l.formatting()) status = FIBProp_ReadLvl(reader, &l.level);
    }
  }
  if (status != VK_SUCCESS) FIBProp_FreeListOverrides(&o);
  return status;
}

// Two passes: first the fixed 28-byte records of the lists, then the levels of each list in the
// same order. The old tables are dropped at the start, and the new ones reach the reader only when
// they have been read completely.
int32_t FIBProp_ReadListTables(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  FIBProp_FreeListTables(reader->lists, reader->listCount);
  reader->lists = nullptr;
  reader->listCount = 0;
  int16_t cLst = 0;
  const uint32_t fc = reader->fib.fc(kFibPlfLst), lcb = reader->fib.lcb(kFibPlfLst);
  if (!SeekTo(h, fc) || !ReadValue(h, &cLst)) return VK_ERR_FILE_READ;
  if (cLst <= 0) return VK_SUCCESS;
  // The count comes from the file; the records must fit in what is left of the stream before
  // memory is reserved for them.
  if (static_cast<int64_t>(cLst) * 28 > TableRemaining(reader)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* lists = static_cast<DocList*>(Alloc(sizeof(DocList) * static_cast<size_t>(cLst), &status));
  if (!lists) return status;
  for (int32_t i = 0; i < cLst && status == VK_SUCCESS; ++i) {
    DocList& l = lists[i];
    if (!ReadExact(h, l.lstf, sizeof l.lstf)) {
      status = VK_ERR_FILE_READ;
      break;
    }
    l.lsid = static_cast<int32_t>(U32(l.lstf));
    for (int k = 0; k < kDocListLevels; ++k) l.rgistdPara[k] = U16(l.lstf + 8 + 2 * k);
    l.simple = l.lstf[26] & 1;
  }
  const uint64_t head = 2 + 28ull * static_cast<uint64_t>(cLst);
  // The levels may start behind lcb or be counted in it. For 3 lists, head is 2 + 84 = 86 bytes.
  // An lcb of 86 puts the levels at fc + 86, right after the table; an lcb of 900 exceeds 860 and
  // is taken to include them, so they start at fc + head, again fc + 86.
  const uint64_t levels = lcb > 10 * head ? fc + head : static_cast<uint64_t>(fc) + lcb;
  if (status == VK_SUCCESS && !SeekTo(h, static_cast<int64_t>(levels))) status = VK_ERR_FILE_READ;
  int32_t read = 0;  // lists whose levels are read, for the free on failure
  for (int32_t i = 0; i < cLst && status == VK_SUCCESS; ++i) {
    DocList& l = lists[i];
    // A simple list has a single level in the stream. Reading more would consume the levels of the
    // lists after it.
    const int count = l.simple ? 1 : kDocListLevels;
    for (int k = 0; k < count && status == VK_SUCCESS; ++k) {
      status = FIBProp_ReadLvl(reader, &l.levels[k]);
      // The callback is asked after each level, so a status other than success stops a long table
      // midway.
      if (status == VK_SUCCESS) status = Doc_CallStatusCallback(reader->status);
    }
    // The inner loop ends normally on an error too, so the list that failed is included in the
    // count and its finished levels are freed.
    read = i + 1;
  }
  if (status != VK_SUCCESS) {
    FIBProp_FreeListTables(lists, read > 0 ? read : 1);
    return status;
  }
  reader->lists = lists;
  reader->listCount = cLst;
  return VK_SUCCESS;
}

int32_t FIBProp_ReadListLevelTemplates(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  uint16_t fExtend = 0, cData = 0, cbExtra = 0;
  if (!SeekTo(h, reader->fib.fc(kFibSttbRgtplc)) || !ReadValue(h, &fExtend) || !ReadValue(h, &cData) ||
      !ReadValue(h, &cbExtra))
    return VK_ERR_FILE_READ;
  // Only a table with the 0xFFFF mark and no extra data per string is accepted; other forms are
  // refused before anything is allocated.
  if (fExtend != 0xFFFF || cbExtra != 0) return -37;
  if (cData == 0) return VK_SUCCESS;
  // Each string takes at least the 2 bytes of its length, which gives a lower bound for what must
  // still be in the stream.
  if (static_cast<int64_t>(cData) * 2 > TableRemaining(reader)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* entries = static_cast<DocListTemplate*>(Alloc(sizeof(DocListTemplate) * cData, &status));
  if (!entries) return status;
  for (uint32_t i = 0; i < cData; ++i) {
    if (!ReadValue(h, &entries[i].cch)) {
      status = VK_ERR_FILE_READ;
      break;
    }
    if (entries[i].cch == 18 && !ReadExact(h, entries[i].tplc, sizeof entries[i].tplc)) {
      status = VK_ERR_FILE_READ;
      break;
    }
    // An entry of another length keeps its slot, so index i still stands for string i of the
    // table; a cch of 0 shows that tplc was not read.
    if (entries[i].cch != 18) entries[i].cch = 0;
  }
  if (status != VK_SUCCESS) {
    Free(entries);
    return status;
  }
  reader->listTemplates = entries;
  reader->listTemplateCount = cData;
  return VK_SUCCESS;
}

// Each entry owns its property block. Sections with default properties have a null one, which Free
// is given like the others.
void FIBProp_FreeSectionTable(DocSectionEntry* entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) Free(entries[i].sepx);
  Free(entries);
}

// Releases the buffers but not the level, which is embedded in its list or override. Nulling the
// pointers makes a second call harmless, which happens when FIBProp_ReadLvl fails and the caller
// then frees the whole table.
void FIBProp_FreeListLevel(DocListLevel* level) {
  if (!level) return;
  Free(level->papx);
  Free(level->chpx);
  Free(level->text);
  level->papx = level->chpx = nullptr;
  level->text = nullptr;
}

void FIBProp_FreeListTables(DocList* lists, int32_t count) {
  if (!lists) return;
  // Goes through the full number of levels even for simple lists, so levels that were not read
  // must have null pointers.
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < kDocListLevels; ++k) FIBProp_FreeListLevel(&lists[i].levels[k]);
  Free(lists);
}

// Uses the stored counts to reach each level, then resets the structure to its empty state, so it
// can be filled or freed again.
void FIBProp_FreeListOverrides(DocListOverrides* o) {
  if (!o) return;
  for (int32_t i = 0; o->data && i < o->lfoMac; ++i) {
    for (int32_t k = 0; o->data[i].levels && k < o->data[i].count; ++k)
      FIBProp_FreeListLevel(&o->data[i].levels[k].level);
    Free(o->data[i].levels);
  }
  Free(o->data);
  Free(o->lfos);
  *o = DocListOverrides{};
}

void FIBProp_FreeShapeAnchors(DocShapeRecord* anchors, int32_t count) {
  if (!anchors) return;
  for (int32_t i = 0; i < count; ++i) DocShapes_FreeAnchor(&anchors[i]);
  Free(anchors);
}

// The count decides: an array with a count of 0 or less is left alone, even if the pointer is not
// null.
void FIBProp_FreeArray(void* array, int32_t count) {
  if (count > 0) Free(array);
}

void FIBProp_FreeSectionStories(DocSection* sections, int32_t count) {
  if (!sections) return;
  for (int32_t i = 0; i < count; ++i)
    for (DocMarginalStory& m : sections[i].marginals) {
      // Only a marginal marked as owner frees its story. The others are merely cleared, which
      // keeps a story used in several places from being freed more than once. The section array
      // itself stays with the caller.
      if (m.ownStory) CpsProp_FreeStory(&m.story);
      std::memset(&m, 0, sizeof m);
    }
}

// Returns the reader's story tables to their empty state. Pointers and counts are reset together,
// so it may be called after a partial read, or twice. The reader itself is not freed.
void FIBProp_FreeStoryTables(DocReader* reader) {
  if (!reader) return;
  FIBProp_FreeSectionTable(reader->sectionEntries, reader->sectionEntryCount);
  reader->sectionEntries = nullptr;
  reader->sectionEntryCount = 0;
  Free(reader->headerCps);
  reader->headerCps = nullptr;
  reader->headerCpCount = 0;
  for (int32_t part = 0; part < kDocFieldParts; ++part) {
    Free(reader->lockedFields[part]);
    reader->lockedFields[part] = nullptr;
    reader->lockedFieldCount[part] = 0;
  }
  FIBProp_FreeListTables(reader->lists, reader->listCount);
  reader->lists = nullptr;
  reader->listCount = 0;
  FIBProp_FreeListOverrides(&reader->overrides);
  Free(reader->listTemplates);
  reader->listTemplates = nullptr;
  reader->listTemplateCount = 0;
  Free(reader->tch);
  reader->tch = nullptr;
  reader->tchCount = 0;
  FIBProp_FreeListNumberRecords(reader->listNumbers);
  // Both ends of the list are cleared, as the last pointer would otherwise keep referring to a
  // freed record.
  reader->listNumbers = reader->lastListNumber = nullptr;
  CpsProp_FreeGlyphCache(reader);
  CpsProp_FreeRowCache(reader);
  CpsProp_FreeExclusions(reader);
}

// Releases what the readers above put on the layout, along with its sections, chunks and stories,
// but not the layout itself.
void FIBProp_FreeLayoutTables(DocLayout* layout) {
  if (!layout) return;
  FIBProp_FreeShapeAnchors(layout->mainAnchors, layout->mainAnchorCount);
  FIBProp_FreeShapeAnchors(layout->headerAnchors, layout->headerAnchorCount);
  layout->mainAnchors = layout->headerAnchors = nullptr;
  layout->mainAnchorCount = layout->headerAnchorCount = 0;
  Free(layout->mainTextBoxes);
  Free(layout->headerTextBoxes);
  layout->mainTextBoxes = layout->headerTextBoxes = nullptr;
  layout->mainTextBoxCount = layout->headerTextBoxCount = 0;
  Free(layout->footnoteStarts);
  Free(layout->footnoteRefs);
  layout->footnoteStarts = nullptr;
  layout->footnoteRefs = nullptr;
  layout->footnoteStartCount = layout->footnoteRefCount = 0;
  Free(layout->endnoteStarts);
  Free(layout->endnoteRefs);
  layout->endnoteStarts = nullptr;
  layout->endnoteRefs = nullptr;
  layout->endnoteStartCount = layout->endnoteRefCount = 0;
  if (layout->drawingRecords) {
    ODrawRecList_FreeIfAny(layout->drawingRecords);
    Free(layout->drawingRecords);
  }
  layout->drawingRecords = nullptr;
  // These three point into the record list just freed, so they must be cleared with it.
  layout->drawingGroup = layout->mainDrawing = layout->headerDrawing = nullptr;
  // The stories hang off the sections and have to go before the array is freed. sectionCount keeps
  // its value; a repeated call is stopped by the null pointer instead.
  FIBProp_FreeSectionStories(layout->sections, layout->sectionCount);
  Free(layout->sections);
  layout->sections = nullptr;
  Free(layout->chunks);
  layout->chunks = nullptr;
  layout->chunkCount = layout->chunkCapacity = 0;
  for (DocStory& story : layout->stories) CpsProp_FreeStory(&story);
}
