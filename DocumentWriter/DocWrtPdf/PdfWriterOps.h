// Operations of the PDF writer row beyond the drawing slots, and the
// helpers its page and document steps share.
#ifndef VK_DOCWRTPDF_PDFWRITEROPS_H
#define VK_DOCWRTPDF_PDFWRITEROPS_H

#include "vkdocwrt.h"

struct PdfWriterData;

int PdfWriter_SetStatusCallback(void* record, STATUSCALLBACK callback, void* userData);
int PdfWriter_Annotations(void* record, void* annotations);

// Draws the page's own image over its text (image over text); 1 when there
// is nothing to draw.
int PdfWriter_ImageOverText(PdfWriterData* data);
// Bookmark runs of the current page become outline items; 1 or -1.
int PdfWriter_FlushBookmarks(PdfWriterData* data);
void PdfWriter_FreePending(PdfWriterData* data);
// Custom bookmarks of the page being begun: the root on page 1, the others
// as pending runs.
int PdfWriter_CustomBookmarksForPage(PdfWriterData* data);
void PdfWriter_FreeStoredImages(PdfWriterData* data);

#endif
