// Text appends of the growable buffer (pdfmark text, formatted output).
#ifndef VK_DOCWRT_ACCOUNTEDBUFFERTEXT_H
#define VK_DOCWRT_ACCOUNTEDBUFFERTEXT_H

#include "DocWrt/AccountedBuffer.h"

namespace PdfMark {
int AppendString(AccountedBuffer* buffer, const char* text);
// 1, or 0 when the buffer is not valid, the format is missing or it cannot grow.
int AppendFormat(AccountedBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As hexadecimal when at least half the bytes are unprintable, else as a
// literal with escapes: 1 or a failure status.
int AppendPdfString(AccountedBuffer* buffer, const uint8_t* bytes, uint64_t length);
}  // namespace PdfMark

#endif
