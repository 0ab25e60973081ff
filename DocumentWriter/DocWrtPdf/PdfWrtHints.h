// Hint tables of linearized files.
#ifndef VK_DOCWRTPDF_PDFWRTHINTS_H
#define VK_DOCWRTPDF_PDFWRTHINTS_H

#include <cstdint>

struct PDFWRTDoc;

// Replaces the placeholder hint stream of a linearized file assembled in
// memory by the page offset and shared object hint tables of the objects
// written so far; the objects after it move along. 1 or a failure status.
int pdfwrt_finishHintStream(PDFWRTDoc* doc, int32_t highest);

#endif
