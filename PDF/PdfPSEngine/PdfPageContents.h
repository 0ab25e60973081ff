// Page runs that leave out content streams no lexer can use: those behind an
// image decoder (JBIG2, JPEG, JPEG 2000, CCITT fax). Every road that runs a
// page's contents goes through these, so text, rendering and pictures agree.
#ifndef VK_PDF_PAGE_CONTENTS_H
#define VK_PDF_PAGE_CONTENTS_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

// 0 when a content stream of the page has an image decoder in its filters.
int v_pdf_page_contents_runnable(fz_context* ctx, pdf_page* page);
// The library's page run (contents, annotations, widgets); unusable contents
// are left out and mark the context's damaged-stream flag. Raises library
// errors as the library's run does.
void v_pdf_run_page(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, fz_cookie* cookie);
// The same for the contents alone.
void v_pdf_run_page_contents(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm, fz_cookie* cookie);

#endif
