// Sections, columns and endnotes of the body pass: where a section ends the
// next one starts (same page, next page, next odd or even page), multi-column
// sections move their lines from column to column and a continuous break
// balances them, and endnotes are placed after a section's or the body's
// last content. Pagination records per page what the render replays.
#ifndef VK_DOCX_FLOW_H
#define VK_DOCX_FLOW_H

#include <cstdint>

#include "DocxStructs.h"
#include "DocxTableSplit.h"

struct DocxEndnoteList;

enum DocxFlowEventKind : int32_t {
  kDocxFlowColumn = 1,      // before line `line` of element `element`: column `column` at x, top y
  kDocxFlowSectionTop = 2,  // before element `element`: the cursor and the columns' top at y
  kDocxFlowNotes = 3,       // before element `element`: notes [firstNote, +noteCount) from y to endY
};

// A column that starts inside a table row split between columns: it shows
// part `part` (0: the row starts whole) of the row cut with `rooms`;
// `atTop` whether part 0 began at its column's top.
struct DocxFlowRowPart {
  int32_t part;
  int32_t atTop;
  DocxRowRooms rooms;
};

struct DocxFlowEvent {
  int32_t kind;
  int32_t element;
  int32_t child;  // the item of a block control, else 0
  int32_t line;
  int32_t column;
  double x;
  double y;
  double endY;
  int32_t firstNote;
  int32_t noteCount;
  int32_t sectionIndex;
  int32_t planned;  // a column switch the paragraph's lines were laid out again for
  double noteMark;  // column: the page's footnote room of the columns before it (-1: notes not per column)
  int32_t headerRows;  // column: a table's rows [0, headerRows) repeated at its top
  double spacingDebt;  // section top: the spacing after of the paragraph before, already below y
  DocxFlowRowPart rowPart;  // column: the table row `line` continues in it
};

// Column records kept per section on a page, as the layout records them.
constexpr int32_t kDocxColumnRecords = 13;

// The widths a paragraph's lines are broken at when it runs on into columns
// of other widths: the start column's, then from line line[i] on column
// column[i]'s (a column of the next page after a page break).
struct DocxFlowWidthPlan {
  int32_t startColumn;
  int32_t count;
  int32_t line[kDocxColumnRecords];
  int32_t column[kDocxColumnRecords];
};

// One per page (the page record's columnStates): what the render replays.
struct DocxColumnStates {
  DocxFlowEvent* events;
  int32_t eventCount;
  int32_t eventCapacity;
  DocxNoteEntry* notes;  // {endnote id, height, reference number}
  int32_t noteCount;
  int32_t noteCapacity;
  int32_t endnoteNumber;  // the next endnote number at the page's first element (0: the list's start)
  // The plan of the paragraph the page continues (element carriedElement + 1; 0 none).
  int32_t carriedElement;
  DocxFlowWidthPlan carried;
};
// Events of one page beyond this are dropped: a page of 10^4 continuous
// sections stays bounded.
constexpr int32_t kDocxMaxFlowEvents = 4096;
// The separator above a block of endnotes.
constexpr double kDocxNoteSeparatorWidth = 300;

// A line noted for balancing: line `line` of element `element` (item
// `child` of a block control).
struct DocxFlowLineAt {
  int32_t element;
  int32_t child;
  int32_t line;
};

// The transient state of one pass.
struct DocxFlowState {
  int32_t renderEvent;  // the next event of the rendered page
  int32_t child;        // the block control's item being laid out (0 outside one)
  // The current section's start: its first element, the page and y it began at.
  int32_t sectionStartElement;
  DocxNode sectionStartNode;
  int32_t sectionStartPage;
  double sectionStartY;
  double sectionStartSpacing;
  int32_t sectionStartFootnotes;
  int32_t sectionStartEvents;
  double sectionStartNoteArea;
  int32_t sectionStartEndnotes;
  int32_t sectionStartEndnoteNumber;
  double sectionStartEndnoteHeight;
  int32_t sectionStartAnchored;
  int32_t sectionStartPageAnchored;  // the objects placed on the section's first page before it
  int32_t sectionStartWrapAreas;
  DocxAbstractNum* numbering;  // the list counters at the section's start
  int32_t numberingCount;
  // Line heights (each with the gap above it) laid out in a multi-column
  // section since its start on this page.
  double* lines;
  double* gaps;
  DocxFlowLineAt* lineAt;  // where each line is (element -1: a table row)
  uint8_t* mayStart;  // 1 where a column may begin at the line (widow and keep rules)
  int32_t lineCount;
  int32_t lineCapacity;
  double lastBottom;  // where the last of those lines ended
  double firstTop;  // where the first of them began
  // The gap above the line a column switch moved on, as it stood before
  // the switch: the line's gap wherever a balanced fill places it.
  double switchGap;
  DocxFlowLineAt switchAt;
  double tallestY;  // the lowest y a column of the section reached on the page
  int32_t columnBreakSeen;  // a w:br column moved the section's text on: its columns are not balanced
  double unbalancedBottom;  // balancing: the body's bottom before the balanced one
  double balancedDealt;  // balancing: the tallest column the deal fills (0: not known)
  int32_t balancedSectionIndex;
  // The current body paragraph's width plan while it is laid out.
  int32_t planActive;
  int32_t planNext;  // pagination: the entry the attempt reaches next
  DocxFlowWidthPlan plan;
  const struct DocxFlowParaMark* planMark;  // pagination: where a new attempt starts
  // Pagination: where a section that ended inside a block control starts
  // again balanced (DocxFlow_SectionEndInControl's kDocxFlowRestart).
  DocxNode restartNode;
  int32_t restartIndex;
  // Render: the separator lines (w:sep) of the column part being drawn,
  // drawn from its top to its lowest column once the part ends on the page.
  int32_t ruleCount;
  double ruleX[kDocxColumnRecords];
  double ruleTop, ruleBottom;
};

// Pagination of a body paragraph in a section whose columns differ in
// width: the state at its start, so that it can be laid out again with the
// widths of the columns its lines reach.
struct DocxFlowParaMark {
  int32_t ownsPlan;  // the mark opened the plan (a nested paragraph's does not)
  int32_t active;
  int32_t page;
  double y, spacingDebt, bottomLimit, noteLineHeight, totalNoteHeight;
  int32_t footnoteCounter;
  int32_t column;
  double columnOffsetX;
  int32_t events;
  double noteArea, separator, pageNoteRoom, pageNoteTrailing;
  int32_t notePage;
  int32_t pageObjects, pageAreas, anchored, wrapAreas;
  int32_t lineCount;
  double lastBottom, tallestY;
  int32_t endnotes, endnoteNumber;
  double endnoteHeight;
  DocxAbstractNum* numbering;
  int32_t numberingCount;
};

// Width and x offset of column `column` (1-based) of a section; the text
// width for one column. Widths and spaces are clamped to the text width.
double DocxFlow_ColumnWidth(const DocxSectionProps* section, int32_t column);
double DocxFlow_ColumnOffset(const DocxSectionProps* section, int32_t column);
// The columns those two number (1 without column records).
int32_t DocxFlow_ColumnCount(const DocxSectionProps* section);

// The pass's state, made on first use: null without memory.
DocxFlowState* DocxFlow_State(DocxDocument* document);
void DocxFlow_Free(DocxDocument* document);
void DocxFlow_FreeColumnStates(DocxColumnStates* states);
// The page's record table, made on first use: null without memory.
DocxColumnStates* DocxFlow_PageStates(DocxDocument* document, int32_t page);

// Pagination: a line of element `element` does not fit. 1 when the section
// has a further column: the cursor moved there (its top), and the render
// will switch before line `line` (before part rowPart->part of table row
// `line` when given). 0 when a page must open. -1 memory.
int DocxFlow_NextColumn(DocxDocument* document, int32_t element, int32_t line,
                        const DocxFlowRowPart* rowPart = nullptr);
// Whether the current section's columns keep footnotes each at their own
// bottom: a section starting a page does, unless a continuous section
// follows it on the page; a continuous one (its columns inside a page)
// leaves them to the page's bottom.
bool DocxFlow_NotesPerColumn(const DocxDocument* document);
// Pagination: the bottom (from the body's top `top`) footnote room is
// taken from: the page's, also while balancing clamps the columns' bottom
// `bottom` (the notes lie below the page's body, not below the columns).
double DocxFlow_NoteBottom(const DocxDocument* document, double top, double bottom);
// Pagination: the room the page's (or column's) notes and `noteRoom` more
// take above its foot; the spacing after the last note lies past the foot:
// `ownTrailing` when the line or row brings notes of its own, else the
// page's last note's.
double DocxFlow_NotesBelow(const DocxDocument* document, double noteRoom, bool ownNotes, double ownTrailing);
// The spacing after the note just measured, within the `height` its notes take.
double DocxFlow_MeasuredTrailing(const DocxDocument* document, double height);
// Pagination: lines moved into the column just opened take the room of
// their footnotes (`height`) along from the column they left.
void DocxFlow_MoveColumnNotes(DocxDocument* document, double height);
// Render: the footnote room of the page's column that starts at event
// `event` (-1: the page's first), less the last note's spacing after.
double DocxFlow_ColumnNotes(const DocxDocument* document, int32_t event);
// What lies below the text of the page's last footnote (its spacing after
// and its line's spacing below the text): that text ends at the body's foot.
double DocxFlow_NoteTrailing(const DocxDocument* document);
// Pagination: the column just opened (DocxFlow_NextColumn's 1) starts with
// the table's header rows [0, count) repeated.
void DocxFlow_RepeatRowsAtColumnTop(DocxDocument* document, int32_t count);
// Render: the header rows the column switch applied last repeats at its
// top (0: none), for table element `element`.
int32_t DocxFlow_RenderedHeaderRows(const DocxDocument* document, int32_t element);
// The top of the current section's columns on the page.
double DocxFlow_ColumnsTop(const DocxDocument* document);
// The sections body element ends (its paragraph properties' w:sectPr
// elements; a block control's, those of its last paragraph).
int32_t DocxFlow_SectionsEndedBy(DocxNode element);
// Pagination: whether the section has a column after the current one.
bool DocxFlow_HasNextColumn(const DocxDocument* document);
// Pagination: a line placed in a multi-column section at top, for
// balancing: line `line` of paragraph `element` (-1: a table row), and
// whether a column may begin with it. 1 or -1.
int DocxFlow_NoteLine(DocxDocument* document, double top, double height, int32_t element = -1, int32_t line = 0,
                      bool mayStartColumn = true);
// Sets the item of a block control that the next lines belong to (0 after it).
void DocxFlow_SetChild(DocxDocument* document, int32_t child);
// Render: apply the column switches recorded before line `line` of `element`
// (of the current item of a block control).
void DocxFlow_RenderLine(DocxDocument* document, int32_t element, int32_t line);
// Render: the same up to part `part` of table row `line` (the switches
// inside the row before that part included).
void DocxFlow_RenderRowPart(DocxDocument* document, int32_t element, int32_t line, int32_t part);
// Render: the line (table row) of `element` before which the next recorded
// column switch comes; INT32_MAX when none is left in it.
int32_t DocxFlow_NextRenderLine(const DocxDocument* document, int32_t element);
// Render: the row part the next recorded switch of `element` starts its
// column with (part 0 when it starts at a row's top or none is left).
DocxFlowRowPart DocxFlow_NextRenderRowPart(const DocxDocument* document, int32_t element);

// A paragraph's widths plan (DocxFlowWidths.cpp). Mark: pagination of a
// body paragraph (element `element`) in a section of unequal columns takes
// the state and opens a plan; render: the plan is the page's recorded
// switches of the element (and the one its first paragraph carries).
void DocxFlow_MarkParagraph(DocxDocument* document, int32_t element, DocxFlowParaMark* mark);
// Pagination, the paragraph's lines that start a column at line `line`
// (column `column` of this page, or 1 on the next page): true when that
// column's width differs from the width the line was broken at and the
// paragraph can be laid out again (the entry is added: rewind and lay out).
bool DocxFlow_WidthChangesAt(DocxDocument* document, int32_t line, int32_t column);
// Pagination, laying out again: the line at which the next entry of the
// plan switches, when it is at or before `line` (the entry is taken); else 0.
int32_t DocxFlow_PlannedBreak(DocxDocument* document, int32_t line);
// Pagination: the column switch just recorded (before line `line` of
// `element`) is one of the plan.
void DocxFlow_MarkPlannedSwitch(DocxDocument* document, int32_t element, int32_t line);
// Back to the mark for the next attempt (the plan kept).
void DocxFlow_RewindParagraph(DocxDocument* document, DocxFlowParaMark* mark);
// Pagination: a page opened inside the planned paragraph carries the plan.
void DocxFlow_CarryPlan(DocxDocument* document, int32_t element);
// The paragraph is done: the plan closes, the mark is released.
void DocxFlow_EndParagraph(DocxDocument* document, DocxFlowParaMark* mark);
// The width line `lineNumber` of the body paragraph is broken at: its
// planned column's, else areaWidth.
double DocxFlow_LineAreaWidth(const DocxDocument* document, int32_t lineNumber, double areaWidth);

// The balanced column height of lines (heights and gaps above them) over
// `columns` columns: the walk to a target of total / columns, and never
// less than the greedy fill of that many columns needs. 0 without lines.
// With mayStart, columns begin only at lines marked 1 there.
double DocxFlow_BalancedHeight(const double* heights, const double* gaps, int32_t count, int32_t columns,
                               const uint8_t* mayStart = nullptr);
// The greedy fill of those lines into columns of height `limit`: the
// columns it uses (more than `columns` when they do not hold them), in
// starts[0, columns) the first line of each column it fills and in
// columnHeights[0, columns) their heights. With mayStart, a column begins
// at the nearest line marked 1 at or before the one that does not fit (a
// column with none such grows past the limit).
int32_t DocxFlow_FillColumns(const double* heights, const double* gaps, int32_t count, double limit, int32_t columns,
                             int32_t* starts, const uint8_t* mayStart = nullptr, double* columnHeights = nullptr);

// Both passes, before element `index` (node element): the section start
// bookkeeping, the bottom of a balanced section, and in the render the
// recorded section tops and note blocks. 1 or a failure.
int DocxFlow_BeforeElement(DocxDocument* document, int32_t index, DocxNode element);

// Both passes, after element `index` when it ends a section (a w:p with
// w:sectPr). 1; 2 when the section is laid out again balanced (the caller
// goes back to *restartNode / *restartIndex); or a failure.
constexpr int kDocxFlowRestart = 2;
int DocxFlow_SectionEnd(DocxDocument* document, int32_t index, DocxNode element, DocxNode* restartNode,
                        int32_t* restartIndex);

// Both passes, after item nextChild - 1 (node item) of the block control
// `sdt` at element `index` when that paragraph ends a section: the switch
// to the next section there; a page it opens starts at item nextChild.
// 1; kDocxFlowRestart when the section (begun before the control) is laid
// out again balanced from the flow state's restartNode / restartIndex; or
// a failure.
int DocxFlow_SectionEndInControl(DocxDocument* document, int32_t index, DocxNode sdt, DocxNode item,
                                 int32_t nextChild);

// The end of the body: pagination places the document's endnotes (and
// those of a last section with notes at its end); the render draws the
// page's remaining note blocks. elementCount: the body's children.
int DocxFlow_BodyEnd(DocxDocument* document, int32_t elementCount);

// Pagination places the notes of source after the cursor, opening pages
// before element `beforeElement` (node next) when they do not fit. 1, -1, or
// the status callback's answer.
int DocxFlow_PlaceNotes(DocxDocument* document, const DocxEndnoteList* source, int32_t beforeElement, DocxNode next,
                        int32_t endOfDocument);
// Render: draws the separator and the notes of one recorded block.
// Render: draws the separator lines of the column part that ends here
// (its section's next part or the page's end); -100 when the host stops.
int DocxFlow_DrawColumnRules(DocxDocument* document);
int DocxFlow_DrawNoteBlock(DocxDocument* document, const DocxColumnStates* states, const DocxFlowEvent& block);

// The display number of the first page of a section that starts a new page
// (the page after `previousDisplay`): its w:pgNumType start, else the next
// number, one more for an odd-page section on an even number or an
// even-page section on an odd one.
int32_t DocxFlow_FirstPageNumber(const DocxSectionProps* section, int32_t previousDisplay);

#endif
