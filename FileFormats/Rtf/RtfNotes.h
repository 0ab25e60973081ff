// Footnotes on the page: reference numbers in their section's format, the
// note texts measured for the page calculation and drawn at the page's
// bottom under a separator line.
#ifndef VK_RTF_RTFNOTES_H
#define VK_RTF_RTFNOTES_H

#include <cstdint>

#include "RtfLayout.h"

struct RtfPageRenderContext;

// Gives every automatic note reference (in the body and at the start of its
// note) the text of its number, counted in document order.
int RtfNotes_NumberMarks(RtfDocument* document);
// Numbers again, after the page calculation, the footnotes of sections that
// restart numbering on each page; `resized` tells that a mark's text changed
// length, so that the lines measured with the old one no longer hold it.
int RtfNotes_NumberPageMarks(RtfDocument* document, bool* resized);
// Height of the paragraph's footnote texts at the column width (0 without).
int RtfNotes_MeasureFootnotes(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                              double* height);
// Height of the footnote texts of the row's cells (nested rows too).
int RtfNotes_MeasureRowNotes(RtfDocument* document, RtfLayoutContext* context, RtfTableRow* row, double* height);
// Puts the footnotes of the row's cells at the bottom of 1-based `page`
// (and `column`, 0 for across the page).
void RtfNotes_SetRowNotePage(RtfTableRow* row, int32_t page, int32_t column);
// The footnotes of a row cut over pages whose references stand in the part
// that `start` begins on 1-based `page` go to that page's bottom (and
// `column`); returns their height.
double RtfNotes_PlaceCutRowNotes(RtfTableRow* row, const struct RtfRowSplit* start, int32_t page, int32_t column);
// On a page of several columns: each footnote of the paragraph, placed from
// `columnAtStart` of `pageAtStart` on and now ending in `column` of `page`,
// whose lines from `firstLine` stand there, goes to the bottom of the column
// holding its reference's line. Returns the height of the notes that moved to
// a later column of the same page.
double RtfNotes_PlaceColumnNotes(RtfParagraph* paragraph, int32_t pageAtStart, int32_t columnAtStart, int32_t page,
                                 int32_t column, int32_t firstLine);
// Height of the paragraph's footnotes whose references stand on lines 0 to
// `line` (as last measured).
double RtfNotes_HeightToLine(const RtfParagraph* paragraph, int32_t line);
// Sets the page of each footnote of the paragraph at `index`, placed from
// page `firstPage` on: the page holding its reference's line. Returns the
// height of the notes that went past `firstPage`.
double RtfNotes_PlaceParagraphNotes(RtfLayoutContext* context, RtfParagraph* paragraph, int32_t index,
                                    int32_t firstPage);
// The reserved height above the first footnote of a page.
double RtfNotes_SeparatorHeight(const RtfDocument* document, double resolution);
// The footnotes of the paragraphs the page calculation put on the page.
int RtfNotes_DrawPageNotes(RtfDocument* document, RtfPageRenderContext* context, int32_t firstItem,
                           int32_t lastItem);

// The endnotes the page calculation placed on the page.
int RtfNotes_DrawEndnotes(RtfDocument* document, RtfPageRenderContext* context);

#endif
