// Places an image file on a page of a new PDF document and writes the
// document, as the fuzz targets of the PDF writer's image inputs do. A
// placement that succeeds must leave exactly one image entry.
#ifndef VK_FUZZ_PDFIMAGEPLACEMENT_H
#define VK_FUZZ_PDFIMAGEPLACEMENT_H

#include <cstdint>
#include <cstdlib>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"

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
