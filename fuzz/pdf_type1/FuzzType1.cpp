// Type 1 inputs of the PDF writer: the bytes are read both as a PFB file and
// as a font map, through real files as the writer reads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "DocWrtPdf/PdfMemBuf.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtFontTypes.h"
#include "DocWrtPdf/PdfWrtType1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/fuzz_pdf_type1_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    PDFWRTFontFile file{};
    if (ReadPFB(path, &file) == 0) {
      // The sections add up to what was kept.
      if (file.length1 + file.length2 + file.length3 != file.length) std::abort();
    }
    pdfwrt_memBufDestroy(file.data);
    PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    if (doc) {
      pdfwrt_setFontMapFile(doc, path);
      for (const char* name : {"Foo", "Times-Roman", ""}) {
        char first[1024] = "", second[1024] = "";
        pdfwrt_findFontMapEntry(doc, name, first, second);
      }
      pdfwrt_close(doc);
    }
  }
  unlink(path);
  return 0;
}
