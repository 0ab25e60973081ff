// The PDF writer's per-document record and the helpers of the writer
// operations that the text and image units share: coordinate conversion,
// pens and brushes, bookmark candidates and the store of encoded images.
#ifndef VK_DOCWRTPDF_PDFWRITERDATA_H
#define VK_DOCWRTPDF_PDFWRITERDATA_H

#include <cstdint>
#include <cwchar>

#include "vkdocwrt.h"

struct PDFWRTDoc;
struct PDFWRTOutline;
struct DocWriterSettings;
struct DocWriterPdfSettings;
struct PdfAnnotationList;

struct AutoBookmarkLevel {
  int32_t useStyles;
  char faceName[32];
  double fontHeight;
  int32_t bold;
  int32_t italic;
};

struct CustomBookmarkEntry {
  int32_t pageNumber;  // 1-based
  double x;
  double y;
  double reserved;
  int32_t levelNumber;
  char name[100];
};

struct PendingBookmark {
  double x, y;  // points, PDF orientation
  double fontHeight;
  int32_t bold;
  int32_t italic;
  char faceName[32];
  int32_t wide;
  char* narrowText;
  wchar_t* wideText;
  int32_t level;  // -1 in auto mode
};

struct StoredImage {
  int64_t size;
  char path[264];
  int32_t serial;
  uint64_t checksum;
  StoredImage* next;
};

using PdfWriterProgress = int (*)(int32_t percent, void* userData);

constexpr int kPdfMaxOutlineDepth = 10;

struct PdfWriterData {
  int32_t pageNumber;
  char outputPath[264];
  int32_t pageRect[4];
  double pageBox[4];  // points; fractions kept for pages given in pixels
  PDFWRTDoc* doc;
  int32_t writeImages;
  int32_t drawShapes;
  int32_t writeText;
  int32_t xResolution, yResolution;
  int32_t clipMode;
  void* fontList;
  char* title;
  char* subject;
  char* keywords;
  char* creator;
  char* producer;
  int32_t fontEmbed1, fontEmbed2, fontEmbed3;
  int32_t bookmarkLevels;
  AutoBookmarkLevel autoLevels[10];
  int32_t customCount;
  CustomBookmarkEntry* customBookmarks;
  int32_t pendingCount;
  PendingBookmark* pending;
  int32_t autoMode;
  int32_t hasQuality, quality;
  StoredImage* storedImages;
  int32_t storedImageCount;
  int32_t outlineDepth;
  PDFWRTOutline* outlineLast[kPdfMaxOutlineDepth + 1];
  int32_t protect;
  char* userPassword;
  char* ownerPassword;
  int32_t rc4Key128, allowPrint, allowHighQualityPrint, allowCopy, allowEdit, allowAnnotations, allowAssembly;
  int32_t pdfa;
  int32_t imageOverText;
  void* pageImageFiles;  // {char** names; int32 count}
  int32_t progressPercent;
  void* progressUserData;
  PdfWriterProgress progressCallback;
  int32_t aborted;
  int32_t forceOptimizedFonts, oneBitCompression, colorCompression;
  int32_t rowWidth;  // sorts bookmark runs of the current page
  int32_t engineKind;
  PdfAnnotationList* annotations;  // the copied annotation list, or null
  int32_t completed;  // the file was written whole
  // JPEG data the next bitmap was decoded from (V_DocWriterSetPageJpeg),
  // stored as they are when that bitmap is placed at its own size.
  uint8_t* pageJpeg;
  int64_t pageJpegSize;
};

// The writer operations (one per slot of the writer table).
int PdfWriter_BeginDocument(void** slot, const char* path, int reserved, DocWriterSettings* settings);
int PdfWriter_FinishDocument(void* record, int reserved);
int PdfWriter_FreeDocument(void* record);
int PdfWriter_BeginPage(void* record, DOCWRTPAGEPROP* page, int xResolution, int yResolution);
// Frees JPEG data handed for a bitmap and not used.
void PdfWriter_DropPageJpeg(PdfWriterData* data);

// Switches the numeric locale to "C" when the decimal point is not a full stop.
void PdfWriter_DecimalGuard();

// Page pixels to points: x * 72 / xres, H - y * 72 / yres.
void PdfWriter_ConvertPoints(const PdfWriterData* data, const VK_POINT* points, int count, float* xy);
double PdfWriter_ConvertX(const PdfWriterData* data, double x);
double PdfWriter_ConvertY(const PdfWriterData* data, double y);
void PdfWriter_ApplyPen(PdfWriterData* data, const LOGPEN* pen);
void PdfWriter_ApplyBrush(PdfWriterData* data, const LOGBRUSH* brush);
// Rotates integer points about (cx, cy) by degrees.
void PdfWriter_RotatePoints(VK_POINT* points, int count, int cx, int cy, double degrees);

// Offers a text run (auto bookmarks, unrotated text) as a bookmark candidate.
void PdfWriter_AddBookmarkCandidate(PdfWriterData* data, int wide, const void* text, const char* faceName, int bold,
                                    int italic, double x, double y, double height);

// Image store: identical encoded images are written once.
// Inserts after `after` (at the head when null); *status gets the kernel's
// answer. Returns the entry or null.
StoredImage* PdfWriter_StoreImage(PdfWriterData* data, const uint8_t* bytes, int64_t size, uint64_t checksum,
                                  StoredImage* after, int* status);
// -1, 0 or 1 as the data sort before, equal to or after the entry.
int PdfWriter_CompareStoredImage(const uint8_t* bytes, int64_t size, uint64_t checksum, const StoredImage* entry);
// Compares the data with an open file from its start: memcmp sign, 0 equal.
int PdfWriter_CompareWithFile(const uint8_t* bytes, int64_t length, intptr_t file);
// 1 when the file at path has exactly these bytes, else 0.
int PdfWriter_SameContent(const uint8_t* bytes, const char* path, int64_t length);

// The text and bitmap slots, built by the text and image units.
int PdfWriter_Text(void* record, const wchar_t* text, LOGFONT* font, const char* reserved, LOGPEN* pen,
                   LOGBRUSH* brush, double* advances, double x, double y, double width, double maxGap, double extent,
                   double yScale, int alignment, int pdfA, int flags);
int PdfWriter_Bitmap(void* record, const VK_RECT* destination, BITMAPHANDLE* bitmap, float angle);

#endif
