// Positioned frames: the size and place of a framed paragraph, consecutive
// paragraphs of one frame stacked, the exclusion each frame leaves on its
// page, and the lines shortened beside it.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "RtfLayout.h"
#include "RtfMemory.h"
#include "vkstatus.h"

namespace {
constexpr double kFrameTwips = 1440.0;

double FrameRes(const RtfLayoutContext* context) {
  return context->layoutResolution > 0 ? context->layoutResolution : 150.0;
}

double FrameFinite(double v) { return std::isfinite(v) ? v : 0.0; }

// Two paragraphs belong to one frame when every frame property is equal
// (the records are zero-filled, so their bytes compare).
bool SameFrame(const RtfParaProps& a, const RtfParaProps& b) {
  const size_t from = offsetof(RtfParaProps, framed);
  const size_t to = offsetof(RtfParaProps, frameTextFlow) + sizeof(a.frameTextFlow);
  return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, to - from) == 0;
}

RtfPage* CurrentPage(const RtfLayoutContext* context) {
  return context->pages && context->pageCount > 0 ? &context->pages[context->pageCount - 1] : nullptr;
}
}  // namespace

int32_t RtfPageCalc_IsFrame(const RtfLayoutContext* context, const RtfParagraph* paragraph) {
  return paragraph && paragraph->props.framed && !paragraph->props.inTable && !context->inCellMeasure &&
                 !context->inHeaderFooter && context->noteMode == 0
             ? 1
             : 0;
}

double RtfPageCalc_FrameWidth(const RtfLayoutContext* context, const RtfParaProps* props) {
  const double r = FrameRes(context) / kFrameTwips;
  const double w = props->frameWidth > 0 ? props->frameWidth * r : context->columnWidth;
  return FrameFinite(w > 1 ? w : context->columnWidth);
}

double RtfPageCalc_FrameX(const RtfLayoutContext* context, int32_t reference, int32_t alignment, double columnX,
                          double posx, double width) {
  // References: 0 margin, 1 page, 2 column; alignments 0 centre, 3 right, others left.
  const double cw = context->columnWidth, pw = context->pageWidth, lm = context->leftMargin;
  double x;
  if (alignment == 0) x = reference == 1 ? posx + pw / 2 - width / 2 - lm : cw / 2 - width / 2 + posx + (reference == 2 ? columnX : 0);
  else if (alignment == 3) x = reference == 1 ? posx + pw - width - lm : cw - width + posx + (reference == 2 ? columnX : 0);
  else x = reference == 1 ? posx - lm : posx + (reference == 2 ? columnX : 0);
  return FrameFinite(x);
}

double RtfPageCalc_FrameY(const RtfLayoutContext* context, int32_t reference, int32_t alignment, double currentY,
                          double posy, double height) {
  // References: 0 margin, 1 page, 2 paragraph; alignments 2 centre, 3 bottom, others top.
  const double ph = context->pageHeight, bt = context->bodyTop, bh = context->bodyHeight;
  double y;
  if (alignment == 2) y = reference == 2 ? currentY - height / 2 + posy : reference == 1 ? ph / 2 - height / 2 - bt + posy : bh / 2 - height / 2 + posy;
  else if (alignment == 3) y = reference == 2 ? currentY - height + posy : reference == 1 ? ph - height - bt + posy : bh - height + posy;
  else y = reference == 2 ? currentY + posy : reference == 1 ? posy - bt : posy;
  return FrameFinite(y);
}

int RtfDrawing_AddWrapRect(RtfLayoutContext* context, const RtfWrapRect& rect) {
  RtfPage* page = CurrentPage(context);
  if (!page) return VK_SUCCESS;
  // A frame laid out again replaces its own exclusion.
  for (int32_t i = 0; i < page->wrapRectCount; ++i) {
    if (page->wrapRects[i].anchorIndex == rect.anchorIndex) {
      page->wrapRects[i] = rect;
      return 2;
    }
  }
  if (page->wrapRectCount >= kRtfMaxWrapRects) return VK_SUCCESS;
  if (page->wrapRectCount >= page->wrapRectCapacity) {
    const int32_t grown = page->wrapRectCapacity < 8 ? 8 : page->wrapRectCapacity * 2;
    const size_t bytes = sizeof(RtfWrapRect) * static_cast<size_t>(grown);
    auto* bigger = static_cast<RtfWrapRect*>(RtfMem_Realloc(page->wrapRects, bytes, __LINE__));
    if (!bigger) return RtfMem_Failed(bytes);
    page->wrapRects = bigger;
    page->wrapRectCapacity = grown;
  }
  page->wrapRects[page->wrapRectCount++] = rect;
  return VK_SUCCESS;
}

int RtfPageCalc_ResetPageObjects(RtfLayoutContext* context, RtfParaLayout* layout, int32_t prepareNext) {
  if (!context || !layout) return VK_SUCCESS;
  RtfPage* page = CurrentPage(context);
  if (page && layout->wrapRectsAtStart >= 0 && layout->wrapRectsAtStart < page->wrapRectCount)
    page->wrapRectCount = layout->wrapRectsAtStart;
  if (prepareNext) {
    layout->wrapRectsAtStart = 0;
    layout->placedShapesAtStart = 0;
  }
  return VK_SUCCESS;
}

int RtfPageCalc_PlaceFrame(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                           RtfParaLayout* layout) {
  (void)document;
  const RtfParaProps& p = paragraph->props;
  const double r = FrameRes(context) / kFrameTwips;
  auto* frame = RtfMem_New<RtfFrameLayout>(__LINE__);
  if (!frame) return RtfMem_Failed(sizeof(RtfFrameLayout));
  RtfMem_Free(layout->frame, __LINE__);
  layout->frame = frame;
  layout->isFramed = 1;
  frame->width = layout->width;
  if (p.frameTextDist == -1) {
    frame->distX = p.frameTextDistX * r;
    frame->distY = p.frameTextDistY * r;
  } else {
    frame->distX = frame->distY = p.frameTextDist * r;
  }
  frame->wrap = p.frameNoWrap ? 0 : p.frameWrap;
  if (p.dropCapLines > 0 && p.dropCapKind > 0) {
    frame->hasDropCap = 1;
    frame->dropCapLines = p.dropCapLines;
    frame->dropCapKind = p.dropCapKind;
    // A drop cap stands beside the lines of the paragraph after it.
    if (frame->wrap == 0) frame->wrap = 2;
  }
  const double T = layout->textHeight;
  const double h = p.frameHeight * r;
  frame->height = p.frameHeight > 0 ? (T > h ? T : h) : p.frameHeight < 0 ? -h : T + layout->spaceAfter;
  // A frame as wide as the column around one line is as wide as its text.
  if (std::fabs(frame->width - context->columnWidth) < 0.01 && layout->lineCount == 1 && layout->firstLine)
    frame->width = layout->firstIndent + layout->leftIndent + layout->firstLine->curX - layout->firstLine->trailingWidth;
  const bool stacked = context->prevFrameParagraph && SameFrame(context->prevFrameParagraph->props, p);
  frame->stackOffset = T + (stacked ? context->prevFrameStack : 0);
  const double px = p.frameX != 0 ? p.frameX * r : p.frameNegX * r;
  const double py = p.frameY != 0 ? p.frameY * r : p.frameNegY * r;
  frame->x = RtfPageCalc_FrameX(context, p.frameHRef, p.frameHAlign, context->curX, px, frame->width);
  frame->y = RtfPageCalc_FrameY(context, p.frameVRef, p.frameVAlign, context->curY, py, frame->height);
  if (stacked) {
    frame->y += context->prevFrameStack;
    // The paragraphs of one frame stay one under the other even when the
    // flow moved after the first was placed (a page laid out again keeps
    // the first where it stood).
    const auto* prev = static_cast<const RtfParaLayout*>(context->prevFrameParagraph->layout);
    if (prev && prev->isFramed && prev->frame)
      frame->y = prev->frame->y + prev->textHeight;
  }
  frame->width = FrameFinite(frame->width);
  frame->height = FrameFinite(frame->height);
  context->prevFrameParagraph = paragraph;
  context->prevFrameStack = frame->stackOffset;
  // The exclusion: beside the frame, or the whole column for no wrap kind.
  RtfWrapRect rect{};
  if (frame->wrap != 0) {
    rect.left = frame->x - frame->distX;
    rect.width = frame->width + 2 * frame->distX;
  } else {
    rect.left = 0;
    rect.width = frame->width + 2 * frame->distX > context->columnWidth ? context->pageWidth : context->columnWidth;
  }
  rect.top = frame->y - frame->distY;
  rect.height = frame->height + 2 * frame->distY;
  rect.anchorIndex = context->curItem;
  rect.active = 1;
  if (!(rect.width > 0) || !(rect.height > 0)) return VK_SUCCESS;
  const int status = RtfDrawing_AddWrapRect(context, rect);
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  // A frame over text already placed on the page: the page is laid out
  // again once, from its start, with the exclusion in place.
  const RtfPage* page = CurrentPage(context);
  const bool firstOnPage = page && page->start.index == context->curItem;
  const int32_t columns = context->curSectionProps && context->curSectionProps->columnCount > 1
                              ? context->curSectionProps->columnCount
                              : 1;
  // A frame's later paragraphs continue the first one's place: the page was
  // laid out again for the first, if at all.
  if (rect.top < context->curY && !firstOnPage && !stacked && !context->balancing &&
      (columns == 1 || rect.left <= context->curX) && context->relayoutPending == 0) {
    frame->placed = 1;
    context->relayoutPending = 1;
    context->relayoutAnchor = context->curItem;
  }
  return VK_SUCCESS;
}

void RtfPageCalc_ApplyWrapRects(const RtfLayoutContext* context, RtfParaLayout* layout, RtfLine* line,
                                double lineHeight) {
  if (!layout || !line || layout->isFramed || context->inCellMeasure || context->inHeaderFooter ||
      context->noteMode != 0 || context->measuring)
    return;
  const RtfPage* page = CurrentPage(context);
  if (!page || page->wrapRectCount == 0) return;
  const double start = line->curX, limit = line->rightLimit;
  const double paraLeft = layout->x - context->leftMargin;
  const double h = lineHeight > 0 ? lineHeight : 1;
  const bool firstLine = layout->firstLine == line;
  for (int pass = 0; pass < 4; ++pass) {
    const double top = layout->y - context->bodyTop + layout->wrapOffset + line->top;
    line->curX = start;
    line->rightLimit = limit;
    line->startX = 0;
    bool blocked = false, byShape = false;
    double below = 0;
    for (int32_t i = 0; i < page->wrapRectCount; ++i) {
      const RtfWrapRect& w = page->wrapRects[i];
      if (!(w.top < top + h && w.top + w.height > top)) continue;
      const double left = w.left - paraLeft, right = left + w.width;
      if (right <= line->curX || left >= line->rightLimit) continue;
      if (left <= line->curX + 1) line->curX = right;
      else if (right >= line->rightLimit - 1) line->rightLimit = left;
      else if (left - line->curX >= line->rightLimit - right) line->rightLimit = left;
      else line->curX = right;
      if (line->rightLimit - line->curX < h) {
        blocked = true;
        // Drawing objects carry keys below -1: their lines go below them too.
        byShape = byShape || w.anchorIndex < -1;
        if (w.top + w.height - top > below) below = w.top + w.height - top;
      }
    }
    if (!blocked) {
      if (line->curX > start) line->startX = line->curX;
      return;
    }
    // No room beside a drawing object: any line goes below it.
    if (!firstLine && byShape && below > 0) {
      line->top += below;
      line->verticalGap += below;
      continue;
    }
    // No room beside the exclusion: a paragraph's first line goes below it.
    if (!firstLine || !(below > 0)) {
      line->curX = start;
      line->rightLimit = limit;
      return;
    }
    layout->wrapOffset += below;
  }
  line->curX = start;
  line->rightLimit = limit;
}
