// Rows that cross a page end: each cell breaks between its lines (or the
// rows of a table inside it) where the page's room ends, with widow control
// of the broken paragraph; a row covers at most kDocxMaxRowParts pages
// after its first.
#include "DocxTableSplit.h"

#include <algorithm>
#include <cstring>

#include "DocxLayout.h"
#include "DocxTableLayout.h"

namespace docx_table_split_detail {

constexpr double kSlack = 0.5;  // rounding of the metrics
// The lines' and the room's heights come from one set of metrics, so no
// rounding is allowed for (LibreOffice moves a line passing the page end by
// a fraction); only floating-point noise is: content ending at the room
// fits whole, as it must for the render pass, whose marks are measured from
// another origin, to cut where pagination did.
constexpr double kFitSlack = 1e-6;
// Rows of a vertical merge the fit test walks from one row (each row of a
// long merge walks on only to the page's end, unless its rows have no height).
constexpr int32_t kMergeRowsWalked = 1024;

// The index of the last mark ending at or above limit + slack and below
// from; -1 for none.
int32_t LastMarkWithin(const DocxCellLineMarks* m, double from, double limit, double slack = kSlack) {
  int32_t low = 0, high = m->count;  // first mark with bottom > limit
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (m->marks[mid].bottom <= limit + slack) low = mid + 1;
    else high = mid;
  }
  const int32_t i = low - 1;
  return i >= 0 && m->marks[i].bottom > from + kSlack ? i : -1;
}

// A line of a part that goes on below fits only while it ends above the
// part's end: one reaching the end goes on too.
bool EndsAbove(double bottom, double limit) { return bottom < limit - kFitSlack; }

// The index of the last mark below from that ends above limit, a
// paragraph's last line with the spacing owed after it; -1 for none.
int32_t LastMarkAbove(const DocxCellLineMarks* m, double from, double limit) {
  int32_t i = LastMarkWithin(m, from, limit, 0);
  while (i >= 0 && m->marks[i].bottom > from + kSlack && !EndsAbove(m->marks[i].bottom + m->marks[i].owed, limit)) --i;
  return i >= 0 && m->marks[i].bottom > from + kSlack ? i : -1;
}

// The first mark below from; -1 for none.
int32_t FirstMarkAfter(const DocxCellLineMarks* m, double from) {
  for (int32_t i = 0; i < m->count; ++i)
    if (m->marks[i].bottom > from + kSlack) return i;
  return -1;
}

// Widow control moves the break back: a paragraph's last line never goes
// alone to the next page, and a paragraph of more than two lines never
// leaves its first line alone on this one.
int32_t WidowBreak(const DocxCellLineMarks* m, int32_t i, double from) {
  const DocxCellLineMark& mark = m->marks[i];
  if (!mark.widow || mark.line <= 0 || mark.line >= mark.lineCount) return i;
  int32_t at = i;
  if (mark.line + 1 == mark.lineCount) --at;
  // Lines of the paragraph that stay on this part.
  int32_t staying = 0;
  for (int32_t k = at; k >= 0 && m->marks[k].bottom > from + kSlack && m->marks[k].lineCount == mark.lineCount &&
                       m->marks[k].line == mark.line - (i - k);
       --k)
    ++staying;
  if (mark.lineCount > 2 && staying == 1) --at;
  return at;
}

// Where the content goes on after a cut at `cut`: past the spacing below
// the line that ends there.
double ResumeAfter(const DocxCellLineMarks* m, double cut) {
  const int32_t i = LastMarkWithin(m, -1, cut);
  if (i < 0 || m->marks[i].bottom < cut - kSlack) return cut;
  return std::max(cut, m->marks[i].resume);
}

bool SingleParagraph(const DocxCellLineMarks* m) {
  if (m->count == 0) return true;
  for (int32_t i = 0; i < m->count; ++i)
    if (m->marks[i].line != i + 1 || m->marks[i].lineCount != m->count) return false;
  return true;
}

}  // namespace docx_table_split_detail

void DocxCellLineMarks_Add(DocxCellLineMarks* m, double bottom, int32_t line, int32_t lineCount, int32_t widow,
                           double extraBelow, double top) {
  if (!m || m->count >= kDocxMaxCellMarks) return;
  const double at = bottom - m->origin;
  // Marks go down the cell; one that does not is no break place.
  if (m->count > 0 && at <= m->marks[m->count - 1].bottom) return;
  if (m->count > 0 && top >= 0) {
    DocxCellLineMark& previous = m->marks[m->count - 1];
    const double begins = top - m->origin;
    if (begins > previous.bottom && begins < at) previous.resume = begins;
  }
  if (m->count == m->capacity) {
    const int32_t grown = m->capacity ? m->capacity * 2 : 64;
    const int32_t capacity = grown > kDocxMaxCellMarks ? kDocxMaxCellMarks : grown;
    auto* marks = static_cast<DocxCellLineMark*>(
        V_LocalRealloc(m->marks, static_cast<size_t>(capacity) * sizeof(DocxCellLineMark), VK_SRC));
    if (!marks) return;  // the cell keeps the breaks it has
    m->marks = marks;
    m->capacity = capacity;
  }
  m->marks[m->count++] = {at, line, lineCount, widow ? 1 : 0, extraBelow > 0 ? extraBelow : 0, at, 0};
}

void DocxCellLineMarks_SetOwed(DocxCellLineMarks* m, int32_t first, double owed) {
  if (!m || m->count <= 0 || m->count <= first) return;
  m->marks[m->count - 1].owed = owed > 0 ? owed : 0;
}

void DocxCellLineMarks_Free(DocxCellLineMarks* m) {
  if (!m) return;
  V_LocalFree(m->marks, VK_SRC);
  m->marks = nullptr;
  m->count = m->capacity = 0;
}

double DocxTableSplit_NextCut(const DocxCellLineMarks* m, double contentHeight, double from, double room,
                              int32_t atPageTop, int32_t widowRule) {
  using namespace docx_table_split_detail;
  if (contentHeight - from <= room + kFitSlack) return contentHeight;
  static const DocxCellLineMarks kNone = {nullptr, 0, 0, 0};
  if (!m) m = &kNone;
  const double limit = from + (room > 0 ? room : 0);
  if (m->count > 0) {
    const DocxCellLineMark& last = m->marks[m->count - 1];
    // Every line shown already: the spacing left after them opens no part.
    if (last.bottom <= from + kSlack) return contentHeight;
    // Every line fits with the spacing its paragraph owes: what passes is
    // owed by nothing.
    if (last.bottom + last.owed <= limit + kFitSlack) return contentHeight;
  }
  // A paragraph's last line stays only with room for the spacing owed after it.
  int32_t i = LastMarkAbove(m, from, limit);
  if (i >= 0 && widowRule) {
    const int32_t kept = WidowBreak(m, i, from);
    if (kept >= 0 && m->marks[kept].bottom > from + kSlack) i = kept;
    else if (!atPageTop) i = -1;
  }
  if (i >= 0) return m->marks[i].bottom;
  if (!atPageTop) return from;
  // A line taller than a whole page stays whole on it (and passes its end);
  // content without break places is cut at the page end.
  const int32_t next = FirstMarkAfter(m, from);
  if (next >= 0) return m->marks[next].bottom;
  return limit < contentHeight ? limit : contentHeight;
}

double DocxTableSplit_PartCuts(DocxTableLayout* layout, int32_t r, int32_t part, double first, double next,
                               int32_t atPageTop, int32_t widowRule, int32_t* last, int32_t* moves) {
  const DocxRowRooms rooms = {first, next, 0, next};
  return DocxTableSplit_PartCutsIn(layout, r, part, rooms, atPageTop, widowRule, last, moves);
}

double DocxTableSplit_PartCutsIn(DocxTableLayout* layout, int32_t r, int32_t part, const DocxRowRooms& rooms,
                                 int32_t atPageTop, int32_t widowRule, int32_t* last, int32_t* moves) {
  using namespace docx_table_split_detail;
  int32_t lastPart = 1, moveRow = 0;
  double height = 0;
  if (layout && layout->rows && r >= 0 && r < layout->rowCount) {
    DocxTableRowLayout& row = layout->rows[r];
    if (part < 0) part = 0;
    if (part > kDocxMaxRowParts) part = kDocxMaxRowParts;
    const double topPart = DocxTable_RowTopBorderPart(layout, r);
    const double bottomPart = row.bottomBorder;
    bool anyShown = false, anyLeft = false;
    for (int32_t j = 0; j < row.cellCount && row.cells; ++j) {
      DocxTableCellLayout& cell = row.cells[j];
      cell.partFrom = cell.partTo = 0;
      if (cell.hMergedAway || cell.vMergeState == 2) continue;
      const double margins = cell.margins.top + cell.margins.bottom;
      const double content = cell.vMergeState == 1 ? cell.contentBottom - margins : cell.contentHeight;
      double from = 0, to = 0;
      // The limit is tested before every part is added: the last part is
      // cut at its page's end as the others, and ends the row.
      for (int32_t k = 0; k <= part; ++k) {
        const double partRoom = k == 0 ? rooms.first : k <= rooms.columnParts ? rooms.column : rooms.next;
        const double room = partRoom - topPart - bottomPart - margins;
        to = DocxTableSplit_NextCut(&cell.marks, content, from, room, k > 0 || atPageTop, widowRule);
        if (k < part) from = ResumeAfter(&cell.marks, to);
      }
      cell.partFrom = from;
      cell.partTo = to;
      if (to < content - kSlack && part < kDocxMaxRowParts) lastPart = 0;
      if (to > from + kSlack) anyShown = true;
      if (content > to + kSlack) anyLeft = true;
      if (part == 0 && !atPageTop && to <= kSlack && content > kSlack && SingleParagraph(&cell.marks)) moveRow = 1;
      const double h = to - from + margins;
      if (h > height) height = h;
    }
    if (part == 0 && !atPageTop && !anyShown && anyLeft) moveRow = 1;
    height += topPart + bottomPart;
  }
  if (last) *last = lastPart;
  if (moves) *moves = moveRow;
  return height;
}

int32_t DocxTableSplit_RowSplits(const DocxTableLayout* layout, int32_t r, int32_t canSplitAnyway,
                                 int32_t mergeSplits) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return 0;
  const DocxTableRowLayout& row = layout->rows[r];
  if (row.builderHeightRule == 1 || row.deleted) return 0;
  if (layout->hasHeaderRows && r <= layout->lastHeaderRow) return 0;
  if (row.cantSplit && !canSplitAnyway) return 0;
  double tallest = 0;
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j) {
    const DocxTableCellLayout& cell = row.cells[j];
    if (cell.textDirection == 2 || cell.textDirection == 4) return 0;
    if (cell.vMergeState == 1 && cell.mergeEndRow > r && !mergeSplits) return 0;
    const double content = cell.contentHeight + cell.margins.top + cell.margins.bottom;
    if (content > tallest) tallest = content;
  }
  // Content within an at-least height moves with its row.
  if (row.builderHeightRule == 2 && tallest <= row.builderHeight && !canSplitAnyway) return 0;
  return 1;
}

double DocxTableSplit_BorderBelow(const DocxTableLayout* layout, int32_t r, double tableBottom) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return 0;
  const DocxTableRowLayout& row = layout->rows[r];
  // The last row's height holds its whole border, an exact height none.
  if (r == layout->rowCount - 1 || row.builderHeightRule == 1) return 0;
  return 0.5 * std::max(row.bottomBorder, tableBottom > 0 ? tableBottom : 0.0);
}

double DocxTableSplit_RowEnd(const DocxTableLayout* layout, int32_t r, double y, double tableBottom) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return y;
  return y + layout->rows[r].height + DocxTableSplit_BorderBelow(layout, r, tableBottom);
}

int32_t DocxTableSplit_MergeEndRow(const DocxTableLayout* layout, int32_t r) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return r;
  const DocxTableRowLayout& row = layout->rows[r];
  int32_t end = r;
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j) {
    const DocxTableCellLayout& cell = row.cells[j];
    int32_t reaches = -1;
    if (cell.vMergeState == 1) {
      reaches = cell.mergeEndRow;
    } else if (cell.vMergeState == 2 && cell.mergeStartRow >= 0 && cell.mergeStartRow < r) {
      // A continuing cell learns the merge's end from its first cell.
      const DocxTableRowLayout& first = layout->rows[cell.mergeStartRow];
      const int32_t i = cell.mergeStartCell;
      if (first.cells && i >= 0 && i < first.cellCount && first.cells[i].vMergeState == 1)
        reaches = first.cells[i].mergeEndRow;
    }
    if (reaches > end) end = reaches < layout->rowCount ? reaches : layout->rowCount - 1;
  }
  return end;
}

double DocxTableSplit_MaxCellBottom(const DocxTableLayout* layout, int32_t r) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return 0;
  const DocxTableRowLayout& row = layout->rows[r];
  double bottom = 0;
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j) {
    const DocxTableCellLayout& cell = row.cells[j];
    if (cell.hMergedAway || cell.vMergeState == 2) continue;
    const double content = cell.vMergeState == 1 ? cell.contentBottom
                                                 : cell.contentHeight + cell.margins.top + cell.margins.bottom;
    if (content > bottom) bottom = content;
  }
  const double topPart = DocxTable_RowTopBorderPart(layout, r);
  return bottom + topPart;
}

int32_t DocxTableSplit_MergeRowFits(const DocxTableLayout* layout, int32_t r, double y, double bottom,
                                    double tableBottom, int32_t resumed) {
  using namespace docx_table_split_detail;
  const int32_t end = DocxTableSplit_MergeEndRow(layout, r);
  if (end <= r) return 1;
  // The merge's rows from this one on: split by this page end unless they
  // all end above it.
  double at = y;
  int32_t k = r;
  for (; k < end && k - r < kMergeRowsWalked && bottom > at; ++k) at += layout->rows[k].height;
  // Rows of no height past the walk's limit count as reaching the page end.
  if (k == end && bottom > DocxTableSplit_RowEnd(layout, end, at, tableBottom)) return 1;
  return bottom > y + DocxTableSplit_MaxCellBottom(layout, r) && !resumed;
}

namespace docx_table_split_detail {

// The first cell of the merge whose last cell is cell j of row endRow (a
// merge of that one row: the cell itself); none when the merge ends elsewhere.
DocxTableCellLayout* FirstCellOfMergeEndingAt(DocxTableLayout* layout, int32_t endRow, int32_t j) {
  DocxTableCellLayout& cell = layout->rows[endRow].cells[j];
  DocxTableCellLayout* first = nullptr;
  if (cell.vMergeState == 1) {
    first = &cell;
  } else if (cell.vMergeState >= 2 && cell.mergeStartRow >= 0 && cell.mergeStartRow < endRow) {
    DocxTableRowLayout& start = layout->rows[cell.mergeStartRow];
    if (start.cells && cell.mergeStartCell >= 0 && cell.mergeStartCell < start.cellCount)
      first = &start.cells[cell.mergeStartCell];
  }
  return first && first->vMergeState == 1 && first->mergeEndRow == endRow ? first : nullptr;
}

}  // namespace docx_table_split_detail

void DocxTableSplit_ChangeMergeGrowth(DocxTableLayout* layout, int32_t endRow, double delta) {
  using namespace docx_table_split_detail;
  if (!layout || !layout->rows || endRow < 0 || endRow >= layout->rowCount || delta == 0) return;
  DocxTableRowLayout& row = layout->rows[endRow];
  if (row.height + delta < 0) delta = -row.height;
  row.height += delta;
  row.mergeGrowth += delta;
  DocxTableSplit_GrowMergesEndingAt(layout, endRow, delta);
}

void DocxTableSplit_GrowMergesEndingAt(DocxTableLayout* layout, int32_t endRow, double delta) {
  using namespace docx_table_split_detail;
  if (!layout || !layout->rows || endRow < 0 || endRow >= layout->rowCount || delta == 0) return;
  DocxTableRowLayout& row = layout->rows[endRow];
  // The first cells of the merges ending here span the row: their heights change with it.
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j)
    if (DocxTableCellLayout* first = FirstCellOfMergeEndingAt(layout, endRow, j)) first->mergedHeight += delta;
}

void DocxTableSplit_DropMergeGrowth(DocxTableLayout* layout, int32_t r) {
  using namespace docx_table_split_detail;
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return;
  DocxTableRowLayout& row = layout->rows[r];
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j) {
    DocxTableCellLayout& cell = row.cells[j];
    if (cell.vMergeState != 1 || cell.mergeEndRow <= r || cell.mergeEndRow >= layout->rowCount) continue;
    if (!(cell.mergeGrowth > 0)) continue;
    cell.mergeGrowth = 0;
    // The end row keeps what the other merges ending there still need.
    const int32_t endRow = cell.mergeEndRow;
    const DocxTableRowLayout& last = layout->rows[endRow];
    double need = 0;
    for (int32_t k = 0; k < last.cellCount && last.cells; ++k) {
      const DocxTableCellLayout* first = FirstCellOfMergeEndingAt(layout, endRow, k);
      if (first && first->mergeGrowth > need) need = first->mergeGrowth;
    }
    if (last.mergeGrowth > need) DocxTableSplit_ChangeMergeGrowth(layout, endRow, need - last.mergeGrowth);
  }
}
