// Image inputs of the PDF writer: any bytes read as a JPEG file placed on a
// page (header scan, placement, image object), as JPEG data in memory (the
// same scan must see the same header) and as embedded JBIG2 data
// whose page associations are fixed up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../PdfImagePlacement.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> jbig2(data, data + size);
  pdfwrt_fixJbig2PageAssociation(jbig2.data(), jbig2.size());
  for (size_t i = 0; i < size; ++i)
    if (jbig2[i] != data[i] && !(data[i] == 0 && jbig2[i] == 1)) std::abort();  // only 0 becomes 1

  FuzzImageFile file(data, size);
  const char* path = file.path;
  if (file.written) {
    PDFWRTImageInfo entry{};
    const int marker = pdfwrt_readJpegHeader(path, &entry);
    if (marker != -2 && marker != 0xD9 && marker != 0xDA) std::abort();
    PDFWRTImageInfo inMemory{};
    if (pdfwrt_readJpegHeaderMemory(data, size, &inMemory) != marker || inMemory.width != entry.width ||
        inMemory.height != entry.height || inMemory.components != entry.components ||
        inMemory.invert != entry.invert)
      std::abort();
    FuzzPlaceImageAndWrite(path, kPdfImageJpeg);
  }
  return 0;
}
