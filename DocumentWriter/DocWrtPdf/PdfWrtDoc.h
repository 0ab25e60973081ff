// The document record of the PDF object layer: pages with their content
// streams, the tables of numbered objects, the output (a file or a memory
// stream) and the low-level output functions every object writer uses.
#ifndef VK_DOCWRTPDF_PDFWRTDOC_H
#define VK_DOCWRTPDF_PDFWRTDOC_H

#include <cstdarg>
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"
#include "PdfMemBuf.h"
#include "PdfWrtFontTypes.h"
#include "PdfWrtPlot.h"
#include "PdfWrtUtils.h"
#include "vkkrn_io.h"

struct PDFWRTOutline;
namespace vkdrw {
class Engine;
}

struct PdfListNode {
  int32_t index;
  PdfListNode* next;
};

struct PDFWRTPageInfo {
  int32_t pageNumber;  // -1: not initialized
  int32_t objectNumber;
  int32_t parentNumber;
  int32_t contentNumber;
  int32_t flags;  // bit 0 finalized, bit 1 content compressed
  uint64_t compressedLength;
  uint8_t* compressed;
  pdfwrtMemBuf* content;
  int32_t rotation;
  int32_t fontCount;
  int32_t imageCount;
  int32_t annotCount;
  PdfListNode* fonts;
  PdfListNode* images;
  PdfListNode* annots;
  char* mediaBox;
  char* cropBox;
  float duration;  // seconds, -1.0 none
  char* transition;
  PDFWRTPlotDomain* domain;  // the page's default plot domain
  VKRHANDLE contentFile;  // temporary-file content: its handle (-1 none) and name
  char* contentFileName;
};

constexpr int32_t kPageFinalized = 1;
constexpr int32_t kPageCompressed = 2;

struct PDFWRTViewerOptions {
  int32_t pageMode;
  int32_t hideToolbar;
  int32_t hideMenubar;
  int32_t hideWindowUI;
  int32_t fitWindow;
  int32_t centerWindow;
  int32_t pageLayout;
  int32_t nonFullScreenPageMode;
  int32_t initialPage;
  int32_t fitType;
  int32_t zoomPercent;
  int32_t displayDocTitle;
  double x;
  double y;
};

struct PDFWRTExtGState {
  char blendMode[20];
  float strokeAlpha;
  float fillAlpha;
};

enum PdfAnnotKind : int32_t { PDFWRT_ANNOT_TEXT = 0, PDFWRT_ANNOT_URI = 1, PDFWRT_ANNOT_GOTO = 2, PDFWRT_ANNOT_ACTION = 3 };

struct PdfRawObject;

struct PDFWRTAnnotInfo {
  int32_t objectNumber;
  int32_t pageNumber;  // page link: destination page
  int32_t firstPage;
  int32_t kind;
  int32_t flags;
  float x1, y1, x2, y2;
  float red, green, blue;
  char* border;
  char* borderStyle;
  uint8_t* text;
  int64_t textLength;
  uint8_t* title;
  int64_t titleLength;
  PdfRawObject* raw;
  int32_t ownerPage;  // the page whose /Annots lists it
};

struct PDFWRTImageInfo {
  int32_t objectNumber;
  char* name;  // "IMpdfwrt<index>"
  int32_t kind;  // 0 JPEG file, 3 file read through the file host, 7 JPEG 2000 file
  int32_t imageMask;
  int32_t invert;
  int32_t frameMarker;
  int32_t variant;
  int32_t width, height;
  float xResolution, yResolution;
  int32_t components;
  int32_t bitsPerComponent;
  int64_t dataLength;
  char* path;
  int32_t firstPage;
  int32_t hasSoftMask;
  char maskFile[264];
  int64_t maskLength;
  int32_t maskObjectNumber;
};

struct PDFWRTRawObjectEntry {
  int32_t number;
  int32_t written;
  PdfRawObject* object;
};

struct PDFWRTLimits {
  int32_t pages, fonts, images, annotations, objects;
};

// Well-known object slots.
enum : int32_t {
  kObjCatalog = 1,
  kObjOutlines = 2,
  kObjPageTree = 3,
  kObjProcSet = 6,
  kObjInfo = 8,
  kObjMetadata = 9,
  kObjOutputIntents = 10,
  kObjIccProfile = 11,
  kObjWellKnownSlots = 12
};

struct PdfSecurity {
  int32_t on;
  int32_t revision;  // 2 (40-bit) or 3 (128-bit)
  int32_t keyLength;  // bytes: 5 or 16
  uint8_t key[16];
  uint8_t ownerEntry[32];
  uint8_t userEntry[32];
  int32_t permissions;
  int32_t objectNumber;  // the Encrypt dictionary
};

using PdfProgressCallback = int (*)(int32_t percent, void* user);

struct PDFWRTDoc {
  int32_t instanceId;
  int32_t id2;
  int32_t major, minor;
  int32_t state;
  int32_t linearize;
  int32_t pdfA;
  int32_t encrypt;
  PdfSecurity security;
  uint8_t fileId[16];  // first /ID element; the key derives from it
  int32_t compress;
  char* filterName;
  float pointsPerInch;
  int32_t rotation;
  PDFWRTViewerOptions viewer;

  int32_t memoryOutput;
  char outputName[1024];
  int32_t outputNameSet;
  int32_t useStdout;
  VKRHANDLE output;
  pdfwrtMemBuf* outputStream;
  uint64_t position;
  int32_t writeFailure;  // first failed write's status, 0 while every write got through
  pdfwrtMemBuf* scratchStream;
  char scratch[32768];

  AccountedArray<PDFWRTPageInfo> pageInfos{2048, true};
  int32_t currentPage;
  int32_t pageCount;
  AccountedArray<int32_t> kidsIndex{2048, true};
  int32_t kidsCount;
  char mediaBoxText[64];
  char cropBoxText[64];
  pdfwrtMemBuf* currentContent;
  int32_t contentInMemory;  // 0: page content goes to temporary files
  VKRHANDLE contentFile;
  char contentFileName[1024];

  int32_t imageCount;
  AccountedArray<PDFWRTImageInfo> imageInfos{10240, true};
  int32_t imageVariant;
  int32_t oneBitCompression;  // how 1-bit gray images are coded (0 Flate .. 5 JBIG2)
  int32_t colorCompression;  // 1 and 3 code deeper lossless images with LZW
  struct PdfBitmapCache* bitmapCache;  // bitmaps already encoded (PdfWrtBitmapCache.h)
  int32_t fontCount;
  int32_t annotCount;
  AccountedArray<PDFWRTAnnotInfo> annotInfos{512, true};
  AccountedArray<PDFWRTRawObjectEntry> rawObjects{16, true};
  int32_t procSetImageFlags;  // 1 ImageB, 2 ImageC, 4 ImageI
  int32_t inlineImageCount;
  AccountedArray<PDFWRTExtGState> extGStates{16, true};
  float currentX, currentY;

  AccountedArray<uint64_t> objectOffsets{10240, true};
  AccountedArray<int32_t> wellKnownObjects{10240, true};
  uint64_t xrefPosition;
  int32_t firstLinearized;
  int32_t hintStreamNumber;
  uint64_t hintStreamOffset;
  int32_t hintStreamLength;
  int32_t firstPageObject;
  uint64_t firstPageEnd;
  uint64_t mainXrefFirstEntry;
  uint64_t linearizationXref;  // the first-page section
  int32_t highestObject;

  int32_t outlineCount;
  PDFWRTOutline* firstOutline;
  PDFWRTOutline* lastOutline;
  int32_t hexTitles;  // titles given as hexadecimal text

  // author, title, subject, producer, keywords, creator
  PDFWRTInfoString info[6];

  int32_t progressPercent;
  void* progressUser;
  PdfProgressCallback progress;
  int32_t progressStopped;

  // Fonts and the text state (PdfWrtFonts.h, PdfWrtText.h).
  PDFWRTFontState fonts;

  PDFWRTPlotState plot;

  // The drawing engine the font code measures with, and its kind.
  vkdrw::Engine* drawingEngine;
  int32_t engineKind;
};

enum PdfInfoSlot { kInfoAuthor, kInfoTitle, kInfoSubject, kInfoProducer, kInfoKeywords, kInfoCreator };

// The 16 bytes of the file identifier, the same in every file.
extern const uint8_t kPdfFileId[16];

PDFWRTDoc* pdfwrt_create(int32_t id2, const PDFWRTLimits* limits, int32_t linearize, int32_t pdfA, int32_t pages,
                         int32_t fonts, int32_t images, int32_t annotations, int32_t objects, int32_t encrypt);
int pdfwrt_open(PDFWRTDoc* doc, const char* author);
int pdfwrt_openOutput(PDFWRTDoc* doc);
void pdfwrt_setOutputPath(PDFWRTDoc* doc, const char* path);
int pdfwrt_saveOutputAs(PDFWRTDoc* doc, const char* path);
void pdfwrt_close(PDFWRTDoc* doc);
void pdfwrt_closeOutput(PDFWRTDoc* doc);
const char* pdfwrt_getOutputBuffer(PDFWRTDoc* doc, int32_t* size);
void pdfwrt_setViewerOptions(PDFWRTDoc* doc, const PDFWRTViewerOptions* options);
void pdfwrt_setCompression(PDFWRTDoc* doc, int32_t on);
int pdfwrt_setCompressionFilter(PDFWRTDoc* doc, const char* filter);
void pdfwrt_raiseVersion(PDFWRTDoc* doc, int32_t major, int32_t minor);
void pdfwrt_setProgress(PDFWRTDoc* doc, PdfProgressCallback callback, void* user);
void pdfwrt_progressStep(PDFWRTDoc* doc, int32_t step, int32_t ceiling);

// Pages.
int pdfwrt_initPage(PDFWRTDoc* doc, int32_t page, int32_t orientation, const char* mediaBox, const char* cropBox);
int pdfwrt_setPageBoxes(PDFWRTDoc* doc, const char* mediaBox, const char* cropBox);
int pdfwrt_switchPage(PDFWRTDoc* doc, int32_t page);
int pdfwrt_selectPage(PDFWRTDoc* doc, int32_t page);
void pdfwrt_setPageDuration(PDFWRTDoc* doc, float seconds);
void pdfwrt_setPageBoxTexts(PDFWRTDoc* doc, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
pdfwrtMemBuf* pdfwrt_swapContentStream(PDFWRTDoc* doc, pdfwrtMemBuf* stream);
int pdfwrt_finalizePage(PDFWRTDoc* doc, int32_t page);
int pdfwrt_compressPageContent(PDFWRTDoc* doc, int32_t page);
int pdfwrt_freePages(PDFWRTDoc* doc);
void pdfwrt_markPagesFree(PDFWRTDoc* doc, uint64_t from, uint64_t to);  // unused slots, rotation kept
PDFWRTPageInfo* pdfwrt_page(PDFWRTDoc* doc, int32_t page);  // null unless initialized
int pdfwrt_listAppend(PdfListNode** list, int32_t index);
void pdfwrt_listFree(PdfListNode** list);
// Deflates with the document's level (1 for PDF/A); out is a new block.
int pdfwrt_deflate(PDFWRTDoc* doc, const uint8_t* bytes, uint64_t length, uint8_t** out, uint64_t* outLength);

// Output.
int pdfwrt_write(PDFWRTDoc* doc, const char* text);
int pdfwrt_printf(PDFWRTDoc* doc, const char* format, ...) __attribute__((format(printf, 2, 3)));
int pdfwrt_writeRaw(PDFWRTDoc* doc, const void* bytes, uint64_t length);
void pdfwrt_writeBytes(PDFWRTDoc* doc, const void* bytes, uint64_t length);
void pdfwrt_writeAt(PDFWRTDoc* doc, uint64_t position, const char* text);
int pdfwrt_content_write(PDFWRTDoc* doc, const void* bytes, uint64_t length);
int pdfwrt_content_printf(PDFWRTDoc* doc, const char* format, ...) __attribute__((format(printf, 2, 3)));
int pdfwrt_content_puts(PDFWRTDoc* doc, const char* text);
uint64_t* pdfwrt_reserveObjectOffsets(AccountedArray<uint64_t>* offsets, uint64_t count);
// Records the current position as the offset of object n; false when the
// table cannot grow (the object is then not written).
bool pdfwrt_beginObject(PDFWRTDoc* doc, int32_t n);

#endif
