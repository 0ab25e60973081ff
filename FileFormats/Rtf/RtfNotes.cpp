// Footnote and endnote reference numbers, footnote measuring and drawing.
#include "RtfNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "RtfFilter.h"
#include "RtfLists.h"
#include "RtfLoad.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfTableLayout.h"
#include "vkstatus.h"

namespace {
// Twips per inch, so a resolution in pixels per inch divided by this gives pixels per twip.
constexpr double kNoteTwips = 1440.0;

// Any format outside 1 to 4 falls back to decimal digits. The result is cut to `length` bytes,
// terminator included.
void NoteNumberText(int32_t value, int32_t format, char* out, int32_t length) {
  switch (format) {
    case 1: RtfList_FormatRoman(value, 1, out, length); break;
    case 2: RtfList_FormatRoman(value, 0, out, length); break;
    case 3: RtfList_FormatLetters(value, 1, out, length); break;
    case 4: RtfList_FormatLetters(value, 0, out, length); break;
    default: std::snprintf(out, static_cast<size_t>(length), "%d", value); break;
  }
}

// A reference mark run keeps its kind and gets the number as its text;
// `resized` is set when its length changes.
int SetMarkText(RtfRun* run, const char* text, bool* resized = nullptr) {
  const size_t length = std::strlen(text);
  // An unchanged number keeps its buffer, so numbering a second time allocates nothing for it and
  // leaves `resized` alone.
  if (run->text && run->text->length == length && std::memcmp(run->text->utf8, text, length) == 0) return VK_SUCCESS;
  // The flag is only raised here, never cleared, so one variable can gather the answer over a
  // whole walk. Going from "9" to "10" raises it, from "3" to "1" does not.
  if (resized && (!run->text || run->text->length != length)) *resized = true;
  // The new text is complete before the old one is freed, so a failed allocation leaves the run
  // with its former text.
  auto* holder = RtfMem_New<RtfText>(__LINE__);
  if (!holder) return RtfMem_Failed(sizeof(RtfText));
  holder->utf8 = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
  if (!holder->utf8) {
    RtfMem_Free(holder, __LINE__);
    return RtfMem_Failed(length + 1);
  }
  std::memcpy(holder->utf8, text, length + 1);
  holder->length = static_cast<uint32_t>(length);
  holder->capacity = static_cast<uint32_t>(length + 1);
  if (run->text) {
    RtfMem_Free(run->text->utf8, __LINE__);
    RtfMem_Free(run->text, __LINE__);
  }
  run->text = holder;
  return VK_SUCCESS;
}

// The marks at the start of a note's text show the note's number, at the
// document's default size whatever the note's own and on the baseline
// (LibreOffice sets it in its footnote character style).
int NumberNoteStory(const RtfDocument* document, RtfParserState* story, const char* text, bool* resized) {
  // Font sizes count half-points, so the fallback of 24 is 12 points.
  const int32_t size = document->defaultCharProps.fontSize > 0 ? document->defaultCharProps.fontSize : 24;
  for (int32_t i = 0; story && i < story->itemCount; ++i) {
    RtfParagraph* p = story->items[i].kind == kRtfItemParagraph ? story->items[i].paragraph : nullptr;
    for (int32_t r = 0; p && r < p->runCount; ++r) {
      RtfRun& run = p->runs[r];
      if (run.kind == kRtfRunFootnoteMark || run.kind == kRtfRunEndnoteMark) {
        const int status = SetMarkText(&run, text, resized);
        if (status != VK_SUCCESS) return status;
        // Set even when the text was already right, since SetMarkText returns success early in
        // that case.
        run.charProps.fontSize = size;
        run.charProps.superscript = run.charProps.subscript = 0;
      }
    }
  }
  return VK_SUCCESS;
}

// Unmeasured and framed paragraphs take no room. A height that is not finite counts as 0, so one
// bad measure cannot spoil the sums built from it.
double ParagraphHeight(const RtfParagraph* p) {
  const auto* layout = static_cast<const RtfParaLayout*>(p->layout);
  if (!layout || layout->isFramed) return 0;
  const double h = layout->spaceBefore + layout->textHeight + layout->spaceAfter;
  return std::isfinite(h) ? h : 0;
}

// Passing this test is what lets callers use `run.note->story` without checking it again. Endnotes
// and deleted runs do not pass.
bool IsNote(const RtfRun& run) { return run.kind == kRtfRunFootnote && run.note && run.note->story && !run.deleted; }

// Adds up the layouts as they stand now, so the note's paragraphs must have been measured before;
// until then they count as 0.
double StoryHeight(const RtfParserState* story) {
  double h = 0;
  for (int32_t k = 0; k < story->itemCount; ++k)
    if (story->items[k].kind == kRtfItemParagraph && story->items[k].paragraph)
      h += ParagraphHeight(story->items[k].paragraph);
  return h;
}

// The page whose bottom shows the note: its own once placed, else its
// paragraph's.
int32_t NotePage(const RtfRun& run, const RtfParaLayout* layout) {
  // Pages are 1-based and 0 means not placed, so a note with neither a page of its own nor a
  // layout matches no page.
  return run.note && run.note->page > 0 ? run.note->page : layout ? layout->notePage : 0;
}
}  // namespace

double RtfNotes_HeightToLine(const RtfParagraph* paragraph, int32_t line) {
  double h = 0;
  for (int32_t r = 0; r < paragraph->runCount; ++r) {
    const RtfRun& run = paragraph->runs[r];
    if (IsNote(run) && run.note->anchorLine <= line) h += StoryHeight(run.note->story);
  }
  return std::isfinite(h) ? h : 0;
}

double RtfNotes_PlaceParagraphNotes(RtfLayoutContext* context, RtfParagraph* paragraph, int32_t index,
                                    int32_t firstPage) {
  double moved = 0;
  for (int32_t r = 0; r < paragraph->runCount; ++r) {
    RtfRun& run = paragraph->runs[r];
    if (!IsNote(run)) continue;
    int32_t page = firstPage;
    // Runs upwards without stopping, so the last page that starts at or before the reference's
    // line wins. Page p is found at index p - 1.
    for (int32_t p = firstPage + 1; p <= context->pageCount; ++p) {
      const RtfLayoutPos& start = context->pages[p - 1].start;
      if (start.index == index && start.hasParaSplit && start.paraSplit.firstLine <= run.note->anchorLine) page = p;
    }
    run.note->page = page;
    if (page > firstPage) moved += StoryHeight(run.note->story);
  }
  return std::isfinite(moved) ? moved : 0;
}

// Cells of the row and of the split are paired by index, and the shorter count bounds the walk.
double RtfNotes_PlaceCutRowNotes(RtfTableRow* row, const RtfRowSplit* start, int32_t page, int32_t column) {
  double moved = 0;
  for (int32_t c = 0; row && row->cells && start && c < row->cellCount && c < start->cellCount; ++c) {
    const RtfCellSplit& from = start->cells[c];
    // Such a cell has nothing in the new part, so its notes keep the page they have.
    if (from.endsHere) continue;
    const RtfTableCell& cell = row->cells[c];
    for (int32_t k = from.item; cell.items && k >= 0 && k < cell.itemCount; ++k) {
      RtfParagraph* p = cell.items[k].kind == kRtfItemParagraph ? cell.items[k].paragraph : nullptr;
      for (int32_t r = 0; p && r < p->runCount; ++r) {
        RtfRun& run = p->runs[r];
        if (!IsNote(run) || run.note->page >= page || (k == from.item && run.note->anchorLine < from.line)) continue;
        run.note->page = page;
        run.note->column = column;
        moved += StoryHeight(run.note->story);
      }
    }
  }
  return std::isfinite(moved) ? moved : 0;
}

double RtfNotes_PlaceColumnNotes(RtfParagraph* paragraph, int32_t pageAtStart, int32_t columnAtStart, int32_t page,
                                 int32_t column, int32_t firstLine) {
  const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
  // While the paragraph is still in the column it started in, `firstLine` has no say and all its
  // notes on this page go to that column.
  const bool moved = page != pageAtStart || column != columnAtStart;
  double carried = 0;
  for (int32_t r = 0; r < paragraph->runCount; ++r) {
    RtfRun& run = paragraph->runs[r];
    if (!IsNote(run)) continue;
    const int32_t notePage = NotePage(run, layout);
    if (notePage == page && (!moved || run.note->anchorLine >= firstLine)) {
      run.note->column = column;
      // Only a change of column within one page is reported; notes that went to another page add
      // nothing to the result.
      if (page == pageAtStart && column != columnAtStart) carried += StoryHeight(run.note->story);
    } else {
      // Past the starting page the paragraph's text enters a page at its first column, hence 1.
      run.note->column = notePage == pageAtStart ? columnAtStart : 1;
    }
  }
  return std::isfinite(carried) ? carried : 0;
}

namespace {
// Nested tables deeper than this keep their notes unnumbered and unplaced.
constexpr int kMaxCellDepth = 32;

// Calls `f` on each paragraph of the row's cells in reading order (cell by
// cell, nested rows included); stops at the first status other than success.
template <typename F>
int EachCellParagraph(RtfTableRow* row, F&& f, int depth = 0) {
  // Too deep a nesting ends quietly with success, so the rest of the row is still visited. The
  // outermost row has depth 0.
  if (!row || !row->cells || depth > kMaxCellDepth) return VK_SUCCESS;
  for (int32_t c = 0; c < row->cellCount; ++c) {
    const RtfTableCell& cell = row->cells[c];
    for (int32_t k = 0; cell.items && k < cell.itemCount; ++k) {
      const RtfContentItem& item = cell.items[k];
      int status = VK_SUCCESS;
      if (item.kind == kRtfItemParagraph && item.paragraph) status = f(item.paragraph);
      else if (item.kind == kRtfItemRow && item.row) status = EachCellParagraph(item.row, f, depth + 1);
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

// The running counters of a numbering walk.
struct NoteCounters {
  // Points into the current section's properties, so number formats and start values change with
  // the section.
  const RtfNoteSettings* notes;
  // The first two hold the number the next mark will get. `notePage` is the page of the latest
  // footnote seen in this section, 0 before the first.
  int32_t footnote, endnote, notePage;
};

// A mark leaves its number in `text`, and the next note run passes it on to the marks inside its
// story. With the counter at 3, the mark becomes "3", the counter 4, and the note's own mark "3"
// as well. The counters live in `n`, so they run on from one paragraph to the next.
int NumberParagraph(RtfDocument* document, RtfParagraph* p, bool pagesKnown, bool* resized, NoteCounters& n) {
  const auto* layout = static_cast<const RtfParaLayout*>(p->layout);
  char text[128] = {0};
  for (int32_t r = 0; r < p->runCount; ++r) {
    RtfRun& run = p->runs[r];
    int status = VK_SUCCESS;
    if (run.kind == kRtfRunFootnoteMark && pagesKnown && n.notes->footnoteRestart == 2) {
      // The page of the note that follows the mark.
      int32_t page = 0;
      // The page is stored with the note and not with the mark, so it has to be looked up ahead.
      // Footnotes that have no page yet are passed over.
      for (int32_t k = r + 1; k < p->runCount && !page; ++k)
        if (p->runs[k].kind == kRtfRunFootnote) page = NotePage(p->runs[k], layout);
      if (page > 0 && page != n.notePage) {
        // The first page met in a section is only remembered, as the counter is already right for
        // it. With start value 1, notes on pages 4, 4 and 5 get 1, 2 and 1.
        if (n.notePage > 0) n.footnote = n.notes->footnoteStart;
        n.notePage = page;
      }
    }
    if (run.kind == kRtfRunFootnoteMark) {
      NoteNumberText(n.footnote, n.notes->footnoteNumbering, text, sizeof text);
      // Stops at the largest value instead of overflowing.
      if (n.footnote < INT32_MAX) ++n.footnote;
      status = SetMarkText(&run, text, resized);
    } else if (run.kind == kRtfRunEndnoteMark) {
      NoteNumberText(n.endnote, n.notes->endnoteNumbering, text, sizeof text);
      if (n.endnote < INT32_MAX) ++n.endnote;
      status = SetMarkText(&run, text, resized);
    } else if ((run.kind == kRtfRunFootnote || run.kind == kRtfRunEndnote) && run.note && text[0]) {
      status = NumberNoteStory(document, run.note->story, text, resized);
      // The number is used up here, so a later note without a mark of its own does not take it
      // too.
      text[0] = 0;
    }
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Numbers the marks in document order, those in table cells too. With
// `pagesKnown` a section that restarts each page (\sftnrstpg) starts again
// on every page that shows notes, which only the page calculation knows.
int NumberMarks(RtfDocument* document, bool pagesKnown, bool* resized) {
  if (!document || !document->body || !document->sections || document->sectionCount <= 0) return VK_SUCCESS;
  int32_t section = 0;
  NoteCounters n{&document->sections[0].props.notes, 0, 0, 0};
  n.footnote = n.notes->footnoteStart;
  n.endnote = n.notes->endnoteStart;
  RtfParserState* body = document->body;
  for (int32_t i = 0; i < body->itemCount; ++i) {
    RtfContentItem& item = body->items[i];
    // With more section breaks than sections, the last section's settings stay in force.
    if (item.kind == kRtfItemBreak && item.breakKind && *item.breakKind == kRtfBreakSection &&
        section + 1 < document->sectionCount) {
      n.notes = &document->sections[++section].props.notes;
      // Any value but 0 restarts at a section, the per-page value 2 included; with 0 the count
      // runs on from the section before.
      if (n.notes->footnoteRestart) n.footnote = n.notes->footnoteStart;
      if (n.notes->endnoteRestart) n.endnote = n.notes->endnoteStart;
      // Forgets the old section's page, so the first footnote here does not look like a page
      // change and restart the count.
      n.notePage = 0;
      continue;
    }
    int status = VK_SUCCESS;
    if (item.kind == kRtfItemParagraph && item.paragraph) {
      status = NumberParagraph(document, item.paragraph, pagesKnown, resized, n);
    } else if (item.kind == kRtfItemRow && item.row) {
      status = EachCellParagraph(
          item.row, [&](RtfParagraph* p) { return NumberParagraph(document, p, pagesKnown, resized, n); });
    }
    if (status == VK_SUCCESS) status = Rtf_StatusCheck(document->statusRecord);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
}  // namespace

// Paragraphs without a layout add 0. On a failure `height` holds the sum up to and including the
// paragraph that failed.
int RtfNotes_MeasureRowNotes(RtfDocument* document, RtfLayoutContext* context, RtfTableRow* row, double* height) {
  *height = 0;
  return EachCellParagraph(row, [&](RtfParagraph* p) -> int {
    double h = 0;
    const int status = RtfNotes_MeasureFootnotes(document, context, p, &h);
    *height += h;
    return status;
  });
}

// Gives all the row's notes one page, which RtfNotes_PlaceCutRowNotes can then raise for the later
// parts of a cut row. The layout's `notePage` is set too, since NotePage falls back on it.
void RtfNotes_SetRowNotePage(RtfTableRow* row, int32_t page, int32_t column) {
  EachCellParagraph(row, [&](RtfParagraph* p) -> int {
    for (int32_t r = 0; r < p->runCount; ++r) {
      if (!IsNote(p->runs[r])) continue;
      p->runs[r].note->page = page;
      p->runs[r].note->column = column;
    }
    if (auto* layout = static_cast<RtfParaLayout*>(p->layout)) layout->notePage = page;
    return VK_SUCCESS;
  });
}

// Pages are not known here, so a section that restarts on each page is first counted straight
// through.
int RtfNotes_NumberMarks(RtfDocument* document) {
  bool resized = false;
  return NumberMarks(document, false, &resized);
}

int RtfNotes_NumberPageMarks(RtfDocument* document, bool* resized) {
  *resized = false;
  if (!document || !document->sections) return VK_SUCCESS;
  bool any = false;
  for (int32_t s = 0; s < document->sectionCount && !any; ++s)
    any = document->sections[s].props.notes.footnoteRestart == 2;
  // One such section is enough to walk the whole document again, because counters may run on
  // across sections.
  return any ? NumberMarks(document, true, resized) : VK_SUCCESS;
}

// 1.1 of the default size: the room LibreOffice leaves between the text and
// the first note (pages full of notes end on its lines).
double RtfNotes_SeparatorHeight(const RtfDocument* document, double resolution) {
  int32_t size = document->defaultCharProps.fontSize > 0 ? document->defaultCharProps.fontSize : 24;
  if (size > 3276) size = 3276;
  // Half-points to points, then to pixels: size 24 at 96 dpi gives 12 * 1.1 * 96 / 72 = 17.6.
  return size / 2.0 * 1.1 * resolution / 72.0;
}

int RtfNotes_MeasureFootnotes(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                              double* height) {
  *height = 0;
  auto* layout = static_cast<RtfParaLayout*>(paragraph->layout);
  // Mode 4 is set below while a note's own content is measured, so a footnote inside a note does
  // not start another measurement.
  if (!layout || context->noteMode == 3 || context->noteMode == 4) return VK_SUCCESS;
  int status = VK_SUCCESS;
  for (int32_t r = 0; r < paragraph->runCount && status == VK_SUCCESS; ++r) {
    const RtfRun& run = paragraph->runs[r];
    if (!IsNote(run)) continue;
    run.note->page = 0;  // placed again with its paragraph
    run.note->column = 0;
    const int32_t saved = context->noteMode;
    context->noteMode = 4;
    double h = 0;
    status = RtfPageCalc_MeasureContent(document, context, run.note->story->items, run.note->story->itemCount, &h);
    // Restored before the status is looked at, so a failure does not leave the context in note
    // mode.
    context->noteMode = saved;
    if (std::isfinite(h)) *height += h;
  }
  // RtfNotes_DrawPageNotes skips body paragraphs whose value here is 0, so it must be kept up to
  // date with the measurement.
  layout->noteHeight = *height;
  return status;
}

namespace {
int DrawRule(RtfDocument* document, RtfPageRenderContext* c, double y) {
  const double r = c->resolution / kNoteTwips;
  const RtfSectionProps& props = c->section->props;
  // A quarter of the text width: 12240 twips less two margins of 1800 leaves 8640, so the rule is
  // 2160 twips, or 144 pixels at 96 dpi. Margins wider than the page give a negative width, which
  // becomes 0.
  double width = (static_cast<double>(props.pageWidth) - props.marginLeft - props.marginRight) * r / 4;
  if (!std::isfinite(width) || width < 0) width = 0;
  const double sep = RtfNotes_SeparatorHeight(document, c->resolution);
  // Half a point thick, but at least one pixel.
  const double thickness = std::max(1.0, c->resolution / 144.0);
  // On whole pixels: a hairline between two rows would be two grey ones.
  return RtfLoad_FillRect(c, 0xFF000000u, c->leftMargin, std::round(c->topOfBody + y + sep / 2), width, thickness);
}
}  // namespace

int RtfNotes_DrawEndnotes(RtfDocument* document, RtfPageRenderContext* c) {
  const RtfLayoutContext* layout = document->layout;
  if (!layout || !layout->placedNotes) return VK_SUCCESS;
  const RtfPlacedNote* begin = layout->placedNotes;
  const RtfPlacedNote* end = begin + layout->placedNoteCount;
  // The binary search needs the placed notes sorted by page.
  const RtfPlacedNote* at = std::lower_bound(
      begin, end, c->pageNumber, [](const RtfPlacedNote& note, int32_t page) { return note.page < page; });
  int status = VK_SUCCESS;
  for (; at < end && at->page == c->pageNumber && status == VK_SUCCESS; ++at) {
    // An entry without a paragraph stands for the separator rule at that height.
    if (!at->paragraph) status = DrawRule(document, c, at->y);
    else status = RtfLoad_DrawParagraph(document, c, at->paragraph, nullptr, 0, 0, at->y);
    if (status == VK_SUCCESS) status = Rtf_StatusCheck(c->status);
  }
  return status;
}

// Walks the page's items once to find the columns in use, then twice for each of these: the first
// pass adds up the heights, the second draws, so that the last note ends at the bottom of the
// body.
int RtfNotes_DrawPageNotes(RtfDocument* document, RtfPageRenderContext* c, int32_t firstItem, int32_t lastItem) {
  RtfContentItem* items = document->body->items;
  const int32_t count = document->body->itemCount;
  const int32_t pageIndex = c->pageNumber - 1;
  if (firstItem < 0) firstItem = 0;
  // With an empty body this gives -1 and the walk visits nothing.
  if (lastItem >= count) lastItem = count - 1;
  // Calls `f` on each of the page's notes.
  auto eachNote = [&](auto&& f) -> int {
    // A cell's notes show on the page their row placed them on.
    auto ofParagraph = [&](const RtfParagraph* p, bool inCell) -> int {
      const auto* layout = static_cast<const RtfParaLayout*>(p->layout);
      if (!layout || (!inCell && layout->noteHeight <= 0)) return VK_SUCCESS;
      for (int32_t r = 0; r < p->runCount; ++r) {
        const RtfRun& run = p->runs[r];
        // Body paragraphs may use the layout's page as a fallback, while notes in cells count only
        // by their own page.
        if (!IsNote(run) || (inCell ? run.note->page : NotePage(run, layout)) != pageIndex + 1) continue;
        const int status = f(*run.note);
        if (status != VK_SUCCESS) return status;
      }
      return VK_SUCCESS;
    };
    for (int32_t i = firstItem; i <= lastItem; ++i) {
      int status = VK_SUCCESS;
      if (items[i].kind == kRtfItemParagraph && items[i].paragraph) status = ofParagraph(items[i].paragraph, false);
      else if (items[i].kind == kRtfItemRow && items[i].row)
        status = EachCellParagraph(items[i].row, [&](RtfParagraph* p) { return ofParagraph(p, true); });
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  };
  // The columns whose bottoms show notes (0: across the page).
  uint32_t columns = 0;
  int status = eachNote([&](const RtfNote& note) -> int {
    // The range check keeps the shift within the bits the loop below tests.
    if (note.column >= 0 && note.column <= kRtfMaxColumns) columns |= 1u << note.column;
    return VK_SUCCESS;
  });
  if (status != VK_SUCCESS) return status;
  const double r = c->resolution / kNoteTwips;
  for (int32_t column = 0; column <= kRtfMaxColumns; ++column) {
    if (!(columns & (1u << column))) continue;
    const double x = column > 0 ? RtfLoad_ColumnLeft(c->section->props, column, r) : 0;
    double total = RtfNotes_SeparatorHeight(document, c->resolution);
    for (int32_t pass = 0; pass < 2; ++pass) {
      // With a body of 800, a separator of 17.6 and notes of 30 and 20, the total is 67.6: the
      // rule's room starts at 732.4, the notes at 750 and 780, and the last ends at 800.
      double y = c->bodyHeight - total;
      if (pass == 1) {
        // A short rule at the top of the page's notes, as word processors
        // draw it; LibreOffice draws none over a column's.
        if (column == 0) status = DrawRule(document, c, y);
        if (status != VK_SUCCESS) return status;
        // The room is left free over a column's notes too, where no rule is drawn, because the
        // total includes it either way.
        y += RtfNotes_SeparatorHeight(document, c->resolution);
      }
      status = eachNote([&](const RtfNote& note) -> int {
        if (note.column != column) return VK_SUCCESS;
        const RtfParserState* story = note.story;
        for (int32_t k = 0; k < story->itemCount; ++k) {
          const RtfParagraph* np = story->items[k].kind == kRtfItemParagraph ? story->items[k].paragraph : nullptr;
          // Skipped in both passes alike, so the heights added up match what is drawn.
          if (!np || !np->layout) continue;
          const double h = ParagraphHeight(np);
          if (pass == 0) {
            total += h;
            continue;
          }
          const int drawn = RtfLoad_DrawParagraph(document, c, np, nullptr, 0, x, y);
          if (drawn != VK_SUCCESS) return drawn;
          y += h;
        }
        return VK_SUCCESS;
      });
      if (status != VK_SUCCESS) return status;
    }
  }
  return Rtf_StatusCheck(c->status);
}
