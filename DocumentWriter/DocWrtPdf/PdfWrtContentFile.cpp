// Page content kept in temporary files instead of memory, for documents
// whose pages are too large to hold.
#include "PdfWrtContentFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "PdfWrtDoc.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

constexpr int kCreateFlags = 0x8242;  // read-write, created and truncated
constexpr int kReadFlags = 0x8000;
constexpr int kOwnerOnly = 0x100;

// Zero and -1 both mean no file, so a cleared page record and a closed one are treated alike.
bool Open(VKRHANDLE h) { return h != 0 && h != -1; }

}  // namespace

void pdfwrt_setContentInMemory(PDFWRTDoc* doc, int32_t inMemory) {
  if (doc) doc->contentInMemory = inMemory ? 1 : 0;
}

// The page and the document are changed only after every step has succeeded; a failure closes and
// deletes what was made so far. The page owns the handle and the name, while the document holds
// copies of both for the writes to the current page.
int pdfwrt_openContentFile(PDFWRTDoc* doc, PDFWRTPageInfo* page) {
  // A name of the kernel's making: a fixed pattern in a shared folder could
  // be foreseen by others and would clash between documents.
  char name[1024] = {0};
  if (V_GetTempFileName4UTF8(nullptr, name, sizeof name, 0, "_pdfwrt", "tmp") != VK_SUCCESS) return -2;
  const VKRHANDLE h = V_RedirectedTempFileOpenA(name, kCreateFlags, kOwnerOnly);
  if (!Open(h)) {
    V_DeleteTempFileA(name);
    return -2;
  }
  char* copy = nullptr;
  if (pdfwrt_duplicateString(&copy, name) != 1) {
    V_RedirectedTempFileClose(h);
    V_DeleteTempFileA(name);
    return -1;
  }
  page->contentFile = h;
  page->contentFileName = copy;
  doc->contentFile = h;
  std::snprintf(doc->contentFileName, sizeof doc->contentFileName, "%s", name);
  return 0;
}

// The handle becomes -1, so a second close does nothing.
void pdfwrt_closeContentFile(PDFWRTPageInfo* page) {
  if (Open(page->contentFile)) V_RedirectedTempFileClose(page->contentFile);
  page->contentFile = -1;
}

// The file is closed before it is deleted. Repeated calls are harmless, since handle and name are
// both reset.
void pdfwrt_freeContentFile(PDFWRTPageInfo* page) {
  pdfwrt_closeContentFile(page);
  if (page->contentFileName) {
    V_DeleteTempFileA(page->contentFileName);
    V_LocalFree(page->contentFileName, VK_SRC);
  }
  page->contentFileName = nullptr;
}

int pdfwrt_temp_puts(VKRHANDLE file, const char* text) {
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  return n > 0 ? V_RedirectedTempFileWrite(file, text, n) : 0;
}

// The text is built in doc->scratch, which the other formatting functions share, so an argument
// must not point into it.
int pdfwrt_temp_vprintf(PDFWRTDoc* doc, VKRHANDLE file, const char* format, va_list args) {
  int n = std::vsnprintf(doc->scratch, sizeof doc->scratch, format, args);
  if (n <= 0) return 0;
  // vsnprintf returns the full length the text would have had; what was really stored is one byte
  // less than the buffer.
  if (n >= static_cast<int>(sizeof doc->scratch)) n = sizeof doc->scratch - 1;
  return V_RedirectedTempFileWrite(file, doc->scratch, n);
}

int pdfwrt_temp_printf(PDFWRTDoc* doc, VKRHANDLE file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = pdfwrt_temp_vprintf(doc, file, format, args);
  va_end(args);
  return n;
}

// A short write counts as a failure, not as partial success.
int pdfwrt_contentFileWrite(PDFWRTDoc* doc, const void* bytes, uint64_t length) {
  if (!Open(doc->contentFile)) return VK_ERR_NULL_POINTER;
  const int64_t written = V_RedirectedTempFileWriteBig(doc->contentFile, bytes, static_cast<int64_t>(length));
  return written == static_cast<int64_t>(length) ? 1 : V_OsGetLastError(VK_ERR_FILE_WRITE);
}

// The file is closed for writing, read back whole, deflated if asked, encrypted and written as one
// stream object. When a step fails the file stays on disk with its name in the page, so
// pdfwrt_freeContentFile still has to be called.
int pdfwrt_writeContentFromFile(PDFWRTDoc* doc, PDFWRTPageInfo* page) {
  if (!page->contentFileName) return VK_ERR_NULL_POINTER;
  pdfwrt_closeContentFile(page);
  std::snprintf(doc->contentFileName, sizeof doc->contentFileName, "%s", page->contentFileName);
  const VKRHANDLE h = V_RedirectedTempFileOpenA(page->contentFileName, kReadFlags, kOwnerOnly);
  if (!Open(h)) return V_OsGetLastError(VK_ERR_FILE_OPEN);
  // Seeking to the end yields the size; the second seek goes back so that the read starts at the
  // first byte.
  const int64_t size = V_RedirectedTempFileSeek(h, 0, VK_SEEK_END);
  V_RedirectedTempFileSeek(h, 0, VK_SEEK_SET);
  // The read below takes a 32-bit count, so larger content is refused instead of being cut.
  if (size < 0 || size > INT32_MAX) {
    V_RedirectedTempFileClose(h);
    return VK_ERR_FILE_READ;
  }
  // The extra byte keeps the request above zero for an empty page.
  auto* bytes = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size) + 1, 1, VK_SRC));
  if (!bytes) {
    V_RedirectedTempFileClose(h);
    return VK_ERR_NO_MEMORY;
  }
  const int32_t got = size ? V_RedirectedTempFileRead(h, bytes, static_cast<int32_t>(size)) : 0;
  V_RedirectedTempFileClose(h);
  if (got != size) {
    V_LocalFree(bytes, VK_SRC);
    return VK_ERR_FILE_READ;
  }
  // data only points at the bytes to write. The blocks to free are bytes and packed, and packed
  // stays null without compression.
  uint8_t* data = bytes;
  uint64_t length = static_cast<uint64_t>(size);
  uint8_t* packed = nullptr;
  if (doc->compress) {
    int rc = pdfwrt_deflate(doc, bytes, length, &packed, &length);
    if (rc != 1) {
      V_LocalFree(bytes, VK_SRC);
      return rc;
    }
    data = packed;
  }
  // The object is begun only once its data are ready, so a failed read or deflate leaves no
  // half-written object in the output.
  if (!pdfwrt_beginObject(doc, page->contentNumber)) {
    V_LocalFree(bytes, VK_SRC);
    if (packed) V_LocalFree(packed, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  // The length is written before the data are encrypted, so it is right only if encryption keeps
  // the number of bytes.
  if (doc->compress)
    pdfwrt_printf(doc, "<<\n/Length %ld\n/Filter [%s]\n>>\nstream\n", static_cast<long>(length), doc->filterName);
  else
    pdfwrt_printf(doc, "<</Length %ld>>\nstream\n", static_cast<long>(length));
  // Encryption comes after compression, as PDF readers decrypt a stream before they apply its
  // filters.
  pdfwrt_encryptForObject(doc, page->contentNumber, data, length);
  pdfwrt_writeRaw(doc, data, length);
  V_LocalFree(bytes, VK_SRC);
  if (packed) V_LocalFree(packed, VK_SRC);
  pdfwrt_freeContentFile(page);
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  pdfwrt_progressStep(doc, 3, 96);
  return 1;
}
