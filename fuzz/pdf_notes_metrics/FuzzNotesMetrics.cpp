// Files the writers read back: the first byte picks the reader. 0: a
// font-metrics table (count, then names and widths per face and style),
// loaded from a real file as writers of user-defined formats get it. Anything
// else: a text note whose contents come from a file, written into a one-page
// PDF with the mode byte deciding encryption.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "DocWrt/FontMetrics.h"
#include "DocWrtPdf/PdfWrtAnnots.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "vkkrn_memory.h"

namespace {

bool WriteTemp(const uint8_t* data, size_t size, char* path) {
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  return written;
}

void Metrics(const char* path, size_t size) {
  void* table = DocWriter_LoadFontMetrics(path);
  if (!table) return;
  // A table is accepted only when its count accounts for every byte.
  const uint64_t count = DocWriter_FontMetricsCount(table);
  if (4 + count * (kFontMetricsNameBytes + kFontMetricsWidthBytes) != size) std::abort();
  V_GlobalFree(table);
}

void Note(const char* path, bool encrypt) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  if (!doc) return;
  if (pdfwrt_open(doc, nullptr) == 1 && pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100") == 0) {
    pdfwrt_selectPage(doc, 1);
    PDFWRTAnnotStyle style{4, "[0 0 1]", nullptr, 0.2f, 0.4f, 0.6f};
    pdfwrt_addTextNoteFromFile(doc, "Note (from file)", path, &style, 10, 10, 60, 40);
    const char* password = encrypt ? "pw" : nullptr;
    pdfwrt_writeFile(doc, password, password, 1, -3904);
  }
  pdfwrt_close(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  char path[] = "/tmp/fuzz_pdf_notes_metrics_XXXXXX";
  if (WriteTemp(data + 1, size - 1, path)) {
    if (data[0] == 0)
      Metrics(path, size - 1);  // the load deletes the file
    else
      Note(path, data[0] & 1);
  }
  unlink(path);
  return 0;
}
