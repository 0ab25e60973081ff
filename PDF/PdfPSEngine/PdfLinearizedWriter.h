// The engine's linearised form of a document.
#ifndef VK_PDF_LINEARIZED_WRITER_H
#define VK_PDF_LINEARIZED_WRITER_H

#include <mupdf/pdf.h>  // pdf_write_options has no tag to declare ahead

namespace pdfengine {

// Writes doc linearised to out, with the save options of the plain form
// (compression, cleaning). 1; -16 for an encrypted document (its
// encryption would be lost); -728 without pages; -1859 when the document
// cannot be laid out; other statuses from library errors. No library error
// escapes.
int WriteLinearized(fz_context* ctx, pdf_document* doc, fz_output* out, const pdf_write_options* options);

}  // namespace pdfengine

#endif
