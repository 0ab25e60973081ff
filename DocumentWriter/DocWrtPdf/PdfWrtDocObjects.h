// Writers of the objects every file has: catalog, page tree, pages, the
// procedure set, the information dictionary and the PDF/A metadata.
#ifndef VK_DOCWRTPDF_PDFWRTDOCOBJECTS_H
#define VK_DOCWRTPDF_PDFWRTDOCOBJECTS_H

#include <cstdint>

struct PDFWRTDoc;
struct PDFWRTPageInfo;

uint64_t pdfwrt_writeCatalog(PDFWRTDoc* doc, int32_t catalog, int32_t openAction, int32_t initialPageObject);
uint64_t pdfwrt_writePageTree(PDFWRTDoc* doc, int32_t n);
uint64_t pdfwrt_writePage(PDFWRTDoc* doc, const PDFWRTPageInfo* page);
uint64_t pdfwrt_writeProcSet(PDFWRTDoc* doc, int32_t n);
uint64_t pdfwrt_writeInfo(PDFWRTDoc* doc, int32_t n);
uint64_t pdfwrt_writeMetadata(PDFWRTDoc* doc, int32_t n);
uint64_t pdfwrt_writeOutputIntents(PDFWRTDoc* doc, int32_t n);
uint64_t pdfwrt_writeIccProfile(PDFWRTDoc* doc, int32_t n);

#endif
