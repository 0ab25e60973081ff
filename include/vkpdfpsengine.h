/* The PDF engine: pages rendered into RGB bands and rectangles, document and
 * page information, the PSEngine facade and font data for the PDF library.
 * Statuses: 1 success, negative codes of vkstatus.h, or a password
 * callback's own answer. */
#ifndef VKPDFPSENGINE_H
#define VKPDFPSENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PdfEngineFileObject;
struct fz_context;
struct pdf_document;
struct fz_page;
struct fz_display_list;
struct fz_device;

/* Fills *text with a password to try and answers 1, or stops the open with
 * any other value (which becomes the entry's result). The text stays the
 * caller's. */
typedef int32_t (*PdfEnginePasswordCallback)(char** text, void* user);

/* A document kept between calls; made by the first call given the address of
 * a null pointer, freed with V_PdfEngineFreeDocument. */
typedef struct PdfEngineDocument {
  struct fz_context* context;
  struct pdf_document* document;
  int32_t reserved;
  int32_t cachedPageNumber; /* 1-based, 0 none */
  struct fz_page* cachedPage;
  struct fz_display_list* cachedList;
  struct fz_device* cachedListDevice;
  int32_t cachedPageFlags; /* the page-load flags kept beside the page */
  int32_t cachedPageIndex; /* 0-based index behind cachedPage, -1 none */
  int32_t cachedPageDamaged; /* 1 when a damaged compressed stream was met building the list */
} PdfEngineDocument;

#pragma pack(push, 4)
/* Handed to the band callback; the pixel buffer passes to the callback. */
typedef struct PdfEngineBand {
  int32_t width;
  int32_t rows;
  float pageWidth;  /* points */
  float pageHeight; /* points */
  int32_t rowsDelivered;
  int32_t firstBand;
  int32_t lastBand;
  void* annotations; /* the page's annotation list during the callback, or null */
  uint8_t reserved[1024];
  void* pixels; /* huge-memory block: rows of width x 3 bytes, R G B (B G R with VK_PDF_PAGE_BGR) */
  uint64_t reserved2;
} PdfEngineBand;

typedef struct PdfEngineDocumentProperties {
  uint32_t structSize;
  char* title;
  char* author;
  char* subject;
  char* keywords;
  char* creator;
  char* producer;
  char* creationDate;
  char* modDate;
  /* Seconds since 1970 UTC. When writing, 0 or a negative time keeps the
   * document's date (a record cleared to zero changes no date). */
  int64_t creationTime;
  int64_t modTime;
} PdfEngineDocumentProperties;

typedef struct PdfEnginePageInfo {
  uint32_t reserved;
  double width;  /* points, after rotation */
  double height; /* points */
  double mediaBox[4];
  double cropBox[4];
  double artBox[4];
  double bleedBox[4];
  double trimBox[4];
  int32_t rotation;
} PdfEnginePageInfo;

/* Result lists: the caller sets structSize; the engine fills count and items. */
typedef struct PdfEngineList {
  uint32_t structSize;
  int32_t count;
  void* items;
} PdfEngineList;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(PdfEngineBand, rowsDelivered) == 16, "rows delivered at 16");
static_assert(offsetof(PdfEngineBand, lastBand) == 24, "last band at 24");
static_assert(offsetof(PdfEngineBand, annotations) == 28, "annotations at 28");
static_assert(offsetof(PdfEngineBand, reserved) == 36, "reserved at 36");
static_assert(offsetof(PdfEngineBand, pixels) == 1060, "pixels at 1060");
static_assert(sizeof(PdfEngineBand) == 1076, "band record");
static_assert(offsetof(PdfEngineDocumentProperties, title) == 4, "title at 4");
static_assert(offsetof(PdfEngineDocumentProperties, modDate) == 60, "ModDate at 60");
static_assert(offsetof(PdfEngineDocumentProperties, creationTime) == 68, "creation time at 68");
static_assert(offsetof(PdfEngineDocumentProperties, modTime) == 76, "modification time at 76");
static_assert(offsetof(PdfEnginePageInfo, width) == 4, "width at 4");
static_assert(offsetof(PdfEnginePageInfo, mediaBox) == 20, "MediaBox at 20");
static_assert(offsetof(PdfEnginePageInfo, cropBox) == 52, "CropBox at 52");
static_assert(offsetof(PdfEnginePageInfo, artBox) == 84, "ArtBox at 84");
static_assert(offsetof(PdfEnginePageInfo, bleedBox) == 116, "BleedBox at 116");
static_assert(offsetof(PdfEnginePageInfo, trimBox) == 148, "TrimBox at 148");
static_assert(offsetof(PdfEnginePageInfo, rotation) == 180, "rotation at 180");
static_assert(sizeof(PdfEnginePageInfo) == 184, "page info record");
static_assert(offsetof(PdfEngineList, items) == 8, "list items at 8");
#endif

/* Band callback: 1 continues; any other value stops and is returned. */
typedef int32_t (*PdfEngineBandCallback)(PdfEngineBand* band, void* user);

/* Page-load flags. */
#define VK_PDF_PAGE_DEVICE_HINT 0x100
#define VK_PDF_PAGE_DAMAGED_OK 0x2000000
/* Bands in B G R order (the band entry only; the page is cached alike). */
#define VK_PDF_PAGE_BGR 0x4000000

VK_API(void) V_PdfEngineFreeDocument(PdfEngineDocument* document);
/* The calling thread's stop check, in force until replaced (null removes it):
 * page renders and whole-document walks on this thread ask it between pages
 * and bands and now and then inside long drawing steps, and end with its
 * answer when that is not 1 (VK_ERR_USER_ABORT for a positive one). */
typedef int32_t (*PdfEngineStopCallback)(void* user);
VK_API(void) V_PdfEngineSetStopCallback(PdfEngineStopCallback callback, void* user);
VK_API(int) V_PdfEngineFindPassword(const char* path, PdfEnginePasswordCallback callback, void* user, char** password);
VK_API(int64_t) V_PdfEngineConvertToDate(const char* date);

VK_API(int) V_PdfEngineGetBitmapBands(struct PdfEngineFileObject* file, PdfEngineDocument** document,
                                      int32_t pageNumber, int32_t ignored, int32_t xres, int32_t yres,
                                      PdfEnginePasswordCallback password, void* passwordUser, int32_t* rect,
                                      int32_t bandHeight, PdfEngineBandCallback callback, void* callbackUser,
                                      int32_t flags, int32_t* interpretationStatus);
VK_API(int) V_PdfEngineLoadBitmapRect(struct PdfEngineFileObject* file, PdfEngineDocument** document,
                                      int32_t pageNumber, PdfEnginePasswordCallback password, void* passwordUser,
                                      const int32_t* rect, double xres, double yres, void** pixels, int32_t flags);
VK_API(void) V_PdfEngineFreeImageHandle(void* pixels);

VK_API(int) V_PdfEngineGetInfo(struct PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel,
                               int32_t* pageCount, double* widthPoints, double* heightPoints,
                               PdfEnginePasswordCallback password, void* passwordUser, int32_t* grey,
                               PdfEngineDocument** document, int32_t* pageRect, int32_t* embeddedFileCount,
                               int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword);
VK_API(int) V_PdfEngineGetDocumentInformation(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                              void* passwordUser, PdfEngineDocumentProperties* properties,
                                              PdfEngineList* pages, int32_t* pageCount, int32_t* pdfA,
                                              int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                                              int32_t* hasEmbeddedFiles, int32_t* objectCount);
VK_API(void) V_PdfEngineFreeDocumentProperties(PdfEngineDocumentProperties* properties);
VK_API(void) V_PdfEngineFreePages(PdfEngineList* pages);

/* The facade object (made by the outside toolkit). */
#ifdef __cplusplus
class PSEngine;
#else
typedef struct PSEngine PSEngine;
#endif
VK_API(int) V_PsEngine_Create(PSEngine** engine);
VK_API(int) V_PsEngine_Destroy(PSEngine* engine);
/* The module entry VORK_Load and the cleanup registration are the common
 * module glue's, exported by every module and found by name: each module's
 * entry has its own argument list, so no public header declares them. */
/* The drawing engine the font loaders use: 1, -814, -1784 or the drawing library's status. */
VK_API(int) CreateDrawingEngine(void** engine);
VK_API(void) DestroyDrawingEngine(void* engine);
VK_API(int) V_MySaveBitmapMemory(void** handle, void* bitmap, int32_t format, int32_t bpp, int32_t quality,
                                 uint64_t* size);

/* Font data of an installed face (V_LocalFree it), or null. */
VK_API(void*) GetFontDataInfo(void* drawingEngine, void** fontMapper, const char* fontName, int32_t bold,
                              int32_t italic, uint32_t* size, uint32_t character);
VK_API(void*) FindCompatibleFontData(void* drawingEngine, void** fontMapper, uint32_t character, int32_t bold,
                                     int32_t italic, uint32_t* size, char** faceName);

#ifdef __cplusplus
}
#endif

#include "vkpdfpsengine_objects.h"

#endif
