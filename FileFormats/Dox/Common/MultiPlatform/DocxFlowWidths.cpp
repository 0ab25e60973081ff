// A body paragraph that runs on into a column of another width is laid out
// again there: pagination finds the switch, goes back to the paragraph's
// start and breaks its lines with a plan of widths per line range; the
// render breaks them with the plan its page's column switches record.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocxFlow.h"
#include "DocxNotes.h"
#include "DocxPageItems.h"
#include "DocxWrapArea.h"

namespace docx_flow_widths_detail {

// Every compared column is measured against column 1, with differences up to 0.5 treated as equal:
// widths 200, 200.4, 200 give false, and 200, 300 give true. Columns past kDocxColumnRecords are
// not compared. A null section or a single column gives false, so such paragraphs never open a
// plan.
bool UnequalColumns(const DocxSectionProps* section) {
  if (!section || !section->columns || section->columnCount < 2) return false;
  const int32_t count = std::min(section->columnCount, kDocxColumnRecords);
  const double first = DocxFlow_ColumnWidth(section, 1);
  for (int32_t c = 2; c <= count; ++c)
    if (std::fabs(DocxFlow_ColumnWidth(section, c) - first) > 0.5) return true;
  return false;
}

// The body's own paragraph (not a cell's, a note's, a marginal's or a control item's).
bool BodyParagraph(const DocxDocument* d) {
  return d->partKind == 0 && !d->inTableCell && !d->marginalMode && !d->nestedLayout && !d->blockTagMode &&
         (!d->flowState || d->flowState->child == 0);
}

DocxPageRecord* PageOf(DocxDocument* d) { return d->CurrentPageRecord(); }

int32_t ColumnOfLine(const DocxFlowWidthPlan& plan, int32_t line) {
  int32_t column = plan.startColumn;
  for (int32_t i = 0; i < plan.count && plan.line[i] <= line; ++i) column = plan.column[i];
  return column;
}

bool Append(DocxFlowWidthPlan& plan, int32_t line, int32_t column) {
  if (plan.count >= kDocxColumnRecords) return false;
  plan.line[plan.count] = line;
  plan.column[plan.count] = column;
  ++plan.count;
  return true;
}

// Nothing the paragraph did since its mark is beyond what a rewind restores.
bool Rewindable(DocxDocument* d, const DocxFlowParaMark& mark) {
  const DocxPageRecord* record = PageOf(d);
  // A rewind restores neither anchored objects nor wrap areas, so one placed since the mark rules
  // it out. A changed page does too, because the saved event count and note areas belong to the
  // record of the marked page.
  return mark.active && d->pageNumber == mark.page && record && record->anchoredObjectCount == mark.pageObjects &&
         record->wrapAreaCount == mark.pageAreas && d->anchoredObjectCount == mark.anchored &&
         d->wrapAreaCount == mark.wrapAreas;
}

}  // namespace docx_flow_widths_detail

void DocxFlow_MarkParagraph(DocxDocument* d, int32_t element, DocxFlowParaMark* mark) {
  using namespace docx_flow_widths_detail;
  if (!mark) return;
  // Cleared before the early returns, so a mark that opened no plan has ownsPlan 0 and
  // DocxFlow_EndParagraph leaves the plan of an enclosing paragraph open.
  std::memset(mark, 0, sizeof *mark);
  if (!d || !UnequalColumns(d->currentSection) || !BodyParagraph(d)) return;
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return;
  fs->planActive = 1;
  mark->ownsPlan = 1;
  fs->planNext = 0;
  fs->planMark = nullptr;
  std::memset(&fs->plan, 0, sizeof fs->plan);
  fs->plan.startColumn = d->currentColumn > 0 ? d->currentColumn : 1;
  if (d->rendering) {
    // The page's recorded switches of this paragraph, after those it carries.
    const DocxColumnStates* states = d->resumeState.columnStates;
    if (!states) return;
    // The carried plan replaces the whole plan, startColumn included, so it has to be taken before
    // this page's own switches are appended.
    if (element == d->resumeState.firstElement && states->carriedElement == element + 1) fs->plan = states->carried;
    for (int32_t i = fs->renderEvent; i < states->eventCount; ++i) {
      const DocxFlowEvent& event = states->events[i];
      if (event.kind != kDocxFlowColumn) continue;
      if (event.element > element) break;
      // A switch without the planned flag did not change the widths pagination broke the lines at.
      // Adding it here could make the render break them differently.
      if (event.element == element && event.child == 0 && event.planned) Append(fs->plan, event.line, event.column);
    }
    return;
  }
  const DocxPageRecord* record = PageOf(d);
  if (!d->paginating || !record) return;
  mark->active = 1;
  mark->page = d->pageNumber;
  mark->y = d->y;
  mark->spacingDebt = d->spacingDebt;
  mark->bottomLimit = d->bottomLimit;
  mark->noteLineHeight = d->noteLineHeight;
  mark->totalNoteHeight = d->para.totalNoteHeight;
  mark->footnoteCounter = d->footnoteCounter;
  mark->column = d->currentColumn;
  mark->columnOffsetX = d->columnOffsetX;
  mark->events = record->columnStates ? record->columnStates->eventCount : 0;
  mark->noteArea = record->footnoteAreaHeight;
  mark->separator = record->footnoteSeparatorHeight;
  mark->pageNoteRoom = d->para.pageNoteRoom;
  mark->pageNoteTrailing = d->para.pageNoteTrailing;
  mark->notePage = d->para.notePage;
  mark->pageObjects = record->anchoredObjectCount;
  mark->pageAreas = record->wrapAreaCount;
  mark->anchored = d->anchoredObjectCount;
  mark->wrapAreas = d->wrapAreaCount;
  mark->lineCount = fs->lineCount;
  mark->lastBottom = fs->lastBottom;
  mark->tallestY = fs->tallestY;
  if (const DocxEndnoteList* list = DocxNotes_EndnoteList(d)) {
    mark->endnotes = list->count;
    mark->endnoteNumber = list->nextNumber;
    mark->endnoteHeight = list->totalHeight;
  }
  // Without the counters a second attempt would number the paragraph twice.
  if (DocxCopyAbstractNumArray(d->abstractNums, d->abstractNumCount, &mark->numbering, &mark->numberingCount) !=
      VK_SUCCESS)
    mark->active = 0;
  // The state keeps a pointer to the caller's mark, so the mark must stay alive until
  // DocxFlow_EndParagraph clears it. If copying the counters failed, active is 0 and Rewindable
  // turns down every new attempt.
  fs->planMark = mark;
}

bool DocxFlow_WidthChangesAt(DocxDocument* d, int32_t line, int32_t column) {
  using namespace docx_flow_widths_detail;
  DocxFlowState* fs = d ? d->flowState : nullptr;
  if (!fs || !fs->planActive || !fs->planMark || d->rendering || line < 1) return false;
  const DocxSectionProps* section = d->currentSection;
  const double was = DocxFlow_ColumnWidth(section, ColumnOfLine(fs->plan, line));
  if (std::fabs(DocxFlow_ColumnWidth(section, column) - was) <= 0.5) return false;
  if (!Rewindable(d, *fs->planMark)) return false;
  // Appending comes last, so the plan grows only when the caller is told to lay out again.
  return Append(fs->plan, line, column);
}

int32_t DocxFlow_PlannedBreak(DocxDocument* d, int32_t line) {
  DocxFlowState* fs = d ? d->flowState : nullptr;
  if (!fs || !fs->planActive || d->rendering || fs->planNext >= fs->plan.count) return 0;
  const int32_t at = fs->plan.line[fs->planNext];
  if (at > line) return 0;
  ++fs->planNext;
  return at;
}

// Only the newest event is looked at, so this must run before another event is recorded. The flag
// is what DocxFlow_MarkParagraph selects by when rendering.
void DocxFlow_MarkPlannedSwitch(DocxDocument* d, int32_t element, int32_t line) {
  DocxPageRecord* record = d ? docx_flow_widths_detail::PageOf(d) : nullptr;
  if (!record || !record->columnStates || record->columnStates->eventCount <= 0) return;
  DocxFlowEvent& event = record->columnStates->events[record->columnStates->eventCount - 1];
  if (event.kind == kDocxFlowColumn && event.element == element && event.line == line) event.planned = 1;
}

void DocxFlow_RewindParagraph(DocxDocument* d, DocxFlowParaMark* mark) {
  DocxFlowState* fs = d ? d->flowState : nullptr;
  if (!fs || !mark || !mark->active) return;
  DocxPageRecord* record = docx_flow_widths_detail::PageOf(d);
  d->y = mark->y;
  d->spacingDebt = mark->spacingDebt;
  d->bottomLimit = mark->bottomLimit;
  d->noteLineHeight = mark->noteLineHeight;
  d->para.totalNoteHeight = mark->totalNoteHeight;
  d->footnoteCounter = mark->footnoteCounter;
  d->currentColumn = mark->column;
  d->columnOffsetX = mark->columnOffsetX;
  if (record) {
    // Events of the abandoned attempt are cut off by lowering the count; the render would
    // otherwise replay its switches as well.
    if (record->columnStates) record->columnStates->eventCount = std::min(record->columnStates->eventCount, mark->events);
    record->footnoteAreaHeight = mark->noteArea;
    record->footnoteSeparatorHeight = mark->separator;
  }
  d->para.pageNoteRoom = mark->pageNoteRoom;
  d->para.pageNoteTrailing = mark->pageNoteTrailing;
  d->para.notePage = mark->notePage;
  fs->lineCount = mark->lineCount;
  fs->lastBottom = mark->lastBottom;
  fs->switchGap = 0;
  fs->tallestY = mark->tallestY;
  if (DocxEndnoteList* list = DocxNotes_EndnoteList(d)) {
    if (list->count > mark->endnotes) list->count = mark->endnotes;
    list->nextNumber = mark->endnoteNumber;
    list->totalHeight = mark->endnoteHeight;
  }
  // The counters are copied back and the mark keeps its copy, so the same mark can serve several
  // rewinds.
  if (mark->numbering && d->abstractNums && mark->numberingCount == d->abstractNumCount)
    DocxCopyAbstractNumCounters(mark->numbering, mark->numberingCount, d->abstractNums);
  // The new attempt meets the kept entries again from the first one.
  fs->planNext = 0;
}

void DocxFlow_CarryPlan(DocxDocument* d, int32_t element) {
  DocxFlowState* fs = d ? d->flowState : nullptr;
  if (!fs || !fs->planActive || d->rendering || fs->plan.count == 0) return;
  // The plan goes to the record of the current page number, so the new page must already be
  // current.
  DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber);
  if (!states) return;
  states->carriedElement = element + 1;
  states->carried = fs->plan;
}

void DocxFlow_EndParagraph(DocxDocument* d, DocxFlowParaMark* mark) {
  if (!mark) return;
  DocxFreeAbstractNumArray(mark->numbering, mark->numberingCount);
  mark->numbering = nullptr;
  mark->numberingCount = 0;
  mark->active = 0;
  if (mark->ownsPlan && d && d->flowState) {
    d->flowState->planActive = 0;
    d->flowState->planMark = nullptr;
  }
}

double DocxFlow_LineAreaWidth(const DocxDocument* d, int32_t lineNumber, double areaWidth) {
  const DocxFlowState* fs = d ? d->flowState : nullptr;
  // The plan is the body paragraph's own: a note laid out inside it keeps its width.
  if (!fs || !fs->planActive || d->para.wrapMode == 0 || fs->plan.count == 0) return areaWidth;
  return DocxFlow_ColumnWidth(d->currentSection, docx_flow_widths_detail::ColumnOfLine(fs->plan, lineNumber));
}
