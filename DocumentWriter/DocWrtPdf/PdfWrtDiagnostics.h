// Diagnostics of the object layer (reports go to sinks that keep them
// quiet: callers see status codes), and small shared utilities.
#ifndef VK_DOCWRTPDF_PDFWRTDIAGNOSTICS_H
#define VK_DOCWRTPDF_PDFWRTDIAGNOSTICS_H

#include <cstdint>
#include <ctime>

struct PDFWRTDoc;
struct RedirectBufferSession;

using PdfErrorHandler = void (*)(int level, const char* text);

// Swaps the error handler in; the previous one is returned.
PdfErrorHandler pdfwrt_setErrorHandler(PdfErrorHandler handler);
void pdfwrt_report(PDFWRTDoc* doc, int level, const char* context, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void pdfwrt_error(int level, const char* text, const char* format, ...) __attribute__((format(printf, 3, 4)));
void pdfwrt_warning(int level, const char* text, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "YYYY-MM-DD hh:mm:ss" and a line break on the standard output.
void pdfwrt_printTime(const struct tm* time);
// current = given x current, as text matrices concatenate.
void pdfwrt_multiplyMatrix(float current[6], const float given[6]);

struct PdfRedirectBuffer {
  void* data;
  int64_t size;
  int64_t capacity;
};
// Captures file output under name in memory (RedirectBuffer_Stop ends it).
int RedirectBuffer_Start(RedirectBufferSession* session, PdfRedirectBuffer* buffer, int32_t forceNew,
                         const char* name);

#endif
