// Lossless coding of page-sized bitmaps for the image store: 24-bit colour
// and 8-bit grey bitmaps become PNG files here, their rows filtered with
// the predictor that suits each row and deflated once. The file host reads
// them like its own PNG files; the image objects pass their deflated rows
// on unchanged.
#ifndef VK_DOCWRTPDF_PDFWRTPNGCODER_H
#define VK_DOCWRTPDF_PDFWRTPNGCODER_H

#include <cstdint>
#include <vector>

struct BITMAPHANDLE;

// True when the bitmap is of a kind coded here (24 bits, or 8 bits with the
// plain grey ramp as palette) and out holds its PNG file; false otherwise,
// and the caller codes it through the file host.
bool pdfwrt_codePng(const BITMAPHANDLE* bitmap, std::vector<uint8_t>* out);

#endif
