// Structured text through the duplicate-glyph filter. Apart from
// PdfAdaptations.h because the library's page type cannot be declared ahead.
#ifndef VK_PDF_FILTERED_TEXT_H
#define VK_PDF_FILTERED_TEXT_H

#include <mupdf/fitz.h>

// A page (0-based) run through v_pdf_new_duplicate_filter_device into the
// library's text extraction; raises library errors (no such page included);
// the caller drops the result.
fz_stext_page* v_pdf_new_filtered_stext_page(fz_context* ctx, fz_document* doc, int pageIndex);

#endif
