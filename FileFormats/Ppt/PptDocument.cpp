// The Document container: DocumentAtom, Environment (fonts, kinsoku,
// default formats, master styles), drawing group with its blip store, the
// master and notes lists, headers and footers; and the release of a
// presentation. Every child is read within its parent's length.
#include <algorithm>
#include <cstring>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "DecrypterBinary.h"
#include "PptPresentation.h"
#include "PptRecordWalk.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// A short read counts as failure, so callers can use the buffer as completely filled once this
// returns true.
bool ReadExact(CfbStream* s, void* buffer, uint64_t n) { return PptPrser_ReadBytes(s, buffer, n) == n; }

uint64_t Tell(CfbStream* s) { return CfbStream_Tell(s); }

// Moves to end, the end of a record, when it lies in the stream.
int32_t SeekTo(CfbStream* s, uint64_t end) {
  // An end equal to the stream size is accepted, since a last record may finish exactly there. On
  // failure the position stays where it was.
  if (end > CfbStream::Size(s)) return VK_ERR_FILE_READ;
  CfbStream_Seek(s, end);
  return VK_SUCCESS;
}

// A record's end, -7 when it passes the stream.
int32_t RecordEnd(CfbStream* s, const PptRecordHeader& h, uint64_t* end) {
  *end = Tell(s) + h.recLen;
  // The stream must stand just after the record's header, because the end is counted from the
  // current position. The sum is 64-bit, so a huge recLen cannot wrap round and pass the check.
  return *end > CfbStream::Size(s) ? VK_ERR_FILE_READ : VK_SUCCESS;
}

// Reads a string record whose header has just been consumed. A text already held is freed first,
// so the same PptString can be filled again. The new buffer belongs to out and is released by
// FreeString, also when the read below fails.
int32_t ReadString(CfbStream* s, const PptRecordHeader& h, PptString* out) {
  uint64_t end;
  if (RecordEnd(s, h, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  PptFree(out->text);
  out->header = h;
  // Rounding down and adding one unit leaves room for an odd length: 7 bytes give (3 + 1) * 2 = 8,
  // and 6 bytes also give 8.
  out->text = static_cast<uint16_t*>(PptAlloc((static_cast<size_t>(h.recLen) / 2 + 1) * 2));
  if (!out->text) return VK_ERR_NO_MEMORY;
  return ReadExact(s, out->text, h.recLen) ? VK_SUCCESS : VK_ERR_FILE_READ;
}

void FreeString(PptString* s) {
  PptFree(s->text);
  s->text = nullptr;
}

void FreeHeadersFooters(PptHeadersFooters* hf) {
  // Goes through the whole array rather than stopping at stringCount, because a string whose read
  // failed holds a buffer but was not counted.
  for (PptString& s : hf->strings) FreeString(&s);
  hf->stringCount = 0;
}

// Reads the leading atom (format id and flags, 2 bytes each), then collects string children in
// file order until the container ends or the limit is reached. It appends from hf->stringCount, so
// both callers empty hf first.
int32_t ReadHeadersFootersBody(CfbStream* s, const PptRecordHeader& container, PptHeadersFooters* hf, bool notes) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  hf->header = container;
  int32_t status = PptPrser_ReadHeader(s, &hf->atomHeader);
  if (status != VK_SUCCESS) return status;
  if (!ReadExact(s, &hf->formatId, 2) || !ReadExact(s, &hf->flags, 2)) return VK_ERR_FILE_READ;
  if (hf->atomHeader.recLen > 4 && (status = PptPrser_Skip(s, hf->atomHeader.recLen - 4)) != VK_SUCCESS) return status;
  // Notes may carry one string more than slides. Reaching the limit ends the loop, which also
  // keeps the index into strings within bounds.
  const int32_t most = notes ? 3 : 2;
  // Another child is tried only if a full 8-byte header still fits, so a few stray bytes at the
  // end are not taken for a record.
  while (Tell(s) + 8 <= end && hf->stringCount < most) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    if (Tell(s) + h.recLen > end) return VK_ERR_FILE_READ;
    if (h.recType != kPptCString) {
      if ((status = PptPrser_Skip(s, h.recLen)) != VK_SUCCESS) return status;
      continue;
    }
    if ((status = ReadString(s, h, &hf->strings[hf->stringCount])) != VK_SUCCESS) return status;
    ++hf->stringCount;
  }
  // Strings beyond the limit and trailing bytes are passed over here, leaving the stream at the
  // container's end for the caller.
  return SeekTo(s, end);
}

}  // namespace

int32_t PptPrser_ReadHeadersFooters(PptPresentation*, CfbStream* s, const PptRecordHeader& h, PptHeadersFooters* hf) {
  FreeHeadersFooters(hf);
  return ReadHeadersFootersBody(s, h, hf, false);
}

int32_t PptPrser_ReadNotesHeadersFooters(PptPresentation*, CfbStream* s, const PptRecordHeader& h,
                                         PptHeadersFooters* hf) {
  FreeHeadersFooters(hf);
  return ReadHeadersFootersBody(s, h, hf, true);
}

int32_t PptPrser_ReadFontCollection(PptPresentation* p, CfbStream* s, const PptRecordHeader& container) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  // The order of children matters: an embedded data blob carries no font reference here and is
  // tied to the font entry read just before it.
  return PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t) -> int32_t {
    if (h.recType == kPptFontEntityAtom) {
      PptFontEntry* font;
      // The entry is appended before its length is checked, so a malformed atom fails the read but
      // leaves its entry counted in p->fonts, where the release frees it.
      const int32_t status = PptAppendZeroed(&p->fonts, &p->fontCount, &font);
      if (status != VK_SUCCESS) return status;
      font->header = h;
      // The atom has one size; any other is malformed.
      if (h.recLen != sizeof font->atom) return VK_ERR_FORMAT;
      if (!ReadExact(s, font->atom, sizeof font->atom)) return VK_ERR_FILE_READ;
    } else if (h.recType == kPptFontEmbedDataBlob && p->fontCount && !p->fonts[p->fontCount - 1].hasEmbeddedData) {
      // Only the first blob after a font is recorded, and one with no font before it is ignored.
      // The data is not loaded: just the stream position behind the blob's header is kept.
      p->fonts[p->fontCount - 1].hasEmbeddedData = 1;
      p->fonts[p->fontCount - 1].embedPosition = static_cast<uint32_t>(Tell(s));
    }
    return VK_SUCCESS;
  });
}

int32_t PptPrser_ReadKinsoku(PptPresentation* p, CfbStream* s, const PptRecordHeader& container) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  PptKinsoku& k = p->kinsoku;
  k.header = container;
  // These twelve bytes are the first child: its 8-byte header and a 4-byte level. The copy below
  // puts that child's header into k.header in place of the container's.
  if (!ReadExact(s, k.atom, 12)) return VK_ERR_FILE_READ;
  std::memcpy(&k.header, k.atom, 8);
  uint32_t level = 0;
  std::memcpy(&level, k.atom + 8, 4);
  // Just level 2 brings its own two strings, in fixed order: first, then second. With another
  // level nothing more is read and the container is passed over.
  if (level == 2) {
    PptRecordHeader* heads[2] = {&k.firstHeader, &k.secondHeader};
    char** texts[2] = {&k.first, &k.second};
    for (int i = 0; i < 2; ++i) {
      if (Tell(s) + 8 > end || PptPrser_ReadHeader(s, heads[i]) != VK_SUCCESS) return VK_ERR_FILE_READ;
      const uint32_t len = heads[i]->recLen;
      // An empty string is valid: its pointer is left as it was and the loop goes on to the next
      // one.
      if (len == 0) continue;
      // One byte cannot hold a UTF-16 unit and is refused. Longer odd lengths pass, and the
      // conversion drops the last byte: 7 bytes give 3 units.
      if (Tell(s) + len > end || len < 2) return VK_ERR_FILE_READ;
      auto* units = static_cast<uint16_t*>(PptAlloc(len));
      if (!units) return VK_ERR_NO_MEMORY;
      const bool ok = ReadExact(s, units, len);
      OfficeDecrypter::UINT16ORWIDE_2_UTF8 text;
      if (ok) text.FromUtf16(units, static_cast<int32_t>(len / 2));
      // The raw units are freed before any result is checked, so that the error returns below do
      // not leak them.
      PptFree(units);
      if (!ok || !text.Utf8()) return VK_ERR_FILE_READ;
      *texts[i] = static_cast<char*>(PptAlloc(text.Length() + 1));
      if (!*texts[i]) return VK_ERR_NO_MEMORY;
      std::memcpy(*texts[i], text.Utf8(), text.Length());
    }
  }
  return SeekTo(s, end);
}

int32_t PptPrser_ReadEnvironment(PptPresentation* p, CfbStream* s, const PptRecordHeader& container) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  // Dispatches on the child's type. Each handled type sets its bit in environmentFlags even if its
  // reader fails, so a bit means that the record was met, and the returned status tells whether it
  // was read.
  return PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t childEnd) -> int32_t {
    int32_t status = VK_SUCCESS;
    switch (h.recType) {
      case kPptFontCollection:
        status = PptPrser_ReadFontCollection(p, s, h);
        p->environmentFlags |= 1;
        break;
      case kPptTextMasterStyleAtom:
        p->currentTextType = h.Instance();
        p->environmentStyleType = h.Instance();
        // There is a single environmentStyle: when several master style atoms occur, each is read
        // into the same structure, and the header and type describe the latest.
        p->environmentStyle.header = h;
        status = PptPrser_ReadMasterStyle(p, s, 1, &p->environmentStyle, childEnd);
        p->environmentFlags |= 2;
        break;
      case kPptTextCFExceptionAtom:
        status = PptPrser_ReadCharFormat(p, s, 0, &p->defaultChar, childEnd);
        p->environmentFlags |= 4;
        break;
      case kPptTextPFExceptionAtom:
        // Two bytes precede the paragraph format proper and must be consumed first, or the reader
        // would start at the wrong place.
        status = PptPrser_Skip(s, 2);
        // Tabs from an earlier atom are owned memory and are freed before the format is read
        // again.
        PptParaFormat_FreeTabs(&p->defaultPara);
        if (status == VK_SUCCESS) status = PptPrser_ReadParaFormat(p, s, 0, 0, &p->defaultPara, childEnd);
        p->environmentFlags |= 8;
        break;
      case kPptDefaultRulerAtom:
        PptTextRuler_Free(&p->defaultRuler);
        status = PptPrser_ReadTextRuler(s, &p->defaultRuler, childEnd);
        p->environmentFlags |= 16;
        break;
      case kPptKinsokuContainer:
        // Any kinsoku failure, running out of memory included, is passed on as VK_ERR_FILE_READ.
        status = PptPrser_ReadKinsoku(p, s, h) == VK_SUCCESS ? VK_SUCCESS : VK_ERR_FILE_READ;
        p->environmentFlags |= 32;
        break;
      default:
        break;
    }
    return status;
  });
}

int32_t PptPrser_ReadBStore(PptPresentation* p, CfbStream* s, const PptRecordHeader& container, uint64_t end) {
  (void)container;
  return PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t childEnd) -> int32_t {
    if (h.recType == kODrawFbse) {
      PptBlipEntry* blip;
      // Each store entry gets a slot, in file order, whether or not it has a picture.
      // PptViwer_ReadMetafileBlip finds entries by 1-based position (blips[blip - 1]), so leaving
      // one out would shift every later picture.
      int32_t status = PptAppendZeroed(&p->blips, &p->blipCount, &blip);
      if (status != VK_SUCCESS) return status;
      // Only the head and the name fit; the embedded picture is read from its drawing.
      if (h.recLen < 36) return VK_ERR_FORMAT;
      // length records how many bytes of data are filled. Readers must check it before using
      // offsets such as data + 28.
      blip->length = std::min<uint32_t>(h.recLen, sizeof blip->data);
      if (!ReadExact(s, blip->data, blip->length)) return VK_ERR_FILE_READ;
      // Bytes after the head and name are one embedded picture record that fills them.
      const uint32_t named = 36u + blip->data[33];
      // Byte 33 is the name's length. With recLen 144 and a 20-byte name, named is 56 and 88 bytes
      // remain: an 8-byte header and a picture record whose recLen must be exactly 80.
      if (h.recLen > named) {
        if (h.recLen - named < 8) return VK_ERR_FORMAT;
        // The read above stops at the size of data, not at the end of the name, so the position is
        // worked out anew: childEnd - recLen is the start of the entry's data.
        CfbStream_Seek(s, childEnd - h.recLen + named);
        PptRecordHeader embedded;
        if ((status = PptPrser_ReadHeader(s, &embedded)) != VK_SUCCESS) return status;
        if (embedded.recType < 0xF018 || embedded.recType > 0xF117 || embedded.recLen != h.recLen - named - 8)
          return VK_ERR_FORMAT;
      }
    }
    return VK_SUCCESS;
  });
}

int32_t PptPrser_ReadDrawingGroup(PptPresentation* p, CfbStream* s, const PptRecordHeader& container) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  p->drawingGroupHeader = container;
  // Fewer than 9 bytes cannot hold a child header and any content. The group is passed over as
  // empty, not reported as an error.
  if (container.recLen < 9) return SeekTo(s, end);
  PptRecordHeader dgg;
  int32_t status = PptPrser_ReadHeader(s, &dgg);
  if (status != VK_SUCCESS) return status;
  if (dgg.recType != kODrawDggContainer) return SeekTo(s, end);
  // The inner container's own length is not relied on: its end is cut to the outer record's end,
  // so the walk cannot run into the records that follow.
  const uint64_t dggEnd = std::min<uint64_t>(Tell(s) + dgg.recLen, end);
  status = PptPrser_ForEachChild(s, dggEnd, [&](const PptRecordHeader& h, uint64_t childEnd) -> int32_t {
    if (h.recType != kODrawBStoreContainer) return VK_SUCCESS;
    p->bstoreType = h.recType;
    p->bstoreLength = h.recLen;
    return PptPrser_ReadBStore(p, s, h, childEnd);
  });
  // The inner container may end before the outer one, so the stream is moved to the outer end
  // after a successful walk.
  return status != VK_SUCCESS ? status : SeekTo(s, end);
}

int32_t PptPrser_ReadMasterList(PptPresentation* p, CfbStream* s, const PptRecordHeader& container,
                                PptMasterEntry** list, uint32_t* count) {
  uint64_t end;
  if (RecordEnd(s, container, &end) != VK_SUCCESS) return VK_ERR_FILE_READ;
  (void)p;
  return PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t) -> int32_t {
    // Shared by the masters and notes lists. Atoms shorter than the five 32-bit fields, 20 bytes,
    // are ignored without an error, as are other record types.
    if (h.recType == kPptSlidePersistAtom && h.recLen >= 20) {
      PptMasterEntry* e;
      const int32_t status = PptAppendZeroed(list, count, &e);
      if (status != VK_SUCCESS) return status;
      e->header = h;
      uint32_t f[5];
      if (!ReadExact(s, f, 20)) return VK_ERR_FILE_READ;
      e->persistIdRef = f[0];
      e->flags = f[1];
      e->cTexts = static_cast<int32_t>(f[2]);
      e->slideId = f[3];
      e->reserved = f[4];
    }
    return VK_SUCCESS;
  });
}

// Finds the Document through the persist directory, which must therefore be loaded already, along
// with docPersistIdRef and documentSize. Results go straight into p, so after an error p may be
// partly filled and PptPresentation_Release still has to free it.
int32_t PptPrser_ReadDocument(PptPresentation* p) {
  if (!p || !p->document) return VK_ERR_INVALID_PARAMETER;
  CfbStream* s = p->document;
  const int64_t at = PptPrser_FindPersistOffset(p, p->docPersistIdRef);
  if (at < 0) return VK_ERR_NO_MEMORY;
  // The offset comes from the file, so room for one 8-byte record header is checked before
  // seeking.
  if (static_cast<uint64_t>(at) + 8 > p->documentSize) return VK_ERR_FILE_READ;
  CfbStream_Seek(s, static_cast<uint64_t>(at));
  int32_t status = PptPrser_ReadHeader(s, &p->documentHeader);
  if (status != VK_SUCCESS) return status;
  // Descended containers are read as if their children stood in the Document:
  // the walk is flat and ends at the EndDocumentAtom or the stream's end.
  for (;;) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    const uint64_t data = Tell(s);
    const uint64_t end = data + h.recLen;
    if (h.recType == kPptEndDocumentAtom) return VK_SUCCESS;
    // While skip stays true, the stream is moved to the record's end after the switch, however
    // much the handler consumed. Setting it to false leaves the stream at the record's first
    // child, which the next pass reads.
    bool skip = true;
    switch (h.recType) {
      case kPptDocumentAtom:
        p->documentAtomHeader = h;
        if (h.recLen < 40 || !ReadExact(s, p->documentAtom, 40)) return VK_ERR_FILE_READ;
        p->hasDocumentAtom = 1;
        break;
      case kPptEnvironment:
        status = PptPrser_ReadEnvironment(p, s, h);
        p->documentFlags |= 1u << 0;
        break;
      case kPptSlideShowDocInfoAtom:
        p->showInfoHeader = h;
        // At most 80 bytes are taken, the limit set for showInfo. A shorter record fills only its
        // beginning, and the seek after the switch passes the rest of a longer one.
        if (!ReadExact(s, p->showInfo, std::min<uint32_t>(h.recLen, 80))) return VK_ERR_FILE_READ;
        p->documentFlags |= 1u << 1;
        break;
      // For this and the similar cases only the position of the record's data is stored, as 32
      // bits; the content itself is passed over.
      case kPptSummary: p->summaryPosition = static_cast<uint32_t>(data); p->documentFlags |= 1u << 2; break;
      case kPptDocRoutingSlipAtom: p->routingPosition = static_cast<uint32_t>(data); p->documentFlags |= 1u << 3; break;
      case kPptExObjList: p->exObjListPosition = static_cast<uint32_t>(data); p->documentFlags |= 1u << 4; break;
      case kPptDrawingGroup:
        status = PptPrser_ReadDrawingGroup(p, s, h);
        p->documentFlags |= 1u << 5;
        break;
      case kPptNamedShows: p->namedShowsPosition = static_cast<uint32_t>(data); p->documentFlags |= 1u << 6; break;
      case kPptRoundTripCustomTableStyles:
        // Slot 0 takes the first such record and slot 1 the next. A third would replace slot 1.
        p->tableStylesPosition[p->tableStylesPosition[0] ? 1 : 0] = static_cast<uint32_t>(data);
        break;
      case kPptList:
        p->docInfoListPosition = static_cast<uint32_t>(data);
        p->documentFlags |= 1u << 7;
        skip = false;
        break;
      case kPptSoundCollection: p->soundsPosition = static_cast<uint32_t>(data); p->documentFlags |= 1u << 8; break;
      case kPptOutlineTextProps9: status = PptPrser_ReadOutlineTextProps(p, s, h.recLen); break;
      case kPptHeadersFooters:
        // The instance tells the two apart: 3 is for slides, 4 for notes. Others are passed over.
        if (h.Instance() == 3) {
          status = PptPrser_ReadHeadersFooters(p, s, h, &p->slideHeadersFooters);
          p->documentFlags |= 1u << 9;
        } else if (h.Instance() == 4) {
          status = PptPrser_ReadNotesHeadersFooters(p, s, h, &p->notesHeadersFooters);
          p->documentFlags |= 1u << 10;
        }
        break;
      case kPptSlideListWithText:
        if (h.Instance() == 0) {
          // This break leaves the switch with skip still true, so a repeated list is stepped over
          // whole and the stored entries are neither replaced nor leaked. The masters and notes
          // branches do the same. The test is on entries, so an earlier list that produced none
          // does not block a later one.
          if (p->slideList.entries) break;  // the first slide list is the one
          p->slideList.header = h;
          status = PptPrser_CollectTextRecords(p, s, 1, &p->slideList, nullptr, h.recLen, 0);
          p->documentFlags |= 1u << 11;
        } else if (h.Instance() == 1) {
          if (p->masters) break;
          status = PptPrser_ReadMasterList(p, s, h, &p->masters, &p->masterCount);
          p->documentFlags |= 1u << 12;
        } else if (h.Instance() == 2) {
          if (p->notes) break;
          status = PptPrser_ReadMasterList(p, s, h, &p->notes, &p->notesCount);
          p->documentFlags |= 1u << 13;
        } else {
          skip = false;
        }
        break;
      case kPptProgTags:
      case kPptProgBinaryTag:
      case kPptBinaryTagDataBlob:
        // Tag containers are opened rather than stepped over, so the records inside them come
        // through this same switch.
        skip = false;
        break;
      case kPptPrintOptionsAtom:
        p->printOptionsHeader = h;
        if (!ReadExact(s, p->printOptions, std::min<uint32_t>(h.recLen, 5))) return VK_ERR_FILE_READ;
        p->documentFlags |= 1u << 14;
        break;
      default:
        break;
    }
    if (status != VK_SUCCESS) return status;
    // A record whose stated end lies beyond the stream fails here, even if its type is not
    // handled.
    if (skip && (status = SeekTo(s, end)) != VK_SUCCESS) return status;
  }
}

namespace {

void FreeDrawing(ODrawRecList* list) {
  ODrawRecList_FreeIfAny(list);
  list->count = 0;
}

void FreeStyleLevel(PptStyleLevel* level) { PptParaFormat_FreeTabs(&level->para); }

void FreeMasterStyle(PptMasterTextStyle* style) {
  // The level array is part of the style; just the tab stops of each level are separate
  // allocations.
  for (auto& level : style->levels) FreeStyleLevel(&level.style);
}

}  // namespace

// Frees what p owns but not p itself. Pointers and counts are reset along with the memory, so the
// structure does not keep references to freed blocks. A new owned field in PptPresentation needs
// its release added here.
void PptPresentation_Release(PptPresentation* p) {
  if (!p) return;
  PptFree(p->persist);
  p->persist = nullptr;
  p->persistCount = p->persistCapacity = 0;
  PptFree(p->user.userName);
  p->user.userName = nullptr;
  PptFree(p->fonts);
  p->fonts = nullptr;
  p->fontCount = 0;
  PptFree(p->blips);
  p->blips = nullptr;
  p->blipCount = 0;
  PptFree(p->masters);
  p->masters = nullptr;
  p->masterCount = 0;
  PptFree(p->notes);
  p->notes = nullptr;
  p->notesCount = 0;
  PptFree(p->kinsoku.first);
  PptFree(p->kinsoku.second);
  p->kinsoku.first = p->kinsoku.second = nullptr;
  FreeHeadersFooters(&p->slideHeadersFooters);
  FreeHeadersFooters(&p->notesHeadersFooters);
  PptParaFormat_FreeTabs(&p->defaultPara);
  PptTextRuler_Free(&p->defaultRuler);
  FreeMasterStyle(&p->environmentStyle);
  PptTextRecordList_Free(&p->slideList);
  PptFree(p->slideOffsets);
  p->slideOffsets = nullptr;
  p->slideCount = 0;
  // What an entry owns must go before the array that holds it, since the pointers are lost with
  // the array. The outline and master styles below follow the same order.
  for (uint32_t i = 0; p->slides && i < p->slideEntryCount; ++i) {
    PptSlideEntry& e = p->slides[i];
    FreeString(&e.name);
    FreeHeadersFooters(&e.headersFooters);
    FreeDrawing(&e.drawing);
  }
  PptFree(p->slides);
  p->slides = nullptr;
  p->slideEntryCount = 0;
  p->currentSlide = nullptr;
  for (uint32_t i = 0; p->outline && i < p->outlineCount; ++i) PptFree(p->outline[i].runs);
  PptFree(p->outline);
  p->outline = nullptr;
  p->outlineCount = 0;
  FreeDrawing(&p->master.drawing);
  FreeDrawing(&p->pictureList);
  // The loop visits styleCount + 1 elements, so a count of 8 frees 9 styles. The array must be
  // allocated one larger than styleCount, and the count may be reset only after this loop.
  for (int32_t i = 0; p->master.styles && i < p->master.styleCount + 1; ++i) FreeMasterStyle(&p->master.styles[i]);
  PptFree(p->master.styles);
  p->master.styles = nullptr;
  p->master.styleCount = 0;
  FreeString(&p->master.name);
  FreeString(&p->master.templateName);
  FreeHeadersFooters(&p->master.headersFooters);
  for (auto& type : p->styles)
    for (auto& level : type) FreeStyleLevel(&level);
  PptFree(p->password);
  p->password = nullptr;
  // The streams are freed before the compound files are closed below; keep that order.
  CfbStream_Free(p->pictures);
  CfbStream_Free(p->document);
  CfbStream_Free(p->currentUser);
  p->pictures = p->document = p->currentUser = nullptr;
  if (p->file) {
    CfbFile_Close(&p->file);
    CfbFile_Delete(&p->file);
    p->file = nullptr;
  }
  if (p->tempFile) {
    CfbFile_Close(&p->tempFile);
    CfbFile_Delete(&p->tempFile);
    p->tempFile = nullptr;
  }
  if (p->hasTempHandle) {
    V_RedirectedTempFileClose(p->tempHandle);
    p->hasTempHandle = 0;
  }
  // An empty name means there is no temporary file to delete. Deletion comes last, after the file
  // and handle above are closed, because Windows normally refuses to delete a file that is still
  // open.
  if (p->tempName[0]) {
    V_DeleteTempFileA(p->tempName);
    p->tempName[0] = 0;
  }
}
