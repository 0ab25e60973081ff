// The input of the PDF writer's image fuzz targets as a temporary file, and
// its placement: the file placed on a page of a new PDF document and the
// document written. A placement that succeeds leaves exactly one image entry.
#ifndef VK_FUZZ_PDFIMAGEPLACEMENT_H
#define VK_FUZZ_PDFIMAGEPLACEMENT_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"

// The input as a temporary file, removed with the object.
struct FuzzImageFile {
  char path[32] = "/tmp/fuzz_pdf_image_XXXXXX";
  bool written = false;
  FuzzImageFile(const uint8_t* data, size_t size) {
    const int fd = mkstemp(path);
    if (fd < 0) {
      path[0] = 0;
      return;
    }
    written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
  }
  ~FuzzImageFile() {
    if (path[0]) unlink(path);
  }
  FuzzImageFile(const FuzzImageFile&) = delete;
  FuzzImageFile& operator=(const FuzzImageFile&) = delete;
};

inline void FuzzPlaceImageAndWrite(const char* path, int32_t kind) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  if (doc && pdfwrt_open(doc, nullptr) == 1 && pdfwrt_initPage(doc, 1, 0, "0 0 100 100", "0 0 100 100") == 0) {
    float w = 50, h = 0, sx = 0, sy = 0;
    if (pdfwrt_placeImage(doc, path, kind, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr) == 0 &&
        doc->imageInfos.Count() != 1)
      std::abort();
    pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0);
  }
  if (doc) pdfwrt_close(doc);
}

#endif
