// File assembly: object numbering, the body in its fixed order, the
// cross-reference table and trailer, and the linearized layout.
#ifndef VK_DOCWRTPDF_PDFWRTASSEMBLY_H
#define VK_DOCWRTPDF_PDFWRTASSEMBLY_H

#include <cstdint>

struct PDFWRTDoc;
struct PDFWRTPageInfo;

// user/owner: both given turns the Standard security handler on.
int pdfwrt_writeFile(PDFWRTDoc* doc, const char* user, const char* owner, int32_t strong, int32_t permissions);
int32_t pdfwrt_assignObjectNumbers(PDFWRTDoc* doc, int32_t* openAction);
int32_t pdfwrt_numberResources(PDFWRTDoc* doc, int32_t n, int32_t firstPage, int32_t section);
int pdfwrt_writeBody(PDFWRTDoc* doc, int32_t firstPage, int32_t section);
uint64_t pdfwrt_writeContentStream(PDFWRTDoc* doc, PDFWRTPageInfo* page);
void pdfwrt_writeHintStream(PDFWRTDoc* doc);
uint64_t pdfwrt_writeXref(PDFWRTDoc* doc, int32_t highest, int32_t section, uint64_t previous, uint64_t* firstEntry);
uint64_t pdfwrt_writeStartXref(PDFWRTDoc* doc, uint64_t position, uint64_t value);

#endif
