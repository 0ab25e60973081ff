// PNG files placed on a PDF page: the header read that describes them without
// the file host, then the placement and the image object (the deflated rows
// passed through, or the picture coded again). Whatever the header says, the
// description is positive and the sample count fits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../PdfImagePlacement.h"
#include "DocWrtPdf/PdfWrtImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImageFile file(data, size);
  const char* path = file.path;
  if (file.written) {
    PDFWRTImageInfo entry{};
    if (pdfwrt_readImageFileInfo(path, &entry) == 0) {
      if (entry.width <= 0 || entry.height <= 0 || entry.dataLength < 0) std::abort();
      // Large pictures cost their decode in the file host; the header is what is tested here.
      if (int64_t{entry.width} * entry.height <= (1 << 20)) FuzzPlaceImageAndWrite(path, kPdfImageFile);
    }
  }
  return 0;
}
