// Reading one story into layout records: its characters piece by piece, the
// paragraph, run and row boundaries as the file position crosses them, list
// numbers, note references, frames, page-break chunks and measuring.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropStream.h"
#include "DocFloatingObject.h"
#include "DocPictures.h"
#include "DocText.h"

using namespace docread;

namespace {

// Zeroes one character record with plain vector stores: a string
// instruction's start-up costs more than the record's few cache lines, and
// this runs once for every character of the document.
inline void ClearRecord(DocCharRecord* rec) {
#if defined(__SSE2__)
  static_assert(sizeof(DocCharRecord) % 8 == 0, "whole words");
  unsigned char* p = reinterpret_cast<unsigned char*>(rec);
  const __m128i zero = _mm_setzero_si128();
  size_t k = 0;
  for (; k + 16 <= sizeof(DocCharRecord); k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), zero);
  if (k < sizeof(DocCharRecord)) _mm_storel_epi64(reinterpret_cast<__m128i*>(p + k), zero);
#else
  std::memset(rec, 0, sizeof *rec);
#endif
}

// Skips the note references (8-byte entries, CP first) before cp and tells
// whether the next one is at cp.
inline bool MatchNoteRef(const uint8_t* refs, int32_t count, int32_t* next, int32_t cp) {
  if (!refs) return false;
  while (*next < count && static_cast<int32_t>(U32(refs + 8 * *next)) < cp) ++*next;
  return *next < count && static_cast<int32_t>(U32(refs + 8 * *next)) == cp;
}

// The piece that holds cp, searching forward from the cursor's piece.
const DocPiece* PieceOf(const DocReader* reader, const DocPiece* from, int32_t cp) {
  for (const DocPiece* p = from; p; p = p->next)
    if (cp >= p->cpFirst && cp < p->cpLim) return p;
  for (const DocPiece* p = reader->pieces; p && p != from; p = p->next)
    if (cp >= p->cpFirst && cp < p->cpLim) return p;
  return nullptr;
}

// The characters the pieces hold of [first, first + count): no story is
// read longer than its text, whatever the FIB claims.
int32_t CharsInPieces(const DocReader* reader, int32_t first, int32_t count) {
  int64_t held = 0;
  const int64_t limit = static_cast<int64_t>(first) + count;
  const int64_t here = V_RedirectedSeek(reader->wordStream, 0, VK_SEEK_CUR);
  const int64_t size = V_RedirectedSeek(reader->wordStream, 0, VK_SEEK_END);
  V_RedirectedSeek(reader->wordStream, here, VK_SEEK_SET);
  for (const DocPiece* p = reader->pieces; p; p = p->next) {
    // A piece holds no more characters than the stream has bytes for behind its position.
    const int64_t width = p->compressed ? 1 : 2;
    const int64_t stored = size > p->fileOffset ? (size - p->fileOffset) / width : 0;
    const int64_t end = std::min<int64_t>(p->cpLim, static_cast<int64_t>(p->cpFirst) + stored);
    const int64_t a = std::max<int64_t>(p->cpFirst, first), b = std::min<int64_t>(end, limit);
    if (b > a) held += b - a;
  }
  return static_cast<int32_t>(std::min<int64_t>(held, count));
}

// The PAPX whose [fcFirst, fcLim) holds fc, read forward from the cursor or
// from the first entry of the page the bin table gives.
int32_t FindPapx(DocReader* reader, uint32_t fc, DocBinTable* cursor, DocPapxRecord* out) {
  if (out->fcLim > fc && out->fcFirst <= fc && out->fcLim != 0) return VK_SUCCESS;
  const DocBinTable& table = reader->papxTable;
  if (table.count < 1 || !table.fcs) return VK_ERR_FILE_READ;
  const uint32_t* begin = table.fcs;
  const uint32_t* end = begin + table.count + 1;
  const uint32_t* at = std::upper_bound(begin, end, fc);
  if (at == begin || at == end) return VK_ERR_FILE_READ;
  const int32_t page = static_cast<int32_t>(at - table.fcs) - 1;
  if (!(cursor->page == page && out->fcLim <= fc && out->fcLim != 0)) {
    *cursor = table;
    cursor->page = page;
    cursor->index = cursor->pageEntries = 0;
  }
  for (int guard = 0; guard < 256; ++guard) {
    const int32_t status = FIBProp_ReadNextPapx(reader, cursor, out);
    if (status != VK_SUCCESS) return status;
    if (out->fcFirst <= fc && fc < out->fcLim) return VK_SUCCESS;
    if (out->fcFirst > fc || cursor->page != page) break;
  }
  return VK_ERR_FILE_READ;
}

struct Work {
  DocPap pap{};
  DocChp chp{};
  DocPapxRecord papx{};
  DocChpxRecord chpx{};
  DocBinTable papxCursor{};
  DocTableState* levels = nullptr;
  int32_t levelCount = 0;
  // Table rows closed in the story, with the row properties they were
  // resolved with; their layouts are built once the story is read.
  struct ClosedRow {
    int32_t first, last;
    DocTap tap;
    int32_t depth;
  };
  std::vector<ClosedRow> closedRows;
  // Rows of nested tables (depth 2 and more), in the order they close.
  std::vector<ClosedRow> nestedRows;
  ~Work() {
    PropPars_FreePap(&pap);
    PropPars_FreeChp(&chp);
    CpsProp_FreeTableLevels(levels, levelCount);
    for (ClosedRow& row : closedRows) PropPars_FreeTap(&row.tap);
    for (ClosedRow& row : nestedRows) PropPars_FreeTap(&row.tap);
  }
};

// The row layouts of the story's closed rows at depth 1: rows that follow
// one another form a table, whose first row repeats as a header when it
// alone carries the header flag.
int32_t BuildClosedRows(DocReader* reader, DocStory* story, Work& w) {
  // Nested rows first, the deepest first: a cell lays its nested rows out
  // whole, taking their heights.
  std::stable_sort(w.nestedRows.begin(), w.nestedRows.end(),
                   [](const Work::ClosedRow& a, const Work::ClosedRow& b) { return a.depth > b.depth; });
  int32_t nestedNumber = 0;
  const auto follows = [&](size_t k) {
    return k > 0 && w.nestedRows[k - 1].depth == w.nestedRows[k].depth &&
           w.nestedRows[k - 1].last + 1 == w.nestedRows[k].first;
  };
  for (size_t k = 0; k < w.nestedRows.size(); ++k) {
    Work::ClosedRow& row = w.nestedRows[k];
    nestedNumber = follows(k) ? nestedNumber + 1 : 1;
    int32_t status =
        CpsProp_BuildTableRowLayout(reader, story, &row.tap, nullptr, row.first, row.last, nestedNumber, row.depth, 0);
    if (status != VK_SUCCESS) return status;
    // A nested table's merges are whole once its last row is: their turned
    // text is laid out along them before the outer cell takes the table in.
    if (k + 1 < w.nestedRows.size() && follows(k + 1)) continue;
    for (size_t r = k + 1 - static_cast<size_t>(nestedNumber); r <= k; ++r)
      if ((status = CpsProp_LayOutTurnedMerges(reader, story, w.nestedRows[r].first, nullptr, w.nestedRows[r].depth)) !=
          VK_SUCCESS)
        return status;
  }
  int32_t rowNumber = 0, headerFirst = -1;
  bool firstHeader = false;
  for (size_t k = 0; k < w.closedRows.size(); ++k) {
    Work::ClosedRow& row = w.closedRows[k];
    if (k == 0 || w.closedRows[k - 1].last + 1 != row.first) {
      rowNumber = 0;
      headerFirst = -1;
      firstHeader = false;
    }
    ++rowNumber;
    if (rowNumber == 1) firstHeader = row.tap.fTableHeader != 0;
    if (rowNumber == 2) headerFirst = firstHeader && !row.tap.fTableHeader ? w.closedRows[k - 1].first : -1;
    const int32_t status = CpsProp_BuildTableRowLayout(reader, story, &row.tap, headerFirst >= 0 ? &headerFirst : nullptr,
                                                       row.first, row.last, rowNumber, 1, 0);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The bytes of one piece's part of the story, read at once.
struct PieceText {
  uint8_t* bytes = nullptr;
  int32_t first = 0;  // CP of bytes[0]
  ~PieceText() { Free(bytes); }
  int32_t Load(DocReader* reader, const DocPiece* piece, int32_t cp, int32_t storyLimit) {
    Free(bytes);
    bytes = nullptr;
    const uint32_t width = piece->compressed ? 1 : 2;
    const int64_t chars = std::min<int64_t>(piece->cpLim, storyLimit) - cp;
    const int64_t at = piece->fileOffset + static_cast<int64_t>(cp - piece->cpFirst) * width;
    const int64_t size = V_RedirectedSeek(reader->wordStream, 0, VK_SEEK_END);
    // The text must be in the stream before its buffer is allocated.
    if (chars <= 0 || size < 0 || at + chars * width > size) return VK_ERR_FILE_READ;
    int32_t status = VK_SUCCESS;
    bytes = static_cast<uint8_t*>(Alloc(static_cast<size_t>(chars * width), &status));
    if (!bytes) return status;
    first = cp;
    return SeekTo(reader->wordStream, at) && ReadExact(reader->wordStream, bytes, static_cast<uint32_t>(chars * width))
               ? VK_SUCCESS
               : VK_ERR_FILE_READ;
  }
  uint16_t At(int32_t cp, uint32_t width) const {
    const uint8_t* p = bytes + static_cast<size_t>(cp - first) * width;
    return width == 1 ? p[0] : U16(p);
  }
};

// A picture right after an embedded object's field separator whose object
// is a formula: the separator's run points at the object in the ObjectPool.
bool FollowsFormulaObject(const DocReader* reader, const DocStory* story, int32_t n) {
  if (n < 1 || !reader->layout || !story->runs || story->chars[n - 1].ch != 0x14) return false;
  const int32_t r = story->chars[n - 1].run;
  if (r < 0 || r >= story->runCount || !story->runs[r].ole2) return false;
  return DocLayout_IsEquation(reader->layout, story->runs[r].pictureLocation);
}

bool SameFrame(const DocFrameRecord& a, const DocFrameRecord& b) {
  return a.wrap == b.wrap && a.width == b.width && a.height == b.height && a.hAlign == b.hAlign &&
         a.dxaAbs == b.dxaAbs && a.pcHorz == b.pcHorz && a.dxaFromText == b.dxaFromText && a.vAlign == b.vAlign &&
         a.dyaAbs == b.dyaAbs && a.pcVert == b.pcVert && a.dyaFromText == b.dyaFromText;
}

// The em box of a run: its font at the size given, measured on U+2003:
// width, height and the ascent's share of the height (the face's ascent
// over its ascent and descent).
// An ideograph: its advance is the full width of an East Asian face.
constexpr uint16_t kDocFullWidthSample = 0x4E00;

void EmBox(DocReader* reader, const DocRunRecord& run, int32_t size, double box[3]) {
  DocRunRecord copy = run;
  copy.size = static_cast<int16_t>(std::min<int32_t>(size, INT16_MAX));
  DrawTextSize em{};
  DocText_MeasureRun(reader->layout->engine, "\xE2\x80\x83", 3, &copy, &em, kDocLayoutDpi);
  box[0] = em.width;
  box[1] = em.height;
  double ascent = 0, descent = 0, gap = 0;
  const bool own = DrawObjs_GetFontLineMetrics(reader->layout->engine, &copy.fontDesc, &ascent, &descent, &gap) == 1;
  box[2] = own && ascent >= 0 && descent >= 0 && ascent + descent > 0 ? ascent / (ascent + descent) : 0.8;
}

// The part whose field table holds a story's fields; -1 for none.
int32_t FieldPartOf(int32_t kind) {
  switch (kind) {
    case kDocStoryMain: return kDocFieldsMain;
    case kDocStoryFootnotes: return kDocFieldsFootnotes;
    case kDocStoryHeaderSeparators:
    case kDocStoryMarginal: return kDocFieldsHeaders;
    case kDocStoryEndnotes: return kDocFieldsEndnotes;
    case kDocStoryTextBoxes: return kDocFieldsTextBoxes;
    case kDocStoryHeaderTextBoxes: return kDocFieldsHeaderTextBoxes;
    default: return -1;
  }
}

// The begin marks of locked fields (fLocked of a field's end entry in its
// part's field table, paired with its begin when the table was read): such a
// field keeps its stored result, a fixed date the day it was written.
int32_t MarkLockedFields(const DocReader* reader, DocStory* story, int32_t count) {
  const int32_t part = FieldPartOf(story->kind);
  if (part < 0 || reader->lockedFieldCount[part] < 1) return VK_SUCCESS;
  const int32_t* locked = reader->lockedFields[part];
  const int32_t* end = locked + reader->lockedFieldCount[part];
  const int64_t first = static_cast<int64_t>(story->firstCp) - reader->fieldBase[part];
  if (first > INT32_MAX || first + count < INT32_MIN) return VK_SUCCESS;
  const int32_t from = static_cast<int32_t>(std::max<int64_t>(first, INT32_MIN));
  for (const int32_t* at = std::lower_bound(locked, end, from); at != end; ++at) {
    const int64_t index = *at - first;
    if (index >= count) break;
    if (story->chars[index].ch != 0x13) continue;
    DocCharExtra* extra = DocStory_CharExtra(story, static_cast<int32_t>(index));
    if (!extra) return VK_ERR_NO_MEMORY;
    extra->fieldLocked = 1;
  }
  return VK_SUCCESS;
}

// Runs attach(), which may hang a label, picture or object on character n's
// extra fields: they are made for the character only when it does, most
// calls attaching nothing (a text box story asks at every character).
template <class Attach>
int32_t AttachToExtra(DocStory* story, int32_t n, Attach&& attach) {
  DocCharRecord& rec = story->chars[n];
  if (rec.extra) return attach();
  DocCharExtra spare{};
  rec.extra = &spare;
  const int32_t status = attach();
  rec.extra = nullptr;
  if (!spare.listLabel && !spare.picture && !spare.object) return status;
  DocCharExtra* made = DocStory_CharExtra(story, n);
  if (!made) {
    // Freed as the story frees its characters' attachments.
    DocCharExtra lost = spare;
    rec.extra = &lost;
    CpsProp_FreeListLabel(lost.listLabel);
    if (lost.picture) DocPictures_Free(lost.picture);
    DocShapes_FreeFloatingObject(&rec);
    rec.extra = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  *made = spare;
  return status;
}

}  // namespace


int32_t CpsProp_ReadParagraphs(DocReader* reader, DocStory* story, DocTextCursor* cursor, int32_t mode,
                               DocSection* section) {
  if (!reader || !reader->layout || !story || !cursor) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  const int32_t firstCp = story->firstCp;
  const int32_t claimed = std::max(story->charCount, 0);
  if (story->chars) {  // read again: what the story held goes first
    const int32_t kind = story->kind;
    CpsProp_FreeStory(story);
    story->kind = kind;
  }
  const int32_t count = CharsInPieces(reader, firstCp, claimed);
  // Each record is cleared as it is reached, rather than the whole array up
  // front: one pass over the memory instead of two. Whatever an early return
  // leaves unread is cleared on the way out.
  int32_t status = DocStory_AllocateUnset(story, count, story->kind, firstCp);
  if (status != VK_SUCCESS) return status;
  struct ClearRest {
    DocStory* story;
    int32_t next;
    ~ClearRest() {
      if (story->chars && next < story->charCount)
        std::memset(story->chars + next, 0, static_cast<size_t>(story->charCount - next) * sizeof(DocCharRecord));
    }
  } rest{story, 0};
  reader->lastFramedMark = -1;
  Work w;
  PieceText text;
  DocPageContext measure = CpsProp_MeasureContext(reader);
  if ((status = CpsProp_GrowTableLevels(&w.levels, &w.levelCount, 2)) != VK_SUCCESS) return status;
  const bool chunks = mode == 1 || mode == 3 || mode == 4;
  const bool textBoxes = mode == 3 || mode == 4;
  const DocPiece* piece = cursor->piece ? cursor->piece : reader->pieces;
  uint32_t papxLim = 0, chpxLim = 0;
  int32_t paraFirst = 0;
  DocParaRecord* para = nullptr;
  DocRunRecord* run = nullptr;
  int32_t nextNote = 0, nextEndnote = 0;
  int32_t rowFirst = -1;
  bool rowOpen = false, listPending = false;
  int32_t previousIstd = -1;
  int64_t bytes = 0;
  double emBox[3] = {0, 0, 0.8};
  // The East Asian font's full-width cell for the current run, measured once.
  DocCharRecord fullWidth{};
  bool fullWidthMeasured = false;
  DocFrameRecord lastFrame{};
  DocSection* current = section;
  bool fieldMarks = false;  // what the field pass acts on: field marks, hidden or deleted runs
  bool rowStarts = false, hardBreaks = false;
  const int32_t range[2] = {firstCp, firstCp + count};

  DocRunKerning kerning;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t cp = firstCp + n;
    DocCharRecord& rec = story->chars[n];
    ClearRecord(&rec);
    rest.next = n + 1;
    current = CpsProp_FindSectionForPosition(reader, story, cp, current);
    // Piece change.
    bool pieceChanged = n == 0;
    if (!piece || cp < piece->cpFirst || cp >= piece->cpLim) {
      piece = PieceOf(reader, piece, cp);
      if (!piece) return VK_ERR_FILE_READ;
      pieceChanged = true;
    }
    const uint32_t width = piece->compressed ? 1 : 2;
    const uint32_t fc = piece->fileOffset + static_cast<uint32_t>(cp - piece->cpFirst) * width;
    if (pieceChanged && (status = text.Load(reader, piece, cp, firstCp + count)) != VK_SUCCESS) return status;
    uint16_t ch = text.At(cp, width);
    bytes += width;
    if (piece->compressed) DocText_MapCp1252Char(&ch);
    rec.ch = ch;
    // Paragraph boundary.
    bool newParagraph = false;
    if (pieceChanged || fc >= papxLim) {
      const uint16_t prev = n > 0 ? story->chars[n - 1].ch : 0x0D;
      if (n == 0 || prev == 0x07 || prev == 0x0C || prev == 0x0D) {
        newParagraph = true;
        if (para) para->limit = n;
        if (FindPapx(reader, fc, &w.papxCursor, &w.papx) == VK_SUCCESS) {
          papxLim = w.papx.fcLim;
          if ((status = CpsProp_ResolvePap(reader, &w.pap, &w.papx, piece)) != VK_SUCCESS) return status;
        } else {
          papxLim = fc + width;
          PropPars_FreePap(&w.pap);
          PropPars_InitPap(&w.pap);
        }
        if (w.pap.itap == 0 && w.pap.fInTable) w.pap.itap = 1;
        if (w.pap.itap > 64) w.pap.itap = 64;  // nesting deeper than any writer makes
        if ((status = CpsProp_GrowTableLevels(&w.levels, &w.levelCount, w.pap.itap + 1)) != VK_SUCCESS)
          return status;
        if (w.pap.istd != previousIstd) chpxLim = 0;  // re-read the run under the new style
        previousIstd = w.pap.istd;
        if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
      } else {
        papxLim = fc + width;  // the PAPX ends inside the paragraph: look again at the next character
        if (FindPapx(reader, fc, &w.papxCursor, &w.papx) == VK_SUCCESS) papxLim = w.papx.fcLim;
      }
    }
    // Run boundary.
    bool newRun = false;
    if (pieceChanged || fc >= chpxLim || (newParagraph && chpxLim == 0)) {
      if (run) run->limit = n;
      const DocRun* found = DocReader_FindRun(reader, fc);
      if (found && found->fcFirst <= fc) {
        if ((status = FIBProp_ReadChpx(reader, found, &w.chpx)) != VK_SUCCESS) return status;
        chpxLim = found->fcLim;
      } else {
        std::memset(&w.chpx, 0, sizeof w.chpx);
        chpxLim = fc + width;
      }
      if ((status = CpsProp_ResolveChp(reader, &w.chpx, &w.chp, w.pap.istd, piece)) != VK_SUCCESS) return status;
      newRun = true;
      if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
    }
    rec.tableDepth = static_cast<uint8_t>(std::min<int32_t>(w.pap.itap, 255));
    // List numbering at the first character of a list paragraph.
    if (newParagraph) {
      listPending = false;
      if (w.pap.ilfo > 0 && reader->lists) {
        const int32_t made = CpsProp_AdvanceListCounters(reader, &w.pap, &w.chp, 0);
        if (made < 0) return made;
        listPending = made == 1;
      }
    }
    if (listPending && ch != 0x0C) rec.listParagraph = 1;
    CpsProp_ClassifyChar(reader, &rec, &w.pap, cp);
    // Table rows: a row opens at the first table character, closes at its row mark.
    if (w.pap.itap >= 1) {
      if (!rowOpen) {
        rowOpen = true;
        rowFirst = n;
        DocTableState& top = w.levels[0];
        // The outer row's properties, also when its first paragraph lies in a nested table.
        DocPap outer = w.pap;
        outer.itap = 1;
        PropPars_FreeTap(&top.tap);
        if ((status = CpsProp_ResolveTap(reader, &w.papx, &outer, &top.tap, 0, &w.papxCursor)) != VK_SUCCESS)
          return status;
        top.rowFirst = n;
      }
      if (w.pap.itap >= 2) {
        // A nested row: its first character carries the nested-row flag once its inner row mark is met.
        DocTableState& inner = w.levels[w.pap.itap - 1];
        if (inner.rowFirst < 0) {
          inner.rowFirst = n;
          PropPars_FreeTap(&inner.tap);
          if ((status = CpsProp_ResolveTap(reader, &w.papx, &w.pap, &inner.tap, 0, &w.papxCursor)) != VK_SUCCESS)
            return status;
        }
        if (rec.kind == kDocCharInnerCellEnd && w.pap.fInnerTtp) {
          story->chars[inner.rowFirst].nestedRowStart = 1;
          if ((mode == 1 || mode == 2) && w.nestedRows.size() < 100000) {
            w.nestedRows.push_back(Work::ClosedRow{inner.rowFirst, n, inner.tap, w.pap.itap});
            std::memset(&inner.tap, 0, sizeof(DocTap));
          }
          inner.rowLast = n;
          ++inner.rows;
          inner.rowFirst = -1;
        }
      }
      if (rec.rowEnd && w.pap.itap <= 1) {
        story->chars[rowFirst].rowStart = 1;
        rowStarts = true;
        if (mode == 1 || mode == 2) {
          // The row's properties go with it; the next row resolves its own.
          w.closedRows.push_back(Work::ClosedRow{rowFirst, n, w.levels[0].tap, 1});
          std::memset(&w.levels[0].tap, 0, sizeof(DocTap));
        }
        ++w.levels[0].rows;
        w.levels[0].rowLast = n;
        rowOpen = false;
        for (int32_t d = 1; d < w.levelCount; ++d) {
          w.levels[d].rowFirst = -1;
          w.levels[d].rows = 0;
        }
      }
    } else {
      rowOpen = false;
    }
    // Footnote and endnote references of the main story, each kind matched in
    // its table's order; entries a reference passed by (a CP shared with the
    // other kind, or on no reference) are skipped so later notes still match.
    if (rec.kind == kDocCharNoteReference && story->kind == kDocStoryMain) {
      const bool foot = MatchNoteRef(layout->footnoteRefs, layout->footnoteRefCount, &nextNote, cp);
      const bool end = MatchNoteRef(layout->endnoteRefs, layout->endnoteRefCount, &nextEndnote, cp) && !foot;
      if (foot || end) {
        DocCharExtra* extra = DocStory_CharExtra(story, n);
        if (!extra) return VK_ERR_NO_MEMORY;
        auto* note = static_cast<DocNoteRecord*>(Alloc(sizeof(DocNoteRecord), &status));
        if (!note) return status;
        int32_t& next = foot ? nextNote : nextEndnote;
        const int32_t* starts = foot ? layout->footnoteStarts : layout->endnoteStarts;
        const int32_t startCount = foot ? layout->footnoteStartCount : layout->endnoteStartCount;
        note->first = starts && next < startCount ? starts[next] : 0;
        // The next note's start less one, held in range for a hostile table.
        note->last = starts && next + 1 < startCount && starts[next + 1] > INT32_MIN ? starts[next + 1] - 1 : note->first;
        note->index = next;
        note->story = foot ? kDocStoryFootnotes : kDocStoryEndnotes;
        extra->note = note;
        ++story->attachments;
        ++next;
      }
    }
    // Paragraph start.
    if (n == 0) {
      rec.paragraphStart = 1;
    } else {
      const DocCharRecord& prev = story->chars[n - 1];
      if (prev.ch == 0x0D || prev.kind == kDocCharPageBreak || (prev.kind == kDocCharCellMark && !prev.rowStart))
        rec.paragraphStart = 1;
    }
    if (newParagraph) {
      para = DocStory_AppendParagraph(story, &status);
      if (!para) return status;
      paraFirst = n;
      if ((status = CpsProp_BuildParaRecord(reader, &rec, para, &w.pap)) != VK_SUCCESS) return status;
      if (reader->currentFrame.positioned) {
        DocCharExtra* extra = DocStory_CharExtra(story, n);
        if (!extra) return VK_ERR_NO_MEMORY;
        extra->frame = reader->currentFrame;
      }
      if (chunks && w.pap.fPageBreakBefore && n > 0 && (status = CpsProp_AddChunkLimit(layout, n - 1)) != VK_SUCCESS)
        return status;
    }
    if (newRun) {
      run = DocStory_AppendRun(story, &status);
      if (!run) return status;
      if ((status = CpsProp_BuildRunRecord(reader, run, &w.chp)) != VK_SUCCESS) return status;
      if (run->fontIndex >= 0 && run->fontIndex < reader->fontCount)
        DocText_SetupRunFont(&measure, &reader->fonts[run->fontIndex], run, static_cast<uint8_t>(ch));
      // The font's height at the layout's dpi, which drawing measures with:
      // a run whose characters all come from the glyph cache is never
      // measured itself, and drawing must not set it on the shared run.
      double pixels = 0;
      run->fontDesc.logHeight = DocText_FontHeightFromSize(run, static_cast<uint16_t>(run->size), &pixels, kDocLayoutDpi);
      run->fontDesc.height = pixels;
      if (run->eastAsianFontIndex != run->fontIndex) {
        DocRunRecord eastAsian = *run;
        if (DocText_SetupRunFont(&measure, &reader->fonts[run->eastAsianFontIndex], &eastAsian, 0) == VK_SUCCESS) {
          run->eastAsianFont = eastAsian.fontDesc;
          run->hasEastAsianFont = 1;
        }
      }
      emBox[0] = emBox[1] = -1;
      fullWidthMeasured = false;
    }
    // Framed paragraphs with the same frame share one.
    if (rec.kind == kDocCharFrameParaMark) {
      // The previous paragraph was framed alike: both share one frame.
      const DocFrameRecord& frame = DocChar_Extra(story->chars[paraFirst]).frame;
      if (reader->lastFramedMark >= 0 && reader->lastFramedMark == paraFirst - 1 && SameFrame(lastFrame, frame))
        story->chars[reader->lastFramedMark].kind = kDocCharLineEnd;
      reader->lastFramedMark = n;
      lastFrame = frame;
    }
    // Deleted text and page breaks.
    if (run && run->deleted) rec.kind = kDocCharHidden;
    if (rec.kind == kDocCharPageBreak) {
      if (w.pap.itap >= 1)
        rec.kind = kDocCharHidden;
      else if (chunks && !(run && run->hidden) && (status = CpsProp_AddChunkLimit(layout, n)) != VK_SUCCESS)
        return status;
    }
    // Measuring.
    // Accented, Greek and Cyrillic letters too, not only ASCII ones.
    if (run && run->allCaps) {
      rec.ch = DocText_UpperCase(ch);
    } else if (run && run->smallCaps) {
      const uint16_t upper = DocText_UpperCase(ch);
      if (upper != ch) {
        rec.ch = upper;
        rec.smallCap = 1;
      }
    }
    if (rec.kind == kDocCharPicture || rec.kind == kDocCharCheckBox) {
      ++story->attachments;
      status = AttachToExtra(story, n, [&] { return DocPictures_ReadPictureHeader(reader, &rec, run); });
      if (status != VK_SUCCESS) return status;
      if (run && FollowsFormulaObject(reader, story, n) &&
          (status = DocPictures_SetFormulaBaseline(reader, &rec, run)) != VK_SUCCESS)
        return status;
    } else if (rec.kind == kDocCharObject || textBoxes) {
      ++story->attachments;
      // Header anchors count their positions from the header document's start.
      // (Counts come from the file: summed wide and clamped, never overflowing.)
      auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
      };
      const int64_t headerStart =
          int64_t{std::max(reader->fib.rgLw[kFibCcpText], 0)} + std::max(reader->fib.rgLw[kFibCcpFtn], 0);
      const int32_t headerRange[2] = {clamp(firstCp - headerStart), clamp(firstCp - headerStart + count)};
      status = AttachToExtra(story, n, [&] {
        return mode == 2 ? DocShapes_AttachFloatingObject(reader, &rec, n, mode, headerRange)
                         : DocShapes_AttachFloatingObject(reader, &rec, cp, mode, range);
      });
      if (status != VK_SUCCESS) return status;
      rec.objectPrepared = 1;
      ++story->preparedObjects;
    }
    if (rec.kind != kDocCharHidden && rec.kind != kDocCharField && rec.kind != kDocCharPicture &&
        rec.kind != kDocCharCheckBox && rec.kind != kDocCharDropDown && rec.kind != kDocCharObject && run) {
      const bool grid = current && (current->gridType == 1 || current->gridType == 3);
      if (Doc_IsEastAsian(rec.ch) || (grid && rec.kind == kDocCharText)) {
        if (grid && emBox[0] < 0) {
          int64_t size = run->size;
          if (grid) {
            // The grid pitch: Normal's size plus the character spacing; none or below 1 keeps the run's size.
            const int64_t pitch = reader->normalFontSize + static_cast<int64_t>(current->charSpacing) * 2 / 4096;
            if (pitch > 0 && size > 0) size = (size + pitch - 1) / pitch * pitch;
          }
          EmBox(reader, *run, static_cast<int32_t>(std::min<int64_t>(size, INT16_MAX)), emBox);
        }
        if (!grid) {
          // Ideographs, kana and hangul take the full width and the line
          // metrics of the face that draws them, the run's East Asian font.
          if (!fullWidthMeasured) {
            DocRunRecord eastAsian = *run;
            eastAsian.fontIndex = run->eastAsianFontIndex;
            fullWidth = rec;
            fullWidth.ch = kDocFullWidthSample;
            if ((status = CpsProp_MeasureChar(reader, &fullWidth, &eastAsian, nullptr)) != VK_SUCCESS) return status;
            fullWidthMeasured = true;
          }
          rec.width = fullWidth.width;
          rec.fineWidth = fullWidth.fineWidth;
          rec.height = rec.baseHeight = fullWidth.height;
          rec.lineHeight = rec.baseLineHeight = fullWidth.lineHeight;
          rec.ascentPart = fullWidth.ascentPart;
          rec.descentPart = fullWidth.descentPart;
        } else if (Doc_IsEastAsian(rec.ch) || current->gridType == 1) {
          rec.width = emBox[0];
          rec.fineWidth = 2.56 * emBox[0];
          rec.height = rec.lineHeight = emBox[1];
          rec.ascentPart = emBox[1] * emBox[2];
          rec.descentPart = emBox[1] - rec.ascentPart;
          rec.baseHeight = rec.height;
          rec.baseLineHeight = rec.lineHeight;
        } else if ((status = CpsProp_MeasureChar(reader, &rec, run, &run->fontDesc)) != VK_SUCCESS) {
          return status;
        }
      } else if (rec.smallCap) {
        DocRunRecord reduced = *run;
        reduced.smallCapStretch = 1;
        if ((status = CpsProp_MeasureChar(reader, &rec, &reduced, &reduced.fontDesc)) != VK_SUCCESS) return status;
      } else if ((status = CpsProp_MeasureChar(reader, &rec, run, &run->fontDesc)) != VK_SUCCESS) {
        return status;
      }
      if (run->horizontalScale != 100 && run->horizontalScale != 0) {
        rec.width = rec.width * run->horizontalScale / 100.0;
        rec.fineWidth = rec.fineWidth * run->horizontalScale / 100.0;
      }
      // A bordered run's line stands taller by the border above and below
      // its text, as LibreOffice sets it (the marks stay out of the box).
      if (run->borderExtent > 0 && rec.ch != 0x0D && rec.ch != 0x07) {
        const double edge = run->borderExtent * kDocLayoutDpi / 72.0;
        rec.ascentPart += edge;
        rec.descentPart += edge;
        rec.height += 2 * edge;
        rec.lineHeight += 2 * edge;
        rec.baseHeight += 2 * edge;
        rec.baseLineHeight += 2 * edge;
      }
      if (n > 0) CpsProp_KernPair(reader, &kerning, &story->chars[n - 1], &rec, run, story->runCount - 1);
    }
    if (rec.listParagraph && rec.paragraphStart) {
      ++story->attachments;
      status = AttachToExtra(story, n, [&] { return CpsProp_AttachListLabel(reader, &rec); });
      if (status != VK_SUCCESS) return status;
    }
    rec.run = story->runCount - 1;
    rec.paragraph = story->paraCount - 1;
    if (textBoxes) rec.textBoxChar = 1;
    const uint16_t kept = rec.ch;
    if (kept == 0x13 || kept == 0x14 || kept == 0x15 || kept == 0x1F || kept == 0x200D) fieldMarks = true;
    if (rec.kind == kDocCharPageBreak || rec.kind == kDocCharColumnBreak) hardBreaks = true;
  }
  if (para) para->limit = count;
  if (run) run->limit = count;
  for (int32_t r = 0; r < story->runCount && !fieldMarks; ++r)
    fieldMarks = story->runs[r].hidden || story->runs[r].deleted;
  story->noFieldMarks = fieldMarks ? 0 : 1;
  story->noRowStarts = rowStarts ? 0 : 1;
  story->noHardBreaks = hardBreaks ? 0 : 1;
  if ((!w.closedRows.empty() || !w.nestedRows.empty()) && (status = BuildClosedRows(reader, story, w)) != VK_SUCCESS)
    return status;
  if (chunks && (status = CpsProp_AddChunkLimit(layout, count)) != VK_SUCCESS) return status;
  if ((status = MarkLockedFields(reader, story, count)) != VK_SUCCESS) return status;
  cursor->piece = piece;
  cursor->charsRead += count;
  cursor->bytesRead += bytes;
  return Doc_CallStatusCallback(reader->status);
}
