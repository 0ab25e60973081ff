// Headers and footers: the pair a page shows, measured once for the page
// calculation, and drawn on the rendered page.
#include <cstring>

#include "RtfFilter.h"
#include "RtfHeaders.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfMemory.h"
#include "RtfShapes.h"
#include "RtfTableLayout.h"
#include "vkstatus.h"

namespace {
// Twips per inch; dividing a resolution by it gives pixels per twip, so at 150 pixels per inch 720
// twips become 75 pixels.
constexpr double kHeaderTwips = 1440.0;

const RtfHeaderFooter* Slot(const RtfSection* section, int index) { return section->slots[index].record; }

// Height 0 doubles as "not measured yet": a story that measured to nothing, or whose measuring
// failed, stays in this state, so it is tried again on later pages and is not drawn.
bool Measured(const RtfHeaderFooter* record) { return record && record->height != 0; }

// A row of a positioned table stands where it is placed and takes no height.
bool RowInFlow(const RtfContentItem* items, int32_t index) {
  // Placement is read from the table's first row, so later rows of a positioned table follow it
  // whatever their own properties say.
  const RtfTableRow* first = items[RtfTables_FirstRowIndex(items, index)].row;
  return !(first && first->rowProps.positioned);
}

// The shapes anchored in the story's own paragraphs, behind the text or in
// front of it: each at the top its paragraph is drawn at.
int DrawStoryShapes(RtfDocument* document, RtfPageRenderContext* context, const RtfParserState* story,
                    int32_t behindText) {
  // Runs parallel to the curY that RtfHeaderFooter_Draw advances through the same items. If one
  // changes what it counts, the other must follow, or shapes part from their paragraphs.
  double y = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < story->itemCount && status == VK_SUCCESS; ++i) {
    const RtfContentItem& item = story->items[i];
    if (item.kind == kRtfItemRow && item.row) {
      if (RowInFlow(story->items, i)) y += RtfTables_RowHeight(item.row);
      continue;
    }
    if (item.kind != kRtfItemParagraph || !item.paragraph || item.paragraph->deleted) continue;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    if (!layout) continue;
    // A layout without lines draws no shapes, but its spacing below still moves the paragraphs
    // after it.
    if (layout->firstLine)
      status = RtfDrawing_DrawParagraphShapes(document, context, item.paragraph,
                                              y + context->topOfBody + layout->wrapOffset + layout->spaceBefore,
                                              context->leftMargin, layout->width, behindText);
    if (!layout->isFramed) y += layout->spaceBefore + layout->textHeight + layout->spaceAfter;
  }
  return status;
}

// The section's own first page: \titlepg counts from there.
bool FirstPageOf(const RtfSection* section, int32_t page) {
  // Without a section layout the section is taken to start on page 1.
  const auto* layout = static_cast<const RtfSectionLayout*>(section->layout);
  const int32_t first = layout ? layout->firstPage : 1;
  return section->props.titlePage && page == first;
}
}  // namespace

// Picks from the section's slots; the results are borrowed pointers and may be null. On a title
// page the first-page slots are final, so an empty one gives null with no fall back to the right
// story.
void RtfSection_ChooseHeaderFooter(const RtfDocument* document, const RtfSection* section, int32_t page,
                                   int32_t forDrawing, RtfHeaderFooter** header, RtfHeaderFooter** footer) {
  *header = *footer = nullptr;
  const bool facing = document->settings.facingPages != 0;
  // Drops the const of the slot because RtfHeaderFooter_Measure writes the height into the record
  // it is given.
  auto slot = [&](int index) { return const_cast<RtfHeaderFooter*>(Slot(section, index)); };
  if (FirstPageOf(section, page)) {
    *header = slot(kRtfHeaderFirst);
    *footer = slot(kRtfFooterFirst);
  } else {
    // With facing pages, page 4 takes the left slots and page 3 the plain ones; without them no
    // page counts as left.
    const bool left = facing && page % 2 == 0;
    const int headerSlot = left ? kRtfHeaderLeft : kRtfHeader;
    const int footerSlot = left ? kRtfFooterLeft : kRtfFooter;
    // Measuring takes a left or plain header not measured yet (a measured one
    // lets the right story be measured too); drawing takes it once measured.
    // Both fall back to the right story.
    const RtfHeaderFooter* h = Slot(section, headerSlot);
    const RtfHeaderFooter* f = Slot(section, footerSlot);
    // With a plain header already 30 high, the measuring call gets the right header instead, while
    // the drawing call gets the plain one.
    const bool takeHeader = forDrawing ? Measured(h) : h && !Measured(h);
    const bool takeFooter = forDrawing ? Measured(f) : f != nullptr;
    *header = takeHeader ? slot(headerSlot) : slot(kRtfHeaderRight);
    *footer = takeFooter ? slot(footerSlot) : slot(kRtfFooterRight);
  }
  // The right or first-page story taken above may itself be unmeasured, and the page has kept no
  // room for it, so it is dropped.
  if (forDrawing) {
    if (!Measured(*header)) *header = nullptr;
    if (!Measured(*footer)) *footer = nullptr;
  }
}

// Lays the story out with the body's own paragraph and row routines on a borrowed context, adds up
// the heights in the flow and leaves the sum in record->height. A missing record or story counts
// as success.
int RtfHeaderFooter_Measure(RtfDocument* document, RtfLayoutContext* context, RtfHeaderFooter* record,
                            const RtfSection* section, int32_t isHeader) {
  if (!record || !record->story) return VK_SUCCESS;
  const double r = context->layoutResolution / kHeaderTwips;
  // The story is measured in the middle of the body's pagination, perhaps
  // inside a body table: everything its paragraphs and rows touch goes back.
  const int32_t savedMode = context->noteMode;
  const double savedY = context->curY, savedX = context->curX, savedLeft = context->leftMargin;
  const double savedTop = context->bodyTop, savedWidth = context->columnWidth, savedAfter = context->prevSpaceAfter;
  const int16_t savedStyle = context->prevStyle, savedNext = context->nextStyle;
  const int32_t savedItem = context->curItem, savedPrevList = context->prevIsList, savedNextList = context->nextIsList;
  const double savedRowBorder = context->prevRowBottomBorder;
  double* const savedAutofit = context->autofitWidths;
  const int32_t savedAutofitCount = context->autofitCount;
  // The body's widths are set aside, not just remembered: the loop frees context->autofitWidths at
  // a table's last row and would otherwise release the array of the body table being laid out.
  context->autofitWidths = nullptr;
  context->autofitCount = 0;
  context->noteMode = 3;
  context->inHeaderFooter = 1;
  context->curY = 0;
  context->curX = 0;
  context->curItem = -1;
  context->prevSpaceAfter = 0;
  context->prevStyle = -1;
  context->prevRowBottomBorder = 0;
  // A header starts at its distance from the page edge; a footer needs context->footerTop to be
  // set before this call.
  context->bodyTop = isHeader ? section->props.headerY * r : context->footerTop;
  const RtfSectionProps& props = section->props;
  // The full width between the margins, whatever columns the section has: at 150 pixels per inch a
  // 12240 twip page with 1800 twip margins gives 1275 - 375 = 900.
  context->columnWidth = props.pageWidth * r - (props.marginLeft * r + props.marginRight * r);
  RtfParserState* story = record->story;
  double sum = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < story->itemCount && status == VK_SUCCESS; ++i) {
    RtfContentItem& item = story->items[i];
    if (item.kind == kRtfItemRow && item.row) {
      // Column widths are worked out once at a table's first row and stay in the context for its
      // other rows until the last row releases them.
      if (i == RtfTables_FirstRowIndex(story->items, i)) {
        context->prevRowBottomBorder = 0;
        status = RtfPageCalc_AutofitWidths(document, context, story->items, i, story->itemCount);
        if (status != VK_SUCCESS) break;
      }
      status = RtfTables_LayoutRow(document, context, story->items, i, story->itemCount, item.row,
                                   context->columnWidth);
      if (status != VK_SUCCESS) break;
      if (item.row->lastRow) {
        RtfMem_Free(context->autofitWidths, __LINE__);
        context->autofitWidths = nullptr;
        context->autofitCount = 0;
      }
      // The paragraph after a row starts with no neighbour above, so its spacing is not matched
      // against a paragraph that stood before the table.
      context->prevSpaceAfter = 0;
      context->prevStyle = -1;
      context->prevIsList = 0;
      if (RowInFlow(story->items, i)) {
        const double height = RtfTables_RowHeight(item.row);
        context->curY += height;
        sum += height;
      }
      continue;
    }
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    // The story's closing brace leaves a last paragraph without runs: no line.
    if (i == story->itemCount - 1 && i > 0 && item.paragraph->runCount == 0) continue;
    // The following item is looked at before measuring, as the context carries the neighbour's
    // style and list state; a row or the story's end gives style -1 and no list.
    const RtfContentItem* next = i + 1 < story->itemCount ? &story->items[i + 1] : nullptr;
    context->nextIsList = next && next->kind == kRtfItemParagraph && next->paragraph && next->paragraph->props.hasList;
    context->nextStyle = next && next->kind == kRtfItemParagraph && next->paragraph ? next->paragraph->props.style : -1;
    status = RtfPageCalc_MeasureParagraph(document, context, item.paragraph, context->columnWidth);
    if (status != VK_SUCCESS) break;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    context->prevIsList = item.paragraph->props.hasList;
    // A framed paragraph adds no height and leaves prevStyle and prevSpaceAfter at the last
    // paragraph in the flow.
    if (!layout || layout->isFramed) continue;
    const double full = layout->spaceBefore + layout->textHeight + layout->spaceAfter;
    context->curY += full;
    sum += full;
    context->prevSpaceAfter = layout->spaceAfter;
    context->prevStyle = item.paragraph->props.style;
  }
  // After a failure, or a table without a last row, an array made for this story can still be
  // here; it has to go before the body's pointer is put back.
  RtfMem_Free(context->autofitWidths, __LINE__);
  context->autofitWidths = savedAutofit;
  context->autofitCount = savedAutofitCount;
  // A story of paragraphs without runs still measures their marks; an empty
  // story reserves nothing.
  record->height = status == VK_SUCCESS ? sum : 0;
  context->noteMode = savedMode;
  context->inHeaderFooter = 0;
  context->curY = savedY;
  context->curX = savedX;
  context->leftMargin = savedLeft;
  context->bodyTop = savedTop;
  context->columnWidth = savedWidth;
  context->prevSpaceAfter = savedAfter;
  context->prevStyle = savedStyle;
  context->nextStyle = savedNext;
  context->curItem = savedItem;
  context->prevIsList = savedPrevList;
  context->nextIsList = savedNextList;
  context->prevRowBottomBorder = savedRowBorder;
  return status == VK_SUCCESS ? Rtf_StatusCheck(document->statusRecord) : status;
}

// Called for the page being paginated. Heights stay on the records, so a story shared by many
// pages is normally measured once; a failing header keeps the footer from being measured.
int RtfSection_MeasureHeaderFooter(RtfDocument* document, RtfLayoutContext* context, RtfSection* section) {
  if (!section || !section->hasHeaderOrFooter) return VK_SUCCESS;
  RtfHeaderFooter* header = nullptr;
  RtfHeaderFooter* footer = nullptr;
  RtfSection_ChooseHeaderFooter(document, section, context->pageCount, 0, &header, &footer);
  int status = VK_SUCCESS;
  // The choice can return a right or first-page story that already has its height, hence the
  // second test.
  if (header && !Measured(header)) status = RtfHeaderFooter_Measure(document, context, header, section, 1);
  if (status == VK_SUCCESS && footer && !Measured(footer)) status = RtfHeaderFooter_Measure(document, context, footer, section, 0);
  return status;
}

// Draws in three passes: shapes behind the text, the content, shapes in front. It leaves the
// cursor, left margin and topOfBody changed; RtfSection_DrawHeaderFooter puts them back.
int RtfHeaderFooter_Draw(RtfDocument* document, RtfPageRenderContext* context, const RtfSection* section,
                         const RtfHeaderFooter* record, int32_t isHeader) {
  if (!record || !record->story || !Measured(record)) return VK_SUCCESS;
  const double r = context->resolution / kHeaderTwips;
  // topOfBody becomes the story's own top, and DrawStoryShapes adds it to its offsets, so this and
  // the margin must be set before the first pass.
  context->topOfBody = isHeader ? context->headerY : context->footerTop;
  context->leftMargin = section->props.marginLeft * r;
  // The body's last row on the page limits merges of body rows only.
  const int32_t savedLastRow = context->pageLastRow;
  context->pageLastRow = -1;
  const RtfParserState* story = record->story;
  int status = DrawStoryShapes(document, context, story, 1);
  // The cursor counts from the story's top, not from the page's.
  context->curX = context->curY = 0;
  for (int32_t i = 0; i < story->itemCount && status == VK_SUCCESS; ++i) {
    const RtfContentItem& item = story->items[i];
    if (item.kind == kRtfItemRow && item.row) {
      double drawn = 0;
      // The row reports the height it took through `drawn`, and the cursor moves by that amount.
      status = RtfTables_DrawRow(document, context, story->items, i, story->itemCount, nullptr, nullptr,
                                 context->curX, context->curY, 0, &drawn);
      context->curY += drawn;
      continue;
    }
    if (item.kind != kRtfItemParagraph || !item.paragraph || item.paragraph->deleted) continue;
    // The same test as in RtfHeaderFooter_Measure: the closing paragraph without runs got no
    // height there, so it gets no line here.
    if (i == story->itemCount - 1 && i > 0 && item.paragraph->runCount == 0) continue;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    if (!layout) continue;
    // The story's own shapes are drawn in the two passes around its content.
    context->storyShapesApart = 1;
    status = RtfLoad_DrawParagraph(document, context, item.paragraph, nullptr, 0, context->curX, context->curY);
    // Cleared before the status is looked at, so a failed paragraph does not leave the flag set
    // for later drawing.
    context->storyShapesApart = 0;
    if (!layout->isFramed) context->curY += layout->spaceBefore + layout->textHeight + layout->spaceAfter;
  }
  if (status == VK_SUCCESS) status = DrawStoryShapes(document, context, story, 0);
  context->pageLastRow = savedLastRow;
  return status == VK_SUCCESS ? Rtf_StatusCheck(context->status) : status;
}

// Draws header, then footer, unless the header fails. The cursor, margin and body top are restored
// on success and failure alike, so the body can be drawn before or after.
int RtfSection_DrawHeaderFooter(RtfDocument* document, RtfPageRenderContext* context, const RtfSection* section) {
  if (!section || !section->hasHeaderOrFooter) return VK_SUCCESS;
  RtfHeaderFooter* header = nullptr;
  RtfHeaderFooter* footer = nullptr;
  RtfSection_ChooseHeaderFooter(document, section, context->pageNumber, 1, &header, &footer);
  const double y = context->curY, x = context->curX, left = context->leftMargin, top = context->topOfBody;
  int status = RtfHeaderFooter_Draw(document, context, section, header, 1);
  if (status == VK_SUCCESS) status = RtfHeaderFooter_Draw(document, context, section, footer, 0);
  context->curY = y;
  context->curX = x;
  context->leftMargin = left;
  context->topOfBody = top;
  return status;
}
