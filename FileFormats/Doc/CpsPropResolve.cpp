// Resolved character, paragraph and table-row properties: the style first,
// then the formatted disk page's exceptions (with huge PAPXs from the Data
// stream), then the piece's property modifier. Also the chunk list, the
// nested-table states and the section of a position.
#include <cstddef>
#include <cstring>

#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "DocShapes.h"

using namespace docread;

namespace {

// Gives null for a missing style table or an index outside 0 to styleCount - 1; callers take that
// as "no style" and fall back to default properties.
const DocStyle* StyleOf(const DocReader* reader, int32_t istd) {
  if (!reader->styles || istd < 0 || istd >= reader->styleCount) return nullptr;
  return &reader->styles[istd];
}

// A style's paragraph set, shallow: its owned arrays stay with the style.
void LoadStylePap(const DocReader* reader, int32_t istd, DocPap* pap) {
  const DocStyle* style = StyleOf(reader, istd);
  if (style && style->pap) {
    std::memcpy(pap, style->pap, sizeof *pap);
    // The byte copy leaves these members pointing at the style's own arrays. They are emptied so
    // that a later PropPars_FreePap on this set can't release memory the style still uses.
    pap->istdPermute = DocIstdPermute{};
    pap->istdListPermute = DocIstdPermute{};
    pap->cnf = DocCnf{};
  } else {
    PropPars_InitPap(pap);
  }
  // Cleared so that a style change seen after PropPars_ApplyPapSprms can only come from the sprms
  // just applied, not from the copied style.
  pap->styleChanged = 0;
  pap->resumeOffset = 0;
}

// A grpprl of the Data stream at offset: a 16-bit length, then the bytes.
int32_t ReadDataGrpprl(DocReader* reader, int32_t offset, uint8_t** bytes, uint16_t* length) {
  *bytes = nullptr;
  *length = 0;
  const VKRHANDLE h = reader->dataStream;
  uint16_t cb = 0;
  if (offset < 0 || !SeekTo(h, offset) || !ReadValue(h, &cb)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  auto* block = static_cast<uint8_t*>(Alloc(cb, &status));
  if (!block) return status;
  if (!ReadExact(h, block, cb)) {
    Free(block);
    return VK_ERR_FILE_READ;
  }
  *bytes = block;
  *length = cb;
  return VK_SUCCESS;
}

// The huge grpprl a PAPX names: applied to pap once (hugePapxApplied), its bytes handed back through
// keep when asked (the row's table sprms are read from them) or freed. Nothing without the Data stream.
int32_t ReadAndApplyHugePapx(DocReader* reader, DocPap* pap, uint8_t** keep, uint16_t* keepLength) {
  if (keep) *keep = nullptr;
  if (keepLength) *keepLength = 0;
  if (!pap->hugePapx || reader->dataStream == VK_INVALID_RHANDLE) return VK_SUCCESS;
  // A second call has work to do only when the caller wants the bytes: they are read again, but
  // the flag keeps the sprms from being applied twice.
  if (pap->hugePapxApplied && !keep) return VK_SUCCESS;
  uint8_t* bytes = nullptr;
  uint16_t length = 0;
  int32_t status = ReadDataGrpprl(reader, pap->hugePapxOffset, &bytes, &length);
  if (status != VK_SUCCESS) return status;
  if (!pap->hugePapxApplied) {
    status = PropPars_ApplyPapSprms(bytes, length, pap);
    pap->hugePapxApplied = 1;
  }
  // Ownership passes to the caller only on success. In the other cases the block is freed here and
  // keep stays null.
  if (keep && status == VK_SUCCESS) {
    *keep = bytes;
    if (keepLength) *keepLength = length;
  } else {
    Free(bytes);
  }
  return status;
}

// No piece reads as modifier 0, which ApplyPrm takes as nothing to apply.
uint16_t PieceModifier(const DocPiece* piece) { return piece ? U16(piece->pcd + 6) : 0; }

// Ties a short modifier's property number to the byte it sets. ApplyPrm0 stores exactly one byte
// at offset, so an entry must name a field for which that is right.
struct PrmField {
  uint8_t isprm;
  size_t offset;
};

#define DOC_PRM(isprm, Set, field) \
  { isprm, offsetof(Set, field) }
// Each isprm stands once per table, since the search stops at its first match. A number with no
// entry leaves the property set as it was.
const PrmField kPrmPap[] = {
    DOC_PRM(4, DocPap, incLvl),         DOC_PRM(5, DocPap, jc),           DOC_PRM(7, DocPap, fKeep),
    DOC_PRM(8, DocPap, fKeepFollow),    DOC_PRM(9, DocPap, fPageBreakBefore), DOC_PRM(12, DocPap, ilvl),
    DOC_PRM(13, DocPap, fMirrorIndents), DOC_PRM(14, DocPap, fNoLineNumb), DOC_PRM(15, DocPap, fTtwo),
    DOC_PRM(24, DocPap, fInTable),      DOC_PRM(25, DocPap, fTtp),        DOC_PRM(29, DocPap, pc),
    DOC_PRM(37, DocPap, wr),            DOC_PRM(44, DocPap, fNoAutoHyph), DOC_PRM(50, DocPap, fLocked),
    DOC_PRM(51, DocPap, fWidowControl), DOC_PRM(53, DocPap, fKinsoku),    DOC_PRM(54, DocPap, fWordWrap),
    DOC_PRM(55, DocPap, fOverflowPunct), DOC_PRM(56, DocPap, fTopLinePunct), DOC_PRM(57, DocPap, fAutoSpaceDE),
    DOC_PRM(58, DocPap, fAutoSpaceDN),  DOC_PRM(120, DocPap, outLvl),     DOC_PRM(126, DocPap, fNumRMIns),
};
const PrmField kPrmChp[] = {
    DOC_PRM(0, DocChp, lbcCRJ),       DOC_PRM(65, DocChp, fRMarkDel),  DOC_PRM(66, DocChp, fRMarkIns),
    DOC_PRM(67, DocChp, fFldVanish),  DOC_PRM(71, DocChp, fData),      DOC_PRM(75, DocChp, fOle2),
    DOC_PRM(77, DocChp, highlight),   DOC_PRM(78, DocChp, fEmboss),    DOC_PRM(79, DocChp, sfxText),
    DOC_PRM(80, DocChp, fWebHidden),  DOC_PRM(81, DocChp, fSpecVanish), DOC_PRM(85, DocChp, fBold),
    DOC_PRM(86, DocChp, fItalic),     DOC_PRM(87, DocChp, fStrike),    DOC_PRM(88, DocChp, fOutline),
    DOC_PRM(89, DocChp, fShadow),     DOC_PRM(90, DocChp, fSmallCaps), DOC_PRM(91, DocChp, fCaps),
    DOC_PRM(92, DocChp, fVanish),     DOC_PRM(94, DocChp, kul),        DOC_PRM(98, DocChp, ico),
    DOC_PRM(104, DocChp, iss),        DOC_PRM(115, DocChp, fDStrike),  DOC_PRM(116, DocChp, fImprint),
    DOC_PRM(117, DocChp, fSpec),      DOC_PRM(118, DocChp, fObj),      DOC_PRM(123, DocChp, fSdtVanish),
    DOC_PRM(124, DocChp, needFontFixup),
};
#undef DOC_PRM

template <size_t N>
void ApplyPrm0(const PrmField (&table)[N], uint8_t isprm, uint8_t operand, uint8_t* set) {
  for (const PrmField& f : table)
    if (f.isprm == isprm) {
      set[f.offset] = operand;
      return;
    }
}

// The low bit of the modifier picks its form. Set: the rest is an index into reader->prcs, whose
// whole grpprl goes through apply. Clear: seven bits of property number and eight bits of operand
// go through prm0. Character and paragraph resolvers share this and differ only in the two
// callbacks.
template <typename Set, typename Apply, typename Prm0>
int32_t ApplyPrm(const DocReader* reader, const DocPiece* piece, Set* set, Apply apply, Prm0 prm0) {
  const uint16_t prm = PieceModifier(piece);
  if (prm & 1) {
    const int32_t igrpprl = prm >> 1;
    // For example 0x0007 has the low bit set and gives index 3. An index past prcCount, or an
    // empty grpprl, changes nothing and still counts as success.
    if (reader->prcs && igrpprl < reader->prcCount) {
      const DocPrc& prc = reader->prcs[igrpprl];
      if (prc.grpprl && prc.cbGrpprl > 0) return apply(prc.grpprl, static_cast<uint32_t>(prc.cbGrpprl), set);
    }
    return VK_SUCCESS;
  }
  // For example 0x010A: shifted right once it is 0x85, the low seven bits give isprm 5, the high
  // byte gives operand 1, so a paragraph gets jc = 1. A modifier of 0 is skipped, while 0x0100
  // still reaches isprm 0 with operand 1.
  if (prm >> 1) prm0(static_cast<uint8_t>((prm >> 1) & 0x7F), static_cast<uint8_t>(prm >> 8), set);
  return VK_SUCCESS;
}

}  // namespace

void CpsProp_ApplyPrmToChp(uint8_t isprm, uint8_t operand, DocChp* chp) {
  if (chp) ApplyPrm0(kPrmChp, isprm, operand, reinterpret_cast<uint8_t*>(chp));
}

void CpsProp_ApplyPrmToPap(uint8_t isprm, uint8_t operand, DocPap* pap) {
  if (pap) ApplyPrm0(kPrmPap, isprm, operand, reinterpret_cast<uint8_t*>(pap));
}

// Layers the set from weakest to strongest: paragraph style, character style, the CHPX's own
// sprms, the piece modifier. What chp held is released first, so it must come in initialised. An
// error returns at once and may leave the set partly built.
int32_t CpsProp_ResolveChp(DocReader* reader, const DocChpxRecord* chpx, DocChp* chp, int32_t paraIstd,
                           const DocPiece* piece) {
  if (!chp) return VK_SUCCESS;
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  PropPars_FreeChp(chp);
  const DocStyle* style = StyleOf(reader, paraIstd);
  int32_t status = VK_SUCCESS;
  if (style && style->chp)
    status = PropPars_CopyChp(chp, style->chp);
  else
    PropPars_InitChp(chp);
  if (status != VK_SUCCESS) return status;
  if (chpx && chpx->length) {
    if ((status = PropPars_ApplyChpSprms(chpx->grpprl, chpx->length, chp)) != VK_SUCCESS) return status;
    // The first pass over the CHPX serves to find out which character style it names. If there is
    // one, the set is rebuilt from the paragraph style, the character style goes on top, and the
    // CHPX is applied again so that its direct formatting wins over both.
    if (chp->istd != 10 && style) {
      const int16_t characterStyle = chp->istd;
      PropPars_FreeChp(chp);
      // The freed set is zeroed before it is filled again, so no pointer from the first pass
      // survives into the second.
      std::memset(chp, 0, sizeof *chp);
      if (style->chp && (status = PropPars_CopyChp(chp, style->chp)) != VK_SUCCESS) return status;
      if ((status = FIBProp_ApplyCharStyle(reader, static_cast<uint16_t>(characterStyle), chp)) != VK_SUCCESS)
        return status;
      if ((status = PropPars_ApplyChpSprms(chpx->grpprl, chpx->length, chp)) != VK_SUCCESS) return status;
    }
  }
  // Applied last, so the piece modifier overrides a value set by a style or by the CHPX.
  return ApplyPrm(reader, piece, chp, PropPars_ApplyChpSprms, CpsProp_ApplyPrmToChp);
}

// Builds pap from the style, the PAPX sprms, the huge grpprl and the piece modifier, each
// overriding the one before. papx may be changed: its istd becomes the style the sprms switched
// to. Without a papx the result is the defaults, and the piece modifier is not applied.
int32_t CpsProp_ResolvePap(DocReader* reader, DocPap* pap, DocPapxRecord* papx, const DocPiece* piece) {
  if (!pap) return VK_SUCCESS;
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  PropPars_FreePap(pap);
  if (!papx) {
    PropPars_InitPap(pap);
    return VK_SUCCESS;
  }
  LoadStylePap(reader, papx->istd, pap);
  pap->istd = static_cast<int16_t>(papx->istd);
  int32_t status = VK_SUCCESS;
  if (papx->length) {
    if ((status = PropPars_ApplyPapSprms(papx->grpprl, papx->length, pap)) != VK_SUCCESS) return status;
    // The sprms can name another style partway. Properties then have to start from that style, and
    // only the sprms from resumeOffset on belong on top of it. With length 20 and resumeOffset 6,
    // the last 14 bytes are applied again.
    if (pap->styleChanged) {
      const int16_t named = pap->istd;
      const uint32_t resume = static_cast<uint32_t>(pap->resumeOffset);
      if (named != static_cast<int16_t>(papx->istd)) {
        PropPars_FreePap(pap);
        LoadStylePap(reader, named, pap);
        // Written back so the caller sees the style really in force, and so the assignment below
        // stores the same number in pap.
        papx->istd = static_cast<uint16_t>(named);
      }
      pap->istd = static_cast<int16_t>(papx->istd);
      pap->styleChanged = 0;
      // The test also guards the unsigned subtraction: an offset at or past the end, or a negative
      // one turned huge by the cast, applies nothing.
      if (resume < papx->length &&
          (status = PropPars_ApplyPapSprms(papx->grpprl + resume, papx->length - resume, pap)) != VK_SUCCESS)
        return status;
      pap->styleChanged = 0;
    }
  }
  if ((status = ReadAndApplyHugePapx(reader, pap, nullptr, nullptr)) != VK_SUCCESS) return status;
  return ApplyPrm(reader, piece, pap, PropPars_ApplyPapSprms, CpsProp_ApplyPrmToPap);
}

// Finds the paragraph that ends the row pap belongs to and builds the TAP from that paragraph's
// table sprms, then adds the table properties pap itself points to. The walk goes forward through
// the PAPXs from a copy of the iterator, so the caller's position does not move.
int32_t CpsProp_ResolveTap(DocReader* reader, DocPapxRecord* scratch, const DocPap* pap, DocTap* tap, int32_t mode,
                           const DocBinTable* iterator) {
  if (!reader || !pap || !tap) return VK_ERR_INVALID_PARAMETER;
  DocPap local;
  // Another shallow copy: the owned arrays are blanked because local is freed during the walk and
  // again at the end, and the caller's pap must keep its own.
  std::memcpy(&local, pap, sizeof local);
  local.istdPermute = DocIstdPermute{};
  local.istdListPermute = DocIstdPermute{};
  local.cnf = DocCnf{};
  DocBinTable cursor = iterator ? *iterator : reader->papxTable;
  int32_t status = VK_SUCCESS;
  DocPapxRecord* buffer = scratch;
  bool owned = false;
  // When pap is itself the row end, scratch is expected to hold its PAPX already and is read as it
  // stands. Otherwise the walk fills a private record, leaving scratch untouched.
  if (!local.fTtp) {
    buffer = static_cast<DocPapxRecord*>(Alloc(sizeof(DocPapxRecord), &status));
    if (!buffer) return status;
    owned = true;
  }
  const int32_t depth = pap->itap > 0 ? pap->itap : 1;
  // True while the row end is not yet found. At depth 2, for example, a paragraph with itap 3 is
  // passed over, one with itap 2 and fInnerTtp ends the search, and one with itap 1 ends it too.
  const auto more = [&]() {
    return depth == 1 ? !local.fTtp : (local.itap > depth || (local.itap == depth && !local.fInnerTtp));
  };
  uint8_t* huge = nullptr;
  uint16_t hugeLength = 0;
  // fTtp may be set while a deeper row still needs walking; no private record was allocated then,
  // so the walk depends on scratch.
  if (more() && !buffer) status = -9;
  // Bounds on a hostile bin table: real ones are sorted, so a PAPX that does not move forward in the file
  // ends the walk, as does (at depth 1) a paragraph outside any table: no row end can follow it. Neither
  // gives the row a TAP. The host may cancel a long walk.
  uint32_t previousLim = 0;
  uint32_t steps = 0;
  bool noRowEnd = false;
  while (status == VK_SUCCESS && more()) {
    // Running out of PAPXs is not an error: the loop ends with status unchanged and the last
    // paragraph read stays in local.
    if (FIBProp_GetNextPapx(reader, &cursor, buffer) != VK_SUCCESS) break;
    if (buffer->fcFirst < previousLim || buffer->fcLim <= previousLim) {
      noRowEnd = true;
      break;
    }
    previousLim = buffer->fcLim;
    if ((++steps & 255) == 0 && (status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) break;
    // Each paragraph starts from plain defaults, without its style: only what its own sprms say is
    // looked at. The huge grpprl of the paragraph before is dropped too, so what remains after the
    // loop belongs to the last one read.
    PropPars_FreePap(&local);
    PropPars_InitPap(&local);
    Free(huge);
    huge = nullptr;
    // A row end whose PAPX outgrew its page keeps fTtp, the depth and the row's table sprms in the Data
    // stream: the search has to see them to stop at it.
    status = PropPars_ApplyPapSprms(buffer->grpprl, buffer->length, &local);
    if (status == VK_SUCCESS) status = ReadAndApplyHugePapx(reader, &local, &huge, &hugeLength);
    // A paragraph marked as in a table without a stated depth counts as depth 1, so the depth
    // tests can rely on itap.
    if (local.itap == 0 && local.fInTable) local.itap = 1;
    if (depth == 1 && local.itap == 0 && !local.fTtp) {
      noRowEnd = true;
      break;
    }
  }
  if (status == VK_SUCCESS) status = Doc_CallStatusCallback(reader->status);
  // The starting paragraph as its own row end: its huge grpprl was applied by the paragraph resolver, but
  // the row's table sprms still have to be read from it.
  if (status == VK_SUCCESS && !huge && !noRowEnd)
    status = ReadAndApplyHugePapx(reader, &local, &huge, &hugeLength);
  // Done even after a failure, so past the parameter checks the caller gets a freshly initialised
  // TAP, not the one from an earlier row.
  PropPars_FreeTap(tap);
  PropPars_InitTap(tap);
  if (status == VK_SUCCESS && !noRowEnd && local.foreignGroup == 5) {
    // The huge grpprl takes the place of the page's own; the two are not combined.
    if (huge)
      status = PropPars_ApplyTapSprms(huge, hugeLength, tap);
    else if (buffer)
      status = PropPars_ApplyTapSprms(buffer->grpprl, buffer->length, tap);
  }
  Free(huge);
  // Read from the starting paragraph, not the row end, and applied second, so these properties
  // override the row's. Mode 2 leaves them out.
  if (status == VK_SUCCESS && reader->dataStream != VK_INVALID_RHANDLE && mode != 2 && pap->tableProps) {
    uint8_t* props = nullptr;
    uint16_t length = 0;
    status = ReadDataGrpprl(reader, pap->tablePropsOffset, &props, &length);
    if (status == VK_SUCCESS) status = PropPars_ApplyTapSprms(props, length, tap);
    Free(props);
  }
  PropPars_FreePap(&local);
  if (owned) Free(buffer);
  if (status == VK_SUCCESS) status = Doc_CallStatusCallback(reader->status);
  return status;
}

// Appends one limit and keeps at least two unused slots behind the list. The array starts with 5
// entries; with 3 in use the next call grows it to 10 before storing. If growing fails, the old
// array and count stay valid.
int32_t CpsProp_AddChunkLimit(DocLayout* layout, int32_t index) {
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  if (!layout->chunks || layout->chunkCount >= layout->chunkCapacity - 2) {
    const int32_t capacity = layout->chunks ? layout->chunkCapacity + 5 : 5;
    void* grown = V_LocalReallocInit(layout->chunks, sizeof(int32_t) * static_cast<size_t>(layout->chunkCapacity),
                                     sizeof(int32_t) * static_cast<size_t>(capacity), __LINE__, __FILE__);
    if (!grown) return Doc_ReportAllocationFailure(sizeof(int32_t) * static_cast<size_t>(capacity));
    layout->chunks = static_cast<int32_t*>(grown);
    layout->chunkCapacity = capacity;
  }
  layout->chunks[layout->chunkCount++] = index;
  return VK_SUCCESS;
}

// Depth 1 has no entry here, so depth 3 needs two, at indexes 0 and 1. The array only grows; a
// smaller depth returns at once and keeps the deeper levels for reuse.
int32_t CpsProp_GrowTableLevels(DocTableState** array, int32_t* count, int32_t depth) {
  if (!array || !count) return VK_ERR_INVALID_PARAMETER;
  const int32_t wanted = depth - 1;
  if (wanted <= *count) return VK_SUCCESS;
  const size_t bytes = sizeof(DocTableState) * static_cast<size_t>(wanted);
  void* grown = V_LocalReallocInit(*array, sizeof(DocTableState) * static_cast<size_t>(*count), bytes, __LINE__,
                                   __FILE__);
  if (!grown) return Doc_ReportAllocationFailure(bytes);
  *array = static_cast<DocTableState*>(grown);
  // Only the new entries are set up, as the earlier ones hold live TAPs. A rowFirst and rowLast of
  // -1 mean no row yet, since 0 is a real position.
  for (int32_t i = *count; i < wanted; ++i) {
    PropPars_InitTap(&(*array)[i].tap);
    (*array)[i].rowFirst = (*array)[i].rowLast = -1;
  }
  *count = wanted;
  return VK_SUCCESS;
}

void CpsProp_FreeTableLevels(DocTableState* array, int32_t count) {
  if (!array) return;
  // Each level's TAP owns memory of its own and must go before the array that holds it.
  for (int32_t i = 0; i < count; ++i) PropPars_FreeTap(&array[i].tap);
  Free(array);
}

// Text outside the main story has no section of its own: a text box takes the section its anchor
// lies in, and other stories keep current. current is also the answer when the layout, the
// sections or the story are missing.
DocSection* CpsProp_FindSectionForPosition(DocReader* reader, const DocStory* story, int32_t cp,
                                           DocSection* current) {
  DocLayout* layout = reader ? reader->layout : nullptr;
  if (!layout || !layout->sections || !story) return current;
  // Looks first for a section that contains the position, with limitCp exclusive: for sections 0
  // to 100 and 100 to 250, position 100 belongs to the second. Only if none contains it does the
  // first one starting at or before it count; null if there is none.
  const auto firstAtOrBelow = [&](int32_t position) -> DocSection* {
    DocSection* found = nullptr;
    for (int32_t i = 0; i < layout->sectionCount; ++i)
      if (layout->sections[i].firstCp <= position && position < layout->sections[i].limitCp) return &layout->sections[i];
    for (int32_t i = 0; i < layout->sectionCount && !found; ++i)
      if (layout->sections[i].firstCp <= position) found = &layout->sections[i];
    return found;
  };
  if (story->kind == kDocStoryMain) {
    if (!current) return &layout->sections[0];
    // While cp stays below current's limit no search is made, which keeps a forward pass through
    // the text cheap.
    if (cp >= current->limitCp) return firstAtOrBelow(cp);
    return current;
  }
  if (story->kind == kDocStoryTextBoxes || story->kind == kDocStoryHeaderTextBoxes) {
    const bool main = story->kind == kDocStoryTextBoxes;
    const uint8_t* boxes = main ? layout->mainTextBoxes : layout->headerTextBoxes;
    const int32_t count = main ? layout->mainTextBoxCount : layout->headerTextBoxCount;
    for (int32_t i = 0; boxes && i < count; ++i) {
      // Records are 26 bytes apart and a box ends where the next record starts. The last box
      // therefore reads record number count, so the table must hold one record more than its
      // count.
      const int32_t first = static_cast<int32_t>(U32(boxes + 26 * i));
      const int32_t limit = static_cast<int32_t>(U32(boxes + 26 * (i + 1)));
      if (first >= limit || cp < first || cp >= limit) continue;
      // The box's anchor: the shape anchor of the box's shape id.
      const int32_t lid = static_cast<int32_t>(U32(boxes + 26 * i + 4 + 14));
      const DocShapeRecord* anchors = main ? layout->mainAnchors : layout->headerAnchors;
      const int32_t anchorCount = main ? layout->mainAnchorCount : layout->headerAnchorCount;
      // Stays 0 when no anchor carries the shape id, which gives the section of the story's start.
      // With several matches the last one counts, as the loop does not stop early.
      int32_t anchorCp = 0;
      for (int32_t k = 0; anchors && k < anchorCount; ++k)
        if (anchors[k].spid == lid) anchorCp = anchors[k].cp;
      return firstAtOrBelow(anchorCp);
    }
    return current;
  }
  return current;
}
