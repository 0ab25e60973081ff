// Images of the document: placement of encoded image files (shared between
// pages through imageInfos), inline images, and the image objects.
#ifndef VK_DOCWRTPDF_PDFWRTIMAGES_H
#define VK_DOCWRTPDF_PDFWRTIMAGES_H

#include <cstdint>

struct PDFWRTDoc;
struct PDFWRTImageInfo;

constexpr int32_t kPdfImageJpeg = 0;
constexpr int32_t kPdfImageFile = 3;
constexpr int32_t kPdfImageJpeg2000 = 7;

int pdfwrt_readJpegHeader(const char* path, PDFWRTImageInfo* entry);
int pdfwrt_findImage(PDFWRTDoc* doc, const char* path, int32_t variant, int32_t* index);
int32_t pdfwrt_setImageVariant(PDFWRTDoc* doc, int32_t variant);
int pdfwrt_placeImage(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                      float x, float y, float angle, float* yScale, int32_t flags, int32_t* added);
int pdfwrt_inlineImage(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                       int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                       float heightPoints, int32_t colorModel, int32_t wrap);
void pdfwrt_freeImages(PDFWRTDoc* doc);
int64_t pdfwrt_writeImageObject(PDFWRTDoc* doc, PDFWRTImageInfo* entry);
// Embedded JBIG2 data: segments associated with page 0 move to page 1.
void pdfwrt_fixJbig2PageAssociation(uint8_t* data, uint64_t length);

#endif
