// Images of the document: placement of encoded image files (shared between
// pages through imageInfos), inline images, and the image objects with their
// filters, palettes and soft masks.
#ifndef VK_DOCWRTPDF_PDFWRTIMAGES_H
#define VK_DOCWRTPDF_PDFWRTIMAGES_H

#include <cstdint>

struct PDFWRTDoc;
struct PDFWRTImageInfo;
struct BITMAPHANDLE;

constexpr int32_t kPdfImageJpeg = 0;
constexpr int32_t kPdfImageFile = 3;
constexpr int32_t kPdfImageJpeg2000 = 7;

// Placement flags.
constexpr int32_t kPlaceWrap = 1;
constexpr int32_t kPlaceStencil = 2;
constexpr int32_t kPlaceInvert = 4;

// OneBitCompression values.
enum : int32_t {
  kOneBitFlate = 0,
  kOneBitG3 = 1,
  kOneBitG3TwoD = 2,
  kOneBitG4 = 3,
  kOneBitLzw = 4,
  kOneBitJbig2 = 5
};

int pdfwrt_readJpegHeader(const char* path, PDFWRTImageInfo* entry);
// The same, for JPEG data in memory.
int pdfwrt_readJpegHeaderMemory(const uint8_t* data, uint64_t size, PDFWRTImageInfo* entry);
int pdfwrt_readImageFileInfo(const char* path, PDFWRTImageInfo* entry);
int pdfwrt_findImage(PDFWRTDoc* doc, const char* path, int32_t variant, int32_t* index);
int32_t pdfwrt_setImageVariant(PDFWRTDoc* doc, int32_t variant);
// Places an image file on the current page; 0 on success. keepAlpha with a
// bitmap stores the bitmap's alpha channel as the image's soft mask.
int pdfwrt_placeImage(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                      float x, float y, float angle, float* yScale, int32_t flags, int32_t* added,
                      int32_t keepAlpha = 0, const BITMAPHANDLE* bitmap = nullptr);
int pdfwrt_inlineImage(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                       int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                       float heightPoints, int32_t colorModel, int32_t wrap);
void pdfwrt_freeImages(PDFWRTDoc* doc);
// A temporary file ("bjp*.tmp") holding the bytes; 1 or a status.
int pdfwrt_writeTempFile(const void* data, uint64_t length, char* name);

// Identity of encoded image data in the image store: the wrapping sum of the
// bytes read as little-endian 64-bit words, the last one padded with zeros.
uint64_t pdfwrt_imageChecksum(const uint8_t* bytes, int64_t size);

// Image objects, written at assembly.
int64_t pdfwrt_writeImageObject(PDFWRTDoc* doc, PDFWRTImageInfo* entry);
int pdfwrt_writeSoftMaskObject(PDFWRTDoc* doc, PDFWRTImageInfo* entry);
// Embedded JBIG2 data: segments associated with page 0 move to page 1.
void pdfwrt_fixJbig2PageAssociation(uint8_t* data, uint64_t length);

#endif
