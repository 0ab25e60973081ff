// The page calculation: one walk over the body's content list that records
// where every page (and every column of a multi-column page) starts and ends.
#include <cmath>
#include <cstring>

#include "RtfFilter.h"
#include "RtfHeaders.h"
#include "RtfLayout.h"
#include "RtfMemory.h"
#include "RtfNotes.h"
#include "RtfTableLayout.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {
// A twip is 1/1440 inch, so a resolution divided by this gives pixels per twip. At 150 pixels per
// inch a page 12240 twips wide becomes 1275 pixels.
constexpr double kPageTwips = 1440.0;
constexpr int32_t kPageStep = 30;

// A resolution of zero or below falls back to 150 here, so the twip factors built from it are
// above zero.
double PageRes(const RtfLayoutContext* context) {
  return context->layoutResolution > 0 ? context->layoutResolution : 150.0;
}

// Used on results of twip arithmetic and on measured heights: a NaN or an infinity becomes 0 and
// does not spread through later sums.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

// Kinds as positions store them: 0 paragraph, 1 table row, 2 break or anything else. The same
// numbers are written as literals where positions are built by hand and where start.kind is
// tested, so they must change together.
int32_t PosKind(const RtfContentItem& item) {
  return item.kind == kRtfItemParagraph ? 0 : item.kind == kRtfItemRow ? 1 : 2;
}

// Null both for an index outside the document and for a section whose layout has not been made
// yet, which is why callers test the result. The section owns the layout; the pointer goes stale
// once RtfSectionLayout_Free runs on it.
RtfSectionLayout* SectionLayout(RtfDocument* document, int32_t section) {
  if (section < 0 || section >= document->sectionCount) return nullptr;
  return static_cast<RtfSectionLayout*>(document->sections[section].layout);
}

// A count of 0 or below reads as one column, so the width formula can divide by the result.
int32_t ColumnCount(const RtfSectionProps& props) { return props.columnCount > 1 ? props.columnCount : 1; }

// Width of column `column` (1-based) in twips; columns without a width share
// the text width evenly.
double ColumnWidthTwips(const RtfSectionProps& props, int32_t column) {
  // Example for two columns without own widths: a text width of 9360 and a spacing of 720 give
  // (9360 - 720) / 2 = 4320 twips each. With a single column the column definitions are not looked
  // at and the whole text width is returned.
  const int32_t n = ColumnCount(props);
  const double text = static_cast<double>(props.pageWidth) - props.marginLeft - props.marginRight;
  if (n == 1) return text;
  const int32_t i = column - 1;
  if (i >= 0 && i < kRtfMaxColumns && props.columnDefs[i].width > 0) return props.columnDefs[i].width;
  return (text - static_cast<double>(n - 1) * props.columnSpacing) / n;
}

// The gap to the right of a 1-based column. A spaceAfter of 0 counts as not given and falls back
// to the section's common spacing, so a column cannot ask for no gap through its own definition.
double ColumnSpaceTwips(const RtfSectionProps& props, int32_t column) {
  const int32_t i = column - 1;
  if (i >= 0 && i < kRtfMaxColumns && props.columnDefs[i].spaceAfter > 0) return props.columnDefs[i].spaceAfter;
  return props.columnSpacing;
}

// Makes room for one more page and leaves one entry spare: with a capacity of 30, a count of 28
// still passes and a count of 29 grows the array to 60. Growing can move the array, so a reference
// to a page taken before this call must not be used after it.
int GrowPages(RtfLayoutContext* context) {
  if (context->pageCount >= kRtfMaxPages) return VK_ERR_FORMAT;
  if (context->pageCount + 1 < context->pageCapacity) return VK_SUCCESS;
  const int32_t grown = context->pageCapacity + kPageStep;
  const size_t bytes = sizeof(RtfPage) * static_cast<size_t>(grown);
  void* bigger = context->pages ? RtfMem_Realloc(context->pages, bytes, __LINE__) : RtfMem_Alloc(bytes, __LINE__);
  // On failure the context still holds its old pointer, count and capacity, since these change
  // only after the new block is in hand.
  if (!bigger) return RtfMem_Failed(bytes);
  context->pages = static_cast<RtfPage*>(bigger);
  // RtfPageCalc_FreePages frees wrapRects over the whole capacity, so entries not opened yet must
  // hold null there.
  std::memset(context->pages + context->pageCapacity, 0, sizeof(RtfPage) * kPageStep);
  context->pageCapacity = grown;
  return VK_SUCCESS;
}

// A column block for the current page of a multi-column section; its index.
int AddColumnBlock(RtfDocument* document, RtfLayoutContext* context, int32_t* out) {
  *out = -1;
  // The block belongs to the section being walked, so EnterSection and NewSectionLayout have to
  // come before this call.
  RtfSection& section = document->sections[context->curSection];
  // A single-column section gets no block and success, with *out at -1. Elsewhere a missing block
  // means that the page itself carries the end position and the note height.
  if (ColumnCount(section.props) <= 1) return VK_SUCCESS;
  auto* layout = static_cast<RtfSectionLayout*>(section.layout);
  if (!layout) return VK_SUCCESS;
  // Capacity runs 0, 4, 8, 16 and so on. As the array may move, callers fetch the block again
  // through CurrentBlock and do not hold on to an older pointer.
  if (layout->blockCount >= layout->blockCapacity) {
    const int32_t grown = layout->blockCapacity < 4 ? 4 : layout->blockCapacity * 2;
    const size_t bytes = sizeof(RtfColumnBlock) * static_cast<size_t>(grown);
    void* bigger = layout->blocks ? RtfMem_Realloc(layout->blocks, bytes, __LINE__) : RtfMem_Alloc(bytes, __LINE__);
    if (!bigger) return RtfMem_Failed(bytes);
    layout->blocks = static_cast<RtfColumnBlock*>(bigger);
    layout->blockCapacity = grown;
  }
  RtfColumnBlock& block = layout->blocks[layout->blockCount];
  std::memset(&block, 0, sizeof block);
  // The columns begin at the section's startY, which is above 0 when the section starts below
  // another one on the same page. Callers set startY before they add the block.
  block.startY = layout->startY;
  // Zero-based index of the current page. OpenPage therefore counts the new page before it asks
  // for the block.
  block.page = context->pageCount - 1;
  block.columnsUsed = 1;
  *out = layout->blockCount++;
  return VK_SUCCESS;
}

// Looks at the section's last block and accepts it only if it was made for the current page. Null
// means a single-column section, no layout yet, or a block that belongs to an earlier page. This
// is the test used throughout to decide whether ends and note heights go to a column or to the
// page.
RtfColumnBlock* CurrentBlock(RtfDocument* document, RtfLayoutContext* context) {
  RtfSectionLayout* layout = SectionLayout(document, context->curSection);
  if (!layout || layout->blockCount == 0) return nullptr;
  RtfColumnBlock& block = layout->blocks[layout->blockCount - 1];
  return block.page == context->pageCount - 1 ? &block : nullptr;
}

// Replaces any layout the section had, which happens when a page is walked again and its section
// breaks are met a second time. partStart is the first item of the section's part on the current
// page and moves on with each page; firstPage is a 1-based page number that decides where the
// title page header applies.
int NewSectionLayout(RtfDocument* document, int32_t section, int32_t partStart, double startY, int32_t firstPage) {
  RtfSection& s = document->sections[section];
  // This also sets s.layout to null, so a failed allocation below leaves the section without a
  // layout and not with a freed one.
  RtfSectionLayout_Free(&s);
  auto* layout = RtfMem_New<RtfSectionLayout>(__LINE__);
  if (!layout) return RtfMem_Failed(sizeof(RtfSectionLayout));
  layout->partStart = partStart;
  layout->startY = startY;
  layout->firstStartY = startY;
  layout->firstPage = firstPage;
  layout->numberingBase = firstPage;
  s.layout = layout;
  return VK_SUCCESS;
}

// Switches the walk to another section and back to its first column. It makes no layout: a new
// section needs NewSectionLayout afterwards, while RewindPage enters a section that still has one.
void EnterSection(RtfDocument* document, RtfLayoutContext* context, int32_t section) {
  context->curSection = section;
  context->curSectionProps = &document->sections[section].props;
  context->column = 1;
}

// The Normal style's last \fs, else the document default.
int32_t NormalFontSize(const RtfDocument* document) {
  // The first style with either spelling decides. If it holds \fs20 and later \fs24 the result is
  // 24; if it holds no \fs at all, the search stops and the document default is used. The start
  // value -1 lets a given size of 0 count as found.
  for (const RtfStyle* style = document->styles; style; style = style->next) {
    if (!style->name || (std::strcmp(style->name, "Normal") != 0 && std::strcmp(style->name, "normal") != 0)) continue;
    int32_t size = -1;
    for (int32_t i = 0; i < style->tokenCount; ++i)
      if (std::strcmp(style->tokens[i].text, "fs") == 0 && style->tokens[i].hasParam) size = style->tokens[i].param;
    if (size >= 0) return size;
    break;
  }
  return document->defaultCharProps.fontSize;
}

// Feeds prevIsList and nextIsList, which Paginate sets before it measures a paragraph. An item
// without a paragraph object counts as no list.
bool IsList(const RtfContentItem& item) {
  return item.kind == kRtfItemParagraph && item.paragraph && item.paragraph->props.hasList;
}

// Height a paragraph takes in the flow, including the wrapOffset that pushes its first line down.
// The fit test in Paginate leaves out spaceAfter, so a paragraph may fit while its trailing space
// passes the body's end.
double FullHeight(const RtfParaLayout* layout) {
  return layout->spaceBefore + layout->wrapOffset + layout->textHeight + layout->spaceAfter;
}

// Carried height of a start position.
double Carried(const RtfLayoutPos& start) {
  // The height a cut or moved paragraph already takes at the top of its new page or column. With a
  // usedHeight of 40 and a restHeight of 12, the next item starts at 52. Rows and breaks carry
  // nothing here.
  return start.hasParaSplit ? start.paraSplit.usedHeight + start.paraSplit.restHeight : 0.0;
}

// Works out where the current page or column ends and the next one starts when the item at `index`
// does not fit in `heightLeft`. A paragraph is handed to the splitter, which may cut it, move it
// whole, or return 2 to say that it stays. A paragraph without a layout leaves both positions as
// the caller set them.
int CutItem(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count, int32_t index,
            double heightLeft, RtfLayoutPos* end, RtfLayoutPos* start, RtfParaPieceList* pieces) {
  const RtfContentItem& item = items[index];
  if (item.kind == kRtfItemParagraph && item.paragraph) {
    auto* layout = static_cast<RtfParaLayout*>(item.paragraph->layout);
    if (!layout) return 0;
    return RtfPageCalc_SplitParagraph(document, context, layout, end, start, items, heightLeft, count, index, 0,
                                      pieces);
  }
  // Table rows measure no height yet; they and breaks move at their index.
  RtfPageCalc_BreakPositions(items, index, end, start);
  // RtfPageCalc_BreakPositions marks the start as a break (kind 2); the real kind is put in here
  // because later code branches on it.
  start->kind = PosKind(item);
  return VK_SUCCESS;
}

// Appends a page that starts at `start` and gives it a column block if the section has several
// columns. The end position is left zeroed; whoever leaves the page fills it in. On success the
// new page is the current one.
int OpenPage(RtfDocument* document, RtfLayoutContext* context, const RtfLayoutPos& start) {
  int status = GrowPages(context);
  if (status != VK_SUCCESS) return status;
  RtfPage& page = context->pages[context->pageCount];
  std::memset(&page, 0, sizeof page);
  page.start = start;
  page.section = context->curSection;
  page.columnBlock = -1;
  // The count goes up before the column block is made, because the block records pageCount - 1 as
  // its page and CurrentBlock compares against the same value.
  ++context->pageCount;
  status = AddColumnBlock(document, context, &page.columnBlock);
  if (status != VK_SUCCESS) return status;
  // The first column starts where the page does; the later columns get their starts when the walk
  // moves into them.
  if (RtfColumnBlock* block = CurrentBlock(document, context)) block->columns[0].start = start;
  return VK_SUCCESS;
}

// A page that holds notes only, after the item at `index`.
int OpenNotesPage(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t index) {
  // Start and end are the same position, so the page covers no body content of its own. The last
  // value, 1, marks such a page; the other positions built this way pass 0.
  const RtfLayoutPos at{PosKind(items[index]), &items[index], index, 0, {}, 1, 0, 1};
  const int status = OpenPage(document, context, at);
  if (status != VK_SUCCESS) return status;
  RtfPage& page = context->pages[context->pageCount - 1];
  page.end = at;
  // The body's footnotes belong to the page before. Left in place, their height would shorten the
  // room for endnotes on this page.
  context->footnoteHeight = 0;
  return Rtf_StatusCheck(document->statusRecord);
}

// Stores the end and the note height of the column being left. It does nothing without a column
// block, so callers handle the page's own note height separately. It must run before
// footnoteHeight is cleared and before the column number goes up.
void CloseColumn(RtfDocument* document, RtfLayoutContext* context, const RtfLayoutPos& end) {
  if (RtfColumnBlock* block = CurrentBlock(document, context)) {
    const int32_t c = context->column - 1;
    if (c >= 0 && c < kRtfMaxColumns) {
      block->columns[c].end = end;
      block->columns[c].footnoteHeight = context->footnoteHeight;
    }
  }
}

// The next page's body area for a page break: column 1 of the section.
int PrepareNextPage(RtfDocument* document, RtfLayoutContext* context) {
  // The body area takes its width from context->column, so the column has to be 1 before
  // RtfPageCalc_SetBodyArea runs.
  context->column = 1;
  // The page is not open yet, but the header and footer are chosen by page number, so the count is
  // raised for the two calls and put back whatever the status. Leaving page 1 makes it 2, which
  // selects the left header when facing pages are on. bodyHeight then belongs to the next page, so
  // callers that still need the old one save it first.
  ++context->pageCount;
  RtfSection* section = &document->sections[context->curSection];
  const int status = RtfSection_MeasureHeaderFooter(document, context, section);
  RtfPageCalc_SetBodyArea(context, section);
  --context->pageCount;
  return status;
}

// Records a note paragraph at height y on the current page, with a 1-based page number.
// PlaceEndnotes passes a null paragraph for the separator rule.
int AddPlacedNote(RtfLayoutContext* context, const RtfParagraph* paragraph, double y) {
  if (context->placedNoteCount >= context->placedNoteCapacity) {
    // Doubling runs in 64 bits, so it cannot overflow before the cap is tested. From 64 it reaches
    // 2 to the power 26 at most; the next doubling is refused.
    const int64_t grown = context->placedNoteCapacity < 64 ? 64 : static_cast<int64_t>(context->placedNoteCapacity) * 2;
    if (grown > (1 << 26)) return VK_ERR_FORMAT;
    const size_t bytes = sizeof(RtfPlacedNote) * static_cast<size_t>(grown);
    auto* bigger = static_cast<RtfPlacedNote*>(RtfMem_Realloc(context->placedNotes, bytes, __LINE__));
    if (!bigger) return RtfMem_Failed(bytes);
    context->placedNotes = bigger;
    context->placedNoteCapacity = static_cast<int32_t>(grown);
  }
  context->placedNotes[context->placedNoteCount++] = RtfPlacedNote{paragraph, context->pageCount, y};
  return VK_SUCCESS;
}

// Endnotes on pages of their own under a rule, after the item at `anchor`:
// those referenced in items `from` to `to` - 1, skipping the sections that
// collect their own once `collected` is reached (placed at their ends).
int PlaceEndnotes(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t from, int32_t to,
                  int32_t anchor, int32_t collected, bool* placed) {
  // An empty range has nothing to place, and without an open page there is nothing for the notes
  // to follow.
  if (to <= from || context->pageCount <= 0) return VK_SUCCESS;
  const double rule = RtfNotes_SeparatorHeight(document, PageRes(context));
  double y = context->curY;
  bool started = false;
  int32_t sectionIndex = 0;
  // The walk starts at item 0 even when `from` is later, since sectionIndex has to count each
  // section break before the range to name the right section.
  for (int32_t i = 0; i < to; ++i) {
    if (items[i].kind == kRtfItemBreak && items[i].breakKind && *items[i].breakKind == kRtfBreakSection &&
        sectionIndex + 1 < document->sectionCount)
      ++sectionIndex;
    if (i < from) continue;
    if (i < collected && document->sections[sectionIndex].props.notes.endnotesAtSectionEnd) continue;
    // Items that are not paragraphs leave p null, and the run loop below then does not start.
    RtfParagraph* p = items[i].kind == kRtfItemParagraph ? items[i].paragraph : nullptr;
    for (int32_t r = 0; p && r < p->runCount; ++r) {
      const RtfRun& run = p->runs[r];
      // Takes endnotes that have a story and whose run is not deleted, in the order of their
      // references.
      if (run.kind != kRtfRunEndnote || !run.note || !run.note->story || run.deleted) continue;
      RtfParserState* story = run.note->story;
      // The measuring code sees noteMode 4 while it works on the story. The old mode is put back
      // before the status is looked at, so an error does not leave the mode behind.
      const int32_t saved = context->noteMode;
      context->noteMode = 4;
      double unused = 0;
      int status = RtfPageCalc_MeasureContent(document, context, story->items, story->itemCount, &unused);
      context->noteMode = saved;
      if (status != VK_SUCCESS) return status;
      for (int32_t k = 0; k < story->itemCount; ++k) {
        const RtfParagraph* np = story->items[k].kind == kRtfItemParagraph ? story->items[k].paragraph : nullptr;
        const auto* layout = np ? static_cast<const RtfParaLayout*>(np->layout) : nullptr;
        if (!layout || layout->isFramed) continue;
        double h = layout->spaceBefore + layout->textHeight + layout->spaceAfter;
        // A negative or non-finite height counts as 0, so y does not move back up and notes do not
        // overlap.
        if (!std::isfinite(h) || h < 0) h = 0;
        // Read again for each paragraph, because opening a notes page clears footnoteHeight and so
        // changes the limit.
        const double limit = context->bodyHeight - context->footnoteHeight;
        // The first paragraph opens the page and puts the rule at 0. With a rule of 10, paragraphs
        // of 300 and a limit of 900, notes go to 10 and 310; the one at 610 would end at 910, so
        // it opens another page and goes to 0 without a second rule.
        if (!started) {
          // Endnotes start a page of their own, as LibreOffice lays them out.
          status = OpenNotesPage(document, context, items, anchor);
          if (status != VK_SUCCESS) return status;
          y = 0;
          status = AddPlacedNote(context, nullptr, y);
          if (status != VK_SUCCESS) return status;
          y += rule;
          started = true;
        } else if (y + h > limit && y > 0) {
          status = OpenNotesPage(document, context, items, anchor);
          if (status != VK_SUCCESS) return status;
          y = 0;
        }
        status = AddPlacedNote(context, np, y);
        if (status != VK_SUCCESS) return status;
        // Set per placed paragraph, so an endnote whose story yields no usable layout does not
        // count as placed. The final call in Paginate passes null.
        if (placed) *placed = true;
        y += h;
      }
      status = Rtf_StatusCheck(document->statusRecord);
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

// At the break ending a section that collects its own endnotes (\aendnotes):
// the page ends at the section's last item and its endnotes follow on pages
// of their own, before the next section starts.
int PlaceSectionEndnotes(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t breakIndex,
                         bool* placed) {
  *placed = false;
  const RtfSection& section = document->sections[context->curSection];
  // A negative firstItem is read as the start of the body.
  const int32_t from = section.firstItem < 0 ? 0 : section.firstItem;
  if (!section.props.notes.endnotesAtSectionEnd || breakIndex <= from || context->pageCount <= 0) return VK_SUCCESS;
  bool any = false;
  // A search without side effects comes first: a section with no usable endnote must leave the
  // page open and unchanged.
  for (int32_t i = from; i < breakIndex && !any; ++i) {
    const RtfParagraph* p = items[i].kind == kRtfItemParagraph ? items[i].paragraph : nullptr;
    for (int32_t r = 0; p && r < p->runCount && !any; ++r)
      any = p->runs[r].kind == kRtfRunEndnote && p->runs[r].note && p->runs[r].note->story && !p->runs[r].deleted;
  }
  if (!any) return VK_SUCCESS;
  // Balancing shortened bodyHeight to the balanced columns. The notes pages need the full height
  // again, so the saved value goes back before any note is placed.
  if (context->balancing) {
    context->bodyHeight = context->balancedBodyHeight;
    context->balancing = 0;
  }
  // The guard above made breakIndex greater than `from`, so there is an item before the break and
  // the index cannot be negative.
  const int32_t last = breakIndex - 1;
  const RtfLayoutPos end{PosKind(items[last]), &items[last], last, 0, {}, 1, 0, 0};
  RtfPage& closing = context->pages[context->pageCount - 1];
  // A page with columns keeps its note height per column; otherwise the page holds it. Either way
  // it is stored now, because opening the notes page clears the running value.
  if (CurrentBlock(document, context)) {
    CloseColumn(document, context, end);
  } else {
    closing.footnoteHeight = context->footnoteHeight;
  }
  closing.end = end;
  // The limit for skipped sections is 0 here, so endnotes of the whole range are taken although
  // this section collects its own. Both ends of the notes pages stand at the break.
  return PlaceEndnotes(document, context, items, from, breakIndex, breakIndex, 0, placed);
}

int PlaceOrMove(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                int32_t index, double full, bool* moved) {
  *moved = false;
  // Picks the next place for an item that does not fit: the next column if one is left, else a new
  // page. While columns are being balanced no page is opened and the item stays in the last
  // column.
  const RtfSectionProps& props = document->sections[context->curSection].props;
  int status = VK_SUCCESS;
  if (ColumnCount(props) > 1 && context->column < ColumnCount(props)) {
    status = RtfPageCalc_NextColumn(document, context, items, count, index);
  } else if (context->balancing) {
    status = 2;
  } else {
    // PrepareNextPage overwrites bodyHeight with that of the next page, but the cut needs to know
    // what was left on this one.
    const double previous = context->bodyHeight;
    status = PrepareNextPage(document, context);
    if (status == VK_SUCCESS) status = RtfPageCalc_StartNewPage(document, context, items, count, index, previous);
  }
  // Status 2 is not an error: the item stays where it is and its full height is added, even past
  // the end of the body. `*moved` stays false in that case.
  if (status == 2) {
    context->curY += full;
    return VK_SUCCESS;
  }
  if (status == VK_SUCCESS) *moved = true;
  return status;
}

// Ends the current page or column at `end` and starts the next at `start`.
int MoveOn(RtfDocument* document, RtfLayoutContext* context, const RtfLayoutPos& end, const RtfLayoutPos& start) {
  // Unlike RtfPageCalc_StartNewPage and RtfPageCalc_NextColumn, this cuts nothing: the caller has
  // both positions already. Rows, keep chains and floating tables use it. curY ends at the top of
  // the new area, and the caller adds whatever height came along.
  const RtfSectionProps& props = document->sections[context->curSection].props;
  RtfSectionLayout* section = SectionLayout(document, context->curSection);
  if (ColumnCount(props) > 1 && context->column < ColumnCount(props) && context->column < kRtfMaxColumns) {
    CloseColumn(document, context, end);
    context->footnoteHeight = 0;
    const int32_t left = context->column;
    ++context->column;
    const double r = PageRes(context) / kPageTwips;
    RtfLayoutPos next = start;
    // The next column starts level with the section's start on this page, so it stays below an
    // earlier section that shares the page.
    next.startY = section ? section->startY : 0;
    if (RtfColumnBlock* block = CurrentBlock(document, context)) {
      block->columns[context->column - 1].start = next;
      block->columnsUsed = context->column;
    }
    context->columnWidth = Finite(ColumnWidthTwips(props, context->column) * r);
    context->curY = next.startY;
    // curX grows by the width and gap of the column just left. With 4320 and 720 twips at 150
    // pixels per inch that is 5040 * 150 / 1440 = 525 pixels.
    context->curX += Finite((ColumnSpaceTwips(props, left) + ColumnWidthTwips(props, left)) * r);
    return VK_SUCCESS;
  }
  // Growing comes before `closing` is taken, because it may move the page array. OpenPage asks for
  // room again below but then finds it, so the reference holds until it is last used.
  int status = GrowPages(context);
  if (status == VK_SUCCESS) status = PrepareNextPage(document, context);
  if (status != VK_SUCCESS) return status;
  RtfPage& closing = context->pages[context->pageCount - 1];
  if (CurrentBlock(document, context)) {
    CloseColumn(document, context, end);
    // The column block has just taken the note height; the page's own value is zeroed so that the
    // height is not kept in both places.
    closing.footnoteHeight = 0;
  } else {
    closing.footnoteHeight = context->footnoteHeight;
  }
  context->footnoteHeight = 0;
  closing.end = end;
  // Must happen before OpenPage, which copies startY into the new column block. From the second
  // page on, a section starts at the top of the body.
  if (section) {
    section->startY = 0;
    section->partStart = start.index;
  }
  status = OpenPage(document, context, start);
  if (status != VK_SUCCESS) return status;
  context->curY = 0;
  context->curX = 0;
  if (section) section->contentHeight = 0;
  // A request to lay the page out again concerns the page just closed and ends with it.
  context->relayoutPending = 0;
  context->relayoutAnchor = -1;
  return Rtf_StatusCheck(document->statusRecord);
}

// True if the item opens the current page. Moving it on to another page would then gain nothing,
// which PlaceRow uses to avoid moving a row for ever.
bool StartsPage(const RtfLayoutContext* context, int32_t index) {
  return context->pageCount > 0 && context->pages[context->pageCount - 1].start.index == index;
}

// Places a measured table row: whole when it fits, else moved whole with its
// keep chain or cut between its cells' lines, over as many pages as it needs.
int PlaceRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count, int32_t index) {
  RtfTableRow* row = items[index].row;
  // A row that was not laid out takes no height and is passed over without an error.
  const auto* rl = row ? static_cast<const RtfRowLayout*>(row->layout) : nullptr;
  if (!rl) return VK_SUCCESS;
  const double r = PageRes(context) / kPageTwips;
  const RtfRowProps& p = row->rowProps;
  // The room in pixels that a row with a positive height asks for, borders included. If less is
  // left on the page, the row is held together and moves on.
  const double least = p.height > 0 ? p.height * r + rl->topBorderPart + rl->bottomBorderPart : 0;
  // The part that the next cut goes on from. Null means that nothing of the row has been placed
  // yet, so it can still move whole.
  const RtfRowSplit* from = nullptr;
  double remaining = rl->height;
  bool moved = false;
  const int32_t firstRow = RtfTables_FirstRowIndex(items, index);
  // Each pass either places what remains and returns, moves the row whole, or cuts off one part
  // and goes round with the rest.
  for (;;) {
    const double left = context->bodyHeight - context->footnoteHeight - context->curY;
    // The 0.01 absorbs rounding, so a row that exactly fills the page is not cut. In balanced
    // columns rows are neither cut nor moved.
    if (remaining <= left + 0.01 || context->balancing) {
      context->curY += remaining;
      return VK_SUCCESS;
    }
    // At the top of a page, after a move, or as the document's first item, a row gains nothing
    // from moving on. It is then cut or left to overflow, and this is what ends the loop for a row
    // taller than a page.
    const bool atTop = moved || (StartsPage(context, index) && !context->inColumnMode) || index == 0;
    // A row with vertical text is not cut where a page of its own would
    // take it: it moves on first, as LibreOffice lays it out (and is cut only
    // when taller than that page).
    const bool held = rl->keep || p.height < 0 || (p.height > 0 && left < least) ||
                      (RtfTables_HasVerticalCell(row) &&
                       (!atTop || rl->height <= context->bodyHeight - context->footnoteHeight));
    int status = VK_SUCCESS;
    // An uncut row that is held, or that has less room than its top padding and so no place for a
    // line, moves on together with the chain kept before it.
    if (!from && !atTop && (held || left < rl->paddingTop)) {
      RtfLayoutPos end{}, start{};
      double chain = 0;
      status = RtfPageCalc_BreakBeforeRow(context, &end, &start, items, index, firstRow, &chain);
      if (status == VK_SUCCESS) status = MoveOn(document, context, end, start);
      if (status != VK_SUCCESS) return status;
      // MoveOn put curY at the top. The kept items that came along and any repeated header rows
      // take their room before the row is tried again.
      context->curY += chain + (start.rowSplit ? start.rowSplit->headerHeight : 0);
      moved = true;
      continue;
    }
    // A row that may not be cut and cannot move overflows its page.
    if (held && !from) {
      context->curY += remaining;
      return VK_SUCCESS;
    }
    RtfRowSplit* endSplit = nullptr;
    RtfRowSplit* startSplit = nullptr;
    // Notes can leave a negative height; the splitter is given 0 then. It also learns whether the
    // row stands at the top.
    status = RtfPageCalc_SplitRow(document, context, items, index, from, left > 0 ? left : 0, atTop ? 1 : 0,
                                  &endSplit, &startSplit);
    // Status 2 means that no cut was possible here. At the top the rest overflows; elsewhere the
    // row moves to the next page and is tried again there.
    if (status == 2) {
      if (atTop) {
        context->curY += remaining;
        return VK_SUCCESS;
      }
      RtfLayoutPos end{}, start{};
      double chain = 0;
      status = RtfPageCalc_BreakBeforeRow(context, &end, &start, items, index, firstRow, &chain);
      if (status == VK_SUCCESS) status = MoveOn(document, context, end, start);
      if (status != VK_SUCCESS) return status;
      context->curY += chain + (start.rowSplit ? start.rowSplit->headerHeight : 0);
      moved = true;
      continue;
    }
    if (status != VK_SUCCESS) return status;
    // Nothing is left for a next page: the row ends here.
    if (!(startSplit->height > 0)) {
      context->curY += endSplit->height;
      return VK_SUCCESS;
    }
    // Repeated header rows that fill the whole body would leave no room for the row on any page,
    // so this part goes on without them.
    if (startSplit->headerHeight >= context->bodyHeight) {
      startSplit->headerRows = 0;
      startSplit->headerHeight = 0;
    }
    const RtfLayoutPos end{1, &items[index], index, 0, {}, 1, 0, 0, endSplit};
    const RtfLayoutPos start{1, &items[index], index, 0, {}, 1, 0, 0, startSplit};
    status = MoveOn(document, context, end, start);
    if (status != VK_SUCCESS) return status;
    context->curY += startSplit->headerHeight;
    // From here on the row consists of what the cut left over, and the next cut starts from that
    // part. `from` being set also rules out moving the row whole.
    remaining = startSplit->height;
    from = startSplit;
    moved = true;
  }
}

// On a page of several columns a note stands under the column of its
// reference's line: the notes of a paragraph's lines that went on to a later
// column take their room there.
void PlaceColumnNotes(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph, int32_t index,
                      int32_t pageAtStart, int32_t columnAtStart) {
  // Runs after the paragraph has been placed, so block and column are those where its last part
  // stands. A page without a column block is left alone.
  RtfColumnBlock* block = CurrentBlock(document, context);
  const int32_t column = context->column;
  if (!block || column < 1 || column > kRtfMaxColumns) return;
  const RtfLayoutPos& start = block->columns[column - 1].start;
  // The line of this paragraph that opens the current column, or 0 if the column does not begin
  // inside the paragraph. It tells which note references lie in this column.
  const int32_t firstLine = start.index == index && start.hasParaSplit ? start.paraSplit.firstLine : 0;
  const double carried =
      RtfNotes_PlaceColumnNotes(paragraph, pageAtStart, columnAtStart, context->pageCount, column, firstLine);
  if (!(carried > 0)) return;
  if (columnAtStart >= 1 && columnAtStart <= kRtfMaxColumns) {
    // The room was taken in the column where the paragraph began and is given back there: a height
    // of 50 with 20 carried on leaves 30. It does not go below 0.
    double& left = block->columns[columnAtStart - 1].footnoteHeight;
    left = left > carried ? left - carried : 0;
  }
  // The separator is added only for the first notes of a column, as in the other places that take
  // room for notes.
  context->footnoteHeight +=
      carried + (context->footnoteHeight > 0 ? 0 : RtfNotes_SeparatorHeight(document, PageRes(context)));
}

// Places a row with the footnotes of its cells: their room is taken with
// the row's, so that a row moves on when its notes do not fit under it. The
// notes stand on the page where the row begins.
int PlaceRowWithNotes(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                      int32_t index) {
  double notes = 0;
  int status = RtfNotes_MeasureRowNotes(document, context, items[index].row, &notes);
  if (status != VK_SUCCESS) return status;
  // A lambda because the answer depends on footnoteHeight at the moment of the call. With a body
  // of 900, notes of 600 and a separator of 10, 610 is cut down to half the body, 450, so that the
  // row keeps some room.
  auto noteNeed = [&]() {
    if (!(notes > 0)) return 0.0;
    double need = notes + (context->footnoteHeight > 0 ? 0 : RtfNotes_SeparatorHeight(document, PageRes(context)));
    return need > context->bodyHeight / 2 ? context->bodyHeight / 2 : need;
  };
  const double need = noteNeed();
  const int32_t pagesBefore = context->pageCount;
  const int32_t columnBefore = context->column;
  // Taken before PlaceRow, which subtracts footnoteHeight from the room left. Afterwards the code
  // below shifts this height to the page where the notes really belong.
  context->footnoteHeight += need;
  status = PlaceRow(document, context, items, count, index);
  if (status != VK_SUCCESS || !(notes > 0)) return status;
  // The first page holding a part of the row: the last one it moved to
  // whole (every cell from its start) before a cut.
  int32_t page = pagesBefore;
  // Page numbers are 1-based, hence pages[q - 1]. A page that starts with a cell already begun or
  // already ended continues the row, so the page before it holds the row's first part.
  for (int32_t q = pagesBefore + 1; q <= context->pageCount; ++q) {
    const RtfLayoutPos& start = context->pages[q - 1].start;
    bool continues = false;
    for (int32_t c = 0; start.index == index && start.rowSplit && c < start.rowSplit->cellCount; ++c)
      continues = continues || !start.rowSplit->cells[c].fresh || start.rowSplit->cells[c].endsHere;
    if (continues) break;
    page = q;
  }
  const RtfSectionProps& props = document->sections[context->curSection].props;
  // The column whose bottom shows the notes of a part on page q.
  auto columnOf = [&](int32_t q) {
    // 0 stands for no particular column. On the current page it is the column the walk is in; on
    // pages already closed it is taken as 1.
    return ColumnCount(props) > 1 && !context->balancing ? (q == context->pageCount ? context->column : 1) : 0;
  };
  RtfNotes_SetRowNotePage(items[index].row, page, columnOf(page));
  // The notes of the lines a cut took on go with them (the last part first,
  // so that each note moves once).
  const double sep = RtfNotes_SeparatorHeight(document, PageRes(context));
  // Goes back from the current page and stops before the row's first page, which keeps the notes
  // that no later part takes.
  for (int32_t q = context->pageCount; q > page; --q) {
    const RtfLayoutPos& start = context->pages[q - 1].start;
    if (start.index != index || !start.rowSplit) continue;
    const double moved = RtfNotes_PlaceCutRowNotes(items[index].row, start.rowSplit, q, columnOf(q));
    if (!(moved > 0)) continue;
    // The current page keeps its note height in the context until it is closed, while closed pages
    // have it in their own entry. Both the source and the target have to be picked by that rule.
    double& from = page == context->pageCount ? context->footnoteHeight : context->pages[page - 1].footnoteHeight;
    from = from > moved ? from - moved : 0;
    double& to = q == context->pageCount ? context->footnoteHeight : context->pages[q - 1].footnoteHeight;
    to += moved + (to > 0 ? 0 : sep);
  }
  // The row moved whole: the page it left gives back exactly what was reserved, and the page it
  // went to takes the notes, with a separator if it had none.
  if (page != pagesBefore && pagesBefore > 0) {
    double& left = context->pages[pagesBefore - 1].footnoteHeight;
    left = left > need ? left - need : 0;
    if (page == context->pageCount) {
      context->footnoteHeight += noteNeed();
    } else {
      double& room = context->pages[page - 1].footnoteHeight;
      room += notes + (room > 0 ? 0 : sep);
    }
  } else if (page == context->pageCount && context->column != columnBefore) {
    // The row went to another column of the same page. Changing the column cleared footnoteHeight,
    // so the room has to be taken again here.
    context->footnoteHeight += noteNeed();
  }
  return VK_SUCCESS;
}

// A paragraph that moves whole takes the \keepn paragraphs (and rows) before
// it along to the next page when they fit there with it.
bool KeepChainMoves(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                    int32_t index, RtfParaLayout* layout, int* status) {
  *status = VK_SUCCESS;
  const RtfSectionProps& props = document->sections[context->curSection].props;
  // Keep chains are followed only in single-column flow outside balancing. An explicit page break
  // before the paragraph cuts the chain, and an index below 2 would leave no item behind on the
  // page.
  if (context->balancing || ColumnCount(props) > 1 || layout->pageBreakBefore || index < 2) return false;
  const RtfContentItem& before = items[index - 1];
  bool keeps = before.kind == kRtfItemParagraph && before.paragraph && before.paragraph->props.keepNext;
  // A row keeps with the next item if the last paragraph of its first cell has keepNext; the other
  // cells are not asked.
  if (before.kind == kRtfItemRow && before.row && before.row->cellCount > 0 && before.row->cells &&
      before.row->cells[0].itemCount > 0) {
    const RtfContentItem& last = before.row->cells[0].items[before.row->cells[0].itemCount - 1];
    keeps = last.kind == kRtfItemParagraph && last.paragraph && last.paragraph->props.keepNext;
  }
  if (!keeps) return false;
  RtfLayoutPos cutEnd{}, cutStart{};
  const double heightLeft = context->bodyHeight - context->footnoteHeight - context->curY;
  const int cut = RtfPageCalc_SplitParagraph(document, context, layout, &cutEnd, &cutStart, items, heightLeft, count,
                                             index, 0, nullptr);
  if (cut != VK_SUCCESS || !cutStart.hasParaSplit || cutStart.paraSplit.firstLine != 0) {
    if (cut < 0) *status = cut;
    return false;
  }
  RtfLayoutPos end{}, start{};
  double chain = 0;
  const int found = RtfPageCalc_KeepChainBeforeParagraph(context, items, index, &end, &start, &chain);
  // An error also returns true, so the caller must look at `*status` before it uses the new page.
  if (found < 0) {
    *status = found;
    return true;
  }
  if (found != 1) return false;
  *status = MoveOn(document, context, end, start);
  // The caller adds no height of its own after a true result; curY must be complete when this
  // returns.
  context->curY += chain;
  RtfSectionLayout* section = SectionLayout(document, context->curSection);
  if (section) section->contentHeight = context->curY;
  return true;
}

// Undoes the current page back to its start for a second layout with the
// exclusions it holds: the resume index and the height carried onto the
// page. A page over several sections goes back to the one it began in (the
// walk makes the sections begun on it again at their breaks); the columns of
// its column block are released back to the first.
bool RewindPage(RtfDocument* document, RtfLayoutContext* context, int32_t* restart) {
  // Called when an exclusion was placed over text already laid out. It resets position, column and
  // notes to the page's start and tells Paginate at which item to go on; the page entry itself and
  // its exclusions stay.
  const RtfPage& page = context->pages[context->pageCount - 1];
  const int32_t first = page.section;
  RtfSectionLayout* section = SectionLayout(document, first);
  // Refused if the page's start is unknown or the section's part begins after it. The request is
  // dropped then, and the walk goes on with the page as it is.
  if (!section || first > context->curSection || !page.start.valid || page.start.index < 0 ||
      section->partStart > page.start.index) {
    context->relayoutPending = 0;
    context->relayoutAnchor = -1;
    return false;
  }
  if (first != context->curSection) EnterSection(document, context, first);
  context->column = 1;
  // The page may have ended in a section with other margins or columns, so the first section's
  // values are set again.
  const RtfSectionProps& props = document->sections[first].props;
  const double r = PageRes(context) / kPageTwips;
  context->leftMargin = Finite(props.marginLeft * r);
  context->columnWidth = Finite(ColumnWidthTwips(props, 1) * r);
  // Only the start of the first column still holds. The other columns are zeroed and filled again
  // as the walk enters them.
  if (RtfColumnBlock* block = CurrentBlock(document, context)) {
    const RtfLayoutPos keep = block->columns[0].start;
    std::memset(block->columns, 0, sizeof block->columns);
    block->columns[0].start = keep;
    block->columnsUsed = 1;
  }
  section->startY = 0;
  section->explicitColumnBreak = 0;
  int32_t at = page.start.index;
  double y = 0;
  // Finds the resume item. A paragraph cut before this page is not walked again: its carried
  // height becomes y and the walk goes on after it. A break is stepped over, since handling it
  // again would open another page.
  if (context->pageCount > 1) {
    if (page.start.kind == 0 && page.start.hasParaSplit && page.start.paraSplit.firstLine > 0) {
      y = Carried(page.start);
      ++at;
    } else if (page.start.kind == 1 && page.start.rowSplit) {
      // Repeated header rows take their room in any case. A row whose first cell continues from
      // the page before also counts with its rest and is passed over, while a fresh row is laid
      // out again from its beginning.
      y = page.start.rowSplit->headerHeight;
      if (!page.start.rowSplit->cells || !page.start.rowSplit->cells[0].fresh) {
        y += page.start.rowSplit->height;
        ++at;
      }
    } else if (page.start.kind == 2) {
      ++at;
    }
  }
  context->curY = y;
  context->curX = 0;
  // The items walked again add their notes again; keeping the old sum would count them twice.
  context->footnoteHeight = 0;
  context->prevSpaceAfter = 0;
  context->prevFrameParagraph = nullptr;
  context->prevRowBottomBorder = 0;
  if (section) section->contentHeight = y;
  // 0 means no request, 1 a request at the anchor item, 2 that the page is being walked again. The
  // anchor is kept so that Paginate can clear the state there, which stops the same item from
  // asking a second time.
  context->relayoutPending = 2;
  *restart = at;
  return true;
}

// Height of the rows of a table from its first row through `last`.
double TableRowsHeight(const RtfContentItem* items, int32_t first, int32_t last) {
  // Rows `first` to `last`, both included; a range that ends before it starts gives 0.
  double h = 0;
  for (int32_t k = first; k <= last; ++k) h += RtfTables_RowHeight(items[k].row);
  return Finite(h);
}

// A row of a floating (positioned) table takes no height of the flow. At its
// last row the table leaves its exclusion on the page, so that text flows
// around it; a table placed by the paragraph that does not fit below the
// flow moves to the next page; one placed over text already laid out makes
// the page be laid out again once. `restart` is where the walk goes on (-1:
// after this row).
int PlaceFloatingRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                     int32_t index, int32_t first, int32_t* restart) {
  *restart = -1;
  RtfTableRow* row = items[index].row;
  // Earlier rows return here and leave no trace in the flow. The height of the table is known only
  // at its last row.
  if (!row || !RtfTables_IsLastRow(items, count, index)) return VK_SUCCESS;
  const RtfTableRow* head = items[first].row;
  const auto* fl = head ? static_cast<const RtfRowLayout*>(head->layout) : nullptr;
  const auto* rl = static_cast<const RtfRowLayout*>(row->layout);
  if (!fl || !rl || !fl->positioned) return VK_SUCCESS;
  const RtfRowProps& p = head->rowProps;
  const double height = TableRowsHeight(items, first, index);
  const RtfPage& page = context->pages[context->pageCount - 1];
  // A page that begins at or after the table's first row gives the table as much room as it can
  // get, so moving it or walking the page again is ruled out.
  const bool startsPage = page.start.index >= first;
  if (p.vRef == 1 && fl->positionY + height > context->bodyHeight - context->footnoteHeight && !startsPage &&
      first > 0 && !context->balancing && !context->inColumnMode) {
    RtfLayoutPos end{}, start{};
    RtfPageCalc_BreakPositions(items, first, &end, &start);
    // The break helper marks positions as breaks, but this page starts with a table row.
    start.kind = 1;
    const int status = MoveOn(document, context, end, start);
    if (status != VK_SUCCESS) return status;
    *restart = first;
    return VK_SUCCESS;
  }
  const double r = PageRes(context) / kPageTwips;
  const double distLeft = p.textDistLeft * r, distRight = p.textDistRight * r;
  const double distTop = p.textDistTop * r, distBottom = p.textDistBottom * r;
  RtfWrapRect rect{};
  rect.active = 1;
  // The exclusion is the table grown by its text distances. At a left edge of 100, a width of 200
  // and 10 on each side, it starts at 90 and is 220 wide.
  rect.left = Finite(fl->positionX + rl->rowX + rl->alignOffset - distLeft);
  rect.width = Finite(rl->width + distLeft + distRight);
  rect.top = Finite(fl->positionY - distTop);
  rect.height = Finite(height + distTop + distBottom);
  rect.anchorIndex = first;
  // An exclusion without area is not recorded; the negated tests also catch NaN.
  if (!(rect.width > 0) || !(rect.height > 0)) return VK_SUCCESS;
  const int status = RtfDrawing_AddWrapRect(context, rect);
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  const RtfSectionProps& props = document->sections[context->curSection].props;
  // Text has already been placed below the table's top, with half a pixel of tolerance. In a
  // multi-column section the exclusion must also reach the current column's left edge or lie left
  // of it. The test for 0 allows one rewind at a time.
  if (fl->positionY + 0.5 < context->curY && !startsPage && !context->balancing &&
      (ColumnCount(props) == 1 || rect.left <= context->curX) && context->relayoutPending == 0) {
    context->relayoutPending = 1;
    context->relayoutAnchor = index;
    int32_t at = index;
    // If the rewind is refused, *restart keeps its -1 and the walk goes on after this row.
    if (RewindPage(document, context, &at)) *restart = at;
  }
  return VK_SUCCESS;
}

// The offset of a \keep paragraph right after a floating table placed at
// the top of the paragraph: its first line starts below the table.
double OffsetAfterFloatingTable(const RtfLayoutContext* context, const RtfContentItem* items, int32_t index) {
  // Applies when the item directly before is a row of a positioned table that is set relative to
  // the paragraph with vAlign 0. The result becomes the paragraph's wrapOffset.
  if (index < 1 || items[index - 1].kind != kRtfItemRow || !items[index - 1].row) return 0;
  const RtfParagraph* paragraph = items[index].paragraph;
  if (!paragraph || !paragraph->props.keep) return 0;
  const int32_t first = RtfTables_FirstRowIndex(items, index - 1);
  const RtfTableRow* head = items[first].row;
  const auto* fl = head ? static_cast<const RtfRowLayout*>(head->layout) : nullptr;
  if (!fl || !fl->positioned || head->rowProps.vRef != 1 || head->rowProps.vAlign != 0) return 0;
  // With the table at 100, 80 high, and the flow at 120, the paragraph starts 60 lower. A table
  // that ends above the flow position gives 0.
  const double offset = fl->positionY + TableRowsHeight(items, first, index - 1) - context->curY;
  return offset > 0 ? Finite(offset) : 0;
}
}  // namespace

// Frees the column blocks with the layout that owns them. The pointer is set to null, so a second
// call does nothing, and both Paginate and NewSectionLayout may call it freely.
void RtfSectionLayout_Free(RtfSection* section) {
  auto* layout = static_cast<RtfSectionLayout*>(section->layout);
  if (!layout) return;
  RtfMem_Free(layout->blocks, __LINE__);
  RtfMem_Free(layout, __LINE__);
  section->layout = nullptr;
}

void RtfPageCalc_FreePages(RtfLayoutContext* context) {
  if (!context) return;
  // Runs over the capacity and not just the count, which relies on GrowPages zeroing new entries.
  for (int32_t p = 0; context->pages && p < context->pageCapacity; ++p) RtfMem_Free(context->pages[p].wrapRects, __LINE__);
  RtfMem_Free(context->pages, __LINE__);
  context->pages = nullptr;
  context->pageCount = context->pageCapacity = 0;
  RtfMem_Free(context->placedNotes, __LINE__);
  context->placedNotes = nullptr;
  context->placedNoteCount = context->placedNoteCapacity = 0;
  // Positions in the pages point at row splits that the context holds, so the splits go together
  // with the pages.
  RtfPageCalc_FreeRowSplits(context);
}

// Converts one section's page geometry. Paginate calls it for the first section and for each
// section that opens a new page; a section that continues on the same page leaves these values
// alone.
void RtfPageCalc_MarginsToPixels(RtfLayoutContext* context, const RtfSectionProps* geometry) {
  const double r = PageRes(context) / kPageTwips;
  context->pageWidth = Finite(geometry->pageWidth * r);
  context->pageHeight = Finite(geometry->pageHeight * r);
  context->marginLeft = Finite(geometry->marginLeft * r);
  context->marginRight = Finite(geometry->marginRight * r);
  context->marginTop = Finite(geometry->marginTop * r);
  context->marginBottom = Finite(geometry->marginBottom * r);
}

// Expects context->pageCount to be the number of the page being measured and context->column to be
// set. The header heights must have been measured before, since they push the body down.
void RtfPageCalc_SetBodyArea(RtfLayoutContext* context, const RtfSection* section) {
  const RtfSectionProps& props = section->props;
  const double r = PageRes(context) / kPageTwips;
  const double top = props.marginTop * r, bottom = props.marginBottom * r;
  context->pageHeight = Finite(props.pageHeight * r);
  context->pageWidth = Finite(props.pageWidth * r);
  context->headerBottom = props.headerY * r;
  context->footerExtent = props.footerY * r;
  double bodyTop = top;
  if (section->hasHeaderOrFooter) {
    const int32_t n = context->pageCount;
    const RtfHeaderFooter* header = nullptr;
    const RtfHeaderFooter* footer = nullptr;
    auto slot = [&](int i) { return section->slots[i].record; };
    // \titlepg is the section's own first page, not the document's.
    const auto* sectionLayout = static_cast<const RtfSectionLayout*>(section->layout);
    const int32_t firstPage = sectionLayout ? sectionLayout->firstPage : 1;
    // A title page without a first-page header gets no header at all; the search does not fall
    // back to the other slots.
    if (props.titlePage && n == firstPage) {
      header = slot(kRtfHeaderFirst);
      // Even pages use the left pair only when both its header and its footer exist. With one of
      // them missing, they get the same ones as odd pages.
      footer = slot(kRtfFooterFirst);
    } else if (context->facingPages && n % 2 == 0 && slot(kRtfHeaderLeft) && slot(kRtfFooterLeft)) {
      header = slot(kRtfHeaderLeft);
      footer = slot(kRtfFooterLeft);
    } else {
      header = slot(kRtfHeaderRight) ? slot(kRtfHeaderRight) : slot(kRtfHeader);
      footer = slot(kRtfFooterRight) ? slot(kRtfFooterRight) : slot(kRtfFooter);
    }
    const double headerHeight = header ? Finite(header->height) : 0;
    const double footerHeight = footer ? Finite(footer->height) : 0;
    if (header) context->headerBottom = props.headerY * r + headerHeight;
    if (footer) context->footerExtent = props.footerY * r + footerHeight;
    // The body never starts above the margin, but a tall header pushes it down: with a margin of
    // 150, a header at 75 and a height of 100, it starts at 175. The footer works the same way
    // from below.
    if (context->headerBottom < top) context->headerBottom = top;
    if (context->footerExtent < bottom) context->footerExtent = bottom;
    if (!footer || footerHeight == 0) context->footerExtent = bottom;
    context->headerY = props.headerY * r;
    // A footer that fits in the bottom margin stands at its own distance from the page edge: with
    // a page of 1650, a footer distance of 75 and a height of 40, it starts at 1535. A taller one
    // starts where the body ends.
    const double footerSum = props.footerY * r + footerHeight;
    context->footerTop = footerSum < context->footerExtent ? context->pageHeight - footerSum
                                                           : context->pageHeight - context->footerExtent;
    if (section->hasHeader) {
      bodyTop = context->headerBottom;
    } else {
      context->headerBottom = top;
    }
  } else {
    context->headerBottom = top;
    context->footerExtent = bottom;
    context->headerY = props.headerY * r;
    context->footerTop = context->pageHeight - bottom;
  }
  context->columnWidth = Finite(ColumnWidthTwips(props, context->column) * r);
  context->leftMargin = Finite(props.marginLeft * r);
  context->bodyTop = Finite(bodyTop);
  double body = context->pageHeight - (context->footerExtent + context->bodyTop);
  // Margins, header or footer that fill the page leave half an inch.
  if (!(body >= kRtfMinBodyHeight)) body = kRtfMinBodyHeight;
  context->bodyHeight = body;
}

void RtfPageCalc_BreakPositions(RtfContentItem* items, int32_t index, RtfLayoutPos* end, RtfLayoutPos* next) {
  *end = RtfLayoutPos{};
  *next = RtfLayoutPos{};
  // The end is the whole item before `index`. For index 0 there is none, so the end has index -1
  // and stays not valid.
  if (index > 0) {
    end->kind = PosKind(items[index - 1]);
    end->item = &items[index - 1];
    end->index = index - 1;
    end->valid = 1;
  } else {
    end->index = -1;
  }
  // The kind is 2 whatever the item is. Callers that start at a row or another item overwrite it.
  next->kind = 2;
  next->item = &items[index];
  next->index = index;
  next->valid = 1;
}

int RtfPageCalc_AddParaPiecePages(RtfDocument* document, RtfLayoutContext* context,
                                  const RtfParaPieceList* pieces, RtfContentItem* items, int32_t index) {
  // Piece 0 stands on the page the caller has already opened, so three pieces open two more pages.
  // Each round closes the current page at the piece before and starts the next with its own; the
  // page of the last piece stays open.
  for (int32_t p = 1; p < pieces->count; ++p) {
    if (context->pageCount + 1 > kRtfMaxPages) return VK_ERR_FORMAT;
    RtfPage& closing = context->pages[context->pageCount - 1];
    closing.end = RtfLayoutPos{0, &items[index], index, 1, pieces->pieces[p - 1], 1, 0, 0};
    RtfLayoutPos start{0, &items[index], index, 1, pieces->pieces[p], 1, 0, 0};
    const int status = OpenPage(document, context, start);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int RtfPageCalc_StartNewPage(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                             int32_t count, int32_t index, double previousBodyHeight) {
  // Opens the next page for the item at `index`, cutting it if it is a paragraph. PrepareNextPage
  // must have run: bodyHeight already describes the new page, while footnoteHeight and curY still
  // describe the old one. Room is made before `closing` is taken because the page array may move.
  int status = GrowPages(context);
  if (status != VK_SUCCESS) return status;
  context->buildingPage = 1;
  RtfSectionLayout* section = SectionLayout(document, context->curSection);
  // The room left on the old page needs the old body height: 1350 with 50 of notes and a position
  // of 1200 leaves 100.
  const double heightLeft = previousBodyHeight - context->footnoteHeight - context->curY;
  RtfPage& closing = context->pages[context->pageCount - 1];
  RtfLayoutPos end{}, start{};
  RtfParaPieceList pieces{};
  // A paragraph that covers several pages is cut by the new page's body height from its second
  // piece on.
  pieces.heightPerPage = context->bodyHeight;
  status = CutItem(document, context, items, count, index, heightLeft, &end, &start, &pieces);
  // Covers errors and status 2 alike. Nothing of the old page has been changed yet, so the caller
  // can still leave the item on it.
  if (status != VK_SUCCESS) {
    RtfMem_Free(pieces.pieces, __LINE__);
    context->buildingPage = 0;
    return status;
  }
  if (CurrentBlock(document, context)) {
    CloseColumn(document, context, end);
    closing.footnoteHeight = 0;
  } else {
    closing.footnoteHeight = context->footnoteHeight;
  }
  context->footnoteHeight = 0;
  closing.end = end;
  // Comes before OpenPage, since the new column block copies startY. At a break, partStart is the
  // index of the break itself, which the balancing code in Paginate takes into account.
  if (section) {
    section->startY = 0;
    section->partStart = index;
  }
  // A paragraph that moves whole was measured beside the closing page's
  // exclusions and registered its own there: it leaves them and is
  // measured again at the top of its new page.
  RtfParagraph* moving = items[index].kind == kRtfItemParagraph ? items[index].paragraph : nullptr;
  auto* movingLayout = moving ? static_cast<RtfParaLayout*>(moving->layout) : nullptr;
  const bool remeasure = movingLayout && !movingLayout->isFramed && start.kind == 0 && start.hasParaSplit &&
                         start.paraSplit.firstLine == 0 && pieces.count <= 1 && closing.wrapRectCount > 0;
  if (remeasure) status = RtfPageCalc_ResetPageObjects(context, movingLayout, 1);
  if (status == VK_SUCCESS) status = OpenPage(document, context, start);
  if (status == VK_SUCCESS && remeasure) {
    // The paragraph must be measured at the position it will take, as its lines depend on the
    // exclusions around it.
    context->curY = 0;
    context->curX = 0;
    context->wrapOffset = 0;
    context->curItem = index;
    status = RtfPageCalc_MeasureParagraph(document, context, moving, context->columnWidth);
    // Measuring may have put another layout in place, so the pointer is read again before use.
    movingLayout = static_cast<RtfParaLayout*>(moving->layout);
    if (status == VK_SUCCESS && movingLayout) {
      // The new height goes both into the local start, which sets curY below, and into the copy
      // that OpenPage already stored in the page.
      start.paraSplit.usedHeight = movingLayout->textHeight + movingLayout->spaceAfter;
      context->pages[context->pageCount - 1].start.paraSplit.usedHeight = start.paraSplit.usedHeight;
    }
  }
  if (status == VK_SUCCESS && pieces.count > 1) status = RtfPageCalc_AddParaPiecePages(document, context, &pieces, items, index);
  // Copied by value, because the piece list is freed on the next line and curY still needs the
  // last piece.
  const RtfParaSplit last = pieces.count > 0 ? pieces.pieces[pieces.count - 1] : start.paraSplit;
  RtfMem_Free(pieces.pieces, __LINE__);
  if (status != VK_SUCCESS) return status;
  context->curY = pieces.count > 1 ? last.usedHeight + last.restHeight : Carried(start);
  if (section) section->contentHeight = context->curY;
  context->curX = 0;
  context->buildingPage = 0;
  context->relayoutStop = -1;
  context->relayoutPending = 0;
  context->relayoutAnchor = -1;
  // A paragraph that moved whole and is taller than its new page is cut
  // again at once, its keep and widow rules no longer holding it.
  if (start.kind == 0 && start.hasParaSplit && start.paraSplit.firstLine == 0 && pieces.count <= 1 &&
      !start.paraSplit.firstLineOverflow && context->curY > context->bodyHeight && !context->forceSplit) {
    // The flag makes the second call cut where the rules would refuse, and since the condition
    // above asks for it to be unset, this goes one level deep. Position 0 and the current body
    // height offer the whole page to that cut.
    context->forceSplit = 1;
    context->curY = 0;
    // The page now starts with the paragraph from its beginning and not with a moved remainder.
    context->pages[context->pageCount - 1].start.hasParaSplit = 0;
    status = RtfPageCalc_StartNewPage(document, context, items, count, index, context->bodyHeight);
  }
  context->forceSplit = 0;
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(document->statusRecord);
}

// Ends the current column at the item and goes on in the next one on the same page. The caller
// checks that the section has another column. On status 2 the column is left open and unchanged.
int RtfPageCalc_NextColumn(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                           int32_t count, int32_t index) {
  if (context->column + 1 > kRtfMaxColumns) return VK_ERR_FORMAT;
  const RtfSectionProps& props = document->sections[context->curSection].props;
  RtfSectionLayout* section = SectionLayout(document, context->curSection);
  const double heightLeft = context->bodyHeight - context->footnoteHeight - context->curY;
  RtfLayoutPos end{}, start{};
  // Set just around the cut so that the splitter knows it fills a column. No piece list is passed,
  // so a paragraph goes on one column at a time.
  context->inColumnMode = 1;
  int status = CutItem(document, context, items, count, index, heightLeft, &end, &start, nullptr);
  context->inColumnMode = 0;
  if (status != VK_SUCCESS) return status;  // 2: the item stays in this column
  CloseColumn(document, context, end);
  context->footnoteHeight = 0;
  const int32_t left = context->column;
  ++context->column;
  const double r = PageRes(context) / kPageTwips;
  // The new column begins level with the section's start on this page, and the carried lines come
  // on top of that.
  const double startY = section ? section->startY : 0;
  start.startY = startY;
  if (RtfColumnBlock* block = CurrentBlock(document, context)) {
    block->columns[context->column - 1].start = start;
    block->columnsUsed = context->column;
  }
  const double width = Finite(ColumnWidthTwips(props, context->column) * r);
  // A cut paragraph continues at the new column's width.
  if (start.kind == 0 && start.hasParaSplit && start.paraSplit.firstLine > 0 && items[index].paragraph) {
    auto* layout = static_cast<RtfParaLayout*>(items[index].paragraph->layout);
    // Columns may differ in width, so the lines not yet shown are broken again for the new one,
    // while those already placed keep theirs. The carried height is then the sum of the new lines
    // and the space after.
    if (layout && std::fabs(width - layout->width) > 0.01) {
      const int32_t shown = start.paraSplit.firstLine;
      status = RtfPageCalc_MeasureParagraphPart(document, context, items[index].paragraph, shown, layout->width, width);
      if (status != VK_SUCCESS) return status;
      layout = static_cast<RtfParaLayout*>(items[index].paragraph->layout);
      start.paraSplit.usedHeight = RtfParaLayout_LinesHeight(layout, shown, -1) + layout->spaceAfter;
    }
  }
  context->columnWidth = width;
  context->curY = startY + Carried(start);
  context->curX += Finite((ColumnSpaceTwips(props, left) + ColumnWidthTwips(props, left)) * r);
  if (section && start.kind == 0) section->contentHeight += 0;
  return VK_SUCCESS;
}

// Estimates the height at which the section's part on this page fills its columns evenly. It walks
// the lines and adds them up greedily against the average: c is the height of the column being
// filled, m its number of lines, k the times the average was reached. Table rows are not counted
// as lines.
double RtfPageCalc_BalancedColumnHeight(RtfLayoutContext* context, RtfContentItem* items, int32_t end,
                                        const RtfSection* sectionRecord) {
  const auto* section = static_cast<const RtfSectionLayout*>(sectionRecord->layout);
  const int32_t n = ColumnCount(sectionRecord->props);
  if (!section || n <= 0) return 0;
  // Two columns and five lines of 20 give 50. The third line would reach 60; the gap of 10 is not
  // more than half a line, so the result goes to 40.1 and then, being below 50, to 60.2. Three
  // lines stand left and two right.
  const double t = section->contentHeight / n;
  double c = 0, result = 0;
  int32_t k = 0, m = 0;
  const int32_t first = section->partStart;
  const RtfPage* page = context->pageCount > 0 ? &context->pages[context->pageCount - 1] : nullptr;
  for (int32_t i = first; i < end; ++i) {
    const RtfContentItem& item = items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph || !item.paragraph->layout) continue;
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    int32_t skip = 0;
    // Lines of a paragraph that stand on an earlier page do not take part.
    if (page && page->start.index == i && page->start.hasParaSplit) skip = page->start.paraSplit.firstLine;
    int32_t li = 0;
    for (const RtfLine* line = layout->firstLine; line; line = line->next, ++li) {
      if (li < skip) continue;
      const double f = line->height + line->verticalGap;
      const double g = c + f;
      // An empty column takes any line, however tall. Once k reaches the column count, further
      // lines are only added up and no longer raise the result.
      if (m == 0 || k >= n || g < t) {
        ++m;
        c = g;
        continue;
      }
      ++k;
      if (result < g) {
        // More than half the line fits below the average, so it still goes into this column. With
        // an average of 55, c at 40 and a line of 20, the gap of 15 beats 10 and the result is
        // 60.1.
        if (t - c > f / 2) {
          result = g + 0.1;
          c = 0;
          m = 0;
        } else {
          result = c + 0.1;
          if (t > result) {
            result = result + f + 0.1;
            c = 0;
            m = 0;
          } else {
            // The column without this line already reaches the average, so the line opens the next
            // column.
            c = f;
            m = 1;
          }
        }
      } else {
        c = g;
        ++m;
      }
    }
  }
  return Finite(result);
}

// Walks the items once, measuring and placing each, and sets the loop index back when a page or a
// section part must be laid out again. Success leaves at least one page, even for an empty body.
// Status 2 from the helpers means that an item stayed where it was.
int RtfPageCalc_Paginate(RtfDocument* document) {
  if (!document || !document->layout || !document->body || !document->sections || document->sectionCount <= 0)
    return VK_ERR_INVALID_PARAMETER;
  RtfLayoutContext* context = document->layout;
  // Results of an earlier run go first, so the function may be called again on the same document.
  RtfPageCalc_FreePages(context);
  for (int32_t s = 0; s < document->sectionCount; ++s) RtfSectionLayout_Free(&document->sections[s]);
  context->normalFontSize = NormalFontSize(document);
  context->layoutResolution = 150.0;
  context->curY = context->curX = 0;
  context->fieldMark = -1;
  context->relayoutAnchor = -1;
  context->relayoutStop = -1;
  context->relayoutPending = 0;
  context->noteMode = 0;
  context->balancing = 0;
  context->forceSplit = 0;
  context->footnoteHeight = 0;
  context->prevSpaceAfter = 0;
  context->prevStyle = context->nextStyle = -1;
  context->prevFrameParagraph = nullptr;
  context->prevFrameStack = 0;
  context->pendingTabKind = context->pendingPtabKind = context->pendingTabEntry = -1;
  context->facingPages = document->settings.facingPages;
  context->noLineHeightAdjustInTable = document->settings.noTableRowHeightAdjust;
  RtfContentItem* items = document->body->items;
  const int32_t count = document->body->itemCount;
  int32_t collectedTo = 0;  // items before it had their endnotes placed at their section's end
  EnterSection(document, context, 0);
  context->footnoteCounter = document->sections[0].props.notes.footnoteStart;
  // The layout has to exist before the body area is set, which reads firstPage from it, and before
  // the first page opens, which puts its column block there.
  int status = NewSectionLayout(document, 0, 0, 0, 1);
  if (status != VK_SUCCESS) return status;
  RtfPageCalc_MarginsToPixels(context, &document->sections[0].props);
  // Page 1 is counted only while its header, footer and body are measured. The count returns to 0
  // because OpenPage raises it itself.
  context->pageCount = 1;
  status = RtfSection_MeasureHeaderFooter(document, context, &document->sections[0]);
  if (status != VK_SUCCESS) return status;
  RtfPageCalc_SetBodyArea(context, &document->sections[0]);
  context->pageCount = 0;
  RtfLayoutPos first{};
  if (count > 0) first = RtfLayoutPos{PosKind(items[0]), &items[0], 0, 0, {}, 1, 0, 0};
  status = OpenPage(document, context, first);
  if (status != VK_SUCCESS) return status;

  for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
    context->curItem = i;
    context->wrapOffset = 0;
    RtfContentItem& item = items[i];
    // Read anew in each round, since a break or a rewind may have changed the current section.
    RtfSectionLayout* section = SectionLayout(document, context->curSection);
    const RtfSectionProps& props = document->sections[context->curSection].props;
    if (item.kind == kRtfItemBreak) {
      // A break without a kind is treated as a page break.
      const int32_t kind = item.breakKind ? *item.breakKind : kRtfBreakPage;
      context->prevSpaceAfter = 0;
      if (kind == kRtfBreakPage) {
        const double previous = context->bodyHeight;
        status = PrepareNextPage(document, context);
        if (status == VK_SUCCESS) status = RtfPageCalc_StartNewPage(document, context, items, count, i, previous);
      } else if (kind == kRtfBreakColumn) {
        if (ColumnCount(props) > 1 && context->column < ColumnCount(props)) {
          status = RtfPageCalc_NextColumn(document, context, items, count, i);
          // Columns the author has broken by hand are not balanced; the flag is tested at the
          // break that ends the section.
          if (section) section->explicitColumnBreak = 1;
        } else if (ColumnCount(props) > 1 && !context->balancing) {
          // A break in the last column starts the next page, as in
          // LibreOffice.
          const double previous = context->bodyHeight;
          status = PrepareNextPage(document, context);
          if (status == VK_SUCCESS) status = RtfPageCalc_StartNewPage(document, context, items, count, i, previous);
          if (section) section->explicitColumnBreak = 1;
        }
      } else {
        if (section) section->lastItem = i - 1;
        const int32_t next = context->curSection + 1;
        // Without a further section the break changes nothing and is passed over.
        if (next >= document->sectionCount) continue;
        // A last break followed by nothing but one empty paragraph opens no page.
        if (i + 1 >= count ||
            (i + 2 == count && items[i + 1].kind == kRtfItemParagraph && items[i + 1].paragraph &&
             items[i + 1].paragraph->runCount == 0)) {
          break;
        }
        const int32_t breakKind = document->sections[next].props.breakKind;
        // A section's own endnotes close it; the next one then starts on a
        // page of its own (after balancing, which comes back here).
        bool notesPlaced = false;
        // If this section is about to be balanced, its endnotes wait: the walk comes back to this
        // break with balancing set and then places them.
        if (!((breakKind == 0 || breakKind == 1) && ColumnCount(props) > 1 && section &&
              !section->explicitColumnBreak && !context->balancing)) {
          status = PlaceSectionEndnotes(document, context, items, i, &notesPlaced);
          if (status != VK_SUCCESS) break;
          // The final endnote pass skips collecting sections before this item, so their notes do
          // not appear twice.
          if (notesPlaced) collectedTo = i;
        }
        // Kinds 0 and 1 go on within the current page. After endnotes of its own the page is
        // taken, so the next section is sent to a new one.
        if ((breakKind == 0 || breakKind == 1) && !notesPlaced) {
          if (ColumnCount(props) > 1 && section && !section->explicitColumnBreak && !context->balancing) {
            // Lay the section's part on this page out again in balanced columns.
            context->balancing = 1;
            context->column = 1;
            context->curY = section->startY;
            context->columnWidth = Finite(ColumnWidthTwips(props, 1) * PageRes(context) / kPageTwips);
            // Uses contentHeight and startY as the first pass left them, so it must run before
            // contentHeight is cleared below.
            const double h = RtfPageCalc_BalancedColumnHeight(context, items, i, &document->sections[context->curSection]);
            section->balancedHeight = h;
            context->curX = 0;
            context->balancedBodyHeight = context->bodyHeight;
            // The shortened body makes the ordinary fit tests push items into the next column at
            // the balanced height. The full height is saved in balancedBodyHeight and returns when
            // the section ends.
            context->bodyHeight = section->startY + h;
            if (RtfColumnBlock* block = CurrentBlock(document, context)) {
              const RtfLayoutPos keep = block->columns[0].start;
              std::memset(block->columns, 0, sizeof block->columns);
              block->columns[0].start = keep;
              block->columnsUsed = 1;
            }
            section->contentHeight = 0;
            int32_t restart = section->partStart;
            const RtfPage& page = context->pages[context->pageCount - 1];
            // The rest of a paragraph begun on an earlier page is not measured again; it takes its
            // carried height, and the walk starts after it.
            if (page.start.index == restart && page.start.hasParaSplit && restart < i) {
              context->curY += Carried(page.start);
              ++restart;
            }
            // A section that began with a new page starts its part at the
            // break that opened it: walking that again would leave the section.
            if (restart < i && items[restart].kind == kRtfItemBreak) ++restart;
            context->prevSpaceAfter = 0;
            // The loop adds 1, so the next item is `restart`.
            i = restart - 1;
            continue;
          }
          // The next section starts below the last item or, after balancing, below the tallest
          // column: a start of 200 and a balanced height of 60.2 give 260.2.
          double startY = context->curY;
          if (context->balancing && section) {
            startY = section->startY + section->balancedHeight;
            context->bodyHeight = context->balancedBodyHeight;
            context->balancing = 0;
          }
          const RtfSectionProps& before = document->sections[context->curSection].props;
          const int32_t pageWidth = before.pageWidth;
          // Section, layout and column block are made in this order, as each step reads what the
          // one before it set.
          EnterSection(document, context, next);
          status = NewSectionLayout(document, next, i + 1, startY, context->pageCount);
          if (status != VK_SUCCESS) break;
          context->curY = startY;
          context->curX = 0;
          const double r = PageRes(context) / kPageTwips;
          const RtfSectionProps& now = document->sections[next].props;
          context->leftMargin = Finite(now.marginLeft * r);
          context->columnWidth = Finite(ColumnWidthTwips(now, 1) * r);
          (void)pageWidth;
          int32_t block = -1;
          // A page can hold a block for each of its sections, and this one begins at the section's
          // own startY.
          status = AddColumnBlock(document, context, &block);
          if (status != VK_SUCCESS) break;
          if (RtfColumnBlock* b = CurrentBlock(document, context)) {
            if (i + 1 < count) b->columns[0].start = RtfLayoutPos{PosKind(items[i + 1]), &items[i + 1], i + 1, 0, {}, 1, startY, 0};
          }
        } else {
          const double previous = context->bodyHeight;
          context->balancing = 0;
          EnterSection(document, context, next);
          // The first page is counted one ahead, since it is not open yet. PrepareNextPage needs
          // that number to give the section its title page header.
          status = NewSectionLayout(document, next, i + 1, 0, context->pageCount + 1);
          if (status != VK_SUCCESS) break;
          RtfPageCalc_MarginsToPixels(context, &document->sections[next].props);
          status = PrepareNextPage(document, context);
          if (status == VK_SUCCESS) status = RtfPageCalc_StartNewPage(document, context, items, count, i, previous);
        }
        if (document->sections[context->curSection].props.notes.footnoteRestart)
          context->footnoteCounter = document->sections[context->curSection].props.notes.footnoteStart;
      }
      continue;
    }
    if (item.kind == kRtfItemRow) {
      context->prevSpaceAfter = 0;
      if (!item.row) continue;
      // Column widths are worked out once for the whole table, at its first row, and its later
      // rows reuse them until the last row frees them.
      if (i == RtfTables_FirstRowIndex(items, i)) {
        context->prevRowBottomBorder = 0;
        status = RtfPageCalc_AutofitWidths(document, context, items, i, count);
        if (status != VK_SUCCESS) break;
      }
      status = RtfTables_LayoutRow(document, context, items, i, count, item.row, context->columnWidth);
      if (status != VK_SUCCESS) break;
      if (item.row->lastRow) {
        RtfMem_Free(context->autofitWidths, __LINE__);
        context->autofitWidths = nullptr;
        context->autofitCount = 0;
      }
      const int32_t first = RtfTables_FirstRowIndex(items, i);
      if (items[first].row && items[first].row->rowProps.positioned) {
        int32_t restart = -1;
        status = PlaceFloatingRow(document, context, items, count, i, first, &restart);
        if (status != VK_SUCCESS) break;
        if (restart >= 0) i = restart - 1;
        // Back at the table that made the page be laid out again.
        else if (context->relayoutPending == 2 && context->relayoutAnchor == i) {
          context->relayoutPending = 0;
          context->relayoutAnchor = -1;
        }
        context->prevSpaceAfter = 0;
        context->prevStyle = -1;
        continue;
      }
      // Balancing divides this sum by the number of columns, so rows add to it as paragraphs do.
      if (section) section->contentHeight += RtfTables_RowHeight(item.row);
      status = PlaceRowWithNotes(document, context, items, count, i);
      context->prevSpaceAfter = 0;
      context->prevStyle = -1;
      continue;
    }
    RtfParagraph* paragraph = item.paragraph;
    if (!paragraph) continue;
    // Back at the frame that made the page be laid out again: it keeps its
    // layout.
    if (context->relayoutPending == 2 && context->relayoutAnchor == i && paragraph->layout &&
        static_cast<const RtfParaLayout*>(paragraph->layout)->isFramed) {
      context->relayoutPending = 0;
      context->relayoutAnchor = -1;
      context->prevFrameParagraph = paragraph;
      context->prevFrameStack = static_cast<const RtfParaLayout*>(paragraph->layout)->frame
                                    ? static_cast<const RtfParaLayout*>(paragraph->layout)->frame->stackOffset
                                    : 0;
      continue;
    }
    context->nextIsList = i + 1 < count && IsList(items[i + 1]);
    context->nextStyle = i + 1 < count && items[i + 1].kind == kRtfItemParagraph && items[i + 1].paragraph
                             ? items[i + 1].paragraph->props.style
                             : -1;
    context->prevIsList = i > 0 && IsList(items[i - 1]);
    // Set before measuring, which can then take the shifted first line into account.
    context->wrapOffset = OffsetAfterFloatingTable(context, items, i);
    status = RtfPageCalc_MeasureParagraph(document, context, paragraph, context->columnWidth);
    if (status != VK_SUCCESS) break;
    auto* layout = static_cast<RtfParaLayout*>(paragraph->layout);
    if (!layout) continue;
    // A frame stands where it is placed and takes no height of the flow.
    if (layout->isFramed) {
      if (context->relayoutPending == 1 && context->relayoutAnchor == i) {
        int32_t restart = i;
        if (RewindPage(document, context, &restart)) i = restart - 1;
      }
      continue;
    }
    // A drawing object over text already placed: the page again, once; the
    // second time its paragraph is laid out like any other.
    if (context->relayoutPending == 1 && context->relayoutAnchor == i) {
      int32_t restart = i;
      if (RewindPage(document, context, &restart)) {
        i = restart - 1;
        continue;
      }
    } else if (context->relayoutPending == 2 && context->relayoutAnchor == i) {
      context->relayoutPending = 0;
      context->relayoutAnchor = -1;
    }
    double notes = 0;
    status = RtfNotes_MeasureFootnotes(document, context, paragraph, &notes);
    if (status != VK_SUCCESS) break;
    // The notes and, for a page's first, the separator; a note taller than
    // half the body counts as half of it, so that text still has room.
    auto noteNeed = [&]() {
      // The negated test also turns a NaN into no need at all.
      if (!(notes > 0)) return 0.0;
      double need = notes + (context->footnoteHeight > 0 ? 0 : RtfNotes_SeparatorHeight(document, PageRes(context)));
      if (need > context->bodyHeight / 2) need = context->bodyHeight / 2;
      return need;
    };
    const double need = noteNeed();
    // "\par\sect" leaves an empty paragraph before the break that takes no
    // room in LibreOffice: the section starts under the text before it.
    const bool sectionMark = i > 0 && i + 1 < count && items[i - 1].kind == kRtfItemParagraph &&
                             items[i + 1].kind == kRtfItemBreak && items[i + 1].breakKind &&
                             *items[i + 1].breakKind == kRtfBreakSection && layout->isEmpty && paragraph->runCount == 0;
    const double full = sectionMark ? 0.0 : Finite(FullHeight(layout));
    if (section && !layout->isFramed) section->contentHeight += full;
    const RtfPage& page = context->pages[context->pageCount - 1];
    // Three ways to be first: the page starts with the item, with the break before it, or with a
    // page break followed by an empty paragraph. Without this test a paragraph with
    // pageBreakBefore would open a second page straight after the first.
    const bool firstOnPage =
        page.start.index == i || (i > 0 && items[i - 1].kind == kRtfItemBreak && page.start.index == i - 1) ||
        (i > 1 && items[i - 2].kind == kRtfItemBreak && items[i - 2].breakKind && *items[i - 2].breakKind == kRtfBreakPage &&
         items[i - 1].kind == kRtfItemParagraph && items[i - 1].paragraph && items[i - 1].paragraph->runCount == 0 &&
         page.start.index == i - 2);
    // The last line's multiple-spacing room may hang past the page end.
    const double hang = layout->lastLine && layout->lastLine->multipleExtra > 0 ? layout->lastLine->multipleExtra : 0;
    // spaceAfter is left out, so it may pass the end of the body. With a body of 900, a position
    // of 800, heights of 10 and 70 and notes of 30, 880 exceeds 870 and the paragraph does not
    // fit. At the top its own notes do not count against it.
    const bool tooTall = context->curY + layout->spaceBefore + layout->textHeight - hang >
                         context->bodyHeight - context->footnoteHeight - (context->curY > 0 ? need : 0);
    // An empty paragraph does not open a page for lack of room; it moves only for an explicit page
    // break before it.
    const bool noFit = (tooTall && paragraph->runCount > 0) || (layout->pageBreakBefore && !firstOnPage);
    const int32_t pageAtStart = context->pageCount, columnAtStart = context->column;
    if (noFit) {
      // A single line taller than the body, at the top of the page, cannot be cut and would fit no
      // better on a new page, so it stays and overflows.
      if (!context->balancing && !(ColumnCount(props) > 1 && context->column < ColumnCount(props)) &&
          layout->lineCount == 1 && context->curY == 0 && layout->textHeight > context->bodyHeight &&
          !layout->pageBreakBefore) {
        context->curY += full;
      } else if (KeepChainMoves(document, context, items, count, i, layout, &status)) {
        if (status != VK_SUCCESS) break;
        layout->notePage = notes > 0 ? context->pageCount : 0;
        context->footnoteHeight += need;
      } else {
        if (status != VK_SUCCESS) break;
        bool moved = false;
        // The cut leaves room for the notes; a paragraph that moves whole
        // takes them to its new page.
        const int32_t pagesBefore = context->pageCount;
        // Reserved before the move, so the cut leaves room for the notes. Closing the page then
        // stores the reserve with that page, which is why it is corrected there afterwards.
        context->footnoteHeight += need;
        context->splitNoteReserve = need;
        status = PlaceOrMove(document, context, items, count, i, full, &moved);
        context->splitNoteReserve = 0;
        if (status != VK_SUCCESS) break;
        // A paragraph that moved whole may have been measured again.
        layout = static_cast<RtfParaLayout*>(paragraph->layout);
        if (!layout) continue;
        layout->notePage = notes > 0 ? context->pageCount : 0;
        if (notes > 0 && context->pageCount > pagesBefore && pagesBefore > 0) {
          const RtfPage& now = context->pages[context->pageCount - 1];
          // Whole means that the new page starts with the paragraph's first line. The notes then
          // leave the old page completely, and noteNeed is asked again because the separator
          // depends on what the new page holds.
          const bool whole = now.start.index == i && (!now.start.hasParaSplit || now.start.paraSplit.firstLine == 0);
          if (whole) {
            double& left = context->pages[pagesBefore - 1].footnoteHeight;
            left = left > need ? left - need : 0;
            context->footnoteHeight += noteNeed();
          } else {
            // The paragraph was cut: its notes stay on the page where it began, except for those
            // whose reference lines went on.
            layout->notePage = pagesBefore;
            // Notes whose references moved on with their lines go too.
            const double carried = RtfNotes_PlaceParagraphNotes(context, paragraph, i, pagesBefore);
            if (carried > 0) {
              double& left = context->pages[pagesBefore - 1].footnoteHeight;
              left = left > carried ? left - carried : 0;
              context->footnoteHeight +=
                  carried + (context->footnoteHeight > 0 ? 0 : RtfNotes_SeparatorHeight(document, PageRes(context)));
            }
          }
        }
      }
      // Reached without a note page when the oversized single line stayed; its notes are entered
      // on the current page here.
      if (notes > 0 && !layout->notePage) {
        context->footnoteHeight += need;
        layout->notePage = context->pageCount;
      }
    } else {
      // An empty paragraph directly after a page break takes no height, so the text after it
      // starts at the top.
      const bool afterBreak = i > 0 && items[i - 1].kind == kRtfItemBreak && items[i - 1].breakKind &&
                              *items[i - 1].breakKind == kRtfBreakPage && layout->isEmpty && paragraph->runCount == 0;
      if (!layout->isFramed && !afterBreak) context->curY += full;
      layout->notePage = notes > 0 ? context->pageCount : 0;
      context->footnoteHeight += need;
    }
    if (notes > 0 && ColumnCount(props) > 1 && !context->balancing) PlaceColumnNotes(document, context, paragraph, i,
                                                                                      pageAtStart, columnAtStart);
    // Measuring the next paragraph sees the space and the style of the one before; breaks and rows
    // reset the space.
    context->prevSpaceAfter = layout->spaceAfter;
    context->prevStyle = paragraph->props.style;
  }
  // An item that stayed in place is no failure of the whole calculation.
  if (status == 2) status = VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  if (context->pageCount > 0) {
    RtfPage& last = context->pages[context->pageCount - 1];
    if (count > 0) {
      const int32_t at = count - 1;
      last.end = RtfLayoutPos{PosKind(items[at]), &items[at], at, 0, {}, 1, 0, 0};
    }
    // The last page is not closed by a move, so its note height is stored here. This has to come
    // before the endnotes, whose first page clears the running value.
    if (context->footnoteHeight > 0) {
      if (RtfColumnBlock* block = CurrentBlock(document, context)) {
        const int32_t c = context->column - 1;
        if (c >= 0 && c < kRtfMaxColumns) block->columns[c].footnoteHeight = context->footnoteHeight;
      } else {
        last.footnoteHeight = context->footnoteHeight;
      }
    }
    if (RtfColumnBlock* block = CurrentBlock(document, context)) {
      const int32_t c = context->column - 1;
      if (c >= 0 && c < kRtfMaxColumns) block->columns[c].end = last.end;
    }
  }
  // The remaining endnotes follow the last item of the body on pages of their own.
  status = count > 0 ? PlaceEndnotes(document, context, items, 0, count, count - 1, collectedTo, nullptr) : VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  context->finalPageCount = context->pageCount;
  // The document reports at least one page, whatever the context holds.
  document->pageCount = context->pageCount > 0 ? context->pageCount : 1;
  return VK_SUCCESS;
}
