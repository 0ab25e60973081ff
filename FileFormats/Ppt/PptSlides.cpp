// Slide offsets from the slide list, the slides (the requested one in full,
// the others as far as their drawings) and the requested slide's master.
#include <algorithm>
#include <cstring>

#include "CompoundFileStream.h"
#include "PptODraw.h"
#include "PptPresentation.h"
#include "vkstatus.h"

// Turns the slide list into stream offsets, then reads slide records and the master that belongs
// to the requested slide. The three steps depend on each other: the offsets need the slide list
// and the persist directory, a slide needs its offset, and the master needs the requested slide's
// atom, because its bytes 12 to 15 name the master. Everything is read through the one p->document
// stream, whose position is shared state. For this reason each child loop works out the child's
// end before handling it and seeks there afterwards.
uint32_t PptSlideEntry::MasterIdRef() const {
  uint32_t id = 0;
  std::memcpy(&id, slideAtom + 12, 4);
  return id;
}

namespace {

bool SlideRead(CfbStream* s, void* buffer, uint64_t n) { return PptPrser_ReadBytes(s, buffer, n) == n; }

// Replaces an earlier text, so the old block is freed first. The block holds recLen / 2 + 1 units,
// which also fits an odd length: 7 bytes get 4 units, or 8 bytes. A length of 0 succeeds, since
// reading nothing returns the 0 that SlideRead expects.
int32_t ReadName(CfbStream* s, const PptRecordHeader& h, PptString* out) {
  PptFree(out->text);
  out->header = h;
  out->text = static_cast<uint16_t*>(PptAlloc((static_cast<size_t>(h.recLen) / 2 + 1) * 2));
  if (!out->text) return VK_ERR_NO_MEMORY;
  return SlideRead(s, out->text, h.recLen) ? VK_SUCCESS : VK_ERR_FILE_READ;
}

}  // namespace

int32_t PptPrser_ReadHeadersFooters(PptPresentation* p, CfbStream* s, const PptRecordHeader& h, PptHeadersFooters* hf);

// The stream must stand just behind the drawing's record header, because the current position is
// passed on as the start of the records. The list is emptied first, so a second read does not add
// to the first.
int32_t PptPrser_ReadDrawing(PptPresentation* p, uint32_t recLen, ODrawRecList* list) {
  ODrawRecList_FreeIfAny(list);
  list->count = 0;
  return PptODraw_ReadStream(p->document, CfbStream_Tell(p->document), recLen, list);
}

// Entry n - 1 of the result belongs to slide n. The array starts with room for one offset and
// doubles when full, so five slides end with a capacity of 8.
int32_t PptPrser_CollectSlideOffsets(PptPresentation* p) {
  PptFree(p->slideOffsets);
  p->slideCount = 0;
  p->slideOffsets = static_cast<uint32_t*>(PptAlloc(sizeof(uint32_t)));
  if (!p->slideOffsets) return VK_ERR_NO_MEMORY;
  uint32_t capacity = 1;
  for (uint32_t i = 0; i < p->slideList.count; ++i) {
    PptTextEntry& e = p->slideList.entries[i];
    // Clears the low four bits of the header word and keeps the upper twelve: 0x001F becomes
    // 0x0010.
    if (e.header.recType == kPptStyleTextPropAtom) e.header.verInstance &= 0xFFF0;
    if (e.header.recType != kPptSlidePersistAtom || !e.raw || e.header.recLen < 4) continue;
    uint32_t id = 0;
    std::memcpy(&id, e.raw, 4);
    const int64_t offset = PptPrser_FindPersistOffset(p, id);
    // A slide whose id the directory does not know gets no number. PptPrser_CollectTextRecords
    // counts pages by the same rule, so both must change together or the page and its text would
    // drift apart.
    if (offset < 0) continue;
    if (p->slideCount == capacity) {
      auto* grown = static_cast<uint32_t*>(PptGrow(p->slideOffsets, 4u * capacity, 8u * capacity));
      if (!grown) return VK_ERR_NO_MEMORY;
      p->slideOffsets = grown;
      capacity *= 2;
    }
    p->slideOffsets[p->slideCount++] = static_cast<uint32_t>(offset);
  }
  return VK_SUCCESS;
}

// n counts from 1 and must lie within both the offsets and the slide entries. Each call also sets
// currentSlide, whichever slide is read, and PptPrser_ReadSlideMaster relies on it.
int32_t PptPrser_ReadSlide(PptPresentation* p, uint32_t n) {
  if (!p || !p->slides || n < 1 || n > p->slideCount || n > p->slideEntryCount) return VK_ERR_INVALID_PARAMETER;
  // A page below 1 means the first slide and one past the end the last: page 9 of 5 gives 5.
  const uint32_t current = p->requestedPage > 0 ? std::min<uint32_t>(p->requestedPage, p->slideCount) : 1;
  p->currentSlide = &p->slides[current - 1];
  PptSlideEntry& e = p->slides[n - 1];
  CfbStream* s = p->document;
  const uint64_t at = p->slideOffsets[n - 1];
  if (at + 8 > p->documentSize) return VK_ERR_FILE_READ;
  CfbStream_Seek(s, at);
  e.number = static_cast<int32_t>(n);
  int32_t status = PptPrser_ReadHeader(s, &e.header);
  if (status != VK_SUCCESS) return status;
  // The length in the file may claim more than the stream holds, so the walk ends at the smaller
  // bound.
  const uint64_t end = std::min<uint64_t>(at + 8 + e.header.recLen, p->documentSize);
  // Tag containers are read as children of the slide: their end is tracked
  // by the slide's own length, so the walk stays flat.
  while (CfbStream_Tell(s) + 8 <= end) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    const uint64_t data = CfbStream_Tell(s);
    const uint64_t childEnd = data + h.recLen;
    if (childEnd > p->documentSize) return VK_ERR_FILE_READ;
    bool skip = true;
    // Other slides end at their first drawing, and nothing behind it is read. One without a
    // drawing walks to its end and succeeds with the flag unset.
    if (n != current) {
      if (h.recType == kPptDrawing) {
        status = PptPrser_ReadDrawing(p, h.recLen, &e.drawing);
        e.flags[kPptHasDrawing] = 1;
        return status;
      }
    } else {
      switch (h.recType) {
        case kPptSlideAtom:
          e.slideAtomHeader = h;
          if (h.recLen < 24 || !SlideRead(s, e.slideAtom, 24)) return VK_ERR_FILE_READ;
          e.flags[kPptHasSlideAtom] = 1;
          break;
        case kPptSlideShowSlideInfoAtom:
          e.showInfoHeader = h;
          // A shorter atom is accepted and fills only the front of the buffer; bytes past 16 are
          // passed over by the seek below.
          if (!SlideRead(s, e.showInfo, std::min<uint32_t>(h.recLen, 16))) return VK_ERR_FILE_READ;
          e.flags[kPptHasShowInfo] = 1;
          break;
        case kPptDrawing:
          e.flags[kPptHasDrawing] = 1;
          status = PptPrser_ReadDrawing(p, h.recLen, &e.drawing);
          break;
        case kPptColorSchemeAtom:
          e.colorSchemeHeader = h;
          if (h.recLen < 32 || !SlideRead(s, e.colorScheme, 32)) return VK_ERR_FILE_READ;
          e.flags[kPptHasColorScheme] = 1;
          break;
        case kPptCString:
          if (h.Instance() == 3) {
            status = ReadName(s, h, &e.name);
            e.flags[kPptHasHeadersOrName] = 1;
          }
          break;
        case kPptHeadersFooters:
          status = PptPrser_ReadHeadersFooters(p, s, h, &e.headersFooters);
          e.flags[kPptHasHeadersOrName] = 1;
          break;
        case kPptProgTags:
          e.tagsPosition = static_cast<uint32_t>(data);
          e.flags[kPptHasTags] = 1;
          // Without the seek the stream stays behind the container's header, so the next pass
          // reads its first child.
          skip = false;
          break;
        case kPptProgBinaryTag:
        case kPptBinaryTagDataBlob:
          skip = false;
          break;
        case kPptRoundTripSlideSyncInfo12:
          e.syncInfoPosition = static_cast<uint32_t>(data);
          e.flags[kPptHasSyncInfo] = 1;
          break;
        default:
          break;
      }
    }
    if (status != VK_SUCCESS) return status;
    // A handler may have read only part of the record; this puts the stream on the next sibling.
    if (skip) CfbStream_Seek(s, childEnd);
  }
  return VK_SUCCESS;
}

// Having no masters, no match or an id without an offset is a success that leaves p->master
// unread, so callers tell the cases apart by m.read.
int32_t PptPrser_ReadSlideMaster(PptPresentation* p) {
  if (!p || !p->currentSlide) return VK_ERR_INVALID_PARAMETER;
  if (!p->masters || p->masterCount == 0) return VK_SUCCESS;
  const uint32_t wanted = p->currentSlide->MasterIdRef();
  // Stays -2 when no master matches and becomes -1 when the match has no offset; both are negative
  // and end the read. With duplicate slide ids the last one decides.
  int64_t offset = -2;
  for (uint32_t i = 0; i < p->masterCount; ++i)
    if (p->masters[i].slideId == wanted) offset = PptPrser_FindPersistOffset(p, p->masters[i].persistIdRef);
  if (offset < 0) return VK_SUCCESS;
  CfbStream* s = p->document;
  if (static_cast<uint64_t>(offset) + 8 > p->documentSize) return VK_ERR_FILE_READ;
  CfbStream_Seek(s, static_cast<uint64_t>(offset));
  PptMasterData& m = p->master;
  m.styles = static_cast<PptMasterTextStyle*>(PptAlloc(sizeof(PptMasterTextStyle)));
  if (!m.styles) return VK_ERR_NO_MEMORY;
  m.styleCount = 0;
  int32_t status = PptPrser_ReadHeader(s, &m.header);
  if (status != VK_SUCCESS) return status;
  const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(offset) + 8 + m.header.recLen, p->documentSize);
  while (CfbStream_Tell(s) + 8 <= end) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    const uint64_t childEnd = CfbStream_Tell(s) + h.recLen;
    if (childEnd > p->documentSize) return VK_ERR_FILE_READ;
    switch (h.recType) {
      case kPptSlideAtom:
        m.slideAtomHeader = h;
        if (h.recLen < 24 || !SlideRead(s, m.slideAtom, 24)) return VK_ERR_FILE_READ;
        m.flags[0] = 1;
        break;
      case kPptDrawing:
        m.flags[1] = 1;
        status = PptPrser_ReadDrawing(p, h.recLen, &m.drawing);
        break;
      case kPptColorSchemeAtom:
        m.colorSchemeHeader = h;
        if (h.recLen < 32 || !SlideRead(s, m.colorScheme, 32)) return VK_ERR_FILE_READ;
        m.flags[2] = 1;
        break;
      case kPptTextMasterStyleAtom: {
        // The array keeps one zeroed spare entry at its end.
        auto* grown = static_cast<PptMasterTextStyle*>(
            PptGrow(m.styles, sizeof(PptMasterTextStyle) * (m.styleCount + 1),
                    sizeof(PptMasterTextStyle) * (m.styleCount + 2)));
        if (!grown) return VK_ERR_NO_MEMORY;
        m.styles = grown;
        PptMasterTextStyle& style = m.styles[m.styleCount];
        // With two styles stored the block grows from three entries to four: index 2 is filled and
        // index 3 becomes the spare. PptPrser_ReadMasterStyle frees the tabs it finds in a level,
        // so an entry has to be zeroed before it is filled.
        std::memset(&m.styles[m.styleCount + 1], 0, sizeof(PptMasterTextStyle));
        style.header = h;
        // Must be set before the style is read, because reader mode 2 compares it with the
        // Environment's text type.
        p->currentTextType = h.Instance();
        ++m.styleCount;
        status = PptPrser_ReadMasterStyle(p, s, 2, &style, childEnd);
        break;
      }
      case kPptCString:
        if (h.Instance() == 3 || h.Instance() == 2) {
          status = ReadName(s, h, h.Instance() == 3 ? &m.name : &m.templateName);
          m.flags[3] = 1;
        }
        break;
      case kPptHeadersFooters:
        status = PptPrser_ReadHeadersFooters(p, s, h, &m.headersFooters);
        break;
      default:
        break;
    }
    if (status != VK_SUCCESS) return status;
    CfbStream_Seek(s, childEnd);
  }
  // Set only after the whole walk, so a master that failed halfway does not count as read.
  m.read = 1;
  return VK_SUCCESS;
}
