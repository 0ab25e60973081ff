// Splitting a table row at the page bottom: each overflowing cell keeps its
// whole lines above the limit, and a continuation record at the character
// where the next page resumes carries what is left.
#include <algorithm>
#include <cstring>

#include "DocTable.h"
#include "PendingDocTable.h"

namespace {

constexpr double kTopTolerance = 0.5;  // layout pixels

struct HeightPair {
  double layout = 0, output = 0;
};

struct SplitContext {
  DocPageContext* layout;
  DocStory* story;
  int32_t endChar;
  double pageBottom;
  double outputDivisor;
  double outputResolution;
  int32_t fullSpacing;
  int32_t sameStyleSpacing;
};

// The cell's mark ends its last paragraph.
bool ParagraphEnd(const DocCharRecord& c) {
  return c.kind == kDocCharCellParaMark || c.kind == kDocCharCellMark || (c.kind == kDocCharLineEnd && c.ch == 0x0D);
}

const DocParaRecord* SplitParagraph(const DocStory* story, int32_t index) {
  if (!story->paras || index < 0 || index >= story->paraCount) return nullptr;
  return &story->paras[index];
}

// Contextual spacing drops the space between paragraphs of one style.
bool SplitSuppressed(const SplitContext& s, const DocParaRecord* p, const DocParaRecord* previous) {
  return p && previous && p->contextualSpacing && !s.sameStyleSpacing && previous->style == p->style;
}

// Space before a paragraph start in twips, by the document's spacing rule.
double SpaceBefore(const SplitContext& s, const DocCharRecord& c, bool walkFirst, bool continued) {
  const DocParaRecord* p = SplitParagraph(s.story, c.paragraph);
  if (!p) return 0;
  const DocParaRecord* previous = SplitParagraph(s.story, c.paragraph - 1);
  if (c.paragraph == 0 || walkFirst) return continued ? 0 : p->spaceBefore;
  if (SplitSuppressed(s, p, previous)) return 0;
  if (s.fullSpacing) return p->spaceBefore;
  const double gap = p->spaceBefore - (previous ? previous->spaceAfter : 0);
  return gap > 0 && c.spaceBeforeSuppressed != 1 ? gap : 0;
}

// A cell's last paragraph keeps its space after as the cell's height does
// (an automatic one is dropped there).
double SpaceAfter(const SplitContext& s, const DocCharRecord& c) {
  if (!ParagraphEnd(c)) return 0;
  const DocParaRecord* p = SplitParagraph(s.story, c.paragraph);
  if (!p || (c.kind == kDocCharCellMark && p->spaceAfterAuto) ||
      SplitSuppressed(s, p, SplitParagraph(s.story, c.paragraph - 1)))
    return 0;
  return p->spaceAfter;
}

HeightPair LineHeights(const SplitContext& s, int32_t index) {
  HeightPair h;
  // A gridded section's lines snap as the row's measured height does.
  h.layout = CpsProp_LineHeight(s.story, index, 1, nullptr, kDocLayoutDpi, s.layout->section, 1);
  h.output = CpsProp_LineHeight(s.story, index, 0, nullptr, s.outputResolution, s.layout->section, 1);
  return h;
}

DocTableRow* SplitRecord(DocStory* story, int32_t index, int32_t level) {
  if (index < 0 || index >= story->charCount || level < 1) return nullptr;
  DocCharRecord& c = story->chars[index];
  if (!c.rowLayouts || level > c.rowLayoutCount) return nullptr;
  return &c.rowLayouts[level - 1];
}

// The record array of the character grown to at least level records.
int32_t GrowRecords(DocCharRecord* c, int32_t level) {
  if (c->rowLayouts && c->rowLayoutCount >= level) return VK_SUCCESS;
  const size_t have = c->rowLayouts ? static_cast<size_t>(c->rowLayoutCount) : 0;
  const size_t bytes = static_cast<size_t>(level) * sizeof(DocTableRow);
  void* grown = c->rowLayouts ? V_LocalReallocInit(c->rowLayouts, have * sizeof(DocTableRow), bytes, __LINE__, __FILE__)
                              : V_LocalAllocInit(1, bytes, __LINE__, __FILE__);
  if (!grown) return Doc_ReportAllocationFailure(bytes);
  c->rowLayouts = static_cast<DocTableRow*>(grown);
  c->rowLayoutCount = level;
  return VK_SUCCESS;
}

// Plants the continuation record *work at the character at (its row's
// nesting level level), which a row starts at from now on. The record takes
// work's cells; one planted there by an earlier pagination lets its own go.
int32_t PlantContinuation(DocStory* story, int32_t at, uint8_t level, DocTableRow* work) {
  DocCharRecord* next = &story->chars[at];
  const bool attached = next->rowLayouts != nullptr;
  const int32_t grown = GrowRecords(next, level);
  if (grown != VK_SUCCESS) return grown;
  if (!attached) ++story->attachments;  // freed with the story
  if (next->tableDepth > 1 && next->tableDepth == level)
    next->nestedRowStart = 1;
  else
    next->rowStart = 1;
  DocTableRow* planted = &next->rowLayouts[level - 1];
  DocTableRow_FreeCells(planted);
  std::memcpy(planted, work, sizeof *work);
  work->cells.overflow = nullptr;
  work->cells.overflowCount = 0;
  return VK_SUCCESS;
}

int32_t SplitRow(const SplitContext& s, int32_t rowChar, uint8_t level, double curY, bool atTop);

struct CellWalk {
  HeightPair fitted;
  HeightPair restLead;  // the lead of the first line left for the next page
  int32_t lastFitting;
  bool somethingFitted = false;
  bool stoppedEarly = false;
};

// A line's lead over the line before, as the cell draws it.
HeightPair LeadHeights(const SplitContext& s, int32_t first, int32_t last) {
  const double lead = CpsProp_LineLead(s.story, first, last, s.layout->section, -1, -1);
  return HeightPair{lead, lead * s.outputResolution / kDocLayoutDpi};
}

// The lead of the line starting at first, none when the cell (or a nested
// row) comes first.
HeightPair NextLineLead(const SplitContext& s, int32_t first, int32_t limit) {
  for (int32_t c = first; c < limit; ++c) {
    const DocCharRecord& ch = s.story->chars[c];
    if (ch.kind == kDocCharCellMark || ch.kind == kDocCharInnerCellEnd || ch.nestedRowStart) return HeightPair{};
    if (ch.lineEnd) return LeadHeights(s, first, c);
  }
  return HeightPair{};
}

// Walks the cell's lines from first while they fit below pageBottom.
int32_t WalkCell(const SplitContext& s, const DocTableCell& cell, uint8_t level, double curY, bool atTop,
                 CellWalk* w) {
  DocCharRecord* chars = s.story->chars;
  const int32_t first = cell.firstChar;
  const int32_t limit = std::min(std::min(s.endChar, cell.endChar), s.story->charCount);
  w->lastFitting = first;
  HeightPair line = LineHeights(s, first);
  int32_t lineStart = first;
  for (int32_t c = first; c < limit; ++c) {
    const DocCharRecord& ch = chars[c];
    const bool nestedEnd = ch.kind == kDocCharInnerCellEnd && !ch.nestedRowStart;
    if (nestedEnd) continue;
    if (ch.kind != kDocCharCellMark) {
      if (ch.height >= line.layout) line = LineHeights(s, c);
      if (ch.paragraphStart || c == first) {
        const double twips = SpaceBefore(s, ch, c == first, cell.continued != 0);
        w->fitted.layout += twips / kDocTwipsPerPixel;
        w->fitted.output += twips / s.outputDivisor;
      }
      if (level < 255 && level < ch.tableDepth && level < ch.rowLayoutCount && ch.nestedRowStart && ch.rowLayouts) {
        DocTableRow* nested = &ch.rowLayouts[level];
        if (curY + w->fitted.layout + nested->computedHeight > s.pageBottom) {
          const bool nestedAtTop = atTop && !w->somethingFitted;
          const int32_t r = SplitRow(s, c, static_cast<uint8_t>(level + 1), curY + w->fitted.layout, nestedAtTop);
          if (r < 0) return r;
          nested = &ch.rowLayouts[level];  // the split may have grown (moved) the records
          w->lastFitting = r;
          if (r > c) {
            w->fitted.layout += nested->computedHeight;
            w->fitted.output += nested->computedHeightFine;
            w->somethingFitted = true;
          }
          w->stoppedEarly = true;
          return VK_SUCCESS;
        }
        w->fitted.layout += nested->computedHeight;
        w->fitted.output += nested->computedHeightFine;
        w->somethingFitted = true;
        // A last character behind the start would walk backwards: step on.
        const int32_t after = nested->lastChar > c ? std::min(nested->lastChar, limit - 1) : c;
        w->lastFitting = after;
        c = after;
        line = HeightPair{};
        lineStart = c + 1;
        continue;
      }
    }
    if (!ch.lineEnd) continue;
    // The line's lead over the line before, as the cell draws it: none for
    // the first line of a cell continued from the page before.
    const HeightPair lead = lineStart == first && cell.continued ? HeightPair{} : LeadHeights(s, lineStart, c);
    lineStart = c + 1;
    line.layout += lead.layout;
    line.output += lead.output;
    const double after = SpaceAfter(s, ch);
    const bool fits = curY + w->fitted.layout + line.layout + after / kDocTwipsPerPixel <= s.pageBottom;
    // At the page body's top the first line stays even when taller than the
    // page: moving it would leave it for a page that is no taller.
    if (!fits && !(atTop && !w->somethingFitted)) {
      w->stoppedEarly = true;
      w->restLead = lead;
      return VK_SUCCESS;
    }
    w->fitted.layout += line.layout + after / kDocTwipsPerPixel;
    w->fitted.output += line.output + after / s.outputDivisor;
    w->lastFitting = c;
    w->somethingFitted = true;
    line = HeightPair{};
    if (!fits) {
      // The oversized line stays; the line after it opens the next page.
      w->stoppedEarly = true;
      w->restLead = NextLineLead(s, c + 1, limit);
      return VK_SUCCESS;
    }
  }
  return VK_SUCCESS;
}

// Memory for the working copy and the backup: both too large for the stack
// of a walk that nests once per table level.
struct RowCopies {
  DocTableRow* work = nullptr;
  DocTableRow* backup = nullptr;
  ~RowCopies() {
    if (!work) return;
    DocTableRow_FreeCells(work);
    DocTableRow_FreeCells(backup);
    V_LocalFree(work, __LINE__, __FILE__);
  }
};

int32_t SplitRow(const SplitContext& s, int32_t rowChar, uint8_t level, double curY, bool atTop) {
  DocTableRow* row = SplitRecord(s.story, rowChar, level);
  if (!row) return s.endChar;
  RowCopies copies;
  const size_t bytes = 2 * sizeof(DocTableRow);
  copies.work = static_cast<DocTableRow*>(V_LocalAllocInit(1, bytes, __LINE__, __FILE__));
  if (!copies.work) return Doc_ReportAllocationFailure(bytes);
  copies.backup = copies.work + 1;
  DocTableRow& work = *copies.work;
  int32_t copied = DocTableRow_Copy(&work, row);
  if (copied == VK_SUCCESS) copied = DocTableRow_Copy(copies.backup, row);
  if (copied != VK_SUCCESS) return copied;

  const HeightPair old{row->computedHeight, row->computedHeightFine};
  const int32_t cellCount = DocTableRow_CellCount(row);
  const int32_t oldFirstCell = row->firstCellToDraw;
  HeightPair largestRemainder, largestFitted, largestKept;
  int32_t lastFitting = rowChar;
  bool split = false;
  bool movesWhole = cellCount == 0;
  int32_t covered = 0;

  for (int32_t i = 0; i < cellCount && !movesWhole; ++i) {
    DocTableCell* cell = &row->cells[i];
    DocTableCell& rest = work.cells[i];
    // Cells holding only their mark, and ranges outside the story or before
    // the row's start (the pagination must move forwards), are not split;
    // a continuation's cells resume where the page before left them, before
    // the record's own character.
    if ((cell->firstChar < rowChar && !cell->continued) || cell->firstChar < 0 || cell->endChar > s.story->charCount ||
        cell->firstChar >= cell->endChar - 1)
      continue;
    // Cells follow one another; one that overlaps an earlier cell would walk
    // the same text (and its nested rows) again.
    if (cell->firstChar < covered) continue;
    covered = cell->endChar;
    if (cell->contentHeight <= s.pageBottom - curY) {
      rest.firstChar = cell->endChar;
      continue;
    }
    CellWalk walk;
    const int32_t status = WalkCell(s, *cell, level, curY, atTop, &walk);
    // A nested row split in the walk may grow this character's records,
    // moving the row (and its inline cells) elsewhere.
    row = SplitRecord(s.story, rowChar, level);
    if (!row) return VK_ERR_NULL_POINTER;
    cell = &row->cells[i];
    if (status < 0) {
      DocTableRow_Copy(row, copies.backup);
      return status;
    }
    lastFitting = std::max(lastFitting, walk.lastFitting);
    const int32_t cellEnd = cell->endChar;
    if (level == 1 && walk.stoppedEarly && !walk.somethingFitted) {
      movesWhole = true;
      break;
    }
    // The kept part ends after its last line's last character (an oversized
    // line may end at a visible one).
    cell->endChar = walk.somethingFitted ? walk.lastFitting + 1 : walk.lastFitting;
    cell->contentHeight = walk.fitted.layout;
    cell->contentHeightFine = walk.fitted.output;
    rest.firstChar = cell->endChar;
    // The continued part opens on its next page without the lead its first
    // line took below the kept lines.
    rest.contentHeight -= walk.fitted.layout + walk.restLead.layout;
    rest.contentHeightFine -= walk.fitted.output + walk.restLead.output;
    rest.continued = 1;
    rest.continuationTop = curY + walk.fitted.layout;
    // A cell whose lines all fit, only its space after running over, leaves
    // nothing to continue.
    if (walk.somethingFitted && rest.firstChar < cellEnd) split = true;
    if (walk.fitted.layout > 0 && rest.contentHeight > largestRemainder.layout)
      largestRemainder = HeightPair{rest.contentHeight, rest.contentHeightFine};
    if (walk.fitted.layout > largestFitted.layout) {
      largestFitted = walk.fitted;
      // The kept lines with the lead the continuation's first line gives up.
      largestKept = HeightPair{walk.fitted.layout + walk.restLead.layout, walk.fitted.output + walk.restLead.output};
    }
  }

  // The continuation starts after the last line kept in any cell, and never
  // at or before the row's own character.
  const int32_t resume = std::max(lastFitting, rowChar) + 1;
  const int32_t rowLast = std::max(row->lastChar, rowChar);
  if (split && !movesWhole && resume < s.story->charCount && resume <= rowLast) {
    DocTable_PropagateMergedHeights(s.story, &work, level);
    int32_t firstCell = oldFirstCell;
    for (int32_t i = 0; i < cellCount; ++i)
      if (work.cells[i].contentHeight > 0) {
        firstCell = i;
        break;
      }
    // Both the kept lines and the continuation keep the row's cell margins and spacing above and below.
    const double extra = (static_cast<double>(row->cellMargins[1]) + row->cellMargins[3] + row->cellSpacing[1] +
                          row->cellSpacing[3]) / kDocTwipsPerPixel;
    const HeightPair content{old.layout - extra, old.output - extra};
    row->computedHeight = largestFitted.layout + extra;
    row->computedHeightFine = largestFitted.output + extra;
    if (content.layout - largestKept.layout >= largestRemainder.layout) {
      work.computedHeight = content.layout - largestKept.layout + extra;
      work.computedHeightFine = content.output - largestKept.output + extra;
    } else {
      work.computedHeight = largestRemainder.layout + extra;
      work.computedHeightFine = largestRemainder.output + extra;
    }
    work.firstChar = resume;
    work.cellCount = cellCount;
    work.firstCellToDraw = firstCell;
    const int32_t planted = PlantContinuation(s.story, resume, level, &work);
    if (planted != VK_SUCCESS) {
      DocTableRow_Copy(row, copies.backup);
      return planted;
    }
    return resume - 1;
  }

  // Nothing split: the row stays as it was and moves on whole.
  DocTableRow_Copy(row, copies.backup);
  if (!row->firstRow && row->previousRow > 0 && row->previousRow < rowChar)
    DocTable_PropagateMergedHeightsIf(s.story, SplitRecord(s.story, row->previousRow, level), level);
  if (lastFitting == rowChar && rowChar + 1 < s.story->charCount) {
    DocCharRecord& next = s.story->chars[rowChar + 1];
    if (next.tableDepth > 1 && next.tableDepth == level) {
      next.nestedRowStart = 1;
      return rowChar;
    }
  }
  // A top-level row that starts the page body would move to a page no
  // taller, for ever: it stays here whole and is clipped at the limit.
  if (level == 1 && atTop) {
    const int32_t last = std::min(std::max(row->lastChar, rowChar), s.endChar - 1);
    return std::max(last, rowChar);
  }
  return rowChar - 1;
}

SplitContext MakeContext(DocPageContext* layout, DocStory* story, int32_t endChar, double pageBottom) {
  SplitContext s{};
  s.layout = layout;
  s.story = story;
  s.endChar = endChar < story->charCount ? endChar : story->charCount;
  s.pageBottom = pageBottom;
  s.outputDivisor = layout->twipsPerPixel > 0 ? layout->twipsPerPixel : kDocTwipsPerPixel;
  s.outputResolution = layout->outputResolution > 0 ? layout->outputResolution : 1440.0 / s.outputDivisor;
  if (layout->layout) {
    s.fullSpacing = layout->layout->fullSpacing;
    s.sameStyleSpacing = layout->layout->contextualOverride;
  }
  return s;
}

}  // namespace

int32_t DocTable_LayoutRows(DocPageContext* layout, DocStory* story, int32_t rowChar, int32_t endChar, uint8_t level,
                            double pageBottom, double curY) {
  if (!layout || !story || !story->chars) return VK_ERR_NULL_POINTER;
  if (rowChar < 0 || rowChar >= story->charCount || level < 1) return endChar;
  const SplitContext s = MakeContext(layout, story, endChar, pageBottom);
  if (!SplitRecord(story, rowChar, level)) return endChar;
  return SplitRow(s, rowChar, level, curY, curY <= layout->topLimit + kTopTolerance);
}

int32_t DocTable_FitMergeLines(DocPageContext* layout, DocStory* story, int32_t first, int32_t end, bool continued,
                               double room, double* height, bool atTop) {
  if (height) *height = 0;
  if (!layout || !story || !story->chars || first < 0 || end > story->charCount || first >= end) return end;
  for (int32_t c = first; c < end; ++c)
    if (story->chars[c].nestedRowStart || story->chars[c].tableDepth > 1) return end;
  const SplitContext s = MakeContext(layout, story, end, room);
  DocTableCell cell{};
  cell.firstChar = first;
  cell.endChar = end;
  cell.continued = continued ? 1 : 0;
  CellWalk walk;
  const int32_t status = WalkCell(s, cell, 1, 0, atTop, &walk);
  if (height && status >= 0) *height = walk.fitted.layout;
  if (status < 0 || !walk.stoppedEarly) return end;
  return walk.somethingFitted ? std::min(walk.lastFitting + 1, end) : first;
}

int32_t DocTable_SplitRowAtMerge(DocStory* story, int32_t rowChar, double room) {
  if (!story || !story->chars || rowChar < 0 || rowChar >= story->charCount) return VK_ERR_NULL_POINTER;
  DocTableRow* row = SplitRecord(story, rowChar, 1);
  if (!row) return rowChar - 1;
  const int32_t last = row->lastChar;
  const int32_t cellCount = DocTableRow_CellCount(row);
  if (last <= rowChar || last >= story->charCount || cellCount <= 0 || !(room > 0) ||
      !(room < row->computedHeight) || !(room < row->computedHeightFine))
    return rowChar - 1;
  RowCopies copies;
  copies.work = static_cast<DocTableRow*>(V_LocalAllocInit(1, 2 * sizeof(DocTableRow), __LINE__, __FILE__));
  if (!copies.work) return Doc_ReportAllocationFailure(2 * sizeof(DocTableRow));
  copies.backup = copies.work + 1;
  DocTableRow& work = *copies.work;
  const int32_t copied = DocTableRow_Copy(&work, row);
  if (copied != VK_SUCCESS) return copied;
  // The continuation holds none of the cells' text: it all stays here.
  for (int32_t i = 0; i < cellCount; ++i) {
    DocTableCell& c = work.cells[i];
    c.firstChar = c.endChar;
    c.contentHeight = c.contentHeightFine = 0;
    c.continued = 1;
  }
  work.computedHeight = row->computedHeight - room;
  work.computedHeightFine = row->computedHeightFine - room;
  work.firstChar = last;
  work.cellCount = cellCount;
  work.firstCellToDraw = 0;
  const int32_t planted = PlantContinuation(story, last, 1, &work);
  if (planted != VK_SUCCESS) return planted;
  row = SplitRecord(story, rowChar, 1);  // unmoved: only the last character's records grew
  row->computedHeight = row->computedHeightFine = room;
  // The split that found the row moving whole closed the merges of the row
  // above at its foot (their bottom border drawn there): they run on into
  // this row on this page.
  DocTableRow* up = row->firstRow || row->previousRow < 0 || row->previousRow >= rowChar
                        ? nullptr
                        : SplitRecord(story, row->previousRow, 1);
  for (int32_t i = 0; up && i < cellCount && i < DocTableRow_CellCount(up); ++i) {
    const int32_t merge = row->cells[i].verticalMerge;
    if (merge == kDocMergeEnds || merge == kDocMergeContinues) up->cells[i].mergeDone = 0;
  }
  return last - 1;
}
