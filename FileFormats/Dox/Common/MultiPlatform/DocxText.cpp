// Text-flow entry: a paragraph laid out line by line onto pages, frames,
// keep rules and page breaks.
#include "DocxText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "DocxBody.h"
#include "DocxConv.h"
#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxNotes.h"
#include "DocxParagraphBorders.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxShading.h"
#include "DocxStyle.h"
#include "DocxTableDivisions.h"
#include "DocxTableLayout.h"
#include "DocxWrapArea.h"
#include "DocxTextLine.h"
#include "DocxTool.h"
#include "DocxVmlRead.h"

namespace docx_text_detail {

// Ends the page before line number lineNumber of the paragraph being laid
// out (1: before the paragraph) and opens the next at its top, in the
// section given (the current one when none).
int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber, int32_t index,
                   DocxSectionProps* section) {
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.lastElement = lineNumber > 1 ? index : index - 1;
  record.lastLine = lineNumber > 1 ? lineNumber - 1 : -1;
  if (!d->NewPage()) return VK_ERR_NO_MEMORY;
  DocxPageRecord& next = d->pageTable[d->pageNumber - 1];
  // The page's render lays its first paragraph out again, label and all.
  if (DocxList_SnapshotBefore(d, index, &next.numberingSnapshot, &next.numberingSnapshotCount) != 1)
    return VK_ERR_NO_MEMORY;
  next.firstElement = index;
  next.firstNode = paragraph;
  next.firstLine = lineNumber;
  next.section = section ? section : d->currentSection;
  // The page's lines stand in its own section's body, as its render draws them.
  DocxSection_SetPageMarginsFor(d, d->pageNumber, d->displayPageNumber, next.section);
  d->y = d->headerBlockHeight;
  return DocxCallStatusCallback(d->status);
}

int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber) {
  return OpenPageBefore(d, paragraph, lineNumber, d->currentElementIndex);
}

// A page break that ends a body paragraph leaves nothing of it for the next
// page: the empty line after the break is dropped, and the page opens before
// the next element.
bool DropLineAfterFinalBreak(DocxParaLayout* layout) {
  DocxTextLine* tail = layout->tail;
  DocxTextLine* before = tail ? tail->prevLine : nullptr;
  if (!before || before->nextLine != tail || tail->pieces || !before->pageBreakAfter) return false;
  FreeLine(tail);
  before->nextLine = nullptr;
  layout->tail = before;
  if (layout->drawLine == tail) layout->drawLine = nullptr;
  --layout->lineCount;
  return true;
}

// Whether content follows the body element (a last paragraph's break opens
// no empty page). Past a long run of other nodes, assume it does.
bool ContentFollows(const pugi::xml_node& element) {
  int32_t looked = 0;
  for (pugi::xml_node next = element.next_sibling(); next; next = next.next_sibling()) {
    const char* name = next.name();
    if (std::strcmp(name, "w:p") == 0 || std::strcmp(name, "w:tbl") == 0 || std::strcmp(name, "w:sdt") == 0)
      return true;
    if (++looked >= 64) return true;
  }
  return false;
}

// Pagination, after a body paragraph whose last line ends at a page break:
// the next page starts with the next element, unless a section break there
// starts one anyway.
int OpenPageAfterParagraph(DocxDocument* d, const pugi::xml_node& paragraph) {
  if (!ContentFollows(paragraph)) return VK_SUCCESS;
  if (paragraph.child("w:pPr").child("w:sectPr")) {
    const DocxSectionProps* following = d->currentSection ? d->currentSection->next : nullptr;
    if (!following || following->sectionType != 2) return VK_SUCCESS;
  }
  const int32_t notes = d->footnoteCounter;
  const int status = OpenPageBefore(d, paragraph.next_sibling().internal_object(), 1, d->currentElementIndex + 1);
  if (status != VK_SUCCESS) return status;
  // The page's note marks go on after this paragraph's.
  DocxPageRecord& opened = d->pageTable[d->pageNumber - 1];
  opened.footnoteNumber = notes;
  opened.footnoteStateSaved = 1;
  opened.hardBreakTop = 1;
  d->spacingDebt = 0;
  return VK_SUCCESS;
}

// Whether the current section's first page is the page being laid out.
bool SectionStartsOnPage(const DocxDocument* d) {
  if (d->rendering) return d->sectionFirstPage == d->pageNumber;
  return d->currentSection && d->currentSection->firstPage == d->pageNumber;
}

bool HardBreakOpenedPage(const DocxDocument* d) {
  if (d->rendering) return d->resumeState.hardBreakTop != 0;
  const DocxPageRecord* page = d->CurrentPageRecord();
  return page && page->hardBreakTop != 0;
}

bool KeepsSpacingAtPageTop(const DocxDocument* d) {
  return d->pageNumber == 1 || SectionStartsOnPage(d) || HardBreakOpenedPage(d);
}

// An empty paragraph whose properties end a section.
bool OnlySectionBreak(const pugi::xml_node& paragraph) {
  const pugi::xml_node properties = paragraph.first_child();
  return properties && std::strcmp(properties.name(), "w:pPr") == 0 && !properties.next_sibling() &&
         properties.child("w:sectPr");
}

bool OnValue(const pugi::xml_node& element) {
  const pugi::xml_attribute value = element.attribute("w:val");
  if (!value) return true;
  const char* text = value.value();
  return !(std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0 || std::strcmp(text, "off") == 0);
}

// Text and paragraph mark all hidden (w:vanish): the paragraph is not
// shown and takes no room, as LibreOffice lays it out.
bool HiddenParagraph(const pugi::xml_node& paragraph, const DocxParaLayout& layout) {
  const pugi::xml_node vanish = paragraph.child("w:pPr").child("w:rPr").child("w:vanish");
  if (!vanish || !OnValue(vanish) || !layout.head || paragraph.child("w:pPr").child("w:sectPr")) return false;
  for (const DocxTextLine* line = layout.head; line; line = line->nextLine) {
    if (line->pageBreakAfter || line->columnBreakAfter) return false;
    for (const DocxTextPiece* piece = line->pieces; piece; piece = piece->next)
      if (!piece->run.vanish || piece->object || piece->mathNode) return false;
  }
  return true;
}

constexpr int32_t kMaxStyleDepth = 32;

// A paragraph property element as the paragraph, its style and the styles
// that style is based on give it, nearest first; returns how many were found.
int32_t ParagraphPropertyChain(DocxDocument* d, const pugi::xml_node& paragraph, const char* name,
                               pugi::xml_node (&found)[kMaxStyleDepth + 1]) {
  int32_t count = 0;
  const pugi::xml_node pPr = paragraph.child("w:pPr");
  if (const pugi::xml_node direct = pPr.child(name)) found[count++] = direct;
  const char* id = pPr.child("w:pStyle").attribute("w:val").value();
  for (int32_t depth = 0; id[0] && depth < kMaxStyleDepth; ++depth) {
    const DocxStyleEntry* style = DocxStyle_Find(d, id);
    if (!style) break;
    // The style record holds the first child of its w:pPr: walk the siblings.
    for (pugi::xml_node child(style->paraProps); child; child = child.next_sibling())
      if (std::strcmp(child.name(), name) == 0) {
        found[count++] = child;
        break;
      }
    id = style->basedOn;
  }
  return count;
}

// A paragraph property element: direct, else from its styles (a null node
// when none has it).
pugi::xml_node ParagraphProperty(DocxDocument* d, const pugi::xml_node& paragraph, const char* name) {
  pugi::xml_node found[kMaxStyleDepth + 1];
  return ParagraphPropertyChain(d, paragraph, name, found) > 0 ? found[0] : pugi::xml_node();
}

// A paragraph's on/off property (w:keepNext, w:keepLines).
bool ParagraphFlag(DocxDocument* d, const pugi::xml_node& paragraph, const char* name) {
  const pugi::xml_node found = ParagraphProperty(d, paragraph, name);
  return found && OnValue(found);
}

}  // namespace docx_text_detail


namespace docx_text_detail {
// The paragraph is laid out again with the widths of the columns it reaches.
constexpr int kRelayAtColumnWidths = 1001;
// Breakings after the second of a paragraph over pages beside its late areas.
constexpr int32_t kLateRebreaks = 3;

// No area but the paragraph's late ones meets its lines on the pages after
// its first: none in the section's headers and footers (a render breaks the
// lines on the first page beside that page's list).
bool OnlyLateAreas(const DocxDocument* d) {
  const DocxSectionProps* section = d->currentSection;
  if (!section) return true;
  for (const DocxHdrFtrRef& slot : section->references)
    if (slot.wrapAreas && slot.wrapAreaCount > 0) return false;
  return true;
}

// After a first breaking of the paragraph: its objects waiting for a later
// page (pending from index first on) and the page each line lands on, by
// the lines' predicted tops carried as the line breaker carries them. The
// areas of those on the next page, and when no other area meets the lines
// those on the pages after it too, go into d->lateAreas; the count.
int32_t CollectLateKnown(DocxDocument* d, const DocxParaProps* para, int32_t first) {
  DocxParaLayout& layout = d->para;
  layout.lateKnownCount = 0;
  layout.lateDeep = 0;
  if (!d->anchoredObjects || first < 0 || first >= d->anchoredObjectCount || !(d->bodyBottom > 0)) return 0;
  const double pageTop = d->headerBlockHeight, pageBottom = pageTop + d->bodyBottom;
  const double breakBottom = layout.wrapBottom > 0 ? layout.wrapBottom : pageBottom;
  double top = layout.wrapMode == 2 ? layout.wrapTop : PredictParagraphTop(d, para);
  // The first line of each page after the first (levels 1 to kDocxMaxLateLevels + 1).
  int32_t starts[kDocxMaxLateLevels + 1];
  int32_t levels = 0;
  double levelTop = 0;
  for (const DocxTextLine* l = layout.head; l; l = l->nextLine) {
    const double height = WrapTextHeight(d, para, l);
    top += l->moveDistance;
    const bool passes = levels == 0 ? (l->lineNumber > 1 || top > pageTop + 0.5) &&
                                          !DocxText_LineFits(top, height, 0, breakBottom)
                                    : !DocxText_LineFits(pageTop + (top - levelTop), height, 0, pageBottom);
    if (passes) {
      if (levels > kDocxMaxLateLevels) break;
      starts[levels++] = l->lineNumber;
      levelTop = top;
    }
    // Explicit breaks are not carried by the line breaker.
    if (l->pageBreakAfter || l->columnBreakAfter) return 0;
    top += PredictedHeight(d, para, l);
  }
  if (levels == 0) return 0;
  // One such paragraph a page: a page record marks it for the renders.
  const DocxPageRecord* page = d->CurrentPageRecord();
  const bool free =
      page && (page->lateDeepElement == 0 || page->lateDeepElement == d->currentElementIndex + 1);
  const bool deep = free && OnlyLateAreas(d);
  for (int32_t i = first; i < d->anchoredObjectCount; ++i) {
    const DocxDrawingObject& o = d->anchoredObjects[i];
    if (o.lateState != 1 || o.elementIndex != d->currentElementIndex || !(o.lateArea[2] > 0) || !(o.lateArea[3] > 0))
      continue;
    int32_t level = 0;
    while (level < levels && o.lateLine >= starts[level]) ++level;
    // The last level's lines run on past its page's foot.
    if (level == 0 || level > kDocxMaxLateLevels || (level == levels && levels > kDocxMaxLateLevels)) continue;
    if (level > 1 && !deep) continue;
    if (!DocxWrapArea_SetLate(d, layout.lateKnownCount, o.lateArea, o.lateSide, level)) {
      // Lines beside some and below others would leave gaps: all go below.
      layout.lateKnownCount = 0;
      layout.lateDeep = 0;
      return 0;
    }
    ++layout.lateKnownCount;
    if (level > 1) layout.lateDeep = 1;
  }
  return layout.lateKnownCount;
}

// After a first breaking that left objects of the paragraph waiting for
// lines on later pages: the paragraph starts below other text of its page
// and a wrapping object placed on this page (pending from index first on)
// lies over that text. Flowing that text round it would push the waiting
// objects' lines on, and LibreOffice then moves the paragraph forward.
bool LateParagraphOverEarlierText(const DocxDocument* d, const DocxParaProps* para, int32_t first) {
  const DocxSectionProps* section = d->currentSection;
  const double bodyTop = d->headerBlockHeight;
  if (!section || !d->anchoredObjects || first < 0 || !(d->y > bodyTop + 0.5)) return false;
  // Only an element before it on the page makes a page to leave.
  const DocxPageRecord* page = d->CurrentPageRecord();
  if (!page || page->firstElement >= d->currentElementIndex) return false;
  const double left = DocxSection_LeftMargin(d, section);
  const double right = section->pageWidth - DocxSection_RightMargin(d, section);
  const double top = PredictParagraphTop(d, para);
  for (int32_t i = first; i < d->anchoredObjectCount; ++i) {
    const DocxDrawingObject& o = d->anchoredObjects[i];
    if (o.elementIndex != d->currentElementIndex || o.storyKind != 0 || !o.wrapsText || o.behindDoc ||
        o.lateState != 0 || o.paragraphRelative)
      continue;
    if (o.x < right && o.x + o.width > left && o.y < top && o.y + o.height > bodyTop) return true;
  }
  return false;
}

// Whether an area of the page being laid out (its own, its header's, none
// of the page before's) meets the band of a line from top.
bool AreaMeetsBand(const DocxDocument* d, double top, double height) {
  const DocxSectionProps* section = d->currentSection;
  const double left = section ? DocxSection_LeftMargin(d, section) : 0;
  const double right = section ? section->pageWidth - DocxSection_RightMargin(d, section) : 1e12;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i) {
    const DocxWrapArea& a = d->wrapAreas[i];
    if (a.x < right && a.x + a.width > left && a.y < top + height && a.y + a.height > top) return true;
  }
  return false;
}

// The paragraph's kept areas its last breaking did not meet again (their
// objects moved on to a later page).
void DropAreasNotMetAgain(DocxDocument* d) {
  int32_t kept = 0;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].elementIndex != d->currentElementIndex || d->wrapAreas[i].aboveCursor != 3)
      d->wrapAreas[kept++] = d->wrapAreas[i];
  if (d->wrapAreas) d->wrapAreaCount = kept;
}

// Before the paragraph is broken again: the areas its last breaking met
// behind lines of its first page are kept, so that all its lines there flow
// round them (the page is not laid out again).
void KeepAreasBehindLines(DocxDocument* d) {
  DropAreasNotMetAgain(d);
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i) {
    DocxWrapArea& area = d->wrapAreas[i];
    // Areas the page was laid out again round stay as they are; those an
    // earlier breaking kept and met again are kept once more.
    if (area.elementIndex == d->currentElementIndex &&
        ((area.aboveCursor == 1 && area.behindLines) || (area.aboveCursor == 2 && area.ownLinesOnly)))
      area.aboveCursor = 3;
  }
}

// The paragraph's first breaking is undone for a second one: its listed
// objects and areas go, as do its lines and the run and paragraph
// properties its parse left (the body loop's defaults come back).
void UndoFirstBreaking(DocxDocument* d, int32_t pending, int32_t onceBefore) {
  const int32_t index = d->currentElementIndex;
  d->anchoredObjectCount = std::min(d->anchoredObjectCount, pending);
  int32_t kept = 0;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].elementIndex != index || d->wrapAreas[i].aboveCursor >= 2)
      d->wrapAreas[kept++] = d->wrapAreas[i];
  if (d->wrapAreas) d->wrapAreaCount = kept;
  d->wrapAreasOnce = onceBefore;
  DocxText_FreeLines(&d->para);
  d->para.wrapMode = 1;
  d->para.wrapCarryLine = 0;
  d->para.wrapBottom = 0;
  d->para.noteCount = 0;
  d->para.lateDeepCount = 0;
  DocxWrapArea_FreeOther(d);
  DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 0);
  DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
}

// The last line of the paragraph, from line first on, that the page just
// opened holds by the lines' heights and moves, each line below the areas
// of the waiting objects of its lines and those before it that it would
// pass under (one line fewer where the next break would leave a widow);
// INT32_MAX when the rest fits.
int32_t LastLineOnNewPage(const DocxDocument* d, const DocxParaProps* para, int32_t first, int32_t startPage) {
  const double bottom = d->headerBlockHeight + d->bodyBottom;
  const DocxSectionProps* section = d->currentSection;
  const double left = DocxSection_LeftMargin(d, section);
  const double right = section ? section->pageWidth - DocxSection_RightMargin(d, section) : 1e12;
  // Bounded: the first waiting objects of the page only.
  constexpr int32_t kPushes = 64;
  struct Push {
    double top, bottom;
    int32_t line;
  } pushes[kPushes];
  int32_t count = 0;
  const DocxPageRecord* from = d->pageTable && startPage >= 1 && startPage <= d->pageTableCapacity
                                   ? &d->pageTable[startPage - 1]
                                   : nullptr;
  for (int32_t i = 0; from && from->anchoredObjects && i < from->anchoredObjectCount && count < kPushes; ++i) {
    const DocxDrawingObject& o = from->anchoredObjects[i];
    if (o.lateState != 1 || o.elementIndex != d->currentElementIndex || o.lateLine < first) continue;
    const bool across = o.lateArea[0] < right && o.lateArea[0] + o.lateArea[3] > left;
    if (!(o.lateArea[2] > 0) || !(o.lateArea[3] > 0) || !across) continue;
    if (DocxWrapArea_KnownAt(d, &o, d->pageNumber - startPage)) continue;  // its carried lines stand beside it
    pushes[count++] = {o.lateArea[1], o.lateArea[1] + o.lateArea[2], o.lateLine};
  }
  double y = d->headerBlockHeight;
  int32_t last = first - 1;
  for (const DocxTextLine* l = d->para.head; l; l = l->nextLine) {
    if (l->lineNumber < first) continue;
    y += l->moveDistance;
    for (int32_t pass = 0; pass < count; ++pass) {
      bool moved = false;
      for (int32_t i = 0; i < count; ++i)
        if (pushes[i].line <= l->lineNumber && pushes[i].top < y + l->lineHeight - 0.2 && pushes[i].bottom > y) {
          y = pushes[i].bottom;
          moved = true;
        }
      if (!moved) break;
    }
    if (l->lineNumber > first && !DocxText_LineFits(y, l->lineHeight, 0, bottom)) {
      if (para->widowControl) last = std::min(last, DocxText_WidowBreak(l->lineNumber, d->para.lineCount, first) - 1);
      return std::max(last, first);
    }
    if (l->pageBreakAfter || l->columnBreakAfter) return l->lineNumber;
    y += l->lineHeight;
    last = l->lineNumber;
  }
  return INT32_MAX;
}
// ---- Framed paragraphs ------------------------------------------------------

// Positions read from the file are kept within a page's reach.
double Bounded(double v) { return std::isfinite(v) && v > -1e6 && v < 1e6 ? v : 0.0; }

// The next paragraph stacked in the frame starts offset below its top.
void StackBelow(DocxDocument* d, double offset) {
  d->frameOffsets[0] = offset;
  d->frameOffsets[1] = 0;
}

// The frame's width: the given one, else its widest line.
double FrameWidth(const DocxParaProps* para, const DocxParaLayout* layout) {
  if (!para->frame.widthAbsent && para->frame.width > 0) return para->frame.width;
  double widest = 0;
  for (const DocxTextLine* line = layout->head; line; line = line->nextLine)
    widest = std::max(widest, line->usedWidth);
  return widest;
}

// The paragraph's text rectangle registers as an area the body flows round:
// beside it (w:wrap around, tight, through, auto), across the whole width
// (notBeside), or none ("none").
int RegisterFrameArea(DocxDocument* d, const DocxFrameProps& frame, double x, double y, double width,
                      double height) {
  constexpr int32_t kAuto = 0, kNotBeside = 1, kNoWrap = 5;
  if (frame.wrap == kNoWrap) return VK_SUCCESS;
  const DocxSectionProps* section = d->currentSection;
  const double reach = section ? std::max(section->pageWidth, section->pageHeight) : 1e4;
  const double h = std::min(std::max(frame.hSpace, 0.0), reach), v = std::min(std::max(frame.vSpace, 0.0), reach);
  double distances[4] = {h, v, h, v};
  int32_t side = kDocxWrapBothSides;
  if (frame.wrap == kAuto && section) {
    // w:wrap auto: the text takes the side with more room beside the frame,
    // the left one when both have as much, as LibreOffice sets it.
    const double columnLeft = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
    const double columnRight = columnLeft + DocxFlow_ColumnWidth(section, d->currentColumn);
    side = x - h - columnLeft >= columnRight - (x + width + h) ? kDocxWrapLeftOnly : kDocxWrapRightOnly;
  }
  if (frame.wrap == kNotBeside && section) {
    distances[0] = distances[2] = 0;
    x = 0;
    width = section->pageWidth;
  }
  // Its lines never flow round it: the area counts as registered before
  // them, so an area above text already on the page lays the page out again.
  const int32_t lines = d->para.lineCount;
  d->para.lineCount = 0;
  const int status = DocxWrapArea_RegisterTable(d, x, y, width, height, distances, side);
  d->para.lineCount = lines;
  return status;
}

// The room a line's footnotes take in its page's note area: the first
// footnote of a page brings the separator's room with it.
double LineNoteRoom(const DocxDocument* d, const DocxTextLine* line) {
  double room = line->noteHeight;
  if (room > 0 && d->para.pageNoteRoom <= 0) room += d->noteLineHeight;
  return room;
}

// The same in a note area that has no footnote yet (a page or column just
// opened).
double FirstNoteRoom(const DocxDocument* d, const DocxTextLine* line) {
  return line->noteHeight > 0 ? line->noteHeight + d->noteLineHeight : 0;
}

// Footnotes referenced on a framed paragraph's shown lines (those starting
// above foot, when foot is positive): pagination reserves their room at the
// page's foot as for body lines, the render draws them there. The body's y
// is left as it was.
int PlaceFramedNotes(DocxDocument* d, double y, double foot) {
  int32_t first = 0, last = -1;
  for (DocxTextLine* line = d->para.head; line; y += line->lineHeight, line = line->nextLine) {
    if (foot > 0 && y >= foot) break;
    if (!first) first = line->lineNumber;
    last = line->lineNumber;
    if (d->rendering || !d->paginating || !(line->noteHeight > 0) || !d->CurrentPageRecord()) continue;
    DocxText_EnterNotePage(d);
    DocxText_ReserveNotes(d, line->noteHeight, LineNoteRoom(d, line), line->noteTrailing);
  }
  if (!d->rendering || last < first) return VK_SUCCESS;
  const double bodyY = d->y;
  const int status = DocxNotes_DrawLineNotes(d, first, last);
  d->y = bodyY;
  return status;
}

// The frame of paragraph p, or false: its styles' w:framePr from the root of
// the chain down, then its own, read into one record as the paragraph reader
// stacks them.
bool FrameOf(DocxDocument* d, const pugi::xml_node& p, DocxFrameProps* out) {
  std::memset(out, 0, sizeof *out);
  if (std::strcmp(p.name(), "w:p") != 0) return false;
  pugi::xml_node chain[kMaxStyleDepth + 1];
  int32_t count = ParagraphPropertyChain(d, p, "w:framePr", chain);
  if (count == 0) return false;
  const int32_t resolution = static_cast<int32_t>(d->resolution > 0 ? d->resolution : kDocxLayoutDpi);
  // No document: a look-ahead leaves the reader's drop-cap state alone.
  while (count > 0) DocxParser_ParseFramePr(chain[--count].internal_object(), out, resolution, nullptr);
  return out->active != 0;
}

// A framed paragraph stands at its frame's place and takes no height in the
// body: its lines are drawn from the frame's top (below the paragraphs stacked
// before it in the same frame), cut at the foot of a frame of exact height,
// and the frame's rectangle becomes an area the body text flows round.
int LayOutFramed(DocxDocument* d, const DocxParaProps* para, const pugi::xml_node& node, double bodyTop) {
  const DocxFrameProps& frame = para->frame;
  const double stacked = Bounded(frame.y - frame.yAsRead);
  constexpr int32_t kExact = 1, kAtLeast = 2;
  const bool exact = frame.heightRule == kExact && frame.height > 0;
  // A stacked paragraph of a full frame of exact height is not shown.
  if (exact && stacked >= frame.height) {
    DocxText_FreeLines(&d->para);
    return VK_SUCCESS;
  }
  const double before = SpaceBeforePx(d, para), after = SpaceAfterPx(d, para);
  double lines = 0;
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    ResolveTab(d, line);
    ApplyShiftedExtents(line);
    line->lineHeight = RuledLineHeight(d, para, line);
    lines += line->lineHeight;
  }
  // A box's top and bottom keep their space and width off the text, as in
  // the body; a box shared down the frame only at its ends.
  const bool boxed = HasSides(para);
  DocxFrameProps next;
  const pugi::xml_node following = node.next_sibling();
  const bool continues = boxed && stacked > 0 &&
                         DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), node.internal_object());
  const bool sharesNext = boxed && FrameOf(d, following, &next) && DocxFrameProps::SameFrame(&frame, &next) &&
                          DocxParagraphBorders_Share(d, node.internal_object(), following.internal_object());
  const double topRoom = boxed && !continues ? SideRoom(d, para->borderTop) : 0;
  const double bottomRoom = boxed && !sharesNext ? SideRoom(d, para->borderBottom) : 0;
  const double block = before + topRoom + lines + bottomRoom + after;
  double height = stacked + block;
  if (exact) height = frame.height;
  if (frame.heightRule == kAtLeast) height = std::max(height, frame.height);
  int status = VK_SUCCESS;
  // A frame anchored to the text that would pass the page's foot goes to
  // the next page with its paragraph, as does a frame of any anchor taller
  // than the body (as LibreOffice moves it); not from a page's top, where
  // it stays. In several columns it stays: the render switches columns at
  // body lines only.
  constexpr int32_t kTextAnchor = 0;
  const bool oneColumn = !d->currentSection || d->currentSection->columnCount <= 1;
  const bool passesFoot = frame.anchorV == kTextAnchor
                              ? d->y + Bounded(frame.yAsRead) + height > bodyTop + d->bodyBottom
                              : height > d->bodyBottom;
  if (d->paginating && !d->rendering && oneColumn && stacked <= 0 && d->y > bodyTop + 0.5 && passesFoot) {
    if ((status = OpenPageBefore(d, node.internal_object(), 1)) != VK_SUCCESS) return status;
  }
  const double width = FrameWidth(para, &d->para);
  const double left = Bounded(DocxText_FrameLeft(d, &frame, width));
  const double frameTop = Bounded(DocxText_FrameTop(d, &frame, height, d->y));
  const double top = frameTop + stacked;
  if (!d->rendering && (status = DocxDrawing_PlaceParagraphObjects(d, top)) != VK_SUCCESS) return status;
  // The first paragraph of the frame registers the whole frame, a stacked
  // one what it adds below.
  const double areaTop = stacked > 0 ? top : frameTop;
  const double areaHeight = stacked > 0 ? (exact ? std::min(block, frame.height - stacked) : block) : height;
  if ((status = RegisterFrameArea(d, frame, left, areaTop, width, areaHeight)) != VK_SUCCESS) return status;
  if (d->rendering && d->pageEngine) {
    vkdrw::Engine* engine = d->pageEngine;
    d->para.framed = 1;
    d->para.frameLeft = left;
    d->para.frameRight = left + width;
    // Shading and borders stand round the frame's rectangle (the box's
    // sides out by their spaces), not round the lines.
    if (para->shadingSet && !para->shadingAuto)
      status = FillRect(d, para->shadingFill | 0xFF000000u, left, areaTop, width, areaHeight);
    if (status == VK_SUCCESS && boxed) {
      // Paragraphs stacked in one frame with equal sides share one box: no
      // line between them.
      const bool goesOn = sharesNext && !(exact && stacked + block >= frame.height);
      // The last box of a frame of exact height closes at the frame's foot.
      const double boxBottom = exact && !goesOn ? frameTop + frame.height : areaTop + areaHeight;
      status = DrawBoxPart(d, para, areaTop, boxBottom, !continues, !goesOn);
    }
    const uint64_t state = status == VK_SUCCESS && exact && width > 0 ? engine->SaveState() : 0;
    if (state) {
      const vkdrw::RectD clip{left, frameTop, width, frame.height};
      engine->SetClipRect(&clip, 1);
    }
    double y = top + before + topRoom;
    for (DocxTextLine* line = d->para.head; line && status == VK_SUCCESS; line = line->nextLine) {
      if (exact && y >= frameTop + frame.height) break;  // cut off by the frame's foot
      // Lines of a frame of automatic width align within its widest line.
      if (frame.widthAbsent || !(frame.width > 0)) line->availWidth = width;
      status = DrawLine(d, para, line, y);
      y += line->lineHeight;
    }
    d->para.framed = 0;
    if (state) engine->RestoreState(state);
    if (status != VK_SUCCESS) {
      DocxText_FreeLines(&d->para);
      return status;
    }
  }
  // The footnotes of the lines the frame shows go to its page's note area.
  if ((status = PlaceFramedNotes(d, top + before + topRoom, exact ? frameTop + frame.height : 0)) != VK_SUCCESS) {
    DocxText_FreeLines(&d->para);
    return status;
  }
  // The next paragraph of the same frame starts below this one.
  StackBelow(d, stacked + block);
  DocxText_FreeLines(&d->para);
  return VK_SUCCESS;
}

// Pagination: the section has a next column, as wide as the current one.
bool NextColumnAsWide(const DocxDocument* d) {
  const DocxSectionProps* section = d->currentSection;
  return DocxFlow_HasNextColumn(d) &&
         std::fabs(DocxFlow_ColumnWidth(section, d->currentColumn + 1) - DocxFlow_ColumnWidth(section, d->currentColumn)) <=
             0.5;
}

// Pagination: a paragraph moving whole from the top of columns that begin
// below the page's earlier text would stand no better in the next column,
// as wide and level with this one: it goes on to the next page (outside
// balancing, whose columns are shorter than the page).
bool NextColumnHoldsNoMore(const DocxDocument* d, double y0, double top) {
  const double columnsTop = DocxFlow_ColumnsTop(d);
  return !d->balancingPass && columnsTop > top + 0.5 && std::fabs(y0 - columnsTop) <= 0.5 && NextColumnAsWide(d);
}

// Pagination: the section a new page opens in when a keep-with-next chain
// begun in a section before the current one moves to it: the chain's first
// section (the one before the current when that is not known; null when
// there is none).
DocxSectionProps* ChainOpeningSection(const DocxDocument* d) {
  DocxSectionProps* opening = nullptr;
  DocxSectionProps* before = nullptr;
  int32_t walked = 0;
  for (DocxSectionProps* s = d->firstSection; s && s != d->currentSection && walked < 100000; s = s->next, ++walked) {
    if (s == d->para.keepStartSection) opening = s;
    before = s;
  }
  if (!opening) opening = before && before->next == d->currentSection ? before : nullptr;
  return opening;
}

// A line noted in the page's line list, with its top.
struct NotedLine {
  double top, height;
  int32_t element, line;
  bool mayStart;
};

// Pagination: the lines of the chain's paragraphs (elements from..index-1)
// noted last in the page's line list, top down; their tops found back from
// the list's last bottom through the heights and gaps.
std::vector<NotedLine> NotedChainLines(const DocxDocument* d, int32_t from, int32_t index) {
  std::vector<NotedLine> chain;
  const DocxFlowState* fs = d->flowState;
  if (!fs || fs->lineCount <= 0 || !fs->lines || !fs->gaps || !fs->lineAt || !fs->mayStart) return chain;
  double bottom = fs->lastBottom;
  for (int32_t i = fs->lineCount - 1; i >= 0; --i) {
    const DocxFlowLineAt& at = fs->lineAt[i];
    if (at.element < from || at.element > index) break;
    const double top = bottom - fs->lines[i];
    if (at.element < index) chain.push_back({top, fs->lines[i], at.element, at.line, fs->mayStart[i] != 0});
    bottom = top - fs->gaps[i];
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Pagination: the open keep-with-next chain that `paragraph` (moving whole)
// ends goes on to the next column with it: the chain began in this column
// below other content, the next column is as wide, and the chain's
// paragraphs hold nothing placed apart from their lines (objects, tables,
// and notes kept per column).
bool ChainMovesToColumn(const DocxDocument* d, int32_t chainPage, double chainY, const pugi::xml_node& paragraph) {
  constexpr int32_t kMaxChain = 16;
  if (!d->para.keepStartNode || chainPage != d->pageNumber || d->para.keepStartColumn != d->currentColumn ||
      !(chainY > DocxFlow_ColumnsTop(d) + 0.5) || !NextColumnAsWide(d))
    return false;
  const bool columnNotes = DocxFlow_NotesPerColumn(d);
  int32_t count = 0;
  pugi::xml_node node(d->para.keepStartNode);
  for (; node && node != paragraph && count < kMaxChain; node = node.next_sibling(), ++count) {
    if (std::strcmp(node.name(), "w:p") != 0) {
      if (std::strcmp(node.name(), "w:tbl") == 0 || std::strcmp(node.name(), "w:sdt") == 0) return false;
      continue;
    }
    for (const char* apart : {"w:drawing", "w:pict", "w:object", "w:framePr"})
      if (node.find_node([apart](const pugi::xml_node& n) { return std::strcmp(n.name(), apart) == 0; }))
        return false;
    if (columnNotes && node.find_node([](const pugi::xml_node& n) {
          return std::strcmp(n.name(), "w:footnoteReference") == 0;
        }))
      return false;
  }
  return node == paragraph;
}

}  // namespace docx_text_detail

void DocxText_EnterNotePage(DocxDocument* d) {
  if (!d || d->para.notePage == d->pageNumber) return;
  d->para.notePage = d->pageNumber;
  d->para.pageNoteRoom = 0;
  d->para.pageNoteTrailing = 0;
}

void DocxText_ReserveNotes(DocxDocument* d, double noteHeight, double room, double trailing) {
  DocxPageRecord* page = d ? d->CurrentPageRecord() : nullptr;
  if (!page) return;
  d->para.pageNoteRoom += room;
  d->para.pageNoteTrailing = std::max(0.0, trailing);
  DocxPageRecord& record = *page;
  record.footnoteAreaHeight += noteHeight;
  record.footnoteSeparatorHeight = d->noteLineHeight;
  record.footnoteTrailing = d->noteTrailing;
}

double DocxText_FirstLineStart(const DocxParaProps* para, double start) {
  if (!para) return start;
  if (para->firstLineKind == 2) return start - para->indentHanging;
  if (para->firstLineKind == 1) return start + para->indentFirstLine;
  return start;
}

void DocxText_SaveFrameStack(const DocxDocument* d, DocxPageRecord* record) {
  if (!d || !record) return;
  record->stackElement = 0;
  if (!d->previousFrame || d->currentElementIndex < 0 || d->currentElementIndex == INT32_MAX) return;
  record->stackElement = d->currentElementIndex + 1;
  record->stackFrame = d->previousFrame->frame;
  record->stackOffset = d->frameOffsets[0];
}

int DocxText_KeepFrame(DocxDocument* d, const DocxFrameProps* frame) {
  if (!d || !frame) return VK_ERR_INVALID_PARAMETER;
  if (!d->previousFrame)
    d->previousFrame = static_cast<DocxFrameState*>(V_LocalAllocInit(1, sizeof(DocxFrameState), VK_SRC));
  if (!d->previousFrame) return VK_ERR_NO_MEMORY;
  d->previousFrame->frame = *frame;
  return VK_SUCCESS;
}

int DocxText_RestoreFrameStack(DocxDocument* d, const DocxFrameProps* frame, double offset) {
  const int status = DocxText_KeepFrame(d, frame);
  if (status == VK_SUCCESS) docx_text_detail::StackBelow(d, std::isfinite(offset) ? offset : 0);
  return status;
}

double DocxText_FrameLeft(const DocxDocument* d, const DocxFrameProps* frame, double frameWidth) {
  if (!d || !frame) return 0;
  const DocxSectionProps* section = d->currentSection;
  if (!section) return frame->x;
  constexpr int32_t kText = 0, kMargin = 1;
  double left = 0, width = section->pageWidth;
  if (frame->anchorH == kMargin) {
    left = DocxSection_LeftMargin(d, section);
    width = section->pageWidth - section->marginLeft - section->marginRight;
  } else if (frame->anchorH == kText) {
    left = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
    width = DocxFlow_ColumnWidth(section, d->currentColumn);
  }
  if (frame->x != 0) return left + frame->x;
  // The right position is the anchor's right edge, for every anchor.
  const double right = left + width - frameWidth;
  const int32_t shown = d->displayPageNumber > 0 ? d->displayPageNumber : d->pageNumber;
  switch (frame->alignX) {
    case 1: return left + static_cast<int64_t>(width * 0.5 - 0.5 * frameWidth);
    case 2: return right;
    case 3: return shown % 2 == 0 ? right : left;  // inside
    case 4: return shown % 2 != 0 ? right : left;  // outside
    default: return left;
  }
}

double DocxText_FrameTop(const DocxDocument* d, const DocxFrameProps* frame, double frameHeight, double flowY) {
  if (!d || !frame) return 0;
  constexpr int32_t kText = 0, kMargin = 1;
  const DocxSectionProps* section = d->currentSection;
  if (frame->anchorV == kText || !section) return flowY + frame->yAsRead;
  double top = 0, height = section->pageHeight;
  if (frame->anchorV == kMargin) {
    top = section->marginTop;
    height = section->pageHeight - section->marginTop - section->marginBottom;
  }
  switch (frame->alignY) {
    case 1: case 4: return top;                                        // top, inside
    case 2: return top + static_cast<int64_t>(height * 0.5 - frameHeight * 0.5);  // center
    case 3: case 5: return top + height - frameHeight;                 // bottom, outside
    default: return top + frame->yAsRead;
  }
}

// The reader state a paragraph's layout changes for its own lines, put back
// once on every way out (a new attempt starts from it too).
namespace {
struct ParagraphReaderState {
  DocxDocument* d;
  const DocxBodyCalls* body;
  int32_t immediatePage, paginating;
  bool restored = false;
  explicit ParagraphReaderState(DocxDocument* doc)
      : d(doc), body(doc->reader.body), immediatePage(doc->immediatePage), paginating(doc->paginating) {}
  ParagraphReaderState(const ParagraphReaderState&) = delete;
  ParagraphReaderState& operator=(const ParagraphReaderState&) = delete;
  void Restore() {
    if (restored) return;
    restored = true;
    d->reader.body = body;
    d->immediatePage = immediatePage;
    d->paginating = paginating;
  }
  ~ParagraphReaderState() { Restore(); }
};
}  // namespace

static int DocxText_LayoutParagraphAttempt(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow) {
  using namespace docx_text_detail;
  const pugi::xml_node node(paragraph);
  const DocxSectionProps* section = d->currentSection;
  DocxText_FreeLines(&d->para);
  d->para.areaWidth = section ? DocxFlow_ColumnWidth(section, d->currentColumn) : 0;
  // Body text outside tables and nested blocks flows round the page's areas.
  d->para.wrapMode = d->partKind == 0 && !d->inTableCell && !d->marginalMode && !d->nestedLayout ? 1 : 0;
  const bool bodyParagraph = d->para.wrapMode == 1 && paragraph == d->currentElement;
  d->para.noteCount = 0;  // the footnotes of this paragraph's lines
  // A render draws up to its page's last line, which text two lines further
  // on cannot change: that text is not measured.
  const DocxPageState& resume = d->resumeState;
  d->para.lateDeep = 0;
  d->para.lateDeepCount = 0;
  if (d->para.wrapMode == 1) {
    d->para.wrapCarryLine = 0;
    d->para.wrapBottom = 0;
    DocxWrapArea_FreeOther(d);
    // Broken over its pages beside its late areas when paginated.
    d->para.lateDeep = d->rendering && resume.lateDeepElement == d->currentElementIndex + 1 ? 1 : 0;
    // A render resuming inside the paragraph breaks its earlier lines as
    // they were broken on the page before.
    if (d->rendering && d->currentElementIndex == resume.firstElement && resume.firstLine > 1 &&
        resume.wrapCarrySet) {
      if (DocxWrapArea_LoadPrior(d, resume.priorWrapAreas, resume.priorWrapAreaCount, d->currentElementIndex) !=
          VK_SUCCESS)
        return VK_ERR_NO_MEMORY;
      d->para.wrapMode = 2;
      d->para.wrapTop = resume.wrapCarryTop;
      d->para.wrapBottom = resume.wrapCarryBottom;
    }
  }
  d->para.renderLineLimit = d->rendering && d->para.wrapMode == 1 && d->currentElementIndex == resume.lastElement &&
                                    resume.lastLine > 0 && resume.lastLine < kMaxParagraphLines
                                ? resume.lastLine + 2
                                : 0;
  ParagraphReaderState readerState(d);
  d->reader.body = DocxText_Calls();
  // Page breaks in the text end their line (the calls' NewPage) in both passes.
  d->immediatePage = 1;
  d->paginating = 1;
  // A render's page starts at its first element: no page opens before it.
  if (DocxPageRecord* page = d->rendering ? d->CurrentPageRecord() : nullptr)
    page->firstElement = d->resumeState.firstElement;
  d->para.lateKnownCount = 0;
  const int32_t pendingBefore = d->anchoredObjects ? d->anchoredObjectCount : 0;
  const int32_t onceBefore = d->wrapAreasOnce;
  const double yBefore = d->y;
  const DocxFlowContext flowBefore = *flow;
  // Set again by the paragraph's end when it has no line.
  d->paragraphMarkHeight = 0;
  int status = DocxParser_ParseParagraph(d, node.first_child().internal_object(), flow, 0, 0, INT32_MAX, nullptr, 0);
  // Objects met late in the paragraph whose lines land on the next page:
  // its lines are broken once more, those carried there beside their areas.
  if (status == VK_SUCCESS && bodyParagraph && readerState.paginating && !d->rendering && !d->reader.pageBreakBefore &&
      (!section || section->columnCount <= 1) && !d->currentPara->frame.active && d->currentPara->numId <= 0 &&
      !flowBefore.deferred && !flowBefore.hyperlinkAnchor && !flowBefore.hyperlinkTarget &&
      CollectLateKnown(d, d->currentPara, pendingBefore) > 0 && DocxWrapArea_ParagraphRepeatable(paragraph)) {
    // The first breaking undone: its areas, flow and place, and the late
    // list it is broken again with.
    const auto undoBreaking = [&](int32_t known, int32_t deep) {
      UndoFirstBreaking(d, pendingBefore, onceBefore);
      DocxFreeFlowContext(flow);
      *flow = flowBefore;
      d->y = yBefore;
      d->para.lateKnownCount = known;
      d->para.lateDeep = deep;
    };
    if (LateParagraphOverEarlierText(d, d->currentPara, pendingBefore)) {
      // Laid out at the next page's top (once: it is not below other text there).
      undoBreaking(0, 0);
      if ((status = OpenPageBefore(d, paragraph, 1)) != VK_SUCCESS) return status;
      d->spacingDebt = 0;
      readerState.Restore();
      return DocxText_LayoutParagraphAttempt(d, paragraph, flow);
    }
    const auto breakAgain = [&]() {
      const int32_t known = d->para.lateKnownCount, deep = d->para.lateDeep;
      KeepAreasBehindLines(d);
      undoBreaking(known, deep);
      if (DocxPageRecord* record = deep ? d->CurrentPageRecord() : nullptr) {
        record->lateDeepElement = d->currentElementIndex + 1;
        record->lateDeepStart = d->pageNumber;
      }
      return DocxParser_ParseParagraph(d, node.first_child().internal_object(), flow, 0, 0, INT32_MAX, nullptr, 0);
    };
    status = breakAgain();
    // Lines beside the areas of further pages hold less text than the first
    // breaking's, so its objects land later than it predicted: broken again
    // with the pages this breaking gives them, until those stay (bounded).
    for (int32_t pass = 0; pass < kLateRebreaks && status == VK_SUCCESS && d->para.lateDeep; ++pass) {
      const std::vector<DocxLateArea> before(d->lateAreas, d->lateAreas + d->para.lateKnownCount);
      const auto alike = [](const DocxLateArea& a, const DocxLateArea& b) {
        return a.level == b.level && std::memcmp(a.box, b.box, sizeof a.box) == 0;
      };
      const bool same = CollectLateKnown(d, d->currentPara, pendingBefore) == static_cast<int32_t>(before.size()) &&
                        d->para.lateDeep && std::equal(before.begin(), before.end(), d->lateAreas, alike);
      if (same) break;
      if (d->para.lateKnownCount == 0 || !d->para.lateDeep) {
        // No better guess: the list this breaking was made with stays.
        std::copy(before.begin(), before.end(), d->lateAreas);
        d->para.lateKnownCount = static_cast<int32_t>(before.size());
        d->para.lateDeep = 1;
        break;
      }
      status = breakAgain();
    }
    DropAreasNotMetAgain(d);
  } else {
    d->para.lateKnownCount = 0;
    d->para.lateDeep = d->rendering ? d->para.lateDeep : 0;
  }
  // A clear break ending the paragraph: its last, empty line goes below the
  // areas, and the next paragraph with it.
  if (status == VK_SUCCESS && d->para.tail && d->para.tail->clearKind && !d->para.tail->pieces)
    WrapPlace(d, d->currentPara, d->para.tail, 0, 0);
  d->para.renderLineLimit = 0;
  readerState.Restore();
  // A body paragraph holding a table hands it to the table rules, which lay
  // it out in the paragraph's place.
  if (status == kDocxParseTableInRun && !bodyParagraph) status = VK_SUCCESS;
  if (status != VK_SUCCESS) {
    DocxText_FreeLines(&d->para);
    return status;
  }
  // The body of the page the lines stand on (a page opened below moves them).
  double top = d->headerBlockHeight;
  if (d->reader.pageBreakBefore) {
    // The parser opened the page; the paragraph starts at its top.
    d->reader.pageBreakBefore = 0;
    d->y = top;
  }
  const bool finalBreak = bodyParagraph && DropLineAfterFinalBreak(&d->para);
  const DocxParaProps* para = d->currentPara;
  if (!d->para.head && bodyParagraph && OnlySectionBreak(node)) {
    // A paragraph that only carries a section break takes no room, as
    // LibreOffice lays such files out.
    DocxText_FreeLines(&d->para);
    return VK_SUCCESS;
  }
  if (HiddenParagraph(node, d->para)) {
    DocxText_FreeLines(&d->para);
    return VK_SUCCESS;
  }
  SettleBreakLine(d, d->currentRun);
  if (!d->para.head) {
    // An empty paragraph is one line of its mark's height.
    DocxTextLine* line = NewLine(&d->para, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, line, d->currentRun);
    // The mark's own height, raised for East Asian and Mangal faces; below
    // the ascent, as nothing is drawn.
    const double mark = d->paragraphMarkHeight > 0
                            ? d->paragraphMarkHeight
                            : line->fontHeight * DocxText_MarkRaise(d->currentRun->fontAscii);
    if (std::isfinite(mark) && mark > line->fontHeight) line->fontHeight = mark;
    // Not the mark that ends a section.
    if (bodyParagraph && WrapOn(d, para) && !node.child("w:pPr").child("w:sectPr")) PushMarkBelow(d, para, line);
  }
  if (Framed(d, para)) return LayOutFramed(d, para, node, top);
  double bottom = top + d->bodyBottom;
  const auto onOpenedPage = [&]() {
    top = d->headerBlockHeight;
    bottom = top + d->bodyBottom;
  };
  double before = SpaceBeforePx(d, para);
  const double after = SpaceAfterPx(d, para);
  // A cell's page part drawn from above the page's top is not at the top.
  const bool atTop = d->y <= top && !d->cellShowWindow;
  // Contextual spacing drops the spacing between paragraphs of one style.
  const bool sameStyle = std::strcmp(para->styleId, d->para.previousStyleName) == 0;
  if (!atTop && sameStyle && d->para.contextual) {
    d->y -= d->spacingDebt;
    d->spacingDebt = 0;
  }
  if (sameStyle && para->contextualSpacing) before = 0;
  // Spacing between paragraphs is the larger of the two (their sum under the
  // compatibility setting); at the top of a page only on the first page, on
  // the page a section starts and after a hard page break.
  double gap = DocxText_SpacingGap(d->spacingDebt, before, d->autoSpacingCompat);
  if (atTop) gap = KeepsSpacingAtPageTop(d) ? before : 0;
  // The top margins of the web-settings divs the paragraph enters.
  d->y = (atTop ? top : d->y) + gap + d->para.divTopSum;
  // An object at a cell paragraph's first line: the lines start below it.
  if (d->inTableCell && d->cellObjectPushed && d->cellObjectPush > d->y) d->y = d->cellObjectPush;
  if (d->para.divTopSum != 0) DocxDivisions_BeginBelowTop(d, paragraph);
  if (!d->rendering && (status = DocxDrawing_PlaceParagraphObjects(d, d->y)) != VK_SUCCESS) return status;
  bool pageHasLine = !atTop;
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstElement = d->rendering && index == page.firstElement;
  const bool lastElement = d->rendering && index == page.lastElement;
  // A border box shared with the paragraphs before and after it keeps its
  // top and bottom (with their spaces) at the box's ends only.
  const bool boxed = HasSides(para);
  const bool continues = boxed && DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), paragraph);
  const bool goesOn = boxed && DocxParagraphBorders_Share(d, paragraph, node.next_sibling().internal_object());
  const double topReserve =
      boxed && para->borderTop.present && !continues ? PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop) : 0;
  const double bottomReserve = boxed && para->borderBottom.present && !goesOn
                                   ? PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom)
                                   : 0;
  // A box closes at a page end: its bottom needs room below the last line there.
  const double closeReserve = boxed && para->borderBottom.present
                                  ? PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom)
                                  : 0;
  // A box continued from the page before opens again with its top.
  const double reopenReserve =
      boxed && para->borderTop.present ? PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop) : 0;
  const bool startsHere = !(firstElement && page.firstLine > 1);
  d->y += startsHere ? topReserve : reopenReserve;
  // Keep-with-next chains and w:keepLines (pagination only). LibreOffice
  // splits no keep-with-next paragraph of the body either: it moves whole.
  const bool keepLines =
      d->paginating && !d->rendering &&
      (ParagraphFlag(d, node, "w:keepLines") || (!d->inTableCell && ParagraphFlag(d, node, "w:keepNext")));
  const bool chainOpen = d->paginating && !d->rendering && d->para.keepStartNode != nullptr;
  const int32_t chainPage = d->para.keepStartPage;
  const double chainY = d->para.keepStartY;
  const double firstLineY = d->y;
  const int32_t startPage = d->pageNumber;
  // Where the first line stands once placed: a paragraph moved whole to
  // the next column opens its chain there.
  int32_t firstColumn = d->currentColumn;
  double firstPlacedY = firstLineY;
  // Objects anchored in lines that go on to a later page join that page
  // when it opens; the paragraph's lines there go below their areas.
  const DocxPageRecord* waitRecord = d->paginating && !d->rendering ? d->CurrentPageRecord() : nullptr;
  const bool lateWaiting =
      waitRecord && DocxWrapArea_ObjectWaits(waitRecord->anchoredObjects, waitRecord->anchoredObjectCount, index);
  // The page opened before a line: objects of earlier lines stay on the page
  // being left, the others go to the new one.
  auto openPage = [&](int32_t lineNumber) {
    int opened = VK_SUCCESS;
    if (lateWaiting) opened = DocxWrapArea_PlaceLateObjects(d, index, lineNumber - 1, startPage);
    if (opened == VK_SUCCESS) opened = OpenPageBefore(d, paragraph, lineNumber);
    // Each goes to the page its line lands on, that one or a later one.
    if (opened == VK_SUCCESS && lateWaiting)
      opened = DocxWrapArea_PlaceLateObjects(d, index, LastLineOnNewPage(d, para, lineNumber, startPage), startPage);
    return opened;
  };
  // A render of a page the paragraph goes on to: its lines pass below the
  // areas of objects moved there with it, as they did when paginated.
  const bool latePush = d->rendering && firstElement && page.firstLine > 1;
  // A wrapping object of the paragraph that would pass the page's foot
  // takes the paragraph to the next page.
  const bool objectBreaks = d->paginating && !d->rendering && DocxDrawing_ObjectEndsPage(d, index);
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    ResolveTab(d, line);
    ApplyShiftedExtents(line);
    line->lineHeight = RuledLineHeight(d, para, line);
  }
  const bool shaded = para->shadingSet && !para->shadingAuto;
  double boxTop = d->y - (startsHere ? topReserve : reopenReserve);
  if (d->rendering && continues && startsHere && !firstElement) boxTop = d->para.boxBottom;
  const bool endsHere = !(lastElement && page.lastLine > 0 && page.lastLine < d->para.lineCount);
  if (d->rendering && shaded) {
    double height = 0;
    for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
      if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
      if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
      height += line->lineHeight;
    }
    double left, right;
    BoxExtent(d, para, &left, &right);
    const double below = endsHere ? bottomReserve : 0;
    const double boxHeight = d->y + height + below - boxTop;
    // Beside floating objects the shading stands round their areas.
    d->para.shadingByRegion = DocxShading_WantsRegion(d, boxTop, boxHeight);
    status = d->para.shadingByRegion
                 ? DocxParser_FillShadingRegion(d, para, para->shadingFill | 0xFF000000u, left, boxTop, right - left,
                                                boxHeight)
                 : FillRect(d, para->shadingFill | 0xFF000000u, left, boxTop, right - left, boxHeight);
    if (status != VK_SUCCESS) return status;
  }
  // The paragraph's first line on the current page; 0 when an earlier
  // paragraph precedes it there (the whole paragraph may then move).
  int32_t firstOnPage = pageHasLine ? 0 : 1;
  int32_t pageFirst = 1;  // the paragraph's first line on the page, for column balancing
  // A balanced column may begin at a line where a page could: not inside a
  // kept paragraph or chain, nor leaving a widow or an orphan.
  const auto mayStartColumnAt = [&](int32_t number) {
    const int32_t onPage = number - pageFirst + 1;
    const bool leavesNoWidow =
        !para->widowControl || DocxText_WidowBreak(onPage, d->para.lineCount - pageFirst + 1, 0) == onPage;
    return number == 1 ? !chainOpen : !keepLines && leavesNoWidow;
  };
  int32_t drawnFrom = 0, drawnTo = -1;
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    if (d->rendering) {
      if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
      if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
      if (d->cellShowWindow && (d->y < d->cellShowTop - 0.5 || d->y + line->lineHeight > d->cellShowBottom + 0.5)) {
        d->y += line->lineHeight;  // shown on another page part of its row
        continue;
      }
      // A line continued from the page before was moved there, not here,
      // unless it was broken for this page.
      if (!(firstElement && page.firstLine > 1 && line->lineNumber == page.firstLine) || BrokenForNextPage(d, line))
        d->y += line->moveDistance;
      if (latePush) d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
      // A column switch before this line: the lines above draw their notes in their own column.
      if (drawnFrom > 0 && drawnTo >= drawnFrom && DocxFlow_NotesPerColumn(d) &&
          DocxFlow_NextRenderLine(d, index) <= line->lineNumber) {
        const double y = d->y;
        if ((status = DocxNotes_DrawLineNotes(d, drawnFrom, drawnTo)) != VK_SUCCESS) return status;
        d->y = y;
        drawnFrom = 0;
        drawnTo = -1;
      }
      DocxFlow_RenderLine(d, index, line->lineNumber);
      status = DrawLine(d, para, line, d->y);
      if (status != VK_SUCCESS) return status;
      d->y += line->lineHeight;
      if (!drawnFrom) drawnFrom = line->lineNumber;
      drawnTo = line->lineNumber;
      continue;
    }
    // The extra height of a proportional rule lies below the text and may
    // pass the body's bottom; half a pixel absorbs the rounding of metrics.
    const double textHeight = line->lineHeight - ObjectRaise(para, line);
    const double extraBelow = para->lineRule == 0 && textHeight > line->fontHeight ? textHeight - line->fontHeight : 0;
    DocxText_EnterNotePage(d);
    double noteRoom = LineNoteRoom(d, line);
    d->y += line->moveDistance;
    if (d->paginating && d->pageNumber > startPage)
      d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
    const bool objectBreaksHere = objectBreaks && line == d->para.head;
    const double notesBelow = DocxFlow_NotesBelow(d, noteRoom, line->noteHeight > 0, line->noteTrailing);
    if (d->paginating && pageHasLine &&
        (objectBreaksHere ||
         !(DocxText_LineFits(d->y, line->lineHeight - extraBelow + closeReserve, 0, bottom) &&
           DocxText_LineFits(d->y, line->lineHeight - extraBelow + closeReserve, notesBelow,
                             DocxFlow_NoteBottom(d, top, bottom))))) {
      int32_t breakAt =
          para->widowControl ? DocxText_WidowBreak(line->lineNumber, d->para.lineCount, firstOnPage) : line->lineNumber;
      if (objectBreaksHere) breakAt = 1;
      // A kept paragraph that started below other content moves whole.
      if (keepLines && firstOnPage == 0) breakAt = 1;
      // Laid out again: the break where the columns' widths change.
      const int32_t planned = DocxFlow_PlannedBreak(d, line->lineNumber);
      if (planned > 0) breakAt = planned;
      // A kept chain begun below other content in this column goes on to
      // the next with this paragraph: the column ends before the chain.
      const bool chainToColumn = chainOpen && breakAt == 1 && firstOnPage == 0 && planned == 0 && bodyParagraph &&
                                 ChainMovesToColumn(d, chainPage, chainY, node);
      if (chainToColumn) d->y = chainY;
      const bool pageNext =
          !chainToColumn && breakAt == 1 && firstOnPage == 0 && planned == 0 && NextColumnHoldsNoMore(d, firstLineY, top);
      // A chain begun in the section before these columns, on this page.
      const bool chainAboveColumns = chainOpen && chainPage == d->pageNumber && chainY < DocxFlow_ColumnsTop(d) - 0.5;
      // A further column of the section takes the lines before a page does.
      status = chainToColumn ? DocxFlow_NextColumn(d, d->para.keepStartElement, 1)
               : pageNext    ? 0
                             : DocxFlow_NextColumn(d, index, breakAt);
      if (status < 0) return status;
      const bool toColumn = status == 1;
      const bool moveChain = !toColumn && breakAt == 1 && firstOnPage == 0 &&
                             d->para.keepStartColumn == d->currentColumn &&
                             DocxText_KeepChainMoves(chainOpen, chainPage, d->pageNumber, chainY, top);
      if (chainToColumn && toColumn) {
        d->para.keepStartColumn = d->currentColumn;
        d->para.keepStartY = d->y;
      }
      if (planned == 0 && !moveChain && DocxFlow_WidthChangesAt(d, breakAt, toColumn ? d->currentColumn : 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      if (planned > 0 && toColumn) DocxFlow_MarkPlannedSwitch(d, index, breakAt);
      if (toColumn) {
        status = VK_SUCCESS;
        // The new column's note room starts empty: the first note brings the separator.
        if (DocxFlow_NotesPerColumn(d)) noteRoom = FirstNoteRoom(d, line);
      } else {
        // Its area above the page's earlier text: that text flows round it
        // first (the page is laid out again), then the paragraph runs on.
        if (!moveChain && breakAt > 1 && bodyParagraph && d->pageNumber == startPage &&
            DocxWrapArea_RelayoutBeforeBreak(d, index)) {
          DocxText_FreeLines(&d->para);
          return kDocxTextRelayoutPage;
        }
        // A paragraph that moves whole takes its wrap areas along.
        d->wrapKeepElementMark = breakAt == 1 ? index + 1 : 0;
        const double brokenDownTo = d->para.wrapBottom > 0 ? d->para.wrapBottom : bottom;
        // Only the page the paragraph started on is the one its lines were broken on.
        const bool brokenHere = d->pageNumber == startPage;
        // A page the paragraph's lines were carried to from there: the next
        // page's render breaks them on that first page's list too.
        const DocxPageRecord* left = d->CurrentPageRecord();
        const bool carriedOn = !brokenHere && left && left->wrapCarrySet && left->firstElement == index &&
                               left->firstLine > 1;
        const double carryTop = carriedOn ? left->wrapCarryTop : 0, carryBottom = carriedOn ? left->wrapCarryBottom : 0;
        const int32_t carryStart = carriedOn && left->wrapCarryStart > 0 ? left->wrapCarryStart : d->pageNumber - 1;
        // The chain's lines go on to the new page's line list, which its
        // columns are balanced by.
        const std::vector<NotedLine> chainLines =
            moveChain ? NotedChainLines(d, d->para.keepStartElement, index) : std::vector<NotedLine>();
        // The new page opens in the chain's first section when it began before these columns.
        status = moveChain ? OpenPageBefore(d, d->para.keepStartNode, 1, d->para.keepStartElement,
                                            chainAboveColumns ? ChainOpeningSection(d) : nullptr)
                           : openPage(breakAt);
        onOpenedPage();
        for (size_t k = 0; k < chainLines.size() && status == VK_SUCCESS; ++k) {
          const NotedLine& noted = chainLines[k];
          status = DocxFlow_NoteLine(d, noted.top + d->y - chainY, noted.height, noted.element, noted.line,
                                     noted.mayStart);
        }
        d->wrapKeepElementMark = 0;
        if (status == VK_SUCCESS && !moveChain && breakAt > 1 && carriedOn && !d->para.lateDeep &&
            d->para.wrapMode == 2) {
          DocxPageRecord& opened = d->pageTable[d->pageNumber - 1];
          opened.wrapCarrySet = 1;
          opened.wrapCarryTop = carryTop;
          opened.wrapCarryBottom = carryBottom;
          opened.wrapCarryStart = carryStart;
        }
        // Its render breaks the lines before as they were broken here.
        if (status == VK_SUCCESS && !moveChain && breakAt > 1 && (brokenHere || d->para.lateDeep) &&
            d->para.wrapMode == 2) {
          DocxPageRecord& opened = d->pageTable[d->pageNumber - 1];
          opened.wrapCarrySet = 1;
          opened.wrapCarryTop = d->para.wrapTop;
          opened.wrapCarryBottom = brokenDownTo;
          // Lines broken over the pages beside late areas: each page's render breaks them alike.
          if (d->para.lateDeep) {
            opened.lateDeepElement = index + 1;
            opened.lateDeepStart = startPage;
          }
        }
        if (status == VK_SUCCESS && !moveChain) DocxFlow_CarryPlan(d, index);
        DocxText_EnterNotePage(d);
        noteRoom = FirstNoteRoom(d, line);
      }
      if (status != VK_SUCCESS) return status;
      // The chain's paragraphs go down whole with this one, as laid out.
      if (moveChain || (chainToColumn && toColumn)) d->y += firstLineY - chainY;
      // These columns start below the chain on the new page.
      if (moveChain && chainAboveColumns) d->columnsTopY = d->sectionTopY = d->y;
      d->y += breakAt > 1 ? reopenReserve : topReserve;
      if (toColumn && breakAt == 1) {
        firstColumn = d->currentColumn;
        firstPlacedY = d->y;
      }
      // Its anchored objects and their areas go with it.
      if (!toColumn && breakAt == 1) {
        const double shift = d->y - firstLineY;
        DocxWrapArea_ShiftElement(d, index, shift);
        if ((status = DocxDrawing_MoveParagraphObjects(d, index, shift)) != VK_SUCCESS) return status;
      }
      // Moves below areas count on the new page from the line after its first.
      const bool keepsMoves = breakAt == 1;
      // The new page's first line keeps its move unless that takes it past
      // the foot: it then fills over the areas, as the render draws it.
      // A move made beside the page it left, where no area of this page
      // meets it, leaves this page's other lines flowing round its areas.
      const auto keptMove = [&](DocxTextLine* moved) {
        if (!(keepsMoves || moved->lineNumber > breakAt || BrokenForNextPage(d, moved))) return 0.0;
        const double height = WrapTextHeight(d, para, moved);
        if (keepsMoves && !toColumn && moved->lineNumber == breakAt && moved->moveDistance > 0 &&
            FirstLineOverAreas(d, moved, d->y + moved->moveDistance, height, bottom, !AreaMeetsBand(d, d->y, height)))
          return 0.0;
        return moved->moveDistance;
      };
      firstOnPage = breakAt;
      if (!toColumn) pageFirst = breakAt;
      // Lines moved down with the break are placed again at the top, and the
      // room of their footnotes moves with them.
      double movedNotes = 0;
      for (DocxTextLine* moved = d->para.head; moved && moved != line; moved = moved->nextLine)
        if (moved->lineNumber >= breakAt) {
          d->y += keptMove(moved);
          d->y = DocxWrapArea_LatePush(d, index, d->y, moved->lineHeight, BrokenForNextPage(d, moved));
          // The new page's lines, which its columns are balanced by, hold them again.
          if (!toColumn && (status = DocxFlow_NoteLine(d, d->y, moved->lineHeight, index, moved->lineNumber,
                                                       mayStartColumnAt(moved->lineNumber))) != VK_SUCCESS)
            return status;
          d->y += moved->lineHeight;
          movedNotes += moved->noteHeight;
        }
      if (movedNotes > 0 && toColumn && DocxFlow_NotesPerColumn(d)) {
        DocxFlow_MoveColumnNotes(d, movedNotes);
        if (noteRoom > 0) noteRoom = line->noteHeight;
      }
      if (movedNotes > 0 && !toColumn && d->pageNumber > 1) {
        DocxPageRecord& left = d->pageTable[d->pageNumber - 2];
        left.footnoteAreaHeight = std::max(0.0, left.footnoteAreaHeight - movedNotes);
        d->pageTable[d->pageNumber - 1].footnoteAreaHeight += movedNotes;
        d->pageTable[d->pageNumber - 1].footnoteTrailing = d->noteTrailing;
        d->para.pageNoteRoom += movedNotes + d->noteLineHeight;
        d->para.pageNoteTrailing = d->noteTrailing;
        if (noteRoom > 0) noteRoom = line->noteHeight;  // the separator's room is taken
      }
      d->y += keptMove(line);
      d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
    }
    if ((status = DocxFlow_NoteLine(d, d->y, line->lineHeight, index, line->lineNumber,
                                    mayStartColumnAt(line->lineNumber))) != VK_SUCCESS)
      return status;
    const double lineTop = d->y;
    d->y += line->lineHeight;
    if (d->cellLineMarks)
      DocxCellLineMarks_Add(d->cellLineMarks, d->y, line->lineNumber, d->para.lineCount, para->widowControl,
                            extraBelow, lineTop);
    // The page's note area: the render draws the notes from its top.
    if (noteRoom > 0) DocxText_ReserveNotes(d, line->noteHeight, noteRoom, line->noteTrailing);
    pageHasLine = true;
    if (d->paginating && line->columnBreakAfter && line->nextLine) {
      const int32_t planned = DocxFlow_PlannedBreak(d, line->lineNumber + 1);
      status = DocxFlow_NextColumn(d, index, line->lineNumber + 1);
      if (status < 0) return status;
      const bool toColumn = status == 1;
      if (planned == 0 && DocxFlow_WidthChangesAt(d, line->lineNumber + 1, toColumn ? d->currentColumn : 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      if (planned > 0 && toColumn) DocxFlow_MarkPlannedSwitch(d, index, line->lineNumber + 1);
      if (status == 0) {
        status = openPage(line->lineNumber + 1);
        if (status == VK_SUCCESS) DocxFlow_CarryPlan(d, index);
        onOpenedPage();
      } else {
        status = VK_SUCCESS;
      }
      if (status != VK_SUCCESS) return status;
      pageHasLine = false;
      firstOnPage = line->lineNumber + 1;
      if (!toColumn) pageFirst = firstOnPage;
    }
    if (d->paginating && line->pageBreakAfter && !(finalBreak && !line->nextLine)) {
      if (DocxFlow_PlannedBreak(d, line->lineNumber + 1) == 0 && DocxFlow_WidthChangesAt(d, line->lineNumber + 1, 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      status = openPage(line->lineNumber + 1);
      if (status == VK_SUCCESS) DocxFlow_CarryPlan(d, index);
      if (status != VK_SUCCESS) return status;
      onOpenedPage();
      pageHasLine = false;
      firstOnPage = pageFirst = line->lineNumber + 1;
    }
  }
  // Objects whose line was dropped stay with the paragraph's end.
  if (lateWaiting && (status = DocxWrapArea_PlaceLateObjects(d, index, INT32_MAX, startPage)) != VK_SUCCESS)
    return status;
  // A render draws the footnotes of the lines it drew, and only those.
  if (d->rendering && drawnTo >= drawnFrom && (status = DocxNotes_DrawLineNotes(d, drawnFrom, drawnTo)) != VK_SUCCESS)
    return status;
  if (endsHere) d->y += bottomReserve;
  if (d->paginating && !d->rendering) {
    // A keep-with-next paragraph laid out on one page opens a chain, or
    // joins the open one that started on this page.
    const bool keepNext = ParagraphFlag(d, node, "w:keepNext");
    const bool onePage = d->pageNumber == startPage;
    const bool oneColumn = onePage && d->currentColumn == firstColumn;
    const bool joins =
        chainOpen && oneColumn && chainPage == d->pageNumber && d->para.keepStartColumn == d->currentColumn;
    if (!keepNext) {
      d->para.keepStartNode = nullptr;
    } else if (!joins) {
      d->para.keepStartNode = oneColumn ? paragraph : nullptr;
      d->para.keepStartElement = index;
      d->para.keepStartPage = d->pageNumber;
      d->para.keepStartColumn = d->currentColumn;
      d->para.keepStartY = firstPlacedY;
      d->para.keepStartSection = d->currentSection;
    }
  }
  if (d->rendering && boxed) {
    // At the page's end the box closes; on the next page it opens again.
    const bool closes = !goesOn || lastElement;
    status = DrawBoxPart(d, para, boxTop, d->y, !continues || firstElement || !startsHere, closes);
    if (status != VK_SUCCESS) return status;
  }
  d->para.boxBottom = d->y;
  // A bordered division this paragraph ends closes its box here.
  if (d->rendering && bodyParagraph && endsHere &&
      (status = DocxDivisions_DrawEndedByParagraph(d, paragraph, d->y)) != VK_SUCCESS)
    return status;
  // The bottom margins of the divs it ends come below its spacing after.
  d->y += after + d->para.divBottomSum;
  d->spacingDebt = after;
  DocxConv_CopyBounded(d->para.previousStyleName, sizeof d->para.previousStyleName, para->styleId);
  d->para.contextual = para->contextualSpacing;
  DocxText_FreeLines(&d->para);
  if (finalBreak && d->paginating && !d->rendering) return OpenPageAfterParagraph(d, node);
  return VK_SUCCESS;
}

int DocxText_LayoutParagraph(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow) {
  if (!d || !paragraph) return VK_ERR_INVALID_PARAMETER;
  DocxFlowParaMark mark;
  DocxFlow_MarkParagraph(d, d->currentElementIndex, &mark);
  int status = DocxText_LayoutParagraphAttempt(d, paragraph, flow);
  // Each new attempt follows an entry added to the plan (13 at most).
  while (status == docx_text_detail::kRelayAtColumnWidths) {
    DocxFlow_RewindParagraph(d, &mark);
    status = DocxText_LayoutParagraphAttempt(d, paragraph, flow);
  }
  d->para.lateKnownCount = 0;
  DocxFlow_EndParagraph(d, &mark);
  if (status != kDocxParseTableInRun) return status;
  // A body paragraph holding a table: nothing of it was placed, and the
  // first table found in it is laid out in its place.
  const pugi::xml_node table = pugi::xml_node(paragraph).find_node([](const pugi::xml_node& n) {
    return std::strcmp(n.name(), "w:tbl") == 0;
  });
  return table ? DocxTable_LayoutBodyTable(d, table.internal_object()) : VK_SUCCESS;
}

int DocxText_LayoutArea(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow, double width,
                        int32_t draw, double* height, DocxAreaLineRange* range) {
  using namespace docx_text_detail;
  if (height) *height = 0;
  if (!d || !paragraph || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  DocxAreaLineRange* lines = range;
  if (lines) lines->count = 0;
  // The paragraph that reached the area (a note's reference) keeps its lines.
  const DocxParaLayout saved = d->para;
  d->para.head = d->para.tail = d->para.drawLine = nullptr;
  d->para.lineCount = 0;
  d->para.wrapMode = 0;
  d->para.areaWidth = width > 0 ? width : 0;
  const DocxBodyCalls* savedCalls = d->reader.body;
  const int32_t savedImmediate = d->immediatePage, savedPaginating = d->paginating;
  const int32_t savedBreak = d->reader.pageBreakBefore;
  d->reader.body = DocxText_Calls();
  // An area opens no page: its page breaks only end their line.
  d->immediatePage = 1;
  d->paginating = 0;
  DocxVmlHeldObjects heldVml;
  DocxVml_BeginHeldObjects(d, &heldVml);
  int status = DocxParser_ParseParagraph(d, pugi::xml_node(paragraph).first_child().internal_object(), flow, 0, 0,
                                         INT32_MAX, nullptr, 0);
  d->immediatePage = savedImmediate;
  d->paginating = savedPaginating;
  d->reader.body = savedCalls;
  d->reader.pageBreakBefore = savedBreak;
  if (status == kDocxParseTableInRun) status = VK_SUCCESS;
  const DocxParaProps* para = d->currentPara;
  if (status == VK_SUCCESS) SettleBreakLine(d, d->currentRun);
  if (status == VK_SUCCESS && !d->para.head) {
    if (!NewLine(&d->para, AvailableWidth(d, para, true)))
      status = VK_ERR_NO_MEMORY;
    else
      RaiseHeight(d, d->para.tail, d->currentRun);
  }
  // A paragraph continued from a linked text box shows its later lines only.
  double y = d->y + (lines && lines->first > 0 ? 0 : SpaceBeforePx(d, para));
  // A box (w:pBdr) and shading of a header, footer or note paragraph, shared
  // with the sibling paragraphs of equal sides as in the body.
  const pugi::xml_node node(paragraph);
  const bool boxed = !lines && status == VK_SUCCESS && HasSides(para);
  const bool continues = boxed && DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), paragraph);
  const bool goesOn = boxed && DocxParagraphBorders_Share(d, paragraph, node.next_sibling().internal_object());
  const double boxTop = y;
  if (boxed && para->borderTop.present && !continues) y += PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop);
  if (boxed && draw && d->pageEngine && para->shadingSet && !para->shadingAuto) {
    double height = 0, left = 0, right = 0;
    for (DocxTextLine* line = d->para.head; line; line = line->nextLine) height += RuledLineHeight(d, para, line);
    BoxExtent(d, para, &left, &right);
    status = FillRect(d, para->shadingFill | 0xFF000000u, left, boxTop, right - left, y + height - boxTop);
  }
  if (status == VK_SUCCESS) status = DocxVml_DrawHeldObjects(d, &heldVml, 0);
  int32_t index = 0;
  d->areaSpacingBelow = 0;
  for (DocxTextLine* line = d->para.head; line && status == VK_SUCCESS; line = line->nextLine, ++index) {
    ResolveTab(d, line);  // a right or centre tab that ends the line
    // An inline drawing taller than the text raises the line, as in the body.
    line->lineHeight = RuledLineHeight(d, para, line);
    // A proportional rule's height beyond the text lies below it.
    const double textHeight = line->lineHeight - ObjectRaise(para, line);
    d->areaSpacingBelow = para->lineRule == 0 ? std::max(0.0, textHeight - line->fontHeight) : 0;
    if (lines && lines->count < lines->capacity && lines->heights) lines->heights[lines->count++] = line->lineHeight;
    if (lines && (index < lines->first || (lines->end >= 0 && index >= lines->end))) continue;
    if (draw && d->pageEngine) status = DrawLine(d, para, line, y);
    y += line->lineHeight;
  }
  if (status == VK_SUCCESS) status = DocxVml_DrawHeldObjects(d, &heldVml, 1);
  DocxVml_EndHeldObjects(d, &heldVml);
  if (boxed && para->borderBottom.present && !goesOn)
    y += PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom);
  if (boxed && draw && d->pageEngine && status == VK_SUCCESS) status = DrawBoxPart(d, para, boxTop, y, !continues, !goesOn);
  if (boxed && para->borderBottom.present && !goesOn) d->areaSpacingBelow = 0;
  if (!lines || lines->end < 0) {
    y += SpaceAfterPx(d, para);
    d->areaSpacingBelow += SpaceAfterPx(d, para);
  }
  DocxText_FreeLines(&d->para);
  d->para = saved;
  if (status != VK_SUCCESS) return status;
  if (height) *height = y - d->y;
  return VK_SUCCESS;
}

int DocxText_AddMathItem(DocxDocument* d, DocxNode oMath, double x, double width, double height, double ascent,
                         int32_t display) {
  using namespace docx_text_detail;
  if (!d || !oMath || !d->currentPara || !d->currentRun) return VK_ERR_INVALID_PARAMETER;
  if (!(width >= 0) || !(height >= 0)) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  DocxParaProps* para = d->currentPara;
  DocxTextLine* line = layout.tail;
  const bool vanish = d->currentRun->vanish != 0;
  if (display) {
    // A display zone is a line of its own.
    if (!line || line->pieces) line = NewLine(&layout, AvailableWidth(d, para, !layout.head));
    if (!line) return VK_ERR_NO_MEMORY;
    line->fontHeight = vanish ? 0 : height;
    line->ascent = vanish ? 0 : ascent;
  } else {
    if (!line) {
      line = NewLine(&layout, AvailableWidth(d, para, true));
      if (!line) return VK_ERR_NO_MEMORY;
      RaiseHeight(d, line, d->currentRun);
    }
    if (line->pieces && line->availWidth >= 0 && line->usedWidth + width > line->availWidth) {
      line = NewLine(&layout, AvailableWidth(d, para, false));
      if (!line) return VK_ERR_NO_MEMORY;
      RaiseHeight(d, line, d->currentRun);
    }
  }
  auto* piece = static_cast<DocxTextPiece*>(V_LocalAllocInit(1, sizeof(DocxTextPiece), VK_SRC));
  if (!piece) return VK_ERR_NO_MEMORY;
  piece->text = nullptr;
  piece->width = vanish ? 0 : width;
  std::memcpy(&piece->run, d->currentRun, sizeof piece->run);
  piece->mathNode = oMath;
  piece->mathX = x;
  piece->mathAscent = ascent;
  piece->mathDisplay = display ? 1 : 0;
  AppendPiece(line, piece);
  line->endsAtBreak = 1;
  if (display) {
    MarkBreak(line, piece);
    // Text after the zone starts a line below it.
    if (!NewLine(&layout, AvailableWidth(d, para, false))) return VK_ERR_NO_MEMORY;
    return VK_SUCCESS;
  }
  if (!vanish) {
    const double below = line->fontHeight - line->ascent;
    if (ascent > line->ascent) line->ascent = ascent;
    const double under = height - ascent;
    line->fontHeight = line->ascent + (under > below ? under : below);
  }
  // A line may break after a zone, never inside it, and keeps its height there.
  MarkBreak(line, piece);
  return VK_SUCCESS;
}

int32_t DocxText_PageLines(const DocxDocument* d, DocxShadingLine* lines, int32_t capacity) {
  if (!d) return 0;
  // The lines the render draws on this page, moved as it moves them.
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstElement = d->rendering && index == page.firstElement;
  const bool lastElement = d->rendering && index == page.lastElement;
  int32_t count = 0;
  for (const DocxTextLine* line = d->para.head; line && count < INT32_MAX; line = line->nextLine) {
    if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
    if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
    if (lines && count < capacity) {
      const bool carried = firstElement && page.firstLine > 1 && line->lineNumber == page.firstLine &&
                           !docx_text_detail::BrokenForNextPage(d, line);
      lines[count] = {line->lineHeight, line->moveDistance, carried ? 0 : 1};
    }
    ++count;
  }
  return count;
}

// ---- Plain text ------------------------------------------------------------

void DocxText_BlankLineEnds(char* text, int32_t length) {
  for (int32_t i = 0; text && i < length; ++i)
    if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
}

bool DocxText_HasLineEnds(const char* text, int32_t length) {
  // Every run's text is asked: the C library's scan is a fraction of a byte loop's work.
  if (!text || length <= 0) return false;
  const size_t n = static_cast<size_t>(length);
  return std::memchr(text, '\n', n) || std::memchr(text, '\r', n);
}

char* DocxText_TerminatedCopy(const char* text, int32_t length) {
  if (length < 0) return nullptr;
  char* copy = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(length) + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  return copy;
}

DocxTextRead::DocxTextRead(const char* from, int32_t length) : text(from), copy(nullptr) {
  if (!DocxText_HasLineEnds(from, length)) return;
  text = copy = DocxText_TerminatedCopy(from, length);
  DocxText_BlankLineEnds(copy, length);
}

DocxTextRead::~DocxTextRead() { V_LocalFree(copy, VK_SRC); }

int32_t DocxText_LinkTarget(uint32_t kind, const char* target) {
  if (kind == 0 || !target || std::strlen(target) < 9) return 0;
  return strncasecmp(target, "http://", 7) == 0 || strncasecmp(target, "https://", 8) == 0 ? 1 : 0;
}

namespace docx_text_detail {

// A character's script for the face it takes: -1 none (spaces, digits,
// punctuation), 0 other, 1 complex, 2 East Asian where the run has a face
// of its own for it (else 0). w:hint does not move the characters of no
// script, as LibreOffice leaves them.
int32_t FaceScriptOf(const char* text, int32_t step, bool eastAsianFace) {
  const uint32_t c = DocxUtf8Decode(text, step);
  // Combining marks and variation selectors belong to the character before.
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return -1;
  // The ideographs of the supplementary planes and the kana supplements.
  const bool astral = (c >= 0x20000 && c <= 0x3FFFF) || (c >= 0x1B000 && c <= 0x1B16F);
  if (eastAsianFace && (astral || DocxHasEastAsianText(text, step))) return 2;
  return DocxScriptClassOf(c);
}

}  // namespace docx_text_detail

// The length of the stretch at text whose characters share one script;
// characters of no script join the stretch before them (at the start, the
// first script after them). *script: the stretch's script.
int32_t DocxText_ScriptStretch(const char* text, int32_t length, bool eastAsianFace, int32_t* script) {
  using docx_text_detail::FaceScriptOf;
  int32_t end = 0, cls = -1;
  while (end < length) {
    // Once the stretch is of the other scripts no ASCII byte ends it: eight
    // ASCII bytes at a time (the whole of most runs).
    if (cls == 0) {
      for (uint64_t eight = 0; length - end >= 8; end += 8) {
        std::memcpy(&eight, text + end, sizeof eight);
        if (eight & 0x8080808080808080ull) break;
      }
      if (end == length) break;
    }
    const auto byte = static_cast<unsigned char>(text[end]);
    if (byte < 0x80) {
      // ASCII without the decoding: a letter is of the other scripts, the
      // rest of none (FaceScriptOf's answer, at a fraction of its work).
      const int32_t here = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z' ? 0 : -1;
      if (here >= 0 && cls >= 0 && here != cls) break;
      if (here >= 0) cls = here;
      ++end;
      continue;
    }
    const int32_t step = DocxUtf8CharLength(text + end, length - end);
    const int32_t here = FaceScriptOf(text + end, step, eastAsianFace);
    if (here >= 0 && cls >= 0 && here != cls) break;
    if (here >= 0) cls = here;
    end += step;
  }
  *script = cls;
  return end;
}
