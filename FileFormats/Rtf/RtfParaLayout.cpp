// Paragraph measuring (indents, spacing, borders, runs into lines) and the
// cut of a measured paragraph at a page or column end.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "RtfDrawing.h"
#include "RtfFilter.h"
#include "RtfLayout.h"
#include "RtfLists.h"
#include "RtfMemory.h"
#include "RtfNotes.h"
#include "RtfFieldPage.h"
#include "RtfPictures.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {
constexpr double kParaTwips = 1440.0;

double ParaRes(const RtfLayoutContext* context) {
  return context->layoutResolution > 0 ? context->layoutResolution : 150.0;
}

double BorderExtent(const RtfBorder& border, double r) {
  return RtfBorder_Shows(border) ? (border.spacing + border.width) * r : 0.0;
}

// The paragraph mark's character properties: the first run's with the
// mark's own font and size.
RtfCharProps MarkProps(const RtfDocument* document, const RtfParagraph* paragraph) {
  RtfCharProps props = paragraph->runCount > 0 ? paragraph->runs[0].charProps : document->defaultCharProps;
  const RtfMarkProps& mark = paragraph->markProps;
  if (mark.fontSize > 0) {
    props.font = mark.font;
    props.fontSize = mark.fontSize;
    props.bold = mark.bold;
    props.italic = mark.italic;
  }
  return props;
}

double LineStep(const RtfLine* line) { return line->height + line->verticalGap; }

const RtfPicture* RulePicture(const RtfRun& run) {
  const auto* object = static_cast<const RtfDrawingObject*>(run.object);
  return object && object->kind == 0 ? object->picture : nullptr;
}

bool IsRule(const RtfRun& run) { return RtfDrawing_HorizontalRule(RulePicture(run), 150, nullptr, nullptr); }

// A horizontal rule takes a line's width (its own when "dxWidthHR" gives one
// that fits), on a line of its own when the line already holds something.
int LayoutRule(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph, int32_t runIndex) {
  RtfRun& run = paragraph->runs[runIndex];
  run.layoutChars = 0;
  run.layoutWidth = 0;
  RtfParaLayout* layout = context->curLayout;
  if (!layout || !layout->lastLine) return VK_SUCCESS;
  double width = -1, height = 0;
  RtfDrawing_HorizontalRule(RulePicture(run), context->layoutResolution, &width, &height);
  RtfLine* line = layout->lastLine;
  if (line->lastChar >= line->firstChar && line->rightLimit >= 0) {
    const int status = RtfText_NewLine(document, context, paragraph, &run.charProps, layout, 1);
    if (status != VK_SUCCESS) return status;
    line = layout->lastLine;
  }
  const double room = line->rightLimit >= 0 ? line->rightLimit - line->curX : 0;
  if (width < 0 || width > room) width = room;
  if (!(width > 0)) width = 0;
  return RtfDrawing_PlaceInlineBox(document, context, paragraph, line, &run, width, height);
}

int MeasureRuns(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph, RtfParaLayout* layout,
                int32_t continuation) {
  const RtfCharProps mark = MarkProps(document, paragraph);
  // The label moves the first line's start, so it is laid before it.
  int status = RtfList_LayoutNumber(document, context, paragraph, layout);
  if (status != VK_SUCCESS) return status;
  auto labelMetrics = [&]() -> int {
    if (!layout->hasListLabel || !layout->firstLine) return VK_SUCCESS;
    return RtfText_UpdateLineMetrics(document, context, layout->firstLine,
                                     &static_cast<const RtfListNumber*>(paragraph->listNumber)->charProps);
  };
  if (paragraph->runCount > 0) {
    status = RtfText_NewLine(document, context, paragraph, &paragraph->runs[0].charProps, layout, 0);
    if (status == VK_SUCCESS) status = labelMetrics();
    if (status != VK_SUCCESS) return status;
    RtfPageCalc_BorderSpace(context, paragraph, layout);
    for (int32_t i = 0; i < paragraph->runCount && status == VK_SUCCESS; ++i) {
      RtfRun& run = paragraph->runs[i];
      if (run.deleted) continue;
      switch (run.kind) {
        case kRtfRunFootnoteMark:
        case kRtfRunEndnoteMark:
          if (run.text) status = RtfText_FillRunLines(document, context, paragraph, i);
          break;
        case kRtfRunText:
          // A computed field result replaces the stored one's runs.
          run.layoutHidden = run.fieldDepth == context->fieldMark ? 1 : 0;
          if (!run.layoutHidden) status = RtfText_FillRunLines(document, context, paragraph, i);
          break;
        case kRtfRunFieldStart: status = RtfFields_LayoutField(document, context, paragraph, i); break;
        case kRtfRunObject:
          run.layoutHidden = run.fieldDepth == context->fieldMark ? 1 : 0;
          if (!run.layoutHidden)
            status = IsRule(run) ? LayoutRule(document, context, paragraph, i)
                                 : RtfDrawing_LayoutObjectRun(document, context, paragraph, i);
          break;
        case kRtfRunLineBreak: {
          const RtfCharProps* next = i + 1 < paragraph->runCount ? &paragraph->runs[i + 1].charProps : &run.charProps;
          status = RtfText_NewLine(document, context, paragraph, next, layout, 1);
          break;
        }
        case kRtfRunTab: status = RtfText_LayoutTab(document, context, paragraph); break;
        case kRtfRunPositionalTab: status = RtfText_LayoutPositionalTab(document, context, paragraph, i); break;
        case kRtfRunFieldEnd: context->fieldMark = -1; break;
        case kRtfRunFootnote:
          if (run.note) run.note->anchorLine = layout->lineCount - 1;
          break;
        case kRtfRunEndnote:
          if (continuation) break;
          break;
        default: break;  // objects, fields and notes measure with their own stories
      }
      if (status == VK_SUCCESS) status = Rtf_StatusCheck(document->statusRecord);
    }
    if (status != VK_SUCCESS) return status;
  } else {
    status = RtfText_NewLine(document, context, paragraph, &mark, layout, 0);
    if (status == VK_SUCCESS) status = labelMetrics();
    if (status != VK_SUCCESS) return status;
    RtfPageCalc_BorderSpace(context, paragraph, layout);
  }
  RtfLine* last = layout->lastLine;
  if (last->lastChar < last->firstChar) {
    layout->isEmpty = 1;
    if (context->noteMode != 4) {
      status = RtfText_UpdateLineMetrics(document, context, last, &mark);
      if (status != VK_SUCCESS) return status;
    }
  }
  RtfText_CloseLine(context, paragraph, layout, last);
  const double r = ParaRes(context) / kParaTwips;
  layout->textHeight += BorderExtent(paragraph->props.borderTop, r) + BorderExtent(paragraph->props.borderBottom, r);
  if (!std::isfinite(layout->textHeight)) layout->textHeight = 0;
  return VK_SUCCESS;
}

int NewLayout(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph, double width,
              RtfParaLayout** out) {
  (void)document;
  RtfParaLayout_Free(static_cast<RtfParaLayout*>(paragraph->layout));
  paragraph->layout = nullptr;
  auto* layout = RtfMem_New<RtfParaLayout>(__LINE__);
  if (!layout) return RtfMem_Failed(sizeof(RtfParaLayout));
  paragraph->layout = layout;
  layout->y = context->curY + context->bodyTop;
  layout->x = context->curX + context->leftMargin;
  layout->width = std::isfinite(width) ? width : 0;
  // Below a floating table the paragraph starts (set by the page walk, for
  // this paragraph only: the text of its shapes and notes is not moved).
  if (context->wrapOffset > 0 && std::isfinite(context->wrapOffset)) layout->wrapOffset = context->wrapOffset;
  context->wrapOffset = 0;
  // The page's exclusions before this measure: those after are its own.
  if (context->pages && context->pageCount > 0) {
    layout->wrapRectsAtStart = context->pages[context->pageCount - 1].wrapRectCount;
    layout->placedShapesAtStart = layout->wrapRectsAtStart;
  }
  RtfPageCalc_Indents(layout, &paragraph->props, ParaRes(context));
  int32_t tabs = 0, ptabs = 0;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    if (paragraph->runs[i].kind == kRtfRunTab) ++tabs;
    else if (paragraph->runs[i].kind == kRtfRunPositionalTab) ++ptabs;
  }
  if (tabs > 0) {
    layout->tabs = static_cast<RtfTabResult*>(RtfMem_Alloc(sizeof(RtfTabResult) * static_cast<size_t>(tabs), __LINE__));
    if (!layout->tabs) return RtfMem_Failed(sizeof(RtfTabResult) * static_cast<size_t>(tabs));
    layout->tabCount = tabs;
  }
  if (ptabs > 0) {
    layout->ptabs = static_cast<RtfTabResult*>(RtfMem_Alloc(sizeof(RtfTabResult) * static_cast<size_t>(ptabs), __LINE__));
    if (!layout->ptabs) return RtfMem_Failed(sizeof(RtfTabResult) * static_cast<size_t>(ptabs));
    layout->ptabCount = ptabs;
  }
  *out = layout;
  return VK_SUCCESS;
}

void ResetTabState(RtfLayoutContext* context) {
  context->pendingTabKind = -1;
  context->pendingPtabKind = -1;
  context->pendingTabEntry = -1;
}
}  // namespace

void RtfParaLayout_Free(RtfParaLayout* layout) {
  if (!layout) return;
  for (RtfLine* line = layout->firstLine; line;) {
    RtfLine* next = line->next;
    RtfMem_Free(line, __LINE__);
    line = next;
  }
  RtfMem_Free(layout->tabs, __LINE__);
  RtfMem_Free(layout->ptabs, __LINE__);
  RtfMem_Free(layout->frame, __LINE__);
  RtfMem_Free(layout, __LINE__);
}

RtfLine* RtfParaLayout_Line(const RtfParaLayout* layout, int32_t index) {
  if (!layout || index < 0) return nullptr;
  RtfLine* line = layout->firstLine;
  for (int32_t i = 0; line && i < index; ++i) line = line->next;
  return line;
}

double RtfParaLayout_LinesHeight(const RtfParaLayout* layout, int32_t first, int32_t last) {
  if (!layout) return 0;
  double height = 0;
  int32_t i = 0;
  for (const RtfLine* line = layout->firstLine; line; line = line->next, ++i) {
    if (i < first) continue;
    if (last >= 0 && i > last) break;
    height += LineStep(line);
  }
  return height;
}

void RtfPageCalc_Indents(RtfParaLayout* layout, const RtfParaProps* props, double resolution) {
  const double r = resolution / kParaTwips;
  layout->firstIndent = props->firstIndent * r;
  const int32_t li = props->leftIndentLogical ? props->leftIndentLogical : props->leftIndent;
  const int32_t ri = props->rightIndentLogical ? props->rightIndentLogical : props->rightIndent;
  if (props->rtl) {
    layout->leftIndent = (props->leftIndentLogical ? props->leftIndentLogical : props->rightIndent) * r;
    layout->rightIndent = (props->rightIndentLogical ? props->rightIndentLogical : props->leftIndent) * r;
  } else {
    layout->leftIndent = li * r;
    layout->rightIndent = ri * r;
  }
}

void RtfPageCalc_BorderSpace(RtfLayoutContext* context, const RtfParagraph* paragraph, RtfParaLayout* layout) {
  RtfLine* line = layout->firstLine;
  if (!line) return;
  const double r = ParaRes(context) / kParaTwips;
  line->top += BorderExtent(paragraph->props.borderTop, r);
  line->curX += BorderExtent(paragraph->props.borderLeft, r);
}

int RtfPageCalc_MeasureParagraph(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                 double width) {
  if (!paragraph) return 0;
  const bool frame = RtfPageCalc_IsFrame(context, paragraph) != 0;
  if (frame) width = RtfPageCalc_FrameWidth(context, &paragraph->props);
  RtfParaLayout* layout = nullptr;
  int status = NewLayout(document, context, paragraph, width, &layout);
  if (status != VK_SUCCESS) return status;
  if (paragraph->deleted) return VK_SUCCESS;
  if (frame) layout->isFramed = 1;
  const RtfParaProps& props = paragraph->props;
  const double r = ParaRes(context) / kParaTwips;
  const bool html = document->settings.htmlAutoSpacing != 0;
  const bool isList = props.hasList != 0;
  double before = props.spaceBefore * r;
  if (props.spaceBeforeAuto) {
    before = (html ? 280 : 100) * r;
    if ((isList && context->prevIsList) || context->firstInCell) before = 0;
  }
  bool skipAfter = props.contextualSpace && context->nextStyle == props.style;
  if (!(before > context->prevSpaceAfter)) {
    before = 0;
  } else {
    if (props.contextualSpace && props.style == context->prevStyle) {
      before = 0;
    } else if (context->curItem == 0 && context->pageCount <= 1 && props.spaceBeforeAuto) {
      before = 0;
    }
    if (html) before = std::fabs(before - context->prevSpaceAfter);
  }
  double after = 0;
  if (!skipAfter) {
    after = props.spaceAfter * r;
    if (props.spaceAfterAuto) {
      after = (html ? 280 : 200) * r;
      if ((isList && context->nextIsList) || context->lastInCell) after = 0;
    }
  }
  layout->spaceBefore = before;
  layout->spaceAfter = after;
  ResetTabState(context);
  context->curLayout = layout;
  status = MeasureRuns(document, context, paragraph, layout, 0);
  context->curLayout = nullptr;
  ResetTabState(context);
  if (status != VK_SUCCESS) return status;
  if (!layout->pageBreakBefore) layout->pageBreakBefore = props.pageBreakBefore;
  if (frame) return RtfPageCalc_PlaceFrame(document, context, paragraph, layout);
  if (!context->inCellMeasure && !context->inHeaderFooter && context->noteMode == 0) context->prevFrameParagraph = nullptr;
  return VK_SUCCESS;
}

int RtfPageCalc_MeasureParagraphPart(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                     int32_t linesShown, double width, double columnWidth) {
  if (!paragraph || !paragraph->layout) return 0;
  const auto* old = static_cast<RtfParaLayout*>(paragraph->layout);
  const double before = old->spaceBefore, after = old->spaceAfter;
  const int32_t pageBreakBefore = old->pageBreakBefore;
  RtfParaLayout* layout = nullptr;
  int status = NewLayout(document, context, paragraph, width, &layout);
  if (status != VK_SUCCESS) return status;
  layout->spaceBefore = before;
  layout->spaceAfter = after;
  layout->pageBreakBefore = pageBreakBefore;
  layout->firstLineShown = linesShown;
  layout->isPiece = 1;
  layout->pieceColumnWidth = columnWidth;
  ResetTabState(context);
  context->curLayout = layout;
  status = MeasureRuns(document, context, paragraph, layout, 1);
  context->curLayout = nullptr;
  ResetTabState(context);
  return status;
}

int RtfPageCalc_SplitParagraph(RtfDocument* document, RtfLayoutContext* context, RtfParaLayout* layout,
                               RtfLayoutPos* end, RtfLayoutPos* start, RtfContentItem* items, double heightLeft,
                               int32_t count, int32_t index, int32_t inCell, RtfParaPieceList* pieces) {
  (void)document;
  (void)count;
  if (!layout || !layout->firstLine || index < 0) return 0;
  const RtfParagraph* paragraph = items[index].paragraph;
  const RtfParaProps& props = paragraph->props;
  const double body = context->bodyHeight;
  const double x = heightLeft - layout->spaceBefore;
  const int32_t n = layout->lineCount;
  // The page being closed holds nothing before this paragraph: it must be
  // cut whatever its rules, or no page would ever take it.
  const RtfPage* closing = context->pageCount > 0 ? &context->pages[context->pageCount - 1] : nullptr;
  const bool emptyPage = closing && closing->start.index == index && !context->inColumnMode;
  const double firstStep = LineStep(layout->firstLine);
  bool whole = false, byRule = false;
  int32_t k = 0;
  double used = 0;
  // The room taken for the paragraph's notes comes back for the notes
  // whose references move on with their lines.
  const double reserve = !inCell && context->splitNoteReserve > 0 ? context->splitNoteReserve : 0;
  const double separator = reserve > layout->noteHeight ? reserve - layout->noteHeight : 0;
  auto givenBack = [&](int32_t line) {
    if (!(reserve > 0)) return 0.0;
    const double notes = RtfNotes_HeightToLine(paragraph, line);
    return reserve - (notes > 0 ? std::min(notes + separator, reserve) : 0);
  };
  // Cut under the rules; a page that would stay empty cuts forced.
  auto decide = [&](bool forced) -> int {
    whole = byRule = false;
    k = 0;
    used = 0;
    // 1: the first line does not fit.
    if (!(firstStep < x + givenBack(0))) {
      if (inCell || context->inColumnMode) whole = true;
      else if (!(firstStep > body && context->curY == 0) && !forced) whole = true;
    }
    // 2: keep-together and page-break-before paragraphs move whole; so does
    // a keep-with-next one that a page holds, as LibreOffice lays it out.
    const bool keptWhole = props.keepNext && layout->spaceBefore + layout->textHeight <= body;
    if (!whole && (props.keep || keptWhole || layout->pageBreakBefore) && !forced) {
      whole = true;
      byRule = true;
    }
    if (!whole) {
      // 3: count the lines that fit.
      const double last = inCell ? layout->spaceAfter : 0;
      int32_t lineIndex = 0;
      for (const RtfLine* line = layout->firstLine; line; line = line->next, ++lineIndex) {
        const double limit = (line->next ? x : x - last) + givenBack(lineIndex);
        // The room a multiple line spacing adds below a line may hang past
        // the page end, as it does in LibreOffice.
        const double hang = line->multipleExtra > 0 ? line->multipleExtra : 0;
        if (!(used + LineStep(line) - hang < limit)) break;
        used += LineStep(line);
        ++k;
      }
      if (k == 0 && (firstStep > body || forced)) {
        k = 1;
        used = firstStep;
        if (n == 1 && !pieces) return 2;
      }
      if (k >= n) {
        if (n <= 1) return 2;
        k = n - 1;
        used = RtfParaLayout_LinesHeight(layout, 0, k - 1);
      }
      const bool widow = props.widowControl && !props.noWidowControl && !inCell && !forced;
      if (!widow) {
        if (k == 0) whole = true;
      } else {
        if (k == n - 1 && n >= 2) {
          const RtfLine* a = RtfParaLayout_Line(layout, n - 2);
          const RtfLine* b = a ? a->next : nullptr;
          if (a && b && heightLeft > LineStep(a) + LineStep(b)) {
            --k;
            used -= LineStep(a);
          }
        }
        if (k == 1) {
          const RtfLine* second = layout->firstLine->next;
          const bool twoDoNotFit = second && !(firstStep + LineStep(second) < x);
          const bool alone = n == 1 || (context->curY == 0 && (twoDoNotFit || (n == 3 && layout->textHeight > x)));
          if (!alone) {
            whole = true;
            byRule = true;
          }
        }
        if (k == 0) whole = true;
      }
    }
    return VK_SUCCESS;
  };
  int status = decide(context->forceSplit != 0);
  if (status == VK_SUCCESS && whole && emptyPage && !context->forceSplit) status = decide(true);
  if (status != VK_SUCCESS) return status;
  if (whole) {
    if (emptyPage) return 2;
    k = 0;
    used = 0;
  }
  // 6: the end of the page being closed.
  *end = RtfLayoutPos{};
  *start = RtfLayoutPos{};
  if (!whole) {
    end->kind = 0;
    end->item = &items[index];
    end->index = index;
    end->hasParaSplit = 1;
    end->paraSplit.firstLine = 0;
    end->paraSplit.lastLine = k - 1;
    end->paraSplit.usedHeight = used;
    end->valid = 1;
  } else if (index > 0) {
    const RtfContentItem& before = items[index - 1];
    end->kind = before.kind == kRtfItemParagraph ? 0 : before.kind == kRtfItemRow ? 1 : 2;
    end->item = &items[index - 1];
    end->index = index - 1;
    end->valid = 1;
    if (byRule && before.kind == kRtfItemParagraph && before.paragraph && before.paragraph->layout) {
      end->hasParaSplit = 1;
      end->paraSplit.lastLine = -1;
      end->paraSplit.usedHeight = static_cast<RtfParaLayout*>(before.paragraph->layout)->textHeight;
    }
  } else {
    end->index = -1;
  }
  // 8: the start of the next page.
  start->kind = 0;
  start->item = &items[index];
  start->index = index;
  start->valid = 1;
  start->hasParaSplit = 1;
  RtfParaSplit& split = start->paraSplit;
  split.firstLine = k;
  split.lastLine = -1;
  split.noteCarry = layout->noteHeight;
  if (whole) {
    split.usedHeight = layout->textHeight + layout->spaceAfter;
    if (layout->pageBreakBefore && index > 0 && items[index - 1].kind == kRtfItemParagraph)
      split.usedHeight += layout->spaceBefore;
    if (!(firstStep < x)) split.firstLineOverflow = 1;
  } else {
    split.usedHeight = layout->textHeight - used + layout->spaceAfter;
  }
  // 9: the rest taller than a page becomes pieces, one page each.
  if (pieces && pieces->heightPerPage > 0) {
    const double perPage = pieces->heightPerPage;
    const double rest = split.usedHeight - layout->spaceAfter;
    if (rest > perPage) {
      pieces->count = 0;
      int32_t line = 0;
      double height = 0;
      RtfParaSplit current{k, -1, 0, 0, 0, 0};
      for (const RtfLine* l = layout->firstLine; l; l = l->next, ++line) {
        if (line < k) continue;
        const double step = LineStep(l);
        if (line > current.firstLine && !(height + step < perPage)) {
          current.lastLine = line - 1;
          current.usedHeight = height;
          if (pieces->count >= pieces->capacity) {
            const int32_t grown = pieces->capacity < 16 ? 16 : pieces->capacity * 2;
            if (grown > kRtfMaxPages) return VK_ERR_FORMAT;
            void* bigger = RtfMem_Realloc(pieces->pieces, sizeof(RtfParaSplit) * static_cast<size_t>(grown), __LINE__);
            if (!bigger) return RtfMem_Failed(sizeof(RtfParaSplit) * static_cast<size_t>(grown));
            pieces->pieces = static_cast<RtfParaSplit*>(bigger);
            pieces->capacity = grown;
          }
          pieces->pieces[pieces->count++] = current;
          current = RtfParaSplit{line, -1, 0, 0, 0, 0};
          height = 0;
        }
        if (step >= perPage) current.firstLineOverflow = 1;
        height += step;
      }
      current.usedHeight = height + layout->spaceAfter;
      if (pieces->count >= pieces->capacity) {
        const int32_t grown = pieces->capacity < 16 ? 16 : pieces->capacity + 1;
        void* bigger = RtfMem_Realloc(pieces->pieces, sizeof(RtfParaSplit) * static_cast<size_t>(grown), __LINE__);
        if (!bigger) return RtfMem_Failed(sizeof(RtfParaSplit) * static_cast<size_t>(grown));
        pieces->pieces = static_cast<RtfParaSplit*>(bigger);
        pieces->capacity = grown;
      }
      pieces->pieces[pieces->count++] = current;
      split = pieces->pieces[0];
      if (pieces->count == 1) split.usedHeight = current.usedHeight;
    }
  }
  return VK_SUCCESS;
}

int RtfPageCalc_MeasureContent(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                               int32_t count, double* height) {
  *height = 0;
  const double savedY = context->curY, savedX = context->curX;
  const double savedAfter = context->prevSpaceAfter;
  context->curY = context->bodyHeight;
  context->prevSpaceAfter = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
    if (items[i].kind != kRtfItemParagraph || !items[i].paragraph) continue;
    status = RtfPageCalc_MeasureParagraph(document, context, items[i].paragraph, context->columnWidth);
    if (status != VK_SUCCESS) break;
    const auto* layout = static_cast<RtfParaLayout*>(items[i].paragraph->layout);
    if (!layout || layout->isFramed || layout->textHeight == 0) continue;
    const double full = layout->spaceBefore + layout->textHeight + layout->spaceAfter;
    context->curY += full;
    *height += full;
    context->prevSpaceAfter = layout->spaceAfter;
    context->prevStyle = items[i].paragraph->props.style;
  }
  context->curY = savedY;
  context->curX = savedX;
  context->prevSpaceAfter = savedAfter;
  return status;
}
