// Tables of the body pass: pagination between rows (header rows repeated
// on every continuation page), the render of a page's rows, and the
// document-core road's export of tables to the builder.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxNotes.h"
#include "DocxPageItems.h"
#include "DocxRead.h"
#include "DocxSettings.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTableDivisions.h"
#include "DocxTableLayout.h"
#include "DocxTableSplit.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "vkstatus.h"

namespace docx_table_body_detail {

constexpr int kCancelled = -100;

bool NameIs(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The table records of one body table, in kernel memory (they are large).
struct TableRecords {
  DocxTableLayout* layout = static_cast<DocxTableLayout*>(V_LocalAllocInit(1, sizeof(DocxTableLayout), VK_SRC));
  DocxTableFormat* format = static_cast<DocxTableFormat*>(V_LocalAlloc(1, sizeof(DocxTableFormat), VK_SRC));
  // The list counters as they stood before the table (pagination), and
  // whether its cells hold labels.
  DocxAbstractNum* numbering = nullptr;
  int32_t numberingCount = 0;
  int32_t labels = 0;
  // Per row: the height and count of the footnotes its cells reference,
  // and the spacing below its last note's last line.
  double* noteHeights = nullptr;
  int32_t* noteCounts = nullptr;
  double* noteTrailings = nullptr;
  TableRecords() { DocxTableProps_Init(format); }
  TableRecords(const TableRecords&) = delete;
  TableRecords& operator=(const TableRecords&) = delete;
  ~TableRecords() {
    DocxFreeAbstractNumArray(numbering, numberingCount);
    V_LocalFree(noteHeights, VK_SRC);
    V_LocalFree(noteCounts, VK_SRC);
    V_LocalFree(noteTrailings, VK_SRC);
    DocxTableLayout_FreeRows(layout);
    DocxTableProps_FreeBuffer(format);
    V_LocalFree(layout, VK_SRC);
    V_LocalFree(format, VK_SRC);
  }
  bool ok() const { return layout && format; }
};

// Ends the current page before row (0: before the table) and opens the
// next. Split: the page ends inside the row after its part `part` and the
// next shows the row from part + 1; rooms are the rooms its parts were cut
// with and atTop whether part 0 began at its column's top (a render
// computes the cuts of its parts again from them).
int BreakBeforeRow(DocxDocument* d, DocxNode table, int32_t row, const TableRecords& t, bool split = false,
                   int32_t part = 0, const DocxRowRooms* rooms = nullptr, int32_t atTop = 0) {
  const double room = rooms ? rooms->first : 0;
  const DocxTableLayout* layout = t.layout;
  const int32_t index = d->currentElementIndex;
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.lastElement = row > 0 || split ? index : index - 1;
  record.lastRow = split ? row + 1 : row;
  if (split) {
    record.lastSplit = 1;
    record.lastRowY = room;
    record.lastRowMark = atTop;
  }
  if (!d->NewPage()) return VK_ERR_NO_MEMORY;
  DocxPageRecord& next = d->pageTable[d->pageNumber - 1];
  next.firstElement = index;
  next.firstNode = table;
  next.firstRow = row;
  next.firstLine = 0;
  next.section = d->currentSection;
  // The render counts the labels of the rows before its first one from the
  // table's start.
  if (t.numbering) {
    DocxFreeAbstractNumArray(next.numberingSnapshot, next.numberingSnapshotCount);
    const int copied =
        DocxCopyAbstractNumArray(t.numbering, t.numberingCount, &next.numberingSnapshot, &next.numberingSnapshotCount);
    if (copied != VK_SUCCESS) return copied;
  }
  next.firstRowLabels = t.labels;
  // Marks on the new page go on from the rows placed before it.
  next.footnoteNumber = d->footnoteCounter;
  next.footnoteStateSaved = 1;
  if (split) {
    next.firstSplit = 1;
    next.firstRowPart = part + 1;
    next.firstRowY = room;
    next.firstRowMark = atTop;
    next.firstRowColumnRoom = rooms ? rooms->column : 0;
    next.firstRowColumnParts = rooms ? rooms->columnParts : 0;
  }
  if (layout->hasHeaderRows && row > layout->lastHeaderRow) {
    next.repeatHeaderRows = 1;
    next.lastHeaderRow = layout->lastHeaderRow;
    next.headerRepeatRow = row;
  }
  // The objects listed from the cells going on go along (listed while the
  // table was measured, they stood on its first page).
  double* partTo = nullptr;
  int32_t cells = 0;
  if (split && row >= 0 && row < layout->rowCount && layout->rows[row].cells && layout->rows[row].cellCount > 0) {
    cells = layout->rows[row].cellCount;
    partTo = static_cast<double*>(V_LocalAlloc(static_cast<size_t>(cells), sizeof(double), VK_SRC));
    if (!partTo) return VK_ERR_NO_MEMORY;
    for (int32_t j = 0; j < cells; ++j) partTo[j] = layout->rows[row].cells[j].partTo;
  }
  const int moved = DocxDrawing_MoveCellObjects(d, index, row, partTo, cells);
  V_LocalFree(partTo, VK_SRC);
  if (moved != VK_SUCCESS) return moved;
  return DocxCallStatusCallback(d->status);
}

int32_t WidowRule(const DocxDocument* d) { return d->compatibilityMode >= 15; }

// Row r laid out over its column's or page's end from *y: its parts go on
// in the section's further columns, then on the following pages (and their
// columns) until its content ends; *y is left below its last part.
int SplitRow(DocxDocument* d, DocxNode table, const TableRecords& t, int32_t r, double header, int32_t atTop,
             double noteRoom, double* y) {
  DocxTableLayout* layout = t.layout;
  const bool repeat = layout->hasHeaderRows && r > layout->lastHeaderRow;
  const double headed = repeat ? header : 0;
  DocxRowRooms rooms = {d->headerBlockHeight + d->bodyBottom - *y - noteRoom, 0, 0, d->bodyBottom - headed};
  int32_t last = 0, moves = 0;
  double bottom = *y + DocxTableSplit_PartCutsIn(layout, r, 0, rooms, atTop, WidowRule(d), &last, &moves);
  bool startPage = true;
  for (int32_t part = 0; part < kDocxMaxRowParts; ++part) {
    // The cursor at the part's foot: the column's tallest y.
    d->y = bottom;
    const bool column = DocxFlow_HasNextColumn(d);
    if (column && startPage) {
      rooms.columnParts = part + 1;
      rooms.column = d->headerBlockHeight + d->bodyBottom - DocxFlow_ColumnsTop(d) - headed;
    }
    const DocxFlowRowPart next = {part + 1, atTop, rooms};
    int status = column ? DocxFlow_NextColumn(d, d->currentElementIndex, r, &next) : 0;
    if (status < 0) return status;
    double top = 0;
    if (status == 1) {
      if (repeat) DocxFlow_RepeatRowsAtColumnTop(d, layout->lastHeaderRow + 1);
      top = d->y + headed;
    } else {
      startPage = false;
      status = BreakBeforeRow(d, table, r, t, true, part, &rooms, atTop);
      if (status != VK_SUCCESS) return status;
      DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, d->currentSection);
      top = d->headerBlockHeight + headed;
    }
    bottom = top + DocxTableSplit_PartCutsIn(layout, r, part + 1, rooms, atTop, WidowRule(d), &last, &moves);
    if (last) break;
  }
  *y = bottom;
  return VK_SUCCESS;
}

// Text after a floating table flows round it (both passes alike).
int RegisterFloatingArea(DocxDocument* d, const TableRecords& t) {
  const DocxTableFormat* f = t.format;
  const double distances[4] = {f->distLeft, f->distTop, f->distRight, f->distBottom};
  return DocxWrapArea_RegisterTable(d, t.layout->x, f->floatY, t.layout->width, t.layout->height, distances);
}

bool InBodyFlow(const DocxDocument* d) {
  return d->partKind == 0 && !d->marginalMode && !d->inTableCell && !d->nestedLayout;
}

// A floating table becomes the page's floating table area: the next table
// of the page that reaches it flows below it.
void HoldFloatingTableArea(DocxDocument* d, const TableRecords& t) {
  const DocxTableLayout* layout = t.layout;
  if (!InBodyFlow(d) || !layout->rows || !(layout->height > 0) || !(layout->width > 0)) return;
  auto& area = d->floatTableArea;
  area.active = 1;
  area.page = d->pageNumber;
  area.element = d->currentElementIndex;
  area.left = layout->x;
  area.top = layout->y;
  area.width = layout->width;
  area.height = layout->height;
}

// The rows of a table laid out after the page's floating table, from the
// first whose bottom reaches the area and that lies beside it, move below
// it when the area starts within that row's height of the table's top. The
// area is used once; one the table starts below is dropped.
void FlowBelowFloatingTable(DocxDocument* d, TableRecords& t) {
  DocxTableLayout* layout = t.layout;
  auto& area = d->floatTableArea;
  layout->flowShift = 0;
  if (!area.active || !InBodyFlow(d) || !layout->rows) return;
  if (area.page != d->pageNumber || area.element >= d->currentElementIndex) return;
  if (layout->y > area.top + area.height) {
    area.active = 0;
    return;
  }
  // A table narrowed to end at the area's edge touches it without reaching it.
  constexpr double kTouch = 0.5;
  const bool beside = area.left + area.width > layout->x + kTouch && layout->x + layout->width > area.left + kTouch;
  int32_t noted = -1;
  for (int32_t r = layout->startRow; beside && r <= layout->endRow && noted < 0; ++r)
    if (layout->rows[r].rowY + layout->rows[r].height >= area.top) noted = r;
  if (noted < 0 || area.top > layout->y + layout->rows[noted].height) return;
  area.active = 0;
  // The cursor after the table follows the rows where they are drawn.
  const double shift = area.top + area.height - layout->rows[noted].rowY;
  if (!(shift > 0)) return;
  for (int32_t r = noted; r <= layout->endRow; ++r) layout->rows[r].rowY += shift;
  layout->height += shift;
  layout->flowShiftRow = noted;
  layout->flowShift = shift;
}

// A table fixed on the page that the text has already reached (it starts
// at or above the cursor and ends below it) goes to the next page when the
// room left below the cursor could not take its whole height.
bool PageTableOverrunsFromCursor(const DocxDocument* d, const DocxTableFormat* f, double height, double bottom) {
  if (f->vertAnchor != 2) return false;
  const double tableBottom = f->floatY + height;
  return f->floatY <= d->y && tableBottom > d->y && bottom < d->y - f->floatY + tableBottom;
}

int ReplayListNumbering(DocxDocument* d, DocxNode table, int32_t startRow);

bool HasFootnoteReference(const pugi::xml_node& table) {
  return table.find_node([](const pugi::xml_node& n) { return NameIs(n, "w:footnoteReference"); });
}

// The notes of every row measured once (the cells only show their marks).
int MeasureRowNotes(DocxDocument* d, TableRecords& t) {
  const DocxTableLayout* layout = t.layout;
  if (layout->rowCount <= 0) return VK_SUCCESS;
  t.noteHeights = static_cast<double*>(V_LocalAllocInit(layout->rowCount, sizeof(double), VK_SRC));
  t.noteCounts = static_cast<int32_t*>(V_LocalAllocInit(layout->rowCount, sizeof(int32_t), VK_SRC));
  t.noteTrailings = static_cast<double*>(V_LocalAllocInit(layout->rowCount, sizeof(double), VK_SRC));
  if (!t.noteHeights || !t.noteCounts || !t.noteTrailings) return VK_ERR_NO_MEMORY;
  // Measuring leaves the trailing spacing of the page's notes placed so far.
  const double pageTrailing = d->noteTrailing;
  int status = VK_SUCCESS;
  for (int32_t r = 0; r < layout->rowCount && status == VK_SUCCESS; ++r) {
    status = DocxNotes_LayOutRowNotes(d, layout->rows[r].rowNode, &t.noteHeights[r], &t.noteCounts[r]);
    if (t.noteHeights[r] > 0) t.noteTrailings[r] = DocxFlow_MeasuredTrailing(d, t.noteHeights[r]);
  }
  d->noteTrailing = pageTrailing;
  return status;
}

// The room row r's notes add to the page's note area: the first note of a
// page (or column) brings the separator's.
double RowNoteRoom(DocxDocument* d, const TableRecords& t, int32_t r) {
  if (d->para.notePage != d->pageNumber) {
    d->para.notePage = d->pageNumber;
    d->para.pageNoteRoom = 0;
    d->para.pageNoteTrailing = 0;
  }
  const double notes = t.noteHeights ? t.noteHeights[r] : 0;
  if (!(notes > 0)) return 0;
  return notes + (d->para.pageNoteRoom > 0 ? 0 : d->noteLineHeight);
}

// Row r placed on the page: its notes join the page's note area.
void PlaceRowNotes(DocxDocument* d, const TableRecords& t, int32_t r, double noteRoom) {
  if (!t.noteCounts) return;
  d->footnoteCounter += t.noteCounts[r];
  if (!(noteRoom > 0)) return;
  d->para.pageNoteRoom += noteRoom;
  if (t.noteTrailings) d->noteTrailing = t.noteTrailings[r];
  d->para.pageNoteTrailing = d->noteTrailing;
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.footnoteAreaHeight += t.noteHeights[r];
  record.footnoteSeparatorHeight = d->noteLineHeight;
  record.footnoteTrailing = d->noteTrailing;
}

int Paginate(DocxDocument* d, DocxNode table, TableRecords& t) {
  DocxTableLayout* layout = t.layout;
  if (d->abstractNums && d->abstractNumCount > 0) {
    const int copied = DocxCopyAbstractNumArray(d->abstractNums, d->abstractNumCount, &t.numbering, &t.numberingCount);
    if (copied != VK_SUCCESS) return copied;
  }
  const bool rowNotes = HasFootnoteReference(pugi::xml_node(table));
  const int32_t held = d->rowNotesHeld;
  d->rowNotesHeld = rowNotes;
  int status = DocxDocument_LayoutTable(d, layout, t.format, table, d->y, 0, -1);
  d->rowNotesHeld = held;
  if (status != VK_SUCCESS) return status;
  if (rowNotes && (status = MeasureRowNotes(d, t)) != VK_SUCCESS) return status;
  // Cells may have been laid out more than once (the column grid's measure):
  // each numbered paragraph counts once. Without labels nothing moved.
  bool moved = false;
  for (int32_t i = 0; t.numbering && i < t.numberingCount && i < d->abstractNumCount && !moved; ++i)
    moved = std::memcmp(t.numbering[i].levelCounters, d->abstractNums[i].levelCounters,
                        sizeof d->abstractNums[i].levelCounters) != 0;
  t.labels = moved ? 1 : 0;
  if (moved) {
    DocxCopyAbstractNumCounters(t.numbering, t.numberingCount, d->abstractNums);
    if ((status = ReplayListNumbering(d, table, INT32_MAX)) != VK_SUCCESS) return status;
  }
  // The body's top on the page the cursor is on (a first page's header may
  // differ from the next pages').
  double top = d->headerBlockHeight;
  if (t.format->floating) {
    // A table floating in the text that would pass the page's bottom starts
    // the next page (text after it is not pushed aside yet).
    const double bottom = top + d->bodyBottom;
    const bool pageHasContent = d->y > top + 0.5 && d->currentElementIndex > 0;
    if (pageHasContent && (layout->height > d->bodyBottom ||
                           (t.format->vertAnchor == 0 && t.format->floatY + layout->height > bottom) ||
                           PageTableOverrunsFromCursor(d, t.format, layout->height, bottom)))
    {
      status = BreakBeforeRow(d, table, 0, t);
      if (status != VK_SUCCESS) return status;
      DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, d->currentSection);
      d->y = d->headerBlockHeight;
    }
    // Its notes lie on the page it is placed on.
    for (int32_t r = 0; r < layout->rowCount; ++r) PlaceRowNotes(d, t, r, RowNoteRoom(d, t, r));
    FlowBelowFloatingTable(d, t);
    HoldFloatingTableArea(d, t);
    const int32_t areas = d->wrapAreaCount;
    status = RegisterFloatingArea(d, t);
    // An area newly registered above the cursor takes the floating table
    // area's place: later tables move below it as they meet it. Older
    // documents' tables do not meet wrap areas, so theirs stays.
    if (status == VK_SUCCESS && d->wrapAreasOnce && d->wrapAreaCount > areas && d->compatibilityMode >= 15)
      d->floatTableArea.active = 0;
    return status;
  }
  FlowBelowFloatingTable(d, t);
  bool shifted = false;
  double header = 0;
  for (int32_t r = 0; layout->hasHeaderRows && r <= layout->lastHeaderRow && r < layout->rowCount; ++r)
    header += layout->rows[r].height;
  const DocxTableBorder& edge = t.format->tableBorders.sides[kDocxSideBottom];
  const double tableBottom = DocxTable_BorderBandPixels(d, edge);
  double y = d->y;
  int32_t placed = 0;
  // The row last moved to a new column or page for its vertical merge.
  int32_t resumedRow = -1;
  for (int32_t r = 0; r < layout->rowCount; ++r) {
    if (layout->flowShift > 0 && r == layout->flowShiftRow && !shifted) {
      y += layout->flowShift;
      shifted = true;
    }
    const double h = layout->rows[r].height;
    const double bottom = d->headerBlockHeight + d->bodyBottom;
    const double noteRoom = RowNoteRoom(d, t, r);
    const double noteBottom = DocxFlow_NoteBottom(d, top, bottom);
    // A row fits when it ends above the bottom with the half of its bottom
    // border its height leaves out; the notes of the page and of the row
    // stay below it. A row whose vertical merge goes on below it and is
    // split by the page end stays only when its merge's content ends above
    // the page end, and only once: a row moved here for its merge stays.
    const double rowBottom = DocxTableSplit_RowEnd(layout, r, y, tableBottom);
    const bool ownNotes = noteRoom > 0 && t.noteTrailings;
    const double notesBelow = DocxFlow_NotesBelow(d, noteRoom, ownNotes, ownNotes ? t.noteTrailings[r] : 0);
    const double limit = std::min(bottom, noteBottom - notesBelow);
    const bool mergeFits = DocxTableSplit_MergeRowFits(layout, r, y, limit, tableBottom, r == resumedRow) != 0;
    if (!(bottom > rowBottom) || !(noteBottom > rowBottom + notesBelow) || !mergeFits) {
      const bool atTop = placed == 0 && !(r == 0 && y > top + 0.5);
      const bool repeat = layout->hasHeaderRows && r > layout->lastHeaderRow;
      const double pageRoom = d->bodyBottom - (repeat ? header : 0);
      // A row splits at its column's or page's end between the lines of its
      // cells; a w:cantSplit row only when no page holds it. A merge whose
      // content passes the page end from a row that cannot move (moved here
      // for its merge, or at the page's top) splits its first cell by lines.
      // Unlike a line's fit in a split, these whole-row tests allow half a
      // pixel: a row that fills a page but for rounding stands whole at a
      // page's top (its excess cut) rather than leaving a sliver part on a
      // page of its own, and keeps its header rows above it in a new column.
      const bool mergeSplit = !mergeFits && (r == resumedRow || atTop) &&
                              y + DocxTableSplit_MaxCellBottom(layout, r) > limit;
      if (DocxTableSplit_RowSplits(layout, r, h > pageRoom + 0.5 || mergeSplit, mergeSplit)) {
        int32_t last = 0, moves = 0;
        DocxTableSplit_PartCuts(layout, r, 0, bottom - y - notesBelow, pageRoom, atTop, WidowRule(d), &last,
                                &moves);
        if (!moves && !last) {
          // The row's notes lie on the page it starts on.
          PlaceRowNotes(d, t, r, noteRoom);
          status = SplitRow(d, table, t, r, header, atTop, notesBelow, &y);
          if (status != VK_SUCCESS) return status;
          if (mergeSplit) DocxTableSplit_DropMergeGrowth(layout, r);
          top = d->headerBlockHeight;
          placed = 1;
          continue;
        }
      }
      // A row that does not fit goes to the section's next column, else to
      // the next page; one that fits on no page is placed at a page's top and
      // cut at its bottom.
      if (placed > 0 || (r == 0 && y > top + 0.5)) {
        d->y = y;
        status = DocxFlow_NextColumn(d, d->currentElementIndex, r);
        if (status < 0) return status;
        if (status == 1) {
          y = d->y;
          // Header rows head the new column too, when the row fits below them.
          if (repeat && y + header + h <= bottom + 0.5) {
            DocxFlow_RepeatRowsAtColumnTop(d, layout->lastHeaderRow + 1);
            y += header;
          }
          placed = 0;
          if (!mergeFits) resumedRow = r;
          --r;
          continue;
        }
        status = BreakBeforeRow(d, table, r, t);
        if (status != VK_SUCCESS) return status;
        DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, d->currentSection);
        // The new page's top: the row stands at it and moves no further.
        y = top = d->headerBlockHeight;
        if (repeat && header + h <= d->bodyBottom) y += header;
        placed = 0;
        if (!mergeFits) resumedRow = r;
        --r;  // the row again, at the top of the new page
        continue;
      }
    }
    // Rows count as lines of a column section that may be balanced.
    d->y = y;
    if ((status = DocxFlow_NoteLine(d, y, h)) != VK_SUCCESS) return status;
    PlaceRowNotes(d, t, r, noteRoom);
    y += h;
    ++placed;
  }
  d->y = y;
  return VK_SUCCESS;
}

// Rows at their places again after page parts changed their heights:
// repeated header rows first, then the range.
void PlaceRowsAgain(DocxTableLayout* layout) {
  const bool headers = layout->hasHeaderRows && layout->startRow > 0;
  const int32_t lastHeader = layout->lastHeaderRow < layout->startRow ? layout->lastHeaderRow : layout->startRow - 1;
  double h = 0;
  for (int32_t r = 0; headers && r <= lastHeader; ++r) {
    layout->rows[r].rowY = layout->y + h;
    h += layout->rows[r].height;
  }
  for (int32_t r = layout->startRow; r <= layout->endRow; ++r) {
    layout->rows[r].rowY = layout->y + h;
    h += layout->rows[r].height;
  }
  layout->height = h;
}

// The part of a split row a run of rows (a page's, or a column's) starts
// or ends with: part `part.part` cut with its rooms (none when !active).
struct RowCut {
  bool active = false;
  DocxFlowRowPart part = {};
};

// The page's first row continued from the page before, its last going on
// to the next.
RowCut PageHead(const DocxDocument* d, const DocxTableLayout* layout) {
  const DocxPageState& page = d->resumeState;
  RowCut cut;
  cut.active = page.firstSplit != 0;
  const double next = d->bodyBottom - (page.repeatHeaderRows ? layout->headerHeight : 0);
  cut.part = {page.firstRowPart, page.firstRowMark, {page.firstRowY, page.firstRowColumnRoom, page.firstRowColumnParts, next}};
  return cut;
}

RowCut PageTail(const DocxDocument* d, const DocxTableLayout* layout) {
  const DocxPageState& page = d->resumeState;
  RowCut cut;
  cut.active = page.lastSplit != 0;
  const double next = d->bodyBottom - (page.repeatHeaderRows ? layout->headerHeight : 0);
  cut.part = {0, page.lastRowMark, {page.lastRowY, next, 0, next}};
  return cut;
}

// The parts of the rows that cross the run's ends: the first row shows
// head's part, the last row part 0 of tail's cut.
void ShowRowParts(DocxDocument* d, DocxTableLayout* layout, const RowCut& head, const RowCut& tail) {
  if (!layout->rows || layout->rowCount <= 0) return;
  int32_t last = 0, moves = 0;
  const int32_t firstRow = layout->startRow;
  if (head.active && firstRow >= 0 && firstRow < layout->rowCount) {
    DocxTableRowLayout& row = layout->rows[firstRow];
    row.height = DocxTableSplit_PartCutsIn(layout, firstRow, head.part.part, head.part.rooms, head.part.atTop,
                                           WidowRule(d), &last, &moves);
    row.partShown = 1;
    // Its merges' first cells were split by lines: the rest is in this part.
    DocxTableSplit_DropMergeGrowth(layout, firstRow);
  }
  const int32_t endRow = layout->endRow;
  if (tail.active && endRow >= 0 && endRow < layout->rowCount && !(head.active && endRow == firstRow)) {
    DocxTableRowLayout& row = layout->rows[endRow];
    row.height = DocxTableSplit_PartCutsIn(layout, endRow, 0, tail.part.rooms, tail.part.atTop, WidowRule(d), &last,
                                           &moves);
    row.partShown = 1;
  }
  PlaceRowsAgain(layout);
}

// The labels of the numbered paragraphs in the rows before startRow (drawn
// on earlier pages, or all rows for the pagination) move their list
// counters, so the labels after them go on from there. Cells that continue
// a vertical merge show no content.
int ReplayRows(DocxDocument* d, const pugi::xml_node& table, int32_t startRow, int32_t depth);

int ReplayContent(DocxDocument* d, const pugi::xml_node& parent, int32_t depth) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (NameIs(child, "w:tbl") && depth + 1 < kDocxMaxTableNesting) {
      const int status = ReplayRows(d, child, INT32_MAX, depth + 1);
      if (status != VK_SUCCESS) return status;
      continue;
    }
    if (NameIs(child, "w:sdt") && depth + 1 < kDocxMaxSdtRowNesting) {
      const int status = ReplayContent(d, child.child("w:sdtContent"), depth + 1);
      if (status != VK_SUCCESS) return status;
      continue;
    }
    const pugi::xml_node pPr = child.child("w:pPr");
    if (!NameIs(child, "w:p") || !pPr) continue;
    DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
    d->reader.listLabelPending = 0;
    if (DocxParser_ParseParaProps(d, pPr.first_child().internal_object(), d->currentPara, nullptr, 0, 0) == kCancelled)
      return kCancelled;
    if (d->reader.listLabelPending) DocxList_AdvanceCounter(d, d->listState->numId, d->listState->level);
    d->reader.listLabelPending = 0;
  }
  return VK_SUCCESS;
}

int ReplayRows(DocxDocument* d, const pugi::xml_node& table, int32_t startRow, int32_t depth) {
  DocxNode row = nullptr;
  if (DocxTable_CollectRows(table.internal_object(), &row, 1) < 1) return VK_SUCCESS;
  DocxNode* cells = static_cast<DocxNode*>(V_LocalAlloc(kDocxMaxRowCells, sizeof(DocxNode), VK_SRC));
  if (!cells) return VK_ERR_NO_MEMORY;
  int status = VK_SUCCESS;
  for (int32_t r = 0; row && r < startRow && r < kDocxMaxTableRows && status == VK_SUCCESS;
       ++r, row = DocxTable_NextRowOfTable(row)) {
    const int32_t count = DocxTable_CollectCells(row, cells, kDocxMaxRowCells);
    for (int32_t c = 0; c < count && status == VK_SUCCESS; ++c) {
      const pugi::xml_node tc(cells[c]);
      const pugi::xml_node merge = tc.child("w:tcPr").child("w:vMerge");
      if (merge && std::strcmp(merge.attribute("w:val").value(), "restart") != 0) continue;
      status = ReplayContent(d, tc, depth);
    }
  }
  V_LocalFree(cells, VK_SRC);
  return status;
}

// The replay at the table's level: the reader's state (keep chains and the
// like) and the current properties are as they were after it.
int ReplayListNumbering(DocxDocument* d, DocxNode table, int32_t startRow) {
  if (!d->listState || !d->abstractNums || !d->currentPara || !d->defaultPara || startRow <= 0) return VK_SUCCESS;
  auto* reader = static_cast<DocxReaderState*>(V_LocalAlloc(1, sizeof(DocxReaderState), VK_SRC));
  if (!reader) return VK_ERR_NO_MEMORY;
  std::memcpy(reader, &d->reader, sizeof *reader);
  const int status = ReplayRows(d, pugi::xml_node(table), startRow, 0);
  std::memcpy(&d->reader, reader, sizeof *reader);
  V_LocalFree(reader, VK_SRC);
  DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
  if (d->currentRun && d->defaultRun) DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 1);
  return status;
}

// Draws rows [startRow, endRow] (-1: to the table's end) of the page, or of
// one column of it: firstHere and lastHere when the page starts or ends
// there (the page's split rows), else the parts head and tail of the rows
// split between the run's column and its neighbours.
int RenderRows(DocxDocument* d, DocxNode table, TableRecords& t, int32_t startRow, int32_t endRow, bool firstHere,
               bool lastHere, RowCut head = RowCut(), RowCut tail = RowCut()) {
  const DocxPageState& page = d->resumeState;
  if (firstHere && (startRow > 0 || page.firstSplit)) {
    d->y = d->headerBlockHeight;
    if (page.repeatHeaderRows) {
      t.layout->hasHeaderRows = 1;
      t.layout->lastHeaderRow = page.lastHeaderRow;
    }
  }
  int status = firstHere && page.firstRowLabels ? ReplayListNumbering(d, table, startRow) : VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  struct Held {
    DocxDocument* d;
    int32_t saved;
    ~Held() { d->rowNotesHeld = saved; }
  } held{d, d->rowNotesHeld};
  d->rowNotesHeld = HasFootnoteReference(pugi::xml_node(table));
  status = DocxDocument_LayoutTable(d, t.layout, t.format, table, d->y, startRow, endRow);
  if (status != VK_SUCCESS || !t.layout->rows) return status;
  if (firstHere) head = PageHead(d, t.layout);
  if (lastHere) tail = PageTail(d, t.layout);
  if (!t.format->floating) ShowRowParts(d, t.layout, head, tail);
  FlowBelowFloatingTable(d, t);
  if (t.format->floating) {
    HoldFloatingTableArea(d, t);
    if ((status = RegisterFloatingArea(d, t)) != VK_SUCCESS) return status;
  }
  const int32_t drawing = d->drawing;
  d->drawing = 1;
  status = DocxDocument_LayoutTable(d, t.layout, t.format, table, d->y, startRow, endRow);
  // The notes of the rows drawn here, once each, stacked in the note area; a
  // row continued from the page before drew its notes there. Notes that would
  // start above the rows (taller than the page, their row placed at its top
  // whatever its notes) go below the rows instead.
  const bool notesOverflow = d->bottomLimit - d->noteHeightToDraw < t.layout->y;
  double noteFloor = notesOverflow ? DocxNotes_FloorBelow(d, t.layout->y + t.layout->height) : 0;
  for (int32_t r = t.layout->startRow; status == VK_SUCCESS && d->rowNotesHeld && r <= t.layout->endRow; ++r) {
    if (head.active && r == t.layout->startRow) continue;
    int32_t count = 0;
    const double y = d->y;
    status = DocxNotes_LayOutRowNotes(d, t.layout->rows[r].rowNode, nullptr, &count, &noteFloor);
    d->y = y;
    d->footnoteCounter += count;
  }
  d->drawing = drawing;
  if (status == VK_SUCCESS && !t.format->floating) d->y = t.layout->y + t.layout->height;
  return status;
}

// A run that starts with part `part` of a row split between columns.
RowCut HeadOf(const DocxFlowRowPart& part) {
  RowCut cut;
  cut.active = part.part > 0;
  cut.part = part;
  return cut;
}

// A run that ends where the next column goes on with part `next` of its last row.
RowCut TailOf(const DocxFlowRowPart& next) {
  RowCut cut = HeadOf(next);
  cut.part.part = 0;
  return cut;
}

// The table being rendered goes on to the next page.
bool EndsOnALaterPage(const DocxDocument* d) {
  return d->currentElementIndex == d->resumeState.lastElement && d->resumeState.lastRow > 0;
}

// The page's rows, one run of them per column the pagination moved them to
// (a row split between columns ends one run and starts the next).
int Render(DocxDocument* d, DocxNode table, TableRecords& t) {
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstHere = index == page.firstElement && page.firstNode == table;
  const bool lastHere = index == page.lastElement && page.lastRow > 0;
  int32_t startRow = firstHere ? page.firstRow : 0;
  int32_t startPart = firstHere && page.firstSplit ? page.firstRowPart : 0;
  const int32_t endRow = lastHere ? page.lastRow - 1 : -1;
  // No switch left inside the page's rows: they are drawn in one run.
  auto lastRun = [endRow](int32_t from, int32_t fromPart, int32_t next, int32_t nextPart) {
    if (next == INT32_MAX || (endRow >= 0 && next > endRow)) return true;
    return next < from || (next == from && nextPart <= fromPart);
  };
  auto runEnd = [](int32_t next, const DocxFlowRowPart& part) { return part.part > 0 ? next : next - 1; };
  DocxFlow_RenderRowPart(d, index, startRow, startPart);
  int32_t next = DocxFlow_NextRenderLine(d, index);
  DocxFlowRowPart nextPart = DocxFlow_NextRenderRowPart(d, index);
  if (lastRun(startRow, startPart, next, nextPart.part))
    return RenderRows(d, table, t, startRow, endRow, firstHere, lastHere);
  int status = RenderRows(d, table, t, startRow, runEnd(next, nextPart), firstHere, false, RowCut(), TailOf(nextPart));
  for (int32_t runs = 1; status == VK_SUCCESS && runs <= kDocxColumnRecords; ++runs) {
    startRow = next;
    startPart = nextPart.part;
    const RowCut head = HeadOf(nextPart);
    DocxFlow_RenderRowPart(d, index, startRow, startPart);
    next = DocxFlow_NextRenderLine(d, index);
    nextPart = DocxFlow_NextRenderRowPart(d, index);
    const bool last = lastRun(startRow, startPart, next, nextPart.part);
    TableRecords column;
    if (!column.ok()) return VK_ERR_NO_MEMORY;
    if (const int32_t headers = DocxFlow_RenderedHeaderRows(d, index)) {
      column.layout->hasHeaderRows = 1;
      column.layout->lastHeaderRow = headers - 1;
    }
    status = RenderRows(d, table, column, startRow, last ? endRow : runEnd(next, nextPart), false, last && lastHere,
                        head, last ? RowCut() : TailOf(nextPart));
    if (last) break;
  }
  return status;
}

// ---- Document-core road ----

struct BuilderMerge {
  int32_t row[kDocxMaxGridColumns];
  int32_t span[kDocxMaxGridColumns];
};

int EmitCellContent(DocxDocument* d, const pugi::xml_node& parent, int32_t row, int32_t column, int32_t depth);

int EmitCellChild(DocxDocument* d, const pugi::xml_node& child, int32_t row, int32_t column, int32_t depth) {
  if (NameIs(child, "w:p")) {
    d->builderCell[0] = row;
    d->builderCell[1] = column;
    DocxFlowContext flow;
    std::memset(&flow, 0, sizeof flow);
    flow.inTableCell = 1;
    const int32_t children = static_cast<int32_t>(std::distance(child.begin(), child.end()));
    int status = DocxParser_ParseParagraph(d, child.first_child().internal_object(), &flow, 0, 0, children, nullptr, 0);
    DocxFreeFlowContext(&flow);
    if (status == kDocxParseTableInRun) status = VK_SUCCESS;
    return status;
  }
  if (NameIs(child, "w:tbl")) {
    d->builderCell[0] = row;
    d->builderCell[1] = column;
    return DocxTable_EmitToBuilder(d, child.internal_object(), depth + 1);
  }
  if (NameIs(child, "w:sdt") && depth < kDocxMaxSdtRowNesting)
    return EmitCellContent(d, child.child("w:sdtContent"), row, column, depth + 1);
  return VK_SUCCESS;
}

int EmitCellContent(DocxDocument* d, const pugi::xml_node& parent, int32_t row, int32_t column, int32_t depth) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    const int status = EmitCellChild(d, child, row, column, depth);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// A cell with the run properties of the content tags around it on the
// defaults, which get their own values back after.
int EmitTaggedCell(DocxDocument* d, const pugi::xml_node& tc, int32_t row, int32_t column, int32_t depth) {
  const pugi::xml_node parent = tc.parent();
  if (!NameIs(parent, "w:sdtContent") || !d->defaultRun) return EmitCellContent(d, tc, row, column, depth);
  DocxRunProps* saved = static_cast<DocxRunProps*>(V_LocalAllocInit(1, sizeof(DocxRunProps), VK_SRC));
  if (!saved) return VK_ERR_NO_MEMORY;
  DocxRunProps::CopyFrom(saved, d->defaultRun, 1);
  int status = DocxTable_ApplyCellTagRunProps(d, tc.internal_object(), d->defaultRun);
  if (status == VK_SUCCESS) status = EmitCellContent(d, tc, row, column, depth);
  DocxRunProps::CopyFrom(d->defaultRun, saved, 1);
  V_LocalFree(saved, VK_SRC);
  return status;
}

void ToBuilderBorder(DocBuilderBorder* out, const DocxTableBorder& in) {
  out->present = in.set && in.style > 1;
  out->style = static_cast<uint32_t>(in.style);
  out->color = static_cast<int32_t>(in.colour & 0x00FFFFFFu);
  out->size = in.size / 8.0;
}

}  // namespace docx_table_body_detail

int DocxTable_LayoutBodyTable(DocxDocument* document, DocxNode table) {
  using namespace docx_table_body_detail;
  if (!document || !table) return VK_ERR_INVALID_PARAMETER;
  TableRecords t;
  if (!t.ok()) return VK_ERR_NO_MEMORY;
  DocxTable_EnterDivisions(document, table, t.layout);
  // The spacing after the paragraph before stays whatever the first cell's
  // style: contextual spacing joins paragraphs only.
  int status = document->rendering ? Render(document, table, t) : Paginate(document, table, t);
  if (status == VK_SUCCESS && document->rendering && !t.format->floating && !EndsOnALaterPage(document))
    status = DocxTable_DrawEndedDivisions(document, table);
  document->spacingDebt = 0;
  document->para.contextual = 0;
  document->para.previousStyleName[0] = 0;
  return status;
}

int DocxTable_LayoutAreaTable(DocxDocument* document, DocxNode table, int32_t draw, double* height,
                              int32_t* floating) {
  using namespace docx_table_body_detail;
  if (height) *height = 0;
  if (floating) *floating = 0;
  if (!document || !table) return VK_ERR_INVALID_PARAMETER;
  TableRecords t;
  if (!t.ok()) return VK_ERR_NO_MEMORY;
  const double y = document->y;
  const int32_t drawing = document->drawing;
  // The cells' paragraphs are not at a page's top (the area lies above it).
  const double bodyTop = document->headerBlockHeight;
  document->headerBlockHeight = 0;
  // Measured first; drawn from the measure, as a body table's page is.
  document->drawing = 0;
  int status = DocxDocument_LayoutTable(document, t.layout, t.format, table, y, 0, -1);
  if (status == VK_SUCCESS && draw) {
    document->drawing = 1;
    status = DocxDocument_LayoutTable(document, t.layout, t.format, table, y, 0, -1);
  }
  document->drawing = drawing;
  document->headerBlockHeight = bodyTop;
  document->y = y;
  if (status != VK_SUCCESS) return status;
  // A floating table holds no room in a header, footer or note; in a text
  // box the text after it goes on below it.
  if (height) *height = t.format->floating && document->textBoxContent <= 0 ? 0 : t.layout->height;
  if (floating) *floating = t.format->floating ? 1 : 0;
  return VK_SUCCESS;
}

int DocxTable_EmitToBuilder(DocxDocument* d, DocxNode table, int32_t depth) {
  using namespace docx_table_body_detail;
  if (!d || !table || !d->builder) return VK_ERR_INVALID_PARAMETER;
  if (depth >= kDocxMaxTableNesting) return VK_SUCCESS;
  DocCoreBuilder* builder = d->builder;
  TableRecords t;
  if (!t.ok()) return VK_ERR_NO_MEMORY;
  const pugi::xml_node tbl(table);
  DocxTableFormat* format = t.format;
  int status = DocxDocument_ReadTableProps(d, tbl.child("w:tblPr").first_child().internal_object(), format, 0);
  if (status != VK_SUCCESS) return status;
  if (const pugi::xml_node grid = tbl.child("w:tblGrid")) DocxDocument_ReadTableGrid(d, grid.internal_object(), format, nullptr);
  const int32_t count = DocxTable_CountRows(tbl.first_child().internal_object(), 0, INT32_MAX);
  const int32_t rowCount = count > kDocxMaxTableRows ? kDocxMaxTableRows : count;
  if (rowCount <= 0) return VK_SUCCESS;
  DocxNode* rows = static_cast<DocxNode*>(V_LocalAlloc(rowCount, sizeof(DocxNode), VK_SRC));
  DocxNode* cells = static_cast<DocxNode*>(V_LocalAlloc(kDocxMaxRowCells, sizeof(DocxNode), VK_SRC));
  BuilderMerge* merges = static_cast<BuilderMerge*>(V_LocalAlloc(1, sizeof(BuilderMerge), VK_SRC));
  struct Frees {
    void* blocks[3];
    ~Frees() {
      for (void* b : blocks) V_LocalFree(b, VK_SRC);
    }
  } frees{{rows, cells, merges}};
  if (!rows || !cells || !merges) return VK_ERR_NO_MEMORY;
  const int32_t n = DocxTable_CollectRows(table, rows, rowCount);
  // Columns: the grid, else the widest row in grid columns.
  int32_t columns = format->gridColumnCount;
  if (columns == 0) {
    for (int32_t r = 0; r < n; ++r) {
      int64_t c = 0;
      const int32_t k = DocxTable_CollectCells(rows[r], cells, kDocxMaxRowCells);
      for (int32_t j = 0; j < k; ++j) {
        const pugi::xml_attribute span = DocxXml_Val(pugi::xml_node(cells[j]).child("w:tcPr").child("w:gridSpan"));
        const int64_t s = span ? DocxRead_Int64(span.value()) : 1;
        c += s < 1 ? 1 : s > kDocxMaxGridColumns ? kDocxMaxGridColumns : s;
      }
      if (c > columns) columns = c > kDocxMaxGridColumns ? kDocxMaxGridColumns : static_cast<int32_t>(c);
    }
  }
  if (columns <= 0) return VK_SUCCESS;
  status = depth > 0 ? builder->BeginNestedTable(builder->GetCurrentTable(), d->builderCell[0], d->builderCell[1], n,
                                                 columns)
                     : builder->BeginTable(n, columns);
  if (status != VK_SUCCESS) return status;
  const DocBuilderTableProps alignment = {format->tableIndent / kDocxLayoutDpi, 5};
  status = builder->SetTableAlignment(&alignment);
  const DocxSectionProps* section = d->currentSection;
  const double room = section ? section->pageWidth - section->marginLeft - section->marginRight : 0;
  for (int32_t c = 0; c < columns && status == VK_SUCCESS; ++c) {
    const double width = format->gridColumnCount ? format->gridWidths[c] : room / columns;
    const DocBuilderRowColumn record = {static_cast<uint32_t>(c), (width < 0 ? -width : width) / kDocxLayoutDpi};
    status = builder->SetColumnWidth(&record);
  }
  for (int32_t c = 0; c < kDocxMaxGridColumns; ++c) merges->row[c] = -1;
  const int32_t savedCell[2] = {d->builderCell[0], d->builderCell[1]};
  for (int32_t r = 0; r < n && status == VK_SUCCESS; ++r) {
    DocxTableFormat rowFormat;
    std::memcpy(&rowFormat, format, sizeof rowFormat);
    status = DocxDocument_ReadRowProps(d, pugi::xml_node(rows[r]).child("w:trPr").first_child().internal_object(),
                                       &rowFormat);
    if (status != VK_SUCCESS) break;
    if (rowFormat.rowHeightRule == 1 || rowFormat.rowHeightRule == 2) {
      const DocBuilderRowColumn height = {static_cast<uint32_t>(r), rowFormat.rowHeight / kDocxLayoutDpi};
      status = builder->SetRowHeight(&height);
    }
    const int32_t k = DocxTable_CollectCells(rows[r], cells, kDocxMaxRowCells);
    int64_t column = rowFormat.gridBefore < 0 ? 0 : rowFormat.gridBefore > columns ? columns : rowFormat.gridBefore;
    for (int32_t j = 0; j < k && status == VK_SUCCESS && column < columns; ++j) {
      DocxTableFormat cellFormat;
      std::memcpy(&cellFormat, &rowFormat, sizeof cellFormat);
      cellFormat.cellMargins = cellFormat.defaultCellMargins;
      const pugi::xml_node tc(cells[j]);
      status = DocxDocument_ReadCellProps(d, tc.child("w:tcPr").first_child().internal_object(), &cellFormat, 0);
      if (status != VK_SUCCESS) break;
      int32_t span = cellFormat.gridSpan > 0 ? cellFormat.gridSpan : 1;
      if (cellFormat.hMerged && cellFormat.gridSpan <= 0) {
        if (!cellFormat.hMergeRestart) continue;  // covered by the cell before
        span = DocxTable_CountHMergedCells(tc.internal_object(), j);
      }
      if (column + span > columns) span = static_cast<int32_t>(columns - column);
      const int32_t c = static_cast<int32_t>(column);
      const bool continues = cellFormat.vMerged && !cellFormat.vMergeRestart && merges->row[c] >= 0;
      if (!continues && merges->row[c] >= 0) {
        if (r - 1 > merges->row[c])
          status = builder->MergeCells(merges->row[c], c, r - 1, c + merges->span[c] - 1);
        merges->row[c] = -1;
        if (status == 0) status = VK_SUCCESS;  // a region the builder refuses is left unmerged
      }
      if (cellFormat.vMerged && !continues) {
        merges->row[c] = r;
        merges->span[c] = span;
      }
      DocBuilderCellProps props;
      std::memset(&props, 0, sizeof props);
      props.row = static_cast<uint32_t>(r);
      props.column = static_cast<uint32_t>(c);
      props.marginTop = cellFormat.cellMargins.top / kDocxLayoutDpi;
      props.marginBottom = cellFormat.cellMargins.bottom / kDocxLayoutDpi;
      props.marginLeft = cellFormat.cellMargins.left / kDocxLayoutDpi;
      props.marginRight = cellFormat.cellMargins.right / kDocxLayoutDpi;
      const int32_t order[4] = {kDocxSideTop, kDocxSideBottom, kDocxSideLeft, kDocxSideRight};
      for (int32_t i = 0; i < 4; ++i) {
        const DocxTableBorder& own = cellFormat.cellBorders.sides[order[i]];
        ToBuilderBorder(&props.borders[i], own.set ? own : format->tableBorders.sides[order[i]]);
      }
      props.backgroundSet = cellFormat.shadingSet;
      props.backgroundColor = static_cast<int32_t>(cellFormat.shadingFill & 0x00FFFFFFu);
      if (status == VK_SUCCESS) status = builder->SetCellProps(&props);
      if (status == VK_SUCCESS && !continues) status = EmitTaggedCell(d, tc, r, c, depth);
      if (status == VK_SUCCESS && span > 1 && !cellFormat.vMerged) {
        status = builder->MergeCells(r, c, r, c + span - 1);
        if (status == 0) status = VK_SUCCESS;
      }
      column += span;
    }
    if (status == VK_SUCCESS) status = DocxCallStatusCallback(d->status);
  }
  for (int32_t c = 0; c < columns && status == VK_SUCCESS; ++c)
    if (merges->row[c] >= 0 && n - 1 > merges->row[c]) {
      status = builder->MergeCells(merges->row[c], c, n - 1, c + merges->span[c] - 1);
      if (status == 0) status = VK_SUCCESS;
    }
  d->builderCell[0] = savedCell[0];
  d->builderCell[1] = savedCell[1];
  const int end = builder->EndTable();
  if (status == VK_SUCCESS && end != VK_SUCCESS) status = end;
  return status;
}
