// Table rows at page ends: row and cell splits, the header rows that repeat
// on the next page, keep-with-next chains before paragraphs and rows, and
// the autofit minimum widths from each cell's widest word.
#include <cmath>
#include <cstring>

#include "RtfMemory.h"
#include "RtfTableLayout.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {
// A height that is NaN or infinite becomes 0, so one bad measurement cannot spread through the
// sums that later page decisions are made from.
double RowFin(double v) { return std::isfinite(v) ? v : 0.0; }

// A paragraph without a layout has no height to count, so it ends a chain even when its keepNext
// is set.
bool KeepsNext(const RtfContentItem& item) {
  return item.kind == kRtfItemParagraph && item.paragraph && item.paragraph->props.keepNext &&
         item.paragraph->layout;
}

// A row belongs to a chain when its first cell's first (before a row) or
// last (before a paragraph) item keeps with the next.
bool RowKeepsNext(const RtfContentItem& item, bool lastItem) {
  if (item.kind != kRtfItemRow || !item.row || !item.row->layout || item.row->cellCount < 1 || !item.row->cells)
    return false;
  const RtfTableCell& cell = item.row->cells[0];
  if (cell.itemCount < 1) return false;
  return KeepsNext(cell.items[lastItem ? cell.itemCount - 1 : 0]);
}

// Index of the item the newest page starts with, or 0 before any page exists. The chain walks use
// it as the point they may not move past.
int32_t PageStartIndex(const RtfLayoutContext* context) {
  return context->pageCount > 0 ? context->pages[context->pageCount - 1].start.index : 0;
}

// Fills an end position that lies after the whole of items[index]. An index of -1 means nothing
// stands before the break: only the index is set and valid stays 0.
void EndWhole(RtfContentItem* items, int32_t index, RtfLayoutPos* end) {
  *end = RtfLayoutPos{};
  if (index < 0) {
    end->index = -1;
    return;
  }
  const RtfContentItem& item = items[index];
  // Kind 0 is a paragraph, 1 a row and 2 anything else; StartWhole uses the same numbers.
  end->kind = item.kind == kRtfItemParagraph ? 0 : item.kind == kRtfItemRow ? 1 : 2;
  end->item = &items[index];
  end->index = index;
  end->valid = 1;
  if (item.kind == kRtfItemParagraph && item.paragraph && item.paragraph->layout) {
    end->hasParaSplit = 1;
    // A lastLine of -1 goes with the full text height: the paragraph is not cut at a line.
    end->paraSplit.lastLine = -1;
    end->paraSplit.usedHeight = static_cast<const RtfParaLayout*>(item.paragraph->layout)->textHeight;
  }
}

// Fills a start position at the top of items[index]. The index is not checked here, so the caller
// must pass a real item. A row also gets a split record, which can fail for lack of memory; the
// position is then already marked valid, so the status has to be tested first.
int StartWhole(RtfLayoutContext* context, RtfContentItem* items, int32_t index, RtfLayoutPos* start) {
  *start = RtfLayoutPos{};
  const RtfContentItem& item = items[index];
  start->item = &items[index];
  start->index = index;
  start->valid = 1;
  if (item.kind == kRtfItemParagraph) {
    start->kind = 0;
    const auto* layout = item.paragraph ? static_cast<const RtfParaLayout*>(item.paragraph->layout) : nullptr;
    if (layout) {
      start->hasParaSplit = 1;
      start->paraSplit.lastLine = -1;
      start->paraSplit.usedHeight = layout->textHeight + layout->spaceAfter;
    }
    return VK_SUCCESS;
  }
  if (item.kind != kRtfItemRow) {
    start->kind = 2;
    return VK_SUCCESS;
  }
  start->kind = 1;
  RtfRowSplit* split = RtfPageCalc_NewRowSplit(context, item.row);
  if (!split) return RtfMem_Failed(sizeof(RtfRowSplit));
  // The header rows are worked out here because the row now opens a page, and the table's header
  // may have to be repeated above it.
  RtfPageCalc_HeaderRows(items, index, split);
  split->height = RtfTables_RowHeight(item.row);
  start->rowSplit = split;
  return VK_SUCCESS;
}

// Height of a paragraph's lines from `first` with its space after (and its
// space before when it starts at its first line).
double ParagraphRest(const RtfParaLayout* layout, int32_t first) {
  return RowFin((first == 0 ? layout->spaceBefore : 0) + RtfParaLayout_LinesHeight(layout, first, -1) +
             layout->spaceAfter);
}

// A nested row that does not fit in `room` is cut when it may split there;
// else it moves whole.
bool CutsNested(const RtfLayoutContext* context, const RtfContentItem& item, double room) {
  // The split will run one level deeper, so the depth is tested with one added before the
  // recursion starts.
  if (item.kind != kRtfItemRow || !item.row || context->tableDepth + 1 >= kRtfMaxTableDepth) return false;
  const auto* rl = static_cast<const RtfRowLayout*>(item.row->layout);
  // A negative height is an exact row height in RTF, and such a row cannot be divided. Rows marked
  // keep or holding vertical text stay whole too.
  if (!rl || rl->keep || item.row->rowProps.height < 0 || RtfTables_HasVerticalCell(item.row)) return false;
  // Turns twips into layout units, with 150 per inch when no resolution is set. A minimum height
  // of 720 then gives 720 * 150 / 1440 = 75, and with border parts of 1 above and below the room
  // must be at least 77.
  const double r = context->layoutResolution > 0 ? context->layoutResolution / 1440.0 : 150.0 / 1440.0;
  const double least = item.row->rowProps.height * r + rl->topBorderPart + rl->bottomBorderPart;
  if (item.row->rowProps.height > 0 && room < least) return false;
  return room >= rl->paddingTop;
}

double CellItemsFrom(const RtfTableCell& cell, int32_t from) {
  double sum = 0;
  for (int32_t i = from; i < cell.itemCount; ++i) sum += RtfPageCalc_ItemHeight(cell.items[i]);
  return sum;
}
}  // namespace

// Returns 1 when a cell that is not merged away has text flow 1 or 2, the same two values
// SplitCell refuses to cut. A null row gives 0.
int32_t RtfTables_HasVerticalCell(const RtfTableRow* row) {
  for (int32_t c = 0; row && row->cells && c < row->cellCount; ++c) {
    const RtfTableCell& cell = row->cells[c];
    if (!cell.mergedAway && (cell.cellDef.textFlow == 1 || cell.cellDef.textFlow == 2)) return 1;
  }
  return 0;
}

// Makes a split record whose cells all start at their beginning. The context owns it through the
// rowSplits list, so callers drop the pointer freely and must not free it themselves.
RtfRowSplit* RtfPageCalc_NewRowSplit(RtfLayoutContext* context, const RtfTableRow* row) {
  auto* split = RtfMem_New<RtfRowSplit>(__LINE__);
  if (!split) return nullptr;
  // One cell more than the row has, so the array is never empty, even for a null row. Loops over a
  // row's cells must therefore go by the row's cellCount, not the split's.
  const int32_t cells = (row && row->cellCount > 0 ? row->cellCount : 0) + 1;
  split->cells = static_cast<RtfCellSplit*>(RtfMem_Alloc(sizeof(RtfCellSplit) * static_cast<size_t>(cells), __LINE__));
  if (!split->cells) {
    RtfMem_Free(split, __LINE__);
    return nullptr;
  }
  split->cellCount = cells;
  // The third value marks the cell as fresh: SplitCell then ignores the item and line and begins
  // at the first of each.
  for (int32_t c = 0; c < cells; ++c) split->cells[c] = RtfCellSplit{0, 0, 1, 0, 0, nullptr};
  split->nextOwned = context->rowSplits;
  context->rowSplits = split;
  return split;
}

// Releases what the context holds for row splitting and autofit. Positions that still point to a
// split are invalid afterwards. Nested splits hang in the same list as their parents, so the
// cells' nested pointers are not followed; doing so would free them twice.
void RtfPageCalc_FreeRowSplits(RtfLayoutContext* context) {
  if (!context) return;
  for (RtfRowSplit* split = context->rowSplits; split;) {
    RtfRowSplit* next = split->nextOwned;
    RtfMem_Free(split->cells, __LINE__);
    RtfMem_Free(split, __LINE__);
    split = next;
  }
  context->rowSplits = nullptr;
  RtfMem_Free(context->autofitWidths, __LINE__);
  context->autofitWidths = nullptr;
  context->autofitCount = 0;
}

// Copies a split so that its cells can change without touching the source. Nested splits are
// shared, not copied. A null source is no error and leaves the destination null.
int RtfPageCalc_CopyRowSplit(RtfLayoutContext* context, RtfRowSplit** destination, const RtfRowSplit* source) {
  *destination = nullptr;
  if (!source) return VK_SUCCESS;
  auto* copy = RtfMem_New<RtfRowSplit>(__LINE__);
  if (!copy) return RtfMem_Failed(sizeof(RtfRowSplit));
  *copy = *source;
  const size_t bytes = sizeof(RtfCellSplit) * static_cast<size_t>(source->cellCount > 0 ? source->cellCount : 1);
  // The struct copy also brought over the source's cells pointer and list link. Both must be
  // replaced before the copy joins the list, or the same array would be freed twice.
  copy->cells = static_cast<RtfCellSplit*>(RtfMem_Alloc(bytes, __LINE__));
  if (!copy->cells) {
    RtfMem_Free(copy, __LINE__);
    return RtfMem_Failed(bytes);
  }
  if (source->cells && source->cellCount > 0) std::memcpy(copy->cells, source->cells, bytes);
  copy->nextOwned = context->rowSplits;
  context->rowSplits = copy;
  *destination = copy;
  return VK_SUCCESS;
}

// Works out which rows to repeat above the row at index. The split gets 0 rows, first row -1 and
// height 0 when there is nothing to repeat.
void RtfPageCalc_HeaderRows(const RtfContentItem* items, int32_t index, RtfRowSplit* split) {
  split->headerRows = 0;
  split->firstHeaderRow = -1;
  split->headerHeight = 0;
  if (items[index].kind != kRtfItemRow) return;
  const int32_t first = RtfTables_FirstRowIndex(items, index);
  const auto* fl = items[first].row ? static_cast<const RtfRowLayout*>(items[first].row->layout) : nullptr;
  // A row that is itself a header does not get the header repeated. With a table from item 4 and
  // two header rows, item 5 gives 5 - 4 = 1 and stops here, while item 6 gives 2 and repeats items
  // 4 and 5.
  if (!fl || fl->headerRows <= 0 || index - first < fl->headerRows) return;
  double height = 0;
  for (int32_t k = first; k < first + fl->headerRows; ++k) height += RtfTables_RowHeight(items[k].row);
  split->headerRows = fl->headerRows;
  split->firstHeaderRow = first;
  split->headerHeight = RowFin(height);
}

// Walks back from a paragraph over the items that keep with it and, if they can move, puts the
// break before the first of them. Returns 1 when end, start and chainHeight are set, 2 when no
// chain is moved, 0 when the paragraph has no layout, and otherwise the failure from StartWhole.
int RtfPageCalc_KeepChainBeforeParagraph(RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                                         RtfLayoutPos* end, RtfLayoutPos* start, double* chainHeight) {
  const RtfParagraph* paragraph = items[index].paragraph;
  const auto* layout = paragraph ? static_cast<const RtfParaLayout*>(paragraph->layout) : nullptr;
  if (!layout) return 0;
  if (context->forceSplit) return 2;
  const double body = context->bodyHeight;
  const int32_t pageStart = PageStartIndex(context);
  // The fit test counts only the paragraph's text; chainHeight swaps in its full item height at
  // the end. With a chain of 100, text of 40 and an item height of 52, sum is 140 and chainHeight
  // becomes 140 - 40 + 52 = 152.
  double sum = layout->textHeight;
  int32_t first = index;
  for (int32_t j = index - 1; j >= 0; --j) {
    double h;
    if (KeepsNext(items[j])) h = RtfPageCalc_ItemHeight(items[j]);
    else if (RowKeepsNext(items[j], true)) h = RtfTables_RowHeight(items[j].row);
    else break;
    // A chain stops at the page's first item: moving it would leave the
    // page empty.
    if (j <= pageStart) return 2;
    // The chain and the text must stay below a full page body, or moving them would only push the
    // overflow to the next page.
    if (!(sum + h < body)) return 2;
    sum += h;
    first = j;
  }
  if (first == index || first <= 1) return 2;
  EndWhole(items, first - 1, end);
  const int status = StartWhole(context, items, first, start);
  if (status != VK_SUCCESS) return status;
  *chainHeight = RowFin(sum - layout->textHeight + RtfPageCalc_ItemHeight(items[index]));
  return 1;
}

// Sets the break before a row, taking along the items that keep with it. Unlike the paragraph
// version it still breaks when the chain cannot move, just directly before the row. chainHeight
// leaves out the row itself. For row index 0 or less, end and start are not written.
int RtfPageCalc_BreakBeforeRow(RtfLayoutContext* context, RtfLayoutPos* end, RtfLayoutPos* start,
                               RtfContentItem* items, int32_t rowIndex, int32_t firstRow, double* chainHeight) {
  (void)firstRow;
  *chainHeight = 0;
  if (rowIndex <= 0) return VK_SUCCESS;
  const double body = context->bodyHeight;
  const double h = RtfTables_RowHeight(items[rowIndex].row);
  const int32_t pageStart = PageStartIndex(context);
  double sum = 0;
  int32_t first = rowIndex;
  for (int32_t j = rowIndex - 1; j >= 0; --j) {
    double step;
    if (KeepsNext(items[j])) step = RtfPageCalc_ItemHeight(items[j]);
    else if (RowKeepsNext(items[j], false)) step = RtfTables_RowHeight(items[j].row);
    else break;
    // One item too many drops the whole chain, not only that item. With a body of 600, a row of
    // 200 and a caption of 50 the sum is 250; a further kept item of 400 makes 650, so the row
    // goes alone and the caption stays. Stopping at item 0 also keeps first - 1 a real index for
    // EndWhole.
    if (j <= pageStart || j == 0 || sum + step + h > body) {
      first = rowIndex;
      sum = 0;
      break;
    }
    sum += step;
    first = j;
  }
  EndWhole(items, first - 1, end);
  const int status = StartWhole(context, items, first, start);
  if (status != VK_SUCCESS) return status;
  *chainHeight = RowFin(sum);
  return VK_SUCCESS;
}

// Finds where one cell is cut when heightLeft remains, continuing from where the last page
// stopped. Returns 1 when it placed something, 0 when not, and a negative status on failure. end
// is the last piece on this page, start the first on the next, used the height down to the cut
// without the bottom part, and rest what remains. The row must have a layout.
int RtfPageCalc_SplitCell(RtfLayoutContext* context, const RtfTableRow* row, const RtfCellSplit* from,
                          int32_t cellIndex, double heightLeft, int32_t force, RtfCellSplit* end,
                          RtfCellSplit* start, double* used, double* rest) {
  (void)context;
  const auto* rl = static_cast<const RtfRowLayout*>(row->layout);
  const RtfTableCell& cell = row->cells[cellIndex];
  const auto* cl = static_cast<const RtfCellLayout*>(cell.layout);
  const double top = rl->topBorderPart + (cl ? cl->paddingTop : 0);
  *end = RtfCellSplit{cell.itemCount - 1, -1, 0, 1, 0, nullptr};
  *start = RtfCellSplit{cell.itemCount, 0, 0, 1, 0, nullptr};
  *used = top;
  *rest = 0;
  // A cell that is finished, merged or without a layout keeps the results set above: both pieces
  // marked as ended, and nothing left over.
  if (!cl || (from && from->endsHere) || cell.mergedAway || cell.cellDef.vMerged) return 0;
  // The limit is measured from the row's top edge, like y, so only the bottom border and padding
  // come off. With 200 left, a border of 1 and a padding of 4 it is 195.
  const double limit = heightLeft - rl->bottomBorderPart - cl->paddingBottom;
  const int32_t firstItem = from && !from->fresh ? from->item : 0;
  const int32_t firstLine = from && !from->fresh ? from->line : 0;
  // Vertical text is not cut: it stands on the row's first page.
  if (cell.cellDef.textFlow == 1 || cell.cellDef.textFlow == 2) return firstItem == 0 && firstLine == 0 ? 1 : 0;
  double y = top;
  int32_t placed = 0;
  for (int32_t i = firstItem; i < cell.itemCount; ++i) {
    const RtfContentItem& item = cell.items[i];
    const int32_t line0 = i == firstItem ? firstLine : 0;
    const auto* pl = item.kind == kRtfItemParagraph && item.paragraph
                         ? static_cast<const RtfParaLayout*>(item.paragraph->layout)
                         : nullptr;
    // Framed paragraphs are not cut between lines; they go on below and are placed or moved whole.
    if (pl && !pl->isFramed) {
      const double whole = ParagraphRest(pl, line0);
      if (y + whole <= limit) {
        y += whole;
        ++placed;
        continue;
      }
      double at = y + (line0 == 0 ? pl->spaceBefore : 0);
      int32_t n = 0, index = 0;
      for (const RtfLine* line = pl->firstLine; line; line = line->next, ++index) {
        // Lines shown on earlier pages are skipped but still counted, so index stays the line's
        // number in the paragraph.
        if (index < line0) continue;
        const double step = line->height + line->verticalGap;
        // A line has to end above the limit, not on it. With a limit of 100, a start of 60 and
        // lines of 20, the first ends at 80 and is taken, the second would end at 100 and is not.
        // When forced, the cell's first line is taken even if too tall, so that the row moves on.
        if (!(at + step < limit) && !(force && placed == 0 && n == 0)) break;
        at += step;
        ++n;
      }
      if (n > 0 && line0 + n >= pl->lineCount) {
        // Every line fits; only the space after does not.
        y = at;
        ++placed;
        continue;
      }
      if (n > 0) {
        *end = RtfCellSplit{i, line0 + n - 1, 0, 0, 0, nullptr};
        *start = RtfCellSplit{i, line0 + n, 0, 0, 0, nullptr};
        *used = at;
        *rest = RowFin(RtfParaLayout_LinesHeight(pl, line0 + n, -1) + pl->spaceAfter + CellItemsFrom(cell, i + 1));
        return 1;
      }
      *end = RtfCellSplit{i - 1, -1, 0, 0, 0, nullptr};
      // A paragraph continued from the last page has no earlier item on this one, so the end piece
      // names no item at all.
      if (i == firstItem && line0 > 0) *end = RtfCellSplit{-1, -1, 0, 0, 0, nullptr};
      *start = RtfCellSplit{i, line0, 0, 0, 0, nullptr};
      *used = y;
      *rest = RowFin(ParagraphRest(pl, line0) + CellItemsFrom(cell, i + 1));
      return placed > 0 ? 1 : 0;
    }
    // A nested row continued from the previous page has its start piece left.
    const RtfRowSplit* nestedFrom = i == firstItem && from && !from->fresh ? from->nested : nullptr;
    const double h = nestedFrom ? RowFin(nestedFrom->height + nestedFrom->headerHeight) : RtfPageCalc_ItemHeight(item);
    if (y + h <= limit) {
      y += h;
      ++placed;
      continue;
    }
    if (CutsNested(context, item, limit - y)) {
      RtfRowSplit* nestedEnd = nullptr;
      RtfRowSplit* nestedStart = nullptr;
      // CutsNested and WidestWord read this depth. It is lowered again before the status is looked
      // at, so an error leaves it balanced too.
      ++context->tableDepth;
      const int status = RtfPageCalc_SplitRow(nullptr, context, cell.items, i, nestedFrom, limit - y,
                                              force && placed == 0 ? 1 : 0, &nestedEnd, &nestedStart);
      --context->tableDepth;
      if (status < 0) return status;
      // A start piece without height means that the nested row fitted after all, and the loop goes
      // on with the item after it.
      if (status == VK_SUCCESS && !(nestedStart->height > 0)) {
        y += nestedEnd->height;
        ++placed;
        continue;
      }
      if (status == VK_SUCCESS) {
        // Header rows of a nested table do not repeat, as LibreOffice lays
        // them out.
        nestedStart->headerRows = 0;
        nestedStart->headerHeight = 0;
        *end = RtfCellSplit{i, 0, 0, 0, 0, nestedEnd};
        *start = RtfCellSplit{i, 0, 0, 0, 0, nestedStart};
        *used = y + nestedEnd->height;
        *rest = RowFin(nestedStart->height + nestedStart->headerHeight + CellItemsFrom(cell, i + 1));
        return 1;
      }
    }
    // An item that cannot be cut goes in over the limit when forced and first in the cell;
    // otherwise it would move from page to page without end.
    if (force && placed == 0) {
      y += h;
      ++placed;
      continue;
    }
    *end = RtfCellSplit{i - 1, -1, 0, 0, 0, nullptr};
    *start = RtfCellSplit{i, 0, 0, 0, 0, nestedFrom};
    *used = y;
    *rest = RowFin(h + CellItemsFrom(cell, i + 1));
    return placed > 0 ? 1 : 0;
  }
  *used = y;
  // Every remaining item fitted, so end and start keep their first values and the next page finds
  // this cell finished.
  return placed > 0 ? 1 : 0;
}

// Cuts a row at heightLeft by cutting each cell on its own and then taking the tallest results.
// Returns VK_SUCCESS with both pieces, 2 when the row has no layout or no cell could place
// anything, or a failure. Except on success both pieces are null; records already made stay in the
// context's list.
int RtfPageCalc_SplitRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                         const RtfRowSplit* from, double heightLeft, int32_t force, RtfRowSplit** endSplit,
                         RtfRowSplit** startSplit) {
  (void)document;
  *endSplit = *startSplit = nullptr;
  RtfTableRow* row = items[index].row;
  const auto* rl = row ? static_cast<const RtfRowLayout*>(row->layout) : nullptr;
  if (!rl) return 2;
  RtfRowSplit* end = RtfPageCalc_NewRowSplit(context, row);
  RtfRowSplit* start = end ? RtfPageCalc_NewRowSplit(context, row) : nullptr;
  if (!start) return RtfMem_Failed(sizeof(RtfRowSplit));
  int32_t placed = 0;
  double endHeight = 0, startHeight = 0;
  for (int32_t c = 0; c < row->cellCount && row->cells; ++c) {
    const RtfCellSplit* previous = from && c < from->cellCount ? &from->cells[c] : nullptr;
    double used = 0, rest = 0;
    const int cut = RtfPageCalc_SplitCell(context, row, previous, c, heightLeft, force, &end->cells[c],
                                          &start->cells[c], &used, &rest);
    if (cut < 0) return cut;
    placed += cut;
    const auto* cl = static_cast<const RtfCellLayout*>(row->cells[c].layout);
    const double bottom = rl->bottomBorderPart + (cl ? cl->paddingBottom : 0);
    // The tallest cell sets the height of this page's piece, and its bottom part is kept as the
    // padding.
    if (used + bottom > endHeight) {
      endHeight = used + bottom;
      end->padding = bottom;
    }
    // The continued piece has its own top and bottom borders and padding: a top of 5, a rest of 40
    // and a bottom of 5 make 50. Cells with nothing left are not counted, so a start height of 0
    // tells SplitCell that the row is complete.
    const double next = rl->topBorderPart + (cl ? cl->paddingTop : 0) + rest + bottom;
    if (rest > 0 && next > startHeight) startHeight = next;
  }
  if (placed == 0) return 2;
  end->height = RowFin(endHeight > heightLeft && !force ? heightLeft : endHeight);
  start->height = RowFin(startHeight);
  start->carry = end->height;
  RtfPageCalc_HeaderRows(items, index, start);
  *endSplit = end;
  *startSplit = start;
  return VK_SUCCESS;
}

// Raises *width to the widest piece of text found and never lowers it, so the caller sets the
// starting value. Nested tables are searched too, down to the depth limit. Each run is measured
// separately, so a word spread over two runs counts as two pieces.
int RtfPageCalc_WidestWord(RtfDocument* document, RtfLayoutContext* context, const RtfContentItem* items,
                           int32_t count, double* width) {
  for (int32_t i = 0; i < count; ++i) {
    const RtfContentItem& item = items[i];
    if (item.kind == kRtfItemRow && item.row) {
      for (int32_t c = 0; c < item.row->cellCount && item.row->cells && context->tableDepth < kRtfMaxTableDepth; ++c) {
        ++context->tableDepth;
        const int status = RtfPageCalc_WidestWord(document, context, item.row->cells[c].items,
                                                  item.row->cells[c].itemCount, width);
        --context->tableDepth;
        if (status != VK_SUCCESS) return status;
      }
      continue;
    }
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    const RtfParagraph* p = item.paragraph;
    for (int32_t r = 0; r < p->runCount; ++r) {
      const RtfRun& run = p->runs[r];
      if (run.kind != kRtfRunText || !run.text || run.deleted || run.text->length == 0) continue;
      DrawFontDesc desc;
      RtfText_MakeFontDesc(&desc, document, &run.charProps, context->layoutResolution > 0 ? context->layoutResolution : 150.0);
      const char* text = run.text->utf8;
      const int32_t n = static_cast<int32_t>(run.text->length);
      // A piece is a word with the spaces after it: "ab  cd" gives "ab  " and "cd". Each turn
      // takes at least one byte, even at a leading space. Cutting at spaces cannot split a UTF-8
      // character.
      for (int32_t a = 0; a < n;) {
        int32_t b = a;
        while (b < n && text[b] != ' ') ++b;
        while (b < n && text[b] == ' ') ++b;
        DrawTextSize size{};
        const int status = RtfText_MeasureRun(context->widthCache, context->engine, text + a, b - a, &desc, &size);
        if (status < 0) return status;
        if (std::isfinite(size.width) && size.width > *width) *width = size.width;
        a = b;
      }
    }
  }
  return VK_SUCCESS;
}

// Collects the widest word for each cell position of the table that starts at firstRow, into an
// array the context owns. The old array goes first, so a table without autofit leaves a null array
// and a count of 0.
int RtfPageCalc_AutofitWidths(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                              int32_t firstRow, int32_t count) {
  RtfMem_Free(context->autofitWidths, __LINE__);
  context->autofitWidths = nullptr;
  context->autofitCount = 0;
  const RtfTableRow* head = items[firstRow].row;
  if (!head || !head->rowProps.autofit) return VK_SUCCESS;
  for (int32_t i = firstRow; i < count && items[i].kind == kRtfItemRow && items[i].row; ++i) {
    const RtfTableRow* row = items[i].row;
    // A later row flagged as a first row belongs to another table.
    if (i > firstRow && row->firstRow) break;
    // The table's last row does not contribute.
    if (RtfTables_IsLastRow(items, count, i)) break;
    if (row->cellCount > context->autofitCount) {
      const size_t bytes = sizeof(double) * static_cast<size_t>(row->cellCount);
      auto* grown = static_cast<double*>(RtfMem_Realloc(context->autofitWidths, bytes, __LINE__));
      if (!grown) return RtfMem_Failed(bytes);
      // Only the new slots are cleared; the others hold widths from earlier rows. Going from two
      // cells to three sets just slot 2.
      for (int32_t c = context->autofitCount; c < row->cellCount; ++c) grown[c] = 0;
      context->autofitWidths = grown;
      context->autofitCount = row->cellCount;
    }
    // Rows and cells with a preferred width do not add their words, but the array has already
    // grown to take the row's cell count.
    if (row->rowProps.preferredWidthUnit != 0) continue;
    for (int32_t c = 0; c < row->cellCount && row->cells; ++c) {
      const RtfTableCell& cell = row->cells[c];
      if (cell.cellDef.preferredWidthUnit != 0) continue;
      double widest = 0;
      const int status = RtfPageCalc_WidestWord(document, context, cell.items, cell.itemCount, &widest);
      if (status != VK_SUCCESS) return status;
      if (widest > context->autofitWidths[c]) context->autofitWidths[c] = widest;
    }
  }
  return VK_SUCCESS;
}
