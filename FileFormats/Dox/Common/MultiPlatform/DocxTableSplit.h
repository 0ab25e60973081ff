// Rows that cross a page end: the line bottoms a cell's measure leaves
// (where its content may break), and the cut of every cell of a row on
// each of the pages the row covers.
#ifndef VK_DOCX_TABLE_SPLIT_H
#define VK_DOCX_TABLE_SPLIT_H

#include <cstdint>

struct DocxTableLayout;

// A row covers at most this many pages after its first; the last is cut
// at its page's end like the others, and what is left of the row is not
// shown (nothing overflows the body).
constexpr int32_t kDocxMaxRowParts = 256;
// Break places kept per cell; a cell with more breaks only at these.
constexpr int32_t kDocxMaxCellMarks = 1 << 18;

struct DocxCellLineMark {
  double bottom;      // from the top of the cell's content
  int32_t line;       // line number in its paragraph (1-based); 0 after a nested table row
  int32_t lineCount;  // lines of that paragraph
  int32_t widow;      // the paragraph has widow control
  double extraBelow;  // the line's height of a proportional rule below its text
  // Where the content goes on after a break here: the next line's top (the
  // spacing between them stays with the break).
  double resume;
  // The spacing the line's paragraph still owes after it when the line ends
  // that paragraph: a break here needs room for it too.
  double owed;
};

struct DocxCellLineMarks {
  DocxCellLineMark* marks;
  int32_t count, capacity;
  double origin;  // the y the cell's content was measured from
};

// A line (or nested row) of the cell being measured ends at the page y
// bottom; top, when known, is where it begins.
void DocxCellLineMarks_Add(DocxCellLineMarks* marks, double bottom, int32_t line, int32_t lineCount, int32_t widow,
                           double extraBelow = 0, double top = -1);
void DocxCellLineMarks_Free(DocxCellLineMarks* marks);
// The paragraph whose lines were added from mark `first` on owes `owed`
// after its last line (only when that paragraph added a mark).
void DocxCellLineMarks_SetOwed(DocxCellLineMarks* marks, int32_t first, double owed);

// The end of the content one cell shows on a page: from is where the page's
// part begins, room the content height the page has for it. The content
// ends at a break place; a paragraph's last line stays only with room for
// the spacing its paragraph owes after it. A paragraph's last line does not
// stand alone on the next page nor its first alone on this one when
// widowRule is 1 (widow control in compatibility mode 15). Nothing fitting
// gives from, unless atPageTop: then the next break place (the content is
// cut there).
double DocxTableSplit_NextCut(const DocxCellLineMarks* marks, double contentHeight, double from, double room,
                              int32_t atPageTop, int32_t widowRule);

// The room each part of a split row has: part 0 `first` (from the row's top
// to its column's or page's bottom), parts 1..columnParts `column` (the
// further columns of the page the row starts on), later parts `next`.
struct DocxRowRooms {
  double first;
  double column;
  int32_t columnParts;
  double next;
};

// The parts of row r: part 0 has the height first (from the row's top to
// the page bottom), each later part the height next. Fills each cell's
// partFrom/partTo for part `part` and answers the part's height; *last is 1
// when the row ends on that part, *moves 1 when part 0 would show no line of
// a cell whose only content is one paragraph (the row moves whole instead)
// or of any cell. atPageTop: part 0 starts at a page's top.
double DocxTableSplit_PartCuts(DocxTableLayout* layout, int32_t r, int32_t part, double first, double next,
                               int32_t atPageTop, int32_t widowRule, int32_t* last, int32_t* moves);
// The same with each part's room from rooms.
double DocxTableSplit_PartCutsIn(DocxTableLayout* layout, int32_t r, int32_t part, const DocxRowRooms& rooms,
                                 int32_t atPageTop, int32_t widowRule, int32_t* last, int32_t* moves);

// Whether row r may be split at a page end: not a header row, not of exact
// height, no vertical merge starting in it that reaches below it (unless
// mergeSplits: the merge's first cell is split by its lines), and neither
// w:cantSplit nor of an at-least height its content stays within, unless
// canSplitAnyway (the row is taller than a page).
int32_t DocxTableSplit_RowSplits(const DocxTableLayout* layout, int32_t r, int32_t canSplitAnyway,
                                 int32_t mergeSplits = 0);

// Row r's vertical merges split by their lines: the parts of r show their
// first cells' whole content, so each gives back, once, what it needed the
// row ending it to add; that row keeps what its other merges still need.
void DocxTableSplit_DropMergeGrowth(DocxTableLayout* layout, int32_t r);
// The height the merges ending in endRow add to it changes by delta (the
// row's height, its mergeGrowth and the merged heights of those merges).
void DocxTableSplit_ChangeMergeGrowth(DocxTableLayout* layout, int32_t endRow, double delta);
// Row endRow grew by delta for another reason than its merges (the line below
// it): the merged heights of the merges ending there follow.
void DocxTableSplit_GrowMergesEndingAt(DocxTableLayout* layout, int32_t endRow, double delta);

// The part of row r's bottom border its height leaves out, which must fit
// above the page's end too: half its widest bottom border (half tableBottom,
// the table's bottom border in pixels, when that is wider); 0 for the last
// row, whose height holds its whole border, and for a row of exact height.
double DocxTableSplit_BorderBelow(const DocxTableLayout* layout, int32_t r, double tableBottom);

// Where row r placed at y ends for the fit test: y + its height + the border
// below it. The row fits when the page's bottom lies below that.
double DocxTableSplit_RowEnd(const DocxTableLayout* layout, int32_t r, double y, double tableBottom);

// The last row the vertical merges of row r reach that go on below it; r
// when none does.
int32_t DocxTableSplit_MergeEndRow(const DocxTableLayout* layout, int32_t r);

// The largest content bottom of row r's cells below its top: a merge's
// first cell counts the content of the whole merge, a continuing cell none.
double DocxTableSplit_MaxCellBottom(const DocxTableLayout* layout, int32_t r);

// The row walk's clause for row r at y whose vertical merge goes on below
// it: when the page end at bottom splits the merge's rows, the row stays on
// this page only when its cells' content ends above bottom and it was not
// already resumed (moved to this page for its merge). 1 when the row may
// stay (as every row without such a merge), 0 when the page ends before it.
int32_t DocxTableSplit_MergeRowFits(const DocxTableLayout* layout, int32_t r, double y, double bottom,
                                    double tableBottom, int32_t resumed);

#endif
