// The engine's signature helpers shared with the contents extraction.
#ifndef VK_PDF_ENGINE_SIGNATURES_H
#define VK_PDF_ENGINE_SIGNATURES_H

#include <stddef.h>

#include "vkpdfpsengine_sign.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;
}

// Appends a record per signature widget of the page: 1, or -1 when the list
// cannot grow (it is then emptied). Raises library errors.
int collect_page_signatures(fz_context* ctx, pdf_document* doc, PdfEngineFileObject* file, pdf_page* page,
                            int pageNumber, PdfEngineSignatureList* list);
// The first value of a one-line name written as "\xHH" escapes of UTF-16BE
// units, rewritten as UTF-8 in place within capacity bytes; other text, a
// broken escape or a result that does not fit leave it as it was.
void decode_dn_hex_escapes(char* text, size_t capacity);

#endif
