/*
 * Drops the reports of the object layer and offers small helpers for printing a time, joining
 * matrices and starting a capture of file output in memory. The error handler is one setting for
 * the whole process, not one per document.
 */
#include "PdfWrtDiagnostics.h"

#include <cstdio>

#include "XmlOutput.h"
#include "vkkrn.h"

namespace {

void IgnoreError(int, const char*) {}

PdfErrorHandler g_errorHandler = IgnoreError;

}  // namespace

PdfErrorHandler pdfwrt_setErrorHandler(PdfErrorHandler handler) {
  // A null handler puts IgnoreError back, so the pointer can be called without a check and the
  // returned one can be handed in again.
  PdfErrorHandler previous = g_errorHandler;
  g_errorHandler = handler ? handler : IgnoreError;
  return previous;
}

void pdfwrt_report(PDFWRTDoc*, int, const char*, const char*, ...) {}
void pdfwrt_error(int, const char*, const char*, ...) {}
void pdfwrt_warning(int, const char*, const char*, ...) {}

void pdfwrt_printTime(const struct tm* t) {
  if (!t) return;
  std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min,
              t->tm_sec);
}

// The product is built in r first, since m is read until the last element. With m scaling by 2 and
// g moving by (5, 0), m[4] becomes 5 * 2 = 10.
void pdfwrt_multiplyMatrix(float m[6], const float g[6]) {
  const float r[6] = {g[0] * m[0] + g[1] * m[2],        g[0] * m[1] + g[1] * m[3],
                      g[2] * m[0] + g[3] * m[2],        g[2] * m[1] + g[3] * m[3],
                      g[4] * m[0] + g[5] * m[2] + m[4], g[4] * m[1] + g[5] * m[3] + m[5]};
  for (int i = 0; i < 6; ++i) m[i] = r[i];
}

int RedirectBuffer_Start(RedirectBufferSession* session, PdfRedirectBuffer* buffer, int32_t forceNew,
                         const char* name) {
  if (!session || !buffer) return VK_ERR_NULL_POINTER;
  int flags = 0x10 | (buffer->size ? 0x0C : 0x08);
  if (forceNew || !buffer->data) flags |= 1;
  const int status =
      V_StartRedirectToBuffer(&session->redirection, name, flags, buffer->data, buffer->size, buffer->capacity);
  if (status == VK_SUCCESS) {
    // The session is filled in only on success. It keeps the address of buffer->data, so the
    // buffer must outlive it.
    session->active = true;
    session->callerBuffer = &buffer->data;
    session->startBuffer = buffer->data;
  }
  return status;
}
