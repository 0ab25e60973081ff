#include "DocxFlow.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocBuilder.h"
#include "DocxLayout.h"
#include "DocxNotes.h"
#include "DocxPageItems.h"
#include "DocxSdtBlock.h"
#include "DocxSection.h"
#include "DocxWrapArea.h"
#include "DrawText.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_flow_detail {

constexpr int32_t kFirstCapacity = 16;
constexpr int32_t kLargestPageNumber = 1 << 30;

template <typename T>
bool GrowArray(T*& array, int32_t count, int32_t& capacity) {
  if (count < capacity) return true;
  const int64_t wanted = capacity > 0 ? static_cast<int64_t>(capacity) * 2 : kFirstCapacity;
  if (wanted > (1 << 26)) return false;
  auto* grown = static_cast<T*>(V_LocalAllocInit(static_cast<size_t>(wanted), sizeof(T), VK_SRC));
  if (!grown) return false;
  if (array && count > 0) std::memcpy(grown, array, sizeof(T) * static_cast<size_t>(count));
  V_LocalFree(array, VK_SRC);
  array = grown;
  capacity = static_cast<int32_t>(wanted);
  return true;
}

double TextWidthOf(const DocxSectionProps* section) {
  const double width = section->pageWidth - section->marginLeft - section->marginRight;
  return width > 1 ? width : 1;
}

int32_t ColumnsOf(const DocxSectionProps* section) {
  return section && section->columns && section->columnCount > 1 ? section->columnCount : 1;
}

// Widths the reader could not make sense of (a space wider than the text
// leaves none): the text is shared equally without spaces.
bool ColumnsBroken(const DocxSectionProps* section) {
  for (int32_t i = 0; i < section->columnCount; ++i)
    if (!(section->columns[i].width >= 1)) return true;
  return false;
}

// A column's space after it, never negative nor wider than the text.
double SpaceOf(const DocxSectionProps* section, int32_t i) {
  if (ColumnsBroken(section)) return 0;
  const double space = section->columns[i].space;
  const double text = TextWidthOf(section);
  return space > 0 ? std::min(space, text) : 0;
}

int AddEvent(DocxDocument* d, const DocxFlowEvent& event) {
  DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber);
  if (!states) return VK_ERR_NO_MEMORY;
  if (states->eventCount >= kDocxMaxFlowEvents) return VK_SUCCESS;
  if (!GrowArray(states->events, states->eventCount, states->eventCapacity)) return VK_ERR_NO_MEMORY;
  states->events[states->eventCount++] = event;
  return VK_SUCCESS;
}

double ColumnsTop(const DocxDocument* d) { return std::max(d->columnsTopY, d->headerBlockHeight); }

// The page's wrap areas that start at or below the columns' top and reach
// past the body's bottom: they leave no column room beside them.
int32_t SpanningAreas(const DocxDocument* d, double top) {
  int32_t count = 0;
  const double bottom = d->headerBlockHeight + d->bodyBottom;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].y >= top - 0.5 && d->wrapAreas[i].y + d->wrapAreas[i].height > bottom + 0.5) ++count;
  return count;
}

// The height of the separator line's room above a block of notes: the
// default run's line height, as the reader adds it to a list's first note.
double SeparatorHeight(DocxDocument* d) {
  DrawTextMetrics metrics;
  std::memset(&metrics, 0, sizeof metrics);
  if (!d->defaultRun || d->GetFontMetrics(d->defaultRun, 0, &metrics) != VK_SUCCESS) return 0;
  return metrics.height > 0 ? metrics.height : 0;
}

// The room the footnotes placed on the current page take at its foot, with
// their separator: endnotes after the last content stop above it.
double PageFootnoteRoom(const DocxDocument* d) {
  if (d->para.notePage != d->pageNumber) return 0;
  return DocxFlow_NotesBelow(d, 0, false, 0);
}

// The list of the current section (per-section notes) or the document's.
DocxEndnoteList* CurrentList(DocxDocument* d) { return DocxNotes_EndnoteList(d); }

int MarkSectionStart(DocxDocument* d, DocxFlowState* fs, int32_t index, DocxNode node) {
  fs->sectionStartElement = index;
  fs->sectionStartNode = node;
  fs->sectionStartPage = d->pageNumber;
  fs->sectionStartY = d->y;
  fs->sectionStartSpacing = d->spacingDebt;
  fs->sectionStartFootnotes = d->footnoteCounter;
  fs->lineCount = 0;
  fs->tallestY = 0;
  fs->columnBreakSeen = 0;
  const DocxPageRecord* page = d->CurrentPageRecord();
  const DocxColumnStates* states = page ? page->columnStates : nullptr;
  fs->sectionStartEvents = states ? states->eventCount : 0;
  fs->sectionStartNoteArea = page ? page->footnoteAreaHeight : 0;
  fs->sectionStartAnchored = d->anchoredObjectCount;
  fs->sectionStartPageAnchored = page ? page->anchoredObjectCount : 0;
  fs->sectionStartWrapAreas = d->wrapAreaCount;
  const DocxEndnoteList* list = d->endnotes || d->paginating ? CurrentList(d) : nullptr;
  fs->sectionStartEndnotes = list ? list->count : 0;
  fs->sectionStartEndnoteNumber = list ? list->nextNumber : 0;
  fs->sectionStartEndnoteHeight = list ? list->totalHeight : 0;
  DocxFreeAbstractNumArray(fs->numbering, fs->numberingCount);
  fs->numbering = nullptr;
  fs->numberingCount = 0;
  // Only multi-column sections are laid out twice: only they need the counters.
  // Without them the balanced pass would number the section's lists twice.
  if (ColumnsOf(d->currentSection) > 1 && d->abstractNums && d->abstractNumCount > 0)
    return DocxCopyAbstractNumArray(d->abstractNums, d->abstractNumCount, &fs->numbering, &fs->numberingCount);
  return VK_SUCCESS;
}

// Back to the section's start for its balanced layout.
void RewindToSectionStart(DocxDocument* d, DocxFlowState* fs) {
  d->y = fs->sectionStartY;
  d->spacingDebt = fs->sectionStartSpacing;
  d->footnoteCounter = fs->sectionStartFootnotes;
  d->currentColumn = 1;
  d->columnOffsetX = 0;
  d->para.keepStartNode = nullptr;
  DocxPageRecord& page = d->pageTable[d->pageNumber - 1];
  if (DocxColumnStates* states = page.columnStates)
    states->eventCount = std::min(states->eventCount, fs->sectionStartEvents);
  // The section's footnotes take their room again as its lines are placed again.
  page.footnoteAreaHeight = fs->sectionStartNoteArea;
  if (d->para.notePage == d->pageNumber) {
    d->para.pageNoteRoom = fs->sectionStartNoteArea > 0 ? fs->sectionStartNoteArea + d->noteLineHeight : 0;
    if (!(d->para.pageNoteRoom > 0)) d->para.pageNoteTrailing = 0;
  }
  if (d->anchoredObjectCount > fs->sectionStartAnchored) d->anchoredObjectCount = fs->sectionStartAnchored;
  // Those the section's paragraphs placed on the page come again with them
  // (kept, each was drawn twice).
  if (fs->sectionStartPage == d->pageNumber && page.anchoredObjectCount > fs->sectionStartPageAnchored)
    page.anchoredObjectCount = fs->sectionStartPageAnchored;
  // The list is sorted by place: the section's own areas go by their element.
  DocxWrapArea_DropFrom(d, fs->sectionStartElement);
  if (DocxEndnoteList* list = d->endnotes ? CurrentList(d) : nullptr) {
    if (list->count > fs->sectionStartEndnotes) list->count = fs->sectionStartEndnotes;
    list->nextNumber = fs->sectionStartEndnoteNumber;
    list->totalHeight = fs->sectionStartEndnoteHeight;
  }
  if (fs->numbering && d->abstractNums && fs->numberingCount == d->abstractNumCount)
    DocxCopyAbstractNumCounters(fs->numbering, fs->numberingCount, d->abstractNums);
  fs->lineCount = 0;
  fs->tallestY = 0;
}

// The last page of a multi-column section begun on an earlier page, ended
// by a continuous break: its lines there are shared over the columns as a
// balanced section's are. They keep their breaks (the columns are of one
// width), so the page's column switches are placed again instead of the
// lines being laid out again; a column begins only at a line where the
// widow and keep rules let a page begin. Pages whose objects, wrap areas,
// per-column notes or table rows stand beside the lines are left as they are.
int BalanceLastPage(DocxDocument* d, DocxFlowState* fs) {
  const DocxSectionProps* section = d->currentSection;
  const int32_t columns = std::min(ColumnsOf(section), kDocxColumnRecords);
  const DocxPageRecord* page = d->CurrentPageRecord();
  if (columns < 2 || !fs->lineAt || fs->lineCount <= 0 || !page) return VK_SUCCESS;
  const double width = DocxFlow_ColumnWidth(section, 1);
  for (int32_t c = 2; c <= columns; ++c)
    if (std::fabs(DocxFlow_ColumnWidth(section, c) - width) > 0.5) return VK_SUCCESS;
  const DocxPageRecord& record = *page;
  if (record.anchoredObjectCount > 0 || record.wrapAreaCount > 0 || (d->wrapAreas && d->wrapAreaCount > 0) ||
      DocxFlow_NotesPerColumn(d))
    return VK_SUCCESS;
  for (int32_t i = 0; i < fs->lineCount; ++i) {
    const DocxFlowLineAt& at = fs->lineAt[i];
    if (at.element < 0) return VK_SUCCESS;
    if (i == 0) continue;
    const DocxFlowLineAt& before = fs->lineAt[i - 1];
    if (at.element < before.element || (at.element == before.element && at.child < before.child) ||
        (at.element == before.element && at.child == before.child && at.line <= before.line))
      return VK_SUCCESS;
  }
  DocxColumnStates* states = record.columnStates;
  for (int32_t i = 0; states && i < states->eventCount; ++i) {
    const DocxFlowEvent& event = states->events[i];
    if (event.kind != kDocxFlowColumn || event.rowPart.part > 0 || event.headerRows > 0 || event.planned)
      return VK_SUCCESS;
  }
  const double height = DocxFlow_BalancedHeight(fs->lines, fs->gaps, fs->lineCount, columns, fs->mayStart);
  int32_t starts[kDocxColumnRecords];
  double heights[kDocxColumnRecords];
  const int32_t used =
      DocxFlow_FillColumns(fs->lines, fs->gaps, fs->lineCount, height, columns, starts, fs->mayStart, heights);
  if (!(height > 0) || used < 1 || used > columns) return VK_SUCCESS;
  const double top = ColumnsTop(d);
  const double tallest = *std::max_element(heights, heights + used);
  // Only a shorter layout is a balanced one.
  if (!(top + tallest < fs->tallestY - 0.5)) return VK_SUCCESS;
  if (states) states->eventCount = 0;
  for (int32_t c = 1; c < used; ++c) {
    const DocxFlowLineAt& at = fs->lineAt[starts[c]];
    DocxFlowEvent event = {};
    event.kind = kDocxFlowColumn;
    event.element = at.element;
    event.child = at.child;
    event.line = at.line;
    event.column = c + 1;
    event.x = DocxFlow_ColumnOffset(section, c + 1);
    event.y = top;
    event.noteMark = -1;
    const int status = AddEvent(d, event);
    if (status != VK_SUCCESS) return status;
  }
  // The section's last spacing after stands below the taller column, which
  // ever it is: what follows takes the larger of it and its spacing before.
  d->y = fs->tallestY = top + tallest + d->spacingDebt;
  return VK_SUCCESS;
}

// w:sectPr children of the paragraph's w:pPr elements, as the section reader counts them.
int32_t SectionsEndedBy(const pugi::xml_node& paragraph) {
  int32_t count = 0;
  if (std::strcmp(paragraph.name(), "w:sdt") == 0) {
    // The control's last content, when it is one of its own paragraphs: the
    // sections its earlier paragraphs end were switched inside it.
    pugi::xml_node last;
    for (pugi::xml_node content = paragraph.child("w:sdtContent"); content; content = content.next_sibling("w:sdtContent"))
      for (pugi::xml_node child = content.first_child(); child; child = child.next_sibling())
        if (std::strcmp(child.name(), "w:p") == 0 || std::strcmp(child.name(), "w:tbl") == 0 ||
            std::strcmp(child.name(), "w:sdt") == 0)
          last = child;
    return last && std::strcmp(last.name(), "w:p") == 0 ? SectionsEndedBy(last) : 0;
  }
  for (pugi::xml_node pPr = paragraph.child("w:pPr"); pPr; pPr = pPr.next_sibling("w:pPr"))
    for (pugi::xml_node sectPr = pPr.child("w:sectPr"); sectPr; sectPr = sectPr.next_sibling("w:sectPr")) ++count;
  return count;
}

// Opens the page after the current one for element `first` (node), in section.
int OpenPageFor(DocxDocument* d, int32_t first, DocxNode node, DocxSectionProps* section, int32_t display) {
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.lastElement = first - 1;
  record.lastChild = 0;
  record.lastLine = -1;
  if (!d->NewPage()) return VK_ERR_NO_MEMORY;
  if (display > 0) d->displayPageNumber = display;
  DocxPageRecord& next = d->pageTable[d->pageNumber - 1];
  next.displayPageNumber = d->displayPageNumber;
  if (d->abstractNums && d->abstractNumCount > 0) {
    const int copied = DocxCopyAbstractNumArray(d->abstractNums, d->abstractNumCount, &next.numberingSnapshot,
                                                &next.numberingSnapshotCount);
    if (copied != VK_SUCCESS) return copied;
  }
  next.firstElement = first;
  next.firstNode = node;
  next.section = section;
  next.firstChild = next.firstLine = next.firstRow = 0;
  next.footnoteNumber = d->footnoteCounter;
  next.footnoteStateSaved = 1;
  if (DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber)) {
    const DocxEndnoteList* list = d->endnotes ? CurrentList(d) : nullptr;
    states->endnoteNumber = list ? list->nextNumber : 0;
  } else {
    return VK_ERR_NO_MEMORY;
  }
  if (d->hasHeaderFooterParts) d->LayoutHeaderFooterIfAny(d->pageNumber, section);
  DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, section);
  d->y = d->headerBlockHeight;
  d->spacingDebt = 0;
  return VK_SUCCESS;
}

}  // namespace docx_flow_detail

double DocxFlow_ColumnWidth(const DocxSectionProps* section, int32_t column) {
  using namespace docx_flow_detail;
  if (!section) return 0;
  const double text = TextWidthOf(section);
  const int32_t count = ColumnsOf(section);
  if (count == 1) return text;
  if (ColumnsBroken(section)) return std::max(1.0, text / count);
  const int32_t i = std::max(1, std::min(column, count)) - 1;
  return std::min(section->columns[i].width, text);
}

int32_t DocxFlow_ColumnCount(const DocxSectionProps* section) { return docx_flow_detail::ColumnsOf(section); }

double DocxFlow_ColumnOffset(const DocxSectionProps* section, int32_t column) {
  using namespace docx_flow_detail;
  if (!section) return 0;
  const int32_t count = ColumnsOf(section);
  double x = 0;
  for (int32_t i = 0; i + 1 < std::min(column, count); ++i) x += DocxFlow_ColumnWidth(section, i + 1) + SpaceOf(section, i);
  // Columns wider than the page in sum start at its right edge at most.
  return std::min(x, TextWidthOf(section));
}

namespace docx_flow_detail {

// Render, before column `event` opens: a section with separators gets a line
// in the middle of the gap before that column.
void NoteColumnRule(DocxDocument* d, DocxFlowState* fs, const DocxFlowEvent& event) {
  const DocxSectionProps* section = d->currentSection;
  if (!section || !section->columnSeparator || section->columnCount < 2 || event.column < 2 ||
      event.column > section->columnCount || fs->ruleCount >= kDocxColumnRecords)
    return;
  const double before = DocxFlow_ColumnOffset(section, event.column - 1) + DocxFlow_ColumnWidth(section, event.column - 1);
  const double gapMiddle = (before + DocxFlow_ColumnOffset(section, event.column)) / 2;
  fs->ruleBottom = std::max(fs->ruleBottom, d->y);
  fs->ruleTop = fs->ruleCount ? std::min(fs->ruleTop, event.y) : event.y;
  fs->ruleX[fs->ruleCount++] = DocxSection_LeftMargin(d, section) + gapMiddle;
}

}  // namespace docx_flow_detail

int DocxFlow_DrawColumnRules(DocxDocument* d) {
  if (!d || !d->rendering || !d->flowState) return VK_SUCCESS;
  DocxFlowState* fs = d->flowState;
  const int32_t count = std::min(fs->ruleCount, kDocxColumnRecords);
  fs->ruleCount = 0;
  const double top = fs->ruleTop, bottom = std::max(fs->ruleBottom, d->y);
  fs->ruleBottom = 0;
  vkdrw::Engine* engine = d->pageEngine;
  if (count <= 0 || !engine || !(bottom > top)) return VK_SUCCESS;
  const vkdrw::Color black = {0xFF, 0, 0, 0};
  vkdrw::Pen* pen = nullptr;
  // Half a point, as word processors draw the line between columns.
  if (engine->CreatePen(&pen, &black, 0, d->resolution / 144.0) != 1 || !pen) return VK_SUCCESS;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
    const vkdrw::PointD from = {fs->ruleX[i], top}, to = {fs->ruleX[i], bottom};
    if (engine->DrawLinePoints(pen, &from, &to) < 0) status = -100;
  }
  engine->DisposeObject(pen);
  return status;
}

DocxFlowState* DocxFlow_State(DocxDocument* d) {
  if (!d) return nullptr;
  if (!d->flowState) {
    d->flowState = static_cast<DocxFlowState*>(V_LocalAllocInit(1, sizeof(DocxFlowState), VK_SRC));
    if (d->flowState) d->flowState->sectionStartElement = -1;
  }
  return d->flowState;
}

void DocxFlow_Free(DocxDocument* d) {
  if (!d || !d->flowState) return;
  DocxFlowState* fs = d->flowState;
  V_LocalFree(fs->lines, VK_SRC);
  V_LocalFree(fs->gaps, VK_SRC);
  V_LocalFree(fs->lineAt, VK_SRC);
  V_LocalFree(fs->mayStart, VK_SRC);
  DocxFreeAbstractNumArray(fs->numbering, fs->numberingCount);
  V_LocalFree(fs, VK_SRC);
  d->flowState = nullptr;
}

void DocxFlow_FreeColumnStates(DocxColumnStates* states) {
  if (!states) return;
  V_LocalFree(states->events, VK_SRC);
  V_LocalFree(states->notes, VK_SRC);
  V_LocalFree(states, VK_SRC);
}

DocxColumnStates* DocxFlow_PageStates(DocxDocument* d, int32_t page) {
  if (!d || !d->pageTable || page < 1 || page > d->pageTableCapacity) return nullptr;
  DocxPageRecord& record = d->pageTable[page - 1];
  if (!record.columnStates)
    record.columnStates = static_cast<DocxColumnStates*>(V_LocalAllocInit(1, sizeof(DocxColumnStates), VK_SRC));
  return record.columnStates;
}

int DocxFlow_NextColumn(DocxDocument* d, int32_t element, int32_t line, const DocxFlowRowPart* rowPart) {
  using namespace docx_flow_detail;
  if (!d || !d->currentSection) return 0;
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return VK_ERR_NO_MEMORY;
  fs->tallestY = std::max(fs->tallestY, d->y);
  // Column records are kept for the first 13 columns only.
  if (!DocxFlow_HasNextColumn(d)) return 0;
  ++d->currentColumn;
  d->columnOffsetX = DocxFlow_ColumnOffset(d->currentSection, d->currentColumn);
  // The moved line's gap as it stood: a balanced fill may place it below
  // another line again.
  fs->switchGap = fs->lineCount > 0 && d->y > fs->lastBottom ? d->y - fs->lastBottom : 0;
  fs->switchAt = {element, fs->child, line};
  d->y = ColumnsTop(d);
  DocxFlowEvent event = {};
  event.kind = kDocxFlowColumn;
  event.element = element;
  event.child = fs->child;
  event.line = line;
  event.column = d->currentColumn;
  event.x = d->columnOffsetX;
  event.y = d->y;
  if (rowPart && rowPart->part > 0) event.rowPart = *rowPart;
  // Each column keeps the room of its own footnotes at its bottom.
  event.noteMark = -1;
  if (DocxFlow_NotesPerColumn(d)) {
    const DocxPageRecord* page = d->CurrentPageRecord();
    event.noteMark = page ? page->footnoteAreaHeight : 0;
    d->para.pageNoteRoom = 0;
    d->para.pageNoteTrailing = 0;
    d->para.notePage = d->pageNumber;
  }
  return AddEvent(d, event) == VK_SUCCESS ? 1 : VK_ERR_NO_MEMORY;
}

double DocxFlow_NoteBottom(const DocxDocument* d, double top, double bottom) {
  if (!d || !d->balancingPass || !d->flowState || !(d->flowState->unbalancedBottom > 0)) return bottom;
  return std::max(bottom, top + d->flowState->unbalancedBottom);
}

bool DocxFlow_NotesPerColumn(const DocxDocument* d) {
  const DocxSectionProps* section = d ? d->currentSection : nullptr;
  // Columns that share their page with a continuous section after them
  // place their notes across the page, as those of a continuous section do.
  return section && (section->sectionType != 2 || section == d->firstSection) &&
         !(section->next && section->next->sectionType == 2);
}

void DocxFlow_MoveColumnNotes(DocxDocument* d, double height) {
  if (!d || !(height > 0) || d->rendering) return;
  DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber);
  if (!states || states->eventCount == 0) return;
  DocxFlowEvent& event = states->events[states->eventCount - 1];
  if (event.kind != kDocxFlowColumn || event.noteMark < 0) return;
  event.noteMark = std::max(0.0, event.noteMark - height);
  d->para.pageNoteRoom += height + d->noteLineHeight;
  d->para.pageNoteTrailing = d->noteTrailing;
}

double DocxFlow_ColumnNotes(const DocxDocument* d, int32_t at) {
  if (!d) return 0;
  const double total = d->resumeState.footnoteAreaHeight;
  const DocxColumnStates* states = d->resumeState.columnStates;
  double start = 0, end = total;
  if (states) {
    if (at >= 0 && at < states->eventCount) start = std::max(0.0, states->events[at].noteMark);
    for (int32_t i = at + 1; i < states->eventCount; ++i)
      if (states->events[i].kind == kDocxFlowColumn && states->events[i].noteMark >= 0) {
        end = states->events[i].noteMark;
        break;
      }
  }
  double height = std::max(0.0, end - start);
  const double trailing = DocxFlow_NoteTrailing(d);
  if (trailing > 0 && height > trailing) height -= trailing;
  return height;
}

double DocxFlow_NotesBelow(const DocxDocument* d, double noteRoom, bool ownNotes, double ownTrailing) {
  const double trailing = ownNotes ? ownTrailing : d->para.pageNoteRoom > 0 ? d->para.pageNoteTrailing : 0;
  return std::max(0.0, d->para.pageNoteRoom + noteRoom - std::max(0.0, trailing));
}

double DocxFlow_MeasuredTrailing(const DocxDocument* d, double height) {
  return std::max(0.0, std::min(d->noteTrailing, height));
}

double DocxFlow_NoteTrailing(const DocxDocument* d) {
  return d ? std::max(0.0, d->resumeState.footnoteTrailing) : 0;
}

void DocxFlow_RepeatRowsAtColumnTop(DocxDocument* d, int32_t count) {
  if (!d || d->rendering || count <= 0) return;
  DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber);
  if (!states || states->eventCount == 0) return;
  DocxFlowEvent& event = states->events[states->eventCount - 1];
  if (event.kind == kDocxFlowColumn && event.element == d->currentElementIndex && event.column == d->currentColumn)
    event.headerRows = count;
}

int32_t DocxFlow_RenderedHeaderRows(const DocxDocument* d, int32_t element) {
  if (!d || !d->rendering || !d->flowState || !d->resumeState.columnStates) return 0;
  const DocxColumnStates* states = d->resumeState.columnStates;
  const int32_t at = d->flowState->renderEvent - 1;
  if (at < 0 || at >= states->eventCount) return 0;
  const DocxFlowEvent& event = states->events[at];
  return event.kind == kDocxFlowColumn && event.element == element && event.child == d->flowState->child
             ? event.headerRows
             : 0;
}

double DocxFlow_ColumnsTop(const DocxDocument* d) { return d ? docx_flow_detail::ColumnsTop(d) : 0; }

bool DocxFlow_HasNextColumn(const DocxDocument* d) {
  using namespace docx_flow_detail;
  if (!d || !d->currentSection) return false;
  const int32_t count = ColumnsOf(d->currentSection);
  return count > 1 && d->currentColumn < std::min(count, kDocxColumnRecords);
}

int DocxFlow_NoteLine(DocxDocument* d, double top, double height, int32_t element, int32_t line,
                      bool mayStartColumn) {
  using namespace docx_flow_detail;
  if (!d || ColumnsOf(d->currentSection) == 1 || d->rendering) return VK_SUCCESS;
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return VK_ERR_NO_MEMORY;
  // Balancing looks at one page's lines: a section that long is not balanced anyway.
  if (fs->lineCount >= (1 << 20)) return VK_SUCCESS;
  int32_t capacity = fs->lineCapacity;
  if (!GrowArray(fs->lines, fs->lineCount, capacity)) return VK_ERR_NO_MEMORY;
  int32_t gapCapacity = fs->lineCapacity;
  if (!GrowArray(fs->gaps, fs->lineCount, gapCapacity)) return VK_ERR_NO_MEMORY;
  int32_t atCapacity = fs->lineCapacity;
  if (!GrowArray(fs->lineAt, fs->lineCount, atCapacity)) return VK_ERR_NO_MEMORY;
  int32_t startCapacity = fs->lineCapacity;
  if (!GrowArray(fs->mayStart, fs->lineCount, startCapacity)) return VK_ERR_NO_MEMORY;
  fs->lineCapacity = std::min(std::min(capacity, gapCapacity), std::min(atCapacity, startCapacity));
  // The gap above a line: whatever separates it from the line before in its
  // column, or before the column switch that moved it on.
  double gap = fs->lineCount > 0 && top > fs->lastBottom ? top - fs->lastBottom : 0;
  const DocxFlowLineAt at = {element, fs->child, line};
  if (fs->switchGap > 0 && gap == 0 && at.element == fs->switchAt.element && at.child == fs->switchAt.child &&
      at.line == fs->switchAt.line)
    gap = fs->switchGap;
  fs->switchGap = 0;
  if (fs->lineCount == 0) fs->firstTop = top;
  fs->lines[fs->lineCount] = height > 0 ? height : 0;
  fs->gaps[fs->lineCount] = gap;
  fs->lineAt[fs->lineCount] = at;
  fs->mayStart[fs->lineCount] = mayStartColumn ? 1 : 0;
  ++fs->lineCount;
  fs->lastBottom = top + (height > 0 ? height : 0);
  fs->tallestY = std::max(fs->tallestY, d->y);
  return VK_SUCCESS;
}

void DocxFlow_RenderLine(DocxDocument* d, int32_t element, int32_t line) { DocxFlow_RenderRowPart(d, element, line, 0); }

void DocxFlow_RenderRowPart(DocxDocument* d, int32_t element, int32_t line, int32_t part) {
  if (!d || !d->rendering || !d->flowState) return;
  const DocxColumnStates* states = d->resumeState.columnStates;
  if (!states) return;
  DocxFlowState* fs = d->flowState;
  while (fs->renderEvent < states->eventCount) {
    const DocxFlowEvent& event = states->events[fs->renderEvent];
    if (event.kind != kDocxFlowColumn) break;
    if (event.element > element) break;
    if (event.element == element &&
        (event.child > fs->child ||
         (event.child == fs->child &&
          (event.line > line || (event.line == line && event.rowPart.part > (part > 0 ? part : 0))))))
      break;
    docx_flow_detail::NoteColumnRule(d, fs, event);
    d->currentColumn = event.column;
    d->columnOffsetX = event.x;
    d->y = event.y;
    if (event.noteMark >= 0) {
      d->noteHeightToDraw = DocxFlow_ColumnNotes(d, fs->renderEvent);
      d->separatorDrawn = 0;
    }
    ++fs->renderEvent;
  }
}

int32_t DocxFlow_NextRenderLine(const DocxDocument* d, int32_t element) {
  if (!d || !d->rendering || !d->flowState || !d->resumeState.columnStates) return INT32_MAX;
  const DocxColumnStates* states = d->resumeState.columnStates;
  const int32_t at = d->flowState->renderEvent;
  if (at < 0 || at >= states->eventCount) return INT32_MAX;
  const DocxFlowEvent& event = states->events[at];
  return event.kind == kDocxFlowColumn && event.element == element && event.child == d->flowState->child ? event.line
                                                                                                          : INT32_MAX;
}

DocxFlowRowPart DocxFlow_NextRenderRowPart(const DocxDocument* d, int32_t element) {
  const DocxFlowRowPart none = {};
  if (DocxFlow_NextRenderLine(d, element) == INT32_MAX) return none;
  return d->resumeState.columnStates->events[d->flowState->renderEvent].rowPart;
}

void DocxFlow_SetChild(DocxDocument* d, int32_t child) {
  if (DocxFlowState* fs = DocxFlow_State(d)) fs->child = child > 0 ? child : 0;
}

double DocxFlow_BalancedHeight(const double* heights, const double* gaps, int32_t count, int32_t columns,
                               const uint8_t* mayStart) {
  if (!heights || count <= 0 || columns < 1) return 0;
  auto gapOf = [gaps](int32_t i) { return gaps && gaps[i] > 0 ? gaps[i] : 0; };
  double total = 0, tallestLine = 0;
  for (int32_t i = 0; i < count; ++i) {
    total += heights[i] + gapOf(i);
    tallestLine = std::max(tallestLine, heights[i]);
  }
  // The walk to the target: a line straddling it stays when more than half fits.
  const double target = total / columns;
  double balanced = 0, column = 0;
  int32_t inColumn = 0, closed = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double height = heights[i] + (inColumn ? gapOf(i) : 0);
    if (inColumn && closed < columns - 1 && column + height >= target) {
      const bool stays = column + height / 2 < target;
      const double closing = stays ? column + height : column;
      balanced = std::max(balanced, closing + 0.1);
      ++closed;
      column = stays ? 0 : heights[i];
      inColumn = stays ? 0 : 1;
      continue;
    }
    column += height;
    ++inColumn;
  }
  balanced = std::max(balanced, column + 0.1);
  // Never less than the greedy fill needs: the last column must not overflow.
  auto fits = [&](double limit) {
    return DocxFlow_FillColumns(heights, gaps, count, limit, columns, nullptr, mayStart) <= columns;
  };
  if (fits(balanced)) return balanced;
  double low = std::max(target, tallestLine), high = total + 1;
  for (int i = 0; i < 50 && high - low > 0.01; ++i) {
    const double middle = (low + high) / 2;
    (fits(middle) ? high : low) = middle;
  }
  return high + 0.1;
}

int32_t DocxFlow_FillColumns(const double* heights, const double* gaps, int32_t count, double limit, int32_t columns,
                             int32_t* starts, const uint8_t* mayStart, double* columnHeights) {
  if (!heights || count <= 0) return 0;
  auto gapOf = [gaps](int32_t i) { return gaps && gaps[i] > 0 ? gaps[i] : 0; };
  // Lines [from, to) stacked in one column: no gap above its first.
  auto stacked = [&](int32_t from, int32_t to) {
    double y = 0;
    for (int32_t i = from; i < to; ++i) y += heights[i] + (y > 0 ? gapOf(i) : 0);
    return y;
  };
  int32_t used = 1, start = 0;
  if (starts && columns > 0) starts[0] = 0;
  double y = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double height = heights[i] + (y > 0 ? gapOf(i) : 0);
    const bool overflows = y > 0 && y + height > limit + 0.5;
    // The next column begins at the nearest line up to this one that may begin one.
    int32_t at = i;
    while (overflows && mayStart && at > start && !mayStart[at]) --at;
    if (!overflows || at <= start) {
      y += height;
      continue;
    }
    if (columnHeights && used <= columns) columnHeights[used - 1] = stacked(start, at);
    if (++used > columns) return used;
    if (starts) starts[used - 1] = at;
    start = at;
    y = stacked(at, i + 1);
  }
  if (columnHeights && used <= columns) columnHeights[used - 1] = y;
  return used;
}

int DocxFlow_BeforeElement(DocxDocument* d, int32_t index, DocxNode element) {
  using namespace docx_flow_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return VK_ERR_NO_MEMORY;
  if (d->paginating && !d->rendering) {
    if (fs->sectionStartElement < 0) {
      const int marked = MarkSectionStart(d, fs, index, element);
      if (marked != VK_SUCCESS) return marked;
    }
    if (d->balancingPass && d->balancedHeight > 0) {
      fs->unbalancedBottom = d->bodyBottom;
      const double bottom = ColumnsTop(d) + d->balancedHeight - d->headerBlockHeight;
      if (bottom < d->bodyBottom) d->bodyBottom = bottom;
    }
    return VK_SUCCESS;
  }
  if (!d->rendering) return VK_SUCCESS;
  const DocxColumnStates* states = d->resumeState.columnStates;
  if (!states) return VK_SUCCESS;
  while (fs->renderEvent < states->eventCount) {
    const DocxFlowEvent& event = states->events[fs->renderEvent];
    if (event.element > index) break;
    if (event.kind == kDocxFlowColumn && event.element == index) break;  // inside the element
    ++fs->renderEvent;
    // A section top inside a control: the section end there applies it.
    if (event.kind == kDocxFlowSectionTop && event.child > 0) continue;
    if (event.kind == kDocxFlowSectionTop) {
      const int status = DocxFlow_DrawColumnRules(d);
      if (status != VK_SUCCESS) return status;
      d->y = d->columnsTopY = d->sectionTopY = event.y;
      d->spacingDebt = event.spacingDebt;
    } else if (event.kind == kDocxFlowNotes) {
      const int status = DocxFlow_DrawNoteBlock(d, states, event);
      if (status != VK_SUCCESS) return status;
    } else if (event.kind == kDocxFlowColumn) {
      NoteColumnRule(d, fs, event);
      d->currentColumn = event.column;
      d->columnOffsetX = event.x;
      d->y = event.y;
      if (event.noteMark >= 0) {
        d->noteHeightToDraw = DocxFlow_ColumnNotes(d, fs->renderEvent - 1);
        d->separatorDrawn = 0;
      }
    }
  }
  return VK_SUCCESS;
}

int32_t DocxFlow_FirstPageNumber(const DocxSectionProps* section, int32_t previousDisplay) {
  using namespace docx_flow_detail;
  if (section && section->hasNumberingStart)
    return std::max(0, std::min(section->numberingStart, kLargestPageNumber));
  int32_t number = std::min(previousDisplay, kLargestPageNumber) + 1;
  if (section && section->sectionType == 4 && (number & 1) == 0) ++number;
  if (section && section->sectionType == 3 && (number & 1) == 1) ++number;
  return number;
}

namespace docx_flow_detail {

// Where the content after a section end starts: the next body element, or
// item `child` of the block control at `element` when the section ends inside it.
struct SectionFollower {
  int32_t element;
  pugi::xml_node node;
  int32_t child;  // -1: not inside a control
};

int EndSection(DocxDocument* d, int32_t index, const pugi::xml_node& paragraph, int32_t ended,
               const SectionFollower& after, DocxNode* restartNode, int32_t* restartIndex);

}  // namespace docx_flow_detail

int DocxFlow_SectionEnd(DocxDocument* d, int32_t index, DocxNode element, DocxNode* restartNode,
                        int32_t* restartIndex) {
  using namespace docx_flow_detail;
  if (!d || !element) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node paragraph(element);
  const SectionFollower after = {index + 1, paragraph.next_sibling(), -1};
  return EndSection(d, index, paragraph, SectionsEndedBy(paragraph), after, restartNode, restartIndex);
}

int DocxFlow_SectionEndInControl(DocxDocument* d, int32_t index, DocxNode sdt, DocxNode item, int32_t nextChild) {
  using namespace docx_flow_detail;
  if (!d || !sdt || !item || nextChild < 1) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node paragraph(item);
  // Only the control's own paragraphs end sections, as the section list reads them.
  if (std::strcmp(paragraph.name(), "w:p") != 0 || paragraph.parent().parent() != pugi::xml_node(sdt))
    return VK_SUCCESS;
  const SectionFollower after = {index, pugi::xml_node(sdt), nextChild};
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return VK_ERR_NO_MEMORY;
  fs->restartNode = nullptr;
  fs->restartIndex = 0;
  return EndSection(d, index, paragraph, SectionsEndedBy(paragraph), after, &fs->restartNode, &fs->restartIndex);
}

int docx_flow_detail::EndSection(DocxDocument* d, int32_t index, const pugi::xml_node& paragraph, int32_t ended,
                                 const SectionFollower& after, DocxNode* restartNode, int32_t* restartIndex) {
  if (ended == 0 || !d->currentSection) return VK_SUCCESS;
  DocxFlowState* fs = DocxFlow_State(d);
  if (!fs) return VK_ERR_NO_MEMORY;
  int status = DocxCallStatusCallback(d->status);
  if (status != VK_SUCCESS) return status;
  DocxSectionProps* section = d->currentSection;
  DocxSectionProps* next = section;
  for (; ended > 0 && next->next; --ended) next = next->next;
  if (next == section) return VK_SUCCESS;  // the last section: the body ends it
  const bool paginating = d->paginating && !d->rendering;
  const bool multi = ColumnsOf(section) > 1;
  const bool continuous = next->sectionType == 2;
  const pugi::xml_node following = after.node;
  const bool inControl = after.child >= 0;
  if (paginating) {
    // Columns ended by column breaks keep their lengths: the section after
    // starts below the taller one.
    if (multi && continuous && !d->balancingPass && !fs->columnBreakSeen && fs->sectionStartPage == d->pageNumber &&
        fs->sectionStartElement >= 0 && fs->sectionStartElement <= index && fs->sectionStartNode &&
        fs->lineCount > 0 && restartNode && restartIndex) {
      int32_t columns = std::min(ColumnsOf(section), kDocxColumnRecords);
      double height = 0;
      // The first column holds the room above its first line too (the
      // spacing before of a heading opening the section), the line given
      // back once the height is found.
      const double firstLine = fs->lines[0], lead = fs->firstTop - ColumnsTop(d);
      if (lead > 0) fs->lines[0] += lead;
      fs->balancedDealt = 0;
      if (inControl) {
        // The control's content spread over the columns that the wrap
        // areas spanning the body leave: none left, nothing is balanced.
        double total = 0, bottom = 0;
        for (int32_t i = 0; i < fs->lineCount; ++i) total += fs->lines[i] + fs->gaps[i];
        const double top = ColumnsTop(d);
        const int32_t spanning = SpanningAreas(d, top);
        if (DocxSdtBlock_BalancedBottom(top, total, columns, spanning, &bottom)) {
          columns -= spanning;
          height = std::max(DocxFlow_BalancedHeight(fs->lines, fs->gaps, fs->lineCount, columns), bottom - top);
        }
      } else {
        // A column begins only where the widow and keep rules let one begin:
        // the tallest column so filled may stand above the balanced height.
        height = DocxFlow_BalancedHeight(fs->lines, fs->gaps, fs->lineCount, columns, fs->mayStart);
        double heights[kDocxColumnRecords];
        const int32_t used = DocxFlow_FillColumns(fs->lines, fs->gaps, fs->lineCount, height, columns, nullptr,
                                                  fs->mayStart, heights);
        if (height > 0 && used >= 1 && used <= columns) {
          fs->balancedDealt = *std::max_element(heights, heights + used) + 0.1;
          height = std::max(height, fs->balancedDealt);
        }
      }
      fs->lines[0] = firstLine;
      if (height > 0) {
        d->balancedHeight = height;
        d->balancingPass = 1;
        RewindToSectionStart(d, fs);
        *restartNode = fs->sectionStartNode;
        *restartIndex = fs->sectionStartElement;
        return kDocxFlowRestart;
      }
    }
    fs->tallestY = std::max(fs->tallestY, d->y);
    // A section run on from an earlier page is balanced on the page it ends on.
    if (multi && continuous && !d->balancingPass && !fs->columnBreakSeen && !inControl &&
        fs->sectionStartPage < d->pageNumber && (status = BalanceLastPage(d, fs)) != VK_SUCCESS)
      return status;
    if (d->balancingPass) {
      // Below the taller column, the section's last spacing after with it
      // (y holds that spacing, owed to what follows).
      // The deal's tallest column: below the balanced height when a keep
      // moved lines on (the section's text ends with its columns).
      const double dealt = fs->balancedDealt > 0 ? std::min(fs->balancedDealt, d->balancedHeight) : d->balancedHeight;
      const double balancedBottom = ColumnsTop(d) + dealt;
      d->y = std::max(d->y - d->spacingDebt, balancedBottom) + d->spacingDebt;
    } else if (multi && continuous) {
      // Below the taller column, with the spacing after the section's last
      // paragraph when a column break ended a column.
      d->y = std::max(d->y, fs->tallestY + (fs->columnBreakSeen ? d->spacingDebt : 0));
    }
    d->balancingPass = 0;
    d->balancedHeight = 0;
    fs->balancedDealt = 0;
    if (d->notesAtSectionEnd && d->endnotes) {
      status = DocxFlow_PlaceNotes(d, CurrentList(d), after.element, following.internal_object(), 0);
      if (status != VK_SUCCESS) return status;
    }
  }
  // Numbering of per-section endnotes runs on unless it restarts each section.
  DocxEndnoteList* before = d->notesAtSectionEnd && d->endnotes ? CurrentList(d) : nullptr;
  const int32_t carried = before ? before->nextNumber : 0;
  d->currentSection = next;
  if (before && d->endnoteRestart != 2) {
    DocxEndnoteList* after = CurrentList(d);
    if (after && after != before && after->nextNumber == 0 && carried > 0) after->nextNumber = carried;
  }
  d->currentColumn = 1;
  d->columnOffsetX = 0;
  d->carriedSpacing = 0;
  if (!paginating) {
    // Inside a control the render meets the section's top where it is drawn
    // (below a balanced section's taller column, as recorded).
    if (inControl && continuous) {
      d->columnsTopY = d->sectionTopY = d->y;
      const DocxColumnStates* states = d->resumeState.columnStates;
      for (int32_t i = 0; states && i < states->eventCount; ++i) {
        const DocxFlowEvent& event = states->events[i];
        if (event.kind == kDocxFlowSectionTop && event.element == index && event.child == after.child) {
          d->y = d->columnsTopY = d->sectionTopY = event.y;
          d->spacingDebt = event.spacingDebt;
          break;
        }
      }
    }
    // The page keeps the body of the section it opened in, as its pagination laid it out.
    const DocxSectionProps* page = d->resumeState.section ? d->resumeState.section : next;
    DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, page);
    return VK_SUCCESS;
  }
  // A one-column section that filled its page to the body's foot starts the
  // continuous section after it on a new page: that page is its first (its
  // title-page header and footer).
  const bool pageFull = !multi && d->y >= d->headerBlockHeight + d->bodyBottom - 0.5;
  if (continuous && !pageFull) {
    d->columnsTopY = d->sectionTopY = d->y;
    next->firstPage = d->pageNumber;
    if (next->hasNumberingStart) next->numberingValue = d->pageNumber;
    if (!inControl || multi) {
      DocxFlowEvent event = {};
      event.kind = kDocxFlowSectionTop;
      event.element = after.element;
      event.child = inControl ? after.child : 0;
      event.y = d->y;
      event.spacingDebt = d->spacingDebt;
      status = AddEvent(d, event);
      if (status != VK_SUCCESS) return status;
    }
    DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, next);
  } else {
    d->StoreFootnoteAreaState();
    status = OpenPageFor(d, after.element, following.internal_object(), next,
                         DocxFlow_FirstPageNumber(next, d->displayPageNumber));
    if (status != VK_SUCCESS) return status;
    DocxPageRecord& ending = d->pageTable[d->pageNumber - 2];
    if (inControl) {
      // The page ends with the item that ended the section; the next starts
      // inside the control at the item after it.
      ending.lastElement = index;
      ending.lastChild = after.child - 1;
      d->pageTable[d->pageNumber - 1].firstChild = after.child;
    } else if (std::strcmp(paragraph.name(), "w:sdt") == 0) {
      // A control that ends the section ends its page with its last item.
      ending.lastChild = INT32_MAX;
    }
    next->firstPage = d->pageNumber;
    next->numberingValue = d->pageNumber;
    d->columnsTopY = d->sectionTopY = 0;
  }
  const int marked = MarkSectionStart(d, fs, after.element, following.internal_object());
  if (marked != VK_SUCCESS) return marked;
  // A section starting inside a control is not laid out again for balance.
  if (inControl) fs->sectionStartNode = nullptr;
  return DocxCallStatusCallback(d->status);
}

int DocxFlow_PlaceNotes(DocxDocument* d, const DocxEndnoteList* source, int32_t beforeElement, DocxNode next,
                        int32_t endOfDocument) {
  using namespace docx_flow_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (!source || source->count <= 0 || !source->entries) return VK_SUCCESS;
  const double separator = SeparatorHeight(d);
  DocxFlowEvent block = {};
  block.kind = kDocxFlowNotes;
  block.element = beforeElement;
  block.y = d->y;
  block.sectionIndex = endOfDocument ? -1 : source->sectionIndex;
  DocxColumnStates* states = DocxFlow_PageStates(d, d->pageNumber);
  if (!states) return VK_ERR_NO_MEMORY;
  block.firstNote = states->noteCount;
  double h = separator;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < source->count; ++i) {
    const DocxNoteEntry& entry = source->entries[i];
    // The reader adds the separator's room to a list's first note.
    double height = entry.height - (i == 0 ? separator : 0);
    if (!(height > 0)) height = 0;
    if (height > 1e7) height = 1e7;
    const double bottom = d->headerBlockHeight + d->bodyBottom - PageFootnoteRoom(d);
    const bool atTop = block.noteCount == 0 && d->y <= d->headerBlockHeight + 0.5;
    if (!atTop && d->y + h + height > bottom + 0.5) {
      if (block.noteCount > 0) {
        block.endY = d->y + h;
        if ((status = AddEvent(d, block)) != VK_SUCCESS) return status;
      }
      status = OpenPageFor(d, beforeElement, next, d->currentSection, 0);
      if (status != VK_SUCCESS) return status;
      if (endOfDocument) d->pageTable[d->pageNumber - 1].firstNode = nullptr;
      if (!(states = DocxFlow_PageStates(d, d->pageNumber))) return VK_ERR_NO_MEMORY;
      block.y = d->y;
      block.firstNote = states->noteCount;
      block.noteCount = 0;
      h = separator;
      if ((status = DocxCallStatusCallback(d->status)) != VK_SUCCESS) return status;
    }
    if (!GrowArray(states->notes, states->noteCount, states->noteCapacity)) return VK_ERR_NO_MEMORY;
    states->notes[states->noteCount++] = {entry.noteId, height, entry.pageNumber};
    ++block.noteCount;
    h += height;
  }
  block.endY = d->y + h;
  if ((status = AddEvent(d, block)) != VK_SUCCESS) return status;
  d->y += h;
  d->spacingDebt = 0;
  return DocxCallStatusCallback(d->status);
}

int DocxFlow_DrawNoteBlock(DocxDocument* d, const DocxColumnStates* states, const DocxFlowEvent& block) {
  using namespace docx_flow_detail;
  if (!d || !states) return VK_ERR_INVALID_PARAMETER;
  if (block.noteCount <= 0 || block.firstNote < 0 || block.firstNote + block.noteCount > states->noteCount)
    return VK_SUCCESS;
  const double separator = SeparatorHeight(d);
  const DocxSectionProps* section = d->currentSection;
  double y = block.y;
  if (vkdrw::Engine* engine = d->pageEngine) {
    const double x = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
    const double lineY = y + separator / 2;
    const vkdrw::Color black = {0xFF, 0, 0, 0};
    vkdrw::Pen* pen = nullptr;
    if (engine->CreatePen(&pen, &black, 0, 2) == 1 && pen) {
      const vkdrw::PointD from = {x, lineY}, to = {x + kDocxNoteSeparatorWidth, lineY};
      const int drawn = engine->DrawLinePoints(pen, &from, &to);
      engine->DisposeObject(pen);
      if (drawn < 0) return -100;
    }
  }
  y += separator;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < block.noteCount && status == VK_SUCCESS; ++i) {
    const DocxNoteEntry& note = states->notes[block.firstNote + i];
    d->endnoteNumber = note.pageNumber;
    d->y = y;
    double height = 0;
    status = DocxParser_LoadEndnotes(d, note.noteId, &height);
    if (status == VK_ERR_FILE_READ) status = VK_SUCCESS;  // a missing part draws nothing
    y += note.height;
  }
  d->y = block.endY;
  return status;
}

int DocxFlow_BodyEnd(DocxDocument* d, int32_t elementCount) {
  using namespace docx_flow_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (d->paginating && !d->rendering) {
    if (!d->endnotes) return VK_SUCCESS;
    const DocxEndnoteList* list = d->notesAtSectionEnd ? CurrentList(d) : &d->endnotes[0];
    return DocxFlow_PlaceNotes(d, list, elementCount, nullptr, 1);
  }
  if (!d->rendering) return VK_SUCCESS;
  return DocxFlow_BeforeElement(d, elementCount, nullptr);
}
