// Table cells and row heights: cell ends, cell text widths, the at-least,
// exact and automatic height rules, and vertically merged cells.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include "CpsPropLayout.h"
#include "DocTable.h"
#include "Read.h"
#include "vkfil.h"

// The kept form of a row summary: only the row's own cells. A deque: rows
// are appended one at a time and never move, so a long table costs no
// re-copying of the rows before it.
// The first cells in place and the rest in a vector: a table of a few cells
// a row asks for no memory per row. An index past the cells reads a zeroed
// spare.
template <class T, size_t N>
struct SmallCells {
  T inPlace[N] = {};
  std::vector<T> more;
  size_t count = 0;
  // Resets all in-place slots, also those past n, and sends the rest to the vector: with N of 8
  // and n of 10, more holds 2. Earlier contents are lost.
  void assign(size_t n, const T& value) {
    count = n;
    for (size_t i = 0; i < N; ++i) inPlace[i] = value;
    more.assign(n > N ? n - N : 0, value);
  }
  T& operator[](size_t i) {
    if (i < N) return inPlace[i];
    if (i < count) return more[i - N];
    // The spare is zeroed on each use, so a value written through it is not seen by the next read.
    // References handed out for two such indexes on one thread are the same object.
    thread_local T spare;
    spare = T{};
    return spare;
  }
  const T& operator[](size_t i) const { return const_cast<SmallCells&>(*this)[i]; }
};

// One row as the height pass sees it. height and content hold pairs, the plain value and the fine
// one. content starts as the cell's measured height, but ComputeRow replaces it with the remainder
// for a cell that ends a vertical merge.
struct CompactRow {
  int32_t firstChar = 0;
  double height[2] = {0, 0};
  int32_t cellCount = 0;
  SmallCells<std::array<double, 2>, kDocInlineRowCells> content;
  // merge is 0 for an unmerged cell, 3 for the start of a vertical merge, 1 for its end so far and
  // 2 for a cell between the two. boundary identifies the cell's column, so cells of rows with
  // different cell counts can be matched.
  SmallCells<int32_t, kDocInlineRowCells> merge, boundary;
};
using Summaries = std::deque<CompactRow>;

// Rows of the last call, top to bottom, kept on the reader. They can be extended only for the same
// story and level; a null story marks them as not reusable.
struct DocRowCache {
  const DocStory* story = nullptr;
  int32_t level = 0;
  Summaries rows;
};

namespace {

// Text flow sits in bits 2 to 4 and the merge state in bits 5 and 6. Flags of 0x64, for example,
// give flow 1, which is vertical, and merge 3, a merge start.
int32_t FlowOf(uint16_t flags) { return (flags >> 2) & 7; }
int32_t MergeOf(uint16_t flags) { return (flags >> 5) & 3; }
bool Vertical(uint16_t flags) { return FlowOf(flags) == 1 || FlowOf(flags) == 3; }

// Levels count from 1, and a row's layouts hang on its first character, so a position inside the
// row finds nothing. Callers take null as "no layout" and skip the row.
DocTableRowLayout* LayoutOf(const DocStory* story, int32_t first, int32_t level) {
  if (!story || first < 0 || first >= story->charCount || level < 1) return nullptr;
  const DocCharRecord& c = story->chars[first];
  if (!c.rowLayouts || c.rowLayoutCount < level) return nullptr;
  return &c.rowLayouts[level - 1];
}

bool StartsRow(const DocCharRecord& c, int32_t level) {
  return level <= 1 ? c.rowStart != 0 : c.nestedRowStart != 0 && c.rowLayoutCount >= level;
}

// Nearest row start at or before the position; -1 when none.
int32_t RowStartAtOrBefore(const DocStory* story, int32_t pos, int32_t level) {
  if (pos >= story->charCount) pos = story->charCount - 1;
  for (; pos >= 0; --pos)
    if (StartsRow(story->chars[pos], level)) return pos;
  return -1;
}

// Without a layout the summary stays at zero cells, which later steps pass over without special
// handling.
void FillSummary(const DocStory* story, int32_t first, int32_t level, CompactRow* s) {
  *s = CompactRow{};
  s->firstChar = first;
  const DocTableRowLayout* row = LayoutOf(story, first, level);
  if (!row) return;
  const int32_t n = DocTableRow_CellCount(row);
  s->cellCount = n;
  s->content.assign(static_cast<size_t>(n), {0.0, 0.0});
  s->merge.assign(static_cast<size_t>(n), 0);
  s->boundary.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const DocTableCellLayout& cell = row->cells[i];
    // Content of a cell with vertical text stays 0, so it does not push the row's height up.
    if (!Vertical(cell.flags)) {
      s->content[i][0] = cell.contentHeight;
      s->content[i][1] = cell.contentHeightFine;
    }
    const int32_t m = MergeOf(cell.flags);
    // A raw state of 2 becomes 0 here. State 2 in a summary comes from MarkMiddle alone, once the
    // rows on both sides are known.
    s->merge[i] = m == 3 ? 3 : m == 1 ? 1 : 0;
    s->boundary[i] = row->cells[i].columnLeft.firstBoundary;
  }
}

// The cell of row s that matches the boundary, preferring position i.
int32_t MatchCell(const CompactRow& s, int32_t i, int32_t boundary) {
  if (i < s.cellCount && s.boundary[i] == boundary) return i;
  for (int32_t k = 0; k < s.cellCount; ++k)
    if (s.boundary[k] == boundary) return k;
  return -1;
}

// Turns a merge end into a middle cell once the row below carries the merge on: states 3, 1, 1
// down a column become 3, 2, 1. The first and last rows lack a neighbour and are left alone.
void MarkMiddle(Summaries& rows, size_t r) {
  if (r < 1 || r + 1 >= rows.size()) return;
  CompactRow& cur = rows[r];
  for (int32_t i = 0; i < cur.cellCount; ++i) {
    const int32_t below = MatchCell(rows[r + 1], i, cur.boundary[i]);
    if (below < 0) continue;
    const int32_t above = MatchCell(rows[r - 1], i, cur.boundary[i]);
    if (above >= 0 && rows[r - 1].merge[above] != 0 && rows[r + 1].merge[below] == 1 && cur.merge[i] != 3)
      cur.merge[i] = 2;
  }
}

// The sign of specifiedHeight picks the rule. With content 30 and margins of 2: a stated 40 gives
// 40, a stated 20 gives 32 (at least), 0 gives 32 (automatic), and -25 gives 25 (exact). If the
// layout is missing, out is not written, so callers set it beforehand.
void ApplyRule(const DocCharRecord* rowFirst, double c0, double c1, double* out, int32_t level) {
  if (!rowFirst || !out || !rowFirst->rowLayouts || level < 1 || rowFirst->rowLayoutCount < level) return;
  const DocTableRowLayout& row = rowFirst->rowLayouts[level - 1];
  const double v0 = row.specifiedHeight, v1 = row.specifiedHeight2;
  // A stated height holds the cells' top and bottom margins and spacing:
  // the content grows by them, an exact or at-least height does not.
  const double extra = (static_cast<double>(row.cellMargins[1]) + row.cellMargins[3]) / kDocTwipsPerPixel +
                       (static_cast<double>(row.cellSpacing[1]) + row.cellSpacing[3]) / kDocTwipsPerPixel;
  if (v0 > 0) {
    out[0] = std::fmax(c0 + extra, v0);
    // The sign of the first value alone decides the rule, so the second is used by its size only.
    out[1] = std::fmax(c1 + extra, std::fabs(v1));
  } else if (v0 == 0) {
    out[0] = c0 + extra;
    out[1] = c1 + extra;
  } else {
    out[0] = std::fabs(v0);
    out[1] = std::fabs(v1);
  }
}

// What is left of a merged cell's content for row r once the rows above have taken their share.
// With content 100 at the start and rows of 30 and 40 above, 30 is left. It may be negative when
// those rows already hold more than enough. Their heights must be final before this runs.
template <class Rows>
void Remainder(const Rows& rows, int32_t r, int32_t b, double* out) {
  if (r < 1 || rows[r].merge[b] == 3) {
    out[0] = rows[r].content[b][0];
    out[1] = rows[r].content[b][1];
    return;
  }
  // If no start is found above, the count begins at the first row held.
  int32_t start = 0;
  for (int32_t k = r - 1; k >= 0; --k)
    if (b < rows[k].cellCount && rows[k].merge[b] == 3) {
      start = k;
      break;
    }
  out[0] = rows[start].content[b][0];
  out[1] = rows[start].content[b][1];
  for (int32_t k = start; k < r; ++k) {
    out[0] -= rows[k].height[0];
    out[1] -= rows[k].height[1];
  }
}

// Takes the tallest cell, then the remainders of merges ending here, then the height rule, and
// stores the result both in the summary and in the row's layout. Rows above must be done already,
// as Remainder subtracts their heights.
void ComputeRow(const DocReader* reader, const DocStory* story, Summaries& rows, size_t r,
                int32_t level) {
  CompactRow& s = rows[r];
  s.height[0] = s.height[1] = 0;
  bool any = false;
  for (int32_t i = 0; i < s.cellCount; ++i) {
    // Starting and middle cells don't count: their content may run on into the rows below, and the
    // row that ends the merge makes up what is missing.
    if (s.merge[i] != 0 && s.merge[i] != 1) continue;
    // Both heights come from the same cell: the plain value decides and the fine one follows it,
    // rather than each having its own maximum.
    if (!any || s.content[i][0] > s.height[0]) {
      s.height[0] = s.content[i][0];
      s.height[1] = s.content[i][1];
      any = true;
    }
  }
  for (int32_t i = 0; i < s.cellCount; ++i) {
    if (s.merge[i] != 1) continue;
    double pair[2];
    Remainder(rows, static_cast<int32_t>(r), i, pair);
    s.content[i][0] = pair[0];
    s.content[i][1] = pair[1];
    // A remainder only raises the height; a negative one, where the merge already fits, changes
    // nothing.
    if (pair[0] > s.height[0]) {
      s.height[0] = pair[0];
      s.height[1] = pair[1];
    }
  }
  if (s.firstChar < 0 || s.firstChar >= story->charCount) return;
  double out[2] = {s.height[0], s.height[1]};
  ApplyRule(&story->chars[s.firstChar], s.height[0], s.height[1], out, level);
  s.height[0] = out[0];
  s.height[1] = out[1];
  if (DocTableRowLayout* row = LayoutOf(story, s.firstChar, level)) {
    row->computedHeight = out[0];
    row->computedHeightFine = out[1];
  }
}

// The height a row takes up in a merge, by the same sign rule as ApplyRule but from the stored
// result, so ComputeRow must have run for the row.
double RowExtent(const DocTableRowLayout* row) {
  if (!row) return 0;
  if (row->specifiedHeight > 0) return std::fmax(row->specifiedHeight, row->computedHeightFine);
  if (row->specifiedHeight < 0) return -row->specifiedHeight;
  return row->computedHeightFine;
}

// Treats the last row as the end of its merges for now: the heights from it up to the starting row
// are summed and stored in the starting cell. Extents of 30, 40 and 25 give a mergedHeight of 95.
// Each added row repeats this, so the sum grows with the merge. rows must not be empty.
void StoreLastRowMerges(const DocStory* story, const Summaries& rows, int32_t level) {
  const size_t last = rows.size() - 1;
  DocTableRowLayout* row = LayoutOf(story, rows[last].firstChar, level);
  if (!row) return;
  const int32_t n = DocTableRow_CellCount(row);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t state = j < rows[last].cellCount ? rows[last].merge[j] : 0;
    row->cells[j].verticalMerge = state;
    if (state != 1) continue;
    double sum = 0;
    // Counts from last down to 0; the test before the decrement keeps the unsigned index from
    // wrapping.
    for (size_t r = last + 1; r-- > 0;) {
      DocTableRowLayout* up = LayoutOf(story, rows[r].firstChar, level);
      sum += RowExtent(up);
      if (j < rows[r].cellCount && rows[r].merge[j] == 3) {
        if (up) {
          up->cells[j].mergedHeight = sum;
          if (Vertical(up->cells[j].flags)) up->verticalMergedText = 1;
        }
        break;
      }
    }
  }
}

// A row stored as ending a vertical merge continues it once the row below
// carries the merge on: its record learns the middle state.
void StoreMiddleMerges(const DocStory* story, const Summaries& rows, size_t from, int32_t level) {
  // Stops before the last row, which has nothing below it and so can't be a middle.
  for (size_t r = from; r + 1 < rows.size(); ++r) {
    DocTableRowLayout* row = LayoutOf(story, rows[r].firstChar, level);
    if (!row) continue;
    const int32_t n = std::min(DocTableRow_CellCount(row), rows[r].cellCount);
    for (int32_t j = 0; j < n; ++j)
      if (rows[r].merge[j] == 2) row->cells[j].verticalMerge = 2;
  }
}

// The row's top and bottom borders: the thickest of those its cells are
// drawn with (types 1 to 254), so the row makes room for them.
void MergeRowBorders(DocTableRowLayout* row) {
  // Cleared first, because a row is visited again when the next one is added and the widths below
  // only ever grow.
  row->topBorderWidth = row->bottomBorderWidth = 0;
  row->topBorderSet = row->bottomBorderSet = 0;
  row->topBorder = row->bottomBorder = DocBorderRecord{};
  const int32_t n = DocTableRow_CellCount(row);
  for (int32_t j = 0; j < n; ++j) {
    DocBorderRecord sides[4] = {};  // top, left, bottom, right
    DocTable_ResolveCellBorders(row, sides, j, j == n - 1 ? 1 : 0);
    const auto take = [](const DocBorderRecord& side, DocBorderRecord* border, double* width, uint8_t* set) {
      // The comparison is strict, so of equally thick borders the first cell's is kept, and a
      // width that is not a number fails it. The stored width is capped at 100 while the border
      // record is copied as it is.
      if (side.style < 1 || side.style > 254 || !(side.pixels > *width) || !std::isfinite(side.pixels)) return;
      *border = side;
      *width = std::fmin(side.pixels, 100.0);
      *set = 1;
    };
    take(sides[0], &row->topBorder, &row->topBorderWidth, &row->topBorderSet);
    take(sides[2], &row->bottomBorder, &row->bottomBorderWidth, &row->bottomBorderSet);
  }
}

// Starts one row early when the table was extended, so the former last row loses its lastRow flag.
// previousRow is not written for the first row held.
void SetRowFlags(const DocStory* story, const Summaries& rows, size_t from, int32_t level) {
  for (size_t r = from; r < rows.size(); ++r) {
    DocTableRowLayout* row = LayoutOf(story, rows[r].firstChar, level);
    if (!row) continue;
    row->firstRow = r == 0 ? 1 : 0;
    row->lastRow = r + 1 == rows.size() ? 1 : 0;
    if (r > 0) row->previousRow = rows[r - 1].firstChar;
    MergeRowBorders(row);
  }
}

}  // namespace

// Fills out with the position just after each cell mark of the given kind and depth, then zeros.
// Marks at 4 and 9 give 5 and 10. out must have room for 64 entries, and without a mark its first
// entry stays at limit.
int32_t CpsProp_CollectCellEnds(const DocStory* story, int32_t first, int32_t limit, int32_t* out, int32_t kind,
                                int32_t depth) {
  if (!out) return 1;
  for (int i = 0; i < 64; ++i) out[i] = 0;
  out[0] = limit;
  if (!story || !story->chars) return 1;
  // Depth 0 counts as 1, for the request and for the characters alike, so text with no stated
  // depth matches the outer table.
  const int32_t want = depth == 0 ? 1 : depth;
  int32_t stored = 0, i = first < 0 ? 0 : first;
  const int32_t end = limit < story->charCount ? limit : story->charCount;
  for (; i < end && stored < kDocMaxRowCells; ++i) {
    const DocCharRecord& c = story->chars[i];
    const int32_t d = c.tableDepth == 0 ? 1 : c.tableDepth;
    if (c.kind == kind && d == want) out[stored++] = i + 1;
  }
  if (i < first) i = first;
  // A mark standing right where the scan stopped still closes the last cell: with limit 9 and a
  // mark at 9, the final entry is 10.
  if (stored < kDocMaxRowCells && i >= 0 && i < story->charCount && story->chars[i].kind == kind)
    out[stored] = i + 1;
  return 1;
}

double CpsProp_WidthInsideIndents(const DocParaRecord* para, double width) {
  return para ? width - para->leftIndent - para->rightIndent : width;
}

// The length a line of text may take in the cell, inside the paragraph's indents. Layout values
// are in twips, and the division at the end turns the result into the reader's units, the fine
// ones when there is no reader.
double CpsProp_CellTextWidth(const DocReader* reader, const DocStory* story, const DocTableRowLayout* row,
                             int32_t paragraph, int32_t cell, double mergedHeight) {
  if (!row || cell < 0 || cell >= kDocMaxRowCells) return 0;
  const DocParaRecord* para =
      story && story->paras && paragraph >= 0 && paragraph < story->paraCount ? &story->paras[paragraph] : nullptr;
  const DocTableCellLayout& c = row->cells[cell];
  double width = CpsProp_WidthInsideIndents(para, c.textWidth);
  // Vertical lines run along the row's height, so that replaces the cell width: first the merged
  // height, unless it is -1 for unknown, then the stated row height, then turnedLength. If none
  // applies, the text width stands.
  if (Vertical(c.flags)) {
    if (MergeOf(c.flags) == 3 && mergedHeight != -1)
      width = CpsProp_WidthInsideIndents(para, mergedHeight * kDocTwipsPerPixel);
    else if (row->specifiedHeight != 0)
      width = CpsProp_WidthInsideIndents(para, std::fabs(row->specifiedHeight * kDocTwipsPerPixel));
    else if (c.turnedLength > 0)
      width = CpsProp_WidthInsideIndents(para, c.turnedLength);
  }
  const bool fine = !reader || reader->units.unitMode == kDocFineUnitMode;
  return width / (fine ? kDocTwipsPerFineUnit : kDocTwipsPerPixel);
}

void CpsProp_ApplyRowHeightRule(const DocReader*, const DocCharRecord* rowFirst, const DocRowSummary* summary,
                                double* out, int32_t level) {
  ApplyRule(rowFirst, summary ? summary->height[0] : 0, summary ? summary->height[1] : 0, out, level);
}

// The same calculation on the caller's own summaries. rows 0 to r must be filled in, with final
// heights for those above r. Arguments out of range leave out unwritten.
int32_t CpsProp_MergedRemainder(const DocRowSummary* rows, int32_t r, int32_t b, double* out) {
  if (!rows || !out || r < 0 || b < 0 || b >= kDocMaxRowCells) return 1;
  Remainder(rows, r, b, out);
  return 1;
}

// The pointer is cleared, so the next CpsProp_RowHeights starts a new cache and a second call here
// does nothing.
void CpsProp_FreeRowCache(DocReader* reader) {
  if (!reader) return;
  delete reader->rowCache;
  reader->rowCache = nullptr;
}

// Computes up to n rows of a table ending with the one that starts at lastRowFirst, and writes
// heights, merge states, borders and row flags into their layouts. Adding rows one by one reuses
// the earlier summaries, so the 500th row recomputes two rows, not 500. Out-of-range arguments do
// nothing and report success.
int32_t CpsProp_RowHeights(DocReader* reader, DocStory* story, int32_t lastRowFirst, int32_t n, int32_t level) {
  if (!reader || !story || !story->chars || n < 1 || lastRowFirst < 0 || lastRowFirst >= story->charCount)
    return VK_SUCCESS;
  if (!reader->rowCache) {
    reader->rowCache = new (std::nothrow) DocRowCache;
    if (!reader->rowCache) return Doc_ReportAllocationFailure(sizeof(DocRowCache));
  }
  DocRowCache& cache = *reader->rowCache;
  Summaries& rows = cache.rows;
  // The rows before this one are those of the previous call when that call
  // ended with the row just above: only the old last row and the new one
  // change.
  const int32_t previous = lastRowFirst > 0 ? RowStartAtOrBefore(story, lastRowFirst - 1, level) : -1;
  const bool extend = n >= 2 && cache.story == story && cache.level == level &&
                      rows.size() == static_cast<size_t>(n - 1) && previous >= 0 && rows.back().firstChar == previous;
  size_t from = 0;
  try {
    if (extend) {
      rows.emplace_back();
      FillSummary(story, lastRowFirst, level, &rows.back());
      // The old last row is read afresh: ComputeRow had overwritten the content of its merge ends,
      // and with a row now below it such an end may turn into a middle.
      FillSummary(story, previous, level, &rows[rows.size() - 2]);
      from = rows.size() - 2;
      if (rows.size() >= 3) MarkMiddle(rows, from);
    } else {
      rows.clear();
      std::vector<int32_t> firsts;
      int32_t pos = lastRowFirst;
      // Collects the starts from the last row upwards, and may find fewer than n when the story's
      // beginning is reached. The summaries are then filled in reverse, so rows[0] is the topmost.
      while (static_cast<int32_t>(firsts.size()) < n) {
        const int32_t start = RowStartAtOrBefore(story, pos, level);
        if (start < 0) break;
        firsts.push_back(start);
        if (start == 0) break;
        pos = start - 1;
      }
      // Keeps the list from being empty, which StoreLastRowMerges relies on.
      if (firsts.empty()) firsts.push_back(lastRowFirst);
      rows.resize(firsts.size());
      for (size_t k = 0; k < firsts.size(); ++k) FillSummary(story, firsts[firsts.size() - 1 - k], level, &rows[k]);
      // Goes from top to bottom because the test wants state 1 in the row below; marked from the
      // bottom up, that cell would already be 2 and a long merge would be missed.
      for (size_t r = 1; r + 1 < rows.size(); ++r) MarkMiddle(rows, r);
    }
  } catch (const std::bad_alloc&) {
    // A half-built list must not be extended by the next call, so both it and the story are reset.
    // The same is done when the status callback stops the work.
    cache.rows.clear();
    cache.story = nullptr;
    return Doc_ReportAllocationFailure(static_cast<size_t>(n) * sizeof(DocRowSummary));
  }
  cache.story = story;
  cache.level = level;
  const int32_t status = Doc_CallStatusCallback(reader->status);
  if (status != VK_SUCCESS) {
    cache.rows.clear();
    cache.story = nullptr;
    return status;
  }
  // Order matters: heights go from top to bottom, since merge remainders need the rows above, and
  // the merge sums after them read the heights just stored in the layouts.
  for (size_t r = from; r < rows.size(); ++r) ComputeRow(reader, story, rows, r, level);
  StoreLastRowMerges(story, rows, level);
  StoreMiddleMerges(story, rows, from, level);
  SetRowFlags(story, rows, from, level);
  return status;
}
