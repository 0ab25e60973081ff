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
// Height of the paragraph's footnote texts at the column width (0 without).
int RtfNotes_MeasureFootnotes(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                              double* height);
// The reserved height above the first footnote of a page.
double RtfNotes_SeparatorHeight(const RtfDocument* document, double resolution);
// The footnotes of the paragraphs the page calculation put on the page.
int RtfNotes_DrawPageNotes(RtfDocument* document, RtfPageRenderContext* context, int32_t firstItem,
                           int32_t lastItem);

// The endnotes the page calculation placed on the page.
int RtfNotes_DrawEndnotes(RtfDocument* document, RtfPageRenderContext* context);

#endif
