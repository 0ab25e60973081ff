// Bitmaps the bitmap operation has already encoded in this document, so
// that a bitmap drawn again (a logo on every page) is not encoded again:
// its stored file is placed at once.
#ifndef VK_DOCWRTPDF_PDFWRTBITMAPCACHE_H
#define VK_DOCWRTPDF_PDFWRTBITMAPCACHE_H

#include <cstdint>

struct PDFWRTDoc;
struct BITMAPHANDLE;

struct PdfEncodedBitmap {
  char path[264];  // the image store's file
  int32_t kind;
  int32_t alpha;  // the placement keeps the alpha channel
};

// True when a bitmap with these pixels was encoded under these settings.
bool pdfwrt_findEncodedBitmap(PDFWRTDoc* doc, const BITMAPHANDLE* bitmap, int32_t colorCompression,
                              int32_t quality, PdfEncodedBitmap* found);
// Remembers the encoding (small bitmaps only; the oldest make way).
void pdfwrt_rememberEncodedBitmap(PDFWRTDoc* doc, const BITMAPHANDLE* bitmap, int32_t colorCompression,
                                  int32_t quality, const PdfEncodedBitmap& encoded);
void pdfwrt_freeBitmapCache(PDFWRTDoc* doc);

#endif
