/* The PDF engine's inventory of a document: decoded images, SVG pages, page
 * objects (characters and images), fonts and image resources, the document
 * type, outlines and links, JavaScript, embedded files and security.
 * Included by vkpdfpsengine.h. Records are packed on 4-byte boundaries. */
#ifndef VKPDFPSENGINE_OBJECTS_H
#define VKPDFPSENGINE_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"
#include "vkpdfpsengine.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PdfEngineFileObject;
struct PdfEngineDocument;
struct PdfEngineList;

#pragma pack(push, 4)
/* One image of the document. */
typedef struct PdfEngineImageInfo {
  uint32_t structSize;  /* 88 from the resource list, 0 from the object list */
  char reference[20];   /* " %d %d " object number and generation */
  char colorspace[20];
  int64_t streamOffset; /* file position of the stream data */
  int32_t streamLength; /* Length of the stream */
  int32_t page;         /* object list: 0-based; resource list: 1-based */
  int32_t bitsPerComponent;
  int32_t components;
  int32_t bitsPerPixel;
  int32_t width;
  int32_t height;
  int32_t typeCode; /* VK_PDF_IMAGE_* */
  int32_t reserved;
} PdfEngineImageInfo;

typedef struct PdfEngineCharInfo {
  double fontSize;
  double reserved;
  int32_t fontId; /* index of the font among the fonts met in the call, -1 none */
  int32_t flags;  /* VK_PDF_CHAR_* */
  int32_t extra;  /* the character's colour (sRGB) */
  double angle;   /* degrees */
  int32_t reserved2;
} PdfEngineCharInfo;

typedef struct PdfEngineObject {
  uint32_t reserved;
  double x0, y0, x1, y1; /* PDF user space, y upwards */
  int32_t code;          /* Unicode of a character */
  int32_t kind;          /* 0 character, 2 image */
  PdfEngineCharInfo* charInfo;
  PdfEngineImageInfo* imageInfo;
} PdfEngineObject;

typedef struct PdfEngineFontInfo {
  uint32_t reserved;
  char name[300];
  char subtype[20];
  char encoding[20];
  char descendantSubtype[20];
  int32_t style;     /* 1 ForceBold, 2 Italic */
  int32_t embedding; /* 0 not embedded, 1 embedded, 2 embedded subset */
  int32_t reserved2;
} PdfEngineFontInfo;

typedef struct PdfEngineBookmark {
  uint32_t structSize; /* 48; 0 for an entry without title */
  char* title;
  int32_t depth;
  int32_t page; /* 1-based */
  double left;  /* destination coordinates / 10 */
  double top;
  int32_t reserved;
  int32_t fit; /* 2 fit vertically, 1 fit horizontally, 0 */
  int32_t reserved2;
} PdfEngineBookmark;

typedef struct PdfEngineInternalLink {
  uint32_t structSize; /* 88 */
  int32_t sourcePage;  /* 1-based */
  double x0, y0, x1, y1;
  int32_t destinationPage; /* 1-based */
  int32_t reserved;
  double reserved2[2];
  double left; /* destination coordinates / 10 */
  double top;
  int32_t reserved3;
  int32_t fit;
} PdfEngineInternalLink;

typedef struct PdfEngineJavaScript {
  char* name;
  char* script;
} PdfEngineJavaScript;

typedef struct PdfEngineJavaScriptList {
  uint32_t structSize; /* 20 */
  uint32_t itemSize;   /* 16 */
  int32_t count;
  PdfEngineJavaScript* items;
} PdfEngineJavaScriptList;

typedef struct PdfEngineCollectionField {
  char* name;
  char* value;
  char* type; /* "S", "D" or "N" */
  int32_t visible;
  int32_t editable;
} PdfEngineCollectionField;

typedef struct PdfEngineEmbeddedFile {
  uint32_t reserved;
  char reference[20];
  int32_t number; /* 1-based */
  char* name;
  char* description;
  int64_t size;
  int64_t created;  /* seconds since 1970 UTC */
  int64_t modified;
  int32_t fieldCount;
  PdfEngineCollectionField* fields;
} PdfEngineEmbeddedFile;

typedef struct PdfEngineSecurityInfo {
  uint8_t reserved[132];
  int32_t print;
  int32_t highQualityPrint;
  int32_t copy;
  int32_t modify;
  int32_t annotate;
  int32_t assemble;
  int32_t fillForms;
  int32_t accessibility;
  int32_t level; /* 0 RC4 40-bit, 1 RC4 128-bit or AES, 2 other */
} PdfEngineSecurityInfo;

/* Items of the hyperlink list: seven 64-bit words, the second and the
 * seventh texts owned by the list. */
typedef struct PdfEngineHyperlinkList {
  uint32_t structSize;
  int32_t count;
  uint64_t (*items)[7];
} PdfEngineHyperlinkList;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(PdfEngineImageInfo, colorspace) == 24, "colorspace at 24");
static_assert(offsetof(PdfEngineImageInfo, streamOffset) == 44, "stream position at 44");
static_assert(offsetof(PdfEngineImageInfo, page) == 56, "page at 56");
static_assert(offsetof(PdfEngineImageInfo, width) == 72, "width at 72");
static_assert(offsetof(PdfEngineImageInfo, typeCode) == 80, "type code at 80");
static_assert(sizeof(PdfEngineImageInfo) == 88, "image record");
static_assert(offsetof(PdfEngineCharInfo, fontId) == 16, "font id at 16");
static_assert(offsetof(PdfEngineCharInfo, extra) == 24, "extra at 24");
static_assert(offsetof(PdfEngineCharInfo, angle) == 28, "angle at 28");
static_assert(sizeof(PdfEngineCharInfo) == 40, "character record");
static_assert(offsetof(PdfEngineObject, code) == 36, "code at 36");
static_assert(offsetof(PdfEngineObject, charInfo) == 44, "character record at 44");
static_assert(offsetof(PdfEngineObject, imageInfo) == 52, "image record at 52");
static_assert(sizeof(PdfEngineObject) == 60, "object item");
static_assert(offsetof(PdfEngineFontInfo, subtype) == 304, "subtype at 304");
static_assert(offsetof(PdfEngineFontInfo, descendantSubtype) == 344, "descendant at 344");
static_assert(offsetof(PdfEngineFontInfo, embedding) == 368, "embedding at 368");
static_assert(sizeof(PdfEngineFontInfo) == 376, "font item");
static_assert(offsetof(PdfEngineBookmark, depth) == 12, "depth at 12");
static_assert(offsetof(PdfEngineBookmark, left) == 20, "left at 20");
static_assert(offsetof(PdfEngineBookmark, fit) == 40, "fit at 40");
static_assert(sizeof(PdfEngineBookmark) == 48, "bookmark item");
static_assert(offsetof(PdfEngineInternalLink, destinationPage) == 40, "destination at 40");
static_assert(offsetof(PdfEngineInternalLink, left) == 64, "left at 64");
static_assert(offsetof(PdfEngineInternalLink, fit) == 84, "fit at 84");
static_assert(sizeof(PdfEngineInternalLink) == 88, "link item");
static_assert(sizeof(PdfEngineJavaScriptList) == 20, "script list");
static_assert(sizeof(PdfEngineJavaScript) == 16, "script item");
static_assert(sizeof(PdfEngineCollectionField) == 32, "collection field");
static_assert(offsetof(PdfEngineEmbeddedFile, number) == 24, "number at 24");
static_assert(offsetof(PdfEngineEmbeddedFile, size) == 44, "size at 44");
static_assert(offsetof(PdfEngineEmbeddedFile, fieldCount) == 68, "field count at 68");
static_assert(sizeof(PdfEngineEmbeddedFile) == 80, "embedded file item");
static_assert(offsetof(PdfEngineSecurityInfo, print) == 132, "print at 132");
static_assert(offsetof(PdfEngineSecurityInfo, level) == 164, "level at 164");
static_assert(sizeof(PdfEngineSecurityInfo) == 168, "security record");
#endif

/* Compression type codes of images. */
enum {
  VK_PDF_IMAGE_UNKNOWN = 0,
  VK_PDF_IMAGE_RAW = 1,
  VK_PDF_IMAGE_RUNLENGTH = 2,
  /* CCITT fax with K 0: 3 or 4 after EndOfLine (decoded images: 3 with it
   * set; resource lists: 3 with it false, 4 with it true or without K) */
  VK_PDF_IMAGE_CCITT_3 = 3,
  VK_PDF_IMAGE_CCITT_4 = 4,
  VK_PDF_IMAGE_CCITT_2D = 5, /* K > 0 */
  VK_PDF_IMAGE_CCITT_G4 = 6, /* K < 0 */
  VK_PDF_IMAGE_JBIG2 = 7,
  VK_PDF_IMAGE_PNG = 8,
  VK_PDF_IMAGE_FLATE = 9,
  VK_PDF_IMAGE_LZW = 10,
  VK_PDF_IMAGE_DCT = 11,
  VK_PDF_IMAGE_JPX = 12,
  VK_PDF_IMAGE_OTHER = 13
};

/* Character flags. */
#define VK_PDF_CHAR_WORD_END 2
#define VK_PDF_CHAR_LINE_END 3
#define VK_PDF_CHAR_PAGE_END 4

/* Images and SVG. Pixel buffers are huge-memory blocks for
 * V_PdfEngineFreeImageHandle. The image count counts only documents of more
 * than 10000 cross-reference entries. SVG: -100 when the page's recording
 * holds more nodes than listLimit (0: no limit; no file is written then),
 * -728 for a page that cannot be loaded or drawn. */
VK_API(int) V_PdfEngineDecodeImage(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                   void* passwordUser, PdfEngineImageInfo* info, void** pixels, uint32_t* size,
                                   void** mask, uint32_t* maskSize);
VK_API(int) V_PdfEngineGetImageCount(struct PdfEngineFileObject* file, int32_t firstPage, int32_t lastPage,
                                     int32_t limit, int32_t* count);
VK_API(int) V_PdfEngineSvgConvert(struct PdfEngineFileObject* file, int32_t pageNumber,
                                  PdfEnginePasswordCallback password, void* passwordUser, const char* path,
                                  int32_t listLimit, int32_t xres, int32_t yres, int32_t flags,
                                  struct PdfEngineDocument* document);

/* Page objects, resources and document type. */
VK_API(int) V_PdfEngineExtractObjects(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, int32_t firstPage, int32_t lastPage,
                                      struct PdfEngineList* objects);
VK_API(int) V_PdfEngineExtractResources(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, struct PdfEngineList* images,
                                        struct PdfEngineList* fonts, int32_t firstPage, int32_t lastPage,
                                        int32_t* reserved);
/* results: one code for the whole document when first and last are both at
 * most 0, else one per page of the range (the caller's array). */
VK_API(int) V_PdfEngineGetDocumentType(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                       void* passwordUser, int32_t firstPage, int32_t lastPage, int32_t* results);
VK_API(void) V_PdfEngineFreeObjects(struct PdfEngineList* objects);
VK_API(void) V_PdfEngineFreeFonts(struct PdfEngineList* fonts);
VK_API(void) V_PdfEngineFreeImages(struct PdfEngineList* images);

/* Outlines, links, JavaScript, embedded files and security. */
VK_API(int) V_PdfEngineExtractBookmarksAndLinks(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                                void* passwordUser, struct PdfEngineList* bookmarks,
                                                struct PdfEngineList* links, int32_t firstPage, int32_t lastPage);
VK_API(int) V_PdfEngineExtractJavaScripts(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                          void* passwordUser, PdfEngineJavaScriptList* scripts, int32_t ignored);
VK_API(int) V_PdfEngineWriteJavaScripts(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                        void* passwordUser, const char* path, const PdfEngineJavaScriptList* scripts);
/* A null list gives -13 before the file object is taken (it stays the
 * caller's); every other path takes it, as the other entries do. */
VK_API(int) V_PdfEngineGetEmbeddedFilesInfo(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                            void* passwordUser, struct PdfEngineList* files);
VK_API(int) V_PdfEngineExtractEmbeddedFileBuffer(struct PdfEngineFileObject* file,
                                                 PdfEnginePasswordCallback password, void* passwordUser,
                                                 int32_t number, void** buffer, uint64_t* size);
VK_API(int) V_PdfEngineExtractSecurityInformation(struct PdfEngineFileObject* file,
                                                  PdfEnginePasswordCallback password, void* passwordUser,
                                                  PdfEngineSecurityInfo* security);
VK_API(void) V_PdfEngineFreeBookmarks(struct PdfEngineList* bookmarks);
VK_API(void) V_PdfEngineFreeInternalLinks(struct PdfEngineList* links);
VK_API(void) V_PdfEngineFreeEmbeddedFiles(struct PdfEngineList* files);
/* Frees the texts and items of a list V_PdfEngineExtractJavaScripts filled
 * and leaves it empty; a null list does nothing. */
VK_API(void) V_PdfEngineFreeJavaScripts(PdfEngineJavaScriptList* scripts);
VK_API(void) V_PdfEngineFreeEmbeddedFileData(void* data);

#ifdef __cplusplus
}
#endif

#endif
