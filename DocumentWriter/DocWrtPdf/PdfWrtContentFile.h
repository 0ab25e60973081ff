// Page content in temporary files (content kept out of memory).
#ifndef VK_DOCWRTPDF_PDFWRTCONTENTFILE_H
#define VK_DOCWRTPDF_PDFWRTCONTENTFILE_H

#include <cstdarg>
#include <cstdint>

#include "vkkrn_io.h"

struct PDFWRTDoc;
struct PDFWRTPageInfo;

// Content goes to memory (1, the default) or to a temporary file per page.
void pdfwrt_setContentInMemory(PDFWRTDoc* doc, int32_t inMemory);
// Creates the page's content file and makes it current: 0, -2 when it cannot
// be created, -1 without memory.
int pdfwrt_openContentFile(PDFWRTDoc* doc, PDFWRTPageInfo* page);
void pdfwrt_closeContentFile(PDFWRTPageInfo* page);
// Closes and deletes the file and forgets its name.
void pdfwrt_freeContentFile(PDFWRTPageInfo* page);
int pdfwrt_contentFileWrite(PDFWRTDoc* doc, const void* bytes, uint64_t length);
int pdfwrt_temp_puts(VKRHANDLE file, const char* text);
int pdfwrt_temp_vprintf(PDFWRTDoc* doc, VKRHANDLE file, const char* format, va_list args);
int pdfwrt_temp_printf(PDFWRTDoc* doc, VKRHANDLE file, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Writes the page's content object from its file (deflated when compression
// is on) and deletes the file. 1 or a failure status.
int pdfwrt_writeContentFromFile(PDFWRTDoc* doc, PDFWRTPageInfo* page);

#endif
